// The K-line view at 1920x1080 as it lays itself out, with its default
// panes (candles and MA, one assistant pane) and 6,000 day bars loaded:
// a full redraw of the panes and the date axis (about 2,000 and 200 bars
// shown), one crosshair move, the indicator values of every pane, and a
// push: the last bar moves, so the view takes the bars again, recomputes
// the indicators and redraws, as a quote push makes it do.
// Has its own main() for the application object.
#include "GuiBenchMain.h"
#include "BenchBars.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "model/Commodity.h"
#include "shell/frames/ShellServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTotal = 6000;

struct View {
    TZBInterface zb{QStringLiteral(INDICATOR_XML)};
    TExcInfo exc;
    TCommodity cmdt;
    std::unique_ptr<TShellServicesScope> services;
    TKLineGraphicsFrame* view = nullptr;

    // The view zoomed until about `drawn` bars show (as far as its levels go).
    explicit View(int drawn)
    {
        exc.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
        cmdt.setExcInfo(&exc);
        cmdt.set_mstrName(QStringLiteral("浦发银行"));
        cmdt.set_meCommType(ctSTOCK);
        cmdt.set_mbyPrec(2);
        cmdt.set_msNew(10);
        cmdt.set_msLastClose(10);
        cmdt.mSetKLineAry(kline::kPeriodDay, benchbars::waveBars(kTotal));
        TShellServices s;
        s.mIndEngine = &zb;
        services = std::make_unique<TShellServicesScope>(s);
        TKLineGraphicsFrame::SetScreenWidth(1920);
        view = TQxBaseFrame::mMake<TKLineGraphicsFrame>(nullptr);
        view->resize(1920, 1080);
        view->show();
        view->mSetKLineType(kline::kPeriodDay);
        view->mAssignCommodity(&cmdt);
        for (int k = 0; k < 40 && view->mGeometry.miDrawnBars != drawn; ++k) {
            const int before = view->mGeometry.miDrawnBars;
            view->mSetBarSpaceZoom(before < drawn);
            const int after = view->mGeometry.miDrawnBars;
            if (after == before) break;
            if ((before < drawn) != (after < drawn)) {             // crossed: keep the nearer level
                if (std::abs(before - drawn) < std::abs(after - drawn)) view->mSetBarSpaceZoom(before >= drawn);
                break;
            }
        }
    }
    ~View() { TQxBaseFrame::mFree(view); }

    void redraw()
    {
        for (int i = 0; i < 3; ++i) {
            if (!view->mPaneVisible[size_t(i)]) continue;
            view->mASGraphics[size_t(i)]->mScaleBeforeDraw();
            view->mASGraphics[size_t(i)]->mDraw();
        }
        view->mASTimeGraphics->mDraw();
    }
    void counters(benchmark::State& state) const
    {
        state.counters["drawn_bars"] = view->mGeometry.miDrawnBars;
        state.counters["main_pane_h"] = view->mASGraphics[0]->Height();
        state.counters["pane_w"] = view->mASGraphics[0]->Width();
        int panes = 0;
        for (bool v : view->mPaneVisible) panes += v;
        state.counters["panes"] = panes;
    }
};

void BM_KChartFullRedraw(benchmark::State& state)
{
    View v(int(state.range(0)));
    for (auto _ : state) {
        v.redraw();
        benchmark::DoNotOptimize(v.view->mASGraphics[0]->mBitmap.constBits());
    }
    v.counters(state);
}
BENCHMARK(BM_KChartFullRedraw)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_KChartCrosshairMove(benchmark::State& state)
{
    View v(2000);
    int n = 0;
    for (auto _ : state) v.view->mSetCrossBar((n++ * 37) % v.view->mGeometry.miDrawnBars);
    v.counters(state);
}
BENCHMARK(BM_KChartCrosshairMove)->Unit(benchmark::kMicrosecond);

// For comparison: the indicator values of the shown panes after new bars.
void BM_KChartIndicatorValues(benchmark::State& state)
{
    View v(2000);
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            if (v.view->mPaneVisible[size_t(i)]) v.view->mASGraphics[size_t(i)]->mCalcAllIndVal();
    v.counters(state);
}
BENCHMARK(BM_KChartIndicatorValues)->Unit(benchmark::kMillisecond);

// A push: the newest bar takes a new close, high and volume, and the view
// answers as it does to a pushed bar (bars taken again, indicators
// recomputed, panes redrawn).
void BM_KChartPushLastBar(benchmark::State& state)
{
    View v(2000);
    int n = 0;
    for (auto _ : state) {
        TKLineInfo& b = v.cmdt.mpKLineArys[size_t(kline::kPeriodDay)].back();
        b.msClose = float(10 + (++n % 7) * 0.01);
        b.msHigh = std::max(b.msHigh, b.msClose);
        b.msLow = std::min(b.msLow, b.msClose);
        b.mi64Volume += 100;
        v.view->mDispKLineInfo(&v.cmdt, krtDynaOver);
        benchmark::DoNotOptimize(v.view->mASGraphics[0]->mBitmap.constBits());
    }
    v.counters(state);
}
BENCHMARK(BM_KChartPushLastBar)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN(QApplication)
