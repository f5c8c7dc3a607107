// The keyboard wizard's command index: every security (under its full code
// and each pinyin form), every hot key and every indicator, and the ranked
// match list for what the user typed.
//
// API
//   Filling     mAddCmd(type, exc, id, code, name)         a security of the
//                                                          registry
//               mAddCmd(type, id, cmd, code, name)         a hot key / indicator
//               mReplaceCmds(type, records)                the "Hotkeys" or
//                                                          "Formulas" entries
//               mDelCmdByType(type), mDelCmdByTypeAndExc(type, exc)
//               As a TRegistryObserver it follows the registry by itself:
//               every security added is indexed, every exchange cleared
//               drops its securities' commands. The owner hooks it in with
//               registry.setObserver(&cm) and unhooks it before freeing it.
//   Matching    mPrepareMatchData(input, matchType), miMatchNum(),
//               mMatch(i) (ranked), mpMatchData()
//   Rows        KBWizRowText(label, code, name): one line of a candidate list
#pragma once

#include "model/SecurityRegistry.h"

#include <QList>
#include <QString>

#include <cstdint>

enum TCommandType : uint8_t { cdtHotKey, cdtCommodity, cdtPlank, cdtFormula };
// Scoped: the information-marker kinds of the wire types already use the
// name mtNormal at global scope.
enum class TMatchType : uint8_t { mtNormal, mtSelectComm, mtAnalyze };

// One command, shared by its index entries (a security's code key and its
// pinyin keys); freed with the last entry pointing at it.
struct TCmdItem {
    uint8_t mbyRefCnt = 0;
    TCommandType meCmdType = cdtHotKey;
    int miExc = -1;                    // -1 for hot keys and indicators
    int miID = 0;                      // position in the exchange, or the
                                       // command number / indicator id
    QString mstrCode;                  // securities: the full code
    QString mstrName;
};

// One searchable key.
struct TCmdIndex {
    QString mstrCmd;                   // the text matched (as given)
    QString mstrSort;                  // 4 ranking characters + the upper-cased key
    TCmdItem* mpCmdItem = nullptr;

    // The upper-cased key the input is matched against.
    QStringView key() const { return QStringView(mstrSort).mid(4); }
};

class TCommandManager : public TRegistryObserver {
public:
    // The registry is where mAddCmd finds a security's kind and pinyin.
    explicit TCommandManager(const TSecurityRegistry* registry = nullptr);
    ~TCommandManager() override;
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    void setRegistry(const TSecurityRegistry* registry) { FRegistry = registry; }

    // A security: ignored (false) unless security iID of exchange iExc
    // exists and has a code or a pinyin text. One key for the full code,
    // one per pinyin form (forms separated by a backquote).
    bool mAddCmd(TCommandType eCmdType, int iExc, int iID, const QString& strCode, const QString& strName);
    // A hot key or an indicator: one key strCmd. An empty command is ignored.
    bool mAddCmd(TCommandType eCmdType, int iID, const QString& strCmd, const QString& strCode,
                 const QString& strName);
    // Drops the commands of that type, then adds one per record (members
    // iID, strCommand, strName, as the configuration's "Hotkeys" and
    // "Formulas" entries are read); the item's code is the command text.
    template <class Rec>
    void mReplaceCmds(TCommandType eCmdType, const QList<Rec>& records)
    {
        mDelCmdByType(eCmdType);
        for (const Rec& r : records) mAddCmd(eCmdType, r.iID, r.strCommand, r.strCommand, r.strName);
    }

    void mDelCmdByType(TCommandType eCmdType);
    void mDelCmdByTypeAndExc(TCommandType eCmdType, int iExc);

    // Ranks the keys containing the input (case ignored) for this kind of
    // window. Writes each match's position into its ranking key.
    void mPrepareMatchData(const QString& strInput, TMatchType eMatchType);
    int miMatchNum() const { return int(FMatchData.size()); }
    // Match i (0-based, ranked); nullptr when out of range.
    const TCmdIndex* mMatch(int i) const;
    // Positions of the matches in the index.
    const QList<int>& mpMatchData() const { return FMatchData; }

    int mIndexCount() const { return int(FIndex.size()); }
    const TCmdIndex& mIndex(int i) const { return FIndex[i]; }
    // Number of live items (for checks that items are freed once).
    int mItemCount() const { return FItemCount; }

    // TRegistryObserver
    void mCommodityAdded(int iExc, const TCommodity& comm) override;
    void mExchangeCleared(int iExc) override;

private:
    void addCommodity(int iExc, const TCommodity& comm, const QString& strName);
    TCmdItem* newItem(TCommandType type, int exc, int id, const QString& code, const QString& name);
    void addIndex(TCmdItem* item, QChar kind, QChar family, const QString& cmd);
    void release(TCmdItem* item);
    template <class Pred>
    void removeIf(Pred pred);

    const TSecurityRegistry* FRegistry = nullptr;
    QList<TCmdIndex> FIndex;
    QList<int> FMatchData;
    int FItemCount = 0;
};

// One candidate line: with a label "%-6s%-8s%12s" of label, code and name,
// without one "%-10s%16s" of code and name; widths count the bytes of the
// Chinese ANSI code page (a Chinese character takes two cells).
QString KBWizRowText(const QString& label, const QString& code, const QString& name);
