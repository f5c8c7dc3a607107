// The fund-flow panel of a security: turnover split by order size. Left
// "资金进出统计": main-force inflow, outflow and net flow, four bars for
// super-large, large, medium and small orders (万元); right "资金多空对比": a
// pie of the buy and sell shares with its legend. Tabs add statistic 1/2/3
// (the 4, 14 and 29 sessions before today) to today's.
#pragma once

#include "shell/frames/QxBaseFrame.h"
#include "web/logic/NewsRules.h"

#include <QImage>
#include <QRect>
#include <QTimer>

class TFunTrendsFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TFunTrendsFrame(QWidget* AOwner = nullptr);

    static constexpr int kAskMs = 300000;
    static constexpr int kTabHeight = 22;

    void mAssignCommodity(TCommodity* Value) override;
    void SetCommodity(TCommodity* Value) { mAssignCommodity(Value); }
    void mDispFundInfo(TCommodity* ACommodity) override;
    // An exchange was set up anew: a new trading day of the security's
    // exchange asks the earlier days' statistics again.
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override;
    void mStopData() override;
    // A tick of AskTimer: today's statistic, or all of them again when the
    // exchange's trading date moved on since they were asked.
    void mAskTimerTimer();
    void mSelectTab(int ATab);       // 0 当日, 1 5日, 2 15日, 3 30日
    int mSelectLabel = 0;
    QTimer AskTimer;

    // The sums shown (for tests).
    const news::TFundFlow& mFlow() const { return FFlow; }
    QRect mTabRect(int tab) const;
    // The two halves as drawn last.
    const QImage& mInOutBitmap() const { return FInOut; }
    const QImage& mStraddleBitmap() const { return FStraddle; }
    // The baseline of the bars and a bar's column in the left half.
    static constexpr int kBaseline = 70 + kTabHeight;
    static QRect barColumn(int bar);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void recompute();
    void drawInOut();
    void drawStraddle();
    void ask();
    uint32_t tradingDate() const;

    news::TFundFlow FFlow;
    uint32_t FAskedDate = 0;   // the exchange's trading date when 33033 was asked
    QImage FInOut, FStraddle;
};
