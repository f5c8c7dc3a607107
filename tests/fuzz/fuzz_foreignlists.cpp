// Watch lists of other programs offered for import: the first byte picks the
// reader (block file, ZXG.blk, StockwayStock.ini, a Wine registry file), the
// rest is the file.
#include "watchlists/ForeignLists.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: (void)foreignzx::readBlockCodes(file); break;
    case 1: (void)foreignzx::readBlockNewCodes(file); break;
    case 2: (void)foreignzx::readStockwayCodes(file); break;
    default: (void)foreignzx::readUninstallEntries(file, QStringLiteral("/nonexistent/drive_c")); break;
    }
    return 0;
}
