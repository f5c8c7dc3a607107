// The table of the interval statistics window: seven rows of two label and
// value pairs, drawn on the window's off-screen image.
#pragma once

#include "charts/kline/ExRights.h"
#include "charts/kline/IntervalStats.h"
#include "charts/trend/QxBaseGraphic.h"

#include <QRgb>
#include <QString>

#include <array>
#include <optional>

class TInterStatisticsForm;

// What the table shows: the figures of the selected bars and the two
// comparisons (missing when their security is missing or not matched).
struct TInterStatValues {
    istat::TResult mResult;
    std::optional<double> msDPRatio;
    std::optional<double> msHYRatio;
    double msLastClose = 0;            // the security's previous close (price colours)
};

struct TInterStatCell {
    QString mText;
    QRgb mColor = 0;
    bool mbValue = false;              // a value (bold) or a label
};

class TInterStatisticsGraphic : public TQxBaseGraphic {
public:
    static constexpr int kRows = 7;
    static constexpr QRgb kLabelColor = 0xFF5B5B5B;

    TCQType mCQType = ctNone;
    TCommodity* mDPCommodity = nullptr;
    TCommodity* mHYCommodity = nullptr;
    TInterStatisticsForm* mParentForm = nullptr;

    // The 7 × 4 cells, row by row (label, value, label, value). The
    // comparison cells read "--" when their security is missing or the
    // chart is adjusted.
    std::array<TInterStatCell, kRows * 4> mCells(const TInterStatValues& AValues) const;
    // The cell rectangle of a row and column in the layer's area.
    QRect mCellRect(int ARow, int ACol) const;

protected:
    void DoDraw() override;
};
