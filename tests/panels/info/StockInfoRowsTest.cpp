// What the stock information panel shows, without a window: the ladder's
// levels and rows, the "--" rules of the quote table, the price box, the
// latest trades, the tabs, the watch-list member and the alert limit.
#include "panels/info/logic/StockInfoRows.h"

#include "model/Commodity.h"
#include "protocol/WireCodec.h"

#include <gtest/gtest.h>

using namespace stkinfo;

namespace {

// A security with previous close 10.00 and no trade yet. trade() supplies one.
struct Sec {
    // The commodity is given this member's address, so it is kept beside the commodity.
    TExcInfo exc;
    TCommodity c;
    explicit Sec(TCommodityType type = ctSTOCK, int levels = 5, uint16_t prefix = wire::kPrefixSH,
                 const char* code = "600000")
    {
        exc.mwPrefix = prefix;
        // Book depth on the exchange. LevelCount and Ladder cap it at 5, as the case with 9 shows.
        exc.mbyDynaBSNum = uint8_t(levels);
        c.setExcInfo(&exc);
        c.set_mwExcPre(prefix);
        c.set_mstrCode(QString::fromLatin1(code));
        c.set_mstrName(QStringLiteral("浦发银行"));
        c.set_meCommType(type);
        c.set_mbyPrec(2);
        c.set_msLastClose(10.0f);
    }
    // Sets price and volume so the quote no longer shows the "--" of a security that has not
    // traded. High and low widen to include the price.
    void trade(float price)
    {
        c.set_msNew(price);
        c.set_msOpen(10.0f);
        c.set_msHigh(std::max(price, 10.2f));
        c.set_msLow(std::min(price, 9.8f));
        c.set_mi64Volume(5000);
    }
};

// Ladder height is 26 plus 36 per level, for example 26 + 36 × 5 = 206. Zero levels keep the base
// 26 and produce no rows.
TEST(StockInfoLadder, LevelsSetHeightsRowsAndLabelsAndZeroLevelsDrawNothing)
{
    struct Case {
        int exchangeLevels, levels, height;
        QStringList labels;
    };
    const Case cases[] = {
        {5, 5, 206, {"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五"}},
        {1, 1, 62, {"卖一", "买一"}},
        {3, 3, 134, {"卖三", "卖二", "卖一", "买一", "买二", "买三"}},
        {0, 0, 26, {}},
        {9, 5, 206, {"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五"}},
    };
    for (const Case& k : cases) {
        Sec s(ctSTOCK, k.exchangeLevels);
        s.trade(10.1f);
        const int n = LevelCount(s.c);
        EXPECT_EQ(n, k.levels) << k.exchangeLevels;
        EXPECT_EQ(RegionHeights(dmtStock, n).miMMP, k.height);
        QStringList labels;
        // Labels run from the deepest sell level down to sell one, then from buy one outward.
        for (const TLadderRow& r : Ladder(s.c, k.exchangeLevels)) labels << r.mstrLabel;
        EXPECT_EQ(labels, k.labels);
        // Row height removes 22 and splits the rest over 2n rows with integer division, for
        // example (206 - 22) / 10 = 18. Zero levels give 0 rather than dividing by zero.
        if (n > 0) EXPECT_EQ(LadderRowHeight(k.height, n), (k.height - 22) / (2 * n));
        else EXPECT_EQ(LadderRowHeight(k.height, n), 0);
    }
    EXPECT_EQ(RegionHeights(dmtMetal, 5).miMMP, 184);
    EXPECT_EQ(RegionHeights(dmtUSA, 5).miMMP, 22);
    EXPECT_EQ(RegionHeights(dmtFurtrue, 1).miDyna, 117);
}

TEST(StockInfoLadder, RowsShowPriceVolumeAndChangeOfEachLevel)
{
    Sec s;
    s.trade(10.1f);
    // Only sell level one and buy levels one and two are set. The other levels keep no price.
    s.c.mSetSellPrice(0, 10.11f);
    s.c.mSetSellVol(0, 300);
    s.c.mSetBuyPrice(0, 9.99f);
    s.c.mSetBuyVol(0, 700);
    s.c.mSetBuyPrice(1, 10.0f);
    s.c.mSetBuyVol(1, 50);
    s.c.mnSellVolDiff[0] = 120;
    s.c.mnBuyVolDiff[0] = -40;
    const QList<TLadderRow> rows = Ladder(s.c, 5);
    ASSERT_EQ(rows.size(), 10);
    // Index 4 is sell one, because the five sell rows come first, deepest first.
    const TLadderRow& ask1 = rows[4];
    EXPECT_EQ(ask1.mstrLabel, QStringLiteral("卖一"));
    // Prices are coloured against the last close of 10.00: above is red, below is green, and equal
    // is grey.
    EXPECT_EQ(ask1.mPrice, (TCell{"10.11", kRed}));
    EXPECT_EQ(ask1.mVolume, (TCell{"300", kVolColor}));
    // Volume changes are signed and coloured by sign. A level with no change gets an empty cell.
    EXPECT_EQ(ask1.mChange, (TCell{"+120", kRed}));
    const TLadderRow& bid1 = rows[5];
    EXPECT_EQ(bid1.mPrice, (TCell{"9.99", kGreen}));
    EXPECT_EQ(bid1.mChange, (TCell{"-40", kGreen}));
    EXPECT_EQ(rows[6].mPrice, (TCell{"10.00", kGrey}));
    EXPECT_TRUE(rows[6].mChange.mstrText.isEmpty());
    // A level without a price shows nothing.
    EXPECT_TRUE(rows[0].mPrice.mstrText.isEmpty());
    EXPECT_TRUE(rows[0].mVolume.mstrText.isEmpty());
    // 委比 / 委差 by sign.
    s.c.set_msBuySellRate(-25.5f);
    // The rate is printed with its sign and two decimals. Each cell is coloured by its own sign.
    EXPECT_EQ(BuySellRate(s.c), (TCell{"-25.50%", kGreen}));
    // The difference is buy volume minus sell volume: 700 + 50 - 300 = 450.
    EXPECT_EQ(BuySellDiff(s.c), (TCell{"450", kRed}));
}

TEST(StockInfoTable, HaltedOrBooklessStockShowsDashes)
{
    Sec s;
    // A book volume and a rate are present, but without a trade they are still hidden behind
    // dashes.
    s.c.mSetBuyVol(0, 100);
    s.c.set_msBuySellRate(12.f);
    // No trade today: halted.
    EXPECT_EQ(BuySellRate(s.c).mstrText, "--");
    EXPECT_EQ(BuySellDiff(s.c).mstrText, "--");
    const TDynTable t = QuoteTable(s.c, dmtStock);
    // All four columns are checked, each holding dashes in every row.
    ASSERT_EQ(t.mLeft.size(), 7);
    for (const auto* col : {&t.mLeft, &t.mRight, &t.mLeft2, &t.mRight2})
        for (const TDynCell& c : *col) EXPECT_EQ(c.mValue.mstrText, "--") << c.mstrLabel.toStdString();
    // Traded, but no volume on either side of the book.
    Sec b;
    b.trade(10.2f);
    EXPECT_EQ(BuySellRate(b.c).mstrText, "--");
}

TEST(StockInfoTable, ValuesAndColoursOfTheStockTable)
{
    Sec s;
    s.trade(10.5f);
    s.c.set_msAdvStop(11.0f);
    s.c.set_msDecStop(9.0f);
    s.c.set_msVolRate(1.5f);
    s.c.set_mi64TotalIssued(100000);
    s.c.set_mi64FloatIssued(50000);
    s.c.set_mwVolUnit(100);
    EXPECT_EQ(DynValue(s.c, "现价"), (TCell{"10.50", kRed}));
    EXPECT_EQ(DynValue(s.c, "涨跌"), (TCell{"0.50", kRed}));
    EXPECT_EQ(DynValue(s.c, "涨幅"), (TCell{"5.00%", kRed}));
    EXPECT_EQ(DynValue(s.c, "涨停"), (TCell{"11.00", kRed}));
    EXPECT_EQ(DynValue(s.c, "跌停"), (TCell{"9.00", kGreen}));
    EXPECT_EQ(DynValue(s.c, "量比"), (TCell{"1.50", kRed}));
    // Turnover = volume / float shares = 5000 / 50000 = 10.00%.
    EXPECT_EQ(DynValue(s.c, "换手"), (TCell{"10.00%", kGrey}));
    EXPECT_EQ(DynValue(s.c, "股本").mstrText, "1000.00万");
    EXPECT_EQ(DynValue(s.c, "总手").mstrText, "5000");
    const TDynTable t = QuoteTable(s.c, dmtStock);
    EXPECT_FALSE(t.mLeft[0].mbBacking);   // 现价
    EXPECT_TRUE(t.mLeft[1].mbBacking);
    EXPECT_FALSE(t.mLeft2[0].mbBacking);
}

TEST(StockInfoTable, PERatioDashFollowsTheRatioItselfNotPriceToBook)
{
    struct Case {
        float earnPS, assetPS, price;
        uint32_t repTime;
        const char* text;
    };
    const Case cases[] = {
        // No earnings but a book value: no P/E ("--"), although P/B exists.
        {0.f, 5.f, 10.f, 20250930, "--"},
        // Earnings for three quarters: P/E = 3 × 10 / (0.5 × 4) = 15, with or without P/B.
        {0.5f, 0.f, 10.f, 20250930, "15.00"},
        {0.5f, 5.f, 10.f, 20250930, "15.00"},
        // No trade: no P/E.
        {0.5f, 5.f, 0.f, 20250930, "--"},
    };
    for (const Case& k : cases) {
        Sec s;
        if (k.price > 0) s.trade(k.price);
        TBASIC_FINANCE f;
        f.m_fEarnPS = k.earnPS;
        f.m_fAssetPS = k.assetPS;
        f.m_tRepTime = k.repTime;
        // A single finance report, dated at the end of the third quarter.
        s.c.mpCommFin.mpFinance = {f};
        s.c.set_mi64TotalIssued(1000);
        const TCell pe = DynValue(s.c, "市盈");
        if (k.price > 0) EXPECT_EQ(pe.mstrText, k.text) << k.earnPS << " " << k.assetPS;
        else EXPECT_EQ(pe.mstrText, "--");   // halted: every value
    }
}

TEST(StockInfoBox, PriceBoxAndTradesFollowTheQuote)
{
    Sec s;
    // Before any trade, both price and percentage show dashes.
    EXPECT_EQ(PriceBox(s.c).mPrice.mstrText, "--");
    EXPECT_EQ(PriceBox(s.c).mPercent.mstrText, "--");
    s.trade(9.5f);
    const TPriceBox b = PriceBox(s.c);
    // 9.50 against 10.00 gives -0.50 and -5.00%, all green.
    EXPECT_EQ(b.mPrice, (TCell{"9.50", kGreen}));
    EXPECT_EQ(b.mPercent, (TCell{"-5.00%", kGreen}));
    EXPECT_EQ(b.mChange, (TCell{"-0.50", kGreen}));

    // Five trades one minute apart, priced 9.8 to 10.2, with volumes 100 to 104 and tags
    // alternating 1 and -1.
    for (int i = 0; i < 5; ++i) {
        TCJMXInfo t;
        t.m_time = 46000.0 + (9.5 * 3600 + i * 60) / 86400.0;
        t.msPrice = 10.0f + 0.1f * float(i - 2);
        t.mcVolume = uint32_t(100 + i);
        t.miTag = i % 2 ? -1 : 1;
        s.c.CJMXAry.push_back(t);
    }
    // TickRows takes the last n trades, oldest first. rows[0] is the third trade, priced at the
    // last close and therefore grey.
    const QList<TTickRow> rows = TickRows(s.c, 3);
    ASSERT_EQ(rows.size(), 3);
    // The time text carries a leading blank.
    EXPECT_EQ(rows[0].mTime.mstrText, " 09:32");
    EXPECT_EQ(rows[0].mPrice, (TCell{"10.00", kGrey}));
    EXPECT_EQ(rows[1].mVolume, (TCell{"103", kGreen}));
    // Volume colour follows the tag: -1 gives green and 1 gives red.
    EXPECT_EQ(rows[2].mVolume, (TCell{"104", kRed}));
    // Asking for more rows than there are trades returns them all.
    EXPECT_EQ(TickRows(s.c, 20).size(), 5);
}

TEST(StockInfoTabs, TabsByKindMarketAndPage)
{
    Sec sh;
    // A stock on the K-line page adds the chip tab; on other pages only the trades tab is shown.
    EXPECT_EQ(BottomTabs(sh.c, hkKLine), (QList<TTabType>{tabMX, tabCM}));
    EXPECT_EQ(BottomTabs(sh.c, hkTrend), (QList<TTabType>{tabMX}));
    EXPECT_EQ(BottomTabs(sh.c, hkCJMX), (QList<TTabType>{tabMX}));
    Sec fund(ctFUND);
    // A fund gets no chip tab, even on the K-line page.
    EXPECT_EQ(BottomTabs(fund.c, hkKLine), (QList<TTabType>{tabMX}));
    Sec main(ctINDEX, 0, wire::kPrefixSH, "000001");
    // The index with code 000001 gets two tabs and the taller table. Index 000016 gets one tab and
    // 12 rows instead of 16.
    EXPECT_EQ(BottomTabs(main.c, hkTrend), (QList<TTabType>{tabZS, tabGX}));
    EXPECT_EQ(FirstTab(main.c), tabZS);
    EXPECT_EQ(IndexTableHeight(main.c), 340);
    Sec other(ctINDEX, 0, wire::kPrefixSH, "000016");
    EXPECT_EQ(BottomTabs(other.c, hkKLine), (QList<TTabType>{tabZS}));
    EXPECT_EQ(IndexTableHeight(other.c), 295);
    // No market value block for other indexes.
    EXPECT_EQ(IndexTable(main.c).size(), 16);
    EXPECT_EQ(IndexTable(other.c).size(), 12);
}

TEST(StockInfoButtons, WatchMemberCostAndGroupsHolding)
{
    Sec s;
    TZXMember m = NewWatchMember(s.c, 20251212);
    // The code is the exchange prefix followed by the code.
    EXPECT_EQ(m.mstrCode, "SH600000");
    EXPECT_EQ(m.miSelDate, 20251212);
    EXPECT_FLOAT_EQ(m.msCostPrice, 10.0f);   // nothing traded yet: the previous close
    s.trade(10.3f);
    EXPECT_FLOAT_EQ(NewWatchMember(s.c, 20251212).msCostPrice, 10.3f);

    // Groups are searched in order; group 1 is empty and is skipped in the result.
    QList<TCusPlank> groups(3);
    groups[0].mMembers = {TZXMember{"SH600000"}};
    groups[2].mMembers = {TZXMember{"SZ000001"}, TZXMember{"SH600000"}};
    EXPECT_EQ(GroupsHolding(groups, "SH600000"), (QList<int>{0, 2}));

}

}  // namespace
