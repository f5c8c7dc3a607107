// The demo quote server on a TCP port: one Session per connection, the
// market clock, pushes at a fixed cadence, fault switches and an optional
// control port on loopback.
//
// Control port: one command per line, answered with "ok" or "error: ...":
//   drop CMD | undrop CMD        answer nothing to command CMD
//   delay CMD MS                 answer CMD after MS milliseconds (0 = off)
//   error CMD | noerror CMD      answer CMD with 32770
//   disconnect-after SECS        close every new connection after SECS (0 = off)
//   reinit SH [SZ B$ ...]        push 33011 naming those exchanges
//   touch FILE                   give classdict.xml, full.FIN, full.PWR or
//                                rollinfo.txt new content and a new CRC
//   trade-expire [USER]          end the paper-trading sessions (of USER)
//   trade-clearing on|off|auto   force the clearing window of paper trading
//   publish-release DIR          serve the release folder DIR to the updater
//   notice TITLE|CONTENT[|LINK]  queue a notice (34001) for every terminal
//   feed-delay MS                answer the web side's news feeds after MS
//                                milliseconds (0 = off)
//   clear                        all fault switches off
//   status                       clients, subscriptions and the market time
//
// One client cannot hold up the others: each gets a bounded turn of requests
// per pass of the event loop, its unsent answers and pushes are capped, and
// connections are capped per address and in total, with time-outs for a
// request that is never completed and for an idle connection without login.
#pragma once

#include "Accounts.h"
#include "Calendar.h"
#include "Market.h"
#include "Sorting.h"
#include "UpdateRelease.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace demo {

class Session;
class PaperTrade;

struct Faults {
    QSet<uint16_t> drop;
    QHash<uint16_t, int> delayMs;
    QSet<uint16_t> error;
    int disconnectAfterSecs = 0;
    int feedDelayMs = 0;              // the web side's news feeds
    // Applies one control command; the reply text.
    QString apply(const QString& line, class DemoServer& server);
};

struct ServerLimits {
    qint64 maxUnsentBytes = 32 * 1024 * 1024;   // a client with more unsent is dropped
    int requestsPerTurn = 16;                   // requests served before the next client's turn
    qint64 bytesPerTurn = 1024 * 1024;          // answer bytes before the next client's turn
    int maxConnections = 512;                   // in total (kept below the descriptor limit)
    int maxPerAddress = 64;
    int frameTimeoutMs = 5000;                  // a started request must be complete within
    int idleTimeoutMs = 120000;                 // no request, no login and no subscription
    AccountLimits accounts;
};

struct ServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;                 // 0 = any free port
    QString dbPath;                   // empty = no accounts
    MarketOptions market;
    QString clock = QStringLiteral("auto");   // see MarketClock
    int pushMs = 1000;
    quint16 controlPort = 0;          // 0 = no control port
    bool controlPortEnabled = false;
    Faults faults;
    ServerLimits limits;
    MsClock accountClock = wallClockMs;         // code lifetimes and guessing windows
    // The web side: its port (0 = any free port) when enabled, and the
    // terminal's password salt for its login page.
    bool webEnabled = false;
    quint16 webPort = 0;
    QString passwordSalt;
    // The updater's release folder (empty = none).
    QString updateDir;
};

class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(const ServerOptions& opt, QObject* parent = nullptr);
    ~DemoServer() override;

    bool start(QString* error);
    quint16 port() const;
    quint16 controlPort() const;
    Market& market() { return *market_; }
    PaperTrade* paperTrade() { return paper_.get(); }   // null without accounts
    Faults& faults() { return opt_.faults; }
    const MarketClock& clock() const { return clock_; }
    int clientCount() const { return int(clients_.size()); }
    // Bytes written to clients and not yet sent, all clients together.
    qint64 unsentBytes() const;
    int subscriptionCount() const;
    // Requests read from all clients so far.
    uint64_t requestCount() const { return requests_; }
    AccountStore* accounts() const { return accounts_.get(); }
    QString demoUserCreated() const { return createdUser_; }
    QString demoPasswordCreated() const { return createdPassword_; }

    // Sets the market to the clock's time now (and starts a new day when the
    // clock has moved on to another day, or a looping replay begins its day
    // again: every client then gets 33011 for all exchanges).
    void tick();
    void pushReinit(const QList<uint16_t>& prefixes);
    bool touchFile(const QString& name);
    // Serves another release folder to the updater; false with a reason
    // (the release served before stays).
    bool publishRelease(const QString& dir, QString* error);
    // Runs one push round now (also run by the push timer).
    void pushRound();

private:
    struct Client;
    void onNewConnection();
    void onReadyRead(Client* c);
    // Serves up to one turn of c's requests; queues c again when more wait.
    void serveTurn(Client* c);
    void serveQueued();
    void sweep();
    void dropClient(Client* c, const char* why);
    // False when c was dropped for going over its cap of unsent bytes.
    bool send(Client* c, const QList<QByteArray>& msgs);
    void onControlConnection();

    ServerOptions opt_;
    std::unique_ptr<Market> market_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<PaperTrade> paper_;
    SortCache sortCache_;
    UpdateRelease release_;
    MarketClock clock_;
    QElapsedTimer sinceStart_;
    uint64_t requests_ = 0;
    int round_ = 0;                   // the looping replay's current round
    QTcpServer* server_ = nullptr;
    QTcpServer* control_ = nullptr;
    QTimer pushTimer_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::unique_ptr<Client>> dropped_;   // freed on the next pass
    QList<Client*> queue_;                            // clients with requests left over
    QTimer serveTimer_, sweepTimer_;
    QHash<QString, int> perAddress_;
    qint64 refused_ = 0;
    QString createdUser_, createdPassword_;
};

}  // namespace demo
