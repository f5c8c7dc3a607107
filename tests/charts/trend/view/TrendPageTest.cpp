// The trend page against the demo server: the view gets the security and its
// minutes, the day count and overlays become requests, the opening auction
// is asked until it is over, the information strip and the panel's place,
// and F5 asks for the K-line page.
#include "charts/trend/view/TrendGraphicsFrame.h"
#include "charts/trend/view/ZSFrame.h"
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "support/PageHarness.h"

#include <QFile>

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using harness::waitFor;

class TrendPage : public harness::PageSuite {
protected:
    static void SetUpTestSuite()
    {
        PageSuite::SetUpTestSuite();
        ASSERT_NE(term, nullptr);
        ASSERT_TRUE(term->useShippedCustomXml());
        // No message box may block a test; every message is recorded.
        qxdlg::SetMessageSink([](const QString&, const QString& text, bool) {
            messages << text;
            return true;
        });
    }
    static void TearDownTestSuite()
    {
        qxdlg::SetMessageSink({});
        PageSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        page = TQxBaseFrame::mMake<TZSFrame>(nullptr);
        page->resize(1200, 800);
        page->show();
        term->show(page);
    }
    void TearDown() override
    {
        term->show(nullptr);
        TQxBaseFrame::mFree(page);
        page = nullptr;
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char(' ')).toStdString();
        messages.clear();
    }

    static QStringList messages;
    TZSFrame* page = nullptr;
};
QStringList TrendPage::messages;

TEST_F(TrendPage, ShowsTheSecurityWithItsMinutesAuctionAndLayout)
{
    TCommodity* c = term->comm("SH600000");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(page->meType, ctTrend);
    int redrawn = 0;
    QObject::connect(page->TrendFrame(), &TTrendGraphicsFrame::trendRedrawn, page, [&] { ++redrawn; });
    page->mSetComm(c, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, 1);
    EXPECT_EQ(page->TrendFrame()->TDGraphics()->Commodity(), c);
    ASSERT_TRUE(waitFor([&] { return c->miMinNum > 0 && redrawn > 0; }));
    EXPECT_EQ(page->TrendFrame()->DaysCount(), 1);

    // A Shanghai stock shows its opening auction; at 10:31 it is over, so
    // the page stops asking.
    ASSERT_TRUE(waitFor([&] { return c->mbAuctionFinished; }));
    EXPECT_FALSE(c->AuctionAry.empty());
    EXPECT_FALSE(page->AuctionTimer()->isActive());
    EXPECT_TRUE(page->TrendFrame()->mbHasAuction);

    // The chart left, the information strip below it, the panel's place right.
    QWidget* place = page->findChild<QWidget*>(QStringLiteral("StockInfoPlace"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->width(), 210);   // "PKWidth" of the shipped settings
    EXPECT_EQ(page->InfoStrip()->height(), TZSInfoStrip::kExpandedHeight);
    const QRect chart(page->TrendFrame()->mapTo(page, QPoint(0, 0)), page->TrendFrame()->size());
    const QRect strip(page->InfoStrip()->mapTo(page, QPoint(0, 0)), page->InfoStrip()->size());
    EXPECT_LE(chart.bottom(), strip.top());
    EXPECT_LE(chart.right(), place->mapTo(page, QPoint(0, 0)).x());
    const QImage shot = page->TrendFrame()->ChartWidget()->grab().toImage();
    int lit = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) lit += qGray(shot.pixel(x, y)) > 40;
    EXPECT_GT(lit, 50);

    // A pushed quote reaches the chart and adds the trade it brings.
    ASSERT_TRUE(waitFor([&] { return c->mbCJMXReqFinished; }));
    const int before = redrawn;
    const size_t trades = c->CJMXAry.size();
    demo::Market& m = server->server->market();
    m.setSecond(m.second() + 120);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return redrawn > before; }));
    EXPECT_EQ(c->CJMXAry.size(), trades + 1);
    EXPECT_DOUBLE_EQ(c->CJMXAry.back().m_time, c->mTime());

    // The strip collapses to its header and remembers its height.
    page->InfoStrip()->Toggle();
    EXPECT_EQ(page->InfoStrip()->height(), TZSInfoStrip::kCollapsedHeight);
    EXPECT_EQ(term->ds.mDocs().mReadNewsHeight().miHeight, TZSInfoStrip::kCollapsedHeight);

    // Ctrl+L hides the panel; hiding the page stores its width.
    int key = Qt::Key_L;
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_FALSE(place->isVisible());
    page->hide();
    EXPECT_EQ(term->ds.mDocs().mReadPanelWidth().miWidth, 210);

    // A stored width above 399 gives 399; none or a bad one gives 250.
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    struct Case { const char* stored; int width; };
    for (const Case& k : {Case{"500", TCommFrame::kMaxPanelWidth}, Case{"0", TCommFrame::kDefaultPanelWidth},
                          Case{"x", TCommFrame::kDefaultPanelWidth}}) {
        term->ds.mDocs().mCustomXML.documentElement().firstChildElement("UI").setAttribute(
            QStringLiteral("PKWidth"), QString::fromLatin1(k.stored));
        page->show();
        EXPECT_TRUE(waitFor([&] { return place->isVisible() && place->width() == k.width; }, 2000)) << k.stored;
        page->hide();
    }
}

TEST_F(TrendPage, DaysAndOverlaysBecomeRequests)
{
    TCommodity* c = term->comm("SH600000");
    TCommodity* idx = term->comm("SH000001");
    ASSERT_NE(idx, nullptr);
    page->mSetComm(c, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, 2);
    EXPECT_EQ(page->TrendFrame()->DaysCount(), 2);
    EXPECT_EQ(page->Period(), 2);
    ASSERT_TRUE(waitFor([&] { return c->miTimeCount >= 2 && c->miMinAskCount == 0 && c->MinTimes[0] > 0; }));

    // More days than held are asked; fewer are drawn from memory.
    page->TrendFrame()->mSelectDayCaption(QStringLiteral("5日"));
    EXPECT_EQ(c->miMinDays, 5);
    ASSERT_TRUE(waitFor([&] { return c->miTimeCount == 5 && c->miMinAskCount == 0; }));
    EXPECT_GT(c->MinTimes[0], 0.0);
    page->TrendFrame()->mSelectDayCaption(QStringLiteral("3日"));
    EXPECT_EQ(page->TrendFrame()->DaysCount(), 3);
    EXPECT_EQ(c->miTimeCount, 5);
    EXPECT_EQ(page->Period(), 3);

    // An overlay: its quote and minutes come with the page's.
    ASSERT_TRUE(page->TrendFrame()->mAddOverly(idx));
    EXPECT_TRUE(term->ds.mDynaCodeList().contains(QStringLiteral("SH000001")));
    EXPECT_EQ(term->ds.mDynaCodeList().first(), QStringLiteral("SH600000"));
    ASSERT_TRUE(waitFor([&] { return idx->miMinNum > 0; }));
}

TEST_F(TrendPage, F5AsksForTheKLinePageOfTheSameSecurity)
{
    TCommodity* c = term->comm("SH600000");
    page->mSetComm(c, 3, 12, 150, fidZhangFu, stDescend, 1);
    term->display.navigations.clear();
    int key = Qt::Key_F5;
    page->mFormKeyDown(nullptr, key, Qt::NoModifier);
    ASSERT_EQ(term->display.navigations.size(), 1);
    const TGotoRequest r = term->display.navigations.first();
    EXPECT_EQ(r.meNextType, ctKLine);
    EXPECT_EQ(r.miExc, c->miExc());
    EXPECT_EQ(r.mwID, c->mwID());
    EXPECT_EQ(r.miSetIdx, 3);
    EXPECT_EQ(r.meSortField, fidZhangFu);
    EXPECT_EQ(r.meSortType, stDescend);
    EXPECT_EQ(r.mwPos, 12);
    EXPECT_EQ(r.mwTotal, 150);

    // The panel's double-click opens the trade details in the same list.
    term->display.navigations.clear();
    page->mOpenCJMX();
    ASSERT_EQ(term->display.navigations.size(), 1);
    EXPECT_EQ(term->display.navigations.first().meNextType, ctCJMX);
    EXPECT_EQ(term->display.navigations.first().mwID, c->mwID());
    EXPECT_EQ(term->display.navigations.first().miSetIdx, 3);
    EXPECT_EQ(term->display.navigations.first().mwPos, TCommFrame::kNoPos);

    // A period label of the view opens the K-line page in that period; the
    // K-line page takes the navigation index (day bars: 6, week bars: 7).
    for (const auto& [label, nav] : {std::pair{QStringLiteral("日线"), 6}, std::pair{QStringLiteral("周线"), 7},
                                     std::pair{QStringLiteral("5分钟"), 1}}) {
        term->display.navigations.clear();
        page->TrendFrame()->mPeriodLabelUp(label);
        ASSERT_EQ(term->display.navigations.size(), 1) << label.toStdString();
        EXPECT_EQ(term->display.navigations.first().miPeriod, nav) << label.toStdString();
    }
}

}  // namespace
