// Ex-rights adjustment of a private copy of the bars, and week/month bars
// of adjusted day bars.
#include "charts/kline/ExRights.h"
#include "model/KLinePeriod.h"
#include "model/Commodity.h"
#include "model/KLineBuild.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TDateTime serial(int y, int m, int d) { return TDateTime(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

TKLineInfo bar(TDateTime t, float price, int64_t vol = 100)
{
    TKLineInfo b;
    b.mTime = t;
    b.msOpen = price;
    b.msHigh = price + 1;
    b.msLow = price - 1;
    b.msClose = price;
    b.msAvg = price;
    b.mi64Volume = vol;
    b.mi64Amount = vol * 10;
    b.mcOpenInterest = 7;
    return b;
}

// Bars on the 2nd .. 9th of January 2024 (serials, one a day), price 13.
std::vector<TKLineInfo> days(float price = 13)
{
    std::vector<TKLineInfo> out;
    for (int d = 2; d <= 9; ++d) out.push_back(bar(serial(2024, 1, d), price));
    return out;
}

TPower bonus(TDateTime date, float give, float profit = 0, float pei = 0, float peiPrice = 0)
{
    TPower p;
    p.mDate = date;
    p.msGive = give;
    p.msProfit = profit;
    p.msPei = pei;
    p.msPeiPrice = peiPrice;
    return p;
}

}  // namespace

// 10-for-3 bonus on the 5th: forward divides earlier bars by 1.3, backward
// multiplies the bars from the 5th on by 1.3; the ex-date bar is raw forward
// and adjusted backward. Volumes, amounts and open interest never change.
TEST(ExRights, BonusForwardAndBackward)
{
    const std::vector<TKLineInfo> raw = days();
    for (TCQType mode : {ctFront, ctBack}) {
        std::vector<TKLineInfo> bars = raw;
        std::vector<TPower> powers{bonus(serial(2024, 1, 5), 0.3f)};
        EXPECT_EQ(kline::adjustBars(bars, powers, mode, 20240131), 1);
        for (size_t i = 0; i < bars.size(); ++i) {
            const bool before = bars[i].mTime < serial(2024, 1, 5);
            const double f = mode == ctFront ? (before ? 1 / 1.3 : 1) : (before ? 1 : 1.3);
            EXPECT_NEAR(bars[i].msClose, 13 * f, 1e-4) << "mode " << mode << " bar " << i;
            EXPECT_NEAR(bars[i].msOpen, 13 * f, 1e-4);
            EXPECT_NEAR(bars[i].msHigh, 14 * f, 1e-4);
            EXPECT_NEAR(bars[i].msLow, 12 * f, 1e-4);
            EXPECT_NEAR(bars[i].msAvg, 13 * f, 1e-4);
            EXPECT_EQ(bars[i].mi64Volume, raw[i].mi64Volume);
            EXPECT_EQ(bars[i].mi64Amount, raw[i].mi64Amount);
            EXPECT_EQ(bars[i].mcOpenInterest, raw[i].mcOpenInterest);
        }
        EXPECT_NEAR(powers[0].msMul, mode == ctFront ? 1 / 1.3 : 1.3, 1e-6);
        EXPECT_NEAR(powers[0].msAdd, 0, 1e-6);
    }
    std::vector<TKLineInfo> none = raw;
    std::vector<TPower> powers{bonus(serial(2024, 1, 5), 0.3f)};
    kline::adjustBars(none, powers, ctNone, 20240131);
    EXPECT_EQ(none[0].msClose, raw[0].msClose);
}

TEST(ExRights, RecordAfterTheMarketDateHasNoEffect)
{
    for (TCQType mode : {ctFront, ctBack}) {
        std::vector<TKLineInfo> bars = days();
        std::vector<TPower> powers{bonus(serial(2024, 1, 5), 0.3f)};
        EXPECT_EQ(kline::adjustBars(bars, powers, mode, 20240104), 0);
        for (const auto& b : bars) EXPECT_EQ(b.msClose, 13.0f);
    }
    // The record dated on the market date itself counts.
    std::vector<TKLineInfo> bars = days();
    std::vector<TPower> powers{bonus(serial(2024, 1, 5), 0.3f)};
    EXPECT_EQ(kline::adjustBars(bars, powers, ctFront, 20240105), 1);
    EXPECT_NEAR(bars[0].msClose, 10.0, 1e-4);
}

// Intraday bars: dates compare by whole days.
TEST(ExRights, IntradayBarsCompareByDay)
{
    std::vector<TKLineInfo> bars{bar(serial(2024, 1, 4) + 0.6, 13), bar(serial(2024, 1, 5) + 0.4, 13),
                                 bar(serial(2024, 1, 5) + 0.6, 13)};
    std::vector<TPower> powers{bonus(serial(2024, 1, 5) + 0.5, 0.3f)};
    kline::adjustBars(bars, powers, ctFront, 20240131);
    EXPECT_NEAR(bars[0].msClose, 10.0, 1e-4);
    EXPECT_EQ(bars[1].msClose, 13.0f);
    EXPECT_EQ(bars[2].msClose, 13.0f);
}

// A cash dividend of 0.5 on the 4th, then 3 bonus and 2 rights shares per
// ten at 5.00 on the 7th.
//   forward:  before the 4th (p - 0.5 + 1) / 1.5; 4th-6th (p + 1) / 1.5; from the 7th p
//   backward: before the 4th p; 4th-6th p + 0.5; from the 7th 1.5 p - 1 + 0.5
TEST(ExRights, ChainedEvents)
{
    const std::vector<TPower> events{bonus(serial(2024, 1, 4), 0, 0.5f),
                                     bonus(serial(2024, 1, 7), 0.3f, 0, 0.2f, 5)};
    const double p = 13;
    auto span = [](TDateTime t) { return t < serial(2024, 1, 4) ? 0 : t < serial(2024, 1, 7) ? 1 : 2; };
    const double front[3] = {(p - 0.5 + 1) / 1.5, (p + 1) / 1.5, p};
    const double back[3] = {p, p + 0.5, 1.5 * p - 0.5};
    for (TCQType mode : {ctFront, ctBack}) {
        std::vector<TKLineInfo> bars = days();
        std::vector<TPower> powers = events;
        EXPECT_EQ(kline::adjustBars(bars, powers, mode, 20240131), 2);
        for (const auto& b : bars)
            EXPECT_NEAR(b.msClose, (mode == ctFront ? front : back)[span(b.mTime)], 1e-4)
                << "mode " << mode << " day " << b.mTime;
        if (mode == ctFront) {
            EXPECT_NEAR(powers[0].msMul, 1 / 1.5, 1e-6);
            EXPECT_NEAR(powers[0].msAdd, 0.5 / 1.5, 1e-6);
            EXPECT_NEAR(powers[1].msMul, 1 / 1.5, 1e-6);
            EXPECT_NEAR(powers[1].msAdd, 1 / 1.5, 1e-6);
        } else {
            EXPECT_NEAR(powers[0].msMul, 1, 1e-6);
            EXPECT_NEAR(powers[0].msAdd, 0.5, 1e-6);
            EXPECT_NEAR(powers[1].msMul, 1.5, 1e-6);
            EXPECT_NEAR(powers[1].msAdd, -0.5, 1e-6);
        }
    }
    // Records out of date order give the same result.
    std::vector<TKLineInfo> bars = days();
    std::vector<TPower> swapped{events[1], events[0]};
    kline::adjustBars(bars, swapped, ctFront, 20240131);
    EXPECT_NEAR(bars[0].msClose, front[0], 1e-4);
}

class ExRightsSecurity : public ::testing::Test {
protected:
    void SetUp() override
    {
        exc.mcDate = 20240131;
        cmdt.setExcInfo(&exc);
        cmdt.set_meCommType(ctSTOCK);
        cmdt.mpCommPower.mpPower = {bonus(serial(2024, 1, 5), 0.3f)};
    }
    TExcInfo exc;
    TCommodity cmdt;
};

TEST_F(ExRightsSecurity, AdjustsAPrivateCopy)
{
    cmdt.mSetKLineAry(kline::kPeriodDay, days());
    const auto front = kline::adjustedBars(cmdt, kline::kPeriodDay, ctFront);
    ASSERT_EQ(front.size(), 8u);
    EXPECT_NEAR(front[0].msClose, 10.0, 1e-4);
    EXPECT_EQ(front[7].msClose, 13.0f);
    const auto back = kline::adjustedBars(cmdt, kline::kPeriodDay, ctBack);
    EXPECT_NEAR(back[7].msClose, 16.9, 1e-4);
    // The security's own bars stay raw.
    for (const auto& b : cmdt.mpKLineArys[kline::kPeriodDay]) EXPECT_EQ(b.msClose, 13.0f);
    EXPECT_EQ(kline::adjustedBars(cmdt, kline::kPeriodDay, ctNone)[0].msClose, 13.0f);
    // The exchange's date decides which records count.
    exc.mcDate = 20240104;
    EXPECT_EQ(kline::adjustedBars(cmdt, kline::kPeriodDay, ctFront)[0].msClose, 13.0f);
}

TEST_F(ExRightsSecurity, IndexesNeverAdjusted)
{
    cmdt.set_meCommType(ctINDEX);
    cmdt.mSetKLineAry(kline::kPeriodDay, days());
    cmdt.mSetKLineAry(kline::kPeriodWeek, kline::buildWeekBars(days()));
    for (TCQType mode : {ctFront, ctBack}) {
        for (const auto& b : kline::adjustedBars(cmdt, kline::kPeriodDay, mode)) EXPECT_EQ(b.msClose, 13.0f);
        for (const auto& b : kline::adjustedBars(cmdt, kline::kPeriodWeek, mode)) EXPECT_EQ(b.msOpen, 13.0f);
    }
}

// The view's week bars come from adjusted days; when the days reach further
// back than the weeks the security holds, the newest weeks are kept.
TEST_F(ExRightsSecurity, WeekBarsFromAdjustedDaysKeepTheNewest)
{
    std::vector<TKLineInfo> d;
    for (int day : {2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 16}) d.push_back(bar(serial(2024, 1, day), 13, day));
    cmdt.mSetKLineAry(kline::kPeriodDay, d);
    cmdt.mSetKLineAry(kline::kPeriodWeek,
                      kline::buildWeekBars(std::vector<TKLineInfo>(d.begin() + 4, d.end())));
    ASSERT_EQ(cmdt.mpKLineArys[kline::kPeriodWeek].size(), 2u);
    cmdt.mpCommPower.mpPower = {bonus(serial(2024, 1, 9), 0.3f)};
    const auto weeks = kline::adjustedBars(cmdt, kline::kPeriodWeek, ctFront);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].mTime, serial(2024, 1, 12));
    EXPECT_EQ(weeks[1].mTime, serial(2024, 1, 16));
    EXPECT_NEAR(weeks[0].msOpen, 10.0, 1e-4);      // Monday the 8th, before the event
    EXPECT_EQ(weeks[0].msClose, 13.0f);
    EXPECT_EQ(weeks[1].msOpen, 13.0f);
}

// The shared week builder with a bar limit keeps the newest weeks: a chart
// must never lose the current week when the day history is long.
TEST(KLineBuild, LimitedWeekMergeKeepsTheNewestWeeks)
{
    std::vector<TKLineInfo> d;
    for (int day : {2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 16}) d.push_back(bar(serial(2024, 1, day), float(day), day));
    const std::vector<TKLineInfo> weeks = kline::buildWeekBars(d, 2);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[1].mTime, serial(2024, 1, 16));
    EXPECT_EQ(weeks[1].msClose, 16.0f);
    EXPECT_EQ(weeks[0].mTime, serial(2024, 1, 12));
}

// Weeks of 2024: 1st-5th, 8th-12th (the 10th-12th holidays), 15th-19th
// (the 15th a holiday), then Monday the 22nd only; a bonus on Tuesday the 9th.
TEST(ExRightsWeeks, WeeksSplitByHolidaysFromAdjustedDays)
{
    std::vector<TKLineInfo> d;
    for (int day : {2, 3, 4, 5, 8, 9, 16, 17, 18, 19, 22}) d.push_back(bar(serial(2024, 1, day), 13, day));
    std::vector<TPower> powers{bonus(serial(2024, 1, 9), 0.3f)};
    std::vector<TKLineInfo> adjusted = d;
    kline::adjustBars(adjusted, powers, ctFront, 20240131);
    const std::vector<TKLineInfo> weeks = kline::buildWeekBars(adjusted);
    ASSERT_EQ(weeks.size(), 4u);
    EXPECT_EQ(weeks[0].mTime, serial(2024, 1, 5));
    EXPECT_EQ(weeks[1].mTime, serial(2024, 1, 9));
    EXPECT_EQ(weeks[2].mTime, serial(2024, 1, 19));
    EXPECT_EQ(weeks[3].mTime, serial(2024, 1, 22));
    EXPECT_EQ(weeks[1].mi64Volume, 8 + 9);
    // The week of the event opens on the adjusted Monday and closes raw.
    EXPECT_NEAR(weeks[1].msOpen, 10.0, 1e-4);
    EXPECT_EQ(weeks[1].msClose, 13.0f);
    EXPECT_NEAR(weeks[0].msHigh, 14 / 1.3, 1e-4);

    // Monday, then a holiday until the next Monday: that Monday still starts
    // a new week (weekday not lower, but 7 days on); so does the Tuesday after.
    std::vector<TKLineInfo> gap{bar(serial(2024, 1, 8), 1), bar(serial(2024, 1, 15), 2),
                                bar(serial(2024, 1, 23), 3)};
    EXPECT_EQ(kline::buildWeekBars(gap).size(), 3u);
}
