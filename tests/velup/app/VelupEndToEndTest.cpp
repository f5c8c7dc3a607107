// The launcher against the demo server on loopback: a signed release is
// offered, fetched, checked and installed, and the terminal (a stand-in
// script that records how it was started) gets "VelupStart" and the account
// in its environment only.
#include "demo/DemoServer.h"
#include "shell/StartArgs.h"
#include "velup/app/VelupApp.h"
#include "velup/logic/ReleaseBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velup;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool exec = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // After close, only the owner's execute bit is added, so the script can be started as a
    // program.
    if (exec)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The terminal's stand-in: records its arguments and the account it got
// through the environment, then ends.
QByteArray terminalScript(const char* version)
{
    // The version goes into a comment line, so tests can tell v1 from v2 by content. Arguments go
    // to a temporary file that is renamed last, after the environment file is written. Once
    // started.args exists, both files are complete.
    return QByteArray("#!/bin/sh\n# ") + version
           + "\ncd \"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > started.args.tmp\n"
             "printf '%s' \"$VELMORA_ACCOUNT\" > started.env\nmv started.args.tmp started.args\n";
}

class VelupEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created in the suite setup, so the folder and the server live through all tests.
        // TearDownTestSuite deletes them.
        tmp = new QTemporaryDir;
        // The single-instance socket lives in the temporary folder: this
        // run's own, so that other launchers of this user do not answer.
        qputenv("TMPDIR", tmp->path().toLocal8Bit());
        demo::ServerOptions o;
        o.market.securities = 300;
        o.clock = QStringLiteral("at=2025-12-12T10:31");
        server = new demo::DemoServer(o);
        QString err;
        ASSERT_TRUE(server->start(&err)) << err.toStdString();
        // One key pair serves the whole suite, and pk is the key every app is given.
        ASSERT_TRUE(generateKeyPair(pk, sk));
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete tmp;
    }

    void SetUp() override
    {
        prog = dir.filePath("program");
        // The server port is filled in at run time. The download page points at port 1 on
        // loopback.
        writeFile(prog + "/config.xml",
                  QString("<Configs><SrvAddr><Srv ip=\"127.0.0.1\" port=\"%1\"/></SrvAddr>"
                          "<URLs><Download>http://127.0.0.1:1/download</Download></URLs></Configs>")
                      .arg(server->port())
                      .toUtf8());
        writeFile(prog + "/Quillon", terminalScript("v1"), true);
        writeFile(prog + "/Img/a.png", "old picture");
        ASSERT_TRUE(writeVersionFile(prog + "/CFG/evh.dat", {7, 0x01000001}));
    }

    // Release 1.0.0.2 of the program folder: a changed terminal and a new
    // file in a subfolder.
    QString publish(const SecretKey& key, uint32_t minVersion = 0x01000000)
    {
        // Built into dir/release and published from there. The folder is returned so a test can
        // change a file after publishing.
        const QString src = dir.filePath("v2"), out = dir.filePath("release");
        writeFile(src + "/Quillon", terminalScript("v2"), true);
        writeFile(src + "/Img/new/b.png", "new picture");
        ReleaseInput input{src, {"Quillon", "Img/new/b.png"}, 0x01000002, minVersion, {"更快的行情", "新的图标"}, {}};
        QString err;
        EXPECT_TRUE(buildRelease(input, key, out, &err)) << qPrintable(err);
        EXPECT_TRUE(server->publishRelease(out, &err)) << qPrintable(err);
        return out;
    }

    std::unique_ptr<TVelupApp> makeApp(const QString& account = {})
    {
        TVelupApp::Options o;
        o.service.programDir = prog;
        o.service.publicKey = pk;
        // NETDLL_PATH is a build-time macro that names the network library file.
        o.service.netLibrary = QStringLiteral(NETDLL_PATH);
        o.service.fileTimeoutMs = 2000;
        o.account = account;
        auto app = std::make_unique<TVelupApp>(o);
        // The flag records the finished signal, so tests can check that the app ended.
        QObject::connect(app.get(), &TVelupApp::finished, [this] { finished = true; });
        return app;
    }

    // Polls for up to 10 seconds for the script's final rename.
    bool terminalStarted() { return QTest::qWaitFor([&] { return QFile::exists(prog + "/started.args"); }, 10000); }

    void expectVersionOneInstalled()
    {
        EXPECT_TRUE(readFile(prog + "/Quillon").contains("# v1"));
        EXPECT_FALSE(QFile::exists(prog + "/Img/new/b.png"));
        EXPECT_EQ(readVersionFile(prog + "/CFG/evh.dat").version, 0x01000001u);
        EXPECT_FALSE(QFile::exists(prog + "/upgrade/stage"));
    }

    static QTemporaryDir* tmp;
    static demo::DemoServer* server;
    static PublicKey pk;
    static SecretKey sk;
    QTemporaryDir dir;
    QString prog;
    bool finished = false;
};

QTemporaryDir* VelupEndToEnd::tmp = nullptr;
demo::DemoServer* VelupEndToEnd::server = nullptr;
PublicKey VelupEndToEnd::pk;
SecretKey VelupEndToEnd::sk;

}   // namespace

TEST_F(VelupEndToEnd, OffersInstallsAndStartsTheTerminalWithTheAccountInItsEnvironment)
{
    publish(sk);
    auto app = makeApp("account:demo:secret");
    ASSERT_TRUE(app->start());
    // The window appears only after the list has been fetched, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->form() && app->form()->isVisible(); }, 10000));
    TVelupForm* form = app->form();
    EXPECT_EQ(form->windowTitle(), "Velmora升级程序");
    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* l : labels)
        texts << l->text();
    // The label shows 0x01000002 as 1.0.0.2. On failure, all label texts are printed, joined by
    // "|".
    EXPECT_TRUE(texts.contains("发 现 新 版 本：1.0.0.2")) << qPrintable(texts.join('|'));
    EXPECT_TRUE(texts.contains("更快的行情"));
    EXPECT_EQ(form->button()->text(), "立即更新");

    // A second start of the launcher finds this one and ends.
    QProcess second;
    // VELUP_PATH names the launcher binary. With TMPDIR set above, it finds this app's socket and
    // exits with code 0.
    second.start(QStringLiteral(VELUP_PATH), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    QTest::mouseClick(form->button(), Qt::LeftButton);
    // Waits until downloading ends, whatever the outcome, then requires Done. On failure, the
    // status tooltip is printed with the message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->step() != TVelupForm::Step::Downloading; }, 20000));
    ASSERT_EQ(form->step(), TVelupForm::Step::Done) << qPrintable(form->statusLabel()->toolTip());
    EXPECT_EQ(form->statusLabel()->text(), "下载完毕");
    EXPECT_EQ(form->button()->text(), "开始体验");
    EXPECT_TRUE(readFile(prog + "/Quillon").contains("# v2"));
    EXPECT_TRUE(QFileInfo(prog + "/Quillon").isExecutable());
    EXPECT_EQ(readFile(prog + "/Img/new/b.png"), "new picture");
    // A file that is not part of the release is left alone.
    EXPECT_EQ(readFile(prog + "/Img/a.png"), "old picture");
    EXPECT_EQ(readVersionFile(prog + "/CFG/evh.dat").version, 0x01000002u);
    EXPECT_FALSE(QFile::exists(prog + "/started.args"));   // not before "开始体验"

    QTest::mouseClick(form->button(), Qt::LeftButton);
    ASSERT_TRUE(terminalStarted());
    EXPECT_EQ(readFile(prog + "/started.args"), "VelupStart\n");   // no account on the command line
    EXPECT_EQ(readFile(prog + "/started.env"), "account:demo:secret");
    // Starting the terminal also ends the app.
    EXPECT_TRUE(finished);
}

TEST_F(VelupEndToEnd, NothingNewStartsTheTerminalWithoutAWindow)
{
    publish(sk);
    // The installed version already equals the published one.
    ASSERT_TRUE(writeVersionFile(prog + "/CFG/evh.dat", {7, 0x01000002}));
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(terminalStarted());
    EXPECT_EQ(app->form(), nullptr);   // no window at all
    // No account was given, so the variable the script records is empty.
    EXPECT_EQ(readFile(prog + "/started.env"), "");
    EXPECT_TRUE(readFile(prog + "/Quillon").contains("# v1"));
}

TEST_F(VelupEndToEnd, AListOfAnotherKeyIsNotOfferedAndTheOldVersionStarts)
{
    PublicKey otherPk;
    SecretKey otherSk;
    ASSERT_TRUE(generateKeyPair(otherPk, otherSk));
    // The list is signed with a key the app does not hold.
    publish(otherSk);
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(terminalStarted());
    EXPECT_EQ(app->form(), nullptr);   // no window at all
    expectVersionOneInstalled();
}

TEST_F(VelupEndToEnd, ATamperedFileOnTheServerFailsTheUpdateAndKeepsTheOldVersion)
{
    const QString release = publish(sk);
    writeFile(release + "/Img/new/b.png", "new pictur3");   // same size, other bytes
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->form() && app->form()->isVisible(); }, 10000));
    TVelupForm* form = app->form();
    QTest::mouseClick(form->button(), Qt::LeftButton);
    // Waits for the failed state specifically, not just for any state other than downloading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->step() == TVelupForm::Step::Failed; }, 20000));
    EXPECT_EQ(form->statusLabel()->text(), "更新失败，已保留原版本");
    expectVersionOneInstalled();
    QTest::mouseClick(form->button(), Qt::LeftButton);   // the old version runs
    ASSERT_TRUE(terminalStarted());
}

TEST_F(VelupEndToEnd, AServerWithoutAReleaseMeansNothingNew)
{
    // A separate server with no release published, reached through a config that has no download
    // URL.
    demo::ServerOptions o;
    o.market.securities = 300;
    o.clock = QStringLiteral("at=2025-12-12T10:31");
    demo::DemoServer bare(o);
    QString err;
    ASSERT_TRUE(bare.start(&err)) << qPrintable(err);
    writeFile(prog + "/config.xml",
              QString("<Configs><SrvAddr><Srv ip=\"127.0.0.1\" port=\"%1\"/></SrvAddr></Configs>").arg(bare.port()).toUtf8());
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(terminalStarted());
    EXPECT_EQ(app->form(), nullptr);   // no window at all
}

TEST_F(VelupEndToEnd, AnInstallBelowTheMinimumVersionIsSentToTheDownloadPage)
{
    publish(sk, 0x01000002);
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->form() && app->form()->isVisible(); }, 10000));
    TVelupForm* form = app->form();
    EXPECT_EQ(form->step(), TVelupForm::Step::TooOld);
    EXPECT_EQ(form->button()->text(), "前往下载");
    QStringList texts;
    for (const QLabel* l : form->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("您的Velmora软件版本过低，请前往Velmora官网下载最新版！"));
    expectVersionOneInstalled();
}

TEST_F(VelupEndToEnd, ANetworkFailureAsksThenRetriesOrStartsTheInstalledTerminal)
{
    QTcpServer probe;   // a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    // Closing the listener leaves a port that was just free, so connecting to it finds nothing
    // listening.
    probe.close();
    writeFile(prog + "/config.xml",
              QString("<Configs><SrvAddr><Srv ip=\"127.0.0.1\" port=\"%1\"/></SrvAddr></Configs>").arg(closed).toUtf8());
    // The question is answered "重试" once, then "取消".
    QStringList asked;
    QTimer answer;
    // The message box is modal and runs its own event loop, and this timer still fires inside it,
    // so polling every 10 ms can answer the box.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        asked << box->windowTitle() + '|' + box->text();
        // The first question gets Retry, and every later one gets Cancel.
        box->button(asked.size() == 1 ? QMessageBox::Retry : QMessageBox::Cancel)->click();
    });
    answer.start();
    auto app = makeApp();
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(terminalStarted());
    const QString question = "Velmora升级程序|网络连接失败，请检查您的网络设置后重试";
    // Exactly two questions are asked, one before the retry and one after it. The cancel then
    // starts the installed terminal.
    EXPECT_EQ(asked, (QStringList{question, question}));
    EXPECT_TRUE(finished);
    expectVersionOneInstalled();
}

TEST(VelupStart, DelayerWaitsTwentySecondsBeforeAnythingAndKeepsTheAccount)
{
    const struct {
        QStringList args;
        int delayMs;
    } cases[] = {{{"Velup"}, 0},
                 {{"Velup", "/Delayer"}, 20000},
                 {{"Velup", "account:u:c", "/Delayer"}, 20000},
                 {{"Velup", "account:u:c"}, 0}};
    for (const auto& c : cases) {
        // The delay is 20 seconds only when /Delayer is among the arguments, wherever it stands
        // relative to the account.
        EXPECT_EQ(TVelupApp::StartDelayMs(c.args), c.delayMs) << qPrintable(c.args.join(' '));
        // The account is found with or without /Delayer.
        EXPECT_EQ(ParseStartArgs(c.args, {}).mstrAccount, c.args.contains("account:u:c") ? "account:u:c" : "");
    }
}
