// The panel's order checks as a table of inputs and messages, and how much
// the funds can buy.
#include "trading/TradeChecks.h"

#include <gtest/gtest.h>

using namespace trading;

// Each case applies one change to a copy of an input that passes both checks, then expects the
// first message the check reports (empty when it passes) and the field that message points at.
TEST(TradeChecks, BuyAndSellMessagesInOrder)
{
    // The base order is 100 shares of a six-digit code at 10.00, inside the 9 to 11 limit band,
    // with 150 sellable, so every case below tests one rule on its own.
    TOrderInput base;
    base.code = QStringLiteral("600000");
    base.known = true;
    base.price = QStringLiteral("10.00");
    base.qty = QStringLiteral("100");
    base.upLimit = 11.0;
    base.downLimit = 9.0;
    base.canSell = 150;
    // `change` edits the copy of `base`; `buy` selects CheckBuy or CheckSell.
    struct Case { bool buy; std::function<void(TOrderInput&)> change; const char* message; TOrderField field; };
    const Case cases[] = {
        {true, [](TOrderInput&) {}, "", TOrderField::None},
        {true, [](TOrderInput& i) { i.code.clear(); }, "请输入证券代码!", TOrderField::Code},
        {true, [](TOrderInput& i) { i.code = QStringLiteral("60000"); }, "证券代码不对，请重新输入!", TOrderField::Code},
        {true, [](TOrderInput& i) { i.known = false; }, "证券代码不对，请重新输入!", TOrderField::Code},
        {true, [](TOrderInput& i) { i.price.clear(); }, "请输入证券买入价格!", TOrderField::Price},
        {true, [](TOrderInput& i) { i.price = QStringLiteral("0"); }, "买入价格不能少于零!", TOrderField::Price},
        {true, [](TOrderInput& i) { i.price = QStringLiteral("11.01"); }, "买入价格不能高于涨停!", TOrderField::Price},
        {true, [](TOrderInput& i) { i.price = QStringLiteral("8.99"); }, "买入价格不能低于跌停!", TOrderField::Price},
        // Limits not known check nothing (before, every buy was refused).
        {true, [](TOrderInput& i) { i.upLimit = i.downLimit = 0; i.price = QStringLiteral("50"); }, "", TOrderField::None},
        // A three-decimal fund price is taken as typed.
        {true, [](TOrderInput& i) { i.price = QStringLiteral("1.005"); i.upLimit = i.downLimit = 0; }, "", TOrderField::None},
        {true, [](TOrderInput& i) { i.qty.clear(); }, "请输入买入数量!", TOrderField::Qty},
        {true, [](TOrderInput& i) { i.qty = QStringLiteral("99"); }, "买入数量不能少于１手!", TOrderField::Qty},
        {true, [](TOrderInput& i) { i.qty = QStringLiteral("150"); }, "委托数量不对!(为0或买入数量不是整手)", TOrderField::Qty},
        {false, [](TOrderInput&) {}, "", TOrderField::None},
        {false, [](TOrderInput& i) { i.price.clear(); }, "请输入证券卖出价格!", TOrderField::Price},
        {false, [](TOrderInput& i) { i.price = QStringLiteral("11.5"); }, "卖出价格不能高于涨停!", TOrderField::Price},
        {false, [](TOrderInput& i) { i.qty.clear(); }, "请输入卖出数量!", TOrderField::Qty},
        {false, [](TOrderInput& i) { i.qty = QStringLiteral("0"); }, "卖出数量不能为零!", TOrderField::Qty},
        {false, [](TOrderInput& i) { i.qty = QStringLiteral("150"); }, "", TOrderField::None},   // no lot check
        {false, [](TOrderInput& i) { i.qty = QStringLiteral("151"); }, "卖出数量不能超过可卖数量!", TOrderField::Qty},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's change from leaking into the next.
        TOrderInput in = base;
        c.change(in);
        const TOrderCheck r = c.buy ? CheckBuy(in) : CheckSell(in);
        // Streaming the expected message labels a failure with the case it came from, since the
        // cases have no names.
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.message;
        EXPECT_EQ(r.field, c.field) << c.message;
    }
    // With the limits zeroed the three-decimal price passes, so its converted value can be read
    // from the result.
    TOrderInput fund = base;
    fund.price = QStringLiteral("1.005");
    fund.upLimit = fund.downLimit = 0;
    // 1.005 becomes 10050, the price in ten-thousandths; no rounding to two decimals happens.
    EXPECT_EQ(CheckBuy(fund).priceUnits, 10050);
}

TEST(TradeChecks, CanBuyCountsTheCommission)
{
    // At a price of 3.33, 3000 shares cost 9990 plus commission, within 10000; 3100 would cost
    // 10323, so the count stays at 3000.
    EXPECT_EQ(CanBuy(10000, 33300), 3000);
    // A third of the 3000 that the funds can buy at 3.33.
    EXPECT_EQ(DefaultBuyQty(3, 10000, 33300), 1000);
    // 250 divided by 3 gives 83; sells are not rounded to whole hundreds.
    EXPECT_EQ(DefaultSellQty(3, 250), 83);
    // 1000 shares at 10 yuan cost 10000 + 5 commission: 10000 buys only 900.
    EXPECT_EQ(CanBuy(10000, 100000), 900);
    // Five more yuan covers the commission on 1000 shares at 10, so the full 1000 is bought.
    EXPECT_EQ(CanBuy(10005, 100000), 1000);
    // A zero price buys nothing.
    EXPECT_EQ(CanBuy(10000, 0), 0);
    // With 3000 available, shortcut 1 gives 2000 and shortcut 2 gives 1500.
    EXPECT_EQ(ShortcutQty(1, 3000), 2000);
    EXPECT_EQ(ShortcutQty(2, 3000), 1500);
    // The second argument sets how many decimals the text shows, so 10 with 2 becomes "10.00".
    EXPECT_EQ(PriceText(1.005, 3), QStringLiteral("1.005"));
    EXPECT_EQ(PriceText(10, 2), QStringLiteral("10.00"));
}
