// The scene renderer on a memory picture: what RenderScene draws, what Paint shows, the size
// sequence and the commands built on them.
#include "render/Scene.h"

#include "../imaging/LiteralCanvas.h"

#include "imaging/SphereScratch.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Resource.h"
#include "platform/win/Tick.h"
#include "platform/win/User.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int16_t Red = 1;
constexpr std::int16_t Green = 2;
constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr std::uint32_t PureRed = 0xFFFF0000u;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFaults();
        model.Clear();
        scene = std::make_unique<Scene>();
        document.SetModel(&model);
        scene->SetDocument(&document);
        scene->SetUpCanvas(Lighting {});
        ASSERT_TRUE(scene->CreateScenePalette());
    }
    void TearDown() override
    {
        SetTickSource(nullptr);
        ResetFaults();
    }

    // 400 x 300 gives a 401 x 301 picture with m = 301, centre (200, 150) and s = 150.
    void Size(int width = 400, int height = 300)
    {
        ASSERT_EQ(scene->SetSize(width, height, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
    }
    void AddAtom(int place, Vector3 position, float radius, std::int16_t colour)
    {
        model.positions[place - 1] = position;
        model.radii[place - 1] = radius;
        model.colours[place - 1] = colour;
        model.placeCount = std::max<std::int32_t>(model.placeCount, place);
    }
    void AddLine(int first, int second)
    {
        model.lines[model.lineCount].first = first - 1;
        model.lines[model.lineCount].second = second - 1;
        ++model.lineCount;
    }
    // Clears and renders; the pixel bytes of the picture.
    std::vector<BYTE> Render()
    {
        EXPECT_TRUE(scene->Redraw(solid));
        SphereCanvas& canvas = scene->Canvas();
        const BYTE* bits = canvas.Bits();
        std::vector<BYTE> picture(bits, bits + canvas.ImageBytes());
        canvas.UnlockBuffers();
        return picture;
    }
    // The index at column x of picture row y (rows count up from the bottom).
    BYTE At(const std::vector<BYTE>& picture, int x, int y) const
    {
        return picture[static_cast<std::size_t>(y) * scene->Canvas().Stride() + static_cast<std::size_t>(x)];
    }
    Surface Painted()
    {
        Surface client;
        client.Resize(scene->GetCamera().pictureWidth, scene->GetCamera().pictureHeight, 0xFF123456u);
        const HDC dc = CreateSurfaceDC(&client, HWND());
        scene->Paint(dc);
        DeleteSurfaceDC(dc);
        return client;
    }

    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    std::unique_ptr<Scene> scene;
    std::int16_t solid = 0;
};

// Made from the colour table with every component OR 3, until the first size copies the table
// exactly: an entry no shade took reads (3, 3, 3), then (0, 0, 0).
TEST_F(SceneTest, PaletteFollowsTheColourTable)
{
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(scene->Palette(), 0, 256, entries), 256);
    const RGBQUAD* table = scene->Canvas().ColourTable();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(entries[i].peRed, table[i].rgbRed | 3) << i;
        ASSERT_EQ(entries[i].peGreen, table[i].rgbGreen | 3) << i;
        ASSERT_EQ(entries[i].peBlue, table[i].rgbBlue | 3) << i;
    }
    EXPECT_EQ(table[1].rgbRed, 3) << "BLACK's shade";
    EXPECT_EQ(table[2].rgbRed, 131) << "RED's darkest shade, red in the red byte";
    EXPECT_EQ(table[2].rgbBlue, 3);
    EXPECT_EQ(entries[255].peRed, 3) << "untaken";

    Size();
    ASSERT_EQ(GetPaletteEntries(scene->Palette(), 0, 256, entries), 256);
    EXPECT_EQ(entries[255].peRed, 0);
    EXPECT_EQ(entries[2].peRed, 131);
}

TEST_F(SceneTest, EmptyModelDrawsNothingAndPaintsThePrompt)
{
    Size();
    const std::vector<BYTE> picture = Render();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](BYTE b) { return b == 0; }));

    const Surface client = Painted();
    EXPECT_EQ(client.At(0, 0), PixelFromColour(RGB(3, 3, 3))) << "the background shows";
    // Without glyphs the text is its opaque box: white (the default background colour), centred.
    EXPECT_EQ(client.At(200, 150), White);
    EXPECT_EQ(client.At(200, 130), PixelFromColour(RGB(3, 3, 3)));

    scene->SetDocument(nullptr);
    EXPECT_EQ(Painted().At(200, 150), White) << "no model paints as an empty one";
}

TEST_F(SceneTest, NearerSurfaceWinsWhateverThePlaceOrder)
{
    Size();
    AddAtom(1, { 0.0f, 0.0f, 0.0f }, 0.3f, Red);
    const std::vector<BYTE> farAlone = Render();
    model.Clear();
    AddAtom(1, { 0.1f, 0.0f, 0.9f }, 0.2f, Green);
    const std::vector<BYTE> nearAlone = Render();

    AddAtom(2, { 0.0f, 0.0f, 0.0f }, 0.3f, Red);
    const std::vector<BYTE> nearFirst = Render();
    model.Clear();
    AddAtom(1, { 0.0f, 0.0f, 0.0f }, 0.3f, Red);
    AddAtom(2, { 0.1f, 0.0f, 0.9f }, 0.2f, Green);
    const std::vector<BYTE> farFirst = Render();

    EXPECT_EQ(nearFirst, farFirst);
    // The near sphere's centre: view x = 15, depth 135, d = 467, X = 200 + 15 * 301 / 467 = 209.
    EXPECT_EQ(At(farFirst, 209, 151), At(nearAlone, 209, 151));
    EXPECT_NE(At(farFirst, 209, 151), At(farAlone, 209, 151));
}

TEST_F(SceneTest, EqualDepthsGoToTheLowerPlace)
{
    Size();
    AddAtom(1, { 0.2f, 0.1f, 0.0f }, 0.4f, Red);
    const std::vector<BYTE> redAlone = Render();
    AddAtom(2, { 0.2f, 0.1f, 0.0f }, 0.4f, Green);
    EXPECT_EQ(Render(), redAlone);

    model.Clear();
    AddAtom(1, { 0.2f, 0.1f, 0.0f }, 0.4f, Green);
    const std::vector<BYTE> greenAlone = Render();
    AddAtom(2, { 0.2f, 0.1f, 0.0f }, 0.4f, Red);
    EXPECT_EQ(Render(), greenAlone);
    EXPECT_NE(redAlone, greenAlone);
}

TEST_F(SceneTest, SpheresAreCutAtThePictureEdge)
{
    Size();
    // X = 200 - 2.8 * 75 = -10 with radius 37: the left part lies outside.
    AddAtom(1, { -2.8f, 0.0f, 0.0f }, 0.5f, Red);
    const std::vector<BYTE> cut = Render();
    EXPECT_NE(At(cut, 0, 151), 0);
    EXPECT_NE(At(cut, 26, 151), 0);
    EXPECT_EQ(At(cut, 28, 151), 0);

    model.Clear();
    AddAtom(1, { -10.0f, 0.0f, 0.0f }, 0.5f, Red);
    AddAtom(2, { 0.0f, 9.0f, 0.0f }, 0.5f, Red);
    const std::vector<BYTE> outside = Render();
    EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(SceneTest, LinesArePaintedOverSpheresWithoutRendering)
{
    Size();
    AddAtom(1, { -1.0f, 0.0f, 0.0f }, 0.2f, Red);
    AddAtom(2, { 1.0f, 0.0f, 0.0f }, 0.2f, Red);
    AddAtom(3, { 0.0f, 0.0f, 1.0f }, 0.4f, Green); // in front of the line's middle
    AddLine(1, 2);
    (void)Render();
    const DWORD renders = scene->RenderCount();

    const std::uint32_t sphere = Painted().At(200, 150);
    EXPECT_NE(sphere, White);
    scene->SetLineOn(true);
    const Surface withLines = Painted();
    // Screen row 150, from column 200 - 75 to 200 + 75, the end pixel left out.
    EXPECT_EQ(withLines.At(200, 150), White);
    EXPECT_EQ(withLines.At(125, 150), White);
    EXPECT_NE(withLines.At(275, 150), White);
    EXPECT_NE(withLines.At(200, 149), White);
    scene->SetLineOn(false);
    EXPECT_EQ(Painted().At(200, 150), sphere);
    EXPECT_EQ(scene->RenderCount(), renders) << "painting never renders";
}

TEST_F(SceneTest, PartialRepaintCopiesOnlyItsRectangle)
{
    Size();
    AddAtom(1, { 0.5f, 0.2f, 0.0f }, 0.6f, Red);
    (void)Render();
    const Surface whole = Painted();

    Surface client;
    client.Resize(401, 301, 0xFF123456u);
    const HDC dc = CreateSurfaceDC(&client, HWND());
    RECT update { 180, 100, 300, 171 };
    scene->Paint(dc, &update);
    DeleteSurfaceDC(dc);
    for (int y = 0; y < 301; y += 5) {
        for (int x = 0; x < 401; x += 3) {
            const bool inside = x >= update.left && x < update.right && y >= update.top && y < update.bottom;
            ASSERT_EQ(client.At(x, y), inside ? whole.At(x, y) : 0xFF123456u) << x << "," << y;
        }
    }
}

TEST_F(SceneTest, NoPictureMemoryGivesTheRedScreenUntilASmallerSize)
{
    AddAtom(1, { 0.0f, 0.0f, 0.0f }, 0.5f, Red);
    SetGlobalCapacity(4000);
    EXPECT_EQ(scene->SetSize(400, 300, RGB(0, 0, 0), solid), SizeOutcome::OutOfMemory);
    EXPECT_TRUE(scene->NoPicture());
    EXPECT_EQ(scene->RenderCount(), 0u);

    const Surface client = Painted();
    EXPECT_EQ(client.At(0, 0), PureRed);
    EXPECT_EQ(client.At(400, 300), PureRed);
    EXPECT_EQ(client.At(200, 150), White) << "the text box";

    // An area 0 pixels high has nothing to report and no red screen.
    SetGlobalCapacity(1000);
    EXPECT_EQ(scene->SetSize(400, 0, RGB(0, 0, 0), solid), SizeOutcome::NoArea);
    EXPECT_FALSE(scene->NoPicture());

    ResetFaults();
    EXPECT_EQ(scene->SetSize(20, 20, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
    EXPECT_FALSE(scene->NoPicture());
    EXPECT_EQ(scene->RenderCount(), 1u);
}

// A render that cannot draw the whole picture (no thread has a sphere's working memory) is the
// same out-of-memory outcome: the red screen, not a part of the picture.
TEST_F(SceneTest, ARenderWithoutWorkingMemoryGivesTheRedScreen)
{
    AddAtom(1, { 0.0f, 0.0f, 0.0f }, 0.5f, Red);
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::AllThreads);
    EXPECT_EQ(scene->SetSize(400, 300, RGB(0, 0, 0), solid), SizeOutcome::OutOfMemory);
    EXPECT_TRUE(scene->NoPicture());
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::None);
    EXPECT_EQ(Painted().At(200, 100), PureRed);

    Size();
    EXPECT_FALSE(scene->NoPicture());
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::AllThreads);
    EXPECT_FALSE(scene->Redraw(solid));
    EXPECT_TRUE(scene->NoPicture());
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::None);
    Size();
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::AllThreads);
    EXPECT_TRUE(scene->Zoom(ZoomStep::In, solid)) << "it redrew, and the repaint must show that";
    EXPECT_TRUE(scene->NoPicture());
    SphereScratch::RefuseForTesting(SphereScratch::Refusal::None);
    EXPECT_FALSE(scene->Zoom(ZoomStep::In, solid)) << "no zoom without a picture";
    EXPECT_EQ(Painted().At(200, 100), PureRed);
}

TEST_F(SceneTest, SizeSequenceInDitherClearsToTheSolidIndex)
{
    scene->SetColourMode(ColourMode::Dither);
    solid = 0;
    ASSERT_EQ(scene->SetSize(400, 300, RGB(200, 30, 100), solid), SizeOutcome::Rendered);
    EXPECT_EQ(solid, 13);
    EXPECT_EQ(scene->Canvas().BitsPerPixel(), 4);
    EXPECT_EQ(scene->GetCamera().pictureWidth, 401);
    EXPECT_EQ(scene->GetCamera().pictureHeight, 301);
    const BYTE* bits = scene->Canvas().Bits();
    EXPECT_TRUE(std::all_of(bits, bits + scene->Canvas().ImageBytes(), [](BYTE b) { return b == 0xDD; }));
    scene->Canvas().UnlockBuffers();
}

// Each GetTickCount returns the next value and notes the cursor shown at that moment.
struct TickScript {
    static inline std::vector<DWORD> ticks;
    static inline std::size_t next = 0;
    static inline std::vector<HCURSOR> cursors;
    static DWORD Tick()
    {
        cursors.push_back(GetCursor());
        return next < ticks.size() ? ticks[next++] : 0;
    }
    static void Start(std::vector<DWORD> values)
    {
        ticks = std::move(values);
        next = 0;
        cursors.clear();
        SetTickSource(&Tick);
    }
};

TEST_F(SceneTest, StatisticsCountEveryRenderAndRestartWithTheSize)
{
    TickScript::Start({ 10, 30, 0xFFFFFFFEu, 3, 100, 150 });
    Size();
    EXPECT_EQ(scene->RenderCount(), 1u);
    EXPECT_EQ(scene->RenderTimeTotal(), 20u);
    EXPECT_TRUE(scene->RenderScene());
    EXPECT_EQ(scene->RenderTimeTotal(), 25u) << "the tick counter wraps modulo 2^32";
    EXPECT_TRUE(scene->RenderScene());
    EXPECT_EQ(scene->RenderCount(), 3u);
    EXPECT_EQ(scene->RenderTimeTotal(), 75u);

    TickScript::Start({ 5, 5 });
    Size(100, 100);
    EXPECT_EQ(scene->RenderCount(), 1u);
    EXPECT_EQ(scene->RenderTimeTotal(), 0u);
}

TEST_F(SceneTest, HourglassShowsDuringARenderUnlessAnimating)
{
    Size();
    const HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    const HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
    ASSERT_TRUE(arrow);
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);

    TickScript::Start({ 0, 0 });
    EXPECT_TRUE(scene->RenderScene()); // an empty model: the cursor is restored all the same
    EXPECT_EQ(TickScript::cursors, (std::vector<HCURSOR> { wait, wait }));
    EXPECT_EQ(GetCursor(), arrow);

    scene->SetAnimating(true);
    TickScript::Start({ 0, 0 });
    EXPECT_TRUE(scene->RenderScene());
    EXPECT_EQ(TickScript::cursors, (std::vector<HCURSOR> { arrow, arrow }));
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(SceneTest, ZoomDoesNothingWithoutPictureOrAtItsLimit)
{
    Size();
    for (int step = 0; step < 4; ++step)
        EXPECT_TRUE(scene->Zoom(ZoomStep::In, solid));
    const DWORD renders = scene->RenderCount();
    EXPECT_FALSE(scene->Zoom(ZoomStep::In, solid));
    EXPECT_EQ(scene->RenderCount(), renders) << "a zoom at its limit does not redraw";
    EXPECT_EQ(scene->GetCamera().zoomLevel, 4);

    scene->SetNoPicture(true);
    EXPECT_FALSE(scene->Zoom(ZoomStep::Normal, solid));
    EXPECT_EQ(scene->GetCamera().zoomLevel, 4);
}

TEST_F(SceneTest, TurnBySpinCarriesTheNearSideWithTheMouse)
{
    Size();
    const Vector3 nearSide { 0.0f, 0.0f, 1.0f };
    scene->SetSpin(10.0f, 0.0f);
    scene->TurnBySpin();
    EXPECT_GT(Transform(nearSide, scene->GetCamera().rotation).x, 0.1f)
        << "moving right turns the near side right";

    scene->SetViewSide(ViewSide::Front);
    scene->SetSpin(0.0f, 10.0f);
    scene->TurnBySpin();
    EXPECT_LT(Transform(nearSide, scene->GetCamera().rotation).y, -0.1f)
        << "moving down turns the near side down";

    // The view matrix follows the rotation at the current scale.
    const Vector3 view = Transform(nearSide, scene->GetCamera().viewMatrix);
    const Vector3 turned = Transform(nearSide, scene->GetCamera().rotation);
    EXPECT_FLOAT_EQ(view.y, turned.y * 150.0f);
}

// The fault's own numbers: zoom 2 (s = 451) from the right puts atom 2 at view z = 602.085, so
// d = trunc(602 - 602.085) = 0; projecting it would divide by zero.
TEST_F(SceneTest, LineWithAnEndAtTheEyeDrawsNothing)
{
    Size();
    AddAtom(1, { 0.0f, 0.0f, 0.0f }, 0.3f, Red);
    AddAtom(2, { 1.335f, 0.0f, 0.0f }, 0.465f, 4);
    AddLine(1, 2);
    ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    EXPECT_TRUE(scene->ViewFrom(ViewSide::Right, solid));
    ASSERT_EQ(
        scene->GetCamera().DepthDivisor(Transform(model.positions[1], scene->GetCamera().viewMatrix).z), 0);

    const Surface without = Painted();
    scene->SetLineOn(true);
    EXPECT_EQ(Painted().pixels, without.pixels);
}

// At zoom 4 (s = 752) an atom at d = 1 would have a radius of 752 * 0.3 * 301 = 67905 pixels,
// which 16 bits would wrap to 2369: a large sphere out of nowhere. It is skipped instead.
TEST_F(SceneTest, AtomTooCloseForSixteenBitsIsSkipped)
{
    Size();
    for (int step = 0; step < 4; ++step)
        ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    AddAtom(1, { 0.0f, 0.0f, 601.0f / 752.0f }, 0.3f, Red);
    ASSERT_EQ(
        scene->GetCamera().DepthDivisor(Transform(model.positions[0], scene->GetCamera().viewMatrix).z), 1);
    const std::vector<BYTE> picture = Render();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](BYTE b) { return b == 0; }));
}

// A line end just in front of the eye lands far outside 16 bits; the line is clipped, still
// crosses the picture, and drawing it again with R2_NOT gives back every pixel.
TEST_F(SceneTest, LineFarOutsideIsClippedAndErasesExactly)
{
    Size();
    Surface client;
    client.Resize(401, 301, 0xFF000000u);
    const HDC dc = CreateSurfaceDC(&client, HWND());
    SetROP2(dc, R2_NOT);
    const Vector3 nearEye { 5000.0f, -3000.0f, 600.5f }; // d = 1: X = 200 + 5000 * 301
    const Vector3 inside { -10.0f, 20.0f, 0.0f };
    const std::vector<std::uint32_t> before = client.pixels;

    scene->DrawAtomLine(dc, inside, nearEye);
    const auto changed = std::count_if(
        client.pixels.begin(), client.pixels.end(), [](std::uint32_t p) { return p != 0xFF000000u; });
    EXPECT_GT(changed, 100);
    scene->DrawAtomLine(dc, inside, nearEye);
    EXPECT_EQ(client.pixels, before);

    scene->DrawAtomLine(dc, inside, { 0.0f, 0.0f, 700.0f }); // behind the eye
    EXPECT_EQ(client.pixels, before);
    DeleteSurfaceDC(dc);
}

// A far atom at a high zoom step in a large picture has a centre depth beyond 16 bits. It is drawn
// with its depths saturated, so it shows, and a nearer atom in front of it still hides its middle.
// 7800 x 7800 at zoom step 4: s = 19502, the far atom's centre depth -1.7 s = -33153.
TEST_F(SceneTest, FarAtomBeyondSixteenBitsOfDepthShowsBehindTheRest)
{
    Size(7800, 7800);
    for (int step = 0; step < 4; ++step)
        ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    AddAtom(1, { 0.0f, 0.0f, -1.7f }, 0.1f, Red); // radius 19502 * 0.1 * 7801 / 48755 = 312
    AddAtom(2, { 0.0f, 0.0f, 0.0f }, 0.02f, Green); // radius 195, on the same axis
    ASSERT_LT(Transform(model.positions[0], scene->GetCamera().viewMatrix).z, -32768.0f);
    const std::vector<BYTE> picture = Render();
    auto shadeOf = [&](BYTE index) {
        for (std::int16_t colour : { Red, Green })
            for (int level = 0; level < SphereShader::Levels; ++level)
                if (scene->Canvas().ShadeIndex(colour, level) == index)
                    return colour;
        return std::int16_t(-1);
    };
    // Picture row H - Y = 7801 - 3900; the centre column 3900.
    EXPECT_EQ(shadeOf(At(picture, 3900, 3901)), Green) << "the near atom in front";
    EXPECT_EQ(shadeOf(At(picture, 3900 + 250, 3901)), Red) << "the far atom's ring around it";
    EXPECT_EQ(At(picture, 3900 + 320, 3901), 0) << "the background beyond";
}

// RenderScene against the literal walk of every atom in place order, as its steps read: random
// molecules at every zoom step, in both colour modes, on one thread and on several.
TEST_F(SceneTest, RenderSceneEqualsTheLiteralWalkAtEveryZoomStep)
{
    std::uint64_t state = 5;
    auto next = [&state](int lo, int hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
    };
    struct Size2 {
        int width, height;
    };
    for (const Size2 size : { Size2 { 0, 0 }, Size2 { 36, 22 }, Size2 { 400, 300 } }) {
        for (const ColourMode mode : { ColourMode::Palette256, ColourMode::Dither }) {
            scene->SetColourMode(mode);
            ASSERT_EQ(scene->SetSize(size.width, size.height, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
            while (scene->Zoom(ZoomStep::Out, solid)) { }
            for (int level = -4; level <= 4; ++level) {
                for (const int threads : { 1, 4 }) {
                    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", zoom "
                        + std::to_string(level) + ", threads " + std::to_string(threads));
                    model.Clear();
                    const int atoms = next(1, 60);
                    for (int place = 1; place <= atoms; ++place) {
                        const float x = static_cast<float>(next(-180, 180)) / 100.0f;
                        const float y = static_cast<float>(next(-180, 180)) / 100.0f;
                        const float z = static_cast<float>(next(-180, 180)) / 100.0f;
                        AddAtom(place, { x, y, z }, static_cast<float>(next(5, 60)) / 100.0f,
                            static_cast<std::int16_t>(next(0, 7)));
                        if (next(0, 9) == 0 && place < atoms) { // an exact twin of another colour
                            const float radius = model.radii[place - 1];
                            ++place;
                            AddAtom(place, { x, y, z }, radius, static_cast<std::int16_t>(next(0, 7)));
                        }
                    }
                    scene->SetThreadCount(threads);
                    const std::vector<BYTE> picture = Render();

                    LiteralCanvas literal;
                    literal.DepthBuffer::Enabled(1);
                    literal.DibBitmap::Enabled(1);
                    literal.SetLightDirection(1, 1, 1);
                    literal.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
                    const Camera& camera = scene->GetCamera();
                    const ColourModeSetUp setUp = SetUpColourMode(
                        literal, mode, camera.pictureWidth, camera.pictureHeight, HPALETTE(), RGB(0, 0, 0));
                    ASSERT_EQ(setUp.failures, 0);
                    literal.Clear(setUp.backgroundIndex);
                    for (int i = 0; i < model.placeCount; ++i) {
                        const Vector3 view = Transform(model.positions[i], camera.viewMatrix);
                        const ProjectedPoint image = camera.ProjectPoint(view);
                        const std::int64_t radius = camera.ProjectedRadius(model.radii[i], image.z);
                        const std::int64_t row = camera.pictureHeight - image.y;
                        if (!image.inFront || !FitsInt16(image.x) || !FitsInt16(row) || !FitsInt16(radius))
                            continue;
                        literal.LiteralDrawSphere(static_cast<std::int16_t>(image.x),
                            static_cast<std::int16_t>(row),
                            SaturateToInt16(TruncToInt64(static_cast<double>(image.z))),
                            static_cast<std::int16_t>(radius), model.colours[i], radius > 200);
                    }
                    const BYTE* bits = literal.Bits();
                    ASSERT_TRUE(std::equal(picture.begin(), picture.end(), bits));
                    literal.UnlockBuffers();
                }
                if (level < 4) {
                    ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
                }
            }
        }
    }
}

// The view as a value: taken from one scene and applied at another size, it keeps the orientation
// and the zoom step, and the picture is what turning, zooming and sizing the scene itself gives.
TEST_F(SceneTest, ViewAppliedAtAnotherSizeKeepsOrientationAndZoom)
{
    AddAtom(1, { 0.5f, 0.2f, 0.1f }, 0.6f, 1);
    AddAtom(2, { -0.7f, -0.3f, 0.4f }, 0.5f, 4);
    AddAtom(3, { 0.1f, 0.9f, -0.6f }, 0.4f, 2);
    Size();
    scene->SetSpin(37.0f, 12.0f);
    scene->TurnBySpin();
    ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    Lighting lighting;
    lighting.specular = 90;
    lighting.background = RGB(0, 0, 96);
    scene->ApplyLighting(lighting);
    ViewState view = scene->View();
    EXPECT_EQ(view.width, 400);
    EXPECT_EQ(view.height, 300);
    EXPECT_EQ(view.zoomStep, 1);
    EXPECT_EQ(view.lighting.specular, 90);
    const Matrix4 turned = scene->GetCamera().rotation;
    EXPECT_EQ(std::memcmp(&view.orientation, &turned, sizeof turned), 0);

    view.width = 800;
    view.height = 600;
    Scene other;
    other.SetDocument(&document);
    other.SetUpCanvas(Lighting {});
    ASSERT_TRUE(other.CreateScenePalette());
    std::int16_t otherSolid = 0;
    ASSERT_EQ(other.ApplyView(view, otherSolid), SizeOutcome::Rendered);
    EXPECT_EQ(std::memcmp(&other.GetCamera().rotation, &turned, sizeof turned), 0);
    EXPECT_EQ(other.GetCamera().zoomLevel, 1);
    EXPECT_EQ(other.GetCamera().pictureWidth, 801);
    EXPECT_EQ(other.View().lighting.background, RGB(0, 0, 96));

    // The same state reached by the scene's own steps draws the same bytes.
    scene->ApplyLighting(lighting);
    Size(800, 600);
    SphereCanvas& canvas = other.Canvas();
    const std::vector<BYTE> applied(canvas.Bits(), canvas.Bits() + canvas.ImageBytes());
    canvas.UnlockBuffers();
    EXPECT_EQ(Render(), applied);
}

} // namespace
