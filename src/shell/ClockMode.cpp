#include "shell/ClockMode.h"

#include <QTimeZone>

#include <cstdlib>

namespace {
// Quotes arrive every few seconds; a market within this much of the wall
// clock keeps pace with it.
constexpr qint64 kPaceSecs = 5 * 60;
// The last trade of a session comes at most a minute before its close.
const QTime kMorningLastTrade(11, 29);
const QTime kMorningClose(11, 30);
const QTime kAfternoonOpen(13, 0);
const QTime kDayLastTrade(14, 59);
const QTimeZone kChina(8 * 3600);   // no daylight saving
}  // namespace

TClockMode DeriveClockMode(const QDateTime& AMarket, const QDateTime& ANow, TClockMode APrevious)
{
    if (!AMarket.isValid() || !ANow.isValid()) return cmUnknown;
    const QDateTime market = AMarket.toTimeZone(kChina);
    const QDateTime now = ANow.toTimeZone(kChina);
    const qint64 ahead = now.secsTo(market);   // > 0: the market is in the future
    if (std::llabs(ahead) <= kPaceSecs) return cmRealTime;
    if (ahead > 0) return cmReplay;
    // Behind the wall clock: real time only when the market rests at a
    // close the wall clock has passed (the day's, or the morning's during
    // the lunch break) and no replay was seen before.
    const QTime t = market.time();
    const bool atDayClose = t >= kDayLastTrade;
    const bool atMorningClose = t >= kMorningLastTrade && t <= kMorningClose && now.date() == market.date()
                                && now.time() < kAfternoonOpen.addSecs(kPaceSecs);
    return (atDayClose || atMorningClose) && APrevious != cmReplay ? cmRealTime : cmReplay;
}

QString ClockModeText(TClockMode AMode, const QDateTime& AMarket)
{
    switch (AMode) {
    case cmRealTime: return QStringLiteral("实时行情");
    case cmReplay:
        return QStringLiteral("回放行情 ") + AMarket.toTimeZone(kChina).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case cmUnknown: break;
    }
    return {};
}

QDateTime ChinaNow() { return QDateTime::currentDateTimeUtc().toTimeZone(kChina); }
