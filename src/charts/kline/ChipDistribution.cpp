/*
 * Estimates, for the bars before an end bar, how the float is spread over prices. At most the last
 * kWindow bars are used. A first pass finds the window's price range and volume; a second lays
 * each bar's triangle into the buckets, scaled by the running decay factor. A final scan finds the
 * bucket at each of the five levels. ProfitRatio and Figures read only a TResult: the buckets,
 * their total msNowHSNum, msLow and msDP. They give nothing beyond labels and the date when
 * mbExists is false.
 */
#include "charts/kline/ChipDistribution.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace chip {

namespace {
// Below this the running factor is folded into the weights.
constexpr double kRenormBelow = 1e-100;
// The smallest price range (in cents) that still makes a grid, and the margin allowed above 100 %
// when a ratio is shown.
constexpr double kTiny = 1e-6;

int roundi(double v) { return int(std::lround(v)); }
}  // namespace

TResult Compute(const TInput& AIn)
{
    TResult r;
    // The end is clamped into 0 … count; a negative count gives 0 and an empty result.
    const int end = std::clamp(AIn.miEnd, 0, std::max(0, AIn.miCount));
    r.miEnd = end;
    r.mRec.miCurIdx = end;
    if (!AIn.mBars || end <= 0) return r;
    // Integer division by 100 before conversion, so a float below 100 shares gives lt < 1 and no
    // distribution.
    const double lt = double(AIn.mi64FloatIssued / 100);
    if (lt < 1) return r;

    // For example, end 2000 uses bars 500 … 1999, and end 800 uses bars 0 … 799.
    const int first = end >= kWindow ? end - kWindow : 0;
    double high = -1, low = 2147483648.0;
    int64_t volume = 0;
    for (int i = first; i < end; ++i) {
        const TKLineInfo& b = AIn.mBars[i];
        high = std::max(high, double(b.msHigh));
        low = std::min(low, double(b.msLow));
        volume += std::max<int64_t>(0, b.mi64Volume);
    }
    // A window without volume holds no chips.
    if (volume <= 0) return r;
    // The grid works in cents, so bar prices are multiplied by 100 before they are mapped to
    // buckets.
    const double hi = high * 100, lo = low * 100;
    if (hi - lo < kTiny) return r;
    r.msHigh = high;
    r.msLow = low;

    // For example, a low of 10.00 and a high of 12.00 give lo 1000 and hi 1200, k = 20 buckets per
    // cent, and msDP = 0.0005 per bucket.
    const double k = kBuckets / (hi - lo);
    r.msDP = (hi - lo) / kBuckets / 100;
    std::vector<double>& cb = r.mRec.mpaCB;
    cb.assign(kBuckets, 0.0);
    double total = 0, p = 1;
    for (int j = first; j < end; ++j) {
        const TKLineInfo& b = AIn.mBars[j];
        const double vol = double(std::max<int64_t>(0, b.mi64Volume));
        // Because lt is the float / 100, this is volume / float. A float of 1,000,000 and a volume
        // of 50,000 give 0.05. P takes in this bar's rate before its own weights are laid, so the
        // bar decays only the older chips.
        const double rate = std::clamp(vol / lt / 100, 0.0, kMaxRate);
        p *= 1 - rate;
        // Multiplying every weight and the total by p and restarting p at 1 keeps each weight / p
        // unchanged. Each step shrinks p by at least 0.001, so p is no smaller than 1e-103 here.
        if (p < kRenormBelow) {
            // Bring the weights to the scale of the factor and start it anew.
            for (double& w : cb) w *= p;
            total *= p;
            p = 1;
        }
        // A bar without volume still counted in the decay above, but adds no weight.
        if (vol <= 0) continue;
        const int hb = std::min(roundi((std::round(double(b.msHigh) * 100) - lo) * k), kBuckets - 1);
        const int lb = std::max(roundi((std::round(double(b.msLow) * 100) - lo) * k), 0);
        const int m = hb - lb + 1;
        // p can reach 0 only through underflow; such a bar and any bar with no average are left
        // out.
        if (m <= 0 || b.msAvg <= 0 || p <= 0) continue;
        const int a = roundi((double(b.msAvg) * 100 - lo) * k);
        if (a < lb || a > hb) continue;
        double added = 0;
        double* const out = cb.data();
        // With lb 10, a 13 and hb 15, m is 6 and both sides have n = 3, with w = vol / (9p). The
        // left side adds 0, w and 2w (3w); the right adds 3w, 2w and w (6w). Together that is vol
        // / p.
        if (lb < a) {
            const int n = a - lb;
            const double w = 2 * vol / m / n / p;
            for (int x = 0; x < n; ++x) out[lb + x] += x * w;
            added += w * (double(n) * (n - 1) / 2);
        }
        const int n = hb + 1 - a;
        const double w = 2 * vol / m / n / p;
        for (int x = 0; x < n; ++x) out[a + x] += (n - x) * w;
        added += w * (double(n) * (n + 1) / 2);
        // The total grows by what the weights grew by, so that the ratios
        // below stay within 0 ... 100 %.
        total += added;
    }
    // The total is on the same scale as the weights, including any rescaling above, which
    // ProfitRatio relies on.
    r.mRec.msNowHSNum = total;
    if (total <= 0) {
        cb.clear();
        return r;
    }
    r.mbExists = true;

    // Largest weight of the visible range.
    const int from = std::max(roundi((std::round(AIn.msVMin * 100) - lo) * k), 0);
    const int to = std::min(roundi((std::round(AIn.msVMax * 100) - lo) * k), kBuckets - 1);
    r.msMaxCB = -1;
    for (int x = from; x <= to; ++x) r.msMaxCB = std::max(r.msMaxCB, cb[size_t(x)]);

    static constexpr double kLevels[5] = {0.05, 0.15, 0.50, 0.85, 0.95};
    double run = 0;
    int next = 0;
    for (int x = 0; x < kBuckets && next < 5; ++x) {
        run += cb[size_t(x)];
        // A while loop, so one bucket can satisfy several levels at once. A level the running sum
        // never reaches keeps -1.
        while (next < 5 && run >= kLevels[next] * total) {
            r.mRec.maPO[size_t(next)] = x;
            ++next;
        }
    }
    // Bucket index back to price. With msDP 0.0005 and a low of 10, bucket 2000 gives 11.00.
    for (int i = 0; i < 5; ++i) r.maVals[size_t(i)] = r.mRec.maPO[size_t(i)] * r.msDP + r.msLow;
    return r;
}

std::optional<double> ProfitRatio(const TResult& R, double APrice)
{
    if (!R.mbExists || R.mRec.mpaCB.empty() || R.mRec.msNowHSNum <= 0 || R.msDP <= 0) return std::nullopt;
    // Prices outside the grid fall on the first or last bucket, and bucket b itself is included in
    // the sum.
    const int b = std::clamp(roundi((APrice - R.msLow) / R.msDP), 0, kBuckets - 1);
    double sum = 0;
    for (int x = 0; x <= b; ++x) sum += R.mRec.mpaCB[size_t(x)];
    return sum * 100 / R.mRec.msNowHSNum;
}

std::array<TFigureRow, 8> Figures(const TResult& R, TDateTime AEndTime, double AEndClose, double ACur,
                                  bool AIntraday, bool AHasEnd)
{
    std::array<TFigureRow, 8> rows;
    static const char* kLabels[8] = {"日期", "平均成本", "收盘获利", "光标获利盘", "90%成本", "集中度", "70%成本", "集中度"};
    for (int i = 0; i < 8; ++i) rows[size_t(i)].mstrLabel = QString::fromUtf8(kLabels[i]);
    if (AHasEnd) {
        const QDate d = dateOfDaySerial(AEndTime);
        if (AIntraday) {
            // The fraction of the day serial is the time of day. For example, a fraction of 0.5
            // gives 43200 seconds, shown as "12:00".
            const int secs = std::clamp(int(std::lround((AEndTime - std::floor(AEndTime)) * 86400)), 0, 86399);
            rows[0].mstrValue = d.toString(QStringLiteral("MM/dd")) + QStringLiteral(" ")
                                + QTime(0, 0).addSecs(secs).toString(QStringLiteral("hh:mm"));
        } else {
            rows[0].mstrValue = d.toString(QStringLiteral("yyyy/MM/dd"));
        }
    }
    // Without a distribution, only the labels and the date row (when AHasEnd) are filled.
    if (!R.mbExists) return rows;
    constexpr uint32_t kBlue = 0x5555FF, kYellow = 0x00FFFF;
    auto ratio = [&](double price) {
        const std::optional<double> v = ProfitRatio(R, price);
        if (!v) return QStringLiteral("--");
        // Rounding can push the sum slightly past the total; anything more than kTiny above 100 is
        // shown as 100.
        return QString::asprintf("%.2f%%", *v > 100 + kTiny ? 100.0 : *v);
    };
    // The average-cost row shows the price at the 50 % level.
    rows[1] = {rows[1].mstrLabel, QString::asprintf("%.3f", R.maVals[2]), kBlue};
    rows[2] = {rows[2].mstrLabel, ratio(AEndClose), kBlue};
    rows[3] = {rows[3].mstrLabel, ratio(ACur), kBlue};
    const double p5 = R.maVals[0], p15 = R.maVals[1], p85 = R.maVals[3], p95 = R.maVals[4];
    rows[4] = {rows[4].mstrLabel, QString::asprintf("%.3f-%.3f元", p5, p95), kYellow};
    // (p95 − p5) / (p95 + p5) in percent. For example, p5 10 and p95 12 give 2 / 22, shown as 9.09
    // %.
    rows[5] = {rows[5].mstrLabel,
               p5 + p95 <= kTiny ? QStringLiteral("----") : QString::asprintf("%.2f%%", (p95 - p5) * 100 / (p95 + p5)),
               kYellow};
    rows[6] = {rows[6].mstrLabel, QString::asprintf("%.3f-%.3f元", p15, p85), kYellow};
    // The 70 % concentration on the same scale as the 90 % one.
    rows[7] = {rows[7].mstrLabel,
               p5 + p95 <= kTiny || p15 + p85 <= kTiny ? QStringLiteral("----")
                                                        : QString::asprintf("%.2f%%", (p85 - p15) * 100 / (p85 + p15)),
               kYellow};
    return rows;
}

}  // namespace chip
