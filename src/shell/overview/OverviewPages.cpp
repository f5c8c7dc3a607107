/*
 * Builds three overview pages out of child frames: an integrated overview of nine panels, a
 * hot-plate page with a plate list above its member list, and a composite ranking page of nine
 * ranking panels under a row of class tabs. Each page creates its panels in the constructor,
 * creates its child frames in mInitDefaults, and lays them out in DoResize from the overview grid
 * rules. Each page forwards selection, data answers and input to its children. Up/down and ranking
 * answers are routed by their request ID. The ranking page also drops answers whose 4-bit
 * generation differs from the one current since its last tab switch.
 */
#include "shell/overview/OverviewPages.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"
#include "shell/frames/QxFonts.h"
#include "shell/overview/logic/OverviewRules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

void fill(QWidget* w, const QColor& c)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

const QColor kShape(0x41, 0x41, 0x41);

// Creates N black panels plus the grey separator strips, all children of owner; their positions
// come later from placeGrid.
template <size_t N, size_t H, size_t V>
void makeGrid(QWidget* owner, std::array<QWidget*, N>& panels, std::array<QWidget*, H>& hor,
              std::array<QWidget*, V>& vert)
{
    for (size_t i = 0; i < N; ++i) {
        panels[i] = new QWidget(owner);
        fill(panels[i], Qt::black);
    }
    for (auto& s : hor) {
        s = new QWidget(owner);
        fill(s, kShape);
    }
    for (auto& s : vert) {
        s = new QWidget(owner);
        fill(s, kShape);
    }
}

// Places the nine cells and six separators of a grid layout, shifted down by top so a tab row can
// sit above the grid.
void placeGrid(const overview::TGridLayout& g, int top, std::array<QWidget*, 9>& panels,
               std::array<QWidget*, 2>& hor, std::array<QWidget*, 4>& vert)
{
    for (size_t i = 0; i < 9; ++i) panels[i]->setGeometry(g.mCells[i].translated(0, top));
    for (size_t i = 0; i < 2; ++i) hor[i]->setGeometry(g.mHorShps[i].translated(0, top));
    for (size_t i = 0; i < 4; ++i) vert[i]->setGeometry(g.mVertShps[i].translated(0, top));
}

// A frame filling its panel.
template <class T, class... Args>
T* inPanel(QWidget* panel, const char* name, Args&&... args)
{
    T* f = TQxBaseFrame::mMake<T>(panel, std::forward<Args>(args)...);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// Stretches every direct child widget of each panel to fill it, so frames follow their panels
// after placeGrid.
void fitToPanels(const std::array<QWidget*, 9>& panels)
{
    for (QWidget* p : panels)
        for (QObject* o : p->children())
            if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(0, 0, p->width(), p->height());
}

}  // namespace

// ---------------------------------------------------------------------------
// Integrated overview

TIntegrateFrame::TIntegrateFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    meType = ctIntegrate;
    fill(this, Qt::black);
    makeGrid(this, mPanels, mHorShps, mVertShps);
}

void TIntegrateFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    // Panels 0-8 receive the children in this order, the same order Frames() returns them in.
    mSHTrendGphs = inPanel<TTrendGphGroupsFrame>(mPanels[0], "SHTrendGphs");
    mSZTrendGphs = inPanel<TTrendGphGroupsFrame>(mPanels[1], "SZTrendGphs");
    mOtherTrendGphs = inPanel<TTrendGphGroupsFrame>(mPanels[2], "OtherTrendGphs");
    mSHMarketUpDown = inPanel<TMarketUpDownFrame>(mPanels[3], "SHMarketUpDown");
    mSZMarketUpDown = inPanel<TMarketUpDownFrame>(mPanels[4], "SZMarketUpDown");
    mPlank = inPanel<TPlankFrame>(mPanels[5], "Plank");
    mZiXuan = inPanel<TZiXuanFrame>(mPanels[6], "ZiXuan");
    mNews = inPanel<TNewsFrame>(mPanels[7], "News");
    mFurture = inPanel<TFurtureFrame>(mPanels[8], "Furture");
    // The fixed content is set only once all frames above exist.
    mSHTrendGphs->mSetCommodities({QStringLiteral("上证指数=SH000001"), QStringLiteral("沪深300=SZ399300")});
    mSZTrendGphs->mSetCommodities(
        {QStringLiteral("深证成指=SZ399001"), QStringLiteral("中小板指=SZ399005"), QStringLiteral("创业板指=SZ399006")});
    mOtherTrendGphs->mSetCommodities({QStringLiteral("期指=SFIF0001")});
    mSHMarketUpDown->mSetRequestExchanger(QStringLiteral("SH"));
    mSZMarketUpDown->mSetRequestExchanger(QStringLiteral("SZ"));
    mNews->mSetNews({QStringLiteral("财经要闻=GetCJYWNews")});
    // Fits the frames just created to their panels now, rather than at the next resize.
    DoResize();
}

// Entries stay null until mInitDefaults has run, which is why callers check each pointer.
std::array<TQxBaseFrame*, 9> TIntegrateFrame::Frames() const
{
    return {mSHTrendGphs, mSZTrendGphs, mOtherTrendGphs, mSHMarketUpDown, mSZMarketUpDown,
            mPlank,       mZiXuan,      mNews,           mFurture};
}

void TIntegrateFrame::DoResize()
{
    placeGrid(overview::GridLayout(width(), height()), 0, mPanels, mHorShps, mVertShps);
    fitToPanels(mPanels);
}

void TIntegrateFrame::mSetRequest()
{
    for (TQxBaseFrame* f : Frames())
        if (f) f->mSelect();
}

void TIntegrateFrame::mStopData()
{
    for (TQxBaseFrame* f : Frames())
        if (f) f->mUnSelect();
}

void TIntegrateFrame::mDispDynaInfo(TCommodity* ACommodity)
{
    if (!ACommodity) return;
    // Only the first trend group whose selected code matches, ignoring case, gets the update.
    for (TTrendGphGroupsFrame* f : {mSHTrendGphs, mSZTrendGphs, mOtherTrendGphs})
        if (f->mSelectCmdtCode.compare(ACommodity->mstrFullCode(), Qt::CaseInsensitive) == 0) {
            f->mDispDynaInfo(ACommodity);
            return;
        }
}

void TIntegrateFrame::mDispTrendInfo(TCommodity* ACommodity)
{
    if (!ACommodity) return;
    for (TTrendGphGroupsFrame* f : {mSHTrendGphs, mSZTrendGphs, mOtherTrendGphs})
        if (f->mSelectCmdtCode.compare(ACommodity->mstrFullCode(), Qt::CaseInsensitive) == 0) {
            f->mDispTrendInfo(ACommodity);
            return;
        }
}

void TIntegrateFrame::mDispMarketUpDownInfo(uint16_t wReqID, const QList<TCommodity*>& AList)
{
    TDataService* ds = DataService();
    if (!ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    // The request ID is routed using the current SH and SZ exchange indices. A negative panel
    // drops the answer, panel 0 goes to SH, and any other panel goes to SZ.
    const overview::TUpDownRoute r =
        overview::UpDownRoute(wReqID, reg.mGetExcIndex(wire::kPrefixSH), reg.mGetExcIndex(wire::kPrefixSZ));
    if (r.miPanel < 0) return;
    (r.miPanel == 0 ? mSHMarketUpDown : mSZMarketUpDown)->mDispList(r.miList, AList);
}

void TIntegrateFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                     uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    // Both frames receive every price-list answer.
    mPlank->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
    mFurture->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void TIntegrateFrame::mDispPlankZDFB(TCommodity* comm) { mPlank->mDispPlankZDFB(comm); }
void TIntegrateFrame::mDispFundInfo(TCommodity* ACommodity) { mPlank->mDispFundInfo(ACommodity); }
void TIntegrateFrame::mDispZXList(int iZXIndex) { mZiXuan->mDispZXList(iZXIndex); }

void TIntegrateFrame::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    // Every created frame except the news frame is told the markets are ready.
    for (TQxBaseFrame* f : Frames())
        if (f && f != mNews) f->mMarketInitalHandledNotify(AExchangers);
}

void TIntegrateFrame::mMouseWheel(int WheelDelta)
{
    // The wheel goes to the first of these lists whose grid has focus (the news list by its own
    // ReactMouseWheel test), otherwise to the base frame.
    if (mZiXuan->mList->Grid()->hasFocus()) mZiXuan->mList->mMouseWheel(WheelDelta);
    else if (mPlank->mList->Grid()->hasFocus()) mPlank->mList->mMouseWheel(WheelDelta);
    else if (mNews->mListView->ReactMouseWheel()) mNews->mMouseWheel(WheelDelta);
    else if (mFurture->mList->Grid()->hasFocus()) mFurture->mList->mMouseWheel(WheelDelta);
    else TQxBaseFrame::mMouseWheel(WheelDelta);
}

// ---------------------------------------------------------------------------
// Hot plates

THotPlateFrame::THotPlateFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    meType = ctHotPlate;
    // The page's default sort is fidZhangFu descending, which mSetList also falls back to.
    meSortField = fidZhangFu;
    meSortType = stDescend;
    fill(this, Qt::black);
    pnlPlate = new QWidget(this);
    pnlPlate->setObjectName(QStringLiteral("pnlPlate"));
    pnlStock = new QWidget(this);
    pnlStock->setObjectName(QStringLiteral("pnlStock"));
    mHint = new QLabel(QStringLiteral("没有板块可显示"), this);
    mHint->setAlignment(Qt::AlignCenter);
    mHint->setStyleSheet(QStringLiteral("color:#C0C0C0;background:black;"));
    mHint->hide();
}

void THotPlateFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    mPlateFram = mMake<TPlateListFrame>(pnlPlate);
    mPlateFram->setObjectName(QStringLiteral("PlateList"));
    mStockFram = mMake<TPriceListFrame>(pnlStock, pltPlateMember);
    mStockFram->setObjectName(QStringLiteral("PlateMemberList"));
    // Choosing a plate in the upper list loads its members into the lower list, always sorted by
    // fidZhangFu descending.
    mPlateFram->FOnPlateChosen = [this](int set) {
        mStockFram->mSetList(set, fidZhangFu, stDescend, 0xFFFF, -1, 0, true);
    };
    DoResize();
}

void THotPlateFrame::DoResize()
{
    // The upper half goes to plates and the lower to members. On an odd height the lower part gets
    // the extra pixel: a height of 101 gives 50 and 51.
    const int half = std::max(0, height() / 2);
    pnlPlate->setGeometry(0, 0, width(), half);
    pnlStock->setGeometry(0, half, width(), std::max(0, height() - half));
    // The child frames exist only after mInitDefaults.
    if (mPlateFram) mPlateFram->setGeometry(0, 0, width(), half);
    if (mStockFram) mStockFram->setGeometry(0, 0, width(), std::max(0, height() - half));
    mHint->setGeometry(rect());
}

void THotPlateFrame::mSetList(int iSetIdx, TFieldID eSortField, TSortType eSortType)
{
    TDataService* ds = DataService();
    if (!ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    int set = iSetIdx;
    // A negative index asks for the default set.
    if (set < 0) {
        set = SetByName(QStringLiteral("板块综合"));
        // Without that set: the first plate class.
        for (int i = 0; set < 0 && i < reg.FPlankTabIdxes.size(); ++i) {
            const int tab = reg.FPlankTabIdxes[i];
            // Class tab indexes out of range, and tabs without sets, are skipped in favour of the
            // next class.
            if (tab >= 0 && tab < reg.FPLTabs.size() && !reg.FPLTabs[tab].isEmpty()) set = reg.FPLTabs[tab].first();
        }
    }
    // With no default found, the hint covers the page and nothing is requested.
    if (set < 0) {
        mHint->show();
        mHint->raise();
        return;
    }
    // An index past the registry's set list is ignored, leaving the hint and the page state as
    // they were.
    if (set >= reg.FCommSetList.size()) return;
    mHint->hide();
    // An unsorted type or the fidXH field falls back to the page default.
    if (eSortType == stNoSort || eSortField == fidXH) {
        eSortField = fidZhangFu;
        eSortType = stDescend;
    }
    miSetIndex = set;
    meSortField = eSortField;
    meSortType = eSortType;
    // Only the plate list is asked for here; the member list gets its set through FOnPlateChosen.
    mPlateFram->mSetList(set, eSortField, eSortType, 0xFFFF, -1, 0, true);
}

void THotPlateFrame::mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt,
                                    uint16_t wPos, uint8_t byNum, int iSetIndex, int iTabIndex)
{
    mPlateFram->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
    mStockFram->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
}

void THotPlateFrame::mDispFundInfo(TCommodity* ACommodity)
{
    mPlateFram->mDispFundInfo(ACommodity);
    mStockFram->mDispFundInfo(ACommodity);
}

void THotPlateFrame::mDispPlankZDFB(TCommodity* comm) { mPlateFram->mDispPlankZDFB(comm); }

void THotPlateFrame::mStopData()
{
    mPlateFram->mStopData();
    mStockFram->mStopData();
}

TPriceListFrame* THotPlateFrame::focused() const
{
    // The member list is checked first. Null when neither grid has focus, so wheel and keys are
    // then ignored.
    if (mStockFram->Grid()->hasFocus()) return mStockFram;
    if (mPlateFram->Grid()->hasFocus()) return mPlateFram;
    return nullptr;
}

void THotPlateFrame::mMouseWheel(int WheelDelta)
{
    if (TPriceListFrame* f = focused()) f->mMouseWheel(WheelDelta);
}

void THotPlateFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    if (TPriceListFrame* f = focused()) f->mFormKeyDown(Sender, Key, Shift);
}

// ---------------------------------------------------------------------------
// Composite ranking

TIntergrateFrame2::TIntergrateFrame2(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    meType = ctCompositeSort;
    fill(this, Qt::black);
    mTabRow = new QWidget(this);
    fill(mTabRow, QColor(0x21, 0x21, 0x21));
    makeGrid(this, mPanels, mHorShps, mVertShps);
    mHint = new QLabel(QStringLiteral("没有可显示的排名"), this);
    mHint->setAlignment(Qt::AlignCenter);
    mHint->setStyleSheet(QStringLiteral("color:#C0C0C0;background:black;"));
    mHint->hide();
}

void TIntergrateFrame2::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    static const char* const names[9] = {"SHMarketUp", "SHMarketDown", "SHMarket5Up", "SHMarket5Down", "SHMarket5",
                                         "SHMarket6",  "SHMarket7",    "SHMarket8",   "SHMarket9"};
    // Kind → cell: gainers, losers, fastest risers, fastest fallers, bid/ask
    // ratio top and bottom down the columns of the first two rows; swing,
    // volume ratio, turnover along the last.
    static const int cells[9] = {0, 3, 1, 4, 2, 5, 6, 7, 8};
    // Ranking kind k+1 goes into panel cells[k]. Answers carry this kind (1-9), and
    // mDispMarketUpDownInfo2 finds the frame again at kind-1.
    for (int k = 0; k < 9; ++k) {
        auto* f = inPanel<TMarketUpDownFrame2>(mPanels[size_t(cells[k])], names[k], k + 1);
        // Each ranking reads the page's current generation through this callback instead of
        // keeping its own copy.
        f->FGeneration = [this] { return miGeneration; };
        mRankings[size_t(k)] = f;
    }
    mCreateTabs();
    DoResize();
}

void TIntergrateFrame2::mCreateTabs()
{
    // Rebuilding deletes the old labels together with their arrow children and clears the
    // selection, so a tab must be chosen again.
    for (TRankTab& t : mClassTabs) delete t.mLabel;
    mClassTabs.clear();
    miTabIndex = -1;
    TDataService* ds = DataService();
    if (!ds) return;
    const TSecurityRegistry& reg = ds->mRegistry();
    for (const TPLTab2Def& def : reg.FPlTabs2) {
        TRankTab t;
        for (const TPLTabObj& item : def.mItems) {
            // Items whose set is not found are skipped; a tab with no known set at all is dropped
            // below.
            const int set = reg.mFindCommSet(item.csID, reg.FClassDictSetCount);
            if (set < 0) continue;
            t.miSets.append(set);
            // An item without its own short name uses the tab's name.
            t.mShortNames.append(item.sName.isEmpty() ? def.mstrName : item.sName);
        }
        // Bound to the first set of the tab that is known.
        if (t.miSets.isEmpty()) continue;
        t.miSetIndex = t.miSets.first();
        t.mShortName = t.mShortNames.first();
        t.mLabel = new QLabel(def.mstrName, mTabRow);
        // Only tabs with more than one set get the arrow, which passes mouse clicks through to its
        // label.
        if (t.miSets.size() > 1) {
            auto* arrow = new QLabel(QStringLiteral("▾"), t.mLabel);
            arrow->setObjectName(QStringLiteral("TabArrow"));
            arrow->setAlignment(Qt::AlignCenter);
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        t.mLabel->setAlignment(Qt::AlignCenter);
        t.mLabel->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
        t.mLabel->setStyleSheet(QStringLiteral("background:#212121;color:#FEFEFE;"));
        t.mLabel->setCursor(Qt::PointingHandCursor);
        t.mLabel->installEventFilter(this);
        t.mLabel->show();
        mClassTabs.append(t);
    }
    // The hint shows only when no tab could be built.
    mHint->setVisible(mClassTabs.isEmpty());
    DoResize();
}

bool TIntergrateFrame2::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < mClassTabs.size(); ++i)
            if (mClassTabs[i].mLabel == AWatched) {
                const auto* me = static_cast<QMouseEvent*>(AEvent);
                QLabel* label = mClassTabs[i].mLabel;
                // The arrow of a tab with several sets opens its drop-down.
                if (me->position().x() >= label->width() - kArrowWidth) {
                    if (QMenu* menu = mTabMenu(i)) {
                        menu->popup(label->mapToGlobal(QPoint(0, label->height())));
                        return true;
                    }
                }
                mChooseTab(i);
                return true;
            }
    return TQxBaseFrame::eventFilter(AWatched, AEvent);
}

QMenu* TIntergrateFrame2::mTabMenu(int ATab)
{
    // Null for tabs with fewer than two sets. A single menu is reused and refilled on each call.
    if (ATab < 0 || ATab >= mClassTabs.size() || mClassTabs[ATab].miSets.size() < 2) return nullptr;
    if (!FTabMenu) FTabMenu = new QMenu(this);
    FTabMenu->clear();
    const TRankTab& t = mClassTabs[ATab];
    TDataService* ds = DataService();
    for (int k = 0; k < t.miSets.size(); ++k) {
        const TCommSetRec* set = ds ? ds->mRegistry().mGetCommSet(t.miSets[k]) : nullptr;
        // Each entry shows the registry's set name when it is found, else the item's short name.
        QAction* a = FTabMenu->addAction(set ? set->mstrName : t.mShortNames[k], this,
                                         [this, ATab, k] { mChooseTabSet(ATab, k); });
        a->setCheckable(true);
        // An entry is checked only on the selected tab, and only for the set that tab shows.
        a->setChecked(ATab == miTabIndex && t.miSets[k] == t.miSetIndex);
    }
    return FTabMenu;
}

void TIntergrateFrame2::mChooseTabSet(int ATab, int ASet)
{
    if (ATab < 0 || ATab >= mClassTabs.size()) return;
    TRankTab& t = mClassTabs[ATab];
    if (ASet < 0 || ASet >= t.miSets.size()) return;
    // Choosing the set already bound behaves like a plain click on the tab, which does nothing if
    // the tab is already selected.
    if (t.miSetIndex == t.miSets[ASet]) {
        mChooseTab(ATab);
        return;
    }
    t.miSetIndex = t.miSets[ASet];
    t.mShortName = t.mShortNames[ASet];
    // The tab shows another set now: chosen again even when it is selected.
    if (ATab == miTabIndex) showTab(ATab);
    else mChooseTab(ATab);
}

void TIntergrateFrame2::DoResize()
{
    // The tab row is capped at the page height; the grid and the hint get the rest below it.
    const int tabH = std::min(kTabHeight, height());
    mTabRow->setGeometry(0, 0, width(), tabH);
    // TabSpans splits the width among the tabs, one span per tab, indexed like mClassTabs.
    const QList<overview::TSpan> spans = overview::TabSpans(width(), int(mClassTabs.size()));
    for (int i = 0; i < mClassTabs.size(); ++i) {
        mClassTabs[i].mLabel->setGeometry(spans[i].miLeft, 0, spans[i].miWidth, tabH);
        if (auto* arrow = mClassTabs[i].mLabel->findChild<QLabel*>(QStringLiteral("TabArrow")))
            arrow->setGeometry(std::max(0, spans[i].miWidth - kArrowWidth), 0, std::min(kArrowWidth, spans[i].miWidth), tabH);
    }
    placeGrid(overview::GridLayout(width(), std::max(0, height() - tabH)), tabH, mPanels, mHorShps, mVertShps);
    fitToPanels(mPanels);
    mHint->setGeometry(0, tabH, width(), std::max(0, height() - tabH));
    mHint->raise();
}

void TIntergrateFrame2::mChooseTab(int ATab)
{
    // Choosing the selected tab again does nothing; showTab is what reloads it.
    if (ATab < 0 || ATab >= mClassTabs.size() || ATab == miTabIndex) return;
    if (miTabIndex >= 0) mClassTabs[miTabIndex].mLabel->setStyleSheet(QStringLiteral("background:#212121;color:#FEFEFE;"));
    miTabIndex = ATab;
    mClassTabs[ATab].mLabel->setStyleSheet(QStringLiteral("background:#404040;color:#EDB42F;"));
    showTab(ATab);
}

void TIntergrateFrame2::showTab(int ATab)
{
    // Answers asked for the set shown before carry the old generation.
    miGeneration = (miGeneration + 1) & 0xF;
    // The generation counts 0-15 and wraps from 15 to 0.
    const TRankTab& t = mClassTabs[ATab];
    miSetIndex = t.miSetIndex;
    if (FOnSetChosen) FOnSetChosen(t.miSetIndex);
    // Every ranking is switched to the tab's set and short name.
    for (TMarketUpDownFrame2* f : mRankings) f->SetnTypeId(t.miSetIndex, t.mShortName);
    // The vertical tab button is optional; when present, it shows the set's registry name.
    if (TDataService* ds = DataService(); ds && mVTabBtn)
        if (const TCommSetRec* set = ds->mRegistry().mGetCommSet(t.miSetIndex)) {
            mVTabBtn->setText(set->mstrName);
            mVTabBtn->setToolTip(set->mstrName);
        }
}

void TIntergrateFrame2::mSetRequest(int AiSetIndex)
{
    // Finds the first tab containing the set, and the set's position within that tab.
    int tab = -1, set = -1;
    for (int i = 0; i < mClassTabs.size() && tab < 0; ++i)
        if (const int k = int(mClassTabs[i].miSets.indexOf(AiSetIndex)); k >= 0) {
            tab = i;
            set = k;
        }
    // An unknown set keeps the current tab, or picks the first when none is selected. In either
    // case all rankings are selected afterwards.
    if (tab >= 0) mChooseTabSet(tab, set);
    else if (miTabIndex < 0 && !mClassTabs.isEmpty()) mChooseTab(0);
    for (TMarketUpDownFrame2* f : mRankings) f->mSelect();
}

void TIntergrateFrame2::mStopData()
{
    for (TMarketUpDownFrame2* f : mRankings) f->mUnSelect();
}

void TIntergrateFrame2::mDispMarketUpDownInfo2(uint16_t wReqID, const QList<TCommodity*>& AList)
{
    TDataService* ds = DataService();
    if (!ds) return;
    const overview::TRankingAnswer a = overview::ParseRankingReqID(wReqID);
    // Only answers for the SH exchange index are used, and kind 0 maps to no ranking.
    if (a.miExc != ds->mRegistry().mGetExcIndex(wire::kPrefixSH) || a.miKind == 0) return;
    // Because the generation wraps at 16, only the low four bits of the switch count are compared.
    if (a.miGeneration != miGeneration) return;   // asked for the set shown before the last switch
    mRankings[size_t(a.miKind - 1)]->mDispList(AList);
}

void TIntergrateFrame2::mMarketInitalHandledNotify(const QList<int>& AExchangers)
{
    // Every ranking frame is told which markets are ready.
    for (TMarketUpDownFrame2* f : mRankings) f->mMarketInitalHandledNotify(AExchangers);
}
