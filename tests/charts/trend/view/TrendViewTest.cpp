// The trend view: day count, periods, overlays, coordinate mode, auction,
// crosshair keys and settings on a security built here; and the view end to
// end against the demo server (one and eight days, the companion line of the
// main index, a pushed quote, a grab of the chart).
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "charts/trend/view/TrendInfoGraphics.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "shell/dialogs/QxDialogs.h"
#include "support/PageHarness.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using harness::waitFor;

// Exchange prefix used in three places: the local exchange info, the security's own prefix, and
// the demo market lookup in sec(). The tests only pass it along and never take it apart.
constexpr uint16_t kPrefixSH = 18515;

// A security with `days` days of minutes, built without a server.
struct Local {
    // The security is given this object's address. The 240-minute test sets a bit in mwMarketAttr
    // here and then re-assigns the security to the view.
    TExcInfo exc;
    // Two sessions in hhmm, 09:30 to 11:30 and 13:00 to 15:00. Each day takes 241 slots in MinAry:
    // point 0 is 09:30, point 30 is 10:00 and point 40 is 10:10, as the crosshair and hint tests
    // expect.
    TTradeTime tt{{{930, 1130}, {1300, 1500}}};
    TCommodity c;

    // Every day before the last is a full block of 241 points, and today holds todayMinutes
    // points. For example, Local(5) allocates 1205 slots and marks 4*241+100 = 1064 of them valid.
    explicit Local(int days = 1, int todayMinutes = 100, const QString& code = QStringLiteral("600000"))
    {
        exc.mwPrefix = kPrefixSH;
        // Volume and amount are set, but the 240-minute attribute is not, so the 240-minute period
        // label starts hidden.
        exc.mwMarketAttr = kMarketAttrVol | kMarketAttrAmt;
        c.setExcInfo(&exc);
        c.setTradeTime(&tt);
        c.set_mwExcPre(kPrefixSH);
        c.set_mstrCode(code);
        c.set_mstrName(QStringLiteral("浦发银行"));
        c.set_meCommType(ctSTOCK);
        c.set_mbyPrec(2);
        // Last close and new price are both 10, the centre of the sine curve, so the price line
        // crosses the middle line.
        c.set_msLastClose(10.0f);
        c.set_msNew(10.0f);
        // All slots of all days are allocated, including today's unfilled tail, so indexes up to
        // days*241-1 exist. Only the first miMinNum slots are filled.
        c.MinAry.assign(size_t(days * 241), TMinInfo{});
        // One positive, increasing date value per day, so MinTimes holds as many entries as days
        // are held.
        for (int d = 0; d < days; ++d) c.MinTimes.push_back(46000 + d);
        // Held days equal asked days, so the view can draw up to `days` days from memory without a
        // server.
        c.miTimeCount = c.miMinDays = days;
        // Valid point count: the full earlier days plus today's minutes, e.g. 1*241+100 = 341 for
        // Local(2, 100).
        c.miMinNum = (days - 1) * 241 + todayMinutes;
        for (int p = 0; p < c.miMinNum; ++p) {
            TMinInfo& m = c.MinAry[size_t(p)];
            // Price swings between 9.8 and 10.2 with a period of about 63 points. This gives the
            // price scale a nonzero range on both sides of the close.
            m.msPrice = float(10.0 + 0.2 * std::sin(p / 10.0));
            m.msAvgPrice = 10.0f;
            // Volumes cycle through 100 to 112 every 13 points, so no minute has zero volume.
            m.mcNewVol = uint32_t(100 + p % 13);
        }
    }
};

// A view of style fsNormal with the security shown, 1000 x 600.
std::unique_ptr<TTrendGraphicsFrame, void (*)(TTrendGraphicsFrame*)> makeView(TCommodity* c,
                                                                               TFrameStyle style = fsNormal)
{
    // The view comes from the frame factory and must be released with mFree. That is why the
    // unique_ptr deleter calls mFree instead of delete.
    auto* v = TQxBaseFrame::mMake<TTrendGraphicsFrame>(nullptr, style);
    // The size fixes the chart geometry that the coordinate and pixel checks depend on.
    v->resize(1000, 600);
    v->show();
    // Assigning binds the security, and mDispTrendInfo then computes the points. Drawing needs
    // both, in this order.
    v->mAssignCommodity(c);
    v->mDispTrendInfo(c);
    return {v, [](TTrendGraphicsFrame* f) { TQxBaseFrame::mFree(f); }};
}

// mMouseMove is fed global screen positions, so chart-local points are mapped through the chart
// widget.
QPoint chartGlobal(TTrendGraphicsFrame& v, QPointF p) { return v.ChartWidget()->mapToGlobal(p.toPoint()); }

// Captures message-box texts while the object lives. The sink returns true, so no box blocks. The
// destructor clears the sink outright, so two of these must not be nested.
struct Messages {
    QStringList texts;
    Messages()
    {
        qxdlg::SetMessageSink([this](const QString&, const QString& text, bool) {
            texts << text;
            return true;
        });
    }
    ~Messages() { qxdlg::SetMessageSink({}); }
};

}  // namespace

// Checks the day-count caption, Alt+digit and the inc/dec steps, the limits of 1 and 8, and
// drawing held days from memory.
TEST(TrendView, DayCountEventsAndLimits)
{
    Local l(5);
    auto v = makeView(&l.c);
    QList<int> events;
    // With a handler set, each change of day count is reported as the new count.
    v->FChangeTrendDaysEvent = [&](int d) { events << d; };
    v->mSelectDayCaption(QStringLiteral("8日"));
    EXPECT_EQ(events, QList<int>{8});
    EXPECT_EQ(v->DaysCount(), 8);
    EXPECT_EQ(v->lblSelectDay->text(), QStringLiteral("8日"));
    // Re-selecting the current caption and stepping up at 8 both raise no event, so 8 is the upper
    // bound.
    v->mSelectDayCaption(QStringLiteral("8日"));   // the same caption: nothing
    v->mIncDays();                                 // at 8: nothing
    EXPECT_EQ(events, QList<int>{8});
    v->mDecDays();
    EXPECT_EQ(events, (QList<int>{8, 7}));
    int key = Qt::Key_3;
    // Alt+3 selects three days and raises event 3.
    v->mFormKeyDown(nullptr, key, Qt::AltModifier);
    EXPECT_EQ(v->DaysCount(), 3);
    // The one-day caption gives count 1. Stepping down from there raises nothing.
    v->mSelectDayCaption(QStringLiteral("分时"));
    v->mDecDays();   // at 1: nothing
    EXPECT_EQ(events, (QList<int>{8, 7, 3, 1}));
    // A caption outside the list leaves the count unchanged.
    v->mSelectDayCaption(QStringLiteral("9日"));   // not a caption
    EXPECT_EQ(v->DaysCount(), 1);

    // Without a host the view redisplays held days from memory.
    v->FChangeTrendDaysEvent = nullptr;
    v->mSelectDayCaption(QStringLiteral("3日"));
    EXPECT_EQ(v->TDGraphics()->miDaysCount, 3);
    // Three of the five held days are shown: two full days plus today's 100 minutes, 2*241+100 =
    // 582 points.
    EXPECT_EQ(v->TDGraphics()->FPointCount, 2 * 241 + 100);
}

// Each period label raises its K-line type number. The list runs 0 to 5 and then 7 to 9, so no
// label raises 6.
TEST(TrendView, PeriodLabelsRaiseKLineTypes)
{
    const struct { const char* caption; int type; } cases[] = {
        {"1分钟", 0}, {"5分钟", 1}, {"15分钟", 2}, {"30分钟", 3}, {"60分钟", 4},
        {"240分钟", 5}, {"日线", 7}, {"周线", 8}, {"月线", 9}};
    Local l;
    auto v = makeView(&l.c);
    QList<int> types;
    v->FChangeKLineTypeEvent = [&](int t) { types << t; };
    for (const auto& k : cases) {
        types.clear();
        v->mPeriodLabelUp(QString::fromUtf8(k.caption));
        EXPECT_EQ(types, QList<int>{k.type}) << k.caption;
    }
    types.clear();
    // Captions with no mapping raise no event.
    for (const char* none : {"分时图", "季线", "年线"}) v->mPeriodLabelUp(QString::fromUtf8(none));
    EXPECT_TRUE(types.isEmpty());
    // A click on the label itself.
    QLabel* day = nullptr;
    // The day label is found by its text. The test then clicks it as a user would.
    for (QLabel* lbl : v->mPeriodLabels)
        if (lbl->text() == QStringLiteral("日线")) day = lbl;
    ASSERT_NE(day, nullptr);
    QTest::mouseClick(day, Qt::LeftButton);
    EXPECT_EQ(types, QList<int>{7});
    // "240分钟" only for a market with 240-minute bars.
    EXPECT_TRUE(v->mPeriodLabels[6]->isHidden());
    l.exc.mwMarketAttr |= kMarketAttr240Min;
    // Label visibility is decided on assignment, so the security is re-assigned after the
    // attribute changes.
    v->mAssignCommodity(&l.c);
    EXPECT_FALSE(v->mPeriodLabels[6]->isHidden());
}

TEST(TrendView, OverlaysSlotsDuplicatesAndTheFourth)
{
    // Five securities with distinct codes: the shown one, three that fill the slots, and one the
    // picker returns later.
    Local l, a(1, 100, QStringLiteral("600001")), b(1, 100, QStringLiteral("600002")),
        c(1, 100, QStringLiteral("600003")), d(1, 100, QStringLiteral("600004"));
    auto v = makeView(&l.c);
    int added = 0;
    v->FAddOverlyCommodityEvent = [&] { ++added; };
    EXPECT_TRUE(v->mAddOverly(&a.c));
    // A security already overlaid is refused and raises no event.
    EXPECT_FALSE(v->mAddOverly(&a.c));   // already in slot 1
    EXPECT_TRUE(v->mAddOverly(&b.c));
    EXPECT_TRUE(v->mAddOverly(&c.c));
    // Only successful adds raise the event: three adds, three events.
    EXPECT_EQ(added, 3);
    EXPECT_TRUE(v->mbOverlying);
    // Slots fill in order, so the third add lands at index 2.
    EXPECT_EQ(v->mOverlyCommodities[2], &c.c);

    // A fourth: the hint, no picker.
    Messages msgs;
    int picked = 0;
    // A copy of the current services with only the picker replaced. The scope object installs it
    // and restores the previous services when it ends.
    TShellServices s = TShellServices::Get();
    s.mPickSecurity = [&](QWidget*, const QString& caption) {
        ++picked;
        EXPECT_EQ(caption, QStringLiteral("指数叠加"));
        return &d.c;
    };
    TShellServicesScope services(s);
    int key = Qt::Key_O;
    // Ctrl+O with all three slots full shows the hint and never reaches the picker.
    v->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_EQ(msgs.texts, QStringList{QStringLiteral("目前已有三个商品叠加，请删除一个后再叠加！")});
    EXPECT_EQ(picked, 0);

    // Ctrl+G empties the slots; the picker then fills slot 1.
    key = Qt::Key_G;
    // Ctrl+G clears every slot and switches overlaying off.
    v->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_FALSE(v->mbOverlying);
    EXPECT_EQ(v->mOverlyCommodities, (std::array<TCommodity*, 3>{}));
    // The picker is asked with the overlay caption, and its security goes into the first free
    // slot, index 0.
    v->mDoAddOverly();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(v->mOverlyCommodities[0], &d.c);
}

TEST(TrendView, CoordinateModeAndAuctionSwitch)
{
    Local l;
    // The limit is set to 11, one price unit above the close of 10.
    l.c.set_msAdvStop(11.0f);
    auto v = makeView(&l.c);
    TTrendGraphics& t = *v->TDGraphics();
    const double normalUnit = t.msUnit;
    v->mSetCoordProperty(cordLimit);
    EXPECT_EQ(t.mCoordProperty, cordLimit);
    // In limit mode, the gap of 1.0 between limit and close spans mHalf() pixels, giving a unit of
    // 1.0/mHalf().
    EXPECT_NEAR(t.msUnit, 1.0 / t.mHalf(), 1e-6);   // the limit on the top line
    v->mSetCoordProperty(cordPrice);
    // Switching back restores the exact earlier unit, so the scale is recomputed from scratch
    // rather than adjusted.
    EXPECT_DOUBLE_EQ(t.msUnit, normalUnit);

    // The auction column needs one day, an auction and the switch.
    v->SetHasAuction(true, {915, 925});
    EXPECT_FALSE(v->CanShowAuction());
    const double before = t.msMinWidth;
    v->mToggleAuction();
    EXPECT_TRUE(v->CanShowAuction());
    // Counting 09:15 through 09:25 inclusive gives 11 auction slots. These share the chart width
    // with the minutes, so each minute gets narrower.
    EXPECT_LT(t.msMinWidth, before);   // 11 more slots share the width
    EXPECT_TRUE(t.mShowsAuction());
    // A pointer inside the auction column shows no crosshair.
    const QPoint inAuction = chartGlobal(*v, QPointF(t.mCenterTrendRect.left() + 3, t.mCenterTrendRect.center().y()));
    v->mMouseMove(inAuction);
    EXPECT_TRUE(v->PnlLeft->isHidden());
    EXPECT_FALSE(v->TagVisible());
    // A second day turns the auction column off even though the switch stays on.
    v->mSelectDayCaption(QStringLiteral("2日"));
    EXPECT_FALSE(v->CanShowAuction());
}

TEST(TrendView, CrosshairFollowsPointerAndKeys)
{
    Local l(2, 100);
    auto v = makeView(&l.c);
    // The day count is set and the trend redisplayed, so both days' points exist before pointer
    // positions are computed.
    v->SetDaysCount(2);
    v->mDispTrendInfo(&l.c);
    TTrendGraphics& t = *v->TDGraphics();
    // The pointer over minute 30 of today.
    const int today = 241;
    const QPointF at(t.mXOfPoint(today + 30), t.mMiddleY() - 20);
    v->mMouseMove(chartGlobal(*v, at));
    EXPECT_TRUE(v->TagVisible());
    EXPECT_EQ(v->miMinIndex, today + 30);
    // Point 30 of a day is 09:30 plus 30 minutes.
    EXPECT_EQ(v->pnlBottom->text(), QStringLiteral("10:00"));
    EXPECT_FALSE(v->PnlLeft->isHidden());
    EXPECT_FALSE(v->PanelRight->isHidden());
    // The label's price is derived from the height above the middle line: half the rect height
    // minus the pointer's distance from the rect top.
    const double price = t.mGetPriceFromHeiht(t.mCenterTrendRect.height() / 2.0 - (at.y() - t.mCenterTrendRect.top()));
    EXPECT_EQ(v->PnlLeft->text(), QString::number(price, 'f', 2));
    EXPECT_TRUE(v->shpV->isHidden());   // lines only after a double click or a key
    // Right of the data: the last minute.
    v->mMouseMove(chartGlobal(*v, QPointF(t.mCenterTrendRect.right() - 2, t.mMiddleY())));
    EXPECT_EQ(v->miMinIndex, today + 99);
    // Over the volume area: a volume and no percent.
    v->mMouseMove(chartGlobal(*v, QPointF(t.mXOfPoint(20), t.mCenterVolRect.center().y())));
    EXPECT_TRUE(v->PanelRight->isHidden());
    EXPECT_FALSE(v->PnlLeft->isHidden());
    // Outside both: hidden again.
    v->mMouseMove(chartGlobal(*v, QPointF(5, 5)));
    EXPECT_TRUE(v->PnlLeft->isHidden());
    EXPECT_FALSE(v->TagVisible());

    // Keys: End, Right wraps to the first shown minute, Left wraps back.
    int key = Qt::Key_End;
    // End jumps to the last point, turns the crosshair lines on, and shows the info panel with
    // that minute's price.
    v->mFormKeyDown(nullptr, key, {});
    EXPECT_EQ(v->miMinIndex, today + 99);
    EXPECT_TRUE(v->ShowLines());
    EXPECT_FALSE(v->shpV->isHidden());
    EXPECT_FALSE(v->pnlStkInfo->isHidden());
    EXPECT_EQ(v->PnlLeft->text(), QString::number(l.c.MinAry[size_t(today + 99)].msPrice, 'f', 2));
    key = Qt::Key_Right;
    // Right from the last point wraps to point 0, the first shown minute, because both days are
    // shown.
    v->mFormKeyDown(nullptr, key, {});
    EXPECT_EQ(v->miMinIndex, 0);
    key = Qt::Key_Left;
    v->mFormKeyDown(nullptr, key, {});
    EXPECT_EQ(v->miMinIndex, today + 99);
    key = Qt::Key_Home;
    v->mFormKeyDown(nullptr, key, {});
    EXPECT_EQ(v->miMinIndex, 0);
    // The graphics object follows the frame's index, so the volume strip marks the same minute.
    EXPECT_EQ(t.miMinIndex, 0);   // the volume strip shows that minute
    // The panel rows of that minute.
    TQxStkTrendInfoGraphic info;
    info.AssignCommodity(&l.c);
    info.FTrendGph = &t;
    info.miIndex = 0;
    const auto rows = info.Rows();
    ASSERT_GE(rows.size(), 8);
    EXPECT_EQ(rows[0], qMakePair(QStringLiteral("时间"), QStringLiteral("09:30")));
    EXPECT_EQ(rows[1].second, QString::number(l.c.MinAry[0].msPrice, 'f', 2));
    // An index past the data gives "--" as the price, not a value read out of range.
    info.miIndex = 5000;   // past the data
    EXPECT_EQ(info.Rows()[1].second, QStringLiteral("--"));

    key = Qt::Key_Escape;
    v->mFormKeyDown(nullptr, key, {});
    EXPECT_FALSE(v->ShowLines());
    EXPECT_TRUE(v->shpV->isHidden());
    // Escape resets the graphics index to -1, so no minute stays marked.
    EXPECT_EQ(t.miMinIndex, -1);
}

// A last close of 0, a security without limits and a flat day: every label
// the pointer and the keys fill stays a number.
TEST(TrendView, LabelsStayFiniteForDegenerateSecurities)
{
    // Covers a zero last close, a flat day, and a day with no minutes and a zero close.
    const struct { const char* name; float close; bool flat; int minutes; } cases[] = {
        {"last close 0", 0.0f, false, 100}, {"flat day", 10.0f, true, 100}, {"no minutes, no limits", 0.0f, true, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Local l(1, k.minutes);
        l.c.set_msLastClose(k.close);
        if (k.flat)
            for (TMinInfo& m : l.c.MinAry) m.msPrice = m.msAvgPrice = k.minutes ? 10.0f : 0.0f;
        auto v = makeView(&l.c);
        TTrendGraphics& t = *v->TDGraphics();
        // Unit, scale and minute width must stay finite even when the price range is zero.
        EXPECT_TRUE(std::isfinite(t.msUnit) && std::isfinite(t.msScale) && std::isfinite(t.msMinWidth));
        // Offsets above, on and below the middle line test each branch of the price-from-height
        // math.
        for (double dy : {-100.0, -3.0, 0.0, 40.0}) {
            v->mMouseMove(chartGlobal(*v, QPointF(t.mXOfPoint(20), t.mMiddleY() + dy)));
            for (QLabel* lbl : {v->PnlLeft, v->PanelRight, v->pnlBottom}) {
                EXPECT_FALSE(lbl->text().contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << lbl->text().toStdString();
                EXPECT_FALSE(lbl->text().contains(QStringLiteral("inf"), Qt::CaseInsensitive)) << lbl->text().toStdString();
            }
        }
        int key = Qt::Key_End;
        v->mFormKeyDown(nullptr, key, {});
        // End turns the lines on only when at least one minute exists.
        EXPECT_EQ(v->ShowLines(), k.minutes > 0);
        for (QLabel* lbl : {v->PnlLeft, v->PanelRight})
            EXPECT_FALSE(lbl->text().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }
}

TEST(TrendView, FloatingHintOverThePriceLine)
{
    Local l;
    auto v = makeView(&l.c);
    TTrendGraphics& t = *v->TDGraphics();
    // FPricePoint is stored relative to the trend rect, so its top-left is added to get a chart
    // point.
    const QPointF on = t.FPricePoint[40] + t.mCenterTrendRect.topLeft();
    v->mMouseMove(chartGlobal(*v, on));
    // Hovering on the line starts a timer, and the hint appears only when it fires, hence the wait
    // of up to 3 s.
    EXPECT_TRUE(v->TimerHint->isActive());
    ASSERT_TRUE(waitFor([] { return TTrendGraphicsFrame::FloatingHint() != nullptr; }, 3000));
    auto* hint = TMouseFloatFrm::Existing();
    EXPECT_EQ(hint->Title(), QStringLiteral("浦发银行"));
    // Point 40 is 10:10, and the price is that minute's, rounded to 2 places.
    EXPECT_EQ(hint->Lines(), (QStringList{QStringLiteral("时间：10:10"),
                                          QStringLiteral("价格：") + QString::number(l.c.MinAry[40].msPrice, 'f', 2)}));
    EXPECT_EQ(hint->height(), 2 * 19 + 82);
    EXPECT_EQ(hint->width(), 127);
    // Stopping data also destroys the floating hint.
    v->mStopData();
    EXPECT_EQ(TTrendGraphicsFrame::FloatingHint(), nullptr);
}

TEST(TrendView, HistoryStyleShowsOneDayWithoutControls)
{
    // A full day of 241 points.
    Local l(1, 241);
    // History style builds no top control panel and shows exactly one day.
    auto* v = TQxBaseFrame::mMake<TTrendGraphicsFrame>(nullptr, fsHistory);
    v->resize(500, 260);
    v->mShowHistoryDay(&l.c);
    EXPECT_EQ(v->pnlTop, nullptr);
    EXPECT_EQ(v->DaysCount(), 1);
    EXPECT_EQ(v->TDGraphics()->mOwerFrameStyle, fsHistory);
    EXPECT_EQ(v->TDGraphics()->miHorTrendLineCount, 3);
    EXPECT_EQ(v->TDGraphics()->FPointCount, 241);
    // Keys and pointer do nothing in this style.
    int key = Qt::Key_End;
    v->mFormKeyDown(nullptr, key, {});
    // Keys do nothing in this style, so End leaves the lines off.
    EXPECT_FALSE(v->ShowLines());
    TQxBaseFrame::mFree(v);
}

// --- end to end -------------------------------------------------------------------------

class TrendViewEndToEnd : public harness::PageSuite {
protected:
    static void SetUpTestSuite()
    {
        PageSuite::SetUpTestSuite();
        ASSERT_NE(term, nullptr);
        ASSERT_TRUE(term->useShippedCustomXml());
    }
    // Each test starts with the market clock at 10:31:00, i.e. 10*3600+31*60 = 37860 seconds.
    void SetUp() override { server->server->market().setSecond(10 * 3600 + 31 * 60); }

    // Shows the security in a view for `days` days and waits for its trend.
    std::unique_ptr<TTrendGraphicsFrame, void (*)(TTrendGraphicsFrame*)> open(const char* code, int days)
    {
        TCommodity* c = term->comm(code);
        EXPECT_NE(c, nullptr);
        auto v = makeView(c);
        term->show(v.get());
        // The day count is set before assigning and asking, so the request covers all the days.
        v->SetDaysCount(uint8_t(days));
        v->mAssignCommodity(c);
        v->mAskTrendData();
        // Waits until all days are held, no minute request is outstanding, and points are drawn.
        EXPECT_TRUE(waitFor([&] {
            return c->miTimeCount >= days && c->miMinAskCount == 0 && v->TDGraphics()->FPointCount > 0;
        }, 15000)) << code << " " << days;
        return v;
    }
    const demo::Security& sec(const char* code)
    {
        const QByteArray full(code);
        // Drops the two-letter prefix of the full code and looks it up under kPrefixSH. The result
        // is dereferenced unchecked, so the code must exist in the market.
        return *server->server->market().find(kPrefixSH, full.mid(2));
    }
};

TEST_F(TrendViewEndToEnd, StockAndMainIndexForOneAndEightDays)
{
    for (const char* code : {"SH600000", "SH000001"}) {
        for (int days : {1, 8}) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(days));
            auto v = open(code, days);
            TCommodity* c = term->comm(code);
            TTrendGraphics& t = *v->TDGraphics();
            uint32_t first = 0;
            // The server's own minute records for today, the reference for the count and the last
            // price.
            const std::vector<TMIN_RECORD> today = server->server->market().trend(sec(code).gid, 0, &first);
            ASSERT_FALSE(today.empty());
            // Today's minutes as the server has them; every shown day drawn.
            const int todayCount = c->miMinNum - (c->miTimeCount - 1) * 241;
            EXPECT_EQ(todayCount, int(today.size()));
            EXPECT_EQ(t.FPointCount, c->miMinNum - t.mStartPoint());
            // The start point skips held days that are not shown, e.g. 8 held and 1 shown gives
            // 7*241.
            EXPECT_EQ(t.mStartPoint(), (c->miTimeCount - days) * 241);
            // Ten time marks per shown day.
            EXPECT_EQ(int(t.mTimeMarks.size()), days * 10);
            // Server prices are integers scaled by 10^prec, e.g. 1052 with precision 2 is 10.52.
            const double lastPrice = today.back().m_price / std::pow(10.0, c->mbyPrec());
            EXPECT_FLOAT_EQ(c->MinAry[size_t(c->miMinNum - 1)].msPrice, float(lastPrice));
            // The last point sits at its minute's x.
            EXPECT_NEAR(t.FPricePoint.back().x() + t.mCenterTrendRect.left(), t.mXOfPoint(c->miMinNum - 1), 1e-6);
            if (QByteArray(code) == "SH000001") {
                // The companion line: the leading values, not the prices. Its
                // answer follows the notification; the host's next redraw shows it.
                ASSERT_TRUE(waitFor([&] { return c->MinAry[size_t(c->miMinNum - 1)].msAvgPrice > 0; }, 5000));
                v->mDispTrendInfo(c);
                int differ = 0;
                for (int p = t.mStartPoint(); p < c->miMinNum; ++p) {
                    EXPECT_GT(c->MinAry[size_t(p)].msAvgPrice, 0.0f);
                    differ += c->MinAry[size_t(p)].msAvgPrice != c->MinAry[size_t(p)].msPrice;
                }
                // More than half of the points must differ from the price, so the line is not a
                // copy of it.
                EXPECT_GT(differ, t.FPointCount / 2);
                EXPECT_NE(t.FAvgPricePoint.back(), t.FPricePoint.back());
            }
        }
    }
}

TEST_F(TrendViewEndToEnd, PushedQuoteMovesTheLastMinute)
{
    auto v = open("SH600000", 1);
    TCommodity* c = term->comm("SH600000");
    TTrendGraphics& t = *v->TDGraphics();
    const int before = c->miMinNum;
    const int today = (c->miTimeCount - 1) * 241;
    const double xBefore = t.FPricePoint.back().x();
    int redraws = 0;
    QObject::connect(v.get(), &TTrendGraphicsFrame::trendRedrawn, [&] { ++redraws; });
    // 10:35:20 is 38120 seconds, past the 10:31 start.
    server->server->market().setSecond(10 * 3600 + 35 * 60 + 20);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return c->miMinNum > before && redraws > 0; }, 10000));
    // 10:35:20 lies in the minute ending 10:36: point 66.
    EXPECT_EQ(c->miMinNum, today + 67);
    EXPECT_FLOAT_EQ(c->MinAry[size_t(today + 66)].msPrice, c->msNew());
    // The minute before the pushed one was never traded, so its volume is 0.
    EXPECT_EQ(c->MinAry[size_t(today + 65)].mcNewVol, 0u);   // a skipped minute repeats the last one
    // One day is shown from point 0, so all 67 points are drawn.
    EXPECT_EQ(t.FPointCount, 67);
    EXPECT_GT(t.FPricePoint.back().x(), xBefore);
    EXPECT_NEAR(t.FPricePoint.back().x() + t.mCenterTrendRect.left(), t.mXOfPoint(today + 66), 1e-6);
}

TEST_F(TrendViewEndToEnd, GrabShowsLastCloseOnTheMiddleLineAndOverlayColours)
{
    auto v = open("SH600000", 1);
    TCommodity* c = term->comm("SH600000");
    int asked = 0;
    QStringList codes;
    // Takes the first three type-1 Shanghai securities other than the page's own.
    for (const demo::Security& s : server->server->market().securities())
        if (s.exc == demo::kExcSH && s.type == 1 && s.fullCode() != "SH600000" && codes.size() < 3)
            codes << QString::fromLatin1(s.fullCode());
    ASSERT_EQ(codes.size(), 3);
    v->FAddOverlyCommodityEvent = [&] { ++asked; };
    for (const QString& code : codes) EXPECT_TRUE(v->mAddOverly(term->comm(code.toLatin1().constData())));
    EXPECT_EQ(asked, 3);
    v->mAskTrendData();   // as the host does: quotes of all four, the trend again
    // All three overlays and the main security must have their minutes, with no requests
    // outstanding.
    ASSERT_TRUE(waitFor([&] {
        for (TCommodity* o : v->mOverlyCommodities)
            if (!o || o->miMinAskCount != 0 || o->miMinNum == 0) return false;
        return c->miMinAskCount == 0;
    }, 15000));
    v->mDispTrendInfo(c);
    TTrendGraphics& t = *v->TDGraphics();
    // The middle line carries the last close.
    EXPECT_NEAR(t.mGetPriceFromHeiht(0), c->msLastClose(), 1e-6);
    EXPECT_DOUBLE_EQ(t.mCalcPriceHeight(c, c->msLastClose()), 0.0);
    const QImage img = v->ChartWidget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), t.mBitmap.size());
    // The middle row and the row above it are both checked, which allows for rounding of the
    // line's y.
    const int midY = int(std::floor(t.mMiddleY()));
    int middle = 0;
    QHash<QRgb, int> seen;
    const QRect r = t.mCenterTrendRect;
    for (int x = r.left() + 2; x < r.right() - 1; ++x) {
        // 0xFF262626 is the colour the middle line is expected to have.
        middle += img.pixel(x, midY) == 0xFF262626u || img.pixel(x, midY - 1) == 0xFF262626u;
        for (int y = r.top() + 1; y < r.bottom(); ++y) ++seen[img.pixel(x, y)];
    }
    EXPECT_GT(middle, (r.width() - 4) / 2);   // the solid middle line, where no line crosses it
    // The price axis label of the middle line is the last close.
    for (QRgb colour : TTrendGraphics::kOverlayColors) EXPECT_GT(seen.value(colour), 20) << std::hex << colour;
    EXPECT_GT(seen.value(0xFFC5C5C5u), 20);   // the price line
}

TEST_F(TrendViewEndToEnd, SettingsLoadAndSaveWhole)
{
    TConfigDocs& docs = term->ds.mDocs();
    // Four days and coordinate value 1 are written before a view exists, so construction reads
    // them.
    TZSSettings zs = docs.mReadZSSettings().value();
    zs.miDays = 4;
    zs.miCoordProperty = 1;
    docs.mWriteZSSettings(zs);
    TCommodity* o = term->comm("SH000001");
    TOverlySettings ov;
    ov.isOverly = true;
    // Slot 0 is enabled and names the index by exchange and id.
    ov.maSlots[0] = {true, o->miExc(), o->mwID()};
    docs.mWriteOverlySettings(ov);
    {
        Messages msgs;
        auto* v = TQxBaseFrame::mMake<TTrendGraphicsFrame>(nullptr, fsNormal);
        EXPECT_TRUE(msgs.texts.isEmpty());
        EXPECT_EQ(v->DaysCount(), 4);
        EXPECT_EQ(v->lblSelectDay->text(), QStringLiteral("4日"));
        // A stored coordinate value of 1 loads as cordOcc.
        EXPECT_EQ(v->mCoordProperty, cordOcc);
        EXPECT_TRUE(v->mbAuction);
        EXPECT_TRUE(v->mbOverlying);
        EXPECT_EQ(v->mOverlyCommodities[0], o);
        v->mDeleteOverly();
        v->mSetCoordProperty(cordLimit);
        v->SetDaysCount(2);
        // Removing the overlay, setting limit mode and two days are written back when the view is
        // freed.
        TQxBaseFrame::mFree(v);   // writes the settings
    }
    EXPECT_EQ(docs.mReadZSSettings()->miDays, 2);
    // cordLimit is stored as 2, in memory and in custom.xml.
    EXPECT_EQ(docs.mReadZSSettings()->miCoordProperty, 2);
    EXPECT_EQ(docs.mReadOverlySettings(), TOverlySettings{});
    QFile saved(term->dir.filePath(QStringLiteral("custom.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("CoordProperty=\"2\""));

    // Without "Overly": the message once, overlays off, the rest loaded.
    docs.mCustomXML.documentElement().removeChild(docs.mCustomXML.documentElement().firstChildElement("Overly"));
    Messages msgs;
    auto* v = TQxBaseFrame::mMake<TTrendGraphicsFrame>(nullptr, fsNormal);
    // The damage message appears exactly once. Days still load from the other elements.
    EXPECT_EQ(msgs.texts, QStringList{QStringLiteral("配置文件损坏！")});
    EXPECT_FALSE(v->mbOverlying);
    EXPECT_EQ(v->DaysCount(), 2);
    TQxBaseFrame::mFree(v);
    // The shipped settings are restored for the tests that follow.
    ASSERT_TRUE(term->useShippedCustomXml());
}
