// The exchanges, their securities in code-table order, the full-code index,
// the security sets and list tabs, and every lookup on them. A plain data
// model: the data service owns one and fills it from files and answers.
//
// API
//   Exchanges     mLoadMarketBase(exchanges)   empties every list, one empty
//                                              list per exchange
//                 GetExcCount, mGetExcInfo(exc), mSetExcInfo(exc, info),
//                 mGetExcIndex(prefix)
//   Code tables   mLoadCodeTable(exc, entries)     cached table: rebuild
//                 mApplyCodeTable(exc, entries, pushed)  answer: reuse known
//                                              securities, move them into place
//   Lookups       mGetCommByCode("SH600000"), mGetCommBySecID(secID),
//                 mGetCommByExcAndID(exc, id), mGetCommIdxInExc(comm, exc),
//                 mGetMktCommoditList(prefix), GetCommKBType(code, text)
//   Waiting       mSetExcAwaiting(exc, on), mExcAwaiting(exc), mExcToInit(),
//                 mClearExcToInit(); TCommodity::IsInitial reads the same flag
//   Sets, tabs    mLoadClassDict(dict), FCommSetList, mAddCommSet(rec),
//                 mFindCommSet(id), mSetListTabs(config), mAddPlankSubClass(tab,
//                 plates), mGetTabBySet(set), mGetPlankByTabAndSubIdx(tab, sub)
//   Finance       mLoadFinance(file, progress), mLoadPower(file, progress)
//   Observer      setObserver(TRegistryObserver*): told about every security
//                 added and every exchange whose securities are dropped, so a
//                 keyboard-wizard index can follow.
#pragma once

#include "model/CacheFiles.h"
#include "model/ClassDict.h"
#include "model/Commodity.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Told about securities entering and leaving the registry.
class TRegistryObserver {
public:
    virtual ~TRegistryObserver() = default;
    // A security was registered at position comm.mwID() of exchange iExc.
    virtual void mCommodityAdded(int iExc, const TCommodity& comm) = 0;
    // The securities of exchange iExc are about to be rebuilt (iExc = -1:
    // of every exchange, as when the market base is reloaded).
    virtual void mExchangeCleared(int iExc) = 0;
};

// Keyboard-wizard type text of a kind of security on a market ("沪A", "基金",
// "贵金属"); empty where the kind has no text on that market.
QString commKBTypeText(TCommodityType type, uint16_t prefix);

// One of the four prime indexes shown in the status strip.
struct TPrimeIndex {
    QString mstrCode;
    QString mstrShortName;
};

// A plate of a plate-class answer.
struct TPlankEntry {
    QString mstrCode;                  // without the "B$" prefix
    QString mstrName;
};

class TSecurityRegistry {
public:
    TSecurityRegistry();
    ~TSecurityRegistry();
    TSecurityRegistry(const TSecurityRegistry&) = delete;
    TSecurityRegistry& operator=(const TSecurityRegistry&) = delete;

    void setObserver(TRegistryObserver* o) { FObserver = o; }

    // --- exchanges ------------------------------------------------------------
    // Empties every security list and the code index and describes the
    // given exchanges (miExc = position). Securities and exchange
    // descriptors are never freed while the registry lives: a security whose
    // code comes back is the same object again.
    void mLoadMarketBase(const QList<TExcInfo>& exchanges);
    int GetExcCount() const { return int(FExcInfoList.size()); }
    TExcInfo* mGetExcInfo(int exc) const;
    // Replaces the descriptor of an existing exchange (its securities keep
    // pointing at it; their trading times are re-chosen by set index).
    void mSetExcInfo(int exc, const TExcInfo& info);
    int mGetExcIndex(uint16_t prefix) const;

    // --- code tables -------------------------------------------------------------
    // A cached table: the exchange's list is rebuilt, one security per entry
    // (mwID = position); a code that was known before keeps its object.
    // Returns the number of entries.
    int mLoadCodeTable(int exc, const QList<TCODE_RECORD>& entries);
    // A received table: entry k reuses the security with the same full code
    // (cleared of its time series when pushed) or creates one; a security
    // found elsewhere in the list is exchanged with the one at position k.
    // Securities missing from the new table stay behind the new entries.
    void mApplyCodeTable(int exc, const QList<TCODE_RECORD>& entries, bool pushed);

    // --- lookups --------------------------------------------------------------------
    TCommodity* mGetCommByCode(const QString& fullCode) const;
    TCommodity* mGetCommByCode(QStringView fullCode) const { return mGetCommByCode(fullCode.toString()); }
    // TSEC_ID read as a Cardinal: prefix in the low word, position above.
    TCommodity* mGetCommBySecID(uint32_t secID) const;
    TCommodity* mGetCommByExcAndID(int exc, uint32_t wID) const;
    // Position of comm in the exchange, searched from comm->mwID() upwards;
    // 0xFFFF when absent.
    uint16_t mGetCommIdxInExc(const TCommodity* comm, int exc) const;
    // Securities of the exchange with this prefix; nullptr when none.
    const QList<TCommodity*>* mGetMktCommoditList(uint16_t prefix) const;
    const QList<TCommodity*>* mGetCommList(int exc) const;
    // Keyboard-wizard type text of a full code; false (and empty text) when
    // the code is unknown.
    bool GetCommKBType(const QString& fullCode, QString& text) const;
    int mCommodityCount() const { return int(FCodeList.size()); }

    // --- code tables still awaited (start-up, pushed re-initialisation) --------
    void mSetExcAwaiting(int exc, bool awaiting);
    bool mExcAwaiting(int exc) const;
    QList<int> mExcToInit() const;
    bool mExcToInitEmpty() const;
    void mClearExcToInit();

    // --- security sets and list tabs ---------------------------------------------
    // The sets of the classification replace every set and every tab.
    void mLoadClassDict(const TClassDict& dict);
    int mAddCommSet(const TCommSetRec& rec);   // returns its index
    // Index of the first set with this id among the first `limit` sets
    // (-1 = all); -1 when none.
    int mFindCommSet(uint32_t id, int limit = -1) const;
    const TCommSetRec* mGetCommSet(int index) const;
    // Resolves the tabs' set ids against the classification's sets; ids
    // that name no set are dropped with a warning.
    void mSetListTabs(const TListTabsConfig& config);
    // Plates of one plate class (answer of one plate tab): appended as sets
    // (set id = position, code "B$" + code, ctPLANK) and to the tab's list.
    // Returns the plate names joined by ";". Nothing for a tab that is not a
    // plate tab.
    QString mAddPlankSubClass(int tab, const QList<TPlankEntry>& plates);
    int mGetTabBySet(int setIndex) const;
    int mGetPlankByTabAndSubIdx(int tab, int subIdx) const;

    // --- finance and ex-rights ----------------------------------------------------
    // Empties the records of every security of "SH" and "SZ", then appends
    // each record to its security. progress(n) is called after every 500
    // (finance) or 1000 (ex-rights) records. Returns the records applied.
    int mLoadFinance(const cache::FinanceFile& file, const std::function<void(int)>& progress = {});
    int mLoadPower(const cache::PowerFile& file, const std::function<void(int)>& progress = {});

    // --- prime indexes ------------------------------------------------------------
    void mResetPrimeIndexes();

    // --- containers (read by the data service and views) ---------------------------
    std::vector<std::unique_ptr<TExcInfo>> FExcInfoList;
    std::vector<QList<TCommodity*>> FCommListArr;     // owns the securities
    QHash<QString, TCommodity*> FCodeList;
    QList<TCommSetRec> FCommSetList;
    int FClassDictSetCount = 0;                       // sets from classdict.xml
    QList<QList<int>> FPLTabs;                        // set indexes per tab
    QList<QString> FPLTabNames;
    QList<int> FPLTabBaseCount;                       // configured sets per tab
    QList<int> FPlankTabIdxes;
    int FOilTabIdx = -1;
    QList<TPLTab2Def> FPlTabs2;
    QList<TPrimeIndex> FPrimeIdxes;

private:
    void clearAll();
    void retire(const QList<TCommodity*>& dropped);
    void forgetPlates(const QList<TCommodity*>& dropped);
    TCommodity* createCommodity(int exc, uint16_t pos, const TCODE_RECORD& r);
    TRegistryObserver* FObserver = nullptr;
    // Securities and exchanges that left the lists: kept alive (views may
    // still point at them) and used again when their code returns.
    QHash<QString, TCommodity*> FRetired;
    QList<TCommodity*> FRetiredDuplicates;
    std::vector<std::unique_ptr<TExcInfo>> FRetiredExchanges;
};
