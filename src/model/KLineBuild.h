// Week and month bars from day bars, shared by the data service (its raw
// week and month arrays) and the chart (week and month bars of adjusted day
// bars). Pure functions: the same day bars always give the same bars.
//
// A day starts a new week when its weekday (Sunday = 1 ... Saturday = 7) is
// lower than the previous day's, or when it lies at least 7 days after the
// time the current week bar holds (each merged day copies its time into the
// bar). A day starts a new month when its month or year differs from the
// previous day's. Merging a day: high = max, low = min, volume and amount
// added; time, close, open interest and settlement taken from the day; open
// and average stay those of the first day.
#pragma once

#include "model/CommodityRecords.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace kline {

enum class TBarGroup { Week, Month };

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// Bars of the group built from dayBars (oldest first); at most maxBars bars
// are kept, the newest ones (older bars beyond the limit are dropped).
std::vector<TKLineInfo> buildBars(const std::vector<TKLineInfo>& dayBars, TBarGroup group,
                                  size_t maxBars = kNoLimit);
inline std::vector<TKLineInfo> buildWeekBars(const std::vector<TKLineInfo>& dayBars, size_t maxBars = kNoLimit)
{
    return buildBars(dayBars, TBarGroup::Week, maxBars);
}
inline std::vector<TKLineInfo> buildMonthBars(const std::vector<TKLineInfo>& dayBars, size_t maxBars = kNoLimit)
{
    return buildBars(dayBars, TBarGroup::Month, maxBars);
}

// Room the data service gives the raw arrays: the number of day bars, or
// (day bars / 4) + 2 for weeks and (day bars / 15) + 2 for months when
// there are more than 50 day bars.
size_t weekCapacity(size_t dayBars);
size_t monthCapacity(size_t dayBars);

// Weekday of a day serial, Sunday = 1 ... Saturday = 7.
int dayOfWeek(TDateTime t);

}  // namespace kline
