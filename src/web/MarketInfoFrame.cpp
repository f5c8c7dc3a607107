/*
 * A strip of seven tabs over a content area for the shown security. Three tabs (mitInfo,
 * mitReport, mitNotice) list titles fetched from the feed addresses and drawn by paintEvent; the
 * rest host child panels in FPanels, placed in the area under the tabs. mAssignCommodity and tab
 * clicks both go through mChooseTab, which hides the other panels and either shows a held list,
 * starts fetch, or shows the tab's panel. onReply keeps titles in mNewsTitles per tab and drops
 * answers for a security or tab no longer shown. FCentre holds the centred message, which
 * paintEvent draws when it is not empty.
 */
#include "web/MarketInfoFrame.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "web/StockBarFrame.h"
#include "web/WebInfoForm.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using namespace news;

namespace {
// paintEvent reads one label per tab index up to kMarketInfoTabs, so the order here is the tab
// order and there must be at least that many entries.
const char* const kLabels[] = {"新闻", "股吧", "所属板块", "研报", "公告", "模拟炒股", "资金博弈"};
const QColor kText(0xC3, 0xC3, 0xC3);
// Widths of the five row cells: a margin, the date, the title, the source, a margin; the sum is
// 100. At width 500 the cells are 5, 75, 340, 75 and 5 pixels wide.
constexpr int kCells[] = {1, 15, 68, 15, 1};   // per cent of the row
}  // namespace

TMarketInfoFrame::TMarketInfoFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    FNet = new QNetworkAccessManager(this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // The forum panel is made up front and put in its tab's slot, so hidePanels and placePanels
    // handle it like the panels made later; mChooseTab shows it.
    FStockBar = TQxBaseFrame::mMake<TStockBarFrame>(this);
    FPanels[mitGB] = FStockBar;
    FStockBar->hide();
}

TMarketInfoFrame::~TMarketInfoFrame()
{
    // The news window is deleted here because its parent is the top-level window, not this frame.
    if (FPending) FPending->abort();
    if (FNewsForm) delete FNewsForm;
}

void TMarketInfoFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    meType = ctMarketInfo;
}

news::TFeedSecurity TMarketInfoFrame::feedSecurity() const
{
    TFeedSecurity s;
    if (!mCommodity) return s;
    s.type = mCommodity->meCommType();
    s.fullCode = mCommodity->mstrFullCode();
    // The market is the first two characters of the full code, i.e. its market letters.
    s.market = s.fullCode.left(2);
    s.name = mCommodity->mstrName();
    return s;
}

void TMarketInfoFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    const QString code = Value ? Value->mstrFullCode() : QString();
    // Held lists belong to FCode, so they are cleared only when the code really changes; assigning
    // the same security again keeps them.
    if (code != FCode) {
        FCode = code;
        mbInfoLoadeds.fill(false);
        for (auto& l : mNewsTitles) l.clear();
        miSelected = -1;
    }
    // Forced, so the current tab is set up again even though meTab does not change; a cleared list
    // is fetched anew.
    mChooseTab(meTab, true);
}

void TMarketInfoFrame::hidePanels()
{
    for (size_t t = 0; t < FPanels.size(); ++t)
        if (FPanels[t] && int(t) != meTab) {
            // The mitMNCG panel also stops its data when it is hidden.
            if (t == mitMNCG) FPanels[t]->mStopData();
            FPanels[t]->hide();
        }
}

void TMarketInfoFrame::showCentre(const QString& text)
{
    FCentre = text;
    update();
}

void TMarketInfoFrame::mChooseTab(int ATab, bool AForce)
{
    if (ATab < 0 || ATab >= kMarketInfoTabs) return;
    if (ATab == meTab && !AForce) return;
    meTab = TMarketInfoTab(ATab);
    // Leaving the mitZJ tab stops its panel's data; hidePanels stops only mitMNCG.
    if (meTab != mitZJ && FPanels[mitZJ]) FPanels[mitZJ]->mStopData();
    miSelected = -1;
    FListVisible = false;
    showCentre(QString());
    hidePanels();
    // The list tabs draw their titles themselves; a held list is shown at once, otherwise a
    // message is centred until onReply answers.
    if (meTab == mitInfo || meTab == mitReport || meTab == mitNotice) {
        if (mbInfoLoadeds[size_t(meTab)]) {
            FListVisible = true;
        } else {
            // A forced choice, as from mAssignCommodity, shows the loading text; a tab click shows
            // the no-content text until the reply comes.
            showCentre(AForce ? QStringLiteral("努力加载中……") : QStringLiteral("暂时没有获取到相关内容"));
            fetch(meTab);
        }
        update();
        return;
    }
    // A hosting tab: its panel for the security.
    if (!FPanels[size_t(meTab)]) {
        // Panels are made on first choice: FOnMakePanel if set, else the program's service; a new
        // panel needs placePanels to get its geometry.
        const auto& make = FOnMakePanel ? FOnMakePanel : Services().mMakeInfoPanel;
        if (make) FPanels[size_t(meTab)] = make(meTab, this);
        placePanels();
    }
    TQxBaseFrame* panel = FPanels[size_t(meTab)];
    if (!panel) {
        showCentre(QStringLiteral("暂时没有相关内容"));
        return;
    }
    // The forum panel takes a code string rather than the commodity.
    if (meTab == mitGB) FStockBar->mSetCode(mCommodity ? mCommodity->mstrFullCode() : QString());
    else panel->mAssignCommodity(mCommodity);
    panel->show();
    panel->raise();
    update();
}

void TMarketInfoFrame::fetch(int tab)
{
    // Only one feed request runs at a time; the earlier one is aborted, and onReply drops it as
    // cancelled.
    if (FPending) FPending->abort();
    const TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    const QString address = FeedAddress(ds->mWebAddresses(), feedSecurity(), tab);
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) return;
    QNetworkRequest req(url);
    req.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* r = FNet->get(req);
    FPending = r;
    // The code and tab are captured so onReply can tell whether the answer still belongs to what
    // is shown.
    const QString code = FCode;
    connect(r, &QNetworkReply::finished, this, [this, r, code, tab] { onReply(r, code, tab); });
}

void TMarketInfoFrame::onReply(QNetworkReply* r, const QString& code, int tab)
{
    r->deleteLater();
    // A cancelled reply that is no longer FPending was replaced by a newer fetch and is dropped.
    if (r->error() == QNetworkReply::OperationCanceledError && r != FPending) {
        emit fetched(tab, false);
        return;
    }
    // An answer for another security or another tab is dropped.
    if (code != FCode || tab != meTab) {
        emit fetched(tab, false);
        return;
    }
    const QByteArray body = r->error() == QNetworkReply::NoError ? r->readAll() : QByteArray();
    // An empty body covers both network errors and empty answers; a body that says there is no
    // content also counts as none, without parsing.
    const auto titles = body.isEmpty() || SaysNoContent(QString::fromUtf8(body)) ? std::nullopt : ParseFeed(body);
    if (!titles) {
        mbInfoLoadeds[size_t(tab)] = false;
        FListVisible = false;
        showCentre(QStringLiteral("暂时没有获取到相关内容"));
        emit fetched(tab, true);
        return;
    }
    // The tabs the answer fills are replaced whole (a refetch adds no copies).
    for (int t = 0; t < kMarketInfoTabs; ++t)
        if (titles->tabs[size_t(t)]) mNewsTitles[size_t(t)] = titles->byTab[size_t(t)];
    if (!titles->tabs[size_t(tab)]) mNewsTitles[size_t(tab)].clear();
    // A tab counts as loaded only with at least one title, so an empty list is fetched again the
    // next time the tab is chosen.
    mbInfoLoadeds[size_t(tab)] = !mNewsTitles[size_t(tab)].isEmpty();
    FListVisible = mbInfoLoadeds[size_t(tab)];
    showCentre(FListVisible ? QString() : QStringLiteral("暂时没有获取到相关内容"));
    emit fetched(tab, true);
}

QString TMarketInfoFrame::mCentreText() const { return FCentre; }

int TMarketInfoFrame::mRowCount() const
{
    // Zero rows while the list is hidden, and at most kMaxNewsRows otherwise, whatever the list
    // holds.
    return FListVisible ? int(std::min<qsizetype>(mNewsTitles[size_t(meTab)].size(), kMaxNewsRows)) : 0;
}

QString TMarketInfoFrame::mRowLink(int row) const
{
    const TDataService* ds = DataService();
    if (row < 0 || row >= mRowCount() || !ds) return {};
    const TNewsTitle& t = mNewsTitles[size_t(meTab)][row];
    if (t.strUrl.isEmpty()) return {};
    // The link is built from the server's reading root, the title's address and the kind of link
    // for this security and tab; titles without an address give none.
    return ReadingLink(ds->mWebAddresses().FPopInfoRoot, t.strUrl, FeedLinkKind(feedSecurity(), meTab));
}

QRect TMarketInfoFrame::mTabRect(int tab) const
{
    const int w = 72;
    // Tabs are 72 pixels wide from x = 4, so tab 3 spans x 220 to 291.
    return QRect(4 + tab * w, 0, w, kTabHeight);
}

QRect TMarketInfoFrame::mRowRect(int row) const { return QRect(0, kTabHeight + 2 + row * kRowHeight, width(), kRowHeight); }

void TMarketInfoFrame::placePanels()
{
    // The area under the tab strip, with the height kept at zero or more for small frames.
    const QRect area(0, kTabHeight + 1, width(), std::max(0, height() - kTabHeight - 1));
    for (TQxBaseFrame* p : FPanels)
        if (p) p->setGeometry(area);
}

void TMarketInfoFrame::resizeEvent(QResizeEvent* e)
{
    TQxBaseFrame::resizeEvent(e);
    placePanels();
}

void TMarketInfoFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(QRect(0, 0, width(), kTabHeight), QColor(0x1E, 0x1E, 0x1E));
    for (int t = 0; t < kMarketInfoTabs; ++t) {
        const QRect r = mTabRect(t);
        p.setPen(t == meTab ? QColor(0x2F, 0xB4, 0xED) : kText);
        p.drawText(r, Qt::AlignCenter, QString::fromUtf8(kLabels[t]));
        if (t == meTab) p.fillRect(QRect(r.left() + 12, r.bottom() - 1, r.width() - 24, 2), QColor(0x2F, 0xB4, 0xED));
    }
    if (!FCentre.isEmpty()) {
        p.setPen(kText);
        p.drawText(rect().adjusted(0, kTabHeight, 0, 0), Qt::AlignCenter, FCentre);
    }
    if (!FListVisible) return;
    const QList<TNewsTitle>& titles = mNewsTitles[size_t(meTab)];
    for (int row = 0; row < mRowCount(); ++row) {
        const QRect rr = mRowRect(row);
        // Rows below the bottom edge are not drawn.
        if (rr.top() > height()) break;
        if (row == miSelected) p.fillRect(rr, QColor(0x30, 0x30, 0x30));
        const TNewsTitle& t = titles[row];
        const QString cells[] = {QString(), t.strDate, t.strTitle, t.strSrcName, QString()};
        int x = 0;
        for (int c = 0; c < 5; ++c) {
            // Integer percent of the width; leftover pixels from rounding stay at the right edge.
            const int w = width() * kCells[c] / 100;
            const QRect cr(x + 2, rr.top(), w - 4, rr.height());
            QFont f = font();
            // Only the title cell is underlined, and only when the title has a link to open.
            f.setUnderline(c == 2 && !t.strUrl.isEmpty());
            p.setFont(f);
            p.setPen(kText);
            p.drawText(cr, (c == 3 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(cells[c], Qt::ElideRight, cr.width()));
            x += w;
        }
    }
}

void TMarketInfoFrame::mNewsClick(int ARow)
{
    const QString link = mRowLink(ARow);
    if (link.isEmpty()) return;
    if (FOnRead) {
        FOnRead(link);
        return;
    }
    // The one news window, made on first use.
    if (!FNewsForm) FNewsForm = new TNewInfoForm(window(), QStringLiteral("新闻"));
    // One window is reused for each click; it is kept on top and given the new link.
    FNewsForm->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FNewsForm->mSetURL(link);
    FNewsForm->show();
    FNewsForm->raise();
}

void TMarketInfoFrame::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    for (int t = 0; t < kMarketInfoTabs; ++t)
        if (mTabRect(t).contains(pos)) {
            mChooseTab(t);
            return;
        }
    if (!FListVisible) return;
    // Rows start 2 pixels under the tabs; at y = 50 the row is (50 − 26) / 22 = 1. The y check is
    // needed because integer division would turn y = 20 into row 0.
    const int row = (pos.y() - kTabHeight - 2) / kRowHeight;
    if (pos.y() < kTabHeight + 2 || row >= mRowCount()) return;
    miSelected = row;
    update();
    mNewsClick(row);
}

void TMarketInfoFrame::mMouseWheel(int WheelDelta)
{
    if (!FListVisible || mRowCount() == 0) return;
    // One step per 120 units of wheel delta; smaller deltas do nothing. Wheel up (positive) moves
    // the selection toward row 0.
    const int steps = WheelDelta / 120;
    if (steps == 0) return;
    const int visible = std::max(1, (height() - kTabHeight - 2) / kRowHeight);
    int from = miSelected;
    // With no selection, wheel down starts before row 0, so one step selects row 0; wheel up
    // starts just past the last visible row, so with 5 visible rows one step selects row 4.
    if (from < 0) from = steps < 0 ? -1 : std::min(visible, mRowCount());
    miSelected = std::clamp(from - steps, 0, mRowCount() - 1);
    update();
}

void TMarketInfoFrame::wheelEvent(QWheelEvent* e) { mMouseWheel(e->angleDelta().y()); }

void TMarketInfoFrame::mDispFundInfo(TCommodity* ACommodity)
{
    // Data for another security is ignored, and only the panel of the current tab receives it.
    if (ACommodity != mCommodity) return;
    if (meTab == mitZJ && FPanels[mitZJ]) FPanels[mitZJ]->mDispFundInfo(ACommodity);
    if (meTab == mitPlate && FPanels[mitPlate]) FPanels[mitPlate]->mDispFundInfo(ACommodity);
}

// The plate list hears of the security's plates and of exchanges set up
// anew; the fund-flow panel of exchanges set up anew (a new trading day).
void TMarketInfoFrame::mDispStkPlank(TCommodity* comm)
{
    if (meTab == mitPlate && FPanels[mitPlate]) FPanels[mitPlate]->mDispStkPlank(comm);
}

void TMarketInfoFrame::mDispStkPlankList(TCommodity* StockComm)
{
    if (meTab == mitPlate && FPanels[mitPlate]) FPanels[mitPlate]->mDispStkPlankList(StockComm);
}

// The plate tab's member list (it takes only the answers to its own requests).
void TMarketInfoFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                      uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    if (meTab == mitPlate && FPanels[mitPlate])
        FPanels[mitPlate]->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TMarketInfoFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    // Only the plate and fund-flow panels take this notice, and only while their tab is current.
    for (const int tab : {mitPlate, mitZJ})
        if (meTab == tab && FPanels[size_t(tab)]) FPanels[size_t(tab)]->mMarketInitalHandledNotify(AExchangers);
}

void TMarketInfoFrame::mUnSelect()
{
    // Each panel, shown or not, stops its data.
    for (TQxBaseFrame* p : FPanels)
        if (p) p->mStopData();
}
