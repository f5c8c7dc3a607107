/*
 * Holds the exchanges and their securities, indexed by full code and by position. It rebuilds them
 * from market bases and code tables without freeing any security or exchange descriptor while the
 * registry lives. Dropped objects go to retired stores, and a returning code gets its old object
 * back, so pointers held elsewhere keep pointing at live objects. A market base must come first,
 * since code tables need the exchange's descriptor and list to exist. The observer hears of an
 * exchange being rebuilt before any of its securities are added.
 */
#include "model/SecurityRegistry.h"

#include <QSet>

namespace {

// These market prefixes are used only for the type texts; the SH and SZ prefixes come from wire.
constexpr uint16_t kPrefixHK = wire::prefixWord('H', 'K');
constexpr uint16_t kPrefixNY = wire::prefixWord('N', 'Y');
constexpr uint16_t kPrefixNS = wire::prefixWord('N', 'S');
constexpr uint16_t kPrefixSG = wire::prefixWord('S', 'G');
constexpr uint16_t kPrefixJM = wire::prefixWord('J', 'M');
constexpr uint16_t kPrefixNX = wire::prefixWord('N', 'X');
constexpr uint16_t kPrefixIC = wire::prefixWord('I', 'C');
constexpr uint16_t kPrefixOM = wire::prefixWord('O', 'M');

// Finance progress fires every 500 records read. Ex-rights progress counts each security plus its
// records and fires when that count crosses a multiple of 1000.
constexpr int kFinanceProgressStep = 500;
constexpr int kPowerProgressStep = 1000;

}  // namespace

QString commKBTypeText(TCommodityType type, uint16_t prefix)
{
    // Stocks and commodities get a text only on the markets named below; for example, a stock on
    // any other market gives an empty text.
    switch (type) {
    case ctINDEX: return QStringLiteral("指数");
    case ctSTOCK:
        if (prefix == wire::kPrefixSH) return QStringLiteral("沪A");
        if (prefix == wire::kPrefixSZ) return QStringLiteral("深A");
        if (prefix == kPrefixHK) return QStringLiteral("港股");
        if (prefix == kPrefixNY || prefix == kPrefixNS) return QStringLiteral("美股");
        return {};
    case ctOTHER_STOCK: return QStringLiteral("股票");
    case ctFUND:
    case ctSTOCKFUND: case ctBONDFUND: case ctHYBRIDFUND: case ctCPTPSVFUND: case ctMONEYFUND:
    case ctNVMONEYFUND: case ctSMFUND: case ctQDIIFUND: case ctOPENFUND:
        return QStringLiteral("基金");
    case ctBOND: return QStringLiteral("债券");
    case ctOPTION: return QStringLiteral("选择权");
    case ctEXCHANGE: return QStringLiteral("外汇");
    case ctFUTURE: return QStringLiteral("期货");
    case ctFTR_IDX: return QStringLiteral("期指");
    case ctRGZ: return QStringLiteral("认购证");
    case ctETF: return QStringLiteral("ETF");
    case ctLOF: return QStringLiteral("LOF");
    case ctCOV_BOND: return QStringLiteral("可转债");
    case ctTRUST: return QStringLiteral("信托");
    case ctWARRANT: return QStringLiteral("权证");
    case ctREPO: return QStringLiteral("回购");
    case ctCOMM:
        if (prefix == kPrefixSG || prefix == kPrefixJM) return QStringLiteral("贵金属");
        if (prefix == kPrefixNX || prefix == kPrefixIC || prefix == kPrefixOM) return QStringLiteral("石油");
        return {};
    case ctLEND_MMKT: return QStringLiteral("拆借");
    case ctRATE_MMKT: return QStringLiteral("利率");
    case ctSTOCKB: return QStringLiteral("B股");
    case ctINOUTBASE: return QStringLiteral("出入库");
    case ctPLANK: return QStringLiteral("板块");
    }
    return {};
}

TSecurityRegistry::TSecurityRegistry()
{
    mResetPrimeIndexes();
}

TSecurityRegistry::~TSecurityRegistry()
{
    // Frees every listed and every retired security; exchange descriptors, live and retired, go
    // with their unique_ptr.
    for (auto& list : FCommListArr) qDeleteAll(list);
    qDeleteAll(FRetired);
    qDeleteAll(FRetiredDuplicates);
}

// Views and request lists hold securities by pointer while the program runs,
// so a security leaving the lists is never freed: it waits, cleared of its
// exchange's trading time, until its code comes back and it is used again.
void TSecurityRegistry::retire(const QList<TCommodity*>& dropped)
{
    for (TCommodity* c : dropped) {
        auto it = FCodeList.find(c->mstrFullCode());
        // The index entry is removed only when it points at this object, so an unindexed duplicate
        // from mApplyCodeTable cannot take the entry of the security that owns the code.
        if (it != FCodeList.end() && it.value() == c) FCodeList.erase(it);
        // mSetExcInfo and mLoadMarketBase replace a descriptor's trading-time sets and re-point
        // only listed securities, so a retired one drops its pointer.
        c->setTradeTime(nullptr);
        // A second retired object with the same code is parked in FRetiredDuplicates; it is never
        // reused and is freed only with the registry.
        if (FRetired.contains(c->mstrFullCode()))
            FRetiredDuplicates.append(c);
        else
            FRetired.insert(c->mstrFullCode(), c);
    }
}

// ---------------------------------------------------------------------------
// Exchanges

void TSecurityRegistry::clearAll()
{
    // Observers are told first (-1 means every exchange). Plate links are cut before retiring,
    // because forgetPlates scans the lists that are cleared below.
    if (FObserver) FObserver->mExchangeCleared(-1);
    QList<TCommodity*> all;
    for (auto& list : FCommListArr) all += list;
    forgetPlates(all);
    retire(all);
    FCommListArr.clear();
    FCodeList.clear();
}

void TSecurityRegistry::mLoadMarketBase(const QList<TExcInfo>& exchanges)
{
    clearAll();
    // Exchange descriptors are kept (securities point at them) and refilled.
    for (int i = 0; i < exchanges.size(); ++i) {
        // Descriptors are reused by position and grown one at a time. miExc is the position, and
        // the awaiting flag starts off.
        if (size_t(i) == FExcInfoList.size()) FExcInfoList.push_back(std::make_unique<TExcInfo>());
        TExcInfo& e = *FExcInfoList[size_t(i)];
        e = exchanges[i];
        e.miExc = i;
        e.mbyDynaBSNum = uint8_t(e.bookLevels());
        e.mbAwaitingCodeTable = false;
    }
    // Surplus descriptors move to FRetiredExchanges instead of being freed, since retired
    // securities may still point at them.
    while (FExcInfoList.size() > size_t(exchanges.size())) {
        FRetiredExchanges.push_back(std::move(FExcInfoList.back()));
        FExcInfoList.pop_back();
    }
    // After clearAll every list is empty, so this only matches the list count to the exchange
    // count.
    FCommListArr.resize(FExcInfoList.size());
}

TExcInfo* TSecurityRegistry::mGetExcInfo(int exc) const
{
    return exc >= 0 && size_t(exc) < FExcInfoList.size() ? FExcInfoList[size_t(exc)].get() : nullptr;
}

void TSecurityRegistry::mSetExcInfo(int exc, const TExcInfo& info)
{
    TExcInfo* e = mGetExcInfo(exc);
    if (!e) return;
    // Remember each security's set index before the sets are replaced.
    QList<int> setIndex;
    const QList<TCommodity*>& list = FCommListArr[size_t(exc)];
    setIndex.reserve(list.size());
    for (TCommodity* c : list) {
        const TTradeTime* tt = c->TradeTime();
        // This is the offset of the security's trading time in the old set vector; for example,
        // the third set gives 2. It is 0 when the security has none or the exchange has no sets.
        setIndex.append(tt && !e->mpTradeTime.empty() ? int(tt - e->mpTradeTime.data()) : 0);
    }
    // The awaiting flag and miExc survive the copy, and the book depth is derived again as in
    // mLoadMarketBase.
    const bool awaiting = e->mbAwaitingCodeTable;
    *e = info;
    e->miExc = exc;
    e->mbyDynaBSNum = uint8_t(e->bookLevels());
    e->mbAwaitingCodeTable = awaiting;
    for (int i = 0; i < list.size(); ++i) list[i]->setTradeTime(e->tradeTime(setIndex[i]));
}

int TSecurityRegistry::mGetExcIndex(uint16_t prefix) const
{
    for (size_t i = 0; i < FExcInfoList.size(); ++i)
        if (FExcInfoList[i]->mwPrefix == prefix) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Code tables

TCommodity* TSecurityRegistry::createCommodity(int exc, uint16_t pos, const TCODE_RECORD& r)
{
    TExcInfo* e = FExcInfoList[size_t(exc)].get();
    // The full code is the prefix text plus at most 32 characters of the code, e.g. "SH600000". A
    // retired object with that code is taken back out of FRetired; otherwise a new one is made,
    // and the caller indexes it.
    const QString fullCode = QString::fromLatin1(wire::prefixText(e->mwPrefix)) + QString::fromLatin1(r.m_code).left(32);
    TCommodity* c = FRetired.take(fullCode);
    if (!c) c = new TCommodity;
    c->mSetStatic(pos, r, e);
    return c;
}

void TSecurityRegistry::forgetPlates(const QList<TCommodity*>& dropped)
{
    // Every listed security's plate list loses its pointers to the dropped ones; the set keeps
    // each lookup cheap.
    if (dropped.isEmpty()) return;
    const QSet<TCommodity*> gone(dropped.begin(), dropped.end());
    for (auto& list : FCommListArr)
        for (TCommodity* c : list)
            if (!c->mPlanks.isEmpty())
                c->mPlanks.removeIf([&gone](TCommodity* p) { return gone.contains(p); });
}

int TSecurityRegistry::mLoadCodeTable(int exc, const QList<TCODE_RECORD>& entries)
{
    if (!mGetExcInfo(exc)) return 0;
    if (FObserver) FObserver->mExchangeCleared(exc);
    QList<TCommodity*> dropped;
    // The old list is swapped out whole and retired, so every position is refilled from the table,
    // and known codes come back as their old objects through createCommodity.
    dropped.swap(FCommListArr[size_t(exc)]);
    retire(dropped);
    QList<TCommodity*>& list = FCommListArr[size_t(exc)];
    // Positions are 16-bit, so at most 65536 entries are taken; the return value is this capped
    // count.
    const int n = std::min<int>(int(entries.size()), 65536);
    list.reserve(n);
    FCodeList.reserve(FCodeList.size() + n);
    for (int k = 0; k < n; ++k) {
        TCommodity* c = createCommodity(exc, uint16_t(k), entries[k]);
        list.append(c);
        // When a code is named twice, the later entry ends up indexed, since insert replaces.
        FCodeList.insert(c->mstrFullCode(), c);
        if (FObserver) FObserver->mCommodityAdded(exc, *c);
    }
    // Plates that did not come back leave the stocks' plate lists.
    dropped.removeIf([this](TCommodity* c) { return FCodeList.value(c->mstrFullCode()) == c; });
    forgetPlates(dropped);
    return n;
}

void TSecurityRegistry::mApplyCodeTable(int exc, const QList<TCODE_RECORD>& entries, bool pushed)
{
    TExcInfo* e = mGetExcInfo(exc);
    if (!e) return;
    if (FObserver) FObserver->mExchangeCleared(exc);
    QList<TCommodity*>& list = FCommListArr[size_t(exc)];
    const int n = std::min<int>(int(entries.size()), 65536);
    const QString prefix = QString::fromLatin1(wire::prefixText(e->mwPrefix));
    for (int k = 0; k < n; ++k) {
        const TCODE_RECORD& r = entries[k];
        const QString fullCode = prefix + QString::fromLatin1(r.m_code).left(32);
        TCommodity* c = FCodeList.value(fullCode);
        if (c && c->mExcInfo != e) c = nullptr;   // a code of another exchange
        // Only positions from k on are searched, because positions 0 to k-1 already hold the
        // table's earlier entries.
        const qsizetype from = c ? list.indexOf(c, k) : -1;
        if (c && from < 0) {
            // Already placed for an earlier entry: the table names the code
            // twice. The later entry gets a security of its own, unindexed.
            qWarning("code table of exchange %d names %s twice", exc, qPrintable(fullCode));
            c = nullptr;
        }
        if (c) {
            if (pushed) c->mInitial();
            c->mSetStatic(uint16_t(k), r, e);
            // The swap moves the security at k to where the reused one was. For example, with list
            // A B C and table C A, k=0 swaps C in (C B A) and k=1 swaps A in (C A B); B, missing
            // from the table, ends up behind.
            if (from != k) list.swapItemsAt(from, k);
        } else {
            // When the code is already indexed, e.g. by a security of another exchange, the index
            // keeps that entry and the new security is reachable only by position.
            const bool indexed = !FCodeList.contains(fullCode);
            c = createCommodity(exc, uint16_t(k), r);
            // Inserting at k shifts later securities up by one; each one's mwID is reset only when
            // its own entry comes.
            list.insert(std::min<qsizetype>(k, list.size()), c);
            if (indexed) FCodeList.insert(c->mstrFullCode(), c);
        }
        if (FObserver) FObserver->mCommodityAdded(exc, *c);
    }
}

// ---------------------------------------------------------------------------
// Lookups

TCommodity* TSecurityRegistry::mGetCommByCode(const QString& fullCode) const
{
    auto it = FCodeList.constFind(fullCode);
    return it == FCodeList.cend() ? nullptr : it.value();
}

TCommodity* TSecurityRegistry::mGetCommBySecID(uint32_t secID) const
{
    // The low 16 bits pick the exchange by prefix and the high 16 bits the position, so (5 << 16)
    // | prefix gives the sixth security.
    const int exc = mGetExcIndex(uint16_t(secID & 0xFFFF));
    return exc < 0 ? nullptr : mGetCommByExcAndID(exc, secID >> 16);
}

TCommodity* TSecurityRegistry::mGetCommByExcAndID(int exc, uint32_t wID) const
{
    if (exc < 0 || size_t(exc) >= FCommListArr.size()) return nullptr;
    const QList<TCommodity*>& list = FCommListArr[size_t(exc)];
    return wID < uint32_t(list.size()) ? list[qsizetype(wID)] : nullptr;
}

uint16_t TSecurityRegistry::mGetCommIdxInExc(const TCommodity* comm, int exc) const
{
    if (!comm || exc < 0 || size_t(exc) >= FCommListArr.size()) return 0xFFFF;
    const QList<TCommodity*>& list = FCommListArr[size_t(exc)];
    // The search starts at mwID because, in the updates shown, a security only moves to positions
    // at or above its mwID.
    for (qsizetype i = comm->mwID(); i < list.size(); ++i)
        if (list[i] == comm) return uint16_t(i);
    return 0xFFFF;
}

const QList<TCommodity*>* TSecurityRegistry::mGetMktCommoditList(uint16_t prefix) const
{
    return mGetCommList(mGetExcIndex(prefix));
}

const QList<TCommodity*>* TSecurityRegistry::mGetCommList(int exc) const
{
    return exc >= 0 && size_t(exc) < FCommListArr.size() ? &FCommListArr[size_t(exc)] : nullptr;
}

bool TSecurityRegistry::GetCommKBType(const QString& fullCode, QString& text) const
{
    const TCommodity* c = mGetCommByCode(fullCode);
    text = c ? commKBTypeText(c->meCommType(), c->mwExcPre()) : QString();
    return c != nullptr;
}

// ---------------------------------------------------------------------------
// Awaited code tables

void TSecurityRegistry::mSetExcAwaiting(int exc, bool awaiting)
{
    if (TExcInfo* e = mGetExcInfo(exc)) e->mbAwaitingCodeTable = awaiting;
}

bool TSecurityRegistry::mExcAwaiting(int exc) const
{
    const TExcInfo* e = mGetExcInfo(exc);
    return e && e->mbAwaitingCodeTable;
}

QList<int> TSecurityRegistry::mExcToInit() const
{
    // Returns the miExc of each waiting exchange, which equals its position.
    QList<int> out;
    for (const auto& e : FExcInfoList)
        if (e->mbAwaitingCodeTable) out.append(e->miExc);
    return out;
}

bool TSecurityRegistry::mExcToInitEmpty() const
{
    for (const auto& e : FExcInfoList)
        if (e->mbAwaitingCodeTable) return false;
    return true;
}

void TSecurityRegistry::mClearExcToInit()
{
    for (auto& e : FExcInfoList) e->mbAwaitingCodeTable = false;
}

// ---------------------------------------------------------------------------
// Sets and tabs

void TSecurityRegistry::mLoadClassDict(const TClassDict& dict)
{
    // The dictionary's sets replace all sets, and their count is kept so that tab ids later match
    // only these. Tabs are emptied because their set indexes referred to the old list.
    FCommSetList = commSetsOf(dict);
    FClassDictSetCount = int(FCommSetList.size());
    FPLTabs.clear();
    FPLTabNames.clear();
    FPlankTabIdxes.clear();
    FOilTabIdx = -1;
}

int TSecurityRegistry::mAddCommSet(const TCommSetRec& rec)
{
    FCommSetList.append(rec);
    return int(FCommSetList.size()) - 1;
}

int TSecurityRegistry::mFindCommSet(uint32_t id, int limit) const
{
    // A negative limit searches all sets.
    const int n = limit < 0 ? int(FCommSetList.size()) : std::min<int>(limit, int(FCommSetList.size()));
    for (int i = 0; i < n; ++i)
        if (FCommSetList[i].mcID == id) return i;
    return -1;
}

const TCommSetRec* TSecurityRegistry::mGetCommSet(int index) const
{
    return index >= 0 && index < FCommSetList.size() ? &FCommSetList[index] : nullptr;
}

void TSecurityRegistry::mSetListTabs(const TListTabsConfig& config)
{
    FPLTabs.clear();
    FPLTabNames.clear();
    FPlankTabIdxes.clear();
    FPLTabBaseCount.clear();
    FOilTabIdx = -1;
    for (const TPLTabDef& def : config.mTabs) {
        QList<int> sets;
        for (uint32_t id : def.mSetIDs) {
            // Ids resolve only among the classification's sets, so plate sets, whose ids are 0, 1
            // and so on, cannot be picked up.
            const int idx = mFindCommSet(id, FClassDictSetCount);
            if (idx < 0) {
                qWarning("list tab \"%s\": no security set with id %u", qPrintable(def.mstrName), id);
                continue;
            }
            sets.append(idx);
        }
        const int tab = int(FPLTabs.size());
        FPLTabs.append(sets);
        // The configured count marks where answered plates start in the tab's list.
        FPLTabBaseCount.append(int(sets.size()));
        FPLTabNames.append(def.mstrName);
        // A plate tab needs at least one resolved set for its class; the first oil tab wins.
        if (def.meKind == pltkPlate && !sets.isEmpty()) FPlankTabIdxes.append(tab);
        if (def.meKind == pltkOil && FOilTabIdx < 0) FOilTabIdx = tab;
    }
    FPlTabs2 = config.mTabs2;
}

QString TSecurityRegistry::mAddPlankSubClass(int tab, const QList<TPlankEntry>& plates)
{
    if (!FPlankTabIdxes.contains(tab)) return {};
    // The class may be asked again (watchdog, re-initialisation): its plates
    // replace the earlier ones, reusing their sets so set indexes stay valid.
    QList<int>& sets = FPLTabs[tab];
    // Plate i lives at sets[base + i]; a tab without a recorded count takes base 1.
    const int base = FPLTabBaseCount.value(tab, 1);
    QStringList names;
    names.reserve(plates.size());
    for (int i = 0; i < plates.size(); ++i) {
        TCommSetRec rec;
        rec.mcID = uint32_t(i);
        rec.mstrCode = QStringLiteral("B$") + plates[i].mstrCode;
        rec.mstrName = plates[i].mstrName;
        rec.meCommType = ctPLANK;
        // For example, with base 1, a first answer of three plates appends sets s1 to s3. A second
        // answer of two overwrites s1 and s2 in place, and the resize drops s3 from the tab while
        // its record stays in FCommSetList.
        if (base + i < sets.size())
            FCommSetList[sets[base + i]] = rec;
        else
            sets.append(mAddCommSet(rec));
        names.append(plates[i].mstrName);
    }
    if (sets.size() > base + plates.size()) sets.resize(base + plates.size());
    // For example, plates A and B give "A;B", and no plates give an empty text.
    return names.join(u';');
}

int TSecurityRegistry::mGetTabBySet(int setIndex) const
{
    for (int t = 0; t < FPLTabs.size(); ++t)
        if (FPLTabs[t].contains(setIndex)) return t;
    return -1;
}

int TSecurityRegistry::mGetPlankByTabAndSubIdx(int tab, int subIdx) const
{
    if (!FPlankTabIdxes.contains(tab) || subIdx < 0) return -1;
    const QList<int>& sets = FPLTabs[tab];
    return subIdx + 1 < sets.size() ? sets[subIdx + 1] : -1;   // sets[0] is the class
}

// ---------------------------------------------------------------------------
// Finance and ex-rights

int TSecurityRegistry::mLoadFinance(const cache::FinanceFile& file, const std::function<void(int)>& progress)
{
    // Only SH and SZ securities are emptied first. Unmatched records are skipped but still
    // counted, so 1,234 records give progress(500) and progress(1000).
    for (uint16_t prefix : {wire::kPrefixSH, wire::kPrefixSZ})
        if (const auto* list = mGetMktCommoditList(prefix))
            for (TCommodity* c : *list) c->mpCommFin.mpFinance.clear();
    int applied = 0, seen = 0;
    for (const TBASIC_FINANCE& r : file.records) {
        if (TCommodity* c = mGetCommByCode(cache::financeFullCode(r))) {
            c->mpCommFin.mpFinance.push_back(r);
            ++applied;
        }
        if (++seen % kFinanceProgressStep == 0 && progress) progress(seen);
    }
    return applied;
}

int TSecurityRegistry::mLoadPower(const cache::PowerFile& file, const std::function<void(int)>& progress)
{
    for (uint16_t prefix : {wire::kPrefixSH, wire::kPrefixSZ})
        if (const auto* list = mGetMktCommoditList(prefix))
            for (TCommodity* c : *list) c->mpCommPower.mpPower.clear();
    int applied = 0, seen = 0;
    for (const cache::PowerSecurity& s : file.securities) {
        TCommodity* c = mGetCommByCode(s.fullCode());
        if (c) {
            // A security's ex-rights list is replaced whole, and applied counts records, not
            // securities.
            c->mpCommPower.mpPower = s.powers;
            applied += int(s.powers.size());
        }
        const int before = seen;
        seen += 1 + int(s.powers.size());
        // For example, seen at 990 plus a security with 15 records gives 1006, which crosses 1000
        // and calls progress(1006).
        if (progress && seen / kPowerProgressStep != before / kPowerProgressStep) progress(seen);
    }
    return applied;
}

// ---------------------------------------------------------------------------

void TSecurityRegistry::mResetPrimeIndexes()
{
    // Four fixed pairs of code and short name, kept in this order.
    FPrimeIdxes = {
        {QStringLiteral("SH000001"), QStringLiteral("沪")},
        {QStringLiteral("SZ399001"), QStringLiteral("深")},
        {QStringLiteral("SZ399006"), QStringLiteral("创")},
        {QStringLiteral("SZ399005"), QStringLiteral("中小")},
    };
}
