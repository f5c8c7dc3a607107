// Velup: the program the user starts. It looks for a newer release, offers
// and installs it, and starts the terminal.
#include "shell/StartArgs.h"
#include "shell/frames/QxFonts.h"
#include "velup/ReleaseKey.h"
#include "velup/app/VelupApp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velup"));
    qxfont::installSubstitutions();

    const QStringList args = QCoreApplication::arguments();
    const QString envAccount = qEnvironmentVariable(kAccountEnvVar);
    qunsetenv(kAccountEnvVar);

    TVelupApp::Options opt;
    opt.service.programDir = QCoreApplication::applicationDirPath();
    opt.account = ParseStartArgs(args, envAccount).mstrAccount;
    if (!velup::publicKeyFromHex(VELMORA_RELEASE_PUBLIC_KEY_HEX, opt.service.publicKey)) {
        qCritical("Velup: no valid release key was built in");
        return 1;
    }

    TVelupApp velup(opt);
    QObject::connect(&velup, &TVelupApp::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    auto begin = [&velup] {
        if (!velup.start())
            QCoreApplication::quit();   // the running launcher comes to the front
    };
    // Started with the system: wait 20 s before anything else.
    if (const int delay = TVelupApp::StartDelayMs(args))
        QTimer::singleShot(delay, &velup, begin);
    else
        QMetaObject::invokeMethod(&velup, begin, Qt::QueuedConnection);
    return app.exec();
}
