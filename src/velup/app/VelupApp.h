// The launcher's flow: one instance per user, the data service, the window
// when something is offered, and at the end the terminal, started with
// "VelupStart" and the account (if any) in its environment only.
#pragma once

#include "velup/app/VelupForm.h"
#include "velup/service/VelupService.h"

#include <QObject>

#include <memory>

class TSingleInstance;

class TVelupApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        TVelupService::Options service;
        QString account;   // "account:<user>:<credential>" or empty
        QString instanceName = QStringLiteral("{7F64A6EF-8ADB-4462-87DB-514D313BAC95}");
    };

    explicit TVelupApp(Options options, QObject* parent = nullptr);
    ~TVelupApp() override;

    // False when another launcher of this user runs: it has been asked to
    // come to the front and this one should end.
    bool start();

    // The window, made when something is to be shown (null before).
    TVelupForm* form() const { return mForm.get(); }
    TVelupService* service() const { return mService.get(); }

    // How long to wait before anything else: 20 s when started with the
    // system ("/Delayer"), else 0.
    static int StartDelayMs(const QStringList& args);

    // Starts the terminal of the program folder; false when it cannot start.
    static bool StartTerminal(const QString& programDir, const QString& account);

signals:
    // The launcher is done (the terminal was started or the user ended it).
    void finished();

private:
    TVelupForm* ensureForm();
    void startTerminalAndFinish();
    void finish();
    void onOffer();
    void onConnectionFailed(bool lost);
    void onDownloaded();

    Options mOpt;
    std::unique_ptr<TSingleInstance> mSingle;
    std::unique_ptr<TVelupForm> mForm;
    std::unique_ptr<TVelupService> mService;
    bool mFinished = false;
};
