// The Open Babel bridge, against stand-in obabel programs on the PATH: what it is given, what
// it gives back, its errors, the time and output limits, and the message when it is missing.
#include "ImportTestSupport.h"

#include "import/OpenBabel.h"
#include "tests/support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// Gives each test a private bin folder as its PATH and a copy of the conversion limits to restore.
// Both are settings of the whole process, so a test that changed them for good would upset the
// ones after it.
class OpenBabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        directory = temp.path();
        std::filesystem::create_directories(directory / "bin");
        const char* path = std::getenv("PATH");
        // Copied into a string because the setenv below may invalidate the pointer from getenv,
        // which is also null when PATH is not set.
        savedPath = path != nullptr ? path : "";
        // An empty folder only: no obabel at all, until a stand-in comes first.
        ::setenv("PATH", (directory / "bin").c_str(), 1);
        saved = StructureConversionLimits();
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        StructureConversionLimits() = saved;
    }

    // Puts a shell script in place as obabel, replacing any earlier one. The saved PATH stays
    // behind the bin folder because the scripts themselves need cat, sleep and yes.
    void StandIn(const std::string& script)
    {
        const std::filesystem::path program = directory / "bin" / "obabel";
        // The temporary stream closes here, so the script is fully written before it is made
        // executable and run.
        std::ofstream(program) << "#!/bin/sh\n" << script;
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ::setenv("PATH", ((directory / "bin").string() + ":" + savedPath).c_str(), 1);
    }
    // The default content is the start of a MOL2 file, which goes to Open Babel instead of to a
    // reader of our own.
    std::filesystem::path Input(const char* name, const char* content = "@<TRIPOS>MOLECULE\n")
    {
        const std::filesystem::path file = directory / name;
        std::ofstream(file) << content;
        return file;
    }

    TempDirectory temp { "orbitrax-obabel" };
    std::filesystem::path directory;
    std::string savedPath;
    ConversionLimits saved;
    ImportedModel m;
};

TEST_F(OpenBabelTest, ConvertsWithAnArgumentArrayAndAnAbsolutePath)
{
    const std::filesystem::path sd = directory / "out.sdf";
    std::ofstream(sd) << EthanolV2000();
    // The script records its arguments one to a line, then writes the SD file as its output. The
    // note on the error stream must not turn a good conversion into a failure.
    StandIn("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (directory / "args").string() + "'\ncat '"
        + sd.string() + "'\necho '1 molecule converted' >&2\n");
    Input("-x; rm -rf y.mol2");
    // Relative to the current folder, and beginning with '-': it must reach obabel as one
    // absolute path, not as an option or shell words.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    Structure structure;
    const std::int16_t status = ReadStructureFile("-x; rm -rf y.mol2", m.model, m.host, nullptr, &structure);
    // The folder is put back before the first ASSERT, since a failing one would leave the test
    // with the process still in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(status, 0) << m.host.message;
    EXPECT_EQ(m.model.placeCount, 9);
    EXPECT_TRUE(structure.convertedByOpenBabel);
    // The format is that of the SD text Open Babel wrote, not that of the input file.
    EXPECT_EQ(structure.format, StructureFormat::Mdl);
    EXPECT_EQ(structure.Title(), "ethanol");
    ASSERT_EQ(structure.bonds.Size(), 8u);
    EXPECT_EQ(structure.bonds[0].order, 1) << "the SD file's bond order";
    std::ifstream args(directory / "args");
    std::string text((std::istreambuf_iterator<char>(args)), {});
    // The path arrives as one argument, spaces and semicolon included. Then come the SD output
    // option and "-l 1", which ends the reading after the first molecule.
    EXPECT_EQ(text, (directory / "-x; rm -rf y.mol2").string() + "\n-osdf\n-l\n1\n");
}

// The line of equals signs is dropped, and line breaks and runs of blanks become single spaces, so
// three lines of output turn into one sentence.
TEST_F(OpenBabelTest, ItsErrorTextIsShown)
{
    StandIn("echo '==============================' >&2\necho '*** Open Babel Error  in ReadMolecule' >&2\n"
            "echo '  Cannot read input format' >&2\nexit 1\n");
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message,
        "x.weird:\nOpen Babel could not convert it: *** Open Babel Error in ReadMolecule Cannot read input "
        "format");
}

// Only the ruler line goes. Equals signs inside a line of text are part of the message and stay.
TEST_F(OpenBabelTest, ItsErrorTextKeepsItsEqualsSigns)
{
    StandIn("echo '==============================' >&2\necho 'Invalid option: -x=1 (use key=value)' "
            ">&2\nexit 1\n");
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(
        m.host.message, "x.weird:\nOpen Babel could not convert it: Invalid option: -x=1 (use key=value)");
}

// With nothing on the error stream, the message falls back on how the process ended. The second
// row writes some output before it dies, which must not pass for a result.
TEST_F(OpenBabelTest, HowItEndedIsSaid)
{
    const struct {
        const char* script;
        const char* message;
    } rows[] = {
        { "kill -SEGV $$\n",
            "x.weird:\nOpen Babel could not convert it: it was killed by signal 11 (Segmentation fault)" },
        { "echo 'some output'\nkill -ABRT $$\n",
            "x.weird:\nOpen Babel could not convert it: it was killed by signal 6 (Aborted)" },
        { "exit 3\n", "x.weird:\nOpen Babel could not convert it: it ended with status 3" },
    };
    for (const auto& row : rows) {
        StandIn(row.script);
        EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1) << row.script;
        EXPECT_EQ(m.host.message, row.message);
    }
}

TEST_F(OpenBabelTest, NeverRunFromARelativePathEntry)
{
    // obabel beside the file, reachable through "", "." and "bin" on the PATH only.
    StandIn("cat '" + Input("out.sdf", EthanolV2000().c_str()).string() + "'\n");
    Input("x.weird");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory / "bin");
    for (const char* path : { "", ":", ".", "./", "bin", "../bin" }) {
        ::setenv("PATH", path, 1);
        // The input path is absolute, so the file is found from any folder and the failure can
        // only concern the program.
        EXPECT_EQ(ReadStructureFile((directory / "x.weird").c_str(), m.model, m.host), 1)
            << '"' << path << '"';
        EXPECT_EQ(m.host.message,
            "x.weird:\nthis format needs Open Babel (Debian package openbabel), which is not installed.")
            << '"' << path << '"';
    }
    std::filesystem::current_path(before);
    ::setenv("PATH", ((directory / "bin").string() + ":" + savedPath).c_str(), 1);
    // The same script and file succeed through an absolute entry, which shows that the failures
    // above came from the PATH alone.
    EXPECT_EQ(ReadStructureFile((directory / "x.weird").c_str(), m.model, m.host), 0) << m.host.message;
}

// Reading lasts 1.5 s, until the script closes both its streams, and so leaves 0.5 s of the 2 s
// for the process to end. The final exec makes sleep take over the shell's process, so stopping
// that one process leaves no child behind.
TEST_F(OpenBabelTest, ReadingAndWaitingShareOneTimeLimit)
{
    // It closes its output and lingers: the wait for its end gets what the reading left, no
    // fresh limit, and says the limit.
    StructureConversionLimits().milliseconds = 2000;
    StandIn("sleep 1.5\nexec >&- 2>&-\nexec sleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(
        m.host.message, "x.weird:\nOpen Babel could not convert it: it took longer than 2 s; it was stopped");
    // Stopping is due at about 2 s, so this allows a second of delay on a busy machine and still
    // tells 2 s from 3.5 s.
    EXPECT_LT(seconds, 3.0) << "the limit counted twice would give 3.5 s";
}

TEST_F(OpenBabelTest, ACancelStopsItWhileItWritesAndWhileItLingers)
{
    // The first script keeps its output open, so the cancel arrives during reading. The second
    // closes it at once, so the cancel arrives during the wait for its end.
    for (const char* script : { "exec sleep 30\n", "exec >&- 2>&-\nexec sleep 30\n" }) {
        StandIn(script);
        std::atomic<bool> cancel { false };
        std::thread canceller([&cancel] {
            // The delay lets the conversion get under way, so the cancel meets a running process
            // and not one yet to start.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
        });
        ImportedModel before;
        // Both are read again from the same text in each round, so the cancelled read has a known
        // model to leave untouched.
        ASSERT_EQ(m.Read(EthanolXyz()), 0);
        ASSERT_EQ(before.Read(EthanolXyz()), 0);
        m.host.events.clear();
        EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host, &cancel), 1) << script;
        // Joined before the round ends, as the thread writes to a flag that lives in this block.
        canceller.join();
        EXPECT_EQ(m.host.events, std::vector<std::string> { "reset" }) << "no message after a cancel";
        ExpectSameModel(m.model, before.model, script);
    }
}

TEST_F(OpenBabelTest, NothingConvertedIsAFailureToo)
{
    // The script exits with status 0 but writes nothing to its output. An empty result counts as a
    // failure, and the error stream supplies the reason.
    StandIn("echo '0 molecules converted' >&2\n");
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message, "x.weird:\nOpen Babel could not convert it: 0 molecules converted");
}

TEST_F(OpenBabelTest, TimeAndOutputLimits)
{
    // The message turns milliseconds into seconds and keeps the fraction: 300 becomes 0.3 s.
    StructureConversionLimits().milliseconds = 300;
    StandIn("exec sleep 30\n");
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message,
        "x.weird:\nOpen Babel could not convert it: it took longer than 0.3 s; it was stopped");

    // The time limit is raised so that the endless output of yes meets the size limit first: 1 <<
    // 20 is 1,048,576 bytes, shown as 1 MB.
    StructureConversionLimits().milliseconds = 10'000;
    StructureConversionLimits().outputBytes = 1 << 20;
    StandIn("exec yes 'HETATM'\n");
    EXPECT_EQ(ReadStructureFile(Input("y.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(
        m.host.message, "y.weird:\nOpen Babel could not convert it: its output passed 1 MB; it was stopped");
}

TEST_F(OpenBabelTest, ItsBrokenOutputIsNamedAsIts)
{
    StandIn("printf 'x\\n\\n\\n  1  0  0  0  0  0  0  0  0  0999 V2000\\n'\n");
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message, "x.weird, Open Babel's output, line 5:\nthe file ends after 0 of 1 atoms.");
}

TEST_F(OpenBabelTest, WithoutItTheMessageSaysWhatToInstall)
{
    EXPECT_EQ(ReadStructureFile(Input("x.weird").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message,
        "x.weird:\nthis format needs Open Babel (Debian package openbabel), which is not installed.");
}

} // namespace
