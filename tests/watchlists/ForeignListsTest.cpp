// Watch lists of other programs: each reader on small hand-made files
// (truncated, garbled, absurd counts), and the search through a Wine
// prefix's uninstall keys on a made-up home folder.
#include "watchlists/ForeignLists.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace foreignzx;

namespace {

// Feeds each foreign watch-list reader hand-built bytes and checks the codes it returns. It then
// builds a fake home folder with a registry file and the readers' files under drive_c, to test
// discovery and collection together. blockFile builds a record file: a five-byte header, one
// 16-byte NUL-padded record per code, then optional tail bytes. gb encodes text as GB18030.
QByteArray blockFile(const QList<QByteArray>& codes, int tail = 0)
{
    QByteArray b("HEADR");
    for (const QByteArray& c : codes) b += c.leftJustified(16, '\0', true);
    return b + QByteArray(tail, 'Z');
}

bool put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray gb(const QString& s)
{
    QStringEncoder enc("GB18030");
    return enc.encode(s);
}

}  // namespace

TEST(ForeignLists, BlockFileRecordsUntilTheTail)
{
    // The 15-byte tail is shorter than one record and is ignored. Lowercase letters are raised and
    // the path-like record is dropped.
    EXPECT_EQ(readBlockCodes(blockFile({"SH600000", "sz000001", "../../etc", "SH600036"}, 15)),
              (QStringList{"SH600000", "SZ000001", "SH600036"}));
    // Four bytes are shorter than the five-byte header.
    EXPECT_TRUE(readBlockCodes("HEAD").isEmpty());
    EXPECT_TRUE(readBlockCodes(QByteArray()).isEmpty());
}

TEST(ForeignLists, BlockNewLinesAndMarketNumbers)
{
    const QByteArray file = "1600000\r\n0000001\n\n  27#00700 \n47#IF2412\n99#ABC\n600519\n#\n";
    // A leading 1 or 0 picks SH or SZ, the prefixes 27# and 47# map to HK and SF, an unknown
    // prefix is removed from the code, and a bare six-digit code is kept as it is. Blank lines and
    // a lone # yield nothing.
    EXPECT_EQ(readBlockNewCodes(file),
              (QStringList{"SH600000", "SZ000001", "HK00700", "SFIF2412", "ABC", "600519"}));
}

TEST(ForeignLists, StockwayGroupsCountsAndEncodings)
{
    const QString ini = QStringLiteral(
        "[Other]\nCOUNT=9\n"
        "[\\SelfSelect]\nCOUNT=2\n自选股名称0=我的\n自选股名称1=关注\n"
        "我的=1.600000,0.000001,bad,116.00700\n关注=1.600000,105.AAPL\n");
    // Only the group section counts. A code repeated across groups is kept each time, and the
    // unparsable entry is skipped.
    EXPECT_EQ(readStockwayCodes(gb(ini)), (QStringList{"SH600000", "SZ000001", "HK00700", "SH600000", "NSAAPL"}));
    EXPECT_EQ(readStockwayCodes(ini.toUtf8()).size(), 5);
    // An absurd COUNT reads only as far as the groups that exist.
    QString absurd = ini;
    absurd.replace(QStringLiteral("COUNT=2"), QStringLiteral("COUNT=2147483647"));
    // An absurd count stops at the two groups that exist, while a non-numeric count yields no
    // codes.
    EXPECT_EQ(readStockwayCodes(absurd.toUtf8()).size(), 5);
    absurd.replace(QStringLiteral("COUNT=2147483647"), QStringLiteral("COUNT=lots"));
    EXPECT_TRUE(readStockwayCodes(absurd.toUtf8()).isEmpty());
}

TEST(ForeignLists, FoundThroughTheWinePrefixUninstallKeys)
{
    QTemporaryDir home;
    const QString c = home.filePath(QStringLiteral(".wine/drive_c"));
    // Three uninstall keys, one of them under Wow6432Node. The second key has no InstallLocation,
    // so its folder must come from the quoted program in UninstallString.
    const QByteArray reg =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x5927\\x667a\\x6167365] 1700000000\n"
        "\"DisplayName\"=\"\\x5927\\x667a\\x6167365\"\n"
        "\"InstallLocation\"=\"C:\\\\Program Files\\\\dzh\\\\\"\n"
        "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x901a\\x8fbe\\x4fe1] 1700000000\n"
        "\"UninstallString\"=\"\\\"C:\\\\tdx\\\\uninst.exe\\\" /S\"\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\\\x4e1c\\x65b9\\x8d22\\x5bcc] 1700000000\n"
        "\"DisplayName\"=\"EM\"\n"
        "\"InstallLocation\"=\"C:\\\\em\"\n";
    ASSERT_TRUE(put(home.filePath(QStringLiteral(".wine/system.reg")), reg));
    ASSERT_TRUE(put(c + QStringLiteral("/Program Files/dzh/UserData/block/自选股.blk"),
                    blockFile({"SH600000", "SH600000", "SH999999"})));
    ASSERT_TRUE(put(c + QStringLiteral("/tdx/T0002/blocknew/ZXG.blk"), "1600036\n0000002\n"));
    ASSERT_TRUE(put(c + QStringLiteral("/em/config/User/alice/StockwayStock.ini"),
                    gb(QStringLiteral("[\\SelfSelect]\nCOUNT=1\n自选股名称0=A\nA=0.000001\n"))));
    // A file far beyond any watch list is not read.
    ASSERT_TRUE(put(c + QStringLiteral("/em/config/User/bob/StockwayStock.ini"), QByteArray(kMaxFileBytes + 1, 'x')));

    const QList<TInstallation> inst = findInstallations(home.path());
    ASSERT_EQ(inst.size(), 3);
    EXPECT_EQ(inst[0].mstrDisplayName, QStringLiteral("大智慧365"));
    // The folder is the uninstaller's folder, with a trailing slash.
    EXPECT_EQ(inst[1].mstrFolder, c + QStringLiteral("/tdx/"));

    const auto known = [](const QString& code) { return code != QStringLiteral("SH999999"); };
    const QList<TExtZXSet> lists = collectForeignLists(home.path(), known);
    ASSERT_EQ(lists.size(), 3);
    // The duplicate, and the code that the known filter rejects, are both dropped.
    EXPECT_EQ(lists[0].CodeArray, QStringList{QStringLiteral("SH600000")});   // once, known codes only
    EXPECT_EQ(lists[0].mstrUserName, QStringLiteral("通用"));
    EXPECT_EQ(lists[1].CodeArray, (QStringList{"SH600036", "SZ000002"}));
    EXPECT_EQ(lists[2].mstrSourceName, QStringLiteral("EM"));
    EXPECT_EQ(lists[2].mstrUserName, QStringLiteral("alice"));
    // Only one user file yields a list. The oversized file beside it adds none.
    EXPECT_EQ(lists[2].miCount, 1);
}
