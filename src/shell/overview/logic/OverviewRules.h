// Rules of the overview pages that need no window: the 3 × 3 panel grid,
// the set-tab row, the routing of the top-movers answers and the request
// ids of the ranking panels.
#pragma once

#include <QList>
#include <QRect>

#include <array>
#include <cstdint>

namespace overview {

// The nine panels row by row, the two horizontal separators (one pixel
// above rows 2 and 3, across the whole width) and the four vertical ones
// (one pixel left of each column and at the right edge, over the whole
// height). Widths and heights add up to the frame exactly; for frames too
// small for the separators the panels shrink to 0, never below.
struct TGridLayout {
    std::array<QRect, 9> mCells;
    std::array<QRect, 2> mHorShps;
    std::array<QRect, 4> mVertShps;
};
TGridLayout GridLayout(int AWidth, int AHeight);

// The tab row of the ranking page: ACount labels sharing AWidth, each
// AWidth / ACount − 1 wide, the last filling the rest. Empty for no tabs.
struct TSpan {
    int miLeft = 0;
    int miWidth = 0;
    bool operator==(const TSpan&) const = default;
};
QList<TSpan> TabSpans(int AWidth, int ACount);

// Where a top-movers answer goes: request id / 100 is the exchange index of
// "SH" (panel 0) or "SZ" (panel 1); request id mod 100 the list (1 gainers,
// 2 losers, 3 fastest risers, 4 fastest fallers: miList 0 … 3). miPanel −1
// when the answer is nobody's.
struct TUpDownRoute {
    int miPanel = -1;
    int miList = -1;
};
TUpDownRoute UpDownRoute(uint16_t AReqID, int ASHExc, int ASZExc);

// Request ids of the ranking panels: exchange × 100 + kind in the low 12
// bits, the page's tab-switch generation (0 … 15) in the top four, so that
// answers asked for the set shown before a switch are recognised and
// dropped.
uint16_t RankingReqID(int AExc, int AKind, int AGeneration);
struct TRankingAnswer {
    int miExc = -1;
    int miKind = 0;          // 1 … 9; 0 when out of range
    int miGeneration = 0;
};
TRankingAnswer ParseRankingReqID(uint16_t AReqID);

// The group a watch-list panel shows after the groups changed: the group
// with id AID, else the first group; −1 when there are none.
int GroupIndexById(const QList<int>& AGroupIds, int AID);

}  // namespace overview
