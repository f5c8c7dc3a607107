// The watch-list dialogs on a terminal started against the demo server: the
// edit dialog's OK and Cancel over groups carrying every kind of change, the
// name dialog's refusals, the import dialog on a made-up home folder, and a
// K-line menu's "加入自选" reaching the server and the next start.
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/ASFrame.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "demo/Market.h"
#include "model/CommandManager.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "panels/info/StockInfoFrame.h"
#include "support/PageHarness.h"
#include "watchlists/forms/EditZXForm.h"
#include "watchlists/forms/ImportZXForm.h"
#include "watchlists/forms/PlankNameForm.h"
#include "watchlists/WatchMember.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using harness::waitFor;

// Messages go to a list; questions are answered yes.
struct Messages {
    Messages()
    {
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            shown.append(title + QLatin1Char('|') + text);
            return true;
        });
    }
    ~Messages() { qxdlg::SetMessageSink({}); }
    QStringList shown;
};

// Saves a look at a dialog when VELMORA_FORM_GRABS names a folder.
void grab(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("VELMORA_FORM_GRABS");
    if (dir.isEmpty()) return;
    w->grab().save(dir + QStringLiteral("/i20-forms-%1.png").arg(QLatin1String(name)));
}

// Runs act on the next shown dialog of type T (a nested modal one).
template <class T>
void onNextDialog(std::function<void(T*)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(d);
                return;
            }
    });
    poll->start(10);
}

// Typing any text, one character a key press (QTest's own clicks know
// ASCII only).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

void typeName(TPlankNameForm* d, const QString& name)
{
    d->edtPlankName->selectAll();
    typeText(d->edtPlankName, name);
    QTest::keyClick(d->edtPlankName, Qt::Key_Return);
}

TZXMember member(const QString& code)
{
    TZXMember m;
    m.mstrCode = code;
    m.miSelDate = 20251212;
    return m;
}

QStringList codesOf(const TCusPlank& g)
{
    QStringList out;
    for (const TZXMember& m : g.mMembers) out.append(m.mstrCode);
    return out;
}

QString groupsText(const QList<TCusPlank>& groups)
{
    QStringList out;
    for (const TCusPlank& g : groups)
        out.append(QStringLiteral("%1:%2[%3]%4").arg(g.miID).arg(g.mstrName, codesOf(g).join(QLatin1Char(',')))
                       .arg(g.mbyChange));
    return out.join(QLatin1Char(' '));
}

class WatchListForms : public harness::PageSuite {
protected:
    static void SetUpTestSuite()
    {
        PageSuite::SetUpTestSuite();
        cmd = new TCommandManager(&term->ds.mRegistry());
        const TSecurityRegistry& reg = term->ds.mRegistry();
        for (int exc = 0; exc < reg.GetExcCount(); ++exc)
            if (const QList<TCommodity*>* list = reg.mGetCommList(exc))
                for (const TCommodity* c : *list)
                    if (c) cmd->mCommodityAdded(exc, *c);
        for (const demo::Security& s : server->server->market().securities())
            if (s.type == ctSTOCK && stocks.size() < 8) stocks.append(QString::fromLatin1(s.fullCode()));
    }
    static void TearDownTestSuite()
    {
        delete cmd;
        cmd = nullptr;
        PageSuite::TearDownTestSuite();
    }
    // Group 0 holds A B C, group "一组" D E, group "二组" nothing.
    void SetUp() override
    {
        ASSERT_GE(stocks.size(), 8);
        QList<TCusPlank>& g = term->ds.FZXGs();
        while (!g.isEmpty()) term->ds.mDelZXG(0);
        for (int i = 0; i < 3; ++i) {
            TCusPlank p;
            p.miID = i;
            p.mstrName = QStringList{QStringLiteral("我的自选"), QStringLiteral("一组"), QStringLiteral("二组")}[i];
            p.miSetIndex = term->ds.mNewZXSet(p.mstrName);
            g.append(p);
        }
        for (int i = 0; i < 3; ++i) g[0].mMembers.append(member(stocks[i]));
        for (int i = 3; i < 5; ++i) g[1].mMembers.append(member(stocks[i]));
        for (int i = 0; i < 3; ++i) term->ds.mSetZXG(i);
        term->ds.saveZXGs();
    }

    QString customXml() const
    {
        QFile f(term->ds.mPath(QStringLiteral("custom.xml")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static inline TCommandManager* cmd = nullptr;
    static inline QStringList stocks;
};

// Every kind of change in one dialog; OK applies them all, to the store and
// to custom.xml.
TEST_F(WatchListForms, EditDialogAcceptAppliesEveryMark)
{
    Messages msgs;
    TDataService& ds = term->ds;
    TEditZXForm dlg(nullptr, ds, QStringLiteral("编辑自选"), 0, 0, cmd);
    dlg.show();
    ASSERT_EQ(dlg.tvGroups->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.lvMembers->topLevelItemCount(), 3);

    // Group 0: a search adds F; F moves up; A is removed.
    const TCommodity* f = term->comm(stocks[5].toLatin1().constData());
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(dlg.edtSearch, f->mstrCode());
    ASSERT_TRUE(dlg.lstMatch->isVisible());
    EXPECT_LE(dlg.lstMatch->count(), 7);
    grab(&dlg, "edit-search");
    QTest::keyClick(dlg.edtSearch, Qt::Key_Return);
    EXPECT_EQ(dlg.mShownCodes(), (QStringList{stocks[0], stocks[1], stocks[2], stocks[5]}));
    dlg.lvMembers->setCurrentItem(dlg.lvMembers->topLevelItem(3));
    QTest::mouseClick(dlg.btnUp, Qt::LeftButton);
    dlg.lvMembers->setCurrentItem(dlg.lvMembers->topLevelItem(0));
    QTest::mouseClick(dlg.btnDelete, Qt::LeftButton);
    EXPECT_EQ(dlg.mShownCodes(), (QStringList{stocks[1], stocks[5], stocks[2]}));
    // Group 0 keeps its name and stays.
    QTest::mouseClick(dlg.btnRename, Qt::LeftButton);
    QTest::mouseClick(dlg.btnDelGroup, Qt::LeftButton);
    EXPECT_EQ(msgs.shown, (QStringList{QStringLiteral("错误提示|“我的自选”板块不能更名。"),
                                       QStringLiteral("错误提示|“我的自选”板块不能删除。")}));

    // Group 1 renamed, group 2 deleted (after the question), a new group.
    dlg.mSelectGroup(1);
    onNextDialog<TPlankNameForm>([](TPlankNameForm* d) {
        EXPECT_EQ(d->edtPlankName->selectedText(), QStringLiteral("一组"));
        typeName(d, QStringLiteral("一组改"));
    });
    QTest::mouseClick(dlg.btnRename, Qt::LeftButton);
    dlg.mSelectGroup(2);
    QTest::mouseClick(dlg.btnDelGroup, Qt::LeftButton);
    EXPECT_EQ(msgs.shown.last(), QStringLiteral("确认删除|确定要删除“二组”吗？"));
    onNextDialog<TPlankNameForm>([](TPlankNameForm* d) { typeName(d, QStringLiteral("新组")); });
    QTest::mouseClick(dlg.btnNewGroup, Qt::LeftButton);
    ASSERT_EQ(dlg.tvGroups->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.tvGroups->currentItem()->text(0), QStringLiteral("新组"));
    grab(&dlg, "edit");
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);

    const QList<TCusPlank>& g = ds.FZXGs();
    ASSERT_EQ(g.size(), 3) << groupsText(g).toStdString();
    EXPECT_EQ(codesOf(g[0]), (QStringList{stocks[1], stocks[5], stocks[2]}));
    EXPECT_EQ(g[0].mMembers[1].miSelDate, TodayNumber());
    EXPECT_EQ(g[1].mstrName, QStringLiteral("一组改"));
    EXPECT_EQ(g[2].mstrName, QStringLiteral("新组"));
    EXPECT_EQ(g[2].miID, 3);
    ASSERT_GE(g[2].miSetIndex, 0);
    EXPECT_EQ(ds.mRegistry().FCommSetList[g[2].miSetIndex].mstrName, QStringLiteral("新组"));
    EXPECT_EQ(ds.mRegistry().FCommSetList[g[1].miSetIndex].mstrName, QStringLiteral("一组改"));
    for (const TCusPlank& p : g) {
        EXPECT_EQ(p.mbyChange, 0);
        for (const TZXMember& m : p.mMembers) EXPECT_EQ(m.mbyChange + m.miOriginNO, 0);
    }
    EXPECT_EQ(dlg.mOutcome().deletedIds, QList<int>{2});
    // Written at once.
    const QString xml = customXml();
    EXPECT_TRUE(xml.contains(QStringLiteral("一组改")));
    EXPECT_TRUE(xml.contains(QStringLiteral("新组")));
    EXPECT_FALSE(xml.contains(QStringLiteral("二组")));
    EXPECT_FALSE(xml.contains(stocks[0]));
}

// Cancel (here the title strip's close button) puts back every group, name
// and member order, whatever was marked.
TEST_F(WatchListForms, EditDialogCancelRestoresEverything)
{
    Messages msgs;
    TDataService& ds = term->ds;
    const QString before = groupsText(ds.FZXGs());
    {
        TEditZXForm dlg(nullptr, ds, QStringLiteral("编辑自选"), 0, 0, cmd);
        dlg.show();
        // Three removed, one of them brought back by the search, one added.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(dlg.btnDelete, Qt::LeftButton);
        EXPECT_TRUE(dlg.mShownCodes().isEmpty());
        EXPECT_TRUE(dlg.mAddCode(stocks[1]));
        EXPECT_TRUE(dlg.mAddCode(stocks[6]));
        EXPECT_FALSE(dlg.mAddCode(stocks[6]));   // listed already
        EXPECT_EQ(dlg.mShownCodes(), (QStringList{stocks[1], stocks[6]}));
        dlg.mSelectGroup(1);
        QTest::mouseClick(dlg.btnDown, Qt::LeftButton);
        QTest::mouseClick(dlg.btnClear, Qt::LeftButton);
        onNextDialog<TPlankNameForm>([](TPlankNameForm* d) { typeName(d, QStringLiteral("改名")); });
        QTest::mouseClick(dlg.btnRename, Qt::LeftButton);
        dlg.mSelectGroup(2);
        QTest::mouseClick(dlg.btnDelGroup, Qt::LeftButton);
        onNextDialog<TPlankNameForm>([](TPlankNameForm* d) { typeName(d, QStringLiteral("新组")); });
        QTest::mouseClick(dlg.btnNewGroup, Qt::LeftButton);
        QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(groupsText(ds.FZXGs()), before);
    EXPECT_FALSE(customXml().contains(QStringLiteral("新组")));
}

// Mode 1 starts with the name step; cancelling it cancels the dialog.
TEST_F(WatchListForms, EditDialogNewGroupModeCancelledAtTheNameStep)
{
    const QString before = groupsText(term->ds.FZXGs());
    onNextDialog<TPlankNameForm>([](TPlankNameForm* d) {
        EXPECT_EQ(d->mstrCaption(), QStringLiteral("新增板块"));
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(EditZXGroups(nullptr, term->ds, 1, 0), int(QDialog::Rejected));
    EXPECT_EQ(groupsText(term->ds.FZXGs()), before);
}

// The name dialog: empty and repeated names are refused, the group's own
// name and a name of a group marked deleted are not; input longer than the
// server keeps is cut at a character boundary.
TEST_F(WatchListForms, NameDialogRefusals)
{
    QList<TCusPlank>& groups = term->ds.FZXGs();
    groups[2].mbyChange = 2;   // marked deleted in an open edit dialog
    struct Case {
        const char* name;
        int renaming;
        const char* hint;   // nullptr: accepted
    } cases[] = {
        {"   ", -1, "错误提示|自选股板块名称不能为空！"},
        {"一组", -1, "错误提示|自选股板块名称不能重复！"},
        {" 一组 ", 0, "错误提示|自选股板块名称不能重复！"},
        {"一组", 1, nullptr},
        {"二组", -1, nullptr},
        {"三组", -1, nullptr},
    };
    for (const Case& c : cases) {
        Messages msgs;
        TPlankNameForm dlg(nullptr, QStringLiteral("板块更名"), groups, c.renaming);
        dlg.show();
        typeName(&dlg, QString::fromUtf8(c.name));
        SCOPED_TRACE(c.name);
        if (c.hint) {
            EXPECT_EQ(msgs.shown, QStringList{QString::fromUtf8(c.hint)});
            EXPECT_TRUE(dlg.isVisible());
        } else {
            EXPECT_TRUE(msgs.shown.isEmpty());
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        }
    }
    groups[2].mbyChange = 0;

    TPlankNameForm dlg(nullptr, QStringLiteral("新增板块"), groups, -1);
    dlg.show();
    typeText(dlg.edtPlankName, QStringLiteral("自选股票组合一二三四五六七八九十"));   // 16 characters, 48 bytes
    EXPECT_EQ(dlg.edtPlankName->text(), QStringLiteral("自选股票组合一二三四"));
    EXPECT_LE(dlg.mstrName().toUtf8().size(), 32);
    grab(&dlg, "name");
}

// One list of each kind in a made-up home; the dialog offers them, refuses OK
// without a tick and imports the ticked lists into the group once each.
TEST_F(WatchListForms, ImportDialogOnAHomeFolder)
{
    QTemporaryDir home;
    const QString c = home.filePath(QStringLiteral(".wine/drive_c"));
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QByteArray reg =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x5927\\x667a\\x6167] 1700000000\n"
        "\"DisplayName\"=\"\\x5927\\x667a\\x6167\"\n"
        "\"InstallLocation\"=\"C:\\\\dzh\\\\\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x901a\\x8fbe\\x4fe1] 1700000000\n"
        "\"DisplayName\"=\"\\x901a\\x8fbe\\x4fe1\"\n"
        "\"InstallLocation\"=\"C:\\\\tdx\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x4e1c\\x65b9\\x8d22\\x5bcc] 1700000000\n"
        "\"DisplayName\"=\"\\x4e1c\\x65b9\\x8d22\\x5bcc\"\n"
        "\"InstallLocation\"=\"C:\\\\em\"\n";
    ASSERT_TRUE(put(home.filePath(QStringLiteral(".wine/system.reg")), reg));
    // Block file: group 0's B (held already) and G.
    QByteArray block("HEADR");
    for (const QString& s : {stocks[1], stocks[6]}) block += s.toLatin1().leftJustified(16, '\0');
    ASSERT_TRUE(put(c + QStringLiteral("/dzh/USERDATA/block/我的自选.blk"), block));
    // Line file: H in the "0…"/"1…" form.
    const QString h = stocks[7];
    const QByteArray line = (h.startsWith(QStringLiteral("SH")) ? "1" : "0") + h.mid(2).toLatin1() + "\n";
    ASSERT_TRUE(put(c + QStringLiteral("/tdx/T0002/blocknew/ZXG.blk"), line));
    // INI of one user: F.
    const QString fEntry = (stocks[5].startsWith(QStringLiteral("SH")) ? QStringLiteral("1.") : QStringLiteral("0.")) + stocks[5].mid(2);
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(put(c + QStringLiteral("/em/config/User/alice/StockwayStock.ini"),
                    gbk(QStringLiteral("[\\SelfSelect]\nCOUNT=1\n自选股名称0=A\nA=") + fEntry + QStringLiteral("\n"))));

    Messages msgs;
    TImportZXForm dlg(nullptr, term->ds, home.path());
    dlg.show();
    ASSERT_TRUE(dlg.GetHaveExternalZXG());
    QTableWidget* grid = dlg.grdLists;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("软件名称"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("用户名"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("品种数"));
    EXPECT_EQ(grid->columnWidth(0), 20);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("大智慧"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("通用"));
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("alice"));

    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("提示|请先选择要导入自选股的软件！")});
    EXPECT_TRUE(dlg.isVisible());
    // A click in the check cell ticks; a second one unticks.
    const auto clickCheck = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    clickCheck(0);
    clickCheck(2);
    clickCheck(1);
    clickCheck(1);
    EXPECT_TRUE(dlg.mIsChecked(0));
    EXPECT_FALSE(dlg.mIsChecked(1));
    grab(&dlg, "import");
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.mImportInto(0), 2);
    EXPECT_EQ(codesOf(term->ds.FZXGs()[0]), (QStringList{stocks[0], stocks[1], stocks[2], stocks[6], stocks[5]}));
    EXPECT_TRUE(customXml().contains(stocks[6]));
}

// Nothing found: the import says so, or nothing when silent; the first visit
// of an account runs it once and records the visit.
TEST_F(WatchListForms, ImportWithoutForeignListsAndTheFirstVisit)
{
    QTemporaryDir empty;
    {
        Messages msgs;
        EXPECT_EQ(ImportZXGroups(nullptr, term->ds, false, 0, empty.path()), 0);
        EXPECT_EQ(ImportZXGroups(nullptr, term->ds, true, 0, empty.path()), 0);
        EXPECT_EQ(msgs.shown, QStringList{QStringLiteral("提示|对不起，没有搜索到有效的自选股来源。")});
    }
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", empty.path().toUtf8());
    QDomElement import = term->ds.mDocs().mCustomXML.documentElement().firstChildElement(QStringLiteral("ImportZX"));
    if (!import.isNull()) import.parentNode().removeChild(import);
    ASSERT_FALSE(term->ds.mGetEnteredZX());
    QWidget page;
    int runs = 0;
    ImportZXOnFirstVisit(&page, term->ds, 0, [&](int) { ++runs; });
    ImportZXOnFirstVisit(&page, term->ds, 0, [&](int) { ++runs; });
    EXPECT_TRUE(term->ds.mGetEnteredZX());
    EXPECT_TRUE(waitFor([&] { return runs > 0; }));
    QTest::qWait(20);   // the second call must not have scheduled a run
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(customXml().contains(QStringLiteral("ImportZX")));
    qputenv("HOME", oldHome);
}

// The stock panel's "添加组合" names a new group that holds the security; the
// K-line menu's "删除自选" takes it out of every group.
TEST_F(WatchListForms, PanelNewGroupAndKLineRemove)
{
    TZBInterface engine(QStringLiteral(VELMORA_DIST_FILES_DIR "/Formula/indicator.xml"));
    TShellServices s = TShellServices::Get();
    s.mIndEngine = &engine;
    TShellServicesScope scope(s);
    const QString code = stocks[1];   // held by group 0
    auto* page = TQxBaseFrame::mMake<TASFrame>(nullptr);
    page->resize(1400, 800);
    page->show();
    term->show(page);
    page->mSetComm(term->comm(code.toLatin1().constData()), -1, TCommFrame::kNoPos, 0, TFieldID(0), stNoSort, 6);
    auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
    ASSERT_NE(panel, nullptr);

    onNextDialog<TPlankNameForm>([](TPlankNameForm* d) { typeName(d, QStringLiteral("新组合")); });
    ASSERT_TRUE(panel->mAddToNewGroup());
    const TCusPlank& added = term->ds.FZXGs().back();
    EXPECT_EQ(added.mstrName, QStringLiteral("新组合"));
    EXPECT_EQ(added.miID, 3);
    EXPECT_EQ(codesOf(added), QStringList{code});
    ASSERT_GE(added.miSetIndex, 0);
    EXPECT_EQ(term->ds.mRegistry().FCommSetList[added.miSetIndex].mstrName, QStringLiteral("新组合"));
    EXPECT_TRUE(customXml().contains(QStringLiteral("新组合")));

    QAction* remove = nullptr;
    for (QAction* act : page->KLineFrame()->pmRight->actions())
        if (act->text() == QStringLiteral("删除自选")) remove = act;
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    for (const TCusPlank& g : term->ds.FZXGs()) EXPECT_FALSE(codesOf(g).contains(code)) << g.mstrName.toStdString();
    EXPECT_FALSE(customXml().contains(code));
    term->show(nullptr);
    TQxBaseFrame::mFree(page);
}

// --- the account's cloud groups -------------------------------------------------------

struct AccountTerminal : harness::GuestTerminal {
    using harness::GuestTerminal::GuestTerminal;
    bool login()
    {
        session.mDoLogin(harness::demoAccount());
        return waitFor([&] { return display.afterInit > 0; }, 20000);
    }
};

// "加入自选" of the K-line view's menu adds to the first group, the server
// holds it, and the next start downloads it; a cloud group renamed in the
// edit dialog goes up with its new name.
TEST_F(WatchListForms, KLineMenuAndEditDialogReachTheServer)
{
    const QString code = stocks[7];
    TZBInterface engine(QStringLiteral(VELMORA_DIST_FILES_DIR "/Formula/indicator.xml"));
    QString renamed;
    {
        AccountTerminal a(server->server->port());
        ASSERT_TRUE(a.login());
        TShellServices s = TShellServices::Get();
        s.mIndEngine = &engine;
        TShellServicesScope scope(s);
        const int g0 = a.ds.mFindCloudZXG(0);
        ASSERT_EQ(g0, 0);
        ASSERT_FALSE(codesOf(a.ds.FZXGs()[g0]).contains(code));

        auto* page = TQxBaseFrame::mMake<TASFrame>(nullptr);
        page->resize(1400, 800);
        page->show();
        a.show(page);
        page->mSetComm(a.comm(code.toLatin1().constData()), -1, TCommFrame::kNoPos, 0, TFieldID(0), stNoSort, 6);
        QMenu* menu = page->KLineFrame()->pmRight;
        ASSERT_NE(menu, nullptr);
        QAction* add = nullptr;
        for (QAction* act : menu->actions())
            if (act->text() == QStringLiteral("加入自选")) add = act;
        ASSERT_NE(add, nullptr);
        const int64_t v0 = a.ds.FZXGs()[g0].mui64Ver;
        add->trigger();
        EXPECT_TRUE(codesOf(a.ds.FZXGs()[g0]).contains(code));
        ASSERT_TRUE(waitFor([&] { return a.ds.FZXGs()[g0].mui64Ver != v0; }));
        a.show(nullptr);
        TQxBaseFrame::mFree(page);

        // The same group renamed is impossible (group 0); a second cloud group is.
        TCusPlank g1;
        g1.miID = 9001;
        g1.mstrName = QStringLiteral("云端二");
        g1.mbCloud = true;
        g1.mbyGroup = 1;
        g1.miSetIndex = a.ds.mNewZXSet(g1.mstrName);
        a.ds.FZXGs().append(g1);
        const int i1 = int(a.ds.FZXGs().size()) - 1;
        const int64_t v1 = a.ds.FZXGs()[i1].mui64Ver;
        renamed = QStringLiteral("云端改名%1").arg(v1 % 1000);
        onNextDialog<TPlankNameForm>([&](TPlankNameForm* d) { typeName(d, renamed); });
        TEditZXForm dlg(nullptr, a.ds, QStringLiteral("编辑自选"), 0, i1, cmd);
        dlg.show();
        QTest::mouseClick(dlg.btnRename, Qt::LeftButton);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return a.ds.FZXGs()[a.ds.mFindCloudZXG(1)].mui64Ver != v1; }));
    }
    // The server holds the new name.
    demo::AccountStore store;
    QString err;
    ASSERT_TRUE(store.open(server->dir.filePath(QStringLiteral("accounts.db")), &err)) << err.toStdString();
    const TUserInfo who = harness::demoAccount();
    demo::AccountStore::Group held;
    ASSERT_EQ(store.downloadGroup(who.strUserName, who.strUserPass, 0, 1, &held), 0);
    EXPECT_EQ(held.name, renamed);

    AccountTerminal b(server->server->port());
    ASSERT_TRUE(b.login());
    ASSERT_TRUE(waitFor([&] { return b.ds.mFindCloudZXG(0) >= 0; }));
    EXPECT_TRUE(codesOf(b.ds.FZXGs()[b.ds.mFindCloudZXG(0)]).contains(code));
}

}  // namespace
