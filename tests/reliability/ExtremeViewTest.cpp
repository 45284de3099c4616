// The renderer at the edges of its views: the eye inside the molecule at the highest zoom level,
// client areas of one pixel or none, and a 7680 x 4320 window. Near the eye the screen values leave
// 16 bits; nothing may wrap into a wrong sphere or line, and the sanitizer build runs these too.
#include "render/Scene.h"

#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t Red = 1;
constexpr std::int16_t Blue = 4;

struct Block {
    alignas(float) unsigned char bytes[ModelBlockSize] = {};
};

class ExtremeView : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetFaults();
        model.Clear();
        scene = std::make_unique<Scene>();
        document.SetModel(&model);
        scene->SetDocument(&document);
        scene->SetLineOn(true);
        scene->SetUpCanvas(Lighting {});
        ASSERT_TRUE(scene->CreateScenePalette());
    }
    void TearDown() override { ResetFaults(); }

    void AddAtom(MoleculeModel& into, Vector3 position, float radius, std::int16_t colour)
    {
        const int i = into.placeCount++;
        into.positions[i] = position;
        into.radii[i] = radius;
        into.colours[i] = colour;
    }
    void AddLine(MoleculeModel& into, int first, int second)
    {
        into.lines[into.lineCount++]
            = AtomLine { static_cast<std::int16_t>(second), static_cast<std::int16_t>(first) };
    }
    void ZoomTo(int level)
    {
        while (scene->GetCamera().zoomLevel < level)
            ASSERT_TRUE(scene->Zoom(ZoomStep::In, solid));
    }
    Vector3 View(const MoleculeModel& of, int i) const
    {
        return Transform(of.positions[i], scene->GetCamera().viewMatrix);
    }
    bool AtOrBehindEye(const MoleculeModel& of, int i) const
    {
        return scene->GetCamera().DepthDivisor(View(of, i).z) <= 0;
    }
    // The client area as the window shows it after painting with a fresh render.
    Surface Painted()
    {
        EXPECT_TRUE(scene->Redraw(solid));
        Surface client;
        client.Resize(std::max<int>(1, scene->GetCamera().pictureWidth),
            std::max<int>(1, scene->GetCamera().pictureHeight), 0xFF123456u);
        const HDC dc = CreateSurfaceDC(&client, HWND());
        scene->Paint(dc);
        DeleteSurfaceDC(dc);
        return client;
    }
    std::vector<BYTE> Picture()
    {
        EXPECT_TRUE(scene->Redraw(solid));
        const BYTE* bits = scene->Canvas().Bits();
        std::vector<BYTE> picture(bits, bits + scene->Canvas().ImageBytes());
        scene->Canvas().UnlockBuffers();
        return picture;
    }

    Block block;
    Block otherBlock;
    MoleculeModel model { block.bytes };
    Document document;
    MoleculeModel other { otherBlock.bytes };
    std::unique_ptr<Scene> scene;
    std::int16_t solid = 0;
};

// A 5 x 5 x 5 lattice filling the 1.8 bound, and atoms out along both ends of each axis, where the
// eye sits at some zoom level from some side (2m / s model units from the centre: 4 at level 0,
// 1.33 at level 2, 0.8 at level 4) or beyond it; consecutive atoms are joined by lines.
void BuildCloud(ExtremeView& test, MoleculeModel& into)
{
    into.Clear();
    std::int16_t colour = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k)
                test.AddAtom(into,
                    { -1.6f + 0.8f * static_cast<float>(i), -1.6f + 0.8f * static_cast<float>(j),
                        -1.6f + 0.8f * static_cast<float>(k) },
                    0.25f, static_cast<std::int16_t>(colour++ % 8));
    const float reaches[] = { 0.3f, 0.6f, 0.79f, 0.8f, 0.81f, 1.0f, 1.33f, 1.34f, 1.6f, 2.0f, 4.5f };
    for (const float t : reaches) {
        for (const float sign : { 1.0f, -1.0f }) {
            test.AddAtom(into, { sign * t, 0.1f, 0.05f }, 0.2f, Red);
            test.AddAtom(into, { 0.05f, sign * t, 0.1f }, 0.2f, Blue);
            test.AddAtom(into, { 0.1f, 0.05f, sign * t }, 0.3f, 7);
        }
    }
    for (int i = 0; i + 1 < into.placeCount && into.lineCount < MaxLines; ++i)
        test.AddLine(into, i, i + 1);
    for (int i = 125; i < into.placeCount && into.lineCount < MaxLines; ++i)
        test.AddLine(into, 62, i); // the lattice's centre to every axis atom
}

// The same molecule without the atoms at or behind the eye and without their lines.
int CopyWithoutAtomsBehindEye(const ExtremeView& test, const MoleculeModel& from, MoleculeModel& into)
{
    std::memcpy(static_cast<void*>(into.positions), from.positions, ModelBlockSize);
    into.placeCount = from.placeCount;
    into.lineCount = 0;
    int removed = 0;
    for (int i = 0; i < from.placeCount; ++i) {
        if (test.AtOrBehindEye(from, i)) {
            into.colours[i] = EmptyPlace;
            ++removed;
        }
    }
    for (int j = 0; j < from.lineCount; ++j) {
        if (into.HasAtom(from.lines[j].first) && into.HasAtom(from.lines[j].second))
            into.lines[into.lineCount++] = from.lines[j];
    }
    return removed;
}

struct ViewCase {
    const char* name;
    int clientWidth;
    int clientHeight;
    ColourMode mode;
    std::vector<int> levels;
    std::vector<ViewSide> sides = { ViewSide::Front, ViewSide::Right, ViewSide::Top };
};

class ExtremeViewTable : public ExtremeView, public ::testing::WithParamInterface<ViewCase> { };

// At every level and from each side: atoms at or behind the eye leave no trace (the picture with
// them equals the picture without them), and every line drawn twice with R2_NOT, as the rotation
// preview does, gives back the painted pixels exactly.
TEST_P(ExtremeViewTable, AtomsAtOrBehindTheEyeLeaveNoTraceAndLinesEraseExactly)
{
    const ViewCase& c = GetParam();
    BuildCloud(*this, model);
    scene->SetColourMode(c.mode);
    // Straight to the first level: each zoom step would render the whole picture once more.
    scene->SetZoomStep(static_cast<std::int16_t>(c.levels.empty() ? 0 : c.levels.front()));
    const SizeOutcome outcome = scene->SetSize(c.clientWidth, c.clientHeight, RGB(0, 0, 0), solid);
    const bool hasArea = c.clientWidth > 0 && c.clientHeight > 0;
    ASSERT_EQ(outcome, hasArea ? SizeOutcome::Rendered : outcome);
    ASSERT_NE(outcome, SizeOutcome::OutOfMemory);
    if (outcome == SizeOutcome::NoArea) {
        EXPECT_FALSE(scene->Zoom(ZoomStep::In, solid));
        const Surface client = Painted(); // no picture: the red screen, and no crash
        EXPECT_GE(client.pixels.size(), 1u);
        return;
    }

    int removedAtTopLevel = 0;
    for (const int level : c.levels) {
        ZoomTo(level);
        for (const ViewSide side : c.sides) {
            SCOPED_TRACE(std::string("level ") + std::to_string(level) + ", side "
                + std::to_string(static_cast<int>(side)));
            scene->SetViewSide(side);
            const int removed = CopyWithoutAtomsBehindEye(*this, model, other);
            if (level == 4)
                removedAtTopLevel += removed;

            document.SetModel(&other);
            const Surface expected = Painted();
            document.SetModel(&model);
            Surface client = Painted();
            ASSERT_EQ(client.pixels, expected.pixels);

            const std::vector<std::uint32_t> painted = client.pixels;
            const HDC dc = CreateSurfaceDC(&client, HWND());
            SetROP2(dc, R2_NOT);
            for (int pass = 0; pass < 2; ++pass) {
                for (int j = 0; j < model.lineCount; ++j)
                    scene->DrawAtomLine(
                        dc, View(model, model.lines[j].first), View(model, model.lines[j].second));
            }
            DeleteSurfaceDC(dc);
            ASSERT_EQ(client.pixels, painted);
        }
    }
    if (std::find(c.levels.begin(), c.levels.end(), 4) != c.levels.end()) {
        EXPECT_GT(removedAtTopLevel, 0) << "the eye should be inside the cloud at level 4";
    }
}

const ViewCase ViewCases[] = {
    { "client_1x1", 1, 1, ColourMode::Palette256, { 0, 1, 2, 3, 4 } },
    { "client_2x1", 2, 1, ColourMode::Palette256, { 0, 1, 2, 3, 4 } },
    { "client_1x2_dither", 1, 2, ColourMode::Dither, { 0, 1, 2, 3, 4 } },
    { "client_0x300", 0, 300, ColourMode::Palette256, {} },
    { "client_400x0", 400, 0, ColourMode::Palette256, {} },
    { "client_0x0_dither", 0, 0, ColourMode::Dither, {} },
    { "client_400x300", 400, 300, ColourMode::Palette256, { 0, 1, 2, 3, 4 } },
    { "client_400x300_dither", 400, 300, ColourMode::Dither, { 2, 4 } },
    // The largest picture costs seconds under the sanitizers: one view, the eye inside the cloud.
    { "client_7680x4320", 7680, 4320, ColourMode::Palette256, { 4 }, { ViewSide::Right } },
};

INSTANTIATE_TEST_SUITE_P(Sizes, ExtremeViewTable, ::testing::ValuesIn(ViewCases),
    [](const ::testing::TestParamInfo<ViewCase>& row) { return std::string(row.param.name); });

// An atom one pixel in front of the eye whose radius still fits 16 bits, with a far atom behind
// it: the near sphere's depths (centre depth plus height, up to about 2m + 32767) must saturate,
// not wrap below the far sphere's, so the near sphere hides the far one everywhere.
TEST_F(ExtremeView, SphereAtTheEyeHidesWhatIsBehindIt)
{
    struct Row {
        int clientWidth;
        int clientHeight;
        int level;
    };
    for (const Row row : { Row { 400, 300, 2 }, Row { 400, 300, 4 }, Row { 7680, 4320, 4 } }) {
        SCOPED_TRACE(std::to_string(row.clientWidth) + "x" + std::to_string(row.clientHeight) + " level "
            + std::to_string(row.level));
        scene->SetZoomStep(0);
        scene->SetViewSide(ViewSide::Front);
        model.Clear();
        ASSERT_EQ(
            scene->SetSize(row.clientWidth, row.clientHeight, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
        ZoomTo(row.level);
        const Camera& camera = scene->GetCamera();
        const float s = static_cast<float>(camera.viewScale);
        const float eye = 2.0f * static_cast<float>(camera.viewSize);
        // View depth 2m - 1.5 gives d = 1; the radius then projects to s * r * m pixels.
        const float nearZ = (eye - 1.5f) / s;
        const float radius = 32600.0f / (s * static_cast<float>(camera.viewSize));
        AddAtom(model, { 0.0f, 0.0f, nearZ }, radius, Blue);
        ASSERT_EQ(camera.DepthDivisor(View(model, 0).z), 1);
        const std::int64_t projected = camera.ProjectedRadius(radius, View(model, 0).z);
        ASSERT_GT(projected, 32767 - 2 * camera.viewSize);
        ASSERT_LE(projected, 32767);

        const std::vector<BYTE> nearAlone = Picture();
        ASSERT_TRUE(std::any_of(nearAlone.begin(), nearAlone.end(), [&](BYTE b) { return b != solid; }));
        AddAtom(model, { 0.0f, 0.0f, 0.0f }, 0.5f, Red);
        EXPECT_TRUE(Picture() == nearAlone);
    }
}

} // namespace
