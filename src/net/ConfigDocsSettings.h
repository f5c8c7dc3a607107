// The typed settings of custom.xml: one struct per settings element (or
// attribute of "UI"), holding its defaults. TConfigDocs reads and writes each
// with a pair of members (mReadXxx / mWriteXxx, in ConfigDocsSettings.cpp) that
// hold its validation, so that views never see the document.
//
// A new setting adds its struct here and its pair beside the others; the
// readers give the defaults for what is absent or out of range, and the
// writers create the element when it is missing.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// "PKWidth" of "UI": the width of the stock information panel beside the
// single-security pages. Absent, unreadable, 0 or negative gives the default,
// wider than the maximum gives the maximum (the splitter refuses more).
struct TPanelWidthSettings {
    static constexpr int kDefault = 250;
    static constexpr int kMax = 399;
    int miWidth = kDefault;
    bool operator==(const TPanelWidthSettings&) const = default;
};

// "NewsHeight" of "UI": the height of the trend page's information strip as
// last shown; -1 when none is stored (or it is unreadable).
struct TNewsHeightSettings {
    int miHeight = -1;
    bool operator==(const TNewsHeightSettings&) const = default;
};

// "Trade": the defaults of the simulated trading panel, the item indexes of
// its four drop-downs: "BuyPrice" and "SellPrice" 0..6 (levels 1-5, latest,
// empty), "BuyQty" and "SellQty" 0..6 (empty, all, 1/2 .. 1/6); out of range
// or unreadable gives 0.
struct TTradeSettings {
    int miBuyPrice = 0;
    int miBuyQty = 0;
    int miSellPrice = 0;
    int miSellQty = 0;
    bool operator==(const TTradeSettings&) const = default;
};

// "ZS": the trend view. "Day" 1..8 and "CoordProperty" 0..2 are clamped into
// range; "AuctionStart"/"AuctionEnd" (hhmm) are kept only as a pair of valid
// times with start before end, else the default 09:15-09:25.
struct TZSSettings {
    int miDays = 1;                 // "Day"
    int miCoordProperty = 0;        // TZSGraphCoord
    bool mbAuction = false;         // "Auction": the opening auction is shown
    uint16_t mwAuctionStart = 915;
    uint16_t mwAuctionEnd = 925;
    bool operator==(const TZSSettings&) const = default;
};

// An indicator of a K-line pane ("Ind" child of a pane element).
struct TIndSetting {
    int type = 0;                   // 0 ditComm, 1 ditKline
    QString name;
    bool operator==(const TIndSetting&) const = default;
};

// "AS": the K-line view. "KlineType" is a period code (an unknown one gives
// day bars), "CoordProperty" and "CQTag" 0..2 (else 0); three pane children
// in order, the assistant panes with "Visible"; indicators without a name
// are skipped.
struct TASSettings {
    int klineType = 7;              // day bars
    int coordProperty = 0;          // TASGraphCoord
    int cqTag = 0;                  // TCQType
    bool isHideInd = false;
    std::array<bool, 3> visible{true, true, false};
    std::array<QList<TIndSetting>, 3> inds;
    bool operator==(const TASSettings&) const = default;
};

// "Overly": the overlay securities shared by the trend and K-line views;
// three slots. A slot whose "Exc" or "ID" is not a number 0..65535 is read as
// an empty one.
struct TOverlySlot {
    bool active = false;
    int exc = 0;
    int id = 0;
    bool operator==(const TOverlySlot&) const = default;
};
struct TOverlySettings {
    bool isOverly = false;
    std::array<TOverlySlot, 3> maSlots{};
    bool operator==(const TOverlySettings&) const = default;
};
