// Shared pieces of the end-to-end tests that run the data service against the
// demo server in the same process: the application object, waiting on the
// event loop, a program folder pointing at the server, the demo account.
#pragma once

#include "demo/Accounts.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/protocol/Auth.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

// The shipped config.xml in dir, pointing at the test's server port.
inline void writeConfig(const QString& dir, quint16 port)
{
    QFile in(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray xml = in.readAll();
    const qsizetype at = xml.indexOf("port=\"18600\"");
    ASSERT_GE(at, 0);
    xml.replace(at, 12, "port=\"" + QByteArray::number(port) + "\"");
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
