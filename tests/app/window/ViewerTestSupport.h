// What the main window's tests share: the viewer run through TMoleculeApp::Run on the offscreen Qt
// host, with a scripted person, a fresh settings directory per test and the platform's faults reset.
//
// RunViewer starts the application with a command line; once the window is shown and its first
// messages are handled, the person acts on the window (sending the messages a person's actions
// produce) and the window is then closed, unless the person closed it. The recording host and the
// basic steps (Resize, Command, Settle, Screen) are the shared ones of tests/support/.
#pragma once

#include "app/TMoleculeApp.h"
#include "app/TMoleculeWindow.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Profile.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "platform/win/UserMenu.h"
#include "tests/support/ViewerSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef ORBITRAX_EXAMPLES_DIR
#    error "the tests need ORBITRAX_EXAMPLES_DIR"
#endif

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

void Mouse(TMoleculeWindow& window, UINT message, int x, int y);

bool Checked(HMENU menu, UINT id);
bool Grayed(HMENU menu, UINT id);

// The picture's whole memory block.
std::vector<BYTE> PictureBlock(TMoleculeWindow& window);
