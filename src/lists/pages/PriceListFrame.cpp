#include "lists/pages/PriceListFrame.h"

#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/protocol/WireTypes.h"
#include "shell/frames/QxFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPolygon>
#include <QToolButton>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

using namespace plpage;

namespace {

constexpr int kVTrackWidth = 13;
constexpr int kVThumbHeight = 30;
constexpr int kStripHeight = 24;
constexpr int kHThumbWidth = 60;
constexpr int kSetsPerMenuColumn = 20;
const QColor kTrackEdge(0x41, 0x41, 0x41);
const QColor kThumbColor(0x5A, 0x5A, 0x5A);
const QColor kHeaderText(0xC0, 0xC0, 0xC0);     // silver
const QColor kUnderline(0xFE, 0x96, 0x00);
const QColor kTabBack(0x21, 0x21, 0x21);
const QColor kTabText(0xFE, 0xFE, 0xFE);
const QColor kTabSelBack(0x40, 0x40, 0x40);
const QColor kTabSelText(0xED, 0xB4, 0x2F);
const QColor kZXGName(0x0A, 0xFE, 0xFC);

uint32_t rgbOf(TColor AColor)
{
    return (AColor & 0xFF) << 16 | (AColor & 0xFF00) | (AColor >> 16 & 0xFF);
}

bool leftAligned(TFieldID AID)
{
    return AID == fidName || AID == fidCode || AID == fidSSHY || AID == fidLZG || AID == fidZDFB;
}

QFont styledFont(const QString& AFace, int APoints, TFontStyles AStyles)
{
    QFont f = qxfont::pointFont(AFace, APoints > 0 ? APoints : 13);
    f.setBold(AStyles & fsBold);
    f.setItalic(AStyles & fsItalic);
    f.setUnderline(AStyles & fsUnderline);
    f.setStrikeOut(AStyles & fsStrikeOut);
    return f;
}

// A stand-in drawn when an image of the "Img" folder is missing.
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
    QString glyph;
    QColor colour(0xED, 0xB4, 0x2F);
    if (AName == QLatin1String("Star.ico")) glyph = QStringLiteral("★");
    else if (AName == QLatin1String("DoubleArrow.ico")) glyph = QStringLiteral("»");
    else if (AName == QLatin1String("Bell.ico")) glyph = QStringLiteral("♪");
    else if (AName == QLatin1String("Pen.ico")) glyph = QStringLiteral("✎");
    else if (AName == QLatin1String("CheckBoxChecked_16.ico")) glyph = QStringLiteral("☑");
    else if (AName == QLatin1String("CheckBox_16.ico")) glyph = QStringLiteral("☐");
    else if (AName.size() == 5 && AName[0].isDigit()) glyph = AName.left(1);
    if (glyph.isEmpty()) return pm;
    QFont f = qxfont::pixelFont(QStringLiteral("宋体"), 13);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return pm;
}

}  // namespace

// ---------------------------------------------------------------------------
// The surfaces: the grid, the vertical track and the tab strip. They only
// paint through the frame and hand their input to it.

class TPriceGrid : public QWidget {
public:
    explicit TPriceGrid(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        f->paintGrid(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
        f->gridMousePress(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) f->gridDoubleClick(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { f->gridMouseMove(e->position().toPoint(), e->buttons()); }
    void mouseReleaseEvent(QMouseEvent* e) override { f->gridMouseRelease(e->position().toPoint()); }
    void wheelEvent(QWheelEvent* e) override
    {
        f->mMouseWheel(e->angleDelta().y());
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_Home ||
            e->key() == Qt::Key_End) {
            f->gridKey(e->key());
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void enterEvent(QEnterEvent*) override { setFocus(Qt::MouseFocusReason); }

private:
    TPriceListFrame* f;
};

class TPriceListVScroll : public QWidget {
public:
    explicit TPriceListVScroll(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int thumbTop() const
    {
        if (mbDragging) return miDragTop;
        return VThumbTop(height(), kVThumbHeight, f->miTopRow, f->miRowCount, f->miGridRowCapa);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(kTrackEdge);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.fillRect(QRect(2, thumbTop(), width() - 4, kVThumbHeight), kThumbColor);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const int y = e->position().toPoint().y();
        const int top = thumbTop();
        if (y >= top && y < top + kVThumbHeight) {
            mbDragging = f->miRowCount - f->miGridRowCapa - 1 > 0;
            miDragOffset = y - top;
            miDragTop = top;
            return;
        }
        int key = y > top ? Qt::Key_PageDown : Qt::Key_PageUp;
        f->mFormKeyDown(this, key, Qt::NoModifier);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!mbDragging) return;
        const int maxTop = std::max(1, height() - 3 - kVThumbHeight);
        miDragTop = std::clamp(e->position().toPoint().y() - miDragOffset, 1, maxTop);
        f->SetTopRow(VTopFromThumb(height(), kVThumbHeight, miDragTop, f->miRowCount, f->miGridRowCapa));
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        mbDragging = false;
        update();
    }

private:
    TPriceListFrame* f;
    bool mbDragging = false;
    int miDragOffset = 0;
    int miDragTop = 1;
};

class TClassTabStrip : public QWidget {
public:
    explicit TClassTabStrip(TPriceListFrame* AFrame) : QWidget(AFrame), f(AFrame)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        f->paintTabStrip(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        f->tabStripPress(e->position().toPoint(), e->globalPosition().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!f->mbHDragging) {
            const QPoint pt = e->position().toPoint();
            bool overTab = false;
            for (const TClassTab& t : f->mClassTabs) overTab = overTab || t.mRect.contains(pt);
            setCursor(overTab ? Qt::PointingHandCursor : Qt::ArrowCursor);
            return;
        }
        const int travel = f->miHTrackWidth - kHThumbWidth - 6;
        f->miHThumbLeft = std::clamp(int(e->position().x()) - f->miHTrackLeft - f->miHDragOffset, 3, std::max(3, 3 + travel));
        f->SetLeftCol(HLeftFromThumb(f->miHTrackWidth, kHThumbWidth, f->miHThumbLeft, f->ColCount(), f->miFixedCols));
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        f->mbHDragging = false;
        update();
    }

private:
    TPriceListFrame* f;
};

// ---------------------------------------------------------------------------
// Construction

TPriceListFrame::TPriceListFrame(QWidget* AOwner, TPLType ViewType) : TQxBaseFrame(AOwner), mePLType(ViewType)
{
    meType = ctPriceList;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    mGrid = new TPriceGrid(this);
    mVScroll = new TPriceListVScroll(this);
    mStrip = new TClassTabStrip(this);

    mAskTimer.setSingleShot(true);
    mAskTimer.setInterval(kAskTimerMs);
    connect(&mAskTimer, &QTimer::timeout, this, [this] { mAskTimerTimer(); });
    mFlashTimer.setInterval(kFlashTimerMs);
    connect(&mFlashTimer, &QTimer::timeout, this, [this] { flashStep(); });
    mFundTimer.setSingleShot(true);
    mFundTimer.setInterval(kFundFlowMs);
    connect(&mFundTimer, &QTimer::timeout, this, [this] {
        if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
    });
    mOpenTimer.setSingleShot(true);
    mOpenTimer.setInterval(1);
    connect(&mOpenTimer, &QTimer::timeout, this, [this] { mOpenChart(ctKLine, int(mwPos)); });

    // The pop-up list of information mines.
    mMinePopup = new TQxListView(this, DataService());
    mMinePopup->SetListRowHeight(20);
    mMinePopup->mSetTitleItem(false, 0, TTitleContent{});
    mMinePopup->SetShowScrollbar(false);
    mMinePopup->hide();
    mMinePopup->installEventFilter(this);
    connect(mMinePopup, &TQxListView::mPaintBoxClick, this, [this] {
        const int idx = mMinePopup->SelectedIndex();
        const TItemContent* item = mMinePopup->mGetItem(idx);
        mMinePopup->hide();
        if (item && !item->mSubItems.isEmpty() && mOnInfoWindow)
            mOnInfoWindow(QStringLiteral("信息地雷"), item->mSubItems.first().mstrLink);
    });

    // The strip is hidden for the lists inside other pages.
    const bool strip = !(mePLType >= pltStkPlank && mePLType <= pltInteZXG) && mePLType != pltMiniPlateMem;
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

void TPriceListFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    mwReqID = kNoReqID;
    miTabIndex = -1;
    mInitView();
    mSetGridCols();
    if (mePLType == pltNormal || mePLType == pltZXG || mePLType == pltPlate) mCreateClassTabs();
    layoutChildren();
}

void TPriceListFrame::mInitView()
{
    miSortCol = 0;
    meSortField = fidXH;
    meSortType = stNoSort;
    mHeaderFont = qxfont::pointFont(QStringLiteral("宋体"), 11);
}

void TPriceListFrame::mBeforeFree()
{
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
    return TQxBaseFrame::eventFilter(AWatched, AEvent);
}

bool TPriceListFrame::kindAsksFundFlow() const
{
    switch (mePLType) {
    case pltStkPlank: case pltInteFuture: case pltInteZXG: case pltMultiMember: case pltConSel: return false;
    default: return true;
    }
}

bool TPriceListFrame::kindFollowsScroll() const
{
    switch (meType) {
    case ctZXG: case ctHold: case ctStkPlankList: case ctInteZXList: case ctConSelList: return false;
    default: return true;
    }
}

// ---------------------------------------------------------------------------
// Layout

void TPriceListFrame::DoResize() { layoutChildren(); }

void TPriceListFrame::layoutChildren()
{
    const int w = width();
    const int stripH = mStrip->isVisibleTo(this) ? kStripHeight : 0;
    const int gridH = std::max(0, height() - stripH);
    mGrid->setGeometry(0, 0, std::max(0, w - kVTrackWidth), gridH);
    mVScroll->setGeometry(std::max(0, w - kVTrackWidth), 0, kVTrackWidth, gridH);
    mStrip->setGeometry(0, gridH, w, stripH);
    const int oldCapa = miGridRowCapa;
    miGridRowCapa = GridRowCapa(mGrid->height());
    int fixedW = 0;
    for (int c = 0; c < miFixedCols && c < mCols.size(); ++c) fixedW += mCols[c].miWidth;
    miGridColCapa = mGrid->width() - fixedW;
    layoutStrip();
    SetTopRow(miTopRow);
    // A bigger screen than the window asked for: ask again around it.
    if (miGridRowCapa > oldCapa && miShownSet >= 0 && mwReqID != kNoReqID && !mAskTimer.isActive())
        askPushedWindow(miTopRow);
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::layoutStrip()
{
    const int w = mStrip->width();
    const int n = int(mClassTabs.size());
    const bool wholeTrack = mePLType == pltPlateMember || mePLType == pltMultiMember || mePLType == pltConSel || n == 0;
    miHTrackWidth = wholeTrack ? w : std::max(200, w - 1 - 100 * n);
    miHTrackLeft = std::max(0, w - miHTrackWidth);
    if (wholeTrack) return;
    const int each = miHTrackLeft / n - 1;
    for (int i = 0; i < n; ++i) {
        const int left = i * (each + 1);
        const int right = i == n - 1 ? miHTrackLeft : left + each;
        mClassTabs[i].mRect = QRect(left, 0, std::max(0, right - left), kStripHeight - 1);
    }
}

// ---------------------------------------------------------------------------
// Columns

void TPriceListFrame::mSetGridCols()
{
    TDataService* ds = DataService();
    mCols.clear();
    int fixed = 0;
    if (ds) {
        const TPLFieldSets& sets = ds->mDocs().FPLFieldSets;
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
    if ((mePLType == pltInteFuture || mePLType == pltIntePlate || mePLType == pltInteZXG) && mGrid->width() > 0) {
        int total = 0;
        for (const TField& f : mCols) total += std::max(0, f.miWidth);
        if (total > 0)
            for (TField& f : mCols) f.miWidth = int(qint64(std::max(0, f.miWidth)) * mGrid->width() / total);
    }
    mHeaders.resize(mCols.size());
    mColFonts.resize(mCols.size());
    mTextImages.clear();   // drawn texts are keyed by column: the fonts may have moved
    for (int c = 0; c < mCols.size(); ++c) {
        mColFonts[c] = styledFont(mCols[c].mstrFontName, mCols[c].miFontSize, mCols[c].mFontStyles);
        mSetColHeader(c);
    }
    FExistsBaseCapitalField = HasPECaption(mCols);
    miLeftCol = miFixedCols;
    miSortCol = ColumnOfField(mCols, meSortField);
    int fixedW = 0;
    for (int c = 0; c < miFixedCols; ++c) fixedW += mCols[c].miWidth;
    miGridColCapa = mGrid->width() - fixedW;
    // The cells follow the new columns.
    for (int r = 1; r < miRowCount; ++r) {
        mRowCells[r - 1].clear();
        mRowDirty[r - 1] = mRowObjs[r - 1] != nullptr;
    }
    mGrid->update();
    mStrip->update();
}

void TPriceListFrame::mSetColHeader(int iCol)
{
    const TField* f = FieldOfColumn(mCols, iCol);
    if (!f || iCol >= mHeaders.size()) return;
    mHeaders[iCol] = GetFieldHeader(*f);
}

void TPriceListFrame::setSortMarker(TFieldID AField, TSortType AType)
{
    meSortField = AField;
    meSortType = AType;
    miSortCol = ColumnOfField(mCols, AField);
    mGrid->update();
}

void TPriceListFrame::UnderlineCol(int aCol, int aRow)
{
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
    if (!set || set->meCommType != ctPLANK) return false;
    const int parent = firstSetOfTab(ASet);
    return parent >= 0 && parent != ASet;
}

int TPriceListFrame::firstSetOfTab(int ASet) const
{
    TDataService* ds = DataService();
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
    miSetIndex = ASet;
    miShownSet = ASet;
    if (set && mVTabBtn) {
        mVTabBtn->setText(set->mstrName);
        mVTabBtn->setToolTip(set->mstrName);
    }
    const TListFieldsType family = set ? listFieldsTypeOf(set->meCommType) : lftStock;
    if (family != meListFieldsType || !mbFamilySet) {
        meListFieldsType = family;
        mbFamilySet = true;
        mSetGridCols();
    }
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
    const int startPos = wStartPos == 0xFFFF ? 0 : int(wStartPos);
    if (mVTabBtn) {
        mVTabBtn->setText(set->mstrName);
        mVTabBtn->setToolTip(set->mstrName);
    }
    int tab = -1;
    if (mePLType == pltNormal || mePLType == pltPlateMember || mePLType == pltMiniPlateMem) {
        tab = ds->mRegistry().mGetTabBySet(iSetIdx);
    } else if (mePLType == pltPlate) {
        for (int i = 0; i < mClassTabs.size() && tab < 0; ++i)
            if (mClassTabs[i].miSetIndex == iSetIdx) tab = i;
    }
    const bool named = !(iExc == -1 || wID == 0xFFFF);
    const bool newSet = iSetIdx != miShownSet;
    if (!named && newSet) takeOverSet(iSetIdx, tab);
    mCheckSetMenus();
    // Rows of another set or another order are not this list's rows.
    if (newSet || eSortField != meSortField || eSortType != meSortType) clearRows();
    setSortMarker(eSortField, eSortType);
    mwReqID = ds->GetPLReqID();
    if (!named) {
        askWindow(FirstWindow(miGridRowCapa, startPos), bPush);
        placeTop(startPos + 1);
        miReqTopRow = miTopRow;
        miSelectRow = miTopRow;
        if (bPush) mAskTimer.stop();
        else mAskTimer.start();
    } else {
        mAskTimer.stop();
        mAssignCommodity(ds->mRegistry().mGetCommByExcAndID(iExc, wID));
        const bool plate = isPlateSet(iSetIdx);
        const int typeIdx = plate ? firstSetOfTab(iSetIdx) : iSetIdx;
        const TSortKey key = SortKeyOf(ds->mDocs().FPLFieldSets.GetPLFields(), meSortField, meSortType);
        ds->mAskCommTypeList(utPriceList, mwReqID, iExc, wID, typeIdx, uint8_t(LocatedRows(miGridRowCapa)),
                             key.mbyNetField, key.mbDescending, false, plate ? iSetIdx : -1);
    }
    if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
    mbResetLeftCol = true;
    mLights.Clear();
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::askWindow(const TListWindow& AWindow, bool APush)
{
    TDataService* ds = DataService();
    if (!ds || miShownSet < 0) return;
    const TSortKey key = SortKeyOf(ds->mDocs().FPLFieldSets.GetPLFields(), meSortField, meSortType);
    const int rows = std::clamp(AWindow.miRows, 1, kMaxWindowRows);
    const uint16_t start = uint16_t(std::clamp(AWindow.miStart, 0, 0xFFFE));
    if (isPlateSet(miShownSet)) {
        ds->mAskPlankMemberList(mwReqID, miShownSet, firstSetOfTab(miShownSet), start, uint8_t(rows), key.mbyNetField,
                                key.mbDescending, APush);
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
    if (!kindFollowsScroll() || miShownSet < 0 || mwReqID == kNoReqID) return;
    if (!MovedAScreen(miTopRow, miReqTopRow, miGridRowCapa)) return;
    miReqTopRow = miTopRow;
    askPushedWindow(miTopRow);
    if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
}

// ---------------------------------------------------------------------------
// Rows

void TPriceListFrame::setRowCount(int ACount)
{
    ACount = std::max(1, ACount);
    if (ACount == miRowCount) return;
    miRowCount = ACount;
    mRowObjs.resize(ACount - 1);
    mRowCells.resize(ACount - 1);
    mRowDirty.resize(ACount - 1);
    if (miSelectRow >= ACount) miSelectRow = 0;
    // Lights of rows that no longer exist.
    for (QSet<TFlashLights::TKey>* s : {&mLights.mHighLights, &mLights.mHalfLights, &mLights.mTempLights})
        s->removeIf([&](TFlashLights::TKey k) { return TFlashLights::RowOf(k) >= ACount; });
    SetTopRow(miTopRow);
}

void TPriceListFrame::clearRows()
{
    mRowObjs.fill(nullptr);
    for (auto& cells : mRowCells) cells.clear();
    mRowDirty.fill(0);
    mLights.Clear();
}

TCommodity* TPriceListFrame::RowObject(int ARow) const
{
    return ARow >= 1 && ARow < miRowCount ? mRowObjs[ARow - 1] : nullptr;
}

void TPriceListFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                     uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    Q_UNUSED(byNum);   // the list itself says how many rows came
    if (wReqID != mwReqID || mwReqID == kNoReqID) return;
    setRowCount(int(wTotalCnt) + 1);
    // The answer to a named security carries the set the server found it in
    // (and its tab, when the set belongs to one).
    const bool located = iSetIndex >= 0;
    if (located) {
        if (iTabIndex != miTabIndex || iSetIndex != miShownSet) {
            const int tab = mePLType == pltNormal || mePLType == pltPlate ? iTabIndex : -1;
            takeOverSet(iSetIndex, tab);
            miTabIndex = iTabIndex;
        }
        placeTop(int(wPos) + 1);
        miReqTopRow = miTopRow;
        askPushedWindow(miTopRow);
        if (kindAsksFundFlow()) mbNeedAskFundFlow = true;
        miSelectRow = 0;
    }
    mFlashTimer.stop();
    mFillList(CommList);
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
        const bool isNew = mRowObjs[row - 1] != c;
        mRowObjs[row - 1] = c;
        if (located && c == mCommodity) miSelectRow = row;
        // The price cell now, for its flash; the others when the row shows.
        mRowDirty[row - 1] = 1;
        if (priceCol >= 0) {
            mSetCellStyle(priceCol, row);
            mSetCellText(priceCol, row, isNew);
        }
        if (mbNeedAskFundFlow) DataService()->mAskCommDayStat(utPriceList, c->mstrFullCode(), 1);
    }
    if (TCommodity* sel = RowObject(miSelectRow)) mAssignCommodity(sel);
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

void TPriceListFrame::mFillList(const QList<TCommodity*>& CommList)
{
    // The rows' watch-list and alert marks as they are now.
    Q_UNUSED(CommList);
    refreshZXGCodes();
    refreshAlertCodes();
}

void TPriceListFrame::refreshZXGCodes()
{
    mZXGCodes.clear();
    if (TDataService* ds = DataService())
        for (const TCusPlank& g : ds->FZXGs())
            for (const TZXMember& m : g.mMembers) mZXGCodes.insert(m.mstrCode);
}

void TPriceListFrame::refreshAlertCodes()
{
    mAlertCodes.clear();
    if (TDataService* ds = DataService())
        for (const TPreAlertRecord& a : ds->FPreAlerts()) mAlertCodes.insert(a.mstrCode);
}

TFieldCellContext TPriceListFrame::cellContext(int ARow) const
{
    TFieldCellContext ctx;
    ctx.miRow = ARow;
    ctx.mePLType = mePLType;
    ctx.mbZXGFrame = meType == ctZXG;
    ctx.mpZXGCodes = &mZXGCodes;
    ctx.mpAlertCodes = &mAlertCodes;
    return ctx;
}

void TPriceListFrame::mSetCellStyle(int iCol, int iRow) { mSetCellColor(iCol, iRow); }

void TPriceListFrame::mSetCellColor(int iCol, int iRow)
{
    // Backgrounds are worked out when the cell is painted (CellBackColor).
    Q_UNUSED(iCol);
    Q_UNUSED(iRow);
}

void TPriceListFrame::mSetCellText(int iCol, int iRow, bool bNewObject)
{
    const TField* field = FieldOfColumn(mCols, iCol);
    TCommodity* c = RowObject(iRow);
    if (!field || !c) return;
    QVector<TCell>& cells = mRowCells[iRow - 1];
    if (cells.size() != mCols.size()) cells.resize(mCols.size());
    const TFieldCell fc = GetFieldCell(*field, *c, cellContext(iRow));
    TCell& cell = cells[iCol];
    if (field->meID == fidXJ && !bNewObject && !cell.mstrText.isEmpty() && cell.mstrText != fc.mstrText)
        mLights.Mark(iCol, iRow);
    cell.set(fc.mstrText, rgbOf(fc.miColor), fc.mstrIcon);
}

void TPriceListFrame::ensureRow(int ARow) const
{
    if (ARow < 1 || ARow >= miRowCount || !mRowDirty[ARow - 1]) return;
    mRowDirty[ARow - 1] = 0;
    const TCommodity* c = mRowObjs[ARow - 1];
    QVector<TCell>& cells = mRowCells[ARow - 1];
    if (!c) {
        cells.clear();
        return;
    }
    cells.resize(mCols.size());
    const TFieldCellContext ctx = cellContext(ARow);
    for (int col = 0; col < mCols.size(); ++col) {
        const TFieldCell fc = GetFieldCell(mCols[col], *c, ctx);
        cells[col].set(fc.mstrText, rgbOf(fc.miColor), fc.mstrIcon);
    }
}

void TPriceListFrame::markRowDirty(int ARow)
{
    if (ARow < 1 || ARow >= miRowCount) return;
    mRowDirty[ARow - 1] = mRowObjs[ARow - 1] != nullptr;
    mGrid->update(QRect(0, CellRect(0, ARow).top(), mGrid->width(), kRowHeight));
}

void TPriceListFrame::flashStep()
{
    if (mLights.Idle()) {
        mFlashTimer.stop();
        return;
    }
    for (TFlashLights::TKey k : mLights.Step())
        mGrid->update(CellRect(TFlashLights::ColOf(k), TFlashLights::RowOf(k)));
}

QString TPriceListFrame::CellText(int ACol, int ARow) const
{
    if (ARow == 0) return ACol >= 0 && ACol < mHeaders.size() ? mHeaders[ACol].mstrText : QString();
    if (ARow < 1 || ARow >= miRowCount || ACol < 0) return {};
    ensureRow(ARow);
    const QVector<TCell>& cells = mRowCells[ARow - 1];
    return ACol < cells.size() ? cells[ACol].mstrText : QString();
}

uint32_t TPriceListFrame::CellBackColor(int ACol, int ARow) const
{
    return CellBackground(mLights.Level(ACol, ARow), ARow == miSelectRow && ARow > 0,
                          ACol == miSortCol && meSortType != stNoSort);
}

// ---------------------------------------------------------------------------
// Fund flow

void TPriceListFrame::mAskVisibleDayStat()
{
    TDataService* ds = DataService();
    if (!ds) return;
    for (int r = miTopRow; r <= visibleLastRow(); ++r)
        if (TCommodity* c = RowObject(r)) ds->mAskCommDayStat(utPriceList, c->mstrFullCode(), 1);
}

void TPriceListFrame::mDispFundInfo(TCommodity* ACommodity)
{
    if (!ACommodity) return;
    const int col = ColumnOfField(mCols, fidZLJLR);
    if (col < 0) return;
    const int a = std::max(1, miTopRow - miGridRowCapa);
    const int b = std::min(miRowCount - 1, a + 3 * miGridRowCapa - 1);
    for (int r = a; r <= b; ++r) {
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
    miTopRow = std::clamp(ARow, 1, MaxTopRow(miRowCount, miGridRowCapa));
    mGrid->update();
    mVScroll->update();
}

void TPriceListFrame::SetTopRow(int ARow)
{
    const int top = std::clamp(ARow, 1, MaxTopRow(miRowCount, miGridRowCapa));
    if (top == miTopRow) return;
    miTopRow = top;
    mGrid->update();
    topLeftChanged();
}

void TPriceListFrame::SetLeftCol(int ACol)
{
    const int left = std::clamp(ACol, miFixedCols, std::max(miFixedCols, int(mCols.size()) - 1));
    if (left == miLeftCol) return;
    miLeftCol = left;
    if (!mbHDragging) miHThumbLeft = HThumbLeft(miHTrackWidth, kHThumbWidth, miLeftCol, ColCount(), miFixedCols);
    mGrid->update();
    mStrip->update();
}

void TPriceListFrame::SelectRow(int ARow)
{
    if (ARow < 1 || ARow >= miRowCount) return;
    if (ARow != miSelectRow) {
        const int old = miSelectRow;
        miSelectRow = ARow;
        if (old > 0) mGrid->update(QRect(0, CellRect(0, old).top(), mGrid->width(), kRowHeight));
        mGrid->update(QRect(0, CellRect(0, ARow).top(), mGrid->width(), kRowHeight));
    }
    if (ARow < miTopRow) SetTopRow(ARow);
    else if (ARow >= miTopRow + miGridRowCapa) SetTopRow(ARow - miGridRowCapa + 1);
    if (TCommodity* c = RowObject(ARow)) mAssignCommodity(c);
}

void TPriceListFrame::mAssignCommodity(TCommodity* Value) { TQxBaseFrame::mAssignCommodity(Value); }

void TPriceListFrame::mMouseWheel(int WheelDelta)
{
    mMinePopup->hide();
    SetTopRow(WheelTop(miTopRow, WheelDelta, miGridRowCapa, miRowCount));
}

void TPriceListFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
        if ((Shift & Qt::ControlModifier) && mCommodity && mOnMarkDialog && mOnMarkDialog(mCommodity))
            markRowDirty(miSelectRow);
        break;
    default: break;
    }
}

void TPriceListFrame::gridKey(int AKey)
{
    switch (AKey) {
    case Qt::Key_Up: SelectRow(std::max(1, miSelectRow - 1)); break;
    case Qt::Key_Down: SelectRow(std::min(miRowCount - 1, miSelectRow + 1)); break;
    case Qt::Key_Home: SelectRow(1); break;
    case Qt::Key_End: SelectRow(miRowCount - 1); break;
    default: break;
    }
}

void TPriceListFrame::OnFrameEnter()
{
    if (mGrid->isVisible() && mGrid->isEnabled()) mGrid->setFocus(Qt::OtherFocusReason);
}

void TPriceListFrame::mOpenChart(TChildType APage, int APos)
{
    if (!mCommodity) return;
    TGotoRequest r = mGotoRequest(APage);
    r.mwTotal = uint16_t(std::max(0, miRowCount - 1));
    r.mwPos = uint16_t(APos < 0 ? 0xFFFF : APos);
    r.miTabIndex = miTabIndex;
    Navigate(r);
}

// ---------------------------------------------------------------------------
// Stopping

void TPriceListFrame::mStopData()
{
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
    if (const uint16_t own = StopCommandOf(meType, isPlateSet(miShownSet))) cmds.insert(own);
    mSubscribed.clear();
    // Answers still on their way belong to a list that is no longer shown.
    mwReqID = kNoReqID;
    TDataService* ds = DataService();
    if (cmds.isEmpty() || !ds || !(ds->miStatus() & dsConnected)) return;
    QList<uint16_t> list(cmds.begin(), cmds.end());
    std::sort(list.begin(), list.end());
    ds->mAskCancelPush(list);
}

// ---------------------------------------------------------------------------
// Mouse on the grid

QRect TPriceListFrame::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= mCols.size()) return {};
    if (ACol >= miFixedCols && ACol < miLeftCol) return {};
    int x = 0;
    for (int c = 0; c < ACol; ++c)
        if (c < miFixedCols || c >= miLeftCol) x += mCols[c].miWidth;
    const int y = ARow == 0 ? 0 : kHeaderHeight + (ARow - miTopRow) * kRowHeight;
    if (ARow > 0 && ARow < miTopRow) return {};
    return QRect(x, y, mCols[ACol].miWidth, ARow == 0 ? kHeaderHeight : kRowHeight);
}

int TPriceListFrame::columnAt(int AX) const
{
    int x = 0;
    for (int c = 0; c < mCols.size(); ++c) {
        if (c >= miFixedCols && c < miLeftCol) continue;
        x += mCols[c].miWidth;
        if (AX < x) return c;
    }
    return -1;
}

int TPriceListFrame::rowAt(int AY) const
{
    if (AY < 0) return -1;
    if (AY < kHeaderHeight) return 0;
    const int r = miTopRow + (AY - kHeaderHeight) / kRowHeight;
    return r < miRowCount ? r : -1;
}

void TPriceListFrame::gridMousePress(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobal)
{
    mMinePopup->hide();
    const int col = columnAt(APos.x());
    const int row = rowAt(APos.y());
    if (row == 0 && AButton == Qt::LeftButton && userColumns()) {
        // A drag on a column's right edge sizes the column.
        miSizingCol = columnEdgeAt(APos.x());
        if (miSizingCol >= 0) return;
    }
    if (row == 0) {
        if (col < 0) return;
        if (AButton == Qt::LeftButton) mHeaderClick(col);
        else if (AButton == Qt::RightButton && col >= miFixedCols && (mePLType == pltNormal || mePLType == pltZXG))
            showColumnMenu(col);
        return;
    }
    if (row < 1) return;
    SelectRow(row);
    if (AButton == Qt::LeftButton && col >= 0) cellClick(col, row, AGlobal);
    else if (AButton == Qt::RightButton && RowObject(row)) showContextMenu(AGlobal);
}

// The column whose right edge lies at x on the header (within 3 pixels),
// -1 when none does.
int TPriceListFrame::columnEdgeAt(int AX) const
{
    int x = 0;
    for (int c = 0; c < mCols.size(); ++c) {
        if (c >= miFixedCols && c < miLeftCol) continue;
        x += mCols[c].miWidth;
        if (std::abs(AX - x) <= 3) return c;
        if (x > AX + 3) break;
    }
    return -1;
}

void TPriceListFrame::gridMouseMove(const QPoint& APos, Qt::MouseButtons AButtons)
{
    if (miSizingCol >= 0 && (AButtons & Qt::LeftButton)) {
        const QRect r = CellRect(miSizingCol, 0);
        const int w = std::max(8, APos.x() - r.left());
        if (w != mCols[miSizingCol].miWidth) {
            mCols[miSizingCol].miWidth = w;
            mGrid->update();
        }
        return;
    }
    const bool edge = APos.y() < kHeaderHeight && columnEdgeAt(APos.x()) >= 0 && userColumns();
    mGrid->setCursor(edge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TPriceListFrame::gridMouseRelease(const QPoint& APos)
{
    Q_UNUSED(APos);
    const int col = miSizingCol;
    miSizingCol = -1;
    TDataService* ds = DataService();
    if (col < 0 || col >= mCols.size() || !ds) return;
    ds->mDocs().mPLSetFieldSize(meListFieldsType, col, mCols[col].miWidth);
    const int left = miLeftCol;
    mSetGridCols();
    SetLeftCol(left);
}

bool TPriceListFrame::userColumns() const { return !(mePLType >= pltPlate && mePLType <= pltInteZXG); }

void TPriceListFrame::gridDoubleClick(const QPoint& APos)
{
    const int row = rowAt(APos.y());
    if (row < 1 || !RowObject(row)) return;
    SelectRow(row);
    mwPos = uint16_t(miSelectRow - 1);
    mOpenTimer.start();
}

void TPriceListFrame::mHeaderClick(int ACol)
{
    const TField* f = FieldOfColumn(mCols, ACol);
    if (!f || !HeaderClickSorts(mePLType, f->meID, ACol) || miSetIndex < 0) return;
    const TSortType next = NextSortType(meSortType, ACol == miSortCol);
    mSetList(miShownSet >= 0 ? miShownSet : miSetIndex, f->meID, next, 0, miTabIndex, 0xFFFF, true);
    SetTopRow(1);
}

void TPriceListFrame::cellClick(int ACol, int ARow, const QPoint& AGlobal)
{
    const TField* f = FieldOfColumn(mCols, ACol);
    TCommodity* c = RowObject(ARow);
    if (!f || !c) return;
    switch (f->meID) {
    case fidTag:
        if (c->Tag() >= 0 && mOnMarkDialog && mOnMarkDialog(c)) {
            mSetCellText(ACol, ARow, true);
            mGrid->update(CellRect(ACol, ARow));
        }
        break;
    case fidXH:
        if (mePLType == pltConSel) {
            c->setChecked(!c->Checked());
            mSetCellText(ACol, ARow, true);
            mGrid->update(CellRect(ACol, ARow));
        }
        break;
    case fidDeLei: {
        if (c->mMines.empty()) break;
        if (c->mMines.size() == 1) {
            if (mOnInfoWindow) mOnInfoWindow(QStringLiteral("信息地雷"), c->mMines.front().mID);
            break;
        }
        QList<TItemContent> items;
        for (const TSingalInfoMine& m : c->mMines) {
            TItemContent it;
            TSubItem s;
            s.miWidth = 100;
            s.mColor = 0xFFC3C3C3;
            s.mSubItemType = stLink;
            s.mstrText = m.mTitle;
            s.mstrLink = m.mID;
            it.mSubItems.append(s);
            it.miSubItemCount = 1;
            it.miFontSize = 10;   // 7 points
            items.append(it);
        }
        const int h = 20 * int(items.size()) + 2;
        const QPoint at = mapFromGlobal(AGlobal);
        mMinePopup->setGeometry(std::clamp(at.x(), 0, std::max(0, width() - 240)), std::clamp(at.y(), 0, std::max(0, height() - h)), 240, h);
        mMinePopup->mSetListItems(items);
        mMinePopup->show();
        mMinePopup->raise();
        break;
    }
    case fidPreAlert:
        if (mOnPreAlert && mAlertCodes.contains(c->mstrFullCode())) mOnPreAlert(c);
        break;
    default: break;
    }
}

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
    if (AExposed.top() < kHeaderHeight) {
        for (const Span& s : spans) {
            const QRect r(s.x, 0, s.w, kHeaderHeight);
            if (!r.intersects(AExposed) || s.col >= mHeaders.size()) continue;
            const TFieldHeader& h = mHeaders[s.col];
            const QImage& img = textImage(h.mstrText, mHeaderFont, -1, 0xC0C0C0);
            int tx = r.left() + (r.width() - img.width()) / 2;
            int iconRoom = 0;
            if (!h.mstrIcon.isEmpty()) {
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
            if (sorted && s.col == miSortCol) {
                p.setPen(kUnderline);
                p.drawLine(tx, ty + img.height(), tx + img.width(), ty + img.height());
            }
            p.restore();
        }
    }
    // Rows.
    const int last = std::min(miRowCount - 1, miTopRow + miGridRowCapa);
    for (int row = miTopRow; row <= last; ++row) {
        const int y = kHeaderHeight + (row - miTopRow) * kRowHeight;
        if (y >= AExposed.bottom() + 1) break;
        if (y + kRowHeight <= AExposed.top()) continue;
        ensureRow(row);
        QVector<TCell>& cells = mRowCells[row - 1];
        for (const Span& s : spans) {
            const QRect r(s.x, y, s.w, kRowHeight);
            if (!r.intersects(AExposed)) continue;
            const uint32_t back = CellBackColor(s.col, row);
            if (back != kCellBack) p.fillRect(r, QColor::fromRgb(back));
            if (s.col >= cells.size()) continue;
            TCell& cell = cells[s.col];
            int left = r.left() + 2;
            if (!cell.mstrIcon.isEmpty()) {
                const QPixmap& pm = icon(cell.mstrIcon);
                p.drawPixmap(r.left() + (cell.mstrText.isEmpty() ? (r.width() - pm.width()) / 2 : 2),
                             r.top() + (r.height() - pm.height()) / 2, pm);
                left += pm.width() + 2;
            }
            if (cell.mstrText.isEmpty()) continue;
            if (cell.mImage.isNull()) cell.mImage = textImage(cell.mstrText, mColFonts[s.col], s.col, cell.miRgb);
            const QImage& img = cell.mImage;
            const TFieldID id = mCols[s.col].meID;
            int tx;
            if (id == fidXH) tx = r.left() + (r.width() - img.width()) / 2;
            else if (leftAligned(id)) tx = left;
            else tx = r.right() - 2 - img.width();
            const int ty = r.top() + (r.height() - img.height()) / 2;
            if (img.width() > r.width() - 2) {
                p.save();
                p.setClipRect(r);
                p.drawImage(std::max(tx, r.left()), ty, img);
                p.restore();
            } else {
                p.drawImage(tx, ty, img);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Class tabs and the tab strip

void TPriceListFrame::mCreateClassTabs()
{
    mClassTabs.clear();
    TDataService* ds = DataService();
    if (mePLType != pltNormal || !ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    for (int i = 0; i < reg.FPLTabs.size(); ++i) {
        const QList<int>& sets = reg.FPLTabs[i];
        if (sets.isEmpty()) continue;
        TClassTab t;
        t.miEntry = i;
        t.miSetIndex = sets.first();
        const TCommSetRec* set = reg.mGetCommSet(t.miSetIndex);
        t.mLabel = set ? set->mstrName : reg.FPLTabNames.value(i);
        t.mbHasMenu = sets.size() > 1;
        mClassTabs.append(t);
    }
    layoutStrip();
    mStrip->update();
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

void TPriceListFrame::tabStripPress(const QPoint& APos, const QPoint& AGlobal)
{
    for (int i = 0; i < mClassTabs.size(); ++i) {
        const TClassTab& t = mClassTabs[i];
        if (!t.mRect.contains(APos)) continue;
        if (t.mbHasMenu && APos.x() >= t.mRect.right() - 5 - 16) showTabMenu(i, AGlobal);
        else mClassTabClick(i);
        return;
    }
    if (APos.x() < miHTrackLeft) return;
    const int thumb = miHTrackLeft + miHThumbLeft;
    if (APos.x() >= thumb && APos.x() < thumb + kHThumbWidth) {
        mbHDragging = true;
        miHDragOffset = APos.x() - thumb;
        return;
    }
    if (APos.x() >= thumb + kHThumbWidth) {
        // Forward by the columns that are visible.
        int visible = 0, x = 0;
        for (int c = 0; c < miFixedCols; ++c) x += mCols[c].miWidth;
        for (int c = miLeftCol; c < mCols.size() && x + mCols[c].miWidth <= mGrid->width(); ++c) {
            x += mCols[c].miWidth;
            ++visible;
        }
        SetLeftCol(std::min(int(mCols.size()) - 1, miLeftCol + std::max(1, visible)));
    } else {
        // Back column by column while the columns passed fit on a screen.
        int left = miLeftCol, passed = 0;
        while (left - 1 >= miFixedCols && passed + mCols[left - 1].miWidth < miGridColCapa) {
            passed += mCols[left - 1].miWidth;
            --left;
        }
        SetLeftCol(left);
    }
}

void TPriceListFrame::mClassTabClick(int ATab)
{
    if (ATab < 0 || ATab >= mClassTabs.size() || ATab == miTabIndex) return;
    mSetList(mClassTabs[ATab].miSetIndex, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    if (FCurCt == ctBaseCaptical)
        QTimer::singleShot(130, this, [this] { SetLeftCol(FExistsBaseCapitalField ? 30 : 3); });
}

void TPriceListFrame::showTabMenu(int ATab, const QPoint& AGlobal)
{
    TDataService* ds = DataService();
    if (!ds || ATab < 0 || ATab >= mClassTabs.size()) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    const int entry = mClassTabs[ATab].miEntry;
    if (entry < 0 || entry >= reg.FPLTabs.size()) return;
    // The sets of the tab's entry, a new column every 20 of them.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TabSetMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* panel = new QWidget(menu);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    int n = 0;
    for (int set : reg.FPLTabs[entry]) {
        const TCommSetRec* rec = reg.mGetCommSet(set);
        if (!rec) continue;
        auto* b = new QToolButton(panel);
        b->setText(rec->mstrName);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setChecked(ATab == miTabIndex && set == miSetIndex);
        b->setProperty("tag", set + entry * 16777216);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(b, n % kSetsPerMenuColumn, n / kSetsPerMenuColumn);
        ++n;
        connect(b, &QToolButton::clicked, this, [this, menu, set, entry, ATab] {
            menu->close();
            if (ATab == miTabIndex && set == miSetIndex) return;
            mSetList(set, fidXH, stNoSort, 0, entry, 0xFFFF, true);
            if (FCurCt == ctBaseCaptical)
                QTimer::singleShot(130, this, [this] { SetLeftCol(FExistsBaseCapitalField ? 30 : 3); });
        });
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    menu->popup(AGlobal);
}

// ---------------------------------------------------------------------------
// Menus

void TPriceListFrame::mCheckSetMenus()
{
    if (mePLType != pltNormal && mePLType != pltZXG) return;
    auto tick = [this](QMenu* m, bool skipFirst) {
        if (!m) return;
        const QList<QAction*> actions = m->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (skipFirst && i == 0) continue;
            const int id = actions[i]->data().toInt();
            bool on = ((id >> 12) & 0xFFF) == miSetIndex;
            if (skipFirst && (uint32_t(id) >> 24) == 7) on = meType == ctZXG && miSetIndex == 0;
            actions[i]->setChecked(on);
        }
    };
    tick(mClsMenu, false);
    tick(mPlkMenu, true);
}

void TPriceListFrame::showContextMenu(const QPoint& AGlobal)
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    delete mPopMenu;
    mPopMenu = new QMenu(this);
    mPopMenu->addAction(QStringLiteral("打开"), this, [this] { mOpenChart(ctKLine, miSelectRow - 1); });
    mPopMenu->addAction(QStringLiteral("F10"), this, [this] { mOpenChart(ctF10, miSelectRow - 1); });
    mClsMenu = mPopMenu->addMenu(QStringLiteral("分类股票"));
    mPlkMenu = mPopMenu->addMenu(QStringLiteral("板块组合"));
    for (const TClsRightMnuRec& rec : ds->FCRMItemList()) {
        QAction* a = (rec.byType == 0 ? mClsMenu : mPlkMenu)->addAction(rec.strName);
        a->setData(rec.iID);
        a->setCheckable(true);
        const int id = rec.iID;
        connect(a, &QAction::triggered, this, [this, id] {
            if (mOnCmdExec) mOnCmdExec(id);
        });
    }
    mCheckSetMenus();
    QAction* mark = mPopMenu->addAction(QStringLiteral("股票标记"), this, [this] {
        if (mCommodity && mOnMarkDialog && mOnMarkDialog(mCommodity))
            markRowDirty(miSelectRow);
        mGrid->update();
    });
    mark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mAddZXMenu = mPopMenu->addMenu(QStringLiteral("加入自选"));
    const QString code = mCommodity->mstrFullCode();
    bool held = false;
    const QList<TCusPlank>& groups = ds->FZXGs();
    for (int g = 0; g < groups.size(); ++g) {
        QAction* a = mAddZXMenu->addAction(groups[g].mstrName);
        if (g == 0) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
        const bool in = std::any_of(groups[g].mMembers.begin(), groups[g].mMembers.end(),
                                    [&](const TZXMember& m) { return m.mstrCode == code; });
        held = held || in;
        a->setCheckable(true);
        a->setChecked(in);
        connect(a, &QAction::triggered, this, [this, g] { addToGroup(g); });
    }
    mDelZXAction = mPopMenu->addAction(QStringLiteral("删除自选"), this, [this] { removeFromGroups(); });
    const bool zxPage = meType == ctZXG;
    mAddZXMenu->setEnabled(!zxPage);
    mDelZXAction->setEnabled(zxPage || held);
    mPopMenu->popup(AGlobal);
}

void TPriceListFrame::addToGroup(int AGroup)
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity || AGroup < 0 || AGroup >= ds->FZXGs().size()) return;
    const TCusPlank& g = ds->FZXGs()[AGroup];
    const QString code = mCommodity->mstrFullCode();
    for (const TZXMember& m : g.mMembers)
        if (m.mstrCode == code) return;   // held already: the group stays as it is
    TZXMember m;
    m.mstrCode = code;
    const QDate today = QDate::currentDate();
    m.miSelDate = today.year() * 10000 + today.month() * 100 + today.day();
    m.msCostPrice = mCommodity->msNew();
    m.mi64Hold = 0;
    const bool cloud = g.mbCloud;
    const uint8_t group = g.mbyGroup;
    ds->mAddZXGNode(cloud, g.miID, m);
    if (cloud && (ds->miStatus() & dsLoggedIn)) ds->mAskUploadZX(group);
    refreshZXGCodes();
    markRowDirty(miSelectRow);
    mGrid->update();
}

void TPriceListFrame::removeFromGroups()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    const QString code = mCommodity->mstrFullCode();
    QList<TCusPlank>& groups = ds->FZXGs();
    for (int g = int(groups.size()) - 1; g >= 0; --g) {
        const bool in = std::any_of(groups[g].mMembers.begin(), groups[g].mMembers.end(),
                                    [&](const TZXMember& m) { return m.mstrCode == code; });
        if (!in) continue;
        const bool cloud = groups[g].mbCloud;
        const uint8_t group = groups[g].mbyGroup;
        ds->mDelZXGNode(cloud, groups[g].miID, code);
        if (cloud && (ds->miStatus() & dsLoggedIn)) ds->mAskUploadZX(group);
    }
    refreshZXGCodes();
    markRowDirty(miSelectRow);
    mGrid->update();
}

void TPriceListFrame::showColumnMenu(int ACol)
{
    TDataService* ds = DataService();
    if (!ds || !FieldOfColumn(mCols, ACol)) return;
    miRightClickCol = ACol;
    delete mColMenu;
    mColMenu = new QMenu(this);
    mColMenu->setStyleSheet(QStringLiteral("QMenu{background:#E7E7E7;font-family:\"%1\";}"
                                           "QMenu::item:selected{border:1px solid #009BD4;}")
                                .arg(qxfont::face(QStringLiteral("宋体"))));
    const int lft = meListFieldsType;
    mColMenu->addAction(QStringLiteral("恢复默认"), this, [this, ds, lft] {
        ds->mDocs().mPLBackToDefault(lft);
        mSetGridCols();
    });
    QMenu* basic = mColMenu->addMenu(QStringLiteral("基本行情"));
    QMenu* capital = mColMenu->addMenu(QStringLiteral("股本数据"));
    QMenu* finance = mColMenu->addMenu(QStringLiteral("财务数据"));
    QMenu* future = mColMenu->addMenu(QStringLiteral("期货"));
    for (const TField& f : ds->mDocs().FPLFieldSets.GetPLFields()) {
        QMenu* into = basic;
        switch (f.meType) {
        case ftCapital: into = capital; break;
        case ftFinance: into = finance; break;
        case ftFuture: into = future; break;
        case ftPlateIdx: into = nullptr; break;
        default: break;
        }
        if (!into) continue;
        const int id = int(f.meID);
        into->addAction(f.mstrName, this, [this, ds, lft, id] {
            if (!FieldOfColumn(mCols, miRightClickCol)) return;
            ds->mDocs().mPLReplaceField(lft, miRightClickCol, id);
            mSetGridCols();
        });
    }
    mColMenu->addAction(QStringLiteral("插入表项"), this, [this, ds, lft] {
        if (!FieldOfColumn(mCols, miRightClickCol)) return;
        ds->mDocs().mPLInsertField(lft, miRightClickCol);
        mSetGridCols();
    });
    mColMenu->addAction(QStringLiteral("删除表项"), this, [this, ds, lft] {
        if (!FieldOfColumn(mCols, miRightClickCol)) return;
        ds->mDocs().mPLDeleteField(lft, miRightClickCol);
        mSetGridCols();
    });
    const QRect r = CellRect(ACol, 0);
    mColMenu->popup(mGrid->mapToGlobal(QPoint(r.left(), kHeaderHeight)));
}
