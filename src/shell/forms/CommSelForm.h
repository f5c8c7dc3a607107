// The security picker: the user types a code or pinyin initials, picks from
// the matches (seven a page) and collects one security (single mode) or
// several (multiple mode) in a grid; OK hands them to the caller.
//
// API
//   TCommSelForm(owner, caption, multiSelect), exec()
//   Matches come from the program's keyboard-wizard index
//                               (TShellServices::mCommandManager); without
//                               one the form indexes the data service's
//                               registry itself
//   Result                      mSelComm() (row 0), mSelComms() (every row);
//                               empty after Cancel
//   Steps (the keys and clicks call these; tests may too)
//                               edtInput text -> matches, mPageUp/mPageDown,
//                               mLineUp/mLineDown, mTakeMatch (Enter, double
//                               click), mAddComm (the grid rule), mDeleteRow,
//                               mConfirm (OK), mCancel
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TCommandManager;
class TCommodity;

class TCommSelForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int kPageRows = 7;
    static QString Placeholder() { return QStringLiteral("请输入代码/拼音"); }

    TCommSelForm(QWidget* AOwner, const QString& ACaption, bool AMultiSelect);
    ~TCommSelForm() override;

    bool mbMultiSelect() const { return FMulti; }

    // --- result (set by OK, cleared by Cancel) --------------------------------
    TCommodity* mSelComm() const { return FSelComm; }
    const QList<TCommodity*>& mSelComms() const { return FSelComms; }

    // --- the match list -----------------------------------------------------------
    // Matches of the current input (0 when the input is empty or shows the
    // placeholder).
    int mMatchCount() const;
    int mMatchPos() const { return FMatchPos; }        // first match shown
    QStringList mListRows() const;                     // the rows shown
    int mListIndex() const;                            // selected row, -1
    bool mWizardOpen() const;                          // the list is showing
    void mPageUp();
    void mPageDown();
    void mLineUp();                                    // Up
    void mLineDown();                                  // Down
    // Takes the selected match into the grid (Enter, double click); false
    // when there is none. The input returns to the placeholder either way
    // when a match was taken or ignored as a duplicate.
    bool mTakeMatch();
    // Closes the match list and resets the input (Esc).
    void mCloseWizard();

    // --- the grid ---------------------------------------------------------------------
    // The grid rule: a security already in the grid is ignored (false);
    // single mode replaces row 0; multiple mode appends (row 0 first).
    bool mAddComm(TCommodity* AComm);
    void mDeleteRow(int ARow);
    int mRowCount() const { return int(FRows.size()); }  // filled rows
    TCommodity* mRowComm(int ARow) const;
    static QString MarketText(int AExc);                // "上海", "深圳", "板块指数"

    // --- OK / Cancel ------------------------------------------------------------------
    // OK: with no row shows the mode's hint ("请添加品种" / "请选择品种") and
    // stays open; otherwise sets the result and accepts.
    void mConfirm();
    void mCancel();
    // Cancel, Esc and the close image: the result is cleared.
    void reject() override;

    QLineEdit* edtInput = nullptr;
    QListWidget* lstMatch = nullptr;
    QTableWidget* grdSel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onInputChanged(const QString& text);
    void fillList(int selectRow);
    void refreshGrid();
    void resetInput();
    TCommandManager& cmdMgr();

    // The matches are copied out of the shared index when the input changes:
    // the index belongs to the whole program and may be rebuilt meanwhile.
    struct TMatch {
        QString strCmd;
        QString strCode;   // full code
        QString strName;
    };
    QList<TMatch> FMatches;
    bool FMulti = false;
    std::unique_ptr<TCommandManager> FOwnCmdMgr;
    int FMatchPos = 0;
    QList<TCommodity*> FRows;
    TCommodity* FSelComm = nullptr;
    QList<TCommodity*> FSelComms;
};
