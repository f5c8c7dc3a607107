/*
 * Counts failures per key and locks a key once its count within the window reaches the limit.
 * blocked() compares the lock's end with the injected clock, fail() counts and locks, and prune()
 * drops entries that are unlocked and whose window has run out once the table holds kSweepAt of
 * them.
 */
#include "Limits.h"

#include <QDateTime>

namespace demo {

namespace {
// Entries kept before the expired ones are swept out.
constexpr qsizetype kSweepAt = 4096;
}  // namespace

qint64 wallClockMs() { return QDateTime::currentMSecsSinceEpoch(); }

bool FailureLimiter::blocked(const QString& key)
{
    if (key.isEmpty()) return false;
    const auto it = entries_.constFind(key);
    return it != entries_.cend() && it->lockedUntil > (*clock_)();
}

void FailureLimiter::fail(const QString& key)
{
    if (key.isEmpty()) return;
    const qint64 now = (*clock_)();
    if (entries_.size() >= kSweepAt) prune(now);
    Entry& e = entries_[key];
    // A failure after the window has run out starts a fresh count rather than adding to a stale
    // one.
    if (now - e.windowStart >= limit_.windowMs) {
        e.windowStart = now;
        e.failures = 0;
    }
    if (++e.failures >= limit_.failures) {
        e.lockedUntil = now + limit_.lockMs;
        e.windowStart = now;
        e.failures = 0;
    }
}

void FailureLimiter::prune(qint64 now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->lockedUntil <= now && now - it->windowStart >= limit_.windowMs) it = entries_.erase(it);
        else ++it;
    }
}

}  // namespace demo
