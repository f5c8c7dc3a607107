#include "shell/MainFrm.h"

#include "accounts/FindPwdForm.h"
#include "accounts/NewLoginForm.h"
#include "accounts/NewRegForm.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "shell/AutoStart.h"
#include "shell/CloseForm.h"
#include "shell/dialogs/QxFonts.h"
#include "shell/frames/PageFactory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int kTabWidth = 100;
constexpr int kTabStep = 101;

QLabel* makeLink(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color:#C3C3C3;padding:0 6px;"));
    return l;
}
}  // namespace

TMainFrm::TMainFrm(TDataService& ds, const QString& accountArg, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), mDs(ds), FAccountArg(accountArg)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Velmora"));
    setMinimumSize(1000, 600);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2)));

    TQxBaseFrame::SetDataService(&mDs);
    TQxBaseDialogForm::SetMouseHookSwitch([](bool) {});   // the input hooks come with the keyboard dispatch
    mDs.setDisplay(this);
    mDs.mSetHintBox([this](const QString& title, const QString& text) { qxdlg::ShowHint(this, text, title); });
    FSession = new TLoginSession(mDs, this);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* title = new QWidget(this);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("background:#1A1A1A;"));
    buildTitleRow(title);
    v->addWidget(title);
    FTabStrip = new QWidget(this);
    FTabStrip->setFixedHeight(26);
    FTabStrip->setStyleSheet(QStringLiteral("background:#212121;"));
    FTabStrip->installEventFilter(this);
    v->addWidget(FTabStrip);
    FPageArea = new QWidget(this);
    FPageArea->setObjectName(QStringLiteral("PageArea"));
    v->addWidget(FPageArea, 1);
    auto* pageLayout = new QVBoxLayout(FPageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    InitTimer.setInterval(500);
    InitTimer.setSingleShot(true);
    PMDTimer.setInterval(30);
    PrimeIndexTimer.setInterval(3000);
    InfoAskTimer.setInterval(60000);
    PreAlertTimer.setInterval(10000);
    connect(&InitTimer, &QTimer::timeout, this, &TMainFrm::InitTimerTimer);
    connect(&PrimeIndexTimer, &QTimer::timeout, this, &TMainFrm::PrimeIndexTimerTimer);
    connect(&InfoAskTimer, &QTimer::timeout, this, &TMainFrm::InfoAskTimerTimer);
    connect(&PreAlertTimer, &QTimer::timeout, this, &TMainFrm::PreAlertTimerTimer);

    mbIniting = true;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTray = new QSystemTrayIcon(QIcon(TVelupUtils::GetImgPath() + QStringLiteral("logo.png")), this);
        FTray->setToolTip(QStringLiteral("Velmora"));
        auto* menu = new QMenu(this);
        menu->addAction(QStringLiteral("退出"), this, &QWidget::close);
        FTray->setContextMenu(menu);
        connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) mRestoreFromTray();
        });
    }
}

TMainFrm::~TMainFrm()
{
    mShutdown();
    // The shared frames first, then the login window, then the pages.
    mCurrChild = nullptr;
    for (TQxBaseFrame* f : {FPriceListFrame, FZSFrame, FASFrame}) TQxBaseFrame::mFree(f);
    FPriceListFrame = FZSFrame = FASFrame = nullptr;
    delete FLoginForm.data();
    for (TVirtualTab& t : FTabs)
        if (!pagefactory::IsSharedType(t.meFrameType)) TQxBaseFrame::mFree(t.mFrame);
    FTabs.clear();
    mDs.setDisplay(nullptr);
    mDs.mSetHintBox({});
    TQxBaseFrame::SetDataService(nullptr);
}

void TMainFrm::buildTitleRow(QWidget* bar)
{
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 0, 0);
    h->setSpacing(0);
    auto* logo = new QLabel(QStringLiteral("Velmora"), bar);
    logo->setStyleSheet(QStringLiteral("color:#EDB42F;font-weight:bold;padding-right:16px;"));
    h->addWidget(logo);
    h->addStretch(1);
    lblLogin = makeLink(QStringLiteral("登录"), bar);
    lblReg = makeLink(QStringLiteral("注册"), bar);
    lblUserCenter = makeLink(QStringLiteral("用户中心"), bar);
    lblExit = makeLink(QStringLiteral("退出"), bar);
    for (QLabel* l : {lblLogin, lblReg, lblUserCenter, lblExit}) {
        l->installEventFilter(this);
        h->addWidget(l);
    }
    setHeaderLoggedIn(false);
    auto* more = new QToolButton(bar);
    more->setText(QStringLiteral("更多"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("color:#C3C3C3;border:none;padding:0 8px;"));
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("开机启动设置"), this, [this] {
        TAutoStartSettingFrm dlg(this, TVelupUtils::GetExePath());
        dlg.exec();
    });
    more->setMenu(menu);
    h->addWidget(more);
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

void TMainFrm::setHeaderLoggedIn(bool on)
{
    lblLogin->setVisible(!on);
    lblReg->setVisible(!on);
    lblUserCenter->setVisible(on);
    lblExit->setVisible(on);
    if (on) lblUserCenter->setText(mDs.mUserInfo().strUserName);
}

bool TMainFrm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o == lblLogin || o == lblExit) {
            mLogout(false);
            return true;
        }
        if (o == lblReg) {
            mLogout(true);
            return true;
        }
    }
    // Pressing on the tab bar moves the window, which has no caption.
    if (o == FTabStrip && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Start-up

void TMainFrm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    PMDTimer.start();
}

void TMainFrm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutTabs();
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
    InitTimer.stop();
    FStartTriggered = true;
    // The launcher cannot replace itself while it runs: its new copy waits
    // in "upgrade" and is installed here.
    const QString dir = mDs.mProgramDir() + QLatin1Char('/');
    const QString staged = dir + QStringLiteral("upgrade/Velup");
    if (QFile::exists(staged)) {
        const QString target = dir + QStringLiteral("Velup");
        const QString tmp = target + QStringLiteral(".new");
        QFile::remove(tmp);
        if (QFile::copy(staged, tmp)) {
            QFile::setPermissions(tmp, QFile(staged).permissions());
            QFile::remove(target);
            if (QFile::rename(tmp, target))
                QFile::remove(staged);
            else
                qWarning("Could not install the staged launcher %s", qPrintable(staged));
        } else {
            qWarning("Could not copy the staged launcher %s", qPrintable(staged));
        }
    }
    if (FTabs.isEmpty()) mGoTo(gtNormal, ctHomePage, -1, 0xFFFF, -1, stNoSort, TFieldID(0), 0, 0, -1, -1);
    mShowLogin();
}

void TMainFrm::mShowLogin()
{
    if (!FLoginForm) {
        FLoginForm = new TNewLoginForm(this, mDs, *FSession, FAccountArg);
        connect(FLoginForm.data(), &QDialog::finished, this, &TMainFrm::onLoginFormFinished);
        connect(FLoginForm.data(), &TNewLoginForm::loginSucceeded, this, [this] { setHeaderLoggedIn(true); });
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
    if (result == QDialog::Accepted || FLoginForm->mTag == 1) return;
    if (FLoginForm->mFirstLogin()) {
        // Closed before the first login completed: the program ends.
        FLoginForm->mCancelLogin();
        close();
    }
}

void TMainFrm::mAfterInit()
{
    if (!FPriceListFrame) {
        FPriceListFrame = pagefactory::CreatePage(ctPriceList, FPageArea);
        FPriceListFrame->setObjectName(QStringLiteral("GlobalPriceListFrame"));
        FZSFrame = pagefactory::CreatePage(ctTrend, FPageArea);
        FASFrame = pagefactory::CreatePage(ctKLine, FPageArea);
        for (TQxBaseFrame* f : {FPriceListFrame, FZSFrame, FASFrame}) f->hide();
    }
    FSession->mAfterInit();   // clears the login-in-progress bit, closes the login window
    if (FLoginForm) FLoginForm->mTag = 1;
    mbIniting = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    setHeaderLoggedIn(mDs.miStatus() & dsLoggedIn);
    mDs.mAskPrimeIndex();
    mDs.mAskShortNotice(0, 0);
    mDs.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    PrimeIndexTimer.start();
    InfoAskTimer.start();
    PreAlertTimer.start();
    mDeleteAllChildren();
    emit afterInitDone();
}

void TMainFrm::PrimeIndexTimerTimer() { mDs.mAskPrimeIndex(); }

void TMainFrm::PreAlertTimerTimer()
{
    if (!mDs.FPreAlerts().isEmpty()) mDs.mAskPreAlertList();
}

void TMainFrm::InfoAskTimerTimer()
{
    ++mInfoAskCnt;
    if (mInfoAskCnt % 5 == 0) mDs.mAskFile(utRoll, QStringLiteral("rollinfo.txt"));
    if (mInfoAskCnt % 5 == 1) mDs.mAskNotice();
}

// ---------------------------------------------------------------------------
// Pages

TQxBaseFrame* TMainFrm::mFrameFor(TChildType t)
{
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
    TQxBaseFrame* f = pagefactory::CreatePage(t, FPageArea);
    f->setObjectName(QStringLiteral("ChildFrame") + QString::number(f->mGetID()));
    return f;
}

int TMainFrm::mAddTab(TChildType t)
{
    if (t == ctInfo) {
        if (miChromium >= kMaxInfoPages) return 1;
        ++miChromium;
    }
    TVirtualTab tab;
    tab.meFrameType = t;
    tab.miTabIndex = int(FTabs.size());
    tab.mFrame = mFrameFor(t);
    tab.mFrame->setParent(FPageArea);
    FPageArea->layout()->addWidget(tab.mFrame);
    tab.mFrame->hide();
    tab.mTabBtn = new QPushButton(ChildTypeCaption(t), FTabStrip);
    tab.mTabBtn->setToolTip(ChildTypeCaption(t));
    tab.mTabBtn->setFixedSize(kTabWidth, FTabStrip->height());
    tab.mTabBtn->setProperty("tabIndex", tab.miTabIndex);
    tab.mTabBtn->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    tab.mTabBtn->show();
    tab.mFrame->mVTabBtn = tab.mTabBtn;
    QPushButton* btn = tab.mTabBtn;
    connect(btn, &QPushButton::clicked, this, [this, btn] {
        const int i = btn->property("tabIndex").toInt();
        if (i < 0 || i >= FTabs.size()) return;
        const QPoint at = btn->mapFromGlobal(QCursor::pos());
        if (i > 0 && at.x() >= btn->width() - 10) {
            mRemoveTab(i);
            return;
        }
        const TVirtualTab& t = FTabs.at(i);
        mGoTo(gtNormal, t.meFrameType, -1, 0xFFFF, t.mFrame->miSetIndex, t.mFrame->meSortType, t.mFrame->meSortField,
              0, 0xFFFF, -1, i);
    });
    FTabs.append(tab);
    mSelectTab(tab.miTabIndex);
    layoutTabs();
    return 0;
}

void TMainFrm::mSelectTab(int i)
{
    if (i < 0 || i >= FTabs.size()) return;
    if (miSelected >= 0 && miSelected < FTabs.size() && miSelected != i) {
        TVirtualTab& old = FTabs[miSelected];
        old.mbSelected = false;
        old.mTabBtn->setStyleSheet(QStringLiteral("QPushButton{color:#C3C3C3;background:#212121;border:none;text-align:center;}"));
        old.mFrame->hide();
        old.mFrame->mUnSelect();
    }
    TVirtualTab& t = FTabs[i];
    t.mbSelected = true;
    t.mTabBtn->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#404040;border:none;text-align:center;}"));
    t.mFrame->show();
    t.mFrame->raise();
    if (miSelected != i) t.mFrame->mSelect();
    miSelected = i;
    mCurrChild = t.mFrame;
}

void TMainFrm::mRebuildTab(int i, TChildType t)
{
    if (i < 0 || i >= FTabs.size()) return;
    TVirtualTab& tab = FTabs[i];
    TQxBaseFrame* old = tab.mFrame;
    if (tab.meFrameType == ctInfo && miChromium > 0) --miChromium;
    if (t == ctInfo) ++miChromium;
    if (pagefactory::IsSharedType(tab.meFrameType)) {
        old->hide();
        old->mUnSelect();
    } else {
        if (mCurrChild == old) mCurrChild = nullptr;
        TQxBaseFrame::mFree(old);
    }
    tab.meFrameType = t;
    tab.mFrame = mFrameFor(t);
    tab.mFrame->setParent(FPageArea);
    FPageArea->layout()->addWidget(tab.mFrame);
    tab.mFrame->mVTabBtn = tab.mTabBtn;
    tab.mFrame->setVisible(tab.mbSelected);
    if (tab.mbSelected) mCurrChild = tab.mFrame;
}

void TMainFrm::mRemoveTab(int i)
{
    if (i <= 0 || i >= FTabs.size()) return;   // the first tab stays
    if (i == miSelected) {
        const TVirtualTab& left = FTabs.at(i - 1);
        mGoTo(gtNormal, left.meFrameType, -1, 0xFFFF, left.mFrame->miSetIndex, left.mFrame->meSortType,
              left.mFrame->meSortField, 0, 0xFFFF, -1, i - 1);
    }
    TVirtualTab tab = FTabs.takeAt(i);
    if (tab.meFrameType == ctInfo && miChromium > 0) --miChromium;
    if (tab.mFrame == mCurrChild) mCurrChild = nullptr;
    if (pagefactory::IsSharedType(tab.meFrameType))
        tab.mFrame->hide();
    else
        TQxBaseFrame::mFree(tab.mFrame);
    tab.mTabBtn->deleteLater();
    for (int k = i; k < FTabs.size(); ++k) {
        FTabs[k].miTabIndex = k;
        FTabs[k].mTabBtn->setProperty("tabIndex", k);
    }
    if (miSelected > i) --miSelected;
    else if (miSelected == i) miSelected = -1;
    layoutTabs();
}

void TMainFrm::mDeleteAllChildren()
{
    for (int i = int(FTabs.size()) - 1; i >= 1; --i) {
        if (i == miSelected) mSelectTab(0);
        mRemoveTab(i);
    }
}

void TMainFrm::layoutTabs()
{
    for (const TVirtualTab& t : FTabs) {
        t.mTabBtn->move(t.miTabIndex * kTabStep, 0);
        t.mTabBtn->setVisible((t.miTabIndex + 1) * kTabStep <= FTabStrip->width() || t.miTabIndex == 0);
    }
}

void TMainFrm::mGoTo(TGotoType eGoto, TChildType eNextType, int iExc, uint16_t wID, int iSetIdx, TSortType eSortType,
                     TFieldID eSortField, uint16_t wTotal, uint16_t wPos, int iPeriod, int iTabIndex)
{
    Q_UNUSED(eGoto);
    FXQSetIndex = iSetIdx;
    TCommodity* comm = (iExc >= 0 && wID != 0xFFFF) ? mDs.mRegistry().mGetCommByExcAndID(iExc, wID) : nullptr;
    if (mCurrChild) mCurrChild->mStopData();

    int found = -1;
    bool rebuild = false;
    const char group = pagefactory::ReuseGroup(eNextType);
    if (eNextType == ctInfo && iTabIndex >= 0 && iTabIndex < FTabs.size() && FTabs[iTabIndex].meFrameType == ctInfo) {
        found = iTabIndex;
    } else if (eNextType == ctInfo && iSetIdx != -1) {
        for (int i = 0; i < FTabs.size(); ++i)
            if (FTabs[i].meFrameType == ctInfo && FTabs[i].mFrame->miSetIndex == iSetIdx) {
                found = i;
                break;
            }
    } else if (eNextType != ctInfo) {
        for (int i = 0; i < FTabs.size(); ++i) {
            const TChildType t = FTabs[i].meFrameType;
            if (t == eNextType || (group && pagefactory::ReuseGroup(t) == group)) {
                found = i;
                rebuild = t != eNextType;
                break;
            }
        }
    }
    if (found >= 0) {
        if (rebuild && mCurrChild) mCurrChild->mUnSelect();
        if (rebuild) mRebuildTab(found, eNextType);
        mSelectTab(found);
        if (rebuild && mCurrChild) mCurrChild->mSelect();
    } else if (mAddTab(eNextType) != 0) {
        qxdlg::ShowHint(this, QStringLiteral("打开的窗口太多，请先关闭一些再操作。"));
        return;
    }
    layoutTabs();
    if (!mCurrChild) return;
    mCurrChild->miSetIndex = iSetIdx;
    mCurrChild->meSortType = eSortType;
    mCurrChild->meSortField = eSortField;
    if (auto* cf = qobject_cast<TCommFrame*>(mCurrChild))
        cf->mSetComm(comm, iSetIdx, wPos, wTotal, eSortField, eSortType, iPeriod);
    else if (comm)
        mCurrChild->mAssignCommodity(comm);
}

// ---------------------------------------------------------------------------
// Account

void TMainFrm::mLogout(bool withRegistration)
{
    mDs.mSaveCtlgToXML();
    mDs.mClearStatusBits(dsLoggedIn);
    mDs.SetmUserInfo(TUserInfo{});
    setHeaderLoggedIn(false);
    mDs.mDocs().mSetAutoLogin(false);
    if (FLoginForm) FLoginForm->btnLogin->setText(QStringLiteral("登录"));
    mShowLogin();   // creates the window when needed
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
    PreState = windowState();
    hide();
}

void TMainFrm::mRestoreFromTray()
{
    setWindowState(PreState & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (FTray) FTray->hide();
}

void TMainFrm::mRaiseFromOtherStart()
{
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
    if (FShutdownDone) return;
    FShutdownDone = true;
    for (QTimer* t : {&InitTimer, &PMDTimer, &PrimeIndexTimer, &InfoAskTimer, &PreAlertTimer}) t->stop();
    if (FLoginForm) FLoginForm->hide();
    // Everything the user changed is written before the connection goes.
    mDs.mSavePreAlertToXml();
    mDs.mSaveCtlgToXML();
    if (!mDs.mDocs().mSaveOnExit()) qWarning("custom.xml or CD/CodeCRCs.xml could not be saved");
    mDs.mDisconnect();
    if (FTray) FTray->hide();
}

// ---------------------------------------------------------------------------
// Routing

void TMainFrm::mDispTypeXML()
{
    if (FLoginForm) FLoginForm->btnLogin->mAddProgress(5);
}
void TMainFrm::mDispMarketInfo()
{
    if (FLoginForm) FLoginForm->btnLogin->mAddProgress(10);
}
void TMainFrm::mDispCodeTable(int)
{
    if (FLoginForm) FLoginForm->btnLogin->mAddProgress(2);
}
void TMainFrm::mDispPlankSubClass(int)
{
    if (FLoginForm) FLoginForm->btnLogin->mAddProgress(5);
}
void TMainFrm::mDispFinance(int records)
{
    if (FLoginForm && FLoginForm->btnLogin->mProgress() < 99)
        FLoginForm->btnLogin->mSetProgress(qMin(99, FLoginForm->btnLogin->mProgress() + qMax(records, 1)));
}
void TMainFrm::mDispPower(int records) { mDispFinance(records); }

void TMainFrm::mMarketInitalHandledNotify(const QList<int>& exchanges)
{
    if (mCurrChild) mCurrChild->mMarketInitalHandledNotify(QList<int>(exchanges));
}
void TMainFrm::mMarketCloseNotify(const QList<int>& exchanges)
{
    if (mCurrChild) mCurrChild->mMarketCloseNotify(QList<int>(exchanges));
}
void TMainFrm::mDispDynaInfo(TCommodity* comm)
{
    if (mCurrChild) mCurrChild->mDispDynaInfo(comm);
}
void TMainFrm::mDispDynaInfo(TCommodity* comm, const TSavedCmdtRecord& saved)
{
    if (mCurrChild) mCurrChild->mDispDynaInfo(comm, saved);
}
void TMainFrm::mDispTrendInfo(TCommodity* comm)
{
    if (mCurrChild) mCurrChild->mDispTrendInfo(comm);
}
void TMainFrm::mDispKLineInfo(TCommodity* comm, TKLineReqTpye kind)
{
    if (mCurrChild) mCurrChild->mDispKLineInfo(comm, kind);
}
void TMainFrm::mDispHistoryTrendInfo(TCommodity* copy, bool hasReturn)
{
    if (mCurrChild) mCurrChild->mDispHistoryTrendInfo(copy, hasReturn);
}

void TMainFrm::mDispCJMX(TCommodity* comm)
{
    if (mCurrChild) mCurrChild->mDispCJMX(comm);
}
void TMainFrm::mDispFundInfo(TCommodity* comm)
{
    if (mCurrChild) mCurrChild->mDispFundInfo(comm);
}
void TMainFrm::mDispZSOffer()
{
    if (auto* cf = qobject_cast<TCommFrame*>(mCurrChild)) cf->mDispZSOffer();
}
void TMainFrm::mDispPriceList(const QList<TCommodity*>& list, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                              uint8_t byNum, int iSetIndex, int iTabIndex)
{
    if (mCurrChild) mCurrChild->mDispPriceList(list, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}
void TMainFrm::mDispPlankZDFB(TCommodity* plate)
{
    if (mCurrChild) mCurrChild->mDispPlankZDFB(plate);
}
void TMainFrm::mDispZXList(int iZXIndex)
{
    if (mCurrChild) mCurrChild->mDispZXList(iZXIndex);
}
void TMainFrm::mDispZSListInfo(const QStringList& list)
{
    if (mCurrChild) mCurrChild->mDispZSListInfo(list);
}
void TMainFrm::mDispStkPlank(TCommodity* comm)
{
    if (mCurrChild) mCurrChild->mDispStkPlank(comm);
}
void TMainFrm::mDispStkPlankList(TCommodity* stock)
{
    if (mCurrChild) mCurrChild->mDispStkPlankList(stock);
}
void TMainFrm::mDispConSelList()
{
    if (mCurrChild) mCurrChild->mDispConSelList();
}

void TMainFrm::mDispLogin(int result)
{
    if (FLoginForm)
        FLoginForm->mDispLogin(result);
    else
        FSession->mDispLogin(result);
    setHeaderLoggedIn(result == 0);
}
void TMainFrm::mDispRegister(int result)
{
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

// The data service follows the watch-list answer that completes the start-up
// with mAfterInit itself; other results do nothing here.
void TMainFrm::mDispDownloadZX(int) {}

void TMainFrm::mDispInitFailed(const QString& hint) { FSession->mDispInitFailed(hint); }

void TMainFrm::mDispConnectionLost()
{
    FSession->mDispConnectionLost();
    if (FLoginForm && !FLoginForm->isVisible()) {
        mDs.mDocs().mSetAutoLogin(false);
        mShowLogin();
    }
}
