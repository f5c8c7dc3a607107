// One update from the installed release to the newest of a verified release
// list: the downloaded files are counted by their index in the list, checked
// against the list's size and SHA-256 and kept in a staging folder; when all
// are in, they replace the program folder's files by rename, each replaced
// file kept as a backup until the whole release (and the version file) is in
// place, and everything is put back as it was on any failure.
//
// Folders under the program folder:
//   upgrade/stage/<path>    downloaded and verified files
//   upgrade/backup/<path>   the replaced files while installing
//   upgrade/Velup           the new launcher, installed by the terminal at
//                           its next start (the running launcher cannot
//                           replace itself)
#pragma once

#include "velup/logic/ReleaseList.h"
#include "velup/logic/VersionFile.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace velup {

inline constexpr const char* kLauncherName = "Velup";
inline constexpr const char* kTerminalName = "Quillon";

enum class Received {
    Stored,       // new, verified and staged: counted
    Duplicate,    // that index is in already: not counted again
    OutOfRange,   // no file has that index
    Mismatch,     // size or SHA-256 differ from the list: not counted
    WriteFailed,  // could not be staged: not counted
};

class ReleaseUpdate {
public:
    // `files` as ReleaseList::filesAfter gives them; `target` is written to
    // "CFG/evh.dat" once the files are installed.
    ReleaseUpdate(QString programDir, QList<ReleaseFile> files, InstalledRelease target);

    const QList<ReleaseFile>& files() const { return mFiles; }
    int fileCount() const { return int(mFiles.size()); }
    int receivedCount() const { return mReceivedCount; }
    // A release without files is complete at once.
    bool isComplete() const { return mReceivedCount == fileCount(); }
    bool isReceived(int index) const;
    QList<int> missing() const;
    // 10 after the requests, up to 70 with the files received.
    int downloadProgress() const;

    Received receive(int index, QByteArrayView content, QString* error = nullptr);

    // Installs a complete update. `progress` gets 70 ... 100 as the files
    // are moved. False with a reason on any failure; the program folder and
    // the version file are then as before.
    bool install(QString* error, const std::function<void(int)>& progress = {});

    QString stageDir() const;
    QString backupDir() const;
    // Removes the staging and backup folders (left from an earlier run).
    void clearStaging() const;

private:
    QString mDir;
    QList<ReleaseFile> mFiles;
    InstalledRelease mTarget;
    QList<bool> mReceived;
    int mReceivedCount = 0;
};

}   // namespace velup
