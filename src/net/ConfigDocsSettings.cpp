// The typed read/write pairs of the view settings in custom.xml: each pair
// is the one place that knows its element's names, defaults and validation.
#include "net/ConfigDocs.h"

#include "model/KLinePeriod.h"
#include "model/ConfigDocsXml.h"

#include <algorithm>

using namespace cfgxml;

namespace {

// Element and attribute names of custom.xml; each reader and its writer use the same constant, so
// a name changed here changes both sides together.
const QString kUI = QStringLiteral("UI");
const QString kPKWidth = QStringLiteral("PKWidth");
const QString kNewsHeight = QStringLiteral("NewsHeight");

const QString kZS = QStringLiteral("ZS");
const QString kDay = QStringLiteral("Day");
const QString kCoordProperty = QStringLiteral("CoordProperty");
const QString kAuction = QStringLiteral("Auction");
const QString kAuctionStart = QStringLiteral("AuctionStart");
const QString kAuctionEnd = QStringLiteral("AuctionEnd");

const QString kAS = QStringLiteral("AS");
const QString kKlineType = QStringLiteral("KlineType");
const QString kCQTag = QStringLiteral("CQTag");
const QString kIsHideInd = QStringLiteral("IsHideInd");
const QString kGraph = QStringLiteral("Graph");
const QString kVisible = QStringLiteral("Visible");
const QString kInd = QStringLiteral("Ind");
const QString kType = QStringLiteral("Type");
const QString kName = QStringLiteral("Name");

const QString kOverly = QStringLiteral("Overly");
const QString kIsOverly = QStringLiteral("IsOverly");
const QString kSlot = QStringLiteral("Slot");
const QString kActive = QStringLiteral("Active");
const QString kExc = QStringLiteral("Exc");
const QString kID = QStringLiteral("ID");

// Pane children handled under "AS" and slot children under "Overly"; these counts bound the loops
// that index the three-element arrays of TASSettings and TOverlySettings.
constexpr int kPanes = 3;
constexpr int kOverlySlots = 3;

// An hhmm time as the ZS reader accepts it: 915 passes (15 < 60), 960 fails on its minutes, and 0
// and 2400 fail on range. The reader's default of -1 for an absent attribute also fails.
bool validHhmm(int t) { return t > 0 && t < 2400 && t % 100 < 60; }

}  // namespace

// --- "UI" ---------------------------------------------------------------------------------

TPanelWidthSettings TConfigDocs::mReadPanelWidth() const
{
    // Starts from the struct defaults, so an absent "UI" element, an absent "PKWidth" or a value
    // that is not a number leaves kDefault. Zero and negatives are ignored as well: 500 becomes
    // kMax (399), and 120 stays 120.
    TPanelWidthSettings s;
    const int w = attrInt(rootChild(mCustomXML, kUI), kPKWidth, 0);
    if (w > 0) s.miWidth = std::min(w, TPanelWidthSettings::kMax);
    return s;
}

void TConfigDocs::mWritePanelWidth(const TPanelWidthSettings& s)
{
    // Writes the value without checking it; the range is applied only when it is read back.
    customChild(kUI, true).setAttribute(kPKWidth, QString::number(s.miWidth));
}

TNewsHeightSettings TConfigDocs::mReadNewsHeight() const
{
    // No validation is done here: a missing or non-numeric value reads as -1, and any other
    // number, including zero or a negative, is passed through.
    return TNewsHeightSettings{attrInt(rootChild(mCustomXML, kUI), kNewsHeight, -1)};
}

void TConfigDocs::mWriteNewsHeight(const TNewsHeightSettings& s)
{
    customChild(kUI, true).setAttribute(kNewsHeight, QString::number(s.miHeight));
}

// --- "Trade" -------------------------------------------------------------------------------

TTradeSettings TConfigDocs::mReadTradeSettings() const
{
    const QDomElement t = rootChild(mCustomXML, QStringLiteral("Trade"));
    // Each drop-down index falls back to 0 on its own: BuyQty="9" gives 0 while the other three
    // keep their stored values.
    auto item = [&](const char* name) {
        const int v = attrInt(t, QString::fromLatin1(name), 0);
        return v >= 0 && v <= 6 ? v : 0;
    };
    return TTradeSettings{item("BuyPrice"), item("BuyQty"), item("SellPrice"), item("SellQty")};
}

void TConfigDocs::mWriteTradeSettings(const TTradeSettings& s)
{
    QDomElement t = customChild(QStringLiteral("Trade"), true);
    t.setAttribute(QStringLiteral("BuyPrice"), QString::number(s.miBuyPrice));
    t.setAttribute(QStringLiteral("BuyQty"), QString::number(s.miBuyQty));
    t.setAttribute(QStringLiteral("SellPrice"), QString::number(s.miSellPrice));
    t.setAttribute(QStringLiteral("SellQty"), QString::number(s.miSellQty));
}

// --- "ZS" ---------------------------------------------------------------------------------

std::optional<TZSSettings> TConfigDocs::mReadZSSettings() const
{
    // Unlike the "UI" readers, an absent element yields nullopt, so the caller can tell "never
    // saved" apart from saved defaults.
    const QDomElement zs = rootChild(mCustomXML, kZS);
    if (zs.isNull()) return std::nullopt;
    TZSSettings s;
    // Out-of-range numbers are clamped, not reset: Day="12" gives 8, Day="0" gives 1, and
    // CoordProperty="-3" gives 0.
    s.miDays = std::clamp(attrInt(zs, kDay, 1), 1, 8);
    s.miCoordProperty = std::clamp(attrInt(zs, kCoordProperty, 0), 0, 2);
    s.mbAuction = attrBool(zs, kAuction);
    // With -1 as the default, an absent time fails validHhmm. The two times replace the defaults
    // only together: 930 with 925 is rejected because the end is not after the start, which leaves
    // 915 and 925.
    const int start = attrInt(zs, kAuctionStart, -1), end = attrInt(zs, kAuctionEnd, -1);
    if (validHhmm(start) && validHhmm(end) && end > start) {
        s.mwAuctionStart = uint16_t(start);
        s.mwAuctionEnd = uint16_t(end);
    }
    return s;
}

void TConfigDocs::mWriteZSSettings(const TZSSettings& s)
{
    QDomElement zs = customChild(kZS, true);
    // The int overloads of setAttribute write decimal text, the form attrInt reads back; the
    // auction times go out as hhmm numbers, e.g. 915.
    zs.setAttribute(kDay, s.miDays);
    zs.setAttribute(kCoordProperty, s.miCoordProperty);
    zs.setAttribute(kAuction, boolText(s.mbAuction));
    zs.setAttribute(kAuctionStart, s.mwAuctionStart);
    zs.setAttribute(kAuctionEnd, s.mwAuctionEnd);
}

// --- "AS" ---------------------------------------------------------------------------------

std::optional<TASSettings> TConfigDocs::mReadASSettings() const
{
    const QDomElement as = rootChild(mCustomXML, kAS);
    if (as.isNull()) return std::nullopt;
    TASSettings s;
    // An absent KlineType defaults to kPeriodDay, and a number that kline::isValidPeriod rejects
    // is replaced by kPeriodDay too.
    const int type = attrInt(as, kKlineType, kline::kPeriodDay);
    s.klineType = kline::isValidPeriod(type) ? type : kline::kPeriodDay;
    s.coordProperty = attrIntIn(as, kCoordProperty, 0, 0, 2);
    s.cqTag = attrIntIn(as, kCQTag, 0, 0, 2);
    s.isHideInd = attrBool(as, kIsHideInd);
    // Panes are taken by position from the first three child elements, whatever their tag. A
    // reordered child therefore moves indicators to another pane, and children after the third are
    // ignored.
    const QList<QDomElement> panes = childElements(as);
    for (int i = 0; i < kPanes && i < panes.size(); ++i) {
        // Pane 0 never reads "Visible" and keeps its struct default; panes 1 and 2 default to true
        // when the attribute is absent.
        if (i > 0) s.visible[size_t(i)] = attrBool(panes[i], kVisible, true);
        for (const QDomElement& ind : childElements(panes[i], kInd)) {
            // Names are trimmed first, so an indicator whose name is only spaces is dropped rather
            // than kept.
            const QString name = ind.attribute(kName).trimmed();
            if (!name.isEmpty()) s.inds[size_t(i)].append({attrIntIn(ind, kType, 0, 0, 1), name});
        }
    }
    return s;
}

void TConfigDocs::mWriteASSettings(const TASSettings& s)
{
    QDomElement as = customChild(kAS, true);
    as.setAttribute(kKlineType, s.klineType);
    as.setAttribute(kCoordProperty, s.coordProperty);
    as.setAttribute(kCQTag, s.cqTag);
    as.setAttribute(kIsHideInd, boolText(s.isHideInd));
    // The element's children are rebuilt: three Graph elements are appended in pane order, the
    // order mReadASSettings reads them by position.
    removeChildren(as);
    for (int i = 0; i < kPanes; ++i) {
        QDomElement g = mCustomXML.createElement(kGraph);
        // "Visible" is written only for panes 1 and 2, matching the reader, which never reads it
        // for pane 0.
        if (i > 0) g.setAttribute(kVisible, boolText(s.visible[size_t(i)]));
        for (const TIndSetting& ind : s.inds[size_t(i)]) {
            QDomElement e = mCustomXML.createElement(kInd);
            e.setAttribute(kType, ind.type);
            e.setAttribute(kName, ind.name);
            g.appendChild(e);
        }
        as.appendChild(g);
    }
}

// --- "Overly" -----------------------------------------------------------------------------

std::optional<TOverlySettings> TConfigDocs::mReadOverlySettings() const
{
    const QDomElement ov = rootChild(mCustomXML, kOverly);
    if (ov.isNull()) return std::nullopt;
    TOverlySettings s;
    s.isOverly = attrBool(ov, kIsOverly);
    const QList<QDomElement> items = childElements(ov);
    // Slots are positional like the AS panes: the first three child elements, of any tag.
    for (int i = 0; i < kOverlySlots && i < items.size(); ++i) {
        // The default of -1 is what the test below uses to leave a slot at its empty default.
        const int exc = attrIntIn(items[i], kExc, -1, 0, 0xFFFF);
        const int id = attrIntIn(items[i], kID, -1, 0, 0xFFFF);
        // A slot whose security cannot be read stays empty.
        if (exc >= 0 && id >= 0) s.maSlots[size_t(i)] = {attrBool(items[i], kActive), exc, id};
    }
    return s;
}

void TConfigDocs::mWriteOverlySettings(const TOverlySettings& s)
{
    QDomElement ov = customChild(kOverly, true);
    ov.setAttribute(kIsOverly, boolText(s.isOverly));
    // The loop below indexes items[0] to items[2] of the list ensureChildren returns. Every slot
    // is written, including empty ones, as Active false with their stored Exc and ID.
    const QList<QDomElement> items = ensureChildren(ov, kSlot, kOverlySlots);
    for (int i = 0; i < kOverlySlots; ++i) {
        const TOverlySlot& o = s.maSlots[size_t(i)];
        QDomElement e = items[i];
        e.setAttribute(kActive, boolText(o.active));
        e.setAttribute(kExc, o.exc);
        e.setAttribute(kID, o.id);
    }
}
