// The terminal's entry point: the launcher's start flag, one instance per
// user, the process-wide objects, the main window and the message loop.
#include "brokers/logic/TradeManager.h"
#include "charts/kline/draw/DrawingDoc.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "net/DataService.h"
#include "shell/MainFrm.h"
#include "shell/StartArgs.h"
#include "shell/SingleInstance.h"
#include "shell/frames/QxFonts.h"
#include "shell/pages/Pages.h"
#include "web/WebRuntime.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the main window like its close button, so that
// everything is saved on the way out.
void closeOnTerminate(QWidget* window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &c, 1);
        notifier->setEnabled(false);
        window->close();
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
}  // namespace

int main(int argc, char* argv[])
{
    TWebRuntime::mBeforeApplication();
    QApplication app(argc, argv);

    // The account may come from the environment (which other users cannot
    // read); it is removed at once so that child processes do not inherit it.
    const QString envAccount = qEnvironmentVariable(kAccountEnvVar);
    qunsetenv(kAccountEnvVar);
    const TStartArgs args = ParseStartArgs(QCoreApplication::arguments(), envAccount);
    if (!args.mbVelupStart) {   // only the launcher starts the terminal
        std::fputs("Quillon is started by its launcher: run ./run.sh in the source folder "
                   "(or Velup in the program folder once it ships).\n",
                   stderr);
        return 0;
    }

    TSingleInstance single;
    if (!single.mAcquire()) return 0;   // the running terminal comes to the front

    if (const QScreen* s = QGuiApplication::primaryScreen()) qxfont::scaleSharedSizes(int(s->logicalDotsPerInch()));
    qxfont::installSubstitutions();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    // Process-wide objects, in their order: the indicator engine (its
    // catalogue read at creation), the data service (which reads its
    // configuration, mBeforeInit, as it is created), the brokers' trading
    // programs (the catalogue beside the program, the user's list and the
    // installed programs in the per-user data folder), the main window, and
    // the services every page reads, composed here once.
    auto zb = std::make_unique<TZBInterface>(QCoreApplication::applicationDirPath()
                                             + QStringLiteral("/Formula/indicator.xml"));
    auto ds = std::make_unique<TDataService>();
    auto trades = std::make_unique<TTradeManager>(QCoreApplication::applicationDirPath(), TTradeManager::UserDataDir());
    RegisterPages();
    auto mainFrm = std::make_unique<TMainFrm>(*ds, args.mstrAccount);
    // The drawing objects of all securities: read now, written when the
    // K-line page is left and after the main window has closed.
    auto drawings = std::make_unique<TDODoc>();
    drawings->mLoadFromFile(ds->mPath(QStringLiteral("CFG/qxdcfg.dat")));
    TDODoc::mSetShared(drawings.get());
    auto services = std::make_unique<TShellServicesScope>(ComposeServices(*mainFrm, zb.get(), trades.get()));

    // The browser: the account's token and name for the program's own web
    // pages, a page's "open this security", downloads confirmed by the user.
    auto webRuntime = std::make_unique<TWebRuntime>(QCoreApplication::applicationDirPath() + QStringLiteral("/Web"));
    {
        TMainFrm* frm = mainFrm.get();
        webRuntime->mUseDataService(ds.get());
        webRuntime->FOnGotoTrend = [frm](const QString& code) { frm->mOpenTrendOfFirstMatch(code); };
        webRuntime->FOnConfirmDownload = [](QWidget* owner, const QString& proposed) {
            return QFileDialog::getSaveFileName(owner, QStringLiteral("保存文件"), proposed);
        };
    }
    QObject::connect(&single, &TSingleInstance::raiseRequested, mainFrm.get(), &TMainFrm::mRaiseFromOtherStart);
    closeOnTerminate(mainFrm.get());
    mainFrm->showMaximized();
    const int rc = app.exec();

    // Teardown: the main window saves and disconnects (its pages still use
    // the services), then the services and the data service go.
    mainFrm.reset();
    webRuntime.reset();
    drawings->mSave();
    TDODoc::mSetShared(nullptr);
    services.reset();
    trades.reset();
    zb.reset();
    ds.reset();
    return rc;
}
