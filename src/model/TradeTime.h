// Trading times: fragments of a trading day and the minute slots of a trend
// day built on them.
//
//   fragMinutes(f)            minutes of one fragment (overnight aware)
//   tradeMinutes(tt)          trading minutes of a day; slots = minutes + 1
//   slotOfTime(tt, h, m, s)   minute slot of a clock time, -1 outside
//   clockOfSlot(tt, slot)     HHMM of a slot (inverse), -1 without fragments
//   tradeTimeFault(tt)        why a set is no trading day, nullptr when it is
#pragma once

#include <cstdint>
#include <vector>

// One trading fragment, times as HHMM (930 = 09:30). A fragment whose close
// is not after its open runs past midnight.
struct TTimeFrag {
    uint16_t mwOpen = 0;
    uint16_t mwClose = 0;
    bool operator==(const TTimeFrag&) const = default;
};

// One trading-time set of an exchange: its fragments in order.
struct TTradeTime {
    std::vector<TTimeFrag> mFrags;
    uint8_t count() const { return uint8_t(mFrags.size()); }
    bool operator==(const TTradeTime&) const = default;
};

// Minutes of a fragment; 1440 more when the open is not before the close.
int fragMinutes(const TTimeFrag& f);
// Trading minutes of a day (sum over the fragments).
int tradeMinutes(const TTradeTime& tt);
// Minute slots of a trend day: slot 0 is the open.
inline int tradeSlots(const TTradeTime& tt) { return tradeMinutes(tt) + 1; }
// Slot of the clock time hour:minute:second; -1 when it is outside trading.
int slotOfTime(const TTradeTime& tt, uint8_t hour, uint8_t minute, uint8_t second);
// Clock time (HHMM) of a slot; slots above the day's count wrap. -1 for a
// negative slot or a day without fragments.
int clockOfSlot(const TTradeTime& tt, int slot);

// Most fragments a trading-time set may have.
constexpr int kMaxTradeFrags = 16;
// A set describes a trading day only when it has 1..kMaxTradeFrags fragments,
// every time is a clock time (hour 0..24, minute 0..59, at most 2400, 2400
// only as a close), no fragment is empty, and the fragments follow each other
// in time without overlapping, at most one midnight crossed (a fragment whose
// close is before its open, or a fragment that opens before the previous one
// closed runs into the next day) and all within 24 hours of the first open.
// Returns nullptr for such a set, else a short English reason.
const char* tradeTimeFault(const TTradeTime& tt);
