// TNavHistory: 30 steps, back and forward, a new step after going back.
#include "shell/nav/NavHistory.h"

#include <gtest/gtest.h>

namespace {

// Steps told apart by their set index.
TFootPrint step(int set, TChildType t = ctKLine)
{
    // Only the type and set index are set and every other field keeps its default, so two steps
    // differ exactly when their type or set differs.
    TFootPrint fp;
    fp.meType = t;
    fp.miSetIndex = set;
    return fp;
}

// Lists the set indexes from item 0 up to mCount()-1, oldest first, so one equality checks the
// whole history and its order.
QList<int> sets(const TNavHistory& h)
{
    QList<int> out;
    for (int i = 0; i < h.mCount(); ++i) out << h.mItem(i).miSetIndex;
    return out;
}

}  // namespace

TEST(NavHistory, TheThirtyFirstStepDropsTheOldest)
{
    TNavHistory h;
    // Adding steps 0 to 30 is one more than kCapacity. Step 0 is dropped, so item 0 holds set 1
    // and the current item, at index 29, holds set 30.
    for (int i = 0; i < 31; ++i) h.mAddFootPrint(step(i));
    EXPECT_EQ(h.mCount(), TNavHistory::kCapacity);
    EXPECT_EQ(h.ItemIndex(), 29);
    EXPECT_EQ(h.mItem(0).miSetIndex, 1);
    EXPECT_EQ(h.mCurrent()->miSetIndex, 30);
}

TEST(NavHistory, BackThenForwardReturnsToTheSamePage)
{
    TNavHistory h;
    // The six-argument overload builds the footprint from the page's parts. Here the home page has
    // set -1 and no sort.
    h.mAddFootPrint(ctHomePage, nullptr, -1, fidXH, stNoSort, 0);
    h.mAddFootPrint(ctPriceList, nullptr, 2, fidZhangFu, stDescend, 0);
    h.mAddFootPrint(step(7, ctTrend));

    TFootPrint to;
    // mNav only fills `to` with the neighbour. The index changes only when mRecord is called with
    // the same direction.
    ASSERT_TRUE(h.mNav(gtBackward, to));
    EXPECT_EQ(h.ItemIndex(), 2);                 // peeking does not move
    EXPECT_EQ(to.meType, ctPriceList);
    EXPECT_EQ(to.meSortField, fidZhangFu);
    EXPECT_EQ(to.meSortType, stDescend);
    h.mRecord(gtBackward, to);
    EXPECT_EQ(h.ItemIndex(), 1);

    ASSERT_TRUE(h.mNav(gtForward, to));
    // The whole footprint is compared, so going forward hands back exactly the step that was
    // stored, not a rebuilt one.
    EXPECT_EQ(to, step(7, ctTrend));
    h.mRecord(gtForward, to);
    EXPECT_EQ(h.ItemIndex(), 2);
    EXPECT_EQ(sets(h), (QList<int>{-1, 2, 7}));
    // At the last item there is nothing ahead, so mNav reports false.
    EXPECT_FALSE(h.mNav(gtForward, to));
}

TEST(NavHistory, ANewStepAfterGoingBackDropsTheForwardSteps)
{
    TNavHistory h;
    for (int i = 0; i < 30; ++i) h.mAddFootPrint(step(i));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(h.mMoveBackward());
    // 30 steps leave the index at 29, and five moves back bring it to 24. A new normal step drops
    // items 25 to 29 and goes in at 25, so the count is 24+1+1=26.
    h.mRecord(gtNormal, step(100));
    EXPECT_EQ(h.mCount(), 26);
    EXPECT_EQ(h.ItemIndex(), 25);
    EXPECT_EQ(h.mItem(24).miSetIndex, 24);
    EXPECT_EQ(h.mCurrent()->miSetIndex, 100);
    EXPECT_FALSE(h.mMoveForward());
}

TEST(NavHistory, EndsAndUpdates)
{
    TNavHistory h;
    TFootPrint to;
    EXPECT_EQ(h.ItemIndex(), -1);
    EXPECT_EQ(h.mCurrent(), nullptr);
    EXPECT_FALSE(h.mMoveBackward());
    EXPECT_FALSE(h.mMoveForward());
    EXPECT_FALSE(h.mNav(gtBackward, to));
    // Updating needs a current item; on an empty history it adds nothing.
    h.mUpdateFootPrint(step(1));                 // nothing to update
    EXPECT_EQ(h.mCount(), 0);

    h.mAddFootPrint(step(1));
    h.mAddFootPrint(step(2));
    // mNav with gtNormal never yields a target.
    EXPECT_FALSE(h.mNav(gtNormal, to));
    // Updating overwrites the current item (set 2 becomes 9) instead of appending, so the count
    // stays 2.
    h.mUpdateFootPrint(ctF10, nullptr, 9, fidXJ, stAscend, 40);
    EXPECT_EQ(sets(h), (QList<int>{1, 9}));
    EXPECT_EQ(h.mCurrent()->mwPos, 40);
    EXPECT_TRUE(h.mMoveBackward());
    EXPECT_FALSE(h.mMoveBackward());
    // Recording a backward move at index 0 clamps the index; it does not go to -1.
    h.mRecord(gtBackward, step(0));              // at the start: stays
    EXPECT_EQ(h.ItemIndex(), 0);
    // mClear brings the history back to the same state as a new one: no items and index -1.
    h.mClear();
    EXPECT_EQ(h.mCount(), 0);
    EXPECT_EQ(h.ItemIndex(), -1);
}
