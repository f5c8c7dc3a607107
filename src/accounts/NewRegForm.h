// The registration window: field rules checked on leaving a field and again
// on "立即注册", availability asked of the server, the password strength.
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <QList>

class QLabel;
class QLineEdit;
class TDataService;

class TNewRegForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TNewRegForm(QWidget* AOwner, TDataService& ds);
    ~TNewRegForm() override;

    // The open registration window, which receives the answers.
    static TNewRegForm* Active();

    void mDispAccUsed(int byType, int byResult);
    void mDispRegister(int byResult);
    // Runs every check in order; false (and the faulty field focused) on the
    // first failure. Sends the request when all pass.
    bool btnRegClick();

    QString mUserName() const;
    QString mPassword() const;

    enum Field { fUser, fPass, fConfirm, fMobile, fMail, fCount };
    QLineEdit* edits[fCount] = {};
    QLabel* marks[fCount] = {};   // error or pass mark and text beside a field
    QLabel* lblStrength = nullptr;
    QList<QWidget*> strengthBars;

private:
    bool checkField(int field, bool askAvailability);
    void showResult(int field, const QString& error);
    void updateStrength();

    TDataService& mDs;
};
