/*
 * Computes the statistics of a chosen run of bars, a comparison security's change over the same
 * bars, the texts of the result cells and the moves of the run's ends. Every function is
 * stateless. Calc and CompareRatio only read the bars they are given, and the text functions
 * format one value each.
 */
#include "charts/kline/IntervalStats.h"

#include <algorithm>
#include <cmath>

namespace istat {

namespace {
constexpr double kTiny = 1e-6;

bool sameBar(TDateTime a, TDateTime b, bool byDate)
{
    // Adds 1e-9 so that a serial a hair below midnight still counts as its own day.
    if (byDate) return std::floor(a + 1e-9) == std::floor(b + 1e-9);
    // Half a second, expressed in days.
    return std::abs(a - b) < 0.5 / 86400.0;   // within half a second
}
}  // namespace

TResult Calc(const std::vector<TKLineInfo>& ABars, int AFirst, int ALast, int64_t ATotalIssued)
{
    TResult r;
    const int n = int(ABars.size());
    if (n == 0) return r;
    const int first = std::clamp(AFirst, 0, n - 1);
    const int last = std::clamp(ALast, first, n - 1);
    r.msStartPrice = first > 0 ? ABars[size_t(first) - 1].msClose : ABars[size_t(first)].msOpen;
    r.msEndPrice = ABars[size_t(last)].msClose;
    // Both extremes start outside any price, so the first bar replaces them.
    double high = -2147483648.0, low = 2147483648.0, closes = 0;
    for (int i = first; i <= last; ++i) {
        const TKLineInfo& b = ABars[size_t(i)];
        high = std::max(high, double(b.msHigh));
        low = std::min(low, double(b.msLow));
        closes += b.msClose;
        r.mi64Volume += b.mi64Volume;
        r.mi64Amount += b.mi64Amount;
    }
    r.msHighPrice = high;
    r.msLowPrice = low;
    // The mean of the closes, not of the bars' average prices. After clamping the count is at
    // least one.
    r.msAvgPrice = closes / (last - first + 1);
    r.msUpDown = r.msEndPrice - r.msStartPrice;
    // Example: start 10 and end 11 give a change of 1 and a ratio of 10 percent.
    if (r.msStartPrice > kTiny) r.msUpDownRatio = r.msUpDown / r.msStartPrice * 100;
    // Example: high 12 and low 9.6 give (12 − 9.6) / 9.6 × 100 = 25 percent.
    if (low > kTiny) r.msSwingPercent = (high - low) / low * 100;
    if (ATotalIssued > 0) r.msTurnover = double(r.mi64Volume) / double(ATotalIssued) * 100;
    return r;
}

std::optional<double> CompareRatio(const std::vector<TKLineInfo>& ABars, int AFromIndex, TDateTime AFirstTime,
                                   TDateTime ALastTime, bool AByDate)
{
    const int n = int(ABars.size());
    int i = std::max(0, AFromIndex);
    while (i < n && !sameBar(ABars[size_t(i)].mTime, AFirstTime, AByDate)) ++i;
    if (i >= n) return std::nullopt;
    // The end search starts at the start bar, so the end bar is never before it and may be the
    // same bar.
    int j = i;
    while (j < n && !sameBar(ABars[size_t(j)].mTime, ALastTime, AByDate)) ++j;
    if (j >= n) return std::nullopt;
    const double open = ABars[size_t(i)].msOpen;
    if (open <= kTiny) return std::nullopt;
    return (ABars[size_t(j)].msClose - open) / open * 100;
}

QString SignedText(std::optional<double> AValue)
{
    if (!AValue) return QStringLiteral("--");
    const double v = *AValue;
    // The body takes the magnitude and the sign is prefixed separately. A value within 1e-6 of
    // zero gets no sign.
    const QString body = QString::asprintf("%.2f%%", std::abs(v));
    if (v > kTiny) return QStringLiteral("+") + body;
    if (v < -kTiny) return QStringLiteral("-") + body;
    return body;
}

QString VolumeText(int64_t v)
{
    // Example: 12,345,678 → "0.12亿", 5,000 → "0.50万", 999 → "999". Negative values fall through to
    // the plain number.
    if (v >= 10000000) return QString::asprintf("%.2f亿", double(v) / 100000000);
    if (v >= 1000) return QString::asprintf("%.2f万", double(v) / 10000);
    return QString::number(v);
}

QString AmountText(int64_t v)
{
    // Example: 150,000,000,000 → "0.15万亿". Smaller amounts use the volume units.
    if (v >= 100000000000LL) return QString::asprintf("%.2f万亿", double(v) / 1000000000000.0);
    return VolumeText(v);
}

std::optional<std::pair<int, int>> Move(TMove AMove, int AFirst, int ALast, int ALastDrawn)
{
    int first = AFirst, last = ALast;
    switch (AMove) {
    case mvStartLeft: --first; break;
    case mvStartRight: ++first; break;
    case mvEndLeft: --last; break;
    case mvEndRight: ++last; break;
    }
    // Example: first 3 and last 4 with mvStartRight give first = last, so the move is refused and
    // a run keeps at least two bars.
    if (first < 0 || first >= last || last > ALastDrawn) return std::nullopt;
    return std::make_pair(first, last);
}

}  // namespace istat
