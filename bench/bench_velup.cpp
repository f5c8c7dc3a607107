// The launcher: from its start to the terminal's start when nothing is new
// (the built Velup as a process against the in-process demo server), and the
// download, check and install of a 50 MB release.
#include "demo/DemoServer.h"
#include "velup/logic/ReleaseBuilder.h"
#include "velup/service/VelupService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Creates the one QCoreApplication on first call; it is never deleted, and argc and argv are
// static because Qt keeps referring to them.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_velup";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

demo::DemoServer& server()
{
    app();
    // Built once, after the application, and shared by both benchmarks: 300 securities at a fixed
    // clock; a failed start aborts the run.
    static demo::DemoServer* s = [] {
        demo::ServerOptions o;
        o.market.securities = 300;
        o.clock = QStringLiteral("at=2025-12-12T10:31");
        auto* srv = new demo::DemoServer(o);
        QString err;
        if (!srv->start(&err))
            qFatal("demo server: %s", qPrintable(err));
        return srv;
    }();
    return *s;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first; a failed open or a short write aborts.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

template <class Cond>
bool waitFor(Cond cond, int ms)
{
    QElapsedTimer t;
    t.start();
    // Polls cond, running events in 5 ms slices so sockets and signals make progress; returns
    // false once more than ms milliseconds have passed.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString configFor(quint16 port)
{
    // Only the server address: loopback at the given port.
    return QString("<Configs><SrvAddr><Srv ip=\"127.0.0.1\" port=\"%1\"/></SrvAddr></Configs>").arg(port);
}

}   // namespace

// A program folder with a copy of the built launcher, the transport and a
// stand-in terminal that leaves a mark; the installed release is the newest.
static void BM_VelupStartToTerminalStartNothingNew(benchmark::State& state)
{
    demo::DemoServer& srv = server();
    QTemporaryDir dir;
    const QString prog = dir.path();
    // QFile::copy does not overwrite, which holds in this fresh folder.
    if (!QFile::copy(VELUP_PATH, prog + "/Velup") || !QFile::copy(NETDLL_PATH, prog + "/libNetDLL.so"))
        qFatal("cannot copy the launcher");
    QFile::setPermissions(prog + "/Velup", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(prog + "/config.xml", configFor(srv.port()).toUtf8());
    writeFile(prog + "/Quillon", "#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n");
    QFile::setPermissions(prog + "/Quillon", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    velup::writeVersionFile(prog + "/CFG/evh.dat", {1, 0x01000001});
    QTemporaryDir tmp;   // its own single-instance socket
    for (auto _ : state) {
        // Removed first so the wait below sees only this run's mark.
        QFile::remove(prog + "/started");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen so the launcher runs without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", tmp.path());
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(prog + "/Velup", {});
        if (!waitFor([&] { return QFile::exists(prog + "/started"); }, 20000))
            state.SkipWithError("the terminal was not started");
        // With UseManualTime this interval, from the start to the mark, is the measured time; the
        // wait for the launcher to exit afterwards is not.
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // Up to 10 s for the launcher to exit before the next run; the result is not checked.
        waitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
    }
}
BENCHMARK(BM_VelupStartToTerminalStartNothingNew)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// 50 files of 1 MB: asked a few at a time, checked against the list and
// staged, then installed by rename with the version file.
static void BM_InstallA50MBRelease(benchmark::State& state)
{
    demo::DemoServer& srv = server();
    QTemporaryDir dir;
    const QString src = dir.filePath("src"), release = dir.filePath("release");
    velup::PublicKey pk;
    velup::SecretKey sk;
    // A fresh key pair: the release is signed with sk and each service below is given pk.
    velup::generateKeyPair(pk, sk);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        // Random content per file; fillRange counts quint32 values, 1 MiB / 4 = 262144.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        files << QString("Data/part%1.bin").arg(i);
        writeFile(src + "/" + files.last(), block);
    }
    QString err;
    // The release version 0x01000002 is higher than the 0x01000001 that each program folder is
    // given below.
    if (!velup::buildRelease({src, files, 0x01000002, 0, {"big"}, {}}, sk, release, &err)
        || !srv.publishRelease(release, &err))
        qFatal("%s", qPrintable(err));
    int round = 0;
    for (auto _ : state) {
        // A new folder per round (prog0, prog1, ...) so no round starts from an earlier install;
        // it is removed at the end of the round.
        const QString prog = dir.filePath(QString("prog%1").arg(round++));
        writeFile(prog + "/config.xml", configFor(srv.port()).toUtf8());
        velup::writeVersionFile(prog + "/CFG/evh.dat", {1, 0x01000001});
        TVelupService::Options o;
        o.programDir = prog;
        o.publicKey = pk;
        o.netLibrary = NETDLL_PATH;
        TVelupService s(o);
        bool offered = false, done = false;
        QObject::connect(&s, &TVelupService::offer, [&] { offered = true; });
        QObject::connect(&s, &TVelupService::downloaded, [&] { done = true; });
        // A failed download marks the run as errored and also sets done, so the wait ends at once.
        QObject::connect(&s, &TVelupService::downloadFailed, [&](const QString& why) {
            state.SkipWithError(qPrintable(why));
            done = true;
        });
        // The offer wait is not timed; timing starts just before the download and covers download,
        // check and install.
        if (!s.start(&err) || !waitFor([&] { return offered; }, 20000)) {
            state.SkipWithError("no offer");
            break;
        }
        QElapsedTimer t;
        t.start();
        s.startDownload();
        waitFor([&] { return done; }, 120000);
        if (!s.install(&err))
            state.SkipWithError(qPrintable(err));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        QDir(prog).removeRecursively();
    }
    // 50 MiB per iteration, so the report shows throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * 50 * block.size());
}
BENCHMARK(BM_InstallA50MBRelease)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
