/*
 * Implements one chart pane that renders into its own image. Callers set the size, which lays out
 * the rectangles, then the commodity, the view data and the drawers. mCalcBeforeDraw then computes
 * indicator values and the vertical range, scale and ticks. mDraw fills the image and runs each
 * layer clipped to its rectangle, and Paint blits the result. Layers and drawers read back the
 * pane's shared state: its rectangles, msMax/msMin/msScale or the log bounds, and the view's bar
 * geometry through mIdx2X and mVal2Y. The title strip and the dashed block can be repainted onto
 * the existing image without a full redraw.
 */
#include "charts/kline/chart/AnalysisGraphics.h"

#include "model/Commodity.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// This engine is used by every pane that has none of its own, and it is shared by all instances.
TZBInterface* gSharedEngine = nullptr;

constexpr double kTiny = 1e-6;

bool isBoll(const TQxIndDrawer* d) { return d && d->mType() == ditComm && d->mstrName() == QLatin1String("BOLL"); }

// Merges a range into max/min. The first merge replaces them, because their zero start values are
// no real range. For example, (10, 5) gives max 10 and min 5, and a later (12, 7) gives 12 and 5.
void widen(double& max, double& min, bool& any, double hi, double lo)
{
    if (!any) {
        max = hi;
        min = lo;
        any = true;
        return;
    }
    max = std::max(max, hi);
    min = std::min(min, lo);
}

}  // namespace

TAnalysisGraphics::TAnalysisGraphics(bool AMain) : mbMain(AMain)
{
    mMainASPriceGph = std::make_unique<TQxMainASPriceGraphic>();
    mMainASTitleGph = std::make_unique<TQxMainASTitleGraphic>();
    mMainASCenterGph = std::make_unique<TQxMainASCenterGraphic>();
    mMainMineGph = std::make_unique<TQxMainMineGraphic>();
    mMainCQTagGph = std::make_unique<TQxMainCQTagGraphic>();
    mAssASPriceGph = std::make_unique<TQxAssASPriceGraphic>();
    mAssASTitleGph = std::make_unique<TQxAssASTitleGraphic>();
    mAssASCenterGph = std::make_unique<TQxAssASCenterGraphic>();
    // Each layer keeps a back pointer to this pane, so that it can read the rectangles, scale and
    // drawers while drawing.
    for (TQxASBaseGraphic* l : std::initializer_list<TQxASBaseGraphic*>{
             mMainASPriceGph.get(), mMainASTitleGph.get(), mMainASCenterGph.get(), mMainMineGph.get(),
             mMainCQTagGph.get(), mAssASPriceGph.get(), mAssASTitleGph.get(), mAssASCenterGph.get()})
        l->AssignAnalysisGph(this);
    mBitmap = QImage(1, 1, QImage::Format_RGB32);
    mBitmap.fill(Qt::black);
}

TAnalysisGraphics::~TAnalysisGraphics() = default;

void TAnalysisGraphics::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (mBitmap.width() != AWidth || mBitmap.height() != AHeight) {
        mBitmap = QImage(AWidth, AHeight, QImage::Format_RGB32);
        mBitmap.fill(Qt::black);
    }
    // The rectangles are recomputed on every call, even when the size did not change.
    mCalcAllRects();
}

void TAnalysisGraphics::AssignCommodity(TCommodity* Value)
{
    FCommodity = Value;
    for (TQxASBaseGraphic* l : std::initializer_list<TQxASBaseGraphic*>{
             mMainASPriceGph.get(), mMainASTitleGph.get(), mMainASCenterGph.get(), mMainMineGph.get(),
             mMainCQTagGph.get(), mAssASPriceGph.get(), mAssASTitleGph.get(), mAssASCenterGph.get()})
        l->AssignCommodity(Value);
    // Mine markers and ex-rights tags index the previous security's records, so they are dropped
    // together with the dash block.
    mMinePoints.clear();
    maDrawedCQInfo.clear();
    FDashBegin = FDashEnd = -1;
}

void TAnalysisGraphics::mSetSharedIndEngine(TZBInterface* AEngine) { gSharedEngine = AEngine; }

TZBInterface* TAnalysisGraphics::mIndEngine() const { return FEngine ? FEngine : gSharedEngine; }

// --- drawers ------------------------------------------------------------------

namespace {
std::unique_ptr<TQxIndDrawer> makeDrawer(TDrawingIndTyp t, const QString& name)
{
    // Slot -1 makes a candle drawer for the view's own bars, and any other type becomes an
    // indicator drawer of that name.
    if (t == ditKline) return std::make_unique<TQxKLineDrawer>(-1);
    return std::make_unique<TQxCommIndDrawer>(name);
}
}  // namespace

bool TAnalysisGraphics::mAddIndInGph(TDrawingIndTyp AType, const QString& AName)
{
    // Only the first empty slot is taken, and names are not checked, so the same indicator can sit
    // in two slots.
    for (auto& slot : maIndicator) {
        if (!slot) {
            slot = makeDrawer(AType, AName);
            return true;
        }
    }
    return false;
}

void TAnalysisGraphics::mChangeIndGph(TDrawingIndTyp AType, const QString& AName)
{
    mClearIndGph();
    // All slots are freed first, so a candle drawer in any slot is dropped as well.
    maIndicator[0] = makeDrawer(AType, AName);
}

void TAnalysisGraphics::mClearIndGph()
{
    for (auto& slot : maIndicator) slot.reset();
}

bool TAnalysisGraphics::mRmvInd(const QString& AName)
{
    for (auto& slot : maIndicator) {
        // Only indicator drawers are matched, and only the first one with that name is removed.
        if (slot && slot->mType() == ditComm && slot->mstrName() == AName) {
            slot.reset();
            return true;
        }
    }
    return false;
}

bool TAnalysisGraphics::mRmvIndBySelected()
{
    for (auto& slot : maIndicator) {
        // Only the first selected indicator is removed, and candles are never removed here.
        if (slot && slot->mType() == ditComm && slot->mbSelected) {
            slot.reset();
            return true;
        }
    }
    return false;
}

bool TAnalysisGraphics::mRmvOverlyBySelected()
{
    for (auto& d : maOverlyKLineDrawer) {
        if (d && d->mbSelected) {
            d.reset();
            return true;
        }
    }
    return false;
}

TQxIndDrawer* TAnalysisGraphics::mSelectAt(const QPointF& APoint)
{
    TQxIndDrawer* hit = nullptr;
    // A point outside the centre rectangle or beyond the drawn bars gives rel -1, so nothing is
    // hit but every selection is still cleared.
    const int rel = mCenterMainRect.contains(APoint.toPoint()) ? mX2Idx(APoint.x()) : -1;
    auto visit = [&](TQxIndDrawer* d) {
        if (!d) return;
        d->mbSelected = false;
        // Every drawer visited is unselected, and only the first hit in visiting order is kept.
        if (!hit && rel >= 0 && d->mHitTest(*this, rel, APoint.y(), 3.0)) hit = d;
    };
    // Indicator lines lie over the candles: they are tried first.
    for (auto& d : maIndicator)
        if (d && d->mType() == ditComm) visit(d.get());
    // Overlays are tried after the indicators, and the pane's own candles are tried last.
    for (auto& d : maOverlyKLineDrawer) visit(d.get());
    for (auto& d : maIndicator)
        if (d && d->mType() == ditKline) visit(d.get());
    if (hit) hit->mbSelected = true;
    return hit;
}

TQxIndDrawer* TAnalysisGraphics::mIndDrawer(int ASlot) const
{
    return ASlot >= 0 && ASlot < kSlots ? maIndicator[size_t(ASlot)].get() : nullptr;
}

int TAnalysisGraphics::mIndCount() const
{
    return int(std::count_if(maIndicator.begin(), maIndicator.end(), [](const auto& d) { return bool(d); }));
}

bool TAnalysisGraphics::mHasInd(const QString& AName) const
{
    return std::any_of(maIndicator.begin(), maIndicator.end(),
                       [&](const auto& d) { return d && d->mType() == ditComm && d->mstrName() == AName; });
}

QStringList TAnalysisGraphics::mIndNames(TDrawingIndTyp AType) const
{
    QStringList out;
    for (const auto& d : maIndicator)
        if (d && d->mType() == AType) out << d->mstrName();
    return out;
}

TQxKLineDrawer* TAnalysisGraphics::mKLineDrawer() const
{
    for (const auto& d : maIndicator)
        if (d && d->mType() == ditKline) return static_cast<TQxKLineDrawer*>(d.get());
    return nullptr;
}

bool TAnalysisGraphics::mAddOverlyKLine(int AIndex)
{
    if (AIndex < 0 || AIndex >= kOverlySlots) return false;
    // This replaces any drawer already in that slot.
    maOverlyKLineDrawer[size_t(AIndex)] = std::make_unique<TQxKLineDrawer>(AIndex);
    return true;
}

void TAnalysisGraphics::mDelOverlyKLine(int AIndex)
{
    if (AIndex >= 0 && AIndex < int(maOverlyKLineDrawer.size())) maOverlyKLineDrawer[size_t(AIndex)].reset();
}

void TAnalysisGraphics::mDelAllOverlyKLine()
{
    for (auto& d : maOverlyKLineDrawer) d.reset();
}

TQxKLineDrawer* TAnalysisGraphics::mOverlyDrawer(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(maOverlyKLineDrawer.size()) ? maOverlyKLineDrawer[size_t(AIndex)].get()
                                                                     : nullptr;
}

int TAnalysisGraphics::mOverlyCount() const
{
    return int(std::count_if(maOverlyKLineDrawer.begin(), maOverlyKLineDrawer.end(),
                             [](const auto& d) { return bool(d); }));
}

QString TAnalysisGraphics::mMarketIndexCode(const QString& AFullCode)
{
    // The prefix match ignores case. Any code that starts with neither SH nor SZ, including an
    // empty one, maps to the HK index code.
    if (AFullCode.startsWith(QLatin1String("SH"), Qt::CaseInsensitive)) return QStringLiteral("SH000001");
    if (AFullCode.startsWith(QLatin1String("SZ"), Qt::CaseInsensitive)) return QStringLiteral("SZ399001");
    return QStringLiteral("HKHSI");
}

// --- geometry -------------------------------------------------------------------

void TAnalysisGraphics::mCalcAllRects()
{
    const int W = mBitmap.width(), H = mBitmap.height();
    using namespace kchart;
    if (mbMain) {
        // The main pane stacks the title strip, a mine strip down to y 29, the centre down to
        // H-11, and an 11 px ex-rights strip, with the scale left of them below the title. The
        // std::max keeps the centre from inverting when the pane is very short.
        mTopTitleRect = QRect(QPoint(0, 0), QPoint(W, kTitleHeight));
        mLeftScaleRect = QRect(QPoint(0, kTitleHeight), QPoint(kScaleWidth, H));
        mMainMineInfoRect = QRect(QPoint(kScaleWidth + 1, kTitleHeight + 1), QPoint(W, 29));
        mCenterMainRect = QRect(QPoint(kScaleWidth + 1, 29), QPoint(W, std::max(29, H - 11)));
        mMainCQTagInfoRect = QRect(QPoint(kScaleWidth + 1, std::max(29, H - 11)), QPoint(W, H));
    } else {
        // An assistant pane has a full-height scale on the left, with the title and centre to its
        // right.
        mLeftScaleRect = QRect(QPoint(0, 0), QPoint(kScaleWidth, H));
        mTopTitleRect = QRect(QPoint(kScaleWidth + 1, 0), QPoint(W, kTitleHeight));
        mCenterMainRect = QRect(QPoint(kScaleWidth + 1, kTitleHeight), QPoint(W, std::max(kTitleHeight, H)));
        mMainMineInfoRect = mMainCQTagInfoRect = QRect();
    }
    // The rectangles above are given as left, top, right, bottom with the
    // right and bottom edges exclusive.
    for (QRect* r : {&mTopTitleRect, &mLeftScaleRect, &mMainMineInfoRect, &mCenterMainRect, &mMainCQTagInfoRect})
        if (!r->isNull()) r->setBottomRight(r->bottomRight() - QPoint(1, 1));
    // The grid step divides the centre into line count + 1 bands, e.g. a height of 260 with 3
    // lines gives 65.
    msInteverHeight = double(mCenterMainRect.height()) / (mLineCount() + 1);
    const int right = mTopTitleRect.right();
    // The question image is 12x12, placed 27 px in from the title's right edge. Only assistant
    // panes get a close image at right-13, and their question image moves a further 4 px left.
    mQuestionButtion = QRect(right - 15 - 12, mTopTitleRect.top() + 3, 12, 12);
    mCloseButton = mbMain ? QRect() : QRect(right - 13, mTopTitleRect.top() + 3, 12, 12);
    if (!mbMain) mQuestionButtion.translate(-4, 0);
}

int TAnalysisGraphics::mFirstBar() const
{
    const TASBarGeometry* g = mGeometry();
    // A negative first bar from the geometry is clamped to 0.
    return g ? std::max(0, g->miFirstBar) : 0;
}

int TAnalysisGraphics::mDrawnCount() const
{
    const TASBarGeometry* g = mGeometry();
    const auto* bars = mBars();
    if (!g || !bars) return 0;
    // The count cannot run past the end of the bars: with 200 bars, first bar 150 and 80 drawn,
    // the result is 50. A first bar beyond the end gives 0.
    return std::clamp(std::min(g->miDrawnBars, int(bars->size()) - mFirstBar()), 0, int(bars->size()));
}

int TAnalysisGraphics::mShownBar() const
{
    if (mDrawnCount() <= 0) return -1;
    const TASBarGeometry* g = mGeometry();
    // This is the crosshair bar when it lies within the drawn bars, and otherwise the last drawn
    // bar.
    const int rel = g->miBarIndex >= 0 && g->miBarIndex < mDrawnCount() ? g->miBarIndex : mDrawnCount() - 1;
    return mFirstBar() + rel;
}

// The precision is capped at 6 decimals, and it is 2 when there is no commodity.
int TAnalysisGraphics::mPrec() const { return FCommodity ? std::min<int>(FCommodity->mbyPrec(), 6) : 2; }

double TAnalysisGraphics::mGetBarSpacing() const
{
    const TASBarGeometry* g = mGeometry();
    return g ? g->pitch() : 1.0;
}

double TAnalysisGraphics::mGetBarWidth() const
{
    const TASBarGeometry* g = mGeometry();
    return g ? g->drawnWidth() : 0.0;
}

double TAnalysisGraphics::mIdx2X(int ARel) const
{
    const TASBarGeometry* g = mGeometry();
    if (!g) return mCenterMainRect.left();
    return g->barCenterX(ARel, mCenterMainRect.left());
}

int TAnalysisGraphics::mX2Idx(double AX) const
{
    const int n = mDrawnCount();
    if (n <= 0) return -1;
    // The position is rounded to the nearest bar centre. With bar 0 at x 100 and a spacing of 8, x
    // 113 gives floor(13/8 + 0.5) = 2.
    const double k = std::floor((AX - mIdx2X(0)) / mGetBarSpacing() + 0.5);
    return k >= 0 && k < n ? int(k) : -1;
}

int TAnalysisGraphics::mXY2Nearest(const QPointF& APoint) const
{
    const int n = mDrawnCount();
    if (n <= 0) return -1;
    const double k = std::floor((APoint.x() - mIdx2X(0)) / mGetBarSpacing() + 0.5);
    // Unlike mX2Idx, points outside the bars snap to the first or last drawn bar.
    return int(std::clamp(k, 0.0, double(n - 1)));
}

double TAnalysisGraphics::mBoundX() const
{
    const int n = mDrawnCount();
    // With no drawn bars this returns the x of bar 0.
    return mIdx2X(std::max(n - 1, 0));
}

double TAnalysisGraphics::mVal2Y(double AValue) const
{
    const double top = mCenterMainRect.top();
    if (mbLogScale) {
        // In log scale, values at or below 0 have no logarithm and are pinned to the bottom line.
        if (AValue <= 0) return mCenterMainRect.bottom();
        // For example, with msLogMax = log2(16) = 4, the value 8 lies one msScale below the top.
        return top + (msLogMax - std::log2(AValue)) * msScale;
    }
    return top + (msMax - AValue) * msScale;
}

double TAnalysisGraphics::mY2Val(double AY) const
{
    // A zero scale is treated as 1 to avoid dividing by zero.
    const double d = (AY - mCenterMainRect.top()) / (msScale != 0 ? msScale : 1.0);
    if (mbLogScale) return std::exp2(msLogMax - d);
    return msMax - d;
}

// --- indicator values and scale ----------------------------------------------

void TAnalysisGraphics::mCalcAllIndVal()
{
    for (auto& d : maIndicator)
        if (d) d->mCalcIndVal(*this);
}

void TAnalysisGraphics::mCalcBeforeDraw()
{
    mCalcAllIndVal();
    mScaleBeforeDraw();
}

void TAnalysisGraphics::mScaleBeforeDraw()
{
    // Ranges are cheap over the drawn bars: always taken afresh.
    const auto* bars = mBars();
    const int first = mFirstBar(), n = mDrawnCount();
    double max = 0, min = 0;
    bool any = false;
    // Every result of the previous call is reset, so a pane with no bars or drawers ends with a
    // zero range.
    msFirst = 0;
    miMaxBar = miMinBar = -1;

    const TQxKLineDrawer* kd = mKLineDrawer();
    if (kd && bars && n > 0) {
        // Candle range: the highest high above 0 and the lowest low.
        double hi = 0, lo = 0;
        bool loSet = false;
        for (int k = 0; k < n; ++k) {
            const TKLineInfo& b = (*bars)[size_t(first + k)];
            if (!std::isfinite(b.msHigh) || !std::isfinite(b.msLow)) continue;   // a garbled bar
            // Only a positive high can become the maximum. If no drawn high is positive, miMaxBar
            // stays -1 while hi stays 0 and still widens the range.
            if (b.msHigh > 0 && (miMaxBar < 0 || b.msHigh > hi)) {
                hi = b.msHigh;
                miMaxBar = k;
            }
            // The lowest low is taken whatever its sign, from the first finite bar onward.
            if (!loSet || b.msLow < lo) {
                lo = b.msLow;
                miMinBar = k;
                loSet = true;
            }
        }
        // msFirst is the first drawn close, or 0 when that close is not finite; the percent scale
        // and ticks rely on it.
        msFirst = std::isfinite((*bars)[size_t(first)].msClose) ? (*bars)[size_t(first)].msClose : 0.0;
        if (loSet) widen(max, min, any, hi, lo);
    }

    const bool overlays = mbMain && mOverlyCount() > 0;
    if (overlays) {
        for (auto& od : maOverlyKLineDrawer) {
            if (!od) continue;
            double f = 1.0;
            // In percent coordinates, the factor is the overlay's first close over the main first
            // close, e.g. 20 against 10 gives 2. A zero on either side keeps the factor at 1.
            if (mCoordProperty == cordPercent) {
                const double oc = od->mFirstClose(*this);
                if (oc != 0 && msFirst != 0) f = oc / msFirst;
            }
            od->msScaleFactor = f;
            // The factor is also written to the overlay commodity in the view's matching slot,
            // when the view has one.
            if (FView && od->mOverlySlot() < int(FView->mOverlyCmdts.size()))
                if (TCommodity* c = FView->mOverlyCmdts[size_t(od->mOverlySlot())]) c->msOverlyScale = float(f);
            double h = 0, l = 0;
            if (od->mCalcRange(*this, h, l)) widen(max, min, any, h, l);
        }
    }
    // The range maps onto height minus 1 pixels, with at least 1, so the top and bottom values
    // land on the centre's edge rows.
    const double height = std::max(mCenterMainRect.height() - 1, 1);
    // A flat range, at most 1e-6 wide, gets scale 1 instead of dividing by almost nothing.
    auto scaleOf = [&](double hi, double lo) { return hi - lo > kTiny ? height / (hi - lo) : 1.0; };
    for (const auto& d : maIndicator) {
        if (!d) continue;
        // mbOwnRange is reset on every call; the candle drawer's range was already taken above.
        d->mbOwnRange = false;
        if (d.get() == kd) continue;
        double h = 0, l = 0;
        const bool ranged = d->mCalcRange(*this, h, l);
        if (kd || overlays) {
            // With candles only a "BOLL" in the main pane widens their
            // range; every drawer then draws on the pane's range.
            if (ranged && isBoll(d.get())) widen(max, min, any, h, l);
            continue;
        }
        // Without candles each drawer has its own range; the pane's scale
        // shows the first one's.
        if (!ranged) continue;
        d->mbOwnRange = true;
        d->msRangeMax = h;
        d->msRangeMin = l;
        d->msRangeScale = scaleOf(h, l);
        // The pane's own range, and so its scale and ticks, comes only from the first drawer that
        // has a range.
        if (!any) widen(max, min, any, h, l);
    }
    msMax = max;
    msMin = min;
    mbLogScale = false;
    // The log scale applies only to the main pane with candles in cordSemi and with a positive
    // maximum. Otherwise the linear scale is used.
    if (mbMain && kd && mCoordProperty == cordSemi && msMax > 0) {
        // Log scale. A non-positive minimum takes the lowest positive price
        // drawn as the bottom (values at or below 0 sit on the bottom
        // line); a flat range is drawn like a flat linear range.
        double lo = msMin;
        if (lo <= 0) {
            // The search starts at msMax and looks at all four prices of the drawn bars. For
            // example, a minimum of -1 with a lowest positive price of 2.5 gives a bottom of 2.5.
            lo = msMax;
            for (int k = 0; k < n; ++k) {
                const TKLineInfo& b = (*bars)[size_t(first + k)];
                for (float v : {b.msLow, b.msOpen, b.msClose, b.msHigh})
                    if (v > 0) lo = std::min(lo, double(v));
            }
        }
        msLogMax = std::log2(msMax);
        msLogMin = std::log2(lo);
        const double d = msLogMax - msLogMin;
        msScale = d > kTiny ? height / d : 1.0;
        mbLogScale = true;
    } else {
        msScale = scaleOf(msMax, msMin);
    }
    mCalcTicks(kd != nullptr);
}

void TAnalysisGraphics::mCalcTicks(bool ACandles)
{
    maTicks.clear();
    maTickY.clear();
    const int h = mCenterMainRect.height();
    const double top = mCenterMainRect.top(), bottom = mCenterMainRect.bottom();
    const bool candles = ACandles && mbMain;
    // Percent ticks apply only to candles in the main pane with a positive first close.
    if (candles && mCoordProperty == cordPercent && msFirst > 0) {
        // Every 1/7 of the height, aligned on the first close.
        const double step = std::max(double(h) / 7.0, 1.0);
        const double y0 = mVal2Y(msFirst);
        // kFrom and kTo bound the step counts from the first close's y that stay inside the
        // centre. For example, with y0 150, a step of 40, top 29 and bottom 308, k runs from -3 to
        // 3, giving ticks at 30, 70, ... 270.
        const double kFrom = std::ceil((top - y0) / step), kTo = std::floor((bottom - y0) / step);
        for (double k = kFrom; k <= kTo; ++k) {
            const double y = y0 + k * step;
            maTickY.push_back(y);
            maTicks.push_back(mY2Val(y));
        }
        return;
    }
    // Linear candles: 4, 6 or 8 by height; indicator panes and the log
    // scale 3 (the log scale's evenly spaced on log2 of the price).
    const int count = candles && !mbLogScale ? (h <= 100 ? 4 : h <= 300 ? 6 : 8) : 3;
    for (int i = 0; i < count; ++i) {
        const double y = top + (bottom - top) * i / (count - 1);
        maTickY.push_back(y);
        // Log ticks are evenly spaced in log2, so their prices grow geometrically toward the top.
        if (mbLogScale) maTicks.push_back(std::exp2(msLogMax - (msLogMax - msLogMin) * i / (count - 1)));
        else maTicks.push_back(msMax - (msMax - msMin) * i / (count - 1));
    }
}

// --- drawing --------------------------------------------------------------------

void TAnalysisGraphics::mLayer(TQxASBaseGraphic* ALayer, const QRect& ARect, QPainter* g)
{
    // Empty rectangles, such as an assistant pane's null mine and tag strips, are skipped.
    if (ARect.isEmpty()) return;
    ALayer->SetGraphics(g);
    ALayer->SetRect(ARect);
    g->save();
    g->setClipRect(ARect);
    ALayer->Draw();
    g->restore();
    // The painter is detached after drawing, so no layer keeps a painter that points at a
    // destroyed QPainter.
    ALayer->SetGraphics(nullptr);
}

void TAnalysisGraphics::mDraw()
{
    mBitmap.fill(Qt::black);
    // Marker and tag lists are cleared so the layers can refill them for this draw.
    mMinePoints.clear();
    maDrawedCQInfo.clear();
    if (!FCommodity) return;
    QPainter g(&mBitmap);
    if (mbMain) {
        mLayer(mMainMineGph.get(), mMainMineInfoRect, &g);
        mLayer(mMainCQTagGph.get(), mMainCQTagInfoRect, &g);
        mLayer(mMainASCenterGph.get(), mCenterMainRect, &g);
        mLayer(mMainASPriceGph.get(), mLeftScaleRect, &g);
        mLayer(mMainASTitleGph.get(), mTopTitleRect, &g);
    } else {
        mLayer(mAssASCenterGph.get(), mCenterMainRect, &g);
        mLayer(mAssASPriceGph.get(), mLeftScaleRect, &g);
        mLayer(mAssASTitleGph.get(), mTopTitleRect, &g);
    }
    // The drawing objects go over all layers, clipped to the centre, and the dash block is drawn
    // after them.
    if (mOnDrawObjects) {
        g.save();
        g.setClipRect(mCenterMainRect);
        mOnDrawObjects(g);
        g.restore();
    }
    if (FDashBegin >= 0) mDrawDashBlockOn(g);
}

void TAnalysisGraphics::mDrawTitle()
{
    if (!FCommodity) return;
    QPainter g(&mBitmap);
    // The old title is blacked out first, since titles are drawn onto the existing image.
    g.fillRect(mTopTitleRect, Qt::black);
    mLayer(mbMain ? static_cast<TQxASBaseGraphic*>(mMainASTitleGph.get()) : mAssASTitleGph.get(), mTopTitleRect, &g);
}

void TAnalysisGraphics::Paint(QPainter& ATarget) const { ATarget.drawImage(0, 0, mBitmap); }

void TAnalysisGraphics::mDrawDashBlock(int ABegin, int AEnd)
{
    const int n = mDrawnCount();
    if (n <= 0) return;
    // The ends may come in either order and are clamped to the drawn bars, e.g. (9, -2) with 5
    // drawn bars becomes 0..4.
    if (ABegin > AEnd) std::swap(ABegin, AEnd);
    FDashBegin = std::clamp(ABegin, 0, n - 1);
    FDashEnd = std::clamp(AEnd, 0, n - 1);
    FNeedDrawDashBlock = true;
    mReDrawDashBlock();
}

void TAnalysisGraphics::mReDrawDashBlock()
{
    if (FDashBegin < 0 || !FCommodity) return;
    QPainter g(&mBitmap);
    mDrawDashBlockOn(g);
}

void TAnalysisGraphics::mClearDashBlock()
{
    if (FDashBegin < 0) return;
    FDashBegin = FDashEnd = -1;
    FNeedDrawDashBlock = false;
    // A full redraw is needed because the dashes were painted into the image itself.
    mDraw();
}

void TAnalysisGraphics::mDrawDashBlockOn(QPainter& g) const
{
    const double half = mGetBarSpacing() / 2;
    // The block reaches half a bar pitch beyond the centres of its first and last bars, and is
    // then clamped to the centre rectangle.
    const int l = int(std::floor(mIdx2X(FDashBegin) - half));
    const int r = int(std::ceil(mIdx2X(FDashEnd) + half));
    QPen pen(QColor::fromRgba(0xFFFFFFFF), 1, Qt::DashLine);
    pen.setCosmetic(true);
    g.save();
    g.setClipRect(mCenterMainRect);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRect(QPoint(std::max(l, mCenterMainRect.left()), mCenterMainRect.top()),
                     QPoint(std::min(r, mCenterMainRect.right()), mCenterMainRect.bottom())));
    g.restore();
}

// --- title --------------------------------------------------------------------------

std::vector<TASTitlePiece> TAnalysisGraphics::mTitlePieces() const
{
    std::vector<TASTitlePiece> out;
    // The shown bar may be -1 when nothing is drawn; it is passed on unchanged.
    const int bar = mShownBar();
    for (const auto& d : maIndicator)
        if (d) d->mTitle(*this, bar, out);
    // Overlay titles appear only in the main pane.
    if (mbMain)
        for (const auto& od : maOverlyKLineDrawer)
            if (od) od->mTitle(*this, bar, out);
    return out;
}

bool TAnalysisGraphics::mClickTitle(const QPoint& APoint)
{
    // The close image is tested before the question image. Null rectangles, such as the main
    // pane's close image, never match.
    if (!mCloseButton.isNull() && mCloseButton.contains(APoint)) {
        if (mOnClose) mOnClose(this);
        return true;
    }
    if (!mQuestionButtion.isNull() && mQuestionButtion.contains(APoint)) {
        if (mOnQuestion) mOnQuestion(this, mHelpUrl());
        return true;
    }
    return false;
}

QString TAnalysisGraphics::mHelpUrl() const
{
    for (const auto& d : maIndicator) {
        if (d && d->mType() == ditComm) {
            QString base = mstrHelpServer;
            while (base.endsWith(QLatin1Char('/'))) base.chop(1);
            return base + QStringLiteral("/Web/") + d->mstrName() + QStringLiteral(".htm");
        }
    }
    return {};
}

const QFont& TAnalysisGraphics::mFont(int pt, bool bold) const
{
    // This is a linear search of a small cache. A deque is used because emplace_back keeps
    // references to earlier fonts valid.
    for (const auto& [k, f] : FFonts)
        if (k.pt == pt && k.bold == bold) return f;
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(pt);
    f.setBold(bold);
    FFonts.emplace_back(FontKey{pt, bold}, f);
    return FFonts.back().second;
}
