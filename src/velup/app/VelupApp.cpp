/*
 * Runs the launcher from start to finish: start takes the per-user single instance, creates the
 * service and routes each service signal either to the window or to starting the terminal. The
 * window is built lazily by ensureForm, and its button signals go back to the service (download,
 * stop, retry) or end the run. Every path ends in finish, which stops the service and emits
 * finished; mFinished makes finish and startTerminalAndFinish act only once, so the terminal is
 * started at most once per launcher.
 */
#include "velup/app/VelupApp.h"

#include "shell/SingleInstance.h"
#include "shell/StartArgs.h"
#include "velup/logic/ReleaseInstall.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

TVelupApp::TVelupApp(Options options, QObject* parent) : QObject(parent), mOpt(std::move(options)) {}

TVelupApp::~TVelupApp() = default;

bool TVelupApp::start()
{
    // When the instance cannot be taken, start returns before any service exists, so a second
    // launcher never asks for updates.
    mSingle = std::make_unique<TSingleInstance>(mOpt.instanceName);
    if (!mSingle->mAcquire())
        return false;
    // Raise requests from a later launcher are ignored until the window is visible; a run with
    // nothing to offer has no window to raise.
    connect(mSingle.get(), &TSingleInstance::raiseRequested, this, [this] {
        if (!mForm || !mForm->isVisible())
            return;   // nothing shown yet: the terminal follows shortly
        mForm->showNormal();
        mForm->raise();
        mForm->activateWindow();
    });
    mService = std::make_unique<TVelupService>(mOpt.service);
    TVelupService* s = mService.get();
    connect(s, &TVelupService::nothingNew, this, &TVelupApp::startTerminalAndFinish);
    connect(s, &TVelupService::listRefused, this, [this](const QString& why) {
        qWarning("Velup: the release offered is not installed: %s", qPrintable(why));
        startTerminalAndFinish();
    });
    connect(s, &TVelupService::offer, this, &TVelupApp::onOffer);
    // Progress can be the first thing shown, so it goes through ensureForm like the other window
    // updates.
    connect(s, &TVelupService::progress, this, [this](int p) { ensureForm()->setProgress(p); });
    connect(s, &TVelupService::downloaded, this, &TVelupApp::onDownloaded);
    connect(s, &TVelupService::downloadFailed, this, [this](const QString& why) {
        qWarning("Velup: the update failed: %s", qPrintable(why));
        ensureForm()->showFailed(why);
    });
    connect(s, &TVelupService::connectionFailed, this, &TVelupApp::onConnectionFailed);

    QString why;
    if (!mService->start(&why)) {
        // Nothing to ask: the installed release runs as it is.
        qWarning("Velup: cannot look for updates: %s", qPrintable(why));
        // Queued so that finished is emitted from the event loop after start has returned, once
        // the caller has had the chance to connect to it.
        QMetaObject::invokeMethod(this, &TVelupApp::startTerminalAndFinish, Qt::QueuedConnection);
    }
    // True even when the service could not start: this instance still owns the run and will start
    // the terminal.
    return true;
}

// Made only when something is shown, so that a start with nothing new
// builds no window and loads no fonts.
TVelupForm* TVelupApp::ensureForm()
{
    if (mForm)
        return mForm.get();
    mForm = std::make_unique<TVelupForm>(mOpt.service.programDir);
    connect(mForm.get(), &TVelupForm::updateClicked, this, [this] {
        mForm->showDownloading();
        mService->startDownload();
    });
    // Cancel stops the service first, then clears the update's staging if an update exists, and
    // ends without starting the terminal.
    connect(mForm.get(), &TVelupForm::cancelClicked, this, [this] {
        mService->stop();
        if (mService->update())
            mService->update()->clearStaging();
        finish();
    });
    connect(mForm.get(), &TVelupForm::startClicked, this, [this] {
        mForm->hide();
        startTerminalAndFinish();
    });
    connect(mForm.get(), &TVelupForm::downloadClicked, this, [this] {
        const QUrl url(mService->downloadUrl());
        // Only http and https addresses are opened; any other scheme is ignored, and the launcher
        // ends in both cases without starting the terminal.
        if (url.scheme() == u"https" || url.scheme() == u"http")
            QDesktopServices::openUrl(url);
        finish();
    });
    return mForm.get();
}

void TVelupApp::onOffer()
{
    TVelupForm* form = ensureForm();
    if (mService->versionTooLow())
        form->showTooOld();
    else
        form->showOffer(velup::versionText(mService->offeredVersion()), mService->news());
    form->show();
}

void TVelupApp::onDownloaded()
{
    QString why;
    // On success the window shows Done, whose button leads to startClicked and so to the terminal;
    // on failure the installed release stays and the same button starts it.
    if (mService->install(&why)) {
        ensureForm()->showDone();
    } else {
        qWarning("Velup: the update could not be installed: %s", qPrintable(why));
        ensureForm()->showFailed(why);
    }
}

// The dialog is parented to the window only when it is visible. Retry clears staging and asks
// again. Cancel ends without the terminal when lost is true and starts the installed terminal when
// it is false.
void TVelupApp::onConnectionFailed(bool lost)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velmora升级程序"),
                    QStringLiteral("网络连接失败，请检查您的网络设置后重试"), QMessageBox::Retry | QMessageBox::Cancel,
                    mForm && mForm->isVisible() ? mForm.get() : nullptr);
    if (box.exec() == QMessageBox::Retry) {
        if (mService->update())
            mService->update()->clearStaging();
        mService->retry();
    } else if (lost) {
        finish();
    } else {
        startTerminalAndFinish();
    }
}

int TVelupApp::StartDelayMs(const QStringList& args)
{
    // mid(1) skips the program path, so only real arguments count: {"velup", "/Delayer"} gives
    // 20000, {"velup"} gives 0.
    return args.mid(1).contains(QStringLiteral("/Delayer")) ? 20000 : 0;
}

bool TVelupApp::StartTerminal(const QString& programDir, const QString& account)
{
    QProcess p;
    p.setProgram(QDir(programDir).filePath(QString::fromLatin1(velup::kTerminalName)));
    p.setArguments({QStringLiteral("VelupStart")});
    p.setWorkingDirectory(programDir);
    // The account goes in the environment, which other users cannot read
    // (a command line is visible to all).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited value is removed first, so with an empty account the terminal never receives
    // one passed down from the launcher's own environment.
    env.remove(QString::fromLatin1(kAccountEnvVar));
    if (!account.isEmpty())
        env.insert(QString::fromLatin1(kAccountEnvVar), account);
    p.setProcessEnvironment(env);
    // Started detached, so the terminal keeps running after p is destroyed and after the launcher
    // exits.
    if (!p.startDetached()) {
        qWarning("Velup: cannot start %s", qPrintable(p.program()));
        return false;
    }
    return true;
}

void TVelupApp::startTerminalAndFinish()
{
    if (mFinished)
        return;
    StartTerminal(mOpt.service.programDir, mOpt.account);
    finish();
}

void TVelupApp::finish()
{
    if (mFinished)
        return;
    mFinished = true;
    // The service is stopped before finished is emitted, so no service signal reaches this object
    // after finished.
    if (mService)
        mService->stop();
    emit finished();
}
