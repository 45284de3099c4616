// What the main window's tests share: the viewer run through TMoleculeApp::Run on the offscreen Qt
// host, with a scripted person, a fresh settings directory per test and the platform's faults reset.
//
// RunViewer starts the application with a command line; once the window is shown and its first
// messages are handled, the person acts on the window (sending the messages a person's actions
// produce) and the window is then closed, unless the person closed it. The host records every
// message box (with whether the main window was visible then) and every help call, and checks at
// the help window's closing whether the settings file has been written already.
#pragma once

#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "platform/qt/ScriptedHost.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Profile.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "platform/win/UserMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef ORBITRAX_EXAMPLES_DIR
#    error "the tests need ORBITRAX_EXAMPLES_DIR"
#endif

class RecordingHost : public ScriptedHost {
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

    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override
    {
        boxes.push_back(Box { owner, text, title, flags, mainWindow && IsWindowVisible(mainWindow) != 0 });
        return ScriptedHost::MessageBox(owner, text, title, flags);
    }
    // Help is recorded, not shown.
    void ShowHelp(const char*, const HelpFile*, DWORD context) override { helpShown.push_back(context); }
    void CloseHelp() override
    {
        ++helpClosings;
        settingsWrittenAtHelpQuit = std::filesystem::exists(ProfilePath(SettingsFileName));
    }
    void WindowCreated(HWND window) override
    {
        if (!mainWindow)
            mainWindow = window;
        if (onMainWindowCreated) {
            auto action = std::move(onMainWindowCreated);
            onMainWindowCreated = nullptr;
            action();
        }
        ScriptedHost::WindowCreated(window);
    }
    // Runs once, when the first window is made, before its set-up.
    std::function<void()> onMainWindowCreated;
};

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs the viewer; the person acts once the window is up. Returns Run's status.
    int RunViewer(const std::string& commandLine, const std::function<void(TMoleculeWindow&)>& person);

    // Writes the settings file of this test.
    void WriteSettings(const std::string& text);
    std::string ReadSettings() const;
    static std::string Example(const char* name) { return std::string(ORBITRAX_EXAMPLES_DIR) + "/" + name; }
    // A model file in this test's directory.
    std::string WriteModel(const char* name, const std::string& text);

    // The texts of the boxes shown, in order.
    std::vector<std::string> BoxTexts() const;

    static QtHost* qt;
    std::unique_ptr<RecordingHost> host;
    std::filesystem::path directory;
};

// ---- Driving the window as a person does ----

void Resize(TMoleculeWindow& window, int clientWidth, int clientHeight);
void Command(TMoleculeWindow& window, UINT id);
void Mouse(TMoleculeWindow& window, UINT message, int x, int y);
// Handles what is queued (paints, posted messages).
void Settle();

bool Checked(HMENU menu, UINT id);
bool Grayed(HMENU menu, UINT id);

// The picture's whole memory block.
std::vector<BYTE> PictureBlock(TMoleculeWindow& window);
// The window's backing image, as the screen shows it.
std::vector<std::uint32_t> Screen(TMoleculeWindow& window);
