// The minute indexing of a trading day and the pure geometry of the trend
// chart: grid line counts, the width of a minute, the time-axis marks and
// the ratio-axis texts.
//
// A day of T trading minutes has T + 1 minute points: point 0 is the
// opening minute, point k the minute that ends k minutes later. Day d of a
// multi-day minute array occupies points d*(T+1) .. d*(T+1)+T.
#pragma once

#include "charts/trend/QxBaseGraphic.h"
#include "model/TradeTime.h"

#include <QString>

#include <vector>

class TCommodity;

namespace trend {

// Horizontal grid lines of the price area for a chart of that height.
int gridLineCount(TFrameStyle style, int height);
// Clock time (hour*100+minute) of a minute point; points past the day wrap
// to the next day. -1 without fragments or for a negative point.
int minuteToClock(const TTradeTime& tt, int point);
// Marks of the time axis for `days` days at a step of `cs` minutes.
std::vector<TTimeMark> timeMarks(const TTradeTime& tt, int days, int cs);
// Minute points spread over the width: all points of all days (plus the
// auction column when shown), the first point 1 px inside the left border.
double minuteWidth(int trendWidth, int totalMins, int days, bool showAuction, int auctionMins);
// Text of a ratio-axis label: two decimals and "%", a minus sign below zero
// (none for what rounds to 0.00), "100%" / "-100%" for exactly ±100.
QString ratioText(double ratio);
// The first day of the minute array that the chart shows: of the last
// miMinDays days, the one after the most recent day dated zero.
int firstShownDay(const TCommodity& c);
// Merges the security's current quote into today's minutes (the last day of
// its minute array): the minute of the quote time gets the latest price, the
// volume and amount since the previous minute and the average; minutes
// skipped since the last one repeat it without volume. Quotes outside the
// trading fragments, of another day, older than the last minute, without a
// price, or of a halted security change nothing. True when a minute changed.
bool mergeQuote(TCommodity& c);

}  // namespace trend
