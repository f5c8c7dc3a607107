// Stepping through the list a single-security page came from: the plan a
// step makes from the list context, and the trades a page builds from
// successive quotes.
#include "model/Commodity.h"
#include "model/ExcInfo.h"
#include "shell/frames/QxBaseFrame.h"

#include <gtest/gtest.h>

namespace {

using Plan = TCommFrame::TStepPlan;

// Each case gives mPlanStep the row inside the loaded window (index), the place in the whole list
// (pos), the list length, the loaded window's row count and a step. It expects the plan kind, the
// new row (-1 while the page must wait for a window), the new place and, for plans that ask, the
// start of the window to ask. For example, the case "a step longer than the list" gives (2 + 25)
// mod 10 = 7, and "a step of many lists" gives 40 - 1001 = -961, which wraps to 39 and asks from
// 39 - 37 = 2.
TEST(ListStep, PlansStayInsideTheList)
{
    // index is -1 when the security is not in the window; window is the number of rows loaded,
    // which can exceed a shrunk total.
    struct Case {
        const char* what;
        int index, pos, total, window, step;
        Plan::Kind kind;
        int newIndex, newPos, start;
    };
    const Case cases[] = {
        // The window holds the whole list: wrap inside it.
        {"next in a whole list", 3, 3, 10, 10, 1, Plan::Show, 4, 4, 0},
        {"past the end wraps", 9, 9, 10, 10, 1, Plan::Show, 0, 0, 0},
        {"before the start wraps", 0, 0, 10, 10, -1, Plan::Show, 9, 9, 0},
        {"a step longer than the list", 2, 2, 10, 10, 25, Plan::Show, 7, 7, 0},
        {"a long step backwards", 2, 2, 10, 10, -25, Plan::Show, 7, 7, 0},
        {"a window longer than the shrunk list", 8, 8, 5, 10, 1, Plan::Show, 4, 4, 0},
        // A window of 75 of a list of 100.
        {"past the last security asks from 0", 74, 99, 100, 75, 1, Plan::AskThenShow, -1, 0, 0},
        {"before the window asks around the position", 0, 40, 100, 75, -1, Plan::AskThenShow, -1, 39, 2},
        {"inside the window", 30, 55, 100, 75, 1, Plan::Show, 31, 56, 0},
        {"nine rows from the start re-centres", 10, 40, 100, 75, -1, Plan::ShowAndAsk, 9, 39, 2},
        {"ten rows from the end re-centres", 64, 89, 100, 75, 1, Plan::ShowAndAsk, 65, 90, 53},
        {"a position beyond a shrunk list", 74, 150, 100, 75, 1, Plan::AskThenShow, -1, 51, 14},
        {"a step of many lists", 10, 40, 100, 75, -1001, Plan::AskThenShow, -1, 39, 2},
        // Nothing to do.
        {"not in the window", -1, 5, 100, 75, 1, Plan::None, -1, 0, 0},
        {"an empty list", 0, 0, 0, 0, 1, Plan::None, -1, 0, 0},
    };
    // In the re-centring cases a new row of 9 near the start or 65 near the end of a 75-row window
    // both show and ask; row 31 only shows.
    for (const Case& c : cases) {
        const Plan p = TCommFrame::mPlanStep(c.index, c.pos, c.total, c.window, c.step);
        EXPECT_EQ(p.meKind, c.kind) << c.what;
        EXPECT_EQ(p.miIndex, c.newIndex) << c.what;
        // A None plan shows nothing, so its place and window start carry no meaning and go
        // unchecked.
        if (c.kind == Plan::None) continue;
        EXPECT_EQ(p.miPos, c.newPos) << c.what;
        // Whatever the step or a stale pos beyond total, the new place must land inside the list.
        EXPECT_GE(p.miPos, 0) << c.what;
        EXPECT_LT(p.miPos, c.total) << c.what;
        // A plan that shows at once must point at a row of the loaded window.
        if (p.miIndex >= 0) {
            EXPECT_LT(p.miIndex, c.window) << c.what;
        }
        // A Show plan asks for no window, so its window start is not compared.
        if (c.kind != Plan::Show) {
            EXPECT_EQ(p.miWindowStart, c.start) << c.what;
        }
    }
}

// The values agree with pos - 37 clamped at 0: 38 gives 1, 100 gives 63, and anything up to 37
// gives 0.
TEST(ListStep, WindowStartsThirtySevenRowsBeforeThePosition)
{
    EXPECT_EQ(TCommFrame::mWindowStart(0), 0);
    EXPECT_EQ(TCommFrame::mWindowStart(36), 0);
    EXPECT_EQ(TCommFrame::mWindowStart(37), 0);
    EXPECT_EQ(TCommFrame::mWindowStart(38), 1);
    EXPECT_EQ(TCommFrame::mWindowStart(100), 63);
}

}  // namespace
