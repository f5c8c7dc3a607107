// The intraday trend view: hosts one TTrendGraphics and adds what the user
// touches: the period bar, the day selector, the coordinate-mode, overlay
// and auction switches, the crosshair with its price, percent and time
// labels, the information panel for the minute under the crosshair, the
// floating hints over the price line, the average line and the volume
// bars, and the keyboard.
//
// The view never asks for data itself: it raises its events and the host
// (the index/security page) turns them into requests, then forwards the
// answers through mDispTrendInfo / mDispDynaInfo.
//
// Styles: fsNormal is the full trend page (period bar, crosshair, panel,
// settings in custom.xml); fsMulti, fsSmall and fsHistory show the chart
// only. The K-line view's history pop-up uses fsHistory:
//
//     auto* f = TQxBaseFrame::mMake<TTrendGraphicsFrame>(parent, fsHistory);
//     f->mShowHistoryDay(copy);   // a security holding that one day's minutes
//     f->resize(...); f->show();
#pragma once

#include "charts/trend/TrendGraphics.h"
#include "shell/frames/QxBaseFrame.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QTimer;
class TTrendChartWidget;
class TTrendInfoPanel;
class TMouseFloatFrm;
class TQxStkTrendInfoGraphic;

class TTrendGraphicsFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TTrendGraphicsFrame(QWidget* AOwner = nullptr, TFrameStyle AFrameStyle = fsNormal);
    ~TTrendGraphicsFrame() override;

    // --- view-frame contract ---------------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void OnShow() override;
    void DoResize() override;
    void mAssignCommodity(TCommodity* Value) override;
    // A quote of the security or of an overlay: merged into today's minutes
    // (trend::mergeQuote), then the chart redraws the columns that changed.
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt) override;
    void mDispTrendInfo(TCommodity* ACommodity) override;
    void mMouseMove(const QPoint& P) override;   // P in global coordinates
    void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow) override;
    void mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mFormKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;
    void mUnSelect() override;

    // Price label width = text width + 6 (the label's corners are rounded).
    void ResetLeftLabelWidth();
    // Asks the data service for the shown securities' quotes (with push) and
    // the trend of the current day count. Hosts that make their own requests
    // need not call it.
    void mAskTrendData();

    // --- the history pop-up (fsHistory) -------------------------------------------------
    // Shows ACopy (not owned; must outlive the view or be replaced), a
    // security whose minute array holds the one day to draw.
    void mShowHistoryDay(TCommodity* ACopy);

    // --- properties ------------------------------------------------------------------
    TTrendGraphics* TDGraphics() const { return mTDGraphics.get(); }
    TFrameStyle FrameStyle() const { return mFrameStyle; }
    uint8_t DaysCount() const;
    // Sets the day count (clamped to 1..8) without raising an event: hides
    // the crosshair, updates the selector caption and the horizontal scale.
    void SetDaysCount(uint8_t ADays);
    bool CanShowAuction() const;
    bool ShowLines() const { return mbShowLines; }
    bool TagVisible() const { return mTagVisible; }
    // The host says whether the security has an opening auction and when.
    void SetHasAuction(bool AHasAuction, TTimeFrag AFrag = {915, 925});

    // --- events (raised to the host) -----------------------------------------------------
    // Without a handler the view does what the trend page would: a day count
    // needing more days asks them (mAskZSInfo2), else redisplays; a new
    // overlay asks the quotes of all shown securities and the trend again.
    std::function<void(int ADays)> FChangeTrendDaysEvent;
    std::function<void(int AKLineType)> FChangeKLineTypeEvent;
    std::function<void()> FImgVisibleClick;
    std::function<void()> FAddOverlyCommodityEvent;
    std::function<void(int AAction)> FDoQuickMenuEvent;   // 0 add to watch list, 1 remove, 2 stock mark

    // --- user actions (menus, labels and keys come here) ----------------------------------
    // A day selector item or "多日分时" item by caption ("分时", "2日" .. "8日").
    void mSelectDayCaption(const QString& ACaption);
    void mIncDays();   // "＋"
    void mDecDays();   // "-"
    // K-line type code of a period caption ("1分钟" 0 .. "月线" 9; 0 otherwise).
    static int mKLineTypeOfCaption(const QString& ACaption);
    // A period label released: raises FChangeKLineTypeEvent ("季线", "年线"
    // and "分时图" do nothing).
    void mPeriodLabelUp(const QString& ACaption);
    void mSetCoordProperty(TZSGraphCoord ACoord);
    // "指数叠加": the hint when three are shown, else the picker.
    void mDoAddOverly();
    // Puts a security into the first free slot; false when it is already
    // overlaid or no slot is free.
    bool mAddOverly(TCommodity* ACommodity);
    void mDeleteOverly();   // "删除叠加"
    void mToggleAuction();  // "竞价", "显示集合竞价"
    void mEscape();

    // "ZS" and "Overly" of custom.xml (fsNormal; the data service's config).
    void mLoadSettings();
    void mSaveSettings();

    // --- state ---------------------------------------------------------------------------
    bool mbOverlying = false;
    std::array<TCommodity*, 3> mOverlyCommodities{};
    TZSGraphCoord mCoordProperty = cordPrice;
    bool mbAuction = false;
    bool mbHasAuction = false;
    TTimeFrag mTimeFrag{915, 925};
    int miMinIndex = -1;   // absolute minute under the crosshair, -1 none

    // --- controls (visible to hosts and tests) ---------------------------------------------
    QWidget* pnlTop = nullptr;
    QLabel* lblSelectDay = nullptr;
    QList<QLabel*> mPeriodLabels;   // "分时图" .. "年线"
    QLabel* lblMultiDay = nullptr;  // "多日分时"
    QLabel* lblOverly = nullptr;    // "叠加"
    QLabel* lblAuction = nullptr;   // "竞价"
    QLabel* lblDec = nullptr;       // "-"
    QLabel* lblInc = nullptr;       // "＋"
    QLabel* imgVisible = nullptr;
    QWidget* pnlCenter = nullptr;
    QWidget* shpV = nullptr;
    QWidget* shpH = nullptr;
    QLabel* PnlLeft = nullptr;      // price label
    QLabel* PanelRight = nullptr;   // percent label
    QLabel* pnlBottom = nullptr;    // time label
    QWidget* pnlStkInfo = nullptr;
    QWidget* pnlMine = nullptr;
    QMenu* pmDays = nullptr;
    QMenu* pmRight = nullptr;
    QMenu* pmOverly = nullptr;
    QTimer* TimerHint = nullptr;

    // The chart widget (draws mTDGraphics).
    QWidget* ChartWidget() const;
    // The floating hint window when it is shown, else nullptr.
    static QWidget* FloatingHint();

signals:
    // The chart image was repainted (tests and the history pop-up use it).
    void trendRedrawn();

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    friend class TTrendChartWidget;
    friend class TTrendInfoPanel;

    void buildNormalControls();
    void buildMenus();
    void redrawAll();
    void redrawPanel();
    void setCrossAt(int AMinuteOffset, double AY);
    bool crossStep(const QPoint& AChartPos);
    void placeCrossOnMinute(int AMinuteOffset);
    void hideCross();
    void prepareHint(int AKind, const QPoint& AGlobalPos);
    void showHint();
    void closeHint();
    int lastMinuteOffset() const;
    void updateWatchActions();

    TFrameStyle mFrameStyle = fsNormal;
    std::unique_ptr<TTrendGraphics> mTDGraphics;
    TTrendChartWidget* mChart = nullptr;
    TTrendInfoPanel* mPanelBox = nullptr;
    std::unique_ptr<TQxStkTrendInfoGraphic> mStkInfoGraphics;
    QImage mStkInfoBitmap;
    bool bSetRoundPanel = false;
    bool mbShowLines = false;
    bool mTagVisible = false;
    int miCrossOffset = -1;    // minute offset of the crosshair within the shown days
    int miHintKind = -1;       // 0 price line, 1 average line, 2 volume
    int miHintIndex = -1;
    QPoint mHintPos;
    std::array<QAction*, 8> mDayActions{};
    std::array<QAction*, 3> mCoordActions{};
    QAction* actAuction = nullptr;
    QAction* actAddZX = nullptr;
    QAction* actDelZX = nullptr;
    QAction* act240 = nullptr;
    QLabel* lbl240 = nullptr;
};
