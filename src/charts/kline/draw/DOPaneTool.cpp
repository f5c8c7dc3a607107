/*
 * Turns left-button presses, drags and releases in the main pane into edits of the shown drawing
 * document. A press takes one of three paths by the current tool: erase, create a new object
 * (owned in FNew), or grab the object under the pointer. The created or grabbed object becomes
 * FActive, and moves and the release act on it until the release ends it. The document is fetched
 * lazily through mEnsureDoc, so nothing is added to the shared store until the first object is
 * made.
 */
#include "charts/kline/draw/DOPaneTool.h"

#include <QPainter>

#include <algorithm>

void TDOPaneTool::mResetDODoc(const QString& ACode, int APeriod)
{
    // The object in progress belongs to the previous document, so it is freed and the active
    // pointer is dropped before switching.
    FNew.reset();
    FActive = nullptr;
    // Clear the focus mark on the old selection before forgetting it, so it does not stay
    // highlighted if that document is shown again.
    if (mObjSelected) mObjSelected->mFocusAppear = false;
    mObjSelected = nullptr;
    mstrCode = ACode;
    miPeriod = APeriod;
    // Only looks up: a document that does not exist yet stays null until mEnsureDoc creates it,
    // and an empty code always gives none.
    mDrawingDoc = mDODoc && !ACode.isEmpty() ? mDODoc->mFindDrawingDoc(ACode, APeriod) : nullptr;
    // Re-pointing the parent also resets the owner of each object in the document to this pane.
    if (mDrawingDoc) mDrawingDoc->mSetParent(mPane);
}

TDrawingDoc* TDOPaneTool::mEnsureDoc()
{
    // Creates the document only when the shared store and a code exist; otherwise it returns null
    // and the press is abandoned with prNone.
    if (!mDrawingDoc && mDODoc && !mstrCode.isEmpty()) {
        mDrawingDoc = mDODoc->mGetOrAddDoc(mstrCode, miPeriod);
        mDrawingDoc->mSetParent(mPane);
    }
    return mDrawingDoc;
}

void TDOPaneTool::mSelect(TDrawingObj* AObj)
{
    if (mObjSelected) mObjSelected->mFocusAppear = false;
    mObjSelected = AObj;
    if (AObj) AObj->mFocusAppear = true;
}

QPointF TDOPaneTool::mClamp(const QPointF& APoint) const
{
    // The pointer is held inside the centre until release.
    const QRectF c = mPane ? QRectF(mPane->mCenterMainRect) : QRectF();
    // An empty centre (no pane or zero size) leaves the point as it is. Example: with centre
    // (10,10)-(110,60), the point (200,5) becomes (110,10).
    if (c.isEmpty()) return APoint;
    return QPointF(std::clamp(APoint.x(), c.left(), c.right()), std::clamp(APoint.y(), c.top(), c.bottom()));
}

TDrawingObj* TDOPaneTool::mObjectAt(const QPointF& APoint) const
{
    if (!mDrawingDoc) return nullptr;
    // The selected object first: its handles lie outside its lines.
    TpHandle h;
    // The handle found is not used here; h only fills mPickTest's out parameter.
    if (mObjSelected && mObjSelected->mPickTest(APoint, h)) return mObjSelected;
    return mDrawingDoc->mPickSearch(APoint).second;
}

TDOPaneTool::TPress TDOPaneTool::mLBtnDown(const QPointF& APoint)
{
    // Presses outside the centre are left to the view; only points after a press inside it are
    // clamped.
    if (!mPane || !mPane->mCenterMainRect.contains(APoint.toPoint())) return prNone;
    const QPointF p = mClamp(APoint);
    if (mTool == tdtEraser) {
        if (!mDrawingDoc) return prNone;
        const auto [pos, obj] = mDrawingDoc->mPickSearch(p);
        if (!obj) return prNone;
        // Drop the selection if it is the object erased, before the document frees it.
        if (obj == mObjSelected) mObjSelected = nullptr;
        mDrawingDoc->mRemoveItem(pos);
        return prErased;
    }
    // The text tool only makes sure a document exists; the box itself is made by mAddText once the
    // view has the text.
    if (mTool == tdtText) return mEnsureDoc() ? prText : prNone;
    if (mTool != tdtSelect && mTool != tdtEraser) {
        TDrawingDoc* doc = mEnsureDoc();
        if (!doc) return prNone;
        // Null when the kind is unknown, the document has no parent, or the object does not accept
        // the start point.
        FNew = doc->mCreateDO(mTool, p, mColor, mLineStyle, mLineWeight);
        if (!FNew) return prNone;
        FActive = FNew.get();
        return prForming;
    }
    // No tool: grab the selected object or another one under the pointer.
    TDrawingObj* hit = mObjectAt(p);
    if (!hit) {
        // Clicking empty space clears the selection; prSelected asks for a redraw only when
        // something was actually unselected.
        const bool had = mObjSelected != nullptr;
        mSelect(nullptr);
        return had ? prSelected : prNone;
    }
    mSelect(hit);
    hit->mShapeForming();
    hit->mHitTest(p);
    // A handle picked by the hit test means later drags resize through mSize; otherwise they move
    // the whole object through mMove.
    FResizing = hit->mHdlSlcted != HdlNone;
    FActive = hit;
    hit->mObjOnMove = true;
    return prGrabbed;
}

bool TDOPaneTool::mMouseMove(const QPointF& APoint)
{
    // Without a press that started something, moves are left to the view.
    if (!FActive) return false;
    const QPointF p = mClamp(APoint);
    if (FNew) FNew->mSetRightPoint(p);
    else if (FResizing) FActive->mSize(p);
    else FActive->mMove(p);
    return true;
}

bool TDOPaneTool::mLBtnUp(const QPointF& APoint)
{
    if (!FActive) return false;
    // The release point is applied as a last move, so the final shape ends exactly at it.
    mMouseMove(APoint);
    if (FNew) {
        // A press and release on one spot makes nothing.
        std::unique_ptr<TDrawingObj> obj = std::move(FNew);
        FActive = nullptr;
        // The tool returns to select after one object, whether it is kept or discarded.
        mTool = tdtSelect;
        // An invalid shape, or a document that has gone, is freed with obj here; true still tells
        // the caller the overlay must be redrawn.
        if (!obj->mVerifyValid() || !mDrawingDoc) return true;
        // The raw pointer is taken before ownership moves into the document, so it can be selected
        // afterwards.
        TDrawingObj* kept = obj.get();
        mDrawingDoc->mAddItem(std::move(obj));
        mSelect(kept);
        return true;
    }
    FActive->mObjOnMove = false;
    FActive = nullptr;
    FResizing = false;
    return true;
}

bool TDOPaneTool::mAddText(const QPointF& APoint, const QString& AText, const QString& AFamily, int ASize,
                           TColor AColor)
{
    mTool = tdtSelect;
    TDrawingDoc* doc = mEnsureDoc();
    if (!doc || AText.isEmpty()) return false;
    // Text boxes take the colour passed in rather than mColor, with style 0 and weight 1.
    std::unique_ptr<TDrawingObj> obj = doc->mCreateDO(tdtText, mClamp(APoint), AColor, 0, 1);
    auto* box = dynamic_cast<TTextBox*>(obj.get());
    if (!box) return false;
    box->mSetText(AText, AFamily, ASize);
    box->mShapeForming();
    TDrawingObj* kept = obj.get();
    doc->mAddItem(std::move(obj));
    mSelect(kept);
    return true;
}

bool TDOPaneTool::mDelCurObj()
{
    if (!mObjSelected || !mDrawingDoc) return false;
    const bool removed = mDrawingDoc->mRemove(mObjSelected);
    // FActive is dropped too when it was the removed object, so a later move or draw does not
    // touch the freed object.
    if (FActive == mObjSelected) FActive = nullptr;
    mObjSelected = nullptr;
    return removed;
}

int TDOPaneTool::mDelAllObj()
{
    if (!mDrawingDoc) return 0;
    // The count is taken before clearing so the caller can report how many objects went.
    const int n = mDrawingDoc->mCount();
    mDrawingDoc->mClear();
    mObjSelected = nullptr;
    FActive = nullptr;
    FNew.reset();
    return n;
}

bool TDOPaneTool::mHitTest(const QPointF& APoint) const
{
    TpHandle h;
    return mObjSelected && mObjSelected->mPickTest(APoint, h);
}

void TDOPaneTool::mDrawObjs(QPainter& g) const
{
    // The active object is skipped because mDrawActive paints it over the image.
    if (mDrawingDoc) mDrawingDoc->mDrawAll(g, FActive);
}

void TDOPaneTool::mDrawActive(QPainter& g) const
{
    if (!FActive || !mPane) return;
    g.save();
    // Clipped to the centre rect so a dragged object is not painted outside it.
    g.setClipRect(mPane->mCenterMainRect);
    FActive->mDraw(g);
    g.restore();
}
