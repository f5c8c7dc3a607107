// What the simulated trading panel works out before an order goes to the
// engine: the checks of the buy and sell pages with their messages, how many
// shares the funds can buy (fees included), the default quantities and how
// prices are written.
#pragma once

#include <QString>

#include <cstdint>

namespace trading {

// The fields of a buy or sell page as typed.
struct TOrderInput {
    QString code;               // the code box
    bool known = false;         // the code names a security
    QString price;              // the price box
    QString qty;                // the quantity box
    double upLimit = 0;         // yuan; 0 = not known (no check)
    double downLimit = 0;
    int64_t canSell = 0;        // sell page: the shares available
};

// Which box a failed check puts the focus back into.
enum class TOrderField { None, Code, Price, Qty };

struct TOrderCheck {
    QString message;            // empty: the order may go
    TOrderField field = TOrderField::None;
    int64_t priceUnits = 0;     // the price in 0.0001 yuan once it passed
    int64_t qty = 0;
    bool ok() const { return message.isEmpty(); }
};

TOrderCheck CheckBuy(const TOrderInput& in);
TOrderCheck CheckSell(const TOrderInput& in);

// Whole lots of 100 that the funds buy at the price with the commission.
int64_t CanBuy(double availableYuan, int64_t priceUnits);
// Default quantities by the drop-down item: 0 none (-1), 1 all, 2..6 1/2..1/6.
int64_t DefaultBuyQty(int item, double availableYuan, int64_t priceUnits);
int64_t DefaultSellQty(int item, int64_t canSell);
// The quantity of the shortcut menus: 0 all, 1 2/3, 2 1/2, 3 1/3, 4 1/4, 5 1/5,
// in whole lots of 100 (except all).
int64_t ShortcutQty(int item, int64_t can);

// A price in yuan written with the security's decimals (2 when unknown).
QString PriceText(double yuan, int prec);

}  // namespace trading
