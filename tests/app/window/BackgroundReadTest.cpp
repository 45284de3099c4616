// Files that take long to read, with a slow stand-in for Open Babel on the PATH: the window shows
// first and goes on working (it repaints, the spin goes on), the pointer is busy, a progress
// window comes after half a second and its Cancel stops the conversion; what a slow read brings
// ends as a quick read of the same structure would have left the window. The progress window
// says how much of the file has been read; View|Metal Bonds reads the file shown again.
#include "ViewerTestSupport.h"

#include "app/BackgroundJob.h"
#include "app/BackgroundRead.h"
#include "platform/win/UserDialog.h"
#include "resources/ResourceIds.h"
#include "tests/support/SavedEnvironment.h"

#include <chrono>
#include <climits>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

class BackgroundReadTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
        // Waits until the file "go" is there, or for as many seconds as the file "delay" says, then
        // writes caffeine as an SD file: the test, not the machine's speed, says when it ends.
        const std::filesystem::path bin = directory / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "obabel")
            << "#!/bin/sh\nend=$(($(date +%s) + $(cat '" << (directory / "delay").string()
            << "')))\nwhile [ ! -e '" << (directory / "go").string()
            << "' ] && [ \"$(date +%s)\" -lt \"$end\" ]; do sleep 0.05; done\n"
            << "exec cat '" << Example("caffeine.sdf") << "'\n";
        std::filesystem::permissions(bin / "obabel", std::filesystem::perms::owner_all);
        const char* old = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
        // A format of Open Babel's: the stand-in converts it.
        converted = WriteModel("caffeine.mol2", "@<TRIPOS>MOLECULE\ncaffeine\n");
    }

    void Delay(const char* seconds) { std::ofstream(directory / "delay") << seconds; }
    // Lets the stand-in end now.
    void Go() { std::ofstream(directory / "go") << ""; }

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
    Delay("60"); // the conversion goes on until the progress window has been seen
    bool mainShown = false;
    bool mainEnabled = true;
    bool progressShownAtOnce = true;
    bool repainted = false;
    bool progressShown = false;
    double sinceStart = 0;
    double untilEnd = 0;
    Clock::time_point begun;
    HCURSOR cursor;
    std::string text;
    host->DriveDialog([&](HWND progress) {
        mainShown = IsWindowVisible(host->mainWindow) != FALSE;
        mainEnabled = IsWindowEnabled(host->mainWindow) != FALSE;
        progressShownAtOnce = IsWindowVisible(progress) != FALSE;
        cursor = GetCursor();
        text = GetWindowTextString(GetDlgItem(progress, ProgressTextId));
        InvalidateRect(host->mainWindow, nullptr, FALSE);
        repainted = PumpUntil([&] { return GetUpdateRect(host->mainWindow, nullptr) == FALSE; }, 10) < 10;
        progressShown = PumpUntil([&] { return IsWindowVisible(progress) != FALSE; }, 10) < 10;
        sinceStart = std::chrono::duration<double>(Clock::now() - begun).count();
        Go();
        untilEnd = PumpUntil([&] { return DialogEnded(progress, nullptr); }, 20);
    });
    std::vector<std::uint32_t> screen;
    // Before the viewer starts, so before the read does: the progress window's delay is no shorter.
    begun = Clock::now();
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
    EXPECT_TRUE(progressShown) << "no progress window while the file converted";
    // The timer may come a little early (by 5% of its 0.4 s or so), never much.
    EXPECT_GT(sinceStart, 0.45) << "the progress window came before half a second";
    EXPECT_LT(untilEnd, 20.0) << "the read did not end";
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
    Delay("60");
    double untilEnd = 100;
    std::uint32_t rendersDuring = 0;
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 200, 150);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        const std::int32_t places = window.Model()->placeCount;
        host->DriveDialog([&](HWND progress) {
            ASSERT_LT(PumpUntil([&] { return IsWindowVisible(progress) != FALSE; }, 10), 10);
            const std::uint32_t renders = window.GetScene().RenderCount();
            // The spin's own timer ticks while the conversion waits, however slowly it comes.
            PumpUntil([&] { return window.GetScene().RenderCount() != renders; }, 10);
            rendersDuring = window.GetScene().RenderCount() - renders;
            ScriptedHost::PressButton(progress, IDCANCEL);
            untilEnd = PumpUntil([&] { return DialogEnded(progress, nullptr); }, 20);
        });
        host->ChooseFile(converted);
        const Clock::time_point start = Clock::now();
        Command(window, MenuCommand::Open);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(45)) << "the conversion was waited for";
        EXPECT_EQ(window.Model()->placeCount, places);
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::ViewTop));
        EXPECT_TRUE(IsWindowEnabled(window.HWindow));
        EXPECT_EQ(window.Animating(), 1) << "the molecule spins on";
    });
    EXPECT_GT(rendersDuring, 0u) << "the spin stopped while the file converted";
    // Well before the minute the conversion would take; a loaded machine may need seconds.
    EXPECT_LT(untilEnd, 10.0) << "Cancel did not stop the conversion";
    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front().text;
}

TEST(ReadPercent, IsUnknownUntilTheSizeIsAndNeverPastAHundred)
{
    constexpr std::uint64_t Huge = std::uint64_t { 1 } << 62;
    const struct {
        std::uint64_t done, total;
        int percent;
    } rows[] = {
        { 0, 0, -1 }, // the text is not in memory yet
        { 5, 0, -1 },
        { 0, 1000, 0 },
        { 430, 1000, 43 },
        { 999, 1000, 99 }, // 100 only once it is all read
        { 1000, 1000, 100 },
        { 5000, 1000, 100 }, // more than the total, as a stale count would be
        { Huge / 2, Huge, 50 }, // no overflow in the product
        { UINT64_MAX, UINT64_MAX, 100 },
    };
    for (const auto& row : rows) {
        ReadProgress progress;
        progress.done = row.done;
        progress.total = row.total;
        EXPECT_EQ(ReadPercent(progress), row.percent) << row.done << " of " << row.total;
    }
}

// While a file is read, the progress window follows what the reader reports (a stand-in reports
// here while the conversion waits); after Cancel it says it is stopping, whatever comes later. A
// real read reports into the same place, up to the whole file.
TEST_F(BackgroundReadTest, TheProgressWindowShowsHowMuchHasBeenRead)
{
    Delay("30");
    const std::string zinc = WriteModel("zinc.cif",
        "data_zinc\nloop_\n_atom_site.id\n_atom_site.type_symbol\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
        "1 C 0 0 0\n2 C 1.5 0 0\n");
    std::vector<std::string> texts;
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        BackgroundRead reading;
        ASSERT_TRUE(reading.Start(converted.c_str()));
        ReadProgress& progress = reading.Progress();
        host->DriveDialog([&](HWND dialog) {
            const auto text = [&] { return GetWindowTextString(GetDlgItem(dialog, ProgressTextId)); };
            const auto shows = [&](const std::string& wanted) {
                PumpUntil([&] { return text() == wanted; }, 10);
                texts.push_back(text());
            };
            texts.push_back(text());
            progress.total = 2000;
            progress.done = 860;
            shows("Reading caffeine.mol2... 43%");
            progress.done = 2000;
            shows("Reading caffeine.mol2... 100%");
            ScriptedHost::PressButton(dialog, IDCANCEL);
            progress.done = 1000;
            host->Pump(3 * BackgroundJob::PercentMilliseconds);
            texts.push_back(text());
        });
        EXPECT_EQ(reading.Finish(window.HWindow, window.GetDocument(), window), 1);

        BackgroundRead real;
        ASSERT_TRUE(real.Start(zinc.c_str()));
        EXPECT_EQ(real.Finish(window.HWindow, window.GetDocument(), window), 0);
        EXPECT_EQ(real.Progress().total.load(), std::filesystem::file_size(zinc));
        EXPECT_EQ(ReadPercent(real.Progress()), 100);
        EXPECT_EQ(window.Model()->placeCount, 2);
    });
    const std::vector<std::string> expected = { "Reading caffeine.mol2...", "Reading caffeine.mol2... 43%",
        "Reading caffeine.mol2... 100%", "Stopping..." };
    EXPECT_EQ(texts, expected);
}

// View|Metal Bonds: grayed without a structure file; on a structure file it reads the file again,
// its metalc link then a bond, the turn and the zoom kept; remembered for the next start, whose
// read draws the link at once.
TEST_F(BackgroundReadTest, MetalBondsReadsTheFileAgainAndIsKept)
{
    // A cysteine's CB and SG, joined by distance, and a zinc that only the metalc row binds.
    const std::string zinc = WriteModel("zinc.cif",
        "data_zinc\nloop_\n_struct_conn.id\n_struct_conn.conn_type_id\n_struct_conn.ptnr1_label_asym_id\n"
        "_struct_conn.ptnr1_label_seq_id\n_struct_conn.ptnr1_label_atom_id\n_struct_conn.ptnr2_label_asym_"
        "id\n"
        "_struct_conn.ptnr2_label_seq_id\n_struct_conn.ptnr2_label_atom_id\n"
        "metalc1 metalc A 1 SG C . ZN\n"
        "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
        "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
        "ATOM 1 C CB CYS A 1 -2.3 1.8 0\nATOM 2 S SG CYS A 1 -2.3 0 0\nHETATM 3 ZN ZN ZN C . 0 0 0\n");
    RunViewer("",
        [&](TMoleculeWindow& window) { EXPECT_TRUE(Grayed(window.MainMenu(), MenuCommand::MetalBonds)); });
    ResetUser();
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::ViewTop));
        EXPECT_TRUE(Grayed(window.MainMenu(), MenuCommand::MetalBonds)) << "a model file has no metal links";
    });
    ResetUser();
    RunViewer(zinc, [&](TMoleculeWindow& window) {
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::MetalBonds));
        EXPECT_FALSE(Checked(window.MainMenu(), MenuCommand::MetalBonds));
        EXPECT_EQ(window.Model()->lineCount, 1);
        Command(window, MenuCommand::ViewTop);
        Command(window, MenuCommand::ZoomIn);
        const ViewState before = window.GetScene().View();
        for (const bool on : { true, false, true }) {
            SCOPED_TRACE(on ? "on" : "off");
            Command(window, MenuCommand::MetalBonds);
            EXPECT_EQ(Checked(window.MainMenu(), MenuCommand::MetalBonds), on);
            EXPECT_EQ(window.Model()->lineCount, on ? 2 : 1);
            EXPECT_EQ(window.Model()->placeCount, 3);
            const ViewState after = window.GetScene().View();
            EXPECT_EQ(after.zoomStep, before.zoomStep);
            EXPECT_EQ(std::memcmp(&after.orientation, &before.orientation, sizeof before.orientation), 0);
        }
        // A read that fails changes neither the bonds nor the switch.
        std::filesystem::rename(zinc, zinc + ".away");
        Command(window, MenuCommand::MetalBonds);
        std::filesystem::rename(zinc + ".away", zinc);
        EXPECT_EQ(host->boxes.size(), 1u) << "the failed read is reported";
        host->boxes.clear();
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::MetalBonds));
        EXPECT_EQ(window.Model()->lineCount, 2);
    });
    EXPECT_NE(ReadSettings().find("METALBONDS=1"), std::string::npos) << ReadSettings();
    ResetUser();
    RunViewer(zinc, [&](TMoleculeWindow& window) {
        EXPECT_TRUE(window.Options().metalBonds);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::MetalBonds));
        EXPECT_EQ(window.Model()->lineCount, 2);
    });
    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front().text;
}

} // namespace
