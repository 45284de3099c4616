// CircleHeights: the heights the sphere rasteriser's midpoint circle gives, without walking it.
//
// The rasteriser walks a circle of radius r (0 .. 32767) with the integer midpoint scheme
//   i = 0, j = r, d = 3 - 2r; while i < j: give offset i height j; if d < 0, d += 4i + 6;
//   else d += 4(i - j) + 10, give offset j height i, j -= 1; then i += 1;
//   finally, if i = j, give offset i height j.
// It gives every offset u in 0 .. r exactly one height, CircleHeight(r, u) (checked for every r up
// to 32767). The outer circle of a sphere gives the radius of the slice on row offset a, the inner
// one the height of the surface at column offset u of that slice, so each pixel of a sphere has one
// height and can be visited once.
//
// The walk keeps d = 2(i + 1)^2 + g(j) - 2r^2 with g(j) = j^2 + (j - 1)^2, and lowers j at the
// first step i with 2(i + 1)^2 >= 2r^2 - g(j). Hence, with integer square roots:
//   j at step u   = min(r, (isqrt(4(r^2 - u^2) - 2) + 1) / 2), the height while u < j;
//   u = j         is the final step, height u;
//   otherwise     the step at which j left u: ceilsqrt(ceil((2r^2 - g(u)) / 2)) - 1, at least 0.
//
// CircleHeights(r) is a table of the heights of offsets -r .. r, mirrored about 0 so that a row can
// be read left to right, made by the walk itself on first use for r <= CachedRadius. The cache is
// filled lazily, one table at a time under a lock, and may be read from several threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

inline constexpr int CachedRadius = 2047;
// Zero entries on either side of each cached table, so that sixteen lanes read from any offset of
// a row of the table stay within its own memory.
inline constexpr int CircleHeightsPadding = 16;

// The height of offset u (0 <= u <= r) on the circle of radius r (0 <= r <= 32767).
int CircleHeight(int r, int u);

// The heights of the circle of radius r <= CachedRadius, indexed by offset -r .. r (the result
// points at offset 0), with CircleHeightsPadding zeros beyond either end.
const std::int16_t* CircleHeights(int r);

// The depth a sphere (centre column cx and row cy, rows counting up, centre depth cz, radius r)
// gives pixel (x, y) as DrawSphere stores it: the height of the two nested circles plus cz,
// saturated to -32767 .. 32767. False when the pixel lies outside the disc, and for a radius
// below 1, which draws nothing. The rasteriser's ties and the picking of atoms both go by it.
inline bool SphereDepthAt(int cx, int cy, int cz, int r, int x, int y, int& depth)
{
    if (r <= 0)
        return false;
    const int a = std::abs(y - cy);
    if (a > r)
        return false;
    const int b = r <= CachedRadius ? CircleHeights(r)[a] : CircleHeight(r, a);
    const int u = std::abs(x - cx);
    if (u > b)
        return false;
    const int z = b <= CachedRadius ? CircleHeights(b)[u] : CircleHeight(b, u);
    depth = std::clamp(cz + z, -32767, 32767);
    return true;
}
