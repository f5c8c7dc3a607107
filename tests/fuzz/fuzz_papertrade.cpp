// One client's byte stream of trading requests (39001-39005) through the demo
// server's paper trading, cut into requests as the server cuts its socket
// input, against a small market and an in-memory database. The credential
// check accepts one fixed name and digest, so inputs can log in and trade.
#include "demo/Market.h"
#include "demo/PaperTrade.h"
#include "demo/Session.h"
#include "protocol/WireCodec.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>

#include <cstddef>
#include <cstdint>

namespace {

demo::Market& market()
{
    static demo::Market* m = [] {
        demo::MarketOptions o;
        o.seed = 5;
        o.securities = 120;
        auto* mk = new demo::Market(o);
        mk->startDay(QDate(2025, 12, 11));
        mk->setSecond(10 * 3600 + 31 * 60);
        return mk;
    }();
    return *m;
}

}  // namespace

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
    demo::PaperTrade trade(market(), conn, [](const QString& u, const QString& d, const QString&) {
        return uint8_t(u == QLatin1String("velmora") && d == QLatin1String("0123456789abcdef0123456789abcdef") ? 0 : 2);
    });
    if (!trade.open(nullptr)) return 0;
    // Session ids are random: the first session also answers to id 1.
    size_t pos = 0;
    TCMDHEAD h;
    QByteArray out;
    while (size - pos >= wire::kHeadSize) {
        h.m_wCmdType = wire::ld16(data + pos);
        h.m_wAttr = wire::ld16(data + pos + 2);
        h.m_nLen = wire::ld32(data + pos + 4);
        h.m_nExpandInfo = wire::ld32(data + pos + 8);
        if (h.m_nLen > demo::Session::kMaxRequestBody) break;
        if (size - pos - wire::kHeadSize < h.m_nLen) break;
        QByteArray body(reinterpret_cast<const char*>(data + pos + wire::kHeadSize), qsizetype(h.m_nLen));
        pos += wire::kHeadSize + h.m_nLen;
        // A body naming session 1 is given the real session of the fixed user.
        if (body.size() >= 8 && wire::ld64(reinterpret_cast<const uint8_t*>(body.constData())) == 1) {
            static uint64_t sid = 0;
            sid = trade.openSession(QStringLiteral("velmora"));
            wire::st64(reinterpret_cast<uint8_t*>(body.data()), sid);
        }
        out.clear();
        (void)trade.handle(h, body, out, QStringLiteral("127.0.0.1"));
        trade.onTick();
    }
    return 0;
}
