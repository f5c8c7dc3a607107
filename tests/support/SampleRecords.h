// Plain records of a small market for tests that fill a securities model by
// hand: an exchange with the usual two trading fragments, a code-table entry
// with round figures and a table of numbered stocks.
#pragma once

#include "model/ExcInfo.h"
#include "model/CommodityTypes.h"
#include "protocol/WireRecords.h"

#include <QList>
#include <QString>

#include <functional>

namespace harness {

inline TExcInfo sampleExchange(int index, uint16_t prefix, uint32_t date)
{
    TExcInfo e;
    e.miExc = index;
    e.mwPrefix = prefix;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{TTimeFrag{930, 1130}, TTimeFrag{1300, 1500}}}};
    e.mcDate = date;
    return e;
}

inline TCODE_RECORD sampleCode(const char* code, TCommodityType type, uint32_t lastClose)
{
    TCODE_RECORD r;
    r.m_code = code;
    r.m_name = QByteArray("N") + code;
    r.m_type = uint8_t(type);
    r.m_prec = 2;
    r.m_volUnit = 100;
    r.m_floatShares = 1000000;
    r.m_totalShares = 2000000;
    r.m_lastClose = lastClose;
    return r;
}

// ACount stocks "600000", "600001", ... with two decimals, lots of 100 and
// a last close of 10.00; AName(i) names the i-th (default "股票<i>").
inline QList<TCODE_RECORD> sampleStocks(int ACount, const std::function<QString(int)>& AName = {})
{
    QList<TCODE_RECORD> table;
    table.reserve(ACount);
    for (int i = 0; i < ACount; ++i) {
        TCODE_RECORD r;
        r.m_code = QByteArray::number(600000 + i);
        r.m_name = (AName ? AName(i) : QStringLiteral("股票%1").arg(i)).toUtf8();
        r.m_type = ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_lastClose = 1000;
        table.append(r);
    }
    return table;
}

}  // namespace harness
