// Trend chart: minute indexing, layout, range and coordinate modes, and the
// drawing checked at the pixels that matter.
#include "charts/trend/TrendGraphics.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t kPrefixSH = 18515;

TTradeTime stockDay() { return TTradeTime{{{930, 1130}, {1300, 1500}}}; }

// A security with a minute array of `days` days; price(p) gives each
// minute's price (p counts over all days).
struct Fixture {
    TExcInfo exc;
    TTradeTime tt;
    TCommodity c;

    explicit Fixture(TTradeTime t = stockDay(), const QString& code = QStringLiteral("600000"),
                     TCommodityType type = ctSTOCK)
        : tt(std::move(t))
    {
        exc.mwPrefix = kPrefixSH;
        exc.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
        c.setExcInfo(&exc);
        c.setTradeTime(&tt);
        c.set_mwExcPre(kPrefixSH);
        c.set_mstrCode(code);
        c.set_mstrName(QStringLiteral("浦发银行"));
        c.set_meCommType(type);
        c.set_mbyPrec(2);
        c.set_msLastClose(10.0f);
        c.set_msNew(10.0f);
    }

    template <class F>
    void fill(int days, int count, F price)
    {
        const int per = tradeSlots(tt);
        c.MinAry.assign(size_t(days * per), TMinInfo{});
        c.MinTimes.clear();
        for (int d = 0; d < days; ++d) c.MinTimes.push_back(46000 + d);
        c.miTimeCount = days;
        c.miMinDays = days;
        c.miMinNum = count;
        for (int p = 0; p < count; ++p) {
            TMinInfo& m = c.MinAry[size_t(p)];
            m.msPrice = float(price(p));
            m.msAvgPrice = m.msPrice;
            m.mcNewVol = uint32_t(100 + p % 7);
        }
    }
};

// The chart set up the way the view does it.
void prepare(TTrendGraphics& g, TCommodity& c, int w, int h, int days = 1)
{
    g.SetSize(w, h);
    g.miDaysCount = uint8_t(days);
    g.AssignCommodity(&c);
    g.mCalcAllRects();
    g.mCalcXOffset();
    g.mCalcBeforeDraw();
    g.mCalcAllTimePoint();
    g.mDraw();
}

// Where two images differ: "" when equal, else the count and the first pixels.
std::string imageDiff(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return "sizes differ";
    if (a == b) return std::string();
    int n = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (++n <= 5)
                    first += QString::asprintf(" (%d,%d) %08x/%08x", x, y, a.pixel(x, y), b.pixel(x, y)).toStdString();
            }
    return n == 0 ? std::string() : std::to_string(n) + " pixels differ:" + first;
}

QRgb px(const QImage& img, double x, double y) { return img.pixel(int(std::lround(x)), int(std::lround(y))); }

// The colour within a pixel of (x, y): lines at fractional positions land on
// either neighbour.
bool near(const QImage& img, double x, double y, QRgb c)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.pixel(int(std::floor(x)) + dx, int(std::floor(y)) + dy) == c) return true;
    return false;
}

}  // namespace

TEST(TrendMinutes, GridLinesByHeightAndStyle)
{
    const struct { int h; int lines; } cases[] = {{200, 3}, {201, 5}, {300, 5}, {301, 7}, {400, 7}, {401, 11}};
    for (const auto& k : cases) {
        EXPECT_EQ(trend::gridLineCount(fsNormal, k.h), k.lines) << k.h;
        TTrendGraphics g;
        g.SetSize(600, k.h);
        EXPECT_EQ(g.miHorTrendLineCount, k.lines) << k.h;
    }
    EXPECT_EQ(trend::gridLineCount(fsSmall, 800), 3);
    EXPECT_EQ(trend::gridLineCount(fsHistory, 800), 3);
    TTrendGraphics g;
    g.SetSize(600, 401);
    g.SetSize(600, 300);
    EXPECT_FALSE(g.mCalcAllRects());   // unchanged count after the resize
    g.mBitmap = QImage(600, 500, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(g.mCalcAllRects());
}

TEST(TrendMinutes, MinuteWidthAndPositions)
{
    EXPECT_DOUBLE_EQ(trend::minuteWidth(481, 240, 1, false, 0), 2.0);
    EXPECT_DOUBLE_EQ(trend::minuteWidth(471, 240, 1, false, 0), 470.0 / 240);
    // Eight days: every point of every day, nothing dropped.
    EXPECT_DOUBLE_EQ(trend::minuteWidth(1929, 240, 8, false, 0), 1928.0 / (241 * 8 - 1));
    // Auction column of 10 minutes: 241 + 10 points.
    EXPECT_DOUBLE_EQ(trend::minuteWidth(252, 240, 1, true, 10), 1.0);
    EXPECT_EQ(trend::minuteWidth(0, 240, 1, false, 0), 0.0);
    EXPECT_EQ(trend::minuteWidth(100, 0, 1, false, 0), 0.0);

    // Through the chart: a trend area 481 px wide, 241 points 2 px apart.
    Fixture f;
    f.fill(1, 241, [](int) { return 10.0; });
    TTrendGraphics g;
    prepare(g, f.c, 68 + 481 + 1 + 58, 500);
    ASSERT_EQ(g.mCenterTrendRect.width(), 481);
    EXPECT_DOUBLE_EQ(g.msMinWidth, 2.0);
    EXPECT_DOUBLE_EQ(g.mXOfPoint(0), g.mCenterTrendRect.left() + 1);
    EXPECT_DOUBLE_EQ(g.mXOfPoint(240) - g.mXOfPoint(0), 480.0);
}

TEST(TrendMinutes, MinuteToClock)
{
    const TTradeTime tt = stockDay();
    const struct { int point; int clock; } cases[] = {
        {0, 930}, {1, 931}, {120, 1130}, {121, 1301}, {240, 1500}, {241, 930}, {362, 1301}};
    for (const auto& k : cases) EXPECT_EQ(trend::minuteToClock(tt, k.point), k.clock) << k.point;
    // A night fragment past midnight.
    const TTradeTime night{{{2100, 230}, {900, 1015}}};
    EXPECT_EQ(tradeMinutes(night), 330 + 75);
    EXPECT_EQ(trend::minuteToClock(night, 180), 2400 - 2400);   // 00:00
    EXPECT_EQ(trend::minuteToClock(night, 331), 901);
}

TEST(TrendMinutes, TimeMarks)
{
    const TTradeTime tt = stockDay();
    const auto marks = trend::timeMarks(tt, 2, 30);
    ASSERT_EQ(marks.size(), 20u);
    const int offsets[] = {0, 30, 60, 90, 120, 120, 150, 180, 210, 240};
    const int clocks[] = {930, 1000, 1030, 1100, 1130, 1130, 1330, 1400, 1430, 1500};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(marks[size_t(i)].miOffset, offsets[i]) << i;
        EXPECT_EQ(marks[size_t(i)].mwTime, clocks[i]) << i;
        EXPECT_EQ(marks[size_t(i)].mbFragEnd, i == 4 || i == 9) << i;
        EXPECT_EQ(marks[size_t(i)].miDayIndex, 0);
        EXPECT_EQ(marks[size_t(i + 10)].miOffset, offsets[i] + 241) << i;
        EXPECT_EQ(marks[size_t(i + 10)].miDayIndex, 1);
    }
    // Step of 60 for a long day; no marks without fragments.
    EXPECT_EQ(trend::timeMarks(TTradeTime{{{900, 2100}}}, 1, 60).size(), 13u);
    EXPECT_TRUE(trend::timeMarks(TTradeTime{}, 1, 30).empty());

    Fixture f;
    f.fill(1, 50, [](int) { return 10.0; });
    TTrendGraphics g;
    prepare(g, f.c, 800, 500);
    EXPECT_EQ(g.mCS, 30);
    EXPECT_EQ(g.mTimeMarks.size(), 10u);
    f.c.miMinDays = 2;   // fewer days present than asked: no marks
    g.mCalcAllTimePoint();
    EXPECT_TRUE(g.mTimeMarks.empty());
}

TEST(TrendMinutes, RatioTextIsSigned)
{
    const struct {
        double ratio;
        const char* text;
    } cases[] = {{-100.0, "-100%"}, {100.0000001, "100%"}, {-3.456, "-3.46%"}, {3.456, "3.46%"},
                 {0, "0.00%"},      {-0.004, "0.00%"},     {-0.006, "-0.01%"}, {150, "150.00%"}, {-150, "-150.00%"}};
    for (const auto& c : cases) EXPECT_EQ(trend::ratioText(c.ratio), QLatin1String(c.text)) << c.ratio;
}

TEST(TrendMinutes, FirstShownDaySkipsUndatedDays)
{
    Fixture f;
    f.fill(4, 4 * 241, [](int) { return 10.0; });
    EXPECT_EQ(trend::firstShownDay(f.c), 0);
    f.c.MinTimes[1] = 0;
    EXPECT_EQ(trend::firstShownDay(f.c), 2);
    f.c.miMinDays = 1;   // only the last day asked
    EXPECT_EQ(trend::firstShownDay(f.c), 3);
}

// --- range and coordinate modes -------------------------------------------------

TEST(TrendRange, FlatDayIsTenPercent)
{
    Fixture f;
    f.fill(1, 241, [](int) { return 10.0; });
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    const int half = g.mHalf();
    EXPECT_NEAR(half * g.msScale, 10.0, 1e-9);
    EXPECT_NEAR(g.mBase() + half * g.msUnit, 11.0, 1e-9);
    EXPECT_NEAR(g.mGetRatioFromHeiht(-half * g.msTrendInteverHeight), -10.0, 1e-9);
}

TEST(TrendRange, SymmetricAroundLastCloseAndTicks)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return 10.0 + (p == 100 ? 0.6 : 0) - (p == 200 ? 0.3 : 0); });
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    EXPECT_NEAR(g.msUnit * g.mHalf(), 0.6, 1e-6);
    EXPECT_NEAR(g.mGetPriceFromHeiht(0), 10.0, 1e-9);

    // A range under one tick per step is raised to whole ticks.
    Fixture t;
    t.fill(1, 241, [](int p) { return p == 5 ? 10.01 : 10.0; });
    TTrendGraphics g2;
    prepare(g2, t.c, 800, 600);
    EXPECT_NEAR(g2.msUnit, 0.01, 1e-9);
    EXPECT_NEAR(g2.msScale, 0.1, 1e-9);
}

TEST(TrendRange, NoMinutesUsesLimitsOrCappedHighLow)
{
    Fixture f;
    f.c.set_msHigh(20.0f);   // far above the cap
    f.c.set_msLow(9.5f);
    f.c.set_mi64Volume(5000);
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    EXPECT_NEAR(g.msHighPrice, 14.4, 1e-5);
    EXPECT_NEAR(g.msLowPrice, 9.5, 1e-5);
    EXPECT_EQ(g.mcMaxVol, 5000u);
    f.c.set_msAdvStop(11.0f);
    f.c.set_msDecStop(9.0f);
    g.mCalcBeforeDraw();
    EXPECT_NEAR(g.msHighPrice, 11.0, 1e-5);
    EXPECT_NEAR(g.msLowPrice, 9.0, 1e-5);
}

TEST(TrendRange, NoNanForZeroCloseMissingLimitsOrFlatDay)
{
    const TZSGraphCoord modes[] = {cordPrice, cordOcc, cordLimit};
    // A security with nothing at all: last close 0, no limits, no minutes.
    Fixture empty;
    empty.c.set_msLastClose(0);
    empty.c.set_msNew(0.01f);   // not a redemption code
    // A priced day against a last close of 0.
    Fixture zero;
    zero.fill(1, 241, [](int p) { return 5.0 + p * 0.01; });
    zero.c.set_msLastClose(0);
    zero.c.set_msNew(7.0f);
    // A flat day without limits.
    Fixture flat;
    flat.fill(1, 241, [](int) { return 10.0; });
    for (TCommodity* c : {&empty.c, &zero.c, &flat.c})
        for (TZSGraphCoord m : modes) {
            TTrendGraphics g;
            g.mCoordProperty = m;
            prepare(g, *c, 800, 600);
            EXPECT_TRUE(std::isfinite(g.msUnit) && g.msUnit > 0) << int(m);
            EXPECT_TRUE(std::isfinite(g.msScale)) << int(m);
            EXPECT_TRUE(std::isfinite(g.mCalcPriceHeight(c, 7.0))) << int(m);
            EXPECT_TRUE(std::isfinite(g.mGetRatioFromHeiht(30))) << int(m);
            EXPECT_TRUE(std::isfinite(g.mGetPriceFromHeiht(30))) << int(m);
        }
    // A zero close and a priced day centre the range on the day.
    TTrendGraphics g;
    prepare(g, zero.c, 800, 600);
    EXPECT_NEAR(g.msYesClose, (5.0 + 7.4) / 2, 1e-5);
}

TEST(TrendRange, WhatWidensTheRange)
{
    // Indexes: the average line counts too, a zero price stands for the last close.
    Fixture idx(stockDay(), QStringLiteral("000300"), ctINDEX);
    idx.fill(1, 241, [](int) { return 10.0; });
    idx.c.MinAry[7].msAvgPrice = 10.8f;
    idx.c.MinAry[8].msPrice = 0;
    TTrendGraphics g;
    prepare(g, idx.c, 800, 600);
    EXPECT_NEAR(g.msHighPrice, 10.8, 1e-5);
    EXPECT_NEAR(g.msLowPrice, 10.0, 1e-5);

    // Days before an undated day are not shown and do not count.
    Fixture two;
    two.fill(2, 2 * 241, [](int p) { return p < 241 ? 50.0 : 10.2; });
    two.c.MinTimes[0] = 0;
    TTrendGraphics g2;
    prepare(g2, two.c, 800, 600, 2);
    EXPECT_NEAR(g2.msHighPrice, 10.2, 1e-5);
    EXPECT_EQ(g2.FPointCount, 241);

    // Futures with open interest: its range feeds the open-interest line.
    Fixture fut(stockDay(), QStringLiteral("IF0001"), ctFUTURE);
    fut.exc.mwMarketAttr |= kMarketAttrOpenInterest;
    fut.fill(1, 241, [](int p) { return 10.0 + (p % 10) * 0.01; });
    for (int p = 0; p < 241; ++p) fut.c.MinAry[size_t(p)].mcOpenInterest = uint32_t(1000 + p);
    TTrendGraphics g3;
    prepare(g3, fut.c, 800, 600);
    EXPECT_EQ(g3.mcMaxCCVol, 1240u);
    EXPECT_EQ(g3.mcMinCCVol, 1000u);
    const QRect v = g3.mCenterVolRect;
    const double top = v.bottom() - 1 - g3.mCalcCCVolHeight(1240, v.height() - 2);
    EXPECT_TRUE(near(g3.mBitmap, g3.mXOfPoint(240), top, 0xFFC0C000u));
}

TEST(TrendRange, RedemptionCodeDrawsOnlyTheGrid)
{
    Fixture f;
    f.fill(1, 241, [](int) { return 10.0; });
    f.c.set_msLastClose(0);
    f.c.set_msNew(0);
    ASSERT_TRUE(f.c.mbIsRansom());
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    EXPECT_DOUBLE_EQ(g.msUnit, 0.1);
    EXPECT_EQ(g.msScale, 0);
    EXPECT_EQ(g.FPointCount, 0);
}

TEST(TrendRange, LimitAndFullModes)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return 10.0 + p * 0.001; });
    f.c.set_msAdvStop(11.0f);
    f.c.set_msDecStop(9.0f);
    TTrendGraphics g;
    g.mCoordProperty = cordLimit;
    prepare(g, f.c, 800, 600);
    EXPECT_NEAR(g.mBase() + g.mHalf() * g.msUnit, 11.0, 1e-5);   // top line is the limit
    EXPECT_NEAR(g.mHalf() * g.msScale, 10.0, 1e-4);
    g.mCoordProperty = cordOcc;
    g.mCalcBeforeDraw();
    EXPECT_NEAR(g.msMiddlePrice, 10.12, 1e-5);
    EXPECT_NEAR(g.mBase() + g.mHalf() * g.msUnit, 10.24, 1e-5);
    // The ratio of the middle line is its distance from the last close.
    EXPECT_NEAR(g.mGetRatioFromHeiht(0), 1.2, 1e-4);
}

TEST(TrendRange, Conversions)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return p < 100 ? 10.0 : 10.6; });
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    EXPECT_EQ(g.mCalcPriceHeight(&f.c, 0), 0);
    EXPECT_NEAR(g.mCalcPriceHeight(&f.c, 10.6), g.mHalf() * g.msTrendInteverHeight, 1e-3);
    // Clamped to half the trend height.
    f.c.MinAry[239].msPrice = 50;
    f.c.MinAry[240].msPrice = 1;
    EXPECT_NEAR(g.mGetPriceHeightOffset(239), g.mCenterTrendRect.height() / 2.0, 1e-9);
    EXPECT_NEAR(g.mGetPriceHeightOffset(240), -g.mCenterTrendRect.height() / 2.0, 1e-9);
    EXPECT_EQ(g.mGetPriceHeightOffset(-1), 0);
    EXPECT_EQ(g.mGetPriceHeightOffset(100000), 0);

    g.mcMaxVol = 200;
    EXPECT_DOUBLE_EQ(g.mCalcVolHeight(100, 80), 40);
    EXPECT_DOUBLE_EQ(g.mCalcVolHeight(900, 80), 80);
    g.mcMaxVol = 0;
    EXPECT_EQ(g.mCalcVolHeight(100, 80), 0);
    g.mcMinCCVol = 100;
    g.mcMaxCCVol = 300;
    EXPECT_DOUBLE_EQ(g.mCalcCCVolHeight(200, 80), 40);
    EXPECT_EQ(g.mCalcCCVolHeight(50, 80), 0);
    g.mcMinCCVol = 300;   // not below the maximum: counted from 0
    EXPECT_DOUBLE_EQ(g.mCalcCCVolHeight(150, 80), 40);
    g.mcMaxCCVol = g.mcMinCCVol = 0;
    EXPECT_EQ(g.mCalcCCVolHeight(150, 80), 0);
}

// --- drawing ----------------------------------------------------------------------

TEST(TrendDraw, LastCloseOnTheMiddleLine)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return p < 120 ? 10.0 : 10.5; });
    for (TZSGraphCoord m : {cordPrice, cordLimit}) {
        f.c.set_msAdvStop(11.0f);
        TTrendGraphics g;
        g.mCoordProperty = m;
        prepare(g, f.c, 800, 600);
        const QImage& img = g.mBitmap;
        const double midY = g.mMiddleY();
        // The price line lies on the middle line before noon ...
        EXPECT_EQ(px(img, g.mXOfPoint(60), midY), 0xFFC5C5C5u) << int(m);
        // ... and not after it, where the middle line shows its own colour.
        EXPECT_EQ(px(img, g.mXOfPoint(180), midY), 0xFF262626u) << int(m);
        const double y = midY - g.mCalcPriceHeight(&f.c, 10.5);
        EXPECT_TRUE(near(img, g.mXOfPoint(180), y, 0xFFC5C5C5u)) << int(m);
    }
}

TEST(TrendDraw, VolumeBarsAndColours)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return p == 10 ? 10.5 : p == 11 ? 10.2 : 10.0; });
    f.c.MinAry[10].mcNewVol = 1000;   // the largest: a full bar
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    EXPECT_EQ(g.mcMaxVol, 1000u);
    const QRect v = g.mCenterVolRect;
    const double bottom = v.bottom() - 1;
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(10), v.top() + 3, TVelupUtils::kGPColorUp));   // rose, full
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(11), bottom - 3, 0xFF53FFFFu));                 // fell
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(50), bottom - 3, 0xFFC5C5C5u));                 // unchanged
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(0) + 1, bottom - 3, TVelupUtils::kGPColorUp));  // first
    EXPECT_FALSE(near(g.mBitmap, g.mXOfPoint(50), v.top() + 3, 0xFFC5C5C5u));               // short bar
}

TEST(TrendDraw, OverlaysInSlotColoursAndScaled)
{
    Fixture f;
    f.fill(1, 241, [](int) { return 10.0; });
    Fixture o1, o2, o3;
    o1.fill(1, 241, [](int) { return 10.2; });
    o2.fill(1, 241, [](int) { return 9.8; });
    o3.c.set_msLastClose(20.0f);   // twice the main close: drawn at half its price
    o3.fill(1, 241, [](int p) { return p < 120 ? 20.0 : 20.8; });
    TTrendGraphics g;
    g.mbOverlying = true;
    g.mOverlyCommodities = {&o1.c, &o2.c, &o3.c};
    prepare(g, f.c, 800, 600);
    EXPECT_FLOAT_EQ(o3.c.msOverlyScale, 2.0f);
    EXPECT_FLOAT_EQ(o1.c.msOverlyScale, 1.0f);
    const double midY = g.mMiddleY();
    EXPECT_EQ(px(g.mBitmap, g.mXOfPoint(60), midY - g.mCalcPriceHeight(&o1.c, 10.2)), 0xFFFFE4B5u);
    EXPECT_EQ(px(g.mBitmap, g.mXOfPoint(60), midY - g.mCalcPriceHeight(&o2.c, 9.8)), 0xFF87CEEBu);
    // The third overlay's 20.8 against its close of 20 is +4%, at 10.4 here.
    const double y3 = midY - g.mCalcPriceHeight(&o3.c, 20.8);
    EXPECT_NEAR(y3, midY - g.mCalcPriceHeight(&f.c, 10.4), 1e-6);
    EXPECT_EQ(px(g.mBitmap, g.mXOfPoint(200), y3), 0xFFADFF2Fu);
    // The range took the overlays in: 10.4 is inside it.
    EXPECT_GE(g.msHighPrice, 10.4 - 1e-5);

    // A gap in the slots stops the overlays there.
    g.mOverlyCommodities = {&o1.c, nullptr, &o3.c};
    g.mCalcBeforeDraw();
    g.mDraw();
    EXPECT_NE(px(g.mBitmap, g.mXOfPoint(200), y3), 0xFFADFF2Fu);
}

TEST(TrendDraw, MainIndexRedGreenBarsAndAuction)
{
    Fixture f(stockDay(), QStringLiteral("000001"), ctINDEX);
    f.fill(1, 241, [](int) { return 3000.0; });
    f.c.set_msLastClose(3000.0f);
    f.c.MinAry[30].miUpDownPercent = 80;
    f.c.MinAry[40].miUpDownPercent = -80;
    f.c.AuctionAry.assign(11, TMinInfo{});
    f.c.AuctionAry[5].msPrice = 3030.0f;
    TTrendGraphics g;
    g.mbShowAuction = true;
    g.mTimeFrag = {915, 925};
    prepare(g, f.c, 800, 600);
    EXPECT_TRUE(g.mIsMainIndex());
    EXPECT_EQ(g.miAuctionMins, 10);
    const double midY = g.mMiddleY();
    const double quarter = g.mCenterTrendRect.height() / 4.0;
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(30), midY - 0.5 * quarter, TVelupUtils::kGPColorUp));
    EXPECT_TRUE(near(g.mBitmap, g.mXOfPoint(40), midY + 0.5 * quarter, TVelupUtils::kGPColorDown));
    EXPECT_FALSE(near(g.mBitmap, g.mXOfPoint(30), midY - 0.9 * quarter, TVelupUtils::kGPColorUp));
    // The auction column sits left of the first minute.
    EXPECT_DOUBLE_EQ(g.mXOfPoint(0), g.mCenterTrendRect.left() + 1 + 11 * g.msMinWidth);
    const double ax = g.mCenterTrendRect.left() + 1 + 5 * g.msMinWidth;
    EXPECT_TRUE(near(g.mBitmap, ax, midY - g.mCalcPriceHeight(&f.c, 3030.0), 0xFFC5C5C5u));
}

TEST(TrendDraw, LongDaysHaveNoPointLimit)
{
    // Eight days of a 23-hour market: 8 × 1381 points, more than any fixed table.
    Fixture f(TTradeTime{{{900, 800}}}, QStringLiteral("IF0001"), ctFUTURE);
    const int per = tradeSlots(f.tt);
    ASSERT_EQ(per, 1381);
    f.fill(8, 8 * per, [](int p) { return 10.0 + (p % 50) * 0.01; });
    TTrendGraphics g;
    prepare(g, f.c, 1920, 1080, 8);
    EXPECT_EQ(g.mCS, 60);
    EXPECT_EQ(g.FPointCount, 8 * per);
    EXPECT_EQ(g.FPricePoint.size(), size_t(8 * per));
    // The last point lies at the right end of the trend area.
    const QPointF last = g.FPricePoint.back();
    EXPECT_NEAR(last.x(), g.mCenterTrendRect.width(), 1e-6);
    EXPECT_TRUE(g.InPriceLine(last));
    EXPECT_TRUE(g.InAvgPriceLine(last));
}

TEST(TrendDraw, HitTests)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return 10.0 + p * 0.002; });
    for (auto& m : f.c.MinAry) m.msAvgPrice = 10.1f;
    TTrendGraphics g;
    prepare(g, f.c, 800, 600);
    const QPointF mid = (g.FPricePoint[100] + g.FPricePoint[101]) / 2;
    EXPECT_TRUE(g.InPriceLine(mid));
    EXPECT_FALSE(g.InPriceLine(mid + QPointF(0, 30)));
    const QPointF avg = g.GetAvgPricePointValue(50);
    EXPECT_TRUE(g.InAvgPriceLine(avg + QPointF(0.3, 1)));
    EXPECT_FALSE(g.InAvgPriceLine(avg + QPointF(0, 40)));
    EXPECT_TRUE(g.InVolume(QPointF(avg.x(), 999)));
    EXPECT_FALSE(g.InVolume(QPointF(g.FAvgPricePoint.back().x() + 5, 0)));
    EXPECT_EQ(g.GetAvgPricePointValue(-1), QPointF());
    g.SetAvgPricePointValue(3, QPointF(1, 2));
    EXPECT_EQ(g.GetAvgPricePointValue(3), QPointF(1, 2));
}

TEST(TrendDraw, NothingDrawnWithoutSecurityOrDays)
{
    TTrendGraphics g;
    g.SetSize(300, 300);
    g.mBitmap.fill(Qt::white);
    g.mDraw();
    EXPECT_EQ(g.mBitmap.pixel(150, 150), 0xFF000000u);

    Fixture f;
    f.fill(1, 241, [](int) { return 10.0; });
    f.c.miMinDays = 3;   // three days asked, one present
    prepare(g, f.c, 300, 300);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 300; x += 7) ASSERT_EQ(g.mBitmap.pixel(x, y), 0xFF000000u);
}

TEST(TrendDraw, TinySizesAndMissingTradeTime)
{
    Fixture f;
    f.fill(1, 241, [](int p) { return 10.0 + p * 0.01; });
    for (QSize size : {QSize(0, 0), QSize(5, 5), QSize(70, 40), QSize(130, 60)}) {
        TTrendGraphics g;
        prepare(g, f.c, size.width(), size.height());
        EXPECT_TRUE(std::isfinite(g.msMinWidth) && g.msMinWidth >= 0) << size.width();
        EXPECT_FALSE(g.InPriceLine(QPointF(1, 1)));
    }
    // A security without trading time keeps the defaults and draws nothing past them.
    TCommodity bare;
    TTrendGraphics g;
    prepare(g, bare, 400, 300);
    EXPECT_EQ(g.miTotalMins, 240);
    EXPECT_EQ(g.FPointCount, 0);
}

TEST(TrendDraw, StylesAndDynamicUpdateRender)
{
    Fixture f;
    f.fill(2, 241 + 100, [](int p) { return 10.0 + (p % 30) * 0.01; });
    for (TFrameStyle s : {fsNormal, fsMulti, fsSmall, fsHistory}) {
        TTrendGraphics g;
        g.mOwerFrameStyle = s;
        prepare(g, f.c, 640, 420, 2);
        EXPECT_EQ(g.miHorTrendLineCount, s == fsNormal || s == fsMulti ? 11 : 3);
        EXPECT_EQ(g.mCenterTitleRect.isEmpty(), s == fsSmall || s == fsHistory);
        // One more minute arrives: the update draws it.
        f.c.MinAry[341].msPrice = 10.9f;
        f.c.miMinNum = 342;
        g.mCalcBeforeDraw();
        g.mDrawDynUpdate();
        EXPECT_EQ(g.FPointCount, 342);
        f.c.miMinNum = 341;
    }
}

// A quote update redraws only the columns of the last minutes; the image must
// be the one a whole drawing gives, pixel for pixel, also when the lines lie
// at fractional positions, for overlays, the index bars, open interest and
// with the auction column shown.
TEST(TrendDraw, PartialUpdateGivesTheWholeDrawing)
{
    struct Case {
        const char* name;
        int w, h, days;
        TCommodityType type;
        const char* code;
        int overlays;
        bool auction;
        TZSGraphCoord coord = cordPrice;   // limit mode: lines cut at the top and bottom edges
    };
    const Case cases[] = {
        {"stock 1 day", 800, 600, 1, ctSTOCK, "600000", 0, false},
        {"integral minute width", 68 + 58 + 1 + 481, 500, 1, ctSTOCK, "600000", 1, false},
        {"8 days, three overlays", 1920, 1080, 8, ctSTOCK, "600000", 3, false},
        {"main index with bars", 1003, 700, 1, ctINDEX, "000001", 0, false},
        {"futures open interest", 777, 530, 2, ctFUTURE, "IF0001", 0, false},
        {"auction shown", 900, 640, 1, ctSTOCK, "600000", 2, true},
        {"limit mode, lines on the edges", 850, 560, 1, ctSTOCK, "600000", 1, false, cordLimit},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(stockDay(), QString::fromLatin1(k.code), k.type);
        if (k.type == ctFUTURE) f.exc.mwMarketAttr |= kMarketAttrOpenInterest;
        uint32_t seed = 12345;
        auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        const int per = tradeSlots(f.tt);
        const int startCount = (k.days - 1) * per + 60;
        // Prices within ±3% so that most updates keep the range.
        f.fill(k.days, startCount, [&](int p) { return p == 0 ? 10.3 : p == 1 ? 9.7 : 10.0 + (rnd() % 600) / 1000.0 - 0.3; });
        for (int p = 0; p < int(f.c.MinAry.size()); ++p) {
            f.c.MinAry[size_t(p)].mcNewVol = 5000 + rnd() % 5000;
            f.c.MinAry[size_t(p)].mcOpenInterest = 1000 + rnd() % 100;
            f.c.MinAry[size_t(p)].miUpDownPercent = int(rnd() % 200) - 100;
        }
        f.c.MinAry[0].mcNewVol = 20000;
        f.c.AuctionAry.assign(11, TMinInfo{});
        f.c.AuctionAry[3].msPrice = 10.05f;
        f.c.mbAuctionFinished = true;
        f.c.set_msAdvStop(10.1f);
        f.c.set_msDecStop(9.9f);
        std::array<Fixture, 3> ov;
        for (int i = 0; i < k.overlays; ++i) {
            ov[size_t(i)].c.set_msLastClose(5.0f * (i + 1));
            ov[size_t(i)].fill(1, 50, [&](int) { return 5.0 * (i + 1) * (1 + (int(rnd() % 40) - 20) / 1000.0); });
        }
        auto setup = [&](TTrendGraphics& g) {
            g.mbShowAuction = k.auction;
            g.mbOverlying = k.overlays > 0;
            g.mCoordProperty = k.coord;
            for (int i = 0; i < k.overlays; ++i) g.mOverlyCommodities[size_t(i)] = &ov[size_t(i)].c;
            prepare(g, f.c, k.w, k.h, k.days);
        };
        TTrendGraphics g, whole;
        setup(g);
        setup(whole);
        int partial = 0;
        for (int step = 0; step < 50; ++step) {
            // The last minute changes, or one to three minutes arrive; now
            // and then an overlay moves too, or a price leaves the range.
            const int adds = rnd() % 3 == 0 ? 0 : 1 + rnd() % 3;
            const int last = qMin(f.c.miMinNum + adds, int(f.c.MinAry.size())) - 1;
            for (int p = f.c.miMinNum - 1; p <= last; ++p) {
                TMinInfo& m = f.c.MinAry[size_t(p)];
                m.msPrice = float(10.0 + (rnd() % 600) / 1000.0 - 0.3);
                m.msAvgPrice = float(10.0 + (rnd() % 100) / 1000.0 - 0.05);
                m.mcNewVol = 1000 + rnd() % 9000;
                m.mcOpenInterest = 1000 + rnd() % 100;
                m.miUpDownPercent = int(rnd() % 200) - 100;
            }
            if (step % 17 == 16) f.c.MinAry[size_t(last)].msPrice = 10.0f + 0.4f + 0.01f * float(step);
            f.c.miMinNum = last + 1;
            if (k.overlays > 0 && step % 3 == 0) {
                TCommodity& o = ov[size_t(step % k.overlays)].c;
                o.miMinNum = qMin(o.miMinNum + 1, int(o.MinAry.size()));
                o.MinAry[size_t(o.miMinNum - 1)].msPrice = o.msLastClose() * float(1 + (int(rnd() % 40) - 20) / 1000.0);
            }
            g.mCalcBeforeDraw();
            g.mDrawDynUpdate();
            partial += g.mLastUpdateWasPartial() ? 1 : 0;
            whole.mCalcBeforeDraw();
            whole.mDraw();
            ASSERT_EQ(imageDiff(g.mBitmap, whole.mBitmap), "") << "step " << step << " partial "
                                                                << g.mLastUpdateWasPartial() << " from x "
                                                                << g.mLastDrawnRect().left();
        }
        // Most updates took the short way.
        EXPECT_GT(partial, 30);
    }
}

// A quote merged into today's minutes: a later minute is appended (skipped
// minutes repeat the last one without volume), the current one overwritten,
// anything else leaves the minutes alone.
TEST(TrendLive, QuoteMergedIntoTodaysMinutes)
{
    struct Case {
        const char* name;
        int day;              // quote date offset from the minutes' day
        int hh, mm, ss;
        float price;
        bool changed;
        int minNum;           // minutes held afterwards
    };
    const Case cases[] = {
        {"later minute after a gap", 0, 10, 2, 30, 10.3f, true, 34},
        {"the current minute", 0, 9, 58, 30, 10.2f, true, 30},
        {"an older minute", 0, 9, 50, 10, 10.4f, false, 30},
        {"the midday break", 0, 12, 0, 0, 10.4f, false, 30},
        {"another day", 1, 10, 2, 30, 10.4f, false, 30},
        {"no price", 0, 10, 2, 30, 0.0f, false, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.fill(1, 30, [](int) { return 10.0; });
        for (int p = 0; p < 30; ++p) f.c.MinAry[size_t(p)].mi64Volume = 1000 * (p + 1);
        f.c.set_mTime(46000 + k.day + (k.hh * 3600 + k.mm * 60 + k.ss) / 86400.0);
        f.c.set_msNew(k.price);
        f.c.set_mi64Volume(31000 + 500);
        const std::vector<TMinInfo> before = f.c.MinAry;
        EXPECT_EQ(trend::mergeQuote(f.c), k.changed);
        EXPECT_EQ(f.c.miMinNum, k.minNum);
        if (!k.changed) {
            for (size_t p = 0; p < before.size(); ++p) ASSERT_EQ(f.c.MinAry[p].msPrice, before[p].msPrice) << p;
            continue;
        }
        const TMinInfo& m = f.c.MinAry[size_t(k.minNum - 1)];
        EXPECT_FLOAT_EQ(m.msPrice, k.price);
        EXPECT_EQ(m.mi64Volume, 31500);
        if (k.minNum == 34) {
            for (int p = 30; p < 33; ++p) {
                EXPECT_FLOAT_EQ(f.c.MinAry[size_t(p)].msPrice, 10.0f) << p;
                EXPECT_EQ(f.c.MinAry[size_t(p)].mcNewVol, 0u) << p;
            }
            EXPECT_EQ(m.mcNewVol, 31500u - 30000u);
        } else {
            EXPECT_EQ(m.mcNewVol, 31500u - 29000u);   // against the minute before
        }
    }
}

// --- the base layer -------------------------------------------------------------

namespace {
struct ProbeGraphic : TQxBaseGraphic {
    int draws = 0;
    QPointF origin;
    void DoDraw() override
    {
        ++draws;
        origin = FGraphics->transform().map(QPointF(0, 0));
    }
};
}  // namespace

TEST(QxBaseGraphic, DrawTranslatesAndNeedsSecurity)
{
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    ProbeGraphic l;
    l.SetGraphics(&p);
    l.SetRect(QRect(10, 20, 30, 40));
    EXPECT_EQ(l.RelativeRect(), QRect(0, 0, 30, 40));
    l.Draw();
    EXPECT_EQ(l.draws, 0);
    TCommodity c;
    l.AssignCommodity(&c);
    l.Draw();
    EXPECT_EQ(l.draws, 1);
    EXPECT_EQ(l.origin, QPointF(10, 20));
    EXPECT_EQ(p.transform().map(QPointF(0, 0)), QPointF(0, 0));   // translated back
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_EQ(l.GetChilds(0), nullptr);
    try {
        l.Add(nullptr);
        FAIL() << "Add must throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "不支持该方法");
    }
    EXPECT_THROW(l.Remove(nullptr), std::logic_error);
}
