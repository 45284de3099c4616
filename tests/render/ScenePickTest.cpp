// Picking against the picture itself: at every pixel of random scenes the atom AtomAt names is
// the one whose sphere, drawn alone by the literal rasteriser, gives that pixel its colour and
// depth; the background names none. And hiding: the atoms that stay keep their pixels where
// they were in front.
#include "render/Scene.h"

#include "../imaging/LiteralCanvas.h"

#include "geometry/Numeric.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Renders molecules, asks AtomAt which atom each pixel shows, and checks the answer against that
// atom's sphere drawn alone on a LiteralCanvas, or against the picks made before an atom was
// hidden. RandomModel fills the model from one running random state, and CheckEveryPixel compares
// depth and colour, with PixelOf reading both canvases alike. The scene reaches the model through
// the document's pointer, so after the model or the hidden set changes it must be rendered again
// before picks and pixels are compared.
class ScenePickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Clear();
        document.SetModel(&model);
        scene = std::make_unique<Scene>();
        scene->SetDocument(&document);
        // The palette is made from the canvas's colour table, so the canvas is set up first.
        scene->SetUpCanvas(Lighting {});
        ASSERT_TRUE(scene->CreateScenePalette());
    }

    int Next(int lo, int hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
    }

    // Places count from 1 here, while the arrays and AtomAt count from 0: the atom added at place
    // 1 is picked as 0.
    void AddAtom(int place, Vector3 position, float radius, std::int16_t colour)
    {
        model.positions[place - 1] = position;
        model.radii[place - 1] = radius;
        model.colours[place - 1] = colour;
        model.placeCount = std::max<std::int32_t>(model.placeCount, place);
    }

    // Up to 60 atoms in the model's sphere, some of them exact twins of another colour (equal
    // depths everywhere), some on a grid of whole steps (equal depths at places).
    void RandomModel()
    {
        // AddAtom only raises placeCount, so a smaller molecule would keep atoms of the last one
        // without this.
        model.Clear();
        const int atoms = Next(1, 60);
        for (int place = 1; place <= atoms; ++place) {
            const float x = static_cast<float>(Next(-180, 180)) / 100.0f;
            const float y = static_cast<float>(Next(-180, 180)) / 100.0f;
            // Nine depths from -1 to 1 in steps of 0.25, so that different atoms often share a
            // centre depth.
            const float z = static_cast<float>(Next(-4, 4)) / 4.0f;
            AddAtom(place, { x, y, z }, static_cast<float>(Next(5, 60)) / 100.0f,
                static_cast<std::int16_t>(Next(0, 7)));
            // About one atom in six gets a twin in the next place, if the molecule has room for
            // one. Where depths tie the lower place wins, so the twin must not be picked unless
            // the first atom is hidden.
            if (Next(0, 5) == 0 && place < atoms) {
                const float radius = model.radii[place - 1];
                ++place;
                AddAtom(place, { x, y, z }, radius, static_cast<std::int16_t>(Next(0, 7)));
            }
        }
    }

    static int PixelOf(SphereCanvas& canvas, int x, int row)
    {
        const BYTE* line = canvas.Bits() + static_cast<std::size_t>(row) * canvas.Stride();
        if (canvas.BitsPerPixel() == 8)
            return line[x];
        // At 4 bits a byte holds two pixels, the left one in the high half: x = 4 and x = 5 both
        // read byte 2, high half first. The 8 and 4 bit pictures are the two layouts this function
        // reads.
        const BYTE pair = line[x / 2];
        return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    }

    // Compares every pixel of the scene's picture with what AtomAt names there.
    void CheckEveryPixel(ColourMode mode)
    {
        SphereCanvas& canvas = scene->Canvas();
        const int width = canvas.DibBitmap::Width();
        const int height = canvas.DibBitmap::Height();
        // Grouping by atom lets each picked sphere be drawn alone just once, however many pixels
        // it shows.
        std::map<std::int64_t, std::vector<std::pair<int, int>>> pixelsOf;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::int64_t place = scene->AtomAt(x, y);
                const int row = height - 1 - y;
                if (place < 0) {
                    // -32768 is the depth of a pixel no sphere has reached.
                    ASSERT_EQ(
                        *canvas.At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(row)), -32768)
                        << "a sphere shows at " << x << "," << y << " and nothing is picked";
                    continue;
                }
                ASSERT_FALSE(document.IsHidden(place));
                pixelsOf[place].push_back({ x, row });
            }
        }
        const Camera& camera = scene->GetCamera();
        for (const auto& [place, pixels] : pixelsOf) {
            LiteralCanvas alone;
            alone.DepthBuffer::Enabled(1);
            alone.DibBitmap::Enabled(1);
            alone.SetLightDirection(1, 1, 1);
            // Colours are compared index for index, so these values must give the same shade
            // tables as the default Lighting the scene was set up with.
            alone.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
            // Gives the lone canvas the picture's size and the mode's pixel layout, without which
            // neither the indices nor the positions would correspond.
            const ColourModeSetUp setUp = SetUpColourMode(
                alone, mode, camera.pictureWidth, camera.pictureHeight, HPALETTE(), RGB(0, 0, 0));
            ASSERT_EQ(setUp.failures, 0);
            alone.Clear(setUp.backgroundIndex);
            // No 16-bit range checks are needed: the scene skips atoms that do not fit, and a
            // picked atom was drawn.
            const ProjectedPoint image
                = camera.ProjectPoint(Transform(model.positions[place], camera.viewMatrix));
            const std::int64_t radius = camera.ProjectedRadius(model.radii[place], image.z);
            alone.LiteralDrawSphere(static_cast<std::int16_t>(image.x),
                static_cast<std::int16_t>(camera.pictureHeight - image.y),
                SaturateToInt16(TruncToInt64(static_cast<double>(image.z))),
                static_cast<std::int16_t>(radius), model.colours[place], radius > 200);
            // Only the pixels where this atom was picked are compared; elsewhere a nearer sphere
            // may hide it.
            for (const auto& [x, row] : pixels) {
                const auto px = static_cast<std::int16_t>(x);
                const auto py = static_cast<std::int16_t>(row);
                ASSERT_EQ(*canvas.At(px, py), *alone.At(px, py)) << "depth at " << x << ", row " << row;
                // Exact twins have equal depths, so only the colour can show that the wrong one
                // was named.
                ASSERT_EQ(PixelOf(canvas, x, row), PixelOf(alone, x, row))
                    << "colour at " << x << ", row " << row;
            }
            alone.UnlockBuffers();
        }
        canvas.UnlockBuffers();
    }

    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    std::unique_ptr<Scene> scene;
    std::int16_t solid = 0;
    std::uint64_t state = 11;
};

TEST_F(ScenePickTest, EveryPixelPicksTheSphereThatColoursIt)
{
    for (const ColourMode mode : { ColourMode::Palette256, ColourMode::Dither }) {
        scene->SetColourMode(mode);
        ASSERT_EQ(scene->SetSize(96, 64, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
        // Zoom returns false at its limit, which ends the loop at the lowest step wherever the
        // previous mode left off. It also returns false without a picture, so SetSize has to come
        // first.
        while (scene->Zoom(ZoomStep::Out, solid)) { }
        for (int level = Camera::MinZoomLevel; level <= Camera::MaxZoomLevel; ++level) {
            for (const int threads : { 1, 4 }) {
                SCOPED_TRACE(std::string(mode == ColourMode::Dither ? "dither" : "256") + ", zoom "
                    + std::to_string(level) + ", threads " + std::to_string(threads));
                RandomModel();
                // A few atoms hidden: never drawn, never picked.
                document.ShowAll();
                SelectionError error;
                // The two places may coincide or lie beyond the molecule's last atom; Hide is
                // expected to succeed all the same.
                ASSERT_TRUE(document.Hide(
                    "index " + std::to_string(Next(1, 60)) + "," + std::to_string(Next(1, 60)), error));
                scene->SetThreadCount(threads);
                ASSERT_TRUE(scene->Redraw(solid));
                CheckEveryPixel(mode);
            }
            // At the last level a further zoom in would return false and fail the assertion.
            if (level < Camera::MaxZoomLevel) {
                ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
            }
        }
    }
}

TEST_F(ScenePickTest, NothingIsPickedOutsideThePictureOrWithoutOne)
{
    AddAtom(1, { 0, 0, 0 }, 1.8f, 1);
    ASSERT_EQ(scene->SetSize(40, 30, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
    EXPECT_EQ(scene->AtomAt(20, 15), 0);
    // A size of 40 x 30 gives a 41 x 31 picture, so column 40 and row 30 are still inside, and 41
    // and 31 are the first values beyond it.
    for (const auto& [x, y] :
        std::vector<std::pair<int, int>> { { -1, 15 }, { 41, 15 }, { 20, -1 }, { 20, 31 } })
        EXPECT_EQ(scene->AtomAt(x, y), -1) << x << "," << y;
    // The flag alone must stop picking; nothing is rendered or cleared in between.
    scene->SetNoPicture(true);
    EXPECT_EQ(scene->AtomAt(20, 15), -1);
}

// Hiding an atom changes only pixels it held: the atoms that stay keep every pixel they showed.
TEST_F(ScenePickTest, HidingKeepsThePixelsOfTheAtomsThatStay)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        RandomModel();
        document.ShowAll();
        ASSERT_EQ(scene->SetSize(120, 90, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
        SphereCanvas& canvas = scene->Canvas();
        const int width = canvas.DibBitmap::Width();
        const int height = canvas.DibBitmap::Height();
        std::vector<std::int64_t> before;
        std::vector<int> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                before.push_back(scene->AtomAt(x, y));
                pixels.push_back(PixelOf(canvas, x, height - 1 - y));
            }
        }
        canvas.UnlockBuffers();
        // Drawn from the places in use, so the atom exists, though nearer ones may cover it
        // entirely.
        const int hiddenPlace = Next(1, model.placeCount);
        // A copy, because GetCamera gives the scene's current camera and the comparison needs the
        // state before the redraw.
        const Matrix4 viewBefore = scene->GetCamera().viewMatrix;
        SelectionError error;
        ASSERT_TRUE(document.Hide("index " + std::to_string(hiddenPlace), error));
        ASSERT_TRUE(scene->Redraw(solid));
        std::size_t at = 0;
        for (int y = 0; y < height; ++y) {
            // The index advances in the loop header, so it stays in step with the pixel when the
            // body skips one.
            for (int x = 0; x < width; ++x, ++at) {
                // Hide counts from 1 and AtomAt from 0, so hiding place 5 frees the pixels
                // recorded as 4. Those may now show whatever lay behind. Background pixels,
                // recorded as -1, never match and must stay background.
                if (before[at] == hiddenPlace - 1)
                    continue;
                ASSERT_EQ(scene->AtomAt(x, y), before[at]) << x << "," << y;
                ASSERT_EQ(PixelOf(canvas, x, height - 1 - y), pixels[at]) << x << "," << y;
            }
        }
        canvas.UnlockBuffers();
        // Hiding neither refits nor turns the view.
        EXPECT_EQ(std::memcmp(&viewBefore, &scene->GetCamera().viewMatrix, sizeof viewBefore), 0);
    }
}

} // namespace
