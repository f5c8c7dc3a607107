// Trend chart drawing at 1920x1080: a full redraw for one and eight days
// with three overlays, and the update after one new minute.
#include "GuiBenchMain.h"
#include "charts/trend/TrendGraphics.h"
#include "model/Commodity.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// One main security and three overlays share one exchange and one trade time, which setup links
// into each by pointer, so a Scene must not be copied or moved.
struct Scene {
    TExcInfo exc;
    TTradeTime tt{{{930, 1130}, {1300, 1500}}};
    TCommodity main;
    std::array<TCommodity, 3> overlays;
    TTrendGraphics g;

    // Sizes MinAry to 241 entries per day and fills the first minutes: prices within 3% of the
    // close, averages within 1%, volumes 1000 to 5999.
    void setup(TCommodity& c, const QString& code, double close, int days, int minutes)
    {
        c.setExcInfo(&exc);
        c.setTradeTime(&tt);
        c.set_mwExcPre(18515);
        c.set_mstrCode(code);
        c.set_mstrName(QStringLiteral("证券") + code);
        c.set_meCommType(ctSTOCK);
        c.set_mbyPrec(2);
        c.set_msLastClose(float(close));
        c.set_msNew(float(close));
        c.MinAry.assign(size_t(days * 241), TMinInfo{});
        for (int d = 0; d < days; ++d) c.MinTimes.push_back(46000 + d);
        c.miTimeCount = c.miMinDays = days;
        c.miMinNum = minutes;
        for (int p = 0; p < minutes; ++p) {
            TMinInfo& m = c.MinAry[size_t(p)];
            m.msPrice = float(close * (1 + 0.03 * std::sin(p / 17.0)));
            m.msAvgPrice = float(close * (1 + 0.01 * std::sin(p / 40.0)));
            m.mcNewVol = uint32_t(1000 + (p * 7919) % 5000);
        }
    }

    explicit Scene(int days)
    {
        exc.mwPrefix = 18515;
        exc.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
        // The last 40 entries stay empty: 201 of 241 filled for one day, 1888 of 1928 for eight;
        // minuteUpdate appends new minutes into them.
        const int minutes = days * 241 - 40;
        setup(main, QStringLiteral("600000"), 10.0, days, minutes);
        for (size_t i = 0; i < overlays.size(); ++i)
            setup(overlays[i], QStringLiteral("60000%1").arg(i + 1), 5.0 * (i + 1), 1, 200);
        g.mbOverlying = true;
        g.mOverlyCommodities = {&overlays[0], &overlays[1], &overlays[2]};
        g.SetSize(1920, 1080);
        g.miDaysCount = uint8_t(days);
        g.AssignCommodity(&main);
        g.mCalcAllRects();
    }

    // A full redraw: offsets, pre-draw values, time points, then mDraw.
    void full()
    {
        g.mCalcXOffset();
        g.mCalcBeforeDraw();
        g.mCalcAllTimePoint();
        g.mDraw();
    }
};

void BM_TrendFullRedraw(benchmark::State& state)
{
    Scene s(int(state.range(0)));
    for (auto _ : state) {
        s.full();
        // Marks the bitmap as used so the drawing is not optimised away.
        benchmark::DoNotOptimize(s.g.mBitmap.constBits());
    }
}
BENCHMARK(BM_TrendFullRedraw)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The update after one pushed quote: the last minute's price and volume
// change, and every tenth quote opens a new minute. The chart redraws only
// the columns from the last minute on (mDrawDynUpdate).
void minuteUpdate(benchmark::State& state, bool whole)
{
    Scene s(int(state.range(0)));
    s.full();
    TCommodity& c = s.main;
    const int base = c.miMinNum;
    int n = 0;
    int64_t partial = 0;
    for (auto _ : state) {
        // After 40 new minutes (400 iterations) the array is full; the clock stops while the count
        // returns to base and the chart is redrawn in full.
        if (c.miMinNum >= int(c.MinAry.size())) {
            state.PauseTiming();
            c.miMinNum = base;
            s.full();
            state.ResumeTiming();
        }
        if (++n % 10 == 0) {
            // Every tenth iteration opens a minute as a copy of the previous one, then changes it
            // below.
            c.MinAry[size_t(c.miMinNum)] = c.MinAry[size_t(c.miMinNum - 1)];
            ++c.miMinNum;
        }
        TMinInfo& m = c.MinAry[size_t(c.miMinNum - 1)];
        // Price swings between 9.8 and 10.2; volume cycles from 1000 to 1900.
        m.msPrice = float(10.0 * (1 + 0.02 * std::sin(n / 3.0)));
        m.mcNewVol = uint32_t(1000 + (n % 10) * 100);
        s.g.mCalcBeforeDraw();
        // With whole set, the drawn state is invalidated before each update.
        if (whole) s.g.mInvalidateDrawn();
        s.g.mDrawDynUpdate();
        partial += s.g.mLastUpdateWasPartial() ? 1 : 0;
        benchmark::DoNotOptimize(s.g.mBitmap.constBits());
    }
    // kAvgIterations divides by the iteration count, so the counter is the share of partial
    // updates, e.g. 0.9 for nine of ten.
    state.counters["partial"] = benchmark::Counter(double(partial), benchmark::Counter::kAvgIterations);
}

void BM_TrendMinuteUpdate(benchmark::State& state) { minuteUpdate(state, false); }
BENCHMARK(BM_TrendMinuteUpdate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The same update with the moving layers redrawn whole, for comparison.
void BM_TrendMinuteUpdateWhole(benchmark::State& state) { minuteUpdate(state, true); }
BENCHMARK(BM_TrendMinuteUpdateWhole)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN(QGuiApplication)
