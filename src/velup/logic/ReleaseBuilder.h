// The publisher's side: a release folder made from a program folder. The
// folder holds "UFileList.xml", its signature "UFileList.xml.sig" and every
// listed file under its relative path, which is what the quote server serves.
#pragma once

#include "velup/logic/ReleaseList.h"

#include <QString>
#include <QStringList>

namespace velup {

struct ReleaseInput {
    QString programDir;      // where the files come from
    QStringList files;       // relative paths; empty = every file of programDir
    uint32_t version = 0;
    uint32_t minVersion = 0;
    QStringList news;
    QString previousDir;     // an earlier release folder whose releases are kept (may be empty)
};

// Files of a program folder that are never part of a release: the user's
// version file and the updater's working folder.
bool isLocalOnlyPath(const QString& rel);

// Writes the release folder `outDir` (created; must not be inside the
// program folder). False with a reason.
bool buildRelease(const ReleaseInput& input, const SecretKey& sk, const QString& outDir, QString* error);

// Key files: the public key as 64 hex digits, the secret key as 128 hex
// digits (mode 0600).
bool writeKeyPair(const QString& publicFile, const QString& secretFile, QString* error);
bool readSecretKey(const QString& file, SecretKey& sk, QString* error);
bool readPublicKey(const QString& file, PublicKey& pk, QString* error);

// The CRC the quote server announces for a release folder (the answer's
// "anything new?" check): the first four bytes of the signed list's SHA-256.
uint32_t releaseCrc(QByteArrayView signedList);

}   // namespace velup
