#include "web/logic/WebRules.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace web {

TOrigin OriginOf(const QUrl& url)
{
    TOrigin o;
    if (!url.isValid() || url.host().isEmpty()) return o;
    o.scheme = url.scheme().toLower();
    o.host = url.host().toLower();
    const int defaultPort = o.scheme == u"https" ? 443 : o.scheme == u"http" ? 80 : -1;
    o.port = url.port(defaultPort);
    return o;
}

QStringList ConfiguredAddresses(const TWebAddresses& a)
{
    QStringList out{a.FWebHome,
                    a.FWebClose,
                    a.FUserHome,
                    a.FQQLogURL,
                    a.FF10Home,
                    a.FIdxF10Home,
                    a.FFundF10Home,
                    a.FBundF10Home,
                    a.FMarketF10Home,
                    a.FNewsInfoListRoot,
                    a.FStkInfoListRoot,
                    a.FPopInfoRoot,
                    a.FQuickKeyUrl,
                    a.FHistoryMineURL,
                    a.FCurrentMineURL,
                    a.FDownloadURL,
                    a.FRollURL};
    for (const TUrlRec& r : a.FInfoURLs) out.append(r.strURL);
    out.removeAll(QString());
    return out;
}

bool IsTrustedPage(const QUrl& page, const QStringList& configured)
{
    const TOrigin o = OriginOf(page);
    if (!o.valid()) return false;
    for (const QString& c : configured)
        if (OriginOf(QUrl(c)) == o) return true;
    return false;
}

bool MayOpenWindow(const QUrl& target)
{
    const QString s = target.scheme().toLower();
    return target.isValid() && (s == u"http" || s == u"https") && !target.host().isEmpty();
}

QString WithAuth(const QString& url, const QString& token)
{
    if (url.contains(u"auth=")) return url;
    return url + (url.contains(u'?') ? QStringLiteral("&auth=") : QStringLiteral("?auth=")) + token;
}

QString PageTitle(const QString& html)
{
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString EcmaEscape(const QString& text)
{
    static const QString kept = QStringLiteral("@*_+-./");
    QString out;
    out.reserve(text.size() * 3);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 128 && (c.isLetterOrNumber())) || kept.contains(c))
            out.append(c);
        else if (u < 256)
            out.append(QStringLiteral("%%1").arg(unsigned(u), 2, 16, QLatin1Char('0')).toUpper());
        else
            out.append(QStringLiteral("%u") + QStringLiteral("%1").arg(unsigned(u), 4, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

namespace {
QString root(const QString& address) { return address.endsWith(u'/') ? address : address + u'/'; }

bool isFund(TCommodityType t)
{
    return t == ctFUND || t == ctETF || t == ctLOF || (t >= ctSTOCKFUND && t <= ctQDIIFUND) || t == ctOPENFUND;
}
}  // namespace

QString F10Address(const TWebAddresses& a, TCommodityType type, const QString& market, const QString& code)
{
    const QString mk = market.toUpper();
    if ((type == ctSTOCK || type == ctSTOCKB) && (mk == u"SH" || mk == u"SZ"))
        return root(a.FF10Home) + code + QStringLiteral(".html");
    if (type != ctINDEX || mk == u"B$") {
        if (isFund(type)) return root(a.FFundF10Home) + code + QStringLiteral(".html");
        if (type == ctBOND) return root(a.FBundF10Home) + code + QStringLiteral(".html");
        const bool board = mk == u"OM" || mk == u"QL";
        return root(a.FMarketF10Home) + mk + u'/' + (board ? QStringLiteral("bzhy/") : QStringLiteral("pzhy/")) + code + QStringLiteral(".html");
    }
    return a.FIdxF10Home;
}

bool IsSecurityCode(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,12}$"));
    return re.match(code).hasMatch();
}

QString LocalFile(const QString& rootDir, const QString& urlPath)
{
    QString rel = QUrl::fromPercentEncoding(urlPath.toUtf8());
    if (rel.startsWith(u'/')) rel.remove(0, 1);
    if (rel.isEmpty() || rel.contains(QChar(0)) || QDir::isAbsolutePath(rel)) return {};
    for (const QString& part : rel.split(u'/'))
        if (part == u"..") return {};
    const QString rootCanon = QFileInfo(rootDir).canonicalFilePath();
    if (rootCanon.isEmpty()) return {};
    const QFileInfo fi(rootCanon + u'/' + rel);
    const QString canon = fi.canonicalFilePath();
    if (canon.isEmpty() || !canon.startsWith(rootCanon + u'/') || !QFileInfo(canon).isFile()) return {};
    return canon;
}

QString DownloadFileName(const QString& suggested)
{
    QString name = suggested;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    QString clean;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != u':') clean.append(c);
    clean = clean.trimmed();
    while (clean.startsWith(u'.')) clean.remove(0, 1);
    clean = clean.trimmed().left(200);
    return clean.isEmpty() ? QStringLiteral("download") : clean;
}

std::optional<std::pair<QString, QString>> ThirdPartyLogin(const QString& html)
{
    static const QString kOpen = QStringLiteral("<!-- Authorization: Basic ");
    static const QString kClose = QStringLiteral(" -->");
    if (!html.contains(QStringLiteral("<h1>succeed!</h1>"))) return std::nullopt;
    const qsizetype a = html.indexOf(kOpen);
    if (a < 0) return std::nullopt;
    const qsizetype from = a + kOpen.size();
    const qsizetype b = html.indexOf(kClose, from);
    if (b < 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(html.mid(from, b - from).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QString text = QString::fromUtf8(*decoded);
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) return std::nullopt;
    return std::make_pair(text.left(colon), text.mid(colon + 1));
}

std::optional<QList<TStockBarTitle>> ParseStockBarTitles(const QByteArray& json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    auto text = [](const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString()) return v.toString();
        if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
        return QString();
    };
    QList<TStockBarTitle> out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        TStockBarTitle t;
        t.strViews = text(o, "Views");
        t.strReplies = text(o, "Replies");
        t.strTitle = text(o, "Title");
        t.strPoster = text(o, "Poster");
        t.strExLastPostTime = text(o, "ExLastPostTime");
        t.strExStartPostTime = text(o, "ExStartPostTime");
        t.strFid = text(o, "Fid");
        t.strTid = text(o, "Tid");
        out.append(t);
    }
    return out;
}

}  // namespace web
