/*
 * Builds the trade-detail page: a title label over a trade area that holds three list views side
 * by side, placed by hand. mSetComm resets the paging state and leaves the requests to the base;
 * mDispCJMX redraws once trades for the shown security arrive. mShowTrades picks the page, which
 * is the last page while mbLastShowed is set and otherwise the page in mShowedGroupIndex, and
 * splits it into three columns of mPerGroupItemCount rows. The selection lives in the list views
 * themselves, and mStepUp/mStepDown walk it across columns and turn pages.
 */
#include "panels/CJMXFrame.h"

#include "panels/info/StockInfoFrame.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "panels/CJMXRows.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

// The lists' sort (lists/CommComparer.h; its TSortType clashes with the
// shell's, so it is declared here).
void SortCommList(TFieldID eSortField, TSortType eSortType, QList<TCommodity*>& AList);

TCJMXFrame::TCJMXFrame(QWidget* AOwner) : TCommFrame(AOwner)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    QWidget* client = mCreatePanelLayout();
    mStockInfoFrame = TStockInfoFrame::mCreateIn(this, PanelPlace());
    auto* lay = new QVBoxLayout(client);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lblTitle = new QLabel(client);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFixedHeight(30);
    lblTitle->setStyleSheet(QStringLiteral("color: white; background: black;"));
    lay->addWidget(lblTitle);
    mTradeArea = new QWidget(client);
    lay->addWidget(mTradeArea, 1);
    for (auto& v : mListViews) {
        v = new TQxListView(mTradeArea, DataService());
        v->SetListRowHeight(cjmx::kRowHeight);
        v->SetShowScrollbar(false);
    }
    // The lists are in no layout and get their geometry only in mLayoutLists, so resizes of the
    // trade area have to reach eventFilter.
    mTradeArea->installEventFilter(this);
}

TCJMXFrame::~TCJMXFrame() = default;

void TCJMXFrame::mInitDefaults()
{
    TCommFrame::mInitDefaults();
    meType = ctCJMX;
}

bool TCJMXFrame::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == mTradeArea && AEvent->type() == QEvent::Resize) mLayoutLists();
    return TCommFrame::eventFilter(AObject, AEvent);
}

void TCJMXFrame::mLayoutLists()
{
    const int w = mTradeArea->width(), h = mTradeArea->height();
    // The last column takes the remainder: for w = 601, third = 200 and the columns span 0–200,
    // 200–400 and 400–601.
    const int third = w / 3;
    for (int i = 0; i < 3; ++i) {
        const int left = i * third;
        mListViews[i]->setGeometry(left, 0, i == 2 ? w - left : third, h);
    }
    // For h = 244 this gives (244 − 24) / 22 = 10 rows; the trades are redrawn only when the count
    // changes and a security is set.
    const int rows = cjmx::RowsPerColumn(h);
    if (rows != mPerGroupItemCount) {
        mPerGroupItemCount = rows;
        if (mCommodity) mShowTrades();
    }
}

void TCJMXFrame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                          TSortType eSortType, int iPeriod)
{
    if (!comm) return;
    lblTitle->setText(QStringLiteral("%1%2 成交明细").arg(comm->mstrName(), comm->mstrCode()));
    const TTitleContent title = cjmx::Title(comm->DrawModeType());
    for (TQxListView* v : mListViews) {
        v->mSetTitleItem(true, cjmx::kTitleHeight, title);
        v->mRefresh();
    }
    // A new security opens on its last page with no rows left from the previous one; the row count
    // is read from the current height because mLayoutLists acts only on a resize.
    for (auto& items : mItemLists) items.clear();
    mPerGroupItemCount = cjmx::RowsPerColumn(mTradeArea->height());
    mShowedGroupIndex = -1;
    mShowedItemIndex = 0;
    mShowedItemCount = 0;
    mbLastShowed = true;
    // The base asks the quote (kind utCJMX, with push) and the trades, or
    // shows the held ones while the exchange is being initialised.
    TCommFrame::mSetComm(comm, iSetIndex, wPos, wTotal, eSortField, eSortType, iPeriod);
}

void TCJMXFrame::mDispCJMX(TCommodity* ACommodity)
{
    TCommFrame::mDispCJMX(ACommodity);
    // Only trades of the shown security are drawn here, and only when there are some.
    if (!ACommodity || ACommodity != mCommodity || ACommodity->CJMXAry.empty()) return;
    mShowTrades();
}

void TCJMXFrame::mShowTrades()
{
    const TCommodity* c = mCommodity;
    if (!c) return;
    const int n = int(c->CJMXAry.size());
    const int size = PageSize();
    // Example: 65 trades with 10 rows per column (page size 30) give page 2 holding 5 trades, so
    // the page starts at trade 60.
    const cjmx::TPage p = mbLastShowed ? cjmx::LastPage(n, size) : cjmx::FullPage(mShowedGroupIndex, n, size);
    mShowedGroupIndex = p.miPage;
    mShowedItemIndex = p.miPage * size;
    mShowedItemCount = p.miCount;
    const TDrawModeType mode = c->DrawModeType();
    for (int col = 0; col < 3; ++col) {
        QList<TItemContent>& items = mItemLists[col];
        items.clear();
        if (cjmx::DrawsRows(mode)) {
            // Column col holds the page's trades from col × rows onward; in the example column 0
            // gets trades 60–64 and columns 1 and 2 stay empty.
            const int from = mShowedItemIndex + col * mPerGroupItemCount;
            const int to = std::min(mShowedItemIndex + mShowedItemCount, from + mPerGroupItemCount);
            for (int i = from; i < to; ++i)
                items.append(cjmx::Row(*c, mode, c->CJMXAry[size_t(i)], i > 0 ? &c->CJMXAry[size_t(i) - 1] : nullptr));
        }
        // Draw modes that show no rows get empty lists, which clears the views.
        mListViews[col]->mSetListItems(items);
    }
}

int TCJMXFrame::SelectedColumn() const
{
    // mSelectCell clears every view before it selects, so at most one column has a selection and
    // the first one found is it.
    for (int i = 0; i < 3; ++i)
        if (mListViews[i]->SelectedIndex() >= 0) return i;
    return -1;
}

int TCJMXFrame::SelectedRow() const
{
    const int c = SelectedColumn();
    return c < 0 ? -1 : mListViews[c]->SelectedIndex();
}

void TCJMXFrame::mClearSelection()
{
    for (TQxListView* v : mListViews) v->SetSelectedIndex(-1);
}

void TCJMXFrame::mSelectCell(int AColumn, int ARow)
{
    mClearSelection();
    // An out-of-range cell leaves nothing selected, because the clear above has already happened.
    if (AColumn < 0 || AColumn > 2 || ARow < 0 || ARow >= mItemLists[AColumn].size()) return;
    mListViews[AColumn]->SetSelectedIndex(ARow);
}

void TCJMXFrame::mStepUp()
{
    const int c = SelectedColumn(), r = SelectedRow();
    if (c < 0) {
        // With nothing selected, Up lands on the last row of the rightmost column that has rows.
        for (int col = 2; col >= 0; --col)
            if (!mItemLists[col].isEmpty()) return mSelectCell(col, int(mItemLists[col].size()) - 1);
        return;
    }
    if (r > 0) return mSelectCell(c, r - 1);
    if (c > 0) return mSelectCell(c - 1, int(mItemLists[c - 1].size()) - 1);
    // On the first page Up stops at the top-left cell.
    if (mShowedGroupIndex <= 0) return;
    // The page before: it stops following new trades.
    mbLastShowed = false;
    --mShowedGroupIndex;
    mShowTrades();
    mSelectCell(2, int(mItemLists[2].size()) - 1);
}

void TCJMXFrame::mStepDown()
{
    const int c = SelectedColumn(), r = SelectedRow();
    // With nothing selected, Down picks the first cell; when column 0 is empty mSelectCell rejects
    // it and nothing is selected.
    if (c < 0) return mSelectCell(0, 0);
    if (r + 1 < mItemLists[c].size()) return mSelectCell(c, r + 1);
    if (c < 2 && !mItemLists[c + 1].isEmpty()) return mSelectCell(c + 1, 0);
    // A page is turned only from the bottom of a full right column, that is, from a full page.
    if (c != 2 || mItemLists[2].size() < mPerGroupItemCount || !mCommodity) return;
    const int n = int(mCommodity->CJMXAry.size());
    const int next = mShowedGroupIndex + 1;
    // Example: 60 trades with page size 30 and next = 2 give 60 ≥ 60, so there is no next page;
    // the 64-bit product cannot overflow.
    if (int64_t(next) * PageSize() >= n) return;
    mShowedGroupIndex = next;
    // The last page follows new trades again.
    mbLastShowed = next == cjmx::LastPage(n, PageSize()).miPage;
    mShowTrades();
    mSelectCell(0, 0);
}

void TCJMXFrame::mMoveSelection(int ARows)
{
    // One step per row: positive counts step down, negative counts step up.
    for (int i = 0; i < ARows; ++i) mStepDown();
    for (int i = 0; i > ARows; --i) mStepUp();
}

void TCJMXFrame::mMouseWheel(int WheelDelta)
{
    // One notch (delta 120) is one row, and wheeling up (positive delta) moves up; a delta below
    // 120 moves nothing.
    if (FClickPosition == 0) mMoveSelection(-WheelDelta / 120);
    else TCommFrame::mMouseWheel(WheelDelta);
}

void TCJMXFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P)
{
    TCommFrame::mMouseDown(Button, Shift, P);
    // P is a global point. A click outside both areas keeps the earlier FClickPosition.
    if (mTradeArea->isVisible() && mTradeArea->rect().contains(mTradeArea->mapFromGlobal(P))) {
        FClickPosition = 0;
        if (Button == Qt::LeftButton) mClearSelection();
    } else if (PanelPlace() && PanelPlace()->isVisible() && PanelPlace()->rect().contains(PanelPlace()->mapFromGlobal(P))) {
        FClickPosition = 1;
    }
}

void TCJMXFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TCommFrame::mFormKeyDown(Sender, Key, Shift);
    // Checked after the base, which receives Key by reference.
    if (Key == Qt::Key_Up) mMoveSelection(-1);
    else if (Key == Qt::Key_Down) mMoveSelection(1);
}
