/*
 * Works out trading days and times in China's fixed UTC+8 zone and maps them to MarketTime. The
 * calendar closes weekends and three fixed holiday spans. Minutes of the session are numbered as
 * slots: 1 to 120 in the morning and 121 to 240 in the afternoon. MarketClock is configured by
 * parse (real, auto, replay or at), and resolveAuto settles auto into real or looping replay.
 * Callers then read now(), or replayAt() with the elapsed time, to get the market moment.
 */
#include "Calendar.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimeZone>

namespace demo {

// Qt numbers days 1 (Monday) to 7, so 6 and above is the weekend. The only other closed days are 1
// January, 1–3 May and 1–5 October.
bool isTradingDay(const QDate& d)
{
    if (!d.isValid()) return false;
    int dow = d.dayOfWeek();
    if (dow >= 6) return false;
    int m = d.month(), day = d.day();
    if (m == 1 && day == 1) return false;
    if (m == 5 && day <= 3) return false;
    if (m == 10 && day <= 5) return false;
    return true;
}

QDate prevTradingDay(const QDate& d)
{
    // Always returns a day strictly before d. The loop ends because no run of closed dates is
    // longer than nine days.
    QDate p = d.addDays(-1);
    while (!isTradingDay(p)) p = p.addDays(-1);
    return p;
}

QDate nextTradingDay(const QDate& d)
{
    QDate n = d.addDays(1);
    while (!isTradingDay(n)) n = n.addDays(1);
    return n;
}

QDate tradingDayOnOrBefore(const QDate& d)
{
    return isTradingDay(d) ? d : prevTradingDay(d);
}

uint32_t chinaWireTime(const QDate& d, int secOfDay)
{
    static const qint64 epochJd = QDate(1970, 1, 1).toJulianDay();
    // The offset of 28800 seconds turns China time into UTC seconds. For example, 1970-01-02 at
    // second 28800 gives 86400. Moments before the epoch are clamped to 0.
    qint64 s = (d.toJulianDay() - epochJd) * 86400 + secOfDay - 28800;
    return s < 0 ? 0 : uint32_t(s);
}

int slotEndSecond(int slot)
{
    if (slot <= 0) return kMorningOpen;
    // Slot 1 ends at kMorningOpen+60 and slot 120 at the morning close. Slot 121 ends at
    // kAfternoonOpen+60.
    if (slot <= 120) return kMorningOpen + slot * 60;
    return kAfternoonOpen + (slot - 120) * 60;
}

int slotOfSecond(int t)
{
    if (t <= kMorningOpen) return 0;
    // Rounds up to the slot whose end is at or after t: kMorningOpen+60 is slot 1 and
    // kMorningOpen+61 is slot 2. The lunch break maps to 120 and anything after the close to 240.
    if (t <= kMorningClose) return (t - kMorningOpen + 59) / 60;
    if (t <= kAfternoonOpen) return 120;
    if (t >= kAfternoonClose) return 240;
    return 120 + (t - kAfternoonOpen + 59) / 60;
}

bool inTradingSession(const QDate& date, int secOfDay)
{
    if (!isTradingDay(date)) return false;
    return (secOfDay >= kAuctionOpen && secOfDay < kMorningClose) || (secOfDay >= kAfternoonOpen && secOfDay < kAfternoonClose);
}

namespace {

// A fixed offset of 28800 seconds, with no daylight saving.
QDateTime chinaNow() { return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(28800)); }

}  // namespace

bool MarketClock::parse(const QString& mode, QString* error)
{
    // loop_ is reset here so that only resolveAuto turns looping on.
    loop_ = false;
    if (mode == QLatin1String("real")) {
        mode_ = Mode::Real;
        return true;
    }
    if (mode == QLatin1String("auto")) {
        mode_ = Mode::Auto;
        return true;
    }
    if (mode.startsWith(QLatin1String("replay="))) {
        bool ok = false;
        double s = mode.mid(7).toDouble(&ok);
        // !(s > 0) also rejects NaN.
        if (!ok || !(s > 0) || s > 100000) {
            if (error) *error = QStringLiteral("replay speed must be a number above 0 (at most 100000)");
            return false;
        }
        mode_ = Mode::Replay;
        speed_ = s;
        replayDay0_ = tradingDayOnOrBefore(chinaNow().date());
        return true;
    }
    if (mode.startsWith(QLatin1String("at="))) {
        static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})$"));
        auto m = re.match(mode.mid(3));
        QDate d;
        int h = -1, mi = -1;
        if (m.hasMatch()) {
            d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            h = m.captured(4).toInt();
            mi = m.captured(5).toInt();
        }
        // QDate rejects dates such as month 13 or 30 February. "2024-03-05T10:30" gives atSec_
        // 37800.
        if (!d.isValid() || h > 23 || mi > 59 || d.year() < 1990 || d.year() > 2100) {
            if (error) *error = QStringLiteral("clock at= needs YYYY-MM-DDTHH:MM (China time)");
            return false;
        }
        mode_ = Mode::At;
        atDate_ = d;
        atSec_ = h * 3600 + mi * 60;
        return true;
    }
    if (error) *error = QStringLiteral("clock must be auto, real, replay=SPEED or at=YYYY-MM-DDTHH:MM");
    return false;
}

void MarketClock::resolveAuto(const QDate& chinaDate, int chinaSecOfDay)
{
    if (mode_ != Mode::Auto) return;
    if (inTradingSession(chinaDate, chinaSecOfDay)) {
        mode_ = Mode::Real;
        return;
    }
    mode_ = Mode::Replay;
    speed_ = kDemoSpeed;
    loop_ = true;
    // The latest day whose close has passed.
    const bool closedToday = isTradingDay(chinaDate) && chinaSecOfDay >= kAfternoonClose;
    // On a Saturday this gives the last trading day before it. During the lunch break or before
    // the auction, today's close has not passed, so the day before is used.
    replayDay0_ = closedToday ? chinaDate : prevTradingDay(chinaDate);
}

void MarketClock::resolveAuto()
{
    const QDateTime china = chinaNow();
    resolveAuto(china.date(), china.time().msecsSinceStartOfDay() / 1000);
}

QString MarketClock::describe() const
{
    switch (mode_) {
    case Mode::Real: return QStringLiteral("real time (China)");
    case Mode::At: return QStringLiteral("frozen at %1 %2 (China time)").arg(atDate_.toString(Qt::ISODate), QTime::fromMSecsSinceStartOfDay(atSec_ * 1000).toString(QStringLiteral("HH:mm")));
    case Mode::Auto: return QStringLiteral("auto");
    case Mode::Replay: break;
    }
    const QString day = (replayDay0_.isValid() ? replayDay0_ : QDate(2024, 1, 2)).toString(Qt::ISODate);
    if (loop_)
        return QStringLiteral("the exchanges are closed: replaying %1 at %2x (one market minute every %3 s), again after each close; --clock real for the real clock")
            .arg(day).arg(speed_).arg(60.0 / speed_);
    return QStringLiteral("replay from %1 at %2x").arg(day).arg(speed_);
}

MarketTime MarketClock::marketAt(const QDate& date, int secOfDay)
{
    // A closed day, or a trading day before the auction, shows the close of the last trading day
    // before it. A Saturday at 10:00 maps to the preceding trading day at kAfternoonClose.
    // Lunch-time seconds pass through unchanged.
    if (!isTradingDay(date) || secOfDay < kAuctionOpen)
        return {tradingDayOnOrBefore(isTradingDay(date) ? date.addDays(-1) : date), kAfternoonClose};
    return {date, std::min(secOfDay, kAfternoonClose)};
}

MarketTime MarketClock::now() const
{
    // Every mode except At reads the wall clock here; replay positions come from replayAt.
    if (mode_ == Mode::At) return marketAt(atDate_, atSec_);
    const QDateTime china = chinaNow();
    return marketAt(china.date(), china.time().msecsSinceStartOfDay() / 1000);
}

MarketTime MarketClock::replayAt(qint64 elapsedMs) const
{
    // A replayed day runs 09:15-11:30 and 13:00-15:00 (the lunch break is
    // skipped) and then rests with the day closed: one simulated minute
    // before the next day, ten before a looping day begins again.
    constexpr qint64 morning = kMorningClose - kAuctionOpen;
    constexpr qint64 afternoon = kAfternoonClose - kAfternoonOpen;
    const qint64 dayLen = morning + afternoon + (loop_ ? 600 : 60);
    // The fractional part is truncated. At speed 60, 1000 ms gives 60 simulated seconds, which is
    // off 60 on day 0, or kAuctionOpen+60.
    qint64 simSecs = qint64(double(elapsedMs) * speed_ / 1000.0);
    qint64 k = simSecs / dayLen;
    qint64 off = simSecs % dayLen;
    QDate d = replayDay0_.isValid() ? replayDay0_ : QDate(2024, 1, 2);
    // A looping replay keeps the same date and reports the pass count k instead. A plain replay
    // advances k trading days.
    if (!loop_)
        for (qint64 i = 0; i < k; ++i) d = nextTradingDay(d);
    int sec;
    if (off <= morning) sec = int(kAuctionOpen + off);
    else if (off <= morning + afternoon) sec = int(kAfternoonOpen + (off - morning));
    else sec = kAfternoonClose;
    return {d, sec, loop_ ? int(k) : 0};
}

}  // namespace demo
