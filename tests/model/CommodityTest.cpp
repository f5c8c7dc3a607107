// TCommodity: derived values, finance ratios, the quote update with its
// order-book change per price level, mInitial and mAssign.
#include "model/Commodity.h"

#include "model/CacheFiles.h"
#include "protocol/WireRecords.h"

#include <gtest/gtest.h>

namespace {

// Two sessions, 930–1130 and 1300–1500, give the 240-minute miTradeInterval checked below (120 +
// 120). Five book levels are the default, and attr decides which quote fields the exchange
// carries.
TExcInfo makeExchange(uint16_t prefix, uint16_t attr, uint8_t levels = 5)
{
    TExcInfo e;
    e.mwPrefix = prefix;
    e.mwMarketAttr = attr;
    e.mbyDynaBSNum = levels;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
    return e;
}

// Prices are integers scaled by prec, so lastClose 1000 with prec 2 reads back as 10.0 from
// msLastClose.
TCODE_RECORD entry(const char* code, TCommodityType type, uint32_t lastClose, uint8_t prec = 2)
{
    TCODE_RECORD r;
    r.m_code = code;
    r.m_name = "名称";
    r.m_type = type;
    r.m_prec = prec;
    r.m_volUnit = 100;
    r.m_lastClose = lastClose;
    return r;
}

// A security of its own exchange, ready for quotes.
struct Sec {
    // c keeps the address of this member, as the ExcInfo and TradeTime checks show, so exc must
    // stay where it is while c is used.
    TExcInfo exc;
    TCommodity c;
    Sec(TCommodityType type, uint16_t prefix = wire::kPrefixSH, uint16_t attr = kMarketAttrVol | kMarketAttrAmt,
        uint32_t lastClose = 1000)
        : exc(makeExchange(prefix, attr))
    {
        // Gives the security ID 7 and binds it to this exchange.
        c.mSetStatic(7, entry("600000", type, lastClose), &exc);
    }
};

// Prices are in hundredths: 990 reads as 9.9 and 1010 as a settlement of 10.1. The ratios are
// scaled too: volRatio 150 gives 1.5, bidAskRatio -2550 gives -25.5 and riseSpeed 12 gives 0.12.
TDYNA_RECORD quote(uint32_t newPrice)
{
    TDYNA_RECORD r;
    r.m_time = 1700000000;
    r.m_open = 990;
    r.m_high = 1100;
    r.m_low = 950;
    r.m_new = newPrice;
    r.m_volume = 5000;
    r.m_amount = 5200000;
    r.m_innerVolume = 2000;
    r.m_lastVolume = 35;
    r.m_volRatio = 150;
    r.m_bidAskRatio = -2550;
    r.m_riseSpeed = 12;
    r.m_openInterest = 300;
    r.m_settlement = 1010;
    return r;
}

void setBook(TDYNA_RECORD& r, std::array<uint32_t, 5> bidP, std::array<uint32_t, 5> bidV,
             std::array<uint32_t, 5> askP, std::array<uint32_t, 5> askV)
{
    r.m_bidPrice = bidP;
    r.m_bidVolume = bidV;
    r.m_askPrice = askP;
    r.m_askVolume = askV;
}

// With price 30 the asset per share of 4 gives P/B 7.5. Debts 50 of assets 200, main profit 20 of
// income 80, and investment profit 10 of all profit 40 each give 25 %.
TBASIC_FINANCE finance(uint32_t repTime, float eps)
{
    TBASIC_FINANCE f;
    f.m_tRepTime = repTime;
    f.m_fEarnPS = eps;
    f.m_fAssetPS = 4.0f;
    f.m_fAsset = 200.0f;
    f.m_fAllDebet = 50.0f;
    f.m_fMainIncome = 80.0f;
    f.m_fMainProfit = 20.0f;
    f.m_fAllProfit = 40.0f;
    f.m_fInvestProfit = 10.0f;
    return f;
}

}  // namespace

// --------------------------------------------------------------------------
TEST(Commodity, CreationDefaultsAndStaticData)
{
    Sec s(ctSTOCK);
    const TCommodity& c = s.c;
    // A new security starts with Tag -1 and no mine CRC.
    EXPECT_EQ(c.Tag(), -1);
    EXPECT_EQ(c.mHistoryMineCrc, 0);
    EXPECT_EQ(c.mstrFullCode(), "SH600000");
    EXPECT_EQ(c.mwID(), 7);
    EXPECT_FLOAT_EQ(c.msLastClose(), 10.0f);
    // The trading time points into the exchange's session list and is not a copy of it.
    EXPECT_EQ(c.TradeTime(), &s.exc.mpTradeTime[0]);
    EXPECT_EQ(c.miTradeInterval, 240);
    EXPECT_FALSE(c.IsInitial());
    // IsInitial follows the exchange's mbAwaitingCodeTable flag.
    s.exc.mbAwaitingCodeTable = true;
    EXPECT_TRUE(c.IsInitial());

    TCommodity moved;
    // The full code is the exchange prefix letters followed by the code, and it can be built
    // without any exchange attached.
    moved.set_mwExcPre(wire::kPrefixSZ);
    moved.set_mstrCode("000001");
    EXPECT_EQ(moved.mstrFullCode(), "SZ000001");
}

TEST(Commodity, RiseSwingAndAverage)
{
    Sec s(ctSTOCK);
    TCommodity& c = s.c;
    struct Case { float newPrice; float rise; float risePct; };
    const Case cases[] = {
        {0.0f, -10.0f, 0.0f},        // no latest price: no fall of 100 %
        {11.0f, 1.0f, 10.0f},
        {9.5f, -0.5f, -5.0f},
    };
    // Rise is new minus last close: 11 gives +1 and 10 %, 9.5 gives -0.5 and -5 %.
    for (const Case& k : cases) {
        c.set_msNew(k.newPrice);
        EXPECT_FLOAT_EQ(c.msRise(), k.rise) << k.newPrice;
        EXPECT_FLOAT_EQ(c.msRisePercent(), k.risePct) << k.newPrice;
    }
    c.set_ms7DayClose(10.0f);
    c.set_ms30DayClose(0.0f);
    c.set_msNew(12.0f);
    // (12 - 10) / 10 gives 20 %. A 30-day close of 0 gives 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(c.ms7DayRisePercent(), 20.0f);
    EXPECT_FLOAT_EQ(c.ms30DayRisePercent(), 0.0f);

    c.set_msHigh(11.0f);
    c.set_msLow(9.5f);
    // (11 - 9.5) / 10 gives a swing of 15 %. A last close of 0 gives 0.
    EXPECT_FLOAT_EQ(c.msSwingPercent(), 15.0f);
    c.set_msLastClose(0);
    EXPECT_FLOAT_EQ(c.msSwingPercent(), 0.0f);

    c.set_mi64Volume(100);
    c.set_mi64Amount(110000);
    // Amount over volume times lot: 110000 / (100 × 100) gives 11.
    EXPECT_FLOAT_EQ(c.msAvg(), 11.0f);
    c.set_mwVolUnit(0);                  // no lot size: the latest price, not infinity
    EXPECT_FLOAT_EQ(c.msAvg(), 12.0f);
    c.set_mwVolUnit(100);
    c.set_mi64Volume(0);
    EXPECT_FLOAT_EQ(c.msAvg(), 12.0f);
}

TEST(Commodity, VolumeRatiosAndValues)
{
    Sec s(ctSTOCK);
    TCommodity& c = s.c;
    c.set_mi64Volume(100);
    // The manual new volume is the increase over the previous volume: 100 at first, 160 - 100 =
    // 60, then a drop gives 0.
    EXPECT_EQ(c.mManualNewVol(), 100);
    c.set_mi64Volume(160);
    EXPECT_EQ(c.mManualNewVol(), 60);
    c.set_mi64Volume(100);               // a smaller volume adds nothing
    EXPECT_EQ(c.mManualNewVol(), 0);

    struct Case { int64_t vol, inner; float rate; };
    // The rate is inner over outer, as in 30 / 70. When the outer volume is zero or negative it is
    // -1, and mi64OuterVol can go negative (100 - 120 = -20).
    const Case cases[] = {{100, 100, -1.0f}, {100, 120, -1.0f}, {0, 0, -1.0f}, {100, 30, 30.0f / 70.0f}};
    for (const Case& k : cases) {
        c.set_mi64Volume(k.vol);
        c.set_mi64InnerVol(k.inner);
        EXPECT_FLOAT_EQ(c.msInOutRate(), k.rate) << k.vol << "/" << k.inner;
        EXPECT_EQ(c.mi64OuterVol(), k.vol - k.inner);
    }

    c.set_mi64Volume(100);
    // With no issued shares set, both values report -1.
    EXPECT_FLOAT_EQ(c.msTurnover(), -1.0f);
    EXPECT_FLOAT_EQ(c.msFloatPercent(), -1.0f);
    c.set_mi64FloatIssued(10000);
    c.set_mi64TotalIssued(40000);
    // Volume 100 against a float of 10000 gives a turnover of 1.0, and a float of 10000 out of
    // 40000 issued gives 25 %.
    EXPECT_FLOAT_EQ(c.msTurnover(), 1.0f);
    EXPECT_FLOAT_EQ(c.msFloatPercent(), 25.0f);

    c.set_msNew(0);                      // no trade: valued at the last close
    // Issued shares × price × 100, using the last close of 10 because there is no latest price.
    EXPECT_EQ(c.mi64TotalValue(), 40000LL * 10 * 100);
    c.set_msNew(12.5f);
    EXPECT_EQ(c.mi64FloatValue(), 10000LL * 125 * 10);
    c.set_mi64TotalValue(1);             // only indexes take a value
    // The setter has no effect on a stock, so the value is still computed as 40000 × 12.5 × 100.
    EXPECT_EQ(c.mi64TotalValue(), 40000LL * 1250);
}

TEST(Commodity, FutureLastCloseIsTheSettlementFromTheCodeTable)
{
    struct Case { TCommodityType type; uint16_t attr; int64_t total; float lastClose; };
    // For a future or commodity on an exchange with the settle-price attribute, a nonzero
    // mi64TotalIssued is read as a settlement in hundredths (345600 gives 3456.0, 1234 gives
    // 12.34). In every other case the code table's 10.0 stands.
    const Case cases[] = {
        {ctFUTURE, kMarketAttrSettlePrice, 345600, 3456.0f},
        {ctCOMM, kMarketAttrSettlePrice, 1234, 12.34f},
        {ctFUTURE, kMarketAttrSettlePrice, 0, 10.0f},    // no settlement carried
        {ctFUTURE, kMarketAttrVol, 345600, 10.0f},        // exchange without settlement
        {ctSTOCK, kMarketAttrSettlePrice, 345600, 10.0f}, // not a future
    };
    for (const Case& k : cases) {
        Sec s(k.type, wire::prefixWord('I', 'F'), k.attr);
        s.c.set_mi64TotalIssued(k.total);
        EXPECT_FLOAT_EQ(s.c.msLastClose(), k.lastClose) << int(k.type) << " " << k.attr;
    }
}

TEST(Commodity, DrawModeAndBookTotals)
{
    struct Case { TCommodityType type; uint16_t prefix; uint16_t attr; TDrawModeType mode; };
    const uint16_t hk = wire::prefixWord('H', 'K'), ny = wire::prefixWord('N', 'Y'), ns = wire::prefixWord('N', 'S');
    // The mode comes from the kind, the exchange prefix and the attributes together: HK gives
    // dmtHK, NY and NS give dmtUSA, a plate draws as a stock, and a future with open interest
    // gives dmtFurtrue.
    const Case cases[] = {
        {ctSTOCK, wire::kPrefixSH, 1, dmtStock}, {ctSTOCK, hk, 1, dmtHK}, {ctETF, ny, 1, dmtUSA},
        {ctFUND, ns, 1, dmtUSA}, {ctPLANK, wire::kPrefixPlate, 1, dmtStock}, {ctINDEX, wire::kPrefixSH, 1, dmtIndex},
        {ctFUTURE, 1, kMarketAttrOpenInterest | kMarketAttrVol, dmtFurtrue}, {ctCOMM, 1, kMarketAttrVol, dmtOil},
        {ctEXCHANGE, 1, 0, dmtMetal},
    };
    for (const Case& k : cases) {
        Sec s(k.type, k.prefix, k.attr);
        EXPECT_EQ(s.c.DrawModeType(), k.mode) << int(k.type);
    }

    Sec stock(ctSTOCK);
    Sec index(ctINDEX);
    for (TCommodity* c : {&stock.c, &index.c})
        for (int i = 0; i < 5; ++i) {
            c->mSetBuyVol(i, 100u * (i + 1));
            c->mSetSellVol(i, 10u * (i + 1));
        }
    // Bid levels sum to 100 + 200 + 300 + 400 + 500 = 1500 and ask levels to 150, a difference of
    // 1350. An index reports no book total.
    EXPECT_EQ(stock.c.mnBuy(), 1500);
    EXPECT_EQ(stock.c.mnSell(), 150);
    EXPECT_EQ(stock.c.mnBuySellDiff(), 1350);
    EXPECT_EQ(index.c.mnBuy(), 0);
    stock.exc.mbyDynaBSNum = 3;          // only the levels the exchange shows
    // Only three levels count now: 100 + 200 + 300 = 600.
    EXPECT_EQ(stock.c.mnBuy(), 600);
    stock.c.setExcInfo(nullptr);
    // With no exchange, no levels count.
    EXPECT_EQ(stock.c.mnBuy(), 0);
    EXPECT_EQ(stock.c.mGetBuyVol(5), 0u);   // out of range reads 0
    stock.c.mSetBuyVol(-1, 9);              // and writes nothing
}

TEST(Commodity, HaltRansomIndustryAndFlows)
{
    Sec etf(ctETF);
    Sec stock(ctSTOCK);
    EXPECT_FALSE(etf.c.mbIsHalt());
    // Under these inputs, with no quote applied yet, the stock reports a halt and the ETF does
    // not.
    EXPECT_TRUE(stock.c.mbIsHalt());
    EXPECT_FALSE(stock.c.mbIsRansom());
    stock.c.set_msLastClose(0);
    // A last close of 0 marks the security as ransom.
    EXPECT_TRUE(stock.c.mbIsRansom());

    EXPECT_TRUE(stock.c.mstrIndustry().isEmpty());
    TCommodity plate1, plate2;
    plate1.set_mstrName("银行");
    plate2.set_mstrName("上海");
    stock.c.mPlanks = {&plate1, &plate2};
    // The industry is the name of the first plate in mPlanks.
    EXPECT_EQ(stock.c.mstrIndustry(), "银行");

    EXPECT_FLOAT_EQ(stock.c.msInflow(), 0.0f);
    stock.c.mSetDayStat(0, TSTKDayStat{1000000, {100, 600, 0}, {100, 400, 0}});
    EXPECT_FLOAT_EQ(stock.c.msInflow(), 200000.0f);
    EXPECT_FLOAT_EQ(stock.c.msOutflow(), -200000.0f);
    // Only day 0 was set, so days 1 and 4 give null.
    EXPECT_EQ(stock.c.DayStat(1), nullptr);
    EXPECT_EQ(stock.c.DayStat(4), nullptr);
}

// --------------------------------------------------------------------------
TEST(CommodityFinance, ReportPeriodAndPriceRatios)
{
    // The period comes from the report date: quarter ends 0331, 0630, 0930 and 1231 give 1 to 4,
    // and any other date gives 255. P/E annualises EPS, e.g. for 0630: 30 / (1.0 × 4 / 2) = 15. An
    // EPS of 0 gives 0.
    struct Case { uint32_t repTime; float eps; uint8_t period; float pe; };
    const Case cases[] = {
        {20230331, 0.5f, 1, 1 * 30.0f / 2.0f},
        {20230630, 1.0f, 2, 2 * 30.0f / 4.0f},
        {20230930, 1.5f, 3, 3 * 30.0f / 6.0f},   // 3 × price / (EPS × 4)
        {20231231, 2.0f, 4, 30.0f / 2.0f},
        {20230815, 2.0f, 255, 0.0f},            // not a quarter end: no P/E
        {20231231, 0.0f, 4, 0.0f},
    };
    for (const Case& k : cases) {
        Sec s(ctSTOCK);
        s.c.set_msNew(30.0f);
        // The second record is older and has a different EPS, so any value taken from it would
        // fail the check.
        s.c.mpCommFin.mpFinance = {finance(k.repTime, k.eps), finance(20220331, 9.0f)};
        EXPECT_EQ(s.c.mbyPeriod(), k.period) << k.repTime;
        EXPECT_FLOAT_EQ(s.c.msPE(), k.pe) << k.repTime;
        EXPECT_FLOAT_EQ(s.c.msPB(), 7.5f);
        EXPECT_FLOAT_EQ(s.c.msEarnPS(), k.eps);   // the first record counts
    }
    // Without finance records the period is 255 and every ratio is 0.
    Sec none(ctSTOCK);
    none.c.set_msNew(30.0f);
    EXPECT_EQ(none.c.mbyPeriod(), 255);
    EXPECT_FLOAT_EQ(none.c.msPE(), 0.0f);
    EXPECT_FLOAT_EQ(none.c.msPB(), 0.0f);
    EXPECT_FLOAT_EQ(none.c.msAssetDebetRate(), 0.0f);
}

TEST(CommodityFinance, Rates)
{
    Sec s(ctSTOCK);
    s.c.mpCommFin.mpFinance = {finance(20231231, 1.0f)};
    EXPECT_FLOAT_EQ(s.c.msAssetDebetRate(), 25.0f);   // debts 50 of assets 200
    EXPECT_FLOAT_EQ(s.c.msMainProfitRate(), 25.0f);
    EXPECT_FLOAT_EQ(s.c.msIPIA(), 25.0f);
    EXPECT_FLOAT_EQ(s.c.msAsset(), 200.0f);
    EXPECT_FLOAT_EQ(s.c.msAllDebet(), 50.0f);
    TBASIC_FINANCE& f = s.c.mpCommFin.mpFinance[0];
    f.m_fAsset = 0;
    f.m_fMainIncome = 0;
    f.m_fAllProfit = 0;
    // A zero denominator gives 0 for each rate.
    EXPECT_FLOAT_EQ(s.c.msAssetDebetRate(), 0.0f);
    EXPECT_FLOAT_EQ(s.c.msMainProfitRate(), 0.0f);
    EXPECT_FLOAT_EQ(s.c.msIPIA(), 0.0f);
}

// --------------------------------------------------------------------------
TEST(CommodityQuote, AppliesPricesVolumesAndRatios)
{
    Sec s(ctSTOCK);
    TCommodity& c = s.c;
    // The second flag controls the quote time and the third tracks the order-book change. On this
    // first apply the whole volume of 5000 counts as new.
    c.mApplyDyna(quote(1050), false, false);
    EXPECT_EQ(c.mTime(), 0.0);                // this answer kind carries no time
    EXPECT_FLOAT_EQ(c.msOpen(), 9.9f);
    EXPECT_FLOAT_EQ(c.msHigh(), 11.0f);
    EXPECT_FLOAT_EQ(c.msLow(), 9.5f);
    EXPECT_FLOAT_EQ(c.msNew(), 10.5f);
    EXPECT_EQ(c.mi64Volume(), 5000);
    EXPECT_EQ(c.mManualNewVol(), 5000);
    EXPECT_EQ(c.mi64Amount(), 5200000);
    EXPECT_EQ(c.mi64InnerVol(), 2000);
    EXPECT_EQ(c.mi64NewVol(), 35u);           // the latest trade, shown as 现手
    EXPECT_FLOAT_EQ(c.msVolRate(), 1.5f);
    EXPECT_FLOAT_EQ(c.msBuySellRate(), -25.5f);
    EXPECT_FLOAT_EQ(c.msRiseRate(), 0.12f);
    EXPECT_EQ(c.mcOpenInterest(), 300u);
    EXPECT_FLOAT_EQ(c.msSettlePrice(), 10.1f);

    // A new price of 0 falls back to the last close of 10. The volume adds 5600 - 5000 = 600 and
    // open interest changes by 280 - 300 = -20.
    TDYNA_RECORD next = quote(0);             // no trade yet: the last close
    next.m_volume = 5600;
    next.m_openInterest = 280;
    c.mApplyDyna(next, true, false);
    EXPECT_FLOAT_EQ(c.msNew(), 10.0f);
    EXPECT_FLOAT_EQ(c.msRisePercent(), 0.0f);
    EXPECT_EQ(c.mManualNewVol(), 600);
    EXPECT_EQ(c.miAddInterest(), -20);
    EXPECT_DOUBLE_EQ(c.mTime(), wire::wireTimeToDateTime(1700000000));

    // The saved outer volume is 5600 - 2000 inner = 3600.
    const TSavedCmdtRecord saved = c.mSavedState();
    EXPECT_FLOAT_EQ(saved.msNewPrice, 10.0f);
    EXPECT_EQ(saved.mi64Volume, 5600);
    EXPECT_EQ(saved.mi64OutVol, 3600);
    EXPECT_EQ(saved.mcOpenInterest, 280u);
}

TEST(CommodityQuote, OrderBookChangeIsMatchedByPrice)
{
    Sec s(ctSTOCK);
    TCommodity& c = s.c;
    TDYNA_RECORD first = quote(1000);
    setBook(first, {1000, 999, 998, 997, 996}, {1000, 2000, 3000, 4000, 5000},
            {1001, 1002, 1003, 1004, 1005}, {100, 200, 300, 400, 500});
    c.mApplyDyna(first, true, true);
    // The best bid was taken out; the ask side moved up by one tick.
    TDYNA_RECORD second = quote(1001);
    setBook(second, {1001, 1000, 999, 998, 0}, {500, 1500, 1000, 3000, 0},
            {1002, 1003, 1004, 1005, 1006}, {250, 300, 0, 900, 600});
    c.mApplyDyna(second, true, true);

    // Each new level is matched to the old level with the same price. Bids: 1000 gives 1500 - 1000
    // = +500, 999 gives 1000 - 2000, 998 is unchanged and the empty level gives 0. Asks: 1002
    // gives 250 - 200 = 50, 1004 gives 0 - 400 and 1005 gives 900 - 500 = 400.
    const std::array<int32_t, 5> buy{0, 500, -1000, 0, 0};   // 10.01 new, 10.00 +500, 9.99 -1000
    const std::array<int32_t, 5> sell{50, 0, -400, 400, 0};  // 10.06 was not in the old book
    EXPECT_EQ(c.mnBuyVolDiff, buy);
    EXPECT_EQ(c.mnSellVolDiff, sell);
    EXPECT_FLOAT_EQ(c.mGetBuyPrice(0), 10.01f);
    EXPECT_EQ(c.mGetSellVol(4), 600u);

    // Without tracking the book is written and the changes stay as they were.
    c.mApplyDyna(first, true, false);
    // The diffs are left as they were while the book takes the first quote's volumes.
    EXPECT_EQ(c.mnBuyVolDiff, buy);
    EXPECT_EQ(c.mGetBuyVol(0), 1000u);
}

TEST(CommodityQuote, BookUsesTheExchangeLevelsAndNeedsVolumeForChanges)
{
    Sec three(ctSTOCK);
    three.exc.mbyDynaBSNum = 3;
    TDYNA_RECORD r = quote(1000);
    setBook(r, {1000, 999, 998, 997, 996}, {1, 2, 3, 4, 5}, {1001, 1002, 1003, 1004, 1005}, {1, 2, 3, 4, 5});
    three.c.mApplyDyna(r, true, true);
    EXPECT_EQ(three.c.mGetBuyVol(2), 3u);
    // The exchange shows three levels, so only levels 0 to 2 are written.
    EXPECT_EQ(three.c.mGetBuyVol(3), 0u);       // levels beyond the exchange's are not written

    // This exchange has no volume attribute, so book volumes are written but the change per level
    // stays zero.
    Sec noVol(ctSTOCK, wire::kPrefixSH, kMarketAttrAmt);
    noVol.c.mApplyDyna(r, true, true);
    r.m_bidVolume = {11, 12, 13, 14, 15};
    noVol.c.mApplyDyna(r, true, true);
    EXPECT_EQ(noVol.c.mGetBuyVol(0), 11u);
    EXPECT_EQ(noVol.c.mnBuyVolDiff, (std::array<int32_t, 5>{}));
}

TEST(CommodityQuote, IndexTakesMarketBreadthNotABook)
{
    // The last close 300000 at prec 2 is 3000, and the new price 310000 becomes 3100.
    Sec s(ctINDEX, wire::kPrefixSH, kMarketAttrVol | kMarketAttrAmt, 300000);
    TDYNA_RECORD r = quote(310000);
    r.m_riseCount = {800, 1, 2, 3};
    r.m_fallCount = {600, 4, 5, 6};
    r.m_flatCount = {100, 7, 8, 9};
    r.m_totalAmount = {123456789, 1, 2, 3};
    r.m_marketPE = 1523;
    r.m_marketPB = -150;
    r.m_indexValue = 123456;
    r.m_floatValue = 4000;
    r.m_totalValue = 5000;
    r.m_redGreen = -7;
    // Through the bytes, as answers deliver it.
    uint8_t bytes[wire::kDynaRecordSize];
    // The total amount goes through packQty on the wire, so only the packed precision survives,
    // which is why the expected value is packed and unpacked.
    wire::encodeDyna(bytes, true, r);
    s.c.mApplyDynaBytes(bytes, true, true);
    const TCommodity& c = s.c;
    EXPECT_FLOAT_EQ(c.msNew(), 3100.0f);
    EXPECT_EQ(c.mcUp(0), 800u);
    EXPECT_EQ(c.mcDown(3), 6u);
    EXPECT_EQ(c.mcPlane(1), 7u);
    EXPECT_EQ(c.mi64TotalAmnt(0), wire::unpackQty(wire::packQty(123456789)));
    // 1523 gives 15.23 and -150 gives -1.5. The index value 123456 gives 1234.56, and the float
    // and total values 4000 and 5000 are scaled by 10000.
    EXPECT_FLOAT_EQ(c.msMarketPE(), 15.23f);
    EXPECT_FLOAT_EQ(c.msMarketPB(), -1.5f);
    EXPECT_FLOAT_EQ(c.msIndexValue(), 1234.56f);
    EXPECT_EQ(c.mi64FloatValue(), 40000000);
    EXPECT_EQ(c.mi64TotalValue(), 50000000);
    EXPECT_EQ(c.msiRedGreen(), -7);
    // An index takes market breadth and has no order book.
    EXPECT_EQ(c.mGetBuyVol(0), 0u);
    EXPECT_EQ(c.mnBuy(), 0);
}

// --------------------------------------------------------------------------
TEST(Commodity, InitialForgetsSeriesButKeepsDescriptionQuoteAndRecords)
{
    Sec s(ctSTOCK);
    TCommodity& c = s.c;
    c.mApplyDyna(quote(1050), true, false);
    c.mpCommFin.mpFinance = {finance(20231231, 1.0f)};
    c.mpCommPower.mpPower = {TPower{45000.0, 1, 0, 0, 0, 0, 0}};
    TCommodity plate;
    c.mPlanks = {&plate};
    c.setTag(3);
    c.MinAry.resize(241);
    c.MinTimes = {45000.0};
    c.miTimeCount = 1;
    c.miMinNum = 100;
    c.AuctionAry.resize(10);
    c.mbAuctionFinished = true;
    c.CJMXAry.resize(5);
    c.miCJMXNum = 5;
    c.miCJMXPos = 99;
    c.mbCJMXReqFinished = true;
    c.mSetKLineAry(7, std::vector<TKLineInfo>(30));
    c.KLineLastVol[0] = 77;
    c.KLineReqFinished[7] = true;
    c.mHistoryMines.resize(2);
    c.mCurrentMines.mMines.resize(1);
    c.mMines.resize(3);

    // mInitial clears the time series, K-line arrays, request flags and mines. It keeps the
    // description, quote, finance, power, plates, tag and trading interval.
    c.mInitial();

    EXPECT_TRUE(c.MinAry.empty() && c.MinTimes.empty() && c.AuctionAry.empty() && c.CJMXAry.empty());
    EXPECT_EQ(c.miTimeCount + c.miMinNum + c.miCJMXNum + c.miCJMXPos, 0);
    EXPECT_FALSE(c.mbAuctionFinished || c.mbCJMXReqFinished || c.KLineReqFinished[7]);
    EXPECT_TRUE(c.mpKLineArys[7].empty());
    EXPECT_EQ(c.KLineNums[7], 0);
    EXPECT_EQ(c.KLineLastVol[0], 0);
    EXPECT_TRUE(c.mHistoryMines.empty() && c.mCurrentMines.mMines.empty() && c.mMines.empty());
    // Kept.
    EXPECT_EQ(c.mstrFullCode(), "SH600000");
    EXPECT_FLOAT_EQ(c.msNew(), 10.5f);
    EXPECT_EQ(c.mi64Volume(), 5000);
    EXPECT_EQ(c.mpCommFin.miCount(), 1);
    EXPECT_EQ(c.mpCommPower.miCount(), 1);
    EXPECT_EQ(c.mPlanks.size(), 1);
    EXPECT_EQ(c.Tag(), 3);
    EXPECT_EQ(c.miTradeInterval, 240);
}

TEST(Commodity, AssignCopiesDescriptionQuoteExchangeAndTradingTime)
{
    Sec s(ctSTOCK);
    s.c.mApplyDyna(quote(1050), true, false);
    s.c.MinAry.resize(10);
    TCommodity copy;
    // The quote and description are copied from s.c into copy. The exchange pointer is shared, so
    // copy points at s.exc.
    s.c.mAssign(copy);
    EXPECT_EQ(copy.mstrFullCode(), "SH600000");
    EXPECT_FLOAT_EQ(copy.msNew(), 10.5f);
    EXPECT_EQ(copy.ExcInfo(), &s.exc);
    EXPECT_EQ(copy.TradeTime(), s.c.TradeTime());
    EXPECT_EQ(copy.miTradeInterval, 240);
    EXPECT_TRUE(copy.MinAry.empty());   // time series are not part of the copy
}
