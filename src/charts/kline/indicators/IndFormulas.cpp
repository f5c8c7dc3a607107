/*
 * Computes the K-line indicators. Each formula reads the bars' open, high, low, close and volume
 * as series of doubles with per-bar validity flags, combines them into intermediate series, and
 * writes every output line as floats and flags into the context's TIndResult. Intermediate series
 * come from the context's scratch pool through tmp(). field() caches one series per bar field,
 * taken from the precomputed TBarColumns when the context has them. indformula::all names each
 * formula with its line count, and find looks one up by name. TBarColumns holds the five fields of
 * a bar array; updateLast refreshes only the newest bar.
 */
#include "charts/kline/indicators/IndFormulas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using ind::TSeries;
using Ctx = TZBInterface::TContext;

TSeries& TZBInterface::TContext::tmp()
{
    // The pool grows only when every series made so far is in use; "used" counts those handed out,
    // and each one returned is sized to the context's n bars.
    if (used == scratch->size()) scratch->emplace_back();
    TSeries& s = (*scratch)[used++];
    s.resize(n);
    return s;
}

namespace {

// A denominator this close to zero counts as zero: the formulas then give
// no value instead of an infinity or a rounding artefact of a rolling sum.
bool isZero(double d) { return std::fabs(d) <= 1e-9; }

// Open, high, low, close, volume, counted up from fOpen: this order is the index into the fields
// array of both the context and TBarColumns, which assign fills by casting 0..4 to Field.
enum Field { fO = TBarColumns::fOpen, fH, fL, fC, fV };

// One field of the bars as a series of doubles.
void takeField(const TKLineInfo* bars, int n, Field f, TSeries& s)
{
    // Volume is converted from its 64-bit integer to double. Every flag is set: the bars' own
    // values are valid on every bar.
    s.resize(n);
    double* __restrict o = s.v.data();
    switch (f) {
    case fO: for (int i = 0; i < n; ++i) o[i] = bars[i].msOpen; break;
    case fH: for (int i = 0; i < n; ++i) o[i] = bars[i].msHigh; break;
    case fL: for (int i = 0; i < n; ++i) o[i] = bars[i].msLow; break;
    case fC: for (int i = 0; i < n; ++i) o[i] = bars[i].msClose; break;
    case fV: for (int i = 0; i < n; ++i) o[i] = double(bars[i].mi64Volume); break;
    }
    std::fill(s.ok.begin(), s.ok.end(), uint8_t(1));
}

const TSeries& field(Ctx& c, Field f)
{
    // A reference to the context's cache slot, so each field is built at most once per context,
    // and later calls return the same series.
    const TSeries*& s = c.fields[size_t(f)];
    if (!s) {
        if (c.columns) {
            s = &c.columns->fields[size_t(f)];
        } else {
            TSeries& t = c.tmp();
            takeField(c.bars, c.n, f, t);
            s = &t;
        }
    }
    return *s;
}

// Element-wise series: f(i, ok) returns the value and may clear ok.
// out[i], ok[i] = f(i, ok) for every bar. The outputs are restricted
// parameters: a store through them does not make the compiler reload the
// inputs' storage on every bar (the flags are bytes, which may alias anything
// else), so the loop stays tight.
//
// Values and flags go in two loops, each keeping only its half of f (the
// compiler drops the other): a loop storing both doubles and bytes is not
// run two bars at a time.
template <class T, class F>
void fill(int n, T* __restrict out, uint8_t* __restrict okOut, F& f)
{
    // f is called twice for every bar, once in each loop. It must therefore give the same value
    // and flag both times and have no side effects.
    for (int i = 0; i < n; ++i) {
        bool ok = true;
        out[i] = T(f(size_t(i), ok));
    }
    for (int i = 0; i < n; ++i) {
        bool ok = true;
        f(size_t(i), ok);
        okOut[i] = ok;
    }
}

template <class F>
TSeries& map(Ctx& c, F f)
{
    // The result lives in the scratch pool, like every series the formulas build.
    TSeries& s = c.tmp();
    fill(c.n, s.v.data(), s.ok.data(), f);
    return s;
}

// A series read through plain pointers: element-wise functions capture these
// by value, so that their loops keep the pointers in registers instead of
// loading them from the vectors on every bar.
struct In {
    const double* v;
    const uint8_t* ok;
};
In in(const TSeries& s) { return {s.v.data(), s.ok.data()}; }

TSeries& constant(Ctx& c, double v)
{
    TSeries& s = c.tmp();
    s.fill(c.n, v);
    return s;
}

// Each expansion defines a function of the same name in this namespace that takes its output from
// the pool and calls the ind:: function of that name on x with period n.
#define WRAP1(NAME)                                                   \
    TSeries& NAME(Ctx& c, const TSeries& x, int n)                    \
    {                                                                 \
        TSeries& s = c.tmp();                                         \
        ind::NAME(x, n, s);                                           \
        return s;                                                     \
    }
WRAP1(MA)
WRAP1(EMA)
WRAP1(EMA3)
WRAP1(SUM)
WRAP1(COUNT)
WRAP1(HHV)
WRAP1(LLV)
WRAP1(REF)
WRAP1(AVEDEV)
#undef WRAP1

TSeries& SMA(Ctx& c, const TSeries& x, int n, int m)
{
    TSeries& s = c.tmp();
    ind::SMA(x, n, m, s);
    return s;
}

TSeries& BSSIGNAL(Ctx& c, const TSeries& buy, const TSeries& sell)
{
    TSeries& s = c.tmp();
    ind::BSSIGNAL(buy, sell, s);
    return s;
}

void put(Ctx& c, int line, const TSeries& s)
{
    // The line's maRetVal and maRetBool must already hold n entries: values and flags are written
    // through raw pointers and nothing is resized here. Values are narrowed from double to float.
    TIndResult& r = *c.out;
    float* __restrict v = r.maRetVal[size_t(line)].data();
    const double* __restrict from = s.v.data();
    for (int i = 0; i < c.n; ++i) v[i] = float(from[i]);
    std::memcpy(r.maRetBool[size_t(line)].data(), s.ok.data(), size_t(c.n));
    r.maRetType[size_t(line)] = kIndValArray;
}

// A line written straight from an element-wise function, f(i, ok) as in
// map: the same values as put(map(...)) without the series in between.
template <class F>
void putMap(Ctx& c, int line, F f)
{
    TIndResult& r = *c.out;
    fill(c.n, r.maRetVal[size_t(line)].data(), r.maRetBool[size_t(line)].data(), f);
    r.maRetType[size_t(line)] = kIndValArray;
}

// Stick records from "from" to "to" of the given width, valid where "from" is.
void putStick(Ctx& c, int line, const TSeries& from, const TSeries& to, float width)
{
    // The bar values and flags come from "from" through put, and the line is then retyped as a
    // stick. Each stick ends at to's value, whatever to's flags say, and every bar gets the same
    // width.
    put(c, line, from);
    TIndResult& r = *c.out;
    r.maRetType[size_t(line)] = kIndValStick;
    auto& t = r.maStickTo[size_t(line)];
    auto& w = r.maStickWidth[size_t(line)];
    t.resize(size_t(c.n));
    w.assign(size_t(c.n), width);
    for (int i = 0; i < c.n; ++i) t[size_t(i)] = float(to.v[size_t(i)]);
}

// Raw stochastic value over n bars: (C - LLV(L)) / (HHV(H) - LLV(L)) x 100;
// 0 and not valid where the range is 0.
TSeries& rsv(Ctx& c, const TSeries& C, const TSeries& H, const TSeries& L, int n)
{
    // Example: over the window, highest high 12 and lowest low 8 with a close of 11 give (11 - 8)
    // / 4 × 100 = 75. Every bar is divided, by 1 where the range is zero, and that result is then
    // replaced by 0.
    const TSeries& hh = HHV(c, H, n);
    const TSeries& ll = LLV(c, L, n);
    return map(c, [h = in(hh), l = in(ll), x = in(C)](size_t i, bool& ok) {
        const double r = h.v[i] - l.v[i];
        const bool zero = isZero(r);
        ok = h.ok[i] & l.ok[i] & x.ok[i] & !zero;
        const double q = (x.v[i] - l.v[i]) / (zero ? 1.0 : r) * 100;
        return zero ? 0.0 : q;
    });
}

// --- the formulas -------------------------------------------------------------------

void fMA(Ctx& c)
{
    const TSeries& C = field(c, fC);
    // Six lines, one moving average of the close for each of P[0] to P[5], as the table's count of
    // 6 states.
    for (int k = 0; k < 6; ++k) put(c, k, MA(c, C, c.P[size_t(k)]));
}

void fVOL(Ctx& c)
{
    const TSeries& V = field(c, fV);
    put(c, 0, V);
    for (int k = 0; k < 3; ++k) put(c, k + 1, MA(c, V, c.P[size_t(k)]));
}

void fMACD(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries& e1 = EMA(c, C, c.P[0]);
    const TSeries& e2 = EMA(c, C, c.P[1]);
    const TSeries& dif = map(c, [a = in(e1), b = in(e2)](size_t i, bool& ok) {
        ok = a.ok[i] & b.ok[i];
        return a.v[i] - b.v[i];
    });
    const TSeries& dea = EMA(c, dif, c.P[2]);
    put(c, 0, dif);
    put(c, 1, dea);
    putMap(c, 2, [a = in(dif), b = in(dea)](size_t i, bool& ok) {
        ok = a.ok[i] & b.ok[i];
        return (a.v[i] - b.v[i]) * 2;
    });
}

void kd(Ctx& c, bool withJ)
{
    // K smooths the raw stochastic value with SMA(·, P[1], 1), and D smooths K with SMA(·, P[2],
    // 1). J = 3K - 2D: K 60 with D 50 gives 80. KD is the same computation without J.
    const TSeries& R = rsv(c, field(c, fC), field(c, fH), field(c, fL), c.P[0]);
    const TSeries& K = SMA(c, R, c.P[1], 1);
    const TSeries& D = SMA(c, K, c.P[2], 1);
    put(c, 0, K);
    put(c, 1, D);
    if (withJ)
        putMap(c, 2, [k = in(K), d = in(D)](size_t i, bool& ok) {
            ok = k.ok[i] & d.ok[i];
            return 3 * k.v[i] - 2 * d.v[i];
        });
}
void fKDJ(Ctx& c) { kd(c, true); }
void fKD(Ctx& c) { kd(c, false); }

void fRSI(Ctx& c)
{
    const TSeries& C = field(c, fC);
    // Rise and absolute move against the previous close (none on the first bar).
    TSeries& up = c.tmp();
    TSeries& ab = c.tmp();
    {
        const double* cl = C.v.data();
        double* __restrict u = up.v.data();
        double* __restrict a = ab.v.data();
        for (int i = 0; i < c.n; ++i) {
            // The first bar is compared with itself, so both its rise and its move are 0.
            const double d = cl[i] - cl[i > 0 ? i - 1 : 0];
            u[i] = std::max(d, 0.0);
            a[i] = std::fabs(d);
        }
        std::fill(up.ok.begin(), up.ok.end(), uint8_t(1));
        std::fill(ab.ok.begin(), ab.ok.end(), uint8_t(1));
    }
    for (int k = 0; k < 3; ++k) {
        // RSI is the smoothed rise over the smoothed absolute move, × 100: 0.6 over 1.0 gives 60.
        // Each of the three lines uses its own period from P[0] to P[2].
        const TSeries& a = SMA(c, up, c.P[size_t(k)], 1);
        const TSeries& b = SMA(c, ab, c.P[size_t(k)], 1);
        putMap(c, k, [a = in(a), b = in(b)](size_t i, bool& ok) {
            // Divided unconditionally (by 1 where the divisor is 0): no
            // branch, so the loop runs two bars at a time.
            const bool zero = isZero(b.v[i]);
            ok = a.ok[i] & b.ok[i] & !zero;
            const double q = a.v[i] / (zero ? 1.0 : b.v[i]) * 100;
            return zero ? 0.0 : q;
        });
    }
}

void fBOLL(Ctx& c)
{
    TIndResult& out = *c.out;
    for (int k = 0; k < 3; ++k) out.maRetType[size_t(k)] = kIndValArray;
    // The bars' own fields are valid throughout.
    if (ind::BANDS(field(c, fC), c.P[0], c.P[1], out.maRetVal[0].data(), out.maRetVal[1].data(),
                   out.maRetVal[2].data(), out.maRetBool[0].data(), true)) {
        std::memcpy(out.maRetBool[1].data(), out.maRetBool[0].data(), size_t(c.n));
        std::memcpy(out.maRetBool[2].data(), out.maRetBool[0].data(), size_t(c.n));
        return;
    }
    TSeries& mid = c.tmp();
    TSeries& sd = c.tmp();
    ind::MASTD(field(c, fC), c.P[0], mid, sd);
    // The three lines in one pass: middle, middle + w sd, middle - w sd.
    const double w = c.P[1];
    TIndResult& r = *c.out;
    float* __restrict l0 = r.maRetVal[0].data();
    float* __restrict l1 = r.maRetVal[1].data();
    float* __restrict l2 = r.maRetVal[2].data();
    uint8_t* __restrict k0 = r.maRetBool[0].data();
    uint8_t* __restrict k1 = r.maRetBool[1].data();
    uint8_t* __restrict k2 = r.maRetBool[2].data();
    const double* m = mid.v.data();
    const double* d = sd.v.data();
    const uint8_t* mo = mid.ok.data();
    const uint8_t* dok = sd.ok.data();
    const int n = c.n;
    // The middle is the moving average, and the bands sit w = P[1] deviations from it: middle 10,
    // deviation 0.5 and w 2 give 11 and 9.
    for (int i = 0; i < n; ++i) {
        l0[i] = float(m[i]);
        l1[i] = float(m[i] + w * d[i]);
        l2[i] = float(m[i] + -1.0 * w * d[i]);
    }
    // A band is valid only where both the middle and the deviation are; the middle line needs only
    // its own flag.
    for (int i = 0; i < n; ++i) k1[i] = mo[i] & dok[i];
    std::memcpy(k0, mo, size_t(n));
    std::memcpy(k2, k1, size_t(n));
    for (int k = 0; k < 3; ++k) r.maRetType[size_t(k)] = kIndValArray;
}

void fWR(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    for (int k = 0; k < 2; ++k) {
        const TSeries& hh = HHV(c, H, c.P[size_t(k)]);
        const TSeries& ll = LLV(c, L, c.P[size_t(k)]);
        // W&R = (HHV - C) / (HHV - LLV) × 100: high 12, low 8 and close 11 give 25. A zero range
        // gives 0 and no value.
        putMap(c, k, [&](size_t i, bool& ok) {
            const double r = hh.v[i] - ll.v[i];
            ok = hh.ok[i] && ll.ok[i] && !isZero(r);
            return isZero(r) ? 0.0 : (hh.v[i] - C.v[i]) * 100 / r;
        });
    }
}

void fOBV(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries& V = field(c, fV);
    // Volume added on an up bar, taken away on a down bar, summed from the first.
    TSeries& obv = c.tmp();
    const double* cl = C.v.data();
    const double* vol = V.v.data();
    double* o = obv.v.data();
    double sum = 0;
    // A running sum that starts at 0. The first bar is compared with itself and an unchanged close
    // adds nothing: closes 10, 11, 11, 10.5 with volumes 100, 200, 300, 400 give 0, 200, 200,
    // -200.
    for (int i = 0; i < c.n; ++i) {
        const double prev = cl[i > 0 ? i - 1 : 0];
        o[i] = sum += cl[i] != prev ? (cl[i] > prev ? vol[i] : -vol[i]) : 0.0;
    }
    std::fill(obv.ok.begin(), obv.ok.end(), uint8_t(1));
    put(c, 0, obv);
    put(c, 1, MA(c, obv, c.P[0]));
}

void fBIAS(Ctx& c)
{
    const TSeries& C = field(c, fC);
    for (int k = 0; k < 3; ++k) {
        const TSeries& m = MA(c, C, c.P[size_t(k)]);
        putMap(c, k, [&](size_t i, bool& ok) {
            ok = m.ok[i] && !isZero(m.v[i]);
            // BIAS = (C - MA) / MA × 100: close 10.5 over an average of 10 gives 5; an average of
            // zero gives no value.
            return isZero(m.v[i]) ? 0.0 : (C.v[i] - m.v[i]) / m.v[i] * 100;
        });
    }
}

TSeries& ratio100(Ctx& c, const TSeries& a, const TSeries& b)
{
    // a / b × 100, valid only where both inputs are valid and b is not zero; there the value is 0.
    return map(c, [&](size_t i, bool& ok) {
        ok = a.ok[i] && b.ok[i] && !isZero(b.v[i]);
        return isZero(b.v[i]) ? 0.0 : a.v[i] / b.v[i] * 100;
    });
}

void fBRAR(Ctx& c)
{
    const TSeries& O = field(c, fO);
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    const TSeries& C = field(c, fC);
    const int n = c.P[0];
    // AR: the n-bar sum of high minus open over the n-bar sum of open minus low. The maps set no
    // flag, so every bar of these two inputs counts as valid.
    const TSeries& ho = SUM(c, map(c, [&](size_t i, bool&) { return H.v[i] - O.v[i]; }), n);
    const TSeries& ol = SUM(c, map(c, [&](size_t i, bool&) { return O.v[i] - L.v[i]; }), n);
    put(c, 0, ratio100(c, ho, ol));
    const TSeries& rc = REF(c, C, n);
    // BR sums how far each high rises above, and each low falls below, the close n bars earlier,
    // as REF(C, n) gives, with each term floored at 0.
    const TSeries& a = SUM(c, map(c, [&](size_t i, bool&) { return std::max(0.0, H.v[i] - rc.v[i]); }), n);
    const TSeries& b = SUM(c, map(c, [&](size_t i, bool&) { return std::max(0.0, rc.v[i] - L.v[i]); }), n);
    put(c, 1, ratio100(c, a, b));
}

void fCCI(Ctx& c)
{
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    const TSeries& C = field(c, fC);
    // Typical price, the mean of high, low and close.
    const TSeries& typ = map(c, [h = in(H), l = in(L), cl = in(C)](size_t i, bool&) {
        return (h.v[i] + l.v[i] + cl.v[i]) / 3;
    });
    const TSeries& m = MA(c, typ, c.P[0]);
    const TSeries& ad = AVEDEV(c, typ, c.P[0]);
    // CCI = (typical - MA) / (0.015 × mean deviation): 105 against an average of 100 with a
    // deviation of 2 gives 5 / 0.03 ≈ 166.7.
    putMap(c, 0, [t = in(typ), m = in(m), a = in(ad)](size_t i, bool& ok) {
        const bool zero = isZero(a.v[i]);
        ok = m.ok[i] & a.ok[i] & !zero;
        const double q = (t.v[i] - m.v[i]) / (0.015 * (zero ? 1.0 : a.v[i]));
        return zero ? 0.0 : q;
    });
}

void fDMI(Ctx& c)
{
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    const TSeries& C = field(c, fC);
    const int n = c.P[0], m = c.P[1];
    // True range and directional moves against the previous bar (the first
    // bar against itself), without branches: the moves go either way at random.
    TSeries& trRaw = c.tmp();
    TSeries& upRaw = c.tmp();
    TSeries& downRaw = c.tmp();
    {
        const double* h = H.v.data();
        const double* l = L.v.data();
        const double* cl = C.v.data();
        double* __restrict t = trRaw.v.data();
        double* __restrict u = upRaw.v.data();
        double* __restrict d = downRaw.v.data();
        for (int i = 0; i < c.n; ++i) {
            const int j = i > 0 ? i - 1 : 0;
            // The true range is the largest of H - L, |H - prevC| and |L - prevC|. A directional
            // move counts only when it is positive and larger than the other: hd 2 with ld 1 gives
            // up 2, down 0. The bitwise & keeps the loop free of branches.
            t[i] = std::max(std::max(h[i] - l[i], std::fabs(h[i] - cl[j])), std::fabs(l[i] - cl[j]));
            const double hd = h[i] - h[j], ld = l[j] - l[i];
            u[i] = ((hd > 0) & (hd > ld)) ? hd : 0.0;
            d[i] = ((ld > 0) & (ld > hd)) ? ld : 0.0;
        }
        for (TSeries* s : {&trRaw, &upRaw, &downRaw}) std::fill(s->ok.begin(), s->ok.end(), uint8_t(1));
    }
    const TSeries& tr = SUM(c, trRaw, n);
    const TSeries& dmp = SUM(c, upRaw, n);
    const TSeries& dmm = SUM(c, downRaw, n);
    // PDI and MDI are the n-bar sums of the directional moves over the n-bar true range, × 100.
    // These maps set no flags; the zero-range bars are cleared at the end.
    const TSeries& pdi = map(c, [&](size_t i, bool&) { return isZero(tr.v[i]) ? 0.0 : dmp.v[i] * 100 / tr.v[i]; });
    const TSeries& mdi = map(c, [&](size_t i, bool&) { return isZero(tr.v[i]) ? 0.0 : dmm.v[i] * 100 / tr.v[i]; });
    // ADX is the m-bar average of |MDI - PDI| / (MDI + PDI) × 100. ADXR averages ADX with its
    // value m bars earlier and is valid only where both are.
    const TSeries& adx = MA(c, map(c, [&](size_t i, bool&) {
        const double s = mdi.v[i] + pdi.v[i];
        return isZero(s) ? 0.0 : std::fabs(mdi.v[i] - pdi.v[i]) / s * 100;
    }), m);
    const TSeries& radx = REF(c, adx, m);
    const TSeries& adxr = map(c, [&](size_t i, bool& ok) {
        ok = adx.ok[i] && radx.ok[i];
        return (adx.v[i] + radx.v[i]) / 2;
    });
    const TSeries* lines[4] = {&pdi, &mdi, &adx, &adxr};
    for (int k = 0; k < 4; ++k) {
        put(c, k, *lines[k]);
        uint8_t* ok = c.out->maRetBool[size_t(k)].data();
        const double* t = tr.v.data();
        // Every line's flag is cleared on the bars where the true-range sum is zero, on top of the
        // flags put copied.
        for (int i = 0; i < c.n; ++i) ok[i] = ok[i] & uint8_t(!isZero(t[i]));
    }
}

void fCR(Ctx& c)
{
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    // The reference midpoint is the previous bar's (H + L) / 2.
    const TSeries& mid = REF(c, map(c, [&](size_t i, bool&) { return (H.v[i] + L.v[i]) / 2; }), 1);
    const int n = c.P[0];
    const TSeries& a = SUM(c, map(c, [&](size_t i, bool&) { return std::max(0.0, H.v[i] - mid.v[i]); }), n);
    const TSeries& b = SUM(c, map(c, [&](size_t i, bool&) { return std::max(0.0, mid.v[i] - L.v[i]); }), n);
    const TSeries& cr = map(c, [&](size_t i, bool&) { return isZero(b.v[i]) ? 0.0 : a.v[i] / b.v[i] * 100; });
    put(c, 0, cr);
    for (int k = 0; k < 4; ++k) {
        const int len = c.P[size_t(k + 1)];
        // Each average of CR is moved back floor(len / 2.5 + 1) bars: a length of 10 gives 5, 20
        // gives 9, and 62 gives 25.
        put(c, k + 1, REF(c, MA(c, cr, len), int(std::floor(len / 2.5 + 1))));
    }
    for (int k = 0; k < 5; ++k) {
        auto& ok = c.out->maRetBool[size_t(k)];
        // All five lines, the shifted averages included, lose their value on bars where the
        // current down-sum b is zero.
        for (int i = 0; i < c.n; ++i) ok[size_t(i)] = ok[size_t(i)] && !isZero(b.v[size_t(i)]);
    }
}

void fPSY(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries& LC = REF(c, C, 1);
    // PSY is the count of closes above the previous close in P[0] bars, as a percentage: 7 of 12
    // gives 58.33. A period of 0 gives no value.
    const TSeries& cnt = COUNT(c, map(c, [&](size_t i, bool&) { return C.v[i] > LC.v[i] ? 1.0 : 0.0; }), c.P[0]);
    const double n = c.P[0];
    const TSeries& psy = map(c, [&](size_t i, bool& ok) {
        ok = cnt.ok[i] && n != 0;
        return ok ? cnt.v[i] / n * 100 : 0.0;
    });
    put(c, 0, psy);
    put(c, 1, MA(c, psy, c.P[1]));
}

void fBBI(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries* m[4];
    for (int k = 0; k < 4; ++k) m[k] = &MA(c, C, c.P[size_t(k)]);
    // BBI is the mean of the four moving averages of P[0] to P[3], valid only where all four are.
    putMap(c, 0, [&](size_t i, bool& ok) {
        ok = m[0]->ok[i] && m[1]->ok[i] && m[2]->ok[i] && m[3]->ok[i];
        return (m[0]->v[i] + m[1]->v[i] + m[2]->v[i] + m[3]->v[i]) / 4;
    });
}

void fDMA(Ctx& c)
{
    const TSeries& C = field(c, fC);
    const TSeries& m1 = MA(c, C, c.P[0]);
    const TSeries& m2 = MA(c, C, c.P[1]);
    const TSeries& dif = map(c, [&](size_t i, bool& ok) {
        ok = m1.ok[i] && m2.ok[i];
        return m1.v[i] - m2.v[i];
    });
    put(c, 0, dif);
    put(c, 1, MA(c, dif, c.P[2]));
}

void fTRIX(Ctx& c)
{
    const int n = c.P[0];
    TIndResult& out = *c.out;
    TSeries& trix = c.tmp();
    // The bars' own fields are valid throughout.
    if (ind::TRIXCHANGE(field(c, fC), n, trix, out.maRetVal[0].data(), out.maRetBool[0].data(), true)) {
        out.maRetType[0] = kIndValArray;
        put(c, 1, MA(c, trix, c.P[1]));
        return;
    }
    const TSeries& tr = EMA3(c, field(c, fC), n);
    // Against the previous value (the first bar against itself): one loop
    // without a branch on the bar, so that it runs two bars at a time.
    const double* __restrict t = tr.v.data();
    const uint8_t* __restrict tok = tr.ok.data();
    double* __restrict v = trix.v.data();
    uint8_t* __restrict ok = trix.ok.data();
    const int cnt = c.n;
    if (cnt > 0) {
        v[0] = 0;
        // The first bar has no previous value: its value is 0, and its flag needs a valid,
        // non-zero triple EMA.
        ok[0] = tok[0] & !isZero(t[0]);
    }
    for (int i = 1; i < cnt; ++i) {
        const double prev = t[i - 1];
        const bool zero = std::fabs(prev) <= 1e-9;
        // The percentage change from the previous triple EMA: 100 to 100.5 gives 0.5. A zero
        // previous value divides by 1 and is then replaced by 0.
        const double q = (t[i] - prev) / (zero ? 1.0 : prev) * 100;
        v[i] = zero ? 0.0 : q;
    }
    // Valid only where both bars are valid and the previous value is not zero.
    for (int i = 1; i < cnt; ++i) ok[i] = tok[i] & tok[i - 1] & !(std::fabs(t[i - 1]) <= 1e-9);
    put(c, 0, trix);
    put(c, 1, MA(c, trix, c.P[1]));
}

void fNGZT(Ctx& c)       // 牛股侦探
{
    const TSeries& C = field(c, fC);
    const TSeries& R = rsv(c, C, field(c, fH), field(c, fL), 8);
    const TSeries& e = EMA(c, R, 3);
    // The EMA of the 8-bar raw stochastic value, which runs from 0 to 100, is stretched to run
    // from -100 to 100.
    const TSeries& l1 = map(c, [&](size_t i, bool& ok) {
        ok = e.ok[i];
        return (e.v[i] - 50) * 2;
    });
    const TSeries& ma = MA(c, C, 250);
    const TSeries& prev = REF(c, ma, 1);
    // l2 is -70 while the 250-bar average is not falling and -93 otherwise; l3 is 93 while it
    // rises and 70 otherwise. Neither sets a flag, so both are valid on every bar.
    const TSeries& l2 = map(c, [&](size_t i, bool&) { return ma.v[i] >= prev.v[i] ? -70.0 : -93.0; });
    const TSeries& l3 = map(c, [&](size_t i, bool&) { return ma.v[i] > prev.v[i] ? 93.0 : 70.0; });
    put(c, 0, l1);
    put(c, 1, l2);
    put(c, 2, l3);
    put(c, 3, l1);
    const TSeries& lo = map(c, [&](size_t i, bool& ok) {
        ok = l1.ok[i] && l1.v[i] < l2.v[i];
        return l1.v[i];
    });
    const TSeries& hi = map(c, [&](size_t i, bool& ok) {
        ok = l1.ok[i] && l1.v[i] > l3.v[i];
        return l1.v[i];
    });
    putStick(c, 4, lo, l2, 10);
    putStick(c, 5, hi, l3, 10);
}

void fJQX(Ctx& c)        // 金钱线
{
    const TSeries& O = field(c, fO);
    const TSeries& H = field(c, fH);
    const TSeries& L = field(c, fL);
    const TSeries& C = field(c, fC);
    // W weights the close three times against one each for high, low and open.
    const TSeries& W = map(c, [&](size_t i, bool&) { return (3 * C.v[i] + L.v[i] + H.v[i] + O.v[i]) / 6; });
    // M = (8 W + 7 REF(W, 1) + ... + REF(W, 7)) / 36, REF(W, k) = W[0] while i < k.
    const TSeries& M = map(c, [&](size_t i, bool&) {
        const double* w = W.v.data();
        if (i >= 7)                            // pairwise: no chain of eight additions
            return ((8 * w[i] + 7 * w[i - 1]) + (6 * w[i - 2] + 5 * w[i - 3])
                    + ((4 * w[i - 4] + 3 * w[i - 5]) + (2 * w[i - 6] + w[i - 7]))) / 36;
        // Before bar 7, every earlier value falls back to W[0]. At i = 2 this gives (8 W[2] + 7
        // W[1] + 21 W[0]) / 36, and the weights still total 36.
        double s = 0;
        for (size_t k = 0; k < 8; ++k) s += double(8 - k) * w[i < k ? 0 : i - k];
        return s / 36;
    });
    auto avg3 = [&](const TSeries& a, const TSeries& b, const TSeries& d) -> const TSeries& {
        return map(c, [&](size_t i, bool&) { return (a.v[i] + b.v[i] + d.v[i]) / 3; });
    };
    // Windows of 10 and 20 bars from two of half the length, shift bars apart:
    // no window is scanned twice.
    auto widen = [&](const TSeries& half, int shift, bool high) -> const TSeries& {
        // The extreme of a half window at i and at i - shift: two 5-bar highs 5 bars apart cover
        // bars i - 9 to i, a 10-bar high. Before shift bars exist, only the half window is used.
        return map(c, [&, shift, high](size_t i, bool& ok) {
            if (i < size_t(shift)) {
                ok = half.ok[i];
                return half.v[i];
            }
            ok = half.ok[i] && half.ok[i - size_t(shift)];
            const double a = half.v[i], b = half.v[i - size_t(shift)];
            return high ? std::max(a, b) : std::min(a, b);
        });
    };
    auto highs = [&](const TSeries& x) -> const TSeries& {
        // The mean of the 5-, 10- and 20-bar highs; lows does the same with the lows.
        const TSeries& h5 = HHV(c, x, 5);
        const TSeries& h10 = widen(h5, 5, true);
        return avg3(h5, h10, widen(h10, 10, true));
    };
    auto lows = [&](const TSeries& x) -> const TSeries& {
        const TSeries& l5 = LLV(c, x, 5);
        const TSeries& l10 = widen(l5, 5, false);
        return avg3(l5, l10, widen(l10, 10, false));
    };
    const TSeries& AH = highs(M);
    const TSeries& AL = lows(M);
    const TSeries& UB = highs(AH);
    const TSeries& LB = lows(AL);
    const TSeries& L2 = LLV(c, M, 2);
    const TSeries& L4 = widen(L2, 2, false);
    // L4 covers bars i - 3 to i, and L2 at i - 4 covers bars i - 5 and i - 4, so their minimum is
    // the 6-bar low.
    const TSeries& L6 = map(c, [&](size_t i, bool& ok) {
        ok = L4.ok[i] && (i < 4 || L2.ok[i - 4]);
        return i < 4 ? L4.v[i] : std::min(L4.v[i], L2.v[i - 4]);
    });
    const TSeries& S = avg3(L2, L4, L6);
    // S is an average of lows of M, so M is never below it; it equals S
    // exactly where M is the lowest of its last six values.
    const TSeries& eq = map(c, [&](size_t i, bool&) { return L6.v[i] == M.v[i] ? 1.0 : 0.0; });
    // The complement of eq. Neither lambda touches ok, so both series are valid on every bar.
    const TSeries& gt = map(c, [&](size_t i, bool&) { return L6.v[i] == M.v[i] ? 0.0 : 1.0; });
    put(c, 0, UB);
    put(c, 1, LB);
    put(c, 2, M);
    put(c, 3, S);
    putMap(c, 4, [&](size_t i, bool& ok) {
        // A mark at S only on the bars where M is its own 6-bar low.
        ok = eq.v[i] != 0;
        return S.v[i];
    });
    putMap(c, 5, [&](size_t i, bool& ok) {
        ok = !isZero(LB.v[i]);
        // How far the upper band stands above the lower, in percent: 11 over 10 gives 10.
        return ok ? UB.v[i] / LB.v[i] * 100 - 100 : 0.0;
    });
    put(c, 6, BSSIGNAL(c, gt, eq));
    put(c, 7, BSSIGNAL(c, eq, gt));
}

void fFBQH(Ctx& c)       // 翻倍起航
{
    const TSeries& O = field(c, fO);
    const TSeries& C = field(c, fC);
    static constexpr int lens[6] = {20, 30, 60, 120, 250, 576};
    const TSeries* m[6];
    for (int k = 0; k < 6; ++k) {
        m[k] = &MA(c, C, lens[k]);
        put(c, k, *m[k]);
    }
    const TSeries& la = MA(c, field(c, fL), 2500);
    const TSeries& ha = MA(c, field(c, fH), 2500);
    // The spread of the first five averages, as the percentage of the highest over the lowest:
    // 10.5 over 10 gives 5. It is valid only where all five are valid and the lowest is not zero.
    const TSeries& spread = map(c, [&](size_t i, bool& ok) {
        double hi = m[0]->v[i], lo = hi;
        ok = true;
        for (int k = 0; k < 5; ++k) {
            hi = std::max(hi, m[k]->v[i]);
            lo = std::min(lo, m[k]->v[i]);
            ok = ok && m[k]->ok[i];
        }
        ok = ok && !isZero(lo);
        return ok ? (hi / lo - 1) * 100 : 0.0;
    });
    put(c, 6, spread);
    // 1 where every condition holds. pos places the close within the range of the 2500-bar average
    // low and high: a low of 8, a high of 18 and a close of 10 give 0.2, which is below 0.29. The
    // flag is never cleared, so the line is valid on every bar.
    putMap(c, 7, [&](size_t i, bool&) {
        const double range = ha.v[i] - la.v[i];
        if (isZero(range) || !spread.ok[i]) return 0.0;
        const double pos = (C.v[i] - la.v[i]) / range;
        const bool up = m[0]->v[i] > m[1]->v[i] && m[1]->v[i] > m[2]->v[i] && m[2]->v[i] > m[3]->v[i]
                        && m[1]->v[i] > m[4]->v[i];
        return up && C.v[i] > O.v[i] && C.v[i] > m[1]->v[i] && pos < 0.29 && spread.v[i] < 10
                       && m[0]->v[i] > m[5]->v[i]
                   ? 1.0
                   : 0.0;
    });
}

void fXFLN(Ctx& c)       // 先锋量能
{
    const TSeries& C = field(c, fC);
    const TSeries& V = field(c, fV);
    const TSeries& rv = REF(c, V, 1);
    const TSeries& zero = constant(c, 0);
    // The lowest volume of the 21 and 100 bars before the current one: the shift by one bar leaves
    // the current volume out of its own window.
    const TSeries& low21 = REF(c, LLV(c, V, 21), 1);
    const TSeries& low100 = REF(c, LLV(c, V, 100), 1);
    const TSeries& ma5 = MA(c, V, 5);
    const TSeries& rma5 = REF(c, ma5, 1);
    put(c, 0, V);
    // Each stick runs from the volume down to the zero series and is drawn only where its
    // condition holds: here, volume at least 1.9 times the previous bar's.
    putStick(c, 1, map(c, [&](size_t i, bool& ok) {
        ok = V.v[i] >= 1.9 * rv.v[i] && C.v[i] > 0;
        return V.v[i];
    }), zero, 10);
    putStick(c, 2, map(c, [&](size_t i, bool& ok) {
        ok = V.v[i] < low21.v[i];
        return V.v[i];
    }), zero, 10);
    putStick(c, 3, map(c, [&](size_t i, bool& ok) {
        ok = V.v[i] < low100.v[i];
        return V.v[i];
    }), zero, 10);
    putStick(c, 4, map(c, [&](size_t i, bool& ok) {
        // Volume within 5% of the previous bar's; a previous volume of zero never qualifies.
        ok = !isZero(rv.v[i]) && std::fabs(V.v[i] - rv.v[i]) / rv.v[i] <= 0.05;
        return V.v[i];
    }), zero, 10);
    put(c, 5, ma5);
    put(c, 6, MA(c, V, 60));
    put(c, 7, MA(c, V, 135));
    putStick(c, 8, map(c, [&](size_t i, bool& ok) {
        // Volume more than three times the previous bar's 5-bar average; this stick is two thirds
        // of the volume high.
        ok = rma5.ok[i] && !isZero(rma5.v[i]) && V.v[i] / rma5.v[i] > 3 && C.v[i] > 0;
        return V.v[i] * 2 / 3;
    }), zero, 10);
}

void fFLZT(Ctx& c)       // 飞龙在天
{
    const TSeries& R = rsv(c, field(c, fC), field(c, fH), field(c, fL), 34);
    put(c, 0, EMA(c, R, 3));
    // Index bars matched to the security's bars by time; 0 where none. Both
    // series run oldest first: one walk through each.
    // Times in whole seconds (exact in a double).
    auto key = [](const TKLineInfo& b) { return std::floor(b.mTime * 86400.0 + 0.5); };
    TSeries& k2 = c.tmp();
    k2.v.resize(size_t(c.n2));
    for (int j = 0; j < c.n2; ++j) k2.v[size_t(j)] = key(c.bars2[j]);
    std::vector<int> order;                    // only for an index out of time order
    // When the index is out of order, it is visited through a stable sort of its positions by
    // time. Equal times keep their original order, so the first of them is the one matched.
    const bool sorted = std::is_sorted(k2.v.begin(), k2.v.end());
    if (!sorted) {
        order.resize(size_t(c.n2));
        for (int j = 0; j < c.n2; ++j) order[size_t(j)] = j;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return k2.v[size_t(a)] < k2.v[size_t(b)]; });
    }
    auto at = [&](size_t j) { return sorted ? int(j) : order[j]; };
    TSeries& C2 = c.tmp();
    TSeries& H2 = c.tmp();
    TSeries& L2 = c.tmp();
    size_t j = 0;
    const size_t n2 = size_t(c.n2);
    // j only moves forward, so the security's bars must run oldest first. A bar with no index bar
    // at the same second gets 0 for close, high and low, but a set flag.
    for (int i = 0; i < c.n; ++i) {
        const double k = key(c.bars[i]);
        while (j < n2 && k2.v[size_t(at(j))] < k) ++j;
        const TKLineInfo* m = j < n2 && k2.v[size_t(at(j))] == k ? &c.bars2[at(j)] : nullptr;
        C2.v[size_t(i)] = m ? m->msClose : 0.0;
        H2.v[size_t(i)] = m ? m->msHigh : 0.0;
        L2.v[size_t(i)] = m ? m->msLow : 0.0;
        C2.ok[size_t(i)] = H2.ok[size_t(i)] = L2.ok[size_t(i)] = 1;
    }
    const TSeries& R2 = rsv(c, C2, H2, L2, 34);
    const TSeries& e2 = EMA(c, R2, 3);
    putMap(c, 1, [&](size_t i, bool& ok) {
        ok = e2.ok[i] && C2.v[i] != 0 && H2.v[i] != 0 && L2.v[i] != 0;
        return e2.v[i];
    });
    // Fixed reference lines at 20, 50 and 80.
    put(c, 2, constant(c, 20));
    put(c, 3, constant(c, 50));
    put(c, 4, constant(c, 80));
}

} // namespace

void TBarColumns::assign(const TKLineInfo* ABars, int ACount)
{
    bars = ABars;
    // A null bar pointer or a negative count leaves the columns empty.
    count = ABars ? std::max(ACount, 0) : 0;
    for (int f = 0; f < 5; ++f) takeField(bars, count, ::Field(f), fields[size_t(f)]);
}

void TBarColumns::updateLast()
{
    // Only the newest bar's five values are refreshed. count and the flags stay as assign left
    // them, so a bar that was added needs assign again.
    if (count == 0) return;
    const TKLineInfo& b = bars[count - 1];
    const double v[5] = {b.msOpen, b.msHigh, b.msLow, b.msClose, double(b.mi64Volume)};
    for (int f = 0; f < 5; ++f) fields[size_t(f)].v[size_t(count - 1)] = v[f];
}

namespace indformula {

const std::vector<Entry>& all()
{
    // Each entry gives the formula's name, the number of lines it writes and its function. For MA,
    // that is six lines.
    static const std::vector<Entry> list = {
        {"MA", 6, fMA},         {"VOL", 4, fVOL},       {"MACD", 3, fMACD},     {"KDJ", 3, fKDJ},
        {"RSI", 3, fRSI},       {"BOLL", 3, fBOLL},     {"W&R", 2, fWR},        {"OBV", 2, fOBV},
        {"BIAS", 3, fBIAS},     {"BRAR", 2, fBRAR},     {"CCI", 1, fCCI},       {"DMI", 4, fDMI},
        {"CR", 5, fCR},         {"PSY", 2, fPSY},       {"BBI", 1, fBBI},       {"KD", 2, fKD},
        {"DMA", 2, fDMA},       {"TRIX", 2, fTRIX},     {"牛股侦探", 6, fNGZT}, {"金钱线", 8, fJQX},
        {"翻倍起航", 8, fFBQH}, {"先锋量能", 9, fXFLN}, {"飞龙在天", 5, fFLZT},
    };
    return list;
}

const Entry* find(const QString& name)
{
    // The names decoded once: every computation looks its formula up.
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const Entry& e : all()) v.push_back(QString::fromUtf8(e.name));
        return v;
    }();
    // A linear search: the first entry with the name wins, and an unknown name gives nullptr.
    // names[i] and all()[i] come from the same list in the same order.
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return &all()[i];
    return nullptr;
}

} // namespace indformula
