// The live bar of a period and the futures trade split, straight on a
// security without the data service.
#include "model/KLineLive.h"

#include "model/Commodity.h"
#include "model/KLinePeriod.h"
#include "protocol/WireRecords.h"

#include <gtest/gtest.h>

namespace {

TDateTime at(const QDate& d, int hh, int mm) { return daySerialOfDate(d) + (hh * 60 + mm) / 1440.0; }

// A main-market stock trading 09:30-11:30 and 13:00-15:00, opened at 10.00.
struct Stock {
    TExcInfo exc;
    TCommodity c;
    Stock()
    {
        exc.mwPrefix = wire::kPrefixSH;
        exc.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
        exc.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
        TCODE_RECORD r;
        r.m_code = "600000";
        r.m_name = "名称";
        r.m_type = ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_lastClose = 1000;
        c.mSetStatic(7, r, &exc);
        c.set_msOpen(10.0f);
        c.set_msHigh(10.0f);
        c.set_msLow(10.0f);
        c.set_msNew(10.0f);
    }
};

}  // namespace

TEST(LiveBar, AnEmptyIntradayPeriodAsksItsHistoryExceptInThePreOpening)
{
    const QDate day(2026, 12, 14);
    Stock s;
    s.c.KLineFirstReqFinished[kline::kPeriod5Min] = true;
    s.c.set_mTime(at(day, 10, 2));
    bool needsHistory = false;
    EXPECT_EQ(kline::updateLastBar(s.c, kline::kPeriod5Min, kline::kNoAuctionEnd, needsHistory), krtBlock);
    EXPECT_TRUE(needsHistory);
    EXPECT_TRUE(s.c.mpKLineArys[kline::kPeriod5Min].empty());

    // Between the auction's end and the open the first bar of the day opens,
    // stamped one period after the open.
    s.c.set_mTime(at(day, 9, 27));
    EXPECT_EQ(kline::updateLastBar(s.c, kline::kPeriod5Min, 925, needsHistory), krtDynaAdd);
    EXPECT_FALSE(needsHistory);
    ASSERT_EQ(s.c.KLineNums[kline::kPeriod5Min], 1);
    EXPECT_NEAR(s.c.mpKLineArys[kline::kPeriod5Min].back().mTime, at(day, 9, 35), 1e-6);

    // The unused code and codes out of range change nothing.
    for (int p : {kline::kPeriodUnused, -1})
        EXPECT_EQ(kline::updateLastBar(s.c, p, 925, needsHistory), krtBlock) << p;
}

TEST(CalcTradeType, OpenAndCloseSplit)
{
    struct Case { bool iner; int64_t vol, oi, pre; int result; int64_t open, even; };
    const Case cases[] = {
        {false, 10, 110, 100, 5, 10, 0},   // all opening
        {false, 10, 90, 100, 6, 0, 10},    // all closing
        {true, 10, 104, 100, 3, 7, 3},
        {false, 10, 104, 100, 1, 7, 3},
        {true, 10, 96, 100, 2, 3, 7},
        {false, 10, 96, 100, 4, 3, 7},
        {true, 10, 100, 100, 8, 5, 5},
        {false, 10, 100, 100, 7, 5, 5},
        {false, 5, 120, 100, 0, -1, -1},   // volume below the change
        {false, 9, 96, 100, 4, 2, 7},      // (−4 + 9) / 2 truncates to 2
    };
    for (const Case& k : cases) {
        int64_t open = -1, even = -1;
        EXPECT_EQ(kline::calcTradeType(k.iner, k.vol, k.oi, k.pre, open, even), k.result)
            << k.vol << " " << k.oi - k.pre;
        EXPECT_EQ(open, k.open);
        EXPECT_EQ(even, k.even);
    }
}

TEST(DaySerial, DatesAndSerials)
{
    EXPECT_EQ(daySerialOfDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(daySerialOfDate(QDate(2026, 12, 14)), 46370.0);
    EXPECT_EQ(daySerialOfDate(QDate()), 0.0);
    EXPECT_EQ(dateOfDaySerial(46370.75), QDate(2026, 12, 14));
    // A sum of fractions a hair below midnight belongs to the next day.
    EXPECT_EQ(dateOfDaySerial(46370.0 - 1e-12), QDate(2026, 12, 14));
    EXPECT_EQ(dateOfDaySerial(46370.0 - 1e-6), QDate(2026, 12, 13));
}
