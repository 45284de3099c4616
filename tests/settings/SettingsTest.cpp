// Reading, validating and writing the settings file, and the tips.
#include "settings/ViewerSettings.h"

#include "platform/win/Host.h"
#include "platform/win/User.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for the message boxes: keeps the texts in order and answers each tip at once with
// answerCancel, where false means OK.
struct RecordingMessages final : SettingsMessages {
    std::vector<std::string> warnings;
    std::vector<std::string> tips;
    bool answerCancel = false;

    void Warn(const char* text) override { warnings.emplace_back(text); }
    bool AskTip(const char* text) override
    {
        tips.emplace_back(text);
        return answerCancel;
    }
};

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed TempDirectory has an empty path, which would make the settings file
        // /ORBITRAX.INI in the root directory. A fatal failure here keeps the test body from
        // running.
        ASSERT_FALSE(temp.path().empty());
        directory = temp.path().string();
        path = directory + "/ORBITRAX.INI";
    }

    // The stream is a temporary that closes at the end of the statement, so the whole text is in
    // the file before anything loads it. Earlier content is replaced.
    void Write(const std::string& text) const { std::ofstream(path) << text; }
    std::string Read() const
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Loads over fresh defaults. lineOn starts at -7, which is neither 0 nor 1, so either of these
    // afterwards shows that LoadSettings set it. The recorded warnings are not cleared and would
    // add up over several loads.
    void Load()
    {
        settings = ViewerSettings();
        lineOn = -7;
        LoadSettings(settings, lineOn, path.c_str(), messages);
    }

    TempDirectory temp { "orbitrax-settings" };
    std::string directory;
    std::string path;
    ViewerSettings settings;
    std::int16_t lineOn = 0;
    RecordingMessages messages;
};

TEST_F(SettingsFile, MissingFileGivesEveryDefaultWithoutWarning)
{
    settings.ambient = 1;
    settings.fyi = 3;
    settings.background = RGB(1, 2, 3);
    Load();
    EXPECT_EQ(settings.ambient, 128);
    EXPECT_EQ(settings.reflect, 255);
    EXPECT_EQ(settings.specular, 0);
    EXPECT_EQ(settings.highlight, 16);
    EXPECT_EQ(settings.lightX, 1);
    EXPECT_EQ(settings.lightY, 1);
    EXPECT_EQ(settings.lightZ, 1);
    EXPECT_EQ(settings.background, RGB(0, 0, 0));
    EXPECT_EQ(settings.solid, 0);
    EXPECT_EQ(settings.fyi, 0);
    EXPECT_EQ(lineOn, 0);
    EXPECT_TRUE(messages.warnings.empty());
}

// One settings file and the one value to look at after loading it. The value is fetched by a
// function because lineOn is kept outside ViewerSettings; the 32-bit result keeps fyi's 32768
// positive, where 16 signed bits would make it -32768.
struct ValueCase {
    const char* name;
    const char* file; // the whole settings file
    std::int32_t (*field)(const ViewerSettings&, std::int16_t lineOn);
    std::int32_t expected;
    const char* warning; // nullptr: none
};

std::int32_t Ambient(const ViewerSettings& s, std::int16_t) { return s.ambient; }
std::int32_t Reflect(const ViewerSettings& s, std::int16_t) { return s.reflect; }
std::int32_t Specular(const ViewerSettings& s, std::int16_t) { return s.specular; }
std::int32_t Highlight(const ViewerSettings& s, std::int16_t) { return s.highlight; }
std::int32_t LightX(const ViewerSettings& s, std::int16_t) { return s.lightX; }
std::int32_t LightY(const ViewerSettings& s, std::int16_t) { return s.lightY; }
std::int32_t LightZ(const ViewerSettings& s, std::int16_t) { return s.lightZ; }
std::int32_t Background(const ViewerSettings& s, std::int16_t)
{
    return static_cast<std::int32_t>(s.background);
}
std::int32_t Solid(const ViewerSettings& s, std::int16_t) { return s.solid; }
std::int32_t Fyi(const ViewerSettings& s, std::int16_t) { return s.fyi; }
// The only reader that uses the second argument; the others take it so that all fit the table's
// pointer type.
std::int32_t LineOn(const ViewerSettings&, std::int16_t lineOn) { return lineOn; }

// Packs a colour as RGB does, with red in the low byte: Colour(255, 128, 0) is 255 + 128 * 256 =
// 33023.
constexpr std::int32_t Colour(int r, int g, int b) { return r | g << 8 | b << 16; }

// A number out of range brings back the default and a warning, but light values are clamped to 16
// bits in silence. Text that is no number counts as 0, not as the default: AMBIENT=abc gives 0,
// not 128. RGB items are hexadecimal, so 100 is 256 and too large, and FF80 is one item of 65408;
// items that are missing or follow an unreadable one are 0. FYI=32768 and FYI=-32768 are the same
// 16 bits, so both give 32768.
const ValueCase ValueCases[] = {
    { "ambient_in_range", "[SURFACE]\nAMBIENT=200\n", Ambient, 200, nullptr },
    { "ambient_300", "[SURFACE]\nAMBIENT=300\n", Ambient, 128, AmbientWarning },
    { "ambient_minus_1", "[SURFACE]\nAMBIENT=-1\n", Ambient, 128, AmbientWarning },
    // Would wrap to 128 in 16 bits; it is out of range instead.
    { "ambient_65664", "[SURFACE]\nAMBIENT=65664\n", Ambient, 128, AmbientWarning },
    { "ambient_overflow", "[SURFACE]\nAMBIENT=99999999999\n", Ambient, 128, AmbientWarning },
    { "ambient_not_a_number", "[SURFACE]\nAMBIENT=abc\n", Ambient, 0, nullptr },
    { "ambient_empty", "[surface]\nambient = \n", Ambient, 0, nullptr },
    { "reflect_256", "[SURFACE]\nREFLECT=256\n", Reflect, 255, ReflectWarning },
    { "specular_minus_5", "[SURFACE]\nSPECULAR=-5\n", Specular, 0, SpecularWarning },
    { "highlight_0", "[SURFACE]\nHIGHLIGHT=0\n", Highlight, 0, nullptr },
    { "highlight_17", "[SURFACE]\nHIGHLIGHT=17\n", Highlight, 16, HighlightWarning },
    { "light_lowest", "[LIGHT]\nX=-32768\n", LightX, -32768, nullptr },
    { "light_clamped_high", "[LIGHT]\nY=40000\n", LightY, 32767, nullptr },
    { "light_clamped_low", "[LIGHT]\nZ=-99999\n", LightZ, -32768, nullptr },
    { "light_zero_kept", "[LIGHT]\nX=0\nY=0\nZ=0\n", LightZ, 0, nullptr },
    { "rgb_two_of_three", "[BACKGROUND]\nRGB=FF 80\n", Background, Colour(255, 128, 0), nullptr },
    { "rgb_100", "[BACKGROUND]\nRGB=100 0 0\n", Background, 0, RgbWarning },
    { "rgb_10000", "[BACKGROUND]\nRGB=0 10000 0\n", Background, 0, RgbWarning },
    { "rgb_stops_at_bad_item", "[BACKGROUND]\nRGB=FF ZZ 80\n", Background, Colour(255, 0, 0), nullptr },
    { "rgb_prefix_and_sign", "[BACKGROUND]\nRGB=0x1f +2 -0\n", Background, Colour(31, 2, 0), nullptr },
    { "rgb_negative", "[BACKGROUND]\nRGB=-1 0 0\n", Background, 0, RgbWarning },
    { "rgb_run_together", "[BACKGROUND]\nRGB=FF80\n", Background, 0, RgbWarning },
    { "solid_16", "[BACKGROUND]\nSOLID=16\n", Solid, 16, nullptr },
    { "solid_17", "[BACKGROUND]\nSOLID=17\n", Solid, 0, SolidWarning },
    { "fyi_32768", "[GENERAL]\nFYI=32768\n", Fyi, 32768, nullptr },
    { "fyi_minus_32768", "[GENERAL]\nFYI=-32768\n", Fyi, 32768, nullptr },
    { "fyi_32769", "[GENERAL]\nFYI=32769\n", Fyi, 0, FyiWarning },
    { "fyi_minus_1", "[GENERAL]\nFYI=-1\n", Fyi, 0, FyiWarning },
    { "fyi_70000", "[GENERAL]\nFYI=70000\n", Fyi, 0, FyiWarning },
    { "lineon_1", "[GENERAL]\nLINEON=1\n", LineOn, 1, nullptr },
    { "lineon_2", "[GENERAL]\nLINEON=2\n", LineOn, 0, LineOnWarning },
};

class SettingsValue : public SettingsFile, public ::testing::WithParamInterface<ValueCase> { };

// Each row runs as a test of its own with a new fixture, so no warning is left over from another
// row.
TEST_P(SettingsValue, IsReadOrResetWithItsWarning)
{
    const ValueCase& c = GetParam();
    Write(c.file);
    Load();
    EXPECT_EQ(c.field(settings, lineOn), c.expected);
    // front() is evaluated only when the check fails, and then the list has an element. Where a
    // warning is due, the list must hold that one text and nothing more.
    if (c.warning == nullptr)
        EXPECT_TRUE(messages.warnings.empty()) << messages.warnings.front();
    else
        EXPECT_EQ(messages.warnings, std::vector<std::string> { c.warning });
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsValue, ::testing::ValuesIn(ValueCases),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsFile, EachBadValueWarnsOnceInKeyOrder)
{
    // The keys stand in the file in exactly the reverse of the expected order, so warnings given
    // in file order would fail. 1FF is hexadecimal for 511, above the limit of 255.
    Write("[GENERAL]\nLINEON=5\nFYI=-2\n[BACKGROUND]\nSOLID=99\nRGB=1FF 0 0\n[SURFACE]\nHIGHLIGHT=20\n"
          "SPECULAR=300\nREFLECT=-9\nAMBIENT=256\n");
    Load();
    const std::vector<std::string> expected { AmbientWarning, ReflectWarning, SpecularWarning,
        HighlightWarning, RgbWarning, SolidWarning, FyiWarning, LineOnWarning };
    EXPECT_EQ(messages.warnings, expected);
}

TEST_F(SettingsFile, SaveWritesEveryKeyAndReadsBackUnchanged)
{
    // Each value differs from its default, so a key that was not written would come back as the
    // default and fail below. That is why highlight is 0, where the default is 16.
    settings.ambient = 10;
    settings.reflect = 20;
    settings.specular = 30;
    settings.highlight = 0;
    settings.lightX = -32768;
    settings.lightY = -5;
    settings.lightZ = 0;
    settings.background = RGB(255, 128, 0);
    settings.solid = 14;
    settings.fyi = 32768;
    SaveSettings(settings, 1, path.c_str());

    const std::string text = Read();
    EXPECT_NE(text.find("RGB=FF 80 0"), std::string::npos) << text;
    EXPECT_NE(text.find("X=-32768"), std::string::npos) << text;
    // fyi is written as a signed 16-bit number: 32768 has only the top bit set, which reads as
    // -32768.
    EXPECT_NE(text.find("FYI=-32768"), std::string::npos) << text;
    EXPECT_NE(text.find("HIGHLIGHT=0"), std::string::npos) << text;

    // Load replaces settings, so the values to compare with are copied first.
    const ViewerSettings saved = settings;
    Load();
    EXPECT_TRUE(messages.warnings.empty());
    EXPECT_EQ(settings.ambient, saved.ambient);
    EXPECT_EQ(settings.reflect, saved.reflect);
    EXPECT_EQ(settings.specular, saved.specular);
    EXPECT_EQ(settings.highlight, saved.highlight);
    EXPECT_EQ(settings.lightX, saved.lightX);
    EXPECT_EQ(settings.lightY, saved.lightY);
    EXPECT_EQ(settings.lightZ, saved.lightZ);
    EXPECT_EQ(settings.background, saved.background);
    EXPECT_EQ(settings.solid, saved.solid);
    EXPECT_EQ(settings.fyi, saved.fyi);
    EXPECT_EQ(lineOn, 1);
}

TEST_F(SettingsFile, BlackIsWrittenAsThreeZeros)
{
    SaveSettings(ViewerSettings(), 0, path.c_str());
    EXPECT_NE(Read().find("RGB=0 0 0"), std::string::npos) << Read();
}

TEST(Tips, CancelSwitchesTheTipOffAndOkKeepsIt)
{
    RecordingMessages messages;
    // fyi holds the bits of the tips that are switched off. One bit is set from the start to show
    // that Cancel adds the spin tip's bit and keeps what was there: 1 becomes 3.
    std::uint16_t fyi = 1;

    ShowTip(TipSpin, fyi, messages);
    ASSERT_EQ(messages.tips.size(), 1u);
    EXPECT_EQ(messages.tips[0],
        "Use the mouse to change the direction that the molecule is rotating.\n\n"
        "CANCEL to stop this message appearing again.");
    EXPECT_EQ(fyi, 1) << "OK keeps the tip";

    messages.answerCancel = true;
    ShowTip(TipSpin, fyi, messages);
    EXPECT_EQ(fyi, 3);

    ShowTip(TipSpin, fyi, messages);
    ShowTip(TipRotate, fyi, messages);
    EXPECT_EQ(messages.tips.size(), 2u) << "switched-off tips are not shown";
}

TEST(Tips, LightTipKeepsItsLineBreaks)
{
    RecordingMessages messages;
    std::uint16_t fyi = 0;
    ShowTip(TipLight, fyi, messages);
    ASSERT_EQ(messages.tips.size(), 1u);
    EXPECT_EQ(messages.tips[0],
        "Check on the preview sphere in the Surface dialog box to change the direction of the light.\n"
        "Left - Place light infront of sphere.\nRight - Place light behind sphere.\n\n"
        "CANCEL to stop this message appearing again.");
}

// The viewer's boxes: no owner (the window does not exist yet when settings are read).
struct BoxRecorder final : Host {
    // The texts are copied into strings, so they can be compared after the call that passed the
    // pointers has returned.
    struct Box {
        HWND owner;
        std::string text;
        std::string title;
        UINT flags;
    };
    std::vector<Box> boxes;
    int answer = IDOK;
    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override
    {
        boxes.push_back({ owner, text, title, flags });
        return answer;
    }
};

TEST(SettingsBoxes, WarningsAndTipsAreShownInTheirBoxes)
{
    BoxRecorder recorder;
    SetHost(&recorder);
    MessageBoxSettingsMessages().Warn(SolidWarning);
    recorder.answer = IDCANCEL;
    std::uint16_t fyi = 0;
    // Without a messages argument the tip goes through the message boxes, so recorder sees it and
    // answers Cancel.
    ShowTip(TipRotate, fyi);
    // recorder is a local object, so the host must let go of it before it is destroyed. Doing so
    // ahead of the checks covers an ASSERT that returns early.
    SetHost(nullptr);

    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_FALSE(recorder.boxes[0].owner);
    EXPECT_EQ(recorder.boxes[0].text, SolidWarning);
    EXPECT_EQ(recorder.boxes[0].title, "INI file error");
    EXPECT_EQ(recorder.boxes[0].flags, MB_ICONEXCLAMATION | MB_OK);
    EXPECT_FALSE(recorder.boxes[1].owner);
    EXPECT_EQ(recorder.boxes[1].title, "For Your Interest");
    EXPECT_EQ(recorder.boxes[1].flags, MB_ICONINFORMATION | MB_OKCANCEL);
    EXPECT_EQ(fyi, TipRotate) << "Cancel switches the tip off";
}

} // namespace
