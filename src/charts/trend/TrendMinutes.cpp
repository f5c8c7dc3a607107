#include "charts/trend/TrendMinutes.h"

#include "model/Commodity.h"

#include <cmath>

namespace trend {

int gridLineCount(TFrameStyle style, int height)
{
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
    if (tt.mFrags.empty() || days <= 0 || cs <= 0) return marks;
    const int total = tradeMinutes(tt);
    for (int d = 0; d < days; ++d) {
        int start = 0;
        for (const TTimeFrag& f : tt.mFrags) {
            const int end = start + fragMinutes(f);
            for (int b = start; b < end; b += cs)
                marks.push_back({uint8_t(d), uint16_t(minuteToClock(tt, b)), b + d * (total + 1), 0, false});
            marks.push_back({uint8_t(d), uint16_t(minuteToClock(tt, end)), end + d * (total + 1), 0, true});
            start = end;
        }
    }
    return marks;
}

double minuteWidth(int trendWidth, int totalMins, int days, bool showAuction, int auctionMins)
{
    const int n = showAuction ? (totalMins + 1) * days + auctionMins : (totalMins + 1) * days - 1;
    const int usable = trendWidth - 1;
    if (n <= 0 || usable <= 0) return 0;
    return double(usable) / n;
}

QString ratioText(double ratio)
{
    const double a = std::fabs(ratio);
    if (std::fabs(a - 100.0) < 1e-6) return QStringLiteral("100%");
    return QString::asprintf("%0.2f%%", a);
}

int firstShownDay(const TCommodity& c)
{
    const int count = qMin(c.miTimeCount, int(c.MinTimes.size()));
    const int from = qMax(0, count - qMax(c.miMinDays, 1));
    for (int d = count - 1; d >= from; --d)
        if (c.MinTimes[size_t(d)] == 0) return d + 1;
    return from;
}

}  // namespace trend
