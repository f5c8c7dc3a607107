// Answers fed to the data service as byte buffers (built with the wire
// encoders), without a server: the merges into the securities, the checks
// of tags, request ids and positions, the live bar and the user data files.
#include "model/KLineBuild.h"
#include "net/DataService.h"
#include "support/SampleRecords.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimeZone>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// QCoreApplication keeps references to argc and argv for its whole life, so they are static. The
// instance is created only once per process.
void ensureQuoteApp()
{
    static int argc = 1;
    static char name[] = "test_net";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Recorder of the display callbacks these tests check. The two quote overloads are kept apart: one
// for view quotes, one for the ask list.
struct Rec : TDataDisplay {
    int trend = 0, zxList = 0, priceList = 0, cjmx = 0, hints = 0;
    QList<TKLineReqTpye> kline;
    QList<TCommodity*> dyna, dyna2;
    QList<TCommodity*> lastList;
    QList<int> uploads, downloads, catalogs;
    int mktDyna = 0, shortNotices = 0;
    void mDispMktDyna() override { ++mktDyna; }
    QStringList notices;
    void mDispNotice(const QString& t, const QString& c, const QString& img, const QString& url) override
    {
        notices.append(t + "|" + c + "|" + img + "|" + url);
    }
    void mDispShortNotice() override { ++shortNotices; }
    int preAlerts = 0, preAlertListChanges = 0;
    void mDispPreAlert() override { ++preAlerts; }
    void mDispPreAlertListChanged() override { ++preAlertListChanges; }
    void mDispDownloadCtlg(int r) override { catalogs.append(r); }
    void mDispTrendInfo(TCommodity*) override { ++trend; }
    void mDispKLineInfo(TCommodity*, TKLineReqTpye k) override { kline.append(k); }
    void mDispDynaInfo(TCommodity* c, const TSavedCmdtRecord&) override { dyna.append(c); }
    void mDispDynaInfo(TCommodity* c) override { dyna2.append(c); }
    void mDispZXList(int) override { ++zxList; }
    void mDispCJMX(TCommodity*) override { ++cjmx; }
    void mDispPriceList(const QList<TCommodity*>& l, uint16_t, uint16_t, uint16_t, uint8_t, int, int) override
    {
        ++priceList;
        lastList = l;
    }
    void mDispUploadZX(int r) override { uploads.append(r); }
    void mDispDownloadZX(int r) override { downloads.append(r); }
};

constexpr uint32_t kDate = 20261214;   // a Monday

// A sample code-table row with its type and last close as a wire integer.
TCODE_RECORD code(const char* c, TCommodityType t, uint32_t lastClose)
{
    return harness::sampleCode(c, t, lastClose);
}

// A sample exchange, always dated kDate.
TExcInfo exchange(int i, uint16_t prefix)
{
    return harness::sampleExchange(i, prefix, kDate);
}

// Wire seconds of a China clock time on day d.
uint32_t wireAt(const QDate& d, int hh, int mm)
{
    // A fixed UTC+8 offset with no daylight saving: 09:30 in China is 01:30 UTC of the same day.
    return uint32_t(QDateTime(d, QTime(hh, mm), QTimeZone(8 * 3600)).toSecsSinceEpoch());
}
// TDateTime counts days from 1899-12-30, with the time as a fraction of a day; 13:05 adds 785 /
// 1440 ≈ 0.5451.
TDateTime dtAt(const QDate& d, int hh, int mm)
{
    return double(QDate(1899, 12, 30).daysTo(d)) + (hh * 60 + mm) / 1440.0;
}

// A K-line answer body: a 3-byte header with the period in byte 0, then the encoded bars back to
// back.
QByteArray klineBody(uint8_t period, const QList<TKLINE_RECORD>& bars)
{
    QByteArray b(3 + bars.size() * int(wire::kKLineRecordSize), '\0');
    b[0] = char(period);
    for (int i = 0; i < bars.size(); ++i)
        wire::encodeKLine(reinterpret_cast<uint8_t*>(b.data()) + 3 + i * wire::kKLineRecordSize, bars[i]);
    return b;
}

TKLINE_RECORD dayBar(const QDate& d, uint32_t close, int64_t vol = 1000)
{
    TKLINE_RECORD r;
    // A day bar is stamped at midnight China time of its date.
    r.m_time = wireAt(d, 0, 0);
    r.m_open = close - 10;
    r.m_high = close + 20;
    r.m_low = close - 20;
    r.m_close = close;
    r.m_volume = vol;
    // The *100 and /100 cancel: the amount is volume times close, for example 1000 * 1000 =
    // 1000000.
    r.m_amount = vol * 100 * int64_t(close) / 100;
    return r;
}

// A trend answer body: a 10-byte header with the first minute's wire time at offset 0 and byte 9
// set to 1, then the minute records.
QByteArray trendBody(uint32_t firstTime, const QList<TMIN_RECORD>& mins)
{
    QByteArray b(10 + mins.size() * int(wire::kMinRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    wire::st32(p, firstTime);
    p[9] = 1;
    for (int i = 0; i < mins.size(); ++i) wire::encodeMin(p + 10 + i * wire::kMinRecordSize, mins[i]);
    return b;
}

// A quote answer body: byte 2 holds how many codes were asked. Each entry is a position byte, then
// an encoded quote record.
QByteArray dynaBody(uint8_t asked, const QList<QPair<uint8_t, TDYNA_RECORD>>& entries)
{
    QByteArray b(3 + entries.size() * int(1 + wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    p[2] = asked;
    for (int i = 0; i < entries.size(); ++i) {
        uint8_t* e = p + 3 + i * (1 + wire::kDynaRecordSize);
        e[0] = entries[i].first;
        wire::encodeDyna(e + 1, false, entries[i].second);
    }
    return b;
}

// A 10:00 quote on 14 Dec 2026 with open, high, low and last all equal to price, volume 500 and
// amount 500 * price.
TDYNA_RECORD quote(uint32_t price)
{
    TDYNA_RECORD r;
    r.m_time = wireAt(QDate(2026, 12, 14), 10, 0);
    r.m_open = r.m_high = r.m_low = r.m_new = price;
    r.m_volume = 500;
    r.m_amount = 500 * int64_t(price);
    return r;
}

// A data service with no server: the transport path does not exist, so answers only come from
// feed. Each exchange holds an index and one stock; SH is exchange 0 and SZ exchange 1.
class QuotesMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQuoteApp();
        ASSERT_TRUE(dir.isValid());
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds->setDisplay(&rec);
        TSecurityRegistry& reg = ds->mRegistry();
        reg.mLoadMarketBase({exchange(0, wire::kPrefixSH), exchange(1, wire::kPrefixSZ)});
        reg.mLoadCodeTable(0, {code("000001", ctINDEX, 300000), code("600000", ctSTOCK, 1000)});
        reg.mLoadCodeTable(1, {code("399001", ctINDEX, 1000000), code("000002", ctSTOCK, 2000)});
    }
    void TearDown() override { ds->setDisplay(nullptr); }
    // Hands the bytes to mProcessData as if they had come in from the network.
    void feed(const QByteArray& msg) { ds->mProcessData(reinterpret_cast<const uint8_t*>(msg.constData()), size_t(msg.size())); }
    TCommodity* comm(const char* c) { return ds->mRegistry().mGetCommByCode(QString::fromLatin1(c)); }
    // Builds the context an answer carries from the view kind and the current tag. Each
    // mAskDynaInfo moves the tag on, so a context built before another ask is stale.
    uint32_t ctx(TDataUtilType k, uint8_t b1 = 0, uint8_t b0 = 0) { return wire::makeExpand(k, ds->mbyTag(), b1, b0); }

    QTemporaryDir dir;
    Rec rec;
    std::unique_ptr<TDataService> ds;
};

}  // namespace

// --- intraday trend --------------------------------------------------------------

TEST_F(QuotesMerge, ATrendAskedAgainUnderANewListTagIsShownWhenItsOwnAnswerComes)
{
    QList<TMIN_RECORD> mins(30);
    for (int i = 0; i < mins.size(); ++i) mins[i].m_price = 1000 + uint32_t(i);
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);
    ds->mAskZSInfo(1, false);
    // Taken under the first list's tag, before the page asks again.
    const uint32_t stale = ctx(utTrend);
    // The page asks again before the first answer is in.
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);
    ds->mAskZSInfo(1, true);
    const QByteArray body = trendBody(wireAt(QDate(2026, 12, 14), 9, 30), mins);
    feed(wire::makeMessage(wire::cmdTrend, 0, stale, body));
    EXPECT_EQ(rec.trend, 0);   // the old list's answer is dropped
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend), body));
    EXPECT_EQ(rec.trend, 1);
    // The pending trend ask is cleared only by the answer under the current tag.
    EXPECT_EQ(comm("SH600000")->miMinAskCount, 0);
}

TEST_F(QuotesMerge, APartialDayIsFilledToItsEndWithZeroChanges)
{
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);
    ds->mAskZSInfo(1, false);
    TCommodity* c = comm("SH600000");
    // The SH day has 241 minute slots, and a one-day ask leaves one trend ask pending.
    ASSERT_EQ(c->miTradeInterval + 1, 241);
    ASSERT_EQ(c->miMinAskCount, 1);
    QList<TMIN_RECORD> mins;
    for (int i = 0; i < 120; ++i) {
        TMIN_RECORD m;
        m.m_price = 1000 + uint32_t(i);
        m.m_volume = 100 * (i + 1);
        // Volume and amount are cumulative: minute i holds 100 * (i + 1) shares.
        m.m_amount = 100 * (i + 1) * 1000;
        mins.append(m);
    }
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend), trendBody(wireAt(QDate(2026, 12, 14), 9, 30), mins)));
    EXPECT_EQ(rec.trend, 1);
    EXPECT_EQ(c->miMinNum, 120);
    EXPECT_EQ(c->miMinAskCount, 0);
    // Minute 119 has price 1000 + 119 = 1119, which gives 11.19 at two decimals. Its new volume is
    // 12000 - 11900 = 100.
    EXPECT_FLOAT_EQ(c->MinAry[119].msPrice, 11.19f);
    EXPECT_EQ(c->MinAry[119].mcNewVol, 100u);
    // Minutes 120 to 240 copy the last price and the cumulative volume of 100 * 120 = 12000, with
    // no new volume.
    for (int i : {120, 200, 240}) {
        EXPECT_FLOAT_EQ(c->MinAry[size_t(i)].msPrice, 11.19f) << i;
        EXPECT_EQ(c->MinAry[size_t(i)].mcNewVol, 0u) << i;
        EXPECT_EQ(c->MinAry[size_t(i)].mi64Volume, 12000) << i;
    }
    // Average from amount and volume: 1000 per share-lot unit / 100 shares.
    EXPECT_FLOAT_EQ(c->MinAry[0].msAvgPrice, 10.0f);
}

// A code table that moves a shown security to a longer trading-time set
// while its days are held: the answers, as long as the new set's day, fill
// the days as they were sized and nothing is written past them.
TEST_F(QuotesMerge, ATrendMergeAfterAMoveToALongerTradingTimeStaysInsideItsDays)
{
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);
    ds->mAskZSInfo(2, false);
    TCommodity* c = comm("SH600000");
    // Two days of 241 slots each, sized before the trading time changes.
    ASSERT_EQ(c->MinAry.size(), 2u * 241);

    TSecurityRegistry& reg = ds->mRegistry();
    TExcInfo sh = exchange(0, wire::kPrefixSH);
    // A second trading-time set with a night session: 21:00-02:30 (330 minutes), 09:30-11:30 and
    // 13:00-15:00, which gives 330 + 120 + 120 + 1 = 571 slots.
    sh.mpTradeTime.push_back(TTradeTime{{TTimeFrag{2100, 230}, TTimeFrag{930, 1130}, TTimeFrag{1300, 1500}}});
    reg.mSetExcInfo(0, sh);
    TCODE_RECORD moved = code("600000", ctSTOCK, 1000);
    // m_timeSet 1 moves the stock to the new set; the same security object is kept.
    moved.m_timeSet = 1;
    reg.mApplyCodeTable(0, {code("000001", ctINDEX, 300000), moved}, false);
    ASSERT_EQ(comm("SH600000"), c);
    ASSERT_EQ(c->miTradeInterval + 1, 571);

    // One full day of the new set: prices 1000 to 1570.
    QList<TMIN_RECORD> mins(571);
    for (int i = 0; i < mins.size(); ++i) {
        mins[i].m_price = 1000 + uint32_t(i);
        mins[i].m_volume = 100 * (i + 1);
    }
    const QByteArray body = trendBody(wireAt(QDate(2026, 12, 14), 21, 0), mins);
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend, 0, 1), body));   // the day before
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend, 0, 0), body));   // today
    // The two answers bring one notification between them.
    EXPECT_EQ(rec.trend, 1);
    EXPECT_EQ(c->MinAry.size(), 2u * 241);
    EXPECT_EQ(c->miMinNum, 2 * 241);   // never beyond the array
    for (size_t day : {0u, 1u}) {
        // Only the first 241 minutes of each answer are stored: slot 0 holds 1000 (10.00) and slot
        // 240 holds 1240 (12.40). The remaining 330 minutes are not written.
        EXPECT_FLOAT_EQ(c->MinAry[day * 241].msPrice, 10.0f) << day;
        EXPECT_FLOAT_EQ(c->MinAry[day * 241 + 240].msPrice, 12.40f) << day;
    }

    // More days asked later grow the arrays in the same layout.
    ds->mAskZSInfo(3, false);
    EXPECT_EQ(c->MinAry.size(), 3u * 241);
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend, 0, 2), body));
    // Today's day keeps its values after the growth, and day 2 fills the new third block.
    EXPECT_FLOAT_EQ(c->MinAry[240].msPrice, 12.40f);
    EXPECT_FLOAT_EQ(c->MinAry[2 * 241 + 240].msPrice, 12.40f);
}

TEST_F(QuotesMerge, TheMainIndexHasNoAverageUntilItsCompanionArrives)
{
    ds->mAskDynaInfo(utTrend, QStringList{"SZ399001"}, false);
    ds->mAskZSInfo(1, false);
    TCommodity* c = comm("SZ399001");
    QList<TMIN_RECORD> mins(10);
    for (int i = 0; i < 10; ++i) {
        // Index prices start at 1000000, that is 10000.00, and rise 1.00 a minute.
        mins[i].m_price = 1000000 + uint32_t(i) * 100;
        mins[i].m_volume = 10 * (i + 1);
        mins[i].m_amount = 1000 * (i + 1);
    }
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend), trendBody(wireAt(QDate(2026, 12, 14), 9, 30), mins)));
    ASSERT_EQ(rec.trend, 1);
    // None of the 241 average slots is set by the index's own answer.
    for (int i = 0; i < 241; ++i) EXPECT_EQ(c->MinAry[size_t(i)].msAvgPrice, 0.0f) << i;

    QList<TMIN_RECORD> comp(3);
    comp[0].m_price = 999900;
    comp[1].m_price = 0;   // copies the previous value
    comp[2].m_price = 1000100;
    comp[2].m_volume = uint8_t(-5);   // signed up/down byte
    // The companion answer is marked by 10 in the context's low byte.
    feed(wire::makeMessage(wire::cmdTrend, 0, ctx(utTrend, 0, 10), trendBody(0, comp)));
    // 999900 gives 9999.00. The second minute repeats it because its price is 0, and the third
    // gives 10001.00.
    EXPECT_FLOAT_EQ(c->MinAry[0].msAvgPrice, 9999.0f);
    EXPECT_FLOAT_EQ(c->MinAry[1].msAvgPrice, 9999.0f);
    EXPECT_FLOAT_EQ(c->MinAry[2].msAvgPrice, 10001.0f);
    EXPECT_EQ(c->MinAry[2].miUpDownPercent, -5);
    EXPECT_EQ(rec.trend, 1) << "the companion does not notify again";
}

TEST_F(QuotesMerge, StaleTrendAnswersAreDropped)
{
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);
    ds->mAskZSInfo(1, false);
    const uint32_t old = ctx(utTrend);
    ds->mAskDynaInfo(utTrend, QStringList{"SH600000"}, false);   // the view moved on
    QList<TMIN_RECORD> mins(1);
    mins[0].m_price = 1000;
    feed(wire::makeMessage(wire::cmdTrend, 0, old, trendBody(0, mins)));
    EXPECT_EQ(rec.trend, 0);
    // The dropped answer leaves no minutes behind.
    EXPECT_EQ(comm("SH600000")->miMinNum, 0);
}

// --- K-line -------------------------------------------------------------------------

TEST_F(QuotesMerge, AnOlderBlockIsPrependedAndAMoveRequestShiftsTheDrawnIndex)
{
    ds->mAskDynaInfo(utKLine, QStringList{"SH600000"}, false);
    TCommodity* c = comm("SH600000");
    const QDate d0(2026, 12, 7);
    // The answer of a non-block request: request kind in bits 5-7, period + 10 below.
    ds->mAskKLineInfo("SH600000", 7, 0, krtTypeChange, -3, -1);
    // Day period 7 plus 10 gives 17 in the low bits, under the type-change kind.
    feed(wire::makeMessage(wire::cmdKLine, 0, ctx(utKLine, 0, uint8_t(krtTypeChange << 5 | 17)),
                 klineBody(7, {dayBar(d0.addDays(7), 1000), dayBar(d0.addDays(8), 1010), dayBar(d0.addDays(9), 1020)})));
    ASSERT_EQ(c->KLineNums[7], 3);
    EXPECT_EQ(rec.kline.value(0), krtTypeChange);
    EXPECT_TRUE(c->KLineFirstReqFinished[7]);
    EXPECT_FALSE(c->KLineReqFinished[7]) << "as many bars as asked: older ones may exist";

    // A drawn index of 4 is set so that the shift made by the prepended bars can be seen.
    c->KLineDrawedIndex[7] = 4;
    // Asks up to 255 bars older than the wire time of the first bar held.
    ds->mAskKLineInfo("SH600000", 7, 0, krtMove, -255, wire::dateTimeToWireTime(c->mpKLineArys[7].front().mTime));
    feed(wire::makeMessage(wire::cmdKLine, 0, ctx(utKLine, 0, uint8_t(krtMove << 5 | 17)),
                 klineBody(7, {dayBar(d0, 900), dayBar(d0.addDays(1), 910)})));
    ASSERT_EQ(c->KLineNums[7], 5);
    EXPECT_FLOAT_EQ(c->mpKLineArys[7][0].msClose, 9.0f);
    EXPECT_FLOAT_EQ(c->mpKLineArys[7][2].msClose, 10.0f);
    // Two bars are prepended before the three held, so the drawn index moves from 4 to 6.
    EXPECT_EQ(c->KLineDrawedIndex[7], 6);
    EXPECT_EQ(rec.kline.value(1), krtMove);
    // Fewer than the 255 asked: no older bars exist, and week and month are built.
    EXPECT_TRUE(c->KLineReqFinished[7]);
    EXPECT_TRUE(c->KLineReqFinished[8]);
    EXPECT_EQ(c->KLineNums[8], 2);   // two weeks (7-8 Dec, 14-16 Dec)
    // Both weeks lie in December 2026, so one month bar is built.
    EXPECT_EQ(c->KLineNums[9], 1);
}

TEST_F(QuotesMerge, AMultiPacketAnswerCompletesOnItsLastPacket)
{
    ds->mAskDynaInfo(utKLine, QStringList{"SH600000"}, false);
    TCommodity* c = comm("SH600000");
    const QDate d0(2026, 12, 1);
    ds->mAskKLineInfo("SH600000", 7, 0, krtCmdtChange, -10, -1);
    const uint32_t e = ctx(utKLine, 0, uint8_t(krtCmdtChange << 5 | 17));
    // kAttrMorePackets marks that another packet of the same answer follows.
    feed(wire::makeMessage(wire::cmdKLine, wire::kAttrMorePackets, e, klineBody(7, {dayBar(d0, 1000), dayBar(d0.addDays(1), 1001)})));
    EXPECT_FALSE(c->KLineFirstReqFinished[7]);
    feed(wire::makeMessage(wire::cmdKLine, 0, e, klineBody(7, {dayBar(d0.addDays(2), 1002)})));
    EXPECT_EQ(c->KLineNums[7], 3);
    EXPECT_TRUE(c->KLineFirstReqFinished[7]);
    EXPECT_TRUE(c->KLineReqFinished[7]) << "3 of 10 bars received";
    // Two notifications are recorded by the end of the two packets.
    EXPECT_EQ(rec.kline.size(), 2);
}

TEST_F(QuotesMerge, AnAnswerForAnotherPeriodOrAnOldTagIsDropped)
{
    ds->mAskDynaInfo(utKLine, QStringList{"SH600000"}, false);
    ds->mAskKLineInfo("SH600000", 1, 0, krtTypeChange, -3, -1);
    // The view changed to the day period meanwhile.
    ds->mAskKLineInfo("SH600000", 7, 0, krtTypeChange, -3, -1);
    // Period 1 is marked by 11. It is dropped because the last ask was for period 7.
    feed(wire::makeMessage(wire::cmdKLine, 0, ctx(utKLine, 0, uint8_t(krtTypeChange << 5 | 11)),
                 klineBody(1, {dayBar(QDate(2026, 12, 1), 1000)})));
    EXPECT_EQ(comm("SH600000")->KLineNums[1], 0);
    const uint32_t old = ctx(utKLine, 0, uint8_t(krtTypeChange << 5 | 17));
    // The tag moves on here, so the day answer built under the old tag is dropped too.
    ds->mAskDynaInfo(utKLine, QStringList{"SH600000"}, false);
    feed(wire::makeMessage(wire::cmdKLine, 0, old, klineBody(7, {dayBar(QDate(2026, 12, 1), 1000)})));
    EXPECT_EQ(comm("SH600000")->KLineNums[7], 0);
    EXPECT_TRUE(rec.kline.isEmpty());
}

TEST_F(QuotesMerge, BuildingWeekAndMonthAgainRebuildsThem)
{
    TCommodity* c = comm("SH600000");
    std::vector<TKLineInfo> days;
    for (int i = 0; i < 60; ++i) {
        const QDate d = QDate(2026, 9, 1).addDays(i);
        // Weekends are skipped, leaving only trading-day bars.
        if (d.dayOfWeek() >= 6) continue;
        TKLineInfo b;
        // Day bars are stamped at 08:00, the time the live day bar uses.
        b.mTime = dtAt(d, 8, 0);
        b.msOpen = b.msClose = b.msHigh = b.msLow = 10.0f + float(i) / 10;
        b.mi64Volume = 100;
        days.push_back(b);
    }
    c->mSetKLineAry(7, days);
    TDataService::mBuildWeekMonth(c);
    const auto weeks = c->mpKLineArys[8];
    const auto months = c->mpKLineArys[9];
    ASSERT_FALSE(weeks.empty());
    // A second build must replace the week and month bars, not add to them: same counts and same
    // volumes.
    TDataService::mBuildWeekMonth(c);
    ASSERT_EQ(c->mpKLineArys[8].size(), weeks.size());
    ASSERT_EQ(c->mpKLineArys[9].size(), months.size());
    for (size_t i = 0; i < weeks.size(); ++i) EXPECT_EQ(c->mpKLineArys[8][i].mi64Volume, weeks[i].mi64Volume);
    EXPECT_EQ(c->KLineNums[8], int(weeks.size()));
}

// --- live bar -------------------------------------------------------------------------

class LiveBar : public QuotesMerge {
protected:
    // One held bar at lastBar, with the day totals known at that bar (volume 1000, amount
    // 1000000). The quote holds later totals: volume 1300, amount 1300000.
    TCommodity* prepare(int period, TDateTime lastBar)
    {
        TCommodity* c = comm("SH600000");
        TKLineInfo b;
        b.mTime = lastBar;
        b.msOpen = b.msHigh = b.msLow = b.msClose = 10.0f;
        b.mi64Volume = 50;
        c->mSetKLineAry(period, {b});
        c->KLineFirstReqFinished[period] = true;
        // The cumulative day volume at the last bar; a new bar's volume is the quote's volume
        // minus this.
        c->KLineLastVol[period] = 1000;
        c->KLineLastAmount[period] = 1000000;
        c->set_msOpen(10.0f);
        c->set_msHigh(10.5f);
        c->set_msLow(9.8f);
        c->set_msNew(10.2f);
        c->set_mi64Volume(1300);
        c->set_mi64Amount(1300000);
        return c;
    }
    const QDate today{2026, 12, 14};
};

TEST_F(LiveBar, AfterTheMiddayBreakANewFiveMinuteBarIsStampedAtTheNextInterval)
{
    TCommodity* c = prepare(1, dtAt(today, 11, 30));
    // 13:02 falls after the midday break, in the 13:00-13:05 interval, so the new bar is stamped
    // 13:05.
    c->set_mTime(dtAt(today, 13, 2));
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtDynaAdd);
    ASSERT_EQ(c->KLineNums[1], 2);
    const TKLineInfo& b = c->mpKLineArys[1].back();
    EXPECT_NEAR(b.mTime, dtAt(today, 13, 5), 1e-6);
    EXPECT_FLOAT_EQ(b.msOpen, 10.2f);
    // 1300 - 1000 = 300 shares in the new bar, after which the base moves up to 1300.
    EXPECT_EQ(b.mi64Volume, 300);
    EXPECT_EQ(c->KLineLastVol[1], 1300);

    // Later in the same interval the bar is overwritten.
    c->set_mTime(dtAt(today, 13, 4));
    c->set_msNew(10.4f);
    c->set_mi64Volume(1400);
    // Still 13:00-13:05, so the last bar is rewritten with the new price as its high.
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtDynaOver);
    EXPECT_EQ(c->KLineNums[1], 2);
    EXPECT_FLOAT_EQ(c->mpKLineArys[1].back().msHigh, 10.4f);
}

TEST_F(LiveBar, AQuoteInTheBreakChangesNothing)
{
    TCommodity* c = prepare(1, dtAt(today, 11, 30));
    // 11:45 lies between 11:30 and 13:00, where no bar can be formed.
    c->set_mTime(dtAt(today, 11, 45));
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtBlock);
    EXPECT_EQ(c->KLineNums[1], 1);
    EXPECT_FLOAT_EQ(c->mpKLineArys[1].back().msClose, 10.0f);
}

TEST_F(LiveBar, ANewTradingDayAppendsADayBarAtEight)
{
    // The last day bar is three days back, the Friday before Monday 14 Dec.
    TCommodity* c = prepare(7, dtAt(today.addDays(-3), 8, 0));
    c->set_mTime(dtAt(today, 9, 35));
    EXPECT_EQ(ds->mUpdateLastKLine(c, 7), krtDynaAdd);
    ASSERT_EQ(c->KLineNums[7], 2);
    const TKLineInfo& b = c->mpKLineArys[7].back();
    EXPECT_NEAR(b.mTime, dtAt(today, 8, 0), 1e-6);
    // A new day's bar takes the quote's day totals, volume 1300, and not 1300 minus the base of
    // 1000.
    EXPECT_EQ(b.mi64Volume, 1300);
    EXPECT_FLOAT_EQ(b.msHigh, 10.5f);
    EXPECT_FLOAT_EQ(b.msClose, 10.2f);
    // The next quote of the day overwrites it.
    c->set_mTime(dtAt(today, 9, 40));
    EXPECT_EQ(ds->mUpdateLastKLine(c, 7), krtDynaOver);
    EXPECT_EQ(c->KLineNums[7], 2);
}

TEST_F(LiveBar, AHaltedSecurityOrOneWithoutOpenGetsNoUpdate)
{
    TCommodity* c = prepare(1, dtAt(today, 10, 0));
    c->set_mTime(dtAt(today, 10, 7));
    // A last price of 0 blocks the update, and so does an open of 0.
    c->set_msNew(0);
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtBlock);
    c->set_msNew(10.2f);
    c->set_msOpen(0);
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtBlock);
    EXPECT_EQ(c->KLineNums[1], 1);
}

// --- trade details ------------------------------------------------------------------------

TEST_F(QuotesMerge, TradeDetailsAppendAndFinishOnTheLastPacket)
{
    ds->mAskDynaInfo(utCJMX, QStringList{"SH600000"}, false);
    ds->mAskCJMX("SH600000", 0, 3, 0);
    TCommodity* c = comm("SH600000");
    // A 6-byte header holding a position, then tick records; the first packet carries two ticks.
    QByteArray body(6 + 2 * int(wire::kTickRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    wire::st32(p, 77);
    TTICK_RECORD t;
    t.m_time = wireAt(QDate(2026, 12, 14), 9, 31);
    t.m_price = 1005;
    t.m_side = 1;
    t.m_volume = 300;
    wire::encodeTick(p + 6, t);
    t.m_side = -1;
    wire::encodeTick(p + 6 + wire::kTickRecordSize, t);
    // More packets follow, so nothing is shown and the request is not finished.
    feed(wire::makeMessage(wire::cmdCJMX, wire::kAttrMorePackets, ctx(utCJMX), body));
    EXPECT_EQ(rec.cjmx, 0);
    EXPECT_FALSE(c->mbCJMXReqFinished);
    // The last packet holds one tick, which gives three in all.
    feed(wire::makeMessage(wire::cmdCJMX, 0, ctx(utCJMX), body.left(6 + int(wire::kTickRecordSize))));
    EXPECT_EQ(rec.cjmx, 1);
    EXPECT_TRUE(c->mbCJMXReqFinished);
    ASSERT_EQ(c->miCJMXNum, 3);
    // Each tag is taken from the tick's side: 1, then -1.
    EXPECT_EQ(c->CJMXAry[0].miTag, 1);
    EXPECT_EQ(c->CJMXAry[1].miTag, -1);
    // 1005 gives 10.05 at two decimals.
    EXPECT_FLOAT_EQ(c->CJMXAry[2].msPrice, 10.05f);
    // The position from the packet header is kept for the next request.
    EXPECT_EQ(c->miCJMXPos, 77);
}

// --- quote lists ---------------------------------------------------------------------------

TEST_F(QuotesMerge, AnEntryPositionEqualToTheCountEndsTheAnswer)
{
    ds->mAskDynaInfo(utDynaInfo, QStringList{"SH600000", "SZ000002"}, false);
    // Two codes were asked. The entry with position 2 equals that count and ends the answer, so
    // the SZ entry after it is never merged.
    feed(wire::makeMessage(wire::cmdDynaInfo, 0, ctx(utDynaInfo),
                 dynaBody(2, {{0, quote(1100)}, {2, quote(1200)}, {1, quote(2100)}})));
    EXPECT_FLOAT_EQ(comm("SH600000")->msNew(), 11.0f);
    EXPECT_FLOAT_EQ(comm("SZ000002")->msNew(), 0.0f);
    EXPECT_EQ(rec.dyna.size(), 1);
}

TEST_F(QuotesMerge, StaleTagsAndWatchListRequestIdsAreDropped)
{
    ds->mAskDynaInfo(utDynaInfo, QStringList{"SH600000"}, false);
    const uint32_t old = ctx(utDynaInfo);
    ds->mAskDynaInfo(utDynaInfo, QStringList{"SH600000"}, false);
    feed(wire::makeMessage(wire::cmdDynaInfo, 0, old, dynaBody(1, {{0, quote(1100)}})));
    EXPECT_TRUE(rec.dyna.isEmpty());

    // A guest's local groups, with SZ000002 added to group 0 before its watch list is asked.
    ds->mLoadZXGs();
    const int g = ds->mFindZXG(0);
    ASSERT_GE(g, 0);
    ds->mAddZXGNode(false, 0, TZXMember{"SZ000002"});
    ds->mAskZXList(g, false);
    // The request id just used by mAskZXList. One older id is sent first and must be dropped.
    const uint16_t reqId = uint16_t(ds->GetPLReqID() - 1);
    // The group index goes into the context and the request id into its low 16 bits.
    feed(wire::makeMessage(wire::cmdDynaInfo, 0, wire::makeExpand(utPriceList, uint8_t(g)) | uint16_t(reqId - 1),
                 dynaBody(1, {{0, quote(2100)}})));
    EXPECT_EQ(rec.zxList, 0);
    feed(wire::makeMessage(wire::cmdDynaInfo, 0, wire::makeExpand(utPriceList, uint8_t(g)) | reqId, dynaBody(1, {{0, quote(2100)}})));
    EXPECT_EQ(rec.zxList, 1);
    EXPECT_FLOAT_EQ(comm("SZ000002")->msNew(), 21.0f);
}

TEST_F(QuotesMerge, AskListPositionsStayPutWhenCodesAreAdded)
{
    ds->mAskDynaInfo(QStringLiteral("SZ000002"));
    // The first code asked holds position 0 of the ask list.
    const uint32_t first = wire::makeExpand(utIntegrate, 0, 0, 0);
    // A code sorting before the first one must not take its position.
    ds->mAskDynaInfo(QStringLiteral("SH600000"));
    EXPECT_EQ(ds->mAskCodeIndex(QStringLiteral("SZ000002")), 0);
    feed(wire::makeMessage(wire::cmdDynaInfo, 0, first, dynaBody(1, {{0, quote(2300)}})));
    ASSERT_EQ(rec.dyna2.size(), 1);
    EXPECT_EQ(rec.dyna2[0], comm("SZ000002"));
    EXPECT_FLOAT_EQ(comm("SZ000002")->msNew(), 23.0f);
}

TEST_F(QuotesMerge, AFullAskListRecyclesItsOldestPosition)
{
    // Fills every position of the ask list.
    for (int i = 0; i < TDataService::kMaxAskCodes; ++i) ds->mAskCodeIndex(QStringLiteral("SH%1").arg(i, 6, 10, QLatin1Char('0')));
    // A new code on a full list takes the oldest position, then the next one, and the list does
    // not grow.
    EXPECT_EQ(ds->mAskCodeIndex(QStringLiteral("SZ000002")), 0);
    EXPECT_EQ(ds->mAskCodeIndex(QStringLiteral("SZ000003")), 1);
    EXPECT_EQ(ds->mAskCodeList().size(), TDataService::kMaxAskCodes);
}

TEST_F(QuotesMerge, APriceListNamesItsRowsBySecurityId)
{
    QByteArray body(11 + 2 * int(4 + wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    // A list header with a row-count byte at offset 10; the rows start at offset 11.
    wire::st16(p, 40);
    wire::st16(p + 6, 10);
    p[10] = 3;   // claims three rows, holds two
    // Each row is an exchange prefix and a security id in that exchange's code table, then a
    // quote.
    auto row = [&](int i, uint16_t market, uint16_t id, uint32_t price) {
        uint8_t* e = p + 11 + i * (4 + wire::kDynaRecordSize);
        wire::st16(e, market);
        wire::st16(e + 2, id);
        wire::encodeDyna(e + 4, false, quote(price));
    };
    // Id 1 in SZ is SZ000002, the second row of the SZ table; id 1 in SH is SH600000.
    row(0, wire::kPrefixSZ, 1, 2500);
    row(1, wire::kPrefixSH, 1, 1250);
    // The low bits carry request id 9.
    feed(wire::makeMessage(wire::cmdTypeList, 0, wire::makeExpand(utPriceList) | 9, body));
    ASSERT_EQ(rec.priceList, 1);
    // Only the two rows the body holds are listed, although the header claims three.
    ASSERT_EQ(rec.lastList.size(), 2);
    EXPECT_EQ(rec.lastList[0], comm("SZ000002"));
    EXPECT_FLOAT_EQ(comm("SH600000")->msNew(), 12.5f);
}

// --- user data ---------------------------------------------------------------------------------

TEST_F(QuotesMerge, GuestDefaultGroupsAndAWatchListDownloadKeepUnknownMembers)
{
    // A guest gets six local groups, the first of them named 我的自选.
    ds->mLoadZXGs();
    ASSERT_EQ(ds->FZXGs().size(), 6);
    EXPECT_EQ(ds->FZXGs()[0].mstrName, QStringLiteral("我的自选"));
    EXPECT_FALSE(ds->FZXGs()[0].mbCloud);
    EXPECT_EQ(ds->FZXGs()[5].mstrName, QStringLiteral("自选5"));

    // Make group 0 a cloud group and feed a download with one unknown code.
    ds->FZXGs()[0].mbCloud = true;
    ds->mSetStatusBits(dsConnected);
    // Download body: byte 2 holds the group, a 64-bit version sits at offset 3, and members start
    // at offset 44.
    QByteArray body(44 + 2 * int(wire::kWatchMemberSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    p[2] = 0;
    wire::st64(p + 3, 7);
    wire::encodeWatchMember(p + 44, wire::WatchMember{"SH600000", 20261201, 9.5f, 200});
    // NY is no exchange the registry holds, so this member is kept aside among the unknown
    // members.
    wire::encodeWatchMember(p + 44 + wire::kWatchMemberSize, wire::WatchMember{"NY000777", 0, 0, 0});
    feed(wire::makeMessage(wire::cmdDownloadGroup, 0, 0, body));
    EXPECT_EQ(rec.downloads, QList<int>{0});
    const TCusPlank& g = ds->FZXGs()[0];
    ASSERT_EQ(g.mMembers.size(), 1);
    EXPECT_EQ(g.mMembers[0].mstrCode, QStringLiteral("SH600000"));
    EXPECT_EQ(g.mMembers[0].mi64Hold, 200);
    ASSERT_EQ(g.mUnknownMembers.size(), 1);
    EXPECT_EQ(g.mui64Ver, 7);
    EXPECT_TRUE(ds->miStatus() & dsZXGroups);

    // A refused upload keeps the version; a taken one stores the new one.
    QByteArray up(11, '\0');
    up[0] = 1;
    wire::st64(reinterpret_cast<uint8_t*>(up.data()) + 1, 9);
    feed(wire::makeMessage(wire::cmdUploadGroup, 0, 0, up));
    EXPECT_EQ(ds->FZXGs()[0].mui64Ver, 7);
    up[0] = 0;
    feed(wire::makeMessage(wire::cmdUploadGroup, 0, 0, up));
    EXPECT_EQ(ds->FZXGs()[0].mui64Ver, 9);
    EXPECT_EQ(rec.uploads, (QList<int>{1, 0}));
}

TEST_F(QuotesMerge, UploadingMoreThan42MembersShowsTheHintOnce)
{
    ds->mLoadZXGs();
    ds->FZXGs()[0].mbCloud = true;
    // 43 members, one more than a cloud upload carries.
    for (int i = 0; i < 43; ++i) ds->FZXGs()[0].mMembers.append(TZXMember{QStringLiteral("SH6%1").arg(i, 5, 10, QLatin1Char('0'))});
    QStringList hints;
    ds->mSetHintBox([&](const QString& title, const QString& text) { hints.append(title + "|" + text); });
    ds->mAskUploadZX(0);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0], QStringLiteral("提示|系统最多只能将42支自选股同步到云端，多余的自选股将不被同步。"));
    // At 42 members the upload shows no hint.
    ds->FZXGs()[0].mMembers.resize(42);
    ds->mAskUploadZX(0);
    EXPECT_EQ(hints.size(), 1);
}

TEST_F(QuotesMerge, MembershipChangesNeverGrowACloudGroupPastOneUploadOrLeaveACopyBehind)
{
    ds->mLoadZXGs();
    TCusPlank& cloud = ds->FZXGs()[0];
    cloud.mbCloud = true;
    // 41 known members plus one unknown member make 42.
    for (int i = 0; i < 41; ++i) cloud.mMembers.append(TZXMember{QStringLiteral("SH6%1").arg(i, 5, 10, QLatin1Char('0'))});
    cloud.mUnknownMembers.append(TZXMember{QStringLiteral("NY000777")});
    const int cloudId = cloud.miID, localId = ds->FZXGs()[1].miID;
    QStringList hints;
    ds->mSetHintBox([&](const QString&, const QString& text) { hints.append(text); });

    // Unknown members count: 41 + 1 is already what one upload carries.
    EXPECT_EQ(ds->mAddToZXGroup(cloudId, TZXMember{QStringLiteral("SZ000001")}), TZXAddResult::Full);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].contains(QStringLiteral("42"))) << hints[0].toStdString();
    EXPECT_EQ(ds->FZXGs()[0].mMembers.size(), 41);
    // A local group has no such limit; a second add of the same code is a no-op.
    EXPECT_EQ(ds->mAddToZXGroup(localId, TZXMember{QStringLiteral("SZ000001")}), TZXAddResult::Added);
    // A second add of a held code reports AlreadyHeld; unknown members count as held too.
    EXPECT_EQ(ds->mAddToZXGroup(localId, TZXMember{QStringLiteral("SZ000001")}), TZXAddResult::AlreadyHeld);
    EXPECT_EQ(ds->mAddToZXGroup(cloudId, TZXMember{QStringLiteral("NY000777")}), TZXAddResult::AlreadyHeld);
    // An id of no group gives NoGroup.
    EXPECT_EQ(ds->mAddToZXGroup(-5, TZXMember{QStringLiteral("SZ000001")}), TZXAddResult::NoGroup);

    // Removing reaches every group, unknown members included; one group only when asked.
    ds->mAddToZXGroup(ds->FZXGs()[2].miID, TZXMember{QStringLiteral("SZ000001")});
    // Given a group id, only that group loses the code; without one, every group still holding it
    // does. The call returns the ids of the groups changed.
    EXPECT_EQ(ds->mRemoveFromZXGroups(QStringLiteral("SZ000001"), localId), QList<int>{localId});
    EXPECT_EQ(ds->mRemoveFromZXGroups(QStringLiteral("SZ000001")), QList<int>{ds->FZXGs()[2].miID});
    EXPECT_EQ(ds->mRemoveFromZXGroups(QStringLiteral("NY000777")), QList<int>{cloudId});
    EXPECT_TRUE(ds->FZXGs()[0].mUnknownMembers.isEmpty());
    // With the unknown member gone there is room again: 41 + 1 = 42.
    EXPECT_EQ(ds->mAddToZXGroup(cloudId, TZXMember{QStringLiteral("SZ000001")}), TZXAddResult::Added);

    // A rename is kept in custom.xml.
    EXPECT_TRUE(ds->mRenameZXG(cloudId, QStringLiteral("长线")));
    // The display is detached before the old service is destroyed. The new service reads the same
    // directory.
    ds->setDisplay(nullptr);
    ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    ds->mLoadZXGs();
    EXPECT_EQ(ds->FZXGs()[0].mstrName, QStringLiteral("长线"));
    // 42 members: the 41 added first plus SZ000001.
    EXPECT_EQ(ds->FZXGs()[0].mMembers.size(), 42);
}

TEST_F(QuotesMerge, CatalogAndAlertsSurviveARestartIncludingAGuestsOrderTexts)
{
    ds->mLoadCtlg();
    ds->FCtlg().mstrOder = QStringLiteral("1,2");
    ds->FCtlg().mMembers.append(TCtlgMember{3, QStringLiteral("策略"), 2, QStringLiteral("{\"a\":1}")});
    TPreAlertRecord a;
    a.mstrCode = QStringLiteral("SH600000");
    a.mbHasPrice = true;
    a.msPrice = 12.5f;
    a.mbHasChangeRate = true;
    a.msChangeRate = 3;
    ds->FPreAlerts().append(a);
    ds->mSaveCtlgToXML();
    ds->mSavePreAlertToXml();
    ds->setDisplay(nullptr);
    ds.reset();

    TDataService again(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    again.mLoadCtlg();
    again.mLoadPreAlerts();
    EXPECT_EQ(again.FCtlg().mstrOder, QStringLiteral("1,2"));
    ASSERT_EQ(again.FCtlg().mMembers.size(), 1);
    EXPECT_EQ(again.FCtlg().mMembers[0].mDate, QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(again.FCtlg().mMembers[0].mbyGroupID, 2);
    ASSERT_EQ(again.FPreAlerts().size(), 1);
    EXPECT_TRUE(again.FPreAlerts()[0].mbHasPrice);
    EXPECT_FLOAT_EQ(again.FPreAlerts()[0].msPrice, 12.5f);
    // Never set on the alert, so it reloads as false.
    EXPECT_FALSE(again.FPreAlerts()[0].mbHasRaiseUp);
    EXPECT_FLOAT_EQ(again.FPreAlerts()[0].msChangeRate, 3.0f);
    // TearDown calls ds->setDisplay, so ds must again point at a service.
    ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
}

// --- whole exchanges, short notices, catalog downloads ------------------------------------------

TEST_F(QuotesMerge, ASnapshotAppliesByPositionAndNotifiesWhenNoMarketRequestIsLeft)
{
    ds->mAskMktDynaInfo(wire::kPrefixSH);
    ds->mAskMktDynaInfo(wire::kPrefixSZ);
    // Two market requests are pending, one per exchange.
    ASSERT_EQ(ds->mMarketAskCount(), 2);
    QByteArray body(6 + 2 * int(wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    // The 32-bit value at offset 2 is kept as the SH snapshot CRC.
    wire::st32(p + 2, 0xABCD);
    // Records apply in code-table order: the index first (310000 gives 3100.00), then the stock
    // (1150 gives 11.50).
    wire::encodeDyna(p + 6, true, quote(310000));
    wire::encodeDyna(p + 6 + wire::kDynaRecordSize, false, quote(1150));
    // The context of a snapshot is its exchange prefix.
    feed(wire::makeMessage(wire::cmdMktDynaInfo, 0, wire::kPrefixSH, body));
    // The SZ request is still pending, so nothing is shown yet.
    EXPECT_EQ(rec.mktDyna, 0);
    EXPECT_FLOAT_EQ(comm("SH600000")->msNew(), 11.5f);
    EXPECT_FLOAT_EQ(comm("SH000001")->msNew(), 3100.0f);
    EXPECT_EQ(ds->mcSHMarketDynaCRC, 0xABCDu);
    // A snapshot holding fewer records than the exchange has securities.
    feed(wire::makeMessage(wire::cmdMktDynaInfo, 0, wire::kPrefixSZ, body.left(6 + int(wire::kDynaRecordSize))));
    EXPECT_EQ(rec.mktDyna, 1);
    EXPECT_EQ(ds->mMarketAskCount(), 0);
    // The short SZ snapshot reaches only its first row, the index, and leaves SZ000002 without a
    // price.
    EXPECT_FLOAT_EQ(comm("SZ000002")->msNew(), 0.0f);
}

TEST_F(QuotesMerge, OnlyTheNewestThirtyShortNoticesAreKept)
{
    auto answer = [&](int n, int firstValue) {
        QByteArray body(6 + n * int(wire::kShortNoticeSize), '\0');
        auto* p = reinterpret_cast<uint8_t*>(body.data());
        // The entry count sits at offset 4. Each entry holds exchange prefix, id, a type byte, a
        // 16-bit value and the 32-bit data.
        wire::st16(p + 4, uint16_t(n));
        for (int i = 0; i < n; ++i) {
            uint8_t* e = p + 6 + i * wire::kShortNoticeSize;
            wire::st16(e, wire::kPrefixSH);
            wire::st16(e + 2, 1);
            e[4] = 2;
            wire::st16(e + 5, 1000);
            wire::st32(e + 7, uint32_t(firstValue + i));
        }
        return wire::makeMessage(wire::cmdShortNotice, 0, 0, body);
    };
    feed(answer(20, 0));
    feed(answer(20, 100));
    ASSERT_EQ(ds->mShortNoticeArys().size(), 30);
    // 40 notices arrive and the oldest 10 go, so data runs from 10 to 19, then 100 to 119.
    EXPECT_EQ(ds->mGetShortNoticeArys(0)->mcData, 10u);
    EXPECT_EQ(ds->mGetShortNoticeArys(29)->mcData, 119u);
    // The name comes from the sample code table for SH id 1.
    EXPECT_EQ(ds->mGetShortNoticeArys(0)->mstrName, QStringLiteral("N600000"));
    feed(answer(35, 500));
    // Of 35 new entries the newest 30 are kept, 505 to 534, and position 30 is out of range.
    EXPECT_EQ(ds->mGetShortNoticeArys(0)->mcData, 505u);
    EXPECT_EQ(ds->mGetShortNoticeArys(30), nullptr);
    // Each answer is shown, three in all.
    EXPECT_EQ(rec.shortNotices, 3);
}

TEST_F(QuotesMerge, CatalogDownloadsSetTheOrderTextAndAddUpdateOrRemoveMembers)
{
    ds->mLoadCtlg();
    ds->mSetStatusBits(dsConnected);
    // A member held under group 4, which a later download removes.
    ds->FCtlg().mMembers.append(TCtlgMember{1, QStringLiteral("旧"), 4, QStringLiteral("x")});
    auto answer = [&](uint8_t asked, uint8_t group, int64_t ver, const QByteArray& name, const QByteArray& text) {
        QByteArray body(44, '\0');
        auto* p = reinterpret_cast<uint8_t*>(body.data());
        p[2] = group;
        wire::st64(p + 3, uint64_t(ver));
        std::memcpy(p + 11, name.constData(), size_t(name.size()));
        // The context is kCatalogExpandBase plus the part asked. The text after the 44-byte header
        // is the order text or the member's data.
        return wire::makeMessage(wire::cmdDownloadGroup, 0, wire::kCatalogExpandBase + asked, body + text);
    };
    // Part 0 sets the order text and the catalog version.
    feed(answer(0, 0, 12, "", "3,1"));
    EXPECT_EQ(ds->FCtlg().mstrOder, QStringLiteral("3,1"));
    EXPECT_EQ(ds->FCtlg().mui64Ver, 12);
    // Part 3 adds a member for group 3 with its name and data text.
    feed(answer(3, 3, 5, "strat", "{}"));
    ASSERT_EQ(ds->FCtlg().mMembers.size(), 2);
    EXPECT_EQ(ds->FCtlg().mMembers[1].mstrName, QStringLiteral("strat"));
    EXPECT_EQ(ds->FCtlg().mMembers[1].mDate, QStringLiteral("{}"));
    // Part 4 with empty text removes the member held under group 4, although the body names group
    // 9.
    feed(answer(4, 9, 6, "moved", ""));
    ASSERT_EQ(ds->FCtlg().mMembers.size(), 1);
    EXPECT_EQ(ds->FCtlg().mMembers[0].mbyGroupID, 3);
    EXPECT_EQ(rec.catalogs, (QList<int>{0, 0, 0}));
    EXPECT_TRUE(ds->miStatus() & dsCatalog);
}

TEST_F(QuotesMerge, AnAccountGetsACloudDefaultGroupAndReloadingKeepsItsSets)
{
    // A named user makes the first default group a cloud group.
    TUserInfo u;
    u.strUserName = QStringLiteral("someone");
    ds->SetmUserInfo(u);
    ds->mLoadZXGs();
    ASSERT_EQ(ds->FZXGs().size(), 6);
    EXPECT_TRUE(ds->FZXGs()[0].mbCloud);
    EXPECT_EQ(ds->mFindCloudZXG(0), 0);
    const int sets = int(ds->mRegistry().FCommSetList.size());
    const int firstSet = ds->FZXGs()[0].miSetIndex;
    // Loading again must reuse the security sets made by the first load rather than add more.
    ds->mLoadZXGs();
    EXPECT_EQ(int(ds->mRegistry().FCommSetList.size()), sets);
    EXPECT_EQ(ds->FZXGs()[0].miSetIndex, firstSet);
    EXPECT_EQ(ds->FZXGs()[0].mstrName, QStringLiteral("我的自选"));
}

TEST_F(LiveBar, InThePreOpeningWindowTheFirstBarOfTheDayIsStampedAfterTheOpening)
{
    QDomElement zs = ds->mDocs().mCustomXML.createElement(QStringLiteral("ZS"));
    // An AuctionEnd of 925 in the custom XML makes the auction end at 09:25.
    zs.setAttribute(QStringLiteral("AuctionEnd"), 925);
    ds->mDocs().mCustomXML.documentElement().appendChild(zs);
    TCommodity* c = prepare(1, dtAt(today.addDays(-1), 15, 0));
    c->set_mTime(dtAt(today, 9, 27));
    // 09:27 falls after the auction, so the day's first five-minute bar is stamped 09:35, the end
    // of the first interval after the 09:30 opening.
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtDynaAdd);
    EXPECT_NEAR(c->mpKLineArys[1].back().mTime, dtAt(today, 9, 35), 1e-6);
    // Before the auction's end nothing happens.
    c->set_mTime(dtAt(today, 9, 20));
    EXPECT_EQ(ds->mUpdateLastKLine(c, 1), krtBlock);
    EXPECT_EQ(c->KLineNums[1], 2);
}

TEST_F(QuotesMerge, ANoticeIsPassedOnAndItsIdRemembered)
{
    // Notice body: the id at offset 1, title at 7, text at 72, link at 328 and image at 584. Byte
    // 0 set to 1 marks a notice that is not shown.
    QByteArray body(839, '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    wire::st32(p + 1, 41);
    const QByteArray title = QStringLiteral("维护通知").toUtf8();
    std::memcpy(p + 7, title.constData(), size_t(title.size()));
    std::memcpy(p + 72, "body", 4);
    std::memcpy(p + 328, "http://x/l", 10);
    std::memcpy(p + 584, "http://x/p.png", 14);
    QByteArray none = body;
    none[0] = 1;
    feed(wire::makeMessage(wire::cmdNotice, 0, 0, none));
    EXPECT_TRUE(rec.notices.isEmpty());
    EXPECT_EQ(ds->mcNoticeID, 0u);
    feed(wire::makeMessage(wire::cmdNotice, 0, 0, body));
    ASSERT_EQ(rec.notices.size(), 1);
    // The display gets title, text, image and link in that order.
    EXPECT_EQ(rec.notices[0], QStringLiteral("维护通知|body|http://x/p.png|http://x/l"));
    EXPECT_EQ(ds->mcNoticeID, 41u);
}

// A stock that left its last plate, or whose markers of today were withdrawn,
// is answered with an empty list: what was held is cleared and shown, while
// a body too short for one entry is still dropped.
TEST_F(QuotesMerge, EmptyPlateAndMarkerAnswersClearWhatWasHeld)
{
    // Counts plate displays, which the shared recorder does not.
    struct Plates : Rec {
        int shown = 0;
        void mDispStkPlank(TCommodity*) override { ++shown; }
    } plates;
    ds->setDisplay(&plates);
    TCommodity* c = comm("SH600000");
    ASSERT_NE(c, nullptr);

    c->mPlanks = {comm("SH000001")};
    // The plate context holds the exchange and the security id.
    const uint32_t plateCtx = wire::makeExpand(utStkPlank, uint8_t(c->miExc())) | c->mwID();
    // Five bytes cannot hold one entry, so the answer is dropped and the held plate stays.
    feed(wire::makeMessage(wire::cmdStkPlank, 0, plateCtx, QByteArray(5, '\0')));
    EXPECT_EQ(plates.shown, 0);
    EXPECT_EQ(c->mPlanks.size(), 1);
    feed(wire::makeMessage(wire::cmdStkPlank, 0, plateCtx, QByteArray()));
    EXPECT_EQ(plates.shown, 1);
    EXPECT_TRUE(c->mPlanks.isEmpty());

    ds->mAskDynaInfo(utKLine, QStringList{"SH600000"}, false);
    c->mCurrentMines.mDate = dtAt(QDate(2026, 12, 14), 0, 0);
    c->mCurrentMines.mMines.push_back(TSingalInfoMine{1, QStringLiteral("7"), QStringLiteral("公告")});
    // Kind 0 under the current tag; the K-line ask above set that tag for SH600000.
    const uint32_t mineCtx = wire::makeExpand(0, ds->mbyTag(), 0, 0);
    // 291 bytes are too short for one marker and are dropped.
    feed(wire::makeMessage(wire::cmdCurMine, 0, mineCtx, QByteArray(291, '\0')));
    EXPECT_EQ(c->mCurrentMines.mMines.size(), 1u);
    EXPECT_TRUE(plates.kline.isEmpty());
    feed(wire::makeMessage(wire::cmdCurMine, 0, mineCtx, QByteArray()));
    EXPECT_TRUE(c->mCurrentMines.mMines.empty());
    // An empty marker answer is shown as a K-line overwrite.
    EXPECT_EQ(plates.kline, QList<TKLineReqTpye>{krtDynaOver});
    // The local recorder is detached before it goes out of scope.
    ds->setDisplay(&rec);
}

// Alerts are tested against their security's quote, found by full code
// without regard to case; a notice names the security by its code, fires
// once per crossing, and a halted security fires nothing.
TEST_F(QuotesMerge, AlertsFireOnceOnTheirSecuritysQuote)
{
    TCommodity* c = comm("SH600000");
    c->set_msLastClose(10.0f);
    c->set_msNew(10.5f);
    c->set_mTime(dtAt(QDate(2026, 12, 14), 10, 31));
    TPreAlertRecord price;
    // Written in lower case; the notice below still names SH600000.
    price.mstrCode = QStringLiteral("sh600000");
    price.mbHasPrice = true;
    price.msPrice = 10.5f;
    TPreAlertRecord unknown;
    unknown.mstrCode = QStringLiteral("SH999999");
    unknown.mbHasRaiseUp = true;
    // The unknown code comes first and must not stop the check of the next alert.
    ds->FPreAlerts() = {unknown, price};

    ds->mCheckPreAlerts();
    ASSERT_EQ(rec.preAlerts, 1);
    ASSERT_EQ(ds->mPreAlertNoticeArys().size(), 1);
    const TPreAlertNotice& n = ds->mPreAlertNoticeArys()[0];
    EXPECT_EQ(n.mstrCode, QStringLiteral("SH600000"));
    // The notice time comes from the quote time, 10:31 on 14 Dec.
    EXPECT_EQ(n.mstrTime, QStringLiteral("12-14 10:31:00"));
    EXPECT_EQ(n.mstrName, QStringLiteral("N600000(600000)"));
    EXPECT_EQ(n.mstrContent, QStringLiteral("价格达到10.50元或以上"));
    EXPECT_EQ(ds->FPreAlerts().size(), 2);      // the unknown code is kept

    ds->mCheckPreAlerts();                      // same quote: no second notice
    c->set_msNew(0);                            // halted: no false "或以下"
    ds->mCheckPreAlerts();
    EXPECT_EQ(rec.preAlerts, 1);
    // A price below the target at a new minute is a crossing the other way and brings a second
    // notice.
    c->set_msNew(10.4f);
    c->set_mTime(dtAt(QDate(2026, 12, 14), 10, 32));
    ds->mCheckPreAlerts();
    ASSERT_EQ(ds->mPreAlertNoticeArys().size(), 2);
    EXPECT_EQ(ds->mPreAlertNoticeArys()[1].mstrContent, QStringLiteral("价格达到10.50元或以下"));
}

// The alert file: condition children by name without regard to case, values
// that are no usable threshold left out, and every change saved at once.
TEST_F(QuotesMerge, AlertFileIsReadCarefullyAndSavedOnEveryChange)
{
    QDomDocument& doc = ds->mDocs().mPreAlertXML;
    // Condition names are matched without regard to case. nan and -3 are left out, Other is
    // ignored, and an Item with an empty code is dropped.
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<PreAlert><Item Code=\"SH600000\"><new Value=\"10.5\"/><RAISEUP Value=\"nan\"/>"
        "<RaiseDown Value=\"-3\"/><ChangeRate Value=\"2.25\"/><Other Value=\"1\"/></Item>"
        "<Item Code=\"\"><New Value=\"1\"/></Item></PreAlert>")));
    ds->mLoadPreAlerts();
    ASSERT_EQ(ds->FPreAlerts().size(), 1);
    const TPreAlertRecord r = ds->FPreAlerts()[0];
    EXPECT_TRUE(r.mbHasPrice);
    EXPECT_FLOAT_EQ(r.msPrice, 10.5f);
    EXPECT_FALSE(r.mbHasRaiseUp);
    EXPECT_FALSE(r.mbHasRaiseDown);
    EXPECT_TRUE(r.mbHasChangeRate);

    ds->FPreAlerts()[0].mbHasPrice = false;
    // The change is saved at once and the display is told that the list changed.
    ds->mDoExcutePreAlert();
    EXPECT_EQ(rec.preAlertListChanges, 1);
    QFile f(dir.filePath(QStringLiteral("CFG/PreAlert.dat")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The price condition is gone from the saved file, while the change rate is kept.
    EXPECT_FALSE(saved.contains("<New"));
    EXPECT_TRUE(saved.contains("<ChangeRate Value=\"2.25\""));
}
