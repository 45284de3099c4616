// The output file of orbitrax-render and Save Picture in both of its ways of writing: through an
// unnamed file linked in at the end, and through a named temporary, as on file systems without
// unnamed files. Either way a new file takes the umask, a replaced one keeps its mode, a file
// not committed leaves nothing, and every name the system allows can be written.
#include "render/OutputFile.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OutputFileWays : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        UseUnnamedOutputFiles(GetParam());
    }
    void TearDown() override { UseUnnamedOutputFiles(true); }

    std::string Path(const std::string& name) const { return (temp.path() / name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    static bool Write(const std::string& path, const char* text, std::string& reason)
    {
        OutputFile output;
        if (!output.Open(path, reason))
            return false;
        std::fputs(text, output.Stream());
        return output.Commit(reason);
    }

    TempDirectory temp { "orbitrax-output" };
};

TEST_P(OutputFileWays, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode)
{
    const std::string path = Path("picture.png");
    std::string reason;
    const mode_t before = umask(027);
    const bool made = Write(path, "new", reason);
    umask(before);
    ASSERT_TRUE(made) << reason;
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(Write(path, "newer", reason)) << reason;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(Text(path), "newer");
    EXPECT_EQ(Names(), std::vector<std::string> { "picture.png" });
}

TEST_P(OutputFileWays, AnOutputNotCommittedLeavesNothing)
{
    const std::string old = Path("old.png");
    std::ofstream(old) << "old";
    for (const std::string& path : { old, Path("new.png") }) {
        SCOPED_TRACE(path);
        OutputFile output;
        std::string reason;
        ASSERT_TRUE(output.Open(path, reason)) << reason;
        std::fputs("half a picture", output.Stream());
        std::fflush(output.Stream());
        // Only a named temporary has a path to remove where no destructor runs.
        EXPECT_EQ(output.TemporaryPath().empty(), GetParam());
        if (!GetParam()) {
            EXPECT_TRUE(fs::exists(output.TemporaryPath()));
        }
    }
    EXPECT_EQ(Text(old), "old");
    EXPECT_EQ(Names(), std::vector<std::string> { "old.png" });
}

// Names of 248 to 255 bytes: a temporary named after the output would not fit the limit.
TEST_P(OutputFileWays, NamesUpToTheLongestAreWrittenAndReplaced)
{
    const long longest = pathconf(temp.path().c_str(), _PC_NAME_MAX);
    ASSERT_GE(longest, 255);
    for (const std::size_t length : { 248u, 251u, 255u }) {
        const std::string name = std::string(length - 4, 'p') + ".png";
        SCOPED_TRACE(length);
        std::string reason;
        EXPECT_TRUE(Write(Path(name), "first", reason)) << reason;
        EXPECT_TRUE(Write(Path(name), "second", reason)) << reason;
        EXPECT_EQ(Text(Path(name)), "second");
        EXPECT_EQ(Names(), std::vector<std::string> { name });
        fs::remove(Path(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, OutputFileWays, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& way) { return way.param ? "Unnamed" : "Named"; });

} // namespace
