// The base of every page and panel. The main window delivers the data
// service's notifications to the current page through these operations;
// every operation has a default, so a frame overrides only what it shows.
//
// Construction and destruction go through TQxBaseFrame::mMake and mFree, so
// that mInitDefaults runs right after the constructor and mBeforeFree right
// before the destructor, where virtual calls reach the derived frame.
#pragma once

#include "net/DataDisplay.h"
#include "net/FieldDefs.h"
#include "shell/frames/ShellTypes.h"

#include <QFrame>
#include <QList>
#include <QPoint>

#include <functional>
#include <utility>

class QAbstractButton;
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

    explicit TQxBaseFrame(QWidget* AOwner = nullptr);   // 33 Create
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

    // The data service every frame asks through (set once by the program).
    static void SetDataService(TDataService* ADs);
    static TDataService* DataService();
    // Who carries out the navigations pages ask for (the main window).
    using TNavigator = std::function<void(const TGotoRequest&)>;
    static void SetNavigator(TNavigator ANavigator);
    // Asks for a navigation; false (and a log line) when nobody listens.
    static bool Navigate(const TGotoRequest& ARequest);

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

    // --- virtual operations, in slot order --------------------------------------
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
    virtual void mDispFundInfo(TCommodity* ACommodity) {}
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

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
};

// Pages that show one security: intraday, K-line, F10, trade details.
class TCommFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    using TQxBaseFrame::TQxBaseFrame;

    uint16_t mwPos = 0;
    uint16_t mwTotal = 0;
    int miPeriod = -1;

    // Shows a security; wPos of wTotal is its place in the list the user
    // came from, so that paging to the neighbours works.
    virtual void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                          TSortType eSortType, int iPeriod);
    // Steps through that list (the page asks for the neighbour itself).
    virtual void mChangeCommodity(int AStep);
};

// Browser pages.
class TBaseWebFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    using TQxBaseFrame::TQxBaseFrame;
    // True while the embedded page holds the keyboard focus.
    virtual bool mHtmlIsFocused() const { return false; }
};
