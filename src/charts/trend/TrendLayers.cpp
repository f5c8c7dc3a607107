// The seven layers of the trend chart. Each paints its own rectangle in
// coordinates relative to it; the owner holds geometry and range.
#include "charts/trend/TrendGraphics.h"

#include "model/Commodity.h"
#include "model/VelupUtils.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Prices at or below this count as missing, and price moves within it count as flat. The auction
// line, the volume bar colours and the history title strip all use it.
constexpr double kTiny = 1e-6;
constexpr QRgb kBorder = 0xFF414141;
constexpr QRgb kGrid = 0xFF262626;
constexpr QRgb kPriceLine = 0xFFC5C5C5;
constexpr QRgb kAvgLine = 0xFFC0C000;
constexpr QRgb kAuctionFill = 0x32C4C4C4;
constexpr QRgb kFallBar = 0xFF53FFFF;
constexpr QRgb kTimeText = 0xFF5B5B5B;

// QColor::fromRgba keeps the alpha byte, so a colour with alpha, such as kAuctionFill, blends with
// what lies under it.
QColor argb(QRgb c) { return QColor::fromRgba(c); }

// Flat caps make a line end exactly at its endpoints. Without them, the grid and border lines
// would run one pen width past each end.
QPen pen(QRgb c, double w = 1, Qt::PenStyle s = Qt::SolidLine)
{
    QPen p(argb(c), w, s);
    p.setCapStyle(Qt::FlatCap);
    p.setCosmetic(w <= 1);   // one-pixel lines take the raster fast path
    return p;
}

// Picks the up, down or flat colour of a value, either against a reference price or by the value's
// own sign.
QRgb upDown(double v, double ref) { return TVelupUtils::GetUpDownGPColor(v, ref); }
QRgb upDown(double v) { return TVelupUtils::GetUpDownGPColor(v); }

// Fixed-point text with prec decimals. For example, 10.5 with prec 3 gives "10.500".
QString priceText(double v, int prec) { return QString::number(v, 'f', prec); }

// Draws a text in a box and returns the width used.
int text(QPainter* g, const QRect& box, const QString& s, QRgb c, int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    g->setPen(argb(c));
    g->drawText(box, flags, s);
    // Returns the advance of the whole string in the painter's current font, not the box width.
    // Callers add it to their x, so the next item starts right after the text.
    return g->fontMetrics().horizontalAdvance(s);
}

// Minute shown by the strips: under the crosshair, else the last one.
int shownMinute(const TTrendGraphics& t)
{
    // miMinIndex counts from the origin point, not from MinAry's start. With origin 241 and
    // miMinIndex 10 the strips show point 251, but only if that many points are held. Otherwise
    // they fall back to the last point, or -1 when the shown days hold none.
    const int count = t.mMinuteCount();
    if (t.mbCrossVisible && t.miMinIndex >= 0) {
        const int p = t.mOriginPoint() + t.miMinIndex;
        if (p < count) return p;
    }
    return count > t.mStartPoint() ? count - 1 : -1;
}

// Open interest is shown only for futures types that report market open interest. The volume,
// ratio and volume title layers all ask this.
bool hasOI(const TCommodity& c) { return isFuturesType(c.meCommType()) && c.HasMarketOpenInterest(); }


// Straight access to the chart's own image when a layer paints onto it with
// a plain translation: grid lines and volume bars are thousands of one-pixel
// runs, which a painter draws far more slowly. Otherwise empty, and the
// layer uses the painter.
class Pixels {
public:
    // During a partial update only the chart's redrawn columns are written.
    Pixels(QPainter* g, QImage& img, QRect layer, const QRect& only)
    {
        // The partial-update columns narrow the layer first, so even the fast path never writes
        // outside the columns being redrawn.
        if (!only.isEmpty()) layer &= only;
        // The fast path is taken only when painting onto mBitmap itself, with at most a
        // translation, in premultiplied ARGB32. Otherwise bits stays null and the layer falls back
        // to the painter.
        if (g->device() != &img || g->transform().type() > QTransform::TxTranslate
            || img.format() != QImage::Format_ARGB32_Premultiplied)
            return;
        // The translation is rounded to whole pixels, so layer coordinates map onto image columns
        // and rows.
        ox = int(std::lround(g->transform().dx()));
        oy = int(std::lround(g->transform().dy()));
        // The clip is cut to the image, so every write below stays inside the buffer.
        clip = layer.intersected(img.rect());
        if (clip.isEmpty()) return;
        bits = img.bits();
        stride = img.bytesPerLine();
    }
    explicit operator bool() const { return bits != nullptr; }
    // Inclusive runs in layer coordinates; step 2 draws every other pixel.
    void vline(int x, int y0, int y1, QRgb c, int step = 1) const
    {
        x += ox;
        if (x < clip.left() || x > clip.right()) return;
        const int from = oy + qMin(y0, y1);
        // Example: y0=5, y1=20, oy=100, clip top 110, step 2. Then from=105 and
        // a=phase(105,110,2)=111, so the dots land on 111, 113 and so on, on the same rows a whole
        // run from 105 would use.
        const int a = phase(from, qMax(from, clip.top()), step), b = qMin(oy + qMax(y0, y1), clip.bottom());
        for (int y = a; y <= b; y += step) reinterpret_cast<QRgb*>(bits + y * stride)[x] = c;
    }
    void hline(int x0, int x1, int y, QRgb c, int step = 1) const
    {
        y += oy;
        if (y < clip.top() || y > clip.bottom()) return;
        const int from = ox + qMin(x0, x1);
        // Works the same as vline, along a row. The dotted phase is measured from the run's own
        // left end, not from the clip edge.
        const int a = phase(from, qMax(from, clip.left()), step), b = qMin(ox + qMax(x0, x1), clip.right());
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = a; x <= b; x += step) row[x] = c;
    }

    // A one-pixel line in layer coordinates. Every pixel is computed from
    // the segment alone (no state carried from the previous segment, no
    // geometric clipping), so that redrawing some columns of a drawing gives
    // exactly the pixels the whole drawing gave there.
    void line(QPointF a, QPointF b, QRgb c) const
    {
        // A non-finite coordinate skips the segment, so it never becomes an integer pixel index.
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) return;
        a += QPointF(ox, oy);
        b += QPointF(ox, oy);
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        // The loop steps along the longer axis, one pixel per step. This keeps the line unbroken
        // at any slope.
        const bool flat = std::fabs(dx) >= std::fabs(dy);
        // Both endpoints are ordered along the stepping axis, so a segment gives the same pixels
        // whichever way it is passed.
        if (flat ? a.x() > b.x() : a.y() > b.y()) std::swap(a, b);
        // Out-of-area coordinates are cut to the clip before they become ints.
        auto cut = [](double v, int lo, int hi) {
            // Clamping to one pixel beyond the clip keeps the int conversion in range. Adding 0.5
            // and flooring then rounds to the nearest pixel. Example: -1.7 becomes -1.2, int gives
            // -1, the floor correction gives -2, which is what floor(-1.2) gives.
            v = std::clamp(v, lo - 1.0, hi + 1.0) + 0.5;   // bounded: a plain conversion floors it
            const int i = int(v);
            return i - (v < i ? 1 : 0);
        };
        if (flat) {
            // Only columns inside the clip are visited, so a long off-screen segment costs nothing
            // there.
            const int i0 = qMax(cut(a.x(), clip.left(), clip.right()), clip.left());
            const int i1 = qMin(cut(b.x(), clip.left(), clip.right()), clip.right());
            const double slope = dx == 0 ? 0 : dy / dx;
            const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
            for (int i = i0; i <= i1; ++i) {
                // The computed y is held to the segment's own y span, so rounding of the slope
                // cannot overshoot an endpoint. Example: (0,0) to (4,2) gives y 0, 0.5, 1, 1.5, 2,
                // which cut rounds to rows 0, 1, 1, 2, 2.
                const double y = std::clamp(a.y() + (i - a.x()) * slope, lo, hi);
                // cut can return a row one beyond the clip; plot drops that pixel.
                plot(i, cut(y, clip.top(), clip.bottom()), c);
            }
        } else {
            const int i0 = qMax(cut(a.y(), clip.top(), clip.bottom()), clip.top());
            const int i1 = qMin(cut(b.y(), clip.top(), clip.bottom()), clip.bottom());
            // On this branch |dy| > |dx|, so dy is non-zero and the division is defined.
            const double slope = dx / dy;
            const double lo = std::min(a.x(), b.x()), hi = std::max(a.x(), b.x());
            for (int i = i0; i <= i1; ++i) {
                const double x = std::clamp(a.x() + (i - a.y()) * slope, lo, hi);
                plot(cut(x, clip.left(), clip.right()), i, c);
            }
        }
    }
    void polyline(const QPointF* pts, int n, QRgb c) const
    {
        // Next segments share an endpoint, and that pixel is simply written twice in the same
        // colour.
        for (int i = 0; i + 1 < n; ++i) line(pts[i], pts[i + 1], c);
    }
    void plot(int x, int y, QRgb c) const
    {
        // Every pixel write goes through this bound check against the clip.
        if (x < clip.left() || x > clip.right() || y < clip.top() || y > clip.bottom()) return;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = c;
    }

private:
    // The first pixel at or after `at` of a dotted run starting at `from`
    // (the dots stay where a whole drawing puts them).
    static int phase(int from, int at, int step) { return at + (step - (at - from) % step) % step; }
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int ox = 0, oy = 0;
    QRect clip;
};

}  // namespace

// --- price area --------------------------------------------------------------

void TQxTrendGraphic::DoDraw()
{
    // The owner and the layer's commodity must be assigned before drawing; both are dereferenced
    // without a check.
    TTrendGraphics& t = *FTrendGph;
    TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const QRect r = FRelativeRect;
    const int W = r.width(), H = r.height();
    const double step = t.msTrendInteverHeight;
    const int lines = t.miHorTrendLineCount;
    // This is the grid index drawn as the thick middle line. With 11 lines, mid=(11+2)/2=6 and
    // mHalf()=(11+1)/2=6, so the middle line sits at midY.
    const int mid = (lines + 2) / 2;
    const double midY = t.mHalf() * step;
    // mXOfPoint gives image x; subtracting the trend rect's left turns it into layer x.
    const double x0 = t.mCenterTrendRect.left();

    // Grid.
    g->setPen(pen(kBorder));
    // Only the top, left and right borders are drawn here.
    g->drawLine(0, 0, W - 1, 0);
    g->drawLine(0, 0, 0, H - 1);
    g->drawLine(W - 1, 0, W - 1, H - 1);
    const Pixels px(g, t.mBitmap, FRect, t.mDrawClip);
    for (int i = 1; i <= lines; ++i) {
        const double y = i * step;
        // The middle line always goes through the painter at width 2. The other lines are dotted,
        // either by the painter's DotLine or by writing every other pixel.
        if (i == mid) {
            g->setPen(pen(kGrid, 2));
            g->drawLine(QPointF(1, y), QPointF(W - 2, y));
        } else if (px) {
            px.hline(1, W - 2, int(y), kGrid, 2);
        } else {
            g->setPen(pen(kGrid, 1, Qt::DotLine));
            g->drawLine(QPointF(1, y), QPointF(W - 2, y));
        }
    }
    const TTradeTime* tt = t.mpTradeTime;
    // A time mark at any trading fragment's open or close gets a solid vertical line; other marks
    // get dotted lines.
    auto fragEdge = [&](int hhmm) {
        if (!tt) return false;
        for (const TTimeFrag& f : tt->mFrags)
            if (f.mwOpen == hhmm || f.mwClose == hhmm) return true;
        return false;
    };
    // While the auction is shown, every mark moves right by the auction columns plus one.
    const int shift = t.mShowsAuction() ? t.miAuctionMins + 1 : 0;
    // The loop starts at mark 1, so the first mark, on the left border, gets no vertical line.
    for (size_t i = 1; i < t.mTimeMarks.size(); ++i) {
        const TTimeMark& m = t.mTimeMarks[i];
        // Example: offset 30, no auction shift, minute width 2 gives x = 1 + 30*2 = 61.
        const double x = 1 + (m.miOffset + shift) * t.msMinWidth;
        const bool solid = fragEdge(m.mwTime);
        if (px) {
            px.vline(int(std::floor(x)), 1, H - 1, kGrid, solid ? 1 : 2);
        } else {
            g->setPen(solid ? pen(kGrid) : pen(kGrid, 1, Qt::DotLine));
            g->drawLine(QPointF(x, 1), QPointF(x, H - 1));
        }
    }

    const int count = t.mMinuteCount();
    const int start = t.mStartPoint();
    // A partial update redraws the segments from this point on; the points
    // before it are those of the last drawing.
    const int from = std::max(start, t.miDrawFrom);
    // The number of points of the last drawing that are reused. A full drawing (miDrawFrom < 0)
    // keeps none. Example: start 0, miDrawFrom 100, count 120 keeps 100, and points 100 to 119 are
    // appended below.
    const size_t kept = t.miDrawFrom < 0 ? 0 : size_t(std::clamp(from - start, 0, std::max(0, count - start)));
    // Taking the min with the current size keeps the vectors from ever growing here. Growing them
    // would add default points that the loop below would then skip.
    t.FPricePoint.resize(std::min(kept, t.FPricePoint.size()));
    t.FAvgPricePoint.resize(std::min(kept, t.FAvgPricePoint.size()));
    // FPointCount stays 0 when no line is built, as for ransom or when the shown days hold no
    // minute.
    t.FPointCount = 0;
    // For a ransom security only the grid is drawn; the point vectors are left truncated.
    if (c.mbIsRansom()) return;
    auto yOf = [&](const TCommodity* cm, double price) {
        double off = t.mCalcPriceHeight(cm, price);
        // An offset past half the height is pinned to the top edge only when it points up and the
        // price is at least yesterday's close; otherwise it goes to the bottom edge. Example:
        // H=200 and offset 130 gives y = midY - 100.
        if (std::fabs(off) > H / 2.0) off = (off > 0 && price >= t.msYesClose) ? H / 2.0 : -H / 2.0;
        return midY - off;
    };
    auto xOf = [&](int p) { return t.mXOfPoint(p) - x0; };

    // Red/green bars of the two main indexes.
    if (t.mIsMainIndex()) {
        // miUpDownPercent is scaled so that 100 reaches a quarter of the height. Example: H=200
        // and v=50 draws 25 pixels above the middle line. Zero values draw nothing.
        const double quarter = H / 4.0;
        std::vector<QLineF> up, down;
        for (int p = from; p < count; ++p) {
            const int v = c.MinAry[size_t(p)].miUpDownPercent;
            if (v == 0) continue;
            const double x = xOf(p);
            const double y = midY - v / 100.0 * quarter;
            if (px) px.vline(int(std::floor(x)), int(std::lround(midY)), int(std::lround(y)),
                             v > 0 ? TVelupUtils::kGPColorUp : TVelupUtils::kGPColorDown);
            else (v > 0 ? up : down).emplace_back(x, midY, x, y);
        }
        // In the fast path both lists stay empty, so these calls draw nothing.
        g->setPen(pen(TVelupUtils::kGPColorUp));
        g->drawLines(up.data(), int(up.size()));
        g->setPen(pen(TVelupUtils::kGPColorDown));
        g->drawLines(down.data(), int(down.size()));
    }

    // Call auction (left of anything a partial update redraws).
    if (t.mShowsAuction() && t.miDrawFrom < 0) {
        const double colW = (t.miAuctionMins + 1) * t.msMinWidth + 1;
        g->fillRect(QRectF(1, 1, colW, H - 2), argb(kAuctionFill));
        QPointF last(1, midY);
        bool any = false;
        g->setPen(pen(kPriceLine));
        g->setBrush(argb(kPriceLine));
        // Slot i keeps its column even when its price is skipped. The line starts on the middle
        // line at the left edge.
        for (size_t i = 0; i < c.AuctionAry.size(); ++i) {
            const double price = c.AuctionAry[i].msPrice;
            if (price <= kTiny) continue;
            const QPointF pt(1 + double(i) * t.msMinWidth, yOf(&c, price));
            g->drawLine(last, pt);
            g->drawRect(QRectF(pt.x() - 2, pt.y() - 2, 4, 4));
            last = pt;
            any = true;
        }
        g->setBrush(Qt::NoBrush);
        // Once the auction has finished, its last price is joined to the first minute price,
        // placed just right of the auction columns.
        if (c.mbAuctionFinished && any && count > start)
            g->drawLine(last, QPointF(1 + (t.miAuctionMins + 1) * t.msMinWidth,
                                      yOf(&c, c.MinAry[size_t(start)].msPrice)));
    }

    // Price and average lines.
    if (count > start) {
        const size_t n = size_t(count - start);
        t.FPricePoint.reserve(n);
        t.FAvgPricePoint.reserve(n);
        // Only points after the kept ones are computed, so a partial update appends only the
        // changed minutes.
        for (int p = start + int(t.FPricePoint.size()); p < count; ++p) {
            const TMinInfo& m = c.MinAry[size_t(p)];
            const double x = xOf(p);
            // A zero minute price is drawn at yesterday's close, and a zero average at that
            // minute's price, so gaps do not drop to the bottom.
            const double price = m.msPrice == 0 ? t.msYesClose : m.msPrice;
            const double avg = m.msAvgPrice == 0 ? price : m.msAvgPrice;
            t.FPricePoint.emplace_back(x, yOf(&c, price));
            t.FAvgPricePoint.emplace_back(x, yOf(&c, avg));
        }
        // FPointCount counts every point of the shown days, not only the ones just added; the hit
        // tests read it with the point vectors.
        t.FPointCount = int(n);
        // The polylines start at the first redrawn point. On a full drawing skip is 0 and the
        // whole line is drawn.
        const int skip = std::min(from - start, int(n));
        if (px) {
            px.polyline(t.FAvgPricePoint.data() + skip, int(n) - skip, kAvgLine);
            px.polyline(t.FPricePoint.data() + skip, int(n) - skip, kPriceLine);
        } else {
            g->setPen(pen(kAvgLine));
            g->drawPolyline(t.FAvgPricePoint.data() + skip, int(n) - skip);
            g->setPen(pen(kPriceLine));
            g->drawPolyline(t.FPricePoint.data() + skip, int(n) - skip);
        }
    }

    // Overlays: the last day of each, over the main security's last day.
    if (t.mbOverlying && c.miTimeCount > 0) {
        // The index of the main security's last day, each day taking miTotalMins+1 points.
        // Example: 3 days of 240 minutes gives 482.
        const int lastDay = (c.miTimeCount - 1) * (t.miTotalMins + 1);
        for (size_t s = 0; s < t.mOverlyCommodities.size(); ++s) {
            const TCommodity* o = t.mOverlyCommodities[s];
            // The first empty slot or unusable overlay ends the loop, so no later slot is drawn.
            if (!o || o->MinAry.empty() || !o->TradeTime()) break;
            // Overlays use their own day length and start from their own last day, then are placed
            // on the main security's last day.
            const int daySlots = tradeSlots(*o->TradeTime());
            // Points are bounded by both miMinNum and the array size.
            const int ocount = qBound(0, o->miMinNum, int(o->MinAry.size()));
            const int ofrom = qMax(0, o->miTimeCount - 1) * daySlots;
            QPolygonF line;
            line.reserve(qMax(0, qMin(ocount - ofrom, t.miTotalMins + 1)));
            // In a partial update, k starts at the first redrawn point's offset within the last
            // day. Drawing stops at the shortest of the overlay's data, the main day length and
            // the overlay's day length.
            for (int k = qMax(0, t.miDrawFrom - lastDay); ofrom + k < ocount && k <= t.miTotalMins && k < daySlots; ++k) {
                const double price = o->MinAry[size_t(ofrom + k)].msPrice;
                // A zero overlay price is drawn at the overlay's last close.
                line << QPointF(xOf(lastDay + k), yOf(o, price == 0 ? o->msLastClose() : price));
            }
            if (px) {
                px.polyline(line.constData(), int(line.size()), TTrendGraphics::kOverlayColors[s]);
            } else {
                g->setPen(pen(TTrendGraphics::kOverlayColors[s]));
                g->drawPolyline(line);
            }
        }
    }
}

// --- volume ------------------------------------------------------------------

void TQxVolGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const int W = FRelativeRect.width(), H = FRelativeRect.height();
    g->setPen(pen(kBorder));
    // The volume area gets a full border, unlike the trend area.
    g->drawRect(0, 0, W - 1, H - 1);
    const Pixels px(g, t.mBitmap, FRect, t.mDrawClip);
    g->setPen(pen(kGrid, 1, Qt::DotLine));
    for (int i = 1; i <= t.miHorVolLineCount; ++i) {
        if (px) px.hline(1, W - 2, int(i * t.msVolInteverHeight), kGrid, 2);
        else g->drawLine(QPointF(1, i * t.msVolInteverHeight), QPointF(W - 2, i * t.msVolInteverHeight));
    }
    // The auction fill, like the trend's, is painted only on full drawings.
    if (t.mShowsAuction() && t.miDrawFrom < 0)
        g->fillRect(QRectF(1, 1, (t.miAuctionMins + 1) * t.msMinWidth + 1, H - 2), argb(kAuctionFill));
    if (c.mbIsRansom()) return;
    const int count = t.mMinuteCount();
    const int start = t.mStartPoint();
    const int from = std::max(start, t.miDrawFrom);
    const double x0 = t.mCenterVolRect.left();
    // Bars stand on the row just above the bottom border and may reach H-2 pixels high, so they
    // stay inside the frame.
    const double bottom = H - 1;
    const double area = H - 2;
    // One bar per minute, in minute order (a later bar covers an earlier one
    // in the same pixel column). Drawn onto the chart's own image the bars
    // are written straight into its pixels: a painter spends far longer on
    // thousands of one-pixel columns.
    const QRgb barColors[3] = {TVelupUtils::kGPColorUp, kFallBar, kPriceLine};
    for (int p = from; p < count; ++p) {
        const TMinInfo& m = c.MinAry[size_t(p)];
        // Indexes barColors: 0 when the price rose from the minute before, 1 when it fell, 2 when
        // flat within kTiny. The first shown minute has no previous minute and takes 0.
        int kind = 0;
        if (p > start) {
            const double prev = c.MinAry[size_t(p - 1)].msPrice;
            if (m.msPrice - prev > kTiny) kind = 0;
            else if (prev - m.msPrice > kTiny) kind = 1;
            else kind = 2;
        }
        const double h = t.mCalcVolHeight(m.mcNewVol, area);
        // Minutes whose bar height is not positive draw no bar.
        if (h <= 0) continue;
        const double x = t.mXOfPoint(p) - x0;
        if (px) {
            // The top of the bar is rounded and its bottom row is fixed, so a one-minute redraw
            // gives the same column as a full drawing.
            px.vline(int(std::floor(x)), int(std::lround(bottom - h)), int(bottom), barColors[kind]);
        } else {
            g->setPen(pen(barColors[kind]));
            g->drawLine(QLineF(x, bottom, x, bottom - h));
        }
    }
    // The open-interest line is rebuilt only from the first redrawn minute, scaled by
    // mCalcCCVolHeight into the same area as the bars.
    if (hasOI(c) && count > from) {
        QPolygonF line;
        line.reserve(count - from);
        for (int p = from; p < count; ++p)
            line << QPointF(t.mXOfPoint(p) - x0, bottom - t.mCalcCCVolHeight(c.MinAry[size_t(p)].mcOpenInterest, area));
        if (px) {
            px.polyline(line.constData(), int(line.size()), kAvgLine);
        } else {
            g->setPen(pen(kAvgLine));
            g->drawPolyline(line);
        }
    }
}

// --- price axis --------------------------------------------------------------

void TQxPriceGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const int W = FRelativeRect.width();
    // The trend rect's top in this layer's coordinates, so the labels line up with the grid lines
    // next to them.
    const int top = t.mCenterTrendRect.top() - FRect.top();
    if (t.mOwerFrameStyle == fsNormal) {
        g->setPen(pen(kBorder));
        g->drawLine(0, 0, W - 1, 0);
        g->drawLine(0, FRelativeRect.height() - 1, W - 1, FRelativeRect.height() - 1);
    }
    const int prec = c.mbyPrec();
    // Prices with more than two decimals use the smaller size so they fit the axis width.
    g->setFont(t.mNumFont(prec > 2 ? 9 : 10));
    const int lines = t.miHorTrendLineCount;
    const int mid = (lines + 2) / 2;
    const bool small = t.mOwerFrameStyle == fsSmall || t.mOwerFrameStyle == fsHistory;
    // Labels lines+2 grid positions, from i=0 at the bottom to i=lines+1 at the top. Example: 11
    // lines, mid 6, base 10, unit 0.1 gives 9.4 at the bottom, 10.0 in the middle and 10.6 at the
    // top.
    for (int i = 0; i <= lines + 1; ++i) {
        const double v = t.mBase() + t.msUnit * (i - mid);
        const double y = top + (lines + 1 - i) * t.msTrendInteverHeight;
        QRectF box(0, y - 7, W - 3, 14);
        // The bottom label is lifted above its line and the top one set below it, so neither is
        // cut at the rect's edges.
        if (i == 0) box.moveTop(y - 14);
        // The small chart's top value sits on its line, but not above the layer.
        if (i == lines + 1) box.moveTop(small ? std::max(0.0, y - 7) : y);
        // Each label is coloured by its price against yesterday's close.
        g->setPen(argb(upDown(v, t.msYesClose)));
        g->drawText(box, Qt::AlignRight | Qt::AlignVCenter, priceText(v, prec));
    }
    // Without a volume area there are no volume labels.
    if (t.mCenterVolRect.isEmpty()) return;
    const int vtop = t.mCenterVolRect.top() - FRect.top();
    const int vlines = t.miHorVolLineCount;
    g->setPen(argb(kPriceLine));
    g->drawText(QRectF(0, vtop, W - 3, 14), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%u", t.mcMaxVol));
    for (int i = 1; i <= vlines; ++i) {
        // Uses unsigned integer steps down from the maximum. Example: max 1000 and one line gives
        // 1000 - 500*1 = 500.
        const uint32_t v = t.mcMaxVol - (t.mcMaxVol / (vlines + 1)) * (vlines - i + 1);
        const double y = vtop + i * t.msVolInteverHeight;
        g->drawText(QRectF(0, y - 7, W - 3, 14), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%u", v));
    }
}

// --- ratio axis --------------------------------------------------------------

void TQxRatioGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    // A ransom security gets an empty ratio axis, border included.
    if (c.mbIsRansom()) return;
    QPainter* g = FGraphics;
    const int W = FRelativeRect.width(), H = FRelativeRect.height();
    if (t.mOwerFrameStyle == fsNormal) {
        g->setPen(pen(kBorder));
        g->drawLine(0, 0, W - 1, 0);
        g->drawLine(W - 1, 0, W - 1, H - 1);
        g->drawLine(0, H - 1, W - 1, H - 1);
    }
    const int top = t.mCenterTrendRect.top() - FRect.top();
    const int lines = t.miHorTrendLineCount;
    const int half = t.mHalf();
    // In cordOcc the percentages shift by how far the middle price is from yesterday's close.
    // Example: close 10 and middle 10.5 shift every label by 5.
    const double occ = (t.mCoordProperty == cordOcc && t.msYesClose > 0)
                           ? (t.msMiddlePrice - t.msYesClose) / t.msYesClose * 100 : 0;
    const bool small = t.mOwerFrameStyle == fsSmall || t.mOwerFrameStyle == fsHistory;
    for (int i = 0; i <= lines + 1; ++i) {
        // Example: 11 lines, half 6, scale 1 gives -6 at the bottom and +6 at the top, plus any
        // occ shift.
        const double v = (i - half) * t.msScale + occ;
        const double y = top + (lines + 1 - i) * t.msTrendInteverHeight;
        QRectF box(3, y - 7, W - 3, 14);
        if (i == 0) box.moveTop(y - 14);
        if (i == lines + 1) box.moveTop(small ? std::max(0.0, y - 7) : y);
        g->setFont(t.mNumFont(std::fabs(v) > 100 ? 9 : 10));
        // Text wider than the axis is elided rather than spilling past the layer.
        const QString s = g->fontMetrics().elidedText(trend::ratioText(v), Qt::ElideRight, int(box.width()));
        g->setPen(argb(upDown(v)));
        g->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, s);
    }
    if (hasOI(c) && !t.mCenterVolRect.isEmpty()) {
        const int vtop = t.mCenterVolRect.top() - FRect.top();
        const int vlines = t.miHorVolLineCount;
        const uint32_t mx = t.mcMaxCCVol, mn = t.mcMinCCVol;
        // When max and min are equal the step divides the max; otherwise it divides the range.
        // Example: 1000 and 400 with one line gives 300, so the label reads 700.
        const uint32_t stepv = mx == mn ? mx / (vlines + 1) : (mx - mn) / (vlines + 1);
        g->setFont(t.mNumFont(10));
        g->setPen(argb(kPriceLine));
        g->drawText(QRectF(3, vtop, W - 3, 14), Qt::AlignLeft | Qt::AlignVCenter, QString::asprintf("%u", mx));
        for (int i = 1; i <= vlines; ++i) {
            // Signed 64-bit arithmetic lets a step below zero be clamped to 0 instead of wrapping.
            const int64_t v = std::max<int64_t>(0, int64_t(mx) - int64_t(vlines + 1 - i) * stepv);
            const double y = vtop + i * t.msVolInteverHeight;
            g->drawText(QRectF(3, y - 7, W - 3, 14), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::number(qlonglong(v)));
        }
    }
}

// --- title -------------------------------------------------------------------

void TQxTitleGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const int H = FRelativeRect.height();
    const int prec = c.mbyPrec();
    // Every title item uses a box of the strip's full height, with text centred vertically.
    auto box = [&](int x, int w) { return QRect(x, 0, w, H); };
    if (t.mOwerFrameStyle == fsNormal) {
        g->setFont(t.mTextFont(10));
        int x = 4;
        // The name box is at least 80 pixels wide, with 8 pixels beyond the text.
        const int nameW = std::max(80, g->fontMetrics().horizontalAdvance(c.mstrName()) + 8);
        text(g, box(x, nameW), c.mstrName(), kPriceLine);
        x += nameW;
        // Stocks get an industry item, with "--" when it is empty; other types leave a 10-pixel
        // gap.
        if (c.meCommType() == ctSTOCK) {
            const QString ind = c.mstrIndustry().isEmpty() ? QStringLiteral("--") : c.mstrIndustry();
            text(g, box(x, 110), QStringLiteral("行业：%1").arg(ind), kPriceLine);
            x += 110;
        } else {
            x += 10;
        }
        text(g, box(x, 100), QStringLiteral("分钟走势"), kPriceLine);
        x += 100;
        x += text(g, box(x, 60), t.mIsMainIndex() ? QStringLiteral("领先") : QStringLiteral("均线"), kAvgLine);
        if (!t.mbOverlying) return;
        x += 18;
        static const QString kMarks[3] = {QStringLiteral("①"), QStringLiteral("②"), QStringLiteral("③")};
        for (size_t s = 0; s < t.mOverlyCommodities.size(); ++s) {
            const TCommodity* o = t.mOverlyCommodities[s];
            // Empty overlay slots are skipped, and each marker keeps its slot's colour.
            if (!o) continue;
            const QRgb col = TTrendGraphics::kOverlayColors[s];
            // Each name and percentage advance by their own text width plus a gap, so the items
            // pack tightly.
            x += text(g, box(x, 400), kMarks[s] + o->mstrName(), col) + 4;
            const double pct = o->msRisePercent();
            x += text(g, box(x, 200), TVelupUtils::SignedPercentText(pct), upDown(pct)) + 12;
        }
    } else if (t.mOwerFrameStyle == fsSmall) {
        g->setFont(t.mNumFont(10));
        // The small frame starts at x=68, the same left edge the small time axis uses.
        int x = 68;
        if (c.meCommType() == ctFTR_IDX) {
            g->setFont(t.mTextFont(10));
            text(g, box(x, 80), c.mstrName(), kPriceLine);
            g->setFont(t.mNumFont(10));
            x += 80;
        }
        const double yc = c.msLastClose();
        text(g, box(x, 60), priceText(c.msNew(), prec), upDown(c.msNew(), yc));
        x += 60;
        const double rise = c.msNew() - yc;
        // The change is written only when it is non-zero, but x advances by 80 either way, so the
        // columns after it stay aligned.
        if (std::fabs(rise) > kTiny)
            text(g, box(x, 80), (rise > 0 ? QStringLiteral("▲") : QStringLiteral("▼")) + priceText(std::fabs(rise), prec),
                 upDown(rise));
        x += 80;
        x += text(g, box(x, 80), QString::asprintf("%.2f%%", c.msRisePercent()), upDown(c.msRisePercent())) + 8;
        if (c.meCommType() == ctINDEX) {
            // Index securities also show their up, flat and down counts of slot 0.
            x += text(g, box(x, 60), QString::number(c.mcUp(0)), TVelupUtils::kGPColorUp);
            x += text(g, box(x, 60), QString::asprintf("/%u/", c.mcPlane(0)), kPriceLine);
            text(g, box(x, 60), QString::number(c.mcDown(0)), TVelupUtils::kGPColorDown);
        }
    } else if (t.mOwerFrameStyle == fsHistory) {
        g->setFont(t.mTextFont(10));
        int x = 68;
        // The name width is held between 80 and 136 pixels.
        const int nameW = std::clamp(g->fontMetrics().horizontalAdvance(c.mstrName()) + 8, 80, 136);
        text(g, box(x, nameW), c.mstrName(), kPriceLine);
        x += nameW;
        const int count = t.mMinuteCount();
        double close = 0, high = 0, low = 0;
        // The close is the last non-zero minute price of the shown days; high and low cover the
        // non-zero prices. Each stays 0 when no such price exists.
        for (int p = t.mStartPoint(); p < count; ++p) {
            const double v = c.MinAry[size_t(p)].msPrice;
            if (v <= kTiny) continue;
            close = v;
            high = high == 0 ? v : std::max(high, v);
            low = low == 0 ? v : std::min(low, v);
        }
        const double yc = c.msLastClose();
        // The percentage is 0, shown as "--", when either price is missing.
        const double pct = (close > kTiny && yc > kTiny) ? (close - yc) / yc * 100 : 0;
        auto pair = [&](const QString& label, double v, const QString& s, QRgb col) {
            x += text(g, box(x, 60), label, kPriceLine);
            // A value within kTiny of zero prints "--" in the label colour.
            if (std::fabs(v) < kTiny) x += text(g, box(x, 80), QStringLiteral("--"), kPriceLine) + 10;
            else x += text(g, box(x, 80), s, col) + 10;
        };
        pair(QStringLiteral("收盘"), close, priceText(close, prec), upDown(close, yc));
        pair(QStringLiteral("涨幅 "), pct, QString::asprintf("%.2f%%", pct), upDown(pct));
        pair(QStringLiteral("最高 "), high, priceText(high, prec), upDown(high - yc));
        pair(QStringLiteral("最低 "), low, priceText(low, prec), upDown(low - yc));
    }
}

// --- volume title strip -------------------------------------------------------

void TQxVolTitleGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const int W = FRelativeRect.width(), H = FRelativeRect.height();
    g->setPen(pen(kBorder));
    g->drawRect(0, 0, W - 1, H - 1);
    const int prec = c.mbyPrec();
    // Values come from the crosshair minute, or from the latest minute when no crosshair is shown.
    const int p = shownMinute(t);
    TMinInfo m;
    // Without a minute the time shows the first trading fragment's open.
    int clock = t.mpTradeTime && !t.mpTradeTime->mFrags.empty() ? t.mpTradeTime->mFrags.front().mwOpen : 0;
    if (p >= 0) {
        m = c.MinAry[size_t(p)];
        // A point's minute within its day is p modulo the day length. Example: 240 minutes and
        // p=300 gives minute 59 of the second day.
        if (t.mpTradeTime) clock = trend::minuteToClock(*t.mpTradeTime, p % (t.miTotalMins + 1));
    }
    const bool halt = c.mbIsHalt();
    const double yc = c.msLastClose();
    // Every value shows "--" while the security is halted, or when its own field is zero.
    auto value = [&](bool zero, const QString& s) { return (halt || zero) ? QStringLiteral("--") : s; };
    int x = 4;
    auto pair = [&](const QString& label, QRgb lc, const QString& v, QRgb vc, int w) {
        g->setFont(t.mTextFont(11));
        const QRect b(x, 2, w, H - 2);
        // The value is drawn 4 pixels after the label's advance, in the number font.
        const int lw = text(g, b, label, lc) + 4;
        g->setFont(t.mNumFont(10));
        text(g, b.adjusted(lw, 0, 0, 0), v, vc);
        x += w;
    };
    // Times are stored as hhmm, so 930 prints "09:30".
    pair(QStringLiteral("时间"), kPriceLine, value(false, QString::asprintf("%.2d:%.2d", clock / 100, clock % 100)),
         kPriceLine, 80);
    pair(QStringLiteral("成交量"), kAvgLine, value(m.mcNewVol == 0, QString::number(m.mcNewVol)), kAvgLine, 120);
    pair(QStringLiteral("价位"), kPriceLine, value(m.msPrice == 0, priceText(m.msPrice, prec)), upDown(m.msPrice, yc), 100);
    pair(t.mIsMainIndex() ? QStringLiteral("领先") : QStringLiteral("均价"), kPriceLine,
         value(m.msAvgPrice == 0, priceText(m.msAvgPrice, prec)), upDown(m.msAvgPrice, yc), 100);
    // A minute without a price counts as no change, so its change shows "--".
    const double rise = m.msPrice == 0 ? 0 : m.msPrice - yc;
    pair(QStringLiteral("涨跌"), kPriceLine,
         value(rise == 0, (rise > 0 ? QStringLiteral("+") : QStringLiteral("-")) + priceText(std::fabs(rise), prec)),
         upDown(rise), 100);
    if (hasOI(c))
        pair(QStringLiteral("持仓量"), kAvgLine, value(m.mcOpenInterest == 0, QString::number(m.mcOpenInterest)),
             kPriceLine, 120);
}

// --- time axis -----------------------------------------------------------------

void TQxTimeGraphic::DoDraw()
{
    TTrendGraphics& t = *FTrendGph;
    const TCommodity& c = *FCommodity;
    QPainter* g = FGraphics;
    const int W = FRelativeRect.width(), H = FRelativeRect.height();
    // The multi frame shows no time axis at all.
    if (t.mOwerFrameStyle == fsMulti) return;
    g->setPen(pen(kBorder));
    g->drawLine(0, 0, W - 1, 0);
    // The trend rect's left in this layer's coordinates, so ticks line up with the grid marks.
    const double tl = t.mCenterTrendRect.left() - FRect.left();
    const int n = int(t.mTimeMarks.size());
    const auto label = &TVelupUtils::HhmmText;

    if (t.mOwerFrameStyle == fsSmall || t.mOwerFrameStyle == fsHistory) {
        // The small frames label only when at least miMinDays days and some marks are present.
        if (c.miTimeCount < c.miMinDays || c.MinAry.empty() || c.miTimeCount <= 0 || n == 0) return;
        g->setFont(t.mNumFont(10, false));
        double lastEnd = -1e9;
        // The marks are taken as split evenly per day, so the last day begins at n -
        // n/miTimeCount. Example: 30 marks over 3 days start at 20.
        const int first = n - n / c.miTimeCount;
        for (int i = first; i < n; ++i) {
            const TTimeMark& m = t.mTimeMarks[size_t(i)];
            // Days beyond miMinDays shift the offsets left, so the kept days start at x=68.
            const double cx = 68 + (m.miOffset - (t.miTotalMins + 1) * (c.miTimeCount - c.miMinDays)) * t.msMinWidth;
            const double left = cx - 30;
            // A fragment end is always labelled. Another mark is labelled only when it clears the
            // previous label, and, before a fragment end, only when the gap is wider than the
            // 60-pixel label.
            bool draw = m.mbFragEnd;
            if (!draw && left >= lastEnd) {
                draw = true;
                if (i + 1 < n && t.mTimeMarks[size_t(i + 1)].mbFragEnd)
                    draw = left + 60 < left + (t.mTimeMarks[size_t(i + 1)].miOffset - m.miOffset) * t.msMinWidth;
            }
            if (!draw) continue;
            g->setPen(argb(kTimeText));
            g->drawText(QRectF(left, 2, 60, H - 2), Qt::AlignHCenter | Qt::AlignBottom, label(m.mwTime));
            g->setPen(pen(kBorder));
            g->drawLine(QPointF(cx, 0), QPointF(cx, 4));
            lastEnd = left + 60;
        }
        return;
    }

    g->setFont(t.mTextFont(10));
    text(g, QRect(0, 0, 48, H), QStringLiteral("分时"), kTimeText, Qt::AlignCenter);
    const int days = t.miDaysCount;
    // The index of the first shown day in MinTimes.
    const int shownFrom = qMax(0, c.miTimeCount - days);
    // Spans already labelled; with several days the time labels only fill
    // the room the dates leave.
    std::vector<std::pair<double, double>> taken;
    // Two spans clash when they come within 2 pixels of each other.
    auto isFree = [&](double l, double r) {
        for (const auto& s : taken)
            if (l < s.second + 2 && r > s.first - 2) return false;
        return true;
    };
    if (days > 1) {
        // Date labels share the width left after 126 pixels, one equal slot per shown day.
        const double slot = (W - 126) / double(days);
        for (int d = 0; d < days; ++d) {
            const int idx = shownFrom + d;
            if (idx >= int(c.MinTimes.size())) break;
            const QDate date = dateOfDaySerial(c.MinTimes[size_t(idx)]);
            QString s = QString::asprintf("%2.2d/%2.2d", date.month(), date.day());
            // Only the first date carries the weekday.
            if (d == 0) s += QStringLiteral("(%1)").arg(TVelupUtils::GetWeekInfo(date));
            // Each day's boundary tick sits at its first minute column.
            const double x = tl + 1 + d * (t.miTotalMins + 1) * t.msMinWidth;
            text(g, QRectF(tl + d * slot, 0, slot, H).toRect(), s, kTimeText, Qt::AlignCenter);
            const double dw = g->fontMetrics().horizontalAdvance(s);
            // The date's actual centred text span is recorded, so later time labels can use the
            // room around it.
            taken.emplace_back(tl + (d + 0.5) * slot - dw / 2, tl + (d + 0.5) * slot + dw / 2);
            g->setPen(pen(kBorder));
            g->drawLine(QPointF(x, 0), QPointF(x, 4));
        }
    }
    // The time labels at the marks of the last day.
    const int first = n > 0 && days > 0 ? n - n / days : 0;
    // Labels must end 58 pixels before the right edge.
    const double rightLimit = W - 58;
    const int shift = t.mShowsAuction() ? t.miAuctionMins + 1 : 0;
    double lastEnd = -1e9;
    auto xOf = [&](int offset) { return tl + 1 + (offset + shift) * t.msMinWidth; };
    // With the auction shown, its opening time takes the first spot at the left.
    if (t.mShowsAuction()) {
        const QString s = label(t.mTimeFrag.mwOpen);
        text(g, QRect(int(tl + 1), 0, 60, H), s, kTimeText);
        lastEnd = tl + 1 + g->fontMetrics().horizontalAdvance(s);
    }
    for (int i = first; i < n; ++i) {
        const TTimeMark& m = t.mTimeMarks[size_t(i)];
        QString s = label(m.mwTime);
        // On a single day without the auction, the first label gets the date in front of the time.
        if (i == first && days == 1 && !t.mShowsAuction() && shownFrom < int(c.MinTimes.size())) {
            const QDate date = dateOfDaySerial(c.MinTimes[size_t(shownFrom)]);
            if (date.isValid() && c.MinTimes[size_t(shownFrom)] > 0)
                s = QString::asprintf("%2.2d/%2.2d ", date.month(), date.day()) + s;
        }
        const int w = g->fontMetrics().horizontalAdvance(s);
        const double x = xOf(m.miOffset);
        // The first label starts at its tick; the others are centred on theirs. A fragment end is
        // pulled left to stay within the right limit.
        double left = i == first ? x : x - w / 2.0;
        if (m.mbFragEnd && left + w > rightLimit) left = rightLimit - w;
        bool draw = i == first || m.mbFragEnd;
        // With several days a label is drawn only where it clashes with no date or earlier label.
        if (days > 1) {
            draw = isFree(left, left + w) && left + w < rightLimit;
        } else if (!draw) {
            // A plain mark on a single day must clear the previous label and stop before the next
            // fragment end's centred label.
            double nextEnd = 1e9;
            for (int j = i + 1; j < n; ++j)
                if (t.mTimeMarks[size_t(j)].mbFragEnd) { nextEnd = xOf(t.mTimeMarks[size_t(j)].miOffset) - w / 2.0; break; }
            draw = left > lastEnd + 2 && left + w < nextEnd - 2 && left + w < rightLimit;
        }
        if (!draw) continue;
        text(g, QRectF(left, 0, w + 2, H).toRect(), s, kTimeText);
        g->setPen(pen(kBorder));
        g->drawLine(QPointF(x, 0), QPointF(x, 4));
        // Both trackers take the label's span, so later labels test against it.
        lastEnd = left + w;
        taken.emplace_back(left, left + w);
    }
}
