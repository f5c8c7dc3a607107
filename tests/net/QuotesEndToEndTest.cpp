// Quote requests and user-data synchronisation end to end: the data service
// with the real transport against the demo server running in this process.
#include "demo/Accounts.h"
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "protocol/Auth.h"
#include "support/DemoHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using harness::waitFor;


// Recorder for every display callback the terminal receives: counters and lists that the tests
// poll with waitFor. The login, init and init-failure callbacks are passed on to the session,
// because the login flow only moves forward through them.
struct Seen : TDataDisplay {
    // Set by Term before login; while it is null the forwarded callbacks are dropped and login
    // cannot complete.
    TLoginSession* session = nullptr;
    int afterInit = 0, trend = 0, cjmx = 0, zxList = 0;
    QList<TCommodity*> dyna, dyna2;
    QList<QPair<TCommodity*, TKLineReqTpye>> kline;
    QList<QList<TCommodity*>> lists;
    QList<int> uploads, downloads;
    int mktDyna = 0, stkPlank = 0, zsOffer = 0, fund = 0, shortNotice = 0, zdfb = 0;
    QList<bool> history;
    void mDispMktDyna() override { ++mktDyna; }
    void mDispStkPlank(TCommodity*) override { ++stkPlank; }
    void mDispZSOffer() override { ++zsOffer; }
    void mDispFundInfo(TCommodity*) override { ++fund; }
    void mDispShortNotice() override { ++shortNotice; }
    int preAlert = 0;
    void mDispPreAlert() override { ++preAlert; }
    void mDispPlankZDFB(TCommodity*) override { ++zdfb; }
    void mDispHistoryTrendInfo(TCommodity*, bool has) override { history.append(has); }
    void mDispLogin(int r) override { if (session) session->mDispLogin(r); }
    // afterInit is counted before the session hears of it, so Term::start sees the count as soon
    // as init is done.
    void mAfterInit() override
    {
        ++afterInit;
        if (session) session->mAfterInit();
    }
    void mDispInitFailed(const QString& h) override { if (session) session->mDispInitFailed(h); }
    // A detail-view quote asked with a view kind such as utDynaInfo arrives here, with the saved
    // record.
    void mDispDynaInfo(TCommodity* c, const TSavedCmdtRecord&) override { dyna.append(c); }
    // A one-off quote asked by code alone, through the ask list, arrives on this overload instead.
    void mDispDynaInfo(TCommodity* c) override { dyna2.append(c); }
    void mDispTrendInfo(TCommodity*) override { ++trend; }
    void mDispKLineInfo(TCommodity* c, TKLineReqTpye k) override { kline.append({c, k}); }
    void mDispCJMX(TCommodity*) override { ++cjmx; }
    void mDispZXList(int) override { ++zxList; }
    void mDispPriceList(const QList<TCommodity*>& l, uint16_t, uint16_t, uint16_t, uint8_t, int, int) override
    {
        lists.append(l);
    }
    void mDispUploadZX(int r) override { uploads.append(r); }
    void mDispDownloadZX(int r) override { downloads.append(r); }
};

// One client terminal made of the data service, its login session and the recorder. Members are
// built in declaration order, so the data service exists before the session that is built from it.
struct Term {
    // The transport library is loaded from the path the build defines as NETDLL_PATH, so requests
    // cross a real socket to the demo server.
    explicit Term(const QString& dir) : ds(dir, QStringLiteral(NETDLL_PATH)), session(ds)
    {
        seen.session = &session;
        ds.setDisplay(&seen);
        // Connect and login each get five seconds; Term::start allows twenty seconds for the whole
        // login and init.
        TLoginSession::Timings t;
        t.connectTimeoutMs = 5000;
        t.loginTimeoutMs = 5000;
        session.setTimings(t);
    }
    // The display is detached in the body, before any member is destroyed, so the data service
    // never holds a pointer to the recorder once the recorder is gone.
    ~Term() { ds.setDisplay(nullptr); }
    // Returns false when mAfterInit has not arrived within 20 s, for example when the server
    // refused the login or init failed.
    bool start(const TUserInfo& u)
    {
        session.mDoLogin(u);
        return waitFor([&] { return seen.afterInit > 0; }, 20000);
    }
    TDataService ds;
    TLoginSession session;
    Seen seen;
};

// 10:31 as seconds after midnight: 10*3600 + 31*60 = 37860. It matches the clock the server is
// given below.
constexpr int kAt1031 = 10 * 3600 + 31 * 60;

class QuotesEndToEnd : public ::testing::Test {
protected:
    // One server serves the whole suite. Its account database lives in a temporary directory, and
    // a fixed seed with 400 securities gives every run the same market.
    static void SetUpTestSuite()
    {
        harness::ensureCoreApp();
        serverDir = new QTemporaryDir;
        demo::ServerOptions o;
        o.dbPath = serverDir->filePath(QStringLiteral("accounts.db"));
        o.market.seed = 5;
        o.market.securities = 400;
        o.clock = QStringLiteral("at=2025-12-12T10:31");
        o.pushMs = 3600 * 1000;   // pushes only when a test runs a round
        server = new demo::DemoServer(o);
        QString err;
        ASSERT_TRUE(server->start(&err)) << err.toStdString();
    }
    // The server is deleted before the directory that holds its database file.
    static void TearDownTestSuite()
    {
        delete server;
        delete serverDir;
        server = nullptr;
    }
    // Tests move the market clock forward, so each one starts again at 10:31. The client's config
    // in the per-test directory points at the server's port.
    void SetUp() override
    {
        server->market().setSecond(kAt1031);
        ASSERT_TRUE(dir.isValid());
        harness::writeConfig(dir.path(), server->port());
    }
    // An SH stock of the demo market and its id there.
    static const demo::Security& shStock()
    {
        for (const demo::Security& s : server->market().securities())
            if (s.exc == demo::kExcSH && s.type == 1) return s;
        return server->market().securities().front();
    }
    // Turns a wire integer into a price: for example 1234 with prec 2 gives 12.34.
    static double scaled(uint32_t v, int prec) { return v / std::pow(10.0, prec); }

    static demo::DemoServer* server;
    static QTemporaryDir* serverDir;
    // A fresh directory for each test, so client files written by one test are not seen by the
    // next.
    QTemporaryDir dir;
};
demo::DemoServer* QuotesEndToEnd::server = nullptr;
QTemporaryDir* QuotesEndToEnd::serverDir = nullptr;

}  // namespace

TEST_F(QuotesEndToEnd, EachKindOfRequestReachesItsNotificationWithTheServersData)
{
    Term t(dir.path());
    // An empty TUserInfo logs in as a guest.
    ASSERT_TRUE(t.start(TUserInfo{}));
    const demo::Security& s = shStock();
    const QString code = QString::fromLatin1(s.fullCode());
    // The registry is filled during init, so a code the server lists resolves to a security object
    // here.
    TCommodity* c = t.ds.mRegistry().mGetCommByCode(code);
    ASSERT_NE(c, nullptr);

    // Quote of the detail view.
    t.ds.mAskDynaInfo(utDynaInfo, QStringList{code}, false);
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna.isEmpty(); }));
    EXPECT_EQ(t.seen.dyna[0], c);
    const demo::Quote& q = server->market().quote(s.gid);
    // Price and volume must equal the server's own quote for the security, with the price compared
    // within 1e-4 after scaling.
    EXPECT_NEAR(c->msNew(), scaled(q.last, s.prec), 1e-4);
    EXPECT_EQ(c->mi64Volume(), q.volume);

    // One-off quote through the ask list.
    t.ds.mAskDynaInfo(code);
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna2.isEmpty(); }));
    EXPECT_EQ(t.seen.dyna2[0], c);

    // Day bars.
    t.ds.mAskDynaInfo(utKLine, QStringList{code}, false);
    // Asks day bars (period 7) for up to the 60 newest. With 100 server bars the client holds 60,
    // and its first bar is server bar 100 - 60 = 40, as checked below.
    t.ds.mAskKLineInfo(code, 7, 0, krtCmdtChange, -60, -1);
    ASSERT_TRUE(waitFor([&] { return !t.seen.kline.isEmpty(); }));
    const std::vector<TKLINE_RECORD> bars = server->market().bars(s.gid, 7);
    ASSERT_FALSE(bars.empty());
    ASSERT_GT(c->KLineNums[7], 0);
    EXPECT_EQ(c->KLineNums[7], std::min<int>(60, int(bars.size())));
    EXPECT_NEAR(c->mpKLineArys[7].front().msClose,
                scaled(bars[bars.size() - size_t(c->KLineNums[7])].m_close, s.prec), 1e-4);
    EXPECT_EQ(t.seen.kline.back().second, krtCmdtChange);

    // Week bars are built from the day bars.
    t.seen.kline.clear();
    // Period 8 is asked as a type change. Its bars come from the day bars already held, so there
    // can be no more weeks than days.
    t.ds.mAskKLineInfo(code, 8, 0, krtTypeChange, -60, -1);
    ASSERT_TRUE(waitFor([&] { return !t.seen.kline.isEmpty(); }));
    EXPECT_GT(c->KLineNums[8], 0);
    EXPECT_LE(c->KLineNums[8], c->KLineNums[7]);

    // Today's trend.
    t.ds.mAskDynaInfo(utTrend, QStringList{code}, false);
    // Asks one day of trend. The argument is the number of days; the merge tests show two days
    // sizing MinAry to 2 * 241.
    t.ds.mAskZSInfo(1, false);
    ASSERT_TRUE(waitFor([&] { return t.seen.trend > 0; }));
    uint32_t first = 0;
    // Day 0 is today's trend on the server.
    const std::vector<TMIN_RECORD> mins = server->market().trend(s.gid, 0, &first);
    ASSERT_FALSE(mins.empty());
    EXPECT_EQ(c->miMinNum, int(mins.size()));
    EXPECT_NEAR(c->MinAry[0].msPrice, scaled(mins[0].m_price, s.prec), 1e-4);

    // Trade details.
    t.ds.mAskDynaInfo(utCJMX, QStringList{code}, false);
    t.ds.mAskCJMX(code, 0, 50, 0);
    ASSERT_TRUE(waitFor([&] { return t.seen.cjmx > 0; }));
    EXPECT_TRUE(c->mbCJMXReqFinished);
    EXPECT_GT(c->miCJMXNum, 0);

    // A page of a security set.
    int setIdx = -1;
    // Searches for the first set whose server definition has at least ten members, so a ten-row
    // page can be full.
    for (int i = 0; i < t.ds.mRegistry().FCommSetList.size() && setIdx < 0; ++i) {
        const demo::SetDef* def = server->market().setById(t.ds.mRegistry().FCommSetList[i].mcID);
        if (def && def->members.size() >= 10) setIdx = i;
    }
    ASSERT_GE(setIdx, 0);
    // The first ten rows of that set, under a new price-list request id.
    t.ds.mAskTypeList(t.ds.GetPLReqID(), setIdx, 0, 10, 0, false, false);
    ASSERT_TRUE(waitFor([&] { return !t.seen.lists.isEmpty(); }));
    EXPECT_EQ(t.seen.lists[0].size(), 10);
}

TEST_F(QuotesEndToEnd, PushesArriveUntilCancelled)
{
    Term t(dir.path());
    ASSERT_TRUE(t.start(TUserInfo{}));
    const QString code = QString::fromLatin1(shStock().fullCode());
    // true asks for the quote to be pushed as well as answered once.
    t.ds.mAskDynaInfo(utDynaInfo, QStringList{code}, true);
    ASSERT_TRUE(waitFor([&] { return t.seen.dyna.size() == 1; }));

    // pushMs is an hour, so nothing is pushed until pushRound is called. The clock moves ten
    // minutes so the round carries a later quote.
    server->market().setSecond(kAt1031 + 600);
    server->pushRound();
    ASSERT_TRUE(waitFor([&] { return t.seen.dyna.size() == 2; }));

    // Push is cancelled for the type list, the quote and the plate member list.
    t.ds.mAskCancelPush({wire::cmdTypeList, wire::cmdDynaInfo, wire::cmdPlankMemberList});
    // A round trip after the cancel: the server has handled it.
    t.ds.mAskDynaInfo(code);
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna2.isEmpty(); }));
    server->market().setSecond(kAt1031 + 1200);
    server->pushRound();
    // A predicate that never holds makes this a plain 400 ms wait, long enough for a stray push to
    // arrive.
    waitFor([] { return false; }, 400);
    EXPECT_EQ(t.seen.dyna.size(), 2);
}

TEST_F(QuotesEndToEnd, AWatchListUploadAndDownloadRoundTripWithTheDemoAccount)
{
    QStringList codes;
    // Takes the first three SZ stocks in server order; the download is later checked in this same
    // order.
    for (const demo::Security& s : server->market().securities())
        if (s.exc == demo::kExcSZ && s.type == 1 && codes.size() < 3) codes.append(QString::fromLatin1(s.fullCode()));
    ASSERT_EQ(codes.size(), 3);
    // The version held after the upload, compared by the second terminal after a download.
    int64_t version = 0;
    {
        Term t(dir.path());
        ASSERT_TRUE(t.start(harness::demoAccount()));
        // Index of cloud group 0 in FZXGs, or negative when the account has none.
        const int g = t.ds.mFindCloudZXG(0);
        ASSERT_GE(g, 0);
        TCusPlank& group = t.ds.FZXGs()[g];
        group.mMembers.clear();
        // Each member holds code, date, price and a holding of 300; the holding is checked after
        // the download.
        for (const QString& c : codes) group.mMembers.append(TZXMember{c, 20251212, 8.5f, 300});
        const int64_t before = group.mui64Ver;
        t.ds.mAskUploadZX(0);
        ASSERT_TRUE(waitFor([&] { return !t.seen.uploads.isEmpty(); }));
        // Result 0 means the server took the upload, and the group's version must then have
        // changed.
        EXPECT_EQ(t.seen.uploads, QList<int>{0});
        version = t.ds.FZXGs()[g].mui64Ver;
        EXPECT_NE(version, before);

        // The members' quotes as a watch list.
        t.ds.mAskZXList(g, false);
        ASSERT_TRUE(waitFor([&] { return t.seen.zxList > 0; }));

        // The catalog's order text and one strategy.
        t.ds.FCtlg().mstrOder = QStringLiteral("2");
        t.ds.FCtlg().mMembers = {TCtlgMember{0, QStringLiteral("低估值"), 2, QStringLiteral("{\"pe\":10}")}};
        t.ds.mAskUploadCtlg(0);
        t.ds.mAskUploadCtlg(2);
        ASSERT_TRUE(waitFor([&] { return t.ds.FCtlg().mui64Ver != 0 && t.ds.FCtlg().mMembers[0].mui64Ver != 0; }));
    }
    // A second config directory holds no local user files, so everything checked below must come
    // from the download at login.
    QTemporaryDir other;
    harness::writeConfig(other.path(), server->port());
    Term fresh(other.path());
    ASSERT_TRUE(fresh.start(harness::demoAccount()));
    EXPECT_EQ(fresh.seen.downloads.value(0), 0);
    const int g = fresh.ds.mFindCloudZXG(0);
    ASSERT_GE(g, 0);
    const TCusPlank& group = fresh.ds.FZXGs()[g];
    EXPECT_EQ(group.mui64Ver, version);
    ASSERT_EQ(group.mMembers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.mMembers[i].mstrCode, codes[i]);
        EXPECT_EQ(group.mMembers[i].mi64Hold, 300);
    }
    EXPECT_EQ(fresh.ds.FCtlg().mstrOder, QStringLiteral("2"));
    ASSERT_EQ(fresh.ds.FCtlg().mMembers.size(), 1);
    EXPECT_EQ(fresh.ds.FCtlg().mMembers[0].mstrName, QStringLiteral("低估值"));
    EXPECT_EQ(fresh.ds.FCtlg().mMembers[0].mDate, QStringLiteral("{\"pe\":10}"));

}

// The detail test's security is reused for exchange snapshots, plates, index contribution,
// multi-day statistics, markers, notices and the history trend.
TEST_F(QuotesEndToEnd, SnapshotsPlatesStatisticsMarkersAndNoticesMatchTheServer)
{
    Term t(dir.path());
    ASSERT_TRUE(t.start(TUserInfo{}));
    const demo::Market& mk = server->market();
    const demo::Security& s = shStock();
    const QString code = QString::fromLatin1(s.fullCode());
    TCommodity* c = t.ds.mRegistry().mGetCommByCode(code);
    ASSERT_NE(c, nullptr);

    // Whole-exchange snapshot and day statistics.
    server->market().setSecond(kAt1031 + 60);
    t.ds.mAskMktDynaInfo(wire::kPrefixSH);
    t.ds.mAskMktCurStat(wire::kPrefixSH);
    ASSERT_TRUE(waitFor([&] { return t.seen.mktDyna > 0; }));
    // No market request is left once the snapshot is notified; the merge tests show the notice
    // waits for all of them.
    EXPECT_EQ(t.ds.mMarketAskCount(), 0);
    EXPECT_NEAR(c->msNew(), scaled(mk.quote(s.gid).last, s.prec), 1e-4);
    ASSERT_NE(c->mGetDayStat(0), nullptr);
    EXPECT_EQ(c->mGetDayStat(0)->mBuyOrderRatios, mk.dayStat(s.gid, 0).mBuyOrderRatios);

    // The plates of the stock.
    t.ds.mAskStkPlank(c);
    ASSERT_TRUE(waitFor([&] { return t.seen.stkPlank > 0; }));
    // The client holds one plate for each plate the server lists for the security.
    EXPECT_EQ(size_t(c->mPlanks.size()), s.plates.size());

    // Index contribution of SH.
    t.ds.mAskMktIndexOfUp(wire::kPrefixSH, 0, 1);
    ASSERT_TRUE(waitFor([&] { return t.seen.zsOffer > 0; }));
    ASSERT_FALSE(t.ds.ArrIndexOfUp().isEmpty());
    // Each contribution row must resolve to a security in the registry.
    for (const TIndexOfUp& x : t.ds.ArrIndexOfUp()) EXPECT_NE(x.comm, nullptr);

    // Day statistics of the detail view, today and the three days before.
    t.ds.mAskDynaInfo(utStkFund, QStringList{code}, false);
    t.ds.mAskCommMulDayStat(code, false);
    ASSERT_TRUE(waitFor([&] { return t.seen.fund > 0; }));
    ASSERT_NE(c->mGetDayStat(1), nullptr);
    // Statistics 1-3 are the 4, 14 and 29 sessions before today, together.
    for (int k = 1; k <= 3; ++k) {
        ASSERT_NE(c->mGetDayStat(k), nullptr) << k;
        const TSTKDayStat want = mk.periodStat(s.gid, k == 1 ? 4 : k == 2 ? 14 : 29);
        EXPECT_EQ(c->mGetDayStat(k)->mSellOrderRatios, want.mSellOrderRatios) << k;
        // The expected amount is sent through the same pack and unpack as the wire, so only the
        // precision that packing keeps is compared.
        EXPECT_EQ(c->mGetDayStat(k)->mi64TotalAmt, wire::unpackQty(wire::packQty(want.mi64TotalAmt))) << k;
    }
    EXPECT_EQ(c->mGetDayStat(0)->mSellOrderRatios, mk.dayStat(s.gid, 0).mSellOrderRatios);

    // Markers.
    t.ds.mAskDynaInfo(utKLine, QStringList{code}, false);
    t.ds.mAskHistoryMine(code);
    t.ds.mAskCurMine(code);
    t.ds.mAskDynaInfo(code);   // a round trip behind the two
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna2.isEmpty(); }));
    // Every marker the server sends arrives, in order.
    const std::vector<TMINE_RECORD> history = mk.markers(s.gid, false);
    std::vector<QString> titles;
    for (const TInfoMines& d : c->mHistoryMines)
        for (const TSingalInfoMine& x : d.mMines) titles.push_back(x.mTitle);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.size(), history.size());
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], history[i].m_title);
    EXPECT_EQ(c->mCurrentMines.mMines.size(), mk.markers(s.gid, true).size());

    // Short notices and a history trend.
    t.ds.mAskShortNotice(0, 30);
    ASSERT_TRUE(waitFor([&] { return t.seen.shortNotice > 0; }));
    // At most 30 short notices are kept, so the expectation is the smaller of 30 and the server's
    // count.
    EXPECT_EQ(t.ds.mShortNoticeArys().size(), std::min<qsizetype>(30, qsizetype(mk.shortNotices().size())));
    // Asks the trend of day 2 back; the server's trend for the same day is compared below.
    t.ds.mAskHistoryZSInfo(code, 2);
    ASSERT_TRUE(waitFor([&] { return !t.seen.history.isEmpty(); }));
    // The flag is true when the history trend had data.
    EXPECT_TRUE(t.seen.history[0]);
    uint32_t first = 0;
    const std::vector<TMIN_RECORD> mins = mk.trend(s.gid, 2, &first);
    ASSERT_FALSE(mins.empty());
    // The history trend is held in a separate security object, not in c.
    EXPECT_NEAR(t.ds.mHistoryCmdt()->MinAry[0].msPrice, scaled(mins[0].m_price, s.prec), 1e-4);
}

// A price pinned on the server's control port crosses an alert: the alert
// quotes bring exactly one notice, and the next round on the same quote none.
TEST_F(QuotesEndToEnd, APinnedPriceCrossingAnAlertShowsOneNotice)
{
    Term t(dir.path());
    ASSERT_TRUE(t.start(TUserInfo{}));
    const demo::Security& s = shStock();
    const QString code = QString::fromLatin1(s.fullCode());
    // The last price in currency units, for example 1025 with prec 2 gives 10.25.
    const double last = server->market().quote(s.gid).last / std::pow(10.0, s.prec);
    // Five percent above the last price, rounded to cents: 10.25 * 1.05 = 10.7625, which gives
    // 10.76.
    const double target = std::round(last * 1.05 * 100) / 100;
    TPreAlertRecord r;
    r.mstrCode = code;
    r.mbHasPrice = true;
    r.msPrice = float(target);
    // The alert list is replaced by this single price alert.
    t.ds.FPreAlerts() = {r};

    // Below the target: the first round decides, nothing fires.
    t.ds.mAskPreAlertList();
    t.ds.mAskDynaInfo(code);   // a round trip behind it
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna2.isEmpty(); }));
    EXPECT_EQ(t.seen.preAlert, 0);
    // The first round records the side the price was on, tag 1 here, and fires nothing.
    EXPECT_EQ(t.ds.FPreAlerts()[0].miPriceTag, 1);

    // The control command pins the security's price at the target, written with two decimals. The
    // server answers ok when it accepts the command.
    EXPECT_EQ(server->faults().apply(QStringLiteral("pin %1 %2").arg(code).arg(target, 0, 'f', 2), *server),
              QStringLiteral("ok"));
    t.ds.mAskPreAlertList();
    ASSERT_TRUE(waitFor([&] { return t.seen.preAlert > 0; }));
    ASSERT_EQ(t.ds.mPreAlertNoticeArys().size(), 1);
    EXPECT_EQ(t.ds.mPreAlertNoticeArys()[0].mstrCode, code);
    EXPECT_EQ(t.ds.mPreAlertNoticeArys()[0].mstrContent,
              QStringLiteral("价格达到%1元或以上").arg(target, 0, 'f', 2));
    // A further round on the same pinned quote must add no notice, and a quote round trip makes
    // sure that round was handled.
    t.seen.dyna2.clear();
    t.ds.mAskPreAlertList();
    t.ds.mAskDynaInfo(code);
    ASSERT_TRUE(waitFor([&] { return !t.seen.dyna2.isEmpty(); }));
    EXPECT_EQ(t.ds.mPreAlertNoticeArys().size(), 1);
    EXPECT_EQ(server->faults().apply(QStringLiteral("unpin ") + code, *server), QStringLiteral("ok"));
    // A code the market does not have is refused.
    EXPECT_NE(server->faults().apply(QStringLiteral("pin SH999999 1"), *server), QStringLiteral("ok"));
}
