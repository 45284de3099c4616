// The viewer's window for the benchmarks: the scripted host over the offscreen Qt host, a settings
// directory of the benchmark's own with the tips switched off, one run of the viewer on a model,
// and the drag-preview loop the window benchmarks share.
#pragma once

#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"
#include "tests/support/ScriptedHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// Made on first use and never destroyed: Qt must outlive every benchmark. name is the program's
// name, and its settings folder's ("orbitrax-<name>" in the temporary directory).
inline ScriptedHost& BenchHost(const char* name)
{
    static ScriptedHost* scripted = [name] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const std::filesystem::path config
            = std::filesystem::temp_directory_path() / ("orbitrax-" + std::string(name));
        std::filesystem::create_directories(config / "orbitrax");
        std::ofstream(config / "orbitrax" / SettingsFileName) << "[GENERAL]\r\nFYI=7\r\n";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        static int argc = 1;
        static std::string program = name;
        static char* argv[] = { program.data(), nullptr };
        auto* qt = new QtHost(argc, argv);
        return new ScriptedHost(*qt);
    }();
    return *scripted;
}

// Runs the viewer on the model; inside the loop, once the first messages are handled, person acts
// on the window, which is closed afterwards.
inline void RunBenchViewer(
    ScriptedHost& host, const std::string& modelPath, const std::function<void(TMoleculeWindow&)>& person)
{
    // The quit request of the run before would end this one at once.
    ResetUser();
    TMoleculeApp application(ApplicationName, HINSTANCE(1), HINSTANCE(), modelPath.c_str(), SW_SHOWNORMAL);
    host.OnRunLoop([&] {
        auto* window = static_cast<TMoleculeWindow*>(application.MainWindow);
        person(*window);
        SendMessage(window->HWindow, WM_CLOSE, 0, 0);
    });
    (void)application.Run();
}

// One mouse move of a drag from the middle of a 1920 x 1080 window each turn of the loop.
inline void DragPreviewLoop(benchmark::State& state, HWND window)
{
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(960, 540));
    WORD x = 960;
    for (auto _ : state) {
        x = static_cast<WORD>(x == 960 ? 961 : 960);
        SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 540));
    }
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(x, 540));
}
