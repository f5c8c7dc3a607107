/*
 * Decodes navigation command numbers and hot-key codes, and picks the page and tab a navigation
 * uses, without touching any window. A command number carries its action in the top byte.
 * Depending on the action, the lower bits hold either a set index with a sort field and sort type,
 * or an exchange index with a security ID. DecodeNavCommand unpacks what PackListCommand and
 * PackCommCommand pack. NavCommandPage maps an action to a page type, ChildTypeGroup and TabServes
 * decide which existing tab may host that page, and ChooseTab applies this to a list of tab
 * descriptions.
 */
#include "shell/nav/NavCommands.h"

TNavCommand DecodeNavCommand(uint32_t iCommand)
{
    TNavCommand c;
    // The action is bits 24-31. Any value outside 1-15 returns the default command, whose action
    // stays caNone, so valid() is false.
    const uint32_t action = iCommand >> 24;
    if (action < 1 || action > 15) return c;
    c.meAction = TCmdAction(action);
    switch (c.meAction) {
    case caPriceList:
    case caZXG:
    case caHotPlate: {
        c.mbPackedList = true;
        // List form: set index in bits 12-23 (0-4095), sort field in bits 2-11, sort type in bits
        // 0-1. For example, 0x01003028 gives action 1, set 3, field 10 and sort 0.
        c.miSetIndex = int(iCommand >> 12 & 0xFFF);
        const uint32_t field = iCommand >> 2 & 0x3FF;
        const uint32_t sort = iCommand & 0x3;
        // When either value is out of range, both keep their defaults (fidXH, stNoSort), but the
        // set index still applies.
        if (field >= uint32_t(kFieldIDCount) || sort > stAscend) {
            qWarning("command %u packs sort field %u / sort type %u: listed unsorted", iCommand, field, sort);
        } else {
            c.meSortField = TFieldID(field);
            c.meSortType = TSortType(sort);
        }
        break;
    }
    case caCompositeSort:
        c.mbPackedList = true;
        // Composite ranking carries only the set index, in bits 16-23, so at most 255; the lower
        // 16 bits are ignored.
        c.miSetIndex = int(iCommand >> 16 & 0xFF);
        break;
    case caPriceListOfComm:
    case caTrendOfComm:
    case caKLineOfComm:
    case caZXGOfComm:
        c.mbPackedComm = true;
        c.mbPageContext = true;
        // Security form: exchange index in bits 16-23 and the security ID in the low 16 bits.
        c.miExc = int(iCommand >> 16 & 0xFF);
        c.mwID = uint16_t(iCommand & 0xFFFF);
        break;
    case caF10:
    case caSwitchTrendKLine:
    case caCJMX:
        c.mbPageComm = true;
        c.mbPageContext = true;
        break;
    default:
        break;   // 10-14: fixed targets, sort 0, set index -1
    }
    return c;
}

uint32_t PackListCommand(TCmdAction action, int setIndex, TFieldID sortField, TSortType sortType)
{
    const uint32_t a = uint32_t(action) << 24;
    // Each field is masked to its width, so a set index of -1 packs as 0xFFF (0xFF for composite
    // sort) and decodes as 4095 (255), not -1.
    if (action == caCompositeSort) return a | (uint32_t(setIndex) & 0xFF) << 16;
    return a | (uint32_t(setIndex) & 0xFFF) << 12 | (uint32_t(sortField) & 0x3FF) << 2 | (uint32_t(sortType) & 0x3);
}

uint32_t PackCommCommand(TCmdAction action, int exc, uint16_t id)
{
    // The exchange index is masked to 8 bits and the ID fills bits 0-15, matching the security
    // form that DecodeNavCommand reads.
    return uint32_t(action) << 24 | (uint32_t(exc) & 0xFF) << 16 | id;
}

bool NavCommandPage(TCmdAction action, TChildType current, TChildType& page)
{
    switch (action) {
    case caPriceList:
    case caPriceListOfComm: page = ctPriceList; return true;
    case caTrendOfComm: page = ctTrend; return true;
    case caKLineOfComm: page = ctKLine; return true;
    case caF10: page = ctF10; return true;
    // From the intraday page it goes to K-line; from any other page, K-line included, it goes to
    // intraday.
    case caSwitchTrendKLine: page = current == ctTrend ? ctKLine : ctTrend; return true;
    case caZXG:
    case caZXGOfComm: page = ctZXG; return true;
    case caHotPlate: page = ctHotPlate; return true;
    case caIntegrate: page = ctIntegrate; return true;
    case caTJXG: page = ctTJXG; return true;
    case caMultiOil: page = ctMultiOil; return true;
    case caCJMX: page = ctCJMX; return true;
    case caCompositeSort: page = ctCompositeSort; return true;
    case caNone:
    case caTrade: return false;
    }
    // Reached only for a value outside the enum's named actions.
    return false;
}

THotKeyCode DecodeHotKeyCode(const QString& code)
{
    THotKeyCode h;
    auto kline = [&h](const char* full) {
        h.meKind = hkKLineOf;
        h.mstrFullCode = QString::fromLatin1(full);
    };
    // "03" and "999999" open the same K-line target; any code not matched below returns hkNone.
    if (code == u"03" || code == u"999999")
        kline("SH000001");
    else if (code == u"04")
        kline("SZ399001");
    else if (code == u"999998")
        kline("SH000002");
    else if (code == u"999997")
        kline("SH000003");
    else if (code == u"08")
        h.meKind = hkNextPeriod;
    else if (code.size() == 2 && code[0] == u'9' && code[1] >= u'1' && code[1] <= u'8') {
        // Only "91" to "98" reach here, so miPeriod is 0-7; for example, "93" gives 2. "90" and
        // "99" give hkNone.
        h.meKind = hkPeriod;
        h.miPeriod = (code[1].unicode() - u'0') - 1;   // (code mod 10) - 1
    }
    return h;
}

int NextKLinePeriod(bool onKLinePage, int currentPeriod)
{
    // Off the K-line page the result is 5, whatever currentPeriod is.
    if (!onKLinePage) return 5;
    // Any negative period counts as -1, so the result is 0. Otherwise the period advances and
    // wraps after 9: 4 gives 5, and 9 gives 0.
    return ((currentPeriod < 0 ? -1 : currentPeriod) + 1) % 10;
}

bool IsCommPageType(TChildType t) { return ChildTypeGroup(t) == 'S'; }

// For example, from ctF10 the result stays ctF10, and from ctZXG it becomes ctKLine.
TChildType KBWizCommodityPage(TChildType current) { return IsCommPageType(current) ? current : ctKLine; }

char ChildTypeGroup(TChildType t)
{
    switch (t) {
    case ctTrend:
    case ctKLine:
    case ctF10:
    case ctCJMX: return 'S';
    case ctZXG:
    case ctTJXG: return 'W';
    case ctPriceList:
    case ctBaseCaptical:
    case ctCompositeSort:
    case ctMoreShares: return 'L';
    default: return 0;
    }
}

bool TabServes(TChildType tabType, TChildType next)
{
    // A tab of the same type always serves. Otherwise both types must share a nonzero group, so a
    // type of group 0 only serves itself.
    if (tabType == next) return true;
    const char g = ChildTypeGroup(next);
    return g != 0 && g == ChildTypeGroup(tabType);
}

TTabChoice ChooseTab(const QList<TTabDesc>& tabs, TChildType next, int iSetIdx, int iTabIndex,
                     const QString& currInfoURL, int infoPagesOpen)
{
    TTabChoice choice;
    for (int i = 0; i < tabs.size(); ++i) {
        const TTabDesc& t = tabs[i];
        if (!TabServes(t.meType, next)) continue;
        if (next == ctInfo) {
            // An information tab is reused only when it shows the requested address. With iSetIdx
            // given, it is matched by address index. Without it, it is matched by URL, and only
            // when no tab index was named.
            const bool same = iSetIdx != -1 ? t.miWebIndex == iSetIdx
                                            : iTabIndex == -1 && t.mstrURL == currInfoURL;
            if (!same) continue;
        }
        choice.miTab = i;
        // A tab of another type in the same group is reused, but its frame must be rebuilt.
        choice.mbRebuild = t.meType != next;
        return choice;
    }
    // For information pages, falls back to the named tab even when its type differs, marking it
    // for rebuild.
    if (next == ctInfo && iTabIndex >= 0 && iTabIndex < tabs.size()) {
        choice.miTab = iTabIndex;
        choice.mbRebuild = tabs[iTabIndex].meType != next;
        return choice;
    }
    // No tab was found, so miTab stays -1 (add one). The navigation is refused only for
    // information pages once kMaxInfoPages (30) are open.
    choice.mbRefused = next == ctInfo && infoPagesOpen >= kMaxInfoPages;
    return choice;
}
