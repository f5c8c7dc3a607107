/*
 * Converts between clock times and the minute slots of a trading day made of HHMM fragments.
 * fragMinutes measures one fragment and adds a day when it crosses midnight, and tradeMinutes sums
 * the fragments. slotOfTime and clockOfSlot both walk the fragments in order, carrying a running
 * base of minutes already passed, so slot numbering runs continuously across breaks.
 * tradeTimeFault checks that a set is ordered and spans at most a day.
 */
#include "model/TradeTime.h"

namespace {

constexpr int kDayMinutes = 1440;

int toMinutes(uint16_t hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

bool clockTime(uint16_t hhmm) { return hhmm <= 2400 && hhmm % 100 < 60; }

}  // namespace

int fragMinutes(const TTimeFrag& f)
{
    // Hour and minute differences are taken separately, so 930 to 1130 gives 2*60+0 = 120, and
    // 2100 to 230 gives -19*60+30 = -1110, which the next line lifts to 330.
    int m = (f.mwClose / 100 - f.mwOpen / 100) * 60 + f.mwClose % 100 - f.mwOpen % 100;
    if (f.mwOpen >= f.mwClose) m += kDayMinutes;
    return m;
}

int tradeMinutes(const TTradeTime& tt)
{
    int sum = 0;
    for (const TTimeFrag& f : tt.mFrags) sum += fragMinutes(f);
    return sum;
}

int slotOfTime(const TTradeTime& tt, uint8_t hour, uint8_t minute, uint8_t second)
{
    const int t = hour * 60 + minute;
    int base = 0;
    for (const TTimeFrag& f : tt.mFrags) {
        const int open = toMinutes(f.mwOpen);
        const int len = fragMinutes(f);
        const int close = open + len;
        const bool overnight = f.mwOpen >= f.mwClose;
        // A fragment past midnight also takes the early-morning times.
        const int candidates[2] = {t, t + kDayMinutes};
        for (int i = 0; i < (overnight ? 2 : 1); ++i) {
            const int c = candidates[i];
            // With fragments 930-1130 and 1300-1500, 13:05:00 gives base 120 + 5 = 125, and
            // 13:05:10 rounds up to 126. The close of one fragment and the open of the next share
            // a slot: 11:30:00 and 13:00:00 both give 120.
            if (c >= open && c < close) return base + (c - open) + (second > 0 ? 1 : 0);
            if (c == close && second == 0) return base + len;
        }
        // The minute before the open, with seconds, already counts as the open.
        if (second > 0 && (t + 1) % kDayMinutes == open % kDayMinutes) return base;
        base += len;
    }
    return -1;
}

int clockOfSlot(const TTradeTime& tt, int slot)
{
    if (slot < 0 || tt.mFrags.empty()) return -1;
    const int minutes = tradeMinutes(tt);
    // Slots wrap over the count of slots, tradeMinutes + 1: with 240 minutes, slot 250 becomes 250
    // % 241 = 9.
    if (slot > minutes) slot %= minutes + 1;
    int base = 0;
    for (const TTimeFrag& f : tt.mFrags) {
        const int len = fragMinutes(f);
        // The test uses <=, so the last slot of a fragment maps to its close time rather than to
        // the next fragment's open.
        if (slot <= base + len) {
            int t = toMinutes(f.mwOpen) + (slot - base);
            int h = t / 60, m = t % 60;
            while (h >= 24) h -= 24;
            return h * 100 + m;
        }
        base += len;
    }
    return -1;  // not reached: slot <= minutes
}

const char* tradeTimeFault(const TTradeTime& tt)
{
    if (tt.mFrags.empty()) return "no fragments";
    if (tt.mFrags.size() > size_t(kMaxTradeFrags)) return "too many fragments";
    int first = -1;
    int prevClose = 0;   // minutes since the first day's midnight
    for (const TTimeFrag& f : tt.mFrags) {
        if (!clockTime(f.mwOpen) || !clockTime(f.mwClose) || f.mwOpen == 2400) return "a time is no clock time";
        if (f.mwOpen == f.mwClose) return "an empty fragment";
        int open = toMinutes(f.mwOpen);
        if (first < 0)
            first = open;
        else if (open < prevClose)
            open += kDayMinutes;   // the next day
        if (open < prevClose) return "fragments out of order";
        const int close = open + fragMinutes(f);
        // Example: 2100-230 then 900-1130 gives first = 1260 and a first close of 1590; 540 lies
        // before that, so it becomes 1980, the close becomes 2130, and 2130 - 1260 = 870 is within
        // a day.
        if (close - first > kDayMinutes) return "fragments out of order or longer than a day";
        prevClose = close;
    }
    return nullptr;
}
