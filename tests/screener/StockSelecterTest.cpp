// The screener's filter over a small fixture: every condition type and
// option, the custom ranges, the rules for rows without a filter, and add
// mode against full mode.
#include "screener/StockSelecter.h"

#include "protocol/WireCodec.h"

#include <gtest/gtest.h>

namespace {

// Builds a screen stock from a code whose first two letters give the exchange prefix word; the
// kind defaults to stock. The code must have at least two characters.
TScreenStock stock(const char* code, TCommodityType type = ctSTOCK)
{
    TScreenStock s;
    s.mstrFullCode = QString::fromLatin1(code);
    s.mwExcPre = wire::prefixWord(code[0], code[1]);
    s.meType = type;
    return s;
}

QStringList codes(const TScreenList& l)
{
    QStringList out;
    for (const TScreenStock& s : l) out.append(s.mstrFullCode);
    return out;
}

// Builds one filter row. The type is cut to uint8_t, so a value such as 0x80 | 15 fits unchanged.
// Option, bounds and content texts go in as given.
TScreenCondition row(int type, int option, double mn = 0, double mx = 0, QStringList content = {})
{
    TScreenCondition r;
    r.mType = uint8_t(type);
    r.mSelectedID = option;
    r.msCustomMinValue = mn;
    r.msCustomMaxValue = mx;
    r.mContent = std::move(content);
    return r;
}

// One value field per case: which stocks of the fixture keep.
struct TCase {
    // name labels a failing case in the gtest output.
    const char* name;
    TScreenCondition row;
    // kept lists the codes expected to remain, in fixture order, because the comparison is between
    // ordered lists.
    QStringList kept;
};

class FilterTable : public ::testing::Test {
protected:
    // Five stocks A-E whose tested value is set per field.
    template <class F>
    TScreenList five(F setter, std::initializer_list<double> values)
    {
        // The names array holds eight codes, so a call may pass up to eight values. Value i goes
        // to names[i], so SHA always gets the first value.
        TScreenList l;
        const char* names[] = {"SHA", "SHB", "SHC", "SHD", "SHE", "SHF", "SHG", "SHH"};
        int i = 0;
        for (double v : values) {
            TScreenStock s = stock(names[i++]);
            setter(s, v);
            l.append(s);
        }
        return l;
    }
    // Takes the list by value and filters that copy in place with DoExcute, so each case starts
    // again from the same fixture. The surviving codes come back in their original order.
    static QStringList run(TScreenList l, const TScreenCondition& r)
    {
        TQxStockSelecter::DoExcute(l, r);
        return codes(l);
    }
    static QStringList q(std::initializer_list<const char*> names)
    {
        QStringList out;
        for (const char* n : names) out.append(QString::fromLatin1(n));
        return out;
    }
};

TEST_F(FilterTable, BoardKindsAndCodes)
{
    // The fixture mixes stocks, funds and one index across SH and SZ code ranges.
    const TScreenList l{stock("SH600000"), stock("SZ000001"), stock("SZ002001"), stock("SZ003001", ctFUND),
                        stock("SZ300001"), stock("SZ300002", ctFUND), stock("SH000001", ctINDEX)};
    // Option 0 keeps only the SH stock, not the SH index. Option 1 keeps the SZ stocks in the 000,
    // 002 and 300 ranges but not the two funds.
    EXPECT_EQ(run(l, row(1, 0)), q({"SH600000"}));
    EXPECT_EQ(run(l, row(1, 1)), q({"SZ000001", "SZ002001", "SZ300001"}));
    // Any security under SZ003 stays in the middle board, whatever its kind.
    EXPECT_EQ(run(l, row(1, 2)), q({"SZ002001", "SZ003001"}));
    // Option 3 keeps SZ300001 but not the fund SZ300002. Option 4 keeps all seven.
    EXPECT_EQ(run(l, row(1, 3)), q({"SZ300001"}));
    EXPECT_EQ(run(l, row(1, 4)).size(), l.size());
}

TEST_F(FilterTable, Plates)
{
    // mPlanks is read by position: the first plate is the industry and the last is the region.
    auto withPlates = [](const char* code, QStringList p) { TScreenStock s = stock(code); s.mPlanks = p; return s; };
    const QStringList content{QStringLiteral("银行"), QStringLiteral("上海"), QStringLiteral("芯片")};
    const TScreenList l{withPlates("SH1", {QStringLiteral("银行"), QStringLiteral("芯片"), QStringLiteral("上海")}),
                        withPlates("SH2", {QStringLiteral("银行")}),
                        withPlates("SH3", {QStringLiteral("芯片"), QStringLiteral("银行")}),
                        withPlates("SH4", {})};
    // Last plate (region): needs two plates at least.
    EXPECT_EQ(run(l, row(2, 1, 0, 0, content)), q({"SH1"}));
    // Region option 0 is 银行. SH3 ends with 银行 and has two plates, so it stays. SH2 has 银行 as its
    // only plate, so it fails the two-plate rule.
    EXPECT_EQ(run(l, row(2, 0, 0, 0, content)), q({"SH3"}));
    // Industry: the first plate; a single plate is enough.
    EXPECT_EQ(run(l, row(3, 0, 0, 0, content)), q({"SH1", "SH2"}));
    // Concepts: any plate after the first, never the first alone.
    EXPECT_EQ(run(l, row(4, 2, 0, 0, content)), q({"SH1"}));
    // Concept option 0 is 银行. SH3 holds it second, so SH3 stays. SH1 and SH2 hold it only first,
    // so they go.
    EXPECT_EQ(run(l, row(4, 0, 0, 0, content)), q({"SH3"}));
    // Case matters; an index past the texts keeps all.
    EXPECT_TRUE(run(l, row(3, 0, 0, 0, {QStringLiteral("BANK")})).isEmpty());
    // Option 3 is past the three texts and keeps all four stocks. Option 7 with an empty content
    // list does the same.
    EXPECT_EQ(run(l, row(3, 3, 0, 0, content)).size(), 4);
    EXPECT_EQ(run(l, row(4, 7, 0, 0, {})).size(), 4);
}

TEST_F(FilterTable, ShareCountsIncludeBothBoundsAndCustomIsExact)
{
    // Volume unit applied: 100 × 100000 = 10,000,000.
    auto set = [](TScreenStock& s, double v) { s.mi64FloatShares = int64_t(v); s.mi64TotalShares = int64_t(v); };
    // Both share fields get the same value, so types 5 and 6 see identical numbers. Option 0 keeps
    // 10,000,000 (upper bound inclusive). Option 1 keeps 1e7 and 2e7 (both bounds inclusive).
    // Option 4 keeps 1e8 but not 2e7. Option 5 keeps only values above 1e8. Custom bounds are in 亿
    // (1e8), so 1.0-1.1 becomes 100,000,000 to 110,000,000, both inclusive.
    const TScreenList l = five(set, {9999999, 10000000, 20000000, 100000000, 100000001, 110000000});
    const TCase cases[] = {
        {"below", row(5, 0), q({"SHA", "SHB"})},
        {"1000-2000", row(5, 1), q({"SHB", "SHC"})},
        {"8000-1e8", row(5, 4), q({"SHD"})},
        {"above", row(5, 5), q({"SHE", "SHF"})},
        // 1.1 ×10⁸ is 110,000,000 exactly: in single precision the bound
        // would land above it and drop the boundary stock.
        {"custom", row(5, 6, 1.0, 1.1), q({"SHD", "SHE", "SHF"})},
        {"custom lower", row(6, 6, 1.1, 2), q({"SHF"})},
        {"unknown option", row(5, 9), codes(l)},
    };
    for (const TCase& c : cases) EXPECT_EQ(run(l, c.row), c.kept) << c.name;
}

TEST_F(FilterTable, MarketValues)
{
    auto set = [](TScreenStock& s, double v) { s.mi64FloatValue = int64_t(v); s.mi64TotalValue = int64_t(v); };
    // Option 0 keeps 2e9 (20亿). Option 1 keeps both 2e9 and 5e9, so its bounds are inclusive.
    // Option 4 keeps only 5e10 + 1, a strict bound. Custom 50-500 is scaled by 1e8 to 5e9 through
    // 5e10, which keeps SHB, SHC and SHD.
    const TScreenList l = five(set, {2000000000.0, 5000000000.0, 10000000000.0, 50000000000.0, 50000000001.0});
    const TCase cases[] = {
        {"<=20亿", row(7, 0), q({"SHA"})},
        {"20-50亿", row(7, 1), q({"SHA", "SHB"})},
        {"50-100亿", row(8, 2), q({"SHB", "SHC"})},
        {"100-500亿", row(8, 3), q({"SHC", "SHD"})},
        {">500亿", row(7, 4), q({"SHE"})},
        {"custom", row(8, 5, 50, 500), q({"SHB", "SHC", "SHD"})},
    };
    for (const TCase& c : cases) EXPECT_EQ(run(l, c.row), c.kept) << c.name;
}

TEST_F(FilterTable, EarningsExcludeLowerBoundByTolerance)
{
    auto set = [](TScreenStock& s, double v) { s.msEarnPS = float(v); };
    // Values are stored as float. float(0.1) is about 0.100000001, a little above the double 0.1.
    // A plain ">" would therefore keep SHC in 0.1-0.2 and in custom 0.1-1. The tolerance excludes
    // it, while 0 stays out of 0-0.1 and 0.1 is kept as that band's upper bound.
    const TScreenList l = five(set, {-0.5, 0, 0.1, 0.15, 0.5, 1.0, 1.2});
    const TCase cases[] = {
        {"loss", row(9, 0), q({"SHA", "SHB"})},
        {"0-0.1", row(9, 1), q({"SHC"})},
        {"0.1-0.2", row(9, 2), q({"SHD"})},
        {"0.2-0.5", row(9, 3), q({"SHE"})},
        {"0.5-1", row(9, 4), q({"SHF"})},
        {"above 1", row(9, 5), q({"SHG"})},
        {"custom", row(9, 6, 0.1, 1), q({"SHD", "SHE", "SHF"})},
    };
    for (const TCase& c : cases) EXPECT_EQ(run(l, c.row), c.kept) << c.name;
}

TEST_F(FilterTable, ValuationBands)
{
    auto pe = [](TScreenStock& s, double v) { s.msPE = float(v); };
    auto pb = [](TScreenStock& s, double v) { s.msPB = float(v); };
    auto mpb = [](TScreenStock& s, double v) { s.msMarketPB = float(v); };
    // PE bands include both ends: 10 sits in both ≤10 and 10-20. PB option 2 keeps 2 but not 1,
    // and custom 1-2 keeps both. Market PB splits at 1: 0.99 falls in option 0 and 1 in option 1.
    const TScreenList lpe = five(pe, {5, 10, 20, 100, 150});
    const TScreenList lpb = five(pb, {0.5, 1, 2, 10, 12});
    const TScreenList lm = five(mpb, {0.99, 1});
    const TCase cases[] = {
        {"pe<=10", row(10, 0), q({"SHA", "SHB"})},
        {"pe10-20", row(10, 1), q({"SHB", "SHC"})},
        {"pe50-100", row(10, 3), q({"SHD"})},
        {"pe>100", row(10, 4), q({"SHE"})},
        {"pe custom", row(10, 5, 10, 20), q({"SHB", "SHC"})},
    };
    for (const TCase& c : cases) EXPECT_EQ(run(lpe, c.row), c.kept) << c.name;
    EXPECT_EQ(run(lpb, row(11, 0)), q({"SHA", "SHB"}));
    EXPECT_EQ(run(lpb, row(11, 2)), q({"SHC"}));
    EXPECT_EQ(run(lpb, row(11, 3)), q({"SHD"}));
    EXPECT_EQ(run(lpb, row(11, 4)), q({"SHE"}));
    EXPECT_EQ(run(lpb, row(11, 5, 1, 2)), q({"SHB", "SHC"}));
    EXPECT_EQ(run(lm, row(12, 0)), q({"SHA"}));
    EXPECT_EQ(run(lm, row(12, 1)), q({"SHB"}));
}

TEST_F(FilterTable, FundFlow)
{
    auto in = [](TScreenStock& s, double v) { s.msInflow = float(v); s.msOutflow = float(-v); };
    // Outflow is set to minus the inflow. Inflow bands exclude the lower bound: 1万 is out of
    // option 0, and 1000万 is out of option 1, which leaves option 1 empty. Custom 0.6-1 is in 亿
    // and keeps 6e7 and 1e8. Outflow option 0 keeps none of the negative outflows.
    const TScreenList l = five(in, {10000, 20000, 10000000, 60000000, 100000000, 200000000});
    const TCase cases[] = {
        {"1万-1000万", row(13, 0), q({"SHB", "SHC"})},
        {"1000万-5000万", row(13, 1), QStringList{}},
        {"5000万-1亿", row(13, 2), q({"SHD", "SHE"})},
        {"above 1亿", row(13, 3), q({"SHF"})},
        {"custom", row(13, 4, 0.6, 1), q({"SHD", "SHE"})},
        {"outflow", row(14, 0), QStringList{}},
    };
    for (const TCase& c : cases) EXPECT_EQ(run(l, c.row), c.kept) << c.name;
    auto out = [](TScreenStock& s, double v) { s.msOutflow = float(v); };
    // With positive outflows of 5000 and 3e7, outflow option 1 keeps only 3e7.
    EXPECT_EQ(run(five(out, {5000, 30000000}), row(14, 1)), q({"SHB"}));
}

TEST_F(FilterTable, PriceTurnoverChange)
{
    auto price = [](TScreenStock& s, double v) { s.msNew = float(v); };
    auto turn = [](TScreenStock& s, double v) { s.msTurnover = float(v); };
    auto chg = [](TScreenStock& s, double v) { s.msRisePercent = float(v); };
    const TScreenList lp = five(price, {0, 10, 15, 30, 100, 120});
    // Price option 0 includes 0 and 10, and options 3 and 4 both include 30. Turnover option 0
    // leaves out -1. Turnover custom 1-5 and change custom -5..5 both exclude their lower bound,
    // so 1 and -5 are dropped while price custom 12-30 keeps 30.
    EXPECT_EQ(run(lp, row(17, 0)), q({"SHA", "SHB"}));
    EXPECT_EQ(run(lp, row(17, 1)), q({"SHB", "SHC"}));
    EXPECT_EQ(run(lp, row(17, 3)), q({"SHD"}));
    EXPECT_EQ(run(lp, row(17, 4)), q({"SHD"}));
    EXPECT_EQ(run(lp, row(17, 5)), q({"SHE"}));
    EXPECT_EQ(run(lp, row(17, 6)), q({"SHE", "SHF"}));
    EXPECT_EQ(run(lp, row(17, 7, 12, 30)), q({"SHC", "SHD"}));
    const TScreenList lt = five(turn, {-1, 0.5, 1, 5, 12});
    EXPECT_EQ(run(lt, row(18, 0)), q({"SHB", "SHC"}));
    EXPECT_EQ(run(lt, row(18, 1)), q({"SHC", "SHD"}));
    EXPECT_EQ(run(lt, row(18, 2)), q({"SHD"}));
    EXPECT_EQ(run(lt, row(18, 3)), q({"SHE"}));
    EXPECT_EQ(run(lt, row(18, 4, 1, 5)), q({"SHD"}));
    const TScreenList lc = five(chg, {-6, -5, 0, 5, 8, 9});
    EXPECT_EQ(run(lc, row(19, 0)), q({"SHA"}));
    EXPECT_EQ(run(lc, row(19, 1)), q({"SHB", "SHC"}));
    EXPECT_EQ(run(lc, row(19, 2)), q({"SHC", "SHD"}));
    EXPECT_EQ(run(lc, row(19, 3)), q({"SHD", "SHE"}));
    EXPECT_EQ(run(lc, row(19, 4)), q({"SHF"}));
    EXPECT_EQ(run(lc, row(19, 5, -5, 5)), q({"SHC", "SHD"}));
}

TEST_F(FilterTable, RowsWithoutFilterKeepEverything)
{
    auto price = [](TScreenStock& s, double v) { s.msNew = float(v); };
    const TScreenList l = five(price, {1, 2, 3});
    // Types with no filter (0, 15, 16, 20, 99 and 15 with the top bit) keep every stock, and so
    // does option -1 on a filtered type.
    for (int type : {0, 15, 16, 20, 99, 0x80 | 15}) EXPECT_EQ(run(l, row(type, 0)).size(), 3) << type;
    EXPECT_EQ(run(l, row(17, -1)).size(), 3);
    // The type's top bit is not part of it.
    EXPECT_EQ(run(l, row(0x80 | 17, 7, 1.5, 2.5)), q({"SHB"}));
}

TEST_F(FilterTable, RowsApplyInOrderAndAddModeFiltersTheCurrentResult)
{
    auto set = [](TScreenStock& s, double v) { s.msNew = float(v); s.msRisePercent = float(v - 10); };
    // Price v and change v - 10 give SHB (12, 2) and SHC (14, 4). They are the only stocks within
    // price option 1 (10-15) and change option 2 (0-5).
    const TScreenList whole = five(set, {5, 12, 14, 16, 25});
    const QList<TScreenCondition> rows{row(17, 1), row(19, 2)};
    TScreenList full = whole;
    TQxStockSelecter::DoExcute(full, rows);
    EXPECT_EQ(codes(full), q({"SHB", "SHC"}));
    // Add mode: the new row on the current result only; the full run from
    // the whole list gives the same when nothing else changed.
    TScreenList current = whole;
    // Filtering the current result row by row gives the same list as running both rows over the
    // whole list.
    TQxStockSelecter::DoExcute(current, rows[0]);
    TQxStockSelecter::DoExcute(current, rows[1]);
    EXPECT_EQ(codes(current), codes(full));
    // Changing a row re-runs from the whole list: filtering the current
    // result by the new choice would lose SHD.
    const QList<TScreenCondition> changed{row(17, 2), row(19, 3)};
    TScreenList rerun = whole;
    TQxStockSelecter::DoExcute(rerun, changed);
    // With the changed choices, SHD (16, 6) is the only match. Applying the new price option to
    // the current result {12, 14} leaves nothing.
    EXPECT_EQ(codes(rerun), q({"SHD"}));
    TQxStockSelecter::DoExcute(current, changed[0]);
    EXPECT_TRUE(current.isEmpty());
}

}  // namespace
