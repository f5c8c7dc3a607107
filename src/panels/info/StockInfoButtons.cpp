// The stock information panel's buttons: mark, price alert and watch list.
#include "panels/info/StockInfoFrame.h"

#include "alerts/forms/PreAltSetForm.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/forms/MarkForm.h"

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
    menu->popup(mapToGlobal(FZXRect.bottomLeft()));
}

bool TStockInfoFrame::mAddToWatchList(int AGroupID)
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return false;
    const int idx = ds->mFindZXG(AGroupID);
    if (idx < 0) return false;
    const TCusPlank& g = ds->FZXGs()[idx];
    const QString code = mCommodity->mstrFullCode();
    if (GroupsHolding({g}, code).isEmpty()) {
        const int today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
        ds->mAddZXGNode(g.mbCloud, g.miID, NewWatchMember(*mCommodity, today));
        const TCusPlank& after = ds->FZXGs()[idx];
        if (after.mbCloud && !ds->mUserInfo().strUserName.isEmpty()) ds->mAskUploadZX(after.mbyGroup);
    }
    mUpdateZXState();
    mDraw();
    return true;
}

void TStockInfoFrame::mRemoveFromWatchLists()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    const QString code = mCommodity->mstrFullCode();
    // Every group that held the security is changed; each changed cloud
    // group is uploaded, so that the next download does not bring it back.
    QList<uint8_t> cloud;
    QList<QPair<bool, int>> changed;
    for (int i : GroupsHolding(ds->FZXGs(), code)) {
        const TCusPlank& g = ds->FZXGs()[i];
        changed.append({g.mbCloud, g.miID});
        if (g.mbCloud) cloud.append(g.mbyGroup);
    }
    for (const auto& [isCloud, id] : changed) ds->mDelZXGNode(isCloud, id, code);
    if (!ds->mUserInfo().strUserName.isEmpty())
        for (uint8_t group : cloud) ds->mAskUploadZX(group);
    mUpdateZXState();
    mDraw();
}

void TStockInfoFrame::mDoQuickAction(int AAction)
{
    mUpdateZXState();
    if (AAction == 0 && !FZXRemove) mClickZX();
    else if (AAction == 1 && FZXRemove) mRemoveFromWatchLists();
    else if (AAction == 2) mClickMark();
}

void TStockInfoFrame::mAskZSOfferEvent()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    ds->mAskMktIndexOfUp(mCommodity->mwExcPre(), mCommodity->miExc(), meSortType != stAscend ? 1 : 0);
}
