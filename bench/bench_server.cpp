// Load on the demo server: 50 clients, each subscribed to a 180-row sorted
// list (33008) and 10 quotes (33009), pushed every second. The clients show
// different lists (three sets, nine sort fields, both directions), so no
// one sort serves everyone; every list push must carry its 180 rows. The server runs
// as its own process (replay clock at 600x so that every round has changes);
// the benchmark reports pushes per second received, the worst gap between
// two pushes of one subscription (1000 ms = on time), the worst spread of one
// round across the clients and the server's CPU share.
#include "protocol/Requests.h"
#include "protocol/Responses.h"
#include "protocol/WireCodec.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kClients = 50;
constexpr int kRows = 180;
constexpr int kQuotes = 10;

double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 15) return 0;
    return double(parts[13].toLongLong() + parts[14].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Client {
    QTcpSocket sock;
    QByteArray buf;
    qint64 lastList = -1, lastQuote = -1;
    qint64 worstGap = 0;
    qint64 pushes = 0;
    qint64 shortLists = 0;              // list pushes without their 180 rows
    std::vector<qint64> listArrivals;
};

void BM_FiftyClientsPushes(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_server";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    QTemporaryDir dir;
    const quint16 port = 29600 + quint16(getpid() % 300);
    QProcess server;
    server.setProgram(QStringLiteral(DEMO_SERVER_PATH));
    server.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--db"), dir.filePath(QStringLiteral("b.db")),
                         QStringLiteral("--clock"), QStringLiteral("replay=600"), QStringLiteral("--push-ms"), QStringLiteral("1000")});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        state.SkipWithError("demo server did not start");
        return;
    }

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto c = std::make_unique<Client>();
        c->sock.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!c->sock.waitForConnected(3000)) {
            state.SkipWithError("connect failed");
            return;
        }
        clients.push_back(std::move(c));
    }
    wire::RequestBuffer buf;
    QStringList codes;
    const char* sample[kQuotes] = {"SH000001", "SZ399001", "SZ399006", "SZ399005", "SH000300",
                                   "SH000016", "SZ399300", "SH000905", "SZ399106", "SH000688"};
    for (const char* c : sample) codes << QString::fromLatin1(c);
    for (int i = 0; i < kClients; ++i) {
        // Set 1, 2 or 3 (the A shares of one or both exchanges), a sort field
        // and a direction of its own: no two clients share a list.
        static const uint8_t fields[9] = {3, 4, 5, 10, 11, 12, 14, 15, 21};
        wire::buildTypeListRequest(buf, wire::makeExpand(utPriceList, 0, 0, uint8_t(i)), uint32_t(1 + i % 3),
                                   uint16_t((i % 5) * 30), kRows, fields[(i / 3) % 9], i / 27 == 0, true);
        clients[size_t(i)]->sock.write(buf.view().toByteArray());
        wire::buildDynaListRequest(buf, wire::makeExpand(utDynaInfo), wire::toCodeList(codes), true);
        clients[size_t(i)]->sock.write(buf.view().toByteArray());
        clients[size_t(i)]->sock.flush();
    }

    const double cpu0 = processCpuSeconds(server.processId());
    QElapsedTimer clock;
    clock.start();
    const qint64 warmup = 2500;
    const qint64 runMs = 12000;
    double cpuWarm = cpu0;
    bool warmed = false;
    for (auto _ : state) {
        while (clock.elapsed() < warmup + runMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!warmed && clock.elapsed() >= warmup) {
                warmed = true;
                cpuWarm = processCpuSeconds(server.processId());
                for (auto& c : clients) { c->pushes = 0; c->worstGap = 0; c->listArrivals.clear(); }
            }
            for (auto& c : clients) {
                c->buf += c->sock.readAll();
                while (c->buf.size() >= 12) {
                    const uint8_t* p = reinterpret_cast<const uint8_t*>(c->buf.constData());
                    const uint32_t len = wire::ld32(p + 4);
                    if (c->buf.size() < qsizetype(12 + len)) break;
                    const uint16_t cmd = wire::ld16(p);
                    const uint16_t attr = wire::ld16(p + 2);
                    if ((attr & wire::kAttrPush) && cmd == wire::cmdTypeList && warmed) {
                        wire::Message m;
                        wire::PriceListAnswer a;
                        const bool read = wire::readHead(p, size_t(c->buf.size()), m.head);
                        m.body = p + 12;
                        m.len = len;
                        if (!read || !wire::readPriceList(m, a) || a.rows.size() != size_t(kRows)) ++c->shortLists;
                    }
                    c->buf.remove(0, qsizetype(12 + len));
                    if (!(attr & wire::kAttrPush)) continue;
                    const qint64 now = clock.elapsed();
                    qint64& last = cmd == wire::cmdTypeList ? c->lastList : c->lastQuote;
                    if (warmed && last >= 0) c->worstGap = std::max(c->worstGap, now - last);
                    last = now;
                    if (warmed) {
                        ++c->pushes;
                        if (cmd == wire::cmdTypeList) c->listArrivals.push_back(now);
                    }
                }
            }
        }
    }
    const double cpu1 = processCpuSeconds(server.processId());
    qint64 pushes = 0, worstGap = 0, shortLists = 0;
    for (auto& c : clients) {
        pushes += c->pushes;
        worstGap = std::max(worstGap, c->worstGap);
        shortLists += c->shortLists;
    }
    if (shortLists > 0) state.SkipWithError("a list push did not carry its 180 rows");
    // Spread of one round: the k-th list push of every client.
    qint64 worstSpread = 0;
    size_t rounds = clients.front()->listArrivals.size();
    for (auto& c : clients) rounds = std::min(rounds, c->listArrivals.size());
    for (size_t k = 0; k < rounds; ++k) {
        qint64 lo = INT64_MAX, hi = 0;
        for (auto& c : clients) { lo = std::min(lo, c->listArrivals[k]); hi = std::max(hi, c->listArrivals[k]); }
        worstSpread = std::max(worstSpread, hi - lo);
    }
    state.counters["pushes_per_s"] = double(pushes) / (double(runMs) / 1000.0);
    state.counters["worst_gap_ms"] = double(worstGap);
    state.counters["worst_round_spread_ms"] = double(worstSpread);
    state.counters["server_cpu_pct"] = (cpu1 - cpuWarm) / (double(runMs) / 1000.0) * 100.0;
    state.counters["startup_cpu_s"] = cpuWarm;
    state.counters["short_list_pushes"] = double(shortLists);
    server.terminate();
    server.waitForFinished(3000);
    (void)cpu0;
}
BENCHMARK(BM_FiftyClientsPushes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
