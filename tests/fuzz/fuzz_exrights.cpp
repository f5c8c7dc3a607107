// The ex-rights file ("Finance/full.PWR") read, merged into the securities,
// and each security's records applied to a year of day bars both ways.
#include "FuzzSupport.h"

#include "charts/kline/ExRights.h"

#include <vector>

namespace {

std::vector<TKLineInfo> sampleBars()
{
    std::vector<TKLineInfo> bars;
    const TDateTime first = kline::dateFromYmd(20241211);
    for (int d = 0; d < 365; d += 1) {
        TKLineInfo b;
        b.mTime = first + d;
        b.msOpen = 10.0f + float(d % 17) * 0.1f;
        b.msHigh = b.msOpen + 0.5f;
        b.msLow = b.msOpen - 0.5f;
        b.msClose = b.msOpen + 0.1f;
        b.msAvg = b.msOpen;
        b.mi64Volume = 1000 + d;
        b.mi64Amount = 10000 + d;
        bars.push_back(b);
    }
    return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once, then copied before each adjustment along with the records, so one call's changes
    // never feed into the next.
    static const std::vector<TKLineInfo> bars = sampleBars();
    const cache::PowerFile file = cache::readPowerFile(fuzz::bytes(data, size));
    TSecurityRegistry reg;
    fuzz::fillSample(reg);
    (void)reg.mLoadPower(file);
    for (const cache::PowerSecurity& s : file.securities) {
        (void)s.fullCode();
        for (TCQType mode : {ctFront, ctBack}) {
            std::vector<TKLineInfo> copy = bars;
            std::vector<TPower> powers = s.powers;
            (void)kline::adjustBars(copy, powers, mode, 0);
            // Fresh copies again for the second call, which passes a nonzero date instead of 0.
            copy = bars;
            powers = s.powers;
            (void)kline::adjustBars(copy, powers, mode, 20251211);
        }
    }
    return 0;
}
