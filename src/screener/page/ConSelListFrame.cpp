/*
 * Shows the screener's results in a price list frame. It holds a pointer to an outside list of
 * securities, sorts that list in place and fills the grid from it. It asks the data service for
 * quotes only for rows near the visible part. mSetList takes a new result and clears the checks,
 * while header clicks and mDispConSelList re-sort and re-place rows with the checks kept.
 * mTopMoved asks for a new window of rows once the view has moved by a screen.
 */
#include "screener/page/ConSelListFrame.h"

#include "lists/CommComparer.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <algorithm>

TConSelListFrame::TConSelListFrame(QWidget* AOwner) : TPriceListFrame(AOwner, pltConSel)
{
    meType = ctConSelList;
    meListFieldsType = lftStock;
}

void TConSelListFrame::sortList()
{
    // The row-number column fidXH is never sorted on; the stable sort keeps the earlier order for
    // equal keys.
    if (!FCommList || meSortType == stNoSort || meSortField == fidXH) return;
    const TCommComparer cmp(meSortField, meSortType);
    std::stable_sort(FCommList->begin(), FCommList->end(),
                     [&](const TCommodity* a, const TCommodity* b) { return cmp.Compare(a, b) < 0; });
}

void TConSelListFrame::askFrom(int AStartRow, int ACount)
{
    TDataService* ds = DataService();
    if (!ds || !FCommList || ACount <= 0) return;
    FAsked.clear();
    // Rows are 1-based. The request stops at the end of the list or after ACount codes, and it
    // replaces the previous FAsked.
    const int start = std::max(1, AStartRow);
    for (int i = start - 1; i < FCommList->size() && FAsked.size() < ACount; ++i)
        FAsked.append(FCommList->at(i)->mstrFullCode());
    if (!FAsked.isEmpty()) ds->mAskCommList(FAsked, utTJXG);
}

void TConSelListFrame::placeRows(bool AClearChecks)
{
    const QList<TCommodity*> rows = FCommList ? *FCommList : QList<TCommodity*>{};
    if (AClearChecks)
        for (TCommodity* c : rows) c->setChecked(false);
    mPlaceRows(rows);
    // The current security keeps its row if it is still listed; otherwise row 1 is selected.
    int sel = mCommodity ? int(rows.indexOf(mCommodity)) + 1 : 0;
    if (sel <= 0) sel = 1;
    miSelectRow = 0;
    if (rows.isEmpty()) {
        mAssignCommodity(nullptr);
    } else {
        SelectRow(sel);
    }
}

void TConSelListFrame::mFillList(const QList<TCommodity*>& CommList)
{
    TPriceListFrame::mFillList(CommList);
    placeRows(true);
    // Centres the selection: with row 40 selected, 20 rows visible and 100 rows, the top row is
    // clamp(30, 1, 80) = 30.
    const int top = std::clamp(miSelectRow - miGridRowCapa / 2, 1, std::max(1, RowCount() - miGridRowCapa));
    SetTopRow(top);
    mLights.Clear();
}

void TConSelListFrame::mSetList(QList<TCommodity*>* CommList, TFieldID eSortField, TSortType eSortType)
{
    FCommList = CommList;
    meListFieldsType = lftStock;
    setSortMarker(eSortField, eSortType);
    meSortField = eSortField;
    meSortType = eSortType;
    sortList();
    mFillList(FCommList ? *FCommList : QList<TCommodity*>{});
    const int count = FCommList ? int(FCommList->size()) : 0;
    // The first request covers up to two screens, capped by the list size and kMaxAsk.
    askFrom(1, std::min({2 * miGridRowCapa, count, kMaxAsk}));
    miReqTopRow = 1;
    mLights.Clear();
}

void TConSelListFrame::mDispConSelList()
{
    if (!FCommList) return;
    sortList();
    placeRows(false);
}

void TConSelListFrame::mHeaderClick(int ACol)
{
    const TField* f = FieldOfColumn(Columns(), ACol);
    if (!f || ACol <= 0) return;
    // Column 0 and the row-number, DeLei and PreAlert fields cannot be sorted.
    if (f->meID == fidXH || f->meID == fidDeLei || f->meID == fidPreAlert) return;
    const TSortType next = plpage::NextSortType(meSortType, ACol == miSortCol);
    setSortMarker(f->meID, next);
    meSortField = f->meID;
    meSortType = next;
    sortList();
    placeRows(false);
    SetTopRow(1);
}

void TConSelListFrame::mTopMoved()
{
    if (!FCommList || !plpage::MovedAScreen(TopRow(), miReqTopRow, miGridRowCapa)) return;
    miReqTopRow = TopRow();
    const int start = std::max(1, TopRow() - miGridRowCapa);
    // Starts one screen above the top row: with top 41 and 20 visible rows it asks from row 21 for
    // up to 60 rows, limited by kMaxAsk and the rows left.
    askFrom(start, std::min({3 * miGridRowCapa, kMaxAsk, int(FCommList->size()) - start + 1}));
}

void TConSelListFrame::mStopData()
{
    // Cancels only the dynamic-info push.
    if (TDataService* ds = DataService()) ds->mAskCancelPush({wire::cmdDynaInfo});
}

QList<TCommodity*> TConSelListFrame::mCheckedComms() const
{
    QList<TCommodity*> out;
    if (!FCommList) return out;
    for (TCommodity* c : *FCommList)
        if (c && c->Checked()) out.append(c);
    return out;
}
