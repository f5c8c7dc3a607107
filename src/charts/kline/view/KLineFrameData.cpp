// The K-line view's data: the security and period shown, the adjusted bars,
// the answers of the data service and the requests for older bars.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "model/KLinePeriod.h"
#include "charts/kline/view/ASButtonsControl.h"
#include "charts/kline/view/KLineFrameShared.h"
#include "charts/kline/view/KLineViewParts.h"
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

using namespace kframe;
using namespace kview;

// --- data ---------------------------------------------------------------------------

QList<TCommodity*> TKLineGraphicsFrame::mOverlyList() const
{
    // Collects the non-null overlay securities from the first three slots only, in slot order,
    // with no gaps for empty slots.
    QList<TCommodity*> out;
    for (int i = 0; i < 3; ++i)
        if (TCommodity* c = mOverlyCommodities[size_t(i)]) out.append(c);
    return out;
}

bool TKLineGraphicsFrame::mDataComplete() const
{
    // False without a security; otherwise the series state of the current period decides.
    return mCommodity && kline::seriesState(*mCommodity, mKLineType).complete;
}

void TKLineGraphicsFrame::issue(const QList<kline::TKLineRequest>& ARequests)
{
    TDataService* ds = DataService();
    if (!ds) return;
    // Each request is sent as it stands. With no data service, nothing goes out.
    for (const kline::TKLineRequest& r : ARequests) ds->mAskKLineInfo(r.code, r.period, 0, r.kind, r.count, r.anchor);
}

void TKLineGraphicsFrame::mRecalcBars()
{
    // The unadjusted copy is cleared first, so it stays empty unless the chart is adjusted.
    mRawKLDataAry.clear();
    if (!mCommodity) {
        mCQKLDataAry.clear();
        return;
    }
    mCQKLDataAry = kline::adjustedBars(*mCommodity, mKLineType, mCQTag);
    if (mCQTag != ctNone) mRawKLDataAry = kline::adjustedBars(*mCommodity, mKLineType, ctNone);
    // All four overlay slots take the same period and adjustment as the main bars; an empty slot
    // gets no bars.
    for (size_t i = 0; i < 4; ++i)
        mOverlyCQKLDataAry[i] = mOverlyCommodities[i] ? kline::adjustedBars(*mOverlyCommodities[i], mKLineType, mCQTag)
                                                      : std::vector<TKLineInfo>{};
}

void TKLineGraphicsFrame::mSetFirstDrawn(int AFirst)
{
    const int bars = int(mCQKLDataAry.size());
    // For example, 100 bars with AFirst 120 gives 99, AFirst -5 gives 0, and no bars gives 0; the
    // crosshair is then trimmed to the last drawn bar.
    mGeometry.miFirstBar = std::clamp(AFirst, 0, std::max(0, bars - 1));
    mGeometry.miDrawnBars = drawnBars(bars, mGeometry.miFirstBar, miVisibleBars);
    if (mGeometry.miBarIndex >= mGeometry.miDrawnBars) mGeometry.miBarIndex = mGeometry.miDrawnBars - 1;
    // The first drawn bar is kept per period on the security.
    if (mCommodity) mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    // This redraw only rescales; the indicators are not recomputed.
    mRedrawAll(false);
    if (mGeometry.miBarIndex >= 0) placeCross();
}

void TKLineGraphicsFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    mstrCode = Value ? Value->mstrFullCode() : QString();
    hideBarHint();
    if (mHistoryZSForm) mHistoryZSForm->close();
    hideCross();
    mClearAllSelect();
    mResetGeometry();
    // Pending waits are dropped so the new security can ask for older or zoomed bars at once.
    mbWaitOlder = mbWaitZoom = false;
    for (auto& p : mASGraphics) p->AssignCommodity(Value);
    mASTimeGraphics->AssignCommodity(Value);
    // Corrects the period when the security has no 240-minute bars.
    if (Value) mKLineType = kline::effectivePeriod(mKLineType, Value->Has240Min());
    // "240分钟" only for securities with such bars.
    mPeriodLabels[6]->setVisible(!Value || Value->Has240Min());
    updatePeriodLabels();
    // Without market volume the VOL pane is closed and its button hidden.
    const bool hasVol = !Value || Value->HasMarketVOL();
    if (!hasVol) {
        // Only panes 1 and 2 are checked. A pane closes when VOL was its last indicator.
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
    // Shows the newest bars: 500 bars with 120 visible start at 380; fewer bars than visible start
    // at 0.
    mGeometry.miFirstBar = std::max(0, int(mCQKLDataAry.size()) - miVisibleBars);
    mGeometry.miDrawnBars = drawnBars(int(mCQKLDataAry.size()), mGeometry.miFirstBar, miVisibleBars);
    updateButtons();
    mResetDODoc();
    // Layout and drawing happen only once the centre panel has a width.
    if (pnlCenter->width() > 0) {
        layoutPanes();
        mRedrawAll(true);
    }
}

void TKLineGraphicsFrame::mSetKLineType(int AType)
{
    // Invalid periods are ignored and leave the view unchanged.
    if (!kline::isValidPeriod(AType)) return;
    if (mCommodity) AType = kline::effectivePeriod(AType, mCommodity->Has240Min());
    mKLineType = AType;
    hideCross();
    mClearAllSelect();
    mbWaitOlder = mbWaitZoom = false;
    updatePeriodLabels();
    mRecalcBars();
    mResetDODoc();
    // The newest bars are shown; the clamp in mSetFirstDrawn turns a negative start into 0.
    mSetFirstDrawn(int(mCQKLDataAry.size()) - miVisibleBars);
    mRedrawAll(true);
}

void TKLineGraphicsFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    // The pop-up of the newest day follows the newest bar.
    if (!mHistoryZSForm || !mHistoryShown || ACommodity != mCommodity || mCQKLDataAry.empty()) return;
    // Only updates when the pop-up's stored "bar" is the newest bar.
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
    // The main security never counts as an overlay; if it appears in several slots, the last
    // matching slot wins.
    for (int i = 0; i < 4; ++i)
        if (mOverlyCommodities[size_t(i)] == ACommodity && ACommodity != mCommodity) overlay = i;
    // Comparison bars of the statistics window (the view's own bars stay);
    // a comparison security may be an overlay as well.
    const bool comparison = AReturnType == krtBlock && ACommodity != mCommodity;
    // Overlay answers redraw with recomputed indicators, and a block answer is also passed on to
    // the statistics window.
    if (overlay >= 0) {
        mOverlyCQKLDataAry[size_t(overlay)] = kline::adjustedBars(*ACommodity, mKLineType, mCQTag);
        viewData();
        mRedrawAll(true);
        if (comparison) mBlockAnswered(ACommodity);
        return;
    }
    if (comparison) {
        mBlockAnswered(ACommodity);
        return;
    }
    // Answers for any other security are dropped.
    if (ACommodity != mCommodity) return;
    // The bar count before recomputing lets kline::onAnswer decide where the first drawn bar
    // moves.
    const int before = int(mCQKLDataAry.size());
    mRecalcBars();
    kline::TKLineViewState s;
    s.bars = int(mCQKLDataAry.size());
    s.barsBefore = before;
    s.firstDrawn = mGeometry.miFirstBar;
    s.visibleBars = miVisibleBars;
    s.crosshair = mGeometry.miBarIndex >= 0;
    const kline::TKLineAnswerAction a = kline::onAnswer(AReturnType, s);
    // Clearing the wait lets the next scroll or zoom ask again.
    if (AReturnType == krtMove) mbWaitOlder = false;
    if (AReturnType == krtZoom) mbWaitZoom = false;
    // Overlay and block answers of the main security redraw without moving the first drawn bar.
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
    // A bar outside the range leaves ACopy's prices as they came.
    const int bar = mHistoryZSForm->property("bar").toInt();
    if (bar >= 0 && bar < int(mCQKLDataAry.size())) {
        const TKLineInfo& b = mCQKLDataAry[size_t(bar)];
        ACopy->set_msOpen(b.msOpen);
        ACopy->set_msHigh(b.msHigh);
        ACopy->set_msLow(b.msLow);
        ACopy->set_msNew(b.msClose);
        ACopy->set_msLastClose(float(mHistoryZSForm->property("refClose").toDouble()));
    }
    // Kept only when the answer had data; mDispDynaInfo relies on it for live updates.
    mHistoryShown = AHasReturn ? ACopy : nullptr;
    mHistoryZSForm->mShowDay(ACopy, AHasReturn);
}

void TKLineGraphicsFrame::askOlderBars()
{
    // Only one older-bar request is in flight; mDispKLineInfo clears the flag on the krtMove
    // answer.
    if (mbWaitOlder || !mCommodity) return;
    const kline::TKLinePlan plan = kline::planScroll(*mCommodity, mOverlyList(), mKLineType, mGeometry.miFirstBar);
    // When nothing needs asking, the wait flag stays off.
    if (plan.requests.isEmpty()) return;
    mbWaitOlder = true;
    issue(plan.requests);
}
