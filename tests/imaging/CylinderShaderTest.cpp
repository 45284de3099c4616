// Cylinders: the drawer against the rule as it reads, pixel by pixel over the whole picture, alone
// and mixed with spheres drawn by the rasteriser; the rule against the geometry of a cylinder; and
// the depth order between spheres and cylinders.
#include "imaging/CylinderShader.h"
#include "LiteralCanvas.h"
#include "SeededRandom.h"
#include "imaging/SceneRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

std::int64_t Floor(std::int64_t n, std::int64_t d)
{
    return n / d - ((n % d != 0 && (n < 0) != (d < 0)) ? 1 : 0);
}

// What the rule gives at one pixel, written out plainly (no bounds, no skipped rows).
struct RulePixel {
    bool inside = false;
    int level = 0;
    int depth = 0;
    int colour = 0;
};

RulePixel Rule(const SceneCylinder& c, int x, int y, int lightX, int lightY, int lightZ)
{
    RulePixel p;
    const std::int64_t r = c.radius, dx = c.x1 - c.x0, dy = c.y1 - c.y0, dz = c.depth1 - c.depth0;
    const std::int64_t flat = dx * dx + dy * dy;
    if (r <= 0 || flat == 0 || r * r * flat >= (std::int64_t { 1 } << 60))
        return p;
    const auto length
        = static_cast<std::int64_t>(std::floor(std::sqrt(static_cast<long double>((flat + dz * dz) << 16))));
    const std::int64_t qx = x - c.x0, qy = y - c.y0;
    const std::int64_t perp = dx * qy - dy * qx;
    const std::int64_t along = dx * qx + dy * qy;
    if (std::abs(perp) > (std::int64_t { 1 } << 30) || perp * perp > r * r * flat)
        return p;
    int fine = 0;
    while (fine < 6
        && static_cast<int>(std::bit_width(static_cast<std::uint64_t>(r * r * flat))) + 2 * (fine + 1) <= 61)
        ++fine;
    const auto hFine = static_cast<std::int64_t>(
        std::floor(std::sqrt(static_cast<long double>((r * r * flat - perp * perp) << (2 * fine)))));
    const std::int64_t h = hFine >> fine;
    const std::int64_t place = along * length + h * dz * 256;
    if (place < 0 || place > flat * length)
        return p;
    p.inside = true;
    p.colour = (2 * place < flat * length ? c.colour0 : c.colour1) & 7;
    const std::int64_t one = std::int64_t { 1 } << 20;
    const std::int64_t a = -dy * lightX + dx * lightY;
    const std::int64_t b = -dz * dx * lightX - dz * dy * lightY + flat * lightZ;
    const std::int64_t shadeA = Floor(a * one, r * flat);
    const long double exactB = std::floor(static_cast<long double>(b) * static_cast<long double>(one << 8)
        / (static_cast<long double>(r * flat) * static_cast<long double>(length)));
    const auto shadeB = static_cast<std::int64_t>(exactB);
    p.level = static_cast<int>(
        std::clamp<std::int64_t>((perp * shadeA * (1 << fine) + hFine * shadeB) >> (20 + fine), 0, 127));
    const std::int64_t depth = c.depth0 + Floor(dz * along * 256 + h * length, 256 * flat);
    p.depth = static_cast<int>(std::clamp<std::int64_t>(depth, -32767, 32767));
    return p;
}

// Every pixel of the picture through the rule and the canvas's own PlotPixel.
void LiteralDrawCylinder(LiteralCanvas& canvas, const SceneCylinder& c)
{
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RulePixel p = Rule(c, x, y, canvas.LightX(), canvas.LightY(), canvas.LightZ());
            if (!p.inside)
                continue;
            int value = canvas.ShadeIndex(p.colour, p.level);
            if (canvas.Dither() != 0)
                value = canvas.DitherPattern(value)[(y & 7) * 8 + (x & 7)];
            canvas.PlotPixel(S16(x), S16(y), S16(p.depth), value);
        }
    }
}

SceneCylinder RandomCylinder(SeededRandom& random, int width, int height)
{
    SceneCylinder c;
    const int kind = random.Between(0, 9);
    c.x0 = S16(random.Between(-40, width + 40));
    c.y0 = S16(random.Between(-40, height + 40));
    c.depth0 = S16(random.Between(-300, 300));
    if (kind == 0) { // along the view axis: end-on
        c.x1 = c.x0;
        c.y1 = c.y0;
    } else if (kind == 1) { // nearly along it
        c.x1 = S16(c.x0 + random.Between(-1, 1));
        c.y1 = S16(c.y0 + random.Between(-1, 1));
    } else {
        c.x1 = S16(random.Between(-40, width + 40));
        c.y1 = S16(random.Between(-40, height + 40));
    }
    c.depth1 = S16(kind <= 1 ? c.depth0 + random.Between(-200, 200) : random.Between(-300, 300));
    c.radius = S16(random.Between(0, 12));
    c.colour0 = S16(random.Between(0, 7));
    c.colour1 = S16(random.Between(0, 7));
    return c;
}

void Prepare(LiteralCanvas& c, int width, int height, bool dither, int lx, int ly, int lz)
{
    c.DepthBuffer::Enabled(1);
    c.DibBitmap::Enabled(1);
    c.SetDither(dither);
    c.SetLightDirection(S16(lx), S16(ly), S16(lz));
    c.BuildShadeTables(100, 220, 150, 8, RGB(20, 30, 40));
    ASSERT_EQ(c.Resize(S16(width), S16(height), dither ? 4 : 8), 0);
    c.Clear(0);
}

// The 8-bit pixel at (x, y).
unsigned Pixel8(LiteralCanvas& c, int x, int y)
{
    return c.Bits()[static_cast<std::size_t>(y) * c.Stride() + static_cast<std::size_t>(x)];
}

} // namespace

// Mixed scenes: spheres by the rasteriser (one and several threads), then the cylinders, against
// the literal sphere walk and the rule at every pixel, in both modes, cut by every edge.
TEST(CylinderShader, MixedScenesEqualTheLiteralWalkByteForByte)
{
    SeededRandom random(2027);
    int scenes = 0;
    for (const bool dither : { false, true }) {
        for (const int threads : { 1, 4 }) {
            for (int scene = 0; scene < 12; ++scene) {
                SCOPED_TRACE(std::string(dither ? "Dither" : "Palette256") + ", threads "
                    + std::to_string(threads) + ", scene " + std::to_string(scene));
                const int width = random.Between(20, 90);
                const int height = random.Between(20, 90);
                const int lx = random.Between(-150, 150), ly = random.Between(-150, 150);
                const int lz = random.Between(-40, 150);
                LiteralCanvas fast;
                LiteralCanvas literal;
                Prepare(fast, width, height, dither, lx, ly, lz);
                Prepare(literal, width, height, dither, lx, ly, lz);
                if (HasFatalFailure())
                    return;
                SceneRasteriser rasteriser;
                rasteriser.SetThreadCount(threads);
                std::vector<SceneSphere>& spheres = rasteriser.Spheres();
                std::vector<SceneCylinder> cylinders;
                const int count = random.Between(1, 25);
                for (int n = 0; n < count; ++n) {
                    SceneCylinder c = RandomCylinder(random, width, height);
                    cylinders.push_back(c);
                    // Balls at the ends, some of them as wide as the cylinder (sticks' caps) and
                    // some at its depth exactly, so that sphere and cylinder tie.
                    if (random.Between(0, 1) != 0) {
                        const int r = random.Between(0, 1) != 0 ? c.radius : random.Between(0, 20);
                        spheres.push_back({ c.x0, c.y0, c.depth0, S16(r), c.colour0 });
                        spheres.push_back({ c.x1, c.y1, c.depth1, S16(r), c.colour1 });
                    }
                }
                ASSERT_TRUE(rasteriser.Draw(fast));
                if (threads == 1) {
                    DrawCylinders(fast, cylinders);
                } else {
                    // As a threaded frame draws them: bands of rows, here from the top band down.
                    ASSERT_TRUE(StoresDirectly(fast));
                    const SphereCanvas::DrawnRows record = fast.BeginDrawing();
                    for (int band = 6; band >= 0; --band)
                        DrawCylinderBand(fast, cylinders, height * band / 7, height * (band + 1) / 7, record);
                }
                for (const SceneSphere& s : spheres)
                    literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
                for (const SceneCylinder& c : cylinders)
                    LiteralDrawCylinder(literal, c);
                ASSERT_EQ(FirstDifference(fast, literal), "");
                fast.UnlockBuffers();
                literal.UnlockBuffers();
                ++scenes;
            }
        }
    }
    EXPECT_EQ(scenes, 48);
}

// The rule's pixels against a cylinder's geometry in floating point: the side seen covers the
// pixels within the radius of the axis's image between its ends, its depth and light within one
// step of the exact ones (away from the outline, where rounding may go either way).
TEST(CylinderShader, TheRuleIsTheGeometryOfACylinder)
{
    SeededRandom random(7);
    long long checked = 0;
    for (int n = 0; n < 300; ++n) {
        SceneCylinder c = RandomCylinder(random, 60, 60);
        c.radius = S16(random.Between(2, 15));
        const int lx = random.Between(-120, 120), ly = random.Between(-120, 120),
                  lz = random.Between(-120, 120);
        const double ax = c.x0, ay = c.y0, az = c.depth0;
        const double ux = c.x1 - ax, uy = c.y1 - ay, uz = c.depth1 - az;
        const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
        const double flat = std::sqrt(ux * ux + uy * uy);
        if (flat < 3.0)
            continue;
        for (int y = -50; y < 110; ++y) {
            for (int x = -50; x < 110; ++x) {
                const RulePixel p = Rule(c, x, y, lx, ly, lz);
                // The ray (x, y, t) meets the cylinder's side at the nearest t with the point's
                // distance from the axis equal to the radius.
                const double qx = x - ax, qy = y - ay;
                const double s = (ux * qy - uy * qx) / flat; // distance from the axis's image
                const double margin = 0.02 * c.radius + 0.05;
                if (std::abs(std::abs(s) - c.radius) < margin)
                    continue;
                if (std::abs(s) > c.radius) {
                    EXPECT_FALSE(p.inside) << x << "," << y;
                    continue;
                }
                const double cosT = s / c.radius, sinT = std::sqrt(1.0 - cosT * cosT);
                // e1 across the axis in the picture plane, e2 = u x e1 facing the viewer.
                const double e1x = -uy / flat, e1y = ux / flat;
                const double e2x = -uz * ux / (length * flat), e2y = -uz * uy / (length * flat),
                             e2z = flat / length;
                const double nx = cosT * e1x + sinT * e2x, ny = cosT * e1y + sinT * e2y, nz = sinT * e2z;
                const double px = c.radius * nx, py = c.radius * ny;
                const double t = ((qx - px) * ux + (qy - py) * uy) / (flat * flat); // share of the axis
                if (std::abs(t) < 0.01 || std::abs(t - 1.0) < 0.01 || std::abs(t - 0.5) < 0.01)
                    continue;
                ASSERT_EQ(p.inside, t > 0.0 && t < 1.0) << x << "," << y << " t " << t;
                if (!p.inside)
                    continue;
                const double depth = az + t * uz + c.radius * nz;
                const double level = std::clamp(nx * lx + ny * ly + nz * lz, 0.0, 127.0);
                // The side's height is kept in whole steps of 1 / |axis image|: a steep axis magnifies one.
                EXPECT_NEAR(p.depth, depth, 1.5 + length / (flat * flat)) << x << "," << y;
                EXPECT_NEAR(p.level, level, 1.1)
                    << x << "," << y << " c " << c.x0 << " " << c.y0 << " " << c.depth0 << " " << c.x1 << " "
                    << c.y1 << " " << c.depth1 << " r " << c.radius << " l " << lx << " " << ly << " " << lz;
                EXPECT_EQ(p.colour, (t < 0.5 ? c.colour0 : c.colour1) & 7);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

// Nearest depth wins whoever comes first; on equal depths the sphere drawn before keeps the pixel,
// and of two cylinders the earlier one.
TEST(CylinderShader, EqualDepthsGoToTheSphereThenTheEarlierCylinder)
{
    LiteralCanvas canvas;
    Prepare(canvas, 40, 40, false, 60, 60, 90);
    ASSERT_FALSE(HasFatalFailure());
    // A cylinder lying flat at depth 0 across the picture: its nearest pixels (on the axis) have
    // depth 0 + radius.
    const SceneCylinder flat { 0, 20, 0, 39, 20, 0, 5, 1, 1 };
    const SceneCylinder same { 0, 20, 0, 39, 20, 0, 5, 2, 2 };
    canvas.PlotPixel(10, 20, 5, 200); // what a sphere left at the cylinder's own depth
    canvas.PlotPixel(12, 20, 4, 201); // a farther one
    DrawCylinders(canvas, { flat, same });
    EXPECT_EQ(Pixel8(canvas, 10, 20), 200u);
    EXPECT_EQ(*canvas.At(12, 20), 5);
    EXPECT_EQ(Pixel8(canvas, 12, 20),
        canvas.ShadeIndex(1, Rule(flat, 12, 20, canvas.LightX(), canvas.LightY(), canvas.LightZ()).level));
    EXPECT_EQ(Pixel8(canvas, 30, 22),
        canvas.ShadeIndex(1, Rule(flat, 30, 22, canvas.LightX(), canvas.LightY(), canvas.LightZ()).level));
}

// Degenerate and huge cylinders draw nothing or stay inside the picture.
TEST(CylinderShader, EndOnZeroRadiusAndHugeCylindersAreSafe)
{
    LiteralCanvas canvas;
    Prepare(canvas, 30, 30, true, 0, 0, 0);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<SceneCylinder> cylinders = {
        { 15, 15, -100, 15, 15, 100, 8, 1, 2 }, // end-on
        { 1, 1, 0, 20, 20, 0, 0, 1, 2 }, // no radius
        { -32768, -32768, -32767, 32767, 32767, 32767, 32767, 3, 4 }, // far beyond any picture
        { -32768, 15, 32767, 32767, 15, -32768, 200, 3, 4 }, // across, cut by both sides
    };
    DrawCylinders(canvas, cylinders);
    LiteralCanvas literal;
    Prepare(literal, 30, 30, true, 0, 0, 0);
    for (const SceneCylinder& c : cylinders)
        LiteralDrawCylinder(literal, c);
    EXPECT_EQ(FirstDifference(canvas, literal), "");
    EXPECT_EQ(*canvas.At(15, 15) > -32768, true); // the crossing one drew through the middle
}

// The rasteriser's own order (bands, front to back, a rank per pixel for ties) against the literal
// walk in list order: random mixed scenes and scenes packed into a few depths, where cylinders tie
// with each other and with the spheres at many pixels; chunks run in reverse, and on threads.
TEST(CylinderShader, TheBandedRasteriserEqualsTheLiteralWalk)
{
    SeededRandom random(4099);
    SceneRasteriser pool;
    pool.SetThreadCount(4);
    const CylinderRasteriser::ChunkRunner reversed
        = [](std::size_t, std::size_t chunks, const std::function<void(std::size_t)>& job) {
              for (std::size_t chunk = chunks; chunk-- > 0;)
                  job(chunk);
          };
    // Items enough for the pool to share the chunks among its threads.
    const CylinderRasteriser::ChunkRunner threaded
        = [&pool](std::size_t, std::size_t chunks, const std::function<void(std::size_t)>& job) {
              pool.RunChunks(std::size_t { 1 } << 20, chunks, job);
          };
    for (const bool dither : { false, true }) {
        for (const bool packed : { false, true }) {
            for (int scene = 0; scene < 16; ++scene) {
                SCOPED_TRACE(std::string(dither ? "Dither" : "Palette256") + (packed ? ", packed" : "")
                    + ", scene " + std::to_string(scene));
                const int width = random.Between(20, 90);
                const int height = random.Between(20, 90);
                const int lx = random.Between(-150, 150), ly = random.Between(-150, 150);
                const int lz = random.Between(-40, 150);
                LiteralCanvas fast;
                LiteralCanvas literal;
                Prepare(fast, width, height, dither, lx, ly, lz);
                Prepare(literal, width, height, dither, lx, ly, lz);
                if (HasFatalFailure())
                    return;
                SceneRasteriser spheresFirst;
                std::vector<SceneSphere>& spheres = spheresFirst.Spheres();
                std::vector<SceneCylinder> cylinders;
                const int count = random.Between(1, packed ? 60 : 25);
                for (int n = 0; n < count; ++n) {
                    SceneCylinder c = RandomCylinder(random, width, height);
                    if (packed) { // flat, at one of three depths: equal depths everywhere
                        c.depth0 = S16(random.Between(-1, 1) * 4);
                        c.depth1 = random.Between(0, 3) == 0 ? S16(c.depth0 + 1) : c.depth0;
                        c.radius = S16(random.Between(1, 6));
                    }
                    cylinders.push_back(c);
                    if (random.Between(0, 1) != 0) {
                        const int r = random.Between(0, 1) != 0 ? c.radius : random.Between(0, 20);
                        spheres.push_back({ c.x0, c.y0, c.depth0, S16(r), c.colour0 });
                        spheres.push_back({ c.x1, c.y1, c.depth1, S16(r), c.colour1 });
                    }
                }
                ASSERT_TRUE(spheresFirst.Draw(fast));
                CylinderRasteriser rasteriser;
                rasteriser.Draw(fast, cylinders, scene % 2 == 0 ? reversed : threaded);
                for (const SceneSphere& s : spheres)
                    literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
                for (const SceneCylinder& c : cylinders)
                    LiteralDrawCylinder(literal, c);
                ASSERT_EQ(FirstDifference(fast, literal), "");
                // A second frame into the same rasteriser: its ranks of the first frame are stale.
                fast.Clear(0);
                literal.Clear(0);
                std::reverse(cylinders.begin(), cylinders.end());
                rasteriser.Draw(fast, cylinders, reversed);
                for (const SceneCylinder& c : cylinders)
                    LiteralDrawCylinder(literal, c);
                ASSERT_EQ(FirstDifference(fast, literal), "");
                fast.UnlockBuffers();
                literal.UnlockBuffers();
            }
        }
    }
}

// The depth picking takes is the depth drawn, at every pixel a lone cylinder covers.
TEST(CylinderShader, CylinderDepthAtIsTheDrawnDepth)
{
    SeededRandom random(31);
    for (int n = 0; n < 60; ++n) {
        LiteralCanvas canvas;
        Prepare(canvas, 50, 50, false, 40, 70, 90);
        ASSERT_FALSE(HasFatalFailure());
        const SceneCylinder c = RandomCylinder(random, 50, 50);
        DrawCylinders(canvas, { c });
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 50; ++x) {
                int depth = 0;
                const bool inside = CylinderDepthAt(c, x, y, depth);
                const std::int16_t held = *canvas.At(S16(x), S16(y));
                ASSERT_EQ(inside, held != -32768) << x << "," << y;
                if (inside) {
                    ASSERT_EQ(depth, held) << x << "," << y;
                }
            }
        }
        canvas.UnlockBuffers();
    }
}

// Every pixel the rule gives is drawn over a depth just one less near than its own: the drawers'
// early rejections (the nearest depth a cylinder or one of its rows can reach) never skip a pixel
// that is in front, steep and end-on cylinders and wide ones included.
TEST(CylinderShader, NoPixelInFrontIsSkipped)
{
    SeededRandom random(97);
    for (int n = 0; n < 400; ++n) {
        LiteralCanvas canvas;
        Prepare(canvas, 48, 48, false, 30, -50, 100);
        ASSERT_FALSE(HasFatalFailure());
        SceneCylinder c = RandomCylinder(random, 48, 48);
        if (n % 4 == 0) { // steep: the depth changes much faster than the picture position
            c.depth1 = S16(c.depth0 + random.Between(-3000, 3000));
            c.radius = S16(random.Between(1, 40));
        }
        if (n % 4 == 1)
            c.radius = S16(random.Between(200, 400));
        int covered = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const RulePixel p = Rule(c, x, y, canvas.LightX(), canvas.LightY(), canvas.LightZ());
                if (p.inside)
                    *canvas.At(S16(x), S16(y)) = S16(p.depth - 1);
            }
        }
        DrawCylinders(canvas, { c });
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                const RulePixel p = Rule(c, x, y, canvas.LightX(), canvas.LightY(), canvas.LightZ());
                if (p.inside) {
                    ASSERT_EQ(*canvas.At(S16(x), S16(y)), p.depth)
                        << "cylinder " << n << " at " << x << "," << y;
                    ++covered;
                }
            }
        }
        canvas.UnlockBuffers();
    }
}
