// The pieces of the main window that decide without a server: the wizard
// box's paging and slider, the page tabs' layout, the left tab strip, the
// navigation bar read from the shipped configuration, the wizard's row texts,
// what counts as a text input and the status line's clock mode.
#include "model/CommandManager.h"
#include "net/ConfigDocs.h"
#include "shell/ClockMode.h"
#include "shell/InputFilter.h"
#include "shell/KBWizardBox.h"
#include "shell/LeftTabControl.h"
#include "shell/NavBar.h"
#include "shell/VirtualTabControl.h"
#include "shell/frames/PageFactory.h"
#include "shell/nav/NavCommands.h"

#include <QDomDocument>
#include <QTimeZone>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Pages hold ten matches, so 25 matches start pages at 0, 10 and 20. miCmdPos is the first match
// on the page and mRow the row within it. The selected match is their sum: 10 + 9 gives 19 below.
TEST(KBWizPager, TwentyFiveMatchesPageByTenWithASlider)
{
    TKBWizPager p;
    // A reset goes to the first page with its first row selected. More than ten matches shows the
    // slider.
    p.mReset(25);
    EXPECT_EQ(p.mRowsShown(), 10);
    EXPECT_EQ(p.mSelectedMatch(), 0);
    EXPECT_TRUE(p.mSliderVisible());

    // Two page-downs step the page start from 0 to 10 to 20. The last page shows only 25 - 20 = 5
    // rows.
    p.mPageDown();
    p.mPageDown();
    EXPECT_EQ(p.miCmdPos(), 20);                       // matches 20 to 24
    EXPECT_EQ(p.mRowsShown(), 5);
    EXPECT_EQ(p.mRow(), 0);
    p.mPageDown();                                     // no further ten
    EXPECT_EQ(p.miCmdPos(), 20);

    // Up on the first row: the previous ten, their last row.
    p.mUp();
    // Up from row 0 of the page at 20 moves to the page at 10, row 9, so match 19 is selected.
    EXPECT_EQ(p.miCmdPos(), 10);
    EXPECT_EQ(p.mSelectedMatch(), 19);
    // Down on the last row: the next ten, their first row.
    p.mDown();
    EXPECT_EQ(p.mSelectedMatch(), 20);
    // End selects the last match, 24, which is row 4 of the page at 20.
    p.mEnd();
    EXPECT_EQ(p.mSelectedMatch(), 24);
    p.mDown();                                         // the last match stays
    EXPECT_EQ(p.mSelectedMatch(), 24);

    // The wheel: +120 up, -120 down.
    p.mWheel(120);
    EXPECT_EQ(p.mSelectedMatch(), 23);
    p.mWheel(-120);
    EXPECT_EQ(p.mSelectedMatch(), 24);

    // Page-ups from 20 go to 10, then 0. The third one stays at 0 with the first row selected.
    p.mPageUp();
    p.mPageUp();
    p.mPageUp();
    EXPECT_EQ(p.miCmdPos(), 0);
    EXPECT_EQ(p.mRow(), 0);
    p.mUp();                                           // nothing before the first
    EXPECT_EQ(p.mSelectedMatch(), 0);
}

// For 25 matches on a 240 track the slider height is (240 - 35) / 3 + 35 = 68 + 35 = 103, using
// integer division.
TEST(KBWizPager, SliderSizeFollowsTheMatchesAndDraggingScrolls)
{
    TKBWizPager p;
    const int track = 240;
    p.mReset(25);
    const int h = (track - 35) / 3 + 35;
    EXPECT_EQ(p.mSliderHeight(track), h);
    EXPECT_EQ(p.mSliderTop(track), 0);
    p.mPageDown();
    // The slider top scales the page start over the 15 possible starts (25 - 10). At start 10 it
    // is (240 - 103) * 10 / 15 = 1370 / 15 = 91.
    EXPECT_EQ(p.mSliderTop(track), (track - h) * 10 / 15);
    p.mPageDown();
    // At start 20 the scale would give 137 * 20 / 15 = 182. It is held at 137, the bottom of the
    // track.
    EXPECT_EQ(p.mSliderTop(track), track - h);         // kept inside the track

    p.mDragTo(0, track);
    EXPECT_EQ(p.miCmdPos(), 0);
    EXPECT_EQ(p.mRow(), -1);                           // dragging clears the selection
    EXPECT_EQ(p.mSelectedMatch(), -1);
    // Dragging to the bottom gives start 15, not 20. Dragged pages end at the last match instead
    // of keeping steps of ten.
    p.mDragTo(track - h, track);
    EXPECT_EQ(p.miCmdPos(), 15);                       // at most matches - 10
    // With no row selected after a drag, Down selects the first row of the page, which is match
    // 15.
    p.mDown();
    EXPECT_EQ(p.mSelectedMatch(), 15);

    // Ten matches or fewer: no slider; none: no selection.
    p.mReset(10);
    EXPECT_FALSE(p.mSliderVisible());
    EXPECT_EQ(p.mSliderHeight(track), 0);
    // With no matches, the selection stays at -1 through Down and PageDown.
    p.mReset(0);
    EXPECT_EQ(p.mSelectedMatch(), -1);
    p.mDown();
    p.mPageDown();
    EXPECT_EQ(p.mSelectedMatch(), -1);
}

TEST(VirtualTabLayout, TabsThatDoNotFitHideAndTheSelectedOneMovesIn)
{
    struct Case {
        int count, selected, width;
        QList<bool> visible;
        bool more;
        int swapWith;
    };
    // Separators at 100, 201, 302, 403...; the limit is width - 24 - 10.
    const Case cases[] = {
        {3, 2, 400, {true, true, true}, false, -1},
        {5, 0, 400, {true, true, true, false, false}, true, -1},
        {5, 4, 400, {true, true, true, false, false}, true, 2},
        {5, 2, 336, {true, true, true, false, false}, true, -1},   // 302 just fits
        {5, 2, 335, {true, true, false, false, false}, true, 1},
        // Only the first tab fits: it never leaves its place.
        {3, 2, 150, {true, false, false}, true, -1},
    };
    // Each case checks which tabs show, whether the More button is needed, and which visible index
    // the selected tab would trade places with (-1 for none). At width 335 the limit is 301, so
    // the third separator at 302 misses and tab 2 trades with tab 1. At width 150 only the first
    // tab fits, and the selected tab 2 is left hidden.
    for (const Case& c : cases) {
        const TTabLayout l = LayoutTabs(c.count, c.selected, c.width, TVirtualTabControl::kMoreWidth);
        EXPECT_EQ(l.mVisible, c.visible) << c.count << " tabs in " << c.width;
        EXPECT_EQ(l.mbMore, c.more) << c.count << " tabs in " << c.width;
        EXPECT_EQ(l.miSwapWith, c.swapWith) << c.count << " tabs in " << c.width;
    }
}

TEST(VirtualTabControl, AHiddenSelectedTabMovesInAndTheMoreMenuReachesEveryTab)
{
    QWidget area;
    new QVBoxLayout(&area);
    // The factory lambda builds each page into the test's own area widget.
    TVirtualTabControl tabs(&area, [&](TChildType t) { return pagefactory::CreatePage(t, &area); });
    tabs.resize(420, tabs.height());                   // three tabs fit
    QList<int> clicked;
    QObject::connect(&tabs, &TVirtualTabControl::tabClicked, [&](int i) { clicked << i; });
    // Each of the five adds is expected to return 0.
    for (TChildType t : {ctHomePage, ctF10, ctZXG, ctHotPlate, ctVideo}) ASSERT_EQ(tabs.mAddTab(t), 0);
    // Collects the page types in tab order. It also checks that every tab's stored index and its
    // button's "tabIndex" property equal its position, so each swap must renumber both.
    auto order = [&] {
        QList<int> o;
        for (int i = 0; i < tabs.mCount(); ++i) {
            o << int(tabs.mTab(i).meFrameType);
            EXPECT_EQ(tabs.mTab(i).miTabIndex, i);
            EXPECT_EQ(tabs.mTab(i).mTabBtn->property("tabIndex").toInt(), i);
        }
        return o;
    };
    // Each new tab was selected and did not fit: it took the third place.
    EXPECT_EQ(order(), (QList<int>{ctHomePage, ctF10, ctVideo, ctZXG, ctHotPlate}));
    EXPECT_EQ(tabs.ItemIndex(), 2);
    EXPECT_EQ(tabs.mCurrentFrame()->meType, ctVideo);
    EXPECT_TRUE(tabs.mMoreButton()->isVisibleTo(&tabs));
    EXPECT_FALSE(tabs.mTab(3).mTabBtn->isVisibleTo(&tabs));

    // The menu lists all five tabs, hidden ones included. The test owns and deletes the returned
    // menu.
    std::unique_ptr<QMenu> menu(tabs.mBuildMoreMenu());
    EXPECT_EQ(menu->actions().size(), 5);
    // Index 1 is visible, so it emits tabClicked(1) in place. Index 4 (HotPlate) is hidden, so it
    // first trades with index 2 (Video), then emits tabClicked(2).
    tabs.mChooseFromMore(1);                           // visible: navigated to as it is
    tabs.mChooseFromMore(4);                           // hidden: swapped in first
    EXPECT_EQ(clicked, (QList<int>{1, 2}));
    EXPECT_EQ(order(), (QList<int>{ctHomePage, ctF10, ctHotPlate, ctZXG, ctVideo}));

    // Deleting index 0 is refused, so the count stays at five.
    tabs.mDeleteTab(0);                                // the first tab stays
    EXPECT_EQ(tabs.mCount(), 5);
    // With tab 1 selected, deleting index 3 (ZXG) leaves four tabs. The selection stays at 1, and
    // since four tabs are one more than fit, More still shows.
    tabs.mSelectTab(1);
    tabs.mDeleteTab(3);
    EXPECT_EQ(order(), (QList<int>{ctHomePage, ctF10, ctHotPlate, ctVideo}));
    EXPECT_EQ(tabs.ItemIndex(), 1);
    EXPECT_TRUE(tabs.mMoreButton()->isVisibleTo(&tabs));
    // Deleting Video leaves three tabs, which all fit. The More button hides and the third tab's
    // button shows again.
    tabs.mDeleteTab(3);                                // three tabs: all fit
    EXPECT_FALSE(tabs.mMoreButton()->isVisibleTo(&tabs));
    EXPECT_TRUE(tabs.mTab(2).mTabBtn->isVisibleTo(&tabs));
    tabs.mFreeAll();
}

TEST(LeftTabStrip, KindLabelsAndSelectionByPageType)
{
    struct Case {
        TChildType type;
        bool stock;
        TLTabType kind;
        int selected;
        QString third;
    };
    const Case cases[] = {
        {ctTrend, true, ltComm, 0, QStringLiteral("个股资料")},
        {ctKLine, false, ltComm, 1, QStringLiteral("基本资料")},
        {ctF10, true, ltComm, 2, QStringLiteral("个股资料")},
        {ctCJMX, true, ltComm, 3, QStringLiteral("个股资料")},
        {ctZXG, false, ltZXG, 0, {}},
        {ctTJXG, false, ltZXG, 1, {}},
        {ctPriceList, false, ltNormal, -1, {}},
        {ctBaseCaptical, false, ltNormal, -1, {}},
        {ctHomePage, false, ltNormal, -1, {}},
    };
    for (const Case& c : cases) {
        // LeftTabFor maps a page type and the stock flag to a strip kind, the selected entry and
        // its labels. Pages outside both strips get ltNormal with -1 selected.
        const TLeftTabState s = LeftTabFor(c.type, c.stock);
        EXPECT_EQ(s.meType, c.kind) << int(c.type);
        EXPECT_EQ(s.miSelected, c.selected) << int(c.type);
        // QStringList::value returns an empty string past the end, so the two-label strips compare
        // equal to the empty expected text. The third label differs for the one row whose stock
        // flag is false.
        EXPECT_EQ(s.mLabels.value(2), c.third) << int(c.type);
    }
    EXPECT_EQ(LeftTabFor(ctZXG, false).mLabels, (QStringList{QStringLiteral("自选股"), QStringLiteral("条件选股")}));
}

TEST(NavigateConfig, ShippedButtonsParseAndEveryCommandOpensAPage)
{
    // Reads the configuration files shipped in the distribution folder that the build passes in.
    TConfigDocs docs(QStringLiteral(VELMORA_DIST_FILES_DIR));
    ASSERT_EQ(docs.mDocState(TCfgDoc::ConfigXML), TCfgDocState::Loaded);
    const QList<TNavButtonCfg> buttons = ParseNavigate(docs.mConfigXML.documentElement());
    ASSERT_GE(buttons.size(), 5);
    const TNavButtonCfg& first = buttons.first();
    EXPECT_EQ(first.mstrName, QStringLiteral("行情报价"));
    EXPECT_EQ(first.miActionIndex, naPriceList);
    // The first button's normal and selected colours as parsed from the shipped file.
    EXPECT_EQ(first.mColor, QColor(195, 195, 195));
    EXPECT_EQ(first.mSelectedColor, QColor(237, 180, 47));
    ASSERT_GE(first.mItems.size(), 3);
    EXPECT_EQ(first.mItems[0].meKind, TNavItem::kImageButton);

    // Every command number in the section names a page; tag -1 opens a menu,
    // which has entries; information pages name a configured address.
    int commands = 0, menus = 0;
    // Only two actions are checked. Price-list actions with a real tag must decode to a valid
    // command that NavCommandPage maps to a page. Information actions must index inside the
    // configured information address list. Other actions pass unchecked.
    auto check = [&](int action, int tag, const QString& caption) {
        if (action == naPriceList && tag != -1) {
            const TNavCommand c = DecodeNavCommand(uint32_t(tag));
            TChildType page;
            EXPECT_TRUE(c.valid() && NavCommandPage(c.meAction, ctHomePage, page)) << caption.toStdString();
            ++commands;
        } else if (action == naInfo) {
            EXPECT_GE(tag, 0) << caption.toStdString();
            EXPECT_LT(tag, docs.mReadWebAddresses().FInfoURLs.size()) << caption.toStdString();
        }
    };
    // Walks all four levels: bar buttons, their items, each item's group buttons, and each group
    // button's menu entries.
    for (const TNavButtonCfg& b : buttons) {
        check(b.miActionIndex, b.miTag, b.mstrName);
        for (const TNavItem& it : b.mItems) {
            check(it.miActionIndex, it.miTag, it.mstrCaption);
            for (const TNavItem& g : it.mButtons) {
                check(g.miActionIndex, g.miTag, g.mstrCaption);
                // A group button with tag -1 opens a menu, so its menu must have entries.
                if (g.miTag == -1) {
                    EXPECT_FALSE(g.mMenu.isEmpty()) << g.mstrCaption.toStdString();
                    ++menus;
                }
                for (const TNavMenuItem& m : g.mMenu) check(m.miActionIndex, m.miTag, m.mstrCaption);
            }
        }
    }
    // The counts make sure the walk actually found commands and menus, rather than passing on an
    // empty section.
    EXPECT_GT(commands, 10);
    EXPECT_GT(menus, 0);
}

TEST(NavigateConfig, TypesIgnoreCaseUnknownItemsAndBadNumbersFallBack)
{
    QDomDocument doc;
    // The first item carries three attributes that differ only in case, which XML treats as
    // distinct. It must still parse as an image button.
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<Configs><Navigate>"
        "<N Name='A' Tag='x' GroupIndex='2' Color='255'>"
        "<I type='x' TYPE='imagebutton' Type='IMAGEBUTTON' Caption='c' Tag='7' ActionIndex='1'/>"
        "<I Type='Slider'/>"
        "<I Type='separator'/>"
        "<I Type='buttongroup' Left='true'><B Caption='m' Tag='-1' ActionIndex='0'>"
        "<M Caption='one' GroupIndex='3' Tag='16777216' ActionIndex='0'/></B></I>"
        "</N><N Name='B'/></Navigate></Configs>")));
    const QList<TNavButtonCfg> b = ParseNavigate(doc.documentElement());
    ASSERT_EQ(b.size(), 2);
    // A tag that is not a number falls back to 0. A missing ActionIndex falls back to naNone.
    EXPECT_EQ(b[0].miTag, 0);                          // "x" is no number
    EXPECT_EQ(b[0].miGroupIndex, 2);
    EXPECT_EQ(b[0].miActionIndex, naNone);
    // Colours are read as 0xBBGGRR. 255 is 0x0000FF, so red is 255 while green and blue are 0.
    EXPECT_EQ(b[0].mColor, QColor(255, 0, 0));         // 0xBBGGRR
    EXPECT_FALSE(b[0].mbHasSelectedColor);
    // The slider item is dropped, leaving image button, separator and button group. The image
    // button gets width 80 though the element gives none.
    ASSERT_EQ(b[0].mItems.size(), 3);                  // the slider is skipped
    EXPECT_EQ(b[0].mItems[0].miWidth, 80);
    EXPECT_EQ(b[0].mItems[1].meKind, TNavItem::kSeparator);
    const TNavItem& g = b[0].mItems[2];
    EXPECT_TRUE(g.mbLeft);
    ASSERT_EQ(g.mButtons.size(), 1);
    ASSERT_EQ(g.mButtons[0].mMenu.size(), 1);
    EXPECT_EQ(g.mButtons[0].mMenu[0].miGroupIndex, 3);
    // A large tag such as 16777216 (0x1000000) passes through unchanged.
    EXPECT_EQ(g.mButtons[0].mMenu[0].miTag, 16777216);
    EXPECT_TRUE(b[1].mItems.isEmpty());
    // A null element yields no buttons rather than failing.
    EXPECT_TRUE(ParseNavigate(QDomElement()).isEmpty());
}

TEST(NavBar, ClicksCarryTheirActionAndTagAndSelectTheButton)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<C><Navigate><N Name='L' Tag='16777216' ActionIndex='0'/>"
        "<N Name='I' Tag='2' ActionIndex='1'><I Type='ImageButton' Caption='p' Tag='3' ActionIndex='1'/></N>"
        "</Navigate></C>")));
    TNavBar bar(ParseNavigate(doc.documentElement()), QString());
    QList<std::pair<int, int>> got;
    QObject::connect(&bar, &TNavBar::actionRequested, [&](int a, int t, QWidget*) { got.append({a, t}); });
    EXPECT_EQ(bar.mSelected(), 0);
    EXPECT_EQ(bar.mToolbar(0), nullptr);
    ASSERT_NE(bar.mToolbar(1), nullptr);
    // Clicking a bar button selects it, unchecks the others, and emits its own action and tag (1,
    // 2).
    bar.mButton(1)->click();
    EXPECT_EQ(bar.mSelected(), 1);
    EXPECT_FALSE(bar.mButton(0)->isChecked());
    auto* picture = bar.mToolbar(1)->findChild<QAbstractButton*>();
    ASSERT_NE(picture, nullptr);
    // The picture inside the toolbar emits its item's action and tag (1, 3). Emission order gives
    // the list order.
    picture->click();
    EXPECT_EQ(got, (QList<std::pair<int, int>>{{1, 2}, {1, 3}}));
}

TEST(KBWizRows, LabelsByKindOfMatch)
{
    TCommandManager cm;
    cm.mAddCmd(cdtHotKey, 83886080, QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("个股资料"));
    cm.mAddCmd(cdtFormula, 2, QStringLiteral("MACD"), QStringLiteral("MACD"), QStringLiteral("MACD"));
    // In analyze mode "10" matches only the hot key, not the formula.
    cm.mPrepareMatchData(QStringLiteral("10"), TMatchType::mtAnalyze);
    ASSERT_EQ(cm.miMatchNum(), 1);
    EXPECT_EQ(KBWizMatchRow(*cm.mMatch(0), nullptr), KBWizRowText(QStringLiteral("功能"), "10", "个股资料"));
    // Lowercase "mac" matches the formula named MACD. The row's kind label differs from the hot
    // key's because the command type differs.
    cm.mPrepareMatchData(QStringLiteral("mac"), TMatchType::mtAnalyze);
    ASSERT_EQ(cm.miMatchNum(), 1);
    EXPECT_EQ(KBWizMatchRow(*cm.mMatch(0), nullptr), KBWizRowText(QStringLiteral("指标"), "MACD", "MACD"));
}

TEST(InputFilter, TextInputsAreTheWidgetsThatTakeTypedText)
{
    QLineEdit edit;
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    QPlainTextEdit memo;
    QPushButton button;
    // Only widgets that accept typed text count: an editable line edit and a plain text edit. A
    // read-only edit, a button and null do not.
    EXPECT_TRUE(IsTextInput(&edit));
    EXPECT_FALSE(IsTextInput(&readOnly));
    EXPECT_TRUE(IsTextInput(&memo));
    // The viewport counts too, because the text edit's key and mouse events arrive there.
    EXPECT_TRUE(IsTextInput(memo.viewport()));
    EXPECT_FALSE(IsTextInput(&button));
    EXPECT_FALSE(IsTextInput(nullptr));
    EXPECT_FALSE(IsWebContent(&edit));
}

// The clock mode from the index bar's market time and the wall clock, both
// in China time (Monday 2026-12-14 is a trading day).
TEST(ClockMode, MarketTimeAgainstTheWallClockTellsRealTimeFromReplay)
{
    // A fixed UTC+8 zone. The lambda parses each ISO text and then sets the zone, keeping the
    // written date and time as China time.
    const QTimeZone china(8 * 3600);
    auto cn = [&](const char* s) {
        QDateTime d = QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate);
        d.setTimeZone(china);
        return d;
    };
    struct Case {
        const char* market;
        const char* now;
        TClockMode previous;
        TClockMode expected;
    };
    const Case cases[] = {
        {"2026-12-14T10:32:05", "2026-12-14T10:32:09", cmUnknown, cmRealTime},   // keeps pace
        {"2026-12-14T10:29:00", "2026-12-14T10:32:00", cmUnknown, cmRealTime},   // a quiet index, minutes behind
        {"2026-12-14T15:00:00", "2026-12-14T20:15:00", cmUnknown, cmRealTime},   // the day is over
        {"2026-12-11T15:00:00", "2026-12-14T08:40:00", cmUnknown, cmRealTime},   // Friday's close before Monday's open
        {"2026-12-14T11:30:00", "2026-12-14T12:10:00", cmUnknown, cmRealTime},   // lunch break
        {"2026-12-14T10:32:00", "2026-12-14T21:05:00", cmUnknown, cmReplay},     // the day again in the evening
        {"2026-12-14T10:32:00", "2026-12-14T09:40:00", cmUnknown, cmReplay},     // ahead of the wall clock
        {"2026-12-11T11:30:00", "2026-12-14T12:10:00", cmUnknown, cmReplay},     // another day's lunch break
        {"2026-12-14T15:00:00", "2026-12-14T20:15:00", cmReplay, cmReplay},      // a replay resting at its close
        {"2025-12-12T10:31:00", "2026-12-14T10:31:00", cmRealTime, cmReplay},    // a frozen market a year ago
        {"2026-12-14T10:32:05", "2026-12-14T10:32:09", cmReplay, cmRealTime},    // real time again after a replay
    };
    // Each row gives the market time, the wall clock, the previous mode and the expected mode. The
    // same close-against-evening pair gives real time after cmUnknown but stays replay after
    // cmReplay. A clock-matching market time returns to real time even from replay.
    for (const Case& c : cases)
        EXPECT_EQ(DeriveClockMode(cn(c.market), cn(c.now), c.previous), c.expected) << c.market << " at " << c.now;
    // A null market time gives cmUnknown, with the previous mode left at its default.
    EXPECT_EQ(DeriveClockMode(QDateTime(), cn("2026-12-14T10:32:00")), cmUnknown);

    // A wall clock given in another zone is read in China time.
    EXPECT_EQ(DeriveClockMode(cn("2026-12-14T11:30:00"), cn("2026-12-14T12:10:00").toUTC()), cmRealTime);

    // Real time shows a fixed text. Replay adds the market time to the minute, so 10:32:05 shows
    // as 10:32.
    EXPECT_EQ(ClockModeText(cmRealTime, cn("2026-12-14T10:32:05")), QStringLiteral("实时行情"));
    EXPECT_EQ(ClockModeText(cmReplay, cn("2026-12-14T10:32:05")), QStringLiteral("回放行情 2026-12-14 10:32"));
    EXPECT_EQ(ClockModeText(cmUnknown, QDateTime()), QString());
    EXPECT_EQ(ChinaNow().offsetFromUtc(), 8 * 3600);
}

}  // namespace
