// Structure files, with PDB files of waters on a 3.1 angstrom grid (about the atom density of a
// protein), no CONECT records, so every atom is joined by distance:
//   - ReadPdbFile/N: ReadStructureFile of an N-atom file from the disk cache: recognition,
//     parsing with every record of each atom kept (the Structure is handed on), distance bonds
//     on the cell grid, the ball-model rule (N = 10000 and 100000). Its counters give the bytes
//     per atom of the structure (atoms, their columns and the name pool) and of the model;
//   - Frame10000: a 10000-atom structure at 1920 x 1080: clear and render (RenderScene);
//   - DragPreviewMove10000: one drag-preview mouse move of the viewer's window over it, at
//     1920 x 1080 (turn, transform, erase and draw the inverted lines, 6666 of them).
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "BenchViewer.h"
#include "import/StructureFileReader.h"
#include "model/ModelStorage.h"
#include "render/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

// An n-atom PDB file of waters in the temporary directory, made once per size.
std::string WatersFile(int atoms)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("orbitrax-bench-waters-" + std::to_string(atoms) + ".pdb");
    if (std::filesystem::exists(path))
        return path.string();
    // Written aside and renamed, so that a benchmark running at the same time never reads half.
    const std::filesystem::path part = path.string() + "." + std::to_string(::getpid());
    std::ofstream out(part);
    char line[96];
    const int side = 33;
    for (int i = 0; i < atoms; ++i) {
        const int water = i / 3;
        double x = 3.1 * (water % side), y = 3.1 * ((water / side) % side), z = 3.1 * (water / (side * side));
        const char* name = " O";
        if (i % 3 == 1) {
            x += 0.9572;
            name = " H1";
        } else if (i % 3 == 2) {
            x -= 0.2400;
            y += 0.9266;
            name = " H2";
        }
        std::snprintf(line, sizeof line,
            "HETATM%5d %-4s HOH W%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", (i + 1) % 100000, name,
            water % 10000, x, y, z, i % 3 == 0 ? " O" : " H");
        out << line;
    }
    out.close();
    std::filesystem::rename(part, path);
    return path.string();
}

void ReadPdbFile(benchmark::State& state)
{
    const std::string path = WatersFile(static_cast<int>(state.range(0)));
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    QuietHost host;
    Structure structure;
    for (auto _ : state) {
        if (ReadStructureFile(path.c_str(), model, host, nullptr, &structure) != 0)
            state.SkipWithError(host.message.c_str());
    }
    state.counters["lines"] = model.lineCount;
    const auto atoms = static_cast<double>(structure.atoms.Size());
    if (atoms > 0) {
        state.counters["structureBytesPerAtom"] = static_cast<double>(structure.AtomBytes()) / atoms;
        state.counters["modelBytesPerAtom"]
            = static_cast<double>(ModelStorageBytes(model.placeCount, model.lineCount)) / atoms;
    }
}
BENCHMARK(ReadPdbFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Frame10000(benchmark::State& state)
{
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    QuietHost host;
    if (ReadStructureFile(WatersFile(10000).c_str(), model, host) != 0) {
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
    for (auto _ : state)
        if (!scene->Redraw(solid))
            state.SkipWithError("not drawn whole");
}
BENCHMARK(Frame10000)->Unit(benchmark::kMillisecond);

void DragPreviewMove10000(benchmark::State& state)
{
    RunBenchViewer(BenchHost("bench_import"), WatersFile(10000), [&](TMoleculeWindow& window) {
        MoveWindow(window.HWindow, 0, 0, 1920, 1080, FALSE);
        HostDispatchAll();
        if (window.Model()->placeCount != 10000)
            state.SkipWithError("the structure was not read");
        DragPreviewLoop(state, window.HWindow);
    });
}
BENCHMARK(DragPreviewMove10000)->Unit(benchmark::kMicrosecond);

} // namespace
