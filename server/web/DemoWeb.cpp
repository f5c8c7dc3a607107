/*
 * Serves the demo web side over QHttpServer: HTML pages, JSON, XML feeds, a generated bitmap,
 * marker lists and the broker archives, all made on request from the shared Market. The
 * constructor registers every route, and listen binds the port that base() then puts into absolute
 * links. Login tokens are checked through the AccountStore and cached in tokens_, feeds and
 * archives pass through answerLater so a fault setting or the held archive can delay their
 * answers, and the request counters count feed and archive requests.
 */
#include "web/DemoWeb.h"

#include "web/BrokerArchives.h"

#include "demo/Accounts.h"
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "protocol/Auth.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <memory>

namespace demo {

namespace {

using Response = QHttpServerResponse;

// Every piece of data placed in markup goes through this.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

const char* kStyle = R"CSS(
body{margin:0;padding:18px 24px;background:#141414;color:#d6d6d6;font:14px/1.6 "Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif}
h1{font-size:20px;margin:0 0 10px;color:#f0f0f0}
h2{font-size:16px;margin:18px 0 8px;color:#f0c75e;border-bottom:1px solid #333;padding-bottom:4px}
a{color:#5fb0ff;text-decoration:none}
a:hover{text-decoration:underline}
table{border-collapse:collapse;margin:6px 0}
td,th{padding:3px 12px;border-bottom:1px solid #2a2a2a;text-align:right}
th{color:#9a9a9a;font-weight:normal}
td:first-child,th:first-child,td.l{text-align:left}
.up{color:#ff5555}.down{color:#38e364}
.box{display:inline-block;vertical-align:top;margin-right:36px}
.note{color:#888;font-size:12px}
input,textarea{background:#222;color:#eee;border:1px solid #555;padding:4px;font-size:14px}
button{background:#2d6cdf;color:#fff;border:0;padding:5px 16px;font-size:14px}
)CSS";

// The title is escaped here, but body is inserted as it is, so callers escape each value they put
// into it.
QByteArray page(const QString& title, const QString& body)
{
    return (QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>") + esc(title) +
            QStringLiteral("</title><style>") + QString::fromLatin1(kStyle) + QStringLiteral("</style></head><body>") +
            body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// Every HTML page is sent as UTF-8 with status 200.
Response html(const QString& title, const QString& body) { return Response("text/html; charset=utf-8", page(title, body)); }

Response notFound(const QString& what)
{
    return Response("text/html; charset=utf-8", page(QStringLiteral("未找到"), QStringLiteral("<h1>未找到</h1><p>") +
                                                                              esc(what) + QStringLiteral("</p>")),
                    Response::StatusCode::NotFound);
}

// Turns an integer price into a decimal: 1234 with prec 2 gives 12.34.
double scaled(uint32_t v, int prec) { return v / std::pow(10.0, prec); }

struct Figures {
    double last = 0, close = 0, change = 0, pct = 0;
    QString cls;
};

// Before the first trade, last equals the previous close, so change and pct are 0 instead of a
// fall to zero.
Figures figures(const Market& m, const Security& s)
{
    const Quote& q = m.quote(s.gid);
    Figures f;
    f.close = scaled(s.lastClose, s.prec);
    f.last = q.last ? scaled(q.last, s.prec) : f.close;
    f.change = f.last - f.close;
    // A zero or missing previous close gives 0 percent instead of a division by zero.
    f.pct = f.close > 0 ? f.change / f.close * 100 : 0;
    // The 1e-9 margin keeps rounding noise from colouring an unchanged price; unchanged gets no
    // class.
    f.cls = f.change > 1e-9 ? QStringLiteral("up") : f.change < -1e-9 ? QStringLiteral("down") : QString();
    return f;
}

QString num(double v, int prec) { return QString::number(v, 'f', prec); }

// Linear scan over all securities, matching either the plain code or the full code; the first
// match wins, and null means no such code.
const Security* byCode(const Market& m, const QString& code)
{
    const QByteArray c = code.toLatin1();
    for (const Security& s : m.securities())
        if (s.code == c || s.fullCode() == c) return &s;
    return nullptr;
}

// The industry is an index into plate group 0, and the plate's security gives the industry's name;
// "--" when there is none.
QString industryOf(const Market& m, const Security& s)
{
    if (s.industry < 0) return QStringLiteral("--");
    const Plate* p = m.plateAt(0, s.industry);
    return p ? m.securities()[size_t(p->gid)].name : QStringLiteral("--");
}

// With link set, the name calls openCode, so a page that uses links must also include
// openCodeScript.
QString row(const Market& m, const Security& s, bool link)
{
    const Figures f = figures(m, s);
    const QString code = QString::fromLatin1(s.code);
    const QString name = link ? QStringLiteral("<a href=\"javascript:void(0)\" onclick=\"openCode('%1')\">%2</a>")
                                    .arg(code, esc(s.name))
                              : esc(s.name);
    return QStringLiteral("<tr><td>%1</td><td class=\"l\">%2</td><td class=\"%3\">%4</td><td class=\"%3\">%5%</td></tr>")
        .arg(code, name, f.cls, num(f.last, s.prec), num(f.pct, 2));
}

// A 24-bit bitmap of w x h made by fn(x, y) -> 0xRRGGBB.
template <class F>
QByteArray bitmap(int w, int h, F fn)
{
    // BMP rows are padded to 4 bytes: width 5 gives 15 bytes, padded to 16; width 400 gives 1200,
    // already aligned.
    const int stride = (w * 3 + 3) & ~3;
    // A 14-byte file header and a 40-byte info header come before the pixels.
    const int size = 54 + stride * h;
    QByteArray b(size, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // Header fields: file size at 2, pixel offset at 10, info size at 14, width and height at 18
    // and 22, planes at 26, bits per pixel at 28, image size at 34.
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, uint32_t(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // BMP stores rows bottom-up, so fn is asked for row h-1-y and its y 0 is the top of
            // the picture.
            const uint32_t c = fn(x, h - 1 - y);
            char* p = b.data() + 54 + y * stride + x * 3;
            // Pixels are stored as blue, green, red.
            p[0] = char(c & 0xFF);
            p[1] = char((c >> 8) & 0xFF);
            p[2] = char((c >> 16) & 0xFF);
        }
    return b;
}

// The close dialog's picture: a dark panel with a candle chart.
QByteArray closePicture(const Market& m)
{
    // The chart uses the first index listed in exchange 0; with no index or no bars the picture is
    // only background.
    const std::vector<int>& sh = m.exchange(0);
    const Security* idx = nullptr;
    for (int gid : sh)
        if (m.securities()[size_t(gid)].isIndex()) {
            idx = &m.securities()[size_t(gid)];
            break;
        }
    std::vector<DayBar> bars;
    if (idx)
        if (auto all = m.dayBars(idx->gid); all && !all->empty())
            bars.assign(all->end() - std::min<ptrdiff_t>(40, ptrdiff_t(all->size())), all->end());
    uint32_t lo = ~0u, hi = 0;
    for (const DayBar& d : bars) {
        lo = std::min(lo, d.low);
        hi = std::max(hi, d.high);
    }
    const int w = 400, h = 150;
    // Maps the high of the range to y 20 and the low to y 130: 130 - 110 = 20. A flat range draws
    // at 75. With no bars yOf is never called.
    auto yOf = [&](uint32_t v) { return hi > lo ? 130 - int(double(v - lo) / (hi - lo) * 110) : 75; };
    return bitmap(w, h, [&](int x, int y) -> uint32_t {
        // The background brightens by one step every ten rows.
        const uint32_t bg = 0x101820 + uint32_t(y / 10) * 0x010102;
        // Each candle takes 9 pixels from x 20: x 38 gives bar 2, centred at 20 + 18 + 4 = 42. 40
        // bars end at x 380, inside the 400-pixel width.
        const int i = (x - 20) / 9;
        // The x < 20 test comes first, so a negative bar index is never used.
        if (x < 20 || i >= int(bars.size())) return bg;
        const DayBar& d = bars[size_t(i)];
        const int cx = 20 + i * 9 + 4;
        const bool up = d.close >= d.open;
        const uint32_t c = up ? 0xFF5555 : 0x38E364;
        const int top = yOf(std::max(d.open, d.close)), bottom = yOf(std::min(d.open, d.close));
        // The wick is one pixel wide at the centre and runs from the high to the low.
        if (x == cx && y >= yOf(d.high) && y <= yOf(d.low)) return c;
        // The body is 7 pixels wide and at least 2 high, so a bar with open equal to close still
        // shows.
        if (std::abs(x - cx) <= 3 && y >= top && y <= std::max(bottom, top + 1)) return c;
        return bg;
    });
}

// n picks a title by its remainder, so the titles repeat: kind Report with n 5 gives reports[1].
// Any kind other than Report or Notice gives a news title.
QString itemTitle(const Security& s, const QString& kind, int n)
{
    static const char* const news[] = {"盘中异动，成交放大", "获机构调研", "行业景气度回升", "主力资金净流入", "股价创阶段新高"};
    static const char* const reports[] = {"首次覆盖，给予买入评级", "业绩符合预期", "维持增持评级", "深度报告：成长可期"};
    static const char* const notices[] = {"关于召开股东大会的通知", "年度报告摘要", "董事会决议公告", "回购股份进展公告"};
    if (kind == u"Report") return s.name + QStringLiteral("：") + QString::fromUtf8(reports[n % 4]);
    if (kind == u"Notice") return s.name + QStringLiteral("：") + QString::fromUtf8(notices[n % 4]);
    return s.name + QStringLiteral("：") + QString::fromUtf8(news[n % 5]);
}

// One item of a feed as a page.
Response itemPage(const Market& m, const QUrlQuery& q)
{
    // The page is rebuilt from the query alone: code, kind and n give the same title and date the
    // feed listed.
    const Security* s = byCode(m, q.queryItemValue(QStringLiteral("code")));
    const int n = q.queryItemValue(QStringLiteral("n")).toInt();
    if (!s) return notFound(QStringLiteral("没有这条资讯"));
    const Figures f = figures(m, *s);
    const QString title = itemTitle(*s, q.queryItemValue(QStringLiteral("kind")), n);
    // The date is today minus n days, matching the date feedXml gives item n.
    return html(title, QStringLiteral("<h1>%1</h1><p class=\"note\">%2 · 演示资讯</p><p>%3（%4）最新价 %5，涨跌幅 "
                                      "<span class=\"%6\">%7%</span>，所属行业：%8。</p><p>本文为演示内容，不构成投资建议。</p>")
                           .arg(esc(title), m.today().addDays(-n).toString(Qt::ISODate), esc(s->name),
                                QString::fromLatin1(s->code), num(f.last, s->prec), f.cls, num(f.pct, 2),
                                esc(industryOf(m, *s))));
}

QString openCodeScript()
{
    // Opens the code only when the host has injected a Chrome object; in a plain browser the click
    // does nothing.
    return QStringLiteral(
        "<script>function openCode(c){if(window.Chrome){Chrome.mGotoTrend(c);}}</script>");
}

}  // namespace

// Routes are registered once here, before listen binds a port.
DemoWeb::DemoWeb(const Market& market, AccountStore* accounts, QString salt, QObject* parent)
    : QObject(parent), market_(market), accounts_(accounts), salt_(std::move(salt)), http_(std::make_unique<QHttpServer>())
{
    routes();
}

DemoWeb::~DemoWeb() = default;

bool DemoWeb::listen(const QHostAddress& address, quint16 port, QString* error)
{
    // QHttpServer::listen returns the bound port or 0; a requested port 0 leaves the choice to the
    // system, and port_ holds the actual port.
    port_ = quint16(http_->listen(address, port));
    if (!port_ && error) *error = QStringLiteral("web side: cannot listen on %1:%2").arg(address.toString()).arg(port);
    return port_ != 0;
}

QString DemoWeb::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Turns an auth token into a user name, or an empty string. The token is Base64 of "user:digest",
// the same form the QQ login page hands out. A cached token is answered without a new login.
QString DemoWeb::tokenUser(const QString& token)
{
    if (token.isEmpty() || !accounts_) return {};
    if (auto it = tokens_.constFind(token); it != tokens_.constEnd()) return *it;
    QByteArray b64 = QUrl::fromPercentEncoding(token.toLatin1()).toLatin1();
    b64.replace('+', ' ');   // a form-encoded space never occurs in Base64
    b64 = b64.simplified().replace(" ", "");
    // Invalid Base64 aborts the decoding instead of yielding partial bytes.
    const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    const QString text = QString::fromUtf8(*decoded);
    const qsizetype colon = text.indexOf(u':');
    // The user part must be at least one character long.
    if (colon <= 0) return {};
    const QString user = text.left(colon), digest = text.mid(colon + 1);
    // Checked as a login, so that guessing through tokens meets the same limits.
    int64_t rights = 0;
    if (!AccountStore::validUserName(user) || !AccountStore::validDigest(digest) ||
        accounts_->login(user, digest, &rights) != 0)
        return {};
    // Only accepted tokens are cached; once the map exceeds 1000 entries it is emptied whole, not
    // trimmed.
    if (tokens_.size() > 1000) tokens_.clear();
    tokens_.insert(token, user);
    return user;
}

QByteArray DemoWeb::feedXml(const Security& s, const QString& type) const
{
    static const char* const sources[] = {"演示财经", "演示证券研究所", "交易所公告", "演示快讯"};
    // Every thirteenth gid gets 55 items, others 8 to 16: gid 26 gives 55, gid 10 gives 8 + 1 = 9.
    const int n = s.gid % 13 == 0 ? 55 : 8 + s.gid % 9;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><result><list type=\"%1\">").arg(type);
    for (int i = 0; i < n; ++i) {
        // Item links are absolute, built from base(), and carry code, kind and n for itemPage.
        QUrl item(base() + QStringLiteral("/news/item"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("code"), QString::fromLatin1(s.fullCode()));
        q.addQueryItem(QStringLiteral("kind"), type);
        q.addQueryItem(QStringLiteral("n"), QString::number(i));
        item.setQuery(q);
        // Title and URL are escaped for use inside attribute values; the source rotates with gid
        // plus item index.
        xml += QStringLiteral("<item date=\"%1\" title=\"%2\" url=\"%3\" srcname=\"%4\"/>")
                   .arg(market_.today().addDays(-i).toString(Qt::ISODate), itemTitle(s, type, i).toHtmlEscaped(),
                        item.toString(QUrl::FullyEncoded).toHtmlEscaped(), QString::fromUtf8(sources[(s.gid + i) % 4]));
    }
    xml += QStringLiteral("</list></result></root>");
    return xml.toUtf8();
}

QByteArray DemoWeb::forumJson(const QString& code) const
{
    // A fixed, unterminated JSON text for one special code, so clients meet broken input.
    if (code == malformedForumCode()) return QByteArrayLiteral("[{\"Views\":\"12\",\"Title\":\"未写完");
    const Security* s = byCode(market_, code);
    // Indexes and every seventh stock have no threads.
    if (!s || s->isIndex() || s->gid % 7 == 3) return QByteArrayLiteral("[]");
    static const char* const topics[] = {"今天放量了，明天怎么走？", "说说对后市的看法", "年报出来了，大家怎么看",
                                         "主力在吸筹吗", "这个位置能不能上车", "技术面分析：均线多头排列",
                                         "长期持有的理由", "回调到位了吗", "分红方案讨论", "换手率变化说明什么"};
    static const char* const posters[] = {"价值投资者", "短线快手", "老股民", "量化小白", "趋势交易", "研究员甲"};
    QJsonArray out;
    // Each stock gets 6 to 14 threads, all derived from gid and the thread index.
    const int n = 6 + int(s->gid % 9);
    for (int i = 0; i < n; ++i) {
        // k drives every field: gid 1, thread 0 gives k 31, so 81 views, 31 replies, topic 1 and
        // poster 1.
        const uint32_t k = uint32_t(s->gid * 31 + i * 17);
        QJsonObject o;
        o.insert(QStringLiteral("Views"), QString::number(50 + k % 2000));
        o.insert(QStringLiteral("Replies"), QString::number(k % 60));
        o.insert(QStringLiteral("Title"), s->name + QStringLiteral("：") + QString::fromUtf8(topics[k % 10]));
        o.insert(QStringLiteral("Poster"), QString::fromUtf8(posters[k % 6]));
        // Start dates step one day back every three threads.
        const QDate day = market_.today().addDays(-(i / 3));
        o.insert(QStringLiteral("ExStartPostTime"), day.toString(QStringLiteral("MM-dd ")) +
                                                        QStringLiteral("%1:%2").arg(9 + i % 6).arg((k % 60), 2, 10, QLatin1Char('0')));
        o.insert(QStringLiteral("ExLastPostTime"), market_.today().toString(QStringLiteral("MM-dd ")) +
                                                       QStringLiteral("%1:%2").arg(10 + i % 5).arg((k * 7) % 60, 2, 10, QLatin1Char('0')));
        o.insert(QStringLiteral("Fid"), QString::number(100 + s->gid % 50));
        o.insert(QStringLiteral("Tid"), QString::number(s->gid * 100 + i));
        out.append(o);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QByteArray DemoWeb::curMine(const QString& market) const
{
    // Every line carries today's date, in the same yyyyMMdd form the mine route checks.
    const QByteArray day = market_.today().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    QByteArray out;
    for (const Security& s : market_.securities()) {
        // The market is matched against the first two characters of the full code.
        if (s.fullCode().left(2) != market.toLatin1()) continue;
        // One line per marker: day, code, type, id and title, comma-separated and ending in a
        // newline.
        for (const TMINE_RECORD& mk : market_.markers(s.gid, true))
            out += day + ',' + s.code + ',' + QByteArray::number(mk.m_type) + ',' + mk.m_id.toUtf8() + ',' +
                   mk.m_title.toUtf8() + '\n';
    }
    return out;
}

// Every feed answer, a not-found one included, is counted and delayed by the fault setting when
// one is set.
void DemoWeb::answerFeed(QHttpServerResponse&& response, QHttpServerResponder&& responder)
{
    ++feedRequests_;
    answerLater(std::move(response), std::move(responder), faults_ ? faults_->feedDelayMs : 0);
}

void DemoWeb::answerLater(QHttpServerResponse&& response, QHttpServerResponder&& responder, int delay)
{
    // No delay writes the answer at once.
    if (delay <= 0) return response.write(std::move(responder));
    // Held back: written later only while the client's connection is still
    // up (a client that gave up has closed it, and the server frees the
    // connection together with the request the responder refers to).
    QPointer<QTcpSocket> socket = responder.socket();
    // The response and responder move into a shared pair that the timer's lambda keeps until it
    // runs.
    auto held = std::make_shared<std::pair<QHttpServerResponse, QHttpServerResponder>>(std::move(response), std::move(responder));
    // The timer is tied to this object, so answers still held when DemoWeb is destroyed are never
    // written.
    QTimer::singleShot(delay, this, [socket, held] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) held->first.write(std::move(held->second));
    });
}

void DemoWeb::routes()
{
    QHttpServer& h = *http_;
    // m refers to market_ and is captured by reference, so the routes use the live market for as
    // long as DemoWeb exists.
    const Market& m = market_;

    // --- home --------------------------------------------------------------
    h.route("/home", [this, &m](const QHttpServerRequest& req) {
        // The auth token is taken still percent-encoded, as tokenUser decodes it itself; an empty
        // or unknown token means a guest.
        const QString user = tokenUser(req.query().queryItemValue(QStringLiteral("auth"), QUrl::FullyEncoded));
        QString idx, gainers, losers;
        std::vector<const Security*> stocks;
        int shown = 0;
        for (const Security& s : m.securities()) {
            // The first six indexes in securities order fill the index table; type 1 securities
            // are ranked.
            if (s.isIndex() && shown < 6) {
                idx += row(m, s, true);
                ++shown;
            } else if (s.type == 1) {
                stocks.push_back(&s);
            }
        }
        // Ranked by percent change, highest first, with gid breaking ties so the order is the same
        // on every request.
        std::sort(stocks.begin(), stocks.end(), [&](const Security* a, const Security* b) {
            const double pa = figures(m, *a).pct, pb = figures(m, *b).pct;
            return pa != pb ? pa > pb : a->gid < b->gid;
        });
        for (size_t i = 0; i < std::min<size_t>(10, stocks.size()); ++i) gainers += row(m, *stocks[i], true);
        // Losers are taken from the end, so the weakest stock comes first.
        for (size_t i = 0; i < std::min<size_t>(10, stocks.size()); ++i)
            losers += row(m, *stocks[stocks.size() - 1 - i], true);
        const QString head = QStringLiteral("<tr><th>代码</th><th>名称</th><th>最新</th><th>涨幅</th></tr>");
        QString body = QStringLiteral("<h1>Velmora 首页</h1><p>%1　交易日 %2</p>")
                           .arg(user.isEmpty() ? QStringLiteral("游客您好，登录后可使用用户中心。")
                                               : QStringLiteral("欢迎您，") + esc(user) + QStringLiteral("！"),
                                m.today().toString(QStringLiteral("yyyy年M月d日")));
        body += QStringLiteral("<div class=\"box\"><h2>主要指数</h2><table>") + head + idx + QStringLiteral("</table></div>");
        body += QStringLiteral("<div class=\"box\"><h2>涨幅榜</h2><table>") + head + gainers + QStringLiteral("</table></div>");
        body += QStringLiteral("<div class=\"box\"><h2>跌幅榜</h2><table>") + head + losers + QStringLiteral("</table></div>");
        body += QStringLiteral("<h2>今日要闻</h2><ul>");
        for (int i = 1; i <= 5; ++i)
            body += QStringLiteral("<li><a href=\"/info/article?id=%1\" target=\"_blank\">%2</a></li>")
                        .arg(i)
                        .arg(QStringLiteral("市场观察第%1期：").arg(i) + esc(stocks.empty() ? QString() : stocks[size_t(i)]->name) +
                             QStringLiteral("领涨，成交活跃"));
        body += QStringLiteral("<li><a href=\"/info/video?id=1&pagetype=video\" target=\"_blank\">视频：收评直播回放</a></li></ul>");
        body += QStringLiteral("<p class=\"note\">点击名称打开分时走势。</p>") + openCodeScript();
        return html(QStringLiteral("Velmora 首页"), body);
    });

    // --- close dialog's picture list and picture ---------------------------
    h.route("/close", [this]() {
        QJsonArray a;
        QJsonObject o;
        // Both URLs are absolute and point back at this server.
        o.insert(QStringLiteral("ImageUrl"), base() + QStringLiteral("/img/close.bmp"));
        o.insert(QStringLiteral("Url"), base() + QStringLiteral("/info/article?id=1"));
        a.append(o);
        return Response("application/json", QJsonDocument(a).toJson(QJsonDocument::Compact));
    });
    // The picture is rebuilt on every request from the current day bars.
    h.route("/img/close.bmp", [&m]() { return Response("image/bmp", closePicture(m)); });

    // --- help --------------------------------------------------------------
    h.route("/help/quickkey", []() {
        static const char* const keys[][2] = {
            {"F1 / 01", "成交明细"},  {"F3 / 03", "上证指数"},      {"F4 / 04", "深证成指"},
            {"F5 / 05", "分时/K线切换"}, {"F6 / 06", "自选股"},      {"F10 / 10", "个股资料"},
            {"F12", "委托交易"},      {"Ctrl+2", "画线工具"},        {"Ctrl+T", "条件选股"},
            {"Alt+1…8", "多日分时"},  {"Page Up / Page Down", "上一只/下一只"}, {"Esc", "关闭页面"}};
        QString t = QStringLiteral("<h1>快捷键</h1><table><tr><th>按键</th><th>功能</th></tr>");
        for (const auto& k : keys)
            t += QStringLiteral("<tr><td>%1</td><td class=\"l\">%2</td></tr>").arg(QString::fromUtf8(k[0]), QString::fromUtf8(k[1]));
        t += QStringLiteral("</table><p class=\"note\">输入代码或拼音首字母可打开键盘精灵。</p>");
        return html(QStringLiteral("快捷键"), t);
    });
    h.route("/help/index", []() {
        return html(QStringLiteral("帮助说明"),
                    QStringLiteral("<h1>帮助说明</h1><h2>行情</h2><p>在左侧选择市场，双击股票进入分时走势，按 F5 切换到 K 线。</p>"
                                   "<h2>自选股</h2><p>在列表中右键选择“加入自选股”，或按 Insert 键。</p>"
                                   "<h2>个股资料</h2><p>在分时或 K 线页面按 F10 查看公司资料，回车返回 K 线。</p>"
                                   "<h2>账户</h2><p>登录后可在“用户中心”查看消息与留言。</p>"));
    });
    h.route("/help/product", []() {
        return html(QStringLiteral("产品介绍"),
                    QStringLiteral("<h1>产品介绍</h1><p>Velmora 是面向沪深市场的行情分析终端：报价列表、分时与 K 线图、"
                                   "技术指标、自选股、预警、条件选股、模拟交易与资讯。</p>"));
    });

    // --- third-party login ------------------------------------------------
    auto loginForm = [](const QString& message) {
        // The message is escaped and shown in the up colour only when there is one.
        return html(QStringLiteral("QQ登录"),
                    QStringLiteral("<h1>QQ登录</h1><p class=\"note\">演示：使用本机演示服务器的账号登录。</p>%1"
                                   "<form method=\"post\" action=\"/qqlogin\"><p>账号 <input name=\"user\" id=\"user\"></p>"
                                   "<p>密码 <input name=\"password\" id=\"password\" type=\"password\"></p>"
                                   "<p><button type=\"submit\" id=\"go\">授权并登录</button></p></form>")
                        .arg(message.isEmpty() ? QString() : QStringLiteral("<p class=\"up\">") + esc(message) + QStringLiteral("</p>")));
    };
    h.route("/qqlogin", QHttpServerRequest::Method::Get, [loginForm]() { return loginForm(QString()); });
    h.route("/qqlogin", QHttpServerRequest::Method::Post, [this, loginForm](const QHttpServerRequest& req) {
        // QUrlQuery does not read '+' as a space, so form-encoded spaces are replaced before
        // parsing.
        const QUrlQuery form(QString::fromUtf8(req.body()).replace(u'+', u' '));
        const QString user = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded).trimmed();
        const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        // The password is turned into the same salted digest that accounts store, then checked as
        // a login from the caller's address.
        const QString digest = wire::passwordDigest(password, salt_);
        int64_t rights = 0;
        if (!accounts_ || user.isEmpty() ||
            accounts_->login(user, digest, &rights, req.remoteAddress().toString()) != 0)
            return loginForm(QStringLiteral("账号或密码错误。"));
        // On success the page carries Base64 of "user:digest" in a comment, the token form
        // tokenUser accepts.
        const QByteArray cred = (user + u':' + digest).toUtf8().toBase64();
        return html(QStringLiteral("登录成功"), QStringLiteral("<h1>succeed!</h1><p>正在登录…</p><!-- Authorization: Basic ") +
                                                   QString::fromLatin1(cred) + QStringLiteral(" -->"));
    });

    // --- user centre -------------------------------------------------------
    auto userPage = [this](const QHttpServerRequest& req, const QString& which) {
        // Without a valid token the user centre answers 403 with a short page.
        const QString user = tokenUser(req.query().queryItemValue(QStringLiteral("auth"), QUrl::FullyEncoded));
        if (user.isEmpty())
            return Response("text/html; charset=utf-8",
                            page(QStringLiteral("用户中心"), QStringLiteral("<h1>用户中心</h1><p>请先登录。</p>")),
                            Response::StatusCode::Forbidden);
        // The links are relative, so they stay under /user/ and pass the same raw token on to the
        // other pages.
        QString body = QStringLiteral("<h1>用户中心</h1><p>账号：%1</p><p><a href=\"index.php?auth=%2\">我的信息</a>　"
                                      "<a href=\"feedback.php?auth=%2\">留言反馈</a>　<a href=\"message.php?auth=%2\">消息</a></p>")
                           .arg(esc(user), req.query().queryItemValue(QStringLiteral("auth"), QUrl::FullyEncoded).toHtmlEscaped());
        // which picks the section; any other value shows the personal information.
        if (which == u"feedback")
            body += QStringLiteral("<h2>留言反馈</h2><p><textarea id=\"text\" rows=\"6\" cols=\"60\"></textarea></p>"
                                   "<p><button>提交</button></p>");
        else if (which == u"message")
            body += QStringLiteral("<h2>消息</h2><ul><li>欢迎使用 Velmora。</li><li>模拟交易大赛即将开始。</li></ul>");
        else
            body += QStringLiteral("<h2>我的信息</h2><table><tr><td>用户名</td><td class=\"l\">%1</td></tr>"
                                   "<tr><td>会员等级</td><td class=\"l\">普通会员</td></tr></table>")
                        .arg(esc(user));
        return html(QStringLiteral("用户中心"), body);
    };
    h.route("/user/index.php", [userPage](const QHttpServerRequest& r) { return userPage(r, QStringLiteral("index")); });
    h.route("/user/feedback.php", [userPage](const QHttpServerRequest& r) { return userPage(r, QStringLiteral("feedback")); });
    h.route("/user/message.php", [userPage](const QHttpServerRequest& r) { return userPage(r, QStringLiteral("message")); });

    // --- information pages -------------------------------------------------
    h.route("/info/<arg>", [&m](const QString& kind, const QHttpServerRequest& req) {
        static const QHash<QString, QString> titles{{QStringLiteral("finance"), QStringLiteral("财经要闻")},
                                                    {QStringLiteral("notice"), QStringLiteral("公司公告")},
                                                    {QStringLiteral("report"), QStringLiteral("研究报告")},
                                                    {QStringLiteral("live"), QStringLiteral("市场直播")}};
        const QString id = req.query().queryItemValue(QStringLiteral("id"));
        if (kind == u"article" || kind == u"video") {
            // The id is clamped to 1 to 99, so a missing or bad id shows article 1.
            const int n = std::clamp(id.toInt(), 1, 99);
            // The security is picked by id: id 2 with 1000 securities gives (2 * 37) % 1000 = 74.
            const Security& s = m.securities()[size_t((n * 37) % int(m.securities().size()))];
            const Figures f = figures(m, s);
            const QString title = kind == u"video" ? QStringLiteral("收评直播回放 第%1期").arg(n)
                                                   : QStringLiteral("市场观察第%1期：%2表现").arg(n).arg(s.name);
            return html(title, QStringLiteral("<h1>%1</h1><p>%2（%3）最新价 %4，涨跌幅 <span class=\"%5\">%6%</span>。"
                                              "所属行业：%7。</p><p>本文为演示内容。</p>")
                                   .arg(esc(title), esc(s.name), QString::fromLatin1(s.code), num(f.last, s.prec), f.cls,
                                        num(f.pct, 2), esc(industryOf(m, s))));
        }
        // Unknown kinds are answered with 404.
        if (!titles.contains(kind)) return notFound(kind);
        QString body = QStringLiteral("<h1>%1</h1><ul>").arg(titles.value(kind));
        for (int i = 1; i <= 12; ++i) {
            // The kind's length shifts the picks, so each list names different securities.
            const Security& s = m.securities()[size_t((i * 37 + kind.size() * 11) % int(m.securities().size()))];
            body += QStringLiteral("<li><a href=\"/info/article?id=%1\" target=\"_blank\">%2</a> <span class=\"note\">%3</span></li>")
                        .arg(i)
                        .arg(titles.value(kind) + QStringLiteral("：") + esc(s.name) + QStringLiteral("最新动态"))
                        .arg(m.today().toString(Qt::ISODate));
        }
        body += QStringLiteral("</ul>");
        return html(titles.value(kind), body);
    });

    // --- F10 ----------------------------------------------------------------
    auto f10 = [&m](const QString& file, const QString& family) {
        QString code = file;
        // "600000.html" and "600000" find the same security.
        if (code.endsWith(QStringLiteral(".html"))) code.chop(5);
        const Security* s = byCode(m, code);
        if (!s) return notFound(QStringLiteral("没有代码 ") + code);
        const Figures f = figures(m, *s);
        // Shares times volUnit, shown in units of 1e8: 2,000,000 shares at volUnit 100 give 2.00.
        const double total = double(s->totalShares) * s->volUnit / 1e8, floating = double(s->floatShares) * s->volUnit / 1e8;
        QString body = QStringLiteral("<h1>%1 %2</h1><p class=\"note\">%3 · 交易日 %4</p>")
                           .arg(esc(s->name), QString::fromLatin1(s->code), family, m.today().toString(Qt::ISODate));
        body += QStringLiteral("<h2>最新行情</h2><table><tr><th>最新价</th><th>涨跌</th><th>涨跌幅</th><th>昨收</th></tr>"
                               "<tr><td class=\"%1\">%2</td><td class=\"%1\">%3</td><td class=\"%1\">%4%</td><td>%5</td></tr></table>")
                    .arg(f.cls, num(f.last, s->prec), num(f.change, s->prec), num(f.pct, 2), num(f.close, s->prec));
        body += QStringLiteral("<h2>公司概况</h2><table><tr><td>所属行业</td><td class=\"l\">%1</td></tr>"
                               "<tr><td>总股本</td><td class=\"l\">%2 亿股</td></tr><tr><td>流通股本</td><td class=\"l\">%3 亿股</td></tr>"
                               "<tr><td>涨跌幅限制</td><td class=\"l\">%4</td></tr></table>")
                    .arg(esc(industryOf(m, *s)), num(total, 2), num(floating, 2),
                         s->limitPct > 0 ? num(s->limitPct * 100, 0) + u'%' : QStringLiteral("无"));
        body += QStringLiteral("<p class=\"note\">资料为演示内容，回车返回 K 线。</p>");
        return html(s->name + QStringLiteral(" 个股资料"), body);
    };
    h.route("/f10/stock/<arg>", [f10](const QString& f) { return f10(f, QStringLiteral("股票")); });
    h.route("/f10/fund/<arg>", [f10](const QString& f) { return f10(f, QStringLiteral("基金")); });
    h.route("/f10/bond/<arg>", [f10](const QString& f) { return f10(f, QStringLiteral("债券")); });
    // The two leading path parts are only shown as the family text.
    h.route("/f10/market/<arg>/<arg>/<arg>", [f10](const QString& mk, const QString& kind, const QString& f) {
        return f10(f, mk + u'/' + kind);
    });
    h.route("/f10/index", [&m]() {
        QString rows;
        int n = 0;
        for (const Security& s : m.securities())
            if (s.isIndex() && n++ < 12) rows += row(m, s, false);
        return html(QStringLiteral("指数资料"), QStringLiteral("<h1>指数资料</h1><table><tr><th>代码</th><th>名称</th><th>最新</th><th>涨幅</th></tr>") +
                                                 rows + QStringLiteral("</table>"));
    });

    // --- forum --------------------------------------------------------------
    h.route("/qlmbbsiface/GetThemesByStockCode.aspx", [this](const QHttpServerRequest& req) {
        return Response("application/json; charset=utf-8", forumJson(req.query().queryItemValue(QStringLiteral("code"))));
    });
    h.route("/softbackpost.html", [&m](const QHttpServerRequest& req) {
        const QUrlQuery q = req.query();
        const Security* s = byCode(m, q.queryItemValue(QStringLiteral("code")));
        // userno is percent-decoded once more after the query decoding, so a name encoded twice
        // still shows as text.
        const QString user = q.queryItemValue(QStringLiteral("userno"), QUrl::FullyDecoded);
        return html(QStringLiteral("帖子"), QStringLiteral("<h1>%1 股吧</h1><p>帖子 %2</p><p>楼主观点：短期震荡，注意仓位。</p>"
                                                         "<p class=\"note\">当前用户：%3</p><p><textarea rows=\"4\" cols=\"60\"></textarea></p>"
                                                         "<p><button>回复</button></p>")
                                                .arg(s ? esc(s->name) : QStringLiteral("--"),
                                                     esc(q.queryItemValue(QStringLiteral("tid"))),
                                                     esc(QUrl::fromPercentEncoding(user.toUtf8()))));
    });
    h.route("/softpubthemem2.html", [&m](const QHttpServerRequest& req) {
        const Security* s = byCode(m, req.query().queryItemValue(QStringLiteral("code")));
        return html(QStringLiteral("股吧发表新主题"),
                    QStringLiteral("<h1>%1 股吧 · 发表新主题</h1><p>标题 <input size=\"50\"></p>"
                                   "<p><textarea rows=\"8\" cols=\"60\"></textarea></p><p><button>发表</button></p>")
                        .arg(s ? esc(s->name) : QStringLiteral("--")));
    });
    h.route("/index.aspx", []() {
        return html(QStringLiteral("股吧"), QStringLiteral("<h1>股吧</h1><p>热门讨论与个股论坛（演示）。</p>"));
    });

    // --- news feeds ------------------------------------------------------------
    // Per security: News.xml, Report.xml, Notice.xml. Every eleventh security
    // has no content yet; every thirteenth has more than 40 items.
    h.route("/news/stock/<arg>/<arg>", [this, &m](const QString& full, const QString& file, QHttpServerResponder&& responder) {
        const Security* s = byCode(m, full);
        static const QHash<QString, QString> types{{QStringLiteral("News.xml"), QStringLiteral("News")},
                                                   {QStringLiteral("Report.xml"), QStringLiteral("Report")},
                                                   {QStringLiteral("Notice.xml"), QStringLiteral("Notice")}};
        // Not-found answers also pass through answerFeed, so they are counted and delayed like
        // feeds.
        if (!s || !types.contains(file)) return answerFeed(notFound(full + u'/' + file), std::move(responder));
        // Every eleventh security answers 200 with an HTML notice instead of XML.
        if (s->gid % 11 == 4)
            return answerFeed(Response("text/html; charset=utf-8",
                                       QStringLiteral("<html><body>对不起，您查看的资料正在完善中...</body></html>").toUtf8()),
                              std::move(responder));
        answerFeed(Response("text/xml; charset=utf-8", feedXml(*s, types.value(file))), std::move(responder));
    });
    h.route("/news/list", [this, &m](const QHttpServerRequest& req, QHttpServerResponder&& responder) {
        const QString kind = req.query().queryItemValue(QStringLiteral("kind"));
        const Security* first = nullptr;
        for (const Security& s : m.securities())
            if (s.type == 1 && (s.gid + kind.size()) % 17 == 0) {
                first = &s;
                break;
            }
        answerFeed(Response("text/xml; charset=utf-8", first ? feedXml(*first, QStringLiteral("News")) : QByteArray("<root/>")),
                   std::move(responder));
    });
    // The information service's mines of the day, and their reading page
    // (the item named in "url" by its details path).
    h.route("/mine/current/HDRoot/xxdlNews/Current/<arg>/<arg>/CurMine.ind", [this](const QString& market, const QString& day) {
        // Only today's date and the SH and SZ markets have a list.
        if (day != market_.today().toString(QStringLiteral("yyyyMMdd")) || (market != u"SH" && market != u"SZ"))
            return notFound(market + u'/' + day);
        return Response("text/plain; charset=utf-8", curMine(market));
    });
    h.route("/PopNewsForClient.html", [&m](const QHttpServerRequest& req) {
        const QString path = req.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        // The id is the last backslash-separated part up to its first dot: "a\b\123.htm" gives
        // "123".
        const QString id = path.section(u'\\', -1).section(u'.', 0, 0);
        // Searches every security's markers; the first marker with that id is shown.
        for (const Security& s : m.securities())
            for (const TMINE_RECORD& mk : m.markers(s.gid, true))
                if (mk.m_id == id)
                    return html(mk.m_title, QStringLiteral("<h1>%1</h1><p class=\"note\">%2 · 信息地雷（演示）</p>")
                                                .arg(esc(mk.m_title), m.today().toString(Qt::ISODate)));
        return notFound(QStringLiteral("没有这条资讯"));
    });
    h.route("/news/item", [&m](const QHttpServerRequest& req) { return itemPage(m, req.query()); });
    // The reading page: the item named by "url" when it is one of ours.
    h.route("/news/pop", [&m](const QHttpServerRequest& req) {
        const QUrl item(req.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
        // Only the path of the given URL is compared, so any host or scheme with path /news/item
        // is read.
        if (item.path() != u"/news/item") return notFound(QStringLiteral("无法显示该资讯"));
        return itemPage(m, QUrlQuery(item));
    });

    // --- stock plan, script extension test, download -----------------------
    h.route("/soft/predict.html", [&m]() {
        QString rows;
        int n = 0;
        for (const Security& s : m.securities())
            if (s.type == 1 && s.gid % 97 == 5 && n++ < 8) rows += row(m, s, true);
        return html(QStringLiteral("猜涨跌"), QStringLiteral("<h1>猜涨跌</h1><p>选择你看好的股票，收盘后揭晓结果。</p><table>"
                                                          "<tr><th>代码</th><th>名称</th><th>最新</th><th>涨幅</th></tr>") +
                                                rows + QStringLiteral("</table>") + openCodeScript());
    });
    h.route("/test/chrome", []() {
        return html(QStringLiteral("扩展测试"),
                    QStringLiteral("<h1>扩展测试</h1><p>auth: <span id=\"auth\">?</span></p><p>user: <span id=\"user\">?</span></p>"
                                   "<p><input id=\"box\"></p><script>function fill(){"
                                   "document.getElementById('auth').textContent=Chrome.mGetAuth();"
                                   "document.getElementById('user').textContent=Chrome.mGetUserName();}"
                                   // The extension may be up before this script runs.
                                   "if(window.Chrome)fill();else document.addEventListener('chromeready',fill);</script>"));
    });
    // --- the brokers' trading programs (catalogue: Tradeconfig.xml) ---------
    h.route("/trade/<arg>/<arg>", [this](const QString& dir, const QString& file, QHttpServerResponder&& responder) {
        // Every archive request is counted, including ones for unknown names.
        ++archiveRequests_;
        const QString url = dir + u'/' + file;
        // Test archives are found only while testArchives_ is set.
        const QByteArray zip = brokerArchive(url, testArchives_);
        // Not-found answers are written at once, without answerLater.
        if (zip.isEmpty()) return notFound(url).write(std::move(responder));
        // Held back for a minute: long enough for a test to cancel it.
        answerLater(Response("application/zip", zip), std::move(responder), url == heldBrokerArchive() ? 60000 : 0);
    });
    h.route("/download/report", []() {
        Response r("application/octet-stream", QByteArrayLiteral("Velmora demo report\n"));
        // The suggested file name includes directory parts and is sent as it stands.
        r.setHeader("Content-Disposition", "attachment; filename=\"../../.config/report.txt\"");
        return r;
    });
}

}  // namespace demo
