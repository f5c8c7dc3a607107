// The rules of the news and information feeds that need no window: the
// feed address and the reading link of a security, the feed's XML, the
// short-term movement texts, the information-mine file and the fund-flow
// sums of a security's day statistics.
#pragma once

#include "model/CommodityRecords.h"
#include "model/CommodityTypes.h"
#include "net/ConfigDocs.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace news {

// Tabs of the information strip.
enum TMarketInfoTab { mitInfo, mitGB, mitPlate, mitReport, mitNotice, mitMNCG, mitZJ, kMarketInfoTabs };

struct TNewsTitle {
    QString strDate;
    QString strTitle;
    QString strUrl;
    QString strSrcName;
    bool operator==(const TNewsTitle&) const = default;
};

// The security a feed is for.
struct TFeedSecurity {
    TCommodityType type = ctSTOCK;
    QString market;       // the two market letters
    QString fullCode;     // market letters + code
    QString name;
};

// The address of the news (tab 0), report (3) or notice (4) list.
QString FeedAddress(const TWebAddresses& a, const TFeedSecurity& s, int tab);
// The kind parameter of a reading link ("&ntype=News" ...), empty when none fits.
QString FeedLinkKind(const TFeedSecurity& s, int tab);
// The reading link of an item: the pop-up page with the item's address as
// one encoded query value ("&", "#", "?" and non-ASCII stay inside it).
QString ReadingLink(const QString& popRoot, const QString& itemUrl, const QString& kind);

// The answer saying there is no content yet.
bool SaysNoContent(const QString& answer);
// The titles of a feed answer by tab (0 news, 3 reports, 4 notices): each
// "list" child of "result" goes to the tab of its "type" ("News", "Notice",
// "Report"; another type keeps the previous tab, news at first). Dates keep
// their characters from the sixth on. Nothing for malformed XML, no
// "result" or no items. `tabs` says which tabs the answer filled.
struct TFeedTitles {
    std::array<QList<TNewsTitle>, kMarketInfoTabs> byTab;
    std::array<bool, kMarketInfoTabs> tabs{};
};
std::optional<TFeedTitles> ParseFeed(const QByteArray& xml);
constexpr int kMaxNewsRows = 40;

// A short-term movement: its kind's text, the value as shown and its colour
// (red or green; invalid for kinds beyond 13).
struct TShortNoticeText {
    QString kind;
    QString value;
    QColor color;
};
TShortNoticeText ShortNoticeText(uint8_t kind, int32_t value);

// Lines of an information-mine file ("CurMine.ind"): date, code, kind, id,
// title after blanks are removed; lines with fewer fields are skipped.
struct TMineLine {
    QString fullCode;     // market letters + code
    QString kind;
    QString id;           // the reading address of the item
    QString title;
};
QList<TMineLine> ParseMines(const QByteArray& text, const QString& market, const QString& day, const QString& webRoot);
// Appends a mine of the information service to a security's current
// markers (kind mtSimple) unless one with the same reading address or the
// same title is there already (the quote server's marker of the same item);
// true when appended.
bool MergeMine(TInfoMines& into, const TMineLine& line);

// Fund flow of a security: today's statistic plus, for the 5/15/30-day
// tabs, statistic 1/2/3 (a missing one adds nothing). Amounts in 万元.
struct TFundFlow {
    double mainIn = 0, mainOut = 0, net = 0;
    std::array<double, 4> orders{};     // super-large, large, medium, small (net)
    std::array<int, 4> buyShares{};     // per cent of the total amount
    std::array<int, 4> sellShares{};
};
TFundFlow FundFlow(const TSTKDayStat* today, const TSTKDayStat* period);

}  // namespace news
