/*
 * Checks paths taken from release lists and resolves them under a folder. isPlainRelativePath is a
 * pure text check; resolveInside repeats it, then walks the path on disk one component at a time.
 * Both put the first reason found into `why`.
 */
#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QFileInfo>

namespace velup {

static bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

bool isPlainRelativePath(const QString& path, QString* why)
{
    if (path.isEmpty())
        return fail(why, QStringLiteral("empty path"));
    if (path.size() > kMaxPathChars)
        return fail(why, QStringLiteral("path too long"));
    if (path.startsWith(u'/'))
        return fail(why, QStringLiteral("absolute path"));
    // Character checks come first; the colon test refuses drive letters.
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return fail(why, QStringLiteral("control character in path"));
        if (c == u'\\')
            return fail(why, QStringLiteral("backslash in path"));
        if (c == u':')
            return fail(why, QStringLiteral("colon in path"));
    }
    // Splitting keeps empty parts, so "a//b" and a trailing "/" fail here.
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty())
            return fail(why, QStringLiteral("empty path component"));
        if (part == u"." || part == u"..")
            return fail(why, QStringLiteral("\".\" or \"..\" in path"));
        // Measured in UTF-8 bytes, so a component of 128 two-byte characters (256 bytes) is
        // refused.
        if (part.toUtf8().size() > kMaxComponentBytes)
            return fail(why, QStringLiteral("path component too long"));
    }
    return true;
}

QString resolveInside(const QString& root, const QString& rel, QString* why)
{
    if (!isPlainRelativePath(rel, why))
        return {};
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir()) {
        fail(why, QStringLiteral("no folder ") + root);
        return {};
    }
    QString at = QDir::cleanPath(rootInfo.absoluteFilePath());
    const QStringList parts = rel.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += u'/' + parts[i];
        const QFileInfo fi(at);
        // Checked at every existing component, the last included, so no link is followed, even a
        // dangling one.
        if (fi.isSymLink()) {
            fail(why, QStringLiteral("symbolic link in path: ") + rel);
            return {};
        }
        // Components that do not exist yet are allowed (makeParents creates them); existing ones
        // before the last must be folders.
        if (i + 1 < parts.size() && fi.exists() && !fi.isDir()) {
            fail(why, QStringLiteral("not a folder: ") + at);
            return {};
        }
    }
    return at;
}

}   // namespace velup
