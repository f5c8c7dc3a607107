// Deterministic day bars for the benchmarks, the same on every run: a random
// walk around an index level (indicators) and a smooth wave (charts).
#pragma once

#include "model/CommodityRecords.h"

#include <algorithm>
#include <cmath>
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

// A stock around 10 that swings in waves, with volume.
inline std::vector<TKLineInfo> waveBars(int count)
{
    std::vector<TKLineInfo> bars;
    double p = 10;
    for (int i = 0; i < count; ++i) {
        TKLineInfo b;
        b.mTime = 40000 + i * 1.4;
        b.msOpen = float(p);
        p *= 1 + 0.02 * std::sin(i * 0.37) * std::cos(i * 0.011);
        b.msClose = float(p);
        b.msHigh = float(std::max(b.msOpen, b.msClose) * 1.01);
        b.msLow = float(std::min(b.msOpen, b.msClose) * 0.99);
        b.mi64Volume = 100000 + (i * 7919) % 50000;
        b.mi64Amount = b.mi64Volume * 10;
        bars.push_back(b);
    }
    return bars;
}

} // namespace benchbars
