// The field rules of the registration and password-reset windows, as pure
// functions: each returns the message to show, empty when the value passes.
#pragma once

#include <QString>

#include <cstdint>

namespace accounts {

// Rule hints shown when an empty field is entered.
QString userNameRuleHint();
QString passwordRuleHint();
QString mobileRuleHint();
QString mailRuleHint();

// Registration fields.
QString checkRegUserName(const QString& name);
QString checkRegPassword(const QString& password);
QString checkRegConfirm(const QString& password, const QString& confirm);
QString checkRegMobile(const QString& mobile);   // optional: empty passes
QString checkRegMail(const QString& mail);       // optional: empty passes

// The strength indicator while a password is typed.
enum class TPwdStrength { None, Weak, Medium, Strong };
TPwdStrength passwordStrength(const QString& password);
QString strengthText(TPwdStrength s);   // "弱", "中", "强"; empty for None
int strengthBars(TPwdStrength s);       // lit bars, 0..3
uint32_t strengthColor(TPwdStrength s); // 0xRRGGBB of the lit bars

// Password reset: the key the code is sent to.
struct TCodeTarget {
    QString error;        // empty when the key is usable
    uint8_t kind = 0;     // 1 mobile, 2 e-mail
    QString note;         // shown when the code was sent
};
TCodeTarget checkCodeTarget(const QString& key);

// Password reset: the submitted form.
struct TResetCheck {
    QString error;        // empty when everything passes
    enum Field { None, Code, Password, Confirm } field = None;
    uint32_t code = 0;
};
TResetCheck checkResetForm(const QString& code, const QString& newPassword, const QString& confirm);

// The answers' texts.
QString accUsedText(int byType, int result);     // empty for result 0
QString registerResultText(int result);          // empty for 0 and unknown results
QString resetResultText(int result, const QString& userName);

// "account:<user>:<credential>" split at its first two colons; false when it
// does not have that form.
bool splitAccountArgument(const QString& arg, QString& user, QString& credential);

}  // namespace accounts
