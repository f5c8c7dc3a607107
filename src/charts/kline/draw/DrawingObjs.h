// The drawing objects of the K-line chart's main pane: lines, levels,
// shapes, Fibonacci and Gann tools, channels, marks and text. Each object is
// anchored to two (bar date, value) points; the values are kept as
// unadjusted prices, so an object stays where it was drawn whatever the
// ex-rights mode (复权) of the view. Every drawing pass turns the anchors
// into pane pixels through the pane (TAnalysisGraphics): the bar whose
// period holds an anchor's date is found by binary search, and its value is
// put into the view's adjusted price space. An object with an anchor outside
// the drawn bars is neither drawn nor picked.
#pragma once

#include "charts/kline/chart/AnalysisGraphics.h"
#include "model/CommodityRecords.h"
#include "model/VelupUtils.h"

#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

// The kind of an object, and the tool chosen in the palette.
enum TDOType : uint8_t {
    tdtSelect = 0, tdtLine = 1, tdtRect = 2, tdtEllip = 3, tdtCycle = 4, tdtText = 5, tdtEraser = 6,
    tdtHorLine = 7, tdtArwUp = 8, tdtArwDn = 9, tdtArc = 10, tdtFiboLn = 11, tdtRange = 12,
    tdtCycleRange = 13, tdtFiboFan = 14, tdtFiboArc = 15, tdtSpeedFan = 16, tdtGan = 17, tdtEqRange = 18,
    tdtFiboRange = 19, tdtRegLine = 20, tdtFiboUp = 21, tdtEndLine = 22, tdtParelLine = 23, tdtStar = 24,
    tdtSXTD = 25, tdtHGTD = 26
};

// The grabbed handle of a selected object: HdlLT is the left anchor, HdlRD
// the right one; the others are kept for the kinds' own shapes.
enum TpHandle : uint8_t { HdlNone, HdlLT, HdlLD, HdlRT, HdlRD, HdlBtm, HdlSide, HdlL, HdlR };

namespace dodraw {

constexpr int kPickTolerance = 5;     // pixels
constexpr int kHandleSize = 6;
constexpr int kCodeChars = 8;         // fixed fields of the file
constexpr int kTextChars = 60;
constexpr int kFontChars = 6;
constexpr int kLevelLines = 20;       // Fibonacci time zones and cycles
constexpr TColor kDefaultColor = 0x0000FFFF;   // yellow

// Whether kind makes an object (mNewDO).
bool isCreatable(int AKind);
// Whether two bar times fall in the same bar of the period: the same minute
// for intraday bars, the same day, ISO week or month for the others.
bool samePeriod(int APeriod, TDateTime ABarTime, TDateTime ADate);
// Index of the bar (bars oldest first) whose period holds ADate; -1 when
// none does. Binary search: an anchor on the current week or month bar
// stays on it while that bar's time moves on.
int barOfDate(const std::vector<TKLineInfo>& ABars, int APeriod, TDateTime ADate);
// Offsets in bars of the Fibonacci time zones (ALines of them) for a unit
// of AUnit bars: (F - 1) × unit for F = 1, 2, 3, 5, 8, ...
std::vector<int> fiboOffsets(int AUnit, int ALines = kLevelLines);
// Offsets of the cycle lines: every multiple of the unit.
std::vector<int> cycleOffsets(int AUnit, int ALines = kLevelLines);
// Least-squares line y = a·x + b over the points (i, AY[i]); a is 0 when the
// points do not spread in x.
void leastSquares(const std::vector<double>& AY, double& A, double& B);
// A string cut to the characters of a fixed field.
QString bounded(const QString& AText, int AChars);

// Turns anchors into pane points and back on one pane: bars, geometry and
// price space from the pane's view data.
class TDOMapper {
public:
    explicit TDOMapper(const TAnalysisGraphics& APane);
    bool valid() const { return FBars && FDrawn > 0; }
    // The pane point of an anchor; false when its date is outside the drawn
    // bars. ABar receives the index into the bars.
    bool toScreen(TDateTime ADate, double ARaw, QPointF& APoint, int* ABar = nullptr) const;
    // The anchor of a pane point: x snapped to the nearest drawn bar.
    bool fromScreen(const QPointF& APoint, TDateTime& ADate, double& ARaw) const;
    // Unadjusted price <-> the view's price space at a bar.
    double adjusted(int ABar, double ARaw) const;
    double raw(int ABar, double AAdjusted) const;
    const TAnalysisGraphics& pane() const { return FPane; }
    QRectF centre() const { return QRectF(FPane.mCenterMainRect); }
    double pitch() const { return FPane.mGetBarSpacing(); }
    int firstBar() const { return FFirst; }
    int drawnBars() const { return FDrawn; }
    const std::vector<TKLineInfo>* bars() const { return FBars; }

private:
    // Adjusted = raw × mul + add at the bar (both 1, 0 without adjustment).
    void factors(int ABar, double& AMul, double& AAdd) const;
    const TAnalysisGraphics& FPane;
    const std::vector<TKLineInfo>* FBars = nullptr;
    const std::vector<TKLineInfo>* FRaw = nullptr;
    int FPeriod = 7;
    int FFirst = 0;
    int FDrawn = 0;
};

}  // namespace dodraw

// What an object draws, in pane pixels; drawing and picking both read it.
struct TDOGeometry {
    struct Label {
        QPointF mAt;           // baseline start
        QString mText;
        int miPixelSize = 11;
    };
    std::vector<QLineF> mLines;
    std::vector<QRectF> mEllipses;
    std::vector<QRectF> mArcs;          // upper half of the ellipse in the rectangle
    std::vector<QRectF> mRects;
    std::vector<QPolygonF> mMarks;      // filled glyphs
    std::vector<Label> mLabels;
    QRectF mTextBox;                    // the text of a text box
    void clear();
};

class TDOWriter;
class TDOReader;

class TDrawingObj {
public:
    explicit TDrawingObj(TDOType AType) : mObjType(AType) {}
    virtual ~TDrawingObj() = default;
    TDrawingObj(const TDrawingObj&) = delete;
    TDrawingObj& operator=(const TDrawingObj&) = delete;

    // --- anchors and attributes (what the file keeps) -------------------------------
    TDateTime mmDateLeft = 0;
    double msVertLeft = 0;     // unadjusted price
    TDateTime mDateRight = 0;
    double msVertRight = 0;
    TDOType mObjType;
    TColor mColor = dodraw::kDefaultColor;
    uint8_t mLineStyle = 0;    // 0 solid, 1 dash, 2 dot
    int mLineWeight = 1;       // 1, 2 or 4

    // --- state of the last drawing pass ---------------------------------------------
    TAnalysisGraphics* mOwner = nullptr;
    double mDisLx = 0, mDisLy = 0, mDisRx = 0, mDisRy = 0;
    bool mbCreatedSucc = false;
    bool mObjOnMove = false;
    bool mFocusAppear = false;
    TpHandle mHdlSlcted = HdlNone;
    QPointF mHitPoint;
    int miBoundRight = 0, miBoundBottom = 0;
    TDOGeometry mGeom;

    // Both anchors at a pane point (creation).
    void mSetObjAttr(const QPointF& APoint);
    void mSetStyle(TColor AColor, uint8_t AStyle, int AWeight);
    void mSetBound(int ARight, int ABottom) { miBoundRight = ARight; miBoundBottom = ABottom; }
    // The right anchor follows the pointer while the object is formed.
    virtual void mSetRightPoint(const QPointF& APoint);
    // Recomputes the pane points and the shape on the owner; false (and
    // mbCreatedSucc false) when an anchor is outside the drawn bars.
    bool mShapeForming();
    // Draws the shape (and the handles when mFocusAppear).
    virtual void mDraw(QPainter& g) const;
    void mDrawFocus(QPainter& g) const;
    // Whether a pane point hits the object; AHit receives the handle.
    virtual bool mPickTest(const QPointF& APoint, TpHandle& AHit) const;
    // Grab for moving or resizing at a pane point: the handle hit, else the
    // body (HdlNone); false when the point misses the object.
    bool mHitTest(const QPointF& APoint);
    // Moves the object by the pointer's travel since mHitTest.
    void mMove(const QPointF& APoint);
    // Moves the grabbed anchor to the pointer.
    void mSize(const QPointF& APoint);
    // False for a degenerate object (nothing to draw, or a width that a
    // kind divides by): it is discarded, never kept or saved.
    virtual bool mVerifyValid() const;
    // Whether only the left anchor counts (marks, level line, text).
    virtual bool mOnePoint() const { return false; }

    virtual void mSave(TDOWriter& W) const;
    virtual bool mLoad(TDOReader& R);

    // Distance of a point to a segment.
    static double mGetDistance(const QPointF& P, const QLineF& L);

protected:
    // Fills mGeom from the pane points.
    virtual void mBuildShape(const dodraw::TDOMapper& M) = 0;
    // A level line across the centre at y with a label (value or percent).
    void mLevelLine(const dodraw::TDOMapper& M, double AY, const QString& ALabel, bool ALabelRight);
    // A vertical line over the centre at x with a label at its foot.
    void mVertLine(const dodraw::TDOMapper& M, double AX, const QString& ALabel);
    QString mValueText(const dodraw::TDOMapper& M, double AY) const;

private:
    QPointF FGrabL, FGrabR;    // pane points at the grab
};

// --- the kinds -------------------------------------------------------------------------

class TArrow : public TDrawingObj {
public:
    explicit TArrow(TDOType AType) : TDrawingObj(AType) {}
    int mEdgeLen = 14;
    bool mOnePoint() const override { return true; }
    void mSave(TDOWriter& W) const override;
    bool mLoad(TDOReader& R) override;
};
class TArwUp : public TArrow {
public:
    TArwUp() : TArrow(tdtArwUp) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TArwDn : public TArrow {
public:
    TArwDn() : TArrow(tdtArwDn) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TStar : public TArrow {
public:
    TStar() : TArrow(tdtStar) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

class THoriLn : public TDrawingObj {
public:
    THoriLn() : TDrawingObj(tdtHorLine) {}
    bool mOnePoint() const override { return true; }
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

// Level lines at fractions of the anchors' height (Golden).
class TFiboRange : public TDrawingObj {
public:
    TFiboRange() : TDrawingObj(tdtFiboRange) {}
protected:
    explicit TFiboRange(TDOType AType) : TDrawingObj(AType) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TFiboUp : public TFiboRange {
public:
    TFiboUp() : TFiboRange(tdtFiboUp) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TEqRange : public TFiboRange {
public:
    TEqRange() : TFiboRange(tdtEqRange) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TParalLineRange : public TFiboRange {
public:
    TParalLineRange() : TFiboRange(tdtParelLine) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

class TLine : public TDrawingObj {
public:
    TLine() : TDrawingObj(tdtLine) {}
    bool mVerifyValid() const override;
protected:
    explicit TLine(TDOType AType) : TDrawingObj(AType) {}
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TEndLine : public TLine {
public:
    TEndLine() : TLine(tdtEndLine) {}
    bool mVerifyValid() const override { return TDrawingObj::mVerifyValid(); }
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
// The regression channel between the anchors' bars (SXTD), and extended to
// the pane's right edge (HGTD).
class TLinearLines : public TLine {
public:
    TLinearLines() : TLine(tdtSXTD) {}
    double ma = 0, mb = 0, mb1 = 0, mb2 = 0;
    int mStartIndex = -1, mBeginIndex = -1, mEndIndex = -1, mBoundIndex = -1;
protected:
    explicit TLinearLines(TDOType AType) : TLine(AType) {}
    void mBuildShape(const dodraw::TDOMapper& M) override;
    virtual bool mExtend() const { return false; }
};
class TExtendLinearLines : public TLinearLines {
public:
    TExtendLinearLines() : TLinearLines(tdtHGTD) {}
protected:
    bool mExtend() const override { return true; }
};
class TFiboArc : public TLine {
public:
    TFiboArc() : TLine(tdtFiboArc) {}
    bool mVerifyValid() const override { return TDrawingObj::mVerifyValid(); }
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TFiboFan : public TLine {
public:
    TFiboFan() : TLine(tdtFiboFan) {}
    bool mVerifyValid() const override { return TDrawingObj::mVerifyValid(); }
protected:
    explicit TFiboFan(TDOType AType) : TLine(AType) {}
    void mBuildShape(const dodraw::TDOMapper& M) override;
    virtual std::vector<double> mFractions() const { return {0.382, 0.5, 0.618}; }
};
class TSpeedFan : public TFiboFan {
public:
    TSpeedFan() : TFiboFan(tdtSpeedFan) {}
protected:
    std::vector<double> mFractions() const override { return {1.0 / 3, 2.0 / 3}; }
};
class TGan : public TFiboFan {
public:
    TGan() : TFiboFan(tdtGan) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

class TRectangle : public TDrawingObj {
public:
    TRectangle() : TDrawingObj(tdtRect) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TEllip : public TDrawingObj {
public:
    TEllip() : TDrawingObj(tdtEllip) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TArc : public TDrawingObj {
public:
    TArc() : TDrawingObj(tdtArc) {}
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

// Vertical lines at the two anchors (Range) and the time zones built on them.
class TParallelVerLn : public TDrawingObj {
public:
    explicit TParallelVerLn(TDOType AType) : TDrawingObj(AType) {}
    bool mVerifyValid() const override;
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TRange : public TParallelVerLn {
public:
    TRange() : TParallelVerLn(tdtRange) {}
};
class TFiboLn : public TParallelVerLn {
public:
    TFiboLn() : TParallelVerLn(tdtFiboLn) {}
    int mLineNum = dodraw::kLevelLines;
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};
class TCycleRange : public TParallelVerLn {
public:
    TCycleRange() : TParallelVerLn(tdtCycleRange) {}
    int mLineNum = dodraw::kLevelLines;
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

class TTextBox : public TDrawingObj {
public:
    TTextBox() : TDrawingObj(tdtText) { mFont.setFamily(QStringLiteral("Arial")); mFont.setPixelSize(12); }
    QString mText;             // at most 60 characters
    QFont mFont;               // family of at most 6 characters
    uint8_t mbyCharset = 1;
    int miBmpHeight = 0, miBmpWidth = 0;
    // Text, family and size as the dialog gives them (bounded to the file's
    // fields); the box is measured again.
    void mSetText(const QString& AText, const QString& AFamily, int ASize);
    bool mOnePoint() const override { return true; }
    bool mVerifyValid() const override { return !mText.isEmpty(); }
    void mDraw(QPainter& g) const override;
    void mSave(TDOWriter& W) const override;
    bool mLoad(TDOReader& R) override;
protected:
    void mBuildShape(const dodraw::TDOMapper& M) override;
};

// An object of a kind; nullptr for the kinds that make none.
std::unique_ptr<TDrawingObj> mNewDO(int AKind);
