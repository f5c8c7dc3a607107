// The stock information panel on a single-security page against the demo
// server: the ladder and figures show the server's quote, a pushed trade
// reaches the trades of the 明细 tab, the panel hides and shows with the
// page's key, and the watch-list button adds and removes.
#include "demo/DemoServer.h"
#include "demo/Market.h"
#include "model/Commodity.h"
#include "net/DataService.h"
#include "panels/CJMXFrame.h"
#include "panels/info/StockInfoFrame.h"
#include "model/VelupUtils.h"
#include "protocol/WireCodec.h"
#include "support/PageHarness.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using harness::waitFor;
using namespace stkinfo;

// Each test opens one trade-detail page through open() and tears it down in TearDown; gidOf maps a
// full code to the demo market's security id so expected values can be read straight from the
// server's market.
class InfoPanel : public harness::PageSuite {
protected:
    // Tests that free the page themselves set page to null, so this does not free it a second
    // time.
    void TearDown() override
    {
        term->show(nullptr);
        if (page) TQxBaseFrame::mFree(page);
        page = nullptr;
    }
    // A trade-detail page with its panel showing AFullCode, quote and trades in.
    TStockInfoFrame* open(const QString& AFullCode)
    {
        page = TQxBaseFrame::mMake<TCJMXFrame>(nullptr);
        page->resize(1000, 760);
        page->show();
        term->show(page);
        comm = term->comm(AFullCode.toLatin1().constData());
        EXPECT_NE(comm, nullptr);
        // An unknown code yields no panel; callers assert on the result.
        if (!comm) return nullptr;
        page->mSetComm(comm, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, -1);
        // The panel is the page's info frame; the cast gives null if that frame is of another
        // type.
        auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
        EXPECT_NE(panel, nullptr);
        // Returns only after the trade request finished, the last price is positive and at least
        // one trade is in, so the ladder and trade list have data; a timeout is recorded but the
        // panel is still returned.
        EXPECT_TRUE(waitFor([&] { return comm->mbCJMXReqFinished && comm->msNew() > 0 && !comm->CJMXAry.empty(); }));
        return panel;
    }
    // Linear search over the market's securities; -1 when no security has that code.
    int gidOf(const QString& AFullCode) const
    {
        for (const demo::Security& s : server->server->market().securities())
            if (QString::fromLatin1(s.fullCode()) == AFullCode) return s.gid;
        return -1;
    }

    TCJMXFrame* page = nullptr;
    TCommodity* comm = nullptr;
};

TEST_F(InfoPanel, LadderAndFiguresShowTheServersQuoteAndPushedTradesReachTheTradeList)
{
    TStockInfoFrame* panel = open(QStringLiteral("SH600000"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->meType, ctStockInfo);
    EXPECT_EQ(panel->mCommodity, comm);
    EXPECT_EQ(panel->mTabs, (QList<TTabType>{tabMX}));
    // 36 pixels per level plus 26; with 5 levels that is 36 * 5 + 26 = 206.
    EXPECT_EQ(panel->mnStkMMPHeight, 36 * LevelCount(*comm) + 26);
    ASSERT_EQ(LevelCount(*comm), 5);
    ASSERT_GT(panel->width(), 150);

    // The ladder shows the server's book.
    const int gid = gidOf(comm->mstrFullCode());
    ASSERT_GE(gid, 0);
    demo::Market& m = server->server->market();
    // Kept as a lambda so the same comparison runs again after the push below.
    auto expectBook = [&] {
        const TDYNA_RECORD r = m.dynaRecord(gid);
        // Quote prices are integers scaled by 10^prec: with prec 2, 1023 shows as 10.23.
        const double scale = 1.0 / wire::pow10(comm->mbyPrec());
        const QList<TLadderRow> rows = Ladder(*comm, LevelCount(*comm));
        // Ten rows for five levels: asks first with the best ask last (level i at row 4 - i), then
        // bids with the best bid first (level i at row 5 + i).
        ASSERT_EQ(rows.size(), 10);
        for (int i = 0; i < 5; ++i) {
            const TLadderRow& ask = rows[4 - i];
            const TLadderRow& bid = rows[5 + i];
            // A zero price marks an empty level, which is not compared.
            if (r.m_askPrice[i]) {
                EXPECT_EQ(ask.mPrice.mstrText, QString::number(r.m_askPrice[i] * scale, 'f', comm->mbyPrec()));
                EXPECT_EQ(ask.mVolume.mstrText, QString::number(r.m_askVolume[i]));
            }
            if (r.m_bidPrice[i]) {
                EXPECT_EQ(bid.mPrice.mstrText, QString::number(r.m_bidPrice[i] * scale, 'f', comm->mbyPrec()));
                EXPECT_EQ(bid.mVolume.mstrText, QString::number(r.m_bidVolume[i]));
            }
        }
        EXPECT_EQ(PriceBox(*comm).mPrice.mstrText, QString::number(r.m_new * scale, 'f', comm->mbyPrec()));
        // Total volume is compared in the unit-suffixed text Int64ToUnitStr makes.
        EXPECT_EQ(DynValue(*comm, u"总手"_qs).mstrText, TVelupUtils::Int64ToUnitStr(r.m_volume));
    };
    expectBook();
    // Figures derived from the quote and the code table.
    EXPECT_NE(DynValue(*comm, u"换手"_qs).mstrText, "--");
    EXPECT_NE(DynValue(*comm, u"涨停"_qs).mstrText, "--");

    // A pushed quote with a new trade: the panel redraws, the trade list ends with it.
    const int draws = panel->DrawCount(), ticks = panel->TickDrawCount();
    const size_t n = comm->CJMXAry.size();
    // Moving the demo clock on 300 seconds before the push gives the round a new trade.
    m.setSecond(m.second() + 300);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return comm->CJMXAry.size() > n; }));
    // Both the whole-panel draw count and the trade-area draw count must rise.
    EXPECT_GT(panel->DrawCount(), draws);
    EXPECT_GT(panel->TickDrawCount(), ticks);
    expectBook();
    // The trade area fits one row per 20 pixels; a 200-pixel area holds 10.
    const int rows = panel->TickRect().height() / 20;
    ASSERT_GT(rows, 2);
    const QList<TTickRow> shown = TickRows(*comm, rows);
    ASSERT_FALSE(shown.isEmpty());
    const TCJMXInfo& last = comm->CJMXAry.back();
    // The newest trade is the last row shown.
    EXPECT_EQ(shown.back().mVolume.mstrText, QString::number(last.mcVolume));
    EXPECT_EQ(shown.back().mPrice.mstrText, QString::number(last.msPrice, 'f', comm->mbyPrec()));

    // The pixels of the trade region are not black any more; the panel is filled.
    const QImage img = panel->grab().toImage();
    const QRect tr = panel->TickRect();
    int lit = 0;
    // Only the band of drawn rows, 20 pixels each, is scanned; a pixel counts as lit when its gray
    // level is above 60.
    for (int y = tr.top(); y < tr.top() + 20 * int(shown.size()); ++y)
        for (int x = 0; x < tr.width(); ++x) lit += qGray(img.pixel(x, y)) > 60;
    EXPECT_GT(lit, 50);
}

TEST_F(InfoPanel, CtrlLHidesAndShowsThePanelAndADoubleClickOpensTradeDetails)
{
    TStockInfoFrame* panel = open(QStringLiteral("SH600000"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // Ctrl+L toggles: the first press hides the panel, the second shows it again.
    int key = Qt::Key_L;
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
    key = Qt::Key_L;
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());

    // A double-click on the trades records one navigation whose next page is trade details.
    const int before = int(term->display.navigations.size());
    QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, panel->TickRect().center());
    ASSERT_TRUE(waitFor([&] { return int(term->display.navigations.size()) > before; }));
    EXPECT_EQ(term->display.navigations.back().meNextType, ctCJMX);
}


// An index gets the index-list and contribution tabs rather than the trade tab.
TEST_F(InfoPanel, IndexAndContributionListsFillSortAndOpenTheTrendPage)
{
    page = TQxBaseFrame::mMake<TCJMXFrame>(nullptr);
    page->resize(1000, 900);
    page->show();
    term->show(page);
    comm = term->comm("SH000001");
    ASSERT_NE(comm, nullptr);
    page->mSetComm(comm, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, -1);
    auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mTabs, (QList<TTabType>{tabZS, tabGX}));
    EXPECT_EQ(panel->mTabType, tabZS);
    // An index's quote block is a fixed 340 pixels high.
    EXPECT_EQ(panel->mnIndexDynaHeight, 340);

    // The index list the page asked: names and prices of the known indexes.
    ASSERT_TRUE(waitFor([&] { return !panel->ListRows().isEmpty() && comm->msNew() > 0; }));
    const TListRow first = panel->ListRows().first();
    ASSERT_NE(first.mComm, nullptr);
    EXPECT_EQ(first.mstrName, first.mComm->mstrName());
    // Index values show the last price with two decimals.
    EXPECT_EQ(first.mValue.mstrText, QString::asprintf("%0.2f", first.mComm->msNew()));

    // The contribution tab asks 33029 and lists the values ÷ 100 in the order asked.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->TabRect(tabGX).center());
    EXPECT_EQ(panel->mTabType, tabGX);
    ASSERT_TRUE(waitFor([&] { return !panel->ListRows().isEmpty(); }));
    // The expected values are the data service's contribution entries with a known security, each
    // divided by 100: 1234 becomes 12.34.
    auto values = [&] {
        QList<double> v;
        for (const TIndexOfUp& o : term->ds.ArrIndexOfUp())
            if (o.comm) v << o.m_nValue / 100.0;
        return v;
    };
    const QList<double> ascending = values();
    // The list has one row per entry with a security, and mOfferList holds the same count.
    ASSERT_EQ(panel->ListRows().size(), ascending.size());
    EXPECT_EQ(panel->ListRows().first().mValue.mstrText, QString::asprintf("%0.2f", ascending.first()));
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_EQ(panel->mOfferList.size(), ascending.size());

    // A click on the sort arrow asks again in the other order.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->SortRect().center());
    // The arrow flips the order and asks the server again.
    EXPECT_EQ(panel->meSortType, stDescend);
    // The wait ends only when the stored entries differ from the ascending answer, which means the
    // new answer has arrived.
    ASSERT_TRUE(waitFor([&] { const QList<double> v = values(); return !v.isEmpty() && v != ascending; }));
    const QList<double> descending = values();
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    ASSERT_TRUE(waitFor([&] { return panel->ListRows().first().mValue.mstrText == QString::asprintf("%0.2f", descending.first()); }));

    // A double-click on a row opens that security's trend page.
    const int before = int(term->display.navigations.size());
    // The point is 30 pixels in from the list's left edge, halfway down the first row.
    const QPoint row0 = panel->ListRect().topLeft() + QPoint(30, TStockInfoFrame::kListRow / 2);
    QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, row0);
    // The navigation is recorded during the click itself, with no wait.
    ASSERT_EQ(int(term->display.navigations.size()), before + 1);
    const TGotoRequest r = term->display.navigations.back();
    EXPECT_EQ(r.meNextType, ctTrend);
    // The navigation carries the exchange and id of the row's security.
    EXPECT_EQ(r.miExc, panel->ListRows().first().mComm->miExc());
    EXPECT_EQ(r.mwID, panel->ListRows().first().mComm->mwID());
}

// A terminal logged in with the demo account.
struct AccountTerminal : harness::GuestTerminal {
    using harness::GuestTerminal::GuestTerminal;
    // Logs in with the demo account and waits up to 20 seconds for the display to see
    // initialisation finish.
    bool login()
    {
        session.mDoLogin(harness::demoAccount());
        return waitFor([&] { return display.afterInit > 0; }, 20000);
    }
    // A second cloud group (server group 1), downloaded from the account.
    int addCloudGroup1()
    {
        // The group is added only locally, marked cloud with server group 1; the returned index
        // addresses it in FZXGs.
        TCusPlank g;
        g.miID = 9001;
        g.mstrName = QStringLiteral("云端二");
        g.mbCloud = true;
        g.mbyGroup = 1;
        ds.FZXGs().append(g);
        return int(ds.FZXGs().size()) - 1;
    }
};

// Matches on the member's code alone.
bool holds(const TCusPlank& g, const QString& code)
{
    return std::any_of(g.mMembers.begin(), g.mMembers.end(), [&](const TZXMember& m) { return m.mstrCode == code; });
}

TEST_F(InfoPanel, WatchListAddAndRemoveUploadEveryChangedCloudGroup)
{
    // A stock no group of the account holds yet.
    QString code;
    // The loop keeps the last SZ stock in market order.
    for (const demo::Security& s : server->server->market().securities())
        if (s.type == ctSTOCK && s.exc == demo::kExcSZ) code = QString::fromLatin1(s.fullCode());
    ASSERT_FALSE(code.isEmpty());
    {
        // Terminal a lives only in this block, so b below logs in as a fresh start.
        AccountTerminal a(server->server->port());
        ASSERT_TRUE(a.login());
        // mFindCloudZXG(0) gives the index of the account's cloud group 0, or below 0 if it has
        // none.
        const int g0 = a.ds.mFindCloudZXG(0);
        ASSERT_GE(g0, 0);
        const int g1 = a.addCloudGroup1();   // new on this server: nothing to download
        ASSERT_FALSE(holds(a.ds.FZXGs()[g0], code));

        page = TQxBaseFrame::mMake<TCJMXFrame>(nullptr);
        page->resize(1000, 760);
        TCommodity* c = a.comm(code.toLatin1().constData());
        ASSERT_NE(c, nullptr);
        page->mSetComm(c, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, -1);
        auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
        ASSERT_NE(panel, nullptr);
        // Before any add, the panel offers no removal.
        EXPECT_FALSE(panel->ZXRemoves());

        // The test takes a changed version on each group as the sign that the group went up to the
        // server.
        const int64_t v0 = a.ds.FZXGs()[g0].mui64Ver, v1 = a.ds.FZXGs()[g1].mui64Ver;
        ASSERT_TRUE(panel->mAddToWatchList(a.ds.FZXGs()[g0].miID));
        ASSERT_TRUE(panel->mAddToWatchList(a.ds.FZXGs()[g1].miID));
        // Adding to either group turns removal on.
        EXPECT_TRUE(panel->ZXRemoves());
        const TZXMember& added = a.ds.FZXGs()[g0].mMembers.back();
        EXPECT_EQ(added.mstrCode, code);
        // The added member carries a positive cost price.
        EXPECT_GT(added.msCostPrice, 0);
        ASSERT_TRUE(waitFor([&] { return a.ds.FZXGs()[g0].mui64Ver != v0 && a.ds.FZXGs()[g1].mui64Ver != v1; }));

        // Remove: both groups change and both are uploaded.
        const int64_t w0 = a.ds.FZXGs()[g0].mui64Ver, w1 = a.ds.FZXGs()[g1].mui64Ver;
        // One call removes the security from both groups that hold it.
        panel->mRemoveFromWatchLists();
        EXPECT_FALSE(panel->ZXRemoves());
        EXPECT_FALSE(holds(a.ds.FZXGs()[g0], code));
        EXPECT_FALSE(holds(a.ds.FZXGs()[g1], code));
        ASSERT_TRUE(waitFor([&] { return a.ds.FZXGs()[g0].mui64Ver != w0 && a.ds.FZXGs()[g1].mui64Ver != w1; }));
        // The page is freed while terminal a still exists, and page is cleared so TearDown does
        // not free it again.
        TQxBaseFrame::mFree(page);
        page = nullptr;
    }
    // The next start downloads groups without the security.
    AccountTerminal b(server->server->port());
    ASSERT_TRUE(b.login());
    const int g0 = b.ds.mFindCloudZXG(0);
    ASSERT_GE(g0, 0);
    // Group 1 is re-added locally and then downloaded; its version change shows the download
    // arrived.
    const int g1 = b.addCloudGroup1();
    const int64_t before = b.ds.FZXGs()[g1].mui64Ver;
    b.ds.mAskDownloadZX(1);
    ASSERT_TRUE(waitFor([&] { return b.ds.FZXGs()[g1].mui64Ver != before; }));
    // Neither downloaded group holds the code, so both removals reached the server.
    EXPECT_FALSE(holds(b.ds.FZXGs()[g0], code));
    EXPECT_FALSE(holds(b.ds.FZXGs()[g1], code));
}

}  // namespace
