// The demo server against clients that misbehave: guessing codes and
// passwords, a leaked database, a client that never reads, one that pipelines
// a flood, too many connections, half-sent requests and idle connections.
#include "TestClient.h"
#include "support/DemoHarness.h"

#include "demo/Accounts.h"
#include "demo/DemoServer.h"

#include "protocol/Auth.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wire;

namespace {

// An account store in a temporary folder whose clock the test moves.
struct Store {
    explicit Store(const demo::AccountLimits& limits = {}) : store(limits, [this] { return now; })
    {
        harness::ensureCoreApp();
        EXPECT_TRUE(store.open(path(), nullptr));
    }
    QString path() const { return dir.filePath(QStringLiteral("accounts.db")); }
    uint32_t code(const QString& mobile)
    {
        uint32_t c = 0;
        EXPECT_EQ(store.makeCode(1, mobile, &c), 0);
        return c;
    }
    QTemporaryDir dir;
    qint64 now = 1'700'000'000'000;
    demo::AccountStore store;
};

const QString kMobile = QStringLiteral("13800000000");   // the demo account's
const QString kNew = passwordDigest(QStringLiteral("new12345"));
const QString kGood = passwordDigest(QString::fromLatin1(demo::AccountStore::kDemoPassword));
const QString kUser = QString::fromLatin1(demo::AccountStore::kDemoUser);

}  // namespace

TEST(DemoGuessing, AVerificationCodeIsCancelledByItsFifthWrongTry)
{
    Store s;
    const uint32_t code = s.code(kMobile);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s.store.resetPassword(1, kMobile, code ^ 1, kNew, nullptr), 6);
    // Four wrong tries leave the code valid; the fifth cancels it.
    Store t;
    const uint32_t c2 = t.code(kMobile);
    for (int i = 1; i <= 4; ++i) t.store.resetPassword(1, kMobile, c2 ^ 1, kNew, nullptr);
    QString name;
    EXPECT_EQ(t.store.resetPassword(1, kMobile, c2, kNew, &name), 0);
    EXPECT_EQ(name, kUser);
    EXPECT_EQ(s.store.resetPassword(1, kMobile, code ^ 1, kNew, nullptr), 6);
    EXPECT_EQ(s.store.resetPassword(1, kMobile, code, kNew, nullptr), 6) << "the right code after five wrong ones";
    int64_t rights = 0;
    EXPECT_EQ(s.store.login(kUser, kGood, &rights), 0) << "the password is unchanged";
}

TEST(DemoGuessing, FailuresPerAccountAndPerAddressAreRefusedForAWhile)
{
    // Small limits: 3 failures per account, 5 per address, a minute's lock.
    demo::AccountLimits lim;
    lim.loginPerAccount = lim.resetPerAccount = {3, 60'000, 60'000};
    lim.loginPerPeer = lim.resetPerPeer = {5, 60'000, 60'000};
    const QString bad = passwordDigest(QStringLiteral("guess1"));
    int64_t r = 0;

    struct Case {
        const char* name;
        bool login;           // else reset
        bool samePeer;        // the guesses come from one address, else from many
        bool sameAccount;     // the guesses aim at one account, else at many
    };
    const Case cases[] = {
        {"login, one account, many addresses", true, false, true},
        {"login, many accounts, one address", true, true, false},
        {"reset, one account, many addresses", false, false, true},
        {"reset, many accounts, one address", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s(lim);
        for (int i = 0; i < 8; ++i) {
            const QString peer = c.samePeer ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.1.%1").arg(i);
            if (c.login) s.store.login(c.sameAccount ? kUser : QStringLiteral("nobody%1").arg(i), bad, &r, peer);
            else s.store.resetPassword(1, c.sameAccount ? kMobile : QStringLiteral("1390000000%1").arg(i), 1, kNew, nullptr, peer);
        }
        // The right secret from the guessing address (or for the guessed
        // account from a fresh one) is refused now, and accepted later.
        const QString peer = c.samePeer ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.2.1");
        auto tryRight = [&] {
            if (c.login) return s.store.login(kUser, kGood, &r, peer);
            const uint32_t code = s.code(kMobile);
            return s.store.resetPassword(1, kMobile, code, kNew, nullptr, peer);
        };
        EXPECT_NE(tryRight(), 0);
        if (c.samePeer && c.login) {
            // Another address is not affected.
            EXPECT_EQ(s.store.login(kUser, kGood, &r, QStringLiteral("10.9.9.9")), 0);
        }
        s.now += 61'000;
        EXPECT_EQ(tryRight(), 0);
    }
}

TEST(DemoGuessing, AGuessingLoopNeverReachesTheCodeUnderTheDefaultLimits)
{
    // A loop over every code from one address, the real one among them:
    // the code is cancelled, new codes are asked for, and the account and
    // the address are refused long before the real code comes up.
    Store s;
    int accepted = 0;
    uint32_t real = 0;
    for (int i = 0; i < 2000; ++i) {
        if (i % 5 == 0) real = s.code(kMobile);
        // Now and then the attacker is lucky and guesses the real code.
        const uint32_t guess = i % 50 == 49 ? real : uint32_t(100000 + i);
        if (s.store.resetPassword(1, kMobile, guess, kNew, nullptr, QStringLiteral("10.0.0.7")) == 0) ++accepted;
        s.now += 100;
    }
    EXPECT_EQ(accepted, 0);
    // Ten minutes at a guess a tenth of a second: locked out all the while.
    s.now += 15 * 60 * 1000;
    EXPECT_EQ(s.store.resetPassword(1, kMobile, s.code(kMobile), kNew, nullptr, QStringLiteral("10.0.0.7")), 0);
}

TEST(DemoCredentials, OnlyASlowHashIsStoredOldDatabasesAreMigratedAndTheLogKeepsNoSecret)
{
    harness::ensureCoreApp();
    static QString logged;
    logged.clear();
    auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged += m + QLatin1Char('\n'); });

    // A new database: registration, login, reset.
    const QString digest = passwordDigest(QStringLiteral("abc12345"));
    {
        Store s;
        demo::AccountStore::Registration reg;
        reg.userName = QStringLiteral("tester01");
        reg.digest = digest;
        reg.mobile = QStringLiteral("13912345678");
        ASSERT_EQ(s.store.registerUser(reg), 0);
        int64_t r = 0;
        EXPECT_EQ(s.store.login(reg.userName, digest, &r), 0);
        EXPECT_EQ(s.store.login(reg.userName, kGood, &r), 2);
        EXPECT_EQ(s.store.login(kUser, kGood, &r), 0);
        EXPECT_EQ(s.store.resetPassword(1, reg.mobile, s.code(reg.mobile), kNew, nullptr), 0);
        EXPECT_EQ(s.store.login(reg.userName, kNew, &r), 0);
        QFile f(s.path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const QString& d : {digest, kGood, kNew}) EXPECT_FALSE(bytes.contains(d.toLatin1())) << d.toStdString();
        EXPECT_TRUE(bytes.contains("$argon2id$"));
    }

    // A database of the earlier layout: the digest itself in "digest".
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    const QString oldDigest = passwordDigest(QStringLiteral("old98765"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-layout"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE users (name TEXT PRIMARY KEY, digest TEXT NOT NULL, mobile TEXT, email TEXT,"
                                          " nick TEXT, sex INTEGER, birth INTEGER, refer INTEGER, rights INTEGER NOT NULL DEFAULT 1, created INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE codes (key TEXT PRIMARY KEY, code INTEGER NOT NULL, created INTEGER NOT NULL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO users (name, digest, mobile, rights) VALUES ('oldtimer', '%1', '13700000000', 7)").arg(oldDigest)));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO users (name, digest, rights) VALUES ('velmora', '%1', 1)").arg(kGood)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old-layout"));
    {
        demo::AccountStore store;
        QString err, created;
        ASSERT_TRUE(store.open(path, &err, &created)) << err.toStdString();
        EXPECT_TRUE(created.isEmpty()) << "the demo account was kept";
        int64_t rights = 0;
        EXPECT_EQ(store.login(QStringLiteral("oldtimer"), oldDigest, &rights), 0);
        EXPECT_EQ(rights, 7);
        EXPECT_EQ(store.login(kUser, kGood, &rights), 0);
        uint32_t code = 0;
        ASSERT_EQ(store.makeCode(1, QStringLiteral("13700000000"), &code), 0);
        EXPECT_EQ(store.resetPassword(1, QStringLiteral("13700000000"), code, kNew, nullptr), 0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains(oldDigest.toLatin1()));
    EXPECT_FALSE(bytes.contains(kGood.toLatin1()));

    qInstallMessageHandler(old);
    for (const QString& d : {digest, kGood, kNew, oldDigest}) EXPECT_FALSE(logged.contains(d)) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QLatin1String("$argon2"))) << logged.toStdString();
}

// ---------------------------------------------------------------------------
// Clients that misbehave on the wire.

namespace {

demo::ServerLimits smallLimits()
{
    demo::ServerLimits l;
    l.maxUnsentBytes = 2 * 1024 * 1024;
    l.maxConnections = 5;
    l.maxPerAddress = 3;
    l.frameTimeoutMs = 400;
    return l;
}

class AbuseTest : public ::testing::Test {
protected:
    void SetUp() override { start(smallLimits()); }
    void start(const demo::ServerLimits& limits)
    {
        harness::ensureCoreApp();
        fixture.reset();
        fixture = std::make_unique<harness::DemoServerFixture>(400, QStringLiteral("at=2025-12-12T10:31"), 3600 * 1000, limits);
        ASSERT_TRUE(fixture->started);
        server = fixture->server.get();
    }
    // A raw socket from a loopback address of its own.
    std::unique_ptr<QTcpSocket> rawClient(const char* from = "127.0.0.1", int receiveBuffer = 0)
    {
        auto s = std::make_unique<QTcpSocket>();
        if (receiveBuffer) {
            s->setReadBufferSize(receiveBuffer);
            s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        }
        s->bind(QHostAddress(QString::fromLatin1(from)));
        s->connectToHost(QStringLiteral("127.0.0.1"), server->port());
        harness::waitFor([&] { return s->state() == QAbstractSocket::ConnectedState; }, 5000);
        return s;
    }
    // Whether the server answers a market-info request on this socket.
    bool answers(QTcpSocket& s, int ms = 5000)
    {
        RequestBuffer b;
        buildMarketInfoRequest(b);
        s.write(b.view().toByteArray());
        return harness::waitFor([&] { return s.bytesAvailable() >= 12; }, ms);
    }

    std::unique_ptr<harness::DemoServerFixture> fixture;
    demo::DemoServer* server = nullptr;
    RequestBuffer buf;
};

}  // namespace

TEST_F(AbuseTest, AClientThatNeverReadsIsDroppedAtItsCapAndOthersAreStillServed)
{
    auto hog = rawClient("127.0.0.1", 4096);
    ASSERT_EQ(hog->state(), QAbstractSocket::ConnectedState);
    ASSERT_TRUE(buildFileRequest(buf, makeExpand(utFinance), 0, 0, QStringLiteral("full.FIN")));
    const QByteArray one = buf.view().toByteArray();
    QByteArray many;
    for (int i = 0; i < 3000; ++i) many += one;
    hog->write(many);

    qint64 worst = 0;
    TestClient other;
    ASSERT_TRUE(other.connectTo(server->port()));
    Answer a;
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    bool answered = false;
    other.send(buf);
    const bool dropped = harness::waitFor([&] {
        worst = std::max(worst, server->unsentBytes());
        if (!answered) answered = other.next(cmdMarketInfo, a, 0);
        return hog->state() != QAbstractSocket::ConnectedState || server->clientCount() == 1;
    }, 30000);
    EXPECT_TRUE(dropped) << "unsent " << server->unsentBytes();
    // The cap, one turn of answers and one file beyond it at most.
    EXPECT_LT(worst, smallLimits().maxUnsentBytes + smallLimits().bytesPerTurn + 1024 * 1024) << worst;
    EXPECT_TRUE(answered || other.next(cmdMarketInfo, a, 5000));
    EXPECT_TRUE(other.ask(buf, a));
}

TEST_F(AbuseTest, PipelinedRequestsOfOneClientDoNotHoldUpAnother)
{
    TestClient flood, single;
    ASSERT_TRUE(flood.connectTo(server->port()));
    ASSERT_TRUE(single.connectTo(server->port()));
    // 2000 requests for the latest day bar, sent at once: each costs the
    // server the whole history and answers a few bytes.
    constexpr int kFlood = 2000;
    QByteArray many;
    for (int i = 0; i < kFlood; ++i) {
        ASSERT_TRUE(buildKLineRequest(buf, makeExpand(utKLine, 0, 0, uint8_t(i)), 7, 0xFFFFFFFFu, -1, SplitCode{kPrefixSH, "600000"}));
        many += buf.view().toByteArray();
    }
    flood.sendRaw(many);
    // Let the flood reach the server before the single request.
    ASSERT_TRUE(flood.spinUntil([&] { return !flood.inbox().isEmpty(); }, 10000));
    Answer a;
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    ASSERT_TRUE(single.ask(buf, a, 20000));
    flood.spinUntil([] { return true; }, 0);
    const int before = int(flood.inbox().size());
    EXPECT_LT(before, kFlood / 2) << "answers of the flood before the single request's";
    ASSERT_TRUE(flood.spinUntil([&] { return flood.inbox().size() >= kFlood; }, 60000)) << flood.inbox().size();
}

TEST_F(AbuseTest, ConnectionsAreCappedPerAddressAndInTotal)
{
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) held.push_back(rawClient("127.0.0.1"));
    for (auto& s : held) EXPECT_TRUE(answers(*s));
    // A fourth from the same address is closed at once.
    auto fourth = rawClient("127.0.0.1");
    EXPECT_TRUE(harness::waitFor([&] { return fourth->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // Two from another address reach the total of five.
    held.push_back(rawClient("127.0.0.2"));
    held.push_back(rawClient("127.0.0.2"));
    EXPECT_TRUE(answers(*held[3]));
    EXPECT_TRUE(answers(*held[4]));
    EXPECT_EQ(server->clientCount(), 5);
    // A sixth waits unserved until one leaves.
    auto sixth = rawClient("127.0.0.3");
    EXPECT_FALSE(answers(*sixth, 300));
    EXPECT_EQ(server->clientCount(), 5);
    held[0]->abort();
    EXPECT_TRUE(harness::waitFor([&] { return sixth->bytesAvailable() >= 12; }, 5000));
}

TEST_F(AbuseTest, HalfSentRequestsAndIdleConnectionsWithoutLoginAreClosed)
{
    demo::ServerLimits l = smallLimits();
    l.idleTimeoutMs = 600;
    start(l);
    auto half = rawClient("127.0.0.1");
    auto idle = rawClient("127.0.0.1");
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    half->write(buf.view().toByteArray().left(7));
    TestClient member;
    ASSERT_TRUE(member.connectTo(server->port()));
    Answer a;
    ASSERT_TRUE(buildLoginRequest(buf, 0, kUser, kGood, 1001));
    ASSERT_TRUE(member.ask(buf, a));
    LoginAnswer la;
    ASSERT_TRUE(readLogin(a.msg(), la));
    ASSERT_EQ(la.result, 0);

    EXPECT_TRUE(harness::waitFor([&] { return half->state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_TRUE(harness::waitFor([&] { return idle->state() == QAbstractSocket::UnconnectedState; }, 10000));
    // The logged-in client stays and is served.
    ASSERT_TRUE(buildMarketInfoRequest(buf));
    EXPECT_TRUE(member.ask(buf, a));
    EXPECT_EQ(a.head.m_wCmdType, cmdMarketInfo);
}
