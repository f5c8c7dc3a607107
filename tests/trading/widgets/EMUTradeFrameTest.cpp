// The simulated trading panel offscreen, on an engine fed with answers
// directly: every live panel hears the engine, 64-bit order numbers are
// cancelled, the overlays and the history paging.
#include "trading/MockTrade.h"
#include "trading/widgets/EMUTradeFrame.h"

#include "shell/dialogs/QxDialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Messages and questions recorded; questions answered yes.
struct Messages {
    Messages()
    {
        qxdlg::SetMessageSink([this](const QString&, const QString& text, bool) {
            seen.append(text);
            return true;
        });
    }
    ~Messages() { qxdlg::SetMessageSink({}); }
    QStringList seen;
};

QJsonObject orders(const QList<QStringList>& rows)
{
    QJsonArray r;
    for (const QStringList& row : rows) r.append(QJsonArray::fromStringList(row));
    return {{QStringLiteral("Fields"), QJsonArray{QStringLiteral("SerialNum"), QStringLiteral("StockCode"), QStringLiteral("TradeType"),
                                                 QStringLiteral("OrderState")}},
            {QStringLiteral("Row"), r}};
}

}  // namespace

TEST(EMUTradeFrame, EveryLivePanelHearsTheEngine)
{
    Messages msgs;
    TMockTrade trade(nullptr);
    TEMUTradeFrame a(&trade, nullptr), b(&trade, nullptr);
    a.show();
    b.show();
    a.mSelectPage(TEMUTradeFrame::pgCancel);   // not a chart page: still told
    trade.mAskTradeOrder(0, QStringLiteral("SH600000"), 100000, 100);
    trade.mDispTradeSubmit(trade.TradeAskRecs[0].iAskID, 0, 5000000001LL);
    EXPECT_EQ(msgs.seen.count(QStringLiteral("委托下单成功,委托编号:5000000001")), 2);
}

TEST(EMUTradeFrame, CancelsOrdersWithNumbersBeyond32Bits)
{
    Messages msgs;
    TMockTrade trade(nullptr);
    trade.cdsOrder.append(orders({{QStringLiteral("5000000001"), QStringLiteral("SH600000"), QStringLiteral("B"), QStringLiteral("0")},
                                  {QStringLiteral("5000000002"), QStringLiteral("SH600000"), QStringLiteral("S"), QStringLiteral("0")},
                                  {QStringLiteral("5000000003"), QStringLiteral("SH600000"), QStringLiteral("B"), QStringLiteral("1")}}));
    TEMUTradeFrame f(&trade, nullptr);
    f.show();
    f.Init(nullptr);
    ASSERT_EQ(f.gridCancel->rowCount(), 2);   // only the open ones
    f.mCancel(2);                              // the buys
    ASSERT_EQ(trade.TradeAskRecs.size(), 1);
    EXPECT_EQ(trade.TradeAskRecs[0].tradeNo, 5000000001ull);
    EXPECT_EQ(msgs.seen.last(), QStringLiteral("您是否确认撤销全部买入委托？"));
    trade.TradeAskRecs.clear();
    f.mCancel(1);
    EXPECT_EQ(trade.TradeAskRecs.size(), 2);
}

TEST(EMUTradeFrame, OverlaysAndHistoryPaging)
{
    Messages msgs;
    TMockTrade trade(nullptr);
    TEMUTradeFrame f(&trade, nullptr);
    f.resize(900, 400);
    f.show();
    f.Init(nullptr);
    EXPECT_TRUE(f.pnlNoLogin->isVisible());   // no data service: nobody logged in
    trade.IsClear = true;
    trade.mDispDynaInfo();
    EXPECT_TRUE(f.pnlClear->isVisible());
    trade.IsClear = false;
    trade.mDispDynaInfo();
    EXPECT_FALSE(f.pnlClear->isVisible());

    // History: a second "下一页" within 300 ms is refused.
    f.mSelectQuery(TEMUTradeFrame::qFundsFlow);
    f.mHistoryQuery(false);
    ASSERT_EQ(trade.TradeAskRecs.size(), 1);
    f.mHistoryPage(false, 1);
    EXPECT_EQ(msgs.seen.last(), QStringLiteral("查询太频繁，请稍候再查询！"));
}
