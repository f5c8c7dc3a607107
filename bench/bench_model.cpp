// Securities model: applying decoded quotes to their securities, the lookup
// by full code, and loading a market of 5,000 securities (time and heap).
#include "model/SecurityRegistry.h"

#include "protocol/WireRecords.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

namespace {

// Split evenly: two exchanges of 2,500 securities each.
constexpr int kSecurities = 5000;

// Both exchanges carry volume and amount, five book levels, and the sessions 9:30–11:30 and
// 13:00–15:00.
TExcInfo exchange(uint16_t prefix)
{
    TExcInfo e;
    e.mwPrefix = prefix;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
    return e;
}

// Two code tables of 2,500 entries, as a cached file would hold them.
QList<TCODE_RECORD> codeTable(int first, int count)
{
    QList<TCODE_RECORD> t;
    t.reserve(count);
    for (int i = 0; i < count; ++i) {
        TCODE_RECORD r;
        // Codes are padded to six digits, so the table starting at 0 gives "000000", "000001" and
        // so on, while the one starting at 600000 is already six digits long.
        r.m_code = QByteArray::number(first + i).rightJustified(6, '0');
        r.m_name = QStringLiteral("证券%1").arg(first + i).toUtf8();
        r.m_pinyin = "ZQ" + QByteArray::number(i);
        // The first entry of each table is an index; the rest are stocks.
        r.m_type = i == 0 ? ctINDEX : ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_floatShares = 100000000 + i;
        r.m_totalShares = 300000000 + i;
        // With precision 2, last closes run from 1000 to 1899. The limits use integer division, so
        // 1000 gives 1100 and 900, and 1899 gives 2088 and 1709.
        r.m_lastClose = 1000 + uint32_t(i % 900);
        r.m_upLimit = r.m_lastClose * 11 / 10;
        r.m_downLimit = r.m_lastClose * 9 / 10;
        t.append(r);
    }
    return t;
}

// The market base is loaded first; tables 0 and 1 follow the SH, SZ order of the exchanges.
void loadMarket(TSecurityRegistry& reg)
{
    reg.mLoadMarketBase({exchange(wire::kPrefixSH), exchange(wire::kPrefixSZ)});
    reg.mLoadCodeTable(0, codeTable(600000, kSecurities / 2));
    reg.mLoadCodeTable(1, codeTable(0, kSecurities / 2));
}

// Three parallel vectors: the same position refers to the same security, its quote record and that
// record's encoded bytes.
struct Quotes {
    std::vector<TCommodity*> targets;
    std::vector<TDYNA_RECORD> records;
    std::vector<std::array<uint8_t, wire::kDynaRecordSize>> bytes;
};

// With seed 7, the new price is close + 0–49 units, the high is new + 5 and the low is close − 5.
// Bids step down from the new price and asks step up from new + 1, and each record is also encoded
// with its security's index flag.
Quotes makeQuotes(const TSecurityRegistry& reg)
{
    Quotes q;
    std::mt19937 rng(7);
    for (int exc = 0; exc < 2; ++exc)
        for (TCommodity* c : *reg.mGetCommList(exc)) {
            TDYNA_RECORD r;
            // The last close is taken back into integer price units, for example 10.00 becomes
            // 1000.
            const uint32_t close = uint32_t(std::lround(c->msLastClose() * 100));
            r.m_time = 1700000000 + rng() % 14400;
            r.m_open = close;
            r.m_new = close + rng() % 50;
            r.m_high = r.m_new + 5;
            r.m_low = close - 5;
            r.m_volume = 100000 + rng() % 100000;
            r.m_amount = r.m_volume * close;
            r.m_innerVolume = r.m_volume / 2;
            r.m_volRatio = 120;
            for (int i = 0; i < 5; ++i) {
                r.m_bidPrice[i] = r.m_new - uint32_t(i);
                r.m_askPrice[i] = r.m_new + 1 + uint32_t(i);
                r.m_bidVolume[i] = rng() % 10000;
                r.m_askVolume[i] = rng() % 10000;
            }
            q.targets.push_back(c);
            q.records.push_back(r);
            // Zeroed before encoding, so any bytes the encoder leaves alone stay 0.
            std::array<uint8_t, wire::kDynaRecordSize> b{};
            wire::encodeDyna(b.data(), isIndexType(c->meCommType()), r);
            q.bytes.push_back(b);
        }
    return q;
}

void BM_ApplyDecodedQuotes(benchmark::State& state)
{
    TSecurityRegistry reg;
    loadMarket(reg);
    const Quotes q = makeQuotes(reg);
    for (auto _ : state) {
        // The same records are applied on every iteration, so later rounds repeat an unchanged
        // quote.
        for (size_t i = 0; i < q.records.size(); ++i) q.targets[i]->mApplyDyna(q.records[i], true, true);
        // Makes the securities' writes count as observed, so the applied values are not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(q.records.size()));
}
BENCHMARK(BM_ApplyDecodedQuotes);

void BM_DecodeAndApplyQuotes(benchmark::State& state)
{
    TSecurityRegistry reg;
    loadMarket(reg);
    const Quotes q = makeQuotes(reg);
    for (auto _ : state) {
        // The same work as above plus decoding from bytes; the difference between the two
        // benchmarks is the cost of decoding.
        for (size_t i = 0; i < q.bytes.size(); ++i) q.targets[i]->mApplyDynaBytes(q.bytes[i].data(), true, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(q.bytes.size()));
}
BENCHMARK(BM_DecodeAndApplyQuotes);

void BM_LookupByFullCode(benchmark::State& state)
{
    TSecurityRegistry reg;
    loadMarket(reg);
    std::vector<QString> codes;
    for (int exc = 0; exc < 2; ++exc)
        for (TCommodity* c : *reg.mGetCommList(exc)) codes.push_back(QString(c->mstrFullCode().constData(), c->mstrFullCode().size()));
    std::shuffle(codes.begin(), codes.end(), std::mt19937(3));
    for (auto _ : state)
        for (const QString& code : codes) benchmark::DoNotOptimize(reg.mGetCommByCode(code));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}
BENCHMARK(BM_LookupByFullCode);

// Loading 5,000 securities from their cached code tables; the counter
// heap_MB is the heap a loaded market holds (no time series), measured with
// mallinfo2 around the load.
void BM_LoadMarket(benchmark::State& state)
{
    // Serialized once outside the loop; each iteration parses these bytes again.
    const QByteArray sh = cache::writeCodeTable(codeTable(600000, kSecurities / 2));
    const QByteArray sz = cache::writeCodeTable(codeTable(0, kSecurities / 2));
    double heapBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Returns freed memory to the system with timing paused, so the previous iteration's
        // release does not distort the next measurement.
        malloc_trim(0);                            // the heap measured, not timed
        state.ResumeTiming();
        // `uordblks` is the heap in use, so the difference after the load is what the new registry
        // holds.
        const size_t before = mallinfo2().uordblks;
        auto reg = std::make_unique<TSecurityRegistry>();
        reg->mLoadMarketBase({exchange(wire::kPrefixSH), exchange(wire::kPrefixSZ)});
        reg->mLoadCodeTable(0, cache::readCodeTable(sh).entries);
        reg->mLoadCodeTable(1, cache::readCodeTable(sz).entries);
        // Only the last iteration's value reaches the counters.
        heapBytes = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(reg.get());
        // Destruction is kept out of the timing, so only the load is measured.
        state.PauseTiming();
        reg.reset();
        state.ResumeTiming();
    }
    // Reported in MiB (divided by 1024²) and per security (divided by 5,000).
    state.counters["heap_MB"] = heapBytes / (1024.0 * 1024.0);
    state.counters["bytes_per_security"] = heapBytes / kSecurities;
}
BENCHMARK(BM_LoadMarket)->Unit(benchmark::kMillisecond);

}  // namespace
