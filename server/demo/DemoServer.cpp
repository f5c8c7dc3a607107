/*
 * Runs the demo quote server. start() parses the clock, opens the optional account database and
 * release folder, builds the market and paper trading, then listens on the main port and the
 * optional control port and starts the push and sweep timers. Each accepted socket becomes a
 * Client that owns a Session. readyRead leads to serveTurn, which cuts framed requests out of the
 * client's inbox, applies the fault switches, passes each request to Session::handle and writes
 * the answers through send(). A client that used up its turn waits in queue_ until serveQueued
 * runs on the next event-loop pass. dropClient parks removed clients in dropped_, so raw pointers
 * still held by a running loop stay valid until that pass.
 */
#include "DemoServer.h"

#include "PaperTrade.h"
#include "Session.h"

#include "protocol/WireCodec.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>

#include <cmath>

namespace demo {

namespace {
// Requests whose declared body is longer than this are answered by dropping the connection, before
// their body is read.
constexpr uint32_t kMaxRequestBody = Session::kMaxRequestBody;
// At most one whole request is taken from a socket beyond what is served.
constexpr qint64 kReadChunk = kMaxRequestBody + wire::kHeadSize;
// A client that does not read its answers is not pushed more than this.
constexpr qint64 kMaxPendingBytes = 4 * 1024 * 1024;
// Descriptors kept free for the database, the control port and the logs.
constexpr int kSpareDescriptors = 32;
// After the system refused a descriptor, accepting waits this long.
constexpr int kAcceptRetryMs = 1000;
}  // namespace

// Per-connection state. inbox holds bytes read from the socket but not yet consumed, kept at most
// kReadChunk long. queued is true exactly while the client sits in queue_. dropped is set once the
// client leaves clients_, so callers still holding the raw pointer stop using it.
struct DemoServer::Client {
    QTcpSocket* socket = nullptr;
    std::unique_ptr<Session> session;
    QString peer;
    QByteArray inbox;
    QTimer* killTimer = nullptr;
    qint64 lastRequestMs = 0;       // since the server started
    qint64 partialSinceMs = -1;     // since when a request is incomplete
    bool queued = false;
    bool dropped = false;
};

// The line is split on runs of whitespace and the lower-cased first word picks the command. The
// reply is plain text and no exception escapes. For example "delay 5 200" sets delayMs[5] to 200,
// and "delay 5 0" removes the entry.
QString Faults::apply(const QString& line, DemoServer& server)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return QStringLiteral("error: empty command");
    const QString cmd = w[0].toLower();
    // Returns word i as a command code. A missing word sets *ok to false and yields 0, so every
    // caller must check ok.
    auto code = [&](int i, bool* ok) { return i < w.size() ? uint16_t(w[i].toUInt(ok)) : (*ok = false, uint16_t(0)); };
    bool ok = true;
    if (cmd == QLatin1String("drop") || cmd == QLatin1String("undrop") || cmd == QLatin1String("error") || cmd == QLatin1String("noerror")) {
        const uint16_t c = code(1, &ok);
        if (!ok) return QStringLiteral("error: command code expected");
        if (cmd == QLatin1String("drop")) drop.insert(c);
        else if (cmd == QLatin1String("undrop")) drop.remove(c);
        else if (cmd == QLatin1String("error")) error.insert(c);
        else error.remove(c);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("delay")) {
        const uint16_t c = code(1, &ok);
        bool ok2 = false;
        // Without a third word ok2 stays false, so "delay CMD" alone is rejected. Accepted values
        // run from 0 to 600000 ms.
        const int ms = w.size() > 2 ? w[2].toInt(&ok2) : 0;
        if (!ok || !ok2 || ms < 0 || ms > 600000) return QStringLiteral("error: delay CMD MS");
        if (ms) delayMs.insert(c, ms);
        else delayMs.remove(c);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("disconnect-after")) {
        // A bare "disconnect-after" leaves ok true and s at 0, which switches the fault off.
        // onNewConnection reads the value, so only connections accepted afterwards get a kill
        // timer.
        const int s = w.size() > 1 ? w[1].toInt(&ok) : 0;
        if (!ok || s < 0) return QStringLiteral("error: disconnect-after SECS");
        disconnectAfterSecs = s;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("reinit")) {
        QList<uint16_t> prefixes;
        for (int i = 1; i < w.size(); ++i) {
            const QByteArray t = w[i].toLatin1();
            // Every argument must be two characters that exchangeOfPrefix knows. A single bad one
            // rejects the whole command before anything is pushed.
            if (t.size() != 2 || exchangeOfPrefix(wire::prefixWord(t)) < 0) return QStringLiteral("error: unknown exchange ") + w[i];
            prefixes.push_back(wire::prefixWord(t));
        }
        if (prefixes.isEmpty()) return QStringLiteral("error: reinit needs exchanges (SH SZ B$)");
        server.pushReinit(prefixes);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("publish-release")) {
        QString why = QStringLiteral("publish-release DIR");
        // why starts as the usage text, which is returned when the argument count is wrong.
        // publishRelease receives it as its error output.
        if (w.size() != 2 || !server.publishRelease(w[1], &why)) return QStringLiteral("error: ") + why;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("touch")) {
        if (w.size() < 2 || !server.touchFile(w[1])) return QStringLiteral("error: touch classdict.xml|full.FIN|full.PWR|rollinfo.txt");
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("pin") || cmd == QLatin1String("unpin")) {
        // The code is upper-cased. Its first two characters are the exchange prefix and the rest
        // is the security code, so "sh600000" finds prefix SH and code 600000.
        const QByteArray full = w.size() > 1 ? w[1].toUpper().toLatin1() : QByteArray();
        const Security* s = full.size() > 2 ? server.market().find(wire::prefixWord(full.left(2)), full.mid(2)) : nullptr;
        if (!s) return QStringLiteral("error: pin CODE PRICE [VOLUME] | unpin CODE, CODE as SH600000");
        if (cmd == QLatin1String("unpin")) {
            // Pinning to price 0 is how a pin is lifted.
            server.market().pinPrice(s->gid, 0);
            return QStringLiteral("ok");
        }
        bool ok2 = true;
        // Without a price word ok becomes false. A missing volume is -1, and any other negative
        // volume is rejected below.
        const double price = w.size() > 2 ? w[2].toDouble(&ok) : (ok = false, 0.0);
        const qint64 volume = w.size() > 3 ? w[3].toLongLong(&ok2) : -1;
        // The price in yuan is scaled by the security's precision, for example 10.5 at prec 2
        // gives 1050. !(scaled >= 1) also rejects NaN, and the 4e9 bound keeps the rounded value
        // within uint32_t.
        const double scaled = price * std::pow(10.0, s->prec);
        if (!ok || !ok2 || !(scaled >= 1) || scaled > 4e9 || volume < -1)
            return QStringLiteral("error: pin CODE PRICE [VOLUME], PRICE above 0 in yuan");
        server.market().pinPrice(s->gid, uint32_t(std::llround(scaled)), volume);
        return QStringLiteral("ok");
    }
    // Every trade-* word goes to paperCommand with the paper-trading object, which is null when
    // there is no account database.
    if (cmd.startsWith(QLatin1String("trade-"))) return paperCommand(w, server.paperTrade());
    if (cmd == QLatin1String("feed-delay")) {
        const int ms = w.size() > 1 ? w[1].toInt(&ok) : (ok = false, 0);
        if (!ok || ms < 0 || ms > 600000) return QStringLiteral("error: feed-delay MS");
        feedDelayMs = ms;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("notice")) {
        // The text after the word, split at '|': title, content, link.
        const QStringList parts = line.trimmed().mid(w[0].size()).trimmed().split(QLatin1Char('|'));
        const QString link = parts.value(2).trimmed();
        // A title and a content part are required. value(2) gives an empty link when there is no
        // third part.
        if (parts.size() < 2 || parts[0].trimmed().isEmpty() || !server.accounts())
            return QStringLiteral("error: notice TITLE|CONTENT[|LINK] (needs the account database)");
        const uint32_t id = server.accounts()->addNotice(parts[0].trimmed(), parts[1].trimmed(), link, QString());
        // An id of 0 from addNotice is taken as a failure to store.
        return id ? QStringLiteral("ok %1").arg(id) : QStringLiteral("error: notice not stored");
    }
    // Only the fault switches are reset. Price pins, stored notices and paper-trading state stay
    // as they are.
    if (cmd == QLatin1String("clear")) {
        drop.clear();
        delayMs.clear();
        error.clear();
        disconnectAfterSecs = 0;
        feedDelayMs = 0;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("status")) {
        const Market& m = server.market();
        return QStringLiteral("ok clients=%1 subscriptions=%2 day=%3 second=%4")
            .arg(server.clientCount())
            .arg(server.subscriptionCount())
            .arg(m.today().toString(Qt::ISODate))
            .arg(m.second());
    }
    return QStringLiteral("error: unknown command");
}

// Each push first moves the market to the clock's time, then collects pushes, so pushes reflect
// the current second. The zero-interval single-shot serve timer runs queued clients on the next
// pass of the event loop.
DemoServer::DemoServer(const ServerOptions& opt, QObject* parent) : QObject(parent), opt_(opt)
{
    connect(&pushTimer_, &QTimer::timeout, this, [this] {
        tick();
        pushRound();
    });
    serveTimer_.setSingleShot(true);
    serveTimer_.setInterval(0);
    connect(&serveTimer_, &QTimer::timeout, this, &DemoServer::serveQueued);
    connect(&sweepTimer_, &QTimer::timeout, this, &DemoServer::sweep);
}

DemoServer::~DemoServer()
{
    // The sockets outlive this destructor as children of the listening server. Cutting their
    // signals keeps a socket that closes during teardown from calling dropClient or onReadyRead on
    // members already destroyed.
    for (auto& c : clients_) c->socket->disconnect(this);
}

// The order matters. The clock is parsed and resolved before the market gets its first time, and
// the account store opens before PaperTrade, which uses its connection and login. The first
// failure returns false and leaves whatever was created up to that point.
bool DemoServer::start(QString* error)
{
    QString err;
    if (!clock_.parse(opt_.clock, &err)) {
        if (error) *error = err;
        return false;
    }
    clock_.resolveAuto();
    if (!opt_.dbPath.isEmpty()) {
        accounts_ = std::make_unique<AccountStore>(opt_.limits.accounts, opt_.accountClock);
        if (!accounts_->open(opt_.dbPath, &err, &createdUser_, &createdPassword_)) {
            if (error) *error = QStringLiteral("cannot open the database %1: %2").arg(opt_.dbPath, err);
            return false;
        }
    }
    if (!opt_.updateDir.isEmpty() && !release_.load(opt_.updateDir, &err)) {
        if (error) *error = QStringLiteral("--update-dir: ") + err;
        return false;
    }
    market_ = std::make_unique<Market>(opt_.market);
    sinceStart_.start();
    // A replay starts at elapsed time 0. The other modes take the clock's current time.
    const MarketTime t = clock_.mode() == MarketClock::Mode::Replay ? clock_.replayAt(0) : clock_.now();
    round_ = t.round;
    market_->startDay(t.day, uint32_t(t.round));
    market_->setSecond(t.sec);
    if (accounts_) {
        AccountStore* acc = accounts_.get();
        paper_ = std::make_unique<PaperTrade>(*market_, acc->connectionName(),
                                              [acc](const QString& u, const QString& d, const QString& peer) {
                                                  // The login callback for paper trading discards the
                                                  // rights the store reports.
                                                  int64_t rights = 0;
                                                  return acc->login(u, d, &rights, peer);
                                              });
        if (!paper_->open(&err)) {
            if (error) *error = QStringLiteral("cannot open the paper-trading tables: %1").arg(err);
            return false;
        }
    }

    // Connections stay below the descriptor limit, so that accepting never
    // fails for want of one.
    rlimit fds{};
    // The connection cap is lowered to leave kSpareDescriptors free. For example, a limit of 1024
    // gives min(512, 992) = 512. A limit of 256 gives 224. A limit of 64 or less gives 32.
    if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur != RLIM_INFINITY)
        opt_.limits.maxConnections = int(std::min<rlim_t>(rlim_t(opt_.limits.maxConnections),
                                                          fds.rlim_cur > 2 * kSpareDescriptors ? fds.rlim_cur - kSpareDescriptors : kSpareDescriptors));
    server_ = new QTcpServer(this);
    // The pending-connection backlog lies between 1 and 30.
    server_->setMaxPendingConnections(std::max(1, std::min(opt_.limits.maxConnections, 30)));
    connect(server_, &QTcpServer::newConnection, this, &DemoServer::onNewConnection);
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
        // Out of descriptors: rest instead of trying again at once.
        qWarning("demo server: cannot accept a connection (%d); pausing for %d ms", int(e), kAcceptRetryMs);
        server_->pauseAccepting();
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
            // If the server is still at its cap, accepting stays paused until dropClient resumes
            // it.
            if (int(clients_.size()) < opt_.limits.maxConnections) server_->resumeAccepting();
        });
    });
    if (!server_->listen(opt_.address, opt_.port)) {
        if (error) *error = QStringLiteral("cannot listen on port %1: %2").arg(opt_.port).arg(server_->errorString());
        return false;
    }
    if (opt_.controlPortEnabled) {
        control_ = new QTcpServer(this);
        connect(control_, &QTcpServer::newConnection, this, &DemoServer::onControlConnection);
        if (!control_->listen(QHostAddress::LocalHost, opt_.controlPort)) {
            if (error) *error = QStringLiteral("cannot listen on control port %1: %2").arg(opt_.controlPort).arg(control_->errorString());
            return false;
        }
    }
    // Pushes run at most every 20 ms, however small pushMs is.
    pushTimer_.start(std::max(20, opt_.pushMs));
    // The sweep runs at a quarter of the shorter time-out, clamped to 20 to 1000 ms. The defaults
    // give min(5000, 120000) / 4 = 1250, clamped to 1000.
    sweepTimer_.start(std::clamp(std::min(opt_.limits.frameTimeoutMs, opt_.limits.idleTimeoutMs) / 4, 20, 1000));
    return true;
}

quint16 DemoServer::port() const { return server_ ? server_->serverPort() : 0; }
quint16 DemoServer::controlPort() const { return control_ ? control_->serverPort() : 0; }

qint64 DemoServer::unsentBytes() const
{
    qint64 n = 0;
    for (const auto& c : clients_) n += c->socket->bytesToWrite();
    return n;
}

int DemoServer::subscriptionCount() const
{
    int n = 0;
    for (const auto& c : clients_) n += c->session->subscriptionCount();
    return n;
}

// A replay is timed from sinceStart_, the other modes from the wall clock. A change of day or of
// looping round restarts the market and pushes a reinit for SH, SZ and the plate prefix. Otherwise
// only the second advances. Paper trading runs after the market has moved.
void DemoServer::tick()
{
    const MarketTime t = clock_.mode() == MarketClock::Mode::Replay ? clock_.replayAt(sinceStart_.elapsed()) : clock_.now();
    if (t.day != market_->today() || t.round != round_) {
        round_ = t.round;
        market_->startDay(t.day, uint32_t(t.round));
        market_->setSecond(t.sec);
        qInfo("demo server: trading day %s begins", qPrintable(t.day.toString(Qt::ISODate)));
        pushReinit({wire::kPrefixSH, wire::kPrefixSZ, wire::kPrefixPlate});
    } else {
        market_->setSecond(t.sec);
    }
    if (paper_) paper_->onTick();
}

void DemoServer::pushReinit(const QList<uint16_t>& prefixes)
{
    QByteArray body;
    // The body is the requested two-byte prefix words, in the given order.
    for (uint16_t p : prefixes) {
        char t[2];
        wire::st16(reinterpret_cast<uint8_t*>(t), p);
        body.append(t, 2);
    }
    const QByteArray msg = wire::makeMessage(wire::cmdReInit, 0, 0, body);
    // send may call dropClient, which erases from clients_. Iterating a copy of the pointers keeps
    // the loop valid, and the dropped flag skips the clients removed.
    std::vector<Client*> all;
    for (auto& c : clients_) all.push_back(c.get());
    for (Client* c : all)
        if (!c->dropped) send(c, {msg});
}

bool DemoServer::touchFile(const QString& name) { return market_->touchFile(name); }
bool DemoServer::publishRelease(const QString& dir, QString* error) { return release_.load(dir, error); }

void DemoServer::pushRound()
{
    // With the defaults this is min(4 MiB, 16 MiB) = 4 MiB. A client already holding more unsent
    // bytes is skipped this round without its pushes being collected.
    const qint64 pushLimit = std::min(kMaxPendingBytes, opt_.limits.maxUnsentBytes / 2);
    std::vector<Client*> all;
    for (auto& c : clients_) all.push_back(c.get());
    for (Client* c : all) {
        if (c->dropped || c->socket->bytesToWrite() > pushLimit) continue;
        QList<QByteArray> out;
        c->session->collectPushes(out);
        if (!out.isEmpty()) send(c, out);
    }
}

void DemoServer::onNewConnection()
{
    const ServerLimits& lim = opt_.limits;
    while (server_->hasPendingConnections()) {
        QTcpSocket* s = server_->nextPendingConnection();
        if (!s) break;
        const QString peer = s->peerAddress().toString();
        // Refused sockets are aborted and counted. The log fires on the 1st, 101st, 201st refusal,
        // and so on.
        if (int(clients_.size()) >= lim.maxConnections || perAddress_.value(peer) >= lim.maxPerAddress) {
            // Closed at once; the log says so now and then, not for each one.
            if (refused_++ % 100 == 0)
                qWarning("demo server: refusing a connection from %s (%lld refused): %d connections, %d from that address",
                         qPrintable(peer), static_cast<long long>(refused_), int(clients_.size()), perAddress_.value(peer));
            s->abort();
            s->deleteLater();
            continue;
        }
        auto c = std::make_unique<Client>();
        c->socket = s;
        c->peer = peer;
        // Each session shares the market, the account store, the sort cache, paper trading and the
        // release with every other session.
        c->session = std::make_unique<Session>(*market_, accounts_.get(), &sortCache_);
        c->session->setPeer(peer);
        c->session->setPaperTrade(paper_.get());
        c->session->setUpdateRelease(&release_);
        c->lastRequestMs = sinceStart_.elapsed();
        Client* raw = c.get();
        ++perAddress_[peer];
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Requests wait in the system's buffer, not ours, until they are served.
        s->setReadBufferSize(kReadChunk);
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { dropClient(raw, nullptr); });
        if (opt_.faults.disconnectAfterSecs > 0) {
            // The kill timer is a child of the socket, so it goes away when the socket is deleted.
            raw->killTimer = new QTimer(s);
            raw->killTimer->setSingleShot(true);
            connect(raw->killTimer, &QTimer::timeout, this, [this, raw] { dropClient(raw, "disconnect-after fault"); });
            raw->killTimer->start(opt_.faults.disconnectAfterSecs * 1000);
        }
        clients_.push_back(std::move(c));
    }
    // At the cap the listening socket rests until a client leaves.
    if (int(clients_.size()) >= lim.maxConnections) server_->pauseAccepting();
}

// Calling this twice is harmless, since a client no longer in clients_ is ignored. The Client
// object moves to dropped_ rather than being freed, because serveTurn, serveQueued or a push loop
// may still hold its pointer. The freeing timer is scheduled only when dropped_ was empty, so one
// clear covers a whole batch.
void DemoServer::dropClient(Client* c, const char* why)
{
    auto it = std::find_if(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == clients_.end()) return;
    std::unique_ptr<Client> owned = std::move(*it);
    clients_.erase(it);
    c->dropped = true;
    queue_.removeAll(c);
    if (--perAddress_[c->peer] <= 0) perAddress_.remove(c->peer);
    if (why) qWarning("demo server: dropping client %s: %s", qPrintable(c->peer), why);
    QTcpSocket* s = owned->socket;
    // Signals are cut before abort, so the abort emits nothing into this server's handlers.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    // Whoever is serving the client now still holds it: freed on the next pass.
    if (dropped_.empty()) QTimer::singleShot(0, this, [this] { dropped_.clear(); });
    dropped_.push_back(std::move(owned));
    // Leaving brings the count under the cap again, so a paused listener resumes.
    if (server_ && int(clients_.size()) < opt_.limits.maxConnections) server_->resumeAccepting();
}

// All messages are written before the cap is checked, so one large answer can push a client over
// it and get it dropped.
bool DemoServer::send(Client* c, const QList<QByteArray>& msgs)
{
    if (c->dropped) return false;
    for (const QByteArray& m : msgs) c->socket->write(m);
    if (c->socket->bytesToWrite() > opt_.limits.maxUnsentBytes) {
        dropClient(c, "too many unsent bytes (the client does not read)");
        return false;
    }
    return true;
}

void DemoServer::onReadyRead(Client* c)
{
    // A client waiting for its next turn is served then, not now.
    if (!c->queued) serveTurn(c);
}

// Fills the inbox up to kReadChunk, then parses one header at a time. The turn limit is checked
// only once a whole request is present. With the defaults a client gets 16 requests or 1 MiB of
// answers before it is queued behind the others.
void DemoServer::serveTurn(Client* c)
{
    const ServerLimits& lim = opt_.limits;
    int served = 0;
    qint64 answered = 0;
    while (!c->dropped) {
        if (c->inbox.size() < kReadChunk) c->inbox += c->socket->read(kReadChunk - c->inbox.size());
        if (c->inbox.size() < qsizetype(wire::kHeadSize)) break;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c->inbox.constData());
        TCMDHEAD h;
        h.m_wCmdType = wire::ld16(p);
        h.m_wAttr = wire::ld16(p + 2);
        h.m_nLen = wire::ld32(p + 4);
        h.m_nExpandInfo = wire::ld32(p + 8);
        // The declared length is checked before the body arrives, so an oversized request never
        // waits for its bytes.
        if (h.m_nLen > kMaxRequestBody) return dropClient(c, "oversized request");
        if (c->inbox.size() < qsizetype(wire::kHeadSize + h.m_nLen)) break;
        if (served >= lim.requestsPerTurn || answered >= lim.bytesPerTurn) {
            // The others get their turn first.
            c->socket->flush();
            if (!c->queued) {
                c->queued = true;
                queue_.push_back(c);
            }
            if (!serveTimer_.isActive()) serveTimer_.start();
            return;
        }
        const QByteArray body = c->inbox.mid(qsizetype(wire::kHeadSize), qsizetype(h.m_nLen));
        c->inbox.remove(0, qsizetype(wire::kHeadSize + h.m_nLen));
        c->partialSinceMs = -1;
        c->lastRequestMs = sinceStart_.elapsed();
        ++served;
        ++requests_;

        const uint16_t cmd = h.m_wCmdType;
        // A dropped command is still consumed and counted, and it uses up part of the turn.
        if (opt_.faults.drop.contains(cmd)) continue;
        QList<QByteArray> out;
        if (opt_.faults.error.contains(cmd)) {
            // The error answer's body is the two-byte code of the refused command, and it echoes
            // the request's m_nExpandInfo.
            QByteArray b(2, '\0');
            wire::st16(reinterpret_cast<uint8_t*>(b.data()), cmd);
            out.push_back(wire::makeMessage(wire::cmdError, 0, h.m_nExpandInfo, b));
        } else {
            c->session->handle(h, body, out);
        }
        // Delayed answers count towards the turn's byte budget as well.
        for (const QByteArray& m : out) answered += m.size();
        const int delay = opt_.faults.delayMs.value(cmd, 0);
        if (delay > 0) {
            // The Client may be freed before the timer fires. The answer therefore goes to
            // whichever client still owns this socket, and to none if the socket is gone.
            QPointer<QTcpSocket> sock = c->socket;
            QTimer::singleShot(delay, this, [this, sock, out] {
                if (!sock) return;
                for (auto& cl : clients_)
                    if (cl->socket == sock) return void(send(cl.get(), out));
            });
        } else if (!out.isEmpty()) {
            send(c, out);
        }
    }
    if (c->dropped) return;
    // The turn's answers go to the system's buffer now: the socket would
    // otherwise pass on one answer per pass of the event loop and fall
    // behind a client that pipelines.
    if (served) c->socket->flush();
    // A request begun and not finished is timed from its first byte.
    if (!c->inbox.isEmpty() && c->partialSinceMs < 0) c->partialSinceMs = sinceStart_.elapsed();
}

void DemoServer::serveQueued()
{
    // The queue is swapped out and the flags are cleared first, so serveTurn can queue a client
    // again for the following pass. Raw pointers to clients dropped during the loop stay valid
    // through dropped_.
    const QList<Client*> turn = std::exchange(queue_, {});
    for (Client* c : turn) c->queued = false;
    for (Client* c : turn)
        if (!c->dropped) serveTurn(c);
}

void DemoServer::sweep()
{
    const ServerLimits& lim = opt_.limits;
    const qint64 now = sinceStart_.elapsed();
    std::vector<std::pair<Client*, const char*>> late;
    for (auto& c : clients_) {
        if (c->partialSinceMs >= 0 && now - c->partialSinceMs > lim.frameTimeoutMs)
            late.push_back({c.get(), "request not completed in time"});
        else if (!c->session->loggedIn() && c->session->subscriptionCount() == 0 && !c->queued
                 && now - c->lastRequestMs > lim.idleTimeoutMs)
            late.push_back({c.get(), "idle without login"});
    }
    for (auto& [c, why] : late) dropClient(c, why);
}

void DemoServer::onControlConnection()
{
    while (QTcpSocket* s = control_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                // Each command line is read with a cap of 1024 bytes. A sender that piles up more
                // than 4096 bytes without a complete line is cut off.
                const QString line = QString::fromUtf8(s->readLine(1024)).trimmed();
                s->write(opt_.faults.apply(line, *this).toUtf8() + '\n');
            }
            if (s->bytesAvailable() > 4096) s->abort();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

}  // namespace demo
