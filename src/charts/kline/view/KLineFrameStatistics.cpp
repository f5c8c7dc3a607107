// The K-line view's interval statistics: opening the window for the drag
// selection, asking the comparison securities' bars first when they are
// missing, and counting their answers down.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/KLineRequestPlan.h"
#include "charts/kline/view/InterStatisticsForm.h"
#include "model/Commodity.h"
#include "net/DataService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

void TKLineGraphicsFrame::mShowInterStatistics(const QPoint& AGlobal)
{
    if (!mCommodity || mSelectBeginIndex < 0 || mSelectEndIndex < 0) return;
    mCancelBlockAsk();
    if (mActiveMouseHook) mActiveMouseHook(false);
    mSelectBars(mSelectBeginIndex, mSelectEndIndex);
    if (!mInterStaticsFrame) mInterStaticsFrame = new TInterStatisticsForm(this);
    TInterStatisticsForm* form = mInterStaticsFrame;

    // Left edge at the pointer, or left of it when the window would leave
    // the screen; the top below the main pane's centre area.
    const QScreen* screen = QGuiApplication::screenAt(AGlobal);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const int screenRight = screen ? screen->geometry().x() + screen->geometry().width() : AGlobal.x() + form->width();
    int x = AGlobal.x();
    if (x + form->width() > screenRight) x = AGlobal.x() - form->width() - 10;
    const int y = mapToGlobal(QPoint(0, 0)).y() + mASGraphics[0]->mCenterMainRect.top() + 30;
    form->mSetPlace(QPoint(x, y));

    form->mAssign(mASGraphics[0].get(), mSelectBeginIndex, mSelectEndIndex);
    TCommodity* dp = nullptr;
    TCommodity* hy = nullptr;
    if (form->mPrePareData(dp, hy)) {
        form->mDraw();
        form->mShowModal();
        return;
    }
    // The index first, then the industry: the bars they lack, as block requests.
    miBlockAskCount = 0;
    mBlockPending.clear();
    const kline::TKLineSeriesState main = kline::seriesState(*mCommodity, mKLineType);
    for (TCommodity* c : {dp, hy}) {
        if (!c) continue;
        issue({kline::planBlock(main, kline::seriesState(*c, mKLineType), mKLineType)});
        mBlockPending.append(c);
        ++miBlockAskCount;
    }
    TimerBlock->start(miBlockAskTimeoutMs);
}

void TKLineGraphicsFrame::mBlockAnswered(TCommodity* ACommodity)
{
    if (!mBlockPending.contains(ACommodity)) return;
    // An answer of several packets counts once, with its last packet.
    if (TDataService* ds = DataService(); ds && ds->mKLineMorePackets()) return;
    mBlockPending.removeOne(ACommodity);
    miBlockAskCount = int(mBlockPending.size());
    if (miBlockAskCount > 0) return;
    TimerBlock->stop();
    mShowInterStatForm();
}

void TKLineGraphicsFrame::mShowInterStatForm()
{
    if (!mInterStaticsFrame || !mCommodity || mSelectBeginIndex < 0 || mSelectEndIndex < 0) {
        if (mActiveMouseHook) mActiveMouseHook(true);
        return;
    }
    mInterStaticsFrame->mAssign(mASGraphics[0].get(), mSelectBeginIndex, mSelectEndIndex);
    mInterStaticsFrame->mDraw();
    mInterStaticsFrame->mShowModal();
}

void TKLineGraphicsFrame::mCancelBlockAsk()
{
    if (!TimerBlock || (!TimerBlock->isActive() && mBlockPending.isEmpty())) return;
    TimerBlock->stop();
    mBlockPending.clear();
    miBlockAskCount = 0;
    if (mActiveMouseHook) mActiveMouseHook(true);
}
