// Command line of velmora-demo-server.
#pragma once

#include "DemoServer.h"

#include <QStringList>

namespace demo {

constexpr quint16 kDefaultPort = 18600;

// The port of the first quote server named in a "config.xml" (element
// "SrvAddr", first child, attribute "port"); 0 when there is none.
quint16 configuredPort(const QString& configXmlPath);

// The web side a "config.xml" points at: the port of its "URLs/Home" address
// when that is a loopback address (0 otherwise), and "Login/PasswordSalt".
struct ConfiguredWeb {
    quint16 port = 0;
    QString salt;
};
ConfiguredWeb configuredWeb(const QString& configXmlPath);

// Parses the arguments (argv[0] first) into options; false with a message
// (also for --help, with the help text and *helpOnly set).
bool parseOptions(const QStringList& args, const QString& programDir, ServerOptions& opt, QString* message,
                  bool* helpOnly = nullptr);

}  // namespace demo
