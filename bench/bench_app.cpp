// The viewer's main window on the offscreen Qt host with bench/data/cluster256.MOL (256 atoms,
// 256 lines):
//   - StartUpToFirstPicture: from making the application object (settings read, window created,
//     menus, palette, model read) until the first WM_PAINT has put the picture on the window's
//     surface, in a 640 x 480 client area; the shut-down after it is not counted;
//   - DragPreviewMove: one mouse move of a drag (turn, transform, erase and draw the inverted
//     preview of 256 lines) on a 1920 x 1080 window;
//   - AnimationTick: one timer tick (turn, clear, render, copy to the screen) at 1920 x 1080;
//   - PeakMemory: ticks at 7680 x 4320 (or 640 x 480), Qt's paint of the window's backing store,
//     and the process's peak resident size (bench/viewer_peak.sh measures the viewer on an X server).
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "BenchViewer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

const std::string ModelPath = std::string(ORBITRAX_SOURCE_DIR) + "/bench/data/cluster256.MOL";

// Runs the viewer on the benchmark model; see RunBenchViewer.
void RunViewer(const std::function<void(TMoleculeWindow&)>& person)
{
    RunBenchViewer(BenchHost("bench_app"), ModelPath, person);
}

void StartUpToFirstPicture(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point painted;
        // The loop's action runs after the queued size, erase and paint messages were handled.
        RunViewer([&](TMoleculeWindow& window) {
            painted = std::chrono::steady_clock::now();
            if (GetUpdateRect(window.HWindow, nullptr) || window.GetScene().RenderCount() != 1)
                state.SkipWithError("the first picture was not painted");
        });
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }
}
BENCHMARK(StartUpToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

void Resize(TMoleculeWindow& window, int width, int height)
{
    MoveWindow(window.HWindow, 0, 0, width, height, FALSE);
    HostDispatchAll();
}

void DragPreviewMove(benchmark::State& state)
{
    RunViewer([&](TMoleculeWindow& window) {
        Resize(window, 1920, 1080);
        DragPreviewLoop(state, window.HWindow);
    });
}
BENCHMARK(DragPreviewMove)->Unit(benchmark::kMicrosecond);

void AnimationTick(benchmark::State& state)
{
    RunViewer([&](TMoleculeWindow& window) {
        Resize(window, 1920, 1080);
        const HWND hwnd = window.HWindow;
        SendMessage(hwnd, WM_COMMAND, MenuCommand::Animate, 0);
        for (auto _ : state)
            SendMessage(hwnd, WM_TIMER, AnimationTimerId, 0);
        SendMessage(hwnd, WM_COMMAND, MenuCommand::Stop, 0);
    });
}
BENCHMARK(AnimationTick)->Unit(benchmark::kMillisecond);

// The viewer's memory at a client size: animation ticks, then the process's peak resident size in
// MiB (`peak_MiB`, which covers everything the process did before as well: run one size alone, e.g.
// --benchmark_filter=PeakMemory/7680).
void PeakMemory(benchmark::State& state)
{
    RunViewer([&](TMoleculeWindow& window) {
        Resize(window, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        const HWND hwnd = window.HWindow;
        SendMessage(hwnd, WM_COMMAND, MenuCommand::Animate, 0);
        for (auto _ : state)
            SendMessage(hwnd, WM_TIMER, AnimationTimerId, 0);
        SendMessage(hwnd, WM_COMMAND, MenuCommand::Stop, 0);
        // Qt paints the window's backing store from the surface when its events run, as on a desktop.
        BenchHost("bench_app").Pump(100);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    });
}
BENCHMARK(PeakMemory)->Args({ 7680, 4320 })->Args({ 640, 480 })->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
