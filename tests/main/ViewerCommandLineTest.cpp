// The viewer's command line: the parser's table, and the program as a shell runs it, with and
// without a display in its environment. None of these runs may open a window.
#include "app/main/ViewerCommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Action = ViewerCommandLine::Action;

// The words are taken by value so that the program's name can be put in front, where argv has it.
// No null pointer follows the last word, so the parser has to go by the count.
ViewerCommandLine Parse(std::vector<const char*> words)
{
    words.insert(words.begin(), "orbitrax");
    return ParseViewerCommandLine(static_cast<int>(words.size()), words.data());
}

TEST(ViewerCommandLine, Table)
{
    struct Case {
        std::vector<const char*> words;
        Action action;
        const char* file;
        const char* error;
    };
    // Help wins over a file before it and over an unknown option after it, and the file is then
    // left empty. A single dash is a file name, and after a double dash even --help is one.
    const Case cases[] = {
        { {}, Action::Run, "", "" },
        { { "caffeine.MOL" }, Action::Run, "caffeine.MOL", "" },
        { { "my model.mol" }, Action::Run, "my model.mol", "" },
        { { "-" }, Action::Run, "-", "" },
        { { "--", "-odd name.MOL" }, Action::Run, "-odd name.MOL", "" },
        { { "--", "--help" }, Action::Run, "--help", "" },
        { { "-h" }, Action::Help, "", "" },
        { { "a.MOL", "--help" }, Action::Help, "", "" },
        { { "--version" }, Action::Version, "", "" },
        { { "--help", "--frobnicate" }, Action::Help, "", "" },
        { { "--frobnicate" }, Action::UsageError, "", "unknown option --frobnicate" },
        // The desktop library's own options are not taken either.
        { { "-style", "fusion", "a.MOL" }, Action::UsageError, "", "unknown option -style" },
        { { "a.MOL", "b.MOL" }, Action::UsageError, "", "one file at a time" },
        { { "" }, Action::UsageError, "", "the file name is empty" },
    };
    for (const Case& c : cases) {
        std::string words;
        for (const char* w : c.words)
            words += std::string(w) + " ";
        SCOPED_TRACE(words);
        const ViewerCommandLine line = Parse(c.words);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(ViewerCommandLine, DisplayFromTheEnvironment)
{
    struct Case {
        std::map<std::string, std::string> environment;
        bool display;
    };
    // A variable set to an empty string counts as not set. QT_QPA_PLATFORM is enough without
    // either display variable.
    const std::vector<Case> cases {
        { {}, false },
        { { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }, false },
        { { { "DISPLAY", ":0" } }, true },
        { { { "WAYLAND_DISPLAY", "wayland-0" } }, true },
        { { { "QT_QPA_PLATFORM", "offscreen" } }, true },
    };
    for (const Case& c : cases) {
        // The lambda reaches the row through a static pointer because one without captures can
        // also convert to a plain function pointer. The static is initialised only once, so each
        // pass has to assign it.
        static const std::map<std::string, std::string>* current = nullptr;
        current = &c.environment;
        const auto lookup = [](const char* name) -> const char* {
            const auto found = current->find(name);
            // Null stands for an unset variable, as with getenv, which keeps it apart from an
            // empty one. The text belongs to the row and outlives the call.
            return found == current->end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(HasGraphicalDisplay(lookup), c.display) << c.environment.size();
    }
}

// The status stays -1 if the program could not be started or waited for. Otherwise it is the exit
// code, or 128 plus the signal's number: an abort, signal 6, gives 134.
struct ViewerRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The viewer with these words and only these environment variables.
ViewerRun Viewer(std::vector<std::string> words, const std::vector<std::string>& environment)
{
    // A folder of this run's own: a fixed name in the shared temporary folder would be written by
    // every test run at once.
    static const std::filesystem::path folder = [] {
        // mkdtemp writes the name it chose over the X's in pattern, so pattern is the folder's
        // path once the call succeeds. If it fails, the shared temporary folder is used.
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "viewer-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()) != nullptr ? pattern : testing::TempDir());
    }();
    const std::string out = (folder / "viewer-stdout").string();
    const std::string err = (folder / "viewer-stderr").string();
    // The path serves as argv[0] and as the file to start; posix_spawn does not search PATH.
    words.insert(words.begin(), ORBITRAX_VIEWER);
    // These pointers lead into the strings of words, so words must not change from here until the
    // program has started. The list needs a null pointer at its end, as does envp.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Each run in this process reuses the two file names. O_TRUNC keeps the tail of a longer
    // earlier output from showing up in this one.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ViewerRun run;
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    // The files are read only after the wait, when the program has written all it will.
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

TEST(ViewerProgram, AnswersWithoutADisplay)
{
    // This is the program's whole environment, not an addition to the test's own, so a display on
    // the machine running the test does not reach it.
    const std::vector<std::string> none { "PATH=/usr/bin:/bin" };
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* out; // the start of standard output
        const char* err; // a part of standard error; "" for none at all
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: orbitrax", "" },
        { { "-h" }, 0, "usage: orbitrax", "" },
        { { "--version" }, 0, "orbitrax ", "" },
        { { "--frobnicate" }, 2, "", "orbitrax: unknown option --frobnicate\nusage: orbitrax" },
        { { "a.MOL", "b.MOL" }, 2, "", "one file at a time" },
        { { "caffeine.MOL" }, 1, "",
            "orbitrax: needs a graphical display (X11 or Wayland) and found none; orbitrax-render draws a "
            "model to an image without one\n" },
        { {}, 1, "", "needs a graphical display" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        const ViewerRun run = Viewer(c.words, none);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. An empty out matches anything, which leaves standard output unchecked in the
        // failing rows.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        // The empty string needs its own branch because find would succeed on it whatever was
        // printed.
        if (c.err[0] == '\0')
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// A display named but not there: one line and status 1, not the library's abort.
TEST(ViewerProgram, UnreachableDisplayIsReportedNotAborted)
{
    // DISPLAY has a value, so the check of the environment passes and the failure comes only on
    // connecting. The runtime folder that does not exist keeps a Wayland socket from being found
    // instead.
    const ViewerRun run = Viewer(
        { "caffeine.MOL" }, { "PATH=/usr/bin:/bin", "DISPLAY=:9999", "XDG_RUNTIME_DIR=/nonexistent" });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("orbitrax: cannot open the graphical display"), std::string::npos) << run.err;
}

} // namespace
