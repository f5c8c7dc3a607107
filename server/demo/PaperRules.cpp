#include "PaperRules.h"

#include <algorithm>

namespace demo::paper {

int64_t priceStep(int prec)
{
    int64_t s = 1;
    for (int i = std::clamp(prec, 0, 4); i < 4; ++i) s *= 10;
    return s;
}

int64_t priceUnits(uint32_t scaled, int prec) { return int64_t(scaled) * priceStep(prec); }

Result checkOrder(const OrderCheck& c)
{
    // Prices above 99999.9999 yuan and quantities above a billion shares are
    // no orders of this market; they also keep every product in 64 bits.
    if (c.price <= 0 || c.price > 999999999 || c.qty <= 0 || c.qty > 1000000000) return kBadRequest;
    if (c.step > 1 && c.price % c.step != 0) return kBadRequest;
    if ((c.upLimit > 0 && c.price > c.upLimit) || (c.downLimit > 0 && c.price < c.downLimit)) return kOutOfLimits;
    if (c.side == kBuy) {
        if (c.lot > 1 && c.qty % c.lot != 0) return kBadRequest;
        return buyHold(c.price, c.qty) > c.available ? kNoFunds : kOk;
    }
    return c.qty > c.sellable ? kNoShares : kOk;
}

Fill match(Side side, int64_t limit, int64_t remaining, const BookLevel& other)
{
    if (remaining <= 0 || other.price <= 0 || other.qty <= 0) return {};
    const bool crosses = side == kBuy ? other.price <= limit : other.price >= limit;
    if (!crosses) return {};
    return {std::min(remaining, other.qty), other.price};
}

}  // namespace demo::paper
