#pragma once
// Deterministic random numbers for the synthetic market: every value is derived from the
// seed and a few keys (code, date, minute), so any part of the market can be rebuilt
// alone, in any order, and comes out the same.
#include <cstdint>
#include <initializer_list>

namespace sorvik::quoted {

inline uint64_t Mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// One stream key from the seed and any number of parts.
inline uint64_t StreamKey(uint64_t seed, std::initializer_list<uint64_t> parts) {
    uint64_t h = Mix64(seed + 0x9E3779B97F4A7C15ULL);
    for (uint64_t p : parts) h = Mix64(h ^ (p + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2)));
    return h;
}

class Rng {
public:
    explicit Rng(uint64_t key) : state_(key) {}

    uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        return Mix64(state_);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [lo, hi].
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Roughly normal (sum of four uniforms), mean 0, deviation 1, bounded by +-3.46.
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772; }
    bool Chance(double p) { return Uniform() < p; }

private:
    uint64_t state_;
};

} // namespace sorvik::quoted
