// One delivered message through the simulated trading answer readers and on
// into the engine, as the data service hands it over: the login, result and
// order answers, and a query answer's text taken into a table for a pending
// query (paging included).
#include "protocol/Responses.h"
#include "trading/MockTrade.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    using namespace wire;
    Message m;
    if (!parseMessage(data, size, m)) return 0;
    TMockTrade trade(nullptr);
    trade.mDispTradeLogin(0, 1);
    trade.TradeAskRecs.clear();
    trade.mAskTradeQuery(int(m.head.m_nExpandInfo % 5), {}, {}, true);
    trade.mAskTradeCancelList({QStringLiteral("1"), QStringLiteral("2")});
    trade.mAskTradeOrder(0, QStringLiteral("SH600000"), 33300, 100);
    const uint32_t queryId = trade.TradeAskRecs.isEmpty() ? 0 : trade.TradeAskRecs.front().iAskID;
    TradeLoginAnswer login;
    if (readTradeLogin(m, login)) trade.mDispTradeLogin(login.result, login.sessionId);
    ResultAnswer result;
    if (readResult(m, result)) trade.mDispTradeCancel(2 + result.result % 2, result.result);
    TradeSubmitAnswer submit;
    if (readTradeSubmit(m, submit)) trade.mDispTradeSubmit(4, submit.result, submit.tradeNo);
    TradeQueryAnswer query;
    if (readTradeQuery(m, query)) {
        // The same text twice: a full page asks the next under the same number.
        trade.mDispTradeQuery(queryId, query.result, query.json);
        trade.mDispTradeQuery(queryId, query.result, query.json);
    }
    trade.mRecalcTotals();
    return 0;
}
