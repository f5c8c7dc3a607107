// Limits on guessing: a count of failures per key (an account, a peer
// address) within a window; a key over its limit is refused for a while.
// The clock is injectable so that tests move time instead of sleeping.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace demo {

// Milliseconds since the epoch; the default is the wall clock.
using MsClock = std::function<qint64()>;
qint64 wallClockMs();

struct FailureLimit {
    int failures = 10;                 // failures allowed within the window
    qint64 windowMs = 15 * 60 * 1000;
    qint64 lockMs = 15 * 60 * 1000;    // refused this long after the last one
};

class FailureLimiter {
public:
    FailureLimiter(const FailureLimit& limit, const MsClock* clock) : limit_(limit), clock_(clock) {}

    // True while the key is refused.
    bool blocked(const QString& key);
    void fail(const QString& key);
    void clear(const QString& key) { entries_.remove(key); }

private:
    struct Entry {
        qint64 windowStart = 0;
        int failures = 0;
        qint64 lockedUntil = 0;
    };
    void prune(qint64 now);
    FailureLimit limit_;
    const MsClock* clock_;
    QHash<QString, Entry> entries_;
};

}  // namespace demo
