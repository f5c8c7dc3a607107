// Menus of the price list: the class tabs and their set menus, the context
// menu of a row (open, classes and plates, marks, watch-list groups) and the
// column menu of the header.
#include "lists/pages/PriceListFrame.h"

#include "lists/pages/PriceListSurfaces.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"
#include "watchlists/WatchMember.h"

#include <QDate>
#include <QGridLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

using namespace plpage;
using namespace plview;

// ---------------------------------------------------------------------------
// Class tabs and the tab strip

void TPriceListFrame::mCreateClassTabs()
{
    // Only the normal price list gets class tabs. Each non-empty entry of the registry's tab list
    // becomes a tab that opens its first set. The tab is labelled with that set's name or, if the
    // set is missing, with the entry's own name, and entries with more than one set get a menu.
    mClassTabs.clear();
    TDataService* ds = DataService();
    if (mePLType != pltNormal || !ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    for (int i = 0; i < reg.FPLTabs.size(); ++i) {
        const QList<int>& sets = reg.FPLTabs[i];
        if (sets.isEmpty()) continue;
        TClassTab t;
        t.miEntry = i;
        t.miSetIndex = sets.first();
        const TCommSetRec* set = reg.mGetCommSet(t.miSetIndex);
        t.mLabel = set ? set->mstrName : reg.FPLTabNames.value(i);
        t.mbHasMenu = sets.size() > 1;
        mClassTabs.append(t);
    }
    layoutStrip();
    mStrip->update();
}

void TPriceListFrame::mClassTabClick(int ATab)
{
    if (ATab < 0 || ATab >= mClassTabs.size() || ATab == miTabIndex) return;
    // Out-of-range tabs and the tab already shown are ignored; otherwise the tab's first set is
    // opened in unsorted order.
    mSetList(mClassTabs[ATab].miSetIndex, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    // On this page kind a delayed call 130 ms after the switch sets the left column, choosing 30
    // or 3 by FExistsBaseCapitalField.
    if (FCurCt == ctBaseCaptical)
        QTimer::singleShot(130, this, [this] { SetLeftCol(FExistsBaseCapitalField ? 30 : 3); });
}

void TPriceListFrame::showTabMenu(int ATab, const QPoint& AGlobal)
{
    TDataService* ds = DataService();
    if (!ds || ATab < 0 || ATab >= mClassTabs.size()) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    const int entry = mClassTabs[ATab].miEntry;
    if (entry < 0 || entry >= reg.FPLTabs.size()) return;
    // The sets of the tab's entry, a new column every 20 of them.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TabSetMenu"));
    // The menu deletes itself on close, taking its panel and buttons with it, so the menu that
    // each call creates does not pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* panel = new QWidget(menu);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    int n = 0;
    for (int set : reg.FPLTabs[entry]) {
        const TCommSetRec* rec = reg.mGetCommSet(set);
        if (!rec) continue;
        auto* b = new QToolButton(panel);
        b->setText(rec->mstrName);
        b->setAutoRaise(true);
        b->setCheckable(true);
        // Only the set now shown, on the tab now shown, is checked.
        b->setChecked(ATab == miTabIndex && set == miSetIndex);
        // The tag packs the set index into the low 24 bits and the entry above them, since
        // 16777216 is 2^24.
        b->setProperty("tag", set + entry * 16777216);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // n % per-column gives the row and n / per-column gives the column, so the sets fill one
        // column before starting the next.
        grid->addWidget(b, n % kSetsPerMenuColumn, n / kSetsPerMenuColumn);
        ++n;
        connect(b, &QToolButton::clicked, this, [this, menu, set, entry, ATab] {
            menu->close();
            // Clicking the set already shown only closes the menu.
            if (ATab == miTabIndex && set == miSetIndex) return;
            mSetList(set, fidXH, stNoSort, 0, entry, 0xFFFF, true);
            if (FCurCt == ctBaseCaptical)
                QTimer::singleShot(130, this, [this] { SetLeftCol(FExistsBaseCapitalField ? 30 : 3); });
        });
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    menu->popup(AGlobal);
}

// ---------------------------------------------------------------------------
// Menus

void TPriceListFrame::mCheckSetMenus()
{
    if (mePLType != pltNormal && mePLType != pltZXG) return;
    auto tick = [this](QMenu* m, bool skipFirst) {
        if (!m) return;
        const QList<QAction*> actions = m->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (skipFirst && i == 0) continue;
            const int id = actions[i]->data().toInt();
            // Bits 12–23 of an action's id hold its set index; for example, id 0x005000 is checked
            // while set 5 is shown.
            bool on = ((id >> 12) & 0xFFF) == miSetIndex;
            // In the plate menu an id whose top byte is 7 is checked only on the watch-list page
            // while set 0 is shown, overriding the set-index test.
            if (skipFirst && (uint32_t(id) >> 24) == 7) on = meType == ctZXG && miSetIndex == 0;
            actions[i]->setChecked(on);
        }
    };
    tick(mClsMenu, false);
    tick(mPlkMenu, true);
}

void TPriceListFrame::showContextMenu(const QPoint& AGlobal)
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    // The previous popup is freed first. mClsMenu and mPlkMenu then point into the new one, which
    // mCheckSetMenus reads once both are filled.
    delete mPopMenu;
    mPopMenu = new QMenu(this);
    // miSelectRow is a grid row, so subtracting 1 for the header gives the data index.
    mPopMenu->addAction(QStringLiteral("打开"), this, [this] { mOpenChart(ctKLine, miSelectRow - 1); });
    mPopMenu->addAction(QStringLiteral("F10"), this, [this] { mOpenChart(ctF10, miSelectRow - 1); });
    mClsMenu = mPopMenu->addMenu(QStringLiteral("分类股票"));
    mPlkMenu = mPopMenu->addMenu(QStringLiteral("板块组合"));
    for (const TClsRightMnuRec& rec : ds->FCRMItemList()) {
        // Items of type 0 go to the class menu and all others to the plate menu; the id stored as
        // data is what mCheckSetMenus tests.
        QAction* a = (rec.byType == 0 ? mClsMenu : mPlkMenu)->addAction(rec.strName);
        a->setData(rec.iID);
        a->setCheckable(true);
        const int id = rec.iID;
        connect(a, &QAction::triggered, this, [this, id] {
            if (mOnCmdExec) mOnCmdExec(id);
        });
    }
    mCheckSetMenus();
    QAction* mark = mPopMenu->addAction(QStringLiteral("股票标记"), this, [this] {
        // The row is marked for repaint only when the dialog reports true; the grid is updated
        // either way.
        if (mCommodity && mOnMarkDialog && mOnMarkDialog(mCommodity))
            markRowDirty(miSelectRow);
        mGrid->update();
    });
    mark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mAddZXMenu = mPopMenu->addMenu(QStringLiteral("加入自选"));
    const QString code = mCommodity->mstrFullCode();
    bool held = false;
    const QList<TCusPlank>& groups = ds->FZXGs();
    for (int g = 0; g < groups.size(); ++g) {
        QAction* a = mAddZXMenu->addAction(groups[g].mstrName);
        if (g == 0) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
        // A group is checked when any of its members has the selected security's full code; held
        // records whether any group does.
        const bool in = std::any_of(groups[g].mMembers.begin(), groups[g].mMembers.end(),
                                    [&](const TZXMember& m) { return m.mstrCode == code; });
        held = held || in;
        a->setCheckable(true);
        a->setChecked(in);
        connect(a, &QAction::triggered, this, [this, g] { addToGroup(g); });
    }
    mDelZXAction = mPopMenu->addAction(QStringLiteral("删除自选"), this, [this] { removeFromGroups(); });
    const bool zxPage = meType == ctZXG;
    // On the watch-list page adding is disabled and removing is always enabled; elsewhere removing
    // needs some group to hold the security.
    mAddZXMenu->setEnabled(!zxPage);
    mDelZXAction->setEnabled(zxPage || held);
    mPopMenu->popup(AGlobal);
}

void TPriceListFrame::addToGroup(int AGroup)
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity || AGroup < 0 || AGroup >= ds->FZXGs().size()) return;
    // Held already: the group stays as it is.
    ds->mAddToZXGroup(ds->FZXGs()[AGroup].miID, NewWatchMember(*mCommodity));
    refreshZXGCodes();
    markRowDirty(miSelectRow);
    mGrid->update();
}

void TPriceListFrame::removeFromGroups()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    // The security is removed by its full code, not by a watch-member record as when adding.
    ds->mRemoveFromZXGroups(mCommodity->mstrFullCode());
    refreshZXGCodes();
    markRowDirty(miSelectRow);
    mGrid->update();
}

void TPriceListFrame::showColumnMenu(int ACol)
{
    TDataService* ds = DataService();
    // Only a column that shows a field opens the menu.
    if (!ds || !FieldOfColumn(mCols, ACol)) return;
    // The column is remembered because the actions run later; each action checks again that it
    // still shows a field before changing the layout.
    miRightClickCol = ACol;
    delete mColMenu;
    mColMenu = new QMenu(this);
    mColMenu->setStyleSheet(QStringLiteral("QMenu{background:#E7E7E7;font-family:\"%1\";}"
                                           "QMenu::item:selected{border:1px solid #009BD4;}")
                                .arg(qxfont::face(QStringLiteral("宋体"))));
    const int lft = meListFieldsType;
    mColMenu->addAction(QStringLiteral("恢复默认"), this, [this, ds, lft] {
        // Every change goes to the field layout of this list's kind and is followed by
        // mSetGridCols to rebuild the columns.
        ds->mDocs().mPLBackToDefault(lft);
        mSetGridCols();
    });
    QMenu* basic = mColMenu->addMenu(QStringLiteral("基本行情"));
    QMenu* capital = mColMenu->addMenu(QStringLiteral("股本数据"));
    QMenu* finance = mColMenu->addMenu(QStringLiteral("财务数据"));
    QMenu* future = mColMenu->addMenu(QStringLiteral("期货"));
    for (const TField& f : ds->mDocs().FPLFieldSets.GetPLFields()) {
        QMenu* into = basic;
        switch (f.meType) {
        case ftCapital: into = capital; break;
        case ftFinance: into = finance; break;
        case ftFuture: into = future; break;
        // Plate-index fields are left out; fields of any type not listed here go to the basic
        // menu.
        case ftPlateIdx: into = nullptr; break;
        default: break;
        }
        if (!into) continue;
        const int id = int(f.meID);
        into->addAction(f.mstrName, this, [this, ds, lft, id] {
            if (!FieldOfColumn(mCols, miRightClickCol)) return;
            // Replaces the field of the right-clicked column with the chosen one.
            ds->mDocs().mPLReplaceField(lft, miRightClickCol, id);
            mSetGridCols();
        });
    }
    mColMenu->addAction(QStringLiteral("插入表项"), this, [this, ds, lft] {
        if (!FieldOfColumn(mCols, miRightClickCol)) return;
        ds->mDocs().mPLInsertField(lft, miRightClickCol);
        mSetGridCols();
    });
    mColMenu->addAction(QStringLiteral("删除表项"), this, [this, ds, lft] {
        if (!FieldOfColumn(mCols, miRightClickCol)) return;
        ds->mDocs().mPLDeleteField(lft, miRightClickCol);
        mSetGridCols();
    });
    const QRect r = CellRect(ACol, 0);
    // Opens just below the header at the clicked column's left edge, mapped from grid to screen
    // coordinates.
    mColMenu->popup(mGrid->mapToGlobal(QPoint(r.left(), HeaderHeight())));
}
