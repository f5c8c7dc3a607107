// Unpacking a downloaded broker program archive without letting it write
// anywhere but its own folder: every entry must be a plain relative path (no
// absolute path, "..", backslash or drive), symbolic links and other special
// entries are refused, and sizes are capped. The archive is unpacked into a
// temporary sibling of the destination, which then replaces the destination
// by rename; on any failure the destination is left as it was.
#pragma once

#include <QString>

namespace brokers {

struct UnzipLimits {
    qint64 maxTotalBytes = 512ll * 1024 * 1024;
    int maxEntries = 10000;
};

// False with a reason; `dest` is then unchanged.
bool unzipInto(const QString& archive, const QString& dest, QString* error, UnzipLimits limits = {});

}   // namespace brokers
