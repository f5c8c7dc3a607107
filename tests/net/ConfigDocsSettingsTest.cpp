// The typed view settings of custom.xml: defaults and validation of each
// reader, what the writers create, and that a written setting reads back.
#include "ConfigDocsTestUtil.h"

#include "net/ConfigDocs.h"

#include <gtest/gtest.h>

using cfgtest::ProgramDir;

namespace {

// An empty body gives an empty Customs root, which is how the "no element" cases are built.
QByteArray customWith(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Customs>" + body + "</Customs>\n";
}

// Documents opened from a custom.xml holding `body`.
struct Custom {
    ProgramDir p;
    std::unique_ptr<TConfigDocs> docs;
    // Only custom.xml is written, so these documents have no config.xml to read.
    explicit Custom(const QByteArray& body)
    {
        p.put(QStringLiteral("custom.xml"), customWith(body));
        docs = std::make_unique<TConfigDocs>(p.dir());
    }
    // Saves and opens the file again.
    TConfigDocs& reopened()
    {
        // This is an expectation, not an assertion, so a failed save lets the test go on and fail
        // on the values read back.
        EXPECT_TRUE(docs->mSaveCustomXML());
        // Replacing docs invalidates any reference returned by an earlier call.
        docs = std::make_unique<TConfigDocs>(p.dir());
        return *docs;
    }
};

}  // namespace

TEST(ConfigSettings, PanelWidthAndNewsHeightOfUI)
{
    const struct {
        const char* ui;
        int width;
        int news;
    } cases[] = {
        {"<UI PKWidth=\"210\" NewsHeight=\"23\"/>", 210, 23},
        {"<UI PKWidth=\" 300 \"/>", 300, -1},
        {"<UI PKWidth=\"399\"/>", 399, -1},
        {"<UI PKWidth=\"500\"/>", 399, -1},          // the splitter refuses more
        {"<UI PKWidth=\"0\"/>", 250, -1},
        {"<UI PKWidth=\"-40\"/>", 250, -1},
        {"<UI PKWidth=\"wide\" NewsHeight=\"x\"/>", 250, -1},
        {"", 250, -1},                               // no "UI" at all
    };
    for (const auto& c : cases) {
        Custom f(c.ui);
        EXPECT_EQ(f.docs->mReadPanelWidth().miWidth, c.width) << c.ui;
        EXPECT_EQ(f.docs->mReadNewsHeight().miHeight, c.news) << c.ui;
    }

    // The writers add "UI" when it is missing and keep its other attribute.
    Custom f("");
    f.docs->mWritePanelWidth({320});
    f.docs->mWriteNewsHeight({23});
    TConfigDocs& back = f.reopened();
    EXPECT_EQ(back.mReadPanelWidth().miWidth, 320);
    EXPECT_EQ(back.mReadNewsHeight().miHeight, 23);
    // Both writers share one "UI" element, so the saved file holds it exactly once.
    EXPECT_EQ(f.p.get(QStringLiteral("custom.xml")).count("<UI "), 1);
}

TEST(ConfigSettings, TrendSettingsAreClampedAndTheAuctionKeptOnlyAsAValidPair)
{
    const struct {
        const char* zs;
        TZSSettings expect;
    } cases[] = {
        {"<ZS Day=\"3\" CoordProperty=\"1\" Auction=\"true\" AuctionStart=\"920\" AuctionEnd=\"930\"/>",
         {3, 1, true, 920, 930}},
        {"<ZS Day=\"20\" CoordProperty=\"9\" Auction=\"TRUE\"/>", {8, 2, true, 915, 925}},
        {"<ZS Day=\"0\" CoordProperty=\"-1\" Auction=\"no\"/>", {1, 0, false, 915, 925}},
        {"<ZS Day=\"many\" AuctionStart=\"930\" AuctionEnd=\"920\"/>", {1, 0, false, 915, 925}},   // end before start
        {"<ZS AuctionStart=\"960\" AuctionEnd=\"1000\"/>", {1, 0, false, 915, 925}},   // 9:60 is no time
        {"<ZS AuctionStart=\"915\" AuctionEnd=\"2400\"/>", {1, 0, false, 915, 925}},
        {"<ZS AuctionStart=\"915\"/>", {1, 0, false, 915, 925}},
    };
    for (const auto& c : cases) {
        Custom f(c.zs);
        const std::optional<TZSSettings> s = f.docs->mReadZSSettings();
        ASSERT_TRUE(s.has_value()) << c.zs;
        EXPECT_EQ(*s, c.expect) << c.zs;
    }

    // Without a "ZS" element the reader gives no value at all, rather than the defaults.
    Custom f("<UI/>");
    EXPECT_FALSE(f.docs->mReadZSSettings().has_value());
    // The writer must create the missing "ZS" element, and the settings must read back unchanged
    // after a save and reload.
    f.docs->mWriteZSSettings({5, 2, true, 910, 925});
    EXPECT_EQ(f.reopened().mReadZSSettings(), (TZSSettings{5, 2, true, 910, 925}));
}

TEST(ConfigSettings, KLineSettingsRoundTripAndBadValuesFallBack)
{
    // The first Graph has no Visible attribute and reads as visible; an Ind without a Type reads
    // as type 0; "Other" elements are skipped, and an Ind whose name is only blank is dropped.
    Custom f("<AS KlineType=\"6\" CoordProperty=\"7\" CQTag=\"1\" IsHideInd=\"true\">"
             "<Graph><Ind Type=\"1\" Name=\"K\"/><Ind Type=\"0\" Name=\"MA\"/></Graph>"
             "<Graph Visible=\"false\"><Ind Type=\"0\" Name=\"VOL\"/><Other Name=\"X\"/></Graph>"
             "<Graph Visible=\"true\"><Ind Type=\"5\" Name=\"KDJ\"/><Ind Name=\" \"/></Graph></AS>");
    std::optional<TASSettings> s = f.docs->mReadASSettings();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->klineType, 7);        // code 6 is no period: day bars
    EXPECT_EQ(s->coordProperty, 0);    // out of range: the default
    EXPECT_EQ(s->cqTag, 1);
    EXPECT_TRUE(s->isHideInd);
    EXPECT_EQ(s->visible, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(s->inds[0], (QList<TIndSetting>{{1, QStringLiteral("K")}, {0, QStringLiteral("MA")}}));
    EXPECT_EQ(s->inds[1], (QList<TIndSetting>{{0, QStringLiteral("VOL")}}));
    EXPECT_EQ(s->inds[2], (QList<TIndSetting>{{0, QStringLiteral("KDJ")}}));

    s->klineType = 1;
    s->inds[1] = {{0, QStringLiteral("MACD")}};
    f.docs->mWriteASSettings(*s);
    // The changed period and indicator list must survive a save and reload.
    EXPECT_EQ(f.reopened().mReadASSettings(), s);

    Custom none("<UI/>");
    // A missing "AS" gives no value; writing the default settings creates an element that reads
    // back as those defaults.
    EXPECT_FALSE(none.docs->mReadASSettings().has_value());
    none.docs->mWriteASSettings(TASSettings{});
    EXPECT_EQ(none.reopened().mReadASSettings(), TASSettings{});
}

TEST(ConfigSettings, OverlySlotsWithAnUnreadableSecurityAreEmpty)
{
    // A slot whose ID is not a number or whose Exc is negative becomes the default slot as a
    // whole, so even its Active flag is lost.
    Custom f("<Overly IsOverly=\"true\"><Slot Active=\"true\" Exc=\"1\" ID=\"17\"/>"
             "<Slot Active=\"true\" Exc=\"1\" ID=\"x\"/><Slot Active=\"true\" Exc=\"-2\" ID=\"3\"/></Overly>");
    std::optional<TOverlySettings> o = f.docs->mReadOverlySettings();
    ASSERT_TRUE(o.has_value());
    EXPECT_TRUE(o->isOverly);
    EXPECT_EQ(o->maSlots[0], (TOverlySlot{true, 1, 17}));
    EXPECT_EQ(o->maSlots[1], TOverlySlot{});
    EXPECT_EQ(o->maSlots[2], TOverlySlot{});

    o->maSlots[1] = {true, 2, 300};
    f.docs->mWriteOverlySettings(*o);
    // The slot that was just filled in must survive a save and reload together with the others.
    EXPECT_EQ(f.reopened().mReadOverlySettings(), o);

    // A short element gets its three slots; a missing one reads as none.
    Custom none("<Overly IsOverly=\"true\"><Slot Active=\"true\" Exc=\"1\" ID=\"2\"/></Overly>");
    // The existing element holds one slot, yet the writer leaves three "Slot" elements in the
    // saved file.
    none.docs->mWriteOverlySettings(TOverlySettings{});
    EXPECT_EQ(none.reopened().mReadOverlySettings(), TOverlySettings{});
    EXPECT_EQ(none.p.get(QStringLiteral("custom.xml")).count("<Slot "), 3);
    // Without an "Overly" element the reader gives no value.
    Custom empty("");
    EXPECT_FALSE(empty.docs->mReadOverlySettings().has_value());
}
