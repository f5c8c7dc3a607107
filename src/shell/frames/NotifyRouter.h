// Where the data service's notifications go: those about quotes, series and
// lists to the page shown now, every other one (start-up progress, account
// answers, ticker, index bar, connection) to the owner, the main window.
// The main window owns one and keeps its page current; page tests use one
// with an owner of their own.
#pragma once

#include "net/DataDisplay.h"

#include <QPointer>

class TQxBaseFrame;

class TNotifyRouter : public TDataDisplay {
public:
    explicit TNotifyRouter(TDataDisplay* AOwner = nullptr) : FOwner(AOwner) {}

    // Who receives the other notifications (nullptr: nobody).
    void mSetOwner(TDataDisplay* AOwner) { FOwner = AOwner; }
    // The page that receives the page notifications (nullptr: none).
    void mSetPage(TQxBaseFrame* APage);
    TQxBaseFrame* mPage() const;

    // --- to the page ---------------------------------------------------------------
    void mMarketInitalHandledNotify(const QList<int>& exchanges) override;
    void mMarketCloseNotify(const QList<int>& exchanges) override;
    void mDispDynaInfo(TCommodity* comm) override;
    void mDispDynaInfo(TCommodity* comm, const TSavedCmdtRecord& saved) override;
    void mDispTrendInfo(TCommodity* comm) override;
    void mDispHistoryTrendInfo(TCommodity* copy, bool hasReturn) override;
    void mDispKLineInfo(TCommodity* comm, TKLineReqTpye kind) override;
    void mDispCJMX(TCommodity* comm) override;
    void mDispFundInfo(TCommodity* comm) override;
    void mDispZSOffer() override;
    void mDispPriceList(const QList<TCommodity*>& list, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispPlankZDFB(TCommodity* plate) override;
    void mDispZXList(int iZXIndex) override;
    void mDispZSListInfo(const QStringList& list) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* stock) override;
    void mDispConSelList() override;

    // --- to the owner --------------------------------------------------------------
    void mDispTypeXML() override;
    void mDispMarketInfo() override;
    void mDispCodeTable(int iExc) override;
    void mDispFinance(int records) override;
    void mDispPower(int records) override;
    void mDispRoll() override;
    void mDispPlankSubClass(int iTab) override;
    void mMarketInitalNotify(const QList<int>& exchanges) override;
    void mDispPrimIndex() override;
    void mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& list) override;
    void mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& list) override;
    void mDispMktDyna() override;
    void mDispNotice(const QString& strTitle, const QString& strContent, const QString& strImg,
                     const QString& strUrl) override;
    void mDispShortNotice() override;
    void mDispPreAlert() override;
    void mDispPreAlertListChanged() override;
    void mDispLogin(int result) override;
    void mDispRegister(int result) override;
    void mDispAccUsed(int byType, int result) override;
    void mDispGetCode(int result) override;
    void mDispResetPassByKey(int result, const QString& text) override;
    void mDispLogout() override;
    void mDispUploadZX(int result) override;
    void mDispDownloadZX(int result) override;
    void mDispDownloadCtlg(int result) override;
    void mDispTradeLogin(int result, int64_t sid) override;
    void mDispTradeJoin(uint32_t askId, int result) override;
    void mDispTradeSubmit(uint32_t askId, int result, int64_t tradeNo) override;
    void mDispTradeCancel(uint32_t askId, int result) override;
    void mDispTradeQuery(uint32_t askId, int result, const QString& json) override;
    void mAfterInit() override;
    void mDispInitFailed(const QString& hint) override;
    void mDispConnectionLost() override;

private:
    TDataDisplay* FOwner;
    QPointer<TQxBaseFrame> FPage;
};
