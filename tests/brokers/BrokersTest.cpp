// Broker trading programs: the catalogue's checks, the user's list with its
// default, and archives unpacked only inside their folder.
#include "brokers/logic/SafeUnzip.h"
#include "brokers/logic/TradeManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Tests the pieces beneath the download: brokers::unzipInto, ParseTradeConfig and TTradeManager.
// makeZip builds archives entry by entry with explicit Unix modes, so directories, executables,
// symbolic links and device nodes can be expressed. filesUnder lists a tree as sorted relative
// paths, so a whole tree is compared in one check. The catalogue from tradeConfig mixes valid
// entries with ones each check should drop, and the manager tests reread saved choices by building
// a second manager on the same folders.
struct Entry {
    QByteArray name;
    QByteArray content;
    // A plain readable file by default; cases override it with S_IFDIR, S_IFLNK or S_IFCHR to
    // build the entries unzipInto treats specially.
    unsigned mode = S_IFREG | 0644;
};

void makeZip(const QString& path, const QList<Entry>& entries)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo fi{};
        // Same layout as the download test: the Unix mode in the upper 16 bits, honoured because
        // the host byte below is 3.
        fi.external_fa = uLong(e.mode) << 16;
        ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.constData(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0),
                  ZIP_OK);
        zipWriteInFileInZip(z, e.content.constData(), unsigned(e.content.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

QStringList filesUnder(const QString& dir)
{
    QStringList out;
    // Hidden and System make dotfiles and broken symbolic links count, so a stray entry cannot
    // slip past the comparison.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a vanished file fails the content check with a
    // readable value rather than an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}   // namespace

TEST(SafeUnzip, AGoodArchiveInstallsOverTheOldAndRuns)
{
    QTemporaryDir root;
    const QString dest = root.filePath("Trade/B1/1");
    // stale.txt plays an earlier install: unzipInto replaces the folder's contents, so it must be
    // gone afterwards.
    QDir().mkpath(dest);
    QFile old(dest + "/stale.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // The directory entry comes before its file, and the non-ASCII file name must come out
    // unchanged on disk.
    makeZip(root.filePath("good.zip"), {{"bin/", "", S_IFDIR | 0755},
                                        {"bin/trade.sh", "#!/bin/sh\necho 交易\n", S_IFREG | 0755},
                                        {"说明.txt", "hello"}});
    QString error;
    ASSERT_TRUE(brokers::unzipInto(root.filePath("good.zip"), dest, &error)) << qPrintable(error);
    EXPECT_EQ(filesUnder(dest), (QStringList{"bin", "bin/trade.sh", "说明.txt"}));   // the old files are gone
    EXPECT_EQ(readFile(dest + "/说明.txt"), "hello");
    QProcess p;
    p.start(dest + "/bin/trade.sh");
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.readAllStandardOutput(), "交易\n");
    // The broker folder holds only the install folder, so no staging directory or archive copy is
    // left beside it.
    EXPECT_EQ(filesUnder(root.filePath("Trade/B1")), (QStringList{"1", "1/bin", "1/bin/trade.sh", "1/说明.txt"}));
}

TEST(SafeUnzip, MaliciousArchivesWriteNothingAndKeepTheOldInstall)
{
    // Each case is one way an archive could write outside dest or bend the rules: traversal,
    // absolute and drive paths, a backslash separator, a link followed by a write through it, a
    // device node, a repeated name, and an entry larger than the limit passed below.
    const struct {
        const char* what;
        QList<Entry> entries;
    } cases[] = {
        {"dot-dot", {{"ok.txt", "x"}, {"../evil", "x"}}},
        {"dot-dot inside", {{"a/../../evil", "x"}}},
        {"absolute", {{"/tmp/velmora-evil-abs", "x"}}},
        {"backslash", {{"..\\evil", "x"}}},
        {"drive", {{"C:/evil", "x"}}},
        {"symlink", {{"link", "/etc", S_IFLNK | 0777}, {"link/passwd", "x"}}},
        {"device", {{"dev", "", S_IFCHR | 0644}}},
        {"twice", {{"a.txt", "1"}, {"a.txt", "2"}}},
        {"too large", {{"big.bin", QByteArray(2 * 1024 * 1024, 'z')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString dest = root.filePath("Trade/B1/1");
        QDir().mkpath(dest);
        QFile keep(dest + "/trade.sh");
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("old");
        keep.close();
        const QString zip = root.filePath("bad.zip");
        makeZip(zip, c.entries);
        QString error;
        // The first limit, 1 MiB, is what the 2 MiB entry of the "too large" case exceeds; every
        // refusal must also leave an error text.
        EXPECT_FALSE(brokers::unzipInto(zip, dest, &error, {1024 * 1024, 100}));
        EXPECT_FALSE(error.isEmpty());
        // The whole root is compared, so a file written anywhere fails the case, including a valid
        // entry such as ok.txt that precedes the bad one; the old trade.sh must keep its content.
        EXPECT_EQ(filesUnder(root.path()),
                  (QStringList{"Trade", "Trade/B1", "Trade/B1/1", "Trade/B1/1/trade.sh", "bad.zip"}));
        EXPECT_EQ(readFile(dest + "/trade.sh"), "old");
        // The absolute-path case targets a file outside root, so it is checked by its own path.
        EXPECT_FALSE(QFile::exists("/tmp/velmora-evil-abs"));
    }
    QTemporaryDir root;
    QFile notZip(root.filePath("x.zip"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("PK not really");
    notZip.close();
    QString error;
    // A file that starts with the zip signature bytes but holds nothing else must be refused too.
    EXPECT_FALSE(brokers::unzipInto(root.filePath("x.zip"), root.filePath("d"), &error));
}

namespace {
// A SHA-256 in hex is 64 characters; this one is well formed without belonging to any archive,
// which is enough where nothing is downloaded.
const QByteArray kHash(64, 'a');
// Only B1's app 1 and broker B2 should survive: app 2's Url climbs out of the root, app 3's exe is
// absolute, app 4 has no hash, broker ../up has a path in its id, and FFFFFFFF poses as the custom
// broker.
QByteArray tradeConfig(const QByteArray& root)
{
    return "<Trade><InstallPath PrxUrl=\"" + root + "\"><taStock>"
           "<Cat Name=\"c1\" TradeCatalogName=\"证券\">"
           "<Broker Id=\"B1\" Name=\"甲证券\" pinyin=\"jzq\" IconIndex=\"b1.png\">"
           "<App Id=\"1\" Name=\"甲交易\" Url=\"b1/trade.zip\" ExeFileName=\"bin/trade.sh\" Sha256=\"" + kHash + "\"/>"
           "<App Id=\"2\" Name=\"bad url\" Url=\"../x.zip\" ExeFileName=\"t\" Sha256=\"" + kHash + "\"/>"
           "<App Id=\"3\" Name=\"bad exe\" Url=\"b1/t.zip\" ExeFileName=\"/bin/sh\" Sha256=\"" + kHash + "\"/>"
           "<App Id=\"4\" Name=\"no hash\" Url=\"b1/t.zip\" ExeFileName=\"t\"/>"
           "</Broker>"
           "<Broker Id=\"../up\" Name=\"bad\"/>"
           "<Broker Id=\"FFFFFFFF\" Name=\"pretends to be custom\"/>"
           "<Broker Id=\"B2\" Name=\"乙证券\"><App Id=\"7\" Name=\"乙交易\" Url=\"b2/t.zip\" ExeFileName=\"t\" Sha256=\""
           + kHash + "\"/></Broker>"
           "</Cat></taStock></InstallPath></Trade>";
}
void writeTradeConfig(const QString& dir)
{
    QFile cfg(dir + "/Tradeconfig.xml");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(tradeConfig("http://127.0.0.1:18680/trade"));
}
}   // namespace

TEST(TradeConfig, DropsWhatFailsTheChecks)
{
    TTradeConfig cfg;
    QString error;
    ASSERT_TRUE(ParseTradeConfig(tradeConfig("http://127.0.0.1:18680/trade"), cfg, &error));
    // A trailing slash is appended so relative Urls resolve under the root instead of replacing
    // its last segment, as mDownloadUrl's result shows.
    EXPECT_EQ(cfg.FTradeRoot.toString(), "http://127.0.0.1:18680/trade/");
    ASSERT_EQ(cfg.mBrokerCatalogs.size(), 1);
    const QList<TBroker>& b = cfg.mBrokerCatalogs[0].mBrokers;
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].mstrID, "B1");
    ASSERT_EQ(b[0].mSoftwares.size(), 1);
    EXPECT_EQ(b[0].mSoftwares[0].mstrName, "甲交易");
    // An http root off loopback, an ftp root and a file root still parse, but leave FTradeRoot
    // invalid; https is accepted for any host.
    for (const char* root : {"http://example.com/trade", "ftp://127.0.0.1/", "file:///etc/"}) {
        ASSERT_TRUE(ParseTradeConfig(tradeConfig(root), cfg, &error));
        EXPECT_FALSE(cfg.FTradeRoot.isValid()) << root;
    }
    ASSERT_TRUE(ParseTradeConfig(tradeConfig("https://broker.example/"), cfg, &error));
    EXPECT_TRUE(cfg.FTradeRoot.isValid());
    EXPECT_FALSE(ParseTradeConfig("<not", cfg, &error));
}

TEST(TradeManager, DefaultsFollowAddingAndRemovingByIdentity)
{
    QTemporaryDir prog, data;
    writeTradeConfig(prog.path());

    TTradeManager m(prog.path(), data.path());
    // With no program chosen the caption falls back to this fixed text.
    EXPECT_EQ(m.mDefaultCaption(), "默认委托");
    const TTradeSoftware a = m.mConfig().mBrokerCatalogs[0].mBrokers[0].mSoftwares[0];
    const TTradeSoftware b = m.mConfig().mBrokerCatalogs[0].mBrokers[1].mSoftwares[0];
    EXPECT_EQ(m.mDownloadUrl(a).toString(), "http://127.0.0.1:18680/trade/b1/trade.zip");
    // Installs go to Trade/<broker id>/<program id> under the data folder.
    EXPECT_EQ(m.mInstallDir(a), QDir(data.path()).filePath("Trade/B1/1"));

    TTradeSoftware own;
    own.mstrBrokerID = kCustomBrokerID;
    own.miID = m.mGetNewCustomID();
    own.mstrName = "我的程序";
    own.mstrExeFile = "/bin/true";
    ASSERT_TRUE(m.mAddAppNode(own, false));   // the first becomes the default
    EXPECT_EQ(m.mDefaultCaption(), "我的程序");
    EXPECT_FALSE(m.mAddAppNode(own, false));  // already there
    ASSERT_TRUE(m.mAddAppNode(a, false));
    ASSERT_TRUE(m.mAddAppNode(b, false));
    ASSERT_TRUE(m.mSetDefaultNode(b));
    EXPECT_EQ(m.mDefaultCaption(), "乙证券");
    // Adding own consumed its id, so the next one handed out is one higher.
    EXPECT_EQ(m.mGetNewCustomID(), own.miID + 1);

    // A second manager on the same folders sees the three programs in the order added, with the
    // default at index 2 where b was added.
    TTradeManager again(prog.path(), data.path());   // read back from Tradecustom.xml
    ASSERT_EQ(again.mCustomTS().size(), 3);
    EXPECT_EQ(again.miDefaultTS(), 2);
    EXPECT_EQ(again.mCustomTS()[0].mstrExeFile, "/bin/true");

    ASSERT_TRUE(m.mDeleteCustom(a));          // before the default: it moves up with its row
    EXPECT_EQ(m.miDefaultTS(), 1);
    EXPECT_EQ(m.mDefaultCaption(), "乙证券");
    ASSERT_TRUE(m.mDeleteCustom(b));          // the default itself: the previous one
    EXPECT_EQ(m.mDefaultCaption(), "我的程序");
    // A program no longer in the list cannot be deleted again and returns false.
    EXPECT_FALSE(m.mDeleteCustom(b));
    ASSERT_TRUE(m.mDeleteCustom(own));        // the only one
    EXPECT_EQ(m.miDefaultTS(), -1);
    EXPECT_EQ(m.mDefaultCaption(), "默认委托");
}

TEST(TradeManager, TheProgramToRunLiesInsideItsFolderAndIsExecutable)
{
    QTemporaryDir prog, data;
    writeTradeConfig(prog.path());
    TTradeManager m(prog.path(), data.path());
    TTradeSoftware a = m.mConfig().mBrokerCatalogs[0].mBrokers[0].mSoftwares[0];
    QString why;
    EXPECT_TRUE(m.mProgramPath(a, &why).isEmpty());   // not installed
    const QString dir = m.mInstallDir(a);
    QDir().mkpath(dir + "/bin");
    QFile exe(dir + "/bin/trade.sh");
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    why.clear();
    EXPECT_TRUE(m.mProgramPath(a, &why).isEmpty());   // not executable
    exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
    // Once executable, the absolute path of the file inside the install folder is returned.
    EXPECT_EQ(m.mProgramPath(a, &why), QFileInfo(dir + "/bin/trade.sh").absoluteFilePath());
    QFile::remove(dir + "/bin/trade.sh");
    ASSERT_TRUE(QFile::link("/bin/sh", dir + "/bin/trade.sh"));
    why.clear();
    EXPECT_TRUE(m.mProgramPath(a, &why).isEmpty());   // a link out of the folder
}
