// The fees of simulated trading, known to the server that charges them and
// to the terminal that checks what an order can spend. Money in units of
// 0.0001 yuan.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tradefees {

constexpr int64_t kYuan = 10000;
constexpr int64_t kMinCommission = 5 * kYuan;

namespace detail {
// Rounded to the nearest unit, halves up (amounts are never negative).
constexpr int64_t perTenThousand(int64_t amount, int64_t rate) { return (amount * rate + 5000) / 10000; }
}  // namespace detail

// Commission on an order's executed amount: 0.03 %, at least 5 yuan once
// anything is executed.
constexpr int64_t commission(int64_t amount)
{
    return amount <= 0 ? 0 : std::max(kMinCommission, detail::perTenThousand(amount, 3));
}
// Stamp duty on a sell's amount: 0.1 %.
constexpr int64_t stampDuty(int64_t amount) { return amount <= 0 ? 0 : detail::perTenThousand(amount, 10); }
// Funds a buy needs: the amount at its price and the commission on it.
constexpr int64_t buyHold(int64_t price, int64_t qty) { return price * qty + commission(price * qty); }

}  // namespace tradefees
