/*
 * Builds and paints the interval statistics table. mCells turns one TInterStatValues into 28
 * cells, row by row as label and value pairs. mCellRect splits the layer's area into a 7 by 4
 * grid. DoDraw reads the values from the parent form, then draws each cell with text right-aligned
 * in its rectangle, values bold and labels plain. Colours come from TVelupUtils::GetUpDownGPColor:
 * prices are compared with msLastClose, and signed figures go by their own value.
 */
#include "charts/kline/view/InterStatisticsGraphic.h"

#include "charts/kline/view/InterStatisticsForm.h"
#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QPainter>

namespace {

// Two decimals, e.g. 12.5 gives "12.50".
QString fixed2(double v) { return QString::asprintf("%.2f", v); }

}  // namespace

std::array<TInterStatCell, TInterStatisticsGraphic::kRows * 4>
TInterStatisticsGraphic::mCells(const TInterStatValues& v) const
{
    const istat::TResult& r = v.mResult;
    // Labels and plain values share kLabelColor, and only values are bold.
    auto label = [](const char* t) { return TInterStatCell{QString::fromUtf8(t), kLabelColor, false}; };
    auto plain = [](const QString& t) { return TInterStatCell{t, kLabelColor, true}; };
    auto price = [&](double p) { return TInterStatCell{fixed2(p), TVelupUtils::GetUpDownGPColor(p, v.msLastClose), true}; };
    auto sign = [](const QString& t, double x) { return TInterStatCell{t, TVelupUtils::GetUpDownGPColor(x), true}; };
    // An empty ratio shows "--" in the label colour.
    auto signedRatio = [&](std::optional<double> x) {
        return x ? sign(istat::SignedText(x), *x) : plain(QStringLiteral("--"));
    };
    // "--" also when the chart is adjusted (mCQType not ctNone), even if a ratio exists.
    auto comparison = [&](TCommodity* c, std::optional<double> x) {
        return c && mCQType == ctNone ? signedRatio(x) : plain(QStringLiteral("--"));
    };
    // The order must fill exactly kRows * 4 = 28 cells; the last row's two empty cells are skipped
    // by DoDraw.
    return {
        label("起始价"), price(r.msStartPrice), label("终止价"), price(r.msEndPrice),
        label("最高"), price(r.msHighPrice), label("最低"), price(r.msLowPrice),
        label("均价"), price(r.msAvgPrice), label("涨跌值"), sign(fixed2(r.msUpDown), r.msUpDown),
        label("涨跌幅"), signedRatio(r.msUpDownRatio),
        label("振幅"), plain(r.msSwingPercent ? QString::asprintf("%.2f%%", *r.msSwingPercent) : QStringLiteral("--")),
        label("大盘对比"), comparison(mDPCommodity, v.msDPRatio), label("行业对比"), comparison(mHYCommodity, v.msHYRatio),
        label("总手"), plain(istat::VolumeText(r.mi64Volume)), label("金额"), plain(istat::AmountText(r.mi64Amount)),
        label("换手"), plain(QString::asprintf("%.2f%%", r.msTurnover)), TInterStatCell{}, TInterStatCell{},
    };
}

QRect TInterStatisticsGraphic::mCellRect(int ARow, int ACol) const
{
    // For example, a 440 by 140 area gives cells 100 by 20, and cell (2, 3) starts at x 300, y 43;
    // the right 40 px stay unused.
    const int h = FRelativeRect.height() / kRows;
    const int w = (FRelativeRect.width() - 40) / 4;
    return QRect(ACol * w, 3 + ARow * h, w, h);
}

void TInterStatisticsGraphic::DoDraw()
{
    // Values come only from the parent form, so nothing is drawn without one.
    if (!mParentForm) return;
    QPainter& g = *FGraphics;
    const QFont labelFont = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1));
    QFont valueFont = qxfont::pointFont(QStringLiteral("System"), qxfont::sharedSize(2));
    valueFont.setBold(true);
    const auto cells = mCells(mParentForm->mValues());
    for (int i = 0; i < int(cells.size()); ++i) {
        const TInterStatCell& c = cells[size_t(i)];
        if (c.mText.isEmpty()) continue;
        g.setFont(c.mbValue ? valueFont : labelFont);
        g.setPen(QColor::fromRgba(c.mColor));
        // Index 9, for example, maps to row 2, column 1.
        g.drawText(mCellRect(i / 4, i % 4), Qt::AlignRight | Qt::AlignVCenter, c.mText);
    }
}
