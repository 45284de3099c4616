// Driving the whole viewer for the reliability tests: TMoleculeApp::Run on the offscreen Qt host,
// a scripted host that records every message box, a private settings directory per test, the
// platform's live counts, and a probe that tells whether an injected allocation failure was reached.
#pragma once

#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "platform/qt/ScriptedHost.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ORBITRAX_EXAMPLES_DIR
#    error "the reliability tests need ORBITRAX_EXAMPLES_DIR"
#endif

// What the platform holds for the program; equal counts mean nothing was leaked or lost.
struct LiveCounts {
    std::size_t globalBlocks = 0;
    std::size_t localBlocks = 0;
    std::size_t gdiObjects = 0; // palettes included
    std::size_t palettes = 0;
    std::size_t dcs = 0;
    std::size_t timers = 0;
    std::size_t chargedBytes = 0;

    bool operator==(const LiveCounts&) const = default;
};
LiveCounts CountLive();
std::ostream& operator<<(std::ostream& out, const LiveCounts& counts);

class RecordingHost final : public ScriptedHost {
public:
    using ScriptedHost::ScriptedHost;
    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override
    {
        boxes.emplace_back(text);
        return ScriptedHost::MessageBox(owner, text, title, flags);
    }
    // Help is not shown in these tests.
    void ShowHelp(const char*, const HelpFile*, DWORD) override { }
    void CloseHelp() override { }

    std::vector<std::string> boxes;
};

class ViewerDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs the viewer with a command line; once its window is up and its first messages are
    // handled, `person` acts on it, and the window is closed unless it is gone. `beforeStart` runs
    // after the application object is made and before it runs. Returns Run's status.
    int RunViewer(const std::string& commandLine, const std::function<void(TMoleculeWindow&)>& person,
        const std::function<void()>& beforeStart = nullptr);

    void WriteSettings(const std::string& text) const;
    std::filesystem::path SettingsPath() const;
    // A file of this test's directory with that text; its path.
    std::string WriteFile(const char* name, const std::string& text) const;
    static std::string Example(const char* name) { return std::string(ORBITRAX_EXAMPLES_DIR) + "/" + name; }

    std::unique_ptr<RecordingHost> host;
    std::filesystem::path directory;
};

// ---- A person's actions; each handles what it queued (paints, posted messages) ----

void Resize(TMoleculeWindow& window, int clientWidth, int clientHeight);
void Command(TMoleculeWindow& window, UINT id);
void Tick(TMoleculeWindow& window);
// The left button pressed at one client point, moved to another and released there.
void Drag(TMoleculeWindow& window, int fromX, int fromY, int toX, int toY);
// The Surface command, its dialog closed with OK and nothing changed.
void SurfaceWithOk(RecordingHost& host, TMoleculeWindow& window);
// The Background command, that colour chosen.
void Background(RecordingHost& host, TMoleculeWindow& window, COLORREF colour);
// Open, that file chosen.
void Open(RecordingHost& host, TMoleculeWindow& window, const std::string& path);
void Settle();
// The client area as the screen shows it.
std::vector<std::uint32_t> Screen(TMoleculeWindow& window);

// Arms a failure of the allocation after `successes` more, runs step, disarms, and tells whether
// the failing allocation was reached.
bool FailureReached(int successes, const std::function<void()>& step);
// Disarms a failure armed with FailAllocationAfter(successes); true when it was reached. A failure
// still armed shows itself within successes + 1 further allocations; these probes charge nothing.
bool DisarmFailure(int successes);

// Resident memory of this process in bytes.
std::size_t ResidentBytes();
