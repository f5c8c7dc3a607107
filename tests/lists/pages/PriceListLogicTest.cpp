// The arithmetic of the price list: windows asked around the screen, the
// sort cycle, scrolling limits, thumbs, the cancel command and the fading of
// changed prices.
#include "lists/pages/PriceListLogic.h"

#include "protocol/WireTypes.h"

#include <gtest/gtest.h>

using namespace plpage;

TEST(PriceListPaging, WindowsAroundTheScreen)
{
    // 20 rows a screen: the first page is two screens from row 0.
    EXPECT_EQ(FirstWindow(20, 0), (TListWindow{0, 40}));
    // A scroll to top row 61 asks a screen above, the screen and one below.
    EXPECT_EQ(PushedWindow(61, 20), (TListWindow{40, 60}));
    // 70 rows a screen: every request stops at 180 rows.
    EXPECT_EQ(FirstWindow(70, 0).miRows, 140);
    EXPECT_EQ(PushedWindow(1, 70), (TListWindow{0, 180}));
    EXPECT_EQ(FirstWindow(95, 0).miRows, 180);
    EXPECT_EQ(LocatedRows(250), 180);
    // Near the top the window does not start before row 0.
    EXPECT_EQ(PushedWindow(5, 20).miStart, 0);
}

TEST(PriceListPaging, RowsPerScreenAndScreenMoves)
{
    EXPECT_EQ(GridRowCapa(28 + 20 * 25), 20);
    EXPECT_EQ(GridRowCapa(28 + 20 * 25 + 24), 20);
    EXPECT_EQ(GridRowCapa(0), 1);     // before the first layout
    EXPECT_EQ(GridRowCapa(20 + 9 * 20 + 19, kCompactRowHeight, kCompactRowHeight), 9);
    EXPECT_EQ(GridRowCapa(100, 20, 0), 80);   // no division by a row height of 0
    EXPECT_FALSE(MovedAScreen(20, 1, 20));
    EXPECT_TRUE(MovedAScreen(21, 1, 20));
    EXPECT_TRUE(MovedAScreen(1, 41, 20));
}

TEST(PriceListSorting, HeaderClicksCycle)
{
    // Three clicks on the sort column return to unsorted.
    TSortType t = NextSortType(stNoSort, false);
    EXPECT_EQ(t, stDescend);
    t = NextSortType(t, true);
    EXPECT_EQ(t, stAscend);
    t = NextSortType(t, true);
    EXPECT_EQ(t, stNoSort);
    // Another column starts descending whatever the current order.
    EXPECT_EQ(NextSortType(stAscend, false), stDescend);

    struct Case { TPLType kind; TFieldID field; int col; bool sorts; };
    const Case cases[] = {
        {pltNormal, fidXJ, 3, true},       {pltNormal, fidXH, 1, false},      {pltNormal, fidDeLei, 5, false},
        {pltNormal, fidPreAlert, 6, false}, {pltNormal, fidName, 0, false},   {pltZXG, fidXJ, 3, false},
        {pltConSel, fidXJ, 3, false},      {pltStkPlank, fidXJ, 3, false},    {pltPlate, fidZhangFu, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderClickSorts(c.kind, c.field, c.col), c.sorts) << int(c.kind) << " " << int(c.field);
}

TEST(PriceListSorting, SortKeyComesFromTheCatalog)
{
    QList<TField> catalog(5);
    catalog[4].meID = fidZhangFu;
    catalog[4].mbyNetField = 44;
    const TSortKey desc = SortKeyOf(catalog, fidZhangFu, stDescend);
    EXPECT_EQ(desc.mbyNetField, 44);
    EXPECT_TRUE(desc.mbDescending);
    EXPECT_FALSE(SortKeyOf(catalog, fidZhangFu, stAscend).mbDescending);
    // Unsorted lists and fields the catalog does not hold ask the set's order.
    EXPECT_EQ(SortKeyOf(catalog, fidZhangFu, stNoSort).mbyNetField, 0);
    EXPECT_EQ(SortKeyOf(catalog, fidPreAlert, stDescend).mbyNetField, 0);
}

TEST(PriceListScrolling, PagesWheelAndLimits)
{
    // 101 grid rows (100 securities), 20 a screen: the last top row is 81.
    EXPECT_EQ(PageUpTop(1, 20), 1);          // first screen: nothing moves
    EXPECT_EQ(PageUpTop(15, 20), 1);
    EXPECT_EQ(PageUpTop(41, 20), 21);
    EXPECT_EQ(PageDownTop(81, 20, 101), 81); // last screen: nothing moves
    EXPECT_EQ(PageDownTop(70, 20, 101), 81);
    EXPECT_EQ(PageDownTop(1, 20, 101), 21);
    EXPECT_EQ(WheelTop(10, -360, 20, 101), 13);
    EXPECT_EQ(WheelTop(2, 480, 20, 101), 1);
    EXPECT_EQ(WheelTop(80, -1200, 20, 101), 81);
    EXPECT_EQ(WheelTop(1, -120, 20, 15), 1); // every row fits
}

TEST(PriceListScrolling, ThumbsRoundTrip)
{
    // Track 400 high, thumb 30: travel 364 over 80 top rows.
    EXPECT_EQ(VThumbTop(400, 30, 1, 101, 20), 1);
    EXPECT_EQ(VThumbTop(400, 30, 81, 101, 20), 1 + 364);
    for (int top : {1, 17, 40, 81})
        EXPECT_NEAR(VTopFromThumb(400, 30, VThumbTop(400, 30, top, 101, 20), 101, 20), top, 1);
    EXPECT_EQ(VThumbTop(400, 30, 5, 15, 20), 1);   // everything fits
    EXPECT_EQ(HThumbLeft(300, 60, 3, 23, 3), 3);
    EXPECT_EQ(HThumbLeft(300, 60, 22, 23, 3), 3 + 234);
    EXPECT_EQ(HLeftFromThumb(300, 60, 3 + 234, 23, 3), 22);
    EXPECT_EQ(HLeftFromThumb(300, 60, 3, 4, 3), 3);
}

TEST(PriceListScrolling, TheThumbKeepsItsRelativePlaceAndNeverDividesByAnEmptyRange)
{
    // Track 400 high, thumb 30: range 364.
    EXPECT_EQ(VThumbRange(400, 30), 364);
    EXPECT_EQ(VThumbRange(36, 30), 0);
    EXPECT_LT(VThumbRange(10, 30), 0);
    struct Case { int oldTop, trackTop, oldRange, newRange, kept; };
    const Case cases[] = {
        {1, 0, 364, 182, 1},            // at the start: stays there
        {365, 0, 364, 182, 183},        // at the end: at the new end
        {183, 0, 364, 182, 92},         // halfway: halfway
        {101, 0, 200, 400, 201},        // a longer track
        {111, 10, 200, 100, 61},        // measured from the track's top
        {500, 0, 364, 182, 183},        // past the end: held at the end
        {-7, 0, 364, 182, 1},           // before the start: at the start
        {150, 0, 0, 182, 1},            // old range empty (everything fitted)
        {150, 0, -24, 182, 1},          // old track shorter than the thumb
        {150, 0, 364, 0, 1},            // new range empty
        {150, 5, 364, -3, 6},           //   or negative: the track's start
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptThumbTop(c.oldTop, c.trackTop, c.oldRange, c.newRange), c.kept)
            << c.oldTop << " " << c.oldRange << "->" << c.newRange;
}

TEST(PriceListColumns, WidenToFillAddsUpToTheWidthExactly)
{
    struct Case { QVector<int> widths; int width; QVector<int> out; };
    const Case cases[] = {
        {{90, 70, 80}, 300, {110, 90, 100}},    // 60 more: 20 each
        {{90, 70, 80}, 301, {110, 90, 101}},    // the last takes the odd pixel
        {{90, 70, 80}, 242, {90, 70, 82}},      // less than one a column
        {{90, 70, 80}, 240, {90, 70, 80}},      // already filled
        {{90, 70, 80}, 200, {90, 70, 80}},      // wider than the grid: as they are
        {{}, 300, {}},                          // no columns
        {{40}, 10, {40}},
    };
    for (const Case& c : cases) {
        const QVector<int> out = WidenToFill(c.widths, c.width);
        EXPECT_EQ(out, c.out) << c.width;
        int sum = 0;
        for (int w : out) sum += w;
        if (!c.widths.isEmpty() && sum <= c.width) EXPECT_EQ(sum, c.width);
    }
}

TEST(PriceListStop, CancelCommandByPageKind)
{
    EXPECT_EQ(StopCommandOf(ctPriceList, false), uint16_t(wire::cmdTypeList));
    EXPECT_EQ(StopCommandOf(ctPriceList, true), uint16_t(wire::cmdPlankMemberList));
    EXPECT_EQ(StopCommandOf(ctPlateList, true), uint16_t(wire::cmdPlankMemberList));
    EXPECT_EQ(StopCommandOf(ctZXG, false), uint16_t(wire::cmdDynaInfo));
    EXPECT_EQ(StopCommandOf(ctConSelList, true), uint16_t(wire::cmdDynaInfo));
    EXPECT_EQ(StopCommandOf(ctKLine, false), 0);
}

TEST(PriceListFlash, ChangedPriceFadesInTwoSteps)
{
    TFlashLights l;
    l.Mark(3, 7);
    EXPECT_EQ(l.Level(3, 7), TFlashLevel::High);   // shown at once
    auto changed = l.Step();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(CellBackground(l.Level(3, 7), false, false), 0x606060u);
    l.Step();
    EXPECT_EQ(CellBackground(l.Level(3, 7), false, false), 0x404040u);
    changed = l.Step();
    EXPECT_EQ(changed, QList<TFlashLights::TKey>{TFlashLights::Key(3, 7)});
    EXPECT_EQ(l.Level(3, 7), TFlashLevel::None);
    EXPECT_TRUE(l.Idle());
    EXPECT_TRUE(l.Step().isEmpty());
}

TEST(PriceListFlash, PriceChangingOnEveryPushStaysLit)
{
    TFlashLights l;
    l.Mark(3, 2);
    l.Step();                 // full light
    l.Mark(3, 2);
    l.Step();                 // changed again: full light again, not half
    EXPECT_EQ(l.Level(3, 2), TFlashLevel::High);
    l.Step();                 // half light
    l.Mark(3, 2);
    l.Step();
    EXPECT_EQ(l.Level(3, 2), TFlashLevel::High);
    EXPECT_TRUE(l.mHalfLights.isEmpty());
    // Other cells fade on their own.
    l.Mark(3, 9);
    l.Step();
    l.Step();
    EXPECT_EQ(l.Level(3, 9), TFlashLevel::Half);
}

TEST(PriceListFlash, CellBackgroundOrder)
{
    struct Case { TFlashLevel level; bool selected, sortCell; uint32_t back; };
    const Case cases[] = {
        {TFlashLevel::High, true, true, 0x606060},   {TFlashLevel::Half, true, false, 0x404040},
        {TFlashLevel::None, true, false, 0x282828},  {TFlashLevel::None, true, true, 0x002820},
        {TFlashLevel::None, false, true, 0x000000},  {TFlashLevel::None, false, false, 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(CellBackground(c.level, c.selected, c.sortCell), c.back);
}
