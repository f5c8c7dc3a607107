/*
 * Shows fired alert notices in a non-modal, always-on-top list with three columns and a clear
 * button placed in the title strip. mUpdateDate keeps its own copy of the notices, rebuilds the
 * rows and scrolls so the newest notices are visible. showEvent moves the window to the stored
 * place and refills the list from that copy. Keys and the wheel step the selection through
 * mMoveSelection, which scrolls just enough to keep the selection visible. Enter and double-click
 * pass the selected notice to mOnOpen.
 */
#include "alerts/forms/PreAltHintForm.h"

#include "lists/widgets/QxListView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr uint32_t kTextColor = 0xFF39424F;
constexpr int kRowHeight = 22;
constexpr int kTitleHeight = 24;

// Builds one cell with the shared text colour. Title and rows use the same widths (25, 35, 45) so
// their columns line up.
TSubItem cell(const QString& AText, int AWidth, TStringAlignment AAlign)
{
    TSubItem s;
    s.mstrText = AText;
    s.miWidth = AWidth;
    s.mAlign = AAlign;
    s.mColor = kTextColor;
    return s;
}

}  // namespace

TPreAltHintForm::TPreAltHintForm(QWidget* AOwner, const QString& ACaption) : TQxBaseDialogForm(AOwner, ACaption)
{
    SetCaption(ACaption);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    setClientSize(460, 319);
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    mList = new TQxListView(pnlCenter);
    mList->SetBackColor(Qt::white);
    mList->SetListRowHeight(kRowHeight);
    mList->SetShowScrollbar(true);
    TTitleContent title;
    title.mBackColor = 0xFFF2F2F2;
    title.mBorderColor = 0xFFFE9600;
    title.miSubItemCount = 3;
    title.mSubItems = {cell(QStringLiteral("时间"), 25, saNear), cell(QStringLiteral("股票"), 35, saCenter),
                       cell(QStringLiteral("预警内容"), 45, saNear)};
    mList->mSetTitleItem(true, kTitleHeight, title);
    connect(mList, &TQxListView::mPaintBoxDbClick, this, &TPreAltHintForm::mOnSelectClick);
    v->addWidget(mList, 1);

    // The clear button sits in the title strip beside the close button.
    btnClear = new QPushButton(QStringLiteral("清空"), pnlTop);
    btnClear->setFixedSize(48, 22);
    btnClear->setAutoDefault(false);
    btnClear->setFocusPolicy(Qt::NoFocus);
    // The button is inserted before the strip's last item. If the top panel has no horizontal
    // layout, the button is created but never placed.
    if (auto* strip = qobject_cast<QHBoxLayout*>(pnlTop->layout())) strip->insertWidget(strip->count() - 1, btnClear);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // Without mOnClear, clearing only empties this window's own copy; the owner's notice list
        // stays as it is.
        if (mOnClear) mOnClear();
        else mUpdateDate({});
    });
    setFocusPolicy(Qt::StrongFocus);
}

void TPreAltHintForm::mUpdateDate(const QList<TPreAlertNotice>& ANotices)
{
    FNotices = ANotices;
    QList<TItemContent> rows;
    rows.reserve(ANotices.size());
    for (const TPreAlertNotice& n : ANotices) {
        TItemContent r;
        r.miSubItemCount = 3;
        r.mSubItems = {cell(n.mstrTime, 25, saNear), cell(n.mstrName, 35, saCenter), cell(n.mstrContent, 45, saNear)};
        rows.append(r);
    }
    mList->mSetListItems(rows);
    mKeepNewestInView();
}

void TPreAltHintForm::mKeepNewestInView()
{
    // Rows that fit are known once the list has its size.
    const int fit = mList->ListRowCount();
    // Puts the first visible row where the last fit rows show. For example, 30 items with 12
    // fitting gives first row 18; fewer items than fit gives 0. With no size yet (fit 0) it only
    // redraws, and the refill on show repeats this.
    if (fit > 0) mList->SetCurrentRowIndex(std::max(0, mList->ItemCount() - fit));
    mList->mDrawListItems();
}

void TPreAltHintForm::mPlaceAt(const QPoint& ATopLeft)
{
    FPlace = ATopLeft;
    move(ATopLeft);
}

void TPreAltHintForm::showEvent(QShowEvent* e)
{
    TQxBaseDialogForm::showEvent(e);
    if (FPlace) move(*FPlace);
    // Showing always refills the list.
    mUpdateDate(FNotices);
}

void TPreAltHintForm::mMoveSelection(int ADelta)
{
    const int count = mList->ItemCount();
    if (count == 0 || ADelta == 0) return;
    const int first = mList->CurrentRowIndex();
    const int fit = std::max(1, mList->ListRowCount());
    int sel = mList->SelectedIndex();
    // With no selection, Down starts one row above the first visible row and Up starts just past
    // the last visible row. Either way, the first step lands on the edge of the view. For example,
    // first row 5, fit 10, 30 items: Down selects 5 and Up selects 14.
    if (sel < 0) sel = ADelta > 0 ? first - 1 : std::min(count, first + fit);
    const int next = sel + ADelta;
    // The selection stops at either end; it does not wrap.
    if (next < 0 || next >= count) return;
    mList->SetSelectedIndex(next);
    // Scrolls so the new row becomes the last visible one. For example, next 15 with first 5 and
    // fit 10 moves the first row to 6.
    if (next >= first + fit) mList->SetCurrentRowIndex(next - fit + 1);
    else if (next < first) mList->SetCurrentRowIndex(next);
    mList->mDrawListItems();
}

void TPreAltHintForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Down) return mMoveSelection(1);
    if (e->key() == Qt::Key_Up) return mMoveSelection(-1);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return mOnSelectClick();
    TQxBaseDialogForm::keyPressEvent(e);
}

void TPreAltHintForm::wheelEvent(QWheelEvent* e)
{
    // One notch is 120 units, so smaller deltas truncate to zero and move nothing. Turning away
    // from the user (positive) moves the selection up.
    const int notches = e->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(notches); ++i) mMoveSelection(notches > 0 ? -1 : 1);
    e->accept();
}

void TPreAltHintForm::closeEvent(QCloseEvent* e)
{
    hide();
    // Ignoring the close keeps the window and its notices alive, so the owner can show it again.
    e->ignore();
}

void TPreAltHintForm::mOnSelectClick()
{
    const int sel = mList->SelectedIndex();
    // The row index is checked against the stored copy, since the list rows were built from it in
    // the same order.
    if (sel < 0 || sel >= FNotices.size() || !mOnOpen) return;
    mOnOpen(FNotices[sel]);
}
