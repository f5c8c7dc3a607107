// The K-line view at 1920x1080 as it lays itself out, with its default
// panes (candles and MA, one assistant pane) and 6,000 day bars loaded:
// a full redraw of the panes and the date axis (about 2,000 and 200 bars
// shown), one crosshair move, the indicator values of every pane, and a
// push: the last bar moves, so the view takes the bars again, recomputes
// the indicators and redraws, as a quote push makes it do.
// The user's drawings: 200 objects of every kind on the main pane's redraw,
// one rubber-band step of a line being drawn (the pane's image and the line
// over it, no indicator values), and the drawing file with 10,000 objects
// written and read.
// Has its own main() for the application object.
#include "GuiBenchMain.h"
#include "BenchBars.h"
#include "charts/kline/draw/DrawingDoc.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "model/Commodity.h"
#include "shell/frames/ShellServices.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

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

// Objects of every creatable kind spread over the drawn bars of the view's
// document.
void addDrawings(View& v, int ACount)
{
    static const int kinds[] = {1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26};
    TDODoc* all = v.view->mDODoc();
    TDrawingDoc* doc = all->mGetOrAddDoc(QStringLiteral("SH600000"), kline::kPeriodDay);
    doc->mSetParent(v.view->mASGraphics[0].get());
    const auto& bars = v.view->mCQKLDataAry;
    const int first = v.view->mGeometry.miFirstBar, drawn = v.view->mGeometry.miDrawnBars;
    for (int k = 0; k < ACount; ++k) {
        auto o = mNewDO(kinds[k % std::size(kinds)]);
        const int a = first + (k * 37) % std::max(1, drawn - 30);
        o->mmDateLeft = bars[size_t(a)].mTime;
        o->msVertLeft = bars[size_t(a)].msLow;
        o->mDateRight = bars[size_t(a + 5 + k % 20)].mTime;
        o->msVertRight = bars[size_t(a + 5 + k % 20)].msHigh;
        if (auto* t = dynamic_cast<TTextBox*>(o.get())) t->mSetText(QStringLiteral("突破"), QStringLiteral("Arial"), 12);
        doc->mAddItem(std::move(o));
    }
    v.view->mDOTool.mResetDODoc(QStringLiteral("SH600000"), kline::kPeriodDay);
}

// The main pane's full redraw with 0 or 200 drawings.
void BM_KChartMainRedrawDrawings(benchmark::State& state)
{
    View v(2000);
    addDrawings(v, int(state.range(0)));
    TAnalysisGraphics& main = *v.view->mASGraphics[0];
    for (auto _ : state) {
        main.mScaleBeforeDraw();
        main.mDraw();
        benchmark::DoNotOptimize(main.mBitmap.constBits());
    }
    v.counters(state);
    state.counters["objects"] = double(state.range(0));
    int shown = 0;
    if (const TDrawingDoc* doc = v.view->mDOTool.mDrawingDoc)
        for (int i = 0; i < doc->mCount(); ++i) shown += doc->mItem(i)->mbCreatedSucc;
    state.counters["shown"] = shown;
}
BENCHMARK(BM_KChartMainRedrawDrawings)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// One rubber-band step: the pointer moves, the line follows, and the pane
// paints its image with the line over it (as its paintEvent does).
void BM_KChartRubberBandStep(benchmark::State& state)
{
    View v(2000);
    addDrawings(v, 200);
    TAnalysisGraphics& main = *v.view->mASGraphics[0];
    TDOPaneTool& tool = v.view->mDOTool;
    tool.mTool = tdtLine;
    const QRect c = main.mCenterMainRect;
    tool.mLBtnDown(QPointF(c.left() + 100, c.top() + 100));
    QImage screen(main.Width(), main.Height(), QImage::Format_RGB32);
    int n = 0;
    for (auto _ : state) {
        ++n;
        tool.mMouseMove(QPointF(c.left() + 200 + n % 900, c.top() + 50 + n % 300));
        QPainter p(&screen);
        main.Paint(p);
        tool.mDrawActive(p);
    }
    tool.mLBtnUp(QPointF(c.left() + 300, c.top() + 300));
    v.counters(state);
}
BENCHMARK(BM_KChartRubberBandStep)->Unit(benchmark::kMicrosecond);

// 10,000 objects in 100 documents of two periods.
void fillFile(TDODoc& doc)
{
    for (int d = 0; d < 100; ++d) {
        TDrawingDoc* dd = doc.mGetOrAddDoc(QStringLiteral("SH6%1").arg(d, 5, 10, QLatin1Char('0')), d % 2 ? 7 : 8);
        for (int k = 0; k < 100; ++k) {
            auto o = mNewDO(k % 2 ? tdtLine : tdtFiboRange);
            o->mmDateLeft = 45000 + k;
            o->mDateRight = 45010 + k;
            o->msVertLeft = 10 + k * 0.01;
            o->msVertRight = 11 + k * 0.01;
            dd->mAddItem(std::move(o));
        }
    }
}

void BM_DrawingFileSave10k(benchmark::State& state)
{
    TDODoc doc;
    fillFile(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qxdcfg.dat"));
    for (auto _ : state) benchmark::DoNotOptimize(doc.mSaveToFile(path));
    state.counters["objects"] = doc.mObjectCount();
}
BENCHMARK(BM_DrawingFileSave10k)->Unit(benchmark::kMillisecond);

void BM_DrawingFileLoad10k(benchmark::State& state)
{
    TDODoc doc;
    fillFile(doc);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qxdcfg.dat"));
    doc.mSaveToFile(path);
    for (auto _ : state) {
        TDODoc read;
        benchmark::DoNotOptimize(read.mLoadFromFile(path));
    }
    state.counters["objects"] = doc.mObjectCount();
}
BENCHMARK(BM_DrawingFileLoad10k)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN(QApplication)
