/*
 * Hosts the trend chart inside a frame: a top strip of period and day labels, and a centre panel
 * that holds the chart widget, crosshair lines, price, ratio and time tags, and a draggable info
 * panel. TTrendGraphics owns the rectangles, the scale and the image. Data events either merge a
 * quote (mDispDynaInfo) or recompute everything (mDispTrendInfo), and the chart widget then
 * repaints from that image. Mouse and key input move a crosshair through crossStep and setCrossAt,
 * which keep miMinIndex and miCrossOffset in step with the graphics object. Only fsNormal frames
 * build the strip, tags, panel and menus, and only they load settings in mInitDefaults and save
 * them in mBeforeFree.
 */
#include "charts/trend/view/TrendGraphicsFrame.h"

#include "charts/trend/view/TrendInfoGraphics.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/ConfigDocs.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/frames/QxFonts.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Index i is the caption for i+1 days. SetDaysCount, mIncDays, mDecDays and Alt+digit all index
// into this list, so its 8 entries match the 1..8 clamp.
const QStringList kDayCaptions = {QStringLiteral("分时"), QStringLiteral("2日"), QStringLiteral("3日"),
                                  QStringLiteral("4日"),  QStringLiteral("5日"), QStringLiteral("6日"),
                                  QStringLiteral("7日"),  QStringLiteral("8日")};
// Order matters: the right-click menu takes the first 10 entries, and mPeriodLabelUp forwards
// neither the first entry nor the last two.
const QStringList kPeriodCaptions = {QStringLiteral("分时图"), QStringLiteral("1分钟"),  QStringLiteral("5分钟"),
                                     QStringLiteral("15分钟"), QStringLiteral("30分钟"), QStringLiteral("60分钟"),
                                     QStringLiteral("240分钟"), QStringLiteral("日线"),  QStringLiteral("周线"),
                                     QStringLiteral("月线"),   QStringLiteral("季线"),   QStringLiteral("年线")};


// Clicks on these labels are handled by the frame's eventFilter, which each caller installs.
QLabel* makeLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setFont(qxfont::pointFont(QStringLiteral("宋体"), 10));
    l->setStyleSheet(QStringLiteral("color: #C5C5C5; padding: 0 4px;"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Crosshair tags start hidden; the mouse and key code shows them only when they carry text.
QLabel* makeTag(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(qxfont::pointFont(QStringLiteral("宋体"), 10));
    l->setStyleSheet(QStringLiteral("background: #1E3C78; color: white; border-radius: 5px; padding: 0 3px;"));
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

}  // namespace

// The paint box of the chart: shows the chart's image and routes the
// pointer to the view.
class TTrendChartWidget : public QWidget {
public:
    explicit TTrendChartWidget(TTrendGraphicsFrame* AView, QWidget* AParent) : QWidget(AParent), FView(AView)
    {
        // Needed so that moves with no button pressed still reach mMouseMove.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QImage& img = FView->mTDGraphics->mBitmap;
        // The image is null until the first DoResize. The opaque-paint attribute means Qt does not
        // clear the background, so black is filled here instead.
        if (img.isNull()) p.fillRect(rect(), Qt::black);
        else p.drawImage(e->rect(), img, e->rect());
    }
    void resizeEvent(QResizeEvent*) override { FView->DoResize(); }
    void mouseMoveEvent(QMouseEvent* e) override { FView->mMouseMove(e->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Before popping up, the add and delete entries are enabled to match the security's
        // current watch-list membership.
        if (e->button() == Qt::RightButton && FView->mFrameStyle == fsNormal && FView->pmRight) {
            FView->updateWatchActions();
            FView->pmRight->popup(e->globalPosition().toPoint());
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        FView->mDoubleClick(e->button(), e->modifiers(), e->globalPosition().toPoint());
    }

private:
    TTrendGraphicsFrame* FView;
};

// The paint box of the information panel; pressing on it drags the panel.
class TTrendInfoPanel : public QWidget {
public:
    explicit TTrendInfoPanel(TTrendGraphicsFrame* AView, QWidget* AParent) : QWidget(AParent), FView(AView) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, FView->mStkInfoBitmap);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        FDrag = true;
        // Stores the pointer minus the panel position, so each move shifts the panel by the
        // pointer's travel.
        FGrab = e->globalPosition().toPoint() - parentWidget()->pos();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!FDrag) return;
        QWidget* panel = parentWidget();
        const QRect area = panel->parentWidget()->rect();
        QPoint to = e->globalPosition().toPoint() - FGrab;
        // The panel is kept inside pnlCenter. qMax(0, …) keeps the clamp range valid when the
        // panel is larger than the area.
        to.setX(std::clamp(to.x(), 0, qMax(0, area.width() - panel->width())));
        to.setY(std::clamp(to.y(), 0, qMax(0, area.height() - panel->height())));
        panel->move(to);
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDrag = false; }

private:
    TTrendGraphicsFrame* FView;
    bool FDrag = false;
    QPoint FGrab;
};

TTrendGraphicsFrame::TTrendGraphicsFrame(QWidget* AOwner, TFrameStyle AFrameStyle)
    : TQxBaseFrame(AOwner), mFrameStyle(AFrameStyle)
{
    meType = ctTrendGraphics;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyleSheet(QStringLiteral("background: black;"));
    mTDGraphics = std::make_unique<TTrendGraphics>();
    mTDGraphics->mOwerFrameStyle = mFrameStyle;
    mTDGraphics->mTimeFrag = mTimeFrag;
    mStkInfoGraphics = std::make_unique<TQxStkTrendInfoGraphic>();
    pnlCenter = new QWidget(this);
    mChart = new TTrendChartWidget(this, pnlCenter);
    TimerHint = new QTimer(this);
    // Single-shot and 500 ms long: the pointer must rest on a line for half a second before the
    // hint appears, and each prepareHint restarts the wait.
    TimerHint->setInterval(500);
    TimerHint->setSingleShot(true);
    connect(TimerHint, &QTimer::timeout, this, [this] { showHint(); });
    // Other styles get no strip, tags, panel or menus; those members stay null and the methods
    // test or skip them.
    if (mFrameStyle == fsNormal) buildNormalControls();
}

TTrendGraphicsFrame::~TTrendGraphicsFrame()
{
    // The hint window is shared, so it is hidden only if one exists and is visible.
    if (FloatingHint()) closeHint();
    // The focus leaves before the frame goes: the base frame follows focus
    // changes, and one arriving during destruction would reach a frame that
    // is half gone.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, nullptr);
    if (QWidget* f = QApplication::focusWidget(); f && (f == this || isAncestorOf(f))) f->clearFocus();
}

QWidget* TTrendGraphicsFrame::ChartWidget() const { return mChart; }

QWidget* TTrendGraphicsFrame::FloatingHint()
{
    // Existing() does not create a window; an invisible one counts as none.
    TMouseFloatFrm* f = TMouseFloatFrm::Existing();
    return f && f->isVisible() ? f : nullptr;
}

void TTrendGraphicsFrame::buildNormalControls()
{
    pnlTop = new QWidget(this);
    pnlTop->setFixedHeight(22);
    pnlTop->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(2, 0, 2, 0);
    top->setSpacing(0);
    for (const QString& cap : kPeriodCaptions) {
        QLabel* l = makeLabel(pnlTop, cap);
        // The first period caption is coloured yellow.
        if (cap == QStringLiteral("分时图")) l->setStyleSheet(QStringLiteral("color: #FFFF00; padding: 0 4px;"));
        // Kept so mAssignCommodity can hide it for securities without 240-minute data.
        if (cap == QStringLiteral("240分钟")) lbl240 = l;
        l->installEventFilter(this);
        mPeriodLabels.append(l);
        top->addWidget(l);
    }
    lblSelectDay = makeLabel(pnlTop, kDayCaptions[0]);
    lblSelectDay->installEventFilter(this);
    top->addSpacing(12);
    top->addWidget(lblSelectDay);
    QLabel* drop = makeLabel(pnlTop, QStringLiteral("▼"));
    // The object name is how eventFilter recognises the drop arrow, since no member points to it.
    drop->setObjectName(QStringLiteral("imgSelectDay"));
    drop->installEventFilter(this);
    top->addWidget(drop);
    top->addStretch(1);
    lblMultiDay = makeLabel(pnlTop, QStringLiteral("多日分时"));
    lblOverly = makeLabel(pnlTop, QStringLiteral("叠加"));
    lblAuction = makeLabel(pnlTop, QStringLiteral("竞价"));
    lblDec = makeLabel(pnlTop, QStringLiteral("-"));
    lblInc = makeLabel(pnlTop, QStringLiteral("＋"));
    imgVisible = makeLabel(pnlTop, QStringLiteral("◧"));
    for (QLabel* l : {lblMultiDay, lblOverly, lblAuction, lblDec, lblInc, imgVisible}) {
        l->installEventFilter(this);
        top->addWidget(l);
    }

    shpV = new QWidget(pnlCenter);
    shpH = new QWidget(pnlCenter);
    for (QWidget* s : {shpV, shpH}) {
        s->setStyleSheet(QStringLiteral("background: #C5C5C5;"));
        // The lines let mouse events pass through to the chart widget beneath them.
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        s->hide();
    }
    PnlLeft = makeTag(pnlCenter);
    PanelRight = makeTag(pnlCenter);
    pnlBottom = makeTag(pnlCenter);
    for (QWidget* s : {static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(PanelRight),
                       static_cast<QWidget*>(pnlBottom)})
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
    pnlStkInfo = new QWidget(pnlCenter);
    // The height depends on the draw mode; mAssignCommodity resizes the panel for each security.
    pnlStkInfo->resize(110, TQxStkTrendInfoGraphic::PanelHeight(dmtStock));
    mPanelBox = new TTrendInfoPanel(this, pnlStkInfo);
    mPanelBox->resize(pnlStkInfo->size());
    pnlStkInfo->move(1, 1);
    pnlStkInfo->hide();
    pnlMine = new QWidget(pnlCenter);
    pnlMine->hide();
    buildMenus();
}

void TTrendGraphicsFrame::buildMenus()
{
    // While any of these menus is open, mActiveMouseHook is switched off; it is switched back on
    // when the menu hides.
    auto hookOff = [this] {
        if (mActiveMouseHook) mActiveMouseHook(false);
    };
    auto hookOn = [this] {
        if (mActiveMouseHook) mActiveMouseHook(true);
    };
    auto wire = [&](QMenu* m) {
        connect(m, &QMenu::aboutToShow, this, hookOff);
        connect(m, &QMenu::aboutToHide, this, hookOn);
    };
    pmDays = new QMenu(this);
    wire(pmDays);
    for (const QString& cap : kDayCaptions)
        pmDays->addAction(cap, this, [this, cap] { mSelectDayCaption(cap); });

    pmRight = new QMenu(this);
    wire(pmRight);
    actAddZX = pmRight->addAction(QStringLiteral("加入自选"), this, [this] {
        if (FDoQuickMenuEvent) FDoQuickMenuEvent(0);
    });
    actDelZX = pmRight->addAction(QStringLiteral("删除自选"), this, [this] {
        if (FDoQuickMenuEvent) FDoQuickMenuEvent(1);
    });
    QMenu* days = pmRight->addMenu(QStringLiteral("多日分时"));
    for (int i = 0; i < 8; ++i) {
        const QString cap = i == 0 ? QStringLiteral("当时分时图") : QStringLiteral("最近%1日").arg(i + 1);
        QAction* a = days->addAction(cap, this, [this, i] { mSelectDayCaption(kDayCaptions[i]); });
        a->setCheckable(true);
        // The first entry has no shortcut; entries 2..8 take Alt+2..Alt+8, matching the Alt+digit
        // handling in mFormKeyDown.
        if (i > 0) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        mDayActions[size_t(i)] = a;
    }
    mDayActions[0]->setChecked(true);
    QMenu* coord = pmRight->addMenu(QStringLiteral("主图坐标"));
    auto* group = new QActionGroup(coord);
    const QString coordNames[3] = {QStringLiteral("普通坐标"), QStringLiteral("满占坐标"), QStringLiteral("涨停坐标")};
    for (int i = 0; i < 3; ++i) {
        // The action index is the TZSGraphCoord value 0..2, and the action group makes the three
        // exclusive.
        QAction* a = coord->addAction(coordNames[i], this, [this, i] { mSetCoordProperty(TZSGraphCoord(i)); });
        a->setCheckable(true);
        group->addAction(a);
        mCoordActions[size_t(i)] = a;
    }
    mCoordActions[0]->setChecked(true);
    QMenu* periods = pmRight->addMenu(QStringLiteral("分析周期"));
    for (int i = 0; i < 10; ++i) {
        const QString cap = kPeriodCaptions[i];
        QAction* a = periods->addAction(cap, this, [this, cap] { mPeriodLabelUp(cap); });
        // Only the first period entry is checkable, and it starts checked.
        if (i == 0) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (cap == QStringLiteral("240分钟")) act240 = a;
    }
    actAuction = pmRight->addAction(QStringLiteral("显示集合竞价"), this, [this] { mToggleAuction(); });
    actAuction->setCheckable(true);
    pmRight->addAction(QStringLiteral("股票标记"), this, [this] {
        if (FDoQuickMenuEvent) FDoQuickMenuEvent(2);
    });
    pmRight->addAction(QStringLiteral("指数叠加"), this, [this] { mDoAddOverly(); });
    pmRight->addAction(QStringLiteral("删除叠加"), this, [this] { mDeleteOverly(); });

    pmOverly = new QMenu(this);
    wire(pmOverly);
    pmOverly->addAction(QStringLiteral("指数叠加"), this, [this] { mDoAddOverly(); });
    pmOverly->addAction(QStringLiteral("删除叠加"), this, [this] { mDeleteOverly(); });
}

// --- contract operations ----------------------------------------------------------------

void TTrendGraphicsFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    if (mFrameStyle == fsNormal) {
        // Normal frames take their days from settings; other styles are forced to one day.
        // DoResize then lays out and draws with that choice.
        mLoadSettings();
    } else {
        SetDaysCount(1);
    }
    DoResize();
}

void TTrendGraphicsFrame::mBeforeFree()
{
    if (mFrameStyle == fsNormal) mSaveSettings();
}

void TTrendGraphicsFrame::OnShow()
{
    // raise() lifts the lines, tags and panel above the chart widget, which shares their parent
    // pnlCenter.
    if (pnlMine) pnlMine->hide();
    if (mFrameStyle != fsNormal) return;
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(PanelRight),
                       static_cast<QWidget*>(pnlBottom), pnlStkInfo})
        w->raise();
}

void TTrendGraphicsFrame::DoResize()
{
    const int topH = pnlTop ? pnlTop->height() : 0;
    if (pnlTop) pnlTop->setGeometry(0, 0, width(), topH);
    const QRect centre(0, topH, width(), qMax(0, height() - topH));
    // Geometry is set only when it differs. A new chart size fires its resizeEvent, which calls
    // DoResize again; the nested call finds equal geometry and goes on without looping.
    if (pnlCenter->geometry() != centre) pnlCenter->setGeometry(centre);
    if (mChart->geometry() != pnlCenter->rect()) mChart->setGeometry(pnlCenter->rect());
    TTrendGraphics& t = *mTDGraphics;
    // The image is rebuilt, and cleared to black, only when its size changes.
    if (t.mBitmap.size() != mChart->size()) {
        t.mBitmap = QImage(mChart->size(), QImage::Format_ARGB32_Premultiplied);
        t.mBitmap.fill(Qt::black);
    }
    if (shpV) {
        // The vertical line leaves 18 px at top and bottom. The horizontal line runs from x 68 to
        // 58 px short of the right edge.
        shpV->setGeometry(shpV->x(), 18, 1, qMax(0, pnlCenter->height() - 36));
        shpH->setGeometry(68, shpH->y(), qMax(0, pnlCenter->width() - 126), 1);
    }
    // Offsets are always recomputed, but the scale is recomputed only when the rectangles changed
    // and a security is assigned.
    const bool changed = t.mCalcAllRects();
    t.mCalcXOffset();
    if (changed && t.FCommodity) t.mCalcBeforeDraw();
    t.mDraw();
    mChart->update();
}

void TTrendGraphicsFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    TimerHint->stop();
    closeHint();
    // The strip is highlighted for the assigned frame; mUnSelect turns it black again.
    if (pnlTop) pnlTop->setStyleSheet(QStringLiteral("background: #292929;"));
    TTrendGraphics& t = *mTDGraphics;
    t.mTimeFrag = mTimeFrag;
    t.mbShowAuction = CanShowAuction();
    if (mFrameStyle == fsNormal) {
        hideCross();
        t.AssignCommodity(Value);
        mStkInfoGraphics->AssignCommodity(Value);
        // The info panel reads its minute values through the trend graphics object.
        mStkInfoGraphics->FTrendGph = &t;
        t.mCoordProperty = mCoordProperty;
        const bool has240 = Value && Value->Has240Min();
        if (lbl240) lbl240->setVisible(has240);
        if (act240) act240->setVisible(has240);
        if (Value) {
            const TDrawModeType mode = Value->DrawModeType();
            mStkInfoGraphics->meDrawMode = mode;
            pnlStkInfo->resize(pnlStkInfo->width(), TQxStkTrendInfoGraphic::PanelHeight(mode));
            mPanelBox->resize(pnlStkInfo->size());
        }
        // A new security drops any marked minute on both the frame and the graphics side.
        miMinIndex = -1;
        t.miMinIndex = -1;
    } else {
        t.AssignCommodity(Value);
    }
    mbShowLines = false;
    t.mbCrossVisible = false;
    t.mCalcXOffset();
    if (Value) t.mCalcBeforeDraw();
    t.mDraw();
    mChart->update();
}

void TTrendGraphicsFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    TQxBaseFrame::mDispDynaInfo(ACommodity);
    TTrendGraphics& t = *mTDGraphics;
    if (!ACommodity || !t.FCommodity) return;
    // In this handler an overlay counts only while overlying is on, whereas mDispTrendInfo accepts
    // any listed overlay.
    const bool overlay = mbOverlying
                         && std::find(mOverlyCommodities.begin(), mOverlyCommodities.end(), ACommodity)
                                != mOverlyCommodities.end();
    if (ACommodity != t.FCommodity && !overlay) return;
    // The quote is merged into the security it arrived for, main or overlay. After the dynamic
    // draw, only its reported rectangle is repainted.
    trend::mergeQuote(*ACommodity);
    t.mCalcBeforeDraw();
    t.mDrawDynUpdate();
    const QRect dirty = t.mLastDrawnRect();
    if (!dirty.isEmpty()) mChart->update(dirty);
    // Tags in view are raised again above the fresh drawing.
    if (mTagVisible) OnShow();
    emit trendRedrawn();
}

void TTrendGraphicsFrame::mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord&)
{
    mDispDynaInfo(ACommodity);
}

void TTrendGraphicsFrame::mDispTrendInfo(TCommodity* ACommodity)
{
    TQxBaseFrame::mDispTrendInfo(ACommodity);
    TTrendGraphics& t = *mTDGraphics;
    if (!ACommodity || !t.FCommodity) return;
    const bool overlay = std::find(mOverlyCommodities.begin(), mOverlyCommodities.end(), ACommodity)
                         != mOverlyCommodities.end();
    if (ACommodity != t.FCommodity && !overlay) return;
    redrawAll();
    if (mTagVisible) OnShow();
}

void TTrendGraphicsFrame::redrawAll()
{
    TTrendGraphics& t = *mTDGraphics;
    // The graphics object holds its own copies of the overlay state, so they are refreshed before
    // the full recompute.
    t.mbOverlying = mbOverlying;
    t.mOverlyCommodities = mOverlyCommodities;
    t.mbShowAuction = CanShowAuction();
    t.mCalcXOffset();
    t.mCalcBeforeDraw();
    t.mCalcAllTimePoint();
    t.mDraw();
    mChart->update();
    emit trendRedrawn();
}

void TTrendGraphicsFrame::mShowHistoryDay(TCommodity* ACopy)
{
    // A history day is always shown as one day, and it is drawn at once without waiting for a data
    // event.
    SetDaysCount(1);
    mAssignCommodity(ACopy);
    if (ACopy) mDispTrendInfo(ACopy);
}

void TTrendGraphicsFrame::mStopData()
{
    TQxBaseFrame::mStopData();
    TimerHint->stop();
    closeHint();
}

void TTrendGraphicsFrame::mUnSelect()
{
    TQxBaseFrame::mUnSelect();
    if (pnlTop) pnlTop->setStyleSheet(QStringLiteral("background: black;"));
}

// --- properties ----------------------------------------------------------------------

uint8_t TTrendGraphicsFrame::DaysCount() const { return mTDGraphics ? mTDGraphics->miDaysCount : 1; }

void TTrendGraphicsFrame::SetDaysCount(uint8_t ADays)
{
    // Out-of-range values are clamped: 0 becomes 1 and 12 becomes 8. The day caption is then
    // kDayCaptions[ADays-1].
    ADays = uint8_t(std::clamp<int>(ADays, 1, 8));
    hideCross();
    TTrendGraphics& t = *mTDGraphics;
    t.miDaysCount = ADays;
    if (lblSelectDay) lblSelectDay->setText(kDayCaptions[ADays - 1]);
    for (int i = 0; i < 8; ++i)
        if (mDayActions[size_t(i)]) mDayActions[size_t(i)]->setChecked(i == ADays - 1);
    // Auction display needs exactly one day, so every change of days re-evaluates it.
    t.mbShowAuction = CanShowAuction();
    t.mCalcXOffset();
}

// All three must hold: one day shown, an auction available and the user toggle on.
bool TTrendGraphicsFrame::CanShowAuction() const { return DaysCount() == 1 && mbHasAuction && mbAuction; }

void TTrendGraphicsFrame::SetHasAuction(bool AHasAuction, TTimeFrag AFrag)
{
    mbHasAuction = AHasAuction;
    mTimeFrag = AFrag;
    TTrendGraphics& t = *mTDGraphics;
    t.mTimeFrag = AFrag;
    // The auction's minute count feeds the auction column width in the graphics object.
    t.miAuctionMins = fragMinutes(AFrag);
    t.mbShowAuction = CanShowAuction();
    t.mCalcXOffset();
}

// --- user actions ------------------------------------------------------------------------

void TTrendGraphicsFrame::mSelectDayCaption(const QString& ACaption)
{
    const int p = int(kDayCaptions.indexOf(ACaption));
    if (p < 0) return;
    const QString current = lblSelectDay ? lblSelectDay->text() : kDayCaptions[DaysCount() - 1];
    // Choosing the caption already shown does nothing.
    if (ACaption == current) return;
    SetDaysCount(uint8_t(p + 1));
    if (FChangeTrendDaysEvent) {
        FChangeTrendDaysEvent(p + 1);
    } else if (TCommodity* c = mTDGraphics->FCommodity) {
        // Without a host: what the trend page does.
        if (c->miTimeCount < p + 1) {
            c->miMinDays = p + 1;
            if (TDataService* ds = DataService()) ds->mAskZSInfo2(p + 1, false);
        } else {
            c->miMinDays = p + 1;
            mDispTrendInfo(c);
        }
    }
}

void TTrendGraphicsFrame::mIncDays()
{
    // DaysCount is 1-based, so kDayCaptions[DaysCount()] is the next caption: 3 days selects "4日".
    if (DaysCount() < 8) mSelectDayCaption(kDayCaptions[DaysCount()]);
}

void TTrendGraphicsFrame::mDecDays()
{
    if (DaysCount() > 1) mSelectDayCaption(kDayCaptions[DaysCount() - 2]);
}

int TTrendGraphicsFrame::mKLineTypeOfCaption(const QString& ACaption)
{
    static const QHash<QString, int> types = {
        {QStringLiteral("1分钟"), 0},   {QStringLiteral("5分钟"), 1},  {QStringLiteral("15分钟"), 2},
        {QStringLiteral("30分钟"), 3},  {QStringLiteral("60分钟"), 4}, {QStringLiteral("240分钟"), 5},
        {QStringLiteral("日线"), 7},    {QStringLiteral("周线"), 8},   {QStringLiteral("月线"), 9}};
    // Unknown captions map to 0, the same value as the 1-minute period.
    return types.value(ACaption, 0);
}

void TTrendGraphicsFrame::mPeriodLabelUp(const QString& ACaption)
{
    if (ACaption == QStringLiteral("分时图") || ACaption == QStringLiteral("季线") || ACaption == QStringLiteral("年线"))
        return;
    if (!kPeriodCaptions.contains(ACaption)) return;
    if (FChangeKLineTypeEvent) FChangeKLineTypeEvent(mKLineTypeOfCaption(ACaption));
}

void TTrendGraphicsFrame::mSetCoordProperty(TZSGraphCoord ACoord)
{
    // Values above 2 are ignored. The menu check is set even when the graphics object already uses
    // that coordinate.
    if (int(ACoord) > 2) return;
    mCoordProperty = ACoord;
    if (mCoordActions[ACoord]) mCoordActions[ACoord]->setChecked(true);
    TTrendGraphics& t = *mTDGraphics;
    if (t.mCoordProperty == ACoord) return;
    t.mCoordProperty = ACoord;
    if (!t.FCommodity) return;
    t.mCalcBeforeDraw();
    t.mDraw();
    mChart->update();
    emit trendRedrawn();
}

void TTrendGraphicsFrame::mDoAddOverly()
{
    // A filled third slot is treated as all slots full.
    if (mbOverlying && mOverlyCommodities[2]) {
        qxdlg::ShowHint(this, QStringLiteral("目前已有三个商品叠加，请删除一个后再叠加！"), QStringLiteral("指数叠加"));
        return;
    }
    const auto& pick = Services().mPickSecurity;
    if (!pick) {
        qWarning("trend view: no security picker set for overlays");
        return;
    }
    // A cancelled pick (null) adds nothing.
    if (TCommodity* c = pick(this, QStringLiteral("指数叠加"))) mAddOverly(c);
}

bool TTrendGraphicsFrame::mAddOverly(TCommodity* ACommodity)
{
    if (!ACommodity) return false;
    // The same full code already present refuses the add. Otherwise the first empty slot takes it,
    // and with all three slots filled the result is false.
    for (TCommodity*& slot : mOverlyCommodities) {
        if (slot && slot->mstrFullCode() == ACommodity->mstrFullCode()) return false;
        if (!slot) {
            slot = ACommodity;
            mbOverlying = true;
            mTDGraphics->mbOverlying = true;
            mTDGraphics->mOverlyCommodities = mOverlyCommodities;
            if (FAddOverlyCommodityEvent) {
                // A host handler, if set, requests the data; otherwise quotes for every shown code
                // and the trend data are asked for here.
                FAddOverlyCommodityEvent();
            } else if (TDataService* ds = DataService(); ds && mTDGraphics->FCommodity) {
                // Without a host: quotes of all shown securities, then the trend.
                QStringList codes{mTDGraphics->FCommodity->mstrFullCode()};
                for (TCommodity* o : mOverlyCommodities)
                    if (o) codes << o->mstrFullCode();
                ds->mAskDynaInfo(utTrend, codes, true);
                ds->mAskZSInfo(DaysCount(), true);
            }
            return true;
        }
    }
    return false;
}

void TTrendGraphicsFrame::mDeleteOverly()
{
    // All three slots are emptied together.
    mOverlyCommodities = {};
    mbOverlying = false;
    TTrendGraphics& t = *mTDGraphics;
    t.mbOverlying = false;
    t.mOverlyCommodities = {};
    if (!t.FCommodity) return;
    t.mCalcBeforeDraw();
    t.mDraw();
    mChart->update();
    emit trendRedrawn();
}

void TTrendGraphicsFrame::mToggleAuction()
{
    const bool before = CanShowAuction();
    mbAuction = !mbAuction;
    if (actAuction) actAuction->setChecked(mbAuction);
    // The chart is redrawn only when the visible result changes; with 3 days shown, toggling only
    // updates the check mark.
    if (CanShowAuction() == before) return;
    hideCross();
    mTDGraphics->mbShowAuction = CanShowAuction();
    mTDGraphics->mCalcXOffset();
    if (mTDGraphics->FCommodity) redrawAll();
}

void TTrendGraphicsFrame::mEscape()
{
    if (!mTagVisible && !mbShowLines) return;
    // The title strip is redrawn only if a minute was marked before hiding.
    const bool had = mTDGraphics->miMinIndex >= 0;
    hideCross();
    if (had) {
        mTDGraphics->mDrawCenterTitleRect();
        mChart->update(mTDGraphics->mCenterTitleRect);
    }
}

// --- settings ----------------------------------------------------------------------------

void TTrendGraphicsFrame::mLoadSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    TConfigDocs& docs = ds->mDocs();
    const std::optional<TZSSettings> zs = docs.mReadZSSettings();
    if (zs) {
        mbAuction = zs->mbAuction;
        mTimeFrag = TTimeFrag{zs->mwAuctionStart, zs->mwAuctionEnd};
        mTDGraphics->mTimeFrag = mTimeFrag;
        // SetDaysCount clamps the stored days to 1..8.
        SetDaysCount(uint8_t(zs->miDays));
        mCoordProperty = TZSGraphCoord(zs->miCoordProperty);
        mTDGraphics->mCoordProperty = mCoordProperty;
        if (mCoordActions[size_t(zs->miCoordProperty)]) mCoordActions[size_t(zs->miCoordProperty)]->setChecked(true);
        if (actAuction) actAuction->setChecked(mbAuction);
    }
    const std::optional<TOverlySettings> ov = docs.mReadOverlySettings();
    if (ov) {
        mOverlyCommodities = {};
        for (size_t i = 0; i < 3; ++i) {
            const TOverlySlot& o = ov->maSlots[i];
            // Slots are resolved by exchange and id, and only while overlaying is on; an
            // unresolved one stays null.
            if (ov->isOverly && o.active) mOverlyCommodities[i] = ds->mRegistry().mGetCommByExcAndID(o.exc, uint32_t(o.id));
        }
        // Overlaying stays on only if at least one slot resolved to a security.
        mbOverlying = ov->isOverly && std::any_of(mOverlyCommodities.begin(), mOverlyCommodities.end(),
                                                  [](TCommodity* c) { return c != nullptr; });
        mTDGraphics->mbOverlying = mbOverlying;
        mTDGraphics->mOverlyCommodities = mOverlyCommodities;
    }
    // A missing section still lets the other one apply before the hint is shown.
    if (!zs || !ov) qxdlg::ShowHint(this, QStringLiteral("配置文件损坏！"));
}

void TTrendGraphicsFrame::mSaveSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    TConfigDocs& docs = ds->mDocs();
    // Starting from the stored settings keeps the fields not written here, such as the auction
    // fragment.
    TZSSettings zs = docs.mReadZSSettings().value_or(TZSSettings{});
    zs.miDays = int(DaysCount());
    zs.miCoordProperty = int(mCoordProperty);
    zs.mbAuction = mbAuction;
    docs.mWriteZSSettings(zs);
    TOverlySettings ov;
    ov.isOverly = mbOverlying;
    for (size_t i = 0; i < 3; ++i)
        if (const TCommodity* c = mbOverlying ? mOverlyCommodities[i] : nullptr) ov.maSlots[i] = {true, c->miExc(), c->mwID()};
    docs.mWriteOverlySettings(ov);
    if (!docs.mSaveCustomXML()) qWarning("trend view: custom.xml could not be written");
}

// --- pointer ------------------------------------------------------------------------------

int TTrendGraphicsFrame::lastMinuteOffset() const
{
    const TTrendGraphics& t = *mTDGraphics;
    // This is the offset of the last minute from the origin point. For example, 482 minutes with
    // origin 241 give 240.
    return t.mMinuteCount() - 1 - t.mOriginPoint();
}

bool TTrendGraphicsFrame::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(AEvent);
        if (me->button() != Qt::LeftButton) return false;
        auto* l = qobject_cast<QLabel*>(AObject);
        if (!l) return false;
        // Menus open just below the clicked label.
        const QPoint below = l->mapToGlobal(QPoint(0, l->height()));
        if (mPeriodLabels.contains(l)) mPeriodLabelUp(l->text());
        else if (l == lblSelectDay || l->objectName() == QLatin1String("imgSelectDay") || l == lblMultiDay)
            pmDays->popup(below);
        else if (l == lblOverly) pmOverly->popup(below);
        else if (l == lblAuction) mToggleAuction();
        else if (l == lblDec) mDecDays();
        else if (l == lblInc) mIncDays();
        else if (l == imgVisible && FImgVisibleClick) FImgVisibleClick();
        // Every left-button release on a label is consumed here, including one on a label that
        // matches no branch.
        return true;
    }
    return TQxBaseFrame::eventFilter(AObject, AEvent);
}

void TTrendGraphicsFrame::updateWatchActions()
{
    if (!actAddZX) return;
    bool member = false;
    if (TDataService* ds = DataService(); ds && mTDGraphics->FCommodity && !ds->FZXGs().isEmpty()) {
        const QString code = mTDGraphics->FCommodity->mstrFullCode();
        // Only the first watch list is checked.
        for (const TZXMember& m : ds->FZXGs().front().mMembers)
            if (m.mstrCode == code) member = true;
    }
    actAddZX->setEnabled(!member);
    actDelZX->setEnabled(member);
}

void TTrendGraphicsFrame::hideCross()
{
    mTagVisible = false;
    mbShowLines = false;
    // -1 means no marked minute for both the index and the offset.
    miMinIndex = -1;
    miCrossOffset = -1;
    if (mTDGraphics) {
        mTDGraphics->miMinIndex = -1;
        mTDGraphics->mbCrossVisible = false;
    }
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(PanelRight),
                       static_cast<QWidget*>(pnlBottom), pnlStkInfo})
        if (w) w->hide();
}

void TTrendGraphicsFrame::redrawPanel()
{
    if (!pnlStkInfo) return;
    mStkInfoGraphics->miIndex = miMinIndex;
    // The panel image is rebuilt at the panel's current size on every call.
    mStkInfoBitmap = QImage(pnlStkInfo->size(), QImage::Format_ARGB32_Premultiplied);
    mStkInfoBitmap.fill(Qt::black);
    if (mStkInfoGraphics->Commodity()) {
        QPainter p(&mStkInfoBitmap);
        mStkInfoGraphics->SetRect(mStkInfoBitmap.rect());
        mStkInfoGraphics->SetGraphics(&p);
        mStkInfoGraphics->Draw();
        // The painter pointer is cleared before the local painter goes out of scope.
        mStkInfoGraphics->SetGraphics(nullptr);
    }
    mPanelBox->update();
}

// Places the crosshair on minute offset a (from the first shown day slot),
// the horizontal line at image y, and the labels; false outside the areas.
bool TTrendGraphicsFrame::crossStep(const QPoint& AChartPos)
{
    TTrendGraphics& t = *mTDGraphics;
    TCommodity* c = t.FCommodity;
    if (!c || c->MinAry.empty() || c->mbIsRansom() || t.mMinuteCount() <= t.mStartPoint()) return false;
    if (!(t.msMinWidth > 0) || !std::isfinite(t.msMinWidth)) return false;
    const bool auction = t.mShowsAuction();
    // The auction column takes miAuctionMins+1 points to the left of the day's first point.
    const int auctionSlots = auction ? t.miAuctionMins + 1 : 0;
    const double aw = auctionSlots * t.msMinWidth;
    // With the rectangle's left at 60, a width of 2.0 and no auction, x = 101 gives (101-60-1)/2 =
    // 20.
    const double raw = (AChartPos.x() - t.mCenterTrendRect.left() - 1 - aw) / t.msMinWidth;
    int a = int(std::lround(raw));
    const int last = lastMinuteOffset();
    if (a > last) a = last;
    // Left of the first minute inside the auction column there is no crosshair; without an auction
    // the offset snaps to 0.
    if (a < 0) {
        if (auction) return false;
        a = 0;
    }
    const int first = t.mStartPoint() - t.mOriginPoint();
    // Offsets before the first shown day are moved up to that day's start.
    if (a < first) a = first;
    setCrossAt(a, AChartPos.y());
    const bool inTrend = t.mCenterTrendRect.contains(AChartPos);
    const bool inVol = t.mCenterVolRect.contains(AChartPos);
    if (inTrend) {
        // h is the height above the middle of the trend rectangle, negative below it.
        const double h = t.mCenterTrendRect.height() / 2.0 - (AChartPos.y() - t.mCenterTrendRect.top());
        PnlLeft->setText(QString::number(t.mGetPriceFromHeiht(h), 'f', c->mbyPrec()));
        const double r = t.mGetRatioFromHeiht(h);
        PanelRight->setText(std::isfinite(r) ? QString::asprintf("%.2f%%", r) : QString());
    } else if (inVol) {
        const double h = t.mCenterVolRect.bottom() - AChartPos.y();
        // In the volume area the left tag shows the value at that height, rounded and never
        // negative.
        PnlLeft->setText(QString::number(qint64(std::llround(std::max(0.0, t.mGetPriceFromHeight2(h))))));
        PanelRight->setText(QString());
    } else {
        PnlLeft->setText(QString());
        PanelRight->setText(QString());
        return false;
    }
    return true;
}

void TTrendGraphicsFrame::setCrossAt(int AMinuteOffset, double AY)
{
    TTrendGraphics& t = *mTDGraphics;
    const int auctionSlots = t.mShowsAuction() ? t.miAuctionMins + 1 : 0;
    // This is the inverse of crossStep's mapping: offset 20 at a width of 2.0 gives x = left+1+40.
    const int x = t.mCenterTrendRect.left() + 1 + int(std::lround((AMinuteOffset + auctionSlots) * t.msMinWidth));
    miCrossOffset = AMinuteOffset;
    shpV->move(x, shpV->y());
    shpH->move(shpH->x(), int(std::lround(AY)));
    const int abs = t.mOriginPoint() + AMinuteOffset;
    // Taking the point modulo the day length gives the point within the day: point 246 of a
    // 240-minute day is point 5.
    pnlBottom->setText(t.mpTradeTime ? TVelupUtils::HhmmText(trend::minuteToClock(*t.mpTradeTime, abs % (t.miTotalMins + 1)))
                                     : QString());
    const bool changed = abs != miMinIndex;
    miMinIndex = abs;
    mStkInfoGraphics->miIndex = abs;
    // The info panel is repainted only with lines shown and only when the minute changed.
    if (mbShowLines && changed) redrawPanel();
    // The graphics object keeps the offset, not the absolute point, and redraws the title strip
    // only when that offset changes.
    if (t.miMinIndex != AMinuteOffset) {
        t.miMinIndex = AMinuteOffset;
        t.mbCrossVisible = mbShowLines;
        if (mbShowLines) {
            t.mDrawCenterTitleRect();
            mChart->update(t.mCenterTitleRect);
        }
    }
    // The labels beside the lines.
    const auto placeTags = [&] {
        for (QLabel* l : {PnlLeft, PanelRight, pnlBottom}) l->adjustSize();
        ResetLeftLabelWidth();
        const int y = std::clamp(int(std::lround(AY)) - PnlLeft->height() / 2, 0, qMax(0, pnlCenter->height() - PnlLeft->height()));
        PnlLeft->move(t.mCenterTrendRect.left() + 1 - PnlLeft->width(), y);
        // When there is no room left of the trend rectangle, the tag moves to x 1.
        if (PnlLeft->x() < 0) PnlLeft->move(1, y);
        PanelRight->move(qMin(t.mCenterTrendRect.right() + 2, pnlCenter->width() - PanelRight->width()), y);
        const int bx = std::clamp(x - pnlBottom->width() / 2, 0, qMax(0, pnlCenter->width() - pnlBottom->width()));
        pnlBottom->move(bx, qMax(0, t.mBottomTimeRect.top()));
    };
    placeTags();
}

void TTrendGraphicsFrame::ResetLeftLabelWidth()
{
    if (!PnlLeft) return;
    // The tag width is the text width plus 6 px.
    PnlLeft->setFixedWidth(PnlLeft->fontMetrics().horizontalAdvance(PnlLeft->text()) + 6);
}

void TTrendGraphicsFrame::mMouseMove(const QPoint& P)
{
    if (mFrameStyle != fsNormal) return;
    if (!bSetRoundPanel) bSetRoundPanel = true;   // the labels carry rounded corners from their style
    // While the pointer is over the info panel, the crosshair does not move.
    if (pnlStkInfo->isVisible() && pnlStkInfo->rect().contains(pnlStkInfo->mapFromGlobal(P))) return;
    const QPoint pos = mChart->mapFromGlobal(P);
    TTrendGraphics& t = *mTDGraphics;
    const bool inTrend = t.mCenterTrendRect.contains(pos);
    const bool inVol = t.mCenterVolRect.contains(pos);
    if (!mChart->rect().contains(pos) || !crossStep(pos)) {
        // With lines shown and the pointer still in the chart, the tags stay where they were last
        // placed.
        const bool keep = mbShowLines && mChart->rect().contains(pos);
        if (!keep) {
            PnlLeft->hide();
            PanelRight->hide();
            pnlBottom->hide();
            if (!mbShowLines) mTagVisible = false;
        }
        TimerHint->stop();
        return;
    }
    mTagVisible = true;
    PnlLeft->setVisible((inTrend || inVol) && !PnlLeft->text().isEmpty());
    pnlBottom->setVisible((inTrend || inVol) && !pnlBottom->text().isEmpty());
    // The ratio tag appears only in the trend area.
    PanelRight->setVisible(inTrend && !PanelRight->text().isEmpty());
    if (mbShowLines) {
        shpV->show();
        shpH->show();
        pnlStkInfo->show();
    }
    OnShow();
    // Hints over the lines and bars.
    const QPointF rel = pos - t.mCenterTrendRect.topLeft();
    int kind = -1;
    if (inTrend) {
        if (t.InPriceLine(rel)) kind = 0;
        else if (t.InAvgPriceLine(rel)) kind = 1;
    } else if (inVol && t.InVolume(QPointF(pos.x() - t.mCenterTrendRect.left(), 0))) {
        kind = 2;
    }
    // When no line or bar is under the pointer, any pending hint is cancelled.
    if (kind < 0) {
        TimerHint->stop();
        return;
    }
    prepareHint(kind, P);
}

void TTrendGraphicsFrame::prepareHint(int AKind, const QPoint& AGlobalPos)
{
    miHintKind = AKind;
    // The minute is captured now, so the hint shows the minute under the pointer when the wait
    // began.
    miHintIndex = miMinIndex;
    mHintPos = AGlobalPos;
    TimerHint->start();
}

void TTrendGraphicsFrame::showHint()
{
    TimerHint->stop();
    TTrendGraphics& t = *mTDGraphics;
    if (!t.FCommodity || miHintKind < 0) return;
    std::unique_ptr<TQxStkTrendHintGraphic> g;
    // Kind 0 is the price line, 1 the average line and anything else the volume bars.
    if (miHintKind == 0) g = std::make_unique<TQxStkTrendInfoGraphic4>();
    else if (miHintKind == 1) g = std::make_unique<TQxStkTrendInfoGraphic5>();
    else g = std::make_unique<TQxStkTrendInfoGraphic3>();
    g->AssignCommodity(t.FCommodity);
    g->FTrendGph = &t;
    g->miIndex = miHintIndex;
    const QStringList lines = g->Lines();
    // The window is 19 px per line plus 82 px tall. It is placed 95 px left of the pointer with
    // its bottom edge at the pointer, but never above the screen top.
    const int h = int(lines.size()) * 19 + 82;
    TMouseFloatFrm::Instance()->ShowHint(t.FCommodity->mstrName(), lines,
                                         QPoint(mHintPos.x() - 95, qMax(0, mHintPos.y() - h + 1)));
    // Focus returns to the frame so keys keep reaching it.
    setFocus();
}

void TTrendGraphicsFrame::closeHint()
{
    if (TMouseFloatFrm* f = TMouseFloatFrm::Existing()) f->hide();
}

void TTrendGraphicsFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    TQxBaseFrame::mMouseDown(Button, Shift, P);
}

void TTrendGraphicsFrame::mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow)
{
    TQxBaseFrame::mMouseUp(Button, Shift, P, ASwallow);
}

void TTrendGraphicsFrame::mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    TQxBaseFrame::mDoubleClick(Button, Shift, P);
    if (mFrameStyle != fsNormal) return;
    if (pnlStkInfo->isVisible() && pnlStkInfo->rect().contains(pnlStkInfo->mapFromGlobal(P))) return;
    const QPoint pos = mChart->mapFromGlobal(P);
    if (!mChart->rect().contains(pos)) return;
    // Lines are switched on before crossStep so that setCrossAt shows the panel and title strip.
    // They are switched off again if the click falls outside both areas.
    mbShowLines = true;
    mTDGraphics->mbCrossVisible = true;
    if (!crossStep(pos)) {
        mbShowLines = false;
        mTDGraphics->mbCrossVisible = false;
        return;
    }
    mTagVisible = true;
    redrawPanel();
    mTDGraphics->mDrawCenterTitleRect();
    mChart->update(mTDGraphics->mCenterTitleRect);
    for (QWidget* w : {shpV, shpH, pnlStkInfo}) w->show();
    PnlLeft->setVisible(!PnlLeft->text().isEmpty());
    PanelRight->setVisible(!PanelRight->text().isEmpty());
    pnlBottom->setVisible(!pnlBottom->text().isEmpty());
    OnShow();
}

// --- keyboard -----------------------------------------------------------------------------

void TTrendGraphicsFrame::mFormKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TQxBaseFrame::mFormKeyUp(Sender, Key, Shift);
}

void TTrendGraphicsFrame::placeCrossOnMinute(int AMinuteOffset)
{
    TTrendGraphics& t = *mTDGraphics;
    TCommodity* c = t.FCommodity;
    const int abs = t.mOriginPoint() + AMinuteOffset;
    // Key-driven offsets outside the minute array are ignored.
    if (!c || abs < 0 || abs >= t.mMinuteCount()) return;
    mbShowLines = true;
    t.mbCrossVisible = true;
    const double y = t.mMiddleY() - t.mGetPriceHeightOffset(abs);
    const double price = c->MinAry[size_t(abs)].msPrice;
    const double yc = c->msLastClose();
    PnlLeft->setText(QString::number(price, 'f', c->mbyPrec()));
    // The ratio is the percentage change from the previous close. For example, a price of 10.5
    // against a close of 10.0 gives 5.00%; with no close the tag stays empty.
    PanelRight->setText(yc > 1e-6 ? QString::asprintf("%.2f%%", (price - yc) / yc * 100) : QString());
    t.miMinIndex = -2;   // forces the strip to follow
    setCrossAt(AMinuteOffset, y);
    redrawPanel();
    t.mDrawCenterTitleRect();
    mChart->update(t.mCenterTitleRect);
    mTagVisible = true;
    for (QWidget* w : {shpV, shpH, pnlStkInfo}) w->show();
    PnlLeft->setVisible(!PnlLeft->text().isEmpty());
    PanelRight->setVisible(!PanelRight->text().isEmpty());
    pnlBottom->setVisible(!pnlBottom->text().isEmpty());
    OnShow();
}

void TTrendGraphicsFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TQxBaseFrame::mFormKeyDown(Sender, Key, Shift);
    if (mFrameStyle != fsNormal) return;
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool alt = Shift & Qt::AltModifier;
    if (ctrl && Key == Qt::Key_Q) {
        if (FDoQuickMenuEvent) FDoQuickMenuEvent(2);
        return;
    }
    if (ctrl && Key == Qt::Key_O) {
        mDoAddOverly();
        return;
    }
    if (ctrl && Key == Qt::Key_G) {
        mDeleteOverly();
        return;
    }
    // Alt+1..Alt+8 select captions 0..7, that is 1 to 8 days.
    if (alt && Key >= Qt::Key_1 && Key <= Qt::Key_8) {
        mSelectDayCaption(kDayCaptions[Key - Qt::Key_1]);
        return;
    }
    if (Key == Qt::Key_Escape) {
        mEscape();
        return;
    }
    TTrendGraphics& t = *mTDGraphics;
    TCommodity* c = t.FCommodity;
    if (!c || c->mbIsRansom() || t.mMinuteCount() <= t.mStartPoint()) return;
    const int first = t.mStartPoint() - t.mOriginPoint();
    const int last = lastMinuteOffset();
    int a;
    switch (Key) {
    case Qt::Key_End: a = last; break;
    case Qt::Key_Home: a = first; break;
    case Qt::Key_Left:
        // Left starts at the last minute when no crosshair is shown, and wraps from the first
        // minute to the last.
        if (!mbShowLines || miCrossOffset < 0) a = last;
        else a = miCrossOffset - 1 < first ? last : miCrossOffset - 1;
        break;
    case Qt::Key_Right:
        if (!mbShowLines || miCrossOffset < 0) a = first;
        else a = miCrossOffset + 1 > last ? first : miCrossOffset + 1;
        break;
    default: return;
    }
    placeCrossOnMinute(a);
}

void TTrendGraphicsFrame::mAskTrendData()
{
    TDataService* ds = DataService();
    TCommodity* c = mTDGraphics->FCommodity;
    if (!ds || !c) return;
    QStringList codes{c->mstrFullCode()};
    // Overlay codes are requested only while overlaying is on.
    if (mbOverlying)
        for (TCommodity* o : mOverlyCommodities)
            if (o) codes << o->mstrFullCode();
    ds->mAskDynaInfo(utTrend, codes, true);
    ds->mAskZSInfo(DaysCount(), true);
}
