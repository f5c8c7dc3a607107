/*
 * Drives a login through the data service with three timers. mDoLogin sets the logging bit,
 * connects if needed and polls until connected, then asks for a login with the stored account or,
 * with an empty name, starts initialisation at once. Forwarded answers either end in finished or
 * cancel, which disconnects, clears the account and emits failed. After a lost connection a
 * countdown re-runs mDoLogin with the kept mGiven.
 */
#include "net/LoginSession.h"

TLoginSession::TLoginSession(TDataService& ds, QObject* parent) : QObject(parent), mDs(ds)
{
    connect(&mConnectTimer, &QTimer::timeout, this, &TLoginSession::ConnectTimerTimer);
    connect(&mLoginTimer, &QTimer::timeout, this, &TLoginSession::LoginTimerTimer);
    connect(&mReConnectTimer, &QTimer::timeout, this, &TLoginSession::ReConnectTimerTimer);
}

QString TLoginSession::resultText(int result)
{
    // Any code not listed gives an empty text, which mDispLogin treats as a result to ignore.
    switch (result) {
    case 2:
    case 98: return QStringLiteral("用户名或密码不正确。");
    case 3: return QStringLiteral("该账号临时被禁用，请稍后再试。");
    case 4: return QStringLiteral("该IP临时被禁用，请稍后再试。");
    default: return {};
    }
}

void TLoginSession::stopTimers()
{
    mConnectTimer.stop();
    mLoginTimer.stop();
}

void TLoginSession::mDoLogin(const TUserInfo& info)
{
    mReConnectTimer.stop();
    // Kept apart from the data service's account so a later countdown can log in again with it.
    mGiven = info;
    mDs.mSetStatusBits(dsLogging);
    if (!(mDs.miStatus() & dsConnected)) mDs.mConnect();
    mDs.SetmUserInfo(info);
    mcConnectTime.start();
    mConnectTimer.start(mTimings.pollMs);
}

void TLoginSession::ConnectTimerTimer()
{
    if (mDs.miStatus() & dsConnected) {
        mConnectTimer.stop();
        if (!mDs.mUserInfo().strUserName.isEmpty()) {
            mcLoginTime.start();
            mLoginTimer.start(mTimings.pollMs);
            if (!mDs.mCanBreakInit()) mDs.mAskLogin(mDs.mUserInfo().strUserName, mDs.mUserInfo().strUserPass);
        } else {
            mDs.mInitial();
        }
        return;
    }
    // For integers this equals elapsed >= connectTimeoutMs; with 30000 the first poll at or after
    // 30 s gives up.
    if (mcConnectTime.elapsed() > mTimings.connectTimeoutMs - 1) {
        mConnectTimer.stop();
        mCancelLogin();
        emit failed(QStringLiteral("对不起，暂时无法连接到服务器，请稍后再试。"));
    }
}

void TLoginSession::LoginTimerTimer()
{
    if (mcLoginTime.elapsed() >= mTimings.loginTimeoutMs) {
        mLoginTimer.stop();
        mCancelLogin();
        emit failed(QStringLiteral("对不起，暂时无法登录，请稍后再试。"));
    }
}

void TLoginSession::mCancelLogin()
{
    stopTimers();
    mDs.mDisconnect();
    mDs.SetmUserInfo(TUserInfo{});
}

void TLoginSession::mDispLogin(int result)
{
    mLoginTimer.stop();
    if (result == 0) {
        mDs.mInitial();
        return;
    }
    const QString text = resultText(result);
    // An unlisted non-zero result only stops the login timer; the connection and the account stay
    // as they are.
    if (text.isEmpty()) return;
    mCancelLogin();
    emit failed(text);
}

void TLoginSession::mAfterInit()
{
    stopTimers();
    mDs.mClearStatusBits(dsLogging);
    emit finished();
}

void TLoginSession::mDispInitFailed(const QString& hint)
{
    mCancelLogin();
    emit failed(hint);
}

void TLoginSession::mDispConnectionLost()
{
    // The account the user gave is kept for the re-login: cancelling the
    // running login must not turn the reconnect into a guest login.
    const TUserInfo given = mLoggingIn() ? mGiven : mDs.mUserInfo();
    // During a login the full cancel also stops the timers and clears the account; otherwise only
    // the connection is dropped.
    if (mLoggingIn())
        mCancelLogin();
    else
        mDs.mDisconnect();
    mGiven = given;
    mDoReLogin(QStringLiteral("连接中断"));
}

void TLoginSession::mDoReLogin(const QString& strHint)
{
    stopTimers();
    mHint = strHint;
    mSecondsLeft = mTimings.reconnectSeconds;
    emit countdown(mSecondsLeft, mHint + QStringLiteral("，") + QString::number(mSecondsLeft) + QStringLiteral("秒后自动重连"));
    mReConnectTimer.start(mTimings.countdownStepMs);
}

void TLoginSession::ReConnectTimerTimer()
{
    // With reconnectSeconds 30 the ticks show 29 down to 1, and the 30th tick, about 30 s after
    // mDoReLogin, logs in again.
    if (--mSecondsLeft > 0) {
        emit countdown(mSecondsLeft,
                       mHint + QStringLiteral("，") + QString::number(mSecondsLeft) + QStringLiteral("秒后自动重连"));
        return;
    }
    mReConnectTimer.stop();
    // A count of 0 with an empty text marks the end of the countdown.
    emit countdown(0, QString());
    mDoLogin(mGiven);
}
