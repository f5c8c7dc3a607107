/*
 * Builds the password-reset dialog, checks its key and form with the AccountRules functions and
 * passes them to the data service, whose answers come back through mDispGetCode and
 * mDispResetPassByKey. btnGetCodeClick records the kind, key and confirmation note of the key a
 * code was requested for, and btnSubmitClick reuses that key, so the two steps share FKind, FKey
 * and FNote. Active() returns the most recently constructed form while it lives.
 */
#include "accounts/FindPwdForm.h"

#include "accounts/AccountRules.h"
#include "net/DataService.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Set by each constructor and cleared only by the destructor of the form it still points to.
TFindPwdForm* gActive = nullptr;
}

TFindPwdForm* TFindPwdForm::Active() { return gActive; }

TFindPwdForm::TFindPwdForm(QWidget* AOwner, TDataService& ds) : TQxBaseDialogForm(AOwner, QStringLiteral("找回密码")), mDs(ds)
{
    gActive = this;
    setClientSize(480, 300);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#333;}"));
    auto* g = new QGridLayout(pnlCenter);
    g->setContentsMargins(24, 14, 24, 12);
    g->addWidget(new QLabel(QStringLiteral("请输入已与账号绑定的手机号码或邮箱地址："), pnlCenter), 0, 0, 1, 3);
    auto addRow = [&](int row, const char* caption, const char* holder, int maxLen, bool masked) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), pnlCenter), row, 0);
        auto* e = new QLineEdit(pnlCenter);
        e->setPlaceholderText(QString::fromUtf8(holder));
        // 0 leaves the edit's default length limit in place.
        if (maxLen) e->setMaxLength(maxLen);
        if (masked) e->setEchoMode(QLineEdit::Password);
        g->addWidget(e, row, 1);
        return e;
    };
    edtKey = addRow(1, "手机/邮箱", "输入手机或邮箱", 36, false);
    auto* btnCode = new QPushButton(QStringLiteral("获取验证码"), pnlCenter);
    g->addWidget(btnCode, 1, 2);
    edtCode = addRow(2, "验证码", "输入验证码", 0, false);
    lblNote = new QLabel(pnlCenter);
    lblNote->hide();
    g->addWidget(lblNote, 2, 2);
    edtPass = addRow(3, "新密码", "输入新密码", 16, true);
    edtConfirm = addRow(4, "确认新密码", "输入确认密码", 16, true);
    auto* btnSubmit = new QPushButton(QStringLiteral("提交"), pnlCenter);
    g->addWidget(btnSubmit, 5, 1);
    g->setRowStretch(6, 1);
    connect(btnCode, &QPushButton::clicked, this, [this] { btnGetCodeClick(); });
    connect(btnSubmit, &QPushButton::clicked, this, [this] { btnSubmitClick(); });
}

TFindPwdForm::~TFindPwdForm()
{
    if (gActive == this) gActive = nullptr;
}

bool TFindPwdForm::btnGetCodeClick()
{
    const QString key = edtKey->text().trimmed();
    const accounts::TCodeTarget t = accounts::checkCodeTarget(key);
    if (!t.error.isEmpty()) {
        qxdlg::ShowHint(this, t.error);
        edtKey->setFocus();
        return false;
    }
    FKind = t.kind;
    FKey = key;
    FNote = t.note;
    // The note stays hidden until the service reports that the code was sent.
    lblNote->hide();
    mDs.mAskGetCode(t.kind, key);
    return true;
}

bool TFindPwdForm::btnSubmitClick()
{
    const accounts::TResetCheck r = accounts::checkResetForm(edtCode->text().trimmed(), edtPass->text(), edtConfirm->text());
    if (!r.error.isEmpty()) {
        qxdlg::ShowHint(this, r.error);
        (r.field == accounts::TResetCheck::Code       ? edtCode
         : r.field == accounts::TResetCheck::Password ? edtPass
                                                      : edtConfirm)
            ->setFocus();
        return false;
    }
    // Once a code was requested, the key it went to is used even if the edit was changed since.
    if (FKind == 0) {
        // No code was asked for yet: the key of the form is used as it stands.
        const accounts::TCodeTarget t = accounts::checkCodeTarget(edtKey->text().trimmed());
        if (!t.error.isEmpty()) {
            qxdlg::ShowHint(this, t.error);
            edtKey->setFocus();
            return false;
        }
        FKind = t.kind;
        FKey = edtKey->text().trimmed();
    }
    // The data service sends the credential form of the new password.
    mDs.mAskResetPassByKey(FKind, FKey, edtPass->text(), r.code);
    return true;
}

void TFindPwdForm::mDispGetCode(int byResult)
{
    // A non-zero result shows nothing and leaves the note hidden.
    if (byResult != 0) return;
    lblNote->setText(FNote);
    lblNote->show();
    edtCode->setFocus();
}

void TFindPwdForm::mDispResetPassByKey(int byResult, const QString& strUserName)
{
    qxdlg::ShowHint(this, accounts::resetResultText(byResult, strUserName));
    // Only success closes the dialog; after a failure the key edit gets the focus so a new code
    // can be requested.
    if (byResult == 0) {
        accept();
        return;
    }
    edtKey->setFocus();
}
