// The main window: start-up (the start timer, the login window, the
// follow-up once start-up completes), the navigation bar, the page tabs with
// their frames, the left tab strip, the index bar, the news ticker and the
// keyboard wizard; navigation with its history, the command numbers of the
// navigation controls and hot keys, the global keys; the data service's
// notifications (the page ones through its TNotifyRouter) and the routing of
// the input to the current page; the status line; the periodic timers, the
// tray, log-out and shutdown.
#pragma once

#include "shell/forms/NoticeForms.h"

#include "accounts/NewLoginForm.h"
#include "shell/ClockMode.h"
#include "model/CommandManager.h"
#include "net/DataDisplay.h"
#include "shell/InputFilter.h"
#include "shell/VirtualTabControl.h"
#include "shell/frames/NotifyRouter.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/nav/KeyDispatch.h"
#include "shell/nav/NavHistory.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;
class TDataService;
class TIndexBar;
class TKBWizardBox;
class TLeftTabControl;
class TLoginSession;
class TPreAltHintForm;
class TNavBar;
class TPMDPanel;

class TMockTrade;

class TMainFrm : public QWidget, public TDataDisplay, public TInputTarget {
    Q_OBJECT
public:
    TMainFrm(TDataService& ds, const QString& accountArg = {}, QWidget* parent = nullptr);
    ~TMainFrm() override;

    TDataService& mDataService() { return mDs; }
    TLoginSession& mLoginSession() { return *FSession; }
    TNewLoginForm* mLoginForm() const { return FLoginForm; }
    // The keyboard wizard's index: every security, hot key and indicator.
    TCommandManager& mCommandManager() { return FCmdMgr; }

    // --- start-up ----------------------------------------------------------------
    bool mbIniting = true;
    int mInfoAskCnt = 0;
    Qt::WindowStates PreState = Qt::WindowMaximized;
    QTimer InitTimer, PrimeIndexTimer, InfoAskTimer, PreAlertTimer;
    TNoticeQueue FNotices;
    TShortWizForm* FShortWiz = nullptr;
    TShortWizLabels* FShortWizLabels = nullptr;
    void InitTimerTimer();
    void mAfterInit() override;
    // The shared frames made by mAfterInit.
    TQxBaseFrame* mGlobalPriceListFrame() const { return FPriceListFrame; }
    TQxBaseFrame* mZSFrame() const { return FZSFrame; }
    TQxBaseFrame* mASFrame() const { return FASFrame; }

    // --- pages -------------------------------------------------------------------
    TQxBaseFrame* mCurrChild = nullptr;
    int FXQSetIndex = -1;
    uint32_t FCurCmd = 0;              // last command number run from a navigation control
    // The single navigation entry.
    void mGoTo(TGotoType eGoto, TChildType eNextType, int iExc, uint16_t wID, int iSetIdx, TSortType eSortType,
               TFieldID eSortField, uint16_t wTotal, uint16_t wPos, int iPeriod, int iTabIndex);
    void mGoTo(const TGotoRequest& r);
    // Intraday page of a full code with the current page's list context;
    // nothing for an unknown code.
    void mGotoTrend(const QString& mstrFullCode);
    // A code or pinyin sent by a web page: the intraday page of the first
    // security the wizard finds for it; false when it finds none.
    bool mOpenTrendOfFirstMatch(const QString& text);
    // A packed command number (navigation controls, hot keys).
    void mCmdExec(uint32_t iCommand);
    // A match chosen in the keyboard wizard.
    void mKBWizExec(const TCmdItem& item);
    // Back and forward in the history; false when there is no step.
    bool mNav(TGotoType gt);
    TNavHistory& mHistory() { return FHistory; }

    // Runs the external trading program (true: the default one, false: the
    // settings); installed by the program once trading programs exist.
    std::function<void(bool defaultProgram)> mOnTrade;
    // Simulated trading: the process-wide engine, and the panel shown for a
    // security (installed by the pages); F12 opens it when no trading
    // program is set up.
    TMockTrade* mMockTrade() const { return FMockTrade; }
    std::function<void(TCommodity*)> mOnShowMockTrade;
    void mShowMockTrade();
    void mDispTradeLogin(int result, int64_t sid) override;
    void mDispTradeJoin(uint32_t askId, int result) override;
    void mDispTradeSubmit(uint32_t askId, int result, int64_t tradeNo) override;
    void mDispTradeCancel(uint32_t askId, int result) override;
    void mDispTradeQuery(uint32_t askId, int result, const QString& json) override;

    static constexpr int kMaxInfoPages = TVirtualTabControl::kMaxInfoPages;
    TVirtualTabControl* mTabControl() const { return FTabCtl; }
    int mTabCount() const { return FTabCtl->mCount(); }
    const TVirtualTab& mTab(int i) const { return FTabCtl->mTab(i); }
    int mSelectedTab() const { return FTabCtl->ItemIndex(); }
    int miChromium() const { return FTabCtl->miChromium; }   // information pages open
    int mAddTab(TChildType t);
    void mSelectTab(int i);
    // Navigates again to tab i (a click on it).
    void mSetTab(int i);
    void mRemoveTab(int i);
    void mRebuildTab(int i, TChildType t);
    void mDeleteAllChildren();   // every page tab but the first

    // --- layout ----------------------------------------------------------------------
    TNavBar* mNavBar() const { return FNavBar; }
    TLeftTabControl* mLeftTab() const { return FLeftTab; }
    TIndexBar* mIndexBar() const { return FIndexBar; }
    TPMDPanel* mTicker() const { return FTicker; }
    // The left tab strip clicked at label n.
    void mLTabActionExecute(int n);
    // A navigation control clicked: its action index and tag.
    void mNavAction(int actionIndex, int tag, QWidget* control);
    void mShowAbout();
    // The note and mark of a security (the lists' mark entry); true after OK.
    bool mShowMarkForm(TCommodity* comm);
    // The alert dialog of a security; a new alert only when mayCreate (the
    // stock info panel), else only an existing one (the lists' alert
    // column). True when the alert list changed.
    bool mShowPreAlertForm(TCommodity* comm, bool mayCreate);
    // The notice window, once alerts have fired (nullptr before).
    TPreAltHintForm* mPreAltHintForm() const { return FPreAltHint; }

    // --- keyboard wizard ------------------------------------------------------------
    QLineEdit* KBWizEdit = nullptr;    // the bottom-bar edit
    TKBWizardBox* mKBWizBox() const { return FKBWiz; }
    bool mKBWizOpen() const;
    void mOpenKBWiz();
    // Empties the edits, hides the box and gives the focus back to the page.
    void mCloseKBWiz();

    // --- input ------------------------------------------------------------------------
    bool mbInputFocused = false;       // a text input of a page has the focus (pages set it)
    QPoint mbMousePoint{-1, -1};       // last pointer position passed to a page
    void mActiveKeyHook(bool AActive) { FKeyHook = AActive; }
    void mActiveMouseHook(bool AActive) { FMouseHook = AActive; }
    bool mKeyHookActive() const { return FKeyHook; }
    bool mMouseHookActive() const { return FMouseHook; }
    // What the key dispatch knows about the window now.
    TKeyContext mKeyContext() const;
    bool mFilterKeyPress(QObject* receiver, QKeyEvent* e) override;
    bool mFilterMouse(QObject* receiver, QMouseEvent* e) override;
    bool mFilterWheel(QObject* receiver, QWheelEvent* e) override;

    // --- account -----------------------------------------------------------------
    // Log-out ("退出", "登录", "注册"); withRegistration opens the
    // registration window once the login window shows.
    void mLogout(bool withRegistration = false);
    void mShowLogin();

    // --- window buttons -----------------------------------------------------------
    void btnMinClick();
    void mRestoreFromTray();
    void btnCloseClick();
    void mRaiseFromOtherStart();

    // --- notifications ------------------------------------------------------------------
    // Those of pages go through here to the current page.
    TNotifyRouter& mRouter() { return FRouter; }
    void mDispTypeXML() override;
    void mDispMarketInfo() override;
    void mDispCodeTable(int iExc) override;
    void mDispFinance(int records) override;
    void mDispPower(int records) override;
    void mDispPlankSubClass(int iTab) override;
    void mDispRoll() override;
    void mDispPrimIndex() override;
    void mDispLogin(int result) override;
    void mDispRegister(int result) override;
    void mDispAccUsed(int byType, int result) override;
    void mDispGetCode(int result) override;
    void mDispResetPassByKey(int result, const QString& text) override;
    void mDispInitFailed(const QString& hint) override;
    void mDispConnectionLost() override;
    void mDispPreAlert() override;
    void mDispPreAlertListChanged() override;
    void mDispNotice(const QString& strTitle, const QString& strContent, const QString& strImg,
                     const QString& strUrl) override;
    void mDispShortNotice() override;
    // The oldest waiting notice in its pop-up (while this window is active).
    void mShowNextNotice();
    TNoticeQueue& mNoticeList() { return FNotices; }
    TShortWizForm* mShortWizForm() const { return FShortWiz; }
    TShortWizLabels* mShortWizLabels() const { return FShortWizLabels; }
    void mShowShortWizard();

    // The status line's clock mode ("实时行情", "回放行情 …"), following the
    // index bar's quotes.
    QLabel* lblClockMode = nullptr;
    TClockMode mClockMode() const { return FClockMode; }

    // The header links and buttons.
    QLabel* lblLogin = nullptr;
    QLabel* lblReg = nullptr;
    QLabel* lblUserCenter = nullptr;
    QLabel* lblExit = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblGuestBook = nullptr;
    QLabel* lblQuickKey = nullptr;
    QLabel* lblHelp = nullptr;
    QToolButton* btnHome = nullptr;
    QToolButton* btnLeft = nullptr;
    QToolButton* btnRight = nullptr;
    QToolButton* btnTrade = nullptr;
    QAction* mnuDefaultTrade = nullptr;   // the default trading program (its caption)
    QToolButton* btnMore = nullptr;

signals:
    void afterInitDone();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildTitleRow(QWidget* bar);
    QWidget* buildBottomBar();
    void setHeaderLoggedIn(bool on);
    void onLoginFormFinished(int result);
    void InfoAskTimerTimer();
    void PrimeIndexTimerTimer();
    void PreAlertTimerTimer();
    void mShutdown();
    TQxBaseFrame* mFrameFor(TChildType t);
    void syncCurrent();
    void setUpPage(const TGotoRequest& r, TCommodity* comm);
    // The security of the current page, or "SH600000" when it has none.
    TCommodity* pageComm() const;
    // A navigation to `type` for comm keeping the current page's list context.
    void gotoWithContext(TChildType type, TCommodity* comm, int iPeriod, bool keepPosition = true);
    void runGlobalKey(const TGlobalKey& g);
    void kbWizTextChanged(QLineEdit* from);
    void kbWizExecuted(int match);
    void userCenterLink(int setIndex, const QString& needLogin);
    bool inMainWindow(QObject* o) const;
    void updateClockMode();

    TDataService& mDs;
    TNotifyRouter FRouter{this};
    TMockTrade* FMockTrade = nullptr;
    TCommandManager FCmdMgr;
    TNavHistory FHistory;
    TLoginSession* FSession = nullptr;
    QPointer<TNewLoginForm> FLoginForm;
    QString FAccountArg;
    TNavBar* FNavBar = nullptr;
    TVirtualTabControl* FTabCtl = nullptr;
    TLeftTabControl* FLeftTab = nullptr;
    QWidget* FPageArea = nullptr;
    TIndexBar* FIndexBar = nullptr;
    TPMDPanel* FTicker = nullptr;
    TKBWizardBox* FKBWiz = nullptr;
    TInputFilter* FInputFilter = nullptr;
    TQxBaseFrame* FPriceListFrame = nullptr;
    TQxBaseFrame* FZSFrame = nullptr;
    TQxBaseFrame* FASFrame = nullptr;
    TPreAltHintForm* FPreAltHint = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QToolButton* btnMax = nullptr;
    bool FStartTriggered = false;
    bool FShutdownDone = false;
    bool FKeyHook = true;              // on from creation
    bool FMouseHook = false;           // off until a page or the wizard wants it
    bool FWebClicked = false;          // the last click went into a web page
    bool FSyncingEdits = false;
    TClockMode FClockMode = cmUnknown;
    // The account of the last completed start-up (none before the first and
    // after a log-out).
    std::optional<QString> FStartedAccount;
};
