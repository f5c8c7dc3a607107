// The simulated trading engine: one process-wide object (made by the main
// window) that numbers every trading request, keeps those still waiting for
// an answer, logs in again when the server says the trading session is no
// longer valid and then re-sends exactly the requests it refused, turns
// query answers into tables and keeps the account totals up to date with
// live prices. Every panel listens to its signals.
//
// Requests go through the data service (39001-39005, quotes of the held
// securities with kind 25); the main window hands the answers to the
// mDisp... operations.
#pragma once

#include "trading/TradeTable.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class TDataService;

// One request.
struct TTradeAskRec {
    enum Kind { Submit = 0, Cancel = 1, Join = 2, Query = 3 };
    int iAskType = Submit;
    uint32_t iAskID = 0;
    uint64_t sid = 0;               // the session it was sent with
    bool AskAll = false;            // fetch all pages
    int iPage = 1;
    uint8_t iType = 0;              // query kind: 0 account, 1 positions, 2 orders, 3 executions, 4 funds flow
    QDate StartDate, EndDate;
    uint32_t st = 0, et = 0;        // yyyymmdd, 0 for none
    uint64_t LastID = 0;            // serial number to continue after
    std::shared_ptr<TTradeTable> ClientDataSet;
    bool bToday = false;
    qint64 dt = 0;                  // ms stamp of the last paging request (TMockTrade::mNowMs)
    QString strFullCode;
    uint8_t TradeType = 0;          // 0 buy, 1 sell
    uint32_t orderPrice = 0;        // 0.0001 yuan
    uint32_t orderQty = 0;
    uint64_t tradeNo = 0;
    uint64_t initAmount = 0;        // 0.0001 yuan
    uint32_t iCancelID = 0;
    bool bShowErr = false;
    bool IsEmpty = false;
    bool waitsReLogin = false;      // refused with 9: re-sent after the next trading login
};

// One cancellation batch.
struct TCancelRec {
    static constexpr int kMaxOrders = 51;
    uint32_t iCancelID = 0;
    uint64_t tradeNo[kMaxOrders] = {};
    int iCount = 0;
    int iReCount = 0;
    int iOkCount = 0;
};

class TMockTrade : public QObject {
    Q_OBJECT
public:
    explicit TMockTrade(TDataService* ds, QObject* parent = nullptr);
    ~TMockTrade() override;

    // Forgets the account: not joined, not clearing, totals 0, tables empty.
    void ClearData();

    // --- requests -------------------------------------------------------------------
    // Trading login with the logged-in user's name and credential.
    void mAskTradeLogin();
    // Orders; the price in yuan is rounded to units of 0.0001 yuan. False
    // (nothing sent) for a price that is negative or too large.
    bool mAskTradeBuy(const QString& strFullCode, double BuyPrice, uint32_t BuyQty);
    bool mAskTradeSell(const QString& strFullCode, double SellPrice, uint32_t SellQty);
    // An order with the price already in units.
    void mAskTradeOrder(uint8_t TradeType, const QString& strFullCode, uint32_t priceUnits, uint32_t qty);
    void mAskTradeJoin(uint64_t initAmount);
    void mAskTradeCancel(uint64_t tradeNo, uint32_t iCancelID);
    // Order numbers as decimal text (64-bit); text that is no number
    // cancels order 0. More than 51 orders go in several batches.
    void mAskTradeCancelList(const QStringList& list);
    void mAskTradeQuery(int iType, const QDate& startDate, const QDate& endDate, bool bShowErr);
    void mAskTradeQueryPage(const TTradeAskRec& rec);
    void mAskTradeReLogin(uint64_t OldSid);

    // --- answers (from the data service, through the main window) ----------------
    void mDispTradeLogin(int byResult, int64_t NewSid);
    void mDispTradeJoin(uint32_t AskID, int byResult);
    void mDispTradeSubmit(uint32_t AskID, int byResult, int64_t tradeNO);
    void mDispTradeCancel(uint32_t AskID, int byResult);
    void mDispTradeQuery(uint32_t AskID, int iResult, const QString& sJson);
    // Live quotes of CommodityList arrived.
    void mDispDynaInfo();
    // Recomputes market value, earnings and total assets from live prices.
    // cdsStock is replaced whole (its numbers are read once per table).
    void mRecalcTotals();

    // --- state ----------------------------------------------------------------------
    QList<TTradeAskRec> TradeAskRecs;
    QList<TCancelRec> TradeCancelRecs;
    uint32_t iAskID = 0;
    uint32_t iCancelID = 0;
    bool IsJoin = false;
    bool IsClear = false;
    uint64_t sid = 0;
    uint64_t ReSid = 0;
    TTradeTable cdsOrder, cdsExecToday, cdsExec, cdsStock, cdsFunds_flow;
    double TotalAssets = 0, TotalMarketValue = 0, TotalEarnings = 0, AvailableAmount = 0, FreezeAmount = 0;
    TTradeAskRec FundsFlowQuery, ExecQuery;
    QStringList CommodityList;

    static constexpr int kPageRows = 20;
    static constexpr uint32_t kMaxAskID = 1000000;
    // A trading re-login is tried this often, each waiting this long.
    static constexpr int kReLoginTries = 3;
    void mSetReLoginTimeout(int ms) { FReLoginTimeoutMs = ms; }
    // Milliseconds since the engine was made (for the paging stamps).
    qint64 mNowMs() const { return FClock.elapsed(); }
    // The text shown when requests could not be sent again after a re-login.
    static QString mReLoginFailedText();

signals:
    void tradeLogin(int result, qint64 sid);
    void tradeJoin(int result);
    void tradeSubmit(int result, quint64 tradeNo);
    void tradeCancel(int result, int count, int okCount);
    void tradeQuery(int kind, int result, bool today, bool showErr);
    // A message for the user (the re-login failed and requests were dropped).
    void tradeMessage(const QString& text);

private:
    uint32_t nextAskID();
    uint32_t nextCancelID();
    void store(TTradeAskRec rec);
    void send(const TTradeAskRec& rec);
    int indexOf(uint32_t AskID) const;
    // Common start of an answer; false when the answer is done with (result
    // 9: the request waits for a re-login, or is sent again at once when a
    // newer session exists).
    bool begin(int idx, int result);
    void takeOver(const TTradeAskRec& rec);
    void onReLoginTimeout();
    void failWaiting();
    void cancelAnswered(int idx, int result);

    TDataService* FDS;
    // Code, quantity and cost (yuan) of each row of cdsStock.
    struct TStockNums {
        QString code;
        double qty = 0, cost = 0;
    };
    std::vector<TStockNums> FStockNums;
    QTimer FReLoginTimer;
    int FReLoginTries = 0;
    int FReLoginTimeoutMs = 5000;
    QElapsedTimer FClock;
};
