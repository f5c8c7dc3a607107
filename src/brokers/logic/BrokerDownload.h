// Downloads one catalogue program's archive and installs it: https (or http
// on this machine) only, redirects never to a less safe scheme nor off the
// allowed addresses, the size capped, the archive's SHA-256 compared with
// the catalogue's before anything is unpacked, then unpacked safely into the
// program's install folder. The archive itself lives in the per-user data
// folder and is removed afterwards.
#pragma once

#include "brokers/logic/TradeManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

class TBrokerDownload : public QObject {
    Q_OBJECT
public:
    enum class Result { Done, DownloadFailed, UnpackFailed, Cancelled };

    TBrokerDownload(const TTradeManager& manager, TTradeSoftware ts, QObject* parent = nullptr);
    ~TBrokerDownload() override;

    qint64 maxBytes = 256ll * 1024 * 1024;

    void start();
    void cancel();
    // The message of a result: "下载完毕！", "下载失败！" or "解压失败！".
    static QString ResultText(Result r);
    QString detail() const { return mDetail; }

signals:
    // Percent of the transfer, 0 ... 90 (unpacking brings it to 100).
    void progress(int percent, qint64 received, qint64 total);
    // The archive is complete and checked; unpacking starts (it can no
    // longer be cancelled).
    void unpacking();
    void finished(TBrokerDownload::Result result);

private:
    void onReadyRead();
    void onFinished();
    void finish(Result r, const QString& detail);

    const TTradeManager& mManager;
    TTradeSoftware mTS;
    QNetworkAccessManager* mNam = nullptr;
    QPointer<QNetworkReply> mReply;
    QFile mFile;
    QCryptographicHash mHash{QCryptographicHash::Sha256};
    qint64 mReceived = 0;
    QString mDetail;
    bool mDone = false;
};
