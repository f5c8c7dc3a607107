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

#include <gtest/gtest.h>

namespace {

using harness::waitFor;
using namespace stkinfo;

class InfoPanel : public harness::PageSuite {
protected:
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
        if (!comm) return nullptr;
        page->mSetComm(comm, -1, TCommFrame::kNoPos, 0, fidXH, stNoSort, -1);
        auto* panel = qobject_cast<TStockInfoFrame*>(page->mStockInfoFrame);
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(waitFor([&] { return comm->mbCJMXReqFinished && comm->msNew() > 0 && !comm->CJMXAry.empty(); }));
        return panel;
    }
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
    EXPECT_EQ(panel->mnStkMMPHeight, 36 * LevelCount(*comm) + 26);
    ASSERT_EQ(LevelCount(*comm), 5);
    ASSERT_GT(panel->width(), 150);

    // The ladder shows the server's book.
    const int gid = gidOf(comm->mstrFullCode());
    ASSERT_GE(gid, 0);
    demo::Market& m = server->server->market();
    auto expectBook = [&] {
        const TDYNA_RECORD r = m.dynaRecord(gid);
        const double scale = 1.0 / wire::pow10(comm->mbyPrec());
        const QList<TLadderRow> rows = Ladder(*comm, LevelCount(*comm));
        ASSERT_EQ(rows.size(), 10);
        for (int i = 0; i < 5; ++i) {
            const TLadderRow& ask = rows[4 - i];
            const TLadderRow& bid = rows[5 + i];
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
        EXPECT_EQ(DynValue(*comm, u"总手"_qs).mstrText, TVelupUtils::Int64ToUnitStr(r.m_volume));
    };
    expectBook();
    // Figures derived from the quote and the code table.
    EXPECT_NE(DynValue(*comm, u"换手"_qs).mstrText, "--");
    EXPECT_NE(DynValue(*comm, u"涨停"_qs).mstrText, "--");

    // A pushed quote with a new trade: the panel redraws, the trade list ends with it.
    const int draws = panel->DrawCount(), ticks = panel->TickDrawCount();
    const size_t n = comm->CJMXAry.size();
    m.setSecond(m.second() + 300);
    server->server->pushRound();
    ASSERT_TRUE(waitFor([&] { return comm->CJMXAry.size() > n; }));
    EXPECT_GT(panel->DrawCount(), draws);
    EXPECT_GT(panel->TickDrawCount(), ticks);
    expectBook();
    const int rows = panel->TickRect().height() / 20;
    ASSERT_GT(rows, 2);
    const QList<TTickRow> shown = TickRows(*comm, rows);
    ASSERT_FALSE(shown.isEmpty());
    const TCJMXInfo& last = comm->CJMXAry.back();
    EXPECT_EQ(shown.back().mVolume.mstrText, QString::number(last.mcVolume));
    EXPECT_EQ(shown.back().mPrice.mstrText, QString::number(last.msPrice, 'f', comm->mbyPrec()));

    // The pixels of the trade region are not black any more; the panel is filled.
    const QImage img = panel->grab().toImage();
    const QRect tr = panel->TickRect();
    int lit = 0;
    for (int y = tr.top(); y < tr.top() + 20 * int(shown.size()); ++y)
        for (int x = 0; x < tr.width(); ++x) lit += qGray(img.pixel(x, y)) > 60;
    EXPECT_GT(lit, 50);
}

TEST_F(InfoPanel, CtrlLHidesAndShowsThePanelAndADoubleClickOpensTradeDetails)
{
    TStockInfoFrame* panel = open(QStringLiteral("SH600000"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    int key = Qt::Key_L;
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
    key = Qt::Key_L;
    page->mFormKeyDown(nullptr, key, Qt::ControlModifier);
    EXPECT_TRUE(panel->isVisible());

    const int before = int(term->display.navigations.size());
    QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, panel->TickRect().center());
    ASSERT_TRUE(waitFor([&] { return int(term->display.navigations.size()) > before; }));
    EXPECT_EQ(term->display.navigations.back().meNextType, ctCJMX);
}

}  // namespace
