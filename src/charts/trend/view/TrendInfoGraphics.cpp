/*
 * Turns the minute under a trend chart's crosshair into text: the information panel's (label,
 * value) rows and their colours, the hint lines of the volume, price and average kinds, and the
 * shared floating window that shows such lines. Every lookup goes through minuteAt, so an index
 * outside the loaded minutes yields "--" values instead of reading past MinAry. TMouseFloatFrm
 * keeps one window in a file-level pointer. ShowHint stores the text and fits the title, and
 * paintEvent draws only what ShowHint stored.
 */
#include "charts/trend/view/TrendInfoGraphics.h"

#include "charts/trend/TrendGraphics.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr QRgb kLabel = 0xFFC5C5C5;
constexpr QRgb kAvg = 0xFFC0C000;

QString clockText(int hhmm)
{
    // Negative clocks come from clockOf when there is no graphics, no trade time or a negative
    // index.
    if (hhmm < 0) return QStringLiteral("--");
    return TVelupUtils::HhmmText(hhmm);
}

bool isMainIndex(const TCommodity& c)
{
    // The panel and the average hint both rename the average row for exactly these two full codes.
    return c.mstrFullCode() == QLatin1String("SH000001") || c.mstrFullCode() == QLatin1String("SZ399001");
}

const TMinInfo* minuteAt(const TTrendGraphics* t, int index)
{
    // Bounds come from mMinuteCount, so -1 (no minute) and any index at or past the loaded count
    // give nullptr.
    if (!t || !t->FCommodity || index < 0 || index >= t->mMinuteCount()) return nullptr;
    return &t->FCommodity->MinAry[size_t(index)];
}

int clockOf(const TTrendGraphics* t, int index)
{
    if (!t || !t->mpTradeTime || index < 0) return -1;
    // The absolute index spans several days of miTotalMins + 1 minutes each, and the remainder is
    // the position within its day. With miTotalMins 240, index 250 maps to minute 9 of the second
    // day.
    return trend::minuteToClock(*t->mpTradeTime, index % (t->miTotalMins + 1));
}

}  // namespace

// --- information panel -----------------------------------------------------------

int TQxStkTrendInfoGraphic::PanelHeight(TDrawModeType AMode)
{
    // Only the metal and oil modes get the shorter panel; every other mode, futures included, gets
    // 250.
    return (AMode == dmtMetal || AMode == dmtOil) ? 160 : 250;
}

QList<QPair<QString, QString>> TQxStkTrendInfoGraphic::Rows() const
{
    QList<QPair<QString, QString>> rows;
    const TCommodity* c = FCommodity;
    const TMinInfo* m = minuteAt(FTrendGph, miIndex);
    // Without a commodity, prices print with 2 decimals and the change is taken against a zero
    // close.
    const int prec = c ? c->mbyPrec() : 2;
    const double yc = c ? c->msLastClose() : 0;
    auto dash = QStringLiteral("--");
    // Zero or negative prices also print as "--", so an empty minute slot does not show 0.00.
    auto price = [&](double v) { return (m && v > 1e-6) ? QString::number(v, 'f', prec) : dash; };
    rows.append({QStringLiteral("时间"), m ? clockText(clockOf(FTrendGph, miIndex)) : dash});
    rows.append({QStringLiteral("价格"), price(m ? m->msPrice : 0)});
    // The change rows need a positive price, and the percent also needs a positive previous close.
    // For example, price 10.50 against close 10.00 gives change 0.50 and "5.00%".
    const bool priced = m && m->msPrice > 1e-6;
    const double rise = priced ? m->msPrice - yc : 0;
    rows.append({QStringLiteral("涨跌"), priced ? QString::number(rise, 'f', prec) : dash});
    rows.append({QStringLiteral("涨跌幅"),
                 (priced && yc > 1e-6) ? QString::asprintf("%.2f%%", rise / yc * 100) : dash});
    // DoDraw colours rows by position (1 price, 2 change, 3 percent, 4 average), so inserting a
    // row before these shifts their colours.
    rows.append({c && isMainIndex(*c) ? QStringLiteral("领先") : QStringLiteral("均价"), price(m ? m->msAvgPrice : 0)});
    rows.append({QStringLiteral("现手"), m ? QString::number(m->mcNewVol) : dash});
    rows.append({QStringLiteral("金额"), m ? TVelupUtils::Int64ToUnitStr(qint64(m->mcNewAmount)) : dash});
    rows.append({QStringLiteral("总手"), m ? TVelupUtils::Int64ToUnitStr(m->mi64Volume) : dash});
    // Only the futures mode appends the two open-interest rows, making 10 rows instead of 8.
    if (meDrawMode == dmtFurtrue) {
        rows.append({QStringLiteral("持仓"), m ? QString::number(m->mcOpenInterest) : dash});
        rows.append({QStringLiteral("增仓"), m ? QString::number(m->miNewOpenInterest) : dash});
    }
    return rows;
}

void TQxStkTrendInfoGraphic::DoDraw()
{
    QPainter* g = FGraphics;
    const QRect r = FRelativeRect;
    g->fillRect(r, Qt::black);
    g->setPen(QColor::fromRgba(0xFF414141));
    g->drawRect(r.adjusted(0, 0, -1, -1));
    const auto rows = Rows();
    if (rows.isEmpty()) return;
    const double yc = FCommodity->msLastClose();
    const TMinInfo* m = minuteAt(FTrendGph, miIndex);
    // The rows share the height minus 3 pixels above and 3 below; a 250-pixel panel with 8 rows
    // gives 30.5 pixels per row.
    const double rowH = (r.height() - 6) / double(rows.size());
    const QFont label = qxfont::pointFont(QStringLiteral("宋体"), 9);
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF box(4, 3 + i * rowH, r.width() - 8, rowH);
        g->setFont(label);
        g->setPen(QColor::fromRgba(kLabel));
        // Each row box holds the label left-aligned in its upper half and the value right-aligned
        // in its lower half.
        g->drawText(box.adjusted(0, 0, 0, -rowH / 2), Qt::AlignLeft | Qt::AlignVCenter, rows[i].first);
        QRgb col = kLabel;
        // With a minute, price and average are coloured against the previous close, and change and
        // percent by the sign of the change. Rows without a rule keep the label colour.
        if (m && (i == 1 || i == 4)) col = TVelupUtils::GetUpDownGPColor(i == 1 ? m->msPrice : m->msAvgPrice, yc);
        else if (m && (i == 2 || i == 3) && m->msPrice > 1e-6) col = TVelupUtils::GetUpDownGPColor(m->msPrice - yc);
        else if (i == 5) col = kAvg;
        g->setPen(QColor::fromRgba(col));
        g->drawText(box.adjusted(0, rowH / 2, 0, 0), Qt::AlignRight | Qt::AlignVCenter, rows[i].second);
    }
}

// --- hint texts --------------------------------------------------------------------

const TMinInfo* TQxStkTrendHintGraphic::Minute() const { return minuteAt(FTrendGph, miIndex); }

QString TQxStkTrendHintGraphic::TimeLine() const
{
    if (!Minute()) return QStringLiteral("时间：--");
    return QStringLiteral("时间：") + clockText(clockOf(FTrendGph, miIndex));
}

QStringList TQxStkTrendInfoGraphic3::Lines() const
{
    const TMinInfo* m = Minute();
    return {TimeLine(), m ? QStringLiteral("成交量：%1").arg(m->mcNewVol) : QStringLiteral("成交量：--")};
}

QStringList TQxStkTrendInfoGraphic4::Lines() const
{
    const TMinInfo* m = Minute();
    const int prec = FCommodity ? FCommodity->mbyPrec() : 2;
    return {TimeLine(), m ? QStringLiteral("价格：") + QString::number(m->msPrice, 'f', prec) : QStringLiteral("价格：--")};
}

QStringList TQxStkTrendInfoGraphic5::Lines() const
{
    const TMinInfo* m = Minute();
    const int prec = FCommodity ? FCommodity->mbyPrec() : 2;
    const QString label = FCommodity && isMainIndex(*FCommodity) ? QStringLiteral("领先") : QStringLiteral("均价");
    return {TimeLine(), label + (m ? QStringLiteral("：") + QString::number(m->msAvgPrice, 'f', prec) : QStringLiteral("：--"))};
}

// --- floating hint window -----------------------------------------------------------

namespace {
TMouseFloatFrm* gFloat = nullptr;
}

TMouseFloatFrm::TMouseFloatFrm()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Showing does not take focus from the chart, so keys and mouse stay with it while the hint
    // follows the pointer.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(220 / 255.0);
    setAutoFillBackground(false);
}

TMouseFloatFrm* TMouseFloatFrm::Instance()
{
    // The window is created lazily with no parent. The destroyed handler clears the pointer, so
    // after a deletion Existing returns nullptr and Instance builds a fresh window.
    if (!gFloat) {
        gFloat = new TMouseFloatFrm();
        QObject::connect(gFloat, &QObject::destroyed, [] { gFloat = nullptr; });
    }
    return gFloat;
}

TMouseFloatFrm* TMouseFloatFrm::Existing() { return gFloat; }

void TMouseFloatFrm::ShowHint(const QString& ATitle, const QStringList& ALines, const QPoint& ATopLeft)
{
    FTitle = ATitle;
    FLines = ALines;
    const int w = 127;
    FTitleSize = 12;
    // Starting at 12 points, the size drops one point at a time until the title fits in the width
    // less 8 pixels (119). It stops at 4, so a title too wide even at 4 is still drawn at 4.
    while (FTitleSize > 4
           && QFontMetrics(qxfont::pointFont(QStringLiteral("微软雅黑"), FTitleSize)).horizontalAdvance(FTitle) > w - 8)
        --FTitleSize;
    // The height is a fixed 82 pixels for the title band and margins, plus 19 per line; 2 lines
    // give 120.
    setGeometry(ATopLeft.x(), ATopLeft.y(), w, int(FLines.size()) * 19 + 82);
    show();
    // show does nothing to a window that is already visible, so update forces the new text to be
    // painted.
    update();
}

void TMouseFloatFrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor::fromRgba(0xFF414141));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(qxfont::pointFont(QStringLiteral("微软雅黑"), FTitleSize));
    p.setPen(QColor::fromRgba(0xFFFFFFFF));
    // The title uses the size ShowHint chose. The lines below start at y 50 in 19-pixel bands,
    // matching the height ShowHint set.
    p.drawText(QRect(4, 8, width() - 8, 30), Qt::AlignCenter, FTitle);
    p.setFont(qxfont::pointFont(QStringLiteral("宋体"), 10));
    p.setPen(QColor::fromRgba(kLabel));
    for (int i = 0; i < FLines.size(); ++i)
        p.drawText(QRect(8, 50 + i * 19, width() - 12, 19), Qt::AlignLeft | Qt::AlignVCenter, FLines[i]);
}
