// Where a key goes in the main window, decided without any window: which
// keys open the keyboard wizard box, the box's own keys, the global keys,
// and what is left to the current page.
//
// API
//   ClassifyWizardKey(key, mods)        F10 / a plain letter or digit / other
//   WizardOpenAction(ctx, kind)         open the box, focus its edit, nothing
//   ClassifyBoxKey(key)                 list, execute, close or the edit
//   ClassifyGlobalKey(key, mods, ctx)   the global key table
//   RouteKeyDown(ctx, key, mods)        the whole decision for a key press
//   PageKeySwallowed(key)               keys eaten after the page had them
// Keys are Qt::Key values; keypad digits carry Qt::KeypadModifier, which
// does not count as a modifier here. A key press is first given to
// ClassifyWizardKey: wkF10 runs action 5 and is swallowed at once (also with
// the box open), wkChar goes through WizardOpenAction; every other press
// then goes through RouteKeyDown. The dialogs with an embedded wizard use
// ClassifyBoxKey for their list keys.
#pragma once

#include "shell/frames/ShellTypes.h"

#include <QString>
#include <Qt>

// What the main window knows when a key arrives.
struct TKeyContext {
    bool mbMainActive = true;          // the main window is the active window
    bool mbInputFocused = false;       // a text input of a page has the focus
    bool mbBoxOpen = false;            // the keyboard wizard box is showing
    bool mbWebFocused = false;         // a browser-type page's web content has the focus
    TChildType meCurrent = ctHomePage; // the current page's type
    bool mbFloatingInfo = false;       // the chart's floating information is showing
};

// --- before a key is read: does it open the wizard? ----------------------------
enum TWizardKeyKind : uint8_t {
    wkOther,     // nothing to do here
    wkF10,       // F10 (any modifiers): action 5, swallowed
    wkChar,      // a plain letter A-Z or digit 0-9 (also keypad)
};
TWizardKeyKind ClassifyWizardKey(int key, Qt::KeyboardModifiers mods);
// True for the browser-type pages (home, user centre, information, video).
bool IsBrowserPageType(TChildType t);

enum TWizardOpen : uint8_t {
    woNone,      // the character goes where it was going
    woOpen,      // open the box, then focus its edit (the key lands there)
    woFocus,     // the box is open: focus its edit (the key lands there)
};
TWizardOpen WizardOpenAction(const TKeyContext& ctx, TWizardKeyKind kind);

// --- a key press while the box is open and no modifier is held ----------------
enum TBoxKey : uint8_t {
    bkEdit,      // goes on to the edit
    bkList,      // Page Up/Down, End, Home, Up, Down: to the list, swallowed
    bkExecute,   // Enter: executes the selected match, swallowed
    bkClose,     // Esc: resets the edit, hides the box, swallowed
};
TBoxKey ClassifyBoxKey(int key);

// --- the global keys ----------------------------------------------------------------
enum TGlobalKeyAction : uint8_t {
    gkNone,          // not global: the current page's mFormKeyDown
    gkCommand,       // command action miArg (TCmdAction)
    gkKLineOf,       // K-line page of mstrFullCode
    gkNextPeriod,    // K-line page with the next period (F8)
    gkScreener,      // Ctrl+T
    gkTrendDays,     // Alt+1..8: intraday page with miArg days
    gkTray,          // Alt+X
    gkBack,          // Backspace: back in history, the key still goes on
    gkCloseTab,      // Esc
    gkHome,          // Home
};
struct TGlobalKey {
    TGlobalKeyAction meAction = gkNone;
    int miArg = 0;
    QString mstrFullCode;
};
// The global key table. Keys whose rule depends on the page (Backspace,
// Esc, Home) come back as gkNone when the page keeps them.
TGlobalKey ClassifyGlobalKey(int key, Qt::KeyboardModifiers mods, const TKeyContext& ctx);
// After the current page had a key: Page Up, Page Down, Left and Right are
// swallowed.
bool PageKeySwallowed(int key);

// --- a key press as a whole ----------------------------------------------------------
enum TKeyRoute : uint8_t {
    krPass,          // left alone
    krBox,           // the box's key (mBox)
    krGlobal,        // a global key (mGlobal)
    krPage,          // the current page's mFormKeyDown
};
struct TKeyDecision {
    TKeyRoute meRoute = krPass;
    TBoxKey mBox = bkEdit;
    TGlobalKey mGlobal;
    bool mbSwallow = false;            // the key goes no further
};
TKeyDecision RouteKeyDown(const TKeyContext& ctx, int key, Qt::KeyboardModifiers mods);
