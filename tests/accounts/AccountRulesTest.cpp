// The field rules of registration and password reset, and the forms'
// refusal to send anything while a field is wrong.
#include "accounts/AccountRules.h"
#include "accounts/FindPwdForm.h"
#include "accounts/NewRegForm.h"
#include "net/DataService.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace accounts;

namespace {

const QString kNameRule = userNameRuleHint();

TEST(AccountRules, UserNames)
{
    struct Case { const char* name; bool ok; };
    const Case cases[] = {
        {"四个汉字", true},            // 12 UTF-8 bytes
        {"五个汉字名", false},          // 15 bytes
        {"abcdef", true},
        {"abcde", false},              // 5 bytes
        {"abcdefghijkl", true},        // 12
        {"abcdefghijklm", false},      // 13
        {"abcde_", false},             // trailing underscore
        {"abc_de", true},
        {"1abcdef", false},            // starts with a digit
        {"_abcdef", false},
        {"ab12汉", true},              // 4 + 3 bytes
        {"abc-def", false},
        {"abc def", false},
        {"", false},
        {"ＡＢＣＤＥ", false},          // full-width letters are not Latin
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkRegUserName(QString::fromUtf8(c.name)).isEmpty(), c.ok) << c.name;
    EXPECT_EQ(checkRegUserName(QStringLiteral("abcde_")), kNameRule);
}

TEST(AccountRules, PasswordsMobilesAndMails)
{
    EXPECT_EQ(checkRegPassword(QStringLiteral("12345")), QStringLiteral("密码长度限制在6-16之间"));
    EXPECT_EQ(checkRegPassword(QStringLiteral("12345678901234567")), QStringLiteral("密码长度限制在6-16之间"));
    EXPECT_EQ(checkRegPassword(QStringLiteral("abc12!")), QStringLiteral("密码只能包括数字和字母，区分大小写"));
    EXPECT_TRUE(checkRegPassword(QStringLiteral("Abc123")).isEmpty());
    EXPECT_EQ(checkRegConfirm(QStringLiteral("Abc123"), QStringLiteral("abc123")), QStringLiteral("两次输入的密码不同"));
    EXPECT_TRUE(checkRegConfirm(QStringLiteral("Abc123"), QStringLiteral("Abc123")).isEmpty());

    EXPECT_TRUE(checkRegMobile(QString()).isEmpty());   // optional
    EXPECT_TRUE(checkRegMobile(QStringLiteral("13812345678")).isEmpty());
    EXPECT_TRUE(checkRegMobile(QStringLiteral("18812345678")).isEmpty());
    for (const char* bad : {"12812345678", "1381234567", "138123456789", "1381234567a", "１3812345678"})
        EXPECT_EQ(checkRegMobile(QString::fromUtf8(bad)), QStringLiteral("手机号码格式填写有误")) << bad;

    EXPECT_TRUE(checkRegMail(QString()).isEmpty());
    EXPECT_TRUE(checkRegMail(QStringLiteral("a@b.cn")).isEmpty());
    for (const char* bad : {"ab.cn", "a@bcn", "@b.", "a b@c"})
        EXPECT_EQ(checkRegMail(QString::fromUtf8(bad)), QStringLiteral("电子邮箱格式填写有误")) << bad;
}

TEST(AccountRules, PasswordStrength)
{
    struct Case { const char* pw; TPwdStrength s; const char* text; int bars; uint32_t color; };
    const Case cases[] = {
        {"", TPwdStrength::None, "", 0, 0xC0C0C0},
        {"12345678", TPwdStrength::Weak, "弱", 1, 0xFA0522},        // 8 digits
        {"123456789", TPwdStrength::Medium, "中", 2, 0xFB5707},     // 9 digits
        {"abc12345", TPwdStrength::Medium, "中", 2, 0xFB5707},      // mixed, 8
        {"abcd12345", TPwdStrength::Strong, "强", 3, 0x01FD01},     // mixed, 9
        {"abcdefghi", TPwdStrength::Strong, "强", 3, 0x01FD01},     // letters only count as mixed
    };
    for (const Case& c : cases) {
        const TPwdStrength s = passwordStrength(QString::fromUtf8(c.pw));
        EXPECT_EQ(s, c.s) << c.pw;
        EXPECT_EQ(strengthText(s), QString::fromUtf8(c.text)) << c.pw;
        EXPECT_EQ(strengthBars(s), c.bars) << c.pw;
        EXPECT_EQ(strengthColor(s), c.color) << c.pw;
    }
}

TEST(AccountRules, ResetCodeTargetAndForm)
{
    EXPECT_EQ(checkCodeTarget(QString()).error, QStringLiteral("请输入手机号码或邮箱地址。"));
    const TCodeTarget mail = checkCodeTarget(QStringLiteral("me@host.cn"));
    EXPECT_TRUE(mail.error.isEmpty());
    EXPECT_EQ(mail.kind, 2);
    EXPECT_EQ(mail.note, QStringLiteral("验证码已发送到您的邮箱"));
    const TCodeTarget phone = checkCodeTarget(QStringLiteral("15912345678"));
    EXPECT_EQ(phone.kind, 1);
    EXPECT_EQ(phone.note, QStringLiteral("验证码已发送到您的手机"));
    for (const char* bad : {"me@host", "1591234567", "12912345678"})
        EXPECT_EQ(checkCodeTarget(QString::fromUtf8(bad)).error, QStringLiteral("您输入的手机号码或邮箱地址格式不正确。")) << bad;

    struct Case { const char* code; const char* pw; const char* confirm; const char* error; TResetCheck::Field f; };
    const Case cases[] = {
        {"", "abc123", "abc123", "验证码不能为空。", TResetCheck::Code},
        {"1234", "abc12", "abc12", "密码长度限制在6-16之间。", TResetCheck::Password},
        {"1234", "abc12!", "abc12!", "密码只能包括数字和字母，区分大小写。", TResetCheck::Password},
        {"1234", "abc123", "", "请再次输入密码。", TResetCheck::Confirm},
        {"1234", "abc123", "abc124", "两次输入的密码不同。", TResetCheck::Confirm},
        {"12a4", "abc123", "abc123", "验证码格式错误。", TResetCheck::Code},
        {"99999999999", "abc123", "abc123", "验证码格式错误。", TResetCheck::Code},
    };
    for (const Case& c : cases) {
        const TResetCheck r = checkResetForm(QString::fromUtf8(c.code), QString::fromUtf8(c.pw), QString::fromUtf8(c.confirm));
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.code << "/" << c.pw;
        EXPECT_EQ(r.field, c.f) << c.code;
    }
    const TResetCheck ok = checkResetForm(QStringLiteral("482913"), QStringLiteral("abc123"), QStringLiteral("abc123"));
    EXPECT_TRUE(ok.error.isEmpty());
    EXPECT_EQ(ok.code, 482913u);
}

TEST(AccountRules, AnswerTextsAndAccountArgument)
{
    EXPECT_EQ(accUsedText(0, 1), QStringLiteral("该账号已被使用"));
    EXPECT_EQ(accUsedText(1, 1), QStringLiteral("该手机号码已被注册"));
    EXPECT_EQ(accUsedText(2, 1), QStringLiteral("该邮箱已被注册"));
    EXPECT_EQ(accUsedText(2, 7), QStringLiteral("未知错误"));
    EXPECT_TRUE(accUsedText(0, 0).isEmpty());
    EXPECT_EQ(registerResultText(1), QStringLiteral("对不起，该用户名已被人使用，请换个用户名试试。"));
    EXPECT_EQ(registerResultText(98), QStringLiteral("用户名/密码格式不正确。"));
    EXPECT_EQ(resetResultText(0, QStringLiteral("张三")), QStringLiteral("您的名称为张三的账号密码修改成功！"));
    EXPECT_EQ(resetResultText(6, {}), QStringLiteral("验证码错误，请重新获取验证码。"));
    EXPECT_EQ(resetResultText(9, {}), QStringLiteral("修改密码失败，请重新获取验证码。"));

    QString user, cred;
    ASSERT_TRUE(splitAccountArgument(QStringLiteral("account:velmora:ab:cd"), user, cred));
    EXPECT_EQ(user, QStringLiteral("velmora"));
    EXPECT_EQ(cred, QStringLiteral("ab:cd"));   // split at the first two colons only
    EXPECT_FALSE(splitAccountArgument(QStringLiteral("account:velmora"), user, cred));
}

// The windows check before they send: a wrong field sends nothing.
class AccountForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        qxdlg::SetMessageSink([this](const QString& title, const QString& text, bool) {
            messages.append(title + QLatin1Char('|') + text);
            return false;
        });
    }
    void TearDown() override { qxdlg::SetMessageSink({}); }
    QTemporaryDir dir;
    std::unique_ptr<TDataService> ds;
    QStringList messages;
};

TEST_F(AccountForms, MalformedResetCodeSendsNothing)
{
    TFindPwdForm f(nullptr, *ds);
    EXPECT_EQ(TFindPwdForm::Active(), &f);
    f.edtKey->setText(QStringLiteral("13812345678"));
    f.edtCode->setText(QStringLiteral("12a4"));
    f.edtPass->setText(QStringLiteral("abc123"));
    f.edtConfirm->setText(QStringLiteral("abc123"));
    EXPECT_FALSE(f.btnSubmitClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|验证码格式错误。")});

    messages.clear();
    f.edtKey->setText(QStringLiteral("1381234"));
    EXPECT_FALSE(f.btnGetCodeClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|您输入的手机号码或邮箱地址格式不正确。")});
    EXPECT_TRUE(f.lblNote->isHidden());
}

TEST_F(AccountForms, RegistrationStopsAtTheFirstWrongFieldAndShowsStrength)
{
    TNewRegForm f(nullptr, *ds);
    f.edits[TNewRegForm::fUser]->setText(QStringLiteral("good_name"));
    f.edits[TNewRegForm::fPass]->setText(QStringLiteral("abcd12345"));
    EXPECT_EQ(f.lblStrength->text(), QStringLiteral("强"));
    f.edits[TNewRegForm::fConfirm]->setText(QStringLiteral("abcd1234"));
    EXPECT_FALSE(f.btnRegClick());
    EXPECT_TRUE(f.marks[TNewRegForm::fConfirm]->text().contains(QStringLiteral("两次输入的密码不同")));
    EXPECT_TRUE(f.marks[TNewRegForm::fMobile]->text().isEmpty());   // later fields not reached

    f.mDispAccUsed(0, 1);
    EXPECT_TRUE(f.marks[TNewRegForm::fUser]->text().contains(QStringLiteral("该账号已被使用")));
}

}  // namespace
