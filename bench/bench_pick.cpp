// Picking and the overlay at 1920 x 1080:
// - PickAtom: Scene::AtomAt on a 100,000-atom structure (a box of waters, read from PDB text),
//   at pixels across the picture;
// - PaintPlain and PaintLabels: one repaint of a 500-atom structure without and with an element
//   label on every atom, so that the difference is what the labels cost;
// - DocumentSelect: Document::Select over a box of 1,000,000 atoms, the table of its columns made
//   from the structure each time, as the window's Edit|Select does.
#include "model/ModelReaderHost.h"
#include "platform/win/Gdi.h"
#include "render/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct SilentHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

// atoms oxygens and hydrogens of waters on a grid of 3.1 angstrom, in PDB records.
std::string WaterBox(int atoms)
{
    std::string text;
    const int waters = atoms / 3;
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(waters))));
    char line[96];
    for (int i = 0; i < atoms; ++i) {
        const int w = i / 3;
        const double x = (w % side) * 3.1;
        const double y = (w / side % side) * 3.1;
        const double z = (w / side / side) * 3.1;
        const int k = i % 3;
        std::snprintf(line, sizeof line,
            "HETATM%5d %-4s HOH W%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", (i + 1) % 100000,
            k == 0       ? "O"
                : k == 1 ? "H1"
                         : "H2",
            w % 10000, x + (k == 1 ? 0.96 : 0.0), y + (k == 2 ? 0.96 : 0.0), z, k == 0 ? " O" : " H");
        text += line;
    }
    return text;
}

struct BenchScene {
    explicit BenchScene(int atoms)
    {
        document.SetModel(&model);
        scene->SetDocument(&document);
        scene->SetUpCanvas(Lighting {});
        if (!scene->CreateScenePalette() || document.OpenText(WaterBox(atoms), "box.pdb", host) != 0)
            return;
        std::int16_t solid = 0;
        ready = scene->SetSize(1920, 1080, RGB(0, 0, 0), solid) == SizeOutcome::Rendered;
        scene->SetSpin(40.0f, 25.0f);
        scene->TurnBySpin();
        ready = ready && scene->Redraw(solid);
    }
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    SilentHost host;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    bool ready = false;
};

void PickAtom(benchmark::State& state)
{
    BenchScene bench(100000);
    if (!bench.ready) {
        state.SkipWithError("no scene");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        // Pixels spread over the picture, over atoms and background alike.
        const int x = (k * 7919) % 1921;
        const int y = (k * 104729) % 1081;
        ++k;
        benchmark::DoNotOptimize(bench.scene->AtomAt(x, y));
    }
}
BENCHMARK(PickAtom)->Unit(benchmark::kMicrosecond);

void Paint(benchmark::State& state, LabelKind labels)
{
    BenchScene bench(500);
    Surface client;
    client.Resize(1920, 1080, 0xFF000000u);
    const HDC dc = CreateSurfaceDC(&client, HWND());
    if (!bench.ready || !dc) {
        state.SkipWithError("no scene");
        return;
    }
    bench.document.SetLabels(labels);
    for (auto _ : state)
        bench.scene->Paint(dc);
    DeleteSurfaceDC(dc);
}
BENCHMARK_CAPTURE(Paint, Plain, LabelKind::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Paint, Labels, LabelKind::Element)->Unit(benchmark::kMillisecond);

void DocumentSelect(benchmark::State& state, const char* expression)
{
    static BenchScene* bench = nullptr;
    if (bench == nullptr)
        bench = new BenchScene(1000000); // kept for the other expressions
    if (!bench->ready) {
        state.SkipWithError("no scene");
        return;
    }
    for (auto _ : state) {
        SelectionError error;
        if (!bench->document.Select(expression, error))
            state.SkipWithError("not parsed");
    }
    state.counters["selected"] = static_cast<double>(bench->document.SelectedCount());
}
BENCHMARK_CAPTURE(DocumentSelect, Name, "name H1,H2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DocumentSelect, WithinDense, "within 5.0 of name O")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DocumentSelect, WithinSparse, "within 5.0 of serial 1-300")->Unit(benchmark::kMillisecond);

} // namespace
