// The K-line view's arithmetic without widgets: zoom levels, the bar geometry
// against the reference width, the keyboard walk of the crosshair and the
// scroll, the drag-selection zoom, the pane heights of "Config.Ini" and the
// texts of the hints.
#pragma once

#include "charts/kline/chart/ASGeometry.h"
#include "model/CommodityRecords.h"

#include <QList>
#include <QString>

#include <array>

namespace kview {

// --- reference width --------------------------------------------------------------

constexpr int kScaleWidth = 68;        // price scale left of every pane's centre
constexpr int kMinRefWidth = 100;      // a reference width never goes below this

// Screen width − panel width − 99, at least kMinRefWidth.
int referenceWidth(int screenWidth, int pkWidth);
// Real centre width over the reference width (never negative).
float zoomScale(int centreWidth, int refWidth);

// --- zoom levels ------------------------------------------------------------------
// Zoom is kept as an integer level so that zooming in and out walks the same
// widths every time: level n ≥ 0 gives a body width of (5/3)ⁿ and a gap of half
// that; below 0 the body is a 1 px line and only the gap shrinks, by 0.6 a step.

constexpr int kInitialZoomLevel = 5;   // body 12.860083, gap 6.4300413
constexpr int kMaxZoomLevel = 8;       // body 59.54; the next (99.2) exceeds 90
constexpr int kMinZoomLevel = -8;      // gap 0.0084: the pitch never reaches 0
float levelBarSpace(int level);
float levelBarOffset(int level);
// Sets body width and gap of a level.
void applyLevel(TASBarGeometry& g, int level);
// The level whose body width (or, for lines, gap) lies nearest the geometry's.
int nearestLevel(const TASBarGeometry& g);

// Bars that fit the reference width, and the left margin that centres them.
// assigned: the count used when a security is assigned (no 1 px right margin).
int visibleBars(const TASBarGeometry& g, int refWidth, bool assigned = false);
float barStart(const TASBarGeometry& g, int refWidth, int visible);

// --- zoom and scroll ---------------------------------------------------------------

// What the view knows about its bars when it zooms or scrolls.
struct TViewBars {
    int bars = 0;              // bars held
    int firstDrawn = 0;        // first drawn bar
    bool complete = false;     // no older bars exist
};

struct TZoomResult {
    bool changed = false;      // geometry changed
    bool askMore = false;      // ask older bars (krtZoom) and wait for them
    int level = kInitialZoomLevel;
    int visible = 0;
    int firstDrawn = 0;
    int drawn = 0;
};
// One zoom step from a level. The geometry gets the new widths, start and the
// drawn range.
TZoomResult zoomStep(TASBarGeometry& g, int level, bool zoomOut, const TViewBars& b, int refWidth);

// The drag-selection zoom ("放大"): the view shows max(selected, 24) bars
// from the first selected one. Nothing happens (false) when 24 bars or fewer
// are visible or the selection is empty. Selection indexes are relative to
// the first drawn bar.
constexpr int kMinZoomToBars = 24;
bool zoomToSelection(TASBarGeometry& g, int visibleNow, int selBegin, int selEnd, int bars, int refWidth,
                     int* visibleOut);

// The drawn range for a first bar and a visible count.
int drawnBars(int bars, int firstDrawn, int visible);
// Empty places before the first drawn bar: what is left of the visible
// count when the drawn range ends at the newest bar, else 0.
int leadBars(int bars, int firstDrawn, int visible);

// Keys that move the crosshair and scroll.
enum class TNavKey { Left, Right, Home, End };
struct TNavResult {
    int crosshair = -1;        // relative to the new first drawn bar
    int firstDrawn = 0;
    bool scrolled = false;
    bool askOlder = false;     // fewer than 30 bars left before the view
};
// crosshair: relative index, -1 hidden. gap: the geometry's msBarOffset.
TNavResult navigate(TNavKey key, int crosshair, int firstDrawn, int visible, const TViewBars& b, float gap);

// --- pane heights ------------------------------------------------------------------

constexpr double kDefaultPaneFraction = 0.2;
constexpr int kSplitterHeight = 3;
// A fraction as read from "Config.Ini": garbled, NaN, 0 or less, 1 or more
// give 0.2.
double paneFraction(const QString& text);
struct TPaneLayout {
    std::array<int, 3> top{};      // pane tops (0 main, 1 and 2 assistant)
    std::array<int, 3> height{};
    std::array<int, 2> splitterTop{};   // above pane 1 and pane 2; -1 hidden
};
// Panes stacked bottom-up in a centre of height h.
TPaneLayout layoutPanes(int h, bool visible1, bool visible2, double f1, double f2);
// Reads and writes section "K线图Height" of the INI file.
std::array<double, 2> readPaneFractions(const QString& iniPath);
bool writePaneFractions(const QString& iniPath, const std::array<double, 2>& f);

// --- indicators -------------------------------------------------------------------

// Where an indicator button puts its indicator: 0 main pane (replacing its
// indicators), 1 or 2 an assistant pane.
int paneForIndicator(const QString& name, bool isMain);

// --- texts -----------------------------------------------------------------------

// "除权日期: yyyy-mm-dd" and "每十股: 送..股 配..股 ..." (lines).
QStringList cqHintLines(const TPower& p);
// Bar time for the hints: date for day and longer periods, time for intraday;
// "--/--" and "--:--" without a bar.
QString barTimeText(const TKLineInfo* bar, int period);
// The history-trend pop-up: caption and the day offset of a bar.
QString historyCaption(const QString& name, TDateTime barDate);
// Bars after the selected one; for the newest bar 0, or 1 when its date is
// not the market date (yyyymmdd).
int historyDayOffset(int barIndex, int bars, TDateTime lastBarDate, uint32_t marketDate);

}  // namespace kview
