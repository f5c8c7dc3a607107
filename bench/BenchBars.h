// Deterministic day bars for the indicator benchmarks: a random walk around
// an index level (a linear congruential generator, the same on every run).
#pragma once

#include "model/CommodityRecords.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace benchbars {

inline std::vector<TKLineInfo> makeBars(int count, double level, uint32_t seed)
{
    auto bars = std::vector<TKLineInfo>(size_t(count));
    uint32_t s = seed;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return double(s >> 8) / double(1u << 24);
    };
    double close = level;
    for (int i = 0; i < count; ++i) {
        TKLineInfo& b = bars[size_t(i)];
        const double open = close * (1 + (next() - 0.5) * 0.02);
        close = open * (1 + (next() - 0.5) * 0.04);
        b.mTime = 40000 + i;
        b.msOpen = float(open);
        b.msClose = float(close);
        b.msHigh = float(std::max(open, close) * (1 + next() * 0.01));
        b.msLow = float(std::min(open, close) * (1 - next() * 0.01));
        b.msAvg = float((open + close) / 2);
        b.mi64Volume = int64_t(1e6 + next() * 1e7);
        b.mi64Amount = int64_t(double(b.mi64Volume) * close);
    }
    return bars;
}

} // namespace benchbars
