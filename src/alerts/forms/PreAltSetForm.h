// "预警设置": the alert dialog of one security. A header strip with the name,
// code, latest price and change, then four rows (latest price, rise, fall,
// turnover), each a check box, a label, a number box and a trailing label.
//
// API
//   TPreAltSetForm(owner)            caption "预警设置"
//   mSetCommodity(comm)              fills the header
//   mPreAlertRecord                  the record edited (the caller owns it);
//                                    shown when the dialog is shown
//   mDispDynaInfo(comm)              refreshes the header for the same code
//   mConfirm()                       OK: checks, writes the record, accepts;
//                                    a price of 0 is refused with a hint
//   EditPreAlert(owner, ds, comm, mayCreate)
//                                    the callers' steps around the dialog:
//                                    finds the security's record (a new one
//                                    when mayCreate), refuses a NEW record
//                                    beyond the limit of 30, shows the
//                                    dialog, adds, keeps or removes the
//                                    record and runs mDoExcutePreAlert; true
//                                    when the alert list changed
#pragma once

#include "net/UserData.h"
#include "shell/dialogs/QxDialogs.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCommodity;
class TDataService;

class TPreAltSetForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    explicit TPreAltSetForm(QWidget* AOwner);

    void mSetCommodity(TCommodity* ACommodity);
    TCommodity* mCommodity() const { return FCommodity; }
    void mDispDynaInfo(TCommodity* ACommodity);
    // Shows the record's conditions in the rows (the dialog does it when
    // it is shown).
    void mShowRecord();
    void mConfirm();

    TPreAlertRecord* mPreAlertRecord = nullptr;

    // The rows, in the order price, rise, fall, turnover.
    std::array<QCheckBox*, 4> chkRows{};
    std::array<QLabel*, 4> lblRows{};
    std::array<QLineEdit*, 4> edtRows{};
    QLabel* lblName = nullptr;
    QLabel* lblPrice = nullptr;
    QLabel* lblRise = nullptr;
    QLabel* lblRisePercent = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillHeader();

    TCommodity* FCommodity = nullptr;
};

bool EditPreAlert(QWidget* AOwner, TDataService& ADataService, TCommodity* ACommodity, bool AMayCreate);
