// The price list frame: construction, columns, the sets it shows and the
// windows it asks, the rows the answers fill, scrolling, selection, keys and
// stopping. The surfaces and their input, the painting and the menus live
// in PriceListSurfaces.cpp, PriceListPaint.cpp and PriceListMenus.cpp.
#include "lists/pages/PriceListFrame.h"

#include "lists/pages/PriceListSurfaces.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "protocol/WireTypes.h"
#include "shell/frames/QxFonts.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>

using namespace plpage;
using namespace plview;

namespace {

// A column's cell font: its face at APoints, or at 13 points when the column gives zero or less,
// with each of the four style flags of AStyles turned into the matching QFont setting.
QFont styledFont(const QString& AFace, int APoints, TFontStyles AStyles)
{
    QFont f = qxfont::pointFont(AFace, APoints > 0 ? APoints : 13);
    f.setBold(AStyles & fsBold);
    f.setItalic(AStyles & fsItalic);
    f.setUnderline(AStyles & fsUnderline);
    f.setStrikeOut(AStyles & fsStrikeOut);
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TPriceListFrame::TPriceListFrame(QWidget* AOwner, TPLType ViewType) : TQxBaseFrame(AOwner), mePLType(ViewType)
{
    // kindFollowsScroll switches on meType, and ctPriceList falls to its default, so this kind
    // asks a new window when the view scrolls.
    meType = ctPriceList;
    // Autofill with a black Window colour paints black wherever the children leave the frame
    // uncovered.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // The three surfaces are parented to the frame, so Qt deletes them with it.
    mGrid = new TPriceGrid(this);
    mVScroll = new TPriceListVScroll(this);
    mStrip = new TClassTabStrip(this);

    // One shot. After a page asked without pushes, it fires kAskTimerMs later and asks the same
    // top row again as a pushed window (mAskTimerTimer, then askPushedWindow(miReqTopRow)).
    mAskTimer.setSingleShot(true);
    mAskTimer.setInterval(kAskTimerMs);
    connect(&mAskTimer, &QTimer::timeout, this, [this] { mAskTimerTimer(); });
    // Repeating. flashStep stops it itself once the lights are idle.
    mFlashTimer.setInterval(kFlashTimerMs);
    connect(&mFlashTimer, &QTimer::timeout, this, [this] { flashStep(); });
    // One shot. When it fires, the flag lets the next page or pushed answer ask fund-flow
    // statistics again, which spaces those asks at least kFundFlowMs apart.
    mFundTimer.setSingleShot(true);
    mFundTimer.setInterval(kFundFlowMs);
    connect(&mFundTimer, &QTimer::timeout, this, [this] {
        if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
    });
    // An interval of 1 defers opening the chart at mwPos until the current event has been handled.
    mOpenTimer.setSingleShot(true);
    mOpenTimer.setInterval(1);
    connect(&mOpenTimer, &QTimer::timeout, this, [this] { mOpenChart(ctKLine, int(mwPos)); });

    // The pop-up list of information mines.
    mMinePopup = new TQxListView(this, DataService());
    mMinePopup->SetListRowHeight(20);
    mMinePopup->mSetTitleItem(false, 0, TTitleContent{});
    mMinePopup->SetShowScrollbar(false);
    mMinePopup->hide();
    // The filter lets eventFilter hide the pop-up when the mouse leaves it.
    mMinePopup->installEventFilter(this);
    // Hides the pop-up, then hands the first sub-item's link to mOnInfoWindow; nothing is opened
    // when no item is selected, the item has no sub-items or the hook is unset.
    connect(mMinePopup, &TQxListView::mPaintBoxClick, this, [this] {
        const int idx = mMinePopup->SelectedIndex();
        const TItemContent* item = mMinePopup->mGetItem(idx);
        mMinePopup->hide();
        if (item && !item->mSubItems.isEmpty() && mOnInfoWindow)
            mOnInfoWindow(QStringLiteral("信息地雷"), item->mSubItems.first().mstrLink);
    });

    // The strip is hidden for the lists inside other pages.
    const bool strip = !(mePLType >= pltStkPlank && mePLType <= pltInteZXG) && mePLType != pltMiniPlateMem;
    // The kinds from pltStkPlank to pltInteZXG, in enum order, and pltMiniPlateMem get no strip;
    // every other kind shows it.
    mStrip->setVisible(strip);
}

TPriceListFrame::~TPriceListFrame()
{
    // Destroying the focused grid moves the focus and the application reports
    // it: the frame must not hear that while it is half destroyed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, nullptr);
    // A list shown as a window of its own (tests, tools) closes while its
    // parts still exist.
    if (isWindow() && isVisible()) hide();
}

// The order matters. mInitView runs before mSetGridCols, so a compact look chosen in an override
// gives the compact fonts and the shared widths. The columns exist before the tabs, and the layout
// comes last.
void TPriceListFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    // With no request outstanding, mDispPriceList drops every answer until mSetList asks one.
    mwReqID = kNoReqID;
    miTabIndex = -1;
    mInitView();
    mSetGridCols();
    // Only the main list, the watch list and the plate list get class tabs.
    if (mePLType == pltNormal || mePLType == pltZXG || mePLType == pltPlate) mCreateClassTabs();
    layoutChildren();
}

void TPriceListFrame::mInitView()
{
    // The sort marker starts on column 0 with fidXH and no order, so CellBackColor tints no
    // column.
    miSortCol = 0;
    meSortField = fidXH;
    meSortType = stNoSort;
    mHeaderFont = qxfont::pointFont(QStringLiteral("宋体"), 11);
}

int TPriceListFrame::CompactFontSize() { return qxfont::sharedSize(3); }

void TPriceListFrame::mUseCompactLook()
{
    // Must run before mSetGridCols, which reads mbCompact to pick the cell size and to share the
    // grid's width.
    mbCompact = true;
    miRowH = kCompactRowHeight;
    miHeaderH = kCompactRowHeight;
    mHeaderFont = qxfont::pointFont(QStringLiteral("宋体"), CompactFontSize());
}

bool TPriceListFrame::fitsColumns() const { return mbCompact || mePLType == pltStkPlank; }

void TPriceListFrame::keepThumbPlace(int AOldThumbTop, int AOldRange)
{
    // Only compact lists keep the thumb's place, and only once the track has a height.
    if (!mbCompact || mVScroll->height() <= 0) return;
    const int h = mVScroll->height();
    // The old thumb top over the old range becomes a thumb top over the current track range, and
    // the top row follows from that thumb.
    const int thumb = KeptThumbTop(AOldThumbTop, 0, AOldRange, VThumbRange(h, plview::kVThumbHeight));
    SetTopRow(VTopFromThumb(h, plview::kVThumbHeight, thumb, miRowCount, miGridRowCapa));
}

void TPriceListFrame::mBeforeFree()
{
    // Stopped first, so a queued pushed ask cannot follow the frame's end.
    mAskTimer.stop();
    // A frame that goes away while the server still pushes its window.
    if (!mSubscribed.isEmpty()) cancelPushes();
}

QWidget* TPriceListFrame::Grid() const { return mGrid; }
QWidget* TPriceListFrame::TabStrip() const { return mStrip; }
QWidget* TPriceListFrame::VScroll() const { return mVScroll; }

bool TPriceListFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The mine pop-up goes when the mouse leaves it.
    if (AWatched == mMinePopup && AEvent->type() == QEvent::Leave) mMinePopup->hide();
    // The Leave event is not consumed; the base filter still sees it.
    return TQxBaseFrame::eventFilter(AWatched, AEvent);
}

bool TPriceListFrame::kindAsksFundFlow() const
{
    // Five kinds never ask fund-flow statistics; every other kind does.
    switch (mePLType) {
    case pltStkPlank: case pltInteFuture: case pltInteZXG: case pltMultiMember: case pltConSel: return false;
    default: return true;
    }
}

bool TPriceListFrame::kindFollowsScroll() const
{
    // Keyed on the frame kind meType, not on mePLType: these lists do not ask windows when they
    // scroll.
    switch (meType) {
    case ctZXG: case ctHold: case ctStkPlankList: case ctInteZXList: case ctConSelList: return false;
    default: return true;
    }
}

// ---------------------------------------------------------------------------
// Columns

void TPriceListFrame::mSetGridCols()
{
    // Without a data service the list has no columns and no fixed ones.
    TDataService* ds = DataService();
    mCols.clear();
    int fixed = 0;
    if (ds) {
        const TPLFieldSets& sets = ds->mDocs().FPLFieldSets;
        // The kinds pltPlate to pltInteZXG, in enum order, use the fields kept per list kind; the
        // others use the fields of the security family.
        if (mePLType >= pltPlate && mePLType <= pltInteZXG) {
            mCols = sets.mGetSpecFields(mePLType);
            fixed = sets.mGetSpecFixedColCnt(mePLType);
        } else {
            mCols = sets.mGetCusFields(meListFieldsType);
            fixed = sets.mGetFixedColCnt(meListFieldsType);
        }
    }
    // A fixed count from the files may exceed the columns it fixes.
    miFixedCols = std::clamp(fixed, 0, int(mCols.size()));
    // The overview's compact lists share the grid's width among their
    // columns (each share rounded down); a stock's plate list widens its
    // columns to fill the grid.
    miFitWidth = fitsColumns() ? mGrid->width() : 0;
    // Example: widths 60, 40 and 100 (total 200) on a grid 301 wide give 90, 60 and 150, so the
    // sum may fall short of the grid. Negative widths count as 0. The product is taken in 64 bits
    // so a wide grid cannot overflow it.
    if (mbCompact && mGrid->width() > 0) {
        int total = 0;
        for (const TField& f : mCols) total += std::max(0, f.miWidth);
        if (total > 0)
            for (TField& f : mCols) f.miWidth = int(qint64(std::max(0, f.miWidth)) * mGrid->width() / total);
    } else if (mePLType == pltStkPlank && mGrid->width() > 0) {
        // A stock's plate list takes the widths WidenToFill returns for the grid's width.
        QVector<int> widths;
        for (const TField& f : mCols) widths.append(f.miWidth);
        widths = WidenToFill(widths, mGrid->width());
        for (int c = 0; c < mCols.size(); ++c) mCols[c].miWidth = widths[c];
    }
    // These hold the widths after the fitting above, not the raw widths of the column set.
    mColSetWidths.resize(mCols.size());
    for (int c = 0; c < mCols.size(); ++c) mColSetWidths[c] = mCols[c].miWidth;
    mHeaders.resize(mCols.size());
    mColFonts.resize(mCols.size());
    mColGlyphs.resize(mCols.size());
    mTextImages.clear();   // drawn texts are keyed by column: the fonts may have moved
    for (int c = 0; c < mCols.size(); ++c) {
        // The compact look puts every column at the compact size but keeps each column's face and
        // style.
        mColFonts[c] = styledFont(mCols[c].mstrFontName, mbCompact ? CompactFontSize() : mCols[c].miFontSize,
                                  mCols[c].mFontStyles);
        // The masks are shared by every column whose font is equal.
        mColGlyphs[c] = TPlainGlyphs::forFont(mColFonts[c]);
        mSetColHeader(c);
    }
    FExistsBaseCapitalField = HasPECaption(mCols);
    // Each column rebuild puts the view back at the first scrolling column.
    miLeftCol = miFixedCols;
    miSortCol = ColumnOfField(mCols, meSortField);
    int fixedW = 0;
    for (int c = 0; c < miFixedCols; ++c) fixedW += mCols[c].miWidth;
    // The pixels left for the scrolling columns; negative when the fixed columns are wider than
    // the grid.
    miGridColCapa = mGrid->width() - fixedW;
    // The cells follow the new columns.
    for (int r = 1; r < miRowCount; ++r) {
        // Rows that hold a security are marked dirty, so ensureRow builds them again for the new
        // columns; empty rows stay clean.
        mRowCells[r - 1].clear();
        mRowDirty[r - 1] = mRowObjs[r - 1] != nullptr;
    }
    mGrid->update();
    mStrip->update();
}

void TPriceListFrame::mSetColHeader(int iCol)
{
    const TField* f = FieldOfColumn(mCols, iCol);
    // mHeaders is resized before the loop in mSetGridCols calls this; a column without a field
    // keeps its old header.
    if (!f || iCol >= mHeaders.size()) return;
    mHeaders[iCol] = GetFieldHeader(*f);
}

void TPriceListFrame::setSortMarker(TFieldID AField, TSortType AType)
{
    // Only the marker moves; no list is asked here.
    meSortField = AField;
    meSortType = AType;
    miSortCol = ColumnOfField(mCols, AField);
    mGrid->update();
}

void TPriceListFrame::UnderlineCol(int aCol, int aRow)
{
    // Only a header cell whose column has a field is repainted; any other row is ignored.
    if (aRow != 0 || !FieldOfColumn(mCols, aCol)) return;
    mGrid->update(CellRect(aCol, 0));
}

// ---------------------------------------------------------------------------
// Sets and requests

// A plate inside a plate tab: its members are asked through the tab's plate
// class. The class itself (the tab's first set) names no plate and is asked
// as a set of its own.
bool TPriceListFrame::isPlateSet(int ASet) const
{
    TDataService* ds = DataService();
    const TCommSetRec* set = ds ? ds->mRegistry().mGetCommSet(ASet) : nullptr;
    // Example: a tab holding sets 10, 11 and 12, all of type ctPLANK, gives false for 10 (the
    // class) and true for 11 and 12.
    if (!set || set->meCommType != ctPLANK) return false;
    const int parent = firstSetOfTab(ASet);
    return parent >= 0 && parent != ASet;
}

int TPriceListFrame::firstSetOfTab(int ASet) const
{
    TDataService* ds = DataService();
    // -1 when there is no service, the set is in no tab, the tab is out of range or the tab is
    // empty.
    if (!ds) return -1;
    const TSecurityRegistry& reg = ds->mRegistry();
    const int tab = reg.mGetTabBySet(ASet);
    if (tab < 0 || tab >= reg.FPLTabs.size() || reg.FPLTabs[tab].isEmpty()) return -1;
    return reg.FPLTabs[tab].first();
}

void TPriceListFrame::takeOverSet(int ASet, int ATab)
{
    TDataService* ds = DataService();
    const TCommSetRec* set = ds ? ds->mRegistry().mGetCommSet(ASet) : nullptr;
    // The set shown and the set the rows belong to become the same.
    miSetIndex = ASet;
    miShownSet = ASet;
    if (set && mVTabBtn) {
        mVTabBtn->setText(set->mstrName);
        mVTabBtn->setToolTip(set->mstrName);
    }
    // A missing set falls back to the stock family.
    const TListFieldsType family = set ? listFieldsTypeOf(set->meCommType) : lftStock;
    // The columns are built again only on the first call or when the family changes, so moving
    // between sets of one family keeps the columns and their cells.
    if (family != meListFieldsType || !mbFamilySet) {
        meListFieldsType = family;
        mbFamilySet = true;
        mSetGridCols();
    }
    // Only the main and plate lists keep a tab's label and set, and only for a tab in range.
    if ((mePLType == pltNormal || mePLType == pltPlate) && ATab >= 0 && ATab < mClassTabs.size()) {
        if (set) mClassTabs[ATab].mLabel = set->mstrName;
        mClassTabs[ATab].miSetIndex = ASet;
        miTabIndex = ATab;
        mStrip->update();
    }
}

void TPriceListFrame::mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType, uint16_t wStartPos, int iExc,
                               uint16_t wID, bool bPush)
{
    if (iSetIdx < 0) return;
    TDataService* ds = DataService();
    if (!ds) return;
    const TCommSetRec* set = ds->mRegistry().mGetCommSet(iSetIdx);
    if (!set) {
        qWarning("price list: set %d does not exist", iSetIdx);
        return;
    }
    // 0xFFFF asks from the first position.
    const int startPos = wStartPos == 0xFFFF ? 0 : int(wStartPos);
    if (mVTabBtn) {
        mVTabBtn->setText(set->mstrName);
        mVTabBtn->setToolTip(set->mstrName);
    }
    int tab = -1;
    // These kinds find the tab through the registry; the plate list looks in its own tabs.
    if (mePLType == pltNormal || mePLType == pltPlateMember || mePLType == pltMiniPlateMem) {
        tab = ds->mRegistry().mGetTabBySet(iSetIdx);
    } else if (mePLType == pltPlate) {
        for (int i = 0; i < mClassTabs.size() && tab < 0; ++i)
            if (mClassTabs[i].miSetIndex == iSetIdx) tab = i;
    }
    // A security is named only when both iExc and wID are given.
    const bool named = !(iExc == -1 || wID == 0xFFFF);
    const bool newSet = iSetIdx != miShownSet;
    // For a named security the set is taken over when the answer arrives, from the set and tab it
    // carries.
    if (!named && newSet) takeOverSet(iSetIdx, tab);
    mCheckSetMenus();
    // Rows of another set or another order are not this list's rows.
    if (newSet || eSortField != meSortField || eSortType != meSortType) clearRows();
    setSortMarker(eSortField, eSortType);
    // A fresh request id makes mDispPriceList drop the answers to every earlier ask.
    mwReqID = ds->GetPLReqID();
    if (!named) {
        askWindow(FirstWindow(miGridRowCapa, startPos), bPush);
        // Grid rows start at 1 below the header, while list positions start at 0.
        placeTop(startPos + 1);
        miReqTopRow = miTopRow;
        miSelectRow = miTopRow;
        // A pushed ask needs no later pushed ask; a plain one gets it from the timer.
        if (bPush) mAskTimer.stop();
        else mAskTimer.start();
    } else {
        mAskTimer.stop();
        // A plate is asked through the first set of its tab, with the plate itself as the last
        // argument; otherwise that argument is -1.
        mAssignCommodity(ds->mRegistry().mGetCommByExcAndID(iExc, wID));
        const bool plate = isPlateSet(iSetIdx);
        const int typeIdx = plate ? firstSetOfTab(iSetIdx) : iSetIdx;
        const TSortKey key = SortKeyOf(ds->mDocs().FPLFieldSets.GetPLFields(), meSortField, meSortType);
        ds->mAskCommTypeList(utPriceList, mwReqID, iExc, wID, typeIdx, uint8_t(LocatedRows(miGridRowCapa)),
                             key.mbyNetField, key.mbDescending, false, plate ? iSetIdx : -1);
    }
    if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
    // The next page goes back to the first scrolling column (mDispPriceList, for some kinds).
    mbResetLeftCol = true;
    mLights.Clear();
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::askWindow(const TListWindow& AWindow, bool APush)
{
    TDataService* ds = DataService();
    // Nothing is asked before a set is shown.
    if (!ds || miShownSet < 0) return;
    const TSortKey key = SortKeyOf(ds->mDocs().FPLFieldSets.GetPLFields(), meSortField, meSortType);
    // Clamped to 1 up to kMaxWindowRows, so the uint8_t cast is exact only while kMaxWindowRows is
    // at most 255.
    const int rows = std::clamp(AWindow.miRows, 1, kMaxWindowRows);
    // The start is kept between 0 and 0xFFFE so it fits the uint16_t without reaching 0xFFFF.
    const uint16_t start = uint16_t(std::clamp(AWindow.miStart, 0, 0xFFFE));
    if (isPlateSet(miShownSet)) {
        ds->mAskPlankMemberList(mwReqID, miShownSet, firstSetOfTab(miShownSet), start, uint8_t(rows), key.mbyNetField,
                                key.mbDescending, APush);
        // The command is recorded so cancelPushes can stop it later.
        if (APush) mSubscribed.insert(uint16_t(wire::cmdPlankMemberList));
    } else {
        ds->mAskTypeList(mwReqID, miShownSet, start, uint8_t(rows), key.mbyNetField, key.mbDescending, APush);
        if (APush) mSubscribed.insert(uint16_t(wire::cmdTypeList));
    }
}

void TPriceListFrame::askPushedWindow(int ATopRow)
{
    TDataService* ds = DataService();
    if (!ds || miShownSet < 0) return;
    // Each pushed window gets its own id, so the answers and pushes of the previous window are
    // dropped.
    mwReqID = ds->GetPLReqID();
    askWindow(PushedWindow(ATopRow, miGridRowCapa), true);
}

void TPriceListFrame::mAskTimerTimer() { askPushedWindow(miReqTopRow); }

void TPriceListFrame::mRefresh() { topLeftChanged(); }

void TPriceListFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    TQxBaseFrame::mMarketInitalHandledNotify(AExchangers);
    mRefresh();
}

void TPriceListFrame::topLeftChanged()
{
    mVScroll->update();
    // The scroll bar and the mTopMoved hook follow every move; a new window is asked only when the
    // conditions below hold.
    mTopMoved();
    // After cancelPushes (kNoReqID), scrolling asks nothing until mSetList asks again.
    if (!kindFollowsScroll() || miShownSet < 0 || mwReqID == kNoReqID) return;
    if (!MovedAScreen(miTopRow, miReqTopRow, miGridRowCapa)) return;
    // The next move is measured from this row.
    miReqTopRow = miTopRow;
    askPushedWindow(miTopRow);
    if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
}

// ---------------------------------------------------------------------------
// Rows

void TPriceListFrame::setRowCount(int ACount)
{
    // Row 0 is the header, so the count is at least 1 and the row vectors hold ACount - 1 entries.
    ACount = std::max(1, ACount);
    if (ACount == miRowCount) return;
    // Read before the count changes, so the thumb can keep its place.
    const int oldThumb = mVScroll->thumbTop();
    miRowCount = ACount;
    // Resizing keeps the entries of rows that still exist; new rows start empty and clean.
    mRowObjs.resize(ACount - 1);
    mRowCells.resize(ACount - 1);
    mRowDirty.resize(ACount - 1);
    // A selection past the end becomes 0, which means no selection.
    if (miSelectRow >= ACount) miSelectRow = 0;
    // Lights of rows that no longer exist.
    for (QSet<TFlashLights::TKey>* s : {&mLights.mHighLights, &mLights.mHalfLights, &mLights.mTempLights})
        s->removeIf([&](TFlashLights::TKey k) { return TFlashLights::RowOf(k) >= ACount; });
    // Clamps the top row to the new count.
    SetTopRow(miTopRow);
    keepThumbPlace(oldThumb, VThumbRange(mVScroll->height(), plview::kVThumbHeight));
}

void TPriceListFrame::clearRows()
{
    // The count stays; every row becomes empty and clean, and no light remains.
    mRowObjs.fill(nullptr);
    for (auto& cells : mRowCells) cells.clear();
    mRowDirty.fill(0);
    mLights.Clear();
}

TCommodity* TPriceListFrame::RowObject(int ARow) const
{
    // nullptr for the header row and for any row out of range.
    return ARow >= 1 && ARow < miRowCount ? mRowObjs[ARow - 1] : nullptr;
}

void TPriceListFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                     uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    Q_UNUSED(byNum);   // the list itself says how many rows came
    // Answers to other requests, or answers that arrive while none is outstanding, are ignored.
    if (wReqID != mwReqID || mwReqID == kNoReqID) return;
    setRowCount(int(wTotalCnt) + 1);
    // The answer to a named security carries the set the server found it in
    // (and its tab, when the set belongs to one).
    const bool located = iSetIndex >= 0;
    if (located) {
        if (iTabIndex != miTabIndex || iSetIndex != miShownSet) {
            // Only the main and plate lists pass the tab on; miTabIndex still takes iTabIndex for
            // every kind.
            const int tab = mePLType == pltNormal || mePLType == pltPlate ? iTabIndex : -1;
            takeOverSet(iSetIndex, tab);
            miTabIndex = iTabIndex;
        }
        // The located view asks its pushed window at once rather than waiting for the timer.
        placeTop(int(wPos) + 1);
        miReqTopRow = miTopRow;
        askPushedWindow(miTopRow);
        if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
        // No selection until the named security is found among the rows below.
        miSelectRow = 0;
    }
    mFlashTimer.stop();
    mFillList(CommList);
    // Example: wPos 100 with 20 rows and a total of 110 fills rows 101 to 110; the loop drops the
    // last 10.
    if (int(wPos) + CommList.size() > miRowCount - 1)
        qWarning("price list: %lld rows from %d exceed the %d rows announced; the rest is dropped",
                 qlonglong(CommList.size()), int(wPos), int(wTotalCnt));
    const int first = int(wPos) + 1;
    const int priceCol = ColumnOfField(mCols, fidXJ);
    for (int i = 0; i < CommList.size(); ++i) {
        const int row = first + i;
        if (row >= miRowCount) break;
        TCommodity* c = CommList[i];
        if (!c) continue;
        // A row that keeps its security compares its price text and may flash.
        const bool isNew = mRowObjs[row - 1] != c;
        mRowObjs[row - 1] = c;
        if (located && c == mCommodity) miSelectRow = row;
        // The price cell now, for its flash; the others when the row shows.
        mRowDirty[row - 1] = 1;
        // Only the price cell is built now, so its change can flash; ensureRow builds the rest
        // when the row shows.
        if (priceCol >= 0) {
            mSetCellStyle(priceCol, row);
            mSetCellText(priceCol, row, isNew);
        }
        if (mbNeedAskFundFlow) DataService()->mAskCommDayStat(utPriceList, c->mstrFullCode(), 1);
    }
    if (TCommodity* sel = RowObject(miSelectRow)) mAssignCommodity(sel);
    // The flag is consumed by this answer; the timer allows the next ask after kFundFlowMs.
    if (mbNeedAskFundFlow) {
        mbNeedAskFundFlow = false;
        mFundTimer.start();
    }
    flashStep();
    mFlashTimer.start();
    // Back to the first scrolling column when a new page of the list came;
    // the pushes that follow keep the place the user scrolled to.
    if (mbResetLeftCol && (mePLType == pltPlateMember || (mePLType == pltNormal && FCurCt != ctBaseCaptical))) {
        mbResetLeftCol = false;
        SetLeftCol(miFixedCols);
    }
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::mPlaceRows(const QList<TCommodity*>& ARows)
{
    setRowCount(int(ARows.size()) + 1);
    mFlashTimer.stop();
    const int priceCol = ColumnOfField(mCols, fidXJ);
    for (int i = 0; i < ARows.size(); ++i) {
        const int row = i + 1;
        TCommodity* c = ARows[i];
        // Row i + 1 sits at index i of the row vectors.
        const bool isNew = mRowObjs[i] != c;
        mRowObjs[i] = c;
        // A null entry leaves an empty, clean row.
        mRowDirty[i] = c != nullptr;
        // A row with another security loses its cells, so its price does not flash; a row that
        // keeps its security keeps its cells for the comparison.
        if (isNew) mRowCells[i].clear();
        if (priceCol >= 0 && c) mSetCellText(priceCol, row, isNew);
    }
    // Statistics for every row in one go, and only when the flag is set and there are rows.
    if (mbNeedAskFundFlow && !ARows.isEmpty()) {
        mbNeedAskFundFlow = false;
        if (TDataService* ds = DataService())
            for (TCommodity* c : ARows)
                if (c) ds->mAskCommDayStat(utPriceList, c->mstrFullCode(), 1);
        mFundTimer.start();
    }
    flashStep();
    mFlashTimer.start();
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::mFillList(const QList<TCommodity*>& CommList)
{
    // The rows' watch-list and alert marks as they are now.
    Q_UNUSED(CommList);
    refreshZXGCodes();
    refreshAlertCodes();
}

void TPriceListFrame::refreshZXGCodes()
{
    // The codes of every member of every watch-list group.
    mZXGCodes.clear();
    if (TDataService* ds = DataService())
        for (const TCusPlank& g : ds->FZXGs())
            for (const TZXMember& m : g.mMembers) mZXGCodes.insert(m.mstrCode);
}

void TPriceListFrame::refreshAlertCodes()
{
    mAlertCodes.clear();
    // Codes are stored in upper case.
    if (TDataService* ds = DataService())
        for (const TPreAlertRecord& a : ds->FPreAlerts()) mAlertCodes.insert(a.mstrCode.toUpper());
}

TFieldCellContext TPriceListFrame::cellContext(int ARow) const
{
    // The context points at the frame's own code sets, so it is good only while the frame exists.
    TFieldCellContext ctx;
    ctx.miRow = ARow;
    ctx.mePLType = mePLType;
    ctx.mbZXGFrame = meType == ctZXG;
    ctx.mpZXGCodes = &mZXGCodes;
    ctx.mpAlertCodes = &mAlertCodes;
    return ctx;
}

// The style is only a repaint of the cell.
void TPriceListFrame::mSetCellStyle(int iCol, int iRow) { mSetCellColor(iCol, iRow); }

void TPriceListFrame::mSetCellColor(int iCol, int iRow)
{
    // Backgrounds are worked out when the cell is painted (CellBackColor).
    mGrid->update(CellRect(iCol, iRow));
}

void TPriceListFrame::mInvalidateRow(int ARow)
{
    // Header and out-of-range rows are ignored.
    if (ARow < 1 || ARow >= miRowCount) return;
    markRowDirty(ARow);
    // Repaints the row's whole band across the grid.
    mGrid->update(QRect(0, CellRect(0, ARow).top(), mGrid->width(), RowHeight()));
}

void TPriceListFrame::mClearList()
{
    mAskTimer.stop();
    // Pushes are cancelled only when the list subscribed to any.
    if (!mSubscribed.isEmpty()) cancelPushes();
    // Late answers to the cleared list are dropped.
    mwReqID = kNoReqID;
    miShownSet = -1;
    miSetIndex = -1;
    // Calls the base version directly, so overrides of mAssignCommodity do not run.
    TQxBaseFrame::mAssignCommodity(nullptr);
    // Only the header row remains.
    setRowCount(1);
    clearRows();
    mSetGridCols();
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::mSetCellText(int iCol, int iRow, bool bNewObject)
{
    const TField* field = FieldOfColumn(mCols, iCol);
    TCommodity* c = RowObject(iRow);
    // Nothing happens for a column without a field or a row without a security.
    if (!field || !c) return;
    QVector<TCell>& cells = mRowCells[iRow - 1];
    // A row built before the columns changed is resized to the current column count.
    if (cells.size() != mCols.size()) cells.resize(mCols.size());
    const TFieldCell fc = GetFieldCell(*field, *c, cellContext(iRow));
    TCell& cell = cells[iCol];
    // A flash needs the price field, the same security, an earlier text and a different new one.
    // Example: "10.01" to "10.02" flashes, while a row's first fill, with an empty earlier text,
    // does not.
    if (field->meID == fidXJ && !bNewObject && !cell.mstrText.isEmpty() && cell.mstrText != fc.mstrText)
        mLights.Mark(iCol, iRow);
    // set drops the drawn images only when the text or the colour changed.
    cell.set(fc.mstrText, TVelupUtils::TColorToRgb(fc.miColor), fc.mstrIcon);
}

void TPriceListFrame::ensureRow(int ARow) const
{
    // Const because paint-time readers call it; it writes the mutable cell caches once per dirty
    // flag.
    if (ARow < 1 || ARow >= miRowCount || !mRowDirty[ARow - 1]) return;
    mRowDirty[ARow - 1] = 0;
    const TCommodity* c = mRowObjs[ARow - 1];
    QVector<TCell>& cells = mRowCells[ARow - 1];
    // A dirty row without a security ends with no cells.
    if (!c) {
        cells.clear();
        return;
    }
    cells.resize(mCols.size());
    const TFieldCellContext ctx = cellContext(ARow);
    for (int col = 0; col < mCols.size(); ++col) {
        const TFieldCell fc = GetFieldCell(mCols[col], *c, ctx);
        cells[col].set(fc.mstrText, TVelupUtils::TColorToRgb(fc.miColor), fc.mstrIcon);
    }
}

void TPriceListFrame::markRowDirty(int ARow)
{
    if (ARow < 1 || ARow >= miRowCount) return;
    // Only a row that holds a security is marked dirty.
    mRowDirty[ARow - 1] = mRowObjs[ARow - 1] != nullptr;
    mGrid->update(QRect(0, CellRect(0, ARow).top(), mGrid->width(), RowHeight()));
}

void TPriceListFrame::flashStep()
{
    // An idle set of lights stops the timer, which mDispPriceList and mPlaceRows restart.
    if (mLights.Idle()) {
        mFlashTimer.stop();
        return;
    }
    // Repaints each cell whose key Step returns.
    for (TFlashLights::TKey k : mLights.Step())
        mGrid->update(CellRect(TFlashLights::ColOf(k), TFlashLights::RowOf(k)));
}

QString TPriceListFrame::CellText(int ACol, int ARow) const
{
    // Row 0 reads the header captions, with an empty text for a column out of range.
    if (ARow == 0) return ACol >= 0 && ACol < mHeaders.size() ? mHeaders[ACol].mstrText : QString();
    if (ARow < 1 || ARow >= miRowCount || ACol < 0) return {};
    // Builds the row first if it is dirty.
    ensureRow(ARow);
    const QVector<TCell>& cells = mRowCells[ARow - 1];
    return ACol < cells.size() ? cells[ACol].mstrText : QString();
}

uint32_t TPriceListFrame::CellBackColor(int ACol, int ARow) const
{
    // The selection counts only for data rows; the sort column is tinted only outside the compact
    // look and while an order is set.
    return CellBackground(mLights.Level(ACol, ARow), ARow == miSelectRow && ARow > 0,
                          !mbCompact && ACol == miSortCol && meSortType != stNoSort);
}

// ---------------------------------------------------------------------------
// Fund flow

void TPriceListFrame::mAskVisibleDayStat()
{
    TDataService* ds = DataService();
    if (!ds) return;
    // visibleLastRow is min(miRowCount - 1, miTopRow + miGridRowCapa). Example: top 1, capacity 20
    // and 100 rows ask rows 1 to 21, one row past a full screen.
    for (int r = miTopRow; r <= visibleLastRow(); ++r)
        if (TCommodity* c = RowObject(r)) ds->mAskCommDayStat(utPriceList, c->mstrFullCode(), 1);
}

void TPriceListFrame::mDispFundInfo(TCommodity* ACommodity)
{
    if (!ACommodity) return;
    const int col = ColumnOfField(mCols, fidZLJLR);
    if (col < 0) return;
    // The search covers three screens, starting one screen above the top. Example: top 50 with
    // capacity 20 searches rows 30 to 89, fewer when the list is shorter.
    const int a = std::max(1, miTopRow - miGridRowCapa);
    const int b = std::min(miRowCount - 1, a + 3 * miGridRowCapa - 1);
    for (int r = a; r <= b; ++r) {
        // Only the first row holding the security is updated.
        if (RowObject(r) != ACommodity) continue;
        mSetCellStyle(col, r);
        mSetCellText(col, r, false);
        mGrid->update(CellRect(col, r));
        return;
    }
}

// ---------------------------------------------------------------------------
// Scrolling and selection

int TPriceListFrame::visibleLastRow() const { return std::min(miRowCount - 1, miTopRow + miGridRowCapa); }

void TPriceListFrame::placeTop(int ARow)
{
    // Unlike SetTopRow, the top row moves even when it is unchanged, and topLeftChanged is not
    // called, so no window is asked.
    miTopRow = std::clamp(ARow, 1, MaxTopRow(miRowCount, miGridRowCapa));
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::SetTopRow(int ARow)
{
    const int top = std::clamp(ARow, 1, MaxTopRow(miRowCount, miGridRowCapa));
    // An unchanged top row asks nothing.
    if (top == miTopRow) return;
    miTopRow = top;
    mGrid->update();
    topLeftChanged();
}

void TPriceListFrame::SetLeftCol(int ACol)
{
    // Example: with 2 fixed columns out of 10 the left column stays between 2 and 9; with only the
    // 2 fixed columns it stays 2.
    const int left = std::clamp(ACol, miFixedCols, std::max(miFixedCols, int(mCols.size()) - 1));
    if (left == miLeftCol) return;
    miLeftCol = left;
    // While the thumb is dragged it stays where the mouse put it.
    if (!mbHDragging) miHThumbLeft = HThumbLeft(miHTrackWidth, kHThumbWidth, miLeftCol, ColCount(), miFixedCols);
    mGrid->update();
    mStrip->update();
}

void TPriceListFrame::SelectRow(int ARow)
{
    if (ARow < 1 || ARow >= miRowCount) return;
    // Both the old and the new row bands are repainted; an old value of 0 means no selection.
    if (ARow != miSelectRow) {
        const int old = miSelectRow;
        miSelectRow = ARow;
        if (old > 0) mGrid->update(QRect(0, CellRect(0, old).top(), mGrid->width(), RowHeight()));
        mGrid->update(QRect(0, CellRect(0, ARow).top(), mGrid->width(), RowHeight()));
    }
    // The row is scrolled into view. Example: capacity 20, top 1 and row 25 give top 6, which puts
    // row 25 on the last line.
    if (ARow < miTopRow) SetTopRow(ARow);
    else if (ARow >= miTopRow + miGridRowCapa) SetTopRow(ARow - miGridRowCapa + 1);
    if (TCommodity* c = RowObject(ARow)) mAssignCommodity(c);
}

void TPriceListFrame::mMouseWheel(int WheelDelta)
{
    // Any scroll closes the mine pop-up.
    mMinePopup->hide();
    SetTopRow(WheelTop(miTopRow, WheelDelta, miGridRowCapa, miRowCount));
}

void TPriceListFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The list position is the row minus 1; with no selection it is -1, which mOpenChart sends
        // as 0xFFFF.
        mOpenChart(ctKLine, miSelectRow - 1);
        break;
    case Qt::Key_PageUp: SetTopRow(PageUpTop(miTopRow, miGridRowCapa)); break;
    case Qt::Key_PageDown: SetTopRow(PageDownTop(miTopRow, miGridRowCapa, miRowCount)); break;
    case Qt::Key_Left:
        if (miLeftCol > miFixedCols) SetLeftCol(miLeftCol - 1);
        break;
    case Qt::Key_Right:
        if (miLeftCol < ColCount() - 1) SetLeftCol(miLeftCol + 1);
        break;
    case Qt::Key_Q:
        // The row is repainted only when the hook reports that the mark changed.
        if ((Shift & Qt::ControlModifier) && mCommodity && mOnMarkDialog && mOnMarkDialog(mCommodity))
            markRowDirty(miSelectRow);
        break;
    default: break;
    }
}

void TPriceListFrame::gridKey(int AKey)
{
    switch (AKey) {
    // Up or Down with no selection (row 0) selects row 1; Down and End select nothing in a list
    // without rows, since SelectRow ignores row 0.
    case Qt::Key_Up: SelectRow(std::max(1, miSelectRow - 1)); break;
    case Qt::Key_Down: SelectRow(std::min(miRowCount - 1, miSelectRow + 1)); break;
    case Qt::Key_Home: SelectRow(1); break;
    case Qt::Key_End: SelectRow(miRowCount - 1); break;
    default: break;
    }
}

void TPriceListFrame::OnFrameEnter()
{
    // The grid takes the focus only when it can accept it.
    if (mGrid->isVisible() && mGrid->isEnabled()) mGrid->setFocus(Qt::OtherFocusReason);
}

void TPriceListFrame::mOpenChart(TChildType APage, int APos)
{
    if (!mCommodity) return;
    TGotoRequest r = mGotoRequest(APage);
    // The total counts data rows only, without the header.
    r.mwTotal = uint16_t(std::max(0, miRowCount - 1));
    r.mwPos = uint16_t(APos < 0 ? 0xFFFF : APos);
    r.miTabIndex = miTabIndex;
    Navigate(r);
}

// ---------------------------------------------------------------------------
// Stopping

void TPriceListFrame::mStopData()
{
    // Unlike mBeforeFree, the cancel is sent even when nothing was subscribed, so the kind's own
    // stop command always goes out.
    mAskTimer.stop();
    mFundTimer.stop();
    cancelPushes();
}

void TPriceListFrame::cancelPushes()
{
    // Every push command this list subscribed with since the last stop, and
    // the one its kind always cancels: a list that moved from a plate to a
    // market, or scrolled before its first page turned into a pushed
    // window, leaves nothing running on the server.
    QSet<uint16_t> cmds = mSubscribed;
    // A zero stop command means the kind has none.
    if (const uint16_t own = StopCommandOf(meType, isPlateSet(miShownSet))) cmds.insert(own);
    mSubscribed.clear();
    // Answers still on their way belong to a list that is no longer shown.
    mwReqID = kNoReqID;
    TDataService* ds = DataService();
    // The subscriptions are forgotten even when no cancel can be sent.
    if (cmds.isEmpty() || !ds || !(ds->miStatus() & dsConnected)) return;
    QList<uint16_t> list(cmds.begin(), cmds.end());
    // Sorted, so the same commands always go out in the same order.
    std::sort(list.begin(), list.end());
    ds->mAskCancelPush(list);
}
