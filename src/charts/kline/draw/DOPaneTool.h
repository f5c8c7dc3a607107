// The drawing-object state of the K-line chart's main pane: the document of
// the shown security and period, the current tool, the selected object and
// the one being formed or moved, and what a press, a drag and a release of
// the left button do with them. The view feeds it pane points and redraws:
// the pane image holds every object but the active one (mDrawObjs), which
// the pane's widget paints over the image while it follows the pointer
// (mDrawActive), so a rubber-band step costs one object, not a redraw.
#pragma once

#include "charts/kline/draw/DrawingDoc.h"

#include <memory>

class TDOPaneTool {
public:
    // What a press started.
    enum TPress {
        prNone,      // nothing: the view handles the press
        prForming,   // a new object follows the pointer
        prGrabbed,   // an object is moved or resized
        prErased,    // the eraser deleted an object
        prText,      // the text tool: the view asks for the text (mAddText)
        prSelected   // an object was selected or unselected (no drag)
    };

    explicit TDOPaneTool(TAnalysisGraphics* APane = nullptr) : mPane(APane) {}

    TAnalysisGraphics* mPane = nullptr;
    TDODoc* mDODoc = nullptr;              // all documents (not owned)
    TDrawingDoc* mDrawingDoc = nullptr;    // of the shown security and period
    QString mstrCode;
    int miPeriod = 7;
    TDOType mTool = tdtSelect;
    TDrawingObj* mObjSelected = nullptr;
    // The style of new objects (the line dialog sets it).
    TColor mColor = dodraw::kDefaultColor;
    uint8_t mLineStyle = 0;
    int mLineWeight = 1;

    // The document of a security and period (none made until something is
    // drawn); the selection and any object in progress go.
    void mResetDODoc(const QString& ACode, int APeriod);
    TPress mLBtnDown(const QPointF& APoint);
    // The pointer moved with the button held; true when the overlay changed.
    bool mMouseMove(const QPointF& APoint);
    // Release: the object formed is kept (selected) when valid and
    // discarded otherwise; the tool is switched off. True when the
    // document or the selection changed (the pane image must be redrawn).
    bool mLBtnUp(const QPointF& APoint);
    // A text box at a pane point, selected and added (false without text).
    bool mAddText(const QPointF& APoint, const QString& AText, const QString& AFamily, int ASize, TColor AColor);
    bool mDelCurObj();
    int mDelAllObj();
    // Whether the pointer is on the selected object (hand cursor).
    bool mHitTest(const QPointF& APoint) const;
    // The first object under a pane point (nullptr none).
    TDrawingObj* mObjectAt(const QPointF& APoint) const;
    bool mBusy() const { return FActive != nullptr; }
    const TDrawingObj* mActive() const { return FActive; }

    // Into the pane image: every object but the active one.
    void mDrawObjs(QPainter& g) const;
    // Over the image: the active object.
    void mDrawActive(QPainter& g) const;

private:
    TDrawingDoc* mEnsureDoc();
    void mSelect(TDrawingObj* AObj);
    QPointF mClamp(const QPointF& APoint) const;

    std::unique_ptr<TDrawingObj> FNew;     // being formed
    TDrawingObj* FActive = nullptr;         // FNew or the object moved
    bool FResizing = false;
};
