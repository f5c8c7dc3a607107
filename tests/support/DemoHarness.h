// Shared pieces of the end-to-end tests that run the data service against the
// demo server in the same process: the application object, waiting on the
// event loop, the server itself, a program folder pointing at it, the demo
// account.
#pragma once

#include "demo/Accounts.h"
#include "demo/DemoServer.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "protocol/Auth.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace harness {

// Keeps the key of protected texts in a temporary folder for this process.
inline void useTestKeyStore()
{
    static QTemporaryDir keys;
    TVelupUtils::SetUseKeychain(false);
    TVelupUtils::SetKeyStoreDir(keys.path());
}

// A core application for tests without widgets; stored texts are protected
// with a key of the test's own, never the user's.
inline void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "velmora-test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    new QCoreApplication(argc, argv);
    useTestKeyStore();
}

// Runs the event loop until done() holds; false when ms pass first.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One demo server for a test suite: 400 securities of seed 5 at 10:31 on a
// trading day, pushes only when a test runs a round (or at pushMs).
struct DemoServerFixture {
    explicit DemoServerFixture(int securities = 400, const QString& clock = QStringLiteral("at=2025-12-12T10:31"),
                               int pushMs = 3600 * 1000, const demo::ServerLimits& limits = {})
    {
        demo::ServerOptions o;
        o.limits = limits;
        o.dbPath = dir.filePath(QStringLiteral("accounts.db"));
        o.market.seed = 5;
        o.market.securities = securities;
        o.clock = clock;
        o.pushMs = pushMs;
        server = std::make_unique<demo::DemoServer>(o);
        QString err;
        started = server->start(&err);
        if (!started) qWarning("demo server: %s", qPrintable(err));
    }
    QTemporaryDir dir;
    std::unique_ptr<demo::DemoServer> server;
    bool started = false;
};

// The shipped config.xml in dir, pointing at the test's server port (and,
// with webPort, its web addresses at that port).
inline void writeConfig(const QString& dir, quint16 port, quint16 webPort = 0)
{
    QFile in(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray xml = in.readAll();
    const qsizetype at = xml.indexOf("port=\"18600\"");
    ASSERT_GE(at, 0);
    xml.replace(at, 12, "port=\"" + QByteArray::number(port) + "\"");
    if (webPort) xml.replace("127.0.0.1:18680", "127.0.0.1:" + QByteArray::number(webPort));
    QFile out(dir + QStringLiteral("/config.xml"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml);
}

// The demo account in the form the login sends (name and digest).
inline TUserInfo demoAccount(const char* password = demo::AccountStore::kDemoPassword)
{
    TUserInfo u;
    u.strUserName = QString::fromLatin1(demo::AccountStore::kDemoUser);
    u.strUserPass = wire::passwordDigest(QString::fromLatin1(password));
    return u;
}

}  // namespace harness
