// K-line analysis panes: bar geometry, vertical scales, candle colours,
// overlays, drawer slots, titles at the crosshair, markers and the date axis.
#include "charts/kline/chart/ASTimeGraphics.h"
#include "charts/kline/chart/AnalysisGraphics.h"

#include "charts/kline/ExRights.h"
#include "model/KLinePeriod.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "model/Commodity.h"

#include <QDate>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct OHLC {
    float o, h, l, c;
};

// Turns a calendar date into a TDateTime day count from 1899-12-30, so 1900-01-01 gives 2; the
// result has no time of day.
TDateTime day(int y, int m, int d) { return TDateTime(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// Gives the i-th bar the time start + i days, counting calendar days rather than trading days, and
// a volume of 1000 + 10*i, so the fourth bar gets 1030; the amount is left at its default.
std::vector<TKLineInfo> makeBars(const std::vector<OHLC>& v, TDateTime start = day(2025, 1, 2))
{
    std::vector<TKLineInfo> out;
    for (size_t i = 0; i < v.size(); ++i) {
        TKLineInfo b;
        b.mTime = start + double(i);
        b.msOpen = v[i].o;
        b.msHigh = v[i].h;
        b.msLow = v[i].l;
        b.msClose = v[i].c;
        b.mi64Volume = int64_t(1000 + 10 * i);
        out.push_back(b);
    }
    return out;
}

// A rising and falling series of n bars around 10.
std::vector<OHLC> wave(int n)
{
    std::vector<OHLC> v;
    for (int i = 0; i < n; ++i) {
        // The midpoint swings between 8 and 12 around 10, with a period of about 44 bars.
        const float mid = 10.0f + 2.0f * float(std::sin(i / 7.0));
        // i % 3 - 1 cycles through -1, 0 and 1. Bar 0 opens 0.2 above mid and closes 0.2 below it
        // (falling), bar 1 is a doji with open equal to close, and bar 2 rises.
        const float o = mid - 0.2f * float(i % 3 - 1), c = mid + 0.2f * float(i % 3 - 1);
        // The wicks reach 0.3 beyond the body on both sides, so the high and low always bracket
        // the open and close.
        v.push_back({o, std::max(o, c) + 0.3f, std::min(o, c) - 0.3f, c});
    }
    return v;
}

// One pane over bars with the view's geometry: bar width 12, gap 6.
struct Chart {
    TCommodity cmdt;
    std::vector<TKLineInfo> bars;
    // The view keeps pointers to bars and geo, so later changes to ch.bars or ch.geo reach the
    // pane without setting the view again.
    TASBarGeometry geo;
    TASViewData view;
    TAnalysisGraphics pane;

    // main picks the price pane, which gets the candle drawer in slot 0; otherwise the pane is an
    // assistant pane with no candles.
    explicit Chart(bool main = true, const std::vector<OHLC>& v = wave(40)) : pane(main)
    {
        cmdt.set_mstrName(QStringLiteral("浦发银行"));
        cmdt.set_mbyPrec(2);
        cmdt.set_meCommType(ctSTOCK);
        // Both prices are non-zero; setting both to 0 makes the pane draw only its grid.
        cmdt.set_msNew(10.0f);
        cmdt.set_msLastClose(10.0f);
        bars = makeBars(v);
        // A 12 px bar plus a 6 px gap gives the 18 px pitch that the geometry test checks.
        geo.msBarSpace = 12;
        geo.msBarOffset = 6;
        geo.msBarStart = 3;
        // All bars are drawn from the first one, since miFirstBar keeps its default.
        geo.miDrawnBars = int(bars.size());
        view.mBars = &bars;
        view.mGeometry = &geo;
        view.miPeriod = kline::kPeriodDay;
        pane.mSetViewData(&view);
        pane.AssignCommodity(&cmdt);
        if (main) pane.mAddIndInGph(ditKline, QString());
        // The width is 18 px per drawn bar plus 120 px, so 40 bars give an 840 px wide pane.
        pane.SetSize(int(geo.miDrawnBars * 18 + 120), 300);
    }
    void draw()
    {
        // Scaling runs before every draw, so the range and ticks follow the current bars and
        // geometry.
        pane.mScaleBeforeDraw();
        pane.mDraw();
    }
    QRgb px(int x, int y) const { return pane.mBitmap.pixel(x, y); }
    // Pixels of a colour inside a rectangle.
    int count(const QRect& r, QRgb c) const
    {
        // The bounds are inclusive: both right() and bottom() are scanned.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += px(x, y) == c;
        return n;
    }
};

// A hand-made indicator with one line in a distinctive colour.
TIndicator lineIndicator(const QString& name, uint32_t tcolor, TDrawStyle style = dsJoinLine)
{
    // The one variable defaults to 5, which the title shows as "TST(5)".
    TIndicator ind;
    ind.mstrIndName = name;
    ind.mbyValCount = 1;
    ind.maVal[0].name = QStringLiteral("V");
    ind.maValDrawStyle[0] = style;
    // The colour is in the indicator's TColor order; 0x0000FF00 comes out as 0xFF00FF00 pixels in
    // the title and crosshair test.
    ind.maValColor[0] = tcolor;
    ind.mbyVarCount = 1;
    ind.maDefVar[0].mwDefault = 5;
    return ind;
}

TIndResult lineResult(const std::vector<float>& v)
{
    // Values, flags, type, stick-to and stick-width tables each get one entry, so the line is
    // complete. Every flag is 1, so every value counts as valid.
    TIndResult r;
    r.maRetVal.push_back(v);
    r.maRetBool.push_back(std::vector<uint8_t>(v.size(), 1));
    r.maRetType.push_back(kIndValArray);
    r.maStickTo.emplace_back();
    r.maStickWidth.emplace_back();
    return r;
}

}  // namespace

// The cases cover fractional pitches, zoom above and below 1, and a zero bar width or gap.
TEST(KChartGeometry, XToBarAndBack)
{
    struct Case {
        float space, offset, start, zoom;
    } cases[] = {
        {12.860083f, 6.4300413f, 2.5f, 1.0f},   // initial width
        {12, 6, 3, 1.37f},                        // window wider than the reference
        {1, 0.6f, 0, 1.0f},                       // line bars: the gap is the pitch
        {1, 0, 0, 1.0f},                          // pitch 0 counts as 1
        {59.54f, 29.77f, 10, 0.5f},               // widest bars, narrow window
    };
    for (const Case& c : cases) {
        Chart ch;
        ch.geo.msBarSpace = c.space;
        ch.geo.msBarOffset = c.offset;
        ch.geo.msBarStart = c.start;
        ch.geo.msZoomScale = c.zoom;
        // The spacing is the pitch after zoom; it must be positive, or the index conversions below
        // would divide by nothing.
        const double p = ch.pane.mGetBarSpacing();
        ASSERT_GT(p, 0) << c.space;
        const int n = ch.pane.mDrawnCount();
        ASSERT_EQ(n, 40);
        for (int k = 0; k < n; ++k) {
            const double x = ch.pane.mIdx2X(k);
            // A bar's centre maps back to that bar, and so does any point up to 0.49 pitch to its
            // right.
            EXPECT_EQ(ch.pane.mX2Idx(x), k) << c.space << " bar " << k;
            EXPECT_EQ(ch.pane.mX2Idx(x + p * 0.49), k) << c.space;
            // mXY2Nearest ignores y and picks the closest bar centre.
            EXPECT_EQ(ch.pane.mXY2Nearest(QPointF(x - p * 0.49, 50)), k) << c.space;
        }
        // mX2Idx gives -1 a full pitch outside the drawn bars, while mXY2Nearest clamps to the
        // first or last bar instead.
        EXPECT_EQ(ch.pane.mX2Idx(ch.pane.mIdx2X(0) - p), -1);
        EXPECT_EQ(ch.pane.mX2Idx(ch.pane.mIdx2X(n - 1) + p), -1);
        EXPECT_EQ(ch.pane.mXY2Nearest(QPointF(-1000, 0)), 0);
        EXPECT_EQ(ch.pane.mXY2Nearest(QPointF(1e6, 0)), n - 1);
        // The right bound is the centre of the last drawn bar, not its right edge.
        EXPECT_DOUBLE_EQ(ch.pane.mBoundX(), ch.pane.mIdx2X(n - 1));
        // Drawing first sets the vertical scale that the logical/device round trip needs.
        ch.draw();
        const QPointF lp = ch.pane.mDPtoLP(ch.pane.mLPtoDP(7.25, 10.5));
        EXPECT_NEAR(lp.x(), 7.25, 1e-9);
        EXPECT_NEAR(lp.y(), 10.5, 1e-9);
    }
    // First bar: centre left + start x zoom + half the drawn width.
    Chart ch;
    ch.geo.msZoomScale = 1.5f;
    // 69 is the centre area's left edge from the layout test, so 69 + 4.5 + 9 = 82.5.
    EXPECT_DOUBLE_EQ(ch.pane.mIdx2X(0), 69 + 3 * 1.5 + 12 * 1.5 / 2);
    // The pitch scales with zoom: (12 + 6) * 1.5 = 27.
    EXPECT_DOUBLE_EQ(ch.pane.mIdx2X(1) - ch.pane.mIdx2X(0), 18 * 1.5);
}

TEST(KChartGeometry, DrawnBarsLimitedToTheBars)
{
    Chart ch;
    // Only bars 30 to 39 exist from here, so the drawn count is capped at 10 rather than 25.
    ch.geo.miFirstBar = 30;
    ch.geo.miDrawnBars = 25;   // only 10 bars exist from there
    EXPECT_EQ(ch.pane.mDrawnCount(), 10);
    // An offset past the drawn bars falls back to the last bar, 39. An offset of 4 from bar 30
    // gives 34.
    ch.geo.miBarIndex = 15;    // crosshair past the bars: the last drawn bar is shown
    EXPECT_EQ(ch.pane.mShownBar(), 39);
    ch.geo.miBarIndex = 4;
    EXPECT_EQ(ch.pane.mShownBar(), 34);
    // A garbled bar is left out of the range.
    ch.bars[35].msHigh = std::numeric_limits<float>::quiet_NaN();
    ch.bars[36].msLow = std::numeric_limits<float>::infinity();
    ch.draw();
    EXPECT_TRUE(std::isfinite(ch.pane.msMax) && std::isfinite(ch.pane.msMin) && ch.pane.msMax > ch.pane.msMin);
    // The view points at ch.bars, so clearing it leaves the pane with no bars, no hit bar and no
    // nearest bar.
    ch.bars.clear();
    EXPECT_EQ(ch.pane.mDrawnCount(), 0);
    EXPECT_EQ(ch.pane.mX2Idx(100), -1);
    EXPECT_EQ(ch.pane.mXY2Nearest(QPointF(100, 10)), -1);
    ch.draw();   // nothing to draw: no crash, grid only
}

TEST(KChartLayout, PaneRectangles)
{
    Chart main;
    main.pane.SetSize(800, 400);
    // Main pane, 800 by 400: a title 18 high, a mine strip 10 high, a centre 360 high and a tag
    // strip 11 high. The strips and centre start at x = 69, right of a 68 px scale; 19 + 10 + 360
    // + 11 = 400.
    EXPECT_EQ(main.pane.mTopTitleRect, QRect(0, 0, 800, 18));
    EXPECT_EQ(main.pane.mLeftScaleRect, QRect(0, 18, 68, 382));
    EXPECT_EQ(main.pane.mMainMineInfoRect, QRect(69, 19, 731, 10));
    EXPECT_EQ(main.pane.mCenterMainRect, QRect(69, 29, 731, 360));
    EXPECT_EQ(main.pane.mMainCQTagInfoRect, QRect(69, 389, 731, 11));
    // The main pane's grid splits the centre height into 4 intervals.
    EXPECT_DOUBLE_EQ(main.pane.msInteverHeight, 360.0 / 4);
    Chart ass(false);
    ass.pane.SetSize(800, 200);
    // In an assistant pane the scale runs the full height, and the title sits right of the scale.
    // The centre takes the remaining 200 - 18 = 182 px in 2 intervals.
    EXPECT_EQ(ass.pane.mLeftScaleRect, QRect(0, 0, 68, 200));
    EXPECT_EQ(ass.pane.mTopTitleRect, QRect(69, 0, 731, 18));
    EXPECT_EQ(ass.pane.mCenterMainRect, QRect(69, 18, 731, 182));
    EXPECT_DOUBLE_EQ(ass.pane.msInteverHeight, 182.0 / 2);
}

TEST(KChartScale, TickCountsByCentreHeight)
{
    // Main pane height = centre height + 40 (title, mine strip, tag strip).
    const std::pair<int, size_t> cases[] = {{60, 4}, {100, 4}, {101, 6}, {300, 6}, {301, 8}, {700, 8}};
    for (auto [centre, ticks] : cases) {
        Chart ch;
        ch.pane.SetSize(900, centre + 40);
        ASSERT_EQ(ch.pane.mCenterMainRect.height(), centre);
        ch.draw();
        ASSERT_EQ(ch.pane.maTicks.size(), ticks) << centre;
        // Ticks run from the maximum at the top down to the minimum at the bottom.
        EXPECT_DOUBLE_EQ(ch.pane.maTicks.front(), ch.pane.msMax);
        EXPECT_DOUBLE_EQ(ch.pane.maTicks.back(), ch.pane.msMin);
        EXPECT_NEAR(ch.pane.mVal2Y(ch.pane.msMax), ch.pane.mCenterMainRect.top(), 1e-9);
        EXPECT_NEAR(ch.pane.mVal2Y(ch.pane.msMin), ch.pane.mCenterMainRect.bottom(), 1e-9);
        EXPECT_NEAR(ch.pane.mY2Val(ch.pane.mVal2Y(10.5)), 10.5, 1e-9);
    }
    // Non-linear candle scales and indicator panes differ.
    Chart semi;
    // The semi-log coordinate gives a log scale with 3 ticks. They are evenly spaced in log2,
    // which makes them a geometric sequence.
    semi.pane.mCoordProperty = cordSemi;
    semi.draw();
    EXPECT_TRUE(semi.pane.mbLogScale);
    ASSERT_EQ(semi.pane.maTicks.size(), 3u);
    EXPECT_NEAR(std::log2(semi.pane.maTicks[1]) - std::log2(semi.pane.maTicks[2]),
                std::log2(semi.pane.maTicks[0]) - std::log2(semi.pane.maTicks[1]), 1e-9);
    EXPECT_NEAR(semi.pane.mY2Val(semi.pane.mVal2Y(9.25)), 9.25, 1e-9);
}

TEST(KChartScale, PercentTicksEverySeventhAroundTheFirstClose)
{
    Chart ch;
    ch.pane.mCoordProperty = cordPercent;
    ch.draw();
    const auto& y = ch.pane.maTickY;
    ASSERT_GE(y.size(), 6u);
    // Percent ticks are spaced a seventh of the centre height apart. The series is shifted so one
    // tick lands on the first close (msFirst), and all ticks stay inside the centre.
    const double step = ch.pane.mCenterMainRect.height() / 7.0;
    for (size_t i = 1; i < y.size(); ++i) EXPECT_NEAR(y[i] - y[i - 1], step, 1e-9);
    // One tick sits on the first close.
    const double y0 = ch.pane.mVal2Y(ch.pane.msFirst);
    EXPECT_TRUE(std::any_of(y.begin(), y.end(), [&](double v) { return std::abs(v - y0) < 1e-6; }));
    for (double v : y) {
        EXPECT_GE(v, ch.pane.mCenterMainRect.top());
        EXPECT_LE(v, ch.pane.mCenterMainRect.bottom());
    }
}

TEST(KChartScale, LogScaleEdges)
{
    // A non-positive minimum still draws, from the lowest positive price
    // down; a flat range and prices below 1 give a finite scale.
    struct Case {
        const char* what;
        std::vector<OHLC> bars;
    } cases[] = {
        {"low at 0", {{10, 11, 0, 10.5f}, {10.5f, 12, 9, 11}, {11, 11.5f, 10, 10}}},
        {"negative low", {{10, 11, -2, 10.5f}, {10.5f, 12, 9, 11}}},
        {"flat", {{5, 5, 5, 5}, {5, 5, 5, 5}}},
        {"below one", {{0.5f, 0.6f, 0, 0.55f}, {0.55f, 0.58f, 0.4f, 0.41f}}},
        {"only zero low and max 1", {{1, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        Chart ch(true, c.bars);
        ch.pane.mCoordProperty = cordSemi;
        ch.draw();
        // msScale must stay finite and positive, and every high and low must map inside the centre
        // with a 1e-6 tolerance.
        EXPECT_TRUE(std::isfinite(ch.pane.msScale) && ch.pane.msScale > 0) << c.what;
        const QRect& r = ch.pane.mCenterMainRect;
        for (int k = 0; k < int(c.bars.size()); ++k) {
            const double yh = ch.pane.mVal2Y(c.bars[size_t(k)].h);
            EXPECT_TRUE(std::isfinite(yh)) << c.what;
            EXPECT_GE(yh, r.top() - 1e-6) << c.what;
            EXPECT_LE(ch.pane.mVal2Y(c.bars[size_t(k)].l), r.bottom() + 1e-6) << c.what;
        }
        for (double t : ch.pane.maTicks) EXPECT_TRUE(std::isfinite(t)) << c.what;
        // The candles are on the image.
        EXPECT_GT(ch.count(r, kchart::kUpColor) + ch.count(r, kchart::kDownColor), 0) << c.what;
    }
}

TEST(KChartCandles, ColourRules)
{
    // The colour rules: a close above the open is up and a close below it is down. A doji takes
    // its colour from the move against the previous close, and keeps the previous colour when the
    // close is unchanged or there is no earlier bar.
    const uint32_t U = kchart::kUpColor, D = kchart::kDownColor;
    struct Case {
        const char* what;
        std::vector<OHLC> bars;
        uint32_t prev, expect;
    } cases[] = {
        {"rising", {{10, 11, 9, 10}, {10, 11, 9, 10.5f}}, D, U},
        {"falling", {{10, 11, 9, 10}, {10.5f, 11, 9, 10}}, U, D},
        {"doji after a rising close", {{10, 11, 9, 10}, {10.2f, 11, 9, 10.2f}}, D, U},
        {"doji after a falling close", {{10, 11, 9, 10}, {9.8f, 11, 9, 9.8f}}, U, D},
        {"doji on the previous close keeps the colour", {{10, 11, 9, 10}, {10, 11, 9, 10}}, D, D},
        {"first doji keeps the colour", {{10, 11, 9, 10}}, U, U},
    };
    for (const Case& c : cases) {
        const auto bars = makeBars(c.bars);
        // mBarColor takes the bars, the bar index and the colour of the bar before, and returns
        // the colour for that bar.
        EXPECT_EQ(TQxKLineDrawer::mBarColor(bars, int(bars.size()) - 1, c.prev), c.expect) << c.what;
    }
    // The mark step of a selected series never reaches 0.
    const std::pair<double, int> steps[] = {{0, 100}, {1, 50}, {12.86, 3}, {50, 1}, {59.54, 1}, {200, 1}};
    for (auto [w, n] : steps) EXPECT_EQ(TQxKLineDrawer::mMarkStep(w), n) << w;
}

TEST(KChartCandles, Pixels)
{
    // Bar 0 rises (hollow red), bar 1 falls (filled cyan), bar 2 is a doji
    // after a rising close (a red line), bar 3 a doji after a falling one.
    Chart ch(true, {{10, 14, 8, 13}, {13, 14, 9, 10}, {11, 12, 9, 11}, {10, 12, 8, 10}});
    ch.draw();
    // Coordinates are rounded to the nearest pixel before the image is sampled.
    auto y = [&](double v) { return int(std::lround(ch.pane.mVal2Y(v))); };
    auto x = [&](int k) { return int(std::lround(ch.pane.mIdx2X(k))); };
    // The left edge of bar 0's body is its centre minus half the 12 px bar width.
    const int l0 = int(std::lround(ch.pane.mIdx2X(0) - 6));
    // Up body: outline red, inside black; wicks above and below.
    EXPECT_EQ(ch.px(l0, y(11.5)), 0xFFFF5555u);
    EXPECT_EQ(ch.px(x(0) - 3, y(11.5)), 0xFF000000u);
    EXPECT_EQ(ch.px(x(0), y(13.5)), 0xFFFF5555u);
    EXPECT_EQ(ch.px(x(0), y(8.5)), 0xFFFF5555u);
    // Down body: filled.
    EXPECT_EQ(ch.px(x(1) - 3, y(11.5)), 0xFF00FFFFu);
    EXPECT_EQ(ch.px(x(1) + 3, y(12)), 0xFF00FFFFu);
    EXPECT_EQ(ch.px(x(1), y(13.7)), 0xFF00FFFFu);
    // Dojis: a horizontal line across the bar in the colour of the move.
    EXPECT_EQ(ch.px(x(2) - 4, y(11)), 0xFFFF5555u);
    EXPECT_EQ(ch.px(x(3) - 4, y(10)), 0xFF00FFFFu);
    // The grid does not run over the candles' colours; the title shows the name.
    EXPECT_GT(ch.count(ch.pane.mTopTitleRect, 0xFFFFFFFFu), 10);

    // At a bar width of 1 px or less a bar is a single vertical line.
    ch.geo.msBarSpace = 1;
    ch.geo.msBarOffset = 3;
    ch.draw();
    EXPECT_EQ(ch.px(x(0), y(11.5)), 0xFFFF5555u);
    EXPECT_EQ(ch.px(x(0) + 1, y(11.5)), 0xFF000000u);
    EXPECT_EQ(ch.px(x(1), y(11.5)), 0xFF00FFFFu);
}

TEST(KChartCandles, NothingButGridWithoutSecurityOrPrice)
{
    Chart ch;
    ch.pane.AssignCommodity(nullptr);
    ch.draw();
    // With no security assigned every pixel is black, so not even the grid is drawn.
    EXPECT_EQ(ch.count(QRect(0, 0, ch.pane.Width(), ch.pane.Height()), 0xFF000000u), ch.pane.Width() * ch.pane.Height());
    // A security without price (mbIsRansom) draws the grid only.
    Chart r;
    // Zero new and last-close prices draw the grid but no candles.
    r.cmdt.set_msNew(0);
    r.cmdt.set_msLastClose(0);
    r.draw();
    const QRect& c = r.pane.mCenterMainRect;
    EXPECT_EQ(r.count(c, kchart::kUpColor) + r.count(c, kchart::kDownColor), 0);
    EXPECT_GT(r.count(c, kchart::kGridColor), 0);
}

TEST(KChartOverlays, PercentScaleFactors)
{
    struct Case {
        const char* what;
        float overlayFirstClose;
        double factor;
    } cases[] = {
        {"twice the main price", 20.0f, 2.0},
        {"first close 0: unscaled", 0.0f, 1.0},
    };
    for (const Case& c : cases) {
        // The main series' first close is 10, the base for the overlay's factor.
        Chart ch(true, {{10, 11, 9, 10}, {10, 12, 9, 11}, {11, 12, 10, 11.5f}});
        TCommodity oc;
        oc.set_mstrName(QStringLiteral("上证指数"));
        // The overlay's first bar is flat at the case's value, so its first close is that value.
        auto ob = makeBars({{c.overlayFirstClose, c.overlayFirstClose, c.overlayFirstClose, c.overlayFirstClose},
                            {20, 26, 19, 24}, {24, 25, 22, 23}});
        ch.view.mOverlyCmdts[0] = &oc;
        ch.view.mOverlyBars[0] = &ob;
        // Slot 0 is the first overlay slot; the title marker ① belongs to it.
        ASSERT_TRUE(ch.pane.mAddOverlyKLine(0));
        ch.pane.mCoordProperty = cordPercent;
        ch.draw();
        const TQxKLineDrawer* od = ch.pane.mOverlyDrawer(0);
        ASSERT_NE(od, nullptr);
        // The factor is the overlay's first close over the main first close: 20 / 10 = 2. A zero
        // first close gives 1, so there is no division by 0. The factor is stored both on the
        // drawer and on the overlay's commodity.
        EXPECT_DOUBLE_EQ(od->msScaleFactor, c.factor) << c.what;
        EXPECT_FLOAT_EQ(oc.msOverlyScale, float(c.factor)) << c.what;
        // The overlay widens the range by its scaled prices.
        EXPECT_DOUBLE_EQ(ch.pane.msMax, 26.0 / c.factor) << c.what;
        // Its candles are drawn in its colour where its high lies.
        const int x = int(std::lround(ch.pane.mIdx2X(1)));
        // 25.5 lies within bar 1's overlay wick from 19 to 26, so that pixel takes overlay colour
        // 0.
        EXPECT_EQ(ch.px(x, int(std::lround(ch.pane.mVal2Y(25.5 / c.factor)))), kchart::kOverlyColors[0]) << c.what;
        // Title: the marker, the name and the change of the shown bar.
        const auto pieces = ch.pane.mTitlePieces();
        const auto it = std::find_if(pieces.begin(), pieces.end(),
                                     [](const TASTitlePiece& p) { return p.mText == QStringLiteral("①上证指数"); });
        ASSERT_NE(it, pieces.end()) << c.what;
        ASSERT_NE(it + 1, pieces.end());
        // With no crosshair the shown bar is the last one, so the change is (23 - 24) / 24 =
        // -4.17%, printed with a trailing space.
        EXPECT_EQ((it + 1)->mText, QStringLiteral("-4.17% "));
    }
    // Equal coordinates leave overlay prices as they are; overlays are
    // matched to the main bars by time.
    Chart ch(true, {{10, 11, 9, 10}, {10, 12, 9, 11}});
    TCommodity oc;
    auto ob = makeBars({{30, 31, 29, 30}, {40, 41, 39, 40}}, ch.bars[1].mTime);
    ch.view.mOverlyCmdts[1] = &oc;
    ch.view.mOverlyBars[1] = &ob;
    ch.pane.mAddOverlyKLine(1);
    ch.draw();
    std::vector<int> m;
    // mMatchBars gives, for each main bar, the overlay bar with the same time, or -1 when there is
    // none.
    ch.pane.mOverlyDrawer(1)->mMatchBars(ch.pane, m);
    EXPECT_EQ(m, (std::vector<int>{-1, 0}));
    // Only the matched overlay bar, with a high of 31, widens the range; the unmatched bar with a
    // high of 41 is ignored.
    EXPECT_DOUBLE_EQ(ch.pane.msMax, 31.0);
    // A selected overlay is removed through the pane, leaving no overlays.
    ch.pane.mOverlyDrawer(1)->mbSelected = true;
    EXPECT_TRUE(ch.pane.mRmvOverlyBySelected());
    EXPECT_EQ(ch.pane.mOverlyCount(), 0);
}

TEST(KChartDrawers, FourSlots)
{
    // Slot 0 holds the candles, so three more indicators fill the four slots.
    Chart ch;   // slot 0: the candles
    EXPECT_TRUE(ch.pane.mAddIndInGph(ditComm, QStringLiteral("MA")));
    EXPECT_TRUE(ch.pane.mAddIndInGph(ditComm, QStringLiteral("BOLL")));
    EXPECT_TRUE(ch.pane.mAddIndInGph(ditComm, QStringLiteral("BBI")));
    EXPECT_FALSE(ch.pane.mAddIndInGph(ditComm, QStringLiteral("SAR")));   // a fifth is ignored
    EXPECT_EQ(ch.pane.mIndCount(), 4);
    // mIndNames lists only indicator drawers, not the candle drawer.
    EXPECT_EQ(ch.pane.mIndNames(), (QStringList{"MA", "BOLL", "BBI"}));
    // A freed slot is filled first.
    EXPECT_TRUE(ch.pane.mRmvInd(QStringLiteral("BOLL")));
    EXPECT_FALSE(ch.pane.mRmvInd(QStringLiteral("BOLL")));
    EXPECT_TRUE(ch.pane.mAddIndInGph(ditComm, QStringLiteral("SAR")));
    EXPECT_EQ(ch.pane.mIndDrawer(2)->mstrName(), QStringLiteral("SAR"));
    // Removal by selection takes out the selected drawer in slot 3, which holds BBI.
    ch.pane.mIndDrawer(3)->mbSelected = true;
    EXPECT_TRUE(ch.pane.mRmvIndBySelected());
    EXPECT_FALSE(ch.pane.mHasInd(QStringLiteral("BBI")));
    // Changing the indicator replaces every drawer, including the candles: MACD lands in slot 0,
    // and no candle drawer is left.
    ch.pane.mChangeIndGph(ditComm, QStringLiteral("MACD"));
    EXPECT_EQ(ch.pane.mIndCount(), 1);
    EXPECT_EQ(ch.pane.mIndDrawer(0)->mstrName(), QStringLiteral("MACD"));
    EXPECT_EQ(ch.pane.mKLineDrawer(), nullptr);
    ch.pane.mClearIndGph();
    EXPECT_EQ(ch.pane.mIndCount(), 0);
}

TEST(KChartTitle, CrosshairValuesAndTitleOnlyRedraw)
{
    Chart ch(false);
    const TIndicator ind = lineIndicator(QStringLiteral("TST"), 0x0000FF00);   // TColor green
    std::vector<float> v;
    // Bar i gets 1.5 * i, so the last bar (39) shows 58.50 and bar 10 shows 15.00.
    for (int i = 0; i < 40; ++i) v.push_back(float(i) * 1.5f);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("TST"));
    // mSetResult gives the drawer a ready result, so no indicator engine is needed.
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(0))->mSetResult(&ind, lineResult(v));
    ch.draw();
    auto texts = [&] {
        QStringList t;
        for (const auto& p : ch.pane.mTitlePieces()) t << p.mText;
        return t;
    };
    // No crosshair: the last drawn bar.
    EXPECT_EQ(texts(), (QStringList{"TST(5) ", "V:58.50 "}));
    // The value piece is coloured with the line's colour.
    EXPECT_EQ(ch.pane.mTitlePieces()[1].mColor, 0xFF00FF00u);
    EXPECT_EQ(ch.pane.maTicks.size(), 3u);   // indicator panes: 3 ticks
    // The line is drawn in its colour.
    EXPECT_GT(ch.count(ch.pane.mCenterMainRect, 0xFF00FF00u), 100);

    const QImage before = ch.pane.mBitmap.copy();
    // The crosshair offset changes the title text at once, with no redraw.
    ch.geo.miBarIndex = 10;
    EXPECT_EQ(texts(), (QStringList{"TST(5) ", "V:15.00 "}));
    // mDrawTitle repaints only the title, which now differs from the earlier image; the centre and
    // the left scale are unchanged.
    ch.pane.mDrawTitle();
    const QRect t = ch.pane.mTopTitleRect;
    EXPECT_NE(ch.pane.mBitmap.copy(t), before.copy(t));
    EXPECT_GT(ch.count(t, 0xFFFF00FF) + ch.count(t, 0xFF00FF00u), 0);
    // Everything below the title is untouched.
    const QRect below(0, t.bottom() + 1, ch.pane.Width(), ch.pane.Height() - t.height());
    EXPECT_EQ(ch.pane.mBitmap.copy(below), before.copy(below));
    EXPECT_EQ(ch.pane.mBitmap.copy(ch.pane.mLeftScaleRect), before.copy(ch.pane.mLeftScaleRect));

    // The main title: name, period and adjustment, then the indicators.
    Chart m;
    // ctFront shows as 前复权 in the main title, after the day period's caption.
    m.view.miCQTag = ctFront;
    m.draw();
    const auto p = m.pane.mTitlePieces();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].mText, QStringLiteral("浦发银行"));
    EXPECT_EQ(p[1].mText, QStringLiteral("(日线,前复权)"));
}

TEST(KChartTitle, ButtonsAndHelpPage)
{
    Chart ch(false);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("KDJ"));
    // The help page URL is the server followed by "Web/<indicator name>.htm".
    ch.pane.mstrHelpServer = QStringLiteral("http://help.example:8080/");
    TAnalysisGraphics* closed = nullptr;
    QString url;
    ch.pane.mOnClose = [&](TAnalysisGraphics* g) { closed = g; };
    ch.pane.mOnQuestion = [&](TAnalysisGraphics*, const QString& u) { url = u; };
    // Clicks on a button's centre call its callback and return true; a title point off both
    // buttons returns false.
    EXPECT_TRUE(ch.pane.mClickTitle(ch.pane.mCloseButton.center()));
    EXPECT_EQ(closed, &ch.pane);
    EXPECT_TRUE(ch.pane.mClickTitle(ch.pane.mQuestionButtion.center()));
    EXPECT_EQ(url, QStringLiteral("http://help.example:8080/Web/KDJ.htm"));
    EXPECT_FALSE(ch.pane.mClickTitle(QPoint(100, 9)));
    EXPECT_FALSE(ch.pane.mCloseButton.intersects(ch.pane.mQuestionButtion));
    Chart m;
    // The main pane has no close button, so the rectangle is empty.
    EXPECT_TRUE(m.pane.mCloseButton.isNull());   // the main pane cannot be closed
    // mMarketIndexCode maps a security code to its market's index code by the code's prefix.
    EXPECT_EQ(TAnalysisGraphics::mMarketIndexCode(QStringLiteral("SH600000")), QStringLiteral("SH000001"));
    EXPECT_EQ(TAnalysisGraphics::mMarketIndexCode(QStringLiteral("SZ000001")), QStringLiteral("SZ399001"));
    EXPECT_EQ(TAnalysisGraphics::mMarketIndexCode(QStringLiteral("HK00700")), QStringLiteral("HKHSI"));
}

TEST(KChartIndicators, EngineLinesInAssistantPanes)
{
    // The indicator definitions are loaded from the file named by INDICATOR_XML; at least one must
    // be present.
    TZBInterface zb(QStringLiteral(INDICATOR_XML));
    ASSERT_GT(zb.count(), 0);
    for (const QString& name : {QStringLiteral("MACD"), QStringLiteral("KDJ"), QStringLiteral("VOL")}) {
        Chart ch(false, wave(200));
        ch.pane.mSetIndEngine(&zb);
        ch.pane.mAddIndInGph(ditComm, name);
        // mCalcBeforeDraw runs the engine on the 200 bars; the state and lines are then checked
        // after drawing.
        ch.pane.mCalcBeforeDraw();
        ch.pane.mDraw();
        const auto* d = static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(0));
        EXPECT_EQ(d->mState(), indRight) << name.toStdString();
        EXPECT_LT(ch.pane.msMin, ch.pane.msMax) << name.toStdString();
        EXPECT_GT(ch.pane.mTitlePieces().size(), 2u) << name.toStdString();
        // Lit pixels are those that are neither background black nor grid colour; more than 200
        // must be lit.
        int lit = 0;
        const QRect& c = ch.pane.mCenterMainRect;
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                lit += ch.px(x, y) != 0xFF000000u && ch.px(x, y) != kchart::kGridColor;
        EXPECT_GT(lit, 200) << name.toStdString();
        if (name == QStringLiteral("MACD") || name == QStringLiteral("VOL")) {
            // Stick indicators put the minimum at or below 0 and use the up colour for some
            // sticks.
            EXPECT_LE(ch.pane.msMin, 0.0);   // sticks stand on 0
            EXPECT_GT(ch.count(c, kchart::kUpColor), 0);
        }
    }
    // An unknown name draws nothing and does not break the pane.
    Chart ch(false);
    ch.pane.mSetIndEngine(&zb);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("NOSUCH"));
    ch.pane.mCalcBeforeDraw();
    ch.pane.mDraw();
    // An unknown name leaves the drawer in indNoIndError, and the pane still computes and draws.
    EXPECT_EQ(static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(0))->mState(), indNoIndError);
}

TEST(KChartIndicators, MainPaneRangeOnlyWidenedByBoll)
{
    Chart ch(true, {{10, 11, 9, 10}, {10, 12, 9, 11}, {11, 12, 10, 11.5f}});
    // The MA line sits at 50, far above the candles, yet the maximum stays at the candle high of
    // 12.
    const TIndicator ma = lineIndicator(QStringLiteral("MA"), 0xFFFFFF);
    const TIndicator boll = lineIndicator(QStringLiteral("BOLL"), 0x00FFFF);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("MA"));
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(1))->mSetResult(&ma, lineResult({50, 50, 50}));
    ch.draw();
    EXPECT_DOUBLE_EQ(ch.pane.msMax, 12.0);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("BOLL"));
    // The BOLL values 13 to 15 do widen the range, raising the maximum to 15.
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(2))->mSetResult(&boll, lineResult({13, 14, 15}));
    ch.draw();
    EXPECT_DOUBLE_EQ(ch.pane.msMax, 15.0);
    // "隐藏指标线": only the candles.
    ch.view.mbHideInd = true;
    ch.draw();
    EXPECT_EQ(ch.count(ch.pane.mCenterMainRect, 0xFFFFFF00u), 0);
    ch.view.mbHideInd = false;
    ch.draw();
    EXPECT_GT(ch.count(ch.pane.mCenterMainRect, 0xFFFFFF00u), 0);
}

TEST(KChartMarkers, MinesAndExRightsTags)
{
    Chart ch(true, wave(10));
    TInfoMines one;
    one.mDate = ch.bars[2].mTime;
    one.mMines.resize(1);
    TInfoMines three;
    // Mines are matched to bars by date alone, so a record 0.4 of a day after bar 5 still lands on
    // bar 5.
    three.mDate = ch.bars[5].mTime + 0.4;   // a time of day does not matter
    three.mMines.resize(3);
    ch.cmdt.mHistoryMines = {one, three};
    // The current mines give the third marker. It sits at the newest bar, 9, with mine index -1
    // instead of a history position.
    ch.cmdt.mCurrentMines.mMines.resize(2);
    TPower pw;
    pw.mDate = ch.bars[7].mTime;
    // A power record dated on bar 7 yields one ex-rights tag at bar 7, drawn in the up colour
    // inside the tag strip.
    pw.msGive = 0.3f;
    ch.cmdt.mpCommPower.mpPower = {pw};
    ch.draw();
    ASSERT_EQ(ch.pane.mMinePoints.size(), 3u);
    EXPECT_EQ(ch.pane.mMinePoints[0].miBarIndex, 2);
    EXPECT_EQ(ch.pane.mMinePoints[0].miMineIndex, 0);
    EXPECT_EQ(ch.pane.mMinePoints[1].miCount, 3);
    EXPECT_EQ(ch.pane.mMinePoints[2].miMineIndex, -1);   // the current day at the newest bar
    EXPECT_EQ(ch.pane.mMinePoints[2].miBarIndex, 9);
    for (const TMinePoint& m : ch.pane.mMinePoints) {
        // Each mine marker's rectangle is centred in the mine strip and shows mine-colour pixels
        // there.
        EXPECT_TRUE(ch.pane.mMainMineInfoRect.contains(m.mRect.center()));
        EXPECT_GT(ch.count(m.mRect & ch.pane.mMainMineInfoRect, kchart::kMineColor), 0);
    }
    ASSERT_EQ(ch.pane.maDrawedCQInfo.size(), 1u);
    EXPECT_EQ(ch.pane.maDrawedCQInfo[0].miBarIndex, 7);
    EXPECT_GT(ch.count(ch.pane.maDrawedCQInfo[0].mRect & ch.pane.mMainCQTagInfoRect, kchart::kUpColor), 0);

    // Week bars (dated on their last day): the tag goes to the week that
    // holds the date within the same month; no mines on week bars.
    for (int i = 0; i < 10; ++i) ch.bars[size_t(i)].mTime = day(2025, 1, 3) + 7 * i;   // Fridays
    // A Tuesday record, 2025-01-28, goes to the week bar dated 31 January, in the same month.
    ch.cmdt.mpCommPower.mpPower[0].mDate = day(2025, 1, 28);                           // Tuesday
    ch.view.miPeriod = kline::kPeriodWeek;
    ch.draw();
    EXPECT_TRUE(ch.pane.mMinePoints.empty());
    ASSERT_EQ(ch.pane.maDrawedCQInfo.size(), 1u);
    EXPECT_EQ(ch.pane.maDrawedCQInfo[0].miBarIndex, 4);   // the week ending 2025-01-31
    // On month bars every bar dated in January, bars 0 to 4, takes the tag.
    ch.view.miPeriod = kline::kPeriodMonth;
    ch.draw();
    EXPECT_EQ(ch.pane.maDrawedCQInfo.size(), 5u);          // the five January bars
    // A fund on day bars gets neither mine markers nor ex-rights tags.
    ch.cmdt.set_meCommType(ctFUND);
    ch.view.miPeriod = kline::kPeriodDay;
    ch.draw();
    EXPECT_TRUE(ch.pane.mMinePoints.empty());
    EXPECT_TRUE(ch.pane.maDrawedCQInfo.empty());
}

TEST(KChartTimeAxis, LabelTexts)
{
    // The bars carry only times, since the label text depends on nothing else.
    auto at = [](std::vector<TDateTime> t) {
        std::vector<TKLineInfo> b(t.size());
        for (size_t i = 0; i < t.size(); ++i) b[i].mTime = t[i];
        return b;
    };
    // h is one hour and mi one minute, as fractions of a day.
    const double h = 1.0 / 24, mi = h / 60;
    const auto days = at({day(2025, 1, 30), day(2025, 1, 31), day(2025, 2, 3)});
    const auto months = at({day(2025, 11, 28), day(2025, 12, 31), day(2026, 1, 30)});
    const auto min5 = at({day(2025, 3, 4) + 14 * h + 55 * mi, day(2025, 3, 4) + 15 * h, day(2025, 3, 5) + 9 * h + 35 * mi});
    const auto min1 = at({day(2025, 3, 4) + 10 * h + 59 * mi, day(2025, 3, 4) + 11 * h, day(2025, 3, 4) + 11 * h + 1 * mi});
    struct Case {
        const std::vector<TKLineInfo>* bars;
        int period;
        std::vector<QString> expect;
    } cases[] = {
        {&days, kline::kPeriodDay, {"2025/01", "", "02"}},
        {&days, kline::kPeriodWeek, {"2025/01", "", "02"}},
        {&months, kline::kPeriodMonth, {"2025/11", "", "2026"}},
        {&min5, kline::kPeriod5Min, {"03/04", "", "03/05"}},
        {&min1, kline::kPeriod1Min, {"03/04", "11:00", ""}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(TASTimeGraphics::mLabelText(*c.bars, i, c.period, i == 0), c.expect[size_t(i)])
                << c.period << " bar " << i;
}

TEST(KChartTimeAxis, LabelsUnderTheBarsWithoutOverlap)
{
    // A year of day bars: one label per month at the first bar of the month.
    std::vector<OHLC> v(250, OHLC{10, 11, 9, 10});
    Chart ch(true, v);
    std::vector<TKLineInfo> bars;
    for (int i = 0; i < 250; ++i) {
        TKLineInfo b = ch.bars[size_t(i)];
        // Bars are 1.4 calendar days apart, so 250 bars span about 350 days and more than ten
        // months.
        b.mTime = day(2025, 1, 2) + i * 1.4;
        bars.push_back(b);
    }
    ch.bars = bars;
    // Bar width 3 plus gap 1 gives a pitch of 4 px over a 1200 px pane.
    ch.geo.msBarSpace = 3;
    ch.geo.msBarOffset = 1;
    ch.pane.SetSize(1200, 300);
    TASTimeGraphics axis;
    axis.SetSize(1200, 20);
    axis.AssignCommodity(&ch.cmdt);
    axis.mSetViewData(&ch.view);
    // The axis takes its label x positions from the linked pane's bar centres.
    axis.mLinkGph = &ch.pane;
    const auto labels = axis.mCalcLabels();
    ASSERT_GE(labels.size(), 10u);
    EXPECT_EQ(labels[0].mText, QStringLiteral("2025/01"));
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].miX, int(std::lround(ch.pane.mIdx2X(labels[i].miBar))));
        if (i > 0) {
            // At this pitch the monthly labels stay more than 20 px apart.
            EXPECT_GT(labels[i].miX, labels[i - 1].miX + 20);
        }
    }
    // Packed bars: labels that would overlap are dropped.
    ch.geo.msBarSpace = 1;
    ch.geo.msBarOffset = 0.3f;
    const auto dense = axis.mCalcLabels();
    ASSERT_FALSE(dense.empty());
    EXPECT_LT(dense.size(), labels.size());
    for (size_t i = 1; i < dense.size(); ++i) EXPECT_GT(dense[i].miX, dense[i - 1].miX + 12);
    axis.mDraw();
    // A drawn label lights row 1 of the axis at its x position.
    EXPECT_NE(axis.mBitmap.pixel(dense[1].miX, 1), 0xFF000000u);

    // Dragging the axis reports the moves.
    int moved = 0;
    axis.mMouseDragEvent = [&](int dx) { moved += dx; };
    // Drag deltas are reported only while the button is down: +30, then -10, totals 20. The move
    // after release adds nothing.
    axis.mMouseDown(QPoint(100, 5));
    axis.mMouseMove(QPoint(130, 5));
    axis.mMouseMove(QPoint(120, 5));
    axis.mMouseUp(QPoint(120, 5));
    axis.mMouseMove(QPoint(300, 5));
    EXPECT_EQ(moved, 20);
}

TEST(KChartSelection, DashBlockDrawnAndCleared)
{
    Chart ch;
    ch.draw();
    const QImage clean = ch.pane.mBitmap.copy();
    // The block's left edge lies half a pitch left of bar 5's centre, and more than 20 pixels down
    // that column turn white.
    ch.pane.mDrawDashBlock(12, 5);
    EXPECT_TRUE(ch.pane.mHasDashBlock());
    const int left = int(std::floor(ch.pane.mIdx2X(5) - ch.pane.mGetBarSpacing() / 2));
    int white = 0;
    for (int y = ch.pane.mCenterMainRect.top(); y <= ch.pane.mCenterMainRect.bottom(); ++y)
        white += ch.px(left, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 20);
    // A full redraw keeps the block. Clearing it restores the image exactly as drawn before the
    // block.
    ch.pane.mDraw();   // redrawn with the block kept
    EXPECT_NE(ch.pane.mBitmap, clean);
    ch.pane.mClearDashBlock();
    EXPECT_FALSE(ch.pane.mHasDashBlock());
    EXPECT_EQ(ch.pane.mBitmap, clean);
}

TEST(KChartIndicators, EachDrawerOnItsOwnRangeWithoutCandles)
{
    // A volume-sized line and a small one share an assistant pane: each
    // spans the full height; the scale shows the first one's range.
    Chart ch(false, wave(3));
    const TIndicator big = lineIndicator(QStringLiteral("BIG"), 0x0000FF00);
    const TIndicator small = lineIndicator(QStringLiteral("SMALL"), 0x00FF0000);
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("BIG"));
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("SMALL"));
    // The lines differ in size by about six orders of magnitude, to show that each drawer maps its
    // own minimum to the bottom and its maximum to the top.
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(0))->mSetResult(&big, lineResult({1e6, 3e6, 2e6}));
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(1))->mSetResult(&small, lineResult({0.5f, -0.5f, 0}));
    ch.draw();
    const QRect& c = ch.pane.mCenterMainRect;
    const TQxIndDrawer* b = ch.pane.mIndDrawer(0);
    const TQxIndDrawer* s = ch.pane.mIndDrawer(1);
    EXPECT_NEAR(b->mY(ch.pane, 3e6), c.top(), 1e-6);
    EXPECT_NEAR(b->mY(ch.pane, 1e6), c.bottom(), 1e-6);
    EXPECT_NEAR(s->mY(ch.pane, 0.5), c.top(), 1e-6);
    EXPECT_NEAR(s->mY(ch.pane, -0.5), c.bottom(), 1e-6);
    // The scale and ticks come from the first drawer's range, from 1e6 to 3e6.
    EXPECT_DOUBLE_EQ(ch.pane.msMax, 3e6);
    EXPECT_DOUBLE_EQ(ch.pane.maTicks.back(), 1e6);

    // Picking: the line under the pointer is selected, the others not.
    const double x1 = ch.pane.mIdx2X(1);
    // A point 2 px off the small line selects that line. Picking another line deselects the first,
    // and picking empty space returns nullptr and clears every selection.
    EXPECT_EQ(ch.pane.mSelectAt(QPointF(x1, s->mY(ch.pane, -0.5) - 2)), s);
    EXPECT_TRUE(s->mbSelected);
    EXPECT_EQ(ch.pane.mSelectAt(QPointF(x1, b->mY(ch.pane, 3e6) + 1)), b);
    EXPECT_FALSE(s->mbSelected);
    EXPECT_EQ(ch.pane.mSelectAt(QPointF(x1, (c.top() + c.bottom()) / 2.0 + 7)), nullptr);
    EXPECT_FALSE(b->mbSelected);
    EXPECT_TRUE(ch.pane.mSelectAt(QPointF(x1, b->mY(ch.pane, 3e6))) != nullptr);
    EXPECT_TRUE(ch.pane.mRmvIndBySelected());
    EXPECT_EQ(ch.pane.mIndNames(), QStringList{"SMALL"});

    // A result handed in with short or missing tables draws what is valid.
    TIndResult ragged = lineResult({1, 2, 3});
    // Bar 1 gets NaN and bar 2 has no flag, so only bar 0 (value 1) is valid. The range collapses
    // onto it, and 1 maps to the top. The second line has no flags or type and is tolerated.
    ragged.maRetBool[0].resize(2);
    ragged.maRetVal.push_back({5, 6, 7});   // a second line without flags or type
    ragged.maRetVal[0][1] = std::numeric_limits<float>::quiet_NaN();
    static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(1))->mSetResult(&small, std::move(ragged));
    ch.draw();
    EXPECT_EQ(ch.pane.mIndDrawer(1)->mY(ch.pane, 1), c.top());   // only bar 0 counts

    // The candles are picked between their high and low.
    Chart m(true, {{10, 12, 8, 11}});
    m.draw();
    const QPointF onBar(m.pane.mIdx2X(0), m.pane.mVal2Y(9));
    // A point between the high and the low picks the candle drawer; 40 px to the side, more than a
    // pitch away, picks nothing.
    EXPECT_EQ(m.pane.mSelectAt(onBar), m.pane.mKLineDrawer());
    EXPECT_EQ(m.pane.mSelectAt(QPointF(onBar.x() + 40, onBar.y())), nullptr);
}

TEST(KChartIndicators, MarketIndexAsSecondSeries)
{
    TZBInterface zb(QStringLiteral(INDICATOR_XML));
    Chart ch(false, wave(120));
    ch.cmdt.set_mwExcPre(18515);   // "SH"
    ch.cmdt.set_mstrCode(QStringLiteral("600000"));
    ch.pane.mSetIndEngine(&zb);
    // This indicator needs the market index as a second series, so computing it asks for the index
    // through mOnMarketIndex.
    ch.pane.mAddIndInGph(ditComm, QStringLiteral("飞龙在天"));
    // The index falls while the security rises and falls.
    std::vector<OHLC> idx;
    // The index falls by 1 each bar, from 3000 down.
    for (int i = 0; i < 120; ++i) idx.push_back({3000.0f - i, 3001.0f - i, 2998.0f - i, 2999.0f - i});
    const auto indexBars = makeBars(idx);
    QStringList asked;
    // The callback is called with the index code and places the index bars in overlay slot 3,
    // where the calculation then reads them.
    ch.pane.mOnMarketIndex = [&](const QString& code) {
        asked << code;
        ch.view.mOverlyBars[3] = &indexBars;
    };
    ch.pane.mCalcBeforeDraw();
    EXPECT_EQ(asked, QStringList{"SH000001"});
    const auto* d = static_cast<TQxCommIndDrawer*>(ch.pane.mIndDrawer(0));
    ASSERT_EQ(d->mState(), indRight);
    ASSERT_GE(d->mResult().lineCount(), 2);
    const float withIndex = d->mResult().value(1, 119);
    EXPECT_LT(withIndex, 20.0f);   // a steadily falling market sits low
    // Without the index the second line is not the index's.
    ch.pane.mOnMarketIndex = nullptr;
    ch.view.mOverlyBars[3] = nullptr;
    ch.pane.mCalcBeforeDraw();
    EXPECT_NE(d->mResult().value(1, 119), withIndex);
}
