// The trading-program dialogs against the demo server's web side on an
// ephemeral loopback port: a catalogue program is downloaded through "下载",
// installed in the data folder and started by "运行"; malicious archives are
// refused with "解压失败！" and write nothing outside; cancelling a download
// installs nothing; hand-added programs are added and deleted by identity;
// the main window's "委托交易" menu follows the default program.
#include "brokers/forms/DownloadForm.h"
#include "brokers/forms/TradeForm.h"
#include "net/DataService.h"
#include "shell/MainFrm.h"
#include "shell/pages/Pages.h"
#include "support/DemoWebHarness.h"
#include "web/BrokerArchives.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using harness::waitFor;

// Drives the trade dialogs end to end. One demo server and its web side start once per suite and
// serve a catalogue plus test archives, and each test gets fresh program and data folders with a
// TTradeManager over them. Message boxes go to the messages list as "title|text", so each test
// checks exactly what the user would have been told. whenModal reaches into a dialog's exec() by
// polling for the active modal widget, choose() triggers a broker's "+" menu entry, and rowButton
// finds a listed program's buttons, so the tests act through the controls a user clicks.
QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Runs fn on the modal dialog of type T as soon as it is up (inside its
// exec()).
template <class T>
void whenModal(std::function<void(T*)> fn)
{
    // Polls every 10 ms because the dialog exists only once its exec() has begun; the timer lives
    // on the heap so it outlives this call, and deletes itself after running fn once.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        // Ticks pass until a visible T is on top, so another modal dialog that comes up first is
        // ignored rather than handed to fn.
        if (!w || !w->isVisible()) return;
        // Stopped before fn runs, since fn may start another modal loop in which a live timer
        // would fire again.
        timer->stop();
        timer->deleteLater();
        fn(w);
    });
    timer->start();
}

// A shell program that notes its start in a file beside itself.
QString writeScript(const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    // An empty path tells the caller the script could not be written.
    if (!f.open(QIODevice::WriteOnly)) return {};
    // The script appends to <name>.ran beside itself, so a test can tell which program ran
    // whatever its working directory.
    f.write("#!/bin/sh\necho started >> \"$(dirname \"$0\")/" + name.toUtf8() + ".ran\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

class TradeForms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new harness::DemoServerFixture(60);
        ASSERT_TRUE(server->started);
        web = harness::startDemoWeb(*server);
        ASSERT_NE(web, nullptr);
        // The flag turns on serving the test archives; with it off, brokerArchive returns nothing
        // for them, as the shipped-catalogue test checks.
        web->serveTestArchives(true);
    }
    static void TearDownTestSuite()
    {
        delete web;
        delete server;
        web = nullptr;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(web, nullptr);
        QFile cfg(prog.filePath(QStringLiteral("Tradeconfig.xml")));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        // With the flag on, the catalogue gains a third catalogue, 测试, holding the EVIL broker;
        // the shipped one has only two.
        cfg.write(demo::tradeConfigXml(web->base() + QStringLiteral("/trade/"), true));
        cfg.close();
        // The data root is a subfolder not yet created, so filesUnder(data) shows exactly what the
        // manager makes.
        manager = std::make_unique<TTradeManager>(prog.path(), data.filePath(QStringLiteral("Velmora")));
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            messages << title + u'|' + text;
            return false;
        });
    }
    // Clearing the sink keeps a lambda that captures this from outliving the fixture.
    void TearDown() override { qxdlg::SetMessageSink({}); }

    // Searches all catalogues by broker id and program id; a miss records a failure and returns a
    // default program so the test still reaches its later checks.
    TTradeSoftware program(const QString& broker, int id) const
    {
        for (const TBrokerCatalog& c : manager->mConfig().mBrokerCatalogs)
            for (const TBroker& b : c.mBrokers)
                for (const TTradeSoftware& ts : b.mSoftwares)
                    if (b.mstrID == broker && ts.miID == id) return ts;
        ADD_FAILURE() << "no program " << broker.toStdString() << "/" << id;
        return {};
    }
    // Chooses a program from its broker's "+" menu, as the user does.
    static void choose(TTradeForm& form, const QString& broker, const QString& name)
    {
        // Each "+" button is named add_<broker id>, and only brokers of the selected catalogue
        // have one.
        auto* add = form.findChild<QToolButton*>(QStringLiteral("add_") + broker);
        ASSERT_NE(add, nullptr);
        for (QAction* a : add->menu()->actions())
            if (a->text() == name) return a->trigger();
        ADD_FAILURE() << "no menu entry " << name.toStdString();
    }
    static QPushButton* rowButton(TTradeForm& form, int row, const char* name)
    {
        // value(row) gives null for a row out of range, so a missing row yields a null button
        // instead of an out-of-bounds access.
        return form.mRows().value(row) ? form.mRows()[row]->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }

    static inline harness::DemoServerFixture* server = nullptr;
    static inline demo::DemoWeb* web = nullptr;
    QTemporaryDir prog, data;
    std::unique_ptr<TTradeManager> manager;
    QStringList messages;
};

}  // namespace

TEST_F(TradeForms, TheShippedCatalogueListsWhatTheDemoServerServes)
{
    // The shipped file must equal, byte for byte, the catalogue generated for the default loopback
    // address without test archives; on mismatch the expected text is printed.
    QFile shipped(QStringLiteral(VELMORA_DIST_FILES_DIR "/Tradeconfig.xml"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray expected = demo::tradeConfigXml(QStringLiteral("http://127.0.0.1:18680/trade/"), false);
    EXPECT_EQ(shipped.readAll(), expected) << "dist-files/Tradeconfig.xml should be:\n" << expected.toStdString();
    TTradeConfig cfg;
    ASSERT_TRUE(ParseTradeConfig(expected, cfg, nullptr));
    ASSERT_EQ(cfg.mBrokerCatalogs.size(), 2);   // no test archive is shipped
    int programs = 0;
    for (const TBrokerCatalog& c : cfg.mBrokerCatalogs)
        for (const TBroker& b : c.mBrokers) programs += int(b.mSoftwares.size());
    // Five programs over the two shipped catalogues.
    EXPECT_EQ(programs, 5);
    EXPECT_TRUE(demo::brokerArchive(QStringLiteral("test/slip.zip"), false).isEmpty());
}

TEST_F(TradeForms, ACatalogueProgramDownloadsInstallsInTheDataFolderAndRuns)
{
    TTradeForm form(nullptr, *manager);
    form.show();
    EXPECT_TRUE(form.lblNoProgram->isVisible());
    QStringList tabs;
    for (QLabel* l : form.lblCatalogs) tabs << l->text();
    EXPECT_EQ(tabs, (QStringList{"证券", "期货", "测试"}));
    // Screenshots go to the temp folder for inspection; nothing compares them.
    form.grab().save(QDir::temp().filePath(QStringLiteral("quillon-trade-empty.png")));

    int changes = 0;
    QObject::connect(&form, &TTradeForm::tradeListChanged, [&] { ++changes; });
    choose(form, QStringLiteral("HCZQ"), QStringLiteral("网上交易"));   // runs the download dialog
    // The single message is the download's success notice; no error was shown along the way.
    EXPECT_EQ(messages, QStringList{"提示|下载完毕！"});
    ASSERT_EQ(form.mRows().size(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(form.lblNoProgram->isVisible());
    EXPECT_EQ(manager->miDefaultTS(), 0);                               // the only one is the default
    EXPECT_FALSE(rowButton(form, 0, "btnDefault")->isVisible());
    EXPECT_EQ(manager->mDefaultCaption(), "华辰证券");
    // The program folder still holds only the catalogue: the program sits under the data folder
    // and the temporary archive is gone.
    EXPECT_EQ(filesUnder(prog.path()), QStringList{"Tradeconfig.xml"});   // nothing in the program folder
    EXPECT_TRUE(QFileInfo(data.filePath("Velmora/Trade/HCZQ/1/bin/trade.sh")).isExecutable());
    EXPECT_FALSE(QFile::exists(data.filePath("Velmora/Trade/HCZQ/temp-1.zip")));

    // Chosen again: nothing is downloaded.
    const int requests = web->archiveRequests();
    messages.clear();
    choose(form, QStringLiteral("HCZQ"), QStringLiteral("网上交易"));
    EXPECT_EQ(messages, QStringList{"提示|您已经下载了该交易软件。"});
    EXPECT_EQ(web->archiveRequests(), requests);

    // "运行" starts it in its folder.
    rowButton(form, 0, "btnRun")->click();
    const QString log = data.filePath("Velmora/Trade/HCZQ/1/trade.log");
    // The program starts asynchronously, so the log is waited for for up to 10 s.
    EXPECT_TRUE(waitFor([&] { return QFileInfo(log).size() > 0; }, 10000));
    form.grab().save(QDir::temp().filePath(QStringLiteral("quillon-trade.png")));

    // A program of the second catalogue is appended; the default stays.
    form.mSelectCatalog(1);
    // Switching catalogues deletes the old broker widgets with deleteLater; flushing
    // DeferredDelete makes their absence visible to findChild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.findChild<QToolButton*>(QStringLiteral("add_HCZQ")), nullptr);
    messages.clear();
    choose(form, QStringLiteral("NQQH"), QStringLiteral("期货交易"));
    EXPECT_EQ(messages, QStringList{"提示|下载完毕！"});
    ASSERT_EQ(form.mRows().size(), 2);
    EXPECT_EQ(manager->mCustomTS()[1].mstrBrokerID, "NQQH");
    EXPECT_EQ(manager->mDefaultCaption(), "华辰证券");
}

TEST_F(TradeForms, MaliciousArchivesAreRefusedAndWriteNothingOutsideTheirFolder)
{
    // The absolute-path archive targets a file outside the temp folders, so any copy left there
    // beforehand is removed before the check.
    QFile::remove(demo::absoluteEntryTarget());
    TTradeForm form(nullptr, *manager);
    form.show();
    // Index 2 is the 测试 catalogue, which holds the EVIL broker.
    form.mSelectCatalog(2);
    for (const char* name : {"路径穿越", "绝对路径", "符号链接"}) {
        SCOPED_TRACE(name);
        messages.clear();
        choose(form, QStringLiteral("EVIL"), QString::fromUtf8(name));
        EXPECT_EQ(messages, QStringList{"提示|解压失败！"});
        EXPECT_TRUE(form.mRows().isEmpty());
        EXPECT_TRUE(manager->mCustomTS().isEmpty());
        // Only the broker's (empty) folder was made; nothing escaped.
        EXPECT_EQ(filesUnder(data.path()), (QStringList{"Velmora", "Velmora/Trade", "Velmora/Trade/EVIL"}));
        EXPECT_FALSE(QFile::exists(demo::absoluteEntryTarget()));
    }
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath("escaped.sh")));
}

TEST_F(TradeForms, CancellingTheDownloadInstallsNothing)
{
    const TTradeSoftware held = program(QStringLiteral("EVIL"), 4);
    const int requests = web->archiveRequests();
    TDownloadForm dlg(nullptr, *manager, held);
    dlg.show();
    EXPECT_EQ(dlg.mstrCaption(), "下载");
    // Cancel is pressed only after the server has seen the request, so it interrupts a running
    // transfer rather than one not yet started.
    ASSERT_TRUE(waitFor([&] { return web->archiveRequests() > requests; }));   // the transfer runs
    EXPECT_TRUE(dlg.btnCancel->isEnabled());
    dlg.grab().save(QDir::temp().filePath(QStringLiteral("quillon-download.png")));
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    // Cancelling closes the dialog as rejected, records Cancelled and shows no message; the later
    // processEvents lets queued cleanup run before the folder is listed.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.mResult(), TBrokerDownload::Result::Cancelled);
    EXPECT_TRUE(messages.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(filesUnder(data.path()), (QStringList{"Velmora", "Velmora/Trade", "Velmora/Trade/EVIL"}));
    EXPECT_TRUE(manager->mCustomTS().isEmpty());
}

TEST_F(TradeForms, AFailedTransferSaysSoClosesWithCancelAndInstallsNothing)
{
    TTradeSoftware missing = program(QStringLiteral("HCZQ"), 2);
    // An existing program pointed at a path the server does not have; exec() must return Rejected
    // on its own once the failure is reported.
    missing.mstrURL = QStringLiteral("HCZQ/none.zip");   // not served
    TDownloadForm dlg(nullptr, *manager, missing);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.mResult(), TBrokerDownload::Result::DownloadFailed);
    EXPECT_EQ(messages, QStringList{"提示|下载失败！"});
    // The install folder for program 2 is never created.
    EXPECT_FALSE(QFile::exists(data.filePath("Velmora/Trade/HCZQ/2")));
    EXPECT_TRUE(manager->mCustomTS().isEmpty());
}

TEST(DownloadFormText, SizesInKilobytesUpTo1000ThenMegabytes)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 KB"}, {1023, "0 KB"}, {1024 * 1000, "1000 KB"}, {1024 * 1000 + 1023, "1000 KB"},
                 {1024 * 1001, "0.98 MB"}, {5 * 1024 * 1024 + 512 * 1024, "5.50 MB"}};
    for (const auto& c : cases) EXPECT_EQ(TDownloadForm::SizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(TradeForms, HandAddedProgramsAreAddedCheckedAndDeletedByIdentity)
{
    QTemporaryDir own;
    const QString a = writeScript(own.path(), QStringLiteral("a.sh"));
    const QString b = writeScript(own.path(), QStringLiteral("b.sh"));
    TTradeForm form(nullptr, *manager);
    form.show();
    auto addByHand = [&](const QString& path, const QString& name) {
        // OK is pressed three times: the first two presses are refused with the messages checked
        // below, the third accepts.
        whenModal<TCustomTradeForm>([&, path, name](TCustomTradeForm* dlg) {
            EXPECT_EQ(dlg->mstrCaption(), "用户自定义");
            dlg->btnOK->click();                        // both empty
            dlg->edtPath->setText(path);
            dlg->btnOK->click();                        // no name
            dlg->edtName->setText(name);
            dlg->btnOK->click();
        });
        form.btnAdd->click();
    };
    addByHand(a, QStringLiteral("甲"));
    // Each refused press reports only the first missing field: the path while both are empty, then
    // the name.
    EXPECT_EQ(messages, (QStringList{"提示|安装目录不能为空。", "提示|程序名称不能为空。"}));
    ASSERT_EQ(form.mRows().size(), 1);
    EXPECT_EQ(manager->miDefaultTS(), 0);               // the first is the default
    EXPECT_EQ(manager->mDefaultCaption(), "甲");
    addByHand(b, QStringLiteral("乙"));
    ASSERT_EQ(form.mRows().size(), 2);
    EXPECT_EQ(manager->miDefaultTS(), 0);
    // Hand-added programs get distinct ids and are filed under the 自定义 broker name.
    EXPECT_NE(manager->mCustomTS()[0].miID, manager->mCustomTS()[1].miID);
    EXPECT_EQ(manager->mCustomTS()[1].mstrBrokerName, "自定义");

    rowButton(form, 1, "btnDefault")->click();          // 乙 is the default
    EXPECT_EQ(manager->mDefaultCaption(), "乙");
    EXPECT_TRUE(rowButton(form, 0, "btnDefault")->isVisible());
    EXPECT_FALSE(rowButton(form, 1, "btnDefault")->isVisible());

    rowButton(form, 0, "btnDelete")->click();           // 甲 goes, 乙 stays the default
    ASSERT_EQ(form.mRows().size(), 1);
    EXPECT_EQ(manager->mCustomTS()[0].mstrName, "乙");
    EXPECT_EQ(manager->mDefaultCaption(), "乙");
    // A manager rebuilt from the same folders confirms the deletion and the default were saved,
    // with the script's full path kept.
    TTradeManager reread(prog.path(), data.filePath(QStringLiteral("Velmora")));
    ASSERT_EQ(reread.mCustomTS().size(), 1);
    EXPECT_EQ(reread.mCustomTS()[0].mstrExeFile, b);
    EXPECT_EQ(reread.miDefaultTS(), 0);

    rowButton(form, 0, "btnRun")->click();              // started in its own folder
    EXPECT_TRUE(waitFor([&] { return QFile::exists(own.filePath("b.sh.ran")); }, 10000));
    EXPECT_FALSE(QFile::exists(own.filePath("a.sh.ran")));

    rowButton(form, 0, "btnDelete")->click();
    EXPECT_TRUE(form.mRows().isEmpty());
    // With the list empty the default index is -1 and the empty-list label shows again.
    EXPECT_EQ(manager->miDefaultTS(), -1);
    EXPECT_TRUE(form.lblNoProgram->isVisible());
}

TEST_F(TradeForms, TheMainWindowMenuFollowsTheDefaultAndReportsAProgramThatWillNotStart)
{
    harness::writeConfig(prog.path(), 1);
    TDataService ds(prog.path(), QStringLiteral(NETDLL_PATH));
    TMainFrm frm(ds, {});
    // The check below confirms the main window reads this test's manager, so its menu follows the
    // list the dialogs change.
    TShellServicesScope services(ComposeServices(frm, nullptr, manager.get()));
    EXPECT_EQ(TShellServices::Get().mTradeManager, manager.get());
    ASSERT_NE(frm.mnuDefaultTrade, nullptr);
    EXPECT_EQ(frm.mnuDefaultTrade->text(), "默认委托");
    // With no programs the entry shows the fallback caption and is disabled.
    EXPECT_FALSE(frm.mnuDefaultTrade->isEnabled());

    // "委托设置": a program chosen in the dialog (its download stood in for)
    // becomes the default and names the menu entry; deleting it again
    // disables the entry.
    QStringList seen;
    whenModal<TTradeForm>([&](TTradeForm* form) {
        // FOnDownload reports success without fetching, so choosing a program lists it though
        // nothing is installed, which is why starting it fails later.
        form->FOnDownload = [](const TTradeSoftware&) { return true; };
        choose(*form, QStringLiteral("DYZQ"), QStringLiteral("网上交易"));
        // Sampled while the dialog is still open, so the main window must update on the list
        // change itself; + means enabled, - disabled.
        seen << frm.mnuDefaultTrade->text() + (frm.mnuDefaultTrade->isEnabled() ? "+" : "-");
        form->mSetDefault(0);
        form->reject();
    });
    QList<QAction*> entries = frm.btnTrade->menu()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), "委托设置");
    entries[1]->trigger();
    EXPECT_EQ(seen, QStringList{"东岳证券+"});
    // The entry's data holds the default program's index.
    EXPECT_EQ(frm.mnuDefaultTrade->data().toInt(), 0);

    // Not really installed: starting it says so.
    frm.mnuDefaultTrade->trigger();
    EXPECT_EQ(messages, QStringList{"提示|交易软件未能正常启动！"});

    whenModal<TTradeForm>([&](TTradeForm* form) {
        rowButton(*form, 0, "btnDelete")->click();
        seen << frm.mnuDefaultTrade->text() + (frm.mnuDefaultTrade->isEnabled() ? "+" : "-");
        form->reject();
    });
    entries[1]->trigger();
    EXPECT_EQ(seen, (QStringList{"东岳证券+", "默认委托-"}));

    // The menu opens 8 pixels below its button.
    QMenu* menu = frm.btnTrade->menu();
    int top = -1;
    // Queued so it runs inside showMenu's own event loop after the menu is placed; it reads the
    // menu's y and closes it so showMenu returns.
    QMetaObject::invokeMethod(
        menu,
        [&] {
            top = menu->y();
            menu->close();
        },
        Qt::QueuedConnection);
    frm.btnTrade->showMenu();
    // Eight pixels below the button's bottom edge, in global coordinates.
    EXPECT_EQ(top, frm.btnTrade->mapToGlobal(QPoint(0, frm.btnTrade->height())).y() + 8);
}
