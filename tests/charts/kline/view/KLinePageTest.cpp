// The K-line page end to end against the demo server, and the indicator
// button bar alone.
#include "charts/kline/ExRights.h"
#include "charts/kline/draw/forms/DrawToolForm.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/ASButtonsControl.h"
#include "charts/kline/view/ASFrame.h"
#include "charts/kline/view/InterStatisticsForm.h"
#include "charts/kline/view/KLineGraphicsFrame.h"
#include "charts/kline/view/KLineViewParts.h"
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "panels/info/StockInfoFrame.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "protocol/WireCodec.h"
#include "support/PageHarness.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using harness::waitFor;

namespace {

// --- the button bar -------------------------------------------------------------------

TEST(ASButtons, PackingStatesAndClickRule)
{
    // The bar stands alone with no parent, so only the test drives its layout and its click
    // callback.
    TASButtonsControl bar;
    // A height of 20 matches the 20-pixel button height expected in the first geometry check
    // below.
    bar.resize(800, 20);
    QStringList clicked;
    // Records the indicator name (the second argument of mAddButton) of each button that fires, so
    // the test can see which clicks got through and in what order.
    bar.OnButtonClick = [&](TASButton* b) { clicked << b->IndName(); };
    // The fourth argument marks a button as selected from the start; MACD is the only one added
    // that way, which the click-by-name check below relies on.
    bar.mAddButton(QStringLiteral("恢复默认"), QStringLiteral("恢复默认"), -1, false);
    bar.mAddButton(QStringLiteral("成交量"), QStringLiteral("VOL"), 0, false);
    bar.mAddButton(QStringLiteral("MACD"), QStringLiteral("MACD"), 1, true);
    bar.mAddButton(QStringLiteral("KDJ"), QStringLiteral("KDJ"), 2, false);
    // Looks a button up by indicator name and returns its rectangle; for the three buttons named
    // here the caption and the indicator name are the same text.
    auto x = [&](const char* n) { return bar.mButton(QString::fromUtf8(n))->geometry(); };
    // The first slot starts one pixel in and one pixel up, and each button is 60 by 20.
    EXPECT_EQ(x("恢复默认"), QRect(1, -1, 60, 20));
    // Each slot takes 61 pixels, the width plus a one-pixel gap, so the fourth button starts at 1
    // + 61 * 3 = 184.
    EXPECT_EQ(x("KDJ").x(), 1 + 61 * 3);

    // Hiding a button packs the visible ones; showing it puts it back.
    bar.mDisVisibleButton(QStringLiteral("VOL"));
    // With VOL hidden, MACD moves into the second slot at 1 + 61 = 62 and KDJ into the third at
    // 123.
    EXPECT_EQ(x("MACD").x(), 1 + 61);
    EXPECT_EQ(x("KDJ").x(), 1 + 61 * 2);
    bar.mVisibleButton(QStringLiteral("VOL"));
    // Showing VOL again returns KDJ to the fourth slot at 184.
    EXPECT_EQ(x("KDJ").x(), 1 + 61 * 3);

    // Clicking by name only clicks a button that is not selected.
    bar.mDoClickBtnByName(QStringLiteral("MACD"));
    // MACD was added selected, so the first call fires nothing; KDJ was not, so the second one
    // does.
    bar.mDoClickBtnByName(QStringLiteral("KDJ"));
    // Only the unselected button reached the callback.
    EXPECT_EQ(clicked, QStringList{QStringLiteral("KDJ")});

    // The predicate decides each button's selected state from its name; here only KDJ becomes
    // selected, so MACD loses the state it was created with.
    bar.mUpdateAllState([](const QString& n) { return n == QLatin1String("KDJ"); });
    EXPECT_FALSE(bar.mGetButtonState(QStringLiteral("MACD")));
    EXPECT_TRUE(bar.mGetButtonState(QStringLiteral("KDJ")));
    // A selected button gets the blue caption, an unselected one the grey caption.
    EXPECT_EQ(bar.mButton(QStringLiteral("KDJ"))->CaptionColor(), QColor(0x00, 0x9C, 0xF5));
    EXPECT_EQ(bar.mButton(QStringLiteral("VOL"))->CaptionColor(), QColor(0xC3, 0xC3, 0xC3));
    // The restore button keeps its own orange caption even though the predicate returned false for
    // it.
    EXPECT_EQ(bar.mButton(QStringLiteral("恢复默认"))->CaptionColor(), QColor(0xFF, 0x90, 0x00));

    // A real click goes through the same event.
    QTest::mouseClick(bar.mButton(QStringLiteral("VOL")), Qt::LeftButton);
    // VOL was deselected by the state update, so a real mouse click on it passes the same rule and
    // reaches the callback.
    EXPECT_EQ(clicked.last(), QStringLiteral("VOL"));
}

// --- the page against the demo server ----------------------------------------------------

class KLinePage : public harness::PageSuite {
protected:
    // The suite shares one indicator engine and one services scope; every test opens its page with
    // them in place.
    static void SetUpTestSuite()
    {
        PageSuite::SetUpTestSuite();
        // The engine is built from the indicator formulas shipped with the distribution and lives
        // until TearDownTestSuite.
        engine = new TZBInterface(QStringLiteral(VELMORA_DIST_FILES_DIR "/Formula/indicator.xml"));
        TShellServices s = TShellServices::Get();
        s.mIndEngine = engine;
        // The scope carries a copy of the current shell services with the engine swapped in, and
        // it is kept for the whole suite.
        services = new TShellServicesScope(s);
        // The fixed screen width feeds the reference width that the fallback test checks: 1920
        // minus the default panel width minus 99.
        TKLineGraphicsFrame::SetScreenWidth(1920);
    }
    static void TearDownTestSuite()
    {
        // The services scope is deleted before the engine it was given.
        delete services;
        delete engine;
        PageSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        // Every test starts from the shipped custom XML; a failure here stops the test before any
        // page is opened.
        ASSERT_TRUE(term->useShippedCustomXml());
        // Removing the INI discards pane heights that an earlier test wrote when it closed its
        // page, so each page starts from the defaults.
        QFile::remove(term->ds.mPath(QStringLiteral("Config.Ini")));
    }
    void TearDown() override
    {
        // The terminal stops showing the page before the page is freed.
        term->show(nullptr);
        // The page is null when open() failed or when a test already freed the page to make it
        // save its settings.
        if (page) TQxBaseFrame::mFree(page);
        page = nullptr;
    }

    // Opens the page of a security in a navigation period (6 day, 7 week,
    // 8 month, 1 five minutes) and waits for its bars.
    TKLineGraphicsFrame* open(const char* code, int navPeriod)
    {
        // An unknown code fails the expectation and returns nullptr; every caller follows with
        // ASSERT_NE.
        TCommodity* c = term->comm(code);
        EXPECT_NE(c, nullptr) << code;
        if (!c) return nullptr;
        // Pages made with mMake are released with mFree, in TearDown or by the tests that check
        // what closing writes.
        page = TQxBaseFrame::mMake<TASFrame>(nullptr);
        page->resize(1400, 800);
        page->show();
        term->show(page);
        // The last argument is the navigation period; the arguments before it are the neutral
        // values used by every test.
        page->mSetComm(c, -1, TCommFrame::kNoPos, 0, TFieldID(0), stNoSort, navPeriod);
        TKLineGraphicsFrame* v = page->KLineFrame();
        // Waits up to ten seconds for drawn bars and a laid-out centre panel. A timeout is
        // recorded as a failure, but the view is still returned.
        EXPECT_TRUE(waitFor([&] { return v->mGeometry.miDrawnBars > 0 && v->pnlCenter->width() > 0; }, 10000));
        return v;
    }

    // A stock whose bars nobody has asked for yet in this run.
    QByteArray freshStock() const
    {
        // Walks the server's securities in their order and takes the first stock whose day bars
        // (slot 7, the slot the day page fills) are still empty in the terminal.
        for (const auto& s : server->server->market().securities()) {
            if (s.type != ctSTOCK) continue;
            TCommodity* c = term->comm(s.fullCode().constData());
            // The list of used codes stops a second caller from getting the same stock after its
            // page has been closed again.
            if (c && c->mpKLineArys[7].empty() && !used.contains(s.fullCode())) {
                used.append(s.fullCode());
                return s.fullCode();
            }
        }
        // Returns an empty code when every stock has been used or loaded; open() then fails on the
        // unknown code.
        return {};
    }
    // The list is static, so it is shared by every test of the suite and by the marker test, which
    // picks from it too.
    static inline QList<QByteArray> used;

    // Maps a terminal code to the server's gid, or -1 when the server has no such security.
    int gidOf(const char* code) const
    {
        for (const auto& s : server->server->market().securities())
            if (s.fullCode() == QByteArray(code)) return s.gid;
        return -1;
    }

    // Server prices are integers scaled by the precision; for example 1234 with precision 2 gives
    // 12.34.
    static double price(uint32_t v, int prec) { return v / std::pow(10.0, prec); }

    static TZBInterface* engine;
    static inline TShellServicesScope* services = nullptr;
    TASFrame* page = nullptr;
};

// The engine is defined out of class; it is set in SetUpTestSuite and deleted in
// TearDownTestSuite.
TZBInterface* KLinePage::engine = nullptr;

// The pane's indicator lines hold a valid value at the newest drawn bar.
bool hasValues(const TAnalysisGraphics& pane, const QString& name)
{
    // Searches every drawer slot of the pane; slots that hold another kind of drawer, or a drawer
    // for another indicator, are skipped.
    for (int k = 0; k < TAnalysisGraphics::kSlots; ++k) {
        const auto* d = dynamic_cast<const TQxCommIndDrawer*>(pane.mIndDrawer(k));
        if (!d || d->mstrName() != name) continue;
        const TIndResult& r = d->mResult();
        // The newest drawn bar as an absolute index: first drawn 100 with 50 drawn gives bar 149.
        const int last = pane.mFirstBar() + pane.mDrawnCount() - 1;
        // The first matching drawer decides: it needs at least one line, a non-negative bar, and a
        // valid first-line value there.
        return r.lineCount() > 0 && last >= 0 && r.valid(0, last);
    }
    // No drawer of that name in any slot.
    return false;
}

TEST_F(KLinePage, PeriodsShowTheServersBarsWithMacdAndKdjPanes)
{
    // MACD in the upper and KDJ in the lower assistant pane.
    {
        // value() requires stored settings; the shipped XML is expected to hold them.
        TASSettings as = term->ds.mDocs().mReadASSettings().value();
        // Puts MACD alone into the upper assistant pane and KDJ alone into the lower one, and
        // opens the lower pane before the page is built.
        as.inds[1] = {{0, QStringLiteral("MACD")}};
        as.inds[2] = {{0, QStringLiteral("KDJ")}};
        as.visible[2] = true;
        term->ds.mDocs().mWriteASSettings(as);
    }
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    const int gid = gidOf("SH600000");
    const int prec = term->comm("SH600000")->mbyPrec();
    EXPECT_TRUE(v->mASGraphics[1]->mHasInd(QStringLiteral("MACD")));
    EXPECT_TRUE(v->mASGraphics[2]->mHasInd(QStringLiteral("KDJ")));
    // Both assistant panes must have real height, not just exist.
    EXPECT_GT(v->mPaneWidgets[1]->height(), 50);
    EXPECT_GT(v->mPaneWidgets[2]->height(), 50);

    // Gaps are measured in days: day bars 1 to 4.01 (weekends and holidays), week bars 3 to 14.01,
    // month bars 20 to 35, five-minute bars at least 4.99 minutes, which is 4.99 / 1440 days.
    const struct {
        int code;
        double minGapDays, maxGapDays;   // between neighbouring bars
    } periods[] = {{7, 1, 4.01}, {8, 3, 14.01}, {9, 20, 35}, {1, 4.99 / 1440, 1}};
    // The periods run in order on the same view; day comes first because the page opened on it.
    for (const auto& p : periods) {
        // The week period is reached through its label, the others through mChangeKLineType, and
        // the day period needs no change.
        if (p.code == 8) {
            // The period labels raise the change.
            QLabel* week = nullptr;
            for (QLabel* l : v->mPeriodLabels)
                if (l->text() == QStringLiteral("周线")) week = l;
            ASSERT_NE(week, nullptr);
            QTest::mouseClick(week, Qt::LeftButton);
        } else if (p.code != 7) {
            page->mChangeKLineType(p.code);
        }
        if (p.code != 7) {
            // A changed period must report its new type and more than 20 drawn bars within ten
            // seconds.
            ASSERT_TRUE(waitFor([&] { return v->KLineType() == p.code && v->mGeometry.miDrawnBars > 20; }, 10000))
                << p.code;
            // Let the answers settle.
            waitFor([] { return false; }, 300);
        }
        // These are the bars the view draws, as adjusted by the view.
        const std::vector<TKLineInfo>& bars = v->mCQKLDataAry;
        ASSERT_GE(bars.size(), 20u) << p.code;
        // The newest bar may be a period still running.
        for (size_t i = bars.size() - 20; i + 2 < bars.size(); ++i) {
            // The loop covers the last 20 bars and stops before the newest pair, so the newest
            // bar, which may still be running, never forms a gap.
            const double gap = bars[i + 1].mTime - bars[i].mTime;
            EXPECT_GE(gap, p.minGapDays) << p.code << " bar " << i;
            // Only the day, week and month periods have an upper bound; the five-minute code 1 is
            // below 7, so its maximum of 1 is never checked.
            if (p.code >= 7) {
                EXPECT_LE(gap, p.maxGapDays) << p.code << " bar " << i;
            }
        }
        // Finished bars as the server keeps them.
        const std::vector<TKLINE_RECORD> srv = server->server->market().bars(gid, p.code);
        ASSERT_GE(srv.size(), 3u);
        // Compares the second and third bars from the end in both series, so the newest possibly
        // running bar is left out; both series must end on the same bar.
        for (int back = 2; back <= 3; ++back) {
            const TKLINE_RECORD& r = srv[srv.size() - size_t(back)];
            const TKLineInfo& b = bars[bars.size() - size_t(back)];
            EXPECT_NEAR(b.msClose, price(r.m_close, prec), 1e-3) << p.code << " back " << back;
            EXPECT_NEAR(b.msHigh, price(r.m_high, prec), 1e-3) << p.code << " back " << back;
        }
        // After every period change both panes must have recomputed their indicators up to the
        // newest drawn bar.
        EXPECT_TRUE(hasValues(*v->mASGraphics[1], QStringLiteral("MACD"))) << p.code;
        EXPECT_TRUE(hasValues(*v->mASGraphics[2], QStringLiteral("KDJ"))) << p.code;
        // The underline follows the period.
        for (QLabel* l : v->mPeriodLabels)
            EXPECT_EQ(l->font().underline(), l->text() == kline::periodCaption(p.code)) << qPrintable(l->text());
    }
}

TEST_F(KLinePage, CandleColoursAndCrosshairValuesOnTheGrab)
{
    // The security opens on its day period.
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    TAnalysisGraphics& main = *v->mASGraphics[0];
    // Candles only ("隐藏指标线"), so that no indicator line crosses them.
    v->mSetHideInd(true);
    EXPECT_EQ(v->lblHideInd->text(), QStringLiteral("显示指标线"));
    const QImage img = v->mPaneWidgets[0]->grab().toImage();
    const std::vector<TKLineInfo>& bars = v->mCQKLDataAry;
    int upSeen = 0, downSeen = 0;
    // Relative bar indexes run from 1; the absolute index is the first drawn bar plus the relative
    // one.
    for (int rel = 1; rel < v->mGeometry.miDrawnBars; ++rel) {
        const TKLineInfo& b = bars[size_t(v->mGeometry.miFirstBar + rel)];
        const int x = int(std::lround(main.mIdx2X(rel)));
        // Screen y grows downwards, so the higher of open and close gives the top of the body.
        const double top = main.mVal2Y(std::max(b.msOpen, b.msClose)), bottom = main.mVal2Y(std::min(b.msOpen, b.msClose));
        // Bodies thinner than five pixels are skipped; they are too thin to sample a middle row.
        if (bottom - top < 5) continue;
        // At most three rising and three falling candles are sampled.
        if (b.msClose > b.msOpen && upSeen < 3) {
            // Hollow red body: the outline is red, the inside black.
            const int left = int(std::lround(main.mIdx2X(rel) - main.mGetBarWidth() / 2));
            EXPECT_EQ(img.pixelColor(left, int((top + bottom) / 2)).rgb(), QColor(0xFF, 0x55, 0x55).rgb()) << rel;
            EXPECT_EQ(img.pixelColor(x, int((top + bottom) / 2)).rgb(), QColor(Qt::black).rgb()) << rel;
            ++upSeen;
        } else if (b.msClose < b.msOpen && downSeen < 3) {
            // A falling candle is a solid cyan body, so its centre pixel is cyan.
            EXPECT_EQ(img.pixelColor(x, int((top + bottom) / 2)).rgb(), QColor(0x00, 0xFF, 0xFF).rgb()) << rel;
            ++downSeen;
        }
    }
    // The drawn range must hold at least one sampled candle of each kind.
    EXPECT_GT(upSeen, 0);
    EXPECT_GT(downSeen, 0);

    // The pointer over bar 10 at the height of its close.
    const int rel = 10;
    // Bar 10 relative to the first drawn bar.
    const TKLineInfo& b = bars[size_t(v->mGeometry.miFirstBar + rel)];
    // The point sits at bar 10's centre, at the height of its close.
    const QPoint at(int(std::lround(main.mIdx2X(rel))), int(std::lround(main.mVal2Y(b.msClose))));
    QTest::mouseMove(v->mPaneWidgets[0], at);
    // The move event is also sent directly, so the pane's handler has run before the checks below.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), v->mPaneWidgets[0]->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v->mPaneWidgets[0], &move);
    // The crosshair index is relative to the first drawn bar.
    EXPECT_EQ(v->mGeometry.miBarIndex, rel);
    ASSERT_TRUE(v->PnlLeft->isVisible());
    // The left price label may differ from the close by two units of the last decimal place; with
    // precision 2 that is 0.02.
    EXPECT_NEAR(v->PnlLeft->text().toDouble(), b.msClose, 2 * std::pow(10.0, -term->comm("SH600000")->mbyPrec()));
    // The bottom label shows the bar's time as formatted for period 7.
    EXPECT_EQ(v->pnlBottom->text(), kview::barTimeText(&b, 7));
    // The fifth row of the docked info panel shows the close with the security's number of
    // decimals.
    EXPECT_EQ(v->mASInfoGraphics->Rows()[4].second, QString::number(b.msClose, 'f', term->comm("SH600000")->mbyPrec()));
    // The vertical line is drawn over the chart at the bar.
    const QImage frame = v->pnlCenter->grab().toImage();
    // Sampled 30 pixels into the upper assistant pane: the grey vertical line reaches past the
    // main pane.
    EXPECT_EQ(frame.pixelColor(v->shpV->x(), v->mPaneWidgets[1]->y() + 30).rgb(), QColor(0xC0, 0xC0, 0xC0).rgb());

    // Esc clears it.
    int key = Qt::Key_Escape;
    v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    // -1 means no crosshair; the left price label goes with it.
    EXPECT_EQ(v->mGeometry.miBarIndex, -1);
    EXPECT_FALSE(v->PnlLeft->isVisible());
}

// The header texts of a pane: indicator name and values.
QString titleText(const TAnalysisGraphics& pane)
{
    // Joins the texts of every title piece in their order, with nothing between them.
    QString out;
    for (const TASTitlePiece& p : pane.mTitlePieces()) out += p.mText;
    return out;
}

// The first line's value of the pane's indicator at an absolute bar, as shown.
QString indValue(const TAnalysisGraphics& pane, int bar)
{
    // Only slot 0 is read; a slot without an indicator drawer gives an empty string.
    const auto* d = dynamic_cast<const TQxCommIndDrawer*>(pane.mIndDrawer(0));
    // The text is the first line's value at the absolute bar, formatted as the chart formats
    // values.
    return d ? kchart::valueText(d->mResult().value(0, bar)) : QString();
}

TEST_F(KLinePage, HeaderValuesFollowTheCrosshairAndTheBarHintNeverStays)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // The upper assistant pane holds VOL by default.
    const TAnalysisGraphics& vol = *v->mASGraphics[1];
    // Absolute indexes of the first and the last drawn bar.
    const int first = v->mGeometry.miFirstBar, last = first + v->mGeometry.miDrawnBars - 1;
    ASSERT_GT(v->mGeometry.miDrawnBars, 30);
    // The two values must differ, or the contains checks below could not tell bar 10 from the
    // newest bar.
    ASSERT_NE(indValue(vol, first + 10), indValue(vol, last));
    // Without a crosshair the header shows the newest drawn bar's values.
    EXPECT_TRUE(titleText(vol).contains(indValue(vol, last)));

    // The pointer over bar 10: the docked panel shows it, the headers give
    // its values, and no floating hint is on its way.
    const TAnalysisGraphics& main = *v->mASGraphics[0];
    // Bar 10's centre at the middle height of the main pane's drawing area.
    const QPoint at(int(std::lround(main.mIdx2X(10))), main.mCenterMainRect.center().y());
    QMouseEvent move(QEvent::MouseMove, QPointF(at), v->mPaneWidgets[0]->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v->mPaneWidgets[0], &move);
    // ASSERT_EQ, since the header checks that follow depend on the crosshair sitting on bar 10.
    ASSERT_EQ(v->mGeometry.miBarIndex, 10);
    EXPECT_TRUE(titleText(vol).contains(indValue(vol, first + 10))) << titleText(vol).toStdString();
    EXPECT_TRUE(v->mASInfoGraphics->isVisible());
    // While the docked panel shows the bar, no timer for a floating hint is running and no
    // floating hint is on screen.
    EXPECT_FALSE(v->TimerHint->isActive());
    EXPECT_FALSE(v->mMouseAsInfoGraphics->isVisible());
    // Moving the crosshair in code updates the headers in the same way the pointer does.
    v->mSetCrossBar(20);
    EXPECT_TRUE(titleText(vol).contains(indValue(vol, first + 20)));
    int key = Qt::Key_Escape;
    v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    // Esc takes the headers back to the newest drawn bar.
    EXPECT_TRUE(titleText(vol).contains(indValue(vol, last)));

    // A floating hint on screen goes when the pointer leaves, the period or
    // the security changes, or the page is hidden.
    const std::function<void()> events[] = {
        [&] {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(v->mPaneWidgets[0], &leave);
        },
        [&] { v->mSetKLineType(kline::kPeriodWeek); },
        [&] { page->mSetComm(term->comm("SH000001"), -1, TCommFrame::kNoPos, 0, TFieldID(0), stNoSort, 6); },
        [&] { page->hide(); },
    };
    // Each round shows the page again and forces the floating hint on, so each event starts from a
    // visible hint.
    for (size_t i = 0; i < std::size(events); ++i) {
        page->show();
        v->mMouseAsInfoGraphics->show();
        events[i]();
        EXPECT_FALSE(v->mMouseAsInfoGraphics->isVisible()) << i;
        // An event must also stop any pending hint timer.
        EXPECT_FALSE(v->TimerHint->isActive()) << i;
    }
}

TEST_F(KLinePage, LeftPastTheFirstBarAsksOlderBarsAndKeepsTheView)
{
    // A fresh stock has no day bars cached, so the view holds only what its first request brought.
    const QByteArray code = freshStock();
    TKLineGraphicsFrame* v = open(code.constData(), 6);
    ASSERT_NE(v, nullptr);
    const int before = int(v->mCQKLDataAry.size());
    // The server holds older bars than the view has received.
    ASSERT_FALSE(v->mDataComplete());
    int key = Qt::Key_Home;
    // Home puts the crosshair on the first drawn bar, at relative index 0.
    v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    EXPECT_EQ(v->mGeometry.miBarIndex, 0);
    const TDateTime firstShown = v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar)].mTime;
    // Scroll left until fewer than 30 bars remain before the view.
    int presses = 0;
    // Left is pressed until the view asks for older bars, with a cap of 200 presses so the loop
    // cannot run forever.
    while (!v->mbWaitOlder && presses < 200) {
        key = Qt::Key_Left;
        v->mFormKeyDown(nullptr, key, Qt::NoModifier);
        ++presses;
    }
    ASSERT_TRUE(v->mbWaitOlder);
    // The request goes out once fewer than 30 bars lie before the view.
    EXPECT_LT(v->mGeometry.miFirstBar, 30);
    const TDateTime shownWhenAsked = v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar)].mTime;
    // Scrolling left moves the first drawn bar to the same time or earlier.
    EXPECT_LE(shownWhenAsked, firstShown);
    ASSERT_TRUE(waitFor([&] { return !v->mbWaitOlder; }, 10000));
    // The answer adds exactly 255 bars to the front of the series.
    EXPECT_EQ(int(v->mCQKLDataAry.size()), before + 255);
    // The same bar is still the first drawn one, under the crosshair.
    EXPECT_EQ(v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar)].mTime, shownWhenAsked);
    EXPECT_EQ(v->mGeometry.miBarIndex, 0);
    // With 255 bars before the view, Left scrolls one bar and asks nothing.
    const int first = v->mGeometry.miFirstBar;
    key = Qt::Key_Left;
    v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    // With 255 or more bars before the view, one Left press moves the view by one bar and sends no
    // request.
    EXPECT_EQ(v->mGeometry.miFirstBar, first - 1);
    EXPECT_FALSE(v->mbWaitOlder);
}

TEST_F(KLinePage, ZoomResizeAndDragSelection)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // The bar count to keep across the resize.
    const int visible = v->miVisibleBars;
    // A resize keeps the bar count and the bars inside the pane.
    page->resize(1000, 700);
    // Layout is asynchronous, so the test waits until the view has become narrower.
    ASSERT_TRUE(waitFor([&] { return v->width() < 1000; }, 2000));
    EXPECT_EQ(v->miVisibleBars, visible);
    // The right bound of the drawn bars must stay inside the pane's width.
    EXPECT_LE(v->mASGraphics[0]->mBoundX(), v->mASGraphics[0]->Width());
    page->resize(1400, 800);
    // A false predicate turns waitFor into a plain 50 ms pause, giving the layout time to settle.
    waitFor([] { return false; }, 50);

    // Up zooms in three times and then stops (keys typed into the view).
    QTest::mouseClick(v->mPaneWidgets[0], Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    // Eight presses are typed, but the bar space stops growing after three, at about 59.54 pixels.
    for (int i = 0; i < 8; ++i) QTest::keyClick(v, Qt::Key_Up);
    EXPECT_NEAR(v->mGeometry.msBarSpace, 59.54, 0.01);
    const int few = v->miVisibleBars;
    // At the largest zoom the view shows no more than kMinZoomToBars bars.
    EXPECT_LT(few, kview::kMinZoomToBars + 1);
    // Back down to the start.
    int key = Qt::Key_Down;
    // Each Down press undoes one zoom step, so three presses bring back the default bar space.
    for (int i = 0; i < 3; ++i) v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    EXPECT_EQ(v->mGeometry.msBarSpace, TASBarGeometry().msBarSpace);
    // The visible count is recomputed from the geometry and the reference width.
    EXPECT_EQ(v->miVisibleBars, kview::visibleBars(v->mGeometry, v->miRefWidth));

    // Drag across ten bars, then "放大".
    TAnalysisGraphics& main = *v->mASGraphics[0];
    const int y = main.mCenterMainRect.center().y();
    // Relative bars 20 to 29 are ten bars, both ends included.
    const QPoint from(int(main.mIdx2X(20)), y), to(int(main.mIdx2X(29)), y);
    QWidget* pane = v->mPaneWidgets[0];
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, from);
    // The move carries the left button in its button state, so the pane treats it as a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), pane->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane, &drag);
    // The dashed block that marks the selection is drawn while the drag lasts.
    EXPECT_TRUE(main.mHasDashBlock());
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, to);
    // Both selection ends are relative to the first drawn bar.
    EXPECT_EQ(v->mSelectBeginIndex, 20);
    EXPECT_EQ(v->mSelectEndIndex, 29);
    // Releasing the mouse opens the selection menu with both the zoom and the statistics actions
    // enabled.
    ASSERT_TRUE(v->pmSelect->isVisible());
    EXPECT_TRUE(v->actZoomSelect->isEnabled());
    EXPECT_TRUE(v->actStatictis->isEnabled());
    // The absolute index of the first selected bar, taken before the zoom moves the view.
    const int firstSelected = v->mGeometry.miFirstBar + 20;
    v->actZoomSelect->trigger();
    v->pmSelect->hide();
    // Zooming to the selection shows 24 bars starting at the first selected one, so the ten
    // selected bars begin the view.
    EXPECT_EQ(v->miVisibleBars, 24);
    EXPECT_EQ(v->mGeometry.miFirstBar, firstSelected);
    EXPECT_EQ(v->mGeometry.miDrawnBars, 24);
    // The dashed selection block is cleared by the zoom.
    EXPECT_FALSE(main.mHasDashBlock());
}

TEST_F(KLinePage, PushedQuoteUpdatesTheLastBar)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    TCommodity* c = term->comm("SH600000");
    demo::Market& m = server->server->market();
    int redrawn = 0;
    // Counts each redraw signal the view emits while the quote is pushed.
    QObject::connect(v, &TKLineGraphicsFrame::klineRedrawn, [&] { ++redrawn; });
    const float before = c->msNew();
    // Each round moves the demo clock 300 seconds ahead and pushes quotes, waiting up to 1.5 s for
    // a new price; at most ten rounds are tried.
    for (int round = 0; round < 10 && c->msNew() == before; ++round) {
        m.setSecond(m.second() + 300);
        server->server->pushRound();
        waitFor([&] { return c->msNew() != before; }, 1500);
    }
    ASSERT_NE(c->msNew(), before);
    // The last bar's close must follow the latest price, within 1e-4.
    ASSERT_TRUE(waitFor([&] { return std::fabs(v->mCQKLDataAry.back().msClose - c->msNew()) < 1e-4; }, 3000));
    EXPECT_GT(redrawn, 0);
    // The high may not be below the new price: comparing it with the larger of the two passes only
    // if high >= new price.
    EXPECT_FLOAT_EQ(v->mCQKLDataAry.back().msHigh, std::max(v->mCQKLDataAry.back().msHigh, c->msNew()));
}

TEST_F(KLinePage, ForwardAndBackwardAdjustmentAroundAnExRightsDate)
{
    // The stock with the most recent ex-rights event.
    const demo::Market& m = server->server->market();
    QByteArray chosen;
    demo::PowerEvent ev;
    // Only stocks with ex-rights events count; the latest event across them wins.
    for (const auto& s : m.securities()) {
        if (s.type != ctSTOCK || m.powers(s.gid).empty()) continue;
        const demo::PowerEvent& last = m.powers(s.gid).back();
        // The event must lie at least two days before today; an older one replaces the current
        // choice only when it is more recent.
        if (last.day < m.todayIndex() - 1 && (chosen.isEmpty() || last.day > ev.day)) {
            chosen = s.fullCode();
            ev = last;
        }
    }
    ASSERT_FALSE(chosen.isEmpty()) << "no stock with an ex-rights event";
    const char* code = chosen.constData();
    TKLineGraphicsFrame* v = open(code, 6);
    ASSERT_NE(v, nullptr);
    // Zoom out until the bars reach back before the event.
    const QDate exDate = m.days()[size_t(ev.day)];
    // Day serial counted from 1899-12-30, the same origin that indexOf uses below; for example
    // 1900-01-01 gives 2.
    const TDateTime exSerial = double(QDate(1899, 12, 30).daysTo(exDate));
    // Each Down press zooms out, and each may ask for more bars, hence the wait for mbWaitZoom; at
    // most 12 presses until the first bar lies before the ex-date.
    for (int i = 0; i < 12 && v->mCQKLDataAry.front().mTime >= exSerial; ++i) {
        int down = Qt::Key_Down;
        v->mFormKeyDown(nullptr, down, Qt::NoModifier);
        waitFor([&] { return !v->mbWaitZoom; }, 5000);
    }
    TCommodity* c = term->comm(code);
    // Matches a bar by the date part of its day serial, so a bar's time of day does not matter; -1
    // when no bar falls on that date.
    auto indexOf = [&](const QDate& d) {
        for (size_t i = 0; i < v->mCQKLDataAry.size(); ++i)
            if (QDate(1899, 12, 30).addDays(qint64(std::floor(v->mCQKLDataAry[i].mTime))) == d) return int(i);
        return -1;
    };
    const int ex = indexOf(exDate);
    // The ex-date bar must have a bar before it to compare against.
    ASSERT_GT(ex, 0);
    // A copy of the unadjusted day bars held by the commodity.
    const std::vector<TKLineInfo> raw = c->mpKLineArys[7];
    // Aligns the two series at their ends; for example 500 raw bars, 300 shown bars and ex at 120
    // give 500 - 180 = 320.
    const int rawEx = int(raw.size()) - (int(v->mCQKLDataAry.size()) - ex);
    // Confirms the alignment before prices are compared.
    ASSERT_EQ(v->mCQKLDataAry[size_t(ex)].mTime, raw[size_t(rawEx)].mTime);
    // The server's reference price on the ex-date, scaled by the security's precision.
    const float refOnEx = float(price(m.dayBars(gidOf(code))->at(size_t(ev.day)).ref, c->mbyPrec()));

    // Forward: the day before becomes the ex-rights reference price; the
    // ex-date itself stays raw.
    int key = Qt::Key_V;
    // Ctrl+V switches to forward adjustment.
    v->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_EQ(v->mCQTag, ctFront);
    EXPECT_EQ(v->lblCQ->text(), QStringLiteral("前复权"));
    // The day before the ex-date closes at the reference price, within 0.02.
    EXPECT_NEAR(v->mCQKLDataAry[size_t(ex - 1)].msClose, refOnEx, 0.02);
    // The ex-date bar itself keeps its raw close.
    EXPECT_FLOAT_EQ(v->mCQKLDataAry[size_t(ex)].msClose, raw[size_t(rawEx)].msClose);

    // Backward: prices from the ex-date on are carried back to the level
    // before it, so the adjusted series runs on without a jump: the ex-date's
    // reference price lands on the adjusted close of the day before.
    key = Qt::Key_B;
    // Ctrl+B switches to backward adjustment.
    v->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_EQ(v->lblCQ->text(), QStringLiteral("后复权"));
    const TKLineInfo& a = v->mCQKLDataAry[size_t(ex)];
    const TKLineInfo& r = raw[size_t(rawEx)];
    // A raw high-low range above 0.005 keeps the division below away from zero.
    ASSERT_GT(std::fabs(r.msHigh - r.msLow), 0.005f);
    // The adjustment is taken to be linear, adjusted = mul * raw + add; for example a raw high of
    // 10 and low of 9 with adjusted 12 and 10.8 give mul 1.2 and add 0.
    const double mul = (a.msHigh - a.msLow) / double(r.msHigh - r.msLow);
    EXPECT_GT(mul, 0.999);
    const double add = a.msHigh - mul * r.msHigh;
    // Either factor must move the bar, otherwise the ex-date bar would be shown unchanged.
    EXPECT_TRUE(mul > 1.001 || add > 0.001) << "the ex-date bar is adjusted";
    // The reference price mapped through the same factors equals the adjusted close of the day
    // before; the tolerance grows with the multiplier.
    EXPECT_NEAR(refOnEx * mul + add, v->mCQKLDataAry[size_t(ex - 1)].msClose, 0.03 * mul);
    // Over its tag in the ex-rights strip the hint names the day.
    const TPowerPoint* tag = nullptr;
    // Tags carry absolute bar indexes, so they are matched against the ex-date's index in the
    // shown series.
    for (const TPowerPoint& pt : v->mASGraphics[0]->maDrawedCQInfo)
        if (pt.miBarIndex == ex) tag = &pt;
    if (tag) {
        const QPoint at = tag->mRect.center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), v->mPaneWidgets[0]->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->mPaneWidgets[0], &move);
        EXPECT_TRUE(v->mCQInfoGraphics->isVisible());
        // The hint starts with "除权日期: " and the ex-date in ISO form.
        EXPECT_TRUE(v->mCQInfoGraphics->text().startsWith(QStringLiteral("除权日期: ") + exDate.toString(Qt::ISODate)))
            << qPrintable(v->mCQInfoGraphics->text());
    } else {
        // The message gives the first drawn bar and the ex index, to show whether the ex-date was
        // inside the drawn range.
        ADD_FAILURE() << "the ex-date bar has no tag (first drawn " << v->mGeometry.miFirstBar << ", ex " << ex << ")";
    }
    // Volumes never change.
    EXPECT_EQ(v->mCQKLDataAry[size_t(ex)].mi64Volume, raw[size_t(rawEx)].mi64Volume);
}

TEST_F(KLinePage, BadIniFractionAndPanelWidthFallBack)
{
    {
        // The block scope destroys the QSettings object, which writes the INI before the page
        // reads it.
        QSettings ini(term->ds.mPath(QStringLiteral("Config.Ini")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("K线图Height"));
        // The two fractions add up to more than one, so the view falls back to 0.2 for each
        // assistant pane.
        ini.setValue(QStringLiteral("1"), QStringLiteral("0.7"));   // with 0.4 no room is left
        ini.setValue(QStringLiteral("2"), QStringLiteral("0.4"));
    }
    TConfigDocs& docs = term->ds.mDocs();
    // A negative panel width in the custom XML falls back to the default width.
    docs.mCustomXML.documentElement().firstChildElement("UI").setAttribute(QStringLiteral("PKWidth"),
                                                                           QStringLiteral("-30"));
    TASSettings as = docs.mReadASSettings().value();
    // Opens the lower pane so that both fractions are used.
    as.visible[2] = true;
    docs.mWriteASSettings(as);
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // Reference width = screen width 1920 minus the default panel width minus 99.
    EXPECT_EQ(v->miRefWidth, 1920 - TPanelWidthSettings::kDefault - 99);
    const int h = v->pnlCenter->height();
    // Each assistant pane gets int(0.2 * centre height); for a centre height of 700 that is 140.
    EXPECT_EQ(v->mPaneWidgets[1]->height(), int(0.2 * h));
    EXPECT_EQ(v->mPaneWidgets[2]->height(), int(0.2 * h));
    // The main pane takes the rest, more than half of the centre height.
    EXPECT_GT(v->mPaneWidgets[0]->height(), h / 2);

    // Closing the page writes the heights it had.
    TQxBaseFrame::mFree(page);
    page = nullptr;
    const std::array<double, 2> saved = kview::readPaneFractions(term->ds.mPath(QStringLiteral("Config.Ini")));
    EXPECT_NEAR(saved[0], 0.2, 0.01);
    EXPECT_NEAR(saved[1], 0.2, 0.01);
}

TEST_F(KLinePage, IndicatorButtonsPlaceTheirIndicatorsAndPanesClose)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    TASButtonsControl* bar = v->mASBtnControl;
    ASSERT_NE(bar->mButton(QStringLiteral("KDJ")), nullptr);
    // A click on an assistant indicator puts it alone into the upper assistant pane, in place of
    // VOL.
    QTest::mouseClick(bar->mButton(QStringLiteral("KDJ")), Qt::LeftButton);
    EXPECT_EQ(v->mASGraphics[1]->mIndNames(), QStringList{QStringLiteral("KDJ")});
    EXPECT_TRUE(bar->mGetButtonState(QStringLiteral("KDJ")));
    // The button states follow the panes: KDJ on, VOL off.
    EXPECT_FALSE(bar->mGetButtonState(QStringLiteral("VOL")));
    // VOL goes to the lower pane, which opens.
    bar->mDoClickBtnByName(QStringLiteral("VOL"));
    EXPECT_TRUE(v->mPaneVisible[2]);
    EXPECT_TRUE(v->mPaneWidgets[2]->isVisible());
    EXPECT_EQ(v->mASGraphics[2]->mIndNames(), QStringList{QStringLiteral("VOL")});
    EXPECT_TRUE(hasValues(*v->mASGraphics[2], QStringLiteral("VOL")));
    // A main-pane indicator replaces the main pane's indicators.
    ASSERT_TRUE(v->mApplyIndicator(QStringLiteral("BOLL")));
    EXPECT_EQ(v->mASGraphics[0]->mIndNames(), QStringList{QStringLiteral("BOLL")});
    EXPECT_NE(v->mASGraphics[0]->mKLineDrawer(), nullptr);
    // An unknown name changes nothing and says so.
    EXPECT_FALSE(v->mApplyIndicator(QStringLiteral("NOSUCH")));
    // The failure shows a child widget named NoIndicatorHint, closed here so it does not stay on
    // screen.
    QWidget* hint = v->findChild<QWidget*>(QStringLiteral("NoIndicatorHint"));
    ASSERT_NE(hint, nullptr);
    hint->close();
    EXPECT_EQ(v->mASGraphics[1]->mIndNames(), QStringList{QStringLiteral("KDJ")});

    // The close image of the lower pane hides it.
    const QRect close = v->mASGraphics[2]->mCloseButton;
    ASSERT_TRUE(close.isValid());
    QTest::mouseClick(v->mPaneWidgets[2], Qt::LeftButton, Qt::NoModifier, close.center());
    // Hiding the pane may be deferred, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !v->mPaneVisible[2]; }, 1000));
    EXPECT_FALSE(bar->mGetButtonState(QStringLiteral("VOL")));
    // The two remaining panes fill the centre panel, within 10 pixels.
    EXPECT_GT(v->mPaneWidgets[0]->height() + v->mPaneWidgets[1]->height(), v->pnlCenter->height() - 10);

    // "恢复默认": candles with MA, VOL above, the lower pane closed.
    QTest::mouseClick(bar->mButton(QStringLiteral("恢复默认")), Qt::LeftButton);
    EXPECT_EQ(v->mASGraphics[0]->mIndNames(), QStringList{QStringLiteral("MA")});
    EXPECT_EQ(v->mASGraphics[1]->mIndNames(), QStringList{QStringLiteral("VOL")});
    EXPECT_FALSE(v->mPaneVisible[2]);
    EXPECT_TRUE(bar->mGetButtonState(QStringLiteral("VOL")));

    // The panes' indicators and the modes are written to "AS" on closing.
    QTest::mouseClick(bar->mButton(QStringLiteral("MACD")), Qt::LeftButton);
    // The forward mode is stored as cqTag 1.
    v->mSetCQType(ctFront);
    TQxBaseFrame::mFree(page);
    page = nullptr;
    const std::optional<TASSettings> saved = term->ds.mDocs().mReadASSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->cqTag, 1);
    // The main pane is stored as the candles followed by MA.
    EXPECT_EQ(saved->inds[0], (QList<TIndSetting>{{1, QStringLiteral("KLINE")}, {0, QStringLiteral("MA")}}));
    EXPECT_EQ(saved->inds[1], (QList<TIndSetting>{{0, QStringLiteral("MACD")}}));
    // The stored visibility follows the closed lower pane.
    EXPECT_EQ(saved->visible, (std::array<bool, 3>{true, true, false}));
}

TEST_F(KLinePage, RightClickMenuAndCoordinateModes)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    QWidget* pane = v->mPaneWidgets[1];
    // A right click in the upper assistant pane opens the context menu.
    QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, QPoint(300, 40));
    ASSERT_TRUE(v->pmRight->isVisible());
    QStringList items;
    // Separators are left out, so the list holds only the named entries in menu order.
    for (QAction* a : v->pmRight->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("加入自选"), QStringLiteral("删除自选"), QStringLiteral("主图指标"),
                                  QStringLiteral("副图指标"), QStringLiteral("个股复权"), QStringLiteral("K线坐标"),
                                  QStringLiteral("分析周期"), QStringLiteral("股票标记"), QStringLiteral("画线工具"),
                                  QStringLiteral("指数叠加"), QStringLiteral("删除叠加")}));
    v->pmRight->hide();
    // "百分比坐标" changes only the main pane.
    v->mCoordActions[1]->trigger();
    EXPECT_EQ(v->mASGraphics[0]->mCoordProperty, cordPercent);
    EXPECT_EQ(v->mASGraphics[1]->mCoordProperty, cordEqual);
    EXPECT_TRUE(v->mCoordActions[1]->isChecked());
    // "分析周期" asks the host for the period.
    QAction* week = v->pmRight->findChild<QAction*>(QStringLiteral("period8"));
    ASSERT_NE(week, nullptr);
    week->trigger();
    // The period changes through the host, so the test waits for type 8 and drawn bars.
    EXPECT_TRUE(waitFor([&] { return v->KLineType() == 8 && v->mGeometry.miDrawnBars > 0; }, 5000));
}

TEST_F(KLinePage, OverlaysAreAskedDrawnSavedAndLimitedToThree)
{
    QList<TCommodity*> others;
    // Takes the first four indexes or stocks other than the chart's own security that the terminal
    // knows.
    for (const auto& sec : server->server->market().securities()) {
        if (others.size() == 4) break;
        if (sec.fullCode() != "SH600000" && (sec.isIndex() || sec.type == ctSTOCK))
            if (TCommodity* c = term->comm(sec.fullCode().constData())) others.append(c);
    }
    ASSERT_EQ(others.size(), 4);
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // A second add of the same security is refused.
    ASSERT_TRUE(v->mAddOverly(others[0]));
    EXPECT_FALSE(v->mAddOverly(others[0]));   // already shown
    // The overlay's bars arrive asynchronously.
    ASSERT_TRUE(waitFor([&] { return !v->mOverlyCQKLDataAry[0].empty(); }, 10000));
    EXPECT_NE(v->mASGraphics[0]->mOverlyDrawer(0), nullptr);
    // The overlay series ends on the same bar time as the main series.
    EXPECT_EQ(v->mOverlyCQKLDataAry[0].back().mTime, v->mCQKLDataAry.back().mTime);
    ASSERT_TRUE(v->mAddOverly(others[1]));
    ASSERT_TRUE(v->mAddOverly(others[2]));
    // Three overlays are the limit: a fourth add returns false.
    EXPECT_EQ(v->mOverlyCount, 3);
    ASSERT_TRUE(waitFor([&] { return !v->mOverlyCQKLDataAry[2].empty(); }, 10000));
    EXPECT_FALSE(v->mAddOverly(others[3]));
    // Asking for another overlay while three are shown opens a hint named OverlyFullHint.
    v->mDoAddOverly();
    QWidget* hint = v->findChild<QWidget*>(QStringLiteral("OverlyFullHint"));
    ASSERT_NE(hint, nullptr);
    hint->close();

    // Closing the page keeps the overlays in the settings; the next page
    // shows them again and asks their bars.
    TQxBaseFrame::mFree(page);
    page = nullptr;
    const std::optional<TOverlySettings> saved = term->ds.mDocs().mReadOverlySettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->isOverly);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(saved->maSlots[size_t(i)], (TOverlySlot{true, others[i]->miExc(), others[i]->mwID()})) << i;
    v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // The new page restores the slots in their stored order.
    EXPECT_EQ(v->mOverlyCommodities[1], others[1]);
    ASSERT_TRUE(waitFor([&] { return !v->mOverlyCQKLDataAry[1].empty(); }, 10000));
    // Ctrl+G removes them all.
    int key = Qt::Key_G;
    // Ctrl+G removes every overlay from the view and from the main pane.
    v->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_EQ(v->mOverlyCount, 0);
    EXPECT_EQ(v->mASGraphics[0]->mOverlyCount(), 0);
}

TEST_F(KLinePage, MineMarkerOpensTheListOfItsDay)
{
    // A stock with information markers that nobody has opened yet.
    const demo::Market& m = server->server->market();
    QByteArray code;
    for (const auto& sec : m.securities()) {
        // markers(gid, false) must give at least one marker; the stock must also be unloaded and
        // not yet used by another test.
        if (sec.type != ctSTOCK || m.markers(sec.gid, false).empty()) continue;
        TCommodity* c = term->comm(sec.fullCode().constData());
        if (c && c->mpKLineArys[7].empty() && !used.contains(sec.fullCode())) {
            code = sec.fullCode();
            used.append(code);
            break;
        }
    }
    ASSERT_FALSE(code.isEmpty());
    TKLineGraphicsFrame* v = open(code.constData(), 6);
    ASSERT_NE(v, nullptr);
    TCommodity* c = term->comm(code.constData());
    // The history markers arrive after the bars.
    ASSERT_TRUE(waitFor([&] { return !c->mHistoryMines.empty(); }, 5000));
    // The redraw places the markers now held on the drawn bars.
    v->DoResize();   // draw with the markers held
    const std::vector<TMinePoint>& points = v->mASGraphics[0]->mMinePoints;
    const TMinePoint* hist = nullptr;
    for (const TMinePoint& p : points)
        if (p.miMineIndex >= 0) hist = &p;
    ASSERT_NE(hist, nullptr) << "no marker among the drawn bars";
    // Clicking the marker opens the list of that day's items.
    QTest::mouseClick(v->mPaneWidgets[0], Qt::LeftButton, Qt::NoModifier, hist->mRect.center());
    ASSERT_TRUE(v->mMinesListView->isVisible());
    const std::vector<TSingalInfoMine>& mines = c->mHistoryMines[size_t(hist->miMineIndex)].mMines;
    // The list shows one item per item of that day, and the first item's first column holds the
    // first item's title.
    ASSERT_EQ(v->mMinesListView->ItemCount(), int(mines.size()));
    EXPECT_EQ(v->mMinesListView->mGetItem(0)->mSubItems[0].mstrText, mines[0].mTitle);
    int key = Qt::Key_Escape;
    // Esc closes the list.
    v->mFormKeyDown(nullptr, key, Qt::NoModifier);
    EXPECT_FALSE(v->mMinesListView->isVisible());
}

TEST_F(KLinePage, DoubleClickOnADayCandleOpensTheHistoryTrend)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    TAnalysisGraphics& main = *v->mASGraphics[0];
    // The third bar from the end of the drawn bars, so both a previous bar and later bars exist.
    const int rel = v->mGeometry.miDrawnBars - 3;
    // A copy of the bar, taken before the window opens.
    const TKLineInfo bar = v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + rel)];
    // The pointer sits in the middle of the candle body.
    const QPoint at(int(std::lround(main.mIdx2X(rel))), int(std::lround(main.mVal2Y((bar.msOpen + bar.msClose) / 2))));
    QTest::mouseDClick(v->mPaneWidgets[0], Qt::LeftButton, Qt::NoModifier, at);
    // The form pointer is set once the double click has opened the window.
    ASSERT_FALSE(v->mHistoryZSForm.isNull());
    EXPECT_EQ(v->mGeometry.miBarIndex, rel);
    EXPECT_EQ(v->mHistoryZSForm->windowTitle(), kview::historyCaption(term->comm("SH600000")->mstrName(), bar.mTime));
    // 2 equals the distance from the last drawn bar (drawn - 1) to the clicked one (drawn - 3).
    EXPECT_EQ(v->mHistoryZSForm->property("offset").toInt(), 2);
    // The day's minutes arrive with the bar's prices on the copy.
    ASSERT_TRUE(waitFor([&] { return v->mHistoryZSForm->Trend()->mCommodity != nullptr ||
                                     v->mHistoryZSForm->NoDataLabel()->isVisible(); }, 10000));
    ASSERT_FALSE(v->mHistoryZSForm->NoDataLabel()->isVisible());
    const TCommodity* copy = v->mHistoryZSForm->Trend()->mCommodity;
    // The copy carries the bar's high and low, and the previous bar's close as its last close.
    EXPECT_FLOAT_EQ(copy->msHigh(), bar.msHigh);
    EXPECT_FLOAT_EQ(copy->msLow(), bar.msLow);
    EXPECT_FLOAT_EQ(copy->msLastClose(), v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + rel - 1)].msClose);
    // Esc closes it.
    QTest::keyClick(v->mHistoryZSForm, Qt::Key_Escape);
    // The pointer becomes null once the window is gone.
    EXPECT_TRUE(waitFor([&] { return v->mHistoryZSForm.isNull(); }, 1000));
}

}  // namespace

namespace {

// The chip tab of the panel follows the view: after every redraw and every
// crosshair move the view raises the chip event with the exclusive end bar,
// and the panel's distribution ends there.
TEST_F(KLinePage, ChipTabFollowsTheCrosshairWithTheExclusiveEndBar)
{
    // A fresh stock has no chip data computed for it yet.
    const QByteArray code = freshStock();
    ASSERT_FALSE(code.isEmpty());
    TKLineGraphicsFrame* v = open(code.constData(), 6);
    ASSERT_NE(v, nullptr);
    // The page's info panel is cast to the concrete panel type; the cast gives null if it is
    // another kind of widget.
    auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
    ASSERT_NE(panel, nullptr);
    // The panel shows exactly the details tab and the chip tab.
    EXPECT_EQ(panel->mTabs, (QList<stkinfo::TTabType>{stkinfo::tabMX, stkinfo::tabCM}));
    panel->mSelectTab(stkinfo::tabCM);

    QList<int> ends;
    // The previous handler is kept and called from the wrapper, so the panel still receives every
    // event.
    auto previous = v->FCallCalcCMAnalysisEvent;
    v->FCallCalcCMAnalysisEvent = [&](TKLineGraphicsFrame* AView, int AEnd, int ACur) {
        ends << AEnd;
        previous(AView, AEnd, ACur);
    };
    // A bar space change redraws the view and raises the chip event.
    v->mSetBarSpaceZoom(false);
    ASSERT_FALSE(ends.isEmpty());
    // Without a crosshair the end is exclusive at first drawn plus drawn count; for example 200
    // and 80 give 280.
    EXPECT_EQ(ends.last(), v->mGeometry.miFirstBar + v->mGeometry.miDrawnBars);
    EXPECT_EQ(panel->ChipDrawer().miEnd, ends.last());
    EXPECT_EQ(panel->ChipDrawer().mResult.miEnd, ends.last());
    // The exclusive end never exceeds the number of bars.
    EXPECT_LE(ends.last(), int(v->mCQKLDataAry.size()));

    // The crosshair on the fifth drawn bar: the end is that bar + 1.
    ends.clear();
    // mSetCrossBar takes a relative index, so 4 is the fifth drawn bar and the end is first drawn
    // + 5.
    v->mSetCrossBar(4);
    ASSERT_FALSE(ends.isEmpty());
    EXPECT_EQ(ends.last(), v->mGeometry.miFirstBar + 5);
    const TQxCMGraphic& cm = panel->ChipDrawer();
    EXPECT_EQ(cm.mResult.miEnd, v->mGeometry.miFirstBar + 5);
    EXPECT_TRUE(cm.mResult.mbExists);
    // The panel's current price is the close of the crosshair bar.
    EXPECT_FLOAT_EQ(cm.msCur, v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + 4)].msClose);
    // The end bar's own range lies within the distribution's.
    const TKLineInfo& endBar = v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + 4)];
    // The distribution's range covers the end bar's low and high, with 1e-4 of slack.
    EXPECT_LE(cm.mResult.msLow, endBar.msLow + 1e-4);
    EXPECT_GE(cm.mResult.msHigh, endBar.msHigh - 1e-4);

    // Lines are drawn in the chip area.
    const QImage img = panel->grab().toImage();
    const QRect area = panel->QuoteRect();
    int coloured = 0;
    // Scans the chip area above its bottom text rectangle, in the 19 columns next to the left
    // edge.
    for (int y = area.top(); y < area.bottom() - TQxCMGraphic::kTextRectHeight; ++y)
        for (int x = area.left() + 1; x < area.left() + 20; ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel counts when its red or its blue channel is above 150.
            coloured += c.red() > 150 || c.blue() > 150;
        }
    EXPECT_GT(coloured, 20);
}

}  // namespace

// --- interval statistics ----------------------------------------------------------------

namespace {

// Drags across the relative bars AFrom..ATo of the main pane and chooses
// "区间统计"; the window (created on first use), or nullptr without the menu.
TInterStatisticsForm* openStatistics(TKLineGraphicsFrame* v, int AFrom, int ATo, QPoint* ARelease = nullptr)
{
    // The drag runs along the middle height of the main pane's drawing area, from bar AFrom to bar
    // ATo.
    TAnalysisGraphics& main = *v->mASGraphics[0];
    const int y = main.mCenterMainRect.center().y();
    const QPoint from(int(main.mIdx2X(AFrom)), y), to(int(main.mIdx2X(ATo)), y);
    QWidget* pane = v->mPaneWidgets[0];
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, from);
    // The move carries the left button in its button state, so the pane treats it as a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), pane->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane, &drag);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, to);
    // Returns nullptr when no selection menu opened or when its statistics action is disabled.
    if (!v->pmSelect->isVisible() || !v->actStatictis->isEnabled()) return nullptr;
    // The release point in global coordinates, for the window position checks.
    if (ARelease) *ARelease = pane->mapToGlobal(to);
    v->actStatictis->trigger();
    v->pmSelect->hide();
    // Returns the view's statistics window; it may not be visible yet while comparison bars are
    // being asked.
    return v->mInterStaticsFrame;
}

QString cellText(const TInterStatisticsForm& f, int ARow, int ACol)
{
    // The cells form a row-major table of four columns; row 4, column 1 is cell 17.
    return f.mDrawer->mCells(f.mValues())[size_t(ARow * 4 + ACol)].mText;
}

// Calls back on every widget shown.
struct ShowSpy : QObject {
    // Called with the object of every Show event that passes the filter.
    std::function<void(QObject*)> onShow;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Returning false lets every event go on to its receiver.
        if (e->type() == QEvent::Show && onShow) onShow(o);
        return false;
    }
};

void forgetBars(TCommodity* c, int P)
{
    // Clears the bars of period slot P together with their count and both request flags, so the
    // next request for the slot starts from nothing.
    c->mpKLineArys[size_t(P)].clear();
    c->KLineNums[size_t(P)] = 0;
    c->KLineReqFinished[size_t(P)] = c->KLineFirstReqFinished[size_t(P)] = false;
}

}  // namespace

TEST_F(KLinePage, InterStatisticsAsksTheComparisonBarsAndOpensWithThem)
{
    // A stock holding 900 one-minute bars; its market index holds the newest
    // 40 of them, its industry plate none. The index is asked first; the
    // plate's answer comes in two packets.
    const QByteArray code = freshStock();
    TCommodity* c = term->comm(code.constData());
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->mPlanks.isEmpty());
    TCommodity* plate = c->mPlanks.first();
    // ID 0 on the stock's exchange must be that exchange's index.
    TCommodity* index = term->ds.mRegistry().mGetCommByExcAndID(c->miExc(), 0);
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->meCommType(), ctINDEX);
    // Slot 0 holds the one-minute bars of the index and the plate.
    forgetBars(index, 0);
    forgetBars(plate, 0);
    term->ds.mAskKLineInfo(c->mstrFullCode(), 0, 0, krtBlock, -900, -1);
    // The stock's 900 bars must be in before the page opens.
    ASSERT_TRUE(waitFor([&] { return c->mpKLineArys[0].size() >= 900; }, 10000));
    term->ds.mAskKLineInfo(index->mstrFullCode(), 0, 0, krtBlock, -40, -1);
    // The index then holds exactly the newest 40 bars.
    ASSERT_TRUE(waitFor([&] { return index->mpKLineArys[0].size() == 40; }, 10000));

    // Navigation period 0 opens the one-minute page, whose K-line type is 0.
    TKLineGraphicsFrame* v = open(code.constData(), 0);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->mKLineType, 0);
    // The stock's bar count, against which the index and plate counts are checked later.
    const int mainBars = int(c->mpKLineArys[0].size());
    ASSERT_GT(v->mGeometry.miDrawnBars, 50) << "the first drawn bars lie before the index's newest 40";
    QList<bool> hook;
    // Records each switch of the mouse hook: false when the window is being prepared, true when it
    // closes.
    v->mActiveMouseHook = [&](bool on) { hook.append(on); };
    int plateBarsAtShow = -1;
    ShowSpy spy;
    // Notes the plate's bar count at the moment the statistics window is shown.
    spy.onShow = [&](QObject* o) {
        if (qobject_cast<TInterStatisticsForm*>(o)) plateBarsAtShow = int(plate->mpKLineArys[0].size());
    };
    // The filter is installed on the application, so Show events of every widget pass through it.
    qApp->installEventFilter(&spy);

    QPoint release;
    // Bars 0 to 5 are six bars, matching the cycle of 6 checked below.
    TInterStatisticsForm* form = openStatistics(v, 0, 5, &release);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible()) << "waits for the comparison bars";
    // Two comparison requests are open: one for the index and one for the plate.
    EXPECT_EQ(v->miBlockAskCount, 2);
    EXPECT_EQ(hook, QList<bool>{false});
    ASSERT_TRUE(waitFor([&] { return form->isVisible(); }, 10000));
    // The plate holds all of its bars by the time the window is shown.
    EXPECT_EQ(plateBarsAtShow, mainBars) << "shown before the last packet of the plate's answer";
    // The index's older bars were asked as well, bringing it to the stock's count.
    EXPECT_EQ(int(index->mpKLineArys[0].size()), mainBars) << "the index's older bars were asked";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("区间统计"));

    // The changes against the server's own bars over the selected times.
    const std::vector<TKLineInfo>& bars = v->mCQKLDataAry;
    const int first = v->mGeometry.miFirstBar, last = first + 5;
    // Percentage change on the server from the open at the first selected time to the close at the
    // last one; for example open 10 and close 10.5 give 5. -1e9 when the first time is missing,
    // which makes the near check fail.
    auto serverRatio = [&](TCommodity* x) {
        const auto all = server->server->market().bars(gidOf(x->mstrFullCode().toLatin1().constData()), 0);
        // Times are converted to the wire encoding before they are compared with the server's
        // records.
        const uint32_t t0 = wire::dateTimeToWireTime(bars[size_t(first)].mTime);
        const uint32_t t1 = wire::dateTimeToWireTime(bars[size_t(last)].mTime);
        double open = 0, close = 0;
        for (const TKLINE_RECORD& r : all) {
            if (r.m_time == t0) open = price(r.m_open, x->mbyPrec());
            if (r.m_time == t1) close = price(r.m_close, x->mbyPrec());
        }
        return open > 0 ? (close - open) / open * 100 : -1e9;
    };
    ASSERT_TRUE(form->msDPRatio.has_value());
    ASSERT_TRUE(form->msHYRatio.has_value());
    EXPECT_NEAR(*form->msDPRatio, serverRatio(index), 1e-3);
    EXPECT_NEAR(*form->msHYRatio, serverRatio(plate), 1e-3);
    // Row 4 holds the comparison: its label in column 0, the index change in column 1 and the
    // plate change in column 3.
    EXPECT_EQ(cellText(*form, 4, 0), QStringLiteral("大盘对比"));
    EXPECT_EQ(cellText(*form, 4, 1), istat::SignedText(form->msDPRatio));
    EXPECT_EQ(cellText(*form, 4, 3), istat::SignedText(form->msHYRatio));
    EXPECT_EQ(form->edtCycle->text(), QStringLiteral("6"));
    EXPECT_EQ(form->edtStart->text(), dateTimeOfDaySerial(bars[size_t(first)].mTime).toString("yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(form->edtEnd->text(), dateTimeOfDaySerial(bars[size_t(last)].mTime).toString("yyyy-MM-dd hh:mm:ss"));
    // At the pointer, or left of it when the screen ends; below the main pane's top.
    EXPECT_TRUE(form->x() == release.x() || form->x() == release.x() - form->width() - 10) << form->x();
    // Its top lies 30 pixels below the top of the main pane's drawing area.
    EXPECT_EQ(form->y(), v->mapToGlobal(QPoint(0, 0)).y() + v->mASGraphics[0]->mCenterMainRect.top() + 30);

    // The table is drawn: every row holds dark label pixels on the light ground.
    const QImage shot = form->grab().toImage();
    // Setting VELMORA_STAT_PNG saves the screenshot to that path.
    if (qEnvironmentVariableIsSet("VELMORA_STAT_PNG")) shot.save(qEnvironmentVariable("VELMORA_STAT_PNG"));
    // The table's origin within the window, used to place the cell rectangles on the screenshot.
    const QPoint table = form->pbInfo->mapTo(form, QPoint(0, 0));
    for (int row = 0; row < TInterStatisticsGraphic::kRows; ++row) {
        // Each cell is clipped to the image, so the pixel loops stay inside it.
        const QRect cell = form->mDrawer->mCellRect(row, 0).translated(table) & shot.rect();
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) ink += qGray(shot.pixel(x, y)) < 160;
        EXPECT_GT(ink, 20) << "row " << row;
    }

    // Closing clears the block and switches the mouse hook back on.
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(hook.last(), true);
    EXPECT_FALSE(v->mASGraphics[0]->mHasDashBlock());
}

TEST_F(KLinePage, InterStatisticsOpensWithoutADroppedComparisonAnswer)
{
    const QByteArray code = freshStock();
    TKLineGraphicsFrame* v = open(code.constData(), 6);
    ASSERT_NE(v, nullptr);
    TCommodity* c = term->comm(code.constData());
    ASSERT_FALSE(c->mPlanks.isEmpty());
    // Only the plate's day bars are cleared, so its comparison has to be asked from the server.
    forgetBars(c->mPlanks.first(), kline::kPeriodDay);
    QList<bool> hook;
    v->mActiveMouseHook = [&](bool on) { hook.append(on); };
    // A short timeout lets the window open without its answer within the wait below.
    v->miBlockAskTimeoutMs = 300;

    // The server answers no K-line request.
    server->server->faults().drop.insert(wire::cmdKLine);
    // The destructor clears the drop list on every way out of the test, including early returns
    // from failed ASSERTs.
    struct Undrop {
        ~Undrop() { server->server->faults().drop.clear(); }
    } undrop;
    // Bars 2 to 8 are seven bars, matching the cycle of 7 checked below.
    TInterStatisticsForm* form = openStatistics(v, 2, 8);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_GE(v->miBlockAskCount, 1);
    ASSERT_TRUE(waitFor([&] { return form->isVisible(); }, 5000)) << "never opened";
    // The timeout clears the count of open requests.
    EXPECT_EQ(v->miBlockAskCount, 0);
    // The plate's change has no data and shows "--", while the first row still has values.
    EXPECT_EQ(cellText(*form, 4, 3), QStringLiteral("--"));
    EXPECT_NE(cellText(*form, 0, 1), QStringLiteral("--"));
    EXPECT_EQ(form->edtCycle->text(), QStringLiteral("7"));
    // The hook is switched off once while waiting and switched on again only when the window
    // closes.
    EXPECT_EQ(hook, QList<bool>{false});
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    EXPECT_EQ(hook, (QList<bool>{false, true}));
}

TEST_F(KLinePage, InterStatisticsEndButtonsAndAdjustedCharts)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // Adjusted bars ask nothing and compare with nothing.
    v->mSetCQType(ctFront);
    TInterStatisticsForm* form = openStatistics(v, 0, 3);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(v->miBlockAskCount, 0);
    EXPECT_EQ(cellText(*form, 4, 1), QStringLiteral("--"));
    EXPECT_EQ(cellText(*form, 4, 3), QStringLiteral("--"));

    // The form's own selection ends, relative to the first drawn bar.
    auto range = [&] { return std::make_pair(form->mnSelectBeginIndex, form->mnSelectEndIndex); };
    auto click = [&](QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    const QString start = form->edtStart->text();
    click(form->btnStartLeft);   // below the first drawn bar: refused
    // The start cannot move below the first drawn bar; the range and the start text stay the same.
    EXPECT_EQ(range(), std::make_pair(0, 3));
    EXPECT_EQ(form->edtStart->text(), start);
    click(form->btnEndLeft);
    click(form->btnEndLeft);
    // Two moves bring the end from 3 to 1.
    EXPECT_EQ(range(), std::make_pair(0, 1));
    // The cycle counts both ends: bars 0 to 1 give 2.
    EXPECT_EQ(form->edtCycle->text(), QStringLiteral("2"));
    // The view's selection follows the form.
    EXPECT_EQ(std::make_pair(v->mSelectBeginIndex, v->mSelectEndIndex), std::make_pair(0, 1));
    click(form->btnEndLeft);     // first = last: refused
    click(form->btnStartRight);
    // Neither a move of the end to 0 nor a move of the start to 1 is allowed, since either would
    // make the first bar equal the last one.
    EXPECT_EQ(range(), std::make_pair(0, 1));
    EXPECT_EQ(form->edtCycle->text(), QStringLiteral("2"));
    // Out to the last drawn bar, and no further.
    const int lastDrawn = v->mGeometry.miDrawnBars - 1;
    while (form->mnSelectEndIndex < lastDrawn) ASSERT_TRUE(form->mMoveEnd(istat::mvEndRight));
    const QString end = form->edtEnd->text();
    click(form->btnEndRight);
    EXPECT_EQ(range(), std::make_pair(0, lastDrawn));
    // Moving the end past the last drawn bar is refused, and the end text stays the same.
    EXPECT_EQ(form->edtEnd->text(), end);
    EXPECT_TRUE(v->mASGraphics[0]->mHasDashBlock());
    form->reject();
    // reject() closes the window and clears the dashed block.
    EXPECT_FALSE(v->mASGraphics[0]->mHasDashBlock());
    // Switches adjustment off again.
    v->mSetCQType(ctNone);
}

TEST_F(KLinePage, PaletteLineDrawnByDragEndsWherePointerWasAndDeleteRemovesIt)
{
    TKLineGraphicsFrame* v = open("SH600000", 6);
    ASSERT_NE(v, nullptr);
    // "画线" opens the palette; picking "Line" twice switches it off again.
    QTest::mouseClick(v->lblDraw, Qt::LeftButton);
    ASSERT_TRUE(v->mDrawToolForm && v->mDrawToolForm->isVisible());
    QToolButton* line = v->mDrawToolForm->mButton(QStringLiteral("Line"));
    ASSERT_NE(line, nullptr);
    // A click on Line switches the tool on, a second click switches it off again, and a third
    // switches it on for the drawing below.
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(v->mDOTool.mTool, tdtLine);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(v->mDOTool.mTool, tdtSelect);
    QTest::mouseClick(line, Qt::LeftButton);

    // Press, drag, release in the main pane.
    TAnalysisGraphics& main = *v->mASGraphics[0];
    QWidget* pane = v->mPaneWidgets[0];
    const int top = main.mCenterMainRect.top();
    // From bar 10 to bar 40, 60 and 150 pixels below the top of the main pane's drawing area.
    const QPoint from(int(std::lround(main.mIdx2X(10))), top + 60), to(int(std::lround(main.mIdx2X(40))), top + 150);
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, from);
    // The move carries the left button in its button state, so the pane treats it as a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), pane->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane, &drag);
    // An active object exists while the drag lasts.
    ASSERT_NE(v->mDOTool.mActive(), nullptr);   // the rubber band follows
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, to);
    // Releasing the mouse creates the drawing document with exactly one line, which becomes
    // selected.
    ASSERT_NE(v->mDOTool.mDrawingDoc, nullptr);
    ASSERT_EQ(v->mDOTool.mDrawingDoc->mCount(), 1);
    TDrawingObj* o = v->mDOTool.mDrawingDoc->mItem(0);
    EXPECT_EQ(o->mObjType, tdtLine);
    EXPECT_EQ(v->mDOTool.mObjSelected, o);
    // The stored screen ends match the press and release points within one pixel.
    EXPECT_NEAR(o->mDisLx, from.x(), 1.0);
    EXPECT_NEAR(o->mDisLy, from.y(), 1.0);
    EXPECT_NEAR(o->mDisRx, to.x(), 1.0);
    EXPECT_NEAR(o->mDisRy, to.y(), 1.0);
    // The line's ends are also anchored to the times of bars 10 and 40.
    EXPECT_EQ(o->mmDateLeft, v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + 10)].mTime);
    EXPECT_EQ(o->mDateRight, v->mCQKLDataAry[size_t(v->mGeometry.miFirstBar + 40)].mTime);
    // The tool is off again, in the palette too.
    EXPECT_EQ(v->mDOTool.mTool, tdtSelect);
    EXPECT_FALSE(line->isChecked());
    // The line is on the pane's image, in its colour, halfway along.
    auto yellowNear = [&](const QImage& img, QPoint at) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.pixel(at + QPoint(dx, dy)) == qRgb(255, 255, 0)) return true;
        return false;
    };
    const QPoint mid = (from + to) / 2;
    EXPECT_TRUE(yellowNear(pane->grab().toImage(), mid));

    // Delete takes the drawing first; the indicators stay.
    const int inds = main.mIndCount();
    // Delete removes the drawing and leaves the indicator count as it was.
    QTest::keyClick(v, Qt::Key_Delete);
    EXPECT_EQ(v->mDOTool.mDrawingDoc->mCount(), 0);
    EXPECT_EQ(main.mIndCount(), inds);
    EXPECT_FALSE(yellowNear(pane->grab().toImage(), mid));

    // Ctrl+2 and "画线工具" open the palette; "DeleteAll" asks, then clears.
    v->mDrawToolForm->hide();
    // Ctrl+2 opens the palette again, and the menu action for the palette is enabled.
    QTest::keyClick(v, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(v->mDrawToolForm->isVisible());
    EXPECT_TRUE(v->actDrawTool->isEnabled());
    // Sets the horizontal line tool directly; a single click places that line.
    v->mDOTool.mTool = tdtHorLine;
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, mid);
    ASSERT_EQ(v->mDOTool.mDrawingDoc->mCount(), 1);
    int asked = 0;
    // The confirm callback answers no the first time it is asked and yes the second time.
    v->mDrawToolForm->mConfirmDeleteAll = [&](QWidget*) { return ++asked == 2; };
    QToolButton* all = v->mDrawToolForm->mButton(QStringLiteral("DeleteAll"));
    QTest::mouseClick(all, Qt::LeftButton);   // answered no
    // Refusing the question leaves the drawing in place.
    EXPECT_EQ(v->mDOTool.mDrawingDoc->mCount(), 1);
    QTest::mouseClick(all, Qt::LeftButton);   // answered yes
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(v->mDOTool.mDrawingDoc->mCount(), 0);

    // Another period shows its own drawings: none here.
    page->mChangeKLineType(kline::kPeriodWeek);
    ASSERT_TRUE(waitFor([&] { return v->KLineType() == kline::kPeriodWeek; }, 10000));
    EXPECT_EQ(v->mDOTool.mDrawingDoc, nullptr);
    EXPECT_EQ(v->mDOTool.miPeriod, kline::kPeriodWeek);
}
