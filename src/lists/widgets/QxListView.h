// The program's own owner-drawn list: a title strip and rows of coloured
// text cells, drawn off-screen and copied to the window, with a thin scroll
// bar of its own. It shows small read-only lists (trade ticks, information
// markers, news titles, alert notices). It keeps only the rows it is given;
// the owner builds them, scrolls the list and reacts to its click signals.
// The wheel is left to the owner: wheel events pass on to the parent, and
// ReactMouseWheel() tells whether the pointer is over the rows.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

class QFontMetricsF;
class TDataService;

enum TSubItemType { stText, stCurrency, stLink, stOffset };
// Placement of a text in its cell, horizontally or vertically.
enum TStringAlignment { saNear, saCenter, saFar };

// One cell.
struct TSubItem {
    int mFontStyle = 0;                  // TFontStyle bits (fsBold, fsItalic, fsUnderline, fsStrikeOut)
    int miWidth = 0;                     // column width in percent of the list's width; <= 0 hides the cell
    uint32_t mColor = 0xFFFFFFFF;        // text colour 0xAARRGGBB
    TStringAlignment mAlign = saNear;
    TStringAlignment mLineAlign = saCenter;
    TSubItemType mSubItemType = stText;
    int mOffsetY = 0;                    // stOffset: the text moves down this many pixels
    QString mstrText;
    QString mstrLink;
    float msCurrency = 0;                // stCurrency: the value shown, with miFrac decimals
    int miFrac = 2;
    uint8_t byArrow = 0;                 // 1: rising arrow after the text, 2: falling arrow
    uint32_t mBackColor = 0;             // cell background 0xAARRGGBB; 0 = none (flash, selection)
};

// One row.
struct TItemContent {
    bool mbRedSplitLine = false;         // a red line under the row
    float msItemHeight = 0;              // kept for the owners; rows share ListRowHeight
    int miFontSize = 12;                 // pixel height of the row's texts
    int miSubItemCount = 0;              // cells used: at most mSubItems.size()
    QList<TSubItem> mSubItems;
};

// The title strip.
struct TTitleContent {
    uint32_t mBackColor = 0xFF000000;
    uint32_t mBorderColor = 0xFF414141;
    bool mbSubBorder = false;            // vertical lines between the columns
    int miFontSize = 12;                 // pixel height
    int miSubItemCount = 0;
    QList<TSubItem> mSubItems;
};

class TQxListView : public QWidget {
    Q_OBJECT
public:
    explicit TQxListView(QWidget* AOwner, TDataService* ADataService = nullptr);
    ~TQxListView() override;

    // Shows the title strip AHeigth high with a copy of ATitle, or hides it.
    void mSetTitleItem(bool AVisible, int AHeigth, const TTitleContent& ATitle);
    // Copies the rows; an empty list also hides the scroll bar and clears
    // the selection. The first visible row and the selection are kept while
    // they are still rows of the new list.
    void mSetListItems(const QList<TItemContent>& AItems);
    // Empties the rows, clears hover, selection and pointer, back to the top.
    void mRefresh();
    // Row AIdx, nullptr outside the rows.
    const TItemContent* mGetItem(int AIdx) const;
    int ItemCount() const { return int(mItems.size()); }
    TDataService* DataService() const { return mDataService; }

    float ListRowHeight() const { return msListRowHeight; }
    void SetListRowHeight(float AValue);      // ignored when not above 0
    bool ShowTitle() const { return mbTitle; }
    void SetShowTitle(bool AValue);
    bool ShowScrollbar() const { return mbShowScrollbar; }
    void SetShowScrollbar(bool AValue);
    int SelectedIndex() const { return miSelectedIndex; }
    void SetSelectedIndex(int AValue);        // -1 clears; other values outside the rows are ignored
    int CurrentRowIndex() const { return miCurrentRowIndex; }
    void SetCurrentRowIndex(int AValue);      // ignored outside 0 .. rows - 1
    bool CanSelect() const { return mbCanSelect; }
    void SetCanSelect(bool AValue) { mbCanSelect = AValue; }
    QColor BackColor() const { return mBackColor; }
    void SetBackColor(const QColor& AColor);  // black by default, white for light owners

    // Rows that fit on the surface, rows beyond them, row under the pointer.
    int ListRowCount() const { return miListRowCount; }
    int ListRowOffset() const { return miListRowOffset; }
    int MouseMoveIndex() const { return miMouseMoveIndex; }
    // Column under the pointer in the hover row, -1 for none.
    int MouseMoveColumn() const { return miMouseMoveCol; }
    bool ReactMouseWheel() const { return mbReactMouseWheel; }
    // Last pointer position on the rows, -1 when outside.
    int X() const { return mX; }
    int Y() const { return mY; }
    // The scroll thumb's top in the track (for owners that mirror it).
    int ScrollThumbTop() const;
    bool ScrollbarVisible() const;

    // Column widths: percent of the list's width (the default) or pixels.
    // With pixel widths a wide table scrolls sideways: the first AFixed
    // columns stay, then the columns from LeftColumn follow. Title and rows
    // share the layout.
    bool PixelWidths() const { return mbPixelWidths; }
    void SetPixelWidths(bool AValue);
    int FixedColumns() const { return miFixedCols; }
    void SetFixedColumns(int AValue);          // below 0 counts as 0
    int LeftColumn() const { return miLeftCol; }
    void SetLeftColumn(int AValue);            // below the fixed columns counts as none scrolled

    // A column on the surface: the cell's index, its left edge and width.
    struct TColumnSpan {
        int miIndex;
        int miLeft;
        int miWidth;
    };
    // The columns of the first ACount cells (never more than the cells held)
    // on a surface AWidth wide; cells of width 0 or less take no room, and
    // the columns end at the surface's right edge.
    static QList<TColumnSpan> ColumnSpans(const QList<TSubItem>& ACells, int ACount, int AWidth, bool APixels = false,
                                          int AFixed = 0, int ALeftCol = 0);
    // Column of the cells at x: the first column whose right edge lies
    // beyond x, -1 when none does.
    static int ColumnAt(const QList<TSubItem>& ACells, int ACount, int AWidth, int AX, bool APixels = false,
                        int AFixed = 0, int ALeftCol = 0);

    // Draws the rows into the off-screen image and copies it to the surface.
    void mDrawListItems();

signals:
    void mPaintBoxClick();
    void mPaintBoxDbClick();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void mLayout();
    void mDrawTitle();
    void mUpdateScrollbar();
    void mPlaceThumb();
    int mThumbMin() const;
    int mThumbMax() const;
    void mSetThumbTop(int ATop);             // clamps, then sets the first visible row from it
    void mMouseMoveRows(int AX, int AY);
    int mRowAt(int AY) const;
    bool mIsLinkCell(int ARow, int ACol) const;
    const QImage& mTextImage(const QString& AText, const QFont& AFont, int AFontKey, QRgb AColor,
                             const QFontMetricsF& AMetrics);

    TDataService* mDataService = nullptr;
    int mX = -1;
    int mY = -1;
    QWidget* mPaintBox = nullptr;
    QWidget* mTitlePaintBox = nullptr;
    QPixmap mBitmap;
    QPixmap mTitleBitmap;
    QWidget* mPanel = nullptr;
    QWidget* mVerScrollPanel = nullptr;
    QWidget* mVerScrollImage = nullptr;
    QPixmap mThumbPixmap;
    bool mbTitle = false;
    int miTitleHeight = 24;
    int miListRowCount = 0;
    float msListRowHeight = 22;
    int miVScrollOffSet = 0;
    bool mbThumbDrag = false;
    int miVScrollArea = 0;
    bool mbShowScrollbar = true;
    float msPerHeight = 0;
    bool mbCanSelect = true;
    int miCurrentRowIndex = 0;
    int miListRowOffset = 0;
    int miMouseMoveIndex = -1;
    int miMouseMoveCol = -1;
    int miSelectedIndex = -1;
    TTitleContent mTitle;
    QList<TItemContent> mItems;
    bool mbReactMouseWheel = false;
    bool mbPressed = false;
    QColor mBackColor = Qt::black;
    bool mbPixelWidths = false;
    int miFixedCols = 0;
    int miLeftCol = 0;
    QHash<QString, QImage> mTextImages;
};
