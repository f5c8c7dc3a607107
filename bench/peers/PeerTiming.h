// Interleaved timing of two implementations of the same work in one process:
// each round runs ours, then theirs (A, B, A, B ...), so that a busy
// neighbour on a shared machine slows both sides alike. The figure of each
// side is the median of its rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace peer {

struct Pair {
    double ours = 0;      // median microseconds per call
    double theirs = 0;
    double ratio() const { return theirs > 0 ? ours / theirs : 0; }
};

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// rounds samples per side, each the mean of calls runs; one untimed warm-up call each.
inline Pair interleave(const std::function<void()>& ours, const std::function<void()>& theirs, int rounds,
                       int calls)
{
    using clock = std::chrono::steady_clock;
    ours();
    theirs();
    std::vector<double> a, b;
    a.reserve(size_t(rounds));
    b.reserve(size_t(rounds));
    auto time = [calls](const std::function<void()>& f) {
        const auto t0 = clock::now();
        for (int k = 0; k < calls; ++k) f();
        return std::chrono::duration<double, std::micro>(clock::now() - t0).count() / calls;
    };
    for (int r = 0; r < rounds; ++r) {
        a.push_back(time(ours));
        b.push_back(time(theirs));
    }
    return {median(a), median(b)};
}

} // namespace peer
