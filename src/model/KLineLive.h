// Live bars and live trade details: the security's current quote merged into
// its newest bar of a period, the week and month arrays built from its day
// bars, and the open/close split of a futures trade. Pure functions of the
// security; the data service forwards to them and asks for what they lack.
#pragma once

#include "model/KLineReqType.h"

#include <cstdint>

class TCommodity;

namespace kline {

// "No call-auction end known": the pre-open bar is not opened.
constexpr int kNoAuctionEnd = -1;

// Merges the security's quote into its bars of period P (week and month
// count as the day). Returns krtDynaAdd when a bar was appended, krtDynaOver
// when the newest bar was overwritten, krtBlock when nothing changed.
// AAuctionEnd (hhmm) lets a main-market index or stock open its first bar
// between the end of the call auction and the open. ANeedsHistory is set
// when the period holds no bars yet outside the pre-open: its history must
// be asked first.
TKLineReqTpye updateLastBar(TCommodity& AComm, int P, int AAuctionEnd, bool& ANeedsHistory);

// Builds the week and month arrays from the day bars (a second build
// replaces the first).
void buildWeekMonth(TCommodity& AComm);

// Open/close split of a futures trade of volume AVol whose open interest
// went from APreInterest to AOpenInterest: sets AOpen and AEven and returns
// the trade kind (0 when the volume is below the change, nothing set then).
int calcTradeType(bool AIsIner, int64_t AVol, int64_t AOpenInterest, int64_t APreInterest, int64_t& AOpen,
                  int64_t& AEven);

}  // namespace kline
