// What the trend view shows about one minute: the information panel beside
// the crosshair, the texts of the floating hints over the price line, the
// average line and a volume bar, and the floating hint window itself.
#pragma once

#include "charts/trend/QxBaseGraphic.h"
#include "model/CommodityRecords.h"
#include "model/CommodityTypes.h"

#include <QStringList>
#include <QWidget>

class TTrendGraphics;

// The information panel: time, price, change, percent, average (or the
// leading index), minute volume, amount, total volume, and for futures the
// open interest and its change, of the minute under the crosshair.
class TQxStkTrendInfoGraphic : public TQxBaseGraphic {
public:
    TTrendGraphics* FTrendGph = nullptr;
    int miIndex = -1;   // absolute minute index in MinAry, -1 none
    TDrawModeType meDrawMode = dmtStock;

    // Panel height for a draw mode: 160 for metals and oil, else 250.
    static int PanelHeight(TDrawModeType AMode);
    // The rows as (label, value) pairs; values "--" without a minute.
    QList<QPair<QString, QString>> Rows() const;

protected:
    void DoDraw() override;
};

// The lines of a floating hint for a minute; the kinds differ in their value.
class TQxStkTrendHintGraphic : public TQxBaseGraphic {
public:
    TTrendGraphics* FTrendGph = nullptr;
    int miIndex = -1;   // absolute minute index, -1 none
    virtual QStringList Lines() const = 0;

protected:
    QString TimeLine() const;
    // The minute when the index lies within the data, else nullptr.
    const TMinInfo* Minute() const;
};

// Over a volume bar: time and volume.
class TQxStkTrendInfoGraphic3 : public TQxStkTrendHintGraphic {
public:
    QStringList Lines() const override;
};
// Over the price line: time and price.
class TQxStkTrendInfoGraphic4 : public TQxStkTrendHintGraphic {
public:
    QStringList Lines() const override;
};
// Over the average line: time and average ("领先" for the two main indexes).
class TQxStkTrendInfoGraphic5 : public TQxStkTrendHintGraphic {
public:
    QStringList Lines() const override;
};

// The floating hint window: one shared instance, borderless, black, nearly
// opaque, with the security's name as title and a list of lines.
class TMouseFloatFrm : public QWidget {
    Q_OBJECT
public:
    static TMouseFloatFrm* Instance();   // created on first use
    static TMouseFloatFrm* Existing();   // nullptr before the first use
    // Shows the hint at the global position, 127 px wide, lines × 19 + 82 high.
    void ShowHint(const QString& ATitle, const QStringList& ALines, const QPoint& ATopLeft);
    const QString& Title() const { return FTitle; }
    const QStringList& Lines() const { return FLines; }
    // The title's point size: 12, shrunk while wider than the window, not below 4.
    int TitlePointSize() const { return FTitleSize; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    explicit TMouseFloatFrm();
    QString FTitle;
    QStringList FLines;
    int FTitleSize = 12;
};
