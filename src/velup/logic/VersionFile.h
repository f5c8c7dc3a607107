// "CFG/evh.dat": the CRC and version of the installed release in 100 bytes,
// random filler except the little-endian Cardinals at 40 (CRC) and 84
// (version).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace velup {

constexpr int kVersionFileBytes = 100;

struct InstalledRelease {
    uint32_t crc = 0;
    uint32_t version = 0;
};

// Both values 0 unless the bytes are exactly a version file.
InstalledRelease parseVersionFile(QByteArrayView bytes);
QByteArray makeVersionFile(InstalledRelease r);   // fresh random filler
// Read: both 0 when the file is missing or of another size.
InstalledRelease readVersionFile(const QString& path);
// Written whole (the old file stays on a failure); the folder is created.
bool writeVersionFile(const QString& path, InstalledRelease r, QString* error = nullptr);

}   // namespace velup
