// Every allocation the viewer makes through the platform, made to fail one at a time: at start-up,
// during a resize, Open, Copy, a colour-mode switch, the Surface and Background commands and an
// animation tick. In each case the viewer shows the message it has for that failure (and no other),
// keeps running, and once the step has succeeded again it holds exactly what it held before:
// the same blocks, objects, DCs and timers, and the same picture on the screen.
#include "ViewerDriver.h"

#include "platform/win/Faults.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "render/Scene.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Tips would be message boxes of their own; every bit set keeps them away.
constexpr char QuietSettings[] = "[GENERAL]\nFYI=7\n";

class FaultInjection : public ViewerDriver {
protected:
    void SetUp() override
    {
        ViewerDriver::SetUp();
        WriteSettings(QuietSettings);
    }
};

struct Driver {
    RecordingHost& host;
    TMoleculeWindow& window;
    std::string model;
};

struct FaultStep {
    const char* name;
    // Every one of these is shown by some failure of the walk, and no failure shows anything else.
    std::vector<std::string> messages;
    void (*prepare)(Driver&); // fault-free, before the state to return to is taken
    void (*act)(Driver&); // the step whose allocations fail
    // The step again, without failure: it brings back the state from before act (for a tick, the
    // same holdings; the picture has turned).
    void (*recover)(Driver&);
    bool sameScreen;
};

void Nothing(Driver&) { }

const FaultStep FaultSteps[] = {
    { "resize", { NoPictureMemoryMessage }, Nothing, [](Driver& d) { Resize(d.window, 640, 480); },
        [](Driver& d) { Resize(d.window, 400, 300); }, true },
    { "open", {}, Nothing, [](Driver& d) { Open(d.host, d.window, d.model); },
        [](Driver& d) { Open(d.host, d.window, d.model); }, true },
    // The first copy fills the clipboard, whose contents every later copy replaces.
    { "copy", { ClipboardMemoryMessage, ClipboardBitmapMessage },
        [](Driver& d) { Command(d.window, MenuCommand::Copy); },
        [](Driver& d) { Command(d.window, MenuCommand::Copy); },
        [](Driver& d) { Command(d.window, MenuCommand::Copy); }, true },
    { "colour_modes", { NoPictureMemoryMessage }, Nothing,
        [](Driver& d) {
            Command(d.window, MenuCommand::Dither);
            Command(d.window, MenuCommand::Colour256);
        },
        [](Driver& d) {
            Command(d.window, MenuCommand::Dither);
            Command(d.window, MenuCommand::Colour256);
        },
        true },
    { "surface", {}, Nothing, [](Driver& d) { SurfaceWithOk(d.host, d.window); },
        [](Driver& d) { SurfaceWithOk(d.host, d.window); }, true },
    { "background", {}, Nothing,
        [](Driver& d) {
            Background(d.host, d.window, RGB(0, 0, 160));
            Background(d.host, d.window, RGB(0, 0, 0));
        },
        [](Driver& d) {
            Background(d.host, d.window, RGB(0, 0, 160));
            Background(d.host, d.window, RGB(0, 0, 0));
        },
        true },
    { "animation_tick", {}, [](Driver& d) { Command(d.window, MenuCommand::Animate); },
        [](Driver& d) { Tick(d.window); }, [](Driver& d) { Tick(d.window); }, false },
};

class FaultWalk : public FaultInjection, public ::testing::WithParamInterface<FaultStep> { };

// What Copy left on the clipboard belongs to the clipboard, not to the viewer.
void EmptyTheClipboard()
{
    OpenClipboard(HWND());
    EmptyClipboard();
    CloseClipboard();
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

bool HoldsNoMoreThan(const LiveCounts& a, const LiveCounts& b)
{
    return a.globalBlocks <= b.globalBlocks && a.localBlocks <= b.localBlocks && a.gdiObjects <= b.gdiObjects
        && a.palettes <= b.palettes && a.dcs <= b.dcs && a.timers <= b.timers
        && a.chargedBytes <= b.chargedBytes;
}

bool Listed(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST_P(FaultWalk, EachAllocationOfTheStepMayFail)
{
    const FaultStep& step = GetParam();
    const LiveCounts idle = CountLive();
    std::set<std::string> seen;
    int points = 0;
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Driver driver { *host, window, Example("caffeine.MOL") };
        Resize(window, 400, 300);
        step.prepare(driver);
        ASSERT_EQ(window.NoPicture(), 0);
        const LiveCounts before = CountLive();
        const std::vector<std::uint32_t> screen = Screen(window);
        host->boxes.clear();
        for (int successes = 0;; ++successes) {
            SCOPED_TRACE("allocation " + std::to_string(successes + 1) + " of " + step.name + " failing");
            const bool reached = FailureReached(successes, [&] { step.act(driver); });
            ASSERT_TRUE(IsWindow(window.HWindow));
            for (const std::string& box : host->BoxTexts()) {
                EXPECT_TRUE(Listed(step.messages, box)) << "unexpected message: " << box;
                seen.insert(box);
            }
            if (!reached) {
                EXPECT_TRUE(host->boxes.empty()) << "the step without failure showed a message";
            }
            host->boxes.clear();

            step.recover(driver);
            EXPECT_TRUE(host->boxes.empty())
                << "the step again, without failure, showed " << host->boxes.front().text;
            EXPECT_EQ(window.NoPicture(), 0);
            EXPECT_EQ(CountLive(), before);
            if (step.sameScreen) {
                EXPECT_TRUE(Screen(window) == screen) << "the picture differs after the step succeeded again";
            }
            host->boxes.clear();
            if (!reached || ::testing::Test::HasFailure())
                break;
            ++points;
            ASSERT_LT(successes, 10000) << "the walk does not end";
        }
    });
    EmptyTheClipboard();
    EXPECT_EQ(CountLive(), idle) << "the viewer left something behind at exit";
    EXPECT_EQ(seen, std::set<std::string>(step.messages.begin(), step.messages.end()));
    std::printf("[ walk     ] %s: %d allocation points\n", step.name, points);
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultWalk, ::testing::ValuesIn(FaultSteps),
    [](const ::testing::TestParamInfo<FaultStep>& row) { return std::string(row.param.name); });

// Start-up: a failure before the window exists, during its set-up or at its first size. Set-up
// failures end the program after their message, with the settings written all the same; a failed
// first size leaves the red screen until the next size. Either way nothing is left behind.
TEST_F(FaultInjection, StartUpSurvivesEachAllocationFailing)
{
    // The clean run: what a recovered window shows and holds.
    std::vector<std::uint32_t> cleanScreen;
    LiveCounts cleanCounts;
    // Two sizes, so that a failed first size is made good, and a turn with the mouse, whose
    // preview draws with the window's pen.
    const auto settle = [](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Resize(window, 400, 300);
        Drag(window, 200, 150, 230, 170);
    };
    ASSERT_EQ(RunViewer(Example("caffeine.MOL"),
                  [&](TMoleculeWindow& window) {
                      settle(window);
                      cleanScreen = Screen(window);
                      cleanCounts = CountLive();
                  }),
        0);
    ASSERT_TRUE(host->boxes.empty());
    const LiveCounts idle = CountLive();

    const std::vector<std::string> expected
        = { LocalMemoryMessage, ModelMemoryMessage, NoPictureMemoryMessage };
    std::set<std::string> seen;
    int points = 0;
    for (int successes = 0;; ++successes) {
        SCOPED_TRACE("allocation " + std::to_string(successes + 1) + " of start-up failing");
        host->boxes.clear();
        WriteSettings(QuietSettings); // without AMBIENT: the exit writes every key
        bool reached = false;
        bool disarmed = false;
        bool windowRan = false;
        RunViewer(
            Example("caffeine.MOL"),
            [&](TMoleculeWindow& window) {
                reached = DisarmFailure(successes);
                disarmed = true;
                windowRan = true;
                const std::vector<std::string> shown = host->BoxTexts();
                settle(window);
                EXPECT_EQ(host->BoxTexts(), shown) << "the sizes after the failure showed a message";
                EXPECT_EQ(window.NoPicture(), 0);
                // A start-up object whose making failed without a message (the pen) stays missing.
                EXPECT_TRUE(HoldsNoMoreThan(CountLive(), cleanCounts)) << CountLive() << " > " << cleanCounts;
                EXPECT_TRUE(Screen(window) == cleanScreen);
            },
            [&] { FailAllocationAfter(successes); });
        if (!disarmed)
            reached = DisarmFailure(successes);
        for (const std::string& box : host->BoxTexts()) {
            EXPECT_TRUE(Listed(expected, box)) << "unexpected message: " << box;
            seen.insert(box);
        }
        if (!windowRan) {
            EXPECT_EQ(host->boxes.size(), 1u) << "a set-up that gave up says why, once";
        }
        EXPECT_NE(ReadAll(SettingsPath()).find("AMBIENT=128"), std::string::npos)
            << "the settings are written on every exit";
        EXPECT_EQ(CountLive(), idle) << "the viewer left something behind";
        if (!reached || HasFailure())
            break;
        ++points;
        ASSERT_LT(successes, 10000) << "the walk does not end";
    }
    EXPECT_EQ(seen, std::set<std::string>(expected.begin(), expected.end()));
    std::printf("[ walk     ] start-up: %d allocation points\n", points);
}

// DeleteObject refusing (as a display driver may for an object still selected somewhere): the
// viewer goes through every step that replaces or frees a palette, pen, brush or bitmap and shows
// the very same pictures as with deletion working. What was refused stays alive; nothing else.
TEST_F(FaultInjection, RefusedDeletionsChangeNoPicture)
{
    const auto steps = [&](TMoleculeWindow& window, std::vector<std::vector<std::uint32_t>>& screens) {
        Resize(window, 400, 300);
        Resize(window, 500, 350);
        screens.push_back(Screen(window));
        Command(window, MenuCommand::Dither);
        screens.push_back(Screen(window));
        Command(window, MenuCommand::Colour256);
        Command(window, MenuCommand::Copy);
        Command(window, MenuCommand::Copy);
        SurfaceWithOk(*host, window);
        Background(*host, window, RGB(0, 0, 160));
        screens.push_back(Screen(window));
        Open(*host, window, Example("c60.MOL"));
        Drag(window, 100, 100, 140, 120);
        screens.push_back(Screen(window));
    };
    std::vector<std::vector<std::uint32_t>> clean;
    ASSERT_EQ(RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) { steps(window, clean); }), 0);
    EmptyTheClipboard();
    const LiveCounts idle = CountLive();
    host->boxes.clear();
    WriteSettings(QuietSettings); // the first run saved its new background

    std::vector<std::vector<std::uint32_t>> refused;
    ASSERT_EQ(RunViewer(
                  Example("caffeine.MOL"), [&](TMoleculeWindow& window) { steps(window, refused); },
                  [] { SetDeleteObjectFailure(true); }),
        0);
    SetDeleteObjectFailure(false);
    EXPECT_TRUE(host->boxes.empty());
    ASSERT_EQ(refused.size(), clean.size());
    for (std::size_t i = 0; i < clean.size(); ++i)
        EXPECT_TRUE(refused[i] == clean[i]) << "picture " << i << " differs";
    EmptyTheClipboard();
    const LiveCounts left = CountLive();
    EXPECT_GE(left.gdiObjects, idle.gdiObjects);
    EXPECT_EQ(left.globalBlocks, idle.globalBlocks);
    EXPECT_EQ(left.localBlocks, idle.localBlocks);
    EXPECT_EQ(left.dcs, idle.dcs);
}

} // namespace
