// Decoding speed of the wire protocol: a whole-exchange snapshot (33004,
// 5,000 quotes) into quote records, the packed-quantity codec and the
// counted-string codec; a memcpy of the snapshot's bytes is the yardstick.
//
//   build-<dir>/bench/bench_protocol --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "protocol/Responses.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace wire;

namespace {

// Sets the snapshot's body length and the item count that all three snapshot benchmarks report.
constexpr size_t kQuotes = 5000;
// Quotes 0, 50, 100 and so on are indices, so 100 of the 5,000 records are encoded as indices.
constexpr size_t kIndexEvery = 50;   // one index among fifty securities

// The decoder must be told for each record whether it is an index, the same flag that encodeDyna
// used. The flags are therefore stored beside the bytes, one per position.
struct Snapshot {
    QByteArray message;              // header + body, as delivered
    std::vector<uint8_t> isIndex;    // per mwID, as the securities model knows it
};

// Built once, on the first call, by the static's initializer. With the fixed seed 7 the bytes are
// the same on every run, so timings from different runs compare.
const Snapshot& snapshot()
{
    static const Snapshot s = [] {
        Snapshot s;
        std::mt19937 rng(7);
        // The body is a 6-byte preamble and then kQuotes fixed-size records, so record k starts at
        // kHeadSize + 6 + k * kDynaRecordSize.
        const size_t bodyLen = 6 + kQuotes * kDynaRecordSize;
        // Zero-filled, so every byte that writeHead, st32 and encodeDyna do not write stays zero.
        s.message = QByteArray(qsizetype(kHeadSize + bodyLen), '\0');
        auto* p = reinterpret_cast<uint8_t*>(s.message.data());
        // The header's length field holds bodyLen alone, without kHeadSize.
        writeHead(p, TCMDHEAD{cmdMktDynaInfo, 0, uint32_t(bodyLen), kPrefixSH});
        // Puts a fixed 32-bit value at body bytes 2 to 5; bytes 0 and 1 stay zero from the fill.
        st32(p + kHeadSize + 2, 0x12345678);
        s.isIndex.resize(kQuotes);
        for (size_t k = 0; k < kQuotes; ++k) {
            const bool index = k % kIndexEvery == 0;
            s.isIndex[k] = index;
            TDYNA_RECORD r;
            // close lies in 500..20499, so the low (close minus at most 99) stays positive in the
            // unsigned field.
            const uint32_t close = 500 + rng() % 20000;
            r.m_time = 1709256600 + uint32_t(k);
            r.m_open = close;
            r.m_high = close + rng() % 100;
            r.m_low = close - rng() % 100;
            r.m_new = close + rng() % 50;
            // rng() can reach 2^32 - 1; the product is taken in int64_t so multiplying by 37
            // cannot wrap.
            r.m_volume = int64_t(rng()) * 37;
            r.m_amount = int64_t(rng()) * 1013;
            r.m_innerVolume = r.m_volume / 2;
            r.m_volRatio = uint16_t(rng() % 500);
            r.m_bidAskRatio = int16_t(rng() % 200 - 100);
            r.m_riseSpeed = int16_t(rng() % 60 - 30);
            for (int i = 0; i < 5; ++i) {
                // Bid level i is m_new - i and ask level i is m_new + i + 1. For example, with
                // m_new 1000 the bids are 1000..996 and the asks are 1001..1005.
                r.m_bidPrice[i] = r.m_new - uint32_t(i);
                r.m_askPrice[i] = r.m_new + uint32_t(i) + 1;
                r.m_bidVolume[i] = rng() % 100000;
                r.m_askVolume[i] = rng() % 100000;
            }
            for (int i = 0; i < 4; ++i) {
                r.m_riseCount[i] = uint16_t(rng() % 2000);
                r.m_fallCount[i] = uint16_t(rng() % 2000);
                r.m_flatCount[i] = uint16_t(rng() % 200);
                r.m_totalAmount[i] = int64_t(rng()) * 100003;
            }
            r.m_marketPE = int32_t(rng() % 5000);
            r.m_marketPB = int32_t(rng() % 800);
            r.m_indexValue = 300000 + rng() % 10000;
            r.m_floatValue = int64_t(rng()) * 11;
            r.m_totalValue = int64_t(rng()) * 13;
            r.m_redGreen = int8_t(rng() % 100 - 50);
            // Encodes with the same index flag that isIndex[k] holds, so decoding picks the
            // matching layout.
            encodeDyna(p + kHeadSize + 6 + k * kDynaRecordSize, index, r);
        }
        return s;
    }();
    return s;
}

// Parse the delivered message, read the answer, decode every quote into the
// records the model keeps (one per security, allocated once).
void BM_SnapshotDecodeIntoRecords(benchmark::State& state)
{
    // Called before the timed loop, so building the snapshot is never measured.
    const Snapshot& s = snapshot();
    const auto* data = reinterpret_cast<const uint8_t*>(s.message.constData());
    // Allocated once outside the loop, so each iteration times only parsing and decoding into
    // existing records.
    std::vector<TDYNA_RECORD> records(kQuotes);
    for (auto _ : state) {
        Message m;
        MktDynaAnswer a;
        // Parsing the header and reading the answer count in every iteration. On failure the loop
        // is left, because the error ends the benchmark.
        if (!parseMessage(data, size_t(s.message.size()), m) || !readMktDynaInfo(m, a)) {
            state.SkipWithError("snapshot not read");
            break;
        }
        // Never decodes more records than were allocated, even if the answer holds more quotes.
        const size_t n = std::min(a.quotes.size(), records.size());
        for (size_t k = 0; k < n; ++k) a.quotes.decode(k, s.isIndex[k] != 0, records[k]);
        // Keeps the writes to records from being optimized away.
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    // Items are quotes; bytes are the whole message, header included, so figures compare with the
    // memcpy yardstick.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQuotes));
    state.SetBytesProcessed(int64_t(state.iterations()) * s.message.size());
}
BENCHMARK(BM_SnapshotDecodeIntoRecords);

// The same through forEach into one reused record (the caller consumes each
// quote at once, as the model's update does).
void BM_SnapshotDecodeForEach(benchmark::State& state)
{
    const Snapshot& s = snapshot();
    const auto* data = reinterpret_cast<const uint8_t*>(s.message.constData());
    for (auto _ : state) {
        Message m;
        MktDynaAnswer a;
        if (!parseMessage(data, size_t(s.message.size()), m) || !readMktDynaInfo(m, a)) {
            state.SkipWithError("snapshot not read");
            break;
        }
        int64_t sum = 0;
        // The first lambda gives the index flag for quote k. The second consumes each decoded
        // record; summing three of its fields keeps the decoding live.
        a.quotes.forEach([&](size_t k) { return s.isIndex[k] != 0; },
                         [&](size_t, const TDYNA_RECORD& r) { sum += r.m_new + r.m_volume + r.m_askVolume[4]; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQuotes));
    state.SetBytesProcessed(int64_t(state.iterations()) * s.message.size());
}
BENCHMARK(BM_SnapshotDecodeForEach);

// Yardstick: copying the same bytes (items = the 5,000 quotes they hold).
void BM_SnapshotMemcpy(benchmark::State& state)
{
    const Snapshot& s = snapshot();
    std::vector<char> dst(size_t(s.message.size()));
    for (auto _ : state) {
        // Copies exactly the message's length into a buffer sized once before the loop.
        std::memcpy(dst.data(), s.message.constData(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQuotes));
    state.SetBytesProcessed(int64_t(state.iterations()) * s.message.size());
}
BENCHMARK(BM_SnapshotMemcpy);

// ---------------------------------------------------------------------------
// Packed quantities

constexpr size_t kValues = 4096;

// The fixed seed 11 makes every call return the same 4,096 words, so packing and unpacking work on
// one value set.
std::vector<uint32_t> packedValues()
{
    std::mt19937 rng(11);
    std::vector<uint32_t> v(kValues);
    for (auto& x : v) x = rng();   // every exponent
    return v;
}

void BM_UnpackQty(benchmark::State& state)
{
    // The inputs are generated before the loop; only the unpacking is timed.
    const std::vector<uint32_t> in = packedValues();
    std::vector<int64_t> out(kValues);
    for (auto _ : state) {
        for (size_t i = 0; i < kValues; ++i) out[i] = unpackQty(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}
BENCHMARK(BM_UnpackQty);

void BM_PackQty(benchmark::State& state)
{
    const std::vector<uint32_t> packed = packedValues();
    std::vector<int64_t> in(kValues);
    // Adds i % 7 (0..6) to each unpacked value, so most inputs differ from the decoded values. For
    // example, i = 3 adds 3.
    for (size_t i = 0; i < kValues; ++i) in[i] = unpackQty(packed[i]) + int64_t(i % 7);
    std::vector<uint32_t> out(kValues);
    for (auto _ : state) {
        for (size_t i = 0; i < kValues; ++i) out[i] = packQty(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}
BENCHMARK(BM_PackQty);

// ---------------------------------------------------------------------------
// Counted strings: mostly security codes, some names, a few long texts that
// take the four-byte header.

constexpr size_t kStrings = 1000;

// Of 1,000 texts, the 20 at multiples of 50 are 200-byte texts. The other 180 multiples of 5 are
// names, and the remaining 800 are six-digit codes.
std::vector<QByteArray> countedTexts()
{
    std::vector<QByteArray> t;
    t.reserve(kStrings);
    for (size_t i = 0; i < kStrings; ++i) {
        if (i % 50 == 0) t.push_back(QByteArray(200, 'x'));
        else if (i % 5 == 0) t.push_back(QByteArray("name-of-a-plate-") + QByteArray::number(qulonglong(i)));
        else t.push_back(QByteArray::number(qulonglong(600000 + i)));
    }
    return t;
}

// Sums each text's counted size, so the buffer is exactly as large as the encoded texts.
size_t countedBytes(const std::vector<QByteArray>& t)
{
    size_t n = 0;
    for (const auto& s : t) n += countedSize(size_t(s.size()));
    return n;
}

void BM_CountedWrite(benchmark::State& state)
{
    const auto texts = countedTexts();
    std::vector<uint8_t> buf(countedBytes(texts));
    for (auto _ : state) {
        // A fresh writer per iteration starts again at the front of the same buffer.
        ByteWriter w(buf.data(), buf.size());
        for (const auto& s : texts) w.counted(s);
        // Checked after all writes, so an overflow shows as an error rather than as a fast time.
        if (!w.ok()) state.SkipWithError("buffer too small");
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kStrings));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_CountedWrite);

void BM_CountedRead(benchmark::State& state)
{
    const auto texts = countedTexts();
    std::vector<uint8_t> buf(countedBytes(texts));
    // The buffer is written once, before timing, so only reading is measured.
    ByteWriter w(buf.data(), buf.size());
    for (const auto& s : texts) w.counted(s);
    for (auto _ : state) {
        ByteReader r(buf.data(), buf.size());
        size_t total = 0;
        for (size_t i = 0; i < kStrings; ++i) total += size_t(r.counted().size());
        // Checked once after all kStrings reads. The summed lengths in total keep the reads from
        // being discarded.
        if (!r.ok()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kStrings));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_CountedRead);

}  // namespace
