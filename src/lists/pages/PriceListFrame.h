// The live price list page: a security set (a market, a class or a plate)
// as a quote table filled page by page by the server and kept live by its
// pushes. The table has one row per member of the whole set, but only the
// rows near the visible ones hold securities: a window of at most 180 rows
// around the screen is asked, and asked again whenever the view moves a
// whole screen away. The server sorts (a header click asks the set again in
// the new order). Changed prices flash; the frame draws its own scroll bars
// and, for the main list, the class tabs at the bottom.
//
// Construction: TQxBaseFrame::mMake<TPriceListFrame>(owner) for the main
// list, or mMake<TPriceListFrame>(owner, kind) for another list kind; the
// virtual set-up steps (mInitView, mSetGridCols, mCreateClassTabs) run in
// mInitDefaults, where the derived frames' overrides are reached.
#pragma once

#include "lists/FieldCells.h"
#include "lists/pages/PriceListLogic.h"
#include "lists/pages/PlainGlyphs.h"
#include "shell/frames/QxBaseFrame.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>

class QMenu;
class QAction;
class TQxListView;
class TPriceGrid;
class TPriceListVScroll;
class TClassTabStrip;

// One bottom tab of the main list.
struct TClassTab {
    int miSetIndex = -1;         // the set it shows now
    int miEntry = 0;             // its entry of the data service's tab list
    QString mLabel;              // caption
    bool mbHasMenu = false;      // the entry has more than one set: a triangle
    QString mstrIcon;            // an image left of the caption ("Img" folder)
    QRect mRect;                 // place in the strip
};

class TPriceListFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TPriceListFrame(QWidget* AOwner = nullptr, TPLType ViewType = pltNormal);
    ~TPriceListFrame() override;

    // --- the frame contract -------------------------------------------------
    void mInitDefaults() override;
    void mBeforeFree() override;
    void OnFrameEnter() override;
    void DoResize() override;
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override;
    void mDispFundInfo(TCommodity* ACommodity) override;
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mMouseWheel(int WheelDelta) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    void mStopData() override;

    // --- operations of the list frames (derived lists override them) ---------
    virtual void mCreateClassTabs();
    virtual void mCheckSetMenus();
    virtual void mInitView();
    virtual void mSetColHeader(int iCol);
    virtual void mSetCellStyle(int iCol, int iRow);
    virtual void mClassTabClick(int ATab);
    virtual void mAskVisibleDayStat();
    virtual void mAskTimerTimer();
    virtual void mFillList(const QList<TCommodity*>& CommList);
    virtual void mSetGridCols();
    // Shows set iSetIdx sorted by eSortField/eSortType from position wStartPos
    // (0xFFFF = 0); when iExc and wID name a security, the page holding it.
    virtual void mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType, uint16_t wStartPos, int iExc,
                          uint16_t wID, bool bPush);
    virtual void mSetList2(int iSetIdx, TFieldID eSortField, TSortType eSortType, uint16_t wStartPos, int iExc,
                           uint16_t wID, bool bPush)
    {
        mSetList(iSetIdx, eSortField, eSortType, wStartPos, iExc, wID, bPush);
    }
    // A scroll notification: asks the window again when the view moved a
    // screen away.
    virtual void mRefresh();

    void mSetCellText(int iCol, int iRow, bool bNewObject);
    // Row ARow is worked out again when it shows next (its security changed).
    void mInvalidateRow(int ARow);
    // No set, no security, no rows; the columns are built again.
    void mClearList();
    void mSetCellColor(int iCol, int iRow);
    void UnderlineCol(int aCol, int aRow);

    // --- properties ---------------------------------------------------------------
    int RowIndex() const { return miSelectRow; }
    int TabIndex() const { return miTabIndex; }
    TChildType CurCt() const { return FCurCt; }
    void SetCurCt(TChildType ACt) { FCurCt = ACt; }
    bool ExistsBaseCapitalField() const { return FExistsBaseCapitalField; }

    // --- grid state (read by tests and derived lists) ------------------------------
    int RowCount() const { return miRowCount; }              // grid rows, header included
    int RowHeight() const { return miRowH; }
    int HeaderHeight() const { return miHeaderH; }
    // The compact look of the overview pages' lists.
    bool Compact() const { return mbCompact; }
    const QFont& HeaderFont() const { return mHeaderFont; }
    // The small size of the compact look (points).
    static int CompactFontSize();
    // The font of column ACol's cells.
    QFont ColumnFont(int ACol) const { return ACol >= 0 && ACol < mColFonts.size() ? mColFonts[ACol] : QFont(); }
    int TopRow() const { return miTopRow; }
    int LeftCol() const { return miLeftCol; }
    int ColCount() const { return int(mCols.size()); }
    int FixedCols() const { return miFixedCols; }
    const QList<TField>& Columns() const { return mCols; }
    // The security of grid row ARow, nullptr when the row holds none.
    TCommodity* RowObject(int ARow) const;
    // Text shown in a cell (row 0: the header caption).
    QString CellText(int ACol, int ARow) const;
    // Background of a data cell (0xRRGGBB).
    uint32_t CellBackColor(int ACol, int ARow) const;
    // The cell of grid row ARow at column ACol in widget coordinates of Grid().
    QRect CellRect(int ACol, int ARow) const;
    QWidget* Grid() const;
    const QList<TClassTab>& ClassTabs() const { return mClassTabs; }
    QWidget* TabStrip() const;
    QWidget* VScroll() const;
    const plpage::TFlashLights& Lights() const { return mLights; }
    void SetTopRow(int ARow);
    void SetLeftCol(int ACol);
    void SelectRow(int ARow);
    // A click on the header of column ACol (sorting).
    virtual void mHeaderClick(int ACol);
    // Opens the chart page of the frame's security with the list context.
    void mOpenChart(TChildType APage, int APos);

    // Hooks the shell may set: its command runner for the class menus, the
    // mark dialog (true when the mark changed), the alert settings and the
    // information window of a mine (caption, address).
    std::function<void(int)> mOnCmdExec;
    std::function<bool(TCommodity*)> mOnMarkDialog;
    std::function<void(TCommodity*)> mOnPreAlert;
    std::function<void(const QString&, const QString&)> mOnInfoWindow;

    // --- members named as the list frames know them ---------------------------------
    TPLType mePLType = pltNormal;
    uint16_t mwReqID = plpage::kNoReqID;
    int miReqTopRow = 1;
    int miGridRowCapa = 1;
    int miGridColCapa = 0;
    int miSortCol = -1;
    int miSelectRow = 0;
    uint16_t mwPos = 0;
    plpage::TFlashLights mLights;   // mHighLights, mHalfLights, mTempLights
    QList<TClassTab> mClassTabs;
    int miTabIndex = -1;
    QTimer mAskTimer;
    bool mbNeedAskFundFlow = false;
    int miRightClickCol = -1;
    bool FExistsBaseCapitalField = false;
    TChildType FCurCt = ctPriceList;

protected:
    friend class TPriceGrid;
    friend class TPriceListVScroll;
    friend class TClassTabStrip;

    // Grid input, called by the grid surface.
    virtual void gridMousePress(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobal);
    void gridDoubleClick(const QPoint& APos);
    virtual void gridMouseMove(const QPoint& APos, Qt::MouseButtons AButtons);
    virtual void gridMouseRelease();
    void gridKey(int AKey);
    void paintGrid(QPainter& APainter, const QRect& AExposed);
    // The rise/flat/fall bar of a distribution cell (text "up;flat;down;").
    void paintZDFBBar(QPainter& APainter, const QRect& ACell, const QString& AText);
    void tabStripPress(const QPoint& APos, const QPoint& AGlobal);
    void paintTabStrip(QPainter& APainter);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    // For lists whose rows the client orders (watch lists): the rows become
    // ARows in this order; a row whose security stays has its price compared
    // (and flashing when it changed), a row with another security is new.
    // The rows' fund-flow statistics are asked when due.
    void mPlaceRows(const QList<TCommodity*>& ARows);
    // Pixels kept free between the grid and the tab strip (a panel of a
    // derived list).
    virtual int mBottomReserve() const { return 0; }
    // The first visible row changed (lists that ask their own quotes).
    virtual void mTopMoved() {}
    int rowAt(int AY) const;   // grid row under y of the grid, -1 below the rows
    void takeOverSet(int ASet, int ATab);
    // The compact look (for mInitView): header and rows 20 pixels high, the
    // small 宋体 size for the header and, in each column's own face and
    // style, for the cells; the selection #282828 also in the sort column;
    // the scroll track outlined in #262626; the thumb keeps its relative
    // place when the track or the rows change.
    void mUseCompactLook();
    void setSortMarker(TFieldID AField, TSortType AType);
    void layoutChildren();
    void layoutStrip();
    const QPixmap& icon(const QString& AName);

private:
    struct TCell {
        QString mstrText;
        uint32_t miRgb = 0xFFFFFF;
        QString mstrIcon;
        QImage mImage;             // the text as drawn, made at the first paint
        QImage mFitted;            // shortened to fit miFittedWidth
        int miFittedWidth = 0;
        // Takes a new text and colour; the drawn text goes when either changed.
        void set(const QString& AText, uint32_t ARgb, const QString& AIcon)
        {
            if (AText != mstrText || ARgb != miRgb) {
                mstrText = AText;
                miRgb = ARgb;
                mImage = QImage();
                mFitted = QImage();
                miFittedWidth = 0;
            }
            if (AIcon != mstrIcon) mstrIcon = AIcon;
        }
    };
    int columnAt(int AX) const;
    int columnEdgeAt(int AX) const;
    bool userColumns() const;
    int visibleLastRow() const;
    void placeTop(int ARow);   // moves the view without asking a window
    void ensureRow(int ARow) const;
    void markRowDirty(int ARow);
    bool kindAsksFundFlow() const;
    bool kindFollowsScroll() const;
    bool isPlateSet(int ASet) const;
    int firstSetOfTab(int ASet) const;
    void setRowCount(int ACount);
    void clearRows();
    void askWindow(const plpage::TListWindow& AWindow, bool APush);
    void askPushedWindow(int ATopRow);
    void topLeftChanged();
    void flashStep();
    void cancelPushes();
    TFieldCellContext cellContext(int ARow) const;
    void cellClick(int ACol, int ARow, const QPoint& AGlobal);
    void showContextMenu(const QPoint& AGlobal);
    void showColumnMenu(int ACol);
    void showTabMenu(int ATab, const QPoint& AGlobal);
    void addToGroup(int AGroup);
    // "删除自选" of the context menu (the watch-list page: the shown group only).
    virtual void removeFromGroups();
    void refreshZXGCodes();
    void refreshAlertCodes();
    const QImage& textImage(const QString& AText, const QFont& AFont, int AFontKey, uint32_t ARgb);
    // Widens the columns to the widths given (0: as they are); the set's
    // widths stay as stored.
    void widenColumns(const QVector<int>& AWidths);
    const QImage& fittedText(const QImage& AImage, const QString& AText, const QFont& AFont, int AFontKey,
                             uint32_t ARgb, int AWidth, int AGap);

    // Grid model.
    int miRowH = plpage::kRowHeight;
    int miHeaderH = plpage::kHeaderHeight;
    bool mbCompact = false;
    // Columns fitted to the grid's width (compact lists, a stock's plates),
    // and the width they were fitted to.
    bool fitsColumns() const;
    int miFitWidth = 0;
    // The thumb moved to keep its relative place (compact lists).
    void keepThumbPlace(int AOldThumbTop, int AOldRange);
    QList<TField> mCols;
    QVector<int> mColSetWidths;    // the widths the column set gives
    bool mbWidenPending = false;   // widenColumns is queued
    int miFixedCols = 0;
    int miRowCount = 1;
    int miTopRow = 1;
    int miLeftCol = 0;
    int miShownSet = -1;           // the set the rows belong to
    bool mbFamilySet = false;
    bool mbResetLeftCol = false;   // the next page goes back to the first scrolling column
    int miSizingCol = -1;          // column whose width is being dragged
    QVector<TCommodity*> mRowObjs; // data row r at r - 1
    // Cells are worked out when a row is shown (or read); a pushed window
    // only updates the price cells, which flash.
    mutable QVector<QVector<TCell>> mRowCells;
    mutable QVector<uint8_t> mRowDirty;
    QSet<uint16_t> mSubscribed;    // push commands asked since the last stop
    QSet<QString> mZXGCodes;
    QSet<QString> mAlertCodes;

    // Widgets.
    TPriceGrid* mGrid = nullptr;
    TPriceListVScroll* mVScroll = nullptr;
    TClassTabStrip* mStrip = nullptr;
    TQxListView* mMinePopup = nullptr;
    QMenu* mPopMenu = nullptr;
    QMenu* mColMenu = nullptr;
    QMenu* mClsMenu = nullptr;     // "分类股票"
    QMenu* mPlkMenu = nullptr;     // "板块组合"
    QMenu* mAddZXMenu = nullptr;   // "加入自选"
    QAction* mDelZXAction = nullptr;
    QTimer mFlashTimer;
    QTimer mFundTimer;
    QTimer mOpenTimer;
    int miHTrackLeft = 0;
    int miHTrackWidth = 0;
    bool mbHDragging = false;
    int miHDragOffset = 0;
    int miHThumbLeft = 3;

    QVector<TFieldHeader> mHeaders;
    QVector<QFont> mColFonts;
    QVector<std::shared_ptr<TPlainGlyphs>> mColGlyphs;   // per column, from mColFonts
    QFont mHeaderFont;
    QHash<QString, QPixmap> mIcons;
    QHash<QString, QImage> mTextImages;
};
