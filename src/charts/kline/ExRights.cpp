/*
 * Rescales bar prices by ex-rights records so that bars on both sides of an event sit on one price
 * level. adjustBars orders the records by day and drops those after the market date. It folds them
 * into one linear factor per record (price × mul + add), applies each factor to the bars of its
 * span and writes the factors back into the records. adjustedBars takes the period's bars from the
 * security and runs adjustBars on a copy. Week and month bars are instead rebuilt from adjusted
 * day bars, because one week can straddle an event.
 */
#include "charts/kline/ExRights.h"

#include "model/KLinePeriod.h"
#include "model/Commodity.h"
#include "model/KLineBuild.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kline {

namespace {

// Whole day of a day serial. The fraction is the time of day, so a bar and a record of the same
// day compare equal.
int64_t dayOf(TDateTime t) { return int64_t(std::floor(t)); }

// A linear price map p → p × mul + add. The default leaves prices unchanged.
struct Factor {
    double mul = 1;
    double add = 0;
};

void apply(TKLineInfo& b, const Factor& f)
{
    // Computes in double and stores back as float. Only the five price fields change.
    auto adj = [&f](float& v) { v = float(v * f.mul + f.add); };
    adj(b.msOpen);
    adj(b.msHigh);
    adj(b.msLow);
    adj(b.msClose);
    adj(b.msAvg);
}

}  // namespace

TDateTime dateFromYmd(uint32_t ymd)
{
    // Splits the number by decimal digits: the digits above the last four are the year, the next
    // two the month, the last two the day.
    return daySerialOfDate(QDate(int(ymd / 10000), int(ymd / 100 % 100), int(ymd % 100)));
}

int adjustBars(std::vector<TKLineInfo>& bars, std::vector<TPower>& powers, TCQType mode, uint32_t marketDate)
{
    // Records in date order (the file keeps them oldest first; a record out
    // of order must not shift the others' spans).
    std::vector<size_t> order(powers.size());
    // Sorting indexes leaves the records in place, so the factors can be written back to their own
    // entries. The stable sort keeps same-day records in file order.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return dayOf(powers[a].mDate) < dayOf(powers[b].mDate); });
    // A market date of 0 means no cut-off.
    const int64_t limit = marketDate ? dayOf(dateFromYmd(marketDate)) : INT64_MAX;
    size_t used = 0;
    while (used < order.size() && dayOf(powers[order[used]].mDate) <= limit) ++used;
    // No factors are written on this path, so the records keep whatever they held.
    if (mode == ctNone || used == 0) return int(used);

    std::vector<Factor> f(used);
    std::vector<int64_t> day(used);
    for (size_t k = 0; k < used; ++k) day[k] = dayOf(powers[order[k]].mDate);

    if (mode == ctFront) {
        Factor next;                                   // record k + 1
        // Runs newest to oldest, so each factor is the record's own step (p + x) × g followed by
        // all later records' factors. Example: one record with msGive 0.5, msProfit 0.2 and no
        // msPei gives g = 1/1.5 and x = −0.2. That makes mul ≈ 0.667 and add ≈ −0.133, so 10.2
        // becomes 6.667.
        for (size_t k = used; k-- > 0;) {
            const TPower& p = powers[order[k]];
            const double g = 1.0 / (1.0 + double(p.msGive) + double(p.msPei));
            const double x = double(p.msPei) * double(p.msPeiPrice) - double(p.msProfit);
            f[k].mul = g * next.mul;
            f[k].add = next.mul * g * x + next.add;
            next = f[k];
        }
        // A bar before record k's day and not before record k-1's day.
        size_t k = 0;
        // Bars and days both run oldest first, so k only grows. After the while, k is the first
        // record dated after the bar. Bars on or after the last record's day reach k = used and
        // stay raw.
        for (TKLineInfo& b : bars) {
            const int64_t d = dayOf(b.mTime);
            while (k < used && day[k] <= d) ++k;
            if (k < used) apply(b, f[k]);
        }
    } else {
        // Runs oldest to newest. c is the share multiplier so far, and s is the cash sum at the
        // oldest level. The record above gives c = 1.5 and s = 0.2, turning 6.667 back into 10.2.
        double c = 1, s = 0;
        for (size_t k = 0; k < used; ++k) {
            const TPower& p = powers[order[k]];
            s += c * (double(p.msProfit) - double(p.msPeiPrice) * double(p.msPei));
            c *= 1.0 + double(p.msGive) + double(p.msPei);
            f[k] = {c, s};
        }
        // A bar on or after record k's day and before record k+1's day.
        size_t k = 0;
        for (TKLineInfo& b : bars) {
            const int64_t d = dayOf(b.mTime);
            while (k < used && day[k] <= d) ++k;
            // k counts the records dated on or before the bar. Bars with k = 0, those before the
            // first record, stay raw.
            if (k > 0) apply(b, f[k - 1]);
        }
    }
    // Records past the market date are not written here and keep their old factors.
    for (size_t k = 0; k < used; ++k) {
        powers[order[k]].msMul = float(f[k].mul);
        powers[order[k]].msAdd = float(f[k].add);
    }
    return int(used);
}

std::vector<TKLineInfo> adjustedBars(TCommodity& cmdt, int period, TCQType mode)
{
    if (period < 0 || period >= kKLinePeriods) return {};
    const std::vector<TKLineInfo>& own = cmdt.mpKLineArys[size_t(period)];
    const bool index = cmdt.mBasicInfo().meCommType == ctINDEX;
    if (mode == ctNone || index || cmdt.mpCommPower.mpPower.empty()) return own;

    const uint32_t marketDate = cmdt.mExcInfo ? cmdt.mExcInfo->mcDate : 0;
    const std::vector<TKLineInfo>& days = cmdt.mpKLineArys[size_t(kPeriodDay)];
    if ((period == kPeriodWeek || period == kPeriodMonth) && !days.empty()) {
        std::vector<TKLineInfo> adjusted = days;
        adjustBars(adjusted, cmdt.mpCommPower.mpPower, mode, marketDate);
        std::vector<TKLineInfo> out =
            buildBars(adjusted, period == kPeriodWeek ? TBarGroup::Week : TBarGroup::Month);
        // As many bars as the security holds of the period, the newest ones.
        const size_t keep = own.empty() ? out.size() : own.size();
        if (out.size() > keep) out.erase(out.begin(), out.end() - ptrdiff_t(keep));
        return out;
    }
    std::vector<TKLineInfo> out = own;
    adjustBars(out, cmdt.mpCommPower.mpPower, mode, marketDate);
    return out;
}

}  // namespace kline
