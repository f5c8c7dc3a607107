// The updater's readers of outside bytes: the release list (the content of
// the list answer, signed or not: the document reader must hold either way),
// the version file and the staging of a file answer.
#include "velup/logic/ReleaseInstall.h"
#include "velup/logic/ReleaseList.h"
#include "velup/logic/VersionFile.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    velup::ReleaseList list;
    QString error;
    if (velup::parseReleaseList(bytes, list, &error)) {
        const QList<velup::ReleaseFile> files = list.filesAfter(0);
        // Every listed path stages inside the staging folder or not at all.
        static QTemporaryDir dir;
        velup::ReleaseUpdate update(dir.path(), files, {});
        for (int i = 0; i < files.size() && i < 4; ++i)
            (void)update.receive(i, QByteArray(int(qMin<qint64>(files[i].size, 64)), 'x'));
        update.clearStaging();
    }
    velup::PublicKey pk{};
    (void)velup::openSignedList(bytes, pk, list, nullptr, &error);
    (void)velup::parseVersionFile(bytes);
    return 0;
}
