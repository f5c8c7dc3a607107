// Candle and indicator drawers of the analysis panes. They draw in pane
// pixels, batched per colour so that thousands of bars stay cheap.
#include "charts/kline/chart/AnalysisGraphics.h"

#include "model/KLinePeriod.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"

#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Tolerance for treating two prices as equal in colour and flat-body decisions.
constexpr double kTiny = 1e-6;

// A cosmetic pen keeps its width in device pixels under any transform. Flat caps end each line
// exactly at its endpoints, so wicks do not run into bodies.
QPen cosmetic(QRgb c, Qt::PenStyle s = Qt::SolidLine, int w = 1)
{
    QPen p(QColor::fromRgba(c), w, s);
    p.setCapStyle(Qt::FlatCap);
    p.setCosmetic(true);
    return p;
}

// Codes 1 to 4 pick the dash styles. 0 and every other value draw solid.
Qt::PenStyle lineStyle(uint8_t s)
{
    switch (s) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// Rounds half away from zero, e.g. 96.5 → 97 and −2.5 → −3.
int ri(double v) { return int(std::lround(v)); }

// Solid one-pixel lines that run along an axis are written straight into
// the image the painter draws on (the raster engine draws at once, so the
// two never interleave badly); anything else goes through the painter.
class SpanWriter {
public:
    // Direct writing needs an image device, no transform, and 4-byte pixels in one of three
    // formats. Otherwise FBits stays null and ok() reports false.
    SpanWriter(QPainter& g, const QRect& clip) : FClip(clip)
    {
        QPaintDevice* d = g.device();
        if (!d || d->devType() != QInternal::Image || !g.transform().isIdentity()) return;
        QImage* img = static_cast<QImage*>(d);
        const auto f = img->format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) return;
        // Clipping to the image rectangle keeps every write inside the pixel buffer.
        FClip &= img->rect();
        FBits = img->bits();
        FBpl = img->bytesPerLine();
    }
    bool ok() const { return FBits != nullptr; }

    // Only straight lines arrive here. A line with equal x is vertical, and any other is drawn
    // horizontally at y1.
    void line(const QLine& l, QRgb c)
    {
        if (l.x1() == l.x2()) vline(l.x1(), l.y1(), l.y2(), c);
        else hline(l.x1(), l.x2(), l.y1(), c);
    }
    void vline(int x, int y1, int y2, QRgb c)
    {
        // After clamping, a line wholly above or below the clip leaves y1 > y2, and the loop
        // writes nothing.
        if (y1 > y2) std::swap(y1, y2);
        if (x < FClip.left() || x > FClip.right()) return;
        y1 = std::max(y1, FClip.top());
        y2 = std::min(y2, FClip.bottom());
        // Rows are FBpl bytes apart, and each pixel is 4 bytes in the accepted formats.
        uchar* p = FBits + qsizetype(y1) * FBpl + qsizetype(x) * 4;
        for (int y = y1; y <= y2; ++y, p += FBpl) *reinterpret_cast<QRgb*>(p) = c;
    }
    void hline(int x1, int x2, int y, QRgb c)
    {
        if (x1 > x2) std::swap(x1, x2);
        // A row outside the clip writes nothing. Ends clamped past each other skip the loop.
        if (y < FClip.top() || y > FClip.bottom()) return;
        x1 = std::max(x1, FClip.left());
        x2 = std::min(x2, FClip.right());
        QRgb* p = reinterpret_cast<QRgb*>(FBits + qsizetype(y) * FBpl) + x1;
        for (int x = x1; x <= x2; ++x) *p++ = c;
    }

private:
    QRect FClip;
    uchar* FBits = nullptr;
    qsizetype FBpl = 0;
};

// Draws one colour's lines either all directly into the image or all through the painter, never a
// mix of the two.
void drawLines(QPainter& g, const std::vector<QLine>& lines, QRgb c, const QRect& clip)
{
    if (lines.empty()) return;
    SpanWriter w(g, clip);
    // A single diagonal line sends the whole batch to the painter.
    const bool straight = w.ok() && std::all_of(lines.begin(), lines.end(), [](const QLine& l) {
        return l.x1() == l.x2() || l.y1() == l.y2();
    });
    if (!straight) {
        g.setPen(cosmetic(c));
        g.drawLines(lines.data(), int(lines.size()));
        return;
    }
    for (const QLine& l : lines) w.line(l, c);
}

// Candles batched by kind.
struct CandleBatch {
    std::vector<QLine> upLines, downLines;
    std::vector<QRect> upBodies, downBodies;
    std::vector<QRect> marks;

    // Order: up wicks, hollow up bodies, down wicks, filled down bodies, and the white marks last
    // so they sit on top.
    void draw(QPainter& g, QRgb up, QRgb down, const QRect& clip) const
    {
        g.setBrush(Qt::NoBrush);
        drawLines(g, upLines, up, clip);
        if (!upBodies.empty()) {
            g.setPen(cosmetic(up));
            // A QRect of width right − left, outlined by a 1-pixel pen, covers columns left
            // through right. Those are the same columns a filled down body covers.
            g.drawRects(upBodies.data(), int(upBodies.size()));
        }
        drawLines(g, downLines, down, clip);
        // Up bodies stay hollow because of the empty brush set above. Down bodies are filled one
        // by one in their colour.
        for (const QRect& r : downBodies) g.fillRect(r, QColor::fromRgba(down));
        for (const QRect& r : marks) g.fillRect(r, Qt::white);
    }
};

// Adds one candle at centre x with prices already turned into y.
void addCandle(CandleBatch& b, bool up, double x, double w, double yo, double yh, double yl, double yc, bool doji)
{
    auto& lines = up ? b.upLines : b.downLines;
    const int xi = ri(x);
    // At one pixel or narrower, the candle is a single high-low line with no body.
    if (w <= 1) {
        lines.emplace_back(xi, ri(yh), xi, ri(yl));
        return;
    }
    // Example: x 100 and width 7 give left = round(96.5) = 97 and right = round(103.5) − 1 = 103,
    // seven columns. right never falls left of left.
    const int left = ri(x - w / 2), right = std::max(left, ri(x + w / 2) - 1);
    const int top = ri(std::min(yo, yc)), bottom = ri(std::max(yo, yc));
    lines.emplace_back(xi, ri(yh), xi, top);
    lines.emplace_back(xi, bottom, xi, ri(yl));
    // A body at most a pixel tall is drawn as a line as well, so every bar keeps a visible body.
    if (doji || bottom - top <= 1) {
        // A flat body: one line across the bar.
        lines.emplace_back(left, top, right, top);
        return;
    }
    if (up) b.upBodies.emplace_back(left, top, right - left, bottom - top);
    else b.downBodies.emplace_back(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

namespace {
// A value that exists, is flagged valid and is a number.
bool okAt(const TIndResult& r, int l, int i)
{
    // Bounds are checked on each table because normalise matches only the number of lines, not
    // their lengths. Stick lines also need their other end and their width.
    const size_t li = size_t(l), ii = size_t(i);
    return i >= 0 && ii < r.maRetBool[li].size() && ii < r.maRetVal[li].size() && r.maRetBool[li][ii]
           && std::isfinite(r.maRetVal[li][ii])
           && (r.maRetType[li] != kIndValStick
               || (ii < r.maStickTo[li].size() && ii < r.maStickWidth[li].size() && std::isfinite(r.maStickTo[li][ii])));
}

// Every per-line table as long as the value table.
void normalise(TIndResult& r)
{
    // Lines past kMaxIndVals are dropped. Flag lists grown here are empty, so okAt is false for
    // every value of such a line, and new lines default to array type.
    if (r.maRetVal.size() > size_t(kMaxIndVals)) r.maRetVal.resize(size_t(kMaxIndVals));
    const size_t n = r.maRetVal.size();
    r.maRetBool.resize(n);
    r.maRetType.resize(n, kIndValArray);
    r.maStickTo.resize(n);
    r.maStickWidth.resize(n);
}
}  // namespace

double TQxIndDrawer::mY(const TAnalysisGraphics& APane, double AValue) const
{
    // With its own range, msRangeMax maps to the top of the centre rectangle and each unit below
    // it adds msRangeScale to y.
    if (!mbOwnRange) return APane.mVal2Y(AValue);
    return APane.mCenterMainRect.top() + (msRangeMax - AValue) * msRangeScale;
}

// --- candles ------------------------------------------------------------------------

bool TQxKLineDrawer::mHitTest(const TAnalysisGraphics& APane, int ARel, double AY, double ATolerance) const
{
    std::vector<int> m;
    mMatchBars(APane, m);
    const auto* own = mBars(APane);
    // ARel counts from the first drawn bar. A drawn bar with no matching own bar never hits.
    if (!own || ARel < 0 || ARel >= int(m.size()) || m[size_t(ARel)] < 0) return false;
    const TKLineInfo& b = (*own)[size_t(m[size_t(ARel)])];
    const double f = msScaleFactor != 0 ? msScaleFactor : 1.0;
    // The high has the smaller y, so the band runs from the high's y to the low's y, widened by
    // the tolerance. A scale factor of 0 counts as 1.
    return AY >= mY(APane, b.msHigh / f) - ATolerance && AY <= mY(APane, b.msLow / f) + ATolerance;
}

// A negative slot draws the main security's candles. Slot 0 and up draw that overlay.
TQxKLineDrawer::TQxKLineDrawer(int AOverlySlot)
    : TQxIndDrawer(ditKline, AOverlySlot < 0 ? QStringLiteral("KLINE") : QStringLiteral("OVERLY")), FSlot(AOverlySlot)
{
}

uint32_t TQxKLineDrawer::mBarColor(const std::vector<TKLineInfo>& bars, int i, uint32_t prevColor)
{
    const TKLineInfo& b = bars[size_t(i)];
    // Colour comes from close against open. A tie falls back to close against the previous close,
    // then to prevColor. Example: open = close = 10 after a close of 9.8 is up.
    if (b.msClose - b.msOpen > kTiny) return kchart::kUpColor;
    if (b.msOpen - b.msClose > kTiny) return kchart::kDownColor;
    if (i > 0) {
        const float pc = bars[size_t(i - 1)].msClose;
        if (b.msClose - pc > kTiny) return kchart::kUpColor;
        if (pc - b.msClose > kTiny) return kchart::kDownColor;
    }
    return prevColor;
}

int TQxKLineDrawer::mMarkStep(double barWidth)
{
    // Example: width 5 gives 100 / 10 = 10, so every tenth drawn bar is marked.
    if (barWidth <= 0) return 100;
    // Wide bars would give a step of 0: every close is marked then.
    return std::max(1, int(100.0 / (2.0 * barWidth)));
}

const std::vector<TKLineInfo>* TQxKLineDrawer::mBars(const TAnalysisGraphics& APane) const
{
    // With no view data or a slot past the overlay arrays, this gives null, and mMatchBars then
    // yields no matches.
    if (FSlot < 0) return APane.mBars();
    const TASViewData* v = APane.mViewData();
    if (!v || FSlot >= int(v->mOverlyBars.size())) return nullptr;
    return v->mOverlyBars[size_t(FSlot)];
}

void TQxKLineDrawer::mMatchBars(const TAnalysisGraphics& APane, std::vector<int>& AOut) const
{
    AOut.clear();
    const auto* main = APane.mBars();
    const auto* own = mBars(APane);
    const int first = APane.mFirstBar(), n = APane.mDrawnCount();
    if (!main || !own || n <= 0) return;
    // One entry per drawn bar: an index into the drawer's own bars, or −1 where none matches.
    AOut.assign(size_t(n), -1);
    if (FSlot < 0) {
        for (int k = 0; k < n; ++k) AOut[size_t(k)] = first + k;
        return;
    }
    // Both series are oldest first: one walk matches equal times.
    const double start = (*main)[size_t(first)].mTime;
    // A binary search skips own bars older than the first drawn main bar. Times within 1e-5 of a
    // day count as equal.
    size_t j = size_t(std::lower_bound(own->begin(), own->end(), start - 1e-5,
                                       [](const TKLineInfo& b, double t) { return b.mTime < t; })
                      - own->begin());
    // The walk stops when the own bars run out, leaving the remaining entries at −1.
    for (int k = 0; k < n && j < own->size(); ++k) {
        const double t = (*main)[size_t(first + k)].mTime;
        while (j < own->size() && (*own)[j].mTime < t - 1e-5) ++j;
        if (j < own->size() && std::abs((*own)[j].mTime - t) <= 1e-5) AOut[size_t(k)] = int(j);
    }
}

double TQxKLineDrawer::mFirstClose(const TAnalysisGraphics& APane) const
{
    std::vector<int> m;
    mMatchBars(APane, m);
    const auto* own = mBars(APane);
    // Close of the first drawn bar that has a match. It is 0 when none does.
    for (int j : m)
        if (j >= 0) return (*own)[size_t(j)].msClose;
    return 0;
}

bool TQxKLineDrawer::mCalcRange(const TAnalysisGraphics& APane, double& AMax, double& AMin) const
{
    std::vector<int> m;
    mMatchBars(APane, m);
    const auto* own = mBars(APane);
    const double f = msScaleFactor != 0 ? msScaleFactor : 1.0;
    bool any = false;
    for (int j : m) {
        if (j < 0) continue;
        const TKLineInfo& b = (*own)[size_t(j)];
        // Bars without a positive high are left out of the range.
        if (b.msHigh <= 0) continue;
        const double hi = b.msHigh / f, lo = b.msLow / f;
        if (!any) {
            AMax = hi;
            AMin = lo;
            any = true;
        } else {
            AMax = std::max(AMax, hi);
            AMin = std::min(AMin, lo);
        }
    }
    // Returns false when no bar is usable. AMax and AMin are then untouched.
    return any;
}

void TQxKLineDrawer::mDraw(QPainter& g, const TAnalysisGraphics& APane) const
{
    std::vector<int> m;
    mMatchBars(APane, m);
    const auto* own = mBars(APane);
    if (m.empty() || !own) return;
    const double w = APane.mGetBarWidth();
    const double f = msScaleFactor != 0 ? msScaleFactor : 1.0;
    const int step = mMarkStep(w);
    CandleBatch batch;
    // Only the list this width uses is reserved: thin bars are all lines, wide bars mostly bodies.
    const size_t reserve = m.size() + 8;
    if (w <= 1) batch.upLines.reserve(reserve);
    else batch.upBodies.reserve(reserve);
    // Colour of the bar before the first drawn one, from its own prices.
    uint32_t prev = kchart::kUpColor;
    for (int k = 0; k < int(m.size()); ++k) {
        const int j = m[size_t(k)];
        if (j < 0) continue;
        // Seeds the running colour from the bar before the first drawn one. A flat first bar then
        // takes the colour its history gives, not the default up.
        if (k == 0 && j > 0) prev = mBarColor(*own, j - 1, prev);
        const TKLineInfo& b = (*own)[size_t(j)];
        const uint32_t c = mBarColor(*own, j, prev);
        prev = c;
        const double x = APane.mIdx2X(k);
        const double yc = mY(APane, b.msClose / f);
        addCandle(batch, c == kchart::kUpColor, x, w, mY(APane, b.msOpen / f), mY(APane, b.msHigh / f),
                  mY(APane, b.msLow / f), yc, std::abs(b.msOpen - b.msClose) <= kTiny);
        // A selected series marks a 4 × 4 white square centred on the close of every step-th drawn
        // bar.
        if (mbSelected && k % step == 0) batch.marks.emplace_back(ri(x) - 2, ri(yc) - 2, 4, 4);
    }
    if (FSlot < 0) {
        batch.draw(g, kchart::kUpColor, kchart::kDownColor, APane.mCenterMainRect);
    } else {
        // Overlays use one slot colour for both directions. Hollow and filled bodies still tell a
        // rise from a fall.
        const QRgb c = kchart::kOverlyColors[size_t(FSlot) % kchart::kOverlyColors.size()];
        batch.draw(g, c, c, APane.mCenterMainRect);
    }
}

void TQxKLineDrawer::mTitle(const TAnalysisGraphics& APane, int ABar, std::vector<TASTitlePiece>& AOut) const
{
    if (FSlot < 0) {
        const TCommodity* c = APane.Commodity();
        if (!c) return;
        AOut.push_back({c->mstrName(), 0xFFFFFFFF, 80});
        const TASViewData* v = APane.mViewData();
        static const QString cq[] = {QStringLiteral("不复权"), QStringLiteral("前复权"), QStringLiteral("后复权")};
        // The tag is clamped to the three captions above. Without view data the first caption is
        // shown.
        const int tag = v ? std::clamp(v->miCQTag, 0, 2) : 0;
        AOut.push_back({QStringLiteral("(%1,%2)").arg(kline::periodCaption(APane.mPeriod()), cq[tag]), 0xFFC0C0C0, 120});
        return;
    }
    const TASViewData* v = APane.mViewData();
    const TCommodity* oc = v ? v->mOverlyCmdts[size_t(FSlot)] : nullptr;
    const auto* own = mBars(APane);
    static const QString marks[] = {QStringLiteral("①"), QStringLiteral("②"), QStringLiteral("③"), QStringLiteral("④")};
    const QRgb colour = kchart::kOverlyColors[size_t(FSlot) % kchart::kOverlyColors.size()];
    // Slots cycle through the four circled marks.
    AOut.push_back({marks[FSlot % 4] + (oc ? oc->mstrName() : QString()), colour});
    // Change of the overlay's bar matching the shown bar against its previous close.
    std::vector<int> m;
    mMatchBars(APane, m);
    const int rel = ABar - APane.mFirstBar();
    const int j = rel >= 0 && rel < int(m.size()) ? m[size_t(rel)] : -1;
    // j < 1 covers both a drawn bar with no overlay match and the overlay's first bar, which has
    // no previous close.
    if (!own || j < 1) return;
    const double pc = (*own)[size_t(j - 1)].msClose, cl = (*own)[size_t(j)].msClose;
    if (pc == 0) return;
    const double pct = (cl - pc) / pc * 100.0;
    AOut.push_back({TVelupUtils::SignedPercentText(pct) + QLatin1Char(' '), TVelupUtils::GetUpDownGPColor(pct)});
}

// --- indicators ---------------------------------------------------------------------

TQxCommIndDrawer::TQxCommIndDrawer(const QString& AName) : TQxIndDrawer(ditComm, AName) {}

void TQxCommIndDrawer::mSetResult(const TIndicator* AInd, TIndResult AResult)
{
    FInd = AInd;
    FResult = std::move(AResult);
    normalise(FResult);
    // A result without an indicator is kept, but the state reports no indicator.
    FState = AInd ? indRight : indNoIndError;
}

void TQxCommIndDrawer::mCalcIndVal(const TAnalysisGraphics& APane)
{
    // Everything is reset first, so any early return leaves an empty result and the no-indicator
    // state.
    FResult.clear();
    FInd = nullptr;
    FState = indNoIndError;
    TZBInterface* zb = APane.mIndEngine();
    const auto* bars = APane.mBars();
    if (!zb || !bars) return;
    FInd = zb->mGetPIndByName(mstrName());
    if (!FInd) return;
    const std::vector<TKLineInfo>* second = nullptr;
    if (mstrName() == QStringLiteral("飞龙在天")) {
        // The market index rides in the view's fourth overlay slot.
        if (APane.mOnMarketIndex && APane.Commodity())
            APane.mOnMarketIndex(TAnalysisGraphics::mMarketIndexCode(APane.Commodity()->mstrFullCode()));
        // The second series is whatever the fourth slot holds at this moment. When it is null, the
        // indicator gets no second series.
        if (const TASViewData* v = APane.mViewData()) second = v->mOverlyBars[3];
    }
    FState = zb->mGetIndValsEx(FInd, APane.mPeriod(), bars->data(), int(bars->size()),
                               second ? second->data() : nullptr, second ? int(second->size()) : 0, false, FResult);
    // A failed calculation keeps its state but loses its values. normalise still runs, so the
    // tables stay matched.
    if (FState != indRight) FResult.clear();
    normalise(FResult);
}

bool TQxCommIndDrawer::mHitTest(const TAnalysisGraphics& APane, int ARel, double AY, double ATolerance) const
{
    if (!FInd) return false;
    // ARel is relative to the first drawn bar, while the result tables use absolute indexes.
    const int i = APane.mFirstBar() + ARel;
    for (int l = 0; l < FResult.lineCount(); ++l) {
        if (FInd->maValDrawStyle[size_t(l)] == dsNoDraw || i < 0 || i >= int(FResult.maRetVal[size_t(l)].size())
            || !okAt(FResult, l, i))
            continue;
        // Hits when any drawn line's value lies within the tolerance vertically.
        if (std::abs(mY(APane, FResult.value(l, i)) - AY) <= ATolerance) return true;
    }
    return false;
}

namespace {
bool isStickStyle(TDrawStyle s) { return s == dsStick || s == dsColorStick || s == dsVolStick || s == dsLineStick; }
}  // namespace

bool TQxCommIndDrawer::mCalcRange(const TAnalysisGraphics& APane, double& AMax, double& AMin) const
{
    if (!FInd || FResult.lineCount() == 0) return false;
    const int first = APane.mFirstBar(), n = APane.mDrawnCount();
    bool any = false;
    auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        if (!any) {
            AMax = AMin = v;
            any = true;
        } else {
            AMax = std::max(AMax, v);
            AMin = std::min(AMin, v);
        }
    };
    for (int l = 0; l < FResult.lineCount(); ++l) {
        const TDrawStyle st = FInd->maValDrawStyle[size_t(l)];
        if (st == dsNoDraw) continue;
        const auto& vals = FResult.maRetVal[size_t(l)];
        const bool stick = FResult.maRetType[size_t(l)] == kIndValStick;
        // Only the drawn window counts, cut at the line's length.
        const int end = std::min(first + n, int(vals.size()));
        bool lineAny = false;
        for (int i = first; i < end; ++i) {
            if (!okAt(FResult, l, i)) continue;
            take(vals[size_t(i)]);
            // Stick records span two values, so both ends enter the range.
            if (stick) take(FResult.maStickTo[size_t(l)][size_t(i)]);
            lineAny = true;
        }
        if (lineAny && isStickStyle(st)) take(0.0);   // sticks stand on 0
    }
    return any;
}

void TQxCommIndDrawer::mDraw(QPainter& g, const TAnalysisGraphics& APane) const
{
    if (!FInd || FResult.lineCount() == 0) return;
    const int first = APane.mFirstBar(), n = APane.mDrawnCount();
    const double w = APane.mGetBarWidth();
    const QRect centre = APane.mCenterMainRect;
    // The zero line is clamped into the centre rectangle. When 0 lies below the view, sticks of
    // positive values start at the bottom edge.
    const double y0 = std::clamp(mY(APane, 0), double(centre.top()), double(centre.bottom()));
    const auto* bars = APane.mBars();
    std::vector<QPointF> poly;
    std::vector<QLine> lines, upLines, downLines;
    poly.reserve(size_t(n));
    for (int l = 0; l < FResult.lineCount(); ++l) {
        const TDrawStyle st = FInd->maValDrawStyle[size_t(l)];
        if (st == dsNoDraw) continue;
        const QRgb colour = TVelupUtils::TColorToRgb(FInd->maValColor[size_t(l)]);
        const int weight = std::max<int>(1, FInd->maValLineWeight[size_t(l)]);
        const auto& vals = FResult.maRetVal[size_t(l)];
        // Number of drawn bars this line has values for, counted from first. Zero or less draws
        // nothing.
        const int end = std::min(n, int(vals.size()) - first);
        lines.clear();
        upLines.clear();
        downLines.clear();

        if (FResult.maRetType[size_t(l)] == kIndValStick) {
            // Stick records: a box from one value to the other.
            g.setPen(cosmetic(colour));
            for (int k = 0; k < end; ++k) {
                const int i = first + k;
                if (!okAt(FResult, l, i)) continue;
                const double x = APane.mIdx2X(k);
                // The stick width comes from the record, capped at the bar width. It is the bar
                // width when the record's is not positive, and never less than one pixel.
                const double sw = std::max(1.0, FResult.maStickWidth[size_t(l)][size_t(i)] > 0
                                                    ? std::min<double>(FResult.maStickWidth[size_t(l)][size_t(i)], w)
                                                    : w);
                const int ya = ri(mY(APane, vals[size_t(i)])), yb = ri(mY(APane, FResult.maStickTo[size_t(l)][size_t(i)]));
                // One pixel wide, the stick joins the lines drawn later with the pen set above.
                // Wider, it is filled at once.
                if (sw <= 1) lines.emplace_back(ri(x), ya, ri(x), yb);
                else g.fillRect(QRect(QPoint(ri(x - sw / 2), std::min(ya, yb)), QPoint(ri(x + sw / 2) - 1, std::max(ya, yb))),
                                QColor::fromRgba(colour));
            }
            if (!lines.empty()) g.drawLines(lines.data(), int(lines.size()));
            continue;
        }

        auto polyline = [&]() {
            SpanWriter sw(g, centre);
            // The fast path needs direct writing, bars at most a pixel apart, and a 1-pixel solid
            // line. Thicker or dashed lines go through the painter.
            if (sw.ok() && APane.mGetBarSpacing() <= 1.0 && weight == 1 && FInd->maValLineStyle[size_t(l)] == 0) {
                // Bars closer than a pixel: per pixel column one span from the
                // previous column's last point over this column's points.
                int col = INT_MIN, lo = 0, hi = 0, last = 0;
                bool joined = false;
                // Runs one step past end so that the last column's span is written.
                for (int k = 0; k <= end; ++k) {
                    const int i = first + k;
                    const bool ok = k < end && okAt(FResult, l, i);
                    const int x = ok ? ri(APane.mIdx2X(k)) : INT_MIN;
                    // Leaving a column writes its span. The next column joins it only when that
                    // next value is valid.
                    if (col != INT_MIN && (!ok || x != col)) {
                        sw.vline(col, lo, hi, colour);
                        joined = ok;
                    }
                    if (!ok) {
                        col = INT_MIN;
                        joined = false;
                        continue;
                    }
                    const int y = ri(mY(APane, vals[size_t(i)]));
                    if (x != col) {
                        // Example: column 50 ends at y 34, and column 51 with a point at 36 spans
                        // 34 to 36, so neighbouring columns touch. After an invalid value a column
                        // starts at its own point, leaving a gap.
                        lo = hi = joined ? last : y;
                        col = x;
                    }
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                    last = y;
                }
                return;
            }
            g.setPen(cosmetic(colour, lineStyle(FInd->maValLineStyle[size_t(l)]), weight));
            poly.clear();
            for (int k = 0; k < end; ++k) {
                const int i = first + k;
                // An invalid value ends the current polyline, so gaps in the data stay gaps on
                // screen.
                if (!okAt(FResult, l, i)) {
                    if (poly.size() > 1) g.drawPolyline(poly.data(), int(poly.size()));
                    poly.clear();
                    continue;
                }
                poly.emplace_back(APane.mIdx2X(k), mY(APane, vals[size_t(i)]));
            }
            if (poly.size() > 1) g.drawPolyline(poly.data(), int(poly.size()));
            else if (poly.size() == 1) g.drawPoint(poly[0]);
        };

        switch (st) {
        case dsJoinLine: polyline(); break;
        // Line-and-stick draws the line here, then falls through to the sticks.
        case dsLineStick: polyline(); [[fallthrough]];
        case dsStick:
        case dsColorStick: {
            for (int k = 0; k < end; ++k) {
                const int i = first + k;
                if (!okAt(FResult, l, i)) continue;
                const double v = vals[size_t(i)];
                const int x = ri(APane.mIdx2X(k));
                QLine ln(x, ri(y0), x, ri(mY(APane, v)));
                // Colour sticks: values at or above 0 use the up colour, the rest the down colour.
                if (st == dsColorStick) (v >= 0 ? upLines : downLines).push_back(ln);
                else lines.push_back(ln);
            }
            drawLines(g, lines, colour, centre);
            drawLines(g, upLines, kchart::kUpColor, centre);
            drawLines(g, downLines, kchart::kDownColor, centre);
            break;
        }
        case dsVolStick: {
            // Volume bars in the colour of their candle: rising hollow,
            // falling filled.
            CandleBatch batch;
            uint32_t prev = kchart::kUpColor;
            for (int k = 0; k < end; ++k) {
                const int i = first + k;
                // The candle colour advances for every drawn bar, even one with an invalid value,
                // so volume colours follow the candles' own chain.
                if (bars && i < int(bars->size())) prev = TQxKLineDrawer::mBarColor(*bars, i, prev);
                if (!okAt(FResult, l, i)) continue;
                const double x = APane.mIdx2X(k);
                const double yv = mY(APane, vals[size_t(i)]);
                const bool up = prev == kchart::kUpColor;
                // Thin bars become a line from the zero line to the value.
                if (w <= 1) {
                    (up ? batch.upLines : batch.downLines).emplace_back(ri(x), ri(y0), ri(x), ri(yv));
                    continue;
                }
                const int left = ri(x - w / 2), right = std::max(left, ri(x + w / 2) - 1);
                const int top = ri(std::min(yv, y0)), bottom = ri(std::max(yv, y0));
                // A body at most a pixel tall becomes a horizontal line, as with candles.
                if (bottom - top <= 1) (up ? batch.upLines : batch.downLines).emplace_back(left, top, right, top);
                else if (up) batch.upBodies.emplace_back(left, top, right - left, bottom - top);
                else batch.downBodies.emplace_back(QPoint(left, top), QPoint(right, bottom));
            }
            batch.draw(g, kchart::kUpColor, kchart::kDownColor, APane.mCenterMainRect);
            break;
        }
        case dsCrossDot:
        case dsCircleDot:
        case dsPointDot:
        case dsBuySell:
        case dsBottomSignal: {
            g.setPen(cosmetic(colour));
            g.setBrush(Qt::NoBrush);
            for (int k = 0; k < end; ++k) {
                const int i = first + k;
                if (!okAt(FResult, l, i)) continue;
                const double v = vals[size_t(i)];
                const int x = ri(APane.mIdx2X(k));
                const int y = ri(mY(APane, v));
                // A cross is the two diagonals of a 5 × 5 square, gathered and drawn after the
                // loop.
                if (st == dsCrossDot) {
                    lines.emplace_back(x - 2, y - 2, x + 2, y + 2);
                    lines.emplace_back(x - 2, y + 2, x + 2, y - 2);
                } else if (st == dsCircleDot) {
                    g.drawEllipse(QPoint(x, y), 2, 2);
                } else if (st == dsPointDot) {
                    g.drawPoint(x, y);
                } else if (v != 0) {
                    // Signals: an arrow at the value (buy/sell), or a tick on
                    // the bottom line.
                    const int yy = st == dsBottomSignal ? centre.bottom() - 4 : y;
                    // A filled triangle with its apex 4 pixels above the point and a 7-pixel base
                    // 2 pixels below it.
                    const QPoint tri[3] = {{x, yy - 4}, {x - 3, yy + 2}, {x + 3, yy + 2}};
                    g.setBrush(QColor::fromRgba(colour));
                    g.drawPolygon(tri, 3);
                    // The brush is reset so that later circles stay hollow.
                    g.setBrush(Qt::NoBrush);
                }
            }
            if (!lines.empty()) g.drawLines(lines.data(), int(lines.size()));
            break;
        }
        case dsNoDraw: break;
        }
    }
}

QString kchart::valueText(double v)
{
    const double a = std::abs(v);
    // Thresholds use the magnitude, so negative values get the same units. Examples: 123,456,789 →
    // "1.23亿", 45,678 → "4.57万", 1,234.4 → "1234", 12.3 → "12.30".
    if (a >= 1e8) return QString::number(v / 1e8, 'f', 2) + QStringLiteral("亿");
    if (a >= 1e4) return QString::number(v / 1e4, 'f', 2) + QStringLiteral("万");
    return QString::number(v, 'f', a >= 1000 ? 0 : 2);
}

void TQxCommIndDrawer::mTitle(const TAnalysisGraphics&, int ABar, std::vector<TASTitlePiece>& AOut) const
{
    QString head = mstrName();
    if (FInd && FInd->mbyVarCount > 0) {
        QStringList ps;
        // Each parameter shows its default value, so three parameters give a head like
        // "NAME(12,26,9) ".
        for (int i = 0; i < FInd->mbyVarCount && i < kMaxIndVars; ++i)
            ps << QString::number(FInd->maDefVar[size_t(i)].mwDefault);
        head += QLatin1Char('(') + ps.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    AOut.push_back({head + QLatin1Char(' '), 0xFFC0C0C0});
    if (!FInd || ABar < 0) return;
    // ABar is an absolute index here. Values are shown only for lines present in both the result
    // and the indicator's declared value count, and invalid values are skipped.
    for (int l = 0; l < FResult.lineCount() && l < FInd->mbyValCount; ++l) {
        if (ABar >= int(FResult.maRetVal[size_t(l)].size()) || !okAt(FResult, l, ABar)) continue;
        const QRgb colour = TVelupUtils::TColorToRgb(FInd->maValColor[size_t(l)]);
        AOut.push_back({FInd->maVal[size_t(l)].name + QLatin1Char(':') + kchart::valueText(FResult.value(l, ABar)) + QLatin1Char(' '),
                        colour});
    }
}
