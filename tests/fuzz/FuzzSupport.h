// Shared set-up of the fuzz targets: a core application whose protected texts
// use a key of this process, and a small securities model (two exchanges,
// a few securities of each) for the readers that fill one.
#pragma once

#include "model/SecurityRegistry.h"
#include "model/VelupUtils.h"
#include "protocol/WireCodec.h"
#include "support/SampleRecords.h"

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

// SH: 000001 (index), 600000, 600036, 510050 (fund); SZ: 399001 (index),
// 000001, 000002, 300750.
inline QList<TCODE_RECORD> sampleCodes(int exc)
{
    if (exc == 0)
        return {harness::sampleCode("000001", ctINDEX, 300000), harness::sampleCode("600000", ctSTOCK, 1000),
                harness::sampleCode("600036", ctSTOCK, 3500), harness::sampleCode("510050", ctETF, 2800)};
    return {harness::sampleCode("399001", ctINDEX, 1000000), harness::sampleCode("000001", ctSTOCK, 1200),
            harness::sampleCode("000002", ctSTOCK, 2000), harness::sampleCode("300750", ctSTOCK, 20000)};
}

inline void fillSample(TSecurityRegistry& reg, bool withCodes = true)
{
    reg.mLoadMarketBase({harness::sampleExchange(0, wire::kPrefixSH, 20251211),
                         harness::sampleExchange(1, wire::kPrefixSZ, 20251211)});
    if (!withCodes) return;
    reg.mLoadCodeTable(0, sampleCodes(0));
    reg.mLoadCodeTable(1, sampleCodes(1));
}

inline QByteArrayView bytes(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace fuzz
