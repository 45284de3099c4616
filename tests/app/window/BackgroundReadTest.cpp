// Files that take long to read, with a slow stand-in for Open Babel on the PATH: the window shows
// first and goes on working (it repaints, the spin goes on), the pointer is busy, a progress
// window comes after half a second and its Cancel stops the conversion; what a slow read brings
// ends as a quick read of the same structure would have left the window.
#include "ViewerTestSupport.h"

#include "app/BackgroundJob.h"
#include "platform/win/UserDialog.h"
#include "resources/ResourceIds.h"
#include "tests/support/SavedEnvironment.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

class BackgroundReadTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
        // Waits as long as the file "delay" says, then writes caffeine as an SD file.
        const std::filesystem::path bin = directory / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "obabel") << "#!/bin/sh\nsleep \"$(cat '" << (directory / "delay").string()
                                      << "')\"\nexec cat '" << Example("caffeine.sdf") << "'\n";
        std::filesystem::permissions(bin / "obabel", std::filesystem::perms::owner_all);
        const char* old = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
        // A format of Open Babel's: the stand-in converts it.
        converted = WriteModel("caffeine.mol2", "@<TRIPOS>MOLECULE\ncaffeine\n");
    }

    void Delay(const char* seconds) { std::ofstream(directory / "delay") << seconds; }

    // Pumps the desktop's events until the condition holds or the time is up; the time it took.
    double PumpUntil(const std::function<bool()>& condition, double seconds)
    {
        const Clock::time_point start = Clock::now();
        while (!condition() && Clock::now() - start < std::chrono::duration<double>(seconds))
            host->Pump(10);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // What the window shows after starting on this file.
    std::vector<std::uint32_t> StartScreen(const std::string& file)
    {
        std::vector<std::uint32_t> screen;
        ResetUser();
        RunViewer(file, [&](TMoleculeWindow& window) { screen = Screen(window); });
        return screen;
    }

    SavedEnvironment savedPath { "PATH" };
    std::string converted;
};

// The command line names a file that converts slowly: the window is on the screen and repaints
// while it converts, with the busy pointer; the progress window names the file half a second after
// the start, not before; then the molecule is shown as after a quick read.
TEST_F(BackgroundReadTest, AtStartTheWindowShowsFirstAndTheProgressWindowAfterHalfASecond)
{
    Delay("1.2");
    bool mainShown = false;
    bool mainEnabled = true;
    bool progressShownAtOnce = true;
    bool repainted = false;
    double untilProgress = 0;
    double untilEnd = 0;
    HCURSOR cursor;
    std::string text;
    host->DriveDialog([&](HWND progress) {
        mainShown = IsWindowVisible(host->mainWindow) != FALSE;
        mainEnabled = IsWindowEnabled(host->mainWindow) != FALSE;
        progressShownAtOnce = IsWindowVisible(progress) != FALSE;
        cursor = GetCursor();
        text = GetWindowTextString(GetDlgItem(progress, ProgressTextId));
        InvalidateRect(host->mainWindow, nullptr, FALSE);
        repainted = PumpUntil([&] { return GetUpdateRect(host->mainWindow, nullptr) == FALSE; }, 2) < 2;
        untilProgress = PumpUntil([&] { return IsWindowVisible(progress) != FALSE; }, 5);
        untilEnd = PumpUntil([&] { return DialogEnded(progress, nullptr); }, 10);
    });
    std::vector<std::uint32_t> screen;
    RunViewer(converted, [&](TMoleculeWindow& window) {
        EXPECT_EQ(window.Model()->placeCount, 24);
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::ViewTop));
        EXPECT_TRUE(IsWindowEnabled(window.HWindow));
        EXPECT_EQ(GetCursor(), HCURSOR()) << "the pointer is the window's own again";
        screen = Screen(window);
    });
    ASSERT_EQ(host->Dialogs().size(), 1u) << "one progress window";
    EXPECT_TRUE(mainShown) << "the window is on the screen while the file converts";
    EXPECT_FALSE(mainEnabled) << "and takes no input meanwhile";
    EXPECT_FALSE(progressShownAtOnce);
    EXPECT_TRUE(repainted) << "the window repaints while the file converts";
    EXPECT_GT(untilProgress, 0.1);
    EXPECT_LT(untilProgress, 1.0);
    EXPECT_LT(untilEnd, 10.0) << "the read did not end";
    EXPECT_EQ(cursor, LoadCursor(HINSTANCE(), IDC_WAIT));
    EXPECT_EQ(text, "Reading caffeine.mol2...");
    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front().text;

    // The same structure read quickly shows the same picture, and no progress window.
    host->ClearRecords();
    EXPECT_EQ(StartScreen(Example("caffeine.sdf")), screen);
    EXPECT_TRUE(host->Dialogs().empty());
}

// Open while the molecule spins, of a file that would convert for half a minute: the spin goes on
// during the conversion; Cancel stops it at once and leaves the molecule, the commands and the
// picture as they were, without a message.
TEST_F(BackgroundReadTest, CancelStopsAConversionAndChangesNothing)
{
    Delay("30");
    double untilEnd = 100;
    std::uint32_t rendersDuring = 0;
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 200, 150);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        const std::int32_t places = window.Model()->placeCount;
        host->DriveDialog([&](HWND progress) {
            ASSERT_LT(PumpUntil([&] { return IsWindowVisible(progress) != FALSE; }, 5), 5);
            const std::uint32_t renders = window.GetScene().RenderCount();
            host->Pump(300);
            rendersDuring = window.GetScene().RenderCount() - renders;
            ScriptedHost::PressButton(progress, IDCANCEL);
            untilEnd = PumpUntil([&] { return DialogEnded(progress, nullptr); }, 10);
        });
        host->ChooseFile(converted);
        const Clock::time_point start = Clock::now();
        Command(window, MenuCommand::Open);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(window.Model()->placeCount, places);
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::ViewTop));
        EXPECT_TRUE(IsWindowEnabled(window.HWindow));
        EXPECT_EQ(window.Animating(), 1) << "the molecule spins on";
    });
    EXPECT_GT(rendersDuring, 0u) << "the spin stopped while the file converted";
    EXPECT_LT(untilEnd, 1.0) << "Cancel did not stop the conversion at once";
    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front().text;
}

} // namespace
