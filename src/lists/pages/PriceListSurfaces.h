// The surfaces of the price list: the grid, the vertical track and the tab
// strip with the horizontal track. They paint through the frame and hand
// their input to it; the frame owns their state. Internal to the list pages.
#pragma once

#include <QColor>
#include <QWidget>

class TPriceListFrame;

namespace plview {

constexpr int kVTrackWidth = 13;
constexpr int kVThumbHeight = 30;
constexpr int kStripHeight = 24;
constexpr int kHThumbWidth = 60;
constexpr int kSetsPerMenuColumn = 20;
inline const QColor kTrackEdge{0x41, 0x41, 0x41};
inline const QColor kCompactTrackEdge{0x26, 0x26, 0x26};
inline const QColor kThumbColor{0x5A, 0x5A, 0x5A};
inline const QColor kUnderline{0xFE, 0x96, 0x00};
inline const QColor kTabBack{0x21, 0x21, 0x21};
inline const QColor kTabText{0xFE, 0xFE, 0xFE};
inline const QColor kTabSelBack{0x40, 0x40, 0x40};
inline const QColor kTabSelText{0xED, 0xB4, 0x2F};

}  // namespace plview

class TPriceGrid : public QWidget {
public:
    explicit TPriceGrid(TPriceListFrame* AFrame);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    TPriceListFrame* f;
};

class TPriceListVScroll : public QWidget {
public:
    explicit TPriceListVScroll(TPriceListFrame* AFrame);
    int thumbTop() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TPriceListFrame* f;
    bool mbDragging = false;
    int miDragOffset = 0;
    int miDragTop = 1;
};

class TClassTabStrip : public QWidget {
public:
    explicit TClassTabStrip(TPriceListFrame* AFrame);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TPriceListFrame* f;
};
