/*
 * Main caption-less window that builds the title row, navigation bar, tab bar, left strip beside
 * the page area, index bar and bottom bar, then wires the data service's display calls through
 * FRouter to the current page. Navigation runs through mGoTo: ChooseTab picks or refuses a tab,
 * the history records the step, the old page stops its data, a tab is reused, rebuilt or added,
 * syncCurrent updates mCurrChild, and setUpPage configures the page. Keys, mouse and wheel arrive
 * from an application event filter through mFilterKeyPress, mFilterMouse and mFilterWheel.
 * Start-up waits for the first full-width resize, shows the login, and mAfterInit starts the
 * periodic timers. mShutdown runs at most once, from closeEvent or the destructor.
 */
#include "shell/MainFrm.h"

#include "trading/MockTrade.h"

#include "accounts/FindPwdForm.h"
#include "accounts/NewLoginForm.h"
#include "accounts/NewRegForm.h"
#include "alerts/forms/PreAltHintForm.h"
#include "alerts/forms/PreAltSetForm.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "protocol/WireCodec.h"
#include "shell/AutoStart.h"
#include "shell/CloseForm.h"
#include "shell/KBWizardBox.h"
#include "shell/LeftTabControl.h"
#include "shell/NavBar.h"
#include "shell/forms/AboutForm.h"
#include "shell/forms/IndexBar.h"
#include "shell/forms/MarkForm.h"
#include "shell/forms/PMDPanel.h"
#include "shell/frames/PageFactory.h"
#include "shell/frames/QxFonts.h"
#include "shell/nav/NavCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace {

// Drops a button's menu a few pixels below the button (when it opens below
// it; a menu flipped above for want of room stays where it is).
class TMenuGap : public QObject {
public:
    // Parented to the button so it is deleted with it. The button's menu must already be set,
    // which menuButton does before the TMenuGap is made.
    TMenuGap(QToolButton* AButton, int AGap) : QObject(AButton), FButton(AButton), FGap(AGap)
    {
        AButton->menu()->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Compares global y values: with the button's bottom edge at 30 and a gap of 8, a menu
        // opening at y 30 is moved to 38. Returning false lets the show go on.
        if (e->type() == QEvent::Show) {
            auto* menu = static_cast<QMenu*>(o);
            const int below = FButton->mapToGlobal(QPoint(0, FButton->height())).y();
            if (menu->y() >= below) menu->move(menu->x(), below + FGap);
        }
        return false;
    }

private:
    QToolButton* FButton;
    int FGap;
};

QLabel* makeLink(const QString& text, QWidget* parent)
{
    // Only gives the look of a link; the clicks are handled by TMainFrm::eventFilter, which
    // buildTitleRow installs on each link.
    auto* l = new QLabel(text, parent);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color:#C3C3C3;padding:0 6px;"));
    return l;
}

// The pages that take the wheel from the main window.
bool takesWheel(const TQxBaseFrame* page)
{
    // Any TCommFrame takes the wheel whatever its type; other pages take it only for the listed
    // types.
    if (qobject_cast<const TCommFrame*>(page)) return true;
    switch (page->meType) {
    case ctPriceList:
    case ctBaseCaptical:
    case ctZXG:
    case ctIntegrate:
    case ctHotPlate:
    case ctMultiOil:
    case ctTJXG: return true;
    default: return false;
    }
}

// The pages that follow the mouse in screen coordinates.
bool takesMouse(TChildType t) { return t == ctTrend || t == ctKLine || t == ctCJMX || t == ctTJXG; }

// Puts the action into the top byte of a command word (action 3 gives 0x03000000), the form that
// runGlobalKey and mFilterKeyPress hand to mCmdExec.
constexpr uint32_t commandOf(TCmdAction a) { return uint32_t(a) << 24; }

// Every drop-down and context menu of the window, in the colours of the
// strips: light grey on dark grey, the chosen entry gold on grey.
const QString kMenuStyle = QStringLiteral(
    "QMenu{background:#212121;color:#C3C3C3;border:1px solid #505050;padding:2px;}"
    "QMenu::item{padding:4px 24px 4px 16px;background:transparent;}"
    "QMenu::item:selected{background:#404040;color:#EDB42F;}"
    "QMenu::item:disabled{color:#707070;}"
    "QMenu::separator{height:1px;background:#404040;margin:3px 6px;}");

}  // namespace

TMainFrm::TMainFrm(TDataService& ds, const QString& accountArg, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), mDs(ds), FAccountArg(accountArg)
{
    setObjectName(QStringLiteral("MainFrm"));
    FMockTrade = new TMockTrade(&mDs, this);
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumSize(1000, 600);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2)));
    setStyleSheet(kMenuStyle);

    // The keyboard wizard follows the registry from now on: every security
    // of every code table, then the hot keys and indicators of config.xml.
    FCmdMgr.setRegistry(&mDs.mRegistry());
    mDs.mRegistry().setObserver(&FCmdMgr);
    // The observer is set first, so securities added from now on are reported to FCmdMgr; this
    // loop adds those already in the registry.
    for (int exc = 0; exc < mDs.mRegistry().GetExcCount(); ++exc)
        if (const QList<TCommodity*>* list = mDs.mRegistry().mGetCommList(exc))
            for (const TCommodity* c : *list) FCmdMgr.mCommodityAdded(exc, *c);
    FCmdMgr.mReplaceCmds(cdtHotKey, mDs.mHotkeys());
    FCmdMgr.mReplaceCmds(cdtFormula, mDs.mFormulas());

    // Display calls from the data service go to FRouter, which syncCurrent points at the current
    // page.
    mDs.setDisplay(&FRouter);
    mDs.mSetHintBox([this](const QString& title, const QString& text) { qxdlg::ShowHint(this, text, title); });
    FSession = new TLoginSession(mDs, this);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* title = new QWidget(this);
    title->setFixedHeight(30);
    title->setObjectName(QStringLiteral("TitleRow"));
    title->setAttribute(Qt::WA_StyledBackground, true);
    title->setStyleSheet(QStringLiteral("#TitleRow{background:#1A1A1A;}"));
    buildTitleRow(title);
    v->addWidget(title);

    // The navigation bar is built from config.xml's navigation description and the Img folder.
    FNavBar = new TNavBar(ParseNavigate(mDs.mDocs().mConfigXML.documentElement()), mDs.mPath(QStringLiteral("Img/")),
                          this);
    connect(FNavBar, &TNavBar::actionRequested, this, &TMainFrm::mNavAction);
    // A drop-down menu switches the mouse routing off while it is open.
    connect(FNavBar, &TNavBar::menuShown, this, [this](bool shown) { mActiveMouseHook(!shown); });
    v->addWidget(FNavBar);

    FPageArea = new QWidget(this);
    FPageArea->setObjectName(QStringLiteral("PageArea"));
    auto* pageLayout = new QVBoxLayout(FPageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Pages for new tabs come from mFrameFor, so the price-list, trend and K-line pages are shared
    // between tabs.
    FTabCtl = new TVirtualTabControl(FPageArea, [this](TChildType t) { return mFrameFor(t); }, this);
    FTabCtl->mActiveMouseHook = [this](bool on) { mActiveMouseHook(on); };
    FTabCtl->mActiveKeyHook = [this](bool on) { mActiveKeyHook(on); };
    // Needed for the window move on a left press over the tab bar in eventFilter.
    FTabCtl->installEventFilter(this);
    connect(FTabCtl, &TVirtualTabControl::tabClicked, this, &TMainFrm::mSetTab);
    connect(FTabCtl, &TVirtualTabControl::closeClicked, this, &TMainFrm::mRemoveTab);
    v->addWidget(FTabCtl);

    auto* middle = new QWidget(this);
    auto* mh = new QHBoxLayout(middle);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(0);
    FLeftTab = new TLeftTabControl(middle);
    connect(FLeftTab, &TLeftTabControl::clicked, this, &TMainFrm::mLTabActionExecute);
    mh->addWidget(FLeftTab);
    mh->addWidget(FPageArea, 1);
    v->addWidget(middle, 1);

    FIndexBar = new TIndexBar(this);
    FIndexBar->setFixedHeight(24);
    connect(FIndexBar, &TIndexBar::indexClicked, this, &TMainFrm::mGotoTrend);
    FShortWizLabels = new TShortWizLabels(FIndexBar);
    FIndexBar->setTrailingWidget(FShortWizLabels);
    connect(FShortWizLabels, &TShortWizLabels::clicked, this, &TMainFrm::mShowShortWizard);
    FShortWiz = new TShortWizForm(this);
    // Opening a short notice shows the K-line of its security; an id not found in the registry
    // does nothing.
    FShortWiz->FOnOpen = [this](const TShortNotice& n) {
        TCommodity* c = mDs.mRegistry().mGetCommByExcAndID(n.miExc, n.mwID);
        if (c) gotoWithContext(ctKLine, c, -1);
    };
    v->addWidget(FIndexBar);
    v->addWidget(buildBottomBar());

    FKBWiz = new TKBWizardBox(this);
    FKBWiz->hide();
    connect(FKBWiz, &TKBWizardBox::executed, this, &TMainFrm::kbWizExecuted);
    // Both edits feed kbWizTextChanged, which copies the text into the other edit and uses
    // FSyncingEdits so that copy does not start a second search.
    connect(KBWizEdit, &QLineEdit::textChanged, this, [this] { kbWizTextChanged(KBWizEdit); });
    connect(FKBWiz->mEdit(), &QLineEdit::textChanged, this, [this] { kbWizTextChanged(FKBWiz->mEdit()); });

    // InitTimer fires once, 500 ms after the first full-width resize; the other three (3 s, 60 s,
    // 10 s) are started in mAfterInit.
    InitTimer.setInterval(500);
    InitTimer.setSingleShot(true);
    PrimeIndexTimer.setInterval(3000);
    InfoAskTimer.setInterval(60000);
    PreAlertTimer.setInterval(10000);
    connect(&InitTimer, &QTimer::timeout, this, &TMainFrm::InitTimerTimer);
    connect(&PrimeIndexTimer, &QTimer::timeout, this, &TMainFrm::PrimeIndexTimerTimer);
    connect(&InfoAskTimer, &QTimer::timeout, this, &TMainFrm::InfoAskTimerTimer);
    connect(&PreAlertTimer, &QTimer::timeout, this, &TMainFrm::PreAlertTimerTimer);

    // Stays true until mAfterInit; resizeEvent only triggers start-up while it holds.
    mbIniting = true;
    FInputFilter = new TInputFilter(*this, this);
    // Without a tray, btnMinClick only minimizes.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTray = new QSystemTrayIcon(QIcon(TVelupUtils::GetImgPath() + QStringLiteral("logo.png")), this);
        FTray->setToolTip(QStringLiteral("Velmora"));
        auto* menu = new QMenu(this);
        // The tray's exit item closes the window, which runs closeEvent and mShutdown.
        menu->addAction(QStringLiteral("退出"), this, &QWidget::close);
        FTray->setContextMenu(menu);
        connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) mRestoreFromTray();
        });
    }
}

TMainFrm::~TMainFrm()
{
    // Does nothing when closeEvent has already shut down.
    mShutdown();
    delete FInputFilter;
    FInputFilter = nullptr;
    // The shared frames first, then the login window, then the pages.
    mCurrChild = nullptr;
    // The router is cleared before any frame is freed, so no display call reaches a freed page.
    // The tab pages go first, then the three shared frames, which the tab control does not free
    // with mFreeAll here.
    FRouter.mSetPage(nullptr);
    FTabCtl->mFreeAll();
    for (TQxBaseFrame* f : {FPriceListFrame, FZSFrame, FASFrame}) TVirtualTabControl::FreeFrame(f);
    FPriceListFrame = FZSFrame = FASFrame = nullptr;
    delete FLoginForm.data();
    // Unhooks the observer, display and hint box so the data service no longer calls into this
    // window.
    mDs.mRegistry().setObserver(nullptr);
    mDs.setDisplay(nullptr);
    mDs.mSetHintBox({});
}

void TMainFrm::buildTitleRow(QWidget* bar)
{
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 0, 0);
    h->setSpacing(0);
    auto* logo = new QLabel(QStringLiteral("Velmora"), bar);
    logo->setStyleSheet(QStringLiteral("color:#EDB42F;font-weight:bold;padding-right:16px;"));
    h->addWidget(logo);
    // Flat 30x30 buttons with a grey hover.
    auto navBtn = [&](const QString& glyph, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setText(glyph);
        b->setToolTip(hint);
        b->setFixedSize(30, 30);
        b->setStyleSheet(QStringLiteral("QToolButton{color:#C3C3C3;border:none;} QToolButton:hover{background:#404040;}"));
        h->addWidget(b);
        return b;
    };
    btnHome = navBtn(QStringLiteral("⌂"), QStringLiteral("首页"));
    btnLeft = navBtn(QStringLiteral("◀"), QStringLiteral("后退"));
    btnRight = navBtn(QStringLiteral("▶"), QStringLiteral("前进"));
    // Home page with no security (exchange -1, id 0xFFFF), no set index and no list position.
    // mGoTo treats this argument set as "none", and it recurs throughout the file.
    connect(btnHome, &QToolButton::clicked, this,
            [this] { mGoTo(gtNormal, ctHomePage, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1); });
    connect(btnLeft, &QToolButton::clicked, this, [this] { mNav(gtBackward); });
    connect(btnRight, &QToolButton::clicked, this, [this] { mNav(gtForward); });
    h->addStretch(1);
    lblLogin = makeLink(QStringLiteral("登录"), bar);
    lblReg = makeLink(QStringLiteral("注册"), bar);
    lblUserCenter = makeLink(QStringLiteral("用户中心"), bar);
    lblExit = makeLink(QStringLiteral("退出"), bar);
    lblMessage = makeLink(QStringLiteral("消息"), bar);
    lblGuestBook = makeLink(QStringLiteral("留言"), bar);
    lblQuickKey = makeLink(QStringLiteral("快捷键"), bar);
    lblHelp = makeLink(QStringLiteral("帮助"), bar);
    // All eight links share the window's eventFilter; setHeaderLoggedIn decides which of the first
    // four are visible.
    for (QLabel* l : {lblLogin, lblReg, lblUserCenter, lblExit, lblMessage, lblGuestBook, lblQuickKey, lblHelp}) {
        l->installEventFilter(this);
        h->addWidget(l);
    }
    // Starts logged out: login and register shown, user centre and exit hidden.
    setHeaderLoggedIn(false);
    auto menuButton = [&](const QString& text) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        // InstantPopup opens the menu on the press itself instead of needing a separate arrow.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setStyleSheet(QStringLiteral("QToolButton{color:#C3C3C3;border:none;padding:0 8px;}"));
        auto* menu = new QMenu(b);
        menu->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2)));
        b->setMenu(menu);
        h->addWidget(b);
        return b;
    };
    btnTrade = menuButton(QStringLiteral("委托交易"));
    new TMenuGap(btnTrade, 8);
    // mOnTrade(true) runs the default program and mOnTrade(false) opens its settings. The callback
    // may be unset, so it is checked on each use.
    mnuDefaultTrade = btnTrade->menu()->addAction(QStringLiteral("默认委托"), this, [this] {
        if (mOnTrade) mOnTrade(true);
    });
    mnuDefaultTrade->setEnabled(false);   // until a default program is known
    btnTrade->menu()->addAction(QStringLiteral("委托设置"), this, [this] {
        if (mOnTrade) mOnTrade(false);
    });
    btnTrade->menu()->addAction(QStringLiteral("模拟炒股"), this, &TMainFrm::mShowMockTrade);
    btnMore = menuButton(QStringLiteral("更多"));
    QMenu* menu = btnMore->menu();
    menu->addAction(QStringLiteral("开机启动设置"), this, [this] {
        // A modal dialog on the stack, released when the action ends.
        TAutoStartSettingFrm dlg(this, TVelupUtils::GetExePath());
        dlg.exec();
    });
    menu->addAction(QStringLiteral("版本信息"), this, &TMainFrm::mShowAbout);
    // Both entries open the information page and differ only in the set index; 64 is the same one
    // lblHelp uses.
    menu->addAction(QStringLiteral("产品介绍"), this,
                    [this] { mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 75, stNoSort, TFieldID(0), 0, 0, -1, -1); });
    menu->addAction(QStringLiteral("帮助说明"), this,
                    [this] { mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 64, stNoSort, TFieldID(0), 0, 0, -1, -1); });
    auto addBtn = [&](const QString& glyph, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setText(glyph);
        b->setToolTip(hint);
        b->setFixedSize(34, 30);
        b->setStyleSheet(QStringLiteral("QToolButton{color:#C3C3C3;border:none;} QToolButton:hover{background:#404040;}"));
        h->addWidget(b);
        return b;
    };
    connect(addBtn(QStringLiteral("—"), QStringLiteral("最小化")), &QToolButton::clicked, this, &TMainFrm::btnMinClick);
    btnMax = addBtn(QStringLiteral("□"), QStringLiteral("复原"));
    // Toggles between maximized and normal; the tooltip names what the next click does.
    connect(btnMax, &QToolButton::clicked, this, [this] {
        if (isMaximized()) {
            showNormal();
            btnMax->setToolTip(QStringLiteral("最大化"));
        } else {
            showMaximized();
            btnMax->setToolTip(QStringLiteral("复原"));
        }
    });
    connect(addBtn(QStringLiteral("✕"), QStringLiteral("关闭")), &QToolButton::clicked, this, &TMainFrm::btnCloseClick);
}

QWidget* TMainFrm::buildBottomBar()
{
    // The ticker stretches and the 150-pixel wizard edit sits at the right end. mOpenKBWiz anchors
    // the box above this edit.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(26);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#BottomBar{background:#1A1A1A;}"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 1, 4, 1);
    h->setSpacing(4);
    FTicker = new TPMDPanel(bar);
    h->addWidget(FTicker, 1);
    lblClockMode = new QLabel(bar);
    lblClockMode->setObjectName(QStringLiteral("ClockMode"));
    lblClockMode->setStyleSheet(QStringLiteral("color:#C3C3C3;padding:0 6px;"));
    h->addWidget(lblClockMode);
    KBWizEdit = new QLineEdit(bar);
    KBWizEdit->setObjectName(QStringLiteral("KBWizEdit"));
    KBWizEdit->setPlaceholderText(QStringLiteral("请输入代码/拼音"));
    KBWizEdit->setFixedWidth(150);
    h->addWidget(KBWizEdit);
    return bar;
}

void TMainFrm::setHeaderLoggedIn(bool on)
{
    // Logged in shows the user centre, titled with the user name, and exit; logged out shows login
    // and register. The other four links are always visible.
    lblLogin->setVisible(!on);
    lblReg->setVisible(!on);
    lblUserCenter->setVisible(on);
    lblExit->setVisible(on);
    if (on) lblUserCenter->setText(mDs.mUserInfo().strUserName);
}

void TMainFrm::userCenterLink(int setIndex, const QString& needLogin)
{
    // Logged in, it opens the user centre at setIndex. Logged out with an empty needLogin it does
    // nothing. Otherwise it shows the hint and opens the login window through mLogout(false),
    // which also clears the account state.
    if (mDs.miStatus() & dsLoggedIn) {
        mGoTo(gtNormal, ctUserCenter, -1, 0xFFFF, setIndex, stNoSort, TFieldID(0), 0, 0, -1, -1);
        return;
    }
    if (needLogin.isEmpty()) return;
    qxdlg::ShowHint(this, needLogin);
    mLogout(false);
}

bool TMainFrm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        // One action serves both links: lblLogin shows while logged out and lblExit while logged
        // in, and each leads to the login window.
        if (o == lblLogin || o == lblExit) {
            mLogout(false);
            return true;
        }
        if (o == lblReg) {
            mLogout(true);
            return true;
        }
        if (o == lblUserCenter) {
            userCenterLink(0, {});
            return true;
        }
        if (o == lblMessage) {
            userCenterLink(2, QStringLiteral("查看消息需要先登录。"));
            return true;
        }
        if (o == lblGuestBook) {
            userCenterLink(1, QStringLiteral("留言需要先登录。"));
            return true;
        }
        if (o == lblQuickKey) {
            // The shortcut keys in a modal web dialog 800 pixels wide.
            if (const auto& show = TShellServices::Get().mShowWebDialog)
                show(this, QStringLiteral("快捷键"), mDs.mWebAddresses().FQuickKeyUrl, QSize(800, 551));
            return true;
        }
        if (o == lblHelp) {
            mGoTo(gtNormal, ctInfo, -1, 0xFFFF, 64, stNoSort, TFieldID(0), 0, 0, -1, -1);
            return true;
        }
    }
    // Pressing on the tab bar moves the window, which has no caption.
    if (o == FTabCtl && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Needs a native window handle. The press is not consumed, so the tab control still
        // receives it.
        if (me->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Start-up

void TMainFrm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The tab bar's layout is redone on every resize.
    FTabCtl->mLayout();
    if (mKBWizOpen()) mOpenKBWiz();   // keeps it above the bottom edit
    // Start-up waits for the window to be maximized or as wide as its screen; FStartTriggered
    // makes this fire only once.
    if (mbIniting && !FStartTriggered) {
        const QScreen* s = screen();
        if (isMaximized() || (s && width() >= s->geometry().width())) {
            FStartTriggered = true;
            InitTimer.start();
        }
    }
}

void TMainFrm::InitTimerTimer()
{
    // Stopping and marking the start as triggered also covers a start of InitTimer from elsewhere.
    // The home page opens only when no tab exists, and the login window follows.
    InitTimer.stop();
    FStartTriggered = true;
    TVelupUtils::InstallStagedLauncher(mDs.mProgramDir());
    if (mTabCount() == 0) mGoTo(gtNormal, ctHomePage, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    mShowLogin();
}

void TMainFrm::mShowLogin()
{
    // Created once and reused, so its connections are made only once however often the login is
    // shown.
    if (!FLoginForm) {
        FLoginForm = new TNewLoginForm(this, mDs, *FSession, FAccountArg);
        connect(FLoginForm.data(), &QDialog::finished, this, &TMainFrm::onLoginFormFinished);
        connect(FLoginForm.data(), &TNewLoginForm::loginSucceeded, this, [this] {
            setHeaderLoggedIn(true);
            // The home page shown goes to the account's address.
            if (mCurrChild && mCurrChild->meType == ctHomePage) mCurrChild->OnShow();
        });
        connect(FLoginForm.data(), &TNewLoginForm::loginFailed, this, [this] { setHeaderLoggedIn(false); });
    }
    FLoginForm->setWindowModality(Qt::ApplicationModal);
    FLoginForm->show();
    FLoginForm->raise();
    FLoginForm->activateWindow();
}

void TMainFrm::onLoginFormFinished(int result)
{
    if (!FLoginForm) return;
    // Nothing happens for an accepted dialog or once mAfterInit has set mTag to 1, so closing the
    // login window later leaves the program running.
    if (result == QDialog::Accepted || FLoginForm->mTag == 1) return;
    if (FLoginForm->mFirstLogin()) {
        // Closed before the first login completed: the program ends.
        FLoginForm->mCancelLogin();
        close();
    }
}

void TMainFrm::mAfterInit()
{
    // The shared frames are created once, hidden until a tab selects them; mFrameFor would also
    // create them on demand.
    if (!FPriceListFrame) {
        FPriceListFrame = pagefactory::CreatePage(ctPriceList, FPageArea);
        FPriceListFrame->setObjectName(QStringLiteral("GlobalPriceListFrame"));
        FZSFrame = pagefactory::CreatePage(ctTrend, FPageArea);
        FASFrame = pagefactory::CreatePage(ctKLine, FPageArea);
        for (TQxBaseFrame* f : {FPriceListFrame, FZSFrame, FASFrame}) f->hide();
    }
    FSession->mAfterInit();   // clears the login-in-progress bit, closes the login window
    FMockTrade->ClearData();
    FMockTrade->mAskTradeLogin();
    // Marks the start-up as done for onLoginFormFinished.
    if (FLoginForm) FLoginForm->mTag = 1;
    mbIniting = false;
    // config.xml is read again by each start-up: its hot keys and indicators too.
    FCmdMgr.mReplaceCmds(cdtHotKey, mDs.mHotkeys());
    FCmdMgr.mReplaceCmds(cdtFormula, mDs.mFormulas());
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    setHeaderLoggedIn(mDs.miStatus() & dsLoggedIn);
    mDs.mAskPrimeIndex();
    mDs.mAskShortNotice(0, 0);
    // The ticker shows the file held from the last run at once; the answer
    // only tells when the file changed.
    FTicker->mDispRoll();
    // Rollinfo is asked for at once here; after that InfoAskTimerTimer asks every fifth minute.
    mDs.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    PrimeIndexTimer.start();
    InfoAskTimer.start();
    PreAlertTimer.start();
    // A login closes the page tabs; a reconnect of the same account (no
    // log-out between) is no new login: the pages stay and the current one
    // asks again what it shows.
    const QString account = mDs.mUserInfo().strUserName;
    // On the first start FStartedAccount is empty, so the tabs are deleted. A later start with the
    // same user name keeps them, and mLogout resets FStartedAccount so the next start counts as
    // new.
    const bool reconnect = FStartedAccount && *FStartedAccount == account;
    FStartedAccount = account;
    if (reconnect && mCurrChild)
        mSetTab(mSelectedTab());
    else
        mDeleteAllChildren();
    emit afterInitDone();
}

void TMainFrm::PrimeIndexTimerTimer() { mDs.mAskPrimeIndex(); }

void TMainFrm::PreAlertTimerTimer()
{
    // Asks only while the user has pre-alerts set.
    if (!mDs.FPreAlerts().isEmpty()) mDs.mAskPreAlertList();
}

void TMainFrm::mDispPreAlertListChanged()
{
    // The next tick comes a whole interval after this one.
    if (PreAlertTimer.isActive()) PreAlertTimer.start();
    PreAlertTimerTimer();
}

bool TMainFrm::mShowPreAlertForm(TCommodity* comm, bool mayCreate)
{
    return EditPreAlert(this, mDs, comm, mayCreate);
}

void TMainFrm::mDispPreAlert()
{
    // The popup is created once and reused. A visible popup just gets the new list; otherwise it
    // is placed and shown.
    const QList<TPreAlertNotice>& notices = mDs.mPreAlertNoticeArys();
    if (notices.isEmpty()) return;
    const bool created = !FPreAltHint;
    if (created) {
        FPreAltHint = new TPreAltHintForm(this, QStringLiteral("个股预警"));
        FPreAltHint->mOnClear = [this] {
            // Clearing empties the data service's notice list as well as the form.
            mDs.mPreAlertNoticeArys().clear();
            FPreAltHint->mUpdateDate({});
        };
        FPreAltHint->mOnOpen = [this](const TPreAlertNotice& n) {
            if (TCommodity* c = mDs.mRegistry().mGetCommByCode(n.mstrCode)) gotoWithContext(ctKLine, c, -1);
        };
    }
    if (FPreAltHint->isVisible()) {
        FPreAltHint->mUpdateDate(notices);
        return;
    }
    // At the bottom right of the main window's client area.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    FPreAltHint->mPlaceAt(
        QPoint(origin.x() + width() - FPreAltHint->width(), origin.y() + height() - FPreAltHint->height()));
    FPreAltHint->mUpdateDate(notices);
    // Not shown while the main window is hidden, for example to the tray; the data is still
    // updated.
    if (isVisible()) FPreAltHint->show();
}

void TMainFrm::mDispNotice(const QString& strTitle, const QString& strContent, const QString& strImg,
                           const QString& strUrl)
{
    // Queued. It shows at once only while this window is active; otherwise InfoAskTimerTimer shows
    // queued notices one per tick.
    FNotices.mPush(TNoticeRec{strTitle, strContent, strUrl, strImg});
    if (isActiveWindow()) mShowNextNotice();
}

void TMainFrm::mShowNextNotice()
{
    TNoticeRec r;
    // Takes one queued notice per call and opens a new popup for it.
    if (!FNotices.mTake(r)) return;
    auto* pop = new TPopNoticeForm(this, r);
    pop->FOnDetail = [this](const QString& url) {
        if (const auto& show = TShellServices::Get().mShowReadingWindow) show(this, QStringLiteral("系统消息"), url);
    };
    pop->show();
}

void TMainFrm::mDispShortNotice()
{
    // The data service also reports empty answers: nothing to show then.
    const QList<TShortNotice>& list = mDs.mShortNoticeArys();
    if (list.isEmpty()) return;
    // The labels show only the newest notice (the last one); the form gets the whole list.
    FShortWizLabels->mShow(list.last());
    FShortWiz->mUpdateDate(list);
}

void TMainFrm::mShowShortWizard()
{
    if (FShortWiz->isVisible()) {
        FShortWiz->raise();
        return;
    }
    // Right edge 4 pixels inside the window's, bottom on the index bar's top.
    const QPoint barTop = FIndexBar->mapToGlobal(QPoint(0, 0));
    const QPoint right = mapToGlobal(QPoint(width() - 4, 0));
    // With the window's right edge at global x 1900, the form's right edge lands at 1896 and its
    // bottom on the index bar's top.
    FShortWiz->move(right.x() - FShortWiz->width(), barTop.y() - FShortWiz->height());
    FShortWiz->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FShortWiz->show();
    FShortWiz->raise();
}

void TMainFrm::InfoAskTimerTimer()
{
    // Ticks once a minute: on counts 5, 10, 15… it asks for rollinfo.txt; on 1, 6, 11… it asks for
    // notices, so the first notice request comes one minute after start-up.
    ++mInfoAskCnt;
    if (isActiveWindow()) mShowNextNotice();
    if (mInfoAskCnt % 5 == 0) mDs.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    if (mInfoAskCnt % 5 == 1) mDs.mAskNotice();
}


// ---------------------------------------------------------------------------
// Pages

TQxBaseFrame* TMainFrm::mFrameFor(TChildType t)
{
    // ctPriceList and ctBaseCaptical share one frame whose meType is switched to the type asked
    // for. Trend and K-line each have one shared frame. Any other type gets a new frame named
    // after its id.
    TQxBaseFrame* f = nullptr;
    if (t == ctPriceList || t == ctBaseCaptical) {
        if (!FPriceListFrame) {
            FPriceListFrame = pagefactory::CreatePage(ctPriceList, FPageArea);
            FPriceListFrame->setObjectName(QStringLiteral("GlobalPriceListFrame"));
        }
        FPriceListFrame->meType = t;
        return FPriceListFrame;
    }
    if (t == ctTrend) {
        if (!FZSFrame) FZSFrame = pagefactory::CreatePage(ctTrend, FPageArea);
        return FZSFrame;
    }
    if (t == ctKLine) {
        if (!FASFrame) FASFrame = pagefactory::CreatePage(ctKLine, FPageArea);
        return FASFrame;
    }
    f = pagefactory::CreatePage(t, FPageArea);
    f->setObjectName(QStringLiteral("ChildFrame") + QString::number(f->mGetID()));
    return f;
}

void TMainFrm::syncCurrent()
{
    // Must follow every tab-control change so that mCurrChild and the router match the page on
    // screen.
    mCurrChild = FTabCtl->mCurrentFrame();
    FRouter.mSetPage(mCurrChild);
    // The chart and browser pages follow the mouse from the moment they show.
    if (mCurrChild && (mCurrChild->meType == ctTrend || mCurrChild->meType == ctKLine
                       || IsBrowserPageType(mCurrChild->meType)))
        mActiveMouseHook(true);
}

int TMainFrm::mAddTab(TChildType t)
{
    // These wrappers pair each tab-control call with syncCurrent.
    const int r = FTabCtl->mAddTab(t);
    syncCurrent();
    return r;
}

void TMainFrm::mSelectTab(int i)
{
    FTabCtl->mSelectTab(i);
    syncCurrent();
}

void TMainFrm::mRebuildTab(int i, TChildType t)
{
    FTabCtl->mRebuildTab(i, t);
    syncCurrent();
}

void TMainFrm::mSetTab(int i)
{
    // Re-opens tab i through mGoTo with the frame's own security, set, sort and list position, and
    // passes i as the tab index. A frame that is not a TCommFrame passes total 0 and position
    // 0xFFFF.
    if (i < 0 || i >= mTabCount()) return;
    const TVirtualTab& t = mTab(i);
    const TQxBaseFrame* f = t.mFrame;
    const TCommodity* c = f->mCommodity;
    uint16_t total = 0, pos = 0xFFFF;
    if (auto* cf = qobject_cast<const TCommFrame*>(f)) {
        total = cf->mwTotal;
        pos = cf->mwPos;
    }
    mGoTo(gtNormal, t.meFrameType, c ? c->miExc() : -1, c ? c->mwID() : 0xFFFF, f->miSetIndex, f->meSortType,
          f->meSortField, total, pos, -1, i);
}

void TMainFrm::mRemoveTab(int i)
{
    // If the removed tab is selected, the nearest visible tab to its left is selected first;
    // removing tab 3 while tab 2 is hidden selects tab 1, and the walk stops at tab 0.
    if (i <= 0 || i >= mTabCount()) return;   // the first tab stays
    TQxBaseFrame* gone = mTab(i).mFrame;
    if (i == mSelectedTab()) {
        int left = i - 1;
        while (left > 0 && !mTab(left).mTabBtn->isVisibleTo(FTabCtl)) --left;
        mSetTab(left);
    }
    // The navigation may have moved tabs: find this one again.
    for (int k = 1; k < mTabCount(); ++k)
        if (mTab(k).mFrame == gone) {
            FTabCtl->mDeleteTab(k);
            break;
        }
    syncCurrent();
}

void TMainFrm::mDeleteAllChildren()
{
    // Deletes from the last tab down so the remaining indices do not shift. Tab 0 is kept and is
    // selected before the selected tab is deleted.
    for (int i = mTabCount() - 1; i >= 1; --i) {
        if (i == mSelectedTab()) mSelectTab(0);
        FTabCtl->mDeleteTab(i);
    }
    syncCurrent();
}

void TMainFrm::mGoTo(const TGotoRequest& r)
{
    mGoTo(r.meGoto, r.meNextType, r.miExc, r.mwID, r.miSetIdx, r.meSortType, r.meSortField, r.mwTotal, r.mwPos,
          r.miPeriod, r.miTabIndex);
}

void TMainFrm::mGoTo(TGotoType eGoto, TChildType eNextType, int iExc, uint16_t wID, int iSetIdx, TSortType eSortType,
                     TFieldID eSortField, uint16_t wTotal, uint16_t wPos, int iPeriod, int iTabIndex)
{
    // The tab is chosen first: a refused information page leaves the
    // current page, its pushes and the history as they are.
    QList<TTabDesc> tabs;
    for (int i = 0; i < mTabCount(); ++i) {
        const TVirtualTab& t = mTab(i);
        tabs.append(TTabDesc{t.meFrameType, t.mFrame->miSetIndex, t.mstrURL});
    }
    // ChooseTab gives the tab to reuse (-1 means add one), whether to rebuild it, or a refusal
    // when too many are open.
    const TTabChoice choice = ChooseTab(tabs, eNextType, iSetIdx, iTabIndex, mDs.FCurrInfoURL(), FTabCtl->miChromium);
    if (choice.mbRefused) {
        qxdlg::ShowHint(this, QStringLiteral("打开的窗口太多，请先关闭一些再操作。"));
        return;
    }

    FXQSetIndex = iSetIdx;
    if (mCurrChild) {
        // The page being left first stores its current state in its history footprint; then the
        // new step is recorded, with eGoto telling the history whether it is a normal, back or
        // forward move.
        auto* cf = qobject_cast<TCommFrame*>(mCurrChild);
        FHistory.mUpdateFootPrint(mCurrChild->meType, mCurrChild->mCommodity, mCurrChild->miSetIndex,
                                  mCurrChild->meSortField, mCurrChild->meSortType, cf ? cf->mwPos : 0);
    }
    // A security is looked up only when both an exchange and an id are given.
    TCommodity* comm = iExc >= 0 && wID != 0xFFFF ? mDs.mRegistry().mGetCommByExcAndID(iExc, wID) : nullptr;
    FHistory.mRecord(eGoto, TFootPrint{eNextType, comm, iSetIdx, eSortField, eSortType, 0});
    if (mCurrChild) mCurrChild->mStopData();

    if (choice.miTab >= 0) {
        // Worked out before selecting, since mSelectTab changes the selected tab. A rebuild of the
        // tab already selected is followed by mSelect on its new frame.
        const bool rebuiltCurrent = choice.mbRebuild && choice.miTab == mSelectedTab();
        if (choice.mbRebuild) FTabCtl->mRebuildTab(choice.miTab, eNextType);
        FTabCtl->mSelectTab(choice.miTab);
        syncCurrent();
        if (rebuiltCurrent && mCurrChild) mCurrChild->mSelect();
    } else {
        FTabCtl->mAddTab(eNextType);
        syncCurrent();
    }
    FTabCtl->mLayout();
    // The left strip follows the new page type and security.
    FLeftTab->mSetTab(eNextType, comm);
    // A plain information page records the current information URL on its tab, which ChooseTab
    // receives as mstrURL on later navigations.
    if (eNextType == ctInfo && iSetIdx == -1 && iTabIndex == -1) FTabCtl->mSetURL(mSelectedTab(), mDs.FCurrInfoURL());
    if (!mCurrChild) return;
    TGotoRequest r{eGoto, eNextType, iExc, wID, iSetIdx, eSortType, eSortField, wTotal, wPos, iPeriod, iTabIndex};
    setUpPage(r, comm);
}

void TMainFrm::setUpPage(const TGotoRequest& r, TCommodity* comm)
{
    // A page-setup hook registered in the shell services can take over completely by returning
    // true.
    if (const auto& setup = TShellServices::Get().mPageSetup; setup && setup(mCurrChild, r, comm)) return;
    mCurrChild->miSetIndex = r.miSetIdx;
    mCurrChild->meSortType = r.meSortType;
    mCurrChild->meSortField = r.meSortField;
    // A TCommFrame gets the security together with its list context and K-line period; other pages
    // only get the security, and only when there is one.
    if (auto* cf = qobject_cast<TCommFrame*>(mCurrChild))
        cf->mSetComm(comm, r.miSetIdx, r.mwPos, r.mwTotal, r.meSortField, r.meSortType, r.miPeriod);
    else if (comm)
        mCurrChild->mAssignCommodity(comm);
}

bool TMainFrm::mNav(TGotoType gt)
{
    TFootPrint fp;
    // Returns false when the history has no step in that direction. The list position is not
    // restored: total 0 and position 0xFFFF are passed.
    if (!FHistory.mNav(gt, fp)) return false;
    mGoTo(gt, fp.meType, fp.mComm ? fp.mComm->miExc() : -1, fp.mComm ? fp.mComm->mwID() : 0xFFFF, fp.miSetIndex,
          fp.meSortType, fp.meSortField, 0, 0xFFFF, -1, -1);
    return true;
}

TCommodity* TMainFrm::pageComm() const
{
    // Falls back to a fixed code when the current page has no security; the result is null when
    // that code is not in the registry.
    if (mCurrChild && mCurrChild->mCommodity) return mCurrChild->mCommodity;
    return mDs.mRegistry().mGetCommByCode(QStringLiteral("SH600000"));
}

void TMainFrm::gotoWithContext(TChildType type, TCommodity* comm, int iPeriod, bool keepPosition)
{
    // Carries the current page's set and sort into the new page. The list position is kept only
    // when keepPosition is set and the current page is a TCommFrame.
    const TQxBaseFrame* f = mCurrChild;
    uint16_t total = 0, pos = TCommFrame::kNoPos;   // not in the list the page came from
    if (auto* cf = qobject_cast<const TCommFrame*>(f); cf && keepPosition) {
        total = cf->mwTotal;
        pos = cf->mwPos;
    }
    mGoTo(gtNormal, type, comm ? comm->miExc() : -1, comm ? comm->mwID() : 0xFFFF, f ? f->miSetIndex : -1,
          f ? f->meSortType : stNoSort, f ? f->meSortField : TFieldID(0), total, pos, iPeriod, -1);
}

void TMainFrm::mGotoTrend(const QString& mstrFullCode)
{
    TCommodity* c = mDs.mRegistry().mGetCommByCode(mstrFullCode);
    if (!c) return;
    gotoWithContext(ctTrend, c, -1);
}

bool TMainFrm::mOpenTrendOfFirstMatch(const QString& text)
{
    // Searches in select-commodity mode and takes the first match, which replaces the match data
    // of the box.
    FCmdMgr.mPrepareMatchData(text, TMatchType::mtSelectComm);
    const TCmdIndex* first = FCmdMgr.mMatch(0);
    TCommodity* c = first ? mDs.mRegistry().mGetCommByExcAndID(first->mpCmdItem->miExc, uint32_t(first->mpCmdItem->miID))
                          : nullptr;
    // The box shows what its edits hold again.
    kbWizTextChanged(KBWizEdit);
    if (!c) return false;
    gotoWithContext(ctTrend, c, -1);
    return true;
}

void TMainFrm::mCmdExec(uint32_t iCommand)
{
    // A trade action opens the external trade program when a callback exists, else simulated
    // trading. NavCommandPage may refuse the action for the current page. The packed forms carry a
    // list (set and sort), a security, the current page's security, or nothing.
    const TNavCommand c = DecodeNavCommand(iCommand);
    if (!c.valid()) return;
    if (c.meAction == caTrade) {
        if (mOnTrade)
            mOnTrade(true);
        else
            mShowMockTrade();
        return;
    }
    TChildType page = ctHomePage;
    if (!NavCommandPage(c.meAction, mCurrChild ? mCurrChild->meType : ctHomePage, page)) return;
    if (c.mbPackedList) {
        mGoTo(gtNormal, page, -1, 0xFFFF, c.miSetIndex, c.meSortType, c.meSortField, 0, 0, -1, -1);
    } else if (c.mbPackedComm) {
        TCommodity* comm = mDs.mRegistry().mGetCommByExcAndID(c.miExc, c.mwID);
        if (comm) {
            gotoWithContext(page, comm, -1);
        } else {
            // An unknown security navigates with none.
            const TQxBaseFrame* f = mCurrChild;
            mGoTo(gtNormal, page, -1, 0xFFFF, f ? f->miSetIndex : -1, f ? f->meSortType : stNoSort,
                  f ? f->meSortField : TFieldID(0), 0, 0, -1, -1);
        }
    } else if (c.mbPageComm) {
        gotoWithContext(page, pageComm(), -1);
    } else {
        mGoTo(gtNormal, page, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    }
}

void TMainFrm::mKBWizExec(const TCmdItem& item)
{
    switch (item.meCmdType) {
    case cdtHotKey: {
        // A hot key with a non-zero id is a command word; otherwise its code is decoded.
        if (item.miID != 0) {
            mCmdExec(uint32_t(item.miID));
            return;
        }
        const THotKeyCode h = DecodeHotKeyCode(item.mstrCode);
        switch (h.meKind) {
        case hkKLineOf:
            if (TCommodity* c = mDs.mRegistry().mGetCommByCode(h.mstrFullCode)) gotoWithContext(ctKLine, c, -1, false);
            break;
        case hkNextPeriod: runGlobalKey(TGlobalKey{gkNextPeriod, 0, {}}); break;
        case hkPeriod: gotoWithContext(ctKLine, pageComm(), h.miPeriod); break;
        case hkNone: break;
        }
        return;
    }
    case cdtCommodity: {
        // The page a security opens on depends on the current page; an id not in the registry
        // navigates with no security.
        const TChildType page = KBWizCommodityPage(mCurrChild ? mCurrChild->meType : ctHomePage);
        const TQxBaseFrame* f = mCurrChild;
        TCommodity* c = mDs.mRegistry().mGetCommByExcAndID(item.miExc, uint32_t(item.miID));
        mGoTo(gtNormal, page, c ? item.miExc : -1, c ? uint16_t(item.miID) : 0xFFFF, f ? f->miSetIndex : -1,
              f ? f->meSortType : stNoSort, f ? f->meSortField : TFieldID(0), 0, TCommFrame::kNoPos, -1, -1);
        return;
    }
    // Plank entries do nothing.
    case cdtPlank: return;
    case cdtFormula: {
        // The K-line page's indicator button of that name.
        if (!mCurrChild || mCurrChild->meType != ctKLine) return;
        for (QAbstractButton* b : mCurrChild->findChildren<QAbstractButton*>()) {
            const QVariant name = b->property("indicatorName");
            // A button's indicatorName property is preferred over its text.
            if ((name.isValid() ? name.toString() : b->text()) == item.mstrCode) {
                b->click();
                return;
            }
        }
        return;
    }
    }
}

void TMainFrm::runGlobalKey(const TGlobalKey& g)
{
    switch (g.meAction) {
    case gkNone: return;
    case gkCommand: mCmdExec(commandOf(TCmdAction(g.miArg))); return;
    case gkKLineOf:
        if (TCommodity* c = mDs.mRegistry().mGetCommByCode(g.mstrFullCode)) gotoWithContext(ctKLine, c, -1, false);
        return;
    case gkNextPeriod: {
        const auto* cf = qobject_cast<const TCommFrame*>(mCurrChild);
        const bool onKLine = mCurrChild && mCurrChild->meType == ctKLine;
        // The next period is worked out from the current K-line page's period, or from -1 when the
        // page is not a chart.
        gotoWithContext(ctKLine, pageComm(), NextKLinePeriod(onKLine, cf ? cf->miPeriod : -1));
        return;
    }
    case gkScreener: mCmdExec(commandOf(caTJXG)); return;
    case gkTrendDays: gotoWithContext(ctTrend, pageComm(), g.miArg); return;
    // Minimizes to the tray when one exists.
    case gkTray: btnMinClick(); return;
    case gkBack: mNav(gtBackward); return;
    // mRemoveTab ignores tab 0, so this key never closes the first tab.
    case gkCloseTab: mRemoveTab(mSelectedTab()); return;
    case gkHome: mGoTo(gtNormal, ctHomePage, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1); return;
    }
}

// ---------------------------------------------------------------------------
// Navigation controls, left tab strip, dialogs

void TMainFrm::mNavAction(int actionIndex, int tag, QWidget* control)
{
    switch (actionIndex) {
    case naPriceList:
        // The tag is stored even when it is -1, which opens the drop-down menu of the control
        // instead of running a command.
        FCurCmd = uint32_t(tag);
        if (tag != -1)
            mCmdExec(uint32_t(tag));
        else
            FNavBar->mOpenMenu(control);
        return;
    case naInfo:
        // Information entries with a negative tag do nothing.
        if (tag >= 0) mGoTo(gtNormal, ctInfo, -1, 0xFFFF, tag, stNoSort, TFieldID(0), 0, 0, -1, -1);
        return;
    case naLeftTab: mLTabActionExecute(tag); return;
    default: return;
    }
}

void TMainFrm::mLTabActionExecute(int n)
{
    const TChildType cur = mCurrChild ? mCurrChild->meType : ctHomePage;
    // isStock is false because only the strip kind is needed here.
    const TLeftTabState want = LeftTabFor(cur, false);
    if (want.meType == ltNormal) {   // the current page has no strip: show the right one again
        FLeftTab->mSetTab(cur, mCurrChild ? mCurrChild->mCommodity : nullptr);
        return;
    }
    // A click on the label already selected does nothing.
    if (FLeftTab->TabType() == want.meType && n == FLeftTab->SelectIndex()) return;
    if (want.meType == ltComm) {
        static constexpr TChildType pages[] = {ctTrend, ctKLine, ctF10, ctCJMX};
        // The label index is clamped to 0..3, so any click maps to one of the four pages.
        gotoWithContext(pages[std::clamp(n, 0, 3)], mCurrChild ? mCurrChild->mCommodity : nullptr, -1);
    } else if (want.meType == ltZXG) {
        // Label 0 opens the watch list at set index 0; any other label opens the screener.
        if (n == 0)
            mGoTo(gtNormal, ctZXG, -1, 0xFFFF, 0, stNoSort, TFieldID(0), 0, 0, -1, -1);
        else
            mGoTo(gtNormal, ctTJXG, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    }
}

void TMainFrm::mShowAbout()
{
    TAboutForm dlg(this);
    dlg.exec();
}

bool TMainFrm::mShowMarkForm(TCommodity* comm)
{
    // Returns false for a null security or when the dialog is cancelled.
    if (!comm) return false;
    TMarkForm dlg(this, QStringLiteral("%1  %2").arg(comm->mstrName(), comm->mstrFullCode()));
    dlg.setCommodity(comm);
    return dlg.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
// Keyboard wizard box

bool TMainFrm::mKBWizOpen() const { return FKBWiz->isVisible(); }

void TMainFrm::mOpenKBWiz()
{
    // Right above the bottom-bar edit, inside the window.
    const QPoint at = KBWizEdit->mapTo(this, QPoint(KBWizEdit->width(), 0));
    // The box's right edge aligns with the edit's right edge and its bottom with the edit's top,
    // kept inside the window. With the edit's right edge at x 1200 and its top at y 870, the box
    // goes to (947, 571).
    const int x = std::clamp(at.x() - TKBWizardBox::kWidth, 0, std::max(0, width() - TKBWizardBox::kWidth));
    const int y = std::max(0, at.y() - TKBWizardBox::kHeight);
    FKBWiz->move(x, y);
    if (!FKBWiz->isVisible()) {
        FKBWiz->show();
        // The mouse hook is switched on so that a press outside the box closes it, in
        // mFilterMouse.
        mActiveMouseHook(true);
    }
    FKBWiz->raise();
}

void TMainFrm::mCloseKBWiz()
{
    // FSyncingEdits stops the two clears from starting searches. The empty search is then run
    // once, so the box shows no rows when it reopens.
    FSyncingEdits = true;
    KBWizEdit->clear();
    FKBWiz->mEdit()->clear();
    FSyncingEdits = false;
    FCmdMgr.mPrepareMatchData(QString(), TMatchType::mtNormal);
    FKBWiz->mSetMatches(&FCmdMgr, &mDs.mRegistry());
    FKBWiz->hide();
    // Focus goes back to the page so its keys work again.
    if (mCurrChild) mCurrChild->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::kbWizTextChanged(QLineEdit* from)
{
    if (FSyncingEdits) return;
    FSyncingEdits = true;
    QLineEdit* other = from == KBWizEdit ? FKBWiz->mEdit() : KBWizEdit;
    if (other->text() != from->text()) other->setText(from->text());
    FSyncingEdits = false;
    const QString text = from->text().trimmed();
    // On a K-line page the search runs in analyze mode; elsewhere it runs in normal mode.
    const bool analyze = mCurrChild && mCurrChild->meType == ctKLine;
    FCmdMgr.mPrepareMatchData(text, analyze ? TMatchType::mtAnalyze : TMatchType::mtNormal);
    FKBWiz->mSetMatches(&FCmdMgr, &mDs.mRegistry());
}

void TMainFrm::kbWizExecuted(int match)
{
    const TCmdIndex* x = FCmdMgr.mMatch(match);
    if (!x) return;
    const TCmdItem item = *x->mpCmdItem;   // the search is reset below
    // The box is closed and its edits cleared before the match runs, so the navigation happens
    // with the box hidden.
    mCloseKBWiz();
    mKBWizExec(item);
}

// ---------------------------------------------------------------------------
// Input dispatch (the application event filter)

bool TMainFrm::inMainWindow(QObject* o) const
{
    // Only widgets whose top-level window is this one count; dialogs and popups are other windows.
    auto* w = qobject_cast<QWidget*>(o);
    return w && w->window() == this;
}

TKeyContext TMainFrm::mKeyContext() const
{
    TKeyContext ctx;
    QWidget* fw = QApplication::focusWidget();
    // A popup menu that is open makes the main window count as inactive.
    ctx.mbMainActive = isActiveWindow() && !QApplication::activePopupWidget();
    ctx.mbInputFocused = mbInputFocused || IsTextInput(fw);
    ctx.mbBoxOpen = mKBWizOpen();
    ctx.meCurrent = mCurrChild ? mCurrChild->meType : ctHomePage;
    // On a browser page the last press decides (a text box of the page or
    // not); elsewhere any focused web content (a web dialog) keeps the keys.
    ctx.mbWebFocused = mCurrChild && IsBrowserPageType(mCurrChild->meType)
                           ? FWebClicked && mCurrChild->mHtmlIsFocused()
                           : IsWebContent(fw);
    // A dynamic property of the page; when it is missing the value is false.
    ctx.mbFloatingInfo = mCurrChild && mCurrChild->property("mbFloatingInfo").toBool();
    return ctx;
}

bool TMainFrm::mFilterKeyPress(QObject* receiver, QKeyEvent* e)
{
    // Order: the hook and window checks, then F10, which always runs its command, then a printable
    // key that may open the box, and last the routing table of RouteKeyDown.
    if (!FKeyHook || !inMainWindow(receiver)) return false;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const TKeyContext ctx = mKeyContext();
    if (!ctx.mbMainActive) return false;
    const TWizardKeyKind kind = ClassifyWizardKey(key, mods);
    if (kind == wkF10) {
        mCmdExec(commandOf(caF10));
        return true;
    }
    if (kind == wkChar) {
        // The wizard's own edits are not a page's text input.
        QWidget* fw = QApplication::focusWidget();
        TKeyContext wctx = ctx;
        wctx.mbInputFocused = mbInputFocused || (IsTextInput(fw) && fw != KBWizEdit && fw != FKBWiz->mEdit());
        const TWizardOpen act = WizardOpenAction(wctx, kind);
        if (act != woNone) {
            // The box's own edit is used when it has focus, else the bottom-bar edit.
            QLineEdit* target = FKBWiz->mEdit()->hasFocus() ? FKBWiz->mEdit() : KBWizEdit;
            if (act == woOpen) mOpenKBWiz();
            if (receiver == target) return false;   // lands there by itself
            target->setFocus(Qt::OtherFocusReason);
            // Moves the caret to the end without selecting, so the character is appended.
            target->end(false);
            // The key is sent again as a copy to the edit and the original is consumed, so the
            // character is typed once.
            QKeyEvent copy(QEvent::KeyPress, key, mods, e->text(), e->isAutoRepeat(), e->count());
            QApplication::sendEvent(target, &copy);
            return true;
        }
    }
    const TKeyDecision d = RouteKeyDown(ctx, key, mods);
    switch (d.meRoute) {
    case krPass: return false;
    case krBox:
        switch (d.mBox) {
        case bkList: FKBWiz->mKey(key); break;
        case bkExecute: FKBWiz->mExecuteSelected(); break;
        case bkClose: mCloseKBWiz(); break;
        case bkEdit: break;
        }
        // The routing decision says whether the box key is consumed.
        return d.mbSwallow;
    case krGlobal:
        // Home in a text input moves its caret; it does not leave the page.
        if (d.mGlobal.meAction == gkHome && IsTextInput(QApplication::focusWidget())) return false;
        runGlobalKey(d.mGlobal);
        return d.mbSwallow;
    case krPage: {
        if (mCurrChild) {
            // mFormKeyDown takes the key by reference, so a copy is passed.
            int k = key;
            mCurrChild->mFormKeyDown(this, k, mods);
        }
        // A text input keeps its cursor keys.
        return d.mbSwallow && !IsTextInput(QApplication::focusWidget());
    }
    }
    return false;
}

bool TMainFrm::mFilterMouse(QObject* receiver, QMouseEvent* e)
{
    // Acts only while the hook is on, inside this window, and while this window is active.
    if (!FMouseHook || !inMainWindow(receiver) || !isActiveWindow()) return false;
    const QPoint P = e->globalPosition().toPoint();
    const bool press = e->type() == QEvent::MouseButtonPress
                       && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton);
    if (press) {
        if (mKBWizOpen()) {
            const QPoint p = mapFromGlobal(P);
            const QRect edit(KBWizEdit->mapTo(this, QPoint(0, 0)), KBWizEdit->size());
            // A left or right press outside both the box and the bottom edit closes the box.
            if (!FKBWiz->geometry().contains(p) && !edit.contains(p)) mCloseKBWiz();
        }
        // On a browser page this records whether the last press fell inside the page; mKeyContext
        // reads it.
        if (mCurrChild && IsBrowserPageType(mCurrChild->meType))
            FWebClicked = mCurrChild->rect().contains(mCurrChild->mapFromGlobal(P));
    }
    if (!mCurrChild || !takesMouse(mCurrChild->meType)) return false;
    switch (e->type()) {
    case QEvent::MouseMove:
        // Only a real change of global position reaches the page.
        if (P != mbMousePoint) {
            mbMousePoint = P;
            mCurrChild->mMouseMove(P);
        }
        return false;
    case QEvent::MouseButtonPress:
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
            mCurrChild->mMouseDown(e->button(), Qt::NoModifier, P);
        return false;
    case QEvent::MouseButtonRelease:
        if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
            bool swallow = false;
            mCurrChild->mMouseUp(e->button(), Qt::NoModifier, P, swallow);
            // Only a button release can be consumed, and only when the page asks for it; every
            // other event goes on to its widget.
            return swallow;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (e->button() == Qt::LeftButton) mCurrChild->mDoubleClick(Qt::LeftButton, Qt::NoModifier, P);
        return false;
    default: return false;
    }
}

bool TMainFrm::mFilterWheel(QObject* receiver, QWheelEvent* e)
{
    if (!inMainWindow(receiver)) return false;
    const int delta = e->angleDelta().y();
    // While the box is open, every wheel event in the window is consumed, even one with zero
    // delta, so the page under the cursor does not scroll.
    if (mKBWizOpen()) {
        if (delta != 0) FKBWiz->mWheel(delta);
        return true;
    }
    auto* w = static_cast<QWidget*>(receiver);
    // A page takes the wheel only when the event is over the page area.
    if (mCurrChild && takesWheel(mCurrChild) && (w == FPageArea || FPageArea->isAncestorOf(w))) {
        mCurrChild->mMouseWheel(delta);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Ticker and index bar

void TMainFrm::mDispRoll() { FTicker->mDispRoll(); }
void TMainFrm::mDispPrimIndex()
{
    FIndexBar->mDispPrimIndex();
    updateClockMode();
}

void TMainFrm::updateClockMode()
{
    const uint32_t t = mDs.mIndexQuoteTime();
    // A quote time of 0 gives a null market time. The previous mode is passed in so
    // DeriveClockMode can keep it.
    const QDateTime market = t ? wire::wireTimeToChina(t) : QDateTime();
    FClockMode = DeriveClockMode(market, ChinaNow(), FClockMode);
    lblClockMode->setText(ClockModeText(FClockMode, market));
}

// ---------------------------------------------------------------------------
// Account

void TMainFrm::mLogout(bool withRegistration)
{
    // The catalog is saved before the account is cleared, and FStartedAccount is reset so the next
    // mAfterInit deletes the tabs.
    mDs.mSaveCtlgToXML();
    FStartedAccount.reset();   // the next start-up is a new login
    mDs.mClearStatusBits(dsLoggedIn);
    mDs.SetmUserInfo(TUserInfo{});
    FMockTrade->ClearData();
    setHeaderLoggedIn(false);
    mDs.mDocs().mSetAutoLogin(false);
    if (FLoginForm) FLoginForm->mShowLoggedOut();
    mShowLogin();   // creates the window when needed
    // Registration is armed only after mShowLogin has made sure the form exists.
    if (withRegistration && FLoginForm) FLoginForm->mArmRegistration();
}

// ---------------------------------------------------------------------------
// Window buttons, tray and shutdown

void TMainFrm::btnMinClick()
{
    if (!FTray) {
        showMinimized();
        return;
    }
    FTray->show();
    // The state is saved before hiding so mRestoreFromTray can bring the window back maximized.
    PreState = windowState();
    hide();
}

void TMainFrm::mRestoreFromTray()
{
    // The minimized bit is cleared, so a window that was maximized comes back maximized.
    setWindowState(PreState & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (FTray) FTray->hide();
}

void TMainFrm::mRaiseFromOtherStart()
{
    // Restores the window when it is minimized or hidden; otherwise it only brings it to the
    // front.
    if (isMinimized() || !isVisible()) {
        mRestoreFromTray();
        return;
    }
    raise();
    activateWindow();
}

void TMainFrm::btnCloseClick()
{
    TCloseForm dlg(this, mDs.mPath(QStringLiteral("Img/")), mDs.mWebAddresses().FWebClose);
    dlg.exec();
    switch (dlg.mChoice()) {
    case TCloseForm::crExit: close(); break;
    case TCloseForm::crRelogin: mLogout(false); break;
    default:
        // A link clicked in the close dialog becomes the current information URL and opens the
        // information page, which records that URL on its tab.
        if (!dlg.mClickedUrl().isEmpty()) {
            mDs.mSetCurrInfoURL(dlg.mClickedUrl());
            mGoTo(gtNormal, ctInfo, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
        }
        break;
    }
}

void TMainFrm::closeEvent(QCloseEvent* e)
{
    mShutdown();
    QWidget::closeEvent(e);
}

void TMainFrm::mShutdown()
{
    // Runs at most once, whether from closeEvent or the destructor.
    if (FShutdownDone) return;
    FShutdownDone = true;
    for (QTimer* t : {&InitTimer, &PrimeIndexTimer, &InfoAskTimer, &PreAlertTimer}) t->stop();
    if (FLoginForm) FLoginForm->hide();
    // Everything the user changed is written before the connection goes.
    mDs.mSavePreAlertToXml();
    mDs.mSaveCtlgToXML();
    // A failed save is only logged; the disconnect still follows.
    if (!mDs.mDocs().mSaveOnExit()) qWarning("custom.xml or CD/CodeCRCs.xml could not be saved");
    mDs.mDisconnect();
    if (FTray) FTray->hide();
}

// ---------------------------------------------------------------------------
// Notifications of the start-up, the account forms and the panels

void TMainFrm::mDispTypeXML()
{
    // Each start-up step adds a fixed amount to the login form's progress; finance and power
    // records add by record count.
    if (FLoginForm) FLoginForm->mAddProgress(5);
}
void TMainFrm::mDispMarketInfo()
{
    if (FLoginForm) FLoginForm->mAddProgress(10);
}
void TMainFrm::mDispCodeTable(int)
{
    if (FLoginForm) FLoginForm->mAddProgress(2);
}
void TMainFrm::mDispPlankSubClass(int)
{
    if (FLoginForm) FLoginForm->mAddProgress(5);
}
void TMainFrm::mDispFinance(int records)
{
    if (FLoginForm) FLoginForm->mAddRecordsProgress(records);
}
void TMainFrm::mDispPower(int records) { mDispFinance(records); }

void TMainFrm::mDispLogin(int result)
{
    // The result goes to the login form when one exists, else to the session. A result of 0 counts
    // as logged in.
    if (FLoginForm)
        FLoginForm->mDispLogin(result);
    else
        FSession->mDispLogin(result);
    setHeaderLoggedIn(result == 0);
}
void TMainFrm::mDispRegister(int result)
{
    // The answer goes to whichever registration or password form is active; with none, it is
    // dropped.
    if (TNewRegForm* f = TNewRegForm::Active()) f->mDispRegister(result);
}
void TMainFrm::mDispAccUsed(int byType, int result)
{
    if (TNewRegForm* f = TNewRegForm::Active()) f->mDispAccUsed(byType, result);
}
void TMainFrm::mDispGetCode(int result)
{
    if (TFindPwdForm* f = TFindPwdForm::Active()) f->mDispGetCode(result);
}
void TMainFrm::mDispResetPassByKey(int result, const QString& text)
{
    if (TFindPwdForm* f = TFindPwdForm::Active()) f->mDispResetPassByKey(result, text);
}

void TMainFrm::mDispInitFailed(const QString& hint) { FSession->mDispInitFailed(hint); }

void TMainFrm::mDispConnectionLost()
{
    FSession->mDispConnectionLost();
    // Only a login form that exists and is hidden is reopened, with auto-login switched off.
    if (FLoginForm && !FLoginForm->isVisible()) {
        mDs.mDocs().mSetAutoLogin(false);
        mShowLogin();
    }
}

// ---------------------------------------------------------------------------
// Simulated trading: the answers go to the engine, whose signals every panel hears

void TMainFrm::mShowMockTrade()
{
    // The mock trade panel is opened through a callback with the current page's security; with no
    // callback set, nothing happens.
    if (mOnShowMockTrade) mOnShowMockTrade(mCurrChild ? mCurrChild->mCommodity : nullptr);
}
// Each answer is forwarded unchanged to the trading engine.
void TMainFrm::mDispTradeLogin(int result, int64_t sid) { FMockTrade->mDispTradeLogin(result, sid); }
void TMainFrm::mDispTradeJoin(uint32_t askId, int result) { FMockTrade->mDispTradeJoin(askId, result); }
void TMainFrm::mDispTradeSubmit(uint32_t askId, int result, int64_t tradeNo) { FMockTrade->mDispTradeSubmit(askId, result, tradeNo); }
void TMainFrm::mDispTradeCancel(uint32_t askId, int result) { FMockTrade->mDispTradeCancel(askId, result); }
void TMainFrm::mDispTradeQuery(uint32_t askId, int result, const QString& json)
{
    FMockTrade->mDispTradeQuery(askId, result, json);
}
