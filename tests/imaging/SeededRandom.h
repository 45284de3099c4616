// A small generator of our own (splitmix64), so that random scenes are the same with every
// standard library and on every machine.
#pragma once

#include <cstdint>

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed)
        : state(seed)
    {
    }
    std::uint64_t Next()
    {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo .. hi inclusive
    int Between(int lo, int hi)
    {
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t state;
};
