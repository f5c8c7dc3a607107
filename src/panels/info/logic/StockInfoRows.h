// What the stock information panel shows, computed from a security without
// any window: region heights, the bid/ask ladder, the quote tables, the price
// box, the latest trades, the bottom tabs and the watch-list member a click
// adds. The drawing layers of the panel only place these cells.
#pragma once

#include "model/CommodityRecords.h"
#include "model/CommodityTypes.h"
#include "net/UserData.h"
#include "watchlists/WatchMember.h"

#include <QList>
#include <QString>

#include <cstdint>

class TCommodity;

namespace stkinfo {

constexpr uint32_t kLabelColor = 0xFFC4C4C4;
constexpr uint32_t kLineColor = 0xFF414141;
constexpr uint32_t kRed = 0xFFFF5555;
constexpr uint32_t kGreen = 0xFF38E364;
constexpr uint32_t kGrey = 0xFFC5C5C5;
constexpr uint32_t kVolColor = 0xFFC0C000;
constexpr uint32_t kBackingColor = 0x88787878;   // behind the first block's values
constexpr double kTiny = 0.000001;

// The bottom tabs; the labels carry these numbers as their tags.
enum TTabType : uint8_t { tabMX = 0, tabCM = 1, tabZS = 2, tabGX = 3 };
QString TabCaption(TTabType ATab);

// A text with its colour (0xAARRGGBB).
struct TCell {
    QString mstrText;
    uint32_t mColor = kGrey;
    bool operator==(const TCell&) const = default;
};

// Bid/ask levels shown for a security: its exchange's count, clamped to 0 ... 5.
int LevelCount(const TCommodity& AComm);

// Region heights of the quote panel for a draw mode and n levels.
struct THeights {
    int miMMP = 0;       // bid/ask ladder
    int miDyna = 0;      // quote table (the index table for indexes)
};
THeights RegionHeights(TDrawModeType AMode, int ALevels);
// Height of the index table: 340, 45 less for indexes other than the two main ones.
int IndexTableHeight(const TCommodity& AComm);
bool IsMainIndex(const TCommodity& AComm);

// --- bid/ask ladder -------------------------------------------------------------
// 委比 and 委差 of the first line.
TCell BuySellRate(const TCommodity& AComm);
TCell BuySellDiff(const TCommodity& AComm);

struct TLadderRow {
    QString mstrLabel;   // "卖五" ... "买五"
    bool mbAsk = false;
    int miLevel = 0;     // 0 = best
    TCell mPrice;        // empty when the level has no price
    TCell mVolume;       // empty when the level has no price
    TCell mChange;       // "+n" red / "-n" green / empty
};
// The ALevels ask rows (highest level first) followed by the bid rows (best
// first); ALevels is clamped to 0 ... 5.
QList<TLadderRow> Ladder(const TCommodity& AComm, int ALevels);
// Height of one ladder row in a region of AHeight; 0 when there are no levels.
int LadderRowHeight(int AHeight, int ALevels);

// --- quote tables ---------------------------------------------------------------------
struct TDynCell {
    QString mstrLabel;
    TCell mValue;
    bool mbBacking = false;   // the #787878 rectangle behind the value
};
struct TDynTable {
    QList<TDynCell> mLeft, mRight;              // first block, two columns
    QList<TDynCell> mLeft2, mRight2;            // second block (stock modes)
};
// The value of one label of the quote table (the labels of every mode).
TCell DynValue(const TCommodity& AComm, const QString& ALabel);
TDynTable QuoteTable(const TCommodity& AComm, TDrawModeType AMode);
// The index table rows, label and value.
QList<TDynCell> IndexTable(const TCommodity& AComm);

// --- price box --------------------------------------------------------------------------
struct TPriceBox {
    TCell mPrice, mPercent, mChange;
};
TPriceBox PriceBox(const TCommodity& AComm);

// --- latest trades ---------------------------------------------------------------------
struct TTickRow {
    TCell mTime, mPrice, mVolume;
};
// The newest trades that fit ARows rows, the oldest of them first.
QList<TTickRow> TickRows(const TCommodity& AComm, int ARows);

// --- index and contribution lists ---------------------------------------------------------
struct TListRow {
    TCommodity* mComm = nullptr;
    QString mstrName;
    TCell mValue;     // latest price (index list) or contribution ÷ 100
    TCell mPercent;   // change percent (index list only)
};
// The index list: name, latest price "%0.2f" against the previous close and
// the change percent in the same colour; unknown codes are left out.
QList<TListRow> IndexListRows(const QList<TCommodity*>& AComms);
// The contribution list: known securities only, the value ÷ 100 by its sign.
QList<TListRow> OfferRows(const QList<TIndexOfUp>& AOffers);

// --- tabs and buttons ------------------------------------------------------------------
// The visible tabs in order (明细, 筹码, 指数, 贡献) for a security shown in a
// frame kind (the page kind numbers: 2 trend, 3 K-line, 4 F10, 8 trade details).
enum THostKind : uint8_t { hkTrend, hkKLine, hkF10, hkCJMX };
QList<TTabType> BottomTabs(const TCommodity& AComm, THostKind AHost);
// The tab first selected: 指数 for indexes, else 明细.
TTabType FirstTab(const TCommodity& AComm);

// Indexes of the groups holding AFullCode.
QList<int> GroupsHolding(const QList<TCusPlank>& AGroups, const QString& AFullCode);


}  // namespace stkinfo
