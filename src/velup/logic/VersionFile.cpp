/*
 * Reads and writes the 100-byte version file. makeVersionFile fills a buffer with random bytes,
 * then writes the CRC and version little-endian at offsets 40 and 84; parseVersionFile reads them
 * back from the same offsets.
 */
#include "velup/logic/VersionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <QtEndian>

namespace velup {

InstalledRelease parseVersionFile(QByteArrayView bytes)
{
    if (bytes.size() != kVersionFileBytes)
        return {};
    return {qFromLittleEndian<uint32_t>(bytes.data() + 40), qFromLittleEndian<uint32_t>(bytes.data() + 84)};
}

QByteArray makeVersionFile(InstalledRelease r)
{
    QByteArray out(kVersionFileBytes, Qt::Uninitialized);
    // 100 / 4 = 25 random 32-bit words fill the whole buffer before the two fields overwrite
    // theirs.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(out.data()), kVersionFileBytes / 4);
    qToLittleEndian(r.crc, out.data() + 40);
    qToLittleEndian(r.version, out.data() + 84);
    return out;
}

InstalledRelease readVersionFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != kVersionFileBytes)
        return {};
    // One byte more than expected is requested, so a file that grew after the size check gives a
    // wrong length and parses to zeros.
    return parseVersionFile(f.read(kVersionFileBytes + 1));
}

bool writeVersionFile(const QString& path, InstalledRelease r, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(makeVersionFile(r)) != kVersionFileBytes || !f.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}   // namespace velup
