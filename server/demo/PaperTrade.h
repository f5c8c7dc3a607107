// Paper trading of the demo server (commands 39001 to 39005): per-user
// simulated accounts, positions, orders, executions and funds movements in
// the accounts database, and the matching of resting limit orders against
// the market's book on every tick.
//
// A trading login checks the account's credential as the quote login does
// and hands out a random 64-bit session id; every later request names it.
// A request repeated under the same session and request number is answered
// as the first time and not carried out again. Orders are checked for funds
// including fees, available shares (bought shares become sellable the next
// trading day), the day's price limits and the clearing window: from the
// close to the next day's start, orders and cancellations are refused (54)
// and the day's open orders are cancelled by the clearing.
//
// Every statement binds its values.
#pragma once

#include "PaperRules.h"

#include "protocol/WireTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace demo {

class Market;
struct Security;

class PaperTrade {
public:
    // Checks a user's name and password digest; 0 when they match.
    using CredentialCheck = std::function<uint8_t(const QString& user, const QString& digest, const QString& peer)>;

    // `connection`: the name of an open Qt SQL connection (the accounts
    // database) that the tables are added to.
    PaperTrade(Market& market, const QString& connection, CredentialCheck check);

    // Creates the tables and loads the open orders; false with a message.
    bool open(QString* error);

    // Answers one trading request (39001-39005) into `out` (the body);
    // false when the request cannot be read.
    bool handle(const TCMDHEAD& head, QByteArrayView body, QByteArray& out, const QString& peer);

    // Matches the open orders against the book when the market moved, and
    // cancels the open orders of a day that has closed. Called on each tick.
    void onTick();

    // A session for `user` as a successful trading login makes it.
    uint64_t openSession(const QString& user);
    // Ends every session (of one user, or all when empty): later requests
    // under them are answered 9. The number ended.
    int expireSessions(const QString& user = {});

    enum class Clearing { Auto, On, Off };
    // Auto: clearing from the close to the next trading day; On and Off
    // force it (for tests).
    void setClearing(Clearing c) { clearing_ = c; }
    bool clearingNow() const;

    int openOrderCount() const { return int(open_.size()); }

    static constexpr int kPageRows = 20;
    // Answers kept per session to repeat for a repeated request number.
    static constexpr int kRememberedAnswers = 256;

private:
    struct SessionRec {
        QString user;
        bool expired = false;
        QHash<uint32_t, QByteArray> answered;
        std::deque<uint32_t> order;
    };
    // An order that still waits to be executed.
    struct OpenOrder {
        int64_t serial = 0;
        QString user;
        int gid = 0;
        QByteArray code;                // full code
        paper::Side side = paper::kBuy;
        int64_t limit = 0;
        int64_t remaining = 0;
        int64_t execAmount = 0;         // executed so far
        int64_t hold = 0;               // buys: funds still held back
        uint32_t day = 0;
    };

    uint8_t login(QByteArrayView body, const QString& peer, uint64_t* sid);
    // The session's user, or empty with *result 9.
    SessionRec* session(uint64_t sid);
    uint8_t join(const QString& user, int64_t amount);
    uint8_t submit(const QString& user, paper::Side side, const QByteArray& fullCode, int64_t price, int64_t qty,
                   int64_t* orderNo);
    uint8_t cancel(const QString& user, int64_t orderNo);
    uint8_t query(const QString& user, uint8_t kind, uint32_t st, uint32_t et, int64_t lastId, QByteArray* json);

    // Executes `qty` of order `o` at `price`, all in the current transaction.
    bool execute(OpenOrder& o, int64_t qty, int64_t price);
    // Ends an open order (state 2 cancelled, 3 cancelled by the clearing),
    // releasing what it held; the order leaves open_ when `drop`.
    bool close(OpenOrder& o, int state);
    // Matches one open order against its security's book now.
    bool matchOne(OpenOrder& o);
    void settleBefore(uint32_t day, bool includeDay);
    bool tradingNow() const;
    uint32_t today() const;
    QString nowText() const;
    const Security* security(const QByteArray& fullCode) const;
    int64_t lastPrice(int gid) const;

    Market& market_;
    QString conn_;
    CredentialCheck check_;
    Clearing clearing_ = Clearing::Auto;
    QHash<uint64_t, SessionRec> sessions_;
    std::vector<OpenOrder> open_;
    uint64_t generation_ = 0;
    uint32_t settledDay_ = 0;           // the last day whose close was settled
};

// A control-port command "trade-expire [USER]" or "trade-clearing
// on|off|auto" (words as split); the reply line.
QString paperCommand(const QStringList& words, PaperTrade* paper);

}  // namespace demo
