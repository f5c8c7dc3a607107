/*
 * Simulated trading engine: each request (order, cancel, join, query) gets a number, is kept in
 * TradeAskRecs with the session it used, and is built into the data service's shared request
 * buffer and sent. The mDisp answer handlers find a request by number and pass the result through
 * begin. When the answer is 9, begin re-sends the request under a newer session or parks it until
 * a timed re-login. Query answers page until done, then takeOver moves them into the account
 * tables. Live quotes of held securities drive mRecalcTotals.
 */
#include "MockTrade.h"

#include "trading/TradeMoney.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/Requests.h"
#include "protocol/WireCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The answer that marks a request as refused under a session that is no longer valid; begin either
// re-sends or parks the request.
constexpr int kResultExpired = 9;
// Any answer sets IsClear by comparing its result with this value (see begin).
constexpr int kResultClearing = 54;
// A query fetching every page stops beyond this many rows.
constexpr int kMaxQueryRows = 100000;

// Year × 10000 + month × 100 + day; an invalid (default) date gives 0, which the query sends as no
// bound.
uint32_t yyyymmdd(const QDate& d) { return d.isValid() ? uint32_t(d.year() * 10000 + d.month() * 100 + d.day()) : 0; }

}  // namespace

TMockTrade::TMockTrade(TDataService* ds, QObject* parent) : QObject(parent), FDS(ds)
{
    // Starts the clock that mNowMs reads.
    FClock.start();
    // The timer's active state doubles as the "re-login in progress" flag read by begin,
    // mAskTradeReLogin and mDispTradeLogin.
    FReLoginTimer.setSingleShot(true);
    connect(&FReLoginTimer, &QTimer::timeout, this, &TMockTrade::onReLoginTimeout);
    // The data service calls mDispDynaInfo when quotes arrive; the destructor clears this callback
    // so it never reaches a destroyed engine.
    if (FDS) FDS->mSetMockDyna([this] { mDispDynaInfo(); });
}

TMockTrade::~TMockTrade()
{
    if (FDS) FDS->mSetMockDyna({});
}

QString TMockTrade::mReLoginFailedText()
{
    return QStringLiteral("交易登录失败，未完成的委托与查询已取消，请稍后重试。");
}

void TMockTrade::ClearData()
{
    // Pending requests, cancellation batches, sid and CommodityList are left as they are.
    IsJoin = false;
    IsClear = false;
    TotalAssets = TotalMarketValue = TotalEarnings = AvailableAmount = FreezeAmount = 0;
    cdsOrder.clear();
    cdsExecToday.clear();
    cdsExec.clear();
    cdsStock.clear();
    FStockNums.clear();
    cdsFunds_flow.clear();
}

uint32_t TMockTrade::nextAskID()
{
    // Wraps after kMaxAskID: 999999 gives 1000000, the next call gives 0. store handles a number
    // that comes round while still pending.
    iAskID = iAskID + 1 > kMaxAskID ? 0 : iAskID + 1;
    return iAskID;
}

uint32_t TMockTrade::nextCancelID()
{
    iCancelID = iCancelID + 1 > kMaxAskID ? 0 : iCancelID + 1;
    return iCancelID;
}

int TMockTrade::indexOf(uint32_t AskID) const
{
    for (int i = 0; i < TradeAskRecs.size(); ++i)
        if (TradeAskRecs[i].iAskID == AskID) return i;
    return -1;
}

void TMockTrade::store(TTradeAskRec rec)
{
    // Stamped with the session current at sending; begin compares it with sid to tell a stale
    // refusal from a fresh one.
    rec.sid = sid;
    // A number that comes round again while its old request still waits
    // replaces that request.
    const int old = indexOf(rec.iAskID);
    if (old >= 0) TradeAskRecs.removeAt(old);
    TradeAskRecs.append(rec);
    // The record is kept even when send builds nothing or there is no data service, so it stays
    // pending until an answer with its number arrives.
    send(rec);
}

void TMockTrade::send(const TTradeAskRec& r)
{
    if (!FDS) return;
    // One buffer shared with the data service, filled and sent immediately, so each request is
    // sent before the next is built.
    wire::RequestBuffer& b = FDS->mAskBuf();
    bool ok = false;
    switch (r.iAskType) {
    case TTradeAskRec::Submit:
        ok = wire::buildMockSubmitRequest(b, r.iAskID, int64_t(r.sid), r.TradeType, r.strFullCode, r.orderPrice, r.orderQty);
        break;
    case TTradeAskRec::Cancel: ok = wire::buildMockCancelRequest(b, r.iAskID, int64_t(r.sid), int64_t(r.tradeNo)); break;
    case TTradeAskRec::Join: ok = wire::buildMockJoinRequest(b, r.iAskID, int64_t(r.sid), int64_t(r.initAmount)); break;
    case TTradeAskRec::Query:
        ok = wire::buildMockQueryRequest(b, r.iAskID, int64_t(r.sid), r.iType, r.st, r.et, int64_t(r.LastID));
        break;
    // Unknown kinds build nothing and are not sent.
    default: break;
    }
    if (ok) FDS->mSend();
}

// ---------------------------------------------------------------------------
// Requests

void TMockTrade::mAskTradeLogin()
{
    if (!FDS) return;
    const TUserInfo& u = FDS->mUserInfo();
    // Without a logged-in user name no trading login is attempted.
    if (u.strUserName.isEmpty()) return;
    if (wire::buildMockLoginRequest(FDS->mAskBuf(), wire::clientAddress(u"127.0.0.1"), u.strUserName, u.strUserPass,
                                    wire::ownClientVersion()))
        FDS->mSend();
}

bool TMockTrade::mAskTradeBuy(const QString& strFullCode, double BuyPrice, uint32_t BuyQty)
{
    const int64_t u = trading::priceToUnits(BuyPrice);
    // priceToUnits gives -1 for a negative, non-finite or too large price; its largest valid value
    // (999999999) fits in uint32.
    if (u < 0) return false;
    mAskTradeOrder(0, strFullCode, uint32_t(u), BuyQty);
    return true;
}

bool TMockTrade::mAskTradeSell(const QString& strFullCode, double SellPrice, uint32_t SellQty)
{
    const int64_t u = trading::priceToUnits(SellPrice);
    if (u < 0) return false;
    mAskTradeOrder(1, strFullCode, uint32_t(u), SellQty);
    return true;
}

void TMockTrade::mAskTradeOrder(uint8_t TradeType, const QString& strFullCode, uint32_t priceUnits, uint32_t qty)
{
    TTradeAskRec r;
    r.iAskType = TTradeAskRec::Submit;
    r.iAskID = nextAskID();
    r.TradeType = TradeType;
    r.strFullCode = strFullCode;
    r.orderPrice = priceUnits;
    r.orderQty = qty;
    store(r);
}

void TMockTrade::mAskTradeJoin(uint64_t initAmount)
{
    TTradeAskRec r;
    r.iAskType = TTradeAskRec::Join;
    r.iAskID = nextAskID();
    r.initAmount = initAmount;
    store(r);
}

void TMockTrade::mAskTradeCancel(uint64_t tradeNo, uint32_t batch)
{
    TTradeAskRec r;
    r.iAskType = TTradeAskRec::Cancel;
    r.iAskID = nextAskID();
    r.tradeNo = tradeNo;
    r.iCancelID = batch;
    store(r);
}

void TMockTrade::mAskTradeCancelList(const QStringList& list)
{
    for (qsizetype from = 0; from < list.size(); from += TCancelRec::kMaxOrders) {
        TCancelRec b;
        b.iCancelID = nextCancelID();
        // For example, 120 numbers make batches of 51, 51 and 18.
        b.iCount = int(std::min<qsizetype>(TCancelRec::kMaxOrders, list.size() - from));
        b.iReCount = b.iCount;
        // Text that is not a number converts to order 0.
        for (int i = 0; i < b.iCount; ++i) b.tradeNo[i] = list[from + i].trimmed().toULongLong();
        // The batch is stored before its cancels are sent, so every answer finds it through
        // cancelAnswered.
        TradeCancelRecs.append(b);
        for (int i = 0; i < b.iCount; ++i) mAskTradeCancel(b.tradeNo[i], b.iCancelID);
    }
}

void TMockTrade::mAskTradeQuery(int iType, const QDate& startDate, const QDate& endDate, bool bShowErr)
{
    TTradeAskRec r;
    r.iAskType = TTradeAskRec::Query;
    r.iAskID = nextAskID();
    r.iType = uint8_t(iType);
    r.StartDate = startDate;
    r.EndDate = endDate;
    r.st = yyyymmdd(startDate);
    r.et = yyyymmdd(endDate);
    r.LastID = 0;
    // A fresh table per query; pages accumulate into it in mDispTradeQuery.
    r.ClientDataSet = std::make_shared<TTradeTable>();
    // AskAll makes mDispTradeQuery ask for each further page itself. bToday marks the result as
    // today's data for takeOver.
    r.AskAll = true;
    r.iPage = 1;
    r.bToday = true;
    r.bShowErr = bShowErr;
    store(r);
}

void TMockTrade::mAskTradeQueryPage(const TTradeAskRec& rec)
{
    // Copies the stored query (dates, kind, LastID, iPage) so the page continues after LastID
    // under a new number.
    TTradeAskRec r = rec;
    r.iAskType = TTradeAskRec::Query;
    r.iAskID = nextAskID();
    r.ClientDataSet = std::make_shared<TTradeTable>();
    r.AskAll = false;
    r.bToday = false;
    r.waitsReLogin = false;
    store(r);
}

void TMockTrade::mAskTradeReLogin(uint64_t OldSid)
{
    // A repeat request for the same old session while a re-login is running is ignored, so several
    // expired answers cause one login.
    if (ReSid == OldSid && FReLoginTimer.isActive()) return;
    ReSid = OldSid;
    FReLoginTries = 1;
    mAskTradeLogin();
    FReLoginTimer.start(FReLoginTimeoutMs);
}

void TMockTrade::onReLoginTimeout()
{
    // Counts tries: the first login is try 1, and each timeout adds one until kReLoginTries. With
    // 3 tries and the default 5000 ms, failWaiting runs about 15 s after the first login.
    if (FReLoginTries < kReLoginTries) {
        ++FReLoginTries;
        mAskTradeLogin();
        FReLoginTimer.start(FReLoginTimeoutMs);
        return;
    }
    failWaiting();
}

// The re-login did not succeed: the requests waiting for it end with the
// result 9 and the user is told, so that nothing waits for ever.
void TMockTrade::failWaiting()
{
    FReLoginTimer.stop();
    ReSid = 0;
    FReLoginTries = 0;
    bool any = false;
    // Walking backwards keeps the lower indices valid while records are taken out.
    for (int i = TradeAskRecs.size() - 1; i >= 0; --i) {
        if (!TradeAskRecs[i].waitsReLogin) continue;
        any = true;
        const TTradeAskRec r = TradeAskRecs.takeAt(i);
        switch (r.iAskType) {
        case TTradeAskRec::Submit: emit tradeSubmit(kResultExpired, 0); break;
        case TTradeAskRec::Join: emit tradeJoin(kResultExpired); break;
        case TTradeAskRec::Query: emit tradeQuery(r.iType, kResultExpired, r.bToday, r.bShowErr); break;
        case TTradeAskRec::Cancel:
            // Put back because cancelAnswered takes the record out by index itself and settles its
            // batch.
            TradeAskRecs.insert(i, r);
            cancelAnswered(i, kResultExpired);
            break;
        default: break;
        }
    }
    if (any) emit tradeMessage(mReLoginFailedText());
}

// ---------------------------------------------------------------------------
// Answers

bool TMockTrade::begin(int idx, int result)
{
    // Set on every answer, so the flag follows the latest result.
    IsClear = result == kResultClearing;
    if (result != kResultExpired) return true;
    TTradeAskRec& r = TradeAskRecs[idx];
    // This check applies only when a session exists, the request's differs from it, and no
    // re-login is running.
    if (sid != 0 && r.sid != sid && !FReLoginTimer.isActive()) {
        // Refused under a session already replaced: send again with the new one.
        r.sid = sid;
        r.waitsReLogin = false;
        send(r);
        return false;
    }
    // Parked until the next successful trading login; mAskTradeReLogin ignores the call if a
    // re-login for the same old session is already running.
    r.waitsReLogin = true;
    mAskTradeReLogin(r.sid);
    return false;
}

void TMockTrade::mDispTradeLogin(int byResult, int64_t NewSid)
{
    // Read before anything stops the timer: it tells whether this answer ends a re-login.
    const bool relogin = FReLoginTimer.isActive();
    if (byResult != 0) {
        emit tradeLogin(byResult, NewSid);
        // A refused re-login is tried again (bounded) before the waiting
        // requests are given up.
        if (relogin) {
            FReLoginTimer.stop();
            // Counts the refusal as a try at once instead of waiting for the timeout; after the
            // last try the waiting requests fail.
            onReLoginTimeout();
        }
        return;
    }
    sid = uint64_t(NewSid);
    FReLoginTimer.stop();
    ReSid = 0;
    FReLoginTries = 0;
    // Exactly the requests the server refused as expired go again; those
    // merely in flight are answered under their own session.
    for (TTradeAskRec& r : TradeAskRecs) {
        if (!r.waitsReLogin) continue;
        r.waitsReLogin = false;
        r.sid = sid;
        send(r);
    }
    emit tradeLogin(byResult, NewSid);
    // After any successful login the account, positions, orders and today's executions are fetched
    // again, without error display.
    for (int kind = 0; kind <= 3; ++kind) mAskTradeQuery(kind, QDate(), QDate(), false);
}

void TMockTrade::mDispTradeJoin(uint32_t AskID, int byResult)
{
    const int idx = indexOf(AskID);
    // Unknown numbers, answers of the wrong kind, and answers begin has taken over (result 9) are
    // ignored.
    if (idx < 0 || TradeAskRecs[idx].iAskType != TTradeAskRec::Join || !begin(idx, byResult)) return;
    TradeAskRecs.removeAt(idx);
    // Result 99, like 0, counts as joined, but only 0 triggers the refresh queries.
    if (byResult == 0 || byResult == 99) IsJoin = true;
    if (byResult == 0)
        for (int kind = 0; kind <= 3; ++kind) mAskTradeQuery(kind, QDate(), QDate(), true);
    emit tradeJoin(byResult);
}

void TMockTrade::mDispTradeSubmit(uint32_t AskID, int byResult, int64_t tradeNO)
{
    const int idx = indexOf(AskID);
    if (idx < 0 || TradeAskRecs[idx].iAskType != TTradeAskRec::Submit || !begin(idx, byResult)) return;
    TradeAskRecs.removeAt(idx);
    emit tradeSubmit(byResult, quint64(tradeNO));
}

void TMockTrade::mDispTradeCancel(uint32_t AskID, int byResult)
{
    const int idx = indexOf(AskID);
    if (idx < 0 || TradeAskRecs[idx].iAskType != TTradeAskRec::Cancel || !begin(idx, byResult)) return;
    cancelAnswered(idx, byResult);
}

void TMockTrade::cancelAnswered(int idx, int result)
{
    // The record is removed whether or not it belongs to a batch.
    const TTradeAskRec r = TradeAskRecs.takeAt(idx);
    for (int b = 0; b < TradeCancelRecs.size(); ++b) {
        TCancelRec& batch = TradeCancelRecs[b];
        if (batch.iCancelID != r.iCancelID) continue;
        for (int i = 0; i < batch.iCount; ++i)
            if (batch.tradeNo[i] == r.tradeNo) {
                // The order's slot in the batch is cleared so a later answer for the same order
                // number matches another slot.
                batch.tradeNo[i] = 0;
                break;
            }
        --batch.iReCount;
        if (result == 0) ++batch.iOkCount;
        // One tradeCancel per batch, after its last answer. The result passed is that of the last
        // answer; count and ok are the totals. For example, 51 cancels with 50 successes give
        // count 51, ok 50.
        if (batch.iReCount <= 0) {
            const int count = batch.iCount, ok = batch.iOkCount;
            TradeCancelRecs.removeAt(b);
            emit tradeCancel(result, count, ok);
        }
        return;
    }
    // A single cancellation outside any batch.
    emit tradeCancel(result, 1, result == 0 ? 1 : 0);
}

void TMockTrade::mDispTradeQuery(uint32_t AskID, int iResult, const QString& sJson)
{
    const int idx = indexOf(AskID);
    if (idx < 0 || TradeAskRecs[idx].iAskType != TTradeAskRec::Query || !begin(idx, iResult)) return;
    TTradeAskRec& r = TradeAskRecs[idx];
    if (iResult == 0) {
        // The whole text is one JSON value: the object itself, or the
        // object under "data".
        QJsonObject o = QJsonDocument::fromJson(sJson.toUtf8()).object();
        // Accepts either the object itself or one wrapped under "data".
        if (o.value(QLatin1String("data")).isObject()) o = o.value(QLatin1String("data")).toObject();
        if (!r.ClientDataSet) r.ClientDataSet = std::make_shared<TTradeTable>();
        const int before = r.ClientDataSet->rowCount();
        const int received = int(o.value(QLatin1String("Row")).toArray().size());
        r.ClientDataSet->append(o);
        uint64_t next = 0;
        // Paging continues only after a full page of kPageRows (20) rows that added rows to the
        // table.
        if (received == kPageRows && r.ClientDataSet->rowCount() > before) {
            const uint64_t last = r.ClientDataSet->value(r.ClientDataSet->rowCount() - 1, QStringLiteral("SerialNum")).toULongLong();
            // A full page means more may follow, but only when the serial
            // numbers move on: a server repeating its last one would loop.
            if (last > r.LastID) next = last;
        }
        // LastID 0 means no further page; otherwise the next request continues after it. For
        // example, a full page ending at SerialNum 540 sets LastID 540, and a following page of 7
        // rows ends the query.
        r.LastID = next;
        if (next != 0 && r.AskAll && r.ClientDataSet->rowCount() < kMaxQueryRows) {
            // The same record, with the same number, goes again, so the next page's answer finds
            // it; a query capped at kMaxQueryRows stops with what it has.
            send(r);
            return;
        }
    }
    const TTradeAskRec done = TradeAskRecs.takeAt(idx);
    // Failed answers (other than 9) only produce the signal; the tables keep their previous
    // contents.
    if (iResult == 0) takeOver(done);
    emit tradeQuery(done.iType, iResult, done.bToday, done.bShowErr);
}

void TMockTrade::takeOver(const TTradeAskRec& rec)
{
    const TTradeTable& t = *rec.ClientDataSet;
    auto history = [&](TTradeAskRec& query, TTradeTable& table) {
        // Keeps the query, without its rows, so the next page can be asked with mAskTradeQueryPage
        // from its LastID and dates.
        query = rec;
        query.ClientDataSet.reset();
        // The first page (no columns yet) replaces the table; later pages only add rows.
        if (!table.hasColumns()) table = t;
        else table.rows += t.rows;
        // Marks the history query as empty only when its first page returned no rows.
        query.IsEmpty = rec.iPage == 1 && table.rowCount() == 0;
    };
    switch (rec.iType) {
    case 0:
        if (t.rowCount() == 0) {
            IsJoin = false;
            break;
        }
        IsJoin = true;
        // The server sends money in 0.0001 yuan units. mRecalcTotals then overwrites market value,
        // earnings and total assets with live prices, keeping the available and frozen amounts.
        TotalAssets = t.value(0, QStringLiteral("TotalAssets")).toDouble() / trading::kUnitsPerYuan;
        TotalEarnings = t.value(0, QStringLiteral("TotalEarnings")).toDouble() / trading::kUnitsPerYuan;
        TotalMarketValue = t.value(0, QStringLiteral("TotalMarketValue")).toDouble() / trading::kUnitsPerYuan;
        AvailableAmount = t.value(0, QStringLiteral("AvailableAmount")).toDouble() / trading::kUnitsPerYuan;
        FreezeAmount = t.value(0, QStringLiteral("FreezeAmount")).toDouble() / trading::kUnitsPerYuan;
        mRecalcTotals();
        break;
    case 1:
        cdsStock = t;
        // Cleared so mRecalcTotals re-reads the new table even when its row count is unchanged.
        FStockNums.clear();
        // Quotes are requested only the first time positions arrive; later positions tables do not
        // extend CommodityList.
        if (CommodityList.isEmpty() && t.rowCount() > 0) {
            for (int i = 0; i < t.rowCount(); ++i) {
                const QString code = t.value(i, QStringLiteral("StockCode"));
                if (!code.isEmpty() && !CommodityList.contains(code)) CommodityList.append(code);
            }
            if (FDS) FDS->mAskMockList(CommodityList);
        }
        mRecalcTotals();
        break;
    case 2: cdsOrder = t; break;
    case 3:
        if (rec.bToday) cdsExecToday = t;
        else history(ExecQuery, cdsExec);
        break;
    case 4: history(FundsFlowQuery, cdsFunds_flow); break;
    default: break;
    }
}

void TMockTrade::mRecalcTotals()
{
    // The numbers of the positions are read once per positions table; a
    // price update then costs one lookup per position.
    if (FStockNums.size() != size_t(cdsStock.rowCount())) {
        FStockNums.clear();
        const int cCode = cdsStock.column(QStringLiteral("StockCode"));
        const int cQty = cdsStock.column(QStringLiteral("TotalQty"));
        const int cCost = cdsStock.column(QStringLiteral("AverageCost"));
        for (const QStringList& row : cdsStock.rows)
            FStockNums.push_back({row.value(cCode), row.value(cQty).toDouble(),
                                  cCost >= 0 ? row.value(cCost).toDouble() / trading::kUnitsPerYuan : 0});
    }
    double value = 0, earnings = 0;
    if (FDS) {
        const TSecurityRegistry& reg = FDS->mRegistry();
        for (const TStockNums& p : FStockNums) {
            const TCommodity* c = reg.mGetCommByCode(p.code);
            // A position whose security is not in the registry adds nothing to the totals.
            if (!c) continue;
            // Without a trade today the last close is the price.
            double price = c->msNew();
            if (price <= 0) price = c->msLastClose();
            value += p.qty * price;
            // For example, 500 shares at cost 10.00 with price 10.50 add 5250 to value and 250 to
            // earnings.
            earnings += (price - p.cost) * p.qty;
        }
    }
    TotalMarketValue = value;
    TotalEarnings = earnings;
    // Without a data service, market value and earnings come out as 0 and total assets as cash
    // alone.
    TotalAssets = value + AvailableAmount + FreezeAmount;
}

void TMockTrade::mDispDynaInfo()
{
    mRecalcTotals();
    // Tells listeners that the account (kind 0) and positions (kind 1) changed, as if both queries
    // had succeeded.
    emit tradeQuery(0, 0, true, true);
    emit tradeQuery(1, 0, false, true);
}
