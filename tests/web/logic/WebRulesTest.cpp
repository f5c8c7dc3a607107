#include "web/logic/WebRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace web;

TEST(WebRules, OnlyTheExactOriginOfAConfiguredAddressIsTrusted)
{
    const QStringList configured{QStringLiteral("http://127.0.0.1:18680/home"), QStringLiteral("https://web.example/f10/")};
    const struct {
        const char* page;
        bool trusted;
    } cases[] = {
        {"http://127.0.0.1:18680/user/index.php", true},
        {"http://127.0.0.1:18680/", true},
        {"HTTP://127.0.0.1:18680/x", true},
        {"https://web.example/other", true},
        {"https://web.example:443/a", true},
        {"http://127.0.0.1:18681/home", false},             // other port
        {"http://127.0.0.1/home", false},                   // default port
        {"http://127.0.0.1:18680.evil.example/home", false},   // lookalike host
        {"http://127.0.0.1:18680@evil.example/home", false},   // userinfo trick
        {"http://evil.example/?u=http://127.0.0.1:18680/", false},
        {"https://127.0.0.1:18680/home", false},            // https vs http
        {"http://web.example/f10/", false},
        {"file:///home/x.html", false},
        {"local:license.htm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrustedPage(QUrl(QString::fromLatin1(c.page)), configured), c.trusted) << c.page;
}

TEST(WebRules, NewWindowsOpenOnlyToWebAddresses)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:18680/info/article?id=1", true}, {"https://news.example/a", true},
        {"file:///etc/passwd", false},                      {"javascript:alert(1)", false},
        {"local:license.htm", false},                       {"ftp://x.example/", false},
        {"http:///nohost", false},                          {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MayOpenWindow(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(WebRules, TokenIsAddedOnceWithTheRightSeparator)
{
    EXPECT_EQ(WithAuth("http://h/info", "T"), "http://h/info?auth=T");
    EXPECT_EQ(WithAuth("http://h/info?id=2", "T"), "http://h/info?id=2&auth=T");
    EXPECT_EQ(WithAuth("http://h/info?auth=X", "T"), "http://h/info?auth=X");
}

TEST(WebRules, PageTitleIsTheFirstTitleTrimmed)
{
    EXPECT_EQ(PageTitle("<html><head><title>  行情  </title></head></html>"), "行情");
    EXPECT_EQ(PageTitle("<TITLE>\nA\n</TITLE><title>B</title>"), "A");
    EXPECT_EQ(PageTitle("<title></title>"), "");
    EXPECT_EQ(PageTitle("<title>   </title>"), "");
    EXPECT_EQ(PageTitle("no title here"), "");
}

TEST(WebRules, EscapeFollowsEcmaScript)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"}, {"@*_+-./", "@*_+-./"}, {"a b", "a%20b"},      {"&=?#%", "%26%3D%3F%23%25"},
        {"é", "%E9"},               {"股民", "%u80A1%u6C11"}, {"~!", "%7E%21"},
    };
    for (const auto& c : cases) EXPECT_EQ(EcmaEscape(QString::fromUtf8(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(EcmaEscape(QString(QChar(0xFFFE))), "%uFFFE");
    EXPECT_EQ(EcmaEscape(QString(QChar(0x00FF))), "%FF");
}

TEST(WebRules, F10AddressByFamily)
{
    TWebAddresses a;
    a.FF10Home = "http://w/f10/stock/";
    a.FIdxF10Home = "http://w/f10/index";
    a.FFundF10Home = "http://w/f10/fund";        // no trailing slash: one is added
    a.FBundF10Home = "http://w/f10/bond/";
    a.FMarketF10Home = "http://w/f10/market/";
    const struct {
        TCommodityType type;
        const char* market;
        const char* code;
        const char* want;
    } cases[] = {
        {ctSTOCK, "SH", "600000", "http://w/f10/stock/600000.html"},
        {ctSTOCKB, "SZ", "200002", "http://w/f10/stock/200002.html"},
        {ctETF, "SH", "510050", "http://w/f10/fund/510050.html"},
        {ctLOF, "SZ", "160105", "http://w/f10/fund/160105.html"},
        {ctQDIIFUND, "SZ", "161128", "http://w/f10/fund/161128.html"},
        {ctOPENFUND, "OF", "000001", "http://w/f10/fund/000001.html"},
        {ctBOND, "SH", "019547", "http://w/f10/bond/019547.html"},
        {ctSTOCK, "HK", "00700", "http://w/f10/market/HK/pzhy/00700.html"},
        {ctSTOCK, "OM", "430047", "http://w/f10/market/OM/bzhy/430047.html"},
        {ctOTHER_STOCK, "QL", "1", "http://w/f10/market/QL/bzhy/1.html"},
        {ctINDEX, "B$", "880001", "http://w/f10/market/B$/pzhy/880001.html"},
        {ctINDEX, "SH", "000001", "http://w/f10/index"},
        {ctINDEX, "HK", "HSI", "http://w/f10/index"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(F10Address(a, c.type, QString::fromLatin1(c.market), QString::fromLatin1(c.code)),
                  QString::fromLatin1(c.want))
            << c.code;
}

TEST(WebRules, SecurityCodesFromPagesAreChecked)
{
    for (const char* ok : {"600000", "SH600000", "hsi"}) EXPECT_TRUE(IsSecurityCode(ok)) << ok;
    for (const char* bad : {"", "600000;", "../x", "60 0000", "ABCDEFGHIJKLM", "中国"})
        EXPECT_FALSE(IsSecurityCode(QString::fromUtf8(bad))) << bad;
}

TEST(WebRules, LocalFilesStayInsideTheirFolder)
{
    QTemporaryDir base;
    const QString root = base.filePath("Web");
    QDir().mkpath(root + "/sub");
    auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    write(root + "/page.htm");
    write(root + "/sub/a b.htm");
    write(base.filePath("secret.txt"));
    ASSERT_TRUE(QFile::link(base.filePath("secret.txt"), root + "/link.txt"));
    ASSERT_TRUE(QFile::link(base.path(), root + "/up"));

    EXPECT_EQ(LocalFile(root, "/page.htm"), QFileInfo(root + "/page.htm").canonicalFilePath());
    EXPECT_EQ(LocalFile(root, "sub/a%20b.htm"), QFileInfo(root + "/sub/a b.htm").canonicalFilePath());
    for (const char* bad : {"../secret.txt", "/../secret.txt", "sub/../../secret.txt", "%2E%2E/secret.txt",
                            "//etc/passwd", "/etc/passwd/", "link.txt", "up/secret.txt", "sub", "", "missing.htm"})
        EXPECT_TRUE(LocalFile(root, QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(WebRules, DownloadNamesAreBaseNamesWithoutTricks)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"report.txt", "report.txt"},  {"../../.config/autostart/x.desktop", "x.desktop"},
        {"..\\..\\evil.exe", "evil.exe"}, {".bashrc", "bashrc"},
        {"a\nb.txt", "ab.txt"},        {"", "download"},
        {"..", "download"},            {"C:report.txt", "Creport.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadFileName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(WebRules, ThirdPartyLoginNeedsBothMarkers)
{
    const QString cred = QString::fromLatin1(QByteArray("velmora:0123abcd").toBase64());
    const auto ok = ThirdPartyLogin("<h1>succeed!</h1><!-- Authorization: Basic " + cred + " -->");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->first, "velmora");
    EXPECT_EQ(ok->second, "0123abcd");
    EXPECT_FALSE(ThirdPartyLogin("<h1>failed</h1><!-- Authorization: Basic " + cred + " -->"));
    EXPECT_FALSE(ThirdPartyLogin("<h1>succeed!</h1>"));
    EXPECT_FALSE(ThirdPartyLogin("<h1>succeed!</h1><!-- Authorization: Basic !!! -->"));
    EXPECT_FALSE(ThirdPartyLogin("<h1>succeed!</h1><!-- Authorization: Basic " +
                                 QString::fromLatin1(QByteArray("nocolon").toBase64()) + " -->"));
}

TEST(WebRules, ForumAnswersParseOrAreRefusedWhole)
{
    const auto rows = ParseStockBarTitles(R"([{"Views":"12","Replies":3,"Title":"标题","Poster":"甲",
        "ExLastPostTime":"12-12 10:01","ExStartPostTime":"12-11 09:30","Fid":"7","Tid":"700"}, 5, {"Title":"二"}])");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0].strViews, "12");
    EXPECT_EQ((*rows)[0].strReplies, "3");
    EXPECT_EQ((*rows)[0].strTitle, "标题");
    EXPECT_EQ((*rows)[0].strTid, "700");
    EXPECT_EQ((*rows)[1].strTitle, "二");
    EXPECT_TRUE(ParseStockBarTitles("[]")->isEmpty());
    EXPECT_FALSE(ParseStockBarTitles(R"([{"Views":"12","Title":"未写完)"));
    EXPECT_FALSE(ParseStockBarTitles(R"({"Title":"x"})"));
    EXPECT_FALSE(ParseStockBarTitles(""));
}
