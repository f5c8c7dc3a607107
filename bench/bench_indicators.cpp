// Indicator engine: every indicator of the shipped catalogue over 16,384
// bars, one benchmark per indicator and one for the whole catalogue.
#include "charts/kline/indicators/ZBInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kBars = 16384;

// A random walk around an index level, with day bars.
std::vector<TKLineInfo> makeBars(double level, uint32_t seed)
{
    std::vector<TKLineInfo> bars(kBars);
    uint32_t s = seed;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return double(s >> 8) / double(1u << 24);
    };
    double close = level;
    for (int i = 0; i < kBars; ++i) {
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

struct Fixture {
    TZBInterface engine{QStringLiteral(INDICATOR_XML)};
    std::vector<TKLineInfo> bars = makeBars(3000, 7);
    std::vector<TKLineInfo> index = makeBars(3200, 11);
    std::vector<TIndResult> results = std::vector<TIndResult>(size_t(engine.count()));  // one per drawer
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Indicator(benchmark::State& state, int which)
{
    Fixture& f = fixture();
    const TIndicator* ind = f.engine.at(which);
    for (auto _ : state) {
        TIndResult& r = f.results[size_t(which)];
        const TValidState st = f.engine.mGetIndValsEx(ind, 7, f.bars.data(), kBars, f.index.data(), kBars,
                                                       false, r, nullptr);
        if (st != indRight) state.SkipWithError("indicator refused");
        benchmark::DoNotOptimize(r.maRetVal.data());
    }
    state.SetLabel(ind->mstrIndName.toStdString());
}

void BM_WholeCatalogue(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int k = 0; k < f.engine.count(); ++k) {
            TIndResult& r = f.results[size_t(k)];
            f.engine.mGetIndValsEx(f.engine.at(k), 7, f.bars.data(), kBars, f.index.data(), kBars, false, r,
                                   nullptr);
            benchmark::DoNotOptimize(r.maRetVal.data());
        }
    }
    state.counters["indicators"] = f.engine.count();
}

// Registered before main runs: one benchmark per catalogue entry.
const bool registered = [] {
    Fixture& f = fixture();
    if (f.engine.count() == 0) std::fprintf(stderr, "no indicator catalogue at %s\n", INDICATOR_XML);
    for (int k = 0; k < f.engine.count(); ++k)
        benchmark::RegisterBenchmark(("BM_Indicator/" + std::to_string(k)).c_str(), BM_Indicator, k)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_WholeCatalogue", BM_WholeCatalogue)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
