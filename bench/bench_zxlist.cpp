// The watch-list page with a group of 500 members: showing the group (rows
// in member order, quotes asked, a screen painted), showing it sorted by a
// number field and by name (pinyin), and a push of the sorted group after
// every price moved (goal: 20 ms to show and sort). Has its own application
// object (offscreen).
#include "BenchListPage.h"
#include "lists/pages/ZXListFrame.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSecurities = 5000;
constexpr int kMembers = 500;
constexpr int kScreenRows = 40;

const char* const kNames[] = {"浦发银行", "平安银行", "万科", "长江电力", "贵州茅台", "中国平安", "招商银行", "格力电器"};

struct Setup {
    benchlists::TBenchMarket market{"bench_zxlist", kSecurities,
                                    [](int i) { return QString::fromUtf8(kNames[i % 8]) + QString::number(i % 97); },
                                    {fidXH, fidName, fidCode, fidXJ, fidZhangFu, fidZhangDie, fidZLJLR, fidZhangSu,
                                     fidXS, fidZongShou, fidLB, fidHSL, fidZE, fidZuoShou, fidJK, fidZG, fidZuiDi}};

    Setup()
    {
        TCusPlank g;
        g.miID = 0;
        g.mstrName = QStringLiteral("我的自选");
        // Spread over the table, so that the group's order is not the table's.
        for (int i = 0; i < kMembers; ++i) {
            const int n = (i * 7919) % kSecurities;
            TCommodity* c = market.comm(n);
            c->set_msNew(10.0f + float((i * 37) % 200) / 100);
            c->set_mi64Volume(100000 + i);
            g.mMembers.append(TZXMember{c->mstrFullCode(), 20261201, 10.0f, 0, 0, 0});
            members.append(c);
        }
        market.ds->FZXGs() = {g};
        frame = TQxBaseFrame::mMake<TZXListFrame>(nullptr);
        frame->resize(1600, plpage::kHeaderHeight + kScreenRows * plpage::kRowHeight + 24 + 14);
        frame->show();
    }
    void move()
    {
        for (TCommodity* c : members) {
            seed = seed * 1664525u + 1013904223u;
            c->set_msNew(std::max(0.01f, c->msNew() + (int(seed >> 29) - 3) * 0.01f));
        }
    }
    uint32_t seed = 12345;
    TZXListFrame* frame = nullptr;
    QList<TCommodity*> members;
};

Setup& setup() { return benchlists::once<Setup>(); }

void showAndPaint(TFieldID AField, TSortType AType, benchmark::State& state)
{
    Setup& s = setup();
    QPixmap target(s.frame->Grid()->size());
    for (auto _ : state) {
        s.frame->mSetList(0, AField, 0xFFFF, -1, AType);
        s.frame->Grid()->render(&target);
    }
    state.counters["rows"] = s.frame->RowCount() - 1;
    state.SetLabel("goal 20 ms");
}

void BM_ShowGroup500(benchmark::State& state) { showAndPaint(fidXH, stNoSort, state); }
BENCHMARK(BM_ShowGroup500)->Unit(benchmark::kMillisecond);

void BM_ShowGroup500SortedByChange(benchmark::State& state) { showAndPaint(fidZhangFu, stDescend, state); }
BENCHMARK(BM_ShowGroup500SortedByChange)->Unit(benchmark::kMillisecond);

void BM_ShowGroup500SortedByName(benchmark::State& state) { showAndPaint(fidName, stAscend, state); }
BENCHMARK(BM_ShowGroup500SortedByName)->Unit(benchmark::kMillisecond);

void BM_PushSortedGroup500(benchmark::State& state)
{
    Setup& s = setup();
    QPixmap target(s.frame->Grid()->size());
    s.frame->mSetList(0, fidZhangFu, 0xFFFF, -1, stDescend);
    for (auto _ : state) {
        s.move();
        s.frame->mDispZXList(0);
        s.frame->Grid()->render(&target);
    }
    state.SetLabel("goal 20 ms");
}
BENCHMARK(BM_PushSortedGroup500)->Unit(benchmark::kMillisecond);

}  // namespace
