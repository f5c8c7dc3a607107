// The stock information panel beside the trend and K-line charts and on the
// trade-detail page: name and code with previous/next buttons, the price box,
// the mark, alert and watch-list buttons, the quote panel (bid/ask ladder,
// quote table and latest trades; the index table for indexes) and the bottom
// tabs 明细, 筹码, 指数 and 贡献.
//
// Its host page makes it in the panel's place (mCreateIn) and hands it the
// page's security, quotes and trades through the frame contract. Everything
// is drawn into mBitmap; painting copies the bitmap.
#pragma once

#include "panels/info/ChipGraphic.h"
#include "panels/info/logic/StockInfoRows.h"
#include "shell/frames/QxBaseFrame.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <functional>

class QMenu;
class QTimer;
class TCommFrame;

class TStockInfoFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TStockInfoFrame(QWidget* AOwner = nullptr);
    ~TStockInfoFrame() override;

    // Makes the panel inside APlace (the host page's panel place) for AHost.
    static TStockInfoFrame* mCreateIn(TCommFrame* AHost, QWidget* APlace);

    static constexpr int kHeaderFull = 75;     // name row, price box and buttons
    static constexpr int kHeaderSmall = 45;    // name row only (chip tab)
    static constexpr int kNameRow = 28;
    static constexpr int kTabStrip = 24;
    static constexpr int kListRow = 20;
    static constexpr int kListTimerMs = 5000;

    // --- fields ------------------------------------------------------------------------------
    stkinfo::TTabType mTabType = stkinfo::tabMX;
    TSortType meSortType = stAscend;           // of the contribution list
    int mnStkMMPHeight = 0;
    int mnStkDynaHeight = 0;
    int mnIndexDynaHeight = 0;
    int mX = 0, mY = 0;
    QImage mBitmap;
    QStringList mMemList;                      // codes of the index list
    QStringList mOfferList;                    // codes of the contribution list
    QList<stkinfo::TTabType> mTabs;            // the visible bottom tabs
    TCommFrame* mHost = nullptr;
    // The host opens the trade-detail page on a double-click of the trade region.
    std::function<void()> MouseDblClick;
    std::function<void()> DoTimerUpdateEvent;

    // --- contract ------------------------------------------------------------------------------
    void mInitDefaults() override;
    void mAssignCommodity(TCommodity* Value) override;
    void mDispDynaInfo(TCommodity* ACommodity) override;
    void mDispCJMX(TCommodity* ACommodity) override;
    void mDispZSListInfo(const QStringList& AList) override;
    void mDispZSOffer() override;

    // Redraws the quote panel, the trade region, the chip distribution.
    void mDraw();
    void mDrawTickUpdate();
    void mDrawCM();
    // Links the K-line view the chip tab follows: its data, the end bar
    // (exclusive) and the cursor price; redraws the chips while they show.
    void mSetLinkFrame(TQxCMGraphic::TViewSource AKLineFrame, int AIndex, float ACurValue);
    TQxCMGraphic& ChipDrawer() { return mCMGraphic; }
    // Selects a bottom tab (one of mTabs; others are ignored).
    void mSelectTab(stkinfo::TTabType ATab);

    // The regions of the current layout, in panel coordinates.
    int HeaderHeight() const;
    QRect QuoteRect() const;       // below the header, above the tab strip
    QRect MMPRect() const;
    QRect DynaRect() const;
    QRect TickRect() const;
    QRect TabRect(stkinfo::TTabType ATab) const;
    QRect PrevRect() const { return FPrevRect; }
    QRect NextRect() const { return FNextRect; }
    QRect MarkRect() const { return FMarkRect; }
    QRect AlertRect() const { return FAlertRect; }
    QRect ZXRect() const { return FZXRect; }
    // Where the index or contribution list rows are drawn, and the
    // contribution caption's sort click area.
    QRect ListRect() const;
    QRect SortRect() const;
    // The index or contribution list rows drawn last.
    const QList<stkinfo::TListRow>& ListRows() const { return FListRows; }
    // The watch-list button's state: true = remove (some group holds the security).
    bool ZXRemoves() const { return FZXRemove; }
    // How many full repaints and trade-region repaints were made (tests).
    int DrawCount() const { return FDrawCount; }
    int TickDrawCount() const { return FTickDrawCount; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

public:
    // The buttons, also reached from the charts' quick menus.
    void mClickMark();
    void mClickAlert();
    void mClickZX();
    // A chart's quick menu: 0 add to a watch list, 1 remove, 2 mark.
    void mDoQuickAction(int AAction);
    // The watch-list button's actions: add to the group with id AGroupID
    // (false when there is none), remove from every group holding it.
    bool mAddToWatchList(int AGroupID);
    // "添加组合": a new group named in the name dialog, holding the security.
    bool mAddToNewGroup();
    void mRemoveFromWatchLists();
    void mUpdateZXState();
    // Asks the contribution list of the security's market.
    void mAskZSOfferEvent();

private:
    void mLayoutButtons();
    void mDrawHeader(QPainter& g);
    void mDrawPriceBox(QPainter& g);
    void mDrawQuotePanel(QPainter& g);
    void mDrawTabs(QPainter& g);
    void mDrawLists(QPainter& g);
    void mEnsureBitmap();
    void mOpenListRow(const QPoint& APos);

    QList<stkinfo::TListRow> FListRows;
    TQxCMGraphic mCMGraphic;
    QRect FPrevRect, FNextRect, FMarkRect, FAlertRect, FZXRect;
    bool FZXRemove = false;
    int FDrawCount = 0;
    int FTickDrawCount = 0;
    QTimer* FListTimer = nullptr;
};
