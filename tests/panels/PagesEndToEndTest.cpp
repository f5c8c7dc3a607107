// The single-security pages against the demo server: the trade-detail page
// on its last page following new trades, and stepping through the list the
// page came from with Page Down, Page Up and the wheel.
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "panels/CJMXFrame.h"
#include "panels/CJMXRows.h"
#include "support/PageHarness.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using harness::waitFor;

class Pages : public harness::PageSuite {
protected:
    void TearDown() override
    {
        term->show(nullptr);
        for (TQxBaseFrame* p : pages) TQxBaseFrame::mFree(p);
        pages.clear();
    }
    // A trade-detail page with ARows rows per column, shown.
    template <class T = TCJMXFrame>
    T* cjmxPage(int ARows)
    {
        auto* page = TQxBaseFrame::mMake<T>(nullptr);
        pages.append(page);
        page->SetStockInfoFrameVisible(false);
        page->resize(900, page->lblTitle->height() + cjmx::kTitleHeight + ARows * cjmx::kRowHeight);
        page->show();
        EXPECT_TRUE(waitFor([&] { return page->mPerGroupItemCount == ARows; }, 3000));
        term->show(page);
        return page;
    }

    QList<TQxBaseFrame*> pages;
};

int pressKey(TQxBaseFrame* page, int key)
{
    page->mFormKeyDown(nullptr, key, Qt::NoModifier);
    return key;
}

TEST_F(Pages, TradeDetailsOpenOnTheLastPageAndFollowNewTrades)
{
    TCJMXFrame* page = cjmxPage(10);
    TCommodity* c = term->comm("SH600000");
    ASSERT_NE(c, nullptr);
    page->mSetComm(c, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, -1);
    EXPECT_EQ(page->lblTitle->text(), c->mstrName() + QStringLiteral("600000 成交明细"));
    ASSERT_TRUE(waitFor([&] { return c->mbCJMXReqFinished && page->mShowedItemCount > 0; }));

    // Every trade of the day so far, the newest on the last page.
    int gid = -1;
    for (const demo::Security& s : server->server->market().securities())
        if (s.fullCode() == "SH600000") gid = s.gid;
    ASSERT_GE(gid, 0);
    const int n = int(c->CJMXAry.size());
    EXPECT_EQ(n, int(server->server->market().todayTicks(gid).size()));
    ASSERT_GT(n, 2 * page->PageSize());
    auto expectLastPage = [&](int trades) {
        const cjmx::TPage p = cjmx::LastPage(trades, page->PageSize());
        EXPECT_TRUE(page->mbLastShowed);
        EXPECT_EQ(page->mShowedGroupIndex, p.miPage);
        EXPECT_EQ(page->mShowedItemCount, p.miCount);
        const int col = (p.miCount - 1) / page->mPerGroupItemCount;
        const int row = (p.miCount - 1) % page->mPerGroupItemCount;
        const TItemContent* last = page->mListViews[col]->mGetItem(row);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->mSubItems[1].mstrText, cjmx::PriceText(c->CJMXAry.back().msPrice, c->mbyPrec()));
        EXPECT_EQ(last->mSubItems[0].mstrText, cjmx::TimeText(c->CJMXAry.back().m_time, false));
        EXPECT_EQ(page->mListViews[col]->ItemCount(), row + 1);
    };
    expectLastPage(n);

    // A pushed quote brings a new trade; the last page follows it.
    demo::Market& m = server->server->market();
    m.setSecond(m.second() + 300);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return int(c->CJMXAry.size()) == n + 1; }));
    EXPECT_GT(c->CJMXAry.back().m_time, c->CJMXAry[size_t(n) - 1].m_time);
    expectLastPage(n + 1);

    // Up past the first row turns to the page before, which stays put.
    const int lastPage = page->mShowedGroupIndex;
    page->mMoveSelection(-(page->mShowedItemCount + 1));
    EXPECT_FALSE(page->mbLastShowed);
    EXPECT_EQ(page->mShowedGroupIndex, lastPage - 1);
    EXPECT_EQ(page->mShowedItemCount, page->PageSize());
    EXPECT_EQ(page->SelectedColumn(), 2);
    EXPECT_EQ(page->SelectedRow(), page->mPerGroupItemCount - 1);
    m.setSecond(m.second() + 300);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return int(c->CJMXAry.size()) == n + 2; }));
    EXPECT_EQ(page->mShowedGroupIndex, lastPage - 1);

    // Down from the last row of a full page reaches the last page again,
    // which follows new trades.
    pressKey(page, Qt::Key_Down);
    EXPECT_TRUE(page->mbLastShowed);
    EXPECT_EQ(page->SelectedColumn(), 0);
    EXPECT_EQ(page->SelectedRow(), 0);
    expectLastPage(n + 2);
}

// A security set of the demo market with more members than a window holds,
// its registry index and its members' full codes in list order.
struct BigSet {
    int index = -1;
    QStringList codes;
};
BigSet bigSet(harness::GuestTerminal& t, const demo::Market& m)
{
    BigSet out;
    const auto& sets = t.ds.mRegistry().FCommSetList;
    for (int i = 0; i < sets.size(); ++i) {
        const demo::SetDef* def = m.setById(sets[i].mcID);
        if (!def || def->members.size() < 100 || def->members.size() > 1000 || sets[i].meCommType == ctPLANK) continue;
        out.index = i;
        for (int gid : def->members) out.codes << QString::fromLatin1(m.securities()[size_t(gid)].fullCode());
        return out;
    }
    return out;
}

TEST_F(Pages, SteppingThroughTheListWrapsAndAsksTheNeighbouringWindow)
{
    TCJMXFrame* page = cjmxPage(5);
    const BigSet set = bigSet(*term, server->server->market());
    ASSERT_GE(set.index, 0);
    const int total = int(set.codes.size());
    TCommodity* last = term->comm(set.codes.last().toLatin1().constData());
    ASSERT_NE(last, nullptr);

    // Shown as the last member: a window of the rows before it arrives.
    page->mSetComm(last, set.index, uint16_t(total - 1), uint16_t(total), fidXH, stNoSort, -1);
    ASSERT_TRUE(waitFor([&] { return page->miIndex >= 0; }));
    EXPECT_EQ(page->mwTotal, total);
    EXPECT_EQ(page->mCodeList, set.codes.mid(TCommFrame::mWindowStart(total - 1), TCommFrame::kWindowRows));
    EXPECT_EQ(page->mCodeList[page->miIndex], set.codes.last());

    // Page Down past the last member: the window from 0, then its first member.
    pressKey(page, Qt::Key_PageDown);
    EXPECT_EQ(page->miIndex, -1);
    ASSERT_TRUE(waitFor([&] { return page->mCommodity != last; }));
    EXPECT_EQ(page->mstrCode, set.codes[0]);
    EXPECT_EQ(page->mwPos, 0);
    EXPECT_EQ(page->miIndex, 0);
    EXPECT_EQ(page->mCodeList, set.codes.mid(0, TCommFrame::kWindowRows));

    // Inside the window a step shows the neighbour at once.
    pressKey(page, Qt::Key_PageDown);
    EXPECT_EQ(page->mstrCode, set.codes[1]);
    EXPECT_EQ(page->mwPos, 1);
    // The wheel moves the trade selection after a click on the trades, and
    // steps through the list after a click on the panel.
    page->FClickPosition = 0;
    page->mMouseWheel(-120);
    EXPECT_EQ(page->mstrCode, set.codes[1]);
    page->FClickPosition = 1;
    page->mMouseWheel(120);   // one notch up: one security back
    EXPECT_EQ(page->mstrCode, set.codes[0]);
    page->mMouseWheel(40);    // less than a notch: nothing
    EXPECT_EQ(page->mstrCode, set.codes[0]);

    // Page Up before the first member wraps to the last.
    pressKey(page, Qt::Key_PageUp);
    ASSERT_TRUE(waitFor([&] { return page->mstrCode == set.codes.last(); }));
    EXPECT_EQ(page->mwPos, total - 1);
    EXPECT_EQ(page->mCodeList[page->miIndex], set.codes.last());
}

TEST_F(Pages, AWindowOfAListThatShrankStillShowsAMember)
{
    TCJMXFrame* page = cjmxPage(5);
    const BigSet set = bigSet(*term, server->server->market());
    ASSERT_GE(set.index, 0);
    const int total = int(set.codes.size());
    TCommodity* first = term->comm(set.codes.first().toLatin1().constData());
    page->mSetComm(first, set.index, 0, uint16_t(total), fidXH, stNoSort, -1);
    ASSERT_TRUE(waitFor([&] { return page->miIndex == 0; }));

    // Back from the first member: the page waits for a window around the
    // last position, but the list has only five members by then.
    pressKey(page, Qt::Key_PageUp);
    ASSERT_EQ(page->mwPos, total - 1);
    QList<TCommodity*> five;
    for (int i = 0; i < 5; ++i) five << term->comm(set.codes[i].toLatin1().constData());
    page->mDispPriceList(five, page->mwReqID, 5, 0, 5, -1, -1);
    EXPECT_LT(page->mwPos, 5);
    ASSERT_GE(page->miIndex, 0);
    ASSERT_LT(page->miIndex, 5);
    EXPECT_EQ(page->mCommodity, five[page->miIndex]);
    EXPECT_EQ(page->mwTotal, 5);

    // Steps longer than the list stay inside it.
    for (int step : {7, -23, 1000, -1000}) {
        page->mChangeCommodity(step);
        EXPECT_GE(page->miIndex, 0) << step;
        EXPECT_LT(page->mwPos, 5) << step;
        EXPECT_EQ(page->mCommodity, five[page->mwPos]) << step;
    }
    // The server's late answer to the request no longer counts.
    const TCommodity* shown = page->mCommodity;
    waitFor([] { return false; }, 300);
    EXPECT_EQ(page->mCommodity, shown);
    EXPECT_EQ(page->mwTotal, 5);
}

TEST_F(Pages, AWatchListGroupIsTheWholeListInItsSortOrder)
{
    TCJMXFrame* page = cjmxPage(5);
    const BigSet set = bigSet(*term, server->server->market());
    ASSERT_GE(set.index, 0);
    const QStringList members{set.codes[0], set.codes[1], set.codes[2], QStringLiteral("SZ999999")};   // the last is unknown
    TCusPlank group;
    group.miID = 4242;
    group.mstrName = QStringLiteral("测试组");
    group.miSetIndex = 9000;
    for (const QString& code : members) group.mMembers.append(TZXMember{code});
    term->ds.FZXGs().append(group);
    const int g = int(term->ds.FZXGs().size()) - 1;

    // Sorted by code, descending.
    TCommodity* c = term->comm(set.codes[1].toLatin1().constData());
    page->mSetComm(c, 9000, TCommFrame::kNoPos, 0, fidCode, stDescend, -1);
    const QStringList sorted{set.codes[2], set.codes[1], set.codes[0]};
    EXPECT_EQ(page->mCodeList, sorted);
    EXPECT_EQ(page->mwTotal, 3);
    EXPECT_EQ(page->miIndex, 1);
    EXPECT_EQ(page->mwPos, 1);

    // Steps wrap inside the group at once, also when longer than the group.
    const uint16_t req = page->mwReqID;
    pressKey(page, Qt::Key_PageDown);
    EXPECT_EQ(page->mstrCode, sorted[2]);
    pressKey(page, Qt::Key_PageDown);
    EXPECT_EQ(page->mstrCode, sorted[0]);
    page->mChangeCommodity(-7);
    EXPECT_EQ(page->mstrCode, sorted[2]);
    EXPECT_EQ(page->mwPos, 2);
    EXPECT_EQ(page->mwReqID, req);   // no window was asked

    // The group's quotes arrive: the order and the position are kept.
    page->mDispZXList(g);
    EXPECT_EQ(page->mCodeList, sorted);
    EXPECT_EQ(page->miIndex, 2);
    term->ds.FZXGs().removeAt(g);
}

// Counts the list replies that reach the page.
class CountingPage : public TCJMXFrame {
public:
    using TCJMXFrame::TCJMXFrame;
    int replies = 0;
    void mDispPriceList(const QList<TCommodity*>& l, uint16_t id, uint16_t total, uint16_t pos, uint8_t num, int set,
                        int tab) override
    {
        ++replies;
        TCJMXFrame::mDispPriceList(l, id, total, pos, num, set, tab);
    }
};

TEST_F(Pages, AListSortedByAMovingFieldLocatesTheSecurityEverySecond)
{
    CountingPage* page = cjmxPage<CountingPage>(5);
    const BigSet set = bigSet(*term, server->server->market());
    ASSERT_GE(set.index, 0);
    TCommodity* c = term->comm(set.codes[10].toLatin1().constData());
    // Sorted by the change percent, which moves with every quote; no
    // position: the page locates the security in the sorted list.
    page->mSetComm(c, set.index, TCommFrame::kNoPos, 0, fidZhangFu, stDescend, -1);
    ASSERT_TRUE(waitFor([&] { return page->miIndex >= 0; }));
    EXPECT_EQ(page->mCodeList[page->miIndex], c->mstrFullCode());
    EXPECT_EQ(page->mwTotal, set.codes.size());
    const int replies = page->replies;
    const int pos = page->mwPos;

    // The ask timer asks again; the answer puts the security back in place.
    ASSERT_TRUE(page->AskTimer()->isActive());
    ASSERT_TRUE(waitFor([&] { return page->replies > replies && page->miIndex >= 0; }, 3000));
    EXPECT_EQ(page->mCodeList[page->miIndex], c->mstrFullCode());
    EXPECT_EQ(page->mwPos, pos);   // the server's order did not move in between

    // Stopping the page stops the timer.
    page->mStopData();
    EXPECT_FALSE(page->AskTimer()->isActive());
}

}  // namespace
