// SphereShader and SphereCanvas: lighting, shade tables, dithering and the pixels of small spheres.
#include "LiteralCanvas.h"
#include "imaging/DitherIndex.h"
#include "imaging/SphereCanvas.h"
#include "platform/win/Faults.h"
#include "platform/win/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

// Each component is scaled by 127 / length and cut towards zero, not rounded: (3, 4, 0) has length
// 5, so 3 * 127 / 5 = 76.2 gives 76 and 4 * 127 / 5 = 101.6 gives 101. Negative components are cut
// the same way, -73.3 to -73.
TEST(SetLightDirection, ScalesToLength127AndTruncates)
{
    struct Case {
        std::int16_t x, y, z;
        std::int16_t lightX, lightY, lightZ;
    };
    // The expected values sit where a change of arithmetic shows. For (16075, -3790, -30154) the
    // exact length is about 34380.7132, which a float holds as 34380.7148; 3790 * 127 divided by
    // that falls just short of 14, hence -13. Three components of 32767 have squares summing to
    // about 3.2 billion, more than a signed 32-bit int holds.
    const Case cases[] = {
        { 1, 1, 1, 73, 73, 73 },
        { 3, 4, 0, 76, 101, 0 },
        { 0, 0, 1, 0, 0, 127 },
        { -1, 1, 1, -73, 73, 73 },
        { 2, 2, 1, 84, 84, 42 },
        { 0, 0, -1, 0, 0, -127 },
        // The quotient is formed in double from the float length: in float, lightY would be -14.
        { 16075, -3790, -30154, 59, -13, -111 },
        { 32767, 32767, 32767, 73, 73, 73 },
        { -32768, 0, 0, -127, 0, 0 },
        // No direction: ambient light only, never a division by zero.
        { 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SphereShader shader;
        shader.SetLightDirection(c.x, c.y, c.z);
        EXPECT_EQ(shader.LightX(), c.lightX) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(shader.LightY(), c.lightY) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(shader.LightZ(), c.lightZ) << c.x << "," << c.y << "," << c.z;
    }
}

// A colour without the reserved byte of RGBQUAD, with the equality and the printing that EXPECT_EQ
// needs.
struct Rgb {
    BYTE red, green, blue;
    friend bool operator==(Rgb, Rgb) = default;
};

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    // BYTE is an unsigned char, which a stream would write as a character; the casts make failures
    // print numbers.
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

// Goes the way a pixel does: colour and level give an index, and the index gives the colour
// table's entry.
Rgb ShadeColour(SphereShader& shader, int colour, int level)
{
    const RGBQUAD& e = shader.ColourTable()[shader.ShadeIndex(colour, level)];
    return { e.rgbRed, e.rgbGreen, e.rgbBlue };
}

int EntriesUsed(SphereShader& shader)
{
    // Entry 0 is put in by hand because it is the background, which no shade names; the set then
    // counts shared entries once.
    std::set<int> used { 0 };
    for (int k = 0; k < 8; ++k)
        for (int level = 0; level < 128; ++level)
            used.insert(shader.ShadeIndex(k, level));
    return static_cast<int>(used.size());
}

constexpr int Black = 0;
constexpr int Red = 1;

TEST(BuildShadeTables, WorkedExamples)
{
    // The channels asserted here keep their top five bits and end in 3: 128 gives 131, 255 gives
    // 248 + 3 = 251. Shades closer than that share an entry, which is why 128 levels of 8 colours
    // can fit in a table of 256.
    SphereShader shader;
    shader.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    const RGBQUAD& background = shader.ColourTable()[0];
    EXPECT_EQ((Rgb { background.rgbRed, background.rgbGreen, background.rgbBlue }), (Rgb { 3, 3, 3 }));
    EXPECT_EQ(ShadeColour(shader, Red, 0), (Rgb { 131, 3, 3 }));
    EXPECT_EQ(ShadeColour(shader, Red, 64), (Rgb { 187, 3, 3 }));
    EXPECT_EQ(ShadeColour(shader, Red, 127), (Rgb { 251, 3, 3 }));
    for (int level = 0; level < 128; ++level)
        ASSERT_EQ(shader.ShadeIndex(Black, level), 1) << "BLACK is entry 1, never the background";
    // Red runs from 131 to 251 in steps of 8, which is 16 shades. Seven colours with 16 each, one
    // entry for BLACK and the background make 7 * 16 + 1 + 1 = 114.
    EXPECT_EQ(EntriesUsed(shader), 114);

    shader.BuildShadeTables(128, 255, 128, 16, RGB(0, 0, 0));
    // The highlight adds the same amount to every channel, so it lifts green and blue of a red
    // sphere, and even BLACK becomes grey. BLACK then needs more than its single entry.
    EXPECT_EQ(ShadeColour(shader, Red, 127), (Rgb { 251, 123, 123 }));
    EXPECT_EQ(ShadeColour(shader, Black, 127), (Rgb { 123, 123, 123 }));
    EXPECT_EQ(EntriesUsed(shader), 198);

    // With reflect and specular at 0 the level has no effect, so all 128 levels of a colour must
    // fall on one entry.
    shader.BuildShadeTables(255, 0, 0, 16, RGB(0, 0, 0));
    EXPECT_EQ(EntriesUsed(shader), 9) << "one shade per colour, plus the background";
    for (int level = 1; level < 128; ++level)
        ASSERT_EQ(shader.ShadeIndex(Red, level), shader.ShadeIndex(Red, 0));
}

TEST(BuildShadeTables, EntriesAreInOrderOfFirstAppearanceAndUntakenOnesBlack)
{
    SphereShader shader;
    shader.BuildShadeTables(128, 255, 0, 16, RGB(200, 100, 30));
    const RGBQUAD* table = shader.ColourTable();
    // The background goes through the same reduction as the shades: 200 stays 200 and gives 203,
    // 100 drops to 96 and gives 99, 30 drops to 24 and gives 27.
    EXPECT_EQ(table[0].rgbRed, 203);
    EXPECT_EQ(table[0].rgbGreen, 99);
    EXPECT_EQ(table[0].rgbBlue, 27);
    // Level 0, colours 0 .. 7 come first: BLACK, RED, GREEN, ... in entries 1 .. 8.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(shader.ShadeIndex(k, 0), k + 1);
    int highest = 0;
    for (int k = 0; k < 8; ++k)
        for (int level = 0; level < 128; ++level)
            highest = std::max<int>(highest, shader.ShadeIndex(k, level));
    // Entries 1 .. 113 plus the background are the 114 entries of the worked example with the same
    // lighting; the background colour does not change the count.
    EXPECT_EQ(highest, 113);
    for (int i = highest + 1; i < 256; ++i) {
        const RGBQUAD& e = table[i];
        ASSERT_EQ(e.rgbRed | e.rgbGreen | e.rgbBlue | e.rgbReserved, 0) << "entry " << i;
    }
}

// These values ask for more distinct shades than the 255 entries beside the background, so the
// last levels must make do with what is already there.
TEST(BuildShadeTables, FullTableKeepsThePreviousLevelsIndex)
{
    SphereShader shader;
    shader.BuildShadeTables(0, 255, 64, 1, RGB(0, 0, 0));
    // Reconstruct where the table filled: the first shade that names no new entry after entry 255.
    std::map<int, std::pair<int, int>> firstUse; // entry -> (level, colour)
    // The loops run level by level with the colours inside, the order in which entries are handed
    // out. emplace leaves an existing key alone, so each entry keeps the first shade that used it.
    for (int level = 0; level < 128; ++level)
        for (int k = 0; k < 8; ++k)
            firstUse.emplace(shader.ShadeIndex(k, level), std::make_pair(level, k));
    // Checked before the subscript below, because operator[] on a map would insert a missing entry
    // 255 as (0, 0).
    ASSERT_EQ(firstUse.count(255), 1u);
    EXPECT_EQ(firstUse[255], std::make_pair(112, 1)) << "the table fills up at level 112 with colour 1";
    // From there on a shade whose colour is not in the table takes the same colour's previous index.
    int fallbacks = 0;
    for (int level = 113; level < 128; ++level) {
        for (int k = 0; k < 8; ++k) {
            const WORD index = shader.ShadeIndex(k, level);
            if (index == shader.ShadeIndex(k, level - 1))
                ++fallbacks;
        }
    }
    EXPECT_GT(fallbacks, 0);
}

TEST(BuildShadeTables, ClampsTheLightingValues)
{
    struct Case {
        const char* name;
        std::int16_t given[4];
        std::int16_t clamped[4];
    };
    const Case cases[] = {
        { "highlight above 16", { 60, 200, 150, 40 }, { 60, 200, 150, 16 } },
        { "highlight below 1", { 60, 200, 150, -3 }, { 60, 200, 150, 1 } },
        { "beyond 0 .. 255", { -5, 300, 999, 8 }, { 0, 255, 255, 8 } },
    };
    // Two shaders, one given the raw values and one the values already in range, must agree on
    // every shade. Colours are compared rather than indices, so the check covers the table's
    // contents too.
    for (const Case& c : cases) {
        SphereShader given;
        SphereShader clamped;
        given.BuildShadeTables(c.given[0], c.given[1], c.given[2], c.given[3], RGB(9, 9, 9));
        clamped.BuildShadeTables(c.clamped[0], c.clamped[1], c.clamped[2], c.clamped[3], RGB(9, 9, 9));
        for (int k = 0; k < 8; ++k)
            for (int level = 0; level < 128; ++level)
                ASSERT_EQ(ShadeColour(given, k, level), ShadeColour(clamped, k, level)) << c.name;
    }
}

// The index is four bits: 4 for red, 2 for green, 1 for blue, and 8 for bright. Bright red is 8 +
// 4 = 12. There is one brightness bit for the whole pixel, so (127, 127, 255) becomes 15, bright
// white, although only blue is bright.
TEST(DitherIndex, ChannelLevels)
{
    struct Case {
        const char* name;
        BYTE red, green, blue;
        int expected; // the index at every position, or -1 when it varies
        int darkPositions; // for -1: positions that show the dark red (4)
    };
    const Case cases[] = {
        { "127 is dark everywhere", 127, 0, 0, 4, 0 },
        { "128 is dark everywhere", 128, 0, 0, 4, 0 },
        { "255 is bright everywhere", 255, 0, 0, 12, 0 },
        { "0 is nothing", 0, 0, 0, 0, 0 },
        { "64 is dark where T <= 16", 64, 0, 0, -1, 34 },
        { "green 255", 0, 255, 0, 10, 0 },
        { "blue 255", 0, 0, 255, 9, 0 },
        { "one bright channel brightens all", 127, 127, 255, 15, 0 },
        { "white", 255, 255, 255, 15, 0 },
    };
    for (const Case& c : cases) {
        // Only the varying case reads this count. Its 34 agrees with the next test: 64 is level 64
        // / 4 = 16, and 4 positions at level 1 plus 2 for each of the 15 levels after it make 34.
        int dark = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int index = DitherIndex(x, y, c.red, c.green, c.blue);
                if (c.expected >= 0) {
                    EXPECT_EQ(index, c.expected) << c.name << " at " << x << "," << y;
                } else {
                    EXPECT_TRUE(index == 0 || index == 4) << c.name;
                }
                dark += index == 4;
                // Different multiples of 8 on the two axes, so that a mix-up of x and y or a
                // missing wrap on either one shows.
                EXPECT_EQ(index, DitherIndex(x + 8, y + 16, c.red, c.green, c.blue))
                    << "the matrix repeats every 8";
            }
        }
        if (c.expected < 0) {
            EXPECT_EQ(dark, c.darkPositions) << c.name;
        }
    }
}

// Levels 0 .. 31 are red values 0 .. 124 in steps of 4, the range below the bright half. The
// patterns must be nested: a position lit at one level stays lit at the next, so a smooth gradient
// gains dots without moving them.
TEST(DitherIndex, EachLevelSwitchesOnTheLevelsBelowItAndTwoMore)
{
    int previous = 0;
    for (int level = 0; level < 32; ++level) {
        int on = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool lit = DitherIndex(x, y, static_cast<BYTE>(level << 2), 0, 0) != 0;
                on += lit;
                if (level > 0 && DitherIndex(x, y, static_cast<BYTE>((level - 1) << 2), 0, 0) != 0) {
                    EXPECT_TRUE(lit) << "level " << level << " contains level " << level - 1;
                }
            }
        // Level 1 lights 4 positions and each further level 2 more, so level 31 reaches 4 + 30 * 2
        // = 64, the whole 8 x 8 matrix.
        const int expected = level == 0 ? 0 : level == 1 ? 4 : previous + 2;
        EXPECT_EQ(on, expected) << "level " << level;
        previous = on;
    }
    EXPECT_EQ(previous, 64);
}

// A small 8-bit canvas with the depth test on, plain index values, light from the viewer.
class SmallCanvas : public ::testing::Test {
protected:
    // Both buffers are enabled before Resize, and Clear comes last so that every depth starts at
    // -32768, the value Covered looks for. If the ASSERT fails, GoogleTest does not run the test
    // body.
    void SetUp() override
    {
        ResetFaults();
        canvas.DepthBuffer::Enabled(1);
        canvas.DibBitmap::Enabled(1);
        canvas.SetDither(false);
        canvas.SetLightDirection(0, 0, 1);
        canvas.BuildShadeTables(0, 255, 0, 1, RGB(0, 0, 0));
        ASSERT_EQ(canvas.Resize(21, 21, 8), 0);
        canvas.Clear(0);
    }

    // The pixels a sphere covered, with their depths.
    std::map<std::pair<int, int>, int> Covered()
    {
        // A pixel counts as covered when its depth differs from the cleared -32768. That works
        // only while the depth test is on, as no depths are written otherwise, and because drawn
        // depths never go below -32767.
        std::map<std::pair<int, int>, int> covered;
        for (std::int16_t y = 0; y < 21; ++y)
            for (std::int16_t x = 0; x < 21; ++x)
                if (*canvas.At(x, y) != -32768)
                    covered[{ x, y }] = *canvas.At(x, y);
        return covered;
    }
    // Rows are Stride bytes apart, not the width: a DIB pads each row to a multiple of four bytes,
    // 21 pixels to 24.
    BYTE Pixel(int x, int y) { return canvas.Bits()[y * static_cast<int>(canvas.Stride()) + x]; }
    // The shade level a pixel shows, found back through the table of the lit colour.
    int LevelAt(int x, int y, int colour)
    {
        // Neighbouring levels can share an entry, and the search from the top returns the highest
        // of them, so a result may lie a few levels above the one drawn. -1 means that the pixel
        // shows no shade of this colour.
        for (int level = 127; level >= 0; --level)
            if (canvas.ShadeIndex(colour, level) == Pixel(x, y))
                return level;
        return -1;
    }

    SphereCanvas canvas;
};

TEST_F(SmallCanvas, RadiusOneAndTwoFootprints)
{
    canvas.DrawSphere(10, 10, 100, 1, Red);
    // Height is added to the centre's depth: 100 + 1 in the middle, 100 + 0 at the four
    // neighbours. A larger depth is nearer to the viewer.
    const std::map<std::pair<int, int>, int> one = { { { 10, 10 }, 101 }, { { 9, 10 }, 100 },
        { { 11, 10 }, 100 }, { { 10, 9 }, 100 }, { { 10, 11 }, 100 } };
    EXPECT_EQ(Covered(), one);

    // Needed between the two spheres, since Covered reads depths and would count the first one's
    // pixels as well.
    canvas.Clear(0);
    canvas.DrawSphere(10, 10, 0, 2, Red);
    const auto two = Covered();
    // Rows of 3, 5, 5, 5 and 3 pixels: a 5 x 5 square without its corners. The outline is a little
    // wider than the exact circle, for (2, 1) has a squared distance of 5, above 2 * 2, and is
    // still covered.
    EXPECT_EQ(two.size(), 21u);
    for (int dy = -2; dy <= 2; ++dy) {
        const int half = (dy == -2 || dy == 2) ? 1 : 2;
        for (int dx = -3; dx <= 3; ++dx)
            EXPECT_EQ(two.count({ 10 + dx, 10 + dy }), std::abs(dx) <= half ? 1u : 0u) << dx << "," << dy;
    }
    EXPECT_EQ(two.at({ 10, 10 }), 2);
}

TEST_F(SmallCanvas, NothingForRadiusZeroOrBeyondTheLeftEdge)
{
    canvas.DrawSphere(10, 10, 0, 0, Red);
    canvas.DrawSphere(-6, 10, 0, 5, Red); // cx + R < 0
    // The leftmost column would be 26 - 5 = 21, one past the last column, 20.
    canvas.DrawSphere(26, 10, 0, 5, Red); // cx - R = width: passes the first test, all pixels clipped
    canvas.DrawSphere(10, 10, 0, -3, Red);
    EXPECT_TRUE(Covered().empty());
}

TEST_F(SmallCanvas, LightFromTheViewerAndFromBehind)
{
    canvas.DrawSphere(10, 10, 0, 8, Red);
    EXPECT_EQ(LevelAt(10, 10, Red), 127) << "the centre faces the light";
    // Outwards the light falls steadily; at the outline of this small sphere the height is 2 of 8.
    for (int x = 11; x <= 18; ++x)
        EXPECT_LE(LevelAt(x, 10, Red), LevelAt(x - 1, 10, Red)) << x;
    // A height of 2 on a radius of 8 gives about 127 * 2 / 8 = 31. The bound of 42 leaves room for
    // LevelAt returning the highest level that shares the shade.
    EXPECT_LE(LevelAt(18, 10, Red), 127 / 3);
    EXPECT_LE(LevelAt(10, 2, Red), 127 / 3);

    // The shade tables need no rebuilding, as they do not depend on the direction. With the light
    // behind, every visible point faces away from it, and its level must stop at 0 rather than go
    // negative.
    canvas.SetLightDirection(0, 0, -1);
    canvas.Clear(0);
    canvas.DrawSphere(10, 10, 0, 8, Red);
    for (const auto& [p, depth] : Covered())
        ASSERT_EQ(Pixel(p.first, p.second), canvas.ShadeIndex(Red, 0)) << "every pixel level 0";
}

TEST_F(SmallCanvas, EqualDepthsKeepTheFirstSphere)
{
    canvas.DrawSphere(9, 10, 50, 4, Red);
    canvas.DrawSphere(11, 10, 50, 4, 2);
    // Both give (10, 10) the same height: offset 1 and 1 on spheres of the same radius.
    EXPECT_EQ(Pixel(10, 10), canvas.ShadeIndex(Red, LevelAt(10, 10, Red)));
    EXPECT_EQ(LevelAt(10, 10, 2), -1) << "the second sphere did not take the shared pixel";
    // One step nearer is enough: the test is strict, so 50 against 50 keeps the first sphere while
    // 51 against 50 replaces it.
    canvas.DrawSphere(11, 10, 51, 4, 2);
    EXPECT_NE(LevelAt(10, 10, 2), -1) << "a nearer one does";
}

// The second sphere lies 1000 behind the first and still shows, because order alone decides. The
// depth read at the end is the one the Clear in SetUp wrote.
TEST_F(SmallCanvas, DepthTestOffLetsTheLastSphereWinAndLeavesDepths)
{
    canvas.DepthBuffer::Enabled(0);
    canvas.DrawSphere(10, 10, 500, 5, Red);
    canvas.DrawSphere(10, 10, -500, 3, 2);
    EXPECT_NE(LevelAt(10, 10, 2), -1);
    EXPECT_EQ(*canvas.At(10, 10), -32768) << "no depths are written without the test";
}

TEST_F(SmallCanvas, DepthsSaturateAboveTheClearValue)
{
    // z + depth passes 32767 near the eye: it must not wrap to a far depth.
    canvas.DrawSphere(10, 10, 32760, 9, Red);
    // 32760 + 9 = 32769 would become -32767 in 16 bits, behind nearly everything. Held at 32767,
    // it still beats the 32009 of the next sphere.
    EXPECT_EQ(*canvas.At(10, 10), 32767);
    canvas.DrawSphere(10, 10, 32000, 9, 2);
    EXPECT_NE(LevelAt(10, 10, Red), -1) << "the nearer sphere stays in front";
    // Far away, the depth stays above -32768, so a sphere still shows on a cleared picture.
    canvas.Clear(0);
    canvas.DrawSphere(10, 10, -32768, 3, Red);
    // -32768 + 3 = -32765 needs no saturation. At height 0 the sum equals the cleared depth and
    // would lose the strict test, so it is raised by one to -32767.
    EXPECT_EQ(*canvas.At(10, 10), -32765);
    EXPECT_EQ(*canvas.At(9, 7), -32767) << "height 0 at depth -32768 saturates to -32767";
}

TEST_F(SmallCanvas, NegativeColourStaysInsideTheShadeTable)
{
    // The colour is reduced to its low three bits; used as it is, -1 would index in front of the
    // table.
    canvas.DrawSphere(10, 10, 0, 3, -1); // -1 & 7 is WHITE
    EXPECT_NE(LevelAt(10, 10, 7), -1);
}

TEST_F(SmallCanvas, ZeroLightGivesAmbientOnly)
{
    canvas.SetLightDirection(0, 0, 0);
    // A strong specular value is put in the tables on purpose: without a direction no pixel may
    // reach the levels that hold it.
    canvas.BuildShadeTables(100, 255, 200, 4, RGB(0, 0, 0));
    canvas.DrawSphere(10, 10, 0, 8, Red);
    for (const auto& [p, depth] : Covered())
        ASSERT_EQ(Pixel(p.first, p.second), canvas.ShadeIndex(Red, 0));
}

TEST(SphereShaderBare, DrawsNothingAndAsksNoMemory)
{
    SphereShader shader;
    shader.SetLightDirection(1, 1, 1);
    shader.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    // The test is that this call returns; there is no result to compare.
    shader.DrawSphere(10, 10, 0, 50, Red); // no surface: nothing to clip against, nothing to write
    SUCCEED();
}

TEST(SphereCanvasTest, InvalidCanvasDrawsNothing)
{
    ResetFaults();
    // The depths alone need 100 * 100 * 2 = 20000 bytes, so neither block fits and Resize answers
    // 2. The calls that follow must all cope with a canvas that has no memory.
    SetGlobalCapacity(1000);
    SphereCanvas canvas;
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    EXPECT_EQ(canvas.Resize(100, 100, 8), 2);
    canvas.Clear(0);
    canvas.SetLightDirection(1, 1, 1);
    canvas.DrawSphere(50, 50, 0, 40, Red);
    canvas.UnlockBuffers();
    ResetFaults();
    // Only the depth buffer fits: the picture is 0 x 0 and clips every pixel.
    SetGlobalCapacity(100 * 100 * 2 + 500);
    EXPECT_EQ(canvas.Resize(100, 100, 8), 1);
    canvas.DrawSphere(50, 50, 0, 40, Red);
    // No Clear has run since this Resize, so the depth is the -32767 that Resize leaves, not the
    // -32768 of Clear. A drawn sphere would have put 0 + 40 here.
    EXPECT_EQ(*canvas.At(50, 50), -32767) << "nothing was drawn";
    // Lifts the capacity limit again, so that it does not reach into the tests that run after this
    // one.
    ResetFaults();
}

TEST(SphereCanvasTest, FrameLocksBothBlocksUntilUnlockBuffers)
{
    ResetFaults();
    SphereCanvas canvas;
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    canvas.SetLightDirection(1, 1, 1);
    canvas.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    ASSERT_EQ(canvas.Resize(40, 30, 4), 0);
    // Brings the lock counts to zero, so that the locks counted below come from Clear and
    // DrawSphere alone.
    canvas.UnlockBuffers();
    canvas.Clear(3);
    canvas.DrawSphere(20, 15, 0, 10, Red);
    canvas.DrawSphere(22, 15, 0, 10, 2);
    // The low byte of GlobalFlags is the block's lock count. It is 1 after a Clear and two
    // spheres: the first use locks the block and later ones reuse that lock.
    EXPECT_EQ(GlobalFlags(canvas.DepthBuffer::Memory().Handle()) & 0xFF, 1u);
    EXPECT_EQ(GlobalFlags(canvas.DibBitmap::Memory().Handle()) & 0xFF, 1u);
    canvas.UnlockBuffers();
    // A second call must do nothing, leaving the counts at 0.
    canvas.UnlockBuffers();
    EXPECT_EQ(GlobalFlags(canvas.DepthBuffer::Memory().Handle()) & 0xFF, 0u);
    EXPECT_EQ(GlobalFlags(canvas.DibBitmap::Memory().Handle()) & 0xFF, 0u);
}

} // namespace
