// The settings file in the states a desktop can leave it in: the viewer must start with the
// defaults, warn once when a file is there but cannot be read, never hang on it, and never
// destroy what is there when it writes back.
#include "settings/ViewerSettings.h"

#include "SettingsStates.h"
#include "Unprivileged.h"

#include "platform/win/Profile.h"

#include "tests/support/SavedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RecordingMessages final : SettingsMessages {
    std::vector<std::string> said;
    void Warn(const char* text) override { said.emplace_back(text); }
    bool AskTip(const char* text) override
    {
        said.emplace_back(text);
        return false;
    }
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Values unlike every default, so that a reload shows whether they were written.
ViewerSettings Chosen()
{
    ViewerSettings chosen;
    chosen.ambient = 77;
    chosen.reflect = 12;
    chosen.specular = 200;
    chosen.highlight = 3;
    chosen.lightX = -32768;
    chosen.lightY = 9;
    chosen.lightZ = 0;
    chosen.background = RGB(0x12, 0xAB, 0xFF);
    chosen.solid = 16;
    chosen.fyi = 32768;
    return chosen;
}

bool SameStoredValues(const ViewerSettings& a, const ViewerSettings& b)
{
    return a.ambient == b.ambient && a.reflect == b.reflect && a.specular == b.specular
        && a.highlight == b.highlight && a.lightX == b.lightX && a.lightY == b.lightY && a.lightZ == b.lightZ
        && a.background == b.background && a.solid == b.solid && a.fyi == b.fyi;
}

class SettingsSurvival : public ::testing::TestWithParam<SurvivalCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        root = temp.path();
        place.configHome = root / "config";
        ::setenv("XDG_CONFIG_HOME", place.configHome.c_str(), 1);
        ASSERT_EQ(ProfilePath(SettingsFileName), place.file().string());
    }
    void TearDown() override { ::chmod(place.directory().c_str(), 0700); }

    // Every path below configHome with its type and, for files, its bytes.
    std::vector<std::string> Snapshot() const
    {
        std::vector<std::string> entries;
        std::error_code error;
        const fs::file_status top = fs::symlink_status(place.configHome, error);
        entries.push_back(std::to_string(static_cast<int>(top.type())));
        if (top.type() == fs::file_type::regular)
            entries.push_back(ReadAll(place.configHome));
        if (top.type() != fs::file_type::directory)
            return entries;
        for (auto it = fs::recursive_directory_iterator(place.configHome, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::file_type type = it->symlink_status().type();
            struct stat info { };
            ::lstat(it->path().c_str(), &info);
            // The inode, size and mode tell a replaced file even where its bytes cannot be read.
            entries.push_back(it->path().string() + " " + std::to_string(static_cast<int>(type)) + " "
                + std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " "
                + std::to_string(info.st_mode));
            if (type == fs::file_type::regular)
                entries.push_back(ReadAll(it->path()));
        }
        return entries;
    }

    TempDirectory temp { "orbitrax-survival" };
    fs::path root;
    Place place;
    SavedEnvironment configHomeBefore { "XDG_CONFIG_HOME" };
};

TEST_P(SettingsSurvival, StartsWithDefaultsAndKeepsWhatIsThere)
{
    const SurvivalCase& c = GetParam();
    {
        OrdinaryUser user(root);
        c.prepare(place);
    }
    // Taken with every right, so that even an unreadable file's bytes are compared.
    const std::vector<std::string> before = Snapshot();
    const std::string bytesBefore = c.afterSave == AfterSave::Written ? ReadAll(place.file()) : "";

    ViewerSettings loaded = Chosen();
    std::int16_t lineOn = 5;
    RecordingMessages messages;
    OrdinaryUser user(root);
    LoadSettings(loaded, lineOn, SettingsFileName, messages);
    EXPECT_TRUE(SameStoredValues(loaded, ViewerSettings()));
    EXPECT_EQ(lineOn, 0);
    const std::vector<std::string> warned = c.reading == Reading::WarnsOnce
        ? std::vector<std::string> { UnreadableFileWarning }
        : std::vector<std::string>();
    EXPECT_EQ(messages.said, warned);

    // What the run changed is saved over the record read at start, as the window does.
    ViewerSettings changed = Chosen();
    changed.leaveFileAlone = loaded.leaveFileAlone;
    SaveSettings(changed, 1, SettingsFileName);
    user.Restore();
    if (c.afterSave == AfterSave::Untouched) {
        EXPECT_EQ(Snapshot(), before);
        return;
    }
    // Whatever the file held stays, byte for byte, ahead of the sections written after it.
    EXPECT_EQ(ReadAll(place.file()).substr(0, bytesBefore.size()), bytesBefore);
    EXPECT_TRUE(fs::is_symlink(place.file()) == (std::string(c.name) == "dangling_link"));
    ViewerSettings reloaded;
    messages.said.clear();
    LoadSettings(reloaded, lineOn, SettingsFileName, messages);
    EXPECT_TRUE(SameStoredValues(reloaded, Chosen()));
    EXPECT_EQ(lineOn, 1);
    EXPECT_EQ(messages.said, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(States, SettingsSurvival, ::testing::ValuesIn(SurvivalCases),
    [](const ::testing::TestParamInfo<SurvivalCase>& row) { return std::string(row.param.name); });

} // namespace
