// The simulated trading engine on its own: request numbers, batches, paging,
// re-login and its failure, fed with answers directly (no data service).
#include "trading/MockTrade.h"
#include "trading/TradeMoney.h"

#include "support/DemoHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// An answer text of `n` order rows with serial numbers from `first`.
QString orderPage(int n, uint64_t first, bool repeatLast = false)
{
    // With repeatLast, every row carries `first` as its serial, which imitates a server that does
    // not advance.
    QJsonArray rows;
    for (int i = 0; i < n; ++i) {
        const uint64_t serial = repeatLast ? first : first + uint64_t(i);
        rows.append(QJsonArray{QString::number(serial), QStringLiteral("SH600000"), QStringLiteral("0")});
    }
    QJsonObject o{{QStringLiteral("Fields"), QJsonArray{QStringLiteral("SerialNum"), QStringLiteral("StockCode"),
                                                         QStringLiteral("OrderState")}},
                  {QStringLiteral("Row"), rows}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The engine runs without a data service. The application object is made first, and t is declared
// before the spy so that the spy connects to a constructed engine.
struct Engine {
    Engine() { harness::ensureCoreApp(); }
    TMockTrade t{nullptr};
    QSignalSpy queries{&t, &TMockTrade::tradeQuery};
};

}  // namespace

TEST(TradeMoney, PricesBecomeExactUnits)
{
    struct Case { const char* text; double value; int64_t units; };
    // Each text and its double must give the same units, four decimals deep.
    const Case cases[] = {
        {"3.33", 3.33, 33300},            // 3.33 * 10000 = 33299.99... in binary
        {"1.001", 1.001, 10010},          // three-decimal funds
        {"0.001", 0.001, 10},
        {"99999.9999", 99999.9999, 999999999},
        {"12", 12, 120000},
    };
    for (const Case& c : cases) {
        int64_t u = -1;
        EXPECT_TRUE(trading::parsePriceUnits(QString::fromLatin1(c.text), &u)) << c.text;
        EXPECT_EQ(u, c.units) << c.text;
        EXPECT_EQ(trading::priceToUnits(c.value), c.units) << c.text;
    }
    int64_t u = 0;
    // Refused: empty or bare dot, more than four decimals, an exponent, a sign, 100000 and above,
    // and stray characters.
    for (const char* bad : {"", ".", "1.00001", "1e3", "-1", "100000", "1.2.3", "abc"})
        EXPECT_FALSE(trading::parsePriceUnits(QString::fromLatin1(bad), &u)) << bad;
    EXPECT_EQ(trading::priceToUnits(-1), -1);
    EXPECT_EQ(trading::priceToUnits(100000), -1);
}

TEST(MockTrade, RequestNumbersWrapAfterAMillion)
{
    Engine e;
    // Starting at kMaxAskID-1, the next numbers are kMaxAskID, then 0 and 1, so kMaxAskID itself
    // is still handed out before the wrap.
    e.t.iAskID = TMockTrade::kMaxAskID - 1;
    e.t.mAskTradeJoin(1);
    e.t.mAskTradeJoin(1);
    e.t.mAskTradeJoin(1);
    ASSERT_EQ(e.t.TradeAskRecs.size(), 3);
    EXPECT_EQ(e.t.TradeAskRecs[0].iAskID, TMockTrade::kMaxAskID);
    EXPECT_EQ(e.t.TradeAskRecs[1].iAskID, 0u);
    EXPECT_EQ(e.t.TradeAskRecs[2].iAskID, 1u);
}

TEST(MockTrade, QueryPagesUnderOneNumberAndOneNotification)
{
    Engine e;
    e.t.mAskTradeQuery(2, QDate(), QDate(), true);
    const uint32_t id = e.t.TradeAskRecs[0].iAskID;
    // A full page of 20 keeps the request open and stores the last serial (20) as the point to
    // continue from.
    e.t.mDispTradeQuery(id, 0, orderPage(20, 1));
    EXPECT_EQ(e.t.TradeAskRecs[0].LastID, 20u);   // the next page is asked after 20
    e.t.mDispTradeQuery(id, 0, orderPage(20, 21));
    // A page of 5, short of 20, ends the query. All 45 rows stay in cdsOrder under one
    // notification for kind 2.
    e.t.mDispTradeQuery(id, 0, orderPage(5, 41));
    EXPECT_TRUE(e.t.TradeAskRecs.isEmpty());
    EXPECT_EQ(e.t.cdsOrder.rowCount(), 45);
    ASSERT_EQ(e.queries.size(), 1);
    EXPECT_EQ(e.queries[0][0].toInt(), 2);
}

TEST(MockTrade, PagingStopsWhenTheServerDoesNotAdvance)
{
    Engine e;
    e.t.mAskTradeQuery(3, QDate(), QDate(), true);
    const uint32_t id = e.t.TradeAskRecs[0].iAskID;
    e.t.mDispTradeQuery(id, 0, orderPage(20, 1));
    // The same last serial again: no further page, the query ends.
    e.t.mDispTradeQuery(id, 0, orderPage(20, 20, true));
    // The request leaves the queue, and only one notification is sent.
    EXPECT_TRUE(e.t.TradeAskRecs.isEmpty());
    EXPECT_EQ(e.queries.size(), 1);
}

TEST(MockTrade, CancelBatchNotifiesOnceWithCounts)
{
    Engine e;
    QSignalSpy cancels(&e.t, &TMockTrade::tradeCancel);
    // "x" is not a number and becomes order 0. The largest 64-bit value is kept whole.
    e.t.mAskTradeCancelList({QStringLiteral("5000000001"), QStringLiteral("18446744073709551615"), QStringLiteral("x")});
    ASSERT_EQ(e.t.TradeAskRecs.size(), 3);
    EXPECT_EQ(e.t.TradeAskRecs[1].tradeNo, 18446744073709551615ull);   // 64-bit numbers stay whole
    EXPECT_EQ(e.t.TradeAskRecs[2].tradeNo, 0u);                        // not a number: order 0
    const QList<uint32_t> ids{e.t.TradeAskRecs[0].iAskID, e.t.TradeAskRecs[1].iAskID, e.t.TradeAskRecs[2].iAskID};
    // Nothing is emitted until all three answers are in. The signal then gives 3 orders and 2
    // accepted, since 53 counts as a refusal, and the batch record is removed.
    e.t.mDispTradeCancel(ids[0], 0);
    e.t.mDispTradeCancel(ids[1], 53);
    EXPECT_EQ(cancels.size(), 0);
    e.t.mDispTradeCancel(ids[2], 0);
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0][1].toInt(), 3);
    EXPECT_EQ(cancels[0][2].toInt(), 2);
    EXPECT_TRUE(e.t.TradeCancelRecs.isEmpty());

    // More than 51 orders go in several batches.
    QStringList many;
    for (int i = 0; i < 60; ++i) many << QString::number(i + 1);
    e.t.mAskTradeCancelList(many);
    // 60 orders split into 2 batch records; the test's own comment puts the batch size at 51,
    // which gives 51 and 9.
    EXPECT_EQ(e.t.TradeCancelRecs.size(), 2);
}

TEST(MockTrade, ReLoginResendsOnlyWhatWasRefused)
{
    Engine e;
    QSignalSpy submits(&e.t, &TMockTrade::tradeSubmit);
    // Login gives session 111. The queries it queues are cleared so that index 0 is the first
    // order.
    e.t.mDispTradeLogin(0, 111);
    e.t.TradeAskRecs.clear();   // the queries after the login
    e.t.mAskTradeOrder(0, QStringLiteral("SH600000"), 100000, 100);
    e.t.mAskTradeOrder(0, QStringLiteral("SH600001"), 100000, 100);
    const uint32_t refused = e.t.TradeAskRecs[0].iAskID, inFlight = e.t.TradeAskRecs[1].iAskID;
    // Answer 9 starts a re-login: ReSid keeps the old session and no submit signal is sent yet.
    e.t.mDispTradeSubmit(refused, 9, 0);
    EXPECT_EQ(e.t.ReSid, 111u);
    EXPECT_EQ(submits.size(), 0);
    e.t.mDispTradeLogin(0, 222);
    for (const TTradeAskRec& r : e.t.TradeAskRecs) {
        if (r.iAskID == refused) EXPECT_EQ(r.sid, 222u);    // re-sent with the new session
        if (r.iAskID == inFlight) EXPECT_EQ(r.sid, 111u);   // merely in flight: not sent again
    }
    // Its own answer 9 later sends it once, with the session now held.
    e.t.mDispTradeSubmit(inFlight, 9, 0);
    for (const TTradeAskRec& r : e.t.TradeAskRecs)
        if (r.iAskID == inFlight) EXPECT_EQ(r.sid, 222u);
    EXPECT_EQ(e.t.ReSid, 0u);
}

TEST(MockTrade, LostReLoginFailsTheWaitingRequestsAfterBoundedTries)
{
    Engine e;
    // A short timeout lets the bounded re-login tries run out inside the 3000 ms wait.
    e.t.mSetReLoginTimeout(20);
    QSignalSpy submits(&e.t, &TMockTrade::tradeSubmit);
    QSignalSpy messages(&e.t, &TMockTrade::tradeMessage);
    e.t.mDispTradeLogin(0, 111);
    e.t.TradeAskRecs.clear();
    e.t.mAskTradeOrder(0, QStringLiteral("SH600000"), 100000, 100);
    e.t.mDispTradeSubmit(e.t.TradeAskRecs[0].iAskID, 9, 0);
    ASSERT_TRUE(harness::waitFor([&] { return submits.size() == 1; }, 3000));
    // The waiting order fails with the original 9, one message is shown, and the queue is emptied.
    EXPECT_EQ(submits[0][0].toInt(), 9);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(e.t.TradeAskRecs.isEmpty());
    // A later refusal starts a new re-login instead of waiting for ever.
    e.t.mAskTradeOrder(0, QStringLiteral("SH600000"), 100000, 100);
    e.t.mDispTradeSubmit(e.t.TradeAskRecs[0].iAskID, 9, 0);
    // After the failure the state is reset, so a new refusal again records 111 and starts a fresh
    // re-login.
    EXPECT_EQ(e.t.ReSid, 111u);
}
