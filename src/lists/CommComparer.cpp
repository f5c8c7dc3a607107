/*
 * Orders lists of securities by one column. Each field belongs to a family, and the families are
 * tried in a fixed order: pinyin of the name or industry compared as bytes, the code compared
 * case-sensitively, a float quote or finance value, then a 64-bit integer count. A field in no
 * family compares equal. TCommComparer compares pairs directly, while SortCommList picks the
 * family once and sorts on keys taken once per security, falling back to the comparator otherwise.
 * Both sorts are stable, so equal keys keep their list order.
 */
#include "lists/CommComparer.h"

#include "lists/Pinyin.h"
#include "model/Commodity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

template <typename T>
int cmp(T l, T r)
{
    // Only operator< is used, so any strictly ordered type works; the result is always -1, 0 or 1.
    return l < r ? -1 : (r < l ? 1 : 0);
}

// NaN below every number, equal to another NaN.
int cmpFloat(float l, float r)
{
    const bool ln = std::isnan(l), rn = std::isnan(r);
    if (ln || rn) return ln == rn ? 0 : (ln ? -1 : 1);
    return cmp(l, r);
}

int cmpBytes(const QByteArray& l, const QByteArray& r)
{
    // The common prefix decides first; when it is equal, the shorter array sorts first, so "ab"
    // comes before "abc".
    const int c = std::memcmp(l.constData(), r.constData(), size_t(std::min(l.size(), r.size())));
    return c != 0 ? (c < 0 ? -1 : 1) : cmp(l.size(), r.size());
}

bool floatKey(TFieldID f, const TCommodity& c, float& v)
{
    // Returning false marks a field outside the float family. Callers use it both as a getter and
    // as a family test.
    switch (f) {
    case fidXJ: v = c.msNew(); return true;
    case fidZhangFu: v = c.msRisePercent(); return true;
    case fidZhangDie: v = c.msRise(); return true;
    case fidZLJLR: v = c.msInflow(); return true;
    case fid5DayZF: v = c.ms7DayRisePercent(); return true;
    case fid20DayZF: v = c.ms30DayRisePercent(); return true;
    case fidZhangSu: v = c.msRiseRate(); return true;
    case fidLB: v = c.msVolRate(); return true;
    case fidHSL: v = c.msTurnover(); return true;
    case fidZuoShou: v = c.msLastClose(); return true;
    case fidJK: v = c.msOpen(); return true;
    case fidZG: v = c.msHigh(); return true;
    case fidZuiDi: v = c.msLow(); return true;
    case fidJJ: v = c.msAvg(); return true;
    case fidZhenFu: v = c.msSwingPercent(); return true;
    case fidWBuyJ: v = c.mGetBuyPrice(0); return true;
    case fidWSellJ: v = c.mGetSellPrice(0); return true;
    case fidNWB: v = c.msInOutRate(); return true;
    case fidWB: v = c.msBuySellRate(); return true;
    case fidLTAG: v = c.msAShare(); return true;
    case fidLTBG: v = c.msBShare(); return true;
    case fidLTBL: v = c.msFloatPercent(); return true;
    case fidDTSYL: v = c.msPE(); return true;
    case fidSJL: v = c.msPB(); return true;
    case fidMGSY: v = c.msEarnPS(); return true;
    case fidMGJZC: v = c.msAssetPS(); return true;
    case fidLRZE: v = c.msAllProfit(); return true;
    case fidJLR: v = c.msNetProfit(); return true;
    case fidJLRZZL: v = c.msProfitInc(); return true;
    case fidZCZJ: v = c.msAsset(); return true;
    case fidLDZC: v = c.msFloatAsset(); return true;
    case fidGDZC: v = c.msFixedAsset(); return true;
    case fidWXZC: v = c.msIntAsset(); return true;
    case fidZYYWSR: v = c.msMainIncome(); return true;
    case fidZYLRL: v = c.msMainProfitRate(); return true;
    case fidZJCSYL: v = c.msRONA(); return true;
    case fidZCFZBL: v = c.msAssetDebetRate(); return true;
    case fidFZHJ: v = c.msAllDebet(); return true;
    case fidGDQYHJ: v = c.msHolderEquity(); return true;
    case fidGJJ: v = c.msCapitalFund(); return true;
    case fidMGGJJ: v = c.msAccuFundPS(); return true;
    case fidTZSYZB: v = c.msIPIA(); return true;
    default: return false;
    }
}

bool intKey(TFieldID f, const TCommodity& c, int64_t& v)
{
    // Same contract as floatKey for integer fields, read as 64 bits so volumes and amounts keep
    // their range.
    switch (f) {
    case fidXS: v = c.mi64NewVol(); return true;
    case fidZongShou: v = c.mi64Volume(); return true;
    case fidZE: v = c.mi64Amount(); return true;
    case fidNP: v = c.mi64InnerVol(); return true;
    case fidWP: v = c.mi64OuterVol(); return true;
    case fidZGB: v = c.mi64TotalIssued(); return true;
    case fidLTGB: v = c.mi64FloatIssued(); return true;
    case fidZSZ: v = c.mi64TotalValue(); return true;
    case fidLTSZ: v = c.mi64FloatValue(); return true;
    case fidWC: v = c.mnBuySellDiff(); return true;
    case fidTag: v = c.Tag(); return true;
    default: return false;
    }
}

bool isPinyinField(TFieldID f) { return f == fidName || f == fidSSHY; }

QByteArray pinyinKey(TFieldID f, const TCommodity& c)
{
    // The key is a byte array, so names are compared byte by byte through cmpBytes, not in locale
    // order.
    return PinyinOf(f == fidName ? QStringView(c.mstrName()) : QStringView(c.mstrIndustry()), kPinyinSortFlags);
}

}  // namespace

TSortType NextSortType(TSortType ACurrent, bool ASameColumn)
{
    // A newly chosen column always starts descending. Choosing the same column again steps to the
    // next of the three sort types by enum value, wrapping after the third.
    if (!ASameColumn) return stDescend;
    return TSortType((int(ACurrent) + 1) % 3);
}

int TCommComparer::RawCompare(TFieldID AField, const TCommodity& ALeft, const TCommodity& ARight)
{
    // The families are tried in this order, and both sides must give a key; otherwise the result
    // is 0.
    if (isPinyinField(AField)) return cmpBytes(pinyinKey(AField, ALeft), pinyinKey(AField, ARight));
    if (AField == fidCode) {
        const int c = QStringView(ALeft.mstrCode()).compare(QStringView(ARight.mstrCode()), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    float lf, rf;
    if (floatKey(AField, ALeft, lf) && floatKey(AField, ARight, rf)) return cmpFloat(lf, rf);
    int64_t li, ri;
    if (intKey(AField, ALeft, li) && intKey(AField, ARight, ri)) return cmp(li, ri);
    return 0;
}

int TCommComparer::Compare(const TCommodity* Left, const TCommodity* Right) const
{
    // This also covers two null pointers.
    if (Left == Right) return 0;
    // A missing entry sorts as the smallest key.
    const int a = !Left || !Right ? (Left ? 1 : -1) : RawCompare(meSortField, *Left, *Right);
    // Descending negates the whole result, including the one for a missing entry.
    return meSortType == stDescend ? -a : a;
}

namespace {

// Each key is taken once per security, not once per comparison; a missing
// entry sorts as the smallest key.
template <typename Key, typename KeyOf, typename Cmp>
void keyedSort(QList<TCommodity*>& list, bool descend, KeyOf keyOf, Cmp compare)
{
    struct Keyed {
        Key key;
        TCommodity* c;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(list.size()));
    // Null entries get a default key that is never compared, since the comparator checks the
    // pointers first.
    for (TCommodity* c : list) keyed.push_back({c ? keyOf(*c) : Key{}, c});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& l, const Keyed& r) {
        const int a = !l.c || !r.c ? (l.c ? 1 : (r.c ? -1 : 0)) : compare(l.key, r.key);
        // A strict greater-than for descending keeps a strict weak order, so equal keys stay in
        // list order. Missing entries go first when ascending and last when descending.
        return descend ? a > 0 : a < 0;
    });
    // The sorted pointers are written back in place; the count never changes.
    for (qsizetype i = 0; i < list.size(); ++i) list[i] = keyed[size_t(i)].c;
}

}  // namespace

void SortCommList(TFieldID eSortField, TSortType eSortType, QList<TCommodity*>& AList)
{
    // The XH column, no sort, or fewer than two entries leave the list as it is.
    if (eSortField == fidXH || eSortType == stNoSort || AList.size() < 2) return;
    const bool descend = eSortType == stDescend;
    float f;
    int64_t n;
    // The family of the field, asked of any security of the list.
    const auto first = std::find_if(AList.cbegin(), AList.cend(), [](const TCommodity* c) { return c != nullptr; });
    if (first == AList.cend()) return;
    const TCommodity& probe = **first;
    if (isPinyinField(eSortField)) {
        keyedSort<QByteArray>(AList, descend, [eSortField](const TCommodity& c) { return pinyinKey(eSortField, c); },
                              cmpBytes);
    } else if (floatKey(eSortField, probe, f)) {
        keyedSort<float>(AList, descend, [eSortField](const TCommodity& c) {
            float v = 0;
            floatKey(eSortField, c, v);
            return v;
        }, cmpFloat);
    } else if (intKey(eSortField, probe, n)) {
        keyedSort<int64_t>(AList, descend, [eSortField](const TCommodity& c) {
            int64_t v = 0;
            intKey(eSortField, c, v);
            return v;
        }, [](int64_t l, int64_t r) { return cmp(l, r); });
    } else {
        // The code field and fields of no family use the comparator, which reads the keys on every
        // comparison.
        std::stable_sort(AList.begin(), AList.end(), TCommComparer(eSortField, eSortType));
    }
}
