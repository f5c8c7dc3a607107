/*
 * Decides which bar requests the K-line view sends and how it reacts to each answer, without
 * touching the network. Each TCommodity overload reduces the securities to TKLineSeriesState
 * snapshots through seriesState and calls the pure overload. The pure overload returns a
 * TKLinePlan of requests plus flags for drawing at once. Counts are negative for bars before the
 * anchor and kAskAllAfter for everything after it, and anchors come from anchorOf on the first or
 * last held bar. onAnswer maps the kind of an answer to the view's new first drawn index and its
 * refresh flags.
 */
#include "charts/kline/KLineRequestPlan.h"

#include "model/KLinePeriod.h"
#include "model/Commodity.h"

#include <algorithm>
#include <cmath>

namespace kline {

TKLineSeriesState seriesState(const TCommodity& cmdt, int period)
{
    TKLineSeriesState s;
    s.code = cmdt.mstrFullCode();
    s.isStock = cmdt.mBasicInfo().meCommType == ctSTOCK;
    s.initial = cmdt.IsInitial();
    // A period out of range leaves no bars and complete false.
    if (period >= 0 && period < kKLinePeriods) {
        const auto& bars = cmdt.mpKLineArys[size_t(period)];
        s.bars = int(bars.size());
        if (!bars.empty()) {
            s.firstTime = bars.front().mTime;
            s.lastTime = bars.back().mTime;
        }
        s.complete = cmdt.KLineReqFinished[size_t(period)];
    }
    return s;
}

// Example: serial 25569.5 is 43200 seconds after the epoch, and minus 28800 that gives 14400.
// llround absorbs floating error in the day fraction.
int64_t anchorOf(TDateTime t)
{
    // Day serial 25569 is 1970-01-01; the serial is on the market clock.
    return int64_t(std::llround((t - 25569.0) * 86400.0)) - 28800;
}

namespace {

TKLineRequest req(const QString& code, int period, TKLineReqTpye kind, int count, int64_t anchor)
{
    return {code, period, kind, count, anchor};
}

void planOverlayOpen(TKLinePlan& plan, const TKLineSeriesState& ov, int period, int visibleBars)
{
    // With no bars yet, it asks for the newest screenful. With intraday bars held, it asks for
    // everything after the last one. With day and longer bars held, it asks for nothing.
    if (ov.bars == 0)
        plan.requests.append(req(ov.code, period, krtOverly, -visibleBars, kAnchorNewest));
    else if (isIntradayPeriod(period))
        plan.requests.append(req(ov.code, period, krtOverly, kAskAllAfter, anchorOf(ov.lastTime)));
}

}  // namespace

TKLinePlan planOpen(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                    int visibleBars, bool periodChange)
{
    TKLinePlan plan;
    const TKLineReqTpye kind = periodChange ? krtTypeChange : krtCmdtChange;
    // The info mines are asked only when the security itself changes, never on a period switch.
    plan.askMines = !periodChange && main.isStock;
    for (const auto& ov : overlays) planOverlayOpen(plan, ov, period, visibleBars);
    plan.showKind = kind;
    // With no bars and initial data, the view draws at once and asks for nothing.
    if (main.bars == 0) {
        if (main.initial)
            plan.showNow = true;
        else
            plan.requests.append(req(main.code, period, kind, -visibleBars, kAnchorNewest));
    } else {
        plan.showNow = true;
        if (isIntradayPeriod(period))
            plan.requests.append(req(main.code, period, kind, kAskAllAfter, anchorOf(main.lastTime)));
    }
    return plan;
}

TKLinePlan planOverlayAdded(const TKLineSeriesState& main, const TKLineSeriesState& ov, int period)
{
    TKLinePlan plan;
    // Overlaying the main security on itself plans nothing.
    if (ov.code == main.code) return plan;
    if (ov.bars == 0) {
        // This request is anchored at the newest bar, so it returns before the intraday top-up.
        plan.requests.append(req(ov.code, period, krtOverly, -main.bars, kAnchorNewest));
        return plan;
    }
    // With enough bars, or no older ones, the overlay is drawn at once. Otherwise it asks for the
    // shortfall before its oldest bar: main 500 and overlay 300 give a count of −200.
    if (ov.complete || ov.bars >= main.bars)
        plan.showOverlays.append(ov.code);
    else
        plan.requests.append(req(ov.code, period, krtOverly, ov.bars - main.bars, anchorOf(ov.firstTime)));
    if (isIntradayPeriod(period))
        plan.requests.append(req(ov.code, period, krtOverly, kAskAllAfter, anchorOf(ov.lastTime)));
    return plan;
}

TKLinePlan planScroll(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                      int firstDrawn)
{
    TKLinePlan plan;
    // Nothing is planned while the first drawn bar is at index 30 or later, when no older bars
    // exist, or when nothing is held.
    if (firstDrawn >= kOlderBarsMargin || main.complete || main.bars == 0) return plan;
    plan.requests.append(req(main.code, period, krtMove, -kOlderBarsBatch, anchorOf(main.firstTime)));
    // Overlays without bars are skipped, since there is no oldest bar to anchor on.
    for (const auto& ov : overlays)
        if (!ov.complete && ov.bars > 0)
            plan.requests.append(req(ov.code, period, krtOverly, -kOlderBarsBatch, anchorOf(ov.firstTime)));
    return plan;
}

TKLinePlan planZoom(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                    int visibleBars)
{
    TKLinePlan plan;
    // Example: 200 held and 320 visible ask for −120 bars before the first held bar.
    if (main.complete || main.bars == 0 || visibleBars <= main.bars) return plan;
    plan.requests.append(req(main.code, period, krtZoom, main.bars - visibleBars, anchorOf(main.firstTime)));
    for (const auto& ov : overlays)
        if (!ov.complete && ov.bars > 0 && visibleBars > ov.bars)
            plan.requests.append(req(ov.code, period, krtOverly, ov.bars - visibleBars, anchorOf(ov.firstTime)));
    return plan;
}

TKLineAnswerAction onAnswer(TKLineReqTpye kind, const TKLineViewState& s)
{
    TKLineAnswerAction a;
    a.firstDrawn = s.firstDrawn;
    // The first index when the newest bars fill the view. It is 0 when fewer bars are held than
    // fit.
    const int newest = std::max(0, s.bars - s.visibleBars);
    switch (kind) {
    case krtBlock:   // comparison bars: the statistics window counts them
        break;
    case krtMove:
        // Older bars came in front: the same bars stay in view.
        a.firstDrawn = std::clamp(s.firstDrawn + (s.bars - s.barsBefore), 0, std::max(0, s.bars - 1));
        a.redraw = true;
        break;
    case krtZoom:
    case krtDynaAdd:
        a.firstDrawn = newest;
        // The crosshair is refreshed only for appended live bars while a crosshair is shown.
        a.refreshCrosshair = kind == krtDynaAdd && s.crosshair;
        a.redraw = true;
        break;
    case krtDynaOver:
        a.redraw = true;
        break;
    case krtOverly:
        // Overlay answers never redraw here. Only the first answer after adding an overlay
        // refreshes the overlays.
        a.refreshOverlays = s.overlayJustAdded;
        break;
    default:
        // Every other kind jumps to the newest bars.
        a.firstDrawn = newest;
        a.redraw = true;
        break;
    }
    return a;
}

namespace {
QList<TKLineSeriesState> states(const QList<TCommodity*>& list, int period)
{
    QList<TKLineSeriesState> out;
    for (const TCommodity* c : list)
        if (c) out.append(seriesState(*c, period));
    return out;
}
}  // namespace

TKLinePlan planOpen(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int visibleBars,
                    bool periodChange)
{
    return planOpen(seriesState(main, period), states(overlays, period), period, visibleBars, periodChange);
}

TKLinePlan planOverlayAdded(const TCommodity& main, const TCommodity& overlay, int period)
{
    return planOverlayAdded(seriesState(main, period), seriesState(overlay, period), period);
}

TKLinePlan planScroll(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int firstDrawn)
{
    return planScroll(seriesState(main, period), states(overlays, period), period, firstDrawn);
}

TKLinePlan planZoom(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int visibleBars)
{
    return planZoom(seriesState(main, period), states(overlays, period), period, visibleBars);
}

bool blockNeedsBars(const TKLineSeriesState& main, const TKLineSeriesState& comparison)
{
    // Example: main 500 bars and an unfinished comparison with 320 give true.
    return !comparison.complete && comparison.bars < main.bars;
}

TKLineRequest planBlock(const TKLineSeriesState& main, const TKLineSeriesState& comparison, int period)
{
    // Anchored at the oldest held bar: the bars before the newest are held
    // already and would never fill the gap.
    if (comparison.bars > 0)
        return req(comparison.code, period, krtBlock, comparison.bars - main.bars, anchorOf(comparison.firstTime));
    // With nothing held, it asks for as many bars as the main security has, before the newest.
    return req(comparison.code, period, krtBlock, -main.bars, kAnchorNewest);
}

}  // namespace kline
