/*
 * Lays out and paints a minute-by-minute price chart into an offscreen image made of seven owned
 * layers: title, price axis, ratio axis, trend, volume title, volume and time axis. SetSize and
 * AssignCommodity fix the image and the rects through mCalcAllRects, and mCalcBeforeDraw derives
 * the price range and per-step unit that the conversion helpers read. mDraw repaints the whole
 * image; mDrawDynUpdate first tries mDrawPartial, which compares the state remembered by
 * mRememberDrawn with the current one and repaints only the columns whose minutes changed. Paint
 * then blits the image, and the hit tests read the stored point lists.
 */
#include "charts/trend/TrendGraphics.h"

#include "model/Commodity.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// kTiny marks a limit price as absent; kNoHigh and kNoLow seed the max/min search so that any real
// price replaces them.
constexpr double kTiny = 1e-6;
constexpr double kNoHigh = -2147483647.0;
constexpr double kNoLow = 2147483647.0;

// A rectangle given as left, top, right, bottom with right and bottom
// outside it; empty when it has no area.
QRect ltrb(int l, int t, int r, int b)
{
    // For example, ltrb(0, 0, 68, 100) gives QRect(0, 0, 68, 100), while ltrb(5, 5, 5, 10) is
    // empty because right does not exceed left.
    if (r <= l || b <= t) return QRect();
    return QRect(l, t, r - l, b - t);
}

// Open interest counts only for futures types whose market supplies it.
bool hasOpenInterest(const TCommodity& c) { return isFuturesType(c.meCommType()) && c.HasMarketOpenInterest(); }

}  // namespace

void TQxTrendBaseGraphic::AssignTrendGph(TTrendGraphics* Value)
{
    FTrendGph = Value;
    // DoUpdate runs right after the host is set, so it already sees the new host.
    DoUpdate();
}

TTrendGraphics::TTrendGraphics()
{
    // Eleven grid lines in the trend pane and one in the volume pane until mCalcAllRects derives
    // the trend count from the frame style.
    miHorTrendLineCount = 11;
    miHorVolLineCount = 1;
    mInitialize();
}

TTrendGraphics::~TTrendGraphics() = default;

void TTrendGraphics::mInitialize()
{
    // Defaults before any security: 240 minutes and a step of 0.1 around a close of 10, so the
    // conversions have non-zero divisors before data arrives.
    miTotalMins = 240;
    mbTitleVisible = mbPriceVisible = mbRatioVisible = mbTimeVisible = mbVolVisible = mbTideTagVisble = true;
    miDaysCount = 1;
    msMinWidth = 1.0;
    miMinIndex = -1;
    mcMaxVol = 10;
    msYesClose = 10.0;
    msScale = 0.1;
    msUnit = 0.1;
    // The layers are owned here; mDrawLayer lends them a painter only for the length of one draw.
    mTrendGraphic = std::make_unique<TQxTrendGraphic>();
    mTitleGraphic = std::make_unique<TQxTitleGraphic>();
    mVolGraphic = std::make_unique<TQxVolGraphic>();
    mVolTitleGraphic = std::make_unique<TQxVolTitleGraphic>();
    mTimeGraphic = std::make_unique<TQxTimeGraphic>();
    mRatioGraphic = std::make_unique<TQxRatioGraphic>();
    mPriceGraphic = std::make_unique<TQxPriceGraphic>();
}

void TTrendGraphics::SetSize(int AWidth, int AHeight)
{
    // Negative sizes are clamped to 0, giving a null image on which mDraw returns early; the rects
    // are recomputed for the new size.
    mBitmap = QImage(qMax(0, AWidth), qMax(0, AHeight), QImage::Format_ARGB32_Premultiplied);
    mBitmap.fill(Qt::black);
    mCalcAllRects();
}

void TTrendGraphics::AssignCommodity(TCommodity* Value)
{
    FCommodity = Value;
    if (!Value) return;
    mCommType = Value->meCommType();
    mwVolUnit = Value->mwVolUnit();
    mpTradeTime = Value->TradeTime();
    // Without trading fragments, the minute count, the auction length and the axis step keep their
    // earlier values.
    if (!mpTradeTime || mpTradeTime->mFrags.empty()) return;
    miTotalMins = tradeMinutes(*mpTradeTime);
    miAuctionMins = fragMinutes(mTimeFrag);
    miMinIndex = -1;
    // The step passed to trend::timeMarks is 30 for days shorter than 720 minutes and 60
    // otherwise, e.g. 240 minutes gives 30 and 1380 gives 60.
    mCS = miTotalMins < 720 ? 30 : 60;
    const bool vol = Value->HasMarketVOL();
    // Rects are recomputed only when volume visibility flips, since the volume pane takes space
    // from the trend pane.
    if (vol != mbVolVisible) {
        mbVolVisible = vol;
        mCalcAllRects();
    }
}

// Fixed strips: 18 pixels of title on top, 18 of time axis at the bottom, 68 of prices on the
// left, 58 of ratios on the right, the panes in between. Returns true when the trend grid count
// changed.
bool TTrendGraphics::mCalcAllRects()
{
    const int W = mBitmap.width(), H = mBitmap.height();
    const int old = miHorTrendLineCount;
    // The grid count must be set before the step heights below are derived from it.
    miHorTrendLineCount = trend::gridLineCount(mOwerFrameStyle, H);
    const int titleH = mbTitleVisible ? 18 : 0;
    const int timeH = mbTimeVisible ? 18 : 0;
    mTopTitleRect = titleH ? ltrb(0, 0, W, 18) : QRect();
    mBottomTimeRect = timeH ? ltrb(0, H - 18, W, H) : QRect();
    const int priceW = mbPriceVisible ? 68 : 0;
    const int ratioW = mbRatioVisible ? 58 : 0;
    mLeftPriceRect = priceW ? ltrb(0, titleH, 68, H - timeH) : QRect();
    mRightRatioRect = ratioW ? ltrb(W - 58, titleH, W, H - timeH) : QRect();
    const int h = H - titleH - timeH;
    const int left = priceW, right = W - ratioW - 1;
    if (mbVolVisible) {
        // For h = 100 this gives e = 202 / 3 = 67, so the trend pane takes 67 rows and the volume
        // pane the rest.
        const int e = (h * 2 + 2) / 3;   // ceiling of h*2/3
        mCenterTrendRect = ltrb(left, titleH, right, titleH + e);
        const int trendBottom = titleH + e;
        // Normal and multi frames place an 18-pixel volume title strip one pixel below the trend
        // pane; other frames give that space to the volume pane, which then stops one pixel above
        // the time axis.
        if (mOwerFrameStyle == fsNormal || mOwerFrameStyle == fsMulti) {
            mCenterTitleRect = ltrb(left, trendBottom + 1, right, trendBottom + 19);
            mCenterVolRect = ltrb(left, trendBottom + 19, right, H - timeH);
        } else {
            mCenterTitleRect = QRect();
            mCenterVolRect = ltrb(left, trendBottom + 1, right, titleH + h - 1);
        }
    } else {
        mCenterTrendRect = ltrb(left, titleH, right, titleH + h - 1);
        mCenterTitleRect = QRect();
        mCenterVolRect = QRect();
    }
    mCenterMainRect = ltrb(left, titleH, right, H - timeH);
    // Each pane is cut into lines + 1 equal steps, e.g. a 220-pixel trend pane with 11 lines has
    // steps of 220 / 12 ≈ 18.33 pixels.
    msTrendInteverHeight = mCenterTrendRect.height() / double(miHorTrendLineCount + 1);
    msTrendInteverHeight2 = msTrendInteverHeight;
    msVolInteverHeight = mCenterVolRect.height() / double(miHorVolLineCount + 1);
    return old != miHorTrendLineCount;
}

void TTrendGraphics::mCalcXOffset()
{
    // Must follow mCalcAllRects, since the minute width is derived from the current trend width.
    msMinWidth = trend::minuteWidth(mCenterTrendRect.width(), miTotalMins, miDaysCount, mShowsAuction(),
                                    miAuctionMins);
}

int TTrendGraphics::mStartPoint() const
{
    // Each day takes miTotalMins + 1 slots in MinAry, so day d starts at d * (miTotalMins + 1);
    // with 240 minutes, day 1 starts at slot 241.
    return FCommodity ? trend::firstShownDay(*FCommodity) * (miTotalMins + 1) : 0;
}

int TTrendGraphics::mOriginPoint() const
{
    if (!FCommodity) return 0;
    // The origin is the first slot of the oldest day shown: 5 loaded days, 1 shown and 240 minutes
    // give 4 * 241 = 964.
    return qMax(0, FCommodity->miTimeCount - int(miDaysCount)) * (miTotalMins + 1);
}

int TTrendGraphics::mMinuteCount() const
{
    // Clamping miMinNum to the array size keeps every loop over MinAry inside it.
    return FCommodity ? qBound(0, FCommodity->miMinNum, int(FCommodity->MinAry.size())) : 0;
}

bool TTrendGraphics::mIsMainIndex() const
{
    if (!FCommodity) return false;
    const QString& code = FCommodity->mstrFullCode();
    return code == QLatin1String("SH000001") || code == QLatin1String("SZ399001");
}

const QFont& TTrendGraphics::mFont(const QString& face, int pt, bool bold) const
{
    // Fonts are built once per face, size and weight and found by linear search afterwards.
    for (const auto& [key, font] : FFonts)
        if (key.pt == pt && key.bold == bold && key.face == face) return font;
    QFont f(face);
    f.setPointSize(pt);
    f.setBold(bold);
    FFonts.emplace_back(FontKey{face, pt, bold}, f);
    return FFonts.back().second;
}

const QFont& TTrendGraphics::mTextFont(int pt) const { return mFont(mstrFontFace, pt, false); }

const QFont& TTrendGraphics::mNumFont(int pt, bool bold) const { return mFont(mstrNumFontFace, pt, bold); }

double TTrendGraphics::mXOfPoint(int APoint) const
{
    // With a minute width of 2, a left edge of 68, origin 964 and point 974 without auction, x =
    // 68 + 1 + 10 * 2 = 89; a shown auction moves every point right by miAuctionMins + 1 slots.
    const int shift = mShowsAuction() ? miAuctionMins + 1 : 0;
    return mCenterTrendRect.left() + 1 + (APoint - mOriginPoint() + shift) * msMinWidth;
}

double TTrendGraphics::mMiddleY() const { return mCenterTrendRect.top() + mHalf() * msTrendInteverHeight; }

// Finds high, low and peak volume over the shown minutes, the open-interest range for futures, the
// auction prices, and the overlays mapped onto this security's scale.
void TTrendGraphics::mCalcRange()
{
    TCommodity& c = *FCommodity;
    msYesClose = c.msLastClose();
    double high = kNoHigh, low = kNoLow;
    mcMaxVol = 0;
    mcMaxCCVol = 0;
    mcMinCCVol = 2147483647u;
    c.msOverlyScale = 1;
    const int count = mMinuteCount();
    const int start = mStartPoint();
    // Without shown minutes the day's volume and limit prices stand in, falling back to the day's
    // high and low where a limit is below kTiny.
    if (count == 0 || c.miTimeCount == 0 || count <= start) {
        mcMaxVol = uint32_t(qBound<int64_t>(0, c.mi64Volume(), UINT32_MAX));
        high = c.msAdvStop() < kTiny ? c.msHigh() : c.msAdvStop();
        low = c.msDecStop() < kTiny ? c.msLow() : c.msDecStop();
        // Capping against a last close of 0 would flatten the range to 0.
        if (!kFuturesTypes.contains(c.meCommType()) && c.meCommType() != ctINDEX && msYesClose > 0) {
            // With a close of 10 the range is held between 6.6 and 14.4.
            high = qMin(high, 1.44 * msYesClose);
            low = qMax(low, 0.66 * msYesClose);
        }
    } else if (c.meCommType() == ctINDEX) {
        for (int p = start; p < count; ++p) {
            const TMinInfo& m = c.MinAry[size_t(p)];
            // Index minutes with a zero price or average count as the close, and only positive
            // values can lower the low.
            const double price = m.msPrice == 0 ? msYesClose : m.msPrice;
            const double avg = m.msAvgPrice == 0 ? msYesClose : m.msAvgPrice;
            high = std::max({high, price, avg});
            const double lo = std::min(price, avg);
            if (lo > 0) low = std::min(low, lo);
            mcMaxVol = std::max(mcMaxVol, m.mcNewVol);
        }
    } else {
        const bool oi = hasOpenInterest(c);
        for (int p = start; p < count; ++p) {
            const TMinInfo& m = c.MinAry[size_t(p)];
            // Other securities skip zero or non-finite minutes entirely, including their volume
            // and open interest.
            if (!std::isfinite(m.msPrice) || m.msPrice == 0) continue;
            high = std::max(high, double(m.msPrice));
            low = std::min(low, double(m.msPrice));
            mcMaxVol = std::max(mcMaxVol, m.mcNewVol);
            if (oi) {
                mcMaxCCVol = std::max(mcMaxCCVol, m.mcOpenInterest);
                mcMinCCVol = std::min(mcMinCCVol, m.mcOpenInterest);
            }
        }
        if (mShowsAuction())
            for (const TMinInfo& m : c.AuctionAry)
                if (m.msPrice > kTiny) {
                    high = std::max(high, double(m.msPrice));
                    low = std::min(low, double(m.msPrice));
                }
    }
    // With no open interest seen the minimum stays at its sentinel; pulling it down to the maximum
    // lets mCalcCCVolHeight treat the range as empty.
    if (mcMinCCVol > mcMaxCCVol) mcMinCCVol = mcMaxCCVol;
    if (mbOverlying) {
        for (TCommodity* o : mOverlyCommodities) {
            // The loop stops at the first missing or empty overlay, so the overlays after it are
            // left out.
            if (!o || o->MinAry.empty() || !o->TradeTime()) break;
            const double oc = o->msLastClose();
            // An overlay closing at 20 against a main close of 10 gets scale 2, so its price of 22
            // is placed as 11.
            o->msOverlyScale = (oc > 0 && msYesClose > 0) ? float(oc / msYesClose) : 1.0f;
            const int daySlots = tradeSlots(*o->TradeTime());
            const int ocount = qBound(0, o->miMinNum, int(o->MinAry.size()));
            // Only the overlay's last day is scanned: at most one day of its slots from
            // (miTimeCount - 1) * daySlots.
            const int from = qMax(0, o->miTimeCount - 1) * daySlots;
            for (int p = from; p < ocount && p < from + daySlots; ++p) {
                const double price = (o->MinAry[size_t(p)].msPrice == 0 ? oc : o->MinAry[size_t(p)].msPrice)
                                     / o->msOverlyScale;
                if (!std::isfinite(price) || price <= 0) continue;
                high = std::max(high, price);
                low = std::min(low, price);
            }
        }
    }
    // Nothing widened the range (no priced minute, no limits): centre it on
    // the last close so that the scale stays finite.
    if (high < low) high = low = msYesClose;
    msHighPrice = high;
    msLowPrice = low;
}

void TTrendGraphics::mCalcBeforeDraw()
{
    if (!FCommodity) return;
    mCalcRange();
    const TCommodity& c = *FCommodity;
    // One price tick, e.g. 0.01 for a precision of 2.
    const double tick = std::pow(10.0, -int(c.mbyPrec()));
    const int half = mHalf();
    auto normal = [&] {
        // The step makes the range symmetric around the close: the larger distance from the close
        // divided by the number of steps from middle to edge.
        double c2 = std::max(std::fabs(msHighPrice - msYesClose), std::fabs(msLowPrice - msYesClose));
        if (msYesClose <= 0) {
            msYesClose = (msHighPrice + msLowPrice) / 2;
            c2 = std::fabs(msHighPrice - msYesClose);
        }
        if (c2 == 0) c2 = 0.1 * msYesClose;
        if (c2 <= 0) c2 = tick * half;   // no price at all: one tick per step
        msUnit = c2 / half;
        // A step not larger than one tick is snapped to whole ticks, at least one: with tick 0.01,
        // half 5 and distance 0.032, c2 becomes 0.05 and the step 0.01.
        if (msUnit - tick < kTiny) {
            c2 = std::max(c2, tick * half);
            msUnit = tick * std::round(c2 / half / tick);
            if (msUnit * half < c2) msUnit = tick * std::ceil(c2 / half / tick);
        }
        // The scale is the step as a percentage of the close.
        msScale = msYesClose > 0 ? msUnit / msYesClose * 100 : 0;
        msMiddlePrice = msYesClose;
    };
    switch (mCoordProperty) {
    case cordPrice:
        normal();
        break;
    case cordOcc:
        // This mode centres on the middle of high and low instead of the close.
        msMiddlePrice = (msHighPrice + msLowPrice) / 2;
        msUnit = (msHighPrice - msMiddlePrice) / half;
        if (msUnit <= 0)   // a flat day: ten percent around the middle
            msUnit = (msMiddlePrice > 0 ? 0.1 * msMiddlePrice : tick * half) / half;
        msScale = msMiddlePrice > 0 ? msUnit * 100 / msMiddlePrice : 0;
        break;
    case cordLimit:
        // The step puts the upper limit exactly at the top edge, mHalf steps above the close.
        msUnit = (c.msAdvStop() - msYesClose) / half;
        if (c.msAdvStop() < kTiny || msYesClose <= 0 || msUnit <= 0) normal();   // no limits
        else msScale = msUnit * 100 / msYesClose;
        break;
    }
    // Ransom securities always use a step of 0.1 and a zero percent scale, whatever the coordinate
    // mode.
    if (c.mbIsRansom()) {
        msUnit = 0.1;
        msScale = 0;
    }
}

void TTrendGraphics::mCalcAllTimePoint()
{
    mTimeMarks.clear();
    // No marks without trading time or minutes, or while fewer than miMinDays days are loaded.
    if (!FCommodity || !mpTradeTime || FCommodity->MinAry.empty()
        || FCommodity->miTimeCount < FCommodity->miMinDays)
        return;
    mTimeMarks = trend::timeMarks(*mpTradeTime, miDaysCount, mCS);
}

// Draws one layer into its rect with the given painter, or with one opened on the image when a
// security is set. The clip is narrowed by mDrawClip during partial redraws, and the painter is
// detached afterwards so the layer keeps none between draws.
void TTrendGraphics::mDrawLayer(TQxTrendBaseGraphic* ALayer, const QRect& ARect, QPainter* AGraphics)
{
    if (ARect.isEmpty()) return;
    std::unique_ptr<QPainter> own;
    if (!AGraphics) {
        if (!FCommodity || mBitmap.isNull()) return;
        own = std::make_unique<QPainter>(&mBitmap);
        AGraphics = own.get();
    }
    ALayer->AssignTrendGph(this);
    ALayer->AssignCommodity(FCommodity);
    ALayer->SetRect(ARect);
    ALayer->SetGraphics(AGraphics);
    // save and restore keep this layer's clip from reaching the next one.
    AGraphics->save();
    AGraphics->setClipRect(mDrawClip.isEmpty() ? ARect : ARect & mDrawClip);
    ALayer->Draw();
    AGraphics->restore();
    ALayer->SetGraphics(nullptr);
}

void TTrendGraphics::mDrawTopTitleRect(QPainter* g) { mDrawLayer(mTitleGraphic.get(), mTopTitleRect, g); }
void TTrendGraphics::mDrawBottomTimeRect(QPainter* g) { mDrawLayer(mTimeGraphic.get(), mBottomTimeRect, g); }
void TTrendGraphics::mDrawLeftPriceRect(QPainter* g) { mDrawLayer(mPriceGraphic.get(), mLeftPriceRect, g); }
void TTrendGraphics::mDrawRightRatioRect(QPainter* g) { mDrawLayer(mRatioGraphic.get(), mRightRatioRect, g); }
void TTrendGraphics::mDrawCenterTrend(QPainter* g)
{
    // The lines reach one pixel past the trend rect's right edge.
    mDrawLayer(mTrendGraphic.get(), mCenterTrendRect, g);
}
void TTrendGraphics::mDrawCenterTitleRect(QPainter* g) { mDrawLayer(mVolTitleGraphic.get(), mCenterTitleRect, g); }
void TTrendGraphics::mDrawCenterVolRect(QPainter* g) { mDrawLayer(mVolGraphic.get(), mCenterVolRect, g); }

void TTrendGraphics::mDraw()
{
    // A full draw marks the remembered state invalid and the whole image as repainted, even when
    // it stops early.
    FDrawnValid = false;
    FLastPartial = false;
    FLastDrawn = mBitmap.rect();
    if (mBitmap.isNull()) return;
    mBitmap.fill(Qt::black);
    if (!FCommodity) return;
    if (FCommodity->miTimeCount < FCommodity->miMinDays) return;   // days still missing
    QPainter p(&mBitmap);
    mDrawTopTitleRect(&p);
    mDrawLeftPriceRect(&p);
    mDrawRightRatioRect(&p);
    mDrawCenterTrend(&p);
    mDrawCenterTitleRect(&p);
    mDrawCenterVolRect(&p);
    mDrawBottomTimeRect(&p);
    // The snapshot lets the next dynamic update compare against exactly this drawing.
    mRememberDrawn();
}

// Tries a partial redraw first; otherwise clears and repaints every pane except the time axis and
// records the union of the cleared rects in FLastDrawn.
void TTrendGraphics::mDrawDynUpdate()
{
    FLastPartial = false;
    FLastDrawn = QRect();
    if (mBitmap.isNull() || !FCommodity) return;
    if (FCommodity->miTimeCount < FCommodity->miMinDays) return;
    if (mDrawPartial()) {
        FLastPartial = true;
        mRememberDrawn();
        return;
    }
    QPainter p(&mBitmap);
    for (const QRect& r : {mCenterTrendRect, mCenterVolRect, mTopTitleRect, mLeftPriceRect, mRightRatioRect,
                           mCenterTitleRect})
        if (!r.isEmpty()) {
            p.fillRect(r, Qt::black);
            FLastDrawn |= r;
        }
    mDrawCenterTrend(&p);
    mDrawCenterVolRect(&p);
    mDrawTopTitleRect(&p);
    mDrawLeftPriceRect(&p);
    mDrawRightRatioRect(&p);
    // The strip shows the last minute unless the crosshair holds one.
    mDrawCenterTitleRect(&p);
    mRememberDrawn();
}

namespace {

// The minute values a drawing shows of one point.
bool sameMinute(const TMinInfo& a, const TMinInfo& b)
{
    // Only the fields a drawing shows are compared, so changes to other fields do not trigger a
    // redraw.
    return a.msPrice == b.msPrice && a.msAvgPrice == b.msAvgPrice && a.mcNewVol == b.mcNewVol
           && a.mcOpenInterest == b.mcOpenInterest && a.miUpDownPercent == b.miUpDownPercent;
}

// Drawn points of an overlay: its last day, at most one day of the main
// security's slots.
int overlayPoints(const TCommodity& o, int totalMins)
{
    if (o.MinAry.empty() || !o.TradeTime()) return 0;
    const int daySlots = tradeSlots(*o.TradeTime());
    const int ocount = qBound(0, o.miMinNum, int(o.MinAry.size()));
    const int from = qMax(0, o.miTimeCount - 1) * daySlots;
    // For example, with 241 slots a day, 3 loaded days and 500 minutes, from is 482 and 18 points
    // are drawn.
    return qMax(0, std::min({ocount - from, totalMins + 1, daySlots}));
}

// Callers reach this only for overlays counted by mSeriesCounts, which checked that TradeTime is
// set.
int overlayFrom(const TCommodity& o) { return qMax(0, o.miTimeCount - 1) * tradeSlots(*o.TradeTime()); }

}  // namespace

TTrendGraphics::TDrawnState TTrendGraphics::mCurrentState() const
{
    // Everything that moves the pixels of points already drawn; any difference from the remembered
    // copy forces a full redraw.
    TDrawnState s;
    s.size = mBitmap.size();
    s.trend = mCenterTrendRect;
    s.vol = mCenterVolRect;
    s.title = mTopTitleRect;
    s.volTitle = mCenterTitleRect;
    s.comm = FCommodity;
    s.overlying = mbOverlying;
    if (mbOverlying)
        for (size_t i = 0; i < mOverlyCommodities.size(); ++i) {
            s.overlays[i] = mOverlyCommodities[i];
            s.overlayScales[i] = mOverlyCommodities[i] ? mOverlyCommodities[i]->msOverlyScale : 0;
        }
    s.unit = msUnit;
    s.scale = msScale;
    s.yesClose = msYesClose;
    s.middle = msMiddlePrice;
    s.minWidth = msMinWidth;
    s.trendStep = msTrendInteverHeight;
    s.volStep = msVolInteverHeight;
    s.maxVol = mcMaxVol;
    s.maxCC = mcMaxCCVol;
    s.minCC = mcMinCCVol;
    s.lines = miHorTrendLineCount;
    s.volLines = miHorVolLineCount;
    s.start = mStartPoint();
    s.origin = mOriginPoint();
    s.timeCount = FCommodity ? FCommodity->miTimeCount : 0;
    s.marks = int(mTimeMarks.size());
    s.totalMins = miTotalMins;
    s.days = miDaysCount;
    s.auction = mShowsAuction();
    s.ransom = FCommodity && FCommodity->mbIsRansom();
    s.mainIndex = mIsMainIndex();
    s.coord = mCoordProperty;
    s.style = mOwerFrameStyle;
    return s;
}

std::array<int, 4> TTrendGraphics::mSeriesCounts() const
{
    std::array<int, 4> n{};
    // Main points are counted from the first shown day; overlays stop at the first missing one, as
    // in mCalcRange.
    n[0] = qMax(0, mMinuteCount() - mStartPoint());
    if (mbOverlying)
        for (size_t i = 0; i < mOverlyCommodities.size(); ++i) {
            const TCommodity* o = mOverlyCommodities[i];
            if (!o || o->MinAry.empty() || !o->TradeTime()) break;
            n[i + 1] = overlayPoints(*o, miTotalMins);
        }
    return n;
}

std::vector<double> TTrendGraphics::mTitleKey() const
{
    std::vector<double> key;
    // An empty key makes mDrawPartial repaint the title every time.
    if (!FCommodity || mOwerFrameStyle == fsHistory) return key;
    const TCommodity& c = *FCommodity;
    key = {double(mOwerFrameStyle), c.msNew(), c.msLastClose(), double(c.mcUp(0)), double(c.mcPlane(0)),
           double(c.mcDown(0))};
    for (const TCommodity* o : mOverlyCommodities) {
        // Each overlay's address is part of the key, so replacing an overlay repaints the title.
        key.push_back(double(reinterpret_cast<quintptr>(o)));
        if (o) key.push_back(o->msRisePercent());
    }
    return key;
}

void TTrendGraphics::mRememberDrawn()
{
    FTitleKey = mTitleKey();
    FDrawn = mCurrentState();
    FDrawnCounts = mSeriesCounts();
    // Valid only with a security; mDrawPartial dereferences FCommodity on the strength of this.
    FDrawnValid = FCommodity != nullptr;
    // The last drawn point of each series, to tell an updated last minute.
    FDrawnLast = {};
    if (!FCommodity) return;
    if (FDrawnCounts[0] > 0) FDrawnLast[0] = FCommodity->MinAry[size_t(mStartPoint() + FDrawnCounts[0] - 1)];
    for (size_t i = 0; i < 3; ++i)
        if (FDrawnCounts[i + 1] > 0) {
            const TCommodity& o = *mOverlyCommodities[i];
            FDrawnLast[i + 1] = o.MinAry[size_t(overlayFrom(o) + FDrawnCounts[i + 1] - 1)];
        }
}

// Returns false to ask for a full redraw: when nothing was remembered, the format or state
// differs, or a series shrank. Otherwise it repaints the trend and volume panes only from the
// earliest changed column, then the title strips.
bool TTrendGraphics::mDrawPartial()
{
    if (!FDrawnValid || mBitmap.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (!(mCurrentState() == FDrawn)) return false;
    const TCommodity& c = *FCommodity;
    const std::array<int, 4> counts = mSeriesCounts();
    const int start = mStartPoint();
    // Overlay points are placed on the main security's last day, so overlay index k lies at x
    // point lastDay + k.
    const int lastDay = qMax(0, c.miTimeCount - 1) * (miTotalMins + 1);
    // First point on the x axis whose value may differ from the drawing.
    constexpr int kNone = std::numeric_limits<int>::max();
    int first = kNone;
    for (size_t s = 0; s < counts.size(); ++s) {
        const int old = FDrawnCounts[s], now = counts[s];
        if (now < old) return false;   // the data went back: draw anew
        if (now == 0) continue;
        const TCommodity& sc = s == 0 ? c : *mOverlyCommodities[s - 1];
        const int base = s == 0 ? start : overlayFrom(sc);
        int k;
        // A new series is redrawn from its first point; a grown series, or one whose last minute
        // changed, from its last drawn point; an unchanged series is skipped.
        if (old == 0) k = 0;
        else if (now > old || !sameMinute(sc.MinAry[size_t(base + old - 1)], FDrawnLast[s])) k = old - 1;
        else continue;
        first = std::min(first, (s == 0 ? start : lastDay) + k);
    }
    QRect dirty;
    if (first != kNone) {
        // Columns from the segment before the first changed point on. The
        // lines are drawn pixel by pixel from each segment alone, so redrawing
        // every segment and bar that reaches these columns gives the pixels of
        // a whole drawing. Segment (p, p+1) covers the columns round(x(p)) to
        // round(x(p+1)); the bar of p stands in column floor(x(p)).
        auto round = [](double x) { return int(std::floor(x + 0.5)); };
        const int cs = int(std::floor(mXOfPoint(first - 1)));
        int j = first - 1;
        while (j > first - 4096 && round(mXOfPoint(j)) >= cs) --j;
        int leftmost = mCenterTrendRect.left() + 2;
        if (round(mXOfPoint(j)) >= cs) return false;
        // The clip must stay right of the trend pane's left edge and of the auction area when
        // shown; otherwise a full draw follows.
        if (mShowsAuction()) leftmost += int(std::ceil((miAuctionMins + 1) * msMinWidth + 1)) + 2;
        if (cs < leftmost) return false;
        // miDrawFrom and mDrawClip hold only for the two draws below and are reset right after
        // them.
        miDrawFrom = j;
        // The clip runs over the full height from the column to the right edge; mDrawLayer
        // intersects it with each pane.
        mDrawClip = QRect(cs, 0, mBitmap.width() - cs, mBitmap.height());
        QPainter p(&mBitmap);
        for (const QRect& r : {mCenterTrendRect, mCenterVolRect}) {
            const QRect d = r & mDrawClip;
            if (d.isEmpty()) continue;
            p.fillRect(d, Qt::black);
            dirty |= d;
        }
        mDrawCenterTrend(&p);
        mDrawCenterVolRect(&p);
        miDrawFrom = -1;
        mDrawClip = QRect();
    }
    QPainter p(&mBitmap);
    // The title strip only when what it shows changed.
    std::vector<double> key = mTitleKey();
    // The volume title strip is repainted on every update, the top title only when its key
    // changed.
    const bool title = key.empty() || key != FTitleKey;
    for (const QRect& r : {title ? mTopTitleRect : QRect(), mCenterTitleRect})
        if (!r.isEmpty()) {
            p.fillRect(r, Qt::black);
            dirty |= r;
        }
    if (title) mDrawTopTitleRect(&p);
    mDrawCenterTitleRect(&p);
    // FLastDrawn is the union of the repainted rects, for the caller to update only that area.
    FLastDrawn = dirty;
    return true;
}

// The image is blitted at the target's origin.
void TTrendGraphics::Paint(QPainter& ATarget) const { ATarget.drawImage(0, 0, mBitmap); }

double TTrendGraphics::mCalcPriceHeight(const TCommodity* ACmdt, double APrice) const
{
    // Zero or non-finite prices, and a degenerate scale, yield an offset of 0.
    if (APrice == 0 || !std::isfinite(APrice)) return 0;
    const double scale = (ACmdt && ACmdt->msOverlyScale > 0) ? ACmdt->msOverlyScale : 1.0;
    const double base = mBase();
    const double denom = base * msScale;
    if (std::fabs(denom) < 1e-12 || !std::isfinite(denom)) return 0;
    // Percent distance from the base divided by the percent per step, in pixels: base 10, scale 1,
    // price 10.5 and a step of 20 give 5 steps, i.e. 100 pixels.
    return (APrice / scale - base) * 100 / denom * msTrendInteverHeight;
}

double TTrendGraphics::mCalcVolHeight(double AVol, double AHeight) const
{
    if (mcMaxVol == 0) return 0;
    // Volume above the maximum is capped: maximum 1000, volume 250 and height 80 give 20.
    return AHeight * std::min(AVol, double(mcMaxVol)) / mcMaxVol;
}

double TTrendGraphics::mCalcCCVolHeight(double ACCVol, double AHeight) const
{
    double mn = mcMinCCVol;
    const double mx = mcMaxCCVol;
    // An empty or inverted range is measured from 0 instead, e.g. min = max = 500 gives 300 / 500
    // of the height for 300.
    if (mn >= mx) mn = 0;
    if (ACCVol < mn || mx == 0) return 0;
    return (ACCVol - mn) / (mx - mn) * AHeight;
}

double TTrendGraphics::mGetPriceFromHeiht(double AHeight) const
{
    if (msTrendInteverHeight <= 0) return mBase();
    // The inverse of mCalcPriceHeight in units of msUnit; a zero step returns the base.
    return AHeight / msTrendInteverHeight * msUnit + mBase();
}

double TTrendGraphics::mGetPriceFromHeight2(double AHeight) const
{
    const int h = mCenterVolRect.height();
    if (h <= 0) return 0;
    // Proportional to the peak volume: half the volume pane's height reads as half of mcMaxVol.
    return AHeight / h * mcMaxVol;
}

double TTrendGraphics::mGetRatioFromHeiht(double AHeight) const
{
    if (msTrendInteverHeight <= 0) return 0;
    double r = AHeight / msTrendInteverHeight * msScale;
    // In this mode the ratio is taken from the middle, so the middle's own percent distance from
    // the close is added to give a ratio against the close.
    if (mCoordProperty == cordOcc && msYesClose > 0) r += (msMiddlePrice - msYesClose) / msYesClose * 100;
    return r;
}

double TTrendGraphics::mGetPriceHeightOffset(int AIndex) const
{
    if (!FCommodity || AIndex < 0 || AIndex >= int(FCommodity->MinAry.size())) return 0;
    const double price = FCommodity->MinAry[size_t(AIndex)].msPrice;
    double off = mCalcPriceHeight(FCommodity, price);
    const double half = mCenterTrendRect.height() / 2.0;
    // The offset is clamped to half the trend height, upward only for prices at or above the close
    // and downward otherwise.
    if (std::fabs(off) > half) off = (off > 0 && price >= msYesClose) ? half : -half;
    return off;
}

namespace {

// The first segment whose x span holds the point decides: a hit when within tol of the
// interpolated y, or anywhere along a vertical segment.
bool onLine(const std::vector<QPointF>& pts, int count, const QPointF& pos, double tol)
{
    for (int i = 0; i + 1 < count; ++i) {
        const QPointF& a = pts[size_t(i)];
        const QPointF& b = pts[size_t(i + 1)];
        if (pos.x() < std::min(a.x(), b.x()) || pos.x() > std::max(a.x(), b.x())) continue;
        const double dx = b.x() - a.x();
        const double y = dx == 0 ? a.y() : a.y() + (b.y() - a.y()) * (pos.x() - a.x()) / dx;
        return std::fabs(pos.y() - y) <= tol || (dx == 0 && pos.y() >= std::min(a.y(), b.y()) - tol
                                                  && pos.y() <= std::max(a.y(), b.y()) + tol);
    }
    return false;
}

}  // namespace

bool TTrendGraphics::InPriceLine(const QPointF& APos) const
{
    // The tolerance is 1/60 of the trend height, e.g. 5 pixels for 300, and only the first
    // FPointCount points are searched.
    return onLine(FPricePoint, qMin(FPointCount, int(FPricePoint.size())), APos,
                  mCenterTrendRect.height() / 60.0);
}

bool TTrendGraphics::InAvgPriceLine(const QPointF& APos) const
{
    return onLine(FAvgPricePoint, int(FAvgPricePoint.size()), APos, mCenterTrendRect.height() / 60.0);
}

bool TTrendGraphics::InVolume(const QPointF& APos) const
{
    // Only the x spans of the average-price points are tested; the y position is ignored.
    for (size_t i = 0; i + 1 < FAvgPricePoint.size(); ++i) {
        const double a = FAvgPricePoint[i].x(), b = FAvgPricePoint[i + 1].x();
        if (APos.x() >= std::min(a, b) && APos.x() <= std::max(a, b)) return true;
    }
    return false;
}

QPointF TTrendGraphics::GetAvgPricePointValue(int Index) const
{
    // An index out of range yields (0, 0).
    if (Index < 0 || Index >= int(FAvgPricePoint.size())) return {};
    return FAvgPricePoint[size_t(Index)];
}

void TTrendGraphics::SetAvgPricePointValue(int Index, const QPointF& AValue)
{
    if (Index < 0) return;
    // The list grows as needed, and the entries added in between are (0, 0).
    if (Index >= int(FAvgPricePoint.size())) FAvgPricePoint.resize(size_t(Index) + 1);
    FAvgPricePoint[size_t(Index)] = AValue;
}
