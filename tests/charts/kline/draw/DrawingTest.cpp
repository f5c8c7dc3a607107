// Drawing objects of the K-line chart: the file layout byte for byte, refused
// files, anchors on bars of every period and in every price space, the
// shapes of the Fibonacci, cycle and regression tools, degenerate objects,
// picking, moving and resizing.
#include "charts/kline/draw/DOPaneTool.h"
#include "charts/kline/draw/DrawingDoc.h"

#include "model/Commodity.h"
#include "model/KLinePeriod.h"

#include <QDataStream>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

TDateTime day(int y, int m, int d) { return TDateTime(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// The file written field by field as its table gives it.
struct Fixture {
    QByteArray bytes;
    QDataStream s{&bytes, QIODevice::WriteOnly};
    Fixture() { s.setByteOrder(QDataStream::LittleEndian); }
    void utf16(const QString& t, int chars)
    {
        for (int i = 0; i < chars; ++i) s << quint16(i < t.size() ? t.at(i).unicode() : 0);
    }
    void i32(qint32 v) { s << v; }
    void u8(quint8 v) { s << v; }
    void f32(float v) { s << std::bit_cast<quint32>(v); }
    void f64(double v) { s << std::bit_cast<quint64>(v); }
    void object(int kind, int k)
    {
        u8(quint8(kind));
        i32(0x00102030 + k);                 // colour
        u8(quint8(k % 3));                   // pen style
        i32(k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 4);
        f64(day(2025, 3, 3) + k);
        f32(10.25f + float(k));
        f64(day(2025, 3, 3) + k + 5);
        f32(12.5f + float(k));
        if (kind == tdtArwUp || kind == tdtArwDn || kind == tdtStar) i32(14);
        if (kind == tdtText) {
            utf16(QStringLiteral("突破买点"), 60);
            utf16(QStringLiteral("Arial"), 6);
            i32(12);
            u8(1);
            i32(14);
            i32(52);
        }
    }
};

const std::vector<int> kCreatable = {1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26};

// Every creatable kind under day bars of SH600000, two under week bars.
QByteArray everyKind()
{
    Fixture f;
    f.utf16(QStringLiteral("QXDCFG"), 6);
    f.i32(2);
    f.i32(7);
    f.i32(1);
    f.utf16(QStringLiteral("SH600000"), 8);
    f.i32(int(kCreatable.size()));
    for (size_t k = 0; k < kCreatable.size(); ++k) f.object(kCreatable[k], int(k));
    f.i32(8);
    f.i32(1);
    f.utf16(QStringLiteral("SZ000001"), 8);
    f.i32(2);
    f.object(tdtText, 40);
    f.object(tdtStar, 41);
    return f.bytes;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& b)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// A main pane over day bars rising 0.1 a day from 10 (high and low 0.5 away).
struct Pane {
    TCommodity cmdt;
    std::vector<TKLineInfo> bars, raw;
    TASBarGeometry geo;
    TASViewData view;
    TAnalysisGraphics pane{true};

    explicit Pane(int n = 40, int period = kline::kPeriodDay, double step = 1.0)
    {
        cmdt.set_mbyPrec(2);
        cmdt.set_meCommType(ctSTOCK);
        for (int i = 0; i < n; ++i) {
            TKLineInfo b;
            b.mTime = day(2025, 3, 3) + i * step;
            b.msClose = 10.0f + 0.1f * float(i);
            b.msOpen = b.msClose;
            b.msHigh = b.msClose + 0.5f;
            b.msLow = b.msClose - 0.5f;
            bars.push_back(b);
        }
        geo.msBarSpace = 12;
        geo.msBarOffset = 6;
        geo.msBarStart = 3;
        geo.miDrawnBars = n;
        view.mBars = &bars;
        view.mGeometry = &geo;
        view.miPeriod = period;
        pane.mSetViewData(&view);
        pane.AssignCommodity(&cmdt);
        pane.mAddIndInGph(ditKline, QString());
        pane.SetSize(n * 18 + 120, 300);
        scale();
    }
    void scale() { pane.mScaleBeforeDraw(); }
    QPointF at(int bar, double value) const { return {pane.mIdx2X(bar - pane.mFirstBar()), pane.mVal2Y(value)}; }
    // An object of a kind from one pane point to another, as a drag makes it.
    std::unique_ptr<TDrawingObj> drag(int kind, QPointF from, QPointF to)
    {
        auto o = mNewDO(kind);
        o->mOwner = &pane;
        o->mSetObjAttr(from);
        o->mSetRightPoint(to);
        return o;
    }
};

// A pane with the documents and the pane's drawing state on it, showing
// SH600000's day-bar drawings.
struct Drawing : Pane {
    TDODoc all;
    TDOPaneTool tool{&pane};
    Drawing()
    {
        tool.mDODoc = &all;
        tool.mResetDODoc(QStringLiteral("SH600000"), kline::kPeriodDay);
    }
};

}  // namespace

// --- the file -------------------------------------------------------------------------------

TEST(DrawingFile, EveryCreatableKindRoundTripsByteForByte)
{
    const QByteArray fixture = everyKind();
    TDODoc doc;
    QString err;
    ASSERT_TRUE(doc.mFromBytes(fixture, &err)) << qPrintable(err);
    EXPECT_EQ(doc.mObjectCount(), int(kCreatable.size()) + 2);
    TDrawingDoc* day = doc.mFindDrawingDoc(QStringLiteral("SH600000"), 7);
    ASSERT_NE(day, nullptr);
    for (int k = 0; k < day->mCount(); ++k) {
        const TDrawingObj& o = *day->mItem(k);
        EXPECT_EQ(o.mObjType, kCreatable[size_t(k)]);
        EXPECT_EQ(o.mColor, TColor(0x00102030 + k));
        EXPECT_EQ(o.mLineWeight, k % 3 == 0 ? 1 : k % 3 == 1 ? 2 : 4);
        EXPECT_FLOAT_EQ(float(o.msVertRight), 12.5f + float(k));
    }
    const TDrawingDoc* week = doc.mFindDrawingDoc(QStringLiteral("SZ000001"), 8);
    ASSERT_NE(week, nullptr);
    const auto* box = dynamic_cast<const TTextBox*>(week->mItem(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mText, QStringLiteral("突破买点"));
    EXPECT_EQ(box->mFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(doc.mToBytes(), fixture);

    // Through a file as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qxdcfg.dat"));
    ASSERT_TRUE(doc.mSaveToFile(path));
    TDODoc again;
    EXPECT_EQ(again.mLoadFromFile(path), TDODoc::lrLoaded);
    EXPECT_EQ(again.mToBytes(), fixture);
}

TEST(DrawingFile, RefusedFilesAreKeptAsideAndNeverTouched)
{
    const QByteArray good = everyKind();
    QByteArray absurdPeriods = good;
    absurdPeriods.replace(12, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray absurdObjects = good;
    absurdObjects.replace(12 + 4 + 8 + 16, 4, QByteArray("\x00\x00\x00\x10", 4));
    QByteArray negative = good;
    negative.replace(12 + 4, 4, QByteArray("\x07\x00\x00\x00", 4));
    negative.replace(12 + 8, 4, QByteArray("\xff\xff\xff\xff", 4));
    QByteArray unknownKind = good;
    unknownKind[12 + 4 + 8 + 16 + 4] = char(4);   // tdtCycle makes no object
    QByteArray foreign = good;
    foreign[10] = 'H';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"foreign signature", foreign},
                 {"truncated", good.left(good.size() - 7)},
                 {"absurd period count", absurdPeriods},
                 {"absurd object count", absurdObjects},
                 {"negative document count", negative},
                 {"unknown kind", unknownKind},
                 {"bytes after the end", good + QByteArray(3, '\0')}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qxdcfg.dat"));
        ASSERT_TRUE(writeAll(path, c.bytes));
        TDODoc doc;
        TDrawingDoc* kept = doc.mGetOrAddDoc(QStringLiteral("SH600036"), 7);
        kept->mAddItem(mNewDO(tdtHorLine));
        EXPECT_EQ(doc.mLoadFromFile(path), TDODoc::lrRefused) << c.name;
        EXPECT_FALSE(doc.mLastError.isEmpty()) << c.name;
        // The documents stay as they were, the file as it is, a copy aside.
        EXPECT_EQ(doc.mObjectCount(), 1) << c.name;
        EXPECT_EQ(readAll(path), c.bytes) << c.name;
        EXPECT_EQ(readAll(path + QStringLiteral(".bad")), c.bytes) << c.name;
        // A second refusal keeps the first copy and makes another.
        TDODoc second;
        EXPECT_EQ(second.mLoadFromFile(path), TDODoc::lrRefused);
        EXPECT_EQ(readAll(path + QStringLiteral(".1.bad")), c.bytes) << c.name;
        // The next save writes the drawings; the copies stay.
        EXPECT_TRUE(doc.mSaveToFile(path)) << c.name;
        TDODoc reread;
        EXPECT_EQ(reread.mLoadFromFile(path), TDODoc::lrLoaded) << c.name;
        EXPECT_EQ(reread.mObjectCount(), 1) << c.name;
        EXPECT_EQ(readAll(path + QStringLiteral(".bad")), c.bytes) << c.name;
    }
}

TEST(DrawingFile, MissingFileLoadsEmptyAndAFailedSaveReportsAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    TDODoc doc;
    EXPECT_EQ(doc.mLoadFromFile(dir.filePath(QStringLiteral("qxdcfg.dat"))), TDODoc::lrNoFile);
    doc.mGetOrAddDoc(QStringLiteral("SH600000"), 7)->mAddItem(mNewDO(tdtHorLine));
    // The target is a folder: the save fails, says so, and the folder stays.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(doc.mSaveToFile(blocked));
    EXPECT_FALSE(doc.mLastError.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(DrawingFile, FixedFieldsAreBoundedCopies)
{
    TDODoc doc;
    TDrawingDoc* d = doc.mGetOrAddDoc(QStringLiteral("SH600000EXTRA"), 7);
    EXPECT_EQ(d->mstrCmdtCode, QStringLiteral("SH600000"));
    auto box = std::make_unique<TTextBox>();
    box->mSetText(QString(80, QChar(u'字')), QStringLiteral("VeryLongFontName"), 14);
    box->mmDateLeft = box->mDateRight = day(2025, 3, 3);
    EXPECT_EQ(box->mText.size(), 60);
    EXPECT_EQ(box->mFont.family().size(), 6);
    d->mAddItem(std::move(box));
    const QByteArray bytes = doc.mToBytes();
    // magic, count, period, count, code, count, then one text box.
    EXPECT_EQ(bytes.size(), 12 + 4 + 8 + 16 + 4 + 34 + 120 + 12 + 4 + 1 + 8);
    TDODoc back;
    ASSERT_TRUE(back.mFromBytes(bytes));
    const auto* t = dynamic_cast<const TTextBox*>(back.mFindDrawingDoc(QStringLiteral("SH600000"), 7)->mItem(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mText, QString(60, QChar(u'字')));
}

// --- shapes --------------------------------------------------------------------------------

TEST(DrawingShapes, FibonacciTimeZonesAndCyclesAsATable)
{
    const struct {
        int unit;
        std::vector<int> fibo, cycle;   // first offsets
    } rows[] = {{3, {0, 3, 6, 12, 21, 36}, {0, 3, 6, 9, 12, 15}},
                {1, {0, 1, 2, 4, 7, 12}, {0, 1, 2, 3, 4, 5}},
                {5, {0, 5, 10, 20, 35, 60}, {0, 5, 10, 15, 20, 25}}};
    for (const auto& r : rows) {
        const std::vector<int> f = dodraw::fiboOffsets(r.unit), c = dodraw::cycleOffsets(r.unit);
        ASSERT_EQ(f.size(), 20u);
        ASSERT_EQ(c.size(), 20u);
        EXPECT_EQ(std::vector<int>(f.begin(), f.begin() + 6), r.fibo) << r.unit;
        EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + 6), r.cycle) << r.unit;
    }
    // On the pane: a drag over three bars puts lines on bars 2, 5, 8, 14,
    // 23, 38 ... labelled 1, 4, 7, 13, 22, 37 ...; none past the centre.
    Pane p(60);
    auto o = p.drag(tdtFiboLn, p.at(2, 11), p.at(5, 11));
    ASSERT_TRUE(o->mbCreatedSucc);
    QStringList labels;
    for (const auto& l : o->mGeom.mLabels) labels << l.mText;
    ASSERT_GE(labels.size(), 6);
    EXPECT_EQ(labels.mid(0, 6), (QStringList{"1", "4", "7", "13", "22", "37"}));
    EXPECT_LT(labels.size(), 20);
    EXPECT_DOUBLE_EQ(o->mGeom.mLines[4].x1(), p.pane.mIdx2X(23));
    for (const QLineF& l : o->mGeom.mLines) EXPECT_LE(l.x1(), QRectF(p.pane.mCenterMainRect).right());
    // A drag of less than half a bar still counts one bar.
    auto one = p.drag(tdtFiboLn, p.at(2, 11), p.at(2, 11) + QPointF(3, 0));
    EXPECT_EQ(one->mGeom.mLabels[3].mText, QStringLiteral("5"));
}

TEST(DrawingShapes, RegressionChannelOnThreeKnownPoints)
{
    const struct {
        std::vector<double> y;
        double a, b;
    } rows[] = {{{1, 2, 3}, 1, 1}, {{2, 2, 2}, 0, 2}, {{1, 3, 2}, 0.5, 1.5}, {{5}, 0, 5}};
    for (const auto& r : rows) {
        double a = -9, b = -9;
        dodraw::leastSquares(r.y, a, b);
        EXPECT_NEAR(a, r.a, 1e-12);
        EXPECT_NEAR(b, r.b, 1e-12);
    }
    // Closes rising 0.1 a bar over bars 4..6: the line rises one close step
    // a bar; highs and lows sit 0.5 above and below every close.
    Pane p;
    auto o = p.drag(tdtSXTD, p.at(4, 10.4), p.at(6, 10.6));
    auto* ch = dynamic_cast<TLinearLines*>(o.get());
    ASSERT_NE(ch, nullptr);
    ASSERT_TRUE(ch->mbCreatedSucc);
    const double bottom = QRectF(p.pane.mCenterMainRect).bottom();
    const double step = p.pane.mVal2Y(10.4) - p.pane.mVal2Y(10.5);
    EXPECT_NEAR(ch->ma, step, 1e-3);
    EXPECT_NEAR(ch->mb, bottom - p.pane.mVal2Y(10.4), 1e-3);
    EXPECT_NEAR(ch->mb1 - ch->mb, p.pane.mVal2Y(10.4) - p.pane.mVal2Y(10.9), 1e-3);
    EXPECT_NEAR(ch->mb - ch->mb2, p.pane.mVal2Y(9.9) - p.pane.mVal2Y(10.4), 1e-3);
    ASSERT_EQ(ch->mGeom.mLines.size(), 3u);
    EXPECT_NEAR(ch->mGeom.mLines[0].x2(), p.pane.mIdx2X(6), 1e-9);
    // The extended channel reaches the pane's right edge.
    auto ext = p.drag(tdtHGTD, p.at(4, 10.4), p.at(6, 10.6));
    EXPECT_NEAR(ext->mGeom.mLines[0].x2(), QRectF(p.pane.mCenterMainRect).right(), 1e-9);
    // Both anchors on one bar: degenerate, nothing drawn.
    auto flat = p.drag(tdtSXTD, p.at(4, 10.4), p.at(4, 10.8));
    EXPECT_TRUE(flat->mGeom.mLines.empty());
    EXPECT_FALSE(flat->mVerifyValid());
}

TEST(DrawingShapes, ZeroDragFansAreDiscardedAndDegenerateOnesNeitherCrashNorAreSaved)
{
    Drawing p;
    TDODoc& all = p.all;
    TDOPaneTool& tool = p.tool;
    for (int kind : {tdtFiboFan, tdtGan, tdtSpeedFan, tdtFiboArc, tdtLine, tdtRect}) {
        tool.mTool = TDOType(kind);
        const QPointF at = p.at(10, 11);
        ASSERT_EQ(tool.mLBtnDown(at), TDOPaneTool::prForming) << kind;
        tool.mLBtnUp(at);
        EXPECT_EQ(tool.mTool, tdtSelect);
        EXPECT_EQ(all.mObjectCount(), 0) << kind;
    }
    // Degenerate objects from a file: drawn without a fault, never written.
    TDrawingDoc* doc = all.mGetOrAddDoc(QStringLiteral("SH600000"), 7);
    doc->mSetParent(&p.pane);
    for (int kind : {tdtFiboFan, tdtGan, tdtSpeedFan, tdtFiboArc, tdtFiboLn, tdtCycleRange}) {
        auto o = mNewDO(kind);
        o->mmDateLeft = o->mDateRight = p.bars[10].mTime;
        o->msVertLeft = o->msVertRight = 11;
        doc->mAddItem(std::move(o));
    }
    QImage img(p.pane.Width(), p.pane.Height(), QImage::Format_RGB32);
    QPainter g(&img);
    doc->mDrawAll(g);
    g.end();
    TDODoc back;
    ASSERT_TRUE(back.mFromBytes(all.mToBytes()));
    EXPECT_EQ(back.mObjectCount(), 0);
}

TEST(DrawingShapes, LevelToolsFollowTheirFractions)
{
    Pane p;
    const QPointF a = p.at(5, 10.5), b = p.at(15, 11.5);
    auto golden = p.drag(tdtFiboRange, a, b);
    ASSERT_EQ(golden->mGeom.mLines.size(), 6u);
    EXPECT_NEAR(golden->mGeom.mLines[3].y1(), b.y() + (a.y() - b.y()) * 0.382, 1e-6);
    auto up = p.drag(tdtFiboUp, a, b);
    QStringList labels;
    for (const auto& l : up->mGeom.mLabels) labels << l.mText;
    EXPECT_EQ(labels, (QStringList{"0.00%", "100.00%", "-38.20%", "-61.80%", "-100.00%"}));
    auto down = p.drag(tdtFiboUp, b, a);   // P2 below P1
    EXPECT_EQ(down->mGeom.mLabels[1].mText, QStringLiteral("-100.00%"));
    auto space = p.drag(tdtEqRange, a, b);
    EXPECT_EQ(space->mGeom.mLines.size(), 5u);
    // Fan rays start at P1 and end on the centre's edge.
    auto gann = p.drag(tdtGan, a, b);
    ASSERT_EQ(gann->mGeom.mLines.size(), 7u);
    const QRectF c(p.pane.mCenterMainRect);
    for (const QLineF& l : gann->mGeom.mLines) {
        EXPECT_EQ(l.p1(), a);
        const bool onEdge = std::abs(l.x2() - c.left()) < 1e-6 || std::abs(l.x2() - c.right()) < 1e-6 ||
                            std::abs(l.y2() - c.top()) < 1e-6 || std::abs(l.y2() - c.bottom()) < 1e-6;
        EXPECT_TRUE(onEdge) << l.x2() << "," << l.y2();
    }
}

// --- anchors -------------------------------------------------------------------------------

TEST(DrawingAnchors, AnObjectOnDayBarsIsNotShownOnWeekBars)
{
    Drawing p;
    TDOPaneTool& tool = p.tool;
    ASSERT_TRUE(p.all.mFromBytes(everyKind()));
    tool.mResetDODoc(QStringLiteral("SH600000"), kline::kPeriodDay);
    ASSERT_NE(tool.mDrawingDoc, nullptr);
    EXPECT_EQ(tool.mDrawingDoc->mCount(), int(kCreatable.size()));
    tool.mResetDODoc(QStringLiteral("SH600000"), kline::kPeriodWeek);
    EXPECT_EQ(tool.mDrawingDoc, nullptr);
    tool.mResetDODoc(QStringLiteral("SZ000001"), kline::kPeriodWeek);
    ASSERT_NE(tool.mDrawingDoc, nullptr);
    EXPECT_EQ(tool.mDrawingDoc->mCount(), 2);
}

TEST(DrawingAnchors, AnAnchorOnTheRunningWeekOrMonthBarSurvivesItsTimeChange)
{
    for (int period : {kline::kPeriodWeek, kline::kPeriodMonth}) {
        // Bars a week (a month) apart; the last one is the running period,
        // dated on its Tuesday (its 4th) when the object is drawn.
        Pane p(20, period, 7.0);   // Mondays from 2025-03-03
        if (period == kline::kPeriodMonth)
            for (int i = 0; i < 20; ++i) p.bars[size_t(i)].mTime = daySerialOfDate(QDate(2024, 1, 2).addMonths(i));
        const TDateTime drawnOn = p.bars.back().mTime + 1;
        p.bars.back().mTime = drawnOn;
        p.scale();
        auto o = p.drag(tdtEndLine, p.at(15, 11), p.at(19, 11.5));
        ASSERT_TRUE(o->mbCreatedSucc) << period;
        EXPECT_EQ(o->mDateRight, drawnOn);
        // Days later the running bar carries a later date of the same period.
        p.bars.back().mTime = drawnOn + 3;
        EXPECT_TRUE(o->mShapeForming()) << period;
        EXPECT_DOUBLE_EQ(o->mDisRx, p.pane.mIdx2X(19)) << period;
        // The next period is another bar.
        p.bars.back().mTime = drawnOn + (period == kline::kPeriodWeek ? 7 : 31);
        EXPECT_FALSE(o->mShapeForming()) << period;
    }
    // Exact matches for intraday bars and days; a gap finds nothing.
    std::vector<TKLineInfo> bars(3);
    bars[0].mTime = day(2025, 3, 3) + 10.0 / 24;
    bars[1].mTime = day(2025, 3, 3) + 10.0 / 24 + 5.0 / 1440;
    bars[2].mTime = day(2025, 3, 4) + 10.0 / 24;
    EXPECT_EQ(dodraw::barOfDate(bars, kline::kPeriod5Min, bars[1].mTime), 1);
    EXPECT_EQ(dodraw::barOfDate(bars, kline::kPeriod5Min, bars[1].mTime + 2.0 / 1440), -1);
    EXPECT_EQ(dodraw::barOfDate(bars, kline::kPeriodDay, day(2025, 3, 4)), 2);
    EXPECT_EQ(dodraw::barOfDate(bars, kline::kPeriodDay, day(2025, 3, 5)), -1);
}

TEST(DrawingAnchors, AnObjectDrawnOnAdjustedBarsStaysOnTheSamePricesUnadjusted)
{
    // Forward adjustment halves and lowers the prices: adjusted = raw × 0.5 − 0.2.
    Pane p;
    p.raw = p.bars;
    for (TKLineInfo& b : p.bars)
        for (float* v : {&b.msOpen, &b.msHigh, &b.msLow, &b.msClose}) *v = *v * 0.5f - 0.2f;
    p.view.mRawBars = &p.raw;
    p.scale();
    // Drawn at the adjusted close of bar 8: kept as its raw close.
    auto o = p.drag(tdtHorLine, p.at(8, p.bars[8].msClose), p.at(8, p.bars[8].msClose));
    EXPECT_NEAR(o->msVertLeft, p.raw[8].msClose, 1e-4);
    // Without adjustment it sits on the raw close.
    p.view.mRawBars = nullptr;
    p.view.mBars = &p.raw;
    p.scale();
    ASSERT_TRUE(o->mShapeForming());
    EXPECT_NEAR(o->mDisLy, p.pane.mVal2Y(p.raw[8].msClose), 1e-3);
}

TEST(DrawingAnchors, AnchorsFollowEveryCoordinateModeAndScrolling)
{
    Pane p(40);
    auto o = p.drag(tdtEndLine, p.at(5, 10.8), p.at(30, 13.1));
    ASSERT_TRUE(o->mbCreatedSucc);
    const double left = o->msVertLeft, right = o->msVertRight;
    for (TASGraphCoord mode : {cordEqual, cordPercent, cordSemi}) {
        p.pane.mCoordProperty = mode;
        p.scale();
        ASSERT_TRUE(o->mShapeForming()) << int(mode);
        EXPECT_NEAR(o->mDisLy, p.pane.mVal2Y(left), 1e-6) << int(mode);
        EXPECT_NEAR(o->mDisRy, p.pane.mVal2Y(right), 1e-6) << int(mode);
        // A point taken from the screen gives its value back.
        TDateTime d;
        double v;
        ASSERT_TRUE(dodraw::TDOMapper(p.pane).fromScreen(QPointF(o->mDisRx, o->mDisRy), d, v));
        EXPECT_NEAR(v, right, 1e-4) << int(mode);
        EXPECT_EQ(d, p.bars[30].mTime);
    }
    // Scrolling the left anchor out hides the object; back, it shows again.
    p.geo.miFirstBar = 10;
    p.geo.miDrawnBars = 30;
    p.scale();
    EXPECT_FALSE(o->mShapeForming());
    TpHandle h;
    EXPECT_FALSE(o->mPickTest(QPointF(p.pane.mIdx2X(10), p.pane.mVal2Y(12)), h));
    p.geo.miFirstBar = 0;
    p.geo.miDrawnBars = 40;
    p.scale();
    EXPECT_TRUE(o->mShapeForming());
}

// --- picking, moving and resizing ----------------------------------------------------------

TEST(DrawingPick, PickMoveResizeEraseAndDelete)
{
    Drawing p;
    TDODoc& all = p.all;
    TDOPaneTool& tool = p.tool;
    tool.mTool = tdtEndLine;
    const QPointF a = p.at(5, 10.5), b = p.at(20, 12);
    ASSERT_EQ(tool.mLBtnDown(a), TDOPaneTool::prForming);
    tool.mMouseMove((a + b) / 2);
    tool.mLBtnUp(b);
    ASSERT_EQ(all.mObjectCount(), 1);
    TDrawingObj* o = tool.mDrawingDoc->mItem(0);
    EXPECT_EQ(tool.mObjSelected, o);
    EXPECT_EQ(o->mmDateLeft, p.bars[5].mTime);
    EXPECT_EQ(o->mDateRight, p.bars[20].mTime);

    // Within 5 px of the segment, not 7 px off it.
    const QPointF mid = (a + b) / 2;
    TpHandle h;
    EXPECT_TRUE(o->mPickTest(mid + QPointF(0, 4), h));
    EXPECT_EQ(h, HdlNone);
    EXPECT_FALSE(o->mPickTest(mid + QPointF(0, 30), h));
    EXPECT_TRUE(tool.mHitTest(mid));

    // Dragging the body moves both anchors by whole bars.
    const double pitch = p.pane.mGetBarSpacing();
    ASSERT_EQ(tool.mLBtnDown(mid), TDOPaneTool::prGrabbed);
    EXPECT_EQ(tool.mActive(), o);
    tool.mLBtnUp(mid + QPointF(3 * pitch, 0));
    EXPECT_EQ(o->mmDateLeft, p.bars[8].mTime);
    EXPECT_EQ(o->mDateRight, p.bars[23].mTime);
    EXPECT_NEAR(o->msVertLeft, 10.5, 1e-3);

    // The right handle resizes: the left anchor stays.
    const QPointF right(o->mDisRx, o->mDisRy);
    ASSERT_EQ(tool.mLBtnDown(right), TDOPaneTool::prGrabbed);
    EXPECT_EQ(o->mHdlSlcted, HdlRD);
    tool.mLBtnUp(p.at(30, 11));
    EXPECT_EQ(o->mmDateLeft, p.bars[8].mTime);
    EXPECT_EQ(o->mDateRight, p.bars[30].mTime);
    EXPECT_NEAR(o->msVertRight, 11, 1e-3);

    // The eraser deletes the first object hit; Delete the selected one.
    tool.mTool = tdtHorLine;
    tool.mLBtnDown(p.at(3, 13));
    tool.mLBtnUp(p.at(3, 13));
    ASSERT_EQ(all.mObjectCount(), 2);
    tool.mTool = tdtEraser;
    EXPECT_EQ(tool.mLBtnDown(QPointF(o->mDisLx, o->mDisLy)), TDOPaneTool::prErased);
    EXPECT_EQ(all.mObjectCount(), 1);
    EXPECT_EQ(tool.mDrawingDoc->mItem(0)->mObjType, tdtHorLine);
    EXPECT_TRUE(tool.mDelCurObj());
    EXPECT_EQ(all.mObjectCount(), 0);
    EXPECT_FALSE(tool.mDelCurObj());
}
