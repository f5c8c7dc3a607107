// The login as the data service takes part in it: connect, log in (or go on
// as a guest), start the synchronisation, time out, and after a lost
// connection count down and log in again. The login window shows what this
// object reports; it holds no widgets, so the session also runs headless.
//
// The main window forwards the data service's mDispLogin, mAfterInit,
// mDispInitFailed and mDispConnectionLost to the session.
#pragma once

#include "net/DataService.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TLoginSession : public QObject {
    Q_OBJECT
public:
    explicit TLoginSession(TDataService& ds, QObject* parent = nullptr);

    // Logs in with an account (digest = the credential form of the password)
    // or, with an empty name, as a guest.
    void mDoLogin(const TUserInfo& info);
    // Stops the timers, disconnects and forgets the account of the session.
    void mCancelLogin();
    // After a lost connection: count down, then log in again with the account
    // the user gave (also when the loss came during the login itself).
    void mDoReLogin(const QString& strHint);
    bool mLoggingIn() const { return mDs.miStatus() & dsLogging; }
    bool mCountingDown() const { return mReConnectTimer.isActive(); }
    // The account the next automatic re-login uses.
    const TUserInfo& mGivenAccount() const { return mGiven; }

    // Answers the main window forwards.
    void mDispLogin(int result);
    void mAfterInit();
    void mDispInitFailed(const QString& hint);
    void mDispConnectionLost();

    // Time limits; tests shorten them.
    struct Timings {
        int pollMs = 50;
        int connectTimeoutMs = 30000;
        int loginTimeoutMs = 30000;
        int reconnectSeconds = 30;
        int countdownStepMs = 1000;
    };
    void setTimings(const Timings& t) { mTimings = t; }

    // The message of a login result; empty for results that show nothing.
    static QString resultText(int result);

signals:
    // A message for the user ("对不起，暂时无法连接到服务器，请稍后再试。" ...).
    void failed(const QString& text);
    // The hint line during the re-connect countdown: "连接中断，N秒后自动重连".
    void countdown(int secondsLeft, const QString& text);
    // Start-up has ended: the login window closes.
    void finished();

private:
    void ConnectTimerTimer();
    void LoginTimerTimer();
    void ReConnectTimerTimer();
    void stopTimers();

    TDataService& mDs;
    Timings mTimings;
    TUserInfo mGiven;
    QString mHint;
    QTimer mConnectTimer;
    QTimer mLoginTimer;
    QTimer mReConnectTimer;
    QElapsedTimer mcConnectTime;
    QElapsedTimer mcLoginTime;
    int mSecondsLeft = 0;
};
