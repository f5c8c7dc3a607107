// K-line analysis chart at 1920x1080: the three panes as the view sizes
// them (main pane with candles and MA, assistant panes MACD and KDJ, 20 %
// of the height each) and the date axis, 2,000 bars drawn out of 6,000.
// A full redraw (scale + draw) and one crosshair move (the title strips).
// Has its own main() for the application object.
#include "charts/kline/chart/ASTimeGraphics.h"
#include "charts/kline/chart/AnalysisGraphics.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "model/Commodity.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 1920 - 210;           // screen less the information panel
constexpr int kCentre = 1080 - 60;           // less the period, button and axis bars
constexpr int kAss = int(kCentre * 0.2);
constexpr int kMain = kCentre - 2 * kAss - 2 * 3;

struct Scene {
    TZBInterface zb{QStringLiteral(INDICATOR_XML)};
    TCommodity cmdt;
    std::vector<TKLineInfo> bars;
    TASBarGeometry geo;
    TASViewData view;
    TAnalysisGraphics main{true}, macd{false}, kdj{false};
    TASTimeGraphics axis;

    explicit Scene(int drawn)
    {
        cmdt.set_mstrName(QStringLiteral("浦发银行"));
        cmdt.set_meCommType(ctSTOCK);
        cmdt.set_mbyPrec(2);
        cmdt.set_msNew(10);
        cmdt.set_msLastClose(10);
        const int total = 6000;
        double p = 10;
        for (int i = 0; i < total; ++i) {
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
        // The view's geometry for `drawn` bars over the centre width.
        const double w = kWidth - 69;
        const double pitch = w / drawn;
        if (pitch <= 1.5) {
            geo.msBarSpace = 1;
            geo.msBarOffset = float(pitch);
        } else {
            geo.msBarSpace = float(pitch * 2 / 3);
            geo.msBarOffset = float(pitch / 3);
        }
        geo.miFirstBar = total - drawn;
        geo.miDrawnBars = drawn;
        view.mBars = &bars;
        view.mGeometry = &geo;
        view.miPeriod = 7;
        for (TAnalysisGraphics* g : {&main, &macd, &kdj}) {
            g->mSetIndEngine(&zb);
            g->mSetViewData(&view);
            g->AssignCommodity(&cmdt);
        }
        main.mAddIndInGph(ditKline, QString());
        main.mAddIndInGph(ditComm, QStringLiteral("MA"));
        macd.mAddIndInGph(ditComm, QStringLiteral("MACD"));
        kdj.mAddIndInGph(ditComm, QStringLiteral("KDJ"));
        main.SetSize(kWidth, kMain);
        macd.SetSize(kWidth, kAss);
        kdj.SetSize(kWidth, kAss);
        axis.SetSize(kWidth, 20);
        axis.AssignCommodity(&cmdt);
        axis.mSetViewData(&view);
        axis.mLinkGph = &main;
        for (TAnalysisGraphics* g : {&main, &macd, &kdj}) g->mCalcBeforeDraw();
    }

    void full()
    {
        for (TAnalysisGraphics* g : {&main, &macd, &kdj}) {
            g->mScaleBeforeDraw();
            g->mDraw();
        }
        axis.mDraw();
    }
};

void BM_KChartFullRedraw(benchmark::State& state)
{
    Scene s(int(state.range(0)));
    for (auto _ : state) {
        s.full();
        benchmark::DoNotOptimize(s.main.mBitmap.constBits());
    }
}
BENCHMARK(BM_KChartFullRedraw)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_KChartCrosshairMove(benchmark::State& state)
{
    Scene s(2000);
    s.full();
    int n = 0;
    for (auto _ : state) {
        s.geo.miBarIndex = (n++ * 37) % 2000;
        for (TAnalysisGraphics* g : {&s.main, &s.macd, &s.kdj}) g->mDrawTitle();
        benchmark::DoNotOptimize(s.main.mBitmap.constBits());
    }
}
BENCHMARK(BM_KChartCrosshairMove)->Unit(benchmark::kMicrosecond);

// For comparison: indicator values of the three panes after new bars.
void BM_KChartIndicatorValues(benchmark::State& state)
{
    Scene s(2000);
    for (auto _ : state)
        for (TAnalysisGraphics* g : {&s.main, &s.macd, &s.kdj}) g->mCalcAllIndVal();
}
BENCHMARK(BM_KChartIndicatorValues)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
