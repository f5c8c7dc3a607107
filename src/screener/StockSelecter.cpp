/*
 * Decides, row by row, which candidate stocks stay in a screener list, using values copied out of
 * each TCommodity by mFrom. mKeeps dispatches on the row type's low seven bits to one test per
 * kind of value. Each test maps the selected option index to a fixed band or, for its last option,
 * to the row's custom minimum and maximum. DoExcute applies rows one after another and removes
 * failing stocks, so each row only filters what the earlier rows left. mSnapshot and mCommodities
 * convert between securities and snapshots in the same order.
 */
#include "screener/StockSelecter.h"

#include "model/Commodity.h"
#include "protocol/WireCodec.h"

#include <cmath>
#include <limits>

namespace {

// Tolerance for inTolerant and for the "above" tests, which absorbs float rounding.
constexpr double kEps = 0.000001;

// Closed ranges of the listed options: {low, high}; a missing bound is open.
struct TBand {
    // A NaN bound (kNone) leaves that side open.
    double low;
    double high;
};
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

bool inClosed(double v, const TBand& b)
{
    // Both ends are included, so with bands {0, 10} and {10, 15} a price of exactly 10 passes
    // options 0 and 1.
    return (std::isnan(b.low) || v >= b.low) && (std::isnan(b.high) || v <= b.high);
}

// Lower bound excluded by the tolerance, upper bound included by it.
bool inTolerant(double v, double low, double high)
{
    // With low 0 and high 0.1, a value of 0 fails (0 < kEps), 0.1 passes, and so does 0.1000005.
    return v - low >= kEps && v - high <= kEps;
}

// A bound given in units of 10⁸, as a whole number (a custom range of
// "1.1" means exactly 110000000).
int64_t hundredMillions(double v)
{
    // Rounding rather than truncating keeps 1.1 × 1e8 at 110000000, even when the product lands a
    // hair off.
    return std::llround(v * 100000000.0);
}

bool shares(int64_t f, const TScreenCondition& r)
{
    switch (r.mSelectedID) {
    // Neighbouring options share their edges: exactly 10,000,000 shares matches options 0 and 1.
    case 0: return f <= 10000000;
    case 1: return f >= 10000000 && f <= 20000000;
    case 2: return f >= 20000000 && f <= 50000000;
    case 3: return f >= 50000000 && f <= 80000000;
    case 4: return f >= 80000000 && f <= 100000000;
    case 5: return f > 100000000;
    // Custom bounds are in units of 10⁸ shares and both ends are included, so 0.5 to 1 means
    // 50,000,000 to 100,000,000.
    case 6: return f >= hundredMillions(r.msCustomMinValue) && f <= hundredMillions(r.msCustomMaxValue);
    default: return true;
    }
}

bool marketValue(int64_t v, const TScreenCondition& r)
{
    switch (r.mSelectedID) {
    case 0: return v <= 2000000000LL;
    case 1: return v >= 2000000000LL && v <= 5000000000LL;
    case 2: return v >= 5000000000LL && v <= 10000000000LL;
    case 3: return v >= 10000000000LL && v <= 50000000000LL;
    case 4: return v > 50000000000LL;
    // The listed edges are raw values, but the custom bounds are again scaled by 10⁸.
    case 5: return v >= hundredMillions(r.msCustomMinValue) && v <= hundredMillions(r.msCustomMaxValue);
    default: return true;
    }
}

bool earnings(double v, const TScreenCondition& r)
{
    switch (r.mSelectedID) {
    // Option 0 means at most zero, within the tolerance.
    case 0: return v <= kEps;
    case 1: return inTolerant(v, 0, 0.1);
    case 2: return inTolerant(v, 0.1, 0.2);
    case 3: return inTolerant(v, 0.2, 0.5);
    case 4: return inTolerant(v, 0.5, 1);
    case 5: return v - 1 >= kEps;
    case 6: return inTolerant(v, r.msCustomMinValue, r.msCustomMaxValue);
    default: return true;
    }
}

// Options 0-4 as bands over the given edges, option 5 the custom range.
bool fiveBands(double v, const TScreenCondition& r, double e1, double e2, double e3, double e4)
{
    switch (r.mSelectedID) {
    // With the PE edges 10, 20, 50 and 100, option 0 takes every value up to 10, negatives
    // included, and option 4 takes values strictly above 100; each inner edge belongs to two
    // options.
    case 0: return v <= e1;
    case 1: return inClosed(v, {e1, e2});
    case 2: return inClosed(v, {e2, e3});
    case 3: return inClosed(v, {e3, e4});
    case 4: return v > e4;
    // Unlike shares and market value, these custom bounds are compared unscaled.
    case 5: return inClosed(v, {r.msCustomMinValue, r.msCustomMaxValue});
    default: return true;
    }
}

bool fundFlow(double v, const TScreenCondition& r)
{
    switch (r.mSelectedID) {
    // Option 0 starts strictly above 10,000, so smaller flows match no listed option.
    case 0: return inTolerant(v, 10000, 10000000);
    case 1: return inTolerant(v, 10000000, 50000000);
    case 2: return inTolerant(v, 50000000, 100000000);
    case 3: return v - 100000000 > kEps;
    case 4:
        // Custom fund-flow bounds are scaled by 10⁸ and compared inclusively, without the
        // tolerance.
        return v >= double(hundredMillions(r.msCustomMinValue)) && v <= double(hundredMillions(r.msCustomMaxValue));
    default: return true;
    }
}

bool latestPrice(double v, const TScreenCondition& r)
{
    // Index 7 is the custom range and any other index keeps everything; 100 belongs to both {50,
    // 100} and {100, open}.
    static constexpr TBand bands[] = {{0, 10}, {10, 15}, {15, 20}, {20, 30}, {30, 50}, {50, 100}, {100, kNone}};
    if (r.mSelectedID >= 0 && r.mSelectedID < 7) return inClosed(v, bands[r.mSelectedID]);
    if (r.mSelectedID == 7) return inClosed(v, {r.msCustomMinValue, r.msCustomMaxValue});
    return true;
}

bool turnover(double v, const TScreenCondition& r)
{
    static constexpr TBand bands[] = {{0, 1}, {1, 5}, {5, 10}, {10, kNone}};
    if (r.mSelectedID >= 0 && r.mSelectedID < 4) return inClosed(v, bands[r.mSelectedID]);
    // The custom turnover range uses the tolerant comparison, unlike latestPrice.
    if (r.mSelectedID == 4) return inTolerant(v, r.msCustomMinValue, r.msCustomMaxValue);
    return true;
}

bool change(double v, const TScreenCondition& r)
{
    switch (r.mSelectedID) {
    // -5 falls in option 1 and 0 in options 1 and 2.
    case 0: return v < -5;
    case 1: return inClosed(v, {-5, 0});
    case 2: return inClosed(v, {0, 5});
    case 3: return inClosed(v, {5, 8});
    case 4: return v > 8;
    case 5: return inTolerant(v, r.msCustomMinValue, r.msCustomMaxValue);
    default: return true;
    }
}

bool board(const TScreenStock& s, int option)
{
    const bool stock = s.meType == ctSTOCK;
    const bool sz = s.mwExcPre == wire::kPrefixSZ;
    switch (option) {
    // Option 1 takes every SZ stock; option 2 takes codes containing "SZ003" of any type, or SZ
    // stocks containing "SZ002". These are substring tests, not prefix tests.
    case 0: return stock && s.mwExcPre == wire::kPrefixSH;
    case 1: return stock && sz;
    case 2: return s.mstrFullCode.contains(QLatin1String("SZ003"))
                   || (stock && sz && s.mstrFullCode.contains(QLatin1String("SZ002")));
    case 3: return stock && sz && s.mstrFullCode.contains(QLatin1String("SZ30"));
    default: return true;
    }
}

bool plate(const TScreenStock& s, const TScreenCondition& r)
{
    // An index past the option texts removes nothing.
    if (r.mSelectedID < 0 || r.mSelectedID >= r.mContent.size()) return true;
    // The option text must equal the plate name exactly.
    const QString& text = r.mContent[r.mSelectedID];
    const QStringList& p = s.mPlanks;
    // Type 2 tests the last name, type 3 the first name, and type 4 any name after the first.
    switch (r.mType & 0x7F) {
    case 2: return p.size() >= 2 && p.last() == text;
    case 3: return !p.isEmpty() && p.first() == text;
    // The search starts at 1, so the first name never counts for type 4.
    case 4: return p.size() >= 2 && p.indexOf(text, 1) >= 1;
    default: return true;
    }
}

}  // namespace

TScreenStock TScreenStock::mFrom(TCommodity* c)
{
    TScreenStock s;
    s.mComm = c;
    // A null security gives default values: type ctINDEX, zeros and no plates.
    if (!c) return s;
    const TCommBasicInfo& b = c->mBasicInfo();
    s.meType = b.meCommType;
    s.mwExcPre = b.mwExcPre;
    s.mstrFullCode = c->mstrFullCode();
    // Issued counts are multiplied by the volume unit, so 1,000 issued with a unit of 100 gives
    // 100,000 shares.
    s.mi64FloatShares = b.mi64FloatIssued * int64_t(b.mwVolUnit);
    s.mi64TotalShares = b.mi64TotalIssued * int64_t(b.mwVolUnit);
    s.mi64FloatValue = c->mi64FloatValue();
    s.mi64TotalValue = c->mi64TotalValue();
    s.msEarnPS = c->msEarnPS();
    s.msPE = c->msPE();
    s.msPB = c->msPB();
    s.msMarketPB = c->msMarketPB();
    s.msInflow = c->msInflow();
    s.msOutflow = c->msOutflow();
    s.msNew = c->msNew();
    s.msTurnover = c->msTurnover();
    s.msRisePercent = c->msRisePercent();
    s.mPlanks.reserve(c->mPlanks.size());
    // A null plate keeps an empty name, so the names stay in plate order.
    for (const TCommodity* p : c->mPlanks) s.mPlanks.append(p ? p->mstrName() : QString());
    return s;
}

bool TQxStockSelecter::mKeeps(const TScreenStock& s, const TScreenCondition& r)
{
    // Only -1 short-cuts here; other out-of-range indexes fall to each test's default, which keeps
    // the stock.
    if (r.mSelectedID == -1) return true;
    // The high bit is ignored, so type 0x85 is tested as type 5.
    switch (r.mType & 0x7F) {
    case 1: return board(s, r.mSelectedID);
    case 2: case 3: case 4: return plate(s, r);
    case 5: return shares(s.mi64FloatShares, r);
    case 6: return shares(s.mi64TotalShares, r);
    case 7: return marketValue(s.mi64FloatValue, r);
    case 8: return marketValue(s.mi64TotalValue, r);
    case 9: return earnings(s.msEarnPS, r);
    case 10: return fiveBands(s.msPE, r, 10, 20, 50, 100);
    case 11: return fiveBands(s.msPB, r, 1, 2, 5, 10);
    case 12:
        // Type 12 has only two options, split at 1.
        if (r.mSelectedID == 0) return s.msMarketPB < 1;
        if (r.mSelectedID == 1) return s.msMarketPB >= 1;
        return true;
    case 13: return fundFlow(s.msInflow, r);
    case 14: return fundFlow(s.msOutflow, r);
    case 17: return latestPrice(s.msNew, r);
    case 18: return turnover(s.msTurnover, r);
    case 19: return change(s.msRisePercent, r);
    default: return true;   // 15, 16 and unknown types
    }
}

void TQxStockSelecter::DoExcute(TScreenList& AList, const TScreenCondition& ASelectPnl)
{
    if (ASelectPnl.mSelectedID == -1) return;
    // removeIf keeps the survivors in their previous order.
    AList.removeIf([&](const TScreenStock& s) { return !mKeeps(s, ASelectPnl); });
}

void TQxStockSelecter::DoExcute(TScreenList& AList, const QList<TScreenCondition>& ASelectPnls)
{
    for (const TScreenCondition& r : ASelectPnls) DoExcute(AList, r);
}

TScreenList TQxStockSelecter::mSnapshot(const QList<TCommodity*>& AComms)
{
    TScreenList out;
    out.reserve(AComms.size());
    // Null securities still yield a snapshot, so mCommodities returns the same pointers in the
    // same order.
    for (TCommodity* c : AComms) out.append(TScreenStock::mFrom(c));
    return out;
}

QList<TCommodity*> TQxStockSelecter::mCommodities(const TScreenList& AList)
{
    QList<TCommodity*> out;
    out.reserve(AList.size());
    for (const TScreenStock& s : AList) out.append(s.mComm);
    return out;
}
