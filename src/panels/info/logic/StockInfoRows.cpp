/*
 * Builds the text-and-colour cells the panel and its layers draw, reading each value from a
 * TCommodity's fields. It covers the price box, the ladder, the quote and index tables, the trades
 * and the list rows, and also decides the region heights and the bottom tabs. A value below kTiny,
 * or a zero count, usually counts as missing and becomes "--" in grey or a given colour. Colours
 * follow a value's sign or its comparison with the last close, both through TVelupUtils.
 */
#include "panels/info/logic/StockInfoRows.h"

#include "model/Commodity.h"
#include "model/FieldDefs.h"
#include "model/VelupUtils.h"
#include "protocol/WireCodec.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace stkinfo {

namespace {

const QString kDash = QStringLiteral("--");

// The precision is clamped to 0..8 decimals.
QString priceText(double APrice, int APrecision) { return QString::number(APrice, 'f', std::clamp(APrecision, 0, 8)); }
uint32_t bySign(double AValue) { return TVelupUtils::GetUpDownGPColor(AValue); }
uint32_t vsClose(const TCommodity& c, double AValue) { return TVelupUtils::GetUpDownGPColor(AValue, c.msLastClose()); }
TCell dash(uint32_t AColor = kGrey) { return {kDash, AColor}; }
QString units(int64_t AValue) { return TVelupUtils::Int64ToUnitStr(AValue); }

// A price cell: "--" in grey below the tolerance, else coloured against the close.
TCell priceCell(const TCommodity& c, double AValue)
{
    if (AValue < kTiny) return dash();
    return {priceText(AValue, c.mbyPrec()), vsClose(c, AValue)};
}

QString timeText(TDateTime ATime)
{
    // The fraction of the day times 86400 is rounded, then clamped so a time just before midnight
    // cannot roll over to the next day. Example: 0.5 gives 43200 seconds, shown as 12:00.
    const double frac = ATime - std::floor(ATime);
    const int secs = std::clamp(int(std::lround(frac * 86400.0)), 0, 86399);
    return QTime(0, 0).addSecs(secs).toString(QStringLiteral("hh:mm"));
}

}  // namespace

QString TabCaption(TTabType ATab)
{
    switch (ATab) {
    case tabMX: return QStringLiteral("明细");
    case tabCM: return QStringLiteral("筹码");
    case tabZS: return QStringLiteral("指数");
    case tabGX: return QStringLiteral("贡献");
    }
    // A value outside the four tabs gives an empty caption.
    return {};
}

int LevelCount(const TCommodity& AComm)
{
    const TExcInfo* e = AComm.ExcInfo();
    // Without exchange info the ladder has zero levels.
    return e ? std::clamp<int>(e->mbyDynaBSNum, 0, kMaxBookLevels) : 0;
}

THeights RegionHeights(TDrawModeType AMode, int ALevels)
{
    const int n = std::clamp(ALevels, 0, kMaxBookLevels);
    switch (AMode) {
    case dmtStock:
    // Each level takes 36 pixels, for two 18-pixel rows, plus 26 for the top line and separators.
    // For example, 5 levels give 206. Metal's 4 in place of 26 reflects its missing 22-pixel top
    // line.
    case dmtHK: return {36 * n + 26, 193};
    case dmtUSA: return {22, 193};
    case dmtFurtrue: return {36 * n + 26, 117};
    case dmtMetal: return {36 * n + 4, 79};
    case dmtOil: return {36 * n + 26, 79};
    case dmtIndex: return {0, 340};
    case dmtNone: break;
    }
    return {0, 0};
}

bool IsMainIndex(const TCommodity& AComm)
{
    const QString& code = AComm.mstrFullCode();
    return code == u"SH000001" || code == u"SZ399001";
}

// Main indexes get 340, and every other index gets 295.
int IndexTableHeight(const TCommodity& AComm) { return IsMainIndex(AComm) ? 340 : 340 - 45; }

// --- ladder ------------------------------------------------------------------------------

namespace {
// A halted security, or one with neither buy nor sell volume, shows no book ratio.
bool noBook(const TCommodity& c) { return c.mbIsHalt() || (c.mnBuy() == 0 && c.mnSell() == 0); }
}  // namespace

TCell BuySellRate(const TCommodity& AComm)
{
    if (noBook(AComm)) return dash();
    const double v = AComm.msBuySellRate();
    return {QString::asprintf("%0.2f%%", v), bySign(v)};
}

TCell BuySellDiff(const TCommodity& AComm)
{
    if (noBook(AComm)) return dash();
    const int64_t v = AComm.mnBuySellDiff();
    return {QString::number(v), bySign(double(v))};
}

QList<TLadderRow> Ladder(const TCommodity& AComm, int ALevels)
{
    static const QString kAsk[5] = {QStringLiteral("卖一"), QStringLiteral("卖二"), QStringLiteral("卖三"),
                                    QStringLiteral("卖四"), QStringLiteral("卖五")};
    static const QString kBid[5] = {QStringLiteral("买一"), QStringLiteral("买二"), QStringLiteral("买三"),
                                    QStringLiteral("买四"), QStringLiteral("买五")};
    const int n = std::clamp(ALevels, 0, kMaxBookLevels);
    QList<TLadderRow> rows;
    rows.reserve(2 * n);
    auto row = [&](bool ask, int level) {
        TLadderRow r;
        r.mbAsk = ask;
        r.miLevel = level;
        r.mstrLabel = ask ? kAsk[level] : kBid[level];
        const double price = ask ? AComm.mGetSellPrice(level) : AComm.mGetBuyPrice(level);
        const uint32_t vol = ask ? AComm.mGetSellVol(level) : AComm.mGetBuyVol(level);
        const int32_t diff = ask ? AComm.mnSellVolDiff[size_t(level)] : AComm.mnBuyVolDiff[size_t(level)];
        // A missing price leaves both the price and the volume blank for that level.
        if (price > kTiny) {
            r.mPrice = {priceText(price, AComm.mbyPrec()), vsClose(AComm, price)};
            r.mVolume = {QString::number(vol), kVolColor};
        }
        if (diff > 0) r.mChange = {QStringLiteral("+") + QString::number(diff), kRed};
        else if (diff < 0) r.mChange = {QStringLiteral("-") + QString::number(-int64_t(diff)), kGreen};
        rows.append(r);
    };
    // Asks run from the deepest level up to level one, then bids run from level one down. With 5
    // levels this gives 卖五..卖一 then 买一..买五, so the best prices meet in the middle.
    for (int i = n - 1; i >= 0; --i) row(true, i);
    for (int i = 0; i < n; ++i) row(false, i);
    return rows;
}

int LadderRowHeight(int AHeight, int ALevels)
{
    const int n = std::clamp(ALevels, 0, kMaxBookLevels);
    // The 22 pixels for the top line are subtracted and the rest is split evenly among the 2n
    // rows, rounding down.
    return n > 0 ? std::max(0, AHeight - 22) / (2 * n) : 0;
}

// --- quote table ---------------------------------------------------------------------------

TCell DynValue(const TCommodity& c, const QString& L)
{
    // A halted security shows "--" in every cell.
    if (c.mbIsHalt()) return dash();
    const double now = c.msNew();
    const bool noTrade = now < kTiny;
    const int p = c.mbyPrec();
    if (L == u"现价") return priceCell(c, now);
    if (L == u"涨跌") {
        const double v = c.msRise();
        // A zero change shows "--" only when there is no trade; after a trade it shows as 0.
        if (std::abs(v) < kTiny && noTrade) return dash();
        return {priceText(v, p), bySign(v)};
    }
    if (L == u"涨幅") {
        const double v = c.msRisePercent();
        if (std::abs(v) < kTiny && noTrade) return dash();
        return {QString::asprintf("%.2f%%", v), bySign(v)};
    }
    if (L == u"今开" || L == u"开盘") return priceCell(c, c.msOpen());
    if (L == u"最高") return priceCell(c, c.msHigh());
    if (L == u"最低") return priceCell(c, c.msLow());
    if (L == u"均价") return priceCell(c, c.msAvg());
    if (L == u"量比") {
        const double v = c.msVolRate();
        if (v < kTiny && noTrade) return dash();
        // The absolute value is shown, coloured by its sign.
        return {QString::asprintf("%0.2f", std::abs(v)), bySign(v)};
    }
    if (L == u"总额" || L == u"额" || L == u"成交") {
        return c.mi64Amount() == 0 ? dash() : TCell{units(c.mi64Amount()), kVolColor};
    }
    if (L == u"总手") return c.mi64Volume() == 0 ? dash() : TCell{units(c.mi64Volume()), kVolColor};
    if (L == u"外盘") return c.mi64OuterVol() == 0 ? dash() : TCell{units(c.mi64OuterVol()), kRed};
    if (L == u"内盘") return c.mi64InnerVol() == 0 ? dash() : TCell{units(c.mi64InnerVol()), kGreen};
    if (L == u"涨停") return c.msAdvStop() < kTiny ? dash() : TCell{priceText(c.msAdvStop(), p), kRed};
    if (L == u"跌停") return c.msDecStop() < kTiny ? dash() : TCell{priceText(c.msDecStop(), p), kGreen};
    if (L == u"振幅") {
        const double v = c.msSwingPercent();
        if (v < kTiny && noTrade) return dash();
        return {QString::asprintf("%0.2f%%", v), kGrey};
    }
    if (L == u"换手") {
        const double v = c.msTurnover();
        return v < kTiny ? dash() : TCell{QString::asprintf("%0.2f%%", v), kGrey};
    }
    if (L == u"市盈") {
        // The P/E itself decides: no earnings or no trade gives no ratio.
        const double v = c.msPE();
        if (std::abs(v) < kTiny && (noTrade || c.msEarnPS() < kTiny)) return dash(kLabelColor);
        return {QString::asprintf("%0.2f", v), kLabelColor};
    }
    if (L == u"市值") {
        return c.mi64TotalValue() == 0 ? dash(kLabelColor) : TCell{units(c.mi64TotalValue()), kLabelColor};
    }
    if (L == u"收益") {
        const double v = c.msEarnPS();
        if (v == 0 && c.mi64TotalIssued() == 0) return dash();
        return {QString::asprintf("%0.3f", v), bySign(v)};
    }
    if (L == u"股本") {
        if (c.mi64TotalIssued() < 1) return dash(kLabelColor);
        // The share count is multiplied by the volume unit, which is taken as at least 1.
        return {units(c.mi64TotalIssued() * std::max<int64_t>(1, c.mwVolUnit())), kLabelColor};
    }
    if (L == u"净值") {
        const double v = c.msAssetPS();
        if (v < kTiny && c.mi64TotalIssued() == 0) return dash(kLabelColor);
        return {QString::asprintf("%0.3f", v), kLabelColor};
    }
    if (L == u"持仓") {
        if (c.mcOpenInterest() == 0 && noTrade) return dash();
        return {units(c.mcOpenInterest()), kVolColor};
    }
    if (L == u"增仓") {
        const int64_t d = int64_t(c.mcOpenInterest()) - c.mi64FloatIssued();
        if (d == 0 && noTrade) return dash();
        return {units(d), kVolColor};
    }
    if (L == u"结算") return priceCell(c, c.msSettlePrice());
    if (L == u"昨结" || L == u"昨收") {
        return c.msLastClose() < kTiny ? dash() : TCell{priceText(c.msLastClose(), p), kGrey};
    }
    // A label not listed above gives "--".
    return dash();
}

namespace {
QList<TDynCell> cells(const TCommodity& c, const QStringList& labels, bool backing)
{
    QList<TDynCell> out;
    out.reserve(labels.size());
    for (const QString& l : labels)
        out.append({l, DynValue(c, l), backing && l != u"现价"});
    return out;
}
}  // namespace

TDynTable QuoteTable(const TCommodity& AComm, TDrawModeType AMode)
{
    auto L = [](std::initializer_list<const char*> s) {
        QStringList out;
        for (const char* x : s) out << QString::fromUtf8(x);
        return out;
    };
    TDynTable t;
    switch (AMode) {
    case dmtStock:
    case dmtHK:
    case dmtUSA:
        // Stock-like modes have two columns of seven cells, plus a second block of two columns of
        // three.
        t.mLeft = cells(AComm, L({"现价", "涨跌", "涨幅", "振幅", "外盘", "总手", "涨停"}), true);
        t.mRight = cells(AComm, L({"今开", "最高", "最低", "量比", "内盘", "换手", "跌停"}), true);
        t.mLeft2 = cells(AComm, L({"总额", "收益", "股本"}), false);
        t.mRight2 = cells(AComm, L({"市盈", "市值", "净值"}), false);
        break;
    case dmtFurtrue:
        t.mLeft = cells(AComm, L({"现价", "涨跌", "涨幅", "外盘", "持仓", "增仓"}), false);
        t.mRight = cells(AComm, L({"今开", "最高", "最低", "内盘", "结算", "昨结"}), false);
        break;
    case dmtMetal:
        t.mLeft = cells(AComm, L({"现价", "开盘", "最高", "最低"}), false);
        t.mRight = cells(AComm, L({"昨收", "涨跌", "涨幅", "振幅"}), false);
        break;
    case dmtOil:
        t.mLeft = cells(AComm, L({"现价", "开盘", "最高", "最低"}), false);
        t.mRight = cells(AComm, L({"昨结", "涨跌", "涨幅", "振幅"}), false);
        break;
    case dmtIndex:
    case dmtNone: break;
    }
    return t;
}

QList<TDynCell> IndexTable(const TCommodity& c)
{
    QList<TDynCell> rows;
    const int p = c.mbyPrec();
    auto add = [&](const char* label, TCell v) { rows.append({QString::fromUtf8(label), v, false}); };
    add(" 最新指数", priceCell(c, c.msNew()));
    const bool noTrade = c.msNew() < kTiny;
    add(" 指数涨跌", noTrade ? dash() : TCell{priceText(c.msRise(), p), bySign(c.msRise())});
    add(" 指数涨幅", noTrade ? dash() : TCell{QString::asprintf("%.2f%%", c.msRisePercent()), bySign(c.msRisePercent())});
    add(" 今日开盘", priceCell(c, c.msOpen()));
    add(" 今日最高", priceCell(c, c.msHigh()));
    add(" 今日最低", priceCell(c, c.msLow()));
    add(" 成交总手", c.mi64Volume() == 0 ? dash() : TCell{units(c.mi64Volume()), kVolColor});
    add(" 成交总额", c.mi64Amount() == 0 ? dash() : TCell{units(c.mi64Amount()), kVolColor});
    add(" 今日换手", c.msTurnover() < kTiny ? dash() : TCell{QString::asprintf("%0.2f%%", c.msTurnover()), kGrey});
    add(" 上涨家数", {QString::number(c.mGetUp(0)), kRed});
    add(" 平盘家数", {QString::number(c.mGetPlane(0)), kGrey});
    add(" 下跌家数", {QString::number(c.mGetDown(0)), kGreen});
    if (IsMainIndex(c)) {
        add(" 总市值", c.mi64TotalValue() == 0 ? dash() : TCell{units(c.mi64TotalValue()), kLabelColor});
        add(" 流通市值", c.mi64FloatValue() == 0 ? dash() : TCell{units(c.mi64FloatValue()), kLabelColor});
        add(" 市盈（动）", {QString::asprintf("%0.2f", c.msMarketPE()), kLabelColor});
        add(" 市净率", {QString::asprintf("%0.2f", c.msMarketPB()), kLabelColor});
    }
    return rows;
}

TPriceBox PriceBox(const TCommodity& c)
{
    TPriceBox b;
    const bool noTrade = c.msNew() < kTiny;
    // With no trade, all three cells become "--".
    b.mPrice = noTrade ? dash() : TCell{priceText(c.msNew(), c.mbyPrec()), vsClose(c, c.msNew())};
    const double pct = c.msRisePercent(), rise = c.msRise();
    b.mPercent = (std::abs(pct) < kTiny && noTrade) || noTrade ? dash() : TCell{QString::asprintf("%.2f%%", pct), bySign(pct)};
    b.mChange = (std::abs(rise) < kTiny && noTrade) || noTrade ? dash() : TCell{priceText(rise, c.mbyPrec()), bySign(rise)};
    return b;
}

QList<TTickRow> TickRows(const TCommodity& c, int ARows)
{
    const int held = int(c.CJMXAry.size());
    // The rows are the last n entries of CJMXAry, in stored order. Example: 30 held and 5 asked
    // gives entries 25..29.
    const int n = std::clamp(ARows, 0, held);
    QList<TTickRow> rows;
    rows.reserve(n);
    for (int i = held - n; i < held; ++i) {
        const TCJMXInfo& t = c.CJMXAry[size_t(i)];
        rows.append(TTickRow{{QStringLiteral(" ") + timeText(t.m_time), kGrey},
                     {priceText(t.msPrice, c.mbyPrec()), vsClose(c, t.msPrice)},
                     {QString::number(t.mcVolume), t.miTag == -1 ? kGreen : kRed}});
    }
    return rows;
}

QList<TListRow> IndexListRows(const QList<TCommodity*>& AComms)
{
    QList<TListRow> rows;
    for (TCommodity* c : AComms) {
        if (!c) continue;
        const uint32_t color = c->msNew() < kTiny ? kGrey : vsClose(*c, c->msNew());
        // With no trade, the percent is 0 and both cells are grey.
        const double pct = c->msNew() < kTiny ? 0.0 : c->msRisePercent();
        rows.append({c, c->mstrName(), {QString::asprintf("%0.2f", c->msNew()), color},
                     {QString::asprintf("%0.2f%%", pct), color}});
    }
    return rows;
}

QList<TListRow> OfferRows(const QList<TIndexOfUp>& AOffers)
{
    QList<TListRow> rows;
    for (const TIndexOfUp& o : AOffers) {
        if (!o.comm) continue;
        // m_nValue is in hundredths, so 1234 shows as "12.34".
        const double v = o.m_nValue / 100.0;
        rows.append({o.comm, o.comm->mstrName(), {QString::asprintf("%0.2f", v), bySign(v)}, {}});
    }
    return rows;
}

QList<TTabType> BottomTabs(const TCommodity& c, THostKind AHost)
{
    const TCommodityType t = c.meCommType();
    if (t == ctINDEX) {
        // Main indexes get both list tabs; every other index gets only the index tab.
        if (IsMainIndex(c)) return {tabZS, tabGX};
        return {tabZS};
    }
    // The chip tab is offered only for SH or SZ A and B stocks on a K-line host.
    if (listFieldsTypeOf(t) == lftStock && AHost == hkKLine && (t == ctSTOCK || t == ctSTOCKB)) {
        const uint16_t pre = c.mwExcPre();
        if (pre == wire::prefixWord('S', 'H') || pre == wire::prefixWord('S', 'Z')) return {tabMX, tabCM};
    }
    return {tabMX};
}

TTabType FirstTab(const TCommodity& AComm) { return AComm.meCommType() == ctINDEX ? tabZS : tabMX; }

QList<int> GroupsHolding(const QList<TCusPlank>& AGroups, const QString& AFullCode)
{
    QList<int> out;
    for (int i = 0; i < AGroups.size(); ++i) {
        const auto& m = AGroups[i].mMembers;
        // Returns the indexes of the groups whose members include the full code, in group order.
        if (std::any_of(m.begin(), m.end(), [&](const TZXMember& x) { return x.mstrCode == AFullCode; })) out.append(i);
    }
    return out;
}

}  // namespace stkinfo
