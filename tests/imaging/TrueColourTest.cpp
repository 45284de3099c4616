// The true-colour picture against the sphere rule read literally, pixel by pixel: the two nested
// circles' heights, the three truncated quotients of the shade level, the nearest depth with ties
// to the sphere earlier in the list, and each channel shaded from the atom's own intensity.
#include "imaging/TrueColourRasteriser.h"

#include "SeededRandom.h"
#include "imaging/CircleHeights.h"
#include "imaging/ColourMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Compares the rasteriser's frames with a slow reference drawing, in depth and in colour, for
// random scenes. Literal fills an Expected from the same sphere list and lighting that the
// rasteriser was given, and takes the light's components from the canvas, so SetLightDirection
// must be called before it. TrueColourLanes repeats the comparison for each set of lanes, size and
// thread count, and draws every checked frame over an earlier one. The last test ties the channel
// shading to the colour table of the eight colours and checks which canvases and band lists are
// refused. Scenes come from fixed seeds, so one more or one fewer random call changes all that
// follow.
struct Expected {
    std::vector<int> depth;
    std::vector<std::uint32_t> rgb;
};

// Draws the spheres one by one in list order into arrays in which row y starts at y * width. For
// each row of a sphere, CircleHeight gives half the row's width b, and a second call with b as the
// radius gives the height z at each pixel. The light's components come from lit and the other
// shading values from l, so the two must describe the same lighting.
Expected Literal(const std::vector<TrueColourSphere>& spheres, int width, int height, const SphereShader& lit,
    const Lighting& l)
{
    Expected e;
    // One below the smallest depth a sphere can get, so that even a sphere at the far limit covers
    // an empty pixel.
    e.depth.assign(static_cast<std::size_t>(width * height), -32768);
    // A COLORREF keeps red in its lowest byte, while the expected pixels are 0xRRGGBB: RGB(1, 2,
    // 3) is 0x030201 and becomes 0x010203.
    const std::uint32_t background = static_cast<std::uint32_t>(GetRValue(l.background)) << 16
        | static_cast<std::uint32_t>(GetGValue(l.background)) << 8 | GetBValue(l.background);
    e.rgb.assign(static_cast<std::size_t>(width * height), background);
    for (const TrueColourSphere& s : spheres) {
        const int r = s.radius;
        // A sphere without a radius covers nothing, and skipping it keeps the divisions by r below
        // from dividing by zero.
        if (r <= 0)
            continue;
        // Clipping limits only the loop. dy and dx are still measured from the true centre, so a
        // cut sphere keeps its shape: with s.x = -20 and b = 30, x runs from 0 to 10 and dx from
        // 20 to 30.
        for (int y = std::max(0, s.y - r); y <= std::min(height - 1, s.y + r); ++y) {
            const int dy = y - s.y;
            const int b = CircleHeight(r, std::abs(dy));
            for (int x = std::max(0, s.x - b); x <= std::min(width - 1, s.x + b); ++x) {
                const int dx = x - s.x;
                const int z = CircleHeight(b, std::abs(dx));
                // The lower limit stops at -32767 to stay above the empty value: z = 0 on a sphere
                // at -32768 gives -32767. At the upper limit different heights can become the same
                // depth and tie.
                const int depth = std::clamp(z + s.depth, -32767, 32767);
                const auto at = static_cast<std::size_t>(y * width + x);
                if (depth <= e.depth[at])
                    continue;
                e.depth[at] = depth;
                // Each quotient is truncated toward zero before the sum, which one division would
                // not reproduce: with r = 10 and products 15, 15 and 0 the level is 1 + 1 = 2, not
                // 30 / 10 = 3. It uses z as it is before the depth is clamped, so a saturated
                // sphere keeps its shading.
                const int level
                    = std::clamp(dx * lit.LightX() / r + dy * lit.LightY() / r + z * lit.LightZ() / r, 0,
                        SphereShader::Levels - 1);
                std::uint32_t rgb = 0;
                // Goes through red, green and blue in turn; each pass moves the channels already
                // shaded up by one byte, which leaves 0xRRGGBB.
                for (int shift = 16; shift >= 0; shift -= 8)
                    rgb = rgb << 8
                        | static_cast<std::uint32_t>(
                            SphereShader::ShadeValue(static_cast<int>((s.rgb >> shift) & 0xFF), level,
                                l.ambient, l.reflect, l.specular, l.highlight));
                e.rgb[at] = rgb;
            }
        }
    }
    return e;
}

TEST(TrueColour, EveryPixelIsTheLiteralRule)
{
    SeededRandom random(26);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int width = random.Between(1, 70);
        const int height = random.Between(1, 50);
        Lighting l;
        l.ambient = static_cast<std::int16_t>(random.Between(0, 255));
        l.reflect = static_cast<std::int16_t>(random.Between(0, 255));
        // The first factor is 0 or 1, so about half of the trials have no specular part.
        l.specular = static_cast<std::int16_t>(random.Between(0, 1) * random.Between(0, 255));
        l.highlight = static_cast<std::int16_t>(random.Between(1, 16));
        l.lightX = static_cast<std::int16_t>(random.Between(-5, 5));
        l.lightY = static_cast<std::int16_t>(random.Between(-5, 5));
        l.lightZ = static_cast<std::int16_t>(random.Between(-5, 5));
        l.background = static_cast<COLORREF>(random.Next() & 0xFFFFFF);
        SphereCanvas canvas;
        canvas.DepthBuffer::Enabled(1);
        canvas.DibBitmap::Enabled(1);
        canvas.SetLightDirection(l.lightX, l.lightY, l.lightZ);
        canvas.BuildShadeTables(l.ambient, l.reflect, l.specular, l.highlight, l.background);
        const ColourModeSetUp setUp = SetUpColourMode(canvas, ColourMode::TrueColour,
            static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), HPALETTE(), l.background);
        ASSERT_EQ(setUp.failures, 0);

        TrueColourRasteriser rasteriser;
        // This is the rasteriser's own list, not a copy. Literal reads it after the drawing, so
        // the comparison also relies on the drawing leaving the spheres and their order as they
        // were.
        std::vector<TrueColourSphere>& spheres = rasteriser.Spheres();
        // The count may be 0, and then the whole picture must be background at the empty depth.
        for (int i = random.Between(0, 25); i > 0; --i) {
            TrueColourSphere s;
            // Centres lie up to 20 pixels outside the picture and radii go up to 30, so some
            // spheres are cut by an edge and others miss the picture.
            s.x = static_cast<std::int16_t>(random.Between(-20, width + 20));
            s.y = static_cast<std::int16_t>(random.Between(-20, height + 20));
            // Some far enough for the depths to saturate, and twins that tie everywhere.
            s.depth = static_cast<std::int16_t>(random.Between(0, 9) == 0 ? -32768 : random.Between(-40, 40));
            s.radius = static_cast<std::int16_t>(random.Between(0, 30));
            s.rgb = static_cast<std::uint32_t>(random.Next() & 0xFFFFFF);
            spheres.push_back(s);
            if (random.Between(0, 5) == 0) {
                // The twin has the same place and size, so it must lose every tie to the sphere
                // before it. Flipping the top bit of each channel, as from 0x102030 to 0x90A0B0,
                // makes a wrong winner show in the colour.
                s.rgb ^= 0x808080;
                spheres.push_back(s);
            }
        }
        ASSERT_TRUE(rasteriser.ClearAndDraw(canvas, l));
        const Expected expected = Literal(spheres, width, height, canvas, l);
        const BYTE* rows = canvas.Bits();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto at = static_cast<std::size_t>(y * width + x);
                ASSERT_EQ(*canvas.DepthBuffer::At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
                    expected.depth[at])
                    << x << "," << y;
                // Pixels are three bytes, blue first, and rows are Stride() bytes apart. That is
                // not always 3 * width, since DIB rows are padded to multiples of four bytes: a
                // width of 5 has 15 bytes of pixels.
                const BYTE* p
                    = rows + static_cast<std::size_t>(y) * canvas.Stride() + static_cast<std::size_t>(3 * x);
                const std::uint32_t rgb
                    = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
                ASSERT_EQ(rgb, expected.rgb[at]) << x << "," << y;
            }
        }
        canvas.UnlockBuffers();
    }
}

// Each set of lanes on its own (one the processor lacks shows as skipped, with the reason), on one
// thread and on several, with pictures wide enough for one thread to draw them in bands, and one
// rasteriser for frames of different sizes and lights. Each picture is drawn over an earlier frame
// of other spheres (and pixels another drawer put there, as cylinders do), under the same
// background or another. The frames on three threads go through another rasteriser's bands, as
// a scene that keeps its spheres has them drawn.
class TrueColourLanes : public ::testing::TestWithParam<SceneRasteriser::LaneSet> {
protected:
    // GoogleTest does not run the body of a test skipped in SetUp, so no frame is drawn for a set
    // the processor lacks.
    void SetUp() override
    {
        if (!SceneRasteriser::ProcessorHas(GetParam()))
            GTEST_SKIP() << "this processor has no " << SceneRasteriser::LaneSetName(GetParam())
                         << " (with the extensions its lanes use): those lanes were not run";
    }
};

std::string LaneSetTestName(const ::testing::TestParamInfo<SceneRasteriser::LaneSet>& set)
{
    // Indexed by the value of the enumerator, so the order here must follow that of LaneSet.
    // GoogleTest takes letters, digits and underscores in these names, hence no hyphen or space.
    const char* const names[] = { "SSE2", "AVX2", "AVX512", "Portable" };
    return names[static_cast<int>(set.param)];
}

INSTANTIATE_TEST_SUITE_P(EachSet, TrueColourLanes,
    ::testing::Values(SceneRasteriser::LaneSet::Sse2, SceneRasteriser::LaneSet::Avx2,
        SceneRasteriser::LaneSet::Avx512, SceneRasteriser::LaneSet::Portable),
    LaneSetTestName);

// Both rasterisers live through all sizes and thread counts, so whatever they keep from one frame
// meets the next. Each round draws a first scene, changes one pixel by hand, draws a second scene
// and compares only that one.
TEST_P(TrueColourLanes, EveryPixelIsTheLiteralRuleBandedAndOnEveryThreadCount)
{
    SeededRandom random(2626);
    TrueColourRasteriser rasteriser;
    rasteriser.SetWidestLanes(GetParam());
    SceneRasteriser shared;
    shared.SetWidestLanes(GetParam());
    shared.SetThreadCount(3);
    // The shared bands' spheres: the true-colour ones', each in a colour of the eight that is not drawn.
    const auto draw = [&](SphereCanvas& canvas, const Lighting& l, int threads) {
        // Three threads take the route through the shared bands; 1 and 8 threads use the
        // rasteriser alone.
        if (threads != 3)
            return rasteriser.ClearAndDraw(canvas, l);
        // The shared list is rebuilt before each frame because it must hold the same spheres as
        // the true-colour list; with another list ClearAndDraw returns false, as the last test
        // shows.
        shared.Spheres().clear();
        for (const TrueColourSphere& s : rasteriser.Spheres())
            shared.Spheres().push_back({ s.x, s.y, s.depth, s.radius, static_cast<std::int16_t>(s.rgb & 7) });
        return rasteriser.ClearAndDraw(canvas, l, shared);
    };
    struct Size {
        int width, height;
    };
    // A pixel, tiles cut by the edges, and rows so long that one thread draws them in bands.
    const Size sizes[] = { { 1, 1 }, { 17, 13 }, { 64, 48 }, { 101, 77 }, { 333, 211 }, { 1700, 300 } };
    for (const Size& size : sizes) {
        for (const int threads : { 1, 3, 8 }) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", threads "
                + std::to_string(threads));
            rasteriser.SetThreadCount(threads);
            Lighting l;
            l.ambient = static_cast<std::int16_t>(random.Between(0, 255));
            l.reflect = static_cast<std::int16_t>(random.Between(0, 255));
            l.specular = static_cast<std::int16_t>(random.Between(0, 1) * random.Between(0, 255));
            l.highlight = static_cast<std::int16_t>(random.Between(1, 16));
            l.lightX = static_cast<std::int16_t>(random.Between(-5, 5));
            l.lightY = static_cast<std::int16_t>(random.Between(-5, 5));
            l.lightZ = static_cast<std::int16_t>(random.Between(-5, 5));
            l.background = static_cast<COLORREF>(random.Next() & 0xFFFFFF);
            SphereCanvas canvas;
            canvas.DepthBuffer::Enabled(1);
            canvas.DibBitmap::Enabled(1);
            canvas.SetLightDirection(l.lightX, l.lightY, l.lightZ);
            canvas.BuildShadeTables(l.ambient, l.reflect, l.specular, l.highlight, l.background);
            const ColourModeSetUp setUp
                = SetUpColourMode(canvas, ColourMode::TrueColour, static_cast<std::int16_t>(size.width),
                    static_cast<std::int16_t>(size.height), HPALETTE(), l.background);
            ASSERT_EQ(setUp.failures, 0);
            std::vector<TrueColourSphere>& spheres = rasteriser.Spheres();
            // A radius may be as long as the longer side, so that one sphere can cover the whole
            // picture.
            const int reach = std::max(size.width, size.height);
            const auto scene = [&] {
                // The list is cleared, not replaced, as spheres refers to the rasteriser's own.
                // Each call goes on with the same random stream, so the two scenes of a round
                // differ.
                spheres.clear();
                for (int i = random.Between(0, 120); i > 0; --i) {
                    TrueColourSphere s;
                    // Mostly small, some across many bands; some saturating at either end of the depths.
                    const int r
                        = random.Between(0, 9) == 0 ? random.Between(0, reach) : random.Between(0, 25);
                    // The range of centres grows with the radius, so a sphere may lie anywhere
                    // from inside the picture to just beyond its edge: r = 20 in a width of 17
                    // gives -25 to 42.
                    s.x = static_cast<std::int16_t>(random.Between(-r - 5, size.width + r + 5));
                    s.y = static_cast<std::int16_t>(random.Between(-r - 5, size.height + r + 5));
                    s.radius = static_cast<std::int16_t>(r);
                    int depth = random.Between(-60, 60);
                    // Near the upper end a sphere may saturate in part: with r = 20 the depth is
                    // 32717 to 32767, and at 32757 every height of 10 or more becomes 32767. At
                    // the lower end only a depth of -32768 with height 0 is clamped.
                    if (random.Between(0, 12) == 0)
                        depth = random.Between(0, 1) ? random.Between(32767 - r - 30, 32767)
                                                     : random.Between(-32768, -32700);
                    s.depth = static_cast<std::int16_t>(depth);
                    // Few colours, so that spheres share their colour's pixels, and some of their own.
                    s.rgb = random.Between(0, 2) == 0
                        ? static_cast<std::uint32_t>(random.Next() & 0xFFFFFF)
                        : 0x102030u * static_cast<std::uint32_t>(random.Between(0, 7));
                    spheres.push_back(s);
                    if (random.Between(0, 5) == 0) { // a twin that ties everywhere
                        s.rgb ^= 0x808080;
                        spheres.push_back(s);
                    }
                }
            };
            scene();
            // The earlier frame has the same light. In about a quarter of the rounds its
            // background differs in the lowest bit of blue, so a background pixel left from that
            // frame is off by one and fails the comparison.
            Lighting before = l;
            if (random.Between(0, 3) == 0)
                before.background ^= 0x010000;
            ASSERT_TRUE(draw(canvas, before, threads));
            {
                // Another drawer's pixels, with their depths, in the record of what was drawn.
                const SphereCanvas::DrawnRows record = canvas.BeginDrawing();
                const int x = random.Between(0, size.width - 1);
                const int y = random.Between(0, size.height - 1);
                // Flipping all bits of the blue byte changes the pixel whatever it held.
                canvas.Bits()[static_cast<std::size_t>(y) * canvas.Stride() + static_cast<std::size_t>(3 * x)]
                    ^= 0xFF;
                *canvas.DepthBuffer::At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) = 12345;
                // Marks columns x to x of row y as drawn. This tells the next frame of a pixel
                // that did not come from its own spheres; without the mark it could stay in the
                // picture.
                record.Mark(y, x, x);
            }
            scene();
            ASSERT_TRUE(draw(canvas, l, threads));
            // Only the second scene goes into the reference, so anything left of the first one or
            // of the changed pixel shows as a difference.
            const Expected expected = Literal(spheres, size.width, size.height, canvas, l);
            const BYTE* rows = canvas.Bits();
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    const auto at = static_cast<std::size_t>(y * size.width + x);
                    ASSERT_EQ(
                        *canvas.DepthBuffer::At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
                        expected.depth[at])
                        << x << "," << y;
                    const BYTE* p = rows + static_cast<std::size_t>(y) * canvas.Stride()
                        + static_cast<std::size_t>(3 * x);
                    const std::uint32_t rgb = static_cast<std::uint32_t>(p[2]) << 16
                        | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
                    ASSERT_EQ(rgb, expected.rgb[at]) << x << "," << y;
                }
            }
            canvas.UnlockBuffers();
        }
    }
}

// In the eight colours, bits 0, 1 and 2 of k say whether red, green and blue are full or empty: k
// = 5 has red and blue at 255 and green at 0. Shading those channels on their own must give the
// colour table's entry once it is quantised.
TEST(TrueColour, FullAndEmptyChannelsAreTheEightColoursBeforeQuantisation)
{
    SphereShader shader;
    shader.SetLightDirection(1, 1, 1);
    // The first four values must stay the same as the ones passed to ShadeValue below, or the two
    // sides shade under different lighting.
    shader.BuildShadeTables(100, 200, 90, 5, RGB(0, 0, 0));
    for (int k = 0; k < SphereShader::Colours; ++k) {
        for (int level = 0; level < SphereShader::Levels; ++level) {
            const RGBQUAD entry = shader.ColourTable()[shader.ShadeIndex(k, level)];
            const int red = SphereShader::ShadeValue((k & 1) != 0 ? 255 : 0, level, 100, 200, 90, 5);
            const int green = SphereShader::ShadeValue((k & 2) != 0 ? 255 : 0, level, 100, 200, 90, 5);
            const int blue = SphereShader::ShadeValue((k & 4) != 0 ? 255 : 0, level, 100, 200, 90, 5);
            // Keeps the upper five bits and sets the lower three to 011: 200 and 205 both become
            // 203, and 0 becomes 3.
            EXPECT_EQ(entry.rgbRed, (red & 0xF8) | 3) << k << " " << level;
            EXPECT_EQ(entry.rgbGreen, (green & 0xF8) | 3) << k << " " << level;
            EXPECT_EQ(entry.rgbBlue, (blue & 0xF8) | 3) << k << " " << level;
        }
    }
    // A canvas that is not a true-colour picture draws nothing.
    SphereCanvas eight;
    ASSERT_EQ(eight.Resize(10, 10, 8), 0);
    TrueColourRasteriser rasteriser;
    // The list holds a sphere, so the refusal does not come from having nothing to draw. The same
    // sphere makes this list differ from the empty one of the other rasteriser below.
    rasteriser.Spheres().push_back({ 5, 5, 0, 4, 0xFFFFFF });
    EXPECT_FALSE(rasteriser.ClearAndDraw(eight, Lighting {}));
    // Nor does one whose bands hold another list of spheres.
    SceneRasteriser other;
    SphereCanvas picture;
    // A true-colour canvas this time, so that the refusal comes from the lists and not from the
    // kind of picture.
    ASSERT_EQ(SetUpColourMode(picture, ColourMode::TrueColour, 10, 10, HPALETTE(), 0).failures, 0);
    EXPECT_FALSE(rasteriser.ClearAndDraw(picture, Lighting {}, other));
    picture.UnlockBuffers();
    eight.UnlockBuffers();
}

} // namespace
