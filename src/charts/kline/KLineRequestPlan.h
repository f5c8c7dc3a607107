// What the K-line page and view ask of the data service, and what they do
// with each kind of answer. Pure functions over a small description of the
// securities' bar arrays, so that the plan can be checked without a server.
#pragma once

#include "model/CommodityRecords.h"
#include "model/KLineReqType.h"

#include <QList>
#include <QString>

#include <cstdint>

class TCommodity;

namespace kline {

constexpr int kAskAllAfter = 0xFFFF;   // count: every bar after the anchor
constexpr int64_t kAnchorNewest = -1;
constexpr int kOlderBarsBatch = 255;
constexpr int kOlderBarsMargin = 30;   // first drawn index below this asks older bars

// One security's bars of the period in question.
struct TKLineSeriesState {
    QString code;                      // full code ("SH600000")
    int bars = 0;
    TDateTime firstTime = 0;
    TDateTime lastTime = 0;
    bool complete = false;             // no older bars exist (KLineReqFinished)
    bool initial = false;              // the security's data are still initial
    bool isStock = false;              // ctSTOCK: asks the info mines too
};
TKLineSeriesState seriesState(const TCommodity& cmdt, int period);

// One call of mAskKLineInfo(code, period, 0, kind, count, anchor).
struct TKLineRequest {
    QString code;
    int period = 0;
    TKLineReqTpye kind = krtCmdtChange;
    int count = 0;                     // < 0: bars before the anchor; 0xFFFF: all after it
    int64_t anchor = kAnchorNewest;
    bool operator==(const TKLineRequest&) const = default;
};

struct TKLinePlan {
    QList<TKLineRequest> requests;
    bool showNow = false;              // draw the bars held at once (kind showKind)
    TKLineReqTpye showKind = krtCmdtChange;
    bool askMines = false;             // mAskHistoryMine and mAskCurMine for a stock
    QList<QString> showOverlays;       // overlays drawn at once (kind krtOverly)
};

// Anchor of a bar time: seconds since 1970-01-01 on the market clock (UTC+8)
// minus 28800.
int64_t anchorOf(TDateTime t);

// A new security (periodChange false) or a new period (true) for the main
// security and its overlays.
TKLinePlan planOpen(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                    int visibleBars, bool periodChange);
// An overlay security added to the chart.
TKLinePlan planOverlayAdded(const TKLineSeriesState& main, const TKLineSeriesState& overlay, int period);
// Scrolled left: older bars when the first drawn index fell below 30 and
// older bars exist.
TKLinePlan planScroll(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                      int firstDrawn);
// Zoomed out beyond the loaded bars.
TKLinePlan planZoom(const TKLineSeriesState& main, const QList<TKLineSeriesState>& overlays, int period,
                    int visibleBars);

// The same, over the securities' own bar arrays.
TKLinePlan planOpen(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int visibleBars,
                    bool periodChange);
TKLinePlan planOverlayAdded(const TCommodity& main, const TCommodity& overlay, int period);
TKLinePlan planScroll(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int firstDrawn);
TKLinePlan planZoom(const TCommodity& main, const QList<TCommodity*>& overlays, int period, int visibleBars);

// The interval statistics' comparison securities (market index, industry
// plate). One needs bars when its request is not finished (older bars may
// exist) and it holds fewer bars of the period than the security. Its
// request (kind krtBlock) asks the missing bars before its oldest held bar,
// or the security's bar count before the newest when it holds none.
bool blockNeedsBars(const TKLineSeriesState& main, const TKLineSeriesState& comparison);
TKLineRequest planBlock(const TKLineSeriesState& main, const TKLineSeriesState& comparison, int period);

// What the view does with an answer of a kind.
struct TKLineAnswerAction {
    int firstDrawn = 0;                // new first drawn index
    bool redraw = false;
    bool refreshCrosshair = false;
    bool refreshOverlays = false;
};
struct TKLineViewState {
    int bars = 0;                      // bars now held
    int barsBefore = 0;                // bars held before the answer
    int firstDrawn = 0;
    int visibleBars = 0;
    bool crosshair = false;
    bool overlayJustAdded = false;     // krtOverly: first answer after adding it
};
TKLineAnswerAction onAnswer(TKLineReqTpye kind, const TKLineViewState& s);

}  // namespace kline
