// Page kinds, security families and sort directions that travel with every
// page and every navigation step.
#pragma once

#include <QString>

#include <cstdint>

// Page types, in this order from 0.
enum TChildType : uint8_t {
    ctHomePage, ctPriceList, ctTrend, ctKLine, ctF10, ctZXG, ctUserCenter, ctInfo, ctCJMX, ctHold, ctMaster,
    ctTJXG, ctPool, ctSJXG, ctNewBrow, ctIntegrate, ctHotPlate, ctMarketInfo, ctStockInfo, ctTrendGraphics,
    ctKLineGraphics, ctAssoList, ctStkPlankList, ctPlateList, ctMultiOil, ctMemberList, ctInteFutureList,
    ctIntePlateList, ctInteZXList, ctConSelList, ctVideo, ctBaseCaptical, ctCompositeSort, ctMoreShares,
    ctStockPlan,
};
constexpr int kChildTypeCount = int(ctStockPlan) + 1;

// The tab caption of a page type; empty for types that are never opened as
// pages and for information pages (which set their own caption).
QString ChildTypeCaption(TChildType t);
// True for the types that can be opened as a page tab.
bool ChildTypeIsPage(TChildType t);

enum TCommBaseType : uint8_t { cbtIndex, cbtStock, cbtFuture };

#ifndef VELMORA_TSORTTYPE_DEFINED
#define VELMORA_TSORTTYPE_DEFINED
// Sort direction of a list (one byte).
enum TSortType : uint8_t { stNoSort = 0, stDescend = 1, stAscend = 2 };
#endif

enum TGotoType : uint8_t { gtNormal, gtForward, gtBackward };
