/*
 * Simulates a reproducible market: every price, volume and trade is drawn from an Rng seeded by
 * hashOf over a security's seed, a day index and a per-purpose tag, so any part can be regenerated
 * instead of stored. startDay must run first. It lays out the trading days, walks each security's
 * day bars with walkSecurity, and plans today through pathFor and genSlotTicks into cumulative
 * slot states. It then builds the served files and the day's notices. setSecond reveals the day up
 * to a second by rebuilding the quote snapshot, which pins override and which dynaRecord, todayBar
 * and the trend and bar queries read; past days come from dayBars, a cache of at most 96
 * histories, and have their minute series regenerated from the same path and ticks.
 */
#include "Market.h"

#include "Names.h"
#include "Rng.h"

#include "model/CacheFiles.h"
#include "model/ClassDict.h"
#include "model/CommodityTypes.h"
#include "protocol/WireCodec.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace demo {

// An exchange index outside the four known ones yields prefix 0.
uint16_t exchangePrefix(int exc)
{
    switch (exc) {
    case kExcSH: return wire::kPrefixSH;
    case kExcSZ: return wire::kPrefixSZ;
    case kExcPlate: return wire::kPrefixPlate;
    case kExcFuture: return wire::prefixWord('S', 'F');
    default: return 0;
    }
}

// Inverts exchangePrefix by trying each exchange index in turn; returns -1 when no index in [0,
// kExcCount) yields the prefix.
int exchangeOfPrefix(uint16_t prefix)
{
    for (int e = 0; e < kExcCount; ++e)
        if (exchangePrefix(e) == prefix) return e;
    return -1;
}

QByteArray Security::fullCode() const
{
    // Builds the same prefix-text-plus-code key that find() looks up in byFullCode_.
    return wire::prefixText(exchangePrefix(exc)) + code;
}

namespace {

// Rounds to whole price units and floors the result at 1. It caps at 4.0e9 so the cast fits in
// uint32_t, then applies lo and hi, where a bound of 0 means no bound. hi is applied last, so it
// wins if lo > hi. Example: p = 0.4 rounds to 0 and becomes 1; p = 1234.6 with hi = 1200 gives
// 1200.
inline uint32_t clampPrice(double p, uint32_t lo, uint32_t hi)
{
    double v = std::round(p);
    if (v < 1) v = 1;
    uint32_t u = uint32_t(std::min(v, 4.0e9));
    if (lo && u < lo) u = lo;
    if (hi && u > hi) u = hi;
    return u;
}

// Tags mixed into hashOf so that each kind of draw (minute path, slot ticks, auction, sector
// shock, market factor) gets its own stream from the same seed and day.
constexpr uint64_t kTagPath = 0xB41D;
constexpr uint64_t kTagTicks = 0x7000;
constexpr uint64_t kTagAuction = 0xA0C7;
constexpr uint64_t kTagSector = 0x5EC7;
constexpr uint64_t kTagMarket = 0x3A7E;

}  // namespace

const Security* Market::find(uint16_t prefix, QByteArrayView code) const
{
    // byFullCode_ maps the full code to an index into secs_; nullptr when the code is not listed.
    QByteArray key = wire::prefixText(prefix) + code.toByteArray();
    auto it = byFullCode_.constFind(key);
    return it == byFullCode_.cend() ? nullptr : &secs_[size_t(*it)];
}

const Security* Market::byExcId(int exc, uint16_t id) const
{
    // id is a position within the exchange's own list byExc_, not a gid; both the exchange and the
    // id are bounds-checked, and nullptr is returned when either is out of range.
    if (exc < 0 || exc >= kExcCount || id >= byExc_[size_t(exc)].size()) return nullptr;
    return &secs_[size_t(byExc_[size_t(exc)][id])];
}

const SetDef* Market::setById(uint32_t id) const
{
    // Linear scan; the first set with a matching id wins.
    for (const SetDef& d : sets_)
        if (d.id == id) return &d;
    return nullptr;
}

const Plate* Market::plateAt(int cls, int pos) const
{
    // The first plate with that class and position wins; nullptr when none matches.
    for (const Plate& p : plates_)
        if (p.cls == cls && p.pos == pos) return &p;
    return nullptr;
}

std::vector<int> Market::plateClassMembers(int cls) const
{
    std::vector<int> v;
    // Plates with a negative gid are skipped; the order follows plates_.
    for (const Plate& p : plates_)
        if (p.cls == cls && p.gid >= 0) v.push_back(p.gid);
    return v;
}

// Plate class sets are numbered from 20: class 3 maps to set id 23.
uint32_t Market::plateClassSetId(int cls) const { return uint32_t(20 + cls); }

// ---------------------------------------------------------------------------
// Day history

void Market::walkSecurity(const Security& s, std::vector<DayBar>& out, std::vector<PowerEvent>* events) const
{
    // Produces one DayBar per entry of days_. Each day's reference is the previous day's close,
    // starting from the rounded basePrice, and every draw for day k comes from an Rng seeded by
    // the security's seed and k, so the same security yields the same history on every call.
    const int n = int(days_.size());
    out.assign(size_t(n), DayBar{});
    double prevClose = std::round(s.basePrice);
    int doneYear = -1;
    const bool isStock = s.type == ctSTOCK;
    const double scale = wire::pow10(s.prec);
    for (int k = 0; k < n; ++k) {
        const QDate& d = days_[size_t(k)];
        Rng r(hashOf(s.seed, uint64_t(k)));
        double ref = prevClose;
        // At most one dividend event per year, for stocks only, checked in June and July. The
        // year's draws come from an Rng seeded by the year, so every day of that year reaches the
        // same decision. 55% of years get an event on the first trading day whose day of year is
        // at least doy (155 to 204). doneYear stops repeats, and a year without an event is marked
        // done at once.
        if (isStock && d.month() >= 6 && d.month() <= 7 && d.year() != doneYear) {
            Rng yr(hashOf(s.seed, 0xD1D, uint64_t(d.year())));
            const int doy = 155 + int(yr.below(50));
            const bool has = yr.chance(0.55);
            if (!has) {
                doneYear = d.year();
            } else if (d.dayOfYear() >= doy) {
                doneYear = d.year();
                // The cash payout is 0.4% to 3% of the reference, in price units. A bonus ratio of
                // 0.2, 0.3 or 0.5 applies in 15% of events. The adjusted reference is (ref -
                // profit) / (1 + give), at least 1. Example: ref 1000, profit 20, give 0.5 gives
                // round(980 / 1.5) = 653.
                double profit = std::round(ref * yr.uniform(0.004, 0.03));
                static const float gives[3] = {0.2f, 0.3f, 0.5f};
                float give = yr.chance(0.15) ? gives[yr.below(3)] : 0.0f;
                double adj = std::max(1.0, std::round((ref - profit) / (1.0 + give)));
                // The profit is stored in currency, converted from price units by dividing by
                // 10^prec.
                if (events) events->push_back({k, give, 0, 0, float(profit / scale)});
                ref = adj;
            }
        }
        const uint32_t refP = uint32_t(ref);
        uint32_t up = 0, down = 0;
        // Price limits sit at ±limitPct around the day's reference (ref 1000 at 0.1 gives 900 to
        // 1100). They stay 0 when limitPct is not positive, and clampPrice then applies no bound.
        if (s.limitPct > 0) {
            up = uint32_t(std::round(ref * (1 + s.limitPct)));
            down = uint32_t(std::max(1.0, std::round(ref * (1 - s.limitPct))));
        }
        double sector = 0;
        if (s.industry >= 0) {
            // Seeded by the global seed, the industry and the day, not by the security, so every
            // security of one industry shares the same sector shock that day.
            Rng sr(hashOf(opt_.seed, kTagSector, uint64_t(s.industry), uint64_t(k)));
            sector = 0.009 * fastNormal(sr);
        }
        const double mkt = mktFactor_[size_t(k)];
        // The day's log return adds beta times the market factor, the sector shock (full weight
        // for an index, 0.6 otherwise) and the security's own noise. It subtracts a pull toward
        // basePrice: at twice the base price, the pull is -0.004 × ln 2 ≈ -0.0028.
        double ret = s.beta * mkt + (s.type == ctINDEX ? sector : 0.6 * sector) + s.vol * fastNormal(r)
                     - 0.004 * std::log(ref / std::max(1.0, s.basePrice));
        // An index with members and no industry follows the market factor plus a smaller own
        // noise, ignoring beta and the sector term.
        if (s.type == ctINDEX && !s.members.empty() && s.industry < 0) ret = mkt + 0.3 * s.vol * fastNormal(r);
        DayBar b;
        b.ref = refP;
        b.close = clampPrice(ref * std::exp(ret), down, up);
        // The open carries 30% of the day's return plus noise; both the open and the close stay
        // within the price limits.
        b.open = clampPrice(ref * std::exp(0.3 * ret + 0.25 * s.vol * fastNormal(r)), down, up);
        const uint32_t top = std::max(b.open, b.close), bottom = std::min(b.open, b.close);
        // The high is clamped to at least max(open, close) and the low to at most min(open,
        // close), so the bar stays consistent; both also stay within the limits.
        b.high = clampPrice(top * (1 + std::fabs(fastNormal(r)) * s.vol * 0.45), top, up);
        b.low = clampPrice(bottom * (1 - std::fabs(fastNormal(r)) * s.vol * 0.45), down, bottom);
        double v;
        // An index's volume scales with the size of the market move; other securities trade float
        // × turnover, scaled up on days with a large |ret|. Both get log-normal noise and a floor
        // of 600.
        if (s.type == ctINDEX) v = double(s.totalShares) * (0.7 + 10 * std::fabs(mkt)) * std::exp(0.2 * fastNormal(r));
        else v = double(s.floatShares) * s.turnover * (0.55 + 18 * std::fabs(ret)) * std::exp(0.35 * fastNormal(r));
        b.volume = std::max<int64_t>(600, int64_t(v));
        if (s.type == ctINDEX) b.amount = int64_t(double(b.volume) * s.lotValue);
        else b.amount = int64_t(double(b.volume) * s.volUnit * (double(b.open) + b.high + b.low + b.close) / 4.0 / scale);
        out[size_t(k)] = b;
        // This close becomes the next day's reference, chaining the walk.
        prevClose = b.close;
    }
}

// Splits a day bar into per-slot volumes and closes. Slot 0 holds the opening match, and the
// closes pass through the open at slot 0, the high and low at two random slots, and the close at
// slot 240. The Rng is seeded by seed, day and kTagPath, so the same bar always gives the same
// path.
DayPath Market::pathFor(const Security& s, int day, const DayBar& bar) const
{
    DayPath p;
    Rng r(hashOf(s.seed, uint64_t(day), kTagPath));
    // With V at least 481 and v0 at most 2% of V, the remainder left after v0 covers the one unit
    // each of the 240 trading slots receives.
    const int64_t V = std::max<int64_t>(bar.volume, 481);
    const int64_t v0 = std::max<int64_t>(1, int64_t(double(V) * r.uniform(0.005, 0.02)));
    const int64_t rest = V - v0;
    double w[kSlots];
    double sum = 0;
    for (int i = 1; i < kSlots; ++i) {
        // An intraday weight curve. It adds extra weight at the open that fades over about 15
        // slots and a rise toward slot 240 over about 20. A bump after slot 120 fades over about 6
        // slots. Each weight is scaled by log-normal noise.
        double shape = 1 + 1.2 * std::exp(-(i - 1) / 15.0) + 0.7 * std::exp(-(240 - i) / 20.0);
        if (i > 120) shape += 0.4 * std::exp(-(i - 121) / 6.0);
        w[i] = shape * std::exp(0.5 * fastNormal(r));
        sum += w[i];
    }
    const int64_t spare = rest - 240;
    int64_t given = 0;
    for (int i = 1; i < kSlots; ++i) {
        // Each minute gets 1 plus its truncated share of the spare volume. Truncation loses less
        // than 1 per slot, so the shortfall rest - given lies between 0 and 239.
        p.volume[size_t(i)] = 1 + int64_t(w[i] / sum * double(spare));
        given += p.volume[size_t(i)];
    }
    // Hands the shortfall out one unit at a time from slot 1, cycling through 1..240, so slots
    // 1..240 sum exactly to rest and the whole day to V.
    for (int64_t left = rest - given, i = 1; left > 0; --left, i = i % 240 + 1) ++p.volume[size_t(i)];
    p.volume[0] = v0;

    // Both anchor slots fall in 1..239. If they coincide, the low moves one slot on, with 239
    // wrapping to 1, so all four anchors sit at distinct slots before sorting.
    int ih = 1 + int(r.below(239));
    int il = 1 + int(r.below(239));
    if (il == ih) il = ih % 239 + 1;
    struct Anchor { int slot; uint32_t price; };
    Anchor a[4] = {{0, bar.open}, {ih, bar.high}, {il, bar.low}, {240, bar.close}};
    std::sort(a, a + 4, [](const Anchor& x, const Anchor& y) { return x.slot < y.slot; });
    // Each segment between anchors is a Brownian bridge. A random walk W starts at 0, and
    // subtracting f × W[s1] pins its deviation to zero at both ends. It is added to the straight
    // line between the anchor prices. Interior points are clamped to [low, high], and the step
    // size is 7% of the day's range, at least 1.
    const double sigma = std::max(1.0, double(bar.high - bar.low) * 0.07);
    double W[kSlots];
    for (int seg = 0; seg < 3; ++seg) {
        const int s0 = a[seg].slot, s1 = a[seg + 1].slot;
        const double p0 = a[seg].price, p1 = a[seg + 1].price;
        p.close[size_t(s0)] = a[seg].price;
        W[s0] = 0;
        for (int i = s0 + 1; i <= s1; ++i) W[i] = W[i - 1] + sigma * fastNormal(r);
        for (int i = s0 + 1; i < s1; ++i) {
            const double f = double(i - s0) / double(s1 - s0);
            p.close[size_t(i)] = clampPrice(p0 + (p1 - p0) * f + W[i] - f * W[s1], bar.low, bar.high);
        }
        p.close[size_t(s1)] = a[seg + 1].price;
    }
    return p;
}

// Generates the trades of one slot, moving from the slot's opening price prev to its close with
// volume vol. The Rng is seeded by seed, day and kTagTicks plus the slot, so quoteAt, todayTicks,
// daySeries and dayAmountFromTicks all regenerate identical trades.
void Market::genSlotTicks(const Security& s, int day, int slot, uint32_t prev, uint32_t close, int64_t vol,
                          const DayBar& bar, std::vector<Tick>& out) const
{
    out.clear();
    // An index or plate trades its members: its lots have a value of their
    // own (Security::lotValue), not its level.
    const bool index = s.type == ctINDEX;
    const double unitScale = double(s.volUnit) / wire::pow10(s.prec);
    auto amountOf = [&](uint32_t price, int64_t volume) {
        return index ? std::llround(double(volume) * s.lotValue) : std::llround(double(price) * double(volume) * unitScale);
    };
    // A slot without volume has no trades; readers carry the previous close over it.
    if (vol <= 0) return;
    if (slot == 0) {
        // Slot 0 is a single opening-match trade at the open, stamped at kAuctionClose; its side
        // is buy when the open is at or above the reference.
        out.push_back({kAuctionClose, bar.open, vol, amountOf(bar.open, vol), int8_t(bar.open >= bar.ref ? 1 : -1)});
        return;
    }
    Rng r(hashOf(s.seed, uint64_t(day), kTagTicks + uint64_t(slot)));
    const int maxN = int(std::min<int64_t>(vol, 10));
    // Between 1 and min(vol, 10) trades, so each trade can receive at least one unit of volume.
    const int n = 1 + int(r.below(uint32_t(maxN)));
    // The slot's minute starts 60 seconds before its end. Trade j lands in its own bin of about 60
    // / n seconds, capped at the slot end. Example: n = 4 gives bins of 15, and trade 2 falls in
    // start+31 to start+45.
    const int start = slotEndSecond(slot) - 60;
    // Intermediate prices stay within 2 units of the range from prev to close and inside the day's
    // low and high; the lower edge is floored at 1.
    const uint32_t lo = std::max<uint32_t>(bar.low, std::min(prev, close) > 2 ? std::min(prev, close) - 2 : 1);
    const uint32_t hi = std::min<uint32_t>(bar.high, std::max(prev, close) + 2);
    double wv[10];
    double sum = 0;
    for (int j = 0; j < n; ++j) { wv[j] = 0.2 + r.uniform(); sum += wv[j]; }
    int64_t left = vol;
    uint32_t prevP = prev;
    const int bin = std::max(1, 60 / n);
    for (int j = 0; j < n; ++j) {
        Tick t;
        t.sec = std::min(start + 60, start + (j * 60) / n + 1 + int(r.below(uint32_t(bin))));
        if (j == n - 1) {
            // The last trade lands exactly on the path's close and takes the remaining volume, so
            // the slot's prices end on the path and its volumes sum to vol.
            t.price = close;
            t.volume = left;
        } else {
            double x = double(prev) + (double(close) - double(prev)) * (j + 1.0) / n + (r.uniform() - 0.5) * double(hi - lo) * 0.6;
            t.price = clampPrice(x, lo, hi);
            // Each trade's volume is its weighted share, at least 1. It is capped at left - (n - 1
            // - j) so that every later trade keeps at least one unit.
            t.volume = std::min<int64_t>(std::max<int64_t>(1, std::llround(double(vol) * wv[j] / sum)), left - (n - 1 - j));
        }
        left -= t.volume;
        // Tick rule: the side follows the price move from the previous trade, and an unchanged
        // price takes a coin flip.
        t.side = t.price > prevP ? 1 : t.price < prevP ? -1 : (r.chance(0.5) ? 1 : -1);
        t.amount = amountOf(t.price, t.volume);
        prevP = t.price;
        out.push_back(t);
    }
}

int64_t Market::dayAmountFromTicks(const Security& s, int day, const DayBar& bar) const
{
    // Sums the amounts of the day's regenerated trades, so a history amount matches what the
    // minute series of that day add up to.
    DayPath p = pathFor(s, day, bar);
    std::vector<Tick> ticks;
    int64_t amount = 0;
    for (int i = 0; i < kSlots; ++i) {
        genSlotTicks(s, day, i, i ? p.close[size_t(i - 1)] : bar.ref, p.close[size_t(i)], p.volume[size_t(i)], bar, ticks);
        for (const Tick& t : ticks) amount += t.amount;
    }
    return amount;
}

std::shared_ptr<const std::vector<DayBar>> Market::dayBars(int gid) const
{
    // A cache hit moves the entry to the back of the list, so the front holds the least recently
    // used history.
    for (auto it = histCache_.begin(); it != histCache_.end(); ++it) {
        if (it->first == gid) {
            histCache_.splice(histCache_.end(), histCache_, it);
            return histCache_.back().second;
        }
    }
    // On a miss, the whole history is walked again. Days from windowStart_ up to yesterday get
    // their amount replaced by the sum of their regenerated trades.
    const Security& s = secs_[size_t(gid)];
    auto bars = std::make_shared<std::vector<DayBar>>();
    walkSecurity(s, *bars, nullptr);
    const int today = todayIndex();
    for (int k = std::max(0, windowStart_); k < today; ++k)
        (*bars)[size_t(k)].amount = dayAmountFromTicks(s, k, (*bars)[size_t(k)]);
    // Today's amount is the last slot's cumulative amount, the whole planned day rather than the
    // part revealed so far.
    if (today >= 0) (*bars)[size_t(today)].amount = todaySlots_[size_t(gid)][kSlots - 1].amount;
    histCache_.emplace_back(gid, bars);
    // Holds at most 96 histories. The shared_ptr keeps an evicted history alive for callers still
    // holding it.
    if (histCache_.size() > 96) histCache_.pop_front();
    return bars;
}

const std::vector<PowerEvent>& Market::powers(int gid) const { return powers_[size_t(gid)]; }

// Takes the bar from dayBars so the path agrees with the cached history's volume and prices.
DayPath Market::dayPath(int gid, int day) const
{
    auto bars = dayBars(gid);
    return pathFor(secs_[size_t(gid)], day, (*bars)[size_t(day)]);
}

std::vector<Tick> Market::slotTicks(int gid, int day, int slot, const DayPath& path) const
{
    auto bars = dayBars(gid);
    return slotTicks(gid, day, slot, path, (*bars)[size_t(day)]);
}

// Takes the bar from the caller to skip the cache lookup; slot 0 starts from the bar's reference.
std::vector<Tick> Market::slotTicks(int gid, int day, int slot, const DayPath& path, const DayBar& bar) const
{
    std::vector<Tick> out;
    genSlotTicks(secs_[size_t(gid)], day, slot, slot ? path.close[size_t(slot - 1)] : bar.ref, path.close[size_t(slot)],
                 path.volume[size_t(slot)], bar, out);
    return out;
}

// ---------------------------------------------------------------------------
// Day start

void Market::startDay(const QDate& today, uint32_t round)
{
    // round_ feeds into the code tables' checksums in buildFiles.
    round_ = round;
    const QDate day = tradingDayOnOrBefore(today);
    // The day list is rebuilt when empty or when the date moves backwards. It starts from a
    // trading day on or before 10 January six years earlier. Otherwise the list is only extended
    // to reach the new day. windowStart_ marks the last eight days: with 1500 days, it is 1492.
    if (days_.empty() || day < days_.back()) {
        days_.clear();
        QDate d = tradingDayOnOrBefore(QDate(day.year() - 6, 1, 10));
        while (d < day) { days_.push_back(d); d = nextTradingDay(d); }
        days_.push_back(day);
        windowStart_ = std::max(0, int(days_.size()) - 8);
    } else {
        while (days_.back() < day) days_.push_back(nextTradingDay(days_.back()));
    }
    mktFactor_.resize(days_.size());
    for (size_t k = 0; k < days_.size(); ++k) {
        // The market factor of each day index depends only on the global seed and the index, so
        // recomputing the whole array reproduces the earlier values.
        Rng r(hashOf(opt_.seed, kTagMarket, uint64_t(k)));
        mktFactor_[k] = 0.011 * fastNormal(r);
    }
    // Histories depend on days_ and mktFactor_, so the cache is dropped. walkAll must run before
    // buildFiles and computeNotices, which read the limits, reference closes, events and slot
    // states it sets. sec_ = -1 makes the next setSecond refresh the snapshot even if the second
    // is unchanged.
    histCache_.clear();
    walkAll();
    sec_ = -1;
    buildFiles();
    computeNotices();
}

void Market::walkAll()
{
    // For each security, walkAll walks its full history and takes today's reference as lastClose
    // and the limit base. It records the closes from 7, 30 and 365 calendar days back, stores
    // today's planned bar and dividend events, and builds today's slot states.
    const int today = todayIndex();
    powers_.assign(secs_.size(), {});
    todayPlan_.assign(secs_.size(), DayBar{});
    todaySlots_.assign(secs_.size(), {});
    std::vector<DayBar> bars;
    // Returns the close of the latest earlier trading day on or before daysBack calendar days ago,
    // or the first day's reference when the list does not reach that far.
    auto closeOnOrBefore = [&](int daysBack) {
        const QDate limit = days_[size_t(today)].addDays(-daysBack);
        for (int k = today - 1; k >= 0; --k)
            if (days_[size_t(k)] <= limit) return bars[size_t(k)].close;
        return bars.front().ref;
    };
    for (Security& s : secs_) {
        std::vector<PowerEvent> ev;
        walkSecurity(s, bars, &ev);
        const DayBar& t = bars[size_t(today)];
        s.lastClose = t.ref;
        if (s.limitPct > 0) {
            s.upLimit = uint32_t(std::round(double(t.ref) * (1 + s.limitPct)));
            s.downLimit = uint32_t(std::max(1.0, std::round(double(t.ref) * (1 - s.limitPct))));
        } else {
            s.upLimit = s.downLimit = 0;
        }
        s.close7 = closeOnOrBefore(7);
        s.close30 = closeOnOrBefore(30);
        s.close365 = closeOnOrBefore(365);
        int64_t v5 = 0;
        int n5 = 0;
        // The average minute volume uses up to five preceding days: their total divided by the day
        // count and by 240, at least 1. It is 1 when there is no earlier day.
        for (int k = today - 1; k >= 0 && n5 < 5; --k, ++n5) v5 += bars[size_t(k)].volume;
        s.avgMinuteVol = std::max<int64_t>(1, n5 ? v5 / n5 / 240 : 1);
        todayPlan_[size_t(s.gid)] = t;
        powers_[size_t(s.gid)] = std::move(ev);
        buildToday(s.gid);
    }
}

// Builds today's slot states cumulatively. Entry i holds the running high, low, volume, amount,
// sell-initiated volume, trade count and last trade up to the end of slot i, with the path's
// close. A slot without trades copies the previous state.
void Market::buildToday(int gid)
{
    const Security& s = secs_[size_t(gid)];
    const DayBar& plan = todayPlan_[size_t(gid)];
    const int day = todayIndex();
    DayPath p = pathFor(s, day, plan);
    auto& sl = todaySlots_[size_t(gid)];
    sl.resize(kSlots);
    std::vector<Tick> ticks;
    SlotState cur;
    cur.high = 0;
    // The low starts at the largest value so the first trade sets it.
    cur.low = 0xFFFFFFFFu;
    for (int i = 0; i < kSlots; ++i) {
        genSlotTicks(s, day, i, i ? p.close[size_t(i - 1)] : plan.ref, p.close[size_t(i)], p.volume[size_t(i)], plan, ticks);
        for (const Tick& t : ticks) {
            cur.high = std::max(cur.high, t.price);
            cur.low = std::min(cur.low, t.price);
            cur.volume += t.volume;
            cur.amount += t.amount;
            if (t.side < 0) cur.inner += t.volume;
            ++cur.ticks;
            cur.lastSec = uint16_t(t.sec);
            cur.lastSide = t.side;
            cur.lastVolume = uint32_t(std::min<int64_t>(t.volume, 0xFFFFFFFF));
        }
        cur.close = p.close[size_t(i)];
        sl[size_t(i)] = cur;
    }
}

// ---------------------------------------------------------------------------
// Quotes

void Market::setSecond(int sec)
{
    // The second is clamped to the trading day. An unchanged second does nothing. Otherwise the
    // snapshot is rebuilt, the notices up to the second are picked again, and generation_ is
    // bumped so readers can see that quotes changed.
    sec = std::clamp(sec, kAuctionOpen, kAfternoonClose);
    if (sec == sec_) return;
    sec_ = sec;
    refreshSnapshot();
    notices_.clear();
    for (const ShortNotice& n : allNotices_)
        if (n.sec <= sec_) notices_.push_back(n);
    ++generation_;
}

// The indicative auction prints: 12 to 30 points spread over the auction. Their prices drift
// linearly from the reference to the open, with noise shrinking toward the end, and stay within
// the limits. Volume grows from 10% to 100% of slot 0's volume. A final print at kAuctionClose
// carries the open and the full volume. An index returns none, and only prints at or before sec_
// are returned.
std::vector<Tick> Market::auctionTicks(int gid) const
{
    const Security& s = secs_[size_t(gid)];
    std::vector<Tick> out;
    if (s.type == ctINDEX) return out;
    const DayBar& plan = todayPlan_[size_t(gid)];
    const int day = todayIndex();
    Rng r(hashOf(s.seed, uint64_t(day), kTagAuction));
    const int n = 12 + int(r.below(19));
    const int span = kAuctionClose - kAuctionOpen;
    const int64_t v0 = todaySlots_[size_t(gid)][0].volume;
    for (int j = 0; j < n; ++j) {
        Tick t;
        t.sec = kAuctionOpen + (j * span) / n + int(r.below(uint32_t(std::max(1, span / n))));
        const double f = double(j) / n;
        double x = double(plan.ref) + (double(plan.open) - plan.ref) * f
                   + (r.uniform() - 0.5) * double(plan.ref) * s.vol * 0.6 * (1 - f);
        t.price = clampPrice(x, s.downLimit, s.upLimit);
        t.volume = std::max<int64_t>(1, int64_t(double(v0) * (0.1 + 0.9 * f) * r.uniform(0.8, 1.1)));
        t.side = t.price >= plan.ref ? 1 : -1;
        // Points that would fall at or after kAuctionClose are dropped; the final print takes that
        // second.
        if (t.sec < kAuctionClose) out.push_back(t);
    }
    Tick fin;
    fin.sec = kAuctionClose;
    fin.price = plan.open;
    fin.volume = v0;
    fin.side = plan.open >= plan.ref ? 1 : -1;
    out.push_back(fin);
    std::vector<Tick> revealed;
    for (const Tick& t : out)
        if (t.sec <= sec_) revealed.push_back(t);
    return revealed;
}

Quote Market::quoteAt(int gid, int sec) const
{
    const Security& s = secs_[size_t(gid)];
    const DayBar& plan = todayPlan_[size_t(gid)];
    const auto& sl = todaySlots_[size_t(gid)];
    const int day = todayIndex();
    Quote q;
    // During the auction there is no trade yet: the quote carries only a time and a one-level book
    // at the latest indicative price and volume.
    if (sec < kAuctionClose) {
        // Call auction: no trade yet; the book shows the indicative match.
        q.time = chinaWireTime(days_[size_t(day)], kAuctionOpen);
        if (s.type != ctINDEX) {
            std::vector<Tick> a = auctionTicks(gid);
            if (!a.empty()) {
                q.time = chinaWireTime(days_[size_t(day)], a.back().sec);
                q.bidPrice[0] = q.askPrice[0] = a.back().price;
                q.bidVol[0] = q.askVol[0] = uint32_t(std::min<int64_t>(a.back().volume, 0x3FFFFFFF));
            }
        }
        return q;
    }
    // After the auction, the quote starts from the cumulative state at the end of the previous
    // slot (slot 0 in the first minute). It adds the current slot's trades up to sec. The slot's
    // own volume is the difference of two cumulative volumes. Example: at a second inside slot 5,
    // the state is slot 4's plus slot 5's trades so far.
    const int m = slotOfSecond(sec);
    SlotState cur = m ? sl[size_t(m - 1)] : sl[0];
    int lastSec = kAuctionClose;
    int64_t lastVol = sl[0].volume;
    int8_t lastSide = plan.open >= plan.ref ? 1 : -1;
    uint32_t last = sl[0].close;
    if (m > 0) {
        last = sl[size_t(m - 1)].close;
        std::vector<Tick> ticks;
        genSlotTicks(s, day, m, sl[size_t(m - 1)].close, sl[size_t(m)].close,
                     sl[size_t(m)].volume - sl[size_t(m - 1)].volume, plan, ticks);
        // The previous slot's last trade stands until a new one comes.
        lastSec = sl[size_t(m - 1)].lastSec;
        lastSide = sl[size_t(m - 1)].lastSide;
        lastVol = sl[size_t(m - 1)].lastVolume;
        for (const Tick& t : ticks) {
            if (t.sec > sec) break;
            cur.high = std::max(cur.high, t.price);
            cur.low = std::min(cur.low, t.price);
            cur.volume += t.volume;
            cur.amount += t.amount;
            if (t.side < 0) cur.inner += t.volume;
            ++cur.ticks;
            last = t.price;
            lastSec = t.sec;
            lastVol = t.volume;
            lastSide = t.side;
        }
    }
    q.time = chinaWireTime(days_[size_t(day)], lastSec);
    q.open = plan.open;
    q.high = cur.high;
    q.low = cur.low;
    q.last = last;
    q.volume = cur.volume;
    q.amount = cur.amount;
    q.inner = cur.inner;
    q.lastVolume = lastVol;
    q.lastSide = lastSide;
    q.tradeCount = cur.ticks;
    // Close five slots back, at least slot 0; dynaRecord measures the rise speed against it.
    q.price5 = sl[size_t(std::max(0, m - 5))].close;
    if (s.type != ctINDEX) addBook(s, q);
    return q;
}

// Builds five book levels each side, one price unit apart. After a buy-side trade, the ask starts
// at the last price and the bid one below; otherwise the bid starts at the last price. Example:
// last 1000 after a buy gives bids 999..995 and asks 1000..1004. Levels beyond a limit get price
// and volume 0. Volumes are 10% to 250% of the average minute volume, seeded by the quote time so
// the book stays fixed within a second.
void Market::addBook(const Security& s, Quote& q) const
{
    Rng r(hashOf(s.seed, q.time, 0xB00C));
    const uint32_t bid1 = q.lastSide > 0 ? (q.last > 1 ? q.last - 1 : 0) : q.last;
    const uint32_t ask1 = q.lastSide > 0 ? q.last : q.last + 1;
    for (int k = 0; k < 5; ++k) {
        uint32_t b = bid1 > uint32_t(k) ? bid1 - uint32_t(k) : 0;
        uint32_t a = ask1 + uint32_t(k);
        if (s.downLimit && b < s.downLimit) b = 0;
        if (s.upLimit && a > s.upLimit) a = 0;
        q.bidPrice[size_t(k)] = b;
        q.askPrice[size_t(k)] = a;
        q.bidVol[size_t(k)] = b ? uint32_t(std::max<int64_t>(1, int64_t(double(s.avgMinuteVol) * r.uniform(0.1, 2.5)))) : 0;
        q.askVol[size_t(k)] = a ? uint32_t(std::max<int64_t>(1, int64_t(double(s.avgMinuteVol) * r.uniform(0.1, 2.5)))) : 0;
    }
}

void Market::refreshSnapshot()
{
    snapshot_.resize(secs_.size());
    for (size_t g = 0; g < secs_.size(); ++g) snapshot_[g] = quoteAt(int(g), sec_);
    // A pin replaces the last price and stretches high and low to include it. When its volume is
    // not negative, the pin also replaces the volume and rescales the amount at the current
    // average price.
    for (const auto& [gid, pin] : pins_) {
        if (size_t(gid) >= snapshot_.size()) continue;
        Quote& q = snapshot_[size_t(gid)];
        q.last = pin.price;
        if (!q.open) q.open = pin.price;
        q.high = std::max(q.high, pin.price);
        q.low = q.low ? std::min(q.low, pin.price) : pin.price;
        if (pin.volume >= 0) {
            q.amount = q.volume > 0 ? int64_t(double(q.amount) / double(q.volume) * double(pin.volume)) : 0;
            q.volume = pin.volume;
        }
    }
    // Rising, falling and flat counts are taken after the pins are applied, so pinned prices
    // count. A member without a last price counts as flat.
    for (const Security& s : secs_) {
        if (s.type != ctINDEX || s.members.empty()) continue;
        Quote& q = snapshot_[size_t(s.gid)];
        q.rise = q.fall = q.flat = 0;
        for (int m : s.members) {
            const uint32_t p = snapshot_[size_t(m)].last;
            const uint32_t lc = secs_[size_t(m)].lastClose;
            if (!p || p == lc) ++q.flat;
            else if (p > lc) ++q.rise;
            else ++q.fall;
        }
    }
}

const Quote& Market::quote(int gid) const { return snapshot_[size_t(gid)]; }

void Market::pinPrice(int gid, uint32_t price, int64_t volume)
{
    if (gid < 0 || size_t(gid) >= secs_.size()) return;
    // A price of 0 removes the pin. A negative volume keeps the generated volume.
    if (price) pins_[gid] = Pin{price, volume};
    else pins_.erase(gid);
    refreshSnapshot();
    ++generation_;
}

TDYNA_RECORD Market::dynaRecord(int gid) const
{
    const Security& s = secs_[size_t(gid)];
    const Quote& q = snapshot_[size_t(gid)];
    TDYNA_RECORD d;
    d.m_time = q.time;
    d.m_open = q.open;
    d.m_high = q.high;
    d.m_low = q.low;
    d.m_new = q.last;
    d.m_volume = q.volume;
    d.m_amount = q.amount;
    d.m_innerVolume = q.inner;
    d.m_lastVolume = q.lastVolume;
    // Elapsed minutes, at least 1, pace the volume ratio. Example: volume 3000 against 100 a
    // minute over 10 minutes gives 300.
    const int m = std::max(1, slotOfSecond(sec_));
    if (q.volume > 0) {
        double ratio = double(q.volume) / (double(s.avgMinuteVol) * m) * 100.0;
        // An index with members compares their combined volume with their combined pace. An index
        // without members uses totalShares / 240 as its minute pace.
        if (s.type == ctINDEX && !s.members.empty()) {
            // An index or plate: its members' volume against their usual pace.
            double vol = 0, usual = 0;
            for (int g : s.members) {
                vol += double(snapshot_[size_t(g)].volume);
                usual += double(secs_[size_t(g)].avgMinuteVol);
            }
            ratio = usual > 0 ? vol / (usual * m) * 100.0 : 0;
        } else if (s.type == ctINDEX) {
            ratio = double(q.volume) / (double(s.totalShares) / 240.0 * m) * 100.0;
        }
        d.m_volRatio = uint16_t(std::clamp(ratio, 0.0, 65535.0));
    }
    // Rise speed is the change against five slots back in units of 0.01%: last 1010 against 1000
    // gives 100.
    if (q.last && q.price5) d.m_riseSpeed = int16_t(std::clamp((double(q.last) - q.price5) / q.price5 * 10000.0, -32000.0, 32000.0));
    if (s.type == ctINDEX) {
        d.m_riseCount[0] = q.rise;
        d.m_fallCount[0] = q.fall;
        d.m_flatCount[0] = q.flat;
        d.m_totalAmount[0] = q.amount;
        // PE and PB come from the seed, so each index keeps fixed values.
        d.m_marketPE = 1350 + int32_t(s.seed % 900);
        d.m_marketPB = 120 + int32_t(s.seed % 150);
        d.m_indexValue = q.last;
        double fv = 0, tv = 0;
        for (int mg : s.members) {
            const Security& ms = secs_[size_t(mg)];
            // Members are valued at their last price, or at lastClose before they trade, converted
            // to currency through 10^prec; the sums are divided by 10000.
            const double px = double(snapshot_[size_t(mg)].last ? snapshot_[size_t(mg)].last : ms.lastClose) / wire::pow10(ms.prec);
            fv += double(ms.floatShares) * ms.volUnit * px;
            tv += double(ms.totalShares) * ms.volUnit * px;
        }
        d.m_floatValue = int64_t(fv / 10000.0);
        d.m_totalValue = int64_t(tv / 10000.0);
        const int total = q.rise + q.fall + q.flat;
        // Share of rising minus falling members, in per cent: 30 up, 10 down and 10 flat give 40.
        d.m_redGreen = int8_t(total ? std::clamp((q.rise - q.fall) * 100 / total, -127, 127) : 0);
    } else {
        int64_t sb = 0, sa = 0;
        for (int k = 0; k < 5; ++k) {
            d.m_bidPrice[size_t(k)] = q.bidPrice[size_t(k)];
            d.m_bidVolume[size_t(k)] = q.bidVol[size_t(k)];
            d.m_askPrice[size_t(k)] = q.askPrice[size_t(k)];
            d.m_askVolume[size_t(k)] = q.askVol[size_t(k)];
            sb += q.bidVol[size_t(k)];
            sa += q.askVol[size_t(k)];
        }
        // Bid-ask imbalance in units of 1/10000, between -10000 and 10000.
        if (sb + sa > 0) d.m_bidAskRatio = int16_t(double(sb - sa) / double(sb + sa) * 10000.0);
    }
    return d;
}

DayBar Market::todayBar(int gid) const
{
    // Only the reference is filled before the first trade; the other fields stay zero.
    const Quote& q = snapshot_[size_t(gid)];
    DayBar b;
    b.ref = secs_[size_t(gid)].lastClose;
    if (!q.volume) return b;
    b.open = q.open;
    b.high = q.high;
    b.low = q.low;
    b.close = q.last;
    b.volume = q.volume;
    b.amount = q.amount;
    return b;
}

// ---------------------------------------------------------------------------
// Trades, trends and bars

std::vector<Tick> Market::todayTicks(int gid) const
{
    // Regenerates every revealed trade of today, slot by slot up to the current one, and drops
    // trades after sec_. Returns nothing before the opening match.
    std::vector<Tick> out;
    if (sec_ < kAuctionClose) return out;
    const Security& s = secs_[size_t(gid)];
    const DayBar& plan = todayPlan_[size_t(gid)];
    const auto& sl = todaySlots_[size_t(gid)];
    const int day = todayIndex();
    const int m = slotOfSecond(sec_);
    std::vector<Tick> ticks;
    for (int i = 0; i <= m; ++i) {
        genSlotTicks(s, day, i, i ? sl[size_t(i - 1)].close : plan.ref, sl[size_t(i)].close,
                     sl[size_t(i)].volume - (i ? sl[size_t(i - 1)].volume : 0), plan, ticks);
        for (const Tick& t : ticks)
            if (t.sec <= sec_) out.push_back(t);
    }
    return out;
}

namespace {

// The trades of one day folded per minute slot: open, high, low, close,
// volume and amount of each slot.
struct SlotSeries {
    // Number of slots folded so far.
    int count = 0;                        // slots revealed
    std::array<uint32_t, kSlots> close{};
    std::array<uint32_t, kSlots> open{}, high{}, low{};
    std::array<int64_t, kSlots> vol{}, amt{};   // per slot

    // Slot i from its trades [b, e); a slot without trades repeats the
    // previous close.
    void fold(int i, const Tick* b, const Tick* e, uint32_t& prevClose)
    {
        // The open stays 0 only when [b, e) is empty, since generated trade prices are at least 1.
        uint32_t o = 0, h = 0, l = 0xFFFFFFFFu, c = prevClose;
        int64_t v = 0, a = 0;
        for (const Tick* t = b; t != e; ++t) {
            if (!o) o = t->price;
            h = std::max(h, t->price);
            l = std::min(l, t->price);
            c = t->price;
            v += t->volume;
            a += t->amount;
        }
        // An empty slot becomes a flat bar at the previous close with zero volume.
        if (!o) { o = h = l = c; }
        const size_t k = size_t(i);
        open[k] = o;
        high[k] = h;
        low[k] = l;
        close[k] = c;
        vol[k] = v;
        amt[k] = a;
        prevClose = c;
        count = i + 1;
    }
};

}  // namespace

// The slots of a day as far as revealed (today) or whole (earlier days).
static SlotSeries daySeries(const Market& mk, int gid, int day)
{
    const bool isToday = day == mk.todayIndex();
    // Today's trades are split by second. Slot 0 takes those up to kAuctionClose, and slot i those
    // up to its end second. The first price seeds the carried close.
    if (isToday) {
        // Today's trades are regenerated from the revealed path.
        std::vector<Tick> all = mk.todayTicks(gid);
        SlotSeries r;
        if (all.empty()) return r;
        const int m = slotOfSecond(mk.second());
        size_t pos = 0;
        uint32_t prevClose = all.front().price;
        for (int i = 0; i <= m; ++i) {
            const int end = i ? slotEndSecond(i) : kAuctionClose;
            const size_t from = pos;
            while (pos < all.size() && all[pos].sec <= end) ++pos;
            r.fold(i, all.data() + from, all.data() + pos, prevClose);
        }
        return r;
    }
    const auto bars = mk.dayBars(gid);
    const DayBar& bar = (*bars)[size_t(day)];
    const DayPath path = mk.dayPath(gid, day);
    SlotSeries r;
    // For past days, slot 0 always has a trade, so the starting close of 0 is replaced before any
    // empty slot repeats it.
    uint32_t prevClose = 0;
    for (int i = 0; i < kSlots; ++i) {
        const std::vector<Tick> ticks = mk.slotTicks(gid, day, i, path, bar);
        r.fold(i, ticks.data(), ticks.data() + ticks.size(), prevClose);
    }
    return r;
}

std::vector<TMIN_RECORD> Market::trend(int gid, int back, uint32_t* firstTime) const
{
    std::vector<TMIN_RECORD> out;
    // Days before windowStart_ and before the first day give an empty series.
    const int day = todayIndex() - back;
    if (day < 0 || day < windowStart_) return out;
    if (firstTime) *firstTime = chinaWireTime(days_[size_t(day)], kMorningOpen);
    SlotSeries r = daySeries(*this, gid, day);
    int64_t cv = 0, ca = 0;
    // Volume and amount accumulate over the slots, while the price is each slot's own close.
    for (int i = 0; i < r.count; ++i) {
        cv += r.vol[size_t(i)];
        ca += r.amt[size_t(i)];
        TMIN_RECORD m;
        m.m_price = r.close[size_t(i)];
        m.m_volume = cv;
        m.m_amount = ca;
        out.push_back(m);
    }
    return out;
}

std::vector<TMIN_RECORD> Market::companionTrend(int indexGid, int back) const
{
    // Average line: the unweighted mean of the members' moves applied to the
    // index's last close; the up/down value: (rising - falling) per cent of
    // the members. Today it is computed from the members' revealed slots;
    // earlier days derive it from the index's own path.
    std::vector<TMIN_RECORD> out;
    const Security& s = secs_[size_t(indexGid)];
    const int day = todayIndex() - back;
    if (day < 0 || day < windowStart_) return out;
    if (back == 0) {
        if (sec_ < kAuctionClose || s.members.empty()) return out;
        const int m = slotOfSecond(sec_);
        for (int i = 0; i <= m; ++i) {
            double sum = 0;
            int rise = 0, fall = 0;
            for (int g : s.members) {
                const Security& ms = secs_[size_t(g)];
                // The current slot uses the member's snapshot price, or lastClose before its first
                // trade. Earlier slots use the planned slot closes.
                const uint32_t p = i == m ? (snapshot_[size_t(g)].last ? snapshot_[size_t(g)].last : ms.lastClose)
                                          : todaySlots_[size_t(g)][size_t(i)].close;
                // Each member counts by its ratio to its last close. Example: members at +2% and
                // -1% average 1.005, so an index last close of 3000 gives 3015.
                sum += double(p) / double(std::max<uint32_t>(1, ms.lastClose));
                if (p > ms.lastClose) ++rise;
                else if (p < ms.lastClose) ++fall;
            }
            TMIN_RECORD r;
            r.m_price = uint32_t(std::llround(double(s.lastClose) * sum / double(s.members.size())));
            const int ud = std::clamp((rise - fall) * 100 / int(s.members.size()), -127, 127);
            // The up/down value is stored as a signed byte in the low eight bits: -5 becomes 251.
            r.m_rawVolume = uint32_t(uint8_t(int8_t(ud)));
            out.push_back(r);
        }
        return out;
    }
    auto bars = dayBars(indexGid);
    const uint32_t ref = (*bars)[size_t(day)].ref;
    SlotSeries r = daySeries(*this, indexGid, day);
    // For earlier days, the index's own slot closes get a drift that accumulates 0.04% normal
    // steps. The up/down value is the move from the reference in units of 0.025%, clamped: 1%
    // above gives 40.
    Rng rng(hashOf(s.seed, uint64_t(day), 0xC0C0));
    double drift = 0;
    for (int i = 0; i < r.count; ++i) {
        drift += 0.0004 * fastNormal(rng);
        TMIN_RECORD m;
        m.m_price = uint32_t(std::llround(double(r.close[size_t(i)]) * (1 + drift)));
        const int ud = std::clamp(int((double(r.close[size_t(i)]) - ref) / std::max<uint32_t>(1, ref) * 4000.0), -127, 127);
        m.m_rawVolume = uint32_t(uint8_t(int8_t(ud)));
        out.push_back(m);
    }
    return out;
}

std::vector<TKLINE_RECORD> Market::intradayBars(int gid, int minutes) const
{
    std::vector<TKLINE_RECORD> out;
    const int today = todayIndex();
    // Enough whole days for kIntradayBars bars before today; 240-minute bars
    // (one a day) reach as far back as the hourly ones.
    const int barsPerDay = 240 / std::min(minutes, 60);
    const int days = (kIntradayBars + barsPerDay - 1) / barsPerDay + 1;
    // Starts at the earlier of windowStart_ and today - days, never below day 0.
    for (int day = std::max(0, std::min(windowStart_, today - days)); day <= today; ++day) {
        SlotSeries r = daySeries(*this, gid, day);
        if (r.count == 0) continue;
        TKLINE_RECORD bar;
        int barEnd = -1;
        auto flush = [&]() {
            if (barEnd >= 0) out.push_back(bar);
            barEnd = -1;
        };
        for (int i = 0; i < r.count; ++i) {
            // The opening match joins the first bar of the day.
            const int j = std::max(i, 1);
            int endSlot;
            if (minutes >= 240) endSlot = 240;
            else if (j <= 120) endSlot = std::min(120, ((j - 1) / minutes + 1) * minutes);
            else endSlot = 120 + std::min(120, ((j - 121) / minutes + 1) * minutes);
            if (endSlot != barEnd) {
                flush();
                barEnd = endSlot;
                bar = TKLINE_RECORD{};
                // A bar is stamped with the end second of its last slot.
                bar.m_time = chinaWireTime(days_[size_t(day)], slotEndSecond(endSlot));
                bar.m_open = r.open[size_t(i)];
                bar.m_high = r.high[size_t(i)];
                bar.m_low = r.low[size_t(i)];
            }
            bar.m_high = std::max(bar.m_high, r.high[size_t(i)]);
            bar.m_low = std::min(bar.m_low, r.low[size_t(i)]);
            bar.m_close = r.close[size_t(i)];
            bar.m_volume += r.vol[size_t(i)];
            bar.m_amount += r.amt[size_t(i)];
        }
        flush();
    }
    return out;
}

std::vector<TKLINE_RECORD> Market::bars(int gid, int period) const
{
    static const int kMinutes[6] = {1, 5, 15, 30, 60, 240};
    // Periods 0 to 5 are minute bars of 1, 5, 15, 30, 60 and 240 minutes. Other periods are day
    // bars: history before today plus today's bar from the snapshot once it has traded.
    if (period >= 0 && period <= 5) return intradayBars(gid, kMinutes[period]);
    std::vector<TKLINE_RECORD> days;
    auto hist = dayBars(gid);
    const int today = todayIndex();
    for (int k = 0; k < today; ++k) {
        const DayBar& b = (*hist)[size_t(k)];
        TKLINE_RECORD r;
        r.m_time = dayBarTime(days_[size_t(k)]);
        r.m_open = b.open;
        r.m_high = b.high;
        r.m_low = b.low;
        r.m_close = b.close;
        r.m_volume = b.volume;
        r.m_amount = b.amount;
        days.push_back(r);
    }
    DayBar t = todayBar(gid);
    if (t.volume > 0) {
        TKLINE_RECORD r;
        r.m_time = dayBarTime(days_[size_t(today)]);
        r.m_open = t.open;
        r.m_high = t.high;
        r.m_low = t.low;
        r.m_close = t.close;
        r.m_volume = t.volume;
        r.m_amount = t.amount;
        days.push_back(r);
    }
    // Periods 8 and 9 fold the day bars into weeks and months; any other period returns the day
    // bars as they are.
    if (period != 8 && period != 9) return days;
    // Week and month bars from day bars: a new week when the weekday falls
    // or seven days have passed; a new month when month or year changes.
    std::vector<TKLINE_RECORD> out;
    QDate prevDate;
    for (const TKLINE_RECORD& d : days) {
        const QDate date = wire::wireTimeToChina(d.m_time).date();
        bool start = out.empty();
        if (!start) {
            // With Sunday mapped to 0, a smaller weekday than the previous day starts a week:
            // Monday after Friday gives 1 < 5. So does a gap of seven days from the previous day,
            // since the folded bar's time tracks its latest day.
            if (period == 8) start = date.dayOfWeek() % 7 < prevDate.dayOfWeek() % 7 || out.back().m_time + 7 * 86400 <= d.m_time;
            else start = date.month() != prevDate.month() || date.year() != prevDate.year();
        }
        if (start) {
            out.push_back(d);
        } else {
            TKLINE_RECORD& w = out.back();
            w.m_high = std::max(w.m_high, d.m_high);
            w.m_low = std::min(w.m_low, d.m_low);
            w.m_volume += d.m_volume;
            w.m_amount += d.m_amount;
            // The folded bar keeps its first open and takes its latest time and close.
            w.m_time = d.m_time;
            w.m_close = d.m_close;
        }
        prevDate = date;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Day statistics, short notices, markers

TSTKDayStat Market::dayStat(int gid, int back) const
{
    TSTKDayStat st;
    const int day = todayIndex() - back;
    if (day < 0) return st;
    const Security& s = secs_[size_t(gid)];
    Rng r(hashOf(s.seed, uint64_t(day), 0xD5D5));
    // The buyer-initiated share is drawn at 40% to 60%. Today, it is replaced by the revealed
    // share, (volume - inner) / volume.
    double outer = r.uniform(0.4, 0.6);
    if (back == 0) {
        const Quote& q = snapshot_[size_t(gid)];
        st.mi64TotalAmt = q.amount;
        if (q.volume > 0) outer = double(q.volume - q.inner) / double(q.volume);
    } else {
        st.mi64TotalAmt = (*dayBars(gid))[size_t(day)].amount;
    }
    // Ratios are cumulative per mille of the amount, large to small: the
    // super-large orders' share, then with the large ones, then with the
    // medium ones (1000 >= B1 >= B2 >= B3), so that every order size's share
    // is positive. The side that took the initiative has more large orders.
    auto split = [&](double share, std::array<uint16_t, 3>& out) {
        // The initiating share tilts the super-large and large portions: share 0.6 gives a tilt of
        // 1.2. The medium portion is untilted, and the cumulative total is capped at 1000.
        const double tilt = share / 0.5;
        const double super = r.uniform(0.04, 0.12) * tilt;
        const double large = super + r.uniform(0.12, 0.22) * tilt;
        const double medium = large + r.uniform(0.20, 0.30);
        out[0] = uint16_t(std::lround(std::min(medium, 1.0) * 1000.0));
        out[1] = uint16_t(std::lround(large * 1000.0));
        out[2] = uint16_t(std::lround(super * 1000.0));
    };
    // The buy side draws first; the two calls share r, so their order fixes the values.
    split(outer, st.mBuyOrderRatios);
    split(1.0 - outer, st.mSellOrderRatios);
    return st;
}

TSTKDayStat Market::periodStat(int gid, int sessions) const
{
    TSTKDayStat st;
    double amount = 0;
    std::array<double, 3> buy{}, sell{};
    int days = 0;
    // Covers up to `sessions` previous days, stopping at the first day.
    for (int back = 1; back <= sessions && todayIndex() - back >= 0; ++back, ++days) {
        const TSTKDayStat d = dayStat(gid, back);
        // Weighted by amount; a day without turnover still counts once.
        const double w = d.mi64TotalAmt > 0 ? double(d.mi64TotalAmt) : 1.0;
        for (size_t i = 0; i < 3; ++i) {
            buy[i] += w * d.mBuyOrderRatios[i];
            sell[i] += w * d.mSellOrderRatios[i];
        }
        st.mi64TotalAmt += d.mi64TotalAmt;
        amount += w;
    }
    // With no earlier day, the result is all zero.
    if (!days) return st;
    for (size_t i = 0; i < 3; ++i) {
        // Amount-weighted means of the daily per-mille ratios.
        st.mBuyOrderRatios[i] = uint16_t(std::lround(buy[i] / amount));
        st.mSellOrderRatios[i] = uint16_t(std::lround(sell[i] / amount));
    }
    return st;
}

void Market::computeNotices()
{
    // Precomputes today's notices from the planned slot closes; setSecond then reveals them by
    // second. Plates and securities that are neither stock nor index are skipped.
    allNotices_.clear();
    for (const Security& s : secs_) {
        if (s.exc == kExcPlate) continue;
        const bool idx = s.type == ctINDEX;
        if (!idx && s.type != ctSTOCK) continue;
        const auto& sl = todaySlots_[size_t(s.gid)];
        bool atUp = false, atDown = false;
        for (int i = 1; i < kSlots; ++i) {
            const double prev = sl[size_t(i - 1)].close, cur = sl[size_t(i)].close;
            const int sec = slotEndSecond(i);
            // The slot end as hours and minutes: second 34200 gives 930.
            const uint16_t hhmm = uint16_t((sec / 3600) * 100 + (sec / 60) % 60);
            const double pct = (cur - prev) / std::max(1.0, prev) * 100.0;
            if (idx) {
                // An index notices a one-minute move of at least 0.3%, with the change in tenths
                // of a price unit as a signed 32-bit value.
                if (std::fabs(pct) >= 0.3)
                    allNotices_.push_back({s.gid, uint8_t(pct > 0 ? 12 : 13), hhmm, uint32_t(int32_t(std::lround((cur - prev) * 10))), sec});
                continue;
            }
            // A stock notices a one-minute move of ±1.2% or more, in tenths of a per cent: 1.5%
            // gives 15.
            if (pct >= 1.2) allNotices_.push_back({s.gid, 0, hhmm, uint32_t(std::lround(pct * 10)), sec});
            else if (pct <= -1.2) allNotices_.push_back({s.gid, 2, hhmm, uint32_t(int32_t(std::lround(pct * 10))), sec});
            const bool up = s.upLimit && sl[size_t(i)].close >= s.upLimit;
            const bool down = s.downLimit && sl[size_t(i)].close <= s.downLimit;
            // Reaching a limit reports the price in thousandths of the currency. Leaving a limit
            // reports that slot's volume; atUp and atDown remember the previous slot's state.
            const uint32_t milli = uint32_t(std::llround(cur / wire::pow10(s.prec) * 1000.0));
            if (up && !atUp) allNotices_.push_back({s.gid, 6, hhmm, milli, sec});
            if (!up && atUp) allNotices_.push_back({s.gid, 8, hhmm, uint32_t(sl[size_t(i)].volume - sl[size_t(i - 1)].volume), sec});
            if (down && !atDown) allNotices_.push_back({s.gid, 7, hhmm, milli, sec});
            if (!down && atDown) allNotices_.push_back({s.gid, 9, hhmm, uint32_t(sl[size_t(i)].volume - sl[size_t(i - 1)].volume), sec});
            atUp = up;
            atDown = down;
        }
    }
    // A stable sort by second keeps the securities' order within one second.
    std::stable_sort(allNotices_.begin(), allNotices_.end(), [](const ShortNotice& a, const ShortNotice& b) { return a.sec < b.sec; });
}

std::vector<TMINE_RECORD> Market::markers(int gid, bool today) const
{
    std::vector<TMINE_RECORD> out;
    const Security& s = secs_[size_t(gid)];
    // Only stocks carry markers.
    if (s.type != ctSTOCK) return out;
    static const char* kTitles[] = {
        "关于召开年度股东大会的通知", "年度报告摘要", "关于董事会决议的公告", "关于回购股份进展的公告",
        "关于重大合同的公告", "业绩预告", "关于股东减持计划的公告", "关于获得政府补助的公告",
    };
    // History markers use seed index 0, so the same draws recur each day, placed relative to
    // today. Today's markers are seeded by today's index.
    Rng r(hashOf(s.seed, today ? uint64_t(todayIndex()) : 0, 0x313E));
    // 0 to 2 markers today, or 3 to 6 on days drawn from the 60 trading days before today.
    const int n = today ? int(r.below(3)) : 3 + int(r.below(4));
    const int first = std::max(0, todayIndex() - 60);
    std::vector<int> dayList;
    for (int i = 0; i < n; ++i) dayList.push_back(today ? todayIndex() : first + int(r.below(uint32_t(std::max(1, todayIndex() - first)))));
    std::sort(dayList.begin(), dayList.end());
    for (int i = 0; i < n; ++i) {
        TMINE_RECORD m;
        // Markers are stamped from 08:30, one minute apart in the sorted order.
        m.m_time = chinaWireTime(days_[size_t(dayList[size_t(i)])], 8 * 3600 + 30 * 60 + i * 60);
        m.m_type = uint8_t(r.below(2));
        // Ids are "N" followed by eight digits taken from a hash of seed, day and position.
        m.m_id = QStringLiteral("N%1").arg(hashOf(s.seed, uint64_t(dayList[size_t(i)]), uint64_t(i)) % 100000000, 8, 10, QChar('0'));
        m.m_title = s.name + QStringLiteral("：") + QString::fromUtf8(kTitles[r.below(uint32_t(std::size(kTitles)))]);
        out.push_back(m);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Files

uint32_t Market::crc32(QByteArrayView data)
{
    // Table-driven reflected CRC-32 with inverted start and end; the table is filled on the first
    // call.
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : data) c = table[(c ^ uint8_t(ch)) & 0xFF] ^ (c >> 8);
    c ^= 0xFFFFFFFFu;
    // A result of 0 is reported as 1.
    return c ? c : 1;
}

uint16_t Market::crc16(QByteArrayView data)
{
    const uint32_t c = crc32(data);
    // Folds the two halves of the CRC-32 by XOR; 0 again becomes 1.
    const uint16_t w = uint16_t(c ^ (c >> 16));
    return w ? w : 1;
}

QByteArray Market::buildClassDict() const
{
    TClassDict dict;
    // Consecutive sets with the same area share one area, and with the same group one group. sets_
    // must keep each area's and group's sets adjacent, or a name appears again as a second entry.
    for (const SetDef& d : sets_) {
        if (dict.mAreas.isEmpty() || dict.mAreas.back().mstrName != d.area) {
            TClassArea a;
            a.mstrName = d.area;
            dict.mAreas.push_back(a);
        }
        TClassArea& area = dict.mAreas.back();
        if (area.mGroups.isEmpty() || area.mGroups.back().mstrName != d.group) {
            TClassGroup g;
            g.mstrName = d.group;
            area.mGroups.push_back(g);
        }
        TClassSet cs;
        cs.mcID = d.id;
        cs.mstrName = d.name;
        cs.miClass = d.cls;
        cs.miMode = d.mode;
        area.mGroups.back().mSets.push_back(cs);
    }
    QByteArray xml = writeClassDict(dict);
    const int rev = touch_.count("classdict.xml") ? touch_.at("classdict.xml") : 0;
    // A touched dictionary gets a revision comment, so its content and checksum change.
    if (rev) xml += "<!-- revision " + QByteArray::number(rev) + " -->\n";
    return xml;
}

QByteArray Market::buildFinance() const
{
    std::vector<TBASIC_FINANCE> recs;
    const QDate today = this->today();
    // The latest quarter end at least a month back, and the one before it.
    QDate q(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1);
    q = q.addDays(-1);
    if (q.daysTo(today) < 30) q = QDate(q.year(), ((q.month() - 1) / 3) * 3 + 1, 1).addDays(-1);
    const QDate prevQ = QDate(q.year(), ((q.month() - 1) / 3) * 3 + 1, 1).addDays(-1);
    const int rev = touch_.count("full.FIN") ? touch_.at("full.FIN") : 0;
    for (const Security& s : secs_) {
        if (s.type != ctSTOCK) continue;
        for (int k = 0; k < 2; ++k) {
            const QDate rep = k == 0 ? q : prevQ;
            // Seeded by the report date, so a report keeps its figures across days.
            Rng r(hashOf(s.seed, uint64_t(rep.toJulianDay()), 0xF1F1));
            TBASIC_FINANCE f;
            cache::setFinanceFullCode(f, QString::fromLatin1(s.fullCode()));
            f.m_tRepTime = yyyymmdd(rep);
            f.m_tPubTime = yyyymmdd(rep.addDays(25));
            f.m_tFloatTime = yyyymmdd(rep);
            const double price = s.basePrice / 100.0;
            const double quarters = double(((rep.month() - 1) / 3) + 1);
            // One stock in sixteen is priced far above its earnings, another
            // far above its assets (the screener's widest bands); the draws
            // stay the same for every stock.
            const uint64_t spread = hashOf(s.seed, 0x5C2E) % 16;
            // Stocks flagged st get a PE of -30, so their earnings per share are negative.
            double pe = s.st ? -30 : r.uniform(8, 60);
            if (spread == 0 && !s.st) pe = 110 + pe * 3;
            const double shares = double(s.totalShares) * s.volUnit / 10000.0;   // 万股
            // Earnings per share cover the quarters elapsed in the year: a June report carries
            // half the annual figure.
            f.m_fEarnPS = float(price / pe * quarters / 4.0);
            const double pb = r.uniform(0.8, 6.0);
            f.m_fAssetPS = float(price / (spread == 1 ? pb + 9.5 : pb));
            f.m_fRONA = float(f.m_fEarnPS / f.m_fAssetPS * 100.0f);
            f.m_fCashPS = float(r.uniform(-0.5, 1.5));
            f.m_fAccuFundPS = float(r.uniform(0.2, 3.0));
            f.m_fUnapproProfitPS = float(r.uniform(0.1, 4.0));
            f.m_fRateOnEquity = f.m_fRONA;
            f.m_fProfitInc = float(r.uniform(-40, 80));
            f.m_fIncomeInc = float(r.uniform(-20, 50));
            f.m_fGrossProfit = float(r.uniform(5, 60));
            f.m_fAdjAssetPS = f.m_fAssetPS;
            const double equity = double(f.m_fAssetPS) * shares * 10.0;          // 千元
            f.m_fAllDebet = float(equity * r.uniform(0.3, 2.0));
            f.m_fAsset = float(equity + f.m_fAllDebet);
            f.m_fFloatAsset = float(f.m_fAsset * r.uniform(0.3, 0.7));
            f.m_fFixedAsset = float(f.m_fAsset * r.uniform(0.1, 0.4));
            f.m_fIntAsset = float(f.m_fAsset * r.uniform(0.01, 0.08));
            f.m_fFloatDebet = float(f.m_fAllDebet * r.uniform(0.4, 0.9));
            f.m_fLongDebet = f.m_fAllDebet - f.m_fFloatDebet;
            f.m_fHoderEquity = float(equity);
            f.m_fCapitalFund = float(double(f.m_fAccuFundPS) * shares * 10.0);
            f.m_fNetProfit = float(double(f.m_fEarnPS) * shares * 10.0);
            f.m_fAllProfit = float(f.m_fNetProfit * r.uniform(1.1, 1.35));
            f.m_fMainIncome = float(std::fabs(f.m_fNetProfit) * r.uniform(4, 20) + 1000);
            f.m_fMainProfit = float(f.m_fMainIncome * r.uniform(0.1, 0.5));
            f.m_fTradeProfit = float(f.m_fAllProfit * r.uniform(0.7, 0.95));
            f.m_fInvestProfit = float(f.m_fAllProfit * r.uniform(0.0, 0.15));
            f.m_fOtherBalance = float(r.uniform(-500, 500));
            f.m_fUnapproProfit = float(double(f.m_fUnapproProfitPS) * shares * 10.0);
            f.m_fCashInc = float(r.uniform(-1e5, 1e5));
            f.m_fTotalShare = float(shares);
            f.m_fAShare = float(double(s.floatShares) * s.volUnit / 10000.0);
            f.m_fNoRestrictShare = f.m_fAShare;
            f.m_fRestrictShare = f.m_fTotalShare - f.m_fAShare;
            f.m_fNationShare = float(f.m_fRestrictShare * 0.4);
            f.m_fDomestCorpShare = float(f.m_fRestrictShare * 0.6);
            // Each touch nudges the latest report's cash per share by 0.001, so the content and
            // checksum change.
            if (k == 0 && rev) f.m_fCashPS += float(rev) * 0.001f;
            recs.push_back(f);
        }
    }
    return cache::writeFinanceFile(recs);
}

QByteArray Market::buildPower() const
{
    QList<cache::PowerSecurity> list;
    const int today = todayIndex();
    for (const Security& s : secs_) {
        const auto& ev = powers_[size_t(s.gid)];
        if (ev.empty()) continue;
        cache::PowerSecurity ps;
        ps.prefix = exchangePrefix(s.exc);
        ps.code = s.code;
        for (const PowerEvent& e : ev) {
            // Events are listed up to today.
            if (e.day > today) continue;
            TPower p;
            p.mDate = wire::wireTimeToDateTime(dayBarTime(days_[size_t(e.day)]));
            p.msGive = e.give;
            p.msPei = e.pei;
            p.msPeiPrice = e.peiPrice;
            p.msProfit = e.profit;
            ps.powers.push_back(p);
        }
        if (!ps.powers.empty()) list.push_back(ps);
    }
    const int rev = touch_.count("full.PWR") ? touch_.at("full.PWR") : 0;
    if (rev) {
        // A revision re-states the first security's events once more: the
        // reader replaces that security's list, so the data stay the same.
        if (!list.isEmpty()) for (int i = 0; i < rev; ++i) list.push_back(list.front());
    }
    return cache::writePowerFile(list);
}

QByteArray Market::buildRoll() const
{
    QString text;
    const QDate d = today();
    text += QStringLiteral("%1 演示行情：本数据由演示服务器生成，不构成投资建议。\n").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
    text += QStringLiteral("沪深两市共%1只证券，指数与板块实时计算。\n").arg(secs_.size());
    const int rev = touch_.count("rollinfo.txt") ? touch_.at("rollinfo.txt") : 0;
    if (rev) text += QStringLiteral("更新第%1次。\n").arg(rev);
    return text.toUtf8();
}

void Market::buildFiles()
{
    // The class dictionary and the market base use the 16-bit checksum; the other files use the
    // 32-bit one.
    classDict_.content = buildClassDict();
    classDict_.crc = crc16(classDict_.content);

    QList<TExcInfo> exchanges;
    for (int e = 0; e < kExcCount; ++e) {
        TExcInfo x;
        x.miExc = e;
        x.mwPrefix = exchangePrefix(e);
        x.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt | kMarketAttr240Min;
        // Plates get no book levels; others get the five that addBook fills.
        x.mbyDynaBSNum = e == kExcPlate ? 0 : 5;
        TTradeTime tt;
        tt.mFrags = {{930, 1130}, {1300, 1500}};
        x.mpTradeTime = {tt};
        exchanges.push_back(x);
    }
    marketBase_.content = cache::writeMarketBase(exchanges);
    marketBase_.crc = crc16(marketBase_.content);

    const uint32_t date = yyyymmdd(today());
    for (int e = 0; e < kExcCount; ++e) {
        QList<TCODE_RECORD> entries;
        for (int g : byExc_[size_t(e)]) {
            const Security& s = secs_[size_t(g)];
            TCODE_RECORD c;
            c.m_code = s.code;
            c.m_name = s.name.toUtf8();
            c.m_pinyin = s.pinyin;
            c.m_type = s.type;
            c.m_prec = s.prec;
            c.m_volUnit = s.volUnit;
            // Indices report zero shares.
            c.m_floatShares = s.type == ctINDEX ? 0 : s.floatShares;
            c.m_totalShares = s.type == ctINDEX ? 0 : s.totalShares;
            c.m_lastClose = s.lastClose;
            c.m_upLimit = s.upLimit;
            c.m_downLimit = s.downLimit;
            c.m_timeSet = 0;
            c.m_close7 = s.close7;
            c.m_close30 = s.close30;
            c.m_close365 = s.close365;
            entries.push_back(c);
        }
        GeneratedFile& f = codeTables_[size_t(e)];
        f.content = cache::writeCodeTable(entries);
        QByteArray forCrc = f.content;
        // The code tables' checksum also covers the date's raw bytes, and round_ when nonzero, so
        // it changes each day and each round even when the content does not.
        forCrc.append(reinterpret_cast<const char*>(&date), 4);
        if (round_) forCrc.append(reinterpret_cast<const char*>(&round_), 4);
        f.crc = crc32(forCrc);
        f.version = date;
    }
    finance_.content = buildFinance();
    finance_.crc = crc32(finance_.content);
    // File versions start at 1 and rise with each touch.
    finance_.version = 1 + uint32_t(touch_.count("full.FIN") ? touch_.at("full.FIN") : 0);
    power_.content = buildPower();
    power_.crc = crc32(power_.content);
    power_.version = 1 + uint32_t(touch_.count("full.PWR") ? touch_.at("full.PWR") : 0);
    roll_.content = buildRoll();
    roll_.crc = crc32(roll_.content);
    roll_.version = 1 + uint32_t(touch_.count("rollinfo.txt") ? touch_.at("rollinfo.txt") : 0);
}

const GeneratedFile* Market::fileByName(const QString& name) const
{
    // Names match case-insensitively; only these three generated files are served by name.
    if (name.compare(QLatin1String("full.FIN"), Qt::CaseInsensitive) == 0) return &finance_;
    if (name.compare(QLatin1String("full.PWR"), Qt::CaseInsensitive) == 0) return &power_;
    if (name.compare(QLatin1String("rollinfo.txt"), Qt::CaseInsensitive) == 0) return &roll_;
    return nullptr;
}

bool Market::touchFile(const QString& name)
{
    static const char* known[] = {"classdict.xml", "full.FIN", "full.PWR", "rollinfo.txt"};
    for (const char* k : known) {
        // Unlike fileByName, the match is case-sensitive. A known name bumps its revision and
        // rebuilds every file.
        if (name == QLatin1String(k)) {
            ++touch_[k];
            buildFiles();
            return true;
        }
    }
    return false;
}

}  // namespace demo
