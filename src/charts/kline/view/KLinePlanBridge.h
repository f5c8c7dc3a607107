// The request plan of the K-line page in terms the widgets can include: the
// plan's header and the data service's display header both declare the
// request kinds, so the pages reach the plan through this bridge, with the
// kinds as plain numbers (the same values on both sides).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class TCommodity;

namespace kview::plan {

struct TRequest {
    QString code;
    int period = 0;
    int kind = 0;
    int count = 0;
    int64_t anchor = -1;
};

struct TPlan {
    QList<TRequest> requests;
    bool showNow = false;
    int showKind = 0;
    bool askMines = false;
    QList<QString> showOverlays;
};

// Whether older bars of the period exist no more.
bool complete(const TCommodity& ACommodity, int APeriod);

TPlan open(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AVisible,
           bool APeriodChange);
TPlan overlayAdded(const TCommodity& AMain, const TCommodity& AOverlay, int APeriod);
TPlan scroll(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AFirstDrawn);
TPlan zoom(const TCommodity& AMain, const QList<TCommodity*>& AOverlays, int APeriod, int AVisible);

struct TViewState {
    int bars = 0, barsBefore = 0, firstDrawn = 0, visibleBars = 0;
    bool crosshair = false, lastBlock = false, overlayJustAdded = false;
};
struct TAction {
    int firstDrawn = 0;
    bool redraw = false, refreshCrosshair = false, drawStatistics = false, refreshOverlays = false;
};
TAction answer(int AKind, const TViewState& AState);

}  // namespace kview::plan
