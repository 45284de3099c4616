// The viewer's main window on the offscreen Qt host with bench/data/cluster256.MOL (256 atoms,
// 256 lines):
//   - StartUpToFirstPicture: from making the application object (settings read, window created,
//     menus, palette, model read) until the first WM_PAINT has put the picture on the window's
//     surface, in a 640 x 480 client area; the shut-down after it is not counted;
//   - DragPreviewMove: one mouse move of a drag (turn, transform, erase and draw the inverted
//     preview of 256 lines) on a 1920 x 1080 window;
//   - AnimationTick: one timer tick (turn, clear, render, copy to the screen) at 1920 x 1080;
//   - PeakMemory: ticks at 7680 x 4320 (or 640 x 480) and the process's peak resident size.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "platform/qt/ScriptedHost.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

const std::string ModelPath = std::string(ORBITRAX_SOURCE_DIR) + "/bench/data/cluster256.MOL";

ScriptedHost& Hosts()
{
    static ScriptedHost* scripted = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // A settings directory of our own, with the tips switched off.
        const std::filesystem::path config = std::filesystem::temp_directory_path() / "orbitrax-bench-app";
        std::filesystem::create_directories(config / "orbitrax");
        std::ofstream(config / "orbitrax" / SettingsFileName) << "[GENERAL]\r\nFYI=7\r\n";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        static int argc = 1;
        static char name[] = "bench_app";
        static char* argv[] = { name, nullptr };
        auto* qt = new QtHost(argc, argv);
        return new ScriptedHost(*qt);
    }();
    return *scripted;
}

// Runs the viewer on the benchmark model; inside the loop, once the first messages are handled,
// person acts on the window, which is closed afterwards.
void RunViewer(const std::function<void(TMoleculeWindow&)>& person)
{
    ScriptedHost& host = Hosts();
    // The quit request of the run before would end this one at once.
    ResetUser();
    TMoleculeApp application(ApplicationName, HINSTANCE(1), HINSTANCE(), ModelPath.c_str(), SW_SHOWNORMAL);
    host.OnRunLoop([&] {
        auto* window = static_cast<TMoleculeWindow*>(application.MainWindow);
        person(*window);
        SendMessage(window->HWindow, WM_CLOSE, 0, 0);
    });
    (void)application.Run();
}

void StartUpToFirstPicture(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point painted;
        // The loop's action runs after the queued size, erase and paint messages were handled.
        RunViewer([&](TMoleculeWindow& window) {
            painted = std::chrono::steady_clock::now();
            if (GetUpdateRect(window.HWindow, nullptr) || window.GetScene().renderCount != 1)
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
        const HWND hwnd = window.HWindow;
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(960, 540));
        WORD x = 960;
        for (auto _ : state) {
            x = static_cast<WORD>(x == 960 ? 961 : 960);
            SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 540));
        }
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, 540));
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
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    });
}
BENCHMARK(PeakMemory)->Args({ 7680, 4320 })->Args({ 640, 480 })->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
