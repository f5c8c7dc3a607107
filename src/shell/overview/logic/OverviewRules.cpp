/*
 * Window-free geometry and id arithmetic for the overview pages, written as independent pure
 * functions. They lay out a 3 × 3 panel grid with one-pixel separators, split a width into tab
 * spans, route top-movers answers by request id, pack and unpack ranking request ids with a
 * four-bit generation, and find a watch-list group by its id.
 */
#include "shell/overview/logic/OverviewRules.h"

#include <algorithm>

namespace overview {

TGridLayout GridLayout(int AWidth, int AHeight)
{
    TGridLayout g;
    const int W = std::max(0, AWidth), H = std::max(0, AHeight);
    // Four one-pixel separators across, two between the rows.
    const int a = std::max(0, W - 4);
    // The third column takes the remainder. For example, width 305 gives a = 301, columns 100, 100
    // and 101, and cells starting at x 1, 102 and 203.
    const int colW[3] = {a / 3, a / 3, a - 2 * (a / 3)};
    int b = std::max(0, (H - 2) / 3 - 12);
    if (2 * b + 2 > H) b = std::max(0, (H - 2) / 2);
    // The outer rows are a third less 12 and the middle row gets the rest. For example, height 302
    // gives b = 88 and rows of 88, 124 and 88.
    const int rowH[3] = {b, std::max(0, H - 2 * b - 2), b};
    int y = 0;
    for (int r = 0; r < 3; ++r) {
        int x = 1;
        for (int c = 0; c < 3; ++c) {
            g.mCells[size_t(r * 3 + c)] = QRect(x, y, colW[c], rowH[r]);
            x += colW[c] + 1;
        }
        y += rowH[r];
        if (r < 2) {
            g.mHorShps[size_t(r)] = QRect(0, std::min(y, std::max(0, H - 1)), W, H > 0 ? 1 : 0);
            y += 1;
        }
    }
    for (int c = 0; c < 3; ++c) g.mVertShps[size_t(c)] = QRect(g.mCells[size_t(c)].left() - 1, 0, 1, H);
    g.mVertShps[3] = QRect(std::max(0, W - 1), 0, W > 0 ? 1 : 0, H);
    return g;
}

QList<TSpan> TabSpans(int AWidth, int ACount)
{
    QList<TSpan> out;
    if (ACount <= 0) return out;
    const int W = std::max(0, AWidth);
    const int step = W / ACount;
    for (int i = 0; i < ACount; ++i) {
        const int left = i * step;
        // For example, width 300 with 4 tabs gives step 75 and spans 0/74, 75/74, 150/74 and
        // 225/75; the missing pixel separates the labels.
        const int width = i + 1 == ACount ? W - left : std::max(0, step - 1);
        out.append(TSpan{left, width});
    }
    return out;
}

TUpDownRoute UpDownRoute(uint16_t AReqID, int ASHExc, int ASZExc)
{
    TUpDownRoute r;
    const int exc = AReqID / 100, list = AReqID % 100;
    if (list < 1 || list > 4) return r;
    // For example, exchange 12 for SH and id 1203 route to panel 0, list 2. A negative exchange
    // index never matches.
    if (ASHExc >= 0 && exc == ASHExc) r.miPanel = 0;
    else if (ASZExc >= 0 && exc == ASZExc) r.miPanel = 1;
    else return r;
    r.miList = list - 1;
    return r;
}

uint16_t RankingReqID(int AExc, int AKind, int AGeneration)
{
    // Clamping keeps exc × 100 + kind at most 3999, inside 12 bits. For example, generation 18,
    // exchange 5 and kind 3 pack as 2 << 12 | 503.
    const int low = std::clamp(AExc, 0, 39) * 100 + std::clamp(AKind, 0, 99);
    return uint16_t(((AGeneration & 0xF) << 12) | low);
}

TRankingAnswer ParseRankingReqID(uint16_t AReqID)
{
    TRankingAnswer a;
    const int low = AReqID & 0x0FFF;
    a.miGeneration = AReqID >> 12;
    a.miExc = low / 100;
    const int kind = low % 100;
    a.miKind = kind >= 1 && kind <= 9 ? kind : 0;
    return a;
}

int GroupIndexById(const QList<int>& AGroupIds, int AID)
{
    if (AGroupIds.isEmpty()) return -1;
    const qsizetype at = AGroupIds.indexOf(AID);
    // An id that is no longer present falls back to the first group.
    return at >= 0 ? int(at) : 0;
}

}  // namespace overview
