// The demo server's web side over HTTP: pages from the market, the token
// and login checks, F10 pages of every family, the forum's answers.
#include "support/DemoWebHarness.h"

#include "demo/Market.h"
#include "protocol/Auth.h"
#include "web/DemoWeb.h"
#include "web/logic/WebRules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Each field comes straight from the reply. `status` is 0 when Qt reports no HTTP status, such as
// a request that never got an answer, because an empty QVariant converts to 0. `text()` decodes
// `body` as UTF-8 for the page checks.
struct Fetched {
    int status = 0;
    QByteArray body;
    QString text() const { return QString::fromUtf8(body); }
};

// Every test in the suite shares one demo server and one web site built on it. Both live in static
// pointers from suite setup until suite teardown.
class DemoWebTest : public ::testing::Test {
protected:
    // The core application has to exist before the sockets and network objects are made. The
    // server fixture starts first because `startDemoWeb` is given it.
    static void SetUpTestSuite()
    {
        harness::ensureCoreApp();
        fixture = new harness::DemoServerFixture();
        ASSERT_TRUE(fixture->started);
        site = harness::startDemoWeb(*fixture);
        ASSERT_NE(site, nullptr);
    }
    // The site is deleted before the fixture it was started from, the reverse of the order they
    // were created in.
    static void TearDownTestSuite()
    {
        delete site;
        delete fixture;
    }
    // A default, null `post` makes a GET; any other array makes a form POST. `get(p, "")` posts an
    // empty body, because a literal "" gives an empty but not null QByteArray. After a 20 s
    // timeout the failure is recorded and whatever status and body are present are returned.
    Fetched get(const QString& path, const QByteArray& post = {})
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(site->base() + path));
        QNetworkReply* r = nullptr;
        if (post.isNull()) {
            r = nam.get(req);
        } else {
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            r = nam.post(req, post);
        }
        EXPECT_TRUE(harness::waitFor([r] { return r->isFinished(); }, 20000));
        Fetched f{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
        r->deleteLater();
        return f;
    }
    // The token is built from the demo account's name and stored password, the same pair the home
    // page and the user pages check.
    static QString demoToken()
    {
        const TUserInfo u = harness::demoAccount();
        return wire::webAuthToken(u.strUserName, u.strUserPass);
    }
    // Returns the first match in market order. If there is none, a failure is recorded and the
    // front security is returned so that the caller's checks can still run.
    const demo::Security& firstOfType(uint8_t type)
    {
        for (const demo::Security& s : fixture->server->market().securities())
            if (s.type == type) return s;
        ADD_FAILURE() << "no security of type " << int(type);
        return fixture->server->market().securities().front();
    }
    static harness::DemoServerFixture* fixture;
    static demo::DemoWeb* site;
};
harness::DemoServerFixture* DemoWebTest::fixture = nullptr;
demo::DemoWeb* DemoWebTest::site = nullptr;

TEST_F(DemoWebTest, HomeGreetsTheAccountOfAValidTokenOnly)
{
    const Fetched guest = get(QStringLiteral("/home?auth="));
    EXPECT_EQ(guest.status, 200);
    EXPECT_TRUE(guest.text().contains(QStringLiteral("游客您好")));
    EXPECT_TRUE(guest.text().contains(QStringLiteral("涨幅榜")));
    // Only a token built from the demo account gets the greeting by name.
    const Fetched user = get(QStringLiteral("/home?auth=") + demoToken());
    EXPECT_TRUE(user.text().contains(QStringLiteral("欢迎您，velmora")));
    // A token with a wrong digest is nobody's.
    const Fetched forged = get(QStringLiteral("/home?auth=") + wire::webAuthToken("velmora", QString(32, u'0')));
    EXPECT_TRUE(forged.text().contains(QStringLiteral("游客您好")));
}

TEST_F(DemoWebTest, UserCentreNeedsAValidToken)
{
    // Unlike the home page, which falls back to the guest view, the user centre refuses both an
    // empty token and an unknown one with 403.
    EXPECT_EQ(get(QStringLiteral("/user/index.php?auth=")).status, 403);
    EXPECT_EQ(get(QStringLiteral("/user/message.php?auth=bm9ib2R5OnNlY3JldA%3D%3D")).status, 403);
    const Fetched ok = get(QStringLiteral("/user/message.php?auth=") + demoToken());
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.text().contains(QStringLiteral("velmora")));
    EXPECT_TRUE(ok.text().contains(QStringLiteral("<h2>消息</h2>")));
}

TEST_F(DemoWebTest, ThirdPartyLoginHandsOverTheAccountOnlyForTheRightPassword)
{
    const Fetched bad = get(QStringLiteral("/qqlogin"), "user=velmora&password=wrong");
    EXPECT_FALSE(web::ThirdPartyLogin(bad.text()));
    EXPECT_TRUE(bad.text().contains(QStringLiteral("账号或密码错误")));
    // The parsed login hands back the stored password form from `demoAccount()`, not the plain
    // password that was posted.
    const Fetched good = get(QStringLiteral("/qqlogin"), "user=velmora&password=" + QByteArray(demo::AccountStore::kDemoPassword));
    const auto got = web::ThirdPartyLogin(good.text());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, "velmora");
    EXPECT_EQ(got->second, harness::demoAccount().strUserPass);
}

TEST_F(DemoWebTest, F10PagesOfEveryFamilyShowTheSecurity)
{
    // Only the family homes that the loop uses are set. The index home has no trailing slash,
    // unlike the others.
    TWebAddresses a;
    a.FF10Home = "/f10/stock/";
    a.FIdxF10Home = "/f10/index";
    a.FFundF10Home = "/f10/fund/";
    a.FBundF10Home = "/f10/bond/";
    a.FMarketF10Home = "/f10/market/";
    for (uint8_t type : {uint8_t(ctSTOCK), uint8_t(ctETF), uint8_t(ctLOF), uint8_t(ctBOND), uint8_t(ctCOV_BOND)}) {
        const demo::Security& s = firstOfType(type);
        // The path is built from the family, the two-letter exchange prefix of `fullCode` and the
        // bare code.
        const QString path = web::F10Address(a, TCommodityType(type), QString::fromLatin1(s.fullCode().left(2)),
                                             QString::fromLatin1(s.code));
        const Fetched f = get(path);
        EXPECT_EQ(f.status, 200) << path.toStdString();
        EXPECT_TRUE(f.text().contains(s.name)) << path.toStdString();
        EXPECT_TRUE(f.text().contains(QStringLiteral("所属行业"))) << path.toStdString();
    }
    const demo::Security& plate = fixture->server->market().securities()[size_t(fixture->server->market().plates().front().gid)];
    // A plate is addressed as an index under the "B$" prefix, with its own code.
    const Fetched p = get(web::F10Address(a, ctINDEX, QStringLiteral("B$"), QString::fromLatin1(plate.code)));
    EXPECT_EQ(p.status, 200);
    EXPECT_TRUE(p.text().contains(plate.name));
    EXPECT_TRUE(get(QStringLiteral("/f10/index")).text().contains(QStringLiteral("指数资料")));
    // An unknown code is answered with 404 and not with an empty page.
    EXPECT_EQ(get(QStringLiteral("/f10/stock/999999.html")).status, 404);
}

TEST_F(DemoWebTest, ForumAnswersAreListsEmptyForSomeAndMalformedForOne)
{
    // Both counters must end up above zero, so the demo has to give some stocks forum rows and
    // others none. The malformed code is left out because its answer does not parse.
    int full = 0, empty = 0;
    for (const demo::Security& s : fixture->server->market().securities()) {
        if (s.type != ctSTOCK || QString::fromLatin1(s.code) == demo::DemoWeb::malformedForumCode()) continue;
        // The JSON is taken from the site object directly; only the malformed case below goes over
        // HTTP.
        const auto rows = web::ParseStockBarTitles(site->forumJson(QString::fromLatin1(s.code)));
        ASSERT_TRUE(rows) << s.code.constData();
        (rows->isEmpty() ? empty : full) += 1;
        if (!rows->isEmpty()) {
            EXPECT_TRUE((*rows)[0].strTitle.startsWith(s.name));
        }
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(empty, 0);
    // The malformed answer still comes back with status 200, so the fault shows only when the body
    // is parsed.
    const Fetched bad = get(QStringLiteral("/qlmbbsiface/GetThemesByStockCode.aspx?code=") + demo::DemoWeb::malformedForumCode() +
                            QStringLiteral("&pagetop=100&daydiff=0"));
    EXPECT_EQ(bad.status, 200);
    EXPECT_FALSE(web::ParseStockBarTitles(bad.body));
}

TEST_F(DemoWebTest, InformationPagesHaveTitlesAndNewWindowLinks)
{
    const Fetched f = get(QStringLiteral("/info/finance"));
    EXPECT_EQ(web::PageTitle(f.text()), QStringLiteral("财经要闻"));
    EXPECT_TRUE(f.text().contains(QStringLiteral("target=\"_blank\"")));
    EXPECT_TRUE(get(QStringLiteral("/home")).text().contains(QStringLiteral("pagetype=video")));
    EXPECT_EQ(get(QStringLiteral("/info/nosuch")).status, 404);
    const Fetched close = get(QStringLiteral("/close"));
    EXPECT_TRUE(close.text().contains(QStringLiteral("ImageUrl")));
    const Fetched pic = get(QStringLiteral("/img/close.bmp"));
    // "BM" is the signature at the start of a BMP file.
    EXPECT_TRUE(pic.body.startsWith("BM"));
}

}  // namespace
