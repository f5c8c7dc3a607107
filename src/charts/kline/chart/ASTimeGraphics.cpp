/*
 * Draws the date axis under the chart panes into its own image. mDraw clears the image and draws a
 * top border. It then draws the period caption in the first kCaptionWidth pixels, followed by a
 * tick and text for each label from mCalcLabels. mLabelText decides each label by comparing a
 * drawn bar's time with the previous bar's. Labels are placed at the linked pane's bar x through
 * mIdx2X, so labels appear only once the view data and mLinkGph are set. Paint blits the image,
 * and a drag between mouse down and up reports each horizontal pixel delta to mMouseDragEvent.
 */
#include "charts/kline/chart/ASTimeGraphics.h"

#include "model/KLinePeriod.h"
#include "charts/kline/chart/AnalysisGraphics.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct Stamp {
    int y, m, d, hh, mm;
};

// Splits a day-serial time into date and clock: the whole part is the day and the fraction times
// 1440 gives the minutes. For example, a fraction of 0.75 gives 1080 minutes, which is 18:00.
Stamp stampOf(TDateTime t)
{
    // A non-finite time, or one whose magnitude is above 3e6, yields an all-zero stamp.
    if (!std::isfinite(t) || std::abs(t) > 3e6) return {0, 0, 0, 0, 0};   // no date
    // The 1e-9 nudge keeps a time that lies a hair below a whole day, through floating rounding,
    // on that whole day.
    const double day = std::floor(t + 1e-9);
    const QDate d = dateOfDaySerial(day);
    // The % 1440 turns a fraction that rounds up to a full day into 00:00 instead of 24:00.
    const int mins = int(std::lround((t - day) * 1440.0)) % 1440;
    return {d.year(), d.month(), d.day(), mins / 60, mins % 60};
}

constexpr QRgb kText = 0xFFC0C0C0;
constexpr QRgb kCaption = 0xFFFFFF00;

}  // namespace

TASTimeGraphics::TASTimeGraphics()
{
    FFont.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    FFont.setPointSize(9);
    mBitmap = QImage(1, 1, QImage::Format_RGB32);
    mBitmap.fill(Qt::black);
}

TASTimeGraphics::~TASTimeGraphics() = default;

void TASTimeGraphics::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (mBitmap.width() != AWidth || mBitmap.height() != AHeight) {
        mBitmap = QImage(AWidth, AHeight, QImage::Format_RGB32);
        mBitmap.fill(Qt::black);
    }
}

QString TASTimeGraphics::mLabelText(const std::vector<TKLineInfo>& bars, int i, int period, bool AFirst)
{
    if (i < 0 || i >= int(bars.size())) return {};
    const Stamp s = stampOf(bars[size_t(i)].mTime);
    const bool intraday = kline::isIntradayPeriod(period);
    // The first drawn bar always gets a label: month/day for intraday periods, and year/month for
    // the others.
    if (AFirst || i == 0)
        return intraday ? QString::asprintf("%.2d/%.2d", s.m, s.d) : QString::asprintf("%.4d/%.2d", s.y, s.m);
    const Stamp p = stampOf(bars[size_t(i - 1)].mTime);
    const bool newDay = s.y != p.y || s.m != p.m || s.d != p.d;
    switch (period) {
    case kline::kPeriod1Min:
        // One label per hour.
        return newDay || s.hh != p.hh ? QString::asprintf("%.2d:%.2d", s.hh, s.mm) : QString();
    case kline::kPeriodDay:
    case kline::kPeriodWeek:
        // Day and week bars are labelled only where the month or year changes, e.g. the first bar
        // in March after a February bar gives "03".
        return s.m != p.m || s.y != p.y ? QString::asprintf("%.2d", s.m) : QString();
    case kline::kPeriodMonth:
        return s.y != p.y ? QString::asprintf("%4d", s.y) : QString();
    default:
        // Other intraday periods label the first bar of each new day, and any other non-intraday
        // period labels only the first drawn bar.
        return intraday && newDay ? QString::asprintf("%.2d/%.2d", s.m, s.d) : QString();
    }
}

std::vector<TASTimeLabel> TASTimeGraphics::mCalcLabels() const
{
    std::vector<TASTimeLabel> out;
    if (!FView || !FView->mBars || !mLinkGph) return out;
    const auto& bars = *FView->mBars;
    const int first = mLinkGph->mFirstBar(), n = mLinkGph->mDrawnCount();
    const QFontMetrics fm(FFont);
    int lastRight = kCaptionWidth;
    for (int k = 0; k < n; ++k) {
        const QString t = mLabelText(bars, first + k, FView->miPeriod, k == 0);
        if (t.isEmpty()) continue;
        const int x = int(std::lround(mLinkGph->mIdx2X(k)));
        // A label that would overlap the previous one is skipped.
        if (!out.empty() && x < lastRight + 4) continue;
        // The first accepted label must start right of the caption strip; a candidate left of it
        // is dropped and the next one is tried.
        if (out.empty() && x < kCaptionWidth) continue;
        out.push_back({x, first + k, t});
        // The next label needs a 4 px gap past this label's right edge: a label at x 100 that is
        // 30 px wide makes the next one start at 134 or beyond.
        lastRight = x + fm.horizontalAdvance(t);
    }
    return out;
}

void TASTimeGraphics::mDraw()
{
    // The image is cleared even when there is nothing to draw, so a missing commodity or view
    // leaves a black axis.
    mBitmap.fill(Qt::black);
    if (!mCommodtity || !FView) return;
    QPainter g(&mBitmap);
    g.setFont(FFont);
    const int h = mBitmap.height();
    g.setPen(QColor::fromRgba(kchart::kBorderColor));
    g.drawLine(0, 0, mBitmap.width() - 1, 0);
    g.setPen(QColor::fromRgba(kCaption));
    g.drawText(QRect(0, 0, kCaptionWidth, h), Qt::AlignCenter, kline::periodCaption(FView->miPeriod));
    g.setPen(QColor::fromRgba(kText));
    for (const TASTimeLabel& l : mCalcLabels()) {
        g.drawLine(l.miX, 0, l.miX, 3);
        // The text starts 2 px right of its tick, is centred vertically, and runs to the image's
        // right edge.
        g.drawText(QRect(l.miX + 2, 0, mBitmap.width() - l.miX, h), Qt::AlignLeft | Qt::AlignVCenter, l.mText);
    }
}

void TASTimeGraphics::Paint(QPainter& ATarget) const { ATarget.drawImage(0, 0, mBitmap); }

void TASTimeGraphics::mMouseDown(const QPoint& APos)
{
    FMouseDown = true;
    FMouseDownPoint = APos;
}

void TASTimeGraphics::mMouseMove(const QPoint& APos)
{
    if (!FMouseDown) return;
    const int dx = APos.x() - FMouseDownPoint.x();
    if (dx == 0) return;
    // The anchor moves with each reported move, so every call reports only the delta since the
    // last one, and zero-delta moves report nothing.
    FMouseDownPoint = APos;
    if (mMouseDragEvent) mMouseDragEvent(dx);
}

void TASTimeGraphics::mMouseUp(const QPoint&) { FMouseDown = false; }
