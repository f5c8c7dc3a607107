/*
 * Turns trades into list rows and does the paging arithmetic for the trade-detail page. columnsOf
 * is the one table of columns per draw mode, and DrawsRows, Title and Row all read it, so a mode
 * without an entry draws nothing. Row builds the time cell, the price coloured against the last
 * close, then either the volume or, for metals, the change from the previous trade; futures also
 * get open, close and trade-tag cells. RowsPerColumn, LastPage and FullPage size the columns and
 * pick the page to show.
 */
#include "panels/CJMXRows.h"

#include "model/Commodity.h"
#include "shell/frames/QxBaseFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cjmx {

namespace {

struct TCol {
    const char* mText;
    int miWidth;
    TStringAlignment mAlign;
};

// Widths in percent of the list column: the right-aligned values spread
// evenly, and the last one ends short of the divider (6 % stay free).
QList<TCol> columnsOf(TDrawModeType AMode)
{
    switch (AMode) {
    case dmtStock:
    case dmtHK:
    case dmtUSA:
    case dmtOil:
        return {{"时间", 22, saCenter}, {"成交", 34, saFar}, {"现手", 38, saFar}};
    // Row fills cols[3] to cols[5] only in this mode, so these six entries have to match the cells
    // it appends.
    case dmtFurtrue:
        return {{"时间", 18, saCenter}, {"成交", 18, saFar}, {"现手", 14, saFar}, {"开", 13, saFar},
                {"平", 13, saFar}, {"性质", 18, saFar}};
    case dmtMetal:
        return {{"时间", 22, saCenter}, {"成交", 34, saFar}, {"方向", 38, saFar}};
    default:
        return {};
    }
}

// printf's own reading of a format ("%.d" prints nothing for 0).
QString cFormat(const char* AFormat, int AValue)
{
    char buf[32];
    // buf holds 31 characters plus the terminator; snprintf truncates anything longer.
    std::snprintf(buf, sizeof buf, AFormat, AValue);
    return QString::fromLatin1(buf);
}

TSubItem cell(const QString& AText, uint32_t AColor, const TCol& ACol)
{
    TSubItem s;
    s.mstrText = AText;
    s.mColor = AColor;
    s.miWidth = ACol.miWidth;
    s.mAlign = ACol.mAlign;
    return s;
}

}  // namespace

bool DrawsRows(TDrawModeType AMode) { return !columnsOf(AMode).isEmpty(); }

TTitleContent Title(TDrawModeType AMode)
{
    TTitleContent t;
    for (const TCol& c : columnsOf(AMode)) t.mSubItems.append(cell(QString::fromUtf8(c.mText), kTitleColor, c));
    t.miSubItemCount = int(t.mSubItems.size());
    return t;
}

QString TimeText(TDateTime ATime, bool ASeconds)
{
    // The fraction of the day becomes seconds: 0.5 gives 43200, which is 12:00:00. The clamp keeps
    // a value that rounds up to 86400 at 23:59:59 instead of 24:00:00.
    const double frac = ATime - std::floor(ATime);
    const int secs = std::clamp(int(std::lround(frac * 86400.0)), 0, 86399);
    const int h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
    return ASeconds ? QString::asprintf("%02d:%02d:%02d", h, m, s) : QString::asprintf("%02d:%02d", h, m);
}

// For example 3.456 at precision 2 gives "3.46"; the precision is clamped to 0–8.
QString PriceText(double APrice, int APrecision) { return QString::number(APrice, 'f', std::clamp(APrecision, 0, 8)); }

uint32_t ColorAgainst(double AValue, double AReference)
{
    if (AValue - AReference > 0.000001) return kRed;
    if (AReference - AValue > 0.000001) return kGreen;
    return kGrey;
}

TItemContent Row(const TCommodity& AComm, TDrawModeType AMode, const TCJMXInfo& ATrade, const TCJMXInfo* APrev)
{
    TItemContent r;
    const QList<TCol> cols = columnsOf(AMode);
    if (cols.isEmpty()) return r;
    // Stock, HK and USA trades show minutes only; oil, futures and metals show seconds.
    const bool minutesOnly = AMode == dmtStock || AMode == dmtHK || AMode == dmtUSA;
    const int prec = AComm.mbyPrec();
    // A trade tag of −1 colours the side cells green; any other tag colours them red.
    const uint32_t sideColor = ATrade.miTag == -1 ? kGreen : kRed;
    r.mSubItems.append(cell(TimeText(ATrade.m_time, !minutesOnly), kWhite, cols[0]));
    r.mSubItems.append(cell(PriceText(ATrade.msPrice, prec), ColorAgainst(ATrade.msPrice, AComm.msLastClose()), cols[1]));
    if (AMode == dmtMetal) {
        QString text;
        uint32_t color = kGrey;
        // The first trade has no predecessor, so its change cell stays empty and grey. Example:
        // 402.50 after 402.00 at precision 2 gives a red "0.50".
        if (APrev) {
            const double d = double(ATrade.msPrice) - double(APrev->msPrice);
            text = PriceText(d, prec);
            color = ColorAgainst(ATrade.msPrice, APrev->msPrice);
        }
        r.mSubItems.append(cell(text, color, cols[2]));
    } else {
        r.mSubItems.append(cell(QString::asprintf("%u", ATrade.mcVolume), sideColor, cols[2]));
    }
    if (AMode == dmtFurtrue) {
        r.mSubItems.append(cell(QString::asprintf("%d", ATrade.miOpen), kYellow, cols[3]));
        // "%.d" leaves the close cell blank when it is 0, while the open always shows a number.
        r.mSubItems.append(cell(cFormat("%.d", ATrade.miEven), kYellow, cols[4]));
        r.mSubItems.append(cell(TCommFrame::mTradeTagText(ATrade.miTradeTag), sideColor, cols[5]));
    }
    r.miSubItemCount = int(r.mSubItems.size());
    return r;
}

int RowsPerColumn(int AAreaHeight)
{
    // A height of 244 gives 220 / 22 = 10 rows, 255 gives 10.5 and rounds to 11, and 30 gives 0,
    // which is raised to 1.
    const int rows = int(std::lround(double(AAreaHeight - kTitleHeight) / kRowHeight));
    return std::max(1, rows);
}

TPage LastPage(int ATrades, int APageSize)
{
    TPage p;
    if (ATrades <= 0 || APageSize <= 0) return p;
    // 65 trades at 30 per page give page 2 with 5 trades. 60 trades give a remainder of 0, so the
    // page becomes 1 with 30 trades. Zero trades give page 0 with none.
    p.miPage = ATrades / APageSize;
    p.miCount = ATrades % APageSize;
    if (p.miCount == 0) {
        --p.miPage;
        p.miCount = APageSize;
    }
    return p;
}

TPage FullPage(int APage, int ATrades, int APageSize)
{
    TPage p;
    if (APage < 0 || APageSize <= 0) return p;
    p.miPage = APage;
    const int64_t first = int64_t(APage) * APageSize;
    // A page past the trades gets a count of 0, and the count is capped at a full page.
    p.miCount = int(std::clamp<int64_t>(ATrades - first, 0, APageSize));
    return p;
}

}  // namespace cjmx
