// The price list page against the demo server: pages of a set filled from
// the server's data, server-side sorting by header clicks, windows asked on
// scrolling with stale answers dropped, pushes cancelled when the page is
// left, and the flash and selection colours on screen.
#include "lists/pages/PriceListFrame.h"

#include "demo/Sorting.h"
#include "model/Commodity.h"
#include "protocol/WireCodec.h"
#include "support/PageHarness.h"

#include <QImage>
#include <QGridLayout>
#include <QMenu>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using harness::waitFor;

constexpr int kCapa = 20;   // rows per screen of the test frames

class PriceListPage : public harness::PageSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(term, nullptr);
        frame = TQxBaseFrame::mMake<TPriceListFrame>(nullptr);
        frame->resize(1000, plpage::kHeaderHeight + kCapa * plpage::kRowHeight + 24 + 2);
        frame->show();
        term->show(frame);
    }
    void TearDown() override
    {
        term->show(nullptr);
        TQxBaseFrame::mFree(frame);
        // Nothing of this test keeps pushing into the next one.
        waitFor([] { return server->server->subscriptionCount() == 0; }, 3000);
    }

    TSecurityRegistry& reg() { return term->ds.mRegistry(); }
    demo::Market& market() { return server->server->market(); }
    // The set index of the first set of list tab ATab, and its server set.
    int tabSet(int ATab) { return reg().FPLTabs.value(ATab).value(0, -1); }
    const demo::SetDef* serverSet(int ASet)
    {
        const TCommSetRec* rec = reg().mGetCommSet(ASet);
        return rec ? market().setById(rec->mcID) : nullptr;
    }
    QString fullCode(int gid)
    {
        const demo::Security& s = market().securities()[size_t(gid)];
        return QString::fromLatin1(wire::prefixText(demo::exchangePrefix(s.exc)) + s.code);
    }
    // Waits until rows AFirst..ALast of the frame hold securities.
    bool rowsFilled(int AFirst, int ALast, int ms = 8000)
    {
        return waitFor([&] {
            if (frame->RowCount() <= ALast) return false;
            for (int r = AFirst; r <= ALast; ++r)
                if (!frame->RowObject(r)) return false;
            return true;
        }, ms);
    }
    int col(TFieldID AField) { return ColumnOfField(frame->Columns(), AField); }

    TPriceListFrame* frame = nullptr;
};

TEST_F(PriceListPage, FirstPageMatchesTheServer)
{
    ASSERT_EQ(frame->miGridRowCapa, kCapa);
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    ASSERT_GT(sd->members.size(), size_t(3 * kCapa));
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));

    // One grid row per member; only the first two screens hold securities.
    EXPECT_EQ(frame->RowCount(), int(sd->members.size()) + 1);
    EXPECT_EQ(frame->RowObject(2 * kCapa + 1), nullptr);
    const int name = col(fidName), price = col(fidXJ);
    ASSERT_GE(name, 0);
    ASSERT_GE(price, 0);
    for (int r = 1; r <= 2 * kCapa; ++r) {
        const int gid = sd->members[size_t(r - 1)];
        const demo::Security& s = market().securities()[size_t(gid)];
        ASSERT_EQ(frame->RowObject(r)->mstrFullCode(), fullCode(gid)) << "row " << r;
        EXPECT_EQ(frame->CellText(name, r), s.name);
        const uint32_t last = market().quote(gid).last;
        const QString expected = last ? QString::number(last / std::pow(10.0, s.prec), 'f', s.prec)
                                      : QStringLiteral("--");
        EXPECT_EQ(frame->CellText(price, r), expected) << "row " << r;
    }
    // The page asked the fund-flow statistics of its rows.
    EXPECT_TRUE(waitFor([&] {
        for (int r = 1; r <= 2 * kCapa; ++r)
            if (!frame->RowObject(r)->mpDayStat[0]) return false;
        return true;
    }, 5000));
    // The first row is selected and is the frame's security; the tab shows the set.
    EXPECT_EQ(frame->RowIndex(), 1);
    EXPECT_EQ(frame->mCommodity, frame->RowObject(1));
    EXPECT_EQ(frame->TabIndex(), 0);
    EXPECT_EQ(frame->ClassTabs().value(0).mLabel, reg().mGetCommSet(set)->mstrName);
}

TEST_F(PriceListPage, HeaderClicksSortOnTheServer)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const int c = col(fidZhangFu);
    ASSERT_GT(c, 0);
    const uint8_t net = term->ds.mDocs().FPLFieldSets.GetPLFields()[fidZhangFu].mbyNetField;

    struct Step { TSortType type; bool descending; };
    for (const Step step : {Step{stDescend, true}, Step{stAscend, false}, Step{stNoSort, false}}) {
        const uint16_t before = frame->mwReqID;
        QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(c, 0).center());
        EXPECT_NE(frame->mwReqID, before);
        EXPECT_EQ(frame->meSortType, step.type);
        EXPECT_EQ(frame->meSortField, fidZhangFu);
        ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
        const std::vector<int> order = step.type == stNoSort ? sd->members
                                                             : demo::sortMembers(market(), sd->members, net, step.descending);
        for (int r = 1; r <= 2 * kCapa; ++r)
            ASSERT_EQ(frame->RowObject(r)->mstrFullCode(), fullCode(order[size_t(r - 1)]))
                << "sort " << int(step.type) << " row " << r;
        if (step.type == stDescend) {
            for (int r = 2; r <= 2 * kCapa; ++r) {
                if (frame->RowObject(r)->msNew() > 0) {
                    EXPECT_GE(frame->RowObject(r - 1)->msRisePercent(), frame->RowObject(r)->msRisePercent());
                }
            }
        }
    }
    // The row-number column never sorts.
    const uint16_t before = frame->mwReqID;
    frame->mHeaderClick(col(fidXH));
    EXPECT_EQ(frame->mwReqID, before);
}

TEST_F(PriceListPage, ScrollingAsksANewWindowAndDropsStaleAnswers)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    ASSERT_GT(sd->members.size(), size_t(100));
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));

    // Less than a screen: nothing is asked.
    uint16_t before = frame->mwReqID;
    frame->SetTopRow(15);
    EXPECT_EQ(frame->mwReqID, before);
    // To top row 61: a new request for 60 rows from position 40.
    frame->SetTopRow(61);
    EXPECT_NE(frame->mwReqID, before);
    EXPECT_EQ(frame->miReqTopRow, 61);
    ASSERT_TRUE(rowsFilled(41, 100));
    EXPECT_EQ(frame->RowObject(101), nullptr);
    EXPECT_EQ(frame->RowObject(100)->mstrFullCode(), fullCode(sd->members[99]));

    // A set change while the old set's answer is on its way: the answer of
    // the older request leaves the new set's rows alone.
    const int other = tabSet(5);
    const demo::SetDef* od = serverSet(other);
    ASSERT_NE(od, nullptr);
    ASSERT_NE(other, set);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    const uint16_t stale = frame->mwReqID;
    frame->mSetList(other, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_NE(frame->mwReqID, stale);
    const int n = std::min<int>(int(od->members.size()), 2 * kCapa);
    ASSERT_TRUE(rowsFilled(1, n));
    // Answers come back in the order of their requests over the one
    // connection: with the new set's rows in, the stale answer was handled.
    EXPECT_EQ(frame->RowCount(), int(od->members.size()) + 1);
    for (int r = 1; r <= n; ++r)
        ASSERT_EQ(frame->RowObject(r)->mstrFullCode(), fullCode(od->members[size_t(r - 1)])) << "row " << r;
    // And an answer with an old id handed in directly changes nothing.
    TCommodity* first = frame->RowObject(1);
    frame->mDispPriceList({term->comm(qPrintable(fullCode(sd->members[0])))}, stale, 500, 0, 1, -1, -1);
    EXPECT_EQ(frame->RowObject(1), first);
    EXPECT_EQ(frame->RowCount(), int(od->members.size()) + 1);
}

TEST_F(PriceListPage, PageAnswersAreBoundByNameAndKeptInsideTheRows)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, false);
    frame->mStopData();
    QList<TCommodity*> three;
    for (int i = 0; i < 3; ++i) three.append(term->comm(qPrintable(fullCode(sd->members[size_t(i)]))));

    // Total 100, first row 40: a swap of the two would give 41 rows.
    frame->mwReqID = 77;
    frame->mDispPriceList(three, 77, 100, 40, 3, -1, -1);
    EXPECT_EQ(frame->RowCount(), 101);
    EXPECT_EQ(frame->RowObject(41), three[0]);
    EXPECT_EQ(frame->RowObject(43), three[2]);
    EXPECT_EQ(frame->RowObject(40), nullptr);

    // More rows than the announced total, and a count byte that lies: the
    // rows past the end are dropped.
    frame->mDispPriceList(three, 77, 10, 8, 200, -1, -1);
    EXPECT_EQ(frame->RowCount(), 11);
    EXPECT_EQ(frame->RowObject(9), three[0]);
    EXPECT_EQ(frame->RowObject(10), three[1]);
    EXPECT_EQ(frame->RowObject(11), nullptr);
    EXPECT_EQ(frame->CellText(col(fidName), 11), QString());
    // A first row beyond the total.
    frame->mDispPriceList(three, 77, 5, 300, 3, -1, -1);
    EXPECT_EQ(frame->RowCount(), 6);
    // Columns outside the list read as empty; clicks there do nothing.
    EXPECT_EQ(frame->CellText(-1, 1), QString());
    EXPECT_EQ(frame->CellText(frame->ColCount(), 1), QString());
    frame->mHeaderClick(-1);
    frame->mHeaderClick(frame->ColCount() + 3);
    frame->mSetCellText(frame->ColCount(), 1, true);
    frame->mSetCellText(0, 50, true);
}

TEST_F(PriceListPage, LeavingThePageCancelsItsPushes)
{
    const int set = tabSet(0);
    ASSERT_GE(set, 0);
    // The plate set of the first plate tab, when the tabs have plates.
    int plate = -1;
    if (!reg().FPlankTabIdxes.isEmpty()) plate = reg().FPLTabs.value(reg().FPlankTabIdxes.first()).value(1, -1);

    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"pushed first page", [&] { frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true); }},
        // The first page is plain and the ask timer runs, but a scroll has
        // already subscribed a window.
        {"scrolled before the timer", [&] {
             frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, false);
             ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
             frame->SetTopRow(61);
             EXPECT_TRUE(frame->mAskTimer.isActive());
         }},
        // A plate set, then a market set: two kinds of pushes.
        {"plate then market", [&] {
             if (plate < 0) GTEST_SKIP() << "no plate sets";
             frame->mSetList(plate, fidXH, stNoSort, 0, -1, 0xFFFF, true);
             ASSERT_TRUE(waitFor([] { return server->server->subscriptionCount() >= 1; }, 5000));
             frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
             ASSERT_TRUE(waitFor([] { return server->server->subscriptionCount() >= 2; }, 5000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        ASSERT_TRUE(waitFor([] { return server->server->subscriptionCount() >= 1; }, 5000));
        frame->mStopData();
        EXPECT_FALSE(frame->mAskTimer.isActive());
        EXPECT_TRUE(waitFor([] { return server->server->subscriptionCount() == 0; }, 5000));
    }
}

TEST_F(PriceListPage, NamedSecurityOpensThePageThatHoldsIt)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    ASSERT_GT(sd->members.size(), size_t(100));
    TCommodity* target = term->comm(qPrintable(fullCode(sd->members[55])));
    ASSERT_NE(target, nullptr);
    frame->mSetList(set, fidXH, stNoSort, 0, target->miExc(), target->mwID(), false);
    // The server answers with the screen holding position 55 (from 40); the
    // list shows it, selects the security and asks the pushed window around.
    ASSERT_TRUE(waitFor([&] { return frame->RowIndex() == 56; }, 8000));
    EXPECT_EQ(frame->TopRow(), 41);
    EXPECT_EQ(frame->RowObject(56), target);
    EXPECT_EQ(frame->mCommodity, target);
    EXPECT_EQ(frame->TabIndex(), 0);
    EXPECT_FALSE(frame->mAskTimer.isActive());
    ASSERT_TRUE(rowsFilled(21, 80));
    EXPECT_EQ(frame->RowObject(21)->mstrFullCode(), fullCode(sd->members[20]));
    EXPECT_TRUE(waitFor([] { return server->server->subscriptionCount() == 1; }, 5000));
}

TEST_F(PriceListPage, AskTimerTurnsThePlainFirstPageIntoAPushedWindow)
{
    EXPECT_EQ(frame->mAskTimer.interval(), 5000);
    EXPECT_TRUE(frame->mAskTimer.isSingleShot());
    frame->mSetList(tabSet(0), fidXH, stNoSort, 0, -1, 0xFFFF, false);
    // Held while the plain first page fills, so that a slow machine cannot
    // let it run out before the page is checked.
    ASSERT_TRUE(frame->mAskTimer.isActive());
    frame->mAskTimer.stop();
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    EXPECT_EQ(server->server->subscriptionCount(), 0);
    const uint16_t first = frame->mwReqID;
    frame->mAskTimer.start(100);
    ASSERT_TRUE(waitFor([] { return server->server->subscriptionCount() == 1; }, 3000));
    EXPECT_NE(frame->mwReqID, first);
    // The pushed window keeps the rows filled.
    QTest::qWait(100);
    EXPECT_NE(frame->RowObject(1), nullptr);
}

TEST_F(PriceListPage, ClassTabsShowTheirSets)
{
    ASSERT_GE(reg().FPLTabs.size(), 2);
    const QList<TClassTab>& tabs = frame->ClassTabs();
    ASSERT_EQ(tabs.size(), reg().FPLTabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].miSetIndex, tabSet(i));
        EXPECT_EQ(tabs[i].mbHasMenu, reg().FPLTabs[i].size() > 1) << i;
        EXPECT_FALSE(tabs[i].mRect.isEmpty()) << i;
    }
    frame->mSetList(tabSet(0), fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    // A click on the second tab shows its set from the top.
    QTest::mouseClick(frame->TabStrip(), Qt::LeftButton, {}, tabs[1].mRect.topLeft() + QPoint(5, 5));
    EXPECT_EQ(frame->TabIndex(), 1);
    EXPECT_EQ(frame->miSetIndex, tabSet(1));
    const demo::SetDef* sd = serverSet(tabSet(1));
    ASSERT_NE(sd, nullptr);
    const int n = std::min<int>(int(sd->members.size()), 2 * kCapa);
    ASSERT_TRUE(waitFor([&] { return frame->RowCount() == int(sd->members.size()) + 1; }, 8000));
    ASSERT_TRUE(rowsFilled(1, n));
    EXPECT_EQ(frame->RowObject(1)->mstrFullCode(), fullCode(sd->members[0]));

    // The triangle of a plate tab lists its sets, twenty to a column; a
    // choice shows that set.
    const int pt = reg().FPlankTabIdxes.value(0, -1);
    ASSERT_GE(pt, 0);
    ASSERT_TRUE(tabs[pt].mbHasMenu);
    QTest::mouseClick(frame->TabStrip(), Qt::LeftButton, {}, QPoint(tabs[pt].mRect.right() - 10, 8));
    QMenu* menu = frame->findChild<QMenu*>(QStringLiteral("TabSetMenu"));
    ASSERT_NE(menu, nullptr);
    const QList<QToolButton*> entries = menu->findChildren<QToolButton*>();
    ASSERT_EQ(entries.size(), reg().FPLTabs[pt].size());
    auto* grid = qobject_cast<QGridLayout*>(entries.first()->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), (int(entries.size()) + 19) / 20);
    EXPECT_EQ(entries[2]->property("tag").toInt(), reg().FPLTabs[pt][2] + pt * 16777216);
    entries[2]->click();
    EXPECT_EQ(frame->miSetIndex, reg().FPLTabs[pt][2]);
    EXPECT_EQ(frame->TabIndex(), pt);
}

TEST_F(PriceListPage, PlateSetsListTheirMembers)
{
    ASSERT_FALSE(reg().FPlankTabIdxes.isEmpty());
    const QList<int>& sets = reg().FPLTabs[reg().FPlankTabIdxes.first()];
    ASSERT_GT(sets.size(), 3);
    const demo::SetDef* cls = serverSet(sets[0]);
    ASSERT_NE(cls, nullptr);
    for (int i : {1, 3}) {
        const TCommSetRec* rec = reg().mGetCommSet(sets[i]);
        const demo::Plate* plate = market().plateAt(cls->plateClass, int(rec->mcID));
        ASSERT_NE(plate, nullptr);
        frame->mSetList(sets[i], fidXH, stNoSort, 0, -1, 0xFFFF, true);
        const int n = std::min<int>(int(plate->members.size()), 2 * kCapa);
        ASSERT_TRUE(waitFor([&] { return frame->RowCount() == int(plate->members.size()) + 1; }, 8000));
        ASSERT_TRUE(rowsFilled(1, n));
        for (int r = 1; r <= n; ++r)
            EXPECT_EQ(frame->RowObject(r)->mstrFullCode(), fullCode(plate->members[size_t(r - 1)])) << "row " << r;
        EXPECT_EQ(frame->TabIndex(), reg().FPlankTabIdxes.first());
        EXPECT_EQ(frame->ClassTabs()[frame->TabIndex()].mLabel, rec->mstrName);
    }
}

TEST_F(PriceListPage, ColumnSetsWithoutTheSortFieldStillPage)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    // A user set of two columns that claims five fixed ones.
    TPLFieldSets& sets = term->ds.mDocs().FPLFieldSets;
    const int lft = frame->meListFieldsType;
    const QList<TField> saved = sets.FPLCusFields[size_t(lft)];
    const int savedFixed = sets.FPLFixedColCnt[size_t(lft)];
    sets.FPLCusFields[size_t(lft)] = {sets.GetPLFields()[fidName], sets.GetPLFields()[fidXJ]};
    sets.FPLFixedColCnt[size_t(lft)] = 5;
    frame->mSetGridCols();
    EXPECT_EQ(frame->ColCount(), 2);
    EXPECT_EQ(frame->FixedCols(), 2);

    // Sorted by a field that has no column: no sort column, yet the server
    // sorts and scrolling still moves the window.
    frame->mSetList(set, fidZhangFu, stDescend, 0, -1, 0xFFFF, true);
    EXPECT_EQ(frame->miSortCol, -1);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const uint8_t net = sets.GetPLFields()[fidZhangFu].mbyNetField;
    const std::vector<int> order = demo::sortMembers(market(), sd->members, net, true);
    EXPECT_EQ(frame->RowObject(1)->mstrFullCode(), fullCode(order[0]));
    const uint16_t before = frame->mwReqID;
    frame->SetTopRow(61);
    EXPECT_NE(frame->mwReqID, before);
    ASSERT_TRUE(rowsFilled(41, 100));
    EXPECT_EQ(frame->RowObject(100)->mstrFullCode(), fullCode(order[99]));
    const QImage img = frame->Grid()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    for (int key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Right)}) frame->mFormKeyDown(frame, key, {});
    EXPECT_EQ(frame->LeftCol(), frame->FixedCols());   // nothing to scroll sideways

    // No columns at all.
    sets.FPLCusFields[size_t(lft)].clear();
    frame->mSetGridCols();
    EXPECT_EQ(frame->ColCount(), 0);
    frame->Grid()->grab();
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(frame->Grid(), Qt::LeftButton, {}, QPoint(10, 60));

    sets.FPLCusFields[size_t(lft)] = saved;
    sets.FPLFixedColCnt[size_t(lft)] = savedFixed;
}

TEST_F(PriceListPage, ColumnMenuEditsTheUserSet)
{
    frame->mSetList(tabSet(0), fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const int c = frame->FixedCols();
    ASSERT_LT(c + 1, frame->ColCount());
    const TFieldID removed = frame->Columns()[c].meID;
    const int before = frame->ColCount();
    auto trigger = [&](const QString& text) {
        for (QMenu* m : frame->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->text() == text && m->isVisible()) {
                    a->trigger();
                    m->close();
                    return true;
                }
        return false;
    };
    // A right click on a fixed column opens nothing.
    QTest::mouseClick(frame->Grid(), Qt::RightButton, {}, frame->CellRect(0, 0).center());
    EXPECT_FALSE(trigger(QStringLiteral("删除表项")));
    QTest::mouseClick(frame->Grid(), Qt::RightButton, {}, frame->CellRect(c, 0).center());
    EXPECT_EQ(frame->miRightClickCol, c);
    ASSERT_TRUE(trigger(QStringLiteral("删除表项")));
    EXPECT_EQ(frame->ColCount(), before - 1);
    EXPECT_NE(frame->Columns()[c].meID, removed);
    // The rows show the new columns.
    EXPECT_EQ(frame->CellText(c, 1).isEmpty(), false);
    QTest::mouseClick(frame->Grid(), Qt::RightButton, {}, frame->CellRect(c, 0).center());
    ASSERT_TRUE(trigger(QStringLiteral("恢复默认")));
    EXPECT_EQ(frame->ColCount(), int(term->ds.mDocs().FPLFieldSets.mGetDefFields(frame->meListFieldsType).size()));
    EXPECT_EQ(frame->Columns()[c].meID, removed);
}

TEST_F(PriceListPage, EnterAndDoubleClickOpenTheChartWithTheListContext)
{
    const int set = tabSet(0);
    const demo::SetDef* sd = serverSet(set);
    ASSERT_NE(sd, nullptr);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    term->display.navigations.clear();
    QTest::keyClick(frame->Grid(), Qt::Key_Down);
    QTest::keyClick(frame->Grid(), Qt::Key_Down);
    EXPECT_EQ(frame->RowIndex(), 3);
    int key = Qt::Key_Return;
    frame->mFormKeyDown(frame, key, Qt::NoModifier);
    ASSERT_EQ(term->display.navigations.size(), 1);
    const TGotoRequest& r = term->display.navigations.first();
    EXPECT_EQ(r.meNextType, ctKLine);
    EXPECT_EQ(r.miExc, frame->RowObject(3)->miExc());
    EXPECT_EQ(r.mwID, frame->RowObject(3)->mwID());
    EXPECT_EQ(r.mwPos, 2);
    EXPECT_EQ(r.mwTotal, uint16_t(sd->members.size()));
    EXPECT_EQ(r.miSetIdx, set);

    QTest::mouseDClick(frame->Grid(), Qt::LeftButton, {}, frame->CellRect(col(fidName), 6).center());
    ASSERT_TRUE(waitFor([&] { return term->display.navigations.size() == 2; }, 2000));
    EXPECT_EQ(term->display.navigations.last().mwPos, 5);
    EXPECT_EQ(term->display.navigations.last().mwID, frame->RowObject(6)->mwID());

    // The track below the thumb is Page Down, above it Page Up.
    QTest::mouseClick(frame->VScroll(), Qt::LeftButton, {}, QPoint(6, frame->VScroll()->height() - 3));
    EXPECT_EQ(frame->TopRow(), 1 + kCapa);
    QTest::mouseClick(frame->VScroll(), Qt::LeftButton, {}, QPoint(6, 0));
    EXPECT_EQ(frame->TopRow(), 1);
    // Page Down / Page Up and the wheel move by screens and rows.
    key = Qt::Key_PageDown;
    frame->mFormKeyDown(frame, key, Qt::NoModifier);
    EXPECT_EQ(frame->TopRow(), 1 + kCapa);
    frame->mMouseWheel(-240);
    EXPECT_EQ(frame->TopRow(), 3 + kCapa);
    key = Qt::Key_PageUp;
    frame->mFormKeyDown(frame, key, Qt::NoModifier);
    frame->mFormKeyDown(frame, key, Qt::NoModifier);
    EXPECT_EQ(frame->TopRow(), 1);
}

TEST_F(PriceListPage, PushesKeepTheSidewaysScrollAndDraggedWidthsAreStored)
{
    const int set = tabSet(0);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const int fixed = frame->FixedCols();
    int key = Qt::Key_Right;
    frame->mFormKeyDown(frame, key, {});
    frame->mFormKeyDown(frame, key, {});
    EXPECT_EQ(frame->LeftCol(), fixed + 2);
    // A pushed window arrives: the columns stay where the user put them.
    const uint16_t id = frame->mwReqID;
    TCommodity* first = frame->RowObject(1);
    QList<TCommodity*> again;
    for (int r = 1; r <= 2 * kCapa; ++r) again.append(frame->RowObject(r));
    frame->mDispPriceList(again, id, uint16_t(frame->RowCount() - 1), 0, uint8_t(again.size()), -1, -1);
    EXPECT_EQ(frame->LeftCol(), fixed + 2);
    EXPECT_EQ(frame->RowObject(1), first);
    // A new order is a new page: back to the first scrolling column.
    frame->mHeaderClick(ColumnOfField(frame->Columns(), fidZhangFu));
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    EXPECT_EQ(frame->LeftCol(), fixed);

    // Dragging the right edge of a header sizes the column and stores it.
    const int c = fixed;
    const QRect head = frame->CellRect(c, 0);
    const int width = head.width();
    QTest::mousePress(frame->Grid(), Qt::LeftButton, {}, QPoint(head.right() + 1, 10));
    QTest::mouseMove(frame->Grid(), QPoint(head.right() + 31, 10));
    QTest::mouseRelease(frame->Grid(), Qt::LeftButton, {}, QPoint(head.right() + 31, 10));
    EXPECT_EQ(frame->Columns()[c].miWidth, width + 30);
    const int lft = frame->meListFieldsType;
    EXPECT_EQ(term->ds.mDocs().FPLFieldSets.mGetCusFields(lft)[c].miWidth, width + 30);
    EXPECT_EQ(frame->meSortType, stDescend);   // the drag did not sort
    term->ds.mDocs().mPLBackToDefault(lft);
}

TEST_F(PriceListPage, ContextMenuAddsToAndRemovesFromWatchLists)
{
    frame->mSetList(tabSet(0), fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    QList<TCusPlank>& groups = term->ds.FZXGs();
    if (groups.isEmpty()) {
        TCusPlank g;
        g.miID = 9001;
        g.mstrName = QStringLiteral("测试组");
        groups.append(g);
    }
    const QString group = groups[0].mstrName;
    auto openMenuOnRow = [&](int ARow) {
        QTest::mouseClick(frame->Grid(), Qt::RightButton, {}, frame->CellRect(1, ARow).center());
        for (QMenu* m : frame->findChildren<QMenu*>())
            if (m->title() == QStringLiteral("加入自选") && m->parentWidget() && m->parentWidget()->isVisible())
                return m;
        return static_cast<QMenu*>(nullptr);
    };
    auto action = [](QMenu* AMenu, const QString& AText) -> QAction* {
        for (QAction* a : AMenu->actions())
            if (a->text() == AText) return a;
        return nullptr;
    };
    TCommodity* c = frame->RowObject(4);
    const QString code = c->mstrFullCode();
    auto held = [&] {
        int n = 0;
        for (const TZXMember& m : groups[0].mMembers) n += m.mstrCode == code;
        return n;
    };
    ASSERT_EQ(held(), 0);

    QMenu* add = openMenuOnRow(4);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(frame->RowIndex(), 4);   // the right click selected the row
    auto* top = qobject_cast<QMenu*>(add->parentWidget());
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(action(top, QStringLiteral("删除自选"))->isEnabled());
    ASSERT_NE(action(add, group), nullptr);
    action(add, group)->trigger();
    top->close();
    EXPECT_EQ(held(), 1);
    EXPECT_FLOAT_EQ(groups[0].mMembers.last().msCostPrice, c->msNew());

    // Added again: the group is not changed; the entry is ticked.
    add = openMenuOnRow(4);
    ASSERT_NE(add, nullptr);
    top = qobject_cast<QMenu*>(add->parentWidget());
    EXPECT_TRUE(action(add, group)->isChecked());
    EXPECT_TRUE(action(top, QStringLiteral("删除自选"))->isEnabled());
    action(add, group)->trigger();
    EXPECT_EQ(held(), 1);
    action(top, QStringLiteral("删除自选"))->trigger();
    top->close();
    EXPECT_EQ(held(), 0);
}

TEST_F(PriceListPage, GrabShowsFlashAndSelectionColours)
{
    const int set = tabSet(0);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const int price = col(fidXJ);
    ASSERT_GE(price, 0);
    // Prices move: the pushed window brings them.
    auto lit = [&] {
        for (int r = 1; r <= kCapa; ++r)
            if (frame->Lights().Level(price, r) == plpage::TFlashLevel::High) return r;
        return -1;
    };
    int row = -1;
    for (int round = 0; round < 10 && row < 0; ++round) {
        market().setSecond(market().second() + 120);
        server->server->pushRound();
        waitFor([&] { return lit() > 0; }, 1500);
        row = lit();
    }
    ASSERT_GT(row, 0) << "no visible price changed";
    const QImage img = frame->Grid()->grab().toImage();
    const QRect flash = frame->CellRect(price, row);
    EXPECT_EQ(img.pixelColor(flash.topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0x606060u);
    // The selected row (row 1) in the selection colour, another row black.
    const int name = col(fidName);
    const int other = row == 2 ? 3 : 2;
    if (row != 1) {
        EXPECT_EQ(img.pixelColor(frame->CellRect(name, 1).topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0x282828u);
    }
    EXPECT_EQ(img.pixelColor(frame->CellRect(name, other).topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0u);

    // One step later the flash is at half light, then gone.
    ASSERT_TRUE(waitFor([&] { return frame->Lights().Level(price, row) != plpage::TFlashLevel::High; }, 3000));
    ASSERT_EQ(frame->Lights().Level(price, row), plpage::TFlashLevel::Half);
    const QImage half = frame->Grid()->grab().toImage();
    EXPECT_EQ(half.pixelColor(flash.topLeft() + QPoint(1, 1)).rgb() & 0xFFFFFF, 0x404040u);
    ASSERT_TRUE(waitFor([&] { return frame->Lights().Level(price, row) == plpage::TFlashLevel::None; }, 3000));
}

// The sort column is marked in its header (arrow, orange underline), never by
// filling the column; the row-number caption is whole; a text wider than its
// column is shortened and keeps a gap to its neighbours.
TEST_F(PriceListPage, GrabShowsTheSortMarkWholeCaptionsAndGapsBetweenTexts)
{
    const int set = tabSet(0);
    frame->mSetList(set, fidXH, stNoSort, 0, -1, 0xFFFF, true);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    const int pct = col(fidZhangFu);
    const int amount = col(fidZE);
    ASSERT_GT(pct, 0);
    ASSERT_GT(amount, 0);
    const int lft = frame->meListFieldsType;
    term->ds.mDocs().mPLSetFieldSize(lft, amount, 24);   // far too narrow for its values
    frame->mSetGridCols();
    frame->mHeaderClick(pct);
    ASSERT_TRUE(rowsFilled(1, 2 * kCapa));
    ASSERT_EQ(frame->meSortType, stDescend);
    const QImage img = frame->Grid()->grab().toImage();
    auto rgb = [&](QPoint p) { return img.pixelColor(p).rgb() & 0xFFFFFFu; };

    // Rows other than the selected one stay black in the sort column.
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(rgb(frame->CellRect(pct, r).topLeft() + QPoint(1, 1)), 0u) << r;
    bool underline = false;
    const QRect head = frame->CellRect(pct, 0);
    for (int y = head.top(); y <= head.bottom(); ++y)
        for (int x = head.left(); x <= head.right(); ++x) underline = underline || rgb(QPoint(x, y)) == 0xFE9600u;
    EXPECT_TRUE(underline);

    // "序号" ends inside its cell: nothing drawn on its last two pixel columns.
    const QRect xh = frame->CellRect(col(fidXH), 0);
    for (int y = xh.top(); y <= xh.bottom(); ++y)
        for (int x = xh.right() - 1; x <= xh.right(); ++x) EXPECT_EQ(rgb(QPoint(x, y)), 0u) << x << "," << y;

    // The narrow column's texts leave its first two pixel columns empty, so
    // they never run into the column on their left.
    for (int r = 2; r <= kCapa; ++r) {
        const QRect c = frame->CellRect(amount, r);
        ASSERT_FALSE(frame->CellText(amount, r).isEmpty());
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.left() + 1; ++x) ASSERT_EQ(rgb(QPoint(x, y)), 0u) << "row " << r;
    }
    term->ds.mDocs().mPLBackToDefault(lft);
}

}  // namespace
