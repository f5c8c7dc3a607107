// Indicator engine: every indicator of the shipped catalogue over 16,384
// bars, one benchmark per indicator and one for the whole catalogue.
#include "BenchBars.h"
#include "charts/kline/indicators/ZBInterface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Used both as the bar count and as the index bar count in every call, so each indicator sees
// 16,384 bars of the stock and of the index.
constexpr int kBars = 16384;

// The stock bars walk around 3000 (seed 7) and the index bars around 3200 (seed 11); `results`
// holds one buffer per catalogue position, so each indicator writes into its own result, reused on
// every run.
struct Fixture {
    TZBInterface engine{QStringLiteral(INDICATOR_XML)};
    std::vector<TKLineInfo> bars = benchbars::makeBars(kBars, 3000, 7);
    std::vector<TKLineInfo> index = benchbars::makeBars(kBars, 3200, 11);
    // Sized from `engine.count()`, so `engine` must stay declared before this member to be built
    // first.
    std::vector<TIndResult> results = std::vector<TIndResult>(size_t(engine.count()));  // one per drawer
};

// Built on the first call; the registration lambda below makes that call before main, so the
// catalogue is read once and shared by every benchmark.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Indicator(benchmark::State& state, int which)
{
    Fixture& f = fixture();
    // `which` comes from the registration loop, so it is always a valid catalogue position.
    const TIndicator* ind = f.engine.at(which);
    for (auto _ : state) {
        TIndResult& r = f.results[size_t(which)];
        const TValidState st = f.engine.mGetIndValsEx(ind, 7, f.bars.data(), kBars, f.index.data(), kBars,
                                                       false, r, nullptr);
        // Any state other than `indRight` marks this benchmark as failed rather than timing a
        // refused calculation.
        if (st != indRight) state.SkipWithError("indicator refused");
        benchmark::DoNotOptimize(r.maRetVal.data());
    }
    // Set after the loop so the output pairs the numeric name `BM_Indicator/k` with the
    // indicator's name.
    state.SetLabel(ind->mstrIndName.toStdString());
}

void BM_WholeCatalogue(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // The states are not checked here, so refused indicators still count toward the time.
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
    // With an empty catalogue no per-indicator benchmark is registered; the whole-catalogue one
    // still is, and it measures an empty loop.
    for (int k = 0; k < f.engine.count(); ++k)
        benchmark::RegisterBenchmark(("BM_Indicator/" + std::to_string(k)).c_str(), BM_Indicator, k)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_WholeCatalogue", BM_WholeCatalogue)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
