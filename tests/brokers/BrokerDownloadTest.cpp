// Downloading and installing a broker program from a web server on
// loopback: the good archive installs and runs; a tampered archive, a
// malicious one and a redirect off this machine install nothing.
#include "brokers/logic/BrokerDownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QProcess>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Builds a good archive holding one executable shell script and an evil one whose only entry
// climbs two folders up. A loopback HTTP server serves both, plus the good archive with one extra
// byte and a redirect to another host. A trade catalogue lists four programs pointing at these
// URLs, each with a SHA-256 hash. Each test drives TBrokerDownload through download(), which spins
// the event loop until finished fires, then checks the result code and what landed in the data
// folder.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_brokers";
    static char* argv[] = {name, nullptr};
    // The application object is created only when none exists yet; the HTTP server and the
    // download both rely on events that download() pumps with processEvents.
    static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Each call overwrites scratch/z.zip and returns its bytes, so good and evil are captured in
// memory before the next call replaces the file.
QByteArray zipBytes(const QString& scratch, const QList<QPair<QByteArray, QByteArray>>& entries, unsigned mode)
{
    const QString path = scratch + "/z.zip";
    QFile::remove(path);
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : entries) {
        zip_fileinfo fi{};
        // In the zip format the Unix mode sits in the upper 16 bits of the external attributes
        // when the version-made-by host byte is 3, which the 3 << 8 argument below sets; S_IFREG |
        // 0755 thus marks an executable regular file.
        fi.external_fa = uLong(mode) << 16;
        zipOpenNewFileInZip4_64(z, name.constData(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0);
        zipWriteInFileInZip(z, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Lower-case hex SHA-256, the form the catalogue's Sha256 attribute carries.
QByteArray hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

class BrokerDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        good = zipBytes(scratch.path(), {{"trade.sh", "#!/bin/sh\necho trading\n"}}, S_IFREG | 0755);
        evil = zipBytes(scratch.path(), {{"../../escaped.sh", "#!/bin/sh\n"}}, S_IFREG | 0755);
        server.route("/trade/<arg>", [this](const QString& name) {
            if (name == "good.zip") return QHttpServerResponse("application/zip", good);
            if (name == "evil.zip") return QHttpServerResponse("application/zip", evil);
            // One byte past the good archive, while the catalogue lists the good archive's hash
            // for this program, so only a hash check can tell them apart; the test expects
            // DownloadFailed.
            if (name == "tampered.zip") return QHttpServerResponse("application/zip", good + "x");
            // A 302 pointing off this machine; following it must not install anything, and the
            // test expects DownloadFailed.
            if (name == "away.zip") {
                QHttpServerResponse r(QHttpServerResponse::StatusCode::Found);
                r.setHeader("Location", "http://192.0.2.1/trade/good.zip");
                return r;
            }
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        });
        // Port 0 lets the system pick a free port; listen returns 0 when it fails.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        // Program 1 is the good archive with its true hash; programs 2 to 4 are written inline
        // below in the order the tests index them.
        const QByteArray app = [&](int id, const char* url, const QByteArray& bytes) {
            return QByteArray("<App Id=\"") + QByteArray::number(id) + "\" Name=\"p" + QByteArray::number(id) + "\" Url=\""
                   + url + "\" ExeFileName=\"trade.sh\" Sha256=\"" + hex(bytes) + "\"/>";
        }(1, "good.zip", good);
        QByteArray cfg = "<Trade><InstallPath PrxUrl=\"http://127.0.0.1:" + QByteArray::number(port)
                         + "/trade/\"><taStock><Cat Name=\"c\" TradeCatalogName=\"证券\"><Broker Id=\"B1\" Name=\"甲\">"
                         + app + "<App Id=\"2\" Name=\"evil\" Url=\"evil.zip\" ExeFileName=\"trade.sh\" Sha256=\""
                         + hex(evil) + "\"/><App Id=\"3\" Name=\"t\" Url=\"tampered.zip\" ExeFileName=\"trade.sh\" Sha256=\""
                         + hex(good) + "\"/><App Id=\"4\" Name=\"a\" Url=\"away.zip\" ExeFileName=\"trade.sh\" Sha256=\""
                         + hex(good) + "\"/></Broker></Cat></taStock></InstallPath></Trade>";
        QFile f(prog.filePath("Tradeconfig.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cfg);
        f.close();
        manager = std::make_unique<TTradeManager>(prog.path(), data.path());
        // Guards the indexes download() uses: all four programs passed the catalogue's checks and
        // kept document order.
        ASSERT_EQ(manager->mConfig().mBrokerCatalogs[0].mBrokers[0].mSoftwares.size(), 4);
    }

    // Copies program index of broker B1, starts the download and polls the event loop in 20 ms
    // slices for up to 20 s; on timeout the result stays value-initialised and the missing
    // finished signal is reported as a failure.
    TBrokerDownload::Result download(int index)
    {
        const TTradeSoftware ts = manager->mConfig().mBrokerCatalogs[0].mBrokers[0].mSoftwares[index];
        TBrokerDownload d(*manager, ts);
        bool done = false;
        TBrokerDownload::Result result{};
        QObject::connect(&d, &TBrokerDownload::finished, [&](TBrokerDownload::Result r) {
            result = r;
            done = true;
        });
        d.start();
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(done);
        return result;
    }

    QTemporaryDir scratch, prog, data;
    QByteArray good, evil;
    QHttpServer server;
    quint16 port = 0;
    std::unique_ptr<TTradeManager> manager;
};

}   // namespace

TEST_F(BrokerDownloadTest, AGoodArchiveInstallsAndRuns)
{
    ASSERT_EQ(download(0), TBrokerDownload::Result::Done);
    const TTradeSoftware ts = manager->mConfig().mBrokerCatalogs[0].mBrokers[0].mSoftwares[0];
    QString why;
    const QString exe = manager->mProgramPath(ts, &why);
    ASSERT_FALSE(exe.isEmpty()) << qPrintable(why);
    QProcess p;
    p.start(exe);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.readAllStandardOutput(), "trading\n");
    EXPECT_FALSE(QFile::exists(data.filePath("Trade/B1/temp-1.zip")));   // the archive is removed
}

TEST_F(BrokerDownloadTest, TamperedMaliciousAndRedirectedArchivesInstallNothing)
{
    // The evil archive's listed hash is its own, so the transfer succeeds and only the ../../
    // entry makes unpacking fail.
    EXPECT_EQ(download(1), TBrokerDownload::Result::UnpackFailed);
    EXPECT_EQ(download(2), TBrokerDownload::Result::DownloadFailed);
    EXPECT_EQ(download(3), TBrokerDownload::Result::DownloadFailed);
    // After all three failures the broker folder holds nothing, hidden files included, so neither
    // a temporary archive nor a partial install is left behind.
    EXPECT_EQ(QDir(data.filePath("Trade/B1")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_FALSE(QFile::exists(data.filePath("escaped.sh")));
    EXPECT_FALSE(QFile::exists(data.filePath("Trade/escaped.sh")));
    EXPECT_EQ(TBrokerDownload::ResultText(TBrokerDownload::Result::UnpackFailed), "解压失败！");
}
