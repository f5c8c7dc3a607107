/*
 * Orders a list of security ids by one quote or finance field. keyOf turns a security's integer
 * quote and security records into a double for the field, or into no value. sortMembers sorts by
 * that key, or by code or name, and puts securities that have no usable key after the rest.
 * SortCache keeps each sorted result per list key, field and direction until the market's
 * generation changes, so later calls in the same generation return the stored vector.
 */
#include "Sorting.h"

#include "Market.h"

#include "model/CommodityTypes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace demo {

namespace {

// Field ids of the list fields the server sorts by.
enum : uint8_t {
    // These values are the network ids themselves; the ids left out (9, 31, 32 and others) are not
    // sortable and take the default branches below.
    fName = 1, fCode = 2, fXJ = 3, fZhangFu = 4, fZhangDie = 5, fZLJLR = 6, f5DayZF = 7, f20DayZF = 8,
    fZhangSu = 10, fXS = 11, fZongShou = 12, fLB = 13, fHSL = 14, fZE = 15, fZuoShou = 16, fJK = 17,
    fZG = 18, fZuiDi = 19, fJJ = 20, fZhenFu = 21, fWBuyJ = 22, fWSellJ = 23, fNP = 24, fWP = 25,
    fNWB = 26, fWC = 27, fWB = 28, fZGB = 29, fLTGB = 30, fLTBL = 33, fZSZ = 36, fLTSZ = 37,
    fZDFB = 61, fGPS = 62, fBuy1L = 68, fSell1L = 69,
};

// Returns the sort key of one security for field f, or nullopt when the field has no meaningful
// value yet, such as no trade, no reference price or no shares. fName and fCode return nullopt
// here because sortMembers compares them as strings.
std::optional<double> keyOf(const Market& mk, int gid, uint8_t f)
{
    const Security& s = mk.securities()[size_t(gid)];
    const Quote& q = mk.quote(gid);
    // Prices are integers scaled by 10^prec: with prec 2, a stored 1234 reads as 12.34.
    const double scale = std::pow(10.0, s.prec);
    const double last = q.last / scale, lc = s.lastClose / scale;
    // A zero last price means nothing has traded yet; price-based keys then return nullopt.
    const bool hasPrice = q.last > 0;
    // Percent change against a reference price: last 11.00 against ref 10.00 gives (11 - 10) * 100
    // / 10 = 10.
    auto pct = [&](double ref) -> std::optional<double> {
        if (!hasPrice || ref <= 0) return std::nullopt;
        return (last - ref) * 100.0 / ref;
    };
    switch (f) {
    case fXJ: return hasPrice ? std::optional<double>(last) : std::nullopt;
    case fZhangFu: return pct(lc);
    case fZhangDie: return hasPrice ? std::optional<double>(last - lc) : std::nullopt;
    // The difference of the two ratios at index 1 is counted in thousandths of the total amount:
    // 600 against 400 gives 200 * 0.001, so 0.2 of the amount. This key always has a value.
    case fZLJLR: {
        TSTKDayStat st = mk.dayStat(gid, 0);
        return (int(st.mBuyOrderRatios[1]) - int(st.mSellOrderRatios[1])) * 0.001 * double(st.mi64TotalAmt);
    }
    // The reference prices come from the close7 and close30 records, in the same scale as the
    // other prices.
    case f5DayZF: return pct(s.close7 / scale);
    case f20DayZF: return pct(s.close30 / scale);
    // Uses the raw integer prices and gives a ratio, not a percent: last 1010 against price5 1000
    // gives 0.01.
    case fZhangSu: return hasPrice && q.price5 ? std::optional<double>((double(q.last) - q.price5) / q.price5) : std::nullopt;
    case fXS: return double(q.lastVolume);
    case fZongShou: return double(q.volume);
    case fLB: return double(mk.dynaRecord(gid).m_volRatio);
    // Volume over float shares, as a ratio; no float shares gives nullopt instead of a division by
    // zero.
    case fHSL: return s.floatShares > 0 ? std::optional<double>(double(q.volume) / double(s.floatShares)) : std::nullopt;
    case fZE: return double(q.amount);
    case fZuoShou: return lc;
    case fJK: return q.open ? std::optional<double>(q.open / scale) : std::nullopt;
    case fZG: return q.high ? std::optional<double>(q.high / scale) : std::nullopt;
    case fZuiDi: return q.low && q.volume ? std::optional<double>(q.low / scale) : std::nullopt;
    // Amount over volume counted in volUnit units; nullopt before the first trade.
    case fJJ: return q.volume > 0 ? std::optional<double>(double(q.amount) / (double(q.volume) * s.volUnit)) : std::nullopt;
    // High minus low as a percent of the last close: 10.50 - 9.90 against 10.00 gives 6.
    case fZhenFu: return hasPrice && lc > 0 ? std::optional<double>((q.high - q.low) / scale * 100.0 / lc) : std::nullopt;
    case fWBuyJ: return q.bidPrice[0] ? std::optional<double>(q.bidPrice[0] / scale) : std::nullopt;
    case fWSellJ: return q.askPrice[0] ? std::optional<double>(q.askPrice[0] / scale) : std::nullopt;
    case fNP: return double(q.inner);
    case fWP: return double(q.volume - q.inner);
    // Only defined while volume exceeds inner, so the divisor is at least 1.
    case fNWB: return q.volume > q.inner ? std::optional<double>(double(q.inner) / double(q.volume - q.inner)) : std::nullopt;
    case fWC:
    // Both keys sum the volumes of five bid and five ask levels. fWC is their difference; fWB
    // divides that by their sum, giving a value from -1 to 1, and nullopt on an empty book.
    case fWB: {
        double b = 0, a = 0;
        for (int k = 0; k < 5; ++k) { b += q.bidVol[size_t(k)]; a += q.askVol[size_t(k)]; }
        if (f == fWC) return b - a;
        return b + a > 0 ? std::optional<double>((b - a) / (b + a)) : std::nullopt;
    }
    // Indexes have no share capital of their own, so both capital keys skip them.
    case fZGB: return s.totalShares > 0 && s.type != ctINDEX ? std::optional<double>(double(s.totalShares)) : std::nullopt;
    case fLTGB: return s.floatShares > 0 ? std::optional<double>(double(s.floatShares)) : std::nullopt;
    case fLTBL: return s.totalShares > 0 && s.type != ctINDEX ? std::optional<double>(double(s.floatShares) / double(s.totalShares)) : std::nullopt;
    // Indexes take their values from the dyna record; other securities use shares times volUnit
    // times price.
    case fZSZ:
    case fLTSZ: {
        if (s.type == ctINDEX) {
            TDYNA_RECORD d = mk.dynaRecord(gid);
            return double(f == fZSZ ? d.m_totalValue : d.m_floatValue);
        }
        // Before the first trade the last close stands in for the price, so the value is still
        // ranked.
        const double px = hasPrice ? last : lc;
        return double(f == fZSZ ? s.totalShares : s.floatShares) * s.volUnit * px;
    }
    case fZDFB: return s.type == ctINDEX ? std::optional<double>(double(q.rise)) : std::nullopt;
    case fGPS: return s.type == ctINDEX ? std::optional<double>(double(s.members.size())) : std::nullopt;
    case fBuy1L: return double(q.bidVol[0]);
    case fSell1L: return double(q.askVol[0]);
    // Any id not handled above, and any id not listed in isSortableField, has no key.
    default: return std::nullopt;
    }
}

}  // namespace

// Must list every id that sortMembers handles: a field added to keyOf but missing here is never
// sorted, and keyOf never sees it.
bool isSortableField(uint8_t f)
{
    switch (f) {
    case fName: case fCode: case fXJ: case fZhangFu: case fZhangDie: case fZLJLR: case f5DayZF: case f20DayZF:
    case fZhangSu: case fXS: case fZongShou: case fLB: case fHSL: case fZE: case fZuoShou: case fJK: case fZG:
    case fZuiDi: case fJJ: case fZhenFu: case fWBuyJ: case fWSellJ: case fNP: case fWP: case fNWB: case fWC:
    case fWB: case fZGB: case fLTGB: case fLTBL: case fZSZ: case fLTSZ: case fZDFB: case fGPS: case fBuy1L:
    case fSell1L:
        return true;
    default:
        return false;
    }
}

// Returns a new vector and never changes members; an unsortable field returns a copy in the set's
// own order.
std::vector<int> sortMembers(const Market& m, const std::vector<int>& members, uint8_t f, bool descending)
{
    if (!isSortableField(f)) return members;
    const auto& secs = m.securities();
    // Names and codes are compared as strings; stable_sort keeps equal entries in input order in
    // both directions.
    if (f == fName || f == fCode) {
        std::vector<int> v = members;
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) {
            const Security& x = secs[size_t(a)];
            const Security& y = secs[size_t(b)];
            const int c = f == fCode ? x.code.compare(y.code) : x.name.compare(y.name);
            return descending ? c > 0 : c < 0;
        });
        return v;
    }
    // pos is the index in members, used as the tie-breaker so that std::sort gives the same order
    // as a stable sort.
    struct Item { double key; int pos; int gid; };
    std::vector<Item> valued;
    std::vector<int> missing;
    valued.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        auto k = keyOf(m, members[i], f);
        // NaN and infinite keys join the missing ones, so every key that is compared is finite.
        if (k && std::isfinite(*k)) valued.push_back({*k, int(i), members[i]});
        else missing.push_back(members[i]);
    }
    // Equal keys keep input order even when descending: with keys A=5, B=5 descending the result
    // is A, B.
    std::sort(valued.begin(), valued.end(), [&](const Item& a, const Item& b) {
        if (a.key != b.key) return descending ? a.key > b.key : a.key < b.key;
        return a.pos < b.pos;
    });
    std::vector<int> out;
    out.reserve(members.size());
    for (const Item& it : valued) out.push_back(it.gid);
    // Missing members follow in input order in both directions: members A, B, C with keys 5, none,
    // 7 descending give C, A, B.
    out.insert(out.end(), missing.begin(), missing.end());
    return out;
}

// Members are not part of the cache key: within one market generation the caller must pass the
// same members for a listKey, or it gets the list stored by the first call. The returned reference
// stays valid until a later call clears the cache on a new generation.
const std::vector<int>& SortCache::sorted(const Market& m, uint64_t listKey, const std::vector<int>& members,
                                          uint8_t netId, bool descending)
{
    // A new market generation makes every stored order stale, so the whole cache is dropped at
    // once.
    if (generation_ != m.generation()) {
        cache_.clear();
        generation_ = m.generation();
    }
    // Unsortable ids collapse to field 0 and ascending, so every request that keeps the set's
    // order shares one entry.
    auto key = std::make_tuple(listKey, isSortableField(netId) ? netId : uint8_t(0), isSortableField(netId) && descending);
    auto it = cache_.find(key);
    // Sorted only on a miss; emplace on std::map does not move existing nodes, so references
    // returned earlier stay valid.
    if (it == cache_.end()) it = cache_.emplace(key, sortMembers(m, members, netId, descending)).first;
    return it->second;
}

}  // namespace demo
