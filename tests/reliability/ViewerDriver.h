// Driving the whole viewer for the reliability tests: TMoleculeApp::Run on the offscreen Qt host,
// the shared recording host, a private settings directory per test, the platform's live counts,
// and a probe that tells whether an injected allocation failure was reached.
#pragma once

#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "tests/support/ViewerSupport.h"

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
    // A copy of an example in this test's directory, for a test that drops privileges: the
    // checkout may lie where the unprivileged user cannot enter. Its path.
    std::string CopyExample(const char* name) const;

    std::unique_ptr<RecordingHost> host;
    std::filesystem::path directory;
};

// ---- A person's actions; each handles what it queued (paints, posted messages) ----
// (Resize, Command, Settle and Screen are the shared ones of tests/support/.)

void Tick(TMoleculeWindow& window);
// The left button pressed at one client point, moved to another and released there.
void Drag(TMoleculeWindow& window, int fromX, int fromY, int toX, int toY);
// The Surface command, its dialog closed with OK and nothing changed.
void SurfaceWithOk(RecordingHost& host, TMoleculeWindow& window);
// The Background command, that colour chosen.
void Background(RecordingHost& host, TMoleculeWindow& window, COLORREF colour);
// Open, that file chosen.
void Open(RecordingHost& host, TMoleculeWindow& window, const std::string& path);

// Arms a failure of the allocation after `successes` more, runs step, disarms, and tells whether
// the failing allocation was reached.
bool FailureReached(int successes, const std::function<void()>& step);
// Disarms a failure armed with FailAllocationAfter(successes); true when it was reached. A failure
// still armed shows itself within successes + 1 further allocations; these probes charge nothing.
bool DisarmFailure(int successes);

// Resident memory of this process in bytes.
std::size_t ResidentBytes();
