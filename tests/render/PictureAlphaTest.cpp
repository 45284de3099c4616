// The transparent picture's alpha: 0 exactly where the picture shows no sphere (by the literal
// walk of every atom), 255 elsewhere, in every colour mode, whatever colour the background has,
// and 255 where a line covers the background.
#include "render/PictureFile.h"
#include "render/Scene.h"

#include "../imaging/LiteralCanvas.h"

#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Paints a scene into a surface, has its background marked transparent, and compares each pixel's
// alpha with depths from a separate literal rasteriser. Model, document and scene are tied by
// pointers: Add fills the model, SetSize in the test renders it, and only then can
// PaintedAndMarked paint and mark it. Literal redraws the same atoms through the scene's own
// camera, so the comparison covers drawing and marking, not the projection itself. Marking needs
// both depth and colour, since a white sphere can match its background and a line leaves no depth.
struct AlphaScene {
    // Declared ahead of model, which is constructed over it: members are initialised in this
    // order, so the bytes are zeroed before the model touches them.
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    Scene scene;
    std::int16_t solid = 0;

    AlphaScene()
    {
        model.Clear();
        document.SetModel(&model);
        scene.SetDocument(&document);
    }
    void Add(Vector3 position, float radius, std::int16_t colour)
    {
        const int i = model.placeCount++;
        model.positions[i] = position;
        model.radii[i] = radius;
        model.colours[i] = colour;
    }
    Surface PaintedAndMarked(int width, int height)
    {
        Surface client;
        // Starting opaque means an alpha of 0 later on cannot be left over from the fill.
        client.Resize(width, height, 0xFF000000u);
        const HDC dc = CreateSurfaceDC(&client, HWND());
        scene.Paint(dc);
        DeleteSurfaceDC(dc);
        EXPECT_TRUE(MarkPictureBackground(scene, client));
        return client;
    }
    // The literal walk of every atom in place order onto a cleared canvas of the picture's size.
    void Literal(LiteralCanvas& literal)
    {
        const Camera& camera = scene.GetCamera();
        literal.DepthBuffer::Enabled(1);
        literal.DibBitmap::Enabled(1);
        literal.SetLightDirection(1, 1, 1);
        // These shades need not follow the lighting under test, because the caller reads only
        // depths from this canvas.
        literal.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
        ASSERT_EQ(literal.Resize(camera.pictureWidth, camera.pictureHeight, 8), 0);
        literal.Clear(0);
        for (int i = 0; i < model.placeCount; ++i) {
            const ProjectedPoint image
                = camera.ProjectPoint(Transform(model.positions[i], camera.viewMatrix));
            const std::int64_t radius = camera.ProjectedRadius(model.radii[i], image.z);
            const std::int64_t row = camera.pictureHeight - image.y;
            // The casts below would wrap a value beyond 16 bits, turning a radius of 67905 into
            // 2369, so such an atom is left out. Depth is not tested here: it is saturated
            // instead, and a very distant atom is still drawn.
            if (!image.inFront || !FitsInt16(image.x) || !FitsInt16(row) || !FitsInt16(radius))
                continue;
            literal.LiteralDrawSphere(static_cast<std::int16_t>(image.x), static_cast<std::int16_t>(row),
                SaturateToInt16(TruncToInt64(static_cast<double>(image.z))),
                static_cast<std::int16_t>(radius), model.colours[i]);
        }
    }
};

TEST(PictureAlpha, ZeroExactlyWhereNoSphereIs)
{
    std::uint64_t state = 11;
    // Unsigned arithmetic wraps modulo 2^64, and the shift keeps the upper 31 bits, as the low
    // bits of such a generator repeat quickly. Both ends are included: next(3, 30) takes a
    // remainder of 28 and adds 3.
    auto next = [&state](int lo, int hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(hi - lo + 1));
    };
    for (const ColourMode mode : { ColourMode::Palette256, ColourMode::Dither }) {
        // White spheres lit to white on a white background: only the depths tell them apart.
        for (const COLORREF background : { RGB(0, 0, 0), RGB(255, 255, 255) }) {
            for (const bool redrawn : { false, true }) {
                SCOPED_TRACE(std::string(mode == ColourMode::Dither ? "dither" : "256") + " background "
                    + std::to_string(background) + (redrawn ? " redrawn" : " first frame"));
                AlphaScene a;
                Lighting lighting;
                lighting.background = background;
                lighting.specular = 255;
                a.scene.SetUpCanvas(lighting);
                ASSERT_TRUE(a.scene.CreateScenePalette());
                a.scene.SetColourMode(mode);
                for (int i = next(3, 30); i > 0; --i)
                    a.Add({ static_cast<float>(next(-200, 200)) / 100.0f,
                              static_cast<float>(next(-150, 150)) / 100.0f,
                              static_cast<float>(next(-180, 180)) / 100.0f },
                        static_cast<float>(next(10, 60)) / 100.0f, static_cast<std::int16_t>(next(0, 1) * 7));
                ASSERT_EQ(a.scene.SetSize(120, 90, background, a.solid), SizeOutcome::Rendered);
                if (redrawn) {
                    ASSERT_TRUE(a.scene.Redraw(a.solid));
                }
                const Surface client = a.PaintedAndMarked(120, 90);
                LiteralCanvas literal;
                a.Literal(literal);
                const int height = a.scene.GetCamera().pictureHeight;
                int transparent = 0;
                for (int sy = 0; sy < client.height; ++sy) {
                    for (int x = 0; x < client.width; ++x) {
                        // Client rows count down from the top, depth rows up from the bottom. The
                        // picture is 121 x 91 for a size of 120 x 90, so sy 0 reads row 90 and sy
                        // 89 reads row 1; the picture's bottom row and last column lie outside the
                        // client.
                        const bool sphere = *literal.DepthBuffer::At(static_cast<std::int16_t>(x),
                                                static_cast<std::int16_t>(height - 1 - sy))
                            != -32768;
                        const std::uint32_t alpha = client.Row(sy)[x] >> 24;
                        ASSERT_EQ(alpha, sphere ? 255u : 0u) << x << "," << sy;
                        transparent += alpha == 0 ? 1 : 0;
                    }
                }
                // Without some of each kind, an empty or completely covered picture could pass the
                // loop above and prove little.
                EXPECT_GT(transparent, 0);
                EXPECT_LT(transparent, client.width * client.height);
                literal.UnlockBuffers();
            }
        }
    }
}

TEST(PictureAlpha, LinesOverTheBackgroundAreShownAndNoDepthsRefuse)
{
    AlphaScene a;
    a.scene.SetUpCanvas(Lighting {});
    ASSERT_TRUE(a.scene.CreateScenePalette());
    a.Add({ -1.5f, 0.0f, 0.0f }, 0.2f, 1);
    a.Add({ 1.5f, 0.0f, 0.0f }, 0.2f, 2);
    a.model.lines[0] = { 0, 1 };
    a.model.lineCount = 1;
    // Paint puts lines over the finished picture without rendering, so depths alone would make
    // this line transparent.
    a.scene.SetLineOn(true);
    ASSERT_EQ(a.scene.SetSize(200, 100, RGB(0, 0, 0), a.solid), SizeOutcome::Rendered);
    const Surface client = a.PaintedAndMarked(200, 100);
    // The line runs through the middle, between the two small spheres.
    int shownOnTheLine = 0;
    // At this size the spheres lie about 37 pixels either side of column 100 with a radius near 5,
    // so only the line can cross it.
    for (int sy = 0; sy < client.height; ++sy)
        shownOnTheLine += (client.Row(sy)[100] >> 24) == 255 ? 1 : 0;
    EXPECT_GE(shownOnTheLine, 1);
    EXPECT_EQ(client.Row(5)[100] >> 24, 0u) << "far from the line and the spheres";

    // With no depths left, spheres and background cannot be told apart, and marking has to report
    // failure.
    a.scene.Canvas().ReleaseDepths();
    Surface again = client;
    EXPECT_FALSE(MarkPictureBackground(a.scene, again));
}

} // namespace
