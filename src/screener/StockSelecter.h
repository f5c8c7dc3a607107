// The screener's filter: which candidate stocks satisfy the chosen
// conditions. A run works on TScreenStock values taken from the securities
// on the main thread, so filtering never reads a security while a quote is
// being merged into it, and the lists it shortens belong to the run alone.
#pragma once

#include "model/CommodityTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class TCommodity;

// The values of one candidate the conditions test.
struct TScreenStock {
    TCommodity* mComm = nullptr;   // the security the values were taken from
    TCommodityType meType = ctINDEX;
    uint16_t mwExcPre = 0;
    QString mstrFullCode;
    int64_t mi64FloatShares = 0;   // floating shares (issued × volume unit)
    int64_t mi64TotalShares = 0;
    int64_t mi64FloatValue = 0;    // floating market value
    int64_t mi64TotalValue = 0;
    float msEarnPS = 0;
    float msPE = 0;
    float msPB = 0;
    float msMarketPB = 0;
    float msInflow = 0;
    float msOutflow = 0;
    float msNew = 0;
    float msTurnover = 0;
    float msRisePercent = 0;
    QStringList mPlanks;           // names of the stock's plates, the industry first

    static TScreenStock mFrom(TCommodity* comm);
};
using TScreenList = QList<TScreenStock>;

// One condition row as the filter sees it: the condition type, the selected
// option (-1: none), the custom range and, for plate conditions, the option
// texts.
struct TScreenCondition {
    uint8_t mType = 0;
    int mSelectedID = -1;
    double msCustomMinValue = 0;
    double msCustomMaxValue = 0;
    QStringList mContent;
};

class TQxStockSelecter {
public:
    // Removes from AList every stock that fails one of the rows with a
    // selection, applied in row order.
    static void DoExcute(TScreenList& AList, const QList<TScreenCondition>& ASelectPnls);
    // Applies one row (nothing when it has no selection).
    static void DoExcute(TScreenList& AList, const TScreenCondition& ASelectPnl);
    // Whether the stock passes the row; a type or option without a filter
    // keeps every stock.
    static bool mKeeps(const TScreenStock& AStock, const TScreenCondition& ARow);

    // Values of the securities, in order.
    static TScreenList mSnapshot(const QList<TCommodity*>& AComms);
    static QList<TCommodity*> mCommodities(const TScreenList& AList);
};
