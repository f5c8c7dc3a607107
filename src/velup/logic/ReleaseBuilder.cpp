/*
 * Builds a release folder from a program folder. When an earlier release folder is given, its
 * signed list is read, the files of its releases are copied, and the new version must be strictly
 * higher. The current files are then copied and hashed into a new Release, placed first in the
 * list, and the list is written with a detached signature made with the secret key. Key pairs are
 * stored as one hex line per file and read back with strict checks. Every file is written through
 * writeWhole.
 */
#include "velup/logic/ReleaseBuilder.h"

#include "velup/logic/ReleasePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QtEndian>

namespace velup {

bool isLocalOnlyPath(const QString& rel)
{
    // These paths are kept out of any release, both from a folder scan and from an explicit file
    // list.
    return rel == u"CFG/evh.dat" || rel == u"upgrade" || rel.startsWith(u"upgrade/");
}

static bool writeWhole(const QString& path, QByteArrayView bytes, QString* error,
                       QFileDevice::Permissions mode = {})
{
    // A mkpath failure is not reported here; it shows up as the open failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file at
    // path unchanged.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    if (mode)
        QFile::setPermissions(path, mode);
    return true;
}

static QStringList allFiles(const QString& dir)
{
    QStringList out;
    const QDir root(dir);
    // Hidden files are included and links are skipped; sorting gives the list a stable order
    // between builds.
    QDirIterator it(dir, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = root.relativeFilePath(it.next());
        if (!isLocalOnlyPath(rel))
            out.push_back(rel);
    }
    out.sort();
    return out;
}

bool buildRelease(const ReleaseInput& input, const SecretKey& sk, const QString& outDir, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString from = QDir(input.programDir).absolutePath();
    const QString out = QDir(outDir).absolutePath();
    // The appended '/' keeps "/opt/app2" from counting as inside "/opt/app", while "/opt/app/rel"
    // is refused.
    if (out == from || out.startsWith(from + u'/'))
        return fail(QStringLiteral("the release folder must not lie inside the program folder"));
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("cannot create ") + out);

    ReleaseList list;
    if (!input.previousDir.isEmpty()) {
        QFile prev(QDir(input.previousDir).filePath(QStringLiteral("UFileList.xml")));
        if (!prev.open(QIODevice::ReadOnly) || !parseReleaseList(prev.readAll(), list, error))
            return fail(QStringLiteral("cannot read the earlier release list: %1").arg(error ? *error : QString()));
        if (input.version <= list.newestVersion())
            return fail(QStringLiteral("the version must be above the earlier release's"));
        // The earlier releases' files, as they were published.
        for (const ReleaseFile& f : list.filesAfter(0)) {
            QFile in(QDir(input.previousDir).filePath(f.path));
            if (!in.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("the earlier release lacks ") + f.path);
            if (!writeWhole(QDir(out).filePath(f.path), in.readAll(), error))
                return false;
        }
    }

    Release r;
    r.version = input.version;
    r.news = input.news;
    // An empty file list means every file of the program folder except the local-only ones.
    const QStringList files = input.files.isEmpty() ? allFiles(from) : input.files;
    for (const QString& rel : files) {
        QString why;
        const QString path = resolveInside(from, rel, &why);
        QFile in(path);
        // An empty path from resolveInside is treated as refusal, and its reason is added to the
        // message.
        if (path.isEmpty() || isLocalOnlyPath(rel) || !in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot publish %1 %2").arg(rel, why));
        const QByteArray bytes = in.readAll();
        ReleaseFile f;
        f.path = rel;
        f.size = bytes.size();
        f.sha256 = sha256(bytes);
        f.executable = QFileInfo(path).isExecutable();
        r.files.push_back(f);
        // Written after the earlier releases' files, so a path present in both ends up with the
        // current content.
        if (!writeWhole(QDir(out).filePath(rel), bytes, error))
            return false;
    }
    list.minVersion = input.minVersion;
    // Prepended, so the newest release comes first in the list.
    list.releases.prepend(r);
    const QByteArray xml = writeReleaseList(list);
    // The signature covers exactly the bytes written to UFileList.xml; if the signature cannot be
    // written, the list stays without it.
    return writeWhole(QDir(out).filePath(QStringLiteral("UFileList.xml")), xml, error)
           && writeWhole(QDir(out).filePath(QStringLiteral("UFileList.xml.sig")), signDetached(xml, sk), error);
}

bool writeKeyPair(const QString& publicFile, const QString& secretFile, QString* error)
{
    PublicKey pk;
    SecretKey sk;
    if (!generateKeyPair(pk, sk)) {
        if (error)
            *error = QStringLiteral("cannot generate a key pair");
        return false;
    }
    const QByteArray skHex = QByteArray(reinterpret_cast<const char*>(sk.data()), sk.size()).toHex() + '\n';
    const QByteArray pkHex = QByteArray(reinterpret_cast<const char*>(pk.data()), pk.size()).toHex() + '\n';
    // The secret key is written first and readable only by its owner; if that fails, no public key
    // file is written.
    return writeWhole(secretFile, skHex, error, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && writeWhole(publicFile, pkHex, error);
}

static bool readHexFile(const QString& file, int bytes, QByteArray& raw, QString* error)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        // Reads at most twice the expected length, so trailing whitespace is tolerated. Acceptance
        // needs exactly 2 × bytes characters (64 for a 32-byte key) and a round trip equal to the
        // lowercased text, which rejects any non-hex characters that fromHex would skip.
        const QByteArray hex = f.read(4 * bytes).trimmed();
        raw = QByteArray::fromHex(hex);
        if (hex.size() == 2 * bytes && raw.size() == bytes && raw.toHex() == hex.toLower())
            return true;
    }
    if (error)
        *error = QStringLiteral("no key in ") + file;
    return false;
}

template <std::size_t N>
static bool readKey(const QString& file, std::array<uint8_t, N>& key, QString* error)
{
    QByteArray raw;
    if (!readHexFile(file, int(N), raw, error))
        return false;
    // raw is known to hold exactly N bytes here, so the copy fills the whole key.
    std::copy(raw.begin(), raw.end(), key.begin());
    return true;
}

bool readSecretKey(const QString& file, SecretKey& sk, QString* error) { return readKey(file, sk, error); }
bool readPublicKey(const QString& file, PublicKey& pk, QString* error) { return readKey(file, pk, error); }

uint32_t releaseCrc(QByteArrayView signedList)
{
    // The first four bytes of the SHA-256 of the signed list, read as a little-endian 32-bit
    // number.
    return qFromLittleEndian<uint32_t>(sha256(signedList).constData());
}

}   // namespace velup
