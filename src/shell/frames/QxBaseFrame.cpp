/*
 * Implements the base page frame and the single-security frame. TQxBaseFrame numbers its
 * instances, turns Qt show, hide, resize and application focus events into its own hooks, and
 * builds navigation requests. TCommFrame keeps a window of list codes around the shown security:
 * mSetComm asks for quotes and either keeps the window or rebuilds it from a watch-list group or a
 * server request. mDispPriceList and mDispZXList fill the window, and mChangeCommodity uses
 * mPlanStep to move inside it or ask for a new one. A timer re-locates the security while the sort
 * is live, and a splitter holds the side panel.
 */
#include "shell/frames/QxBaseFrame.h"

#include "lists/CommComparer.h"
#include "net/DataService.h"
#include "protocol/WireTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>

#include <cmath>

namespace {
// Shared by every frame in the process. Each constructor takes the next value, so the first frame
// gets 1.
int64_t gFrameCounter = 0;
}  // namespace

TQxBaseFrame::TQxBaseFrame(QWidget* AOwner) : QFrame(AOwner)
{
    miID = ++gFrameCounter;
    setFocusPolicy(Qt::StrongFocus);
    // Every frame hears every focus change in the application; onFocusChanged narrows it down to
    // the frame's own subtree.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TQxBaseFrame::onFocusChanged);
}

TQxBaseFrame::~TQxBaseFrame()
{
    // Destroying a focused widget moves the focus away and the application
    // reports it: the frame must not hear that while it is half destroyed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, nullptr);
}

void TQxBaseFrame::mFree(TQxBaseFrame* AFrame)
{
    if (!AFrame) return;
    // mBeforeFree runs while the object is still whole, before delete starts tearing down its
    // derived parts.
    AFrame->mBeforeFree();
    delete AFrame;
}

TGotoRequest TQxBaseFrame::mGotoRequest(TChildType APage) const
{
    TGotoRequest r;
    r.meGoto = gtNormal;
    r.meNextType = APage;
    // Without a commodity, the request keeps TGotoRequest's default exchange and id.
    if (mCommodity) {
        r.miExc = mCommodity->miExc();
        r.mwID = mCommodity->mwID();
    }
    r.miSetIdx = miSetIndex;
    r.meSortType = meSortType;
    r.meSortField = meSortField;
    return r;
}

bool TQxBaseFrame::Navigate(const TGotoRequest& ARequest)
{
    const auto& navigate = Services().mNavigate;
    // With no navigate callback set, the request is dropped with a warning and the caller gets
    // false.
    if (!navigate) {
        qWarning("navigation to page type %d asked with no main window", int(ARequest.meNextType));
        return false;
    }
    navigate(ARequest);
    return true;
}

void TQxBaseFrame::mInitDefaults()
{
    // -1 marks that no set is chosen yet. The type fields assume a stock until mSetComm derives
    // them from the security.
    miSetIndex = -1;
    meBaseType = cbtStock;
    meListFieldsType = lftStock;
}

QList<uint16_t> TQxBaseFrame::mStopDataCommands()
{
    // The push commands that mStopData cancels, as 16-bit command codes.
    return {uint16_t(wire::cmdTypeList), uint16_t(wire::cmdDynaInfo), uint16_t(wire::cmdPlankMemberList)};
}

void TQxBaseFrame::mStopData()
{
    TDataService* ds = DataService();
    // The cancel is only sent when a service exists and its status carries the dsConnected bit.
    if (!ds || !(ds->miStatus() & dsConnected)) return;
    ds->mAskCancelPush(mStopDataCommands());
}

void TQxBaseFrame::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    DoResize();
}

void TQxBaseFrame::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Qt's own handling runs before the hook, here and for hide and resize, so the hooks see the
    // widget's updated state.
    OnShow();
}

void TQxBaseFrame::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    OnHide();
}

void TQxBaseFrame::onFocusChanged(QWidget* old, QWidget* now)
{
    // Focus counts as inside when the focused widget is the frame or any descendant, so moving
    // focus between two children of the frame fires neither hook.
    const bool wasIn = old && (old == this || isAncestorOf(old));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (wasIn && !isIn) OnFrameExit();
    // At most one hook fires per change, because the two conditions exclude each other.
    if (isIn && !wasIn) OnFrameEnter();
}

// ---------------------------------------------------------------------------
// TCommFrame

namespace {

// x mod n in 0 .. n-1, also for negative x (n > 0).
int wrap(int64_t x, int n) { return int(((x % n) + n) % n); }

// The index list an index's page asks.
const QStringList& indexListCodes()
{
    // Built once, on the first call, and shared by all frames.
    static const QStringList codes{
        QStringLiteral("SH000001"), QStringLiteral("SZ399001"), QStringLiteral("SZ399300"), QStringLiteral("SZ399005"),
        QStringLiteral("SZ399006"), QStringLiteral("SZ399106"), QStringLiteral("SH000002"), QStringLiteral("SH000003"),
        QStringLiteral("SZ399003"), QStringLiteral("SH000009"), QStringLiteral("SH000010"), QStringLiteral("SH000016"),
        QStringLiteral("SZ399004")};
    return codes;
}

}  // namespace

TCommFrame::TCommFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    FAskTimer = new QTimer(this);
    // The timer is only configured here. mSetComm and mChangeCommodity start it, and mStopData
    // stops it.
    FAskTimer->setInterval(kAskTimerMs);
    connect(FAskTimer, &QTimer::timeout, this, &TCommFrame::mAskTimerTimer);
}

TCommFrame::~TCommFrame()
{
    // Same as the base, earlier: the list context's members are gone first.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, nullptr);
}

TDataUtilType TCommFrame::mPageDynaType(TChildType AType)
{
    // Trend, K-line and CJMX pages ask for their own data type; every other page asks for plain
    // dynamic info.
    switch (AType) {
    case ctTrend: return utTrend;
    case ctKLine: return utKLine;
    case ctCJMX: return utCJMX;
    default: return utDynaInfo;
    }
}

QString TCommFrame::mTradeTagText(int ATradeTag)
{
    static const char* const texts[] = {" ", "多开", "多平", "空开", "空平", "双开", "双平", "多换", "空换"};
    // Index 0 and any tag out of range both give a single space, so a bad tag never reads past the
    // table.
    if (ATradeTag < 0 || ATradeTag >= int(std::size(texts))) return QStringLiteral(" ");
    return QString::fromUtf8(texts[ATradeTag]);
}

TCommFrame::TStepPlan TCommFrame::mPlanStep(int AIndex, int APos, int ATotal, int AWindowCount, int AStep)
{
    TStepPlan p;
    // None is returned for an unknown current index, an empty list or an empty window.
    if (AIndex < 0 || ATotal <= 0 || AWindowCount <= 0) return p;
    if (AWindowCount >= ATotal) {
        // The window holds the whole list.
        p.meKind = TStepPlan::Show;
        // When the whole list is held, the step wraps around it and the index equals the position.
        // Index 4 of 5 with step 2 gives (6 mod 5) = 1.
        p.miIndex = wrap(int64_t(AIndex) + AStep, ATotal);
        p.miPos = p.miIndex;
        return p;
    }
    const int64_t n = int64_t(AIndex) + AStep;
    // Stepping outside the window needs a new window around the wrapped position. The index stays
    // unknown (-1) until that window arrives.
    if (n < 0 || n >= AWindowCount) {
        p.meKind = TStepPlan::AskThenShow;
        p.miIndex = -1;
        p.miPos = wrap(int64_t(APos) + AStep, ATotal);
        p.miWindowStart = mWindowStart(p.miPos);
        return p;
    }
    p.miIndex = int(n);
    p.miPos = wrap(int64_t(APos) + AStep, ATotal);
    // Inside the window the step shows at once, and near either end it also asks for a fresh
    // window. With 30 codes held, reaching index 9, or index 20 where 30 - 20 = 10, gives
    // ShowAndAsk.
    p.meKind = (n == 9 || AWindowCount - n == 10) ? TStepPlan::ShowAndAsk : TStepPlan::Show;
    p.miWindowStart = mWindowStart(p.miPos);
    return p;
}

bool TCommFrame::mAddCJMXFromDyna(TCommodity* AComm, const TSavedCmdtRecord& ASaved)
{
    // No entry is appended until mbCJMXReqFinished is set.
    if (!AComm || !AComm->mbCJMXReqFinished) return false;
    const bool held = !AComm->CJMXAry.empty();
    const TCJMXInfo* last = held ? &AComm->CJMXAry.back() : nullptr;
    // The comparison base is the last held entry or, for an empty list, the price saved before
    // this update.
    const double refPrice = held ? last->msPrice : ASaved.msNewPrice;
    bool volChanged = false;
    if (AComm->HasMarketVOL()) {
        // With entries held, volume counts as changed when the latest volume is positive and
        // differs from the last entry's. With none, it counts as changed when the total volume
        // grew since the saved record.
        if (held) volChanged = AComm->mi64NewVol() > 0 && AComm->mi64NewVol() != last->mcVolume;
        else volChanged = ASaved.mi64Volume < AComm->mi64Volume();
    }
    // A price within 1e-6 of the base with unchanged volume is not a new entry. With entries held,
    // a time not after the last entry's is also rejected, so the list grows strictly in time.
    if (std::fabs(double(AComm->msNew()) - refPrice) <= 0.000001 && !volChanged) return false;
    if (held && !(AComm->mTime() > last->m_time)) return false;

    TCJMXInfo x;
    x.m_time = AComm->mTime();
    x.msPrice = AComm->msNew();
    x.mcVolume = AComm->mi64NewVol();
    // Outer and inner growth since the saved record decide the side. For futures it feeds
    // mCalcTradeType along with open interest. For stocks it sets a tag of 1, -1 or 0 when outer,
    // inner or neither grew more.
    const int64_t outerGrew = AComm->mi64OuterVol() - ASaved.mi64OutVol;
    const int64_t innerGrew = AComm->mi64InnerVol() - ASaved.mi64InnerVol;
    const TCommodityType t = AComm->meCommType();
    if (isFuturesType(t)) {
        x.mcOpenInterest = AComm->mcOpenInterest();
        int64_t open = 0, even = 0;
        x.miTradeTag = TDataService::mCalcTradeType(innerGrew > outerGrew, x.mcVolume, AComm->mcOpenInterest(),
                                                    ASaved.mcOpenInterest, open, even);
        x.miOpen = int32_t(open);
        x.miEven = int32_t(even);
    } else if (isStockType(t)) {
        x.miTag = outerGrew > innerGrew ? 1 : innerGrew > outerGrew ? -1 : 0;
    }
    // The read position is reset only when the first entry goes in, and miCJMXNum always follows
    // the list size.
    if (!held) AComm->miCJMXPos = 0;
    AComm->CJMXAry.push_back(x);
    AComm->miCJMXNum = int(AComm->CJMXAry.size());
    return true;
}

void TCommFrame::mAskPageDynaInfo(TDataUtilType AType)
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    // When IsInitial() holds, the current data is displayed directly and no request is sent.
    if (mCommodity->IsInitial()) {
        mDispDynaInfo(mCommodity);
        return;
    }
    ds->mAskDynaInfo(AType, mCommodity->mstrFullCode(), true);
}

void TCommFrame::mAskCJMXInfo()
{
    TDataService* ds = DataService();
    if (!mCommodity || !ds) return;
    if (mCommodity->IsInitial()) {
        mDispCJMX(mCommodity);
        return;
    }
    // With entries held, the ask starts at miCJMXNum, the count already held. An empty list uses a
    // different pair of arguments for its first load.
    if (!mCommodity->CJMXAry.empty())
        ds->mAskCJMX(mCommodity->mstrFullCode(), uint32_t(mCommodity->miCJMXNum), 2147483647u, crtNone);
    else
        ds->mAskCJMX(mCommodity->mstrFullCode(), 0xFFFFFFFFu, 0x80000001u, crtNone);
}

void TCommFrame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                          TSortType eSortType, int iPeriod)
{
    // A null security leaves the frame unchanged.
    if (!comm) return;
    mAssignCommodity(comm);
    mCommodity = comm;
    mstrCode = comm->mstrFullCode();
    const TCommodityType type = comm->meCommType();
    meBaseType = isIndexType(type) ? cbtIndex : isFuturesType(type) ? cbtFuture : cbtStock;
    meListFieldsType = listFieldsTypeOf(type);
    if (mVTabBtn) {
        mVTabBtn->setText(comm->mstrName());
        mVTabBtn->setToolTip(comm->mstrName());
    }
    miPeriod = iPeriod;

    // The context stays while the security is in the window of the same list.
    const int at = int(mCodeList.indexOf(mstrCode));
    // Keeping the window needs the code to be in it and the set and sort to be unchanged. Stepping
    // within a list keeps it, while the same code opened under another sort rebuilds it.
    const bool keep = at >= 0 && iSetIndex == FWinSet && eSortField == FWinSortField && eSortType == FWinSortType;
    miSetIndex = iSetIndex;
    meSortField = eSortField;
    meSortType = eSortType;
    if (keep) {
        miIndex = at;
        // The absolute position is the window start plus the index: a window starting at 40 with
        // index 3 gives 43.
        mwPos = uint16_t(FWinPos + at);
    } else {
        mwPos = wPos;
        mwTotal = wTotal;
        miIndex = -1;
        mCodeList.clear();
        mCommList.clear();
        // Clearing these flags abandons any show that was still pending from the previous list.
        mbNeedShow = false;
        FRetryWindow = false;
        FWinSet = iSetIndex;
        FWinSortField = eSortField;
        FWinSortType = eSortType;
        FWinPos = 0;
    }

    mAskPageDynaInfo(mPageDynaType(meType));
    TDataService* ds = DataService();
    // An index asks for the index list instead of trade details, and only when it is not in its
    // initial state.
    if (!isIndexType(type)) {
        mAskCJMXInfo();
    } else if (ds && !comm->IsInitial()) {
        ds->mAskZhiShuListInfo(utZSList, indexListCodes());
    }
    // The window is rebuilt only after the quote asks, and the timer restarts on every call,
    // whether or not the window was kept.
    if (!keep) mBuildWindow();
    FAskTimer->start();
}

int TCommFrame::mGroupOfSet(int ASetIndex) const
{
    TDataService* ds = DataService();
    // Gives the position of the watch-list group whose set index matches, or -1 when none matches
    // or the set index is negative.
    if (!ds || ASetIndex < 0) return -1;
    const QList<TCusPlank>& groups = ds->FZXGs();
    for (int g = 0; g < groups.size(); ++g)
        if (groups[g].miSetIndex == ASetIndex) return g;
    return -1;
}

uint8_t TCommFrame::mSortColumn() const
{
    TDataService* ds = DataService();
    // 0 means no sort column. It is returned when unsorted, without a service, or when the field
    // is not among the quote-list fields.
    if (!ds || meSortType == stNoSort) return 0;
    for (const TField& f : ds->mDocs().FPLFieldSets.GetPLFields())
        if (f.meID == meSortField) return f.mbyNetField;
    return 0;
}

bool TCommFrame::mSortIsDyna() const
{
    TDataService* ds = DataService();
    if (!ds || meSortType == stNoSort) return false;
    for (const TField& f : ds->mDocs().FPLFieldSets.GetPLFields())
        if (f.meID == meSortField) return f.mbDyna;
    return false;
}

void TCommFrame::mTakeGroup(const QList<TCommodity*>& AList)
{
    mCommList = AList;
    // The group is sorted by the frame's sort before the codes are taken, so indices follow the
    // current order.
    SortCommList(meSortField, meSortType, mCommList);
    mCodeList.clear();
    for (const TCommodity* c : std::as_const(mCommList)) mCodeList.append(c->mstrFullCode());
    FWinPos = 0;
    // The total is capped at 65535 to fit the 16-bit field. The window starts at 0 because the
    // whole group is held.
    mwTotal = uint16_t(std::min<qsizetype>(mCommList.size(), 0xFFFF));
    miIndex = int(mCommList.indexOf(mCommodity));
    // When the security is not in the group, mwPos keeps its old value.
    if (miIndex >= 0) mwPos = uint16_t(miIndex);
}

void TCommFrame::mBuildWindow()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    const int g = mGroupOfSet(miSetIndex);
    // A watch-list group that holds the security is used locally and its list refreshed. Otherwise
    // the server is asked, either for a window around a known position or to locate the security.
    if (g >= 0) {
        QList<TCommodity*> members;
        for (const TZXMember& m : ds->FZXGs()[g].mMembers)
            if (TCommodity* c = ds->mRegistry().mGetCommByCode(m.mstrCode)) members.append(c);
        if (members.contains(mCommodity)) {
            mTakeGroup(members);
            ds->mAskZXList(g, false);
            return;
        }
    }
    if (mwPos != kNoPos && miSetIndex >= 0) mAskWindow(mWindowStart(mwPos));
    else mLocate();
}

void TCommFrame::mAskWindow(int AStart)
{
    TDataService* ds = DataService();
    if (!ds) return;
    // Each ask takes a fresh request id, so mDispPriceList accepts only the reply to the latest
    // one.
    mwReqID = ds->GetPLReqID();
    const TCommSetRec* set = ds->mRegistry().mGetCommSet(miSetIndex);
    const uint8_t col = mSortColumn();
    const bool desc = meSortType == stDescend;
    if (set && set->meCommType == ctPLANK) {
        const int tab = ds->mRegistry().mGetTabBySet(miSetIndex);
        // A plank set asks for the members of the first type of its tab. That type is -1 when the
        // tab or its first entry is missing.
        const int first = tab >= 0 ? ds->mRegistry().FPLTabs[tab].value(0, -1) : -1;
        ds->mAskPlankMemberList(mwReqID, miSetIndex, first, uint16_t(AStart), kWindowRows, col, desc, false);
    } else {
        ds->mAskTypeList(mwReqID, miSetIndex, uint16_t(AStart), kWindowRows, col, desc, false);
    }
}

void TCommFrame::mLocate()
{
    TDataService* ds = DataService();
    if (!ds || !mCommodity) return;
    mwReqID = ds->GetPLReqID();
    int typeIdx = miSetIndex, plankIdx = -1;
    const TCommSetRec* set = ds->mRegistry().mGetCommSet(miSetIndex);
    if (set && set->meCommType == ctPLANK) {
        const int tab = ds->mRegistry().mGetTabBySet(miSetIndex);
        typeIdx = tab >= 0 ? ds->mRegistry().FPLTabs[tab].value(0, -1) : -1;
        plankIdx = miSetIndex;
    }
    // Unlike mAskWindow, this asks by the security's exchange and id rather than by a start row.
    ds->mAskCommTypeList(utCommClass, mwReqID, mCommodity->miExc(), mCommodity->mwID(), typeIdx, kWindowRows,
                         mSortColumn(), meSortType == stDescend, false, plankIdx);
}

void TCommFrame::mShowAt(int AIndex)
{
    if (AIndex < 0 || AIndex >= mCodeList.size()) return;
    // The registry's object for the code is preferred. The list entry, which may be null, is only
    // the fallback.
    TCommodity* c = AIndex < mCommList.size() ? mCommList[AIndex] : nullptr;
    if (TDataService* ds = DataService())
        if (TCommodity* byCode = ds->mRegistry().mGetCommByCode(mCodeList[AIndex])) c = byCode;
    // mSetComm then finds the code in mCodeList with the same set and sort, so the window is kept.
    if (c) mSetComm(c, miSetIndex, mwPos, mwTotal, meSortField, meSortType, miPeriod);
}

void TCommFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    Q_UNUSED(byNum);
    Q_UNUSED(iTabIndex);
    // Replies to any other request id are ignored. Setting 0xFFFF after accepting one means a
    // repeat of the same id is ignored too.
    if (wReqID != mwReqID) return;
    mwReqID = 0xFFFF;   // one reply per request
    mCommList = CommList;
    mCodeList.clear();
    for (const TCommodity* c : CommList) mCodeList.append(c ? c->mstrFullCode() : QString());
    if (iSetIndex >= 0) miSetIndex = FWinSet = iSetIndex;
    mwTotal = wTotalCnt;
    FWinPos = wPos;
    if (mbNeedShow) {
        mbNeedShow = false;
        miIndex = -1;
        if (mwTotal == 0 || mCodeList.isEmpty()) return;
        // The list may have shrunk since the position was computed.
        if (mwPos >= mwTotal) mwPos = uint16_t(mwPos % mwTotal);
        // The wanted row is the position minus the window start: position 43 in a window from 40
        // gives row 3.
        const int idx = int(mwPos) - int(wPos);
        if (idx < 0 || idx >= mCodeList.size()) {
            // One re-ask is allowed when the position falls outside the returned window. A second
            // miss gives up without showing anything.
            if (FRetryWindow) {
                FRetryWindow = false;
                return;
            }
            FRetryWindow = true;
            mbNeedShow = true;
            mAskWindow(mWindowStart(mwPos));
            return;
        }
        FRetryWindow = false;
        miIndex = idx;
        mShowAt(idx);
        return;
    }
    // Without a pending show, the reply only refreshes where the current security sits, and mwPos
    // stays as it was if the security is absent.
    miIndex = mCommodity ? int(mCodeList.indexOf(mCommodity->mstrFullCode())) : -1;
    if (miIndex >= 0) mwPos = uint16_t(int(wPos) + miIndex);
}

void TCommFrame::mDispZXList(int iZXIndex)
{
    TDataService* ds = DataService();
    if (!ds || iZXIndex < 0 || iZXIndex != mGroupOfSet(miSetIndex) || mCommList.isEmpty()) return;
    // Only a window that starts at 0 and holds the whole total is taken again as the group.
    if (FWinPos != 0 || mCommList.size() < mwTotal) return;   // the window is not the group
    mTakeGroup(mCommList);
}

void TCommFrame::mChangeCommodity(int AStep)
{
    // The window size is the number of codes held, not kWindowRows.
    const TStepPlan p = mPlanStep(miIndex, mwPos, mwTotal, int(mCodeList.size()), AStep);
    switch (p.meKind) {
    case TStepPlan::None: return;
    case TStepPlan::Show:
    case TStepPlan::ShowAndAsk:
        mwPos = uint16_t(p.miPos);
        miIndex = p.miIndex;
        mShowAt(p.miIndex);
        // Showing keeps the context; the position is the plan's.
        miIndex = p.miIndex;
        mwPos = uint16_t(p.miPos);
        if (p.meKind == TStepPlan::ShowAndAsk) {
            mAskWindow(p.miWindowStart);
            FAskTimer->start();
        }
        return;
    // The current security stays displayed until the new window arrives and mDispPriceList shows
    // the planned position.
    case TStepPlan::AskThenShow:
        miIndex = -1;
        mwPos = uint16_t(p.miPos);
        mbNeedShow = true;
        FRetryWindow = false;
        mAskWindow(p.miWindowStart);
        FAskTimer->start();
        return;
    }
}

void TCommFrame::mAskTimerTimer()
{
    // Re-locating only happens while the sort field is flagged mbDyna.
    if (!mCommodity || !mSortIsDyna()) return;
    TDataService* ds = DataService();
    const int g = mGroupOfSet(miSetIndex);
    // A fully held group is refreshed locally. Any other list is located again on the server, with
    // the index unknown until the reply comes.
    if (g >= 0 && FWinPos == 0 && mCommList.size() >= mwTotal && !mCommList.isEmpty()) {
        ds->mAskZXList(g, false);
        return;
    }
    miIndex = -1;
    mLocate();
}

void TCommFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    if (mStockInfoFrame) mStockInfoFrame->mMarketInitalHandledNotify(AExchangers);
    // When the security's exchange is among those just initialised, it is set again with its
    // unchanged context, which asks for its data again.
    if (mCommodity && mIsExistInInitalExt(mCommodity->miExc(), AExchangers))
        mSetComm(mCommodity, miSetIndex, mwPos, mwTotal, meSortField, meSortType, miPeriod);
}

void TCommFrame::mAssignCommodity(TCommodity* Value)
{
    TQxBaseFrame::mAssignCommodity(Value);
    if (mStockInfoFrame) mStockInfoFrame->mAssignCommodity(Value);
}

void TCommFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    if (mStockInfoFrame) mStockInfoFrame->mDispDynaInfo(ACommodity);
}

void TCommFrame::mDispDynaInfo(TCommodity* ACommodity, const TSavedCmdtRecord& ASavedCmdt)
{
    if (mStockInfoFrame) mStockInfoFrame->mDispDynaInfo(ACommodity);
    // A dynamic update of the frame's own security may append a trade-detail entry, and only then
    // is the detail display refreshed.
    if (ACommodity && ACommodity == mCommodity && mAddCJMXFromDyna(ACommodity, ASavedCmdt)) mDispCJMX(ACommodity);
}

void TCommFrame::mDispCJMX(TCommodity* ACommodity)
{
    if (mStockInfoFrame) mStockInfoFrame->mDispCJMX(ACommodity);
}

void TCommFrame::mDispZSListInfo(const QStringList& AList)
{
    if (mStockInfoFrame) mStockInfoFrame->mDispZSListInfo(AList);
}

void TCommFrame::mDispZSOffer()
{
    if (mStockInfoFrame) mStockInfoFrame->mDispZSOffer();
}

void TCommFrame::mMouseWheel(int WheelDelta)
{
    // Each 120 units of delta is one step, and scrolling up steps back. Integer division means a
    // delta under 120 in magnitude gives no step.
    const int step = -WheelDelta / 120;
    if (step != 0) mChangeCommodity(step);
}

void TCommFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TQxBaseFrame::mFormKeyDown(Sender, Key, Shift);
    if (Key == Qt::Key_PageUp) mChangeCommodity(-1);
    else if (Key == Qt::Key_PageDown) mChangeCommodity(1);
    else if (Key == Qt::Key_L && (Shift & Qt::ControlModifier)) SetStockInfoFrameVisible(!mStockInfoIsVisble);
}

void TCommFrame::mStopData()
{
    TQxBaseFrame::mStopData();
    // Stopping also halts the re-locate timer, which restarts only on the next mSetComm or on a
    // step that asks for a window.
    FAskTimer->stop();
}

void TCommFrame::mOpenCJMX()
{
    if (!mCommodity) return;
    TGotoRequest r = mGotoRequest(ctCJMX);
    // The request clears the list total and position, keeping only the set and sort from
    // mGotoRequest.
    r.mwTotal = 0;
    r.mwPos = kNoPos;
    Navigate(r);
}

// --- the panel's place ------------------------------------------------------------

QWidget* TCommFrame::mCreatePanelLayout()
{
    // On a second call it returns the existing client area instead of building another layout.
    if (FSplitter) return FSplitter->widget(0);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setHandleWidth(2);
    FSplitter->setChildrenCollapsible(false);
    auto* client = new QWidget(FSplitter);
    FPanelPlace = new QWidget(FSplitter);
    FPanelPlace->setObjectName(QStringLiteral("StockInfoPlace"));
    FPanelPlace->setMaximumWidth(kMaxPanelWidth);
    FPanelPlace->setAutoFillBackground(true);
    QPalette pal = FPanelPlace->palette();
    pal.setColor(QPalette::Window, Qt::black);
    FPanelPlace->setPalette(pal);
    FSplitter->addWidget(client);
    FSplitter->addWidget(FPanelPlace);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    lay->addWidget(FSplitter);
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        // The width is only remembered while the panel is visible, and is capped at
        // kMaxPanelWidth.
        if (FPanelPlace->isVisible()) FPanelWidth = std::min(FPanelPlace->width(), int(kMaxPanelWidth));
    });
    SetStockInfoFrameVisible(mStockInfoIsVisble);
    return client;
}

int TCommFrame::PanelWidth() const { return FPanelPlace && FPanelPlace->isVisible() ? FPanelPlace->width() : 0; }

void TCommFrame::SetStockInfoFrameVisible(bool AVisible)
{
    mStockInfoIsVisble = AVisible;
    // Before the splitter exists only the flag is kept; mCreatePanelLayout applies it later.
    if (!FSplitter) return;
    FPanelPlace->setVisible(AVisible);
    if (FSplitter->count() > 1) FSplitter->handle(1)->setVisible(AVisible);
    if (AVisible) {
        // The client gets the rest of the splitter's width. The max keeps the total at least one
        // pixel over the panel: width 0 with panel 300 gives sizes 1 and 300.
        const int total = std::max(FSplitter->width(), FPanelWidth + 1);
        FSplitter->setSizes({total - FPanelWidth, FPanelWidth});
    }
}

void TCommFrame::OnShow()
{
    TQxBaseFrame::OnShow();
    TDataService* ds = DataService();
    if (!FSplitter || !ds) return;
    // The stored width replaces the in-memory one on every show.
    FPanelWidth = ds->mDocs().mReadPanelWidth().miWidth;
    SetStockInfoFrameVisible(mStockInfoIsVisble);
}

void TCommFrame::OnHide()
{
    TQxBaseFrame::OnHide();
    TDataService* ds = DataService();
    if (!FSplitter || !ds) return;
    // The width is written on each hide, matching the read in OnShow.
    ds->mDocs().mWritePanelWidth({FPanelWidth});
}
