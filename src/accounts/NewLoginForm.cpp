/*
 * Builds the login dialog and its progress button, turns the user's choices into TUserInfo
 * requests for the login session, and shows what the session reports through its failed, countdown
 * and finished signals. The remembered login is read from and written to the data service's
 * documents; a remembered password is held as its digest while the password edit shows a fixed
 * mask. The button cancels while a login runs and serves as the start-up progress bar, fed by
 * mAddProgress and mAddRecordsProgress until mFinish sets 100 and accepts the dialog.
 */
#include "accounts/NewLoginForm.h"

#include "shell/frames/ShellServices.h"

#include "accounts/AccountRules.h"
#include "accounts/FindPwdForm.h"
#include "accounts/NewRegForm.h"
#include "model/VelupUtils.h"
#include "net/LoginSession.h"
#include "shell/frames/QxFonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QUrl>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

void TProgressButton::mSetProgress(int p)
{
    // Clamped to 0..100, so the steps added by mAddProgress cannot push the bar past its ends.
    FProgress = qBound(0, p, 100);
    update();
}

void TProgressButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(0x2B, 0x6C, 0xC4));
    // The lit part is proportional: a 340-pixel button at 25 percent fills the first 85 pixels.
    if (FProgress > 0) p.fillRect(QRect(0, 0, r.width() * FProgress / 100, r.height()), QColor(0x3F, 0x9A, 0x3A));
    p.setPen(isEnabled() ? Qt::white : Qt::lightGray);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

TNewLoginForm::TNewLoginForm(QWidget* AOwner, TDataService& ds, TLoginSession& session, const QString& accountArg)
    : TQxBaseDialogForm(AOwner, QStringLiteral("用户登录")), mDs(ds), mSession(session), FAccountArg(accountArg)
{
    setClientSize(420, 330);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#333;}"));
    const QFont f = qxfont::pixelFont(QStringLiteral("宋体"), 14);
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(40, 20, 40, 12);
    v->setSpacing(10);

    edtUser = new QLineEdit(pnlCenter);
    edtUser->setPlaceholderText(QStringLiteral("输入账号"));
    edtUser->setFont(f);
    edtUser->setMinimumHeight(30);
    v->addWidget(edtUser);
    edtPass = new QLineEdit(pnlCenter);
    edtPass->setPlaceholderText(QStringLiteral("输入密码"));
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->setFont(f);
    edtPass->setMinimumHeight(30);
    v->addWidget(edtPass);

    auto* opts = new QHBoxLayout;
    chkRemember = new QCheckBox(QStringLiteral("记住密码"), pnlCenter);
    chkAutoLogin = new QCheckBox(QStringLiteral("自动登录"), pnlCenter);
    btnForget = new QPushButton(QStringLiteral("忘记密码"), pnlCenter);
    btnForget->setFlat(true);
    btnForget->setCursor(Qt::PointingHandCursor);
    opts->addWidget(chkRemember);
    opts->addWidget(chkAutoLogin);
    opts->addStretch(1);
    opts->addWidget(btnForget);
    v->addLayout(opts);

    btnLogin = new TProgressButton(QStringLiteral("登录"), pnlCenter);
    btnLogin->setMinimumHeight(34);
    btnLogin->setFont(qxfont::pixelFont(QStringLiteral("微软雅黑"), 16));
    v->addWidget(btnLogin);

    lblHintLine = new QLabel(QStringLiteral("通讯中断，30秒后自动重连"), pnlCenter);
    lblHintLine->setStyleSheet(QStringLiteral("color:#DA8A00;"));
    lblHintLine->hide();
    v->addWidget(lblHintLine);

    v->addWidget(new QLabel(QStringLiteral("没有账号，您也可以："), pnlCenter));
    auto* other = new QHBoxLayout;
    btnRegister = new QPushButton(QStringLiteral("快速注册"), pnlCenter);
    btnQQ = new QPushButton(QStringLiteral("QQ登录"), pnlCenter);
    btnGuest = new QPushButton(QStringLiteral("游客访问"), pnlCenter);
    other->addWidget(btnRegister);
    other->addWidget(btnQQ);
    other->addWidget(btnGuest);
    other->addStretch(1);
    v->addLayout(other);
    v->addStretch(1);
    // The product's web site opens in the system's browser.
    const QString site = mDs.mWebAddresses().FWebHome;
    if (!site.isEmpty()) {
        auto* web = new QLabel(QStringLiteral("官方网站：<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), pnlCenter);
        web->setTextFormat(Qt::RichText);
        web->setOpenExternalLinks(false);
        connect(web, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
        v->addWidget(web);
    }

    // The two boxes are coupled: auto login implies remember, and clearing remember clears auto
    // login; each handler's change fires the other's once, without a loop.
    connect(chkAutoLogin, &QCheckBox::toggled, this, [this](bool on) {
        mbAutoLogin = on;
        if (on) chkRemember->setChecked(true);
    });
    connect(chkRemember, &QCheckBox::toggled, this, [this](bool on) {
        mbRemember = on;
        if (!on) chkAutoLogin->setChecked(false);
    });
    // textEdited fires only for the user's typing, not for setText, so the mask set by
    // readStoredUser keeps the digest and any typed change drops it.
    connect(edtPass, &QLineEdit::textEdited, this, [this] { FStoredDigest.clear(); });
    connect(edtPass, &QLineEdit::returnPressed, this, &TNewLoginForm::btnLoginClick);
    connect(btnLogin, &QPushButton::clicked, this, &TNewLoginForm::btnLoginClick);
    // A guest logs in with an empty TUserInfo.
    connect(btnGuest, &QPushButton::clicked, this, [this] { mDoLogin(TUserInfo{}); });
    // The third-party page hands over an account: the edits are emptied and
    // it logs in with what the page gave.
    connect(btnQQ, &QPushButton::clicked, this, [this] {
        const auto& login = TShellServices::Get().mThirdPartyLogin;
        QString user, credential;
        if (!login || !login(this, user, credential)) return;
        edtUser->clear();
        edtPass->clear();
        FStoredDigest.clear();
        TUserInfo info;
        info.strUserName = user;
        info.strUserPass = credential;
        mDoLogin(info);
    });
    connect(btnRegister, &QPushButton::clicked, this, &TNewLoginForm::openRegistration);
    connect(btnForget, &QPushButton::clicked, this, &TNewLoginForm::openFindPassword);

    connect(&mSession, &TLoginSession::failed, this, &TNewLoginForm::onFailed);
    connect(&mSession, &TLoginSession::countdown, this, &TNewLoginForm::onCountdown);
    connect(&mSession, &TLoginSession::finished, this, &TNewLoginForm::mFinish);

    // A 1 ms single shot lets openRegistration run its modal dialog from the event loop after
    // showEvent has returned.
    RegTimer.setSingleShot(true);
    RegTimer.setInterval(1);
    connect(&RegTimer, &QTimer::timeout, this, &TNewLoginForm::openRegistration);
}

void TNewLoginForm::setInputsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{edtUser, edtPass, chkRemember, chkAutoLogin, btnForget,
                                                      btnRegister, btnQQ, btnGuest})
        w->setEnabled(on);
}

void TNewLoginForm::showEvent(QShowEvent* e)
{
    TQxBaseDialogForm::showEvent(e);
    if (FOpenRegOnShow) {
        FOpenRegOnShow = false;
        RegTimer.start();
    }
    // Nothing is reset while logged in, logging in or counting down, so showing the dialog again
    // does not disturb a running attempt.
    if (mDs.miStatus() & dsLoggedIn) return;
    if (mSession.mLoggingIn() || mSession.mCountingDown()) return;
    setInputsEnabled(true);
    edtUser->setFocus();
    btnLogin->mSetProgress(0);
    // The launcher's account is tried at most once, even when it does not split.
    if (!FAccountArg.isEmpty() && !FAccountArgUsed) {
        // The launcher's account: the credential already has the form the
        // login request sends.
        FAccountArgUsed = true;
        TUserInfo info;
        if (accounts::splitAccountArgument(FAccountArg, info.strUserName, info.strUserPass)) {
            edtUser->setText(info.strUserName);
            mDoLogin(info);
            return;
        }
        qWarning("The account argument does not have the form account:<user>:<credential>; ignored");
    }
    readStoredUser();
    // Automatic login needs the box, a user name and a remembered digest; the digest is sent as
    // the password.
    if (mbAutoLogin && !edtUser->text().trimmed().isEmpty() && !FStoredDigest.isEmpty()) {
        TUserInfo info;
        info.strUserName = edtUser->text().trimmed();
        info.strUserPass = FStoredDigest;
        mDoLogin(info);
    }
}

void TNewLoginForm::readStoredUser()
{
    const TStoredLogin s = mDs.mDocs().mReadUser();
    // Remember shows checked when either flag was stored; the fields are also read back here
    // because setChecked does not emit toggled when the state does not change.
    chkRemember->setChecked(s.mbRemember || s.mbAutoLogin);
    chkAutoLogin->setChecked(s.mbAutoLogin);
    mbRemember = chkRemember->isChecked();
    mbAutoLogin = chkAutoLogin->isChecked();
    edtUser->setText(s.mstrID);
    FStoredDigest = s.mstrWD.isEmpty() ? QString() : TVelupUtils::StrDecode(s.mstrWD);
    // The edit shows a mask of fixed length, never the digest.
    FStoredMask = FStoredDigest.isEmpty() ? QString() : QString(8, QChar(0x25CF));
    // setText is not an edit, so showing the mask keeps the digest.
    edtPass->setText(FStoredMask);
}

void TNewLoginForm::writeStoredUser(const QString& digest)
{
    TStoredLogin s;
    s.mbRemember = mbRemember;
    s.mbAutoLogin = mbAutoLogin;
    // Without remember or auto login the name and digest stay empty, which replaces any earlier
    // remembered login.
    if (mbRemember || mbAutoLogin) {
        s.mstrID = edtUser->text();
        s.mstrWD = TVelupUtils::StrEncode(digest);
    }
    mDs.mDocs().mWriteUser(s);
    // A failed save is only warned about; the login still goes ahead.
    if (!mDs.mDocs().mSaveCustomXML()) qWarning("custom.xml could not be saved");
}

void TNewLoginForm::btnLoginClick()
{
    // While a login is in progress the button reads "断开连接" and cancels instead.
    if (mDs.miStatus() & dsLogging) {
        mCancelLogin();
        btnLogin->setText(QStringLiteral("登录"));
        return;
    }
    edtUser->setText(edtUser->text().trimmed());
    // The unchanged mask is left as it is so it still compares equal; any other password is
    // trimmed.
    if (FStoredDigest.isEmpty() || edtPass->text() != FStoredMask) edtPass->setText(edtPass->text().trimmed());
    if (edtUser->text().isEmpty()) {
        qxdlg::ShowHint(this, QStringLiteral("账号不能为空。"));
        edtUser->setFocus();
        return;
    }
    if (edtPass->text().isEmpty()) {
        qxdlg::ShowHint(this, QStringLiteral("密码不能为空。"));
        edtPass->setFocus();
        return;
    }
    // The stored digest is reused only while the edit still shows the unchanged mask; otherwise
    // the typed password is digested.
    const QString digest = (!FStoredDigest.isEmpty() && edtPass->text() == FStoredMask)
                               ? FStoredDigest
                               : mDs.mPasswordDigest(edtPass->text());
    // The choice is saved before the login answer, so it is kept even when this login then fails.
    writeStoredUser(digest);
    TUserInfo info;
    info.strUserName = edtUser->text();
    info.strUserPass = digest;
    mDoLogin(info);
}

void TNewLoginForm::mDoLogin(const TUserInfo& info)
{
    setInputsEnabled(false);
    lblHintLine->hide();
    btnLogin->mSetProgress(0);
    btnLogin->setText(QStringLiteral("断开连接"));
    // Only one override cursor is pushed; mBackToInitStat and mFinish pop every one there is.
    if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::BusyCursor);
    mSession.mDoLogin(info);
}

void TNewLoginForm::mBackToInitStat()
{
    setInputsEnabled(true);
    edtUser->setFocus();
    btnLogin->mSetProgress(0);
    btnLogin->setText(QStringLiteral("登录"));
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TNewLoginForm::mCancelLogin()
{
    mSession.mCancelLogin();
    mBackToInitStat();
}

void TNewLoginForm::mDoReLogin(const QString& strHint)
{
    btnLogin->setText(QStringLiteral("立即登录"));
    mSession.mDoReLogin(strHint);
}

void TNewLoginForm::mDispLogin(int byResult)
{
    mSession.mDispLogin(byResult);
    if (byResult == 0) {
        // A successful answer adds 10 to the start-up progress on the button.
        btnLogin->mAddProgress(10);
        emit loginSucceeded(mDs.mUserInfo().strUserName);
    } else {
        emit loginFailed();
    }
}

void TNewLoginForm::onFailed(const QString& text)
{
    mBackToInitStat();
    qxdlg::ShowHint(this, text);
}

void TNewLoginForm::onCountdown(int secondsLeft, const QString& text)
{
    // At zero the button again reads "断开连接" with the inputs locked, as during a login; while
    // counting, the inputs are freed and the button offers "立即登录" next to the countdown text.
    if (secondsLeft <= 0) {
        lblHintLine->hide();
        btnLogin->setText(QStringLiteral("断开连接"));
        setInputsEnabled(false);
        return;
    }
    mBackToInitStat();
    btnLogin->setText(QStringLiteral("立即登录"));
    lblHintLine->setText(text);
    lblHintLine->show();
}

void TNewLoginForm::mShowLoggedOut() { btnLogin->setText(QStringLiteral("登录")); }

void TNewLoginForm::mAddProgress(int AStep) { btnLogin->mAddProgress(AStep); }

void TNewLoginForm::mAddRecordsProgress(int ARecords)
{
    // Each record adds a point, at least one per call, capped at 99: at 95 with 10 records the bar
    // shows 99, and only mFinish reaches 100.
    if (btnLogin->mProgress() < 99) btnLogin->mSetProgress(qMin(99, btnLogin->mProgress() + qMax(ARecords, 1)));
}

void TNewLoginForm::mFinish()
{
    btnLogin->mSetProgress(100);
    mTag = 1;
    FFirstLogin = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    btnLogin->setText(QStringLiteral("登录"));
    setInputsEnabled(true);
    if (isVisible()) accept();
}

void TNewLoginForm::mArmRegistration()
{
    // When hidden, the request waits for the next showEvent, which starts the timer.
    if (isVisible())
        RegTimer.start();
    else
        FOpenRegOnShow = true;
}

void TNewLoginForm::openRegistration()
{
    // Both windows talk to the server, so the service connects first when it is not connected.
    if (!(mDs.miStatus() & dsConnected)) mDs.mConnect();
    TNewRegForm reg(this, mDs);
    if (reg.exec() != QDialog::Accepted) return;
    edtUser->setText(reg.mUserName());
    edtPass->setText(reg.mPassword());
    // The new account's password is in the edit as typed, so the digest is cleared and the next
    // login digests it.
    FStoredDigest.clear();
    TQxHintDialogForm ok(this, QStringLiteral("恭喜你成为Velmora的会员！"), QStringLiteral("提示"));
    ok.lblConfirm->setText(QStringLiteral("返回登录"));
    ok.exec();
}

void TNewLoginForm::openFindPassword()
{
    if (!(mDs.miStatus() & dsConnected)) mDs.mConnect();
    TFindPwdForm dlg(this, mDs);
    dlg.exec();
}
