// The K-line view's drawing: redrawing the panes and the axis, the period
// and option labels, the crosshair with its labels, the information panel
// and the floating hints.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/view/KLineFrameShared.h"
#include "charts/kline/view/KLineViewParts.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"

#include <QAction>
#include <QLabel>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace kframe;
using namespace kview;

// --- drawing ------------------------------------------------------------------------

void TKLineGraphicsFrame::mRedrawAll(bool ACalc)
{
    if (!pnlCenter || pnlCenter->width() <= 0) return;
    viewData();
    const int bars = int(mCQKLDataAry.size());
    // The first bar is clamped and the drawn and lead counts are recomputed on every redraw, so
    // callers may leave them stale.
    mGeometry.miFirstBar = std::clamp(mGeometry.miFirstBar, 0, std::max(0, bars - 1));
    mGeometry.miDrawnBars = drawnBars(bars, mGeometry.miFirstBar, miVisibleBars);
    mGeometry.miLeadBars = leadBars(bars, mGeometry.miFirstBar, miVisibleBars);
    // The main pane is always drawn, panes 1 and 2 only when visible. Only the main pane takes the
    // chosen coordinate mode; the others use cordEqual.
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !mPaneVisible[size_t(i)]) continue;
        TAnalysisGraphics* p = mASGraphics[size_t(i)].get();
        p->mCoordProperty = i == 0 ? mCoordProperty : cordEqual;
        // ACalc recomputes indicators, while false only rescales.
        if (ACalc) p->mCalcBeforeDraw();
        else p->mScaleBeforeDraw();
        p->mDraw();
        mPaneWidgets[size_t(i)]->update();
    }
    mASTimeGraphics->mDraw();
    mTimeWidget->update();
    updateInfoPanel();
    emit klineRedrawn();
    mRaiseCalcCM();
}

int TKLineGraphicsFrame::mCMEnd() const
{
    // Returns one past the crosshair bar's absolute index, or one past the last drawn bar's,
    // capped at the bar count; 0 when nothing is drawn.
    if (mGeometry.miDrawnBars <= 0) return 0;
    const int rel = mGeometry.miBarIndex >= 0 && mGeometry.miBarIndex < mGeometry.miDrawnBars
                        ? mGeometry.miBarIndex
                        : mGeometry.miDrawnBars - 1;
    return std::min(mRel2Abs(rel) + 1, int(mCQKLDataAry.size()));
}

void TKLineGraphicsFrame::mRaiseCalcCM()
{
    if (FCallCalcCMAnalysisEvent) FCallCalcCMAnalysisEvent(this, mCMEnd(), 0);
}

chip::TViewData TKLineGraphicsFrame::mCMViewData() const
{
    chip::TViewData v;
    v.mCommodity = mCommodity;
    v.mBars = mCQKLDataAry.data();
    v.miCount = int(mCQKLDataAry.size());
    // Periods below a day count as intraday.
    v.mbIntraday = mKLineType < kline::kPeriodDay;
    const int first = std::clamp(mGeometry.miFirstBar, 0, v.miCount);
    const int last = std::min(first + mGeometry.miDrawnBars, v.miCount);
    // With no drawn bars, msVMax and msVMin keep their TViewData defaults.
    double hi = -1, lo = 2147483648.0;
    for (int i = first; i < last; ++i) {
        hi = std::max(hi, double(mCQKLDataAry[size_t(i)].msHigh));
        lo = std::min(lo, double(mCQKLDataAry[size_t(i)].msLow));
    }
    if (last > first) {
        v.msVMax = hi;
        v.msVMin = lo;
    }
    if (mASGraphics[0]) v.miMainHeight = mASGraphics[0]->mCenterMainRect.height();
    return v;
}

void TKLineGraphicsFrame::mRedrawTitles()
{
    // Redraws only titles and the info panel, not the pane contents.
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
        // Each label's period comes from its caption. Only labels 1 to 9 can be current; the
        // current one is underlined and white, the others grey.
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
        // The checked action is the one whose index equals the enum value.
        if (mCQActions[size_t(i)]) mCQActions[size_t(i)]->setChecked(int(mCQTag) == i);
        if (mCoordActions[size_t(i)]) mCoordActions[size_t(i)]->setChecked(int(mCoordProperty) == i);
    }
    if (lblHideInd) lblHideInd->setText(mIsHideInd ? QStringLiteral("显示指标线") : QStringLiteral("隐藏指标线"));
}

// --- crosshair ----------------------------------------------------------------------

void TKLineGraphicsFrame::mSetCrossBar(int ARel)
{
    // Out of range hides the crosshair, yet titles are still redrawn and the chip analysis is
    // still told.
    if (ARel < 0 || ARel >= mGeometry.miDrawnBars) {
        hideCross();
        mRedrawTitles();
        mRaiseCalcCM();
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
    // Each label is resized before its mask is built, since the mask follows rect().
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
    // Keeps the horizontal line inside the centre panel.
    const int y = std::clamp(mLastCentrePos.y(), 0, std::max(0, pnlCenter->height() - 1));
    shpH->setGeometry(kScaleWidth + 1, y, std::max(0, pnlCenter->width() - kScaleWidth - 1), 1);
    // Price at the pointer in the pane under it (the main pane from keys).
    const int pane = std::max(0, mPaneAt(QPoint(x, y)));
    const TASPaneWidget* pw = mPaneWidgets[size_t(pane)];
    const double v = mASGraphics[size_t(pane)]->mY2Val(y - pw->y());
    const int prec = mCommodity ? mCommodity->mbyPrec() : 2;
    // The main pane uses the security's precision (2 without one); other panes always use 2
    // decimals.
    PnlLeft->setText(pane == 0 ? QString::number(v, 'f', prec) : QString::number(v, 'f', 2));
    PnlLeft->setGeometry(0, std::clamp(y - kLabelHeight / 2, 0, std::max(0, pnlCenter->height() - kLabelHeight)),
                         kScaleWidth, kLabelHeight);
    const int abs = mRel2Abs(rel);
    pnlBottom->setText(abs < int(mCQKLDataAry.size()) ? barTimeText(&mCQKLDataAry[size_t(abs)], mKLineType)
                                                      : barTimeText(nullptr, mKLineType));
    // The 80 px time label is centred on the line and kept inside the view: x 20 gives 0, and x
    // 790 in an 800-wide view gives 720.
    const int bx = std::clamp(x - 40, 0, std::max(0, width() - 80));
    pnlBottom->setGeometry(bx, mTimeWidget->y() + 1, 80, kLabelHeight);
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(pnlBottom)}) {
        w->show();
        w->raise();
    }
    // The floating hint closes because the docked panel is about to show.
    hideBarHint();
    mASInfoGraphics->show();
    mASInfoGraphics->raise();
    updateInfoPanel();
    mRaiseCalcCM();
}

void TKLineGraphicsFrame::hideCross()
{
    mGeometry.miBarIndex = -1;
    mbShowLines = false;
    hideBarHint();
    // Before the widgets exist, only the state is reset.
    if (!shpV) return;
    for (QWidget* w : {shpV, shpH, static_cast<QWidget*>(PnlLeft), static_cast<QWidget*>(pnlBottom),
                       static_cast<QWidget*>(mASInfoGraphics), static_cast<QWidget*>(mCQInfoGraphics),
                       static_cast<QWidget*>(mMineHint)})
        w->hide();
}

void TKLineGraphicsFrame::updateInfoPanel()
{
    if (!mASInfoGraphics) return;
    // -1 tells the panel there is no crosshair bar.
    const int abs = mGeometry.miBarIndex >= 0 ? mRel2Abs(mGeometry.miBarIndex) : -1;
    mASInfoGraphics->mSetBar(mCommodity, mCQKLDataAry, abs, mKLineType);
    const TASPaneWidget* main = mPaneWidgets[0];
    mASInfoGraphics->move(kScaleWidth + 2, main->y() + kchart::kTitleHeight + 12);
}

void TKLineGraphicsFrame::showBarHint()
{
    // The docked panel and the floating hint never show together.
    if (mFrameStyle != fsNormal || miHintBar < 0 || mASInfoGraphics->isVisible()) return;
    // A bar past the end shows "--" for every price and amount.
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
    // The hint sits 12 px right of and below the pointer, pulled back inside the panel.
    const int x = std::min(mHintPos.x() + 12, std::max(0, pnlCenter->width() - mMouseAsInfoGraphics->width()));
    const int y = std::min(mHintPos.y() + 12, std::max(0, pnlCenter->height() - mMouseAsInfoGraphics->height()));
    mMouseAsInfoGraphics->move(x, y);
    mMouseAsInfoGraphics->show();
    mMouseAsInfoGraphics->raise();
}

void TKLineGraphicsFrame::hideBarHint()
{
    if (TimerHint) TimerHint->stop();
    if (mMouseAsInfoGraphics) mMouseAsInfoGraphics->hide();
}

void TKLineGraphicsFrame::mShowMineList(int AMineIndex, const QPoint& ACentrePos)
{
    if (!mCommodity) return;
    // An index outside the history shows the current day's items.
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
    // With no items, the list is hidden instead of shown empty.
    if (rows.isEmpty()) {
        mMinesListView->hide();
        return;
    }
    mMinesListView->mSetListItems(rows);
    // Each row is 20 px, with at most 10 rows plus 4 px: 3 rows give 64 px, and 15 rows give 204
    // px.
    const int h = int(std::min<qsizetype>(rows.size(), 10)) * 20 + 4;
    const int w = 260;
    // Centred under the point, 10 px below it, and clamped inside the panel.
    mMinesListView->setGeometry(std::clamp(ACentrePos.x() - w / 2, 0, std::max(0, pnlCenter->width() - w)),
                                std::clamp(ACentrePos.y() + 10, 0, std::max(0, pnlCenter->height() - h)), w, h);
    mMinesListView->show();
    mMinesListView->raise();
}
