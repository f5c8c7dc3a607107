// The screener's result list: the stocks of the current result as a quote
// table with a check box in the row-number column, sorted here. The page
// owns the list; this frame shows it and asks the quotes of the rows near
// the visible ones (at most 180), again whenever the view moves a screen.
#pragma once

#include "lists/pages/PriceListFrame.h"

class TConSelListFrame : public TPriceListFrame {
    Q_OBJECT
public:
    static constexpr int kMaxAsk = 180;

    explicit TConSelListFrame(QWidget* AOwner = nullptr);

    // Shows the list (a new list: no check marks), sorted when both sort
    // field and type are set, and asks the first rows' quotes.
    void mSetList(QList<TCommodity*>* CommList, TFieldID eSortField, TSortType eSortType);
    // Quotes of the asked rows arrived: re-sorted when a sort is active and
    // the rows near the view refreshed.
    void mDispConSelList() override;
    void mStopData() override;
    void mFillList(const QList<TCommodity*>& CommList) override;
    void mHeaderClick(int ACol) override;

    // The securities whose row is ticked, in row order.
    QList<TCommodity*> mCheckedComms() const;
    const QList<TCommodity*>* mCommList() const { return FCommList; }
    // The codes the last quote request named (tests).
    const QStringList& mAskedCodes() const { return FAsked; }

protected:
    void mTopMoved() override;

private:
    void sortList();
    void askFrom(int AStartRow, int ACount);
    void placeRows(bool AClearChecks);

    QList<TCommodity*>* FCommList = nullptr;
    QStringList FAsked;
};
