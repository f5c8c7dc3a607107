/*
 * Tests the helpers of TVelupUtils: folders beside the running program, installing a launcher
 * staged in an upgrade folder, text formatting, rise/fall colours, the wire address and time
 * conversions, exchange lookup through a provider the caller sets, and the protection of stored
 * text with a key file. The launcher fixture works in a temporary folder with an "upgrade"
 * subfolder, where the new launcher is written before each install. The stored-text fixture turns
 * the keychain off and points the key store at a temporary folder; TearDown restores both, so the
 * key file and its cache do not carry over from one test to the next.
 */
#include "model/VelupUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Paths

TEST(VelupUtilsPaths, FolderOfTheRunningProgramWithSubfolders)
{
    // Folder of the running test binary, ending in '/', with named subfolders appended to it.
    const QString exe = TVelupUtils::GetExePath();
    ASSERT_TRUE(exe.endsWith(u'/'));
    // The test executable itself, test_model, must be found in that folder.
    EXPECT_TRUE(QFileInfo(exe + QStringLiteral("test_model")).isFile()) << qPrintable(exe);
    EXPECT_EQ(TVelupUtils::GetCFGPath(), exe + QStringLiteral("CFG/"));
    EXPECT_EQ(TVelupUtils::GetImgPath(), exe + QStringLiteral("Img/"));
    EXPECT_EQ(TVelupUtils::GetTagPath(), exe + QStringLiteral("Tag/"));
}

// ---------------------------------------------------------------------------
// The launcher's own update

class VelupUtilsLauncherUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The new launcher is staged as upgrade/Velup under the folder given to
        // InstallStagedLauncher.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("upgrade")));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Any failed step ends the helper through ASSERT, which returns from this function only, not
    // from the test.
    static void write(const QString& file, const QByteArray& bytes, QFile::Permissions perms)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        ASSERT_TRUE(f.setPermissions(perms));
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        // A missing file reads as "<missing>", so a failed comparison shows it apart from an empty
        // file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList entries() const
    {
        // Hidden entries are listed too, so any temporary file left beside the launcher is caught.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // rwxr-xr-x.
    static constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Owner, group and others; Qt's "user" bits repeat the owner's for the caller.
    static constexpr QFile::Permissions kModeBits = QFile::Permissions(0x7077);
    // rw-r--r--, with no execute bits.
    static constexpr QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QTemporaryDir dir;
};

TEST_F(VelupUtilsLauncherUpdate, StagedCopyReplacesTheLauncherWithItsPermissions)
{
    write(path("Velup"), "old launcher", kPlain);
    // The 13-byte text repeated 10000 times gives 130000 bytes.
    write(path("upgrade/Velup"), QByteArray("new launcher ").repeated(10000), kExec);
    EXPECT_TRUE(TVelupUtils::InstallStagedLauncher(dir.path()));
    EXPECT_EQ(read(path("Velup")), QByteArray("new launcher ").repeated(10000));
    // The staged file's execute bits replace the old launcher's plain rw-r--r--.
    EXPECT_EQ(QFile::permissions(path("Velup")) & kModeBits, kExec);
    EXPECT_FALSE(QFile::exists(path("upgrade/Velup")));
    EXPECT_EQ(entries(), QStringList({QStringLiteral("Velup"), QStringLiteral("upgrade")}));   // nothing left beside it

    // Nothing staged: nothing changes; the first install needs no old launcher.
    EXPECT_TRUE(TVelupUtils::InstallStagedLauncher(dir.path()));
    EXPECT_EQ(read(path("Velup")), QByteArray("new launcher ").repeated(10000));
    ASSERT_TRUE(QFile::remove(path("Velup")));
    write(path("upgrade/Velup"), "first", kExec);
    EXPECT_TRUE(TVelupUtils::InstallStagedLauncher(dir.path()));
    EXPECT_EQ(read(path("Velup")), QByteArray("first"));
}

TEST_F(VelupUtilsLauncherUpdate, FailedCopyLeavesTheOldLauncherAndTheStagedOne)
{
    write(path("Velup"), "old launcher", kExec);
    const QByteArray fresh(256 * 1024, 'n');
    write(path("upgrade/Velup"), fresh, kExec);
    // The copy cannot be completed: files of this process may not grow past 4 KiB.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // With a 4096-byte limit the 256 KiB staged file cannot be copied in full.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool installed = TVelupUtils::InstallStagedLauncher(dir.path());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Checked only after the limit and handler are put back, so the test's own output and later
    // files are not cut at 4 KiB.
    EXPECT_FALSE(installed);
    EXPECT_EQ(read(path("Velup")), QByteArray("old launcher"));
    EXPECT_EQ(QFile::permissions(path("Velup")) & kModeBits, kExec);
    EXPECT_EQ(read(path("upgrade/Velup")), fresh);   // tried again at the next start
    EXPECT_EQ(entries(), QStringList({QStringLiteral("Velup"), QStringLiteral("upgrade")}));

    // With the normal limit the staged file that was kept installs.
    EXPECT_TRUE(TVelupUtils::InstallStagedLauncher(dir.path()));
    EXPECT_EQ(read(path("Velup")), fresh);
}

// Whoever looks at the program folder while the launcher is replaced (the
// user starting it, a crash leaving the folder as it is) finds a complete
// launcher, old or new, at every moment.
TEST_F(VelupUtilsLauncherUpdate, LauncherExistsThroughoutTheReplacement)
{
    const QByteArray versions[2] = {QByteArray("launcher A"), QByteArray("launcher B")};
    write(path("Velup"), versions[0], kExec);
    const QByteArray target = path("Velup").toLocal8Bit();
    std::atomic<bool> done{false};
    std::atomic<int> missing{0};
    // Polls without pause; each moment the path is missing or lacks execute permission adds to the
    // count.
    std::thread watcher([&] {
        while (!done.load()) {
            if (::access(target.constData(), X_OK) != 0)
                ++missing;
        }
    });
    // Installs alternate B, A, B and so on; i = 100 is even, so the last one installs versions[0].
    for (int i = 1; i <= 100; ++i) {
        write(path("upgrade/Velup"), versions[i % 2], kExec);
        ASSERT_TRUE(TVelupUtils::InstallStagedLauncher(dir.path()));
    }
    done = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0) << "the launcher was missing or not executable during a replacement";
    EXPECT_EQ(read(path("Velup")), versions[0]);
}

// ---------------------------------------------------------------------------
// Texts

TEST(VelupUtilsText, WeekDayNames)
{
    // 2024-01-01 was a Monday.
    const char16_t* names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    // Qt numbers Monday 1 Jan 2024 as day 1, so the names run Monday to Sunday.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TVelupUtils::GetWeekInfo(QDate(2024, 1, 1 + i)), QString::fromUtf16(names[i])) << i;
    EXPECT_EQ(TVelupUtils::GetWeekInfo(QDate(2024, 2, 29)), QStringLiteral("四"));
    // An invalid date gives an empty text.
    EXPECT_TRUE(TVelupUtils::GetWeekInfo(QDate()).isEmpty());
}

TEST(VelupUtilsText, IntegerUnits)
{
    // From 10000 the value is shown in 万 with two decimals and from 100000000 in 亿: 12345 is
    // 1.2345万, printed 1.23万; 99999999 stays in 万 and rounds to 10000.00万; INT_MAX is 21.47亿.
    const struct { int v; const char* text; } cases[] = {
        {0, "0"},
        {9999, "9999"},
        {10000, "1.00万"},
        {12345, "1.23万"},
        {99999999, "10000.00万"},
        {100000000, "1.00亿"},
        {123456789, "1.23亿"},
        {INT_MAX, "21.47亿"},
        // Negative values stay below the first threshold: printed in full.
        {-5000, "-5000"},
        {-250000000, "-250000000"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVelupUtils::IntToUnitStr(c.v), QString::fromUtf8(c.text)) << c.v;
}

TEST(VelupUtilsText, ClockAndSignedPercentTexts)
{
    // The argument is an hhmm number; -1 gives an empty text.
    EXPECT_EQ(TVelupUtils::HhmmText(930), QStringLiteral("09:30"));
    EXPECT_EQ(TVelupUtils::HhmmText(0), QStringLiteral("00:00"));
    EXPECT_EQ(TVelupUtils::HhmmText(1500), QStringLiteral("15:00"));
    EXPECT_EQ(TVelupUtils::HhmmText(-1), QString());
    // Positive values get a '+' and two decimals.
    const struct { double pct; const char* text; } cases[] = {
        {1.254, "+1.25%"}, {-0.5, "-0.50%"}, {0, "0.00%"},
        // Inside the tolerance: no sign, and never "-0.00%".
        {-1e-7, "0.00%"}, {1e-7, "0.00%"},
        {-0.001, "-0.00%"},   // a real fall keeps its sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVelupUtils::SignedPercentText(c.pct), QString::fromUtf8(c.text)) << c.pct;
}

TEST(VelupUtilsText, Int64UnitsKeepTheSign)
{
    // Unlike IntToUnitStr, negatives are scaled by their size: -250000000 is -2.50亿, and
    // LLONG_MIN, -9223372036854775808, is -92233720368.547…亿, printed -92233720368.55亿.
    const struct { qint64 v; const char* text; } cases[] = {
        {9999, "9999"},
        {10000, "1.00万"},
        {123456789, "1.23亿"},
        {5000000000000LL, "50000.00亿"},
        {-5000, "-5000"},
        {-10000, "-1.00万"},
        {-250000000, "-2.50亿"},
        {LLONG_MIN, "-92233720368.55亿"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVelupUtils::Int64ToUnitStr(c.v), QString::fromUtf8(c.text)) << c.v;
}

TEST(VelupUtilsText, SplitAtCharacter)
{
    // The text before the first separator is returned and the argument keeps what follows it; with
    // no separator the whole text is returned and the argument is emptied.
    const struct { const char* text; char c; const char* head; const char* rest; } cases[] = {
        {"SH600000,SZ000001,SH000001", ',', "SH600000", "SZ000001,SH000001"},
        {"SH600000", ',', "SH600000", ""},
        {",tail", ',', "", "tail"},
        {"head,", ',', "head", ""},
        {"", ',', "", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TVelupUtils::SplitStr(text, QLatin1Char(c.c)), QString::fromUtf8(c.head)) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.rest)) << c.text;
    }
    QString chinese = QStringLiteral("浦发银行|600000");
    EXPECT_EQ(TVelupUtils::SplitStr(chinese, u'|'), QStringLiteral("浦发银行"));
    EXPECT_EQ(chinese, QStringLiteral("600000"));
}

TEST(VelupUtilsText, UrlEncoding)
{
    // true encodes a space as '+', false as %20.
    EXPECT_EQ(TVelupUtils::UrlEncode(QStringLiteral("a b"), true), QStringLiteral("a+b"));
    EXPECT_EQ(TVelupUtils::UrlEncode(QStringLiteral("a b"), false), QStringLiteral("a%20b"));
    // Letters, digits, '-', '.' and '_' stay as they are; '~' and '/' are encoded, and 中 (U+4E2D)
    // is written as %4E2D, its UTF-16 code unit in hex.
    EXPECT_EQ(TVelupUtils::UrlEncode(QStringLiteral("Az09-._~/中"), false), QStringLiteral("Az09-._%7E%2F%4E2D"));
}

// ---------------------------------------------------------------------------
// Rise/fall colours

TEST(VelupUtilsColors, ValueAgainstReferenceWithTolerance)
{
    // Values within 1e-6 of the reference are neutral, those above rising and those below falling;
    // the window colour is BGR, the drawing colour ARGB with alpha FF.
    const struct { double value, ref; TColor win; uint32_t gp; } cases[] = {
        {10.0, 10.0, 0xFFFFFF, 0xFFC5C5C5},
        {10.0000005, 10.0, 0xFFFFFF, 0xFFC5C5C5},   // within 1e-6
        {9.9999995, 10.0, 0xFFFFFF, 0xFFC5C5C5},
        {10.000002, 10.0, 0x5555FF, 0xFFFF5555},
        {9.999998, 10.0, 0x64E338, 0xFF38E364},
        {0.0, -3.5, 0x5555FF, 0xFFFF5555},
        {-3.5, 0.0, 0x64E338, 0xFF38E364},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TVelupUtils::GetUpDownColor(c.value, c.ref), c.win) << c.value << " vs " << c.ref;
        EXPECT_EQ(TVelupUtils::GetUpDownGPColor(c.value, c.ref), c.gp) << c.value << " vs " << c.ref;
    }
}

TEST(VelupUtilsColors, SignOfOneValue)
{
    // With one value the reference is 0, with the same tolerance, so 5e-7 is neutral.
    EXPECT_EQ(TVelupUtils::GetUpDownGPColor(0.01), 0xFFFF5555u);
    EXPECT_EQ(TVelupUtils::GetUpDownGPColor(-0.01), 0xFF38E364u);
    EXPECT_EQ(TVelupUtils::GetUpDownGPColor(0.0), 0xFFC5C5C5u);
    EXPECT_EQ(TVelupUtils::GetUpDownGPColor(5e-7), 0xFFC5C5C5u);
}

TEST(VelupUtilsColors, WindowColourIsBgr)
{
    // The BGR window colours of rising and falling values are the same
    // colours as the drawing ones.
    EXPECT_EQ(TVelupUtils::TColorToRgb(TVelupUtils::kWinColorUp), 0xFFFF5555u);
    EXPECT_EQ(TVelupUtils::TColorToRgb(TVelupUtils::kWinColorDown), 0xFF38E364u);
    // The low and high bytes trade places and alpha becomes FF: 0x123456 gives 0xFF563412.
    EXPECT_EQ(TVelupUtils::TColorToRgb(0x123456), 0xFF563412u);
}

// ---------------------------------------------------------------------------
// Client identity and times (forwarded to the wire helpers)

TEST(VelupUtilsWire, AddressAndTimes)
{
    // The first part is the most significant byte: 192×16777216 + 168×65536 + 1×256 + 10 =
    // 3232235786; a text with three parts gives 0.
    EXPECT_EQ(TVelupUtils::GetClientAddress(QStringLiteral("192.168.1.10")), 3232235786u);
    EXPECT_EQ(TVelupUtils::GetClientAddress(QStringLiteral("192.168.1")), 0u);
    const QDateTime t0 = TVelupUtils::UnixToDateTime(0);
    EXPECT_EQ(t0.date(), QDate(1970, 1, 1));
    // Unix time 0 is shown as 08:00 on 1 Jan 1970, eight hours ahead of UTC.
    EXPECT_EQ(t0.time(), QTime(8, 0));
    EXPECT_EQ(TVelupUtils::DateTimeToUnix(TVelupUtils::UnixToDateTime(1700000000)), 1700000000u);
}

// ---------------------------------------------------------------------------
// Exchange index

TEST(VelupUtilsExchange, IndexThroughTheDataService)
{
    // With no provider set, every lookup gives -1.
    TVelupUtils::SetExcIndexProvider({});
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("SH")), -1);

    TVelupUtils::SetExcIndexProvider([](uint16_t prefix) {
        if (prefix == 18515) return 0;   // "SH"
        if (prefix == 23123) return 1;   // "SZ"
        if (prefix == 9282) return -7;   // a provider's odd "not found"
        return -1;
    });
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("SH")), 0);
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("SZ")), 1);
    // The prefix-word overload passes the value straight to the provider.
    EXPECT_EQ(TVelupUtils::GetExcIndex(uint16_t(23123)), 1);
    // A negative result from the provider other than -1 is reported as -1, and prefixes the
    // provider does not know give -1.
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("B$")), -1);
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("HK")), -1);
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("S")), -1);
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("SHX")), -1);

    TVelupUtils::SetExcIndexProvider({});   // data service gone
    EXPECT_EQ(TVelupUtils::GetExcIndex(QStringLiteral("SH")), -1);
}

// ---------------------------------------------------------------------------
// Stored-text protection, with the key file in a temporary folder

class VelupUtilsStoredText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useStore(dir.path() + QStringLiteral("/keys"));
    }
    // Later tests get the default key store and keychain use back.
    void TearDown() override
    {
        TVelupUtils::SetKeyStoreDir({});
        TVelupUtils::SetUseKeychain(true);
    }
    // Forgets the cached key, so that the next call reads the store again.
    static void useStore(const QString& keyDir)
    {
        // With the keychain off, the key is read from and written to files under keyDir.
        TVelupUtils::SetUseKeychain(false);
        TVelupUtils::SetKeyStoreDir(keyDir);
    }

    QTemporaryDir dir;
};

TEST_F(VelupUtilsStoredText, RoundTripThroughTheKeyFile)
{
    const QString secret = QStringLiteral("密码 Abc123!浦发");
    const QString a = TVelupUtils::StrEncode(secret);
    const QString b = TVelupUtils::StrEncode(secret);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);                     // fresh nonce each time
    EXPECT_FALSE(a.contains(QStringLiteral("Abc123")));
    // The output is upper-case hex of odd length.
    EXPECT_EQ(a, a.toUpper());
    EXPECT_EQ(a.size() % 2, 1);          // never mistaken for the older form
    for (QChar c : a)
        EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << qPrintable(a);
    EXPECT_EQ(TVelupUtils::StrDecode(a), secret);
    EXPECT_EQ(TVelupUtils::StrDecode(b), secret);

    // The key was kept: a later run (cache forgotten) still reads the value.
    useStore(dir.path() + QStringLiteral("/keys"));
    // The key is read again from the file after the cached one was dropped.
    EXPECT_EQ(TVelupUtils::StrDecode(a), secret);

    // An empty text maps to an empty text both ways.
    EXPECT_TRUE(TVelupUtils::StrEncode(QString()).isEmpty());
    EXPECT_TRUE(TVelupUtils::StrDecode(QString()).isEmpty());
}

TEST_F(VelupUtilsStoredText, KeyFileIsOwnerOnly)
{
    ASSERT_FALSE(TVelupUtils::StrEncode(QStringLiteral("x")).isEmpty());
    const QString path = TVelupUtils::KeyFilePath();
    ASSERT_TRUE(path.startsWith(dir.path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The key file holds 32 bytes and only its owner can read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // A key file opened up by someone is restricted again when read.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // Resetting the store makes the next call read the 0644 file, which must then be set back to
    // 0600.
    useStore(dir.path() + QStringLiteral("/keys"));
    ASSERT_FALSE(TVelupUtils::StrEncode(QStringLiteral("x")).isEmpty());
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VelupUtilsStoredText, ValuesThatCannotBeUnprotectedGiveEmpty)
{
    const QString good = TVelupUtils::StrEncode(QStringLiteral("secret"));
    ASSERT_EQ(TVelupUtils::StrDecode(good), QStringLiteral("secret"));

    auto flipDigit = [](QString v, qsizetype at) {
        v[at] = v[at] == u'0' ? u'1' : u'0';
        return v;
    };
    // Index 0 holds the version digit and 16 nonce bytes follow as 32 hex digits, so the
    // ciphertext starts at 1 + 32 = 33.
    const qsizetype cipherAt = 1 + 2 * 16;         // first ciphertext digit
    const qsizetype tagAt = good.size() - 1;       // last tag digit
    // Each variant must give an empty text: a changed nonce, ciphertext or tag digit, another
    // version digit, a wrong length, lower case with a non-hex first character, or text that is
    // not hex.
    const QString bad[] = {
        flipDigit(good, 5),                        // nonce
        flipDigit(good, cipherAt),
        flipDigit(good, tagAt),
        QStringLiteral("2") + good.mid(1),         // unknown version
        good.left(good.size() - 2),                // cut short
        good + QStringLiteral("00"),               // grown
        good.toLower().replace(0, 1, QStringLiteral("X")),
        QStringLiteral("1"),
        QStringLiteral("1ABC"),
        QStringLiteral("garbage!"),                // even length, not hex
        QStringLiteral("12345"),                   // odd length, too short
        QStringLiteral("密码"),
    };
    for (const QString& v : bad)
        EXPECT_TRUE(TVelupUtils::StrDecode(v).isEmpty()) << qPrintable(v);

    // Another user's key (another store) cannot read it.
    useStore(dir.path() + QStringLiteral("/other"));
    // A key from another store folder cannot read the value, which gives empty.
    EXPECT_TRUE(TVelupUtils::StrDecode(good).isEmpty());
}

TEST_F(VelupUtilsStoredText, NoKeyNoStoredText)
{
    // The key folder cannot be made (a file is in the way): nothing is
    // protected, nothing is written in the clear.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocked" is a regular file, so a "keys" folder cannot be made under it.
    useStore(blocker.fileName() + QStringLiteral("/keys"));
    EXPECT_TRUE(TVelupUtils::StrEncode(QStringLiteral("secret")).isEmpty());
}

TEST_F(VelupUtilsStoredText, OlderBuiltInKeyFormIsNotRead)
{
    // A value of the older form ("Pa55wörd9" xor-ed with a built-in table,
    // hex per character, reversed) gives an empty text, upper or lower case:
    // the password is entered again and stored protected.
    const QString old = QStringLiteral("890E4EBDC0A3B0D31F");
    EXPECT_TRUE(TVelupUtils::StrDecode(old).isEmpty());
    // Rejected in lower case as well as upper case.
    EXPECT_TRUE(TVelupUtils::StrDecode(old.toLower()).isEmpty());

    const QString fresh = TVelupUtils::StrEncode(QStringLiteral("新密码"));
    EXPECT_EQ(TVelupUtils::StrDecode(fresh), QStringLiteral("新密码"));
}

}  // namespace
