// The overview pages end to end: the demo server (quotes and web) in this
// process, a guest terminal, each page opened as the main window would.
#include "shell/overview/OverviewPages.h"

#include "charts/trend/view/TrendGraphicsFrame.h"
#include "demo/Market.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/Auth.h"
#include "protocol/WireCodec.h"
#include "lists/PlateListRules.h"
#include "lists/pages/PriceListSurfaces.h"
#include "shell/frames/QxFonts.h"
#include "shell/overview/logic/OverviewRules.h"
#include "support/PageHarness.h"
#include "support/DemoWebHarness.h"
#include "web/DemoWeb.h"

#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using harness::waitFor;
using plpage::VThumbRange;

// With VELMORA_SHOT_DIR set, a page's picture is kept there for a look.
void keepShot(QWidget* APage, const char* AName)
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (!dir.isEmpty()) APage->grab().save(dir + u'/' + QString::fromLatin1(AName) + QStringLiteral(".png"));
}

class OverviewSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new harness::DemoServerFixture();
        ASSERT_TRUE(server->started);
        site = harness::startDemoWeb(*server);
        ASSERT_NE(site, nullptr);
        term = new harness::GuestTerminal(server->server->port(), site->port());
        ASSERT_TRUE(term->start());
    }
    static void TearDownTestSuite()
    {
        delete term;
        delete site;
        delete server;
        term = nullptr;
        site = nullptr;
        server = nullptr;
    }
    void TearDown() override
    {
        term->show(nullptr);
        waitFor([] { return server->server->subscriptionCount() == 0; }, 3000);
    }
    static TSecurityRegistry& reg() { return term->ds.mRegistry(); }
    static int exc(const char* prefix) { return reg().mGetExcIndex(wire::prefixWord(QByteArrayView(prefix))); }
    // Watch-list groups of the test (the guest has none of its own).
    static void useGroups(const QList<QPair<int, QStringList>>& groups)
    {
        QList<TCusPlank>& zx = term->ds.FZXGs();
        zx.clear();
        for (const auto& g : groups) {
            TCusPlank p;
            p.miID = g.first;
            p.mstrName = QStringLiteral("组") + QString::number(g.first);
            for (const QString& code : g.second) {
                TZXMember m;
                m.mstrCode = code;
                p.mMembers.append(m);
            }
            zx.append(p);
        }
    }
    // A page made, sized, shown and given the notifications.
    template <class T>
    static T* openPage(int AWidth, int AHeight)
    {
        T* page = TQxBaseFrame::mMake<T>(nullptr);
        page->resize(AWidth, AHeight);
        page->show();
        term->show(page);
        return page;
    }
    // The first Shanghai stock of at least APlates plates.
    static TCommodity* stockWithPlates(int APlates)
    {
        for (TCommodity* c : *reg().mGetMktCommoditList(wire::kPrefixSH))
            if (c->meCommType() == ctSTOCK && c->mPlanks.size() >= APlates) return c;
        return nullptr;
    }
    static QStringList stocks(const char* prefix, int n)
    {
        QStringList out;
        for (const TCommodity* c : *reg().mGetMktCommoditList(wire::prefixWord(QByteArrayView(prefix))))
            if (c->meCommType() == ctSTOCK && out.size() < n) out.append(c->mstrFullCode());
        return out;
    }

    static inline harness::DemoServerFixture* server = nullptr;
    static inline demo::DemoWeb* site = nullptr;
    static inline harness::GuestTerminal* term = nullptr;
};

// --- the integrated overview ----------------------------------------------------

TEST_F(OverviewSuite, EveryPanelOfTheOverviewFillsWithRealRowsWithinTwoSeconds)
{
    useGroups({{7, stocks("SH", 4)}});
    TIntegrateFrame* f = TQxBaseFrame::mMake<TIntegrateFrame>(nullptr);
    f->resize(1920, 1080);
    f->show();
    term->show(f);
    f->mSetRequest();
    auto minutes = [](TTrendGphGroupsFrame* g) { return g->mSelectCmdt && g->mSelectCmdt->miMinNum > 0; };
    auto full = [](TMarketUpDownFrame* m) {
        for (const auto& l : m->mLists)
            if (l.size() != 10) return false;
        return true;
    };
    const bool filled = waitFor(
        [&] {
            return minutes(f->mSHTrendGphs) && minutes(f->mSZTrendGphs) && minutes(f->mOtherTrendGphs) &&
                   full(f->mSHMarketUpDown) && full(f->mSZMarketUpDown) && f->mPlank->mList->RowObject(1) &&
                   f->mFurture->mList->RowObject(1) && f->mZiXuan->mList->RowObject(1) &&
                   f->mNews->mListView->ItemCount() > 0;
        },
        2000);
    EXPECT_TRUE(filled);
    keepShot(f, "overview");
    // The compact lists share their grid's width among their columns, also
    // when they were made before the page had its size.
    for (TPriceListFrame* l : {static_cast<TPriceListFrame*>(f->mPlank->mList), static_cast<TPriceListFrame*>(f->mFurture->mList),
                               static_cast<TPriceListFrame*>(f->mZiXuan->mList)}) {
        int total = 0;
        for (const TField& c : l->Columns()) total += c.miWidth;
        EXPECT_LE(total, l->Grid()->width()) << l->objectName().toStdString();
        EXPECT_GE(total, l->Grid()->width() - l->ColCount()) << l->objectName().toStdString();
        // The compact look: header and rows 20 high, the small size, the
        // selection #282828 also in the sort column, the track outlined #262626.
        EXPECT_EQ(l->CellRect(1, 0).height(), 20);
        EXPECT_EQ(l->CellRect(1, 1), QRect(l->CellRect(1, 1).left(), 20, l->Columns()[1].miWidth, 20));
        EXPECT_EQ(l->CellRect(1, 2).top(), 40);
        EXPECT_EQ(l->HeaderFont().pointSize(), TPriceListFrame::CompactFontSize());
        EXPECT_EQ(l->ColumnFont(1).pointSize(), TPriceListFrame::CompactFontSize());
        EXPECT_EQ(l->ColumnFont(1).family(), qxfont::face(l->Columns()[1].mstrFontName));
        l->SelectRow(2);
        const int sortCol = l->miSortCol >= 0 ? l->miSortCol : 1;
        const QImage grid = l->Grid()->grab().toImage();
        for (int col : {0, sortCol}) {
            const QRect cell = l->CellRect(col, 2);
            EXPECT_EQ(grid.pixelColor(cell.left() + 1, cell.top() + 1), QColor(0x28, 0x28, 0x28))
                << l->objectName().toStdString() << " column " << col;
        }
        const QImage track = l->VScroll()->grab().toImage();
        EXPECT_EQ(track.pixelColor(0, track.height() / 2), QColor(0x26, 0x26, 0x26));
    }
    EXPECT_EQ(f->mOtherTrendGphs->mSelectCmdtCode, QStringLiteral("SFIF0001"));
    for (TCommodity* c : f->mSHMarketUpDown->mLists[0]) EXPECT_TRUE(c->mstrFullCode().startsWith(u"SH"));
    for (TCommodity* c : f->mSZMarketUpDown->mLists[1]) EXPECT_TRUE(c->mstrFullCode().startsWith(u"SZ"));
    // Gainers come first, highest change on top.
    const auto& up = f->mSHMarketUpDown->mLists[0];
    for (int i = 1; i < up.size(); ++i) EXPECT_GE(up[i - 1]->msRisePercent(), up[i]->msRisePercent());
    EXPECT_TRUE(f->mPlank->mList->RowObject(1)->mstrFullCode().startsWith(u"B$"));
    EXPECT_EQ(f->mFurture->mList->RowObject(1)->meCommType(), ctFTR_IDX);   // "股指期货": 中金期指
    // News rows open the reading page with the item's address as one value.
    const QString link = f->mNews->RowLink(0);
    EXPECT_TRUE(link.startsWith(site->base() + QStringLiteral("/news/pop?url=http"))) << link.toStdString();
    EXPECT_TRUE(link.endsWith(QStringLiteral("&ntype=FinanceNews")));
    // Leaving the page stops every panel.
    f->mStopData();
    EXPECT_FALSE(f->mSHMarketUpDown->tmrRequst.isActive());
    EXPECT_FALSE(f->mSHTrendGphs->tmrRequest.isActive());
    EXPECT_FALSE(f->mNews->tmrGetNews.isActive());
    term->show(nullptr);
    TQxBaseFrame::mFree(f);
}

TEST_F(OverviewSuite, TopMoversAnswersGoToTheirPanelAndListById)
{
    TIntegrateFrame* f = TQxBaseFrame::mMake<TIntegrateFrame>(nullptr);
    QList<TCommodity*> list{term->comm("SH000001")};
    f->mDispMarketUpDownInfo(uint16_t(exc("SH") * 100 + 3), list);
    EXPECT_EQ(f->mSHMarketUpDown->mLists[2], list);
    EXPECT_EQ(f->mSHMarketUpDown->mDrawersList[2]->ItemCount(), 1);
    f->mDispMarketUpDownInfo(uint16_t(exc("SZ") * 100 + 2), list);
    EXPECT_EQ(f->mSZMarketUpDown->mLists[1], list);
    f->mDispMarketUpDownInfo(uint16_t(exc("SZ") * 100 + 5), list);   // no such list
    f->mDispMarketUpDownInfo(uint16_t(exc("B$") * 100 + 1), list);   // no such panel
    EXPECT_TRUE(f->mSZMarketUpDown->mLists[0].isEmpty());
    EXPECT_TRUE(f->mSHMarketUpDown->mLists[0].isEmpty());
    // Quotes reach the chart panel showing the index, whatever the case.
    EXPECT_EQ(f->mSZTrendGphs->mSelectCmdtCode, QStringLiteral("SZ399001"));
    TQxBaseFrame::mFree(f);
}

TEST_F(OverviewSuite, WithoutTheMarketSetTheTopMoversAskNothingAndShowEmptyLists)
{
    QList<TCommSetRec>& sets = reg().FCommSetList;
    int sh = -1;
    for (int i = 0; i < sets.size() && sh < 0; ++i)
        if (sets[i].mstrName == u"上证A股") sh = i;
    ASSERT_GE(sh, 0);
    // A probe after the panel's turn: once its answer is back, the server
    // has read everything the panel sent.
    struct Probe : TQxBaseFrame {
        int trends = 0;
        void mDispTrendInfo(TCommodity*) override { ++trends; }
    } probe;
    term->show(&probe);
    // What the frames of earlier cases still had queued goes out first.
    term->ds.mAskSingalZSInfo(stocks("SZ", 7).last());
    ASSERT_TRUE(waitFor([&] { return probe.trends > 0; }, 3000));
    probe.trends = 0;
    TMarketUpDownFrame* m = TQxBaseFrame::mMake<TMarketUpDownFrame>(nullptr);
    m->mSetRequestExchanger(QStringLiteral("SH"));
    m->mDispList(0, {term->comm("SH000001")});
    sets[sh].mstrName = QStringLiteral("改名");
    const uint64_t before = server->server->requestCount();
    m->mRequest();
    sets[sh].mstrName = QStringLiteral("上证A股");
    term->ds.mAskSingalZSInfo(stocks("SZ", 7).last());
    ASSERT_TRUE(waitFor([&] { return probe.trends > 0; }, 3000));
    term->show(nullptr);
    for (const auto& l : m->mLists) EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(m->mDrawersList[0]->ItemCount(), 0);
    EXPECT_EQ(server->server->requestCount(), before + 1);
    TQxBaseFrame::mFree(m);
}

TEST_F(OverviewSuite, TheWatchListPanelKeepsItsGroupByIdWhenGroupsAreDeletedOrReordered)
{
    useGroups({{11, stocks("SH", 2)}, {12, stocks("SZ", 3)}, {13, stocks("SH", 5)}});
    TZiXuanFrame* z = TQxBaseFrame::mMake<TZiXuanFrame>(nullptr);
    z->resize(600, 300);
    z->mChoose(1);
    EXPECT_EQ(z->GroupId(), 12);
    // "编辑自选" deleted the first group and moved the last to the front.
    QList<TCusPlank>& zx = term->ds.FZXGs();
    zx.removeFirst();
    zx.move(1, 0);
    z->mGroupsChanged();
    EXPECT_EQ(z->GroupId(), 12);
    EXPECT_EQ(z->mList->ShownGroup(), 1);
    EXPECT_EQ(z->mList->RowCount() - 1, 3);
    // Its group deleted: the first group; no groups: nothing, no crash.
    zx.removeAt(1);
    z->mGroupsChanged();
    EXPECT_EQ(z->GroupId(), 13);
    EXPECT_EQ(z->mList->ShownGroup(), 0);
    zx.clear();
    z->mGroupsChanged();
    EXPECT_EQ(z->mList->ShownGroup(), -1);
    EXPECT_EQ(z->mList->RowCount(), 1);
    TQxBaseFrame::mFree(z);
}

TEST_F(OverviewSuite, DoResizeLaysTheNinePanelsOnTheGridAtSeveralSizes)
{
    TIntegrateFrame* f = TQxBaseFrame::mMake<TIntegrateFrame>(nullptr);
    for (const QSize s : {QSize(1920, 1080), QSize(1000, 600), QSize(30, 20), QSize(2, 1)}) {
        f->resize(s);
        f->DoResize();
        const overview::TGridLayout g = overview::GridLayout(s.width(), s.height());
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(f->mPanels[i]->geometry(), g.mCells[i]);
            EXPECT_EQ(f->Frames()[i]->size(), g.mCells[i].size());
        }
    }
    TQxBaseFrame::mFree(f);
}

// --- hot plates ---------------------------------------------------------------------

TEST_F(OverviewSuite, HotPlatesFillAndTheChosenPlateDrivesTheMemberList)
{
    THotPlateFrame* f = TQxBaseFrame::mMake<THotPlateFrame>(nullptr);
    f->resize(1400, 900);
    f->show();
    term->show(f);
    f->mSetList(-1, fidXH, stNoSort);
    ASSERT_FALSE(f->mPlateFram->ClassTabs().isEmpty());
    EXPECT_EQ(f->mPlateFram->ClassTabs().first().mLabel, QStringLiteral("板块综合"));
    ASSERT_TRUE(waitFor([&] { return f->mPlateFram->RowObject(1) && f->mStockFram->RowObject(1); }, 2000));
    TCommodity* plate = f->mPlateFram->RowObject(1);
    EXPECT_TRUE(plate->mstrFullCode().startsWith(u"B$"));
    EXPECT_EQ(f->mStockFram->miSetIndex, PlateSetOf(plate));
    // The members are the plate's: each lists it among its plates.
    ASSERT_TRUE(waitFor([&] { return f->mStockFram->RowObject(1) && !f->mStockFram->RowObject(1)->mPlanks.isEmpty(); }, 2000));
    EXPECT_TRUE(f->mStockFram->RowObject(1)->mPlanks.contains(plate));
    // Another plate chosen: its members.
    ASSERT_TRUE(f->mPlateFram->RowObject(3));
    TCommodity* third = f->mPlateFram->RowObject(3);
    f->mPlateFram->SelectRow(3);
    EXPECT_EQ(f->mStockFram->miSetIndex, PlateSetOf(third));
    ASSERT_TRUE(waitFor([&] { return f->mStockFram->RowObject(1) && f->mStockFram->RowObject(1)->mPlanks.contains(third); }, 2000));
    // The distribution answers reach the rows and draw the bars.
    ASSERT_TRUE(waitFor([&] { return plate->mwMemberCnt > 0; }, 2000));
    keepShot(f, "hotplates");
    term->show(nullptr);
    TQxBaseFrame::mFree(f);
}

TEST_F(OverviewSuite, HotPlatesWithoutTheCompositeSetStartWithTheFirstPlateClass)
{
    QList<TCommSetRec>& sets = reg().FCommSetList;
    int all = -1;
    for (int i = 0; i < sets.size() && all < 0; ++i)
        if (sets[i].mstrName == u"板块综合") all = i;
    ASSERT_GE(all, 0);
    sets[all].mstrName = QStringLiteral("改名");
    THotPlateFrame* f = TQxBaseFrame::mMake<THotPlateFrame>(nullptr);
    f->mSetList(-1, fidXH, stNoSort);
    const int firstClass = reg().FPLTabs[reg().FPlankTabIdxes.first()].first();
    EXPECT_EQ(f->miSetIndex, firstClass);
    EXPECT_NE(f->mPlateFram->ClassTabs().value(0).mLabel, QStringLiteral("板块综合"));
    f->mSetList(int(sets.size()) + 5, fidXH, stNoSort);   // outside the set list: ignored
    EXPECT_EQ(f->miSetIndex, firstClass);
    sets[all].mstrName = QStringLiteral("板块综合");
    f->mStopData();
    TQxBaseFrame::mFree(f);
}

TEST_F(OverviewSuite, AStocksPlatesDriveTheMemberListOfTheAssociatedLists)
{
    TCommodity* stock = stockWithPlates(2);
    ASSERT_NE(stock, nullptr);
    TAssoListFrame* a = TQxBaseFrame::mMake<TAssoListFrame>(nullptr);
    a->resize(800, 600);
    a->show();
    term->show(a);
    a->mAssignCommodity(stock);
    EXPECT_EQ(a->mPlateFram->RowCount() - 1, stock->mPlanks.size());
    ASSERT_TRUE(waitFor([&] { return a->mStockFram->RowObject(1) != nullptr; }, 2000));
    TCommodity* plate = a->mPlateFram->RowObject(1);
    EXPECT_TRUE(a->mStockFram->RowObject(1)->mPlanks.contains(plate));
    // Nothing chosen: both lists empty.
    a->mAssignCommodity(nullptr);
    EXPECT_EQ(a->mStockFram->RowCount(), 1);
    EXPECT_EQ(a->mPlateFram->RowCount(), 1);
    term->show(nullptr);
    TQxBaseFrame::mFree(a);
}

TEST_F(OverviewSuite, ACompactListsThumbKeepsItsRelativePlaceAndAnEmptyTrackIsNoFault)
{
    useGroups({{1, stocks("SH", 80)}, {2, stocks("SZ", 40)}, {3, {}}});
    ASSERT_GE(term->ds.FZXGs()[0].mMembers.size(), 60);
    TInteZXListFrame* l = TQxBaseFrame::mMake<TInteZXListFrame>(nullptr);
    l->resize(500, 300);
    l->show();
    l->mShowGroup(0);
    auto* track = static_cast<TPriceListVScroll*>(l->VScroll());
    auto place = [&] {
        const int range = VThumbRange(track->height(), plview::kVThumbHeight);
        return range > 0 ? double(track->thumbTop() - 1) / range : 0.0;
    };
    l->SetTopRow((l->RowCount() - l->miGridRowCapa) / 2);
    const double before = place();
    ASSERT_GT(before, 0.3);
    ASSERT_LT(before, 0.7);
    // A taller track, then a shorter one: the thumb stays where it was.
    for (int h : {700, 220}) {
        l->resize(500, h);
        l->DoResize();
        EXPECT_NEAR(place(), before, 0.03) << h;
        EXPECT_GT(l->TopRow(), 1) << h;
    }
    // Fewer rows (another group): the thumb keeps its place among them.
    l->mShowGroup(1);
    EXPECT_NEAR(place(), before, 0.05);
    // Tracks with no room for the thumb and an empty group: nothing to
    // divide by, the list shows from its first row.
    for (int h : {30, 0}) {
        l->resize(500, h);
        l->DoResize();
        EXPECT_EQ(l->TopRow(), 1) << h;
    }
    l->resize(500, 300);
    l->DoResize();
    l->mShowGroup(2);
    EXPECT_EQ(l->RowCount(), 1);
    EXPECT_EQ(l->TopRow(), 1);
    (void)l->grab();
    TQxBaseFrame::mFree(l);
}

TEST_F(OverviewSuite, AStocksPlatesTakeTheRoomTheyNeedAndTheirColumnsFillTheGrid)
{
    TCommodity* stock = stockWithPlates(3);
    ASSERT_NE(stock, nullptr);
    const int plates = int(stock->mPlanks.size());
    TAssoListFrame* a = openPage<TAssoListFrame>(900, 600);
    a->mAssignCommodity(stock);
    for (QSize size : {QSize(900, 600), QSize(700, 260), QSize(420, 180)}) {
        a->resize(size);
        a->DoResize();
        TStkPlankListFrame* p = a->mPlateFram;
        EXPECT_EQ(a->pnlPlate->height(), AssoPlateHeight(size.height(), plates, p->HeaderHeight(), p->RowHeight()));
        EXPECT_EQ(a->pnlStock->geometry().top(), a->pnlPlate->height());
        EXPECT_EQ(a->pnlStock->height(), size.height() - a->pnlPlate->height());
        // At least two plate rows; all of them when the page has the room.
        EXPECT_GE(p->miGridRowCapa, std::min(2, plates));
        if (size.height() >= 600) EXPECT_GE(p->miGridRowCapa, plates);
        // The columns fill the grid exactly.
        int total = 0;
        for (const TField& c : p->Columns()) total += c.miWidth;
        EXPECT_EQ(total, p->Grid()->width()) << size.width();
    }
    term->show(nullptr);
    TQxBaseFrame::mFree(a);
}

// Runs of neighbouring rows (or columns) of AImage within ARect holding a
// pixel brighter than dark grey: {first, length} each.
QList<QPair<int, int>> inkRuns(const QImage& AImage, const QRect& ARect, bool AByRow)
{
    QList<QPair<int, int>> runs;
    const int from = AByRow ? ARect.top() : ARect.left(), to = AByRow ? ARect.bottom() : ARect.right();
    for (int i = from; i <= to; ++i) {
        bool ink = false;
        const int a = AByRow ? ARect.left() : ARect.top(), b = AByRow ? ARect.right() : ARect.bottom();
        for (int j = a; j <= b && !ink; ++j) {
            const QColor c = AImage.pixelColor(AByRow ? j : i, AByRow ? i : j);
            ink = std::max({c.red(), c.green(), c.blue()}) > 0x50;
        }
        if (!ink) continue;
        if (!runs.isEmpty() && runs.last().first + runs.last().second == i) ++runs.last().second;
        else runs.append({i, 1});
    }
    return runs;
}

TEST_F(OverviewSuite, TheWatchListDropDownShowsOneArrowFifteenPixelsAfterItsCaption)
{
    useGroups({{7, stocks("SH", 3)}, {8, stocks("SZ", 2)}});
    TZiXuanFrame* z = openPage<TZiXuanFrame>(420, 300);
    for (int group : {-1, 0, 1}) {
        z->mChoose(group);
        const QString caption = group < 0 ? QStringLiteral("我的自选") : term->ds.FZXGs()[group].mstrName;
        EXPECT_EQ(z->mButton->text(), caption);
        const QImage img = z->mButton->grab().toImage();
        const QFontMetrics fm(z->mButton->font());
        const int textEnd = TZiXuanFrame::kCaptionLeft + fm.horizontalAdvance(caption);
        // Right of the caption: one arrow, 15 pixels after it.
        const auto marks = inkRuns(img, QRect(textEnd + 2, 0, img.width() - textEnd - 2, img.height()), false);
        ASSERT_EQ(marks.size(), 1) << group;
        EXPECT_GE(marks[0].first, textEnd + TZiXuanFrame::kArrowGap);
        EXPECT_LT(marks[0].first, textEnd + TZiXuanFrame::kArrowGap + TZiXuanFrame::kArrowWidth);
    }
    // A click opens the groups with "编辑自选" last.
    QTest::mouseClick(z->mButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return z->mMenu->isVisible(); }, 1000));
    EXPECT_EQ(z->mMenu->actions().first()->text(), term->ds.FZXGs()[0].mstrName);
    EXPECT_EQ(z->mMenu->actions().last()->text(), QStringLiteral("编辑自选"));
    z->mMenu->hide();
    term->show(nullptr);
    TQxBaseFrame::mFree(z);
}

TEST_F(OverviewSuite, TheIndexChartsTopPriceLabelIsWhole)
{
    TTrendGphGroupsFrame* g = openPage<TTrendGphGroupsFrame>(630, 330);
    g->mSetCommodities({QStringLiteral("上证指数=SH000001")});
    g->mSelect();
    ASSERT_TRUE(waitFor([&] { return g->mSelectCmdt && g->mSelectCmdt->miMinNum > 0; }, 2000));
    QCoreApplication::processEvents();
    keepShot(g, "indexchart");
    const QImage img = g->mTrendGphFrame->grab().toImage();
    // The price labels of the left axis, top down: the top one as high as the next.
    const auto labels = inkRuns(img, QRect(2, 0, 54, img.height() / 2), true);
    ASSERT_GE(labels.size(), 2);
    EXPECT_GE(labels[0].second, labels[1].second - 1) << "top label rows " << labels[0].second;
    g->mUnSelect();
    term->show(nullptr);
    TQxBaseFrame::mFree(g);
}

// --- composite ranking ----------------------------------------------------------------

TEST_F(OverviewSuite, RankingPanelsFillAndAnswersFromBeforeATabSwitchAreDropped)
{
    TIntergrateFrame2* f = TQxBaseFrame::mMake<TIntergrateFrame2>(nullptr);
    f->resize(1920, 1080);
    f->show();
    term->show(f);
    ASSERT_GE(f->mClassTabs.size(), 3);
    f->mSetRequest(-1);
    EXPECT_EQ(f->miTabIndex, 0);
    auto allFull = [&] {
        for (TMarketUpDownFrame2* p : f->mRankings)
            if (p->mList.size() != 15) return false;
        return true;
    };
    ASSERT_TRUE(waitFor(allFull, 2000));
    keepShot(f, "ranking");
    EXPECT_EQ(f->mRankings[6]->mTitle->text(), f->mClassTabs[0].mShortName + QStringLiteral("振幅排名"));
    // Switch to "上证A股": an answer asked before the switch is dropped.
    const int oldGen = f->Generation();
    const QList<TCommodity*> stale = f->mRankings[0]->mList;
    f->mChooseTab(1);
    EXPECT_TRUE(f->mRankings[0]->mList.isEmpty());
    f->mDispMarketUpDownInfo2(overview::RankingReqID(exc("SH"), 1, oldGen), stale);
    EXPECT_TRUE(f->mRankings[0]->mList.isEmpty());
    ASSERT_TRUE(waitFor(allFull, 2000));
    for (TMarketUpDownFrame2* p : f->mRankings)
        for (TCommodity* c : p->mList) EXPECT_TRUE(c->mstrFullCode().startsWith(u"SH")) << c->mstrFullCode().toStdString();
    // Choosing the selected tab again asks nothing.
    const int gen = f->Generation();
    f->mChooseTab(1);
    EXPECT_EQ(f->Generation(), gen);
    f->mStopData();
    term->show(nullptr);
    TQxBaseFrame::mFree(f);
}

TEST_F(OverviewSuite, ATabOfSeveralSetsOffersThemInItsDropDownAndEverySwitchTellsTheSet)
{
    const QList<TPLTab2Def> saved = reg().FPlTabs2;
    ASSERT_GE(saved.size(), 3);
    TPLTab2Def two;
    two.mstrName = QStringLiteral("两市");
    two.mItems = {saved[1].mItems.first(), saved[2].mItems.first()};
    reg().FPlTabs2 = {saved[0], two};
    TIntergrateFrame2* f = openPage<TIntergrateFrame2>(1200, 700);
    QList<int> told;
    f->FOnSetChosen = [&](int set) { told.append(set); };
    ASSERT_EQ(f->mClassTabs.size(), 2);
    const QList<int> sets = f->mClassTabs[1].miSets;
    ASSERT_EQ(sets.size(), 2);
    f->mSetRequest(-1);
    EXPECT_EQ(told, QList<int>{f->mClassTabs[0].miSetIndex});
    EXPECT_EQ(f->mTabMenu(0), nullptr);   // one set: no drop-down

    // The arrow at the tab's right end opens the drop-down, the rest chooses.
    QLabel* label = f->mClassTabs[1].mLabel;
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
    QMenu* menu = f->mTabMenu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_EQ(f->miTabIndex, 0);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), reg().mGetCommSet(sets[1])->mstrName);

    // Its second set: the tab is chosen with that set, the panels ask it.
    menu->actions()[1]->trigger();
    EXPECT_EQ(f->miTabIndex, 1);
    EXPECT_EQ(f->miSetIndex, sets[1]);
    EXPECT_EQ(told.last(), sets[1]);
    for (TMarketUpDownFrame2* p : f->mRankings) EXPECT_EQ(p->FnTypeId, sets[1]);
    EXPECT_TRUE(f->mRankings[0]->mTitle->text().startsWith(f->mClassTabs[1].mShortNames[1]));
    // The first set of the same tab: switched again (a new generation).
    const int gen = f->Generation();
    f->mTabMenu(1)->actions()[0]->trigger();
    EXPECT_NE(f->Generation(), gen);
    EXPECT_EQ(told.last(), sets[0]);
    for (TMarketUpDownFrame2* p : f->mRankings) EXPECT_EQ(p->FnTypeId, sets[0]);
    // A click on the tab's caption of the selected tab asks nothing.
    const int told0 = int(told.size());
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, label->height() / 2));
    EXPECT_EQ(told.size(), told0);
    // A navigation to the other set chooses it; a click on another tab tells its set.
    f->mSetRequest(sets[1]);
    EXPECT_EQ(f->miSetIndex, sets[1]);
    QTest::mouseClick(f->mClassTabs[0].mLabel, Qt::LeftButton, {}, QPoint(4, label->height() / 2));
    EXPECT_EQ(told.last(), f->mClassTabs[0].miSetIndex);
    f->mStopData();
    term->show(nullptr);
    TQxBaseFrame::mFree(f);
    reg().FPlTabs2 = saved;
}

TEST_F(OverviewSuite, EmptySetTabsOrNoOilTabGiveAHintNotACrash)
{
    const QList<TPLTab2Def> tabs2 = reg().FPlTabs2;
    reg().FPlTabs2.clear();
    TIntergrateFrame2* f = TQxBaseFrame::mMake<TIntergrateFrame2>(nullptr);
    f->resize(800, 600);
    f->DoResize();
    f->mSetRequest(3);
    EXPECT_TRUE(f->mClassTabs.isEmpty());
    EXPECT_FALSE(f->mHint->isHidden());
    f->mDispMarketUpDownInfo2(overview::RankingReqID(exc("SH"), 9, 0), {term->comm("SH000001")});
    TQxBaseFrame::mFree(f);
    reg().FPlTabs2 = tabs2;

    TMultiListFrame* m = TQxBaseFrame::mMake<TMultiListFrame>(nullptr, -1);
    m->resize(800, 600);
    m->DoResize();
    m->mSetList();
    EXPECT_EQ(m->miListCount, 0);
    ASSERT_NE(m->mHint, nullptr);
    TQxBaseFrame::mFree(m);
}

}  // namespace
