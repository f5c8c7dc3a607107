// One terminal per user: the first process listens on a local socket named
// after "Quillon_1024" and the user; a later process tells it to come to the
// front and ends.
#pragma once

#include <QObject>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the base name ("Quillon_1024"); the user's id is appended.
    explicit TSingleInstance(const QString& name = QStringLiteral("Quillon_1024"), QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is the first: it now listens. False when another
    // instance answered; it has been asked to raise its window.
    bool mAcquire();
    QString mServerName() const { return FName; }

signals:
    // Another start asked this instance to show itself.
    void raiseRequested();

private:
    QString FName;
    QLocalServer* FServer = nullptr;
};
