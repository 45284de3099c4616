// The scene rasteriser against the literal walk drawn sphere after sphere in list order: random
// scenes, every pixel byte and every depth, over thousands of frames.
#include "imaging/SceneRasteriser.h"

#include "LiteralCanvas.h"
#include "SeededRandom.h"
#include "imaging/SphereScratch.h"
#include "platform/win/Faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// One random sphere of the kinds that break a renderer: inside, across and beyond every edge,
// huge, at the ends of the depth range, with depths close enough to tie.
SceneSphere RandomSphere(SeededRandom& random, int w, int h, const std::vector<SceneSphere>& earlier)
{
    const int kind = random.Between(0, 99);
    if (kind < 12 && !earlier.empty()) {
        // An exact twin, or a sphere of the same centre depth and radius nearby: equal depths.
        SceneSphere twin
            = earlier[static_cast<std::size_t>(random.Between(0, static_cast<int>(earlier.size()) - 1))];
        twin.colour = S16(random.Between(0, 7));
        if (kind >= 6) {
            twin.x = S16(twin.x + random.Between(-3, 3));
            twin.y = S16(twin.y + random.Between(-3, 3));
        }
        return twin;
    }
    int r;
    if (kind < 85)
        r = random.Between(0, 24);
    else if (kind < 99)
        r = random.Between(0, std::max(w, h) / 2);
    else
        r = random.Between(1000, 32767);
    const int reachX = std::min(r + 10, 32767 - w);
    const int reachY = std::min(r + 10, 32767 - h);
    SceneSphere s;
    s.x = S16(random.Between(-reachX, w + reachX));
    s.y = S16(random.Between(-reachY, h + reachY));
    s.radius = S16(r);
    int depth = random.Between(-40, 40);
    if (random.Between(0, 12) == 0)
        depth = random.Between(0, 1) ? random.Between(32767 - r - 30, 32767) : random.Between(-32768, -32700);
    s.depth = S16(depth);
    s.colour = S16(random.Between(0, 20) == 0 ? -1 : random.Between(0, 7));
    return s;
}

struct Size {
    int width, height;
};

// Odd and even widths, 1 x 1, tiles cut by the right and top edges, several bands of tiles.
const Size sizes[]
    = { { 1, 1 }, { 2, 3 }, { 17, 13 }, { 45, 31 }, { 64, 48 }, { 101, 77 }, { 160, 120 }, { 333, 211 } };

// Each set of lanes on its own, so that one the processor lacks shows in the output as skipped, with
// the reason, rather than passing on the narrower set the rasteriser falls back to.
class SceneRasteriserLanes : public ::testing::TestWithParam<SceneRasteriser::LaneSet> {
protected:
    void SetUp() override
    {
        if (!SceneRasteriser::ProcessorHas(GetParam()))
            GTEST_SKIP() << "this processor has no " << SceneRasteriser::LaneSetName(GetParam())
                         << " (with the extensions its lanes use): those lanes were not run";
    }
};

std::string LaneSetTestName(const ::testing::TestParamInfo<SceneRasteriser::LaneSet>& set)
{
    const char* const names[] = { "SSE2", "AVX2", "AVX512", "Portable" };
    return names[static_cast<int>(set.param)];
}

INSTANTIATE_TEST_SUITE_P(EachSet, SceneRasteriserLanes,
    ::testing::Values(SceneRasteriser::LaneSet::Sse2, SceneRasteriser::LaneSet::Avx2,
        SceneRasteriser::LaneSet::Avx512, SceneRasteriser::LaneSet::Portable),
    LaneSetTestName);

TEST_P(SceneRasteriserLanes, EqualsTheLiteralWalkInListOrderOnRandomScenes)
{
    ResetFaults();
    SeededRandom random(91);
    int frames = 0;
    for (const bool dither : { false, true }) {
        for (const Size& size : sizes) {
            for (const int threads : { 1, 3, 8 }) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height)
                    + (dither ? " Dither" : " Palette256") + ", threads " + std::to_string(threads));
                LiteralCanvas fast;
                LiteralCanvas literal;
                const std::int16_t bits = dither ? 4 : 8;
                const auto lx = S16(random.Between(-200, 200));
                const auto ly = S16(random.Between(-200, 200));
                const auto lz = S16(random.Between(-50, 200));
                const auto ambient = S16(random.Between(0, 255));
                const auto reflect = S16(random.Between(0, 255));
                const auto specular = S16(random.Between(0, 255));
                const auto highlight = S16(random.Between(1, 16));
                for (LiteralCanvas* c : { &fast, &literal }) {
                    c->DepthBuffer::Enabled(1);
                    c->DibBitmap::Enabled(1);
                    c->SetDither(dither);
                    c->SetLightDirection(lx, ly, lz);
                    c->BuildShadeTables(ambient, reflect, specular, highlight, RGB(40, 90, 200));
                    ASSERT_EQ(c->Resize(S16(size.width), S16(size.height), bits), 0);
                }
                SceneRasteriser rasteriser;
                rasteriser.SetThreadCount(threads);
                rasteriser.SetWidestLanes(GetParam());
                ASSERT_EQ(rasteriser.Lanes(), GetParam());
                for (int frame = 0; frame < 45; ++frame) {
                    // The first frame draws onto what Resize left; the others clear first, to the
                    // same index or another (which must rewrite all of the picture): the canvas all
                    // at once, the rasteriser in ranges of rows (one range on one thread), or the
                    // rasteriser band by band as it draws.
                    const int clearing = frame == 0 ? -1 : frame % 3;
                    const int index
                        = frame == 0 || random.Between(0, 3) != 0 ? 0 : random.Between(0, dither ? 15 : 255);
                    if (clearing == 0)
                        fast.Clear(index);
                    else if (clearing == 1)
                        rasteriser.Clear(fast, index);
                    if (clearing >= 0) {
                        // The literal canvas clears all of it, without the record of what was drawn.
                        ASSERT_EQ(literal.DepthBuffer::Fill(-32768), 0);
                        ASSERT_EQ(literal.DibBitmap::Clear(static_cast<DWORD>(index)), 0);
                    }
                    std::vector<SceneSphere>& spheres = rasteriser.Spheres();
                    spheres.clear();
                    const int count = random.Between(0, 40);
                    for (int n = 0; n < count; ++n)
                        spheres.push_back(RandomSphere(random, size.width, size.height, spheres));
                    ASSERT_TRUE(clearing == 2 ? rasteriser.ClearAndDraw(fast, index) : rasteriser.Draw(fast));
                    for (const SceneSphere& s : spheres)
                        literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour, s.radius > 200);
                    ++frames;
                    const std::string difference = FirstDifference(fast, literal);
                    ASSERT_EQ(difference, "") << "frame " << frame << " of " << count << " spheres";
                    fast.UnlockBuffers();
                    literal.UnlockBuffers();
                }
            }
        }
    }
    EXPECT_EQ(frames, 2 * 8 * 3 * 45);
}

// Thousands of spheres, sorted by counting rather than by comparison, in both modes, on one and on
// several threads.
TEST_P(SceneRasteriserLanes, EqualsTheLiteralWalkForThousandsOfSpheres)
{
    ResetFaults();
    SeededRandom random(17);
    for (const bool dither : { false, true }) {
        for (const int threads : { 1, 4 }) {
            LiteralCanvas fast;
            LiteralCanvas literal;
            for (LiteralCanvas* c : { &fast, &literal }) {
                c->DepthBuffer::Enabled(1);
                c->DibBitmap::Enabled(1);
                c->SetDither(dither);
                c->SetLightDirection(-2, 3, 4);
                c->BuildShadeTables(90, 220, 160, 5, RGB(30, 60, 140));
                ASSERT_EQ(c->Resize(97, 83, dither ? 4 : 8), 0);
                c->Clear(0);
            }
            SceneRasteriser rasteriser;
            rasteriser.SetThreadCount(threads);
            rasteriser.SetWidestLanes(GetParam());
            std::vector<SceneSphere>& spheres = rasteriser.Spheres();
            for (int n = 0; n < 5000; ++n) {
                spheres.push_back({ S16(random.Between(-5, 101)), S16(random.Between(-5, 87)),
                    S16(random.Between(-30, 30)), S16(random.Between(1, 6)), S16(random.Between(0, 7)) });
                if (n % 7 == 0)
                    spheres.push_back({ spheres.back().x, spheres.back().y, spheres.back().depth,
                        spheres.back().radius, S16(random.Between(0, 7)) });
            }
            ASSERT_TRUE(rasteriser.Draw(fast));
            for (const SceneSphere& s : spheres)
                literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
            EXPECT_EQ(FirstDifference(fast, literal), "")
                << (dither ? "Dither" : "Palette256") << ", threads " << threads;
            fast.UnlockBuffers();
            literal.UnlockBuffers();
        }
    }
}

// Thousands of spheres with a handful of nearest depths, placed and binned a chunk of the list at
// a time on several threads and sorted band by band: twins far apart in the list (in other chunks)
// with other colours, so that a sphere lost, doubled or put out of list order among its equals
// shows. Small spheres at random, each in a band or two; and large ones on a close grid across
// most bands, so that every band walks them all, each showing where it lies nearest.
TEST(SceneRasteriser, ManyEqualDepthsInChunksAndBandsEqualTheLiteralWalk)
{
    ResetFaults();
    struct Case {
        const char* name;
        int width, height, count, smallest, largest;
        int spacing; // of the grid, each sphere nearer than those before; 0: at random
        int twinAfter; // sphere n, from this n on every fifth, is a twin of sphere n - twinAfter
    };
    const Case cases[] = {
        { "small spheres", 200, 160, 40000, 1, 4, 0, 17000 },
        { "large spheres across most bands", 48, 320, 1712, 80, 80, 3, 800 },
    };
    SeededRandom random(29);
    for (const Case& c : cases) {
        std::vector<SceneSphere> spheres;
        for (int n = 0; n < c.count; ++n) {
            if (n >= c.twinAfter && n % 5 == 0) {
                SceneSphere twin = spheres[static_cast<std::size_t>(n - c.twinAfter)];
                twin.colour = S16((twin.colour + 1) & 7);
                spheres.push_back(twin);
                continue;
            }
            const int columns = c.spacing > 0 ? c.width / c.spacing : 0;
            const int x = c.spacing > 0 ? n % columns * c.spacing : random.Between(-4, c.width + 4);
            const int y = c.spacing > 0 ? n / columns * c.spacing : random.Between(-4, c.height + 4);
            const int depth = c.spacing > 0 ? n : random.Between(0, 2);
            spheres.push_back({ S16(x), S16(y), S16(depth), S16(random.Between(c.smallest, c.largest)),
                S16(random.Between(0, 7)) });
        }
        for (const bool dither : { false, true }) {
            LiteralCanvas literal;
            literal.DepthBuffer::Enabled(1);
            literal.DibBitmap::Enabled(1);
            literal.SetDither(dither);
            literal.SetLightDirection(-2, 3, 4);
            literal.BuildShadeTables(90, 220, 160, 5, RGB(30, 60, 140));
            ASSERT_EQ(literal.Resize(S16(c.width), S16(c.height), dither ? 4 : 8), 0);
            literal.Clear(0);
            for (const SceneSphere& s : spheres)
                literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour, s.radius > 200);
            for (const int threads : { 1, 2, 5, 8 }) {
                SCOPED_TRACE(std::string(c.name) + (dither ? ", Dither" : ", Palette256") + ", threads "
                    + std::to_string(threads));
                LiteralCanvas fast;
                fast.DepthBuffer::Enabled(1);
                fast.DibBitmap::Enabled(1);
                fast.SetDither(dither);
                fast.SetLightDirection(-2, 3, 4);
                fast.BuildShadeTables(90, 220, 160, 5, RGB(30, 60, 140));
                ASSERT_EQ(fast.Resize(S16(c.width), S16(c.height), dither ? 4 : 8), 0);
                SceneRasteriser rasteriser;
                rasteriser.SetThreadCount(threads);
                rasteriser.Spheres() = spheres;
                ASSERT_TRUE(rasteriser.ClearAndDraw(fast, 0));
                EXPECT_EQ(FirstDifference(fast, literal), "");
                fast.UnlockBuffers();
            }
            literal.UnlockBuffers();
        }
    }
}

// Where two spheres give a pixel the same depth, the one earlier in the list keeps it, whichever
// the rasteriser draws first: exact twins in both orders, and a small sphere whose nearest point
// touches a larger one's surface.
TEST(SceneRasteriser, EqualDepthsGoToTheEarlierSphere)
{
    ResetFaults();
    struct Case {
        const char* name;
        std::vector<SceneSphere> spheres;
    };
    const Case cases[] = {
        { "twins", { { 20, 15, 0, 9, 1 }, { 20, 15, 0, 9, 2 } } },
        { "twins, the later one first in a list of three",
            { { 5, 5, 30, 3, 4 }, { 20, 15, 0, 9, 2 }, { 20, 15, 0, 9, 1 } } },
        // The big sphere reaches depth 20 + 12 = 32 at its centre; the small one, drawn first front to
        // back (nearest 33), gives its rim pixels 30 + 1 and 30 + 2 where the big one gives as much.
        { "a later, nearer sphere meets an earlier one's surface",
            { { 20, 15, 20, 12, 3 }, { 22, 15, 30, 3, 5 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool dither : { false, true }) {
            LiteralCanvas fast;
            LiteralCanvas literal;
            for (LiteralCanvas* canvas : { &fast, &literal }) {
                canvas->DepthBuffer::Enabled(1);
                canvas->DibBitmap::Enabled(1);
                canvas->SetDither(dither);
                canvas->SetLightDirection(1, 1, 1);
                canvas->BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
                ASSERT_EQ(canvas->Resize(41, 31, dither ? 4 : 8), 0);
                canvas->Clear(0);
            }
            SceneRasteriser rasteriser;
            rasteriser.Spheres() = c.spheres;
            ASSERT_TRUE(rasteriser.Draw(fast));
            for (const SceneSphere& s : c.spheres)
                literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
            EXPECT_EQ(FirstDifference(fast, literal), "");
            fast.UnlockBuffers();
            literal.UnlockBuffers();
        }
    }
}

// Spheres past the circle cache whose slices are too (the heights of a slice kept for the next):
// two of one radius side by side and one of another, a frame in bands and then, onto its depths,
// one sphere after another through DrawSphere on the same thread.
TEST(SceneRasteriser, SpheresPastTheCircleCacheEqualTheLiteralWalk)
{
    ResetFaults();
    for (const bool dither : { false, true }) {
        for (const int threads : { 1, 3 }) {
            SCOPED_TRACE(
                std::string(dither ? "Dither" : "Palette256") + ", threads " + std::to_string(threads));
            LiteralCanvas fast;
            LiteralCanvas literal;
            for (LiteralCanvas* canvas : { &fast, &literal }) {
                canvas->DepthBuffer::Enabled(1);
                canvas->DibBitmap::Enabled(1);
                canvas->SetDither(dither);
                canvas->SetLightDirection(-1, 2, 1);
                canvas->BuildShadeTables(128, 255, 90, 16, RGB(0, 0, 0));
                ASSERT_EQ(canvas->Resize(203, 151, dither ? 4 : 8), 0);
                canvas->Clear(0);
            }
            SceneRasteriser rasteriser;
            rasteriser.SetThreadCount(threads);
            rasteriser.Spheres()
                = { { 60, 70, -3200, 3137, 1 }, { 150, 80, -3190, 3137, 2 }, { 100, -2200, -2000, 2300, 3 } };
            ASSERT_TRUE(rasteriser.Draw(fast));
            for (const SceneSphere& s : rasteriser.Spheres())
                literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour, true);
            EXPECT_EQ(FirstDifference(fast, literal), "") << "in bands";
            rasteriser.Spheres() = { { 120, 75, -3150, 3137, 4 }, { 30, 40, -2100, 2100, 5 } };
            ASSERT_TRUE(rasteriser.Draw(fast));
            for (const SceneSphere& s : rasteriser.Spheres())
                literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour, true);
            EXPECT_EQ(FirstDifference(fast, literal), "") << "sphere by sphere";
            fast.UnlockBuffers();
            literal.UnlockBuffers();
        }
    }
}

// An 8-bit canvas of width x height with the default lighting.
void SetUpPicture(LiteralCanvas& canvas, int width, int height)
{
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    canvas.SetDither(false);
    canvas.SetLightDirection(1, 1, 1);
    canvas.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    ASSERT_EQ(canvas.Resize(S16(width), S16(height), 8), 0);
}

// Every byte of the picture holds index and every depth the cleared one.
void ExpectCleared(LiteralCanvas& canvas, int index)
{
    const BYTE* bits = canvas.Bits();
    for (DWORD i = 0; i < canvas.ImageBytes(); ++i)
        ASSERT_EQ(bits[i], index) << "byte " << i;
    const std::int16_t* depths = canvas.DepthBuffer::At(0, 0);
    for (int i = 0; i < canvas.DibBitmap::Width() * canvas.DibBitmap::Height(); ++i)
        ASSERT_EQ(depths[i], -32768) << "depth " << i;
    canvas.UnlockBuffers();
}

// Clear rewrites what was drawn, and all of the picture for a new index or after drawing that
// left depths from before.
TEST(SceneRasteriser, ClearLeavesTheWholeClearedPicture)
{
    ResetFaults();
    LiteralCanvas canvas;
    SetUpPicture(canvas, 37, 29);
    SceneRasteriser rasteriser;
    rasteriser.Spheres() = { { 10, 10, 0, 8, 1 }, { 30, 25, 5, 12, 2 } };
    for (const int index : { 0, 0, 9, 9, 0 }) {
        ASSERT_TRUE(rasteriser.Draw(canvas));
        canvas.DrawSphere(3, 27, 0, 4, 3);
        canvas.Clear(index);
        ExpectCleared(canvas, index);
    }
}

// ClearAndDraw clears every row, also when there is nothing to draw or the drawing fails for want
// of working memory.
TEST(SceneRasteriser, ClearAndDrawClearsEveryRowWhateverTheDrawingDoes)
{
    ResetFaults();
    struct Case {
        const char* name;
        std::vector<SceneSphere> spheres;
        SphereScratch::Refusal refusal;
        bool drawn;
    };
    const Case cases[] = {
        { "nothing to draw", {}, SphereScratch::Refusal::None, true },
        { "every sphere outside", { { -50, 10, 0, 8, 1 }, { 10, 300, 0, 8, 2 } },
            SphereScratch::Refusal::None, true },
        { "no thread has working memory", { { 10, 10, 0, 8, 1 } }, SphereScratch::Refusal::AllThreads,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiteralCanvas canvas;
        SetUpPicture(canvas, 70, 100);
        SceneRasteriser rasteriser;
        rasteriser.SetThreadCount(4);
        rasteriser.Spheres() = { { 20, 20, 0, 15, 1 }, { 50, 80, 5, 19, 2 } };
        ASSERT_TRUE(rasteriser.Draw(canvas));
        rasteriser.Spheres() = c.spheres;
        SphereScratch::RefuseForTesting(c.refusal);
        const bool drawn = rasteriser.ClearAndDraw(canvas, 9);
        SphereScratch::RefuseForTesting(SphereScratch::Refusal::None);
        EXPECT_EQ(drawn, c.drawn);
        ExpectCleared(canvas, 9);
    }
}

// A thread that cannot have a sphere's working memory draws no band; the others draw them all,
// and when none can the frame says so rather than leave a part of the picture. Both through the
// fast path and through DrawSphere (a canvas whose depths are not uniform).
TEST(SceneRasteriser, AFrameWithoutWorkingMemoryIsReportedNotCutShort)
{
    ResetFaults();
    struct Case {
        const char* name;
        SphereScratch::Refusal refusal;
        bool drawnOnDepthsFromBefore; // the DrawSphere path
        bool whole;
    };
    const Case cases[] = {
        { "the helpers have none", SphereScratch::Refusal::OtherThreads, false, true },
        { "no thread has any", SphereScratch::Refusal::AllThreads, false, false },
        { "none, drawn sphere by sphere", SphereScratch::Refusal::AllThreads, true, false },
    };
    SeededRandom random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiteralCanvas fast;
        LiteralCanvas literal;
        for (LiteralCanvas* canvas : { &fast, &literal }) {
            canvas->DepthBuffer::Enabled(1);
            canvas->DibBitmap::Enabled(1);
            canvas->SetDither(false);
            canvas->SetLightDirection(1, 1, 1);
            canvas->BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
            ASSERT_EQ(canvas->Resize(160, 120, 8), 0);
            canvas->Clear(0);
            if (c.drawnOnDepthsFromBefore)
                canvas->LiteralDrawSphere(80, 60, 0, 5, 1);
        }
        SceneRasteriser rasteriser;
        rasteriser.SetThreadCount(6);
        std::vector<SceneSphere>& spheres = rasteriser.Spheres();
        for (int n = 0; n < 300; ++n)
            spheres.push_back({ S16(random.Between(-10, 170)), S16(random.Between(-10, 130)),
                S16(random.Between(-30, 30)), S16(random.Between(1, 20)), S16(random.Between(0, 7)) });
        for (const SceneSphere& s : spheres)
            literal.LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
        SphereScratch::RefuseForTesting(c.refusal);
        const bool drawn = rasteriser.Draw(fast);
        SphereScratch::RefuseForTesting(SphereScratch::Refusal::None);
        EXPECT_EQ(drawn, c.whole);
        if (c.whole) {
            EXPECT_EQ(FirstDifference(fast, literal), "");
        }
        fast.UnlockBuffers();
        literal.UnlockBuffers();
    }
}

} // namespace
