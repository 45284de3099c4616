#include "imaging/CircleHeights.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>

namespace {

// floor(sqrt(n)) for 0 <= n < 2^52, where the double square root is off by at most one.
std::int64_t FloorSqrt(std::int64_t n)
{
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n)
        --s;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

std::int64_t CeilSqrt(std::int64_t n)
{
    const std::int64_t s = FloorSqrt(n);
    return s * s == n ? s : s + 1;
}

void WalkCircle(int r, std::int16_t* heights)
{
    int i = 0;
    int j = r;
    int d = 3 - 2 * r;
    while (i < j) {
        heights[i] = static_cast<std::int16_t>(j);
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            d += 4 * (i - j) + 10;
            heights[j] = static_cast<std::int16_t>(i);
            --j;
        }
        ++i;
    }
    if (i == j)
        heights[i] = static_cast<std::int16_t>(j);
}

// Tables of 1, 3, 5, ... entries, each between its two runs of padding, back to back.
constexpr std::size_t TableStart(int r)
{
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(r + 2 * CircleHeightsPadding);
}

// Zero-initialised static storage: the pages are only touched for the radii in use.
struct HeightCache {
    std::int16_t heights[TableStart(CachedRadius + 1)];
    std::atomic<bool> filled[CachedRadius + 1];
};
HeightCache cache;
// Held while a table is filled; a filled table is only read, by any thread.
std::mutex fillLock;

} // namespace

int CircleHeight(int r, int u)
{
    if (r <= 0)
        return 0;
    const std::int64_t rr = static_cast<std::int64_t>(r) * r;
    const std::int64_t uu = static_cast<std::int64_t>(u) * u;
    const std::int64_t n = 4 * (rr - uu) - 2;
    const std::int64_t j = n >= 0 ? std::min<std::int64_t>(r, (FloorSqrt(n) + 1) / 2) : 0;
    if (u < j)
        return static_cast<int>(j);
    if (u == j)
        return u;
    const std::int64_t m = 2 * rr - (2 * uu - 2 * static_cast<std::int64_t>(u) + 1);
    if (m <= 2)
        return 0;
    return static_cast<int>(CeilSqrt((m + 1) / 2) - 1);
}

const std::int16_t* CircleHeights(int r)
{
    std::int16_t* centre = cache.heights + TableStart(r) + CircleHeightsPadding + r;
    if (!cache.filled[r].load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> hold(fillLock);
        if (!cache.filled[r].load(std::memory_order_relaxed)) {
            WalkCircle(r, centre);
            for (int u = 1; u <= r; ++u)
                centre[-u] = centre[u];
            cache.filled[r].store(true, std::memory_order_release);
        }
    }
    return centre;
}
