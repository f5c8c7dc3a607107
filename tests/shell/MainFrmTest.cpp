// The main window end to end against the demo server on an ephemeral port:
// guest and account start-up, a wrong password, a server that goes away and
// comes back, the routing of notifications to the current page, and the
// files written when the window closes.
#include "support/DemoHarness.h"
#include "demo/Accounts.h"
#include "demo/DemoServer.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "protocol/Auth.h"
#include "shell/KBWizardBox.h"
#include "shell/LeftTabControl.h"
#include "shell/NavBar.h"
#include "lists/pages/ZXListFrame.h"
#include "shell/MainFrm.h"
#include "shell/forms/NoticeForms.h"
#include "shell/frames/PageFactory.h"
#include "shell/nav/NavCommands.h"
#include "shell/pages/Pages.h"
#include "charts/kline/view/ASFrame.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "lists/pages/PriceListFrame.h"
#include "charts/trend/view/ZSFrame.h"
#include "lists/variants/ListVariants.h"
#include "shell/overview/OverviewPages.h"
#include "web/MarketInfoFrame.h"
#include "charts/kline/indicators/ZBInterface.h"

#include <QApplication>
#include <QCheckBox>
#include "model/VelupUtils.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using harness::writeConfig;

bool waitFor(const std::function<bool()>& done, int ms = 20000) { return harness::waitFor(done, ms); }

// A page that records what reaches it.
class RecordingFrame : public TCommFrame {
public:
    explicit RecordingFrame(QWidget* owner) : TCommFrame(owner) {}
    QStringList calls;
    void mDispCJMX(TCommodity*) override { calls << QStringLiteral("CJMX"); }
    void mDispZSOffer() override { calls << QStringLiteral("ZSOffer"); }
    void mStopData() override
    {
        calls << QStringLiteral("StopData");
        TCommFrame::mStopData();
    }
    void mSelect() override { calls << QStringLiteral("Select"); }
    void mUnSelect() override { calls << QStringLiteral("UnSelect"); }
};

// A page that follows the mouse, as the chart pages do.
class MouseFrame : public TCommFrame {
public:
    explicit MouseFrame(QWidget* owner) : TCommFrame(owner) {}
    QList<QPoint> moves;
    int ups = 0;
    bool swallowUp = false;
    void OnShow() override
    {
        if (mActiveMouseHook) mActiveMouseHook(true);
    }
    void mMouseMove(const QPoint& P) override { moves << P; }
    void mMouseWheel(int delta) override { wheels << delta; }
    QList<int> wheels;
    void mMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&, bool& swallow) override
    {
        ++ups;
        swallow = swallowUp;
    }
};

demo::DemoServer* makeServer(const QString& db, quint16 port = 0)
{
    demo::ServerOptions o;
    o.dbPath = db;
    o.port = port;
    o.market.seed = 11;
    o.market.securities = 400;
    o.clock = QStringLiteral("at=2025-12-12T10:31");
    auto* s = new demo::DemoServer(o);
    QString err;
    if (!s->start(&err)) {
        ADD_FAILURE() << err.toStdString();
        delete s;
        return nullptr;
    }
    return s;
}

class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverDir.isValid());
        ASSERT_TRUE(dir.isValid());
        server.reset(makeServer(serverDir.filePath(QStringLiteral("accounts.db"))));
        ASSERT_TRUE(server);
        writeConfig(dir.path(), server->port());
        QFile::copy(QStringLiteral(VELMORA_DIST_FILES_DIR "/custom.xml"), dir.filePath(QStringLiteral("custom.xml")));
        // The pages the terminal ships, as the program registers them; a
        // test may register its own page kinds over them.
        RegisterPages();
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            messages.append(title + QLatin1Char('|') + text);
            return false;
        });
    }
    void TearDown() override
    {
        frm.reset();
        services.reset();
        ds.reset();
        qxdlg::SetMessageSink({});
    }
    void makeTerminal(const QString& account = {})
    {
        // A second terminal of a test: the first one's services go first, so
        // that none of them stays installed after the test.
        services.reset();
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral(NETDLL_PATH));
        frm = std::make_unique<TMainFrm>(*ds, account);
        static TZBInterface engine(QStringLiteral(VELMORA_DIST_FILES_DIR "/Formula/indicator.xml"));
        services = std::make_unique<TShellServicesScope>(ComposeServices(*frm, &engine));
        TLoginSession::Timings t;
        t.connectTimeoutMs = 5000;
        t.loginTimeoutMs = 5000;
        t.reconnectSeconds = 2;
        t.countdownStepMs = 100;
        frm->mLoginSession().setTimings(t);
        QObject::connect(&frm->mLoginSession(), &TLoginSession::countdown,
                         [this](int, const QString& text) { countdowns.append(text); });
        frm->showMaximized();
    }
    // Start timer fired and the login window is up.
    bool reachLoginWindow()
    {
        return waitFor([&] { return frm->mLoginForm() && frm->mLoginForm()->isVisible(); }, 5000);
    }
    bool reachAfterInit(int ms = 30000)
    {
        return waitFor([&] { return !frm->mbIniting || !messages.isEmpty(); }, ms) && !frm->mbIniting;
    }
    // A guest session with the main window active, as the user sees it.
    bool startGuestActive()
    {
        makeTerminal();
        if (!reachLoginWindow()) return false;
        frm->mLoginForm()->btnGuest->click();
        if (!reachAfterInit()) return false;
        frm->activateWindow();
        QApplication::setActiveWindow(frm.get());
        return waitFor([&] { return frm->isActiveWindow(); }, 5000);
    }
    TChildType currentType() const { return frm->mCurrChild ? frm->mCurrChild->meType : ctHomePage; }
    TCommodity* comm(const char* code) const { return ds->mRegistry().mGetCommByCode(QString::fromLatin1(code)); }

    QTemporaryDir serverDir, dir;
    std::unique_ptr<demo::DemoServer> server;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TMainFrm> frm;
    std::unique_ptr<TShellServicesScope> services;
    QStringList messages, countdowns;
};

TEST_F(MainFrmTest, GuestStartReachesAfterInitThenClosingSaves)
{
    // A launcher staged by the updater is installed at start.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("upgrade")));
    {
        QFile staged(dir.filePath(QStringLiteral("upgrade/Velup")));
        ASSERT_TRUE(staged.open(QIODevice::WriteOnly));
        staged.write("new launcher");
        QFile old(dir.filePath(QStringLiteral("Velup")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    EXPECT_EQ(frm->mTabCount(), 1);                        // the home page tab
    EXPECT_EQ(frm->mTab(0).meFrameType, ctHomePage);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("upgrade/Velup"))));
    {
        QFile installed(dir.filePath(QStringLiteral("Velup")));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        EXPECT_EQ(installed.readAll(), QByteArray("new launcher"));
    }
    frm->mLoginForm()->grab().save(QDir::temp().filePath(QStringLiteral("quillon-login.png")));
    frm->mLoginForm()->btnGuest->click();
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    EXPECT_FALSE(frm->mLoginForm()->isVisible());
    EXPECT_EQ(frm->mLoginForm()->result(), QDialog::Accepted);
    EXPECT_EQ(frm->mLoginForm()->btnLogin->mProgress(), 100);
    EXPECT_EQ(frm->mLoginForm()->mTag, 1);
    ASSERT_NE(frm->mGlobalPriceListFrame(), nullptr);
    EXPECT_EQ(frm->mGlobalPriceListFrame()->objectName(), QStringLiteral("GlobalPriceListFrame"));
    EXPECT_NE(frm->mZSFrame(), nullptr);
    EXPECT_NE(frm->mASFrame(), nullptr);
    EXPECT_TRUE(frm->PrimeIndexTimer.isActive());
    EXPECT_TRUE(frm->InfoAskTimer.isActive());
    EXPECT_TRUE(frm->PreAlertTimer.isActive());
    EXPECT_EQ(frm->PrimeIndexTimer.interval(), 3000);
    EXPECT_FALSE(ds->miStatus() & dsLogging);
    EXPECT_TRUE(frm->lblLogin->isVisibleTo(frm.get()));

    // A look at the window for the record.
    frm->grab().save(QDir::temp().filePath(QStringLiteral("quillon-guest.png")));

    QFile::remove(dir.filePath(QStringLiteral("custom.xml")));
    QFile::remove(dir.filePath(QStringLiteral("CD/CodeCRCs.xml")));
    frm->close();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("custom.xml"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("CD/CodeCRCs.xml"))));
    EXPECT_FALSE(ds->miStatus() & dsConnected);
}

TEST_F(MainFrmTest, AccountStartRemembersTheDigestAndAWrongPasswordShowsItsText)
{
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    TNewLoginForm* f = frm->mLoginForm();
    f->edtUser->setText(QString::fromLatin1(demo::AccountStore::kDemoUser));
    f->edtPass->setText(QStringLiteral("wrong-pw"));
    f->btnLogin->click();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|用户名或密码不正确。")});
    EXPECT_TRUE(f->edtUser->isEnabled());
    EXPECT_EQ(f->btnLogin->text(), QStringLiteral("登录"));
    EXPECT_TRUE(frm->mbIniting);

    messages.clear();
    f->chkAutoLogin->setChecked(true);
    EXPECT_TRUE(f->chkRemember->isChecked());   // automatic login implies remembering
    f->edtPass->setText(QString::fromLatin1(demo::AccountStore::kDemoPassword));
    f->btnLogin->click();
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    EXPECT_TRUE(ds->miStatus() & dsLoggedIn);
    EXPECT_TRUE(frm->lblExit->isVisibleTo(frm.get()));
    EXPECT_EQ(frm->lblUserCenter->text(), QString::fromLatin1(demo::AccountStore::kDemoUser));

    // The remembered password is its digest, protected: neither the password
    // nor the digest stands in custom.xml.
    QFile custom(dir.filePath(QStringLiteral("custom.xml")));
    ASSERT_TRUE(custom.open(QIODevice::ReadOnly));
    const QByteArray xml = custom.readAll();
    const QByteArray digest = wire::passwordDigest(QString::fromLatin1(demo::AccountStore::kDemoPassword)).toLatin1();
    EXPECT_FALSE(xml.contains(demo::AccountStore::kDemoPassword));
    EXPECT_FALSE(xml.contains(digest));
    const TStoredLogin stored = ds->mDocs().mReadUser();
    EXPECT_TRUE(stored.mbAutoLogin);
    EXPECT_EQ(TVelupUtils::StrDecode(stored.mstrWD), QString::fromLatin1(digest));
    custom.close();
    frm->close();
    frm.reset();
    ds.reset();

    // The next start logs in without a click.
    messages.clear();
    makeTerminal();
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    EXPECT_TRUE(ds->miStatus() & dsLoggedIn);
}

TEST_F(MainFrmTest, TheAccountArgumentLogsInAndALostServerIsReconnectedKeepingThePages)
{
    const QString arg = QStringLiteral("account:") + QString::fromLatin1(demo::AccountStore::kDemoUser) + QLatin1Char(':')
                        + wire::passwordDigest(QString::fromLatin1(demo::AccountStore::kDemoPassword));
    makeTerminal(arg);
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    EXPECT_TRUE(ds->miStatus() & dsLoggedIn);
    // A page with pushed quotes is open.
    frm->mGotoTrend(QStringLiteral("SH600000"));
    ASSERT_EQ(frm->mTabCount(), 2);
    ASSERT_TRUE(waitFor([&] { return server->subscriptionCount() >= 2; }, 10000)) << server->subscriptionCount();
    const int subscriptions = server->subscriptionCount();

    // The server goes away and comes back on the same port.
    const quint16 port = server->port();
    server.reset();
    ASSERT_TRUE(waitFor([&] { return !countdowns.isEmpty(); }, 10000));
    EXPECT_EQ(countdowns.first(), QStringLiteral("连接中断，2秒后自动重连"));
    EXPECT_TRUE(frm->mLoginForm()->isVisible());
    EXPECT_FALSE(ds->mDocs().mReadUser().mbAutoLogin);
    server.reset(makeServer(serverDir.filePath(QStringLiteral("accounts.db")), port));
    ASSERT_TRUE(server);
    ASSERT_TRUE(waitFor([&] { return (ds->miStatus() & dsLoggedIn) && !frm->mLoginForm()->isVisible(); }, 30000))
        << messages.join(';').toStdString();
    EXPECT_EQ(ds->mUserInfo().strUserName, QString::fromLatin1(demo::AccountStore::kDemoUser));
    // Same account again: no new login; the page stays and asks again.
    EXPECT_EQ(frm->mTabCount(), 2);
    EXPECT_EQ(currentType(), ctTrend);
    ASSERT_NE(frm->mCurrChild->mCommodity, nullptr);
    EXPECT_EQ(frm->mCurrChild->mCommodity->mstrFullCode(), QStringLiteral("SH600000"));
    EXPECT_TRUE(waitFor([&] { return server->subscriptionCount() >= subscriptions; }, 10000))
        << server->subscriptionCount() << " of " << subscriptions;
}

TEST_F(MainFrmTest, LogoutShowsTheLoginWindowAndClosingItThenKeepsTheProgram)
{
    const QString arg = QStringLiteral("account:") + QString::fromLatin1(demo::AccountStore::kDemoUser) + QLatin1Char(':')
                        + wire::passwordDigest(QString::fromLatin1(demo::AccountStore::kDemoPassword));
    makeTerminal(arg);
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    frm->mGoTo(gtNormal, ctHotPlate, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(frm->mTabCount(), 2);

    frm->mLogout();
    EXPECT_TRUE(frm->mLoginForm()->isVisible());
    EXPECT_FALSE(ds->miStatus() & dsLoggedIn);
    EXPECT_TRUE(ds->miStatus() & dsConnected);      // the connection stays
    EXPECT_TRUE(ds->mUserInfo().strUserName.isEmpty());
    EXPECT_TRUE(frm->lblLogin->isVisibleTo(frm.get()));
    EXPECT_TRUE(frm->mLoginForm()->edtUser->isEnabled());

    frm->mLoginForm()->btnClose->click();           // after a log-out: only the dialog closes
    EXPECT_FALSE(frm->mLoginForm()->isVisible());
    EXPECT_TRUE(frm->isVisible());

    // Logging in again runs the start-up again, which closes the other tabs.
    frm->mLogout();
    frm->mLoginForm()->btnGuest->click();
    ASSERT_TRUE(waitFor([&] { return !frm->mLoginForm()->isVisible(); })) << messages.join(';').toStdString();
    EXPECT_EQ(frm->mTabCount(), 1);
}

TEST_F(MainFrmTest, ClosingTheLoginWindowBeforeTheFirstLoginEndsTheProgram)
{
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    frm->mLoginForm()->btnClose->click();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("custom.xml"))));
}

TEST_F(MainFrmTest, ThirtyInformationPagesAtMost)
{
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    for (int i = 0; i < TMainFrm::kMaxInfoPages; ++i)
        frm->mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 100 + i, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(frm->mTabCount(), 1 + TMainFrm::kMaxInfoPages);
    TQxBaseFrame* current = frm->mCurrChild;
    frm->mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 999, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|打开的窗口太多，请先关闭一些再操作。")});
    EXPECT_EQ(frm->mCurrChild, current);
    // The same address again reuses its tab.
    frm->mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 105, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(frm->mSelectedTab(), 6);
    frm->mRemoveTab(6);
    EXPECT_EQ(frm->miChromium(), TMainFrm::kMaxInfoPages - 1);
    EXPECT_EQ(frm->mSelectedTab(), 5);                 // the nearest tab to its left
    frm->mDeleteAllChildren();
    EXPECT_EQ(frm->mTabCount(), 1);
    EXPECT_EQ(frm->miChromium(), 0);
}

TEST_F(MainFrmTest, NotificationsReachOnlyTheCurrentPageAndLeavingStopsPushes)
{
    pagefactory::RegisterPage(ctCJMX, [](QWidget* owner) { return TQxBaseFrame::mMake<RecordingFrame>(owner); });
    pagefactory::RegisterPage(ctHotPlate, [](QWidget* owner) { return TQxBaseFrame::mMake<RecordingFrame>(owner); });
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    frm->mLoginForm()->btnGuest->click();
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();

    frm->mGoTo(gtNormal, ctCJMX, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    auto* details = dynamic_cast<RecordingFrame*>(frm->mCurrChild);
    ASSERT_NE(details, nullptr);
    frm->mGoTo(gtNormal, ctHotPlate, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    auto* hot = dynamic_cast<RecordingFrame*>(frm->mCurrChild);
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(hot, details);
    details->calls.clear();
    hot->calls.clear();

    frm->mRouter().mDispCJMX(nullptr);
    frm->mRouter().mDispZSOffer();
    EXPECT_EQ(hot->calls, (QStringList{"CJMX", "ZSOffer"}));
    EXPECT_TRUE(details->calls.isEmpty());

    // Pushed subscriptions of the current page, then navigation away; the
    // short-notice subscription of the start-up is not the page's and stays.
    ASSERT_TRUE(waitFor([&] { return server->subscriptionCount() >= 1; }, 10000));
    const int base = server->subscriptionCount();
    TCommodity* any = ds->mRegistry().mGetCommByCode(QStringLiteral("SH000001"));
    ASSERT_NE(any, nullptr);
    ds->mAskDynaInfo(utDynaInfo, QStringLiteral("SH000001"), true);
    ds->mAskTypeList(ds->GetPLReqID(), 0, 0, 20, 0, false, true);
    ASSERT_TRUE(waitFor([&] { return server->subscriptionCount() >= base + 2; }, 10000)) << server->subscriptionCount();
    frm->mGoTo(gtNormal, ctCJMX, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(hot->calls.value(hot->calls.size() - 2), QStringLiteral("StopData"));
    EXPECT_EQ(frm->mCurrChild, details);
    ASSERT_TRUE(waitFor([&] { return server->subscriptionCount() == base; }, 10000)) << server->subscriptionCount();

    frm->mRouter().mDispCJMX(nullptr);
    EXPECT_EQ(details->calls.last(), QStringLiteral("CJMX"));
    EXPECT_EQ(hot->calls.count(QStringLiteral("CJMX")), 1);
}

TEST_F(MainFrmTest, TheWizardKnowsEverySecurityHotKeyAndIndicatorOnce)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    auto expectedItems = [&] {
        int n = int(ds->mHotkeys().size() + ds->mFormulas().size());
        for (int exc = 0; exc < ds->mRegistry().GetExcCount(); ++exc)
            if (const QList<TCommodity*>* list = ds->mRegistry().mGetCommList(exc))
                for (const TCommodity* c : *list) n += !c->mstrCode().isEmpty() || !c->mstrPY().isEmpty();
        return n;
    };
    TCommandManager& cm = frm->mCommandManager();
    EXPECT_GT(ds->mRegistry().mCommodityCount(), 300);
    EXPECT_EQ(cm.mItemCount(), expectedItems());

    TCommodity* sh = comm("SH600000");
    ASSERT_NE(sh, nullptr);
    cm.mPrepareMatchData(QStringLiteral("sh600000"), TMatchType::mtSelectComm);
    ASSERT_GE(cm.miMatchNum(), 1);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->miExc, sh->miExc());
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->miID, sh->mwID());

    // A code sent by a web page opens the intraday page of its first match.
    EXPECT_TRUE(frm->mOpenTrendOfFirstMatch(QStringLiteral("600000")));
    EXPECT_EQ(currentType(), ctTrend);
    EXPECT_EQ(frm->mCurrChild->mCommodity, sh);
    EXPECT_FALSE(frm->mOpenTrendOfFirstMatch(QStringLiteral("NOSUCH")));
    EXPECT_EQ(currentType(), ctTrend);

    // A second start-up (log-out, guest again) re-reads the code tables:
    // nothing is indexed twice.
    frm->mLogout();
    frm->mLoginForm()->btnGuest->click();
    ASSERT_TRUE(waitFor([&] { return !frm->mLoginForm()->isVisible(); })) << messages.join(';').toStdString();
    EXPECT_EQ(cm.mItemCount(), expectedItems());
}

TEST_F(MainFrmTest, TypingOnTheQuoteListOpensTheWizardAndEnterOpensTheKLinePage)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mCmdExec(16785408);   // 沪深A股
    ASSERT_EQ(currentType(), ctPriceList);
    EXPECT_EQ(frm->mCurrChild->miSetIndex, 2);
    EXPECT_FALSE(frm->mKBWizOpen());

    QTest::keyClicks(frm->mCurrChild, QStringLiteral("600"));
    ASSERT_TRUE(frm->mKBWizOpen());
    EXPECT_EQ(frm->KBWizEdit->text(), QStringLiteral("600"));
    EXPECT_EQ(frm->mKBWizBox()->mEdit()->text(), QStringLiteral("600"));
    EXPECT_EQ(QApplication::focusWidget(), frm->KBWizEdit);
    EXPECT_TRUE(frm->mMouseHookActive());

    // SH600000 is among the matches; the rows show codes without their
    // market and the kind of security.
    const TCommandManager& cm = frm->mCommandManager();
    int at = -1;
    for (int i = 0; i < cm.miMatchNum() && at < 0; ++i)
        if (cm.mMatch(i)->mpCmdItem->mstrCode == u"SH600000") at = i;
    ASSERT_GE(at, 0);
    ASSERT_LT(at, 10);
    const QStringList rows = frm->mKBWizBox()->mRowTexts();
    ASSERT_GT(rows.size(), at);
    EXPECT_TRUE(rows[at].contains(QStringLiteral("600000"))) << rows[at].toStdString();
    EXPECT_FALSE(rows[at].contains(QStringLiteral("SH"))) << rows[at].toStdString();

    frm->grab().save(QDir::temp().filePath(QStringLiteral("quillon-wizard.png")));   // for the record

    // The wheel over the page moves the wizard's selection, not the page.
    ASSERT_GE(cm.miMatchNum(), 2);
    auto wheel = [&](int delta) {
        const QPointF p(5, 5);
        QWheelEvent w(p, frm->mCurrChild->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(frm->mCurrChild, &w);
    };
    wheel(-120);
    EXPECT_EQ(frm->mKBWizBox()->mPager().mSelectedMatch(), 1);
    wheel(120);
    EXPECT_EQ(frm->mKBWizBox()->mPager().mSelectedMatch(), 0);

    for (int i = 0; i < at; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(frm->mKBWizBox()->mPager().mSelectedMatch(), at);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(frm->mKBWizOpen());
    EXPECT_TRUE(frm->KBWizEdit->text().isEmpty());
    EXPECT_EQ(frm->mTab(frm->mSelectedTab()).meFrameType, ctKLine);
    ASSERT_EQ(currentType(), ctKLine);
    EXPECT_EQ(frm->mCurrChild->mCommodity, comm("SH600000"));
    EXPECT_EQ(frm->mCurrChild->miSetIndex, 2);          // the list context stays

    // On the K-line page indicators are candidates too.
    QTest::keyClicks(frm->mCurrChild, QStringLiteral("MACD"));
    ASSERT_TRUE(frm->mKBWizOpen());
    ASSERT_GE(cm.miMatchNum(), 1);
    EXPECT_EQ(cm.mMatch(0)->mpCmdItem->meCmdType, cdtFormula);
}

TEST_F(MainFrmTest, ShiftedLettersOpenTheWizardAndAnEntryMatchingNothingSaysSo)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mCmdExec(16785408);   // 沪深A股
    ASSERT_EQ(currentType(), ctPriceList);

    QTest::sendKeyEvent(QTest::Click, frm->mCurrChild, Qt::Key_Q, QStringLiteral("Q"), Qt::ShiftModifier);
    ASSERT_TRUE(frm->mKBWizOpen());
    EXPECT_EQ(frm->KBWizEdit->text(), QStringLiteral("Q"));
    TKBWizardBox* box = frm->mKBWizBox();
    EXPECT_TRUE(box->mEmptyText().isEmpty());

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("QQQQQ"));
    ASSERT_EQ(frm->mCommandManager().miMatchNum(), 0);
    EXPECT_TRUE(box->mRowTexts().isEmpty());
    EXPECT_EQ(box->mEmptyText(), QStringLiteral("无匹配"));
    // The list says it: dark text on the white first row.
    const QImage list = box->grab(QRect(10, 34, 200, 20)).toImage();
    bool text = false;
    for (int y = 0; y < list.height() && !text; ++y)
        for (int x = 0; x < list.width() && !text; ++x) text = qGray(list.pixel(x, y)) < 128;
    EXPECT_TRUE(text);
}

TEST_F(MainFrmTest, F5SwitchesTheChartsEscClosesTheBoxThenTheTab)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mCmdExec(16785408);
    frm->mGotoTrend(QStringLiteral("SH600000"));
    ASSERT_EQ(currentType(), ctTrend);
    const int tabs = frm->mTabCount();
    const int tab = frm->mSelectedTab();

    // The left tab strip of a single-security page switches its view.
    EXPECT_TRUE(frm->mLeftTab()->isVisibleTo(frm.get()));
    EXPECT_EQ(frm->mLeftTab()->TabType(), ltComm);
    EXPECT_EQ(frm->mLeftTab()->SelectIndex(), 0);
    EXPECT_EQ(frm->mLeftTab()->mLabelText(2), QStringLiteral("个股资料"));
    frm->mLTabActionExecute(2);
    EXPECT_EQ(currentType(), ctF10);
    EXPECT_EQ(frm->mCurrChild->mCommodity, comm("SH600000"));
    EXPECT_EQ(frm->mLeftTab()->SelectIndex(), 2);
    frm->mLTabActionExecute(0);
    ASSERT_EQ(currentType(), ctTrend);
    EXPECT_EQ(frm->mTabCount(), tabs);

    QTest::keyClick(frm->mCurrChild, Qt::Key_F5);
    EXPECT_EQ(currentType(), ctKLine);
    EXPECT_EQ(frm->mCurrChild->mCommodity, comm("SH600000"));
    EXPECT_EQ(frm->mTabCount(), tabs);                  // the same tab, rebuilt
    EXPECT_EQ(frm->mSelectedTab(), tab);
    QTest::keyClick(frm->mCurrChild, Qt::Key_F5);
    EXPECT_EQ(currentType(), ctTrend);
    // F1 from a chart: trade details in the same tab.
    QTest::keyClick(frm->mCurrChild, Qt::Key_F1);
    EXPECT_EQ(currentType(), ctCJMX);
    EXPECT_EQ(frm->mTabCount(), tabs);

    // Esc: first the box, then the tab.
    QTest::keyClick(frm->mCurrChild, Qt::Key_6);
    ASSERT_TRUE(frm->mKBWizOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(frm->mKBWizOpen());
    EXPECT_EQ(frm->mTabCount(), tabs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(frm->mTabCount(), tabs - 1);
    EXPECT_EQ(currentType(), ctPriceList);              // the tab to its left

    // A click outside the box closes it.
    QTest::keyClick(frm->mCurrChild, Qt::Key_6);
    ASSERT_TRUE(frm->mKBWizOpen());
    {
        const QPoint p(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, p, frm->mCurrChild->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(frm->mCurrChild, &press);
    }
    EXPECT_FALSE(frm->mKBWizOpen());
    EXPECT_TRUE(frm->KBWizEdit->text().isEmpty());

    // Ctrl+T reaches the screener even with the box open.
    QTest::keyClick(frm->mCurrChild, Qt::Key_6);
    ASSERT_TRUE(frm->mKBWizOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(currentType(), ctTJXG);

    // The home page keeps its tab.
    const int open = frm->mTabCount();
    frm->mSelectTab(0);
    QTest::keyClick(frm->mCurrChild, Qt::Key_Escape);
    EXPECT_EQ(currentType(), ctHomePage);
    EXPECT_EQ(frm->mTabCount(), open);
}

TEST_F(MainFrmTest, BackAndForwardWalkTheHistory)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mCmdExec(16785408);
    frm->mGotoTrend(QStringLiteral("SH600000"));
    frm->mCmdExec(uint32_t(caSwitchTrendKLine) << 24);
    ASSERT_EQ(currentType(), ctKLine);
    TNavHistory& h = frm->mHistory();
    const int last = h.ItemIndex();
    EXPECT_EQ(h.mCount(), last + 1);

    frm->btnLeft->click();
    EXPECT_EQ(currentType(), ctTrend);
    EXPECT_EQ(frm->mCurrChild->mCommodity, comm("SH600000"));
    EXPECT_EQ(h.ItemIndex(), last - 1);
    QTest::keyClick(frm->mCurrChild, Qt::Key_Backspace);
    EXPECT_EQ(currentType(), ctPriceList);
    EXPECT_EQ(frm->mCurrChild->miSetIndex, 2);
    frm->btnRight->click();
    EXPECT_EQ(currentType(), ctTrend);
    EXPECT_EQ(frm->mCurrChild->mCommodity, comm("SH600000"));
    EXPECT_EQ(h.mCount(), last + 1);                    // walking adds nothing

    // A new step after going back drops the steps ahead.
    frm->mCmdExec(uint32_t(caIntegrate) << 24);
    EXPECT_EQ(h.mCount(), last + 1);
    EXPECT_EQ(h.ItemIndex(), last);
    EXPECT_FALSE(frm->mNav(gtForward));
    EXPECT_EQ(h.mCurrent()->meType, ctIntegrate);
    // Backspace and Home in a text input stay there.
    frm->KBWizEdit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(currentType(), ctIntegrate);
    // Elsewhere Home is the home page.
    frm->mCurrChild->setFocus();
    QTest::keyClick(frm->mCurrChild, Qt::Key_Home);
    EXPECT_EQ(currentType(), ctHomePage);
}

TEST_F(MainFrmTest, CommandNumbersOpenTheirPages)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    struct Case {
        uint32_t command;
        TChildType page;
        int setIndex;
    };
    const Case cases[] = {
        {1u << 24, ctPriceList, 0},
        {15u << 24 | 5u << 16, ctCompositeSort, 5},
        {7u << 24, ctZXG, 0},
        {10u << 24, ctIntegrate, -1},
        {11u << 24, ctTJXG, -1},
        {9u << 24 | 12u << 12 | 4u << 2 | 1u, ctHotPlate, 12},
    };
    for (const Case& c : cases) {
        frm->mCmdExec(c.command);
        EXPECT_EQ(currentType(), c.page) << c.command;
        EXPECT_EQ(frm->mCurrChild->miSetIndex, c.setIndex) << c.command;
    }
    EXPECT_EQ(frm->mCurrChild->meSortType, stDescend);
    TQxBaseFrame* before = frm->mCurrChild;
    const int tabs = frm->mTabCount();
    frm->mCmdExec(16u << 24);                           // no such action
    EXPECT_EQ(frm->mCurrChild, before);
    EXPECT_EQ(frm->mTabCount(), tabs);
    // A set tab chosen on the ranking page becomes the page's set.
    frm->mCmdExec(15u << 24 | 5u << 16);
    auto* rank = qobject_cast<TIntergrateFrame2*>(frm->mCurrChild);
    ASSERT_NE(rank, nullptr);
    ASSERT_GE(rank->mClassTabs.size(), 2);
    const int other = rank->miTabIndex == 0 ? 1 : 0;
    rank->mChooseTab(other);
    EXPECT_EQ(frm->FXQSetIndex, rank->mClassTabs[other].miSetIndex);
    rank->mStopData();

    TCommodity* sh = comm("SH600000");
    ASSERT_NE(sh, nullptr);
    frm->mCmdExec(PackCommCommand(caKLineOfComm, sh->miExc(), sh->mwID()));
    EXPECT_EQ(currentType(), ctKLine);
    EXPECT_EQ(frm->mCurrChild->mCommodity, sh);
    // The navigation bar runs the command numbers of its buttons.
    frm->mNavBar()->mButton(1)->click();                // 自选股
    EXPECT_EQ(currentType(), ctZXG);
    EXPECT_EQ(frm->FCurCmd, 117440512u);
    EXPECT_FALSE(frm->mLeftTab()->isHidden());
    EXPECT_EQ(frm->mLeftTab()->TabType(), ltZXG);
    // The watch-list page reaches its dialogs, and the first visit is
    // recorded once the offer of other programs' lists has run.
    auto* zx = qobject_cast<TZXListFrame*>(frm->mCurrChild);
    ASSERT_NE(zx, nullptr);
    EXPECT_TRUE(zx->FOnEditGroups && zx->FOnImport && zx->FOnPickSecurities);
    QTRY_VERIFY(frm->mDataService().mGetEnteredZX());

    // A quote list opened from a watch list takes a tab of its own.
    frm->mDeleteAllChildren();
    frm->mCmdExec(7u << 24);
    ASSERT_EQ(frm->mTabCount(), 2);
    frm->mCmdExec(1u << 24);
    EXPECT_EQ(currentType(), ctPriceList);
    EXPECT_EQ(frm->mTabCount(), 3);
    EXPECT_EQ(frm->mTab(1).meFrameType, ctZXG);
    EXPECT_TRUE(frm->mLeftTab()->isHidden());           // lists have no strip

    // A guest asking for messages is asked to log in.
    QTest::mouseClick(frm->lblMessage, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|查看消息需要先登录。")});
    EXPECT_TRUE(frm->mLoginForm()->isVisible());
}

TEST_F(MainFrmTest, ARefusedInformationPageKeepsTheCurrentPageItsPushesAndTheHistory)
{
    pagefactory::RegisterPage(ctHotPlate, [](QWidget* owner) { return TQxBaseFrame::mMake<RecordingFrame>(owner); });
    makeTerminal();
    ASSERT_TRUE(reachLoginWindow());
    for (int i = 0; i < TMainFrm::kMaxInfoPages; ++i)
        frm->mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 100 + i, stNoSort, TFieldID(0), 0, 0, -1, -1);
    frm->mGoTo(gtNormal, ctHotPlate, -1, 0xFFFF, 7, stNoSort, TFieldID(0), 0, 0, -1, -1);
    auto* hot = dynamic_cast<RecordingFrame*>(frm->mCurrChild);
    ASSERT_NE(hot, nullptr);
    hot->calls.clear();
    const TNavHistory& h = frm->mHistory();
    const int index = h.ItemIndex();
    ASSERT_EQ(h.mCurrent()->meType, ctHotPlate);

    frm->mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 999, stNoSort, TFieldID(0), 0, 0, -1, -1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|打开的窗口太多，请先关闭一些再操作。")});
    EXPECT_EQ(frm->mCurrChild, hot);
    EXPECT_FALSE(hot->calls.contains(QStringLiteral("StopData")));
    EXPECT_EQ(h.ItemIndex(), index);
    EXPECT_EQ(h.mCurrent()->meType, ctHotPlate);
    EXPECT_EQ(h.mCurrent()->miSetIndex, 7);
}

TEST_F(MainFrmTest, TheChartPagesFollowTheMouseOnlyWhileTheyAskForIt)
{
    pagefactory::RegisterPage(ctCJMX, [](QWidget* owner) { return TQxBaseFrame::mMake<MouseFrame>(owner); });
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mGoTo(gtNormal, ctCJMX, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    auto* page = dynamic_cast<MouseFrame*>(frm->mCurrChild);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(frm->mMouseHookActive());               // switched on as it showed
    auto move = [&](QWidget* w, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    move(page, {10, 10});
    move(page, {10, 10});                               // the same point: not again
    move(frm->KBWizEdit, {2, 2});                       // anywhere in the window, in screen coordinates
    ASSERT_EQ(page->moves.size(), 2);
    EXPECT_EQ(page->moves[0], page->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(page->moves[1], frm->KBWizEdit->mapToGlobal(QPoint(2, 2)));

    // A page may keep a button release from the control below.
    page->swallowUp = true;
    const QPoint at(5, 5);
    QMouseEvent up(QEvent::MouseButtonRelease, at, page->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(page, &up));
    EXPECT_EQ(page->ups, 1);

    // With the wizard box closed the wheel goes to the page.
    {
        const QPointF p(5, 5);
        QWheelEvent w(p, page->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        EXPECT_TRUE(QApplication::sendEvent(page, &w));
        EXPECT_EQ(page->wheels, QList<int>{-120});
    }

    frm->mActiveMouseHook(false);                       // a dialog is open
    move(page, {20, 20});
    EXPECT_EQ(page->moves.size(), 2);
}

}  // namespace

namespace {

// The shipped pages in the main window: the list fills from the server, a
// row opens the K-line page with its bars, F5 the trend page with minutes.
TEST_F(MainFrmTest, TheShippedPagesFillFromTheServerAndOpenEachOther)
{
    ASSERT_TRUE(startGuestActive()) << messages.join(';').toStdString();
    frm->mCmdExec(16785408);   // 沪深A股
    auto* list = dynamic_cast<TPriceListFrame*>(frm->mCurrChild);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->RowCount() > 1 && list->RowObject(1); }, 15000));
    TCommodity* first = list->RowObject(1);

    list->SelectRow(1);
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    ASSERT_EQ(currentType(), ctKLine);
    auto* kline = dynamic_cast<TASFrame*>(frm->mCurrChild);
    ASSERT_NE(kline, nullptr);
    EXPECT_EQ(kline->mCommodity, first);
    ASSERT_TRUE(waitFor([&] { return first->KLineNums[7] > 0; }, 15000));
    EXPECT_EQ(kline->mwPos, 0);   // the row's place in the list it came from

    // The pointer reaches the chart through the main window's routing: the
    // crosshair follows it.
    TKLineGraphicsFrame* view = kline->KLineFrame();
    ASSERT_TRUE(view->mbHookInput);
    ASSERT_TRUE(waitFor([&] { return view->mGeometry.miDrawnBars > 0; }, 10000));
    const QPoint at(view->width() / 2, view->height() / 4);
    QWidget* pane = view->childAt(at);
    ASSERT_NE(pane, nullptr);
    const QPoint local = pane->mapFrom(view, at);
    QMouseEvent move(QEvent::MouseMove, local, pane->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    EXPECT_GE(view->mGeometry.miBarIndex, 0);
    frm->grab().save(QDir::temp().filePath(QStringLiteral("quillon-kline.png")));   // for the record

    QTest::keyClick(frm->mCurrChild, Qt::Key_F5);
    ASSERT_EQ(currentType(), ctTrend);
    ASSERT_NE(dynamic_cast<TZSFrame*>(frm->mCurrChild), nullptr);
    EXPECT_EQ(frm->mCurrChild->mCommodity, first);
    ASSERT_TRUE(waitFor([&] { return first->miMinNum > 0; }, 15000));
    QCoreApplication::sendPostedEvents();   // layouts and updates of the arrived minutes
    frm->grab().save(QDir::temp().filePath(QStringLiteral("quillon-trend.png")));   // for the record

    // The strip's plate tab lists the stock's plates and the chosen plate's
    // members.
    auto* strip = frm->mCurrChild->findChild<TMarketInfoFrame*>();
    ASSERT_NE(strip, nullptr);
    strip->mChooseTab(news::mitPlate);
    auto* plates = qobject_cast<TAssoListFrame*>(strip->mPanel(news::mitPlate));
    ASSERT_NE(plates, nullptr);
    EXPECT_EQ(plates->mCommodity, first);
    EXPECT_TRUE(waitFor([&] { return plates->mPlateFram->RowObject(1) != nullptr; }, 15000));
    EXPECT_TRUE(waitFor([&] { return plates->mStockFram->RowObject(1) != nullptr; }, 15000));

    // Back to the list: it shows rows again and its pushes run again.
    QTest::keyClick(frm->mCurrChild, Qt::Key_Escape);
    ASSERT_EQ(currentType(), ctPriceList);
    ASSERT_TRUE(waitFor([&] { return list->RowObject(1) != nullptr; }, 15000));
    EXPECT_TRUE(waitFor([&] { return server->subscriptionCount() >= 1; }, 10000));
    frm->grab().save(QDir::temp().filePath(QStringLiteral("quillon-list.png")));   // for the record
}

}  // namespace

// A notice queued at the server (control command) reaches the terminal by
// 34001, pops up at the bottom right of the main window in plain text, and
// "详情..." opens its link in the reading window "系统消息".
TEST_F(MainFrmTest, AQueuedNoticePopsUpBottomRightAndItsDetailOpens)
{
    ASSERT_TRUE(startGuestActive());
    QStringList reading;
    TShellServices s = TShellServices::Get();
    s.mShowReadingWindow = [&reading](QWidget*, const QString& caption, const QString& url) { reading << caption << url; };
    TShellServicesScope scope(s);
    const QString title = QStringLiteral("系统维护");
    const QString content = QStringLiteral("今晚 <b>22:00</b> 维护");
    const QString link = QStringLiteral("http://127.0.0.1:9/notice?id=7&x=1");
    ASSERT_TRUE(server->faults().apply(QStringLiteral("notice ") + title + u'|' + content + u'|' + link, *server).startsWith(QStringLiteral("ok")));

    // Notices come one per answer; those before ours are closed as they
    // pop up, and the window is made active again (as the user would).
    QPointer<TPopNoticeForm> pop;
    QElapsedTimer t;
    t.start();
    qint64 lastAsk = -1000;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<TPopNoticeForm*>(w);
            if (!p || !p->isVisible()) continue;
            if (p->mTitle() == title) pop = p;
            else p->close();
        }
        if (pop) return true;
        if (!frm->isActiveWindow()) {
            frm->activateWindow();
            QApplication::setActiveWindow(frm.get());
        } else if (frm->mNoticeList().mCount() > 0) {
            frm->mShowNextNotice();   // what the notice timer's tick does
        }
        if (t.elapsed() - lastAsk > 300) {
            lastAsk = t.elapsed();
            ds->mAskNotice();
        }
        return false;
    }, 20000));
    EXPECT_EQ(pop->windowTitle(), QStringLiteral("系统消息"));
    EXPECT_EQ(pop->mContent(), content);   // the markup stays text
    EXPECT_EQ(pop->frameGeometry().bottomRight(), frm->mapToGlobal(frm->rect().bottomRight()));

    QPushButton* more = nullptr;
    for (QPushButton* b : pop->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("详情...")) more = b;
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_EQ(reading.size(), 2);
    EXPECT_EQ(reading[0], QStringLiteral("系统消息"));
    EXPECT_EQ(QUrl(reading[1]), QUrl(link));
    EXPECT_TRUE(waitFor([&] { return !pop; }, 5000));   // closed and freed
}

// The data service reports empty short-notice answers too: nothing happens.
TEST_F(MainFrmTest, AnEmptyShortNoticeAnswerChangesNothing)
{
    makeTerminal();
    ASSERT_TRUE(ds->mShortNoticeArys().isEmpty());
    frm->mDispShortNotice();
    SUCCEED();
}
