// orbitrax-render --script: a script gives the bytes of the same options, a batch the pictures of
// separate runs whatever the jobs, broken inputs among good ones are named at the end, and the
// usage errors run nothing.
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives every byte of the file as a string. A file that cannot be opened gives an empty string, so
// a comparison of two pictures leans on the exit status or non-empty check beside it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators pass whitespace and line ends through untouched, which byte
    // comparisons of pictures need.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and closed before the tool starts. An existing file is replaced, which lets tests reuse
    // names such as s.txt.
    std::ofstream(path, std::ios::binary) << text;
}

struct Outcome {
    // Stays -1 when the command did not exit normally. An exit status lies between 0 and 255, so
    // -1 matches no expectation.
    int status = -1;
    std::string out;
    std::string err;
};

class ScriptTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. With an empty path the copies
        // below would land in the test's own working folder.
        ASSERT_FALSE(temp.path().empty());
        for (const char* name :
            { "caffeine.MOL", "ethanol.MOL", "water.MOL", "caffeine.pdb", "caffeine.xyz" })
            fs::copy_file(fs::path(ORBITRAX_EXAMPLES_DIR) / name, temp.path() / name);
    }

    // The tool run in the temporary folder with these words (simple words: no quoting needed
    // beyond single quotes), standard input from input when given.
    Outcome Tool(const std::string& words, const std::string& input = "") const
    {
        const fs::path folder = temp.path();
        // The cd happens in the child shell only, so the test process keeps its working folder and
        // its relative paths, such as golden/ and broken.MOL, still resolve there. Because of the
        // && the tool does not run if the folder cannot be entered. Both output files are replaced
        // at each call, so they hold the last run alone.
        std::string command = "cd '" + folder.string() + "' && '" + ORBITRAX_RENDER_TOOL + "' " + words
            + " >out.txt 2>err.txt";
        // Empty input means no redirection, and the tool then inherits the standard input of the
        // test process.
        if (!input.empty()) {
            WriteFile(folder / "in.txt", input);
            command += " <in.txt";
        }
        Outcome run;
        // std::system returns a wait status, not the exit code: WEXITSTATUS has meaning only once
        // WIFEXITED holds.
        const int status = std::system(command.c_str());
        if (WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        // Output is read whatever the status, since the tests of failing runs check what was
        // printed.
        run.out = ReadFile(folder / "out.txt");
        run.err = ReadFile(folder / "err.txt");
        return run;
    }

    fs::path At(const std::string& name) const { return temp.path() / name; }

    TempDirectory temp { "orbitrax-script-tool" };
};

struct SameCase {
    const char* script;
    const char* options; // the same picture as orbitrax-render's options
};

// Each script is run through --script with --output, then its options are run as a plain command
// line, and the two files must match byte for byte.
TEST_F(ScriptTool, AScriptGivesTheBytesOfTheSameOptions)
{
    // Some pairs pin down a rule. "rotate y 30" is the second number of --rotate 0,30,0. "zoom 2"
    // equals two --zoom in. "zoom 4" then "zoom in" equals only four of them, so the step stops at
    // 4. "show all" undoes an earlier hide, leaving the picture of the size alone.
    const SameCase cases[] = {
        { "", "" },
        { "size 200 150\nview top\nzoom in\nrotate y 30\n",
            "--size 200x150 --view top --zoom in --rotate 0,30,0" },
        { "size 160 120\nturn 37 12\nzoom out\nview left\nturn -5 80\nrotate x 20 # and a comment\n",
            "--size 160x120 --turn 37,12 --zoom out --view left --turn -5,80 --rotate 20,0,0" },
        { "mode dither\nlines on\nsize 90 70\nzoom 2\n",
            "--mode dither --lines --size 90x70 --zoom in --zoom in" },
        { "size 64 48\nturn 0 0\nzoom 4\nzoom in\n",
            "--size 64x48 --turn 0,0 --zoom in --zoom in --zoom in --zoom in" },
        // Drawn over the picture: marks, labels and measurements.
        { "size 120 90\nview top\nselect index 1-4\nlabel element\n",
            "--size 120x90 --view top --select 'index 1-4' --label element" },
        { "size 120 90\nmeasure 1 2 3\nmeasure 2 3\n", "--size 120x90 --measure 1,2,3 --measure 2,3" },
        { "size 100 80\nhide index 1-3\nlabel serial\n", "--size 100x80 --hide 'index 1-3' --label serial" },
        { "size 100 80\nhide index 2-5\nshow all\n", "--size 100x80" },
        { "mode truecolour\ncolour element\nsize 100 80\n",
            "--mode truecolour --colour element --size 100x80" },
        { "style ballstick\nsize 100 80\n", "--style ballstick --size 100x80" },
        { "size 100 80\nstyle wireframe\nview left\n", "--size 100x80 --style wireframe --view left" },
        { "mode dither\nstyle sticks\nhide index 1\n", "--mode dither --style sticks --hide 'index 1'" },
    };
    // Numbers each comparison: 13 scripts by 2 models by 2 extensions give c0 to c51. With a fresh
    // name each time, a picture left from an earlier case cannot stand in for one that was not
    // written.
    int k = 0;
    for (const SameCase& c : cases) {
        WriteFile(At("s.txt"), c.script);
        for (const char* model : { "caffeine.MOL", "caffeine.pdb" }) {
            for (const char* extension : { ".png", ".bmp" }) {
                std::string name = "c";
                name += std::to_string(k++);
                const Outcome script
                    = Tool("--script s.txt " + std::string(model) + " --output " + name + "-s" + extension);
                // A failed run must end the test here, because two missing files would both read
                // as empty and compare equal.
                ASSERT_EQ(script.status, 0) << c.script << script.err;
                const Outcome options
                    = Tool(std::string(model) + " " + name + "-o" + extension + " " + c.options);
                ASSERT_EQ(options.status, 0) << c.options << options.err;
                EXPECT_EQ(ReadFile(At(name + "-s" + extension)), ReadFile(At(name + "-o" + extension)))
                    << c.script << " " << model << extension;
            }
        }
    }
    // The golden pictures of the command line, with settings, in both modes.
    WriteFile(At("g.txt"), "size 160 120\nview top\nzoom out\nzoom in\nturn 25 -10\n");
    for (const char* mode : { "256", "dither" }) {
        // The tool runs in the temporary folder, where a relative golden/ path would not resolve,
        // so the settings path is made absolute first.
        const std::string settings = fs::absolute("golden/shiny.INI").string();
        const Outcome run = Tool("--script g.txt ethanol.MOL --settings '" + settings + "' --mode " + mode
            + " --output g-" + mode + ".bmp");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(At(std::string("g-") + mode + ".bmp")),
            ReadFile(std::string("golden/ethanol-") + (mode[0] == '2' ? "256" : "dither") + ".bmp"))
            << mode;
    }
    // The script's own writes and --output give the same file; standard input is a script too.
    WriteFile(At("s.txt"), "size 120 90\nview back\nwrite w-%s.png\n");
    // One run writes both files, w-ethanol.png by the script's write and o-ethanol.png by
    // --output. Here "-" names standard input as the script, and %s becomes the input's name
    // without its extension.
    ASSERT_EQ(Tool("--script - ethanol.MOL --output o-%s.png", ReadFile(At("s.txt"))).status, 0);
    EXPECT_EQ(ReadFile(At("w-ethanol.png")), ReadFile(At("o-ethanol.png")));
    // A plain run without a script ties the pair to a known picture, beyond the two being equal to
    // each other.
    ASSERT_EQ(Tool("ethanol.MOL e.png --size 120x90 --view back").status, 0);
    EXPECT_EQ(ReadFile(At("e.png")), ReadFile(At("o-ethanol.png")));
}

// A figure script loads its own file and writes where it says.
TEST_F(ScriptTool, AFigureScriptRunsOnItsOwn)
{
    WriteFile(At("fig.txt"),
        "orbitrax-script 1\nload water.MOL\nsize 100 80\nwrite fig.bmp\nzoom in\nwrite fig.gif\n");
    // No model is named on the command line, since the script's load supplies it.
    const Outcome run = Tool("--script fig.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // fig.bmp must match a picture without zoom although the script zooms in later: a write takes
    // the view as it stands at that line.
    ASSERT_EQ(Tool("water.MOL plain.bmp --size 100x80").status, 0);
    EXPECT_EQ(ReadFile(At("fig.bmp")), ReadFile(At("plain.bmp")));
    EXPECT_EQ(ReadFile(At("fig.gif")).substr(0, 6), "GIF89a");

    // The README's figure, run from a folder that holds the examples.
    fs::create_directory(At("examples"));
    fs::copy_file(fs::path(ORBITRAX_EXAMPLES_DIR) / "caffeine.pdb", At("examples/caffeine.pdb"));
    const Outcome readme = Tool(std::string("--script ") + ORBITRAX_EXAMPLES_DIR + "/figure.txt");
    EXPECT_EQ(readme.status, 0) << readme.err;
    EXPECT_EQ(ReadFile(At("caffeine-figure.png")).substr(1, 3), "PNG");
}

TEST_F(ScriptTool, BrokenInputsAmongGoodOnesAreNamedAtTheEnd)
{
    // The source path is relative to the test's working folder, which the tool's cd leaves
    // unchanged.
    fs::copy_file("broken.MOL", At("broken.MOL")); // the test's own, in its folder
    WriteFile(At("s.txt"), "size 80 60\nzoom in\n");
    const Outcome run
        = Tool("--script s.txt caffeine.MOL broken.MOL missing.pdb ethanol.MOL --output 'out/%s.png'");
    // The output folder is not made: every picture fails to be written there.
    EXPECT_EQ(run.status, 1);
    fs::create_directory(At("out"));
    const Outcome again = Tool(
        "--script s.txt caffeine.MOL broken.MOL missing.pdb ethanol.MOL --output 'out/%s.png' --jobs 3");
    // One failed input is enough for status 1, even though the other two are drawn and written.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("orbitrax-render: broken.MOL: could not be read\n"), std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("orbitrax-render: missing.pdb: could not be read\n"), std::string::npos)
        << again.err;
    // Failed inputs are listed in command line order, and the count is of all inputs given, here 2
    // of 4.
    const std::string summary = "orbitrax-render: 2 of 4 inputs failed:\n  broken.MOL\n  missing.pdb\n";
    // Without this check a shorter error text would make the unsigned subtraction below wrap
    // round, and substr would throw.
    ASSERT_GE(again.err.size(), summary.size());
    EXPECT_EQ(again.err.substr(again.err.size() - summary.size()), summary);
    EXPECT_FALSE(fs::exists(At("out/broken.png")));
    EXPECT_FALSE(fs::exists(At("out/missing.png")));
    // The good inputs must come out as if run alone, untouched by their failing neighbours.
    // one.png is rewritten for each model, so it is compared in the same pass.
    for (const char* model : { "caffeine", "ethanol" }) {
        ASSERT_EQ(Tool(std::string(model) + ".MOL one.png --size 80x60 --zoom in").status, 0);
        EXPECT_EQ(ReadFile(At(std::string("out/") + model + ".png")), ReadFile(At("one.png"))) << model;
    }
    // All good: status 0, nothing said.
    const Outcome good = Tool("--script s.txt caffeine.MOL ethanol.MOL --output 'out/%s.bmp'");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
}

// The same batch is run with three job counts, each result folder is set aside under its own name,
// and the runs with more jobs are compared with the single-job one.
TEST_F(ScriptTool, TheJobCountGivesTheSameFiles)
{
    // Twenty inputs of a few kinds, each its own name.
    std::string inputs;
    for (int i = 0; i < 20; ++i) {
        const char* kinds[] = { "caffeine.MOL", "ethanol.MOL", "water.MOL", "caffeine.pdb" };
        const fs::path source = At(kinds[i % 4]);
        // The number keeps the names apart once %s drops the extension: i = 1 gives in1.MOL and i
        // = 3 gives in3.pdb. The extension is kept from the source.
        const std::string name = "in" + std::to_string(i) + source.extension().string();
        fs::copy_file(source, At(name));
        inputs += " " + name;
    }
    // Two writes here and the --output below make three files for each input. The mode changes
    // between the writes, so the state within a script is exercised as well.
    WriteFile(At("s.txt"), "size 120 100\nturn 20 7\nwrite a/%s.bmp\nmode dither\nwrite a/%s-d.png\n");
    // One job at a time, fewer jobs than inputs, and as many jobs as the 20 inputs.
    for (const char* jobs : { "1", "4", "20" }) {
        const fs::path folder = At(std::string("a"));
        fs::remove_all(folder);
        // The folder must exist before the run, as the tool does not create output folders. The
        // rename at the end of the previous round took the last one away.
        fs::create_directory(folder);
        const Outcome run
            = Tool("--script s.txt --jobs " + std::string(jobs) + inputs + " --output 'a/%s-o.png'");
        ASSERT_EQ(run.status, 0) << run.err;
        fs::rename(folder, At(std::string("jobs") + jobs));
    }
    for (const auto& entry : fs::directory_iterator(At("jobs1"))) {
        const std::string name = entry.path().filename().string();
        const std::string one = ReadFile(entry.path());
        // A file absent from the other folders reads as empty, so the two comparisons below prove
        // something only when this one has content.
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_EQ(ReadFile(At("jobs4") / name), one) << name;
        EXPECT_EQ(ReadFile(At("jobs20") / name), one) << name;
    }
    // 20 inputs with 3 files each make 60, which shows that the single-job run left none out.
    EXPECT_EQ(std::distance(fs::directory_iterator(At("jobs1")), fs::directory_iterator()), 60);
}

// Frames, transparency, GIFs and measurements: the files and lines of the command line's options.
TEST_F(ScriptTool, FramesTransparencyAndMeasurementsAsTheOptionsGiveThem)
{
    for (const char* name : { "frames.xyz", "molecules.sdf", "models.pdb" })
        fs::copy_file(name, At(name)); // the test's own, in its folder
    struct FrameCase {
        const char* script; // writes s.EXT
        const char* options;
        const char* extension;
    };
    // The last case sets the first frame and turns transparency on and off again, which must equal
    // a run with no options at all.
    const FrameCase cases[] = {
        { "frame 2\nsize 100 80\ntransparent on\nwrite s.png\n", "--frame 2 --size 100x80 --transparent",
            ".png" },
        { "size 90 70\nframe last\nzoom in\nwrite s.gif\n", "--size 90x70 --frame last --zoom in", ".gif" },
        { "mode dither\nframe 2\nwrite s.gif\n", "--mode dither --frame 2", ".gif" },
        { "frame 1\ntransparent on\ntransparent off\nwrite s.bmp\n", "", ".bmp" },
    };
    for (const FrameCase& c : cases) {
        WriteFile(At("s.txt"), c.script);
        std::string written = "s";
        written += c.extension;
        std::string other = "o";
        other += c.extension;
        // The names s and o are reused for each model, so every pair is compared before the next
        // run replaces it.
        for (const char* model : { "frames.xyz", "molecules.sdf", "models.pdb" }) {
            const Outcome script = Tool("--script s.txt " + std::string(model));
            ASSERT_EQ(script.status, 0) << c.script << model << script.err;
            const Outcome options = Tool(std::string(model) + " " + other + " " + c.options);
            ASSERT_EQ(options.status, 0) << c.options << model << options.err;
            EXPECT_EQ(ReadFile(At(written)), ReadFile(At(other))) << c.script << model;
        }
    }
    // Measurements print as --measure prints them, in input order whatever the jobs.
    WriteFile(At("m.txt"), "frame last\nmeasure 1 2\nprint measurements\nmeasure 1 2 3\nmeasure 2 1 3 4\n");
    // Built from one plain run per model, joined in input order. Only the distance 1,2 is asked
    // for, because the script prints before its two later measurements and so must not show them.
    std::string expected;
    for (const char* model : { "frames.xyz", "molecules.sdf", "models.pdb" })
        expected += Tool(std::string(model) + " --frame last --measure 1,2").out;
    const Outcome all = Tool("--script m.txt --jobs 3 frames.xyz molecules.sdf models.pdb");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, expected);
    // The failing line comes after the print, so the angle and the torsion still reach standard
    // output before atom 9 ends the run with status 1.
    WriteFile(At("m.txt"), "measure 1 2 3\nmeasure 1 2 3 4\nprint measurements\nmeasure 1 9\n");
    const Outcome angles = Tool("--script m.txt frames.xyz");
    EXPECT_EQ(angles.status, 1);
    // Cutting at the first comma compares the whole frame number, so frame 10 would not pass for
    // 1. With no frame line in the script, the first frame is measured.
    EXPECT_EQ(angles.out.substr(0, angles.out.find(',')), "{\"frame\":1");
    EXPECT_NE(angles.out.find("\"angle\":"), std::string::npos);
    EXPECT_NE(angles.out.find("\"torsion\":"), std::string::npos);
    EXPECT_EQ(angles.err, "orbitrax-render: frames.xyz: m.txt:4:1: measure: there is no atom 9\n");
    // The line is well formed and fails only against the file's 4 frames, so the message names the
    // input as well as the place in the script.
    WriteFile(At("m.txt"), "frame 9\n");
    EXPECT_EQ(Tool("--script m.txt frames.xyz").err,
        "orbitrax-render: frames.xyz: m.txt:1:1: frame 9: the file has 4 frames\n");
}

struct UsageCase {
    const char* words;
    const char* message; // the first line of standard error
};

// Usage errors end with status 2 before anything is written, while an input that fails during its
// run gives status 1.
TEST_F(ScriptTool, UsageErrorsRunNothing)
{
    WriteFile(At("s.txt"), "size 10 10\nwrite fixed.png\n");
    WriteFile(At("bad.txt"), "size 10 10\nwrite x.png\nzoom far\n");
    WriteFile(At("loads.txt"), "load water.MOL\n");
    WriteFile(At("plain.txt"), "zoom in\n");
    // The clash of caffeine.MOL and caffeine.pdb comes from %s dropping the extension: both would
    // become caffeine.png.
    const UsageCase cases[] = {
        { "--script s.txt ethanol.MOL water.MOL",
            "orbitrax-render: a write in the script needs %s for more than one input, or each would replace "
            "the last" },
        { "--script plain.txt ethanol.MOL water.MOL --output same.png",
            "orbitrax-render: --output needs %s for more than one input, or each would replace the last" },
        { "--script plain.txt caffeine.MOL caffeine.pdb --output '%s.png'",
            "orbitrax-render: caffeine.MOL and caffeine.pdb would both write caffeine.png" },
        { "--script plain.txt ethanol.MOL --output '%i.png'",
            "orbitrax-render: --output: a name may hold %s (the input's name) and %% (a %), no other %" },
        { "--script plain.txt ethanol.MOL --output x.jpg",
            "orbitrax-render: --output must end in .png, .bmp or .gif" },
        { "--script bad.txt ethanol.MOL",
            "orbitrax-render: bad.txt:3:6: zoom takes a step from -4 to 4, or in, out or normal" },
        { "--script loads.txt ethanol.MOL water.MOL",
            "orbitrax-render: a script that loads its own file runs once: give it no inputs" },
        { "--script plain.txt ethanol.MOL --view top",
            "orbitrax-render: with --script the view goes in the script (no --view, --zoom, --turn, "
            "--rotate, "
            "--view-file or --save-view)" },
        { "--script plain.txt ethanol.MOL --jobs 0",
            "orbitrax-render: --jobs takes a number from 1 to 4096" },
        { "ethanol.MOL x.png --output y.png", "orbitrax-render: --output and --jobs go with --script" },
        { "--script none.txt ethanol.MOL", "orbitrax-render: none.txt: cannot be opened as a file" },
    };
    for (const UsageCase& c : cases) {
        const Outcome run = Tool(c.words);
        EXPECT_EQ(run.status, 2) << c.words;
        // Only the first line is compared, so further text after the message is allowed. If there
        // is no line end, find gives npos and the whole text is taken.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.words;
        EXPECT_FALSE(fs::exists(At("x.png"))) << c.words;
        EXPECT_FALSE(fs::exists(At("fixed.png"))) << c.words;
    }
    // Picks and the selection print as JSON lines.
    WriteFile(At("pick.txt"), "size 40 30\npick 0 0\nprint picks\nprint selection\n");
    // The corner pixel of the 40 by 30 picture holds no atom, so the pick prints null and leaves
    // the selection empty.
    const Outcome picked = Tool("--script pick.txt ethanol.MOL");
    EXPECT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.out, "{\"x\":0,\"y\":0,\"atom\":null}\n{\"selection\":[]}\n");
    // A mistake found while running fails the input there: what was written before stays, nothing
    // after it is written.
    WriteFile(At("later.txt"), "write x.png\ncentre none\nwrite y.png\n");
    // "centre none" passes the check made before running and fails only when carried out, unlike
    // "zoom far" in bad.txt, so x.png is already written by then.
    const Outcome stopped = Tool("--script later.txt ethanol.MOL");
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(
        stopped.err, "orbitrax-render: ethanol.MOL: later.txt:2:1: centre: the selection names no atom\n");
    EXPECT_TRUE(fs::exists(At("x.png")));
    EXPECT_FALSE(fs::exists(At("y.png")));
    fs::remove(At("x.png"));
}

} // namespace
