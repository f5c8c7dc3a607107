// One pane of the K-line analysis chart: the main pane (title, price scale,
// info-mine strip, candles, ex-rights strip) or an assistant pane (scale,
// title, indicator area). The pane draws into its own off-screen image
// through eight layers; the hosting view owns the bars and the horizontal
// geometry (TASViewData) and blits mBitmap.
//
// Coordinates: every x and y handed to or returned from a pane is in pane
// pixels (0, 0 = top left of the pane). Bar indexes called "relative" count
// from the view's first drawn bar.
#pragma once

#include "charts/kline/chart/ASGeometry.h"
#include "charts/kline/indicators/Indicator.h"
#include "charts/kline/indicators/ZBInterface.h"
#include "charts/trend/QxBaseGraphic.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TAnalysisGraphics;
class TCommodity;

// Vertical scale of the main pane: 普通坐标, 百分比坐标, 对数坐标.
enum TASGraphCoord : uint8_t { cordEqual, cordPercent, cordSemi };

namespace kchart {
constexpr uint32_t kUpColor = 0xFFFF5555;     // rising candle, positive values
constexpr uint32_t kDownColor = 0xFF00FFFF;   // falling candle
constexpr uint32_t kGridColor = 0xFF262626;
constexpr uint32_t kBorderColor = 0xFF414141;
constexpr uint32_t kMineColor = 0xFFC0C0C0;
// Outline colours of the three overlay candle series.
constexpr std::array<uint32_t, 4> kOverlyColors = {0xFFFFE4B5, 0xFF87CEEB, 0xFFADFF2F, 0xFFFFFFFF};
constexpr int kScaleWidth = 68;               // price scale strip
constexpr int kTitleHeight = 18;
// An indicator value as titles and scales show it ("1.23", "4567", "12.34万").
QString valueText(double v);
}  // namespace kchart

// A drawn info-mine marker: its rectangle (pane pixels) and the mine it
// stands for: an index into the security's mHistoryMines, or -1 for the
// current day's mines (mCurrentMines).
struct TMinePoint {
    QRect mRect;
    int miMineIndex = -1;
    int miBarIndex = -1;          // bar index into the view's bars
    int miCount = 0;              // mines on that day
};

// A drawn ex-rights tag: its rectangle and the power record it shows.
struct TPowerPoint {
    QRect mRect;
    TPower mPower;
    int miPowerIndex = -1;        // index into the security's power records
    int miBarIndex = -1;
};

// A piece of a title line: a text in a colour (ARGB).
struct TASTitlePiece {
    QString mText;
    uint32_t mColor = 0xFFC0C0C0;
    int miMinWidth = 0;           // box of at least this width, text centred
};

// ---------------------------------------------------------------------------
// Drawers: what a pane draws in its centre. Slot 0 of the main pane holds the
// candles (ditKline); indicator drawers (ditComm) draw the engine's lines.
class TQxIndDrawer {
public:
    TQxIndDrawer(TDrawingIndTyp AType, const QString& AName) : FType(AType), FName(AName) {}
    virtual ~TQxIndDrawer() = default;
    TQxIndDrawer(const TQxIndDrawer&) = delete;
    TQxIndDrawer& operator=(const TQxIndDrawer&) = delete;

    TDrawingIndTyp mType() const { return FType; }
    const QString& mstrName() const { return FName; }

    // Values for the pane's bars (indicators only).
    virtual void mCalcIndVal(const TAnalysisGraphics&) {}
    // Extremes over the drawn bars; false when there is nothing to range.
    virtual bool mCalcRange(const TAnalysisGraphics& APane, double& AMax, double& AMin) const = 0;
    virtual void mDraw(QPainter& g, const TAnalysisGraphics& APane) const = 0;
    // Title pieces at bar ABar (index into the view's bars).
    virtual void mTitle(const TAnalysisGraphics& APane, int ABar, std::vector<TASTitlePiece>& AOut) const = 0;

    // Pane y of a value: on the drawer's own range when it has one (a pane
    // without candles scales each drawer by itself), else on the pane's.
    double mY(const TAnalysisGraphics& APane, double AValue) const;
    // Whether the drawer's lines or bars pass within ATolerance pixels of a
    // pane point at relative bar ARel.
    virtual bool mHitTest(const TAnalysisGraphics& APane, int ARel, double AY, double ATolerance) const = 0;

    bool mbSelected = false;
    bool mbOwnRange = false;
    double msRangeMax = 0, msRangeMin = 0, msRangeScale = 1;

private:
    TDrawingIndTyp FType;
    QString FName;
};

// Candles of the view's bars (AOverlySlot -1) or of an overlay security
// (slot 0..3, bars matched to the main bars by time).
class TQxKLineDrawer : public TQxIndDrawer {
public:
    explicit TQxKLineDrawer(int AOverlySlot = -1);
    int mOverlySlot() const { return FSlot; }
    // Overlay prices are divided by this factor (percent coordinates).
    double msScaleFactor = 1.0;

    bool mCalcRange(const TAnalysisGraphics& APane, double& AMax, double& AMin) const override;
    void mDraw(QPainter& g, const TAnalysisGraphics& APane) const override;
    void mTitle(const TAnalysisGraphics& APane, int ABar, std::vector<TASTitlePiece>& AOut) const override;
    bool mHitTest(const TAnalysisGraphics& APane, int ARel, double AY, double ATolerance) const override;

    // Colour of bar i of bars given the previous bar's colour: up when the
    // close is above the open, down below; a doji follows the previous close
    // and else keeps the previous colour.
    static uint32_t mBarColor(const std::vector<TKLineInfo>& bars, int i, uint32_t prevColor);
    // Every n-th close of a selected series is marked; never 0.
    static int mMarkStep(double barWidth);

    // Bars of this series (main or overlay) and, for each drawn bar of the
    // view, the index of the matching bar of this series (-1 none).
    const std::vector<TKLineInfo>* mBars(const TAnalysisGraphics& APane) const;
    void mMatchBars(const TAnalysisGraphics& APane, std::vector<int>& AOut) const;
    // The first drawn close of this series (0 when none).
    double mFirstClose(const TAnalysisGraphics& APane) const;

private:
    int FSlot;
};

// The output lines of one indicator of the catalogue.
class TQxCommIndDrawer : public TQxIndDrawer {
public:
    explicit TQxCommIndDrawer(const QString& AName);
    void mCalcIndVal(const TAnalysisGraphics& APane) override;
    bool mCalcRange(const TAnalysisGraphics& APane, double& AMax, double& AMin) const override;
    void mDraw(QPainter& g, const TAnalysisGraphics& APane) const override;
    void mTitle(const TAnalysisGraphics& APane, int ABar, std::vector<TASTitlePiece>& AOut) const override;
    bool mHitTest(const TAnalysisGraphics& APane, int ARel, double AY, double ATolerance) const override;

    const TIndicator* mIndicator() const { return FInd; }
    const TIndResult& mResult() const { return FResult; }
    TValidState mState() const { return FState; }
    // Replaces the computed lines (for hosts that compute elsewhere).
    void mSetResult(const TIndicator* AInd, TIndResult AResult);

private:
    const TIndicator* FInd = nullptr;
    TIndResult FResult;
    TValidState FState = indNoIndError;
    mutable std::vector<double> FScratch;
};

// ---------------------------------------------------------------------------
// Layers.
class TQxASBaseGraphic : public TQxBaseGraphic {
public:
    virtual void AssignAnalysisGph(TAnalysisGraphics* Value) { FAnalysisGph = Value; }
    TAnalysisGraphics* AnalysisGph() const { return FAnalysisGph; }
    virtual void DoUpdate() {}

protected:
    TAnalysisGraphics* FAnalysisGph = nullptr;
};

class TQxMainASTitleGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxAssASTitleGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxMainASPriceGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxAssASPriceGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxMainASCenterGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxAssASCenterGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxMainMineGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };
class TQxMainCQTagGraphic : public TQxASBaseGraphic { protected: void DoDraw() override; };

// ---------------------------------------------------------------------------
class TAnalysisGraphics {
public:
    static constexpr int kSlots = 4;
    static constexpr int kOverlySlots = 3;

    // AMain: the main pane (line count 3) or an assistant pane (1).
    explicit TAnalysisGraphics(bool AMain = true);
    ~TAnalysisGraphics();
    TAnalysisGraphics(const TAnalysisGraphics&) = delete;
    TAnalysisGraphics& operator=(const TAnalysisGraphics&) = delete;

    // Resizes the image (black) and recomputes the rectangles.
    void SetSize(int AWidth, int AHeight);
    int Width() const { return mBitmap.width(); }
    int Height() const { return mBitmap.height(); }

    void AssignCommodity(TCommodity* Value);
    TCommodity* Commodity() const { return FCommodity; }
    // The view's bars and geometry (not owned; must outlive the pane's use).
    void mSetViewData(const TASViewData* AView) { FView = AView; }
    const TASViewData* mViewData() const { return FView; }
    // The indicator engine used by this pane; when none is set the one given
    // to mSetSharedIndEngine is used.
    void mSetIndEngine(TZBInterface* AEngine) { FEngine = AEngine; }
    static void mSetSharedIndEngine(TZBInterface* AEngine);
    TZBInterface* mIndEngine() const;

    // --- drawers -------------------------------------------------------------
    // Fills the first free slot; false (nothing added) when all four are used.
    bool mAddIndInGph(TDrawingIndTyp AType, const QString& AName);
    // Frees all slots and puts one drawer in slot 0.
    void mChangeIndGph(TDrawingIndTyp AType, const QString& AName);
    void mClearIndGph();
    // Removes the indicator drawer named AName (candles stay); false if absent.
    bool mRmvInd(const QString& AName);
    bool mRmvIndBySelected();
    bool mRmvOverlyBySelected();
    // Selects the drawer (candles, indicator or overlay) under a pane point
    // and unselects the others; nullptr (all unselected) when none is there.
    TQxIndDrawer* mSelectAt(const QPointF& APoint);
    TQxIndDrawer* mIndDrawer(int ASlot) const;
    int mIndCount() const;
    bool mHasInd(const QString& AName) const;
    QStringList mIndNames(TDrawingIndTyp AType = ditComm) const;
    TQxKLineDrawer* mKLineDrawer() const;     // the pane's candle drawer, if any

    // Overlay candle drawers for the view's overlay slots 0..2.
    bool mAddOverlyKLine(int AIndex);
    void mDelOverlyKLine(int AIndex);
    void mDelAllOverlyKLine();
    TQxKLineDrawer* mOverlyDrawer(int AIndex) const;
    int mOverlyCount() const;

    // --- computing and drawing -------------------------------------------------
    void mCalcAllIndVal();
    void mCalcAllRects();
    void mCalcBeforeDraw();                 // indicator values, then the scale
    // Range, scale and ticks over the drawn bars (cheap: always taken afresh).
    void mScaleBeforeDraw();
    void mDraw();
    // Redraws only the title strip (crosshair moves).
    void mDrawTitle();
    void Paint(QPainter& ATarget) const;

    // --- conversions -------------------------------------------------------------
    double mGetBarSpacing() const;          // pitch of the drawn bars
    double mGetBarWidth() const;            // drawn body width
    double mIdx2X(int ARel) const;          // centre x of a relative bar
    // Relative bar whose pitch cell holds x; -1 outside the drawn bars.
    int mX2Idx(double AX) const;
    // Relative bar nearest to the point, clamped to the drawn bars; -1 none.
    int mXY2Nearest(const QPointF& APoint) const;
    double mY2Val(double AY) const;          // value at pane y
    double mVal2Y(double AValue) const;      // pane y of a value
    // Logical (relative bar, may be fractional; value) <-> pane point.
    QPointF mLPtoDP(double ARel, double AValue) const
    {
        return {mIdx2X(0) + ARel * mGetBarSpacing(), mVal2Y(AValue)};
    }
    QPointF mDPtoLP(const QPointF& APoint) const
    {
        return {(APoint.x() - mIdx2X(0)) / mGetBarSpacing(), mY2Val(APoint.y())};
    }
    double mBoundX() const;                 // x of the last drawn bar

    // --- dashed selection block (relative bars, inclusive) -----------------------
    void mDrawDashBlock(int ABegin, int AEnd);
    void mReDrawDashBlock();
    void mClearDashBlock();
    bool mHasDashBlock() const { return FDashBegin >= 0; }

    // --- title buttons -----------------------------------------------------------
    // Handles a click at a pane point: the close image fires OnClose, the
    // question image OnQuestion with the help page path. True when handled.
    bool mClickTitle(const QPoint& APoint);
    // "/Web/" + name + ".htm" of the pane's first indicator, on mstrHelpServer.
    QString mHelpUrl() const;

    // --- state (public as the view reads and sets it) -----------------------------
    QImage mBitmap;
    TFrameStyle mOwerFrameStyle = fsNormal;
    bool FMouseMove = false, FLeftMouseDown = false, FRightMouseDown = false;
    bool FDrawMouseMove = false, FDrawLeftMouseDown = false, FDrawRightMouseDown = false;
    bool FNeedDrawDashBlock = false, FDoMouseUpEvent = false;
    QPoint FMouseClickBeginPoint, FMouseClickEndPoint;

    QRect mTopTitleRect, mLeftScaleRect, mCenterMainRect, mMainMineInfoRect, mMainCQTagInfoRect;
    QRect mCloseButton, mQuestionButtion;   // rectangles of the title images
    TASGraphCoord mCoordProperty = cordEqual;
    bool mbMain = true;
    bool mbThumbnail = false;
    int miHorMainASLineCount = 3;
    int miHorAssAsLineCount = 1;
    double msInteverHeight = 0;             // grid step
    QString mstrHelpServer;                 // base address of the help pages

    // Vertical range and scale.
    double msMax = 0, msMin = 0;            // range of the pane
    double msFirst = 0;                     // close of the first drawn bar
    int miMaxBar = -1, miMinBar = -1;       // relative bars of the extremes
    double msScale = 1;
    double msLogMax = 0, msLogMin = 0;      // cordSemi bounds (log2)
    bool mbLogScale = false;                // cordSemi actually in effect
    std::vector<double> maTicks;            // axis tick values, top to bottom
    std::vector<double> maTickY;            // their pane y

    std::vector<TMinePoint> mMinePoints;
    std::vector<TPowerPoint> maDrawedCQInfo;
    std::array<std::unique_ptr<TQxIndDrawer>, kSlots> maIndicator;
    std::array<std::unique_ptr<TQxKLineDrawer>, kOverlySlots> maOverlyKLineDrawer;

    std::function<void(TAnalysisGraphics*)> mOnClose;
    std::function<void(TAnalysisGraphics*, const QString& AUrl)> mOnQuestion;
    // "飞龙在天": asked for the market index full code; the view puts it in
    // its fourth overlay slot (raising its overlay event when it changed).
    std::function<void(const QString& AFullCode)> mOnMarketIndex;
    // Draws the user's drawing objects over the centre (clipped to it) as
    // the last step of mDraw.
    std::function<void(QPainter&)> mOnDrawObjects;

    std::unique_ptr<TQxMainASPriceGraphic> mMainASPriceGph;
    std::unique_ptr<TQxMainASTitleGraphic> mMainASTitleGph;
    std::unique_ptr<TQxMainASCenterGraphic> mMainASCenterGph;
    std::unique_ptr<TQxMainMineGraphic> mMainMineGph;
    std::unique_ptr<TQxMainCQTagGraphic> mMainCQTagGph;
    std::unique_ptr<TQxAssASPriceGraphic> mAssASPriceGph;
    std::unique_ptr<TQxAssASTitleGraphic> mAssASTitleGph;
    std::unique_ptr<TQxAssASCenterGraphic> mAssASCenterGph;

    // --- helpers shared by the layers and drawers --------------------------------
    const std::vector<TKLineInfo>* mBars() const { return FView ? FView->mBars : nullptr; }
    const TASBarGeometry* mGeometry() const { return FView ? FView->mGeometry : nullptr; }
    int mFirstBar() const;                  // index into the bars of relative bar 0
    int mDrawnCount() const;                // drawn bars that exist in the bars
    int mShownBar() const;                  // crosshair bar, else last drawn (index), -1
    int mPeriod() const { return FView ? FView->miPeriod : 7; }
    int mPrec() const;                      // decimals of the security's prices
    int mLineCount() const { return mbMain ? miHorMainASLineCount : miHorAssAsLineCount; }
    // Title pieces of all drawers and overlays at the shown bar.
    std::vector<TASTitlePiece> mTitlePieces() const;
    const QFont& mFont(int pt, bool bold = false) const;
    // "SH000001", "SZ399001" or "HKHSI" for the security's exchange prefix.
    static QString mMarketIndexCode(const QString& AFullCode);

private:
    void mLayer(TQxASBaseGraphic* ALayer, const QRect& ARect, QPainter* g);
    void mCalcTicks(bool ACandles);
    void mDrawDashBlockOn(QPainter& g) const;

    TCommodity* FCommodity = nullptr;
    const TASViewData* FView = nullptr;
    TZBInterface* FEngine = nullptr;
    int FDashBegin = -1, FDashEnd = -1;
    struct FontKey {
        int pt;
        bool bold;
    };
    mutable std::deque<std::pair<FontKey, QFont>> FFonts;
};
