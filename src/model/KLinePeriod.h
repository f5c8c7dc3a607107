// K-line periods: codes (one bar array each in TCommodity), captions, menu
// tags and the mapping from the navigation period index.
#pragma once

#include <QString>

namespace kline {

constexpr int kPeriod1Min = 0;
constexpr int kPeriod5Min = 1;
constexpr int kPeriod15Min = 2;
constexpr int kPeriod30Min = 3;
constexpr int kPeriod60Min = 4;
constexpr int kPeriod240Min = 5;
constexpr int kPeriodUnused = 6;
constexpr int kPeriodDay = 7;
constexpr int kPeriodWeek = 8;
constexpr int kPeriodMonth = 9;
// One bar array per code, the unused one included.
constexpr int kPeriodCount = kPeriodMonth + 1;

// Codes below the day are intraday periods.
constexpr bool isIntradayPeriod(int code) { return code >= 0 && code < kPeriodDay; }
constexpr bool isValidPeriod(int code) { return code >= 0 && code <= kPeriodMonth && code != kPeriodUnused; }
// Minutes of one bar of an intraday period; 0 for the others.
constexpr int periodMinutes(int code)
{
    constexpr int kMinutes[] = {1, 5, 15, 30, 60, 240};
    return code >= 0 && code <= kPeriod240Min ? kMinutes[code] : 0;
}

// Caption ("日线"); empty for an unknown code.
QString periodCaption(int code);
// Menu tag (1, 5, 15, 30, 60, 240, 100, 200, 300); -1 for an unknown code.
int periodMenuTag(int code);
// Code of a menu tag; -1 when no period has it.
int periodFromMenuTag(int tag);
// Navigation period index 0..8 to code: p for p < 6, p + 1 for 6..8, else 0.
constexpr int periodFromNavIndex(int p) { return p >= 0 && p < 6 ? p : p >= 6 && p <= 8 ? p + 1 : 0; }
// Code to navigation period index; -1 for a code that has none.
constexpr int navIndexFromPeriod(int code)
{
    return code >= 0 && code < kPeriodUnused ? code : code > kPeriodUnused && code <= kPeriodMonth ? code - 1 : -1;
}
// The period actually shown: day bars for 240 minutes when the security
// has none.
constexpr int effectivePeriod(int code, bool has240Min)
{
    return code == kPeriod240Min && !has240Min ? kPeriodDay : code;
}

}  // namespace kline
