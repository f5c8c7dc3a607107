#include "charts/trend/TrendGraphics.h"

#include "model/Commodity.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTiny = 1e-6;
constexpr double kNoHigh = -2147483647.0;
constexpr double kNoLow = 2147483647.0;

// A rectangle given as left, top, right, bottom with right and bottom
// outside it; empty when it has no area.
QRect ltrb(int l, int t, int r, int b)
{
    if (r <= l || b <= t) return QRect();
    return QRect(l, t, r - l, b - t);
}

bool hasOpenInterest(const TCommodity& c) { return isFuturesType(c.meCommType()) && c.HasMarketOpenInterest(); }

}  // namespace

void TQxTrendBaseGraphic::AssignTrendGph(TTrendGraphics* Value)
{
    FTrendGph = Value;
    DoUpdate();
}

TTrendGraphics::TTrendGraphics(void* ADataService) : mDataService(ADataService)
{
    miHorTrendLineCount = 11;
    miHorVolLineCount = 1;
    mInitialize();
}

TTrendGraphics::~TTrendGraphics() = default;

void TTrendGraphics::mInitialize()
{
    miTotalMins = 240;
    mbTitleVisible = mbPriceVisible = mbRatioVisible = mbTimeVisible = mbVolVisible = mbTideTagVisble = true;
    miDaysCount = 1;
    msMinWidth = 1.0;
    miMinIndex = -1;
    mcMaxVol = 10;
    msYesClose = 10.0;
    msScale = 0.1;
    msUnit = 0.1;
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
    if (!mpTradeTime || mpTradeTime->mFrags.empty()) return;
    miTotalMins = tradeMinutes(*mpTradeTime);
    miAuctionMins = fragMinutes(mTimeFrag);
    miMinIndex = -1;
    mCS = miTotalMins < 720 ? 30 : 60;
    const bool vol = Value->HasMarketVOL();
    if (vol != mbVolVisible) {
        mbVolVisible = vol;
        mCalcAllRects();
    }
}

bool TTrendGraphics::mCalcAllRects()
{
    const int W = mBitmap.width(), H = mBitmap.height();
    const int old = miHorTrendLineCount;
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
        const int e = (h * 2 + 2) / 3;   // ceiling of h*2/3
        mCenterTrendRect = ltrb(left, titleH, right, titleH + e);
        const int trendBottom = titleH + e;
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
    msTrendInteverHeight = mCenterTrendRect.height() / double(miHorTrendLineCount + 1);
    msTrendInteverHeight2 = msTrendInteverHeight;
    msVolInteverHeight = mCenterVolRect.height() / double(miHorVolLineCount + 1);
    return old != miHorTrendLineCount;
}

void TTrendGraphics::mCalcXOffset()
{
    msMinWidth = trend::minuteWidth(mCenterTrendRect.width(), miTotalMins, miDaysCount, mShowsAuction(),
                                    miAuctionMins);
}

int TTrendGraphics::mStartPoint() const
{
    return FCommodity ? trend::firstShownDay(*FCommodity) * (miTotalMins + 1) : 0;
}

int TTrendGraphics::mOriginPoint() const
{
    if (!FCommodity) return 0;
    return qMax(0, FCommodity->miTimeCount - int(miDaysCount)) * (miTotalMins + 1);
}

int TTrendGraphics::mMinuteCount() const
{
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
    const int shift = mShowsAuction() ? miAuctionMins + 1 : 0;
    return mCenterTrendRect.left() + 1 + (APoint - mOriginPoint() + shift) * msMinWidth;
}

double TTrendGraphics::mMiddleY() const { return mCenterTrendRect.top() + mHalf() * msTrendInteverHeight; }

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
    if (count == 0 || c.miTimeCount == 0 || count <= start) {
        mcMaxVol = uint32_t(qBound<int64_t>(0, c.mi64Volume(), UINT32_MAX));
        high = c.msAdvStop() < kTiny ? c.msHigh() : c.msAdvStop();
        low = c.msDecStop() < kTiny ? c.msLow() : c.msDecStop();
        // Capping against a last close of 0 would flatten the range to 0.
        if (!kFuturesTypes.contains(c.meCommType()) && c.meCommType() != ctINDEX && msYesClose > 0) {
            high = qMin(high, 1.44 * msYesClose);
            low = qMax(low, 0.66 * msYesClose);
        }
    } else if (c.meCommType() == ctINDEX) {
        for (int p = start; p < count; ++p) {
            const TMinInfo& m = c.MinAry[size_t(p)];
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
    if (mcMinCCVol > mcMaxCCVol) mcMinCCVol = mcMaxCCVol;
    if (mbOverlying) {
        for (TCommodity* o : mOverlyCommodities) {
            if (!o || o->MinAry.empty() || !o->TradeTime()) break;
            const double oc = o->msLastClose();
            o->msOverlyScale = (oc > 0 && msYesClose > 0) ? float(oc / msYesClose) : 1.0f;
            const int daySlots = tradeSlots(*o->TradeTime());
            const int ocount = qBound(0, o->miMinNum, int(o->MinAry.size()));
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
    const double tick = std::pow(10.0, -int(c.mbyPrec()));
    const int half = mHalf();
    auto normal = [&] {
        double c2 = std::max(std::fabs(msHighPrice - msYesClose), std::fabs(msLowPrice - msYesClose));
        if (msYesClose <= 0) {
            msYesClose = (msHighPrice + msLowPrice) / 2;
            c2 = std::fabs(msHighPrice - msYesClose);
        }
        if (c2 == 0) c2 = 0.1 * msYesClose;
        if (c2 <= 0) c2 = tick * half;   // no price at all: one tick per step
        msUnit = c2 / half;
        if (msUnit - tick < kTiny) {
            c2 = std::max(c2, tick * half);
            msUnit = tick * std::round(c2 / half / tick);
            if (msUnit * half < c2) msUnit = tick * std::ceil(c2 / half / tick);
        }
        msScale = msYesClose > 0 ? msUnit / msYesClose * 100 : 0;
        msMiddlePrice = msYesClose;
    };
    switch (mCoordProperty) {
    case cordPrice:
        normal();
        break;
    case cordOcc:
        msMiddlePrice = (msHighPrice + msLowPrice) / 2;
        msUnit = (msHighPrice - msMiddlePrice) / half;
        if (msUnit <= 0)   // a flat day: ten percent around the middle
            msUnit = (msMiddlePrice > 0 ? 0.1 * msMiddlePrice : tick * half) / half;
        msScale = msMiddlePrice > 0 ? msUnit * 100 / msMiddlePrice : 0;
        break;
    case cordLimit:
        msUnit = (c.msAdvStop() - msYesClose) / half;
        if (c.msAdvStop() < kTiny || msYesClose <= 0 || msUnit <= 0) normal();   // no limits
        else msScale = msUnit * 100 / msYesClose;
        break;
    }
    if (c.mbIsRansom()) {
        msUnit = 0.1;
        msScale = 0;
    }
}

void TTrendGraphics::mCalcAllTimePoint()
{
    mTimeMarks.clear();
    if (!FCommodity || !mpTradeTime || FCommodity->MinAry.empty()
        || FCommodity->miTimeCount < FCommodity->miMinDays)
        return;
    mTimeMarks = trend::timeMarks(*mpTradeTime, miDaysCount, mCS);
}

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
    AGraphics->save();
    AGraphics->setClipRect(ARect);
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
}

void TTrendGraphics::mDrawDynUpdate()
{
    if (mBitmap.isNull() || !FCommodity) return;
    if (FCommodity->miTimeCount < FCommodity->miMinDays) return;
    QPainter p(&mBitmap);
    for (const QRect& r : {mCenterTrendRect, mCenterVolRect, mTopTitleRect, mLeftPriceRect, mRightRatioRect})
        if (!r.isEmpty()) p.fillRect(r, Qt::black);
    mDrawCenterTrend(&p);
    mDrawCenterVolRect(&p);
    mDrawTopTitleRect(&p);
    mDrawLeftPriceRect(&p);
    mDrawRightRatioRect(&p);
}

void TTrendGraphics::Paint(QPainter& ATarget) const { ATarget.drawImage(0, 0, mBitmap); }

double TTrendGraphics::mCalcPriceHeight(const TCommodity* ACmdt, double APrice) const
{
    if (APrice == 0 || !std::isfinite(APrice)) return 0;
    const double scale = (ACmdt && ACmdt->msOverlyScale > 0) ? ACmdt->msOverlyScale : 1.0;
    const double base = mBase();
    const double denom = base * msScale;
    if (std::fabs(denom) < 1e-12 || !std::isfinite(denom)) return 0;
    return (APrice / scale - base) * 100 / denom * msTrendInteverHeight;
}

double TTrendGraphics::mCalcVolHeight(double AVol, double AHeight) const
{
    if (mcMaxVol == 0) return 0;
    return AHeight * std::min(AVol, double(mcMaxVol)) / mcMaxVol;
}

double TTrendGraphics::mCalcCCVolHeight(double ACCVol, double AHeight) const
{
    double mn = mcMinCCVol;
    const double mx = mcMaxCCVol;
    if (mn >= mx) mn = 0;
    if (ACCVol < mn || mx == 0) return 0;
    return (ACCVol - mn) / (mx - mn) * AHeight;
}

double TTrendGraphics::mGetPriceFromHeiht(double AHeight) const
{
    if (msTrendInteverHeight <= 0) return mBase();
    return AHeight / msTrendInteverHeight * msUnit + mBase();
}

double TTrendGraphics::mGetPriceFromHeight2(double AHeight) const
{
    const int h = mCenterVolRect.height();
    if (h <= 0) return 0;
    return AHeight / h * mcMaxVol;
}

double TTrendGraphics::mGetRatioFromHeiht(double AHeight) const
{
    if (msTrendInteverHeight <= 0) return 0;
    double r = AHeight / msTrendInteverHeight * msScale;
    if (mCoordProperty == cordOcc && msYesClose > 0) r += (msMiddlePrice - msYesClose) / msYesClose * 100;
    return r;
}

double TTrendGraphics::mGetPriceHeightOffset(int AIndex) const
{
    if (!FCommodity || AIndex < 0 || AIndex >= int(FCommodity->MinAry.size())) return 0;
    const double price = FCommodity->MinAry[size_t(AIndex)].msPrice;
    double off = mCalcPriceHeight(FCommodity, price);
    const double half = mCenterTrendRect.height() / 2.0;
    if (std::fabs(off) > half) off = (off > 0 && price >= msYesClose) ? half : -half;
    return off;
}

namespace {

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
    return onLine(FPricePoint, qMin(FPointCount, int(FPricePoint.size())), APos,
                  mCenterTrendRect.height() / 60.0);
}

bool TTrendGraphics::InAvgPriceLine(const QPointF& APos) const
{
    return onLine(FAvgPricePoint, int(FAvgPricePoint.size()), APos, mCenterTrendRect.height() / 60.0);
}

bool TTrendGraphics::InVolume(const QPointF& APos) const
{
    for (size_t i = 0; i + 1 < FAvgPricePoint.size(); ++i) {
        const double a = FAvgPricePoint[i].x(), b = FAvgPricePoint[i + 1].x();
        if (APos.x() >= std::min(a, b) && APos.x() <= std::max(a, b)) return true;
    }
    return false;
}

QPointF TTrendGraphics::GetAvgPricePointValue(int Index) const
{
    if (Index < 0 || Index >= int(FAvgPricePoint.size())) return {};
    return FAvgPricePoint[size_t(Index)];
}

void TTrendGraphics::SetAvgPricePointValue(int Index, const QPointF& AValue)
{
    if (Index < 0) return;
    if (Index >= int(FAvgPricePoint.size())) FAvgPricePoint.resize(size_t(Index) + 1);
    FAvgPricePoint[size_t(Index)] = AValue;
}
