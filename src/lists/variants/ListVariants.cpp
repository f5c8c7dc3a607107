/*
 * Implements the list variants built on the price list: the plate list, the list of one stock's
 * plates, the associated page, the multi-list page and the compact overview lists. On the
 * associated page the stock's plates sit above a member list; the plate list reports each newly
 * selected plate's security set through FOnPlateChosen, and showMembers loads that set below, or
 * clears it for -1. The plate list asks plate distributions only for replies to its own request,
 * throttled per plate code. The multi-list page stacks one labelled member list per set of a tab
 * and forwards data, wheel and keys to them.
 */
#include "lists/variants/ListVariants.h"

#include "lists/CommComparer.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/frames/QxFonts.h"

#include <QDateTime>
#include <QLabel>

#include <algorithm>

using namespace plpage;

namespace {

// Autofill with a black Window role, so the area behind children paints black.
void blackBackground(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
}

// The default clock of the plate list's distribution throttle.
int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

// Looks through the sets of each tab named in FPlankTabIdxes, skipping out-of-range tabs, for the
// first set whose code equals the plate's full code ignoring case; -1 without a data service,
// without a plate or without a match.
int PlateSetOf(const TCommodity* APlate)
{
    TDataService* ds = TQxBaseFrame::DataService();
    if (!ds || !APlate) return -1;
    const TSecurityRegistry& reg = ds->mRegistry();
    const QString code = APlate->mstrFullCode();
    for (int tab : reg.FPlankTabIdxes) {
        if (tab < 0 || tab >= reg.FPLTabs.size()) continue;
        for (int set : reg.FPLTabs[tab])
            if (const TCommSetRec* rec = reg.mGetCommSet(set); rec && rec->mstrCode.compare(code, Qt::CaseInsensitive) == 0)
                return set;
    }
    return -1;
}

// The first set whose name matches exactly, case included; -1 when none does or there is no data
// service.
int SetByName(const QString& AName)
{
    TDataService* ds = TQxBaseFrame::DataService();
    if (!ds) return -1;
    const QList<TCommSetRec>& sets = ds->mRegistry().FCommSetList;
    for (int i = 0; i < sets.size(); ++i)
        if (sets[i].mstrName == AName) return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Plate list

TPlateListFrame::TPlateListFrame(QWidget* AOwner, TPLType AType) : TPriceListFrame(AOwner, AType)
{
    meType = ctPlateList;
    // FNow can be replaced; mDispPriceList falls back to nowMs when it is empty.
    FNow = &nowMs;
}

// The "板块综合" set, when present, leads with miEntry -1; then one tab per plank tab, showing that
// tab's first set. Empty or out-of-range tabs get no tab.
void TPlateListFrame::mCreateClassTabs()
{
    mClassTabs.clear();
    TDataService* ds = DataService();
    if (!ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    if (const int all = SetByName(QStringLiteral("板块综合")); all >= 0) {
        TClassTab t;
        t.miEntry = -1;
        t.miSetIndex = all;
        t.mLabel = reg.mGetCommSet(all)->mstrName;
        mClassTabs.append(t);
    }
    for (int tab : reg.FPlankTabIdxes) {
        if (tab < 0 || tab >= reg.FPLTabs.size() || reg.FPLTabs[tab].isEmpty()) continue;
        TClassTab t;
        t.miEntry = tab;
        t.miSetIndex = reg.FPLTabs[tab].first();
        const TCommSetRec* set = reg.mGetCommSet(t.miSetIndex);
        // The set's own name, else the tab's stored name.
        t.mLabel = set ? set->mstrName : reg.FPLTabNames.value(tab);
        mClassTabs.append(t);
    }
    layoutStrip();
    TabStrip()->update();
}

void TPlateListFrame::mClassTabClick(int ATab)
{
    // Clicking the current tab does nothing; another tab loads its set sorted by change,
    // descending, with push.
    if (ATab < 0 || ATab >= mClassTabs.size() || ATab == miTabIndex) return;
    mSetList(mClassTabs[ATab].miSetIndex, fidZhangFu, stDescend, 0xFFFF, -1, 0, true);
}

void TPlateListFrame::mAssignCommodity(TCommodity* Value)
{
    TPriceListFrame::mAssignCommodity(Value);
    // Only a pltPlate list reports, and only when the plate changes, so reselecting the same row
    // never reloads the members.
    if (mePLType != pltPlate || !Value || Value == FLastPlate) return;
    FLastPlate = Value;
    const int set = PlateSetOf(Value);
    if (set >= 0 && FOnPlateChosen) FOnPlateChosen(set);
}

void TPlateListFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                     uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    // A reply is this list's own only when its id matches mwReqID and mwReqID is not kNoReqID; the
    // test comes before the base class handles the reply.
    const bool mine = wReqID == mwReqID && mwReqID != kNoReqID;
    TPriceListFrame::mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
    TDataService* ds = DataService();
    if (!mine || !ds) return;
    // Every pushed page brings the same plates again: their distributions
    // are asked at most once per plate per period.
    const TSecurityRegistry& reg = ds->mRegistry();
    const int64_t now = FNow ? FNow() : nowMs();
    for (TCommodity* c : CommList) {
        if (!c) continue;
        const int set = PlateSetOf(c);
        if (set < 0) continue;
        const int tab = reg.mGetTabBySet(set);
        // Plates whose tab is empty are skipped; the request names the plate's set and its tab's
        // first set.
        if (tab < 0 || reg.FPLTabs[tab].isEmpty()) continue;
        // Keyed by the plate's full code at the time now; a false answer skips the plate.
        if (!FThrottle.Take(c->mstrFullCode(), now)) continue;
        ds->mAskPlankZDFB(set, reg.FPLTabs[tab].first());
    }
}

void TPlateListFrame::mDispPlankZDFB(TCommodity* comm)
{
    // Data rows start at 1; each row holding the plate is repainted.
    for (int r = 1; r < RowCount(); ++r)
        if (RowObject(r) == comm) mInvalidateRow(r);
}

// ---------------------------------------------------------------------------
// Plates of a stock

TStkPlankListFrame::TStkPlankListFrame(QWidget* AOwner) : TPriceListFrame(AOwner, pltStkPlank)
{
    meType = ctStkPlankList;
    // Every 5000 ms the stock's plate list is asked again, while a stock is set.
    FAsk.setInterval(5000);
    connect(&FAsk, &QTimer::timeout, this, [this] { mAskTimerTimer(); });
}

// Forgets FLastPlate, so the first selection after a change of stock is reported again; a null
// stock stops the timer and clears the rows.
void TStkPlankListFrame::SetStkComm(TCommodity* AStock)
{
    mStkComm = AStock;
    mPlankList.clear();
    FLastPlate = nullptr;
    if (!AStock) {
        FAsk.stop();
        mClearList();
        return;
    }
    // The full codes of the plates the stock holds right now.
    for (const TCommodity* p : AStock->mPlanks) mPlankList.append(p->mstrFullCode());
}

// Shows the plates already held, then asks: the plates themselves while none are known (answered
// through mDispStkPlank), else their quotes.
void TStkPlankListFrame::mSetList(TFieldID eSortField, TSortType eSortType)
{
    setSortMarker(eSortField, eSortType);
    showHeld();
    if (TDataService* ds = DataService(); ds && mStkComm) {
        if (mStkComm->mPlanks.isEmpty()) ds->mAskStkPlank(mStkComm);
        else ds->mAskStkPlankList(mStkComm);
    }
    if (mStkComm) FAsk.start();
    mLights.Clear();
}

void TStkPlankListFrame::showHeld()
{
    if (!mStkComm) return;
    QList<TCommodity*> plates = mStkComm->mPlanks;
    // No plates: no rows, and -1 tells the listener to clear its members.
    if (plates.isEmpty()) {
        mPlaceRows({});
        FLastPlate = nullptr;
        if (FOnPlateChosen) FOnPlateChosen(-1);
        return;
    }
    // Sorted here unless unsorted; the rows otherwise keep the stock's plate order.
    if (meSortType != stNoSort) SortCommList(meSortField, meSortType, plates);
    mPlaceRows(plates);
    // The selection stays on the frame's security while it is a row, else row 1; assigning it may
    // report the plate.
    int row = 1;
    for (int r = 1; r < RowCount(); ++r)
        if (RowObject(r) == mCommodity && mCommodity) row = r;
    miSelectRow = row;
    mAssignCommodity(RowObject(row));
    Grid()->update();
}

void TStkPlankListFrame::mDispStkPlankList(TCommodity* StockComm)
{
    // Replies for another stock are dropped.
    if (!StockComm || StockComm != mStkComm) return;
    showHeld();
}

void TStkPlankListFrame::mDispStkPlank(TCommodity* comm)
{
    if (!comm || comm != mStkComm) return;
    // Re-collects the codes and resets FLastPlate, so showHeld reports the selected plate anew,
    // then the quotes are asked.
    SetStkComm(comm);
    showHeld();
    if (TDataService* ds = DataService()) ds->mAskStkPlankList(comm);
}

void TStkPlankListFrame::mAssignCommodity(TCommodity* Value)
{
    TPriceListFrame::mAssignCommodity(Value);
    // Unlike the plate list, every plate list type reports here.
    if (!Value || Value == FLastPlate) return;
    FLastPlate = Value;
    const int set = PlateSetOf(Value);
    if (set >= 0 && FOnPlateChosen) FOnPlateChosen(set);
}

void TStkPlankListFrame::mHeaderClick(int ACol)
{
    if (ACol <= 0 || ACol >= ColCount()) return;
    const TFieldID id = Columns()[ACol].meID;
    if (id == fidXH || id == fidDeLei || id == fidPreAlert) return;
    // The same column steps the sort type to the next of its three values in enum order; a new
    // column starts descending.
    const TSortType type = ACol == miSortCol ? TSortType((int(meSortType) + 1) % 3) : stDescend;
    mSetList(id, type);
    SetTopRow(1);
}

void TStkPlankListFrame::mAskTimerTimer()
{
    if (TDataService* ds = DataService(); ds && mStkComm) ds->mAskStkPlankList(mStkComm);
}

void TStkPlankListFrame::mStopData()
{
    FAsk.stop();
    TPriceListFrame::mStopData();
}

// ---------------------------------------------------------------------------
// Associated lists

TAssoListFrame::TAssoListFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    meType = ctAssoList;
    // The associated page starts unsorted.
    meSortField = fidXH;
    meSortType = stNoSort;
    blackBackground(this);
    pnlPlate = new QWidget(this);
    pnlPlate->setObjectName(QStringLiteral("pnlPlate"));
    pnlStock = new QWidget(this);
    pnlStock->setObjectName(QStringLiteral("pnlStock"));
    blackBackground(pnlPlate);
    blackBackground(pnlStock);
}

void TAssoListFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    // The child lists exist only from here on; DoResize returns early before, since mPlateFram is
    // still null.
    mPlateFram = mMake<TStkPlankListFrame>(pnlPlate);
    mStockFram = mMake<TPriceListFrame>(pnlStock, pltMiniPlateMem);
    // The selected plate drives the member list below.
    mPlateFram->FOnPlateChosen = [this](int set) { showMembers(set); };
    DoResize();
}

void TAssoListFrame::DoResize()
{
    if (!mPlateFram) return;
    const int w = width(), h = height();
    // The plate list's height follows the stock's plate count; with the plate panel hidden it is 0
    // and the member list takes the whole height.
    const int plates = mPlateFram->StkComm() ? int(mPlateFram->StkComm()->mPlanks.size()) : 0;
    const int plateH = pnlPlate->isVisibleTo(this)
                           ? AssoPlateHeight(h, plates, mPlateFram->HeaderHeight(), mPlateFram->RowHeight())
                           : 0;
    pnlPlate->setGeometry(0, 0, w, plateH);
    pnlStock->setGeometry(0, plateH, w, std::max(0, h - plateH));
    mPlateFram->setGeometry(0, 0, w, plateH);
    // Each list fills its own panel from the panel's origin.
    mStockFram->setGeometry(0, 0, w, std::max(0, h - plateH));
}

void TAssoListFrame::showMembers(int ASetIndex)
{
    if (ASetIndex < 0) {
        mStockFram->mClearList();
        return;
    }
    mStockFram->mSetList(ASetIndex, fidZhangFu, stDescend, 0xFFFF, -1, 0, true);
}

void TAssoListFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    // No security: no plates and no members.
    if (!Value) {
        mPlateFram->SetStkComm(nullptr);
        mStockFram->mClearList();
        return;
    }
    const uint8_t kind = Value->meCommType();
    // Stocks show their plates; the plate list keeps its own sort field and type.
    if (kind == ctSTOCK || kind == ctSTOCKB) {
        pnlPlate->show();
        mPlateFram->SetStkComm(Value);
        DoResize();
        mPlateFram->mSetList(mPlateFram->meSortField, mPlateFram->meSortType);
        widenPlateColumns();
        return;
    }
    // Other kinds hide the plates; only an index whose code begins "B$" loads its own set as
    // members, other kinds leave the member list as it is.
    pnlPlate->hide();
    mPlateFram->SetStkComm(nullptr);
    DoResize();
    if (kind == ctINDEX && Value->mstrFullCode().startsWith(QLatin1String("B$"))) showMembers(PlateSetOf(Value));
}

void TAssoListFrame::widenPlateColumns()
{
    // The plate list widens its columns to fill its grid whenever it lays
    // them out (WidenToFill).
    mPlateFram->DoResize();
}

void TAssoListFrame::mStopData()
{
    mPlateFram->mStopData();
    mStockFram->mStopData();
}

// The stock's plates came: the plate list takes the room they need.
void TAssoListFrame::mDispStkPlank(TCommodity* comm)
{
    mPlateFram->mDispStkPlank(comm);
    // The plate count may have changed, so the split is recomputed.
    DoResize();
}

void TAssoListFrame::mDispStkPlankList(TCommodity* StockComm)
{
    mPlateFram->mDispStkPlankList(StockComm);
    DoResize();
}

void TAssoListFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                    uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    mStockFram->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TAssoListFrame::mDispFundInfo(TCommodity* ACommodity) { mStockFram->mDispFundInfo(ACommodity); }

void TAssoListFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    Q_UNUSED(AExchangers);
    // Assigning the current security again reruns the stock or plate handling once the markets are
    // set up.
    TCommodity* c = mCommodity;
    mAssignCommodity(c);
}

// ---------------------------------------------------------------------------
// Multi-list page

TMultiListFrame::TMultiListFrame(QWidget* AOwner, int ATabIndex) : TQxBaseFrame(AOwner), miTabIndex(ATabIndex)
{
    meType = ctMultiOil;
    blackBackground(this);
}

void TMultiListFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    TDataService* ds = DataService();
    // A negative tab index takes the registry's FOilTabIdx.
    if (ds && miTabIndex < 0) miTabIndex = ds->mRegistry().FOilTabIdx;
    if (ds && miTabIndex >= 0 && miTabIndex < ds->mRegistry().FPLTabs.size())
        miSetIndexes = ds->mRegistry().FPLTabs[miTabIndex];
    // One panel, label and member list per set of the tab; without a data service the list stays
    // empty.
    miListCount = int(miSetIndexes.size());
    for (int i = 0; i < miListCount; ++i) {
        auto* panel = new QWidget(this);
        blackBackground(panel);
        auto* label = new QLabel(panel);
        label->setObjectName(QStringLiteral("MemberListLabel") + QString::number(i));
        const TCommSetRec* set = ds->mRegistry().mGetCommSet(miSetIndexes[i]);
        // The set's name behind two full-width spaces.
        label->setText(QStringLiteral("　　") + (set ? set->mstrName : QString()));
        QFont f = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1));
        f.setBold(true);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("background:black;color:#FE8E1E;"));
        auto* frame = mMake<TMemberListFrame>(panel);
        frame->setObjectName(QStringLiteral("MemberListFrame") + QString::number(i));
        mPanels.append(panel);
        mFrames.append(frame);
    }
    // Without lists the page shows only a centred hint.
    if (miListCount == 0) {
        mHint = new QLabel(QStringLiteral("没有可显示的列表"), this);
        mHint->setAlignment(Qt::AlignCenter);
        mHint->setStyleSheet(QStringLiteral("color:#C0C0C0;"));
    }
    DoResize();
}

void TMultiListFrame::DoResize()
{
    if (mHint) mHint->setGeometry(rect());
    if (miListCount <= 0) return;
    // The height is shared evenly and the last panel takes the rest: 301 pixels over three lists
    // gives tops 0, 100 and 200, the last 101 high. The label takes at most 23 pixels, the list
    // the rest.
    const int h = height() / miListCount;
    for (int i = 0; i < miListCount; ++i) {
        const int top = i * h;
        const int ph = i + 1 == miListCount ? std::max(0, height() - top) : h;
        mPanels[i]->setGeometry(0, top, width(), ph);
        if (auto* label = mPanels[i]->findChild<QLabel*>()) label->setGeometry(0, 0, width(), std::min(23, ph));
        mFrames[i]->setGeometry(0, std::min(23, ph), width(), std::max(0, ph - 23));
    }
}

void TMultiListFrame::mSetList()
{
    // Each list shows its set in member order, unsorted and without push.
    for (int i = 0; i < miListCount; ++i) mFrames[i]->mSetList(miSetIndexes[i], fidXH, stNoSort, 0xFFFF, -1, 0, false);
}

void TMultiListFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                     uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    // Each member list gets every reply.
    for (TMemberListFrame* f : mFrames) f->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

// Wheel and keys go to the member list whose grid has focus; with none they are dropped.
TMemberListFrame* TMultiListFrame::focusedFrame() const
{
    for (TMemberListFrame* f : mFrames)
        if (f->Grid()->hasFocus()) return f;
    return nullptr;
}

void TMultiListFrame::mMouseWheel(int WheelDelta)
{
    if (TMemberListFrame* f = focusedFrame()) f->mMouseWheel(WheelDelta);
}

void TMultiListFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    if (TMemberListFrame* f = focusedFrame()) f->mFormKeyDown(Sender, Key, Shift);
}

void TMultiListFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    Q_UNUSED(AExchangers);
    for (TMemberListFrame* f : mFrames) f->mRefresh();
}

void TMultiListFrame::mStopData()
{
    for (TMemberListFrame* f : mFrames) f->mStopData();
}

// ---------------------------------------------------------------------------
// Compact lists of the overview

TIntePlateListFrame::TIntePlateListFrame(QWidget* AOwner) : TPlateListFrame(AOwner, pltIntePlate)
{
    meType = ctIntePlateList;
}

TInteFutureListFrame::TInteFutureListFrame(QWidget* AOwner) : TPriceListFrame(AOwner, pltInteFuture)
{
    meType = ctInteFutureList;
}

TInteZXListFrame::TInteZXListFrame(QWidget* AOwner) : TPriceListFrame(AOwner, pltInteZXG)
{
    meType = ctInteZXList;
}

void TIntePlateListFrame::mInitView()
{
    TPlateListFrame::mInitView();
    // The compact look is applied after the base view is set up.
    mUseCompactLook();
}

void TInteFutureListFrame::mInitView()
{
    TPriceListFrame::mInitView();
    mUseCompactLook();
}

void TInteZXListFrame::mInitView()
{
    TPriceListFrame::mInitView();
    mUseCompactLook();
}

void TInteZXListFrame::mShowGroup(int AIndex)
{
    TDataService* ds = DataService();
    miGroup = AIndex;
    // An index outside the groups clears the rows and sets miGroup to -1.
    if (!ds || AIndex < 0 || AIndex >= ds->FZXGs().size()) {
        miGroup = -1;
        mClearList();
        return;
    }
    setSortMarker(fidZhangFu, stDescend);
    // Rows are placed from the data at hand, then the group's quotes are asked with push.
    placeGroup();
    ds->mAskZXList(AIndex, true);
}

void TInteZXListFrame::mDispZXList(int iZXIndex)
{
    // Only replies for the shown group re-place the rows.
    if (iZXIndex == miGroup) placeGroup();
}

void TInteZXListFrame::placeGroup()
{
    TDataService* ds = DataService();
    if (!ds || miGroup < 0 || miGroup >= ds->FZXGs().size()) return;
    QList<TCommodity*> rows;
    // Members the registry does not know get no row; the rows are always sorted by change,
    // descending.
    for (const TZXMember& m : ds->FZXGs()[miGroup].mMembers)
        if (TCommodity* c = ds->mRegistry().mGetCommByCode(m.mstrCode)) rows.append(c);
    SortCommList(fidZhangFu, stDescend, rows);
    mPlaceRows(rows);
}
