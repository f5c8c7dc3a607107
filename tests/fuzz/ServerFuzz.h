// Shared pieces of the demo server's fuzz targets: a small market at a fixed
// second, and a byte stream cut into requests as the server cuts its socket
// input (a body above the limit ends the stream, as it drops the client; a
// half-sent request waits for more, so it ends the stream too).
#pragma once

#include "demo/Market.h"
#include "demo/Session.h"
#include "protocol/WireCodec.h"

#include <QByteArray>
#include <QDate>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline demo::Market& demoMarket()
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

template <class Fn>
void forEachRequest(const uint8_t* data, size_t size, Fn&& fn)
{
    size_t pos = 0;
    TCMDHEAD h;
    while (size - pos >= wire::kHeadSize) {
        h.m_wCmdType = wire::ld16(data + pos);
        h.m_wAttr = wire::ld16(data + pos + 2);
        h.m_nLen = wire::ld32(data + pos + 4);
        h.m_nExpandInfo = wire::ld32(data + pos + 8);
        if (h.m_nLen > demo::Session::kMaxRequestBody) break;
        if (size - pos - wire::kHeadSize < h.m_nLen) break;
        QByteArray body(reinterpret_cast<const char*>(data + pos + wire::kHeadSize), qsizetype(h.m_nLen));
        pos += wire::kHeadSize + h.m_nLen;
        fn(h, body);
    }
}

}  // namespace fuzz
