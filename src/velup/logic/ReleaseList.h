// The release list of the updater ("UFileList.xml") and what it takes to
// trust it: the list names every file of a release by its relative path with
// the file's size and SHA-256, and the publisher signs the list's bytes with
// Ed25519. The updater checks the signature with the publisher's public key
// before it reads anything else of the list, and every downloaded file's size
// and hash before the file is installed.
//
// Document:
//   <UpgradeConfigs>
//     <MinVersion>16908288</MinVersion>
//     <Upgrade ver="16909060">              (newest first)
//       <WhatIsNew><Line>...</Line>...</WhatIsNew>
//       <Files>
//         <File size="123" sha256="<64 hex>" exec="1">Img/a.png</File>
//       </Files>
//     </Upgrade>
//   </UpgradeConfigs>
//
// On the wire (the content of the list answer) the document is followed by
// its 64-byte detached signature.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace velup {

constexpr int kSignatureBytes = 64;
constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
using PublicKey = std::array<uint8_t, kPublicKeyBytes>;
using SecretKey = std::array<uint8_t, kSecretKeyBytes>;

// A Cardinal version: major, minor, release and build from the highest byte.
QString versionText(uint32_t version);
// "a.b.c.d" back to a Cardinal; false for anything else.
bool parseVersionText(const QString& text, uint32_t& version);

struct ReleaseFile {
    QString path;          // plain relative path (see ReleasePath.h)
    qint64 size = 0;
    QByteArray sha256;     // 32 bytes
    bool executable = false;
};

struct Release {
    uint32_t version = 0;
    QStringList news;      // lines of the release notes
    QList<ReleaseFile> files;
};

struct ReleaseList {
    uint32_t minVersion = 0;
    QList<Release> releases;   // newest first

    // The newest release's version (0 without releases).
    uint32_t newestVersion() const { return releases.isEmpty() ? 0 : releases.first().version; }
    // The files to fetch to go from `installed` to the newest release: the
    // files of every release above `installed`, walking from the newest and
    // stopping at the first that is not above it; each path once, with the
    // newest release's size and hash.
    QList<ReleaseFile> filesAfter(uint32_t installed) const;
};

// Reads the document. False with a reason for a document that is not
// well-formed, versions out of order, a file entry without a valid size and
// hash, or a path that is not a plain relative path. A file listed twice in
// one release is refused too (the two entries could disagree).
bool parseReleaseList(QByteArrayView xml, ReleaseList& list, QString* error);
QByteArray writeReleaseList(const ReleaseList& list);

// Ed25519 (libsodium). The process-wide library set-up is done on first use.
bool generateKeyPair(PublicKey& pk, SecretKey& sk);
QByteArray signDetached(QByteArrayView message, const SecretKey& sk);
bool verifyDetached(QByteArrayView message, QByteArrayView signature, const PublicKey& pk);
// 64 hex digits to a key; false for anything else.
bool publicKeyFromHex(QByteArrayView hex, PublicKey& pk);

// The wire form: document + signature.
QByteArray signedListBytes(QByteArrayView xml, const SecretKey& sk);
// Splits the wire form, verifies the signature and reads the document. False
// with a reason when the content is too short, the signature does not match
// the key or the document is refused; `list` is then left untouched.
bool openSignedList(QByteArrayView content, const PublicKey& pk, ReleaseList& list, QByteArray* xml,
                    QString* error);

QByteArray sha256(QByteArrayView data);

}   // namespace velup
