/*
 * Reads, writes and authenticates the release list. parseReleaseList walks the XML with a stream
 * reader into a ReleaseList, writeReleaseList produces the same element layout, and filesAfter
 * merges the releases above an installed version into one download list. Signatures use
 * libsodium's Ed25519 detached form: signedListBytes appends the signature to the document, and
 * openSignedList splits off the last 64 bytes, verifies them over the rest and only then parses.
 * The library is set up lazily, once, in sodiumReady before any key, sign or verify call.
 */
#include "velup/logic/ReleaseList.h"

#include "velup/logic/ReleasePath.h"

#include <QCryptographicHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sodium.h>

namespace velup {

QString versionText(uint32_t v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg(v >> 16 & 0xff).arg(v >> 8 & 0xff).arg(v & 0xff);
}

bool parseVersionText(const QString& text, uint32_t& version)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    uint32_t v = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || n > 255)
            return false;
        v = v << 8 | n;
    }
    version = v;
    return true;
}

QList<ReleaseFile> ReleaseList::filesAfter(uint32_t installed) const
{
    QList<ReleaseFile> out;
    QSet<QString> seen;
    // Relies on the newest-first order parseReleaseList enforces: with releases 5, 4, 3 and 3
    // installed, 5 and 4 are walked and the loop stops at 3.
    for (const Release& r : releases) {
        if (r.version <= installed)
            break;
        for (const ReleaseFile& f : r.files) {
            // The first entry seen for a path wins, which is the newest release's size and hash.
            if (!seen.contains(f.path)) {
                seen.insert(f.path);
                out.push_back(f);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Document

static bool readCardinal(QStringView text, uint32_t& out)
{
    bool ok = false;
    // Read as 64 bits and range-checked, so values above 0xffffffff are refused instead of being
    // cut to 32 bits; surrounding whitespace is allowed.
    const qulonglong v = text.trimmed().toULongLong(&ok);
    if (!ok || v > 0xffffffffull)
        return false;
    out = uint32_t(v);
    return true;
}

static bool parseFile(QXmlStreamReader& xml, ReleaseFile& f, QString* error)
{
    const QXmlStreamAttributes a = xml.attributes();
    bool ok = false;
    // A missing attribute reads as empty, which fails the conversion.
    f.size = a.value(QLatin1String("size")).toLongLong(&ok);
    if (!ok || f.size < 0) {
        *error = QStringLiteral("file entry without a valid size");
        return false;
    }
    const QByteArray hex = a.value(QLatin1String("sha256")).toLatin1();
    f.sha256 = QByteArray::fromHex(hex);
    // fromHex skips invalid characters, so the round trip through toHex proves all 64 characters
    // were hex digits; comparing with the lower-cased text accepts upper-case input.
    if (hex.size() != 64 || f.sha256.size() != 32 || f.sha256.toHex() != hex.toLower()) {
        *error = QStringLiteral("file entry without a valid SHA-256");
        return false;
    }
    // Only the exact value "1" marks a file executable.
    f.executable = a.value(QLatin1String("exec")) == u"1";
    f.path = xml.readElementText();
    QString why;
    // The path text is checked before it can be joined to any folder.
    if (xml.hasError() || !isPlainRelativePath(f.path, &why)) {
        *error = QStringLiteral("refused file path \"%1\": %2").arg(f.path.left(80), why);
        return false;
    }
    return true;
}

static bool parseUpgrade(QXmlStreamReader& xml, Release& r, QString* error)
{
    if (!readCardinal(xml.attributes().value(QLatin1String("ver")), r.version)) {
        *error = QStringLiteral("release without a valid version");
        return false;
    }
    QSet<QString> paths;
    // Loops over the children of this Upgrade element up to its end tag; unknown children are
    // skipped.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"WhatIsNew") {
            while (xml.readNextStartElement())
                r.news.push_back(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (xml.name() == u"Files") {
            while (xml.readNextStartElement()) {
                ReleaseFile f;
                if (!parseFile(xml, f, error))
                    return false;
                // Only repeats within one release are refused; the same path in several releases
                // is expected, and filesAfter merges it.
                if (paths.contains(f.path)) {
                    *error = QStringLiteral("file listed twice: ") + f.path;
                    return false;
                }
                paths.insert(f.path);
                r.files.push_back(f);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return true;
}

bool parseReleaseList(QByteArrayView bytes, ReleaseList& list, QString* error)
{
    QString err;
    QXmlStreamReader xml(bytes.toByteArray());
    ReleaseList out;
    bool haveRoot = false;
    if (xml.readNextStartElement()) {
        if (xml.name() != u"UpgradeConfigs") {
            err = QStringLiteral("not a release list");
        } else {
            haveRoot = true;
            // The first error stops the walk.
            while (err.isEmpty() && xml.readNextStartElement()) {
                if (xml.name() == u"MinVersion") {
                    if (!readCardinal(xml.readElementText(), out.minVersion))
                        err = QStringLiteral("invalid minimum version");
                } else if (xml.name() == u"Upgrade") {
                    Release r;
                    if (parseUpgrade(xml, r, &err)) {
                        // Strictly descending: an equal version is refused too.
                        if (!out.releases.isEmpty() && r.version >= out.releases.last().version)
                            err = QStringLiteral("releases not listed newest first");
                        out.releases.push_back(std::move(r));
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    // A reader error is reported only when nothing more specific was found; an empty document gets
    // no root and is refused below.
    if (err.isEmpty() && xml.hasError())
        err = QStringLiteral("malformed release list: ") + xml.errorString();
    if (err.isEmpty() && !haveRoot)
        err = QStringLiteral("not a release list");
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    // `list` is assigned only on success, so the caller's list stays as it was on any failure.
    list = std::move(out);
    return true;
}

QByteArray writeReleaseList(const ReleaseList& list)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("UpgradeConfigs"));
    // Numbers are written in decimal, the form readCardinal reads back.
    w.writeTextElement(QStringLiteral("MinVersion"), QString::number(list.minVersion));
    for (const Release& r : list.releases) {
        w.writeStartElement(QStringLiteral("Upgrade"));
        w.writeAttribute(QStringLiteral("ver"), QString::number(r.version));
        w.writeStartElement(QStringLiteral("WhatIsNew"));
        for (const QString& line : r.news)
            w.writeTextElement(QStringLiteral("Line"), line);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("Files"));
        for (const ReleaseFile& f : r.files) {
            w.writeStartElement(QStringLiteral("File"));
            w.writeAttribute(QStringLiteral("size"), QString::number(f.size));
            // toHex gives lower case, which passes parseFile's round-trip check.
            w.writeAttribute(QStringLiteral("sha256"), QString::fromLatin1(f.sha256.toHex()));
            if (f.executable)
                w.writeAttribute(QStringLiteral("exec"), QStringLiteral("1"));
            w.writeCharacters(f.path);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// ---------------------------------------------------------------------------
// Signatures

static bool sodiumReady()
{
    // A function-local static: sodium_init runs once, even with several threads, and its result is
    // kept for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool generateKeyPair(PublicKey& pk, SecretKey& sk)
{
    return sodiumReady() && crypto_sign_keypair(pk.data(), sk.data()) == 0;
}

QByteArray signDetached(QByteArrayView message, const SecretKey& sk)
{
    if (!sodiumReady())
        return {};
    // Left uninitialized because crypto_sign_detached fills all 64 bytes.
    QByteArray sig(kSignatureBytes, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), size_t(message.size()), sk.data());
    return sig;
}

bool verifyDetached(QByteArrayView message, QByteArrayView signature, const PublicKey& pk)
{
    // A signature of the wrong length is refused before libsodium sees it.
    if (!sodiumReady() || signature.size() != kSignatureBytes)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       size_t(message.size()), pk.data())
           == 0;
}

bool publicKeyFromHex(QByteArrayView hex, PublicKey& pk)
{
    const QByteArray h = hex.trimmed().toByteArray();
    const QByteArray raw = QByteArray::fromHex(h);
    // The same round-trip check as parseFile; the trimming allows e.g. a trailing newline from a
    // key file.
    if (h.size() != 2 * kPublicKeyBytes || raw.size() != kPublicKeyBytes || raw.toHex() != h.toLower())
        return false;
    std::copy(raw.begin(), raw.end(), pk.begin());
    return true;
}

QByteArray signedListBytes(QByteArrayView xml, const SecretKey& sk)
{
    return xml.toByteArray() + signDetached(xml, sk);
}

bool openSignedList(QByteArrayView content, const PublicKey& pk, ReleaseList& list, QByteArray* xml,
                    QString* error)
{
    // At least one document byte must precede the 64 signature bytes.
    if (content.size() <= kSignatureBytes) {
        if (error)
            *error = QStringLiteral("release list too short");
        return false;
    }
    const QByteArrayView doc = content.first(content.size() - kSignatureBytes);
    if (!verifyDetached(doc, content.last(kSignatureBytes), pk)) {
        if (error)
            *error = QStringLiteral("the release list's signature does not match the publisher's key");
        return false;
    }
    // Parsing happens only after verification, so unsigned bytes never reach the XML reader.
    if (!parseReleaseList(doc, list, error))
        return false;
    if (xml)
        *xml = doc.toByteArray();
    return true;
}

QByteArray sha256(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

}   // namespace velup
