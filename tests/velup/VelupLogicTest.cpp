// The updater's logic without a network: path checks, the signed release
// list, the version file, counting the answers and the staged install.
#include "velup/logic/ReleaseBuilder.h"
#include "velup/logic/ReleaseInstall.h"
#include "velup/logic/ReleaseList.h"
#include "velup/logic/ReleasePath.h"
#include "velup/logic/VersionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velup;

namespace {

// Checks the updater's logic on temporary folders without a network: path rules, the release
// list's write and parse round trip and its signature, the fixed-size version file, per-index
// receipt of downloaded files, and the staged install with rollback. Small helpers write and read
// files, build a ReleaseFile entry from its bytes, and make one key pair per Keys object.
// UpdateFixture gives every install test the same release-1 folder and release-2 file set, so each
// test changes only what makes it fail. readFile returns a marker instead of failing, so a missing
// file shows up as a readable value in the expectation.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first, so nested paths such as Img/a.png can be written into an
    // empty temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

ReleaseFile entry(const QString& path, const QByteArray& bytes)
{
    // Size and hash come from the same bytes, so a later receive of exactly these bytes matches.
    // The executable flag starts false.
    return {path, bytes.size(), sha256(bytes), false};
}

struct Keys {
    PublicKey pk;
    SecretKey sk;
    // A failed key generation marks the test as failed, but construction goes on.
    Keys() { EXPECT_TRUE(generateKeyPair(pk, sk)); }
};

}   // namespace

TEST(ReleasePath, PlainRelativePathsOnly)
{
    // An empty path, parent steps, absolute paths, backslashes, dot parts, doubled or trailing
    // slashes, drive letters, NUL and newline are all refused. The 200+1+200 path has 401
    // characters and passes. Six 201-character components plus "z" make 1207 characters, which is
    // over the total limit although each component is short enough.
    const struct {
        QString path;
        bool ok;
    } cases[] = {
        {"Quillon", true},
        {"Img/a.png", true},
        {"Web/页面/a.png", true},
        {"", false},
        {"../x", false},
        {"a/../../x", false},
        {"/etc/x", false},
        {"a\\b", false},
        {"..\\x", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"C:/x", false},
        {QString("a") + QChar(0) + "b", false},
        {"a\nb", false},
        {QString(300, 'x'), false},                       // one component over 255 bytes
        {QString(200, 'x') + "/" + QString(200, 'y'), true},
        {(QString(200, 'x') + "/").repeated(6) + "z", false},   // over the total length
    };
    // The message shows at most the first 60 characters, so the long cases stay readable when they
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(isPlainRelativePath(c.path), c.ok) << qPrintable(c.path.left(60));
}

TEST(ReleasePath, ResolvesInsideAndRefusesSymbolicLinks)
{
    QTemporaryDir root, outside;
    writeFile(root.filePath("Img/a.png"), "a");
    writeFile(root.filePath("plain"), "p");
    // linkdir points outside the root and linkfile points at a file inside it. Both must be
    // refused, so a link is refused whatever its target.
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath("linkdir")));
    ASSERT_TRUE(QFile::link(root.filePath("plain"), root.filePath("linkfile")));

    EXPECT_EQ(resolveInside(root.path(), "Img/a.png"), QDir(root.path()).absolutePath() + "/Img/a.png");
    // A path whose parts do not exist yet still resolves. Staging new files depends on this.
    EXPECT_FALSE(resolveInside(root.path(), "New/b.png").isEmpty());   // not there yet: fine
    EXPECT_TRUE(resolveInside(root.path(), "linkdir/x").isEmpty());
    EXPECT_TRUE(resolveInside(root.path(), "linkfile").isEmpty());
    EXPECT_TRUE(resolveInside(root.path(), "plain/x").isEmpty());      // a file on the way
    EXPECT_TRUE(resolveInside(root.path(), "../x").isEmpty());
}

TEST(ReleaseList, WalkStopsAtTheInstalledVersionAndListsEachFileOnce)
{
    ReleaseList list;
    list.minVersion = 0x01000000;
    list.releases = {
        {0x01020306, {"three"}, {entry("Img/a.png", "a3"), entry("Quillon", "q3")}},
        {0x01020305, {"two"}, {entry("Img/a.png", "a2"), entry("Web/a.png", "w2")}},
        {0x01020304, {"one"}, {entry("old", "o")}},
        {0x01020303, {"zero"}, {entry("older", "o")}},
    };
    ReleaseList back;
    QString error;
    // Every check after this reads the parsed copy, so writeReleaseList and parseReleaseList are
    // tested together.
    ASSERT_TRUE(parseReleaseList(writeReleaseList(list), back, &error)) << qPrintable(error);
    EXPECT_EQ(back.minVersion, 0x01000000u);
    EXPECT_EQ(back.newestVersion(), 0x01020306u);
    EXPECT_EQ(back.releases[1].news, QStringList{"two"});

    const QList<ReleaseFile> files = back.filesAfter(16909060);   // 1.2.3.4
    QStringList paths;
    for (const ReleaseFile& f : files)
        paths << f.path;
    // "Img/a.png" once, with the newest hash; "Web/a.png" is another file.
    EXPECT_EQ(paths, (QStringList{"Img/a.png", "Quillon", "Web/a.png"}));
    EXPECT_EQ(files[0].sha256, sha256("a3"));
    // Nothing is newer than the newest release, so an install that is up to date gets an empty
    // list.
    EXPECT_TRUE(back.filesAfter(0x01020306).isEmpty());
    EXPECT_EQ(versionText(16909060), "1.2.3.4");
}

TEST(ReleaseList, RefusesBadDocuments)
{
    const QByteArray hash = sha256("x").toHex();
    // This is the smallest document that is accepted: one release and one file of size 1 with a
    // full 64-digit hex hash. Each bad variant below changes one thing in it.
    const QByteArray good = "<UpgradeConfigs><Upgrade ver=\"5\"><Files><File size=\"1\" sha256=\"" + hash
                            + "\">a</File></Files></Upgrade></UpgradeConfigs>";
    ReleaseList list;
    ASSERT_TRUE(parseReleaseList(good, list, nullptr));
    // Refused in turn: unsafe paths, a negative or missing size, a 62-digit hash, a non-numeric
    // version, the same path twice in one release, a second release newer than the first, a
    // cut-off document, a wrong root element and empty input.
    const QByteArray bad[] = {
        QByteArray(good).replace(">a<", ">../a<"),
        QByteArray(good).replace(">a<", ">/etc/passwd<"),
        QByteArray(good).replace(">a<", ">a\\b<"),
        QByteArray(good).replace("size=\"1\"", "size=\"-1\""),
        QByteArray(good).replace("size=\"1\" ", ""),
        QByteArray(good).replace(hash, hash.left(62)),
        QByteArray(good).replace("ver=\"5\"", "ver=\"x\""),
        QByteArray(good).replace("</File>", "</File><File size=\"1\" sha256=\"" + hash + "\">a</File>"),
        QByteArray(good).replace("</Upgrade>", "</Upgrade><Upgrade ver=\"6\"/>"),   // not newest first
        good.left(good.size() - 5),
        "<Other/>",
        "",
    };
    for (const QByteArray& b : bad) {
        QString error;
        EXPECT_FALSE(parseReleaseList(b, list, &error)) << b.constData();
        // Each refusal must also give a reason in the error string.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ReleaseList, SignatureCoversTheWholeList)
{
    Keys keys, other;
    ReleaseList list;
    list.releases = {{7, {"n"}, {entry("a", "x")}}};
    const QByteArray xml = writeReleaseList(list);
    const QByteArray wire = signedListBytes(xml, keys.sk);

    ReleaseList out;
    QByteArray doc;
    QString error;
    ASSERT_TRUE(openSignedList(wire, keys.pk, out, &doc, &error)) << qPrintable(error);
    // The caller gets back exactly the bytes that were signed.
    EXPECT_EQ(doc, xml);

    QByteArray tampered = wire;
    tampered.replace("ver=\"7\"", "ver=\"8\"");
    QByteArray badSig = wire;
    badSig[badSig.size() - 1] = char(badSig.back() ^ 1);
    // Refused: a changed version, a flipped final byte, a valid signature from another key, only
    // the first 64 bytes, and empty input. In each case the output list must stay empty, so
    // nothing from a refused list reaches the caller.
    for (const QByteArray& w : {tampered, badSig, signedListBytes(xml, other.sk), wire.left(64), QByteArray()}) {
        ReleaseList untouched;
        EXPECT_FALSE(openSignedList(w, keys.pk, untouched, nullptr, &error));
        EXPECT_TRUE(untouched.releases.isEmpty());
    }
}

TEST(VersionFile, ReadsWhatItWritesAndZeroForAnythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("CFG/evh.dat");
    // A version file that does not exist yet reads as version 0.
    EXPECT_EQ(readVersionFile(path).version, 0u);
    // The pair is written as crc, then version, and the file comes out at exactly 100 bytes.
    ASSERT_TRUE(writeVersionFile(path, {0xdeadbeef, 0x01020304}));
    EXPECT_EQ(QFileInfo(path).size(), 100);
    const InstalledRelease r = readVersionFile(path);
    EXPECT_EQ(r.crc, 0xdeadbeefu);
    EXPECT_EQ(r.version, 0x01020304u);
    const QByteArray first = readFile(path);
    ASSERT_TRUE(writeVersionFile(path, {0xdeadbeef, 0x01020304}));
    // Two writes of the same values produce different bytes, so the filler around crc and version
    // changes on every write.
    EXPECT_NE(readFile(path), first);   // fresh filler each time
    // One byte short and one byte extra both read as version 0, so only an exact 100-byte file is
    // accepted.
    EXPECT_EQ(parseVersionFile(first.left(99)).version, 0u);
    EXPECT_EQ(parseVersionFile(first + "x").version, 0u);
}

namespace {

// A program folder at release 1 and an update to release 2 that changes
// "Quillon", adds "Img/new/b.png" and brings a new launcher.
struct UpdateFixture : ::testing::Test {
    QTemporaryDir dir;
    // contents[i] matches files[i] byte for byte. The third entry is the launcher, which install
    // places under upgrade/ instead of over the running copy.
    QList<ReleaseFile> files{entry("Quillon", "quillon v2"), entry("Img/new/b.png", "picture"),
                             entry("Velup", "velup v2")};
    QList<QByteArray> contents{"quillon v2", "picture", "velup v2"};

    void SetUp() override
    {
        // Only the first file is marked executable, so the install test can check that the mode is
        // set for it and not for the picture.
        files[0].executable = true;
        writeFile(dir.filePath("Quillon"), "quillon v1");
        writeFile(dir.filePath("Velup"), "velup v1");
        // Release 1 is installed with crc 1 and version 1. expectVersionOne checks for exactly
        // this state.
        ASSERT_TRUE(writeVersionFile(dir.filePath("CFG/evh.dat"), {1, 1}));
    }
    void receiveAll(ReleaseUpdate& u)
    {
        // A failed ASSERT here returns only from this helper: the loop stops, but the calling test
        // continues.
        for (int i = 0; i < contents.size(); ++i)
            ASSERT_EQ(u.receive(i, contents[i]), Received::Stored);
    }
    void expectVersionOne()
    {
        EXPECT_EQ(readFile(dir.filePath("Quillon")), "quillon v1");
        EXPECT_EQ(readFile(dir.filePath("Velup")), "velup v1");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Img/new/b.png")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("upgrade/Velup")));
        EXPECT_EQ(readVersionFile(dir.filePath("CFG/evh.dat")).version, 1u);
    }
};

}   // namespace

TEST_F(UpdateFixture, CountsEachIndexOnceAndRefusesWhatDoesNotMatch)
{
    ReleaseUpdate u(dir.path(), files, {2, 2});
    // The expected values fit a download progress that runs from 10 to 70 across the files. No
    // file of three gives 10, one gives 10 + 60/3 = 30, and an empty set is complete at 70.
    EXPECT_EQ(u.downloadProgress(), 10);
    // Indices run from 0 to 2 for three files, so 3 and -1 are out of range.
    EXPECT_EQ(u.receive(3, "x"), Received::OutOfRange);
    EXPECT_EQ(u.receive(-1, "x"), Received::OutOfRange);
    // "quillon v3" has the same ten bytes as the real content, so only the hash check can refuse
    // it. "pic" already fails on size.
    EXPECT_EQ(u.receive(0, "quillon v3"), Received::Mismatch);   // same size, other bytes
    EXPECT_EQ(u.receive(1, "pic"), Received::Mismatch);
    EXPECT_EQ(u.receive(0, "quillon v2"), Received::Stored);
    EXPECT_EQ(u.receive(0, "quillon v2"), Received::Duplicate);
    EXPECT_EQ(u.receivedCount(), 1);
    EXPECT_EQ(u.downloadProgress(), 30);
    EXPECT_EQ(u.missing(), (QList<int>{1, 2}));
    EXPECT_FALSE(u.isComplete());
    QString error;
    // Installing while files are missing fails and leaves release 1 untouched.
    EXPECT_FALSE(u.install(&error));
    expectVersionOne();

    // An update with no files is complete at once, and installing it only writes the new version.
    ReleaseUpdate empty(dir.path(), {}, {3, 3});
    EXPECT_TRUE(empty.isComplete());
    EXPECT_EQ(empty.downloadProgress(), 70);
    EXPECT_TRUE(empty.install(&error)) << qPrintable(error);
    EXPECT_EQ(readVersionFile(dir.filePath("CFG/evh.dat")).version, 3u);
}

TEST_F(UpdateFixture, InstallsEverythingThenWritesTheVersion)
{
    ReleaseUpdate u(dir.path(), files, {0xabc, 2});
    receiveAll(u);
    QList<int> progress;
    QString error;
    ASSERT_TRUE(u.install(&error, [&](int p) { progress << p; })) << qPrintable(error);
    // Three files report 80, 90 and 100, one step of 10 per file after the download range.
    EXPECT_EQ(progress, (QList<int>{80, 90, 100}));
    EXPECT_EQ(readFile(dir.filePath("Quillon")), "quillon v2");
    EXPECT_TRUE(QFileInfo(dir.filePath("Quillon")).isExecutable());
    EXPECT_FALSE(QFileInfo(dir.filePath("Img/new/b.png")).isExecutable());
    EXPECT_EQ(readFile(dir.filePath("Img/new/b.png")), "picture");
    EXPECT_EQ(readFile(dir.filePath("Velup")), "velup v1");            // the running launcher stays
    EXPECT_EQ(readFile(dir.filePath("upgrade/Velup")), "velup v2");    // for the terminal to install
    const InstalledRelease r = readVersionFile(dir.filePath("CFG/evh.dat"));
    EXPECT_EQ(r.crc, 0xabcu);
    EXPECT_EQ(r.version, 2u);
    // Both working folders are removed after a successful install.
    EXPECT_FALSE(QFileInfo::exists(u.stageDir()));
    EXPECT_FALSE(QFileInfo::exists(u.backupDir()));
}

TEST_F(UpdateFixture, AFailureHalfWayPutsEverythingBack)
{
    // "Img" is a file in the program folder: "Img/new/b.png" cannot go in
    // after "Quillon" has been replaced.
    writeFile(dir.filePath("Img"), "in the way");
    ReleaseUpdate u(dir.path(), files, {2, 2});
    receiveAll(u);
    QString error;
    EXPECT_FALSE(u.install(&error));
    EXPECT_FALSE(error.isEmpty());
    // The blocking file is left as it was, and release 1 is back in place.
    EXPECT_EQ(readFile(dir.filePath("Img")), "in the way");
    expectVersionOne();
    // Everything moved aside during the failed install has been moved back.
    EXPECT_TRUE(QDir(u.backupDir()).isEmpty());
}

TEST_F(UpdateFixture, AFailedVersionFileRollsBackTheFiles)
{
    // The version file cannot be written: a folder stands in its place.
    QFile::remove(dir.filePath("CFG/evh.dat"));
    // The version file's path becomes a folder that holds another folder. Writing the version is
    // then the step that fails, after all files are already in place.
    QDir().mkpath(dir.filePath("CFG/evh.dat/x"));
    ReleaseUpdate u(dir.path(), files, {2, 2});
    receiveAll(u);
    QString error;
    EXPECT_FALSE(u.install(&error));
    EXPECT_EQ(readFile(dir.filePath("Quillon")), "quillon v1");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Img/new/b.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Img")));   // the folders made are gone again
}

TEST_F(UpdateFixture, StagingRefusesASymbolicLinkOnTheWay)
{
    QTemporaryDir outside;
    ReleaseUpdate u(dir.path(), files, {2, 2});
    // The link is placed inside the stage folder before receive, at the folder the picture would
    // be written through.
    QDir().mkpath(u.stageDir() + "/Img");
    ASSERT_TRUE(QFile::link(outside.path(), u.stageDir() + "/Img/new"));
    EXPECT_EQ(u.receive(1, "picture"), Received::WriteFailed);
    // Nothing was written through the link into the outside folder.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST(ReleaseBuilder, BuildsASignedReleaseThatOpens)
{
    Keys keys;
    QTemporaryDir program, out, out2;
    writeFile(program.filePath("Quillon"), "q1");
    writeFile(program.filePath("Img/a.png"), "a1");
    writeFile(program.filePath("CFG/evh.dat"), QByteArray(100, 'x'));   // never published
    // A leftover in the stage folder must not be published either. The expected paths at the end
    // hold only program files.
    writeFile(program.filePath("upgrade/stage/junk"), "j");

    ReleaseInput input{program.path(), {}, 0x01000001, 0x01000000, {"first"}, {}};
    QString error;
    ASSERT_TRUE(buildRelease(input, keys.sk, out.path(), &error)) << qPrintable(error);
    writeFile(program.filePath("Img/b.png"), "b2");
    // The second build names only the changed file and reads release 1 from the first output
    // folder, so the new list holds both releases.
    ReleaseInput next{program.path(), {"Img/b.png"}, 0x01000002, 0x01000000, {"second"}, out.path()};
    ASSERT_TRUE(buildRelease(next, keys.sk, out2.path(), &error)) << qPrintable(error);

    // Joining the list file and its signature file gives the bytes that openSignedList expects.
    const QByteArray wire = readFile(out2.filePath("UFileList.xml")) + readFile(out2.filePath("UFileList.xml.sig"));
    ReleaseList list;
    ASSERT_TRUE(openSignedList(wire, keys.pk, list, nullptr, &error)) << qPrintable(error);
    ASSERT_EQ(list.releases.size(), 2);
    QStringList paths;
    for (const ReleaseFile& f : list.filesAfter(0)) {
        paths << f.path;
        // Every listed file, from either release, is present in the newer output folder with the
        // hash the list states.
        EXPECT_EQ(sha256(readFile(out2.filePath(f.path))), f.sha256) << qPrintable(f.path);
    }
    EXPECT_EQ(paths, (QStringList{"Img/b.png", "Img/a.png", "Quillon"}));
    EXPECT_FALSE(buildRelease(input, keys.sk, program.filePath("rel"), &error));   // inside the program folder
    next.files = {"../x"};
    // A parent step in the named files makes the build fail.
    EXPECT_FALSE(buildRelease(next, keys.sk, out2.path() + "x", &error));
}
