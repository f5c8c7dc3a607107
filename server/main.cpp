// velmora-demo-server: the demo quote server (see demo/DemoServer.h).
#include "demo/DemoServer.h"
#include "demo/Options.h"
#include "web/DemoWeb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the event loop: the handler only writes a byte to a
// socket pair (safe in a signal handler); the loop reads it and quits.
int quitPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only calls write. errno is saved and restored because
// write can change it under the interrupted code.
extern "C" void onQuitSignal(int)
{
    const int saved = errno;
    const char b = 1;
    // The socket pair is nonblocking, so a full buffer makes the write fail at once; the byte is
    // then dropped, and the bytes already queued still wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[0], &b, 1);
    errno = saved;
}

bool quitOnSignals(QCoreApplication& app)
{
    // Nonblocking so the drain loop below ends when the socket is empty; close-on-exec keeps the
    // pair out of child processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0) return false;
    // The notifier is owned by app and watches the other end of the pair from the event loop.
    auto* n = new QSocketNotifier(quitPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [] {
        char b[16];
        // Reads every queued byte, so several signals end in a single quit.
        while (::read(quitPipe[1], b, sizeof b) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("velmora-demo-server"));
    demo::ServerOptions opt;
    QString message;
    bool helpOnly = false;
    // A help request prints to stdout and exits with 0; any other option error prints to stderr
    // and exits with 2.
    if (!demo::parseOptions(app.arguments(), QCoreApplication::applicationDirPath(), opt, &message, &helpOnly)) {
        std::fprintf(helpOnly ? stdout : stderr, "%s\n", qPrintable(message));
        return helpOnly ? 0 : 2;
    }
    // Failing to set up the signals is reported but the server still runs.
    if (!quitOnSignals(app)) std::fprintf(stderr, "velmora-demo-server: cannot catch SIGTERM and SIGINT\n");

    // Times the start of the server for the ready message.
    QElapsedTimer t;
    t.start();
    demo::DemoServer server(opt);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velmora-demo-server: %s\n", qPrintable(error));
        return 1;
    }
    // The web side exists only when enabled and shares the server's market, accounts and fault
    // settings.
    std::unique_ptr<demo::DemoWeb> web;
    if (opt.webEnabled) {
        web = std::make_unique<demo::DemoWeb>(server.market(), server.accounts(), opt.passwordSalt);
        web->useFaults(&server.faults());
        if (!web->listen(opt.address, opt.webPort, &error)) {
            std::fprintf(stderr, "velmora-demo-server: %s\n", qPrintable(error));
            return 1;
        }
    }
    const demo::Market& m = server.market();
    // Printed only after every listener is up, so this line tells that the server is ready.
    std::printf("velmora-demo-server: %zu securities, trading day %s, listening on %s:%u (ready in %lld ms)\n",
                m.securities().size(), qPrintable(m.today().toString(Qt::ISODate)),
                qPrintable(opt.address.toString()), unsigned(server.port()), static_cast<long long>(t.elapsed()));
    std::printf("velmora-demo-server: clock: %s\n", qPrintable(server.clock().describe()));
    if (web) std::printf("velmora-demo-server: web side %s\n", qPrintable(web->base()));
    if (server.controlPort()) std::printf("velmora-demo-server: control port 127.0.0.1:%u\n", unsigned(server.controlPort()));
    // The demo account's credentials are printed only in the run that created it.
    if (!server.demoUserCreated().isEmpty())
        std::printf("velmora-demo-server: created the demo account: user \"%s\", password \"%s\"\n",
                    qPrintable(server.demoUserCreated()), qPrintable(server.demoPasswordCreated()));
    // Flushed so the lines appear at once even when stdout is a pipe, before the event loop takes
    // over.
    std::fflush(stdout);
    return app.exec();
}
