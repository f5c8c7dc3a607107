// The base of every drawing layer (trend chart, K-line chart, information
// panels), the frame styles the charts are hosted in, and the marks of the
// time axis.
#pragma once

#include <QRect>

#include <cstdint>

class QPainter;
class TCommodity;

// How a chart is hosted: the full page, one of several charts, a thumbnail
// of the overview pages, or the history pop-up of the K-line view.
enum TFrameStyle : uint8_t { fsNormal, fsMulti, fsSmall, fsHistory };

// One mark of the time axis.
struct TTimeMark {
    uint8_t miDayIndex = 0;    // day number from 0
    uint16_t mwTime = 0;       // clock time, hour*100+minute
    int miOffset = 0;          // x position in minutes from the start of the first day
    uint8_t mbyTag = 0;
    bool mbFragEnd = false;    // the mark closes a trading-time fragment
    bool operator==(const TTimeMark&) const = default;
};

class TQxBaseGraphic {
public:
    TQxBaseGraphic() = default;
    virtual ~TQxBaseGraphic() = default;
    TQxBaseGraphic(const TQxBaseGraphic&) = delete;
    TQxBaseGraphic& operator=(const TQxBaseGraphic&) = delete;

    virtual TQxBaseGraphic* GetChilds(int Index);
    virtual int GetCount();
    virtual void AssignCommodity(TCommodity* Value);
    // Translates the surface to the layer's origin and paints it there;
    // nothing without a security.
    virtual void Draw();
    // Layers hold no children: both throw std::logic_error("不支持该方法").
    virtual void Add(TQxBaseGraphic* AGraphic);
    virtual void Remove(TQxBaseGraphic* AGraphic);

    // The surface in use (not owned); drawing is done without antialiasing.
    void SetGraphics(QPainter* AGraphics);
    void SetRect(const QRect& ARect);

    TCommodity* Commodity() const { return FCommodity; }
    QPainter* Graphics() const { return FGraphics; }
    const QRect& Rect() const { return FRect; }
    const QRect& RelativeRect() const { return FRelativeRect; }

protected:
    // The layer's own painting in FRelativeRect coordinates.
    virtual void DoDraw() {}

    TCommodity* FCommodity = nullptr;
    QPainter* FGraphics = nullptr;
    QRect FRect;
    QRect FRelativeRect;
};
