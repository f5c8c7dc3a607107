// Series primitives of the indicator engine. Every series carries a value and
// a validity flag per bar; values are kept in double precision so that sums
// and deviations at index-level prices do not lose their digits.
//
// Validity: a window function (MA, SUM, COUNT, HHV, LLV, STD, AVEDEV) is
// valid where every input of its window is valid and its own rule holds
// (MA and AVEDEV need a full window); a recursive average (SMA, EMA) follows
// its current input; REF takes the flag of the value it refers to.
// An output must not be the same object as one of its inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ind {

struct TSeries {
    std::vector<double> v;
    std::vector<uint8_t> ok;

    int size() const { return int(v.size()); }
    void resize(int n)
    {
        v.resize(size_t(n));
        ok.resize(size_t(n));
    }
    // n values of x, all valid.
    void fill(int n, double x);
};

// Rolling mean of the last n values; before the window is full the mean of
// the values so far (not valid). n < 1: nothing valid.
void MA(const TSeries& x, int n, TSeries& out);
// Y[0] = X[0]; Y[i] = (m X[i] + (n - m) Y[i-1]) / n.
void SMA(const TSeries& x, int n, int m, TSeries& out);
// Y[-1] = X[0]; Y[i] = (2 X[i] + (n - 1) Y[i-1]) / (n + 1).
void EMA(const TSeries& x, int n, TSeries& out);
// EMA(EMA(EMA(x, n), n), n), the same values in one pass.
void EMA3(const TSeries& x, int n, TSeries& out);
// TRIX's first line in one pass with the triple average (kept in registers): change[i] = (ema3[i]
// - ema3[i-1]) / ema3[i-1] x 100, 0 and not valid where the divisor is 0 (the
// first bar against itself), also written narrowed to line / lineOk. Only
// for an input valid throughout, as BANDS.
bool TRIXCHANGE(const TSeries& x, int n, TSeries& change, float* line, uint8_t* lineOk, bool knownValid = false);
// Rolling sum of the last n values; n < 1 sums from the first bar.
void SUM(const TSeries& x, int n, TSeries& out);
// Number of non-zero values among the last n; n < 1 from the first bar.
void COUNT(const TSeries& x, int n, TSeries& out);
// Highest / lowest of the last min(i + 1, n) values; n < 1 from the first bar.
// Linear time (monotonic queue).
void HHV(const TSeries& x, int n, TSeries& out);
void LLV(const TSeries& x, int n, TSeries& out);
// X[i - n]; X[0] while i < n.
void REF(const TSeries& x, int n, TSeries& out);
// Sample deviation over min(i + 1, n) values; 0 for a single value. Never
// negative under the root (shifted sums, clamped at 0).
void STD(const TSeries& x, int n, TSeries& out);
// MA and STD of one window length in one pass (the same values as each
// gives, up to the rounding of the rolling sums).
void MASTD(const TSeries& x, int n, TSeries& mean, TSeries& sd);
// Bollinger lines straight into single-precision outputs: MASTD's mean, and
// mean +/- w deviations (the deviation taken in single precision), with one
// validity for all three (a full window).
// Only for an input valid throughout (returns false otherwise, writing
// nothing); knownValid skips the check for an input that is by making.
bool BANDS(const TSeries& x, int n, double w, float* mid, float* up, float* down, uint8_t* ok,
           bool knownValid = false);
// Mean absolute deviation from the window's mean; 0 and not valid before
// the window is full.
void AVEDEV(const TSeries& x, int n, TSeries& out);
// 1 on the first bar of a run of buy, 2 on the first bar of a run of sell,
// else 0 (buy wins when both start on one bar).
void BSSIGNAL(const TSeries& buy, const TSeries& sell, TSeries& out);

} // namespace ind
