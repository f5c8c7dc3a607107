#include "charts/kline/view/KLineGraphicsFrame.h"

#include "model/KLinePeriod.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/ASButtonsControl.h"
#include "charts/kline/view/KLineViewParts.h"
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/dialogs/QxFonts.h"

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

using namespace kview;

namespace {

constexpr int kTopHeight = 22;
constexpr int kTimeHeight = 18;
constexpr int kButtonsHeight = 20;
constexpr int kLabelHeight = 16;

TZBInterface* gEngine = nullptr;
std::unique_ptr<TZBInterface> gOwnEngine;
TKLineGraphicsFrame::TOverlyPicker gPicker;
int gScreenWidth = 0;

const QStringList kMainInds = {QStringLiteral("MA"), QStringLiteral("BOLL"), QStringLiteral("BBI")};
const QStringList kAssInds = {QStringLiteral("VOL"), QStringLiteral("MACD"), QStringLiteral("KDJ"),
                              QStringLiteral("RSI"), QStringLiteral("BRAR"), QStringLiteral("DMI"),
                              QStringLiteral("CCI"), QStringLiteral("OBV"), QStringLiteral("CR"),
                              QStringLiteral("PSY"), QStringLiteral("KD"),  QStringLiteral("DMA")};
const QString kCandles = QStringLiteral("KLINE");
const QString kRestore = QStringLiteral("恢复默认");

QString cqCaption(TCQType t)
{
    switch (t) {
    case ctFront: return QStringLiteral("前复权");
    case ctBack: return QStringLiteral("后复权");
    default: return QStringLiteral("不复权");
    }
}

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

void setLabelColour(QLabel* l, const QColor& fg)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fg);
    l->setPalette(pal);
}

TDateTime dayOf(TDateTime t) { return std::floor(t); }

// Period code of a period label's caption; -1 for the others.
int periodOfCaption(const QString& c)
{
    for (int code = 0; code <= kline::kPeriodMonth; ++code)
        if (kline::isValidPeriod(code) && kline::periodCaption(code) == c) return code;
    return -1;
}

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
    if (OnClosed) OnClosed();
    QWidget::closeEvent(e);
}

void THistoryZSForm::resizeEvent(QResizeEvent*)
{
    mTrend->setGeometry(rect());
    lblNoData->setGeometry(rect());
}

// ---------------------------------------------------------------------------
// The view

void TKLineGraphicsFrame::SetIndEngine(TZBInterface* AEngine)
{
    gEngine = AEngine;
    TAnalysisGraphics::mSetSharedIndEngine(AEngine);
}

void TKLineGraphicsFrame::SetOverlyPicker(TOverlyPicker APicker) { gPicker = std::move(APicker); }
void TKLineGraphicsFrame::SetScreenWidth(int AWidth) { gScreenWidth = AWidth; }

TKLineGraphicsFrame::TKLineGraphicsFrame(QWidget* AOwner, TFrameStyle AFrameStyle)
    : TQxBaseFrame(AOwner), mFrameStyle(AFrameStyle)
{
    meType = ctKLineGraphics;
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
    if (mHistoryZSForm) delete mHistoryZSForm.data();
}

TASViewData& TKLineGraphicsFrame::viewData()
{
    mViewData.mBars = &mCQKLDataAry;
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
        mASGraphics[size_t(i)] = std::make_unique<TAnalysisGraphics>(DataService(), i == 0);
        mASGraphics[size_t(i)]->mOwerFrameStyle = mFrameStyle;
        mASGraphics[size_t(i)]->mSetViewData(&viewData());
        mASGraphics[size_t(i)]->mOnClose = [this](TAnalysisGraphics* p) { mPaneClosed(p); };
    }
    if (!mASGraphics[0]->mIndEngine()) {
        // Nobody set the engine: load the catalogue beside the program.
        const QString path = DataService() ? DataService()->mPath(QStringLiteral("Formula/indicator.xml"))
                                           : TZBInterface::mDefaultPath();
        gOwnEngine = std::make_unique<TZBInterface>(path);
        SetIndEngine(gOwnEngine.get());
    }
    mASGraphics[0]->mOnMarketIndex = [this](const QString& code) {
        TCommodity* c = DataService() ? DataService()->mRegistry().mGetCommByCode(code) : nullptr;
        if (c && mOverlyCommodities[3] != c) {
            mOverlyCommodities[3] = c;
            mOverlyCQKLDataAry[3] = kline::adjustedBars(*c, mKLineType, mCQTag);
            viewData();
            if (FAddOverlyCommodityEvent) FAddOverlyCommodityEvent(3);
        }
    };
    mASTimeGraphics = std::make_unique<TASTimeGraphics>(DataService());
    mASTimeGraphics->mSetViewData(&viewData());
    mASTimeGraphics->mLinkGph = mASGraphics[0].get();
    mASTimeGraphics->mMouseDragEvent = [this](int dx) {
        const double p = mGeometry.pitch();
        const int bars = int(dx / p);
        if (bars != 0) mSetFirstDrawn(mGeometry.miFirstBar - bars);
    };
    mResetGeometry();
    buildControls();
    buildMenus();
    // Default indicators, replaced by the settings of the normal page.
    mRestoreDefaultInd();
    mASGraphics[2]->mAddIndInGph(ditComm, QStringLiteral("MACD"));
    if (mFrameStyle == fsNormal) mLoadSettings();
    mRefreshCustomIndex(false);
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
    lblDraw = makeLabel(pnlTop, QStringLiteral("画线"), QColor(0x70, 0x70, 0x70));
    lblHideInd = makeLabel(pnlTop, QStringLiteral("隐藏指标线"), QColor(0xF5, 0x9C, 0x00));
    for (QLabel* l : {lblCQ, lblOverly, lblDraw, lblHideInd}) {
        l->setCursor(Qt::PointingHandCursor);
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
    for (int i = 0; i < 3; ++i) mPaneWidgets[size_t(i)] = new TASPaneWidget(pnlCenter, this, i);
    for (int i = 0; i < 2; ++i) mASSplitter[size_t(i)] = new TASSplitter(pnlCenter, this, i);
    mTimeWidget = new TASTimeWidget(this, this);
    mASBtnControl = new TASButtonsControl(this);
    mASBtnControl->OnButtonClick = [this](TASButton* b) {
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
    TimerHint->setInterval(500);
    connect(TimerHint, &QTimer::timeout, this, [this] { showBarHint(); });
}

void TKLineGraphicsFrame::buildMenus()
{
    pmSelect = new QMenu(this);
    actZoomSelect = pmSelect->addAction(QStringLiteral("放大"), this, [this] { mZoomToSelection(); });
    // The interval statistics window comes later; the entry is shown.
    actInterStat = pmSelect->addAction(QStringLiteral("区间统计"));
    actInterStat->setEnabled(false);
    connect(pmSelect, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!actZoomSelect->property("chosen").toBool()) mClearAllSelect();
            actZoomSelect->setProperty("chosen", false);
        });
    });
    connect(actZoomSelect, &QAction::triggered, this, [this] { actZoomSelect->setProperty("chosen", true); });

    pmCQ = new QMenu(this);
    for (int i = 0; i < 3; ++i) {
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
    // The drawing tools have their own issue; the entry is shown disabled.
    pmRight->addAction(QStringLiteral("画线工具"))->setEnabled(false);
    pmRight->addSeparator();
    pmRight->addAction(QStringLiteral("指数叠加"), this, [this] { mDoAddOverly(); });
    pmRight->addAction(QStringLiteral("删除叠加"), this, [this] { mDeleteOverly(); });
}

void TKLineGraphicsFrame::mBeforeFree()
{
    if (mHistoryZSForm) mHistoryZSForm->close();
    if (mFrameStyle == fsNormal) mSaveSettings();
    mCQKLDataAry.clear();
    for (auto& p : mASGraphics)
        if (p) p->mSetViewData(nullptr);
}

void TKLineGraphicsFrame::OnShow() { DoResize(); }

void TKLineGraphicsFrame::OnHide()
{
    TimerHint->stop();
    mMouseAsInfoGraphics->hide();
}

// --- geometry -----------------------------------------------------------------------

void TKLineGraphicsFrame::mResetGeometry()
{
    int screen = gScreenWidth;
    if (screen <= 0) {
        const QScreen* s = QGuiApplication::primaryScreen();
        screen = s ? s->geometry().width() : 1920;
    }
    int pk = kDefaultPKWidth;
    if (DataService()) pk = panelWidth(DataService()->mDocs().GetUINode().attribute(QStringLiteral("PKWidth")));
    miRefWidth = referenceWidth(screen, pk);
    miZoomLevel = kInitialZoomLevel;
    applyLevel(mGeometry, miZoomLevel);
    miVisibleBars = visibleBars(mGeometry, miRefWidth, true);
    mGeometry.msBarStart = float(std::max(0.0, (miRefWidth - (double(mGeometry.msBarSpace) + mGeometry.msBarOffset) *
                                                                 (miVisibleBars - 1) - mGeometry.msBarSpace) / 2));
    mGeometry.miBarIndex = -1;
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
    const TPaneLayout L = kview::layoutPanes(pnlCenter->height(), mPaneVisible[1], mPaneVisible[2],
                                             mFloatHeight[0], mFloatHeight[1]);
    for (int i = 0; i < 3; ++i) {
        TASPaneWidget* pw = mPaneWidgets[size_t(i)];
        const bool vis = i == 0 || mPaneVisible[size_t(i)];
        pw->setVisible(vis);
        if (!vis) continue;
        pw->setGeometry(0, L.top[size_t(i)], w, L.height[size_t(i)]);
        mASGraphics[size_t(i)]->SetSize(w, std::max(1, L.height[size_t(i)]));
    }
    for (int i = 0; i < 2; ++i) {
        TASSplitter* s = mASSplitter[size_t(i)];
        s->setVisible(L.splitterTop[size_t(i)] >= 0);
        if (L.splitterTop[size_t(i)] >= 0) s->setGeometry(0, L.splitterTop[size_t(i)], w, kSplitterHeight);
    }
    mASTimeGraphics->SetSize(w, kTimeHeight);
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
        if (pw->isVisibleTo(pnlCenter) && pw->geometry().contains(APos)) return i;
    }
    return -1;
}

// --- data ---------------------------------------------------------------------------

QList<TCommodity*> TKLineGraphicsFrame::mOverlyList() const
{
    QList<TCommodity*> out;
    for (int i = 0; i < 3; ++i)
        if (TCommodity* c = mOverlyCommodities[size_t(i)]) out.append(c);
    return out;
}

bool TKLineGraphicsFrame::mDataComplete() const
{
    return mCommodity && kline::seriesState(*mCommodity, mKLineType).complete;
}

void TKLineGraphicsFrame::issue(const QList<kline::TKLineRequest>& ARequests)
{
    TDataService* ds = DataService();
    if (!ds) return;
    for (const kline::TKLineRequest& r : ARequests) ds->mAskKLineInfo(r.code, r.period, 0, r.kind, r.count, r.anchor);
}

void TKLineGraphicsFrame::mRecalcBars()
{
    if (!mCommodity) {
        mCQKLDataAry.clear();
        return;
    }
    mCQKLDataAry = kline::adjustedBars(*mCommodity, mKLineType, mCQTag);
    for (size_t i = 0; i < 4; ++i)
        mOverlyCQKLDataAry[i] = mOverlyCommodities[i] ? kline::adjustedBars(*mOverlyCommodities[i], mKLineType, mCQTag)
                                                      : std::vector<TKLineInfo>{};
}

void TKLineGraphicsFrame::mSetFirstDrawn(int AFirst)
{
    const int bars = int(mCQKLDataAry.size());
    mGeometry.miFirstBar = std::clamp(AFirst, 0, std::max(0, bars - 1));
    mGeometry.miDrawnBars = drawnBars(bars, mGeometry.miFirstBar, miVisibleBars);
    if (mGeometry.miBarIndex >= mGeometry.miDrawnBars) mGeometry.miBarIndex = mGeometry.miDrawnBars - 1;
    if (mCommodity) mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    mRedrawAll(false);
    if (mGeometry.miBarIndex >= 0) placeCross();
}

void TKLineGraphicsFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    mstrCode = Value ? Value->mstrFullCode() : QString();
    TimerHint->stop();
    mMouseAsInfoGraphics->hide();
    if (mHistoryZSForm) mHistoryZSForm->close();
    hideCross();
    mClearAllSelect();
    mResetGeometry();
    mbWaitOlder = mbWaitZoom = false;
    for (auto& p : mASGraphics) p->AssignCommodity(Value);
    mASTimeGraphics->AssignCommodity(Value);
    if (Value) mKLineType = kline::effectivePeriod(mKLineType, Value->Has240Min());
    // "240分钟" only for securities with such bars.
    mPeriodLabels[6]->setVisible(!Value || Value->Has240Min());
    updatePeriodLabels();
    // Without market volume the VOL pane is closed and its button hidden.
    const bool hasVol = !Value || Value->HasMarketVOL();
    if (!hasVol) {
        for (int i = 1; i < 3; ++i)
            if (mASGraphics[size_t(i)]->mHasInd(QStringLiteral("VOL"))) {
                mASGraphics[size_t(i)]->mRmvInd(QStringLiteral("VOL"));
                if (mASGraphics[size_t(i)]->mIndCount() == 0) mPaneVisible[size_t(i)] = false;
            }
        mASBtnControl->mDisVisibleButton(QStringLiteral("VOL"));
    } else {
        mASBtnControl->mVisibleButton(QStringLiteral("VOL"));
    }
    mRecalcBars();
    mGeometry.miFirstBar = std::max(0, int(mCQKLDataAry.size()) - miVisibleBars);
    mGeometry.miDrawnBars = drawnBars(int(mCQKLDataAry.size()), mGeometry.miFirstBar, miVisibleBars);
    updateButtons();
    if (pnlCenter->width() > 0) {
        layoutPanes();
        mRedrawAll(true);
    }
}

void TKLineGraphicsFrame::mSetKLineType(int AType)
{
    if (!kline::isValidPeriod(AType)) return;
    if (mCommodity) AType = kline::effectivePeriod(AType, mCommodity->Has240Min());
    mKLineType = AType;
    hideCross();
    mClearAllSelect();
    mbWaitOlder = mbWaitZoom = false;
    updatePeriodLabels();
    mRecalcBars();
    mSetFirstDrawn(int(mCQKLDataAry.size()) - miVisibleBars);
    mRedrawAll(true);
}

void TKLineGraphicsFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    // The pop-up of the newest day follows the newest bar.
    if (!mHistoryZSForm || !mHistoryShown || ACommodity != mCommodity || mCQKLDataAry.empty()) return;
    if (mHistoryZSForm->property("bar").toInt() != int(mCQKLDataAry.size()) - 1) return;
    const TKLineInfo& b = mCQKLDataAry.back();
    mHistoryShown->set_msHigh(b.msHigh);
    mHistoryShown->set_msLow(b.msLow);
    mHistoryShown->set_msNew(b.msClose);
    mHistoryZSForm->mShowDay(mHistoryShown, true);
}

void TKLineGraphicsFrame::mDispKLineInfo(TCommodity* ACommodity, TKLineReqTpye AReturnType)
{
    if (!ACommodity || !mCommodity) return;
    int overlay = -1;
    for (int i = 0; i < 4; ++i)
        if (mOverlyCommodities[size_t(i)] == ACommodity && ACommodity != mCommodity) overlay = i;
    if (overlay >= 0) {
        mOverlyCQKLDataAry[size_t(overlay)] = kline::adjustedBars(*ACommodity, mKLineType, mCQTag);
        viewData();
        mRedrawAll(true);
        return;
    }
    if (ACommodity != mCommodity) return;
    const int before = int(mCQKLDataAry.size());
    mRecalcBars();
    kline::TKLineViewState s;
    s.bars = int(mCQKLDataAry.size());
    s.barsBefore = before;
    s.firstDrawn = mGeometry.miFirstBar;
    s.visibleBars = miVisibleBars;
    s.crosshair = mGeometry.miBarIndex >= 0;
    s.lastBlock = AReturnType == krtBlock && miBlockAskCount > 0 && --miBlockAskCount == 0;
    const kline::TKLineAnswerAction a = kline::onAnswer(AReturnType, s);
    if (AReturnType == krtMove) mbWaitOlder = false;
    if (AReturnType == krtZoom) mbWaitZoom = false;
    if (AReturnType == krtOverly || AReturnType == krtBlock) {
        mRedrawAll(true);
        return;
    }
    mGeometry.miFirstBar = a.firstDrawn;
    mGeometry.miDrawnBars = drawnBars(s.bars, a.firstDrawn, miVisibleBars);
    if (mGeometry.miBarIndex >= mGeometry.miDrawnBars) mGeometry.miBarIndex = mGeometry.miDrawnBars - 1;
    mCommodity->KLineDrawedIndex[size_t(mKLineType)] = a.firstDrawn;
    mRedrawAll(true);
    if (mGeometry.miBarIndex >= 0) placeCross();
}

void TKLineGraphicsFrame::mDispHistoryTrendInfo(TCommodity* ACopy, bool AHasReturn)
{
    if (!mHistoryZSForm || !ACopy) return;
    const int bar = mHistoryZSForm->property("bar").toInt();
    if (bar >= 0 && bar < int(mCQKLDataAry.size())) {
        const TKLineInfo& b = mCQKLDataAry[size_t(bar)];
        ACopy->set_msOpen(b.msOpen);
        ACopy->set_msHigh(b.msHigh);
        ACopy->set_msLow(b.msLow);
        ACopy->set_msNew(b.msClose);
        ACopy->set_msLastClose(float(mHistoryZSForm->property("refClose").toDouble()));
    }
    mHistoryShown = AHasReturn ? ACopy : nullptr;
    mHistoryZSForm->mShowDay(ACopy, AHasReturn);
}

// --- drawing ------------------------------------------------------------------------

void TKLineGraphicsFrame::mRedrawAll(bool ACalc)
{
    if (!pnlCenter || pnlCenter->width() <= 0) return;
    viewData();
    const int bars = int(mCQKLDataAry.size());
    mGeometry.miFirstBar = std::clamp(mGeometry.miFirstBar, 0, std::max(0, bars - 1));
    mGeometry.miDrawnBars = drawnBars(bars, mGeometry.miFirstBar, miVisibleBars);
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !mPaneVisible[size_t(i)]) continue;
        TAnalysisGraphics* p = mASGraphics[size_t(i)].get();
        p->mCoordProperty = i == 0 ? mCoordProperty : cordEqual;
        if (ACalc) p->mCalcBeforeDraw();
        else p->mScaleBeforeDraw(false);
        p->mDraw();
        mPaneWidgets[size_t(i)]->update();
    }
    mASTimeGraphics->mDraw();
    mTimeWidget->update();
    updateInfoPanel();
    emit klineRedrawn();
    if (FCallCalcCMAnalysisEvent) FCallCalcCMAnalysisEvent(this, mGeometry.miFirstBar + mGeometry.miDrawnBars - 1, 0);
}

void TKLineGraphicsFrame::mRedrawTitles()
{
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !mPaneVisible[size_t(i)]) continue;
        mASGraphics[size_t(i)]->mDrawTitle();
        mPaneWidgets[size_t(i)]->update();
    }
    updateInfoPanel();
}

void TKLineGraphicsFrame::updatePeriodLabels()
{
    for (int i = 0; i < mPeriodLabels.size(); ++i) {
        QLabel* l = mPeriodLabels[i];
        const int code = periodOfCaption(l->text());
        const bool periodLabel = i >= 1 && i <= 9;
        const bool current = periodLabel && code == mKLineType;
        QFont f = l->font();
        f.setUnderline(current);
        l->setFont(f);
        setLabelColour(l, current ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC3, 0xC3, 0xC3));
    }
}

void TKLineGraphicsFrame::updateCQCaption()
{
    if (lblCQ) lblCQ->setText(cqCaption(mCQTag));
    for (int i = 0; i < 3; ++i) {
        if (mCQActions[size_t(i)]) mCQActions[size_t(i)]->setChecked(int(mCQTag) == i);
        if (mCoordActions[size_t(i)]) mCoordActions[size_t(i)]->setChecked(int(mCoordProperty) == i);
    }
    if (lblHideInd) lblHideInd->setText(mIsHideInd ? QStringLiteral("显示指标线") : QStringLiteral("隐藏指标线"));
}

// --- crosshair ----------------------------------------------------------------------

void TKLineGraphicsFrame::mSetCrossBar(int ARel)
{
    if (ARel < 0 || ARel >= mGeometry.miDrawnBars) {
        hideCross();
        mRedrawTitles();
        return;
    }
    mGeometry.miBarIndex = ARel;
    mbShowLines = true;
    // From the keyboard the horizontal line sits on the close.
    const TKLineInfo& b = mCQKLDataAry[size_t(mRel2Abs(ARel))];
    const TAnalysisGraphics* main = mASGraphics[0].get();
    mLastCentrePos = QPoint(mBarX(ARel), int(std::lround(main->mVal2Y(b.msClose))));
    PnlLeft->setProperty("value", double(b.msClose));
    placeCross();
    mRedrawTitles();
}

void TKLineGraphicsFrame::placeCross()
{
    const int rel = mGeometry.miBarIndex;
    if (rel < 0 || rel >= mGeometry.miDrawnBars) {
        hideCross();
        return;
    }
    if (!bSetRoundPanel) {
        // Rounded corners for the label panels, once.
        for (QLabel* l : {PnlLeft, pnlBottom}) {
            l->resize(l == PnlLeft ? kScaleWidth : 80, kLabelHeight);
            QPainterPath path;
            path.addRoundedRect(QRectF(l->rect()), 5, 5);
            l->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
        bSetRoundPanel = true;
    }
    const int x = mBarX(rel);
    shpV->setGeometry(x, 0, 1, pnlCenter->height());
    const int y = std::clamp(mLastCentrePos.y(), 0, std::max(0, pnlCenter->height() - 1));
    shpH->setGeometry(kScaleWidth + 1, y, std::max(0, pnlCenter->width() - kScaleWidth - 1), 1);
    // Price at the pointer in the pane under it (the main pane from keys).
    const int pane = std::max(0, mPaneAt(QPoint(x, y)));
    const TASPaneWidget* pw = mPaneWidgets[size_t(pane)];
    const double v = mASGraphics[size_t(pane)]->mY2Val(y - pw->y());
    const int prec = mCommodity ? mCommodity->mbyPrec() : 2;
    PnlLeft->setText(pane == 0 ? QString::number(v, 'f', prec) : QString::number(v, 'f', 2));
    PnlLeft->setGeometry(0, std::clamp(y - kLabelHeight / 2, 0, std::max(0, pnlCenter->height() - kLabelHeight)),
                         kScaleWidth, kLabelHeight);
    const int abs = mRel2Abs(rel);
    pnlBottom->setText(abs < int(mCQKLDataAry.size()) ? barTimeText(&mCQKLDataAry[size_t(abs)], mKLineType)
                                                      : barTimeText(nullptr, mKLineType));
    const int bx = std::clamp(x - 40, 0, std::max(0, width() - 80));
    pnlBottom->setGeometry(bx, mTimeWidget->y() + 1, 80, kLabelHeight);
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(pnlBottom)}) {
        w->show();
        w->raise();
    }
    mASInfoGraphics->show();
    mASInfoGraphics->raise();
    updateInfoPanel();
}

void TKLineGraphicsFrame::hideCross()
{
    mGeometry.miBarIndex = -1;
    mbShowLines = false;
    if (!shpV) return;
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(pnlBottom),
                       static_cast<QWidget*>(mASInfoGraphics), static_cast<QWidget*>(mCQInfoGraphics),
                       static_cast<QWidget*>(mMineHint)})
        w->hide();
}

void TKLineGraphicsFrame::updateInfoPanel()
{
    if (!mASInfoGraphics) return;
    const int abs = mGeometry.miBarIndex >= 0 ? mRel2Abs(mGeometry.miBarIndex) : -1;
    mASInfoGraphics->mSetBar(mCommodity, mCQKLDataAry, abs, mKLineType);
    const TASPaneWidget* main = mPaneWidgets[0];
    mASInfoGraphics->move(kScaleWidth + 2, main->y() + kchart::kTitleHeight + 12);
}

// --- pointer ------------------------------------------------------------------------

void TKLineGraphicsFrame::onPaneMouseMove(int APane, const QPoint& ACenterPos, Qt::MouseButtons AButtons)
{
    if (mFrameStyle != fsNormal || !mCommodity || mCommodity->mbIsRansom()) return;
    if (mASInfoGraphics->isVisible() && mASInfoGraphics->geometry().contains(ACenterPos)) return;
    TAnalysisGraphics* pane = APane >= 0 ? mASGraphics[size_t(APane)].get() : nullptr;
    const QPoint pp = APane >= 0 ? ACenterPos - mPaneWidgets[size_t(APane)]->pos() : QPoint();
    if (AButtons & Qt::LeftButton) {
        // Dragging across bars selects them.
        if (!mbLeftMouseDown || APane < 0) return;
        if (std::abs(ACenterPos.x() - mnStartX) > 3) mbSelectKLine = true;
        if (mbSelectKLine) {
            const int rel = pane->mXY2Nearest(pp);
            if (rel >= 0) mSelectBars(mSelectBeginIndex, rel);
        }
        return;
    }
    if (AButtons != Qt::NoButton) return;
    FCurAnaGraphicsTag = APane;
    if (!pane) {
        hideCross();
        mRedrawTitles();
        return;
    }
    const int rel = pane->mXY2Nearest(pp);
    if (rel < 0) {
        hideCross();
        mRedrawTitles();
        return;
    }
    mLastCentrePos = ACenterPos;
    mGeometry.miBarIndex = rel;
    mbShowLines = true;
    placeCross();
    mRedrawTitles();

    // Ex-rights and mine strips of the main pane.
    mCQInfoGraphics->hide();
    mMineHint->hide();
    if (APane == 0) {
        for (const TPowerPoint& pt : pane->maDrawedCQInfo)
            if (pt.mRect.contains(pp)) {
                mCQInfoGraphics->setText(cqHintLines(pt.mPower).join(QLatin1Char('\n')));
                mCQInfoGraphics->adjustSize();
                mCQInfoGraphics->move(std::min(ACenterPos.x() + 8, pnlCenter->width() - mCQInfoGraphics->width()),
                                      std::max(0, ACenterPos.y() - mCQInfoGraphics->height() - 4));
                mCQInfoGraphics->show();
                mCQInfoGraphics->raise();
            }
        for (const TMinePoint& mp : pane->mMinePoints)
            if (mp.mRect.contains(pp)) {
                QStringList lines;
                const TInfoMines* day = mp.miMineIndex >= 0 && mp.miMineIndex < int(mCommodity->mHistoryMines.size())
                                            ? &mCommodity->mHistoryMines[size_t(mp.miMineIndex)]
                                            : &mCommodity->mCurrentMines;
                for (const TSingalInfoMine& m : day->mMines) lines << m.mTitle;
                mMineHint->setText(lines.join(QLatin1Char('\n')));
                mMineHint->adjustSize();
                mMineHint->move(std::min(ACenterPos.x() + 8, pnlCenter->width() - mMineHint->width()), ACenterPos.y() + 12);
                mMineHint->show();
                mMineHint->raise();
            }
    }
    // The floating bar hint after a rest of the pointer.
    mMouseAsInfoGraphics->hide();
    miHintBar = mRel2Abs(rel);
    mHintPos = ACenterPos;
    TimerHint->start();
}

void TKLineGraphicsFrame::showBarHint()
{
    if (mFrameStyle != fsNormal || miHintBar < 0) return;
    const TKLineInfo* b = miHintBar < int(mCQKLDataAry.size()) ? &mCQKLDataAry[size_t(miHintBar)] : nullptr;
    const int prec = mCommodity ? mCommodity->mbyPrec() : 2;
    auto price = [&](float v) { return b ? QString::number(v, 'f', prec) : QStringLiteral("--"); };
    QStringList lines;
    lines << QStringLiteral("时间 ") + barTimeText(b, mKLineType) << QStringLiteral("开盘 ") + price(b ? b->msOpen : 0)
          << QStringLiteral("最高 ") + price(b ? b->msHigh : 0) << QStringLiteral("最低 ") + price(b ? b->msLow : 0)
          << QStringLiteral("收盘 ") + price(b ? b->msClose : 0)
          << QStringLiteral("总量 ") + (b ? TQxStkASInfoGraphic::mVolText(b->mi64Volume) : QStringLiteral("--"))
          << QStringLiteral("总额 ") + (b ? TQxStkASInfoGraphic::mVolText(b->mi64Amount) : QStringLiteral("--"));
    mMouseAsInfoGraphics->setText(lines.join(QLatin1Char('\n')));
    mMouseAsInfoGraphics->adjustSize();
    const int x = std::min(mHintPos.x() + 12, std::max(0, pnlCenter->width() - mMouseAsInfoGraphics->width()));
    const int y = std::min(mHintPos.y() + 12, std::max(0, pnlCenter->height() - mMouseAsInfoGraphics->height()));
    mMouseAsInfoGraphics->move(x, y);
    mMouseAsInfoGraphics->show();
    mMouseAsInfoGraphics->raise();
}

void TKLineGraphicsFrame::onPaneMouseDown(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton)
{
    if (APane < 0 || !mCommodity) return;
    TAnalysisGraphics* pane = mASGraphics[size_t(APane)].get();
    const QPoint pp = ACenterPos - mPaneWidgets[size_t(APane)]->pos();
    TimerHint->stop();
    mMouseAsInfoGraphics->hide();
    if (!mbHookInput) setFocus(Qt::MouseFocusReason);
    if (AButton != Qt::LeftButton) return;
    if (pane->mClickTitle(pp)) return;
    mClearAllSelect();
    mbLeftMouseDown = true;
    mbSelectKLine = false;
    mnStartX = ACenterPos.x();
    mSelectBeginIndex = pane->mXY2Nearest(pp);
    mSelectEndIndex = -1;
    FCurAnaGraphicsTag = APane;
}

void TKLineGraphicsFrame::onPaneMouseUp(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton)
{
    const QPoint global = pnlCenter->mapToGlobal(ACenterPos);
    if (AButton == Qt::RightButton) {
        if (APane >= 0 && mFrameStyle == fsNormal) pmRight->popup(global);
        return;
    }
    if (AButton != Qt::LeftButton) return;
    const bool dragged = mbLeftMouseDown && mbSelectKLine;
    mbLeftMouseDown = false;
    mbSelectKLine = false;
    if (dragged && mSelectBeginIndex >= 0 && mSelectEndIndex >= 0) {
        actZoomSelect->setEnabled(miVisibleBars > kMinZoomToBars);
        pmSelect->popup(global);
        return;
    }
    if (APane == 0 && mCommodity) {
        const QPoint pp = ACenterPos - mPaneWidgets[0]->pos();
        for (const TMinePoint& mp : mASGraphics[0]->mMinePoints)
            if (mp.mRect.contains(pp)) {
                mShowMineList(mp.miMineIndex, ACenterPos);
                return;
            }
    }
    mMinesListView->hide();
}

void TKLineGraphicsFrame::mShowMineList(int AMineIndex, const QPoint& ACentrePos)
{
    if (!mCommodity) return;
    const TInfoMines* day = AMineIndex >= 0 && AMineIndex < int(mCommodity->mHistoryMines.size())
                                ? &mCommodity->mHistoryMines[size_t(AMineIndex)]
                                : &mCommodity->mCurrentMines;
    QList<TItemContent> rows;
    for (const TSingalInfoMine& m : day->mMines) {
        TItemContent row;
        TSubItem cell;
        cell.miWidth = 100;
        cell.mColor = 0xFFE0E0E0;
        cell.mstrText = m.mTitle;
        row.mSubItems.append(cell);
        row.miSubItemCount = 1;
        rows.append(row);
    }
    if (rows.isEmpty()) {
        mMinesListView->hide();
        return;
    }
    mMinesListView->mSetListItems(rows);
    const int h = int(std::min<qsizetype>(rows.size(), 10)) * 20 + 4;
    const int w = 260;
    mMinesListView->setGeometry(std::clamp(ACentrePos.x() - w / 2, 0, std::max(0, pnlCenter->width() - w)),
                                std::clamp(ACentrePos.y() + 10, 0, std::max(0, pnlCenter->height() - h)), w, h);
    mMinesListView->show();
    mMinesListView->raise();
}

void TKLineGraphicsFrame::onPaneDoubleClick(int APane, const QPoint& ACenterPos)
{
    if (APane < 0 || !mCommodity) return;
    if (mASInfoGraphics->isVisible() && mASInfoGraphics->geometry().contains(ACenterPos)) return;
    TAnalysisGraphics* pane = mASGraphics[size_t(APane)].get();
    const QPoint pp = ACenterPos - mPaneWidgets[size_t(APane)]->pos();
    const int rel = pane->mXY2Nearest(pp);
    if (rel < 0) return;
    mLastCentrePos = ACenterPos;
    mGeometry.miBarIndex = rel;
    placeCross();
    mRedrawTitles();
    if (mKLineType != kline::kPeriodDay || APane != 0) return;
    // On a candle: between its low and high.
    const TKLineInfo& b = mCQKLDataAry[size_t(mRel2Abs(rel))];
    const double yHigh = pane->mVal2Y(b.msHigh), yLow = pane->mVal2Y(b.msLow);
    if (pp.y() >= yHigh - 2 && pp.y() <= yLow + 2) mShowHistory();
}

void TKLineGraphicsFrame::mMouseMove(const QPoint& P)
{
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneMouseMove(mPaneAt(c), c, QGuiApplication::mouseButtons());
}

void TKLineGraphicsFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P)
{
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneMouseDown(mPaneAt(c), c, Button);
}

void TKLineGraphicsFrame::mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P, bool& ASwallow)
{
    const QPoint c = pnlCenter->mapFromGlobal(P);
    const int pane = mPaneAt(c);
    if (pane < 0 && !mbLeftMouseDown) return;
    onPaneMouseUp(pane, c, Button);
    ASwallow = Button == Qt::RightButton && pane >= 0;
}

void TKLineGraphicsFrame::mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P)
{
    if (Button != Qt::LeftButton) return;
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneDoubleClick(mPaneAt(c), c);
}

// --- selection and zoom --------------------------------------------------------------

void TKLineGraphicsFrame::mSelectBars(int ABegin, int AEnd)
{
    const int last = mGeometry.miDrawnBars - 1;
    if (last < 0 || ABegin < 0 || AEnd < 0) return;
    mSelectBeginIndex = std::min(ABegin, last);
    mSelectEndIndex = std::min(AEnd, last);
    const int pane = FCurAnaGraphicsTag >= 0 ? FCurAnaGraphicsTag : 0;
    mASGraphics[size_t(pane)]->mDrawDashBlock(std::min(mSelectBeginIndex, mSelectEndIndex),
                                              std::max(mSelectBeginIndex, mSelectEndIndex));
    mPaneWidgets[size_t(pane)]->update();
}

void TKLineGraphicsFrame::mClearAllSelect()
{
    mSelectBeginIndex = mSelectEndIndex = -1;
    for (int i = 0; i < 3; ++i)
        if (mASGraphics[size_t(i)] && mASGraphics[size_t(i)]->mHasDashBlock()) {
            mASGraphics[size_t(i)]->mClearDashBlock();
            mPaneWidgets[size_t(i)]->update();
        }
}

bool TKLineGraphicsFrame::mZoomToSelection()
{
    if (!mCommodity || mCommodity->mbIsRansom()) return false;
    int visible = 0;
    const bool done = zoomToSelection(mGeometry, miVisibleBars, mSelectBeginIndex, mSelectEndIndex,
                                      int(mCQKLDataAry.size()), miRefWidth, &visible);
    mClearAllSelect();
    if (!done) return false;
    miVisibleBars = visible;
    miZoomLevel = nearestLevel(mGeometry);
    hideCross();
    mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    mRedrawAll(false);
    return true;
}

void TKLineGraphicsFrame::mSetBarSpaceZoom(bool AZoomOut)
{
    if (!mCommodity || mCommodity->mbIsRansom()) return;
    TViewBars b{int(mCQKLDataAry.size()), mGeometry.miFirstBar, mDataComplete()};
    // A geometry off the level steps (after "放大") continues from its
    // nearest level.
    TASBarGeometry lvl;
    applyLevel(lvl, miZoomLevel);
    if (lvl.msBarSpace != mGeometry.msBarSpace || lvl.msBarOffset != mGeometry.msBarOffset) {
        miZoomLevel = nearestLevel(mGeometry);
        applyLevel(mGeometry, miZoomLevel);
        miVisibleBars = visibleBars(mGeometry, miRefWidth);
        mGeometry.msBarStart = barStart(mGeometry, miRefWidth, miVisibleBars);
    }
    const TZoomResult r = zoomStep(mGeometry, miZoomLevel, AZoomOut, b, miRefWidth);
    if (!r.changed) return;
    miZoomLevel = r.level;
    miVisibleBars = r.visible;
    hideCross();
    if (r.askMore && !mbWaitZoom) {
        const kline::TKLinePlan plan = kline::planZoom(*mCommodity, mOverlyList(), mKLineType, r.visible);
        if (!plan.requests.isEmpty()) {
            mbWaitZoom = true;
            issue(plan.requests);
        }
    }
    mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    mRedrawAll(false);
}

void TKLineGraphicsFrame::askOlderBars()
{
    if (mbWaitOlder || !mCommodity) return;
    const kline::TKLinePlan plan = kline::planScroll(*mCommodity, mOverlyList(), mKLineType, mGeometry.miFirstBar);
    if (plan.requests.isEmpty()) return;
    mbWaitOlder = true;
    issue(plan.requests);
}

// --- keys ---------------------------------------------------------------------------

void TKLineGraphicsFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TQxBaseFrame::mFormKeyDown(Sender, Key, Shift);
    if (!mCommodity) return;
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
        case Qt::Key_B: mSetCQType(ctBack); return;
        case Qt::Key_V: mSetCQType(ctFront); return;
        case Qt::Key_O: mDoAddOverly(); return;
        case Qt::Key_G: mDeleteOverly(); return;
        case Qt::Key_Q: if (FDoQuickMenuEvent) FDoQuickMenuEvent(2); return;
        default: return;
        }
    }
    auto nav = [&](TNavKey k) {
        const TNavResult r = navigate(k, mGeometry.miBarIndex, mGeometry.miFirstBar, miVisibleBars,
                                      {int(mCQKLDataAry.size()), mGeometry.miFirstBar, mDataComplete()},
                                      mGeometry.msBarOffset);
        if (r.scrolled) {
            mGeometry.miBarIndex = -1;
            mSetFirstDrawn(r.firstDrawn);
        }
        if (r.askOlder) askOlderBars();
        mSetCrossBar(r.crosshair);
    };
    switch (Key) {
    case Qt::Key_Escape:
        mMinesListView->hide();
        if (mbShowLines) {
            hideCross();
            mRedrawTitles();
        }
        break;
    case Qt::Key_End: nav(TNavKey::End); break;
    case Qt::Key_Home: nav(TNavKey::Home); break;
    case Qt::Key_Left: nav(TNavKey::Left); break;
    case Qt::Key_Right: nav(TNavKey::Right); break;
    case Qt::Key_Up: mSetBarSpaceZoom(false); break;
    case Qt::Key_Down: mSetBarSpaceZoom(true); break;
    case Qt::Key_Delete:
        if (mASGraphics[0]->mRmvOverlyBySelected()) {
            for (int i = 0; i < 3; ++i)
                if (!mASGraphics[0]->mOverlyDrawer(i)) mOverlyCommodities[size_t(i)] = nullptr;
            mRedrawAll(true);
        } else {
            for (auto& p : mASGraphics)
                if (p->mRmvIndBySelected()) {
                    updateButtons();
                    mRedrawAll(true);
                    break;
                }
        }
        break;
    default: break;
    }
}

void TKLineGraphicsFrame::mStopData() { TQxBaseFrame::mStopData(); }

void TKLineGraphicsFrame::mSelect() {}

void TKLineGraphicsFrame::mUnSelect()
{
    if (mFrameStyle == fsNormal) {
        pnlTop->setPalette(QPalette(Qt::black));
        mClearAllSelect();
    }
}

// --- settings and indicators -----------------------------------------------------------

bool TKLineGraphicsFrame::mIndInVisiblePane(const QString& AName) const
{
    for (int i = 0; i < 3; ++i)
        if ((i == 0 || mPaneVisible[size_t(i)]) && mASGraphics[size_t(i)]->mHasInd(AName)) return true;
    return false;
}

void TKLineGraphicsFrame::updateButtons()
{
    mASBtnControl->mUpdateAllState([this](const QString& n) { return mIndInVisiblePane(n); });
}

void TKLineGraphicsFrame::mRefreshCustomIndex(bool AReload)
{
    Q_UNUSED(AReload);
    mASBtnControl->mClear();
    mASBtnControl->mAddButton(kRestore, kRestore, -1, false);
    QList<TCommIndexRec> recs;
    if (DataService()) recs = DataService()->mDocs().mReadCommIndex();
    int i = 0;
    for (const TCommIndexRec& r : recs) mASBtnControl->mAddButton(r.strTitle, r.strName, i++, false);
    if (mCommodity && !mCommodity->HasMarketVOL()) mASBtnControl->mDisVisibleButton(QStringLiteral("VOL"));
    updateButtons();
}

void TKLineGraphicsFrame::mRefreshIndMenuItem() { updateButtons(); }

void TKLineGraphicsFrame::mRestoreDefaultInd()
{
    mASGraphics[0]->mClearIndGph();
    mASGraphics[0]->mAddIndInGph(ditKline, kCandles);
    mASGraphics[0]->mAddIndInGph(ditComm, QStringLiteral("MA"));
    mASGraphics[1]->mClearIndGph();
    mASGraphics[2]->mClearIndGph();
    const bool hasVol = !mCommodity || mCommodity->HasMarketVOL();
    if (hasVol) mASGraphics[1]->mAddIndInGph(ditComm, QStringLiteral("VOL"));
    mPaneVisible = {true, hasVol, false};
    if (mASBtnControl) updateButtons();
    if (pnlCenter) {
        layoutPanes();
        mRedrawAll(true);
    }
}

bool TKLineGraphicsFrame::mApplyIndicator(const QString& AName)
{
    if (AName == kRestore) {
        mRestoreDefaultInd();
        return true;
    }
    TZBInterface* engine = mASGraphics[0]->mIndEngine();
    const TIndicator* ind = engine ? engine->mGetPIndByName(AName) : nullptr;
    if (!ind) {
        qWarning("indicator %s: 当前指标不存在", qPrintable(AName));
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("当前指标不存在"), QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->setObjectName(QStringLiteral("NoIndicatorHint"));
        hint->show();
        return false;
    }
    const int pane = paneForIndicator(AName, ind->mbMainAsis);
    TAnalysisGraphics* p = mASGraphics[size_t(pane)].get();
    if (pane == 0) {
        p->mClearIndGph();
        p->mAddIndInGph(ditKline, kCandles);
        p->mAddIndInGph(ditComm, AName);
    } else {
        p->mChangeIndGph(ditComm, AName);
        mPaneVisible[size_t(pane)] = true;
    }
    updateButtons();
    layoutPanes();
    mRedrawAll(true);
    return true;
}

void TKLineGraphicsFrame::mClosePane(int AIndex)
{
    if (AIndex < 1 || AIndex > 2) return;
    mPaneVisible[size_t(AIndex)] = false;
    updateButtons();
    layoutPanes();
    mRedrawAll(false);
}

void TKLineGraphicsFrame::mPaneClosed(TAnalysisGraphics* APane)
{
    for (int i = 1; i < 3; ++i)
        if (mASGraphics[size_t(i)].get() == APane) QTimer::singleShot(0, this, [this, i] { mClosePane(i); });
}

void TKLineGraphicsFrame::mSetCQType(TCQType ACQ)
{
    mCQTag = ACQ;
    updateCQCaption();
    mRecalcBars();
    mRedrawAll(true);
    if (mGeometry.miBarIndex >= 0) placeCross();
}

void TKLineGraphicsFrame::mSetCoordProperty(TASGraphCoord ACoord)
{
    mCoordProperty = ACoord;
    updateCQCaption();
    // Only the main pane changes.
    TAnalysisGraphics* p = mASGraphics[0].get();
    p->mCoordProperty = ACoord;
    if (pnlCenter->width() > 0) {
        viewData();
        p->mCalcBeforeDraw();
        p->mDraw();
        mPaneWidgets[0]->update();
    }
}

void TKLineGraphicsFrame::mSetHideInd(bool AHide)
{
    mIsHideInd = AHide;
    updateCQCaption();
    mRedrawAll(false);
}

void TKLineGraphicsFrame::mLoadSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    TASSettings s;
    if (!readASSettings(ds->mDocs().GetASNode(), s)) {
        qWarning("custom.xml has no \"AS\" element: 配置文件损坏！");
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("配置文件损坏！"), QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->show();
    } else {
        mKLineType = s.klineType;
        mCoordProperty = TASGraphCoord(s.coordProperty);
        mCQTag = TCQType(s.cqTag);
        mIsHideInd = s.isHideInd;
        mASGraphics[0]->mClearIndGph();
        mASGraphics[0]->mAddIndInGph(ditKline, kCandles);
        for (const TIndSetting& ind : s.inds[0])
            if (ind.type == ditComm) mASGraphics[0]->mAddIndInGph(ditComm, ind.name);
        for (int i = 1; i < 3; ++i) {
            mASGraphics[size_t(i)]->mClearIndGph();
            for (const TIndSetting& ind : s.inds[size_t(i)])
                mASGraphics[size_t(i)]->mAddIndInGph(TDrawingIndTyp(ind.type), ind.name);
            mPaneVisible[size_t(i)] = s.visible[size_t(i)] && mASGraphics[size_t(i)]->mIndCount() > 0;
        }
    }
    TOverlySettings o;
    if (!readOverlySettings(ds->mDocs().GetOverlyNode(), o)) {
        qWarning("custom.xml has no \"Overly\" element: 配置文件损坏！");
    } else {
        mbOverlying = o.isOverly;
        for (int i = 0; i < 3; ++i) {
            const TOverlySlot& sl = o.maSlots[size_t(i)];
            TCommodity* c = sl.active ? ds->mRegistry().mGetCommByExcAndID(sl.exc, uint32_t(sl.id)) : nullptr;
            mOverlyCommodities[size_t(i)] = c;
            if (c) mASGraphics[0]->mAddOverlyKLine(i);
        }
    }
    mOverlyCount = int(std::count_if(mOverlyCommodities.begin(), mOverlyCommodities.begin() + 3,
                                     [](TCommodity* c) { return c != nullptr; }));
    mFloatHeight = readPaneFractions(ds->mPath(QStringLiteral("Config.Ini")));
    updateCQCaption();
}

void TKLineGraphicsFrame::mSaveSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    TASSettings s;
    s.klineType = mKLineType;
    s.coordProperty = int(mCoordProperty);
    s.cqTag = int(mCQTag);
    s.isHideInd = mIsHideInd;
    for (int i = 0; i < 3; ++i) {
        s.visible[size_t(i)] = i == 0 || mPaneVisible[size_t(i)];
        const TAnalysisGraphics* p = mASGraphics[size_t(i)].get();
        for (int k = 0; k < TAnalysisGraphics::kSlots; ++k)
            if (const TQxIndDrawer* d = p->mIndDrawer(k))
                if (d->mType() == ditComm || i > 0) s.inds[size_t(i)].append({int(d->mType()), d->mstrName()});
        if (i == 0) s.inds[0].prepend({int(ditKline), kCandles});
    }
    writeASSettings(ds->mDocs().GetASNode(), s);
    TOverlySettings o;
    o.isOverly = mbOverlying;
    for (int i = 0; i < 3; ++i)
        if (TCommodity* c = mOverlyCommodities[size_t(i)]) o.maSlots[size_t(i)] = {true, c->miExc(), c->mwID()};
    writeOverlySettings(ds->mDocs().GetOverlyNode(), o);
    const int h = pnlCenter ? pnlCenter->height() : 0;
    std::array<double, 2> f = mFloatHeight;
    for (int i = 1; i < 3; ++i)
        if (mPaneVisible[size_t(i)] && h > 0) f[size_t(i - 1)] = double(mPaneWidgets[size_t(i)]->height()) / h;
    writePaneFractions(ds->mPath(QStringLiteral("Config.Ini")), f);
}

// --- overlays ------------------------------------------------------------------------

void TKLineGraphicsFrame::mDoAddOverly()
{
    if (mOverlyCount >= 3) {
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("目前已有三个商品叠加，请删除一个后再叠加！"),
                                           QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->setObjectName(QStringLiteral("OverlyFullHint"));
        hint->show();
        return;
    }
    if (!gPicker) return;
    if (TCommodity* c = gPicker(this, QStringLiteral("指数叠加"))) mAddOverly(c);
}

bool TKLineGraphicsFrame::mAddOverly(TCommodity* ACommodity)
{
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
    const uint32_t marketDate = mCommodity->ExcInfo() ? mCommodity->ExcInfo()->mcDate : 0;
    const int offset = historyDayOffset(bar, bars, mCQKLDataAry.back().mTime, marketDate);
    // Reference close: the previous bar's, ex-rights adjusted when an event
    // falls on the day.
    double ref = bar > 0 ? mCQKLDataAry[size_t(bar - 1)].msClose : b.msOpen;
    for (const TPower& p : mCommodity->mpCommPower.mpPower)
        if (dayOf(p.mDate) == dayOf(b.mTime)) {
            const double div = 1.0 + p.msGive + p.msPei;
            if (div > 0) ref = (ref - p.msProfit + double(p.msPeiPrice) * p.msPei) / div;
        }
    if (!mHistoryZSForm) {
        mHistoryZSForm = new THistoryZSForm(this);
        mHistoryZSForm->OnClosed = [this] {
            mHistoryShown = nullptr;
            if (mActiveMouseHook) mActiveMouseHook(true);
        };
    }
    mHistoryZSForm->setWindowTitle(historyCaption(mCommodity->mstrName(), b.mTime));
    mHistoryZSForm->setProperty("bar", bar);
    mHistoryZSForm->setProperty("refClose", ref);
    mHistoryZSForm->setProperty("offset", offset);
    mHistoryZSForm->NoDataLabel()->hide();
    if (mActiveMouseHook) mActiveMouseHook(false);
    mHistoryZSForm->show();
    mHistoryZSForm->raise();
    if (DataService()) DataService()->mAskHistoryZSInfo(mCommodity->mstrFullCode(), offset);
}

// --- the rest of the contract -------------------------------------------------------------

void TKLineGraphicsFrame::mDelAllDrawObjs() {}

void TKLineGraphicsFrame::mControlBringFront()
{
    for (QWidget* w : {static_cast<QWidget*>(mASInfoGraphics), static_cast<QWidget*>(mMouseAsInfoGraphics),
                       static_cast<QWidget*>(mCQInfoGraphics)})
        w->raise();
}

void TKLineGraphicsFrame::ResetLeftLabelWidth() { PnlLeft->resize(kScaleWidth, kLabelHeight); }

void TKLineGraphicsFrame::keyPressEvent(QKeyEvent* e)
{
    // Without the main window's keyboard hook the view takes its own keys.
    if (mbHookInput) {
        TQxBaseFrame::keyPressEvent(e);
        return;
    }
    int key = e->key();
    mFormKeyDown(this, key, e->modifiers());
}

bool TKLineGraphicsFrame::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(AEvent);
        if (me->button() != Qt::LeftButton) return false;
        if (auto* l = qobject_cast<QLabel*>(AObject)) {
            const int idx = int(mPeriodLabels.indexOf(l));
            const QPoint g = l->mapToGlobal(QPoint(0, l->height()));
            if (idx == 0) {
                if (FChangeTrendDaysEvent) FChangeTrendDaysEvent(1);
            } else if (idx > 0) {
                const int code = periodOfCaption(l->text());
                if (code >= 0 && FChangeKLineTypeEvent) FChangeKLineTypeEvent(code);
            } else if (l == lblCQ) {
                pmCQ->popup(g);
            } else if (l == lblOverly) {
                pmOverly->popup(g);
            } else if (l == lblHideInd) {
                mSetHideInd(!mIsHideInd);
            }
            return true;
        }
    }
    return TQxBaseFrame::eventFilter(AObject, AEvent);
}
