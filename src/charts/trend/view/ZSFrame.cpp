/*
 * Builds the trend page of one security and routes traffic between the data service and the page's
 * parts. The constructor stacks the trend view over the collapsible information strip, places the
 * stock information panel, and wires the view's callbacks (days, K-line type, overlays, panel
 * switch, quick menu) to page methods. Answers arrive through the mDisp overrides. Quotes and
 * trends go to the view only for a security it shows; plate, price-list and fund data go to the
 * strip's market information frame when one exists. For Shanghai and Shenzhen stocks, a timer asks
 * for opening-auction trades every kAuctionAskMs until the security reports the auction finished.
 */
#include "charts/trend/view/ZSFrame.h"

#include "model/KLinePeriod.h"
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "panels/info/StockInfoFrame.h"
#include "model/Commodity.h"
#include "model/TradeTime.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

// The lists' sort (lists/CommComparer.h; its TSortType clashes with the
// shell's, so it is declared here).
void SortCommList(TFieldID eSortField, TSortType eSortType, QList<TCommodity*>& AList);

// ---------------------------------------------------------------------------
// TZSInfoStrip

TZSInfoStrip::TZSInfoStrip(QWidget* AOwner) : QWidget(AOwner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlInfoHeader"));
    // The header alone is the collapsed height, so collapsing leaves only the switch visible.
    header->setFixedHeight(kCollapsedHeight);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, QColor(0x29, 0x29, 0x29));
    header->setPalette(hp);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(4, 0, 4, 0);
    hl->addStretch(1);
    imgToggle = new QLabel(header);
    imgToggle->setObjectName(QStringLiteral("imgInfoToggle"));
    imgToggle->setCursor(Qt::PointingHandCursor);
    imgToggle->setStyleSheet(QStringLiteral("color: #C4C4C4;"));
    // Clicks on the switch label are caught by this widget's eventFilter, since a QLabel emits no
    // click signal.
    imgToggle->installEventFilter(this);
    hl->addWidget(imgToggle);
    lay->addWidget(header);
    pnlContent = new QWidget(this);
    pnlContent->setObjectName(QStringLiteral("pnlMarketInfo"));
    lay->addWidget(pnlContent, 1);
    // mbExpanded already starts true, so this first call sets the size and icon without emitting
    // toggled.
    SetExpanded(true);
}

void TZSInfoStrip::SetExpanded(bool AExpanded)
{
    // toggled fires only on a real change, so repeated calls with the same state do not store the
    // height again.
    const bool changed = AExpanded != mbExpanded;
    mbExpanded = AExpanded;
    setFixedHeight(AExpanded ? kExpandedHeight : kCollapsedHeight);
    pnlContent->setVisible(AExpanded);
    const QPixmap img(TVelupUtils::GetImgPath() + (AExpanded ? QStringLiteral("Down.png") : QStringLiteral("Up.png")));
    // When the image file cannot be loaded, the label falls back to an arrow character pointing
    // the same way.
    if (img.isNull()) imgToggle->setText(AExpanded ? QStringLiteral("▼") : QStringLiteral("▲"));
    else imgToggle->setPixmap(img);
    if (changed) emit toggled(AExpanded);
}

bool TZSInfoStrip::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == imgToggle && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        Toggle();
        // The release is consumed here; every other event and object passes to the base filter.
        return true;
    }
    return QWidget::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------
// TZSFrame

TZSFrame::TZSFrame(QWidget* AOwner) : TCommFrame(AOwner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    QWidget* client = mCreatePanelLayout();
    mStockInfoFrame = TStockInfoFrame::mCreateIn(this, PanelPlace());
    auto* lay = new QVBoxLayout(client);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    mTrendFrame = TQxBaseFrame::mMake<TTrendGraphicsFrame>(client, fsNormal);
    lay->addWidget(mTrendFrame, 1);
    mInfoStrip = new TZSInfoStrip(client);
    lay->addWidget(mInfoStrip);

    // The strip's height: 210 shows it expanded, anything else collapsed.
    const int newsHeight = DataService() ? DataService()->mDocs().mReadNewsHeight().miHeight : -1;
    // The state is restored before toggled is connected, so applying it does not write it back. No
    // stored height (-1) or no data service gives an expanded strip, and a stored 23 gives a
    // collapsed one.
    mInfoStrip->SetExpanded(newsHeight < 0 || newsHeight == TZSInfoStrip::kExpandedHeight);
    connect(mInfoStrip, &TZSInfoStrip::toggled, this, [this] { mStoreNewsHeight(); });

    mTrendFrame->FChangeTrendDaysEvent = [this](int ADays) { mChangeTrendDays(ADays); };
    mTrendFrame->FChangeKLineTypeEvent = [this](int AType) { mGotoKLine(AType); };
    mTrendFrame->FAddOverlyCommodityEvent = [this] { mAddOverly(); };
    // The switch image flips the panel relative to the page's current visibility flag.
    mTrendFrame->FImgVisibleClick = [this] { SetStockInfoFrameVisible(!mStockInfoIsVisble); };
    mTrendFrame->FDoQuickMenuEvent = [this](int AAction) {
        // The watch-list and mark actions belong to the stock information panel.
        if (auto* panel = qobject_cast<TStockInfoFrame*>(mStockInfoFrame)) panel->mDoQuickAction(AAction);
    };

    mAuctionTimer = new QTimer(this);
    // The first timeout comes only kAuctionAskMs (5000 ms) after start, which is why mSetComm also
    // asks once right away.
    mAuctionTimer->setInterval(kAuctionAskMs);
    connect(mAuctionTimer, &QTimer::timeout, this, &TZSFrame::mAskAuction);
}

TZSFrame::~TZSFrame() = default;

void TZSFrame::mInitDefaults()
{
    TCommFrame::mInitDefaults();
    meType = ctTrend;
}

void TZSFrame::mBeforeFree()
{
    // The timer stops first so no auction request fires on a page that is being freed.
    mAuctionTimer->stop();
    TCommFrame::mBeforeFree();
    // The view writes its settings before it goes.
    TQxBaseFrame::mFree(mTrendFrame);
    // Nulling the pointer makes every later forward guarded by mTrendFrame do nothing.
    mTrendFrame = nullptr;
}

void TZSFrame::mStoreNewsHeight()
{
    TDataService* ds = DataService();
    if (!ds) return;
    // The strip has a fixed height, so the stored value is 210 or 23, the two cases the
    // constructor reads back.
    ds->mDocs().mWriteNewsHeight({mInfoStrip->height()});
}

bool TZSFrame::mIsShown(const TCommodity* ACommodity) const
{
    if (!ACommodity) return false;
    // Matching is by pointer identity, not by code, so another object with the same code is not
    // shown.
    if (ACommodity == mCommodity) return true;
    if (!mTrendFrame) return false;
    for (const TCommodity* c : mTrendFrame->mOverlyCommodities)
        if (c == ACommodity) return true;
    return false;
}

void TZSFrame::mAssignCommodity(TCommodity* Value)
{
    TCommFrame::mAssignCommodity(Value);
    if (mTrendFrame) mTrendFrame->mAssignCommodity(Value);
    if (mInfoStrip->mMarketInfoFrame) mInfoStrip->mMarketInfoFrame->mAssignCommodity(Value);
}

void TZSFrame::mAskPageDynaInfo(TDataUtilType AType)
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds || !mTrendFrame) return;
    if (mCommodity->IsInitial()) {
        // The exchange is being initialised: show what is held.
        mTrendFrame->mDispDynaInfo(mCommodity);
        mTrendFrame->mDispTrendInfo(mCommodity);
        return;
    }
    // The page's security first (trades are asked by its position 0), then
    // the overlays, so that quotes and minutes of all of them come.
    QStringList codes{mCommodity->mstrFullCode()};
    // Overlays count only while the view is overlaying, and a code already listed is skipped, so
    // each code is asked once.
    if (mTrendFrame->mbOverlying)
        for (const TCommodity* c : mTrendFrame->mOverlyCommodities)
            if (c && !codes.contains(c->mstrFullCode())) codes.append(c->mstrFullCode());
    ds->mAskDynaInfo(AType, codes, true);
    // At least one day is asked, even when the view reports 0.
    ds->mAskZSInfo(std::max(1, int(mTrendFrame->DaysCount())), true);
}

void TZSFrame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                        TSortType eSortType, int iPeriod)
{
    if (!comm || !mTrendFrame) return;
    // Polling for the previous security stops before the new one is set; it restarts below only if
    // the new one needs it.
    mAuctionTimer->stop();
    // The day count before the trend is asked (-1 keeps the view's).
    if (iPeriod >= 1 && iPeriod <= 8) mTrendFrame->SetDaysCount(uint8_t(iPeriod));
    TCommFrame::mSetComm(comm, iSetIndex, wPos, wTotal, eSortField, eSortType, iPeriod);
    // Read back from the view so miPeriod holds the days in use even when iPeriod was out of
    // range.
    miPeriod = mTrendFrame->DaysCount();

    // Shanghai and Shenzhen stocks show their opening auction.
    const uint16_t pre = comm->mwExcPre();
    const bool auction = comm->meCommType() == ctSTOCK && (pre == wire::kPrefixSH || pre == wire::kPrefixSZ);
    if (!auction) {
        // Other securities turn the auction column off but keep the current time fragment.
        mTrendFrame->SetHasAuction(false, mTrendFrame->mTimeFrag);
        return;
    }
    const TTimeFrag frag = mTrendFrame->mTimeFrag;
    comm->mAuctionTimeFrag = frag;
    // The security keeps the view's fragment and its minute count, so its auction data lines up
    // with the view's column.
    comm->miAuctionInterval = fragMinutes(frag);
    mTrendFrame->SetHasAuction(true, frag);
    // A finished auction is drawn from what is held. Only an unfinished one is asked now and then
    // on every timeout.
    if (!comm->mbAuctionFinished) {
        mAskAuction();
        mAuctionTimer->start();
    }
}

void TZSFrame::mAskAuction()
{
    TDataService* ds = DataService();
    // The timer also stops itself once the page has lost its security or its data service.
    if (!mCommodity || !ds || mCommodity->mbAuctionFinished) {
        mAuctionTimer->stop();
        return;
    }
    // Asks for up to kAuctionRecords (128) auction-type trades from position 0; the answers come
    // back through mDispCJMX.
    ds->mAskCJMX(mCommodity->mstrFullCode(), 0, kAuctionRecords, crtAuction);
}

void TZSFrame::mChangeTrendDays(int ADays)
{
    TDataService* ds = DataService();
    if (!mCommodity || !mTrendFrame) return;
    miPeriod = ADays;
    // More days than the security holds need a request, and the view is redrawn when the answer
    // arrives through mDispTrendInfo. Holding 1 day and choosing 5 asks for 5; choosing 1 again
    // just redraws. Without a data service, or while initialising, it redraws from what is held.
    if (ds && !mCommodity->IsInitial() && mCommodity->miTimeCount < ADays) {
        mCommodity->miMinDays = ADays;
        ds->mAskZSInfo2(ADays, false);
        return;
    }
    mTrendFrame->mDispTrendInfo(mCommodity);
}

void TZSFrame::mAddOverly()
{
    // Quotes of the security and the overlays together, the trades again
    // (the new quote request ends the previous one) and the trend.
    mAskPageDynaInfo(mPageDynaType(meType));
    mAskCJMXInfo();
}

void TZSFrame::mGotoKLine(int AKLineType)
{
    if (!mCommodity) return;
    TGotoRequest r = mGotoRequest(ctKLine);
    // Position and total carry over, so the K-line page keeps its place in the list being browsed.
    r.mwTotal = mwTotal;
    r.mwPos = mwPos;
    // The K-line page takes the navigation index of the period.
    r.miPeriod = kline::navIndexFromPeriod(AKLineType);
    Navigate(r);
}

void TZSFrame::mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt)
{
    TCommFrame::mDispDynaInfo(ACommodity, ASavedCmdt);
    // The base handling runs for every security, but the view redraws only for the page's security
    // or an overlay.
    if (mTrendFrame && mIsShown(ACommodity)) mTrendFrame->mDispDynaInfo(ACommodity);
}

void TZSFrame::mDispTrendInfo(TCommodity* ACommodity)
{
    if (mTrendFrame && mIsShown(ACommodity)) mTrendFrame->mDispTrendInfo(ACommodity);
}

void TZSFrame::mDispCJMX(TCommodity* ACommodity)
{
    TCommFrame::mDispCJMX(ACommodity);
    // Only the page's own security matters here; trades of overlays are ignored.
    if (!ACommodity || ACommodity != mCommodity || !mTrendFrame) return;
    // Auction trades draw in the chart's auction column: redraw while they
    // are asked (trades of the session leave the chart to its quotes).
    const bool asking = mAuctionTimer->isActive();
    // asking is read before this stop, so the answer that reports the auction finished still
    // redraws the chart once.
    if (ACommodity->mbAuctionFinished) mAuctionTimer->stop();
    if (asking && mTrendFrame->CanShowAuction()) mTrendFrame->mDispTrendInfo(ACommodity);
}

void TZSFrame::mDispStkPlank(TCommodity* comm)
{
    if (mInfoStrip->mMarketInfoFrame) mInfoStrip->mMarketInfoFrame->mDispStkPlank(comm);
}

void TZSFrame::mDispStkPlankList(TCommodity* StockComm)
{
    if (mInfoStrip->mMarketInfoFrame) mInfoStrip->mMarketInfoFrame->mDispStkPlankList(StockComm);
}

// The strip's plate tab lists the chosen plate's members.
void TZSFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                              uint8_t byNum, int iSetIndex, int iTabIndex)
{
    if (mInfoStrip->mMarketInfoFrame)
        mInfoStrip->mMarketInfoFrame->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TZSFrame::mDispFundInfo(TCommodity* ACommodity)
{
    if (mInfoStrip->mMarketInfoFrame) mInfoStrip->mMarketInfoFrame->mDispFundInfo(ACommodity);
}

void TZSFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    // The frame gets the notice before the base class handles it.
    if (mInfoStrip->mMarketInfoFrame) mInfoStrip->mMarketInfoFrame->mMarketInitalHandledNotify(AExchangers);
    TCommFrame::mMarketInitalHandledNotify(AExchangers);
}

void TZSFrame::mMouseMove(const QPoint& P)
{
    if (mTrendFrame) mTrendFrame->mMouseMove(P);
}

void TZSFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    if (mTrendFrame) mTrendFrame->mMouseDown(Button, Shift, P);
}

void TZSFrame::mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P, bool& ASwallow)
{
    if (mTrendFrame) mTrendFrame->mMouseUp(Button, Shift, P, ASwallow);
}

void TZSFrame::mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    if (mTrendFrame) mTrendFrame->mDoubleClick(Button, Shift, P);
}

void TZSFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    // F5 with neither Ctrl nor Alt opens the K-line page and returns, so neither the view nor the
    // base sees the key; Shift does not block it.
    if (Key == Qt::Key_F5 && !(Shift & (Qt::ControlModifier | Qt::AltModifier))) {
        mGotoKLine(-1);
        return;
    }
    // The view handles the key first, then the base class.
    if (mTrendFrame) mTrendFrame->mFormKeyDown(Sender, Key, Shift);
    TCommFrame::mFormKeyDown(Sender, Key, Shift);
}

void TZSFrame::mStopData()
{
    TCommFrame::mStopData();
    // Auction polling ends too, so a stopped page sends no further requests.
    mAuctionTimer->stop();
    if (mTrendFrame) mTrendFrame->mStopData();
}

void TZSFrame::mUnSelect()
{
    TCommFrame::mUnSelect();
    if (mTrendFrame) mTrendFrame->mUnSelect();
}
