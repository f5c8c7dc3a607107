/*
 * Pure decisions for one key press in the main window: whether it opens the wizard, what the open
 * box does with it, the global key table, and the fallback to the current page. RouteKeyDown
 * checks these in a fixed order: first the open box (only when no modifier is held), then the
 * global table, then the page. It also reports whether the key is swallowed. Window state reaches
 * these functions only through TKeyContext.
 */
#include "shell/nav/KeyDispatch.h"

#include "shell/nav/NavCommands.h"

namespace {

// Only Shift, Ctrl, Alt and Meta count, so a keypad digit that carries Qt::KeypadModifier still
// classifies as a plain character.
Qt::KeyboardModifiers held(Qt::KeyboardModifiers mods)
{
    return mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isPlainChar(int key) { return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9); }

}  // namespace

TWizardKeyKind ClassifyWizardKey(int key, Qt::KeyboardModifiers mods)
{
    // F10 is checked before the modifiers, so any combination of modifiers with F10 gives wkF10.
    if (key == Qt::Key_F10) return wkF10;
    // Shift with a letter types a capital: the wizard takes it like the
    // letter (as it does with Caps Lock).
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    if (isPlainChar(key) && (held(mods) == Qt::NoModifier || (letter && held(mods) == Qt::ShiftModifier)))
        return wkChar;
    return wkOther;
}

bool IsBrowserPageType(TChildType t)
{
    return t == ctHomePage || t == ctUserCenter || t == ctInfo || t == ctVideo;
}

TWizardOpen WizardOpenAction(const TKeyContext& ctx, TWizardKeyKind kind)
{
    // An open box is checked before web focus, so typing into an open box reaches its edit even
    // from a browser page.
    if (kind != wkChar || !ctx.mbMainActive || ctx.mbInputFocused) return woNone;
    if (ctx.mbBoxOpen) return woFocus;
    // Typing in a browser page's focused web content stays there.
    if (ctx.mbWebFocused && IsBrowserPageType(ctx.meCurrent)) return woNone;
    return woOpen;
}

TBoxKey ClassifyBoxKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down: return bkList;
    case Qt::Key_Return:
    case Qt::Key_Enter: return bkExecute;
    case Qt::Key_Escape: return bkClose;
    default: return bkEdit;
    }
}

TGlobalKey ClassifyGlobalKey(int key, Qt::KeyboardModifiers mods, const TKeyContext& ctx)
{
    TGlobalKey g;
    const Qt::KeyboardModifiers m = held(mods);
    auto command = [&g](TCmdAction a) {
        g.meAction = gkCommand;
        g.miArg = a;
    };
    auto kline = [&g](const char* full) {
        g.meAction = gkKLineOf;
        g.mstrFullCode = QString::fromLatin1(full);
    };
    // Function keys are matched before the modifiers are looked at, so Ctrl+F5 still switches
    // between intraday and K-line.
    switch (key) {
    case Qt::Key_F1: command(caCJMX); return g;
    case Qt::Key_F3: kline("SH000001"); return g;
    case Qt::Key_F4: kline("SZ399001"); return g;
    case Qt::Key_F5: command(caSwitchTrendKLine); return g;
    case Qt::Key_F6: command(caZXG); return g;
    case Qt::Key_F8: g.meAction = gkNextPeriod; return g;
    case Qt::Key_F10: command(caF10); return g;
    case Qt::Key_F12: command(caTrade); return g;
    default: break;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_T) {
        g.meAction = gkScreener;
        return g;
    }
    if (m == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_8) {
        g.meAction = gkTrendDays;
        // Qt's digit keys are consecutive, so Alt+3 gives 3 days.
        g.miArg = key - Qt::Key_0;
        return g;
    }
    if (m == Qt::AltModifier && key == Qt::Key_X) {
        g.meAction = gkTray;
        return g;
    }
    // Every other modified key is left to the page; the rules below apply only to unmodified keys.
    if (m != Qt::NoModifier) return g;
    switch (key) {
    case Qt::Key_Backspace:
        if (!ctx.mbInputFocused && !(ctx.mbWebFocused && IsBrowserPageType(ctx.meCurrent))) g.meAction = gkBack;
        break;
    case Qt::Key_Escape:
        // Esc never closes the home page. On intraday or K-line pages with floating information
        // showing, Esc goes to the page instead.
        if (ctx.meCurrent != ctHomePage &&
            !((ctx.meCurrent == ctTrend || ctx.meCurrent == ctKLine) && ctx.mbFloatingInfo))
            g.meAction = gkCloseTab;
        break;
    case Qt::Key_Home:
        // Home is left to the K-line page, the watch list, and pages whose group is 'L'.
        if (ctx.meCurrent != ctKLine && ChildTypeGroup(ctx.meCurrent) != 'L' && ctx.meCurrent != ctZXG)
            g.meAction = gkHome;
        break;
    default: break;
    }
    return g;
}

bool PageKeySwallowed(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Right;
}

TKeyDecision RouteKeyDown(const TKeyContext& ctx, int key, Qt::KeyboardModifiers mods)
{
    TKeyDecision d;
    // Without an active main window the key passes untouched and is not swallowed.
    if (!ctx.mbMainActive) return d;
    // A modified key skips the box and goes to the global table even while the box is open.
    if (ctx.mbBoxOpen && held(mods) == Qt::NoModifier) {
        if (ctx.mbWebFocused && IsBrowserPageType(ctx.meCurrent)) return d;
        d.meRoute = krBox;
        d.mBox = ClassifyBoxKey(key);
        // Only keys that go on to the edit stay unswallowed.
        d.mbSwallow = d.mBox != bkEdit;
        return d;
    }
    d.mGlobal = ClassifyGlobalKey(key, mods, ctx);
    if (d.mGlobal.meAction != gkNone) {
        d.meRoute = krGlobal;
        d.mbSwallow = d.mGlobal.meAction != gkBack;   // Backspace still reaches the focused control
        return d;
    }
    d.meRoute = krPage;
    // The page gets the key either way; only paging and Left/Right go no further.
    d.mbSwallow = PageKeySwallowed(key);
    return d;
}
