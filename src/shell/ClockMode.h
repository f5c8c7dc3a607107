// Which clock the quote server's market runs on, as the status line shows
// it: the market time the quotes carry, compared with the wall clock in
// China time. A market that keeps pace with the wall clock is real time; a
// market standing at its close after the wall clock passed it is real time
// too (the day is over); any other market time is a replay (or a frozen
// market), shown with its date and time.
#pragma once

#include <QDateTime>
#include <QString>

enum TClockMode { cmUnknown, cmRealTime, cmReplay };

// AMarket: the latest market time of the quotes (China time; invalid: none
// yet); ANow: the wall clock in China time; APrevious: the mode derived last
// time (a replay resting at its close stays a replay).
TClockMode DeriveClockMode(const QDateTime& AMarket, const QDateTime& ANow, TClockMode APrevious = cmUnknown);
// "实时行情", "回放行情 2026-12-14 10:32", or empty while unknown.
QString ClockModeText(TClockMode AMode, const QDateTime& AMarket);
// The wall clock in China time.
QDateTime ChinaNow();
