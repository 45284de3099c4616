// What the viewer's test programs share: a scripted host that records every message box (with
// whether the main window was visible then) and every help call, and checks at the help window's
// closing whether the settings file has been written already; a run of the viewer with a person
// acting on its window; a fresh directory per test and the platform put back after it; and a
// person's basic steps on the main window, each handling what it queued (paints, posted messages).
#pragma once

#include "app/TMoleculeWindow.h"
#include "tests/support/ScriptedHost.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class RecordingHost final : public ScriptedHost {
public:
    using ScriptedHost::ScriptedHost;

    struct Box {
        HWND owner;
        std::string text;
        std::string title;
        UINT flags = 0;
        bool mainWindowVisible = false;
    };
    std::vector<Box> boxes;
    HWND mainWindow;
    bool settingsWrittenAtHelpQuit = false;
    int helpClosings = 0;
    std::vector<DWORD> helpShown;
    // Runs once, when the first window is made, before its set-up.
    std::function<void()> onMainWindowCreated;
    // The period of every timer started, in order.
    std::vector<UINT> timerPeriods;

    // The texts of the boxes shown, in order.
    std::vector<std::string> BoxTexts() const;

    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override;
    // Help is recorded, not shown.
    void ShowHelp(const char*, const HelpFile*, DWORD context) override;
    void CloseHelp() override;
    void WindowCreated(HWND window) override;
    bool StartTimer(DWORD key, UINT milliseconds) override;
};

// Runs the viewer with a command line on host; once its window is up and its first messages are
// handled, `person` acts on it, and the window is closed unless it is gone. `beforeStart` runs after
// the application object is made and before it runs. Returns Run's status.
int RunViewerOn(RecordingHost& host, const std::string& commandLine,
    const std::function<void(TMoleculeWindow&)>& person, const std::function<void()>& beforeStart = nullptr);

// A fresh, empty directory for the running test, below `root` in the temporary directory, made the
// settings home (XDG_CONFIG_HOME).
std::filesystem::path FreshTestDirectory(const char* root);
// After a test, with its recording host gone: qt is the host again, and the user layer, the faults,
// the clipboard, the tick source and the timer failure are as at the start.
void ResetPlatform(QtHost& qt);

void Resize(TMoleculeWindow& window, int clientWidth, int clientHeight);
void Command(TMoleculeWindow& window, UINT id);
// Handles what is queued (paints, posted messages).
void Settle();

// The window's backing image, as the screen shows it.
std::vector<std::uint32_t> Screen(TMoleculeWindow& window);
