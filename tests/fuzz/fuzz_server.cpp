// One client's byte stream through the demo server's request handling: cut
// into requests as the server cuts its socket input (a body above the limit
// ends the stream, as it drops the client), each request handled by one
// session, then the session's pushes collected.
// The session has no account store: hashing passwords would make each run
// take a tenth of a second, and the store's own limits are tested directly.
#include "demo/Market.h"
#include "demo/Session.h"
#include "demo/Sorting.h"
#include "protocol/WireCodec.h"

#include <QDate>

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
    static demo::SortCache sortCache;
    demo::Session session(market(), nullptr, &sortCache);
    session.setPeer(QStringLiteral("127.0.0.1"));
    QList<QByteArray> out;
    size_t pos = 0;
    TCMDHEAD h;
    while (size - pos >= wire::kHeadSize) {
        h.m_wCmdType = wire::ld16(data + pos);
        h.m_wAttr = wire::ld16(data + pos + 2);
        h.m_nLen = wire::ld32(data + pos + 4);
        h.m_nExpandInfo = wire::ld32(data + pos + 8);
        if (h.m_nLen > demo::Session::kMaxRequestBody) break;
        if (size - pos - wire::kHeadSize < h.m_nLen) break;   // half-sent: waits for more
        const QByteArray body(reinterpret_cast<const char*>(data + pos + wire::kHeadSize), qsizetype(h.m_nLen));
        pos += wire::kHeadSize + h.m_nLen;
        out.clear();
        session.handle(h, body, out);
    }
    out.clear();
    session.collectPushes(out);
    return 0;
}
