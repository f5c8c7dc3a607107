// The live price list: one pushed window of 180 rows applied to the page
// (cell texts, flash marks, a fading step) and the visible rows repainted,
// and the repaint alone. Every push brings fresh values as a market does:
// each price takes a random step of a few ticks (new highs and lows), volume
// and amount grow, so the texts are new and their glyphs drawn (goal: 2 ms
// for a push applied and repainted). Has its own application object (offscreen).
#include "BenchListPage.h"
#include "lists/pages/PriceListFrame.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kSecurities = 5000;
constexpr int kWindow = 180;
constexpr int kScreenRows = 40;

struct Setup {
    benchlists::TBenchMarket market{"bench_pricelist", kSecurities,
                                    [](int i) { return QStringLiteral("浦发银行%1").arg(i % 100); },
                                    {fidXH, fidName, fidCode, fidXJ, fidZhangFu, fidZhangDie, fidZLJLR, fidZhangSu,
                                     fidXS, fidZongShou, fidLB, fidHSL, fidZE, fidZuoShou, fidJK, fidZG, fidZuiDi,
                                     fidJJ, fidZhenFu, fidWBuyJ}};

    Setup()
    {
        frame = TQxBaseFrame::mMake<TPriceListFrame>(nullptr);
        frame->resize(1600, plpage::kHeaderHeight + kScreenRows * plpage::kRowHeight + 24);
        frame->show();
        for (int i = 0; i < kWindow; ++i) {
            TCommodity* c = market.comm(i);
            c->set_msOpen(10.0f);
            c->set_msHigh(10.5f);
            c->set_msLow(9.5f);
            c->set_mi64Volume(100000 + i);
            c->set_mi64Amount(100000000 + i);
            c->set_msNew(10.0f + float(i % 50) / 100);
            window.append(c);
        }
        frame->mwReqID = 5;
    }
    // Fresh values for the whole window: a random walk of whole ticks per
    // security (the same on every run), trades adding volume and amount.
    void move()
    {
        for (int i = 0; i < window.size(); ++i) {
            TCommodity* c = window[i];
            seed = seed * 1664525u + 1013904223u;
            const int ticks = int(seed >> 29) - 3;                  // -3 .. +4
            const float price = std::max(0.01f, std::round((c->msNew() + ticks * 0.01f) * 100) / 100);
            const int64_t traded = 100 + int64_t((seed >> 12) % 5000);
            c->set_msNew(price);
            c->set_msHigh(std::max(c->msHigh(), price));
            c->set_msLow(std::min(c->msLow(), price));
            c->set_mi64Volume(c->mi64Volume() + traded);
            c->set_mi64Amount(c->mi64Amount() + int64_t(double(traded) * price * 100));
        }
    }
    uint32_t seed = 12345;
    TPriceListFrame* frame = nullptr;
    QList<TCommodity*> window;
};

Setup& setup() { return benchlists::once<Setup>(); }

void BM_PushedWindowApplyAndRepaint(benchmark::State& state)
{
    Setup& s = setup();
    QPixmap target(s.frame->Grid()->size());
    s.move();
    s.frame->mDispPriceList(s.window, 5, kSecurities, 0, kWindow, -1, -1);
    for (auto _ : state) {
        s.move();
        s.frame->mDispPriceList(s.window, 5, kSecurities, 0, kWindow, -1, -1);
        s.frame->Grid()->render(&target);
    }
    state.counters["visible_rows"] = s.frame->miGridRowCapa;
    state.counters["columns"] = s.frame->ColCount();
    state.SetLabel("goal 2 ms");
}
BENCHMARK(BM_PushedWindowApplyAndRepaint)->Unit(benchmark::kMillisecond);

void BM_RepaintVisibleRows(benchmark::State& state)
{
    Setup& s = setup();
    QPixmap target(s.frame->Grid()->size());
    s.frame->mDispPriceList(s.window, 5, kSecurities, 0, kWindow, -1, -1);
    for (auto _ : state) s.frame->Grid()->render(&target);
}
BENCHMARK(BM_RepaintVisibleRows)->Unit(benchmark::kMillisecond);

}  // namespace
