// The overview page at 1920x1080 against the in-process demo server: one
// round of all nine panels' answers applied (the three index charts' trends
// and quotes, the eight top-movers lists, the plate and futures pages, the
// watch-list group, the news rows) and the page repainted. Own main().
#include "shell/overview/OverviewPages.h"

#include "GuiBenchMain.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/Auth.h"
#include "support/PageHarness.h"
#include "web/DemoWeb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <QHostAddress>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

struct TOverviewRig {
    TOverviewRig()
    {
        // VELMORA_BENCH_SERVER=PORT:WEBPORT: a demo server running as its own
        // process (the idle figure is then the terminal's alone); else one in
        // this process, pushing every second as a live server does.
        const QStringList outside = qEnvironmentVariable("VELMORA_BENCH_SERVER").split(u':');
        if (outside.size() == 2) {
            term = std::make_unique<harness::GuestTerminal>(quint16(outside[0].toUInt()), quint16(outside[1].toUInt()));
        } else {
            server = std::make_unique<harness::DemoServerFixture>(400, QStringLiteral("at=2025-12-12T10:31"), 1000);
            site = std::make_unique<demo::DemoWeb>(server->server->market(), server->server->accounts(),
                                                   QString::fromLatin1(wire::kDefaultPasswordSalt));
            QString err;
            site->listen(QHostAddress::LocalHost, 0, &err);
            term = std::make_unique<harness::GuestTerminal>(server->server->port(), site->port());
        }
        ok = term->start();
        TCusPlank g;
        g.miID = 1;
        g.mstrName = QStringLiteral("我的自选");
        for (const TCommodity* c : *term->ds.mRegistry().mGetCommList(0))
            if (c->meCommType() == ctSTOCK && g.mMembers.size() < 30) {
                TZXMember m;
                m.mstrCode = c->mstrFullCode();
                g.mMembers.append(m);
            }
        term->ds.FZXGs() = {g};
        page = TQxBaseFrame::mMake<TIntegrateFrame>(nullptr);
        page->resize(1920, 1080);
        page->show();
        term->show(page);
        page->mSetRequest();
        ok = ok && harness::waitFor(
                       [&] {
                           return page->mSHMarketUpDown->mLists[3].size() == 10 &&
                                  page->mSZMarketUpDown->mLists[3].size() == 10 && page->mPlank->mList->RowObject(1) &&
                                  page->mFurture->mList->RowObject(1) && page->mZiXuan->mList->RowObject(1) &&
                                  page->mNews->mListView->ItemCount() > 0 && page->mOtherTrendGphs->mSelectCmdt &&
                                  page->mOtherTrendGphs->mSelectCmdt->miMinNum > 0;
                       },
                       10000);
        page->mStopData();   // the round below brings the answers, not the timers
    }
    ~TOverviewRig()
    {
        term->show(nullptr);
        TQxBaseFrame::mFree(page);
    }
    static QList<TCommodity*> rows(TPriceListFrame* f)
    {
        QList<TCommodity*> out;
        for (int r = 1; r < f->RowCount() && f->RowObject(r); ++r) out.append(f->RowObject(r));
        return out;
    }
    std::unique_ptr<harness::DemoServerFixture> server;
    std::unique_ptr<demo::DemoWeb> site;
    std::unique_ptr<harness::GuestTerminal> term;
    TIntegrateFrame* page = nullptr;
    bool ok = false;
};

// One rig for the program, kept past the application object's end.
TOverviewRig& theRig()
{
    static TOverviewRig* rig = new TOverviewRig;
    return *rig;
}

void BM_OverviewRound(benchmark::State& state)
{
    TOverviewRig& rig = theRig();
    if (!rig.ok) {
        state.SkipWithError("the overview did not fill");
        return;
    }
    TIntegrateFrame* p = rig.page;
    const TSecurityRegistry& reg = rig.term->ds.mRegistry();
    const int sh = reg.mGetExcIndex(wire::kPrefixSH), sz = reg.mGetExcIndex(wire::kPrefixSZ);
    const auto shLists = p->mSHMarketUpDown->mLists, szLists = p->mSZMarketUpDown->mLists;
    const QList<TCommodity*> plates = TOverviewRig::rows(p->mPlank->mList);
    const QList<TCommodity*> futures = TOverviewRig::rows(p->mFurture->mList);
    for (auto _ : state) {
        for (TTrendGphGroupsFrame* g : {p->mSHTrendGphs, p->mSZTrendGphs, p->mOtherTrendGphs}) {
            p->mDispTrendInfo(g->mSelectCmdt);
            p->mDispDynaInfo(g->mSelectCmdt);
        }
        for (int k = 0; k < 4; ++k) {
            p->mDispMarketUpDownInfo(uint16_t(sh * 100 + k + 1), shLists[size_t(k)]);
            p->mDispMarketUpDownInfo(uint16_t(sz * 100 + k + 1), szLists[size_t(k)]);
        }
        p->mDispPriceList(plates, p->mPlank->mList->mwReqID, uint16_t(p->mPlank->mList->RowCount() - 1), 0,
                          uint8_t(plates.size()), -1, -1);
        p->mDispPriceList(futures, p->mFurture->mList->mwReqID, uint16_t(p->mFurture->mList->RowCount() - 1), 0,
                          uint8_t(futures.size()), -1, -1);
        p->mDispZXList(0);
        p->mNews->mChoose(0);
        const QPixmap shot = p->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_OverviewRound)->Unit(benchmark::kMillisecond);

// The page open and idle for ten seconds with its timers and the server's
// pushes: the process's CPU time as a share of one core ("cpu_pct"). With
// the demo server in the same process this is an upper bound for the
// terminal alone (see VELMORA_BENCH_SERVER above).
void BM_OverviewIdleCpu(benchmark::State& state)
{
    TOverviewRig& rig = theRig();
    if (!rig.ok) {
        state.SkipWithError("the overview did not fill");
        return;
    }
    // Paint events of the page's widgets while idle ("paints_per_s").
    struct TPaintCount : QObject {
        QWidget* page = nullptr;
        int n = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType() && page->isAncestorOf(static_cast<QWidget*>(o))) ++n;
            return false;
        }
    } paints;
    paints.page = rig.page;
    for (auto _ : state) {
        rig.page->mSetRequest();
        QCoreApplication::instance()->installEventFilter(&paints);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer wall;
        wall.start();
        // An event loop that sleeps until something happens (processEvents
        // with a time limit would poll without waiting).
        QEventLoop idle;
        QTimer::singleShot(10000, &idle, &QEventLoop::quit);
        idle.exec();
        getrusage(RUSAGE_SELF, &after);
        auto us = [](const rusage& r) {
            return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
        };
        QCoreApplication::instance()->removeEventFilter(&paints);
        state.counters["cpu_pct"] = (us(after) - us(before)) / (double(wall.elapsed()) * 1000.0) * 100.0;
        state.counters["paints_per_s"] = double(paints.n) * 1000.0 / double(wall.elapsed());
        rig.page->mStopData();
    }
}
BENCHMARK(BM_OverviewIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_GUI_BENCHMARK_MAIN(QApplication)
