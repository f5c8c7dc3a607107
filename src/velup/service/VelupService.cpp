/*
 * Checks for a newer release and fetches it through the launcher's transport, in the order start,
 * then the list answer (offer, nothingNew or listRefused), then startDownload, then install.
 * Transport events reach customEvent, and onData routes each file answer by its expand tag: 0 is
 * the release list, and a top byte of 0x01 is a file whose index is in the low 24 bits. During a
 * download, mQueue, mPending, mTries and mPendingBytes share the state of every file. Two timers
 * guard it: mListTimer limits the wait for the list, and mDeadlineTimer polls the per-file
 * deadlines every 250 ms.
 */
#include "velup/service/VelupService.h"

#include "net/ConfigAddresses.h"
#include "protocol/Requests.h"
#include "protocol/Responses.h"
#include "protocol/WireTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

TVelupService::TVelupService(Options options, QObject* parent) : QObject(parent), mOpt(std::move(options))
{
    mClock.start();
    mListTimer.setSingleShot(true);
    // Single-shot guard: if the list has not been answered when it fires, the connection counts as
    // failed even without any transport event.
    connect(&mListTimer, &QTimer::timeout, this, [this] {
        if (!mListAnswered) {
            stop();
            emit connectionFailed(false);
        }
    });
    mDeadlineTimer.setInterval(250);
    connect(&mDeadlineTimer, &QTimer::timeout, this, &TVelupService::checkDeadlines);
}

TVelupService::~TVelupService()
{
    stop();
    // Clears the receiver only when start got as far as creating the binding.
    if (mNet)
        TNetBinding::setReceiver(nullptr);
}

bool TVelupService::start(QString* error)
{
    QDomDocument config;
    QFile f(QDir(mOpt.programDir).filePath(QStringLiteral("config.xml")));
    // An unreadable or missing config.xml leaves the document empty, and the address check below
    // decides whether to go on.
    if (f.open(QIODevice::ReadOnly))
        config.setContent(&f);
    mAddrs = ReadServerAddresses(config);
    mDownloadUrl = ReadWebAddresses(config).FDownloadURL;
    mNet = std::make_unique<TNetBinding>(mOpt.netLibrary.isEmpty()
                                             ? QDir(mOpt.programDir).filePath(QStringLiteral("libNetDLL.so"))
                                             : mOpt.netLibrary);
    if (!mNet->isLoaded() || mAddrs.isEmpty()) {
        if (error)
            *error = mNet->isLoaded() ? QStringLiteral("config.xml names no server")
                                      : QStringLiteral("the transport library cannot be loaded");
        return false;
    }
    TNetBinding::setReceiver(this);
    retry();
    return true;
}

void TVelupService::retry()
{
    // Read again on each retry, so a release installed since the last attempt sets the versions
    // sent with the list request.
    mInstalled = velup::readVersionFile(QDir(mOpt.programDir).filePath(QStringLiteral("CFG/evh.dat")));
    connectAndAsk();
}

void TVelupService::connectAndAsk()
{
    // Reset before connecting, so the next list answer is accepted and the list timer can report
    // silence.
    mListAnswered = false;
    if (!mNet || !mNet->connect(mAddrs))
        return;
    wire::RequestBuffer buf;
    // Tag 0 is what onData routes to onListAnswer; the installed crc and version go with the
    // request.
    if (wire::buildFileRequest(buf, 0, mInstalled.crc, mInstalled.version, QStringLiteral("UFileList.xml")))
        mNet->ask(buf.data());
    mListTimer.start(mOpt.listTimeoutMs);
}

void TVelupService::stop()
{
    mListTimer.stop();
    mDeadlineTimer.stop();
    if (mNet)
        mNet->disconnect();
}

void TVelupService::customEvent(QEvent* event)
{
    // Assumes every custom event sent to this object is a TNetEvent.
    auto* e = static_cast<TNetEvent*>(event);
    switch (int(event->type())) {
    case TNetEvent::Data:
        onData(e->payload());
        break;
    case TNetEvent::Lost:
    case TNetEvent::NoServer:
        // A lost connection or a missing server matters only while the list is awaited or files
        // are downloading; after an offer or nothingNew it is ignored.
        if (mDownloading || !mListAnswered) {
            stop();
            mDownloading = false;
            emit connectionFailed(event->type() == TNetEvent::Lost);
        }
        break;
    default:
        break;
    }
}

void TVelupService::onData(const QByteArray& message)
{
    wire::Message m;
    wire::FileAnswer a;
    if (!wire::parseMessage(message, m) || m.cmd() != wire::cmdFile || !wire::readFile(m, a))
        return;
    // For example, the tag 0x01000005 passes the top-byte test and gives file index 5; any other
    // nonzero tag is dropped.
    if (m.expand() == 0)
        onListAnswer(a.crc, a.version, a.content);
    else if ((m.expand() & 0xff000000u) == 0x01000000u)
        onFileAnswer(int(m.expand() & 0x00ffffffu), a.content);
}

void TVelupService::onListAnswer(uint32_t crc, uint32_t version, QByteArrayView content)
{
    // Only the first list answer of a connection counts; later ones are ignored.
    if (mListAnswered)
        return;
    mListAnswered = true;
    mListTimer.stop();
    // The unsigned version in the answer is only a first filter; a list that passes still has to
    // be signed and newer.
    if (version <= mInstalled.version || content.isEmpty()) {
        emit nothingNew();
        return;
    }
    velup::ReleaseList list;
    QByteArray xml;
    QString why;
    if (!velup::openSignedList(content, mOpt.publicKey, list, &xml, &why)) {
        emit listRefused(why);
        return;
    }
    // Only the signed list says which release is new; an older release is
    // never installed over a newer one.
    if (list.newestVersion() <= mInstalled.version) {
        emit nothingNew();
        return;
    }
    mList = std::move(list);
    mOfferedCrc = crc;
    const QString dir = QDir(mOpt.programDir).filePath(QStringLiteral("upgrade"));
    QDir().mkpath(dir);
    // QSaveFile replaces the file only on commit, so a failed write never leaves a partial list
    // behind.
    QSaveFile out(QDir(dir).filePath(QStringLiteral("UFileList.xml")));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(xml);
        out.commit();
    }
    // The update holds only the files listed after the installed version, and it targets the
    // offered crc with the newest signed version.
    mUpdate = std::make_unique<velup::ReleaseUpdate>(mOpt.programDir, mList.filesAfter(mInstalled.version),
                                                     velup::InstalledRelease{mOfferedCrc, mList.newestVersion()});
    emit offer();
}

void TVelupService::startDownload()
{
    if (!mUpdate)
        return;
    mUpdate->clearStaging();
    mDownloading = true;
    mQueue.clear();
    // Every file is queued, including any already staged; receive reports those as Duplicate, and
    // isComplete below can end the download at once.
    for (int i = 0; i < mUpdate->fileCount(); ++i)
        mQueue.push_back(i);
    mPending.clear();
    mTries.clear();
    mPendingBytes = 0;
    emit progress(mUpdate->downloadProgress() == 70 ? 70 : 10);
    if (mUpdate->isComplete()) {
        mDownloading = false;
        emit downloaded();
        return;
    }
    mDeadlineTimer.start();
    askMore();
}

void TVelupService::ask(int index)
{
    const velup::ReleaseFile& f = mUpdate->files()[index];
    wire::RequestBuffer buf;
    // Same tag scheme as the list request: 0x01000000 plus the index, so index 5 is sent as
    // 0x01000005.
    if (!wire::buildFileRequest(buf, 0x01000000u + uint32_t(index), 0, 0, f.path)) {
        failDownload(QStringLiteral("cannot ask for ") + f.path);
        return;
    }
    // A try is counted when the file is asked for, not when it fails: with fileTries 3, the third
    // failed answer or time-out ends the download.
    ++mTries[index];
    mPending.insert(index, {mClock.elapsed() + mOpt.fileTimeoutMs, f.size});
    mPendingBytes += f.size;
    mNet->ask(buf.data());
}

void TVelupService::askMore()
{
    // A window check: with an 8 MiB window and 7 MiB outstanding, a 5 MiB file is still asked for
    // (12 MiB in flight). A file larger than the window goes out alone once nothing is pending.
    while (mDownloading && !mQueue.isEmpty() && (mPending.isEmpty() || mPendingBytes < mOpt.windowBytes))
        ask(mQueue.takeFirst());
}

void TVelupService::onFileAnswer(int index, QByteArrayView content)
{
    if (!mDownloading || !mUpdate)
        return;
    QString why;
    const velup::Received r = mUpdate->receive(index, content, &why);
    // Out-of-range and duplicate answers leave the pending bookkeeping untouched, so a late second
    // copy cannot free window bytes twice.
    if (r == velup::Received::OutOfRange || r == velup::Received::Duplicate)
        return;
    const auto it = mPending.constFind(index);
    if (it != mPending.constEnd()) {
        mPendingBytes -= it->bytes;
        mPending.erase(it);
    }
    if (r == velup::Received::WriteFailed) {
        failDownload(why);
        return;
    }
    if (r == velup::Received::Mismatch) {
        if (mTries.value(index) >= mOpt.fileTries) {
            failDownload(why);
            return;
        }
        // Prepended so the file is asked for again before the files not yet tried.
        mQueue.prepend(index);   // asked again
    } else {
        emit progress(mUpdate->downloadProgress());
    }
    if (mUpdate->isComplete()) {
        mDownloading = false;
        mDeadlineTimer.stop();
        emit downloaded();
        return;
    }
    askMore();
}

void TVelupService::checkDeadlines()
{
    const qint64 now = mClock.elapsed();
    QList<int> late;
    // Late indexes are collected first because the hash cannot be changed while it is being
    // walked.
    for (auto it = mPending.cbegin(); it != mPending.cend(); ++it)
        if (it->deadline <= now)
            late.push_back(it.key());
    for (int index : late) {
        mPendingBytes -= mPending.take(index).bytes;
        if (mTries.value(index) >= mOpt.fileTries) {
            failDownload(QStringLiteral("no answer for ") + mUpdate->files()[index].path);
            return;
        }
        mQueue.prepend(index);
    }
    askMore();
}

void TVelupService::failDownload(const QString& why)
{
    mDownloading = false;
    // Disconnects and stops both timers, so answers still in flight are not handled after the
    // failure.
    stop();
    if (mUpdate)
        mUpdate->clearStaging();
    emit downloadFailed(why);
}

bool TVelupService::install(QString* error)
{
    // Disconnects first, so no transport event arrives while files are being replaced.
    stop();
    if (!mUpdate) {
        if (error)
            *error = QStringLiteral("nothing to install");
        return false;
    }
    // The callback forwards the installer's percentages as progress signals.
    const bool ok = mUpdate->install(error, [this](int p) { emit progress(p); });
    if (!ok)
        mUpdate->clearStaging();
    return ok;
}
