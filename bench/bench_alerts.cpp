// Price alerts: one evaluation round of 30 alerts (the most a user may set)
// on their securities' quotes, as every alert answer runs it. The prices
// swing across the thresholds so that conditions fire and notices merge.
#include "net/DataService.h"
#include "support/SampleRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Argument 1: the prices swing across every threshold each round (120
// notices); 0: a steady quote, the usual round, where nothing fires.
void BM_CheckThirtyAlerts(benchmark::State& state)
{
    const bool swing = state.range(0) != 0;
    int argc = 1;
    char name[] = "bench_alerts";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    TSecurityRegistry& reg = ds.mRegistry();
    reg.mLoadMarketBase({harness::sampleExchange(0, wire::kPrefixSH, 0)});
    QList<TCODE_RECORD> table;
    for (int i = 0; i < 30; ++i) {
        TCODE_RECORD r;
        r.m_code = QByteArray::number(600000 + i);
        r.m_name = QStringLiteral("证券%1").arg(i).toUtf8();
        r.m_type = ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_floatShares = 10000000;
        r.m_lastClose = 1000;
        table.append(r);
    }
    reg.mLoadCodeTable(0, table);
    QList<TCommodity*> comms;
    for (int i = 0; i < 30; ++i) {
        TPreAlertRecord a;
        a.mstrCode = QStringLiteral("SH%1").arg(600000 + i);
        a.mbHasPrice = a.mbHasRaiseUp = a.mbHasRaiseDown = a.mbHasChangeRate = true;
        a.msPrice = 10.2f;
        a.msRaiseUp = 1.5f;
        a.msRaiseDown = 1.5f;
        a.msChangeRate = 0.5f;
        ds.FPreAlerts().append(a);
        comms.append(reg.mGetCommByCode(a.mstrCode));
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool high = swing ? round % 2 != 0 : false;
        const float price = high ? 10.3f : 9.8f;   // across every threshold
        for (TCommodity* c : comms) {
            c->set_msNew(price);
            c->set_mTime(46000.0 + round / 86400.0);
            c->set_mi64Volume(high ? 80000 : 20000);
        }
        ++round;
        state.ResumeTiming();
        ds.mCheckPreAlerts();
        benchmark::DoNotOptimize(ds.mPreAlertNoticeArys().size());
    }
}
BENCHMARK(BM_CheckThirtyAlerts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
