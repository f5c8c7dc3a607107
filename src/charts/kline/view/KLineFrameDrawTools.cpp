// The K-line view's drawing objects: the tool palette, creating, moving and
// deleting objects in the main pane, their style dialogs and saving the
// documents.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/draw/forms/DrawToolForm.h"
#include "charts/kline/view/KLineViewParts.h"
#include "model/Commodity.h"

#include <QLabel>
#include <QTimer>

TDODoc* TKLineGraphicsFrame::mDODoc() const
{
    // The shared document wins. Otherwise the view creates its own on first use, which needs
    // const_cast because this method is const.
    if (TDODoc* d = TDODoc::mShared()) return d;
    if (!mOwnDODoc) const_cast<TKLineGraphicsFrame*>(this)->mOwnDODoc = std::make_unique<TDODoc>();
    return mOwnDODoc.get();
}

void TKLineGraphicsFrame::mSaveDrawings()
{
    // Only the program's documents have a file.
    if (TDODoc* d = TDODoc::mShared(); d && !d->mPath().isEmpty()) d->mSave();
}

void TKLineGraphicsFrame::mResetDODoc()
{
    // Only normal-style views with a security get objects; otherwise the tool is reset with an
    // empty code. Any drag in progress ends.
    const bool draws = mFrameStyle == fsNormal && mCommodity;
    mDOTool.mResetDODoc(draws ? mCommodity->mstrFullCode() : QString(), mKLineType);
    mbDOPress = false;
}

void TKLineGraphicsFrame::mShowDrawTool()
{
    if (mFrameStyle != fsNormal) return;
    // Created once; its callbacks set the current tool and delete every object.
    if (!mDrawToolForm) {
        mDrawToolForm = new TDrawToolForm(this);
        mDrawToolForm->OnToolChanged = [this](TDOType t) { mDOTool.mTool = t; };
        mDrawToolForm->OnDeleteAll = [this] { mDelAllDrawObjs(); };
    }
    // The palette shows the current tool each time it opens.
    mDrawToolForm->mSetTool(mDOTool.mTool);
    // Beside the "画线" label, below the top bar.
    const QPoint at = lblDraw->mapToGlobal(QPoint(0, lblDraw->height() + 4));
    mDrawToolForm->move(at);
    mDrawToolForm->show();
    mDrawToolForm->raise();
}

void TKLineGraphicsFrame::mRedrawMain()
{
    // Only the main pane is rescaled and redrawn; indicators are not recomputed.
    if (!pnlCenter || pnlCenter->width() <= 0) return;
    viewData();
    TAnalysisGraphics* p = mASGraphics[0].get();
    p->mScaleBeforeDraw();
    p->mDraw();
    mPaneWidgets[0]->update();
}

bool TKLineGraphicsFrame::mExecStyleDialog(QDialog& ADialog, const QPoint& AAt)
{
    // The palette is hidden while the modal dialog runs, and shown again only if it still exists.
    const bool palette = mDrawToolForm && mDrawToolForm->isVisible();
    if (palette) mDrawToolForm->hide();
    // Placed once shown (the dialog centres itself as it shows).
    QTimer::singleShot(0, &ADialog, [&ADialog, AAt] { ADialog.move(AAt); });
    const bool ok = ADialog.exec() == QDialog::Accepted;
    if (palette && mDrawToolForm) mDrawToolForm->show();
    return ok;
}

bool TKLineGraphicsFrame::mDOMouseDown(const QPoint& APanePos)
{
    if (mFrameStyle != fsNormal || !mCommodity) return false;
    auto toolOff = [this] {
        if (mDrawToolForm) mDrawToolForm->mSetTool(mDOTool.mTool);
    };
    // The return value tells the caller whether the click was consumed; a selection still lets
    // other handling run.
    switch (mDOTool.mLBtnDown(APanePos)) {
    case TDOPaneTool::prNone:
        return false;
    case TDOPaneTool::prSelected:
        mRedrawMain();
        return false;
    case TDOPaneTool::prErased:
        mRedrawMain();
        return true;
    case TDOPaneTool::prForming:
        mbDOPress = true;
        mPaneWidgets[0]->update();
        return true;
    case TDOPaneTool::prGrabbed:
        mbDOPress = true;
        mRedrawMain();   // the image without the grabbed object
        return true;
    case TDOPaneTool::prText: {
        TTextAttrDialog dlg(this);
        dlg.mSetAttr(QString(), QStringLiteral("Arial"), 12, mDOTool.mColor);
        const bool ok = mExecStyleDialog(dlg, mPaneWidgets[0]->mapToGlobal(APanePos));
        if (ok && mDOTool.mAddText(APanePos, dlg.mText(), dlg.mFamily(), dlg.mSize(), dlg.mColor())) mRedrawMain();
        // After one text box, the tool falls back to select and the palette follows.
        mDOTool.mTool = tdtSelect;
        toolOff();
        return true;
    }
    }
    return false;
}

bool TKLineGraphicsFrame::mDOMouseMove(const QPoint& APanePos, Qt::MouseButtons AButtons)
{
    if (mbDOPress) {
        // Moves without the left button are swallowed but ignored until the release.
        if (!(AButtons & Qt::LeftButton)) return true;
        if (mDOTool.mMouseMove(APanePos)) mPaneWidgets[0]->update();
        return true;
    }
    // The hand over the selected object, a cross while a tool is chosen.
    const Qt::CursorShape shape = mDOTool.mHitTest(APanePos) ? Qt::PointingHandCursor
                                  : mDOTool.mTool != tdtSelect ? Qt::CrossCursor
                                                               : Qt::ArrowCursor;
    // The cursor is set only when its shape changes.
    if (mPaneWidgets[0]->cursor().shape() != shape) mPaneWidgets[0]->setCursor(shape);
    return false;
}

bool TKLineGraphicsFrame::mDOMouseUp(const QPoint& APanePos)
{
    // Both press flags clear on every release. The palette is synced because finishing an object
    // can change the tool.
    mbDOPress = false;
    mbLeftMouseDown = false;
    const bool changed = mDOTool.mLBtnUp(APanePos);
    if (mDrawToolForm) mDrawToolForm->mSetTool(mDOTool.mTool);
    if (changed) mRedrawMain();
    return changed;
}

bool TKLineGraphicsFrame::mDelCurObj()
{
    if (!mDOTool.mDelCurObj()) return false;
    mRedrawMain();
    return true;
}

void TKLineGraphicsFrame::mDelAllDrawObjs()
{
    // Redraws only when at least one object was removed.
    if (mDOTool.mDelAllObj() > 0) mRedrawMain();
}

void TKLineGraphicsFrame::mEditObjAttr(TDrawingObj* AObj, const QPoint& AGlobal)
{
    if (!AObj) return;
    if (auto* box = dynamic_cast<TTextBox*>(AObj)) {
        TTextAttrDialog dlg(this);
        dlg.mSetAttr(box->mText, box->mFont.family(), box->mFont.pixelSize(), box->mColor);
        // A cancelled dialog or empty text leaves the box unchanged.
        if (!mExecStyleDialog(dlg, AGlobal) || dlg.mText().isEmpty()) return;
        box->mSetText(dlg.mText(), dlg.mFamily(), dlg.mSize());
        box->mColor = dlg.mColor();
    } else {
        TLineAttrDialog dlg(this);
        dlg.mSetAttr(AObj->mColor, AObj->mLineStyle, AObj->mLineWeight);
        // The line dialog opens 45 px left of and 10 px above the point.
        if (!mExecStyleDialog(dlg, AGlobal - QPoint(45, 10))) return;
        AObj->mSetStyle(dlg.mColor(), dlg.mStyle(), dlg.mWeight());
        // New objects take the style chosen last.
        mDOTool.mColor = AObj->mColor;
        mDOTool.mLineStyle = AObj->mLineStyle;
        mDOTool.mLineWeight = AObj->mLineWeight;
    }
    mRedrawMain();
}
