// The stock information panel, the chip distribution and the interval
// statistics: the distribution over 2,000 bars (it runs on every crosshair
// move of the K-line view), the statistics and one comparison over 10,000
// bars, and the panel's redraw after a pushed quote for the shown security. Has its
// own main() for the application object.
#include "GuiBenchMain.h"
#include "charts/kline/ChipDistribution.h"
#include "charts/kline/IntervalStats.h"
#include "model/Commodity.h"
#include "panels/info/StockInfoFrame.h"
#include "protocol/WireCodec.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Each step multiplies the price by 1 + 0.02·sin(0.37i)·cos(0.011i), so a bar moves at most 2%;
// high and low sit 3% around the open. Volume is 20,000 + (i·7919 mod 30,000), so it stays between
// 20,000 and 49,999; the amount is left unset.
std::vector<TKLineInfo> makeBars(int n)
{
    std::vector<TKLineInfo> bars;
    double price = 10;
    for (int i = 0; i < n; ++i) {
        price *= 1 + 0.02 * std::sin(i * 0.37) * std::cos(i * 0.011);
        TKLineInfo b;
        b.mTime = 40000 + i;
        b.msOpen = float(price);
        b.msHigh = float(price * 1.03);
        b.msLow = float(price * 0.97);
        b.msClose = float(price * 1.005);
        b.msAvg = float(price * 1.001);
        b.mi64Volume = 20000 + (i * 7919) % 30000;
        bars.push_back(b);
    }
    return bars;
}

void BM_ChipDistribution(benchmark::State& state)
{
    const std::vector<TKLineInfo> bars = makeBars(int(state.range(0)));
    chip::TInput in;
    in.mBars = bars.data();
    in.miCount = int(bars.size());
    // `miEnd` equal to the count takes the distribution up to the last bar.
    in.miEnd = in.miCount;
    in.mi64FloatIssued = 10000000;
    // The value range runs from 80% of the last bar's low to 120% of its high.
    in.msVMin = bars.back().msLow * 0.8;
    in.msVMax = bars.back().msHigh * 1.2;
    for (auto _ : state) {
        chip::TResult r = chip::Compute(in);
        benchmark::DoNotOptimize(r.maVals);
    }
}
BENCHMARK(BM_ChipDistribution)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_IntervalStats(benchmark::State& state)
{
    const std::vector<TKLineInfo> bars = makeBars(int(state.range(0)));
    // 0.625 day is 15 hours, so the copy stands for index bars stamped at 15:00 on the same days
    // as the stock bars.
    std::vector<TKLineInfo> index = bars;
    for (TKLineInfo& b : index) b.mTime += 0.625;   // day bars stamped 15:00
    const int last = int(bars.size()) - 1;
    for (auto _ : state) {
        // Both calls cover the whole series: `Calc` from bar 0 to the last, and `CompareRatio`
        // between the first and last bar times.
        const istat::TResult r = istat::Calc(bars, 0, last, 50000000);
        const auto cmp = istat::CompareRatio(index, 0, bars.front().mTime, bars.back().mTime, true);
        benchmark::DoNotOptimize(r.msAvgPrice);
        benchmark::DoNotOptimize(cmp);
    }
}
BENCHMARK(BM_IntervalStats)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PanelRedrawAfterQuote(benchmark::State& state)
{
    // Five book levels, matching the five bid and ask levels filled below.
    TExcInfo exc;
    exc.mwPrefix = wire::kPrefixSH;
    exc.mbyDynaBSNum = 5;
    TCommodity c;
    // `c` keeps the address of `exc`, which is declared first and so outlives it.
    c.setExcInfo(&exc);
    c.set_mwExcPre(wire::kPrefixSH);
    c.set_mstrCode(QStringLiteral("600000"));
    c.set_mstrName(QStringLiteral("浦发银行"));
    c.set_meCommType(ctSTOCK);
    c.set_mbyPrec(2);
    c.set_msLastClose(10);
    c.set_mi64TotalIssued(1000000);
    c.set_mi64FloatIssued(800000);
    // Bids run from 10.00 down to 9.96 with volumes 100 to 500; asks run from 10.01 up to 10.05
    // with volumes 120 to 600.
    for (int i = 0; i < 5; ++i) {
        c.mSetBuyPrice(i, 10.0f - 0.01f * float(i));
        c.mSetBuyVol(i, uint32_t(100 * (i + 1)));
        c.mSetSellPrice(i, 10.01f + 0.01f * float(i));
        c.mSetSellVol(i, uint32_t(120 * (i + 1)));
    }
    // 200 trades, each one second apart (i/86400 of a day). Prices cycle through 10.00 to 10.06,
    // and the tag alternates, −1 for even i and 1 for odd i.
    for (int i = 0; i < 200; ++i) {
        TCJMXInfo t;
        t.m_time = 46000.4 + i / 86400.0;
        t.msPrice = 10.0f + 0.01f * float(i % 7);
        t.mcVolume = uint32_t(100 + i);
        t.miTag = i % 2 ? 1 : -1;
        c.CJMXAry.push_back(t);
    }
    // Made with `mMake` and released with `mFree` at the end, as a pair.
    auto* panel = TQxBaseFrame::mMake<TStockInfoFrame>(nullptr);
    panel->resize(250, 860);
    panel->mAssignCommodity(&c);
    int i = 0;
    for (auto _ : state) {
        // The last price cycles through 10.00 to 10.19 over 20 iterations, and the volume changes
        // every time, so each redraw sees a different quote.
        c.set_msNew(10.0f + 0.01f * float(i++ % 20));
        c.set_mi64Volume(100000 + i);
        panel->mDispDynaInfo(&c);
        benchmark::DoNotOptimize(panel->mBitmap.constBits());
    }
    TQxBaseFrame::mFree(panel);
}
BENCHMARK(BM_PanelRedrawAfterQuote)->Unit(benchmark::kMicrosecond);

}  // namespace

// The panel is a widget, so this main creates a QApplication rather than a QGuiApplication.
VELMORA_GUI_BENCHMARK_MAIN(QApplication)
