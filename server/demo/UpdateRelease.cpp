/*
 * Loads a release folder for the updater. The list file and its signature are read once and kept
 * as one byte array with its CRC and newest version; the listed files are only mapped from
 * relative path to resolved absolute path and read from disk on each request. Until a load
 * succeeds, signedList is empty and file finds nothing.
 */
#include "UpdateRelease.h"

#include "velup/logic/ReleaseBuilder.h"
#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QFile>

namespace demo {

// Returns the whole file, or an empty array with *ok false when it cannot be opened.
static QByteArray readAll(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

bool UpdateRelease::load(const QString& dir, QString* error)
{
    bool ok1 = false, ok2 = false;
    const QByteArray xml = readAll(QDir(dir).filePath(QStringLiteral("UFileList.xml")), &ok1);
    const QByteArray sig = readAll(QDir(dir).filePath(QStringLiteral("UFileList.xml.sig")), &ok2);
    velup::ReleaseList list;
    // The signature must be exactly kSignatureBytes long; its content is left to the updater.
    if (!ok1 || !ok2 || sig.size() != velup::kSignatureBytes) {
        if (error)
            *error = QStringLiteral("no signed release list in ") + dir;
        return false;
    }
    if (!velup::parseReleaseList(xml, list, error))
        return false;
    QHash<QString, QString> files;
    // Every file listed after version 0 must resolve inside the folder and exist, or the whole
    // load fails.
    for (const velup::ReleaseFile& f : list.filesAfter(0)) {
        QString why;
        const QString path = velup::resolveInside(dir, f.path, &why);
        if (path.isEmpty() || !QFile::exists(path)) {
            if (error)
                *error = QStringLiteral("the release lacks %1 %2").arg(f.path, why);
            return false;
        }
        files.insert(f.path, path);
    }
    // State is replaced only after every check passed, so a failed load keeps the release loaded
    // before.
    dir_ = dir;
    // The served list is the XML followed directly by its signature, and the CRC covers both.
    signedList_ = xml + sig;
    crc_ = velup::releaseCrc(signedList_);
    version_ = list.newestVersion();
    files_ = std::move(files);
    return true;
}

// Reads from disk at call time, so the content is what the file holds now; unlisted paths are
// refused without touching the disk.
bool UpdateRelease::file(const QString& path, QByteArray& content) const
{
    const auto it = files_.constFind(path);
    if (it == files_.constEnd())
        return false;
    bool ok = false;
    content = readAll(*it, &ok);
    return ok;
}

}   // namespace demo
