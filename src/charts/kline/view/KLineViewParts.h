// The widgets inside the K-line view: a pane (blits one TAnalysisGraphics),
// a splitter between panes, the date axis and the bar information panel.
#pragma once

#include "model/CommodityRecords.h"

#include <QWidget>

#include <vector>

class TCommodity;
class TKLineGraphicsFrame;

class TASPaneWidget : public QWidget {
    Q_OBJECT
public:
    TASPaneWidget(QWidget* AOwner, TKLineGraphicsFrame* AView, int AIndex);
    int Index() const { return FIndex; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QPoint centrePos(QMouseEvent* e) const;
    TKLineGraphicsFrame* FView;
    int FIndex;
};

class TASSplitter : public QWidget {
    Q_OBJECT
public:
    TASSplitter(QWidget* AOwner, TKLineGraphicsFrame* AView, int AIndex);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TKLineGraphicsFrame* FView;
    int FIndex;
    int FPressY = 0;
};

class TASTimeWidget : public QWidget {
    Q_OBJECT
public:
    TASTimeWidget(QWidget* AOwner, TKLineGraphicsFrame* AView);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TKLineGraphicsFrame* FView;
};

// The information panel: the bar under the crosshair.
class TQxStkASInfoGraphic : public QWidget {
    Q_OBJECT
public:
    TQxStkASInfoGraphic(QWidget* AOwner, TKLineGraphicsFrame* AView);
    // Bar ABar of ABars (-1: none).
    void mSetBar(const TCommodity* ACommodity, const std::vector<TKLineInfo>& ABars, int ABar, int APeriod);
    // Caption and value of each row as shown.
    const QList<QPair<QString, QString>>& Rows() const { return FRows; }
    // A quantity with 万 / 亿 as it grows.
    static QString mVolText(int64_t AValue);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<QPair<QString, QString>> FRows;
    QList<QColor> FColours;
};
