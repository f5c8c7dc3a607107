// The rules of the demo server's paper trading that need no store: fees,
// the checks of a new order and how a resting limit order meets the book.
// Money is in units of 0.0001 yuan, quantities in shares.
#pragma once

#include "protocol/TradeFees.h"

#include <cstdint>

namespace demo::paper {

using tradefees::kYuan;
using tradefees::kMinCommission;

// Answer results shared by the five trading answers.
enum Result : uint8_t {
    kOk = 0,
    kBadRequest = 1,        // unknown security, zero price or quantity, odd lot on a buy
    kNoAccount = 2,         // no paper account yet
    kSessionExpired = 9,
    kNoFunds = 51,
    kNoShares = 52,
    kNotCancellable = 53,
    kClearing = 54,
    kOutOfLimits = 98,
    kAccountExists = 99,
};

enum Side : uint8_t { kBuy = 0, kSell = 1 };

// Commission is charged per fill as the growth of the order's commission, so
// an order pays the minimum once however many fills it takes.
using tradefees::buyHold;
using tradefees::commission;
using tradefees::stampDuty;

// A security's price in its own precision (as the market keeps it) in units
// of 0.0001 yuan, and the step of its prices in those units.
int64_t priceUnits(uint32_t scaled, int prec);
int64_t priceStep(int prec);

struct OrderCheck {
    Side side = kBuy;
    int64_t price = 0;          // limit price
    int64_t qty = 0;
    int64_t step = 100;         // price step (0.01 yuan for two decimals)
    int64_t lot = 100;          // buys in whole lots of this many shares
    int64_t upLimit = 0;        // 0 = no limit known
    int64_t downLimit = 0;
    int64_t available = 0;      // funds (buy)
    int64_t sellable = 0;       // available shares (sell)
};
// kOk or the refusal of a new order.
Result checkOrder(const OrderCheck& c);

// The best level on the other side of a resting order.
struct BookLevel {
    int64_t price = 0;          // 0 = no level
    int64_t qty = 0;            // shares
};
struct Fill {
    int64_t qty = 0;            // 0 = nothing
    int64_t price = 0;
};
// A buy fills when ask 1 is at or below its limit, at ask 1; a sell when
// bid 1 is at or above its limit, at bid 1; at most the level's volume.
Fill match(Side side, int64_t limit, int64_t remaining, const BookLevel& other);

}  // namespace demo::paper
