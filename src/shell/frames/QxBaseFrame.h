// The base of every page and panel. The main window delivers the data
// service's notifications to the current page through these operations;
// every operation has a default, so a frame overrides only what it shows.
//
// Construction and destruction go through TQxBaseFrame::mMake and mFree, so
// that mInitDefaults runs right after the constructor and mBeforeFree right
// before the destructor, where virtual calls reach the derived frame.
#pragma once

#include "net/ConfigDocsSettings.h"
#include "net/DataDisplay.h"
#include "model/FieldDefs.h"
#include "protocol/WireTypes.h"
#include "shell/frames/ShellServices.h"
#include "shell/frames/ShellTypes.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <utility>

class QAbstractButton;
class QSplitter;
class QTimer;
class TCommodity;
class TDataService;
struct TSavedCmdtRecord;

// A navigation a page asks for (a row opened, F5, a period label...). The
// main window carries it out with the same meaning as its mGoTo.
struct TGotoRequest {
    TGotoType meGoto = gtNormal;
    TChildType meNextType = ctHomePage;
    int miExc = -1;
    uint16_t mwID = 0xFFFF;
    int miSetIdx = -1;
    TSortType meSortType = stNoSort;
    TFieldID meSortField = TFieldID(0);
    uint16_t mwTotal = 0;
    uint16_t mwPos = 0;
    int miPeriod = -1;
    int miTabIndex = -1;
};

class TQxBaseFrame : public QFrame {
    Q_OBJECT
public:
    using THookSwitch = std::function<void(bool AActive)>;

    explicit TQxBaseFrame(QWidget* AOwner = nullptr);
    ~TQxBaseFrame() override;

    // Constructs a frame and runs its mInitDefaults.
    template <class T, class... Args>
    static T* mMake(Args&&... args)
    {
        T* f = new T(std::forward<Args>(args)...);
        f->mInitDefaults();
        return f;
    }
    // Runs mBeforeFree, then destroys the frame.
    static void mFree(TQxBaseFrame* AFrame);

    // The program's services (TShellServices) and the ones every frame uses.
    static const TShellServices& Services() { return TShellServices::Get(); }
    static TDataService* DataService() { return Services().mDataService; }
    // Asks the main window for a navigation; false (and a log line) when
    // nobody listens.
    static bool Navigate(const TGotoRequest& ARequest);
    static bool InputRouted() { return Services().mbInputRouted; }
    // A navigation to APage for this frame's security (nullptr: none), in
    // this frame's set and sort; list position and total are left to the
    // caller.
    TGotoRequest mGotoRequest(TChildType APage) const;

    // --- fields -------------------------------------------------------------
    int64_t miID = 0;
    QString mstrName;
    THookSwitch mActiveMouseHook;
    THookSwitch mActiveKeyHook;
    TChildType meType = ctHomePage;
    QAbstractButton* mVTabBtn = nullptr;
    QString mstrCode;
    TCommodity* mCommodity = nullptr;
    TCommBaseType meBaseType = cbtStock;
    TListFieldsType meListFieldsType = lftStock;
    int miSetIndex = -1;
    TSortType meSortType = stNoSort;
    TFieldID meSortField = TFieldID(0);

    int mGetID() const { return int(uint32_t(miID)); }
    static bool mIsExistInInitalExt(int AExc, const QList<int>& AExchangers) { return AExchangers.contains(AExc); }
    // The commands whose pushes mStopData cancels: quote-list page, dynamic
    // quote list, plate member list.
    static QList<uint16_t> mStopDataCommands();

    // --- virtual operations -----------------------------------------------------------
    virtual void mInitDefaults();
    virtual void mBeforeFree() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnFrameEnter() {}
    virtual void OnFrameExit() {}
    virtual void DoResize() {}
    virtual void mAssignCommodity(TCommodity* Value) { mCommodity = Value; }
    virtual void mDispDynaInfo(TCommodity* ACommodity) {}
    virtual void mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt) {}
    virtual void mDispTrendInfo(TCommodity* ACommodity) {}
    virtual void mDispKLineInfo(TCommodity* ACommodity, TKLineReqTpye AReturnType) {}
    virtual void mDispHistoryTrendInfo(TCommodity* ACopy, bool AHasReturn) {}
    virtual void mDispCJMX(TCommodity* ACommodity) {}
    virtual void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex) {}
    virtual void mDispPlankZDFB(TCommodity* comm) {}
    virtual void mDispZXList(int iZXIndex) {}
    virtual void mDispZSListInfo(const QStringList& AList) {}
    virtual void mDispZSOffer() {}
    virtual void mDispStkPlank(TCommodity* comm) {}
    virtual void mDispStkPlankList(TCommodity* StockComm) {}
    virtual void mDispConSelList() {}
    virtual void mDispMktDyna() {}
    virtual void mDispFundInfo(TCommodity* ACommodity) {}
    // Ranking answers of the overview pages (request id and the list).
    virtual void mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& AList) {}
    virtual void mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& AList) {}
    virtual void mMarketInitalHandledNotify(const QList<int>& AExchangers) {}
    virtual void mMarketCloseNotify(const QList<int>& AExchangers) {}
    virtual void mMouseMove(const QPoint& P) {}
    virtual void mMouseWheel(int WheelDelta) {}
    virtual void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) {}
    // Setting ASwallow keeps the button release from the control below.
    virtual void mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow) {}
    virtual void mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) {}
    virtual void mFormKeyPress(QObject* Sender, QChar& Key) {}
    virtual void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {}
    virtual void mFormKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {}
    virtual void mStopData();
    virtual void mSelect() {}
    virtual void mUnSelect() {}
    // Browser pages: the last press in the page hit an editable element, so
    // typed keys belong to the page.
    virtual bool mHtmlIsFocused() const { return false; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
};

// Pages that show one security: intraday, K-line, F10, trade details.
//
// Besides the security, the page remembers the list the user came from (set,
// sort, position of the security in it and its length) and holds a window of
// that list (at most 75 full codes around the position), so that Page Up,
// Page Down and the wheel step to the neighbours without going back: the
// page asks the neighbouring window itself (a list request around the
// position) and shows the security at the new position when it arrives.
//
// The stock information panel sits at the page's right edge. A page that
// wants it calls mCreatePanelLayout() once and puts its own content into
// the area returned; mStockInfoFrame is the panel once it exists (until then
// its place stays empty) and receives the quotes and trades of the page.
class TCommFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TCommFrame(QWidget* AOwner = nullptr);
    ~TCommFrame() override;

    static constexpr uint16_t kNoPos = 0xFFFF;   // wPos: the position is unknown
    static constexpr int kWindowRows = 75;       // rows of a list window
    static constexpr int kWindowLead = 37;       // rows of the window before the position
    static constexpr int kAskTimerMs = 1000;

    // --- list context -----------------------------------------------------------
    uint16_t mwPos = 0;          // position of the security in the whole list
    uint16_t mwTotal = 0;        // length of the whole list
    int miIndex = -1;            // index of the security in mCodeList, -1 when not in the window
    QStringList mCodeList;       // full codes of the window
    QList<TCommodity*> mCommList;   // the securities of the window (a watch-list group: all, sorted)
    uint16_t mwReqID = 0xFFFF;   // id of the last window request
    // Page-specific period (trend days, K-line type). Pages keep it current:
    // stepping shows the neighbour with it.
    int miPeriod = -1;
    int miStep = 0;
    bool mbNeedShow = false;     // show the security at mwPos when the next window arrives
    bool mStockInfoIsVisble = true;
    TQxBaseFrame* mStockInfoFrame = nullptr;   // the stock information panel, when there is one

    uint16_t Total() const { return mwTotal; }
    uint16_t Pos() const { return mwPos; }
    const QStringList& CodeList() const { return mCodeList; }
    int Period() const { return miPeriod; }

    // --- new virtual operations ------------------------------------------------------------
    // Asks the security's quote (with push) as AType, or shows the held quote
    // when its exchange is being initialised.
    virtual void mAskPageDynaInfo(TDataUtilType AType);
    // Asks the security's trades: the newer ones when some are held, else all.
    virtual void mAskCJMXInfo();
    // Shows a security; wPos of wTotal is its place in the list the user
    // came from (kNoPos: unknown), so that paging to the neighbours works.
    virtual void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                          TSortType eSortType, int iPeriod);
    // Steps AStep securities through that list (negative = backwards).
    virtual void mChangeCommodity(int AStep);

    void SetStockInfoFrameVisible(bool AVisible);
    // The panel's double-click: the trade-detail page of the security, in
    // the same list (its position is found again).
    void mOpenCJMX();

    // --- contract -----------------------------------------------------------------------
    void OnShow() override;
    void OnHide() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt) override;
    void mDispCJMX(TCommodity* ACommodity) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispZXList(int iZXIndex) override;
    void mDispZSListInfo(const QStringList& AList) override;
    void mDispZSOffer() override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseWheel(int WheelDelta) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;

    // --- pure rules (tested alone) ---------------------------------------------------------
    // What a step does to the list context.
    struct TStepPlan {
        enum Kind { None, Show, ShowAndAsk, AskThenShow } meKind = None;
        int miIndex = -1;        // new index in the window (-1: wait for the window)
        int miPos = 0;           // new position in the whole list
        int miWindowStart = 0;   // first row of the window to ask (ShowAndAsk, AskThenShow)
    };
    // AIndex / APos / ATotal: the context; AWindowCount: codes held. The
    // result always lies inside the list, also when the list shrank or the
    // step is longer than the list.
    static TStepPlan mPlanStep(int AIndex, int APos, int ATotal, int AWindowCount, int AStep);
    // First row of a window around APos.
    static int mWindowStart(int APos) { return APos > kWindowLead - 1 ? APos - kWindowLead : 0; }
    // The quote kind a page type asks.
    static TDataUtilType mPageDynaType(TChildType AType);
    // A trade built from a quote and the snapshot before it, appended to the
    // security's trades when the quote brings one; true when appended.
    static bool mAddCJMXFromDyna(TCommodity* AComm, const TSavedCmdtRecord& ASaved);
    // Open/close kind of a futures trade (0 ... 8) and its text.
    static QString mTradeTagText(int ATradeTag);

    // The timer that re-locates the security in a list sorted by a moving field.
    QTimer* AskTimer() const { return FAskTimer; }
    // The panel's width when none is stored, and the widest it may be.
    static constexpr int kDefaultPanelWidth = TPanelWidthSettings::kDefault;
    static constexpr int kMaxPanelWidth = TPanelWidthSettings::kMax;

protected:
    // Splits the page into a client area (returned) and the panel's place at
    // the right edge; the panel's width follows "PKWidth" of custom.xml.
    QWidget* mCreatePanelLayout();
    QWidget* PanelPlace() const { return FPanelPlace; }
    int PanelWidth() const;
    // Runs one tick of the ask timer (the timer calls it; tests may).
    void mAskTimerTimer();

private:
    void mBuildWindow();
    void mAskWindow(int AStart);
    void mLocate();
    void mShowAt(int AIndex);
    int mGroupOfSet(int ASetIndex) const;
    uint8_t mSortColumn() const;
    bool mSortIsDyna() const;
    void mTakeGroup(const QList<TCommodity*>& AList);

    QTimer* FAskTimer = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FPanelPlace = nullptr;
    int FPanelWidth = kDefaultPanelWidth;
    // The context the window was built for, and the first row it holds.
    int FWinSet = -1;
    TFieldID FWinSortField = TFieldID(0);
    TSortType FWinSortType = stNoSort;
    int FWinPos = 0;
    bool FRetryWindow = false;
};

