// Indicator engine: primitives against hand-worked tables, every built-in
// indicator against values computed by indicator_expected.py (brute force
// from the formula definitions), the catalogue file, validity states and
// the faults of long histories, index-level deviations and zero divisors.
#include "charts/kline/indicators/ZBInterface.h"
#include "model/VelupUtils.h"

#include "IndicatorExpected.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using ind::TSeries;

namespace {

// The generator of indicator_expected.py.
std::vector<TKLineInfo> makeBars(int n, int shift = 0)
{
    std::vector<TKLineInfo> out;
    for (int i = 0; i < n; ++i) {
        // Shifting the generator index moves the whole price pattern along. The times still start
        // at 45000, so makeBars(700, 5) at position 0 carries the prices that unshifted position 5
        // would have.
        const int j = i + shift;
        TKLineInfo b;
        b.mTime = 45000 + i;
        // Only an unshifted series opens with three flat bars at 20 and volume 1000, so the first
        // windows of every indicator see zero ranges. A shifted series starts straight on the
        // formula.
        if (i < 3 && shift == 0) {
            b.msOpen = b.msHigh = b.msLow = b.msClose = 20;
            b.mi64Volume = 1000;
        } else {
            // The close mixes a step repeating every 17 bars, a saw repeating every 5 bars and a
            // slow climb of j/64. For j = 5 it is 20 + (38 % 17)/4 + 0 + 5/64 = 21.078125.
            const double c = 20 + ((j * 7 + 3) % 17) / 4.0 + (j % 5) / 8.0 + j / 64.0;
            // The open lies within ±0.5 of the close. For j = 5, (25 % 9) − 4 = 3 gives an open of
            // 21.453125.
            const double o = c + (((j * 5) % 9) - 4) / 8.0;
            b.msClose = float(c);
            b.msOpen = float(o);
            // The high and low are pushed outward from the larger and smaller of open and close,
            // so low ≤ open, close ≤ high always holds. For j = 5 the high is 21.453125 and the
            // low is 21.078125 − 6/16 = 20.703125.
            b.msHigh = float(std::max(o, c) + ((j * 3) % 5) / 8.0);
            b.msLow = float(std::min(o, c) - ((j * 11) % 7) / 16.0);
            // Volume stays in 1000 ... 6002. For j = 5, 39595 % 5003 = 4574, so the volume is
            // 5574.
            b.mi64Volume = 1000 + (int64_t(j) * 7919) % 5003;
        }
        out.push_back(b);
    }
    return out;
}

// The trend series of indicator_expected.py.
std::vector<TKLineInfo> trendBars(int n)
{
    std::vector<TKLineInfo> out;
    double c = 10;
    for (int i = 0; i < n; ++i) {
        TKLineInfo b;
        b.mTime = 45000 + i;
        double o, h, l;
        // Bars 300 to 329 form a steep run: each close rises 0.25 and the high equals the close.
        // The open sits 1/8 below and the low 1/16 below the open.
        if (i >= 300 && i < 330) {
            c += 1.0 / 4;
            o = c - 1.0 / 8;
            h = c;
            l = o - 1.0 / 16;
        } else {
            // Outside the run the close creeps up 1/256 a bar, while the high sits 16 above. The
            // close therefore stays pinned near the bottom of a very wide range.
            if (i > 0) c += 1.0 / 256;
            o = c - 1.0 / 64;
            h = c + 16;
            l = c - 1.0 / 32;
        }
        b.msOpen = float(o);
        b.msHigh = float(h);
        b.msLow = float(l);
        b.msClose = float(c);
        // Every 50th bar after the first carries a volume spike of 10000, and bars 25, 75, … dip
        // to 500. All other volumes lie in 1000 ... 1099.
        b.mi64Volume = i % 50 == 0 && i > 0 ? 10000 : i % 50 == 25 ? 500 : 1000 + (i * 37) % 100;
        out.push_back(b);
    }
    return out;
}

std::vector<TKLineInfo> indexBars()
{
    // The index history is 631 bars. It holds one extra bar at time 44990, before every stock bar,
    // followed by the shifted 700 bars with every position ending in 7 removed. Its times
    // therefore never line up one-to-one with a stock series.
    std::vector<TKLineInfo> all = makeBars(700, 5), out;
    TKLineInfo extra;
    extra.mTime = 44990;
    extra.msOpen = extra.msHigh = extra.msLow = extra.msClose = 1;
    out.push_back(extra);
    for (int i = 0; i < 700; ++i)
        if (i % 10 != 7) out.push_back(all[size_t(i)]);
    return out;
}

// Every value starts valid. The flags given overwrite only the first entries, in order, so
// series({…}, {1, 0}) marks just the second value invalid.
TSeries series(std::initializer_list<double> v, std::initializer_list<int> ok = {})
{
    TSeries s;
    s.v = v;
    s.ok.assign(s.v.size(), 1);
    size_t i = 0;
    for (int f : ok) s.ok[i++] = uint8_t(f);
    return s;
}

// Values must match to 1e-9. Validity is checked only for as many leading flags as are listed, so
// an empty list checks none of them.
void expectSeries(const TSeries& got, std::initializer_list<double> v, std::initializer_list<int> ok,
                  const char* what)
{
    ASSERT_EQ(got.size(), int(v.size())) << what;
    size_t i = 0;
    for (double e : v) {
        EXPECT_NEAR(got.v[i], e, 1e-9) << what << " at " << i;
        ++i;
    }
    i = 0;
    for (int f : ok) {
        EXPECT_EQ(got.ok[i], f) << what << " validity at " << i;
        ++i;
    }
}

}  // namespace

// x = 1 3 2 5 4, worked by hand.
TEST(IndPrimitives, HandWorkedTable)
{
    const TSeries x = series({1, 3, 2, 5, 4});
    TSeries out;
    ind::MA(x, 3, out);
    // While the window is still filling, MA averages what it has (1, then (1 + 3)/2 = 2) but marks
    // those bars invalid.
    expectSeries(out, {1, 2, 2, 10.0 / 3, 11.0 / 3}, {0, 0, 1, 1, 1}, "MA");
    ind::SMA(x, 3, 1, out);
    // SMA(x, 3, 1) weights the new value 1 and the previous result 2, out of 3, starting from
    // x[0]. Bar 1 is therefore (3 + 2·1)/3 = 5/3.
    expectSeries(out, {1, 5.0 / 3, 16.0 / 9, (5 + 32.0 / 9) / 3, (4 + 2 * (5 + 32.0 / 9) / 3) / 3},
                 {1, 1, 1, 1, 1}, "SMA");
    ind::EMA(x, 3, out);
    // EMA with N = 3 uses a weight of 2/(3+1) = 1/2, which gives (3+1)/2 = 2, (2+2)/2 = 2, (5+2)/2
    // = 3.5 and (4+3.5)/2 = 3.75. Every bar counts as valid.
    expectSeries(out, {1, 2, 2, 3.5, 3.75}, {1, 1, 1, 1, 1}, "EMA");
    ind::SUM(x, 2, out);
    expectSeries(out, {1, 4, 5, 7, 9}, {1, 1, 1, 1, 1}, "SUM 2");
    ind::SUM(x, 0, out);
    expectSeries(out, {1, 4, 6, 11, 15}, {1, 1, 1, 1, 1}, "SUM from the first bar");
    // COUNT tallies the non-zero values in the last two bars. At bar 4 the window holds 2 and 3,
    // so the count is 2.
    ind::COUNT(series({0, 1, 0, 2, 3}), 2, out);
    expectSeries(out, {0, 1, 1, 1, 2}, {1, 1, 1, 1, 1}, "COUNT");
    ind::HHV(x, 2, out);
    expectSeries(out, {1, 3, 3, 5, 5}, {1, 1, 1, 1, 1}, "HHV");
    ind::LLV(x, 3, out);
    expectSeries(out, {1, 1, 1, 2, 2}, {1, 1, 1, 1, 1}, "LLV");
    ind::LLV(x, 0, out);
    expectSeries(out, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, "LLV from the first bar");
    // For the first two bars REF falls back to x[0], and it keeps them valid.
    ind::REF(x, 2, out);
    expectSeries(out, {1, 1, 1, 3, 2}, {1, 1, 1, 1, 1}, "REF");
    ind::STD(x, 3, out);
    // STD is the sample deviation, divided by k − 1. For bar 3 the window 3, 2, 5 has mean 10/3
    // and squared deviations summing to 42/9, so the variance is 21/9. A single value gives 0.
    expectSeries(out, {0, std::sqrt(2.0), 1, std::sqrt(21.0 / 9), std::sqrt(21.0 / 9)}, {1, 1, 1, 1, 1}, "STD");
    ind::AVEDEV(x, 3, out);
    // AVEDEV at bar 2 is (|1−2| + |3−2| + |2−2|)/3 = 2/3. Like MA, it stays invalid until its
    // window is full.
    expectSeries(out, {0, 0, 2.0 / 3, 10.0 / 9, 10.0 / 9}, {0, 0, 1, 1, 1}, "AVEDEV");
    ind::BSSIGNAL(series({1, 1, 0, 0, 1}), series({0, 0, 1, 1, 0}), out);
    // A signal is 1 when the first condition turns on and 2 when the second does. A repeat of the
    // same state gives 0, so bars 1 and 3 are silent.
    expectSeries(out, {1, 0, 2, 0, 1}, {1, 1, 1, 1, 1}, "SIGNAL");
}

TEST(IndPrimitives, ValidityFollowsTheInputs)
{
    // The second value is not valid: windows holding it are not valid either.
    const TSeries x = series({1, 3, 2, 5, 4}, {1, 0, 1, 1, 1});
    TSeries out;
    ind::MA(x, 2, out);
    // An MA window is invalid both while it fills and while it contains the bad value. Bar 2's
    // window {3, 2} holds it, so only bars 3 and 4 are valid.
    expectSeries(out, {1, 2, 2.5, 3.5, 4.5}, {0, 0, 0, 1, 1}, "MA");
    ind::HHV(x, 2, out);
    // HHV has no fill-up delay, so bar 0 is valid. Bars 1 and 2 fail only because their windows
    // reach the bad value.
    expectSeries(out, {1, 3, 3, 5, 5}, {1, 0, 0, 1, 1}, "HHV");
    ind::EMA(x, 3, out);
    // For EMA only the bar whose own input is invalid loses its flag. The bars after it stay valid
    // even though they carry its value forward.
    EXPECT_EQ(out.ok, (std::vector<uint8_t>{1, 0, 1, 1, 1}));
    ind::REF(x, 1, out);
    // REF moves the flag along with the value: bar 2 takes x[1] and its invalidity.
    EXPECT_EQ(out.ok, (std::vector<uint8_t>{1, 1, 0, 1, 1}));
}

// The one-pass kernels give exactly what the step-by-step primitives give.
TEST(IndPrimitives, FusedKernelsMatchTheirStepByStepForm)
{
    for (int cnt : {1, 2, 5, 23, 24, 25, 1001}) {
        TSeries x;
        // The input is deterministic and irregular, around 3000, and every value is valid, so the
        // fused paths are taken.
        for (int i = 0; i < cnt; ++i) x.v.push_back(3000 + ((i * 7919) % 1009) * 0.37 - (i % 13) * 3.5);
        x.ok.assign(x.v.size(), 1);
        TSeries a, b, c, fused;
        ind::EMA(x, 12, a);
        ind::EMA(a, 12, b);
        ind::EMA(b, 12, c);
        ind::EMA3(x, 12, fused);
        // The comparison is exact, not approximate. The fused triple average must round exactly as
        // three separate EMA passes do.
        EXPECT_EQ(fused.v, c.v) << cnt;
        EXPECT_EQ(fused.ok, c.ok) << cnt;

        TSeries mean, sd, ma, std;
        // The mean may differ from MA only in the last digits, but the deviation must equal STD
        // exactly.
        ind::MASTD(x, 20, mean, sd);
        ind::MA(x, 20, ma);
        ind::STD(x, 20, std);
        for (int i = 0; i < cnt; ++i) {
            EXPECT_NEAR(mean.v[size_t(i)], ma.v[size_t(i)], 1e-9) << i;
            EXPECT_EQ(sd.v[size_t(i)], std.v[size_t(i)]) << i;
        }
        EXPECT_EQ(mean.ok, ma.ok);
        const size_t len = static_cast<size_t>(cnt);
        std::vector<float> mid(len), up(len), down(len);
        // The flags are pre-filled with 7, which is neither 0 nor 1, so any slot that BANDS leaves
        // unwritten fails the comparison below.
        std::vector<uint8_t> ok(len, 7);
        // The width factor 2 places the bands at mean ± 2·sd, stored as floats. BANDS returns true
        // only when it handled the input in one pass.
        ASSERT_TRUE(ind::BANDS(x, 20, 2, mid.data(), up.data(), down.data(), ok.data()));
        for (int i = 0; i < cnt; ++i) {
            EXPECT_EQ(mid[size_t(i)], float(mean.v[size_t(i)])) << i;
            // The bands within a few units in the last place of a float.
            const double up2 = mean.v[size_t(i)] + 2 * sd.v[size_t(i)], down2 = mean.v[size_t(i)] - 2 * sd.v[size_t(i)];
            EXPECT_NEAR(up[size_t(i)], up2, 4e-7 * std::fabs(up2)) << i;
            EXPECT_NEAR(down[size_t(i)], down2, 4e-7 * std::fabs(down2)) << i;
            // A band bar is valid only where both the mean and the deviation are valid.
            EXPECT_EQ(ok[size_t(i)], mean.ok[size_t(i)] & sd.ok[size_t(i)]) << i;
        }
    }
    // An input with a gap goes the step-by-step way.
    const TSeries gap = series({1, 3, 2}, {1, 0, 1});
    float f[3];
    uint8_t ok[3];
    // On false nothing about the outputs is checked; the caller must compute the bands itself.
    EXPECT_FALSE(ind::BANDS(gap, 2, 2, f, f, f, ok));
}

// TRIX's one-pass change against the triple average it comes from, through
// blocks, tails and divisors of zero (a history that starts at 0).
TEST(IndPrimitives, TrixChangeMatchesTheTripleAverage)
{
    for (bool zeros : {false, true})
        for (int cnt : {1, 2, 5, 6, 7, 1001}) {
            TSeries x;
            for (int i = 0; i < cnt; ++i)
                x.v.push_back(zeros && i < 9 ? 0.0 : 3000 + ((i * 7919) % 1009) * 0.37 - (i % 13) * 3.5);
            x.ok.assign(x.v.size(), 1);
            TSeries t, change;
            ind::EMA3(x, 12, t);
            const size_t len = static_cast<size_t>(cnt);
            std::vector<float> line(len);
            std::vector<uint8_t> lineOk(len, 7);
            ASSERT_TRUE(ind::TRIXCHANGE(x, 12, change, line.data(), lineOk.data()));
            for (size_t i = 0; i < len; ++i) {
                // Bar 0 compares with itself, so its change is 0 and valid unless its value is
                // zero.
                const double prev = t.v[i ? i - 1 : 0];
                // A previous average within 1e-9 of zero yields 0 and an invalid flag, never an
                // infinity.
                const bool zero = std::fabs(prev) <= 1e-9;
                EXPECT_EQ(change.v[i], zero ? 0.0 : (t.v[i] - prev) / prev * 100) << cnt << " " << i;
                EXPECT_EQ(change.ok[i], !zero) << cnt << " " << i;
                EXPECT_EQ(line[i], float(change.v[i])) << i;
                EXPECT_EQ(lineOk[i], change.ok[i]) << i;
            }
        }
    const TSeries gap = series({1, 3, 2}, {1, 0, 1});
    TSeries change;
    float f[3];
    uint8_t ok[3];
    EXPECT_FALSE(ind::TRIXCHANGE(gap, 2, change, f, ok));
}

// Monotonic-queue extremes against a brute-force scan on a zigzag series.
TEST(IndPrimitives, WindowExtremesMatchBruteForce)
{
    TSeries x;
    // The series zigzags, so the window maxima and minima change often and the queue keeps
    // evicting entries.
    for (int i = 0; i < 3000; ++i) x.v.push_back(((i * 7919) % 1009) - (i % 13) * 3.5);
    x.ok.assign(x.v.size(), 1);
    // n = 1 returns each value itself. n = 5000 is longer than the 3000 bars, so every window
    // reaches back to bar 0.
    for (int n : {1, 2, 7, 64, 5000}) {
        TSeries hi, lo;
        ind::HHV(x, n, hi);
        ind::LLV(x, n, lo);
        for (int i = 0; i < x.size(); ++i) {
            double h = x.v[size_t(i)], l = h;
            for (int j = std::max(0, i - n + 1); j <= i; ++j) {
                h = std::max(h, x.v[size_t(j)]);
                l = std::min(l, x.v[size_t(j)]);
            }
            ASSERT_EQ(hi.v[size_t(i)], h) << "n " << n << " i " << i;
            ASSERT_EQ(lo.v[size_t(i)], l) << "n " << n << " i " << i;
        }
    }
}

// Index-level prices that hardly move: a single-precision sum of squares
// turns such a variance negative. The deviation stays real and accurate.
TEST(IndPrimitives, StdAtIndexLevelNeverNegative)
{
    TSeries x;
    // Each value is rounded through float and sits near 3456.789 with steps of 0.01, so squares of
    // the level dwarf the variance.
    for (int i = 0; i < 20000; ++i) x.v.push_back(double(float(3456.789 + (i % 3) * 0.01)));
    x.ok.assign(x.v.size(), 1);
    TSeries out;
    ind::STD(x, 20, out);
    for (int i : {1, 2, 19, 500, 19999}) {
        // Before bar 19 the window holds only i + 1 values. Bar 1, for example, uses two.
        const int k = std::min(i + 1, 20);
        double m = 0;
        for (int j = i - k + 1; j <= i; ++j) m += x.v[size_t(j)];
        m /= k;
        double var = 0;
        for (int j = i - k + 1; j <= i; ++j) var += (x.v[size_t(j)] - m) * (x.v[size_t(j)] - m);
        const double expected = std::sqrt(var / (k - 1));
        EXPECT_FALSE(std::isnan(out.v[size_t(i)])) << i;
        EXPECT_NEAR(out.v[size_t(i)], expected, 1e-9) << i;
    }
    TSeries flat;
    // An entirely flat series must give exactly 0 at every bar.
    flat.fill(100, 3456.789);
    ind::STD(flat, 20, out);
    for (double v : out.v) EXPECT_EQ(v, 0.0);
}

// The rolling deviation against a two-pass one over each window, where
// rolling sums lose their digits: a flat run after values near 1e8 (flat
// windows must give exactly 0, never a residue of the large squares),
// tiny moves at 1e6, a jump down to small values and values around zero.
TEST(IndPrimitives, StdMatchesTwoPassWhereRollingSumsLoseDigits)
{
    TSeries x;
    // Segments follow in this order: values near 1e8, a flat run, a slow climb near 1e6, small
    // steps near 0.5 and tiny values on both sides of zero.
    for (int i = 0; i < 40; ++i) x.v.push_back(1e8 + (i % 7) * 1000.0);
    for (int i = 0; i < 60; ++i) x.v.push_back(3000.25);
    for (int i = 0; i < 3000; ++i) x.v.push_back(1e6 + (i % 3) * 0.01 + i * 1e-4);
    for (int i = 0; i < 60; ++i) x.v.push_back(0.5 + (i % 4) * 0.125);
    for (int i = 0; i < 60; ++i) x.v.push_back(((i * 37) % 11 - 5) * 1e-3);
    x.ok.assign(x.v.size(), 1);
    for (int n : {1, 5, 20, 64}) {
        TSeries out;
        ind::STD(x, n, out);
        for (int i = 0; i < x.size(); ++i) {
            const int k = std::min(i + 1, n);
            double m = 0, lo = x.v[size_t(i)], hi = lo;
            for (int j = i - k + 1; j <= i; ++j) {
                m += x.v[size_t(j)];
                lo = std::min(lo, x.v[size_t(j)]);
                hi = std::max(hi, x.v[size_t(j)]);
            }
            m /= k;
            double var = 0;
            for (int j = i - k + 1; j <= i; ++j) var += (x.v[size_t(j)] - m) * (x.v[size_t(j)] - m);
            // A one-value window has no sample deviation; the code reports 0 for it.
            const double expected = k > 1 ? std::sqrt(var / (k - 1)) : 0.0;
            const double got = out.v[size_t(i)];
            ASSERT_FALSE(std::isnan(got)) << "n " << n << " i " << i;
            // A flat window needs an exact 0. Elsewhere a relative error of 1e-6 is accepted.
            if (lo == hi) ASSERT_EQ(got, 0.0) << "flat window, n " << n << " i " << i;
            else ASSERT_NEAR(got, expected, 1e-6 * expected) << "n " << n << " i " << i;
        }
    }
}

class IndicatorEngine : public ::testing::Test {
protected:
    // A single engine is loaded from INDICATOR_XML for the whole suite and freed once afterwards.
    // The tests share it and must not change its catalogue.
    static void SetUpTestSuite() { engine = new TZBInterface(QStringLiteral(INDICATOR_XML)); }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }
    static TZBInterface* engine;
};
TZBInterface* IndicatorEngine::engine = nullptr;

TEST_F(IndicatorEngine, ShippedCatalogueHasEveryFormula)
{
    ASSERT_GT(engine->count(), 0);
    for (const QString& name : TZBInterface::mFormulaNames()) {
        const TIndicator* ind = engine->mGetPIndByName(name);
        ASSERT_NE(ind, nullptr) << name.toStdString();
        // Each entry's number of output lines must match the line count declared for its formula
        // name.
        EXPECT_EQ(ind->mbyValCount, TZBInterface::mFormulaLineCount(name)) << name.toStdString();
        for (int k = 0; k < ind->mbyVarCount; ++k) {
            const TVarVal& v = ind->maDefVar[size_t(k)];
            // Every parameter default must lie within its own min and max.
            EXPECT_TRUE(v.mwMin <= v.mwDefault && v.mwDefault <= v.mwMax) << name.toStdString() << " P" << k + 1;
        }
        for (int k = 0; k < ind->mbyValCount; ++k)
            EXPECT_FALSE(ind->maVal[size_t(k)].name.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(engine->count(), TZBInterface::mFormulaNames().size());
    EXPECT_TRUE(engine->mGetPIndByName("BOLL")->mbMainAsis);
    EXPECT_EQ(engine->mGetPIndByName("MACD")->maValDrawStyle[2], dsColorStick);
    EXPECT_EQ(engine->mGetPIndByName("KDJ")->mbyCoordCount, 3);
    // Lookup by name gives the catalogue position: MA is first, and an unknown name gives −1.
    EXPECT_EQ(engine->mGetIndIndex("MA"), 0);
    EXPECT_EQ(engine->mGetIndIndex("nothing"), -1);
}

// Every indicator, line and listed bar against the independent values.
TEST_F(IndicatorEngine, ValuesMatchIndependentComputation)
{
    // e.series picks a history: 0 is 60 bars, 1 is 700 bars and 2 is the trend series.
    const std::vector<TKLineInfo> series[3] = {makeBars(60), makeBars(700), trendBars(700)};
    const std::vector<TKLineInfo> index = indexBars();
    // Results are cached by (name, series), so each formula runs once per history however many
    // expected values refer to it.
    std::map<std::pair<std::string, int>, TIndResult> results;
    for (const IndExpected& e : kIndExpected) {
        const auto key = std::make_pair(std::string(e.name), e.series);
        auto it = results.find(key);
        if (it == results.end()) {
            const QString name = QString::fromUtf8(e.name);
            TIndResult r;
            // Only the 飞龙在天 formula receives the index bars; every other formula is given an empty
            // index.
            ASSERT_EQ(engine->mGetIndValsEx(name, 7, series[e.series], r,
                                            name == "飞龙在天" ? index : std::vector<TKLineInfo>{}),
                      indRight)
                << e.name;
            it = results.emplace(key, std::move(r)).first;
        }
        const TIndResult& r = it->second;
        ASSERT_LT(e.line, r.lineCount()) << e.name;
        EXPECT_EQ(r.valid(e.line, e.bar), e.valid)
            << e.name << " series " << e.series << " line " << e.line << " bar " << e.bar;
        // The tolerance is 2e-5 relative, but absolute for values below 1 in size.
        EXPECT_NEAR(r.value(e.line, e.bar), e.value, 2e-5 * std::max(1.0, std::fabs(e.value)))
            << e.name << " series " << e.series << " line " << e.line << " bar " << e.bar;
    }
    // The expected table must cover every formula, with exactly three (name, series) pairs beyond
    // one per formula. Adding a formula without expected values breaks this count.
    EXPECT_EQ(results.size(), size_t(TZBInterface::mFormulaNames().size()) + 3);
}

TEST_F(IndicatorEngine, StickLinesCarryFromToAndWidth)
{
    TIndResult r;
    ASSERT_EQ(engine->mGetIndValsEx("先锋量能", 7, makeBars(200), r), indRight);
    for (int line : {1, 2, 3, 4, 8}) {
        EXPECT_EQ(r.maRetType[size_t(line)], kIndValStick);
        EXPECT_EQ(r.maStickTo[size_t(line)][50], 0.0f);
        EXPECT_EQ(r.maStickWidth[size_t(line)][50], 10.0f);
    }
    EXPECT_NEAR(r.value(8, 50), r.value(0, 50) * 2 / 3, 1e-3);
    EXPECT_EQ(r.maRetType[0], kIndValArray);
    ASSERT_EQ(engine->mGetIndValsEx("牛股侦探", 7, makeBars(300), r), indRight);
    for (int i = 0; i < 300; ++i) {
        if (r.valid(4, i)) {
            EXPECT_LT(r.value(4, i), r.value(1, i));
            EXPECT_EQ(r.maStickTo[4][size_t(i)], r.value(1, i));
        }
        if (r.valid(5, i)) {
            EXPECT_GT(r.value(5, i), r.value(2, i));
        }
    }
}

// Bars of zero prices and of one flat price: every divisor is 0 somewhere.
// No valid value may be an infinity or NaN.
TEST_F(IndicatorEngine, ZeroDivisorsGiveNoValue)
{
    // Zero prices come with zero volume, while the flat 12.5 series has volume 500. Both make
    // every range zero.
    for (float price : {0.0f, 12.5f}) {
        std::vector<TKLineInfo> bars(300);
        for (int i = 0; i < 300; ++i) {
            bars[size_t(i)].mTime = 45000 + i;
            bars[size_t(i)].msOpen = bars[size_t(i)].msHigh = bars[size_t(i)].msLow = bars[size_t(i)].msClose = price;
            bars[size_t(i)].mi64Volume = price == 0 ? 0 : 500;
        }
        for (const QString& name : TZBInterface::mFormulaNames()) {
            TIndResult r;
            // The bars serve as their own index history, so every formula, including the one that
            // needs an index, gets input.
            ASSERT_EQ(engine->mGetIndValsEx(name, 7, bars, r, bars), indRight);
            for (int k = 0; k < r.lineCount(); ++k)
                for (int i = 0; i < 300; ++i)
                    if (r.valid(k, i)) {
                        EXPECT_TRUE(std::isfinite(r.value(k, i))) << name.toStdString() << " " << k;
                    }
        }
        // The result object is reused and overwritten by each call.
        TIndResult r;
        engine->mGetIndValsEx("W&R", 7, bars, r);
        EXPECT_FALSE(r.valid(0, 100));
        engine->mGetIndValsEx("KDJ", 7, bars, r);
        EXPECT_FALSE(r.valid(0, 100));
        engine->mGetIndValsEx("RSI", 7, bars, r);
        EXPECT_FALSE(r.valid(0, 100));
        engine->mGetIndValsEx("CCI", 7, bars, r);
        EXPECT_FALSE(r.valid(0, 100));
        engine->mGetIndValsEx("DMI", 7, bars, r);
        EXPECT_FALSE(r.valid(0, 100));
        if (price == 0) {
            engine->mGetIndValsEx("BIAS", 7, bars, r);
            EXPECT_FALSE(r.valid(0, 100));
            engine->mGetIndValsEx("TRIX", 7, bars, r);
            EXPECT_FALSE(r.valid(0, 100));
            engine->mGetIndValsEx("先锋量能", 7, bars, r);
            EXPECT_FALSE(r.valid(4, 100));
        }
    }
}

// Longer than the 16384-value scratch of old: nothing is cut or overrun.
TEST_F(IndicatorEngine, HistoryLongerThanSixteenThousandBars)
{
    const int n = 40000;
    std::vector<TKLineInfo> bars = std::vector<TKLineInfo>(size_t(n));
    for (int i = 0; i < n; ++i) {
        bars[size_t(i)].mTime = 30000 + i;
        // Prices cycle through 0 ... 99 with the high one above, and volume stays 0.
        bars[size_t(i)].msClose = bars[size_t(i)].msOpen = float(i % 100);
        bars[size_t(i)].msHigh = float(i % 100 + 1);
        bars[size_t(i)].msLow = float(i % 100);
    }
    TIndResult r;
    ASSERT_EQ(engine->mGetIndValsEx("MA", 7, bars, r), indRight);
    ASSERT_EQ(r.maRetVal[0].size(), size_t(n));
    // MA5 of ...95, 96, 97, 98, 99 at the last bar.
    EXPECT_FLOAT_EQ(r.value(0, n - 1), 97.0f);
    EXPECT_TRUE(r.valid(0, n - 1));
    // Every formula must return as many values as there are bars.
    for (const QString& name : TZBInterface::mFormulaNames()) {
        ASSERT_EQ(engine->mGetIndValsEx(name, 7, bars, r, bars), indRight) << name.toStdString();
        EXPECT_EQ(r.maRetVal[0].size(), size_t(n));
    }
}

// A flat close after closes near 1e8: the bands close on the middle line.
TEST_F(IndicatorEngine, BollBandsCloseOnAFlatWindowAfterLargeValues)
{
    std::vector<TKLineInfo> bars = makeBars(120);
    for (int i = 0; i < 120; ++i) {
        // The first 50 closes are near 1e8 and the rest equal 3000.25, with all four prices set
        // alike.
        const float c = i < 50 ? float(1e8 + (i % 9) * 4096.0) : 3000.25f;
        bars[size_t(i)].msClose = bars[size_t(i)].msOpen = bars[size_t(i)].msHigh = bars[size_t(i)].msLow = c;
    }
    TIndResult r;
    ASSERT_EQ(engine->mGetIndValsEx("BOLL", 7, bars, r), indRight);
    // From bar 69 on, the 20-bar window holds only the flat bars 50 ... 69. The middle line and
    // both bands must then equal 3000.25 exactly.
    for (int i = 50 + 19; i < 120; ++i) {
        EXPECT_EQ(r.value(0, i), 3000.25f) << i;
        EXPECT_EQ(r.value(1, i), r.value(0, i)) << i;
        EXPECT_EQ(r.value(2, i), r.value(0, i)) << i;
    }
}

// Columns made once (and the last bar read again after a push) give every
// formula's lines exactly as the bar records do.
TEST_F(IndicatorEngine, ColumnsGiveTheSameLinesAsBarRecords)
{
    std::vector<TKLineInfo> bars = makeBars(700);
    const std::vector<TKLineInfo> index = indexBars();
    TBarColumns columns;
    // The columns are filled once from the bar records. After this, only updateLast keeps them in
    // step.
    columns.assign(bars.data(), int(bars.size()));
    // Each formula runs once on the bar records and once on the columns, with the same index
    // history, and the values, flags and stick bases must match exactly.
    auto same = [&](const char* when) {
        for (const QString& name : TZBInterface::mFormulaNames()) {
            const TIndicator* ind = engine->mGetPIndByName(name);
            TIndResult a, b;
            ASSERT_EQ(engine->mGetIndValsEx(ind, 7, bars.data(), int(bars.size()), index.data(), int(index.size()),
                                            false, a),
                      indRight);
            ASSERT_EQ(engine->mGetIndValsEx(ind, 7, columns, index.data(), int(index.size()), false, b), indRight);
            EXPECT_EQ(a.maRetVal, b.maRetVal) << name.toStdString() << ' ' << when;
            EXPECT_EQ(a.maRetBool, b.maRetBool) << name.toStdString() << ' ' << when;
            EXPECT_EQ(a.maStickTo, b.maStickTo) << name.toStdString() << ' ' << when;
        }
    };
    same("as assigned");
    TKLineInfo& last = bars.back();
    last.msClose += 1.5f;
    // The high is raised if needed so that it stays at or above the new close.
    last.msHigh = std::max(last.msHigh, last.msClose);
    last.mi64Volume += 777;
    // Only the last bar changed, so re-reading that bar alone must make the columns agree with a
    // full run.
    columns.updateLast();
    same("after the last bar moved");
}

TEST_F(IndicatorEngine, ValidityStates)
{
    const std::vector<TKLineInfo> bars = makeBars(60);
    TIndResult r;
    EXPECT_EQ(engine->mGetIndValsEx("NOSUCH", 7, bars, r), indNoIndError);
    // An unknown name gives indNoIndError and an empty result.
    EXPECT_EQ(r.lineCount(), 0);

    const TIndicator* macd = engine->mGetPIndByName("MACD");
    // The explicit array replaces the catalogue defaults for this one call.
    std::array<int, kIndFormulaParams> p{5, 10, 4, 0, 0, 0};
    EXPECT_EQ(engine->mGetIndValsEx(macd, 7, bars.data(), 60, nullptr, 0, false, r, &p), indRight);
    // MACD with P = 5, 10, 4 equals the default engine run with those defaults.
    TIndicator custom = *macd;
    custom.maDefVar[0].mwDefault = 5;
    custom.maDefVar[1].mwDefault = 10;
    custom.maDefVar[2].mwDefault = 4;
    TIndResult r2;
    EXPECT_EQ(engine->mGetIndValsEx(&custom, 7, bars.data(), 60, nullptr, 0, false, r2), indRight);
    EXPECT_EQ(r.maRetVal, r2.maRetVal);
    p[0] = 1000;                                    // above the maximum 200
    // A parameter above its maximum refuses the whole call with indOutParaError.
    EXPECT_EQ(engine->mGetIndValsEx(macd, 7, bars.data(), 60, nullptr, 0, false, r, &p), indOutParaError);

    // With mFbdCircle holding 0, a call with that value as its second argument is refused with
    // indOutCirError.
    custom.mFbdCircle = {0};
    EXPECT_EQ(engine->mGetIndValsEx(&custom, 0, bars.data(), 60, nullptr, 0, false, r), indOutCirError);
    // An empty history still succeeds, giving three lines with no values.
    EXPECT_EQ(engine->mGetIndValsEx(&custom, 7, bars.data(), 0, nullptr, 0, false, r), indRight);
    EXPECT_EQ(r.lineCount(), 3);
    EXPECT_TRUE(r.maRetVal[0].empty());
}

TEST(IndicatorCatalogue, WriteReadRoundTrip)
{
    TZBInterface a(QStringLiteral(INDICATOR_XML));
    ASSERT_GT(a.count(), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath("indicator.xml");
    // The catalogue is written to a temporary file and read back. The XML text must come out
    // identical.
    ASSERT_TRUE(a.mWriteXMLConfigs(path));
    TZBInterface b(path);
    ASSERT_EQ(b.count(), a.count());
    EXPECT_EQ(b.mXMLText(), a.mXMLText());
    const TIndicator* boll = b.mGetPIndByName("BOLL");
    ASSERT_NE(boll, nullptr);
    EXPECT_EQ(boll->maDefVar[0].mwDefault, 20);
    EXPECT_EQ(boll->maValColor[0], a.mGetPIndByName("BOLL")->maValColor[0]);
}

TEST(IndicatorCatalogue, BadDocumentsAreRefused)
{
    TZBInterface z;
    // The document has three entries: a complete MA, a KD whose min "x" does not read as a number,
    // and one without a name.
    const QByteArray good = R"(<indicator><inds>
        <ind name="MA" isMain="1"><indVals valCnt="1"><val name="MA1" color="$0000FFFF"/></indVals>
          <indVars varCnt="1"><var name="P1" min="1" max="99" def="5"/></indVars><coordVals coordCnt="0"/></ind>
        <ind name="KD"><indVars><var name="N" min="x" max="9" def="3"/></indVars></ind>
        <ind describe="nameless"/>
      </inds></indicator>)";
    QString error;
    ASSERT_TRUE(z.mReadXMLText(good, &error)) << error.toStdString();
    // The entry with a number that does not read and the nameless one are dropped.
    ASSERT_EQ(z.count(), 1);
    // The colour text "$0000FFFF" is kept as the word 0x0000FFFF, and TColorToRgb turns it into
    // 0xFFFFFF00.
    EXPECT_EQ(z.at(0)->maValColor[0], 0x0000FFFFu);
    EXPECT_EQ(TVelupUtils::TColorToRgb(z.at(0)->maValColor[0]), 0xFFFFFF00u);

    // Both a truncated document and one without an inds element are refused.
    EXPECT_FALSE(z.mReadXMLText("<indicator><inds>", &error));
    EXPECT_FALSE(z.mReadXMLText("<indicator/>", &error));
    EXPECT_EQ(z.count(), 1);                     // the catalogue is kept
    // A file that cannot be read also fails and leaves the loaded entry in place.
    EXPECT_FALSE(z.mReadXMLConfigs("/nonexistent/indicator.xml"));
    EXPECT_EQ(z.count(), 1);
}
