#include "charts/kline/indicators/IndPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ind {

void TSeries::fill(int n, double x)
{
    v.assign(size_t(n), x);
    ok.assign(size_t(n), 1);
}

namespace {

// Tracks how many invalid inputs the current window holds.
struct BadWindow {
    const TSeries& x;
    int n;                             // < 1: unbounded
    int bad = 0;
    void push(int i)
    {
        bad += !x.ok[size_t(i)];
        if (n >= 1 && i >= n) bad -= !x.ok[size_t(i - n)];
    }
    bool clean() const { return bad == 0; }
};

// Sliding extreme in linear time without data-dependent branches (van Herk
// / Gil-Werman): with blocks of n values, the window ending at i is covered
// by the suffix of its first value's block and the prefix of i's block.
bool allValid(const TSeries& x)
{
    return std::find(x.ok.begin(), x.ok.end(), uint8_t(0)) == x.ok.end();
}

// Validity of a window function: every input of the window valid and, with
// fullOnly, a full window of n values.
void windowValidity(const TSeries& x, int n, bool fullOnly, TSeries& out)
{
    const int cnt = x.size();
    const int first = fullOnly ? std::clamp(n - 1, 0, cnt) : 0;
    if (allValid(x)) {
        std::fill(out.ok.begin(), out.ok.begin() + first, uint8_t(0));
        std::fill(out.ok.begin() + first, out.ok.end(), uint8_t(1));
        return;
    }
    BadWindow w{x, n};
    for (int i = 0; i < cnt; ++i) {
        w.push(i);
        out.ok[size_t(i)] = i >= first && w.clean();
    }
}

template <class Pick>
void extreme(const TSeries& x, int n, TSeries& out, Pick pick)
{
    const int cnt = x.size();
    out.resize(cnt);
    if (cnt == 0) return;
    const double* v = x.v.data();
    double* o = out.v.data();
    if (n < 1 || n >= cnt) {
        // Every window starts at the first bar: a running extreme.
        double m = v[0];
        for (int i = 0; i < cnt; ++i) o[i] = m = pick(m, v[i]);
    } else {
        thread_local std::vector<double> pre, suf;     // kept between calls
        if (pre.size() < size_t(cnt)) {
            pre.resize(size_t(cnt));
            suf.resize(size_t(cnt));
        }
        double* p = pre.data();
        double* s = suf.data();
        for (int b = 0; b < cnt; b += n) {
            const int e = std::min(b + n, cnt);
            p[b] = v[b];
            for (int i = b + 1; i < e; ++i) p[i] = pick(p[i - 1], v[i]);
            s[e - 1] = v[e - 1];
            for (int i = e - 2; i >= b; --i) s[i] = pick(s[i + 1], v[i]);
        }
        for (int i = 0; i < n - 1; ++i) o[i] = p[i];
        for (int i = n - 1; i < cnt; ++i) o[i] = pick(s[i - n + 1], p[i]);
    }
    windowValidity(x, n, false, out);
}

} // namespace

void MA(const TSeries& x, int n, TSeries& out)
{
    const int cnt = x.size();
    out.resize(cnt);
    if (n < 1) {
        std::fill(out.v.begin(), out.v.end(), 0.0);
        std::fill(out.ok.begin(), out.ok.end(), uint8_t(0));
        return;
    }
    const double* v = x.v.data();
    double* o = out.v.data();
    double sum = 0;
    const int head = std::min(n, cnt);
    for (int i = 0; i < head; ++i) {
        sum += v[i];
        o[i] = sum / (i + 1);
    }
    const double inv = 1.0 / n;
    for (int i = head; i < cnt; ++i) {
        sum += v[i] - v[i - n];
        o[i] = sum * inv;
    }
    windowValidity(x, n, true, out);
}

namespace {

// y[i] = a y[i-1] + b x[i], four steps at a time: each output is written out
// from y before the block, so the chain through y costs one multiply-add per
// four bars. The triple average and the TRIX change run exactly this block,
// so their averages agree to the bit.
struct TRecurrence4 {
    double a, b, a2, a3, a4;
    TRecurrence4(double a_, double b_) : a(a_), b(b_), a2(a_ * a_), a3(a2 * a_), a4(a3 * a_) {}
    [[gnu::always_inline]] inline void operator()(double& y, const double* in, double* out) const
    {
        const double t0 = b * in[0], t1 = b * in[1], t2 = b * in[2], t3 = b * in[3];
        out[0] = a * y + t0;
        out[1] = a2 * y + (a * t0 + t1);
        out[2] = a3 * y + (a2 * t0 + a * t1 + t2);
        y = out[3] = a4 * y + (a3 * t0 + a2 * t1 + a * t2 + t3);
    }
};

// y[0] = x[0]; y[i] = a y[i-1] + b x[i]. Four steps at a time, so that the
// chain through y costs one multiply-add per four bars. (Written out rather
// than with TRecurrence4: the compiler pairs these steps into vector
// instructions only in this form.)
void recurrence(const double* x, int cnt, double a, double b, double* o)
{
    if (cnt <= 0) return;
    double y = x[0];
    o[0] = y;
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    int i = 1;
    for (; i + 3 < cnt; i += 4) {
        const double t0 = b * x[i], t1 = b * x[i + 1], t2 = b * x[i + 2], t3 = b * x[i + 3];
        o[i] = a * y + t0;
        o[i + 1] = a2 * y + (a * t0 + t1);
        o[i + 2] = a3 * y + (a2 * t0 + a * t1 + t2);
        y = o[i + 3] = a4 * y + (a3 * t0 + a2 * t1 + a * t2 + t3);
    }
    for (; i < cnt; ++i) o[i] = y = a * y + b * x[i];
}

// recurrence applied three times (each stage on the one before), in one pass:
// the stages' chains run side by side instead of one after another. The same
// blocks and the same arithmetic as three calls, so the same values.
void recurrence3(const double* x, int cnt, double a, double b, double* o)
{
    if (cnt <= 0) return;
    double y1 = x[0], y2 = y1, y3 = y1;
    o[0] = y3;
    const TRecurrence4 block(a, b);
    int i = 1;
    for (; i + 3 < cnt; i += 4) {
        double p[4], q[4];
        block(y1, x + i, p);
        block(y2, p, q);
        block(y3, q, o + i);
    }
    for (; i < cnt; ++i) {
        y1 = a * y1 + b * x[i];
        y2 = a * y2 + b * y1;
        o[i] = y3 = a * y3 + b * y2;
    }
}

}  // namespace

void EMA3(const TSeries& x, int n, TSeries& out)
{
    out.resize(x.size());
    if (n < 1) n = 1;
    recurrence3(x.v.data(), x.size(), double(n - 1) / (n + 1), 2.0 / (n + 1), out.v.data());
    out.ok = x.ok;
}

bool TRIXCHANGE(const TSeries& x, int n, TSeries& change, float* line, uint8_t* lineOk, bool knownValid)
{
    if (!knownValid && !allValid(x)) return false;
    const int cnt = x.size();
    change.resize(cnt);
    if (cnt <= 0) return true;
    if (n < 1) n = 1;
    const double a = double(n - 1) / (n + 1), b = 2.0 / (n + 1);
    const TRecurrence4 block(a, b);
    const double* in = x.v.data();
    double* __restrict v = change.v.data();
    uint8_t* __restrict ok = change.ok.data();
    // The recurrence of EMA3 (the same blocks, so the same averages), each
    // block's changes taken from the averages still in registers: the
    // divisions run beside the next block's chain.
    double y1 = in[0], y2 = y1, y3 = y1;
    v[0] = 0;
    line[0] = 0;
    lineOk[0] = ok[0] = !(std::fabs(y3) <= 1e-9);
    auto one = [&](int i, double prev, double cur) {
        const bool zero = std::fabs(prev) <= 1e-9;
        const double q = (cur - prev) / (zero ? 1.0 : prev) * 100;
        v[i] = zero ? 0.0 : q;
        line[i] = float(v[i]);
        lineOk[i] = ok[i] = !zero;
    };
    int i = 1;
    for (; i + 3 < cnt; i += 4) {
        double p[4], q[4], r[4];
        const double last = y3;
        block(y1, in + i, p);
        block(y2, p, q);
        block(y3, q, r);
#if defined(__SSE2__)
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d eps = _mm_set1_pd(1e-9), unit = _mm_set1_pd(1.0), hundred = _mm_set1_pd(100.0);
        const __m128d prevs[2] = {_mm_set_pd(r[0], last), _mm_set_pd(r[2], r[1])};
        const __m128d curs[2] = {_mm_set_pd(r[1], r[0]), _mm_set_pd(r[3], r[2])};
        for (int h = 0; h < 2; ++h) {
            const int j = i + 2 * h;
            const __m128d zero = _mm_cmple_pd(_mm_and_pd(prevs[h], absMask), eps);
            const __m128d den = _mm_or_pd(_mm_and_pd(zero, unit), _mm_andnot_pd(zero, prevs[h]));
            const __m128d d = _mm_div_pd(_mm_sub_pd(curs[h], prevs[h]), den);
            const __m128d qv = _mm_andnot_pd(zero, _mm_mul_pd(d, hundred));
            _mm_storeu_pd(v + j, qv);
            _mm_storel_pi(reinterpret_cast<__m64*>(line + j), _mm_cvtpd_ps(qv));
            const int z = _mm_movemask_pd(zero);
            lineOk[j] = ok[j] = !(z & 1);
            lineOk[j + 1] = ok[j + 1] = !(z >> 1);
        }
#else
        one(i, last, r[0]);
        one(i + 1, r[0], r[1]);
        one(i + 2, r[1], r[2]);
        one(i + 3, r[2], r[3]);
#endif
    }
    for (; i < cnt; ++i) {
        const double last = y3;
        y1 = a * y1 + b * in[i];
        y2 = a * y2 + b * y1;
        y3 = a * y3 + b * y2;
        one(i, last, y3);
    }
    return true;
}

void SMA(const TSeries& x, int n, int m, TSeries& out)
{
    out.resize(x.size());
    if (n < 1) n = 1;
    // Y[i] = (m X[i] + (n - m) Y[i-1]) / n.
    recurrence(x.v.data(), x.size(), double(n - m) / n, double(m) / n, out.v.data());
    out.ok = x.ok;
}

void EMA(const TSeries& x, int n, TSeries& out)
{
    out.resize(x.size());
    if (n < 1) n = 1;
    // Y[i] = (2 X[i] + (n - 1) Y[i-1]) / (n + 1) from Y[-1] = X[0], so Y[0] = X[0].
    recurrence(x.v.data(), x.size(), double(n - 1) / (n + 1), 2.0 / (n + 1), out.v.data());
    out.ok = x.ok;
}

void SUM(const TSeries& x, int n, TSeries& out)
{
    const int cnt = x.size();
    out.resize(cnt);
    const double* v = x.v.data();
    double* o = out.v.data();
    double sum = 0;
    const int head = n >= 1 ? std::min(n, cnt) : cnt;
    for (int i = 0; i < head; ++i) o[i] = sum += v[i];
    for (int i = head; i < cnt; ++i) o[i] = sum += v[i] - v[i - n];
    windowValidity(x, n, false, out);
}

void COUNT(const TSeries& x, int n, TSeries& out)
{
    const int cnt = x.size();
    out.resize(cnt);
    const double* v = x.v.data();
    double* o = out.v.data();
    int c = 0;
    const int head = n >= 1 ? std::min(n, cnt) : cnt;
    for (int i = 0; i < head; ++i) o[i] = c += v[i] != 0;
    for (int i = head; i < cnt; ++i) o[i] = c += int(v[i] != 0) - int(v[i - n] != 0);
    windowValidity(x, n, false, out);
}

void HHV(const TSeries& x, int n, TSeries& out)
{
    extreme(x, n, out, [](double a, double b) { return a > b ? a : b; });
}

void LLV(const TSeries& x, int n, TSeries& out)
{
    extreme(x, n, out, [](double a, double b) { return a < b ? a : b; });
}

void REF(const TSeries& x, int n, TSeries& out)
{
    const int cnt = x.size();
    out.resize(cnt);
    if (n < 0) n = 0;
    const int head = std::min(n, cnt);
    for (int i = 0; i < head; ++i) {
        out.v[size_t(i)] = x.v[0];
        out.ok[size_t(i)] = x.ok[0];
    }
    if (cnt > head) {
        std::memcpy(out.v.data() + head, x.v.data(), sizeof(double) * size_t(cnt - head));
        std::memcpy(out.ok.data() + head, x.ok.data(), size_t(cnt - head));
    }
}

namespace {

// The sample deviation of STD and, with withMean, the rolling mean of MA, in
// one pass (n >= 1): put(i, mean, deviation) for every bar, the mean 0
// without withMean; without root the variance instead of the deviation.
template <bool withMean, class Sink, bool root = true>
void rollingDeviation(const TSeries& x, int n, Sink&& put)
{
    const int cnt = x.size();
    // Rolling sums of the values less an anchor (a value of the window), so
    // that the squares stay small for prices that move little around a high
    // level. Rolling sums lose digits when the window's spread is tiny beside
    // what has passed through them (a flat window after large values): then,
    // and every few hundred bars anyway, they are taken again from the window
    // itself, anchored at its newest value. A flat window so gives exactly 0.
    // mag sums the squares added and removed since the anchor: the rounding
    // error of s2 stays far below kLoss * mag.
    constexpr double kLoss = 1e-6;
    const int period = std::max(1024, 64 * n);
    const double* v = x.v.data();
    double shift = cnt > 0 ? v[0] : 0, s1 = 0, s2 = 0, mag = 0;
    int since = 0;
    auto anchor = [&](int i, int k) {
        shift = v[i];
        s1 = s2 = 0;
        for (int j = i - k + 1; j <= i; ++j) {
            const double d = v[j] - shift;
            s1 += d;
            s2 += d * d;
        }
        mag = s2;
        since = 0;
    };
    const int head = std::min(n, cnt);
    for (int i = 0; i < head; ++i) {
        const double d = v[i] - shift;
        s1 += d;
        s2 += d * d;
        mag += d * d;
        const int k = i + 1;
        double m = s2 - s1 * s1 / k;
        if (m < kLoss * mag) {
            anchor(i, k);
            m = s2 - s1 * s1 / k;
        }
        // The shifted sums hold the mean too (exact again at each anchor).
        const double mi = withMean ? shift + s1 / k : 0.0;
        const double var = k > 1 && m > 0 ? m / (k - 1) : 0.0;
        put(i, mi, root ? std::sqrt(var) : var);
    }
    const double invN = 1.0 / n, invN1 = n > 1 ? 1.0 / (n - 1) : 0.0;
    // One bar: the window moves on by one.
    auto step = [&](int i) {
        const double d = v[i] - shift, e = v[i - n] - shift;
        const double dd = d * d, ee = e * e;
        s1 += d - e;
        s2 += dd - ee;
        mag += dd + ee;
        double m = s2 - s1 * s1 * invN;
        if (m < kLoss * mag || ++since >= period) {
            anchor(i, n);
            m = s2 - s1 * s1 * invN;
        }
        double mi = 0;
        if constexpr (withMean) mi = shift + s1 * invN;
        const double var = m > 0 ? m * invN1 : 0.0;
        put(i, mi, root ? std::sqrt(var) : var);
    };
    // Two bars at a time: the second bar's sums add both changes to the sums
    // before the pair, so each running sum waits for one addition per two
    // bars. Where the pair needs an anchor, it goes bar by bar.
    int i = head;
#if defined(__SSE2__)
    // The same arithmetic as the scalar form below, two lanes at a time
    // (lane 1 adds lane 0's change to its own, as the scalar form does).
    const __m128d zero = _mm_setzero_pd();
    struct Pair {
        __m128d sa, sb, m;     // sums after each bar, the spread they give
        double mag;            // mag after the pair
    };
    auto high = [](__m128d a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)); };
    auto sums = [&](int k, double s1In, double s2In, double magIn) {
        const __m128d sh = _mm_set1_pd(shift);
        const __m128d d = _mm_sub_pd(_mm_loadu_pd(v + k), sh), e = _mm_sub_pd(_mm_loadu_pd(v + k - n), sh);
        const __m128d x = _mm_sub_pd(d, e);
        const __m128d dd = _mm_mul_pd(d, d), ee = _mm_mul_pd(e, e);
        const __m128d q = _mm_sub_pd(dd, ee);
        Pair p;
        p.sa = _mm_add_pd(_mm_set1_pd(s1In), _mm_add_pd(x, _mm_unpacklo_pd(zero, x)));
        p.sb = _mm_add_pd(_mm_set1_pd(s2In), _mm_add_pd(q, _mm_unpacklo_pd(zero, q)));
        const __m128d g = _mm_add_pd(dd, ee);
        p.mag = magIn + (_mm_cvtsd_f64(g) + high(g));
        p.m = _mm_sub_pd(p.sb, _mm_mul_pd(_mm_mul_pd(p.sa, p.sa), _mm_set1_pd(invN)));
        return p;
    };
    auto lost = [&](const Pair& p) { return _mm_cmplt_pd(p.m, _mm_set1_pd(kLoss * p.mag)); };
    auto give = [&](int k, const Pair& p) {
        __m128d r = _mm_mul_pd(_mm_max_pd(p.m, zero), _mm_set1_pd(invN1));
        if constexpr (root) r = _mm_sqrt_pd(r);
        __m128d mean = zero;
        if constexpr (withMean) mean = _mm_add_pd(_mm_set1_pd(shift), _mm_mul_pd(p.sa, _mm_set1_pd(invN)));
        if constexpr (requires { put.pair(k, mean, r); }) {
            put.pair(k, mean, r);
        } else {
            put(k, _mm_cvtsd_f64(mean), _mm_cvtsd_f64(r));
            put(k + 1, high(mean), high(r));
        }
    };
    // Two pairs at a time, one check for both: the running sums still wait
    // for one addition per pair, the rest of the work is shared.
    for (; i + 3 < cnt; i += 4) {
        const Pair p1 = sums(i, s1, s2, mag);
        const Pair p2 = sums(i + 2, high(p1.sa), high(p1.sb), p1.mag);
        if (_mm_movemask_pd(_mm_or_pd(lost(p1), lost(p2))) || since + 4 >= period) {
            for (int k = i; k < i + 4; ++k) step(k);
            continue;
        }
        s1 = high(p2.sa);
        s2 = high(p2.sb);
        mag = p2.mag;
        since += 4;
        give(i, p1);
        give(i + 2, p2);
    }
#endif
    for (; i + 1 < cnt; i += 2) {
#if defined(__SSE2__)
        const Pair p = sums(i, s1, s2, mag);
        if (_mm_movemask_pd(lost(p)) || since + 2 >= period) {
            step(i);
            step(i + 1);
            continue;
        }
        s1 = high(p.sa);
        s2 = high(p.sb);
        mag = p.mag;
        since += 2;
        give(i, p);
#else
        const double d0 = v[i] - shift, e0 = v[i - n] - shift;
        const double d1 = v[i + 1] - shift, e1 = v[i + 1 - n] - shift;
        const double x0 = d0 - e0, x1 = d1 - e1;
        const double dd0 = d0 * d0, ee0 = e0 * e0, dd1 = d1 * d1, ee1 = e1 * e1;
        const double q0 = dd0 - ee0, q1 = dd1 - ee1;
        const double s1a = s1 + x0, s2a = s2 + q0;
        const double s1b = s1 + (x0 + x1), s2b = s2 + (q0 + q1);
        const double magb = mag + ((dd0 + ee0) + (dd1 + ee1));
        const double m0 = s2a - s1a * s1a * invN, m1 = s2b - s1b * s1b * invN;
        if (m0 < kLoss * magb || m1 < kLoss * magb || since + 2 >= period) {
            step(i);
            step(i + 1);
            continue;
        }
        s1 = s1b;
        s2 = s2b;
        mag = magb;
        since += 2;
        // The pair's roots together (one instruction where the target has it).
        double r0 = m0 > 0 ? m0 * invN1 : 0.0;
        double r1 = m1 > 0 ? m1 * invN1 : 0.0;
        if constexpr (root) {
            r0 = std::sqrt(r0);
            r1 = std::sqrt(r1);
        }
        double mean0 = 0, mean1 = 0;
        if constexpr (withMean) {
            mean0 = shift + s1a * invN;
            mean1 = shift + s1b * invN;
        }
        put(i, mean0, r0);
        put(i + 1, mean1, r1);
#endif
    }
    for (; i < cnt; ++i) step(i);
}

} // namespace

void STD(const TSeries& x, int n, TSeries& out)
{
    out.resize(x.size());
    double* o = out.v.data();
    rollingDeviation<false>(x, std::max(n, 1), [o](int i, double, double sd) { o[i] = sd; });
    windowValidity(x, std::max(n, 1), false, out);
}

void MASTD(const TSeries& x, int n, TSeries& mean, TSeries& sd)
{
    if (n < 1) {
        MA(x, n, mean);
        STD(x, n, sd);
        return;
    }
    mean.resize(x.size());
    sd.resize(x.size());
    double* __restrict m = mean.v.data();
    double* __restrict d = sd.v.data();
    rollingDeviation<true>(x, n, [m, d](int i, double a, double b) {
        m[i] = a;
        d[i] = b;
    });
    windowValidity(x, n, true, mean);
    windowValidity(x, n, false, sd);
}

bool BANDS(const TSeries& x, int n, double w, float* mid, float* up, float* down, uint8_t* ok, bool knownValid)
{
    if (n < 1 || (!knownValid && !allValid(x))) return false;
    // The deviation's root is taken in single precision (the lines are
    // single precision), two bars with one instruction where it can.
    struct Keep {
        float* mid;
        float* up;
        float* down;
        float w;
        void operator()(int i, double m, double var) const
        {
            const float mf = float(m), d = w * std::sqrt(float(var));
            mid[i] = mf;
            up[i] = mf + d;
            down[i] = mf - d;
        }
#if defined(__SSE2__)
        void pair(int i, __m128d m, __m128d var) const
        {
            const __m128 mf = _mm_cvtpd_ps(m);
            const __m128 d = _mm_mul_ps(_mm_set1_ps(w), _mm_sqrt_ps(_mm_cvtpd_ps(var)));
            _mm_storel_pi(reinterpret_cast<__m64*>(mid + i), mf);
            _mm_storel_pi(reinterpret_cast<__m64*>(up + i), _mm_add_ps(mf, d));
            _mm_storel_pi(reinterpret_cast<__m64*>(down + i), _mm_sub_ps(mf, d));
        }
#endif
    } keep{mid, up, down, float(w)};
    rollingDeviation<true, Keep&, false>(x, n, keep);
    const int cnt = x.size();
    const int first = std::clamp(n - 1, 0, cnt);
    std::memset(ok, 0, size_t(first));
    std::memset(ok + first, 1, size_t(cnt - first));
    return true;
}

void AVEDEV(const TSeries& x, int n, TSeries& out)
{
    const int cnt = x.size();
    out.resize(cnt);
    if (n < 1) n = 1;
    const double* v = x.v.data();
    double* o = out.v.data();
    double sum = 0;
    for (int i = 0; i < cnt; ++i) {
        sum += v[i];
        if (i >= n) sum -= v[i - n];
        if (i < n - 1) {
            o[i] = 0;
            continue;
        }
        const double mean = sum / n;
        double dev = 0;
        for (int j = i - n + 1; j <= i; ++j) dev += std::fabs(v[j] - mean);
        o[i] = dev / n;
    }
    windowValidity(x, n, true, out);
}

void BSSIGNAL(const TSeries& buy, const TSeries& sell, TSeries& out)
{
    const int cnt = std::min(buy.size(), sell.size());
    out.resize(cnt);
    for (int i = 0; i < cnt; ++i) {
        const bool b = buy.v[size_t(i)] != 0 && (i == 0 || buy.v[size_t(i - 1)] == 0);
        const bool s = sell.v[size_t(i)] != 0 && (i == 0 || sell.v[size_t(i - 1)] == 0);
        out.v[size_t(i)] = b ? 1 : s ? 2 : 0;
        out.ok[size_t(i)] = 1;
    }
}

} // namespace ind
