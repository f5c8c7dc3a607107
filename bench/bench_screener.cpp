// The screener's full-mode run: 5,000 stocks, a condition of every type
// 1-19 chosen, each keeping nearly every stock so that each row scans the
// whole list. "Filter" runs on values already taken; "TakeAndFilter" takes
// them from the securities first, as the page does for each run.
#include "model/Commodity.h"
#include "protocol/WireCodec.h"
#include "screener/StockSelecter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kStocks = 5000;

struct Fixture {
    std::vector<std::unique_ptr<TCommodity>> plates;
    std::vector<std::unique_ptr<TCommodity>> stocks;
    QList<TCommodity*> comms;
    QList<TScreenCondition> rows;

    Fixture()
    {
        for (int i = 0; i < 30; ++i) {
            plates.push_back(std::make_unique<TCommodity>());
            plates.back()->set_mstrName(QStringLiteral("板块%1").arg(i));
        }
        for (int i = 0; i < kStocks; ++i) {
            auto c = std::make_unique<TCommodity>();
            c->set_mstrCode(QString::number(600000 + i));
            c->set_mwVolUnit(100);
            c->set_mi64FloatIssued(500000 + i * 100);
            c->set_mi64TotalIssued(800000 + i * 100);
            c->set_msLastClose(10.0f + float(i % 50));
            c->set_msNew(10.2f + float(i % 50));
            c->mPlanks = {plates[size_t(i % 10)].get(), plates[size_t(10 + i % 10)].get(), plates[size_t(20 + i % 10)].get()};
            comms.append(c.get());
            stocks.push_back(std::move(c));
        }
        QStringList content;
        for (int i = 0; i < 30; ++i) content.append(QStringLiteral("板块%1").arg(i));
        for (int type = 1; type <= 19; ++type) {
            TScreenCondition r;
            r.mType = uint8_t(type);
            // The custom range of each type, wide open; an option without a
            // filter for the board and an index past the texts for the
            // plate types (one named plate would empty the list for the
            // rows after it).
            const int custom[] = {0, 9, 99, 99, 99, 6, 6, 5, 5, 6, 5, 5, 0, 4, 4, 0, 0, 7, 4, 5};
            r.mSelectedID = custom[type];
            r.msCustomMinValue = -1e12;
            r.msCustomMaxValue = 1e12;
            r.mContent = content;
            rows.append(r);
        }
    }
};

void BM_FullModeFilter(benchmark::State& state)
{
    Fixture f;
    const TScreenList whole = TQxStockSelecter::mSnapshot(f.comms);
    for (auto _ : state) {
        TScreenList work = whole;
        TQxStockSelecter::DoExcute(work, f.rows);
        benchmark::DoNotOptimize(work.size());
    }
}
BENCHMARK(BM_FullModeFilter)->Unit(benchmark::kMicrosecond);

void BM_FullModeTakeAndFilter(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        TScreenList work = TQxStockSelecter::mSnapshot(f.comms);
        TQxStockSelecter::DoExcute(work, f.rows);
        benchmark::DoNotOptimize(TQxStockSelecter::mCommodities(work).size());
    }
}
BENCHMARK(BM_FullModeTakeAndFilter)->Unit(benchmark::kMicrosecond);

}  // namespace
