// TSecurityRegistry: exchanges and code tables, every lookup, the keyboard
// type texts, awaited code tables, sets and tabs, finance and ex-rights.
#include "model/SecurityRegistry.h"

#include <gtest/gtest.h>

namespace {

// Two-letter prefix word for a fourth exchange that has no named constant in wire; it becomes
// exchange index 3.
constexpr uint16_t kSG = wire::prefixWord('S', 'G');

// Every test exchange carries volume and amount attributes, mbyDynaBSNum 5 and two trade-time
// sets: set 0 with a midday break, set 1 one unbroken 09:30-15:00 session.
TExcInfo exchange(uint16_t prefix)
{
    TExcInfo e;
    e.mwPrefix = prefix;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}, TTradeTime{{{930, 1500}}}};
    return e;
}

// The name is "N" plus the code; timeSet chooses which of the exchange's trade-time sets the
// security uses, as 600004 shows with set 1.
TCODE_RECORD entry(const QByteArray& code, TCommodityType type, uint8_t timeSet = 0)
{
    TCODE_RECORD r;
    r.m_code = code;
    r.m_name = "N" + code;
    r.m_type = type;
    r.m_prec = 2;
    r.m_volUnit = 100;
    r.m_lastClose = 1000;
    r.m_timeSet = timeSet;
    return r;
}

// Records each added security as "exchange:full code" and each cleared exchange index, in call
// order, so tests can check what the registry reported.
class Recorder : public TRegistryObserver {
public:
    void mCommodityAdded(int iExc, const TCommodity& comm) override
    {
        added.append(QString::number(iExc) + ":" + comm.mstrFullCode());
    }
    void mExchangeCleared(int iExc) override { cleared.append(iExc); }
    QStringList added;
    QList<int> cleared;
};

// SH (exchange 0), SZ (1), B$ (2) and SG (3) with a few securities each.
class Market : public ::testing::Test {
protected:
    // The observer is set before anything loads, so the clears and additions caused by SetUp's own
    // loads are recorded too.
    void SetUp() override
    {
        reg.setObserver(&rec);
        reg.mLoadMarketBase({exchange(wire::kPrefixSH), exchange(wire::kPrefixSZ),
                             exchange(wire::kPrefixPlate), exchange(kSG)});
        reg.mLoadCodeTable(0, {entry("000001", ctINDEX), entry("600000", ctSTOCK), entry("600004", ctSTOCK, 1)});
        reg.mLoadCodeTable(1, {entry("000001", ctSTOCK), entry("159915", ctETF)});
        reg.mLoadCodeTable(2, {entry("BK0001", ctPLANK), entry("BK0002", ctPLANK)});
        reg.mLoadCodeTable(3, {entry("AU9999", ctCOMM)});
    }
    // Looks up a full code, prefix followed by code; unknown or empty codes give null.
    TCommodity* code(const char* full) { return reg.mGetCommByCode(QString::fromLatin1(full)); }

    TSecurityRegistry reg;
    Recorder rec;
};

// The EPS value marks which record a security ended up holding.
TBASIC_FINANCE fin(const char* fullCode, float eps)
{
    TBASIC_FINANCE f;
    cache::setFinanceFullCode(f, QString::fromLatin1(fullCode));
    f.m_fEarnPS = eps;
    return f;
}

}  // namespace

TEST_F(Market, LoadsExchangesAndSecuritiesInCodeTableOrder)
{
    EXPECT_EQ(reg.GetExcCount(), 4);
    EXPECT_EQ(reg.mCommodityCount(), 8);
    const QList<TCommodity*>* sh = reg.mGetMktCommoditList(wire::kPrefixSH);
    ASSERT_NE(sh, nullptr);
    ASSERT_EQ(sh->size(), 3);
    // mwID is the security's position in its exchange list, following the code table order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*sh)[i]->mwID(), i);
    TCommodity* pf = code("SH600000");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->miExc(), 0);
    EXPECT_EQ(pf->ExcInfo(), reg.mGetExcInfo(0));
    EXPECT_EQ(code("SH600004")->TradeTime(), &reg.mGetExcInfo(0)->mpTradeTime[1]);
    EXPECT_NE(code("SH000001"), code("SZ000001"));
    EXPECT_EQ(reg.mGetExcIndex(kSG), 3);
    EXPECT_EQ(reg.mGetExcIndex(wire::prefixWord('X', 'X')), -1);
    EXPECT_EQ(rec.added.size(), 8);
    EXPECT_EQ(rec.added[1], "0:SH600000");
    // Five clears follow SetUp's five loads: -1 comes first, then 0 to 3 in the order the code
    // tables were loaded.
    EXPECT_EQ(rec.cleared, (QList<int>{-1, 0, 1, 2, 3}));
}

TEST_F(Market, Lookups)
{
    // A security id puts the exchange prefix in the low 16 bits and the position within the
    // exchange in the high 16 bits; SZ position 1 is 159915.
    auto secID = [](uint16_t prefix, uint16_t id) { return uint32_t(prefix) | uint32_t(id) << 16; };
    EXPECT_EQ(reg.mGetCommBySecID(secID(wire::kPrefixSZ, 1)), code("SZ159915"));
    EXPECT_EQ(reg.mGetCommBySecID(secID(wire::kPrefixSZ, 2)), nullptr);
    EXPECT_EQ(reg.mGetCommBySecID(secID(wire::prefixWord('Q', 'Q'), 0)), nullptr);   // unknown prefix

    EXPECT_EQ(reg.mGetCommByExcAndID(0, 2), code("SH600004"));
    EXPECT_EQ(reg.mGetCommByExcAndID(-1, 0), nullptr);
    EXPECT_EQ(reg.mGetCommByExcAndID(4, 0), nullptr);
    // Position 3 is one past SH's three securities, so it finds nothing, like the exchange indexes
    // -1 and 4.
    EXPECT_EQ(reg.mGetCommByExcAndID(0, 3), nullptr);
    EXPECT_EQ(reg.mGetCommByCode(u"SH600000"), code("SH600000"));
    EXPECT_EQ(code("SH999999"), nullptr);
    EXPECT_EQ(code(""), nullptr);

    EXPECT_EQ(reg.mGetCommIdxInExc(code("SH600004"), 0), 2);
    // 0xFFFF means not found, whether the security belongs to another exchange or the pointer is
    // null.
    EXPECT_EQ(reg.mGetCommIdxInExc(code("SH600004"), 1), 0xFFFF);
    EXPECT_EQ(reg.mGetCommIdxInExc(nullptr, 0), 0xFFFF);
    EXPECT_EQ(reg.mGetMktCommoditList(wire::prefixWord('Q', 'Q')), nullptr);
}

TEST_F(Market, KeyboardTypeTexts)
{
    struct Case { const char* code; bool known; const char* text; };
    const Case cases[] = {
        {"SH600000", true, "沪A"}, {"SZ000001", true, "深A"}, {"SH000001", true, "指数"},
        {"SZ159915", true, "ETF"}, {"SGAU9999", true, "贵金属"}, {"B$BK0001", true, "板块"},
        {"SH123456", false, ""},
    };
    for (const Case& c : cases) {
        // Preset so the test shows that an unknown code clears the text instead of leaving what
        // was there.
        QString text = "stale";
        EXPECT_EQ(reg.GetCommKBType(QString::fromLatin1(c.code), text), c.known) << c.code;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.code;
    }
    // These prefixes are not loaded: commKBTypeText works from type and prefix alone, and one type
    // can give different texts or none depending on the prefix.
    const uint16_t hk = wire::prefixWord('H', 'K'), ny = wire::prefixWord('N', 'S'), om = wire::prefixWord('O', 'M');
    struct TypeCase { TCommodityType type; uint16_t prefix; const char* text; };
    const TypeCase types[] = {
        {ctSTOCK, hk, "港股"}, {ctSTOCK, ny, "美股"}, {ctSTOCK, kSG, ""}, {ctOTHER_STOCK, kSG, "股票"},
        {ctCOMM, om, "石油"}, {ctCOMM, hk, ""}, {ctMONEYFUND, hk, "基金"}, {ctOPENFUND, hk, "基金"},
        {ctSTOCKB, hk, "B股"}, {ctRGZ, hk, "认购证"}, {ctINOUTBASE, hk, "出入库"}, {ctFTR_IDX, hk, "期指"},
    };
    for (const TypeCase& t : types)
        EXPECT_EQ(commKBTypeText(t.type, t.prefix), QString::fromUtf8(t.text)) << int(t.type);
}

TEST_F(Market, ReceivedCodeTableMovesKnownSecuritiesAndKeepsTheirObjects)
{
    TCommodity* index = code("SH000001");
    TCommodity* pf = code("SH600000");
    TCommodity* by = code("SH600004");
    // A marked minute series shows whether applying a table keeps a reused security's data or
    // clears it.
    pf->MinAry.resize(5);
    rec.added.clear();
    // 600004 moves to the front, a new security arrives at position 2.
    reg.mApplyCodeTable(0, {entry("600004", ctSTOCK), entry("000001", ctINDEX), entry("600009", ctSTOCK),
                            entry("600000", ctSTOCK)}, false);
    // Known codes keep their objects at their new positions, 600009 gets a new object, and all
    // four are reported as added again.
    const QList<TCommodity*>& sh = *reg.mGetCommList(0);
    ASSERT_EQ(sh.size(), 4);
    EXPECT_EQ(sh[0], by);
    EXPECT_EQ(sh[1], index);
    EXPECT_EQ(sh[3], pf);
    EXPECT_EQ(code("SH600009"), sh[2]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sh[i]->mwID(), i);
    EXPECT_EQ(pf->MinAry.size(), 5u);          // not pushed: series kept
    EXPECT_EQ(rec.added.size(), 4);
    EXPECT_EQ(reg.mGetCommIdxInExc(pf, 0), 3);

    // A pushed re-initialisation clears the time series of the reused ones.
    reg.mApplyCodeTable(0, {entry("600004", ctSTOCK), entry("000001", ctINDEX), entry("600009", ctSTOCK),
                            entry("600000", ctSTOCK)}, true);
    // A pushed apply still reuses the object found by code; only its series is cleared.
    EXPECT_EQ(code("SH600000"), pf);
    EXPECT_TRUE(pf->MinAry.empty());
}

TEST_F(Market, DuplicateCodeInATableDoesNotBreakPositions)
{
    // The two 000001 rows take positions 0 and 1, 159915 keeps position 2, and a lookup by code
    // finds the first row.
    reg.mApplyCodeTable(1, {entry("000001", ctSTOCK), entry("000001", ctSTOCK), entry("159915", ctETF)}, false);
    const QList<TCommodity*>& sz = *reg.mGetCommList(1);
    ASSERT_EQ(sz.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sz[i]->mwID(), i);
    EXPECT_EQ(code("SZ000001"), sz[0]);
    EXPECT_EQ(code("SZ159915"), sz[2]);
}

// A plate that is gone leaves the stocks' plate lists; one that came back is
// the same object and stays.
TEST_F(Market, ReloadingPlatesDropsTheGoneOnesFromTheStocks)
{
    TCommodity* pf = code("SH600000");
    TCommodity* kept = code("B$BK0002");
    // After exchange 2 is reloaded with BK0002 alone, the stock's plate list should drop BK0001
    // and keep the BK0002 object.
    pf->mPlanks = {code("B$BK0001"), kept};
    reg.mLoadCodeTable(2, {entry("BK0002", ctPLANK)});
    EXPECT_EQ(pf->mPlanks, QList<TCommodity*>{kept});
    EXPECT_EQ(code("B$BK0001"), nullptr);
    EXPECT_EQ(code("B$BK0002"), kept);
}

TEST_F(Market, AwaitedCodeTablesDriveIsInitial)
{
    EXPECT_TRUE(reg.mExcToInitEmpty());
    reg.mSetExcAwaiting(1, true);
    reg.mSetExcAwaiting(3, true);
    // Index 9 is beyond the four loaded exchanges.
    reg.mSetExcAwaiting(9, true);              // no such exchange: ignored
    EXPECT_EQ(reg.mExcToInit(), (QList<int>{1, 3}));
    // IsInitial follows the awaited state of the security's exchange: SZ awaits its table, SH does
    // not.
    EXPECT_TRUE(code("SZ000001")->IsInitial());
    EXPECT_FALSE(code("SH000001")->IsInitial());
    reg.mSetExcAwaiting(1, false);
    EXPECT_FALSE(code("SZ000001")->IsInitial());
    reg.mClearExcToInit();
    EXPECT_TRUE(reg.mExcToInitEmpty());
}

TEST_F(Market, ExchangeDescriptorReplacedKeepsSecuritiesOnTheirSets)
{
    TExcInfo changed = exchange(wire::kPrefixSH);
    changed.mwMarketAttr = kMarketAttrVol;
    // Set 1 becomes a 21:00-02:30 session across midnight, 180 + 150 = 330 minutes; 600004
    // (timeSet 1) picks up both the new fragment and that interval.
    changed.mpTradeTime = {TTradeTime{{{900, 1130}}}, TTradeTime{{{2100, 230}}}};
    reg.mSetExcInfo(0, changed);
    EXPECT_EQ(code("SH600004")->TradeTime()->mFrags[0], (TTimeFrag{2100, 230}));
    EXPECT_EQ(code("SH600004")->miTradeInterval, 330);
    // Dropping kMarketAttrAmt from the exchange removes HasMarketAMT from its securities.
    EXPECT_FALSE(code("SH600000")->HasMarketAMT());
}

TEST_F(Market, SetsTabsAndPlateClasses)
{
    TClassDict dict;
    // The five sets become FCommSetList entries 0 to 4 in dictionary order; the last one, id 60,
    // comes out typed ctCOMM.
    dict.mAreas = {TClassArea{"沪深", {TClassGroup{"A股", {TClassSet{1, "上证A股", 1, 0}, TClassSet{2, "深证A股", 1, 0}}},
                                       TClassGroup{"板块", {TClassSet{40, "行业", 30, 3}, TClassSet{41, "概念", 30, 4}}},
                                       TClassGroup{"商品", {TClassSet{60, "美国原油", 7, 0}}}}}};
    reg.mLoadClassDict(dict);
    ASSERT_EQ(reg.FCommSetList.size(), 5);
    EXPECT_EQ(reg.FCommSetList[4].meCommType, ctCOMM);

    TListTabsConfig cfg;
    cfg.mTabs = {TPLTabDef{"沪深", pltkNormal, {1, 2}}, TPLTabDef{"行业", pltkPlate, {40}},
                 TPLTabDef{"概念", pltkPlate, {41}}, TPLTabDef{"商品", pltkOil, {60, 999}}};
    reg.mSetListTabs(cfg);
    // Tabs hold indexes into FCommSetList, not set ids: ids 1 and 2 are entries 0 and 1, and id 60
    // is entry 4.
    EXPECT_EQ(reg.FPLTabs[0], (QList<int>{0, 1}));
    EXPECT_EQ(reg.FPLTabs[3], (QList<int>{4}));    // unknown id 999 dropped
    // Tabs are also indexed by their kind: the plate tabs are 1 and 2, and the oil tab is 3.
    EXPECT_EQ(reg.FPlankTabIdxes, (QList<int>{1, 2}));
    EXPECT_EQ(reg.FOilTabIdx, 3);

    // Sub-classes of plate tab 1 are appended as sets 5 and 6, coded "B$" plus the plate code,
    // numbered from 0, and their names are returned joined with ';'.
    const QString names = reg.mAddPlankSubClass(1, {{"BK0001", "银行"}, {"BK0002", "保险"}});
    EXPECT_EQ(names, "银行;保险");
    // Tab 0 is a normal tab: nothing is added and the result is empty, so the list grows only by
    // the two plates.
    EXPECT_EQ(reg.mAddPlankSubClass(0, {{"X", "not a plate tab"}}), QString());
    ASSERT_EQ(reg.FCommSetList.size(), 7);
    const TCommSetRec* bank = reg.mGetCommSet(reg.mGetPlankByTabAndSubIdx(1, 0));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->mstrCode, "B$BK0001");
    EXPECT_EQ(bank->mcID, 0u);
    EXPECT_EQ(bank->meCommType, ctPLANK);
    EXPECT_EQ(reg.mGetCommSet(reg.mGetPlankByTabAndSubIdx(1, 1))->mstrName, "保险");
    EXPECT_EQ(reg.mGetPlankByTabAndSubIdx(1, 2), -1);
    EXPECT_EQ(reg.mGetPlankByTabAndSubIdx(0, 0), -1);
    // Set 6 is the second plate of tab 1; set 1 is the SH A-share set of tab 0; an unknown set
    // gives -1.
    EXPECT_EQ(reg.mGetTabBySet(6), 1);
    EXPECT_EQ(reg.mGetTabBySet(1), 0);
    EXPECT_EQ(reg.mGetTabBySet(99), -1);
    // Plate ids restart at 0 in each class; lookups by id see the classification first.
    EXPECT_EQ(reg.mFindCommSet(0), 5);
    // Id 40 finds classification entry 2, while id 0, which no classification set uses, reaches
    // plate entry 5.
    EXPECT_EQ(reg.mFindCommSet(40), 2);
}

TEST_F(Market, FinanceRecordsReplaceThoseOfShanghaiAndShenzhen)
{
    code("SH600000")->mpCommFin.mpFinance = {fin("SH600000", 9.0f)};
    code("SGAU9999")->mpCommFin.mpFinance = {fin("SGAU9999", 7.0f)};
    cache::FinanceFile file;
    file.status = cache::ReadStatus::Ok;
    // 1004 records in all: two for SH600000, one for SZ000001, one unknown code and 1000 for
    // SZ159915, so 1003 name a loaded security.
    file.records = {fin("SH600000", 1.0f), fin("SZ000001", 2.0f), fin("SH600000", 3.0f), fin("SH999999", 4.0f)};
    for (int i = 0; i < 1000; ++i) file.records.push_back(fin("SZ159915", float(i)));
    QList<int> progress;
    EXPECT_EQ(reg.mLoadFinance(file, [&](int n) { progress.append(n); }), 1003);
    // Progress comes every 500 records, giving 500 and 1000 for this file.
    EXPECT_EQ(progress, (QList<int>{500, 1000}));
    const auto& pf = code("SH600000")->mpCommFin.mpFinance;
    ASSERT_EQ(pf.size(), 2u);
    EXPECT_FLOAT_EQ(pf[0].m_fEarnPS, 1.0f);     // file order; the stale record is gone
    EXPECT_FLOAT_EQ(pf[1].m_fEarnPS, 3.0f);
    // SG is neither SH nor SZ, so its earlier finance list is left as it was.
    EXPECT_EQ(code("SGAU9999")->mpCommFin.miCount(), 1);   // other markets untouched
    EXPECT_FLOAT_EQ(code("SH600000")->msEarnPS(), 1.0f);
}

TEST_F(Market, PowerFileEmptiesEachNamedSecurity)
{
    // Lists already set on these two securities show which lists the load empties.
    code("SZ000001")->mpCommPower.mpPower = {TPower{1, 9, 0, 0, 0, 0, 0}};
    code("SH600004")->mpCommPower.mpPower = {TPower{1, 9, 0, 0, 0, 0, 0}};
    cache::PowerFile file;
    cache::PowerSecurity a{wire::kPrefixSH, "600000", {TPower{40000, 0.1f, 0, 0, 0, 0, 0}}};
    cache::PowerSecurity a2{wire::kPrefixSH, "600000", {TPower{41000, 0.2f, 0, 0, 0, 0, 0}, TPower{42000, 0.3f, 0, 0, 0, 0, 0}}};
    cache::PowerSecurity emptied{wire::kPrefixSZ, "000001", {}};
    file.securities = {a, emptied, a2};
    // The count is the three security entries in the file, whichever of them repeat or are empty.
    EXPECT_EQ(reg.mLoadPower(file), 3);
    ASSERT_EQ(code("SH600000")->mpCommPower.miCount(), 2);   // named twice: the later list
    EXPECT_FLOAT_EQ(code("SH600000")->mpCommPower.mpPower[0].msGive, 0.2f);
    EXPECT_EQ(code("SZ000001")->mpCommPower.miCount(), 0);
    EXPECT_EQ(code("SH600004")->mpCommPower.miCount(), 0);   // SH and SZ start empty
}

TEST(SecurityRegistry, MarketBaseReloadEmptiesTheLists)
{
    TSecurityRegistry reg;
    reg.mLoadMarketBase({exchange(wire::kPrefixSH)});
    reg.mLoadCodeTable(0, {entry("600000", ctSTOCK)});
    reg.mSetExcAwaiting(0, true);
    TExcInfo sz = exchange(wire::kPrefixSZ);
    sz.mbyDynaBSNum = 10;
    reg.mLoadMarketBase({sz});
    // A fresh registry reloaded with another exchange list drops every security and the awaited
    // list.
    EXPECT_EQ(reg.mCommodityCount(), 0);
    EXPECT_EQ(reg.GetExcCount(), 1);
    EXPECT_EQ(reg.mGetExcInfo(0)->mbyDynaBSNum, 5);
    EXPECT_TRUE(reg.mExcToInitEmpty());
    // There is no exchange 5, so no security is loaded.
    EXPECT_EQ(reg.mLoadCodeTable(5, {entry("1", ctSTOCK)}), 0);   // no such exchange
    EXPECT_EQ(reg.FPrimeIdxes.size(), 4);
    EXPECT_EQ(reg.FPrimeIdxes[3].mstrShortName, "中小");
}

// A view holds securities by pointer: reloading the market base or a cached
// code table must neither free them nor give the same code a new object.
TEST_F(Market, ReloadsKeepEverySecurityAliveAndReuseItByCode)
{
    TCommodity* pf = code("SH600000");
    TCommodity* gone = code("SH600004");
    TExcInfo* sh = reg.mGetExcInfo(0);
    // The descriptor of exchange 0 stays at the same address across the reload, so pointers held
    // to it remain usable.
    reg.mLoadMarketBase({exchange(wire::kPrefixSH), exchange(wire::kPrefixSZ)});
    EXPECT_EQ(reg.mGetExcInfo(0), sh);
    // Until its exchange's code table loads again, a security's trade time is detached; 600000
    // gets one back once it reloads below.
    EXPECT_EQ(gone->TradeTime(), nullptr);            // still a valid object
    EXPECT_EQ(gone->mstrFullCode(), "SH600004");
    reg.mLoadCodeTable(0, {entry("600000", ctSTOCK)});
    EXPECT_EQ(code("SH600000"), pf);
    EXPECT_EQ(pf->mwID(), 0);
    EXPECT_NE(pf->TradeTime(), nullptr);
    EXPECT_EQ(code("SH600004"), nullptr);
    // A received table brings the retired code back as the same object.
    reg.mApplyCodeTable(0, {entry("600000", ctSTOCK), entry("600004", ctSTOCK)}, false);
    EXPECT_EQ(code("SH600004"), gone);
    EXPECT_EQ(gone->mwID(), 1);
}

// A plate class asked again replaces its plates instead of adding them twice.
TEST_F(Market, PlateClassAskedAgainReplacesItsPlates)
{
    TClassDict dict;
    dict.mAreas = {TClassArea{"板块", {TClassGroup{"板块", {TClassSet{40, "行业", 30, 3}}}}}};
    reg.mLoadClassDict(dict);
    TListTabsConfig cfg;
    cfg.mTabs = {TPLTabDef{"行业", pltkPlate, {40}}};
    reg.mSetListTabs(cfg);
    // Tab 0 now holds its class set plus two plate sets; asking with BK0001 alone keeps that
    // plate's set index and drops BK0002.
    reg.mAddPlankSubClass(0, {{"BK0001", "银行"}, {"BK0002", "保险"}});
    const int bank = reg.mGetPlankByTabAndSubIdx(0, 0);
    EXPECT_EQ(reg.mAddPlankSubClass(0, {{"BK0001", "银行"}}), "银行");
    EXPECT_EQ(reg.FPLTabs[0].size(), 2);
    EXPECT_EQ(reg.mGetPlankByTabAndSubIdx(0, 0), bank);
    EXPECT_EQ(reg.mGetPlankByTabAndSubIdx(0, 1), -1);
    // BK0003 takes sub-index 1 as a third set in the tab, and BK0001 stays at sub-index 0.
    reg.mAddPlankSubClass(0, {{"BK0001", "银行"}, {"BK0003", "券商"}});
    EXPECT_EQ(reg.FPLTabs[0].size(), 3);
    EXPECT_EQ(reg.mGetCommSet(reg.mGetPlankByTabAndSubIdx(0, 1))->mstrCode, "B$BK0003");
}
