// Period codes and the K-line request plan: what is asked for which state of
// the bars, and what the view does with each answer kind.
#include "model/KLinePeriod.h"
#include "charts/kline/KLineRequestPlan.h"

#include <gtest/gtest.h>

using namespace kline;

TEST(KLinePeriod, CodesCaptionsTagsAndNavigation)
{
    struct Row {
        int code;
        const char* caption;
        int tag;
    };
    const Row rows[] = {{0, "1分钟", 1},     {1, "5分钟", 5},   {2, "15分钟", 15}, {3, "30分钟", 30},
                        {4, "60分钟", 60},   {5, "240分钟", 240}, {7, "日线", 100},  {8, "周线", 200},
                        {9, "月线", 300}};
    for (const Row& r : rows) {
        EXPECT_EQ(periodCaption(r.code), QString::fromUtf8(r.caption));
        EXPECT_EQ(periodMenuTag(r.code), r.tag);
        EXPECT_EQ(periodFromMenuTag(r.tag), r.code);
        EXPECT_EQ(isIntradayPeriod(r.code), r.code < 7);
    }
    EXPECT_TRUE(periodCaption(6).isEmpty());
    EXPECT_FALSE(isValidPeriod(6));
    EXPECT_EQ(periodFromMenuTag(7), -1);
    const int nav[][2] = {{0, 0}, {5, 5}, {6, 7}, {7, 8}, {8, 9}, {9, 0}, {-1, 0}};
    for (const auto& n : nav) EXPECT_EQ(periodFromNavIndex(n[0]), n[1]) << n[0];
    // 240 minutes without such bars shows day bars.
    EXPECT_EQ(effectivePeriod(kPeriod240Min, false), kPeriodDay);
    EXPECT_EQ(effectivePeriod(kPeriod240Min, true), kPeriod240Min);
    EXPECT_EQ(effectivePeriod(kPeriod60Min, false), kPeriod60Min);
}

TEST(KLinePlan, AnchorIsMarketClockSecondsLessEightHours)
{
    // 2024-01-02 09:30 China time = 2024-01-02 01:30 UTC = 1704159000.
    EXPECT_EQ(anchorOf(45293 + 9.5 / 24), 1704159000);
    EXPECT_EQ(anchorOf(25569), -28800);
}

namespace {

TKLineSeriesState state(const char* code, int bars, bool complete = false)
{
    TKLineSeriesState s;
    s.code = code;
    s.bars = bars;
    s.firstTime = 45000;
    s.lastTime = 45000 + bars;
    s.complete = complete;
    return s;
}

}  // namespace

TEST(KLinePlan, OpenSecurity)
{
    // No bars: the newest screenful is asked; a stock asks its mines too.
    TKLineSeriesState main = state("SH600000", 0);
    main.isStock = true;
    TKLinePlan p = planOpen(main, {state("SZ000001", 0), state("SH000001", 50)}, kPeriodDay, 120, false);
    EXPECT_TRUE(p.askMines);
    EXPECT_FALSE(p.showNow);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SZ000001", kPeriodDay, krtOverly, -120, kAnchorNewest}));
    EXPECT_EQ(p.requests[1], (TKLineRequest{"SH600000", kPeriodDay, krtCmdtChange, -120, kAnchorNewest}));

    // Bars held on an intraday period: shown at once and brought up to date.
    main = state("SH600000", 300);
    p = planOpen(main, {state("SH000001", 50)}, kPeriod5Min, 120, true);
    EXPECT_FALSE(p.askMines);
    EXPECT_TRUE(p.showNow);
    EXPECT_EQ(p.showKind, krtTypeChange);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SH000001", kPeriod5Min, krtOverly, kAskAllAfter, anchorOf(45050)}));
    EXPECT_EQ(p.requests[1], (TKLineRequest{"SH600000", kPeriod5Min, krtTypeChange, kAskAllAfter, anchorOf(45300)}));

    // Day bars held: shown, nothing asked. Initial data: shown, nothing asked.
    p = planOpen(main, {}, kPeriodDay, 120, false);
    EXPECT_TRUE(p.showNow);
    EXPECT_TRUE(p.requests.isEmpty());
    main = state("SH600000", 0);
    main.initial = true;
    p = planOpen(main, {}, kPeriodDay, 120, false);
    EXPECT_TRUE(p.showNow);
    EXPECT_TRUE(p.requests.isEmpty());
}

TEST(KLinePlan, OverlayAdded)
{
    const TKLineSeriesState main = state("SH600000", 300);
    // The main security itself: nothing.
    EXPECT_TRUE(planOverlayAdded(main, main, kPeriodDay).requests.isEmpty());
    // Enough bars or complete: shown.
    TKLinePlan p = planOverlayAdded(main, state("SZ000001", 300), kPeriodDay);
    EXPECT_EQ(p.showOverlays, QList<QString>{"SZ000001"});
    EXPECT_TRUE(p.requests.isEmpty());
    p = planOverlayAdded(main, state("SZ000001", 10, true), kPeriodDay);
    EXPECT_EQ(p.showOverlays.size(), 1);
    // Fewer bars: the missing ones before its first bar.
    p = planOverlayAdded(main, state("SZ000001", 100), kPeriodDay);
    ASSERT_EQ(p.requests.size(), 1);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SZ000001", kPeriodDay, krtOverly, -200, anchorOf(45000)}));
    // None: as many as the main security holds, newest; intraday also the update.
    p = planOverlayAdded(main, state("SZ000001", 0), kPeriodDay);
    ASSERT_EQ(p.requests.size(), 1);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SZ000001", kPeriodDay, krtOverly, -300, kAnchorNewest}));
    p = planOverlayAdded(main, state("SZ000001", 100), kPeriod1Min);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[1], (TKLineRequest{"SZ000001", kPeriod1Min, krtOverly, kAskAllAfter, anchorOf(45100)}));
}

TEST(KLinePlan, ComparisonBlocksAskTheMissingOlderBars)
{
    const TKLineSeriesState main = state("SH600000", 300);
    // Enough bars, or no older ones exist: nothing to ask.
    EXPECT_FALSE(blockNeedsBars(main, state("SH000001", 300)));
    EXPECT_FALSE(blockNeedsBars(main, state("SH000001", 40, true)));
    // Fewer bars: the missing ones before its oldest bar (not before the
    // newest, which are held already and would never fill).
    const TKLineSeriesState idx = state("SH000001", 100);
    ASSERT_TRUE(blockNeedsBars(main, idx));
    EXPECT_EQ(planBlock(main, idx, kPeriodDay), (TKLineRequest{"SH000001", kPeriodDay, krtBlock, -200, anchorOf(45000)}));
    // None: the security's bar count before the newest.
    EXPECT_EQ(planBlock(main, state("B$BK1001", 0), kPeriod5Min),
              (TKLineRequest{"B$BK1001", kPeriod5Min, krtBlock, -300, kAnchorNewest}));
}

TEST(KLinePlan, ScrollAndZoom)
{
    const TKLineSeriesState main = state("SH600000", 300);
    const QList<TKLineSeriesState> ovs{state("SZ000001", 200), state("SZ399001", 200, true)};
    EXPECT_TRUE(planScroll(main, ovs, kPeriodDay, 30).requests.isEmpty());
    TKLinePlan p = planScroll(main, ovs, kPeriodDay, 29);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SH600000", kPeriodDay, krtMove, -255, anchorOf(45000)}));
    EXPECT_EQ(p.requests[1], (TKLineRequest{"SZ000001", kPeriodDay, krtOverly, -255, anchorOf(45000)}));
    // No older bars exist: nothing.
    EXPECT_TRUE(planScroll(state("SH600000", 300, true), ovs, kPeriodDay, 0).requests.isEmpty());

    EXPECT_TRUE(planZoom(main, ovs, kPeriodDay, 300).requests.isEmpty());
    p = planZoom(main, ovs, kPeriodDay, 400);
    ASSERT_EQ(p.requests.size(), 2);
    EXPECT_EQ(p.requests[0], (TKLineRequest{"SH600000", kPeriodDay, krtZoom, -100, anchorOf(45000)}));
    EXPECT_EQ(p.requests[1], (TKLineRequest{"SZ000001", kPeriodDay, krtOverly, -200, anchorOf(45000)}));
}

TEST(KLinePlan, AnswerKinds)
{
    TKLineViewState s;
    s.bars = 555;
    s.barsBefore = 300;
    s.firstDrawn = 10;
    s.visibleBars = 120;

    TKLineAnswerAction a = onAnswer(krtMove, s);
    EXPECT_EQ(a.firstDrawn, 265);                 // the same bars stay in view
    EXPECT_TRUE(a.redraw);
    a = onAnswer(krtZoom, s);
    EXPECT_EQ(a.firstDrawn, 435);
    s.crosshair = true;
    a = onAnswer(krtDynaAdd, s);
    EXPECT_EQ(a.firstDrawn, 435);
    EXPECT_TRUE(a.refreshCrosshair);
    a = onAnswer(krtDynaOver, s);
    EXPECT_EQ(a.firstDrawn, 10);
    EXPECT_TRUE(a.redraw);
    EXPECT_FALSE(a.refreshCrosshair);
    for (TKLineReqTpye k : {krtCmdtChange, krtTypeChange}) {
        a = onAnswer(k, s);
        EXPECT_EQ(a.firstDrawn, 435);
        EXPECT_TRUE(a.redraw);
    }
    s.overlayJustAdded = true;
    a = onAnswer(krtOverly, s);
    EXPECT_TRUE(a.refreshOverlays);
    EXPECT_FALSE(a.redraw);

    // Fewer bars than fit: everything drawn from 0.
    s.bars = 50;
    EXPECT_EQ(onAnswer(krtZoom, s).firstDrawn, 0);
}
