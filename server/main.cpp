// velmora-demo-server: the demo quote server (see demo/DemoServer.h).
#include "demo/DemoServer.h"
#include "demo/Options.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("velmora-demo-server"));
    demo::ServerOptions opt;
    QString message;
    bool helpOnly = false;
    if (!demo::parseOptions(app.arguments(), QCoreApplication::applicationDirPath(), opt, &message, &helpOnly)) {
        std::fprintf(helpOnly ? stdout : stderr, "%s\n", qPrintable(message));
        return helpOnly ? 0 : 2;
    }
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });

    QElapsedTimer t;
    t.start();
    demo::DemoServer server(opt);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velmora-demo-server: %s\n", qPrintable(error));
        return 1;
    }
    const demo::Market& m = server.market();
    std::printf("velmora-demo-server: %zu securities, trading day %s, listening on %s:%u (ready in %lld ms)\n",
                m.securities().size(), qPrintable(m.today().toString(Qt::ISODate)),
                qPrintable(opt.address.toString()), unsigned(server.port()), static_cast<long long>(t.elapsed()));
    std::printf("velmora-demo-server: clock: %s\n", qPrintable(server.clock().describe()));
    if (server.controlPort()) std::printf("velmora-demo-server: control port 127.0.0.1:%u\n", unsigned(server.controlPort()));
    if (!server.demoUserCreated().isEmpty())
        std::printf("velmora-demo-server: created the demo account: user \"%s\", password \"%s\"\n",
                    qPrintable(server.demoUserCreated()), qPrintable(server.demoPasswordCreated()));
    std::fflush(stdout);
    return app.exec();
}
