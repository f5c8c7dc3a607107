// The drawing layers of the stock information panel's quote panel: the
// bid/ask ladder, the quote table, the latest trades and the index table.
// The panel makes a layer, gives it the security, its bitmap's painter, a
// rectangle and the draw mode, lets it draw and frees it. The texts and
// colours come from stkinfo (panels/info/logic); the layers only place them.
#pragma once

#include "charts/trend/QxBaseGraphic.h"
#include "model/CommodityTypes.h"

#include <QFont>

class TQxInfoGraphic : public TQxBaseGraphic {
public:
    explicit TQxInfoGraphic(TDrawModeType AMode);
    TDrawModeType DrawMode() const { return meMode; }

protected:
    TDrawModeType meMode;
    QFont FLabelFont;   // "宋体"
    QFont FValueFont;   // "System" bold
    QFont FSmallFont;
};

// Bid/ask ladder with the 委比/委差 line (every draw mode).
class TQxMMPGraphic : public TQxInfoGraphic {
public:
    TQxMMPGraphic(TDrawModeType AMode, int ALevels);
    int Levels() const { return miLevels; }

protected:
    void DoDraw() override;

private:
    int miLevels;
};

// The quote table of the stock, futures, metal and oil modes.
class TQxDynGraphic : public TQxInfoGraphic {
public:
    using TQxInfoGraphic::TQxInfoGraphic;

protected:
    void DoDraw() override;
};

// The latest trades, 20-pixel rows, the oldest of those shown on top.
class TQxTickGraphic : public TQxInfoGraphic {
public:
    using TQxInfoGraphic::TQxInfoGraphic;
    static constexpr int kRowHeight = 20;

protected:
    void DoDraw() override;
};

// The quote table of an index.
class TQxIndexDynGraphic : public TQxInfoGraphic {
public:
    TQxIndexDynGraphic() : TQxInfoGraphic(dmtIndex) {}
    static constexpr int kRowHeight = 20;

protected:
    void DoDraw() override;
};
