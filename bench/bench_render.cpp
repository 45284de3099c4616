// The renderer's speed with a full model (256 atoms, the most a model holds):
// - RenderToolPng: orbitrax-render as a user runs it, process start to PNG written, 1024 x 768;
// - RenderScene: one frame (clear and every atom) into the picture, in process;
// - Paint: one repaint of the picture with the lines, into a client area of that size;
// - RasteriseMany: a large structure's worth of spheres, straight into a picture.
// The model is a 8 x 8 x 4 block of atoms in four colours, joined in a chain by the reader.
#include "imaging/ColourMode.h"
#include "imaging/SceneRasteriser.h"
#include "imaging/ThreadPool.h"
#include "imaging/TrueColourRasteriser.h"
#include "model/ModelFileReader.h"
#include "platform/win/Gdi.h"
#include "render/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string ModelFile = (std::filesystem::temp_directory_path() / "orbitrax-bench-256.MOL").string();
const std::string ImageFile = (std::filesystem::temp_directory_path() / "orbitrax-bench-256.png").string();
const char* const ModelPath = ModelFile.c_str();
const char* const ImagePath = ImageFile.c_str();

void WriteModel()
{
    static bool written = false;
    if (written)
        return;
    std::FILE* file = std::fopen(ModelPath, "w");
    if (file == nullptr)
        return;
    const char* const colours[] = { "RED", "GREEN", "YELLOW", "CYAN" };
    int place = 1;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x, ++place)
                std::fprintf(file, "ATOM %d %g %g %g 0.7 %s\n", place, x - 3.5, y - 3.5, (z - 1.5) * 1.2,
                    colours[(x + y + z) % 4]);
    std::fclose(file);
    written = true;
}

struct SilentHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

// A scene of the model at 1024 x 768 (or the size given) in Palette256 mode (or the mode given),
// turned so that atoms overlap.
struct BenchScene {
    explicit BenchScene(ColourMode mode = ColourMode::Palette256, int width = 1024, int height = 768)
    {
        WriteModel();
        document.SetModel(&model);
        scene->SetDocument(&document);
        scene->SetUpCanvas(Lighting {});
        scene->SetColourMode(mode);
        if (!scene->CreateScenePalette() || ReadModelFile(ModelPath, model, host) != 0)
            return;
        std::int16_t solid = 0;
        ready = scene->SetSize(width, height, RGB(0, 0, 0), solid) == SizeOutcome::Rendered;
        scene->SetSpin(40.0f, 25.0f);
        scene->TurnBySpin();
    }
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    SilentHost host;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    bool ready = false;
};

void RenderToolPng(benchmark::State& state)
{
    WriteModel();
    std::string tool = ORBITRAX_RENDER_TOOL;
    std::string model = ModelPath;
    std::string image = ImagePath;
    std::string sizeOption = "--size";
    std::string size = "1024x768";
    char* argv[] = { tool.data(), model.data(), image.data(), sizeOption.data(), size.data(), nullptr };
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        int status = -1;
        if (posix_spawn(&child, argv[0], &files, nullptr, argv, environ) != 0
            || waitpid(child, &status, 0) != child || status != 0) {
            state.SkipWithError("orbitrax-render failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    std::remove(ImagePath);
}
BENCHMARK(RenderToolPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void RenderScene(benchmark::State& state)
{
    BenchScene bench;
    if (!bench.ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state)
        if (!bench.scene->Redraw(0))
            state.SkipWithError("not drawn whole");
}
BENCHMARK(RenderScene)->Unit(benchmark::kMillisecond);

// RenderSceneIn/<mode>/<width>/<height>: one frame in mode 0 Palette256 or 2 TrueColour (the
// model's eight colours, shaded without quantisation), one thread.
void RenderSceneIn(benchmark::State& state)
{
    BenchScene bench(static_cast<ColourMode>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
    bench.scene->SetThreadCount(1);
    if (!bench.ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state)
        if (!bench.scene->Redraw(0))
            state.SkipWithError("not drawn whole");
}
BENCHMARK(RenderSceneIn)
    ->ArgNames({ "mode", "width", "height" })
    ->Args({ 0, 1024, 768 })
    ->Args({ 2, 1024, 768 })
    ->Args({ 0, 1920, 1080 })
    ->Args({ 2, 1920, 1080 })
    ->Args({ 0, 3840, 2160 })
    ->Args({ 2, 3840, 2160 })
    ->Unit(benchmark::kMillisecond);

// RenderSceneOn/<mode>/<width>/<height>/<threads>: the same on all the processors the program may use
// (threads 0), or on that many threads.
void RenderSceneOn(benchmark::State& state)
{
    BenchScene bench(static_cast<ColourMode>(state.range(0)), static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)));
    bench.scene->SetThreadCount(state.range(3) > 0 ? static_cast<int>(state.range(3)) : UsableProcessors());
    if (!bench.ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state)
        if (!bench.scene->Redraw(0))
            state.SkipWithError("not drawn whole");
}
BENCHMARK(RenderSceneOn)
    ->ArgNames({ "mode", "width", "height", "threads" })
    ->Args({ 0, 1920, 1080, 0 })
    ->Args({ 2, 1920, 1080, 0 })
    ->Args({ 0, 3840, 2160, 0 })
    ->Args({ 2, 3840, 2160, 0 })
    ->Args({ 0, 3840, 2160, 4 })
    ->Args({ 2, 3840, 2160, 4 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// RasteriseMany/<mode>/<colours>/<threads>: 100,000 random spheres of 2 to 9 pixels (a large
// structure's atoms) at 1920 x 1080, in mode 0 Palette256 or 2 TrueColour with that many distinct
// colours (true colour keeps a few colours' pixels at hand: element colours are few, a rainbow has
// one per atom), on all the processors the program may use (threads 0) or on that many threads.
void RasteriseMany(benchmark::State& state)
{
    const auto mode = static_cast<ColourMode>(state.range(0));
    const auto colours = static_cast<std::uint32_t>(state.range(1));
    constexpr int Width = 1920;
    constexpr int Height = 1080;
    Lighting lighting;
    SphereCanvas canvas;
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    canvas.SetLightDirection(lighting.lightX, lighting.lightY, lighting.lightZ);
    canvas.BuildShadeTables(
        lighting.ambient, lighting.reflect, lighting.specular, lighting.highlight, lighting.background);
    const ColourModeSetUp setUp
        = SetUpColourMode(canvas, mode, Width, Height, HPALETTE(), lighting.background);
    SceneRasteriser palette;
    TrueColourRasteriser trueColour;
    const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : UsableProcessors();
    palette.SetThreadCount(threads);
    trueColour.SetThreadCount(threads);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 100000; ++i) {
        const auto x = static_cast<std::int16_t>(next() % Width);
        const auto y = static_cast<std::int16_t>(next() % Height);
        const auto depth = static_cast<std::int16_t>(next() % 2000) - 1000;
        const auto radius = static_cast<std::int16_t>(2 + next() % 8);
        const std::uint32_t colour = next() % colours;
        palette.Spheres().push_back(
            { x, y, static_cast<std::int16_t>(depth), radius, static_cast<std::int16_t>(colour & 7) });
        trueColour.Spheres().push_back(
            { x, y, static_cast<std::int16_t>(depth), radius, (colour * 0x9E3779B1u) & 0xFFFFFF });
    }
    if (setUp.failures != 0) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        const bool drawn = mode == ColourMode::TrueColour
            ? trueColour.ClearAndDraw(canvas, lighting)
            : palette.ClearAndDraw(canvas, setUp.backgroundIndex);
        if (!drawn)
            state.SkipWithError("not drawn whole");
    }
    canvas.UnlockBuffers();
}
BENCHMARK(RasteriseMany)
    ->ArgNames({ "mode", "colours", "threads" })
    ->Args({ 0, 8, 1 })
    ->Args({ 2, 8, 1 })
    ->Args({ 2, 100000, 1 })
    ->Args({ 0, 8, 0 })
    ->Args({ 2, 8, 0 })
    ->Args({ 2, 100000, 0 })
    ->Args({ 0, 8, 4 })
    ->Args({ 2, 8, 4 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Paint(benchmark::State& state)
{
    BenchScene bench;
    Surface client;
    client.Resize(1024, 768, 0xFF000000u);
    const HDC dc = CreateSurfaceDC(&client, HWND());
    if (!bench.ready || !dc) {
        state.SkipWithError("no scene");
        return;
    }
    bench.scene->SetLineOn(true);
    for (auto _ : state)
        bench.scene->Paint(dc);
    DeleteSurfaceDC(dc);
}
BENCHMARK(Paint)->Unit(benchmark::kMillisecond);

} // namespace
