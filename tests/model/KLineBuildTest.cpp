// Week and month bars built from day bars.
#include "model/KLineBuild.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TDateTime serial(const QDate& d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

TKLineInfo day(const QDate& d, float open, float high, float low, float close, int64_t vol)
{
    TKLineInfo b;
    // Adds 8/24 of a day, so each bar sits at 08:00 and grouping must go by the date part rather
    // than by an exact day boundary.
    b.mTime = serial(d) + 8.0 / 24;
    b.msOpen = open;
    b.msHigh = high;
    b.msLow = low;
    b.msClose = close;
    // Average equals open, amount is ten times volume and open interest equals volume, so every
    // merged field can be traced back to the day it came from.
    b.msAvg = open;
    b.mi64Volume = vol;
    b.mi64Amount = vol * 10;
    b.mcOpenInterest = uint32_t(vol);
    return b;
}

}  // namespace

TEST(KLineBuild, WeekdayNumbersStartOnSunday)
{
    // Numbers run from Sunday as 1 to Saturday as 7, and a fraction of a day (noon on Monday) does
    // not change the date's number.
    EXPECT_EQ(kline::dayOfWeek(serial(QDate(2026, 12, 13))), 1);   // Sunday
    EXPECT_EQ(kline::dayOfWeek(serial(QDate(2026, 12, 14)) + 0.5), 2);
    EXPECT_EQ(kline::dayOfWeek(serial(QDate(2026, 12, 19))), 7);
}

TEST(KLineBuild, DaysMergeIntoWeeksAndMonths)
{
    // Thu 26 Nov, Fri 27 Nov | Mon 30 Nov | Tue 1 Dec, Wed 2 Dec (same week as 30 Nov)
    const std::vector<TKLineInfo> days = {
        day(QDate(2026, 11, 26), 10, 11, 9, 10.5f, 100), day(QDate(2026, 11, 27), 10.5f, 12, 10, 11, 200),
        day(QDate(2026, 11, 30), 11, 11.5f, 8, 9, 300), day(QDate(2026, 12, 1), 9, 10, 8.5f, 9.5f, 400),
        day(QDate(2026, 12, 2), 9.5f, 13, 9, 12, 500)};
    const auto weeks = kline::buildWeekBars(days);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_FLOAT_EQ(weeks[0].msOpen, 10);
    EXPECT_FLOAT_EQ(weeks[0].msHigh, 12);
    EXPECT_FLOAT_EQ(weeks[0].msClose, 11);
    EXPECT_EQ(weeks[0].mi64Volume, 300);
    // A week bar takes the time of its last day, here Friday 27 Nov.
    EXPECT_DOUBLE_EQ(weeks[0].mTime, days[1].mTime);
    EXPECT_FLOAT_EQ(weeks[1].msLow, 8);
    EXPECT_FLOAT_EQ(weeks[1].msHigh, 13);
    // Volumes add up over the week: 300 + 400 + 500 = 1200.
    EXPECT_EQ(weeks[1].mi64Volume, 1200);
    // Open interest is the last day's value, 2 Dec with 500, not a sum.
    EXPECT_EQ(weeks[1].mcOpenInterest, 500u);
    EXPECT_FLOAT_EQ(weeks[1].msAvg, 11) << "average stays the first day's";

    const auto months = kline::buildMonthBars(days);
    ASSERT_EQ(months.size(), 2u);
    // November holds 26, 27 and 30 Nov (100 + 200 + 300 = 600); December holds 1 and 2 Dec (400 +
    // 500 = 900) and opens at 1 Dec's 9.
    EXPECT_EQ(months[0].mi64Volume, 600);
    EXPECT_EQ(months[1].mi64Volume, 900);
    EXPECT_FLOAT_EQ(months[1].msOpen, 9);
}

TEST(KLineBuild, AGapOfAWeekStartsANewWeekEvenOnALaterWeekday)
{
    // Monday, then Tuesday of the following week.
    const std::vector<TKLineInfo> days = {day(QDate(2026, 12, 7), 1, 1, 1, 1, 1), day(QDate(2026, 12, 15), 2, 2, 2, 2, 1)};
    // Tuesday's weekday number is above Monday's, so only the 8-day gap between the two dates can
    // split them into two weeks.
    EXPECT_EQ(kline::buildWeekBars(days).size(), 2u);
}

TEST(KLineBuild, ALimitKeepsTheNewestBarsAndRebuildingGivesTheSameBars)
{
    std::vector<TKLineInfo> days;
    for (int i = 0; i < 100; ++i) {
        const QDate d = QDate(2026, 1, 5).addDays(i);
        // Keeps Qt weekdays 1 to 5, starting on Monday 5 Jan, so the input is a run of full
        // trading weeks with volumes that rise one by one.
        if (d.dayOfWeek() < 6) days.push_back(day(d, 1, 2, 0.5f, 1.5f, i + 1));
    }
    const auto all = kline::buildWeekBars(days);
    const auto limited = kline::buildWeekBars(days, 5);
    ASSERT_EQ(limited.size(), 5u);
    // The newest weeks stay: the current one is what live quotes update.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(limited[i].mi64Volume, all[all.size() - 5 + i].mi64Volume);
    const auto again = kline::buildWeekBars(days);
    ASSERT_EQ(again.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_DOUBLE_EQ(again[i].mTime, all[i].mTime);
    EXPECT_EQ(kline::weekCapacity(40), 40u);
    EXPECT_EQ(kline::weekCapacity(100), 27u);
    EXPECT_EQ(kline::monthCapacity(100), 8u);
    EXPECT_TRUE(kline::buildMonthBars({}).empty());
}
