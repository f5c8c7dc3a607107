/*
 * Runs the K-line page. mInitDefaults builds the stock information panel and, in the client area,
 * the K-line view above the market information strip, then wires the view's event hooks back into
 * this frame. Period changes and overlays go through kline plans (planOpen, planOverlayAdded),
 * which list the K-line requests to send and say whether held bars can be shown at once. Pushed
 * quotes reach mMergeQuote, which folds them into the newest bar of the security or of an overlay.
 * Most other methods forward to the view or to the strip's market information frame and check for
 * a null view first.
 */
#include "charts/kline/view/ASFrame.h"

#include "model/KLinePeriod.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "charts/kline/KLineRequestPlan.h"
#include "charts/trend/view/ZSFrame.h"
#include "panels/info/StockInfoFrame.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QResizeEvent>
#include <QVBoxLayout>

TASFrame::TASFrame(QWidget* AOwner) : TCommFrame(AOwner) { meType = ctKLine; }

TASFrame::~TASFrame() = default;

void TASFrame::mInitDefaults()
{
    TCommFrame::mInitDefaults();
    meType = ctKLine;
    FClient = mCreatePanelLayout();
    mStockInfoFrame = TStockInfoFrame::mCreateIn(this, PanelPlace());
    // Without a client area the view is parented to the frame itself and no strip is made, so
    // mInfoFrame returns null and the information forwards do nothing.
    mKLineFrame = TQxBaseFrame::mMake<TKLineGraphicsFrame>(FClient ? FClient : this, fsNormal);
    if (FClient) {
        // The chart above the information strip, which opens and closes as
        // on the intraday page (the same stored height).
        auto* lay = new QVBoxLayout(FClient);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(1);
        lay->addWidget(mKLineFrame, 1);
        mInfoStrip = new TZSInfoStrip(FClient);
        lay->addWidget(mInfoStrip);
        TDataService* ds = DataService();
        // A negative height (no service, or nothing stored) opens the strip. A stored height opens
        // it only when it equals the expanded height, so any other stored height keeps it closed.
        const int newsHeight = ds ? ds->mDocs().mReadNewsHeight().miHeight : -1;
        mInfoStrip->SetExpanded(newsHeight < 0 || newsHeight == TZSInfoStrip::kExpandedHeight);
        connect(mInfoStrip, &TZSInfoStrip::toggled, this, [this] {
            // The strip's height after the toggle is what gets stored, so the next page opens in
            // the same state.
            if (TDataService* d = DataService()) d->mDocs().mWriteNewsHeight({mInfoStrip->height()});
        });
    }
    mKLineFrame->FChangeKLineTypeEvent = [this](int type) { mChangeKLineType(type); };
    mKLineFrame->FChangeTrendDaysEvent = [this](int days) {
        if (!mCommodity) return;
        // The intraday page keeps the list position and total, and it takes the chosen day count
        // as its period.
        TGotoRequest r = mGotoRequest(ctTrend);
        r.mwTotal = mwTotal;
        r.mwPos = mwPos;
        r.miPeriod = days;
        Navigate(r);
    };
    mKLineFrame->FCallCalcCMAnalysisEvent = [this](TKLineGraphicsFrame* AView, int AEnd, int ACur) {
        auto* panel = qobject_cast<TStockInfoFrame*>(mStockInfoFrame);
        if (!panel || !AView) return;
        // The panel gets a getter rather than a copy, so it reads the view's current CM data each
        // time it asks.
        panel->mSetLinkFrame([AView] { return AView->mCMViewData(); }, AEnd, float(ACur));
    };
    mKLineFrame->FImgVisibleClick = [this] { SetStockInfoFrameVisible(!mStockInfoIsVisble); };
    mKLineFrame->FDoQuickMenuEvent = [this](int AAction) {
        // The watch-list and mark actions belong to the stock information panel.
        if (auto* panel = qobject_cast<TStockInfoFrame*>(mStockInfoFrame)) panel->mDoQuickAction(AAction);
    };
    mKLineFrame->FAddOverlyCommodityEvent = [this](int slot) {
        TDataService* ds = DataService();
        // A slot outside 0..3, or an empty slot, gives null and the event does nothing.
        TCommodity* ov = slot >= 0 && slot < 4 ? mKLineFrame->mOverlyCommodities[size_t(slot)] : nullptr;
        if (!ds || !mCommodity || !ov) return;
        // The overlay joins the pushed quote list, so that its bars may be asked.
        mAskQuoteList(utKLine);
        const kline::TKLinePlan plan = kline::planOverlayAdded(*mCommodity, *ov, mKLineFrame->KLineType());
        for (const auto& r : plan.requests) ds->mAskKLineInfo(r.code, r.period, 0, r.kind, r.count, r.anchor);
        // When the plan allows it, the overlay's held bars are drawn at once instead of waiting
        // for the answers.
        if (plan.showNow) mKLineFrame->mDispKLineInfo(ov, krtOverly);
    };
}

void TASFrame::mBeforeFree()
{
    if (mKLineFrame) {
        // The pointer is cleared, so later calls such as OnHide or data callbacks skip the view.
        TQxBaseFrame::mFree(mKLineFrame);
        mKLineFrame = nullptr;
    }
    TCommFrame::mBeforeFree();
}

void TASFrame::OnShow()
{
    TCommFrame::OnShow();
    if (mKLineFrame) {
        // The view switches the hook off while its history pop-up is open.
        mKLineFrame->mActiveMouseHook = mActiveMouseHook;
        mKLineFrame->OnShow();
    }
}

void TASFrame::OnHide()
{
    TCommFrame::OnHide();
    if (mKLineFrame) mKLineFrame->OnHide();
}

void TASFrame::DoResize() { TCommFrame::DoResize(); }

void TASFrame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                        TSortType eSortType, int iPeriod)
{
    // The navigation index becomes the view's period before the base call runs. A null commodity
    // or -1 leaves the period as it was.
    if (comm && mKLineFrame && iPeriod >= 0) mKLineFrame->mKLineType = kline::periodFromNavIndex(iPeriod);
    TCommFrame::mSetComm(comm, iSetIndex, wPos, wTotal, eSortField, eSortType, iPeriod);
}

void TASFrame::mAssignCommodity(TCommodity* Value)
{
    TCommFrame::mAssignCommodity(Value);
    if (mKLineFrame) mKLineFrame->mAssignCommodity(Value);
    if (TQxBaseFrame* info = mInfoFrame()) info->mAssignCommodity(Value);
}

TQxBaseFrame* TASFrame::mInfoFrame() const { return mInfoStrip ? mInfoStrip->mMarketInfoFrame : nullptr; }

void TASFrame::mDispFundInfo(TCommodity* ACommodity)
{
    if (TQxBaseFrame* info = mInfoFrame()) info->mDispFundInfo(ACommodity);
}

void TASFrame::mDispStkPlank(TCommodity* comm)
{
    if (TQxBaseFrame* info = mInfoFrame()) info->mDispStkPlank(comm);
}

void TASFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                              uint8_t byNum, int iSetIndex, int iTabIndex)
{
    if (TQxBaseFrame* info = mInfoFrame())
        info->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TASFrame::mDispStkPlankList(TCommodity* StockComm)
{
    if (TQxBaseFrame* info = mInfoFrame()) info->mDispStkPlankList(StockComm);
}

void TASFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    if (TQxBaseFrame* info = mInfoFrame()) info->mMarketInitalHandledNotify(AExchangers);
    TCommFrame::mMarketInitalHandledNotify(AExchangers);
}

void TASFrame::mAskQuoteList(TDataUtilType AType)
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    // The security and its overlays in one pushed list: K-line requests
    // name their security by its place in that list.
    QStringList codes{mCommodity->mstrFullCode()};
    for (TCommodity* c : mKLineFrame->mOverlyCommodities)
        if (c && !codes.contains(c->mstrFullCode())) codes.append(c->mstrFullCode());
    ds->mAskDynaInfo(AType, codes, true);
}

void TASFrame::mAskPageDynaInfo(TDataUtilType AType)
{
    if (!mCommodity || !DataService() || !mKLineFrame) return;
    // An exchange still being initialised gets no K-line requests; the view redraws from the bars
    // already held.
    if (mCommodity->IsInitial()) {
        // The exchange is being initialised: show what is held.
        TCommFrame::mAskPageDynaInfo(AType);
        mKLineFrame->mDispKLineInfo(mCommodity, krtCmdtChange);
        return;
    }
    mAskQuoteList(AType);
    mAskBars(false);
}

void TASFrame::mAskBars(bool APeriodChange)
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity || !mKLineFrame) return;
    const int period = mKLineFrame->KLineType();
    QList<TCommodity*> overlays;
    for (int i = 0; i < 3; ++i)
        if (TCommodity* c = mKLineFrame->mOverlyCommodities[size_t(i)]) overlays.append(c);
    const kline::TKLinePlan plan = kline::planOpen(*mCommodity, overlays, period, mKLineFrame->miVisibleBars,
                                                   APeriodChange);
    if (plan.askMines) {
        // When the plan asks for them, the history and current mine data of the main security go
        // out along with the bars.
        ds->mAskHistoryMine(mCommodity->mstrFullCode());
        ds->mAskCurMine(mCommodity->mstrFullCode());
    }
    for (const auto& r : plan.requests) ds->mAskKLineInfo(r.code, r.period, 0, r.kind, r.count, r.anchor);
    if (plan.showNow) mKLineFrame->mDispKLineInfo(mCommodity, plan.showKind);
    for (const QString& code : plan.showOverlays)
        if (TCommodity* c = ds->mRegistry().mGetCommByCode(code)) mKLineFrame->mDispKLineInfo(c, krtOverly);
}

void TASFrame::mChangeKLineType(int AType)
{
    if (!mKLineFrame || !kline::isValidPeriod(AType)) return;
    mKLineFrame->mSetKLineType(AType);
    // Turns the period back into the navigation index of the page: periods below the day keep
    // their value, and the day and longer periods drop by one.
    miPeriod = AType < kline::kPeriodDay ? AType : AType - 1;
    mAskBars(true);
}

void TASFrame::mMergeQuote(TCommodity* ACommodity)
{
    TDataService* ds = DataService();
    if (!ds || !mKLineFrame || !ACommodity) return;
    const bool shown = ACommodity == mCommodity ||
                       std::find(mKLineFrame->mOverlyCommodities.begin(), mKLineFrame->mOverlyCommodities.end(),
                                 ACommodity) != mKLineFrame->mOverlyCommodities.end();
    // Quotes for any security that is neither the main one nor an overlay are ignored.
    if (!shown) return;
    // The quote goes into the newest bar (day bars for week and month).
    const TKLineReqTpye kind = ds->mUpdateLastKLine(ACommodity, mKLineFrame->KLineType());
    // The bars are redrawn only when the merge added or overwrote a bar. The quote display is
    // refreshed for every quote that is merged.
    if (kind == krtDynaAdd || kind == krtDynaOver) mKLineFrame->mDispKLineInfo(ACommodity, kind);
    mKLineFrame->mDispDynaInfo(ACommodity);
}

void TASFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    TCommFrame::mDispDynaInfo(ACommodity);
    // The base class shows the quote first, and then the quote goes into the bars.
    mMergeQuote(ACommodity);
}

void TASFrame::mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt)
{
    TCommFrame::mDispDynaInfo(ACommodity, ASavedCmdt);
    mMergeQuote(ACommodity);
}

void TASFrame::mDispKLineInfo(TCommodity* ACommodity, TKLineReqTpye AReturnType)
{
    if (mKLineFrame) mKLineFrame->mDispKLineInfo(ACommodity, AReturnType);
}

void TASFrame::mDispHistoryTrendInfo(TCommodity* ACopy, bool AHasReturn)
{
    if (mKLineFrame) mKLineFrame->mDispHistoryTrendInfo(ACopy, AHasReturn);
}

void TASFrame::mMouseMove(const QPoint& P)
{
    if (mKLineFrame) mKLineFrame->mMouseMove(P);
}

void TASFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    if (mKLineFrame) mKLineFrame->mMouseDown(Button, Shift, P);
}

void TASFrame::mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow)
{
    if (mKLineFrame) mKLineFrame->mMouseUp(Button, Shift, P, ASwallow);
}

void TASFrame::mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    if (mKLineFrame) mKLineFrame->mDoubleClick(Button, Shift, P);
}

void TASFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TCommFrame::mFormKeyDown(Sender, Key, Shift);
    if (mKLineFrame) mKLineFrame->mFormKeyDown(Sender, Key, Shift);
}

void TASFrame::mStopData()
{
    TCommFrame::mStopData();
    if (mKLineFrame) mKLineFrame->mStopData();
}

void TASFrame::mUnSelect()
{
    TCommFrame::mUnSelect();
    if (mKLineFrame) mKLineFrame->mUnSelect();
}
