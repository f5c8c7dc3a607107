/*
 * Draws the stock information panel into an off-screen QImage and copies that image to the screen
 * on each paint. mAssignCommodity derives the region heights, the visible bottom tabs and the
 * first tab from the security, then mSelectTab starts or stops the list timer and calls mDraw.
 * mDraw repaints, in order, the header, the quote panel or the chip area, the lists and the tab
 * strip. Quote and trade notifications redraw either the whole image or, through mDrawTickUpdate,
 * only the trade region. Mouse handlers hit-test against the rectangles from mLayoutButtons and
 * the layout getters, which depend on the current tab and the stored heights.
 */
#include "panels/info/StockInfoFrame.h"

#include "model/Commodity.h"
#include "model/SecurityRegistry.h"
#include "net/DataService.h"
#include "panels/info/StockInfoGraphics.h"
#include "shell/frames/QxFonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace stkinfo;

namespace {
const QColor kBack(Qt::black);
const QColor kLine = QColor::fromRgba(kLineColor);

// A layer drawn once into the panel's bitmap.
void drawLayer(TQxBaseGraphic& ALayer, TCommodity* AComm, QPainter& g, const QRect& ARect)
{
    // A layer gets the security, the painter and its rectangle before Draw, so a fresh layer
    // object can serve a single call.
    ALayer.AssignCommodity(AComm);
    ALayer.SetGraphics(&g);
    ALayer.SetRect(ARect);
    ALayer.Draw();
}

// Maps the host page's type to the host kind that BottomTabs uses. With no host, or a host of any
// other type, the panel gets the trend page's tabs.
stkinfo::THostKind hostKindOf(const TCommFrame* AHost)
{
    if (!AHost) return hkTrend;
    switch (AHost->meType) {
    case ctKLine: return hkKLine;
    case ctF10: return hkF10;
    case ctCJMX: return hkCJMX;
    default: return hkTrend;
    }
}
}  // namespace

TStockInfoFrame::TStockInfoFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    // paintEvent always covers the whole widget, with either the bitmap or a black fill, so Qt
    // need not erase the background first. Mouse tracking lets mouseMoveEvent record the cursor
    // even with no button held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    FListTimer = new QTimer(this);
    FListTimer->setInterval(kListTimerMs);
    // mSelectTab runs this timer only on the index and contribution tabs. Each tick calls the
    // host's update hook, and on the contribution tab it also asks for the contribution list
    // again.
    connect(FListTimer, &QTimer::timeout, this, [this] {
        if (DoTimerUpdateEvent) DoTimerUpdateEvent();
        if (mTabType == tabGX) mAskZSOfferEvent();
    });
}

TStockInfoFrame::~TStockInfoFrame() = default;

void TStockInfoFrame::mInitDefaults()
{
    // The base defaults come first, then the panel type and the trade-detail tab as the starting
    // tab.
    TQxBaseFrame::mInitDefaults();
    meType = ctStockInfo;
    mTabType = tabMX;
}

TStockInfoFrame* TStockInfoFrame::mCreateIn(TCommFrame* AHost, QWidget* APlace)
{
    auto* f = TQxBaseFrame::mMake<TStockInfoFrame>(APlace);
    f->mHost = AHost;
    // Constructing the layout with APlace as parent installs it as APlace's layout, so APlace must
    // not have one yet. The zero margins let the panel fill the place.
    auto* lay = new QVBoxLayout(APlace);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(f);
    // The double-click hook opens the host's trade-detail page. Without a host the hook stays
    // empty and a double-click on the trades does nothing.
    if (AHost) f->MouseDblClick = [AHost] { AHost->mOpenCJMX(); };
    return f;
}

// --- showing a security ---------------------------------------------------------------

void TStockInfoFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    // The previous security's tabs are dropped first. With a null Value they stay empty, which
    // also removes the tab strip from QuoteRect.
    mTabs.clear();
    if (Value) {
        const TDrawModeType mode = Value->DrawModeType();
        const THeights h = RegionHeights(mode, LevelCount(*Value));
        mnStkMMPHeight = h.miMMP;
        // An index draws its index table instead of the ladder and quote table, so its stock
        // quote-table height is zero. Every other mode has a zero index height. For example, a
        // stock with 5 levels gets a ladder of 36*5+26 = 206 and a quote table of 193.
        mnStkDynaHeight = mode == dmtIndex ? 0 : h.miDyna;
        mnIndexDynaHeight = mode == dmtIndex ? IndexTableHeight(*Value) : 0;
        mTabs = BottomTabs(*Value, hostKindOf(mHost));
        // FirstTab returns tabZS for indexes and tabMX otherwise, and BottomTabs always includes
        // that tab, so mSelectTab below accepts it.
        mTabType = FirstTab(*Value);
    } else {
        mnStkMMPHeight = mnStkDynaHeight = mnIndexDynaHeight = 0;
        mTabType = tabMX;
    }
    // The watch-list state is refreshed before drawing so the button shows the right label.
    mUpdateZXState();
    mSelectTab(mTabType);
}

void TStockInfoFrame::mSelectTab(TTabType ATab)
{
    // With a security shown, a tab outside mTabs is ignored. With none, any tab is accepted, and
    // mDraw then only clears the panel to black.
    if (mCommodity && !mTabs.contains(ATab)) return;
    mTabType = ATab;
    if (mTabType == tabZS && DataService() && mCommodity) {
        // Re-sends the held member codes through mDispZSListInfo, which stores them and draws the
        // index list.
        if (!mMemList.isEmpty()) mDispZSListInfo(mMemList);
    }
    // The contribution tab asks for its list at once instead of waiting for the first timer tick.
    if (mTabType == tabGX) mAskZSOfferEvent();
    if (mTabType == tabZS || mTabType == tabGX) FListTimer->start();
    else FListTimer->stop();
    mDraw();
}

// --- notifications ------------------------------------------------------------------------

void TStockInfoFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    // A null security is ignored.
    if (!ACommodity) return;
    if (ACommodity != mCommodity) {
        // A quote of another security (an overlay, a list member): the price
        // box shows the panel's own security, so only it is repainted.
        update(QRect(0, kNameRow, width(), HeaderHeight() - kNameRow));
        return;
    }
    // These tabs draw quote-dependent regions or lists, so the whole bitmap is rebuilt.
    if (mTabType == tabMX || mTabType == tabZS || mTabType == tabGX) {
        mDraw();
    } else {
        // The chip tab: only the header's price box changes with a quote.
        update();
    }
}

void TStockInfoFrame::mDispCJMX(TCommodity* ACommodity)
{
    // Trades are shown only on tabMX, and then only the trade region is redrawn, not the whole
    // bitmap.
    if (ACommodity != mCommodity || mTabType != tabMX) return;
    mDrawTickUpdate();
}

void TStockInfoFrame::mDispZSListInfo(const QStringList& AList)
{
    // The codes are kept even while another tab shows, so a later switch to tabZS can draw them.
    mMemList = AList;
    if (mTabType == tabZS) mDraw();
}

void TStockInfoFrame::mDispZSOffer()
{
    if (mTabType == tabGX) mDraw();
}

// --- layout ---------------------------------------------------------------------------------

int TStockInfoFrame::HeaderHeight() const { return mTabType == tabCM ? kHeaderSmall : kHeaderFull; }

// The quote area runs from the header's bottom to the top of the tab strip, with its height
// clamped at zero. Example: a height of 500 with tabs and the full header gives top 75, bottom 476
// and height 401.
QRect TStockInfoFrame::QuoteRect() const
{
    const int top = HeaderHeight();
    const int bottom = height() - (mTabs.isEmpty() ? 0 : kTabStrip);
    return QRect(0, top, width(), std::max(0, bottom - top));
}

QRect TStockInfoFrame::MMPRect() const
{
    const QRect q = QuoteRect();
    // The ladder is clipped to the quote area's height.
    return QRect(q.left(), q.top(), q.width(), std::min(mnStkMMPHeight, q.height()));
}

QRect TStockInfoFrame::DynaRect() const
{
    const QRect q = QuoteRect();
    // A one-pixel separator follows the ladder. Continuing the example with a 206-pixel ladder:
    // top = 75+206+1 = 282, and the height is min(193, 476-282) = 193.
    const int top = q.top() + mnStkMMPHeight + 1;
    return QRect(q.left(), top, q.width(), std::max(0, std::min(mnStkDynaHeight, q.bottom() + 1 - top)));
}

QRect TStockInfoFrame::TickRect() const
{
    const QRect q = QuoteRect();
    // The trade region takes what is left after both separators. In the example, top = 282+193+1 =
    // 476, which leaves a height of 0 at a panel height of 500.
    const int top = q.top() + mnStkMMPHeight + 1 + mnStkDynaHeight + 1;
    return QRect(q.left(), top, q.width(), std::max(0, q.bottom() + 1 - top));
}

QRect TStockInfoFrame::TabRect(TTabType ATab) const
{
    // Tabs sit left to right, 48 pixels each, in mTabs order. A tab that is not shown gets an
    // empty rectangle, which contains no point.
    const qsizetype i = mTabs.indexOf(ATab);
    if (i < 0) return {};
    return QRect(int(i) * 48, height() - kTabStrip, 48, kTabStrip);
}

void TStockInfoFrame::mLayoutButtons()
{
    const int w = width();
    // The arrows sit at the two ends of the name row.
    FPrevRect = QRect(2, 4, 18, 20);
    FNextRect = QRect(w - 20, 4, 18, 20);
    // The three buttons sit at the right of the price box.
    const int bw = 24, by = kNameRow + 12;
    // Example at width 300: the watch-list button is (274, 40, 22, 22), the alert button starts at
    // x 250 and the mark button at x 226.
    FZXRect = QRect(w - bw - 2, by, bw - 2, 22);
    FAlertRect = FZXRect.translated(-bw, 0);
    FMarkRect = FAlertRect.translated(-bw, 0);
}

void TStockInfoFrame::resizeEvent(QResizeEvent* e)
{
    TQxBaseFrame::resizeEvent(e);
    // The buttons are laid out before drawing because the header and the price box place
    // themselves by these rectangles.
    mLayoutButtons();
    mDraw();
}

void TStockInfoFrame::mEnsureBitmap()
{
    // The size is kept at least 1×1 so the image is never null. The image is recreated only when
    // the size changes, and its contents are then rebuilt by the drawing that follows.
    const QSize s = size().expandedTo(QSize(1, 1));
    if (mBitmap.size() != s) mBitmap = QImage(s, QImage::Format_RGB32);
}

// --- drawing ---------------------------------------------------------------------------------

void TStockInfoFrame::mDraw()
{
    mEnsureBitmap();
    ++FDrawCount;
    QPainter g(&mBitmap);
    g.fillRect(mBitmap.rect(), kBack);
    // With no security, the panel stays solid black.
    if (!mCommodity) {
        update();
        return;
    }
    mDrawHeader(g);
    if (mTabType == tabCM) {
        // The painter is ended before mDrawCM because mDrawCM opens its own QPainter on the same
        // image, and a paint device takes only one active painter. A new painter then draws the
        // tabs.
        g.end();
        mDrawCM();
        QPainter g2(&mBitmap);
        mDrawTabs(g2);
    } else {
        mDrawQuotePanel(g);
        // The lists are drawn into the quote area below the index table.
        if (mTabType == tabZS || mTabType == tabGX) mDrawLists(g);
        mDrawTabs(g);
    }
    update();
}

void TStockInfoFrame::mDrawHeader(QPainter& g)
{
    const int w = width();
    // Previous / next arrows.
    g.setPen(QColor::fromRgba(kLabelColor));
    g.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 14));
    g.drawText(FPrevRect, Qt::AlignCenter, QStringLiteral("◀"));
    g.drawText(FNextRect, Qt::AlignCenter, QStringLiteral("▶"));

    // Name at 18 points in half the width, code at 12; a text wider than its
    // place shrinks its font one point at a time, not below 4 points.
    const int left = FPrevRect.right() + 4;
    // The name gets half the width, starting just right of the previous arrow. The code fills the
    // space up to the next arrow.
    const QRect nameRect(left, 0, w / 2, kNameRow);
    const QRect codeRect(nameRect.right() + 1, 0, FNextRect.left() - nameRect.right() - 2, kNameRow);
    auto fit = [&](const QString& s, int pt, const QRect& r, uint32_t color) {
        QFont f = qxfont::pointFont(QStringLiteral("微软雅黑"), pt);
        while (QFontMetrics(f).horizontalAdvance(s) > r.width() && f.pointSize() > 4) f.setPointSize(f.pointSize() - 1);
        g.setFont(f);
        g.setPen(QColor::fromRgba(color));
        g.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, s);
    };
    fit(mCommodity->mstrName(), 18, nameRect, 0xFFFFFF00);
    fit(QStringLiteral(" ") + mCommodity->mstrCode(), 12, codeRect, 0xFFFFFFFF);
    g.setPen(kLine);
    g.drawLine(0, kNameRow, w, kNameRow);
    // The chip tab uses the small header, so the price box and its lower line are skipped.
    if (mTabType != tabCM) {
        mDrawPriceBox(g);
        g.setPen(kLine);
        g.drawLine(0, kHeaderFull - 1, w, kHeaderFull - 1);
    }
}

void TStockInfoFrame::mDrawPriceBox(QPainter& g)
{
    const TPriceBox b = PriceBox(*mCommodity);
    const int top = kNameRow + 1, h = kHeaderFull - kNameRow - 2;
    // The price box ends just left of the mark button. Below 150 pixels the small texts drop to 9
    // points.
    const int boxRight = FMarkRect.left() - 2;
    const bool narrow = boxRight < 150;
    QFont big = qxfont::pixelFont(QStringLiteral("System"), 22);
    big.setBold(true);
    // The price takes 52% of the box. For example, boxRight 224 gives priceW 116, and the percent
    // and change texts get the remaining 104 pixels.
    const int priceW = boxRight * 52 / 100;
    // Index levels are wider than stock prices: the font shrinks to fit.
    while (QFontMetrics(big).horizontalAdvance(b.mPrice.mstrText) > priceW - 4 && big.pixelSize() > 10)
        big.setPixelSize(big.pixelSize() - 1);
    g.setFont(big);
    g.setPen(QColor::fromRgba(b.mPrice.mColor));
    g.drawText(QRect(4, top, priceW, h), Qt::AlignLeft | Qt::AlignVCenter, b.mPrice.mstrText);
    QFont small = qxfont::pointFont(QStringLiteral("宋体"), narrow ? 9 : 10);
    g.setFont(small);
    // The percent text fills the upper half of the right part and the change text the lower half,
    // both right-aligned.
    const QRect right(4 + priceW, top + 2, boxRight - 4 - priceW, h / 2 - 2);
    g.setPen(QColor::fromRgba(b.mPercent.mColor));
    g.drawText(right, Qt::AlignRight | Qt::AlignVCenter, b.mPercent.mstrText);
    g.setPen(QColor::fromRgba(b.mChange.mColor));
    g.drawText(right.translated(0, h / 2), Qt::AlignRight | Qt::AlignVCenter, b.mChange.mstrText);

    // The three buttons: mark, alert, watch list (add "+" / remove "−").
    g.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    auto button = [&](const QRect& r, const QString& s) {
        g.setPen(kLine);
        g.setBrush(QColor(0x20, 0x20, 0x20));
        g.drawRect(r.adjusted(0, 0, -1, -1));
        g.setBrush(Qt::NoBrush);
        g.setPen(QColor::fromRgba(kLabelColor));
        g.drawText(r, Qt::AlignCenter, s);
    };
    button(FMarkRect, QStringLiteral("标"));
    button(FAlertRect, QStringLiteral("警"));
    // The label follows FZXRemove, which mUpdateZXState sets.
    button(FZXRect, FZXRemove ? QStringLiteral("删") : QStringLiteral("自"));
}

void TStockInfoFrame::mDrawQuotePanel(QPainter& g)
{
    const TDrawModeType mode = mCommodity->DrawModeType();
    // An index shows only its index table, clipped to the quote area, with no ladder or trades.
    if (mode == dmtIndex) {
        const QRect q = QuoteRect();
        TQxIndexDynGraphic d;
        drawLayer(d, mCommodity, g, QRect(q.left(), q.top(), q.width(), std::min(mnIndexDynaHeight, q.height())));
        return;
    }
    TQxMMPGraphic mmp(mode, LevelCount(*mCommodity));
    drawLayer(mmp, mCommodity, g, MMPRect());
    g.setPen(kLine);
    // The separators fall one pixel below each region, matching the +1 gaps in DynaRect and
    // TickRect.
    g.drawLine(0, MMPRect().bottom() + 1, width(), MMPRect().bottom() + 1);
    TQxDynGraphic dyn(mode);
    drawLayer(dyn, mCommodity, g, DynaRect());
    g.setPen(kLine);
    g.drawLine(0, DynaRect().bottom() + 1, width(), DynaRect().bottom() + 1);
    // The trades appear only on the trade-detail tab.
    if (mTabType == tabMX) {
        TQxTickGraphic ticks(mode);
        drawLayer(ticks, mCommodity, g, TickRect());
    }
}

void TStockInfoFrame::mDrawTickUpdate()
{
    // Indexes have no trade region, so there is nothing to update.
    if (!mCommodity || mCommodity->DrawModeType() == dmtIndex) return;
    mEnsureBitmap();
    ++FTickDrawCount;
    const QRect r = TickRect();
    QPainter g(&mBitmap);
    // Only the trade rectangle is cleared and repainted, and update(r) limits the screen repaint
    // to it.
    g.fillRect(r, kBack);
    TQxTickGraphic d(mCommodity->DrawModeType());
    drawLayer(d, mCommodity, g, r);
    update(r);
}

void TStockInfoFrame::mSetLinkFrame(TQxCMGraphic::TViewSource AKLineFrame, int AIndex, float ACurValue)
{
    // The link is stored on every call, but the chips are redrawn only while their tab shows.
    mCMGraphic.mSetValue(std::move(AKLineFrame), AIndex, ACurValue);
    if (mTabType == tabCM) mDrawCM();
}

void TStockInfoFrame::mDrawCM()
{
    // The chip distribution's area: everything between header and tabs.
    mEnsureBitmap();
    QPainter g(&mBitmap);
    mCMGraphic.AssignCommodity(mCommodity);
    // The chip area is the whole quote area, which starts at 45 under the small header.
    mCMGraphic.mSetRect(QuoteRect());
    mCMGraphic.mDraw(g, false);
    update(QuoteRect());
}

QRect TStockInfoFrame::ListRect() const
{
    const QRect q = QuoteRect();
    // The list starts below the index table and its separator, and the contribution list leaves
    // one row above it for its caption. Example: a 340-pixel table gives top 75+340+1 = 416, or
    // 436 on tabGX.
    const int top = q.top() + mnIndexDynaHeight + 1 + (mTabType == tabGX ? kListRow : 0);
    return QRect(0, top, width(), std::max(0, q.bottom() + 1 - top));
}

QRect TStockInfoFrame::SortRect() const
{
    const QRect l = ListRect();
    // The sort click area lies on the caption row, from width-80 to width-15.
    return QRect(width() - 80, l.top() - kListRow, 65, kListRow);
}

void TStockInfoFrame::mDrawLists(QPainter& g)
{
    // The rows are cleared first so mOpenListRow finds none when there is no data service.
    FListRows.clear();
    TDataService* ds = DataService();
    if (!ds) return;
    const QRect area = ListRect();
    const int w = width();
    if (mTabType == tabZS) {
        QList<TCommodity*> comms;
        // IndexListRows skips null securities, so the rows follow only the codes that resolve.
        for (const QString& code : mMemList) comms.append(ds->mRegistry().mGetCommByCode(code));
        FListRows = IndexListRows(comms);
    } else {
        FListRows = OfferRows(ds->ArrIndexOfUp());
        mOfferList.clear();
        // mOfferList mirrors the drawn rows' full codes in row order. OfferRows drops entries
        // without a security, so r.mComm is set here.
        for (const TListRow& r : FListRows) mOfferList.append(r.mComm->mstrFullCode());
        // The caption strip with the sort arrow.
        const QRect cap(0, area.top() - kListRow, w, kListRow);
        g.fillRect(cap, QColor(0x18, 0x18, 0x18));
        g.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
        g.setPen(QColor::fromRgba(kLabelColor));
        g.drawText(cap.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("名称"));
        g.drawText(QRect(w - 70, cap.top(), 54, kListRow), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("贡献度"));
        g.drawText(QRect(w - 16, cap.top(), 14, kListRow), Qt::AlignCenter,
                   meSortType == stAscend ? QStringLiteral("▲") : QStringLiteral("▼"));
    }
    g.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 13));
    int y = area.top();
    for (const TListRow& r : FListRows) {
        // A row that does not fit fully is not drawn, but it stays in FListRows.
        if (y + kListRow > area.bottom() + 1) break;
        g.setPen(QColor::fromRgba(kLabelColor));
        g.drawText(QRect(10, y, w / 2, kListRow), Qt::AlignLeft | Qt::AlignVCenter, r.mstrName);
        g.setPen(QColor::fromRgba(r.mValue.mColor));
        if (mTabType == tabZS) {
            // The value is right-aligned at 72% of the width and the percent at the right edge.
            g.drawText(QRect(0, y, w * 72 / 100, kListRow), Qt::AlignRight | Qt::AlignVCenter, r.mValue.mstrText);
            g.drawText(QRect(0, y, w - 4, kListRow), Qt::AlignRight | Qt::AlignVCenter, r.mPercent.mstrText);
        } else {
            g.drawText(QRect(0, y, w - 20, kListRow), Qt::AlignRight | Qt::AlignVCenter, r.mValue.mstrText);
        }
        y += kListRow;
    }
}

void TStockInfoFrame::mOpenListRow(const QPoint& APos)
{
    const QRect area = ListRect();
    if (!area.contains(APos)) return;
    // The row comes from the offset below the list's top. Example: top 416 and y 455 give row 1.
    const int row = (APos.y() - area.top()) / kListRow;
    if (row < 0 || row >= FListRows.size() || !FListRows[row].mComm) return;
    // The row's trend page, in the current page's list context.
    const TQxBaseFrame* page = mHost ? static_cast<const TQxBaseFrame*>(mHost) : this;
    TGotoRequest r = page->mGotoRequest(ctTrend);
    r.miExc = FListRows[row].mComm->miExc();
    r.mwID = FListRows[row].mComm->mwID();
    Navigate(r);
}

void TStockInfoFrame::mDrawTabs(QPainter& g)
{
    // With no tabs there is no strip, and QuoteRect then reaches the bottom of the panel.
    if (mTabs.isEmpty()) return;
    const int top = height() - kTabStrip;
    g.fillRect(QRect(0, top, width(), kTabStrip), QColor(0x10, 0x10, 0x10));
    g.setPen(kLine);
    g.drawLine(0, top, width(), top);
    g.setFont(qxfont::pixelFont(QStringLiteral("宋体"), 13));
    for (TTabType t : mTabs) {
        const QRect r = TabRect(t);
        const bool sel = t == mTabType;
        g.setPen(sel ? QColor(0xFF, 0xFF, 0xFF) : QColor::fromRgba(kLabelColor));
        g.drawText(r, Qt::AlignCenter, TabCaption(t));
        // The selected tab gets a 2-pixel underline, inset by 8 pixels on each side.
        if (sel) g.fillRect(QRect(r.left() + 8, r.bottom() - 2, r.width() - 16, 2), QColor(0xFF, 0x55, 0x55));
    }
}

void TStockInfoFrame::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e);
    QPainter p(this);
    // Shown only before the first mDraw has made the bitmap.
    if (mBitmap.isNull()) {
        p.fillRect(rect(), kBack);
        return;
    }
    p.drawImage(0, 0, mBitmap);
}

// --- mouse ---------------------------------------------------------------------------------

void TStockInfoFrame::mouseMoveEvent(QMouseEvent* e)
{
    mX = int(e->position().x());
    mY = int(e->position().y());
    TQxBaseFrame::mouseMoveEvent(e);
}

void TStockInfoFrame::mousePressEvent(QMouseEvent* e)
{
    TQxBaseFrame::mousePressEvent(e);
    // Tabs are tested first, so a click on a tab never reaches the buttons.
    if (e->button() != Qt::LeftButton || !mCommodity) return;
    const QPoint p = e->position().toPoint();
    for (TTabType t : mTabs)
        if (TabRect(t).contains(p)) {
            mSelectTab(t);
            return;
        }
    if (FPrevRect.contains(p)) {
        if (mHost) mHost->mChangeCommodity(-1);
    } else if (FNextRect.contains(p)) {
        if (mHost) mHost->mChangeCommodity(1);
    } else if (mTabType != tabCM && FMarkRect.contains(p)) {
        mClickMark();
    } else if (mTabType != tabCM && FAlertRect.contains(p)) {
        mClickAlert();
    } else if (mTabType != tabCM && FZXRect.contains(p)) {
        mClickZX();
    } else if (mTabType == tabGX && SortRect().contains(p)) {
        // Toggling the order redraws the arrow and asks for the list again in the new order.
        meSortType = meSortType == stAscend ? stDescend : stAscend;
        mDraw();
        mAskZSOfferEvent();
    }
}

void TStockInfoFrame::mouseDoubleClickEvent(QMouseEvent* e)
{
    TQxBaseFrame::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton || !mCommodity) return;
    // On the list tabs a double-click opens the clicked row instead.
    if (mTabType == tabZS || mTabType == tabGX) {
        mOpenListRow(e->position().toPoint());
        return;
    }
    if (mTabType != tabMX) return;
    const TCommodityType t = mCommodity->meCommType();
    // Only stocks and futures open the trade-detail page, and only from a double-click inside the
    // trade region.
    if (!isStockType(t) && !isFuturesType(t)) return;
    if (!TickRect().contains(e->position().toPoint())) return;
    // After the event, so that the page change does not run inside it.
    QTimer::singleShot(1, this, [this] {
        if (MouseDblClick) MouseDblClick();
    });
}
