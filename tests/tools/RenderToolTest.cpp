// orbitrax-render as a user runs it: golden pictures byte for byte, its messages and exit codes.
//
// The golden files hold what the tool writes for the cases below, from copies of two example
// models kept here so that a change to the examples does not look like a change of the picture.
// After a deliberate change of the picture, write them anew with the tool and the arguments of
// each case in GoldenCases, e.g.
//   cd tests/tools && orbitrax-render caffeine.MOL golden/caffeine-256.bmp --size 160x120
// and look at them before committing.
#include "tests/reliability/Unprivileged.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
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
        ASSERT_FALSE(temp.path().empty());
        directory = temp.path().string();
    }

    std::string Temp(const std::string& name) const { return directory + "/" + name; }

    // Runs the tool with these arguments, standard output and error captured. limits, when given,
    // are shell commands run first (ulimit, trap) in the shell that then becomes the tool.
    ToolRun Tool(const std::vector<std::string>& arguments, const std::string& limits = "") const
    {
        return Finish(Start(arguments, limits));
    }

    // The tool started, its standard output and error going to files; 0 when it could not be.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& limits = "") const
    {
        std::vector<std::string> all = runAs;
        if (!limits.empty())
            all = { "/bin/bash", "-c", limits + "; exec \"$0\" \"$@\"" };
        all.emplace_back(toolPath);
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
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) != 0)
            child = 0;
        posix_spawn_file_actions_destroy(&files);
        return child;
    }

    // Waits for the tool: its status (-1 when it ended by a signal) and what it printed.
    ToolRun Finish(pid_t child) const
    {
        ToolRun run;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.out = ReadText(Temp("stdout"));
        run.err = ReadText(Temp("stderr"));
        return run;
    }

    // The tool and a model copied where any user may read and run them, for runs as an ordinary
    // user: the checkout may lie where that user cannot enter. Returns the model's copy.
    std::string ShareCopies(const std::string& model)
    {
        const std::filesystem::path folder = shared.path();
        EXPECT_EQ(chmod(folder.c_str(), 0755), 0);
        const auto overwrite = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(ORBITRAX_RENDER_TOOL, folder / "orbitrax-render", overwrite);
        std::filesystem::copy_file(model, folder / model, overwrite);
        toolPath = (folder / "orbitrax-render").string();
        return (folder / model).string();
    }

    TempDirectory temp { "orbitrax-render-test" };
    TempDirectory shared { "orbitrax-render-shared" };
    std::string directory;
    std::string toolPath = ORBITRAX_RENDER_TOOL;
    std::vector<std::string> runAs; // a command that runs the tool as another user
};

struct GoldenCase {
    const char* name; // the golden file is golden/<name>.bmp
    std::vector<std::string> arguments; // after the model and output names
    const char* model;
};

const GoldenCase GoldenCases[] = {
    { "caffeine-256", { "--size", "160x120" }, "caffeine.MOL" },
    { "caffeine-dither", { "--size", "160x120", "--mode", "dither" }, "caffeine.MOL" },
    // The styles that draw bonds, in both modes at two sizes; wireframe is the lines' picture.
    { "caffeine-ballstick-256", { "--size", "160x120", "--style", "ballstick" }, "caffeine.MOL" },
    { "caffeine-ballstick-dither", { "--size", "96x72", "--mode", "dither", "--style", "ballstick" },
        "caffeine.MOL" },
    { "caffeine-sticks-256", { "--size", "96x72", "--style", "sticks" }, "caffeine.MOL" },
    { "caffeine-sticks-dither", { "--size", "160x120", "--mode", "dither", "--style", "sticks" },
        "caffeine.MOL" },
    { "caffeine-wireframe", { "--size", "96x72", "--style", "wireframe" }, "caffeine.MOL" },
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

    Bytes file = ReadBytes(Temp("out.png"));
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
    EXPECT_EQ(image.width, 64u) << "the client area, as the window shows it";
    EXPECT_EQ(image.height, 48u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "8-bit RGB, no alpha";
    Bytes rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;

    const Bytes bmpFile = ReadBytes(Temp("lines.bmp"));
    ASSERT_EQ(bmpFile.size(), 54u + 192u * 48u);
    bool sawWhite = false;
    for (std::size_t y = 0; y < 48; ++y) {
        const unsigned char* row = rgb.data() + y * 64 * 3;
        const unsigned char* bmpRow = bmpFile.data() + 54 + (47 - y) * 192; // bottom-up, blue first
        for (std::size_t x = 0; x < 64; ++x) {
            const unsigned char* pixel = row + x * 3;
            ASSERT_EQ(pixel[0], bmpRow[x * 3 + 2]) << x << "," << y;
            ASSERT_EQ(pixel[1], bmpRow[x * 3 + 1]) << x << "," << y;
            ASSERT_EQ(pixel[2], bmpRow[x * 3]) << x << "," << y;
            sawWhite = sawWhite || (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255);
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

TEST_F(RenderTool, CommandLineTable)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* err; // a part of standard error; "" for none at all
    };
    const Case cases[] = {
        { {}, 2, "a model file and an output file are needed" },
        { { "only.MOL" }, 2, "a model file and an output file are needed" },
        { { "a.MOL", "b.MOL", "c.png" }, 2, "too many file names" },
        { { "a.MOL", "out.jpg" }, 2, "must end in .bmp, .png or .gif" },
        { { "a.MOL", "-" }, 2, "standard output needs --format" },
        { { "a.MOL", "out.png", "--size", "0x10" }, 2, "--size takes WxH" },
        { { "a.MOL", "out.png", "--size", "400" }, 2, "--size takes WxH" },
        { { "a.MOL", "out.png", "--size=32767x10" }, 2, "--size takes WxH" },
        { { "a.MOL", "out.png", "--mode", "16" }, 2, "--mode takes 256, dither or truecolour" },
        { { "a.MOL", "out.png", "--format", "jpg" }, 2, "--format takes png, bmp or gif" },
        // Frames and movies.
        { { "a.MOL", "out.png", "--frame", "0" }, 2, "--frame takes" },
        { { "a.MOL", "out.png", "--frame", "first" }, 2, "--frame takes" },
        { { "a.MOL", "out.png", "--frame", "2147483648" }, 2, "--frame takes" },
        { { "a.MOL", "o%d.png", "--frames", "3" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "0:2" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "3:2" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "1:2:0" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "1:2:3:4" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "last:3" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--frames", "+1:2" }, 2, "--frames takes" },
        { { "a.MOL", "o%d.png", "--count", "0" }, 2, "--count takes" },
        { { "a.MOL", "o%d.png", "--count", "100001" }, 2, "--count takes" },
        { { "a.MOL", "o%d.png", "--count", "2", "--spin", "0,5" }, 2, "--spin takes" },
        { { "a.MOL", "o%d.png", "--count", "2", "--delay", "-1" }, 2, "--delay takes" },
        { { "a.MOL", "out.png", "--spin", "0,5,0" }, 2, "give --count or --frames" },
        { { "a.MOL", "o%d.png", "--frame", "2", "--frames", "1:2" }, 2, "cannot both be given" },
        { { "a.MOL", "out.gif", "--count", "2", "--lines" }, 2, "leave out --lines" },
        { { "a.MOL", "-", "--format", "png", "--count", "2" }, 2, "cannot go to standard output" },
        { { "a.MOL", "--measure", "1" }, 2, "--measure takes two atoms" },
        { { "a.MOL", "--measure", "0,1" }, 2, "--measure takes two atoms" },
        { { "a.MOL", "--measure", "1,2", "--save-view", "v.txt" }, 2, "--save-view needs an output" },
        // The output name of several pictures: one number, never a format of any other kind.
        { { "a.MOL", "out.png", "--count", "2" }, 2, "must hold a picture number" },
        { { "a.MOL", "out-%s.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%n.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%d-%d.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%.3d.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%-4d.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%10d.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%lld.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%0d.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%%.png", "--count", "2" }, 2, "must hold a picture number" },
        { { "a.MOL", "out-%.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out-%d%.png", "--count", "2" }, 2, "must hold one picture number" },
        { { "a.MOL", "out.png", "--view", "up" }, 2, "--view takes" },
        { { "a.MOL", "out.png", "--zoom" }, 2, "--zoom needs a value" },
        { { "a.MOL", "out.png", "--turn", "1" }, 2, "--turn takes DX,DY" },
        { { "a.MOL", "out.png", "--turn", "40000,0" }, 2, "--turn takes DX,DY" },
        { { "a.MOL", "out.png", "--frobnicate" }, 2, "unknown option --frobnicate" },
        { { "a.MOL", "out.png", "-q" }, 2, "unknown option -q" },
        { { "a.MOL", "out.png", "--lines=yes" }, 2, "--lines" },
        { { "a.MOL", "out.png", "--pick", "3" }, 2, "--pick takes X,Y" },
        { { "a.MOL", "-", "--format", "png", "--pick", "3,4" }, 2, "cannot both go to standard output" },
        { { "a.MOL", "-", "--format", "bmp", "--measure", "1,2" }, 2, "cannot both go to standard output" },
        { { "a.MOL", "out.png", "--measure", "1" }, 2, "--measure takes two atoms I,J (a distance), three" },
        { { "a.MOL", "out.png", "--measure", "1,2,3,4,5" }, 2,
            "--measure takes two atoms I,J (a distance), three" },
        { { "a.MOL", "out.png", "--measure", "0,2" }, 2,
            "--measure takes two atoms I,J (a distance), three" },
        { { "a.MOL", "out.png", "--select", "chain A and" }, 2, "--select: column 12: expected" },
        { { "a.MOL", "out.png", "--hide", "within 5 chain A" }, 2, "--hide: column 10: expected 'of'" },
        { { "a.MOL", "out.png", "--label", "colour" }, 2, "--label takes none, element" },
        { { "torsion.xyz", "out.png", "--measure", "1,7" }, 2, "the model has no atom 7" },
        { { "torsion.xyz", "--measure", "1,2,3" }, 2, "--measure of frames takes two atoms" },
        { { "torsion.xyz", "--measure", "1,2", "--pick", "1,1" }, 2, "need an output picture" },
        // After "--" a word that looks like an option is a file name.
        { { "--", "--size", "out.png" }, 1, "Could not open --size" },
        { { "ethanol.MOL", Temp("no folder/out.png") }, 1, "No such file or directory" },
        { { "ethanol.MOL", Temp(""), "--format", "png" }, 1, "is not a regular file" },
        { { "ethanol.MOL", "/dev/null", "--format", "bmp" }, 1,
            "cannot write /dev/null: it exists and is not a regular file" },
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.arguments);
        std::string words;
        for (const std::string& a : c.arguments)
            words += a + " ";
        SCOPED_TRACE(words);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("usage: orbitrax-render") != std::string::npos, c.status == 2) << run.err;
        EXPECT_EQ(run.out, "");
    }

    const ToolRun help = Tool({ "a.MOL", "--help", "--frobnicate" });
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: orbitrax-render", 0), 0u);
    const ToolRun version = Tool({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("orbitrax-render ", 0), 0u);
    EXPECT_EQ(version.err, "");
}

// Measurements from the file's coordinates against values worked out by hand, the torsion's sign
// included (seen from atom 2 towards atom 3 along z, atom 4 lies a quarter turn clockwise of 1).
TEST_F(RenderTool, MeasurementsGiveTheHandComputedValues)
{
    struct Case {
        const char* atoms;
        const char* key;
        double value; // NaN: none
    };
    const double none = std::nan("");
    const Case cases[] = {
        { "1,2", "distance", 1.0 }, { "1,3", "distance", 1.8027756377319946 }, // sqrt(3.25)
        { "1,1", "distance", 0.0 }, { "1,2,3", "angle", 90.0 },
        { "1,2,6", "angle", 123.69006752597979 }, // 180 - atan(1.5)
        { "1,2,2", "angle", none }, // an arm of no length
        { "1,2,3,4", "torsion", 90.0 }, { "4,3,2,1", "torsion", 90.0 }, { "1,2,3,5", "torsion", -90.0 },
        { "1,2,3,6", "torsion", 180.0 }, { "1,2,1,3", "torsion", none }, // the first three on one line
    };
    std::vector<std::string> arguments { "torsion.xyz", Temp("m.png"), "--size", "80x60" };
    for (const Case& c : cases)
        arguments.insert(arguments.end(), { "--measure", c.atoms });
    const ToolRun run = Tool(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms);
        const std::size_t end = run.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = run.out.substr(at, end - at);
        at = end + 1;
        const std::string head = std::string("{\"atoms\":[") + c.atoms + "],\"" + c.key + "\":";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        const std::string number = line.substr(head.size(), line.size() - head.size() - 1);
        if (std::isnan(c.value)) {
            EXPECT_EQ(number, "null");
            continue;
        }
        EXPECT_NEAR(std::strtod(number.c_str(), nullptr), c.value, 1e-12) << line;
    }
    EXPECT_EQ(at, run.out.size());
}

// A pick names what the file says of the atom under the pixel, and null over the background;
// with the atom in front hidden, the one behind it.
TEST_F(RenderTool, PicksPrintTheAtomsRecords)
{
    // 80 x 60: the picture is 81 x 61, the molecule's centre near (40, 30).
    const ToolRun run = Tool({ "water.pdb", Temp("p.png"), "--size", "80x60", "--pick", "0,0", "--pick",
        "40,30", "--hide", "name OW", "--pick", "40,30" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
        "{\"x\":0,\"y\":0,\"atom\":null}\n"
        "{\"x\":40,\"y\":30,\"atom\":1,\"element\":\"O\",\"name\":\"OW\",\"altLoc\":\"\",\"residue\":\"HOH\","
        "\"resSeq\":12,\"iCode\":\"A\",\"chain\":\"A\",\"serial\":7,\"position\":[0.0,0.0,0.0]}\n"
        "{\"x\":40,\"y\":30,\"atom\":2,\"element\":\"H\",\"name\":\"HW1\",\"altLoc\":\"\",\"residue\":"
        "\"HOH\","
        "\"resSeq\":12,\"iCode\":\"A\",\"chain\":\"A\",\"serial\":8,\"position\":[0.957,0.0,0.0]}\n");
    // A model file: its place and position only.
    const ToolRun model = Tool({ "ethanol.MOL", Temp("q.png"), "--size", "80x60", "--pick", "40,30" });
    ASSERT_EQ(model.status, 0) << model.err;
    EXPECT_EQ(model.out.rfind("{\"x\":40,\"y\":30,\"atom\":", 0), 0u) << model.out;
    EXPECT_NE(model.out.find("\"position\":["), std::string::npos) << model.out;
    EXPECT_EQ(model.out.find("\"element\""), std::string::npos) << model.out;
}

// In Ball and Stick the middle of the picture shows the bond between the two atoms: the pick names
// the atoms it joins and its length; in Spacefill the same pixel shows the first atom.
TEST_F(RenderTool, PicksNameTheBondShown)
{
    const ToolRun sticks = Tool({ "bond.xyz", Temp("b.png"), "--style", "ballstick", "--pick", "200,150" });
    ASSERT_EQ(sticks.status, 0) << sticks.err;
    EXPECT_EQ(sticks.out, "{\"x\":200,\"y\":150,\"atom\":null,\"bond\":[1,2],\"length\":1.5}\n");
    const ToolRun balls = Tool({ "bond.xyz", Temp("c.png"), "--pick", "200,150" });
    ASSERT_EQ(balls.status, 0) << balls.err;
    EXPECT_EQ(balls.out.rfind("{\"x\":200,\"y\":150,\"atom\":1,", 0), 0u) << balls.out;
}

// Without marks, labels or measurements a BMP is the raw picture, as before; with any of them it
// is what the window shows, and a label changes pixels only near its atoms.
TEST_F(RenderTool, OverlaysChangeThePictureOnlyWhenAskedFor)
{
    ASSERT_EQ(Tool({ "water.pdb", Temp("plain.bmp"), "--size", "80x60" }).status, 0);
    ASSERT_EQ(
        Tool({ "water.pdb", Temp("none.bmp"), "--size", "80x60", "--label", "none", "--select", "none" })
            .status,
        0);
    EXPECT_TRUE(ReadBytes(Temp("plain.bmp")) == ReadBytes(Temp("none.bmp")));
    ASSERT_EQ(Tool({ "water.pdb", Temp("plain.png"), "--size", "80x60" }).status, 0);
    ASSERT_EQ(Tool({ "water.pdb", Temp("label.png"), "--size", "80x60", "--label", "element" }).status, 0);
    ASSERT_EQ(Tool({ "water.pdb", Temp("select.png"), "--size", "80x60", "--select", "hydrogen" }).status, 0);
    ASSERT_EQ(Tool({ "water.pdb", Temp("measure.png"), "--size", "80x60", "--measure", "2,1,3" }).status, 0);
    const Bytes plain = ReadBytes(Temp("plain.png"));
    for (const char* name : { "label.png", "select.png", "measure.png" })
        EXPECT_FALSE(ReadBytes(Temp(name)) == plain) << name;
}

// "--size=WxH" and "--size WxH", options after the names, "-" with --format: the same picture.
TEST_F(RenderTool, OptionFormsAndStandardOutputGiveTheSameFile)
{
    ASSERT_EQ(Tool({ "--size", "40x30", "caffeine.MOL", Temp("a.bmp") }).status, 0);
    ASSERT_EQ(Tool({ "caffeine.MOL", Temp("b.bmp"), "--size=40x30" }).status, 0);
    const ToolRun piped = Tool({ "caffeine.MOL", "-", "--format=bmp", "--size", "40x30" });
    ASSERT_EQ(piped.status, 0) << piped.err;
    const Bytes file = ReadBytes(Temp("a.bmp"));
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(ReadBytes(Temp("b.bmp")) == file);
    EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == file);
    // --format wins over the name.
    ASSERT_EQ(Tool({ "caffeine.MOL", Temp("c.png"), "--format", "bmp", "--size", "40x30" }).status, 0);
    EXPECT_TRUE(ReadBytes(Temp("c.png")) == file);
}

// The names in the test's folder other than the runner's own capture files.
std::vector<std::string> FolderNames(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name != "stdout" && name != "stderr")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails half-way (the file-size limit stands in for a full disk) leaves the old
// picture exactly as it was and no temporary behind.
TEST_F(RenderTool, FailedWriteKeepsTheOldFile)
{
    for (const char* name : { "old.png", "old.bmp" }) {
        SCOPED_TRACE(name);
        const std::string path = Temp(name);
        {
            std::ofstream old(path, std::ios::binary);
            old << "the old picture";
        }
        // 4 KiB at most per file; the picture is larger, the captured messages are not. The limit's
        // signal, left at its default action, would end the tool without a word: it is ignored.
        for (const char* limits : { "ulimit -f 4; trap '' XFSZ", "ulimit -f 4" }) {
            SCOPED_TRACE(limits);
            const ToolRun run = Tool({ "caffeine.MOL", path, "--size", "200x200", "--lines" }, limits);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("could not write " + path + ": File too large"), std::string::npos)
                << run.err;
            EXPECT_EQ(ReadText(path), "the old picture");
        }
    }
    EXPECT_EQ(FolderNames(directory), (std::vector<std::string> { "old.bmp", "old.png" }));
}

TEST_F(RenderTool, ReplacesAFileKeepingItsModeAndFollowsALink)
{
    const std::string target = Temp("target.bmp");
    {
        std::ofstream old(target);
        old << "old";
    }
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("target.bmp", Temp("link.bmp").c_str()), 0);
    ASSERT_EQ(Tool({ "ethanol.MOL", Temp("link.bmp"), "--size", "20x20" }).status, 0);
    struct stat info { };
    ASSERT_EQ(lstat(Temp("link.bmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(target).size(), 14u + 40u + 1024u + 24u * 21u) << "the new picture";
    EXPECT_EQ(FolderNames(directory), (std::vector<std::string> { "link.bmp", "target.bmp" }));
}

// Settings asked for by name are part of the picture: without them it would silently be another.
TEST_F(RenderTool, SettingsThatCannotBeReadAreAnError)
{
    ASSERT_EQ(mkdir(Temp("folder.INI").c_str(), 0700), 0);
    const std::pair<std::string, const char*> cases[] = {
        { Temp("none.INI"), "no such file" },
        { Temp("folder.INI"), "it is not a readable regular file" },
    };
    for (const auto& [settings, reason] : cases) {
        SCOPED_TRACE(settings);
        const ToolRun run
            = Tool({ "ethanol.MOL", Temp("out.bmp"), "--size", "20x20", "--settings", settings });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orbitrax-render: cannot read settings " + settings + ": " + reason + "\n");
        EXPECT_FALSE(Exists(Temp("out.bmp")));
    }
}

// An output that is the model file itself, by its name, a link or a second hard link, would put
// a picture where the model was.
TEST_F(RenderTool, AnOutputThatIsTheModelFileIsRefused)
{
    const std::string model = Temp("ethanol.MOL");
    std::filesystem::copy_file("ethanol.MOL", model);
    ASSERT_EQ(symlink("ethanol.MOL", Temp("link.bmp").c_str()), 0);
    ASSERT_EQ(link(model.c_str(), Temp("hard.bmp").c_str()), 0);
    const Bytes before = ReadBytes(model);
    for (const std::string& output : { model, Temp("link.bmp"), Temp("hard.bmp") }) {
        SCOPED_TRACE(output);
        const ToolRun run = Tool({ model, output, "--format", "bmp", "--size", "20x20" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orbitrax-render: cannot write " + output + ": it is the model file\n");
        EXPECT_TRUE(ReadBytes(model) == before);
    }
    EXPECT_EQ(FolderNames(directory), (std::vector<std::string> { "ethanol.MOL", "hard.bmp", "link.bmp" }));
}

// As cp refuses it: a picture the user may not write stays, though the folder would let it be
// replaced; also through a link. Permission bits do not bind root, so this runs as nobody: the
// files are made as nobody, and the tool runs as nobody wholly (real and effective ids alike, as
// the leak checker of sanitizer builds needs).
TEST_F(RenderTool, AReadOnlyPictureIsNotReplaced)
{
    const std::string model = ShareCopies("ethanol.MOL");
    const std::string keep = Temp("keep.png");
    {
        OrdinaryUser user(directory);
        std::ofstream(keep) << "the kept picture";
        ASSERT_EQ(chmod(keep.c_str(), 0444), 0);
        ASSERT_EQ(symlink("keep.png", Temp("link.png").c_str()), 0);
    }
    if (geteuid() == 0) {
        struct stat owner { };
        ASSERT_EQ(stat(keep.c_str(), &owner), 0);
        runAs = { "/usr/bin/setpriv", "--reuid=" + std::to_string(owner.st_uid),
            "--regid=" + std::to_string(owner.st_gid), "--clear-groups" };
    }
    for (const std::string& output : { keep, Temp("link.png") }) {
        SCOPED_TRACE(output);
        const ToolRun run = Tool({ model, output, "--size", "20x20" });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orbitrax-render: cannot write " + output + ": Permission denied\n");
        EXPECT_EQ(ReadText(keep), "the kept picture");
    }
    ASSERT_EQ(chmod(keep.c_str(), 0644), 0);
    EXPECT_EQ(Tool({ model, keep, "--size", "20x20" }).status, 0) << "once writable, it is replaced";
    EXPECT_NE(ReadText(keep), "the kept picture");
}

// A link another user planted in a shared folder (sticky and writable by all, as /tmp) is not
// followed: it would have the caller replace any file of theirs, root any file at all. Links of
// the caller or of the folder's owner are, and so is any link outside such a folder, as with the
// kernel's fs.protected_symlinks (which may be off).
TEST_F(RenderTool, LinksInSharedFoldersAreFollowedOnlyWhenTheCallerOrTheFolderOwnerMadeThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a link that another user owns needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t other = nobody->pw_uid;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } const cases[] = {
        { "another user's link in a shared folder of root's", 01777, 0, other, false },
        { "the caller's own link there", 01777, 0, 0, true },
        { "the folder owner's link", 01777, other, other, true },
        { "another user's link in a folder that is not sticky", 0777, 0, other, true },
    };
    const std::string refused
        = ": it is a symbolic link in a shared folder (sticky and writable by all) owned by "
          "another user; not followed\n";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Temp("shared" + std::to_string(index));
        const std::string victim = Temp("thesis" + std::to_string(index++) + ".bmp");
        const std::string planted = folder + "/c60.bmp";
        std::ofstream(victim) << "the thesis";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);

        const ToolRun run = Tool({ "ethanol.MOL", planted, "--size", "20x20" });
        if (c.followed) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadBytes(victim).size(), 14u + 40u + 1024u + 24u * 21u)
                << "the picture, through the link";
            struct stat info { };
            EXPECT_EQ(lstat(planted.c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "orbitrax-render: cannot write " + planted + refused);
            EXPECT_EQ(ReadText(victim), "the thesis");
        }
    }
    // The caller's own link leading to the planted one: the second link is refused all the same.
    ASSERT_EQ(symlink("shared0/c60.bmp", Temp("mine.bmp").c_str()), 0);
    const ToolRun chained = Tool({ "ethanol.MOL", Temp("mine.bmp"), "--size", "20x20" });
    EXPECT_EQ(chained.status, 1);
    EXPECT_EQ(chained.err, "orbitrax-render: cannot write " + Temp("mine.bmp") + refused);
    EXPECT_EQ(ReadText(Temp("thesis0.bmp")), "the thesis");
}

// Root replacing a user's picture gives the new one back to them, with the group and mode it had.
TEST_F(RenderTool, RootReplacingAFileKeepsItsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root replaces files of other users";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string theirs = Temp("theirs.bmp");
    std::ofstream(theirs) << "old";
    ASSERT_EQ(chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0640), 0);
    ASSERT_EQ(Tool({ "ethanol.MOL", theirs, "--size", "20x20" }).status, 0);
    struct stat info { };
    ASSERT_EQ(stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_gid, nobody->pw_gid);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(theirs).size(), 14u + 40u + 1024u + 24u * 21u);
}

// Killed while it writes, the tool leaves nothing behind: the picture goes to a file without a
// name until it is whole. The kills fall after the tool's unnamed file shows among its open files.
TEST_F(RenderTool, AKilledRenderLeavesNoTemporary)
{
    const int probe = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system has no unnamed files; a named temporary is left there";
    close(probe);
    const std::string unnamed = directory + "/#"; // how the kernel shows an unnamed file's path
    int killedWhileWriting = 0;
    for (const int delayMilliseconds : { 0, 2, 5, 10, 20 }) {
        SCOPED_TRACE(delayMilliseconds);
        const pid_t child = Start({ "caffeine.MOL", Temp("big.png"), "--size", "3000x3000" });
        ASSERT_GT(child, 0);
        const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
        bool writing = false;
        for (int poll = 0; poll < 30000 && !writing; ++poll) {
            siginfo_t ended {};
            if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0
                && ended.si_pid == child)
                break; // done before it was seen writing
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
                const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
                writing = writing || target.rfind(unnamed, 0) == 0;
            }
            if (!writing)
                usleep(1000);
        }
        usleep(static_cast<useconds_t>(delayMilliseconds * 1000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (writing && WIFSIGNALED(status))
            ++killedWhileWriting;
        std::remove(Temp("big.png").c_str()); // had it been done before the kill
        EXPECT_EQ(FolderNames(directory), std::vector<std::string> {});
    }
    EXPECT_GT(killedWhileWriting, 0) << "no kill fell into the writing";
}

// Under a low address-space limit every format reports the memory it lacks, with status 1 and
// nothing written: never a crash, never a black picture with status 0.
TEST_F(RenderTool, OutOfMemoryIsReportedAndNothingIsWritten)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    const std::vector<std::vector<std::string>> cases {
        { "--mode", "dither" },
        {},
        { "--lines" },
        { "--format", "png" },
    };
    for (const auto& extra : cases) {
        std::vector<std::string> arguments { "ethanol.MOL", Temp("big.bmp"), "--size", "20000x20000" };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra.empty() ? "256" : extra.back());
        // 600 MB: room for the program and the 400 MB picture of the 256-colour mode, not for its
        // depth buffer.
        const ToolRun run = Tool(arguments, "ulimit -v 600000");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("not enough memory for a 20000x20000 picture"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(Temp("big.bmp")));
    }
    EXPECT_EQ(FolderNames(directory), std::vector<std::string> {});
}

// A 12000x12000 PNG (0.7 GB resident) fits in 1 GB of address space, on however many threads the
// frame is drawn: the rasteriser's threads take no malloc arena or 8 MB stack each.
TEST_F(RenderTool, ALargePictureFitsALimitNearWhatItUses)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    const std::string output = Temp("big.png");
    const ToolRun run = Tool({ "caffeine.MOL", output, "--size", "12000x12000" }, "ulimit -v 1000000");
    EXPECT_EQ(run.status, 0) << run.err;
    // The PNG's header chunk: width and height, big-endian, from byte 16; 12000 is 00 00 2E E0.
    const auto bytes = ReadBytes(output);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 24), (Bytes { 0, 0, 0x2E, 0xE0, 0, 0, 0x2E, 0xE0 }));
    std::remove(output.c_str());
}

// Between "everything fits" and "the picture does not", memory runs out in many places (the depth
// buffer, the renderer's tables, a helper thread's stack, the client area, the writer). At every
// limit a run either writes the whole picture with status 0 or says that memory ran out with
// status 1 and writes nothing: never a signal, never a temporary left behind. The limits lie
// around what a 12000x12000 picture needs on this kind of machine, in steps fine enough to land
// between its allocations.
TEST_F(RenderTool, EveryAddressSpaceLimitEndsInAPictureOrTheMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    for (const char* format : { "png", "bmp" }) {
        for (int megabytes = 450; megabytes <= 600; megabytes += 20) {
            const std::string output = Temp(std::string("big.") + format);
            SCOPED_TRACE(output + " " + std::to_string(megabytes) + " MB");
            const ToolRun run = Tool({ "caffeine.MOL", output, "--size", "12000x12000" },
                "ulimit -v " + std::to_string(megabytes * 1000));
            if (run.status == 0) {
                EXPECT_EQ(run.err, "");
                EXPECT_GT(ReadBytes(output).size(), 12000u * 12000u / 8u);
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "orbitrax-render: not enough memory for a 12000x12000 picture\n");
                EXPECT_FALSE(Exists(output));
            }
            std::remove(output.c_str());
            EXPECT_EQ(FolderNames(directory), std::vector<std::string> {});
        }
    }
}

// ---- Views: saved, replayed, turned in degrees ----

std::string Example(const char* name) { return std::string(ORBITRAX_EXAMPLES_DIR) + "/" + name; }

// The line of a view file that starts with word, or "" when there is none.
std::string ViewLine(const std::string& text, const std::string& word)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind(word + " ", 0) == 0)
            return line;
        at = end + 1;
    }
    return "";
}

// A view saved after some actions draws the same picture byte for byte when it is applied to the
// molecule again, for a structure file of each kind the viewer reads and for our own model file;
// applied at twice the size it keeps the orientation and the zoom step.
TEST_F(RenderTool, SavedViewGivesTheSamePictureByteForByte)
{
    for (const char* model : { "caffeine.pdb", "caffeine.xyz", "caffeine.MOL" }) {
        SCOPED_TRACE(model);
        const std::string path = Example(model);
        const ToolRun saved
            = Tool({ path, Temp("a.png"), "--turn", "37,12", "--zoom", "in", "--save-view", Temp("v.txt") });
        ASSERT_EQ(saved.status, 0) << saved.err;
        const ToolRun replayed = Tool({ path, Temp("b.png"), "--view-file", Temp("v.txt") });
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(ReadBytes(Temp("a.png")), ReadBytes(Temp("b.png")));

        const std::string view = ReadText(Temp("v.txt"));
        EXPECT_EQ(view.rfind("orbitrax-view 1\n", 0), 0u) << view;
        EXPECT_EQ(ViewLine(view, "size"), "size 400 300");
        EXPECT_EQ(ViewLine(view, "zoom"), "zoom 1");
        const ToolRun twice = Tool({ path, Temp("c.png"), "--size", "800x600", "--view-file", Temp("v.txt"),
            "--save-view", Temp("w.txt") });
        ASSERT_EQ(twice.status, 0) << twice.err;
        const std::string larger = ReadText(Temp("w.txt"));
        EXPECT_EQ(ViewLine(larger, "size"), "size 800 600") << "--size wins over the file's";
        EXPECT_EQ(ViewLine(larger, "orientation"), ViewLine(view, "orientation"));
        EXPECT_EQ(ViewLine(larger, "zoom"), "zoom 1");
        EXPECT_NE(ViewLine(view, "orientation"), "orientation 1 0 0 0 1 0 0 0 1") << "the turn is in it";
    }
}

// With atoms selected, hidden and labelled the saved view is a script of the whole state: run on
// the same file it gives the same picture, where the view alone would not.
TEST_F(RenderTool, SavedStateReplaysSelectionHidingAndLabels)
{
    const std::string path = Example("caffeine.pdb");
    const ToolRun saved = Tool({ path, Temp("a.png"), "--turn", "20,40", "--select", "element N", "--hide",
        "element H", "--label", "element", "--save-view", Temp("state.txt") });
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string state = ReadText(Temp("state.txt"));
    EXPECT_EQ(state.rfind("orbitrax-view 1\n", 0), std::string::npos) << "a script, not a view file:\n"
                                                                      << state;
    const ToolRun replayed = Tool({ "--script", Temp("state.txt"), path, "--output", Temp("%s-b.png") });
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(ReadBytes(Temp("a.png")), ReadBytes(Temp("caffeine-b.png")));
    const ToolRun viewOnly = Tool({ path, Temp("c.png"), "--turn", "20,40" });
    ASSERT_EQ(viewOnly.status, 0) << viewOnly.err;
    EXPECT_NE(ReadBytes(Temp("a.png")), ReadBytes(Temp("c.png")));
}

// Random actions, settings, modes, lines and sizes: the saved view replays them exactly, from a
// view file alone, at the size it names.
TEST_F(RenderTool, ViewSavedAfterRandomActionsReplaysExactly)
{
    unsigned seed = 24;
    auto next = [&seed](int lowest, int highest) {
        seed = seed * 1103515245u + 12345u;
        return lowest + static_cast<int>((seed >> 16) % static_cast<unsigned>(highest - lowest + 1));
    };
    const char* sides[] = { "right", "left", "top", "bottom", "front", "back" };
    const char* steps[] = { "in", "out", "normal" };
    for (int trial = 0; trial < 8; ++trial) {
        std::vector<std::string> arguments { "ethanol.MOL", Temp("a.bmp"), "--size",
            std::to_string(next(20, 200)) + "x" + std::to_string(next(20, 200)), "--save-view",
            Temp("v.txt") };
        if (next(0, 1) == 1)
            arguments.insert(arguments.end(), { "--mode", "dither" });
        if (next(0, 1) == 1)
            arguments.emplace_back("--lines");
        if (next(0, 1) == 1)
            arguments.insert(arguments.end(), { "--settings", "golden/shiny.INI" });
        for (int action = next(1, 6); action > 0; --action) {
            switch (next(0, 3)) {
            case 0:
                arguments.insert(arguments.end(), { "--view", sides[next(0, 5)] });
                break;
            case 1:
                arguments.insert(arguments.end(), { "--zoom", steps[next(0, 2)] });
                break;
            case 2:
                arguments.insert(arguments.end(),
                    { "--turn", std::to_string(next(-300, 300)) + "," + std::to_string(next(-300, 300)) });
                break;
            default:
                arguments.insert(arguments.end(),
                    { "--rotate",
                        std::to_string(next(-180, 180)) + "," + std::to_string(next(-180, 180)) + ".5,"
                            + std::to_string(next(-180, 180)) });
                break;
            }
        }
        std::string words;
        for (const std::string& a : arguments)
            words += a + " ";
        SCOPED_TRACE(words);
        const ToolRun saved = Tool(arguments);
        ASSERT_EQ(saved.status, 0) << saved.err;
        const ToolRun replayed = Tool({ "ethanol.MOL", Temp("b.bmp"), "--view-file", Temp("v.txt") });
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        ASSERT_EQ(ReadBytes(Temp("a.bmp")), ReadBytes(Temp("b.bmp"))) << ReadText(Temp("v.txt"));
    }
}

// --rotate in degrees about the screen's axes against the six fixed views. The views turn by
// 1.57075 and 3.1415 radians, not by exact quarter and half turns: those angles in degrees give
// the views' pictures byte for byte (axes, signs and order are the views'); round degrees move a
// few spheres by a pixel and change ties along their intersections, a few percent of the pixels.
TEST_F(RenderTool, RotateMatchesTheSixViews)
{
    struct Case {
        const char* side;
        const char* viewsAngle; // the view's own angle, in degrees
        const char* roundAngle;
    };
    const Case cases[] = {
        { "front", "0,0,0", "0,0,0" },
        { "right", "0,-89.997346,0", "0,-90,0" },
        { "left", "0,89.997346,0", "0,90,0" },
        { "top", "89.997346,0,0", "90,0,0" },
        { "bottom", "-89.997346,0,0", "-90,0,0" },
        { "back", "0,179.99469,0", "0,180,0" },
    };
    const std::size_t pixelsAt = 14 + 40 + 256 * 4; // file header, DIB header, colour table
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        ASSERT_EQ(Tool({ "caffeine.MOL", Temp("view.bmp"), "--turn", "50,20", "--view", c.side }).status, 0);
        ASSERT_EQ(Tool({ "caffeine.MOL", Temp("exact.bmp"), "--rotate", c.viewsAngle }).status, 0);
        ASSERT_EQ(Tool({ "caffeine.MOL", Temp("round.bmp"), "--rotate", c.roundAngle }).status, 0);
        const Bytes view = ReadBytes(Temp("view.bmp"));
        EXPECT_EQ(ReadBytes(Temp("exact.bmp")), view);
        const Bytes round = ReadBytes(Temp("round.bmp"));
        ASSERT_EQ(round.size(), view.size());
        ASSERT_GT(view.size(), pixelsAt);
        std::size_t differing = 0;
        for (std::size_t i = pixelsAt; i < view.size(); ++i)
            differing += view[i] != round[i] ? 1 : 0;
        EXPECT_LE(differing * 100, 3 * (view.size() - pixelsAt)) << differing << " pixels differ";
        EXPECT_TRUE(std::equal(view.begin(), view.begin() + pixelsAt, round.begin()))
            << "headers and colours";
    }
}

// A view file with a mistake: its name, the line and what is wrong; nothing drawn or written,
// not even the view to save.
TEST_F(RenderTool, BrokenViewFileWritesNothing)
{
    {
        std::ofstream out(Temp("bad.txt"));
        out << "orbitrax-view 1\nsize 200 100\nzoom 9\n";
    }
    const ToolRun run = Tool({ "ethanol.MOL", Temp("out.png"), "--zoom", "in", "--view-file", Temp("bad.txt"),
        "--save-view", Temp("v.txt") });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orbitrax-render: " + Temp("bad.txt") + ":3: zoom takes a step from -4 to 4\n");
    EXPECT_FALSE(Exists(Temp("out.png")));
    EXPECT_FALSE(Exists(Temp("v.txt")));

    const ToolRun overImage = Tool({ "ethanol.MOL", Temp("out.png"), "--save-view", Temp("out.png") });
    EXPECT_EQ(overImage.status, 1);
    EXPECT_EQ(overImage.err, "orbitrax-render: cannot write " + Temp("out.png") + ": it is the image file\n");
    EXPECT_FALSE(Exists(Temp("out.png")));

    const ToolRun missing = Tool({ "ethanol.MOL", Temp("out.png"), "--view-file", Temp("none.txt") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "orbitrax-render: " + Temp("none.txt") + ": cannot be opened as a file\n");
    EXPECT_FALSE(Exists(Temp("out.png")));

    for (const char* value : { "1,2", "1,2,3,4", "a,b,c", "1,,2", "nan,0,0", "2e6,0,0", " 1,2,3" }) {
        const ToolRun bad = Tool({ "ethanol.MOL", Temp("out.png"), "--rotate", value });
        EXPECT_EQ(bad.status, 2) << value;
        EXPECT_NE(bad.err.find("--rotate takes X,Y,Z"), std::string::npos) << bad.err;
    }
}

// A view file's size applies when the command line gives none; its lines and mode unless the
// command line gives them.
TEST_F(RenderTool, ViewFileSizeAppliesWithoutSize)
{
    {
        std::ofstream out(Temp("v.txt"));
        out << "orbitrax-view 1\nsize 64 48\nmode dither\nlines on\n";
    }
    ASSERT_EQ(
        Tool({ "caffeine.MOL", Temp("a.png"), "--view-file", Temp("v.txt"), "--save-view", Temp("w.txt") })
            .status,
        0);
    const std::string saved = ReadText(Temp("w.txt"));
    EXPECT_EQ(ViewLine(saved, "size"), "size 64 48");
    EXPECT_EQ(ViewLine(saved, "mode"), "mode dither");
    EXPECT_EQ(ViewLine(saved, "lines"), "lines on");
    ASSERT_EQ(
        Tool({ "caffeine.MOL", Temp("b.png"), "--size", "64x48", "--mode", "dither", "--lines" }).status, 0);
    EXPECT_EQ(ReadBytes(Temp("a.png")), ReadBytes(Temp("b.png")));

    ASSERT_EQ(Tool({ "caffeine.MOL", Temp("c.png"), "--mode", "256", "--view-file", Temp("v.txt"),
                       "--save-view", Temp("x.txt") })
                  .status,
        0);
    EXPECT_EQ(ViewLine(ReadText(Temp("x.txt")), "mode"), "mode 256") << "--mode wins";

    // From Dither back to 256 colours: the palette is made on the way.
    {
        std::ofstream out(Temp("p.txt"));
        out << "orbitrax-view 1\nmode 256\nlines off\n";
    }
    ASSERT_EQ(
        Tool({ "caffeine.MOL", Temp("d.png"), "--view-file", Temp("v.txt"), "--view-file", Temp("p.txt") })
            .status,
        0);
    ASSERT_EQ(Tool({ "caffeine.MOL", Temp("e.png"), "--size", "64x48" }).status, 0);
    EXPECT_EQ(ReadBytes(Temp("d.png")), ReadBytes(Temp("e.png")));
}

} // namespace

namespace {

// ---- Frames and movies ----
//
// frames.xyz: four frames of one hand-made fragment (frame 3 is frame 1 moved as a whole);
// frames-bad.xyz: the same with frame 3's second atom another element; models.pdb: two MODELs.

struct BmpPicture {
    int width = 0;
    int height = 0;
    int bits = 0;
    Bytes file;

    // The colour table index at column x of row y, y counted from the top.
    int Index(int x, int y) const
    {
        const int stride = (width * bits + 31) / 32 * 4;
        const auto pixels
            = static_cast<std::size_t>(file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24);
        const unsigned char byte = file[pixels + static_cast<std::size_t>((height - 1 - y) * stride)
            + static_cast<std::size_t>(x * bits / 8)];
        return bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
    }
    // Red, green, blue of a table entry (the table is blue, green, red).
    unsigned Colour(int index) const
    {
        const std::size_t at = 14 + 40 + 4 * static_cast<std::size_t>(index);
        return static_cast<unsigned>(file[at + 2] << 16 | file[at + 1] << 8 | file[at]);
    }
};

BmpPicture ReadBmp(const std::string& path)
{
    BmpPicture picture;
    picture.file = ReadBytes(path);
    if (picture.file.size() < 14 + 40)
        return picture;
    const auto word = [&](std::size_t at) {
        return picture.file[at] | picture.file[at + 1] << 8 | picture.file[at + 2] << 16
            | picture.file[at + 3] << 24;
    };
    picture.width = word(18);
    picture.height = word(22);
    picture.bits = picture.file[28];
    return picture;
}

// Every picture of a --frames or --count run, written as numbered files, equals the picture of
// one run that draws that frame (or turns that far) alone, byte for byte.
TEST_F(RenderTool, MoviePicturesEqualTheSinglePictures)
{
    struct Case {
        const char* name;
        const char* model;
        std::vector<std::string> movie; // after the model and OUTPUT
        std::vector<std::vector<std::string>> singles; // picture p: the single run's options
    };
    const Case cases[] = {
        { "every frame", "frames.xyz", { "--frames", "1:4" },
            { { "--frame", "1" }, { "--frame", "2" }, { "--frame", "3" }, { "--frame", "last" } } },
        { "a step, to the last", "frames.xyz", { "--frames", "2:last:2", "--mode", "dither" },
            { { "--frame", "2", "--mode", "dither" }, { "--frame", "4", "--mode", "dither" } } },
        { "the models of a PDB file", "models.pdb", { "--frames", "1:2", "--view", "top" },
            { { "--view", "top" }, { "--frame", "2", "--view", "top" } } },
        // Records of different molecules, each read whole with a fit of its own.
        { "the molecules of an SD file", "molecules.sdf", { "--frames", "1:2" }, { {}, { "--frame", "2" } } },
        { "a spin of one frame", "frames.xyz", { "--frame", "2", "--count", "3", "--spin", "10,25,-5" },
            { { "--frame", "2" }, { "--frame", "2", "--rotate", "10,25,-5" },
                { "--frame", "2", "--rotate", "20,50,-10" } } },
        { "frames in turn with a spin", "frames.xyz",
            { "--frames", "3:4", "--count", "3", "--spin", "0,40,0" },
            { { "--frame", "3" }, { "--frame", "4", "--rotate", "0,40,0" },
                { "--frame", "3", "--rotate", "0,80,0" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> movie { c.model, Temp("movie-%03d.bmp"), "--size", "80x60" };
        movie.insert(movie.end(), c.movie.begin(), c.movie.end());
        const ToolRun run = Tool(movie);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (std::size_t p = 0; p < c.singles.size(); ++p) {
            std::vector<std::string> single { c.model, Temp("single.bmp"), "--size", "80x60" };
            single.insert(single.end(), c.singles[p].begin(), c.singles[p].end());
            ASSERT_EQ(Tool(single).status, 0);
            char name[32];
            std::snprintf(name, sizeof name, "movie-%03zu.bmp", p + 1);
            const Bytes picture = ReadBytes(Temp(name));
            ASSERT_FALSE(picture.empty()) << name;
            EXPECT_TRUE(picture == ReadBytes(Temp("single.bmp"))) << name << " differs";
            ASSERT_TRUE(std::filesystem::remove(Temp(name)));
        }
        char next[32];
        std::snprintf(next, sizeof next, "movie-%03zu.bmp", c.singles.size() + 1);
        EXPECT_FALSE(Exists(Temp(next))) << "one picture too many";
    }
}

// A GIF holds each picture's own indices and colours, cut to the client area as the window
// shows it: read back with giflib, every frame equals the single picture of that frame.
TEST_F(RenderTool, GifFramesEqualTheSinglePictures)
{
    for (const char* mode : { "256", "dither" }) {
        SCOPED_TRACE(mode);
        const ToolRun run = Tool({ "frames.xyz", Temp("movie.gif"), "--size", "80x60", "--mode", mode,
            "--frames", "1:4", "--delay", "7" });
        ASSERT_EQ(run.status, 0) << run.err;
        int error = 0;
        GifFileType* gif = DGifOpenFileName(Temp("movie.gif").c_str(), &error);
        ASSERT_NE(gif, nullptr) << GifErrorString(error);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(gif->SWidth, 80);
        EXPECT_EQ(gif->SHeight, 60);
        ASSERT_EQ(gif->ImageCount, 4);
        for (int f = 0; f < gif->ImageCount; ++f) {
            SCOPED_TRACE(f + 1);
            ASSERT_EQ(Tool({ "frames.xyz", Temp("single.bmp"), "--size", "80x60", "--mode", mode, "--frame",
                               std::to_string(f + 1) })
                          .status,
                0);
            const BmpPicture single = ReadBmp(Temp("single.bmp"));
            ASSERT_EQ(single.width, 81);
            const SavedImage& image = gif->SavedImages[f];
            const ColorMapObject* map
                = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
            ASSERT_NE(map, nullptr);
            GraphicsControlBlock control {};
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
            EXPECT_EQ(control.DelayTime, 7);
            int differing = 0;
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 80; ++x) {
                    const int index = image.RasterBits[y * 80 + x];
                    const GifColorType colour = map->Colors[index];
                    const unsigned rgb
                        = static_cast<unsigned>(colour.Red << 16 | colour.Green << 8 | colour.Blue);
                    const int expected = single.Index(x, y);
                    differing += index != expected || rgb != single.Colour(expected) ? 1 : 0;
                }
            }
            EXPECT_EQ(differing, 0);
        }
        DGifCloseFile(gif, &error);
    }
}

// All frames keep frame 1's fit: a frame that is frame 1 moved as a whole is drawn moved (a fit
// of its own would centre it again and give frame 1's picture), and the frames' distances are
// the file's.
TEST_F(RenderTool, FramesKeepTheFitOfTheFirst)
{
    ASSERT_EQ(Tool({ "frames.xyz", Temp("one.bmp"), "--size", "80x60" }).status, 0);
    ASSERT_EQ(Tool({ "frames.xyz", Temp("three.bmp"), "--size", "80x60", "--frame", "3" }).status, 0);
    ASSERT_EQ(Tool({ "frames.xyz", Temp("two.bmp"), "--size", "80x60", "--frame", "2" }).status, 0);
    const Bytes one = ReadBytes(Temp("one.bmp"));
    ASSERT_FALSE(one.empty());
    EXPECT_FALSE(one == ReadBytes(Temp("three.bmp"))) << "the moved frame was fitted anew";
    EXPECT_FALSE(one == ReadBytes(Temp("two.bmp")));

    const ToolRun measured = Tool({ "frames.xyz", "--measure", "1,4", "--frames", "1:last" });
    ASSERT_EQ(measured.status, 0) << measured.err;
    // O at the origin, C at (0, -1.4, 0.3); in frame 2 C moved by (0.25, 0, 0.4).
    const double first = std::sqrt(1.4 * 1.4 + 0.3 * 0.3);
    const double second = std::sqrt(0.25 * 0.25 + 1.4 * 1.4 + 0.7 * 0.7);
    const double expected[] = { first, second, first, first };
    std::size_t at = 0;
    for (int f = 0; f < 4; ++f) {
        const std::string start = "{\"frame\":" + std::to_string(f + 1) + ",\"atoms\":[1,4],\"distance\":";
        ASSERT_EQ(measured.out.compare(at, start.size(), start), 0) << measured.out;
        const std::size_t end = measured.out.find("}\n", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NEAR(
            std::stod(measured.out.substr(at + start.size(), end - at - start.size())), expected[f], 1e-12);
        at = end + 2;
    }
    EXPECT_EQ(at, measured.out.size());

    // Molecules of an SD file are measured each in its own atoms.
    const ToolRun molecules = Tool({ "molecules.sdf", "--measure", "1,2", "--frames", "1:last" });
    ASSERT_EQ(molecules.status, 0) << molecules.err;
    EXPECT_NE(molecules.out.find("{\"frame\":2,\"atoms\":[1,2],\"distance\":1.09119"), std::string::npos)
        << molecules.out;
}

// A frame whose atoms differ from frame 1's stops the run with the file, the line and the frame;
// the pictures before it are written, those after not; a GIF is whole or not written.
TEST_F(RenderTool, AFrameThatDoesNotMatchStopsTheRunAndKeepsTheFramesBefore)
{
    const char* const message = "frames-bad.xyz, line 16: frame 3: atom 2 is C where frame 1 has H";
    const ToolRun run = Tool({ "frames-bad.xyz", Temp("out-%d.bmp"), "--size", "80x60", "--frames", "1:4" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    for (int f = 1; f <= 2; ++f) {
        ASSERT_EQ(
            Tool({ "frames-bad.xyz", Temp("single.bmp"), "--size", "80x60", "--frame", std::to_string(f) })
                .status,
            0);
        EXPECT_TRUE(ReadBytes(Temp("out-" + std::to_string(f) + ".bmp")) == ReadBytes(Temp("single.bmp")));
    }
    EXPECT_FALSE(Exists(Temp("out-3.bmp")));
    EXPECT_FALSE(Exists(Temp("out-4.bmp")));

    struct Case {
        std::vector<std::string> arguments;
        const char* err;
    };
    const Case cases[] = {
        { { "frames-bad.xyz", Temp("movie.gif"), "--frames", "1:4" }, message },
        { { "frames-bad.xyz", Temp("single.png"), "--frame", "3" }, message },
        { { "frames.xyz", Temp("single.png"), "--frame", "9" },
            "frames.xyz: frame 9: the file has 4 frames" },
        { { "frames.xyz", Temp("o%d.png"), "--frames", "3:9" },
            "frames.xyz: frame 5: the file has 4 frames" },
        { { "ethanol.MOL", Temp("single.png"), "--frame", "2" }, "frame 2: the file has one frame" },
        { { "frames-bad.xyz", "--measure", "1,2", "--frames", "1:4" }, "frames-bad.xyz, line 16: frame 3:" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const ToolRun failed = Tool(c.arguments);
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.err.find(c.err), std::string::npos) << failed.err;
    }
    EXPECT_FALSE(Exists(Temp("movie.gif")));
    EXPECT_FALSE(Exists(Temp("single.png")));
    // The frames measured before the broken one are printed.
    const ToolRun measured = Tool({ "frames-bad.xyz", "--measure", "1,2", "--frames", "1:4" });
    EXPECT_EQ(std::count(measured.out.begin(), measured.out.end(), '\n'), 2) << measured.out;
}

// The frame is part of the view: saved as "frame N" for a file of several frames only (so other
// views read as before), and a view file's frame draws that frame.
TEST_F(RenderTool, TheFrameIsPartOfTheView)
{
    ASSERT_EQ(Tool({ "frames.xyz", Temp("three.bmp"), "--size", "80x60", "--frame", "3", "--turn", "9,4",
                       "--save-view", Temp("three.txt") })
                  .status,
        0);
    EXPECT_EQ(ViewLine(ReadText(Temp("three.txt")), "frame"), "frame 3");
    const ToolRun replayed = Tool({ "frames.xyz", Temp("again.bmp"), "--view-file", Temp("three.txt") });
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(ReadBytes(Temp("again.bmp")) == ReadBytes(Temp("three.bmp")));
    // --frame on the command line wins over the view file's.
    ASSERT_EQ(
        Tool({ "frames.xyz", Temp("two.bmp"), "--frame", "2", "--view-file", Temp("three.txt") }).status, 0);
    ASSERT_EQ(
        Tool({ "frames.xyz", Temp("single.bmp"), "--frame", "2", "--size", "80x60", "--turn", "9,4" }).status,
        0);
    EXPECT_TRUE(ReadBytes(Temp("two.bmp")) == ReadBytes(Temp("single.bmp")));

    ASSERT_EQ(Tool({ "frames.xyz", Temp("one.bmp"), "--save-view", Temp("one.txt") }).status, 0);
    EXPECT_EQ(ViewLine(ReadText(Temp("one.txt")), "frame"), "frame 1");
    ASSERT_EQ(Tool({ "ethanol.MOL", Temp("one.bmp"), "--save-view", Temp("model.txt") }).status, 0);
    EXPECT_EQ(ViewLine(ReadText(Temp("model.txt")), "frame"), "");
    // A view file's frame that the file does not have: its name, and nothing written.
    const ToolRun missing = Tool({ "ethanol.MOL", Temp("none.bmp"), "--view-file", Temp("three.txt") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("three.txt: ethanol.MOL: frame 3: the file has one frame"), std::string::npos)
        << missing.err;
    EXPECT_FALSE(Exists(Temp("none.bmp")));
}

} // namespace
