/*
 * Starts the whole viewer inside the test process and plays a person's part in it. SetUp clears
 * the platform's state and makes a new host and directory, RunViewer hands that host to the
 * application for one run, and the free functions act on its window through messages and scripted
 * answers. The Qt host in qt is shared by the tests, so what one test leaves in the platform has
 * to be cleared before the next.
 */
#include "ViewerDriver.h"

#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Tick.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "resources/ResourceIds.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>

namespace {

// Lives for the whole process: Qt wants its application to outlast every widget.
QtHost* qt = nullptr;

} // namespace

LiveCounts CountLive()
{
    // The values go in by position, so their order must be that of the fields of LiveCounts; two
    // swapped counts would still compile.
    return LiveCounts { LiveGlobalBlocks(), LiveLocalBlocks(), LiveGdiObjects(), LivePalettes(), LiveDCs(),
        LiveTimers(), ChargedBytes() };
}

std::ostream& operator<<(std::ostream& out, const LiveCounts& c)
{
    return out << "{global " << c.globalBlocks << ", local " << c.localBlocks << ", gdi " << c.gdiObjects
               << ", palettes " << c.palettes << ", dcs " << c.dcs << ", timers " << c.timers << ", bytes "
               << c.chargedBytes << "}";
}

void ViewerDriver::SetUpTestSuite()
{
    // GoogleTest calls this for each suite, so the check keeps a second suite from making a second
    // host. Qt goes on using argc and argv after construction, hence the statics.
    if (qt == nullptr) {
        static int argc = 1;
        static char name[] = "reliability_window_tests";
        static char* argv[] = { name, nullptr };
        qt = new QtHost(argc, argv);
    }
}

void ViewerDriver::SetUp()
{
    directory = FreshTestDirectory("orbitrax-reliability");

    ResetUser();
    ResetFaults();
    ResetClipboard();
    SetDisplayFormat(1, 24);
    host = std::make_unique<RecordingHost>(*qt);
    host->loopTimeoutMilliseconds = 600000; // the soak runs long inside one loop
}

void ViewerDriver::TearDown()
{
    host.reset();
    ResetPlatform(*qt);
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

int ViewerDriver::RunViewer(const std::string& commandLine,
    const std::function<void(TMoleculeWindow&)>& person, const std::function<void()>& beforeStart)
{
    // A run ends with a quit request, which would end the next run before its loop.
    ResetUser();
    SetHost(host.get());
    const int status = RunViewerOn(*host, commandLine, person, beforeStart);
    EXPECT_FALSE(host->LoopTimedOut());
    return status;
}

void ViewerDriver::WriteSettings(const std::string& text) const
{
    std::filesystem::create_directories(SettingsPath().parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // viewer is started.
    std::ofstream(SettingsPath(), std::ios::binary) << text;
}

std::filesystem::path ViewerDriver::SettingsPath() const { return directory / "orbitrax" / SettingsFileName; }

std::string ViewerDriver::WriteFile(const char* name, const std::string& text) const
{
    const std::filesystem::path path = directory / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::string ViewerDriver::CopyExample(const char* name) const
{
    const std::filesystem::path path = directory / name;
    std::error_code error;
    std::filesystem::copy_file(Example(name), path, std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "copying " << name << ": " << error.message();
    return path.string();
}

void Tick(TMoleculeWindow& window)
{
    SendMessage(window.HWindow, WM_TIMER, static_cast<WPARAM>(AnimationTimerId), 0);
    Settle();
}

void Drag(TMoleculeWindow& window, int fromX, int fromY, int toX, int toY)
{
    // The WORD casts keep the low 16 bits, so a negative coordinate such as -5 (0xFFFB) does not
    // spill into the other one.
    const auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
    SendMessage(window.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, at(fromX, fromY));
    // A step half way: a drag from 10,20 to 30,60 passes 20,40.
    SendMessage(window.HWindow, WM_MOUSEMOVE, MK_LBUTTON, at((fromX + toX) / 2, (fromY + toY) / 2));
    SendMessage(window.HWindow, WM_MOUSEMOVE, MK_LBUTTON, at(toX, toY));
    SendMessage(window.HWindow, WM_LBUTTONUP, 0, at(toX, toY));
    Settle();
}

void SurfaceWithOk(RecordingHost& host, TMoleculeWindow& window)
{
    host.DriveDialog([](HWND dialog) { ScriptedHost::PressButton(dialog, IDOK); });
    Command(window, MenuCommand::Surface);
}

void Background(RecordingHost& host, TMoleculeWindow& window, COLORREF colour)
{
    host.ChooseColour(colour);
    Command(window, MenuCommand::Background);
}

void Open(RecordingHost& host, TMoleculeWindow& window, const std::string& path)
{
    host.ChooseFile(path);
    Command(window, MenuCommand::Open);
}

bool DisarmFailure(int successes)
{
    // With successes 2 and a step that allocated once, probe 0 uses up the remaining success and
    // probe 1 fails: still armed, so not reached. After a reached failure all three probes
    // succeed.
    bool stillArmed = false;
    for (int probe = 0; probe <= successes && !stillArmed; ++probe)
        stillArmed = !ChargeAllocation(0);
    FailAllocationAfter(-1);
    return !stillArmed;
}

bool FailureReached(int successes, const std::function<void()>& step)
{
    FailAllocationAfter(successes);
    step();
    return DisarmFailure(successes);
}

std::size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long total = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &total, &resident);
    std::fclose(statm);
    // statm counts in pages: 2500 resident pages of 4096 bytes give 10240000. Zero means the
    // figure could not be read.
    return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))
                     : 0;
}
