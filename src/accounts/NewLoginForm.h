// The login window. It shows what the login session (connect, log in, time
// out, count down and log in again) reports, keeps the "User" element of
// custom.xml and carries the start-up progress.
#pragma once

#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class TLoginSession;

// The login button: a progress bar that can be pressed.
class TProgressButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    int mProgress() const { return FProgress; }
    void mSetProgress(int p);
    void mAddProgress(int step) { mSetProgress(FProgress + step); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int FProgress = 0;
};

class TNewLoginForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TNewLoginForm(QWidget* AOwner, TDataService& ds, TLoginSession& session, const QString& accountArg = {});

    bool mbRemember = false;
    bool mbAutoLogin = false;
    int mTag = 0;   // 1 once start-up completed (set by the main window)

    void mDoLogin(const TUserInfo& info);
    void mDoReLogin(const QString& strHint);
    void mCancelLogin();
    void mBackToInitStat();
    void mDispLogin(int byResult);
    // Start-up completed: progress 100, tag 1, closed with OK.
    void mFinish();
    // After a log-out: open the registration window once the dialog shows.
    void mArmRegistration();
    // After a log-out: the button offers "登录" again.
    void mShowLoggedOut();
    // Start-up progress on the button: a step of a start-up answer, and the
    // records of a finance or ex-rights answer (a point each, at least one;
    // it stays below 100 until start-up completes).
    void mAddProgress(int AStep);
    void mAddRecordsProgress(int ARecords);
    // True while the first login of the program has not completed (closing
    // the dialog then ends the program).
    bool mFirstLogin() const { return FFirstLogin; }

    TProgressButton* btnLogin = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPass = nullptr;
    QCheckBox* chkRemember = nullptr;
    QCheckBox* chkAutoLogin = nullptr;
    QPushButton* btnForget = nullptr;
    QPushButton* btnRegister = nullptr;
    QPushButton* btnQQ = nullptr;
    QPushButton* btnGuest = nullptr;
    QLabel* lblHintLine = nullptr;

signals:
    void loginSucceeded(const QString& userName);
    void loginFailed();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void btnLoginClick();
    void setInputsEnabled(bool on);
    void readStoredUser();
    void writeStoredUser(const QString& digest);
    void openRegistration();
    void openFindPassword();
    void onFailed(const QString& text);
    void onCountdown(int secondsLeft, const QString& text);

    TDataService& mDs;
    TLoginSession& mSession;
    QString FAccountArg;
    bool FAccountArgUsed = false;
    // The remembered password is kept as its digest; the edit then shows a
    // mask and the digest is used as long as the edit is not changed.
    QString FStoredDigest;
    QString FStoredMask;
    bool FOpenRegOnShow = false;
    bool FFirstLogin = true;
    QTimer RegTimer;
};
