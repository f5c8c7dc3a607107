// Trading calendar and the market clock of the demo server, in China time
// (UTC+8) whatever the machine's time zone.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace demo {

// Trading days: Monday to Friday without the fixed national holidays
// (1 January, 1-3 May, 1-5 October).
bool isTradingDay(const QDate& d);
QDate prevTradingDay(const QDate& d);          // strictly before
QDate nextTradingDay(const QDate& d);          // strictly after
QDate tradingDayOnOrBefore(const QDate& d);

// Seconds since 1970 UTC of a China wall-clock time on a date.
uint32_t chinaWireTime(const QDate& d, int secOfDay);
// Day bars are stamped 08:00 China time (midnight UTC) of their date.
inline uint32_t dayBarTime(const QDate& d) { return chinaWireTime(d, 8 * 3600); }
// yyyymmdd.
inline uint32_t yyyymmdd(const QDate& d) { return uint32_t(d.year() * 10000 + d.month() * 100 + d.day()); }

// Session times (seconds of the day).
constexpr int kAuctionOpen = 9 * 3600 + 15 * 60;     // 09:15
constexpr int kAuctionClose = 9 * 3600 + 25 * 60;    // 09:25, the opening match
constexpr int kMorningOpen = 9 * 3600 + 30 * 60;     // 09:30
constexpr int kMorningClose = 11 * 3600 + 30 * 60;   // 11:30
constexpr int kAfternoonOpen = 13 * 3600;            // 13:00
constexpr int kAfternoonClose = 15 * 3600;           // 15:00
constexpr int kSlots = 241;                          // trend slots of a day (slot 0 = the open)

// Clock second at which minute slot `slot` ends (slot 0: the opening match).
int slotEndSecond(int slot);
// Minute slot that holds the clock second t: 0 up to 09:30:00, then slot i
// covers (end(i-1), end(i)]; 120 through the lunch break; 240 from 15:00.
int slotOfSecond(int t);

// Where the market stands: the trading day shown and the clock second of
// that day up to which its data are revealed (15:00 or later = closed).
struct MarketTime {
    QDate day;
    int sec = kAfternoonClose;
    int round = 0;                // a looping replay: how often the day began again
    bool isClosed() const { return sec >= kAfternoonClose; }
    bool inAuction() const { return sec >= kAuctionOpen && sec < kAuctionClose; }
    bool operator==(const MarketTime&) const = default;
};

// Whether the exchanges trade at a China wall-clock time: a trading day,
// from the opening auction to the close, without the lunch break.
bool inTradingSession(const QDate& date, int secOfDay);

// The clock modes of the server.
class MarketClock {
public:
    enum class Mode { Real, Replay, At, Auto };
    // The pace of the demo replay: one market minute every two seconds.
    static constexpr double kDemoSpeed = 30;

    // "auto", "real", "replay=SPEED", "at=YYYY-MM-DDTHH:MM"; false with a
    // message for anything else.
    bool parse(const QString& mode, QString* error);
    Mode mode() const { return mode_; }
    double speed() const { return speed_; }
    bool loops() const { return loop_; }

    // "auto" becomes the real clock while the exchanges trade at this China
    // wall-clock time, else a replay of the latest whole trading day at the
    // demo pace that begins again after each close, so that a demo moves
    // whenever it is started. Other modes stay as they are.
    void resolveAuto(const QDate& chinaDate, int chinaSecOfDay);
    void resolveAuto();   // at the China wall clock now
    // One line that says which clock runs.
    QString describe() const;

    // China wall clock now (date and second of day) for the real mode; the
    // frozen time for "at"; replay ignores it.
    MarketTime now() const;
    // The market time at a given China wall-clock moment (real-mode rules:
    // before 09:15 or on a holiday the last trading day is shown closed).
    static MarketTime marketAt(const QDate& date, int secOfDay);

    // Replay: the market time after `elapsedMs` of real time since start.
    MarketTime replayAt(qint64 elapsedMs) const;
    void setReplayStart(const QDate& firstDay) { replayDay0_ = firstDay; }

private:
    Mode mode_ = Mode::Real;
    double speed_ = 1;
    bool loop_ = false;
    QDate atDate_;
    int atSec_ = 0;
    QDate replayDay0_;
    qint64 startMs_ = 0;
};

}  // namespace demo
