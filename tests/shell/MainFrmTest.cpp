// The main window end to end against the demo server on an ephemeral port:
// guest and account start-up, a wrong password, a server that goes away and
// comes back, the routing of notifications to the current page, and the
// files written when the window closes.
#include "support/DemoHarness.h"
#include "demo/Accounts.h"
#include "demo/DemoServer.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "net/protocol/Auth.h"
#include "shell/MainFrm.h"
#include "shell/frames/PageFactory.h"

#include <QApplication>
#include <QCheckBox>
#include "model/VelupUtils.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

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
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            messages.append(title + QLatin1Char('|') + text);
            return false;
        });
    }
    void TearDown() override
    {
        frm.reset();
        ds.reset();
        qxdlg::SetMessageSink({});
    }
    void makeTerminal(const QString& account = {})
    {
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral(NETDLL_PATH));
        frm = std::make_unique<TMainFrm>(*ds, account);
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

    QTemporaryDir serverDir, dir;
    std::unique_ptr<demo::DemoServer> server;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TMainFrm> frm;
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

TEST_F(MainFrmTest, TheAccountArgumentLogsInAndALostServerIsReconnected)
{
    const QString arg = QStringLiteral("account:") + QString::fromLatin1(demo::AccountStore::kDemoUser) + QLatin1Char(':')
                        + wire::passwordDigest(QString::fromLatin1(demo::AccountStore::kDemoPassword));
    makeTerminal(arg);
    ASSERT_TRUE(reachAfterInit()) << messages.join(';').toStdString();
    EXPECT_TRUE(ds->miStatus() & dsLoggedIn);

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
    EXPECT_EQ(frm->miChromium, TMainFrm::kMaxInfoPages - 1);
    EXPECT_EQ(frm->mSelectedTab(), 5);                 // the nearest tab to its left
    frm->mDeleteAllChildren();
    EXPECT_EQ(frm->mTabCount(), 1);
    EXPECT_EQ(frm->miChromium, 0);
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

    frm->mDispCJMX(nullptr);
    frm->mDispZSOffer();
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

    frm->mDispCJMX(nullptr);
    EXPECT_EQ(details->calls.last(), QStringLiteral("CJMX"));
    EXPECT_EQ(hot->calls.count(QStringLiteral("CJMX")), 1);
}

}  // namespace
