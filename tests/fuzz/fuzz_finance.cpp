// The finance file ("Finance/full.FIN") read and merged into the securities.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cache::FinanceFile file = cache::readFinanceFile(fuzz::bytes(data, size));
    for (const TBASIC_FINANCE& r : file.records) (void)cache::financeFullCode(r);
    TSecurityRegistry reg;
    fuzz::fillSample(reg);
    (void)reg.mLoadFinance(file);
    return 0;
}
