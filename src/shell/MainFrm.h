// The main window: start-up (the start timer, the login window, the
// follow-up once start-up completes), the page tabs with their frames, the
// routing of the data service's notifications to the current page, the
// periodic timers, the tray, log-out and shutdown.
#pragma once

#include "accounts/NewLoginForm.h"
#include "net/DataDisplay.h"
#include "shell/frames/QxBaseFrame.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;
class TDataService;
class TLoginSession;

// One page tab.
struct TVirtualTab {
    TChildType meFrameType = ctHomePage;
    TQxBaseFrame* mFrame = nullptr;
    QPushButton* mTabBtn = nullptr;
    bool mbSelected = false;
    int miTabIndex = 0;
};

class TMainFrm : public QWidget, public TDataDisplay {
    Q_OBJECT
public:
    TMainFrm(TDataService& ds, const QString& accountArg = {}, QWidget* parent = nullptr);
    ~TMainFrm() override;

    TDataService& mDataService() { return mDs; }
    TLoginSession& mLoginSession() { return *FSession; }
    TNewLoginForm* mLoginForm() const { return FLoginForm; }

    // --- start-up ----------------------------------------------------------------
    bool mbIniting = true;
    int mInfoAskCnt = 0;
    Qt::WindowStates PreState = Qt::WindowMaximized;
    QTimer InitTimer, PMDTimer, PrimeIndexTimer, InfoAskTimer, PreAlertTimer;
    void InitTimerTimer();
    void mAfterInit() override;
    // The shared frames made by mAfterInit.
    TQxBaseFrame* mGlobalPriceListFrame() const { return FPriceListFrame; }
    TQxBaseFrame* mZSFrame() const { return FZSFrame; }
    TQxBaseFrame* mASFrame() const { return FASFrame; }

    // --- pages -------------------------------------------------------------------
    TQxBaseFrame* mCurrChild = nullptr;
    int FXQSetIndex = -1;
    void mGoTo(TGotoType eGoto, TChildType eNextType, int iExc, uint16_t wID, int iSetIdx, TSortType eSortType,
               TFieldID eSortField, uint16_t wTotal, uint16_t wPos, int iPeriod, int iTabIndex);
    static constexpr int kMaxInfoPages = 30;
    int miChromium = 0;   // information pages open
    int mTabCount() const { return int(FTabs.size()); }
    const TVirtualTab& mTab(int i) const { return FTabs.at(i); }
    int mSelectedTab() const { return miSelected; }
    int mAddTab(TChildType t);
    void mSelectTab(int i);
    void mRemoveTab(int i);
    void mRebuildTab(int i, TChildType t);
    void mDeleteAllChildren();   // every page tab but the first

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

    // --- notifications (routing) -------------------------------------------------------
    void mDispTypeXML() override;
    void mDispMarketInfo() override;
    void mDispCodeTable(int iExc) override;
    void mDispFinance(int records) override;
    void mDispPower(int records) override;
    void mDispPlankSubClass(int iTab) override;
    void mMarketInitalHandledNotify(const QList<int>& exchanges) override;
    void mMarketCloseNotify(const QList<int>& exchanges) override;
    void mDispDynaInfo(TCommodity* comm) override;
    void mDispDynaInfo(TCommodity* comm, const TSavedCmdtRecord& saved) override;
    void mDispTrendInfo(TCommodity* comm) override;
    void mDispKLineInfo(TCommodity* comm, TKLineReqTpye kind) override;
    void mDispHistoryTrendInfo(TCommodity* copy, bool hasReturn) override;
    void mDispCJMX(TCommodity* comm) override;
    void mDispFundInfo(TCommodity* comm) override;
    void mDispZSOffer() override;
    void mDispPriceList(const QList<TCommodity*>& list, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispPlankZDFB(TCommodity* plate) override;
    void mDispZXList(int iZXIndex) override;
    void mDispZSListInfo(const QStringList& list) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* stock) override;
    void mDispConSelList() override;
    void mDispLogin(int result) override;
    void mDispRegister(int result) override;
    void mDispAccUsed(int byType, int result) override;
    void mDispGetCode(int result) override;
    void mDispResetPassByKey(int result, const QString& text) override;
    void mDispDownloadZX(int result) override;
    void mDispInitFailed(const QString& hint) override;
    void mDispConnectionLost() override;

    // The header links.
    QLabel* lblLogin = nullptr;
    QLabel* lblReg = nullptr;
    QLabel* lblUserCenter = nullptr;
    QLabel* lblExit = nullptr;

signals:
    void afterInitDone();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildTitleRow(QWidget* bar);
    void layoutTabs();
    void setHeaderLoggedIn(bool on);
    void onLoginFormFinished(int result);
    void InfoAskTimerTimer();
    void PrimeIndexTimerTimer();
    void PreAlertTimerTimer();
    void mShutdown();
    TQxBaseFrame* mFrameFor(TChildType t);

    TDataService& mDs;
    TLoginSession* FSession = nullptr;
    QPointer<TNewLoginForm> FLoginForm;
    QString FAccountArg;
    QWidget* FTabStrip = nullptr;
    QWidget* FPageArea = nullptr;
    QList<TVirtualTab> FTabs;
    int miSelected = -1;
    TQxBaseFrame* FPriceListFrame = nullptr;
    TQxBaseFrame* FZSFrame = nullptr;
    TQxBaseFrame* FASFrame = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QToolButton* btnMax = nullptr;
    bool FStartTriggered = false;
    bool FShutdownDone = false;
    QPoint FDragOffset;
    bool FDragging = false;
};
