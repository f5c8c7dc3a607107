// The stock information panel's buttons: mark, price alert and watch list.
#include "panels/info/StockInfoFrame.h"

#include "alerts/forms/PreAltSetForm.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/forms/MarkForm.h"
#include "watchlists/forms/PlankNameForm.h"

#include <QDate>
#include <QMenu>

using namespace stkinfo;

void TStockInfoFrame::mClickMark()
{
    if (!mCommodity) return;
    auto* f = new TMarkForm(window(), QStringLiteral("%1  %2").arg(mCommodity->mstrName(), mCommodity->mstrCode()));
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setCommodity(mCommodity);
    const QPoint at = mapToGlobal(FMarkRect.bottomLeft());
    f->move(std::max(0, at.x() - f->width()), at.y());
    f->open();
}

void TStockInfoFrame::mClickAlert()
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    // The dialog's caller refuses a new alert beyond the limit and keeps the
    // ones set editable.
    EditPreAlert(window(), *ds, mCommodity, true);
}

void TStockInfoFrame::mUpdateZXState()
{
    TDataService* ds = DataService();
    FZXRemove = ds && mCommodity && !GroupsHolding(ds->FZXGs(), mCommodity->mstrFullCode()).isEmpty();
}

void TStockInfoFrame::mClickZX()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    mUpdateZXState();
    if (FZXRemove) {
        mRemoveFromWatchLists();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<TCusPlank>& groups = ds->FZXGs();
    for (int i = 0; i < groups.size(); ++i) {
        const int id = groups[i].miID;
        menu->addAction(groups[i].mstrName, this, [this, id] { mAddToWatchList(id); });
    }
    if (groups.isEmpty()) {
        delete menu;
        return;
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("添加组合"), this, [this] { mAddToNewGroup(); });
    menu->popup(mapToGlobal(FZXRect.bottomLeft()));
}

bool TStockInfoFrame::mAddToWatchList(int AGroupID)
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity || ds->mFindZXG(AGroupID) < 0) return false;
    // Held already: nothing changes; a full cloud group refuses with a hint.
    ds->mAddToZXGroup(AGroupID, NewWatchMember(*mCommodity));
    mUpdateZXState();
    mDraw();
    return true;
}

bool TStockInfoFrame::mAddToNewGroup()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return false;
    const QString name = zxforms::AskGroupName(window(), QStringLiteral("新增板块"), ds->FZXGs(), -1);
    if (name.isEmpty()) return false;
    const int idx = ds->mAddZXG(name);
    return mAddToWatchList(ds->FZXGs()[idx].miID);
}

void TStockInfoFrame::mRemoveFromWatchLists()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    // Every group that held the security is changed (and uploaded when it is
    // a cloud group), so that the next download does not bring it back.
    ds->mRemoveFromZXGroups(mCommodity->mstrFullCode());
    mUpdateZXState();
    mDraw();
}

void TStockInfoFrame::mDoQuickAction(int AAction)
{
    TDataService* ds = DataService();
    // The charts' "加入自选" adds to the first group (their menus offer it
    // while that group lacks the security); "删除自选" removes from all.
    if (AAction == 0 && ds && !ds->FZXGs().isEmpty()) mAddToWatchList(ds->FZXGs().front().miID);
    else if (AAction == 1) mRemoveFromWatchLists();
    else if (AAction == 2) mClickMark();
    else mUpdateZXState();
}

void TStockInfoFrame::mAskZSOfferEvent()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    ds->mAskMktIndexOfUp(mCommodity->mwExcPre(), mCommodity->miExc(), meSortType != stAscend ? 1 : 0);
}
