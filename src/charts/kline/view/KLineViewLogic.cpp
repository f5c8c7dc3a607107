/*
 * Holds the arithmetic behind the K-line view. Zoom levels map to bar widths, and those widths
 * with the reference width give the visible bar count and the centring margin. zoomStep,
 * zoomToSelection and navigate combine these with the held bar count to move the drawn range and
 * the crosshair, writing into a TASBarGeometry. Pane heights are stored as fractions in an INI
 * group; paneFraction checks them and layoutPanes turns them into pixel positions. The rest
 * formats hint texts from bar, split and date data.
 */
#include "charts/kline/view/KLineViewLogic.h"

#include "model/KLinePeriod.h"

#include <QDate>
#include <QSettings>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace kview {

namespace {

QDate dateOf(TDateTime t) { return dateOfDaySerial(t); }
QTime timeOf(TDateTime t)
{
    // The fractional part of the serial is the time of day. Rounding to whole minutes and taking
    // mod 1440 turns a fraction that rounds up to a full day into 00:00. Example: 0.5625 → 810
    // minutes → 13:30.
    const double frac = t - std::floor(t);
    const int minutes = int(std::lround(frac * 24 * 60)) % (24 * 60);
    return QTime(minutes / 60, minutes % 60);
}

QString numText(double v)   // "0.##"
{
    // Formats with two decimals, then strips trailing zeros and a bare dot: 2.50 → "2.5", 3.00 →
    // "3", 0.00 → "0". The 'f' format always has a dot, so zeros left of it are never removed.
    QString s = QString::number(v, 'f', 2);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

}  // namespace

// --- reference width --------------------------------------------------------------

int referenceWidth(int screenWidth, int pkWidth)
{
    // Example: a 1920 px screen with a 250 px panel gives 1571.
    return std::max(screenWidth - pkWidth - 99, kMinRefWidth);
}

float zoomScale(int centreWidth, int refWidth)
{
    if (refWidth <= 0) return 1;
    // The scale column is taken off the centre first: a centre of 1639 against a reference of 1571
    // gives (1639 − 68) / 1571 = 1.0.
    return std::max(0.0f, float(centreWidth - kScaleWidth) / float(refWidth));
}

// --- zoom levels ------------------------------------------------------------------

float levelBarSpace(int level)
{
    // 1, 1.6667, 2.7778, 4.6296, 7.716, 12.86 (the initial width of a view),
    // 21.43, 35.72, 59.54, each the nearest single to 1 × (5/3)^level.
    if (level <= 0) return 1;
    // The initial level reads the default geometry's own width rather than the power, so returning
    // to it restores exactly the width a new view starts with.
    if (level == kInitialZoomLevel) return TASBarGeometry().msBarSpace;
    return float(std::pow(5.0 / 3.0, level));
}

float levelBarOffset(int level)
{
    if (level == kInitialZoomLevel) return TASBarGeometry().msBarOffset;
    if (level >= 0) return float(std::pow(5.0 / 3.0, level) / 2);
    // Below zero the gap shrinks by 0.6 per step from 0.5 at level 0, so level −2 gives 0.5 × 0.36
    // = 0.18.
    return float(0.5 * std::pow(0.6, -level));
}

void applyLevel(TASBarGeometry& g, int level)
{
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    g.msBarSpace = levelBarSpace(level);
    g.msBarOffset = levelBarOffset(level);
}

int nearestLevel(const TASBarGeometry& g)
{
    // Lines compare by gap among the line levels, bodies by width.
    const bool lines = g.lineBars();
    const double have = lines ? g.msBarOffset : g.msBarSpace;
    // A zero, negative or NaN width (the negated test also catches NaN) falls back to the lowest
    // line level or to the initial body level.
    if (!(have > 0)) return lines ? kMinZoomLevel : kInitialZoomLevel;
    int best = lines ? 0 : 1;
    double bestDist = 1e300;
    for (int l = lines ? kMinZoomLevel : 1; l <= (lines ? 0 : kMaxZoomLevel); ++l) {
        // Distances are logarithmic, so they compare ratios. A body of 10 is 1.296× level 4
        // (7.716) but only 1.286× below level 5 (12.86), so level 5 wins.
        const double d = std::fabs(std::log(lines ? levelBarOffset(l) : levelBarSpace(l)) - std::log(have));
        if (d < bestDist) {
            bestDist = d;
            best = l;
        }
    }
    return best;
}

int visibleBars(const TASBarGeometry& g, int refWidth, bool assigned)
{
    double n;
    // Line mode divides the width less 2 px by the gap alone, guarded against a zero gap. Body
    // mode divides what is left after one body (and after the 1 px right margin, unless assigned)
    // by the pitch. Example at level 5 with reference 1571: (1571 − 1 − 12.86) / 19.29 ≈ 80.7,
    // truncated to 80.
    if (g.lineBars()) n = (refWidth - 1.0 - 1.0) / std::max(double(g.msBarOffset), 1e-6);
    else n = (refWidth - (assigned ? 0.0 : 1.0) - g.msBarSpace) / (double(g.msBarSpace) + g.msBarOffset);
    return std::max(1, int(std::min(n, 1e7)));
}

float barStart(const TASBarGeometry& g, int refWidth, int visible)
{
    if (g.lineBars()) return 0;
    // Half the space left after the bodies and gaps becomes the left margin. Continuing the 80-bar
    // example: (1570 − 19.29 × 79 − 12.86) / 2 ≈ 16.6 px.
    const double s = (refWidth - 1.0 - (double(g.msBarSpace) + g.msBarOffset) * (visible - 1) - g.msBarSpace) / 2;
    return float(std::max(0.0, s));
}

int drawnBars(int bars, int firstDrawn, int visible)
{
    // Example: 500 bars from first bar 450 with 80 visible draws 50; a first bar past the end
    // draws 0.
    return std::clamp(bars - firstDrawn, 0, std::max(visible, 0));
}

int leadBars(int bars, int firstDrawn, int visible)
{
    const int drawn = drawnBars(bars, firstDrawn, visible);
    // With those 50 ending at the newest bar, 30 places stay empty; a range that stops short of
    // the newest bar has none.
    return drawn > 0 && firstDrawn + drawn == bars ? std::max(0, visible - drawn) : 0;
}

// --- zoom and scroll ---------------------------------------------------------------

TZoomResult zoomStep(TASBarGeometry& g, int level, bool zoomOut, const TViewBars& b, int refWidth)
{
    TZoomResult r;
    r.level = level;
    // The current level is evaluated on a copy, so g stays untouched when the step is refused.
    TASBarGeometry before = g;
    applyLevel(before, level);
    const int visibleBefore = visibleBars(before, refWidth);
    r.visible = visibleBefore;
    r.firstDrawn = b.firstDrawn;
    r.drawn = drawnBars(b.bars, b.firstDrawn, visibleBefore);

    if (zoomOut) {
        // Everything is on screen and nothing older exists: zooming out
        // further only thins the bars down to the initial width.
        if (b.complete && b.bars <= visibleBefore && level <= kInitialZoomLevel) return r;
        if (level <= kMinZoomLevel) return r;
        r.level = level - 1;
    } else {
        if (level >= kMaxZoomLevel) return r;
        r.level = level + 1;
    }
    r.changed = true;
    applyLevel(g, r.level);
    r.visible = visibleBars(g, refWidth);
    g.msBarStart = barStart(g, refWidth, r.visible);

    if (zoomOut) {
        // If too few bars are held to fill the wider view while older ones exist, the range starts
        // at 0 and askMore tells the caller to fetch more. Otherwise the newest bar stays at the
        // right edge.
        if (!b.complete && b.bars < r.visible) {
            // More bars are asked; the view waits for them and shows what
            // it holds meanwhile.
            r.askMore = true;
            r.firstDrawn = 0;
        } else {
            r.firstDrawn = std::max(0, b.bars - r.visible);
        }
    } else {
        // The newest drawn bar stays the newest drawn bar.
        const int end = b.firstDrawn + drawnBars(b.bars, b.firstDrawn, visibleBefore);
        r.firstDrawn = std::max(0, end - r.visible);
    }
    r.drawn = drawnBars(b.bars, r.firstDrawn, r.visible);
    g.miFirstBar = r.firstDrawn;
    g.miDrawnBars = r.drawn;
    g.miLeadBars = leadBars(b.bars, r.firstDrawn, r.visible);
    return r;
}

bool zoomToSelection(TASBarGeometry& g, int visibleNow, int selBegin, int selEnd, int bars, int refWidth,
                     int* visibleOut)
{
    if (selBegin > selEnd) std::swap(selBegin, selEnd);
    // A reversed drag is normalised first. Nothing changes when the view already shows
    // kMinZoomToBars or fewer, when the start is negative or when there is no width.
    if (visibleNow <= kMinZoomToBars || selBegin < 0 || selEnd < selBegin || refWidth <= 0) return false;
    const int first = g.miFirstBar + selBegin;
    if (first >= bars) return false;
    const int n = std::max(selEnd - selBegin + 1, kMinZoomToBars);
    // With more bars than pixels, bodies become 1 px lines and the gap alone spreads the n bars
    // across the width.
    if (n >= refWidth) {
        g.msBarSpace = 1;
        g.msBarStart = 0;
        g.msBarOffset = float(refWidth) / float(n);
    } else {
        // The pitch is truncated to hundredths, and the leftover width centres the bars. Example:
        // 30 bars over 1571 px give pitch 52.36, start 0.1, body 34.91 and gap 17.45.
        const float pitch = float(std::trunc(double(refWidth) * 100 / n) / 100);
        g.msBarStart = (float(refWidth) - n * pitch) / 2;
        const float w = pitch * 2 / 3;
        // When two thirds of a pitch is 1 px or less, the body stays 1 px and the whole pitch
        // becomes the gap.
        if (w <= 1) {
            g.msBarSpace = 1;
            g.msBarOffset = pitch;
        } else {
            g.msBarSpace = w;
            g.msBarOffset = pitch - w;
        }
    }
    g.miFirstBar = first;
    g.miDrawnBars = drawnBars(bars, first, n);
    g.miBarIndex = -1;
    if (visibleOut) *visibleOut = n;
    return true;
}

TNavResult navigate(TNavKey key, int crosshair, int firstDrawn, int visible, const TViewBars& b, float gap)
{
    TNavResult r;
    r.crosshair = crosshair;
    r.firstDrawn = firstDrawn;
    const int drawn = drawnBars(b.bars, firstDrawn, visible);
    // With nothing drawn, the crosshair is hidden and no key scrolls.
    if (drawn <= 0) {
        r.crosshair = -1;
        return r;
    }
    switch (key) {
    case TNavKey::Home: r.crosshair = 0; break;
    case TNavKey::End: r.crosshair = drawn - 1; break;
    // Left puts a hidden crosshair on the last drawn bar. Otherwise it moves one bar left, and a
    // crosshair beyond the range lands on the last bar. At the first bar it scrolls the range
    // back.
    case TNavKey::Left:
        if (crosshair < 0) r.crosshair = drawn - 1;
        else if (crosshair > 0) r.crosshair = std::min(crosshair, drawn) - 1;
        else {
            r.crosshair = 0;
            int step = 1;
            // The step depends on the gap only while older bars may exist: 28 bars at a gap of 1
            // px or less, 12 below 3 px, else 1. A complete series always steps by 1.
            if (!b.complete) step = gap <= 1 ? 28 : gap < 3 ? 12 : 1;
            r.firstDrawn = std::max(0, firstDrawn - step);
            r.scrolled = r.firstDrawn != firstDrawn;
            // Fewer than 30 bars left before the range asks for older ones. At first bar 0 nothing
            // scrolls and scrolled stays false.
            r.askOlder = !b.complete && r.firstDrawn < 30;
        }
        break;
    // Right scrolls one bar at a time, and only while newer bars exist. The crosshair then stays
    // on the last drawn bar.
    case TNavKey::Right:
        if (crosshair < 0) r.crosshair = 0;
        else if (crosshair < drawn - 1) r.crosshair = crosshair + 1;
        else if (firstDrawn + drawn < b.bars) {
            r.firstDrawn = firstDrawn + 1;
            r.scrolled = true;
            r.crosshair = drawnBars(b.bars, r.firstDrawn, visible) - 1;
        } else r.crosshair = drawn - 1;
        break;
    }
    return r;
}

// --- pane heights ------------------------------------------------------------------

double paneFraction(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A fraction must lie strictly between 0 and 1. Empty text, such as a missing key gives, falls
    // back without a warning.
    if (!ok || !std::isfinite(v) || v <= 0 || v >= 1) {
        if (!text.isEmpty()) qWarning("pane height fraction \"%s\" is unusable; using 0.2", qPrintable(text));
        return kDefaultPaneFraction;
    }
    return v;
}

TPaneLayout layoutPanes(int h, bool visible1, bool visible2, double f1, double f2)
{
    h = std::max(h, 0);
    // Panes are placed from the bottom: pane 2, its splitter, pane 1, its splitter, and then the
    // main pane takes the rest from the top. Example: h = 600 with both fractions 0.2 gives pane 2
    // at 480 (120 high), splitter 477, pane 1 at 357, splitter 354 and a main pane 354 high.
    auto place = [&](double a, double c, TPaneLayout& L) {
        int bottom = h;
        L.height[2] = visible2 ? int(std::trunc(c * h)) : 0;
        L.top[2] = bottom - L.height[2];
        if (visible2) {
            bottom = L.top[2] - kSplitterHeight;
            L.splitterTop[1] = bottom;
        } else L.splitterTop[1] = -1;
        L.height[1] = visible1 ? int(std::trunc(a * h)) : 0;
        L.top[1] = bottom - L.height[1];
        if (visible1) {
            bottom = L.top[1] - kSplitterHeight;
            L.splitterTop[0] = bottom;
        } else L.splitterTop[0] = -1;
        L.top[0] = 0;
        L.height[0] = bottom;
    };
    TPaneLayout L;
    place(f1, f2, L);
    // If the assistant panes leave the main pane no height, both fall back to 0.2. The clamp below
    // covers a centre too small even for that.
    if (L.height[0] <= 0 && (visible1 || visible2)) place(kDefaultPaneFraction, kDefaultPaneFraction, L);
    L.height[0] = std::max(L.height[0], 0);
    return L;
}

namespace {
const QString kHeightGroup = QStringLiteral("K线图Height");
}

std::array<double, 2> readPaneFractions(const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(kHeightGroup);
    // Each key goes through paneFraction, so missing or bad values read as 0.2.
    return {paneFraction(ini.value(QStringLiteral("1")).toString()),
            paneFraction(ini.value(QStringLiteral("2")).toString())};
}

bool writePaneFractions(const QString& iniPath, const std::array<double, 2>& f)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(kHeightGroup);
    ini.setValue(QStringLiteral("1"), QString::number(f[0], 'g', 10));
    ini.setValue(QStringLiteral("2"), QString::number(f[1], 'g', 10));
    ini.endGroup();
    // sync writes now, so status reports whether the file was written.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        qWarning("could not write the pane heights to %s", qPrintable(iniPath));
        return false;
    }
    return true;
}

// --- indicators -------------------------------------------------------------------

int paneForIndicator(const QString& name, bool isMain)
{
    if (isMain) return 0;
    // The comparison is exact and case-sensitive: only "VOL" goes to pane 2, and every other
    // assistant indicator goes to pane 1.
    return name == QLatin1String("VOL") ? 2 : 1;
}

// --- texts -----------------------------------------------------------------------

QStringList cqHintLines(const TPower& p)
{
    QStringList out;
    out << QStringLiteral("除权日期: ") + dateOf(p.mDate).toString(QStringLiteral("yyyy-MM-dd"));
    QString s = QStringLiteral("每十股: ");
    // Amounts are per share but shown per ten shares, hence × 10. numText hides the float noise,
    // so a give of 0.3 prints "3". Only positive parts are listed, and the rights-issue price is
    // not scaled.
    if (p.msGive > 0) s += QStringLiteral("送%1股 ").arg(numText(double(p.msGive) * 10));
    if (p.msPei > 0) s += QStringLiteral("配%1股 ").arg(numText(double(p.msPei) * 10));
    if (p.msPeiPrice > 0) s += QStringLiteral("配股价%1元 ").arg(numText(p.msPeiPrice));
    if (p.msProfit > 0) s += QStringLiteral("红利%1元 ").arg(numText(double(p.msProfit) * 10));
    out << s;
    return out;
}

QString barTimeText(const TKLineInfo* bar, int period)
{
    const bool intraday = kline::isIntradayPeriod(period);
    if (!bar) return intraday ? QStringLiteral("--:--") : QStringLiteral("--/--");
    if (intraday) return timeOf(bar->mTime).toString(QStringLiteral("hh:mm"));
    return dateOf(bar->mTime).toString(QStringLiteral("yyyy-MM-dd"));
}

QString historyCaption(const QString& name, TDateTime barDate)
{
    // QDate::dayOfWeek counts Monday as 1, hence the − 1 index into this Monday-first table.
    static const char16_t* const kWeek[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    const QDate d = dateOf(barDate);
    return name + QLatin1Char(' ') + d.toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral(" 星期") +
           QString::fromUtf16(kWeek[d.dayOfWeek() - 1]);
}

int historyDayOffset(int barIndex, int bars, TDateTime lastBarDate, uint32_t marketDate)
{
    const QDate last = dateOf(lastBarDate);
    // The last bar's date is packed as year × 10000 + month × 100 + day to match marketDate's
    // form. A zero marketDate adds no shift.
    const uint32_t lastYmd = uint32_t(last.year() * 10000 + last.month() * 100 + last.day());
    const int shift = marketDate != 0 && lastYmd != marketDate ? 1 : 0;
    // Example: 100 bars with bar 97 selected give 2, or 3 with the shift. Indexes past the newest
    // bar clamp to 0 before the shift is added.
    return std::max(0, bars - 1 - barIndex) + shift;
}

}  // namespace kview
