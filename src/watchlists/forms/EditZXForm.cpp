/*
 * Builds the group tree, the member tree, a search box with a floating match list and the command
 * buttons, and routes every command through FSession, which marks changes directly in the data
 * service's groups. After each change the trees are refilled from the session's visible groups and
 * members. Group items carry their store index in Qt::UserRole, so a tree row maps back to the
 * store even when deleted groups are hidden. Closing goes through done() once, guarded by FClosed:
 * accepting applies the session's outcome through the data service, anything else cancels. The
 * destructor cancels if done() never ran.
 */
#include "watchlists/forms/EditZXForm.h"

#include "model/Commodity.h"
#include "model/CommandManager.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"
#include "shell/frames/ShellServices.h"
#include "watchlists/WatchMember.h"
#include "watchlists/forms/PlankNameForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Caps the match list at this many distinct securities; onSearchChanged stops scanning once it is
// reached.
constexpr int kMatchRows = 7;
const char kErrorTitle[] = "错误提示";

// With auto-default off, a focused button does not become the dialog's default, so Return in the
// search box is left to eventFilter.
QPushButton* makeButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setFixedSize(80, 26);
    return b;
}
}  // namespace

// FSession holds a reference to ADS.FZXGs(), so every mark lands in the store's own groups; a null
// ACmdMgr falls back to the shell's command manager.
TEditZXForm::TEditZXForm(QWidget* AOwner, TDataService& ADS, const QString& ACaption, int AMode, int AGroupIndex,
                         TCommandManager* ACmdMgr)
    : TQxBaseDialogForm(AOwner, ACaption), FDS(ADS),
      FCmdMgr(ACmdMgr ? ACmdMgr : TShellServices::Get().mCommandManager), FSession(ADS.FZXGs())
{
    SetCaption(ACaption);
    setClientSize(620, 470);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    const QFont font = qxfont::pixelFont(QStringLiteral("宋体"), 12);
    pnlCenter->setFont(font);

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);

    auto* top = new QHBoxLayout;
    lblTitle = new QLabel(QStringLiteral("编辑自选（请直接输入品种/简称）"), pnlCenter);
    top->addWidget(lblTitle, 1);
    edtSearch = new QLineEdit(pnlCenter);
    edtSearch->setPlaceholderText(QStringLiteral("请输入代码/拼音"));
    edtSearch->setFixedWidth(220);
    top->addWidget(edtSearch);
    v->addLayout(top);

    auto* mid = new QHBoxLayout;
    mid->setSpacing(8);
    tvGroups = new QTreeWidget(pnlCenter);
    tvGroups->setHeaderHidden(true);
    tvGroups->setRootIsDecorated(false);
    tvGroups->setFixedWidth(160);
    mid->addWidget(tvGroups);
    lvMembers = new QTreeWidget(pnlCenter);
    lvMembers->setColumnCount(2);
    lvMembers->setHeaderHidden(true);
    lvMembers->setRootIsDecorated(false);
    lvMembers->header()->setStretchLastSection(true);
    lvMembers->setColumnWidth(0, 150);
    mid->addWidget(lvMembers, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    btnAddZX = makeButton(QStringLiteral("添加自选"), pnlCenter);
    btnUp = makeButton(QStringLiteral("上移"), pnlCenter);
    btnDown = makeButton(QStringLiteral("下移"), pnlCenter);
    btnDelete = makeButton(QStringLiteral("删除"), pnlCenter);
    btnClear = makeButton(QStringLiteral("清空"), pnlCenter);
    btnNewGroup = makeButton(QStringLiteral("新增板块"), pnlCenter);
    btnRename = makeButton(QStringLiteral("板块更名"), pnlCenter);
    btnDelGroup = makeButton(QStringLiteral("删除板块"), pnlCenter);
    for (QPushButton* b : {btnAddZX, btnUp, btnDown, btnDelete, btnClear}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {btnNewGroup, btnRename, btnDelGroup}) buttons->addWidget(b);
    mid->addLayout(buttons);
    v->addLayout(mid, 1);
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));

    // The matches float below the search box, over the lists.
    lstMatch = new QListWidget(pnlCenter);
    lstMatch->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    lstMatch->setFocusPolicy(Qt::NoFocus);
    lstMatch->hide();

    // Runs only for selections made by the user, because fillGroups blocks this tree's signals
    // while rebuilding and calls selectGroup itself.
    connect(tvGroups, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        if (!cur) return;
        FSession.selectGroup(cur->data(0, Qt::UserRole).toInt());
        fillMembers(0);
    });
    // The add button only moves focus to the search box; a security is added through takeMatch.
    connect(btnAddZX, &QPushButton::clicked, this, [this] { edtSearch->setFocus(); });
    connect(btnUp, &QPushButton::clicked, this, &TEditZXForm::mMoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TEditZXForm::mMoveDown);
    connect(btnDelete, &QPushButton::clicked, this, &TEditZXForm::mDeleteMember);
    connect(btnClear, &QPushButton::clicked, this, &TEditZXForm::mClearMembers);
    connect(btnNewGroup, &QPushButton::clicked, this, &TEditZXForm::mNewGroup);
    connect(btnRename, &QPushButton::clicked, this, &TEditZXForm::mRenameGroup);
    connect(btnDelGroup, &QPushButton::clicked, this, &TEditZXForm::mDeleteGroup);
    // OK and Cancel go through QDialog::accept and reject, which reach done(), where the changes
    // are applied or rolled back.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtSearch, &QLineEdit::textChanged, this, &TEditZXForm::onSearchChanged);
    connect(lstMatch, &QListWidget::itemDoubleClicked, this, [this] { takeMatch(); });
    // Lets eventFilter handle Return, Up, Down and Escape before the line edit sees them.
    edtSearch->installEventFilter(this);

    // Clamps the requested group into the store's range, e.g. 3 groups and AGroupIndex 5 give 2;
    // with no groups, max(0, -1) gives 0.
    fillGroups(std::clamp(AGroupIndex, 0, std::max(0, int(FDS.FZXGs().size()) - 1)));
    // The zero timer defers the prompt until exec() runs the event loop. An unchanged group count
    // means the name step produced no group, and the reject is also deferred so it happens inside
    // the running loop.
    if (AMode == 1)
        QTimer::singleShot(0, this, [this] {
            const int before = int(FDS.FZXGs().size());
            mNewGroup();
            // Cancelling the name step cancels the whole dialog.
            if (int(FDS.FZXGs().size()) == before) QTimer::singleShot(0, this, &QDialog::reject);
        });
}

TEditZXForm::~TEditZXForm()
{
    // Destroyed without being closed: nothing of the marks may stay behind.
    if (!FClosed) FSession.cancel();
}

// Returns the store index held in the item, not the tree row; the two differ once a group before
// it is marked deleted.
int TEditZXForm::mCurGroup() const
{
    const QTreeWidgetItem* it = tvGroups->currentItem();
    return it ? it->data(0, Qt::UserRole).toInt() : -1;
}

void TEditZXForm::mSelectGroup(int AGroup) { fillGroups(AGroup); }

// visibleMembers returns positions in mMembers that skip members marked removed, so these codes
// line up row for row with lvMembers.
QStringList TEditZXForm::mShownCodes() const
{
    QStringList out;
    const int g = mCurGroup();
    if (g < 0) return out;
    for (int i : FSession.visibleMembers(g)) out.append(FDS.FZXGs()[g].mMembers[i].mstrCode);
    return out;
}

// The signal blocker keeps currentItemChanged from firing for each inserted item; selectGroup is
// then called once for the item finally chosen.
void TEditZXForm::fillGroups(int ASelect)
{
    const QSignalBlocker block(tvGroups);
    tvGroups->clear();
    QTreeWidgetItem* select = nullptr;
    const QList<int> shown = FSession.visibleGroups();
    for (int g : shown) {
        auto* it = new QTreeWidgetItem(tvGroups, {FDS.FZXGs()[g].mstrName});
        it->setData(0, Qt::UserRole, g);
        if (g == ASelect) select = it;
    }
    // With the groups in store order, the last shown index below ASelect wins, e.g. shown {0, 1,
    // 3} and ASelect 2 give 1. If none is below ASelect, the first shown group stays.
    if (!select && !shown.isEmpty()) {
        // The group before the one asked for (a deleted group's neighbour).
        int best = shown.front();
        for (int g : shown)
            if (g < ASelect) best = g;
        // Tree rows were added in the order of shown, so the group's position in shown is its row.
        select = tvGroups->topLevelItem(int(shown.indexOf(best)));
    }
    if (select) {
        tvGroups->setCurrentItem(select);
        FSession.selectGroup(select->data(0, Qt::UserRole).toInt());
    }
    fillMembers(0);
}

// Shows the registry's name, or the code itself when the registry does not know it. The selected
// row is clamped, e.g. 3 rows and ASelectRow 5 select row 2; -1 selects row 0.
void TEditZXForm::fillMembers(int ASelectRow)
{
    lvMembers->clear();
    const int g = mCurGroup();
    if (g < 0) return;
    const TSecurityRegistry& reg = FDS.mRegistry();
    for (const QString& code : mShownCodes()) {
        const TCommodity* c = reg.mGetCommByCode(code);
        new QTreeWidgetItem(lvMembers, {c ? c->mstrName() : code, code});
    }
    if (lvMembers->topLevelItemCount() > 0)
        lvMembers->setCurrentItem(lvMembers->topLevelItem(std::clamp(ASelectRow, 0, lvMembers->topLevelItemCount() - 1)));
}

// Passing -1 excludes no existing group from the name check, and an empty result means the prompt
// was abandoned. Set index -1 leaves the new group without a security set until apply() creates
// one.
void TEditZXForm::mNewGroup()
{
    const QString name = zxforms::AskGroupName(this, QStringLiteral("新增板块"), FDS.FZXGs(), -1);
    if (name.isEmpty()) return;
    // The group's security set is made when the dialog is accepted.
    fillGroups(FSession.addGroup(name, -1));
}

void TEditZXForm::mDeleteGroup()
{
    const int g = mCurGroup();
    if (g < 0) return;
    // Group 0 is refused here with a message before any confirmation is asked; the session refuses
    // it as well.
    if (g == 0) {
        qxdlg::ShowHint(this, QStringLiteral("“我的自选”板块不能删除。"), QString::fromUtf8(kErrorTitle));
        return;
    }
    const QString text = QStringLiteral("确定要删除“") + FDS.FZXGs()[g].mstrName + QStringLiteral("”吗？");
    if (!qxdlg::AskYesNo(this, text, QStringLiteral("确认删除"))) return;
    // Refilling with the now hidden index g makes fillGroups select the visible group before it.
    if (FSession.deleteGroup(g)) fillGroups(g);
}

void TEditZXForm::mRenameGroup()
{
    const int g = mCurGroup();
    if (g < 0) return;
    if (g == 0) {
        qxdlg::ShowHint(this, QStringLiteral("“我的自选”板块不能更名。"), QString::fromUtf8(kErrorTitle));
        return;
    }
    const QString name = zxforms::AskGroupName(this, QStringLiteral("板块更名"), FDS.FZXGs(), g);
    // An unchanged name returns early, so no rename mark is set.
    if (name.isEmpty() || name == FDS.FZXGs()[g].mstrName) return;
    // The item shows the name as the store holds it after renaming, not necessarily the text that
    // was typed.
    if (FSession.renameGroup(g, name)) tvGroups->currentItem()->setText(0, FDS.FZXGs()[g].mstrName);
}

// The duplicate check ignores case on the full code. The growth limit is asked with visible plus
// unknown members. The new member is selected at the old visible count, e.g. after 4 shown members
// it lands on row 4.
bool TEditZXForm::mAddCode(const QString& AFullCode)
{
    const int g = mCurGroup();
    const TCommodity* c = FDS.mRegistry().mGetCommByCode(AFullCode);
    if (g < 0 || !c) return false;
    const QStringList shown = mShownCodes();
    if (shown.contains(c->mstrFullCode(), Qt::CaseInsensitive)) return false;
    // A cloud group never holds more than one upload carries.
    const TCusPlank& grp = FDS.FZXGs()[g];
    if (FDS.mRefuseZXGrowth(grp, shown.size() + grp.mUnknownMembers.size())) return false;
    if (!FSession.addMember(g, NewWatchMember(*c))) return false;
    fillMembers(int(shown.size()));
    return true;
}

void TEditZXForm::mMoveUp()
{
    // With no current item the row is -1 and the session decides whether anything moves; on
    // success the selection follows the moved member.
    const int row = lvMembers->indexOfTopLevelItem(lvMembers->currentItem());
    if (FSession.moveUp(mCurGroup(), row)) fillMembers(row - 1);
}

void TEditZXForm::mMoveDown()
{
    const int row = lvMembers->indexOfTopLevelItem(lvMembers->currentItem());
    if (FSession.moveDown(mCurGroup(), row)) fillMembers(row + 1);
}

void TEditZXForm::mDeleteMember()
{
    const int row = lvMembers->indexOfTopLevelItem(lvMembers->currentItem());
    // Keeping the same row selects the member that moved up into it; when the last row was
    // removed, fillMembers clamps to the new last row.
    if (FSession.removeMember(mCurGroup(), row)) fillMembers(row);
}

void TEditZXForm::mClearMembers()
{
    const int g = mCurGroup();
    if (g < 0) return;
    FSession.clearMembers(g);
    fillMembers(0);
}

// --- the search box -----------------------------------------------------------------

void TEditZXForm::onSearchChanged(const QString& text)
{
    // Rebuilt on every edit. Only commodity entries the registry resolves are kept, deduplicated
    // by full code, and FMatchCodes stays parallel to the list rows.
    FMatchCodes.clear();
    lstMatch->clear();
    const QString input = text.trimmed();
    if (FCmdMgr && !input.isEmpty()) {
        FCmdMgr->mPrepareMatchData(input, TMatchType::mtSelectComm);
        for (int i = 0; i < FCmdMgr->miMatchNum() && FMatchCodes.size() < kMatchRows; ++i) {
            const TCmdIndex* x = FCmdMgr->mMatch(i);
            if (!x || !x->mpCmdItem || x->mpCmdItem->meCmdType != cdtCommodity) continue;
            const TCommodity* c = FDS.mRegistry().mGetCommByCode(x->mpCmdItem->mstrCode);
            if (!c || FMatchCodes.contains(c->mstrFullCode())) continue;
            FMatchCodes.append(c->mstrFullCode());
            lstMatch->addItem(KBWizRowText(QString(), c->mstrCode(), c->mstrName()));
        }
    }
    if (FMatchCodes.isEmpty()) {
        lstMatch->hide();
        return;
    }
    // Both widgets are children of pnlCenter, so the search box's geometry places the list right
    // below it. The height is rows times row height (at least 16) plus both frames, e.g. 3 rows of
    // 18 px with frame 1 give 56. raise() draws it over the trees.
    const QRect in = edtSearch->geometry();
    const int rowH = std::max(16, lstMatch->sizeHintForRow(0));
    lstMatch->setGeometry(in.left(), in.bottom() + 1, in.width(), rowH * int(FMatchCodes.size()) + 2 * lstMatch->frameWidth());
    lstMatch->setCurrentRow(0);
    lstMatch->show();
    lstMatch->raise();
}

// An empty or stale list returns early; otherwise the chosen code is added, and the list is
// cleared and hidden whether or not mAddCode succeeded.
void TEditZXForm::takeMatch()
{
    const int row = lstMatch->currentRow();
    if (row < 0 || row >= FMatchCodes.size()) return;
    const QString code = FMatchCodes[row];
    mAddCode(code);
    {
        // Blocking signals keeps clear() from re-running onSearchChanged and rebuilding the list
        // just emptied.
        const QSignalBlocker block(edtSearch);
        edtSearch->clear();
    }
    FMatchCodes.clear();
    lstMatch->clear();
    lstMatch->hide();
}

bool TEditZXForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return is always consumed, even with no visible list, in which case takeMatch does
        // nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeMatch();
            return true;
        }
        if (lstMatch->isVisible() && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            const int n = lstMatch->count();
            // Adding n - 1 modulo n steps back one row with wrap-around, e.g. n 3 and row 0 with
            // Up give row 2; Down from the last row gives 0.
            lstMatch->setCurrentRow((lstMatch->currentRow() + (key == Qt::Key_Down ? 1 : n - 1)) % n);
            return true;
        }
        // Escape is consumed only while the list shows; otherwise it passes on to the dialog.
        if (key == Qt::Key_Escape && lstMatch->isVisible()) {
            lstMatch->hide();
            return true;
        }
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}

// --- closing ------------------------------------------------------------------------

void TEditZXForm::apply()
{
    // accept() clears the marks and reports by id. Deletions run first and are looked up by id
    // because each removal shifts later indexes; saved indexes are taken afterwards so they stay
    // valid for saveZXGs and the uploads. A saved group with no security set gets one named after
    // it.
    FOutcome = FSession.accept();
    for (int id : std::as_const(FOutcome.deletedIds)) FDS.mDelZXG(FDS.mFindZXG(id));
    QList<int> saved;
    for (int id : std::as_const(FOutcome.savedIds)) {
        const int idx = FDS.mFindZXG(id);
        if (idx < 0) continue;
        TCusPlank& g = FDS.FZXGs()[idx];
        if (g.miSetIndex < 0) g.miSetIndex = FDS.mNewZXSet(g.mstrName);
        FDS.mSetZXG(idx);
        saved.append(idx);
    }
    FDS.saveZXGs();
    // Every changed cloud group goes up, a new name too: the server's copy is
    // what the next start downloads.
    for (int idx : std::as_const(saved)) FDS.uploadIfCloud(idx);
}

void TEditZXForm::done(int r)
{
    // FClosed makes a second done() skip apply and cancel, and tells the destructor the session is
    // already settled.
    if (!FClosed) {
        FClosed = true;
        if (r == QDialog::Accepted)
            apply();
        else
            FSession.cancel();
    }
    TQxBaseDialogForm::done(r);
}

int EditZXGroups(QWidget* AParent, TDataService& ADS, int AMode, int AGroupIndex, zxedit::TZXEditOutcome* AOutcome)
{
    TEditZXForm dlg(AParent, ADS, QStringLiteral("编辑自选"), AMode, AGroupIndex);
    const int r = dlg.exec();
    // A rejected dialog reports a default, empty outcome.
    if (AOutcome) *AOutcome = r == QDialog::Accepted ? dlg.mOutcome() : zxedit::TZXEditOutcome{};
    return r;
}
