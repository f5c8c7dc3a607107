// Trading-time minute helpers: fragment lengths, slots of a day, slot of a
// clock time and back.
#include "model/TradeTime.h"

#include <gtest/gtest.h>

namespace {

// Two sessions, 120 + 120 minutes.
const TTradeTime kStocks{{{930, 1130}, {1300, 1500}}};
// A night fragment across midnight, 180 + 150 = 330 minutes, then a 75-minute morning.
const TTradeTime kNight{{{2100, 230}, {900, 1015}}};

}  // namespace

TEST(TradeTime, FragmentMinutes)
{
    struct Case { TTimeFrag f; int minutes; };
    const Case cases[] = {
        {{930, 1130}, 120}, {{1300, 1500}, 120}, {{2100, 230}, 330},
        {{2100, 2359}, 179}, {{0, 0}, 1440}, {{1045, 1100}, 15},
    };
    // Length is close minus open in minutes, wrapping past midnight (21:00 to 02:30 is 330); open
    // equal to close counts as a whole day, 1440.
    for (const Case& c : cases) EXPECT_EQ(fragMinutes(c.f), c.minutes) << c.f.mwOpen << "-" << c.f.mwClose;
    EXPECT_EQ(tradeMinutes(kStocks), 240);
    // One slot per minute plus the opening minute: 240 + 1 = 241, and a set with no fragments
    // still gives 1.
    EXPECT_EQ(tradeSlots(kStocks), 241);
    EXPECT_EQ(tradeSlots(kNight), 330 + 75 + 1);
    EXPECT_EQ(tradeSlots(TTradeTime{}), 1);
}

TEST(TradeTime, SlotOfClockTime)
{
    struct Case { const TTradeTime* tt; int h, m, s; int slot; };
    // Slots count minutes from the first open; the 30 seconds before an open fall in its slot 0,
    // and a close shares its slot with the next open, so 13:00:00 is 120 and 13:00:05 is 121.
    const Case cases[] = {
        {&kStocks, 9, 30, 0, 0},
        {&kStocks, 9, 29, 30, 0},     // the minute before the open, with seconds
        {&kStocks, 9, 29, 0, -1},
        {&kStocks, 9, 30, 1, 1},
        {&kStocks, 11, 29, 59, 120},
        {&kStocks, 11, 30, 0, 120},   // exactly at a close: the fragment's last slot
        {&kStocks, 11, 30, 5, -1},
        {&kStocks, 12, 0, 0, -1},
        {&kStocks, 12, 59, 30, 120},
        {&kStocks, 13, 0, 0, 120},
        {&kStocks, 13, 0, 5, 121},
        {&kStocks, 14, 59, 0, 239},
        {&kStocks, 15, 0, 0, 240},
        {&kStocks, 15, 0, 1, -1},
        {&kNight, 21, 0, 0, 0},
        {&kNight, 23, 59, 0, 179},
        {&kNight, 0, 0, 0, 180},      // past midnight inside the night fragment
        {&kNight, 2, 30, 0, 330},
        {&kNight, 2, 31, 0, -1},
        {&kNight, 9, 0, 10, 331},
        {&kNight, 10, 15, 0, 405},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slotOfTime(*c.tt, uint8_t(c.h), uint8_t(c.m), uint8_t(c.s)), c.slot)
            << c.h << ":" << c.m << ":" << c.s;
    // With no fragments no time maps to a slot.
    EXPECT_EQ(slotOfTime(TTradeTime{}, 10, 0, 0), -1);
}

TEST(TradeTime, ClockOfSlotIsTheInverse)
{
    struct Case { const TTradeTime* tt; int slot; int hhmm; };
    // The result is an hhmm number; slots past the last wrap to the start (241 gives 930), and
    // night slot 240 is 21:00 plus 240 minutes, 01:00.
    const Case cases[] = {
        {&kStocks, 0, 930}, {&kStocks, 1, 931}, {&kStocks, 120, 1130}, {&kStocks, 121, 1301},
        {&kStocks, 240, 1500}, {&kStocks, 241, 930}, {&kStocks, 242, 931},   // wraps
        {&kNight, 0, 2100}, {&kNight, 179, 2359}, {&kNight, 180, 0}, {&kNight, 240, 100},
        {&kNight, 330, 230}, {&kNight, 331, 901},
        {&kStocks, -1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(clockOfSlot(*c.tt, c.slot), c.hhmm) << c.slot;
    EXPECT_EQ(clockOfSlot(TTradeTime{}, 0), -1);
    // Every slot past the first of a fragment maps back to itself.
    for (int slot = 0; slot <= 240; ++slot) {
        // Going back with second 0 puts the close at 11:30 on slot 120, the one it shares with
        // 13:00.
        const int t = clockOfSlot(kStocks, slot);
        EXPECT_EQ(slotOfTime(kStocks, uint8_t(t / 100), uint8_t(t % 100), 0), slot) << slot;
    }
}

TEST(TradeTime, OnlyOrderedSessionsWithinADayAreTradingDays)
{
    struct Case { const char* name; TTradeTime tt; bool valid; };
    // Sessions across midnight and fragments ending at 2400 are valid; "more than a day" fails
    // because 900-2300 (840 minutes) plus 2330-1000 (630) makes 1470, over 1440.
    const Case cases[] = {
        {"stocks", kStocks, true},
        {"night session across midnight", kNight, true},
        {"night session, then the day", {{{2100, 230}, {900, 1015}, {1030, 1130}, {1330, 1500}}}, true},
        {"evening fragment, morning of the next day", {{{2100, 2300}, {900, 1130}}}, true},
        {"the whole day", {{{0, 2400}}}, true},
        {"close at midnight", {{{1300, 2400}}}, true},
        {"no fragments", TTradeTime{}, false},
        {"seventeen fragments", {std::vector<TTimeFrag>(17, TTimeFrag{930, 931})}, false},
        {"empty fragment", {{{930, 930}}}, false},
        {"minute 99", {{{99, 100}}}, false},
        {"minute 60", {{{930, 1060}}}, false},
        {"hour 25", {{{2300, 2500}}}, false},
        {"opens at 2400", {{{2400, 100}}}, false},
        {"garbage times", {std::vector<TTimeFrag>(16, TTimeFrag{65535, 1})}, false},
        {"overlapping fragments", {{{930, 1130}, {1100, 1500}}}, false},
        {"descending fragments", {{{1300, 1500}, {930, 1130}, {1300, 1400}}}, false},
        {"more than a day", {{{900, 2300}, {2330, 1000}}}, false},
        {"two midnights", {{{2100, 100}, {200, 300}, {2200, 100}}}, false},
    };
    for (const Case& c : cases) {
        // Null means the set is valid; otherwise the result is a text naming the first fault
        // found.
        const char* fault = tradeTimeFault(c.tt);
        EXPECT_EQ(fault == nullptr, c.valid) << c.name << ": " << (fault ? fault : "valid");
        // Whatever a valid set is, its day is at most 24 hours of slots.
        if (!fault) EXPECT_LE(tradeSlots(c.tt), 1441) << c.name;
        if (!fault) EXPECT_GT(tradeMinutes(c.tt), 0) << c.name;
    }
}
