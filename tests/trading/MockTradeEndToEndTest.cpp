// The simulated trading engine against the demo server with the demo
// account: the data service with the real transport, the server in this
// process, its paper trading switched by the test as the control port would.
#include "trading/MockTrade.h"

#include "demo/Market.h"
#include "demo/PaperRules.h"
#include "demo/PaperTrade.h"
#include "net/LoginSession.h"
#include "support/DemoHarness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using harness::waitFor;

namespace {

// Hands the trading answers to the engine, as the main window does.
struct Display : TDataDisplay {
    // Forwards the login notifications to the session and the trade answers to the engine. `trade`
    // is dereferenced without a check, so it must be set before the data service gets this
    // display.
    TLoginSession* session = nullptr;
    TMockTrade* trade = nullptr;
    int afterInit = 0;
    void mDispLogin(int r) override { if (session) session->mDispLogin(r); }
    void mAfterInit() override
    {
        ++afterInit;
        if (session) session->mAfterInit();
    }
    void mDispInitFailed(const QString& h) override { if (session) session->mDispInitFailed(h); }
    void mDispTradeLogin(int r, int64_t sid) override { trade->mDispTradeLogin(r, sid); }
    void mDispTradeJoin(uint32_t id, int r) override { trade->mDispTradeJoin(id, r); }
    void mDispTradeSubmit(uint32_t id, int r, int64_t no) override { trade->mDispTradeSubmit(id, r, no); }
    void mDispTradeCancel(uint32_t id, int r) override { trade->mDispTradeCancel(id, r); }
    void mDispTradeQuery(uint32_t id, int r, const QString& json) override { trade->mDispTradeQuery(id, r, json); }
};

// gtest builds a new fixture for each test, so every test gets its own demo server and account
// database (fx), its own folder and a fresh engine.
class PaperTradingEndToEnd : public ::testing::Test {
protected:
    // The application object exists before the server's sockets.
    static void SetUpTestSuite() { harness::ensureCoreApp(); }
    // The order matters. The config must exist in dir before the data service reads it. The
    // display pointers must be set before setDisplay. The trade login may only start after the
    // market login has finished start-up.
    void SetUp() override
    {
        harness::ensureCoreApp();
        ASSERT_TRUE(fx.started);
        ASSERT_TRUE(dir.isValid());
        harness::writeConfig(dir.path(), fx.server->port());
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral(NETDLL_PATH));
        session = std::make_unique<TLoginSession>(*ds);
        trade = std::make_unique<TMockTrade>(ds.get());
        display.session = session.get();
        display.trade = trade.get();
        ds->setDisplay(&display);
        session->mDoLogin(harness::demoAccount());
        ASSERT_TRUE(waitFor([&] { return display.afterInit > 0; }, 20000));
        // The spy is created before the request so that an answer emitted early is still counted.
        QSignalSpy login(trade.get(), &TMockTrade::tradeLogin);
        trade->mAskTradeLogin();
        ASSERT_TRUE(waitFor([&] { return login.size() == 1; }));
        ASSERT_EQ(login[0][0].toInt(), 0);
        // The trade login queues follow-up requests; waiting for the queue to drain keeps them
        // from mixing into the test's first answers.
        settle();
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so trade goes before ds. Detaching the display
        // first stops ds from handing late answers to a destroyed engine.
        if (ds) ds->setDisplay(nullptr);
    }
    // Until no request waits.
    void settle() { ASSERT_TRUE(waitFor([&] { return trade->TradeAskRecs.isEmpty(); })); }
    void join()
    {
        QSignalSpy joins(trade.get(), &TMockTrade::tradeJoin);
        // The amount is in units of 1/10000, so 1000000000 joins with 100000.00; the balance
        // checks below divide by 10000.0 for the same reason.
        trade->mAskTradeJoin(1000000000);
        ASSERT_TRUE(waitFor([&] { return joins.size() == 1; }));
        ASSERT_EQ(joins[0][0].toInt(), 0);
        settle();
        ASSERT_TRUE(trade->IsJoin);
    }
    // Returns the engine's result code, or -1 when no answer arrives in time. With `no`, it also
    // hands back the order number from the signal's second argument.
    int submit(uint8_t side, const demo::Security& s, int64_t price, uint32_t qty, quint64* no = nullptr)
    {
        QSignalSpy subs(trade.get(), &TMockTrade::tradeSubmit);
        trade->mAskTradeOrder(side, QString::fromLatin1(s.fullCode()), uint32_t(price), qty);
        if (!waitFor([&] { return subs.size() == 1; })) return -1;
        if (no) *no = subs[0][1].value<quint64>();
        return subs[0][0].toInt();
    }
    void query(int kind, const QDate& from = {}, const QDate& to = {})
    {
        QSignalSpy q(trade.get(), &TMockTrade::tradeQuery);
        trade->mAskTradeQuery(kind, from, to, true);
        // Waits for both an empty queue and a signal, because a query may ask several pages before
        // it notifies.
        ASSERT_TRUE(waitFor([&] { return trade->TradeAskRecs.isEmpty() && !q.isEmpty(); }));
    }
    // Stocks with a book on both sides and room below the limit-up.
    std::vector<const demo::Security*> stocks(int n)
    {
        std::vector<const demo::Security*> out;
        demo::Market& m = fx.server->market();
        for (const demo::Security& s : m.securities()) {
            // Skips type 0, the plate exchange, and any precision or lot size other than 2
            // decimals and 100. Unit conversion and a 100-share order then hold for every stock
            // picked.
            if (s.type == 0 || s.exc == demo::kExcPlate || s.prec != 2 || s.volUnit != 100) continue;
            const demo::Quote& q = m.quote(s.gid);
            // A stock needs an ask and a bid, at least one lot offered, and an ask below the
            // limit-up, so that a buy priced above ask one can cross the book.
            if (!q.askPrice[0] || !q.bidPrice[0] || q.askVol[0] < 1 || (s.upLimit && q.askPrice[0] >= s.upLimit)) continue;
            out.push_back(&s);
            if (int(out.size()) == n) break;
        }
        return out;
    }
    int64_t ask1(const demo::Security& s) { return demo::paper::priceUnits(fx.server->market().quote(s.gid).askPrice[0], s.prec); }
    // The down limit serves as the price of buys that the tests expect to stay unfilled.
    int64_t low(const demo::Security& s) { return demo::paper::priceUnits(s.downLimit, s.prec); }

    harness::DemoServerFixture fx;
    QTemporaryDir dir;
    Display display;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TLoginSession> session;
    std::unique_ptr<TMockTrade> trade;
};

}  // namespace

TEST_F(PaperTradingEndToEnd, BuyAtACrossingLimitFillsAtAskOneAndIsNotSellableToday)
{
    join();
    const demo::Security& s = *stocks(1).at(0);
    const int64_t a1 = ask1(s);
    quint64 no = 0;
    // The limit is 200 units above ask one, but the fill is expected at ask one itself. The order
    // number is expected to need more than 32 bits.
    ASSERT_EQ(submit(0, s, a1 + 200, 100, &no), 0);
    EXPECT_GT(no, 0xFFFFFFFFull);
    // Query 3 returns today's executions. Exactly one row is expected, with price a1 and the
    // commission on a1*100.
    query(3);
    ASSERT_EQ(trade->cdsExecToday.rowCount(), 1);
    EXPECT_EQ(trade->cdsExecToday.value(0, QStringLiteral("ExecPrice")).toLongLong(), a1);
    EXPECT_EQ(trade->cdsExecToday.value(0, QStringLiteral("Commissoin")).toLongLong(), demo::paper::commission(a1 * 100));
    query(1);
    ASSERT_EQ(trade->cdsStock.rowCount(), 1);
    // Shares bought today show no available quantity, and a sell of them is refused with result
    // 52.
    EXPECT_EQ(trade->cdsStock.value(0, QStringLiteral("AvailableQty")), QStringLiteral("0"));
    EXPECT_EQ(submit(1, s, a1, 100), 52);
    query(0);
    // The expected balance is the starting funds minus cost and commission. For example, with
    // a1=105000 the cost is 10500000 units, which is 1050.00 plus commission/10000 taken from
    // 100000.
    EXPECT_NEAR(trade->AvailableAmount, 100000.0 - (a1 * 100 + demo::paper::commission(a1 * 100)) / 10000.0, 1e-6);
    EXPECT_GT(trade->TotalMarketValue, 0);   // from the security's live or last-close price
}

TEST_F(PaperTradingEndToEnd, CancelOfAnUnfilledOrder)
{
    join();
    const demo::Security& s = *stocks(1).at(0);
    quint64 no = 0;
    // Priced at the down limit, the order rests. The cancel signal carries result 0 and, in its
    // third argument, 1 order cancelled, after which nothing stays frozen.
    ASSERT_EQ(submit(0, s, low(s), 100, &no), 0);
    QSignalSpy cancels(trade.get(), &TMockTrade::tradeCancel);
    trade->mAskTradeCancelList({QString::number(no)});
    ASSERT_TRUE(waitFor([&] { return cancels.size() == 1; }));
    EXPECT_EQ(cancels[0][0].toInt(), 0);
    EXPECT_EQ(cancels[0][2].toInt(), 1);
    query(0);
    EXPECT_DOUBLE_EQ(trade->FreezeAmount, 0);
    EXPECT_DOUBLE_EQ(trade->AvailableAmount, 100000);
}

TEST_F(PaperTradingEndToEnd, FourQueriesPageOverMoreThanTwentyRows)
{
    join();
    // 21 filled buys plus 4 resting orders give 21 holdings, 25 orders and 21 executions. Each
    // count is past the 20-row page, so the engine must page.
    const auto list = stocks(21);
    ASSERT_EQ(list.size(), 21u);
    for (const demo::Security* s : list) ASSERT_EQ(submit(0, *s, ask1(*s) + 100, 100), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(submit(0, *list[0], low(*list[0]), 100), 0);
    query(1);
    EXPECT_EQ(trade->cdsStock.rowCount(), 21);
    query(2);
    EXPECT_EQ(trade->cdsOrder.rowCount(), 25);
    query(3);
    EXPECT_EQ(trade->cdsExecToday.rowCount(), 21);
    // Funds flow of today, the history way: a page at a time.
    const QDate today = fx.server->market().today();
    TTradeAskRec rec;
    rec.iType = 4;
    rec.StartDate = rec.EndDate = today;
    // The date packed as yyyymmdd, for example 2025-12-12 becomes 20251212.
    rec.st = rec.et = uint32_t(today.year() * 10000 + today.month() * 100 + today.day());
    QSignalSpy q(trade.get(), &TMockTrade::tradeQuery);
    trade->mAskTradeQueryPage(rec);
    ASSERT_TRUE(waitFor([&] { return q.size() == 1; }));
    // A full first page of 20 leaves a nonzero LastID. Page 2 is asked from a copy of that record,
    // so its rows add to the first 20, and LastID 0 then marks the end.
    EXPECT_EQ(trade->cdsFunds_flow.rowCount(), 20);
    ASSERT_NE(trade->FundsFlowQuery.LastID, 0u);
    TTradeAskRec next = trade->FundsFlowQuery;
    next.iPage = 2;
    trade->mAskTradeQueryPage(next);
    ASSERT_TRUE(waitFor([&] { return q.size() == 2; }));
    EXPECT_EQ(trade->cdsFunds_flow.rowCount(), 22);   // the opening and 21 buys
    EXPECT_EQ(trade->FundsFlowQuery.LastID, 0u);
}

TEST_F(PaperTradingEndToEnd, ExpiredSessionLogsInAgainAndSendsEachPendingRequestOnce)
{
    join();
    const auto list = stocks(2);
    const uint64_t before = trade->sid;
    // The server drops the demo user's one session. Both orders then go out under the stale
    // session id.
    ASSERT_EQ(fx.server->paperTrade()->expireSessions(QStringLiteral("velmora")), 1);
    QSignalSpy subs(trade.get(), &TMockTrade::tradeSubmit);
    QSignalSpy logins(trade.get(), &TMockTrade::tradeLogin);
    trade->mAskTradeOrder(0, QString::fromLatin1(list[0]->fullCode()), uint32_t(low(*list[0])), 100);
    trade->mAskTradeOrder(0, QString::fromLatin1(list[1]->fullCode()), uint32_t(low(*list[1])), 100);
    ASSERT_TRUE(waitFor([&] { return subs.size() == 2; }));
    EXPECT_EQ(subs[0][0].toInt(), 0);
    EXPECT_EQ(subs[1][0].toInt(), 0);
    EXPECT_EQ(logins.size(), 1);   // one re-login for the stale session
    EXPECT_NE(trade->sid, before);
    settle();
    // Two open orders on the server show that each order reached it once, not once before and once
    // after the re-login.
    EXPECT_EQ(fx.server->paperTrade()->openOrderCount(), 2);
    query(2);
    EXPECT_EQ(trade->cdsOrder.rowCount(), 2);
}

TEST_F(PaperTradingEndToEnd, ClearingRefusesWithItsResult)
{
    join();
    const demo::Security& s = *stocks(1).at(0);
    fx.server->paperTrade()->setClearing(demo::PaperTrade::Clearing::On);
    // While clearing is on, an order is refused with 54 and the engine marks IsClear. Going back
    // to Auto, the next query clears the flag.
    EXPECT_EQ(submit(0, s, low(s), 100), 54);
    EXPECT_TRUE(trade->IsClear);
    fx.server->paperTrade()->setClearing(demo::PaperTrade::Clearing::Auto);
    query(0);
    EXPECT_FALSE(trade->IsClear);
}
