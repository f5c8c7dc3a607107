/*
 * Stateless rules used by the news windows. rootOf walks an ordered chain of market and type tests
 * to pick a list root and its link kind, and FeedAddress and FeedLinkKind both build on it,
 * falling back to the stock's own files when no root fits. ParseFeed, ParseMines and MergeMine
 * turn feed answers and mine files into rows, and ShortNoticeText formats a movement according to
 * its kind. FundFlow sums the per-mille order ratios of up to two day statistics into amounts and
 * percentage shares.
 */
#include "web/logic/NewsRules.h"

#include <QDomDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace news {

namespace {

bool isFund(TCommodityType t)
{
    // The range test depends on the enum order from ctSTOCKFUND to ctQDIIFUND.
    return t == ctFUND || t == ctETF || t == ctLOF || (t >= ctSTOCKFUND && t <= ctQDIIFUND) || t == ctOPENFUND;
}

// Rules 1-8 of the feed address: which list root fits (none: the stock's
// own files), with the kind parameter of its links.
struct Root {
    // Points at the TWebAddresses member holding the root; null means no root fits.
    QString TWebAddresses::*field = nullptr;
    const char* kind = nullptr;
};

// The first matching test wins, so order matters: an index in market IX skips the first test and
// lands on the foreign-stock rule, and a QL name containing '油' goes to oil before the metal tests
// are reached.
Root rootOf(const TFeedSecurity& s)
{
    const QString mk = s.market.toUpper();
    if (s.type == ctINDEX && mk != u"B$" && mk != u"IX") return {&TWebAddresses::FNewsInfoListRoot, "FinanceNews"};
    if (mk == u"OM" || mk == u"NX" || mk == u"IC" || (mk == u"QL" && s.name.contains(u'油')))
        return {&TWebAddresses::FOilInfoListRoot, "GasNews"};
    if (mk == u"FX") return {&TWebAddresses::FForeignExchangeInfoListRoot, "ForeignExchangeNews"};
    if (mk == u"SC" || mk == u"SG" || mk == u"QL") {
        if (s.name.contains(u'金')) return {&TWebAddresses::FGoldInfoListRoot, "GoldNews"};
        if (s.name.contains(u'银')) return {&TWebAddresses::FSilverInfoListRoot, "SilverNews"};
        if (s.name.contains(u'铜')) return {&TWebAddresses::FCopperInfoListRoot, "CopperNews"};
        if (s.name.contains(u'铝')) return {&TWebAddresses::FAluminumInfoListRoot, "AluminumNews"};
    }
    // Futures types split on market SF; every other market takes the goods-futures root.
    if (s.type == ctFUTURE || s.type == ctFTR_IDX || s.type == ctCOMM)
        return mk == u"SF" ? Root{&TWebAddresses::FStockFuturesInfoListRoot, "StockFuturesNews"}
                           : Root{&TWebAddresses::FGoodsFuturesInfoListRoot, "GoodsFuturesNews"};
    if (((s.type == ctSTOCK || s.type == ctOTHER_STOCK) && mk != u"SH" && mk != u"SZ") || mk == u"IX")
        return {&TWebAddresses::FForeignStockInfoListRoot, "ForeignStockNews"};
    if (isFund(s.type)) return {&TWebAddresses::FFundInfoListRoot, "FundNews"};
    if (s.type == ctBOND) return {&TWebAddresses::FDebenturesInfoListRoot, "DebenturesNews"};
    return {};
}

// Any tab other than report or notice reads News.xml.
const char* fileOf(int tab) { return tab == mitReport ? "Report.xml" : tab == mitNotice ? "Notice.xml" : "News.xml"; }

}  // namespace

QString FeedAddress(const TWebAddresses& a, const TFeedSecurity& s, int tab)
{
    // A fitting root is returned as it is, whatever the tab; otherwise a slash is added when
    // missing, so root "R", code "SH600000" and tab mitNotice give "R/SH600000/Notice.xml".
    if (const Root r = rootOf(s); r.field) return a.*r.field;
    QString root = a.FStkInfoListRoot;
    if (!root.endsWith(u'/')) root += u'/';
    return root + s.fullCode + u'/' + QLatin1String(fileOf(tab));
}

QString FeedLinkKind(const TFeedSecurity& s, int tab)
{
    const QString mk = s.market.toUpper();
    // Shanghai and Shenzhen A and B shares take their kind from the tab; other securities take the
    // root's kind, and no root gives an empty kind.
    if ((s.type == ctSTOCK || s.type == ctSTOCKB) && (mk == u"SH" || mk == u"SZ"))
        return QStringLiteral("&ntype=") + QLatin1String(tab == mitReport ? "Report" : tab == mitNotice ? "Notice" : "News");
    const Root r = rootOf(s);
    return r.kind ? QStringLiteral("&ntype=") + QLatin1String(r.kind) : QString();
}

QString ReadingLink(const QString& popRoot, const QString& itemUrl, const QString& kind)
{
    QUrl link(popRoot);
    QUrlQuery q(link);
    q.addQueryItem(QStringLiteral("url"), QString::fromLatin1(QUrl::toPercentEncoding(itemUrl)));
    // mid(7) drops the seven characters of "&ntype="; a kind without that prefix adds no ntype
    // item.
    if (kind.startsWith(QStringLiteral("&ntype=")))
        q.addQueryItem(QStringLiteral("ntype"), QString::fromLatin1(QUrl::toPercentEncoding(kind.mid(7))));
    link.setQuery(q);
    return link.toString(QUrl::FullyEncoded);
}

bool SaysNoContent(const QString& answer) { return answer.contains(QStringLiteral("对不起，您查看的资料正在完善中...")); }

std::optional<TFeedTitles> ParseFeed(const QByteArray& xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml)) return std::nullopt;
    const QDomElement result = doc.documentElement().firstChildElement(QStringLiteral("result"));
    if (result.isNull()) return std::nullopt;
    TFeedTitles out;
    int target = mitInfo;
    int items = 0;
    for (QDomElement list = result.firstChildElement(QStringLiteral("list")); !list.isNull();
         list = list.nextSiblingElement(QStringLiteral("list"))) {
        const QString type = list.attribute(QStringLiteral("type"));
        if (type == u"News") target = mitInfo;
        else if (type == u"Notice") target = mitNotice;
        else if (type == u"Report") target = mitReport;
        // A list marks its tab even when it is empty, but items counts across all lists, so an
        // answer made only of empty lists yields nothing.
        out.tabs[size_t(target)] = true;
        for (QDomElement it = list.firstChildElement(); !it.isNull(); it = it.nextSiblingElement()) {
            TNewsTitle t;
            const QString date = it.attribute(QStringLiteral("date"));
            t.strDate = date.size() > 5 ? date.mid(5) : date;
            t.strTitle = it.attribute(QStringLiteral("title"));
            t.strUrl = it.attribute(QStringLiteral("url"));
            t.strSrcName = it.attribute(QStringLiteral("srcname"));
            out.byTab[size_t(target)].append(t);
            ++items;
        }
    }
    if (items == 0) return std::nullopt;
    return out;
}

TShortNoticeText ShortNoticeText(uint8_t kind, int32_t value)
{
    // Both tables have 14 entries, indexed by kind 0 to 13; any other kind gets only the plain
    // number, no text and an invalid colour.
    static const char* const texts[] = {"火箭发射", "快速反弹", "高台跳水", "加速下跌", "大笔买入", "大笔卖出", "封涨停板",
                                        "封跌停板", "打开涨停", "打开跌停", "有大卖盘", "有大买盘", "拉升指数", "打压指数"};
    static const bool red[] = {true, true, false, false, true, false, true, false, true, false, false, true, true, false};
    TShortNoticeText t;
    if (kind > 13) {
        t.value = QString::number(value);
        return t;
    }
    t.kind = QString::fromUtf8(texts[kind]);
    t.color = red[kind] ? QColor(0xFF, 0x55, 0x55) : QColor(0x38, 0xE3, 0x64);
    // "0.##": at most two decimals, trailing zeros dropped.
    auto trimmed = [](double v) {
        // For example 12.50 gives "12.5" and 3.00 gives "3".
        QString s = QString::number(v, 'f', 2);
        while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.'))) s.chop(1);
        return s;
    };
    switch (kind) {
    // Kinds 0 and 2 carry tenths of a per cent with the sign dropped, so 35 gives "3.5%"; kinds 6
    // and 7 are divided by 1000, so 12500 gives "12.5"; kinds 12 and 13 are divided by 1000 with
    // the sign dropped and "点" appended, so -2500 gives "2.5点".
    case 0: case 2: t.value = trimmed(std::abs(double(value)) / 10) + u'%'; break;
    case 6: case 7: t.value = trimmed(double(value) / 1000); break;
    case 12: case 13: t.value = trimmed(std::abs(double(value)) / 1000) + QStringLiteral("点"); break;
    default: t.value = QString::number(value); break;
    }
    return t;
}

QList<TMineLine> ParseMines(const QByteArray& text, const QString& market, const QString& day, const QString& webRoot)
{
    QList<TMineLine> out;
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw);
        // Blanks are removed from the whole line before splitting, so titles lose their spaces
        // too.
        line.remove(u' ').remove(u'\t').remove(u'\r');
        const QStringList f = line.split(u',');
        if (f.size() < 5) continue;
        TMineLine m;
        // The first field, the date, is not used; the market argument is put in front of the code.
        m.fullCode = market + f[1];
        m.kind = f[2];
        // The details file of the item, named by its id (digits and letters only).
        QString id = f[3];
        id.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
        // An id with nothing left after filtering is skipped.
        if (id.isEmpty()) continue;
        // The backslashes are literal: market "SH", day D and id "A1" end the address in
        // "?url=HDRoot\xxdlNews\Current\SH\D\details\A1.xml" after webRoot.
        m.id = webRoot + QStringLiteral("/PopNewsForClient.html?url=HDRoot\\xxdlNews\\Current\\") + market + u'\\' + day +
               QStringLiteral("\\details\\") + id + QStringLiteral(".xml");
        // Fields from the fifth on are joined again with commas, so a title that contains commas
        // comes through whole.
        m.title = f.mid(4).join(u',');
        out.append(m);
    }
    return out;
}

bool MergeMine(TInfoMines& into, const TMineLine& line)
{
    // A linear scan; a match on either the address or the title is enough to skip the line.
    for (const TSingalInfoMine& m : into.mMines)
        if (m.mID == line.id || m.mTitle == line.title) return false;
    into.mMines.push_back(TSingalInfoMine{uint8_t(mtSimple), line.id, line.title});
    return true;
}

TFundFlow FundFlow(const TSTKDayStat* today, const TSTKDayStat* period)
{
    TFundFlow f;
    std::array<double, 4> buy{}, sell{};
    double total = 0;
    for (const TSTKDayStat* s : {today, period}) {
        if (!s) continue;
        // The ratios are per mille and cumulative: b3 is the super-large share, b2 large and
        // above, b1 medium and above. Multiplying by 0.001 makes a fraction and dividing by 10000
        // gives 万元, so a total of 100000000 with b2 of 400 adds 4000 to mainIn.
        const double t = double(s->mi64TotalAmt);
        const int b1 = s->mBuyOrderRatios[0], b2 = s->mBuyOrderRatios[1], b3 = s->mBuyOrderRatios[2];
        const int s1 = s->mSellOrderRatios[0], s2 = s->mSellOrderRatios[1], s3 = s->mSellOrderRatios[2];
        f.mainIn += t * b2 * 0.001 / 10000;
        f.mainOut += t * s2 * 0.001 / 10000;
        f.orders[0] += t * (b3 - s3) * 0.001 / 10000;
        f.orders[1] += t * ((b2 - b3) - (s2 - s3)) * 0.001 / 10000;
        f.orders[2] += t * ((b1 - b2) - (s1 - s2)) * 0.001 / 10000;
        // The small net reduces to s1 - b1.
        f.orders[3] += t * ((1000 - b1) - (1000 - s1)) * 0.001 / 10000;
        const int bs[4] = {b3, b2 - b3, b1 - b2, 1000 - b1}, ss[4] = {s3, s2 - s3, s1 - s2, 1000 - s1};
        for (int k = 0; k < 4; ++k) {
            buy[size_t(k)] += t * bs[k];
            sell[size_t(k)] += t * ss[k];
        }
        total += t;
    }
    f.net = f.mainIn - f.mainOut;
    // With a zero total, or both statistics missing, the shares stay 0; one statistic with b3 of
    // 125 gives 12.5 for the first buy share, which rounds to 12.
    if (total > 0)
        for (int k = 0; k < 4; ++k) {
            // Shares of the total amount in per cent, ties to even.
            f.buyShares[size_t(k)] = int(std::nearbyint(buy[size_t(k)] * 0.001 / total * 100));
            f.sellShares[size_t(k)] = int(std::nearbyint(sell[size_t(k)] * 0.001 / total * 100));
        }
    return f;
}

}  // namespace news
