/*
 * Validates the registration and password-reset fields and maps the server's result numbers to the
 * texts shown, as free functions whose only state is three function-local static regular
 * expressions. Each check returns an empty string when the value passes and the message otherwise,
 * so callers only test for emptiness. The character tests are plain code ranges: only ASCII
 * letters, ASCII digits and U+4E00 to U+9FA5 count, whatever the locale.
 */
#include "accounts/AccountRules.h"

#include <QRegularExpression>

namespace accounts {
namespace {

bool isLatin(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isCjk(QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool onlyLettersAndDigits(const QString& s)
{
    for (QChar c : s)
        if (!isLatin(c) && !isDigit(c)) return false;
    return true;
}
bool onlyDigits(const QString& s)
{
    for (QChar c : s)
        if (!isDigit(c)) return false;
    // An empty string is not all digits here, while onlyLettersAndDigits accepts it.
    return !s.isEmpty();
}

const QRegularExpression& mobileRx()
{
    // Eleven digits: a 1, then one of 3, 4, 5 or 8, then nine more; shared by the registration and
    // the reset checks.
    static const QRegularExpression rx(QStringLiteral("^[1][3458]\\d{9}$"));
    return rx;
}

}  // namespace

QString userNameRuleHint()
{
    return QStringLiteral("由字母或汉字开头，6-12位字母（不区分大小写）、汉字（占3位）、数字、下划线（不能出现在末尾）");
}
QString passwordRuleHint() { return QStringLiteral("6-16位（数字、字母），区分大小写"); }
QString mobileRuleHint()
{
    return QStringLiteral("请输入11位手机号码，且以 13、14、15、18开头，以便获取正确的验证码。");
}
QString mailRuleHint() { return QStringLiteral("建议使用常用邮箱为安全邮箱，便于找回帐号密码"); }

QString checkRegUserName(const QString& name)
{
    // Length is counted in UTF-8 bytes, so each CJK character weighs 3: "张三abc" is 9 bytes and
    // passes, a five-letter name is 5 and fails, and four CJK characters (12) are the most.
    const qsizetype bytes = name.toUtf8().size();
    bool ok = bytes >= 6 && bytes <= 12 && !name.isEmpty();
    for (qsizetype i = 0; ok && i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The first character must be a letter or a CJK character; the loop stops at the first
        // character that breaks the rule.
        ok = i == 0 ? (isLatin(c) || isCjk(c)) : (isLatin(c) || isCjk(c) || isDigit(c) || c == u'_');
    }
    if (ok && name.endsWith(u'_')) ok = false;
    return ok ? QString() : userNameRuleHint();
}

QString checkRegPassword(const QString& password)
{
    if (password.size() < 6 || password.size() > 16) return QStringLiteral("密码长度限制在6-16之间");
    if (!onlyLettersAndDigits(password)) return QStringLiteral("密码只能包括数字和字母，区分大小写");
    return {};
}

QString checkRegConfirm(const QString& password, const QString& confirm)
{
    return password == confirm ? QString() : QStringLiteral("两次输入的密码不同");
}

QString checkRegMobile(const QString& mobile)
{
    if (mobile.isEmpty()) return {};
    return mobileRx().match(mobile).hasMatch() ? QString() : QStringLiteral("手机号码格式填写有误");
}

QString checkRegMail(const QString& mail)
{
    if (mail.isEmpty()) return {};
    static const QRegularExpression rx(QStringLiteral("(\\S)+[@]{1}(\\S)+[.]{1}(\\w)+"));
    return rx.match(mail).hasMatch() ? QString() : QStringLiteral("电子邮箱格式填写有误");
}

TPwdStrength passwordStrength(const QString& password)
{
    if (password.isEmpty()) return TPwdStrength::None;
    // Example: "12345678" is all digits and not over 8 long, so Weak; "123456789" is Medium;
    // "abc12345" is Medium; "abc123456" is Strong.
    const bool digits = onlyDigits(password);
    const bool longer = password.size() > 8;
    if (digits) return longer ? TPwdStrength::Medium : TPwdStrength::Weak;
    return longer ? TPwdStrength::Strong : TPwdStrength::Medium;
}

QString strengthText(TPwdStrength s)
{
    switch (s) {
    case TPwdStrength::Weak: return QStringLiteral("弱");
    case TPwdStrength::Medium: return QStringLiteral("中");
    case TPwdStrength::Strong: return QStringLiteral("强");
    default: return {};
    }
}

int strengthBars(TPwdStrength s) { return s == TPwdStrength::None ? 0 : int(s); }

uint32_t strengthColor(TPwdStrength s)
{
    switch (s) {
    case TPwdStrength::Weak: return 0xFA0522;
    case TPwdStrength::Medium: return 0xFB5707;
    case TPwdStrength::Strong: return 0x01FD01;
    default: return 0xC0C0C0;   // silver
    }
}

TCodeTarget checkCodeTarget(const QString& key)
{
    TCodeTarget t;
    if (key.isEmpty()) {
        t.error = QStringLiteral("请输入手机号码或邮箱地址。");
        return t;
    }
    // An '@' selects the e-mail test only; a key with '@' that fails it is never tried as a mobile
    // number and gets the format error.
    if (key.contains(u'@')) {
        static const QRegularExpression rx(QStringLiteral("^(\\S)+@(\\S)+\\.(\\S)+$"));
        if (rx.match(key).hasMatch()) {
            t.kind = 2;
            t.note = QStringLiteral("验证码已发送到您的邮箱");
            return t;
        }
    } else if (mobileRx().match(key).hasMatch()) {
        t.kind = 1;
        t.note = QStringLiteral("验证码已发送到您的手机");
        return t;
    }
    t.error = QStringLiteral("您输入的手机号码或邮箱地址格式不正确。");
    return t;
}

TResetCheck checkResetForm(const QString& code, const QString& newPassword, const QString& confirm)
{
    TResetCheck r;
    // Records the failing field and message and returns a copy of r, so each check below ends the
    // function.
    auto fail = [&r](TResetCheck::Field f, const char* text) {
        r.field = f;
        r.error = QString::fromUtf8(text);
        return r;
    };
    // The checks run in the order the fields are shown, so the first failure decides which edit
    // gets the focus; the code is only parsed as a number after the password checks pass.
    if (code.isEmpty()) return fail(TResetCheck::Code, "验证码不能为空。");
    if (newPassword.size() < 6 || newPassword.size() > 16) return fail(TResetCheck::Password, "密码长度限制在6-16之间。");
    if (!onlyLettersAndDigits(newPassword)) return fail(TResetCheck::Password, "密码只能包括数字和字母，区分大小写。");
    if (confirm.isEmpty()) return fail(TResetCheck::Confirm, "请再次输入密码。");
    if (confirm != newPassword) return fail(TResetCheck::Confirm, "两次输入的密码不同。");
    bool ok = false;
    const qlonglong v = code.toLongLong(&ok);
    // The code travels as an unsigned 32-bit number.
    if (!ok || v < 0 || v > qlonglong(UINT32_MAX)) return fail(TResetCheck::Code, "验证码格式错误。");
    r.code = uint32_t(v);
    return r;
}

QString accUsedText(int byType, int result)
{
    if (result == 0) return {};
    // Only result 1 has a text per kind (0 account, 1 mobile, 2 e-mail); any other non-zero
    // result, or an unknown kind, gives the unknown-error text.
    if (result == 1) {
        switch (byType) {
        case 0: return QStringLiteral("该账号已被使用");
        case 1: return QStringLiteral("该手机号码已被注册");
        case 2: return QStringLiteral("该邮箱已被注册");
        default: break;
        }
    }
    return QStringLiteral("未知错误");
}

QString registerResultText(int result)
{
    if (result == 1) return QStringLiteral("对不起，该用户名已被人使用，请换个用户名试试。");
    if (result >= 97 && result <= 99) return QStringLiteral("用户名/密码格式不正确。");
    return {};
}

QString resetResultText(int result, const QString& userName)
{
    if (result == 0) return QStringLiteral("您的名称为") + userName + QStringLiteral("的账号密码修改成功！");
    // Result 0 is success and names the user, 6 a wrong code, anything else a general failure.
    if (result == 6) return QStringLiteral("验证码错误，请重新获取验证码。");
    return QStringLiteral("修改密码失败，请重新获取验证码。");
}

bool splitAccountArgument(const QString& arg, QString& user, QString& credential)
{
    // Whatever precedes the first colon is not checked, and the credential keeps any further
    // colons: "account:bob:a:b" gives user "bob" and credential "a:b"; an empty user is accepted.
    const qsizetype first = arg.indexOf(u':');
    if (first < 0) return false;
    const qsizetype second = arg.indexOf(u':', first + 1);
    if (second < 0) return false;
    user = arg.mid(first + 1, second - first - 1);
    credential = arg.mid(second + 1);
    return true;
}

}  // namespace accounts
