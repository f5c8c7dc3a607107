// One security with everything the terminal holds about it: static data from
// the code table, the latest quote, trend minutes, bars of ten periods, trade
// details, finance and ex-rights records, day statistics, markers and plates.
//
// Properties are member functions named as the terminal knows them
// (msNew(), mstrFullCode(), msRisePercent()); writable ones have a setter
// set_<name>(). The time series are public fields that the data service
// fills from answers. A TCommodity is owned by TSecurityRegistry.
#pragma once

#include "model/CommodityRecords.h"
#include "model/ExcInfo.h"
#include "model/KLinePeriod.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

struct TDYNA_RECORD;
struct TCODE_RECORD;

// mBasicInfo: the static description followed by the latest quote.
struct TCommBasicInfo : TStaticInfo, TDynamicInfo {};

constexpr int kKLinePeriods = kline::kPeriodCount;
constexpr int kDayStatDays = 4;        // 0 = today, 1-3 = previous days

class TCommodity {
public:
    TCommodity();
    ~TCommodity();
    TCommodity(const TCommodity&) = delete;
    TCommodity& operator=(const TCommodity&) = delete;

    // Copies trading time, exchange and the whole mBasicInfo into target.
    void mAssign(TCommodity& target) const;
    // Forgets every time series (minutes, auction, trade details, bars,
    // markers and their counters); static data, quote, finance, ex-rights
    // and plates stay.
    void mInitial();
    // Static fields from a code-table entry of exchange exc (trading time =
    // the exchange's set chosen by the entry).
    void mSetStatic(uint16_t wID, const TCODE_RECORD& r, TExcInfo* exc);

    // Quote update from a received record. withTime: the answer kind carries
    // the quote time. trackBook: keep the previous order book and compute
    // the volume change of each level (mnBuyVolDiff/mnSellVolDiff).
    void mApplyDyna(const TDYNA_RECORD& r, bool withTime, bool trackBook);
    // Decodes a 131-byte record in the layout of this security's type and
    // applies it.
    void mApplyDynaBytes(const uint8_t* record, bool withTime, bool trackBook);
    // The state handed to views together with an update.
    TSavedCmdtRecord mSavedState() const;

    // --- description -------------------------------------------------------
    const TCommBasicInfo& mBasicInfo() const { return FBasicInfo; }
    uint16_t mwID() const { return FBasicInfo.mwID; }
    void set_mwID(uint16_t v) { FBasicInfo.mwID = v; }
    const QString& mstrCode() const { return FBasicInfo.mstrCode; }
    void set_mstrCode(const QString& v);
    const QString& mstrName() const { return FBasicInfo.mstrName; }
    void set_mstrName(const QString& v) { FBasicInfo.mstrName = v.left(32); }
    const QString& mstrPY() const { return FBasicInfo.mstrPY; }
    void set_mstrPY(const QString& v) { FBasicInfo.mstrPY = v.left(19); }
    const QString& mstrFullCode() const { return FFullCode; }
    int32_t miExc() const { return FBasicInfo.miExc; }
    void set_miExc(int32_t v) { FBasicInfo.miExc = v; }
    uint16_t mwExcPre() const { return FBasicInfo.mwExcPre; }
    void set_mwExcPre(uint16_t v);
    TCommodityType meCommType() const { return FBasicInfo.meCommType; }
    void set_meCommType(TCommodityType v) { FBasicInfo.meCommType = v; }
    uint8_t mbyPrec() const { return FBasicInfo.mbyPrec; }
    void set_mbyPrec(uint8_t v) { FBasicInfo.mbyPrec = v; }
    uint16_t mwVolUnit() const { return FBasicInfo.mwVolUnit; }
    void set_mwVolUnit(uint16_t v) { FBasicInfo.mwVolUnit = v; }
    int64_t mi64TotalIssued() const { return FBasicInfo.mi64TotalIssued; }
    void set_mi64TotalIssued(int64_t v) { FBasicInfo.mi64TotalIssued = v; }
    int64_t mi64FloatIssued() const { return FBasicInfo.mi64FloatIssued; }
    void set_mi64FloatIssued(int64_t v) { FBasicInfo.mi64FloatIssued = v; }
    float msFloatPercent() const;
    // Futures of an exchange with settlement prices: the previous settlement
    // price carried in the total-shares slot; otherwise the stored close.
    float msLastClose() const;
    void set_msLastClose(float v) { FBasicInfo.msLastClose = v; }
    float msAdvStop() const { return FBasicInfo.msAdvStop; }
    void set_msAdvStop(float v) { FBasicInfo.msAdvStop = v; }
    float msDecStop() const { return FBasicInfo.msDecStop; }
    void set_msDecStop(float v) { FBasicInfo.msDecStop = v; }
    float ms7DayClose() const { return FBasicInfo.ms7DayClose; }
    void set_ms7DayClose(float v) { FBasicInfo.ms7DayClose = v; }
    float ms30DayClose() const { return FBasicInfo.ms30DayClose; }
    void set_ms30DayClose(float v) { FBasicInfo.ms30DayClose = v; }
    float ms365DayClose() const { return FBasicInfo.ms365DayClose; }
    void set_ms365DayClose(float v) { FBasicInfo.ms365DayClose = v; }
    QString mstrIndustry() const;

    // --- quote --------------------------------------------------------------
    TDateTime mTime() const { return FBasicInfo.mTime; }
    void set_mTime(TDateTime v) { FBasicInfo.mTime = v; }
    float msOpen() const { return FBasicInfo.msOpen; }
    void set_msOpen(float v) { FBasicInfo.msOpen = v; }
    float msHigh() const { return FBasicInfo.msHigh; }
    void set_msHigh(float v) { FBasicInfo.msHigh = v; }
    float msLow() const { return FBasicInfo.msLow; }
    void set_msLow(float v) { FBasicInfo.msLow = v; }
    float msNew() const { return FBasicInfo.msNew; }
    void set_msNew(float v) { FBasicInfo.msNew = v; }
    float msAvg() const;
    int64_t mi64Volume() const { return FBasicInfo.mi64Volume; }
    // Also stores the growth over the previous volume in mManualNewVol.
    void set_mi64Volume(int64_t v);
    int64_t mi64Amount() const { return FBasicInfo.mi64Amount; }
    void set_mi64Amount(int64_t v) { FBasicInfo.mi64Amount = v; }
    int64_t mi64InnerVol() const { return FBasicInfo.mi64InnerVol; }
    void set_mi64InnerVol(int64_t v) { FBasicInfo.mi64InnerVol = v; }
    int64_t mi64OuterVol() const { return FBasicInfo.mi64Volume - FBasicInfo.mi64InnerVol; }
    int64_t mi64TotalValue() const;
    void set_mi64TotalValue(int64_t v);   // indexes only
    int64_t mi64FloatValue() const;
    void set_mi64FloatValue(int64_t v);   // indexes only
    float msInOutRate() const;
    uint32_t mi64NewVol() const { return FBasicInfo.mi64NewVol; }
    void set_mi64NewVol(uint32_t v) { FBasicInfo.mi64NewVol = v; }
    int64_t mManualNewVol() const { return mi64ManualNewVol; }
    float msTurnover() const;
    float msVolRate() const { return FBasicInfo.msVolRate; }
    void set_msVolRate(float v) { FBasicInfo.msVolRate = v; }
    float msBuySellRate() const { return FBasicInfo.msBuySellRate; }
    void set_msBuySellRate(float v) { FBasicInfo.msBuySellRate = v; }
    int64_t mnBuy() const;
    int64_t mnSell() const;
    int64_t mnBuySellDiff() const { return mnBuy() - mnSell(); }
    float msRisePercent() const;
    float ms7DayRisePercent() const;
    float ms30DayRisePercent() const;
    float msSwingPercent() const;
    float msRise() const { return msNew() - msLastClose(); }
    float msRiseRate() const { return FBasicInfo.msRiseRate; }
    void set_msRiseRate(float v) { FBasicInfo.msRiseRate = v; }
    uint32_t mcOpenInterest() const { return FBasicInfo.mcOpenInterest; }
    void set_mcOpenInterest(uint32_t v) { FBasicInfo.mcOpenInterest = v; }
    // Change of the open interest brought by the latest quote.
    int64_t miAddInterest() const { return FAddInterest; }
    float msSettlePrice() const { return FBasicInfo.msSettlePrice; }
    void set_msSettlePrice(float v) { FBasicInfo.msSettlePrice = v; }
    float msMarketPE() const { return FBasicInfo.msMarketPE; }
    void set_msMarketPE(float v) { FBasicInfo.msMarketPE = v; }
    float msMarketPB() const { return FBasicInfo.msMarketPB; }
    void set_msMarketPB(float v) { FBasicInfo.msMarketPB = v; }
    float msIndexValue() const { return FBasicInfo.msIndexValue; }
    void set_msIndexValue(float v) { FBasicInfo.msIndexValue = v; }
    int8_t msiRedGreen() const { return FBasicInfo.msiRedGreen; }
    void set_msiRedGreen(int8_t v) { FBasicInfo.msiRedGreen = v; }
    bool mbIsHalt() const;
    bool mbIsRansom() const;

    // Order book (levels 0-4) and market breadth (0-3); out of range reads 0
    // and writes nothing.
    float mGetBuyPrice(int i) const;
    void mSetBuyPrice(int i, float v);
    uint32_t mGetBuyVol(int i) const;
    void mSetBuyVol(int i, uint32_t v);
    float mGetSellPrice(int i) const;
    void mSetSellPrice(int i, float v);
    uint32_t mGetSellVol(int i) const;
    void mSetSellVol(int i, uint32_t v);
    uint32_t mGetUp(int i) const;
    void mSetUp(int i, uint32_t v);
    uint32_t mGetDown(int i) const;
    void mSetDown(int i, uint32_t v);
    uint32_t mGetPlane(int i) const;
    void mSetPlane(int i, uint32_t v);
    int64_t mGetTotalAmnt(int i) const;
    void mSetTotalAmnt(int i, int64_t v);
    float msBuyPrice(int i) const { return mGetBuyPrice(i); }
    uint32_t mcBuyVol(int i) const { return mGetBuyVol(i); }
    float msSellPrice(int i) const { return mGetSellPrice(i); }
    uint32_t mcSellVol(int i) const { return mGetSellVol(i); }
    uint32_t mcUp(int i) const { return mGetUp(i); }
    uint32_t mcDown(int i) const { return mGetDown(i); }
    uint32_t mcPlane(int i) const { return mGetPlane(i); }
    int64_t mi64TotalAmnt(int i) const { return mGetTotalAmnt(i); }

    // --- day statistics -------------------------------------------------------
    // nullptr until set.
    const TSTKDayStat* mGetDayStat(int i) const;
    void mSetDayStat(int i, const TSTKDayStat& v);
    const TSTKDayStat* DayStat(int i) const { return mGetDayStat(i); }
    float msInflow() const;
    float msOutflow() const { return -msInflow(); }

    // --- finance (first record of the security; 0 without one) ---------------
    const TBASIC_FINANCE* mFirstFinance() const;
    uint8_t mbyPeriod() const;         // quarter of the report, 255 unknown
    float msPE() const;
    float msPB() const;
    float msEarnPS() const;
    float msAssetPS() const;
    float msAllProfit() const;
    float msNetProfit() const;
    float msProfitInc() const;
    float msAsset() const;
    float msFloatAsset() const;
    float msFixedAsset() const;
    float msIntAsset() const;
    float msMainIncome() const;
    float msMainProfitRate() const;
    float msRONA() const;
    float msAssetDebetRate() const;    // debts as a percentage of assets
    float msAllDebet() const;
    float msHolderEquity() const;
    float msCapitalFund() const;
    float msAccuFundPS() const;
    float msIPIA() const;
    float msAShare() const;
    float msBShare() const;

    // --- exchange features ------------------------------------------------------
    bool HasMarketVOL() const { return mExcInfo && mExcInfo->HasMarketVOL(); }
    bool HasMarketAMT() const { return mExcInfo && mExcInfo->HasMarketAMT(); }
    bool HasMarketOpenInterest() const { return mExcInfo && mExcInfo->HasMarketOpenInterest(); }
    bool HasMarketSettlePrice() const { return mExcInfo && mExcInfo->HasMarketSettlePrice(); }
    bool HasMoveAvg() const { return mExcInfo && mExcInfo->HasMoveAvg(); }
    bool Has240Min() const { return mExcInfo && mExcInfo->Has240Min(); }
    TDrawModeType DrawModeType() const;
    // The exchange is still awaiting its code table.
    bool IsInitial() const { return mExcInfo && mExcInfo->mbAwaitingCodeTable; }

    int Tag() const { return miTag; }
    void setTag(int v) { miTag = v; }
    bool Checked() const { return mbChecked; }
    void setChecked(bool v) { mbChecked = v; }

    // Trading time and exchange.
    const TTradeTime* TradeTime() const { return mTradeTime; }
    void setTradeTime(const TTradeTime* tt);   // also sets miTradeInterval
    TExcInfo* ExcInfo() const { return mExcInfo; }
    void setExcInfo(TExcInfo* e) { mExcInfo = e; }

    // K-line array of one period replaced (KLineNums follows its size).
    void mSetKLineAry(int period, std::vector<TKLineInfo> bars);

    // --- fields -------------------------------------------------------------------
    const TTradeTime* mTradeTime = nullptr;
    TExcInfo* mExcInfo = nullptr;
    int miTag = -1;
    bool mbChecked = false;
    int64_t mi64ManualNewVol = 0;

    std::array<std::unique_ptr<TSTKDayStat>, kDayStatDays> mpDayStat;
    TCommFinance mpCommFin;
    TCommPower mpCommPower;

    // Plates: for a stock the plate securities it belongs to (not owned);
    // for a plate its member statistics.
    QList<TCommodity*> mPlanks;
    uint16_t mwMemberCnt = 0;
    QString mstrLeader;
    uint16_t mwUpCnt = 0;
    uint16_t mwDownCnt = 0;

    // Trading state.
    bool mbIsClose = false;
    bool mbAuctionFinished = false;
    TTimeFrag mAuctionTimeFrag;
    std::vector<TMinInfo> AuctionAry;

    // Trade details.
    std::vector<TCJMXInfo> CJMXAry;
    int miCJMXNum = 0;
    int miCJMXPos = 0;
    int miCJMXReqCount = 0;
    bool mbCJMXReqFinished = false;

    // Intraday trend: days × slots, oldest day first.
    std::vector<TMinInfo> MinAry;
    std::vector<TDateTime> MinTimes;
    int miTimeCount = 0;
    int miMinDays = 0;
    int miMinNum = 0;
    int miTradeInterval = 0;
    int miMinInterval = 0;
    int miMinAskCount = 0;
    int miAuctionInterval = 0;
    float msOverlyScale = 0;

    // K-line, per period.
    std::array<std::vector<TKLineInfo>, kKLinePeriods> mpKLineArys;
    std::array<int, kKLinePeriods> KLineNums{};
    std::array<int, kKLinePeriods> KLineDrawedIndex{};
    std::array<bool, kKLinePeriods> KLineReqFinished{};
    std::array<bool, kKLinePeriods> KLineFirstReqFinished{};
    std::array<int64_t, kKLinePeriods> KLineLastVol{};
    std::array<int64_t, kKLinePeriods> KLineLastAmount{};
    int miKLineReceiveCount = 0;
    int miKLineReqCount = 0;
    bool mbKLineFirstReq = false;
    int mKLineType = 0;

    // Markers.
    uint16_t mHistoryMineCrc = 0;
    std::vector<TInfoMines> mHistoryMines;
    TInfoMines mCurrentMines;
    std::vector<TSingalInfoMine> mMines;

    // Volume change of each book level since the previous quote.
    std::array<int32_t, kMaxBookLevels> mnBuyVolDiff{};
    std::array<int32_t, kMaxBookLevels> mnSellVolDiff{};

private:
    TCommBasicInfo FBasicInfo;
    QString FFullCode;                 // prefix letters + code, kept in step
    int64_t FAddInterest = 0;
    void updateFullCode();
};
