// The password-reset window: a verification code sent to the bound mobile
// number or e-mail, then the new password.
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class TDataService;

class TFindPwdForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TFindPwdForm(QWidget* AOwner, TDataService& ds);
    ~TFindPwdForm() override;

    static TFindPwdForm* Active();

    // "获取验证码" and "提交"; false when a check failed (nothing sent).
    bool btnGetCodeClick();
    bool btnSubmitClick();
    void mDispGetCode(int byResult);
    void mDispResetPassByKey(int byResult, const QString& strUserName);

    QLineEdit* edtKey = nullptr;
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtPass = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QLabel* lblNote = nullptr;

private:
    TDataService& mDs;
    uint8_t FKind = 0;
    QString FKey;       // the mobile number or e-mail the code went to
    QString FNote;
};
