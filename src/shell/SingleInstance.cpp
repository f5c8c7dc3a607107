/*
 * Keeps one running instance per user: it probes a per-user local socket and serves that socket
 * when nothing answers. raiseRequested can fire only after mAcquire has succeeded in listening.
 */
#include "shell/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr char kRaise[] = "Quillon_1024:raise\n";
}

// Appending the numeric user id gives each user a separate socket name.
TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), FName(name + QLatin1Char('-') + QString::number(::getuid()))
{
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::mAcquire()
{
    {
        QLocalSocket probe;
        probe.connectToServer(FName);
        // An answer within 500 ms means another instance is listening. That instance is sent the
        // raise line, and this process reports that it is not first.
        if (probe.waitForConnected(500)) {
            probe.write(kRaise);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FName)) {
        // A socket file left by a crashed instance: nobody answered above.
        QLocalServer::removeServer(FName);
        if (!FServer->listen(FName)) {
            qWarning("Single-instance socket %s: %s", qPrintable(FName), qPrintable(FServer->errorString()));
            return true;   // run anyway; only the raising of a second start is lost
        }
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection. Each socket deletes itself on disconnect, and data
        // starting with the raise text emits raiseRequested.
        while (QLocalSocket* s = FServer->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                const QByteArray msg = s->readAll();
                if (msg.startsWith(QByteArrayLiteral("Quillon_1024:raise"))) emit raiseRequested();
            });
        }
    });
    return true;
}
