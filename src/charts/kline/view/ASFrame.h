// The K-line page: the K-line view in the client area above the market
// information strip, and the stock information panel at the right edge. It turns the view's events into data
// requests (first screen, period change, overlays) and merges pushed quotes
// into the newest bar.
//
// Made with TQxBaseFrame::mMake<TASFrame>(owner) and shown with mSetComm
// (period index as in navigation: 0..5 minutes, 6 day, 7 week, 8 month; -1
// keeps the period of the settings).
#pragma once

#include "shell/frames/QxBaseFrame.h"

class TKLineGraphicsFrame;
class TZSInfoStrip;

class TASFrame : public TCommFrame {
    Q_OBJECT
public:
    explicit TASFrame(QWidget* AOwner = nullptr);
    ~TASFrame() override;

    TKLineGraphicsFrame* KLineFrame() const { return mKLineFrame; }
    // The place of the market information frame under the chart.
    TZSInfoStrip* InfoStrip() const { return mInfoStrip; }

    // --- contract ------------------------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void OnShow() override;
    void OnHide() override;
    void DoResize() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt) override;
    void mDispKLineInfo(TCommodity* ACommodity, TKLineReqTpye AReturnType) override;
    void mDispHistoryTrendInfo(TCommodity* ACopy, bool AHasReturn) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* StockComm) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseMove(const QPoint& P) override;
    void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow) override;
    void mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;
    void mUnSelect() override;
    void mAskPageDynaInfo(TDataUtilType AType) override;
    void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                  TSortType eSortType, int iPeriod) override;

    // A period chosen in the view: shows it and asks its bars.
    void mChangeKLineType(int AType);

private:
    void mAskQuoteList(TDataUtilType AType);
    void mAskBars(bool APeriodChange);
    void mMergeQuote(TCommodity* ACommodity);
    TQxBaseFrame* mInfoFrame() const;

    TKLineGraphicsFrame* mKLineFrame = nullptr;
    TZSInfoStrip* mInfoStrip = nullptr;
    QWidget* FClient = nullptr;
};
