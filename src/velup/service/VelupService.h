// The launcher's own small data service: the same transport and address
// rotation as the terminal's, but only the file command 33013. It asks for
// the release list, checks its signature, offers what is newer than the
// installed release, fetches the files (a few at a time, each with a
// time-out and a few tries) and installs them.
#pragma once

#include "net/NetBinding.h"
#include "velup/logic/ReleaseInstall.h"
#include "velup/logic/ReleaseList.h"
#include "velup/logic/VersionFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class TVelupService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString programDir;
        velup::PublicKey publicKey{};
        QString netLibrary;                     // empty = libNetDLL.so in the program folder
        int listTimeoutMs = 15000;              // no answer and no transport event at all
        int fileTimeoutMs = 20000;              // per outstanding file
        int fileTries = 3;                      // asks per file before the update fails
        qint64 windowBytes = 8 * 1024 * 1024;   // bytes asked and not yet answered
    };

    explicit TVelupService(Options options, QObject* parent = nullptr);
    ~TVelupService() override;

    // Reads "config.xml" and "CFG/evh.dat", loads the transport, connects and
    // asks for the list. False with a reason when there is nothing to
    // connect to (no transport, no address).
    bool start(QString* error);
    // After a lost or failed connection: reads the version file again,
    // reconnects and asks for the list again.
    void retry();
    // Asks for every file of the offered update.
    void startDownload();
    // Disconnects and installs the complete update; false with a reason (the
    // installed release stays as it was).
    bool install(QString* error);
    void stop();

    velup::InstalledRelease installed() const { return mInstalled; }
    uint32_t offeredVersion() const { return mList.newestVersion(); }
    uint32_t minVersion() const { return mList.minVersion; }
    bool versionTooLow() const { return mInstalled.version < mList.minVersion; }
    QStringList news() const { return mList.releases.isEmpty() ? QStringList() : mList.releases.first().news; }
    QString downloadUrl() const { return mDownloadUrl; }
    const velup::ReleaseUpdate* update() const { return mUpdate.get(); }

signals:
    void nothingNew();
    void offer();
    // The list answer could not be trusted: nothing is offered or installed.
    void listRefused(const QString& why);
    void progress(int percent);
    void downloaded();
    void downloadFailed(const QString& why);
    // 1126 (lost = true) or 1127 / no answer at all (lost = false).
    void connectionFailed(bool lost);

protected:
    void customEvent(QEvent* event) override;

private:
    void connectAndAsk();
    void onData(const QByteArray& message);
    void onListAnswer(uint32_t crc, uint32_t version, QByteArrayView content);
    void onFileAnswer(int index, QByteArrayView content);
    void askMore();
    void ask(int index);
    void checkDeadlines();
    void failDownload(const QString& why);

    Options mOpt;
    std::unique_ptr<TNetBinding> mNet;
    QList<TSERVADDR> mAddrs;
    QString mDownloadUrl;
    velup::InstalledRelease mInstalled;
    velup::ReleaseList mList;
    uint32_t mOfferedCrc = 0;
    bool mListAnswered = false;
    std::unique_ptr<velup::ReleaseUpdate> mUpdate;
    QList<int> mQueue;                  // indexes still to ask
    struct Pending {
        qint64 deadline = 0;
        qint64 bytes = 0;
    };
    QHash<int, Pending> mPending;       // asked, not answered
    QHash<int, int> mTries;
    qint64 mPendingBytes = 0;
    bool mDownloading = false;
    QElapsedTimer mClock;
    QTimer mListTimer;
    QTimer mDeadlineTimer;
};
