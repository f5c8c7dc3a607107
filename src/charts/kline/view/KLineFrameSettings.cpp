// The K-line view's settings and indicators: the "AS" and "Overly" settings
// and the pane heights, the indicator buttons and menus, the ex-rights,
// coordinate and indicator-line options.
#include "charts/kline/view/KLineGraphicsFrame.h"

#include "charts/kline/indicators/ZBInterface.h"
#include "charts/kline/view/ASButtonsControl.h"
#include "charts/kline/view/KLineFrameShared.h"
#include "charts/kline/view/KLineViewParts.h"
#include "model/Commodity.h"
#include "net/ConfigDocs.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

#include <algorithm>

using namespace kframe;
using namespace kview;

// --- settings and indicators -----------------------------------------------------------

bool TKLineGraphicsFrame::mIndInVisiblePane(const QString& AName) const
{
    // Pane 0 always counts, panes 1 and 2 only while visible, so an indicator kept in a hidden
    // pane does not count as shown.
    for (int i = 0; i < 3; ++i)
        if ((i == 0 || mPaneVisible[size_t(i)]) && mASGraphics[size_t(i)]->mHasInd(AName)) return true;
    return false;
}

void TKLineGraphicsFrame::updateButtons()
{
    mASBtnControl->mUpdateAllState([this](const QString& n) { return mIndInVisiblePane(n); });
}

void TKLineGraphicsFrame::mRefreshCustomIndex()
{
    mASBtnControl->mClear();
    // The restore button comes first with tab index -1, which the click handler set in
    // buildControls turns into mRestoreDefaultInd; custom indicators get 0, 1, 2 and on.
    mASBtnControl->mAddButton(kRestore, kRestore, -1, false);
    QList<TCommIndexRec> recs;
    // Without a data service only the restore button is added.
    if (DataService()) recs = DataService()->mDocs().mReadCommIndex();
    int i = 0;
    for (const TCommIndexRec& r : recs) mASBtnControl->mAddButton(r.strTitle, r.strName, i++, false);
    if (mCommodity && !mCommodity->HasMarketVOL()) mASBtnControl->mDisVisibleButton(QStringLiteral("VOL"));
    updateButtons();
}

void TKLineGraphicsFrame::mRefreshIndMenuItem() { updateButtons(); }

void TKLineGraphicsFrame::mRestoreDefaultInd()
{
    // Defaults: candles and MA in the main pane, VOL in pane 1 unless the security has no market
    // volume, pane 2 empty and hidden; with no security VOL is assumed.
    mASGraphics[0]->mClearIndGph();
    mASGraphics[0]->mAddIndInGph(ditKline, kCandles);
    mASGraphics[0]->mAddIndInGph(ditComm, QStringLiteral("MA"));
    mASGraphics[1]->mClearIndGph();
    mASGraphics[2]->mClearIndGph();
    const bool hasVol = !mCommodity || mCommodity->HasMarketVOL();
    if (hasVol) mASGraphics[1]->mAddIndInGph(ditComm, QStringLiteral("VOL"));
    mPaneVisible = {true, hasVol, false};
    // Buttons and layout are refreshed only once they have been built.
    if (mASBtnControl) updateButtons();
    if (pnlCenter) {
        layoutPanes();
        mRedrawAll(true);
    }
}

bool TKLineGraphicsFrame::mApplyIndicator(const QString& AName)
{
    if (AName == kRestore) {
        mRestoreDefaultInd();
        return true;
    }
    TZBInterface* engine = mASGraphics[0]->mIndEngine();
    const TIndicator* ind = engine ? engine->mGetPIndByName(AName) : nullptr;
    if (!ind) {
        qWarning("indicator %s: 当前指标不存在", qPrintable(AName));
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("当前指标不存在"), QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->setObjectName(QStringLiteral("NoIndicatorHint"));
        hint->show();
        return false;
    }
    // In the main pane the drawers are rebuilt so the candles stay first beside the one new
    // indicator; in a sub-pane the indicator replaces the old one and the pane is shown.
    const int pane = paneForIndicator(AName, ind->mbMainAsis);
    TAnalysisGraphics* p = mASGraphics[size_t(pane)].get();
    if (pane == 0) {
        p->mClearIndGph();
        p->mAddIndInGph(ditKline, kCandles);
        p->mAddIndInGph(ditComm, AName);
    } else {
        p->mChangeIndGph(ditComm, AName);
        mPaneVisible[size_t(pane)] = true;
    }
    updateButtons();
    layoutPanes();
    mRedrawAll(true);
    return true;
}

void TKLineGraphicsFrame::mClosePane(int AIndex)
{
    // The main pane can't be closed.
    if (AIndex < 1 || AIndex > 2) return;
    mPaneVisible[size_t(AIndex)] = false;
    updateButtons();
    layoutPanes();
    mRedrawAll(false);
}

void TKLineGraphicsFrame::mPaneClosed(TAnalysisGraphics* APane)
{
    for (int i = 1; i < 3; ++i)
        if (mASGraphics[size_t(i)].get() == APane) QTimer::singleShot(0, this, [this, i] { mClosePane(i); });
}

void TKLineGraphicsFrame::mSetCQType(TCQType ACQ)
{
    mCQTag = ACQ;
    updateCQCaption();
    mRecalcBars();
    mRedrawAll(true);
    // The crosshair is placed again only when it marks a bar, since the bars were recalculated.
    if (mGeometry.miBarIndex >= 0) placeCross();
}

void TKLineGraphicsFrame::mSetCoordProperty(TASGraphCoord ACoord)
{
    mCoordProperty = ACoord;
    updateCQCaption();
    // Only the main pane changes.
    TAnalysisGraphics* p = mASGraphics[0].get();
    p->mCoordProperty = ACoord;
    // The main pane is redrawn only when the centre panel has a width; viewData is refreshed
    // first.
    if (pnlCenter->width() > 0) {
        viewData();
        p->mCalcBeforeDraw();
        p->mDraw();
        mPaneWidgets[0]->update();
    }
}

void TKLineGraphicsFrame::mSetHideInd(bool AHide)
{
    mIsHideInd = AHide;
    updateCQCaption();
    mRedrawAll(false);
}

void TKLineGraphicsFrame::mLoadSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    const std::optional<TASSettings> as = ds->mDocs().mReadASSettings();
    // Without "AS" settings a hint is shown and the current state stays; the overlay settings are
    // still read.
    if (!as) {
        qWarning("custom.xml has no \"AS\" element: 配置文件损坏！");
        auto* hint = new TQxHintDialogForm(this, QStringLiteral("配置文件损坏！"), QStringLiteral("提示"));
        hint->setAttribute(Qt::WA_DeleteOnClose);
        hint->show();
    } else {
        const TASSettings& s = *as;
        mKLineType = s.klineType;
        mCoordProperty = TASGraphCoord(s.coordProperty);
        mCQTag = TCQType(s.cqTag);
        mIsHideInd = s.isHideInd;
        mASGraphics[0]->mClearIndGph();
        mASGraphics[0]->mAddIndInGph(ditKline, kCandles);
        // Only indicator entries are restored in the main pane; the candles are added explicitly,
        // so a saved candle entry is not added twice.
        for (const TIndSetting& ind : s.inds[0])
            if (ind.type == ditComm) mASGraphics[0]->mAddIndInGph(ditComm, ind.name);
        for (int i = 1; i < 3; ++i) {
            mASGraphics[size_t(i)]->mClearIndGph();
            for (const TIndSetting& ind : s.inds[size_t(i)])
                mASGraphics[size_t(i)]->mAddIndInGph(TDrawingIndTyp(ind.type), ind.name);
            // A sub-pane is shown only when it was saved visible and got at least one indicator.
            mPaneVisible[size_t(i)] = s.visible[size_t(i)] && mASGraphics[size_t(i)]->mIndCount() > 0;
        }
    }
    const std::optional<TOverlySettings> o = ds->mDocs().mReadOverlySettings();
    if (!o) {
        qWarning("custom.xml has no \"Overly\" element: 配置文件损坏！");
    } else {
        mbOverlying = o->isOverly;
        for (int i = 0; i < 3; ++i) {
            const TOverlySlot& sl = o->maSlots[size_t(i)];
            // An inactive slot, or one whose security is not found, stays empty.
            TCommodity* c = sl.active ? ds->mRegistry().mGetCommByExcAndID(sl.exc, uint32_t(sl.id)) : nullptr;
            mOverlyCommodities[size_t(i)] = c;
            if (c) mASGraphics[0]->mAddOverlyKLine(i);
        }
    }
    // Only the first three slots count; slot 3 holds the market index.
    mOverlyCount = int(std::count_if(mOverlyCommodities.begin(), mOverlyCommodities.begin() + 3,
                                     [](TCommodity* c) { return c != nullptr; }));
    mFloatHeight = readPaneFractions(ds->mPath(QStringLiteral("Config.Ini")));
    updateCQCaption();
}

void TKLineGraphicsFrame::mSaveSettings()
{
    TDataService* ds = DataService();
    if (!ds) return;
    TASSettings s;
    s.klineType = mKLineType;
    s.coordProperty = int(mCoordProperty);
    s.cqTag = int(mCQTag);
    s.isHideInd = mIsHideInd;
    for (int i = 0; i < 3; ++i) {
        s.visible[size_t(i)] = i == 0 || mPaneVisible[size_t(i)];
        const TAnalysisGraphics* p = mASGraphics[size_t(i)].get();
        for (int k = 0; k < TAnalysisGraphics::kSlots; ++k)
            if (const TQxIndDrawer* d = p->mIndDrawer(k))
                if (d->mType() == ditComm || i > 0) s.inds[size_t(i)].append({int(d->mType()), d->mstrName()});
        if (i == 0) s.inds[0].prepend({int(ditKline), kCandles});
    }
    ds->mDocs().mWriteASSettings(s);
    TOverlySettings o;
    o.isOverly = mbOverlying;
    for (int i = 0; i < 3; ++i)
        if (TCommodity* c = mOverlyCommodities[size_t(i)]) o.maSlots[size_t(i)] = {true, c->miExc(), c->mwID()};
    ds->mDocs().mWriteOverlySettings(o);
    const int h = pnlCenter ? pnlCenter->height() : 0;
    std::array<double, 2> f = mFloatHeight;
    for (int i = 1; i < 3; ++i)
        if (mPaneVisible[size_t(i)] && h > 0) f[size_t(i - 1)] = double(mPaneWidgets[size_t(i)]->height()) / h;
    writePaneFractions(ds->mPath(QStringLiteral("Config.Ini")), f);
}
