// Shared set-up of the fuzz targets: a core application whose protected texts
// use a key of this process, and a small securities model (two exchanges,
// a few securities of each) for the readers that fill one.
#pragma once

#include "model/SecurityRegistry.h"
#include "model/VelupUtils.h"
#include "protocol/WireCodec.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "velmora-fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    new QCoreApplication(argc, argv);
    static QTemporaryDir keys;
    TVelupUtils::SetUseKeychain(false);
    TVelupUtils::SetKeyStoreDir(keys.path());
}

inline TExcInfo sampleExchange(int i, uint16_t prefix)
{
    TExcInfo e;
    e.miExc = i;
    e.mwPrefix = prefix;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{TTimeFrag{930, 1130}, TTimeFrag{1300, 1500}}}};
    e.mcDate = 20251211;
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

// SH: 000001 (index), 600000, 600036, 510050 (fund); SZ: 399001 (index),
// 000001, 000002, 300750.
inline QList<TCODE_RECORD> sampleCodes(int exc)
{
    if (exc == 0)
        return {sampleCode("000001", ctINDEX, 300000), sampleCode("600000", ctSTOCK, 1000),
                sampleCode("600036", ctSTOCK, 3500), sampleCode("510050", ctETF, 2800)};
    return {sampleCode("399001", ctINDEX, 1000000), sampleCode("000001", ctSTOCK, 1200),
            sampleCode("000002", ctSTOCK, 2000), sampleCode("300750", ctSTOCK, 20000)};
}

inline void fillSample(TSecurityRegistry& reg, bool withCodes = true)
{
    reg.mLoadMarketBase({sampleExchange(0, wire::kPrefixSH), sampleExchange(1, wire::kPrefixSZ)});
    if (!withCodes) return;
    reg.mLoadCodeTable(0, sampleCodes(0));
    reg.mLoadCodeTable(1, sampleCodes(1));
}

inline QByteArrayView bytes(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace fuzz
