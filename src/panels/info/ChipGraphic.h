// The chip distribution drawn in the 筹码 tab of the stock information panel:
// horizontal lines on the price scale of the K-line view's main pane and the
// eight-row figures block. The numbers come from chip::Compute.
#pragma once

#include "charts/kline/ChipDistribution.h"

#include <QRect>

#include <functional>

class QPainter;
class TCommodity;

class TQxCMGraphic {
public:
    using TViewSource = std::function<chip::TViewData()>;
    static constexpr int kTextRectHeight = 150;
    static constexpr int kBandTop = 28;

    // Binds the view: miEnd = AIndex (exclusive end bar), msCur = ACurValue
    // (the close of bar AIndex − 1 when below 1e-6).
    void mSetValue(TViewSource AParent, int AIndex, float ACurValue);
    void mSetRect(const QRect& ARect) { mRect = ARect; }
    void AssignCommodity(TCommodity* Value) { mCommodity = Value; }
    // Computes and draws; with bClear only the background.
    void mDraw(QPainter& ACanvas, bool bClear);

    TViewSource mParent;
    TCommodity* mCommodity = nullptr;
    float msCur = 0;
    int miEnd = 0;
    int miGphHeight = 0;
    QRect mRect;
    chip::TResult mResult;      // the last distribution drawn
};
