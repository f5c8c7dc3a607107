// The K-line view: construction, controls and menus, the layout of the
// panes, overlays and the history-trend pop-up. Its other concerns have
// their own files: KLineFrameData.cpp (security, period, answers and
// requests), KLineFrameDrawing.cpp (redraws, crosshair, hints),
// KLineFrameInput.cpp (pointer, zoom, scroll and keys) and
// KLineFrameSettings.cpp (settings and indicators) and
// KLineFrameStatistics.cpp (the interval statistics window).
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/view/InterStatisticsForm.h"

#include "model/KLinePeriod.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/ASButtonsControl.h"
#include "charts/kline/view/KLineFrameShared.h"
#include "charts/kline/draw/forms/DrawToolForm.h"
#include "charts/kline/view/KLineViewParts.h"
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/frames/QxFonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace kframe;
using namespace kview;

namespace {

// Heights of the top bar, the time axis and the button strip; DoResize uses the top and button
// heights only in the normal style.
constexpr int kTopHeight = 22;
constexpr int kTimeHeight = 18;
constexpr int kButtonsHeight = 20;

// The engine built from the catalogue when the services provide none; it lives in a global so
// every view shares it.
std::unique_ptr<TZBInterface> gOwnEngine;
// Set through SetScreenWidth; 0 makes mResetGeometry use the primary screen.
int gScreenWidth = 0;

// Indicator names offered in the right-click menus for the main pane and the sub-panes.
const QStringList kMainInds = {QStringLiteral("MA"), QStringLiteral("BOLL"), QStringLiteral("BBI")};
const QStringList kAssInds = {QStringLiteral("VOL"), QStringLiteral("MACD"), QStringLiteral("KDJ"),
                              QStringLiteral("RSI"), QStringLiteral("BRAR"), QStringLiteral("DMI"),
                              QStringLiteral("CCI"), QStringLiteral("OBV"), QStringLiteral("CR"),
                              QStringLiteral("PSY"), QStringLiteral("KD"),  QStringLiteral("DMA")};

// The background is filled only when a valid colour is given; otherwise the label is transparent.
QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& fg, const QColor& bg = QColor())
{
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fg);
    if (bg.isValid()) {
        l->setAutoFillBackground(true);
        pal.setColor(QPalette::Window, bg);
    }
    l->setPalette(pal);
    l->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    return l;
}

// Drops the fraction of a TDateTime so two times on the same day compare equal.
TDateTime dayOf(TDateTime t) { return std::floor(t); }

}  // namespace

// ---------------------------------------------------------------------------
// History-trend pop-up

THistoryZSForm::THistoryZSForm(QWidget* AOwner) : QWidget(AOwner, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // The trend frame is made through mMake and freed through mFree in the destructor, not by Qt's
    // parent deletion.
    mTrend = TQxBaseFrame::mMake<TTrendGraphicsFrame>(this, fsHistory);
    lblNoData = makeLabel(this, QStringLiteral("抱歉，暂时没有该日的历史走势数据"), QColor(0xC0, 0xC0, 0xC0));
    lblNoData->setAlignment(Qt::AlignCenter);
    lblNoData->hide();
    resize(640, 420);
}

THistoryZSForm::~THistoryZSForm()
{
    if (mTrend) {
        TQxBaseFrame::mFree(mTrend);
        mTrend = nullptr;
    }
}

void THistoryZSForm::mShowDay(TCommodity* ACopy, bool AHasData)
{
    // Either the no-data label or the trend frame is visible, never both.
    lblNoData->setVisible(!AHasData);
    mTrend->setVisible(AHasData);
    if (AHasData) mTrend->mShowHistoryDay(ACopy);
}

void THistoryZSForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void THistoryZSForm::closeEvent(QCloseEvent* e)
{
    // OnClosed runs before the base handler so the view can restore its mouse hook.
    if (OnClosed) OnClosed();
    QWidget::closeEvent(e);
}

void THistoryZSForm::resizeEvent(QResizeEvent*)
{
    // The trend frame and the no-data label both fill the whole form.
    mTrend->setGeometry(rect());
    lblNoData->setGeometry(rect());
}

// ---------------------------------------------------------------------------
// The view

void TKLineGraphicsFrame::SetScreenWidth(int AWidth) { gScreenWidth = AWidth; }

TKLineGraphicsFrame::TKLineGraphicsFrame(QWidget* AOwner, TFrameStyle AFrameStyle)
    : TQxBaseFrame(AOwner), mFrameStyle(AFrameStyle)
{
    meType = ctKLineGraphics;
    // Keys come through the main window's hook only in the normal style and when input is routed.
    mbHookInput = InputRouted() && AFrameStyle == fsNormal;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
}

TKLineGraphicsFrame::~TKLineGraphicsFrame()
{
    // Destroying a focused view moves the focus and the application reports
    // it: the view must not hear that while it is half destroyed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, nullptr);
    // The history pop-up is deleted if it still exists.
    if (mHistoryZSForm) delete mHistoryZSForm.data();
}

TASViewData& TKLineGraphicsFrame::viewData()
{
    // The shared view data is pointed again at the current arrays on each call; mRawBars is null
    // when there are no raw bars, and overlay bars are set only for filled slots of the four.
    mViewData.mBars = &mCQKLDataAry;
    mViewData.mRawBars = mRawKLDataAry.empty() ? nullptr : &mRawKLDataAry;
    mViewData.mGeometry = &mGeometry;
    mViewData.miPeriod = mKLineType;
    mViewData.miCQTag = int(mCQTag);
    mViewData.mbHideInd = mIsHideInd;
    for (size_t i = 0; i < 4; ++i) {
        mViewData.mOverlyCmdts[i] = mOverlyCommodities[i];
        mViewData.mOverlyBars[i] = mOverlyCommodities[i] ? &mOverlyCQKLDataAry[i] : nullptr;
    }
    return mViewData;
}

void TKLineGraphicsFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    for (int i = 0; i < 3; ++i) {
        // Pane 0 is constructed as the main pane; each pane reads the same view data.
        mASGraphics[size_t(i)] = std::make_unique<TAnalysisGraphics>(i == 0);
        mASGraphics[size_t(i)]->mOwerFrameStyle = mFrameStyle;
        mASGraphics[size_t(i)]->mSetViewData(&viewData());
        mASGraphics[size_t(i)]->mOnClose = [this](TAnalysisGraphics* p) { mPaneClosed(p); };
    }
    // The program's engine, or the catalogue beside the program.
    TAnalysisGraphics::mSetSharedIndEngine(Services().mIndEngine ? Services().mIndEngine : gOwnEngine.get());
    if (!mASGraphics[0]->mIndEngine()) {
        // Nobody set the engine: load the catalogue beside the program.
        const QString path = DataService() ? DataService()->mPath(QStringLiteral("Formula/indicator.xml"))
                                           : TZBInterface::mDefaultPath();
        gOwnEngine = std::make_unique<TZBInterface>(path);
        TAnalysisGraphics::mSetSharedIndEngine(gOwnEngine.get());
    }
    // The main pane can name a market index: its security fills slot 3 only when found and
    // different, with bars for the current period and ex-rights; mOverlyCount does not count it.
    mASGraphics[0]->mOnMarketIndex = [this](const QString& code) {
        TCommodity* c = DataService() ? DataService()->mRegistry().mGetCommByCode(code) : nullptr;
        if (c && mOverlyCommodities[3] != c) {
            mOverlyCommodities[3] = c;
            mOverlyCQKLDataAry[3] = kline::adjustedBars(*c, mKLineType, mCQTag);
            viewData();
            if (FAddOverlyCommodityEvent) FAddOverlyCommodityEvent(3);
        }
    };
    // The drawing tool works on the main pane and this view's drawing document.
    mDOTool.mPane = mASGraphics[0].get();
    mDOTool.mDODoc = mDODoc();
    if (mFrameStyle == fsNormal)
        mASGraphics[0]->mOnDrawObjects = [this](QPainter& g) { mDOTool.mDrawObjs(g); };
    mASTimeGraphics = std::make_unique<TASTimeGraphics>();
    mASTimeGraphics->mSetViewData(&viewData());
    mASTimeGraphics->mLinkGph = mASGraphics[0].get();
    // A drag on the time axis moves whole bars: with a pitch of 8, dx=20 moves the first bar back
    // by 2, while dx=7 truncates to 0 and nothing scrolls.
    mASTimeGraphics->mMouseDragEvent = [this](int dx) {
        const double p = mGeometry.pitch();
        const int bars = int(dx / p);
        if (bars != 0) mSetFirstDrawn(mGeometry.miFirstBar - bars);
    };
    // Geometry, controls and menus come before the indicators because mRestoreDefaultInd updates
    // the buttons and lays out the panes.
    mResetGeometry();
    buildControls();
    buildMenus();
    // Default indicators, replaced by the settings of the normal page.
    mRestoreDefaultInd();
    // MACD goes into pane 2, which mRestoreDefaultInd left hidden.
    mASGraphics[2]->mAddIndInGph(ditComm, QStringLiteral("MACD"));
    // Saved settings replace the defaults only in the normal style.
    if (mFrameStyle == fsNormal) mLoadSettings();
    mRefreshCustomIndex();
    updatePeriodLabels();
    updateCQCaption();
}

void TKLineGraphicsFrame::buildControls()
{
    pnlTop = new QWidget(this);
    pnlTop->setAutoFillBackground(true);
    QPalette tp = pnlTop->palette();
    tp.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    pnlTop->setPalette(tp);
    const QStringList captions = {QStringLiteral("分时"),   QStringLiteral("1分钟"),  QStringLiteral("5分钟"),
                                  QStringLiteral("15分钟"), QStringLiteral("30分钟"), QStringLiteral("60分钟"),
                                  QStringLiteral("240分钟"), QStringLiteral("日线"),  QStringLiteral("周线"),
                                  QStringLiteral("月线"),   QStringLiteral("季线"),   QStringLiteral("年线")};
    // Period labels are laid left to right from x=4 with 10-pixel gaps; each is filtered by
    // eventFilter.
    int x = 4;
    for (const QString& c : captions) {
        QLabel* l = makeLabel(pnlTop, c, QColor(0xC3, 0xC3, 0xC3));
        l->setCursor(Qt::PointingHandCursor);
        l->adjustSize();
        l->move(x, 4);
        x += l->width() + 10;
        l->installEventFilter(this);
        mPeriodLabels.append(l);
    }
    x += 16;
    lblCQ = makeLabel(pnlTop, cqCaption(mCQTag), QColor(0xF5, 0x9C, 0x00));
    lblOverly = makeLabel(pnlTop, QStringLiteral("叠加"), QColor(0xF5, 0x9C, 0x00));
    lblDraw = makeLabel(pnlTop, QStringLiteral("画线"), QColor(0xF5, 0x9C, 0x00));
    lblHideInd = makeLabel(pnlTop, QStringLiteral("隐藏指标线"), QColor(0xF5, 0x9C, 0x00));
    for (QLabel* l : {lblCQ, lblOverly, lblDraw, lblHideInd}) {
        l->setCursor(Qt::PointingHandCursor);
        // The hide-indicator label is sized with its other caption, then set back, so it fits both
        // texts.
        l->setText(l == lblHideInd ? QStringLiteral("显示指标线") : l->text());
        l->adjustSize();
        l->setText(l == lblHideInd ? QStringLiteral("隐藏指标线") : l->text());
        l->move(x, 4);
        x += l->width() + 12;
        l->installEventFilter(this);
    }
    pnlTop->setVisible(mFrameStyle == fsNormal);

    pnlCenter = new QWidget(this);
    pnlCenter->setMouseTracking(true);
    // The three panes and two splitters are children of pnlCenter, so their geometry is in its
    // coordinates.
    for (int i = 0; i < 3; ++i) mPaneWidgets[size_t(i)] = new TASPaneWidget(pnlCenter, this, i);
    for (int i = 0; i < 2; ++i) mASSplitter[size_t(i)] = new TASSplitter(pnlCenter, this, i);
    mTimeWidget = new TASTimeWidget(this, this);
    mASBtnControl = new TASButtonsControl(this);
    mASBtnControl->OnButtonClick = [this](TASButton* b) {
        // A negative tab index marks the restore button.
        if (b->TabIndex() < 0) mRestoreDefaultInd();
        else mApplyIndicator(b->IndName());
    };
    mASBtnControl->setVisible(mFrameStyle == fsNormal);

    const QColor crossColour(0xC0, 0xC0, 0xC0);
    shpV = new QWidget(pnlCenter);
    shpH = new QWidget(pnlCenter);
    for (QWidget* w : {shpV, shpH}) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, crossColour);
        w->setPalette(p);
        // The crosshair lines let mouse events through to the panes beneath.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->hide();
    }
    PnlLeft = makeLabel(pnlCenter, QString(), Qt::white, QColor(0x00, 0x00, 0x80));
    pnlBottom = makeLabel(this, QString(), Qt::white, QColor(0x00, 0x00, 0x80));
    for (QLabel* l : {PnlLeft, pnlBottom}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->hide();
    }
    mASInfoGraphics = new TQxStkASInfoGraphic(pnlCenter, this);
    mASInfoGraphics->hide();
    mMouseAsInfoGraphics = makeLabel(pnlCenter, QString(), QColor(0xE0, 0xE0, 0xE0), QColor(0x10, 0x10, 0x30));
    mCQInfoGraphics = makeLabel(pnlCenter, QString(), QColor(0xE0, 0xE0, 0xE0), QColor(0x10, 0x10, 0x30));
    mMineHint = makeLabel(pnlCenter, QString(), QColor(0xE0, 0xE0, 0xE0), QColor(0x10, 0x10, 0x30));
    for (QLabel* l : {mMouseAsInfoGraphics, mCQInfoGraphics, mMineHint}) {
        l->setMargin(4);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->hide();
    }
    mMinesListView = new TQxListView(pnlCenter);
    mMinesListView->SetListRowHeight(20);
    mMinesListView->SetShowTitle(false);
    mMinesListView->hide();
    TimerHint = new QTimer(this);
    TimerHint->setSingleShot(true);
    // The hint appears 500 ms after the last restart by a pointer move.
    TimerHint->setInterval(500);
    connect(TimerHint, &QTimer::timeout, this, [this] { showBarHint(); });
    // Single-shot, started with miBlockAskTimeoutMs when the statistics window waits for
    // comparison bars.
    TimerBlock = new QTimer(this);
    TimerBlock->setSingleShot(true);
    connect(TimerBlock, &QTimer::timeout, this, [this] {
        // An answer that never came: the window opens without that comparison.
        mBlockPending.clear();
        miBlockAskCount = 0;
        mShowInterStatForm();
    });
}

void TKLineGraphicsFrame::buildMenus()
{
    pmSelect = new QMenu(this);
    actZoomSelect = pmSelect->addAction(QStringLiteral("放大"), this, [this] { mZoomToSelection(); });
    actStatictis = pmSelect->addAction(QStringLiteral("区间统计"));
    // The selection stays when one of the entries was chosen.
    connect(pmSelect, &QMenu::aboutToHide, this, [this] {
        // aboutToHide comes before the chosen action's triggered signal, so the check waits one
        // event-loop turn for the action to mark itself.
        QTimer::singleShot(0, this, [this] {
            if (!actZoomSelect->property("chosen").toBool() && !actStatictis->property("chosen").toBool())
                mClearAllSelect();
            // Both marks are reset for the next time the menu opens.
            actZoomSelect->setProperty("chosen", false);
            actStatictis->setProperty("chosen", false);
        });
    });
    connect(actZoomSelect, &QAction::triggered, this, [this] { actZoomSelect->setProperty("chosen", true); });
    connect(actStatictis, &QAction::triggered, this, [this] {
        actStatictis->setProperty("chosen", true);
        // The statistics window opens at the position stored when the selection menu was shown.
        mShowInterStatistics(mSelectMenuPos);
    });

    pmCQ = new QMenu(this);
    for (int i = 0; i < 3; ++i) {
        // Menu entries 0 to 2 follow the TCQType values.
        mCQActions[size_t(i)] = pmCQ->addAction(cqCaption(TCQType(i)), this, [this, i] { mSetCQType(TCQType(i)); });
        mCQActions[size_t(i)]->setCheckable(true);
    }
    pmOverly = new QMenu(this);
    pmOverly->addAction(QStringLiteral("指数叠加"), this, [this] { mDoAddOverly(); });
    pmOverly->addAction(QStringLiteral("删除叠加"), this, [this] { mDeleteOverly(); });

    pmRight = new QMenu(this);
    pmRight->addAction(QStringLiteral("加入自选"), this, [this] { if (FDoQuickMenuEvent) FDoQuickMenuEvent(0); });
    pmRight->addAction(QStringLiteral("删除自选"), this, [this] { if (FDoQuickMenuEvent) FDoQuickMenuEvent(1); });
    pmRight->addSeparator();
    QMenu* mainInd = pmRight->addMenu(QStringLiteral("主图指标"));
    for (const QString& n : kMainInds) mainInd->addAction(n, this, [this, n] { mApplyIndicator(n); });
    QMenu* assInd = pmRight->addMenu(QStringLiteral("副图指标"));
    for (const QString& n : kAssInds)
        assInd->addAction(n == QLatin1String("VOL") ? QStringLiteral("成交量") : n, this, [this, n] { mApplyIndicator(n); });
    pmRight->addMenu(pmCQ)->setText(QStringLiteral("个股复权"));
    QMenu* coord = pmRight->addMenu(QStringLiteral("K线坐标"));
    const QStringList coords = {QStringLiteral("普通坐标"), QStringLiteral("百分比坐标"), QStringLiteral("对数坐标")};
    for (int i = 0; i < 3; ++i) {
        mCoordActions[size_t(i)] = coord->addAction(coords[i], this, [this, i] { mSetCoordProperty(TASGraphCoord(i)); });
        mCoordActions[size_t(i)]->setCheckable(true);
    }
    QMenu* periods = pmRight->addMenu(QStringLiteral("分析周期"));
    for (int code : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
        QAction* a = periods->addAction(kline::periodCaption(code), this, [this, code] {
            if (FChangeKLineTypeEvent) FChangeKLineTypeEvent(code);
        });
        a->setObjectName(QStringLiteral("period%1").arg(code));
    }
    pmRight->addAction(QStringLiteral("股票标记"), this, [this] { if (FDoQuickMenuEvent) FDoQuickMenuEvent(2); });
    actDrawTool = pmRight->addAction(QStringLiteral("画线工具"), this, [this] { mShowDrawTool(); });
    pmRight->addSeparator();
    pmRight->addAction(QStringLiteral("指数叠加"), this, [this] { mDoAddOverly(); });
    pmRight->addAction(QStringLiteral("删除叠加"), this, [this] { mDeleteOverly(); });
}

void TKLineGraphicsFrame::mBeforeFree()
{
    // Closing the pop-up runs OnClosed; stopping the block timer keeps its timeout from opening
    // statistics after this point.
    if (mHistoryZSForm) mHistoryZSForm->close();
    TimerBlock->stop();
    delete mInterStaticsFrame;
    // Settings and drawings are saved only in the normal style, matching mLoadSettings.
    if (mFrameStyle == fsNormal) {
        mSaveSettings();
        mSaveDrawings();
    }
    if (mDrawToolForm) delete mDrawToolForm.data();
    mDOTool.mResetDODoc(QString(), mKLineType);
    mCQKLDataAry.clear();
    // The panes drop their view data because the bars it points at were cleared.
    for (auto& p : mASGraphics)
        if (p) p->mSetViewData(nullptr);
}

void TKLineGraphicsFrame::OnShow() { DoResize(); }

void TKLineGraphicsFrame::OnHide()
{
    hideBarHint();
}

// --- geometry -----------------------------------------------------------------------

void TKLineGraphicsFrame::mResetGeometry()
{
    int screen = gScreenWidth;
    if (screen <= 0) {
        const QScreen* s = QGuiApplication::primaryScreen();
        screen = s ? s->geometry().width() : 1920;
    }
    const int pk = DataService() ? DataService()->mDocs().mReadPanelWidth().miWidth : TPanelWidthSettings::kDefault;
    miRefWidth = referenceWidth(screen, pk);
    miZoomLevel = kInitialZoomLevel;
    applyLevel(mGeometry, miZoomLevel);
    miVisibleBars = visibleBars(mGeometry, miRefWidth, true);
    // The visible bars are centred in the reference width: with width 1000, space 6, offset 2 and
    // 100 bars, (1000 - 8*99 - 6) / 2 = 101; never below 0.
    mGeometry.msBarStart = float(std::max(0.0, (miRefWidth - (double(mGeometry.msBarSpace) + mGeometry.msBarOffset) *
                                                                 (miVisibleBars - 1) - mGeometry.msBarSpace) / 2));
    mGeometry.miBarIndex = -1;
    // The zoom scale is set only once the centre panel exists.
    if (pnlCenter) mGeometry.msZoomScale = zoomScale(pnlCenter->width(), miRefWidth);
}

void TKLineGraphicsFrame::DoResize()
{
    if (!pnlCenter) return;
    const int w = width(), h = height();
    const bool normal = mFrameStyle == fsNormal;
    const int top = normal ? kTopHeight : 0;
    const int bottom = normal ? kButtonsHeight : 0;
    pnlTop->setGeometry(0, 0, w, kTopHeight);
    // The centre takes what remains after the top bar, time axis and buttons, never less than 0.
    const int centreH = std::max(0, h - top - kTimeHeight - bottom);
    pnlCenter->setGeometry(0, top, w, centreH);
    mTimeWidget->setGeometry(0, top + centreH, w, kTimeHeight);
    mASBtnControl->setGeometry(0, h - kButtonsHeight, w, kButtonsHeight);
    mGeometry.msZoomScale = zoomScale(w, miRefWidth);
    layoutPanes();
    hideCross();
    mRedrawAll(true);
}

void TKLineGraphicsFrame::layoutPanes()
{
    const int w = pnlCenter->width();
    // kview::layoutPanes gives each pane's top and height from the centre height, the sub-panes'
    // visibility and their saved shares.
    const TPaneLayout L = kview::layoutPanes(pnlCenter->height(), mPaneVisible[1], mPaneVisible[2],
                                             mFloatHeight[0], mFloatHeight[1]);
    for (int i = 0; i < 3; ++i) {
        TASPaneWidget* pw = mPaneWidgets[size_t(i)];
        const bool vis = i == 0 || mPaneVisible[size_t(i)];
        pw->setVisible(vis);
        if (!vis) continue;
        pw->setGeometry(0, L.top[size_t(i)], w, L.height[size_t(i)]);
        // A pane's graphics get a height of at least 1 pixel.
        mASGraphics[size_t(i)]->SetSize(w, std::max(1, L.height[size_t(i)]));
    }
    for (int i = 0; i < 2; ++i) {
        TASSplitter* s = mASSplitter[size_t(i)];
        // A splitter shows only when the layout gives it a top of 0 or more.
        s->setVisible(L.splitterTop[size_t(i)] >= 0);
        if (L.splitterTop[size_t(i)] >= 0) s->setGeometry(0, L.splitterTop[size_t(i)], w, kSplitterHeight);
    }
    mASTimeGraphics->SetSize(w, kTimeHeight);
    // The crosshair, left label and info panel are raised back over the re-laid panes.
    for (QWidget* wdg : {static_cast<QWidget*>(shpV), static_cast<QWidget*>(shpH), static_cast<QWidget*>(PnlLeft),
                         static_cast<QWidget*>(mASInfoGraphics)})
        wdg->raise();
}

void TKLineGraphicsFrame::onSplitterDrag(int AIndex, int ADy)
{
    // Splitter 0 sits above pane 1, splitter 1 above pane 2: dragging it up
    // makes the pane below taller.
    const int h = pnlCenter->height();
    if (h <= 0) return;
    const int pane = AIndex + 1;
    const int cur = mPaneWidgets[size_t(pane)]->height();
    // With h=600, dragging the splitter 30 pixels up over a 150-pixel pane gives 180 and a share
    // of 0.3; the height stays within 20 and h-40.
    const int want = std::clamp(cur - ADy, 20, h - 40);
    mFloatHeight[size_t(AIndex)] = double(want) / h;
    layoutPanes();
    mRedrawAll(false);
}

int TKLineGraphicsFrame::mBarX(int ARel) const
{
    return int(std::lround(mASGraphics[0]->mIdx2X(ARel)));
}

int TKLineGraphicsFrame::mPaneAt(const QPoint& APos) const
{
    for (int i = 0; i < 3; ++i) {
        const TASPaneWidget* pw = mPaneWidgets[size_t(i)];
        // The first visible pane containing the point wins; -1 means splitters or empty space.
        if (pw->isVisibleTo(pnlCenter) && pw->geometry().contains(APos)) return i;
    }
    return -1;
}

// --- overlays ------------------------------------------------------------------------

void TKLineGraphicsFrame::mDoAddOverly()
{
    // Only three overlay slots are for chosen securities.
    if (mOverlyCount >= 3) {
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("目前已有三个商品叠加，请删除一个后再叠加！"),
                                           QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->setObjectName(QStringLiteral("OverlyFullHint"));
        hint->show();
        return;
    }
    if (!Services().mPickSecurity) return;
    if (TCommodity* c = Services().mPickSecurity(this, QStringLiteral("指数叠加"))) mAddOverly(c);
}

bool TKLineGraphicsFrame::mAddOverly(TCommodity* ACommodity)
{
    // Null, the view's own security and a security already overlaid are refused; the first empty
    // of the three slots is used.
    if (!ACommodity || ACommodity == mCommodity) return false;
    int slot = -1;
    for (int i = 0; i < 3; ++i) {
        if (mOverlyCommodities[size_t(i)] == ACommodity) return false;
        if (!mOverlyCommodities[size_t(i)] && slot < 0) slot = i;
    }
    if (slot < 0) return false;
    mOverlyCommodities[size_t(slot)] = ACommodity;
    mOverlyCQKLDataAry[size_t(slot)] = kline::adjustedBars(*ACommodity, mKLineType, mCQTag);
    mASGraphics[0]->mAddOverlyKLine(slot);
    ++mOverlyCount;
    mbOverlying = true;
    viewData();
    if (FAddOverlyCommodityEvent) FAddOverlyCommodityEvent(slot);
    mRedrawAll(true);
    return true;
}

void TKLineGraphicsFrame::mDeleteOverly()
{
    // Only the three chosen slots are cleared; slot 3 keeps the market index.
    for (int i = 0; i < 3; ++i) {
        mOverlyCommodities[size_t(i)] = nullptr;
        mOverlyCQKLDataAry[size_t(i)].clear();
    }
    mASGraphics[0]->mDelAllOverlyKLine();
    mOverlyCount = 0;
    mbOverlying = false;
    mRedrawAll(true);
}

// --- history pop-up ---------------------------------------------------------------------

void TKLineGraphicsFrame::mShowHistory()
{
    if (!mCommodity || mKLineType != kline::kPeriodDay || mGeometry.miBarIndex < 0) return;
    const int bar = mRel2Abs(mGeometry.miBarIndex);
    const int bars = int(mCQKLDataAry.size());
    if (bar < 0 || bar >= bars) return;
    const TKLineInfo& b = mCQKLDataAry[size_t(bar)];
    // With no exchange info the market date is 0.
    const uint32_t marketDate = mCommodity->ExcInfo() ? mCommodity->ExcInfo()->mcDate : 0;
    const int offset = historyDayOffset(bar, bars, mCQKLDataAry.back().mTime, marketDate);
    // Reference close: the previous bar's, ex-rights adjusted when an event
    // falls on the day.
    double ref = bar > 0 ? mCQKLDataAry[size_t(bar - 1)].msClose : b.msOpen;
    for (const TPower& p : mCommodity->mpCommPower.mpPower)
        if (dayOf(p.mDate) == dayOf(b.mTime)) {
            const double div = 1.0 + p.msGive + p.msPei;
            // Ex-rights adjustment: ref 10, profit 0.5, 0.1 rights at 5 and 0.2 bonus give (10 -
            // 0.5 + 0.5) / 1.3 = 7.69; a non-positive divisor leaves ref unchanged.
            if (div > 0) ref = (ref - p.msProfit + double(p.msPeiPrice) * p.msPei) / div;
        }
    if (!mHistoryZSForm) {
        mHistoryZSForm = new THistoryZSForm(this);
        // OnClosed is set once, when the form is created, and turns the mouse hook back on.
        mHistoryZSForm->OnClosed = [this] {
            mHistoryShown = nullptr;
            if (mActiveMouseHook) mActiveMouseHook(true);
        };
    }
    mHistoryZSForm->setWindowTitle(historyCaption(mCommodity->mstrName(), b.mTime));
    // The bar, reference close and day offset travel with the form as dynamic properties.
    mHistoryZSForm->setProperty("bar", bar);
    mHistoryZSForm->setProperty("refClose", ref);
    mHistoryZSForm->setProperty("offset", offset);
    mHistoryZSForm->NoDataLabel()->hide();
    // The mouse hook is off while the pop-up shows; OnClosed turns it back on.
    if (mActiveMouseHook) mActiveMouseHook(false);
    mHistoryZSForm->show();
    mHistoryZSForm->raise();
    // The day is asked for by the security's full code and its day offset.
    if (DataService()) DataService()->mAskHistoryZSInfo(mCommodity->mstrFullCode(), offset);
}

// --- the rest of the contract -------------------------------------------------------------

void TKLineGraphicsFrame::mControlBringFront()
{
    for (QWidget* w : {static_cast<QWidget*>(mASInfoGraphics), static_cast<QWidget*>(mMouseAsInfoGraphics),
                       static_cast<QWidget*>(mCQInfoGraphics)})
        w->raise();
}

// The left crosshair label is reset to the scale width and label height.
void TKLineGraphicsFrame::ResetLeftLabelWidth() { PnlLeft->resize(kScaleWidth, kLabelHeight); }
