/*
 * Draws the chip distribution panel. mSetValue keeps a callback to the K-line view, the exclusive
 * end bar and the current price. mDraw pulls fresh view data through that callback and runs
 * chip::Compute over the bars before the end. It then draws one line per non-empty price bucket on
 * the main pane's price scale, in the down colour up to the close's bucket and the up colour above
 * it, and finishes with the eight-row figures block. mResult holds the last distribution and is
 * reset on every draw.
 */
#include "panels/info/ChipGraphic.h"

#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QPainter>

#include <cmath>

void TQxCMGraphic::mSetValue(TViewSource AParent, int AIndex, float ACurValue)
{
    mParent = std::move(AParent);
    miEnd = AIndex;
    msCur = ACurValue;
    if (!mParent) return;
    const chip::TViewData v = mParent();
    miGphHeight = v.miMainHeight;
    // A price near zero falls back to the close of bar AIndex − 1, but only when that bar exists:
    // AIndex 10 takes bar 9's close.
    if (ACurValue < 1e-6f && AIndex >= 2 && AIndex - 1 < v.miCount && v.mBars) msCur = v.mBars[AIndex - 1].msClose;
}

void TQxCMGraphic::mDraw(QPainter& g, bool bClear)
{
    g.fillRect(mRect, Qt::black);
    g.setPen(TColorToQColor(0x1E1E1E));
    g.drawLine(mRect.left(), mRect.top(), mRect.right(), mRect.top());
    // Reset before every early return, so after a cleared or skipped draw mResult is empty.
    mResult = chip::TResult();
    if (bClear || !mCommodity || !mParent || miEnd <= 0) return;
    const chip::TViewData v = mParent();
    // An end index of another security (a change not redrawn yet) is not used.
    if (v.mCommodity != mCommodity || !v.mBars || v.miCount <= 0) return;
    // The end is clipped to the bars the view holds.
    const int end = std::min(miEnd, v.miCount);
    chip::TInput in;
    in.mBars = v.mBars;
    in.miCount = v.miCount;
    in.miEnd = end;
    in.mi64FloatIssued = mCommodity->mi64FloatIssued();
    in.msVMax = v.msVMax;
    in.msVMin = v.msVMin;
    mResult = chip::Compute(in);
    const chip::TResult& r = mResult;
    const double close = v.mBars[end - 1].msClose;
    const double cur = msCur >= 1e-6f ? msCur : close;

    // Lines on the main pane's price scale.
    const int height = miGphHeight > 0 ? miGphHeight : v.miMainHeight;
    if (r.mbExists && r.msMaxCB > 0 && r.msDP > 0 && v.msVMax > v.msVMin && height > 0) {
        // The buckets start at msLow and step by msDP. Example: low 10, step 0.1, scale 11–12: t =
        // 20, e = 10 and s = 10. With a height of 300, h = 0.1 / 1 × 300 = 30 px per bucket.
        const int t = std::min(int(std::floor((v.msVMax - r.msLow) / r.msDP)), chip::kBuckets - 1);
        const int e = int(std::ceil((v.msVMin - r.msLow) / r.msDP));
        const int s = std::max(e, 0);
        const double h = r.msDP / (v.msVMax - v.msVMin) * height;
        const int c = int(std::lround((close - r.msLow) / r.msDP));
        const int top = mRect.top() + kBandTop;
        const int width = mRect.width() - 2;
        // Bucket e sits on the bottom edge of the band, and each bucket above it is h pixels
        // higher.
        auto y = [&](int b) { return top + height - int(std::lround((b - e) * h)); };
        auto line = [&](int b) {
            // A line's length is the bucket's share of the largest bucket, taken across the width
            // less 2 px.
            const int x1 = mRect.left() + 1 + int(std::lround(r.mRec.mpaCB[size_t(b)] / r.msMaxCB * width));
            g.drawLine(mRect.left() + 1, y(b), std::min(x1, mRect.right()), y(b));
        };
        g.setPen(TColorToQColor(r.mRec.mclDown));
        int lastY = 0;
        bool up = false;
        for (int b = s; b <= t; ++b) {
            if (r.mRec.mpaCB[size_t(b)] <= 1e-6) continue;
            // Buckets above the close's are in profit: the colour changes at
            // the first one drawn, whether or not the bucket right above the
            // close holds anything.
            if (!up && b > c) {
                g.setPen(TColorToQColor(r.mRec.mclUp));
                up = true;
            }
            // A bucket within 1 px of the last line drawn is skipped, so dense buckets do not
            // overdraw each other.
            if (std::abs(y(b) - lastY) > 1) {
                line(b);
                lastY = y(b);
            }
        }
        const int med = r.mRec.maPO[2];
        // The white line for bucket maPO[2] is drawn only when that bucket lies strictly inside
        // the visible range.
        if (s < med && med < t) {
            g.setPen(Qt::white);
            line(med);
        }
    }

    // The figures block at the bottom.
    const auto rows = chip::Figures(r, v.mBars[end - 1].mTime, close, cur, v.mbIntraday, true);
    // The block takes the bottom 150 px, or starts at the top when the rect is shorter; each row
    // is 150 / 8 = 18 px high.
    const int blockTop = std::max(0, mRect.height() - kTextRectHeight) + mRect.top();
    const int rowH = kTextRectHeight / 8;
    g.setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    for (int i = 0; i < 8; ++i) {
        const auto& row = rows[size_t(i)];
        g.setPen(TColorToQColor(0xC0C0C0));
        g.drawText(QRect(mRect.left() + 5, blockTop + i * rowH + 2, mRect.width() / 2, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                   row.mstrLabel);
        // A row with no value shows only its label.
        if (row.mstrValue.isEmpty()) continue;
        g.setPen(TColorToQColor(row.mColor));
        g.drawText(QRect(mRect.left(), blockTop + i * rowH, mRect.width() - 5, rowH), Qt::AlignRight | Qt::AlignVCenter,
                   row.mstrValue);
    }
}
