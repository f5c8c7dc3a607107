// Quote answers applied to the securities model through the data service's
// dispatcher: a pushed 180-row list page, a 5,000-quote exchange snapshot and
// a 10,000-bar K-line answer.
#include "net/DataService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets both the size of the code table and the number of records in the exchange snapshot.
constexpr int kSecurities = 5000;

// Two trading sessions, 930 to 1130 and 1300 to 1500, and five bid/ask levels, matching the five
// levels each quote fills.
TExcInfo exchange(int i, uint16_t prefix)
{
    TExcInfo e;
    e.miExc = i;
    e.mwPrefix = prefix;
    e.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
    e.mbyDynaBSNum = 5;
    e.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
    e.mcDate = 20261214;
    return e;
}

// Codes run from 600000 + i, so "SH600001" is position 1. Last closes cycle through 1000..1499.
QList<TCODE_RECORD> codeTable(int count)
{
    QList<TCODE_RECORD> t;
    for (int i = 0; i < count; ++i) {
        TCODE_RECORD r;
        r.m_code = QByteArray::number(600000 + i);
        r.m_name = "S" + QByteArray::number(i);
        // Only position 0 is an index, matching the i == 0 flag that the snapshot passes to
        // encodeDyna.
        r.m_type = i == 0 ? ctINDEX : ctSTOCK;
        r.m_prec = 2;
        r.m_volUnit = 100;
        r.m_lastClose = 1000 + uint32_t(i % 500);
        t.append(r);
    }
    return t;
}

// m_new runs 1000..1089. Bids sit k + 1 below it and asks k + 1 above it, so no level equals the
// last price.
TDYNA_RECORD quote(int i)
{
    TDYNA_RECORD r;
    r.m_time = 1765766400 + uint32_t(i);
    r.m_open = 1000;
    r.m_high = 1100;
    r.m_low = 950;
    r.m_new = 1000 + uint32_t(i % 90);
    r.m_volume = 100000 + i;
    r.m_amount = 100000000 + i;
    for (int k = 0; k < 5; ++k) {
        r.m_bidPrice[k] = r.m_new - uint32_t(k) - 1;
        r.m_bidVolume[k] = 100 + uint32_t(k);
        r.m_askPrice[k] = r.m_new + uint32_t(k) + 1;
        r.m_askVolume[k] = 200 + uint32_t(k);
    }
    return r;
}

struct Setup {
    Setup()
    {
        // Static, because the application object keeps argc and argv, which must outlive it.
        static int argc = 1;
        static char name[] = "bench_quotes";
        static char* argv[] = {name, nullptr};
        // Created only if no application exists, and never deleted.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // dir is declared before ds, so its path exists when the service is built, and ds is
        // destroyed first.
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds->mRegistry().mLoadMarketBase({exchange(0, wire::kPrefixSH)});
        // The code table is loaded for exchange 0, after the market base that defines that
        // exchange.
        ds->mRegistry().mLoadCodeTable(0, codeTable(kSecurities));
    }
    void feed(const QByteArray& m) { ds->mProcessData(reinterpret_cast<const uint8_t*>(m.constData()), size_t(m.size())); }
    QTemporaryDir dir;
    std::unique_ptr<TDataService> ds;
};

// A function-local static is built on first use and shared by every benchmark here. Model state
// such as the watch-list group carries over between them.
Setup& setup()
{
    static Setup s;
    return s;
}

// 33008 page of 180 rows, as a subscribed list is pushed again.
void BM_PushedPriceList180(benchmark::State& state)
{
    Setup& s = setup();
    // Layout: an 11-byte preamble, then 180 entries, each a 2-byte prefix, a 2-byte id and a
    // record.
    QByteArray body(11 + 180 * int(4 + wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    wire::st16(p, 2000);
    // Byte 10 holds the entry count, 180.
    p[10] = 180;
    for (int i = 0; i < 180; ++i) {
        uint8_t* e = p + 11 + i * (4 + wire::kDynaRecordSize);
        wire::st16(e, wire::kPrefixSH);
        // The ids are 1, 8, 15 … up to 1 + 179 * 7 = 1254, all within the 5,000 loaded codes.
        wire::st16(e + 2, uint16_t(1 + i * 7));
        wire::encodeDyna(e + 4, false, quote(i));
    }
    // Request id 5 is OR'd into the expand field beside the list type.
    const QByteArray msg = wire::makeMessage(wire::cmdTypeList, 0, wire::makeExpand(utPriceList) | 5, body);
    for (auto _ : state) s.feed(msg);
    state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_PushedPriceList180);

// 33009 watch-list answer of 180 codes (positions into the asked list).
void BM_PushedWatchList180(benchmark::State& state)
{
    Setup& s = setup();
    // Groups are loaded only when none exist, because group 0 is taken next.
    if (s.ds->FZXGs().isEmpty()) s.ds->mLoadZXGs();
    TCusPlank& g = s.ds->FZXGs()[0];
    g.mMembers.clear();
    // The codes are SH600001, SH600012 … SH602970, all present in the code table.
    for (int i = 0; i < 180; ++i) g.mMembers.append(TZXMember{QStringLiteral("SH%1").arg(600001 + i * 11)});
    s.ds->mAskZXList(0, true);
    // Taken as one less than the next request id, the id that the ask above used.
    const uint16_t reqId = uint16_t(s.ds->GetPLReqID() - 1);
    QByteArray body(3 + 180 * int(1 + wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    // Byte 2 holds the count. Each entry is a one-byte position into the asked list, followed by a
    // record.
    p[2] = 180;
    for (int i = 0; i < 180; ++i) {
        uint8_t* e = p + 3 + i * (1 + wire::kDynaRecordSize);
        e[0] = uint8_t(i);
        wire::encodeDyna(e + 1, false, quote(i));
    }
    const QByteArray msg = wire::makeMessage(wire::cmdDynaInfo, 0, wire::makeExpand(utPriceList, 0) | reqId, body);
    for (auto _ : state) s.feed(msg);
    state.SetItemsProcessed(state.iterations() * 180);
}
BENCHMARK(BM_PushedWatchList180);

// 33004 snapshot of a whole exchange of 5,000 securities.
void BM_MarketSnapshot5000(benchmark::State& state)
{
    Setup& s = setup();
    QByteArray body(6 + kSecurities * int(wire::kDynaRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    for (int i = 0; i < kSecurities; ++i) wire::encodeDyna(p + 6 + i * wire::kDynaRecordSize, i == 0, quote(i));
    // For a snapshot, the expand field carries the exchange prefix.
    const QByteArray msg = wire::makeMessage(wire::cmdMktDynaInfo, 0, wire::kPrefixSH, body);
    for (auto _ : state) s.feed(msg);
    state.SetItemsProcessed(state.iterations() * kSecurities);
}
BENCHMARK(BM_MarketSnapshot5000)->Unit(benchmark::kMicrosecond);

// 33006 answer of 10,000 day bars into an empty array.
void BM_KLineAnswer10000(benchmark::State& state)
{
    Setup& s = setup();
    const QString code = QStringLiteral("SH600001");
    s.ds->mAskDynaInfo(utKLine, QStringList{code}, false);
    TCommodity* c = s.ds->mRegistry().mGetCommByCode(code);
    constexpr int kBars = 10000;
    QByteArray body(3 + kBars * int(wire::kKLineRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(body.data());
    // Byte 0 holds 7, the same K-line type that the loop sets on the security.
    p[0] = 7;
    for (int i = 0; i < kBars; ++i) {
        TKLINE_RECORD r;
        // Bars are one day (86,400 seconds) apart.
        r.m_time = 946684800 + uint32_t(i) * 86400;
        r.m_open = 1000;
        r.m_high = 1050;
        r.m_low = 990;
        r.m_close = 1000 + uint32_t(i % 40);
        r.m_volume = 100000;
        r.m_amount = 100000000;
        wire::encodeKLine(p + 3 + i * wire::kKLineRecordSize, r);
    }
    // The byte packs krtTypeChange into its top bits and 17 into its low five bits.
    const uint32_t expand = wire::makeExpand(utKLine, s.ds->mbyTag(), 0, uint8_t(krtTypeChange << 5 | 17));
    const QByteArray msg = wire::makeMessage(wire::cmdKLine, 0, expand, body);
    for (auto _ : state) {
        // Each iteration clears type 7's array and resets the counters, so every feed fills an
        // empty array with 10,000 bars instead of adding to the last one.
        c->mSetKLineAry(7, {});
        c->miKLineReqCount = kBars;
        c->miKLineReceiveCount = 0;
        c->mKLineType = 7;
        s.feed(msg);
        benchmark::DoNotOptimize(c->KLineNums[7]);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_KLineAnswer10000)->Unit(benchmark::kMicrosecond);

}  // namespace
