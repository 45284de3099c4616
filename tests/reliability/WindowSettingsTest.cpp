// The whole viewer started over each bad state of its settings file: it starts with the defaults,
// shows one warning for a file that is there but cannot be read and none otherwise, draws its
// picture and exits normally.
#include "SettingsStates.h"
#include "Unprivileged.h"
#include "ViewerDriver.h"

#include <unistd.h>

namespace {

class WindowSettings : public ViewerDriver, public ::testing::WithParamInterface<SurvivalCase> { };

TEST_P(WindowSettings, ViewerStartsWithDefaults)
{
    const SurvivalCase& c = GetParam();
    const Place place { directory / "config" };
    ::setenv("XDG_CONFIG_HOME", place.configHome.c_str(), 1);
    const std::string model = CopyExample("water.MOL");
    OrdinaryUser user(directory);
    c.prepare(place);

    const int status = RunViewer(model, [&](TMoleculeWindow& window) {
        const ViewerSettings& s = window.Settings();
        const ViewerSettings defaults;
        EXPECT_EQ(s.ambient, defaults.ambient);
        EXPECT_EQ(s.reflect, defaults.reflect);
        EXPECT_EQ(s.specular, defaults.specular);
        EXPECT_EQ(s.highlight, defaults.highlight);
        EXPECT_EQ(s.background, defaults.background);
        EXPECT_EQ(window.LineOn(), 0);
        EXPECT_EQ(window.NoPicture(), 0);
        EXPECT_GT(window.Model()->placeCount, 0);
    });
    user.Restore();
    EXPECT_EQ(status, 0);
    // Besides the one warning, the only box allowed is the rotation tip of a fresh settings file.
    int warnings = 0;
    for (const std::string& box : host->BoxTexts()) {
        if (box == UnreadableFileWarning)
            ++warnings;
        else
            EXPECT_EQ(box.rfind(FyiTips[0].text, 0), 0u) << "unexpected message: " << box;
    }
    EXPECT_EQ(warnings, c.reading == Reading::WarnsOnce ? 1 : 0);
    ::chmod(place.directory().c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(States, WindowSettings, ::testing::ValuesIn(SurvivalCases),
    [](const ::testing::TestParamInfo<SurvivalCase>& row) { return std::string(row.param.name); });

} // namespace
