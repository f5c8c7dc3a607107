#include "DemoServer.h"

#include "Session.h"

#include "protocol/WireCodec.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace demo {

namespace {
// Requests are built in an 8192-byte buffer; anything far larger is garbage.
constexpr uint32_t kMaxRequestBody = 64 * 1024;
// A client that does not read its answers is not pushed more than this.
constexpr qint64 kMaxPendingBytes = 4 * 1024 * 1024;
}  // namespace

struct DemoServer::Client {
    QTcpSocket* socket = nullptr;
    std::unique_ptr<Session> session;
    QByteArray inbox;
    QTimer* killTimer = nullptr;
};

QString Faults::apply(const QString& line, DemoServer& server)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return QStringLiteral("error: empty command");
    const QString cmd = w[0].toLower();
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
        const int ms = w.size() > 2 ? w[2].toInt(&ok2) : 0;
        if (!ok || !ok2 || ms < 0 || ms > 600000) return QStringLiteral("error: delay CMD MS");
        if (ms) delayMs.insert(c, ms);
        else delayMs.remove(c);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("disconnect-after")) {
        const int s = w.size() > 1 ? w[1].toInt(&ok) : 0;
        if (!ok || s < 0) return QStringLiteral("error: disconnect-after SECS");
        disconnectAfterSecs = s;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("reinit")) {
        QList<uint16_t> prefixes;
        for (int i = 1; i < w.size(); ++i) {
            const QByteArray t = w[i].toLatin1();
            if (t.size() != 2 || exchangeOfPrefix(wire::prefixWord(t)) < 0) return QStringLiteral("error: unknown exchange ") + w[i];
            prefixes.push_back(wire::prefixWord(t));
        }
        if (prefixes.isEmpty()) return QStringLiteral("error: reinit needs exchanges (SH SZ B$)");
        server.pushReinit(prefixes);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("touch")) {
        if (w.size() < 2 || !server.touchFile(w[1])) return QStringLiteral("error: touch classdict.xml|full.FIN|full.PWR|rollinfo.txt");
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("clear")) {
        drop.clear();
        delayMs.clear();
        error.clear();
        disconnectAfterSecs = 0;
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

DemoServer::DemoServer(const ServerOptions& opt, QObject* parent) : QObject(parent), opt_(opt)
{
    connect(&pushTimer_, &QTimer::timeout, this, [this] {
        tick();
        pushRound();
    });
}

DemoServer::~DemoServer()
{
    for (auto& c : clients_)
        if (c->socket) c->socket->disconnect(this);
}

bool DemoServer::start(QString* error)
{
    QString err;
    if (!clock_.parse(opt_.clock, &err)) {
        if (error) *error = err;
        return false;
    }
    clock_.resolveAuto();
    if (!opt_.dbPath.isEmpty()) {
        accounts_ = std::make_unique<AccountStore>();
        if (!accounts_->open(opt_.dbPath, &err, &createdUser_, &createdPassword_)) {
            if (error) *error = QStringLiteral("cannot open the database %1: %2").arg(opt_.dbPath, err);
            return false;
        }
    }
    market_ = std::make_unique<Market>(opt_.market);
    sinceStart_.start();
    const MarketTime t = clock_.mode() == MarketClock::Mode::Replay ? clock_.replayAt(0) : clock_.now();
    round_ = t.round;
    market_->startDay(t.day, uint32_t(t.round));
    market_->setSecond(t.sec);

    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &DemoServer::onNewConnection);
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
    pushTimer_.start(std::max(20, opt_.pushMs));
    return true;
}

quint16 DemoServer::port() const { return server_ ? server_->serverPort() : 0; }
quint16 DemoServer::controlPort() const { return control_ ? control_->serverPort() : 0; }

int DemoServer::subscriptionCount() const
{
    int n = 0;
    for (const auto& c : clients_) n += c->session->subscriptionCount();
    return n;
}

void DemoServer::tick()
{
    const MarketTime t = clock_.mode() == MarketClock::Mode::Replay ? clock_.replayAt(sinceStart_.elapsed()) : clock_.now();
    if (t.day != market_->today() || t.round != round_) {
        round_ = t.round;
        market_->startDay(t.day, uint32_t(t.round));
        market_->setSecond(t.sec);
        qInfo("demo server: trading day %s begins", qPrintable(t.day.toString(Qt::ISODate)));
        pushReinit({wire::kPrefixSH, wire::kPrefixSZ, wire::kPrefixPlate});
        return;
    }
    market_->setSecond(t.sec);
}

void DemoServer::pushReinit(const QList<uint16_t>& prefixes)
{
    QByteArray body;
    for (uint16_t p : prefixes) {
        char t[2];
        wire::st16(reinterpret_cast<uint8_t*>(t), p);
        body.append(t, 2);
    }
    const QByteArray msg = wire::makeMessage(wire::cmdReInit, 0, 0, body);
    for (auto& c : clients_) send(c.get(), {msg});
}

bool DemoServer::touchFile(const QString& name) { return market_->touchFile(name); }

void DemoServer::pushRound()
{
    for (size_t i = 0; i < clients_.size(); ++i) {
        Client* c = clients_[i].get();
        if (!c->socket || c->socket->bytesToWrite() > kMaxPendingBytes) continue;
        QList<QByteArray> out;
        c->session->collectPushes(out);
        if (!out.isEmpty()) send(c, out);
    }
}

void DemoServer::onNewConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        auto c = std::make_unique<Client>();
        c->socket = s;
        c->session = std::make_unique<Session>(*market_, accounts_.get(), &sortCache_);
        Client* raw = c.get();
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(s, &QTcpSocket::disconnected, this, [this, raw] { dropClient(raw, nullptr); });
        if (opt_.faults.disconnectAfterSecs > 0) {
            raw->killTimer = new QTimer(s);
            raw->killTimer->setSingleShot(true);
            connect(raw->killTimer, &QTimer::timeout, this, [this, raw] { dropClient(raw, "disconnect-after fault"); });
            raw->killTimer->start(opt_.faults.disconnectAfterSecs * 1000);
        }
        clients_.push_back(std::move(c));
    }
}

void DemoServer::dropClient(Client* c, const char* why)
{
    auto it = std::find_if(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == clients_.end()) return;
    std::unique_ptr<Client> owned = std::move(*it);
    clients_.erase(it);
    if (why) qWarning("demo server: dropping client %s: %s", qPrintable(owned->socket->peerAddress().toString()), why);
    QTcpSocket* s = owned->socket;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void DemoServer::send(Client* c, const QList<QByteArray>& msgs)
{
    if (!c->socket) return;
    for (const QByteArray& m : msgs) c->socket->write(m);
}

void DemoServer::onReadyRead(Client* c)
{
    c->inbox += c->socket->readAll();
    while (c->inbox.size() >= qsizetype(wire::kHeadSize)) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c->inbox.constData());
        TCMDHEAD h;
        h.m_wCmdType = wire::ld16(p);
        h.m_wAttr = wire::ld16(p + 2);
        h.m_nLen = wire::ld32(p + 4);
        h.m_nExpandInfo = wire::ld32(p + 8);
        if (h.m_nLen > kMaxRequestBody) return dropClient(c, "oversized request");
        if (c->inbox.size() < qsizetype(wire::kHeadSize + h.m_nLen)) return;
        const QByteArray body = c->inbox.mid(qsizetype(wire::kHeadSize), qsizetype(h.m_nLen));
        c->inbox.remove(0, qsizetype(wire::kHeadSize + h.m_nLen));

        const uint16_t cmd = h.m_wCmdType;
        if (opt_.faults.drop.contains(cmd)) continue;
        QList<QByteArray> out;
        if (opt_.faults.error.contains(cmd)) {
            QByteArray b(2, '\0');
            wire::st16(reinterpret_cast<uint8_t*>(b.data()), cmd);
            out.push_back(wire::makeMessage(wire::cmdError, 0, h.m_nExpandInfo, b));
        } else {
            c->session->handle(h, body, out);
        }
        const int delay = opt_.faults.delayMs.value(cmd, 0);
        if (delay > 0) {
            QPointer<QTcpSocket> sock = c->socket;
            QTimer::singleShot(delay, this, [this, sock, out] {
                if (!sock) return;
                for (auto& cl : clients_)
                    if (cl->socket == sock) send(cl.get(), out);
            });
        } else if (!out.isEmpty()) {
            send(c, out);
        }
        // The client may have gone while its answers were written.
        if (std::none_of(clients_.begin(), clients_.end(), [c](const auto& p) { return p.get() == c; })) return;
    }
}

void DemoServer::onControlConnection()
{
    while (QTcpSocket* s = control_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                const QString line = QString::fromUtf8(s->readLine(1024)).trimmed();
                s->write(opt_.faults.apply(line, *this).toUtf8() + '\n');
            }
            if (s->bytesAvailable() > 4096) s->abort();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

}  // namespace demo
