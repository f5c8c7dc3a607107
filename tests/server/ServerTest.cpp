// The demo server against a client built on the wire library: the start-up
// chain with minimum lengths and entry sizes, unchanged-CRC answers, sorting
// and paging, pushes and their cancel, multi-packet K-lines, the agreement
// of today's bar with trend and trades, accounts, groups and fault switches.
#include "TestClient.h"
#include "support/DemoHarness.h"

#include "demo/Calendar.h"
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "demo/Session.h"
#include "demo/Sorting.h"

#include "model/CacheFiles.h"
#include "model/ClassDict.h"
#include "protocol/Auth.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace wire;

namespace {

// A session driven directly over a small market at 10:00 of a trading
// day, so that a test can move the market time.
struct DirectSession {
    // Seed 5 and 400 securities give a small market; the looped-day test below reuses these
    // options.
    static demo::MarketOptions options()
    {
        demo::MarketOptions o;
        o.seed = 5;
        o.securities = 400;
        return o;
    }
    // The day is started before the time is set; the tests that use this struct call setSecond to
    // move the market without any server.
    DirectSession()
    {
        market.startDay(QDate(2025, 12, 11));
        market.setSecond(10 * 3600);
    }
    // session is built from market and cache, so these members have to stay declared in this
    // order.
    demo::Market market{options()};
    demo::SortCache cache;
    demo::Session session{market, nullptr, &cache};
};

class ServerTest : public ::testing::Test {
protected:
    // One server serves the whole suite: it is built before the first test and deleted after the
    // last, and a failed start stops the set-up at the assertion.
    static void SetUpTestSuite()
    {
        harness::ensureCoreApp();
        fixture = new harness::DemoServerFixture;
        ASSERT_TRUE(fixture->started);
        server = fixture->server.get();
    }
    static void TearDownTestSuite()
    {
        delete fixture;
        fixture = nullptr;
        server = nullptr;
    }
    // Each test gets its own freshly connected client on the shared server's port.
    void SetUp() override { ASSERT_TRUE(client.connectTo(server->port())); }
    // Faults are reset after every test, so a switch left on by one test cannot reach the next.
    void TearDown() override { server->faults() = demo::Faults{}; }

    // Every answer meets its minimum length and echoes the expand field.
    static void checkAnswer(const Answer& a, uint32_t expand)
    {
        // expand is the value the request put in m_nExpandInfo; the command type is printed so
        // that failing answers can be told apart.
        EXPECT_EQ(a.head.m_nExpandInfo, expand) << "command " << a.head.m_wCmdType;
        EXPECT_TRUE(meetsMinimum(a.msg())) << "command " << a.head.m_wCmdType << " body " << a.body.size();
    }

    // Inline static members need no definition outside the class.
    static inline harness::DemoServerFixture* fixture = nullptr;
    static inline demo::DemoServer* server = nullptr;
    TestClient client;
    RequestBuffer buf;
};

}  // namespace

TEST_F(ServerTest, StartupChainAnswersWithFilesTheReadersLoadAndShortAnswersForHeldCrcs)
{
    Answer a;
    // 33001 classification.
    ASSERT_TRUE(buildTypeXMLRequest(buf, 0));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_EQ(a.head.m_wCmdType, cmdTypeXML);
    checkAnswer(a, 0);
    CrcFileAnswer xml;
    ASSERT_TRUE(readTypeXML(a.msg(), xml));
    TClassDict dict;
    ASSERT_TRUE(parseClassDict(xml.file, dict));
    QList<TCommSetRec> sets = commSetsOf(dict);
    // The class dictionary must hold at least 15 sets, which the plate loop below walks.
    EXPECT_GE(sets.size(), 15);
    ASSERT_TRUE(buildTypeXMLRequest(buf, xml.crc));
    ASSERT_TRUE(client.ask(buf, a));
    EXPECT_EQ(a.body.size(), 2) << "an unchanged classification is answered with its CRC only";

    // 33002 market base.
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    ASSERT_TRUE(client.ask(buf, a));
    checkAnswer(a, buf.head().m_nExpandInfo);
    CrcFileAnswer mb;
    ASSERT_TRUE(readMarketInfo(a.msg(), mb));
    cache::MarketBaseFile base = cache::readMarketBase(mb.file);
    ASSERT_EQ(base.status, cache::ReadStatus::Ok);
    // The exchanges come in a fixed order: SH, SZ, plates, then futures under the prefix word made
    // of 'S' and 'F'.
    ASSERT_EQ(base.exchanges.size(), 4);
    EXPECT_EQ(base.exchanges[0].mwPrefix, kPrefixSH);
    EXPECT_EQ(base.exchanges[1].mwPrefix, kPrefixSZ);
    EXPECT_EQ(base.exchanges[2].mwPrefix, kPrefixPlate);
    EXPECT_EQ(base.exchanges[3].mwPrefix, prefixWord('S', 'F'));   // futures
    // The SH exchange trades 240 minutes a day, the same count as the slots checked in the clock
    // test.
    EXPECT_EQ(tradeMinutes(*base.exchanges[0].tradeTime(0)), 240);

    // 33003 code tables, then 33004 snapshots of the same size.
    const uint16_t prefixes[3] = {kPrefixSH, kPrefixSZ, kPrefixPlate};
    for (uint16_t e = 0; e < 3; ++e) {
        ASSERT_TRUE(buildCodeTableRequest(buf, e, false, prefixes[e], 0));
        const uint32_t expand = buf.head().m_nExpandInfo;
        ASSERT_TRUE(client.ask(buf, a));
        checkAnswer(a, expand);
        // A code-table answer is a 12-byte head followed by whole records.
        EXPECT_EQ((a.body.size() - 12) % int(kCodeRecordSize), 0);
        CodeTableAnswer ct;
        ASSERT_TRUE(readCodeTable(a.msg(), ct));
        EXPECT_EQ(ct.declared, ct.codes.size());
        EXPECT_EQ(ct.date, 20251212u);
        ASSERT_GT(ct.codes.size(), 10u);
        // The cached file of the table is what the reader loads.
        QByteArray file;
        // The cached file is the code count as two bytes, low byte first, followed by the records
        // taken from the answer after its 12-byte head.
        file.append(char(ct.codes.size() & 0xFF)).append(char(ct.codes.size() >> 8));
        file += a.body.mid(12);
        cache::CodeTableFile f = cache::readCodeTable(file);
        ASSERT_EQ(f.status, cache::ReadStatus::Ok);
        EXPECT_EQ(size_t(f.entries.size()), ct.codes.size());
        // Asking again with the held CRC returns the head alone.
        ASSERT_TRUE(buildCodeTableRequest(buf, e, false, prefixes[e], ct.crc));
        ASSERT_TRUE(client.ask(buf, a));
        EXPECT_EQ(a.body.size(), 12) << "a held table is not sent again";

        // Exchange 2 holds the plates and gets no snapshot request here.
        if (e == 2) continue;
        ASSERT_TRUE(buildMarketDynaRequest(buf, prefixes[e], 0));
        ASSERT_TRUE(client.ask(buf, a));
        // For snapshots, the expand that comes back is the exchange prefix itself.
        checkAnswer(a, prefixes[e]);
        MktDynaAnswer md;
        ASSERT_TRUE(readMktDynaInfo(a.msg(), md));
        EXPECT_EQ(md.quotes.size(), ct.codes.size());
        // A snapshot answer has a 6-byte head before whole records, and only that head when the
        // CRC is already held.
        EXPECT_EQ((a.body.size() - 6) % int(kDynaRecordSize), 0);
        ASSERT_TRUE(buildMarketDynaRequest(buf, prefixes[e], md.crc));
        ASSERT_TRUE(client.ask(buf, a));
        EXPECT_EQ(a.body.size(), 6);
    }

    // 33013 finance, ex-rights and ticker files.
    struct { uint8_t kind; const char* name; } files[] = {{utFinance, "full.FIN"}, {utPower, "full.PWR"}, {utRoll, "rollinfo.txt"}};
    for (const auto& f : files) {
        // makeExpand(kind) selects the file kind; CRC 0 and version 0 ask for the whole named
        // file.
        ASSERT_TRUE(buildFileRequest(buf, makeExpand(f.kind), 0, 0, QString::fromLatin1(f.name)));
        ASSERT_TRUE(client.ask(buf, a));
        checkAnswer(a, makeExpand(f.kind));
        FileAnswer fa;
        ASSERT_TRUE(readFile(a.msg(), fa));
        EXPECT_NE(fa.crc, 0u);
        if (f.kind == utFinance) {
            cache::FinanceFile fin = cache::readFinanceFile(fa.content);
            EXPECT_EQ(fin.status, cache::ReadStatus::Ok);
            EXPECT_GT(fin.records.size(), 100u);
        } else if (f.kind == utPower) {
            cache::PowerFile pwr = cache::readPowerFile(fa.content);
            EXPECT_EQ(pwr.status, cache::ReadStatus::Ok);
            EXPECT_GT(pwr.securities.size(), 10);
        } else {
            EXPECT_FALSE(fa.content.isEmpty());
        }
        ASSERT_TRUE(buildFileRequest(buf, makeExpand(f.kind), fa.crc, fa.version, QString::fromLatin1(f.name)));
        ASSERT_TRUE(client.ask(buf, a));
        // A held CRC and version are answered with an 8-byte body and no content.
        EXPECT_EQ(a.body.size(), 8);
    }

    // 33018 plates of every plate class, 33030 plate membership.
    int plateClasses = 0;
    for (const TCommSetRec& s : sets) {
        // Only sets marked as plate sets are requested, and exactly three are expected.
        if (!s.mbPlateSet) continue;
        ++plateClasses;
        ASSERT_TRUE(buildPlateSubClassRequest(buf, 0, s.mcID));
        ASSERT_TRUE(client.ask(buf, a));
        checkAnswer(a, buf.head().m_nExpandInfo);
        PlankSubClassAnswer pc;
        ASSERT_TRUE(readPlankSubClass(a.msg(), pc));
        // A plate list is a 2-byte head followed by whole entries; only the first plate's code is
        // checked to start with BK.
        EXPECT_EQ((a.body.size() - 2) % int(kPlateEntrySize), 0);
        EXPECT_GT(pc.plates.size(), 10u);
        EXPECT_TRUE(pc.plates[0].code.startsWith(QLatin1String("BK")));
    }
    EXPECT_EQ(plateClasses, 3);
    for (uint16_t e = 0; e < 2; ++e) {
        ASSERT_TRUE(buildMarketStockPlateRequest(buf, e, prefixes[e]));
        ASSERT_TRUE(client.ask(buf, a));
        checkAnswer(a, buf.head().m_nExpandInfo);
        // The membership answer has no head: its body is whole entries, one for each security of
        // the exchange.
        EXPECT_EQ(a.body.size() % int(kStkPlankEntrySize), 0);
        MktStkPlankAnswer sp;
        ASSERT_TRUE(readMktStkPlank(a.msg(), sp));
        EXPECT_EQ(int(sp.entries.size()), int(server->market().exchange(e).size()));
    }
}

TEST_F(ServerTest, ListsSortAndPageByTheFieldNetworkIdInBothDirections)
{
    const demo::Market& m = server->market();
    const demo::SetDef* set = m.setById(3);   // 沪深A股
    ASSERT_NE(set, nullptr);
    // changeOf looks up a row's security by exchange and id and returns its change ratio from the
    // last close: a last price of 10.50 over a close of 10.00 gives 0.05.
    auto changeOf = [&](const TSEC_ID& id) {
        const demo::Security* s = m.byExcId(demo::exchangeOfPrefix(id.m_wMarket), id.m_nId);
        EXPECT_NE(s, nullptr);
        const double q = m.quote(s->gid).last;
        return (q - s->lastClose) / s->lastClose;
    };
    // Each direction is fetched as two 60-row pages, at rows 0 and 60, and the 120 ratios are
    // checked as one run, so the order must hold across the page boundary too.
    for (bool desc : {true, false}) {
        std::vector<double> all;
        for (uint16_t first : {uint16_t(0), uint16_t(60)}) {
            // Sort field 4 is the field whose order the test checks against changeOf; the expand
            // built with 7 in its last part must come back unchanged.
            ASSERT_TRUE(buildTypeListRequest(buf, makeExpand(utPriceList, 0, 0, 7), 3, first, 60, 4, desc, false));
            Answer a;
            ASSERT_TRUE(client.ask(buf, a));
            checkAnswer(a, makeExpand(utPriceList, 0, 0, 7));
            PriceListAnswer pl;
            ASSERT_TRUE(readPriceList(a.msg(), pl));
            // totalRows is the set's full size, whichever page is asked for.
            EXPECT_EQ(pl.totalRows, set->members.size());
            EXPECT_EQ(pl.firstRow, first);
            ASSERT_EQ(pl.rows.size(), 60u);
            for (size_t i = 0; i < pl.rows.size(); ++i) all.push_back(changeOf(pl.rows.secId(i)));
        }
        for (size_t i = 1; i < all.size(); ++i) {
            if (desc) EXPECT_GE(all[i - 1], all[i]) << "row " << i;
            else EXPECT_LE(all[i - 1], all[i]) << "row " << i;
        }
    }
    // Unsorted: the set's code order; a page past the end is empty.
    ASSERT_TRUE(buildTypeListRequest(buf, makeExpand(utPriceList), 3, 0, 5, 0, false, false));
    Answer a;
    ASSERT_TRUE(client.ask(buf, a));
    PriceListAnswer pl;
    ASSERT_TRUE(readPriceList(a.msg(), pl));
    for (size_t i = 0; i < pl.rows.size(); ++i)
        EXPECT_EQ(m.byExcId(demo::exchangeOfPrefix(pl.rows.secId(i).m_wMarket), pl.rows.secId(i).m_nId)->gid, set->members[i]);
    // First row 60000 lies past the end of the set, so the page is empty even when sorted.
    ASSERT_TRUE(buildTypeListRequest(buf, makeExpand(utPriceList), 3, 60000, 5, 4, true, false));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readPriceList(a.msg(), pl));
    EXPECT_EQ(pl.rows.size(), 0u);

    // 33027 finds the page that holds a security.
    const demo::Security& target = m.securities()[size_t(set->members[77])];
    ASSERT_TRUE(buildCommTypeListRequest(buf, makeExpand(utPriceList, 1, 0, 9), 3, 20, 4, true, kNoPlatePos,
                                         SplitCode{demo::exchangePrefix(target.exc), target.code}, false));
    ASSERT_TRUE(client.ask(buf, a));
    checkAnswer(a, makeExpand(utPriceList, 1, 0, 9));
    CommTypeListAnswer ctl;
    ASSERT_TRUE(readCommTypeList(a.msg(), ctl));
    EXPECT_EQ(ctl.setId, 3u);
    EXPECT_EQ(ctl.firstRow % 20, 0);
    bool found = false;
    // A row counts as the target only when its id and its market prefix both match.
    for (size_t i = 0; i < ctl.rows.size(); ++i) found |= ctl.rows.secId(i).m_nId == target.id && ctl.rows.secId(i).m_wMarket == demo::exchangePrefix(target.exc);
    EXPECT_TRUE(found);

    // 33019: a plate's members and its rise/fall distribution.
    ASSERT_TRUE(buildPlateMemberListRequest(buf, makeExpand(utPriceList), 20, 0, 50, 4, true, 0, false));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readPriceList(a.msg(), pl));
    const demo::Plate* plate = m.plateAt(0, 0);
    ASSERT_NE(plate, nullptr);
    // The member list's total is checked against plateAt(0, 0), the plate the request is taken to
    // name.
    EXPECT_EQ(pl.totalRows, plate->members.size());
    ASSERT_TRUE(buildPlateUpDownRequest(buf, 0, 20, 4, 0));
    ASSERT_TRUE(client.ask(buf, a));
    PlankZDFBAnswer z;
    ASSERT_TRUE(readPlankZDFB(a.msg(), z));
    EXPECT_EQ(z.memberCount, plate->members.size());
    // Members that neither rose nor fell are in neither count, so the sum may fall short of
    // memberCount.
    EXPECT_LE(z.rising + z.falling, z.memberCount);
}

TEST_F(ServerTest, TodaysDayBarAgreesWithTrendTradesAndQuote)
{
    const demo::Market& m = server->market();
    const demo::SetDef* set = m.setById(1);
    // Members 0, 5 and 40 of set 1 give three securities to check.
    for (int k : {0, 5, 40}) {
        const demo::Security& s = m.securities()[size_t(set->members[size_t(k)])];
        const SplitCode code{demo::exchangePrefix(s.exc), s.code};
        Answer a;
        // Starting at 0xFFFFFFFF with count -5 asks for the last five day bars, going backward, so
        // bars[4] is today's.
        ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine, 0, 0, 17), 7, 0xFFFFFFFFu, -5, code));
        ASSERT_TRUE(client.ask(buf, a));
        checkAnswer(a, makeExpand(utKLine, 0, 0, 17));
        KLineAnswer kl;
        ASSERT_TRUE(readKLine(a.msg(), kl));
        ASSERT_EQ(kl.bars.size(), 5u);
        const TKLINE_RECORD today = kl.bars[4];
        EXPECT_EQ(wireTimeToChina(today.m_time).date(), QDate(2025, 12, 12));

        ASSERT_TRUE(buildTrendRequest(buf, makeExpand(utTrend), 0, code));
        ASSERT_TRUE(client.ask(buf, a));
        TrendAnswer tr;
        ASSERT_TRUE(readTrend(a.msg(), tr));
        // The trend holds one entry per slot up to the current one.
        ASSERT_EQ(tr.minutes.size(), 62u) << "10:31 is slot 61";
        const TMIN_RECORD last = tr.minutes[tr.minutes.size() - 1];
        // The last minute carries the day's running totals, so its price, volume and amount equal
        // today's close, volume and amount.
        EXPECT_EQ(last.m_price, today.m_close);
        EXPECT_EQ(last.m_volume, today.m_volume);
        EXPECT_EQ(last.m_amount, today.m_amount);
        EXPECT_EQ(tr.minutes[0].m_price, today.m_open);

        // Count 0x80000001 asks for every tick; they come in several packets until morePackets is
        // clear.
        ASSERT_TRUE(buildTradeDetailRequest(buf, makeExpand(utCJMX), 0xFFFFFFFFu, 0x80000001u, code));
        int64_t vol = 0, amt = 0, lastVolume = 0;
        uint32_t hi = 0, lo = 0xFFFFFFFFu, lastPrice = 0;
        // send and then next for each packet, since one ask would take only the first packet.
        client.send(buf);
        for (;;) {
            ASSERT_TRUE(client.next(cmdCJMX, a));
            CJMXAnswer cj;
            ASSERT_TRUE(readCJMX(a.msg(), cj));
            for (size_t i = 0; i < cj.ticks.size(); ++i) {
                const TTICK_RECORD t = cj.ticks[i];
                vol += t.m_volume;
                hi = std::max(hi, t.m_price);
                lo = std::min(lo, t.m_price);
                lastPrice = t.m_price;
                lastVolume = t.m_volume;
            }
            if (!cj.morePackets) break;
        }
        (void)amt;
        // The ticks, summed and scanned, must rebuild the bar: total volume, highest and lowest
        // price, and the last price as the close.
        EXPECT_EQ(vol, today.m_volume);
        EXPECT_EQ(hi, today.m_high);
        EXPECT_EQ(lo, today.m_low);
        EXPECT_EQ(lastPrice, today.m_close);

        // A snapshot list holding one code, with no subscription.
        ASSERT_TRUE(buildDynaListRequest(buf, makeExpand(utDynaInfo, 3), {code}, false));
        ASSERT_TRUE(client.ask(buf, a));
        DynaInfoAnswer di;
        ASSERT_TRUE(readDynaInfo(a.msg(), di));
        ASSERT_EQ(di.entries.size(), 1u);
        TDYNA_RECORD q;
        di.entries.decode(0, false, q);
        EXPECT_EQ(q.m_new, today.m_close);
        // The record's Cardinal at 32 (after the entry's position byte, at
        // 3 + 1 of the body) is the last trade's volume.
        EXPECT_EQ(ld32(reinterpret_cast<const uint8_t*>(a.body.constData()) + 3 + 1 + 32), uint32_t(lastVolume));
        // The snapshot volume travels in the packed quantity form, so the bar volume is packed and
        // unpacked before the comparison.
        EXPECT_EQ(q.m_volume, unpackQty(packQty(today.m_volume)));
        EXPECT_LE(q.m_innerVolume, q.m_volume);
        EXPECT_LE(q.m_new, s.upLimit);
        EXPECT_GE(q.m_new, s.downLimit);
        EXPECT_LT(q.m_bidPrice[0], q.m_askPrice[0]);
    }
}

TEST_F(ServerTest, WholeDayHistoryComesInSeveralPacketsThatReassembleInOrder)
{
    const demo::Security& s = *server->market().find(kPrefixSH, "000001");
    Answer a;
    // Going backward from 0xFFFFFFFF with count 0x80000001 asks for the whole day history.
    ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine, 0, 0, 17), 7, 0xFFFFFFFFu, int32_t(0x80000001u), SplitCode{kPrefixSH, "000001"}));
    client.send(buf);
    std::vector<TKLINE_RECORD> bars;
    int packets = 0;
    for (;;) {
        ASSERT_TRUE(client.next(cmdKLine, a));
        ++packets;
        checkAnswer(a, makeExpand(utKLine, 0, 0, 17));
        KLineAnswer kl;
        ASSERT_TRUE(readKLine(a.msg(), kl));
        // Backward blocks arrive newest first: each goes in front.
        std::vector<TKLINE_RECORD> block(kl.bars.begin(), kl.bars.end());
        if (!bars.empty()) {
            // Each earlier block must end before the first bar already held, so that blocks never
            // overlap.
            ASSERT_LT(block.back().m_time, bars.front().m_time);
        }
        bars.insert(bars.begin(), block.begin(), block.end());
        if (!kl.morePackets) break;
        // Every packet except the last carries kAttrMorePackets.
        EXPECT_EQ(a.head.m_wAttr, kAttrMorePackets);
    }
    EXPECT_GT(packets, 1);
    EXPECT_GE(bars.size(), 5u * 240u) << "at least five years of day bars";
    // Times rise strictly, so no bar repeats across packets.
    for (size_t i = 1; i < bars.size(); ++i) ASSERT_LT(bars[i - 1].m_time, bars[i].m_time);
    (void)s;

    // Forward request from a bar time: only later bars.
    const uint32_t from = bars[bars.size() - 10].m_time;
    ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine), 7, from, 65535, SplitCode{kPrefixSH, "000001"}));
    ASSERT_TRUE(client.ask(buf, a));
    KLineAnswer kl;
    ASSERT_TRUE(readKLine(a.msg(), kl));
    EXPECT_EQ(kl.bars.size(), 9u);

    // Intraday bars cover the held days; 5-minute bars end on the grid.
    ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine), 1, 0xFFFFFFFFu, -100, SplitCode{kPrefixSH, "000001"}));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readKLine(a.msg(), kl));
    ASSERT_EQ(kl.bars.size(), 100u);
    for (const TKLINE_RECORD& b : kl.bars) EXPECT_EQ(wireTimeToChina(b.m_time).time().minute() % 5, 0);
}

TEST_F(ServerTest, PushesFollowSubscriptionsUntilCancelled)
{
    DirectSession d;
    demo::Market& m = d.market;
    demo::Session& s = d.session;
    QList<QByteArray> out;
    // The last argument true subscribes the list for pushes; the first answer still comes at once.
    ASSERT_TRUE(buildTypeListRequest(buf, makeExpand(utPriceList, 0, 0, 1), 3, 0, 30, 4, true, true));
    s.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out);
    ASSERT_TRUE(buildDynaListRequest(buf, makeExpand(utDynaInfo), {SplitCode{kPrefixSH, "000001"}}, true));
    s.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out);
    // Both requests are answered, and each leaves a subscription.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(s.subscriptionCount(), 2);

    out.clear();
    s.collectPushes(out);
    EXPECT_TRUE(out.isEmpty()) << "nothing changed, nothing pushed";
    // 90 seconds later the quotes have moved, so each subscription pushes once.
    m.setSecond(10 * 3600 + 90);
    s.collectPushes(out);
    ASSERT_EQ(out.size(), 2);
    for (const QByteArray& msg : out) {
        Message pm;
        ASSERT_TRUE(parseMessage(msg, pm));
        // Pushes carry kAttrPush and the expand of the request that subscribed.
        EXPECT_EQ(pm.head.m_wAttr, kAttrPush);
        EXPECT_TRUE(pm.cmd() == cmdTypeList || pm.cmd() == cmdDynaInfo);
        if (pm.cmd() == cmdTypeList) {
            EXPECT_EQ(pm.expand(), makeExpand(utPriceList, 0, 0, 1));
        }
    }

    ASSERT_TRUE(buildCancelPushRequest(buf, {cmdTypeList}));
    out.clear();
    s.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out);
    // A cancel gets no answer.
    EXPECT_TRUE(out.isEmpty());
    m.setSecond(10 * 3600 + 300);
    s.collectPushes(out);
    ASSERT_EQ(out.size(), 1);
    Message pm;
    ASSERT_TRUE(parseMessage(out[0], pm));
    EXPECT_EQ(pm.cmd(), cmdDynaInfo);
    ASSERT_TRUE(buildCancelPushRequest(buf, {cmdDynaInfo}));
    out.clear();
    s.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out);
    m.setSecond(10 * 3600 + 600);
    s.collectPushes(out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(s.subscriptionCount(), 0);
}

TEST_F(ServerTest, PushesReachATcpClientWithAMovingClock)
{
    // A live server whose replay clock moves on its own, so pushes come without the test moving
    // the time.
    harness::DemoServerFixture live(400, QStringLiteral("replay=600"), 50);
    ASSERT_TRUE(live.started);
    TestClient c;
    ASSERT_TRUE(c.connectTo(live.server->port()));
    ASSERT_TRUE(buildDynaListRequest(buf, makeExpand(utDynaInfo), {SplitCode{kPrefixSH, "000001"}}, true));
    Answer a;
    ASSERT_TRUE(c.ask(buf, a));
    // Waits up to 5000 ms for the first pushed quote.
    ASSERT_TRUE(c.next(cmdDynaInfo, a, 5000)) << "a pushed quote";
    EXPECT_EQ(a.head.m_wAttr, kAttrPush);
    ASSERT_TRUE(buildCancelPushRequest(buf, {cmdDynaInfo}));
    c.send(buf);
    // The cancel has no answer, so the test waits on the server's subscription count instead.
    ASSERT_TRUE(c.spinUntil([&] { return live.server->subscriptionCount() == 0; }, 3000));
    // Pushes sent before the cancel arrive before the answer to a later request.
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    ASSERT_TRUE(c.ask(buf, a));
    // Clearing the inbox after that answer drops any earlier push, so only a push sent after the
    // cancel could match below.
    c.inbox().clear();
    EXPECT_FALSE(c.next(cmdDynaInfo, a, 600)) << "no pushes after the cancel";
}

TEST_F(ServerTest, LoginRegistrationResetAndGroupRoundTrip)
{
    Answer a;
    // Passwords travel as digests; good is kept for the group requests further down.
    const QString good = passwordDigest(QStringLiteral("demo2468"));
    ASSERT_TRUE(buildLoginRequest(buf, 0x7F000001, QStringLiteral("velmora"), good, 1001));
    ASSERT_TRUE(client.ask(buf, a));
    checkAnswer(a, 0);
    LoginAnswer la;
    ASSERT_TRUE(readLogin(a.msg(), la));
    EXPECT_EQ(la.result, 0);
    ASSERT_TRUE(buildLoginRequest(buf, 0x7F000001, QStringLiteral("velmora"), passwordDigest(QStringLiteral("wrong1")), 1001));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readLogin(a.msg(), la));
    // The wrong password draws result 2, while the right one gave 0.
    EXPECT_EQ(la.result, 2);

    // Availability, registration, verification code (server log), reset.
    ResultAnswer ra;
    ASSERT_TRUE(buildAccountUsedRequest(buf, 0, QStringLiteral("velmora")));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readResult(a.msg(), ra));
    // A name that is already taken answers 1.
    EXPECT_EQ(ra.result, 1);
    RegisterForm form;
    form.userName = QStringLiteral("tester01");
    form.passwordDigest = passwordDigest(QStringLiteral("abc12345"));
    form.mobile = QStringLiteral("13912345678");
    ASSERT_TRUE(buildRegisterRequest(buf, form));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readResult(a.msg(), ra));
    EXPECT_EQ(ra.result, 0);
    form.userName = QStringLiteral("ab_");
    ASSERT_TRUE(buildRegisterRequest(buf, form));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readResult(a.msg(), ra));
    // An unacceptable user name is refused with result 97.
    EXPECT_EQ(ra.result, 97);

    // A message handler must be a plain function, so the lambda captures nothing and writes into a
    // static string; the string is cleared first because a static outlives each run of the test.
    static QString logged;
    logged.clear();
    auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) { logged += msg; });
    ASSERT_TRUE(buildVerifyCodeRequest(buf, 1, QStringLiteral("13912345678")));
    ASSERT_TRUE(client.ask(buf, a));
    // The old handler is restored right after the request, so later output is not swallowed.
    qInstallMessageHandler(old);
    ASSERT_TRUE(readResult(a.msg(), ra));
    EXPECT_EQ(ra.result, 0);
    const int at = logged.lastIndexOf(QLatin1String(": "));
    ASSERT_GT(at, 0) << logged.toStdString();
    // The code is read as the number after the last ": " in what was logged.
    const uint32_t code = logged.mid(at + 2).trimmed().toUInt();
    EXPECT_FALSE(logged.contains(form.passwordDigest));
    // A wrong code, one above the right one, is refused with 6, and the right code still works
    // afterwards.
    ASSERT_TRUE(buildResetPasswordRequest(buf, 1, QStringLiteral("13912345678"), code + 1, passwordDigest(QStringLiteral("new12345"))));
    ASSERT_TRUE(client.ask(buf, a));
    ResetPassAnswer rp;
    ASSERT_TRUE(readResetPass(a.msg(), rp));
    EXPECT_EQ(rp.result, 6);
    ASSERT_TRUE(buildResetPasswordRequest(buf, 1, QStringLiteral("13912345678"), code, passwordDigest(QStringLiteral("new12345"))));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readResetPass(a.msg(), rp));
    EXPECT_EQ(rp.result, 0);
    // A successful reset answers with the account's user name.
    EXPECT_EQ(rp.text, QStringLiteral("tester01"));
    // Logging in with the new password shows that the reset took effect.
    ASSERT_TRUE(buildLoginRequest(buf, 0, QStringLiteral("tester01"), passwordDigest(QStringLiteral("new12345")), 1001));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readLogin(a.msg(), la));
    EXPECT_EQ(la.result, 0);

    // Watch-list group: nothing stored, upload, download the same members.
    GroupRequest g;
    g.userName = QStringLiteral("velmora");
    g.passwordDigest = good;
    g.group = 0;
    g.groupName = QStringLiteral("我的自选");
    ASSERT_TRUE(buildDownloadWatchListRequest(buf, g));
    ASSERT_TRUE(client.ask(buf, a));
    DownloadGroupAnswer dg;
    ASSERT_TRUE(readDownloadGroup(a.msg(), dg));
    // Before any upload, the group answers kNothingStored.
    EXPECT_EQ(dg.result, DownloadGroupAnswer::kNothingStored);
    // Each member holds a full code, a selection date, a float and an integer; only the code and
    // the date are checked after the round trip.
    const QList<wire::WatchMember> members = {{QStringLiteral("SH000001"), 20251201, 3.5f, 100},
                                              {QStringLiteral("SZ399001"), 20251202, 0, 0}};
    ASSERT_TRUE(buildUploadWatchListRequest(buf, g, members));
    ASSERT_TRUE(client.ask(buf, a));
    // The command type is checked first, with the request's body length printed, to tell a wrong
    // answer from a failed read.
    ASSERT_EQ(a.head.m_wCmdType, cmdUploadGroup) << "body " << buf.head().m_nLen;
    UploadGroupAnswer ug;
    ASSERT_TRUE(readUploadGroup(a.msg(), ug));
    EXPECT_EQ(ug.result, 0);
    EXPECT_GT(ug.version, 0);
    ASSERT_TRUE(buildDownloadWatchListRequest(buf, g));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readDownloadGroup(a.msg(), dg));
    EXPECT_EQ(dg.result, 0);
    // The download carries the version that the upload returned.
    EXPECT_EQ(dg.version, ug.version);
    EXPECT_EQ(dg.name, QStringLiteral("我的自选"));
    auto got = dg.members();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].fullCode, QStringLiteral("SH000001"));
    EXPECT_EQ(got[0].selDate, 20251201);

    // Catalog group with its order text; a wrong digest is refused.
    g.group = 3;
    ASSERT_TRUE(buildUploadCatalogRequest(buf, g, QStringLiteral("{\"order\":[1,2,3]}")));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readUploadGroup(a.msg(), ug));
    EXPECT_EQ(ug.result, 0);
    EXPECT_TRUE(isCatalogExpand(a.head.m_nExpandInfo));
    ASSERT_TRUE(buildDownloadCatalogRequest(buf, g, false));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readDownloadGroup(a.msg(), dg));
    EXPECT_EQ(dg.catalogText(), QStringLiteral("{\"order\":[1,2,3]}"));
    // The same request with another digest must not return the text.
    g.passwordDigest = passwordDigest(QStringLiteral("nope12"));
    ASSERT_TRUE(buildDownloadCatalogRequest(buf, g, false));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_TRUE(readDownloadGroup(a.msg(), dg));
    EXPECT_NE(dg.result, 0);
}

TEST_F(ServerTest, UnservableAndGarbledRequests)
{
    Answer a;
    // Unknown security, unknown command, short body: 32770 with the expand echoed.
    ASSERT_TRUE(buildTrendRequest(buf, makeExpand(utTrend, 1, 2, 3), 0, SplitCode{kPrefixSH, "999999"}));
    ASSERT_TRUE(client.ask(buf, a));
    EXPECT_EQ(a.head.m_wCmdType, cmdError);
    EXPECT_EQ(a.head.m_nExpandInfo, makeExpand(utTrend, 1, 2, 3));
    // The last field, 42, is the expand that must be echoed; the third declares a 2-byte body, and
    // command 39005 is one the server does not serve.
    TCMDHEAD h{39005, 0, 2, 42};
    QByteArray raw(15, '\0');
    writeHead(reinterpret_cast<uint8_t*>(raw.data()), h);
    // 14 bytes are the 12-byte head and the 2 declared body bytes, so the message is complete and
    // only its command is wrong.
    client.sendRaw(raw.left(14));
    ASSERT_TRUE(client.next(cmdError, a));
    EXPECT_EQ(a.head.m_nExpandInfo, 42u);
    // A code-table request that declares 3 body bytes is complete on the wire but too short for
    // that command, so it also draws an error.
    h = TCMDHEAD{cmdCodeTable, 0, 3, 7};
    writeHead(reinterpret_cast<uint8_t*>(raw.data()), h);
    client.sendRaw(raw);
    ASSERT_TRUE(client.next(cmdError, a));

    // An oversized header ends the connection; the server keeps serving.
    h = TCMDHEAD{cmdTrend, 0, 0x7FFFFFFF, 0};
    writeHead(reinterpret_cast<uint8_t*>(raw.data()), h);
    client.sendRaw(raw.left(12));
    EXPECT_TRUE(client.spinUntil([&] { return !client.connected(); }, 3000));
    // A new client on the same server shows that it still serves.
    TestClient other;
    ASSERT_TRUE(other.connectTo(server->port()));
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    ASSERT_TRUE(other.ask(buf, a));
    EXPECT_EQ(a.head.m_wCmdType, cmdMarketInfo);
}

TEST_F(ServerTest, FaultSwitchesDropDelayErrorReinitAndNewFileCrc)
{
    Answer a;
    // Fault switches are text commands applied to the server; each one answers "ok" or an error
    // text.
    demo::Faults& f = server->faults();
    EXPECT_EQ(f.apply(QStringLiteral("error 33002"), *server), QStringLiteral("ok"));
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    ASSERT_TRUE(client.ask(buf, a));
    EXPECT_EQ(a.head.m_wCmdType, cmdError);
    EXPECT_EQ(f.apply(QStringLiteral("noerror 33002"), *server), QStringLiteral("ok"));
    EXPECT_EQ(f.apply(QStringLiteral("drop 33002"), *server), QStringLiteral("ok"));
    // A dropped request gets no answer within 400 ms.
    EXPECT_FALSE(client.ask(buf, a, 400));
    // "clear" removes every switch set so far.
    EXPECT_EQ(f.apply(QStringLiteral("clear"), *server), QStringLiteral("ok"));
    EXPECT_EQ(f.apply(QStringLiteral("delay 33002 300"), *server), QStringLiteral("ok"));
    // Delayed by 300 ms, the answer misses a 100 ms wait but arrives within 2000 ms.
    EXPECT_FALSE(client.ask(buf, a, 100));
    EXPECT_TRUE(client.next(cmdMarketInfo, a, 2000));
    // reinit pushes an unasked ReInit message naming the given prefix; an unknown prefix is
    // refused.
    EXPECT_EQ(f.apply(QStringLiteral("reinit SZ"), *server), QStringLiteral("ok"));
    ASSERT_TRUE(client.next(cmdReInit, a));
    ReInitAnswer ri;
    ASSERT_TRUE(readReInit(a.msg(), ri));
    ASSERT_EQ(ri.prefixes.size(), 1u);
    EXPECT_EQ(ri.prefixes[0], kPrefixSZ);
    EXPECT_TRUE(f.apply(QStringLiteral("reinit XX"), *server).startsWith(QLatin1String("error")));

    const uint32_t before = server->market().fileByName(QStringLiteral("rollinfo.txt"))->crc;
    // touch gives the file a new CRC, so clients that hold the old one fetch it again.
    EXPECT_EQ(f.apply(QStringLiteral("touch rollinfo.txt"), *server), QStringLiteral("ok"));
    EXPECT_NE(server->market().fileByName(QStringLiteral("rollinfo.txt"))->crc, before);
}

TEST(DemoMarket, SameSeedSameBytesAndBoardsLimitsAndNames)
{
    demo::MarketOptions o;
    o.seed = 99;
    o.securities = 4000;
    // Two markets built from equal options must produce the same bytes, checked here on the three
    // code tables and the power file.
    demo::Market a(o), b(o);
    a.startDay(QDate(2025, 6, 3));
    b.startDay(QDate(2025, 6, 3));
    a.setSecond(11 * 3600);
    b.setSecond(11 * 3600);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(a.codeTable(e).content, b.codeTable(e).content);
    EXPECT_EQ(a.fileByName(QStringLiteral("full.PWR"))->content, b.fileByName(QStringLiteral("full.PWR"))->content);
    // The market holds at least the number of securities asked for.
    EXPECT_GE(a.securities().size(), 4000u);
    o.seed = 100;
    demo::Market c(o);
    c.startDay(QDate(2025, 6, 3));
    // A different seed gives a different SH code table.
    EXPECT_NE(a.codeTable(0).content, c.codeTable(0).content);

    // Every board prefix in the list must have at least one stock.
    int boards[11] = {};
    const char* prefixes[11] = {"600", "601", "603", "605", "688", "000", "001", "002", "003", "300", "301"};
    int st = 0, funds = 0, bonds = 0;
    for (const demo::Security& s : a.securities()) {
        EXPECT_EQ(QString::fromLatin1(s.pinyin).size(), s.name.size() + (s.name.startsWith(QLatin1String("*ST")) ? 0 : 0))
            << s.name.toStdString();
        if (s.type == ctSTOCK) {
            for (int i = 0; i < 11; ++i) boards[i] += s.code.startsWith(prefixes[i]);
            // Limits are 5 % for ST stocks, 20 % for codes starting with 30 or 688 and 10 %
            // otherwise; a close of 1000 wire units at 10 % gives a limit-up of 1100, rounded to
            // the nearest unit.
            const double pct = s.st ? 0.05 : (s.code.startsWith("30") || s.code.startsWith("688")) ? 0.2 : 0.1;
            EXPECT_EQ(s.upLimit, uint32_t(std::round(s.lastClose * (1 + pct)))) << s.code.toStdString();
            st += s.st;
        }
        // Funds and bonds are quoted with three decimals.
        if (s.type == ctETF || s.type == ctLOF) { ++funds; EXPECT_EQ(s.prec, 3); }
        if (s.type == ctBOND || s.type == ctCOV_BOND) { ++bonds; EXPECT_EQ(s.prec, 3); }
    }
    for (int i = 0; i < 11; ++i) EXPECT_GT(boards[i], 0) << prefixes[i];
    EXPECT_GT(st, 0);
    EXPECT_GT(funds, 50);
    EXPECT_GT(bonds, 50);
    // Each main index is looked up by the prefix word from its first two letters and the code that
    // follows them.
    for (const char* c : {"SH000001", "SZ399001", "SZ399005", "SZ399006", "SZ399300", "SH000300", "SH000016"})
        EXPECT_NE(a.find(prefixWord(c), QByteArray(c + 2)), nullptr) << c;
}

TEST(DemoMarket, YesterdaysBarIsTheDayBeforeAndTheHistoryIsStableAcrossARoll)
{
    demo::MarketOptions o;
    o.seed = 3;
    o.securities = 400;
    demo::Market m(o);
    m.startDay(QDate(2025, 12, 10));
    // At the afternoon close, this day's bar is complete.
    m.setSecond(demo::kAfternoonClose);
    const int gid = m.setById(1)->members[3];
    const auto day1 = m.bars(gid, 7);
    const auto min1 = m.bars(gid, 0);
    m.startDay(QDate(2025, 12, 11));
    m.setSecond(demo::kAfternoonClose);
    const auto day2 = m.bars(gid, 7);
    // After rolling to the next day, at its close the history holds one more bar, and every
    // earlier bar keeps its close, volume and amount.
    ASSERT_EQ(day2.size(), day1.size() + 1);
    for (size_t i = 0; i < day1.size(); ++i) {
        EXPECT_EQ(day1[i].m_close, day2[i].m_close);
        EXPECT_EQ(day1[i].m_volume, day2[i].m_volume);
        EXPECT_EQ(day1[i].m_amount, day2[i].m_amount) << i;
    }
    // The new day's last close is the close of the day bar before it.
    EXPECT_EQ(m.securities()[size_t(gid)].lastClose, day1.back().m_close);
    // Minute bars of a held day sum to its day bar.
    int64_t v = 0;
    const QDate d = QDate(2025, 12, 10);
    // Period 0 gives minute bars; those of the first day, summed, give its day volume.
    for (const auto& b : min1)
        if (wireTimeToChina(b.m_time).date() == d) v += b.m_volume;
    EXPECT_EQ(v, day1.back().m_volume);
}

TEST(DemoClock, ModesAndClosedMarket)
{
    struct Case { const char* mode; bool ok; };
    // Accepted forms are real, replay with a positive number, and at with a date, a T and a time;
    // zero, a non-number, a thirteenth month, a space in place of the T and unknown modes are
    // refused.
    const Case cases[] = {{"real", true}, {"replay=60", true}, {"replay=0", false}, {"replay=x", false},
                          {"at=2025-12-12T10:31", true}, {"at=2025-13-01T10:00", false}, {"at=2025-12-12 10:31", false}, {"fast", false}};
    for (const Case& c : cases) {
        demo::MarketClock clock;
        QString err;
        EXPECT_EQ(clock.parse(QString::fromLatin1(c.mode), &err), c.ok) << c.mode;
    }
    // Before the auction and on a Saturday the last trading day shows closed.
    EXPECT_EQ(demo::MarketClock::marketAt(QDate(2025, 12, 12), 9 * 3600), (demo::MarketTime{QDate(2025, 12, 11), demo::kAfternoonClose}));
    EXPECT_EQ(demo::MarketClock::marketAt(QDate(2025, 12, 13), 11 * 3600), (demo::MarketTime{QDate(2025, 12, 12), demo::kAfternoonClose}));
    // Inside a session the given time is kept unchanged.
    EXPECT_EQ(demo::MarketClock::marketAt(QDate(2025, 12, 12), 10 * 3600).sec, 10 * 3600);
    // Slots count trading minutes: 13:00 follows the 120 morning minutes; 5 seconds later is slot
    // 121, since a begun minute counts as the next slot; 15:00 is slot 240.
    EXPECT_EQ(demo::slotOfSecond(13 * 3600), 120);
    EXPECT_EQ(demo::slotOfSecond(13 * 3600 + 5), 121);
    EXPECT_EQ(demo::slotOfSecond(15 * 3600), 240);
    demo::MarketClock replay;
    ASSERT_TRUE(replay.parse(QStringLiteral("replay=100"), nullptr));
    replay.setReplayStart(QDate(2025, 12, 12));
    // Replay time 0 is the auction open of the start day.
    EXPECT_EQ(replay.replayAt(0), (demo::MarketTime{QDate(2025, 12, 12), demo::kAuctionOpen}));
    // A replayed day lasts 15360 simulated seconds: the next one is Monday.
    EXPECT_EQ(replay.replayAt(153600 + 1000).day, QDate(2025, 12, 15));
}

TEST(DemoMarket, EveryCodeIsListedOnceInItsExchangeAndNamesAreDistinctWithoutNumbers)
{
    // The default market (its funds and bonds share code ranges) and the
    // largest one (its boards run into one another).
    for (int count : {4200, 30000}) {
        // SCOPED_TRACE adds the market size to every failure inside the loop.
        SCOPED_TRACE(count);
        demo::MarketOptions o;
        o.securities = count;
        const demo::Market m(o);
        for (int e = 0; e < demo::kExcCount; ++e) {
            QSet<QByteArray> codes;
            // Codes must be unique within each exchange.
            for (int g : m.exchange(e)) {
                const QByteArray code = m.securities()[size_t(g)].code;
                EXPECT_FALSE(codes.contains(code)) << e << " " << code.toStdString();
                codes.insert(code);
            }
        }
        QSet<QString> names;
        for (const demo::Security& s : m.securities()) {
            // Indexes are left out of the name checks.
            if (s.isIndex()) continue;
            EXPECT_FALSE(names.contains(s.name)) << s.name.toStdString();
            names.insert(s.name);
            // The pinyin has one character for each character of the name.
            EXPECT_EQ(s.pinyin.size(), s.name.size()) << s.name.toStdString();
            if (s.type == ctSTOCK) {
                EXPECT_FALSE(s.name.contains(QRegularExpression(QStringLiteral("\\d")))) << s.name.toStdString();
            }
        }
    }
}

TEST(DemoMarket, ALoopedDayKeepsItsDataButGivesTheCodeTablesNewCrcs)
{
    demo::Market m(DirectSession::options());
    m.startDay(QDate(2025, 12, 11));
    const demo::GeneratedFile first = m.codeTable(demo::kExcSH);
    // The second argument starts the same day as a loop: the content stays the same while the CRC
    // changes, so clients holding the old table fetch it again.
    m.startDay(QDate(2025, 12, 11), 1);
    EXPECT_EQ(m.codeTable(demo::kExcSH).content, first.content);
    EXPECT_NE(m.codeTable(demo::kExcSH).crc, first.crc);
}

TEST(DemoClock, AutoRunsTheRealClockInASessionAndElseLoopsTheLatestWholeDay)
{
    struct Case {
        const char* what;
        QDate date;
        int sec;
        bool real;
        QDate replayed;
    };
    const QDate fri(2025, 12, 12), thu(2025, 12, 11);
    // Inside a session or the opening auction the real clock runs; otherwise the latest whole
    // trading day loops. That is the previous day before the auction and in the lunch break, when
    // today is not yet complete; the same day after the close; and the last trading day before a
    // weekend or holiday.
    const Case cases[] = {
        {"morning session", fri, 10 * 3600, true, {}},
        {"opening auction", fri, demo::kAuctionOpen, true, {}},
        {"afternoon session", fri, 14 * 3600 + 59 * 60, true, {}},
        {"before the auction", fri, 8 * 3600, false, thu},
        {"lunch break", fri, 12 * 3600, false, thu},
        {"after the close", fri, 16 * 3600, false, fri},
        {"Saturday", QDate(2025, 12, 13), 11 * 3600, false, fri},
        {"holiday", QDate(2025, 10, 3), 11 * 3600, false, QDate(2025, 9, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demo::MarketClock clock;
        ASSERT_TRUE(clock.parse(QStringLiteral("auto"), nullptr));
        // resolveAuto turns auto into Real or Replay for the given date and second.
        clock.resolveAuto(c.date, c.sec);
        if (c.real) {
            EXPECT_EQ(clock.mode(), demo::MarketClock::Mode::Real);
            continue;
        }
        ASSERT_EQ(clock.mode(), demo::MarketClock::Mode::Replay);
        EXPECT_TRUE(clock.loops());
        EXPECT_EQ(clock.replayAt(0), (demo::MarketTime{c.replayed, demo::kAuctionOpen}));
        // One market minute every two seconds.
        EXPECT_EQ(clock.replayAt(10 * 1000).sec, demo::kAuctionOpen + 5 * 60);
        // After the close and a rest the same day begins again.
        const qint64 dayMs = qint64((demo::kMorningClose - demo::kAuctionOpen + demo::kAfternoonClose - demo::kAfternoonOpen + 600)
                                    / demo::MarketClock::kDemoSpeed * 1000);
        // Two seconds before the loop ends, the clock still shows the afternoon close, during the
        // rest.
        EXPECT_EQ(clock.replayAt(dayMs - 2000).sec, demo::kAfternoonClose);
        // Two seconds into the next loop, the time is one minute past the auction open, with 1 in
        // the third field.
        EXPECT_EQ(clock.replayAt(dayMs + 2000), (demo::MarketTime{c.replayed, demo::kAuctionOpen + 60, 1}));
    }
    // The explicit modes stay what they say.
    demo::MarketClock real;
    ASSERT_TRUE(real.parse(QStringLiteral("real"), nullptr));
    // An explicit real mode ignores resolveAuto, even on a weekend.
    real.resolveAuto(QDate(2025, 12, 13), 11 * 3600);
    EXPECT_EQ(real.mode(), demo::MarketClock::Mode::Real);
}

TEST(DemoSession, PushedListsOfOneCommandAndKindKeepTheirOwnSubscriptions)
{
    DirectSession d;
    demo::Market& m = d.market;
    demo::Session& s = d.session;
    RequestBuffer buf;
    QList<QByteArray> out;
    auto send = [&] { s.handle(buf.head(), QByteArrayView(buf.body(), qsizetype(buf.head().m_nLen)), out); };
    // Two lists of one page: gainers and losers of the same set.
    const uint32_t gainers = makeExpand(utPriceList) | 101, losers = makeExpand(utPriceList) | 102;
    ASSERT_TRUE(buildTypeListRequest(buf, gainers, 3, 0, 10, 4, true, true));
    send();
    ASSERT_TRUE(buildTypeListRequest(buf, losers, 3, 0, 10, 4, false, true));
    send();
    EXPECT_EQ(s.subscriptionCount(), 2);
    // Moves the market to sec, collects the pushes and returns the set of expands that were
    // pushed.
    auto pushedContexts = [&](int sec) {
        out.clear();
        m.setSecond(sec);
        s.collectPushes(out);
        QSet<uint32_t> ctx;
        for (const QByteArray& msg : out) {
            Message pm;
            EXPECT_TRUE(parseMessage(msg, pm));
            ctx.insert(pm.expand());
        }
        return ctx;
    };
    EXPECT_EQ(pushedContexts(10 * 3600 + 300), (QSet<uint32_t>{gainers, losers}));

    // Asking the same list again replaces its subscription.
    ASSERT_TRUE(buildTypeListRequest(buf, gainers, 3, 0, 10, 4, true, true));
    send();
    // Asking for the gainers list again replaces its subscription, so the count stays at 2.
    EXPECT_EQ(s.subscriptionCount(), 2);

    // A cancel with a context ends that list only; one without ends all.
    ASSERT_TRUE(buildCancelPushRequest(buf, {cmdTypeList}));
    // The cancel is built without a context; its head copy gets the gainers expand, so only that
    // list ends.
    TCMDHEAD h = buf.head();
    h.m_nExpandInfo = gainers;
    out.clear();
    s.handle(h, QByteArrayView(buf.body(), qsizetype(h.m_nLen)), out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(pushedContexts(10 * 3600 + 900), (QSet<uint32_t>{losers}));
    // buf still holds the cancel without a context, so sending it again ends every remaining
    // subscription.
    send();
    EXPECT_EQ(s.subscriptionCount(), 0);
}

TEST(DemoSession, DayStatisticsOfTheMostNegativeDayIsTheOldestDay)
{
    DirectSession d;
    RequestBuffer buf;
    uint32_t oldest = 0;
    // The day as it goes on the wire: 0 or -1 today, -2 yesterday, ...
    for (int32_t day : {INT_MIN, INT_MIN + 1, -100000, 0, -1, INT_MAX}) {
        ASSERT_TRUE(buildDayStatRequest(buf, 0, 1, SplitCode{kPrefixSH, "600000"}));
        // The day is written over the field at offset 2 of the body, after the 12-byte head has
        // been cut off.
        QByteArray body = buf.view().sliced(12).toByteArray();
        st32(reinterpret_cast<uint8_t*>(body.data()) + 2, uint32_t(day));
        QList<QByteArray> out;
        d.session.handle(buf.head(), body, out);
        ASSERT_EQ(out.size(), 1);
        ASSERT_EQ(ld16(reinterpret_cast<const uint8_t*>(out[0].constData())), cmdCommDayStat) << day;
        // The answer's command is at offset 0, and its date at offset 16, four bytes into the body
        // after the 12-byte head.
        const uint32_t date = ld32(reinterpret_cast<const uint8_t*>(out[0].constData()) + 12 + 4);
        if (day == INT_MIN) oldest = date;
        // Every day below -1000 gives the oldest day held, the same as INT_MIN, so very negative
        // days do not wrap around; 0, -1 and INT_MAX give today.
        if (day < -1000) EXPECT_EQ(date, oldest) << day;
        else EXPECT_EQ(date, demo::yyyymmdd(d.market.today())) << day;
    }
}

// A security in no plate and one without markers today are answered with an
// empty list, which the readers take as "none" so that the terminal clears
// what it held.
TEST_F(ServerTest, EmptyPlateAndMarkerListsAreAnsweredEmpty)
{
    const demo::Market& mk = server->market();
    const demo::Security* noPlate = nullptr;
    const demo::Security* noMarker = nullptr;
    // The first security without plates and the first without today's markers are picked, and the
    // test requires both to exist.
    for (const demo::Security& s : mk.securities()) {
        if (!noPlate && s.plates.empty()) noPlate = &s;
        if (!noMarker && mk.markers(s.gid, true).empty()) noMarker = &s;
    }
    ASSERT_NE(noPlate, nullptr);
    ASSERT_NE(noMarker, nullptr);
    Answer a;
    ASSERT_TRUE(buildStockPlateRequest(buf, makeExpand(utStkPlank, 0, 0, 5),
                                       SplitCode{demo::exchangePrefix(noPlate->exc), noPlate->code}));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_EQ(a.head.m_wCmdType, cmdStkPlank);
    // The answer keeps its command but carries an empty body, which the reader turns into zero
    // entries.
    EXPECT_TRUE(a.body.isEmpty());
    StkPlankAnswer plates;
    ASSERT_TRUE(readStkPlank(a.msg(), plates));
    EXPECT_EQ(plates.plates.size(), 0u);

    ASSERT_TRUE(buildCurrentMarkerRequest(buf, makeExpand(0, 1, 0, 0), 3,
                                          SplitCode{demo::exchangePrefix(noMarker->exc), noMarker->code}));
    ASSERT_TRUE(client.ask(buf, a));
    ASSERT_EQ(a.head.m_wCmdType, cmdCurMine);
    EXPECT_TRUE(a.body.isEmpty());
    CurMineAnswer markers;
    ASSERT_TRUE(readCurMine(a.msg(), markers));
    EXPECT_EQ(markers.markers.size(), 0u);
}
