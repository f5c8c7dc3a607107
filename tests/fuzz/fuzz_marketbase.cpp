// The market base file ("marketbase.dat", also the body of the 33002 answer):
// read, loaded into the securities model and given a code table, so that
// every exchange's trading times size the trend days of its securities.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cache::MarketBaseFile file = cache::readMarketBase(fuzz::bytes(data, size));
    (void)cache::statusText(file.status);
    TSecurityRegistry reg;
    reg.mLoadMarketBase(file.exchanges);
    for (int e = 0; e < int(file.exchanges.size()) && e < 4; ++e) {
        QList<TCODE_RECORD> codes = fuzz::sampleCodes(e % 2);
        for (int i = 0; i < codes.size(); ++i) codes[i].m_timeSet = uint8_t(i);
        reg.mLoadCodeTable(e, codes);
        (void)reg.mGetExcIndex(file.exchanges[e].mwPrefix);
    }
    return 0;
}
