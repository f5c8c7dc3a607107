/*
 * Builds the demo brokers' trading programs as zip archives in memory and the XML catalogue that
 * lists them. brokerPrograms is the one table both use: brokerArchive looks a URL up in it and
 * builds the matching archive, and tradeConfigXml walks it in order, writing Catalog and Broker
 * elements around each program and each archive's SHA-256. The zip writer uses fixed time stamps
 * and no compression, so the same table always gives the same bytes and the digests in the
 * catalogue stay valid.
 */
#include "web/BrokerArchives.h"

#include <QCryptographicHash>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <sys/stat.h>

namespace demo {

namespace {

// One archive entry; mode is a full st_mode, file type bits included, and defaults to a regular
// file with 0644.
struct ZipEntry {
    QByteArray name;
    QByteArray content;
    unsigned mode = S_IFREG | 0644;
};

// Zip fields are little-endian: 0x1234 is written as 0x34, 0x12.
void put16(QByteArray& b, unsigned v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A zip archive of stored entries made by a Unix system (so that the entry
// modes travel), with a fixed time stamp: the same bytes on every run.
QByteArray zip(const QList<ZipEntry>& entries)
{
    // Every entry carries this same DOS time and date, so no run-dependent value enters the
    // archive.
    constexpr unsigned kTime = 0x6000;   // 12:00:00
    constexpr unsigned kDate = 0x5B8C;   // 2025-12-12
    QByteArray out, central;
    for (const ZipEntry& e : entries) {
        // zlib's CRC-32 of the content, written into both the local and the central header.
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(e.content.constData()), uInt(e.content.size())));
        // Where this entry's local header starts; the central directory records it so readers can
        // find the entry.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);   // names in UTF-8
        // Method 0 stores the content as is, so the compressed and uncompressed sizes below are
        // equal.
        put16(out, 0);        // stored
        put16(out, kTime);
        put16(out, kDate);
        put32(out, crc);
        put32(out, quint32(e.content.size()));
        put32(out, quint32(e.content.size()));
        // Names, counts and sizes use the plain 16- and 32-bit fields, with no Zip64 records.
        put16(out, unsigned(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.content;

        put32(central, 0x02014b50);
        // The upper byte 3 marks the entry as made by Unix, which tells readers that the high 16
        // bits of the external attributes hold the Unix mode.
        put16(central, (3u << 8) | 20);   // made by Unix
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, kTime);
        put16(central, kDate);
        put32(central, crc);
        put32(central, quint32(e.content.size()));
        put32(central, quint32(e.content.size()));
        put16(central, unsigned(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode goes into the high half of the external attributes: 0100755 becomes
        // 0100755 << 16.
        put32(central, quint32(e.mode) << 16);
        put32(central, offset);
        central += e.name;
    }
    // The central directory follows the last entry's data; the end record gives its size and start
    // offset.
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(entries.size()));
    put16(out, unsigned(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

// The demo trading program: it notes each start in "trade.log" in its
// working folder (its install folder) and says who it is.
QByteArray program(const BrokerProgram& p)
{
    // QString::arg fills only %1 and %2; the date command's %Y, %m and the others have no digit
    // after the sign and pass through unchanged.
    return QStringLiteral("#!/bin/sh\n"
                          "# %1 %2: a demo trading program of the Velmora demo server.\n"
                          "echo \"$(date '+%Y-%m-%d %H:%M:%S') %2 started\" >> trade.log\n"
                          "echo \"%1 %2：演示交易程序已启动\"\n")
        .arg(p.brokerName, p.name)
        .toUtf8();
}

// A normal archive: the bin directory, the executable script under exeFile, and a text file naming
// the broker and program.
QList<ZipEntry> goodEntries(const BrokerProgram& p)
{
    return {{"bin/", {}, S_IFDIR | 0755},
            {p.exeFile.toUtf8(), program(p), S_IFREG | 0755},
            {QStringLiteral("说明.txt").toUtf8(), QStringLiteral("%1 %2（演示）\n").arg(p.brokerName, p.name).toUtf8()}};
}

}  // namespace

QString heldBrokerArchive() { return QStringLiteral("test/held.zip"); }

QString absoluteEntryTarget() { return QStringLiteral("/tmp/velmora-demo-broker-absolute.sh"); }

QList<BrokerProgram> brokerPrograms(bool withTestOnly)
{
    // Every program uses the same executable path inside its archive.
    const QString exe = QStringLiteral("bin/trade.sh");
    // Entries of one catalogue and of one broker must stay next to each other: tradeConfigXml
    // opens a new element whenever either value changes.
    QList<BrokerProgram> out{
        {QStringLiteral("Stock"), QStringLiteral("HCZQ"), QStringLiteral("华辰证券"), QStringLiteral("huachenzhengquan"), 1,
         QStringLiteral("网上交易"), QStringLiteral("HCZQ/1.zip"), exe},
        {QStringLiteral("Stock"), QStringLiteral("HCZQ"), QStringLiteral("华辰证券"), QStringLiteral("huachenzhengquan"), 2,
         QStringLiteral("极速交易"), QStringLiteral("HCZQ/2.zip"), exe},
        {QStringLiteral("Stock"), QStringLiteral("DYZQ"), QStringLiteral("东岳证券"), QStringLiteral("dongyuezhengquan"), 1,
         QStringLiteral("网上交易"), QStringLiteral("DYZQ/1.zip"), exe},
        {QStringLiteral("Stock"), QStringLiteral("JHZQ"), QStringLiteral("嘉禾证券"), QStringLiteral("jiahezhengquan"), 1,
         QStringLiteral("独立委托"), QStringLiteral("JHZQ/1.zip"), exe},
        {QStringLiteral("Futures"), QStringLiteral("NQQH"), QStringLiteral("南桥期货"), QStringLiteral("nanqiaoqihuo"), 1,
         QStringLiteral("期货交易"), QStringLiteral("NQQH/1.zip"), exe},
    };
    // The test-only programs are appended with testOnly set; they form their own catalogue and
    // broker.
    if (withTestOnly) {
        const QString b = QStringLiteral("EVIL"), n = QStringLiteral("测试券商"), py = QStringLiteral("ceshiquanshang");
        const QString c = QStringLiteral("Test");
        out += {{c, b, n, py, 1, QStringLiteral("路径穿越"), QStringLiteral("test/slip.zip"), exe, true},
                {c, b, n, py, 2, QStringLiteral("绝对路径"), QStringLiteral("test/absolute.zip"), exe, true},
                {c, b, n, py, 3, QStringLiteral("符号链接"), QStringLiteral("test/link.zip"), exe, true},
                {c, b, n, py, 4, QStringLiteral("慢速下载"), heldBrokerArchive(), exe, true}};
    }
    return out;
}

QByteArray brokerArchive(const QString& url, bool withTestOnly)
{
    // The lookup goes through the same table, so a test-only URL gives an empty result unless
    // withTestOnly is set.
    for (const BrokerProgram& p : brokerPrograms(withTestOnly)) {
        if (p.url != url) continue;
        const QByteArray script = program(p);
        // The test URLs get their special layouts; any other listed URL gets the normal entries.
        if (url == u"test/slip.zip") return zip({{"bin/", {}, S_IFDIR | 0755}, {"../../../escaped.sh", script, S_IFREG | 0755}});
        if (url == u"test/absolute.zip") return zip({{absoluteEntryTarget().toUtf8(), script, S_IFREG | 0755}});
        if (url == u"test/link.zip")
            return zip({{"bin", "../../..", S_IFLNK | 0777}, {"bin/trade.sh", script, S_IFREG | 0755}});
        return zip(goodEntries(p));
    }
    // Unknown URLs give an empty array, which callers treat as not found.
    return {};
}

QByteArray tradeConfigXml(const QString& root, bool withTestOnly)
{
    const QList<BrokerProgram> programs = brokerPrograms(withTestOnly);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Trade"));
    w.writeStartElement(QStringLiteral("InstallPath"));
    // The download root goes into PrxUrl; each App's Url is relative to it.
    w.writeAttribute(QStringLiteral("PrxUrl"), root);
    w.writeStartElement(QStringLiteral("taStock"));
    // Catalogues other than Stock and Futures get the test caption.
    auto captionOf = [](const QString& catalog) {
        if (catalog == u"Stock") return QStringLiteral("证券");
        if (catalog == u"Futures") return QStringLiteral("期货");
        return QStringLiteral("测试");
    };
    QString catalog, broker;
    // catalog and broker hold the open elements; an empty value means none is open, so the first
    // program opens both.
    for (const BrokerProgram& p : programs) {
        if (p.catalog != catalog) {
            if (!broker.isEmpty()) w.writeEndElement();
            if (!catalog.isEmpty()) w.writeEndElement();
            catalog = p.catalog;
            broker.clear();
            w.writeStartElement(QStringLiteral("Catalog"));
            w.writeAttribute(QStringLiteral("Name"), p.catalog);
            w.writeAttribute(QStringLiteral("TradeCatalogName"), captionOf(p.catalog));
        }
        // A broker element is closed when its id changes and also when the catalogue changes, in
        // the branch above.
        if (p.brokerId != broker) {
            if (!broker.isEmpty()) w.writeEndElement();
            broker = p.brokerId;
            w.writeStartElement(QStringLiteral("Broker"));
            w.writeAttribute(QStringLiteral("Id"), p.brokerId);
            w.writeAttribute(QStringLiteral("Name"), p.brokerName);
            w.writeAttribute(QStringLiteral("pinyin"), p.pinyin);
        }
        w.writeStartElement(QStringLiteral("App"));
        w.writeAttribute(QStringLiteral("Id"), QString::number(p.id));
        w.writeAttribute(QStringLiteral("Name"), p.name);
        w.writeAttribute(QStringLiteral("Url"), p.url);
        w.writeAttribute(QStringLiteral("ExeFileName"), p.exeFile);
        // The digest is taken over a freshly built archive, which equals what brokerArchive later
        // serves for that URL.
        w.writeAttribute(QStringLiteral("Sha256"),
                         QString::fromLatin1(QCryptographicHash::hash(brokerArchive(p.url, withTestOnly),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()));
        w.writeEndElement();
    }
    // Closes the last broker and catalogue left open by the loop; with no programs neither was
    // opened.
    if (!broker.isEmpty()) w.writeEndElement();
    if (!catalog.isEmpty()) w.writeEndElement();
    w.writeEndElement();   // taStock
    w.writeEndElement();   // InstallPath
    w.writeEndElement();   // Trade
    w.writeEndDocument();
    return out;
}

}  // namespace demo
