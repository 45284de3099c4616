// Private settings files on a temporary XDG_CONFIG_HOME.
#include "platform/win/Profile.h"

#include "WinTest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProfileTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "orbitrax-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadConfig = old != nullptr;
        if (hadConfig)
            oldConfig = old;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadConfig)
            ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        WinTest::TearDown();
    }
    std::string Path() const { return root + "/orbitrax/TEST.INI"; }
    void Store(const std::string& text) const
    {
        ::mkdir((root + "/orbitrax").c_str(), 0700);
        std::ofstream(Path(), std::ios::binary) << text;
    }
    std::string Load() const
    {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string root;
    std::string oldConfig;
    bool hadConfig = false;
};

const char* const Fixture = "; OrbiTrax settings\n"
                            "[Surface]\n"
                            "AMBIENT = 200\n"
                            "reflect=abc\n"
                            "Specular=\n"
                            "HIGHLIGHT=  12xyz\n"
                            "\n"
                            "[LIGHT]\n"
                            "X=-32768\n"
                            "Y=99999999999\n"
                            "Z=65664\n"
                            "W=  +7\n"
                            "V=-99999999999\n"
                            "\n"
                            "[BACKGROUND]\n"
                            "; the file lists red, green, blue\n"
                            "RGB = FF 80 0 \n";

TEST_F(ProfileTest, ReadsIntegersAsLeadingDecimalsWithDefaults)
{
    Store(Fixture);
    struct Case {
        const char* section;
        const char* key;
        std::int32_t wide; // GetPrivateProfileLong
        UINT narrow; // GetPrivateProfileInt: the low 16 bits
    } const cases[] = {
        { "SURFACE", "ambient", 200, 200 }, // names in any case, blanks around '=' ignored
        { "surface", "REFLECT", 0, 0 }, // not a number
        { "Surface", "SPECULAR", 0, 0 }, // empty value
        { "SURFACE", "HIGHLIGHT", 12, 12 }, // stops at the first non-digit
        { "LIGHT", "X", -32768, 0x8000 },
        { "LIGHT", "Y", INT32_MAX, 0xFFFF }, // saturates instead of overflowing
        { "LIGHT", "Z", 65664, 128 }, // 16 bits alone cannot tell this from 128
        { "LIGHT", "W", 7, 7 }, { "LIGHT", "V", INT32_MIN, 0 },
        { "LIGHT", "RGB", -3, 0xFFFD }, // key in another section: the default
        { "GENERAL", "FYI", -3, 0xFFFD }, // missing section: the default
        { "SURFACE", "Ambient2", -3, 0xFFFD }, // missing key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetPrivateProfileLong(c.section, c.key, -3, "TEST.INI"), c.wide);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -3, "TEST.INI"), c.narrow);
    }
}

TEST_F(ProfileTest, ReadsStringsCutToTheBuffer)
{
    Store(Fixture);
    char buffer[12];
    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("background", "rgb", "00 00 00", buffer, sizeof buffer, "TEST.INI"), 7);
    EXPECT_STREQ(buffer, "FF 80 0") << "trimmed both sides";

    // A buffer of 5 holds 4 characters and the zero; nothing past it is written.
    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "RGB", "", buffer, 5, "TEST.INI"), 4);
    EXPECT_STREQ(buffer, "FF 8");
    EXPECT_EQ(static_cast<unsigned char>(buffer[5]), Sentinel);

    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "none", "00 00 00", buffer, 12, "TEST.INI"), 8);
    EXPECT_STREQ(buffer, "00 00 00");
    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "RGB", "x", buffer, 12, "MISSING.INI"), 1);
    EXPECT_STREQ(buffer, "x");
}

TEST_F(ProfileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    EXPECT_EQ(GetPrivateProfileInt("SURFACE", "AMBIENT", 128, "TEST.INI"), 128u);
    char buffer[8];
    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "RGB", "0 0 0", buffer, 8, "TEST.INI"), 5);
    EXPECT_STREQ(buffer, "0 0 0");
    struct stat info;
    EXPECT_NE(::stat((root + "/orbitrax").c_str(), &info), 0);
}

TEST_F(ProfileTest, WritingCreatesDirectoryFileSectionAndKey)
{
    EXPECT_EQ(WritePrivateProfileString("SURFACE", "AMBIENT", "128", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("SURFACE", "REFLECT", "255", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("GENERAL", "FYI", "2", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(), "[SURFACE]\nAMBIENT=128\nREFLECT=255\n\n[GENERAL]\nFYI=2\n");
    EXPECT_EQ(GetPrivateProfileInt("general", "fyi", 0, "TEST.INI"), 2u);
    struct stat info;
    ASSERT_EQ(::stat((root + "/orbitrax").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a private settings directory";
}

TEST_F(ProfileTest, WritingKeepsEveryOtherLine)
{
    Store(Fixture);
    // Replace in place (names match in any case), add a key to a section, add a section.
    EXPECT_EQ(WritePrivateProfileString("surface", "Highlight", "16", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("LIGHT", "Q", "1", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("BACKGROUND", "SOLID", "0", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("GENERAL", "LINEON", "1", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(),
        "; OrbiTrax settings\n"
        "[Surface]\n"
        "AMBIENT = 200\n"
        "reflect=abc\n"
        "Specular=\n"
        "Highlight=16\n"
        "\n"
        "[LIGHT]\n"
        "X=-32768\n"
        "Y=99999999999\n"
        "Z=65664\n"
        "W=  +7\n"
        "V=-99999999999\n"
        "Q=1\n"
        "\n"
        "[BACKGROUND]\n"
        "; the file lists red, green, blue\n"
        "RGB = FF 80 0 \n"
        "SOLID=0\n"
        "\n"
        "[GENERAL]\n"
        "LINEON=1\n");
}

TEST_F(ProfileTest, FilesWithCrLfLineEndsKeepThem)
{
    Store("[A]\r\nK = 5 \r\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "TEST.INI"), 5u);
    EXPECT_EQ(WritePrivateProfileString("A", "J", "1", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("B", "K", "2", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(), "[A]\r\nK = 5 \r\nJ=1\r\n\r\n[B]\r\nK=2\r\n");
}

TEST_F(ProfileTest, WritingRefusesLineBreaksThatWouldForgeEntries)
{
    Store("[A]\nK=1\n");
    EXPECT_EQ(WritePrivateProfileString("A", "K", "2\n[B]\nX=1", "TEST.INI"), FALSE);
    EXPECT_EQ(WritePrivateProfileString("A\n", "K", "2", "TEST.INI"), FALSE);
    EXPECT_EQ(WritePrivateProfileString("A", "K=", "2", "TEST.INI"), FALSE);
    EXPECT_EQ(Load(), "[A]\nK=1\n");
}

TEST_F(ProfileTest, FileNamesResolveUnderTheConfigDirectory)
{
    EXPECT_EQ(ProfilePath("ORBITRAX.INI"), root + "/orbitrax/ORBITRAX.INI");
    EXPECT_EQ(ProfilePath("/elsewhere/X.INI"), "/elsewhere/X.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ProfilePath("ORBITRAX.INI"), std::string(home) + "/.config/orbitrax/ORBITRAX.INI");
}

} // namespace
