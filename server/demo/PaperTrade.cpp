/*
 * Runs paper trading for logged-in users on top of the live Market. handle decodes each trade
 * request, checks its session and calls login, join, submit, cancel or query. Every write runs
 * inside one SQL transaction over the account, position, order, execution and cash-flow tables.
 * Orders not yet filled are also kept in open_, ascending by serial: open() reloads them and
 * submit appends new ones. onTick fills those whose limit meets the best opposite quote and, after
 * the afternoon close, clears leftovers, releasing held funds and frozen shares. open() must run
 * before any request so that the tables exist and open_ matches them.
 */
#include "PaperTrade.h"

#include "Calendar.h"
#include "Market.h"

#include "protocol/WireCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace demo {

using namespace paper;

namespace {

// Order numbers start above 32 bits, as a real exchange's do.
constexpr int64_t kFirstOrderNo = 5000000001LL;
// This is the largest opening deposit join accepts, in the same 0.0001-yuan units as every amount
// here.
constexpr int64_t kMaxInitAmount = 100000000LL * kYuan;   // 100 million yuan

// These are the values of trade_orders.state. open() reloads only state 0, and query reports the
// number as stored.
enum OrderState { kStateOpen = 0, kStateDone = 1, kStateCancelled = 2, kStateCleared = 3 };

// Fetches the named connection without opening it (second argument false), so the connection must
// already be open. The statement is prepared but not executed.
QSqlQuery prepared(const QString& conn, const char* sql)
{
    QSqlQuery q(QSqlDatabase::database(conn, false));
    q.prepare(QString::fromLatin1(sql));
    return q;
}

// Executes and logs a failure with the step name. Callers turn false into an error result or an
// early return, and Transaction's destructor undoes the writes made so far.
bool run(QSqlQuery& q, const char* what)
{
    if (q.exec()) return true;
    qWarning("paper trading: %s failed: %s", what, qPrintable(q.lastError().text()));
    return false;
}

void put8(QByteArray& b, uint8_t v) { b.append(char(v)); }
// Writes the 8 bytes in the byte order wire::st64 uses for every other wire field.
void put64(QByteArray& b, uint64_t v)
{
    char t[8];
    wire::st64(reinterpret_cast<uint8_t*>(t), v);
    b.append(t, 8);
}

QString side(Side s) { return s == kBuy ? QStringLiteral("B") : QStringLiteral("S"); }

// One transaction; rolled back unless committed.
class Transaction {
public:
    // ok_ records whether the transaction began. The destructor rolls back any transaction that
    // began and was not committed, so every early return in a caller discards its partial writes.
    explicit Transaction(const QString& conn) : db_(QSqlDatabase::database(conn, false)) { ok_ = db_.transaction(); }
    ~Transaction()
    {
        if (ok_ && !done_) db_.rollback();
    }
    bool ok() const { return ok_; }
    // done_ is set first so the destructor does not act again. A commit that fails, or a
    // transaction that never began, is rolled back here.
    bool commit()
    {
        done_ = true;
        if (ok_ && db_.commit()) return true;
        db_.rollback();
        return false;
    }

private:
    QSqlDatabase db_;
    bool ok_ = false, done_ = false;
};

}  // namespace

// check_ verifies login credentials; login refuses everyone when it is empty.
PaperTrade::PaperTrade(Market& market, const QString& connection, CredentialCheck check)
    : market_(market), conn_(connection), check_(std::move(check))
{
}

// Creates the tables and indexes if missing. It then rebuilds open_ from the orders still in state
// 0, in serial order, so unfilled orders survive a restart.
bool PaperTrade::open(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(conn_, false);
    static const char* schema[] = {
        "CREATE TABLE IF NOT EXISTS trade_accounts (user TEXT PRIMARY KEY, available INTEGER NOT NULL,"
        " frozen INTEGER NOT NULL, initial INTEGER NOT NULL, created INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS trade_positions (id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL,"
        " code TEXT NOT NULL, total INTEGER NOT NULL, sell_frozen INTEGER NOT NULL DEFAULT 0,"
        " bought_day INTEGER NOT NULL DEFAULT 0, bought_qty INTEGER NOT NULL DEFAULT 0, cost INTEGER NOT NULL,"
        " UNIQUE (user, code))",
        "CREATE TABLE IF NOT EXISTS trade_orders (serial INTEGER PRIMARY KEY, user TEXT NOT NULL, code TEXT NOT NULL,"
        " side TEXT NOT NULL, price INTEGER NOT NULL, qty INTEGER NOT NULL, exec_qty INTEGER NOT NULL DEFAULT 0,"
        " exec_amount INTEGER NOT NULL DEFAULT 0, hold INTEGER NOT NULL DEFAULT 0, state INTEGER NOT NULL,"
        " day INTEGER NOT NULL, time TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS trade_orders_user ON trade_orders (user, day)",
        "CREATE TABLE IF NOT EXISTS trade_execs (serial INTEGER PRIMARY KEY AUTOINCREMENT, order_no INTEGER NOT NULL,"
        " user TEXT NOT NULL, code TEXT NOT NULL, side TEXT NOT NULL, price INTEGER NOT NULL, qty INTEGER NOT NULL,"
        " amount INTEGER NOT NULL, commission INTEGER NOT NULL, stamp INTEGER NOT NULL, fare INTEGER NOT NULL,"
        " day INTEGER NOT NULL, time TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS trade_execs_user ON trade_execs (user, day)",
        "CREATE TABLE IF NOT EXISTS trade_flow (serial INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL,"
        " day INTEGER NOT NULL, time TEXT NOT NULL, type TEXT NOT NULL, code TEXT, exec_no INTEGER, qty INTEGER,"
        " amount INTEGER, fare INTEGER, total INTEGER NOT NULL, last_balance INTEGER NOT NULL,"
        " balance INTEGER NOT NULL, remark TEXT)",
        "CREATE INDEX IF NOT EXISTS trade_flow_user ON trade_flow (user, day)",
    };
    for (const char* sql : schema) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    open_.clear();
    QSqlQuery q(db);
    // qty - exec_qty is the unfilled remainder.
    if (!q.exec(QStringLiteral("SELECT serial, user, code, side, price, qty - exec_qty, exec_amount, hold, day"
                               " FROM trade_orders WHERE state = 0 ORDER BY serial"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        OpenOrder o;
        o.serial = q.value(0).toLongLong();
        o.user = q.value(1).toString();
        o.code = q.value(2).toString().toLatin1();
        o.side = q.value(3).toString() == QLatin1String("S") ? kSell : kBuy;
        o.limit = q.value(4).toLongLong();
        o.remaining = q.value(5).toLongLong();
        o.execAmount = q.value(6).toLongLong();
        o.hold = q.value(7).toLongLong();
        o.day = q.value(8).toUInt();
        // gid -1 marks a code that is no longer tradable in the market. matchOne and onTick skip
        // such orders, but settlement still closes them and releases their hold.
        const Security* s = security(o.code);
        o.gid = s ? s->gid : -1;
        open_.push_back(std::move(o));
    }
    return true;
}

// Days are stored as yyyymmdd integers, so numeric comparison orders them by date.
uint32_t PaperTrade::today() const { return yyyymmdd(market_.today()); }

// Formats the market's clock, not the wall clock. For example, second 34200 gives 34200/3600 = 9,
// 570 % 60 = 30 and 0, which is "09:30:00".
QString PaperTrade::nowText() const
{
    const int sec = market_.second();
    return market_.today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" %1:%2:%3")
        .arg(sec / 3600, 2, 10, QLatin1Char('0'))
        .arg(sec / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(sec % 60, 2, 10, QLatin1Char('0'));
}

// A manual On or Off set by the control command wins. In Auto, clearing runs from the afternoon
// close to the end of the market day.
bool PaperTrade::clearingNow() const
{
    if (clearing_ != Clearing::Auto) return clearing_ == Clearing::On;
    return market_.second() >= kAfternoonClose;
}

// The intervals are half-open, so each closing second itself is outside trading.
bool PaperTrade::tradingNow() const
{
    const int s = market_.second();
    return (s >= kMorningOpen && s < kMorningClose) || (s >= kAfternoonOpen && s < kAfternoonClose);
}

// fullCode is a two-character exchange prefix followed by the code. Anything shorter than three
// characters, an index or a plate gives null, and the callers treat null as not tradable.
const Security* PaperTrade::security(const QByteArray& fullCode) const
{
    if (fullCode.size() < 3) return nullptr;
    const Security* s = market_.find(wire::prefixWord(fullCode.left(2)), fullCode.mid(2));
    return s && !s->isIndex() && s->exc != kExcPlate ? s : nullptr;
}

// Falls back to the previous close when the security has no trade yet (last is 0).
int64_t PaperTrade::lastPrice(int gid) const
{
    const Security& s = market_.securities()[size_t(gid)];
    const uint32_t p = market_.quote(gid).last;
    return priceUnits(p ? p : s.lastClose, s.prec);
}

// Draws random ids shifted right by one, so the top bit is clear and the id is non-negative as the
// i64 that handle reads back. It retries on 0 or a clash, so 0 is never handed out and can serve
// as "no session".
uint64_t PaperTrade::openSession(const QString& user)
{
    uint64_t sid = 0;
    while (sid == 0 || sessions_.contains(sid)) sid = QRandomGenerator::system()->generate64() >> 1;
    SessionRec rec;
    rec.user = user;
    sessions_.insert(sid, std::move(rec));
    return sid;
}

// An empty user expires every session. Sessions are only marked, so session() refuses them from
// then on. Returns how many were newly expired.
int PaperTrade::expireSessions(const QString& user)
{
    int n = 0;
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (!it->expired && (user.isEmpty() || it->user == user)) {
            it->expired = true;
            ++n;
        }
    return n;
}

// Returns null for an unknown or expired id; handle answers those requests with kSessionExpired.
PaperTrade::SessionRec* PaperTrade::session(uint64_t sid)
{
    auto it = sessions_.find(sid);
    return it == sessions_.end() || it->expired ? nullptr : &*it;
}

// ---------------------------------------------------------------------------
// Requests

bool PaperTrade::handle(const TCMDHEAD& head, QByteArrayView body, QByteArray& out, const QString& peer)
{
    wire::ByteReader r(body);
    const uint16_t cmd = head.m_wCmdType;
    // The login answer is a fixed 35 bytes: the result byte, eight zero bytes, the 8-byte session
    // id (0 on refusal), then zero padding.
    if (cmd == wire::cmdTradeLogin) {
        uint64_t sid = 0;
        const uint8_t res = login(body, peer, &sid);
        // 0xFF means the body was too short; returning false sends no answer.
        if (res == 0xFF) return false;
        put8(out, res);
        out.append(8, '\0');
        put64(out, sid);
        out.append(35 - out.size(), '\0');
        return true;
    }
    // Every other command begins with the 8-byte session id.
    const uint64_t sid = uint64_t(r.i64());
    if (!r.ok()) return false;
    // m_nExpandInfo serves as the request id that the replay cache below is keyed on.
    const uint32_t askId = head.m_nExpandInfo;
    SessionRec* s = session(sid);
    auto answer = [&](uint8_t res, QByteArray tail) {
        out.clear();
        put8(out, res);
        out += tail;
    };
    // Join, submit and cancel change state. A repeated request id within the same session gets the
    // stored answer instead of running again, so a resent submit does not place a second order.
    // Queries are always rerun.
    const bool remembers = cmd == wire::cmdTradeJoin || cmd == wire::cmdTradeSubmit || cmd == wire::cmdTradeCancel;
    if (s && remembers) {
        const auto done = s->answered.constFind(askId);
        if (done != s->answered.constEnd()) {
            out = *done;
            return true;
        }
    }
    switch (cmd) {
    case wire::cmdTradeJoin: {
        const int64_t amount = r.i64();
        if (!r.ok()) return false;
        // The answer is the result byte followed by two zero bytes.
        answer(s ? join(s->user, amount) : uint8_t(kSessionExpired), QByteArray(2, '\0'));
        break;
    }
    case wire::cmdTradeSubmit: {
        const uint8_t type = r.u8();
        const QByteArray code = r.fixed(12).trimmed().toUpper();
        const int64_t price = r.u32();
        const int64_t qty = r.u32();
        if (!r.ok()) return false;
        int64_t no = 0;
        // A type above 1 is neither side. The answer is the result byte, then 10 bytes whose first
        // 8 hold the order number (0 when refused).
        const uint8_t res = !s ? uint8_t(kSessionExpired) : type > 1 ? uint8_t(kBadRequest)
                                                           : submit(s->user, Side(type), code, price, qty, &no);
        QByteArray tail(10, '\0');
        wire::st64(reinterpret_cast<uint8_t*>(tail.data()), uint64_t(no));
        answer(res, tail);
        break;
    }
    case wire::cmdTradeCancel: {
        const int64_t no = r.i64();
        if (!r.ok()) return false;
        answer(s ? cancel(s->user, no) : uint8_t(kSessionExpired), QByteArray(2, '\0'));
        break;
    }
    case wire::cmdTradeQuery: {
        const uint8_t kind = r.u8();
        const uint32_t st = r.u32();
        const uint32_t et = r.u32();
        const int64_t lastId = r.i64();
        if (!r.ok()) return false;
        QByteArray json;
        const uint8_t res = s ? query(s->user, kind, st, et, lastId, &json) : uint8_t(kSessionExpired);
        // The JSON length must fit the 16-bit length field; a larger answer is not sent at all.
        // Queries return here, so they are never remembered.
        if (json.size() > 0xFFFF) return false;
        QByteArray tail(2, '\0');
        wire::st16(reinterpret_cast<uint8_t*>(tail.data()), uint16_t(json.size()));
        answer(res, tail + json);
        return true;
    }
    default:
        return false;
    }
    // Keeps at most kRememberedAnswers answers per session. order is the FIFO of request ids, and
    // the oldest is dropped first.
    if (s && remembers && uint8_t(out[0]) != kSessionExpired) {
        s->answered.insert(askId, out);
        s->order.push_back(askId);
        if (int(s->order.size()) > kRememberedAnswers) {
            s->answered.remove(s->order.front());
            s->order.pop_front();
        }
    }
    return true;
}

// Skips the first 5 bytes, then reads a 33-byte UTF-8 name and a 33-byte digest decoded by
// wire::fromAnsi. Returns 0 and sets *sid on success, and 2 when there is no checker or it
// refuses.
uint8_t PaperTrade::login(QByteArrayView body, const QString& peer, uint64_t* sid)
{
    wire::ByteReader r(body);
    r.u32();
    r.u8();
    const QString name = QString::fromUtf8(r.fixed(33));
    const QString digest = wire::fromAnsi(r.fixed(33));
    if (!r.ok()) return 0xFF;
    if (!check_ || check_(name, digest, peer) != 0) return 2;
    *sid = openSession(name);
    return 0;
}

// Opens an account with the deposit as both available and initial funds. It also writes a 'C' flow
// row whose total and balance equal the deposit. Any failure returns before commit, so Transaction
// discards the partial write.
uint8_t PaperTrade::join(const QString& user, int64_t amount)
{
    if (clearingNow()) return kClearing;
    if (amount <= 0 || amount > kMaxInitAmount) return kBadRequest;
    Transaction t(conn_);
    QSqlQuery q = prepared(conn_, "INSERT OR IGNORE INTO trade_accounts (user, available, frozen, initial, created)"
                                  " VALUES (?, ?, 0, ?, ?)");
    q.addBindValue(user);
    q.addBindValue(qint64(amount));
    q.addBindValue(qint64(amount));
    q.addBindValue(today());
    if (!t.ok() || !run(q, "account opening")) return kBadRequest;
    // INSERT OR IGNORE leaves an existing account untouched; zero affected rows is how a second
    // join is detected.
    if (q.numRowsAffected() == 0) return kAccountExists;
    QSqlQuery f = prepared(conn_, "INSERT INTO trade_flow (user, day, time, type, code, exec_no, qty, amount, fare,"
                                  " total, last_balance, balance, remark) VALUES (?, ?, ?, 'C', '', 0, 0, 0, 0, ?, 0, ?, ?)");
    f.addBindValue(user);
    f.addBindValue(today());
    f.addBindValue(nowText());
    f.addBindValue(qint64(amount));
    f.addBindValue(qint64(amount));
    f.addBindValue(QStringLiteral("开户"));
    if (!run(f, "opening flow") || !t.commit()) return kBadRequest;
    return kOk;
}

// Checks the order with checkOrder against the security's step, lot and price limits and the
// user's funds or sellable shares. Then, in one transaction, it numbers the order, holds funds or
// freezes shares, inserts the row and, during trading hours, tries an immediate fill. The number
// is returned, and any remainder enters open_, only after the commit.
uint8_t PaperTrade::submit(const QString& user, Side sd, const QByteArray& fullCode, int64_t price, int64_t qty,
                           int64_t* orderNo)
{
    if (clearingNow()) return kClearing;
    const Security* sec = security(fullCode);
    if (!sec) return kBadRequest;
    // The account read happens before the transaction begins; a missing row gives kNoAccount.
    QSqlQuery acc = prepared(conn_, "SELECT available FROM trade_accounts WHERE user = ?");
    acc.addBindValue(user);
    if (!run(acc, "account lookup") || !acc.next()) return kNoAccount;
    OrderCheck c;
    c.side = sd;
    c.price = price;
    c.qty = qty;
    c.step = priceStep(sec->prec);
    // Lots bind only buys. A sell may be any quantity up to the sellable shares, so an odd
    // remainder can be sold.
    c.lot = sd == kBuy ? std::max<int64_t>(1, sec->volUnit) : 1;
    // A security without limits yields 0 here, which checkOrder reads as "no limit known".
    c.upLimit = priceUnits(sec->upLimit, sec->prec);
    c.downLimit = priceUnits(sec->downLimit, sec->prec);
    c.available = acc.value(0).toLongLong();
    if (sd == kSell) {
        // Sellable shares are the total, less shares frozen by open sells, less today's buys when
        // the last buy was today. For example, total 500, frozen 100 and 200 bought today gives
        // 200. No position row gives 0.
        QSqlQuery p = prepared(conn_, "SELECT total - sell_frozen - CASE WHEN bought_day = ? THEN bought_qty ELSE 0 END"
                                      " FROM trade_positions WHERE user = ? AND code = ?");
        p.addBindValue(today());
        p.addBindValue(user);
        p.addBindValue(QString::fromLatin1(fullCode));
        if (!run(p, "position lookup")) return kBadRequest;
        c.sellable = p.next() ? p.value(0).toLongLong() : 0;
    }
    const Result res = checkOrder(c);
    if (res != kOk) return res;

    Transaction t(conn_);
    if (!t.ok()) return kBadRequest;
    OpenOrder o;
    QSqlQuery mx = prepared(conn_, "SELECT MAX(serial) FROM trade_orders");
    if (!run(mx, "order number") || !mx.next()) return kBadRequest;
    // The new serial is one above the highest, never below kFirstOrderNo. On an empty table MAX is
    // NULL, which reads as 0, so the result is kFirstOrderNo.
    o.serial = std::max<int64_t>(kFirstOrderNo, mx.value(0).toLongLong() + 1);
    o.user = user;
    o.gid = sec->gid;
    o.code = sec->fullCode();
    o.side = sd;
    o.limit = price;
    o.remaining = qty;
    // The hold is the same buyHold figure that checkOrder compared with available funds. It moves
    // from available to frozen below.
    o.hold = sd == kBuy ? buyHold(price, qty) : 0;
    o.day = today();
    if (sd == kBuy) {
        QSqlQuery h = prepared(conn_, "UPDATE trade_accounts SET available = available - ?, frozen = frozen + ? WHERE user = ?");
        h.addBindValue(qint64(o.hold));
        h.addBindValue(qint64(o.hold));
        h.addBindValue(user);
        if (!run(h, "funds hold")) return kBadRequest;
    } else {
        QSqlQuery h = prepared(conn_, "UPDATE trade_positions SET sell_frozen = sell_frozen + ? WHERE user = ? AND code = ?");
        h.addBindValue(qint64(qty));
        h.addBindValue(user);
        h.addBindValue(QString::fromLatin1(o.code));
        if (!run(h, "shares hold")) return kBadRequest;
    }
    QSqlQuery ins = prepared(conn_, "INSERT INTO trade_orders (serial, user, code, side, price, qty, hold, state, day, time)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)");
    ins.addBindValue(qint64(o.serial));
    ins.addBindValue(user);
    ins.addBindValue(QString::fromLatin1(o.code));
    ins.addBindValue(side(sd));
    ins.addBindValue(qint64(price));
    ins.addBindValue(qint64(qty));
    ins.addBindValue(qint64(o.hold));
    ins.addBindValue(o.day);
    ins.addBindValue(nowText());
    if (!run(ins, "order") ) return kBadRequest;
    // A limit order that meets the book now executes at once.
    if (tradingNow() && !matchOne(o)) return kBadRequest;
    if (!t.commit()) return kBadRequest;
    *orderNo = o.serial;
    // An order filled completely at once never enters open_.
    if (o.remaining > 0) open_.push_back(std::move(o));
    return kOk;
}

// Only orders in open_ that belong to the same user can be cancelled; filled, foreign or unknown
// numbers give kNotCancellable. The order leaves open_ only after the cancellation commits.
uint8_t PaperTrade::cancel(const QString& user, int64_t orderNo)
{
    if (clearingNow()) return kClearing;
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const OpenOrder& o) { return o.serial == orderNo && o.user == user; });
    if (it == open_.end()) return kNotCancellable;
    Transaction t(conn_);
    if (!t.ok() || !close(*it, kStateCancelled) || !t.commit()) return kBadRequest;
    open_.erase(it);
    return kOk;
}

// ---------------------------------------------------------------------------
// Execution

bool PaperTrade::matchOne(OpenOrder& o)
{
    // Returns true for "nothing to do", which is not a failure.
    if (o.gid < 0 || o.remaining <= 0) return true;
    const Security& s = market_.securities()[size_t(o.gid)];
    const Quote& q = market_.quote(o.gid);
    BookLevel other;
    // Book volumes count units of volUnit shares, so they are scaled to shares before being
    // compared with remaining.
    if (o.side == kBuy) other = {priceUnits(q.askPrice[0], s.prec), int64_t(q.askVol[0]) * s.volUnit};
    else other = {priceUnits(q.bidPrice[0], s.prec), int64_t(q.bidVol[0]) * s.volUnit};
    const Fill f = match(o.side, o.limit, o.remaining, other);
    // No crossing or no volume gives a zero fill, which counts as success.
    return f.qty <= 0 || execute(o, f.qty, f.price);
}

// Applies one fill inside the caller's transaction. It moves the money, updates the position and
// the order row, records an execution and a flow row, and advances the in-memory order. Returns
// false at the first failing statement.
bool PaperTrade::execute(OpenOrder& o, int64_t qty, int64_t price)
{
    const int64_t amount = price * qty;
    // Commission is charged as the growth of the order's cumulative commission, so the minimum is
    // paid once per order and not once per fill.
    const int64_t comm = commission(o.execAmount + amount) - commission(o.execAmount);
    const int64_t stamp = o.side == kSell ? stampDuty(amount) : 0;
    const int64_t fare = comm + stamp;
    const QString code = QString::fromLatin1(o.code);
    const QString when = nowText();
    const uint32_t day = today();

    // available + frozen is the whole cash balance. The flow row records it before and after the
    // change.
    QSqlQuery acc = prepared(conn_, "SELECT available + frozen FROM trade_accounts WHERE user = ?");
    acc.addBindValue(o.user);
    if (!run(acc, "balance") || !acc.next()) return false;
    const int64_t before = acc.value(0).toLongLong();
    int64_t change;
    if (o.side == kBuy) {
        // A buy pays amount plus commission out of the funds frozen at submit. o.hold shrinks by
        // the same amount, so only the surplus is left to release.
        change = -(amount + comm);
        o.hold -= amount + comm;
        QSqlQuery u = prepared(conn_, "UPDATE trade_accounts SET frozen = frozen - ? WHERE user = ?");
        u.addBindValue(qint64(amount + comm));
        u.addBindValue(o.user);
        // The upsert adds quantity and cost. bought_qty restarts when the previous buy was on
        // another day, so it counts only today's buys, which the sellable check excludes.
        QSqlQuery p = prepared(conn_, "INSERT INTO trade_positions (user, code, total, bought_day, bought_qty, cost)"
                                      " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user, code) DO UPDATE SET"
                                      " total = total + excluded.total, cost = cost + excluded.cost,"
                                      " bought_qty = CASE WHEN bought_day = excluded.bought_day THEN bought_qty ELSE 0 END"
                                      " + excluded.bought_qty, bought_day = excluded.bought_day");
        p.addBindValue(o.user);
        p.addBindValue(code);
        p.addBindValue(qint64(qty));
        p.addBindValue(day);
        p.addBindValue(qint64(qty));
        p.addBindValue(qint64(amount + comm));
        if (!run(u, "buy funds") || !run(p, "buy position")) return false;
    } else {
        // Sell proceeds, net of commission and stamp duty, go straight to available funds.
        change = amount - fare;
        QSqlQuery u = prepared(conn_, "UPDATE trade_accounts SET available = available + ? WHERE user = ?");
        u.addBindValue(qint64(change));
        u.addBindValue(o.user);
        // The cost goes down in proportion to the shares sold.
        QSqlQuery p = prepared(conn_, "UPDATE trade_positions SET cost = cost - (cost * ?) / total, total = total - ?,"
                                      " sell_frozen = sell_frozen - ? WHERE user = ? AND code = ? AND total > 0");
        p.addBindValue(qint64(qty));
        p.addBindValue(qint64(qty));
        p.addBindValue(qint64(qty));
        p.addBindValue(o.user);
        p.addBindValue(code);
        // Deletes the position once nothing is left.
        QSqlQuery d = prepared(conn_, "DELETE FROM trade_positions WHERE user = ? AND code = ? AND total <= 0");
        d.addBindValue(o.user);
        d.addBindValue(code);
        if (!run(u, "sell funds") || !run(p, "sell position") || !run(d, "empty position")) return false;
    }
    o.remaining -= qty;
    o.execAmount += amount;
    QSqlQuery ord = prepared(conn_, "UPDATE trade_orders SET exec_qty = exec_qty + ?, exec_amount = exec_amount + ?,"
                                    " hold = ?, state = ? WHERE serial = ?");
    ord.addBindValue(qint64(qty));
    ord.addBindValue(qint64(amount));
    ord.addBindValue(qint64(o.hold));
    // The order becomes done when nothing remains.
    ord.addBindValue(o.remaining > 0 ? int(kStateOpen) : int(kStateDone));
    ord.addBindValue(qint64(o.serial));
    QSqlQuery ex = prepared(conn_, "INSERT INTO trade_execs (order_no, user, code, side, price, qty, amount, commission,"
                                   " stamp, fare, day, time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ex.addBindValue(qint64(o.serial));
    ex.addBindValue(o.user);
    ex.addBindValue(code);
    ex.addBindValue(side(o.side));
    ex.addBindValue(qint64(price));
    ex.addBindValue(qint64(qty));
    ex.addBindValue(qint64(amount));
    ex.addBindValue(qint64(comm));
    ex.addBindValue(qint64(stamp));
    ex.addBindValue(qint64(fare));
    ex.addBindValue(day);
    ex.addBindValue(when);
    if (!run(ord, "order execution") || !run(ex, "execution")) return false;
    QSqlQuery fl = prepared(conn_, "INSERT INTO trade_flow (user, day, time, type, code, exec_no, qty, amount, fare, total,"
                                   " last_balance, balance, remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    fl.addBindValue(o.user);
    fl.addBindValue(day);
    fl.addBindValue(when);
    fl.addBindValue(side(o.side));
    fl.addBindValue(code);
    // Links the flow row to the execution row inserted just above.
    fl.addBindValue(ex.lastInsertId());
    fl.addBindValue(qint64(qty));
    fl.addBindValue(qint64(amount));
    fl.addBindValue(qint64(fare));
    fl.addBindValue(qint64(change));
    fl.addBindValue(qint64(before));
    fl.addBindValue(qint64(before + change));
    fl.addBindValue(o.side == kBuy ? QStringLiteral("证券买入") : QStringLiteral("证券卖出"));
    if (!run(fl, "execution flow")) return false;
    // A buy done at a better price than its limit gives back the rest.
    if (o.remaining == 0 && o.side == kBuy && o.hold > 0) return close(o, kStateDone);
    return true;
}

// Releases a buy's remaining hold back to available funds, and a sell's unfilled shares out of
// sell_frozen (floored at 0). It then stores the state and zeroes the hold. open_ is left to the
// caller.
bool PaperTrade::close(OpenOrder& o, int state)
{
    if (o.side == kBuy && o.hold > 0) {
        QSqlQuery u = prepared(conn_, "UPDATE trade_accounts SET available = available + ?, frozen = frozen - ? WHERE user = ?");
        u.addBindValue(qint64(o.hold));
        u.addBindValue(qint64(o.hold));
        u.addBindValue(o.user);
        if (!run(u, "funds release")) return false;
        o.hold = 0;
    }
    if (o.side == kSell && o.remaining > 0) {
        QSqlQuery u = prepared(conn_, "UPDATE trade_positions SET sell_frozen = MAX(0, sell_frozen - ?) WHERE user = ? AND code = ?");
        u.addBindValue(qint64(o.remaining));
        u.addBindValue(o.user);
        u.addBindValue(QString::fromLatin1(o.code));
        if (!run(u, "shares release")) return false;
    }
    QSqlQuery ord = prepared(conn_, "UPDATE trade_orders SET state = ?, hold = 0 WHERE serial = ?");
    ord.addBindValue(state);
    ord.addBindValue(qint64(o.serial));
    return run(ord, "order close");
}

// Clears every open order from an earlier day, plus those of day itself when includeDay is set,
// all in one transaction. open_ is trimmed only after the commit, erasing from the back so the
// stored indexes stay valid.
void PaperTrade::settleBefore(uint32_t day, bool includeDay)
{
    std::vector<size_t> gone;
    for (size_t i = 0; i < open_.size(); ++i)
        if (open_[i].day < day || (includeDay && open_[i].day == day)) gone.push_back(i);
    if (gone.empty()) return;
    Transaction t(conn_);
    for (size_t i : gone)
        if (!close(open_[i], kStateCleared)) return;
    if (!t.commit()) return;
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) open_.erase(open_.begin() + std::ptrdiff_t(*it));
}

// After the close, settles once per day, but settledDay_ is set only when no order of that day or
// earlier remains, so a failed settlement is retried. During the day, leftovers from earlier days
// are cleared first, and matching runs only when the market generation has changed.
void PaperTrade::onTick()
{
    const uint32_t day = today();
    if (market_.second() >= kAfternoonClose) {
        if (settledDay_ != day) {
            settleBefore(day, true);
            if (open_.empty() || open_.front().day > day) settledDay_ = day;
        }
        // Recording the generation here means that quotes produced during clearing do not trigger
        // matching afterwards.
        generation_ = market_.generation();
        return;
    }
    if (!open_.empty() && open_.front().day < day) settleBefore(day, false);
    if (market_.generation() == generation_) return;
    generation_ = market_.generation();
    if (!tradingNow() || open_.empty()) return;
    // Only the orders that meet the book touch the database.
    std::vector<size_t> crossing;
    // Pre-filters by price alone, so orders that cannot fill cost no database work.
    for (size_t i = 0; i < open_.size(); ++i) {
        const OpenOrder& o = open_[i];
        if (o.gid < 0) continue;
        const Quote& q = market_.quote(o.gid);
        const Security& s = market_.securities()[size_t(o.gid)];
        const uint32_t other = o.side == kBuy ? q.askPrice[0] : q.bidPrice[0];
        if (!other) continue;
        const int64_t p = priceUnits(other, s.prec);
        if (o.side == kBuy ? p <= o.limit : p >= o.limit) crossing.push_back(i);
    }
    if (crossing.empty()) return;
    Transaction t(conn_);
    // Matching runs on a copy, so that open_ stays equal to the database if anything is rolled
    // back.
    std::vector<OpenOrder> kept = open_;
    for (size_t i : crossing)
        if (!matchOne(kept[i])) return;   // rolled back; open_ unchanged
    if (!t.commit()) return;
    // Fully filled orders leave the list; partly filled ones stay with their reduced remainder.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const OpenOrder& o) { return o.remaining <= 0; }), kept.end());
    open_ = std::move(kept);
}

// ---------------------------------------------------------------------------
// Queries

uint8_t PaperTrade::query(const QString& user, uint8_t kind, uint32_t st, uint32_t et, int64_t lastId, QByteArray* json)
{
    // Only a forced On blocks queries; automatic clearing after the close still allows them.
    if (clearing_ == Clearing::On) return kClearing;
    if (kind > 4) return kBadRequest;
    // A zero date means today, and a reversed range is swapped.
    if (st == 0) st = today();
    if (et == 0) et = today();
    if (st > et) std::swap(st, et);
    QStringList fields;
    QJsonArray rows;
    auto text = [](const QVariant& v) { return QJsonValue(v.toString()); };
    // The summary values holdings at the last price. Total assets are cash plus that value, and
    // earnings are value minus cost. A holding the market no longer knows adds no value, but its
    // cost still counts.
    if (kind == 0) {
        fields = {QStringLiteral("TotalAssets"), QStringLiteral("TotalEarnings"), QStringLiteral("TotalMarketValue"),
                  QStringLiteral("AvailableAmount"), QStringLiteral("FreezeAmount"), QStringLiteral("InitAmount")};
        QSqlQuery a = prepared(conn_, "SELECT available, frozen, initial FROM trade_accounts WHERE user = ?");
        a.addBindValue(user);
        if (!run(a, "account query")) return kBadRequest;
        if (a.next()) {
            const int64_t avail = a.value(0).toLongLong(), frozen = a.value(1).toLongLong(), init = a.value(2).toLongLong();
            int64_t value = 0, cost = 0;
            QSqlQuery p = prepared(conn_, "SELECT code, total, cost FROM trade_positions WHERE user = ?");
            p.addBindValue(user);
            if (!run(p, "holdings")) return kBadRequest;
            while (p.next()) {
                const Security* s = security(p.value(0).toString().toLatin1());
                const int64_t total = p.value(1).toLongLong();
                value += s ? lastPrice(s->gid) * total : 0;
                cost += p.value(2).toLongLong();
            }
            // A user without an account gets an empty Row.
            rows.append(QJsonArray{QString::number(avail + frozen + value), QString::number(value - cost),
                                   QString::number(value), QString::number(avail), QString::number(frozen),
                                   QString::number(init)});
        }
    } else {
        const char* sql = nullptr;
        switch (kind) {
        case 1:
            fields = {QStringLiteral("SerialNum"), QStringLiteral("StockCode"), QStringLiteral("TotalQty"),
                      QStringLiteral("AvailableQty"), QStringLiteral("AverageCost")};
            // Average cost is rounded to the nearest unit. For example, cost 1005 over 2 shares
            // gives (1005 + 1) / 2 = 503.
            sql = "SELECT id, code, total, total - sell_frozen - CASE WHEN bought_day = ? THEN bought_qty ELSE 0 END,"
                  " CASE WHEN total > 0 THEN (cost + total / 2) / total ELSE 0 END FROM trade_positions"
                  " WHERE user = ? AND id > ? ORDER BY id LIMIT ?";
            break;
        case 2:
            fields = {QStringLiteral("SerialNum"), QStringLiteral("StockCode"), QStringLiteral("TradeType"),
                      QStringLiteral("OrderPrice"), QStringLiteral("OrderQty"), QStringLiteral("ExecPrice"),
                      QStringLiteral("ExecQty"), QStringLiteral("ExecAmount"), QStringLiteral("OrderState"),
                      QStringLiteral("OrderTime")};
            // The average execution price uses integer division, and 0 before any fill.
            sql = "SELECT serial, code, side, price, qty, CASE WHEN exec_qty > 0 THEN exec_amount / exec_qty ELSE 0 END,"
                  " exec_qty, exec_amount, state, time FROM trade_orders WHERE user = ? AND day BETWEEN ? AND ?"
                  " AND serial > ? ORDER BY serial LIMIT ?";
            break;
        case 3:
            fields = {QStringLiteral("SerialNum"), QStringLiteral("OrderNum"), QStringLiteral("StockCode"),
                      QStringLiteral("TradeType"), QStringLiteral("ExecPrice"), QStringLiteral("ExecQty"),
                      QStringLiteral("ExecAmount"), QStringLiteral("ExecTime"), QStringLiteral("Commissoin"),
                      QStringLiteral("StapTax"), QStringLiteral("Fare")};
            sql = "SELECT serial, order_no, code, side, price, qty, amount, time, commission, stamp, 0 FROM trade_execs"
                  " WHERE user = ? AND day BETWEEN ? AND ? AND serial > ? ORDER BY serial LIMIT ?";
            break;
        default:
            fields = {QStringLiteral("SerialNum"), QStringLiteral("TradeTime"), QStringLiteral("TradeType"),
                      QStringLiteral("StockCode"), QStringLiteral("ExecNum"), QStringLiteral("ExecQty"),
                      QStringLiteral("ExecAmount"), QStringLiteral("Fare"), QStringLiteral("TotalAmount"),
                      QStringLiteral("LastBalance"), QStringLiteral("CurrentBalance"), QStringLiteral("Remark")};
            sql = "SELECT serial, time, type, code, exec_no, qty, amount, fare, total, last_balance, balance, remark"
                  " FROM trade_flow WHERE user = ? AND day BETWEEN ? AND ? AND serial > ? ORDER BY serial LIMIT ?";
            break;
        }
        QSqlQuery q = prepared(conn_, sql);
        // Positions ignore the date range; today is bound for the sellable-quantity expression.
        if (kind == 1) {
            q.addBindValue(today());
            q.addBindValue(user);
        } else {
            q.addBindValue(user);
            q.addBindValue(st);
            q.addBindValue(et);
        }
        // Paging: only rows whose serial (or id) is above lastId are returned, kPageRows at a
        // time. The client passes the last SerialNum it received to get the next page.
        q.addBindValue(qint64(lastId));
        q.addBindValue(kPageRows);
        if (!run(q, "query")) return kBadRequest;
        while (q.next()) {
            QJsonArray row;
            // Every value is sent as a string, including numbers and NULLs.
            for (int i = 0; i < fields.size(); ++i) row.append(text(q.value(i)));
            rows.append(row);
        }
    }
    QJsonObject o;
    o.insert(QStringLiteral("Fields"), QJsonArray::fromStringList(fields));
    o.insert(QStringLiteral("Row"), rows);
    *json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return kOk;
}

// Handles the control-port commands. "trade-expire" takes an optional user, and without one it
// expires every session. "trade-clearing" takes on, off or auto. Anything else returns the usage
// text.
QString paperCommand(const QStringList& w, PaperTrade* paper)
{
    if (!paper) return QStringLiteral("error: no paper trading (the server runs without a database)");
    const QString cmd = w.value(0).toLower();
    if (cmd == QLatin1String("trade-expire") && w.size() <= 2)
        return QStringLiteral("ok expired=%1").arg(paper->expireSessions(w.value(1)));
    if (cmd == QLatin1String("trade-clearing") && w.size() == 2) {
        const QString v = w[1].toLower();
        if (v == QLatin1String("on")) paper->setClearing(PaperTrade::Clearing::On);
        else if (v == QLatin1String("off")) paper->setClearing(PaperTrade::Clearing::Off);
        else if (v == QLatin1String("auto")) paper->setClearing(PaperTrade::Clearing::Auto);
        else return QStringLiteral("error: trade-clearing on|off|auto");
        return QStringLiteral("ok");
    }
    return QStringLiteral("error: trade-expire [USER] | trade-clearing on|off|auto");
}

}  // namespace demo
