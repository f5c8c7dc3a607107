// The watch-list edit dialog "编辑自选": the groups on the left, the shown
// group's members on the right, a search box that adds securities, and the
// group and member commands. Every change is marked in the store's groups
// (TZXEditSession); OK applies them through the data service (removed groups,
// saved groups, each changed cloud group uploaded), Cancel or the close button
// rolls them back.
//
// API
//   EditZXGroups(parent, ds, iMode, iGroupIndex, outcome)
//       runs the dialog; iMode 1 starts with "新增板块" (cancelling that step
//       cancels the dialog); iGroupIndex is the group shown first. Returns
//       QDialog::Accepted or Rejected; outcome (optional) tells the caller
//       which groups were removed, saved or changed in their members.
#pragma once

#include "shell/dialogs/QxDialogs.h"
#include "watchlists/ZXEdit.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class TCommandManager;
class TDataService;

class TEditZXForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    // ACmdMgr: the keyboard wizard's index the search box matches with
    // (nullptr: the shell's one).
    TEditZXForm(QWidget* AOwner, TDataService& ADS, const QString& ACaption, int AMode, int AGroupIndex = 0,
                TCommandManager* ACmdMgr = nullptr);
    ~TEditZXForm() override;

    // Index (in the store's groups) of the group shown, -1 for none.
    int mCurGroup() const;
    void mSelectGroup(int AGroup);
    // Full codes of the shown group's visible members, in order.
    QStringList mShownCodes() const;

    // The commands of the buttons.
    void mNewGroup();
    void mDeleteGroup();
    void mRenameGroup();
    // Adds a security (full code) to the shown group; false when nothing
    // changed (unknown code, listed already, a full cloud group).
    bool mAddCode(const QString& AFullCode);
    void mMoveUp();
    void mMoveDown();
    void mDeleteMember();
    void mClearMembers();

    // What accepting did (valid after OK).
    const zxedit::TZXEditOutcome& mOutcome() const { return FOutcome; }

    void done(int r) override;

    QLabel* lblTitle = nullptr;
    QLineEdit* edtSearch = nullptr;
    QListWidget* lstMatch = nullptr;
    QTreeWidget* tvGroups = nullptr;
    QTreeWidget* lvMembers = nullptr;
    QPushButton* btnAddZX = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnNewGroup = nullptr;
    QPushButton* btnRename = nullptr;
    QPushButton* btnDelGroup = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillGroups(int ASelect);
    void fillMembers(int ASelectRow);
    void onSearchChanged(const QString& text);
    void takeMatch();
    void apply();

    TDataService& FDS;
    TCommandManager* FCmdMgr = nullptr;
    zxedit::TZXEditSession FSession;
    zxedit::TZXEditOutcome FOutcome;
    QStringList FMatchCodes;
    bool FClosed = false;
};

int EditZXGroups(QWidget* AParent, TDataService& ADS, int AMode, int AGroupIndex,
                 zxedit::TZXEditOutcome* AOutcome = nullptr);
