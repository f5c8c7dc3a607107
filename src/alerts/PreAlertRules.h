// Price alerts: which crossing each condition waits for, testing the
// conditions against a quote, the notice texts and the notice list.
//
// Values are compared in whole hundredths (percent × 100, prices in units of
// the security's precision, at least cents), so that a threshold stored as a
// single float still meets a quote that lands exactly on it. A tag records
// the crossing a condition waits for: 1 = the value reaching the threshold
// from below ("或以上"), -1 = coming back to it or below ("或以下"), 0 = not
// decided yet. A condition fires once per crossing and then waits for the
// opposite one. A condition that fired with the value exactly on its
// threshold waits with ±2 until the value has left the threshold, so that a
// price resting on it does not fire "或以上" and "或以下" in turn.
//
// A security without a live price (halted, not traded yet) is not tested at
// all: its zero price would read as a fall to nothing. A fall alert decided
// while the security is flat or rising waits for the fall to reach its
// threshold, like a rise alert decided while it falls.
#pragma once

#include "net/UserData.h"

#include <QList>
#include <QString>

#include <cstdint>

class TCommodity;

namespace prealert {

enum TCondition { acPrice, acRaiseUp, acRaiseDown, acChangeRate };
constexpr int kConditionCount = 4;
// Notices kept, oldest first; also the most alerts a user may set.
constexpr int kMaxNotices = 30;
constexpr int kMaxAlerts = 30;

// A quote as the alerts read it.
struct TAlertQuote {
    bool mbLive = false;          // traded and not halted
    double mdNew = 0;             // latest price
    double mdRisePercent = 0;     // change against the last close, in percent
    double mdTurnover = -1;       // percent; below 0 when unknown
    int miPrec = 2;               // price decimals
};
TAlertQuote quoteOf(const TCommodity& c);

// The condition's members of a record.
struct TCondRef {
    bool& has;
    float& value;
    int32_t& tag;
};
TCondRef condOf(TPreAlertRecord& r, TCondition k);

// x rounded to whole hundredths, exact halves to the even neighbour.
int64_t hundredths(double x);
// A usable threshold: finite, not negative, and not absurdly large.
bool validThreshold(double v);
// The record sets at least one condition.
bool hasAnyCondition(const TPreAlertRecord& r);

// Decides the tag of condition k against the quote.
int32_t decide(TCondition k, float threshold, const TAlertQuote& q);
// Decides every set condition whose tag is 0 (all of them when force is set,
// as the alert dialog does when the user confirms).
void decideTags(TPreAlertRecord& r, const TAlertQuote& q, bool force = false);

// One condition that fired: its message direction is the tag it waited with.
struct TFired {
    TCondition cond;
    int32_t dir;                  // 1 "或以上", -1 "或以下"
    float threshold;
};
// Tests the set conditions of r in the order price, rise, fall, turnover;
// fired conditions turn their tag round. Nothing for a quote without a live
// price.
QList<TFired> evaluate(TPreAlertRecord& r, const TAlertQuote& q);

// "价格达到12.50元或以上" and the like.
QString noticeText(TCondition k, int32_t dir, float threshold);

// Adds the batch to the stored notices: a notice already stored with the same
// time, name and message (without regard to case) is dropped, the rest are
// appended and the oldest go so that at most kMaxNotices remain. The number
// of notices added.
int mergeNotices(QList<TPreAlertNotice>& stored, const QList<TPreAlertNotice>& batch);

}  // namespace prealert
