/*
 * Defines the drawing objects of a K-line pane and the helpers they share. Each object stores two
 * anchors as a bar date plus an unadjusted price. TDOMapper turns an anchor into pane pixels
 * through the bar holding that date and the bar's adjustment factors, and turns a pane point back
 * into an anchor. mShapeForming recomputes the display anchors (mDis*) and then calls the kind's
 * mBuildShape, which fills mGeom; mDraw and mPickTest read only mGeom and the display anchors.
 * Edits (mSetObjAttr, mSetRightPoint, mMove, mSize) map pointer points back into anchors and
 * reshape; mMove and mSize rely on the handle and grab points recorded by mHitTest.
 */
#include "charts/kline/draw/DrawingObjs.h"

#include "charts/kline/draw/DOFileIO.h"
#include "model/KLinePeriod.h"
#include "model/VelupUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QHash>
#include <QPen>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dodraw {

// Accepts exactly the kinds that mNewDO has a case for, so the two lists must be kept in step.
bool isCreatable(int AKind)
{
    switch (AKind) {
    case tdtLine: case tdtRect: case tdtEllip: case tdtText: case tdtHorLine: case tdtArwUp: case tdtArwDn:
    case tdtArc: case tdtFiboLn: case tdtRange: case tdtCycleRange: case tdtFiboFan: case tdtFiboArc:
    case tdtSpeedFan: case tdtGan: case tdtEqRange: case tdtFiboRange: case tdtFiboUp: case tdtEndLine:
    case tdtParelLine: case tdtStar: case tdtSXTD: case tdtHGTD:
        return true;
    default:
        return false;
    }
}

// Intraday bars match within half a minute, since a TDateTime is counted in days and 0.5/1440 is
// 30 seconds. Weekly bars match on equal week number and week year, monthly bars on equal year and
// month, and all other periods on the same calendar day.
bool samePeriod(int APeriod, TDateTime ABarTime, TDateTime ADate)
{
    if (kline::isIntradayPeriod(APeriod)) return std::abs(ABarTime - ADate) < 0.5 / 1440.0;
    const QDate a = dateOfDaySerial(ABarTime), b = dateOfDaySerial(ADate);
    if (APeriod == kline::kPeriodWeek) {
        int ya = 0, yb = 0;
        const int wa = a.weekNumber(&ya), wb = b.weekNumber(&yb);
        return wa == wb && ya == yb;
    }
    if (APeriod == kline::kPeriodMonth) return a.year() == b.year() && a.month() == b.month();
    return a == b;
}

// Requires bars sorted by mTime and returns -1 when none matches. Example: daily bars stamped Mon,
// Tue and Wed at the start of each day, with an anchor on Tue at noon. lower_bound lands on Wed,
// which is a different day, and the bar before it, Tue, matches.
int barOfDate(const std::vector<TKLineInfo>& ABars, int APeriod, TDateTime ADate)
{
    if (ABars.empty()) return -1;
    // The first bar not before the anchor (less half a minute), then the one
    // before it: one of the two holds the anchor's period when any does.
    const TDateTime key = ADate - 0.5 / 1440.0;
    const auto it = std::lower_bound(ABars.begin(), ABars.end(), key,
                                     [](const TKLineInfo& b, TDateTime t) { return b.mTime < t; });
    const int k = int(it - ABars.begin());
    for (int i : {k, k - 1})
        if (i >= 0 && i < int(ABars.size()) && samePeriod(APeriod, ABars[size_t(i)].mTime, ADate)) return i;
    return -1;
}

// Offsets are (Fibonacci term − 1) × unit. With unit 3 and 4 lines the terms are 1, 2, 3, 5,
// giving offsets 0, 3, 6 and 12. Each offset is capped at 2^30 so it fits an int.
std::vector<int> fiboOffsets(int AUnit, int ALines)
{
    std::vector<int> out;
    long long f1 = 1, f2 = 2;   // 1, 2, 3, 5, 8, ...
    for (int i = 0; i < ALines; ++i) {
        out.push_back(int(std::min<long long>((f1 - 1) * AUnit, 1 << 30)));
        const long long n = f1 + f2;
        f1 = f2;
        f2 = n;
    }
    return out;
}

// Evenly spaced offsets starting at zero; unit 5 with 3 lines gives 0, 5, 10.
std::vector<int> cycleOffsets(int AUnit, int ALines)
{
    std::vector<int> out;
    for (int i = 0; i < ALines; ++i) out.push_back(i * AUnit);
    return out;
}

// Fits y = A·x + B with x taken as the index 0..n−1. Example {1,3,5}: mx=1, my=3, den=5−3=2,
// sxy−n·mx·my=13−9=4, so A=2 and B=1. A single point gives A=0 and B=y, and an empty input gives 0
// and 0.
void leastSquares(const std::vector<double>& AY, double& A, double& B)
{
    const double n = double(AY.size());
    A = B = 0;
    if (AY.empty()) return;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (size_t i = 0; i < AY.size(); ++i) {
        const double x = double(i);
        sx += x;
        sy += AY[i];
        sxy += x * AY[i];
        sxx += x * x;
    }
    const double mx = sx / n, my = sy / n;
    const double den = sxx - n * mx * mx;
    A = std::abs(den) > 1e-12 ? (sxy - n * mx * my) / den : 0.0;
    B = my - A * mx;
}

// Truncates text to the fixed character width of a file field.
QString bounded(const QString& AText, int AChars) { return AText.left(AChars); }

// --- mapper --------------------------------------------------------------------------

TDOMapper::TDOMapper(const TAnalysisGraphics& APane) : FPane(APane)
{
    // Without view data the constructor returns early and leaves the members as they were
    // initialised. The first and drawn bar counts are captured here, so a mapper reflects the pane
    // only at the moment it was built.
    const TASViewData* v = APane.mViewData();
    if (!v) return;
    FBars = v->mBars;
    // Raw bars are used only when their count matches the adjusted bars, so that index i names the
    // same bar in both series.
    FRaw = v->mRawBars && FBars && v->mRawBars->size() == FBars->size() ? v->mRawBars : nullptr;
    FPeriod = v->miPeriod;
    FFirst = APane.mFirstBar();
    FDrawn = APane.mDrawnCount();
}

// Derives adjusted = raw·mul + add for one bar. Example: raw high/low 10/8 and adjusted 5/4 give
// mul = 1/2 = 0.5 and add = 5 − 0.5·10 = 0. When high equals low, the close ratio is used with add
// 0. Missing raw bars, an out-of-range bar, or a non-finite or near-zero mul all fall back to the
// identity.
void TDOMapper::factors(int ABar, double& AMul, double& AAdd) const
{
    AMul = 1;
    AAdd = 0;
    if (!FRaw || ABar < 0 || ABar >= int(FRaw->size())) return;
    const TKLineInfo& r = (*FRaw)[size_t(ABar)];
    const TKLineInfo& a = (*FBars)[size_t(ABar)];
    // Adjustment is affine per bar: two distinct prices give both factors.
    if (std::abs(double(r.msHigh) - r.msLow) > 1e-6) {
        AMul = (double(a.msHigh) - a.msLow) / (double(r.msHigh) - r.msLow);
        AAdd = a.msHigh - AMul * r.msHigh;
    } else if (std::abs(r.msClose) > 1e-9) {
        AMul = double(a.msClose) / r.msClose;
    }
    if (!std::isfinite(AMul) || std::abs(AMul) < 1e-9 || !std::isfinite(AAdd)) {
        AMul = 1;
        AAdd = 0;
    }
}

double TDOMapper::adjusted(int ABar, double ARaw) const
{
    double m, a;
    factors(ABar, m, a);
    return ARaw * m + a;
}

// Inverts adjusted() with the same bar's factors; the identity fallback in factors keeps the
// divisor away from zero. With mul 0.5, a raw 9 maps to 4.5 and back to 9.
double TDOMapper::raw(int ABar, double AAdjusted) const
{
    double m, a;
    factors(ABar, m, a);
    return (AAdjusted - a) / m;
}

// Fails when the anchor's date has no bar among the drawn ones. The x position comes from the bar
// index relative to the first drawn bar.
bool TDOMapper::toScreen(TDateTime ADate, double ARaw, QPointF& APoint, int* ABar) const
{
    if (!valid()) return false;
    const int bar = barOfDate(*FBars, FPeriod, ADate);
    if (bar < FFirst || bar >= FFirst + FDrawn) return false;
    APoint = QPointF(FPane.mIdx2X(bar - FFirst), FPane.mVal2Y(adjusted(bar, ARaw)));
    if (ABar) *ABar = bar;
    return true;
}

// Snaps to the nearest drawn bar, so the stored date is that bar's time rather than the exact
// pointer x. The price is un-adjusted through that bar's factors.
bool TDOMapper::fromScreen(const QPointF& APoint, TDateTime& ADate, double& ARaw) const
{
    if (!valid()) return false;
    const int rel = FPane.mXY2Nearest(APoint);
    if (rel < 0) return false;
    const int bar = FFirst + rel;
    ADate = (*FBars)[size_t(bar)].mTime;
    ARaw = raw(bar, FPane.mY2Val(APoint.y()));
    return true;
}

}  // namespace dodraw

using dodraw::TDOMapper;

// Empties every shape list and the text box so that mBuildShape starts from nothing.
void TDOGeometry::clear()
{
    mLines.clear();
    mEllipses.clear();
    mArcs.clear();
    mRects.clear();
    mMarks.clear();
    mLabels.clear();
    mTextBox = QRectF();
}

namespace {

// The far point of a ray from P along D inside R; P itself for no direction.
QPointF rayEnd(const QPointF& P, const QPointF& D, const QRectF& R)
{
    // t is the smallest step that reaches a side the direction moves toward, clamped at 0 when P
    // already lies outside. Example: P(10,10), D(2,1), right edge 100, bottom 50 gives
    // t=min(45,40)=40, so the end is (90,50).
    if (std::abs(D.x()) < 1e-9 && std::abs(D.y()) < 1e-9) return P;
    double t = 1e12;
    if (D.x() > 1e-9) t = std::min(t, (R.right() - P.x()) / D.x());
    if (D.x() < -1e-9) t = std::min(t, (R.left() - P.x()) / D.x());
    if (D.y() > 1e-9) t = std::min(t, (R.bottom() - P.y()) / D.y());
    if (D.y() < -1e-9) t = std::min(t, (R.top() - P.y()) / D.y());
    t = std::max(t, 0.0);
    return P + D * t;
}

// Width is clamped to 1..4; style 1 is dashed, 2 is dotted and anything else solid.
QPen penOf(TColor c, uint8_t style, int weight)
{
    QPen pen(TColorToQColor(c));
    pen.setWidth(std::clamp(weight, 1, 4));
    pen.setStyle(style == 1 ? Qt::DashLine : style == 2 ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

// Only two label sizes exist: any px of 16 or more gets the 16-pixel font, everything else the
// 11-pixel one.
const QFont& labelFont(int px)
{
    static std::array<QFont, 2> fonts = [] {
        std::array<QFont, 2> f;
        for (QFont& x : f) x.setFamily(QStringLiteral("Arial"));
        f[0].setPixelSize(11);
        f[1].setPixelSize(16);
        return f;
    }();
    return px >= 16 ? fonts[1] : fonts[0];
}

// Labels repeat from one redraw to the next (offsets, percents, the prices
// of levels): their laid-out text is kept, a bounded number per size.
const QStaticText& labelText(const QString& t, int px)
{
    // One cache per font slot. When a slot reaches 4096 entries it is emptied whole rather than
    // evicting single entries.
    static std::array<QHash<QString, QStaticText>, 2> cache;
    auto& c = cache[px >= 16 ? 1 : 0];
    auto it = c.constFind(t);
    if (it != c.constEnd()) return *it;
    if (c.size() >= 4096) c.clear();
    QStaticText st(t);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), labelFont(px));
    return *c.insert(t, st);
}

// Measured once per slot. mDraw subtracts it because a stored label point is a baseline, while
// drawStaticText takes a top-left corner.
double labelAscent(int px)
{
    static const std::array<double, 2> ascent = {QFontMetricsF(labelFont(11)).ascent(),
                                                 QFontMetricsF(labelFont(16)).ascent()};
    return ascent[px >= 16 ? 1 : 0];
}

// True when the point lies in the band within tol of the border. For a 100×50 rectangle at the
// origin with tol 3, (50,25) is inside the shrunk rectangle and misses, while (1,25) hits. When
// the rectangle is thinner than 2·tol the shrunk one is invalid, so the whole grown area counts.
bool nearRect(const QRectF& r, const QPointF& p, double tol)
{
    const QRectF o = r.normalized().adjusted(-tol, -tol, tol, tol);
    const QRectF i = r.normalized().adjusted(tol, tol, -tol, -tol);
    return o.contains(p) && !(i.isValid() && i.contains(p));
}

// Distance of p to the ellipse outline in rectangle r (radial approximation).
double ellipseDistance(const QRectF& r, const QPointF& p)
{
    // k is the normalised radius, equal to 1 on the outline. A circle of radius 10 and a point 13
    // away give k=1.3 and distance 3. Half-axes under half a pixel fall back to the distance from
    // the centre.
    const QRectF n = r.normalized();
    const double a = n.width() / 2, b = n.height() / 2;
    if (a < 0.5 || b < 0.5) return std::hypot(p.x() - n.center().x(), p.y() - n.center().y());
    const double dx = p.x() - n.center().x(), dy = p.y() - n.center().y();
    const double k = std::sqrt(dx * dx / (a * a) + dy * dy / (b * b));
    return std::abs(k - 1) * std::min(a, b);
}

}  // namespace

// --- base ---------------------------------------------------------------------------------

double TDrawingObj::mGetDistance(const QPointF& P, const QLineF& L)
{
    // Projects P onto the segment and clamps t to [0,1], so points past an end measure to that
    // endpoint. With L=(0,0)-(10,0) and P=(15,4), t becomes 1 and the distance is hypot(5,4)≈6.4.
    // A zero-length line measures to p1.
    const QPointF d = L.p2() - L.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    if (len2 < 1e-12) return std::hypot(P.x() - L.x1(), P.y() - L.y1());
    const double t = std::clamp(((P.x() - L.x1()) * d.x() + (P.y() - L.y1()) * d.y()) / len2, 0.0, 1.0);
    return std::hypot(P.x() - (L.x1() + t * d.x()), P.y() - (L.y1() + t * d.y()));
}

void TDrawingObj::mSetObjAttr(const QPointF& APoint)
{
    // Both anchors start at the same point for a new object. A point outside the drawn bars leaves
    // the object unchanged and unshaped.
    if (!mOwner) return;
    const TDOMapper M(*mOwner);
    if (!M.fromScreen(APoint, mmDateLeft, msVertLeft)) return;
    mDateRight = mmDateLeft;
    msVertRight = msVertLeft;
    mShapeForming();
}

void TDrawingObj::mSetStyle(TColor AColor, uint8_t AStyle, int AWeight)
{
    // Keeps the low 24 colour bits; styles above 2 become 0, and weights are snapped to 1, 2 or 4
    // (3→2, 5→4, 0→1).
    mColor = AColor & 0x00FFFFFF;
    mLineStyle = AStyle <= 2 ? AStyle : 0;
    mLineWeight = AWeight >= 4 ? 4 : AWeight >= 2 ? 2 : 1;
}

void TDrawingObj::mSetRightPoint(const QPointF& APoint)
{
    if (!mOwner) return;
    const TDOMapper M(*mOwner);
    // One-point kinds move the left anchor and copy it to the right. When fromScreen fails the
    // anchor keeps its old value but the shape is still rebuilt.
    if (mOnePoint()) {
        M.fromScreen(APoint, mmDateLeft, msVertLeft);
        mDateRight = mmDateLeft;
        msVertRight = msVertLeft;
    } else {
        M.fromScreen(APoint, mDateRight, msVertRight);
    }
    mShapeForming();
}

bool TDrawingObj::mShapeForming()
{
    // Geometry and the success flag are reset first, so when either anchor is off the drawn bars
    // the object is neither drawn nor pickable.
    mGeom.clear();
    mbCreatedSucc = false;
    if (!mOwner) return false;
    const TDOMapper M(*mOwner);
    QPointF l, r;
    if (!M.toScreen(mmDateLeft, msVertLeft, l) || !M.toScreen(mDateRight, msVertRight, r)) return false;
    mDisLx = l.x();
    mDisLy = l.y();
    mDisRx = r.x();
    mDisRy = r.y();
    mSetBound(mOwner->mCenterMainRect.right(), mOwner->mCenterMainRect.bottom());
    // Set before mBuildShape runs, so a kind that adds nothing, such as a TLine with equal dates,
    // still counts as formed.
    mbCreatedSucc = true;
    mBuildShape(M);
    return true;
}

void TDrawingObj::mDraw(QPainter& g) const
{
    if (!mbCreatedSucc) return;
    const QPen pen = penOf(mColor, mLineStyle, mLineWeight);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    // Solid level and time lines are filled rectangles: a vertical line
    // drawn as a line costs a span per pixel row.
    const bool solid = pen.style() == Qt::SolidLine;
    const int w = pen.width();
    for (const QLineF& l : mGeom.mLines) {
        // Example for width 3: the filled rectangle starts at x−1 and is 3 pixels wide, centring
        // the stroke on the line as the pen would.
        if (solid && (l.x1() == l.x2() || l.y1() == l.y2())) {
            const QPoint a = l.p1().toPoint(), b = l.p2().toPoint();
            const QRect r = QRect(a, b).normalized();
            g.fillRect(l.x1() == l.x2() ? QRect(r.left() - (w - 1) / 2, r.top(), w, r.height())
                                        : QRect(r.left(), r.top() - (w - 1) / 2, r.width(), w),
                       pen.color());
        } else {
            g.drawLine(l);
        }
    }
    for (const QRectF& r : mGeom.mRects) g.drawRect(r.normalized());
    for (const QRectF& r : mGeom.mEllipses) g.drawEllipse(r.normalized());
    // Angles are in sixteenths of a degree, so this draws the upper half from 0° to 180°, which
    // mPickTest mirrors.
    for (const QRectF& r : mGeom.mArcs) g.drawArc(r.normalized(), 0, 180 * 16);
    if (!mGeom.mMarks.empty()) {
        g.setBrush(TColorToQColor(mColor));
        for (const QPolygonF& m : mGeom.mMarks) g.drawPolygon(m);
        g.setBrush(Qt::NoBrush);
    }
    if (!mGeom.mLabels.empty()) {
        g.setPen(TColorToQColor(mColor));
        int px = -1;
        for (const TDOGeometry::Label& t : mGeom.mLabels) {
            if (t.miPixelSize != px) {
                px = t.miPixelSize;
                g.setFont(labelFont(px));
            }
            g.drawStaticText(t.mAt - QPointF(0, labelAscent(px)), labelText(t.mText, px));
        }
    }
    // Handles are painted last so they sit above the shape.
    if (mFocusAppear) mDrawFocus(g);
}

void TDrawingObj::mDrawFocus(QPainter& g) const
{
    if (!mbCreatedSucc) return;
    // White squares of kHandleSize centred on the display anchors; one-point kinds get only the
    // left square.
    const int h = dodraw::kHandleSize;
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(mDisLx - h / 2.0, mDisLy - h / 2.0, h, h));
    if (!mOnePoint()) g.drawRect(QRectF(mDisRx - h / 2.0, mDisRy - h / 2.0, h, h));
    g.setBrush(Qt::NoBrush);
}

bool TDrawingObj::mPickTest(const QPointF& P, TpHandle& AHit) const
{
    AHit = HdlNone;
    if (!mbCreatedSucc) return false;
    const double tol = dodraw::kPickTolerance;
    auto onHandle = [&](double x, double y) { return std::abs(P.x() - x) <= tol && std::abs(P.y() - y) <= tol; };
    // Handles are tested only while focused and before the body, so a drag on a handle resizes
    // instead of moving. The left handle wins where the two overlap.
    if (mFocusAppear) {
        if (onHandle(mDisLx, mDisLy)) {
            AHit = HdlLT;
            return true;
        }
        if (!mOnePoint() && onHandle(mDisRx, mDisRy)) {
            AHit = HdlRD;
            return true;
        }
    }
    for (const QLineF& l : mGeom.mLines)
        if (mGetDistance(P, l) <= tol) return true;
    for (const QRectF& r : mGeom.mRects)
        if (nearRect(r, P, tol)) return true;
    for (const QRectF& r : mGeom.mEllipses)
        if (ellipseDistance(r, P) <= tol) return true;
    for (const QRectF& r : mGeom.mArcs)
        if (P.y() <= r.normalized().center().y() + tol && ellipseDistance(r, P) <= tol) return true;
    for (const QPolygonF& m : mGeom.mMarks)
        if (m.boundingRect().adjusted(-2, -2, 2, 2).contains(P)) return true;
    if (!mGeom.mTextBox.isNull() && mGeom.mTextBox.contains(P)) return true;
    return false;
}

bool TDrawingObj::mHitTest(const QPointF& APoint)
{
    TpHandle h = HdlNone;
    if (!mPickTest(APoint, h)) return false;
    mHdlSlcted = h;
    mHitPoint = APoint;
    // Grab points are the display anchors at press time. mMove offsets these rather than the
    // current anchors, so each move is measured from the press and snapping does not accumulate.
    FGrabL = QPointF(mDisLx, mDisLy);
    FGrabR = QPointF(mDisRx, mDisRy);
    return true;
}

void TDrawingObj::mMove(const QPointF& APoint)
{
    if (!mOwner) return;
    const TDOMapper M(*mOwner);
    // Both anchors shift by the same pixel offset, and each then snaps to its own nearest bar.
    const QPointF d = APoint - mHitPoint;
    TDateTime dl, dr;
    double vl, vr;
    // Both anchors must land on drawn bars, else the object stays.
    if (!M.fromScreen(FGrabL + d, dl, vl) || !M.fromScreen(FGrabR + d, dr, vr)) return;
    mmDateLeft = dl;
    msVertLeft = vl;
    mDateRight = dr;
    msVertRight = vr;
    mShapeForming();
}

void TDrawingObj::mSize(const QPointF& APoint)
{
    if (!mOwner) return;
    const TDOMapper M(*mOwner);
    // The handle recorded by the last mHitTest chooses the anchor that follows the pointer.
    // HdlNone moves neither but still reshapes.
    if (mHdlSlcted == HdlLT) M.fromScreen(APoint, mmDateLeft, msVertLeft);
    else if (mHdlSlcted == HdlRD) M.fromScreen(APoint, mDateRight, msVertRight);
    if (mOnePoint()) {
        mDateRight = mmDateLeft;
        msVertRight = msVertLeft;
    }
    mShapeForming();
}

bool TDrawingObj::mVerifyValid() const
{
    // Two-point kinds need the anchors to differ in date or in value beyond a relative tolerance
    // (1e-9 of |left|, at least 1e-9). Left and right both at 100 on the same date is therefore
    // invalid.
    if (mOnePoint()) return true;
    return mmDateLeft != mDateRight || std::abs(msVertLeft - msVertRight) > 1e-9 * std::max(1.0, std::abs(msVertLeft));
}

void TDrawingObj::mSave(TDOWriter& W) const
{
    // Field order and widths follow the file layout in the document header. Values are narrowed to
    // single precision, and kinds with extra fields append them after these.
    W.u8(mObjType);
    W.u32(mColor);
    W.u8(mLineStyle);
    W.i32(mLineWeight);
    W.f64(mmDateLeft);
    W.f32(float(msVertLeft));
    W.f64(mDateRight);
    W.f32(float(msVertRight));
}

bool TDrawingObj::mLoad(TDOReader& R)
{
    // The kind byte was read by the document.
    mColor = R.u32();
    mLineStyle = R.u8();
    mLineWeight = R.i32();
    mmDateLeft = R.f64();
    msVertLeft = R.f32();
    mDateRight = R.f64();
    msVertRight = R.f32();
    // Checked after all reads, so short input fails as a whole. Non-finite anchors refuse the
    // object, while an unknown line style is reset to solid rather than refused.
    if (!R.ok()) return false;
    if (!std::isfinite(mmDateLeft) || !std::isfinite(mDateRight) || !std::isfinite(msVertLeft) ||
        !std::isfinite(msVertRight))
        return false;
    if (mLineStyle > 2) mLineStyle = 0;
    return true;
}

void TDrawingObj::mLevelLine(const TDOMapper& M, double AY, const QString& ALabel, bool ALabelRight)
{
    // Spans the full width of the centre rectangle. Labels sit 2 pixels above the line, either 11
    // pixels at the left or 16 pixels right-aligned using the cached text width.
    const QRectF c = M.centre();
    mGeom.mLines.emplace_back(c.left(), AY, c.right(), AY);
    if (ALabel.isEmpty()) return;
    const int px = ALabelRight ? 16 : 11;
    const double w = labelText(ALabel, px).size().width();
    mGeom.mLabels.push_back({QPointF(ALabelRight ? c.right() - w - 2 : c.left() + 2, AY - 2), ALabel, px});
}

void TDrawingObj::mVertLine(const TDOMapper& M, double AX, const QString& ALabel)
{
    const QRectF c = M.centre();
    // Spans the full height, with any label at the bottom just right of the line.
    mGeom.mLines.emplace_back(AX, c.top(), AX, c.bottom());
    if (!ALabel.isEmpty()) mGeom.mLabels.push_back({QPointF(AX + 2, c.bottom() - 2), ALabel, 11});
}

QString TDrawingObj::mValueText(const TDOMapper& M, double AY) const
{
    // The value shown on the pane at that pixel, in the pane's precision, which is the adjusted
    // price rather than the stored raw one.
    return QString::number(M.pane().mY2Val(AY), 'f', M.pane().mPrec());
}

// --- kinds ---------------------------------------------------------------------------------

namespace {
QPolygonF arrowGlyph(double x, double y, double edge, bool up)
{
    // Tip at the anchor, head of half the edge, shaft to the full edge.
    const double s = up ? 1 : -1, h = edge / 2, w = edge / 6;
    // Screen y grows downward, so with s=1 the tip is the topmost point and the arrow points up.
    // Edge 12 gives a head 6 wide each side and 6 deep, and a shaft 2 wide each side reaching 12.
    return QPolygonF({QPointF(x, y), QPointF(x + h, y + s * h), QPointF(x + w, y + s * h), QPointF(x + w, y + s * edge),
                      QPointF(x - w, y + s * edge), QPointF(x - w, y + s * h), QPointF(x - h, y + s * h)});
}
}  // namespace

void TArwUp::mBuildShape(const TDOMapper&) { mGeom.mMarks.push_back(arrowGlyph(mDisLx, mDisLy, mEdgeLen, true)); }
void TArwDn::mBuildShape(const TDOMapper&) { mGeom.mMarks.push_back(arrowGlyph(mDisLx, mDisLy, mEdgeLen, false)); }

void TStar::mBuildShape(const TDOMapper&)
{
    QPolygonF p;
    // Ten vertices alternate between an outer radius of half the edge and an inner radius 0.4
    // times that, starting straight up and 36° apart.
    const double ro = mEdgeLen / 2.0, ri = ro * 0.4;
    for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, r = i % 2 ? ri : ro;
        p << QPointF(mDisLx + r * std::cos(a), mDisLy + r * std::sin(a));
    }
    mGeom.mMarks.push_back(p);
}

void TArrow::mSave(TDOWriter& W) const
{
    TDrawingObj::mSave(W);
    W.i32(mEdgeLen);
}

bool TArrow::mLoad(TDOReader& R)
{
    if (!TDrawingObj::mLoad(R)) return false;
    mEdgeLen = R.i32();
    // An edge length outside 4..64 is replaced by 14 rather than refusing the object.
    if (mEdgeLen < 4 || mEdgeLen > 64) mEdgeLen = 14;
    return R.ok();
}

void THoriLn::mBuildShape(const TDOMapper& M) { mLevelLine(M, mDisLy, mValueText(M, mDisLy), false); }

void TFiboRange::mBuildShape(const TDOMapper& M)
{
    for (double f : {0.0, 1.0, 0.236, 0.382, 0.5, 0.618}) {
        // Levels run from the right anchor (f=0) to the left (f=1). With left y 100 and right y
        // 200, the 0.5 level is at y 150.
        const double y = mDisRy + (mDisLy - mDisRy) * f;
        mLevelLine(M, y, mValueText(M, y), false);
    }
}

void TFiboUp::mBuildShape(const TDOMapper& M)
{
    // Negative fractions project past the right anchor, away from the left. With left y 100 and
    // right y 200, sign is −100: the f=−1 level at y 300 reads "100.00%" and the left anchor's
    // level reads "-100.00%".
    const double sign = mDisRy > mDisLy ? -100.0 : 100.0;   // P2 below P1: negative
    for (double f : {0.0, 1.0, -0.382, -0.618, -1.0}) {
        const double y = mDisRy + (mDisLy - mDisRy) * f;
        mLevelLine(M, y, QString::number(f * sign, 'f', 2) + QLatin1Char('%'), true);
    }
}

void TEqRange::mBuildShape(const TDOMapper& M)
{
    // Five levels at quarters between the two anchors' heights, each labelled with its price.
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double y = mDisRy + (mDisLy - mDisRy) * f;
        mLevelLine(M, y, mValueText(M, y), false);
    }
}

void TParalLineRange::mBuildShape(const TDOMapper& M)
{
    // One labelled level at each anchor's height.
    mLevelLine(M, mDisLy, mValueText(M, mDisLy), false);
    mLevelLine(M, mDisRy, mValueText(M, mDisRy), false);
}

// A line needs two different dates; anchors on the same date would have no direction.
bool TLine::mVerifyValid() const { return mmDateLeft != mDateRight; }

void TLine::mBuildShape(const TDOMapper& M)
{
    // Extends through both anchors to the edges of the centre rectangle in both directions.
    if (mmDateLeft == mDateRight) return;
    const QPointF a(mDisLx, mDisLy), d(mDisRx - mDisLx, mDisRy - mDisLy);
    mGeom.mLines.emplace_back(rayEnd(a, -d, M.centre()), rayEnd(a, d, M.centre()));
}

void TEndLine::mBuildShape(const TDOMapper&) { mGeom.mLines.emplace_back(mDisLx, mDisLy, mDisRx, mDisRy); }

void TLinearLines::mBuildShape(const TDOMapper& M)
{
    // The channel needs two distinct bars; anchors in either order are sorted by bar index.
    if (mmDateLeft == mDateRight) return;
    const auto& bars = *M.bars();
    int i1 = dodraw::barOfDate(bars, M.pane().mPeriod(), mmDateLeft);
    int i2 = dodraw::barOfDate(bars, M.pane().mPeriod(), mDateRight);
    if (i1 < 0 || i2 < 0) return;
    if (i1 > i2) std::swap(i1, i2);
    mBeginIndex = i1;
    mEndIndex = i2;
    mStartIndex = i1 - M.firstBar();
    mBoundIndex = M.firstBar() + M.drawnBars() - 1;
    const double bottom = M.centre().bottom();
    const TAnalysisGraphics& P = M.pane();
    std::vector<double> ys;
    ys.reserve(size_t(i2 - i1 + 1));
    // Heights are measured up from the bottom, so a rising price gives a positive slope. ma is per
    // bar, and closes at heights 10, 12, 14 give ma=2 and mb=10.
    for (int i = i1; i <= i2; ++i) ys.push_back(bottom - P.mVal2Y(bars[size_t(i)].msClose));
    dodraw::leastSquares(ys, ma, mb);
    double up = 0, dn = 0;
    // up and dn are the largest and smallest offsets of highs and lows from the fitted line.
    // Adding them to mb gives the two parallel bounding lines.
    for (int i = i1; i <= i2; ++i) {
        const double x = i - i1, line = ma * x + mb;
        const double hi = bottom - P.mVal2Y(bars[size_t(i)].msHigh) - line;
        const double lo = bottom - P.mVal2Y(bars[size_t(i)].msLow) - line;
        if (i == i1 || hi > up) up = hi;
        if (i == i1 || lo < dn) dn = lo;
    }
    mb1 = mb + up;
    mb2 = mb + dn;
    const double x0 = P.mIdx2X(i1 - M.firstBar()), pitch = M.pitch();
    const double xEnd = mExtend() ? M.centre().right() : P.mIdx2X(i2 - M.firstBar());
    // Converts the pixel span into bars because ma is a slope per bar. mExtend chooses the
    // centre's right edge or the second anchor as the end.
    const double n = (xEnd - x0) / pitch;
    for (double b : {mb, mb1, mb2})
        mGeom.mLines.emplace_back(x0, bottom - b, xEnd, bottom - (ma * n + b));
}

void TFiboArc::mBuildShape(const TDOMapper&)
{
    mGeom.mLines.emplace_back(mDisLx, mDisLy, mDisRx, mDisRy);
    // Full circles centred on the left anchor at fractions of the anchor distance. Labels are
    // added only when the radius exceeds 40 pixels, placed left of each circle's top.
    const double r = std::round(std::hypot(mDisRx - mDisLx, mDisRy - mDisLy));
    if (r < 1) return;
    static const std::array<std::pair<double, const char*>, 5> kLevels = {
        {{1.0, "100%"}, {0.236, "23.6%"}, {0.382, "38.2%"}, {0.5, "50.0%"}, {0.618, "61.8%"}}};
    for (const auto& [f, label] : kLevels) {
        const double rr = r * f;
        mGeom.mEllipses.emplace_back(mDisLx - rr, mDisLy - rr, 2 * rr, 2 * rr);
        if (r > 40) {
            const QString t = QString::fromLatin1(label);
            const double w = labelText(t, 11).size().width();
            mGeom.mLabels.push_back({QPointF(mDisLx - w - 2, mDisLy - rr - 16), t, 11});
        }
    }
}

void TFiboFan::mBuildShape(const TDOMapper& M)
{
    const QPointF a(mDisLx, mDisLy);
    mGeom.mLines.emplace_back(mDisLx, mDisLy, mDisRx, mDisRy);
    // Each ray starts at the left anchor and passes through the right anchor's vertical at a
    // fraction of the height between anchors, clipped to the centre rectangle.
    for (double f : mFractions()) {
        const QPointF through(mDisRx, mDisRy + (mDisLy - mDisRy) * f);
        mGeom.mLines.emplace_back(a, rayEnd(a, through - a, M.centre()));
    }
}

void TGan::mBuildShape(const TDOMapper& M)
{
    const QPointF a(mDisLx, mDisLy);
    const double dx = mDisRx - mDisLx, dy = mDisRy - mDisLy;
    static const std::array<std::pair<int, int>, 6> kRays = {{{1, 2}, {1, 3}, {1, 4}, {2, 1}, {3, 1}, {4, 1}}};
    for (const auto& [i, j] : kRays) {
        // Each pair scales the anchor delta in x and y by quarters. With dx=40 and dy=−40, (1,2)
        // gives direction (10,−20); the last ray passes through the right anchor.
        const QPointF d(i / 4.0 * dx, j / 4.0 * dy);
        mGeom.mLines.emplace_back(a, rayEnd(a, d, M.centre()));
    }
    mGeom.mLines.emplace_back(a, rayEnd(a, QPointF(dx, dy), M.centre()));
}

void TRectangle::mBuildShape(const TDOMapper&)
{
    // Corners may come in any order, since mDraw and mPickTest normalise them.
    mGeom.mRects.emplace_back(QPointF(mDisLx, mDisLy), QPointF(mDisRx, mDisRy));
}

void TEllip::mBuildShape(const TDOMapper&)
{
    mGeom.mEllipses.emplace_back(QPointF(mDisLx, mDisLy), QPointF(mDisRx, mDisRy));
}

void TArc::mBuildShape(const TDOMapper&)
{
    mGeom.mArcs.emplace_back(QPointF(mDisLx, mDisLy), QPointF(mDisRx, mDisRy));
}

bool TParallelVerLn::mVerifyValid() const { return mmDateLeft != mDateRight; }

// The two anchors' bars each get an unlabelled full-height line.
void TParallelVerLn::mBuildShape(const TDOMapper& M)
{
    mVertLine(M, mDisLx, QString());
    mVertLine(M, mDisRx, QString());
}

namespace {
// Vertical lines at bar offsets from the left anchor, labelled offset + 1.
void offsetLines(TDOGeometry& G, const TDOMapper& M, double ALeftX, const std::vector<int>& AOffsets)
{
    const QRectF c = M.centre();
    const double pitch = M.pitch();
    // Offsets grow, so drawing stops at the first line past the right edge. Labels read off+1, so
    // the left anchor's line reads 1.
    for (int off : AOffsets) {
        const double x = ALeftX + off * pitch;
        if (x > c.right()) break;
        G.mLines.emplace_back(x, c.top(), x, c.bottom());
        G.mLabels.push_back({QPointF(x + 2, c.bottom() - 2), QString::number(off + 1), 11});
    }
}
// Bars between the anchors, at least 1; 37 pixels at a pitch of 8 rounds 4.6 to 5.
int unitBars(double ADx, double APitch) { return std::max(1, int(std::lround(std::abs(ADx) / APitch))); }
}  // namespace

void TFiboLn::mBuildShape(const TDOMapper& M)
{
    // Lines fall at Fibonacci multiples of the anchor spacing, starting at the left anchor.
    offsetLines(mGeom, M, mDisLx, dodraw::fiboOffsets(unitBars(mDisRx - mDisLx, M.pitch()), mLineNum));
}

void TCycleRange::mBuildShape(const TDOMapper& M)
{
    offsetLines(mGeom, M, mDisLx, dodraw::cycleOffsets(unitBars(mDisRx - mDisLx, M.pitch()), mLineNum));
}

// --- text box ------------------------------------------------------------------------------

void TTextBox::mSetText(const QString& AText, const QString& AFamily, int ASize)
{
    // Text and font name are cut to their file widths and the size limited to 6..72 pixels. The
    // box is the text's advance plus 2 pixels by the font height.
    mText = dodraw::bounded(AText, dodraw::kTextChars);
    mFont.setFamily(dodraw::bounded(AFamily.isEmpty() ? QStringLiteral("Arial") : AFamily, dodraw::kFontChars));
    mFont.setPixelSize(std::clamp(ASize, 6, 72));
    const QFontMetrics fm(mFont);
    miBmpWidth = fm.horizontalAdvance(mText) + 2;
    miBmpHeight = fm.height();
}

void TTextBox::mBuildShape(const TDOMapper&)
{
    // A loaded box that was not sane arrives as zero and is measured here, on first shaping.
    if (miBmpWidth <= 0 || miBmpHeight <= 0) {
        const QFontMetrics fm(mFont);
        miBmpWidth = fm.horizontalAdvance(mText) + 2;
        miBmpHeight = fm.height();
    }
    mGeom.mTextBox = QRectF(mDisLx, mDisLy, miBmpWidth, miBmpHeight);
}

void TTextBox::mDraw(QPainter& g) const
{
    if (!mbCreatedSucc) return;
    // Draws only the text. Focus shows as a dotted white frame instead of the anchor handles.
    g.setPen(TColorToQColor(mColor));
    g.setFont(mFont);
    g.drawText(mGeom.mTextBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, mText);
    if (mFocusAppear) {
        g.setPen(QPen(Qt::white, 1, Qt::DotLine));
        g.setBrush(Qt::NoBrush);
        g.drawRect(mGeom.mTextBox);
    }
}

void TTextBox::mSave(TDOWriter& W) const
{
    TDrawingObj::mSave(W);
    W.str(mText, dodraw::kTextChars);
    W.str(mFont.family(), dodraw::kFontChars);
    // Writes the pixel size, or the point size when the font has none.
    W.i32(mFont.pixelSize() > 0 ? mFont.pixelSize() : mFont.pointSize());
    W.u8(mbyCharset);
    W.i32(miBmpHeight);
    W.i32(miBmpWidth);
}

bool TTextBox::mLoad(TDOReader& R)
{
    if (!TDrawingObj::mLoad(R)) return false;
    mText = R.str(dodraw::kTextChars);
    const QString family = R.str(dodraw::kFontChars);
    const int size = R.i32();
    mbyCharset = R.u8();
    const int h = R.i32(), w = R.i32();
    if (!R.ok()) return false;
    mFont.setFamily(family.isEmpty() ? QStringLiteral("Arial") : family);
    // Sizes are limited as in mSetText; the charset byte is kept unchecked and written back on
    // save.
    mFont.setPixelSize(std::clamp(size, 6, 72));
    // The stored box, as long as it is sane; the text is measured when it
    // is first drawn otherwise.
    const bool sane = h > 0 && h < 1000 && w > 0 && w < 4000;
    miBmpHeight = sane ? h : 0;
    miBmpWidth = sane ? w : 0;
    return true;
}

// --- creation ---------------------------------------------------------------------------------

std::unique_ptr<TDrawingObj> mNewDO(int AKind)
{
    // Returns nullptr for any kind without a case; isCreatable answers the same question without
    // constructing an object.
    switch (AKind) {
    case tdtLine: return std::make_unique<TLine>();
    case tdtRect: return std::make_unique<TRectangle>();
    case tdtEllip: return std::make_unique<TEllip>();
    case tdtText: return std::make_unique<TTextBox>();
    case tdtHorLine: return std::make_unique<THoriLn>();
    case tdtArwUp: return std::make_unique<TArwUp>();
    case tdtArwDn: return std::make_unique<TArwDn>();
    case tdtArc: return std::make_unique<TArc>();
    case tdtFiboLn: return std::make_unique<TFiboLn>();
    case tdtRange: return std::make_unique<TRange>();
    case tdtCycleRange: return std::make_unique<TCycleRange>();
    case tdtFiboFan: return std::make_unique<TFiboFan>();
    case tdtFiboArc: return std::make_unique<TFiboArc>();
    case tdtSpeedFan: return std::make_unique<TSpeedFan>();
    case tdtGan: return std::make_unique<TGan>();
    case tdtEqRange: return std::make_unique<TEqRange>();
    case tdtFiboRange: return std::make_unique<TFiboRange>();
    case tdtFiboUp: return std::make_unique<TFiboUp>();
    case tdtEndLine: return std::make_unique<TEndLine>();
    case tdtParelLine: return std::make_unique<TParalLineRange>();
    case tdtStar: return std::make_unique<TStar>();
    case tdtSXTD: return std::make_unique<TLinearLines>();
    case tdtHGTD: return std::make_unique<TExtendLinearLines>();
    default: return nullptr;
    }
}
