// A long session of the viewer: animation ticks, resizes from 1 x 1 to 2000 x 1500, Opens of good
// and bad files by turns (the good ones include a large imported structure), colour-mode switches
// and Surface dialogs, in rounds. The platform's holdings are taken after the first round, the
// resident memory after a tenth of the rounds; at the end, back in the same state, the holdings
// must be exactly those and resident memory must not have grown beyond a few percent (not
// checked under the sanitizers, whose quarantine keeps freed memory resident).
//
// The test command runs a short plan. ORBITRAX_SOAK=long runs the full one:
//   ORBITRAX_SOAK=long build/release/tests/reliability/reliability_window_tests --gtest_filter='Soak*'
#include "ViewerDriver.h"

#include "platform/win/Profile.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#    define ORBITRAX_RESIDENT_MEMORY_CHECKED 0
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
#        define ORBITRAX_RESIDENT_MEMORY_CHECKED 0
#    endif
#endif
#ifndef ORBITRAX_RESIDENT_MEMORY_CHECKED
#    define ORBITRAX_RESIDENT_MEMORY_CHECKED 1
#endif

namespace {

struct SoakPlan {
    int rounds;
    int ticks;
    int resizes;
    int opens;
    int modeSwitches;
    int surfaceDialogs;
    int largeWaters; // the waters of the large imported structure, three atoms each
    int savingSessions; // viewer runs whose settings writes fail, most of them
};

constexpr SoakPlan ShortPlan { 4, 40, 12, 12, 8, 4, 1000, 24 };
constexpr SoakPlan LongPlan { 100, 10000, 1000, 600, 500, 200, 33333, 500 };

bool LongSoak()
{
    const char* mode = std::getenv("ORBITRAX_SOAK");
    return mode != nullptr && std::strcmp(mode, "long") == 0;
}

// A protein-sized structure file: waters on a 3.1 angstrom grid, in PDB records, bonded by distance
// when imported.
std::string WatersPdb(int waters)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(waters) * 3 * 81);
    char line[96];
    int serial = 0;
    const auto atom = [&](const char* name, double x, double y, double z, const char* element) {
        ++serial;
        std::snprintf(line, sizeof line,
            "HETATM%5d %-4s HOH W%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial % 100000, name,
            (serial / 3) % 10000, x, y, z, element);
        text += line;
    };
    for (int i = 0; i < waters; ++i) {
        const double x = 3.1 * (i % 33), y = 3.1 * ((i / 33) % 33), z = 3.1 * (i / (33 * 33));
        atom(" O", x, y, z, " O");
        atom(" H1", x + 0.9572, y, z, " H");
        atom(" H2", x - 0.2400, y + 0.9266, z, " H");
    }
    return text;
}

// Sizes from a fixed sequence, so that every run meets the same ones; every 50 sizes start with
// the largest and the smallest, so the first round already reaches the largest picture.
struct SizeSequence {
    std::uint32_t state = 12345;
    int step = 0;
    void Next(int& width, int& height)
    {
        const int phase = step++ % 50;
        if (phase < 2) {
            width = phase == 0 ? 2000 : 1;
            height = phase == 0 ? 1500 : 1;
            return;
        }
        state = state * 1103515245u + 12345u;
        width = 1 + static_cast<int>((state >> 8) % 2000u);
        state = state * 1103515245u + 12345u;
        height = 1 + static_cast<int>((state >> 8) % 1500u);
    }
};

constexpr char QuietSettings[] = "[GENERAL]\nFYI=7\n";
constexpr char BadModel[] = "ATOM 1 0 0 0 1 RED\nATOM 2 1 0 0 1 PINK\n";

using Soak = ViewerDriver;

TEST_F(Soak, HoldingsReturnToBaselineAndMemoryStaysFlat)
{
    const bool full = LongSoak();
    const SoakPlan plan = full ? LongPlan : ShortPlan;
    WriteSettings(QuietSettings);
    const std::string good[] = { Example("caffeine.MOL"), Example("c60.MOL"),
        WriteFile("waters.pdb", WatersPdb(plan.largeWaters)) };
    const std::string bad = WriteFile("bad.MOL", BadModel);

    LiveCounts baseline;
    std::size_t residentAfterWarmUp = 0;
    int opens = 0;
    SizeSequence sizes;
    ASSERT_EQ(
        RunViewer(good[0],
            [&](TMoleculeWindow& window) {
                // Between a person's actions the desktop's event loop runs, and with it deferred work.
                const auto act = [&](const auto& action) {
                    action();
                    host->Pump(0);
                };
                for (int round = 0; round < plan.rounds; ++round) {
                    act([&] { Resize(window, 400, 300); });
                    act([&] { Command(window, MenuCommand::Animate); });
                    ASSERT_EQ(window.Animating(), 1);
                    for (int i = 0; i < plan.ticks / plan.rounds; ++i)
                        act([&] { Tick(window); });
                    act([&] { Command(window, MenuCommand::Stop); });
                    for (int i = 0; i < plan.resizes / plan.rounds; ++i) {
                        int width = 0;
                        int height = 0;
                        sizes.Next(width, height);
                        act([&] { Resize(window, width, height); });
                        ASSERT_EQ(window.NoPicture(), 0) << width << " x " << height;
                    }
                    act([&] { Resize(window, 400, 300); });
                    for (int i = 0; i < plan.opens / plan.rounds; ++i, ++opens)
                        act([&] { Open(*host, window, opens % 2 == 0 ? bad : good[(opens / 2) % 3]); });
                    // A good file last, so that every round ends with the same molecule.
                    act([&] { Open(*host, window, good[0]); });
                    for (int i = 0; i < plan.modeSwitches / plan.rounds; ++i)
                        act([&] {
                            Command(window, i % 2 == 0 ? MenuCommand::Dither : MenuCommand::Colour256);
                        });
                    act([&] { Command(window, MenuCommand::Colour256); });
                    for (int i = 0; i < plan.surfaceDialogs / plan.rounds; ++i)
                        act([&] { SurfaceWithOk(*host, window); });
                    ASSERT_TRUE(IsWindow(window.HWindow));
                    if (round == 0)
                        baseline = CountLive();
                    // Resident memory is taken after a tenth of the rounds: the renderer's worker
                    // threads each keep an allocation arena of their own, which fill over the first
                    // rounds of large frames and then stay.
                    if (round == std::max(1, plan.rounds / 10) - 1)
                        residentAfterWarmUp = ResidentBytes();
                }
                EXPECT_EQ(CountLive(), baseline);
                const std::size_t residentAtEnd = ResidentBytes();
                const double growth = 100.0
                    * (static_cast<double>(residentAtEnd) - static_cast<double>(residentAfterWarmUp))
                    / static_cast<double>(residentAfterWarmUp);
                std::printf(
                    "[ soak     ] %s plan: %d ticks, %d resizes, %d opens (a structure of %d atoms among "
                    "them), %d mode switches, %d Surface dialogs; resident %.1f MB after the warm-up, "
                    "%.1f MB at the end (%+.2f %%)\n",
                    full ? "long" : "short", plan.ticks, plan.resizes, plan.opens, 3 * plan.largeWaters,
                    plan.modeSwitches, plan.surfaceDialogs,
                    static_cast<double>(residentAfterWarmUp) / 1048576.0,
                    static_cast<double>(residentAtEnd) / 1048576.0, growth);
                if (full && ORBITRAX_RESIDENT_MEMORY_CHECKED) {
                    EXPECT_LT(growth, 5.0);
                }
            }),
        0);
    // One message for each bad file, and nothing else.
    EXPECT_EQ(host->boxes.size(), static_cast<std::size_t>((opens + 1) / 2));
}

// Viewer runs whose settings writes fail on the way, at a different byte each time, as on a full
// disk: the file is each time the one before, byte for byte, with nothing left beside it, and no
// message is shown (errors in writing are not reported). Every fourth run writes normally and the
// file is then the new whole set. The platform's holdings are back at zero after every run.
TEST_F(Soak, FailingSettingsWritesLeaveTheFileWhole)
{
    const SoakPlan plan = LongSoak() ? LongPlan : ShortPlan;
    WriteSettings(QuietSettings);
    const auto bytes = [&] {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto beside = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(SettingsPath().parent_path()))
            count += entry.path().filename().string().find(".orbitrax-tmp-") != std::string::npos ? 1 : 0;
        return count;
    };
    const LiveCounts idle = CountLive();
    std::string kept = bytes();
    int failed = 0;
    for (int session = 0; session < plan.savingSessions; ++session) {
        SCOPED_TRACE(session);
        const bool fails = session % 4 != 3;
        // Somewhere inside the new text, which is as long as the old one (the last key the first
        // time, when the file still lacks most of them).
        const long failAfter = (session * 37) % static_cast<long>(std::max<std::size_t>(kept.size(), 16));
        host->boxes.clear();
        ASSERT_EQ(RunViewer(Example("water.MOL"),
                      [&](TMoleculeWindow& window) {
                          // A change to save: the lines switched.
                          Command(window, MenuCommand::DrawLines);
                          if (fails)
                              FailProfileWritesAfter(failAfter);
                      }),
            0);
        FailProfileWritesAfter(-1);
        EXPECT_TRUE(host->boxes.empty());
        EXPECT_EQ(beside(), 0);
        EXPECT_EQ(CountLive(), idle);
        if (fails) {
            ++failed;
            ASSERT_EQ(bytes(), kept) << "a failed save changed the file";
        } else {
            const std::string now = bytes();
            ASSERT_NE(now, kept) << "a normal save did not write";
            EXPECT_NE(now.find("LINEON="), std::string::npos);
            kept = now;
        }
    }
    std::printf("[ soak     ] %d viewer runs, %d with failing settings writes: the file whole every time\n",
        plan.savingSessions, failed);
}

// Every change of a menu item (a check mark, a grayed command) rebuilds the desktop's menu bar.
// The rebuild once kept every earlier menu tree as a child of the bar: about 50 KB for each
// change, so an Open (sixteen items enabled) cost almost a megabyte that came back only with the
// window. A thousand toggles of Draw Lines now leave resident memory where it was.
TEST_F(Soak, MenuBarRebuildsDoNotPileUp)
{
    if (!ORBITRAX_RESIDENT_MEMORY_CHECKED)
        GTEST_SKIP() << "the sanitizers keep freed memory resident";
    WriteSettings(QuietSettings);
    ASSERT_EQ(RunViewer(Example("water.MOL"),
                  [&](TMoleculeWindow& window) {
                      const auto toggle = [&](int times) {
                          for (int i = 0; i < times; ++i) {
                              Command(window, MenuCommand::DrawLines);
                              host->Pump(0);
                          }
                      };
                      toggle(100);
                      const std::size_t before = ResidentBytes();
                      toggle(1000);
                      const std::size_t after = ResidentBytes();
                      EXPECT_LT(static_cast<double>(after) - static_cast<double>(before), 16.0 * 1048576.0)
                          << "resident memory grew from " << before << " to " << after << " bytes";
                  }),
        0);
}

} // namespace
