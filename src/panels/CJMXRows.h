// The rows of the trade-detail page: column sets by draw mode, the cells of
// one trade, the rows a column holds and which page shows the newest trades.
#pragma once

#include "lists/widgets/QxListView.h"
#include "model/CommodityRecords.h"
#include "model/CommodityTypes.h"

#include <QString>

class TCommodity;

namespace cjmx {

constexpr int kTitleHeight = 24;
constexpr int kRowHeight = 22;
constexpr int kColumns = 3;        // list columns of a page

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF5555;
constexpr uint32_t kGreen = 0xFF38E364;
constexpr uint32_t kGrey = 0xFFC5C5C5;
constexpr uint32_t kYellow = 0xFFC0C000;
constexpr uint32_t kTitleColor = 0xFFC4C4C4;

// True for the draw modes that show rows.
bool DrawsRows(TDrawModeType AMode);
// The caption strip of one column for a draw mode (no cells for modes that
// draw no rows).
TTitleContent Title(TDrawModeType AMode);
// One trade as a row; APrev is the trade before it (nullptr for the first).
TItemContent Row(const TCommodity& AComm, TDrawModeType AMode, const TCJMXInfo& ATrade, const TCJMXInfo* APrev);
// "hh:nn" or "hh:nn:ss" of a trade time.
QString TimeText(TDateTime ATime, bool ASeconds);
// Text of a price with the security's precision.
QString PriceText(double APrice, int APrecision);
// Red above the reference, green below, grey when equal (1e-6 tolerance).
uint32_t ColorAgainst(double AValue, double AReference);

// Rows a column of the given area height holds (the nearest whole number,
// at least 1 so that a page is never empty).
int RowsPerColumn(int AAreaHeight);

// A page of trades: its number and how many trades it shows.
struct TPage {
    int miPage = 0;
    int miCount = 0;
};
// The last page for ATrades trades of APageSize each (a full page when the
// count divides evenly).
TPage LastPage(int ATrades, int APageSize);
// Page APage shown in full, as far as trades exist.
TPage FullPage(int APage, int ATrades, int APageSize);

}  // namespace cjmx
