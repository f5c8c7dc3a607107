#include "alerts/PreAlertRules.h"

#include "model/Commodity.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace prealert {

namespace {

constexpr double kTinyPrice = 0.000001;

// Price units per yuan: the security's precision, at least cents.
double priceScale(int prec)
{
    return std::pow(10.0, std::clamp(prec, 2, 4));
}

int64_t scaled(double x, double scale)
{
    return int64_t(std::nearbyint(x * scale));   // default rounding: halves to even
}

// The observed value of condition k in its units, and whether the condition
// may be tested at all on this quote.
struct Observed {
    int64_t value = 0;
    bool testable = false;
};

Observed observe(TCondition k, const TAlertQuote& q)
{
    const int64_t rise = hundredths(q.mdRisePercent);
    switch (k) {
    case acPrice: return {scaled(q.mdNew, priceScale(q.miPrec)), true};
    case acRaiseUp: return {rise, q.mdRisePercent >= 0};
    case acRaiseDown: return {rise < 0 ? -rise : 0, rise <= 0};
    case acChangeRate: return {hundredths(q.mdTurnover), q.mdTurnover >= 0};
    }
    return {};
}

int64_t thresholdUnits(TCondition k, float threshold, const TAlertQuote& q)
{
    return k == acPrice ? scaled(double(threshold), priceScale(q.miPrec)) : hundredths(double(threshold));
}

}  // namespace

TAlertQuote quoteOf(const TCommodity& c)
{
    TAlertQuote q;
    q.mdNew = c.msNew();
    q.mbLive = !c.mbIsHalt() && q.mdNew >= kTinyPrice && std::isfinite(q.mdNew);
    q.mdRisePercent = c.msRisePercent();
    q.mdTurnover = c.msTurnover();
    q.miPrec = c.mbyPrec();
    return q;
}

TCondRef condOf(TPreAlertRecord& r, TCondition k)
{
    switch (k) {
    case acPrice: return {r.mbHasPrice, r.msPrice, r.miPriceTag};
    case acRaiseUp: return {r.mbHasRaiseUp, r.msRaiseUp, r.miRaiseUpTag};
    case acRaiseDown: return {r.mbHasRaiseDown, r.msRaiseDown, r.miRaiseDownTag};
    case acChangeRate: break;
    }
    return {r.mbHasChangeRate, r.msChangeRate, r.miChangeRateTag};
}

int64_t hundredths(double x)
{
    if (!std::isfinite(x)) return 0;
    return scaled(x, 100.0);
}

bool validThreshold(double v)
{
    return std::isfinite(v) && v >= 0 && v < 1e8;
}

bool hasAnyCondition(const TPreAlertRecord& r)
{
    return r.mbHasPrice || r.mbHasRaiseUp || r.mbHasRaiseDown || r.mbHasChangeRate;
}

int32_t decide(TCondition k, float threshold, const TAlertQuote& q)
{
    // Waiting for the value to reach the threshold from below while it is
    // at or under it; for the way back otherwise. A fall measured while the
    // security is flat or rising is no fall: 0.
    const int64_t v = observe(k, q).value;
    return thresholdUnits(k, threshold, q) - v >= 0 ? 1 : -1;
}

void decideTags(TPreAlertRecord& r, const TAlertQuote& q, bool force)
{
    for (int i = 0; i < kConditionCount; ++i) {
        const TCondRef c = condOf(r, TCondition(i));
        if (c.has && (force || c.tag == 0)) c.tag = decide(TCondition(i), c.value, q);
    }
}

QList<TFired> evaluate(TPreAlertRecord& r, const TAlertQuote& q)
{
    QList<TFired> fired;
    if (!q.mbLive) return fired;
    for (int i = 0; i < kConditionCount; ++i) {
        const TCondition k = TCondition(i);
        const TCondRef c = condOf(r, k);
        if (!c.has || !validThreshold(c.value)) continue;
        if (c.tag == 0) c.tag = decide(k, c.value, q);
        const Observed o = observe(k, q);
        if (!o.testable) continue;
        const int64_t d = o.value - thresholdUnits(k, c.value, q);
        const int32_t dir = c.tag > 0 ? 1 : -1;
        const bool strict = c.tag == 2 || c.tag == -2;
        if (strict && d * dir < 0) {
            c.tag = dir;   // it left the threshold: an ordinary wait again
            continue;
        }
        if (strict ? d * dir > 0 : d * dir >= 0) {
            fired.append(TFired{k, dir, c.value});
            // Fired on the threshold itself: the way back needs the value to
            // leave it, or a quote resting there would alternate messages.
            c.tag = d == 0 ? -2 * dir : -dir;
        }
    }
    return fired;
}

QString noticeText(TCondition k, int32_t dir, float threshold)
{
    const char* way = dir > 0 ? "或以上" : "或以下";
    const double v = double(threshold);
    switch (k) {
    case acPrice: return QString::asprintf("价格达到%.2f元", v) + QString::fromUtf8(way);
    case acRaiseUp: return QString::asprintf("涨幅达到%.2f%%", v) + QString::fromUtf8(way);
    case acRaiseDown: return QString::asprintf("跌幅达到%.2f%%", v) + QString::fromUtf8(way);
    case acChangeRate: break;
    }
    return QString::asprintf("换手率达到%.2f%%", v) + QString::fromUtf8(way);
}

int mergeNotices(QList<TPreAlertNotice>& stored, const QList<TPreAlertNotice>& batch)
{
    if (batch.isEmpty()) return 0;
    // Time, name and message, compared without regard to case.
    auto key = [](const TPreAlertNotice& n) {
        return (n.mstrTime + QChar(0x1F) + n.mstrName + QChar(0x1F) + n.mstrContent).toCaseFolded();
    };
    QSet<QString> held;
    held.reserve(stored.size());
    for (const TPreAlertNotice& n : stored) held.insert(key(n));
    QList<TPreAlertNotice> kept;
    for (const TPreAlertNotice& n : batch)
        if (!held.contains(key(n))) kept.append(n);
    stored.append(kept);
    if (stored.size() > kMaxNotices) stored.remove(0, stored.size() - kMaxNotices);
    return int(kept.size());
}

}  // namespace prealert
