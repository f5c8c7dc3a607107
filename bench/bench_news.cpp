// The information strip and the fund-flow panel: a strip's fetch on
// loopback from the request to the rows shown (the demo server's feeds,
// alternating between two securities, warm), and one redraw of the
// fund-flow panel's two halves (sums, bars, pie and legend).
#include <benchmark/benchmark.h>

#include "support/PageHarness.h"

#include "model/Commodity.h"
#include "web/DemoWeb.h"
#include "web/FunTrendsFrame.h"
#include "web/MarketInfoFrame.h"

#include <QApplication>

#include <memory>

namespace {

struct StripBench {
    StripBench()
    {
        site = std::make_unique<demo::DemoWeb>(server.server->market(), nullptr, QString());
        QString err;
        site->listen(QHostAddress::LocalHost, 0, &err);
        term = std::make_unique<harness::GuestTerminal>(server.server->port(), site->port());
        term->start();
        for (TCommodity* c : *term->ds.mRegistry().mGetCommList(0)) {
            const demo::Security* s = server.server->market().find(c->mwExcPre(), c->mstrCode().toLatin1());
            if (c->meCommType() == ctSTOCK && s && s->gid % 11 != 4 && comms.size() < 2) comms << c;
        }
        strip = TQxBaseFrame::mMake<TMarketInfoFrame>();
        strip->resize(1200, 210);
    }
    ~StripBench() { TQxBaseFrame::mFree(strip); }
    bool show(TCommodity* c)
    {
        bool shown = false;
        auto conn = QObject::connect(strip, &TMarketInfoFrame::fetched, [&](int, bool ok) { shown = ok; });
        strip->mAssignCommodity(c);
        harness::waitFor([&] { return shown; }, 10000);
        QObject::disconnect(conn);
        return shown && strip->mRowCount() > 0;
    }
    harness::DemoServerFixture server;
    std::unique_ptr<demo::DemoWeb> site;
    std::unique_ptr<harness::GuestTerminal> term;
    QList<TCommodity*> comms;
    TMarketInfoFrame* strip = nullptr;
};

void BM_StripFetchToRows(benchmark::State& state)
{
    StripBench b;
    if (b.comms.size() < 2 || !b.show(b.comms[0]) || !b.show(b.comms[1])) {
        state.SkipWithError("no strip rows");
        return;
    }
    // Another security each time (the same one again shows the held rows).
    int i = 0;
    for (auto _ : state)
        if (!b.show(b.comms[i++ % 2])) state.SkipWithError("the rows did not come");
}
BENCHMARK(BM_StripFetchToRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_FundFlowRedraw(benchmark::State& state)
{
    TCommodity c;
    c.mSetDayStat(0, TSTKDayStat{123456789, {620, 380, 110}, {540, 310, 70}});
    for (int k = 1; k <= 3; ++k) c.mSetDayStat(k, TSTKDayStat{int64_t(k) * 987654321, {600, 400, 100}, {500, 300, 50}});
    TFunTrendsFrame f;
    f.resize(1000, 190);
    f.mAssignCommodity(&c);
    f.mStopData();
    int tab = 0;
    for (auto _ : state) f.mSelectTab(++tab % 4);   // the sums and both halves drawn anew
}
BENCHMARK(BM_FundFlowRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
