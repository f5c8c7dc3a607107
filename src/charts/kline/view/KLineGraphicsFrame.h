// The K-line view: the period bar, three stacked analysis panes with their
// splitters, the date axis, the indicator button bar, the crosshair with its
// price and date labels, the bar information panel, the ex-rights and bar
// hints, zooming and scrolling (older bars asked as the user scrolls back),
// drag selection with "放大" and "区间统计", overlays, the history-trend pop-up and the
// "AS" / "Overly" settings.
//
// The view owns the ex-rights-adjusted copy of the bars and the horizontal
// geometry; the panes (TAnalysisGraphics) read both through mViewData. The
// host page (TASFrame) answers the period, overlay and trend-day events with
// requests; the view itself asks for older bars when scrolling or zooming out
// past the loaded ones.
//
// Pointer and key input: the view handles the events of its own widgets.
// When the main window's hooks deliver them instead (mMouseMove and friends
// with screen points, mFormKeyDown), mbHookInput is set so that nothing is
// handled twice: a view made while the main window routes input sets it.
#pragma once

#include "charts/kline/ChipDistribution.h"
#include "charts/kline/ExRights.h"
#include "model/KLinePeriod.h"
#include "charts/kline/chart/ASGeometry.h"
#include "charts/kline/chart/ASTimeGraphics.h"
#include "charts/kline/chart/AnalysisGraphics.h"
#include "charts/kline/KLineRequestPlan.h"
#include "charts/kline/draw/DOPaneTool.h"
#include "charts/kline/view/KLineViewLogic.h"
#include "shell/frames/QxBaseFrame.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class TASButtonsControl;
class TDrawToolForm;
class TASButton;
class TASPaneWidget;
class TASTimeWidget;
class TASSplitter;
class TInterStatisticsForm;
class TQxStkASInfoGraphic;
class TQxListView;
class TTrendGraphicsFrame;
class TZBInterface;

// The history-trend pop-up of one day.
class THistoryZSForm : public QWidget {
    Q_OBJECT
public:
    explicit THistoryZSForm(QWidget* AOwner);
    ~THistoryZSForm() override;
    TTrendGraphicsFrame* Trend() const { return mTrend; }
    QLabel* NoDataLabel() const { return lblNoData; }
    // The answer for the day: shows the minutes, or the "no data" text.
    void mShowDay(TCommodity* ACopy, bool AHasData);
    std::function<void()> OnClosed;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TTrendGraphicsFrame* mTrend = nullptr;
    QLabel* lblNoData = nullptr;
};

class TKLineGraphicsFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TKLineGraphicsFrame(QWidget* AOwner = nullptr, TFrameStyle AFrameStyle = fsNormal);
    ~TKLineGraphicsFrame() override;

    // Screen width used for the reference width (tests pin it; 0 = the
    // primary screen's).
    static void SetScreenWidth(int AWidth);

    // --- view-frame contract -----------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void OnShow() override;
    void OnHide() override;
    void DoResize() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispKLineInfo(TCommodity* ACommodity, TKLineReqTpye AReturnType) override;
    void mDispHistoryTrendInfo(TCommodity* ACopy, bool AHasReturn) override;
    void mMouseMove(const QPoint& P) override;
    void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow) override;
    void mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mUnSelect() override;

    // --- public operations ---------------------------------------------------------
    void mRefreshCustomIndex();
    void mRefreshIndMenuItem();
    void mSetBarSpaceZoom(bool AZoomOut);
    void mClearAllSelect();
    void mControlBringFront();
    void mShowHistory();
    void ResetLeftLabelWidth();

    // --- drawing objects (main pane) -------------------------------------------------
    // The palette beside "画线" (Ctrl+2, "画线工具"); shown again when open.
    void mShowDrawTool();
    // The document of the shown security and period in the main pane.
    void mResetDODoc();
    // Delete: the selected object; false when none is selected.
    bool mDelCurObj();
    // "DeleteAll": every object of the security and period.
    void mDelAllDrawObjs();
    // The line or text dialog of an object, placed by a point (screen).
    void mEditObjAttr(TDrawingObj* AObj, const QPoint& AGlobal);
    // The documents the view draws into: the program's, else the view's own.
    TDODoc* mDODoc() const;
    // Writes the documents (when they came from a file).
    void mSaveDrawings();

    // --- what the host and the menus call ---------------------------------------------
    // The period shown (the host sets it before asking for the bars).
    void mSetKLineType(int AType);
    int KLineType() const { return mKLineType; }
    void mSetCQType(TCQType ACQ);
    void mSetCoordProperty(TASGraphCoord ACoord);
    void mSetHideInd(bool AHide);
    // An indicator button or menu item: "恢复默认" restores, a main-pane
    // indicator replaces the main pane's, "VOL" goes to pane 2, others to
    // pane 1. False (and "当前指标不存在") for a name not in the catalogue.
    bool mApplyIndicator(const QString& AName);
    void mRestoreDefaultInd();
    void mClosePane(int AIndex);
    // Overlays: "指数叠加" (the hint with three shown, else the picker),
    // adding one security, "删除叠加".
    void mDoAddOverly();
    bool mAddOverly(TCommodity* ACommodity);
    void mDeleteOverly();
    // Drag selection: the block between two relative bars; "放大" zooms to it.
    void mSelectBars(int ABegin, int AEnd);
    bool mZoomToSelection();
    // "区间统计": the interval statistics window for the selection, placed by
    // the point AGlobal (screen). When comparison bars are missing they are
    // asked first and the window opens with the last answer, or after
    // miBlockAskTimeoutMs without one (that comparison then reads "--").
    void mShowInterStatistics(const QPoint& AGlobal);
    // The crosshair on a relative bar (-1 clears it).
    void mSetCrossBar(int ARel);

    void mLoadSettings();
    void mSaveSettings();
    // "画线工具" in the right-click menu.
    QAction* actDrawTool = nullptr;

    // --- events raised to the host ------------------------------------------------------
    std::function<void(int ADays)> FChangeTrendDaysEvent;
    std::function<void(int AKLineType)> FChangeKLineTypeEvent;
    std::function<void(int ASlot)> FAddOverlyCommodityEvent;
    std::function<void(TKLineGraphicsFrame*, int ALastBar, int)> FCallCalcCMAnalysisEvent;
    std::function<void()> FImgVisibleClick;
    std::function<void(int AAction)> FDoQuickMenuEvent;   // 0 add to watch list, 1 remove, 2 stock mark

    // --- state ----------------------------------------------------------------------------
    TFrameStyle mFrameStyle = fsNormal;
    bool mbHookInput = false;
    int mKLineType = kline::kPeriodDay;
    TCQType mCQTag = ctNone;
    TASGraphCoord mCoordProperty = cordEqual;
    bool mIsHideInd = false;
    bool mbOverlying = false;
    int mOverlyCount = 0;
    std::array<TCommodity*, 4> mOverlyCommodities{};
    std::array<std::vector<TKLineInfo>, 4> mOverlyCQKLDataAry;
    std::vector<TKLineInfo> mCQKLDataAry;
    std::vector<TKLineInfo> mRawKLDataAry;   // unadjusted copy while adjusted (drawings)
    TASBarGeometry mGeometry;
    TASViewData mViewData;
    int miZoomLevel = kview::kInitialZoomLevel;
    int miVisibleBars = 0;
    int miRefWidth = 0;
    int mSelectBeginIndex = -1;
    int mSelectEndIndex = -1;
    int FCurAnaGraphicsTag = -1;
    bool mbWaitOlder = false;      // older bars asked while scrolling
    bool mbWaitZoom = false;       // older bars asked while zooming out
    int miBlockAskCount = 0;       // comparison requests not yet answered
    QList<TCommodity*> mBlockPending;   // their securities
    int miBlockAskTimeoutMs = 5000;
    QPointer<TInterStatisticsForm> mInterStaticsFrame;
    std::array<bool, 3> mPaneVisible{true, true, false};   // pane 0 always
    std::array<double, 2> mFloatHeight{kview::kDefaultPaneFraction, kview::kDefaultPaneFraction};
    std::array<std::unique_ptr<TAnalysisGraphics>, 3> mASGraphics;
    std::unique_ptr<TASTimeGraphics> mASTimeGraphics;
    QPointer<THistoryZSForm> mHistoryZSForm;
    TDOPaneTool mDOTool;                   // drawing objects of the main pane
    std::unique_ptr<TDODoc> mOwnDODoc;     // without the program's documents
    QPointer<TDrawToolForm> mDrawToolForm;

    // --- controls (visible to hosts and tests) ----------------------------------------------
    QWidget* pnlTop = nullptr;
    QList<QLabel*> mPeriodLabels;          // "分时", "1分钟" .. "年线"
    QLabel* lblCQ = nullptr;               // "不复权" / "前复权" / "后复权"
    QLabel* lblOverly = nullptr;           // "叠加"
    QLabel* lblDraw = nullptr;             // "画线"
    QLabel* lblHideInd = nullptr;          // "隐藏指标线" / "显示指标线"
    QWidget* pnlCenter = nullptr;
    std::array<TASPaneWidget*, 3> mPaneWidgets{};
    std::array<TASSplitter*, 2> mASSplitter{};
    TASTimeWidget* mTimeWidget = nullptr;
    TASButtonsControl* mASBtnControl = nullptr;
    QWidget* shpV = nullptr;
    QWidget* shpH = nullptr;
    QLabel* PnlLeft = nullptr;             // price at the pointer
    QLabel* pnlBottom = nullptr;           // date of the crosshair bar
    TQxStkASInfoGraphic* mASInfoGraphics = nullptr;   // information panel
    QLabel* mMouseAsInfoGraphics = nullptr;           // floating bar hint
    QLabel* mCQInfoGraphics = nullptr;                // ex-rights hint
    QLabel* mMineHint = nullptr;
    TQxListView* mMinesListView = nullptr;            // the mines of one day
    QMenu* pmRight = nullptr;
    QMenu* pmSelect = nullptr;
    QMenu* pmCQ = nullptr;
    QMenu* pmOverly = nullptr;
    QAction* actZoomSelect = nullptr;      // "放大"
    QAction* actStatictis = nullptr;       // "区间统计"
    std::array<QAction*, 3> mCQActions{};
    std::array<QAction*, 3> mCoordActions{};
    QTimer* TimerHint = nullptr;
    QTimer* TimerBlock = nullptr;          // waits for the comparison bars

    // Centre-panel coordinates of a relative bar's centre (pane 0).
    int mBarX(int ARel) const;
    // The pane index under a point of the centre panel, -1 none.
    int mPaneAt(const QPoint& APos) const;
    // The user's overlay securities (slots 0..2 that are set).
    QList<TCommodity*> mOverlyList() const;
    bool mDataComplete() const;
    // What the chip distribution reads: the security, the adjusted bars, the
    // drawn bars' price range and the main pane's height.
    chip::TViewData mCMViewData() const;
    // The end bar the chip distribution follows (exclusive): the crosshair
    // bar + 1, else the last drawn bar + 1; 0 with nothing drawn.
    int mCMEnd() const;

    // Opens the mine list for the mines of a day (index into the security's
    // history mines, -1 for today's).
    void mShowMineList(int AMineIndex, const QPoint& ACentrePos);

signals:
    // All panes were redrawn (tests wait for it).
    void klineRedrawn();

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TASPaneWidget;
    friend class TASTimeWidget;
    friend class TASSplitter;

    void buildControls();
    void buildMenus();
    void mRecalcBars();
    void mResetGeometry();
    void mSetFirstDrawn(int AFirst);
    void mRedrawAll(bool ACalc);
    void mRedrawTitles();
    void layoutPanes();
    void placeCross();
    void hideCross();
    // Raises FCallCalcCMAnalysisEvent with mCMEnd().
    void mRaiseCalcCM();
    void updateInfoPanel();
    void updatePeriodLabels();
    void updateCQCaption();
    void updateButtons();
    void issue(const QList<kline::TKLineRequest>& ARequests);
    void askOlderBars();
    // A krtBlock answer for a comparison security; the last packet of the
    // last pending one opens the statistics window.
    void mBlockAnswered(TCommodity* ACommodity);
    // Hands the window the selection again, draws and shows it.
    void mShowInterStatForm();
    // Stops waiting for comparison bars (the mouse hook back on).
    void mCancelBlockAsk();
    void onPaneMouseMove(int APane, const QPoint& ACenterPos, Qt::MouseButtons AButtons);
    void onPaneMouseDown(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton);
    void onPaneMouseUp(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton);
    void onPaneDoubleClick(int APane, const QPoint& ACenterPos);
    // The drawing objects' share of the pointer in the main pane (pane
    // points); true when they took it.
    bool mDOMouseDown(const QPoint& APanePos);
    bool mDOMouseMove(const QPoint& APanePos, Qt::MouseButtons AButtons);
    bool mDOMouseUp(const QPoint& APanePos);
    // Redraws the main pane's image (scale only, no indicator values).
    void mRedrawMain();
    // Runs a style dialog placed at a screen point, the palette hidden
    // meanwhile; true on OK.
    bool mExecStyleDialog(QDialog& ADialog, const QPoint& AAt);
    void showBarHint();
    // Stops the hint timer and hides the floating bar hint.
    void hideBarHint();
    void onSplitterDrag(int AIndex, int ADy);
    void mPaneClosed(TAnalysisGraphics* APane);
    bool mIndInVisiblePane(const QString& AName) const;
    TASViewData& viewData();
    int mRel2Abs(int ARel) const { return mGeometry.miFirstBar + ARel; }

    bool bSetRoundPanel = false;
    bool mbLeftMouseDown = false;
    bool mbDOPress = false;                // the press went to the drawing objects
    bool mbSelectKLine = false;
    int mnStartX = 0;
    int miHintBar = -1;
    QPoint mHintPos;
    bool mbShowLines = false;
    QPoint mLastCentrePos;
    QPoint mSelectMenuPos;                 // where the selection menu opened (screen)
    TCommodity* mHistoryShown = nullptr;   // the day's copy the pop-up shows
};
