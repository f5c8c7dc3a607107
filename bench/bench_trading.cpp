// Simulated trading: the demo server matching 10,000 resting orders against
// one market tick of 4,200 securities (none of them crossing, so the figure
// is the scan that every tick pays), and the terminal recomputing its account
// totals for 200 positions from live prices.
#include "demo/Market.h"
#include "demo/PaperTrade.h"
#include "net/DataService.h"
#include "protocol/Requests.h"
#include "trading/MockTrade.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Creates the process's QCoreApplication on first use; argc and argv are static because Qt keeps
// referring to them for the application's lifetime.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_trading";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

void BM_MatchTick10000Orders(benchmark::State& state)
{
    ensureApp();
    demo::MarketOptions o;
    o.securities = 4200;
    demo::Market market(o);
    market.startDay(QDate(2025, 12, 12));
    // Seconds from midnight: 10*3600 + 31*60 = 37860, the market's 10:31.
    const int t0 = 10 * 3600 + 31 * 60;
    market.setSecond(t0);
    {
        // The connection is registered under the name PaperTrade is given below; the block drops
        // only this local handle, while the open in-memory SQLite database stays with the named
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-paper"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
    }
    demo::PaperTrade trade(market, QStringLiteral("bench-paper"), {});
    trade.open(nullptr);
    const uint64_t sid = trade.openSession(QStringLiteral("velmora"));
    wire::RequestBuffer b;
    QByteArray out;
    // Sends the request in b as its header plus the bytes after the fixed head, and returns the
    // reply's first byte, or -1 when there is no reply; the calls here ignore the result.
    auto ask = [&] {
        out.clear();
        trade.handle(b.head(), b.view().sliced(qsizetype(wire::kHeadSize)), out, QString());
        return out.isEmpty() ? -1 : int(uint8_t(out[0]));
    };
    // The join uses request id 1, so order ids start at 2 below.
    wire::buildMockJoinRequest(b, 1, int64_t(sid), 100000000LL * 10000);
    ask();
    // Buys resting at the limit-down price, spread over the stocks.
    std::vector<const demo::Security*> stocks;
    for (const demo::Security& s : market.securities())
        if (s.type != 0 && s.exc != demo::kExcPlate && s.downLimit) stocks.push_back(&s);
    uint32_t id = 2;
    // Round-robin over the stocks until 10,000 orders rest; the cap of 40,000 submissions ends the
    // loop even when orders are refused.
    for (int n = 0; trade.openOrderCount() < 10000 && n < 40000; ++n) {
        const demo::Security& s = *stocks[size_t(n) % stocks.size()];
        wire::buildMockSubmitRequest(b, id++, int64_t(sid), 0, QString::fromLatin1(s.fullCode()),
                                     uint32_t(demo::paper::priceUnits(s.downLimit, s.prec)), s.volUnit);
        ask();
    }
    int sec = t0;
    for (auto _ : state) {
        // Moving the clock is paused out of the timing, so only onTick is measured; 200 iterations
        // step the market from 37861 to 38060 seconds.
        state.PauseTiming();
        market.setSecond(++sec);   // the market moves: a new tick
        state.ResumeTiming();
        trade.onTick();
    }
    state.counters["orders"] = trade.openOrderCount();
    state.counters["securities"] = double(market.securities().size());
}
BENCHMARK(BM_MatchTick10000Orders)->Unit(benchmark::kMillisecond)->Iterations(200);

TExcInfo exchange()
{
    TExcInfo e;
    e.miExc = 0;
    e.mwPrefix = wire::kPrefixSH;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
    e.mcDate = 20251212;
    return e;
}

void BM_RecalcTotals200Positions(benchmark::State& state)
{
    ensureApp();
    QTemporaryDir dir;
    // A transport path that does not exist; the benchmark uses only the registry and the totals.
    TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    ds.mRegistry().mLoadMarketBase({exchange()});
    QList<TCODE_RECORD> codes;
    // Codes 600000 to 600999 with last closes of 1000 to 1499 units at precision 2; the positions
    // below use 600000 + 3*i, up to 600597, all inside this table.
    for (int i = 0; i < 1000; ++i) {
        TCODE_RECORD r;
        r.m_code = QByteArray::number(600000 + i);
        r.m_name = "S" + QByteArray::number(i);
        r.m_type = ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_lastClose = 1000 + uint32_t(i % 500);
        codes.append(r);
    }
    ds.mRegistry().mLoadCodeTable(0, codes);
    TMockTrade trade(&ds);
    QJsonArray rows;
    for (int i = 0; i < 200; ++i)
        rows.append(QJsonArray{QString::number(i + 1), QStringLiteral("SH%1").arg(600000 + i * 3), QStringLiteral("1000"),
                               QStringLiteral("1000"), QStringLiteral("105000")});
    trade.cdsStock.append(QJsonObject{{QStringLiteral("Fields"), QJsonArray{QStringLiteral("SerialNum"), QStringLiteral("StockCode"),
                                                                         QStringLiteral("TotalQty"), QStringLiteral("AvailableQty"),
                                                                         QStringLiteral("AverageCost")}},
                                      {QStringLiteral("Row"), rows}});
    // Cash is fixed, so each iteration recalculates the same 200 positions and the same balance.
    trade.AvailableAmount = 50000;
    for (auto _ : state) {
        trade.mRecalcTotals();
        benchmark::DoNotOptimize(trade.TotalAssets);
    }
    state.counters["positions"] = trade.cdsStock.rowCount();
}
BENCHMARK(BM_RecalcTotals200Positions)->Unit(benchmark::kMicrosecond);

}  // namespace
