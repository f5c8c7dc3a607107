// Domain records held by a security: quote parts, trend minutes, bars, trade
// details, ex-rights events, finance records, day statistics and markers.
// Date-times are day serials (days since 1899-12-30 plus the fraction of the
// day, China time), as wire::wireTimeToDateTime gives them.
#pragma once

#include "model/CommodityTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using TDateTime = double;

// Day serial 0: the date the serials count from.
inline const QDate& daySerialZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}
// Calendar date of a day serial (its time of day ignored; a serial a hair
// below a whole day, as sums of fractions give, counts as that day).
inline QDate dateOfDaySerial(TDateTime ATime)
{
    return daySerialZero().addDays(qint64(std::floor(ATime + 1e-9)));
}
// Date and clock time of a day serial, to the second.
inline QDateTime dateTimeOfDaySerial(TDateTime ATime)
{
    const double day = std::floor(ATime + 1e-9);
    const int secs = std::clamp(int(std::lround((ATime - day) * 86400.0)), 0, 86399);
    return QDateTime(daySerialZero().addDays(qint64(day)), QTime(0, 0).addSecs(secs));
}
// The serial of a date's midnight; 0 for an invalid date.
inline TDateTime daySerialOfDate(const QDate& ADate)
{
    return ADate.isValid() ? TDateTime(daySerialZero().daysTo(ADate)) : 0.0;
}

// Static description of a security, from its code-table entry.
struct TStaticInfo {
    uint16_t mwID = 0;                 // position in the exchange's code table
    QString mstrCode;                  // without the market prefix, at most 32
    QString mstrName;                  // at most 32
    QString mstrPY;                    // pinyin initials, at most 19
    int32_t miExc = 0;
    uint16_t mwExcPre = 0;
    TCommodityType meCommType = ctINDEX;
    uint8_t mbyPrec = 0;
    uint16_t mwVolUnit = 0;
    int64_t mi64TotalIssued = 0;
    int64_t mi64FloatIssued = 0;
    float msLastClose = 0;
    float msAdvStop = 0;
    float msDecStop = 0;
    float ms7DayClose = 0;
    float ms30DayClose = 0;
    float ms365DayClose = 0;
};

// The latest quote. The order book belongs to securities, the market
// breadth to indexes; both are kept so that neither reads the other's bytes.
struct TDynamicInfo {
    TDateTime mTime = 0;
    float msOpen = 0;
    float msHigh = 0;
    float msLow = 0;
    float msNew = 0;
    int64_t mi64Volume = 0;
    int64_t mi64Amount = 0;
    int64_t mi64InnerVol = 0;
    uint32_t mi64NewVol = 0;
    float msVolRate = 0;
    float msBuySellRate = 0;
    float msRiseRate = 0;
    uint32_t mcOpenInterest = 0;
    float msSettlePrice = 0;
    // Securities.
    std::array<float, 5> msBuyPrice{};
    std::array<uint32_t, 5> mcBuyVol{};
    std::array<float, 5> msSellPrice{};
    std::array<uint32_t, 5> mcSellVol{};
    // Indexes.
    std::array<uint32_t, 4> mcUp{};
    std::array<uint32_t, 4> mcDown{};
    std::array<uint32_t, 4> mcPlane{};
    std::array<int64_t, 4> mi64TotalAmnt{};
    float msMarketPE = 0;
    float msMarketPB = 0;
    float msIndexValue = 0;
    int64_t mi64FloatMktValue = 0;
    int64_t mi64TotalMktValue = 0;
    int8_t msiRedGreen = 0;
};

// One trend minute.
struct TMinInfo {
    float msPrice = 0;
    uint32_t mcNewVol = 0;             // change during the minute
    uint32_t mcNewAmount = 0;
    int32_t miNewOpenInterest = 0;
    int64_t mi64Volume = 0;            // cumulative
    int64_t mi64Amount = 0;
    float msAvgPrice = 0;
    uint32_t mcOpenInterest = 0;
    int32_t miUpDownPercent = 0;
};

// One bar.
struct TKLineInfo {
    TDateTime mTime = 0;
    float msOpen = 0;
    float msHigh = 0;
    float msLow = 0;
    float msClose = 0;
    float msAvg = 0;
    int64_t mi64Volume = 0;
    int64_t mi64Amount = 0;
    uint32_t mcOpenInterest = 0;
    float msSettlePrice = 0;
};

// One trade detail.
struct TCJMXInfo {
    TDateTime m_time = 0;
    int32_t miTag = 0;                 // +1 buyer-, -1 seller-initiated
    float msPrice = 0;
    uint32_t mcVolume = 0;
    uint32_t mcOpenInterest = 0;
    int32_t miOpen = 0;
    int32_t miEven = 0;
    int32_t miTradeTag = 0;
};

// One ex-rights event; msMul and msAdd are filled by the bar adjustment.
struct TPower {
    TDateTime mDate = 0;
    float msGive = 0;                  // bonus shares
    float msPei = 0;                   // rights-issue ratio
    float msPeiPrice = 0;              // rights-issue price
    float msProfit = 0;                // cash dividend
    float msMul = 0;
    float msAdd = 0;
    bool operator==(const TPower&) const = default;
};

struct TCommPower {
    std::vector<TPower> mpPower;       // in file order
    int miCount() const { return int(mpPower.size()); }
};

#pragma pack(push, 1)
// One finance record, kept byte for byte as the finance file holds it.
struct TBASIC_FINANCE {
    uint16_t m_wMarket = 0;            // market prefix
    char m_szLabel[32] = {};           // code without prefix
    uint32_t m_tPubTime = 0;
    uint32_t m_tRepTime = 0;
    uint32_t m_tFloatTime = 0;
    float m_fEarnPS = 0, m_fAssetPS = 0, m_fRONA = 0, m_fCashPS = 0, m_fAccuFundPS = 0,
          m_fUnapproProfitPS = 0, m_fRateOnEquity = 0, m_fProfitInc = 0, m_fIncomeInc = 0,
          m_fGrossProfit = 0, m_fAdjAssetPS = 0, m_fAsset = 0, m_fFloatAsset = 0,
          m_fFixedAsset = 0, m_fIntAsset = 0, m_fFloatDebet = 0, m_fLongDebet = 0,
          m_fAllDebet = 0, m_fHoderEquity = 0, m_fCapitalFund = 0, m_fCashFloat = 0,
          m_fInvestFloat = 0, m_fRaiseFloat = 0, m_fCashInc = 0, m_fMainIncome = 0,
          m_fMainProfit = 0, m_fTradeProfit = 0, m_fInvestProfit = 0, m_fOtherBalance = 0,
          m_fAllProfit = 0, m_fNetProfit = 0, m_fUnapproProfit = 0, m_fTotalShare = 0,
          m_fNoRestrictShare = 0, m_fAShare = 0, m_fBShare = 0, m_fForeignShare = 0,
          m_fOtherFloatShare = 0, m_fRestrictShare = 0, m_fNationShare = 0,
          m_fNatCorpShare = 0, m_fDomestCorpShare = 0, m_fDomestIndShare = 0,
          m_fOtherLaunchShare = 0, m_fRaiseCorpShare = 0, m_fForeignCorpShare = 0,
          m_fForeingIndShare = 0, m_fPrefOrOtherShare = 0;
};
#pragma pack(pop)
static_assert(sizeof(TBASIC_FINANCE) == 238);
static_assert(offsetof(TBASIC_FINANCE, m_tPubTime) == 34);
static_assert(offsetof(TBASIC_FINANCE, m_fEarnPS) == 46);
static_assert(offsetof(TBASIC_FINANCE, m_fPrefOrOtherShare) == 234);

struct TCommFinance {
    std::vector<TBASIC_FINANCE> mpFinance;   // in file order; the first counts
    int miCount() const { return int(mpFinance.size()); }
};

// Day statistics: total amount and order ratios in per mille.
struct TSTKDayStat {
    int64_t mi64TotalAmt = 0;
    std::array<uint16_t, 3> mBuyOrderRatios{};
    std::array<uint16_t, 3> mSellOrderRatios{};
    bool operator==(const TSTKDayStat&) const = default;
};

// State of a security just before a quote update.
struct TSavedCmdtRecord {
    float msNewPrice = 0;
    int64_t mi64Amount = 0;
    int64_t mi64Volume = 0;
    int64_t mi64InnerVol = 0;
    int64_t mi64OutVol = 0;
    uint32_t mcOpenInterest = 0;
};

// Information markers.
struct TSingalInfoMine {
    uint8_t mType = 0;                 // TMineType
    QString mID;
    QString mTitle;
};
struct TInfoMines {
    TDateTime mDate = 0;
    std::vector<TSingalInfoMine> mMines;
};
