// A cached code table ("CD/<prefix>.dat", also the records of the 33003
// answer) read and loaded into an exchange of the securities model.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cache::CodeTableFile file = cache::readCodeTable(fuzz::bytes(data, size));
    TSecurityRegistry reg;
    fuzz::fillSample(reg, false);
    reg.mLoadCodeTable(0, file.entries);
    reg.mApplyCodeTable(1, file.entries, true);
    for (const TCODE_RECORD& r : file.entries) (void)reg.mGetCommByCode(QString::fromLatin1("SH" + r.m_code));
    return 0;
}
