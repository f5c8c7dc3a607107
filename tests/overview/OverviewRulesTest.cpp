/*
 * Checks the pure helpers the overview pages use for bar splits, request-id routing, grid and tab
 * geometry, group lookup and panel heights. Each test calls one function with fixed inputs and
 * compares the results with hand-computed numbers, including zero, negative and malformed inputs.
 * No state is shared between tests; the only object kept across calls is the local throttle in
 * ReaskThrottle, whose answers depend on the order of its calls.
 */
#include "lists/PlateListRules.h"
#include "shell/overview/logic/OverviewRules.h"

#include <gtest/gtest.h>

namespace {

using namespace overview;

// --- the rise/flat/fall bar --------------------------------------------------

struct BarCase {
    // Counts as "rise;flat;fall;" with a trailing separator; red, silver and green are the
    // expected pixel widths, and empty means every count is zero.
    const char* text;
    int width;
    int red, silver, green;
    bool empty;
};

class ZDFBBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ZDFBBar, PartsFillTheWidthExactlyAndNoneIsNegative)
{
    const BarCase c = GetParam();
    const auto counts = ParseZDFB(QString::fromUtf8(c.text));
    ASSERT_TRUE(counts.has_value());
    // Cumulative edges: for "3;3;1;" at width 10 the total is 7, the edges round 30/7 to 4 and
    // 60/7 to 9, so red 4, silver 5, green 1.
    const TZDFBParts p = ZDFBParts(*counts, c.width);
    EXPECT_EQ(p.miRed, c.red);
    EXPECT_EQ(p.miSilver, c.silver);
    EXPECT_EQ(p.miGreen, c.green);
    EXPECT_EQ(p.mbEmpty, c.empty);
    EXPECT_GE(p.miRed, 0);
    EXPECT_GE(p.miSilver, 0);
    EXPECT_GE(p.miGreen, 0);
    // An empty bar is exempt from the sum check because it has no parts; a negative width must
    // give a sum of 0.
    if (!p.mbEmpty) EXPECT_EQ(p.miRed + p.miSilver + p.miGreen, std::max(0, c.width));
}

INSTANTIATE_TEST_SUITE_P(
    CountsTimesWidths, ZDFBBar,
    ::testing::Values(
        // Rounded separately, 1/3 and 1/3 of 100 give 33 + 33 and green 34;
        // 1/2 + 1/2 of 1 pixel would round to 1 + 1 (green −1): cumulative
        // edges give 1 + 0 + 0.
        BarCase{"1;1;1;", 100, 33, 34, 33, false}, BarCase{"1;1;0;", 1, 1, 0, 0, false},
        BarCase{"1;1;0;", 3, 2, 1, 0, false}, BarCase{"5;5;0;", 5, 3, 2, 0, false},
        BarCase{"3;3;1;", 10, 4, 5, 1, false},
        // Only rising: all red; all 0: an empty (black) bar.
        BarCase{"7;0;0;", 80, 80, 0, 0, false}, BarCase{"0;0;0;", 80, 0, 0, 0, true},
        // A negative count counts as 0; a cell narrower than the insets.
        BarCase{"-4;2;2;", 40, 0, 20, 20, false}, BarCase{"2;2;2;", 0, 0, 0, 0, false},
        BarCase{"2;2;2;", -6, 0, 0, 0, false}, BarCase{"1000;1;1;", 7, 7, 0, 0, false}));

TEST(ZDFBText, MalformedTextsGiveNothingToDraw)
{
    // Fewer than three fields, a missing last separator, non-digits, an empty field or commas all
    // fail to parse; fields past the third are ignored.
    for (const char* t : {"", ";", "1;2;", "1;2", "a;b;c;", "1;;2;", "1,2,3"})
        EXPECT_FALSE(ParseZDFB(QString::fromUtf8(t)).has_value()) << t;
    const auto extra = ParseZDFB(QStringLiteral("1;2;3;4;"));
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->miDown, 3);
}

TEST(ReaskThrottle, OncePerPlatePerFiveSeconds)
{
    // A plate is allowed again once 5000 ms have passed since its last accepted Take: 1000 then
    // 6000 passes, 5999 does not.
    TReaskThrottle t(5000);
    EXPECT_TRUE(t.Take(QStringLiteral("B$BK1001"), 1000));
    EXPECT_TRUE(t.Take(QStringLiteral("B$BK1002"), 1000));
    EXPECT_FALSE(t.Take(QStringLiteral("B$BK1001"), 1001));
    EXPECT_FALSE(t.Take(QStringLiteral("B$BK1001"), 5999));
    EXPECT_TRUE(t.Take(QStringLiteral("B$BK1001"), 6000));
    // A clock that went back does not lock a plate out.
    EXPECT_TRUE(t.Take(QStringLiteral("B$BK1002"), 10));
}

// --- the overview grid -------------------------------------------------------

class Grid : public ::testing::TestWithParam<QSize> {};

TEST_P(Grid, SumsAreExactAndNothingIsNegative)
{
    const QSize s = GetParam();
    const TGridLayout g = GridLayout(s.width(), s.height());
    for (const QRect& r : g.mCells) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
    }
    // Four one-pixel vertical separators need a width of at least 4; the three cells of each row
    // share what is left.
    if (s.width() >= 4) {
        for (int row = 0; row < 3; ++row) {
            // Separator, cell, separator, cell, separator, cell, separator.
            const int w = 4 + g.mCells[row * 3].width() + g.mCells[row * 3 + 1].width() + g.mCells[row * 3 + 2].width();
            EXPECT_EQ(w, s.width());
            EXPECT_EQ(g.mCells[row * 3 + 2].right() + 1, g.mVertShps[3].left());
        }
    }
    // The two horizontal separators sit between the rows; the top row starts at y 0 and has no
    // separator above it.
    if (s.height() >= 2) {
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(g.mCells[col].height() + g.mCells[3 + col].height() + g.mCells[6 + col].height() + 2, s.height());
        EXPECT_EQ(g.mHorShps[0].top(), g.mCells[3].top() - 1);
        EXPECT_EQ(g.mHorShps[1].top(), g.mCells[6].top() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Grid,
                         ::testing::Values(QSize(1000, 600), QSize(1920, 1080), QSize(1001, 601), QSize(1002, 602),
                                           QSize(40, 30), QSize(5, 2), QSize(3, 1), QSize(0, 0), QSize(-5, -5)));

TEST(Grid, ColumnsAndRowsOfTheReferenceSize)
{
    const TGridLayout g = GridLayout(1000, 600);
    // At 1000 by 600 the width left is 996, split as 332 per column with separators at x 0, 333,
    // 666 and 999. The height left is 598: 187 for the top and bottom rows and 224 for the middle.
    EXPECT_EQ(g.mCells[0], QRect(1, 0, 332, 187));
    EXPECT_EQ(g.mCells[1], QRect(334, 0, 332, 187));
    EXPECT_EQ(g.mCells[2], QRect(667, 0, 332, 187));
    EXPECT_EQ(g.mCells[4], QRect(334, 188, 332, 224));
    EXPECT_EQ(g.mCells[8].height(), 187);
    EXPECT_EQ(g.mVertShps[0].left(), 0);
    EXPECT_EQ(g.mVertShps[3].left(), 999);
}

TEST(TabSpans, FourTabsOnFourHundredAndOnePixels)
{
    const QList<TSpan> s = TabSpans(401, 4);
    ASSERT_EQ(s.size(), 4);
    // Each span is a start and a width. Steps of 100 leave 99 for each tab, and the last tab takes
    // the remaining 101.
    EXPECT_EQ(s[0], (TSpan{0, 99}));
    EXPECT_EQ(s[1], (TSpan{100, 99}));
    EXPECT_EQ(s[2], (TSpan{200, 99}));
    EXPECT_EQ(s[3], (TSpan{300, 101}));
    EXPECT_TRUE(TabSpans(401, 0).isEmpty());
    for (const TSpan& t : TabSpans(3, 5)) EXPECT_GE(t.miWidth, 0);
}

// --- routing -------------------------------------------------------------------

TEST(UpDownRoute, ExchangeAndListFromTheRequestId)
{
    struct C { uint16_t id; int panel, list; };
    // SH is exchange 0, SZ exchange 1 here; another layout puts SH at 1.
    for (const C c : {C{1, 0, 0}, C{2, 0, 1}, C{3, 0, 2}, C{4, 0, 3}, C{101, 1, 0}, C{104, 1, 3}, C{5, -1, -1},
                      C{100, -1, -1}, C{201, -1, -1}, C{0, -1, -1}}) {
        // The id divided by 100 picks the exchange, and the remainder (1 to 4) picks list 0 to 3.
        // The second argument is the exchange shown in panel 0 and the third in panel 1; any other
        // exchange or remainder gives -1.
        const TUpDownRoute r = UpDownRoute(c.id, 0, 1);
        EXPECT_EQ(r.miPanel, c.panel) << c.id;
        EXPECT_EQ(r.miList, c.list) << c.id;
    }
    const TUpDownRoute r = UpDownRoute(103, 1, 2);
    EXPECT_EQ(r.miPanel, 0);
    EXPECT_EQ(r.miList, 2);   // the fastest risers of the SH panel
    EXPECT_EQ(UpDownRoute(3, -1, -1).miPanel, -1);
}

TEST(RankingReqID, KindExchangeAndGenerationRoundTrip)
{
    for (int gen : {0, 1, 7, 15})
        for (int kind = 1; kind <= 9; ++kind) {
            const uint16_t id = RankingReqID(1, kind, gen);
            const TRankingAnswer a = ParseRankingReqID(id);
            EXPECT_EQ(a.miExc, 1);
            EXPECT_EQ(a.miKind, kind);
            EXPECT_EQ(a.miGeneration, gen);
        }
    // Generation 16 reads back as 0, and 110 parses with kind 0 because 10 is outside 1 to 9.
    EXPECT_EQ(RankingReqID(1, 7, 0), 107);   // generation 0 is the plain E × 100 + kind
    EXPECT_EQ(ParseRankingReqID(RankingReqID(0, 3, 16)).miGeneration, 0);
    EXPECT_EQ(ParseRankingReqID(110).miKind, 0);
}

TEST(GroupById, KeepsTheGroupByIdAndFallsBackToTheFirst)
{
    // Returns the index of the id, falls back to 0 when the id is missing, and gives -1 when there
    // are no groups.
    EXPECT_EQ(GroupIndexById({10, 20, 30}, 20), 1);
    EXPECT_EQ(GroupIndexById({30, 20}, 20), 1);    // reordered
    EXPECT_EQ(GroupIndexById({10, 30}, 20), 0);    // deleted
    EXPECT_EQ(GroupIndexById({}, 20), -1);
    EXPECT_EQ(GroupIndexById({5}, -1), 0);
}

TEST(AssoPlateHeight, ThePlatesGetTheRoomTheyNeedWithinTheirShare)
{
    // Header 28, rows 25.
    struct Case { int height, plates, out; };
    // With 200 and 6 plates, the plates want 28 + 150 + 1 = 179 and the members keep 103, which
    // leaves 97. That is under half of the strip, so the plates get 100. At 260 the members leave
    // 157, which is more than half, so the plates get 157.
    const Case cases[] = {
        {600, 5, 28 + 5 * 25 + 1},     // five plates: all shown
        {600, 0, 28 + 2 * 25 + 1},     // none yet: room for two
        {600, 40, 600 - (28 + 3 * 25)},// many: the members keep header and three rows
        {200, 6, 100},                 // a short strip: half of it
        {260, 6, 157},                 // the members' three rows leave more than half
        {60, 6, 60},                   // shorter than two plate rows: all of it
        {0, 6, 0},
        {-5, 6, 0},
    };
    for (const Case& c : cases) {
        const int h = AssoPlateHeight(c.height, c.plates, 28, 25);
        EXPECT_EQ(h, c.out) << c.height << " " << c.plates;
        EXPECT_GE(h, 0);
        EXPECT_LE(h, std::max(0, c.height));
    }
}

}  // namespace
