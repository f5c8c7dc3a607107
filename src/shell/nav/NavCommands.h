// Navigation decisions that need no window: the packed command numbers of
// the navigation controls and hot keys, the hot keys known by their code,
// the keyboard wizard's target page, the K-line period keys, and which page
// tab a navigation uses.
//
// API
//   DecodeNavCommand(number)     action and packed list / security
//   NavCommandPage(action, cur)  the page type an action opens
//   DecodeHotKeyCode(code)       "03", "999999", "08", "91".."98"
//   NextKLinePeriod(onKLine, p)  the period F8 and "08" switch to
//   KBWizCommodityPage(cur)      the page a chosen security opens in
//   ChildTypeGroup, TabServes    reuse groups of page tabs
//   ChooseTab(...)               the tab a navigation takes, adds or is refused
#pragma once

#include "model/FieldDefs.h"
#include "shell/frames/ShellTypes.h"

#include <QList>
#include <QString>

#include <cstdint>

// Actions of a command number (bits 24-31).
enum TCmdAction : uint8_t {
    caNone,               // 0 and 16-255: nothing
    caPriceList,          // 1  list, packed set and sort
    caPriceListOfComm,    // 2  list at the packed security
    caTrendOfComm,        // 3  intraday page of the packed security
    caKLineOfComm,        // 4  K-line page of the packed security
    caF10,                // 5  F10 page of the current page's security
    caSwitchTrendKLine,   // 6  intraday <-> K-line
    caZXG,                // 7  watch list, packed set and sort
    caZXGOfComm,          // 8  watch list at the packed security
    caHotPlate,           // 9  hot plates, packed set and sort
    caIntegrate,          // 10
    caTJXG,               // 11 screener
    caMultiOil,           // 12
    caCJMX,               // 13 trade details of the current page's security
    caTrade,              // 14 external trading program (no page)
    caCompositeSort,      // 15 composite ranking, set index in bits 16-23
};

struct TNavCommand {
    TCmdAction meAction = caNone;
    // Set and sort come from the number (actions 1, 7, 9; 15 the set only).
    bool mbPackedList = false;
    // The security comes from the number (actions 2, 3, 4, 8).
    bool mbPackedComm = false;
    // The security of the current page (or "SH600000") is used (5, 6, 13).
    bool mbPageComm = false;
    // The current page's sort, set index and list position are kept
    // (2, 3, 4, 5, 6, 8, 13).
    bool mbPageContext = false;
    int miSetIndex = -1;
    TFieldID meSortField = fidXH;
    TSortType meSortType = stNoSort;
    int miExc = -1;
    uint16_t mwID = 0xFFFF;
    bool valid() const { return meAction != caNone; }
};

// Unpacks a command number. Any action other than 1-15 gives caNone. A
// packed sort field or sort type out of range reads as 0 (no sorting).
TNavCommand DecodeNavCommand(uint32_t iCommand);
// Packs the list form (actions 1, 7, 9) or the set form (action 15); the
// inverse of DecodeNavCommand for those actions.
uint32_t PackListCommand(TCmdAction action, int setIndex, TFieldID sortField, TSortType sortType);
uint32_t PackCommCommand(TCmdAction action, int exc, uint16_t id);

// The page type an action opens from the current page; false for no page
// (caNone, caTrade).
bool NavCommandPage(TCmdAction action, TChildType current, TChildType& page);

// Hot keys whose command number is 0 act by their code.
enum THotKeyCodeKind : uint8_t {
    hkNone,
    hkKLineOf,       // K-line page of mstrFullCode
    hkNextPeriod,    // K-line page with the next period ("08", F8)
    hkPeriod,        // K-line page with period miPeriod (0-7)
};
struct THotKeyCode {
    THotKeyCodeKind meKind = hkNone;
    QString mstrFullCode;
    int miPeriod = -1;
};
THotKeyCode DecodeHotKeyCode(const QString& code);

// The period F8 switches to: the next of the ten on the K-line page,
// otherwise period 5.
int NextKLinePeriod(bool onKLinePage, int currentPeriod);

// True for the single-security page types (intraday, K-line, F10, trade
// details), the pages that keep a security with its list context.
bool IsCommPageType(TChildType t);
// A security chosen in the keyboard wizard opens in the current page's
// type when that is a single-security page, otherwise on the K-line page.
TChildType KBWizCommodityPage(TChildType current);

// Reuse group of a page type: 'S' single security, 'W' watch list and
// screener, 'L' quote lists, 0 none.
char ChildTypeGroup(TChildType t);
// A tab of type tabType can serve a navigation to `next`.
bool TabServes(TChildType tabType, TChildType next);

// A page tab as ChooseTab sees it.
struct TTabDesc {
    TChildType meType = ctHomePage;
    int miWebIndex = -1;               // information pages: the address index
    QString mstrURL;                   // information pages: the address shown
};
struct TTabChoice {
    int miTab = -1;                    // the tab to select; -1: add one
    bool mbRebuild = false;            // its frame must be rebuilt for `next`
    bool mbRefused = false;            // no tab and none may be added
};
// Which tab a navigation to `next` uses: the first that serves it (an
// information page only when it shows that address), else for information
// pages tab iTabIndex; else a new tab, refused for a 31st information page.
TTabChoice ChooseTab(const QList<TTabDesc>& tabs, TChildType next, int iSetIdx, int iTabIndex,
                     const QString& currInfoURL, int infoPagesOpen);
constexpr int kMaxInfoPages = 30;
