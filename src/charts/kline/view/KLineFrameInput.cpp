// The K-line view's input: the pointer over the panes (crosshair, hints,
// drag selection, menus), zooming and scrolling, and the keys.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/view/KLineFrameShared.h"
#include "charts/kline/draw/forms/DrawToolForm.h"
#include "charts/kline/view/KLineViewParts.h"
#include "lists/widgets/QxListView.h"
#include "model/Commodity.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace kframe;
using namespace kview;

// --- pointer ------------------------------------------------------------------------

void TKLineGraphicsFrame::onPaneMouseMove(int APane, const QPoint& ACenterPos, Qt::MouseButtons AButtons)
{
    // Only the normal frame style with a security reacts to the pointer, and nothing happens while
    // mbIsRansom() holds: no crosshair, selection or drawing follows the pointer then.
    if (mFrameStyle != fsNormal || !mCommodity || mCommodity->mbIsRansom()) return;
    // A drawing object follows the pointer anywhere until release.
    if (mbDOPress) {
        // The position is made relative to pane 0 even when the pointer is over another pane or
        // over no pane, because drawing objects live in the main pane's coordinates.
        mDOMouseMove(ACenterPos - mPaneWidgets[0]->pos(), AButtons);
        return;
    }
    // Over the docked info panel the crosshair stays where it was instead of following the bars
    // beneath the panel.
    if (mASInfoGraphics->isVisible() && mASInfoGraphics->geometry().contains(ACenterPos)) return;
    // APane is -1 when mPaneAt found no visible pane under the point; pane is then null and pp an
    // empty point, so each branch below checks before using them.
    TAnalysisGraphics* pane = APane >= 0 ? mASGraphics[size_t(APane)].get() : nullptr;
    const QPoint pp = APane >= 0 ? ACenterPos - mPaneWidgets[size_t(APane)]->pos() : QPoint();
    // With no button held, pane 0 also passes the hover to the drawing tool before the crosshair
    // is moved.
    if (APane == 0 && AButtons == Qt::NoButton) mDOMouseMove(pp, AButtons);
    if (AButtons & Qt::LeftButton) {
        // Dragging across bars selects them.
        if (!mbLeftMouseDown || APane < 0) return;
        // A drag counts as a selection only after the pointer has moved more than 3 pixels
        // sideways from the press: pressed at x=100, x=103 is still a click and x=104 starts
        // selecting. Once set, mbSelectKLine stays true until the release.
        if (std::abs(ACenterPos.x() - mnStartX) > 3) mbSelectKLine = true;
        if (mbSelectKLine) {
            // mXY2Nearest gives a bar index relative to the first drawn bar, or a negative value
            // when no bar is near; the press bar stays one end of the selection.
            const int rel = pane->mXY2Nearest(pp);
            if (rel >= 0) mSelectBars(mSelectBeginIndex, rel);
        }
        return;
    }
    // Other buttons held without the left one change nothing.
    if (AButtons != Qt::NoButton) return;
    // The hovered pane is remembered even when it is -1; mSelectBars and the key handling read it.
    FCurAnaGraphicsTag = APane;
    if (!pane) {
        hideCross();
        mRedrawTitles();
        return;
    }
    const int rel = pane->mXY2Nearest(pp);
    if (rel < 0) {
        hideCross();
        mRedrawTitles();
        return;
    }
    // The pointer position and the snapped relative bar are stored before placeCross and
    // mRedrawTitles are called.
    mLastCentrePos = ACenterPos;
    mGeometry.miBarIndex = rel;
    mbShowLines = true;
    placeCross();
    mRedrawTitles();

    // Ex-rights and mine strips of the main pane.
    mCQInfoGraphics->hide();
    mMineHint->hide();
    if (APane == 0) {
        for (const TPowerPoint& pt : pane->maDrawedCQInfo)
            if (pt.mRect.contains(pp)) {
                mCQInfoGraphics->setText(cqHintLines(pt.mPower).join(QLatin1Char('\n')));
                mCQInfoGraphics->adjustSize();
                // The hint sits 8 pixels right of the pointer, pulled left so its right edge stays
                // inside pnlCenter, and above the pointer but never above the top: pointer at y=30
                // with a 60-pixel hint gives y=max(0, 30-60-4)=0.
                mCQInfoGraphics->move(std::min(ACenterPos.x() + 8, pnlCenter->width() - mCQInfoGraphics->width()),
                                      std::max(0, ACenterPos.y() - mCQInfoGraphics->height() - 4));
                mCQInfoGraphics->show();
                mCQInfoGraphics->raise();
            }
        for (const TMinePoint& mp : pane->mMinePoints)
            if (mp.mRect.contains(pp)) {
                QStringList lines;
                // A mine index inside the history list picks that day's record; any other index,
                // -1 included, falls back to the current mines.
                const TInfoMines* day = mp.miMineIndex >= 0 && mp.miMineIndex < int(mCommodity->mHistoryMines.size())
                                            ? &mCommodity->mHistoryMines[size_t(mp.miMineIndex)]
                                            : &mCommodity->mCurrentMines;
                for (const TSingalInfoMine& m : day->mMines) lines << m.mTitle;
                mMineHint->setText(lines.join(QLatin1Char('\n')));
                mMineHint->adjustSize();
                // Placed 12 pixels below the pointer, with the same right-edge clamp as the
                // ex-rights hint.
                mMineHint->move(std::min(ACenterPos.x() + 8, pnlCenter->width() - mMineHint->width()), ACenterPos.y() + 12);
                mMineHint->show();
                mMineHint->raise();
            }
    }
    // The floating bar hint after a rest of the pointer, unless the docked
    // panel shows the bar already.
    hideBarHint();
    // Each move hides the hint and restarts the single-shot timer, so the hint shows only after
    // the pointer rests; the bar is kept as an absolute index through mRel2Abs.
    miHintBar = mRel2Abs(rel);
    mHintPos = ACenterPos;
    if (!mASInfoGraphics->isVisible()) TimerHint->start();
}

void TKLineGraphicsFrame::onPaneMouseDown(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton)
{
    if (APane < 0 || !mCommodity) return;
    TAnalysisGraphics* pane = mASGraphics[size_t(APane)].get();
    const QPoint pp = ACenterPos - mPaneWidgets[size_t(APane)]->pos();
    hideBarHint();
    // Focus is taken on a press only when the view handles its own keys; with mbHookInput set,
    // keys arrive through the main window's hook instead.
    if (!mbHookInput) setFocus(Qt::MouseFocusReason);
    if (AButton != Qt::LeftButton) return;
    // A click on a pane's title is taken by the pane and starts no selection.
    if (pane->mClickTitle(pp)) return;
    // The old selection and any pending block request are dropped first, so at most one dash block
    // exists.
    mClearAllSelect();
    // In the main pane the drawing tool gets the press first; if it takes it, no selection starts.
    if (APane == 0 && mDOMouseDown(pp)) return;
    mbLeftMouseDown = true;
    mbSelectKLine = false;
    mnStartX = ACenterPos.x();
    // The press bar is the anchor of the selection; when it is negative, onPaneMouseUp opens no
    // selection menu, since that needs both ends at 0 or above.
    mSelectBeginIndex = pane->mXY2Nearest(pp);
    mSelectEndIndex = -1;
    FCurAnaGraphicsTag = APane;
}

void TKLineGraphicsFrame::onPaneMouseUp(int APane, const QPoint& ACenterPos, Qt::MouseButton AButton)
{
    const QPoint global = pnlCenter->mapToGlobal(ACenterPos);
    if (AButton == Qt::RightButton) {
        // The right-click menu opens only over a pane and in the normal style.
        if (APane >= 0 && mFrameStyle == fsNormal) pmRight->popup(global);
        return;
    }
    if (AButton != Qt::LeftButton) return;
    if (mbDOPress) {
        mDOMouseUp(ACenterPos - mPaneWidgets[0]->pos());
        return;
    }
    // The drag state is read before the flags are reset for the next press.
    const bool dragged = mbLeftMouseDown && mbSelectKLine;
    mbLeftMouseDown = false;
    mbSelectKLine = false;
    // The selection menu opens only after a real drag with both ends valid; zooming is offered
    // only while more than kMinZoomToBars bars are visible, and the menu position is kept for the
    // statistics window.
    if (dragged && mSelectBeginIndex >= 0 && mSelectEndIndex >= 0) {
        actZoomSelect->setEnabled(miVisibleBars > kMinZoomToBars);
        mSelectMenuPos = global;
        pmSelect->popup(global);
        return;
    }
    // A left click on a mine marker of the main pane opens that day's list; any other left click
    // hides the list.
    if (APane == 0 && mCommodity) {
        const QPoint pp = ACenterPos - mPaneWidgets[0]->pos();
        for (const TMinePoint& mp : mASGraphics[0]->mMinePoints)
            if (mp.mRect.contains(pp)) {
                mShowMineList(mp.miMineIndex, ACenterPos);
                return;
            }
    }
    mMinesListView->hide();
}

void TKLineGraphicsFrame::onPaneDoubleClick(int APane, const QPoint& ACenterPos)
{
    if (APane < 0 || !mCommodity) return;
    if (mASInfoGraphics->isVisible() && mASInfoGraphics->geometry().contains(ACenterPos)) return;
    TAnalysisGraphics* pane = mASGraphics[size_t(APane)].get();
    const QPoint pp = ACenterPos - mPaneWidgets[size_t(APane)]->pos();
    // In the normal style a double-click on a drawing object edits its attributes instead of
    // moving the crosshair.
    if (APane == 0 && mFrameStyle == fsNormal) {
        if (TDrawingObj* obj = mDOTool.mObjectAt(pp)) {
            mEditObjAttr(obj, pnlCenter->mapToGlobal(ACenterPos));
            return;
        }
    }
    const int rel = pane->mXY2Nearest(pp);
    if (rel < 0) return;
    mLastCentrePos = ACenterPos;
    mGeometry.miBarIndex = rel;
    placeCross();
    mRedrawTitles();
    // Only daily bars in the main pane can open the history pop-up.
    if (mKLineType != kline::kPeriodDay || APane != 0) return;
    // On a candle: between its low and high.
    const TKLineInfo& b = mCQKLDataAry[size_t(mRel2Abs(rel))];
    // Screen y grows downwards, so yHigh is at most yLow; with 2 pixels of slack a candle drawn
    // from y=100 to y=140 accepts clicks from 98 to 142.
    const double yHigh = pane->mVal2Y(b.msHigh), yLow = pane->mVal2Y(b.msLow);
    if (pp.y() >= yHigh - 2 && pp.y() <= yLow + 2) mShowHistory();
}

void TKLineGraphicsFrame::mMouseMove(const QPoint& P)
{
    // The hook gives global positions: each is mapped to pnlCenter and resolved to a pane, and the
    // button state is read from the application because none is passed.
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneMouseMove(mPaneAt(c), c, QGuiApplication::mouseButtons());
}

void TKLineGraphicsFrame::mMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P)
{
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneMouseDown(mPaneAt(c), c, Button);
}

void TKLineGraphicsFrame::mMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P, bool& ASwallow)
{
    const QPoint c = pnlCenter->mapFromGlobal(P);
    const int pane = mPaneAt(c);
    // A release outside every pane is ignored unless a left press started inside one, so a drag
    // that leaves the panes still ends.
    if (pane < 0 && !mbLeftMouseDown) return;
    onPaneMouseUp(pane, c, Button);
    // Only a right release over a pane is swallowed, as that release opened pmRight.
    ASwallow = Button == Qt::RightButton && pane >= 0;
}

void TKLineGraphicsFrame::mDoubleClick(Qt::MouseButton Button, Qt::KeyboardModifiers, const QPoint& P)
{
    if (Button != Qt::LeftButton) return;
    const QPoint c = pnlCenter->mapFromGlobal(P);
    onPaneDoubleClick(mPaneAt(c), c);
}

// --- selection and zoom --------------------------------------------------------------

void TKLineGraphicsFrame::mSelectBars(int ABegin, int AEnd)
{
    // Both ends are clamped to the last drawn bar: with 80 drawn bars, AEnd=95 becomes 79. A
    // negative end or no drawn bars leaves the selection unchanged.
    const int last = mGeometry.miDrawnBars - 1;
    if (last < 0 || ABegin < 0 || AEnd < 0) return;
    mSelectBeginIndex = std::min(ABegin, last);
    mSelectEndIndex = std::min(AEnd, last);
    // With no current pane the block goes on the main pane; its ends are passed in ascending order
    // so a leftward drag works too.
    const int pane = FCurAnaGraphicsTag >= 0 ? FCurAnaGraphicsTag : 0;
    mASGraphics[size_t(pane)]->mDrawDashBlock(std::min(mSelectBeginIndex, mSelectEndIndex),
                                              std::max(mSelectBeginIndex, mSelectEndIndex));
    mPaneWidgets[size_t(pane)]->update();
}

void TKLineGraphicsFrame::mClearAllSelect()
{
    mCancelBlockAsk();
    mSelectBeginIndex = mSelectEndIndex = -1;
    // Every existing pane is checked, and only panes that had a block repaint.
    for (int i = 0; i < 3; ++i)
        if (mASGraphics[size_t(i)] && mASGraphics[size_t(i)]->mHasDashBlock()) {
            mASGraphics[size_t(i)]->mClearDashBlock();
            mPaneWidgets[size_t(i)]->update();
        }
}

bool TKLineGraphicsFrame::mZoomToSelection()
{
    if (!mCommodity || mCommodity->mbIsRansom()) return false;
    int visible = 0;
    // zoomToSelection fills the new geometry and visible count; the selection is cleared whether
    // it succeeded or not.
    const bool done = zoomToSelection(mGeometry, miVisibleBars, mSelectBeginIndex, mSelectEndIndex,
                                      int(mCQKLDataAry.size()), miRefWidth, &visible);
    mClearAllSelect();
    if (!done) return false;
    miVisibleBars = visible;
    // The level snaps to the nearest step so that Up and Down continue from the zoomed view.
    miZoomLevel = nearestLevel(mGeometry);
    hideCross();
    // The first drawn bar is stored on the security for the current period.
    mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    mRedrawAll(false);
    return true;
}

void TKLineGraphicsFrame::mSetBarSpaceZoom(bool AZoomOut)
{
    if (!mCommodity || mCommodity->mbIsRansom()) return;
    TViewBars b{int(mCQKLDataAry.size()), mGeometry.miFirstBar, mDataComplete()};
    // A geometry off the level steps (after "放大") continues from its
    // nearest level.
    TASBarGeometry lvl;
    applyLevel(lvl, miZoomLevel);
    // When the geometry no longer matches the stored level, it is first snapped to the nearest
    // level and its visible count and start recomputed before taking the step.
    if (lvl.msBarSpace != mGeometry.msBarSpace || lvl.msBarOffset != mGeometry.msBarOffset) {
        miZoomLevel = nearestLevel(mGeometry);
        applyLevel(mGeometry, miZoomLevel);
        miVisibleBars = visibleBars(mGeometry, miRefWidth);
        mGeometry.msBarStart = barStart(mGeometry, miRefWidth, miVisibleBars);
    }
    const TZoomResult r = zoomStep(mGeometry, miZoomLevel, AZoomOut, b, miRefWidth);
    if (!r.changed) return;
    miZoomLevel = r.level;
    miVisibleBars = r.visible;
    hideCross();
    // When the wider view needs more bars than are held, one request plan goes out; mbWaitZoom
    // keeps a second one from being issued while it is set.
    if (r.askMore && !mbWaitZoom) {
        const kline::TKLinePlan plan = kline::planZoom(*mCommodity, mOverlyList(), mKLineType, r.visible);
        if (!plan.requests.isEmpty()) {
            mbWaitZoom = true;
            issue(plan.requests);
        }
    }
    mCommodity->KLineDrawedIndex[size_t(mKLineType)] = mGeometry.miFirstBar;
    mRedrawAll(false);
}

// --- keys ---------------------------------------------------------------------------

void TKLineGraphicsFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    // The base frame sees every key first; with Ctrl held, each key ends in the switch below, and
    // unlisted ones do nothing.
    TQxBaseFrame::mFormKeyDown(Sender, Key, Shift);
    if (!mCommodity) return;
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
        case Qt::Key_B: mSetCQType(ctBack); return;
        case Qt::Key_V: mSetCQType(ctFront); return;
        case Qt::Key_O: mDoAddOverly(); return;
        case Qt::Key_G: mDeleteOverly(); return;
        case Qt::Key_Q: if (FDoQuickMenuEvent) FDoQuickMenuEvent(2); return;
        case Qt::Key_2: mShowDrawTool(); return;
        default: return;
        }
    }
    // navigate works out the new crosshair bar and first drawn bar; a scroll clears the crosshair
    // bar before mSetFirstDrawn, older bars are asked for when needed, and the crosshair is set
    // last.
    auto nav = [&](TNavKey k) {
        const TNavResult r = navigate(k, mGeometry.miBarIndex, mGeometry.miFirstBar, miVisibleBars,
                                      {int(mCQKLDataAry.size()), mGeometry.miFirstBar, mDataComplete()},
                                      mGeometry.msBarOffset);
        if (r.scrolled) {
            mGeometry.miBarIndex = -1;
            mSetFirstDrawn(r.firstDrawn);
        }
        if (r.askOlder) askOlderBars();
        mSetCrossBar(r.crosshair);
    };
    switch (Key) {
    case Qt::Key_Escape:
        mMinesListView->hide();
        if (mbShowLines) {
            hideCross();
            mRedrawTitles();
        }
        break;
    case Qt::Key_End: nav(TNavKey::End); break;
    case Qt::Key_Home: nav(TNavKey::Home); break;
    case Qt::Key_Left: nav(TNavKey::Left); break;
    case Qt::Key_Right: nav(TNavKey::Right); break;
    // Up zooms in and Down zooms out.
    case Qt::Key_Up: mSetBarSpaceZoom(false); break;
    case Qt::Key_Down: mSetBarSpaceZoom(true); break;
    case Qt::Key_Delete:
        // Delete removes the selected drawing object first; failing that, a selected overlay of
        // the main pane; failing that, the selected indicator of the first pane that has one.
        if (mDelCurObj()) break;
        if (mASGraphics[0]->mRmvOverlyBySelected()) {
            for (int i = 0; i < 3; ++i)
                if (!mASGraphics[0]->mOverlyDrawer(i)) mOverlyCommodities[size_t(i)] = nullptr;
            mRedrawAll(true);
        } else {
            for (auto& p : mASGraphics)
                if (p->mRmvIndBySelected()) {
                    updateButtons();
                    mRedrawAll(true);
                    break;
                }
        }
        break;
    default: break;
    }
}

void TKLineGraphicsFrame::mUnSelect()
{
    hideBarHint();
    // Leaving the view restores the top panel's palette, hides the drawing tools, saves drawings
    // and drops the selection, in the normal style only.
    if (mFrameStyle == fsNormal) {
        pnlTop->setPalette(QPalette(Qt::black));
        if (mDrawToolForm) mDrawToolForm->hide();
        mSaveDrawings();
        mClearAllSelect();
    }
}

void TKLineGraphicsFrame::keyPressEvent(QKeyEvent* e)
{
    // Without the main window's keyboard hook the view takes its own keys.
    if (mbHookInput) {
        TQxBaseFrame::keyPressEvent(e);
        return;
    }
    int key = e->key();
    mFormKeyDown(this, key, e->modifiers());
}

bool TKLineGraphicsFrame::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(AEvent);
        // Other buttons are not filtered here and go on to their target.
        if (me->button() != Qt::LeftButton) return false;
        if (auto* l = qobject_cast<QLabel*>(AObject)) {
            // The index in mPeriodLabels is -1 for the other labels; label 0 changes the trend
            // days, later labels map their caption to a period code and do nothing when it has
            // none.
            const int idx = int(mPeriodLabels.indexOf(l));
            const QPoint g = l->mapToGlobal(QPoint(0, l->height()));
            if (idx == 0) {
                if (FChangeTrendDaysEvent) FChangeTrendDaysEvent(1);
            } else if (idx > 0) {
                const int code = periodOfCaption(l->text());
                if (code >= 0 && FChangeKLineTypeEvent) FChangeKLineTypeEvent(code);
            } else if (l == lblCQ) {
                pmCQ->popup(g);
            } else if (l == lblOverly) {
                pmOverly->popup(g);
            } else if (l == lblDraw) {
                mShowDrawTool();
            } else if (l == lblHideInd) {
                mSetHideInd(!mIsHideInd);
            }
            // Every left release on a QLabel reaching this filter is consumed, even one that
            // matched no branch.
            return true;
        }
    }
    return TQxBaseFrame::eventFilter(AObject, AEvent);
}
