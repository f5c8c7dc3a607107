/*
 * Looks up a period's caption and menu tag, and the period of a menu tag, by a linear scan of one
 * table. The first match wins, and an unknown value gives an empty caption or -1.
 */
#include "model/KLinePeriod.h"

namespace kline {

namespace {

struct PeriodInfo {
    int code;
    const char* caption;
    int tag;
};

// The unused code has no row, so it has neither caption nor tag.
constexpr PeriodInfo kPeriods[] = {
    {kPeriod1Min, "1分钟", 1},     {kPeriod5Min, "5分钟", 5},     {kPeriod15Min, "15分钟", 15},
    {kPeriod30Min, "30分钟", 30},  {kPeriod60Min, "60分钟", 60},  {kPeriod240Min, "240分钟", 240},
    {kPeriodDay, "日线", 100},     {kPeriodWeek, "周线", 200},    {kPeriodMonth, "月线", 300},
};

}  // namespace

QString periodCaption(int code)
{
    for (const auto& p : kPeriods)
        if (p.code == code) return QString::fromUtf8(p.caption);
    return {};
}

int periodMenuTag(int code)
{
    for (const auto& p : kPeriods)
        if (p.code == code) return p.tag;
    return -1;
}

int periodFromMenuTag(int tag)
{
    for (const auto& p : kPeriods)
        if (p.tag == tag) return p.code;
    return -1;
}

}  // namespace kline
