/*
 * Builds the contents of one list cell from a column definition and a security. GetFieldCell
 * starts from the column's font and colour, then one switch on the field id sets the text, a
 * rise/fall colour or an icon. The helpers in the anonymous namespace do the number formatting:
 * fixed decimals, whole numbers, and exact rounded division by 10,000. The Cell wrapper writes
 * into the TFieldCell being built, so most cases are one call. The remaining functions read column
 * lists: the header, a caption search, and the mapping between a column index and a field id.
 */
#include "lists/FieldCells.h"

#include "model/Commodity.h"
#include "protocol/WireCodec.h"

#include <cmath>
#include <limits>

namespace {

// Marker for a value that is missing or cannot be written, shared by every helper below.
const QString kBlank = QStringLiteral("--");

QString fixed(double v, int prec)
{
    // NaN and infinities would otherwise print as text such as "nan", so they become the blank
    // marker.
    if (!std::isfinite(v)) return kBlank;
    return QString::asprintf("%.*f", prec, v);
}

// Nearest whole number, ties to even; "--" for what no integer holds.
QString rounded(double v)
{
    // The 9.2e18 bound stays below the int64 maximum of about 9.22e18, so the cast after rounding
    // is defined for every value that passes.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return kBlank;
    return QString::number(int64_t(std::nearbyint(v)));
}

// v / d to the nearest whole number, ties to even, in exact integer steps.
int64_t divRoundEven(__int128 v, int64_t d)
{
    // Division truncates toward zero, so r carries v's sign, and twice its size against d decides
    // a step away from zero. For v = 35000 and d = 10000, q = 3 and r = 5000; twice equals d and q
    // is odd, so q becomes 4. For v = -35000, q goes from -3 to -4. The test assumes d > 0, as in
    // the only call here.
    __int128 q = v / d, r = v % d;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q & 1) != 0)) q += v < 0 ? -1 : 1;
    // A quotient beyond the int64 range saturates at its bounds rather than being cut by the cast.
    if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return int64_t(q);
}

// For 123456789, q = 12345 and r = 6789; twice is 13578, which is more than d, so the text is
// "12346".
QString div10000(__int128 v) { return QString::number(divRoundEven(v, 10000)); }

// These are the kinds that carry open interest; the futures-only columns test this.
bool isFuturesKind(TCommodityType t) { return t == ctOPTION || t == ctFUTURE || t == ctFTR_IDX; }

// Holds references to the cell being built and to the security, so it lives only inside
// GetFieldCell.
struct Cell {
    TFieldCell& out;
    const TCommodity& c;

    void text(const QString& t) { out.mstrText = t; }
    void text(const QString& t, TColor color)
    {
        out.mstrText = t;
        out.miColor = color;
    }
    void blank() { out.mstrText = kBlank; }
    // Sets the blank marker in white, replacing the column's font colour; blank() keeps that
    // colour.
    void blankWhite() { text(kBlank, kCellWhite); }
    QString P(double v) const { return fixed(v, c.mbyPrec()); }
    // Gives the rise/fall colour of x measured against the reference r.
    static TColor U(double x, double r) { return TVelupUtils::GetUpDownColor(x, r); }

    // A price against the previous close, "--" in white when not above 0.
    void priceVsClose(float v)
    {
        if (v > 0) text(P(v), U(v, c.msLastClose()));
        else blankWhite();
    }
    // Each helper shows the value only when cond holds; otherwise it shows the blank marker in the
    // column's own colour.
    void twoD(bool cond, float v) { cond ? text(fixed(v, 2)) : blank(); }
    void threeD(bool cond, float v) { cond ? text(fixed(v, 3)) : blank(); }
    void count(bool cond, int64_t v) { cond ? text(QString::number(v)) : blank(); }
};

// The default branch answers for fidGJJ and for any other id, so only the finance case group calls
// this.
float financeAmount(TFieldID f, const TCommodity& c)
{
    switch (f) {
    case fidLRZE: return c.msAllProfit();
    case fidJLR: return c.msNetProfit();
    case fidZCZJ: return c.msAsset();
    case fidLDZC: return c.msFloatAsset();
    case fidGDZC: return c.msFixedAsset();
    case fidWXZC: return c.msIntAsset();
    case fidZYYWSR: return c.msMainIncome();
    case fidFZHJ: return c.msAllDebet();
    case fidGDQYHJ: return c.msHolderEquity();
    default: return c.msCapitalFund();   // fidGJJ
    }
}

}  // namespace

TFieldCell GetFieldCell(const TField& AField, const TCommodity& ASec, const TFieldCellContext& ACtx)
{
    // Cases that set no colour keep the column's font colour copied here.
    TFieldCell out;
    out.miColor = TColor(AField.miFontColor);
    out.mstrFontName = AField.mstrFontName;
    out.mbyFontCharset = AField.mbyFontCharset;
    out.miFontSize = AField.miFontSize;
    out.mFontStyles = AField.mFontStyles;

    Cell cell{out, ASec};
    const TCommodity& c = ASec;
    const TCommodityType kind = c.meCommType();
    // A positive latest price is the common fallback: many fields show a zero value when newUp
    // holds and the blank marker otherwise.
    const float fNew = c.msNew();
    const bool newUp = fNew > 0;
    const bool hasFin = c.mpCommFin.miCount() != 0;

    switch (AField.meID) {
    case fidXH:
        // In the condition-selection list, the row-number column carries a check box icon instead
        // of the number.
        if (ACtx.mePLType == pltConSel)
            out.mstrIcon = c.Checked() ? QStringLiteral("CheckBoxChecked_16.ico") : QStringLiteral("CheckBox_16.ico");
        else
            cell.text(QString::number(ACtx.miRow));
        break;
    case fidName:
        cell.text(c.mstrName());
        // Highlights names held by a watch list, except on the watch-list page itself. A null code
        // set turns the highlight off.
        if (!ACtx.mbZXGFrame && ACtx.mpZXGCodes && ACtx.mpZXGCodes->contains(c.mstrFullCode()))
            out.miColor = kCellZXGName;
        break;
    case fidCode: cell.text(c.mstrCode()); break;
    case fidXJ: cell.priceVsClose(fNew); break;
    case fidZhangFu:
        // Shown when the percentage is nonzero, or when it is 0 and the price is above 0. The
        // colour compares the latest price with the previous close.
        if (c.msRisePercent() != 0 || newUp) cell.text(fixed(c.msRisePercent(), 2), Cell::U(fNew, c.msLastClose()));
        else cell.blankWhite();
        break;
    case fidZhangDie:
        if (c.msRisePercent() != 0 || newUp) cell.text(cell.P(c.msRise()), Cell::U(fNew, c.msLastClose()));
        else cell.blankWhite();
        break;
    case fidZLJLR: {
        const uint16_t pre = c.mwExcPre();
        // For an inflow of 123456, the value becomes 12.3456 and shows "12", coloured by the
        // inflow's sign.
        const bool shown = ((kind == ctSTOCK || kind == ctSTOCKB) && (pre == wire::kPrefixSH || pre == wire::kPrefixSZ))
                           || (kind == ctINDEX && pre == wire::kPrefixPlate);
        if (shown) cell.text(rounded(double(c.msInflow()) / 10000.0), Cell::U(c.msInflow(), 0));
        else cell.blank();
        break;
    }
    case fid5DayZF:
        if (c.ms7DayRisePercent() != 0 || newUp) cell.text(fixed(c.ms7DayRisePercent(), 2), Cell::U(fNew, c.ms7DayClose()));
        else cell.blankWhite();
        break;
    case fid20DayZF:
        if (c.ms30DayRisePercent() != 0 || newUp)
            cell.text(fixed(c.ms30DayRisePercent(), 2), Cell::U(fNew, c.ms30DayClose()));
        else cell.blankWhite();
        break;
    case fidSSHY: {
        const QString industry = c.mstrIndustry();
        // An empty industry shows the blank marker, not an empty cell.
        industry.isEmpty() ? cell.blank() : cell.text(industry);
        break;
    }
    case fidZhangSu:
        if (c.msRiseRate() != 0 || newUp) cell.text(fixed(c.msRiseRate(), 2), Cell::U(c.msRiseRate(), 0));
        else cell.blankWhite();
        break;
    case fidXS: cell.count(c.mi64NewVol() > 0, c.mi64NewVol()); break;
    case fidZongShou: cell.count(c.mi64Volume() > 0, c.mi64Volume()); break;
    // A negative volume ratio is never shown; 0 is shown only when the price is above 0.
    case fidLB: cell.twoD(c.msVolRate() > 0 || (c.msVolRate() == 0 && newUp), c.msVolRate()); break;
    case fidHSL: cell.twoD(c.msTurnover() > 0, c.msTurnover()); break;
    case fidZE: c.mi64Amount() > 0 ? cell.text(div10000(c.mi64Amount())) : cell.blank(); break;
    case fidZuoShou:
        if (c.msLastClose() > 0) cell.text(cell.P(c.msLastClose()), kCellWhite);
        else cell.blank();
        break;
    case fidJK: cell.priceVsClose(c.msOpen()); break;
    case fidZG: cell.priceVsClose(c.msHigh()); break;
    case fidZuiDi: cell.priceVsClose(c.msLow()); break;
    case fidJJ: cell.priceVsClose(c.msAvg()); break;
    case fidZhenFu:
        cell.twoD(c.msSwingPercent() > 0 || (c.msSwingPercent() == 0 && newUp), c.msSwingPercent());
        break;
    case fidWBuyJ: cell.priceVsClose(c.mGetBuyPrice(0)); break;
    case fidWSellJ: cell.priceVsClose(c.mGetSellPrice(0)); break;
    case fidNP:
        // Inner and outer volume take fixed fall and rise colours, with no comparison.
        if (c.mi64InnerVol() > 0) cell.text(QString::number(c.mi64InnerVol()), TVelupUtils::kWinColorDown);
        else cell.blank();
        break;
    case fidWP:
        if (c.mi64OuterVol() > 0) cell.text(QString::number(c.mi64OuterVol()), TVelupUtils::kWinColorUp);
        else cell.blank();
        break;
    case fidNWB:
        // The colour compares -rate with -1, which reverses comparing the rate with 1.
        if (c.msInOutRate() > 0) cell.text(fixed(c.msInOutRate(), 2), Cell::U(-c.msInOutRate(), -1));
        else cell.blankWhite();
        break;
    case fidWC:
        // A difference of 0 is still shown when both sides have a count.
        if (c.mnBuySellDiff() != 0 || (c.mnBuy() != 0 && c.mnSell() != 0))
            cell.text(QString::number(c.mnBuySellDiff()), Cell::U(double(c.mnBuySellDiff()), 0));
        else cell.blankWhite();
        break;
    case fidWB:
        if (c.mnBuy() >= 1 && c.mnSell() >= 1) cell.text(fixed(c.msBuySellRate(), 2), Cell::U(c.msBuySellRate(), 0));
        else cell.blankWhite();
        break;
    case fidZGB:
    case fidLTGB: {
        const int64_t n = AField.meID == fidZGB ? c.mi64TotalIssued() : c.mi64FloatIssued();
        // Shares are multiplied by the volume unit in 128 bits, so the product cannot overflow
        // before the division. For example, 123456 × 100 = 12345600, which shows "1235".
        if ((kind == ctSTOCK || kind == ctSTOCKB) && n > 0) cell.text(div10000(__int128(n) * c.mwVolUnit()));
        else cell.blank();
        break;
    }
    // Float A and B share values are rounded as stored, without the 10,000 unit.
    case fidLTAG: c.msAShare() > 0 ? cell.text(rounded(c.msAShare())) : cell.blank(); break;
    case fidLTBG: c.msBShare() > 0 ? cell.text(rounded(c.msBShare())) : cell.blank(); break;
    case fidLTBL: cell.twoD(c.msFloatPercent() >= 0, c.msFloatPercent()); break;
    case fidGDRS:
    case fidRJCGS:
    // These fields always show the blank marker.
    case fidJTSYL: cell.blank(); break;
    case fidZSZ: c.mi64TotalValue() > 0 ? cell.text(div10000(c.mi64TotalValue())) : cell.blank(); break;
    case fidLTSZ: c.mi64FloatValue() > 0 ? cell.text(div10000(c.mi64FloatValue())) : cell.blank(); break;
    // PE and PB show 0.00 instead of the blank marker once finance data exists and the price is
    // above 0.
    case fidDTSYL: cell.twoD(c.msPE() != 0 || (hasFin && newUp), c.msPE()); break;
    case fidSJL: cell.twoD(c.msPB() != 0 || (hasFin && newUp), c.msPB()); break;
    case fidMGSY: cell.threeD(c.msEarnPS() != 0 || (hasFin && c.mi64TotalIssued() > 0), c.msEarnPS()); break;
    case fidMGJZC: cell.threeD(c.msAssetPS() != 0 || (hasFin && c.mi64TotalIssued() > 0), c.msAssetPS()); break;
    case fidLRZE:
    case fidJLR:
    case fidZCZJ:
    case fidLDZC:
    case fidGDZC:
    case fidWXZC:
    case fidZYYWSR:
    case fidFZHJ:
    case fidGDQYHJ:
    case fidGJJ:
        // Finance amounts are shown in units of 10, with ties to even: 12345 gives 1234.5, which
        // shows "1234".
        hasFin ? cell.text(rounded(double(financeAmount(AField.meID, c)) / 10.0)) : cell.blank();
        break;
    case fidJLRZZL: cell.threeD(hasFin, c.msProfitInc()); break;
    case fidMGGJJ: cell.threeD(hasFin, c.msAccuFundPS()); break;
    case fidZJCSYL: cell.twoD(hasFin, c.msRONA()); break;
    // Each ratio is blanked while the field it is divided by is 0.
    case fidZYLRL: cell.twoD(hasFin && c.msMainIncome() != 0, c.msMainProfitRate()); break;
    case fidZCFZBL: cell.twoD(hasFin && c.msAllDebet() != 0, c.msAssetDebetRate()); break;
    case fidTZSYZB: cell.twoD(hasFin && c.msAllProfit() != 0, c.msIPIA()); break;
    case fidTag:
        // Tag 0 shows the pen, tags 1 to 9 a numbered icon, and any other tag no icon.
        if (c.Tag() == 0) out.mstrIcon = QStringLiteral("Pen.ico");
        else if (c.Tag() >= 1 && c.Tag() <= 9) out.mstrIcon = QString::number(c.Tag()) + QStringLiteral(".ico");
        break;
    // Kinds other than indices show a single dash, not the blank marker.
    case fidLZG: cell.text(kind == ctINDEX ? c.mstrLeader : QStringLiteral("-")); break;
    case fidZDFB:
        // The counts for the distribution bar, which draws the cell: the text
        // itself is never shown. A plate whose members are not known yet has
        // nothing to draw.
        if (kind == ctINDEX && c.mwMemberCnt != 0) {
            // flat is what remains of the member count. For example, 30 members with 12 up and 5
            // down give "12;13;5;", the form ParseZDFB reads back.
            const int up = c.mwUpCnt, down = c.mwDownCnt, flat = int(c.mwMemberCnt) - up - down;
            cell.text(QStringLiteral("%1;%2;%3;").arg(up).arg(flat).arg(down));
        }
        break;
    case fidGPS: cell.count(kind == ctINDEX && c.mwMemberCnt != 0, c.mwMemberCnt); break;
    // Only futures kinds show these; a zero is shown when the value is 0 and the price is above 0.
    case fidCC: cell.count(isFuturesKind(kind) && (c.mcOpenInterest() != 0 || newUp), c.mcOpenInterest()); break;
    case fidZCC:
        cell.count(isFuturesKind(kind) && (c.mi64FloatIssued() > 0 || (c.mi64FloatIssued() == 0 && newUp)),
                   c.mi64FloatIssued());
        break;
    case fidZC: cell.count(isFuturesKind(kind) && (c.miAddInterest() != 0 || newUp), c.miAddInterest()); break;
    case fidJSJ:
        // Kinds without settlement get the plain blank marker. Futures or commodities without a
        // positive settle price get it in white.
        if (!isFuturesKind(kind) && kind != ctCOMM) cell.blank();
        else if (c.msSettlePrice() > 0) cell.text(cell.P(c.msSettlePrice()), Cell::U(c.msSettlePrice(), 0));
        else cell.blankWhite();
        break;
    case fidZJSJ:
        if ((isFuturesKind(kind) || kind == ctCOMM) && c.msLastClose() > 0) cell.text(cell.P(c.msLastClose()), kCellWhite);
        else cell.blank();
        break;
    case fidBuy1L: cell.count(c.mGetBuyVol(0) != 0, c.mGetBuyVol(0)); break;
    case fidSell1L: cell.count(c.mGetSellVol(0) != 0, c.mGetSellVol(0)); break;
    case fidDeLei:
        // One entry gives a star, several give a double arrow, and none gives no icon.
        if (c.mMines.size() == 1) out.mstrIcon = QStringLiteral("Star.ico");
        else if (c.mMines.size() > 1) out.mstrIcon = QStringLiteral("DoubleArrow.ico");
        break;
    case fidPreAlert:
        // A null alert set shows no bells.
        if (ACtx.mpAlertCodes && ACtx.mpAlertCodes->contains(c.mstrFullCode())) out.mstrIcon = QStringLiteral("Bell.ico");
        break;
    default: cell.blank(); break;   // an id outside the catalog
    }
    return out;
}

TFieldHeader GetFieldHeader(const TField& AField)
{
    TFieldHeader h;
    h.miWidth = AField.miWidth;
    // Every header uses this font and charset, whatever the column's own font.
    h.mstrFontName = QStringLiteral("宋体");
    h.mbyFontCharset = 134;
    if (AField.meType != ftExtra && AField.meType != ftAssist) h.mstrText = AField.mstrName;
    if (AField.mstrName == QStringLiteral("序号")) h.mstrIcon = QStringLiteral("Xq.ico");
    return h;
}

bool HasPECaption(const QList<TField>& AColumns)
{
    for (const TField& f : AColumns)
        if (f.mstrName.contains(QStringLiteral("市盈率"))) return true;
    return false;
}

const TField* FieldOfColumn(const QList<TField>& AColumns, int ACol)
{
    // The pointer addresses the list's element, so it is valid only while AColumns is unchanged.
    return ACol >= 0 && ACol < AColumns.size() ? &AColumns[ACol] : nullptr;
}

int ColumnOfField(const QList<TField>& AColumns, int AID)
{
    // When a field appears twice, the first column with the id wins.
    for (qsizetype i = 0; i < AColumns.size(); ++i)
        if (int(AColumns[i].meID) == AID) return int(i);
    return -1;
}
