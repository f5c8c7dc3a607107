/*
 * Tests the K-line view's pure logic: zoom levels and steps, bar geometry under resizing, zoom to
 * a dragged selection, keyboard crosshair moves and scrolling, pane-height fractions kept in an
 * ini file, pane layout, and the hint and caption texts. Most tests build a TASBarGeometry, either
 * default or through atLevel, and pass it to free functions that change it in place and return a
 * result struct. The zoom tests feed the level each zoomStep returns into the next call, because
 * zoomStep takes the current level as input. kRef is the reference width used throughout.
 */
#include "charts/kline/view/KLineViewLogic.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace kview;

namespace {

constexpr int kRef = 1611;   // 1920 − 210 − 99

// Starts from a default geometry, so only what applyLevel sets differs from the defaults.
TASBarGeometry atLevel(int level)
{
    TASBarGeometry g;
    applyLevel(g, level);
    return g;
}

// Counts days from 1899-12-30, the epoch of TDateTime serials; for example, serial(1899, 12, 31)
// is 1.0.
TDateTime serial(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

}  // namespace

TEST(KLineZoom, LevelsWalkTheSingleWidthsAndStartAtTheInitialGeometry)
{
    // Each width is about 5/3 of the one before. The table has nine entries, so the loop requires
    // kMaxZoomLevel to be at most 8. Level 5 (12.86) is the default width checked below.
    const double widths[] = {1, 1.6667, 2.7778, 4.6296, 7.716, 12.86, 21.43, 35.72, 59.54};
    for (int l = 0; l <= kMaxZoomLevel; ++l) EXPECT_NEAR(levelBarSpace(l), widths[l], 0.005) << l;
    const TASBarGeometry def;
    const TASBarGeometry init = atLevel(kInitialZoomLevel);
    EXPECT_FLOAT_EQ(init.msBarSpace, def.msBarSpace);
    EXPECT_FLOAT_EQ(init.msBarOffset, def.msBarOffset);
}

TEST(KLineZoom, ZoomInStopsAt59AndZoomingBackReturnsExactlyToTheStart)
{
    TASBarGeometry g = atLevel(kInitialZoomLevel);
    int level = kInitialZoomLevel;
    const TViewBars bars{5000, 4900, false};
    int changes = 0;
    // The third zoomStep argument false zooms in. From the initial level 5, only the steps to 6, 7
    // and 8 take effect; the other five are refused at the top level.
    for (int i = 0; i < 8; ++i) {
        const TZoomResult r = zoomStep(g, level, false, bars, kRef);
        changes += r.changed;
        level = r.level;
    }
    EXPECT_EQ(changes, 3);
    EXPECT_NEAR(g.msBarSpace, 59.54, 0.005);
    const TASBarGeometry before = g;
    // At the top level a further zoom-in reports no change and leaves the geometry untouched.
    const TZoomResult more = zoomStep(g, level, false, bars, kRef);
    EXPECT_FALSE(more.changed);
    EXPECT_EQ(g.msBarSpace, before.msBarSpace);

    // Down to lines and back up again: the same widths, bit for bit.
    for (int i = 0; i < 11; ++i) level = zoomStep(g, level, true, bars, kRef).level;
    // The first 8 zoom-outs reach level 0 (width 1); the remaining 3 go below it, to level -3.
    EXPECT_EQ(g.msBarSpace, 1.0f);
    // 8 zoom-ins from level -3 land on level 5. The exact comparisons show that widths come from
    // the level itself, not from repeated multiplication.
    for (int i = 0; i < 11 - 3; ++i) level = zoomStep(g, level, false, bars, kRef).level;
    EXPECT_EQ(level, kInitialZoomLevel);
    EXPECT_EQ(g.msBarSpace, TASBarGeometry().msBarSpace);
    EXPECT_EQ(g.msBarOffset, TASBarGeometry().msBarOffset);
}

TEST(KLineZoom, BelowWidthOneOnlyTheGapShrinks)
{
    TASBarGeometry g = atLevel(0);
    ASSERT_EQ(g.msBarSpace, 1.0f);
    // At level 0 the gap is half the bar width.
    ASSERT_FLOAT_EQ(g.msBarOffset, 0.5f);
    const TViewBars bars{100000, 90000, false};
    const TZoomResult r = zoomStep(g, 0, true, bars, kRef);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(g.msBarSpace, 1.0f);
    // One level below 0, only the gap changes, from 0.5 to 0.3.
    EXPECT_FLOAT_EQ(g.msBarOffset, 0.3f);
    EXPECT_EQ(g.msBarStart, 0.0f);
    // (1611 − 2) / 0.3 ≈ 5363.3, so 5363 bars fit.
    EXPECT_EQ(r.visible, int((kRef - 2) / 0.3f));
    // The pitch never reaches 0: the last level refuses to go further.
    int level = r.level;
    for (int i = 0; i < 40; ++i) level = zoomStep(g, level, true, bars, kRef).level;
    EXPECT_EQ(level, kMinZoomLevel);
    EXPECT_GT(g.pitch(), 0.0);
}

TEST(KLineZoom, ZoomOutEndsWhenEverythingIsShownAndNeverAsksForCompleteData)
{
    // 20 bars, nothing older: from 35.72 down to the initial width, then stop.
    TASBarGeometry g = atLevel(7);
    int level = 7;
    // The fields are bars held, first drawn bar, and whether any older history exists (true means
    // none).
    const TViewBars complete{20, 0, true};
    std::vector<int> levels;
    for (int i = 0; i < 5; ++i) {
        const TZoomResult r = zoomStep(g, level, true, complete, kRef);
        EXPECT_FALSE(r.askMore);
        EXPECT_EQ(r.firstDrawn, 0);
        EXPECT_EQ(r.drawn, 20);
        level = r.level;
        levels.push_back(level);
    }
    // From level 7 the view reaches the initial level 5, where all 20 bars are drawn; every later
    // zoom-out stays at 5.
    EXPECT_EQ(levels, (std::vector<int>{6, 5, 5, 5, 5}));
    EXPECT_EQ(g.msBarSpace, TASBarGeometry().msBarSpace);

    // The same bars with older ones on the server: zooming out asks for them.
    TASBarGeometry h = atLevel(kInitialZoomLevel);
    // When history is incomplete, zooming out at the initial level still changes the view and asks
    // for older bars.
    const TZoomResult ask = zoomStep(h, kInitialZoomLevel, true, {20, 0, false}, kRef);
    EXPECT_TRUE(ask.changed);
    EXPECT_TRUE(ask.askMore);

    // Enough bars held: the newest ones fill the view.
    TASBarGeometry k = atLevel(kInitialZoomLevel);
    const TZoomResult held = zoomStep(k, kInitialZoomLevel, true, {3000, 2900, false}, kRef);
    EXPECT_FALSE(held.askMore);
    // The newest bars fill the view, so the first drawn bar is the count minus the visible bars.
    EXPECT_EQ(held.firstDrawn, 3000 - held.visible);
    EXPECT_EQ(held.drawn, held.visible);
}

TEST(KLineZoom, WithTheWholeHistoryShownTheNewestBarStaysAtTheRightEdge)
{
    // 20 bars, nothing older, zoomed out: the bars sit right, empty places left.
    TASBarGeometry g = atLevel(6);
    const TZoomResult r = zoomStep(g, 6, true, {20, 0, true}, kRef);
    ASSERT_TRUE(r.changed);
    // The lead bars are the empty places left of bar 0: 40 when 20 bars sit in a view of 60.
    EXPECT_EQ(g.miLeadBars, r.visible - 20);
    // The right edge of the last bar is its centre plus half its drawn width. It must fall within
    // the last pitch before kRef.
    const double lastRight = g.barCenterX(r.drawn - 1, 0) + g.drawnWidth() / 2;
    EXPECT_GT(lastRight, kRef - g.pitch());
    EXPECT_LE(lastRight, kRef);
    EXPECT_GT(g.barCenterX(0, 0), kRef / 2);

    // A full view, or one scrolled back from the newest bar, has no empty places.
    const struct {
        int bars, first, visible, lead;
    } cases[] = {{20, 0, 60, 40}, {200, 140, 60, 0}, {200, 100, 60, 0}, {200, 180, 60, 40}, {0, 0, 60, 0}};
    for (const auto& c : cases) EXPECT_EQ(leadBars(c.bars, c.first, c.visible), c.lead) << c.bars << ' ' << c.first;
}

TEST(KLineZoom, ZoomInKeepsTheNewestDrawnBar)
{
    TASBarGeometry g = atLevel(kInitialZoomLevel);
    const int visible = visibleBars(g, kRef);
    const TViewBars bars{1000, 500, false};   // bars 500 .. 500+visible-1 drawn
    const TZoomResult r = zoomStep(g, kInitialZoomLevel, false, bars, kRef);
    // The newest drawn bar, 500 + visible − 1, is still the last one drawn after the zoom.
    EXPECT_EQ(r.firstDrawn + r.drawn, 500 + visible);
    EXPECT_LT(r.visible, visible);
}

TEST(KLineGeometry, ResizeKeepsTheBarCountAndTheBarsFitTheCentre)
{
    TASBarGeometry g;
    const int visible = visibleBars(g, kRef, true);
    // One bar width is taken off, then the rest is divided by the pitch: (1611 − 12.86) / 19.29 ≈
    // 82.8, giving 82.
    EXPECT_EQ(visible, int((kRef - 12.860083) / (12.860083 + 6.4300413)));
    g.msBarStart = barStart(g, kRef, visible);
    for (int width : {700, 1200, 1852, 2500}) {
        // A resize changes only the scale, so the same bars must stay within the centre area and
        // fill at least 95% of it.
        g.msZoomScale = zoomScale(width, kRef);
        const double centre = width - kScaleWidth;
        const double lastRight = g.barCenterX(visible - 1, 0) + g.drawnWidth() / 2;
        EXPECT_LE(lastRight, centre + 1e-6) << width;
        EXPECT_GT(lastRight, centre * 0.95) << width;
        EXPECT_EQ(visibleBars(g, kRef, true), visible);
    }
}

TEST(KLineGeometry, ReferenceWidth)
{
    EXPECT_EQ(referenceWidth(1920, 210), kRef);
    // A panel wider than the screen still leaves a usable reference width.
    EXPECT_EQ(referenceWidth(800, 5000), kMinRefWidth);
    EXPECT_EQ(zoomScale(40, kRef), 0.0f);
}

TEST(KLineSelectionZoom, ShortDragShows24BarsFromTheFirstSelected)
{
    TASBarGeometry g;
    g.miFirstBar = 300;
    int visible = 0;
    // The selection 40..49 covers 10 bars, which is raised to 24; the first shown bar becomes 300
    // + 40.
    ASSERT_TRUE(zoomToSelection(g, 83, 40, 49, 1000, kRef, &visible));
    EXPECT_EQ(visible, 24);
    EXPECT_EQ(g.miFirstBar, 340);
    EXPECT_EQ(g.miDrawnBars, 24);
    // The pitch is truncated to two decimals: 1611 / 24 = 67.125 becomes 67.12. The bar takes 2/3
    // of it, and the start (1611 − 1610.88) / 2 = 0.06 centres the bars.
    const float pitch = std::trunc(kRef * 100.0 / 24) / 100;
    EXPECT_FLOAT_EQ(g.msBarSpace + g.msBarOffset, pitch);
    EXPECT_FLOAT_EQ(g.msBarSpace, pitch * 2 / 3);
    EXPECT_FLOAT_EQ(g.msBarStart, (kRef - 24 * pitch) / 2);

    // A drag made right to left selects the same bars.
    TASBarGeometry r;
    r.miFirstBar = 300;
    ASSERT_TRUE(zoomToSelection(r, 83, 49, 40, 1000, kRef, &visible));
    EXPECT_EQ(r.miFirstBar, 340);
}

TEST(KLineSelectionZoom, WideSelectionsBecomeLinesAndSmallViewsRefuse)
{
    TASBarGeometry g;
    int visible = 0;
    // At least kRef bars are drawn as a line: width 1 and pitch 1611 / 3222 = 0.5.
    ASSERT_TRUE(zoomToSelection(g, 5000, 0, 3221, 6000, kRef, &visible));   // 3222 bars ≥ Wref
    EXPECT_EQ(g.msBarSpace, 1.0f);
    EXPECT_EQ(g.msBarStart, 0.0f);
    EXPECT_FLOAT_EQ(g.msBarOffset, float(kRef) / 3222);

    // 1611 / 1200 = 1.3425, truncated to 1.34, is kept as the offset of a line.
    ASSERT_TRUE(zoomToSelection(g, 5000, 0, 1199, 6000, kRef, &visible));   // pitch 1.34: a line
    EXPECT_EQ(g.msBarSpace, 1.0f);
    EXPECT_FLOAT_EQ(g.msBarOffset, 1.34f);

    TASBarGeometry small;
    // A view of 24 bars and an empty selection (−1, −1) both return false.
    EXPECT_FALSE(zoomToSelection(small, 24, 0, 10, 100, kRef, &visible));
    EXPECT_FALSE(zoomToSelection(small, 80, -1, -1, 100, kRef, &visible));
}

TEST(KLineKeys, CrosshairWalkAndScroll)
{
    const TViewBars incomplete{500, 200, false};
    const TViewBars complete{500, 200, true};
    const struct {
        TNavKey key;
        int crosshair;
        int first;
        TViewBars bars;
        float gap;
        int expCross, expFirst;
        bool askOlder;
    } cases[] = {
        {TNavKey::Left, -1, 200, incomplete, 6.43f, 79, 200, false},    // shown on the last drawn bar
        {TNavKey::Left, 10, 200, incomplete, 6.43f, 9, 200, false},
        {TNavKey::Left, 0, 200, incomplete, 6.43f, 0, 199, false},      // gap ≥ 3: one bar
        {TNavKey::Left, 0, 200, incomplete, 2.0f, 0, 188, false},       // between 1 and 3: 12
        {TNavKey::Left, 0, 200, incomplete, 0.5f, 0, 172, false},       // at most 1: 28
        {TNavKey::Left, 0, 40, incomplete, 2.0f, 0, 28, true},          // fewer than 30 left: ask
        {TNavKey::Left, 0, 5, incomplete, 0.5f, 0, 0, true},
        {TNavKey::Left, 0, 200, complete, 0.5f, 0, 199, false},         // complete: one bar
        {TNavKey::Left, 0, 0, complete, 0.5f, 0, 0, false},             // and stops at bar 0
        {TNavKey::Right, -1, 200, incomplete, 6.43f, 0, 200, false},
        {TNavKey::Right, 79, 200, incomplete, 6.43f, 79, 201, false},   // newer bars: scroll
        {TNavKey::Right, 79, 420, incomplete, 6.43f, 79, 420, false},   // newest shown: stay
        {TNavKey::Home, 33, 200, incomplete, 6.43f, 0, 200, false},
        {TNavKey::End, 3, 200, incomplete, 6.43f, 79, 200, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The arguments are key, crosshair index (−1 hidden), first drawn bar, 80 visible bars,
        // bars, and gap. A Left at index 0 scrolls by 1, 12 or 28 bars depending on the gap, asks
        // for older bars once fewer than 30 remain before the first, and scrolls by one bar and
        // clamps at 0 when history is complete.
        const TNavResult r = navigate(c.key, c.crosshair, c.first, 80, c.bars, c.gap);
        EXPECT_EQ(r.crosshair, c.expCross) << i;
        EXPECT_EQ(r.firstDrawn, c.expFirst) << i;
        EXPECT_EQ(r.askOlder, c.askOlder) << i;
    }
    // With no bars, the crosshair stays hidden.
    EXPECT_EQ(navigate(TNavKey::Left, -1, 0, 80, {0, 0, true}, 1).crosshair, -1);   // no bars: no crosshair
}

TEST(KLinePaneHeights, FractionsFromTheIniFile)
{
    const struct {
        const char* text;
        double expect;
    } cases[] = {{"0.25", 0.25}, {" 0.3 ", 0.3}, {"abc", 0.2}, {"0", 0.2}, {"-0.4", 0.2},
                 {"nan", 0.2},   {"inf", 0.2},   {"1.5", 0.2}, {"", 0.2}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(paneFraction(QString::fromLatin1(c.text)), c.expect) << c.text;

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Config.Ini"));
    {
        QFile f(ini);   // as a user edits it: raw UTF-8 section name
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The section name is written as raw bytes with CRLF line ends. Key 2 is not a number, so
        // its fraction becomes the default 0.2.
        f.write("[K\xe7\xba\xbf\xe5\x9b\xbeHeight]\r\n1=0.3\r\n2=x\r\n");
    }
    EXPECT_EQ(readPaneFractions(ini), (std::array<double, 2>{0.3, 0.2}));
    // Writing and reading again must return the same fractions.
    ASSERT_TRUE(writePaneFractions(ini, {0.15, 0.35}));
    EXPECT_EQ(readPaneFractions(ini), (std::array<double, 2>{0.15, 0.35}));
    // A missing file gives the default for both panes.
    EXPECT_EQ(readPaneFractions(dir.filePath(QStringLiteral("missing.ini"))), (std::array<double, 2>{0.2, 0.2}));
}

TEST(KLinePaneHeights, StackedBottomUpWithTheMainPaneFillingTheRest)
{
    // The bottom pane takes 0.2 × 500 = 100 at 400, and a 3 px splitter sits at 397. The middle
    // pane takes 125 at 272, then a splitter at 269, and the main pane keeps 0..269.
    const TPaneLayout L = layoutPanes(500, true, true, 0.25, 0.2);
    EXPECT_EQ(L.height[2], 100);
    EXPECT_EQ(L.top[2], 400);
    EXPECT_EQ(L.splitterTop[1], 397);
    EXPECT_EQ(L.height[1], 125);
    EXPECT_EQ(L.top[1], 272);
    EXPECT_EQ(L.splitterTop[0], 269);
    EXPECT_EQ(L.top[0], 0);
    EXPECT_EQ(L.height[0], 269);

    // A hidden third pane has height 0 and splitterTop −1. Only one 3 px splitter is taken from
    // the main pane.
    const TPaneLayout one = layoutPanes(500, true, false, 0.25, 0.9);
    EXPECT_EQ(one.height[2], 0);
    EXPECT_EQ(one.splitterTop[1], -1);
    EXPECT_EQ(one.height[1], 125);
    EXPECT_EQ(one.height[0], 500 - 125 - 3);

    // Fractions that leave no room for the main pane: 20 % each.
    const TPaneLayout full = layoutPanes(500, true, true, 0.6, 0.5);
    EXPECT_EQ(full.height[1], 100);
    EXPECT_EQ(full.height[2], 100);
    EXPECT_EQ(full.height[0], 500 - 206);
}

TEST(KLineTexts, HintsAndHistoryCaption)
{
    TPower p;
    // Per-share values are shown per ten shares: 0.3 becomes 3 and 0.052 becomes 0.52.
    p.mDate = serial(2024, 6, 3);
    p.msGive = 0.3f;
    p.msProfit = 0.052f;
    EXPECT_EQ(cqHintLines(p), (QStringList{QStringLiteral("除权日期: 2024-06-03"), QStringLiteral("每十股: 送3股 红利0.52元 ")}));
    TPower q;
    q.mDate = serial(2020, 1, 2);
    q.msPei = 0.15f;
    q.msPeiPrice = 8.5f;
    EXPECT_EQ(cqHintLines(q)[1], QStringLiteral("每十股: 配1.5股 配股价8.5元 "));

    TKLineInfo bar;
    // 10:35 is added as 635 / 1440 of a day. The second argument of barTimeText selects the date
    // form (7, 9) or the clock form (1, 0), shown here with null bars too.
    bar.mTime = serial(2025, 12, 12) + (10 * 60 + 35) / 1440.0;
    EXPECT_EQ(barTimeText(&bar, 7), QStringLiteral("2025-12-12"));
    EXPECT_EQ(barTimeText(&bar, 1), QStringLiteral("10:35"));
    EXPECT_EQ(barTimeText(nullptr, 9), QStringLiteral("--/--"));
    EXPECT_EQ(barTimeText(nullptr, 0), QStringLiteral("--:--"));

    EXPECT_EQ(historyCaption(QStringLiteral("浦发银行"), serial(2025, 12, 12)),
              QStringLiteral("浦发银行 2025年12月12日 星期五"));
    EXPECT_EQ(historyCaption(QStringLiteral("X"), serial(2025, 12, 14)), QStringLiteral("X 2025年12月14日 星期日"));
    // Newest bar on the market date: 0; the market has moved on: 1 more.
    EXPECT_EQ(historyDayOffset(99, 100, serial(2025, 12, 12), 20251212), 0);
    EXPECT_EQ(historyDayOffset(97, 100, serial(2025, 12, 12), 20251212), 2);
    EXPECT_EQ(historyDayOffset(99, 100, serial(2025, 12, 11), 20251212), 1);
}
