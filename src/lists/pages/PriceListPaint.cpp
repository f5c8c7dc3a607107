// Painting of the price list: the header with its sort marker, the rows
// from their worked-out cells, the tab strip and the horizontal track. Texts
// are drawn once into images and copied afterwards.
#include "lists/pages/PriceListFrame.h"

#include "lists/PlateListRules.h"
#include "lists/pages/PriceListSurfaces.h"
#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace plpage;
using namespace plview;

namespace {

// Room a data cell's text leaves to its neighbours, in pixels (the centred
// captions only need to fit).
constexpr int kCellGap = 4;
// How far a column widens for its values, as a multiple of its set width.
constexpr int kMaxGrowth = 3;

bool leftAligned(TFieldID AID)
{
    return AID == fidName || AID == fidCode || AID == fidSSHY || AID == fidLZG || AID == fidZDFB;
}

// A stand-in drawn when an image of the "Img" folder is missing; a null
// pixmap (nothing drawn, no room taken) when there is none.
QPixmap fallbackIcon(const QString& AName)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (AName.startsWith(QLatin1String("Arrow"))) {
        const bool down = AName.contains(QLatin1String("Down"));
        QPolygon tri;
        if (down) tri << QPoint(3, 5) << QPoint(13, 5) << QPoint(8, 11);
        else tri << QPoint(3, 11) << QPoint(13, 11) << QPoint(8, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(down ? QColor(0x38, 0xE3, 0x64) : QColor(0xFF, 0x55, 0x55));
        p.drawPolygon(tri);
        return pm;
    }
    if (AName.startsWith(QLatin1String("TabTri"))) {
        QPolygon tri;
        tri << QPoint(4, 6) << QPoint(12, 6) << QPoint(8, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(AName.contains(QLatin1String("Sel")) ? kTabSelText : kTabText);
        p.drawPolygon(tri);
        return pm;
    }
    if (AName.startsWith(QLatin1String("MgrZX"))) {
        // A list with a pen: the watch-list management tab.
        p.setPen(QPen(kTabText, 1.5));
        for (int y : {4, 8, 12}) p.drawLine(2, y, 9, y);
        p.setPen(QPen(kTabSelText, 2));
        p.drawLine(11, 13, 14, 5);
        return pm;
    }
    QString glyph;
    QColor colour(0xED, 0xB4, 0x2F);
    if (AName == QLatin1String("Star.ico")) glyph = QStringLiteral("★");
    else if (AName == QLatin1String("DoubleArrow.ico")) glyph = QStringLiteral("»");
    else if (AName == QLatin1String("Bell.ico")) glyph = QStringLiteral("♪");
    else if (AName == QLatin1String("Pen.ico")) glyph = QStringLiteral("✎");
    else if (AName == QLatin1String("CheckBoxChecked_16.ico")) glyph = QStringLiteral("☑");
    else if (AName == QLatin1String("CheckBox_16.ico")) glyph = QStringLiteral("☐");
    else if (AName.size() == 5 && AName[0].isDigit()) glyph = AName.left(1);
    if (glyph.isEmpty()) return {};
    QFont f = qxfont::pixelFont(QStringLiteral("宋体"), 13);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return pm;
}

}  // namespace

// ---------------------------------------------------------------------------
// Painting

const QPixmap& TPriceListFrame::icon(const QString& AName)
{
    auto it = mIcons.constFind(AName);
    if (it != mIcons.constEnd()) return *it;
    QPixmap pm(TVelupUtils::GetImgPath() + AName);
    if (pm.isNull()) pm = fallbackIcon(AName);
    return *mIcons.insert(AName, pm);
}

// Texts are drawn once into small images: a repaint mostly shows texts
// drawn before, and copying them is much faster than laying out glyphs.
const QImage& TPriceListFrame::textImage(const QString& AText, const QFont& AFont, int AFontKey, uint32_t ARgb)
{
    QString key = AText;
    key += QChar(0x1F);
    key += QString::number(AFontKey);
    key += QChar(0x1F);
    key += QString::number(ARgb, 16);
    auto it = mTextImages.constFind(key);
    if (it != mTextImages.constEnd()) return *it;
    if (mTextImages.size() >= 8192) mTextImages.clear();
    const QFontMetricsF fm(AFont);
    const int w = int(std::ceil(fm.horizontalAdvance(AText))) + 2;
    const int h = int(std::ceil(fm.height())) + 1;
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(AFont);
    p.setPen(QColor::fromRgb(ARgb));
    p.drawText(QPointF(1, fm.ascent()), AText);
    p.end();
    return *mTextImages.insert(key, img);
}

// A text drawn into a cell of width AWidth: as it is when it fits leaving
// AGap pixels, otherwise shortened with an ellipsis.
const QImage& TPriceListFrame::fittedText(const QImage& AImage, const QString& AText, const QFont& AFont,
                                          int AFontKey, uint32_t ARgb, int AWidth, int AGap)
{
    if (AImage.width() <= AWidth - AGap) return AImage;
    const QString shown = QFontMetricsF(AFont).elidedText(AText, Qt::ElideRight, AWidth - AGap - 2);
    return textImage(shown, AFont, AFontKey, ARgb);
}

// The rise/flat/fall bar of a distribution cell: red, silver and green
// parts from cumulative edges, each wider than 0 with its count in white;
// black when the plate has no members counted; nothing for a malformed text.
void TPriceListFrame::paintZDFBBar(QPainter& p, const QRect& ACell, const QString& AText)
{
    const std::optional<TZDFBCounts> counts = ParseZDFB(AText);
    if (!counts) return;
    const QRect bar = ACell.adjusted(2, 5, -2, -5);
    if (bar.width() <= 0 || bar.height() <= 0) return;
    const TZDFBParts parts = ZDFBParts(*counts, bar.width());
    if (parts.mbEmpty) {
        p.fillRect(bar, Qt::black);
        return;
    }
    const QFont font = mePLType == pltIntePlate ? qxfont::pointFont(QStringLiteral("宋体"), CompactFontSize())
                                               : qxfont::pointFont(QStringLiteral("System"), 9);
    p.save();
    p.setFont(font);
    p.setPen(Qt::white);
    int x = bar.left();
    const struct { int w; QColor c; int n; } part[3] = {{parts.miRed, QColor(0xFF, 0x55, 0x55), counts->miUp},
                                                       {parts.miSilver, QColor(0xC0, 0xC0, 0xC0), counts->miFlat},
                                                       {parts.miGreen, QColor(0x1E, 0xB7, 0x27), counts->miDown}};
    for (const auto& pt : part) {
        if (pt.w <= 0) continue;
        const QRect r(x, bar.top(), pt.w, bar.height());
        p.fillRect(r, pt.c);
        p.drawText(r, Qt::AlignCenter, QString::number(pt.n));
        x += pt.w;
    }
    p.restore();
}

void TPriceListFrame::paintGrid(QPainter& p, const QRect& AExposed)
{
    p.fillRect(AExposed, Qt::black);
    const int gw = mGrid->width();
    // Visible columns: the fixed ones, then those from the left column on.
    struct Span { int col, x, w; };
    QVarLengthArray<Span, 64> spans;
    int x = 0;
    for (int c = 0; c < mCols.size() && x < gw; ++c) {
        if (c >= miFixedCols && c < miLeftCol) continue;
        const int w = std::max(0, mCols[c].miWidth);
        if (w > 0) spans.append({c, x, w});
        x += w;
    }
    const bool sorted = meSortType != stNoSort;
    // Header.
    if (AExposed.top() < HeaderHeight()) {
        for (const Span& s : spans) {
            const QRect r(s.x, 0, s.w, HeaderHeight());
            if (!r.intersects(AExposed) || s.col >= mHeaders.size()) continue;
            const TFieldHeader& h = mHeaders[s.col];
            const QImage& img = fittedText(textImage(h.mstrText, mHeaderFont, -1, 0xC0C0C0), h.mstrText, mHeaderFont,
                                           -1, 0xC0C0C0, s.w, 0);
            int tx = r.left() + (r.width() - img.width()) / 2;
            int iconRoom = 0;
            if (!h.mstrIcon.isEmpty() && !icon(h.mstrIcon).isNull()) {
                const QPixmap& pm = icon(h.mstrIcon);
                p.drawPixmap(r.left() + 2, r.top() + (r.height() - pm.height()) / 2, pm);
                iconRoom = pm.width() + 2;
                tx = std::max(tx, r.left() + iconRoom + 2);
            }
            if (sorted && s.col == miSortCol) {
                const QPixmap& arrow = icon(meSortType == stDescend ? QStringLiteral("ArrowDown.bmp")
                                                                    : QStringLiteral("ArrowUp.bmp"));
                tx = std::max(r.left() + iconRoom, r.right() - arrow.width() - 1 - img.width());
                p.drawPixmap(r.right() - arrow.width(), r.top() + (r.height() - arrow.height()) / 2, arrow);
            }
            p.save();
            p.setClipRect(r);
            const int ty = r.top() + (r.height() - img.height()) / 2;
            p.drawImage(tx, ty, img);
            // The compact watch list marks its sort column by the arrow alone.
            if (sorted && s.col == miSortCol && mePLType != pltInteZXG) {
                p.setPen(kUnderline);
                p.drawLine(tx, ty + img.height(), tx + img.width(), ty + img.height());
            }
            p.restore();
        }
    }
    // Rows. A column too narrow for a value it shows widens after this
    // paint (up to kMaxGrowth times its set width); until then, and beyond
    // that, the value is shortened.
    QVarLengthArray<int, 64> wanted;
    const int last = std::min(miRowCount - 1, miTopRow + miGridRowCapa);
    for (int row = miTopRow; row <= last; ++row) {
        const int y = HeaderHeight() + (row - miTopRow) * RowHeight();
        if (y >= AExposed.bottom() + 1) break;
        if (y + RowHeight() <= AExposed.top()) continue;
        ensureRow(row);
        QVector<TCell>& cells = mRowCells[row - 1];
        for (const Span& s : spans) {
            const QRect r(s.x, y, s.w, RowHeight());
            if (!r.intersects(AExposed)) continue;
            const uint32_t back = CellBackColor(s.col, row);
            if (back != kCellBack) p.fillRect(r, QColor::fromRgb(back));
            if (s.col >= cells.size()) continue;
            TCell& cell = cells[s.col];
            int left = r.left() + 2;
            if (const QPixmap* pm = cell.mstrIcon.isEmpty() ? nullptr : &icon(cell.mstrIcon); pm && !pm->isNull()) {
                p.drawPixmap(r.left() + (cell.mstrText.isEmpty() ? (r.width() - pm->width()) / 2 : 2),
                             r.top() + (r.height() - pm->height()) / 2, *pm);
                left += pm->width() + 2;
            }
            const TFieldID id = mCols[s.col].meID;
            // The distribution counts are for the bar that draws the cell:
            // never shown as text.
            if (id == fidZDFB && !cell.mstrText.isEmpty()) paintZDFBBar(p, r, cell.mstrText);
            if (cell.mstrText.isEmpty() || id == fidZDFB) continue;
            if (cell.mImage.isNull() && s.col < mColGlyphs.size())
                cell.mImage = mColGlyphs[s.col]->image(cell.mstrText, cell.miRgb);
            if (cell.mImage.isNull()) cell.mImage = textImage(cell.mstrText, mColFonts[s.col], s.col, cell.miRgb);
            if (cell.mImage.width() + kCellGap > s.w && s.col != miSizingCol && s.col < mColSetWidths.size() &&
                cell.mImage.width() + kCellGap <= kMaxGrowth * mColSetWidths[s.col]) {
                if (wanted.isEmpty()) wanted.insert(qsizetype(0), mCols.size(), 0);
                wanted[s.col] = std::max(wanted[s.col], cell.mImage.width() + kCellGap);
            }
            if (cell.mImage.width() > r.width() - kCellGap && cell.miFittedWidth != r.width()) {
                cell.mFitted = fittedText(cell.mImage, cell.mstrText, mColFonts[s.col], s.col, cell.miRgb, r.width(),
                                          kCellGap);
                cell.miFittedWidth = r.width();
            }
            const QImage& img = cell.mImage.width() > r.width() - kCellGap ? cell.mFitted : cell.mImage;
            int tx;
            if (id == fidXH) tx = r.left() + (r.width() - img.width()) / 2;
            else if (leftAligned(id)) tx = left;
            else tx = r.right() - 2 - img.width();
            const int ty = r.top() + (r.height() - img.height()) / 2;
            if (img.width() > r.width() - kCellGap) {
                p.save();
                p.setClipRect(r);
                p.drawImage(std::max(tx, r.left()), ty, img);
                p.restore();
            } else {
                p.drawImage(tx, ty, img);
            }
        }
    }
    // Columns fitted to the grid stay so: their values are shortened.
    if (!wanted.isEmpty() && !mbWidenPending && !fitsColumns()) {
        mbWidenPending = true;
        QTimer::singleShot(0, this, [this, w = QVector<int>(wanted.begin(), wanted.end())] {
            mbWidenPending = false;
            widenColumns(w);
        });
    }
}

void TPriceListFrame::widenColumns(const QVector<int>& AWidths)
{
    if (AWidths.size() != mCols.size()) return;   // the columns changed meanwhile
    bool changed = false;
    for (int c = 0; c < AWidths.size(); ++c) {
        if (AWidths[c] <= mCols[c].miWidth) continue;
        mCols[c].miWidth = AWidths[c];
        changed = true;
    }
    if (changed) layoutChildren();
}

void TPriceListFrame::paintTabStrip(QPainter& p)
{
    p.fillRect(mStrip->rect(), Qt::black);
    const QFont font = qxfont::pointFont(QStringLiteral("宋体"), 10);
    p.setFont(font);
    for (int i = 0; i < mClassTabs.size(); ++i) {
        const TClassTab& t = mClassTabs[i];
        const bool sel = i == miTabIndex;
        p.fillRect(t.mRect, sel ? kTabSelBack : kTabBack);
        p.setPen(sel ? kTabSelText : kTabText);
        QRect text = t.mRect;
        if (t.mbHasMenu) text.setRight(text.right() - 18);
        if (!t.mstrIcon.isEmpty()) {
            // The image sits just left of the centred caption.
            const QPixmap& pm = icon(t.mstrIcon);
            const int textW = p.fontMetrics().horizontalAdvance(t.mLabel);
            const int x = std::max(t.mRect.left() + 2, text.center().x() - textW / 2 - pm.width() + 4);
            p.drawPixmap(x, t.mRect.top() + (t.mRect.height() - pm.height()) / 2, pm);
        }
        p.drawText(text, Qt::AlignCenter, t.mLabel);
        if (t.mbHasMenu) {
            const QPixmap& tri = icon(sel ? QStringLiteral("TabTriSel.bmp") : QStringLiteral("TabTri.bmp"));
            p.drawPixmap(t.mRect.right() - 5 - tri.width(), t.mRect.top() + (t.mRect.height() - tri.height()) / 2, tri);
        }
    }
    // The horizontal track.
    const QRect track(miHTrackLeft, 0, miHTrackWidth - 1, kStripHeight - 1);
    p.setPen(kTrackEdge);
    p.drawRect(track);
    if (!mbHDragging) miHThumbLeft = HThumbLeft(miHTrackWidth, kHThumbWidth, miLeftCol, ColCount(), miFixedCols);
    p.fillRect(QRect(miHTrackLeft + miHThumbLeft, 3, kHThumbWidth, kStripHeight - 7), kThumbColor);
}
