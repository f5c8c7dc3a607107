// Which keys open the keyboard wizard box, the box's keys, the global keys
// and what is left to the page.
#include "shell/nav/KeyDispatch.h"

#include "shell/nav/NavCommands.h"

#include <gtest/gtest.h>

TEST(WizardKey, PlainLettersAndDigitsOpenTheBoxF10AlwaysActs)
{
    // Each row gives a Qt key, the modifiers held and the kind ClassifyWizardKey must return for
    // that pair.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        TWizardKeyKind kind;
    };
    // The rows show the rule: a letter or digit alone, a keypad digit, or Shift with a letter
    // gives wkChar. Shift with a digit, Ctrl or Alt combinations, Space, F1, Backspace and keypad
    // plus give wkOther. F10 gives wkF10 with or without Ctrl.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, wkChar},        {Qt::Key_Z, Qt::NoModifier, wkChar},
        {Qt::Key_0, Qt::NoModifier, wkChar},        {Qt::Key_9, Qt::NoModifier, wkChar},
        {Qt::Key_5, Qt::KeypadModifier, wkChar},    {Qt::Key_A, Qt::ShiftModifier, wkChar},
        {Qt::Key_Z, Qt::ShiftModifier, wkChar},     {Qt::Key_1, Qt::ShiftModifier, wkOther},   // Shift+1 is "!"
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, wkOther},
        {Qt::Key_T, Qt::ControlModifier, wkOther},  {Qt::Key_1, Qt::AltModifier, wkOther},
        {Qt::Key_F10, Qt::NoModifier, wkF10},       {Qt::Key_F10, Qt::ControlModifier, wkF10},
        {Qt::Key_Space, Qt::NoModifier, wkOther},   {Qt::Key_F1, Qt::NoModifier, wkOther},
        {Qt::Key_Backspace, Qt::NoModifier, wkOther}, {Qt::Key_Plus, Qt::KeypadModifier, wkOther},
    };
    // The key code is streamed with each failure because it is what tells the rows apart.
    for (const Case& c : cases) EXPECT_EQ(ClassifyWizardKey(c.key, c.mods), c.kind) << c.key;
}

TEST(WizardKey, WhereTypingOpensTheBox)
{
    // The lambda builds a context from the five fields WizardOpenAction reads: main window active,
    // an input field focused, box already open, web content focused, and the current page.
    auto ctx = [](bool active, bool input, bool open, bool web, TChildType page) {
        TKeyContext k;
        k.mbMainActive = active;
        k.mbInputFocused = input;
        k.mbBoxOpen = open;
        k.mbWebFocused = web;
        k.meCurrent = page;
        return k;
    };
    struct Case {
        TKeyContext k;
        TWizardKeyKind kind;
        TWizardOpen expected;
    };
    // Typing opens the box only in a setting like the first row: the main window is active, no
    // input field or web view holds the focus, and the box is closed. A box that is already open
    // is focused (woFocus) instead. Web focus blocks opening on the home and video pages but not
    // on the K-line page. F10 and other keys never open the box from here.
    const Case cases[] = {
        {ctx(true, false, false, false, ctPriceList), wkChar, woOpen},   // a digit on the quote list
        {ctx(true, true, false, false, ctTJXG), wkChar, woNone},         // the screener's name field
        {ctx(false, false, false, false, ctPriceList), wkChar, woNone},  // another window is active
        {ctx(true, false, true, false, ctPriceList), wkChar, woFocus},   // already open
        {ctx(true, false, false, true, ctHomePage), wkChar, woNone},     // typing into a web page
        {ctx(true, false, false, true, ctVideo), wkChar, woNone},
        {ctx(true, false, false, false, ctHomePage), wkChar, woOpen},    // web page without focus
        {ctx(true, false, false, true, ctKLine), wkChar, woOpen},        // no web content there
        {ctx(true, false, false, false, ctPriceList), wkF10, woNone},
        {ctx(true, false, false, false, ctPriceList), wkOther, woNone},
    };
    // The loop goes by index because a TKeyContext cannot be streamed into a failure message.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(WizardOpenAction(cases[i].k, cases[i].kind), cases[i].expected) << "case " << i;
}

namespace {

// Sets only the page and whether the box is open; every other field keeps TKeyContext's default
// value.
TKeyContext page(TChildType t, bool boxOpen = false)
{
    TKeyContext k;
    k.meCurrent = t;
    k.mbBoxOpen = boxOpen;
    return k;
}

}  // namespace

// With the box open and no modifier, every key here routes to krBox. Navigation keys become
// bkList, Return and Enter become bkExecute, and Escape becomes bkClose; all of these are
// swallowed. Editing keys such as letters, Backspace and F5 become bkEdit and are not swallowed.
TEST(KeyRoute, TheOpenBoxTakesItsKeysUnlessAModifierIsHeld)
{
    const TKeyContext open = page(ctPriceList, true);
    struct Case {
        int key;
        TBoxKey box;
        bool swallow;
    };
    const Case cases[] = {
        {Qt::Key_Up, bkList, true},       {Qt::Key_Down, bkList, true},   {Qt::Key_PageUp, bkList, true},
        {Qt::Key_PageDown, bkList, true}, {Qt::Key_Home, bkList, true},   {Qt::Key_End, bkList, true},
        {Qt::Key_Return, bkExecute, true}, {Qt::Key_Enter, bkExecute, true},
        {Qt::Key_Escape, bkClose, true},  {Qt::Key_A, bkEdit, false},     {Qt::Key_Backspace, bkEdit, false},
        {Qt::Key_F5, bkEdit, false},
    };
    for (const Case& c : cases) {
        const TKeyDecision d = RouteKeyDown(open, c.key, Qt::NoModifier);
        EXPECT_EQ(d.meRoute, krBox) << c.key;
        EXPECT_EQ(d.mBox, c.box) << c.key;
        EXPECT_EQ(d.mbSwallow, c.swallow) << c.key;
    }
    // Ctrl+T reaches the screener even with the box open.
    const TKeyDecision t = RouteKeyDown(open, Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T skips the box because a modifier is held, so it reaches the global key table.
    EXPECT_EQ(t.meRoute, krGlobal);
    EXPECT_EQ(t.mGlobal.meAction, gkScreener);
    EXPECT_TRUE(t.mbSwallow);
    // Esc closes the box, not the tab.
    EXPECT_NE(RouteKeyDown(open, Qt::Key_Escape, Qt::NoModifier).mGlobal.meAction, gkCloseTab);
    // Web content with the focus keeps its keys.
    TKeyContext web = page(ctInfo, true);
    // With web focus on an information page, even Return on an open box goes to krPass.
    web.mbWebFocused = true;
    EXPECT_EQ(RouteKeyDown(web, Qt::Key_Return, Qt::NoModifier).meRoute, krPass);
    // Another window active: nothing here.
    TKeyContext other = page(ctPriceList, true);
    // When the main window is not active, RouteKeyDown passes every key, Escape included.
    other.mbMainActive = false;
    EXPECT_EQ(RouteKeyDown(other, Qt::Key_Escape, Qt::NoModifier).meRoute, krPass);
}

// Each row checks ClassifyGlobalKey's action, its integer argument and the full code of the
// security to open. F3 and F4 carry a full code instead of an argument. Alt+1 through Alt+8 put
// the day count in miArg, while Alt+9 maps to nothing. F2 and a plain T are not global keys.
TEST(KeyRoute, GlobalKeysWithTheBoxClosed)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        TGlobalKeyAction action;
        int arg;
        const char* full;
    };
    const Case cases[] = {
        {Qt::Key_F1, Qt::NoModifier, gkCommand, caCJMX, ""},
        {Qt::Key_F3, Qt::NoModifier, gkKLineOf, 0, "SH000001"},
        {Qt::Key_F4, Qt::NoModifier, gkKLineOf, 0, "SZ399001"},
        {Qt::Key_F5, Qt::NoModifier, gkCommand, caSwitchTrendKLine, ""},
        {Qt::Key_F6, Qt::NoModifier, gkCommand, caZXG, ""},
        {Qt::Key_F8, Qt::NoModifier, gkNextPeriod, 0, ""},
        {Qt::Key_F10, Qt::NoModifier, gkCommand, caF10, ""},
        {Qt::Key_F12, Qt::NoModifier, gkCommand, caTrade, ""},
        {Qt::Key_T, Qt::ControlModifier, gkScreener, 0, ""},
        {Qt::Key_1, Qt::AltModifier, gkTrendDays, 1, ""},
        {Qt::Key_8, Qt::AltModifier, gkTrendDays, 8, ""},
        {Qt::Key_9, Qt::AltModifier, gkNone, 0, ""},
        {Qt::Key_X, Qt::AltModifier, gkTray, 0, ""},
        {Qt::Key_Escape, Qt::NoModifier, gkCloseTab, 0, ""},
        {Qt::Key_Home, Qt::NoModifier, gkHome, 0, ""},
        {Qt::Key_Backspace, Qt::NoModifier, gkBack, 0, ""},
        {Qt::Key_F2, Qt::NoModifier, gkNone, 0, ""},
        {Qt::Key_T, Qt::NoModifier, gkNone, 0, ""},
    };
    // The context is the F10 page with the box closed. F10 still maps to the caF10 command there,
    // so being on that page does not suppress the key.
    const TKeyContext f10 = page(ctF10);
    for (const Case& c : cases) {
        const TGlobalKey g = ClassifyGlobalKey(c.key, c.mods, f10);
        EXPECT_EQ(g.meAction, c.action) << c.key;
        EXPECT_EQ(g.miArg, c.arg) << c.key;
        EXPECT_EQ(g.mstrFullCode, QString::fromLatin1(c.full)) << c.key;
    }
    // Handled global keys are swallowed, except Backspace which still
    // reaches the focused control.
    EXPECT_TRUE(RouteKeyDown(f10, Qt::Key_F5, Qt::NoModifier).mbSwallow);
    // Backspace is decided as a global key (krGlobal), but mbSwallow stays false.
    const TKeyDecision back = RouteKeyDown(f10, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(back.meRoute, krGlobal);
    EXPECT_FALSE(back.mbSwallow);
}

// Escape does nothing on the home page, and on K-line or trend pages while a floating info window
// is shown. On the CJMX page and on a plain K-line page it still closes the tab.
TEST(KeyRoute, PageRulesForEscHomeAndBackspace)
{
    auto action = [](const TKeyContext& k, int key) { return RouteKeyDown(k, key, Qt::NoModifier).mGlobal.meAction; };
    EXPECT_EQ(action(page(ctHomePage), Qt::Key_Escape), gkNone);
    TKeyContext floating = page(ctKLine);
    floating.mbFloatingInfo = true;
    EXPECT_EQ(action(floating, Qt::Key_Escape), gkNone);
    floating.meCurrent = ctTrend;
    EXPECT_EQ(action(floating, Qt::Key_Escape), gkNone);
    floating.meCurrent = ctCJMX;
    EXPECT_EQ(action(floating, Qt::Key_Escape), gkCloseTab);
    EXPECT_EQ(action(page(ctKLine), Qt::Key_Escape), gkCloseTab);

    // Home does nothing on the K-line, price list and ctBaseCaptical pages; on the trend page it
    // maps to gkHome.
    EXPECT_EQ(action(page(ctKLine), Qt::Key_Home), gkNone);
    EXPECT_EQ(action(page(ctPriceList), Qt::Key_Home), gkNone);
    EXPECT_EQ(action(page(ctBaseCaptical), Qt::Key_Home), gkNone);
    EXPECT_EQ(action(page(ctTrend), Qt::Key_Home), gkHome);

    // Backspace does nothing global while an input field or web content has the focus. On a web
    // page it is also not swallowed, so the web view receives it.
    TKeyContext typing = page(ctTJXG);
    typing.mbInputFocused = true;
    EXPECT_EQ(action(typing, Qt::Key_Backspace), gkNone);
    TKeyContext web = page(ctInfo);
    web.mbWebFocused = true;
    EXPECT_EQ(action(web, Qt::Key_Backspace), gkNone);
    EXPECT_FALSE(RouteKeyDown(web, Qt::Key_Backspace, Qt::NoModifier).mbSwallow);
}

// With the box closed and no global meaning, keys route to krPage. Only PageUp, PageDown, Left and
// Right are swallowed there; Up, letters and F9 are not.
TEST(KeyRoute, OtherKeysGoToThePageWhichKeepsItsScrollKeys)
{
    struct Case {
        int key;
        bool swallow;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, true}, {Qt::Key_PageDown, true}, {Qt::Key_Left, true}, {Qt::Key_Right, true},
        {Qt::Key_Up, false},    {Qt::Key_A, false},       {Qt::Key_F9, false},
    };
    for (const Case& c : cases) {
        const TKeyDecision d = RouteKeyDown(page(ctPriceList), c.key, Qt::NoModifier);
        EXPECT_EQ(d.meRoute, krPage) << c.key;
        EXPECT_EQ(d.mbSwallow, c.swallow) << c.key;
    }
    // A modifier held with the box open: the page gets the key.
    EXPECT_EQ(RouteKeyDown(page(ctPriceList, true), Qt::Key_Down, Qt::ShiftModifier).meRoute, krPage);
}
