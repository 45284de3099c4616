// Structures of millions of atoms: XYZ files of waters on a 3.1 angstrom grid (about the atom
// density of a protein), joined by distance, written once to the temporary directory
// (orbitrax-bench-waters-N.xyz, N = 1000002 or 10000002):
//   - Read/N: ReadStructureFile from the disk cache (parse, distance bonds on all cores, the
//     ball-model rule); counters: bytes per atom of the structure and of the model;
//   - Frame/N: clear and render at 1920 x 1080 on every usable core (run under taskset for fewer);
//   - DragPreviewMove/N: one drag-preview mouse move of the viewer's window, 1920 x 1080;
//   - FirstPicture/N: orbitrax-render from process start to the written BMP, 1919 x 1079 client
//     area (a 1920 x 1080 picture);
//   - every benchmark's counter peakMiB: the process's peak resident size so far.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "BenchViewer.h"
#include "import/StructureFileReader.h"
#include "model/ModelStorage.h"
#include "render/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class QuietHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { }
    void ShowMessage(const char* text, const char*, std::uint16_t) override { message = text; }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
    std::string message;
};

double PeakMiB()
{
    rusage usage {};
    (void)getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// An n-atom XYZ file of waters, made once per size.
std::string WatersFile(std::int64_t atoms)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("orbitrax-bench-waters-" + std::to_string(atoms) + ".xyz");
    if (std::filesystem::exists(path))
        return path.string();
    // Written aside and renamed, so that a benchmark running at the same time never reads half.
    const std::string part = path.string() + "." + std::to_string(::getpid());
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (out == nullptr)
        return path.string();
    std::fprintf(out, "%lld\nwaters on a grid\n", static_cast<long long>(atoms));
    std::int64_t side = 1;
    while (side * side * side * 3 < atoms)
        ++side;
    for (std::int64_t i = 0; i < atoms; ++i) {
        const std::int64_t water = i / 3;
        double x = 3.1 * static_cast<double>(water % side);
        double y = 3.1 * static_cast<double>((water / side) % side);
        const double z = 3.1 * static_cast<double>(water / (side * side));
        const char* element = "O";
        if (i % 3 == 1) {
            x += 0.9572;
            element = "H";
        } else if (i % 3 == 2) {
            x -= 0.2400;
            y += 0.9266;
            element = "H";
        }
        std::fprintf(out, "%s %.3f %.3f %.3f\n", element, x, y, z);
    }
    std::fclose(out);
    std::filesystem::rename(part, path);
    return path.string();
}

void Read(benchmark::State& state)
{
    const std::string path = WatersFile(state.range(0));
    alignas(16) static unsigned char block[ModelBlockSize];
    for (auto _ : state) {
        MoleculeModel model(block);
        QuietHost host;
        Structure structure;
        if (ReadStructureFile(path.c_str(), model, host, nullptr, &structure) != 0) {
            state.SkipWithError(host.message.c_str());
            break;
        }
        const auto atoms = static_cast<double>(structure.atoms.Size());
        state.counters["lines"] = model.lineCount;
        state.counters["structureBytesPerAtom"] = static_cast<double>(structure.AtomBytes()) / atoms;
        state.counters["modelBytesPerAtom"]
            = static_cast<double>(ModelStorageBytes(model.placeCount, model.lineCount)) / atoms;
    }
    state.counters["peakMiB"] = PeakMiB();
}
BENCHMARK(Read)->Arg(1000002)->Arg(10000002)->Unit(benchmark::kMillisecond)->Iterations(3);

void Frame(benchmark::State& state)
{
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    QuietHost host;
    if (ReadStructureFile(WatersFile(state.range(0)).c_str(), model, host) != 0) {
        state.SkipWithError(host.message.c_str());
        return;
    }
    auto scene = std::make_unique<Scene>();
    Document document;
    document.SetModel(&model);
    scene->SetDocument(&document);
    scene->SetUpCanvas(Lighting {});
    if (!scene->CreateScenePalette())
        state.SkipWithError("no palette");
    std::int16_t solid = 0;
    if (scene->SetSize(1920, 1080, RGB(0, 0, 0), solid) != SizeOutcome::Rendered)
        state.SkipWithError("no picture");
    for (auto _ : state) {
        scene->SetSpin(3, 0);
        scene->TurnBySpin();
        if (!scene->Redraw(solid))
            state.SkipWithError("not drawn whole");
    }
    state.counters["peakMiB"] = PeakMiB();
}
BENCHMARK(Frame)->Arg(1000002)->Arg(10000002)->Unit(benchmark::kMillisecond)->UseRealTime();

void DragPreviewMove(benchmark::State& state)
{
    RunBenchViewer(BenchHost("bench_large"), WatersFile(state.range(0)), [&](TMoleculeWindow& window) {
        MoveWindow(window.HWindow, 0, 0, 1920, 1080, FALSE);
        HostDispatchAll();
        if (window.Model()->placeCount != state.range(0))
            state.SkipWithError("the structure was not read");
        DragPreviewLoop(state, window.HWindow);
    });
    state.counters["peakMiB"] = PeakMiB();
}
BENCHMARK(DragPreviewMove)->Arg(1000002)->Arg(10000002)->Unit(benchmark::kMicrosecond)->UseRealTime();

void FirstPicture(benchmark::State& state)
{
    const std::string path = WatersFile(state.range(0));
    const std::string picture = std::filesystem::temp_directory_path() / "orbitrax-bench-large.bmp";
    // Run without a shell: the temporary directory's name is the environment's.
    std::string program = ORBITRAX_RENDER_TOOL, size = "--size", area = "1919x1079";
    std::string model = path, output = picture;
    char* argv[] = { program.data(), size.data(), area.data(), model.data(), output.data(), nullptr };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("orbitrax-render failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(FirstPicture)
    ->Arg(1000002)
    ->Arg(10000002)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
