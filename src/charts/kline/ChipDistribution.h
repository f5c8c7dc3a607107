// Chip distribution (筹码分布): at which prices the float shares were bought,
// estimated from the bars up to an end bar and their turnover. Each bar lays
// a triangle of weight from its low to its high with the peak at its average
// price; the turnover of every later bar removes that share of the older
// chips. The result is a 4000-bucket grid over the window's price range, the
// 5/15/50/85/95 % levels, and the figures of the chip tab.
//
// The decay is kept as one running factor P = Π(1 − rate): a bar's weights
// are divided by P instead of multiplying all older weights, so that a bar
// touches only its own buckets. The rate is kept below 1 and the weights are
// brought back to scale whenever P grows small, so that neither a turnover of
// 100 % or more nor a long window breaks the figures.
#pragma once

#include "model/CommodityRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TCommodity;

// Bucket indexes at 5 %, 15 %, 50 %, 85 % and 95 % of the total; −1 until found.
using TCBAry = std::array<int, 5>;

// One distribution.
struct TYDCM {
    std::vector<double> mpaCB;        // weight per bucket
    int miInDays = 0;                 // 0: the whole distribution
    int miCurIdx = 0;                 // bars below this index are used
    uint32_t mclUp = 0xFF0000;        // TColor of lines above the close (blue)
    uint32_t mclDown = 0x0000FF;      // at or below the close (red)
    bool mbRgn = false;
    bool mbVisible = true;
    TCBAry maPO{-1, -1, -1, -1, -1};
    double msNowHSNum = 0;            // total of all weights added
};

namespace chip {

// What the chip drawer reads from the K-line view at the moment it draws.
struct TViewData {
    TCommodity* mCommodity = nullptr;     // the view's security
    const TKLineInfo* mBars = nullptr;    // its adjusted bars
    int miCount = 0;
    double msVMax = 0, msVMin = 0;        // highest high, lowest low of the drawn bars
    int miMainHeight = 0;                 // height of the main pane's centre area
    bool mbIntraday = false;              // the period is shorter than a day
};

constexpr int kBuckets = 4000;
constexpr int kWindow = 1500;
// Highest turnover rate a bar counts with: the chips older than a bar with a
// turnover of 100 % or more are almost, not entirely, replaced.
constexpr double kMaxRate = 0.999;

// What the computation reads.
struct TInput {
    const TKLineInfo* mBars = nullptr;   // the adjusted bars
    int miCount = 0;
    int miEnd = 0;                       // exclusive end bar (clamped to the count)
    int64_t mi64FloatIssued = 0;
    double msVMin = 0, msVMax = 0;       // price range of the bars visible in the main pane
};

struct TResult {
    bool mbExists = false;               // false: no distribution (labels and date only)
    TYDCM mRec;
    double msHigh = 0, msLow = 0;        // price range of the buckets
    double msDP = 0;                     // price step of one bucket
    double msMaxCB = -1;                 // largest weight within the visible range
    std::array<double, 5> maVals{};      // prices at the five levels
    int miEnd = 0;                       // the end bar used (clamped)
};

TResult Compute(const TInput& AIn);
// Share of the chips (percent) at or below APrice; none when there is no
// distribution.
std::optional<double> ProfitRatio(const TResult& AResult, double APrice);

// The eight rows of the figures block: label, value text and TColor.
struct TFigureRow {
    QString mstrLabel;
    QString mstrValue;
    uint32_t mColor = 0xC0C0C0;
};
// AEndTime / AEndClose: time and close of bar miEnd − 1; ACur the cursor
// price; AIntraday: the period is shorter than a day.
std::array<TFigureRow, 8> Figures(const TResult& AResult, TDateTime AEndTime, double AEndClose, double ACur,
                                  bool AIntraday, bool AHasEnd);

}  // namespace chip
