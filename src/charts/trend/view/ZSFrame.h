// The trend page of one security: the trend view with the information
// strip below it and the stock information panel at the right. The page
// turns the view's events into requests (days, overlays, the K-line page
// of a period) and asks the opening auction of Shanghai and Shenzhen stocks
// until it is over.
//
//     auto* page = TQxBaseFrame::mMake<TZSFrame>(owner);   // page type ctTrend
#pragma once

#include "shell/frames/QxBaseFrame.h"

class QLabel;
class QTimer;
class TTrendGraphicsFrame;

// The strip below the chart that holds the market information frame: a
// header with the collapse switch and the frame's place. Expanded it is
// 210 pixels high, collapsed 23 (only the header).
class TZSInfoStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExpandedHeight = 210;
    static constexpr int kCollapsedHeight = 23;

    explicit TZSInfoStrip(QWidget* AOwner);
    bool Expanded() const { return mbExpanded; }
    void SetExpanded(bool AExpanded);
    void Toggle() { SetExpanded(!mbExpanded); }

    QLabel* imgToggle = nullptr;       // "Down.png" expanded, "Up.png" collapsed
    QWidget* pnlContent = nullptr;     // the market information frame's place
    TQxBaseFrame* mMarketInfoFrame = nullptr;   // the frame, once there is one

signals:
    void toggled(bool AExpanded);

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    bool mbExpanded = true;
};

class TZSFrame : public TCommFrame {
    Q_OBJECT
public:
    explicit TZSFrame(QWidget* AOwner = nullptr);
    ~TZSFrame() override;

    static constexpr int kAuctionAskMs = 5000;
    static constexpr uint32_t kAuctionRecords = 128;

    // --- contract -----------------------------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mAskPageDynaInfo(TDataUtilType AType) override;
    void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                  TSortType eSortType, int iPeriod) override;
    void mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt) override;
    void mDispTrendInfo(TCommodity* ACommodity) override;
    void mDispCJMX(TCommodity* ACommodity) override;
    void mDispStkPlank(TCommodity* comm) override;
    void mDispStkPlankList(TCommodity* StockComm) override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseMove(const QPoint& P) override;
    void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow) override;
    void mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;
    void mUnSelect() override;

    // Opens the K-line page of the shown security (F5; AKLineType -1 keeps
    // the K-line page's own period).
    void mGotoKLine(int AKLineType);
    // Asks the opening auction once more; stops the timer once it is over.
    void mAskAuction();

    TTrendGraphicsFrame* TrendFrame() const { return mTrendFrame; }
    TZSInfoStrip* InfoStrip() const { return mInfoStrip; }
    QTimer* AuctionTimer() const { return mAuctionTimer; }
    // The securities shown: the page's and the overlays'.
    bool mIsShown(const TCommodity* ACommodity) const;

private:
    void mChangeTrendDays(int ADays);
    void mAddOverly();
    void mStoreNewsHeight();

    TTrendGraphicsFrame* mTrendFrame = nullptr;
    TZSInfoStrip* mInfoStrip = nullptr;
    QTimer* mAuctionTimer = nullptr;
};
