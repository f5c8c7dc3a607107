/*
 * Draws the fund-flow panel. recompute turns the security's day statistics into FFlow through
 * news::FundFlow and paints the left and right halves into two images. paintEvent then draws the
 * tabs above those images. ask requests the multi-day statistics, records the exchange's trading
 * date and starts AskTimer. Each tick asks for today's statistic, or for all of them again once
 * the date has moved on, and mDispFundInfo recomputes when data for the shown security arrive. The
 * images are redrawn on resize because their sizes follow the widget's.
 */
#include "web/FunTrendsFrame.h"

#include "model/Commodity.h"
#include "model/ExcInfo.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const char* const kTabs[] = {"当日", "5日", "15日", "30日"};
const QColor kGrey(0xC5, 0xC5, 0xC5);
const QColor kRed(0xFF, 0x55, 0x55);
const QColor kGreen(0x38, 0xE3, 0x64);
const QColor kUpText(0xFA, 0x6E, 0x6D);
const QColor kDownText(0xB5, 0xFC, 0x62);
// Widths of the left label column and the right legend column; the bars start just after the first
// and the pie 20 pixels after the second.
constexpr int kInOutTitle = 160;
constexpr int kStraddleTitle = 230;
}  // namespace

TFunTrendsFrame::TFunTrendsFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // kAskMs is 300,000 ms, one tick every five minutes.
    AskTimer.setInterval(kAskMs);
    connect(&AskTimer, &QTimer::timeout, this, &TFunTrendsFrame::mAskTimerTimer);
}

uint32_t TFunTrendsFrame::tradingDate() const
{
    const TExcInfo* e = mCommodity ? mCommodity->ExcInfo() : nullptr;
    // 0 without a security or its exchange information.
    return e ? e->mcDate : 0;
}

void TFunTrendsFrame::mAskTimerTimer()
{
    if (!mCommodity || !DataService()) return;
    // A security still being set up is only repainted; otherwise a new trading date asks every
    // period again, and the same date asks only today's statistic.
    if (mCommodity->IsInitial()) update();
    else if (tradingDate() != FAskedDate) ask();
    else DataService()->mAskCommDayStat(utStkFund, mCommodity->mstrFullCode(), 1);
}

void TFunTrendsFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    if (!mCommodity || !AExchangers.contains(mCommodity->miExc())) return;
    // Only a reset of the security's own exchange counts, and only when its trading date differs
    // from the one asked.
    if (tradingDate() != FAskedDate) ask();
}

// Tabs are 52 wide every 56 pixels from x 8: tab 2 spans 120 to 171, and the 4-pixel gaps select
// nothing.
QRect TFunTrendsFrame::mTabRect(int tab) const { return QRect(8 + tab * 56, 0, 52, kTabHeight); }

// Bar lefts are 162, 252, 342 and 432 in the left image; the height stays 0 since only the left
// edge is used.
QRect TFunTrendsFrame::barColumn(int bar) { return QRect(kInOutTitle + 2 + bar * 90, 0, 55, 0); }

void TFunTrendsFrame::ask()
{
    if (!mCommodity || !DataService()) return;
    // For a security being set up nothing is asked and the timer is not started; the panel shows
    // what the current statistics give.
    if (mCommodity->IsInitial()) {
        recompute();
        return;
    }
    FAskedDate = tradingDate();
    DataService()->mAskCommMulDayStat(mCommodity->mstrFullCode(), false);
    AskTimer.start();
}

void TFunTrendsFrame::mAssignCommodity(TCommodity* Value)
{
    // Stops ticks for the old security before switching; ask starts them again for the new one.
    AskTimer.stop();
    TQxBaseFrame::mAssignCommodity(Value);
    recompute();
    ask();
}

void TFunTrendsFrame::mDispFundInfo(TCommodity* ACommodity)
{
    if (ACommodity == mCommodity) recompute();
}

void TFunTrendsFrame::mStopData()
{
    TQxBaseFrame::mStopData();
    AskTimer.stop();
}

void TFunTrendsFrame::mSelectTab(int ATab)
{
    // Out-of-range tabs clamp into 0–3.
    mSelectLabel = std::clamp(ATab, 0, 3);
    recompute();
}

void TFunTrendsFrame::recompute()
{
    const TSTKDayStat* today = mCommodity ? mCommodity->DayStat(0) : nullptr;
    // Tab 0 passes no period, so today's statistic is used alone.
    const TSTKDayStat* period = mCommodity && mSelectLabel > 0 ? mCommodity->DayStat(mSelectLabel) : nullptr;
    FFlow = news::FundFlow(today, period);
    drawInOut();
    drawStraddle();
    update();
}

void TFunTrendsFrame::drawInOut()
{
    // The left half takes the odd pixel: a width of 601 gives 301 here and 300 to the right,
    // matching where paintEvent places the right image. Both sizes are at least 1.
    const int w = std::max(1, width() - width() / 2), h = std::max(1, height() - kTabHeight);
    FInOut = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    FInOut.fill(Qt::black);
    QPainter p(&FInOut);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    const char* const names[] = {"主力流入", "主力流出", "主力净流向"};
    const double values[] = {FFlow.mainIn, FFlow.mainOut, FFlow.net};
    for (int i = 0; i < 3; ++i) {
        const QRect line(0, 50 + i * 20 - 10, kInOutTitle, 20);
        p.setPen(kGrey);
        p.drawText(line.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(names[i]));
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("万元"));
        // Inflow is always red and outflow green; the net flow is red above 0.000001, green below
        // -0.000001 and grey in between.
        const QColor c = i == 0 ? kRed : i == 1 ? kGreen : values[i] > 0.000001 ? kRed : values[i] < -0.000001 ? kGreen : kGrey;
        p.setPen(c);
        p.drawText(line.adjusted(0, 0, -24, 0), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", values[i]));
    }
    // Bars: a baseline over 350 pixels, four bars of 55, 90 apart.
    const int base = 70;
    p.setPen(kRed);
    p.drawLine(kInOutTitle, base, kInOutTitle + 350, base);
    double m = 0;
    for (double v : FFlow.orders) m = std::max(m, std::abs(v));
    // Bars scale to the largest magnitude at 50 pixels: orders 200, -100, 50, 0 give heights 50,
    // 25, 13 and 0. All-zero orders keep m at 1.
    if (m == 0) m = 1;
    const char* const bars[] = {"超大单", "大单", "中单", "小单"};
    for (int b = 0; b < 4; ++b) {
        const double v = FFlow.orders[size_t(b)];
        const int x = barColumn(b).left();
        const int bh = int(std::lround(std::abs(v) / m * 50));
        const QString name = QString::fromUtf8(bars[b]), value = QString::asprintf("%.0f", std::abs(v));
        // Positive bars rise above the baseline, with the name under it and the value on top.
        // Negative bars hang from base+1, with the name above and the value beneath. A zero order
        // draws only the texts.
        if (v > 0) {
            QLinearGradient g(x, 0, x + 55, 0);
            g.setColorAt(0, QColor(0x74, 0x02, 0x02));
            g.setColorAt(1, kUpText);
            p.fillRect(QRect(x, base - bh, 55, bh), g);
            p.setPen(kUpText);
            p.drawText(QRect(x, base + 2, 55, 20), Qt::AlignCenter, name);
            p.drawText(QRect(x, base - bh - 20, 55, 20), Qt::AlignCenter, value);
        } else if (v < 0) {
            QLinearGradient g(x, 0, x + 55, 0);
            g.setColorAt(0, QColor(0x41, 0x72, 0x05));
            g.setColorAt(1, kDownText);
            p.fillRect(QRect(x, base + 1, 55, bh), g);
            p.setPen(kDownText);
            p.drawText(QRect(x, base - 20, 55, 20), Qt::AlignCenter, name);
            p.drawText(QRect(x, base + 1 + bh, 55, 20), Qt::AlignCenter, value);
        } else {
            p.setPen(kUpText);
            p.drawText(QRect(x, base + 2, 55, 20), Qt::AlignCenter, name);
            p.drawText(QRect(x, base - 20, 55, 20), Qt::AlignCenter, value);
        }
    }
    p.setPen(kGrey);
    p.drawText(QRect(4, 4, kInOutTitle, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("资金进出统计"));
}

void TFunTrendsFrame::drawStraddle()
{
    const int w = std::max(1, width() / 2), h = std::max(1, height() - kTabHeight);
    FStraddle = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    FStraddle.fill(Qt::black);
    QPainter p(&FStraddle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(3)));
    const QColor buyColors[] = {QColor(0xFF, 0x00, 0x00), QColor(0xF9, 0x51, 0x51), QColor(0xC8, 0x24, 0x23), QColor(0x9C, 0x06, 0x05)};
    const QColor sellColors[] = {QColor(0x00, 0x80, 0x00), QColor(0x52, 0xBF, 0x52), QColor(0x3C, 0xAF, 0x3A), QColor(0x2C, 0x6E, 0x04)};
    int total = 0;
    // Negative shares count as 0 in the total and are skipped in the pie.
    for (int k = 0; k < 4; ++k) total += std::max(0, FFlow.buyShares[size_t(k)]) + std::max(0, FFlow.sellShares[size_t(k)]);
    const QRect pie(kStraddleTitle + 20, 10, 130, 130);
    if (total > 0) {
        // Buys counter-clockwise from the top, sells clockwise (Qt counts
        // angles counter-clockwise from three o'clock in 1/16 degree).
        double at = 90;
        for (int k = 0; k < 4; ++k) {
            const int v = FFlow.buyShares[size_t(k)];
            if (v <= 0) continue;
            const double span = double(v) / total * 360;
            p.setPen(buyColors[k]);
            p.setBrush(buyColors[k]);
            p.drawPie(pie, int(std::lround(at * 16)), int(std::lround(span * 16)));
            at += span;
        }
        at = 90;
        for (int k = 0; k < 4; ++k) {
            const int v = FFlow.sellShares[size_t(k)];
            if (v <= 0) continue;
            const double span = double(v) / total * 360;
            p.setPen(sellColors[k]);
            p.setBrush(sellColors[k]);
            p.drawPie(pie, int(std::lround(at * 16)), -int(std::lround(span * 16)));
            at -= span;
        }
    }
    // The legend shows the raw share values, negatives included, padded to three or four digits.
    const char* const buyNames[] = {"■超大单流入%3d%%", "■大单流入 %4d%%", "■中单流入 %4d%%", "■小单流入 %4d%%"};
    const char* const sellNames[] = {"■超大单流出%3d%%", "■大单流出 %4d%%", "■中单流出 %4d%%", "■小单流出 %4d%%"};
    for (int k = 0; k < 4; ++k) {
        p.setPen(buyColors[k]);
        p.drawText(QRect(4, 30 + k * 20, kStraddleTitle / 2, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::asprintf(buyNames[k], FFlow.buyShares[size_t(k)]));
        p.setPen(sellColors[k]);
        p.drawText(QRect(kStraddleTitle / 2, 30 + k * 20, kStraddleTitle / 2, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::asprintf(sellNames[k], FFlow.sellShares[size_t(k)]));
    }
    p.setPen(kGrey);
    p.drawText(QRect(4, 4, kStraddleTitle, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("资金多空对比"));
}

void TFunTrendsFrame::resizeEvent(QResizeEvent* e)
{
    TQxBaseFrame::resizeEvent(e);
    drawInOut();
    drawStraddle();
}

void TFunTrendsFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    for (int t = 0; t < 4; ++t) {
        const QRect r = mTabRect(t);
        p.setPen(t == mSelectLabel ? QColor(0x2F, 0xB4, 0xED) : kGrey);
        p.drawText(r, Qt::AlignCenter, QString::fromUtf8(kTabs[t]));
        // The selected tab is blue, with a 2-pixel underline inset 5 pixels on each side.
        if (t == mSelectLabel) p.fillRect(QRect(r.left() + 5, r.bottom() - 1, r.width() - 10, 2), QColor(0x2F, 0xB4, 0xED));
    }
    p.drawImage(0, kTabHeight, FInOut);
    // The right image sits at width - width/2, the same split drawInOut and drawStraddle use.
    p.drawImage(width() - width() / 2, kTabHeight, FStraddle);
}

void TFunTrendsFrame::mousePressEvent(QMouseEvent* e)
{
    // Only a press inside a tab changes the selection; other clicks are ignored.
    for (int t = 0; t < 4; ++t)
        if (mTabRect(t).contains(e->position().toPoint())) mSelectTab(t);
}
