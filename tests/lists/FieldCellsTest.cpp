// Cell text, colour, icon and font of every kind of list field; the column
// header; the guarded column lookups.
#include "lists/FieldCells.h"

#include "model/Commodity.h"
#include "protocol/WireCodec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Rise and fall colours that the cells are expected to use.
constexpr TColor kRed = TVelupUtils::kWinColorUp;
constexpr TColor kGreen = TVelupUtils::kWinColorDown;
constexpr TColor kEntry = 0x123456;   // the column's own font colour

// Builds a column with the given id and font colour kEntry, so a cell that keeps the column's
// colour can be told apart from rise, fall and white.
TField field(TFieldID id)
{
    TField f;
    f.meID = id;
    f.miFontColor = int(kEntry);
    return f;
}

// A Shanghai stock with a five-level book, last close 10.00.
struct Stock {
    // c is given the address of exc, which supplies five book levels, so the two share the Stock's
    // lifetime.
    TExcInfo exc;
    TCommodity c;
    explicit Stock(TCommodityType type = ctSTOCK, uint16_t prefix = wire::kPrefixSH)
    {
        exc.mwPrefix = prefix;
        exc.mbyDynaBSNum = 5;
        c.setExcInfo(&exc);
        c.set_mwExcPre(prefix);
        c.set_mstrCode(QStringLiteral("600000"));
        c.set_mstrName(QStringLiteral("浦发银行"));
        c.set_meCommType(type);
        c.set_mbyPrec(2);
        c.set_mwVolUnit(100);
        c.set_msLastClose(10.0f);
    }
    // Cells are built with an empty context unless one is passed.
    TFieldCell cell(TFieldID id, const TFieldCellContext& ctx = {}) const { return GetFieldCell(field(id), c, ctx); }
};

// Appends one finance report in which only the total profit is set; every other field stays as
// default-constructed.
void addFinance(TCommodity& c, float allProfit = 0)
{
    TBASIC_FINANCE f;
    f.m_fAllProfit = allProfit;
    c.mpCommFin.mpFinance.push_back(f);
}

TEST(FieldCells, NoPriceShowsBlankInWhiteForPriceColumns)
{
    Stock s;   // msNew 0
    // Columns derived from the price show '--' in white while there is no price, not in the
    // column's colour.
    for (TFieldID id : {fidXJ, fidZhangFu, fidZhangDie, fid5DayZF, fid20DayZF, fidZhangSu, fidJK, fidZG, fidZuiDi,
                        fidWBuyJ, fidWSellJ, fidNWB, fidWC, fidWB}) {
        const TFieldCell cell = s.cell(id);
        EXPECT_EQ(cell.mstrText, "--") << int(id);
        EXPECT_EQ(cell.miColor, kCellWhite) << int(id);
    }
    // Plain blanks keep the column's colour.
    for (TFieldID id : {fidXS, fidZongShou, fidZE, fidHSL, fidNP, fidWP, fidSSHY, fidGDRS, fidRJCGS, fidJTSYL,
                        fidZSZ, fidLRZE, fidMGSY, fidDTSYL, fidBuy1L, fidSell1L, fidCC}) {
        const TFieldCell cell = s.cell(id);
        EXPECT_EQ(cell.mstrText, "--") << int(id);
        EXPECT_EQ(cell.miColor, kEntry) << int(id);
    }
    // A volume ratio of 0 shows once there is a price.
    EXPECT_EQ(s.cell(fidLB).mstrText, "--");
    // Any positive price is enough, even though the ratio itself stays 0.
    s.c.set_msNew(10.0f);
    EXPECT_EQ(s.cell(fidLB).mstrText, "0.00");
}

TEST(FieldCells, PricesUseTheSecurityDecimalsAndRiseFallColours)
{
    Stock s;
    s.c.set_mbyPrec(3);
    s.c.set_msNew(10.5f);
    s.c.set_msOpen(9.5f);
    s.c.set_msHigh(10.0f);
    EXPECT_EQ(s.cell(fidXJ).mstrText, "10.500");
    EXPECT_EQ(s.cell(fidXJ).miColor, kRed);
    EXPECT_EQ(s.cell(fidZhangFu).mstrText, "5.00");
    EXPECT_EQ(s.cell(fidZhangFu).miColor, kRed);
    EXPECT_EQ(s.cell(fidZhangDie).mstrText, "0.500");
    EXPECT_EQ(s.cell(fidJK).miColor, kGreen);
    EXPECT_EQ(s.cell(fidZG).miColor, kCellWhite);
    EXPECT_EQ(s.cell(fidZuoShou).mstrText, "10.000");
    EXPECT_EQ(s.cell(fidZuoShou).miColor, kCellWhite);

    // 9.0 against 10.0 is -10.00% in green.
    s.c.set_msNew(9.0f);
    EXPECT_EQ(s.cell(fidZhangFu).mstrText, "-10.00");
    EXPECT_EQ(s.cell(fidZhangFu).miColor, kGreen);
}

TEST(FieldCells, TenThousandsRoundHalfToEven)
{
    struct Case { int64_t value; const char* text; };
    // Amounts show in ten-thousands with ties to even: 25000 → 2.5 → 2, 35000 → 3.5 → 4, 15000 →
    // 1.5 → 2, 5000 → 0.5 → 0, and 123456789 → 12345.6789 → 12346.
    const Case cases[] = {{25000, "2"}, {35000, "4"}, {15000, "2"}, {14999, "1"}, {5000, "0"}, {123456789, "12346"}};
    for (const Case& k : cases) {
        Stock s;
        s.c.set_mi64Amount(k.value);
        EXPECT_EQ(s.cell(fidZE).mstrText, k.text) << k.value;
        // Share counts are in lots: value / 100 lots of 100 shares.
        if (k.value % 100 == 0) {
            s.c.set_mi64TotalIssued(k.value / 100);
            EXPECT_EQ(s.cell(fidZGB).mstrText, k.text) << k.value;
        }
        // The main-capital inflow of today's order statistics.
        TSTKDayStat d;
        d.mi64TotalAmt = k.value;
        // With this ratio the expected inflow is the whole amount in ten-thousands, the same text
        // as the amount column.
        d.mBuyOrderRatios[1] = 1000;
        s.c.mSetDayStat(0, d);
        EXPECT_EQ(s.cell(fidZLJLR).mstrText, k.text) << k.value;
    }
}

TEST(FieldCells, KindRulesForShareCountsAndInflow)
{
    Stock fund(ctFUND);
    fund.c.set_mi64TotalIssued(1000);
    EXPECT_EQ(fund.cell(fidZGB).mstrText, "--");   // known count, but not a stock

    // The same ratio on the sell side gives a negative inflow: 50000 shows as -5 in green.
    TSTKDayStat d;
    d.mi64TotalAmt = 50000;
    d.mSellOrderRatios[1] = 1000;
    // Shenzhen stocks and plate indexes show the inflow; a prefix other than these shows '--' in
    // the column's colour.
    Stock sz(ctSTOCK, wire::kPrefixSZ), plate(ctINDEX, wire::kPrefixPlate), other(ctSTOCK, wire::prefixWord('H', 'K'));
    for (Stock* s : {&sz, &plate, &other}) s->c.mSetDayStat(0, d);
    EXPECT_EQ(sz.cell(fidZLJLR).mstrText, "-5");
    EXPECT_EQ(sz.cell(fidZLJLR).miColor, kGreen);
    EXPECT_EQ(plate.cell(fidZLJLR).mstrText, "-5");
    EXPECT_EQ(other.cell(fidZLJLR).mstrText, "--");
    EXPECT_EQ(other.cell(fidZLJLR).miColor, kEntry);
}

// Volume 300 with an inner volume of 100 gives inner 100 in green and outer 200 in red. Their
// ratio is 0.50, shown in red because it is below 1.
TEST(FieldCells, BookAndVolumeColours)
{
    Stock s;
    s.c.set_msNew(10.0f);
    s.c.set_mi64Volume(300);
    s.c.set_mi64InnerVol(100);
    EXPECT_EQ(s.cell(fidNP).mstrText, "100");
    EXPECT_EQ(s.cell(fidNP).miColor, kGreen);
    EXPECT_EQ(s.cell(fidWP).mstrText, "200");
    EXPECT_EQ(s.cell(fidWP).miColor, kRed);
    EXPECT_EQ(s.cell(fidNWB).mstrText, "0.50");
    EXPECT_EQ(s.cell(fidNWB).miColor, kRed);   // below 1

    // Equal book sides: a zero difference is still shown.
    s.c.mSetBuyVol(0, 50);
    s.c.mSetSellVol(0, 50);
    s.c.set_msBuySellRate(0.0f);
    EXPECT_EQ(s.cell(fidWC).mstrText, "0");
    EXPECT_EQ(s.cell(fidWC).miColor, kCellWhite);
    EXPECT_EQ(s.cell(fidWB).mstrText, "0.00");
    EXPECT_EQ(s.cell(fidBuy1L).mstrText, "50");
    // With the sell side emptied, the difference becomes 50 in red and the ratio shows '--'.
    s.c.mSetSellVol(0, 0);
    EXPECT_EQ(s.cell(fidWC).mstrText, "50");
    EXPECT_EQ(s.cell(fidWC).miColor, kRed);
    EXPECT_EQ(s.cell(fidWB).mstrText, "--");
}

TEST(FieldCells, FinanceFieldsNeedAReport)
{
    Stock s;
    EXPECT_EQ(s.cell(fidLRZE).mstrText, "--");
    EXPECT_EQ(s.cell(fidZJCSYL).mstrText, "--");
    EXPECT_EQ(s.cell(fidMGSY).mstrText, "--");
    addFinance(s.c, 25.0f);
    EXPECT_EQ(s.cell(fidLRZE).mstrText, "2");          // 25 / 10, ties to even
    EXPECT_EQ(s.cell(fidJLR).mstrText, "0");
    EXPECT_EQ(s.cell(fidZJCSYL).mstrText, "0.00");
    EXPECT_EQ(s.cell(fidZYLRL).mstrText, "--");        // no main income
    EXPECT_EQ(s.cell(fidTZSYZB).mstrText, "0.00");     // has a total profit
    EXPECT_EQ(s.cell(fidMGSY).mstrText, "--");         // no shares yet
    // Earnings per share need issued shares: a profit of 0 over 1000 gives 0.000.
    s.c.set_mi64TotalIssued(1000);
    EXPECT_EQ(s.cell(fidMGSY).mstrText, "0.000");
    // 35 gives 3.5, which rounds to the even 4.
    s.c.mpCommFin.mpFinance[0].m_fAllProfit = 35.0f;
    EXPECT_EQ(s.cell(fidLRZE).mstrText, "4");
    EXPECT_EQ(s.cell(fidGDRS).mstrText, "--");
}

TEST(FieldCells, PlateAndFuturesFields)
{
    Stock stock;
    // A plain stock shows '-' for the plate leader, no distribution text and no member count, and
    // its settlement is '--' in the column's colour. Open interest set on a stock is ignored.
    EXPECT_EQ(stock.cell(fidLZG).mstrText, "-");
    EXPECT_EQ(stock.cell(fidZDFB).mstrText, "");
    EXPECT_EQ(stock.cell(fidGPS).mstrText, "--");
    EXPECT_EQ(stock.cell(fidJSJ).mstrText, "--");
    EXPECT_EQ(stock.cell(fidJSJ).miColor, kEntry);
    stock.c.set_mcOpenInterest(10);
    EXPECT_EQ(stock.cell(fidCC).mstrText, "--");

    Stock plate(ctINDEX, wire::kPrefixPlate);
    // Members not known yet: nothing for the distribution bar, no "0;0;0;".
    EXPECT_EQ(plate.cell(fidZDFB).mstrText, "");
    plate.c.mstrLeader = QStringLiteral("浦发银行");
    plate.c.mwMemberCnt = 20;
    plate.c.mwUpCnt = 12;
    plate.c.mwDownCnt = 5;
    EXPECT_EQ(plate.cell(fidLZG).mstrText, "浦发银行");
    // The text is rise;flat;fall; with flat as members minus rises minus falls: 20 - 12 - 5 = 3.
    EXPECT_EQ(plate.cell(fidZDFB).mstrText, "12;3;5;");
    EXPECT_EQ(plate.cell(fidGPS).mstrText, "20");

    // With no price, a future's open interest and settlement show '--' with settlement in white.
    // Once priced, the previous settlement shows the last close 10.00, and a settlement of 2990.50
    // above it is red.
    Stock future(ctFUTURE);
    EXPECT_EQ(future.cell(fidCC).mstrText, "--");
    EXPECT_EQ(future.cell(fidJSJ).mstrText, "--");
    EXPECT_EQ(future.cell(fidJSJ).miColor, kCellWhite);
    future.c.set_msNew(3000.0f);
    future.c.set_msSettlePrice(2990.5f);
    EXPECT_EQ(future.cell(fidCC).mstrText, "0");
    EXPECT_EQ(future.cell(fidZCC).mstrText, "0");
    EXPECT_EQ(future.cell(fidJSJ).mstrText, "2990.50");
    EXPECT_EQ(future.cell(fidJSJ).miColor, kRed);
    EXPECT_EQ(future.cell(fidZJSJ).mstrText, "10.00");
}

TEST(FieldCells, IconsAndContext)
{
    Stock s;
    const QSet<QString> held{QStringLiteral("SH600000")};
    TFieldCellContext ctx;
    ctx.miRow = 7;
    ctx.mpZXGCodes = &held;
    ctx.mpAlertCodes = &held;
    // The row column shows the row number taken from the context.
    EXPECT_EQ(s.cell(fidXH, ctx).mstrText, "7");
    // A name in the watch-list set takes its own colour, matched as prefix plus code, unless the
    // list is the watch-list frame itself.
    EXPECT_EQ(s.cell(fidName, ctx).miColor, kCellZXGName);
    EXPECT_EQ(s.cell(fidPreAlert, ctx).mstrIcon, "Bell.ico");
    ctx.mbZXGFrame = true;
    EXPECT_EQ(s.cell(fidName, ctx).miColor, kEntry);
    // Without a context there is no alert set, so no bell appears.
    EXPECT_EQ(s.cell(fidPreAlert).mstrIcon, "");

    // In condition-selection lists the row column becomes a check box that follows the commodity's
    // checked state.
    ctx.mePLType = pltConSel;
    EXPECT_EQ(s.cell(fidXH, ctx).mstrText, "");
    EXPECT_EQ(s.cell(fidXH, ctx).mstrIcon, "CheckBox_16.ico");
    s.c.setChecked(true);
    EXPECT_EQ(s.cell(fidXH, ctx).mstrIcon, "CheckBoxChecked_16.ico");

    struct TagCase { int tag; const char* icon; };
    // Tags 0 to 9 have icons, 0 being the pen, and values outside that range have none. The text
    // stays empty in each case.
    for (const TagCase& k : {TagCase{0, "Pen.ico"}, {1, "1.ico"}, {9, "9.ico"}, {-1, ""}, {10, ""}}) {
        s.c.setTag(k.tag);
        EXPECT_EQ(s.cell(fidTag).mstrIcon, k.icon) << k.tag;
        EXPECT_EQ(s.cell(fidTag).mstrText, "");
    }
    EXPECT_EQ(s.cell(fidDeLei).mstrIcon, "");
    // One mine entry gives a star; three give a double arrow.
    s.c.mMines.resize(1);
    EXPECT_EQ(s.cell(fidDeLei).mstrIcon, "Star.ico");
    s.c.mMines.resize(3);
    EXPECT_EQ(s.cell(fidDeLei).mstrIcon, "DoubleArrow.ico");
}

TEST(FieldCells, CellCarriesTheColumnFont)
{
    Stock s;
    TField f = field(fidCode);
    f.mstrFontName = QStringLiteral("宋体");
    f.miFontSize = 12;
    // "0001" gives bold and "1000" gives strike-out, so the last character sets bold and the first
    // sets strike-out.
    f.mFontStyles = parseFontStyles(u"0001");
    TFieldCell cell = GetFieldCell(f, s.c, {});
    EXPECT_EQ(cell.mstrText, "600000");
    EXPECT_EQ(cell.mstrFontName, "宋体");
    EXPECT_EQ(cell.miFontSize, 12);
    EXPECT_EQ(cell.mFontStyles, fsBold);
    f.mFontStyles = parseFontStyles(u"1000");
    EXPECT_EQ(GetFieldCell(f, s.c, {}).mFontStyles, fsStrikeOut);
}

TEST(FieldCells, UnknownIdsAndColumnsOutsideTheListAreSafe)
{
    Stock s;
    s.c.set_msNew(std::numeric_limits<float>::quiet_NaN());
    // An id outside the known fields gives '--' instead of failing.
    EXPECT_EQ(GetFieldCell(field(TFieldID(200)), s.c, {}).mstrText, "--");
    EXPECT_EQ(s.cell(fidXJ).mstrText, "--");   // NaN is not above 0

    addFinance(s.c);
    // An infinite profit shows '--', like a missing report.
    s.c.mpCommFin.mpFinance[0].m_fAllProfit = std::numeric_limits<float>::infinity();
    EXPECT_EQ(s.cell(fidLRZE).mstrText, "--");

    const QList<TField> cols{field(fidXH), field(fidName)};
    // Columns outside the list give null, and a field that is absent gives column -1.
    EXPECT_EQ(FieldOfColumn(cols, -1), nullptr);
    EXPECT_EQ(FieldOfColumn(cols, 2), nullptr);
    ASSERT_NE(FieldOfColumn(cols, 1), nullptr);
    EXPECT_EQ(FieldOfColumn(cols, 1)->meID, fidName);
    EXPECT_EQ(ColumnOfField(cols, fidName), 1);
    EXPECT_EQ(ColumnOfField(cols, fidXJ), -1);
}

TEST(FieldCells, Headers)
{
    TField f = field(fidXH);
    f.mstrName = QStringLiteral("序号");
    f.miWidth = 40;
    TFieldHeader h = GetFieldHeader(f);
    EXPECT_EQ(h.mstrText, "序号");
    // The row-number header carries an icon, and the font falls back to 宋体 when the column names
    // none.
    EXPECT_EQ(h.mstrIcon, "Xq.ico");
    EXPECT_EQ(h.miWidth, 40);
    EXPECT_EQ(h.mstrFontName, "宋体");

    f.mstrName = QStringLiteral("标记");
    // An assist column's header shows neither text nor icon.
    f.meType = ftAssist;
    EXPECT_EQ(GetFieldHeader(f).mstrText, "");
    EXPECT_EQ(GetFieldHeader(f).mstrIcon, "");

    TField pe = field(fidDTSYL);
    pe.mstrName = QStringLiteral("市盈率(动)");
    // True only once a field like pe is among those given.
    EXPECT_FALSE(HasPECaption({f}));
    EXPECT_TRUE(HasPECaption({f, pe}));
}

}  // namespace
