// Deterministic random numbers: every draw of the demo market comes from a
// hash of the market seed and the draw's coordinates (security, day, minute),
// so any part of the market can be regenerated alone and gives the same bytes.
#pragma once

#include <cmath>
#include <cstdint>

namespace demo {

constexpr uint64_t mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t hashOf(uint64_t a, uint64_t b) { return mix64(a ^ mix64(b + 0x632BE59BD9B4E019ull)); }
constexpr uint64_t hashOf(uint64_t a, uint64_t b, uint64_t c) { return hashOf(hashOf(a, b), c); }
constexpr uint64_t hashOf(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return hashOf(hashOf(a, b, c), d); }

// Small fast generator (splitmix64 stream).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() { s_ += 0x9E3779B97F4A7C15ull; return mix64(s_); }
    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n).
    uint32_t below(uint32_t n) { return n ? uint32_t((next() >> 32) * n >> 32) : 0; }
    int range(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }   // inclusive
    bool chance(double p) { return uniform() < p; }
    // Standard normal (Box-Muller, one value per call).
    double normal()
    {
        double u1 = uniform();
        double u2 = uniform();
        if (u1 < 1e-300) u1 = 1e-300;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t s_;
};

// Cheap normal draw (sum of four uniforms, variance matched).
inline double fastNormal(Rng& r)
{
    return (r.uniform() + r.uniform() + r.uniform() + r.uniform() - 2.0) * 1.7320508075688772;
}

}  // namespace demo
