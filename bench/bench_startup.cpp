// Start-up synchronisation of the data service, from the guest login to the
// end of start-up, against the demo server with 5,000 securities on
// loopback: cold (an empty program folder: every file comes from the
// server) and warm (the caches of an earlier run are present). The server
// runs in this process on the main thread; the transport on its own thread.
#include "demo/DemoServer.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/LoginSession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

struct EndOfStartup : TDataDisplay {
    TLoginSession* session = nullptr;
    bool done = false;
    void mAfterInit() override
    {
        done = true;
        session->mAfterInit();
    }
    void mDispLogin(int r) override { session->mDispLogin(r); }
};

struct Fixture {
    Fixture()
    {
        static int argc = 1;
        static char name[] = "bench_startup";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        TVelupUtils::SetUseKeychain(false);
        TVelupUtils::SetKeyStoreDir(keys.path());
        demo::ServerOptions o;
        o.market.seed = 5;
        o.market.securities = 5000;
        o.clock = QStringLiteral("at=2025-12-12T10:31");
        server = std::make_unique<demo::DemoServer>(o);
        QString err;
        if (!server->start(&err)) qFatal("demo server: %s", qPrintable(err));
    }

    void writeConfig(const QString& dir) const
    {
        QFile in(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"));
        in.open(QIODevice::ReadOnly);
        QByteArray xml = in.readAll();
        xml.replace("port=\"18600\"", "port=\"" + QByteArray::number(server->port()) + "\"");
        QFile out(dir + QStringLiteral("/config.xml"));
        out.open(QIODevice::WriteOnly);
        out.write(xml);
    }

    // One program run to the end of start-up; false on a time-out.
    bool run(const QString& dir) const
    {
        TDataService ds(dir, QStringLiteral(NETDLL_PATH));
        TLoginSession session(ds);
        EndOfStartup end;
        end.session = &session;
        ds.setDisplay(&end);
        session.mDoLogin(TUserInfo{});
        QDeadlineTimer deadline(30000);
        while (!end.done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ds.setDisplay(nullptr);
        return end.done;
    }

    QTemporaryDir keys;
    std::unique_ptr<demo::DemoServer> server;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_StartupCold(benchmark::State& state)
{
    Fixture& f = fixture();
    // The folder of a run is removed while the clock of the next one stands
    // still (and the last one after the loop): deleting files is not start-up.
    std::optional<QTemporaryDir> dir;
    for (auto _ : state) {
        state.PauseTiming();
        dir.emplace();
        f.writeConfig(dir->path());
        state.ResumeTiming();
        if (!f.run(dir->path())) state.SkipWithError("start-up did not end");
    }
    state.counters["securities"] = double(f.server->market().securities().size());
}

void BM_StartupWarm(benchmark::State& state)
{
    Fixture& f = fixture();
    QTemporaryDir dir;
    f.writeConfig(dir.path());
    if (!f.run(dir.path())) state.SkipWithError("the cold run did not end");
    for (auto _ : state)
        if (!f.run(dir.path())) state.SkipWithError("start-up did not end");
    state.counters["securities"] = double(f.server->market().securities().size());
}

}  // namespace

BENCHMARK(BM_StartupCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartupWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
