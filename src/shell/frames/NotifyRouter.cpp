/*
 * Forwards each data-service notification either to the page that is set or to the owner, and
 * drops it when that receiver is absent. The page is held through a QPointer, so a destroyed page
 * clears itself and later page notifications simply fall away. The owner is a plain pointer and is
 * only cleared by mSetOwner. Three notifications go to both receivers, page first: the two market
 * up/down lists and mDispMktDyna. The only routing state is these two pointers, so a page swapped
 * with mSetPage gets the very next call.
 */
#include "shell/frames/NotifyRouter.h"

#include "shell/frames/QxBaseFrame.h"

// Passing nullptr detaches the page. The old page is not told about the change and hears nothing
// afterwards.
void TNotifyRouter::mSetPage(TQxBaseFrame* APage) { FPage = APage; }

// Returns nullptr both when no page was set and when the page set has since been destroyed,
// because the QPointer resets itself.
TQxBaseFrame* TNotifyRouter::mPage() const { return FPage.data(); }

void TNotifyRouter::mMarketInitalHandledNotify(const QList<int>& exchanges)
{
    if (FPage) FPage->mMarketInitalHandledNotify(QList<int>(exchanges));   // the page may ask again meanwhile
}
void TNotifyRouter::mMarketCloseNotify(const QList<int>& exchanges)
{
    // As above, the page gets its own copy of the list rather than the caller's reference.
    if (FPage) FPage->mMarketCloseNotify(QList<int>(exchanges));
}
void TNotifyRouter::mDispDynaInfo(TCommodity* comm)
{
    if (FPage) FPage->mDispDynaInfo(comm);
}
void TNotifyRouter::mDispDynaInfo(TCommodity* comm, const TSavedCmdtRecord& saved)
{
    if (FPage) FPage->mDispDynaInfo(comm, saved);
}
void TNotifyRouter::mDispTrendInfo(TCommodity* comm)
{
    if (FPage) FPage->mDispTrendInfo(comm);
}
void TNotifyRouter::mDispHistoryTrendInfo(TCommodity* copy, bool hasReturn)
{
    if (FPage) FPage->mDispHistoryTrendInfo(copy, hasReturn);
}
void TNotifyRouter::mDispKLineInfo(TCommodity* comm, TKLineReqTpye kind)
{
    if (FPage) FPage->mDispKLineInfo(comm, kind);
}
void TNotifyRouter::mDispCJMX(TCommodity* comm)
{
    if (FPage) FPage->mDispCJMX(comm);
}
void TNotifyRouter::mDispFundInfo(TCommodity* comm)
{
    if (FPage) FPage->mDispFundInfo(comm);
}
void TNotifyRouter::mDispZSOffer()
{
    if (FPage) FPage->mDispZSOffer();
}
void TNotifyRouter::mDispPriceList(const QList<TCommodity*>& list, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                                   uint8_t byNum, int iSetIndex, int iTabIndex)
{
    // All seven arguments pass through unchanged. Matching a reply to its request by wReqID is
    // left to the page.
    if (FPage) FPage->mDispPriceList(list, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}
void TNotifyRouter::mDispPlankZDFB(TCommodity* plate)
{
    if (FPage) FPage->mDispPlankZDFB(plate);
}
void TNotifyRouter::mDispZXList(int iZXIndex)
{
    if (FPage) FPage->mDispZXList(iZXIndex);
}
void TNotifyRouter::mDispZSListInfo(const QStringList& list)
{
    if (FPage) FPage->mDispZSListInfo(list);
}
void TNotifyRouter::mDispStkPlank(TCommodity* comm)
{
    if (FPage) FPage->mDispStkPlank(comm);
}
void TNotifyRouter::mDispStkPlankList(TCommodity* stock)
{
    if (FPage) FPage->mDispStkPlankList(stock);
}
void TNotifyRouter::mDispConSelList()
{
    if (FPage) FPage->mDispConSelList();
}

// From here on, notifications go to the owner. A null owner, as in a router built with the default
// argument, silently discards them.
void TNotifyRouter::mDispTypeXML()
{
    if (FOwner) FOwner->mDispTypeXML();
}
void TNotifyRouter::mDispMarketInfo()
{
    if (FOwner) FOwner->mDispMarketInfo();
}
void TNotifyRouter::mDispCodeTable(int iExc)
{
    if (FOwner) FOwner->mDispCodeTable(iExc);
}
void TNotifyRouter::mDispFinance(int records)
{
    if (FOwner) FOwner->mDispFinance(records);
}
void TNotifyRouter::mDispPower(int records)
{
    if (FOwner) FOwner->mDispPower(records);
}
void TNotifyRouter::mDispRoll()
{
    if (FOwner) FOwner->mDispRoll();
}
void TNotifyRouter::mDispPlankSubClass(int iTab)
{
    if (FOwner) FOwner->mDispPlankSubClass(iTab);
}
void TNotifyRouter::mMarketInitalNotify(const QList<int>& exchanges)
{
    // Unlike mMarketInitalHandledNotify, which goes to the page, this step is only seen by the
    // owner, and the list is passed by reference, not copied.
    if (FOwner) FOwner->mMarketInitalNotify(exchanges);
}
void TNotifyRouter::mDispPrimIndex()
{
    if (FOwner) FOwner->mDispPrimIndex();
}
void TNotifyRouter::mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& list)
{
    // Both receivers get the same request id and list, and the page's handler runs to completion
    // before the owner's starts.
    if (FPage) FPage->mDispMarketUpDownInfo(wReqID, list);
    if (FOwner) FOwner->mDispMarketUpDownInfo(wReqID, list);
}
void TNotifyRouter::mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& list)
{
    if (FPage) FPage->mDispMarketUpDownInfo2(wReqID, list);
    if (FOwner) FOwner->mDispMarketUpDownInfo2(wReqID, list);
}
void TNotifyRouter::mDispMktDyna()
{
    // The same double delivery as above, page first.
    if (FPage) FPage->mDispMktDyna();
    if (FOwner) FOwner->mDispMktDyna();
}
void TNotifyRouter::mDispNotice(const QString& strTitle, const QString& strContent, const QString& strImg,
                                const QString& strUrl)
{
    if (FOwner) FOwner->mDispNotice(strTitle, strContent, strImg, strUrl);
}
void TNotifyRouter::mDispShortNotice()
{
    if (FOwner) FOwner->mDispShortNotice();
}
void TNotifyRouter::mDispPreAlert()
{
    if (FOwner) FOwner->mDispPreAlert();
}
void TNotifyRouter::mDispPreAlertListChanged()
{
    if (FOwner) FOwner->mDispPreAlertListChanged();
}
void TNotifyRouter::mDispLogin(int result)
{
    // Account results carry the service's result code unchanged; the router does not interpret it.
    if (FOwner) FOwner->mDispLogin(result);
}
void TNotifyRouter::mDispRegister(int result)
{
    if (FOwner) FOwner->mDispRegister(result);
}
void TNotifyRouter::mDispAccUsed(int byType, int result)
{
    if (FOwner) FOwner->mDispAccUsed(byType, result);
}
void TNotifyRouter::mDispGetCode(int result)
{
    if (FOwner) FOwner->mDispGetCode(result);
}
void TNotifyRouter::mDispResetPassByKey(int result, const QString& text)
{
    if (FOwner) FOwner->mDispResetPassByKey(result, text);
}
void TNotifyRouter::mDispLogout()
{
    if (FOwner) FOwner->mDispLogout();
}
void TNotifyRouter::mDispUploadZX(int result)
{
    if (FOwner) FOwner->mDispUploadZX(result);
}
void TNotifyRouter::mDispDownloadZX(int result)
{
    if (FOwner) FOwner->mDispDownloadZX(result);
}
void TNotifyRouter::mDispDownloadCtlg(int result)
{
    if (FOwner) FOwner->mDispDownloadCtlg(result);
}
void TNotifyRouter::mDispTradeLogin(int result, int64_t sid)
{
    // Trade replies go only to the owner, even while a page is shown, and their ids pass through
    // unchecked.
    if (FOwner) FOwner->mDispTradeLogin(result, sid);
}
void TNotifyRouter::mDispTradeJoin(uint32_t askId, int result)
{
    if (FOwner) FOwner->mDispTradeJoin(askId, result);
}
void TNotifyRouter::mDispTradeSubmit(uint32_t askId, int result, int64_t tradeNo)
{
    if (FOwner) FOwner->mDispTradeSubmit(askId, result, tradeNo);
}
void TNotifyRouter::mDispTradeCancel(uint32_t askId, int result)
{
    if (FOwner) FOwner->mDispTradeCancel(askId, result);
}
void TNotifyRouter::mDispTradeQuery(uint32_t askId, int result, const QString& json)
{
    if (FOwner) FOwner->mDispTradeQuery(askId, result, json);
}
void TNotifyRouter::mAfterInit()
{
    if (FOwner) FOwner->mAfterInit();
}
void TNotifyRouter::mDispInitFailed(const QString& hint)
{
    if (FOwner) FOwner->mDispInitFailed(hint);
}
void TNotifyRouter::mDispConnectionLost()
{
    // Connection loss reaches only the owner; the current page hears nothing of it through this
    // router.
    if (FOwner) FOwner->mDispConnectionLost();
}
