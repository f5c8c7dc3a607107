/*
 * Downloads one catalogue program's zip archive to a temporary file beside its install folder,
 * then unpacks it there. start() checks the address, the install folder and the expected digest
 * length, then opens the temporary file. The reply's readyRead, finished, redirected and
 * downloadProgress signals then drive onReadyRead, onFinished and the progress signal. Every
 * outcome, including cancel(), goes through finish(). finish() runs at most once, stops the reply,
 * deletes the temporary file and emits finished.
 */
#include "brokers/logic/BrokerDownload.h"

#include "brokers/logic/SafeUnzip.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TBrokerDownload::TBrokerDownload(const TTradeManager& manager, TTradeSoftware ts, QObject* parent)
    : QObject(parent), mManager(manager), mTS(std::move(ts)), mNam(new QNetworkAccessManager(this))
{
}

TBrokerDownload::~TBrokerDownload()
{
    // Covers destruction before finish(): the transfer is stopped, and a temporary file that was
    // given a name is deleted.
    if (mReply)
        mReply->abort();
    if (mFile.isOpen())
        mFile.close();
    if (!mFile.fileName().isEmpty())
        mFile.remove();
}

QString TBrokerDownload::ResultText(Result r)
{
    // Cancelled shares the download-failure text; the download dialog shows no hint for it.
    switch (r) {
    case Result::Done: return QStringLiteral("下载完毕！");
    case Result::UnpackFailed: return QStringLiteral("解压失败！");
    case Result::DownloadFailed:
    case Result::Cancelled: break;
    }
    return QStringLiteral("下载失败！");
}

void TBrokerDownload::start()
{
    const QUrl url = mManager.mDownloadUrl(mTS);
    const QString dir = mManager.mInstallDir(mTS);
    // The expected digest must be 32 bytes long. Failures here are queued, so finished is never
    // emitted from inside start().
    if (!url.isValid() || dir.isEmpty() || mTS.mSha256.size() != 32) {
        QMetaObject::invokeMethod(this, [this] { finish(Result::DownloadFailed, QStringLiteral("no safe address")); },
                                  Qt::QueuedConnection);
        return;
    }
    const QString tradeDir = QFileInfo(dir).absolutePath();   // <data>/Trade/<broker>
    QDir().mkpath(tradeDir);
    // The temporary archive sits in the broker's folder, one level above the install folder, named
    // by the program ID: for example, ID 7 gives temp-7.zip. Truncate discards any file left over
    // from an earlier attempt.
    mFile.setFileName(tradeDir + QStringLiteral("/temp-%1.zip").arg(mTS.miID));
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMetaObject::invokeMethod(this, [this] { finish(Result::DownloadFailed, mFile.errorString()); },
                                  Qt::QueuedConnection);
        return;
    }
    QNetworkRequest req(url);
    // Every redirect hop waits for redirectAllowed from the lambda below, with at most five hops.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    mReply = mNam->get(req);
    connect(mReply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
        // Only to an allowed address: https, or http on this machine when
        // the download started there.
        const QUrl from = mReply->url();
        // A hop from https to any other scheme is refused, even when the target passes
        // IsAllowedDownloadUrl.
        if (IsAllowedDownloadUrl(to) && !(from.scheme() == u"https" && to.scheme() != u"https"))
            emit mReply->redirectAllowed();
        else
            finish(Result::DownloadFailed, QStringLiteral("redirect refused: ") + to.toString());
    });
    connect(mReply, &QNetworkReply::readyRead, this, &TBrokerDownload::onReadyRead);
    connect(mReply, &QNetworkReply::finished, this, &TBrokerDownload::onFinished);
    connect(mReply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        // The transfer fills only 0–90 %: for example, 512 KB of 1024 KB gives 45, and 100 is sent
        // after unpacking. An unknown total reports 0.
        emit progress(total > 0 ? int(got * 90 / total) : 0, got, total);
    });
}

void TBrokerDownload::cancel()
{
    finish(Result::Cancelled, QStringLiteral("cancelled"));
}

void TBrokerDownload::onReadyRead()
{
    if (mDone || !mReply)
        return;
    const QByteArray chunk = mReply->readAll();
    mReceived += chunk.size();
    // The size limit is checked before hashing or writing, so a chunk that crosses it never
    // reaches the file.
    if (mReceived > maxBytes) {
        finish(Result::DownloadFailed, QStringLiteral("archive too large"));
        return;
    }
    mHash.addData(chunk);
    if (mFile.write(chunk) != chunk.size())
        finish(Result::DownloadFailed, mFile.errorString());
}

void TBrokerDownload::onFinished()
{
    if (mDone || !mReply)
        return;
    // Drains any data still pending before the error and digest checks.
    onReadyRead();
    if (mDone)
        return;
    if (mReply->error() != QNetworkReply::NoError) {
        finish(Result::DownloadFailed, mReply->errorString());
        return;
    }
    // The file is closed first so the bytes are flushed before the digest comparison and before
    // unpacking reads it.
    mFile.close();
    if (mHash.result() != mTS.mSha256) {
        finish(Result::DownloadFailed, QStringLiteral("the archive does not match the catalogue's SHA-256"));
        return;
    }
    // Lets the dialog disable cancel; the unzip below runs synchronously.
    emit unpacking();
    QString why;
    if (!brokers::unzipInto(mFile.fileName(), mManager.mInstallDir(mTS), &why)) {
        finish(Result::UnpackFailed, why);
        return;
    }
    emit progress(100, mReceived, mReceived);
    // The temporary file is removed in finish() on success as well.
    finish(Result::Done, {});
}

void TBrokerDownload::finish(Result r, const QString& detail)
{
    // The mDone guard makes finish() run once, so a later cancel or a second failure is ignored.
    if (mDone)
        return;
    mDone = true;
    mDetail = detail;
    if (mReply) {
        // Disconnected before abort so the aborted reply's signals no longer reach this object.
        mReply->disconnect(this);
        mReply->abort();
        mReply->deleteLater();
    }
    mFile.close();
    mFile.remove();
    emit finished(r);
}
