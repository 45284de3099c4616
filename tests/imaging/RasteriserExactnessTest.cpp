// The fast DrawSphere against the literal walk: pixels and depths byte for byte.
#include "LiteralCanvas.h"
#include "SeededRandom.h"
#include "imaging/CircleHeights.h"
#include "imaging/SphereScratch.h"
#include "platform/win/Faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs the midpoint circle of radius r once and notes, for each offset 0 .. r from the centre, the
// height the walk reaches there. One pass fills both octants: i from the left, j from the right.
// For r = 3 the decision variable goes -3, 3, 5 and the heights come out as 3, 3, 2, 1.
std::vector<int> WalkedHeights(int r)
{
    // Filled with -1, which is no height, so an offset the walk missed would fail the comparison.
    std::vector<int> heights(static_cast<std::size_t>(r) + 1, -1);
    int i = 0, j = r, d = 3 - 2 * r;
    while (i < j) {
        heights[static_cast<std::size_t>(i)] = j;
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            d += 4 * (i - j) + 10;
            // Written only when j is about to shrink, so column j gets the largest i reached while
            // the walk stood there.
            heights[static_cast<std::size_t>(j)] = i;
            --j;
        }
        ++i;
    }
    // When i and j meet, the diagonal column has not been written yet; when they cross (i = j +
    // 1), both columns were written in the last step. For r = 0 the loop never runs and this sets
    // the single height 0.
    if (i == j)
        heights[static_cast<std::size_t>(i)] = j;
    return heights;
}

TEST(CircleHeights, ClosedFormAndCacheEqualTheWalk)
{
    SeededRandom random(7);
    std::vector<int> radii;
    for (int r = 0; r <= 2100; ++r)
        radii.push_back(r);
    for (int n = 0; n < 40; ++n)
        radii.push_back(random.Between(2100, 32767));
    radii.push_back(32767);
    for (int r : radii) {
        const std::vector<int> walked = WalkedHeights(r);
        // The cached table is asked for only up to CachedRadius; larger radii check the closed
        // form alone.
        const std::int16_t* cached = r <= CachedRadius ? CircleHeights(r) : nullptr;
        for (int u = 0; u <= r; ++u) {
            ASSERT_EQ(CircleHeight(r, u), walked[static_cast<std::size_t>(u)]) << "r " << r << " u " << u;
            if (cached) {
                ASSERT_EQ(cached[u], walked[static_cast<std::size_t>(u)]) << "r " << r << " u " << u;
            }
        }
    }
}

// The slice heights kept from one slice to the next: runs of the same radius that grow, shrink,
// jump apart and lie on either side of the centre, and changes of radius in between.
TEST(CircleHeights, SliceHeightsKeptBetweenSlicesEqualTheClosedForm)
{
    SphereScratch* scratch = SphereScratch::ForThisThread();
    ASSERT_NE(scratch, nullptr);
    SeededRandom random(23);
    const int radii[] = { 2048, 2049, 3137, 30000 };
    for (int slice = 0; slice < 400; ++slice) {
        // Three slices in four take 3137 outright and the others pick among all four radii, so
        // runs of one radius are long enough for kept heights to be reused, with changes in
        // between.
        const int b = radii[random.Between(0, 3) == 0 ? random.Between(0, 3) : 2];
        const int first = random.Between(-b, b);
        // A circle has no height beyond its radius, so the range is cut at b. The result is
        // indexed by the signed offset itself, heights[first] to heights[last], and first may be
        // negative.
        const int last = std::min(b, first + random.Between(0, 2500));
        const std::int16_t* heights = scratch->SliceHeights(b, first, last);
        for (int u = first; u <= last; ++u)
            ASSERT_EQ(heights[u], CircleHeight(b, std::abs(u)))
                << "slice " << slice << ", radius " << b << ", offset " << u;
    }
}

// Two canvases with the same set-up, one drawn by DrawSphere, one by the literal walk.
struct Pair {
    // Both members have the same type so that one loop can set up both; they differ only in the
    // method Draw calls on them.
    LiteralCanvas fast;
    LiteralCanvas literal;

    void SetUp(std::int16_t width, std::int16_t height, std::int16_t bits, bool dither, bool depthTest)
    {
        for (LiteralCanvas* c : { &fast, &literal }) {
            c->DepthBuffer::Enabled(depthTest ? 1 : 0);
            c->DibBitmap::Enabled(1);
            c->SetDither(dither);
            // A failed ASSERT leaves only this function, so the caller has to look at
            // HasFatalFailure before it draws.
            ASSERT_EQ(c->Resize(width, height, bits), 0);
            // The index has to fit the pixel: 5 fits in 4 bits, 77 needs 8.
            c->Clear(bits == 4 ? 5 : 77);
        }
    }
    void Light(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t ambient, std::int16_t reflect,
        std::int16_t specular, std::int16_t highlight, COLORREF background)
    {
        for (LiteralCanvas* c : { &fast, &literal }) {
            c->SetLightDirection(x, y, z);
            c->BuildShadeTables(ambient, reflect, specular, highlight, background);
        }
    }
    void Draw(int cx, int cy, int cz, int r, int colour)
    {
        // The cast does not check its value, so callers keep centres, depths and radii within 16
        // bits beforehand.
        const auto s = [](int v) { return static_cast<std::int16_t>(v); };
        fast.DrawSphere(s(cx), s(cy), s(cz), s(r), s(colour));
        // The exact shortcuts keep big spheres affordable; small ones take the walk as it reads.
        literal.LiteralDrawSphere(s(cx), s(cy), s(cz), s(r), s(colour), r > 200);
    }
    std::string Difference() { return FirstDifference(fast, literal); }
};

struct Configuration {
    const char* name;
    // Odd widths matter most at 4 bits: 61 pixels end in half a byte, followed by the row's
    // padding.
    std::int16_t width, height, bits;
    bool dither, depthTest;
};

// Both colour modes as the owners set them up, the crossed ones, odd and even widths, the depth
// test on (main window) and off (preview control), and a depth the shader leaves to PlotPixel.
const Configuration configurations[] = {
    { "4 bits dithered, depth test", 61, 47, 4, true, true },
    { "4 bits dithered, no depth test", 64, 40, 4, true, false },
    { "8 bits indexed, depth test", 59, 45, 8, false, true },
    { "8 bits indexed, no depth test", 40, 64, 8, false, false },
    { "8 bits dithered, depth test", 33, 29, 8, true, true },
    { "4 bits indexed, depth test", 35, 31, 4, false, true },
    { "24 bits through PlotPixel, depth test", 37, 23, 24, false, true },
};

// Draws the same random spheres on both canvases of a pair and compares them after every tenth.
// The canvases are not cleared between spheres or tables, so with the depth test on, later spheres
// also meet the depths of earlier ones.
TEST(FastRasteriser, EqualsTheLiteralWalkByteForByte)
{
    SeededRandom random(20240611);
    const COLORREF backgrounds[] = { RGB(0, 0, 0), RGB(128, 128, 128), RGB(200, 30, 100) };
    long long spheres = 0;
    for (const Configuration& config : configurations) {
        SCOPED_TRACE(config.name);
        Pair pair;
        pair.SetUp(config.width, config.height, config.bits, config.dither, config.depthTest);
        if (HasFatalFailure())
            return;
        const int w = config.width;
        const int h = config.height;
        for (int table = 0; table < 5; ++table) {
            // Several lighting tables: random directions, one from behind and one without direction.
            std::int16_t lx = static_cast<std::int16_t>(random.Between(-300, 300));
            std::int16_t ly = static_cast<std::int16_t>(random.Between(-300, 300));
            std::int16_t lz = static_cast<std::int16_t>(random.Between(-300, 300));
            if (table == 3)
                lx = ly = lz = 0;
            if (table == 4) {
                lx = ly = 0;
                lz = -1;
            }
            pair.Light(lx, ly, lz, static_cast<std::int16_t>(random.Between(0, 255)),
                static_cast<std::int16_t>(random.Between(0, 255)),
                static_cast<std::int16_t>(random.Between(0, 255)),
                static_cast<std::int16_t>(random.Between(1, 16)), backgrounds[table % 3]);
            for (int n = 0; n < 100; ++n) {
                const int kind = random.Between(0, 99);
                int r;
                // About 60 in 100 spheres are small and 39 reach up to radius 400; only one in 100
                // is huge, as the literal walk is slow for those.
                if (kind < 60)
                    r = random.Between(0, 30);
                else if (kind < 99)
                    r = random.Between(0, 400);
                else
                    r = random.Between(1000, 32767);
                // Centres inside, across and beyond every edge.
                const int reachX = std::min(r + 20, 32767 - w);
                // The cap keeps the farthest centre within 16 bits: for h = 47 and r = 32767 the
                // reach is 32720, and h + 32720 is exactly 32767.
                const int reachY = std::min(r + 20, 32767 - h);
                int cx = random.Between(-reachX, w + reachX);
                int cy = random.Between(-reachY, h + reachY);
                if (r > 1000 && random.Between(0, 1)) {
                    // A huge sphere whose disc barely touches the picture, from any side.
                    const int side = random.Between(0, 3);
                    // A negative gap pushes the disc into the picture, a positive one can hold it
                    // just outside. On side 0 the disc's right edge is at -gap plus the random
                    // shift: column -5 for gap 5 and no shift, column 30 for gap -30.
                    const int gap = random.Between(-30, 5);
                    if (side == 0)
                        cx = -r - gap + random.Between(0, w / 2);
                    if (side == 1)
                        cx = w + r + gap - random.Between(0, w / 2);
                    if (side == 2)
                        cy = -r - gap + random.Between(0, h / 2);
                    if (side == 3)
                        cy = h + r + gap - random.Between(0, h / 2);
                    // With r near 32767 the formulas above can leave the 16-bit range: -32767 - 5
                    // is -32772 and becomes -32768.
                    cx = std::clamp(cx, -32768, 32767);
                    cy = std::clamp(cy, -32768, 32767);
                }
                int cz = random.Between(-2000, 2000);
                // One sphere in ten goes to an end of the depth range: near the top cz + r can
                // pass 32767 and has to saturate, near the bottom the depths come close to the
                // cleared -32768.
                if (random.Between(0, 9) == 0)
                    cz = random.Between(0, 1) ? random.Between(32767 - r - 50, 32767)
                                              : random.Between(-32768, -32700);
                // Colour -1 checks the masking: -1 & 7 is 7.
                const int colour = random.Between(0, 20) == 0 ? -1 : random.Between(0, 7);
                pair.Draw(cx, cy, cz, r, colour);
                ++spheres;
                // The message names the last sphere of ten, but any of those ten may have caused
                // the difference.
                if (n % 10 == 9) {
                    const std::string difference = pair.Difference();
                    ASSERT_EQ(difference, "")
                        << "after sphere " << n << " of table " << table << ": (" << cx << ", " << cy << ", "
                        << cz << ", R " << r << ", colour " << colour << ")";
                }
            }
        }
    }
    // 7 configurations x 5 tables x 100 spheres; a changed count shows that a loop no longer
    // covers what it did.
    EXPECT_EQ(spheres, 3500);
}

TEST(FastRasteriser, EqualsTheLiteralWalkAtTheEndsOfThe16BitRange)
{
    // In the first sphere cx - i goes down to -65534, and the decision variable starts at 3 - 2 *
    // 32767 = -65531. Radii 8191 and 8192 lie on either side of the point where 4 * r leaves 16
    // bits: 32764 and 32768.
    struct Sphere {
        int cx, cy, cz, r;
    };
    // Centres and radii where 16-bit arithmetic would wrap: cx - i, the decision variables, z + depth.
    const Sphere spheres[] = {
        { -32767, 30, 0, 32767 },
        { -32768, 20, 100, 32767 },
        { 32767, 20, -100, 32767 },
        { 40, -32768, 0, 32767 },
        { 40, 32767, 0, 32767 },
        { -32700, -32700, 32767, 32767 },
        { 30, 20, 32767, 32767 },
        { 30, 20, -32768, 30000 },
        { -29990, 25, 0, 30000 },
        { 30, 20, 1, 8191 },
        { 30, 20, 2, 8192 },
    };
    for (const Configuration& config : configurations) {
        SCOPED_TRACE(config.name);
        Pair pair;
        pair.SetUp(config.width, config.height, config.bits, config.dither, config.depthTest);
        pair.Light(-3, 2, 5, 60, 200, 180, 6, RGB(10, 20, 30));
        // The spheres pile up on one pair but are compared after each, so a failure names the
        // sphere that caused it.
        for (const Sphere& s : spheres) {
            pair.Draw(s.cx, s.cy, s.cz, s.r, 3);
            ASSERT_EQ(pair.Difference(), "") << s.cx << ", " << s.cy << ", " << s.cz << ", R " << s.r;
        }
    }
}

} // namespace
