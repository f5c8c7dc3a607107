/*
 * Draws a scrolling list of cell rows with an optional title strip and its own vertical scroll
 * track, built from child widgets whose paint and mouse events all pass through eventFilter. Rows
 * are rendered by mDrawListItems into the off-screen pixmap mBitmap and the title by mDrawTitle
 * into mTitleBitmap; paint events only copy these pixmaps. mLayout places the children and derives
 * the visible row count, mUpdateScrollbar derives the thumb's travel per row, and mPlaceThumb and
 * mSetThumbTop convert between the first shown row and the thumb's top. Setters that change
 * content or size call mLayout, then mUpdateScrollbar, then redraw, because showing the track
 * narrows the surface and changes what fits. Pointer handling tracks the hovered row and column
 * for link cells, keeps the selection and emits click and double-click signals.
 */
#include "lists/widgets/QxListView.h"

#include "model/VelupUtils.h"
#include "model/FieldDefs.h"
#include "shell/frames/QxFonts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include <cmath>

namespace {

// Width the scroll track takes from the right of the row surface while it is shown.
constexpr int kTrackWidth = 13;
constexpr int kThumbLeft = 2;
constexpr int kThumbWidth = 9;
constexpr int kThumbHeight = 21;
// Thumb geometry inside the track; together these set the range the thumb top may take, from
// mThumbMin to mThumbMax.
constexpr int kThumbMargin = 3;     // thumb travel stops this far from both track ends
constexpr int kRowTop = 2;          // the first row starts this far below the surface top
const QColor kEdgeColor(0x41, 0x41, 0x41);
const QColor kLinkHoverColor(0xED, 0xB4, 0x2F);
const QColor kSelectedBack = QColor::fromRgba(0x32C4C4C4);
const QColor kRedSplitLine(0xC0, 0x00, 0x00);

// Clamps a row's declared cell count to the cells it really holds, so a stale count never indexes
// past the list: a count of 8 with 5 cells gives 5, and -1 gives 0.
int cellCount(int ACount, const QList<TSubItem>& ACells) { return qBound(0, ACount, int(ACells.size())); }


// saNear and any other value fall to left alignment.
Qt::Alignment horizontal(TStringAlignment A)
{
    switch (A) {
    case saCenter: return Qt::AlignHCenter;
    case saFar: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// Only adds style bits to the font and never clears ones already set, so callers start from a
// fresh copy.
void applyStyle(QFont& AFont, int AStyle)
{
    if (AStyle & fsBold) AFont.setBold(true);
    if (AStyle & fsItalic) AFont.setItalic(true);
    if (AStyle & fsUnderline) AFont.setUnderline(true);
    if (AStyle & fsStrikeOut) AFont.setStrikeOut(true);
}

// Currency cells are formatted with miFrac decimals clamped to 0..6, so 3.14159 with miFrac 2
// shows "3.14"; arrow 1 appends an up arrow, 2 a down arrow, and any other value adds nothing.
QString cellText(const TSubItem& ACell)
{
    QString text = ACell.mSubItemType == stCurrency
                       ? QString::number(double(ACell.msCurrency), 'f', qBound(0, ACell.miFrac, 6))
                       : ACell.mstrText;
    if (ACell.byArrow == 1) text += QChar(0x2191);
    else if (ACell.byArrow == 2) text += QChar(0x2193);
    return text;
}

}  // namespace

// Every painted child is opaque and filtered through this object, so eventFilter does all of their
// painting; the title and the track start hidden until content asks for them.
TQxListView::TQxListView(QWidget* AOwner, TDataService* ADataService) : QWidget(AOwner), mDataService(ADataService)
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    mTitlePaintBox = new QWidget(this);
    mTitlePaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    mTitlePaintBox->installEventFilter(this);
    mTitlePaintBox->hide();

    mPanel = new QWidget(this);
    mPanel->setAutoFillBackground(true);
    QPalette pal = mPanel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    mPanel->setPalette(pal);
    mPaintBox = new QWidget(mPanel);
    mPaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    mPaintBox->setMouseTracking(true);
    mPaintBox->installEventFilter(this);

    mVerScrollPanel = new QWidget(this);
    mVerScrollPanel->setAttribute(Qt::WA_OpaquePaintEvent);
    mVerScrollPanel->installEventFilter(this);
    mVerScrollImage = new QWidget(mVerScrollPanel);
    mVerScrollImage->setAttribute(Qt::WA_OpaquePaintEvent);
    mVerScrollImage->installEventFilter(this);
    mVerScrollImage->setGeometry(kThumbLeft, kThumbMargin, kThumbWidth, kThumbHeight);
    QPixmap thumb(TVelupUtils::GetImgPath() + QStringLiteral("VerScroll.png"));
    // Without the thumb image, the thumb's paint falls back to a drawn rectangle.
    if (!thumb.isNull())
        mThumbPixmap = thumb.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    mVerScrollPanel->hide();

    // Gives the children their first geometry and row count before any content arrives.
    mLayout();
}

TQxListView::~TQxListView() = default;

// ---------------------------------------------------------------------------
// Layout

void TQxListView::mLayout()
{
    // Uses isVisibleTo(this) so the layout is right even while the whole view is hidden; rows are
    // truncated, so a 300 high view with a 20 high title and 20 high rows gives a 280 surface and
    // 14 rows.
    const int w = width();
    const int h = height();
    const int top = mbTitle ? qMin(miTitleHeight, h) : 0;
    mTitlePaintBox->setGeometry(0, 0, w, top);
    const bool track = mVerScrollPanel->isVisibleTo(this);
    const int panelW = qMax(0, track ? w - kTrackWidth : w);
    mVerScrollPanel->setGeometry(panelW, top, qMin(kTrackWidth, w), h - top);
    mPanel->setGeometry(0, top, panelW, h - top);
    mPaintBox->setGeometry(0, 0, panelW, h - top);
    miListRowCount = msListRowHeight > 0 ? int(mPaintBox->height() / msListRowHeight) : 0;
}

void TQxListView::resizeEvent(QResizeEvent*)
{
    // Layout first, since both the scrollbar ranges and the redraws read the new sizes and row
    // count.
    mLayout();
    mUpdateScrollbar();
    if (mbTitle) mDrawTitle();
    mDrawListItems();
}

// ---------------------------------------------------------------------------
// Content

void TQxListView::mSetTitleItem(bool AVisible, int AHeigth, const TTitleContent& ATitle)
{
    // Taken before the state changes: only a change in visibility or in a shown title's height
    // moves the rows and needs the scrollbar recomputed.
    const bool changed = AVisible != mbTitle || (AVisible && AHeigth != miTitleHeight);
    // Hiding keeps the stored title and height, so SetShowTitle(true) later restores them
    // unchanged.
    if (AVisible) {
        mTitle = ATitle;
        miTitleHeight = qMax(0, AHeigth);
    }
    mbTitle = AVisible;
    mTitlePaintBox->setVisible(AVisible);
    mLayout();
    if (AVisible) mDrawTitle();
    if (changed) {
        mUpdateScrollbar();
        mDrawListItems();
    }
}

void TQxListView::mSetListItems(const QList<TItemContent>& AItems)
{
    mLayout();   // a list resized while hidden has had no resize event yet
    mItems = AItems;
    const int count = int(mItems.size());
    // Indexes left from a longer list would point past the rows.
    if (miSelectedIndex >= count) miSelectedIndex = -1;
    if (miMouseMoveIndex >= count) miMouseMoveIndex = -1;
    // An empty list also drops the selection and scrolls to the top.
    if (count == 0) {
        miSelectedIndex = -1;
        miCurrentRowIndex = 0;
    } else if (miCurrentRowIndex >= count) {
        // Pulls the first row back so the last page is full: with 30 rows and 14 visible, a first
        // row of 40 becomes 16.
        miCurrentRowIndex = qMax(0, count - miListRowCount);
    }
    mUpdateScrollbar();
    mDrawListItems();
}

// Drops the rows and every pointer, selection, drag and scroll state, then repaints an empty
// surface.
void TQxListView::mRefresh()
{
    mItems.clear();
    miMouseMoveIndex = -1;
    miMouseMoveCol = -1;
    miSelectedIndex = -1;
    mX = -1;
    mY = -1;
    miCurrentRowIndex = 0;
    mbThumbDrag = false;
    mUpdateScrollbar();
    mDrawListItems();
}

const TItemContent* TQxListView::mGetItem(int AIdx) const
{
    // Returns null outside 0..count-1; the pointer refers into mItems and lasts only until the
    // rows are replaced.
    return AIdx >= 0 && AIdx < mItems.size() ? &mItems[AIdx] : nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void TQxListView::SetListRowHeight(float AValue)
{
    // Written this way so NaN, zero, negative and infinite heights are all rejected, since NaN
    // fails the comparison.
    if (!(AValue > 0) || !std::isfinite(AValue)) return;
    msListRowHeight = AValue;
    mLayout();
    mUpdateScrollbar();
    mDrawListItems();
}

void TQxListView::SetShowTitle(bool AValue)
{
    if (AValue == mbTitle) return;
    // Reuses the stored height and title, so showing needs no new content.
    mSetTitleItem(AValue, miTitleHeight, mTitle);
}

void TQxListView::SetShowScrollbar(bool AValue)
{
    mbShowScrollbar = AValue;
    mUpdateScrollbar();
    mDrawListItems();
}

void TQxListView::SetSelectedIndex(int AValue)
{
    // -1 clears the selection; other out-of-range values and the current value are ignored without
    // a repaint.
    if (AValue < -1 || AValue >= mItems.size() || AValue == miSelectedIndex) return;
    miSelectedIndex = AValue;
    mDrawListItems();
}

void TQxListView::SetCurrentRowIndex(int AValue)
{
    // Any existing row is accepted, even past miListRowOffset; the thumb then stays at its bottom
    // stop because mPlaceThumb clamps the row.
    if (AValue < 0 || AValue >= mItems.size() || AValue == miCurrentRowIndex) return;
    miCurrentRowIndex = AValue;
    mPlaceThumb();
    mDrawListItems();
}

void TQxListView::SetBackColor(const QColor& AColor)
{
    mBackColor = AColor;
    mDrawListItems();
}

// ---------------------------------------------------------------------------
// Scroll bar

int TQxListView::mThumbMin() const { return kThumbMargin; }

int TQxListView::mThumbMax() const
{
    // The lowest top the thumb may take; it never goes below the top stop, so a track shorter than
    // the thumb gives zero travel.
    return qMax(kThumbMargin, mVerScrollPanel->height() - kThumbMargin - kThumbHeight);
}

bool TQxListView::ScrollbarVisible() const { return mVerScrollPanel->isVisibleTo(this); }

int TQxListView::ScrollThumbTop() const { return mVerScrollImage->y(); }

void TQxListView::mUpdateScrollbar()
{
    const int count = int(mItems.size());
    // The track appears only when enabled and when there are more rows than fit.
    const bool show = mbShowScrollbar && count > 0 && count > miListRowCount;
    if (show != ScrollbarVisible()) {
        mVerScrollPanel->setVisible(show);
        mLayout();   // the surface's width changes
    }
    if (show) {
        miListRowOffset = count - miListRowCount;
        // The thumb travels from the top stop to the bottom stop over the
        // rows beyond the visible ones, so its last step shows the last row.
        miVScrollArea = mThumbMax() - mThumbMin();
        // Example: a 280 high track gives stops 3 and 256, an area of 253; 30 rows with 14 visible
        // give an offset of 16, so each row moves the thumb 15.8125 pixels.
        msPerHeight = float(miVScrollArea) / float(miListRowOffset);
    } else {
        miListRowOffset = 0;
        msPerHeight = 0;
        miVScrollArea = 0;
    }
    mPlaceThumb();
}

void TQxListView::mPlaceThumb()
{
    // With the example above, row 8 gives 3 + lround(126.5) = 130; rows past the offset keep the
    // thumb at the bottom stop.
    const int rows = qMin(miCurrentRowIndex, miListRowOffset);
    const int top = mThumbMin() + int(std::lround(rows * double(msPerHeight)));
    mVerScrollImage->move(kThumbLeft, qBound(mThumbMin(), top, mThumbMax()));
}

void TQxListView::mSetThumbTop(int ATop)
{
    // The thumb follows the pointer freely within the stops and is not snapped to a row position.
    const int top = qBound(mThumbMin(), ATop, mThumbMax());
    mVerScrollImage->move(kThumbLeft, top);
    // Without a scroll range the thumb moves but no rows scroll.
    if (miListRowOffset <= 0 || msPerHeight <= 0) return;
    // Inverse of mPlaceThumb: a top of 130 gives lround(127 / 15.8125) = 8.
    const int row = qBound(0, int(std::lround((top - mThumbMin()) / double(msPerHeight))), miListRowOffset);
    // Repaints only when the first shown row really changes.
    if (row != miCurrentRowIndex && row < mItems.size()) {
        miCurrentRowIndex = row;
        mDrawListItems();
    }
}

// ---------------------------------------------------------------------------
// Drawing

// The texts of the rows, drawn once into small transparent images: a repaint
// (pointer, selection, scrolling, flashing cells) mostly shows texts drawn
// before, and copying them is several times faster than drawing the glyphs.
const QImage& TQxListView::mTextImage(const QString& AText, const QFont& AFont, int AFontKey, QRgb AColor,
                                      const QFontMetricsF& AMetrics)
{
    // Key joins the text, font key and colour with a separator that the texts do not contain, so
    // different fonts or colours of the same text get separate images.
    QString key = AText;
    key += QChar(0x1F);
    key += QString::number(AFontKey, 16);
    key += QChar(0x1F);
    key += QString::number(AColor, 16);
    auto it = mTextImages.constFind(key);
    if (it != mTextImages.constEnd()) return *it;
    // The cache is emptied whole once it reaches 4096 entries, bounding memory without tracking
    // use.
    if (mTextImages.size() >= 4096) mTextImages.clear();
    // One pixel of margin on each side and one extra row; the text is drawn at x 1 with its
    // baseline at the ascent, which is why the caller places the image at x - 1 and base - ascent.
    const int w = int(std::ceil(AMetrics.horizontalAdvance(AText))) + 2;
    const int h = int(std::ceil(AMetrics.height())) + 1;
    QImage img(qMax(1, w), qMax(1, h), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(AFont);
    p.setPen(QColor::fromRgba(AColor));
    p.drawText(QPointF(1, AMetrics.ascent()), AText);
    p.end();
    return *mTextImages.insert(key, img);
}

// Lays cells out left to right: fixed columns are always kept, columns from the fixed count up to
// ALeftCol are skipped, widths are percents of AWidth unless APixels, and zero or negative widths
// are skipped. Width 400 with 20, 30, 50 percent, one fixed column and left column 2 gives cell 0
// at 0 width 80 and cell 2 at 80 width 200.
QList<TQxListView::TColumnSpan> TQxListView::ColumnSpans(const QList<TSubItem>& ACells, int ACount, int AWidth,
                                                         bool APixels, int AFixed, int ALeftCol)
{
    QList<TColumnSpan> spans;
    const int n = cellCount(ACount, ACells);
    const int fixed = qMax(0, AFixed);
    int left = 0;
    // Stops once the next span would start at or past AWidth; the last span may still overrun the
    // right edge.
    for (int i = 0; i < n && left < AWidth; ++i) {
        if (i >= fixed && i < ALeftCol) continue;   // scrolled out to the left
        const int percent = ACells[i].miWidth;
        // The product is widened to 64 bits so large widths times percents cannot overflow.
        const int w = percent <= 0 ? 0 : APixels ? percent : int(qint64(AWidth) * percent / 100);
        if (w <= 0) continue;
        spans.append({i, left, w});
        left += w;
    }
    return spans;
}

int TQxListView::ColumnAt(const QList<TSubItem>& ACells, int ACount, int AWidth, int AX, bool APixels, int AFixed,
                          int ALeftCol)
{
    // The first span whose right edge lies past AX decides; a point left of it, such as a negative
    // AX, and a point past all spans both give -1.
    for (const TColumnSpan& s : ColumnSpans(ACells, ACount, AWidth, APixels, AFixed, ALeftCol))
        if (s.miLeft + s.miWidth > AX) return AX >= s.miLeft ? s.miIndex : -1;
    return -1;
}

void TQxListView::SetPixelWidths(bool AValue)
{
    mbPixelWidths = AValue;
    mDrawTitle();
    mDrawListItems();
}

void TQxListView::SetFixedColumns(int AValue)
{
    miFixedCols = qMax(0, AValue);
    mDrawTitle();
    mDrawListItems();
}

void TQxListView::SetLeftColumn(int AValue)
{
    // Compared after clamping, so negative values count as 0 and cause no redundant redraw.
    if (qMax(0, AValue) == miLeftCol) return;
    miLeftCol = qMax(0, AValue);
    mDrawTitle();
    mDrawListItems();
}

void TQxListView::mDrawListItems()
{
    const QSize size = mPaintBox->size();
    // Recomputed here because the surface can be resized through its own event before mLayout
    // runs.
    miListRowCount = msListRowHeight > 0 ? int(size.height() / msListRowHeight) : 0;
    // An empty surface drops the pixmap; the next paint rebuilds it when the size differs.
    if (size.isEmpty()) {
        mBitmap = QPixmap();
        return;
    }
    if (mBitmap.size() != size) mBitmap = QPixmap(size);
    mBitmap.fill(mBackColor);

    QPainter p(&mBitmap);
    const int w = size.width();
    // Without the track, the right edge line of the list is drawn here instead.
    if (!ScrollbarVisible()) {
        p.setPen(kEdgeColor);
        p.drawLine(w - 1, 0, w - 1, size.height() - 1);
    }
    const int count = int(mItems.size());
    if (count > 0 && miCurrentRowIndex >= 0 && miCurrentRowIndex < count) {
        // Everything stays between x 1 and the width - 1.
        p.setClipRect(QRect(1, 0, qMax(0, w - 2), size.height()));
        // Draws only the rows that fit, from the first shown row.
        const int last = qMin(count, miCurrentRowIndex + miListRowCount);
        QFont font;
        QFontMetricsF fm(font);
        // -1 matches no real key, so the first cell with text always builds its font.
        int fontKey = -1;
        for (int r = miCurrentRowIndex; r < last; ++r) {
            const TItemContent& item = mItems[r];
            // Rows start 2 pixels down: with 20 high rows, the third visible row starts at y 42.
            const double y = (r - miCurrentRowIndex) * double(msListRowHeight) + kRowTop;
            const QRectF band(1, y, w - 2, msListRowHeight);
            if (r == miSelectedIndex) p.fillRect(band, kSelectedBack);
            for (const TColumnSpan& span :
                 ColumnSpans(item.mSubItems, item.miSubItemCount, w, mbPixelWidths, miFixedCols, miLeftCol)) {
                const int c = span.miIndex;
                const TSubItem& cell = item.mSubItems[c];
                QRectF rect(span.miLeft, y, span.miWidth, msListRowHeight);
                // Spans starting at or past the right edge line cannot show anything, and later
                // spans lie further right.
                if (rect.left() >= w - 1) break;
                if (cell.mBackColor != 0) p.fillRect(rect, QColor::fromRgba(cell.mBackColor));
                const QString text = cellText(cell);
                // Empty cells still get their background but skip font and text work.
                if (text.isEmpty()) continue;
                const int fontSize = item.miFontSize > 0 ? item.miFontSize : 12;
                // Packs the size, the low four style bits and the currency flag so the font is
                // rebuilt only when one of them changes; a plain 12 pixel text cell gives 3072.
                const int key = (fontSize << 8) | (cell.mFontStyle & 0x0F) << 4 | (cell.mSubItemType == stCurrency);
                if (key != fontKey) {
                    font = cell.mSubItemType == stCurrency ? QFont(QStringLiteral("System"))
                                                           : qxfont::pixelFont(QStringLiteral("宋体"), fontSize);
                    font.setPixelSize(fontSize);
                    if (cell.mSubItemType == stCurrency) font.setBold(true);
                    applyStyle(font, cell.mFontStyle);
                    p.setFont(font);
                    fm = QFontMetricsF(font, &mBitmap);
                    fontKey = key;
                }
                // Offset cells are moved down by their own offset after the rectangle is set.
                if (cell.mSubItemType == stOffset) rect.translate(0, cell.mOffsetY);
                // A link cell under the pointer is drawn in the hover colour instead of its own.
                const bool hot = cell.mSubItemType == stLink && r == miMouseMoveIndex && c == miMouseMoveCol;
                p.setPen(hot ? kLinkHoverColor : QColor::fromRgba(cell.mColor));
                // Placed by hand: the rectangle form of drawText lays the text
                // out again for every cell, several times slower.
                QString shown = text;
                qreal advance = fm.horizontalAdvance(shown);
                // Elides only when the full text is wider than the cell, and measures again
                // because the ellipsis changes the width.
                if (advance > rect.width()) {
                    shown = fm.elidedText(text, Qt::ElideRight, rect.width());
                    advance = fm.horizontalAdvance(shown);
                }
                qreal x = rect.left();
                if (cell.mAlign == saCenter) x += (rect.width() - advance) / 2;
                else if (cell.mAlign == saFar) x += rect.width() - advance;
                // Centred vertically by default; saNear puts the text at the cell top and saFar
                // puts it on the cell bottom.
                qreal base = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
                if (cell.mLineAlign == saNear) base = rect.top() + fm.ascent();
                else if (cell.mLineAlign == saFar) base = rect.bottom() - fm.descent();
                // Such text would overflow its cell, so it is drawn directly under a clip instead
                // of from the image cache.
                if (advance > rect.width() || fm.height() > rect.height()) {
                    // Narrower than even the ellipsis, or lower than a line.
                    p.save();
                    p.setClipRect(rect, Qt::IntersectClip);
                    p.drawText(QPointF(x, base), shown);
                    p.restore();
                } else {
                    // The pen colour is part of the cache key, so the hover colour gets its own
                    // cached image.
                    const QImage& glyphs = mTextImage(shown, font, fontKey, p.pen().color().rgba(), fm);
                    p.drawImage(QPointF(std::round(x) - 1, std::round(base - fm.ascent())), glyphs);
                }
            }
            // The split line lies on the row's last pixel row, inside the clip between x 1 and
            // width - 2.
            if (item.mbRedSplitLine) {
                p.setPen(kRedSplitLine);
                const int yLine = int(y + msListRowHeight) - 1;
                p.drawLine(1, yLine, w - 2, yLine);
            }
        }
    }
    p.end();
    mPaintBox->update();
}

// Uses the same ColumnSpans inputs as the rows, so the title columns line up with the cells below
// and scroll with them.
void TQxListView::mDrawTitle()
{
    const QSize size = mTitlePaintBox->size();
    if (size.isEmpty()) {
        mTitleBitmap = QPixmap();
        return;
    }
    if (mTitleBitmap.size() != size) mTitleBitmap = QPixmap(size);
    mTitleBitmap.fill(Qt::black);
    QPainter p(&mTitleBitmap);
    const int w = size.width();
    const int h = size.height();
    const QColor border = QColor::fromRgba(mTitle.mBorderColor);
    p.fillRect(QRect(0, 0, w, h), QColor::fromRgba(mTitle.mBackColor));
    p.setPen(border);
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    QFont font = qxfont::pixelFont(QStringLiteral("宋体"), mTitle.miFontSize > 0 ? mTitle.miFontSize : 12);
    const QList<TColumnSpan> spans =
        ColumnSpans(mTitle.mSubItems, mTitle.miSubItemCount, w, mbPixelWidths, miFixedCols, miLeftCol);
    for (int k = 0; k < spans.size(); ++k) {
        const TSubItem& cell = mTitle.mSubItems[spans[k].miIndex];
        const QRect rect(spans[k].miLeft, 0, spans[k].miWidth, h);
        const int left = rect.left() + rect.width();
        QFont f = font;
        applyStyle(f, cell.mFontStyle);
        p.setFont(f);
        p.setPen(QColor::fromRgba(cell.mColor));
        p.save();
        p.setClipRect(rect & QRect(0, 0, w, h));
        // Title texts sit at the bottom of the strip, each clipped to its own column.
        p.drawText(rect, horizontal(cell.mAlign) | Qt::AlignBottom | Qt::TextSingleLine, cellText(cell));
        p.restore();
        // Separators go at the right edge of each column except the last and only inside the
        // width.
        if (mTitle.mbSubBorder && k + 1 < spans.size() && left < w) {
            p.setPen(border);
            p.drawLine(left, 0, left, h - 1);
        }
    }
    p.end();
    mTitlePaintBox->update();
}

// ---------------------------------------------------------------------------
// Pointer

int TQxListView::mRowAt(int AY) const
{
    // Rows are counted from the 2 pixel top offset: with 20 high rows, y 45 gives visible row 2
    // plus the first shown row.
    if (AY < kRowTop || msListRowHeight <= 0) return -1;
    const int row = int((AY - kRowTop) / msListRowHeight) + miCurrentRowIndex;
    return row >= 0 && row < mItems.size() ? row : -1;
}

bool TQxListView::mIsLinkCell(int ARow, int ACol) const
{
    const TItemContent* item = mGetItem(ARow);
    return item && ACol >= 0 && ACol < cellCount(item->miSubItemCount, item->mSubItems)
           && item->mSubItems[ACol].mSubItemType == stLink;
}

void TQxListView::mMouseMoveRows(int AX, int AY)
{
    mX = AX;
    mY = AY;
    const int row = mRowAt(AY);
    int col = -1;
    if (row >= 0) {
        const TItemContent& item = mItems[row];
        col = ColumnAt(item.mSubItems, item.miSubItemCount, mPaintBox->width(), AX, mbPixelWidths, miFixedCols,
                       miLeftCol);
    }
    const bool link = mIsLinkCell(row, col);
    const bool wasLink = mIsLinkCell(miMouseMoveIndex, miMouseMoveCol);
    mPaintBox->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moving across plain cells in the same row causes no repaint; a column change matters only
    // when the old or new cell is a link.
    const bool changed = row != miMouseMoveIndex || ((link || wasLink) && col != miMouseMoveCol);
    miMouseMoveIndex = row;
    miMouseMoveCol = col;
    if (changed) mDrawListItems();
}

bool TQxListView::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == mPaintBox) {
        switch (AEvent->type()) {
        case QEvent::Paint: {
            QPainter p(mPaintBox);
            // The pixmap is rebuilt first when a resize has not yet redrawn it.
            if (mBitmap.size() != mPaintBox->size()) mDrawListItems();
            p.drawPixmap(0, 0, mBitmap);
            return true;
        }
        case QEvent::Resize:
            // Returns false so the surface's own resize handling still runs.
            mDrawListItems();
            return false;
        // Turns the wheel flag on while the pointer is inside and forgets the hover left from an
        // earlier visit.
        case QEvent::Enter:
            mbReactMouseWheel = true;
            miMouseMoveIndex = -1;
            miMouseMoveCol = -1;
            return false;
        case QEvent::Leave:
            mbReactMouseWheel = false;
            miMouseMoveIndex = -1;
            miMouseMoveCol = -1;
            mX = -1;
            mY = -1;
            mDrawListItems();
            return false;
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            mMouseMoveRows(e->position().toPoint().x(), e->position().toPoint().y());
            return true;
        }
        // Hover is updated first so the selection uses the row under this press.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            mMouseMoveRows(e->position().toPoint().x(), e->position().toPoint().y());
            const int row = mRowAt(mY);
            if (mbCanSelect && row >= 0 && row != miSelectedIndex) {
                miSelectedIndex = row;
                mDrawListItems();
            }
            const bool left = e->button() == Qt::LeftButton;
            // A double-click clears the pressed state, so its release emits no single click; only
            // the left button emits the double-click signal.
            if (AEvent->type() == QEvent::MouseButtonDblClick) {
                mbPressed = false;
                if (left) emit mPaintBoxDbClick();
            } else {
                mbPressed = left;
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            // A click needs a left press that started on the surface and a release still inside
            // it.
            const bool click = mbPressed && mPaintBox->rect().contains(e->position().toPoint());
            mbPressed = false;
            if (click) emit mPaintBoxClick();
            return true;
        }
        default: return false;
        }
    }
    if (AWatched == mTitlePaintBox && AEvent->type() == QEvent::Paint) {
        QPainter p(mTitlePaintBox);
        if (mTitleBitmap.size() != mTitlePaintBox->size()) mDrawTitle();
        p.drawPixmap(0, 0, mTitleBitmap);
        return true;
    }
    if (AWatched == mVerScrollPanel) {
        switch (AEvent->type()) {
        case QEvent::Paint: {
            QPainter p(mVerScrollPanel);
            p.fillRect(mVerScrollPanel->rect(), Qt::black);
            p.setPen(kEdgeColor);
            p.drawRect(mVerScrollPanel->rect().adjusted(0, 0, -1, -1));
            return true;
        }
        // A press on the track puts the thumb's top, not its middle, at the pressed height.
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            mSetThumbTop(e->position().toPoint().y());
            return true;
        }
        default: return false;
        }
    }
    if (AWatched == mVerScrollImage) {
        switch (AEvent->type()) {
        case QEvent::Paint: {
            QPainter p(mVerScrollImage);
            if (!mThumbPixmap.isNull()) {
                p.drawPixmap(0, 0, mThumbPixmap);
            } else {
                p.fillRect(mVerScrollImage->rect(), QColor(0x41, 0x41, 0x41));
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.drawRect(mVerScrollImage->rect().adjusted(0, 0, -1, -1));
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            mbThumbDrag = true;
            // Remembers where inside the thumb it was grabbed, so dragging keeps that point under
            // the pointer.
            miVScrollOffSet = e->position().toPoint().y();
            return true;
        }
        case QEvent::MouseMove: {
            // Moves without a drag are left to default handling.
            if (!mbThumbDrag) return false;
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            mSetThumbTop(mVerScrollImage->y() + e->position().toPoint().y() - miVScrollOffSet);
            return true;
        }
        case QEvent::MouseButtonRelease:
            mbThumbDrag = false;
            return true;
        default: return false;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
