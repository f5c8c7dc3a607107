// One client's byte stream of trading requests (39001-39005) through the demo
// server's paper trading, cut into requests as the server cuts its socket
// input, against a small market and an in-memory database. The credential
// check accepts one fixed name and digest, so inputs can log in and trade.
#include "ServerFuzz.h"

#include "demo/PaperTrade.h"

#include <QCoreApplication>
#include <QSqlDatabase>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    const QString conn = QStringLiteral("fuzz-paper");
    {
        QSqlDatabase db = QSqlDatabase::contains(conn) ? QSqlDatabase::database(conn)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.close();
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) return 0;
    }
    demo::PaperTrade trade(fuzz::demoMarket(), conn, [](const QString& u, const QString& d, const QString&) {
        return uint8_t(u == QLatin1String("velmora") && d == QLatin1String("0123456789abcdef0123456789abcdef") ? 0 : 2);
    });
    if (!trade.open(nullptr)) return 0;
    // A body naming session 1 is given a real session of the fixed user.
    QByteArray out;
    fuzz::forEachRequest(data, size, [&](const TCMDHEAD& h, QByteArray body) {
        if (body.size() >= 8 && wire::ld64(reinterpret_cast<const uint8_t*>(body.constData())) == 1)
            wire::st64(reinterpret_cast<uint8_t*>(body.data()), trade.openSession(QStringLiteral("velmora")));
        out.clear();
        (void)trade.handle(h, body, out, QStringLiteral("127.0.0.1"));
        trade.onTick();
    });
    return 0;
}
