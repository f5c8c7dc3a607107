// Money of simulated trading: prices and amounts travel in units of 0.0001
// yuan. A price typed or shown in yuan is turned into units by reading its
// decimal text (or rounding a binary value), never by truncating
// price × 10000, which is 33299.99… for 3.33.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace trading {

constexpr int64_t kUnitsPerYuan = 10000;
// The largest price an order can carry: 99999.9999 yuan.
constexpr int64_t kMaxPriceUnits = 999999999;

// Nearest units of a price in yuan; -1 for a negative, non-finite or too
// large value.
int64_t priceToUnits(double yuan);
// Units of a decimal text ("3.33", "12", ".5", "99999.9999"); false for
// anything else, for more than four decimals and for values above the
// largest price.
bool parsePriceUnits(QStringView text, int64_t* units);
// Yuan of a number of units, for display and totals.
inline double unitsToYuan(int64_t units) { return double(units) / double(kUnitsPerYuan); }

}  // namespace trading
