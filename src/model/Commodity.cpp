/*
 * Holds one security's static data, its live quote and its per-security caches (auction, trade
 * details, minute and K-line bars, day statistics, finance), and derives display values from them.
 * mSetStatic fills the static part from a code record and the exchange. mApplyDyna overwrites the
 * quote from a dynamic record, scaling prices by the security's precision. The derived getters
 * then compute percentages, market values and ratios from whatever those two last wrote. Every
 * setter that changes the prefix or the code refreshes the full code, and mInitial clears the
 * caches without touching the basic info.
 */
#include "model/Commodity.h"

#include "protocol/WireRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Prices below this count as zero, meaning no trade or no price.
constexpr double kTiny = 1e-6;

// An out-of-range read gives a value-initialised T (0 for the numeric arrays here) instead of
// failing.
template<typename T, size_t N>
T at(const std::array<T, N>& a, int i)
{
    return i >= 0 && size_t(i) < N ? a[size_t(i)] : T{};
}

// An out-of-range write is silently dropped.
template<typename T, size_t N>
void put(std::array<T, N>& a, int i, T v)
{
    if (i >= 0 && size_t(i) < N) a[size_t(i)] = v;
}

// A zero denominator gives 0; otherwise 25 over 200 gives 12.5.
float ratioPercent(float num, float den)
{
    return den != 0 ? float(double(num) / double(den) * 100.0) : 0.0f;
}

}  // namespace

TCommodity::TCommodity() = default;
TCommodity::~TCommodity() = default;

void TCommodity::updateFullCode()
{
    // The full code is the exchange prefix text followed by the code. Both setters below call this
    // so it never goes stale.
    FFullCode = QString::fromLatin1(wire::prefixText(FBasicInfo.mwExcPre)) + FBasicInfo.mstrCode;
}

void TCommodity::set_mstrCode(const QString& v)
{
    FBasicInfo.mstrCode = v.left(32);
    updateFullCode();
}

void TCommodity::set_mwExcPre(uint16_t v)
{
    FBasicInfo.mwExcPre = v;
    updateFullCode();
}

void TCommodity::setTradeTime(const TTradeTime* tt)
{
    mTradeTime = tt;
    // The trading minutes are cached next to the pointer; a null trade time gives 0.
    miTradeInterval = tt ? tradeMinutes(*tt) : 0;
}

// Copies the trade time (recomputing its minutes), the exchange, the whole basic info including
// the quote, and the full code. The caches that mInitial clears are not copied.
void TCommodity::mAssign(TCommodity& target) const
{
    target.setTradeTime(mTradeTime);
    target.mExcInfo = mExcInfo;
    target.FBasicInfo = FBasicInfo;
    target.FFullCode = FFullCode;
}

void TCommodity::mInitial()
{
    mbAuctionFinished = false;
    AuctionAry.clear();
    miAuctionInterval = 0;

    CJMXAry.clear();
    miCJMXNum = 0;
    miCJMXPos = 0;
    miCJMXReqCount = 0;
    mbCJMXReqFinished = false;

    MinAry.clear();
    MinTimes.clear();
    miTimeCount = 0;
    miMinDays = 0;
    miMinNum = 0;
    miMinInterval = 0;
    miMinAskCount = 0;

    // Swapping with an empty vector releases each period's storage, not just its size.
    for (auto& bars : mpKLineArys) std::vector<TKLineInfo>().swap(bars);
    KLineNums.fill(0);
    KLineDrawedIndex.fill(0);
    KLineReqFinished.fill(false);
    KLineFirstReqFinished.fill(false);
    KLineLastVol.fill(0);
    KLineLastAmount.fill(0);
    miKLineReceiveCount = 0;
    miKLineReqCount = 0;
    mbKLineFirstReq = false;
    mKLineType = 0;

    mHistoryMineCrc = 0;
    mHistoryMines.clear();
    mCurrentMines = {};
    mMines.clear();
}

void TCommodity::mSetStatic(uint16_t wID, const TCODE_RECORD& r, TExcInfo* exc)
{
    TStaticInfo& s = FBasicInfo;
    s.mwID = wID;
    // Code, name and pinyin are cut to 32, 32 and 19 characters. A type ordinal the enum does not
    // know becomes ctOTHER_STOCK.
    s.mstrCode = QString::fromLatin1(r.m_code).left(32);
    s.mstrName = QString::fromUtf8(r.m_name).left(32);
    s.mstrPY = QString::fromLatin1(r.m_pinyin).left(19);
    s.miExc = exc ? exc->miExc : 0;
    s.mwExcPre = exc ? exc->mwPrefix : 0;
    s.meCommType = r.m_type < kCommodityTypeCount ? TCommodityType(r.m_type) : ctOTHER_STOCK;
    s.mbyPrec = r.m_prec;
    s.mwVolUnit = r.m_volUnit;
    s.mi64TotalIssued = r.m_totalShares;
    s.mi64FloatIssued = r.m_floatShares;
    // Wire prices are converted using the record's own precision, which is stored just above.
    s.msLastClose = float(wire::priceFromWire(r.m_lastClose, r.m_prec));
    s.msAdvStop = float(wire::priceFromWire(r.m_upLimit, r.m_prec));
    s.msDecStop = float(wire::priceFromWire(r.m_downLimit, r.m_prec));
    s.ms7DayClose = float(wire::priceFromWire(r.m_close7, r.m_prec));
    s.ms30DayClose = float(wire::priceFromWire(r.m_close30, r.m_prec));
    s.ms365DayClose = float(wire::priceFromWire(r.m_close365, r.m_prec));
    mExcInfo = exc;
    // The trade time is picked from the exchange by the record's time-set number. Without an
    // exchange it is null and the interval is 0.
    setTradeTime(exc ? exc->tradeTime(r.m_timeSet) : nullptr);
    // Called last because both the code and the prefix changed above.
    updateFullCode();
}

// ---------------------------------------------------------------------------
// Quote update

TSavedCmdtRecord TCommodity::mSavedState() const
{
    TSavedCmdtRecord s;
    s.msNewPrice = FBasicInfo.msNew;
    s.mi64Amount = FBasicInfo.mi64Amount;
    s.mi64Volume = FBasicInfo.mi64Volume;
    s.mi64InnerVol = FBasicInfo.mi64InnerVol;
    // Outer volume comes from its getter, not from a stored field.
    s.mi64OutVol = mi64OuterVol();
    s.mcOpenInterest = FBasicInfo.mcOpenInterest;
    return s;
}

void TCommodity::mApplyDynaBytes(const uint8_t* record, bool withTime, bool trackBook)
{
    TDYNA_RECORD r;
    // The decoding layout depends on whether the type is an index, so mSetStatic must have set the
    // type before quotes are applied.
    wire::decodeDyna(record, isIndexType(FBasicInfo.meCommType), r);
    mApplyDyna(r, withTime, trackBook);
}

void TCommodity::mApplyDyna(const TDYNA_RECORD& r, bool withTime, bool trackBook)
{
    TCommBasicInfo& b = FBasicInfo;
    // Wire prices are integers over 10^precision: with precision 2, 1234 becomes 12.34.
    const double scale = 1.0 / wire::pow10(b.mbyPrec);
    auto price = [scale](uint32_t v) { return float(double(v) * scale); };

    if (withTime) b.mTime = wire::wireTimeToDateTime(r.m_time);
    b.msOpen = price(r.m_open);
    b.msHigh = price(r.m_high);
    b.msLow = price(r.m_low);
    // A zero new price falls back to msLastClose, so the futures close rule applies here too.
    b.msNew = r.m_new ? price(r.m_new) : msLastClose();
    // Goes through the setter, so the growth since the last record is computed before the old
    // volume is overwritten.
    set_mi64Volume(r.m_volume);
    b.mi64Amount = r.m_amount;
    b.mi64InnerVol = r.m_innerVolume;
    // Clamped so a negative or oversized last volume cannot wrap in the 32-bit field.
    b.mi64NewVol = uint32_t(std::clamp<int64_t>(r.m_lastVolume, 0, UINT32_MAX));
    b.msVolRate = float(r.m_volRatio) / 100.0f;
    b.msBuySellRate = float(r.m_bidAskRatio) / 100.0f;
    b.msRiseRate = float(r.m_riseSpeed) / 100.0f;

    if (!isIndexType(b.meCommType)) {
        // Only the first bookLevels() levels are written; deeper levels keep their old values.
        const int n = mExcInfo ? mExcInfo->bookLevels() : 0;
        if (trackBook && mExcInfo && mExcInfo->HasMarketVOL()) {
            // The old book is copied before being overwritten so each new level can be compared
            // with it.
            const std::array<float, 5> oldBuyPrice = b.msBuyPrice, oldSellPrice = b.msSellPrice;
            const std::array<uint32_t, 5> oldBuyVol = b.mcBuyVol, oldSellVol = b.mcSellVol;
            for (int i = 0; i < n; ++i) {
                b.msBuyPrice[i] = price(r.m_bidPrice[i]);
                b.mcBuyVol[i] = r.m_bidVolume[i];
                b.msSellPrice[i] = price(r.m_askPrice[i]);
                b.mcSellVol[i] = r.m_askVolume[i];
            }
            // Volume change of each level against the old level at the same price.
            auto diff = [n](float p, uint32_t vol, const std::array<float, 5>& oldPrice,
                            const std::array<uint32_t, 5>& oldVol) -> int32_t {
                // A level without a price counts as no change. A new level is matched by price
                // against any old level, not against the same index. For example, an old first bid
                // at 10.00 with 500 and a new second bid at 10.00 with 300 gives -200. A price not
                // seen before gives 0.
                if (p < kTiny) return 0;
                for (int j = 0; j < n; ++j)
                    if (oldPrice[j] == p) return int32_t(int64_t(vol) - int64_t(oldVol[j]));
                return 0;
            };
            for (int i = 0; i < n; ++i) {
                mnBuyVolDiff[i] = diff(b.msBuyPrice[i], b.mcBuyVol[i], oldBuyPrice, oldBuyVol);
                mnSellVolDiff[i] = diff(b.msSellPrice[i], b.mcSellVol[i], oldSellPrice, oldSellVol);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                b.msBuyPrice[i] = price(r.m_bidPrice[i]);
                b.mcBuyVol[i] = r.m_bidVolume[i];
                b.msSellPrice[i] = price(r.m_askPrice[i]);
                b.mcSellVol[i] = r.m_askVolume[i];
            }
        }
    } else {
        // Index records carry four breadth counters and totals instead of a book.
        for (int i = 0; i < 4; ++i) {
            b.mcUp[i] = r.m_riseCount[i];
            b.mcDown[i] = r.m_fallCount[i];
            b.mcPlane[i] = r.m_flatCount[i];
            b.mi64TotalAmnt[i] = r.m_totalAmount[i];
        }
        b.msMarketPE = float(r.m_marketPE) / 100.0f;
        b.msMarketPB = float(r.m_marketPB) / 100.0f;
        b.msIndexValue = float(double(r.m_indexValue) / 100.0);
        // Market values arrive in units of 10000.
        b.mi64FloatMktValue = r.m_floatValue * 10000;
        b.mi64TotalMktValue = r.m_totalValue * 10000;
        b.msiRedGreen = r.m_redGreen;
    }

    // The change is computed only when a previous open interest exists, so the first record gives
    // 0 rather than the whole interest.
    FAddInterest = b.mcOpenInterest ? int64_t(r.m_openInterest) - int64_t(b.mcOpenInterest) : 0;
    b.mcOpenInterest = r.m_openInterest;
    b.msSettlePrice = price(r.m_settlement);
}

void TCommodity::set_mi64Volume(int64_t v)
{
    const int64_t grown = v - FBasicInfo.mi64Volume;
    // Growth since the previous volume, with a drop or no change counting as 0. For example, 1000
    // then 1200 gives 200, and a following 900 gives 0.
    mi64ManualNewVol = grown > 0 ? grown : 0;
    FBasicInfo.mi64Volume = v;
}

// ---------------------------------------------------------------------------
// Derived quote values

float TCommodity::msLastClose() const
{
    // For futures on a market with settle prices, a nonzero mi64TotalIssued is read as a price
    // scaled by the precision and returned instead of the stored close. For example, 356700 with
    // precision 2 gives 3567.00.
    if (isFuturesType(FBasicInfo.meCommType) && HasMarketSettlePrice() && FBasicInfo.mi64TotalIssued != 0)
        return float(double(FBasicInfo.mi64TotalIssued) / wire::pow10(FBasicInfo.mbyPrec));
    return FBasicInfo.msLastClose;
}

float TCommodity::msRisePercent() const
{
    const float close = msLastClose();
    // Both prices must be positive; a close of 10 and a new price of 11 give 10%.
    if (FBasicInfo.msNew > 0 && close > 0) return float((double(FBasicInfo.msNew) - close) * 100.0 / close);
    return 0;
}

float TCommodity::ms7DayRisePercent() const
{
    const float close = FBasicInfo.ms7DayClose;
    if (FBasicInfo.msNew > 0 && close > 0) return float((double(FBasicInfo.msNew) - close) * 100.0 / close);
    return 0;
}

float TCommodity::ms30DayRisePercent() const
{
    const float close = FBasicInfo.ms30DayClose;
    if (FBasicInfo.msNew > 0 && close > 0) return float((double(FBasicInfo.msNew) - close) * 100.0 / close);
    return 0;
}

float TCommodity::msSwingPercent() const
{
    // Uses the stored close, not msLastClose, so the futures rule does not apply. A high of 11,
    // low of 9 and close of 10 give 20%.
    const float close = FBasicInfo.msLastClose;
    if (close > 0) return float((double(FBasicInfo.msHigh) - FBasicInfo.msLow) * 100.0 / close);
    return 0;
}

float TCommodity::msAvg() const
{
    // Volume counts in units of mwVolUnit, so the average is amount over volume times unit. With
    // no amount or no volume it falls back to the new price.
    const int64_t lots = FBasicInfo.mi64Volume * FBasicInfo.mwVolUnit;
    if (FBasicInfo.mi64Amount > 0 && lots > 0) return float(double(FBasicInfo.mi64Amount) / double(lots));
    return FBasicInfo.msNew;
}

float TCommodity::msInOutRate() const
{
    // -1 when inner volume covers all volume, leaving no outer volume to divide by.
    if (FBasicInfo.mi64InnerVol >= FBasicInfo.mi64Volume) return -1;
    return float(double(FBasicInfo.mi64InnerVol) / double(mi64OuterVol()));
}

float TCommodity::msTurnover() const
{
    // -1 when float shares are unknown; otherwise volume as a percentage of float shares.
    if (FBasicInfo.mi64FloatIssued == 0) return -1;
    return float(double(FBasicInfo.mi64Volume) * 100.0 / double(FBasicInfo.mi64FloatIssued));
}

float TCommodity::msFloatPercent() const
{
    if (FBasicInfo.mi64TotalIssued == 0) return -1;
    return float(double(FBasicInfo.mi64FloatIssued) * 100.0 / double(FBasicInfo.mi64TotalIssued));
}

int64_t TCommodity::mi64TotalValue() const
{
    if (isIndexType(FBasicInfo.meCommType)) return FBasicInfo.mi64TotalMktValue;
    // Non-index values are shares times price times unit, using the previous close when no trade
    // has happened yet. Index values are returned as received.
    const double p = FBasicInfo.msNew < kTiny ? msLastClose() : FBasicInfo.msNew;
    return std::llround(double(FBasicInfo.mi64TotalIssued) * p * FBasicInfo.mwVolUnit);
}

void TCommodity::set_mi64TotalValue(int64_t v)
{
    // Only index types store a value; for others the value is always derived, so the write is
    // ignored.
    if (isIndexType(FBasicInfo.meCommType)) FBasicInfo.mi64TotalMktValue = v;
}

int64_t TCommodity::mi64FloatValue() const
{
    if (isIndexType(FBasicInfo.meCommType)) return FBasicInfo.mi64FloatMktValue;
    const double p = FBasicInfo.msNew < kTiny ? msLastClose() : FBasicInfo.msNew;
    return std::llround(double(FBasicInfo.mi64FloatIssued) * p * FBasicInfo.mwVolUnit);
}

void TCommodity::set_mi64FloatValue(int64_t v)
{
    if (isIndexType(FBasicInfo.meCommType)) FBasicInfo.mi64FloatMktValue = v;
}

int64_t TCommodity::mnBuy() const
{
    // Index types and securities without an exchange give 0; otherwise the volumes of the
    // exchange's book levels are summed.
    if (isIndexType(FBasicInfo.meCommType) || !mExcInfo) return 0;
    int64_t sum = 0;
    for (int i = 0, n = mExcInfo->bookLevels(); i < n; ++i) sum += FBasicInfo.mcBuyVol[i];
    return sum;
}

int64_t TCommodity::mnSell() const
{
    if (isIndexType(FBasicInfo.meCommType) || !mExcInfo) return 0;
    int64_t sum = 0;
    for (int i = 0, n = mExcInfo->bookLevels(); i < n; ++i) sum += FBasicInfo.mcSellVol[i];
    return sum;
}

bool TCommodity::mbIsHalt() const
{
    // An ETF is never reported halted; any other security with no new price is.
    return FBasicInfo.meCommType != ctETF && FBasicInfo.msNew < kTiny;
}

bool TCommodity::mbIsRansom() const
{
    // True when both the new price and the stored close are near zero.
    return FBasicInfo.msNew < kTiny && FBasicInfo.msLastClose < kTiny;
}

QString TCommodity::mstrIndustry() const
{
    // The first plank gives the industry; no planks or a null first plank gives an empty name.
    return mPlanks.isEmpty() || !mPlanks.first() ? QString() : mPlanks.first()->mstrName();
}

TDrawModeType TCommodity::DrawModeType() const
{
    // Stocks are told apart by exchange prefix and futures by market capabilities. The
    // capabilities are checked in order, so a market with open interest gives dmtFurtrue even if
    // it also has volume data.
    const TCommodityType t = FBasicInfo.meCommType;
    if (isStockType(t)) {
        const uint16_t p = FBasicInfo.mwExcPre;
        if (p == wire::prefixWord('H', 'K')) return dmtHK;
        if (p == wire::prefixWord('N', 'Y') || p == wire::prefixWord('N', 'S')) return dmtUSA;
        return dmtStock;
    }
    if (isFuturesType(t)) {
        if (HasMarketOpenInterest()) return dmtFurtrue;
        if (HasMarketVOL()) return dmtOil;
        return dmtMetal;
    }
    if (isIndexType(t)) return dmtIndex;
    return dmtNone;
}

// ---------------------------------------------------------------------------
// Indexed values

float TCommodity::mGetBuyPrice(int i) const { return at(FBasicInfo.msBuyPrice, i); }
void TCommodity::mSetBuyPrice(int i, float v) { put(FBasicInfo.msBuyPrice, i, v); }
uint32_t TCommodity::mGetBuyVol(int i) const { return at(FBasicInfo.mcBuyVol, i); }
void TCommodity::mSetBuyVol(int i, uint32_t v) { put(FBasicInfo.mcBuyVol, i, v); }
float TCommodity::mGetSellPrice(int i) const { return at(FBasicInfo.msSellPrice, i); }
void TCommodity::mSetSellPrice(int i, float v) { put(FBasicInfo.msSellPrice, i, v); }
uint32_t TCommodity::mGetSellVol(int i) const { return at(FBasicInfo.mcSellVol, i); }
void TCommodity::mSetSellVol(int i, uint32_t v) { put(FBasicInfo.mcSellVol, i, v); }
uint32_t TCommodity::mGetUp(int i) const { return at(FBasicInfo.mcUp, i); }
void TCommodity::mSetUp(int i, uint32_t v) { put(FBasicInfo.mcUp, i, v); }
uint32_t TCommodity::mGetDown(int i) const { return at(FBasicInfo.mcDown, i); }
void TCommodity::mSetDown(int i, uint32_t v) { put(FBasicInfo.mcDown, i, v); }
uint32_t TCommodity::mGetPlane(int i) const { return at(FBasicInfo.mcPlane, i); }
void TCommodity::mSetPlane(int i, uint32_t v) { put(FBasicInfo.mcPlane, i, v); }
int64_t TCommodity::mGetTotalAmnt(int i) const { return at(FBasicInfo.mi64TotalAmnt, i); }
void TCommodity::mSetTotalAmnt(int i, int64_t v) { put(FBasicInfo.mi64TotalAmnt, i, v); }

const TSTKDayStat* TCommodity::mGetDayStat(int i) const
{
    // Slots are allocated on first write, so an in-range day that was never set still gives null.
    return i >= 0 && i < kDayStatDays ? mpDayStat[size_t(i)].get() : nullptr;
}

void TCommodity::mSetDayStat(int i, const TSTKDayStat& v)
{
    if (i < 0 || i >= kDayStatDays) return;
    auto& slot = mpDayStat[size_t(i)];
    if (!slot) slot = std::make_unique<TSTKDayStat>();
    *slot = v;
}

float TCommodity::msInflow() const
{
    const TSTKDayStat* d = mpDayStat[0].get();
    if (!d) return 0;
    // Uses day 0 only. The gap between the second buy and sell ratio entries is taken in
    // thousandths of the total amount: 600 and 400 with an amount of 1000000 give 200000.
    return float((int(d->mBuyOrderRatios[1]) - int(d->mSellOrderRatios[1])) * 0.001 * double(d->mi64TotalAmt));
}

void TCommodity::mSetKLineAry(int period, std::vector<TKLineInfo> bars)
{
    if (period < 0 || period >= kKLinePeriods) return;
    // The count is kept in step with the stored bars; out-of-range periods are ignored.
    KLineNums[size_t(period)] = int(bars.size());
    mpKLineArys[size_t(period)] = std::move(bars);
}

// ---------------------------------------------------------------------------
// Finance

const TBASIC_FINANCE* TCommodity::mFirstFinance() const
{
    // The first finance record is the one every finance getter reads.
    return mpCommFin.mpFinance.empty() ? nullptr : &mpCommFin.mpFinance.front();
}

uint8_t TCommodity::mbyPeriod() const
{
    const TBASIC_FINANCE* f = mFirstFinance();
    if (!f) return 255;
    // The last four digits of the report date pick the number of quarters: an ending of 0630 gives
    // 2, and any ending other than the four quarter ends gives 255.
    switch (f->m_tRepTime % 10000) {
    case 331: return 1;
    case 630: return 2;
    case 930: return 3;
    case 1231: return 4;
    default: return 255;
    }
}

float TCommodity::msPE() const
{
    const TBASIC_FINANCE* f = mFirstFinance();
    const uint8_t period = mbyPeriod();
    // Earnings of `period` quarters, scaled to a year. A report date that is
    // not a quarter end gives no period and so no P/E.
    if (!f || f->m_fEarnPS == 0 || period == 255) return 0;
    // With period 2, a new price of 10 and earnings per share of 0.5, the result is 2*10/(0.5*4) =
    // 10.
    return float(double(period) * FBasicInfo.msNew / (double(f->m_fEarnPS) * 4.0));
}

float TCommodity::msPB() const
{
    const TBASIC_FINANCE* f = mFirstFinance();
    if (!f || f->m_fAssetPS == 0) return 0;
    // Missing finance data or zero assets per share give 0.
    return float(double(FBasicInfo.msNew) / f->m_fAssetPS);
}

// Each expansion defines a getter that returns that field of the first finance record, or 0 when
// there is none.
#define VM_FIN_FIELD(prop, field) \
    float TCommodity::prop() const { const TBASIC_FINANCE* f = mFirstFinance(); return f ? f->field : 0.0f; }
VM_FIN_FIELD(msEarnPS, m_fEarnPS)
VM_FIN_FIELD(msAssetPS, m_fAssetPS)
VM_FIN_FIELD(msAllProfit, m_fAllProfit)
VM_FIN_FIELD(msNetProfit, m_fNetProfit)
VM_FIN_FIELD(msProfitInc, m_fProfitInc)
VM_FIN_FIELD(msAsset, m_fAsset)
VM_FIN_FIELD(msFloatAsset, m_fFloatAsset)
VM_FIN_FIELD(msFixedAsset, m_fFixedAsset)
VM_FIN_FIELD(msIntAsset, m_fIntAsset)
VM_FIN_FIELD(msMainIncome, m_fMainIncome)
VM_FIN_FIELD(msRONA, m_fRONA)
VM_FIN_FIELD(msAllDebet, m_fAllDebet)
VM_FIN_FIELD(msHolderEquity, m_fHoderEquity)
VM_FIN_FIELD(msCapitalFund, m_fCapitalFund)
VM_FIN_FIELD(msAccuFundPS, m_fAccuFundPS)
VM_FIN_FIELD(msAShare, m_fAShare)
VM_FIN_FIELD(msBShare, m_fBShare)
#undef VM_FIN_FIELD

float TCommodity::msMainProfitRate() const
{
    const TBASIC_FINANCE* f = mFirstFinance();
    // Main profit as a percentage of main income; 0 when there is no record or the income is zero.
    return f ? ratioPercent(f->m_fMainProfit, f->m_fMainIncome) : 0.0f;
}

float TCommodity::msAssetDebetRate() const
{
    // Debts as a percentage of assets.
    const TBASIC_FINANCE* f = mFirstFinance();
    return f ? ratioPercent(f->m_fAllDebet, f->m_fAsset) : 0.0f;
}

float TCommodity::msIPIA() const
{
    const TBASIC_FINANCE* f = mFirstFinance();
    // Investment profit as a percentage of total profit, with the same zero rules.
    return f ? ratioPercent(f->m_fInvestProfit, f->m_fAllProfit) : 0.0f;
}
