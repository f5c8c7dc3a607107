/*
 * Keeps a security's newest bar of a period in step with its live quote, fills its week and month
 * arrays from its day bars, and splits a futures trade into opening and closing volume.
 * updateLastBar reads the quote, the exchange's trading fragments and date, and per-period state
 * kept on the security (the first-request flags, KLineLastVol and KLineLastAmount). It then either
 * appends a bar or rewrites the newest one. Intraday bars are stamped with the end of their
 * interval.
 */
#include "model/KLineLive.h"

#include "model/Commodity.h"
#include "model/KLineBuild.h"
#include "model/KLinePeriod.h"
#include "protocol/WireCodec.h"

#include <algorithm>
#include <cmath>

namespace kline {

namespace {

constexpr double kEps = 1e-6;

// Second of the day (0-86399) of a date-time, rounded.
int secondsOfDay(TDateTime t)
{
    // Rounding can reach 86400 just before midnight, and the modulo folds that to 0. For example,
    // a fraction of 0.5 gives 43200, which hhmmOf turns into 1200.
    const double frac = t - std::floor(t);
    return int(std::lround(frac * 86400.0)) % 86400;
}
int hhmmOf(TDateTime t)
{
    const int s = secondsOfDay(t);
    return s / 3600 * 100 + s / 60 % 60;
}
double hhmmToDays(int hhmm)
{
    return (hhmm / 100 * 60 + hhmm % 100) / 1440.0;
}

// yyyymmdd -> day serial; 0 when not a date.
TDateTime dateSerial(uint32_t yyyymmdd)
{
    return daySerialOfDate(QDate(int(yyyymmdd / 10000), int(yyyymmdd / 100 % 100), int(yyyymmdd % 100)));
}

}  // namespace

TKLineReqTpye updateLastBar(TCommodity& AComm, int P, int AAuctionEnd, bool& ANeedsHistory)
{
    ANeedsHistory = false;
    TCommodity* c = &AComm;
    // Week (8) and month (9) are clamped to the day (7), so the day array is the one that gets
    // updated.
    if (P > kPeriodDay) P = kPeriodDay;
    if (P < 0 || P == kPeriodUnused) return krtBlock;
    if (!c->KLineFirstReqFinished[P] || c->mbIsHalt() || c->msOpen() < kEps) return krtBlock;
    const TTradeTime* tt = c->TradeTime();
    const TExcInfo* exc = c->ExcInfo();
    if (!tt || tt->mFrags.empty() || !exc) return krtBlock;
    const auto& frags = tt->mFrags;

    const TDateTime q = c->mTime();
    const int qs = secondsOfDay(q);
    const int qhm = qs / 3600 * 100 + qs / 60 % 60;
    const bool inside = slotOfTime(*tt, uint8_t(qs / 3600), uint8_t(qs / 60 % 60), uint8_t(qs % 60)) >= 0;
    bool preOpen = false;
    if (!inside) {
        const TCommodityType t = c->meCommType();
        const bool mainMarket = exc->mwPrefix == wire::kPrefixSH || exc->mwPrefix == wire::kPrefixSZ;
        // Outside the fragments, only an SH or SZ index or stock goes on. When an auction end is
        // given, the quote must lie between that end and the first fragment's open (both
        // included), and it then opens the pre-open bar.
        if (!(mainMarket && (t == ctINDEX || t == ctSTOCK))) return krtBlock;
        if (AAuctionEnd != kNoAuctionEnd) {
            if (qhm < AAuctionEnd || qhm > frags.front().mwOpen) return krtBlock;
            preOpen = true;
        }
    }
    const TDateTime D = exc->mcDate ? dateSerial(exc->mcDate) : std::floor(q);
    auto& arr = c->mpKLineArys[P];
    bool append = false;
    TDateTime stamp = 0;

    if (P == kPeriodDay) {
        // A day bar's volume is the quote's cumulative volume as is, so its base stays 0 for the
        // overwrite below.
        c->KLineLastVol[P] = 0;
        c->KLineLastAmount[P] = 0;
        if (!arr.empty() && std::floor(arr.back().mTime) == D) {
            append = false;
        } else {
            append = true;
            // A new day bar is stamped at 08:00 of the date (D + 0.3333).
            stamp = D + 8.0 / 24.0;
        }
    } else {
        const double period = periodMinutes(P) / 1440.0;
        if (arr.empty()) {
            if (!preOpen) {
                ANeedsHistory = true;
                return krtBlock;
            }
            append = true;
            // The first bar ends one period after the first fragment opens; with a 09:30 open and
            // 5-minute bars, that is 09:35.
            stamp = D + hhmmToDays(frags.front().mwOpen) + period;
        } else {
            TDateTime f = arr.back().mTime;
            if (f >= q) {
                append = false;
            } else if (preOpen) {
                append = true;
                stamp = D + hhmmToDays(frags.front().mwOpen) + period;
            } else {
                const int lhm = hhmmOf(f);
                // A quote in a break between fragments changes nothing. A last bar stamped in a
                // break restarts the count from the next open. For example, with fragments
                // 09:30-11:30 and 13:00-15:00, 5-minute bars, a last bar at 11:30 and a quote at
                // 13:02, f becomes 13:00 and the new bar is stamped 13:05.
                for (size_t i = 0; i + 1 < frags.size(); ++i) {
                    if (qhm > frags[i].mwClose && qhm < frags[i + 1].mwOpen) return krtBlock;
                    if (lhm >= frags[i].mwClose && lhm < frags[i + 1].mwOpen) f = D + hhmmToDays(frags[i + 1].mwOpen);
                }
                if (qhm > frags.back().mwClose) return krtBlock;
                if (q > f + 1e-9) {
                    append = true;
                    // For example, with f at 10:00, a quote at 10:12 and 5-minute bars, 12 / 5 =
                    // 2.4 rounds up to 3, so the stamp is 10:15. The 1e-9 keeps a quote exactly on
                    // a boundary from counting one interval too many.
                    if (P == 0 || q - f <= period + 1e-9) {
                        stamp = f + period;
                    } else {
                        // A stretch without trades: the end of the interval
                        // the quote falls in.
                        stamp = f + std::ceil((q - f) / period - 1e-9) * period;
                    }
                } else {
                    append = false;
                }
            }
        }
    }

    const float nw = c->msNew();
    if (append) {
        TKLineInfo b;
        b.mTime = stamp;
        b.msHigh = -2147483648.0f;
        b.msLow = 2147483648.0f;
        if (P == kPeriodDay) {
            b.msOpen = c->msOpen();
            b.msHigh = nw - c->msHigh() > kEps ? nw : c->msHigh();
            b.msLow = c->msLow() - nw > kEps ? nw : c->msLow();
            b.mi64Volume = c->mi64Volume();
            b.mi64Amount = c->mi64Amount();
        } else {
            b.msOpen = b.msHigh = b.msLow = nw;
            // An intraday bar's volume and amount are the cumulative totals minus those at the
            // previous append, clamped at 0. For example, 12,000 now after 10,000 gives 2,000, and
            // 12,000 becomes the new base.
            b.mi64Volume = std::max<int64_t>(0, c->mi64Volume() - c->KLineLastVol[P]);
            b.mi64Amount = std::max<int64_t>(0, c->mi64Amount() - c->KLineLastAmount[P]);
            c->KLineLastVol[P] = c->mi64Volume();
            c->KLineLastAmount[P] = c->mi64Amount();
        }
        b.msClose = nw;
        arr.push_back(b);
    } else {
        TKLineInfo& b = arr.back();
        if (P == kPeriodDay) {
            if (b.msHigh <= kEps || c->msHigh() - b.msHigh > kEps) b.msHigh = c->msHigh();
            if (b.msLow <= kEps || c->msLow() - b.msLow < kEps) b.msLow = c->msLow();
            b.mi64Volume = c->mi64Volume() + c->KLineLastVol[P];
            b.mi64Amount = c->mi64Amount() + c->KLineLastAmount[P];
        } else {
            if (b.msHigh <= kEps || nw - b.msHigh > kEps) b.msHigh = nw;
            if (b.msLow <= kEps || nw - b.msLow < kEps) b.msLow = nw;
            // Volume is recomputed only once the cumulative total has grown past the bar's base.
            if (c->mi64Volume() > c->KLineLastVol[P]) {
                b.mi64Volume = c->mi64Volume() - c->KLineLastVol[P];
                b.mi64Amount = c->mi64Amount() - c->KLineLastAmount[P];
            }
        }
        b.msClose = nw;
    }
    TKLineInfo& b = arr.back();
    // The average is amount per unit of volume (volume times mwVolUnit); without volume or unit,
    // it is the middle of high and low.
    if (b.mi64Volume != 0 && c->mwVolUnit() != 0)
        b.msAvg = float(double(b.mi64Amount) / (double(b.mi64Volume) * c->mwVolUnit()));
    else
        b.msAvg = (b.msHigh + b.msLow) / 2;
    b.mcOpenInterest = c->mcOpenInterest();
    b.msSettlePrice = c->msSettlePrice();
    c->KLineNums[P] = int(arr.size());
    return append ? krtDynaAdd : krtDynaOver;
}

void buildWeekMonth(TCommodity& AComm)
{
    const auto& days = AComm.mpKLineArys[kPeriodDay];
    // Only the newest bars are kept: 200 day bars leave room for 200/4+2 = 52 week bars and
    // 200/15+2 = 15 month bars.
    AComm.mSetKLineAry(kPeriodWeek, buildWeekBars(days, weekCapacity(days.size())));
    AComm.mSetKLineAry(kPeriodMonth, buildMonthBars(days, monthCapacity(days.size())));
}

int calcTradeType(bool AIsIner, int64_t AVol, int64_t AOpenInterest, int64_t APreInterest, int64_t& AOpen,
                  int64_t& AEven)
{
    // d is the change in open interest, and the open part is half of volume plus d. Volume 10 with
    // interest up 4 gives open 7, even 3, kind 3 or 1. Volume 10 with interest down 10 gives open
    // 0, even 10, kind 6. Volume 10 with no change gives equal parts, kind 8 or 7.
    const int64_t d = AOpenInterest - APreInterest;
    if (AVol < d) return 0;
    AOpen = (d + AVol) / 2;   // C++ division truncates toward zero
    AEven = AVol - AOpen;
    if (AOpen == 0 && AEven > 0) return 6;
    if (AOpen > 0 && AEven == 0) return 5;
    if (AEven < AOpen) return AIsIner ? 3 : 1;
    if (AOpen < AEven) return AIsIner ? 2 : 4;
    return AIsIner ? 8 : 7;
}

}  // namespace kline
