// The demo market's figures as a user reads them in the terminal: index
// turnover, trades, the last trade's volume, plate volume ratios, the member
// counts of indexes and enough intraday history for every period.
#include "demo/Market.h"
#include "demo/Session.h"
#include "demo/Sorting.h"

#include "model/CommodityTypes.h"
#include "protocol/Requests.h"
#include "protocol/Responses.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace wire;

namespace {

constexpr int64_t kPackedMax = int64_t(1) << 42;   // yuan
constexpr int64_t kYi = 100000000;                  // 亿

// One market for the suite: the default size, so that the composite
// indexes have their usual number of members; the close of a trading day.
class DemoData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        demo::MarketOptions o;
        market = new demo::Market(o);
        market->startDay(QDate(2025, 12, 12));
        market->setSecond(demo::kAfternoonClose);
    }
    static void TearDownTestSuite()
    {
        delete market;
        market = nullptr;
    }
    static const demo::Security& sec(const char* fullCode)
    {
        const demo::Security* s = market->find(prefixWord(fullCode), QByteArray(fullCode + 2));
        EXPECT_NE(s, nullptr) << fullCode;
        return *s;
    }
    // The one answer of a session to a request (empty when there is none
    // or more than one).
    static QByteArray answer(demo::Session& session, const RequestBuffer& buf)
    {
        QList<QByteArray> out;
        session.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out);
        return out.size() == 1 ? out[0] : QByteArray();
    }
    static inline demo::Market* market = nullptr;
};

}  // namespace

TEST_F(DemoData, IndexTurnoverIsRealisticDiffersAndFitsThePackedField)
{
    // The composite indexes trade a few thousand 亿 and not the same.
    QSet<int64_t> composite;
    for (const char* c : {"SH000001", "SZ399001", "SZ399106"}) {
        const int64_t amount = market->dynaRecord(sec(c).gid).m_amount;
        EXPECT_GT(amount, 500 * kYi) << c;
        EXPECT_LT(amount, 20000 * kYi) << c;
        composite.insert(amount);
    }
    EXPECT_EQ(composite.size(), 3);
    // No index or plate saturates the field, today or on any earlier day.
    for (const demo::Security& s : market->securities()) {
        if (!s.isIndex()) continue;
        EXPECT_LT(market->dynaRecord(s.gid).m_amount, kPackedMax / 2) << s.fullCode().toStdString();
        for (const TKLINE_RECORD& b : market->bars(s.gid, 7)) ASSERT_LT(b.m_amount, kPackedMax / 2) << s.fullCode().toStdString();
    }
}

TEST_F(DemoData, EveryTradeHasAVolumeAndTheQuoteCarriesTheLastOne)
{
    for (int sec : {demo::kAuctionClose, 10 * 3600 + 30, 10 * 3600 + 59, 14 * 3600 + 1, demo::kAfternoonClose}) {
        market->setSecond(sec);
        for (const demo::Security& s : market->securities()) {
            const std::vector<demo::Tick> ticks = market->todayTicks(s.gid);
            for (const demo::Tick& t : ticks) ASSERT_GT(t.volume, 0) << s.fullCode().toStdString() << " at " << t.sec;
            for (const demo::Tick& t : market->auctionTicks(s.gid)) ASSERT_GT(t.volume, 0) << s.fullCode().toStdString();
            if (!ticks.empty()) {
                ASSERT_EQ(market->quote(s.gid).lastVolume, ticks.back().volume) << s.fullCode().toStdString() << " at " << sec;
            }
        }
    }
    // An earlier day's trades, from the K-line history.
    const demo::Security& s = sec("SH000001");
    const demo::DayPath path = market->dayPath(s.gid, market->todayIndex() - 3);
    for (int slot = 0; slot < demo::kSlots; ++slot)
        for (const demo::Tick& t : market->slotTicks(s.gid, market->todayIndex() - 3, slot, path)) ASSERT_GT(t.volume, 0);
    market->setSecond(demo::kAfternoonClose);
}

TEST_F(DemoData, PlateVolumeRatioComesFromItsMembers)
{
    market->setSecond(11 * 3600);
    QSet<uint16_t> ratios;
    for (int g : market->plateClassMembers(0)) {
        const demo::Security& plate = market->securities()[size_t(g)];
        double vol = 0, usual = 0;
        for (int m : plate.members) {
            vol += double(market->quote(m).volume);
            usual += double(market->securities()[size_t(m)].avgMinuteVol);
        }
        const double expected = vol / (usual * demo::slotOfSecond(11 * 3600)) * 100.0;
        const uint16_t ratio = market->dynaRecord(g).m_volRatio;
        EXPECT_NEAR(ratio, expected, 1.0) << plate.name.toStdString();
        ratios.insert(ratio);
    }
    EXPECT_GT(ratios.size(), market->plateClassMembers(0).size() / 2) << "plates differ";
    market->setSecond(demo::kAfternoonClose);
}

TEST_F(DemoData, AnIndexOfTheIndexSetAnswersItsMemberCountAndLeader)
{
    demo::SortCache cache;
    demo::Session session(*market, nullptr, &cache);
    const demo::SetDef* indexes = market->setById(8);
    ASSERT_NE(indexes, nullptr);
    const auto it = std::find(indexes->members.begin(), indexes->members.end(), sec("SZ399006").gid);
    ASSERT_NE(it, indexes->members.end());
    RequestBuffer buf;
    ASSERT_TRUE(buildPlateUpDownRequest(buf, 0, 8, 4, uint16_t(it - indexes->members.begin())));
    const QByteArray bytes = answer(session, buf);
    Message m;
    ASSERT_TRUE(parseMessage(bytes, m));
    PlankZDFBAnswer z;
    ASSERT_TRUE(readPlankZDFB(m, z));
    const demo::Security& index = sec("SZ399006");
    EXPECT_EQ(z.memberCount, index.members.size());
    EXPECT_GT(z.rising + z.falling, 0);
    ASSERT_TRUE(z.hasLeader);
    const demo::Security* leader = market->byExcId(demo::exchangeOfPrefix(z.leader.m_wMarket), z.leader.m_nId);
    ASSERT_NE(leader, nullptr);
    EXPECT_NE(std::find(index.members.begin(), index.members.end(), leader->gid), index.members.end());
}

TEST_F(DemoData, EveryIntradayPeriodFillsAScreenAndRunsInTimeOrder)
{
    struct Case { int period; int minutes; };
    for (const int gid : {sec("SH000001").gid, market->setById(1)->members[0]})
    for (const Case c : {Case{0, 1}, Case{1, 5}, Case{2, 15}, Case{3, 30}, Case{4, 60}}) {
        SCOPED_TRACE(c.minutes);
        const std::vector<TKLINE_RECORD> bars = market->bars(gid, c.period);
        EXPECT_GE(bars.size(), size_t(demo::Market::kIntradayBars));
        for (size_t i = 1; i < bars.size(); ++i) ASSERT_LT(bars[i - 1].m_time, bars[i].m_time);
        for (const TKLINE_RECORD& b : bars) {
            ASSERT_EQ(wireTimeToChina(b.m_time).time().minute() % std::min(c.minutes, 30), 0);
            ASSERT_GT(b.m_volume, 0);
        }
    }
}

// The fund-flow statistics: every day's ratios are cumulative large to
// small (no order size's share is negative), and the earlier-day entries of
// 33033 are the 4, 14 and 29 sessions before today together, their amount
// packed on the wire and unpacked by the terminal's reader, also beyond 2^30.
TEST_F(DemoData, FundFlowStatisticsAreOrderedAndTheEarlierEntriesAggregateTheirSessions)
{
    auto ordered = [](const std::array<uint16_t, 3>& r) { return 1000 >= r[0] && r[0] >= r[1] && r[1] >= r[2]; };
    // Every seventh security keeps the test short; the figures differ per
    // security and day.
    for (const demo::Security& s : market->securities())
        for (int back = 0; back <= 30 && s.gid % 7 == 0; back += 3) {
            const TSTKDayStat st = market->dayStat(s.gid, back);
            ASSERT_TRUE(ordered(st.mBuyOrderRatios) && ordered(st.mSellOrderRatios)) << s.fullCode().toStdString() << " " << back;
        }

    demo::SortCache cache;
    demo::Session session(*market, nullptr, &cache);
    int beyond = 0;
    for (const demo::Security& s : market->securities()) {
        if ((s.type != ctSTOCK && !s.isIndex()) || s.gid % 7 != 0) continue;
        RequestBuffer buf;
        ASSERT_TRUE(buildMultiDayStatRequest(buf, 0, SplitCode{demo::exchangePrefix(s.exc), QByteArray(s.code)}));
        const QByteArray bytes = answer(session, buf);
        Message m;
        ASSERT_TRUE(parseMessage(bytes, m));
        MulDayStatAnswer a;
        ASSERT_TRUE(readCommMulDayStat(m, a));
        ASSERT_EQ(a.days.size(), 3u);
        const int sessions[] = {4, 14, 29};
        for (size_t k = 0; k < 3; ++k) {
            int64_t sum = 0;
            for (int back = 1; back <= sessions[k]; ++back) sum += market->dayStat(s.gid, back).mi64TotalAmt;
            const MulDayStatEntry e = a.days[k];
            // The packed form on both sides: exact below 2^30, within its
            // rounding above, saturated beyond its range (only the largest
            // indexes' 15 and 30 days).
            EXPECT_EQ(e.totalAmount, unpackQty(packQty(sum))) << s.fullCode().toStdString();
            if (sum < kPackedMax) {
                EXPECT_NEAR(double(e.totalAmount), double(sum), double(sum) / double(1 << 26) + 0.5) << s.fullCode().toStdString();
                if (sum > (int64_t(1) << 30)) ++beyond;
            }
            const TSTKDayStat want = market->periodStat(s.gid, sessions[k]);
            EXPECT_EQ(want.mi64TotalAmt, sum);
            EXPECT_EQ(uint16_t(e.buyRatios[2] | e.buyRatios[3] << 8), want.mBuyOrderRatios[1]);
            EXPECT_TRUE(ordered(want.mBuyOrderRatios) && ordered(want.mSellOrderRatios));
        }
    }
    EXPECT_GT(beyond, 0) << "some totals lie beyond 2^30";
}
