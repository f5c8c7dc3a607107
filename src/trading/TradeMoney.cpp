/*
 * Converts yuan to 0.0001 yuan units, both from binary values (by rounding) and from typed decimal
 * text (digit by digit), and refuses anything negative, malformed or above the largest order
 * price.
 */
#include "TradeMoney.h"

#include <cmath>

namespace trading {

int64_t priceToUnits(double yuan)
{
    if (!std::isfinite(yuan) || yuan < 0) return -1;
    // Rounding rather than truncating makes 3.33 give 33300.
    const double u = std::round(yuan * double(kUnitsPerYuan));
    return u > double(kMaxPriceUnits) ? -1 : int64_t(u);
}

bool parsePriceUnits(QStringView text, int64_t* units)
{
    text = text.trimmed();
    int64_t whole = 0, frac = 0;
    int decimals = 0, digits = 0;
    bool point = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('.')) {
            if (point) return false;
            point = true;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
        const int d = ch.unicode() - '0';
        ++digits;
        if (point) {
            if (++decimals > 4) return false;
            frac = frac * 10 + d;
        } else {
            whole = whole * 10 + d;
            // Checked per digit, so the integer part is refused before whole × kUnitsPerYuan could
            // overflow.
            if (whole > kMaxPriceUnits) return false;
        }
    }
    if (digits == 0) return false;
    // Pads the decimals to four places: ".5" gives 5000 units, and "5." gives 50000. A lone "."
    // has no digits and is refused.
    for (int i = decimals; i < 4; ++i) frac *= 10;
    const int64_t u = whole * kUnitsPerYuan + frac;
    if (u > kMaxPriceUnits) return false;
    *units = u;
    return true;
}

}  // namespace trading
