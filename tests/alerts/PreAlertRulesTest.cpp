// Alert conditions over a run of quotes: which crossing each waits for, when
// it fires and with which message, and the notice list's limits.
#include "alerts/PreAlertRules.h"

#include <gtest/gtest.h>

using namespace prealert;

namespace {

TAlertQuote quote(double price, double rise, double turnover = 1.0, bool live = true)
{
    TAlertQuote q;
    q.mbLive = live;
    q.mdNew = price;
    q.mdRisePercent = rise;
    q.mdTurnover = turnover;
    q.miPrec = 2;
    return q;
}

struct Step {
    TAlertQuote q;
    int fired;          // 0 none, 1 "或以上", -1 "或以下"
};

struct Case {
    const char* name;
    TCondition cond;
    float threshold;
    std::vector<Step> steps;
};

}  // namespace

TEST(PreAlertRules, EachConditionFiresOncePerCrossing)
{
    const std::vector<Case> cases = {
        {"price from below, exact hit", acPrice, 10.0f,
         {{quote(9.90, 1), 0}, {quote(9.99, 1), 0}, {quote(10.00, 1), 1}, {quote(10.20, 1), 0},
          {quote(9.95, 1), -1}, {quote(9.90, 1), 0}, {quote(10.01, 1), 1}}},
        {"price equal when set waits for the rise", acPrice, 10.0f, {{quote(10.00, 0), 1}, {quote(10.10, 0), 0}}},
        {"price resting on the threshold fires once", acPrice, 10.0f,
         {{quote(9.90, 0), 0}, {quote(10.00, 0), 1}, {quote(10.00, 0), 0}, {quote(10.00, 0), 0}, {quote(9.99, 0), -1},
          {quote(10.00, 0), 1}, {quote(10.01, 0), 0}, {quote(10.00, 0), -1}}},
        {"price from above", acPrice, 10.0f, {{quote(10.50, 0), 0}, {quote(10.00, 0), -1}, {quote(10.20, 0), 1}}},
        {"rise, not tested while falling", acRaiseUp, 5.0f,
         {{quote(10, 3), 0}, {quote(10, 4.999), 1}, {quote(10, 6), 0}, {quote(10, -1), 0}, {quote(10, 4), -1}}},
        {"fall set while rising waits for the fall", acRaiseDown, 2.0f,
         {{quote(10, 1), 0}, {quote(10, 0), 0}, {quote(10, -1.5), 0}, {quote(10, -2.0), 1}, {quote(10, -3), 0},
          {quote(10, 0.5), 0}, {quote(10, -1.5), -1}}},
        {"fall set while falling past it", acRaiseDown, 2.0f, {{quote(10, -3), 0}, {quote(10, -2.5), 0}, {quote(10, -1), -1}}},
        {"turnover hits a float threshold exactly", acChangeRate, 0.1f,
         {{quote(10, 0, 0.05), 0}, {quote(10, 0, 0.1), 1}, {quote(10, 0, 0.3), 0}, {quote(10, 0, 0.1), -1}}},
        {"turnover unknown is not tested", acChangeRate, 0.5f, {{quote(10, 0, -1), 0}, {quote(10, 0, 0.6), 1}}},
        {"no live price: nothing fires, nothing is decided", acRaiseDown, 1.0f,
         {{quote(0, -100, 0, false), 0}, {quote(0, -100, 0, false), 0}, {quote(10, -0.5), 0}, {quote(10, -1), 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPreAlertRecord r;
        r.mstrCode = QStringLiteral("SH600000");
        const TCondRef cond = condOf(r, c.cond);
        cond.has = true;
        cond.value = c.threshold;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const QList<TFired> fired = evaluate(r, c.steps[i].q);
            if (c.steps[i].fired == 0) {
                EXPECT_TRUE(fired.isEmpty()) << "step " << i;
            } else {
                ASSERT_EQ(fired.size(), 1) << "step " << i;
                EXPECT_EQ(fired[0].cond, c.cond);
                EXPECT_EQ(fired[0].dir, c.steps[i].fired) << "step " << i;
            }
        }
    }
}

TEST(PreAlertRules, ConditionsOfOneRecordFireInOrderAndUnsetOnesAreIgnored)
{
    TPreAlertRecord r;
    r.mbHasPrice = true;
    r.msPrice = 11.0f;
    r.mbHasRaiseUp = true;
    r.msRaiseUp = 9.5f;
    r.msRaiseDown = 1.0f;          // stale value of an unset condition
    r.mbHasChangeRate = true;
    r.msChangeRate = 3.0f;
    decideTags(r, quote(10.0, 0, 1.0));
    EXPECT_EQ(r.miRaiseDownTag, 0);
    const QList<TFired> fired = evaluate(r, quote(11.2, 10.0, 3.5));
    ASSERT_EQ(fired.size(), 3);
    EXPECT_EQ(fired[0].cond, acPrice);
    EXPECT_EQ(fired[1].cond, acRaiseUp);
    EXPECT_EQ(fired[2].cond, acChangeRate);
    EXPECT_EQ(r.miPriceTag, -1);
}

TEST(PreAlertRules, NoticeTextsAndThresholds)
{
    EXPECT_EQ(noticeText(acPrice, 1, 12.5f), QStringLiteral("价格达到12.50元或以上"));
    EXPECT_EQ(noticeText(acRaiseUp, -1, 5.0f), QStringLiteral("涨幅达到5.00%或以下"));
    EXPECT_EQ(noticeText(acRaiseDown, 1, 0.1f), QStringLiteral("跌幅达到0.10%或以上"));
    EXPECT_EQ(noticeText(acChangeRate, -1, 3.0f), QStringLiteral("换手率达到3.00%或以下"));
    for (double bad : {-0.01, std::nan(""), HUGE_VAL, 1e9}) EXPECT_FALSE(validThreshold(bad)) << bad;
    EXPECT_TRUE(validThreshold(0));
    EXPECT_EQ(hundredths(0.125), 12);       // halves to the even neighbour
    EXPECT_EQ(hundredths(0.135), 14);
    EXPECT_EQ(hundredths(-2.0), -200);
}

TEST(PreAlertRules, NoticeListDropsRepeatsAndKeepsTheNewestThirty)
{
    auto notice = [](int i, const char* content = "价格达到10.00元或以上") {
        TPreAlertNotice n;
        n.mstrTime = QStringLiteral("12-15 10:%1:00").arg(i, 2, 10, QLatin1Char('0'));
        n.mstrName = QStringLiteral("浦发银行(600000)");
        n.mstrContent = QString::fromUtf8(content);
        return n;
    };
    QList<TPreAlertNotice> stored;
    for (int i = 0; i < 25; ++i) stored.append(notice(i));
    QList<TPreAlertNotice> batch;
    for (int i = 25; i < 35; ++i) batch.append(notice(i));
    batch.append(notice(3));                               // already stored
    EXPECT_EQ(mergeNotices(stored, batch), 10);
    ASSERT_EQ(stored.size(), 30);
    EXPECT_EQ(stored.front().mstrTime, notice(5).mstrTime);   // the oldest five went
    EXPECT_EQ(stored.back().mstrTime, notice(34).mstrTime);

    // The same quote evaluated twice adds nothing the second time.
    EXPECT_EQ(mergeNotices(stored, {notice(34)}), 0);
    // A batch over the limit keeps its last thirty.
    QList<TPreAlertNotice> big;
    for (int i = 0; i < 40; ++i) big.append(notice(i, "涨幅达到1.00%或以上"));
    EXPECT_EQ(mergeNotices(stored, big), 40);
    ASSERT_EQ(stored.size(), 30);
    EXPECT_EQ(stored.front().mstrTime, notice(10).mstrTime);
}
