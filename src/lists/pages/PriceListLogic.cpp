/*
 * Pure integer helpers that the price-list page calls to size its row requests, step the header
 * sort, bound scrolling, map scroll-thumb positions to rows or columns and back, pick the push
 * command to cancel, and colour a cell. Grid rows count the header as row 0, so subtracting 1
 * turns a top row into a 0-based server position. The thumb mappings come in inverse pairs, scaled
 * through 64-bit products so large lists cannot overflow int. TFlashLights holds three key sets:
 * Mark fills one, Step shifts every key one level per timer tick, and Level and CellBackground
 * read them when painting.
 */
#include "lists/pages/PriceListLogic.h"

#include "protocol/WireTypes.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace plpage {

int GridRowCapa(int AGridHeight, int AHeaderHeight, int ARowHeight)
{
    // Example: a height of 528 gives (528 − 28) / 25 = 20 rows; a zero or negative row height is
    // treated as 1 so the division never divides by zero.
    return std::max(1, (AGridHeight - AHeaderHeight) / std::max(1, ARowHeight));
}

TListWindow FirstWindow(int ARowCapa, int AStartPos)
{
    // Example: 20 rows per screen asks {start, 40}; 100 rows per screen would ask 200 and is cut
    // to 180, and a negative start becomes 0.
    return {std::max(0, AStartPos), std::min(2 * std::max(1, ARowCapa), kMaxWindowRows)};
}

int LocatedRows(int ARowCapa) { return std::clamp(ARowCapa, 1, kMaxWindowRows); }

TListWindow PushedWindow(int ATopRow, int ARowCapa)
{
    const int capa = std::max(1, ARowCapa);
    // Top row 50 is server position 49; with 20 rows per screen the window starts 20 rows earlier
    // at 29 and spans 60 rows, and near the list's start the start is clamped to 0.
    return {std::max(0, ATopRow - capa - 1), std::min(3 * capa, kMaxWindowRows)};
}

bool MovedAScreen(int ATopRow, int AReqTopRow, int ARowCapa) { return std::abs(ATopRow - AReqTopRow) >= ARowCapa; }

TSortType NextSortType(TSortType ACurrent, bool ASameColumn)
{
    if (!ASameColumn) return stDescend;
    // The enum's underlying value is stepped modulo 3, so after the third value the cycle wraps
    // back to the first.
    return TSortType((int(ACurrent) + 1) % 3);
}

bool HeaderClickSorts(TPLType APLType, TFieldID AField, int ACol)
{
    if (ACol <= 0) return false;
    switch (APLType) {
    case pltZXG: case pltStkPlank: case pltInteZXG: case pltConSel: return false;
    default: break;
    }
    return AField != fidXH && AField != fidDeLei && AField != fidPreAlert;
}

TSortKey SortKeyOf(const QList<TField>& ACatalog, TFieldID AField, TSortType AType)
{
    TSortKey key;
    // No sort, or a field id past the catalog's end, yields the default key: network code 0, not
    // descending.
    if (AType == stNoSort || int(AField) >= ACatalog.size()) return key;
    key.mbyNetField = ACatalog[int(AField)].mbyNetField;
    key.mbDescending = AType == stDescend;
    return key;
}

int MaxTopRow(int ARowCount, int ARowCapa) { return std::max(1, ARowCount - ARowCapa); }

int PageUpTop(int ATopRow, int ARowCapa)
{
    if (ATopRow < 2) return ATopRow;
    return std::max(1, ATopRow - ARowCapa);
}

int PageDownTop(int ATopRow, int ARowCapa, int ARowCount)
{
    // Example: with 101 grid rows and 20 per screen, top 70 moves to min(81, 90) = 81, and from 81
    // nothing moves.
    if (ATopRow >= ARowCount - ARowCapa) return ATopRow;
    return std::min(ARowCount - ARowCapa, ATopRow + ARowCapa);
}

int WheelTop(int ATopRow, int AWheelDelta, int ARowCapa, int ARowCount)
{
    if (ARowCapa >= ARowCount - 1) return ATopRow;
    // Integer division: a delta of 240 moves two rows up, −120 one row down, and anything under
    // one notch in size moves nothing.
    return std::clamp(ATopRow - AWheelDelta / 120, 1, MaxTopRow(ARowCount, ARowCapa));
}

int VThumbTop(int ATrackHeight, int AThumbHeight, int ATopRow, int ARowCount, int ARowCapa)
{
    const int span = ARowCount - ARowCapa - 1;
    const int travel = VThumbRange(ATrackHeight, AThumbHeight);
    if (span <= 0 || travel <= 0) return 1;
    const int top = std::clamp(ATopRow - 1, 0, span);
    // Example: track 206 and thumb 20 give a travel of 180; 101 rows at 20 per screen give a span
    // of 80; top row 41 maps to 1 + 40 × 180 / 80 = 91, and VTopFromThumb maps 91 back to 41.
    return 1 + int(qint64(top) * travel / span);
}

int VTopFromThumb(int ATrackHeight, int AThumbHeight, int AThumbTop, int ARowCount, int ARowCapa)
{
    const int span = ARowCount - ARowCapa - 1;
    const int travel = VThumbRange(ATrackHeight, AThumbHeight);
    if (span <= 0 || travel <= 0) return 1;
    const int at = std::clamp(AThumbTop - 1, 0, travel);
    return int(qint64(at) * span / travel) + 1;
}

QVector<int> WidenToFill(const QVector<int>& AWidths, int AWidth)
{
    QVector<int> out = AWidths;
    int sum = 0;
    for (int w : out) sum += std::max(0, w);
    if (out.isEmpty() || sum >= AWidth) return out;
    const int more = (AWidth - sum) / int(out.size());
    for (int& w : out) w = std::max(0, w) + more;
    // Example: widths 50, 60, 70 filling 200 each get 20 / 3 = 6 more, and the last also takes the
    // remaining 2, giving 56, 66, 78. Negative widths count as 0.
    out.last() += AWidth - sum - more * int(out.size());
    return out;
}

int VThumbRange(int ATrackHeight, int AThumbHeight) { return ATrackHeight - AThumbHeight - 6; }

int KeptThumbTop(int AOldTop, int ATrackTop, int AOldRange, int ANewRange)
{
    if (AOldRange <= 0 || ANewRange <= 0) return ATrackTop + 1;
    const int at = std::clamp(AOldTop - ATrackTop - 1, 0, AOldRange);
    return int(qint64(at) * ANewRange / AOldRange) + ATrackTop + 1;
}

int HThumbLeft(int ATrackWidth, int AThumbWidth, int ALeftCol, int AColCount, int AFixed)
{
    const int span = AColCount - AFixed - 1;
    const int travel = ATrackWidth - AThumbWidth - 6;
    // With no columns to scroll past the fixed ones, or a track shorter than the thumb, the thumb
    // rests at offset 3.
    if (span <= 0 || travel <= 0) return 3;
    const int at = std::clamp(ALeftCol - AFixed, 0, span);
    return 3 + int(qint64(at) * travel / span);
}

int HLeftFromThumb(int ATrackWidth, int AThumbWidth, int AThumbLeft, int AColCount, int AFixed)
{
    const int span = AColCount - AFixed - 1;
    const int travel = ATrackWidth - AThumbWidth - 6;
    if (span <= 0 || travel <= 0) return AFixed;
    const int at = std::clamp(AThumbLeft - 3, 0, travel);
    return AFixed + int(qint64(at) * span / travel);
}

uint16_t StopCommandOf(TChildType AChildType, bool APlateSet)
{
    switch (AChildType) {
    case ctPriceList: case ctPlateList:
        return APlateSet ? uint16_t(wire::cmdPlankMemberList) : uint16_t(wire::cmdTypeList);
    case ctZXG: case ctHold: case ctStkPlankList: case ctInteZXList: case ctConSelList:
        return uint16_t(wire::cmdDynaInfo);
    default:
        return 0;
    }
}

uint32_t CellBackground(TFlashLevel ALevel, bool ASelectedRow, bool ASortCell)
{
    if (ALevel == TFlashLevel::High) return kFlashHigh;
    if (ALevel == TFlashLevel::Half) return kFlashHalf;
    if (ASelectedRow) return ASortCell ? kSelectSortCellBack : kSelectBack;
    return kCellBack;
}

QList<TFlashLights::TKey> TFlashLights::Step()
{
    // A cell changed again while it fades starts over at full light.
    for (TKey k : std::as_const(mTempLights)) {
        mHighLights.remove(k);
        mHalfLights.remove(k);
    }
    QList<TKey> changed;
    changed.reserve(mHalfLights.size() + mHighLights.size() + mTempLights.size());
    for (TKey k : std::as_const(mHalfLights)) changed.append(k);
    // The steps run in this order so that cells leaving half light are reported before the set is
    // replaced and get repainted normal; the earlier removal keeps any key from sitting in two
    // sets.
    mHalfLights = std::move(mHighLights);
    for (TKey k : std::as_const(mHalfLights)) changed.append(k);
    mHighLights = std::move(mTempLights);
    for (TKey k : std::as_const(mHighLights)) changed.append(k);
    mTempLights.clear();
    return changed;
}

TFlashLevel TFlashLights::Level(int ACol, int ARow) const
{
    const TKey k = Key(ACol, ARow);
    // A marked cell is drawn in full light at once, before the next step.
    if (mTempLights.contains(k) || mHighLights.contains(k)) return TFlashLevel::High;
    if (mHalfLights.contains(k)) return TFlashLevel::Half;
    return TFlashLevel::None;
}

void TFlashLights::Clear()
{
    mHighLights.clear();
    mHalfLights.clear();
    mTempLights.clear();
}

}  // namespace plpage
