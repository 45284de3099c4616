// Sphere rasterising, the scene rasteriser against DrawSphere atom after atom and the literal walk,
// in one run. Scenes, seen at zoom level 0 with the default lighting:
//   cluster256  bench/data/cluster256.MOL, 256 atoms so dense that about 12 spheres cover each
//               visible pixel;
//   water       examples/water.MOL, three atoms with their van der Waals radii;
//   filling     one sphere whose disc covers the whole picture;
//   zoomed      the one atom `ATOM 1 0.6 0.0 0.7 0.878 RED` zoomed in four times and turned by
//               twenty drags of (5, 1): a sphere of a radius past the circle cache that fills the
//               picture, each of its slices too large for the cache as well.
// BM_Frame/<scene>/<width>/<height>/<mode>/<threads>/<lanes> times SceneRasteriser::ClearAndDraw
// (the viewer's Clear and RenderScene) + UnlockBuffers (mode 0 Palette256, 8 bits; 1 Dither, 4 bits;
// threads 0: as the viewer chooses; lanes: the widest set allowed, 0 SSE2, 1 AVX2, 2 AVX-512, for
// the figures of processors without the wider ones, or 3 the portable lanes, those of processors
// other than x86; the label names the lanes measured, and the set asked for where this processor
// lacks it). After the timed loop the same frame is drawn the
// way it was before the scene rasteriser (a whole Clear, then DrawSphere per atom in place order)
// and, for cluster256 up to 1920 x 1080, by the literal walk; the counters give both in
// milliseconds and `ratio`, the scene rasteriser's time over DrawSphere's. The projection is done
// once, outside the timing.
//   BM_BuildShadeTables   the lighting of the default settings into the shade and colour tables.
//   BM_HugeSphere         R = 30000 in a 401 x 301 picture, its disc barely inside the left edge.
// Figures come from a Release build: taskset -c 3 <build>/bench/bench_imaging (one core), or
// without taskset for the threaded cases.
#include "bench/QuietReaderHost.h"
#include "geometry/Camera.h"
#include "geometry/Numeric.h"
#include "imaging/ColourMode.h"
#include "imaging/SceneRasteriser.h"
#include "model/ModelFileReader.h"
#include "tests/imaging/LiteralCanvas.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

enum SceneKind { Cluster256 = 0, Water = 1, Filling = 2, Zoomed = 3 };

struct Atom {
    Vector3 position;
    float radius;
    std::int16_t colour;
};

std::vector<Atom> SceneAtoms(SceneKind kind, bool& ok)
{
    ok = true;
    if (kind == Filling)
        return {};
    if (kind == Zoomed)
        return { { Vector3 { 0.6f, 0.0f, 0.7f }, 0.878f, 1 } };
    alignas(16) static std::array<unsigned char, ModelBlockSize> block;
    MoleculeModel model(block.data());
    QuietReaderHost host;
    const std::string path = std::string(ORBITRAX_SOURCE_DIR)
        + (kind == Water ? "/examples/water.MOL" : "/bench/data/cluster256.MOL");
    ok = ReadModelFile(path.c_str(), model, host) == 0 && host.messages == 0
        && model.placeCount == (kind == Water ? 3 : 256);
    std::vector<Atom> atoms;
    for (int i = 0; ok && i < model.placeCount; ++i)
        if (model.colours[i] != EmptyPlace)
            atoms.push_back({ model.positions[i], model.radii[i], model.colours[i] });
    return atoms;
}

// The spheres RenderScene would draw for the scene in a picture of width x height.
std::vector<SceneSphere> SceneSpheres(SceneKind kind, int width, int height, bool& ok)
{
    std::vector<SceneSphere> spheres;
    if (kind == Filling) {
        ok = true;
        const int radius
            = static_cast<int>(std::sqrt(double(width) * width + double(height) * height) / 2) + 1;
        spheres.push_back({ static_cast<std::int16_t>(width / 2), static_cast<std::int16_t>(height / 2), 0,
            static_cast<std::int16_t>(std::min(radius, 32767)), 3 });
        return spheres;
    }
    Camera camera;
    camera.SetPictureSize(width - 1, height - 1);
    if (kind == Zoomed) {
        for (int step = 0; step < 4; ++step)
            (void)camera.ZoomIn();
        // As the viewer turns by a drag of (5, 1), twenty times.
        const Matrix4 aboutX = Matrix4::RotationX(1.0f * camera.radiansPerPixel);
        const Matrix4 aboutY = Matrix4::RotationY(5.0f * camera.radiansPerPixel);
        for (int turn = 0; turn < 20; ++turn)
            camera.SetRotation(Product(Product(camera.rotation, aboutX), aboutY));
    }
    for (const Atom& atom : SceneAtoms(kind, ok)) {
        const ProjectedPoint image = camera.ProjectPoint(Transform(atom.position, camera.viewMatrix));
        if (!image.inFront)
            continue;
        const std::int64_t row = camera.pictureHeight - image.y;
        const std::int64_t radius = camera.ProjectedRadius(atom.radius, image.z);
        if (!FitsInt16(image.x) || !FitsInt16(row) || !FitsInt16(radius))
            continue;
        spheres.push_back({ static_cast<std::int16_t>(image.x), static_cast<std::int16_t>(row),
            SaturateToInt16(TruncToInt64(static_cast<double>(image.z))), static_cast<std::int16_t>(radius),
            atom.colour });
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

// Which lanes a frame was measured with: those asked for, or the narrower ones this processor
// falls back to, said as such.
std::string LanesMeasured(const SceneRasteriser& rasteriser, SceneRasteriser::LaneSet asked)
{
    std::string text = std::string(SceneRasteriser::LaneSetName(rasteriser.Lanes())) + " lanes";
    if (rasteriser.Lanes() != asked)
        text += std::string(" (no ") + SceneRasteriser::LaneSetName(asked) + " here)";
    return text;
}

// The lanes this processor has, in the run's context lines.
const bool lanesNoted = [] {
    std::string lanes;
    for (const auto set : { SceneRasteriser::LaneSet::Sse2, SceneRasteriser::LaneSet::Avx2,
             SceneRasteriser::LaneSet::Avx512, SceneRasteriser::LaneSet::Portable }) {
        lanes += lanes.empty() ? "" : ", ";
        lanes += std::string(SceneRasteriser::ProcessorHas(set) ? "" : "no ")
            + SceneRasteriser::LaneSetName(set);
    }
    benchmark::AddCustomContext("lanes", lanes);
    return true;
}();

// Milliseconds per frame of draw(), the best of a few rounds.
template <class Draw> double MillisecondsPerFrame(Draw&& draw, int frames)
{
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            draw();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / frames);
    }
    return best;
}

void BM_Frame(benchmark::State& state)
{
    const auto kind = static_cast<SceneKind>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const ColourMode mode = state.range(3) == 0 ? ColourMode::Palette256 : ColourMode::Dither;
    const int threads = static_cast<int>(state.range(4));
    const auto lanes = static_cast<SceneRasteriser::LaneSet>(state.range(5));
    bool ok = false;
    const std::vector<SceneSphere> spheres = SceneSpheres(kind, width, height, ok);
    std::int32_t background = 0;
    std::unique_ptr<LiteralCanvas> canvas = MainCanvas(width, height, mode, background);
    if (!ok || !canvas) {
        state.SkipWithError("the benchmark scene or its picture could not be made");
        return;
    }
    SceneRasteriser rasteriser;
    rasteriser.SetThreadCount(threads);
    rasteriser.SetWidestLanes(lanes);
    auto sceneFrame = [&] {
        rasteriser.Spheres() = spheres;
        if (!rasteriser.ClearAndDraw(*canvas, background))
            state.SkipWithError("not drawn whole");
        canvas->UnlockBuffers();
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        sceneFrame();
    const double sceneMs = MillisecondsPerFrame(sceneFrame, 5);

    // Before: every pixel cleared, every sphere drawn whole in place order.
    auto drawSphereFrame = [&] {
        (void)canvas->DepthBuffer::Fill(-32768);
        (void)canvas->DibBitmap::Clear(static_cast<DWORD>(background));
        for (const SceneSphere& s : spheres)
            canvas->DrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
        canvas->UnlockBuffers();
        benchmark::ClobberMemory();
    };
    const double drawSphereMs = MillisecondsPerFrame(drawSphereFrame, 3);
    state.counters["scene_ms"] = sceneMs;
    state.counters["drawsphere_ms"] = drawSphereMs;
    state.counters["ratio"] = sceneMs / drawSphereMs;
    if (kind == Cluster256 && static_cast<long long>(width) * height <= 1920LL * 1080LL) {
        auto literalFrame = [&] {
            (void)canvas->DepthBuffer::Fill(-32768);
            (void)canvas->DibBitmap::Clear(static_cast<DWORD>(background));
            for (const SceneSphere& s : spheres)
                canvas->LiteralDrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
            canvas->UnlockBuffers();
        };
        state.counters["literal_ms"] = MillisecondsPerFrame(literalFrame, 1);
    }
    // The record of what was drawn is stale after the whole clears above: start from Resize.
    canvas.reset();
    const char* const names[] = { "cluster256", "water", "filling", "zoomed" };
    state.SetLabel(std::string(names[kind]) + (mode == ColourMode::Dither ? ", Dither" : ", Palette256")
        + ", " + std::to_string(spheres.size()) + " spheres"
        + (kind == Zoomed && !spheres.empty() ? ", radius " + std::to_string(spheres.front().radius)
                                              : std::string())
        + ", " + LanesMeasured(rasteriser, lanes));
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
    ->ArgNames({ "scene", "width", "height", "mode", "threads", "lanes" })
    ->ArgsProduct({ { Cluster256 }, { 1024 }, { 768 }, { 0, 1 }, { 1 }, { 2 } })
    ->ArgsProduct({ { Cluster256 }, { 1920 }, { 1080 }, { 0, 1 }, { 1 }, { 2, 1, 0, 3 } })
    ->ArgsProduct({ { Cluster256 }, { 3840 }, { 2160 }, { 0, 1 }, { 1, 0 }, { 2 } })
    ->ArgsProduct({ { Cluster256 }, { 7680 }, { 4320 }, { 0 }, { 1, 0 }, { 2 } })
    ->ArgsProduct({ { Water }, { 7680 }, { 4320 }, { 0, 1 }, { 1, 0 }, { 2, 1, 0 } })
    ->ArgsProduct({ { Filling }, { 1920 }, { 1080 }, { 0, 1 }, { 1 }, { 2, 0 } })
    ->ArgsProduct({ { Zoomed }, { 1920 }, { 1080 }, { 0, 1 }, { 1 }, { 2, 0 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShadeTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HugeSphere)->ArgName("literal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
