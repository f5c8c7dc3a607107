/*
 * Builds the panels of the overview pages: a clickable tab row, index trend charts, top-mover and
 * single-kind rankings, plate and futures lists, a watch-list group picker and a news list. Each
 * panel is a TQxBaseFrame whose mSelect starts its 5-second refresh timer (three minutes for news)
 * and asks at once, while mUnSelect stops the timer. Replies come back through the mDisp* methods,
 * which the rankings turn into list rows with RankingRows. Panels that build a child in
 * mInitDefaults need that call before mSelect, mUnSelect or any forwarded mDisp* call, since those
 * use the child unchecked. Double-clicking a ranking row opens the K-line page, and releasing the
 * mouse on a chart opens the trend page.
 */
#include "shell/overview/OverviewPanels.h"

#include "charts/trend/view/TrendGraphicsFrame.h"
#include "lists/pages/PriceListLogic.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"
#include "shell/frames/QxFonts.h"
#include "shell/overview/logic/OverviewRules.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

// Separator colour, colour of unchosen tab captions, and colour of the chosen tab and its
// underline.
const QColor kLineColor(0x41, 0x41, 0x41);
const QColor kCaption(0xC0, 0xC0, 0xC0);
const QColor kChosen(0xED, 0xB4, 0x2F);

// Makes the widget fill its own background with black, so any area its children leave uncovered is
// black.
void blackBackground(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
}

// Gold panel title on a transparent background, with 6 pixels of left padding.
QLabel* titleLabel(QWidget* owner)
{
    auto* l = new QLabel(owner);
    l->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    l->setStyleSheet(QStringLiteral("color:#EDB42F;background:transparent;padding-left:6px;"));
    return l;
}

// Ranking list with 20-pixel rows and no title or scrollbar. It shows only the first rows that
// fit, so the panels ask for few rows.
TQxListView* rankingView(QWidget* owner)
{
    auto* v = new TQxListView(owner, TQxBaseFrame::DataService());
    v->SetListRowHeight(20);
    v->SetShowTitle(false);
    v->SetShowScrollbar(false);
    return v;
}

uint16_t prefixOf(const QString& APrefix) { return wire::prefixWord(QByteArrayView(APrefix.toLatin1())); }

// Exchange index for a two-letter prefix, or -1 without a data service. Callers skip their
// requests on a negative result.
int excOf(const QString& APrefix)
{
    TDataService* ds = TQxBaseFrame::DataService();
    return ds ? ds->mRegistry().mGetExcIndex(prefixOf(APrefix)) : -1;
}

// Opens the K-line page of a security, in the current page's set and sort.
void openKLine(const TQxBaseFrame* AFrom, TCommodity* AComm)
{
    // Starts from the frame's own goto request, so the K-line page keeps the current set and sort;
    // only exchange and id are replaced.
    if (!AComm) return;
    TGotoRequest r = AFrom->mGotoRequest(ctKLine);
    r.miExc = AComm->miExc();
    r.mwID = AComm->mwID();
    TQxBaseFrame::Navigate(r);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tab row

TOverviewTabRow::TOverviewTabRow(QWidget* AOwner) : QWidget(AOwner)
{
    setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    setCursor(Qt::PointingHandCursor);
}

// The chosen tab is kept while it is still in range. For example, tab 3 with only three new
// captions becomes -1, meaning no tab is chosen.
void TOverviewTabRow::SetCaptions(const QStringList& ACaptions)
{
    mCaptions = ACaptions;
    if (miCurrent >= mCaptions.size()) miCurrent = -1;
    update();
}

void TOverviewTabRow::SetCurrent(int AIndex)
{
    // Any out-of-range index becomes -1, which paints every tab as unchosen.
    miCurrent = AIndex >= 0 && AIndex < mCaptions.size() ? AIndex : -1;
    update();
}

// Tabs are laid out left to right, each as wide as its caption plus 20 pixels. With captions 48
// and 60 pixels wide, tab 1 spans x 68 to 148. An index outside the list gives an empty rect,
// which contains no point.
QRect TOverviewTabRow::TabRect(int AIndex) const
{
    const QFontMetrics fm(font());
    int x = 0;
    for (int i = 0; i < mCaptions.size(); ++i) {
        const int w = fm.horizontalAdvance(mCaptions[i]) + 20;
        if (i == AIndex) return QRect(x, 0, w, height());
        x += w;
    }
    return {};
}

void TOverviewTabRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    for (int i = 0; i < mCaptions.size(); ++i) {
        const QRect r = TabRect(i);
        p.setPen(i == miCurrent ? kChosen : kCaption);
        p.drawText(r, Qt::AlignCenter, mCaptions[i]);
        // Underline inset 6 pixels on each side; std::max keeps the width at zero for tabs
        // narrower than 12 pixels.
        if (i == miCurrent) p.fillRect(QRect(r.left() + 6, r.bottom() - 2, std::max(0, r.width() - 12), 2), kChosen);
    }
    p.setPen(kLineColor);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// The first tab whose rect holds the point is reported; clicks to the right of the last tab do
// nothing.
void TOverviewTabRow::mousePressEvent(QMouseEvent* e)
{
    for (int i = 0; i < mCaptions.size(); ++i)
        if (TabRect(i).contains(e->position().toPoint())) {
            if (FOnClick) FOnClick(i);
            return;
        }
}

// ---------------------------------------------------------------------------
// Index charts

TTrendGphGroupsFrame::TTrendGphGroupsFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // Index chart panel: up to four commodities in tabs. The 5-second timer refreshes the selected
    // one's dynamic data.
    meType = ctTrendGraphics;
    blackBackground(this);
    mTabs = new TOverviewTabRow(this);
    mTabs->FOnClick = [this](int i) { mSelectTab(i); };
    tmrRequest.setInterval(5000);
    connect(&tmrRequest, &QTimer::timeout, this, [this] { tmrRequestTimer(); });
}

void TTrendGphGroupsFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    // The chart is created here, not in the constructor. The filter goes on the chart and on each
    // child it has at this point, so a release over any of them reaches eventFilter.
    mTrendGphFrame = mMake<TTrendGraphicsFrame>(this, fsSmall);
    mTrendGphFrame->installEventFilter(this);
    for (QWidget* w : mTrendGphFrame->findChildren<QWidget*>()) w->installEventFilter(this);
    DoResize();
}

void TTrendGphGroupsFrame::DoResize()
{
    // Tab row as a strip at the top, chart below it; the chart is null until mInitDefaults.
    mTabs->setGeometry(0, 0, width(), TOverviewTabRow::kHeight);
    if (mTrendGphFrame)
        mTrendGphFrame->setGeometry(0, TOverviewTabRow::kHeight, width(),
                                    std::max(0, height() - TOverviewTabRow::kHeight));
}

// Lines take the form "name=code". Lines with no '=' or an empty name are skipped, as are codes
// the registry does not know; only the first four matches are kept. The first one is selected but
// nothing is asked here.
void TTrendGphGroupsFrame::mSetCommodities(const QStringList& AList)
{
    mCmdtList.clear();
    mNames.clear();
    TDataService* ds = DataService();
    for (const QString& line : AList) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || !ds) continue;
        TCommodity* c = ds->mRegistry().mGetCommByCode(line.mid(eq + 1).trimmed());
        if (!c || mCmdtList.size() >= 4) continue;
        mCmdtList.append(c);
        mNames.append(line.left(eq));
    }
    mTabs->SetCaptions(mNames);
    // Cleared first, so an empty or fully unknown list leaves no commodity selected.
    mSelectCmdt = nullptr;
    mSelectCmdtCode.clear();
    if (!mCmdtList.isEmpty()) {
        mTabs->SetCurrent(0);
        mSelectCmdt = mCmdtList.first();
        mSelectCmdtCode = mSelectCmdt->mstrFullCode();
        if (mTrendGphFrame) mTrendGphFrame->mAssignCommodity(mSelectCmdt);
    }
}

void TTrendGphGroupsFrame::mSelectTab(int AIndex)
{
    // Out-of-range tabs are ignored. A valid one asks at once instead of waiting for the timer.
    if (AIndex < 0 || AIndex >= mCmdtList.size()) return;
    mTabs->SetCurrent(AIndex);
    mSelectCmdt = mCmdtList[AIndex];
    mSelectCmdtCode = mSelectCmdt->mstrFullCode();
    if (mTrendGphFrame) mTrendGphFrame->mAssignCommodity(mSelectCmdt);
    askShown();
}

void TTrendGphGroupsFrame::askShown()
{
    TDataService* ds = DataService();
    if (!ds || !mSelectCmdt) return;
    // When the commodity reports IsInitial only a repaint is done; otherwise both its single index
    // info and its dynamic data are asked for by full code.
    if (mSelectCmdt->IsInitial()) {
        if (mTrendGphFrame) mTrendGphFrame->update();
        return;
    }
    ds->mAskSingalZSInfo(mSelectCmdtCode);
    ds->mAskDynaInfo(mSelectCmdtCode);
}

void TTrendGphGroupsFrame::mSelect()
{
    // Timer first, then an immediate ask, so the chart does not wait 5 seconds for its first data.
    tmrRequest.start();
    askShown();
}

void TTrendGphGroupsFrame::mUnSelect() { tmrRequest.stop(); }

void TTrendGphGroupsFrame::tmrRequestTimer()
{
    // The timer refreshes only the dynamic data; the index info is asked again only through
    // askShown.
    if (TDataService* ds = DataService(); ds && mSelectCmdt) ds->mAskDynaInfo(mSelectCmdtCode);
}

void TTrendGphGroupsFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    // Pushes for any commodity other than the selected one are ignored.
    if (ACommodity && ACommodity == mSelectCmdt && mTrendGphFrame) mTrendGphFrame->mDispDynaInfo(ACommodity);
}

void TTrendGphGroupsFrame::mDispTrendInfo(TCommodity* ACommodity)
{
    if (!ACommodity || ACommodity != mSelectCmdt || !mTrendGphFrame) return;
    // Reassigned before display, so the chart shows the pushed commodity's trend.
    mTrendGphFrame->mAssignCommodity(ACommodity);
    mTrendGphFrame->mDispTrendInfo(ACommodity);
}

void TTrendGphGroupsFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    // Asks again once the selected commodity's exchange appears among those that finished initial
    // handling.
    if (mSelectCmdt && AExchangers.contains(mSelectCmdt->miExc())) askShown();
}

bool TTrendGphGroupsFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Any mouse release on a filtered widget opens the trend page of the selected commodity and
    // consumes the event. Without a selection the event passes on.
    if (AEvent->type() == QEvent::MouseButtonRelease && mSelectCmdt) {
        TGotoRequest r = mGotoRequest(ctTrend);
        r.miExc = mSelectCmdt->miExc();
        r.mwID = mSelectCmdt->mwID();
        Navigate(r);
        return true;
    }
    return TQxBaseFrame::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------
// Ranking rows

QList<TItemContent> RankingRows(const QList<TCommodity*>& AList)
{
    // One row per non-null commodity, in five columns: margin 1, name 35, price 31, change 31,
    // margin 2.
    QList<TItemContent> rows;
    rows.reserve(AList.size());
    for (const TCommodity* c : AList) {
        if (!c) continue;
        TItemContent row;
        row.miFontSize = 12;
        row.miSubItemCount = 5;
        row.mSubItems.resize(5);
        row.mSubItems[0].miWidth = 1;
        TSubItem& name = row.mSubItems[1];
        name.miWidth = 35;
        name.mColor = 0xFFFFFF00;
        name.mstrText = c->mstrName();
        TSubItem& price = row.mSubItems[2];
        price.miWidth = 31;
        price.mAlign = saFar;
        // Price uses the commodity's precision, so 10.5 at precision 2 shows "10.50". A price of
        // zero or less shows "--", and its colour comes from comparing price with last close.
        price.mstrText = c->msNew() > 0 ? QString::number(double(c->msNew()), 'f', c->mbyPrec()) : QStringLiteral("--");
        price.mColor = TVelupUtils::GetUpDownGPColor(double(c->msNew()), double(c->msLastClose()));
        TSubItem& pct = row.mSubItems[3];
        pct.miWidth = 31;
        pct.mAlign = saFar;
        const double rise = double(c->msRisePercent());
        // Change with two decimals, so 1.234 shows "1.23%", coloured by the sign of the change.
        pct.mstrText = QString::asprintf("%.2f%%", rise);
        pct.mColor = TVelupUtils::GetUpDownGPColor(rise);
        row.mSubItems[4].miWidth = 2;
        rows.append(row);
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Top movers

TMarketUpDownFrame::TMarketUpDownFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // Top-mover panel with four lists: two under the left title and two under the right one. Each
    // list's double-click opens the K-line of the row in the matching mLists entry.
    blackBackground(this);
    mTitle1 = titleLabel(this);
    mTitle2 = titleLabel(this);
    for (size_t i = 0; i < mDrawersList.size(); ++i) {
        TQxListView* v = rankingView(this);
        v->setObjectName(QStringLiteral("UpDownList") + QString::number(i));
        mDrawersList[i] = v;
        connect(v, &TQxListView::mPaintBoxDbClick, this, [this, i] { openRow(mDrawersList[i], mLists[i]); });
    }
    tmrRequst.setInterval(5000);
    connect(&tmrRequst, &QTimer::timeout, this, [this] { mRequest(); });
    // An empty prefix gives generic titles and leaves mType empty, so mRequest asks nothing until
    // "SH" or "SZ" is set.
    mSetRequestExchanger(QString());
}

void TMarketUpDownFrame::mSetRequestExchanger(const QString& APrefix)
{
    mType = APrefix;
    if (APrefix == u"SH") {
        mTitle1->setText(QStringLiteral("沪A涨跌幅"));
        mTitle2->setText(QStringLiteral("沪5分钟涨跌幅"));
    } else if (APrefix == u"SZ") {
        mTitle1->setText(QStringLiteral("深A涨跌幅"));
        mTitle2->setText(QStringLiteral("深5分钟涨跌幅"));
    } else {
        mTitle1->setText(QStringLiteral("涨跌幅"));
        mTitle2->setText(QStringLiteral("5分钟涨跌幅"));
    }
}

void TMarketUpDownFrame::DoResize()
{
    const int w = width(), h = height();
    // Splits the panel into halves: left w/2, right the rest. The title is at most the tab-row
    // height; the body below loses one pixel to the separator. With a 24-pixel title and h = 125,
    // body is 100: the top lists get 50, the separator sits at y 74 and the bottom lists start at
    // 75 with 50.
    const int half = w / 2, title = std::min(TOverviewTabRow::kHeight, h);
    mTitle1->setGeometry(0, 0, half, title);
    mTitle2->setGeometry(half, 0, w - half, title);
    const int body = std::max(0, h - title - 1);
    const int top = body / 2;
    mDrawersList[0]->setGeometry(0, title, half, top);
    mDrawersList[1]->setGeometry(0, title + top + 1, half, body - top);
    mDrawersList[2]->setGeometry(half, title, w - half, top);
    mDrawersList[3]->setGeometry(half, title + top + 1, w - half, body - top);
    update();
}

void TMarketUpDownFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int title = std::min(TOverviewTabRow::kHeight, height());
    const int body = std::max(0, height() - title - 1);
    // Paints the one-pixel separator into the gap DoResize leaves between upper and lower lists.
    p.fillRect(QRect(0, title + body / 2, width(), 1), kLineColor);
}

void TMarketUpDownFrame::mRequest()
{
    TDataService* ds = DataService();
    if (!ds) return;
    QString setName;
    // Only "SH" and "SZ" map to a set name; any other prefix returns without asking.
    if (mType == u"SH") setName = QStringLiteral("上证A股");
    else if (mType == u"SZ") setName = QStringLiteral("深证A股");
    else return;
    const int set = SetByName(setName);
    const int exc = excOf(mType);
    const TCommSetRec* rec = set >= 0 ? ds->mRegistry().mGetCommSet(set) : nullptr;
    // Without the named set or the exchange, nothing is asked and all four lists are emptied.
    if (!rec || exc < 0) {
        // Without the market's set nothing is asked: the lists stay empty.
        for (size_t i = 0; i < mLists.size(); ++i) mDispList(int(i), {});
        return;
    }
    const QList<TField>& fields = ds->mDocs().FPLFieldSets.GetPLFields();
    // Ask k carries request id exc × 100 + k + 1, so exchange 2 asks 201 to 204. Each asks ten
    // rows sorted by rise (down, then up) or by 5-minute rise (down, then up).
    const struct { TFieldID f; TSortType t; } asks[4] = {
        {fidZhangFu, stDescend}, {fidZhangFu, stAscend}, {fidZhangSu, stDescend}, {fidZhangSu, stAscend}};
    for (int k = 0; k < 4; ++k) {
        // Sort field and direction become the wire sort key through the document's list field set.
        const plpage::TSortKey key = plpage::SortKeyOf(fields, asks[k].f, asks[k].t);
        ds->mAskTypeUpDownList(uint16_t(exc * 100 + k + 1), rec->mcID, 10, key.mbyNetField, key.mbDescending, false,
                               utIntegrate);
    }
}

void TMarketUpDownFrame::mSelect()
{
    // Timer first, then an immediate ask, so the lists do not wait 5 seconds for their first data.
    tmrRequst.start();
    mRequest();
}

void TMarketUpDownFrame::mUnSelect() { tmrRequst.stop(); }

void TMarketUpDownFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    TDataService* ds = DataService();
    // Re-asks only when the notified exchanges include that of SH000001; this holds for the SZ
    // panel too.
    TCommodity* sh = ds ? ds->mRegistry().mGetCommByCode(QStringLiteral("SH000001")) : nullptr;
    if (sh && AExchangers.contains(sh->miExc())) mRequest();
}

void TMarketUpDownFrame::mDispList(int AList, const QList<TCommodity*>& ACommodities)
{
    // Out-of-range list numbers are ignored. The commodities are kept so a double-click can map
    // the selected row back to one.
    if (AList < 0 || AList >= int(mLists.size())) return;
    mLists[size_t(AList)] = ACommodities;
    mDrawersList[size_t(AList)]->mSetListItems(RankingRows(ACommodities));
}

void TMarketUpDownFrame::openRow(TQxListView* AView, const QList<TCommodity*>& AList)
{
    // Row index is taken from the view's selection and checked against the kept list before
    // opening.
    const int i = AView->SelectedIndex();
    if (i >= 0 && i < AList.size()) openKLine(this, AList[i]);
}

// ---------------------------------------------------------------------------
// One ranking kind

TMarketUpDownFrame2::TMarketUpDownFrame2(QWidget* AOwner, int AKind) : TQxBaseFrame(AOwner), FDisType(AKind)
{
    // Panel for one ranking kind from 1 to 9. Its title is the kind alone until SetnTypeId
    // prefixes the set's short name.
    blackBackground(this);
    mTitle = titleLabel(this);
    mView = rankingView(this);
    connect(mView, &TQxListView::mPaintBoxDbClick, this, [this] {
        const int i = mView->SelectedIndex();
        if (i >= 0 && i < mList.size()) openKLine(this, mList[i]);
    });
    tmrRequst.setInterval(5000);
    connect(&tmrRequst, &QTimer::timeout, this, [this] { mRequest(); });
    mTitle->setText(KindTitle(FDisType));
}

QString TMarketUpDownFrame2::KindTitle(int AKind)
{
    static const char* const titles[9] = {"涨幅排名", "跌幅排名", "5分钟涨幅", "5分钟跌幅", "委比前几名",
                                          "委比后几名", "振幅排名", "量比排名", "总金额排名"};
    // Kinds 1 to 9 index the table at kind − 1; any other kind has an empty title.
    return AKind >= 1 && AKind <= 9 ? QString::fromUtf8(titles[AKind - 1]) : QString();
}

TFieldID TMarketUpDownFrame2::KindField(int AKind)
{
    // Kinds 1/2, 3/4 and 5/6 share a field, read from either end; kinds outside 1 to 9 fall back
    // to the rise field.
    static const TFieldID fields[9] = {fidZhangFu, fidZhangFu, fidZhangSu, fidZhangSu, fidWB,
                                       fidWB,      fidZhenFu,  fidLB,      fidZE};
    return AKind >= 1 && AKind <= 9 ? fields[AKind - 1] : fidZhangFu;
}

// Kinds 2, 4 and 6 sort ascending; every other kind, including those out of range, sorts
// descending.
bool TMarketUpDownFrame2::KindDescending(int AKind) { return !(AKind == 2 || AKind == 4 || AKind == 6); }

void TMarketUpDownFrame2::DoResize()
{
    const int title = std::min(TOverviewTabRow::kHeight, height());
    mTitle->setGeometry(0, 0, width(), title);
    mView->setGeometry(0, title, width(), std::max(0, height() - title));
}

void TMarketUpDownFrame2::SetnTypeId(int ASetIndex, const QString& AShortName)
{
    // Rebinding empties the kept list and the view, so no rows of the previous set stay shown,
    // then asks at once.
    FnTypeId = ASetIndex;
    FShortName = AShortName;
    mTitle->setText(FShortName + KindTitle(FDisType));
    mList.clear();
    mView->mSetListItems({});
    mRequest();
}

void TMarketUpDownFrame2::mRequest()
{
    TDataService* ds = DataService();
    // Nothing is asked until a set is bound and found in the registry. The exchange index is SH's
    // whatever the set.
    const TCommSetRec* rec = ds && FnTypeId >= 0 ? ds->mRegistry().mGetCommSet(FnTypeId) : nullptr;
    const int exc = excOf(QStringLiteral("SH"));
    if (!rec || exc < 0) return;
    const TFieldID field = KindField(FDisType);
    const bool desc = KindDescending(FDisType);
    const plpage::TSortKey key =
        plpage::SortKeyOf(ds->mDocs().FPLFieldSets.GetPLFields(), field, desc ? stDescend : stAscend);
    // The generation comes from FGeneration, or 0 without it. It goes into the request id with
    // exchange and kind, so replies from before a tab switch can be told apart.
    const int gen = FGeneration ? FGeneration() : 0;
    // Fifteen rows, asked with utCompositeSort rather than the utIntegrate of the top-mover panel.
    ds->mAskTypeUpDownList(overview::RankingReqID(exc, FDisType, gen), rec->mcID, 15, key.mbyNetField,
                           key.mbDescending, false, utCompositeSort);
}

void TMarketUpDownFrame2::mSelect()
{
    tmrRequst.start();
    mRequest();
}

void TMarketUpDownFrame2::mUnSelect() { tmrRequst.stop(); }

void TMarketUpDownFrame2::mDispList(const QList<TCommodity*>& AList)
{
    // Kept so a double-click can map the selected row back to a commodity.
    mList = AList;
    mView->mSetListItems(RankingRows(AList));
}

// ---------------------------------------------------------------------------
// Plates

TPlankFrame::TPlankFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // Plate panel with three plate classes as tabs. The list itself is created in mInitDefaults.
    blackBackground(this);
    mTabs = new TOverviewTabRow(this);
    mTabs->SetCaptions({QStringLiteral("行业板块"), QStringLiteral("概念板块"), QStringLiteral("地域板块")});
    mTabs->SetCurrent(0);
    mTabs->FOnClick = [this](int i) { mChoose(i); };
}

void TPlankFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    mList = mMake<TIntePlateListFrame>(this);
    mList->setObjectName(QStringLiteral("PlankList"));
    DoResize();
}

void TPlankFrame::DoResize()
{
    mTabs->setGeometry(0, 0, width(), TOverviewTabRow::kHeight);
    if (mList)
        mList->setGeometry(0, TOverviewTabRow::kHeight, width(), std::max(0, height() - TOverviewTabRow::kHeight));
}

void TPlankFrame::mChoose(int ATab)
{
    // The set name is the caption without "板块", so "行业板块" looks up "行业". When no set matches, the
    // tab changes but the list keeps its previous content.
    if (ATab < 0 || ATab >= mTabs->Captions().size()) return;
    mTabs->SetCurrent(ATab);
    QString name = mTabs->Captions()[ATab];
    name.remove(QStringLiteral("板块"));
    const int set = SetByName(name);
    if (set >= 0) mList->mSetList(set, fidZhangFu, stDescend, 0xFFFF, -1, 0, true);
}

// Re-chooses the current tab, or tab 0 when none is chosen, so each selection asks the list again.
void TPlankFrame::mSelect() { mChoose(std::max(0, mTabs->Current())); }
void TPlankFrame::mUnSelect() { mList->mStopData(); }

void TPlankFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                 uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    // The mDisp* calls and the market notice only forward to the list.
    mList->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TPlankFrame::mDispPlankZDFB(TCommodity* comm) { mList->mDispPlankZDFB(comm); }
void TPlankFrame::mDispFundInfo(TCommodity* ACommodity) { mList->mDispFundInfo(ACommodity); }
void TPlankFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers) { mList->mMarketInitalHandledNotify(AExchangers); }

// ---------------------------------------------------------------------------
// Futures

TFurtureFrame::TFurtureFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // Futures panel with four exchange tabs, built like the plate panel.
    blackBackground(this);
    mTabs = new TOverviewTabRow(this);
    mTabs->SetCaptions({QStringLiteral("股指期货"), QStringLiteral("上海期货"), QStringLiteral("大连期货"),
                        QStringLiteral("郑州期货")});
    mTabs->SetCurrent(0);
    mTabs->FOnClick = [this](int i) { mChoose(i); };
}

void TFurtureFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    mList = mMake<TInteFutureListFrame>(this);
    mList->setObjectName(QStringLiteral("FurtureList"));
    DoResize();
}

void TFurtureFrame::DoResize()
{
    mTabs->setGeometry(0, 0, width(), TOverviewTabRow::kHeight);
    if (mList)
        mList->setGeometry(0, TOverviewTabRow::kHeight, width(), std::max(0, height() - TOverviewTabRow::kHeight));
}

void TFurtureFrame::mChoose(int ATab)
{
    if (ATab < 0 || ATab >= mTabs->Captions().size()) return;
    mTabs->SetCurrent(ATab);
    const QString caption = mTabs->Captions()[ATab];
    // "股指期货" looks up the set "中金期指"; each other caption is itself the set name.
    const int set = SetByName(caption == u"股指期货" ? QStringLiteral("中金期指") : caption);
    if (set >= 0) mList->mSetList(set, fidZhangFu, stDescend, 0xFFFF, -1, 0, true);
}

// Re-chooses the current tab, or tab 0, so each selection asks again.
void TFurtureFrame::mSelect() { mChoose(std::max(0, mTabs->Current())); }
void TFurtureFrame::mUnSelect() { mList->mStopData(); }

void TFurtureFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                   uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    mList->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TFurtureFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers) { mList->mMarketInitalHandledNotify(AExchangers); }

// ---------------------------------------------------------------------------
// Watch list

TZiXuanFrame::TZiXuanFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    blackBackground(this);
    // The button carries one arrow of its own, 15 pixels after the caption
    // (no menu is attached, so the style draws no second one).
    mButton = new QToolButton(this);
    mButton->setObjectName(QStringLiteral("ZiXuanButton"));
    mButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mButton->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    mButton->setStyleSheet(QStringLiteral("QToolButton{color:#EDB42F;background:black;border:none;padding-left:%1px;"
                                          "padding-right:%2px;}")
                               .arg(kCaptionLeft)
                               .arg(kArrowGap + kArrowWidth));
    mArrow = new QLabel(QStringLiteral("▾"), mButton);
    mArrow->setObjectName(QStringLiteral("ZiXuanArrow"));
    mArrow->setAlignment(Qt::AlignCenter);
    mArrow->setStyleSheet(QStringLiteral("color:#EDB42F;background:transparent;"));
    mArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    mMenu = new QMenu(mButton);
    // The menu pops up just below the button's bottom-left corner.
    connect(mButton, &QToolButton::clicked, this,
            [this] { mMenu->popup(mButton->mapToGlobal(QPoint(0, mButton->height()))); });
    setCaption(QStringLiteral("我的自选"));
}

void TZiXuanFrame::setCaption(const QString& ACaption)
{
    mButton->setText(ACaption);
    // Button width is left padding + text + gap + arrow, capped at the frame width once the frame
    // has one; the arrow sits right after the text and the gap.
    const int textW = QFontMetrics(mButton->font()).horizontalAdvance(ACaption);
    const int w = std::min(std::max(0, width()), kCaptionLeft + textW + kArrowGap + kArrowWidth);
    mButton->setGeometry(0, 0, width() > 0 ? w : kCaptionLeft + textW + kArrowGap + kArrowWidth,
                         TOverviewTabRow::kHeight);
    mArrow->setGeometry(kCaptionLeft + textW + kArrowGap, 0, kArrowWidth, TOverviewTabRow::kHeight);
}

void TZiXuanFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    // The list must exist before the menu is built, since choosing a group uses it.
    mList = mMake<TInteZXListFrame>(this);
    mList->setObjectName(QStringLiteral("ZiXuanList"));
    mRebuildMenu();
    DoResize();
}

void TZiXuanFrame::DoResize()
{
    // Rebuilds the button geometry from its current text, since its width depends on the frame
    // width.
    setCaption(mButton->text());
    if (mList)
        mList->setGeometry(0, TOverviewTabRow::kHeight, width(), std::max(0, height() - TOverviewTabRow::kHeight));
}

void TZiXuanFrame::mRebuildMenu()
{
    // One action per watch-list group in data-service order, then a separator and the edit entry.
    mMenu->clear();
    TDataService* ds = DataService();
    if (ds)
        for (int i = 0; i < ds->FZXGs().size(); ++i)
            mMenu->addAction(ds->FZXGs()[i].mstrName, this, [this, i] { mChoose(i); });
    mMenu->addSeparator();
    // After the edit callback the menu is rebuilt and the group chosen again, since the groups may
    // have changed.
    mMenu->addAction(QStringLiteral("编辑自选"), this, [this] {
        if (FOnEditGroups) FOnEditGroups();
        mGroupsChanged();
    });
}

void TZiXuanFrame::mChoose(int AIndex)
{
    TDataService* ds = DataService();
    // Without a data service or with a bad index, the panel shows the default caption with group
    // -1.
    if (!ds || AIndex < 0 || AIndex >= ds->FZXGs().size()) {
        miGroupId = -1;
        setCaption(QStringLiteral("我的自选"));
        mList->mShowGroup(-1);
        return;
    }
    const TCusPlank& g = ds->FZXGs()[AIndex];
    // The group's id is kept rather than its index, so mSelect can find the same group after the
    // list changes.
    miGroupId = g.miID;
    setCaption(g.mstrName);
    mList->mShowGroup(AIndex);
}

void TZiXuanFrame::mSelect()
{
    TDataService* ds = DataService();
    QList<int> ids;
    if (ds)
        for (const TCusPlank& g : ds->FZXGs()) ids.append(g.miID);
    // Maps the kept id to the group's current index through overview::GroupIndexById and shows
    // that group.
    mChoose(overview::GroupIndexById(ids, miGroupId));
}

void TZiXuanFrame::mGroupsChanged()
{
    mRebuildMenu();
    mSelect();
}

void TZiXuanFrame::mUnSelect() { mList->mStopData(); }
void TZiXuanFrame::mDispZXList(int iZXIndex) { mList->mDispZXList(iZXIndex); }
void TZiXuanFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    Q_UNUSED(AExchangers);
    // Any market notice, whatever the exchanges, re-selects the current group.
    mSelect();
}

// ---------------------------------------------------------------------------
// News

TNewsFrame::TNewsFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // News panel. mSetNews replaces the default captions; the hint label overlays the list in the
    // same rect while loading or when empty.
    blackBackground(this);
    mTabs = new TOverviewTabRow(this);
    mTabs->SetCaptions({QStringLiteral("财经要闻"), QStringLiteral("研安报告"), QStringLiteral("公司快讯")});
    mTabs->FOnClick = [this](int i) { mChoose(i); };
    mListView = new TQxListView(this, DataService());
    mListView->setObjectName(QStringLiteral("NewsList"));
    mListView->SetListRowHeight(20);
    mListView->SetShowTitle(false);
    connect(mListView, &TQxListView::mPaintBoxClick, this, [this] { mOpenRow(mListView->SelectedIndex()); });
    mHint = new QLabel(this);
    mHint->setAlignment(Qt::AlignCenter);
    mHint->setStyleSheet(QStringLiteral("color:#C0C0C0;background:black;"));
    mHint->hide();
    FNam = new QNetworkAccessManager(this);
    // Refresh every three minutes while selected.
    tmrGetNews.setInterval(180000);
    connect(&tmrGetNews, &QTimer::timeout, this, [this] { tmrGetNewsTimer(); });
}

TNewsFrame::~TNewsFrame()
{
    // Disconnected before the abort, so the finished signal that abort raises does not reach
    // onReply during destruction.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
}

void TNewsFrame::DoResize()
{
    mTabs->setGeometry(0, 0, width(), TOverviewTabRow::kHeight);
    const QRect body(0, TOverviewTabRow::kHeight, width(), std::max(0, height() - TOverviewTabRow::kHeight));
    mListView->setGeometry(body);
    mHint->setGeometry(body);
}

// Lines take the form "caption=link"; a line without '=' is all caption with an empty link. Titles
// and loaded flags are reset to one per caption, and the first tab is chosen.
void TNewsFrame::mSetNews(const QStringList& AList)
{
    QStringList captions;
    msLinks.clear();
    for (const QString& line : AList) {
        const qsizetype eq = line.indexOf(u'=');
        captions.append(eq >= 0 ? line.left(eq) : line);
        msLinks.append(eq >= 0 ? line.mid(eq + 1) : QString());
    }
    mTabs->SetCaptions(captions);
    mNewsTitles = QList<QList<news::TNewsTitle>>(captions.size());
    mbInfoLoadeds = QList<bool>(captions.size(), false);
    mTabs->SetCurrent(captions.isEmpty() ? -1 : 0);
}

void TNewsFrame::mChoose(int ATab)
{
    if (ATab < 0 || ATab >= mNewsTitles.size()) return;
    mTabs->SetCurrent(ATab);
    tmrGetNews.start();
    // A loaded tab shows its kept rows at once without fetching; the timer fetches again later.
    if (mbInfoLoadeds[ATab]) {
        buildRows();
        return;
    }
    mHint->setText(QStringLiteral("努力加载中……"));
    mHint->show();
    mListView->hide();
    fetch();
}

// With no tab chosen (-1) mChoose does nothing.
void TNewsFrame::mSelect() { mChoose(mTabs->Current()); }

void TNewsFrame::mUnSelect()
{
    tmrGetNews.stop();
    // The abort reaches onReply as a cancel, which is ignored, so the current rows or hint stay.
    if (FReply) FReply->abort();
}

void TNewsFrame::tmrGetNewsTimer() { fetch(); }

void TNewsFrame::fetch()
{
    TDataService* ds = DataService();
    const int tab = mTabs->Current();
    // Fetches only while visible and with a tab chosen. Any URL that is invalid or not http(s)
    // shows "没有相关内容" instead.
    if (!ds || tab < 0 || !isVisible()) return;
    const QUrl url(ds->mWebAddresses().FNewsInfoListRoot);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        noContent(tab);
        return;
    }
    // The previous request is aborted, so at most one is in flight and FReply is always the
    // newest.
    if (FReply) FReply->abort();
    QNetworkRequest req(url);
    req.setTransferTimeout(miTransferTimeoutMs);
    QNetworkReply* reply = FNam->get(req);
    FReply = reply;
    // The tab is captured at request time, so the answer is stored for the tab that asked.
    connect(reply, &QNetworkReply::finished, this, [this, reply, tab] { onReply(reply, tab); });
}

void TNewsFrame::onReply(QNetworkReply* AReply, int ATab)
{
    // deleteLater comes first, so every path below frees the reply.
    AReply->deleteLater();
    if (AReply != FReply) return;   // a newer request replaced it
    FReply = nullptr;
    if (ATab < 0 || ATab >= mNewsTitles.size()) return;
    if (AReply->error() != QNetworkReply::NoError) {
        // Cancelled requests show nothing; any other error shows the no-content hint.
        if (AReply->error() != QNetworkReply::OperationCanceledError) noContent(ATab);
        return;
    }
    // An answer for a tab no longer shown is dropped.
    if (!isVisible() || ATab != mTabs->Current()) return;
    // At most 4 MiB of the body is read.
    const QByteArray body = AReply->read(4 * 1024 * 1024);
    if (news::SaysNoContent(QString::fromUtf8(body))) {
        noContent(ATab);
        return;
    }
    const std::optional<news::TFeedTitles> feed = news::ParseFeed(body);
    if (!feed) {
        noContent(ATab);
        return;
    }
    QList<news::TNewsTitle> titles;
    // Titles of every group in the feed are joined in order and capped at news::kMaxNewsRows.
    for (const QList<news::TNewsTitle>& l : feed->byTab) titles += l;
    mNewsTitles[ATab] = titles.mid(0, news::kMaxNewsRows);
    mbInfoLoadeds[ATab] = true;
    buildRows();
}

void TNewsFrame::noContent(int ATab)
{
    // The tab is marked unloaded so choosing it again fetches; the hint shows only if that tab is
    // current.
    if (ATab >= 0 && ATab < mbInfoLoadeds.size()) mbInfoLoadeds[ATab] = false;
    if (ATab != mTabs->Current()) return;
    mHint->setText(QStringLiteral("没有相关内容"));
    mHint->show();
    mListView->hide();
}

QString TNewsFrame::RowLink(int ARow) const
{
    const int tab = mTabs->Current();
    TDataService* ds = DataService();
    // An empty string results when there is no data service, the row is out of range or it has no
    // URL.
    if (!ds || tab < 0 || tab >= mNewsTitles.size() || ARow < 0 || ARow >= mNewsTitles[tab].size()) return {};
    const QString url = mNewsTitles[tab][ARow].strUrl;
    if (url.isEmpty()) return {};
    // Reading link built by news::ReadingLink from the pop-info root, the row's URL and the
    // finance-news type.
    return news::ReadingLink(ds->mWebAddresses().FPopInfoRoot, url, QStringLiteral("&ntype=FinanceNews"));
}

bool TNewsFrame::mOpenRow(int ARow)
{
    const QUrl link(RowLink(ARow));
    // Only valid http(s) links open, in a 900×530 web dialog titled with the tab caption;
    // otherwise the result is false.
    if (!link.isValid() || (link.scheme() != u"http" && link.scheme() != u"https")) return false;
    const auto& show = Services().mShowWebDialog;
    if (!show) return false;
    show(this, mTabs->Captions().value(mTabs->Current()), link.toString(QUrl::FullyEncoded), QSize(900, 530));
    return true;
}

void TNewsFrame::buildRows()
{
    const int tab = mTabs->Current();
    if (tab < 0 || tab >= mNewsTitles.size()) return;
    QList<TItemContent> rows;
    for (int i = 0; i < mNewsTitles[tab].size(); ++i) {
        const news::TNewsTitle& t = mNewsTitles[tab][i];
        TItemContent row;
        // Four columns: margin 1, date 20, title 78 as a link to the row's reading URL, margin 1.
        row.miSubItemCount = 4;
        row.mSubItems.resize(4);
        row.mSubItems[0].miWidth = 1;
        row.mSubItems[1].miWidth = 20;
        row.mSubItems[1].mstrText = t.strDate;
        row.mSubItems[1].mColor = 0xFFC0C0C0;
        row.mSubItems[2].miWidth = 78;
        row.mSubItems[2].mstrText = t.strTitle;
        row.mSubItems[2].mSubItemType = stLink;
        row.mSubItems[2].mstrLink = RowLink(i);
        row.mSubItems[3].miWidth = 1;
        rows.append(row);
    }
    mListView->mSetListItems(rows);
    mHint->hide();
    mListView->show();
}

void TNewsFrame::mMouseWheel(int WheelDelta)
{
    const int n = mListView->ItemCount();
    if (n == 0 || !mListView->isVisible()) return;
    int sel = mListView->SelectedIndex();
    // Each 120 units of wheel delta is one step, with at least one. A negative delta moves the
    // selection down.
    const int steps = std::max(1, std::abs(WheelDelta) / 120);
    // With no selection, the start is just outside the visible rows. With offset 10 and 15 rows,
    // one step down lands on row 10 and one step up on row 24.
    if (sel < 0) sel = WheelDelta < 0 ? mListView->ListRowOffset() - 1 : mListView->ListRowOffset() + mListView->ListRowCount();
    sel = WheelDelta < 0 ? sel + steps : sel - steps;
    // The result is clamped to the list, so the selection stops at the first or last row.
    mListView->SetSelectedIndex(std::clamp(sel, 0, n - 1));
}
