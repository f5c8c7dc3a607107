#include "web/logic/NewsRules.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace news;

namespace {
TWebAddresses addresses()
{
    TWebAddresses a;
    a.FNewsInfoListRoot = "http://w/news/list?kind=finance";
    a.FStkInfoListRoot = "http://w/news/stock/";
    a.FOilInfoListRoot = "http://w/oil";
    a.FForeignExchangeInfoListRoot = "http://w/fx";
    a.FGoldInfoListRoot = "http://w/gold";
    a.FSilverInfoListRoot = "http://w/silver";
    a.FCopperInfoListRoot = "http://w/copper";
    a.FAluminumInfoListRoot = "http://w/aluminum";
    a.FGoodsFuturesInfoListRoot = "http://w/goods";
    a.FStockFuturesInfoListRoot = "http://w/stockfutures";
    a.FForeignStockInfoListRoot = "http://w/foreign";
    a.FFundInfoListRoot = "http://w/fund";
    a.FDebenturesInfoListRoot = "http://w/bond";
    return a;
}
}  // namespace

TEST(NewsRules, FeedAddressAndLinkKindFollowTheFirstRuleThatFits)
{
    const struct {
        TCommodityType type;
        const char* market;
        const char* name;
        int tab;
        const char* address;
        const char* kind;
    } cases[] = {
        {ctSTOCK, "SH", "浦发银行", mitInfo, "http://w/news/stock/SH600000/News.xml", "&ntype=News"},
        {ctSTOCK, "SZ", "平安银行", mitReport, "http://w/news/stock/SZ600000/Report.xml", "&ntype=Report"},
        {ctSTOCKB, "SH", "B股", mitNotice, "http://w/news/stock/SH600000/Notice.xml", "&ntype=Notice"},
        {ctINDEX, "SH", "上证指数", mitReport, "http://w/news/list?kind=finance", "&ntype=FinanceNews"},
        {ctINDEX, "B$", "钢铁行业", mitInfo, "http://w/news/stock/B$600000/News.xml", ""},
        {ctFUTURE, "OM", "原油", mitInfo, "http://w/oil", "&ntype=GasNews"},
        {ctCOMM, "QL", "燃料油", mitInfo, "http://w/oil", "&ntype=GasNews"},
        {ctEXCHANGE, "FX", "美元", mitInfo, "http://w/fx", "&ntype=ForeignExchangeNews"},
        {ctCOMM, "SG", "黄金T+D", mitInfo, "http://w/gold", "&ntype=GoldNews"},
        {ctCOMM, "SG", "白银", mitInfo, "http://w/silver", "&ntype=SilverNews"},
        {ctCOMM, "SC", "沪铜", mitInfo, "http://w/copper", "&ntype=CopperNews"},
        {ctCOMM, "QL", "铝锭", mitInfo, "http://w/aluminum", "&ntype=AluminumNews"},
        {ctFUTURE, "SF", "沪深300", mitInfo, "http://w/stockfutures", "&ntype=StockFuturesNews"},
        {ctFUTURE, "DC", "豆粕", mitInfo, "http://w/goods", "&ntype=GoodsFuturesNews"},
        {ctSTOCK, "HK", "腾讯", mitInfo, "http://w/foreign", "&ntype=ForeignStockNews"},
        {ctINDEX, "IX", "道琼斯", mitInfo, "http://w/foreign", "&ntype=ForeignStockNews"},
        {ctETF, "SH", "50ETF", mitInfo, "http://w/fund", "&ntype=FundNews"},
        {ctQDIIFUND, "SZ", "QDII", mitInfo, "http://w/fund", "&ntype=FundNews"},
        {ctBOND, "SH", "国债", mitInfo, "http://w/bond", "&ntype=DebenturesNews"},
        {ctCOV_BOND, "SZ", "转债", mitNotice, "http://w/news/stock/SZ600000/Notice.xml", ""},
    };
    const TWebAddresses a = addresses();
    for (const auto& c : cases) {
        const TFeedSecurity s{c.type, QString::fromLatin1(c.market), QString::fromLatin1(c.market) + "600000",
                              QString::fromUtf8(c.name)};
        EXPECT_EQ(FeedAddress(a, s, c.tab), QString::fromLatin1(c.address)) << c.name;
        EXPECT_EQ(FeedLinkKind(s, c.tab), QString::fromLatin1(c.kind)) << c.name;
    }
}

TEST(NewsRules, ReadingLinksKeepTheItemAddressInOneValue)
{
    const QString link = ReadingLink("http://w/news/pop", "http://x/a.html?id=1&k=2#top 新", "&ntype=News");
    const QUrlQuery q{QUrl(link)};
    EXPECT_EQ(q.queryItemValue("url", QUrl::FullyDecoded), "http://x/a.html?id=1&k=2#top 新");
    EXPECT_EQ(q.queryItemValue("ntype"), "News");
    EXPECT_FALSE(q.hasQueryItem("k"));
    EXPECT_TRUE(QUrl(link).fragment().isEmpty());
    EXPECT_FALSE(QUrlQuery(QUrl(ReadingLink("http://w/news/pop", "u", ""))).hasQueryItem("ntype"));
}

TEST(NewsRules, FeedsAreSortedIntoTheirTabs)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?><root><result>
        <list type="News"><item date="2015-06-30" title="甲" url="http://x/1" srcname="源"/>
                          <item date="06-30" title="乙" url="http://x/2" srcname=""/></list>
        <list type="Other"><item date="2015-07-01" title="丙" url="http://x/3" srcname=""/></list>
        <list type="Notice"><item date="2015-07-02" title="丁" url="http://x/4" srcname=""/></list>
        </result></root>)";
    const auto f = ParseFeed(xml);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->byTab[mitInfo].size(), 3);   // "Other" keeps the news tab
    EXPECT_EQ(f->byTab[mitInfo][0], (TNewsTitle{"06-30", "甲", "http://x/1", "源"}));
    EXPECT_EQ(f->byTab[mitInfo][1].strDate, "06-30");
    ASSERT_EQ(f->byTab[mitNotice].size(), 1);
    EXPECT_TRUE(f->tabs[mitInfo] && f->tabs[mitNotice] && !f->tabs[mitReport]);
    for (const char* bad : {"<root></root>", "<root><result/></root>", "<root><result><list type=\"News\"/></result></root>",
                            "<root><result>", ""})
        EXPECT_FALSE(ParseFeed(bad)) << bad;
    EXPECT_TRUE(SaysNoContent("<p>对不起，您查看的资料正在完善中...</p>"));
    EXPECT_FALSE(SaysNoContent("<p>ok</p>"));
}

TEST(NewsRules, ShortNoticeTexts)
{
    const struct {
        uint8_t kind;
        int32_t value;
        const char* text;
        const char* shown;
        bool red;
    } cases[] = {
        {0, 57, "火箭发射", "5.7%", true},  {2, -123, "高台跳水", "12.3%", false}, {1, 42, "快速反弹", "42", true},
        {6, 1500, "封涨停板", "1.5", true}, {7, 1234, "封跌停板", "1.23", false}, {12, -12345, "拉升指数", "12.35点", true},
        {13, 2000, "打压指数", "2点", false}, {5, 800, "大笔卖出", "800", false}, {11, 9, "有大买盘", "9", true},
    };
    for (const auto& c : cases) {
        const TShortNoticeText t = ShortNoticeText(c.kind, c.value);
        EXPECT_EQ(t.kind, QString::fromUtf8(c.text));
        EXPECT_EQ(t.value, QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(t.color, c.red ? QColor(0xFF, 0x55, 0x55) : QColor(0x38, 0xE3, 0x64)) << c.text;
    }
    EXPECT_FALSE(ShortNoticeText(14, 1).color.isValid());
}

TEST(NewsRules, MineLinesGiveCodesAndDetailAddresses)
{
    const QByteArray file = "20150630, 600000, 1, 123, 浦发 银行 公告\n"
                            "short,line\n"
                            "20150630,600036,2,../x,y\n"
                            "20150630,600016,1,77,a,b\n";
    const QList<TMineLine> m = ParseMines(file, "SH", "20150630", "http://w");
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].fullCode, "SH600000");
    EXPECT_EQ(m[0].kind, "1");
    EXPECT_EQ(m[0].title, "浦发银行公告");
    EXPECT_EQ(m[0].id, "http://w/PopNewsForClient.html?url=HDRoot\\xxdlNews\\Current\\SH\\20150630\\details\\123.xml");
    EXPECT_TRUE(m[1].id.endsWith("\\details\\x.xml"));   // no path pieces from the file
    EXPECT_EQ(m[2].title, "a,b");
}

TEST(NewsRules, FundFlowSumsAndShares)
{
    TSTKDayStat today{1000000, {600, 400, 100}, {500, 300, 50}};
    const TFundFlow f = FundFlow(&today, nullptr);
    EXPECT_NEAR(f.mainIn, 40, 1e-9);
    EXPECT_NEAR(f.mainOut, 30, 1e-9);
    EXPECT_NEAR(f.net, 10, 1e-9);
    EXPECT_NEAR(f.orders[0], 5, 1e-9);
    EXPECT_NEAR(f.orders[1], 5, 1e-9);
    EXPECT_NEAR(f.orders[2], 0, 1e-9);
    EXPECT_NEAR(f.orders[3], -10, 1e-9);
    EXPECT_EQ(f.buyShares, (std::array<int, 4>{10, 30, 20, 40}));
    EXPECT_EQ(f.sellShares, (std::array<int, 4>{5, 25, 20, 50}));

    // The period's statistic adds to today's; none at all gives zeros.
    TSTKDayStat month{3000000, {600, 400, 100}, {500, 300, 50}};
    EXPECT_NEAR(FundFlow(&today, &month).mainIn, 160, 1e-9);
    const TFundFlow none = FundFlow(nullptr, nullptr);
    EXPECT_EQ(none.mainIn, 0);
    EXPECT_EQ(none.buyShares, (std::array<int, 4>{}));
    TSTKDayStat zero{0, {600, 400, 100}, {500, 300, 50}};
    EXPECT_EQ(FundFlow(&zero, nullptr).sellShares, (std::array<int, 4>{}));
}
