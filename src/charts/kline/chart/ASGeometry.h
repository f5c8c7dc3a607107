// The horizontal bar geometry of a K-line view. The view owns it (zoom,
// scroll, crosshair); every pane, drawer and the date axis read it.
#pragma once

#include "model/CommodityRecords.h"

#include <array>
#include <vector>

class TCommodity;

struct TASBarGeometry {
    // Body width and gap against the reference width; when the body width
    // is 1 the bar is a line and msBarOffset is the whole pitch.
    float msBarSpace = 12.860083f;
    float msBarOffset = 6.4300413f;
    float msBarStart = 0;      // left margin of the first drawn bar
    float msZoomScale = 1;     // real centre width / reference width
    int miFirstBar = 0;        // index of the first drawn bar in the bars
    int miDrawnBars = 0;       // bars drawn from miFirstBar
    int miBarIndex = -1;       // crosshair bar relative to miFirstBar, -1 none
    // Empty bar places left of the first drawn bar: when fewer bars than fit
    // reach up to the newest, the newest stays at the right edge.
    int miLeadBars = 0;

    bool lineBars() const { return msBarSpace == 1.0f; }
    // Drawn body width and pitch in real pixels (a pitch of 0 counts as 1).
    double drawnWidth() const { return lineBars() ? 0.0 : double(msBarSpace) * msZoomScale; }
    double pitch() const
    {
        const double p = lineBars() ? double(msBarOffset) * msZoomScale
                                    : (double(msBarSpace) + msBarOffset) * msZoomScale;
        return p > 0 ? p : 1.0;
    }
    // Centre x of the k-th drawn bar for a centre area starting at left.
    double barCenterX(int k, double left) const
    {
        return left + double(msBarStart) * msZoomScale + drawnWidth() / 2 + (k + miLeadBars) * pitch();
    }
};

// What the panes draw: the view's ex-rights-adjusted bars of the current
// period and the geometry over them. Not owned.
struct TASViewData {
    const std::vector<TKLineInfo>* mBars = nullptr;
    // The same bars unadjusted (nullptr: the bars are not adjusted); the
    // drawing objects keep their values as unadjusted prices.
    const std::vector<TKLineInfo>* mRawBars = nullptr;
    const TASBarGeometry* mGeometry = nullptr;
    int miPeriod = 7;              // period code of the bars
    int miCQTag = 0;               // 0 none, 1 forward, 2 backward adjustment
    bool mbHideInd = false;        // "隐藏指标线"
    // Overlay securities of the view (slots 0..2 chosen by the user, slot 3
    // taken by "飞龙在天") and their adjusted bars of the same period.
    std::array<TCommodity*, 4> mOverlyCmdts{};
    std::array<const std::vector<TKLineInfo>*, 4> mOverlyBars{};
};
