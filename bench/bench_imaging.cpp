// Sphere rasterising: one frame of bench/data/cluster256.MOL, 256 atoms so dense that about 12
// spheres cover each visible pixel, seen at zoom level 0 with the default lighting.
//   BM_Frame/<rasteriser>/<width>/<height>/<mode>   Clear, a DrawSphere per atom, UnlockBuffers.
//       rasteriser 0 is the production DrawSphere, 1 the literal walk kept in tests/imaging (every
//       ShadePixel with its three divisions, every PlotPixel). Mode 0 is Palette256 (8 bits,
//       indices), 1 Dither (4 bits, dithered). The projection is done once, outside the timing.
//   BM_BuildShadeTables   the lighting of the default settings into the shade and colour tables.
//   BM_HugeSphere         R = 30000 in a 401 x 301 picture, its disc barely inside the left edge.
// Figures come from a Release build on one core: taskset -c 3 <build>/bench/bench_imaging
#include "bench/QuietReaderHost.h"
#include "geometry/Camera.h"
#include "geometry/Numeric.h"
#include "imaging/ColourMode.h"
#include "model/ModelFileReader.h"
#include "tests/imaging/LiteralCanvas.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sphere {
    std::int16_t x, y, depth, radius, colour;
};

// The spheres RenderScene would draw for the scene in a picture of width x height.
std::vector<Sphere> SceneSpheres(int width, int height, bool& ok)
{
    alignas(16) static std::array<unsigned char, ModelBlockSize> block;
    MoleculeModel model(block.data());
    QuietReaderHost host;
    const std::string path = std::string(ORBITRAX_SOURCE_DIR) + "/bench/data/cluster256.MOL";
    ok = ReadModelFile(path.c_str(), model, host) == 0 && host.messages == 0 && model.placeCount == 256;
    Camera camera;
    camera.SetPictureSize(width - 1, height - 1);
    std::vector<Sphere> spheres;
    for (int i = 0; i < model.placeCount; ++i) {
        if (model.colours[i] == EmptyPlace)
            continue;
        const ProjectedPoint image = camera.ProjectPoint(Transform(model.positions[i], camera.viewMatrix));
        if (!image.inFront)
            continue;
        const std::int64_t row = camera.pictureHeight - image.y;
        const std::int64_t depth = TruncToInt64(static_cast<double>(image.z));
        const std::int64_t radius = camera.ProjectedRadius(model.radii[i], image.z);
        if (!FitsInt16(image.x) || !FitsInt16(row) || !FitsInt16(depth) || !FitsInt16(radius))
            continue;
        spheres.push_back({ static_cast<std::int16_t>(image.x), static_cast<std::int16_t>(row),
            static_cast<std::int16_t>(depth), static_cast<std::int16_t>(radius), model.colours[i] });
    }
    return spheres;
}

// A canvas set up as the main window sets it up: default lighting, black background.
std::unique_ptr<LiteralCanvas> MainCanvas(int width, int height, ColourMode mode, std::int32_t& background)
{
    auto canvas = std::make_unique<LiteralCanvas>();
    canvas->DepthBuffer::Enabled(1);
    canvas->DibBitmap::Enabled(1);
    canvas->SetLightDirection(1, 1, 1);
    canvas->BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    const ColourModeSetUp setUp = SetUpColourMode(*canvas, mode, static_cast<std::int16_t>(width),
        static_cast<std::int16_t>(height), HPALETTE(), RGB(0, 0, 0));
    background = setUp.backgroundIndex;
    if (setUp.failures != 0)
        canvas.reset();
    return canvas;
}

void BM_Frame(benchmark::State& state)
{
    const bool literal = state.range(0) == 1;
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const ColourMode mode = state.range(3) == 0 ? ColourMode::Palette256 : ColourMode::Dither;
    bool ok = false;
    const std::vector<Sphere> spheres = SceneSpheres(width, height, ok);
    std::int32_t background = 0;
    const std::unique_ptr<LiteralCanvas> canvas = MainCanvas(width, height, mode, background);
    if (!ok || !canvas) {
        state.SkipWithError("the benchmark scene or its picture could not be made");
        return;
    }
    for (auto _ : state) {
        canvas->Clear(background);
        for (const Sphere& s : spheres) {
            if (literal)
                canvas->LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
            else
                canvas->DrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
        }
        canvas->UnlockBuffers();
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(literal ? "literal" : "fast")
        + (mode == ColourMode::Dither ? ", Dither" : ", Palette256") + ", " + std::to_string(spheres.size())
        + " spheres");
}

void BM_BuildShadeTables(benchmark::State& state)
{
    SphereShader shader;
    for (auto _ : state) {
        shader.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
        benchmark::DoNotOptimize(shader.ShadeIndex(1, 127));
    }
}

void BM_HugeSphere(benchmark::State& state)
{
    const bool literal = state.range(0) == 1;
    std::int32_t background = 0;
    const std::unique_ptr<LiteralCanvas> canvas = MainCanvas(401, 301, ColourMode::Palette256, background);
    if (!canvas) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        canvas->Clear(background);
        // The disc reaches 40 columns into the picture.
        if (literal)
            canvas->LiteralDrawSphere(-29960, 150, 0, 30000, 1);
        else
            canvas->DrawSphere(-29960, 150, 0, 30000, 1);
        canvas->UnlockBuffers();
        benchmark::ClobberMemory();
    }
    state.SetLabel(literal ? "literal" : "fast");
}

} // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({ "literal", "width", "height", "mode" })
    ->ArgsProduct({ { 0, 1 }, { 1024 }, { 768 }, { 0, 1 } })
    ->ArgsProduct({ { 0, 1 }, { 1920 }, { 1080 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShadeTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HugeSphere)->ArgName("literal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
