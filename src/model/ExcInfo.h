// One exchange as the market base describes it.
#pragma once

#include "model/TradeTime.h"

#include <algorithm>

// Feature bits of TExcInfo::mwMarketAttr.
enum : uint16_t {
    kMarketAttrVol = 1u << 0,          // volume and order book
    kMarketAttrAmt = 1u << 1,          // amount
    kMarketAttrOpenInterest = 1u << 2,
    kMarketAttrSettlePrice = 1u << 3,
    kMarketAttrMoveAvg = 1u << 9,
    kMarketAttr240Min = 1u << 10,
};

// Most bid/ask levels a quote carries.
constexpr int kMaxBookLevels = 5;

struct TExcInfo {
    int miExc = 0;                     // position in the market base
    uint16_t mwPrefix = 0;             // market prefix ("SH" = 18515)
    uint16_t mwMarketAttr = 0;
    uint8_t mbyDynaBSNum = 0;          // bid/ask levels shown, at most 5
    std::vector<TTradeTime> mpTradeTime;   // the exchange's trading-time sets
    uint32_t mcDate = 0;               // trading date of the last code table
    // The exchange's code table is still awaited (start-up or a pushed
    // re-initialisation); kept by TSecurityRegistry, not stored in files.
    bool mbAwaitingCodeTable = false;

    uint8_t mbyNumTradeTime() const { return uint8_t(mpTradeTime.size()); }
    // Levels of the order book actually used (never above five).
    int bookLevels() const { return std::min<int>(mbyDynaBSNum, kMaxBookLevels); }
    // Trading-time set of a code-table entry; an index beyond the sets falls
    // back to the first set; nullptr when the exchange has none.
    const TTradeTime* tradeTime(int index) const
    {
        if (mpTradeTime.empty()) return nullptr;
        if (index < 0 || size_t(index) >= mpTradeTime.size()) index = 0;
        return &mpTradeTime[size_t(index)];
    }

    bool HasMarketVOL() const { return mwMarketAttr & kMarketAttrVol; }
    bool HasMarketAMT() const { return mwMarketAttr & kMarketAttrAmt; }
    bool HasMarketOpenInterest() const { return mwMarketAttr & kMarketAttrOpenInterest; }
    bool HasMarketSettlePrice() const { return mwMarketAttr & kMarketAttrSettlePrice; }
    bool HasMoveAvg() const { return mwMarketAttr & kMarketAttrMoveAvg; }
    bool Has240Min() const { return mwMarketAttr & kMarketAttr240Min; }

    bool operator==(const TExcInfo&) const = default;
};
