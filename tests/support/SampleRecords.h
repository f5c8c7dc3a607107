// Plain records of a small market for tests that fill a securities model by
// hand: an exchange with the usual two trading fragments and a code-table
// entry with round figures.
#pragma once

#include "model/ExcInfo.h"
#include "model/CommodityTypes.h"
#include "protocol/WireRecords.h"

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

}  // namespace harness
