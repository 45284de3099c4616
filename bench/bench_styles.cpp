// The styles' frames at 1920 x 1080 in Palette256, the viewer's Redraw (clear, spheres, cylinders):
// - Cluster256/<style>/1: bench/data/cluster256.MOL (256 atoms, 256 distance bonds) on one thread,
//   Spacefill against Ball and Stick and Sticks;
// - Atoms100k/<style>/0: a 100,000-atom structure (an XYZ grid of 1.5 angstrom, bonded by
//   distance when it is read) on every core the renderer uses; Atoms100k/<style>/1 on one thread.
// Figures from a Release build: <build>/bench/bench_styles.
#include "document/Document.h"
#include "render/Scene.h"
#include "render/ViewerStart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

struct SilentHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

// 100,000 atoms on a 50 x 50 x 40 grid of 1.5 angstrom, carbon, nitrogen and oxygen in turn.
class LargeStructure {
public:
    ~LargeStructure()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
    const std::string& Path()
    {
        if (!path.empty())
            return path;
        path = (std::filesystem::temp_directory_path()
            / ("orbitrax-bench-styles-" + std::to_string(::getpid()) + ".xyz"))
                   .string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            return path;
        constexpr int Atoms = 100000;
        std::fprintf(out, "%d\nbench grid\n", Atoms);
        const char* const elements[] = { "C", "N", "O" };
        for (int i = 0; i < Atoms; ++i)
            std::fprintf(out, "%s %.3f %.3f %.3f\n", elements[i % 3], 1.5 * (i % 50), 1.5 * ((i / 50) % 50),
                1.5 * (i / 2500));
        std::fclose(out);
        return path;
    }

private:
    std::string path;
};

LargeStructure large;

void Frame(benchmark::State& state, const std::string& path)
{
    alignas(float) static unsigned char block[ModelBlockSize] = {};
    MoleculeModel model(block);
    Document document;
    document.SetModel(&model);
    SilentHost host;
    const auto scene = std::make_unique<Scene>();
    scene->SetThreadCount(static_cast<int>(state.range(1)));
    std::int16_t solid = 0;
    if (!StartPicture(*scene, ColourMode::Palette256, Lighting {})
        || OpenStartModel(*scene, document, path.c_str(), host) != 0
        || scene->SetSize(1920, 1080, RGB(0, 0, 0), solid) != SizeOutcome::Rendered) {
        state.SkipWithError("no scene");
        return;
    }
    scene->SetSpin(40.0f, 25.0f);
    scene->TurnBySpin();
    scene->SetStyle(static_cast<DrawStyle>(state.range(0)));
    state.SetLabel(DrawStyleWord(scene->Style()));
    for (auto _ : state)
        if (!scene->Redraw(solid))
            state.SkipWithError("not drawn whole");
}

void Cluster256(benchmark::State& state)
{
    Frame(state, std::string(ORBITRAX_SOURCE_DIR) + "/bench/data/cluster256.MOL");
}
BENCHMARK(Cluster256)->Args({ 0, 1 })->Args({ 1, 1 })->Args({ 2, 1 })->Unit(benchmark::kMillisecond);

void Atoms100k(benchmark::State& state) { Frame(state, large.Path()); }
BENCHMARK(Atoms100k)->Args({ 0, 0 })->Args({ 1, 0 })->Unit(benchmark::kMillisecond)->UseRealTime();
// The same frames on one thread: the work itself, which a loaded machine does not hide.
BENCHMARK(Atoms100k)->Args({ 0, 1 })->Args({ 1, 1 })->Unit(benchmark::kMillisecond);

} // namespace
