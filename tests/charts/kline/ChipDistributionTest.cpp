// Chip distribution on small hand-computed fixtures: one bar's triangle,
// the window and the end bar, a turnover of 100 % and more, a long window at
// high turnover, a flat or empty window, and the figures block.
#include "charts/kline/ChipDistribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

TKLineInfo bar(float low, float high, float avg, int64_t vol, float close = 0)
{
    TKLineInfo b;
    b.mTime = 46000;
    b.msLow = low;
    b.msHigh = high;
    b.msOpen = avg;
    b.msAvg = avg;
    b.msClose = close > 0 ? close : avg;
    b.mi64Volume = vol;
    return b;
}

chip::TResult run(const std::vector<TKLineInfo>& bars, int end, int64_t floatIssued = 100000)
{
    chip::TInput in;
    in.mBars = bars.data();
    in.miCount = int(bars.size());
    in.miEnd = end;
    in.mi64FloatIssued = floatIssued;
    in.msVMin = 0;
    in.msVMax = 1000;
    return chip::Compute(in);
}

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(ChipDistribution, OneBarLaysASymmetricTriangleOfItsVolumeOverTheFactor)
{
    // Float 100000 shares: a turnover base of 1000; volume 100 is a rate of
    // 0.001, so P = 0.999. Range 9.00 ... 10.00: 40 buckets per cent, the
    // low in bucket 0, the high in 3999 (4000 clamped), the average 9.50 in 2000.
    const chip::TResult r = run({bar(9.0f, 10.0f, 9.5f, 100)}, 1);
    ASSERT_TRUE(r.mbExists);
    EXPECT_DOUBLE_EQ(r.msLow, 9.0);
    EXPECT_DOUBLE_EQ(r.msHigh, 10.0);
    EXPECT_NEAR(r.msDP, 0.00025, 1e-12);
    const std::vector<double>& cb = r.mRec.mpaCB;
    ASSERT_EQ(cb.size(), 4000u);
    // w = 2 × 100 / 4000 / 2000 / 0.999 on both sides.
    const double w = 2.0 * 100 / 4000 / 2000 / 0.999;
    EXPECT_NEAR(cb[0], 0, 1e-15);
    EXPECT_NEAR(cb[1000], 1000 * w, 1e-12);
    EXPECT_NEAR(cb[2000], 2000 * w, 1e-12);   // the peak
    EXPECT_NEAR(cb[3999], 1 * w, 1e-12);
    EXPECT_NEAR(r.mRec.msNowHSNum, 100 / 0.999, 1e-9);
    EXPECT_NEAR(sum(cb), r.mRec.msNowHSNum, 1e-9);
    EXPECT_NEAR(r.maVals[2], 9.5, 0.0005);
    EXPECT_NEAR(*chip::ProfitRatio(r, 10.0), 100, 1e-9);
    EXPECT_NEAR(*chip::ProfitRatio(r, 9.5), 50, 0.1);
}

TEST(ChipDistribution, AverageInTheLowsBucketKeepsTotalEqualToTheWeights)
{
    // No rising side: the weights sum to volume × (M + 1) / M / P, and so
    // must the total, else the profit ratio at the high exceeds 100 %.
    const chip::TResult r = run({bar(9.0f, 10.0f, 9.0f, 100)}, 1);
    ASSERT_TRUE(r.mbExists);
    EXPECT_NEAR(r.mRec.msNowHSNum, 100.0 * 4001 / 4000 / 0.999, 1e-9);
    EXPECT_NEAR(sum(r.mRec.mpaCB), r.mRec.msNowHSNum, 1e-9);
    EXPECT_LE(*chip::ProfitRatio(r, 10.0), 100 + 1e-9);
    // Low, high and average in one bucket: 2 × volume / P in it, and in the total.
    const chip::TResult one = run({bar(9.0f, 10.0f, 9.5f, 100), bar(9.5f, 9.5f, 9.5f, 100)}, 2);
    ASSERT_TRUE(one.mbExists);
    const double p2 = 0.999 * 0.999;
    EXPECT_NEAR(one.mRec.mpaCB[2000] - 2000 * (2.0 * 100 / 4000 / 2000 / 0.999), 2 * 100 / p2, 1e-9);
    EXPECT_NEAR(one.mRec.msNowHSNum, 100 / 0.999 + 2 * 100 / p2, 1e-9);
}

TEST(ChipDistribution, OnlyBarsOfTheWindowBeforeTheEndCount)
{
    // Bar 0 lies far above the others. With the end at 1501 the 1500-bar
    // window starts at bar 1 and leaves it out; with the end at 1500 it is in.
    std::vector<TKLineInfo> bars{bar(20.0f, 30.0f, 25.0f, 100)};
    for (int i = 0; i < 1500; ++i) bars.push_back(bar(9.0f, 10.0f, 9.5f, 100));
    EXPECT_DOUBLE_EQ(run(bars, 1501).msHigh, 10.0);
    EXPECT_DOUBLE_EQ(run(bars, 1500).msHigh, 30.0);
    // The end bar itself is not used: bar 1 is beyond an end of 1.
    EXPECT_DOUBLE_EQ(run(bars, 1).msLow, 20.0);
    // A stale end beyond the bars is clamped to them.
    const chip::TResult stale = run(bars, 5000);
    EXPECT_EQ(stale.miEnd, 1501);
    EXPECT_DOUBLE_EQ(stale.msHigh, 10.0);
}

TEST(ChipDistribution, TurnoverOfAHundredPercentAndMoreReplacesOlderChips)
{
    // The second bar trades twice the float (rate 2): without the clamp the
    // factor turns negative and the bar is lost.
    const chip::TResult r = run({bar(9.0f, 10.0f, 9.8f, 100), bar(9.0f, 10.0f, 9.2f, 200000)}, 2);
    ASSERT_TRUE(r.mbExists);
    EXPECT_TRUE(std::isfinite(r.mRec.msNowHSNum));
    EXPECT_GT(r.mRec.msNowHSNum, 0);
    // Nearly every chip is the second bar's: the median of its triangle
    // (9.00 ... 10.00, peak 9.20) is 10 − sqrt(0.8 / 2) = 9.368; the first
    // bar alone would give 9.632.
    EXPECT_NEAR(r.maVals[2], 10 - std::sqrt(0.4), 0.005);
    EXPECT_NEAR(*chip::ProfitRatio(r, 10.0), 100, 1e-9);
}

TEST(ChipDistribution, LongWindowAtHalfTurnoverStaysFinite)
{
    // 1500 bars at 50 % turnover: P = 2^-1500 would underflow.
    std::vector<TKLineInfo> bars;
    for (int i = 0; i < 1500; ++i) {
        const float mid = 10.0f + float(std::sin(i / 50.0));
        bars.push_back(bar(mid - 0.3f, mid + 0.3f, mid, 50000));
    }
    const chip::TResult r = run(bars, 1500);
    ASSERT_TRUE(r.mbExists);
    EXPECT_TRUE(std::isfinite(r.mRec.msNowHSNum));
    for (double w : r.mRec.mpaCB) ASSERT_TRUE(std::isfinite(w));
    for (double v : r.maVals) EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(r.maVals[0], r.maVals[2]);
    EXPECT_LE(r.maVals[2], r.maVals[4]);
    // Half of the chips turn over each bar: the last bar's range holds most.
    const double last = bars.back().msAvg;
    EXPECT_NEAR(r.maVals[2], last, 0.35);
    const double ratio = *chip::ProfitRatio(r, r.msHigh);
    EXPECT_NEAR(ratio, 100, 1e-6);
}

TEST(ChipDistribution, FlatEmptyOrFloatlessWindowsHaveNoDistribution)
{
    EXPECT_FALSE(run({bar(10.0f, 10.0f, 10.0f, 100), bar(10.0f, 10.0f, 10.0f, 300)}, 2).mbExists);
    // Suspended bars: no volume (and no prices).
    EXPECT_FALSE(run({bar(0, 0, 0, 0), bar(9.0f, 10.0f, 9.5f, 0)}, 2).mbExists);
    EXPECT_FALSE(run({bar(9.0f, 10.0f, 9.5f, 100)}, 1, 99).mbExists);   // fewer than 100 float shares
    EXPECT_FALSE(run({bar(9.0f, 10.0f, 9.5f, 100)}, 0).mbExists);
    // The figures then show the labels and the date only.
    const auto rows = chip::Figures(run({bar(10.0f, 10.0f, 10.0f, 100)}, 1), 46000, 10, 10, false, true);
    EXPECT_EQ(rows[0].mstrValue, "2025/12/09");
    for (int i = 1; i < 8; ++i) EXPECT_TRUE(rows[size_t(i)].mstrValue.isEmpty()) << i;
}

TEST(ChipDistribution, FiguresScaleBothConcentrationsByAHundred)
{
    const chip::TResult r = run({bar(9.0f, 10.0f, 9.5f, 100)}, 1);
    ASSERT_TRUE(r.mbExists);
    const auto rows = chip::Figures(r, 46000.5, 9.5, 10.0, true, true);
    EXPECT_EQ(rows[0].mstrValue, "12/09 12:00");
    EXPECT_EQ(rows[1].mstrValue, QString::asprintf("%.3f", r.maVals[2]));
    EXPECT_EQ(rows[3].mstrValue, "100.00%");
    const double p5 = r.maVals[0], p15 = r.maVals[1], p85 = r.maVals[3], p95 = r.maVals[4];
    EXPECT_EQ(rows[5].mstrValue, QString::asprintf("%.2f%%", (p95 - p5) * 100 / (p95 + p5)));
    EXPECT_EQ(rows[7].mstrValue, QString::asprintf("%.2f%%", (p85 - p15) * 100 / (p85 + p15)));
    // A symmetric triangle: the 70 % range is narrower than the 90 % one.
    EXPECT_LT((p85 - p15), (p95 - p5));
    EXPECT_EQ(rows[4].mstrValue, QString::asprintf("%.3f-%.3f元", p5, p95));
}

}  // namespace
