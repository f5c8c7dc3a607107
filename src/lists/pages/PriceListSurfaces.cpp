// The surfaces of the price list, the layout of the frame and the input
// they hand to it: cells under the mouse, column sizing, header clicks, cell
// clicks and the tab strip with its horizontal track.
#include "lists/pages/PriceListSurfaces.h"

#include "lists/pages/PriceListFrame.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using namespace plpage;
using namespace plview;

// ---------------------------------------------------------------------------
// The grid

TPriceGrid::TPriceGrid(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
{
    // Opaque painting relies on paintGrid filling the exposed rectangle with black before drawing
    // anything. Mouse tracking delivers moves with no button held, so the frame can switch to the
    // column-sizing cursor over header edges.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TPriceGrid::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // Only the exposed rectangle is passed on, so the frame can skip rows and cells outside it.
    f->paintGrid(p, e->rect());
}

void TPriceGrid::mousePressEvent(QMouseEvent* e)
{
    // Focus is taken on every press so that the arrow, Home and End keys reach keyPressEvent
    // afterwards.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    // The global position is passed along for menus and the mine popup, which are placed in screen
    // or frame coordinates rather than grid coordinates.
    f->gridMousePress(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void TPriceGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) f->gridDoubleClick(e->position().toPoint());
}

void TPriceGrid::mouseMoveEvent(QMouseEvent* e) { f->gridMouseMove(e->position().toPoint(), e->buttons()); }

void TPriceGrid::mouseReleaseEvent(QMouseEvent*) { f->gridMouseRelease(); }

void TPriceGrid::wheelEvent(QWheelEvent* e)
{
    // The raw vertical angle delta goes to the frame, and accepting the event keeps the wheel from
    // also scrolling a parent widget.
    f->mMouseWheel(e->angleDelta().y());
    e->accept();
}

void TPriceGrid::keyPressEvent(QKeyEvent* e)
{
    // Only these four keys are routed to the frame; page keys and everything else fall through to
    // QWidget's default handling.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
        f->gridKey(e->key());
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Hovering alone gives the grid focus, so keys work without a click first.
void TPriceGrid::enterEvent(QEnterEvent*) { setFocus(Qt::MouseFocusReason); }

// ---------------------------------------------------------------------------
// The vertical track

TPriceListVScroll::TPriceListVScroll(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TPriceListVScroll::thumbTop() const
{
    // While dragging, the thumb follows the mouse position itself rather than snapping to the
    // place computed from the top row.
    if (mbDragging) return miDragTop;
    return VThumbTop(height(), kVThumbHeight, f->miTopRow, f->miRowCount, f->miGridRowCapa);
}

void TPriceListVScroll::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(f->Compact() ? kCompactTrackEdge : kTrackEdge);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The thumb is inset 2 pixels from each side of the track.
    p.fillRect(QRect(2, thumbTop(), width() - 4, kVThumbHeight), kThumbColor);
}

void TPriceListVScroll::mousePressEvent(QMouseEvent* e)
{
    const int y = e->position().toPoint().y();
    const int top = thumbTop();
    if (y >= top && y < top + kVThumbHeight) {
        // Dragging starts only when there are more rows than fit. For example, with 50 rows and
        // room for 20, 50-20-1 = 29 > 0; with 21 rows and room for 20, the result is 0 and the
        // thumb stays put.
        mbDragging = f->miRowCount - f->miGridRowCapa - 1 > 0;
        miDragOffset = y - top;
        miDragTop = top;
        return;
    }
    // A press on the track outside the thumb pages through the frame's key handler: below the
    // thumb pages down, above it pages up.
    int key = y > top ? Qt::Key_PageDown : Qt::Key_PageUp;
    f->mFormKeyDown(this, key, Qt::NoModifier);
}

void TPriceListVScroll::mouseMoveEvent(QMouseEvent* e)
{
    if (!mbDragging) return;
    // std::max keeps the upper bound at least 1, because std::clamp needs low <= high even when
    // the track is shorter than the thumb.
    const int maxTop = std::max(1, height() - 3 - kVThumbHeight);
    miDragTop = std::clamp(e->position().toPoint().y() - miDragOffset, 1, maxTop);
    // The top row is derived from the dragged thumb position, and update() repaints the thumb
    // where the mouse put it.
    f->SetTopRow(VTopFromThumb(height(), kVThumbHeight, miDragTop, f->miRowCount, f->miGridRowCapa));
    update();
}

void TPriceListVScroll::mouseReleaseEvent(QMouseEvent*)
{
    // Once dragging stops, thumbTop is computed from the top row again.
    mbDragging = false;
    update();
}

// ---------------------------------------------------------------------------
// The tab strip

TClassTabStrip::TClassTabStrip(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TClassTabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    f->paintTabStrip(p);
}

void TClassTabStrip::mousePressEvent(QMouseEvent* e)
{
    f->tabStripPress(e->position().toPoint(), e->globalPosition().toPoint());
}

void TClassTabStrip::mouseMoveEvent(QMouseEvent* e)
{
    // When not dragging the thumb, a move only sets the pointing-hand cursor over any tab.
    if (!f->mbHDragging) {
        const QPoint pt = e->position().toPoint();
        bool overTab = false;
        for (const TClassTab& t : f->mClassTabs) overTab = overTab || t.mRect.contains(pt);
        setCursor(overTab ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    // The thumb keeps 3 pixels clear at each end of the track. For example, a 300-pixel track with
    // a 40-pixel thumb gives travel 254, so the thumb's left edge stays in [3, 257].
    const int travel = f->miHTrackWidth - kHThumbWidth - 6;
    f->miHThumbLeft =
        std::clamp(int(e->position().x()) - f->miHTrackLeft - f->miHDragOffset, 3, std::max(3, 3 + travel));
    // paintTabStrip leaves miHThumbLeft alone while mbHDragging is set, so the thumb stays under
    // the mouse while the left column follows it.
    f->SetLeftCol(HLeftFromThumb(f->miHTrackWidth, kHThumbWidth, f->miHThumbLeft, f->ColCount(), f->miFixedCols));
    update();
}

void TClassTabStrip::mouseReleaseEvent(QMouseEvent*)
{
    f->mbHDragging = false;
    update();
}

// ---------------------------------------------------------------------------
// Layout

void TPriceListFrame::DoResize() { layoutChildren(); }

void TPriceListFrame::layoutChildren()
{
    const int w = width();
    // A hidden strip takes no height, so the grid gets it instead.
    const int stripH = mStrip->isVisibleTo(this) ? kStripHeight : 0;
    const int reserve = std::max(0, mBottomReserve());
    const int gridH = std::max(0, height() - stripH - reserve);
    // The old thumb position and range are read before any geometry changes, so keepThumbPlace can
    // restore the thumb's relative place afterwards.
    const int oldThumb = mVScroll->thumbTop();
    const int oldRange = VThumbRange(mVScroll->height(), kVThumbHeight);
    mGrid->setGeometry(0, 0, std::max(0, w - kVTrackWidth), gridH);
    mVScroll->setGeometry(std::max(0, w - kVTrackWidth), 0, kVTrackWidth, gridH);
    mStrip->setGeometry(0, std::max(0, height() - stripH), w, stripH);
    const int oldCapa = miGridRowCapa;
    // Row capacity is recomputed from the grid's new height.
    miGridRowCapa = GridRowCapa(mGrid->height(), miHeaderH, miRowH);
    // Lists whose columns fit the grid's width fit them again when the
    // width has changed.
    if (fitsColumns() && mGrid->width() > 0 && mGrid->width() != miFitWidth) mSetGridCols();
    int fixedW = 0;
    for (int c = 0; c < miFixedCols && c < mCols.size(); ++c) fixedW += mCols[c].miWidth;
    // This is the width left for the scrolling columns after the fixed ones; backward paging in
    // tabStripPress measures against it.
    miGridColCapa = mGrid->width() - fixedW;
    layoutStrip();
    // The current top row is applied again now that the new capacity is in place.
    SetTopRow(miTopRow);
    if (oldRange != VThumbRange(mVScroll->height(), kVThumbHeight)) keepThumbPlace(oldThumb, oldRange);
    // A bigger screen than the window asked for: ask again around it.
    if (miGridRowCapa > oldCapa && miShownSet >= 0 && mwReqID != kNoReqID && !mAskTimer.isActive())
        askPushedWindow(miTopRow);
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::layoutStrip()
{
    const int w = mStrip->width();
    const int n = int(mClassTabs.size());
    // Member, multi-member and condition-selection lists, and lists with no tabs, give the whole
    // strip to the horizontal track.
    const bool wholeTrack = mePLType == pltPlateMember || mePLType == pltMultiMember || mePLType == pltConSel || n == 0;
    // Each tab claims 100 pixels and the track gets the rest, but never less than 200. For
    // example, with w=800 and n=3, the track width is 800-1-300 = 499 and the track starts at 301.
    miHTrackWidth = wholeTrack ? w : std::max(200, w - 1 - 100 * n);
    miHTrackLeft = std::max(0, w - miHTrackWidth);
    if (wholeTrack) return;
    // Continuing the example, each = 301/3-1 = 99, so tabs span 0–99 and 100–199, and the last one
    // stretches to 200–301 to meet the track.
    const int each = miHTrackLeft / n - 1;
    for (int i = 0; i < n; ++i) {
        const int left = i * (each + 1);
        const int right = i == n - 1 ? miHTrackLeft : left + each;
        mClassTabs[i].mRect = QRect(left, 0, std::max(0, right - left), kStripHeight - 1);
    }
}

// ---------------------------------------------------------------------------
// Mouse on the grid

QRect TPriceListFrame::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= mCols.size()) return {};
    // Columns scrolled out of view have no rectangle.
    if (ACol >= miFixedCols && ACol < miLeftCol) return {};
    int x = 0;
    for (int c = 0; c < ACol; ++c)
        if (c < miFixedCols || c >= miLeftCol) x += mCols[c].miWidth;
    // Row 0 is the header at y=0, and data rows are placed relative to miTopRow. Rows above the
    // top row are rejected, but rows below the visible area are not.
    const int y = ARow == 0 ? 0 : HeaderHeight() + (ARow - miTopRow) * RowHeight();
    if (ARow > 0 && ARow < miTopRow) return {};
    return QRect(x, y, mCols[ACol].miWidth, ARow == 0 ? HeaderHeight() : RowHeight());
}

int TPriceListFrame::columnAt(int AX) const
{
    int x = 0;
    for (int c = 0; c < mCols.size(); ++c) {
        // Hidden scrolled columns are skipped, so x sums only the visible widths. The first column
        // whose right edge passes AX is the hit.
        if (c >= miFixedCols && c < miLeftCol) continue;
        x += mCols[c].miWidth;
        if (AX < x) return c;
    }
    return -1;
}

int TPriceListFrame::rowAt(int AY) const
{
    if (AY < 0) return -1;
    if (AY < HeaderHeight()) return 0;
    // For example, with a 20-pixel header, 18-pixel rows and top row 5, AY=50 gives 5 + 30/18 =
    // row 6. Anything past the last row gives -1.
    const int r = miTopRow + (AY - HeaderHeight()) / RowHeight();
    return r < miRowCount ? r : -1;
}

void TPriceListFrame::gridMousePress(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobal)
{
    // Any press in the grid closes the mine popup.
    mMinePopup->hide();
    const int col = columnAt(APos.x());
    const int row = rowAt(APos.y());
    if (row == 0 && AButton == Qt::LeftButton && userColumns()) {
        // A drag on a column's right edge sizes the column.
        miSizingCol = columnEdgeAt(APos.x());
        if (miSizingCol >= 0) return;
    }
    if (row == 0) {
        if (col < 0) return;
        if (AButton == Qt::LeftButton) mHeaderClick(col);
        else if (AButton == Qt::RightButton && col >= miFixedCols && (mePLType == pltNormal || mePLType == pltZXG))
            showColumnMenu(col);
        return;
    }
    if (row < 1) return;
    // The row is selected before the click is handled, so cellClick and the context menu act on
    // the pressed row.
    SelectRow(row);
    if (AButton == Qt::LeftButton && col >= 0) cellClick(col, row, AGlobal);
    else if (AButton == Qt::RightButton && RowObject(row)) showContextMenu(AGlobal);
}

// The column whose right edge lies at x on the header (within 3 pixels),
// -1 when none does.
int TPriceListFrame::columnEdgeAt(int AX) const
{
    int x = 0;
    for (int c = 0; c < mCols.size(); ++c) {
        if (c >= miFixedCols && c < miLeftCol) continue;
        x += mCols[c].miWidth;
        if (std::abs(AX - x) <= 3) return c;
        // Edges are visited left to right, so once x is more than 3 pixels past AX, no later edge
        // can match.
        if (x > AX + 3) break;
    }
    return -1;
}

void TPriceListFrame::gridMouseMove(const QPoint& APos, Qt::MouseButtons AButtons)
{
    if (miSizingCol >= 0 && (AButtons & Qt::LeftButton)) {
        const QRect r = CellRect(miSizingCol, 0);
        // Widths are kept at 8 pixels or more and applied to the grid at once; the width is stored
        // only when the mouse is released.
        const int w = std::max(8, APos.x() - r.left());
        if (w != mCols[miSizingCol].miWidth) {
            mCols[miSizingCol].miWidth = w;
            mGrid->update();
        }
        return;
    }
    const bool edge = APos.y() < HeaderHeight() && columnEdgeAt(APos.x()) >= 0 && userColumns();
    mGrid->setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TPriceListFrame::gridMouseRelease()
{
    const int col = miSizingCol;
    // Sizing ends on any release, but the width is saved only if a column was being sized and the
    // data service exists.
    miSizingCol = -1;
    TDataService* ds = DataService();
    if (col < 0 || col >= mCols.size() || !ds) return;
    ds->mDocs().mPLSetFieldSize(meListFieldsType, col, mCols[col].miWidth);
    const int left = miLeftCol;
    // Rebuilding the columns can move the left column, so the column in view before the rebuild is
    // applied again afterwards.
    mSetGridCols();
    SetLeftCol(left);
}

// The plate list types from pltPlate through pltInteZXG allow no header-edge sizing.
bool TPriceListFrame::userColumns() const { return !(mePLType >= pltPlate && mePLType <= pltInteZXG); }

void TPriceListFrame::gridDoubleClick(const QPoint& APos)
{
    const int row = rowAt(APos.y());
    if (row < 1 || !RowObject(row)) return;
    SelectRow(row);
    // mwPos is the zero-based position of the selected row. Opening is deferred through mOpenTimer
    // rather than done inside the mouse event.
    mwPos = uint16_t(miSelectRow - 1);
    mOpenTimer.start();
}

void TPriceListFrame::mHeaderClick(int ACol)
{
    const TField* f = FieldOfColumn(mCols, ACol);
    // Only fields that HeaderClickSorts accepts sort, and only once a set has been chosen.
    if (!f || !HeaderClickSorts(mePLType, f->meID, ACol) || miSetIndex < 0) return;
    const TSortType next = NextSortType(meSortType, ACol == miSortCol);
    // The list is asked for again with the next sort state, preferring the shown set over the
    // chosen one.
    mSetList(miShownSet >= 0 ? miShownSet : miSetIndex, f->meID, next, 0, miTabIndex, 0xFFFF, true);
    // A new sort order always starts the view at the first row.
    SetTopRow(1);
}

void TPriceListFrame::cellClick(int ACol, int ARow, const QPoint& AGlobal)
{
    const TField* f = FieldOfColumn(mCols, ACol);
    TCommodity* c = RowObject(ARow);
    if (!f || !c) return;
    switch (f->meID) {
    case fidTag:
        // The cell text is rebuilt and repainted only when the mark dialog reports a change.
        if (c->Tag() >= 0 && mOnMarkDialog && mOnMarkDialog(c)) {
            mSetCellText(ACol, ARow, true);
            mGrid->update(CellRect(ACol, ARow));
        }
        break;
    case fidXH:
        if (mePLType == pltConSel) {
            // Only the condition-selection list toggles the check from the number column.
            c->setChecked(!c->Checked());
            mSetCellText(ACol, ARow, true);
            mGrid->update(CellRect(ACol, ARow));
        }
        break;
    case fidDeLei: {
        if (c->mMines.empty()) break;
        // A single mine opens its information window directly; several mines are listed in a popup
        // with one link per mine.
        if (c->mMines.size() == 1) {
            if (mOnInfoWindow) mOnInfoWindow(QStringLiteral("信息地雷"), c->mMines.front().mID);
            break;
        }
        QList<TItemContent> items;
        for (const TSingalInfoMine& m : c->mMines) {
            TItemContent it;
            TSubItem s;
            s.miWidth = 100;
            s.mColor = 0xFFC3C3C3;
            s.mSubItemType = stLink;
            s.mstrText = m.mTitle;
            s.mstrLink = m.mID;
            it.mSubItems.append(s);
            it.miSubItemCount = 1;
            it.miFontSize = 10;   // 7 points
            items.append(it);
        }
        // Each item takes 20 pixels plus a 2-pixel border. The 240-pixel-wide popup is clamped
        // inside the frame, starting at the press point.
        const int h = 20 * int(items.size()) + 2;
        const QPoint at = mapFromGlobal(AGlobal);
        mMinePopup->setGeometry(std::clamp(at.x(), 0, std::max(0, width() - 240)), std::clamp(at.y(), 0, std::max(0, height() - h)), 240, h);
        mMinePopup->mSetListItems(items);
        mMinePopup->show();
        mMinePopup->raise();
        break;
    }
    case fidPreAlert:
        // The pre-alert callback fires only for codes listed in mAlertCodes.
        if (mOnPreAlert && mAlertCodes.contains(c->mstrFullCode())) mOnPreAlert(c);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Tab strip input

void TPriceListFrame::tabStripPress(const QPoint& APos, const QPoint& AGlobal)
{
    for (int i = 0; i < mClassTabs.size(); ++i) {
        const TClassTab& t = mClassTabs[i];
        if (!t.mRect.contains(APos)) continue;
        // The rightmost 21 pixels of a tab with a menu open the menu; paintTabStrip draws the
        // triangle in this area.
        if (t.mbHasMenu && APos.x() >= t.mRect.right() - 5 - 16) showTabMenu(i, AGlobal);
        else mClassTabClick(i);
        return;
    }
    // A press that lands neither on a tab nor on the track is ignored.
    if (APos.x() < miHTrackLeft) return;
    const int thumb = miHTrackLeft + miHThumbLeft;
    if (APos.x() >= thumb && APos.x() < thumb + kHThumbWidth) {
        mbHDragging = true;
        // The grab offset keeps the thumb from jumping so that its left edge lands under the
        // mouse.
        miHDragOffset = APos.x() - thumb;
        return;
    }
    if (APos.x() >= thumb + kHThumbWidth) {
        // Forward by the columns that are visible.
        int visible = 0, x = 0;
        for (int c = 0; c < miFixedCols; ++c) x += mCols[c].miWidth;
        // Only columns that fit completely after the fixed ones are counted as visible.
        for (int c = miLeftCol; c < mCols.size() && x + mCols[c].miWidth <= mGrid->width(); ++c) {
            x += mCols[c].miWidth;
            ++visible;
        }
        // The left column moves forward by at least one column and never past the last column.
        SetLeftCol(std::min(int(mCols.size()) - 1, miLeftCol + std::max(1, visible)));
    } else {
        // Back column by column while the columns passed fit on a screen.
        int left = miLeftCol, passed = 0;
        // For example, with a capacity of 500 and 200-pixel columns, paging back passes two
        // columns (200, then 400), and stops before a third because 600 is not below 500.
        while (left - 1 >= miFixedCols && passed + mCols[left - 1].miWidth < miGridColCapa) {
            passed += mCols[left - 1].miWidth;
            --left;
        }
        SetLeftCol(left);
    }
}
