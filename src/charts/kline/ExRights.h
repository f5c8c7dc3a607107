// Forward and backward ex-rights adjustment (复权) of bars. The chart works
// on a private copy; the security's own arrays are never changed.
#pragma once

#include "model/CommodityRecords.h"

#include <cstdint>
#include <vector>

class TCommodity;

enum TCQType : uint8_t { ctNone, ctFront, ctBack };

namespace kline {

// Day serial of a yyyymmdd date; 0 when it is no date.
TDateTime dateFromYmd(uint32_t ymd);

// Adjusts bars (oldest first) in place by the ex-rights records in effect:
// those dated on or before marketDate (yyyymmdd; 0 = every record). The
// records' msMul and msAdd receive the cumulative factors of the mode.
// Forward: a bar before an event's day is scaled to the latest price level;
// bars from the last event on stay raw. Backward: a bar on or after an
// event's day is scaled back to the oldest level; bars before the first
// event stay raw. Open, high, low, close and average change; volume, amount
// and open interest never. Returns the number of records in effect.
int adjustBars(std::vector<TKLineInfo>& bars, std::vector<TPower>& powers, TCQType mode, uint32_t marketDate);

// The bars of one period of a security as the chart draws them: a copy,
// adjusted in mode unless the security is an index. Week and month bars
// are built from the adjusted day bars and keep the newest as many bars as
// the security holds of that period. The power records get their factors.
std::vector<TKLineInfo> adjustedBars(TCommodity& cmdt, int period, TCQType mode);

}  // namespace kline
