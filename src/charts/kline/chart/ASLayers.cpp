// The eight layers of an analysis pane. Layers are handed their rectangle;
// those that place bars switch back to pane pixels so that they share the
// pane's conversions.
#include "charts/kline/chart/AnalysisGraphics.h"

#include "charts/kline/ExRights.h"
#include "model/KLinePeriod.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"

#include <QDate>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Builds a one-pixel cosmetic pen, so lines stay one device pixel wide whatever transform the
// painter carries.
QPen cosmetic(QRgb c, Qt::PenStyle s = Qt::SolidLine)
{
    QPen p(QColor::fromRgba(c), 1, s);
    p.setCosmetic(true);
    return p;
}

// Rounds to the nearest integer, with halves going away from zero, so 2.5 gives 3 and -2.5 gives
// -3.
int ri(double v) { return int(std::lround(v)); }

// The small epsilon keeps a time that floating error puts just below a whole day on that day:
// 44999.9999999995 becomes day 45000, not 44999.
int64_t dayOf(TDateTime t) { return int64_t(std::floor(t + 1e-9)); }

QDate dateOf(TDateTime t) { return dateOfDaySerial(t); }

// Switches a layer's painter back to pane pixels for the scope.
struct PaneSpace {
    QPainter* g;
    QPoint o;
    // Shifts the painter by minus the layer's top-left for this object's lifetime and shifts it
    // back in the destructor, so pane-pixel values such as tick y and bar x can be used directly.
    PaneSpace(QPainter* gg, const QRect& r) : g(gg), o(r.topLeft()) { g->translate(-o); }
    ~PaneSpace() { g->translate(o); }
};

void drawGrid(QPainter* g, const TAnalysisGraphics& p)
{
    const QRect& c = p.mCenterMainRect;
    // Only the main pane with a candle drawer gets dotted lines at the price ticks; every other
    // pane gets evenly spaced dashed lines.
    const bool candles = p.mKLineDrawer() != nullptr && p.mbMain;
    if (candles) {
        g->setPen(cosmetic(kchart::kGridColor, Qt::DotLine));
        const size_t n = p.maTickY.size();
        // With equal coordinates on a linear scale, the first and last ticks get no line: five
        // ticks draw lines at indices 1 to 3, and zero ticks give from 1 and to 0, so nothing is
        // drawn.
        const size_t from = p.mCoordProperty == cordEqual && !p.mbLogScale ? 1 : 0;
        const size_t to = p.mCoordProperty == cordEqual && !p.mbLogScale && n > 0 ? n - 1 : n;
        for (size_t i = from; i < to; ++i) {
            const int y = ri(p.maTickY[i]);
            g->drawLine(c.left(), y, c.right(), y);
        }
        return;
    }
    g->setPen(cosmetic(kchart::kGridColor, Qt::DashLine));
    // mLineCount() + 2 lines, msInteverHeight apart from the top; the clamp keeps rounding from
    // pushing the last line below the rect.
    for (int i = 0; i < p.mLineCount() + 2; ++i) {
        const int y = std::min(c.top() + ri(p.msInteverHeight * i), c.bottom());
        g->drawLine(c.left(), y, c.right(), y);
    }
}

void drawCentre(QPainter* g, const QRect& rect, const TAnalysisGraphics& p)
{
    PaneSpace ps(g, rect);
    drawGrid(g, p);
    // For a commodity whose mbIsRansom() is true, only the grid is drawn.
    if (p.Commodity()->mbIsRansom()) return;
    const TASViewData* v = p.mViewData();
    const bool hide = v && v->mbHideInd;
    for (const auto& d : p.maIndicator)
        if (d && (!hide || d->mType() == ditKline)) d->mDraw(*g, p);
    // Overlay securities are drawn only in the main pane, after the indicators, so they lie on
    // top.
    if (p.mbMain)
        for (const auto& od : p.maOverlyKLineDrawer)
            if (od) od->mDraw(*g, p);
}

// Title pieces from x on; stops before the images at the right.
void drawTitle(QPainter* g, const QRect& rect, const TAnalysisGraphics& p, int x)
{
    g->setFont(p.mFont(9));
    const QFontMetrics fm(g->font());
    // The limit is in title-local x: the help button's pane rect is moved by the title's left,
    // less a 2-pixel gap; without the button it is width - 3.
    const int limit = (p.mQuestionButtion.isNull() ? rect.right() : p.mQuestionButtion.left()) - rect.left() - 2;
    for (const TASTitlePiece& piece : p.mTitlePieces()) {
        const int tw = fm.horizontalAdvance(piece.mText);
        const int bw = std::max(tw, piece.miMinWidth);
        // Since bw is never below tw, this checks only the text width, so a padded box may run
        // past the limit. The first piece that does not fit ends the loop and drops every later
        // piece.
        if (x + std::min(tw, bw) > limit) break;
        g->setPen(QColor::fromRgba(piece.mColor));
        // Pieces with a minimum width are centred in their box; the others are left-aligned.
        g->drawText(QRect(x, 0, bw, rect.height()), Qt::AlignVCenter | (piece.miMinWidth ? Qt::AlignHCenter : Qt::AlignLeft),
                    piece.mText);
        x += bw + 2;
    }
    // The help and close images, drawn as framed marks.
    auto image = [&](const QRect& r, const QString& s) {
        if (r.isNull()) return;
        // The button rects are in pane pixels, while this painter is in title pixels, since no
        // PaneSpace is used here.
        const QRect rr = r.translated(-rect.topLeft());
        g->setPen(cosmetic(0xFF808080));
        g->setBrush(Qt::NoBrush);
        // Shrinking by one keeps the outline inside r.
        g->drawRect(rr.adjusted(0, 0, -1, -1));
        g->setPen(QColor::fromRgba(0xFFC0C0C0));
        g->drawText(rr, Qt::AlignCenter, s);
    };
    g->setFont(p.mFont(7, true));
    image(p.mQuestionButtion, QStringLiteral("?"));
    image(p.mCloseButton, QStringLiteral("x"));
}

void drawScale(QPainter* g, const QRect& rect, const TAnalysisGraphics& p)
{
    const int w = rect.width(), h = rect.height();
    g->setPen(cosmetic(kchart::kBorderColor));
    g->drawLine(w - 1, 0, w - 1, h - 1);
    g->drawLine(0, h - 1, w - 1, h - 1);
    g->setFont(p.mFont(9, true));
    const bool percent = p.mbMain && p.mKLineDrawer() && p.mCoordProperty == cordPercent && p.msFirst > 0;
    const bool price = p.mbMain && p.mKLineDrawer();
    for (size_t i = 0; i < p.maTicks.size(); ++i) {
        // Tick y is in pane pixels and is made local to the scale strip.
        const int y = ri(p.maTickY[i]) - rect.top();
        const double v = p.maTicks[i];
        QString s;
        QRgb c = kchart::kUpColor;
        if (percent) {
            // Percent is against msFirst: with msFirst 10, a tick at 10.5 reads "+5.00%" in the up
            // colour and 9.8 reads "-2.00%" in the down colour. Values within ±0.005 read "0.00%"
            // in the equal colour.
            const double pct = (v / p.msFirst - 1.0) * 100.0;
            if (pct > 0.005) s = QString::asprintf("+%.2f%%", pct);
            else if (pct < -0.005) {
                s = QString::asprintf("-%.2f%%", -pct);
                c = kchart::kDownColor;
            } else {
                s = QStringLiteral("0.00%");
                c = TVelupUtils::kGPColorEqual;
            }
        } else if (price) {
            s = QString::number(v, 'f', p.mPrec());
        } else {
            s = kchart::valueText(v);
        }
        g->setPen(QColor::fromRgba(c));
        // Labels at the very top or bottom stay inside the strip.
        const int top = std::clamp(y - 7, 0, std::max(0, h - 14));
        g->drawText(QRect(0, top, w - 4, 14), Qt::AlignRight | Qt::AlignVCenter, s);
    }
}

bool minesShown(const TCommodity* c, int period)
{
    const auto t = c->meCommType();
    // Mines are marked only on day bars of indexes, A shares and B shares.
    return period == kline::kPeriodDay && (t == ctINDEX || t == ctSTOCK || t == ctSTOCKB);
}

}  // namespace

void TQxMainASCenterGraphic::DoDraw() { drawCentre(FGraphics, FRect, *FAnalysisGph); }
void TQxAssASCenterGraphic::DoDraw() { drawCentre(FGraphics, FRect, *FAnalysisGph); }
void TQxMainASPriceGraphic::DoDraw() { drawScale(FGraphics, FRect, *FAnalysisGph); }
void TQxAssASPriceGraphic::DoDraw() { drawScale(FGraphics, FRect, *FAnalysisGph); }
void TQxMainASTitleGraphic::DoDraw() { drawTitle(FGraphics, FRect, *FAnalysisGph, 2); }
void TQxAssASTitleGraphic::DoDraw() { drawTitle(FGraphics, FRect, *FAnalysisGph, 2); }

void TQxMainMineGraphic::DoDraw()
{
    TAnalysisGraphics& p = *FAnalysisGph;
    const auto* bars = p.mBars();
    if (!bars || !minesShown(FCommodity, p.mPeriod())) return;
    const int first = p.mFirstBar(), n = p.mDrawnCount();
    if (n <= 0) return;
    QHash<int64_t, int> byDay;
    // Maps each day to the entry holding mines; if two entries share a day, insert keeps the later
    // index.
    for (int j = 0; j < int(FCommodity->mHistoryMines.size()); ++j)
        if (!FCommodity->mHistoryMines[size_t(j)].mMines.empty())
            byDay.insert(dayOf(FCommodity->mHistoryMines[size_t(j)].mDate), j);
    PaneSpace ps(FGraphics, FRect);
    FGraphics->setPen(Qt::NoPen);
    FGraphics->setBrush(QColor::fromRgba(kchart::kMineColor));
    // One mine draws a triangle and several draw a diamond. The hit rect spans the strip's full
    // height and stores the absolute bar index first + k. mineIndex is -1 for the current day's
    // mines.
    auto mark = [&](int k, int mineIndex, int count) {
        const int x = ri(p.mIdx2X(k));
        const int top = FRect.top();
        QRect r;
        if (count == 1) {
            // "▲"
            const QPoint tri[3] = {{x, top + 2}, {x - 3, top + 8}, {x + 3, top + 8}};
            FGraphics->drawPolygon(tri, 3);
            r = QRect(x - 4, top, 9, FRect.height());
        } else {
            // "◆"
            const QPoint dia[4] = {{x, top + 1}, {x + 4, top + 5}, {x, top + 9}, {x - 4, top + 5}};
            FGraphics->drawPolygon(dia, 4);
            r = QRect(x - 5, top, 11, FRect.height());
        }
        p.mMinePoints.push_back({r, mineIndex, first + k, count});
    };
    for (int k = 0; k < n; ++k) {
        const auto it = byDay.constFind(dayOf((*bars)[size_t(first + k)].mTime));
        if (it != byDay.constEnd()) mark(k, it.value(), int(FCommodity->mHistoryMines[size_t(it.value())].mMines.size()));
    }
    // The current day's mines at the newest bar, when it is drawn.
    const int cur = int(FCommodity->mCurrentMines.mMines.size());
    // The current day's mark goes on the last drawn bar only when the drawn range reaches the
    // newest bar, on top of any historical mark there.
    if (cur > 0 && first + n == int(bars->size())) mark(n - 1, -1, cur);
}

void TQxMainCQTagGraphic::DoDraw()
{
    TAnalysisGraphics& p = *FAnalysisGph;
    const auto* bars = p.mBars();
    const auto t = FCommodity->meCommType();
    const auto& powers = FCommodity->mpCommPower.mpPower;
    const int period = p.mPeriod();
    // Ex-rights marks appear only for stocks, A or B, on non-intraday periods, and only when there
    // are power records.
    if (!bars || powers.empty() || (t != ctSTOCK && t != ctSTOCKB) || kline::isIntradayPeriod(period)) return;
    const int first = p.mFirstBar(), n = p.mDrawnCount();
    if (n <= 0) return;
    const TASViewData* v = p.mViewData();
    const int tag = v ? v->miCQTag : 0;
    PaneSpace ps(FGraphics, FRect);
    FGraphics->setPen(Qt::NoPen);
    FGraphics->setBrush(QColor::fromRgba(kchart::kUpColor));
    const int top = FRect.top(), bottom = FRect.bottom();
    const int cy = (top + bottom) / 2;
    for (int k = 0; k < n; ++k) {
        const TDateTime bt = (*bars)[size_t(first + k)].mTime;
        const int64_t bd = dayOf(bt);
        const QDate bDate = dateOf(bt);
        for (int j = 0; j < int(powers.size()); ++j) {
            const int64_t pd = dayOf(powers[size_t(j)].mDate);
            const QDate pDate = dateOf(powers[size_t(j)].mDate);
            bool hit = false;
            const bool sameMonth = pDate.year() == bDate.year() && pDate.month() == bDate.month();
            // A weekly bar matches a record in the same calendar month within the seven days
            // ending on the bar's day: for bar day 45005, day 45000 matches but 44998 does not.
            // Monthly bars need only the same month, and other periods need the same day.
            if (period == kline::kPeriodWeek) hit = sameMonth && pd <= bd && pd > bd - 7;
            else if (period == kline::kPeriodMonth) hit = sameMonth;
            else hit = pd == bd;
            if (!hit) continue;
            const int x = ri(p.mIdx2X(k));
            // Up triangle without adjustment, left for forward, right for backward.
            QPoint tri[3];
            // The triangle's point shows the adjustment in miCQTag, compared here with ctFront and
            // ctBack.
            if (tag == ctFront) tri[0] = {x - 4, cy}, tri[1] = {x + 3, cy - 4}, tri[2] = {x + 3, cy + 4};
            else if (tag == ctBack) tri[0] = {x + 4, cy}, tri[1] = {x - 3, cy - 4}, tri[2] = {x - 3, cy + 4};
            else tri[0] = {x, cy - 4}, tri[1] = {x - 4, cy + 4}, tri[2] = {x + 4, cy + 4};
            FGraphics->drawPolygon(tri, 3);
            // Keeps the hit rect, the power record, its index and the absolute bar index. The
            // break makes the first matching record in list order the only mark for a bar.
            p.maDrawedCQInfo.push_back({QRect(x - 5, top, 11, FRect.height()), powers[size_t(j)], j, first + k});
            break;
        }
    }
}
