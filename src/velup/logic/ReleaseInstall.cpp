/*
 * Drives one update of a program folder. receive checks each downloaded file against its list
 * entry, writes it atomically under upgrade/stage and counts each index once. install needs every
 * index received, then moves the staged files over the program folder by rename. Each replaced
 * file is first renamed into upgrade/backup and recorded as a Step, so a failure anywhere,
 * including writing the version file, undoes the Steps newest first and removes the folders it
 * created. Paths go through resolveInside and makeParents, so a symbolic link or a non-folder
 * already in the way stops the file instead of being followed.
 */
#include "velup/logic/ReleaseInstall.h"

#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velup {

// mDir is made absolute once, so the stage, backup and target paths all share one root; mReceived
// starts with one false flag per list entry, so it always has the same length as mFiles.
ReleaseUpdate::ReleaseUpdate(QString programDir, QList<ReleaseFile> files, InstalledRelease target)
    : mDir(QDir(programDir).absolutePath()), mFiles(std::move(files)), mTarget(target),
      mReceived(mFiles.size(), false)
{
}

QString ReleaseUpdate::stageDir() const { return mDir + QStringLiteral("/upgrade/stage"); }
QString ReleaseUpdate::backupDir() const { return mDir + QStringLiteral("/upgrade/backup"); }

void ReleaseUpdate::clearStaging() const
{
    QDir(stageDir()).removeRecursively();
    QDir(backupDir()).removeRecursively();
}

bool ReleaseUpdate::isReceived(int index) const
{
    return index >= 0 && index < mReceived.size() && mReceived[index];
}

QList<int> ReleaseUpdate::missing() const
{
    QList<int> out;
    for (int i = 0; i < mReceived.size(); ++i)
        if (!mReceived[i])
            out.push_back(i);
    return out;
}

int ReleaseUpdate::downloadProgress() const
{
    // Maps the received files onto 10 ... 70, e.g. 3 of 4 files gives 3 * 60 / 4 + 10 = 55; the
    // qint64 keeps the multiplication out of int range; an empty list reports 70 at once, as
    // isComplete is already true.
    return mFiles.isEmpty() ? 70 : int(qint64(mReceivedCount) * 60 / mFiles.size() + 10);
}

// Creates the folders of `rel` below `root` one by one, refusing symbolic
// links on the way; the absolute file path or empty.
static QString makeParents(const QString& root, const QString& rel, QStringList* created, QString* why)
{
    // resolveInside requires the root to exist, so the root is created first.
    if (!QDir().mkpath(root)) {
        *why = QStringLiteral("cannot create ") + root;
        return {};
    }
    // Every component that already exists is checked for symbolic links and non-folders before
    // anything below root is created.
    const QString path = resolveInside(root, rel, why);
    if (path.isEmpty())
        return {};
    QString at = root;
    const QStringList parts = rel.split(u'/');
    // Only the folders before the last component are made, e.g. "Img/a.png" creates root/Img only;
    // `created` lists them outermost first, so rollBack can remove them in reverse.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts[i];
        if (QFileInfo(at).isDir())
            continue;
        if (!QDir().mkdir(at)) {
            *why = QStringLiteral("cannot create ") + at;
            return {};
        }
        if (created)
            created->push_back(at);
    }
    return path;
}

Received ReleaseUpdate::receive(int index, QByteArrayView content, QString* error)
{
    QString why;
    // Checked before mReceived is indexed.
    if (index < 0 || index >= mFiles.size())
        return Received::OutOfRange;
    // Refused before the content is looked at, so a second copy never rewrites the staged file or
    // the count.
    if (mReceived[index])
        return Received::Duplicate;
    const ReleaseFile& f = mFiles[index];
    if (content.size() != f.size || sha256(content) != f.sha256) {
        if (error)
            *error = QStringLiteral("%1 does not match the release list").arg(f.path);
        return Received::Mismatch;
    }
    const QString path = makeParents(stageDir(), f.path, nullptr, &why);
    // QSaveFile replaces the target only on commit, so a failed write leaves no partial file under
    // stage.
    QSaveFile out(path);
    if (path.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(content.data(), content.size()) != content.size()
        || !out.commit()) {
        if (error)
            *error = QStringLiteral("cannot stage %1: %2").arg(f.path, path.isEmpty() ? why : out.errorString());
        return Received::WriteFailed;
    }
    // The flag and the count change together and only after commit, so mReceivedCount always
    // equals the number of true flags.
    mReceived[index] = true;
    ++mReceivedCount;
    return Received::Stored;
}

namespace {

// One installed file; rollBack uses it to put the previous file back.
struct Step {
    QString target;
    QString backup;   // empty when no file was there
};

// rw-r--r-- for plain files; kExecMode adds execute for owner, group and others.
constexpr QFileDevice::Permissions kFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kExecMode =
    kFileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

void rollBack(const QList<Step>& steps, const QStringList& created)
{
    // Newest step first: the installed file is removed, then the backup renamed back; a failed
    // restore is only logged.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const Step& s = steps[i];
        QFile::remove(s.target);
        if (!s.backup.isEmpty() && !QFile::rename(s.backup, s.target))
            qWarning("Could not restore %s from %s", qPrintable(s.target), qPrintable(s.backup));
    }
    // Deepest folder first; rmdir removes only empty folders, so a created folder that now holds
    // other files stays.
    for (qsizetype i = created.size() - 1; i >= 0; --i)
        QDir().rmdir(created[i]);
}

}   // namespace

bool ReleaseUpdate::install(QString* error, const std::function<void(int)>& progress)
{
    QString why;
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!isComplete())
        return fail(QStringLiteral("the update is not complete"));
    // Clears backups of an earlier run, so this run's renames into upgrade/backup do not meet old
    // files.
    QDir(backupDir()).removeRecursively();

    QList<Step> steps;
    QStringList created;
    const QString launcher = QString::fromLatin1(kLauncherName);
    const int n = fileCount();
    bool ok = true;
    // fail returns false into ok, so the loop ends at the first failure.
    for (int i = 0; ok && i < n; ++i) {
        const ReleaseFile& f = mFiles[i];
        const QString staged = resolveInside(stageDir(), f.path, &why);
        // The new launcher waits in upgrade/ for the terminal to install it.
        const QString target = f.path == launcher ? mDir + QStringLiteral("/upgrade/") + launcher
                                                  : makeParents(mDir, f.path, &created, &why);
        if (staged.isEmpty() || target.isEmpty() || !QFileInfo(staged).isFile()) {
            ok = fail(QStringLiteral("cannot install %1: %2").arg(f.path, why));
            break;
        }
        Step step{target, {}};
        const QFileInfo old(target);
        // exists() follows a link and is false for a dangling one, so isSymLink is checked too; a
        // link in place is moved to the backup like a file.
        if (old.exists() || old.isSymLink()) {
            if (old.isDir() && !old.isSymLink()) {
                ok = fail(QStringLiteral("cannot install %1: a folder is in the way").arg(f.path));
                break;
            }
            step.backup = makeParents(backupDir(), f.path, nullptr, &why);
            if (step.backup.isEmpty() || !QFile::rename(target, step.backup)) {
                ok = fail(QStringLiteral("cannot keep a copy of %1 %2").arg(f.path, why));
                break;
            }
        }
        // This file's Step is not yet in `steps`, so its backup is put back here; rollBack only
        // sees the earlier files.
        if (!QFile::rename(staged, target)) {
            if (!step.backup.isEmpty())
                QFile::rename(step.backup, target);
            ok = fail(QStringLiteral("cannot install %1").arg(f.path));
            break;
        }
        steps.push_back(step);
        QFile::setPermissions(target, f.executable ? kExecMode : kFileMode);
        if (progress)
            progress((i + 1) * 30 / n + 70);
    }
    // Written only after every file is in place; its failure also rolls back all files, so files
    // and version file change together.
    if (ok && !writeVersionFile(mDir + QStringLiteral("/CFG/evh.dat"), mTarget, &why))
        ok = fail(why);
    if (!ok) {
        rollBack(steps, created);
        return false;
    }
    // With no files the loop reports nothing, so 100 is sent here.
    if (n == 0 && progress)
        progress(100);
    clearStaging();
    QFile::remove(mDir + QStringLiteral("/upgrade/UFileList.xml"));
    return true;
}

}   // namespace velup
