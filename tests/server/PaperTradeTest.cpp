// Paper trading of the demo server: the pure rules (fees, order checks,
// matching) as tables, and the module driven request by request against a
// market at a fixed second and an in-memory database.
#include "support/DemoHarness.h"

#include "demo/Market.h"
#include "demo/PaperRules.h"
#include "demo/PaperTrade.h"

#include "protocol/Requests.h"
#include "protocol/WireCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QUuid>

#include <gtest/gtest.h>

using namespace demo;
using namespace demo::paper;

TEST(PaperRules, Fees)
{
    // Amounts are in units of 0.0001 yuan, as 33300 standing for 3.33 yuan shows; each case gives
    // the commission and the stamp duty expected for one trade amount.
    struct Case { int64_t amount, commission, stamp; };
    // The rows trace the rates: 100000 yuan pays 30 yuan commission (0.03 %) and 100 yuan duty
    // (0.1 %); 1000 yuan would owe 0.3 yuan commission, so the 5-yuan minimum applies, while its
    // duty is 1 yuan; a zero amount pays neither.
    const Case cases[] = {
        {0, 0, 0},
        {1000 * kYuan, 5 * kYuan, 1 * kYuan},                // minimum commission
        {16666 * kYuan, 5 * kYuan, 16666 * kYuan / 1000},    // 0.03 % = 4.9998: still the minimum
        {100000 * kYuan, 30 * kYuan, 100 * kYuan},
        {33300, 5 * kYuan, 33},                               // 3.33 yuan: duty rounded to 0.0001
    };
    for (const Case& c : cases) {
        // The amount is streamed into each failure message so that a failing row can be told apart
        // from the others.
        EXPECT_EQ(commission(c.amount), c.commission) << c.amount;
        EXPECT_EQ(stampDuty(c.amount), c.stamp) << c.amount;
    }
    // The hold for 100 shares at 3.33 yuan is the amount, 333 yuan, plus the 5-yuan minimum
    // commission, since 0.03 % of 333 yuan is far below it; no stamp duty is added to a buy hold.
    EXPECT_EQ(buyHold(33300, 100), 33300 * 100 + 5 * kYuan);
    // priceUnits scales a wire price by its decimals into 0.0001-yuan units: 333 at two decimals
    // is 3.33 yuan, multiplied by 100; 3331 at three decimals is 3.331 yuan, multiplied by 10.
    EXPECT_EQ(priceUnits(333, 2), 33300);
    EXPECT_EQ(priceUnits(3331, 3), 33310);
    // One price step at three decimals is 0.001 yuan, which is 10 units.
    EXPECT_EQ(priceStep(3), 10);
}

TEST(PaperRules, OrderChecks)
{
    // The base case is a buy of 1000 shares at 10 yuan whose funds exactly equal its hold: 10000
    // yuan plus the 5-yuan minimum commission, as 0.03 % of 10000 yuan is only 3 yuan.
    OrderCheck buy;
    buy.side = kBuy;
    buy.price = 100000;   // 10 yuan
    buy.qty = 1000;
    buy.available = buyHold(100000, 1000);
    // Each case applies one change to a copy of the base order and names the result that
    // checkOrder must give for it.
    struct Case { const char* what; std::function<void(OrderCheck&)> change; Result want; };
    const Case cases[] = {
        {"funds exactly cover amount and commission", [](OrderCheck&) {}, kOk},
        {"one unit short of the commission", [](OrderCheck& c) { c.available -= 1; }, kNoFunds},
        {"limits unknown are no limits", [](OrderCheck& c) { c.upLimit = c.downLimit = 0; }, kOk},
        {"above limit-up", [](OrderCheck& c) { c.upLimit = 99900; }, kOutOfLimits},
        {"below limit-down", [](OrderCheck& c) { c.downLimit = 100100; }, kOutOfLimits},
        {"odd lot", [](OrderCheck& c) { c.qty = 150; }, kBadRequest},
        {"off the price step", [](OrderCheck& c) { c.price = 100005; }, kBadRequest},
        {"three-decimal step", [](OrderCheck& c) { c.step = 10; c.price = 100010; c.available = buyHold(100010, 1000); }, kOk},
        {"zero price", [](OrderCheck& c) { c.price = 0; }, kBadRequest},
        {"sell above sellable", [](OrderCheck& c) { c.side = kSell; c.sellable = 999; }, kNoShares},
        {"sell of an odd lot within sellable", [](OrderCheck& c) { c.side = kSell; c.qty = 150; c.sellable = 150; }, kOk},
    };
    for (const Case& c : cases) {
        // Copying the base order for each case keeps the changes of one case out of the next.
        OrderCheck o = buy;
        c.change(o);
        EXPECT_EQ(checkOrder(o), c.want) << c.what;
    }
}

TEST(PaperRules, Matching)
{
    // other is the opposite side's best level, as price then volume; want is the fill as quantity
    // then price, and an empty Fill means no trade.
    struct Case { Side side; int64_t limit, remaining; BookLevel other; Fill want; };
    // A crossing order fills at the book price, not at its limit: the buy limited at 10 yuan fills
    // at 9.99. The fill is the smaller of the remaining quantity and the level's volume, 300 of
    // 500 in the second row. A book price of zero counts as no level.
    const Case cases[] = {
        {kBuy, 100000, 500, {99900, 1000}, {500, 99900}},    // crosses: at ask 1
        {kBuy, 100000, 500, {100000, 300}, {300, 100000}},   // equal price, partial by volume
        {kBuy, 100000, 500, {100100, 1000}, {}},              // ask above the limit
        {kBuy, 100000, 500, {0, 1000}, {}},                   // no ask
        {kSell, 100000, 500, {100100, 200}, {200, 100100}},  // bid above: at bid 1
        {kSell, 100000, 500, {99900, 1000}, {}},
    };
    for (const Case& c : cases) {
        const Fill f = match(c.side, c.limit, c.remaining, c.other);
        EXPECT_EQ(f.qty, c.want.qty);
        EXPECT_EQ(f.price, c.want.price);
    }
}

namespace {

// One market is built on first use and shared by every Module. The lambda runs only once and the
// market is never freed, so it lives until the process ends.
Market& testMarket()
{
    static Market* m = [] {
        MarketOptions o;
        o.seed = 5;
        o.securities = 200;
        auto* mk = new Market(o);
        mk->startDay(QDate(2025, 12, 11));
        // 10 * 3600 + 31 * 60 is 37860 seconds after midnight, which is 10:31.
        mk->setSecond(10 * 3600 + 31 * 60);
        return mk;
    }();
    return *m;
}

// Walks the securities in order and returns the skip-th one that has a nonzero type, the SH
// exchange, two price decimals, a volume unit of 100 and a positive limit percentage. skip counts
// down only when all the other tests pass, so skip 0 gives the first match; when nothing matches,
// the market's first security is returned.
const Security& someStock(Market& m, int skip = 0)
{
    for (const Security& s : m.securities())
        if (s.type != 0 && s.exc == kExcSH && s.prec == 2 && s.volUnit == 100 && s.limitPct > 0 && skip-- == 0) return s;
    return m.securities().front();
}

// Each test builds its own Module: a fresh in-memory database under a unique connection name and a
// PaperTrade over the shared market, so accounts and orders never pass from one test to another.
struct Module {
    // The shared market is reset to the fixed day and to 10:31 here, because tests move it to the
    // next day or to later seconds and it keeps that state.
    Module()
    {
        harness::ensureCoreApp();
        market.startDay(QDate(2025, 12, 11));
        market.setSecond(10 * 3600 + 31 * 60);
        // Members are built before this body runs, so the connection named conn is added after
        // trade exists but before trade.open is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(trade.open(nullptr));
    }
    ~Module()
    {
        // Closing and removing the named connection drops the in-memory database together with its
        // data.
        QSqlDatabase::database(conn, false).close();
        QSqlDatabase::removeDatabase(conn);
    }
    // Sends the request in `b` and returns the answer body.
    QByteArray ask(const wire::RequestBuffer& b)
    {
        QByteArray out;
        // The buffer holds the header and the body together; the first kHeadSize bytes are cut off
        // so that handle gets the header as a struct and only the body as bytes.
        const QByteArray body = b.view().sliced(qsizetype(wire::kHeadSize)).toByteArray();
        EXPECT_TRUE(trade.handle(b.head(), body, out, QStringLiteral("127.0.0.1")));
        return out;
    }
    // Opens a paper account for the session with a starting fund of 100000 yuan unless another
    // amount is given, and returns the first answer byte, the result code.
    uint8_t join(uint64_t sid, uint32_t askId, int64_t amount = 100000 * kYuan)
    {
        wire::RequestBuffer b;
        wire::buildMockJoinRequest(b, askId, int64_t(sid), amount);
        return uint8_t(ask(b)[0]);
    }
    // Returns the result code; when no is given, it also reads the 64-bit order number stored
    // right after that byte.
    uint8_t submit(uint64_t sid, uint32_t askId, Side s, const Security& sec, int64_t price, int64_t qty, int64_t* no = nullptr)
    {
        wire::RequestBuffer b;
        wire::buildMockSubmitRequest(b, askId, int64_t(sid), s, QString::fromLatin1(sec.fullCode()), uint32_t(price), uint32_t(qty));
        const QByteArray a = ask(b);
        if (no) *no = int64_t(wire::ld64(reinterpret_cast<const uint8_t*>(a.constData()) + 1));
        return uint8_t(a[0]);
    }
    uint8_t cancel(uint64_t sid, uint32_t askId, int64_t no)
    {
        wire::RequestBuffer b;
        wire::buildMockCancelRequest(b, askId, int64_t(sid), no);
        return uint8_t(ask(b)[0]);
    }
    // A query's rows as objects by field name.
    QList<QJsonObject> query(uint64_t sid, uint8_t kind, int64_t lastId = 0, uint8_t* result = nullptr)
    {
        wire::RequestBuffer b;
        wire::buildMockQueryRequest(b, 7, int64_t(sid), kind, 0, 0, lastId);
        const QByteArray a = ask(b);
        if (result) *result = uint8_t(a[0]);
        const uint16_t len = wire::ld16(reinterpret_cast<const uint8_t*>(a.constData()) + 1);
        const QJsonObject o = QJsonDocument::fromJson(a.mid(3, len)).object();
        const QJsonArray fields = o.value(QStringLiteral("Fields")).toArray();
        QList<QJsonObject> rows;
        for (const QJsonValue& r : o.value(QStringLiteral("Row")).toArray()) {
            QJsonObject row;
            for (int i = 0; i < fields.size(); ++i) row.insert(fields[i].toString(), r.toArray().at(i));
            rows.push_back(row);
        }
        return rows;
    }
    // Values come back as strings; a missing or non-numeric one reads as 0.
    static int64_t num(const QJsonObject& row, const char* key) { return row.value(QLatin1String(key)).toString().toLongLong(); }

    // Members are built in declaration order: market, then conn, then trade, which takes both, so
    // this order has to stay.
    Market& market = testMarket();
    QString conn = QStringLiteral("paper-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // The credential check answers 0 for exactly one user name and password pair and 2 for
    // anything else; the third argument is not used.
    PaperTrade trade{market, conn, [](const QString& u, const QString& d, const QString&) {
                         return uint8_t(u == QLatin1String("velmora") && d == QLatin1String("good") ? 0 : 2);
                     }};
};

}  // namespace

TEST(PaperTrade, LoginChecksTheCredentialAndGivesARandomSession)
{
    Module m;
    wire::RequestBuffer b;
    wire::buildMockLoginRequest(b, 0, QStringLiteral("velmora"), QStringLiteral("bad"), 1000);
    QByteArray a = m.ask(b);
    // A login answer is 35 bytes: the result code at offset 0 and the session id as 64 bits at
    // offset 9.
    ASSERT_EQ(a.size(), 35);
    EXPECT_EQ(uint8_t(a[0]), 2);
    // A refused login carries session 0.
    EXPECT_EQ(wire::ld64(reinterpret_cast<const uint8_t*>(a.constData()) + 9), 0u);
    wire::buildMockLoginRequest(b, 0, QStringLiteral("velmora"), QStringLiteral("good"), 1000);
    a = m.ask(b);
    const uint64_t sid1 = wire::ld64(reinterpret_cast<const uint8_t*>(a.constData()) + 9);
    // Logging in again with the same credential must give a different nonzero session, so each
    // login gets a session of its own.
    a = m.ask(b);
    const uint64_t sid2 = wire::ld64(reinterpret_cast<const uint8_t*>(a.constData()) + 9);
    EXPECT_EQ(uint8_t(a[0]), 0);
    EXPECT_NE(sid1, 0u);
    EXPECT_NE(sid1, sid2);
    EXPECT_EQ(m.join(12345, 1), kSessionExpired);   // a made-up session
}

TEST(PaperTrade, BuyFillsAtAskOneWithFeesAndIsNotSellableTheSameDay)
{
    Module m;
    // openSession gives a session without a login request, so the test starts at the account.
    const uint64_t sid = m.trade.openSession(QStringLiteral("velmora"));
    EXPECT_EQ(m.join(sid, 1), kOk);
    // A second join in the same session is refused even under a new request number.
    EXPECT_EQ(m.join(sid, 2), kAccountExists);
    const Security& s = someStock(m.market);
    const Quote& q = m.market.quote(s.gid);
    ASSERT_GT(q.askPrice[0], 0u);
    const int64_t ask1 = priceUnits(q.askPrice[0], s.prec);
    // The limit lies five steps above ask 1, so the buy crosses at once, but it never goes above
    // limit-up, which checkOrder would reject.
    const int64_t limit = std::min(priceUnits(s.upLimit, s.prec), ask1 + 5 * priceStep(s.prec));
    // askVol counts lots of volUnit shares. Capping the quantity at 100 keeps it within ask 1, so
    // the order fills there in a single execution: 3 lots are 300 shares and the order is 100.
    const int64_t qty = std::min<int64_t>(int64_t(q.askVol[0]) * s.volUnit, 100);
    int64_t no = 0;
    ASSERT_EQ(m.submit(sid, 3, kBuy, s, limit, qty, &no), kOk);
    EXPECT_GT(no, int64_t(0xFFFFFFFFLL));   // order numbers beyond 32 bits
    const auto execs = m.query(sid, 3);
    ASSERT_EQ(execs.size(), 1);
    // The execution price is ask 1, not the higher limit.
    EXPECT_EQ(Module::num(execs[0], "ExecPrice"), ask1);
    EXPECT_EQ(Module::num(execs[0], "ExecQty"), qty);
    // A buy pays commission on the executed amount and no stamp duty.
    EXPECT_EQ(Module::num(execs[0], "Commissoin"), commission(ask1 * qty));
    EXPECT_EQ(Module::num(execs[0], "StapTax"), 0);
    const auto acc = m.query(sid, 0);
    ASSERT_EQ(acc.size(), 1);
    // The hold was taken at the limit price; after the fill, only the executed amount and its
    // commission stay spent.
    EXPECT_EQ(Module::num(acc[0], "AvailableAmount"), 100000 * kYuan - ask1 * qty - commission(ask1 * qty));
    EXPECT_EQ(Module::num(acc[0], "FreezeAmount"), 0);   // the rest of the hold came back
    const auto pos = m.query(sid, 1);
    ASSERT_EQ(pos.size(), 1);
    EXPECT_EQ(Module::num(pos[0], "TotalQty"), qty);
    // Shares bought today are held but not yet sellable, so the sell placed right after is
    // refused.
    EXPECT_EQ(Module::num(pos[0], "AvailableQty"), 0);
    EXPECT_EQ(m.submit(sid, 4, kSell, s, ask1, qty), kNoShares);

    // The next trading day the shares are sellable; a sell pays stamp duty.
    m.market.startDay(QDate(2025, 12, 12));
    m.market.setSecond(10 * 3600 + 31 * 60);
    // onTick after the day change is what turns the previous day's shares into sellable ones.
    m.trade.onTick();
    EXPECT_EQ(Module::num(m.query(sid, 1)[0], "AvailableQty"), qty);
    const Quote& q2 = m.market.quote(s.gid);
    const int64_t bid1 = priceUnits(q2.bidPrice[0], s.prec);
    // Selling at bid 1 crosses at once.
    ASSERT_EQ(m.submit(sid, 5, kSell, s, bid1, qty), kOk);
    // The executions query lists only the sell; the buy made on the previous day is not among
    // them.
    const auto sells = m.query(sid, 3);
    ASSERT_EQ(sells.size(), 1);
    EXPECT_EQ(Module::num(sells[0], "StapTax"), stampDuty(bid1 * qty));
    // Selling the whole position removes its row.
    EXPECT_TRUE(m.query(sid, 1).isEmpty());
}

TEST(PaperTrade, CancelReleasesTheHoldAndRepeatsAreAnsweredOnce)
{
    Module m;
    const uint64_t sid = m.trade.openSession(QStringLiteral("velmora"));
    ASSERT_EQ(m.join(sid, 1), kOk);
    const Security& s = someStock(m.market);
    // The buy is placed at limit-down; the test relies on ask 1 staying above that price, so the
    // order rests unfilled.
    const int64_t low = priceUnits(s.downLimit, s.prec);
    int64_t no = 0, again = 0;
    ASSERT_EQ(m.submit(sid, 2, kBuy, s, low, 1000, &no), kOk);
    // The same request number under the same session: the first answer, no second order.
    ASSERT_EQ(m.submit(sid, 2, kBuy, s, low, 1000, &again), kOk);
    EXPECT_EQ(again, no);
    EXPECT_EQ(m.trade.openOrderCount(), 1);
    // A resting buy freezes the full hold for its limit price and quantity.
    EXPECT_EQ(Module::num(m.query(sid, 0)[0], "FreezeAmount"), buyHold(low, 1000));
    EXPECT_EQ(m.cancel(sid, 3, no), kOk);
    // A second cancel of the same order is refused, and so is an order number that was never
    // given.
    EXPECT_EQ(m.cancel(sid, 4, no), kNotCancellable);
    EXPECT_EQ(m.cancel(sid, 5, 999), kNotCancellable);
    const auto acc = m.query(sid, 0);
    EXPECT_EQ(Module::num(acc[0], "FreezeAmount"), 0);
    // The whole starting fund comes back, since nothing filled.
    EXPECT_EQ(Module::num(acc[0], "AvailableAmount"), 100000 * kYuan);
    const auto orders = m.query(sid, 2);
    ASSERT_EQ(orders.size(), 1);
    // OrderState "2" is the state the test expects for an order cancelled on request.
    EXPECT_EQ(orders[0].value(QStringLiteral("OrderState")).toString(), QStringLiteral("2"));
}

TEST(PaperTrade, ChecksLimitsFundsExpiryAndClearing)
{
    Module m;
    const uint64_t sid = m.trade.openSession(QStringLiteral("velmora"));
    // With only 1000 yuan, 100000 shares cannot be paid for at any price above 0.01 yuan.
    ASSERT_EQ(m.join(sid, 1, 1000 * kYuan), kOk);
    const Security& s = someStock(m.market);
    const int64_t up = priceUnits(s.upLimit, s.prec);
    // One step above limit-up is out of limits.
    EXPECT_EQ(m.submit(sid, 2, kBuy, s, up + priceStep(s.prec), 100), kOutOfLimits);
    EXPECT_EQ(m.submit(sid, 3, kBuy, s, up, 100000), kNoFunds);
    // Forced clearing refuses orders and queries alike with kClearing.
    m.trade.setClearing(PaperTrade::Clearing::On);
    EXPECT_EQ(m.submit(sid, 4, kBuy, s, up, 100), kClearing);
    uint8_t res = 0;
    m.query(sid, 0, 0, &res);
    EXPECT_EQ(res, kClearing);
    // In auto mode 10:31 is not clearing time, so from here the results depend on the session
    // alone.
    m.trade.setClearing(PaperTrade::Clearing::Auto);
    // Expiring the user's sessions returns how many were ended, one here; after that, both
    // requests of that session answer kSessionExpired.
    EXPECT_EQ(m.trade.expireSessions(QStringLiteral("velmora")), 1);
    EXPECT_EQ(m.submit(sid, 5, kBuy, s, up, 100), kSessionExpired);
    m.query(sid, 0, 0, &res);
    EXPECT_EQ(res, kSessionExpired);
}

TEST(PaperTrade, OpenOrdersFillOnTicksAndCloseWithTheDay)
{
    Module m;
    const uint64_t sid = m.trade.openSession(QStringLiteral("velmora"));
    ASSERT_EQ(m.join(sid, 1), kOk);
    const Security& s = someStock(m.market);
    // A later minute whose ask is below the ask now: an order resting at
    // that ask fills on the tick that reaches it.
    const int now = 10 * 3600 + 31 * 60;
    const int64_t askNow = priceUnits(m.market.quote(s.gid).askPrice[0], s.prec);
    int when = 0;
    int64_t limit = 0;
    // Scans each later minute up to 15:00 for the first positive ask 1 below the current one and
    // takes that ask as the limit. At 10:31 the buy then cannot cross, while at the chosen minute
    // it can.
    for (int t = now + 60; t < 15 * 3600 && !when; t += 60) {
        m.market.setSecond(t);
        const int64_t a = priceUnits(m.market.quote(s.gid).askPrice[0], s.prec);
        if (a > 0 && a < askNow) when = t, limit = a;
    }
    ASSERT_GT(when, 0);
    // The market goes back to 10:31 for the submit, since the scan left it at a later minute.
    m.market.setSecond(now);
    int64_t no = 0;
    ASSERT_EQ(m.submit(sid, 2, kBuy, s, limit, 100, &no), kOk);
    ASSERT_EQ(m.trade.openOrderCount(), 1);
    m.market.setSecond(when);
    // onTick matches the resting orders against the quote at the new second.
    m.trade.onTick();
    EXPECT_EQ(m.trade.openOrderCount(), 0);
    const auto execs = m.query(sid, 3);
    ASSERT_EQ(execs.size(), 1);
    // The fill may be at or below the limit, at whatever ask 1 is at that minute.
    EXPECT_LE(Module::num(execs[0], "ExecPrice"), limit);

    // One that never fills is cancelled by the clearing at the close.
    ASSERT_EQ(m.submit(sid, 3, kBuy, s, priceUnits(s.downLimit, s.prec), 100, &no), kOk);
    // 15:00 is the afternoon close; the tick at that second runs the clearing.
    m.market.setSecond(15 * 3600);
    m.trade.onTick();
    EXPECT_EQ(m.trade.openOrderCount(), 0);
    const auto orders = m.query(sid, 2);
    ASSERT_EQ(orders.size(), 2);
    // Rows come in serial order, so orders[1] is the second order; "3" is what the test expects
    // for an order cancelled by the clearing, against "2" for one cancelled on request.
    EXPECT_EQ(orders[1].value(QStringLiteral("OrderState")).toString(), QStringLiteral("3"));
    // After the close, orders are refused as clearing even in auto mode.
    EXPECT_EQ(m.submit(sid, 4, kBuy, s, priceUnits(s.downLimit, s.prec), 100), kClearing);
    // The clearing cancel released the hold as well.
    EXPECT_EQ(Module::num(m.query(sid, 0)[0], "FreezeAmount"), 0);
}

TEST(PaperTrade, QueriesComeInPagesOfTwentyInSerialOrder)
{
    Module m;
    const uint64_t sid = m.trade.openSession(QStringLiteral("velmora"));
    ASSERT_EQ(m.join(sid, 1), kOk);
    const Security& s = someStock(m.market);
    const int64_t low = priceUnits(s.downLimit, s.prec);
    // The request numbers 10 to 54 are distinct, so none of the 45 buys is answered as a repeat,
    // and the limit-down price keeps them all open.
    for (uint32_t i = 0; i < 45; ++i) ASSERT_EQ(m.submit(sid, 10 + i, kBuy, s, low, 100), kOk);
    QList<int> pages;
    int64_t lastId = 0, prev = 0;
    for (;;) {
        // Each page starts after the last serial number seen, and serial numbers must keep rising
        // across page boundaries too.
        const auto rows = m.query(sid, 2, lastId);
        pages.push_back(int(rows.size()));
        for (const QJsonObject& r : rows) {
            EXPECT_GT(Module::num(r, "SerialNum"), prev);
            prev = Module::num(r, "SerialNum");
        }
        // A page shorter than kPageRows ends the loop: with 45 orders this is the third page, with
        // 5 rows; were the count a multiple of 20, a further empty page would end it.
        if (rows.size() < PaperTrade::kPageRows) break;
        lastId = prev;
    }
    EXPECT_EQ(pages, (QList<int>{20, 20, 5}));
}

TEST(PaperTrade, ControlPortSwitches)
{
    Module m;
    // One session is opened so that the expire command has exactly one session to report.
    m.trade.openSession(QStringLiteral("velmora"));
    // paperCommand takes the words of a control command and answers with a text line: "ok", "ok"
    // with a count, or a text starting with "error".
    EXPECT_EQ(paperCommand({QStringLiteral("trade-clearing"), QStringLiteral("on")}, &m.trade), QStringLiteral("ok"));
    EXPECT_TRUE(m.trade.clearingNow());
    EXPECT_EQ(paperCommand({QStringLiteral("trade-clearing"), QStringLiteral("auto")}, &m.trade), QStringLiteral("ok"));
    EXPECT_FALSE(m.trade.clearingNow());   // 10:31 is no clearing time
    EXPECT_TRUE(paperCommand({QStringLiteral("trade-clearing"), QStringLiteral("maybe")}, &m.trade).startsWith(QStringLiteral("error")));
    EXPECT_EQ(paperCommand({QStringLiteral("trade-expire"), QStringLiteral("velmora")}, &m.trade), QStringLiteral("ok expired=1"));
    // Without a PaperTrade, the command is answered with an error.
    EXPECT_TRUE(paperCommand({QStringLiteral("trade-expire")}, nullptr).startsWith(QStringLiteral("error")));
}
