// Interval statistics on a 5-bar fixture: figures and units, the start at
// the first bar, "--" for non-positive denominators, comparisons matched by
// date for day bars and by time for intraday bars, and the refused end moves.
#include "charts/kline/IntervalStats.h"

#include <gtest/gtest.h>

namespace {

TKLineInfo bar(TDateTime t, float o, float h, float l, float c, int64_t vol, int64_t amt)
{
    TKLineInfo b;
    b.mTime = t;
    b.msOpen = o;
    b.msHigh = h;
    b.msLow = l;
    b.msClose = c;
    b.mi64Volume = vol;
    b.mi64Amount = amt;
    return b;
}

const std::vector<TKLineInfo> kFive = {
    bar(46000, 10.0f, 10.5f, 9.8f, 10.2f, 1000, 10200000),
    bar(46001, 10.2f, 11.0f, 10.1f, 10.8f, 3000, 32400000),
    bar(46002, 10.8f, 11.2f, 10.4f, 10.5f, 2000, 21000000),
    bar(46003, 10.5f, 10.6f, 9.5f, 9.6f, 5000, 48000000),
    bar(46004, 9.6f, 10.0f, 9.4f, 9.9f, 4000, 39600000),
};

TEST(IntervalStats, FiguresOfTheMiddleBarsAndFromTheFirstBar)
{
    const istat::TResult r = istat::Calc(kFive, 1, 3, 100000);
    EXPECT_FLOAT_EQ(r.msStartPrice, 10.2f);   // close of the bar before
    EXPECT_FLOAT_EQ(r.msEndPrice, 9.6f);
    EXPECT_FLOAT_EQ(r.msHighPrice, 11.2f);
    EXPECT_FLOAT_EQ(r.msLowPrice, 9.5f);
    EXPECT_NEAR(r.msAvgPrice, (10.8 + 10.5 + 9.6) / 3, 1e-5);
    EXPECT_NEAR(r.msUpDown, -0.6, 1e-5);
    EXPECT_NEAR(*r.msUpDownRatio, -0.6 / 10.2 * 100, 1e-4);
    EXPECT_NEAR(*r.msSwingPercent, (11.2 - 9.5) / 9.5 * 100, 1e-4);
    EXPECT_EQ(r.mi64Volume, 10000);
    EXPECT_EQ(r.mi64Amount, 101400000);
    EXPECT_NEAR(r.msTurnover, 10.0, 1e-9);
    EXPECT_EQ(istat::SignedText(r.msUpDownRatio), "-5.88%");
    EXPECT_EQ(istat::VolumeText(r.mi64Volume), "1.00万");
    EXPECT_EQ(istat::AmountText(r.mi64Amount), "1.01亿");

    // From the very first bar the start is its open; no share count: 0 turnover.
    const istat::TResult f = istat::Calc(kFive, 0, 1, 0);
    EXPECT_FLOAT_EQ(f.msStartPrice, 10.0f);
    EXPECT_EQ(istat::SignedText(f.msUpDownRatio), "+8.00%");
    EXPECT_EQ(f.msTurnover, 0);
}

TEST(IntervalStats, UnitsAndNonPositiveDenominators)
{
    struct Case { int64_t v; const char* vol; const char* amt; };
    const Case cases[] = {
        {999, "999", "999"},
        {1000, "0.10万", "0.10万"},
        {9999999, "1000.00万", "1000.00万"},
        {10000000, "0.10亿", "0.10亿"},
        {100000000000LL, "1000.00亿", "0.10万亿"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(istat::VolumeText(c.v), c.vol);
        EXPECT_EQ(istat::AmountText(c.v), c.amt);
    }
    // A zero start (no open on the first bar) and a zero low give "--", not inf.
    std::vector<TKLineInfo> bars = kFive;
    bars[0].msOpen = 0;
    bars[0].msLow = 0;
    const istat::TResult r = istat::Calc(bars, 0, 2, 0);
    EXPECT_EQ(istat::SignedText(r.msUpDownRatio), "--");
    EXPECT_FALSE(r.msSwingPercent.has_value());
    EXPECT_EQ(istat::SignedText(0.0), "0.00%");
}

TEST(IntervalStats, ComparisonsMatchDayBarsByDateAndIntradayBarsByTime)
{
    // The index's day bars carry a time of day (15:00); the security's do not.
    std::vector<TKLineInfo> index;
    for (int i = 0; i < 5; ++i) index.push_back(bar(46000 + i + 0.625, 100.f + i, 0, 0, 101.f + i, 0, 0));
    const auto byDate = istat::CompareRatio(index, 0, kFive[1].mTime, kFive[3].mTime, true);
    ASSERT_TRUE(byDate.has_value());
    EXPECT_NEAR(*byDate, (104.0 - 101.0) / 101.0 * 100, 1e-6);
    EXPECT_FALSE(istat::CompareRatio(index, 0, kFive[1].mTime, kFive[3].mTime, false).has_value());
    // Intraday: exact times; a missing bar drops the comparison.
    std::vector<TKLineInfo> mins{bar(46000.4, 10.f, 0, 0, 10.5f, 0, 0), bar(46000.5, 10.5f, 0, 0, 11.f, 0, 0)};
    EXPECT_NEAR(*istat::CompareRatio(mins, 0, 46000.4, 46000.5, false), 10.0, 1e-6);
    EXPECT_FALSE(istat::CompareRatio(mins, 0, 46000.4, 46000.6, false).has_value());
    EXPECT_FALSE(istat::CompareRatio(mins, 1, 46000.4, 46000.5, false).has_value());   // searched from bar 1
    mins[0].msOpen = 0;
    EXPECT_FALSE(istat::CompareRatio(mins, 0, 46000.4, 46000.5, false).has_value());
}

TEST(IntervalStats, EndButtonsRefuseMovesThatEmptyOrLeaveTheRange)
{
    using istat::Move;
    EXPECT_EQ(Move(istat::mvStartLeft, 1, 3, 4), std::make_pair(0, 3));
    EXPECT_FALSE(Move(istat::mvStartLeft, 0, 3, 4));
    EXPECT_FALSE(Move(istat::mvStartRight, 2, 3, 4));
    EXPECT_FALSE(Move(istat::mvEndLeft, 2, 3, 4));
    EXPECT_EQ(Move(istat::mvEndRight, 2, 3, 4), std::make_pair(2, 4));
    EXPECT_FALSE(Move(istat::mvEndRight, 2, 4, 4));
}

}  // namespace
