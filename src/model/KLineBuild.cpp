/*
 * Groups day bars into week or month bars and sizes the room for them. buildBars walks the day
 * bars in order and asks startsNewBar whether each day opens a new bar; otherwise it folds the day
 * into the last bar with mergeDay.
 */
#include "model/KLineBuild.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace kline {

namespace {

// Week: a falling weekday number (Friday 6 to Monday 2), or a gap of seven days or more since the
// open bar's last day, starts a new bar. The gap test catches a Tuesday followed by the next
// week's Wednesday. Month: any change of month or year starts one.
bool startsNewBar(const TKLineInfo& day, const TKLineInfo& prevDay, const TKLineInfo& current, TBarGroup g)
{
    if (g == TBarGroup::Week)
        return dayOfWeek(day.mTime) < dayOfWeek(prevDay.mTime) || day.mTime - current.mTime >= 7.0;
    const QDate d = dateOfDaySerial(day.mTime), p = dateOfDaySerial(prevDay.mTime);
    return d.month() != p.month() || d.year() != p.year();
}

// The bar's open stays that of its first day; time, close, open interest and settle price take the
// latest day.
void mergeDay(TKLineInfo& bar, const TKLineInfo& day)
{
    bar.msHigh = std::max(bar.msHigh, day.msHigh);
    bar.msLow = std::min(bar.msLow, day.msLow);
    bar.mi64Volume += day.mi64Volume;
    bar.mi64Amount += day.mi64Amount;
    bar.mTime = day.mTime;
    bar.msClose = day.msClose;
    bar.mcOpenInterest = day.mcOpenInterest;
    bar.msSettlePrice = day.msSettlePrice;
}

}  // namespace

int dayOfWeek(TDateTime t)
{
    // Day serial 1 (1899-12-31) was a Sunday.
    const int64_t d = int64_t(std::floor(t));
    // Returns 1 for Sunday through 7 for Saturday; the +7 keeps serials below 1 in range, so
    // serial 0 gives 7.
    return int(((d - 1) % 7 + 7) % 7) + 1;
}

std::vector<TKLineInfo> buildBars(const std::vector<TKLineInfo>& dayBars, TBarGroup group, size_t maxBars)
{
    std::vector<TKLineInfo> out;
    if (dayBars.empty() || maxBars == 0) return out;
    out.push_back(dayBars.front());
    for (size_t i = 1; i < dayBars.size(); ++i) {
        const TKLineInfo& day = dayBars[i];
        if (startsNewBar(day, dayBars[i - 1], out.back(), group))
            out.push_back(day);
        else
            mergeDay(out.back(), day);
    }
    // Beyond the room given, the oldest bars go: the current week or month
    // (the one the live quotes update) must never be the one left out.
    if (out.size() > maxBars) out.erase(out.begin(), out.end() - ptrdiff_t(maxBars));
    return out;
}

size_t weekCapacity(size_t dayBars)
{
    // Example: 250 day bars give 64 week bars; with 50 or fewer, the count is kept as is.
    return dayBars > 50 ? dayBars / 4 + 2 : dayBars;
}

size_t monthCapacity(size_t dayBars)
{
    // Example: 250 day bars give 18 month bars.
    return dayBars > 50 ? dayBars / 15 + 2 : dayBars;
}

}  // namespace kline
