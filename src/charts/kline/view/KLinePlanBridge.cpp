/*
 * Adapts the kline request planner to the plain types the widgets use. Each planning entry point
 * turns the main commodity and any overlays into series states for one period, calls the matching
 * kline planner and copies its plan into a TPlan, casting the request and show kinds to int.
 * answer goes the other way: it copies a TViewState in, casts the int kind back to TKLineReqTpye
 * and copies the returned action out.
 */
#include "charts/kline/view/KLinePlanBridge.h"

#include "charts/kline/KLineRequestPlan.h"

namespace kview::plan {

namespace {

TPlan convert(const kline::TKLinePlan& p)
{
    TPlan out;
    // Requests keep the planner's order; only the kind changes type, through an int cast.
    for (const kline::TKLineRequest& r : p.requests) out.requests.append({r.code, r.period, int(r.kind), r.count, r.anchor});
    out.showNow = p.showNow;
    out.showKind = int(p.showKind);
    out.askMines = p.askMines;
    out.showOverlays = p.showOverlays;
    return out;
}

QList<kline::TKLineSeriesState> states(const QList<TCommodity*>& list, int period)
{
    QList<kline::TKLineSeriesState> out;
    for (const TCommodity* c : list)
        if (c) out.append(kline::seriesState(*c, period));
    return out;
}

}  // namespace

bool complete(const TCommodity& ACommodity, int APeriod) { return kline::seriesState(ACommodity, APeriod).complete; }

TPlan open(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AVisible, bool APeriodChange)
{
    return convert(kline::planOpen(kline::seriesState(AMain, APeriod), states(AOverlays, APeriod), APeriod, AVisible,
                                   APeriodChange));
}

TPlan overlayAdded(const TCommodity& AMain, const TCommodity& AOverlay, int APeriod)
{
    return convert(kline::planOverlayAdded(kline::seriesState(AMain, APeriod), kline::seriesState(AOverlay, APeriod),
                                           APeriod));
}

TPlan scroll(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AFirstDrawn)
{
    return convert(kline::planScroll(kline::seriesState(AMain, APeriod), states(AOverlays, APeriod), APeriod, AFirstDrawn));
}

TPlan zoom(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AVisible)
{
    return convert(kline::planZoom(kline::seriesState(AMain, APeriod), states(AOverlays, APeriod), APeriod, AVisible));
}

TAction answer(int AKind, const TViewState& s)
{
    kline::TKLineViewState v;
    v.bars = s.bars;
    v.barsBefore = s.barsBefore;
    v.firstDrawn = s.firstDrawn;
    v.visibleBars = s.visibleBars;
    v.crosshair = s.crosshair;
    v.lastBlock = s.lastBlock;
    v.overlayJustAdded = s.overlayJustAdded;
    // The kind is cast without a range check, so AKind must be one of the enum's values.
    const kline::TKLineAnswerAction a = kline::onAnswer(TKLineReqTpye(AKind), v);
    return {a.firstDrawn, a.redraw, a.refreshCrosshair, a.drawStatistics, a.refreshOverlays};
}

}  // namespace kview::plan
