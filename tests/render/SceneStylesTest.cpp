// Two bonded atoms in each style and colour mode: what a row of the picture shows from left to
// right (background, atom, bond, atom, background in the styles with cylinders), that picking
// names what each pixel shows, and that in true colour each half of the bond is lit in its atom's
// own colour.
#include "render/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BondScene {
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    Scene scene;
    std::int16_t solid = 0;

    BondScene()
    {
        model.Clear();
        document.SetModel(&model);
        scene.SetDocument(&document);
        scene.SetUpCanvas(Lighting {});
        // Red on the left, blue on the right, one line between them.
        model.positions[0] = { -1.0f, 0.0f, 0.0f };
        model.positions[1] = { 1.0f, 0.0f, 0.0f };
        model.radii[0] = model.radii[1] = 1.2f;
        model.colours[0] = 1;
        model.colours[1] = 4;
        model.placeCount = 2;
        model.lines[0] = { 0, 1 };
        model.lineCount = 1;
    }
};

std::string Name(const PickedPrimitive& p)
{
    switch (p.kind) {
    case PickedPrimitive::Kind::Atom:
        return "atom " + std::to_string(p.index);
    case PickedPrimitive::Kind::Bond:
        return "bond " + std::to_string(p.index);
    case PickedPrimitive::Kind::None:
        break;
    }
    return "none";
}

// The picks along the screen row y, each run of equal ones once.
std::vector<std::string> RowOfPicks(const Scene& scene, int width, int y)
{
    std::vector<std::string> runs;
    for (int x = 0; x < width; ++x) {
        const std::string name = Name(scene.PrimitiveAt(x, y));
        if (runs.empty() || runs.back() != name)
            runs.push_back(name);
    }
    return runs;
}

} // namespace

TEST(SceneStyles, EachStyleShowsAndPicksWhatItDraws)
{
    constexpr int Width = 120;
    constexpr int Height = 90;
    const std::vector<std::string> withBond = { "none", "atom 0", "bond 0", "atom 1", "none" };
    const std::vector<std::string> touching = { "none", "atom 0", "atom 1", "none" };
    const std::vector<std::string> nothing = { "none" };
    struct Case {
        DrawStyle style;
        std::vector<std::string> middleRow;
    };
    for (const ColourMode mode : { ColourMode::Palette256, ColourMode::Dither, ColourMode::TrueColour }) {
        for (const Case& c :
            { Case { DrawStyle::Spacefill, touching }, Case { DrawStyle::BallStick, withBond },
                Case { DrawStyle::Sticks, withBond }, Case { DrawStyle::Wireframe, nothing } }) {
            SCOPED_TRACE(
                std::string(DrawStyleWord(c.style)) + " in mode " + std::to_string(static_cast<int>(mode)));
            BondScene b;
            b.scene.SetColourMode(mode);
            if (mode == ColourMode::Palette256) {
                ASSERT_TRUE(b.scene.CreateScenePalette());
            }
            b.scene.SetStyle(c.style);
            ASSERT_EQ(b.scene.SetSize(Width, Height, RGB(0, 0, 0), b.solid), SizeOutcome::Rendered);
            // The atoms lie on the row through the picture's middle (spheres one row above their lines).
            int found = -1;
            for (int y = Height / 2 - 3; y <= Height / 2 + 3 && found < 0; ++y)
                if (RowOfPicks(b.scene, Width, y) == c.middleRow)
                    found = y;
            ASSERT_GE(found, 0) << ::testing::PrintToString(RowOfPicks(b.scene, Width, Height / 2));
            // AtomAt keeps naming spheres only, as before.
            for (int x = 0; x < Width; ++x) {
                const PickedPrimitive p = b.scene.PrimitiveAt(x, found);
                if (p.kind == PickedPrimitive::Kind::Atom) {
                    EXPECT_EQ(b.scene.AtomAt(x, found), p.index);
                }
            }
            if (mode != ColourMode::TrueColour || c.style == DrawStyle::Spacefill
                || c.style == DrawStyle::Wireframe)
                continue;
            // True colour: each bond pixel is pure red left of the middle and pure blue right of it
            // (no specular light), lit brighter where it faces the light.
            SphereCanvas& canvas = b.scene.Canvas();
            ASSERT_EQ(canvas.BitsPerPixel(), 24);
            int red = 0;
            int blue = 0;
            for (int x = 0; x < Width; ++x) {
                if (b.scene.PrimitiveAt(x, found).kind != PickedPrimitive::Kind::Bond || x == Width / 2
                    || x == Width / 2 - 1)
                    continue;
                const BYTE* pixel = canvas.Bits()
                    + static_cast<std::size_t>(Height - 1 - found) * canvas.Stride()
                    + 3 * static_cast<std::size_t>(x);
                if (x < Width / 2) {
                    EXPECT_GT(pixel[2], 0) << x;
                    EXPECT_EQ(pixel[1] | pixel[0], 0) << x;
                    ++red;
                } else {
                    EXPECT_GT(pixel[0], 0) << x;
                    EXPECT_EQ(pixel[2] | pixel[1], 0) << x;
                    ++blue;
                }
            }
            EXPECT_GT(red, 3);
            EXPECT_GT(blue, 3);
            canvas.UnlockBuffers();
        }
    }
}

// A style with bonds before any molecule is read (no document, or one without a model): an empty
// picture, nothing picked, no bond list read from a model that is not there.
TEST(SceneStyles, BondStylesWithoutAModelDrawAnEmptyPicture)
{
    for (const ColourMode mode : { ColourMode::Palette256, ColourMode::TrueColour }) {
        for (const bool withDocument : { false, true }) {
            Document document;
            Scene scene;
            if (withDocument)
                scene.SetDocument(&document); // a document that has no model yet
            scene.SetUpCanvas(Lighting {});
            scene.SetColourMode(mode);
            if (mode == ColourMode::Palette256) {
                ASSERT_TRUE(scene.CreateScenePalette());
            }
            scene.SetStyle(DrawStyle::BallStick);
            std::int16_t solid = 0;
            ASSERT_EQ(scene.SetSize(40, 30, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
            EXPECT_EQ(scene.PrimitiveAt(20, 15).kind, PickedPrimitive::Kind::None);
        }
    }
}

// A frame drawn over the last one clears only what that frame drew: the cylinders must be part of
// it, or a turned view keeps the old bond's pixels. The second frame equals a fresh scene's.
TEST(SceneStyles, AFrameOverTheLastEqualsAFreshOne)
{
    constexpr int Width = 120;
    constexpr int Height = 90;
    const auto picture = [](Scene& scene) {
        SphereCanvas& canvas = scene.Canvas();
        const BYTE* bits = canvas.Bits();
        std::vector<BYTE> bytes(bits, bits + static_cast<std::size_t>(canvas.Stride()) * Height);
        canvas.UnlockBuffers();
        return bytes;
    };
    for (const ColourMode mode : { ColourMode::Palette256, ColourMode::TrueColour }) {
        for (const DrawStyle style : { DrawStyle::BallStick, DrawStyle::Sticks }) {
            SCOPED_TRACE(
                std::string(DrawStyleWord(style)) + " in mode " + std::to_string(static_cast<int>(mode)));
            BondScene turned;
            BondScene fresh;
            for (BondScene* b : { &turned, &fresh }) {
                // Diagonal, so that rows between the atoms hold the bond alone.
                b->model.positions[0] = { -1.5f, -1.5f, 0.0f };
                b->model.positions[1] = { 1.5f, 1.5f, 0.0f };
                b->scene.SetColourMode(mode);
                if (mode == ColourMode::Palette256) {
                    ASSERT_TRUE(b->scene.CreateScenePalette());
                }
                b->scene.SetStyle(style);
            }
            ASSERT_EQ(turned.scene.SetSize(Width, Height, RGB(0, 0, 0), turned.solid), SizeOutcome::Rendered);
            // From the side the bond runs up the picture instead.
            ASSERT_TRUE(turned.scene.ViewFrom(ViewSide::Right, turned.solid));
            fresh.scene.SetViewSide(ViewSide::Right);
            ASSERT_EQ(fresh.scene.SetSize(Width, Height, RGB(0, 0, 0), fresh.solid), SizeOutcome::Rendered);
            EXPECT_EQ(picture(turned.scene), picture(fresh.scene));
        }
    }
}
