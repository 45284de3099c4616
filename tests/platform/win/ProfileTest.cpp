// Private settings files on a temporary XDG_CONFIG_HOME.
#include "platform/win/Profile.h"

#include "WinTest.h"

#include "tests/support/SavedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the settings-file functions against real files in a temporary folder and checks both what
// they return and the exact bytes they leave on disk. SetUp points XDG_CONFIG_HOME at that folder,
// so the bare name TEST.INI in a call and Path() in a check mean the same file. Tests usually
// place a starting text with Store, which bypasses the functions under test and their lock, then
// call those functions and compare Load with the expected text. Beside shows whether a write or a
// clean-up left other names in a folder. The last tests add competing processes and threads,
// ageing temporaries, byte-order marks and snapshots.
class ProfileTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        // A fatal failure here leaves SetUp before the variable is set, and the test body is then
        // not run, so no test works on paths built from an empty root.
        ASSERT_FALSE(temp.path().empty());
        root = temp.path().string();
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    std::string Path() const { return root + "/orbitrax/TEST.INI"; }
    // Goes straight to the file: no lock, no temporary, and an existing file is truncated and
    // rewritten in place. That lets it stand in for another program in the snapshot test.
    void Store(const std::string& text) const
    {
        ::mkdir((root + "/orbitrax").c_str(), 0700);
        // Binary mode keeps CRLF and LF as given. The unnamed stream closes at the end of this
        // statement, so the text is in the file before the caller goes on.
        std::ofstream(Path(), std::ios::binary) << text;
    }
    std::string Load() const { return LoadFrom(Path()); }
    // A file that cannot be opened yields an empty string, the same as an empty file, so a check
    // for absence has to use stat instead.
    static std::string LoadFrom(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    TempDirectory temp { "orbitrax-profile" };
    std::string root;
    // Constructed before SetUp runs, so it sees the variable as it was before the change. Members
    // are destroyed in reverse order, which puts this one ahead of the temporary directory.
    SavedEnvironment configHomeBefore { "XDG_CONFIG_HOME" };
};

// Section and key spellings, blanks around '=' and the trailing blank after the RGB value vary on
// purpose: reads must see through them, and writes to other keys must leave them byte for byte.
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
        // Taking the low 16 bits also applies to the default and to saturated values: -3 becomes
        // 0xFFFD, INT32_MAX (0x7FFFFFFF) becomes 0xFFFF and INT32_MIN (0x80000000) becomes 0.
        // 65664 is 0x10080, which leaves 0x80, or 128.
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
        // The default is -3 rather than 0 so that the two outcomes differ: a key that exists with
        // no number in it reads as 0, while an absent key or section reads as the default.
        EXPECT_EQ(GetPrivateProfileLong(c.section, c.key, -3, "TEST.INI"), c.wide);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -3, "TEST.INI"), c.narrow);
    }
}

TEST_F(ProfileTest, ReadsStringsCutToTheBuffer)
{
    Store(Fixture);
    char buffer[12];
    std::memset(buffer, Sentinel, sizeof buffer);
    // The result counts the characters copied without the closing zero: "FF 80 0" is 7, although
    // the line in the file also has a blank on either side of the value.
    EXPECT_EQ(GetPrivateProfileString("background", "rgb", "00 00 00", buffer, sizeof buffer, "TEST.INI"), 7);
    EXPECT_STREQ(buffer, "FF 80 0") << "trimmed both sides";

    // A buffer of 5 holds 4 characters and the zero; nothing past it is written.
    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "RGB", "", buffer, 5, "TEST.INI"), 4);
    EXPECT_STREQ(buffer, "FF 8");
    // With a size of 5 the text fills indexes 0 to 3 and the zero index 4, so index 5 is the first
    // byte outside the stated size and must still hold the fill value.
    EXPECT_EQ(static_cast<unsigned char>(buffer[5]), Sentinel);

    std::memset(buffer, Sentinel, sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("BACKGROUND", "none", "00 00 00", buffer, 12, "TEST.INI"), 8);
    EXPECT_STREQ(buffer, "00 00 00");
    std::memset(buffer, Sentinel, sizeof buffer);
    // A file that does not exist behaves like an absent key: the default is copied and its length,
    // here 1, returned.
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
    // Not even the directory may appear, since making it is left to the first write.
    EXPECT_NE(::stat((root + "/orbitrax").c_str(), &info), 0);
}

TEST_F(ProfileTest, WritingCreatesDirectoryFileSectionAndKey)
{
    EXPECT_EQ(WritePrivateProfileString("SURFACE", "AMBIENT", "128", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("SURFACE", "REFLECT", "255", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("GENERAL", "FYI", "2", "TEST.INI"), TRUE);
    // The second key joins the existing section instead of opening another. A blank line separates
    // two sections, but none comes before the first one in a new file.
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
    // A new key goes after the last entry of its section and before the blank line that follows,
    // so Q lands directly under V and the gap before [BACKGROUND] survives.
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
    // Added lines take the ending the file already uses, including the blank separator line before
    // [B]. The untouched line "K = 5 " keeps its blanks too.
    EXPECT_EQ(WritePrivateProfileString("A", "J", "1", "TEST.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("B", "K", "2", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(), "[A]\r\nK = 5 \r\nJ=1\r\n\r\n[B]\r\nK=2\r\n");
}

TEST_F(ProfileTest, WritingRefusesLineBreaksThatWouldForgeEntries)
{
    Store("[A]\nK=1\n");
    // Written as it stands, this value would end K's line early and add a section B with a key X.
    // Section names and keys are held to the same rule, and '=' is refused in a key because it
    // marks where the value starts.
    EXPECT_EQ(WritePrivateProfileString("A", "K", "2\n[B]\nX=1", "TEST.INI"), FALSE);
    EXPECT_EQ(WritePrivateProfileString("A\n", "K", "2", "TEST.INI"), FALSE);
    EXPECT_EQ(WritePrivateProfileString("A", "K=", "2", "TEST.INI"), FALSE);
    // A refused write must leave the file as it was, with no part of the text applied.
    EXPECT_EQ(Load(), "[A]\nK=1\n");
}

TEST_F(ProfileTest, FileNamesResolveUnderTheConfigDirectory)
{
    // A bare name goes under the orbitrax folder of the configuration directory, while an absolute
    // path is used unchanged.
    EXPECT_EQ(ProfilePath("ORBITRAX.INI"), root + "/orbitrax/ORBITRAX.INI");
    EXPECT_EQ(ProfilePath("/elsewhere/X.INI"), "/elsewhere/X.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored
    const char* home = std::getenv("HOME");
    // Checked first because building a std::string from a null pointer is undefined. The test
    // therefore needs HOME in its environment.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ProfilePath("ORBITRAX.INI"), std::string(home) + "/.config/orbitrax/ORBITRAX.INI");
}

// Every name in the settings directory, the file and its lock aside.
std::vector<std::string> Beside(const std::string& directory, const std::string& file)
{
    // The directory must exist, or the iterator throws. Names come in no particular order, so a
    // caller that expects several has to sort them.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name != file && name != file + ".lock")
            names.push_back(name);
    }
    return names;
}

TEST_F(ProfileTest, BatchGivesTheTextOfSingleWritesInOneReplacement)
{
    Store(Fixture);
    // Null pointers mean deletion: a null value removes the key, and a null key removes the whole
    // section with its comment lines and entries.
    const char* const writes[][3] = {
        { "surface", "Highlight", "16" }, // replaced in place
        { "LIGHT", "Q", "1" }, // added to a section
        { "GENERAL", "LINEON", "1" }, // a new section
        { "GENERAL", "FYI", "2" }, { "LIGHT", "W", nullptr }, // deleted
        { "BACKGROUND", nullptr, nullptr }, // section deleted
    };
    // Add takes no file name, so nothing can reach TEST.INI until Commit names it.
    ProfileBatch batch;
    for (const auto& w : writes)
        EXPECT_EQ(batch.Add(w[0], w[1], w[2]), TRUE);
    // No other write names section A, so if this entry had been queued after all, the comparison
    // with the single writes below would show it.
    EXPECT_EQ(batch.Add("A", "K", "2\n[B]"), FALSE) << "refused, and not queued";
    for (const auto& w : writes)
        EXPECT_EQ(WritePrivateProfileString(w[0], w[1], w[2], "TEST.INI"), TRUE);
    const std::string oneByOne = Load();

    // The single writes changed the file, so the batch needs the same starting text again. The
    // inode is read after this, as the number to compare with once the batch is committed.
    Store(Fixture);
    struct stat before { };
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);
    EXPECT_EQ(batch.Commit("TEST.INI"), TRUE);
    EXPECT_EQ(Load(), oneByOne);
    struct stat after { };
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    // The old file still exists while its replacement is being made, so the two cannot share an
    // inode number. Rewriting in place would keep the number.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed into place, not the old one rewritten";
    EXPECT_EQ(Beside(root + "/orbitrax", "TEST.INI"), std::vector<std::string>());
}

TEST_F(ProfileTest, OnlyANameThatIsNotThereIsMissing)
{
    // Nothing has been stored yet, so even the orbitrax directory is absent, and that still counts
    // as Missing rather than Unreadable.
    EXPECT_EQ(GetProfileState("TEST.INI"), ProfileState::Missing);
    Store("[A]\nK=1\n");
    EXPECT_EQ(GetProfileState("TEST.INI"), ProfileState::Readable);
    // A path that goes through a regular file fails with a different error than an absent name.
    // Treating the two alike would make a broken path look like a first start.
    EXPECT_EQ(GetProfileState((Path() + "/below").c_str()), ProfileState::Unreadable) << "below a file";

    // A directory and a FIFO are there but are no settings files: read as defaults, never replaced.
    const std::string directory = root + "/orbitrax/DIR.INI";
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain blocking open
    // in any of the calls below would hang the test instead of failing it.
    const std::string fifo = root + "/orbitrax/FIFO.INI";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : { directory, fifo }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GetProfileState(path.c_str()), ProfileState::Unreadable);
        EXPECT_EQ(GetPrivateProfileInt("A", "K", 7, path.c_str()), 7u);
        EXPECT_EQ(WritePrivateProfileString("A", "K", "2", path.c_str()), FALSE);
        struct stat lock { };
        // The refusal has to come before the lock file is created, because otherwise the write
        // would return FALSE and still leave a new name in the folder.
        EXPECT_NE(::lstat((path + ".lock").c_str(), &lock), 0) << "nothing made beside it";
    }
    EXPECT_EQ(Load(), "[A]\nK=1\n");
}

TEST_F(ProfileTest, LinksAreFollowedAndStay)
{
    // ORBITRAX/TEST.INI -> ../kept/LINK.INI -> REAL.INI (relative at each step)
    const std::string kept = root + "/kept";
    ASSERT_EQ(::mkdir(kept.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/orbitrax").c_str(), 0700), 0);
    std::ofstream(kept + "/REAL.INI") << "[A]\nK=1\n";
    ASSERT_EQ(::symlink("REAL.INI", (kept + "/LINK.INI").c_str()), 0);
    // This target is resolved from the orbitrax folder and the one in LINK.INI from the kept
    // folder. Resolving both against one folder would miss REAL.INI.
    ASSERT_EQ(::symlink("../kept/LINK.INI", Path().c_str()), 0);

    // A rename onto TEST.INI itself would replace the link with a regular file and leave REAL.INI
    // at K=1, so the write has to find the end of the chain first.
    EXPECT_EQ(WritePrivateProfileString("A", "K", "2", "TEST.INI"), TRUE);
    EXPECT_EQ(LoadFrom(kept + "/REAL.INI"), "[A]\nK=2\n");
    struct stat info { };
    // lstat looks at the link itself. stat would follow it and report a regular file even when the
    // link is intact.
    ASSERT_EQ(::lstat(Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat((kept + "/LINK.INI").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Beside leaves out REAL.INI and its lock, so LINK.INI is the one name allowed to remain. A
    // temporary left next to the target would show up here.
    EXPECT_EQ(Beside(kept, "REAL.INI"), std::vector<std::string> { "LINK.INI" });
}

TEST_F(ProfileTest, ReplacementKeepsTheModeAndANewFileIsPrivate)
{
    EXPECT_EQ(WritePrivateProfileString("A", "K", "1", "TEST.INI"), TRUE);
    struct stat info { };
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    // The wider mask includes the set-id and sticky bits, so those must be clear as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);
    // A write puts a new file in place of the old one, so the mode has to be carried over. Without
    // that step the file would drop back to 0600.
    EXPECT_EQ(WritePrivateProfileString("A", "K", "2", "TEST.INI"), TRUE);
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(ProfileTest, AFailingWriteLeavesTheFileAndNoTemporary)
{
    Store("[A]\nK=1\n");
    // The new text "[A]\nK=22\n" is 9 bytes long, so these limits fail at the very start, inside
    // the first line and one byte before the end.
    for (long bytes : { 0L, 3L, 8L }) {
        FailProfileWritesAfter(bytes);
        EXPECT_EQ(WritePrivateProfileString("A", "K", "22", "TEST.INI"), FALSE) << bytes;
        // The limit outlasts a single call, so it is lifted before the checks. The successful
        // write after the loop confirms that nothing of it remains.
        FailProfileWritesAfter(-1);
        EXPECT_EQ(Load(), "[A]\nK=1\n");
        EXPECT_EQ(Beside(root + "/orbitrax", "TEST.INI"), std::vector<std::string>());
    }
    EXPECT_EQ(WritePrivateProfileString("A", "K", "22", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(), "[A]\nK=22\n");
}

// Two processes, each writing its own key again and again: every read-modify-write happens under
// the lock, so neither loses the other's last value.
TEST_F(ProfileTest, TwoWritersAtOnceLoseNothing)
{
    constexpr int Writes = 150;
    Store("[A]\n");
    pid_t writers[2] = {};
    for (int which = 0; which < 2; ++which) {
        // The child gets a copy of the whole test process. It leaves through _exit, which skips
        // destructors and exit handlers, so it cannot remove the temporary directory the parent
        // and the other writer still use.
        writers[which] = ::fork();
        ASSERT_GE(writers[which], 0);
        if (writers[which] == 0) {
            const char* key = which == 0 ? "FIRST" : "SECOND";
            // The write stands before "&& ok", so it runs on every pass even after an earlier
            // failure, and one failure is enough to make the exit code 1.
            bool ok = true;
            for (int i = 1; i <= Writes; ++i)
                ok = WritePrivateProfileString("A", key, std::to_string(i).c_str(), "TEST.INI") == TRUE && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A raw status of 0 means a normal exit with code 0. A writer killed by a signal gives a
        // nonzero status and fails here too.
        EXPECT_EQ(status, 0);
    }
    // Without the lock, one process could read the file while FIRST was 149 and replace it after
    // the other had written 150, which would put 149 back.
    EXPECT_EQ(GetPrivateProfileInt("A", "FIRST", 0, "TEST.INI"), static_cast<UINT>(Writes));
    EXPECT_EQ(GetPrivateProfileInt("A", "SECOND", 0, "TEST.INI"), static_cast<UINT>(Writes));
}

TEST_F(ProfileTest, AWriterWaitsForTheLock)
{
    Store("[A]\nK=1\n");
    // This is the lock name a write uses: the file's path with .lock added. The test takes it by
    // hand to play the other writer.
    const int held = ::open((Path() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, not to the process, so this lock also holds back
    // a thread of the same program that opens the file itself.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Set by the thread and read only after join, which is what makes the unsynchronised access
    // valid.
    BOOL written = FALSE;
    std::thread writer([&] { written = WritePrivateProfileString("A", "K", "2", "TEST.INI"); });
    ::usleep(100 * 1000);
    // The pause before this gives the writer time to reach the lock. If the lock were ignored, K=2
    // would normally be in the file by now.
    EXPECT_EQ(Load(), "[A]\nK=1\n") << "written while another held the lock";
    ::close(held);
    // Closing the only descriptor released the lock. Joining before that would wait for a thread
    // that is itself waiting for this one.
    writer.join();
    EXPECT_EQ(written, TRUE);
    EXPECT_EQ(Load(), "[A]\nK=2\n");
}

// Only what a save of this file left goes, and only once it is over a minute old; a person's
// backups stay however much they look like temporaries, also in a linked file's target folder.
TEST_F(ProfileTest, StaleTemporariesGoYoungOnesAndOtherFilesStay)
{
    // Near misses, all made old enough to go. A temporary is a dot, this file's own name,
    // .orbitrax-tmp- and exactly six letters or digits. The last four break one part each: another
    // file's name, five characters, something after the six, and an underscore among them.
    const char* const kept[]
        = { "TEST.INI.Backup", "TEST.INI.bak001", "TEST.INI.save01", "TEST.INI.OLD123", "TEST.INI.tmp.a1B2c3",
              "TEST.INI.Xy7Zq1", ".OTHER.INI.orbitrax-tmp-a1B2c3", ".TEST.INI.orbitrax-tmp-a1B2c",
              ".TEST.INI.orbitrax-tmp-a1B2c3.bak", ".TEST.INI.orbitrax-tmp-a1_2c3" };
    const char* const stale = ".TEST.INI.orbitrax-tmp-a1B2c3";
    // The same form as the stale name, so age alone decides that it stays.
    const char* const young = ".TEST.INI.orbitrax-tmp-young1";
    const std::string linkedTo = root + "/kept";
    ::mkdir((root + "/orbitrax").c_str(), 0700);
    ::mkdir(linkedTo.c_str(), 0700);
    for (const bool linked : { false, true }) {
        SCOPED_TRACE(linked ? "beside the link's target" : "beside the file");
        const std::string directory = linked ? linkedTo + "/" : root + "/orbitrax/";
        // On the second pass TEST.INI is still a regular file from the first, and symlink fails
        // when the name is taken. On the first pass there is nothing to remove, and the result is
        // ignored.
        std::remove(Path().c_str());
        if (linked) {
            std::ofstream(linkedTo + "/TEST.INI") << "[A]\nK=1\n";
            ASSERT_EQ(::symlink("../kept/TEST.INI", Path().c_str()), 0);
        } else {
            Store("[A]\nK=1\n");
        }
        std::vector<std::string> names(std::begin(kept), std::end(kept));
        names.emplace_back(stale);
        for (const std::string& name : names) {
            std::ofstream(directory + name) << "partial";
            // 61 seconds is just past the one-minute limit. The stream above has already closed,
            // so no late flush can set the modification time back to now.
            const timespec old[2] = { { std::time(nullptr) - 61, 0 }, { std::time(nullptr) - 61, 0 } };
            ASSERT_EQ(::utimensat(AT_FDCWD, (directory + name).c_str(), old, 0), 0);
        }
        std::ofstream(directory + young) << "partial";
        // Exactly one removal is expected: the stale temporary. In the linked pass it lies beside
        // the target, so the clean-up has to follow the link as a write does.
        EXPECT_EQ(RemoveStaleProfileTemporaries("TEST.INI"), 1u);
        EXPECT_EQ(LoadFrom(directory + "TEST.INI"), "[A]\nK=1\n");
        std::vector<std::string> left = Beside(directory, "TEST.INI");
        // Directory order is arbitrary, so both lists are sorted before they are compared.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected(std::begin(kept), std::end(kept));
        expected.emplace_back(young);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

// A name as long as the system allows still gets a temporary (its name cut to fit), and the
// clean-up knows that temporary.
TEST_F(ProfileTest, TheLongestNamesAreWrittenAndTheirTemporariesKnown)
{
    const std::string directory = root + "/orbitrax/";
    // 255 characters is the usual limit for one file name. With .lock added the name would need
    // 260, so the write must succeed without a lock file of that name.
    const std::string name(255, 'L');
    // Nothing was stored first, so this write also has to create the orbitrax directory for an
    // absolute path.
    EXPECT_EQ(WritePrivateProfileString("A", "K", "1", (directory + name).c_str()), TRUE);
    EXPECT_EQ(LoadFrom(directory + name), "[A]\nK=1\n");
    // The dot, 234 characters of the name and the 20-character ending add up to 255. Uncut, the
    // name would give 276 and could not be created.
    const std::string temporary = "." + name.substr(0, 234) + ".orbitrax-tmp-Q1w2E3";
    ASSERT_EQ(temporary.size(), 255u);
    std::ofstream(directory + temporary) << "partial";
    const timespec old[2] = { { std::time(nullptr) - 61, 0 }, { std::time(nullptr) - 61, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (directory + temporary).c_str(), old, 0), 0);
    EXPECT_EQ(RemoveStaleProfileTemporaries((directory + name).c_str()), 1u);
    EXPECT_EQ(Beside(root + "/orbitrax", name), std::vector<std::string>());
}

// Some editors put a UTF-8 byte-order mark first. It is no part of the first section's name, and a
// write keeps it, changing the user's section instead of adding a second one that would shadow it.
TEST_F(ProfileTest, AByteOrderMarkIsSkippedAndKept)
{
    const std::string mark = "\xEF\xBB\xBF";
    for (const char* ending : { "\n", "\r\n" }) {
        SCOPED_TRACE(ending[0] == '\r' ? "CRLF" : "LF");
        const std::string eol = ending;
        Store(mark + "[SURFACE]" + eol + "AMBIENT=10" + eol);
        EXPECT_EQ(GetProfileState("TEST.INI"), ProfileState::Readable);
        EXPECT_EQ(GetPrivateProfileInt("SURFACE", "AMBIENT", 128, "TEST.INI"), 10u);
        EXPECT_EQ(WritePrivateProfileString("SURFACE", "AMBIENT", "20", "TEST.INI"), TRUE);
        EXPECT_EQ(WritePrivateProfileString("SURFACE", "REFLECT", "30", "TEST.INI"), TRUE);
        // The mark stays in front once, the replaced line stays in place, and the added REFLECT
        // line takes the file's own line ending.
        EXPECT_EQ(Load(), mark + "[SURFACE]" + eol + "AMBIENT=20" + eol + "REFLECT=30" + eol);
    }
    // There is no line whose ending could be copied, so the new lines end in LF. The mark does not
    // count as content either, so no blank separator line comes before [A].
    Store(mark);
    EXPECT_EQ(WritePrivateProfileString("A", "K", "1", "TEST.INI"), TRUE);
    EXPECT_EQ(Load(), mark + "[A]\nK=1\n") << "a file of the mark alone";
}

TEST_F(ProfileTest, ASnapshotReadsOneVersionUntilThisProgramWrites)
{
    Store("[A]\nK=1\nJ=1\n");
    {
        // The block limits the snapshot's lifetime, so the read after it goes to the file again.
        const ProfileSnapshot reading("TEST.INI");
        EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "TEST.INI"), 1u);
        Store("[A]\nK=2\nJ=2\n"); // another program replaces the file
        // Reading J from the new file after K from the old would mix two versions, and this is the
        // case a snapshot has to prevent.
        EXPECT_EQ(GetPrivateProfileInt("A", "J", 0, "TEST.INI"), 1u) << "the version read first";
        EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "OTHER.INI"), 0u) << "other files read as they are";
        // The write starts from the file on disk, not from the text held by the snapshot. Starting
        // from the held text would put K=1 back and lose the other program's change, which the
        // read of K as 2 below rules out.
        EXPECT_EQ(WritePrivateProfileString("A", "Q", "3", "TEST.INI"), TRUE);
        EXPECT_EQ(GetPrivateProfileInt("A", "Q", 0, "TEST.INI"), 3u)
            << "a write of this program refreshes it";
        EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "TEST.INI"), 2u);
    }
    Store("[A]\nK=4\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 0, "TEST.INI"), 4u) << "without a snapshot, every read is fresh";
}

} // namespace
