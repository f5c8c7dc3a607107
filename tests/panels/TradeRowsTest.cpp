// Trades a page builds from successive quotes, and the rows, columns and
// pages of the trade-detail page.
#include "model/Commodity.h"
#include "model/ExcInfo.h"
#include "panels/CJMXRows.h"
#include "shell/frames/QxBaseFrame.h"

#include <gtest/gtest.h>

namespace {

// Times are counted in days, with the time of day as a fraction of one day; kSecond steps in the
// same unit.
constexpr double kT0 = 46003.0 + (10 * 3600 + 30 * 60) / 86400.0;   // 2025-12-12 10:30:00
// One second as a share of a day. Cases add or subtract it from kT0 to make a quote just newer or
// just older than the fixture's only trade.
constexpr double kSecond = 1.0 / 86400.0;

// A security whose trade list arrived with one trade (10.00, 5 lots at
// 10:30:00); the quote before the update had volume 1000, inner 400.
struct Quotes {
    // The commodity is given this member's address, so it is kept in the fixture beside the
    // commodity it serves.
    TExcInfo exc;
    TCommodity c;
    // The quote as it stood before the update. mAddCJMXFromDyna is handed this snapshot to compare
    // with, and quote() builds the new day totals on top of it.
    TSavedCmdtRecord saved;

    // attr defaults to kMarketAttrVol. The first test passes 0 to show that a same-price quote
    // with another volume then adds no trade.
    explicit Quotes(TCommodityType type = ctSTOCK, uint16_t attr = kMarketAttrVol)
    {
        exc.mwMarketAttr = attr;
        c.setExcInfo(&exc);
        c.set_meCommType(type);
        c.set_mbyPrec(2);
        // The first test shows that no trade is appended while this flag is false.
        c.mbCJMXReqFinished = true;
        TCJMXInfo first;
        first.m_time = kT0;
        first.msPrice = 10.0f;
        first.mcVolume = 5;
        first.mcOpenInterest = 500;
        c.CJMXAry.push_back(first);
        // Kept equal to CJMXAry.size(); every test checks that the builder keeps the two in step.
        c.miCJMXNum = 1;
        saved.msNewPrice = 10.0f;
        saved.mi64Volume = 1000;
        saved.mi64InnerVol = 400;
        saved.mi64OutVol = 600;
        saved.mcOpenInterest = 500;
        // Starts with a quote equal to both the snapshot and the last trade, so a trade appears
        // only after a later quote() call changes something.
        quote(kT0, 10.0f, 0, 0, 0);
    }
    // The quote after the update: time, price, trade volume, growth of the
    // inner and outer volume.
    void quote(double time, float price, uint32_t newVol, int64_t innerGrew, int64_t outerGrew, uint32_t oi = 500)
    {
        c.set_mTime(time);
        c.set_msNew(price);
        c.set_mi64NewVol(newVol);
        // Day volume is the snapshot plus both growths. For example, quote(t, p, 7, 3, 4) gives
        // volume 1000 + 3 + 4 = 1007 and inner volume 403.
        c.set_mi64Volume(saved.mi64Volume + innerGrew + outerGrew);
        c.set_mi64InnerVol(saved.mi64InnerVol + innerGrew);
        // The default 500 equals the snapshot's open interest, so non-futures cases see no
        // open-interest change.
        c.set_mcOpenInterest(oi);
    }
};

// Every case starts from the one-trade fixture and grows inner volume by 3 and outer volume by 4.
// Only the time, price, trade volume, finished flag and market attribute vary.
TEST(TradesFromQuotes, AddsATradeOnlyForANewerQuoteThatChangedSomething)
{
    struct Case {
        const char* what;
        double time;
        float price;
        uint32_t newVol;
        bool finished;
        uint16_t attr;
        bool added;
    };
    // A same-price quote counts only if its trade volume is non-zero and differs from the last
    // trade's 5. A time equal to or before kT0 never counts, whatever the price.
    const Case cases[] = {
        {"a new price", kT0 + kSecond, 10.01f, 5, true, kMarketAttrVol, true},
        {"same price and volume", kT0 + kSecond, 10.0f, 5, true, kMarketAttrVol, false},
        {"same price, another volume", kT0 + kSecond, 10.0f, 7, true, kMarketAttrVol, true},
        {"same price, no trade volume", kT0 + kSecond, 10.0f, 0, true, kMarketAttrVol, false},
        {"not newer than the last trade", kT0, 10.01f, 5, true, kMarketAttrVol, false},
        {"older than the last trade", kT0 - kSecond, 10.01f, 5, true, kMarketAttrVol, false},
        {"trade list not complete", kT0 + kSecond, 10.01f, 5, false, kMarketAttrVol, false},
        {"no volume on the market", kT0 + kSecond, 10.0f, 7, true, 0, false},
    };
    for (const Case& k : cases) {
        Quotes q(ctSTOCK, k.attr);
        // Overrides the constructor's finished flag before the builder runs.
        q.c.mbCJMXReqFinished = k.finished;
        q.quote(k.time, k.price, k.newVol, 3, 4);
        EXPECT_EQ(TCommFrame::mAddCJMXFromDyna(&q.c, q.saved), k.added) << k.what;
        // ASSERT rather than EXPECT, because with a wrong size the checks of back() below would
        // read the fixture's first trade.
        ASSERT_EQ(q.c.CJMXAry.size(), k.added ? 2u : 1u) << k.what;
        EXPECT_EQ(q.c.miCJMXNum, int(q.c.CJMXAry.size())) << k.what;
        if (!k.added) continue;
        // The appended trade copies its time, price and volume from the quote, not from the
        // snapshot.
        const TCJMXInfo& t = q.c.CJMXAry.back();
        EXPECT_DOUBLE_EQ(t.m_time, k.time) << k.what;
        EXPECT_FLOAT_EQ(t.msPrice, k.price) << k.what;
        EXPECT_EQ(t.mcVolume, k.newVol) << k.what;
    }
}

// Outer growth larger than inner gives tag 1, inner larger gives -1, and equal growth gives 0.
TEST(TradesFromQuotes, StockDirectionFollowsTheVolumeThatGrewMore)
{
    struct Case { int64_t inner, outer; int tag; };
    for (const Case& k : {Case{2, 5, 1}, Case{5, 2, -1}, Case{3, 3, 0}}) {
        Quotes q;
        // The trade volume is the sum of both growths. Price 10.02 differs from the last trade's
        // 10.00, so every case appends.
        q.quote(kT0 + kSecond, 10.02f, uint32_t(k.inner + k.outer), k.inner, k.outer);
        ASSERT_TRUE(TCommFrame::mAddCJMXFromDyna(&q.c, q.saved));
        EXPECT_EQ(q.c.CJMXAry.back().miTag, k.tag) << k.inner << " " << k.outer;
    }
}

TEST(TradesFromQuotes, TheFirstTradeComparesWithTheSnapshot)
{
    // With no earlier trade, the new quote is compared with the snapshot instead of a last trade.
    Quotes q;
    q.c.CJMXAry.clear();
    q.c.miCJMXNum = 0;
    // A stale position, which appending the first trade resets to 0.
    q.c.miCJMXPos = 77;
    // Same price as before the update, but the day volume grew.
    q.quote(kT0, 10.0f, 6, 2, 4);
    ASSERT_TRUE(TCommFrame::mAddCJMXFromDyna(&q.c, q.saved));
    EXPECT_EQ(q.c.miCJMXPos, 0);
    EXPECT_EQ(q.c.miCJMXNum, 1);
    // Nothing moved at all: no trade.
    Quotes still;
    still.c.CJMXAry.clear();
    EXPECT_FALSE(TCommFrame::mAddCJMXFromDyna(&still.c, still.saved));
}

// Open and close lots follow from volume v and the open-interest change d: open = (v + d) / 2 and
// close = (v - d) / 2. For example, v = 10 and d = +4 give 7 and 3. With d = 0 the kind depends on
// whether the inner or the outer side grew.
TEST(TradesFromQuotes, FuturesTradesGetTheirOpenCloseKind)
{
    struct Case {
        const char* what;
        int64_t inner, outer;
        uint32_t oi;
        int kind, open, even;
        const char* text;
    };
    // 10 lots a trade; the open interest was 500.
    const Case cases[] = {
        {"all opening", 0, 10, 510, 5, 10, 0, "双开"},
        {"all closing", 0, 10, 490, 6, 0, 10, "双平"},
        {"an inner trade that changes hands", 10, 0, 500, 8, 5, 5, "空换"},
        {"an outer trade that changes hands", 0, 10, 500, 7, 5, 5, "多换"},
        {"an inner trade opening more", 10, 0, 504, 3, 7, 3, "空开"},
        {"volume below the interest change", 0, 10, 530, 0, 0, 0, " "},
    };
    for (const Case& k : cases) {
        Quotes q(ctFUTURE, kMarketAttrVol | kMarketAttrOpenInterest);
        // Price 10.5 differs from 10.0, so every case appends. oi is the new open interest,
        // compared with the snapshot's 500.
        q.quote(kT0 + kSecond, 10.5f, 10, k.inner, k.outer, k.oi);
        ASSERT_TRUE(TCommFrame::mAddCJMXFromDyna(&q.c, q.saved)) << k.what;
        const TCJMXInfo& t = q.c.CJMXAry.back();
        EXPECT_EQ(t.miTradeTag, k.kind) << k.what;
        EXPECT_EQ(t.miOpen, k.open) << k.what;
        EXPECT_EQ(t.miEven, k.even) << k.what;
        // The trade keeps the quote's open interest, not the change.
        EXPECT_EQ(t.mcOpenInterest, k.oi) << k.what;
        EXPECT_EQ(TCommFrame::mTradeTagText(t.miTradeTag), QString::fromUtf8(k.text)) << k.what;
    }
    // An unknown kind maps to the same single blank as kind 0.
    EXPECT_EQ(TCommFrame::mTradeTagText(42), QStringLiteral(" "));
}

// --- rows of the trade-detail page -------------------------------------------------------

QStringList texts(const TItemContent& r)
{
    // Only the first miSubItemCount sub-items are read; the rest of the array is ignored.
    QStringList out;
    for (int i = 0; i < r.miSubItemCount; ++i) out << r.mSubItems[i].mstrText;
    return out;
}

TEST(TradeRows, ColumnsByDrawMode)
{
    struct Case { TDrawModeType mode; QStringList captions; QList<int> widths; };
    // Oil uses the stock columns, and index mode has none at all.
    const Case cases[] = {
        {dmtStock, {"时间", "成交", "现手"}, {22, 34, 38}},
        {dmtOil, {"时间", "成交", "现手"}, {22, 34, 38}},
        {dmtFurtrue, {"时间", "成交", "现手", "开", "平", "性质"}, {18, 18, 14, 13, 13, 18}},
        {dmtMetal, {"时间", "成交", "方向"}, {22, 34, 38}},
        {dmtIndex, {}, {}},
    };
    for (const Case& k : cases) {
        const TTitleContent t = cjmx::Title(k.mode);
        QStringList captions;
        QList<int> widths;
        for (int i = 0; i < t.miSubItemCount; ++i) {
            captions << t.mSubItems[i].mstrText;
            widths << t.mSubItems[i].miWidth;
        }
        EXPECT_EQ(captions, k.captions) << int(k.mode);
        EXPECT_EQ(widths, k.widths) << int(k.mode);
        // DrawsRows is true exactly for the modes that have columns.
        EXPECT_EQ(cjmx::DrawsRows(k.mode), !k.captions.isEmpty());
        // The last column's right-aligned text keeps clear of the divider.
        int total = 0;
        for (int w : widths) total += w;
        // Both layouts sum to 94: 22 + 34 + 38 for three columns, and 18 + 18 + 14 + 13 + 13 + 18
        // for futures.
        if (!widths.isEmpty()) EXPECT_LE(total, 95) << int(k.mode);
    }
}

TEST(TradeRows, TextsAndColours)
{
    TCommodity c;
    c.set_mbyPrec(2);
    c.set_msLastClose(10.0f);
    TCJMXInfo t;
    // Five seconds past kT0, so modes that show seconds print 10:30:05 while the stock row prints
    // 10:30.
    t.m_time = kT0 + 5 * kSecond;
    t.msPrice = 10.5f;
    t.mcVolume = 42;
    // Tag -1 marks the trade as seller-initiated. The volume cell follows the tag, and the price
    // cell follows the comparison with the last close.
    t.miTag = -1;
    t.miOpen = 0;
    t.miEven = 0;
    t.miTradeTag = 6;

    // Passing no previous trade is allowed for every mode.
    const TItemContent stock = cjmx::Row(c, dmtStock, t, nullptr);
    EXPECT_EQ(texts(stock), (QStringList{"10:30", "10.50", "42"}));
    EXPECT_EQ(stock.mSubItems[0].mColor, cjmx::kWhite);
    EXPECT_EQ(stock.mSubItems[1].mColor, cjmx::kRed);     // above the last close
    EXPECT_EQ(stock.mSubItems[2].mColor, cjmx::kGreen);   // seller-initiated

    // Futures show seconds, opening "%d", closing "%.d" (empty for 0) and the kind.
    const TItemContent fut = cjmx::Row(c, dmtFurtrue, t, nullptr);
    EXPECT_EQ(texts(fut), (QStringList{"10:30:05", "10.50", "42", "0", "", "双平"}));
    EXPECT_EQ(fut.mSubItems[3].mColor, cjmx::kYellow);
    EXPECT_EQ(fut.mSubItems[5].mColor, cjmx::kGreen);

    // Metal shows the change from the previous trade instead of the volume.
    TCJMXInfo prev = t;
    prev.msPrice = 10.75f;
    const TItemContent metal = cjmx::Row(c, dmtMetal, t, &prev);
    EXPECT_EQ(texts(metal), (QStringList{"10:30:05", "10.50", "-0.25"}));
    EXPECT_EQ(metal.mSubItems[2].mColor, cjmx::kGreen);
    // Without a previous trade, the change column stays empty.
    EXPECT_EQ(texts(cjmx::Row(c, dmtMetal, t, nullptr)).last(), QString());
    // An unchanged price is grey.
    prev.msPrice = 10.5f;
    EXPECT_EQ(cjmx::Row(c, dmtMetal, t, &prev).mSubItems[2].mColor, cjmx::kGrey);

    // A buyer-initiated trade at the last close.
    t.miTag = 1;
    t.msPrice = 10.0f;
    const TItemContent flat = cjmx::Row(c, dmtStock, t, nullptr);
    EXPECT_EQ(flat.mSubItems[1].mColor, cjmx::kGrey);
    EXPECT_EQ(flat.mSubItems[2].mColor, cjmx::kRed);
    // Index mode builds a row with no sub-items.
    EXPECT_EQ(cjmx::Row(c, dmtIndex, t, nullptr).miSubItemCount, 0);
}

TEST(TradeRows, RowsPerColumnAndPages)
{
    // Rows are (height - 24) / 22, rounded. Adding 10 pixels gives 20.45, which rounds to 20;
    // adding 12 gives 20.55, which rounds to 21.
    EXPECT_EQ(cjmx::RowsPerColumn(24 + 22 * 20), 20);
    EXPECT_EQ(cjmx::RowsPerColumn(24 + 22 * 20 + 10), 20);   // nearest whole number
    EXPECT_EQ(cjmx::RowsPerColumn(24 + 22 * 20 + 12), 21);
    EXPECT_EQ(cjmx::RowsPerColumn(0), 1);                    // never an empty page
    EXPECT_EQ(cjmx::RowsPerColumn(-50), 1);

    // The last page is (trades - 1) / size, and count is what remains on it. For 61 trades of 60
    // that is page 1 with 1 trade; for 180 it is page 2 with 60. No trades or a size of 0 give
    // page 0 with count 0.
    struct Case { int trades, size, page, count; };
    for (const Case& k : {Case{0, 60, 0, 0}, Case{1, 60, 0, 1}, Case{59, 60, 0, 59}, Case{60, 60, 0, 60},
                          Case{61, 60, 1, 1}, Case{180, 60, 2, 60}, Case{5, 0, 0, 0}}) {
        const cjmx::TPage p = cjmx::LastPage(k.trades, k.size);
        EXPECT_EQ(p.miPage, k.page) << k.trades << "/" << k.size;
        EXPECT_EQ(p.miCount, k.count) << k.trades << "/" << k.size;
    }
    // FullPage holds min(size, trades - page × size), floored at 0. Page 1 of 100 trades holds 40,
    // and page 3 starts at 180, past the end, so it holds 0.
    EXPECT_EQ(cjmx::FullPage(1, 100, 60).miCount, 40);
    EXPECT_EQ(cjmx::FullPage(0, 100, 60).miCount, 60);
    EXPECT_EQ(cjmx::FullPage(3, 100, 60).miCount, 0);
}

}  // namespace
