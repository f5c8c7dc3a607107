// The broker programs' readers of outside bytes: "Tradeconfig.xml" and a
// downloaded archive, unpacked with small limits into a scratch folder.
#include "brokers/logic/SafeUnzip.h"
#include "brokers/logic/TradeManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TTradeConfig cfg;
    QString error;
    (void)ParseTradeConfig(bytes, cfg, &error);

    static QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("in.zip"));
    QFile f(zip);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes.data(), bytes.size());
        f.close();
        (void)brokers::unzipInto(zip, dir.filePath(QStringLiteral("out")), &error, {1 << 20, 64});
        QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
    }
    return 0;
}
