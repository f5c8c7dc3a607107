// What the data service tells the main window. The main window implements
// these display operations and routes them to the current page, its panels,
// the login and account dialogs, the ticker and the notice windows; every
// operation has an empty default so that a receiver overrides only what it
// shows.
#pragma once

#include "model/KLineReqType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class TCommodity;
struct TSavedCmdtRecord;

class TDataDisplay {
public:
    virtual ~TDataDisplay() = default;

    // --- start-up synchronisation progress --------------------------------------
    virtual void mDispTypeXML() {}
    virtual void mDispMarketInfo() {}
    virtual void mDispCodeTable(int iExc) {}
    virtual void mDispFinance(int records) {}
    virtual void mDispPower(int records) {}
    virtual void mDispRoll() {}
    virtual void mDispPlankSubClass(int iTab) {}

    // Server-pushed re-initialisation of the listed exchanges: started, done.
    virtual void mMarketInitalNotify(const QList<int>& exchanges) {}
    virtual void mMarketInitalHandledNotify(const QList<int>& exchanges) {}
    virtual void mMarketCloseNotify(const QList<int>& exchanges) {}

    // --- quotes and series of securities -------------------------------------------
    virtual void mDispDynaInfo(TCommodity* comm) {}
    virtual void mDispDynaInfo(TCommodity* comm, const TSavedCmdtRecord& saved) {}
    virtual void mDispTrendInfo(TCommodity* comm) {}
    virtual void mDispHistoryTrendInfo(TCommodity* copy, bool hasReturn) {}
    virtual void mDispKLineInfo(TCommodity* comm, TKLineReqTpye kind) {}
    virtual void mDispCJMX(TCommodity* comm) {}
    virtual void mDispFundInfo(TCommodity* comm) {}
    virtual void mDispZSOffer() {}
    virtual void mDispPrimIndex() {}

    // --- lists -------------------------------------------------------------------------
    virtual void mDispPriceList(const QList<TCommodity*>& list, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                                uint8_t byNum, int iSetIndex, int iTabIndex) {}
    virtual void mDispPlankZDFB(TCommodity* plate) {}
    virtual void mDispZXList(int iZXIndex) {}
    virtual void mDispZSListInfo(const QStringList& list) {}
    virtual void mDispStkPlank(TCommodity* comm) {}
    virtual void mDispStkPlankList(TCommodity* stock) {}
    virtual void mDispConSelList() {}
    virtual void mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& list) {}
    virtual void mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& list) {}
    virtual void mDispMktDyna() {}

    // --- notices, ticker and alerts ----------------------------------------------------
    virtual void mDispNotice(const QString& strTitle, const QString& strContent, const QString& strImg,
                             const QString& strUrl) {}
    virtual void mDispShortNotice() {}
    virtual void mDispPreAlert() {}
    // The alert list changed: restart the alert timer and run its tick now.
    virtual void mDispPreAlertListChanged() {}

    // --- account --------------------------------------------------------------------------
    virtual void mDispLogin(int result) {}
    virtual void mDispRegister(int result) {}
    virtual void mDispAccUsed(int byType, int result) {}
    virtual void mDispGetCode(int result) {}
    virtual void mDispResetPassByKey(int result, const QString& text) {}
    virtual void mDispLogout() {}
    virtual void mDispUploadZX(int result) {}
    virtual void mDispDownloadZX(int result) {}
    virtual void mDispDownloadCtlg(int result) {}

    // --- simulated trading ------------------------------------------------------------------
    virtual void mDispTradeLogin(int result, int64_t sid) {}
    virtual void mDispTradeJoin(uint32_t askId, int result) {}
    virtual void mDispTradeSubmit(uint32_t askId, int result, int64_t tradeNo) {}
    virtual void mDispTradeCancel(uint32_t askId, int result) {}
    virtual void mDispTradeQuery(uint32_t askId, int result, const QString& json) {}

    // --- start-up end and connection ----------------------------------------------------------
    // The end of start-up: the main window creates its shared frames and
    // starts the periodic requests.
    virtual void mAfterInit() {}
    // The start-up could not complete: the login is cancelled and asked again
    // with this hint.
    virtual void mDispInitFailed(const QString& hint) {}
    // The connection dropped after it had been established.
    virtual void mDispConnectionLost() {}
};
