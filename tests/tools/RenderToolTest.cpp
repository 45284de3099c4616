// orbitrax-render as a user runs it: golden pictures byte for byte, its messages and exit codes.
//
// The golden files hold what the tool writes for the cases below, from copies of two example
// models kept here so that a change to the examples does not look like a change of the picture.
// After a deliberate change of the picture, write them anew with the tool and the arguments of
// each case in GoldenCases, e.g.
//   cd tests/tools && orbitrax-render caffeine.MOL golden/caffeine-256.bmp --size 160x120
// and look at them before committing.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool Exists(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "orbitrax-render-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override
    {
        for (const char* name : { "out.bmp", "out.png", "lines.bmp", "stdout", "stderr" })
            std::remove(Temp(name).c_str());
        rmdir(directory.c_str());
    }

    std::string Temp(const std::string& name) const { return directory + "/" + name; }

    // Runs the tool with these arguments, standard output and error captured.
    ToolRun Tool(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> all { ORBITRAX_RENDER_TOOL };
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(
            &files, 1, Temp("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(
            &files, 2, Temp("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ToolRun run;
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            if (waitpid(child, &status, 0) == child && WIFEXITED(status))
                run.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&files);
        run.out = ReadText(Temp("stdout"));
        run.err = ReadText(Temp("stderr"));
        return run;
    }

    std::string directory;
};

struct GoldenCase {
    const char* name; // the golden file is golden/<name>.bmp
    std::vector<std::string> arguments; // after the model and output names
    const char* model;
};

const GoldenCase GoldenCases[] = {
    { "caffeine-256", { "--size", "160x120" }, "caffeine.MOL" },
    { "caffeine-dither", { "--size", "160x120", "--mode", "dither" }, "caffeine.MOL" },
    // Settings, and every kind of action in one go.
    { "ethanol-256",
        { "--size", "160x120", "--settings", "golden/shiny.INI", "--view", "top", "--zoom", "out", "--zoom",
            "in", "--turn", "25,-10" },
        "ethanol.MOL" },
    { "ethanol-dither",
        { "--size", "160x120", "--mode", "dither", "--settings", "golden/shiny.INI", "--view", "top",
            "--zoom", "out", "--zoom", "in", "--turn", "25,-10" },
        "ethanol.MOL" },
};

TEST_F(RenderTool, PicturesEqualTheGoldenFilesByteForByte)
{
    for (const GoldenCase& c : GoldenCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments { c.model, Temp("out.bmp") };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Bytes golden = ReadBytes(std::string("golden/") + c.name + ".bmp");
        ASSERT_FALSE(golden.empty());
        EXPECT_TRUE(ReadBytes(Temp("out.bmp")) == golden) << "differs from golden/" << c.name << ".bmp";
    }
}

TEST_F(RenderTool, PictureFileIsTheMemoryBlockBehindAFileHeader)
{
    const Bytes file = ReadBytes("golden/caffeine-dither.bmp");
    ASSERT_GT(file.size(), 14u + 40u + 64u);
    const auto word = [&](std::size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(static_cast<std::size_t>(word(2)), file.size());
    EXPECT_EQ(word(10), 14 + 40 + 64) << "the rows follow the 16-entry colour table";
    EXPECT_EQ(word(14 + 4), 161) << "the picture is one pixel wider than the client area";
    EXPECT_EQ(word(14 + 8), 121);
    // 4 bits: 161 pixels take 81 bytes, padded to 84.
    EXPECT_EQ(file.size(), 14u + 40u + 64u + 84u * 121u);
}

// The PNG and the 24-bit BMP of the same call hold the same pixels: what the window shows.
TEST_F(RenderTool, PngHoldsWhatTheWindowShows)
{
    const std::vector<std::string> common { "--size", "64x48", "--lines", "--view", "right" };
    std::vector<std::string> png { "caffeine.MOL", Temp("out.png") };
    png.insert(png.end(), common.begin(), common.end());
    std::vector<std::string> bmp { "caffeine.MOL", Temp("lines.bmp") };
    bmp.insert(bmp.end(), common.begin(), common.end());
    ASSERT_EQ(Tool(png).status, 0);
    ASSERT_EQ(Tool(bmp).status, 0);

    const Bytes file = ReadBytes(Temp("out.png"));
    ASSERT_GT(file.size(), 33u);
    const auto big = [&](std::size_t at) {
        return static_cast<unsigned>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
    };
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }));
    EXPECT_EQ(big(16), 64u) << "the client area, as the window shows it";
    EXPECT_EQ(big(20), 48u);
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 2) << "RGB";

    // Gather the IDAT data, checking each chunk's CRC on the way.
    Bytes packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const unsigned length = big(at);
        ASSERT_LE(at + 12 + length, file.size());
        const uLong crc = crc32(0L, file.data() + at + 4, 4 + length);
        EXPECT_EQ(crc, big(at + 8 + length));
        if (std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8)
            == "IDAT")
            packed.insert(packed.end(), file.begin() + static_cast<long>(at) + 8,
                file.begin() + static_cast<long>(at + 8 + length));
        at += 12 + length;
    }
    const std::size_t rowBytes = 1 + 64 * 3;
    Bytes raw(rowBytes * 48);
    uLongf rawBytes = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawBytes, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(rawBytes, raw.size());

    const Bytes bmpFile = ReadBytes(Temp("lines.bmp"));
    ASSERT_EQ(bmpFile.size(), 54u + 192u * 48u);
    bool sawWhite = false;
    for (std::size_t y = 0; y < 48; ++y) {
        const unsigned char* row = raw.data() + y * rowBytes;
        ASSERT_EQ(row[0], 1) << "Sub filter";
        unsigned char left[3] = {};
        const unsigned char* bmpRow = bmpFile.data() + 54 + (47 - y) * 192; // bottom-up, blue first
        for (std::size_t x = 0; x < 64; ++x) {
            unsigned char rgb[3];
            for (int c = 0; c < 3; ++c) {
                rgb[c] = static_cast<unsigned char>(row[1 + x * 3 + static_cast<std::size_t>(c)] + left[c]);
                left[c] = rgb[c];
            }
            ASSERT_EQ(rgb[0], bmpRow[x * 3 + 2]) << x << "," << y;
            ASSERT_EQ(rgb[1], bmpRow[x * 3 + 1]) << x << "," << y;
            ASSERT_EQ(rgb[2], bmpRow[x * 3]) << x << "," << y;
            sawWhite = sawWhite || (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255);
        }
    }
    EXPECT_TRUE(sawWhite) << "the lines are painted";
}

TEST_F(RenderTool, BrokenModelPrintsTheReadersMessageAndWritesNothing)
{
    const ToolRun bad = Tool({ "broken.MOL", Temp("out.png") });
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Lines 3 / Colour PINK not known.\n");
    EXPECT_FALSE(Exists(Temp("out.png")));

    const ToolRun missing = Tool({ "no such file.MOL", Temp("out.bmp") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Could not open no such file.MOL\n");
    EXPECT_FALSE(Exists(Temp("out.bmp")));
}

TEST_F(RenderTool, SettingsWarningsGoToStandardErrorAndTheRenderGoesOn)
{
    const ToolRun run = Tool({ "ethanol.MOL", Temp("out.bmp"), "--size", "20x20", "--settings", "bad.INI" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "AMBIENT value invalid. / Reset to 128.\nRGB value invalid. / Reset to 00 00 00.\n");
    EXPECT_TRUE(Exists(Temp("out.bmp")));
}

TEST_F(RenderTool, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases {
        {},
        { "only.MOL" },
        { "a.MOL", "b.MOL", "c.png" },
        { "a.MOL", "out.gif" },
        { "a.MOL", "out.png", "--size", "0x10" },
        { "a.MOL", "out.png", "--size", "400" },
        { "a.MOL", "out.png", "--size", "32767x10" },
        { "a.MOL", "out.png", "--mode", "16" },
        { "a.MOL", "out.png", "--view", "up" },
        { "a.MOL", "out.png", "--zoom" },
        { "a.MOL", "out.png", "--turn", "1" },
        { "a.MOL", "out.png", "--turn", "40000,0" },
        { "a.MOL", "out.png", "--frobnicate" },
    };
    for (const auto& arguments : cases) {
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, 2) << (arguments.empty() ? "" : arguments.back());
        EXPECT_NE(run.err.find("usage: orbitrax-render"), std::string::npos);
    }
    const ToolRun help = Tool({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: orbitrax-render", 0), 0u);
}

} // namespace
