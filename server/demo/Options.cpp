/*
 * Turns the program's arguments into ServerOptions. Each option given on the command line is
 * range-checked and then overrides the value opt already holds. The listening port, web port and
 * password salt fall back to a config.xml, which is the file named by --config or else the one
 * beside the program. configuredPort and configuredWeb each open and scan that file on their own
 * with a streaming XML reader, so it is read twice when no --port is given. parseOptions stops at
 * the first bad value with a message and returns false; fields it already set in opt stay set.
 */
#include "Options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QUrl>
#include <QXmlStreamReader>

namespace demo {

// Tracks element depth rather than a path. The root is depth 1, a depth-2 SrvAddr switches inSrv
// on, and the first depth-3 element inside it ends the scan with its port attribute. A port
// attribute that is missing, unparsable or outside 1..65535 returns 0 at once; later children are
// not tried.
quint16 configuredPort(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file is not reported; it yields 0, and parseOptions then uses
    // kDefaultPort.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    QXmlStreamReader xml(&f);
    int depth = 0;
    bool inSrv = false;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            ++depth;
            // depth has already been incremented, so the root element is depth 1 and its children
            // are depth 2.
            if (depth == 2 && xml.name() == QLatin1String("SrvAddr")) inSrv = true;
            else if (depth == 3 && inSrv) {
                bool ok = false;
                const uint p = xml.attributes().value(QLatin1String("port")).toUInt(&ok);
                return ok && p > 0 && p < 65536 ? quint16(p) : 0;
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            // The reset comes before the decrement, so it fires on the SrvAddr end tag itself
            // while depth is still 2. A later sibling SrvAddr with children can switch inSrv on
            // again.
            if (depth == 2) inSrv = false;
            --depth;
        }
    }
    // Only a malformed document is logged; a well-formed file without a usable port returns 0
    // silently.
    if (xml.hasError()) qWarning("demo server: %s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return 0;
}

ConfiguredWeb configuredWeb(const QString& path)
{
    ConfiguredWeb w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return w;
    QXmlStreamReader xml(&f);
    QStringList stack;
    while (!xml.atEnd()) {
        const auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            stack.append(xml.name().toString());
            if (stack.size() == 2 && stack[1] == u"Login")
                w.salt = xml.attributes().value(QLatin1String("PasswordSalt")).toString();
            if (stack.size() == 3 && stack[1] == u"URLs" && stack[2] == u"Home") {
                const QUrl url(xml.readElementText().trimmed());
                // readElementText consumes Home's end tag, so no EndElement arrives for it.
                // Popping here keeps the stack in step with the document.
                stack.removeLast();
                if (url.isValid() && QHostAddress(url.host()).isLoopback()) w.port = quint16(url.port(80));
            }
        } else if (tok == QXmlStreamReader::EndElement && !stack.isEmpty()) {
            // The emptiness guard keeps a stray end token from popping an empty list.
            stack.removeLast();
        }
    }
    return w;
}

// Adds each comma-separated code to out. Empty pieces are skipped, so "1,,2" and a trailing comma
// are accepted. The first piece that is not a number up to 65535 fails the whole list, but codes
// before it have already been inserted.
static bool parseCodes(const QString& text, QSet<uint16_t>& out)
{
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint v = part.trimmed().toUInt(&ok);
        if (!ok || v > 65535) return false;
        out.insert(uint16_t(v));
    }
    return true;
}

// Only options that are set override what opt arrives with. The exceptions are port, dbPath,
// passwordSalt, webEnabled and webPort, which are always assigned. Returns false on a parse error,
// on an out-of-range value, or for --help. For --help, message gets the help text and *helpOnly is
// true; otherwise message gets the reason.
bool parseOptions(const QStringList& args, const QString& programDir, ServerOptions& opt, QString* message, bool* helpOnly)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Demo quote server: a deterministic market that speaks the quote protocol."));
    p.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (default: the first SrvAddr port of config.xml beside the program, else %1).").arg(kDefaultPort), QStringLiteral("N"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("ADDR"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database of accounts and groups (default demo-server.db beside the program)."), QStringLiteral("FILE"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("config.xml to read the port from (default: beside the program)."), QStringLiteral("FILE"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Market seed (default 20240601)."), QStringLiteral("N"));
    const QCommandLineOption secs(QStringLiteral("securities"), QStringLiteral("Number of securities (default 4200, at least 300)."), QStringLiteral("N"));
    const QCommandLineOption clock(QStringLiteral("clock"), QStringLiteral("auto (default: real while the exchanges trade, else a looping replay of the latest trading day, one market minute every 2 s) | real | replay=SPEED | at=YYYY-MM-DDTHH:MM (China time)."), QStringLiteral("MODE"));
    const QCommandLineOption pushMs(QStringLiteral("push-ms"), QStringLiteral("Push cadence in milliseconds (default 1000)."), QStringLiteral("MS"));
    const QCommandLineOption control(QStringLiteral("control-port"), QStringLiteral("Loopback control port for fault switches (0 = any free port)."), QStringLiteral("N"));
    const QCommandLineOption drop(QStringLiteral("drop"), QStringLiteral("Answer nothing to these commands (comma list)."), QStringLiteral("CMDS"));
    const QCommandLineOption error(QStringLiteral("error"), QStringLiteral("Answer these commands with 32770 (comma list)."), QStringLiteral("CMDS"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Delay the answers of a command: CMD:MS (repeatable)."), QStringLiteral("CMD:MS"));
    const QCommandLineOption disc(QStringLiteral("disconnect-after"), QStringLiteral("Close each connection after SECS seconds."), QStringLiteral("SECS"));
    // A default-constructed ServerLimits supplies the defaults printed in the help text, so the
    // help shows the struct's own values.
    const ServerLimits defaults;
    const QCommandLineOption maxConn(QStringLiteral("max-connections"), QStringLiteral("Connections in total (default %1).").arg(defaults.maxConnections), QStringLiteral("N"));
    const QCommandLineOption maxPer(QStringLiteral("max-per-address"), QStringLiteral("Connections from one address (default %1).").arg(defaults.maxPerAddress), QStringLiteral("N"));
    const QCommandLineOption maxUnsent(QStringLiteral("max-unsent-kb"), QStringLiteral("Unsent kilobytes after which a client is dropped (default %1).").arg(defaults.maxUnsentBytes / 1024), QStringLiteral("KB"));
    const QCommandLineOption frameTo(QStringLiteral("request-timeout-ms"), QStringLiteral("Time to complete a started request (default %1).").arg(defaults.frameTimeoutMs), QStringLiteral("MS"));
    const QCommandLineOption web(QStringLiteral("web-port"), QStringLiteral("Port of the web side (default: the port of the Home address of config.xml when it is a loopback address, else none; 0 = any free port)."), QStringLiteral("N"));
    const QCommandLineOption noWeb(QStringLiteral("no-web"), QStringLiteral("Serve no web side."));
    const QCommandLineOption idleTo(QStringLiteral("idle-timeout-s"), QStringLiteral("Time a connection without login, subscription or request is kept (default %1).").arg(defaults.idleTimeoutMs / 1000), QStringLiteral("SECS"));
    const QCommandLineOption updateDir(QStringLiteral("update-dir"), QStringLiteral("Release folder offered to the updater (scripts/make-release.sh writes one)."), QStringLiteral("DIR"));
    p.addOptions({port, listen, db, config, seed, secs, clock, pushMs, control, drop, error, delay, disc, maxConn, maxPer, maxUnsent, frameTo, idleTo, web, noWeb, updateDir});
    if (!p.parse(args)) {
        if (message) *message = p.errorText();
        return false;
    }
    // Parse errors are reported before help is considered, so --help combined with an unknown
    // option yields the error text.
    if (p.isSet(QStringLiteral("help"))) {
        if (message) *message = p.helpText();
        if (helpOnly) *helpOnly = true;
        return false;
    }
    // Parses the option value as an unsigned 64-bit number and accepts lo..hi inclusive. For
    // example, --push-ms 10 fails with "--push-ms: a number from 20 to 600000 expected", built
    // from the option's first name.
    auto number = [&](const QCommandLineOption& o, qulonglong lo, qulonglong hi, qulonglong* v) {
        bool ok = false;
        *v = p.value(o).toULongLong(&ok);
        if (!ok || *v < lo || *v > hi) {
            if (message) *message = QStringLiteral("--%1: a number from %2 to %3 expected").arg(o.names().first()).arg(lo).arg(hi);
            return false;
        }
        return true;
    };
    qulonglong v = 0;
    if (p.isSet(port)) {
        if (!number(port, 1, 65535, &v)) return false;
        opt.port = quint16(v);
    } else {
        // --config moves the file for both lookups: the port here and the web side below.
        const QString cfg = p.isSet(config) ? p.value(config) : QDir(programDir).filePath(QStringLiteral("config.xml"));
        opt.port = configuredPort(cfg);
        // configuredPort returns 0 for no usable port, which selects kDefaultPort.
        if (!opt.port) opt.port = kDefaultPort;
    }
    {
        const QString cfg = p.isSet(config) ? p.value(config) : QDir(programDir).filePath(QStringLiteral("config.xml"));
        const ConfiguredWeb w = configuredWeb(cfg);
        opt.passwordSalt = w.salt;
        // The web side is on only when config.xml names a loopback Home port. --web-port turns it
        // on with the given port, where 0 means any free port. --no-web is applied last, so it
        // wins over both.
        opt.webEnabled = w.port != 0;
        opt.webPort = w.port;
        if (p.isSet(web)) {
            if (!number(web, 0, 65535, &v)) return false;
            opt.webEnabled = true;
            opt.webPort = quint16(v);
        }
        if (p.isSet(noWeb)) opt.webEnabled = false;
    }
    if (p.isSet(updateDir)) opt.updateDir = p.value(updateDir);
    if (p.isSet(listen)) {
        // When --listen is absent, opt.address keeps whatever value it arrived with.
        if (!opt.address.setAddress(p.value(listen))) {
            if (message) *message = QStringLiteral("--listen: not an address");
            return false;
        }
    }
    opt.dbPath = p.isSet(db) ? p.value(db) : QDir(programDir).filePath(QStringLiteral("demo-server.db"));
    if (p.isSet(seed)) {
        // The seed accepts the full unsigned 64-bit range.
        if (!number(seed, 0, ~0ull, &v)) return false;
        opt.market.seed = v;
    }
    if (p.isSet(secs)) {
        if (!number(secs, 300, 30000, &v)) return false;
        opt.market.securities = int(v);
    }
    if (p.isSet(clock)) opt.clock = p.value(clock);
    if (p.isSet(pushMs)) {
        if (!number(pushMs, 20, 600000, &v)) return false;
        opt.pushMs = int(v);
    }
    if (p.isSet(control)) {
        if (!number(control, 0, 65535, &v)) return false;
        opt.controlPort = quint16(v);
        // The control port is enabled only when given; 0 asks for any free port.
        opt.controlPortEnabled = true;
    }
    if (p.isSet(drop) && !parseCodes(p.value(drop), opt.faults.drop)) {
        if (message) *message = QStringLiteral("--drop: comma list of command codes expected");
        return false;
    }
    if (p.isSet(error) && !parseCodes(p.value(error), opt.faults.error)) {
        if (message) *message = QStringLiteral("--error: comma list of command codes expected");
        return false;
    }
    // Each --delay adds one CMD:MS pair. A value that does not split into exactly two parts on
    // ':', such as "5:10:2", is rejected.
    for (const QString& d : p.values(delay)) {
        const QStringList kv = d.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        // When the split does not give two parts, both ok flags stay false, so the check below
        // rejects the value.
        const uint c = kv.size() == 2 ? kv[0].toUInt(&ok1) : 0;
        const int ms = kv.size() == 2 ? kv[1].toInt(&ok2) : 0;
        if (!ok1 || !ok2 || c > 65535 || ms < 0 || ms > 600000) {
            if (message) *message = QStringLiteral("--delay: CMD:MS expected");
            return false;
        }
        opt.faults.delayMs.insert(uint16_t(c), ms);
    }
    if (p.isSet(disc)) {
        if (!number(disc, 0, 86400, &v)) return false;
        opt.faults.disconnectAfterSecs = int(v);
    }
    if (p.isSet(maxConn)) {
        if (!number(maxConn, 1, 1000000, &v)) return false;
        opt.limits.maxConnections = int(v);
    }
    if (p.isSet(maxPer)) {
        if (!number(maxPer, 1, 1000000, &v)) return false;
        opt.limits.maxPerAddress = int(v);
    }
    if (p.isSet(maxUnsent)) {
        // The limit is given in kilobytes and stored in bytes. The range is 64 KB to 4*1024*1024
        // KB (4 GB), so the multiplication is done in qint64.
        if (!number(maxUnsent, 64, 4 * 1024 * 1024, &v)) return false;
        opt.limits.maxUnsentBytes = qint64(v) * 1024;
    }
    if (p.isSet(frameTo)) {
        if (!number(frameTo, 100, 600000, &v)) return false;
        opt.limits.frameTimeoutMs = int(v);
    }
    if (p.isSet(idleTo)) {
        if (!number(idleTo, 1, 86400, &v)) return false;
        // Seconds are converted to milliseconds; the 86400 s maximum gives 86,400,000, which fits
        // in int.
        opt.limits.idleTimeoutMs = int(v) * 1000;
    }
    return true;
}

}  // namespace demo
