// Command numbers, hot-key codes, the wizard's target page, periods and the
// choice of a page tab.
#include "shell/nav/NavCommands.h"

#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

// The command number layout read from these rows: the action is the top byte, and list commands
// put a 12-bit set index at bit 12, a sort field at bit 2 and the sort type in bits 0–1. For
// example, 151044113 is 0x0900C011: action 9, set 0xC = 12, and low bits 0x11 give field 4 with
// sort type 1. The composite sort row reads its set from bit 16 instead (0x0F050000 gives set 5).
// Actions 0x0A, 0x0B and 0x0D carry no set and report -1.
TEST(NavCommand, DecodesActionsAndPackedFields)
{
    struct Case {
        uint32_t number;
        TCmdAction action;
        int set;
        TFieldID field;
        TSortType sort;
        TChildType page;
    };
    const Case cases[] = {
        {0x01000000, caPriceList, 0, fidXH, stNoSort, ctPriceList},
        {0x0F050000, caCompositeSort, 5, fidXH, stNoSort, ctCompositeSort},
        {151044113, caHotPlate, 12, fidZhangFu, stDescend, ctHotPlate},        // shipped "16"
        {0x07FFF000 | uint32_t(fidPreAlert) << 2 | stAscend, caZXG, 4095, fidPreAlert, stAscend, ctZXG},
        {0x0A000000, caIntegrate, -1, fidXH, stNoSort, ctIntegrate},
        {0x0B000000, caTJXG, -1, fidXH, stNoSort, ctTJXG},
        {0x0D000000, caCJMX, -1, fidXH, stNoSort, ctCJMX},
    };
    for (const Case& c : cases) {
        const TNavCommand cmd = DecodeNavCommand(c.number);
        SCOPED_TRACE(c.number);
        EXPECT_EQ(cmd.meAction, c.action);
        EXPECT_EQ(cmd.miSetIndex, c.set);
        EXPECT_EQ(cmd.meSortField, c.field);
        EXPECT_EQ(cmd.meSortType, c.sort);
        TChildType page = ctHomePage;
        // Every valid action here must name a page, checked with the home page as the current
        // page.
        EXPECT_TRUE(NavCommandPage(cmd.meAction, ctHomePage, page));
        EXPECT_EQ(page, c.page);
    }
}

TEST(NavCommand, ActionsOutsideOneToFifteenDoNothing)
{
    // Action bytes 0x00, 0x10 and 0xFF are invalid even when lower bits are set, and
    // NavCommandPage then refuses to give a page.
    for (uint32_t number : {0u, 0x00FFFFFFu, 0x10000000u, 0x10050000u, 0xFF000001u}) {
        const TNavCommand cmd = DecodeNavCommand(number);
        EXPECT_FALSE(cmd.valid()) << number;
        TChildType page = ctHomePage;
        EXPECT_FALSE(NavCommandPage(cmd.meAction, ctKLine, page));
    }
    TChildType page = ctHomePage;
    // Action 0x0E decodes but has no page, so NavCommandPage returns false for it.
    EXPECT_FALSE(NavCommandPage(DecodeNavCommand(0x0E000000).meAction, ctKLine, page));   // trading program
}

// PackCommCommand puts an exchange and a 16-bit ID in the number, and decoding flags it as a
// packed security with page context, not a packed list. Action 0x05 alone is flagged as using the
// page's security. The trend/K-line switch flips between those two pages, and from any other page
// it goes to the trend page.
TEST(NavCommand, PackedSecurityAndPageContext)
{
    const TNavCommand k = DecodeNavCommand(PackCommCommand(caKLineOfComm, 1, 0x1234));
    EXPECT_EQ(k.meAction, caKLineOfComm);
    EXPECT_TRUE(k.mbPackedComm);
    EXPECT_TRUE(k.mbPageContext);
    EXPECT_FALSE(k.mbPackedList);
    EXPECT_EQ(k.miExc, 1);
    EXPECT_EQ(k.mwID, 0x1234);

    const TNavCommand f10 = DecodeNavCommand(0x05000000);
    EXPECT_TRUE(f10.mbPageComm);
    EXPECT_TRUE(f10.mbPageContext);
    EXPECT_FALSE(f10.mbPackedComm);

    TChildType page = ctHomePage;
    ASSERT_TRUE(NavCommandPage(caSwitchTrendKLine, ctTrend, page));
    EXPECT_EQ(page, ctKLine);
    ASSERT_TRUE(NavCommandPage(caSwitchTrendKLine, ctKLine, page));
    EXPECT_EQ(page, ctTrend);
    ASSERT_TRUE(NavCommandPage(caSwitchTrendKLine, ctPriceList, page));
    EXPECT_EQ(page, ctTrend);
}

TEST(NavCommand, OutOfRangeSortReadsAsUnsorted)
{
    // Sort type 3 and sort field 1000 name nothing: the list keeps its set.
    for (uint32_t low : {0x3u, 1000u << 2 | stDescend}) {
        // Both low values (sort type 3, and field 1000 with descending) reset the sort to fidXH
        // and stNoSort while set 3 is kept.
        const TNavCommand cmd = DecodeNavCommand(0x01000000 | 3u << 12 | low);
        EXPECT_EQ(cmd.meAction, caPriceList);
        EXPECT_EQ(cmd.miSetIndex, 3);
        EXPECT_EQ(cmd.meSortField, fidXH);
        EXPECT_EQ(cmd.meSortType, stNoSort);
    }
}

TEST(NavCommand, PackingIsTheInverseOfDecoding)
{
    // Tracing the first value: 16785425 is 0x01002011, which is action 1, set 2 at bit 12 and low
    // bits 0x11. The second, 251789312, is 0x0F020000: composite sort's set 2 sits at bit 16.
    EXPECT_EQ(PackListCommand(caPriceList, 2, fidZhangFu, stDescend), 16785425u);   // shipped "60"
    EXPECT_EQ(PackListCommand(caCompositeSort, 2, fidXH, stNoSort), 251789312u);    // shipped "80"
    const TNavCommand c = DecodeNavCommand(PackListCommand(caHotPlate, 14, fidHSL, stAscend));
    EXPECT_EQ(c.miSetIndex, 14);
    EXPECT_EQ(c.meSortField, fidHSL);
    EXPECT_EQ(c.meSortType, stAscend);
}

// Reads the shipped config.xml. Hot keys with id 0 are checked through their command code; every
// other id must decode to a valid command. List commands must use sets 0–14, and each command must
// name a page, except caTrade.
TEST(NavCommand, EveryShippedHotKeyDoesSomething)
{
    QFile f(QStringLiteral(VELMORA_DIST_FILES_DIR "/config.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&f));
    const QDomNodeList keys = doc.documentElement().firstChildElement("Hotkeys").elementsByTagName("Hotkey");
    ASSERT_GT(keys.size(), 20);
    for (int i = 0; i < keys.size(); ++i) {
        const QDomElement e = keys.at(i).toElement();
        const uint32_t id = e.attribute("id").toUInt();
        const QString code = e.attribute("command");
        SCOPED_TRACE(code.toStdString());
        if (id == 0) {
            EXPECT_NE(DecodeHotKeyCode(code).meKind, hkNone);
            continue;
        }
        const TNavCommand cmd = DecodeNavCommand(id);
        ASSERT_TRUE(cmd.valid());
        if (cmd.mbPackedList) {
            EXPECT_GE(cmd.miSetIndex, 0);
            EXPECT_LE(cmd.miSetIndex, 14);     // the demo classification's sets
        }
        TChildType page = ctHomePage;
        EXPECT_TRUE(NavCommandPage(cmd.meAction, ctPriceList, page) || cmd.meAction == caTrade);
    }
}

TEST(HotKeyCode, CodesOfTheHotKeysWithoutANumber)
{
    struct Case {
        const char* code;
        THotKeyCodeKind kind;
        const char* full;
        int period;
    };
    // Several codes may name the same full code. Codes "91" to "98" select periods 0 to 7. "90",
    // "99", codes of the wrong length, "05" and the empty string decode to hkNone with period -1.
    const Case cases[] = {
        {"03", hkKLineOf, "SH000001", -1},     {"999999", hkKLineOf, "SH000001", -1},
        {"04", hkKLineOf, "SZ399001", -1},     {"999998", hkKLineOf, "SH000002", -1},
        {"999997", hkKLineOf, "SH000003", -1}, {"08", hkNextPeriod, "", -1},
        {"91", hkPeriod, "", 0},               {"98", hkPeriod, "", 7},
        {"90", hkNone, "", -1},                {"99", hkNone, "", -1},
        {"9", hkNone, "", -1},                 {"911", hkNone, "", -1},
        {"05", hkNone, "", -1},                {"", hkNone, "", -1},
    };
    for (const Case& c : cases) {
        const THotKeyCode h = DecodeHotKeyCode(QString::fromLatin1(c.code));
        EXPECT_EQ(h.meKind, c.kind) << c.code;
        EXPECT_EQ(h.mstrFullCode, QString::fromLatin1(c.full)) << c.code;
        EXPECT_EQ(h.miPeriod, c.period) << c.code;
    }
}

TEST(HotKeyCode, NextPeriodAndTheWizardsTargetPage)
{
    // Going forward steps one period and wraps 9 to 0; the other direction from 3 gives 5.
    EXPECT_EQ(NextKLinePeriod(true, 3), 4);
    EXPECT_EQ(NextKLinePeriod(true, 9), 0);
    EXPECT_EQ(NextKLinePeriod(false, 3), 5);
    // The wizard keeps the CJMX and trend pages for a chosen security; any other page sends it to
    // the K-line page.
    EXPECT_EQ(KBWizCommodityPage(ctCJMX), ctCJMX);
    EXPECT_EQ(KBWizCommodityPage(ctTrend), ctTrend);
    EXPECT_EQ(KBWizCommodityPage(ctPriceList), ctKLine);
    EXPECT_EQ(KBWizCommodityPage(ctHomePage), ctKLine);
}

namespace {

// Describes a tab by its page type, its web address index (-1 when none) and its address.
TTabDesc tab(TChildType t, int web = -1, const char* url = "")
{
    return TTabDesc{t, web, QString::fromLatin1(url)};
}

}  // namespace

// ChooseTab gets the open tabs, the target page, a set index, a tab index, an address and the
// count of open information pages. Pages of one group rebuild that group's tab: CJMX or K-line
// reuse tab 2, and ctBaseCaptical rebuilds the price list tab. A price list target with no tab of
// its group gets a new tab (-1). The watch list target rebuilds the screener tab.
TEST(ChooseTab, ReuseGroupsRebuildTheTabOfTheSameGroup)
{
    const QList<TTabDesc> fromKLine = {tab(ctHomePage), tab(ctPriceList), tab(ctKLine)};
    TTabChoice c = ChooseTab(fromKLine, ctCJMX, -1, -1, {}, 0);          // F1 on the K-line page
    EXPECT_EQ(c.miTab, 2);
    EXPECT_TRUE(c.mbRebuild);
    c = ChooseTab(fromKLine, ctKLine, -1, -1, {}, 0);
    EXPECT_EQ(c.miTab, 2);
    EXPECT_FALSE(c.mbRebuild);
    c = ChooseTab(fromKLine, ctBaseCaptical, 0, -1, {}, 0);
    EXPECT_EQ(c.miTab, 1);
    EXPECT_TRUE(c.mbRebuild);

    const QList<TTabDesc> fromWatchList = {tab(ctHomePage), tab(ctTJXG)};
    c = ChooseTab(fromWatchList, ctPriceList, 0, -1, {}, 0);              // a new tab
    EXPECT_EQ(c.miTab, -1);
    EXPECT_FALSE(c.mbRefused);
    c = ChooseTab(fromWatchList, ctZXG, 0, -1, {}, 0);
    EXPECT_EQ(c.miTab, 1);
    EXPECT_TRUE(c.mbRebuild);
    c = ChooseTab(fromWatchList, ctHomePage, -1, -1, {}, 0);
    EXPECT_EQ(c.miTab, 0);
}

// Information tabs match by address index when the set is given, otherwise by the given tab index,
// otherwise by address. No match means a new tab, which is refused when 30 information pages are
// open; reusing one of them is still allowed.
TEST(ChooseTab, InformationPagesByAddressAndTheThirtyPageLimit)
{
    const QList<TTabDesc> tabs = {tab(ctHomePage), tab(ctInfo, 3, "u3"), tab(ctInfo, 5, "u5"), tab(ctKLine)};
    struct Case {
        int set, tabIndex;
        const char* url;
        int open;
        int tab;
        bool refused;
    };
    const Case cases[] = {
        {5, -1, "", 2, 2, false},   // same address index
        {7, -1, "", 2, -1, false},  // new page
        {-1, -1, "u3", 2, 1, false},  // the data service's current address
        {-1, 2, "u3", 2, 2, false},   // the given tab
        {-1, -1, "u9", 2, -1, false},
        {9, -1, "", 30, -1, true},    // a 31st information page
        {5, -1, "", 30, 2, false},    // reusing one is fine
    };
    for (const Case& k : cases) {
        const TTabChoice c = ChooseTab(tabs, ctInfo, k.set, k.tabIndex, QString::fromLatin1(k.url), k.open);
        EXPECT_EQ(c.miTab, k.tab) << k.set << " " << k.url;
        EXPECT_EQ(c.mbRefused, k.refused) << k.set << " " << k.url;
        EXPECT_FALSE(c.mbRebuild);
    }
    // The limit is only on information pages.
    EXPECT_FALSE(ChooseTab(tabs, ctF10, -1, -1, {}, 30).mbRefused);
    EXPECT_EQ(ChooseTab(tabs, ctF10, -1, -1, {}, 30).miTab, 3);
    EXPECT_FALSE(ChooseTab(tabs, ctTJXG, -1, -1, {}, 30).mbRefused);
}
