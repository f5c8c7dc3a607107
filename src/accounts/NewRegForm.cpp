/*
 * Builds the registration dialog: five input rows (account, password, confirmation, mobile, mail),
 * each with a mark label beside it, then a three-bar password strength row, an agreement link and
 * a submit button. Each field check goes through checkField, which runs the matching accounts rule
 * and writes the verdict beside the field through showResult. Leaving a field that passes also
 * asks the data service whether the account, mobile or mail is already used. The answers come back
 * later through mDispAccUsed and mDispRegister on the form returned by Active(). btnRegClick
 * checks every field again before it sends the registration request.
 */
#include "accounts/NewRegForm.h"

#include "shell/frames/ShellServices.h"

#include "accounts/AccountRules.h"
#include "net/DataService.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The most recently constructed registration form. The destructor clears it only while it still
// points to that form, so destroying an older form leaves a newer one reachable.
TNewRegForm* gActive = nullptr;

// Leaves and entries of the fields.
class FocusWatcher : public QObject {
public:
    // The watcher is parented to the edit it observes, so it is deleted together with that edit.
    FocusWatcher(QObject* parent, std::function<void(bool in)> fn) : QObject(parent), FFn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) FFn(true);
        if (e->type() == QEvent::FocusOut) FFn(false);
        // Returning false lets the focus event reach the line edit as usual; the watcher only
        // observes.
        return false;
    }

private:
    std::function<void(bool)> FFn;
};
}  // namespace

TNewRegForm* TNewRegForm::Active() { return gActive; }

TNewRegForm::TNewRegForm(QWidget* AOwner, TDataService& ds) : TQxBaseDialogForm(AOwner, QStringLiteral("用户注册")), mDs(ds)
{
    gActive = this;
    setClientSize(640, 360);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#333;}"));
    auto* g = new QGridLayout(pnlCenter);
    g->setContentsMargins(24, 18, 24, 12);
    // Both arrays are indexed by the Field enum, so their order must follow fUser to fMail.
    const char* captions[fCount] = {"账号", "密码", "确认密码", "手机号码", "安全邮箱"};
    const char* holders[fCount] = {"输入账号", "输入密码", "请再次输入密码", "为方便密码找回，请填写", "输入安全邮箱"};
    for (int i = 0; i < fCount; ++i) {
        g->addWidget(new QLabel(QString::fromUtf8(captions[i]), pnlCenter), i, 0);
        edits[i] = new QLineEdit(pnlCenter);
        edits[i]->setPlaceholderText(QString::fromUtf8(holders[i]));
        // Only the account, mobile and mail fields are limited to 36 characters; the two password
        // fields have no length limit here.
        if (i == fUser || i == fMobile || i == fMail) edits[i]->setMaxLength(36);
        if (i == fPass || i == fConfirm) edits[i]->setEchoMode(QLineEdit::Password);
        g->addWidget(edits[i], i, 1);
        marks[i] = new QLabel(pnlCenter);
        marks[i]->setWordWrap(true);
        marks[i]->setMinimumWidth(260);
        g->addWidget(marks[i], i, 2);
        // On focus-out, the account and both password fields are checked even when empty, so a
        // required field left blank shows its error. Mobile and mail are checked only when filled,
        // so an empty one keeps its current mark. On focus-in, an empty field shows its rule hint
        // in grey. The confirmation field takes the default case, so its empty hint clears the
        // mark.
        edits[i]->installEventFilter(new FocusWatcher(edits[i], [this, i](bool in) {
            if (!in) {
                if (i == fUser || !edits[i]->text().isEmpty() || i == fPass || i == fConfirm) checkField(i, true);
                return;
            }
            // A filled field keeps its last verdict when it gains focus again.
            if (!edits[i]->text().isEmpty()) return;
            QString hint;
            switch (i) {
            case fUser: hint = accounts::userNameRuleHint(); break;
            case fPass: hint = accounts::passwordRuleHint(); break;
            case fMobile: hint = accounts::mobileRuleHint(); break;
            case fMail: hint = accounts::mailRuleHint(); break;
            default: break;
            }
            marks[i]->setStyleSheet(QStringLiteral("color:#666;"));
            marks[i]->setText(hint);
        }));
    }
    auto* strength = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* bar = new QWidget(pnlCenter);
        bar->setFixedSize(40, 6);
        bar->setStyleSheet(QStringLiteral("background:silver;"));
        strengthBars.append(bar);
        strength->addWidget(bar);
    }
    lblStrength = new QLabel(pnlCenter);
    strength->addWidget(lblStrength);
    strength->addStretch(1);
    // The strength row sits in row fCount, directly under the last field, in the edit column.
    g->addLayout(strength, fCount, 1);
    auto* agree = new QLabel(QStringLiteral("点击提交注册表示同意 <a href=\"license\">用户协议</a>"), pnlCenter);
    g->addWidget(agree, fCount + 1, 1);
    // The agreement is a local page of the program folder, in a web dialog.
    connect(agree, &QLabel::linkActivated, this, [this] {
        // The page path is resolved by the data service's mPath and then turned into a file URL.
        const QUrl page = QUrl::fromLocalFile(mDs.mPath(QStringLiteral("Web/license.htm")));
        // If the shell supplies a web dialog, the page opens in it with an empty size. Otherwise
        // the file URL goes to the system's default handler.
        if (const auto& show = TShellServices::Get().mShowWebDialog)
            show(this, QStringLiteral("用户协议"), page.toString(), QSize());
        else
            QDesktopServices::openUrl(page);
    });
    auto* btnReg = new QPushButton(QStringLiteral("立即注册"), pnlCenter);
    g->addWidget(btnReg, fCount + 2, 1);
    // The stretch row below the button keeps all rows packed at the top when the window grows.
    g->setRowStretch(fCount + 3, 1);
    connect(btnReg, &QPushButton::clicked, this, [this] { btnRegClick(); });
    // The strength bars follow every edit of the password text, not only focus changes.
    connect(edits[fPass], &QLineEdit::textChanged, this, &TNewRegForm::updateStrength);
}

TNewRegForm::~TNewRegForm()
{
    if (gActive == this) gActive = nullptr;
}

QString TNewRegForm::mUserName() const { return edits[fUser]->text(); }
QString TNewRegForm::mPassword() const { return edits[fPass]->text(); }

void TNewRegForm::updateStrength()
{
    const auto s = accounts::passwordStrength(edits[fPass]->text());
    const int lit = accounts::strengthBars(s);
    // The colour integer is formatted as six zero-padded hex digits; for example 65280 becomes
    // "#00ff00".
    const QString color = QStringLiteral("#%1").arg(accounts::strengthColor(s), 6, 16, QLatin1Char('0'));
    for (int i = 0; i < strengthBars.size(); ++i)
        strengthBars[i]->setStyleSheet(QStringLiteral("background:%1;").arg(i < lit ? color : QStringLiteral("silver")));
    lblStrength->setText(accounts::strengthText(s));
}

void TNewRegForm::showResult(int field, const QString& error)
{
    // The pictures "Error.png" / "Right.png" stand beside the field as marks.
    if (error.isEmpty()) {
        marks[field]->setStyleSheet(QStringLiteral("color:#1A8A1A;"));
        marks[field]->setText(QStringLiteral("✔"));
    } else {
        marks[field]->setStyleSheet(QStringLiteral("color:#D02020;"));
        marks[field]->setText(QStringLiteral("✘ ") + error);
    }
}

// An empty error string means the field passed. The confirmation is compared with the current
// password text, so editing the password does not re-mark the confirmation until that field is
// checked again. Availability requests use type codes 0, 1 and 2 for account, mobile and mail,
// matching mDispAccUsed. The method returns true before the server answers, and that answer later
// overwrites the mark.
bool TNewRegForm::checkField(int field, bool askAvailability)
{
    const QString text = edits[field]->text();
    QString error;
    switch (field) {
    case fUser: error = accounts::checkRegUserName(text); break;
    case fPass: error = accounts::checkRegPassword(text); break;
    case fConfirm: error = accounts::checkRegConfirm(edits[fPass]->text(), text); break;
    case fMobile: error = accounts::checkRegMobile(text); break;
    case fMail: error = accounts::checkRegMail(text); break;
    default: break;
    }
    showResult(field, error);
    if (!error.isEmpty()) return false;
    // Empty optional fields that pass are not sent for an availability check.
    if (askAvailability && !text.isEmpty()) {
        if (field == fUser) mDs.mAskAccUsed(0, text);
        if (field == fMobile) mDs.mAskAccUsed(1, text);
        if (field == fMail) mDs.mAskAccUsed(2, text);
    }
    return true;
}

bool TNewRegForm::btnRegClick()
{
    for (int i = 0; i < fCount; ++i) {
        // Checks run without availability requests, so submitting sends no new queries. A passing
        // field has its mark rewritten as a pass, replacing any earlier server answer.
        if (!checkField(i, false)) {
            edits[i]->setFocus();
            return false;
        }
    }
    mDs.mAskRegister(edits[fUser]->text(), edits[fPass]->text(), edits[fMobile]->text(), edits[fMail]->text(),
                     QString(), 0, 0, 0);
    return true;
}

void TNewRegForm::mDispAccUsed(int byType, int byResult)
{
    // Maps the server's type code back to the same field that checkField used when asking; unknown
    // codes are ignored.
    const int field = byType == 0 ? fUser : byType == 1 ? fMobile : byType == 2 ? fMail : -1;
    if (field < 0) return;
    // The result text comes from accUsedText; an empty text shows the pass mark.
    showResult(field, accounts::accUsedText(byType, byResult));
}

void TNewRegForm::mDispRegister(int byResult)
{
    // A zero result closes the dialog as accepted. Any other result shows its text as a hint and
    // returns focus to the account field, unless the text is empty, in which case nothing happens.
    if (byResult == 0) {
        accept();
        return;
    }
    const QString text = accounts::registerResultText(byResult);
    if (text.isEmpty()) return;
    qxdlg::ShowHint(this, text);
    edits[fUser]->setFocus();
}
