// The intraday trend chart: the geometry, the vertical range and the seven
// drawing layers that paint one security's minutes (1 to 8 days) into an
// off-screen image. The hosting view sets the size, the frame style, the
// day count, the coordinate mode, the overlays and the auction switch and
// shows mBitmap.
#pragma once

#include "charts/trend/QxBaseGraphic.h"
#include "charts/trend/TrendMinutes.h"
#include "model/CommodityRecords.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TCommodity;
class TTrendGraphics;

// Vertical scale of the price area.
enum TZSGraphCoord : uint8_t { cordPrice, cordOcc, cordLimit };

// Base of the trend layers.
class TQxTrendBaseGraphic : public TQxBaseGraphic {
public:
    virtual void AssignTrendGph(TTrendGraphics* Value);
    TTrendGraphics* TrendGph() const { return FTrendGph; }

protected:
    virtual void DoUpdate() {}
    TTrendGraphics* FTrendGph = nullptr;
};

class TQxTitleGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxPriceGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxRatioGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxTrendGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxVolTitleGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxVolGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };
class TQxTimeGraphic : public TQxTrendBaseGraphic { protected: void DoDraw() override; };

class TTrendGraphics {
public:
    TTrendGraphics();
    ~TTrendGraphics();
    TTrendGraphics(const TTrendGraphics&) = delete;
    TTrendGraphics& operator=(const TTrendGraphics&) = delete;

    // Resizes the image (black) and recomputes the layout.
    void SetSize(int AWidth, int AHeight);
    int Width() const { return mBitmap.width(); }
    int Height() const { return mBitmap.height(); }

    void AssignCommodity(TCommodity* Value);
    TCommodity* Commodity() const { return FCommodity; }

    // Layout; true when the number of grid lines changed.
    bool mCalcAllRects();
    void mCalcXOffset();
    void mCalcBeforeDraw();
    void mCalcAllTimePoint();
    void mDraw();
    // Redraws what a new quote changes: trend, volume, both title strips and
    // the axes. When nothing but the minutes at the end changed since the
    // last drawing, only the columns from the last changed minute on are
    // redrawn, giving the same pixels as a full drawing.
    void mDrawDynUpdate();
    // Image area the last mDraw / mDrawDynUpdate changed.
    QRect mLastDrawnRect() const { return FLastDrawn; }
    // The next mDrawDynUpdate redraws its layers whole (after the image was
    // changed from outside).
    void mInvalidateDrawn() { FDrawnValid = false; }
    bool mLastUpdateWasPartial() const { return FLastPartial; }
    void mDrawTopTitleRect(QPainter* AGraphics = nullptr);
    void mDrawBottomTimeRect(QPainter* AGraphics = nullptr);
    void mDrawLeftPriceRect(QPainter* AGraphics = nullptr);
    void mDrawRightRatioRect(QPainter* AGraphics = nullptr);
    void mDrawCenterTrend(QPainter* AGraphics = nullptr);
    void mDrawCenterTitleRect(QPainter* AGraphics = nullptr);
    void mDrawCenterVolRect(QPainter* AGraphics = nullptr);
    // Copies the image onto a surface at (0, 0).
    void Paint(QPainter& ATarget) const;

    // --- conversions ----------------------------------------------------------
    // Offset above the middle line (pixels, up positive) of a price of ACmdt.
    double mCalcPriceHeight(const TCommodity* ACmdt, double APrice) const;
    double mCalcVolHeight(double AVol, double AHeight) const;
    double mCalcCCVolHeight(double ACCVol, double AHeight) const;
    double mGetPriceFromHeiht(double AHeight) const;     // height above the middle
    double mGetPriceFromHeight2(double AHeight) const;   // volume at a height of the volume area
    double mGetRatioFromHeiht(double AHeight) const;
    // Offset of the price of minute AIndex, clamped to half the trend height.
    double mGetPriceHeightOffset(int AIndex) const;
    // Middle line of the trend area (image y).
    double mMiddleY() const;
    // Image x of a minute point of the shown days (0 = open of the first
    // shown day slot).
    double mXOfPoint(int APoint) const;

    // Hit tests, cursor relative to the trend rect.
    bool InPriceLine(const QPointF& APos) const;
    bool InAvgPriceLine(const QPointF& APos) const;
    bool InVolume(const QPointF& APos) const;
    QPointF GetAvgPricePointValue(int Index) const;
    void SetAvgPricePointValue(int Index, const QPointF& AValue);

    // Up to three overlay securities and whether they are shown.
    static constexpr std::array<uint32_t, 3> kOverlayColors = {0xFFFFE4B5, 0xFF87CEEB, 0xFFADFF2F};

    // --- state (set by the hosting view) -----------------------------------------
    QImage mBitmap;
    TCommodity* FCommodity = nullptr;
    int miMinIndex = -1;
    TFrameStyle mOwerFrameStyle = fsNormal;
    uint8_t miDaysCount = 1;
    bool mbOverlying = false;
    std::array<TCommodity*, 3> mOverlyCommodities{};
    TTimeFrag mTimeFrag{915, 925};       // the host's auction fragment
    bool mbShowAuction = false;          // the host's CanShowAuction
    bool mbCrossVisible = false;         // the host shows the crosshair minute
    // Font faces: the labels' face and the face for numbers.
    QString mstrFontFace = QStringLiteral("Noto Sans CJK SC");
    QString mstrNumFontFace = QStringLiteral("DejaVu Sans");

    QRect mTopTitleRect, mBottomTimeRect, mLeftPriceRect, mRightRatioRect, mCenterMainRect,
          mCenterTrendRect, mCenterTitleRect, mCenterVolRect;
    bool mbTitleVisible = true, mbPriceVisible = true, mbRatioVisible = true, mbTimeVisible = true,
         mbVolVisible = true, mbTideTagVisble = true, mbAuction = false;
    TZSGraphCoord mCoordProperty = cordPrice;

    std::unique_ptr<TQxTrendGraphic> mTrendGraphic;
    std::unique_ptr<TQxTitleGraphic> mTitleGraphic;
    std::unique_ptr<TQxVolGraphic> mVolGraphic;
    std::unique_ptr<TQxVolTitleGraphic> mVolTitleGraphic;
    std::unique_ptr<TQxTimeGraphic> mTimeGraphic;
    std::unique_ptr<TQxRatioGraphic> mRatioGraphic;
    std::unique_ptr<TQxPriceGraphic> mPriceGraphic;

    // Screen points of the last drawn lines, relative to the trend rect;
    // sized by the data, never a fixed capacity.
    std::vector<QPointF> FAvgPricePoint;
    std::vector<QPointF> FPricePoint;
    int FPointCount = 0;

    std::function<void()> FOnClick;
    double msHighPrice = 0, msLowPrice = 0;
    uint32_t mcMaxVol = 10, mcMaxCCVol = 0, mcMinCCVol = 0;
    double msScale = 0.1, msUnit = 0.1, msYesClose = 10.0, msMiddlePrice = 0;
    uint16_t mwVolUnit = 0;
    uint8_t mCommType = 0;
    double msTrendInteverHeight = 0, msTrendInteverHeight2 = 0, msVolInteverHeight = 0;
    int miHorTrendLineCount = 11, miHorVolLineCount = 1;
    double msMinWidth = 1.0;
    int miTotalMins = 240, miAuctionMins = 0;
    int mCS = 30;
    const TTradeTime* mpTradeTime = nullptr;
    bool mbThumbnail = false;
    std::vector<TTimeMark> mTimeMarks;

    // While a partial update runs: the first minute point whose segments are
    // redrawn and the image columns being redrawn (the layers paint only
    // there). -1 and empty otherwise.
    int miDrawFrom = -1;
    QRect mDrawClip;

    // --- helpers shared by the layers -------------------------------------------
    int mHalf() const { return (miHorTrendLineCount + 1) / 2; }
    double mBase() const { return mCoordProperty == cordOcc ? msMiddlePrice : msYesClose; }
    // First minute point of the shown days in MinAry, and the point the x
    // axis starts from (the first of the last miDaysCount day slots).
    int mStartPoint() const;
    int mOriginPoint() const;
    // Minute points held (bounded by the array).
    int mMinuteCount() const;
    bool mIsMainIndex() const;
    bool mShowsAuction() const { return mbShowAuction && miDaysCount == 1; }
    // Fonts are made once per face, size and weight.
    const QFont& mTextFont(int pt) const;
    const QFont& mNumFont(int pt, bool bold = true) const;

private:
    struct FontKey {
        QString face;
        int pt;
        bool bold;
    };
    mutable std::deque<std::pair<FontKey, QFont>> FFonts;   // stable references
    // What the last drawing of the moving layers depended on, besides the
    // minutes at the end of each series.
    struct TDrawnState {
        QSize size;
        QRect trend, vol, title, volTitle;
        const TCommodity* comm = nullptr;
        std::array<const TCommodity*, 3> overlays{};
        std::array<float, 3> overlayScales{};
        double unit = 0, scale = 0, yesClose = 0, middle = 0, minWidth = 0, trendStep = 0, volStep = 0;
        uint32_t maxVol = 0, maxCC = 0, minCC = 0;
        int lines = 0, volLines = 0, start = 0, origin = 0, timeCount = 0, marks = 0, totalMins = 0;
        uint8_t days = 0;
        bool auction = false, overlying = false, ransom = false, mainIndex = false;
        TZSGraphCoord coord = cordPrice;
        TFrameStyle style = fsNormal;
        bool operator==(const TDrawnState&) const = default;
    };
    TDrawnState mCurrentState() const;
    // Minute points drawn of each series: the main security, then the overlays.
    std::array<int, 4> mSeriesCounts() const;
    bool mDrawPartial();
    // The quote values the title strip shows (empty when it shows minutes).
    std::vector<double> mTitleKey() const;
    std::vector<double> FTitleKey;
    void mRememberDrawn();
    bool FDrawnValid = false;
    TDrawnState FDrawn;
    std::array<int, 4> FDrawnCounts{};
    std::array<TMinInfo, 4> FDrawnLast{};
    QRect FLastDrawn;
    bool FLastPartial = false;
    const QFont& mFont(const QString& face, int pt, bool bold) const;
    void mInitialize();
    void mDrawLayer(TQxTrendBaseGraphic* ALayer, const QRect& ARect, QPainter* AGraphics);
    void mCalcRange();
};
