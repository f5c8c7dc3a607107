// Interval statistics (区间统计) of a run of consecutive bars: start and end
// price, high, low, average, change, amplitude, volume, amount, turnover, and
// the change of a comparison security (the market index, the industry plate)
// over the same bars. Pure computation on the view's adjusted bars; a value
// whose denominator is not positive is missing ("--").
#pragma once

#include "model/CommodityRecords.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace istat {

struct TResult {
    double msStartPrice = 0;
    double msEndPrice = 0;
    double msHighPrice = 0;
    double msLowPrice = 0;
    double msAvgPrice = 0;
    double msUpDown = 0;
    std::optional<double> msUpDownRatio;    // missing when the start price is not positive
    std::optional<double> msSwingPercent;   // missing when the low is not positive
    int64_t mi64Volume = 0;
    int64_t mi64Amount = 0;
    double msTurnover = 0;                  // 0 without a total share count
};

// The bars AFirst ... ALast (absolute indexes into ABars, clamped; AFirst ≤
// ALast). The start price is the close of the bar before AFirst, or AFirst's
// open when it is the first bar.
TResult Calc(const std::vector<TKLineInfo>& ABars, int AFirst, int ALast, int64_t ATotalIssued);

// The change (percent) of a comparison security from the open of its bar at
// AFirstTime to the close of its bar at ALastTime, searching from its bar
// AFromIndex on. Day and longer bars (AByDate) match by calendar date, the
// intraday ones by exact time. Missing when either bar is not found or the
// open is not positive.
std::optional<double> CompareRatio(const std::vector<TKLineInfo>& ABars, int AFromIndex, TDateTime AFirstTime,
                                   TDateTime ALastTime, bool AByDate);

// The cell texts: "+1.25%" / "-0.50%" / "0.00%" or "--"; volumes and amounts in units.
QString SignedText(std::optional<double> AValue);
QString VolumeText(int64_t AVolume);
QString AmountText(int64_t AAmount);

// The end buttons: the new (first, last) for a move, or nothing when it is
// refused (first below 0, first = last, last beyond ALastDrawn).
enum TMove { mvStartLeft, mvStartRight, mvEndLeft, mvEndRight };
std::optional<std::pair<int, int>> Move(TMove AMove, int AFirst, int ALast, int ALastDrawn);

}  // namespace istat
