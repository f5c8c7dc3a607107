/*
 * Unpacks a zip archive with minizip so that nothing lands outside one folder, and nothing
 * replaces the destination until every entry has been checked and written. unzipInto creates a
 * hidden sibling folder with a random name and has unpackAll fill it entry by entry. unpackAll
 * stops at the first refused or failed entry. Only after a complete unpack does unzipInto swap the
 * folder in place of the destination, using renames. On any failure the sibling folder is removed
 * and the destination keeps its old contents.
 */
#include "brokers/logic/SafeUnzip.h"

#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <minizip/unzip.h>

#include <sys/stat.h>

namespace brokers {

namespace {

// The "version made by" host code for Unix in the zip format; only for such entries do the upper
// 16 bits of the external attributes carry a st_mode.
constexpr uLong kMadeByUnix = 3;

// Closes the archive on every return path of unpackAll, including each early refusal.
struct Unz {
    unzFile f = nullptr;
    ~Unz()
    {
        if (f)
            unzClose(f);
    }
};

// Returns false at the first bad entry, with the reason in why; files already written stay in
// `into`, which unzipInto then removes. `total` counts the bytes actually written across all file
// entries, so the size cap covers the whole archive.
bool unpackAll(const QString& archive, const QString& into, const UnzipLimits& limits, QString* why)
{
    Unz z;
    z.f = unzOpen64(QFile::encodeName(archive).constData());
    if (!z.f) {
        *why = QStringLiteral("not a zip archive");
        return false;
    }
    qint64 total = 0;
    int entries = 0;
    for (int rc = unzGoToFirstFile(z.f); rc == UNZ_OK; rc = unzGoToNextFile(z.f)) {
        // Counted before the entry is inspected: with the default 10000, the 10001st entry fails,
        // whatever it is.
        if (++entries > limits.maxEntries) {
            *why = QStringLiteral("too many entries");
            return false;
        }
        unz_file_info64 info{};
        char name[1024];
        // A name of 1024 bytes or more would be cut off in `name`, so it is refused rather than
        // used shortened.
        if (unzGetCurrentFileInfo64(z.f, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename >= sizeof name) {
            *why = QStringLiteral("unreadable entry");
            return false;
        }
        // Built from the reported length rather than as a C string, so an embedded NUL stays
        // visible to the check below.
        const QByteArray rawName(name, int(info.size_filename));
        if (rawName.contains('\0')) {
            *why = QStringLiteral("entry name with NUL");
            return false;
        }
        QString path = QString::fromUtf8(rawName);
        const bool isDir = path.endsWith(u'/');
        if (isDir)
            path.chop(1);
        // For example, version 0x031E gives host 3, so the mode is read. Archives from other hosts
        // give mode 0, which passes the type check as a plain entry and gets no execute bit.
        const uLong mode = (info.version >> 8) == kMadeByUnix ? info.external_fa >> 16 : 0;
        const uLong type = mode & S_IFMT;
        // Type 0 (no Unix mode) is accepted; only regular files and directories pass otherwise.
        if (type != 0 && type != S_IFREG && type != S_IFDIR) {
            *why = QStringLiteral("refused entry %1: a link or special file").arg(path.left(80));
            return false;
        }
        QString bad;
        // An empty result means the path was refused, with resolveInside's reason left in `bad`.
        const QString target = velup::resolveInside(into, path, &bad);
        if (target.isEmpty()) {
            *why = QStringLiteral("refused entry \"%1\": %2").arg(path.left(80), bad);
            return false;
        }
        if (isDir || type == S_IFDIR) {
            if (!QDir().mkpath(target)) {
                *why = QStringLiteral("cannot create ") + path;
                return false;
            }
            continue;
        }
        // Checked against the declared size before anything is read; the read loop below checks
        // again against the bytes really produced.
        if (total + qint64(info.uncompressed_size) > limits.maxTotalBytes) {
            *why = QStringLiteral("archive too large");
            return false;
        }
        // The parents, one by one inside the folder (resolveInside checked
        // that none is a link).
        const QStringList parts = path.split(u'/');
        // Each missing parent is made with a single mkdir, one level at a time, instead of mkpath
        // over the whole path.
        QString at = into;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at += u'/' + parts[i];
            if (!QFileInfo(at).isDir() && !QDir().mkdir(at)) {
                *why = QStringLiteral("cannot create ") + at;
                return false;
            }
        }
        // `into` starts empty in unzipInto, so an existing target here comes from an earlier entry
        // of the same name.
        if (QFileInfo(target).exists()) {
            *why = QStringLiteral("entry listed twice: ") + path;
            return false;
        }
        if (unzOpenCurrentFile(z.f) != UNZ_OK) {
            *why = QStringLiteral("cannot read ") + path;
            return false;
        }
        // QSaveFile writes to a temporary file and only renames it onto `target` on commit; an
        // uncommitted one is discarded when `out` goes away.
        QSaveFile out(target);
        // A failed open does not end the loop: the data is still read (and CRC-checked) but not
        // written, and the entry then fails.
        bool ok = out.open(QIODevice::WriteOnly);
        char buf[64 * 1024];
        qint64 written = 0;
        for (;;) {
            const int n = unzReadCurrentFile(z.f, buf, sizeof buf);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            written += n;
            // Stops as soon as the entry outgrows its declared size or the archive cap, so a
            // header that understates the size cannot write more than it declared.
            if (total + written > limits.maxTotalBytes || written > qint64(info.uncompressed_size)) {
                ok = false;
                break;
            }
            if (ok && out.write(buf, n) != n)
                ok = false;
        }
        // unzCloseCurrentFile checks the CRC of what was read.
        ok = unzCloseCurrentFile(z.f) == UNZ_OK && ok && written == qint64(info.uncompressed_size);
        // commit runs only when ok holds; a failed commit leaves no file under the entry's name.
        if (!ok || !out.commit()) {
            *why = QStringLiteral("cannot unpack ") + path;
            return false;
        }
        total += written;
        // Owner read/write and read for everyone; if the Unix mode has the owner's execute bit,
        // execute is granted to owner, group and others alike.
        QFileDevice::Permissions perm = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther;
        if (mode & S_IXUSR)
            perm |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(target, perm);
    }
    return true;
}

}   // namespace

// For example, dest "/d/Trade/B/3" gets parent "/d/Trade/B" and the siblings
// "/d/Trade/B/.unpack-<tag>" and "/d/Trade/B/.old-<tag>". Because they share a parent, the renames
// stay within one folder.
bool unzipInto(const QString& archive, const QString& dest, QString* error, UnzipLimits limits)
{
    const QFileInfo destInfo(dest);
    const QString parent = destInfo.absolutePath();
    // A destination that is a symbolic link is refused before anything is created.
    if (destInfo.isSymLink() || !QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("cannot unpack into ") + dest;
        return false;
    }
    // Id128 gives 32 hex digits without braces or dashes; the first 12 make the siblings' names
    // unlikely to clash with leftovers.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString fresh = parent + QStringLiteral("/.unpack-") + tag;
    const QString old = parent + QStringLiteral("/.old-") + tag;
    QString why;
    // mkdir fails if the folder already exists, so an older folder with the same name is never
    // unpacked into.
    bool ok = QDir().mkdir(fresh) && unpackAll(archive, fresh, limits, &why);
    if (ok) {
        const bool hadOld = destInfo.exists();
        // The order is: move the old install aside, move the new one in, and only then delete the
        // old one. If the second rename fails, the old install is moved back to dest.
        if (hadOld && !QDir().rename(dest, old)) {
            ok = false;
            why = QStringLiteral("cannot move the old install aside");
        } else if (!QDir().rename(fresh, dest)) {
            if (hadOld)
                QDir().rename(old, dest);
            ok = false;
            why = QStringLiteral("cannot put the new install in place");
        } else if (hadOld) {
            QDir(old).removeRecursively();
        }
    }
    if (!ok) {
        // The old install never needs restoring here: it was either never moved or was already
        // moved back.
        QDir(fresh).removeRecursively();
        if (error)
            *error = why.isEmpty() ? QStringLiteral("cannot unpack") : why;
    }
    return ok;
}

}   // namespace brokers
