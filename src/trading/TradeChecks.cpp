/*
 * Checks buy and sell order input in a fixed order (code, price, price limits, quantity). The
 * first failure fills a message and the box to focus; passing orders get their price in 0.0001
 * yuan units and their quantity. Also works out quantities that available funds or holdings allow,
 * and the page's default and shortcut amounts.
 */
#include "TradeChecks.h"

#include "trading/TradeMoney.h"

#include "protocol/TradeFees.h"

#include <cmath>

namespace trading {

namespace {

bool digitsOnly(const QString& s)
{
    // Only ASCII digits pass, so signs, spaces and full-width digits are refused; empty text is
    // refused too.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The price and limit part shared by both pages; false with the message set.
bool checkCodeAndPrice(const TOrderInput& in, bool buy, TOrderCheck& r)
{
    auto fail = [&](const char* text, TOrderField f) {
        r.message = QString::fromUtf8(text);
        r.field = f;
        return false;
    };
    const QString code = in.code.trimmed();
    if (code.isEmpty()) return fail("请输入证券代码!", TOrderField::Code);
    // A code must be six characters and must name a security; other codes get the same message.
    if (code.size() != 6 || !in.known) return fail("证券代码不对，请重新输入!", TOrderField::Code);
    const QString price = in.price.trimmed();
    if (price.isEmpty()) return fail(buy ? "请输入证券买入价格!" : "请输入证券卖出价格!", TOrderField::Price);
    int64_t units = 0;
    // A zero price fails here together with unreadable text.
    if (!parsePriceUnits(price, &units) || units <= 0)
        return fail(buy ? "买入价格不能少于零!" : "卖出价格不能少于零!", TOrderField::Price);
    // Limits that are not known (0) check nothing.
    const int64_t up = in.upLimit > 0 ? priceToUnits(in.upLimit) : 0;
    const int64_t down = in.downLimit > 0 ? priceToUnits(in.downLimit) : 0;
    if (up > 0 && units > up) return fail(buy ? "买入价格不能高于涨停!" : "卖出价格不能高于涨停!", TOrderField::Price);
    if (down > 0 && units < down) return fail(buy ? "买入价格不能低于跌停!" : "卖出价格不能低于跌停!", TOrderField::Price);
    r.priceUnits = units;
    return true;
}

}  // namespace

TOrderCheck CheckBuy(const TOrderInput& in)
{
    TOrderCheck r;
    if (!checkCodeAndPrice(in, true, r)) return r;
    const QString q = in.qty.trimmed();
    if (q.isEmpty()) {
        r.message = QStringLiteral("请输入买入数量!");
        r.field = TOrderField::Qty;
        return r;
    }
    // At most ten digits, so toLongLong cannot overflow. Text that is not digits becomes 0 and
    // gets the "less than one lot" message.
    const int64_t qty = digitsOnly(q) && q.size() <= 10 ? q.toLongLong() : 0;
    if (qty < 100) {
        r.message = QStringLiteral("买入数量不能少于１手!");
        r.field = TOrderField::Qty;
    } else if (qty % 100 != 0 || qty > 0xFFFFFFFFLL) {
        r.message = QStringLiteral("委托数量不对!(为0或买入数量不是整手)");
        r.field = TOrderField::Qty;
    } else {
        r.qty = qty;
    }
    return r;
}

TOrderCheck CheckSell(const TOrderInput& in)
{
    TOrderCheck r;
    if (!checkCodeAndPrice(in, false, r)) return r;
    const QString q = in.qty.trimmed();
    // Sells have no lot rule, so an odd lot up to the holding passes.
    const int64_t qty = digitsOnly(q) && q.size() <= 10 ? q.toLongLong() : 0;
    if (q.isEmpty()) r.message = QStringLiteral("请输入卖出数量!");
    else if (qty <= 0) r.message = QStringLiteral("卖出数量不能为零!");
    else if (qty > in.canSell) r.message = QStringLiteral("卖出数量不能超过可卖数量!");
    else r.qty = qty;
    // Only quantity messages can be set here, since a code or price failure has already returned.
    if (!r.ok()) r.field = TOrderField::Qty;
    return r;
}

int64_t CanBuy(double availableYuan, int64_t priceUnits)
{
    if (priceUnits <= 0 || !(availableYuan > 0)) return 0;
    const int64_t funds = int64_t(std::llround(availableYuan * kUnitsPerYuan));
    // For example, 10000 yuan (100000000 units) at 10.00 (100000 units) gives 10 lots before fees.
    int64_t lots = funds / (priceUnits * 100);
    // The commission comes on top: the last lot may not fit with it.
    while (lots > 0 && tradefees::buyHold(priceUnits, lots * 100) > funds) --lots;
    return lots * 100;
}

int64_t DefaultBuyQty(int item, double availableYuan, int64_t priceUnits)
{
    if (item <= 0 || item > 6) return -1;
    const int64_t all = CanBuy(availableYuan, priceUnits);
    if (item == 1) return all;
    // Splits and rounds down to whole lots: 900 with item 2 gives 450, then 400.
    return all / item / 100 * 100;
}

int64_t DefaultSellQty(int item, int64_t canSell)
{
    if (item <= 0 || item > 6) return -1;
    // Sells are not rounded to lots: 350 with item 2 gives 175.
    return item == 1 ? canSell : canSell / item;
}

int64_t ShortcutQty(int item, int64_t can)
{
    switch (item) {
    case 0: return can;
    // Two thirds in lots: 900 gives 1800 / 300 = 6 lots, so 600.
    case 1: return can * 2 / 300 * 100;
    case 2: return can / 2 / 100 * 100;
    case 3: return can / 300 * 100;
    case 4: return can / 400 * 100;
    case 5: return can / 500 * 100;
    default: return 0;
    }
}

QString PriceText(double yuan, int prec)
{
    // Precisions outside 0 to 4 fall back to 2 decimals.
    return QString::number(yuan, 'f', prec >= 0 && prec <= 4 ? prec : 2);
}

}  // namespace trading
