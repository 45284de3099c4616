/*
 * Runs the viewer under a test's control and notes what it asks of its host. RunViewerOn makes the
 * application, hands the person's actions to the host's run loop and only then calls Run;
 * meanwhile the host's overrides record boxes, timers and help calls, and all but the help calls
 * go on to ScriptedHost. FreshTestDirectory must come before the run, since it sets the
 * environment variable for the settings home. The step functions send a message or move the window
 * and then empty the queue, so a test can look at the result at once.
 */
#include "ViewerSupport.h"

#include "app/TMoleculeApp.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/Profile.h"
#include "platform/win/Tick.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "settings/ViewerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>

std::vector<std::string> RecordingHost::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const Box& box : boxes)
        texts.push_back(box.text);
    return texts;
}

int RecordingHost::MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    // Visibility is noted before the box is passed on, so it is the state at the moment of asking.
    // Before the first window exists it is false.
    boxes.push_back(Box { owner, text, title, flags, mainWindow && IsWindowVisible(mainWindow) != 0 });
    return ScriptedHost::MessageBox(owner, text, title, flags);
}

void RecordingHost::ShowHelp(const char*, const HelpFile*, DWORD context) { helpShown.push_back(context); }

bool RecordingHost::StartTimer(DWORD key, UINT milliseconds)
{
    timerPeriods.push_back(milliseconds);
    return ScriptedHost::StartTimer(key, milliseconds);
}

void RecordingHost::CloseHelp()
{
    ++helpClosings;
    // Without throwing: the settings may sit in a directory this user cannot search.
    std::error_code unknown;
    settingsWrittenAtHelpQuit = std::filesystem::exists(ProfilePath(SettingsFileName), unknown);
}

void RecordingHost::WindowCreated(HWND window)
{
    if (!mainWindow)
        mainWindow = window;
    if (onMainWindowCreated) {
        // The action is taken out of the member before it runs: if it makes a window itself, this
        // method is entered again and must not run it twice.
        auto action = std::move(onMainWindowCreated);
        onMainWindowCreated = nullptr;
        action();
    }
    ScriptedHost::WindowCreated(window);
}

int RunViewerOn(RecordingHost& host, const std::string& commandLine,
    const std::function<void(TMoleculeWindow&)>& person, const std::function<void()>& beforeStart)
{
    TMoleculeApp application(ApplicationName, HINSTANCE(1), HINSTANCE(), commandLine.c_str(), SW_SHOWNORMAL);
    host.OnRunLoop([&] {
        auto* window = static_cast<TMoleculeWindow*>(application.MainWindow);
        if (window == nullptr || !IsWindow(window->HWindow))
            return;
        HostDispatchAll();
        person(*window);
        // The person may have closed the window already.
        if (IsWindow(window->HWindow))
            SendMessage(window->HWindow, WM_CLOSE, 0, 0);
    });
    if (beforeStart)
        beforeStart();
    return application.Run();
}

std::filesystem::path FreshTestDirectory(const char* root)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would make subdirectories:
    // "Keys/Suite.Test/row" becomes "Keys_Suite.Test_row".
    for (char& c : name) {
        if (c == '/' || c == ' ')
            c = '_';
    }
    // The process id keeps two runs of the same test apart (two builds, or checkouts, testing at
    // once): each would otherwise remove the other's files.
    name.append("-").append(std::to_string(::getpid()));
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / root / name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    ::setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    return directory;
}

void ResetPlatform(QtHost& qt)
{
    SetHost(&qt);
    ResetUser();
    ResetFaults();
    ResetClipboard();
    SetTickSource(nullptr);
    SetTimerFailure(false);
}

void Resize(TMoleculeWindow& window, int clientWidth, int clientHeight)
{
    MoveWindow(window.HWindow, 0, 0, clientWidth, clientHeight, FALSE);
    Settle();
}

void Command(TMoleculeWindow& window, UINT id)
{
    SendMessage(window.HWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
    Settle();
}

void Settle() { HostDispatchAll(); }

std::vector<std::uint32_t> Screen(TMoleculeWindow& window)
{
    const Surface* surface = GetWindowSurface(window.HWindow);
    // A window without a surface gives an empty image rather than a failure.
    return surface ? surface->Packed() : std::vector<std::uint32_t> {};
}
