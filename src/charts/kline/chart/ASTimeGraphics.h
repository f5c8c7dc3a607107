// The date axis under the K-line panes: the period caption in the first
// 56 px and the bar dates where the unit changes, placed under the bars of
// the linked main pane.
#pragma once

#include "charts/kline/chart/ASGeometry.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QPainter;
class TAnalysisGraphics;
class TCommodity;

// One label of the axis: its left x (pixels) and text.
struct TASTimeLabel {
    int miX = 0;
    int miBar = -1;               // index into the bars
    QString mText;
    bool operator==(const TASTimeLabel&) const = default;
};

class TASTimeGraphics {
public:
    static constexpr int kCaptionWidth = 56;

    TASTimeGraphics();
    ~TASTimeGraphics();
    TASTimeGraphics(const TASTimeGraphics&) = delete;
    TASTimeGraphics& operator=(const TASTimeGraphics&) = delete;

    void SetSize(int AWidth, int AHeight);
    int Width() const { return mBitmap.width(); }
    int Height() const { return mBitmap.height(); }
    void AssignCommodity(TCommodity* Value) { mCommodtity = Value; }
    void mSetViewData(const TASViewData* AView) { FView = AView; }

    // The labels for the current bars (x from the linked pane's bar
    // positions; overlapping labels skipped).
    std::vector<TASTimeLabel> mCalcLabels() const;
    // Text of the label of bar i: AFirst for the first drawn bar, else empty
    // when the unit does not change from bar i - 1.
    static QString mLabelText(const std::vector<TKLineInfo>& bars, int i, int period, bool AFirst);
    void mDraw();
    void Paint(QPainter& ATarget) const;

    // Pointer drags over the axis scroll the view by dx pixels.
    void mMouseDown(const QPoint& APos);
    void mMouseMove(const QPoint& APos);
    void mMouseUp(const QPoint& APos);

    QImage mBitmap;
    TCommodity* mCommodtity = nullptr;
    TAnalysisGraphics* mLinkGph = nullptr;   // the main pane
    int miDayInteval = 0;
    int miHourInteval = 0;
    bool mbHourDif = false, mbDayDif = false, mbMinDif = false;
    bool FMouseDown = false;
    QPoint FMouseDownPoint;
    std::function<void(int ADx)> mMouseDragEvent;

private:
    const TASViewData* FView = nullptr;
    QFont FFont;
};
