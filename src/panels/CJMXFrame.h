// The trade-detail page: every trade of the day in three columns, page by
// page, with the stock information panel at the right. It opens on the
// last page and follows new trades while the last page is shown; Up and
// Down move a selection row by row and turn the pages, the wheel does the
// same after a click on the trades (after a click on the panel it steps
// through the securities of the list the user came from).
//
//     auto* page = TQxBaseFrame::mMake<TCJMXFrame>(owner);   // page type ctCJMX
#pragma once

#include "lists/widgets/QxListView.h"
#include "shell/frames/QxBaseFrame.h"

#include <array>

class QLabel;

class TCJMXFrame : public TCommFrame {
    Q_OBJECT
public:
    explicit TCJMXFrame(QWidget* AOwner = nullptr);
    ~TCJMXFrame() override;

    void mInitDefaults() override;
    void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                  TSortType eSortType, int iPeriod) override;
    void mDispCJMX(TCommodity* ACommodity) override;
    void mMouseWheel(int WheelDelta) override;
    void mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& P) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;

    // Moves the selection ARows rows (negative: up), turning pages as needed.
    void mMoveSelection(int ARows);

    // --- state ---------------------------------------------------------------------------
    std::array<TQxListView*, 3> mListViews{};
    std::array<QList<TItemContent>, 3> mItemLists;
    int mPerGroupItemCount = 1;     // rows per column
    int mShowedGroupIndex = -1;     // page shown (three columns a page)
    int mShowedItemIndex = 0;       // first trade of the page
    int mShowedItemCount = 0;       // trades on the page
    bool mbLastShowed = true;       // the last page is shown and follows new trades
    int FClickPosition = 0;         // last click: 0 the trades, 1 the panel

    QLabel* lblTitle = nullptr;
    QWidget* mTradeArea = nullptr;

    int PageSize() const { return mPerGroupItemCount * int(mListViews.size()); }
    // Column and row of the selection, -1 when nothing is selected.
    int SelectedColumn() const;
    int SelectedRow() const;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void mLayoutLists();
    void mShowTrades();
    void mSelectCell(int AColumn, int ARow);
    void mClearSelection();
    void mStepUp();
    void mStepDown();
};
