/*
 * Implements the minute geometry of the trend chart and the merge of a live quote into a
 * security's minute array. The geometry functions only read a TTradeTime and sizes, and return
 * counts, marks, widths or text. mergeQuote is the only writer. It finds today's row in MinAry
 * from miTimeCount, fills any gap up to the quote's slot, rewrites that slot, and raises miMinNum
 * so the next quote continues from there.
 */
#include "charts/trend/TrendMinutes.h"

#include "model/Commodity.h"

#include <algorithm>
#include <cmath>

namespace trend {

int gridLineCount(TFrameStyle style, int height)
{
    // Small and history frames always get 3 lines, whatever their height; otherwise a height of
    // 250 gives 5 lines, 350 gives 7 and 500 gives 11.
    if (style == fsSmall || style == fsHistory) return 3;
    if (height <= 200) return 3;
    if (height <= 300) return 5;
    if (height <= 400) return 7;
    return 11;
}

int minuteToClock(const TTradeTime& tt, int point) { return clockOfSlot(tt, point); }

std::vector<TTimeMark> timeMarks(const TTradeTime& tt, int days, int cs)
{
    std::vector<TTimeMark> marks;
    // A zero or negative step would never advance the inner loop, so it returns no marks instead.
    if (tt.mFrags.empty() || days <= 0 || cs <= 0) return marks;
    const int total = tradeMinutes(tt);
    for (int d = 0; d < days; ++d) {
        int start = 0;
        for (const TTimeFrag& f : tt.mFrags) {
            const int end = start + fragMinutes(f);
            for (int b = start; b < end; b += cs)
                marks.push_back({uint8_t(d), uint16_t(minuteToClock(tt, b)), b + d * (total + 1), 0, false});
            // A fragment's end is flagged true; the next fragment's first mark falls on the same
            // point with the flag false.
            marks.push_back({uint8_t(d), uint16_t(minuteToClock(tt, end)), end + d * (total + 1), 0, true});
            start = end;
        }
    }
    return marks;
}

double minuteWidth(int trendWidth, int totalMins, int days, bool showAuction, int auctionMins)
{
    // A 240-minute single day without auction spans 241-1 = 240 intervals; with a 10-minute
    // auction it spans 241+10 = 251. With a width of 481 and no auction, each minute gets 480/240
    // = 2.0 px.
    const int n = showAuction ? (totalMins + 1) * days + auctionMins : (totalMins + 1) * days - 1;
    const int usable = trendWidth - 1;
    if (n <= 0 || usable <= 0) return 0;
    return double(usable) / n;
}

QString ratioText(double ratio)
{
    const double a = std::fabs(ratio);
    // A value such as -0.004 prints as "0.00%" with no minus sign.
    const QString sign = ratio < 0 && a >= 0.005 ? QStringLiteral("-") : QString();
    if (std::fabs(a - 100.0) < 1e-6) return sign + QStringLiteral("100%");
    return sign + QString::asprintf("%0.2f%%", a);
}

int firstShownDay(const TCommodity& c)
{
    const int count = qMin(c.miTimeCount, int(c.MinTimes.size()));
    // A miMinDays of zero or less counts as 1. For example, count 5 and miMinDays 3 give from = 2,
    // and the loop checks days 4, 3 and 2; if day 3 is dated zero, the result is 4.
    const int from = qMax(0, count - qMax(c.miMinDays, 1));
    for (int d = count - 1; d >= from; --d)
        if (c.MinTimes[size_t(d)] == 0) return d + 1;
    return from;
}

bool mergeQuote(TCommodity& c)
{
    const TTradeTime* tt = c.TradeTime();
    if (!tt || tt->mFrags.empty() || c.miTimeCount <= 0 || c.mbIsHalt()) return false;
    const double price = c.msNew();
    // NaN fails the first test as well, so it is rejected.
    if (!(price > 1e-6) || !std::isfinite(price)) return false;
    const int S = tradeSlots(*tt);
    const int row = c.miTimeCount - 1;
    // Every day must have a full row of S slots before today's row can be indexed.
    if (int(c.MinAry.size()) < c.miTimeCount * S) return false;
    const double t = c.mTime();
    if (!(t > 0) || !std::isfinite(t)) return false;
    const double day = std::floor(t);
    // MinTimes keeps a day-and-fraction time; only its whole-day part is compared with the quote's
    // day.
    if (row < int(c.MinTimes.size()) && c.MinTimes[size_t(row)] > 0 && std::floor(c.MinTimes[size_t(row)]) != day)
        return false;   // a new day: the trend is asked anew
    // A fraction of 0.4 of a day gives 34560 s, which is 09:36:00.
    const int secs = int(std::lround((t - day) * 86400.0));
    const int slot = slotOfTime(*tt, uint8_t(secs / 3600 % 24), uint8_t(secs / 60 % 60), uint8_t(secs % 60));
    if (slot < 0 || slot >= S) return false;
    const int base = row * S;
    // held counts the slots of today's row already filled. A quote for the last held slot rewrites
    // that slot; only earlier slots are refused.
    const int held = std::clamp(c.miMinNum - base, 0, S);
    if (slot < held - 1) return false;   // an older quote
    TMinInfo* m = c.MinAry.data() + base;
    TMinInfo prev;
    if (held > 0) {
        prev = m[held - 1];
    } else {
        prev.msPrice = c.msLastClose();
        prev.msAvgPrice = c.msLastClose();
    }
    // Skipped minutes repeat the previous one with zero per-minute fields. In an empty row the
    // cumulative totals are zeroed too, because the seed carries none.
    for (int i = held; i < slot; ++i) {
        m[i] = prev;
        m[i].mcNewVol = 0;
        m[i].mcNewAmount = 0;
        m[i].miNewOpenInterest = 0;
        if (held == 0) {
            m[i].mi64Volume = 0;
            m[i].mi64Amount = 0;
        }
    }
    // A copy from before the write, used for the return value.
    const TMinInfo before = m[slot];
    const TMinInfo* p = slot > 0 ? &m[slot - 1] : nullptr;
    TMinInfo& cur = m[slot];
    cur.msPrice = float(price);
    cur.mi64Volume = c.mi64Volume();
    cur.mi64Amount = c.mi64Amount();
    // The per-minute volume is the cumulative volume minus the previous slot's volume. A negative
    // difference becomes 0, and a very large one is capped at the uint32 maximum.
    cur.mcNewVol = uint32_t(std::clamp<int64_t>(c.mi64Volume() - (p ? p->mi64Volume : 0), 0, UINT32_MAX));
    cur.mcNewAmount = uint32_t(std::clamp<int64_t>(c.mi64Amount() - (p ? p->mi64Amount : 0), 0, UINT32_MAX));
    cur.mcOpenInterest = c.mcOpenInterest();
    cur.miNewOpenInterest = p ? int32_t(int64_t(c.mcOpenInterest()) - int64_t(p->mcOpenInterest)) : 0;
    const bool mainIdx = c.mstrFullCode() == QLatin1String("SH000001") || c.mstrFullCode() == QLatin1String("SZ399001");
    if (mainIdx) {
        // The companion line's value stays; a new minute repeats the last one.
        if (slot >= held) cur.msAvgPrice = p ? p->msAvgPrice : before.msAvgPrice;
    } else if (!c.HasMoveAvg() && !isIndexType(c.meCommType()) && c.mi64Volume() != 0 && c.mi64Amount() != 0
               && c.mwVolUnit() != 0) {
        // The average price is amount / (volume × volume unit).
        cur.msAvgPrice = float(double(c.mi64Amount()) / (double(c.mi64Volume()) * c.mwVolUnit()));
    } else {
        // This is a running mean over slots. For example, slot 2 with a previous average of 10.0
        // and a price of 10.3 gives (2·10.0+10.3)/3 = 10.1.
        cur.msAvgPrice = slot == 0 || !p ? float(price) : float((double(slot) * p->msAvgPrice + price) / double(slot + 1));
    }
    // An undated row takes the time of its first merged quote.
    if (held == 0 && row < int(c.MinTimes.size()) && c.MinTimes[size_t(row)] <= 0) c.MinTimes[size_t(row)] = t;
    // miMinNum only grows, so a rewrite of the last slot leaves it unchanged.
    c.miMinNum = std::max(c.miMinNum, base + slot + 1);
    return slot >= held || before.msPrice != cur.msPrice || before.mcNewVol != cur.mcNewVol
           || before.msAvgPrice != cur.msAvgPrice || before.mcOpenInterest != cur.mcOpenInterest;
}

}  // namespace trend
