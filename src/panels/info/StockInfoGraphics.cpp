/*
 * Draws the four quote-panel layers as text placed inside each layer's relative rectangle. All
 * texts and colours come from the stkinfo row builders, and each DoDraw only positions them in
 * fixed rows and columns. The shared helpers skip empty cells, so a cell without text leaves its
 * place blank.
 */
#include "panels/info/StockInfoGraphics.h"

#include "model/Commodity.h"
#include "panels/info/logic/StockInfoRows.h"
#include "shell/frames/QxFonts.h"

#include <QPainter>

using namespace stkinfo;

namespace {

void text(QPainter* g, const QRect& r, int align, const TCell& c, const QFont& f)
{
    // An empty cell draws nothing. This leaves, for example, a ladder level without a price blank.
    if (c.mstrText.isEmpty()) return;
    g->setFont(f);
    g->setPen(QColor::fromRgba(c.mColor));
    g->drawText(r, align | Qt::AlignVCenter, c.mstrText);
}

void label(QPainter* g, const QRect& r, const QString& s, const QFont& f)
{
    text(g, r, Qt::AlignLeft, {s, kLabelColor}, f);
}

void hline(QPainter* g, int x0, int x1, int y)
{
    g->setPen(QColor::fromRgba(kLineColor));
    g->drawLine(x0, y, x1, y);
}

}  // namespace

TQxInfoGraphic::TQxInfoGraphic(TDrawModeType AMode) : meMode(AMode)
{
    // The label and value fonts have the same face and size; only the value font is bold.
    FLabelFont = qxfont::pixelFont(QStringLiteral("宋体"), 13);
    FValueFont = qxfont::pixelFont(QStringLiteral("宋体"), 13);
    FValueFont.setBold(true);
    FSmallFont = qxfont::pixelFont(QStringLiteral("宋体"), 11);
}

// --- ladder -------------------------------------------------------------------------

TQxMMPGraphic::TQxMMPGraphic(TDrawModeType AMode, int ALevels)
    : TQxInfoGraphic(AMode), miLevels(std::clamp(ALevels, 0, 5))
{
}

void TQxMMPGraphic::DoDraw()
{
    QPainter* g = FGraphics;
    const TCommodity& c = *FCommodity;
    const int w = FRelativeRect.width(), h = FRelativeRect.height();
    int y = 0;
    // The metal mode has no 委比/委差 line.
    if (meMode != dmtMetal) {
        const QRect left(0, 0, w / 2, 20), right(w / 2, 0, w - w / 2, 20);
        label(g, left, QStringLiteral(" 委比"), FLabelFont);
        text(g, left.adjusted(0, 0, -4, 0), Qt::AlignRight, BuySellRate(c), FValueFont);
        label(g, right, QStringLiteral(" 委差"), FLabelFont);
        text(g, right.adjusted(0, 0, -4, 0), Qt::AlignRight, BuySellDiff(c), FValueFont);
        y = 21;
        hline(g, 0, w, y);
        if (meMode == dmtUSA) return;
        y += 1;
    }
    const QList<TLadderRow> rows = Ladder(c, miLevels);
    // The rows share the height left after the line and the middle separator.
    const int rowH = LadderRowHeight(meMode == dmtMetal ? h + 22 : h, miLevels);
    // With zero levels there are no rows to draw.
    if (rowH <= 0) return;
    const int priceRight = w * 55 / 100, volRight = w * 82 / 100;
    for (int i = 0; i < rows.size(); ++i) {
        const TLadderRow& r = rows[i];
        const QRect row(0, y, w, rowH);
        label(g, row, QStringLiteral(" ") + r.mstrLabel, FLabelFont);
        text(g, QRect(0, y, priceRight, rowH), Qt::AlignRight, r.mPrice, FValueFont);
        text(g, QRect(0, y, volRight, rowH), Qt::AlignRight, r.mVolume, FValueFont);
        text(g, QRect(0, y, w - 3, rowH), Qt::AlignRight, r.mChange, FSmallFont);
        y += rowH;
        // Ask rows come first, so a separator after row miLevels-1 splits the asks from the bids.
        if (i == miLevels - 1) hline(g, 0, w, y);
    }
}

// --- quote table ----------------------------------------------------------------------

void TQxDynGraphic::DoDraw()
{
    QPainter* g = FGraphics;
    const int w = FRelativeRect.width();
    const int half = w / 2;
    const TDynTable t = QuoteTable(*FCommodity, meMode);
    auto column = [&](const QList<TDynCell>& cells, int x, int y0) {
        int y = y0;
        for (const TDynCell& c : cells) {
            const QRect r(x, y, half, 19);
            label(g, r, QStringLiteral(" ") + c.mstrLabel, FLabelFont);
            const QRect vr = r.adjusted(0, 0, -4, 0);
            // A box is drawn behind values flagged for backing, but not behind "--".
            if (c.mbBacking && c.mValue.mstrText != u"--") {
                const int tw = QFontMetrics(FValueFont).horizontalAdvance(c.mValue.mstrText);
                g->fillRect(QRect(vr.right() - tw - 1, y + 2, tw + 2, 15), QColor::fromRgba(kBackingColor));
            }
            text(g, vr, Qt::AlignRight, c.mValue, FValueFont);
            y += 19;
        }
    };
    column(t.mLeft, 0, 1);
    column(t.mRight, half, 1);
    if (!t.mLeft2.isEmpty()) {
        // The first block holds at most seven 19-pixel rows starting at y 1, so the second block
        // sits below a separator at 134 and starts at 138.
        hline(g, 0, w, 134);
        column(t.mLeft2, 0, 138);
        column(t.mRight2, half, 138);
    }
}

// --- latest trades ---------------------------------------------------------------------

void TQxTickGraphic::DoDraw()
{
    QPainter* g = FGraphics;
    const int w = FRelativeRect.width();
    // As many whole 20-pixel rows as fit are requested. For example, a height of 100 gives 5 rows.
    const QList<TTickRow> rows = TickRows(*FCommodity, FRelativeRect.height() / kRowHeight);
    const int third = w / 3;
    int y = 0;
    for (const TTickRow& r : rows) {
        text(g, QRect(0, y, w, kRowHeight), Qt::AlignLeft, r.mTime, FLabelFont);
        text(g, QRect(0, y, 2 * third - 10, kRowHeight), Qt::AlignRight, r.mPrice, FValueFont);
        text(g, QRect(2 * third + 10, y, third - 14, kRowHeight), Qt::AlignRight, r.mVolume, FValueFont);
        y += kRowHeight;
    }
}

// --- index table ---------------------------------------------------------------------------

void TQxIndexDynGraphic::DoDraw()
{
    QPainter* g = FGraphics;
    const int w = FRelativeRect.width();
    int y = 2;
    for (const TDynCell& c : IndexTable(*FCommodity)) {
        const QRect r(0, y, w - 6, kRowHeight);
        label(g, r, c.mstrLabel, FLabelFont);
        text(g, r, Qt::AlignRight, c.mValue, FValueFont);
        y += kRowHeight;
        // Separators after these two rows split the table into groups.
        if (c.mstrLabel == u" 今日换手" || c.mstrLabel == u" 下跌家数")
            hline(g, 0, w, y - 1);
    }
}
