// The arithmetic of the live price list, kept apart from the widgets so that
// it can be checked on its own: which window of rows to ask around the
// visible ones, the header-click sort cycle, scrolling limits, the scroll
// thumbs, the cancel command of a page, and the three-step fading of a
// changed price.
//
// Rows are grid rows: row 0 is the header, row 1 the first data row; a list
// of N securities has N + 1 grid rows. Server positions are 0-based.
#pragma once

#include "model/FieldDefs.h"
#include "shell/frames/ShellTypes.h"

#include <QList>
#include <QSet>
#include <QVector>

#include <cstdint>

namespace plpage {

constexpr int kMaxWindowRows = 180;      // a request never asks more rows
constexpr int kHeaderHeight = 28;
constexpr int kRowHeight = 25;
constexpr int kAskTimerMs = 5000;        // first page -> pushed window
constexpr int kFlashTimerMs = 1000;      // one fading step
constexpr int kFundFlowMs = 300000;      // fund-flow statistics asked again
constexpr uint16_t kNoReqID = 0xFFFF;

// Rows per screen of a grid this many pixels high (never below 1, so that a
// list asked before its first layout still asks a page).
int GridRowCapa(int AGridHeight, int AHeaderHeight = kHeaderHeight, int ARowHeight = kRowHeight);
// The compact lists of the overview pages: header and rows 20 pixels high.
constexpr int kCompactRowHeight = 20;

// A window of rows asked from the server: first position (0-based) and count.
struct TListWindow {
    int miStart = 0;
    int miRows = 0;
    bool operator==(const TListWindow&) const = default;
};
// The first page of a set: two screens from the start position.
TListWindow FirstWindow(int ARowCapa, int AStartPos);
// The page holding a named security: one screen.
int LocatedRows(int ARowCapa);
// The pushed window around top row ATopRow: a screen above, the visible
// screen and a screen below.
TListWindow PushedWindow(int ATopRow, int ARowCapa);
// True when the top row moved a whole screen away from the row the last
// window was asked around.
bool MovedAScreen(int ATopRow, int AReqTopRow, int ARowCapa);

// Header click: on the sort column the type cycles none -> descending ->
// ascending -> none; another column starts descending.
TSortType NextSortType(TSortType ACurrent, bool ASameColumn);
// Whether a click on the header of a column showing AField sorts a list of
// kind APLType (the row-number, mine and alert columns never do; watch
// lists, a stock's plates and screener results sort on their own).
bool HeaderClickSorts(TPLType APLType, TFieldID AField, int ACol);
// The server's sort request for a field: its network code (0 = the set's
// own order) and the direction.
struct TSortKey {
    uint8_t mbyNetField = 0;
    bool mbDescending = false;
};
TSortKey SortKeyOf(const QList<TField>& ACatalog, TFieldID AField, TSortType AType);

// Scrolling by top row; ARowCount counts the header row.
int MaxTopRow(int ARowCount, int ARowCapa);
// Page Up / Page Down: the new top row, or ATopRow when nothing moves.
int PageUpTop(int ATopRow, int ARowCapa);
int PageDownTop(int ATopRow, int ARowCapa, int ARowCount);
// The wheel: WheelDelta / 120 rows per notch; nothing moves when every row
// fits on a screen.
int WheelTop(int ATopRow, int AWheelDelta, int ARowCapa, int ARowCount);

// The vertical thumb: its top for a top row, and the top row for a thumb
// dragged to ThumbTop. Track coordinates are the track's own (top = 0).
int VThumbTop(int ATrackHeight, int AThumbHeight, int ATopRow, int ARowCount, int ARowCapa);
int VTopFromThumb(int ATrackHeight, int AThumbHeight, int AThumbTop, int ARowCount, int ARowCapa);
// Column widths widened to fill AWidth: when they add up to less, each
// column gets (AWidth − sum) ÷ count more and the last whatever is left, so
// that they add up to AWidth exactly; otherwise as they are.
QVector<int> WidenToFill(const QVector<int>& AWidths, int AWidth);
// The thumb's travel on a track (track height − thumb height − 6); ≤ 0 when
// the track is too short for the thumb.
int VThumbRange(int ATrackHeight, int AThumbHeight);
// The thumb keeping its relative place when its travel changes from
// AOldRange to ANewRange: (old top − track top − 1) × new ÷ old + track top
// + 1, within the new travel. At the track's start when either travel is
// ≤ 0 (an empty or too short track).
int KeptThumbTop(int AOldTop, int ATrackTop, int AOldRange, int ANewRange);
// The horizontal thumb: its left for a left column, and back.
int HThumbLeft(int ATrackWidth, int AThumbWidth, int ALeftCol, int AColCount, int AFixed);
int HLeftFromThumb(int ATrackWidth, int AThumbWidth, int AThumbLeft, int AColCount, int AFixed);

// The push commands a page of kind AChildType cancels when it stops (0 for
// kinds that hold no list pushes).
uint16_t StopCommandOf(TChildType AChildType, bool APlateSet);

// Colours of a data cell (0xRRGGBB).
constexpr uint32_t kFlashHigh = 0x606060;
constexpr uint32_t kFlashHalf = 0x404040;
constexpr uint32_t kSelectBack = 0x282828;
constexpr uint32_t kSelectSortCellBack = 0x002820;
constexpr uint32_t kCellBack = 0x000000;

enum class TFlashLevel { None, High, Half };

// Background of a data cell: a flashing cell shows its flash, then the
// selected row (its sort-column cell darker while the list is sorted). The
// sort column itself is marked in the header (arrow and underline), never
// by filling the column.
uint32_t CellBackground(TFlashLevel ALevel, bool ASelectedRow, bool ASortCell);

// The fading of changed prices. A changed cell is marked; each step moves
// marked cells to full light, full light to half light and half light back
// to normal. A cell marked again while it fades starts over at full light.
class TFlashLights {
public:
    using TKey = uint64_t;
    static TKey Key(int ACol, int ARow) { return uint64_t(uint32_t(ACol)) << 32 | uint32_t(ARow); }
    static int ColOf(TKey AKey) { return int(uint32_t(AKey >> 32)); }
    static int RowOf(TKey AKey) { return int(uint32_t(AKey)); }

    void Mark(int ACol, int ARow) { mTempLights.insert(Key(ACol, ARow)); }
    // One step; returns the cells whose background changed.
    QList<TKey> Step();
    TFlashLevel Level(int ACol, int ARow) const;
    void Clear();
    bool Idle() const { return mHighLights.isEmpty() && mHalfLights.isEmpty() && mTempLights.isEmpty(); }

    QSet<TKey> mHighLights, mHalfLights, mTempLights;
};

}  // namespace plpage
