// Saving the settings file when things go wrong: a viewer killed at a random point of its save, two
// viewers exiting at once, a full file system. Whatever happens, the file holds one complete set of
// values, byte for byte the text that set gives, and what interrupted saves leave beside it is gone
// after the next start.
//
// The test command runs a few hundred cases. ORBITRAX_SAVE_STRESS=full runs the full counts
// (1,000 kills, 200 double exits):
//   ORBITRAX_SAVE_STRESS=full build/release/tests/reliability/reliability_tests
//   --gtest_filter='SettingsSave*'
#include "settings/ViewerSettings.h"

#include "platform/win/Profile.h"

#include "Unprivileged.h"

#include "tests/support/SavedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct NoMessages final : SettingsMessages {
    int warnings = 0;
    void Warn(const char*) override { ++warnings; }
    bool AskTip(const char*) override { return false; }
};

// Three sets that differ in every key, so that any mix of two shows.
ViewerSettings Set(int which)
{
    ViewerSettings s;
    s.ambient = static_cast<std::int16_t>(10 + which);
    s.reflect = static_cast<std::int16_t>(20 + which);
    s.specular = static_cast<std::int16_t>(30 + which);
    s.highlight = static_cast<std::int16_t>(1 + which);
    s.lightX = static_cast<std::int16_t>(-100 - which);
    s.lightY = static_cast<std::int16_t>(200 + which);
    s.lightZ = static_cast<std::int16_t>(-300 - which);
    s.background
        = RGB(static_cast<BYTE>(which), static_cast<BYTE>(0x80 + which), static_cast<BYTE>(0xF0 + which));
    s.solid = static_cast<std::int16_t>(which);
    s.fyi = static_cast<std::uint16_t>(which);
    return s;
}
std::int16_t LineOnOf(int which) { return static_cast<std::int16_t>(which % 2); }

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

int Count(const char* name, int shortCount, int fullCount)
{
    const char* mode = std::getenv("ORBITRAX_SAVE_STRESS");
    const bool full = mode != nullptr && std::strcmp(mode, "full") == 0;
    const int count = full ? fullCount : shortCount;
    std::printf("[ stress   ] %s: %d (%s count)\n", name, count, full ? "full" : "short");
    std::fflush(stdout); // before any fork, or each child would print it again
    return count;
}

// Ends a child without running the test framework's exit handlers.
[[noreturn]] void EndChild(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

class SettingsSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        root = temp.path();
        UseConfigHome(root / "config");
        // The text each set gives: saving over any earlier set gives the same text, as every key
        // is replaced where it stands.
        for (int which = 0; which < 3; ++which) {
            SaveSettings(Set(which), LineOnOf(which), SettingsFileName);
            texts[which] = ReadAll(File());
        }
        ASSERT_NE(texts[0], texts[1]);
    }
    void UseConfigHome(const fs::path& home)
    {
        configHome = home;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    fs::path Directory() const { return configHome / "orbitrax"; }
    fs::path File() const { return Directory() / SettingsFileName; }

    // Which set the file holds, byte for byte; -1 for anything else.
    int WhichSet() const
    {
        const std::string now = ReadAll(File());
        for (int which = 0; which < 3; ++which)
            if (now == texts[which])
                return which;
        return -1;
    }
    // Names beside the settings file other than the file and its lock.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Directory())) {
            const std::string name = entry.path().filename().string();
            if (name != SettingsFileName && name != std::string(SettingsFileName) + ".lock")
                names.push_back(name);
        }
        return names;
    }
    // Moves the change times of the leftovers two minutes back, as if the interrupted saves were
    // that old.
    void AgeLeftovers() const
    {
        const timespec old[2] = { { std::time(nullptr) - 120, 0 }, { std::time(nullptr) - 120, 0 } };
        for (const std::string& name : Leftovers())
            EXPECT_EQ(::utimensat(AT_FDCWD, (Directory() / name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    }
    // The start of a viewer: the set it reads, or -1 when that is no whole set or came with a warning.
    int Start() const
    {
        ViewerSettings read;
        std::int16_t lineOn = -1;
        NoMessages messages;
        LoadSettings(read, lineOn, SettingsFileName, messages);
        if (messages.warnings != 0)
            return -1;
        for (int which = 0; which < 3; ++which) {
            const ViewerSettings s = Set(which);
            if (read.ambient == s.ambient && read.reflect == s.reflect && read.specular == s.specular
                && read.highlight == s.highlight && read.lightX == s.lightX && read.lightY == s.lightY
                && read.lightZ == s.lightZ && read.background == s.background && read.solid == s.solid
                && read.fyi == s.fyi && lineOn == LineOnOf(which))
                return which;
        }
        return -1;
    }

    TempDirectory temp { "orbitrax-save" };
    fs::path root;
    fs::path configHome;
    SavedEnvironment configHomeBefore { "XDG_CONFIG_HOME" };
    std::string texts[3];
};

TEST_F(SettingsSave, KilledAtAnyPointLeavesTheOldOrTheNewSet)
{
    const int kills = Count("kills during saving", 150, 1000);
    // How long one save takes here, so that the kills fall all over it.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        SaveSettings(Set(i % 2), LineOnOf(i % 2), SettingsFileName);
    const auto saveMicroseconds = std::max<long>(1,
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                .count()
            / 20);

    SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
    std::mt19937 random(20261224);
    std::uniform_int_distribution<long> delay(0, 3 * saveMicroseconds);
    int oldSet = 0;
    int newSet = 0;
    int leftTemporaries = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const int before = WhichSet();
        ASSERT_GE(before, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The other set, then back, and so on until killed.
            for (int which = 1 - before;; which = 1 - which)
                SaveSettings(Set(which), LineOnOf(which), SettingsFileName);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        const int status = WaitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended on its own";

        const int after = WhichSet();
        ASSERT_GE(after, 0) << "kill " << kill << " left a file of no whole set:\n" << ReadAll(File());
        (after == before ? oldSet : newSet) += 1;
        leftTemporaries += static_cast<int>(Leftovers().size());
        AgeLeftovers();
        EXPECT_EQ(Start(), after);
        EXPECT_EQ(Leftovers(), std::vector<std::string>()) << "after the start-up cleanup";
    }
    std::printf("[ stress   ] %d kills, save %ld us: %d left the old set, %d a new one; %d temporaries "
                "left by interrupted saves, none after the next start\n",
        kills, saveMicroseconds, oldSet, newSet, leftTemporaries);
    // Kills that all fell between saves would prove nothing.
    EXPECT_GT(leftTemporaries, 0);
}

// A viewer starting while another saves reads every key from one version of the file.
TEST_F(SettingsSave, StartDuringAnotherSaveReadsOneWholeSet)
{
    SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        for (int which = 1;; which = 1 - which)
            SaveSettings(Set(which), LineOnOf(which), SettingsFileName);
    }
    // The saver at work first: its first save gives set 1.
    for (int wait = 0; wait < 10000 && WhichSet() != 1; ++wait)
        ::usleep(1000);
    // Starts until each set has been read a few times (the file changed under them), or 10 s.
    int seen[2] = {};
    int starts = 0;
    bool mixed = false;
    const auto begun = std::chrono::steady_clock::now();
    while (!mixed && (seen[0] < 20 || seen[1] < 20)
        && std::chrono::steady_clock::now() - begun < std::chrono::seconds(10)) {
        const int which = Start();
        ++starts;
        mixed = which < 0 || which > 1;
        if (!mixed)
            ++seen[which];
    }
    ::kill(saver, SIGKILL);
    WaitFor(saver);
    EXPECT_FALSE(mixed) << "a start read keys of two sets";
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::printf("[ stress   ] %d starts during saves: set 0 read %d times, set 1 %d times, never a mix\n",
        starts, seen[0], seen[1]);
}

// A temporary younger than a minute may be another viewer's save at work: it stays. A person's
// backups stay at any age, also beside a linked file's target; only the saves' own temporaries go.
TEST_F(SettingsSave, StartLeavesYoungTemporariesAndOtherFilesAlone)
{
    const std::string mine = "." + std::string(SettingsFileName) + ".orbitrax-tmp-Ab12Cd";
    std::vector<std::string> persons;
    for (const char* suffix : { ".Backup", ".bak001", ".save01", ".OLD123", ".tmp.Ab12Cd", ".x7Kq2Z" })
        persons.push_back(SettingsFileName + std::string(suffix));
    std::sort(persons.begin(), persons.end());
    for (const bool linked : { false, true }) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        fs::path folder = Directory();
        if (linked) {
            folder = root / "target";
            fs::create_directories(folder);
            fs::rename(File(), folder / SettingsFileName);
            fs::create_symlink(folder / SettingsFileName, File());
        }
        for (const std::string& name : persons)
            std::ofstream(folder / name) << "a backup";
        std::ofstream(folder / mine) << "half";
        EXPECT_EQ(Start(), 2);
        EXPECT_TRUE(fs::exists(folder / mine));
        const timespec old[2] = { { std::time(nullptr) - 120, 0 }, { std::time(nullptr) - 120, 0 } };
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(Start(), 2);
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = persons;
        expected.push_back(SettingsFileName);
        if (!linked) // made by the fixture's saves, beside the file they wrote
            expected.push_back(std::string(SettingsFileName) + ".lock");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

// A run as root (sudo keeps $HOME) leaves the user's settings theirs: what it makes (the folder,
// the file, the lock) belongs to the owner of the folder above, a file it replaces keeps its owner,
// group and mode, and the user saves afterwards as before. A lock file the user cannot open
// (root's own, from an earlier version) does not stop the user's save either.
TEST_F(SettingsSave, ARunAsRootLeavesTheSettingsToTheirOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path home = root / "user";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    UseConfigHome(home);
    const fs::path lock = Directory() / (std::string(SettingsFileName) + ".lock");
    const auto ownedByTheUser = [&](const fs::path& path) {
        struct stat info { };
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_uid, nobody->pw_uid) << path;
        EXPECT_EQ(info.st_gid, nobody->pw_gid) << path;
        return info.st_mode & 07777;
    };

    SaveSettings(Set(0), LineOnOf(0), SettingsFileName); // as root, where nothing was yet
    EXPECT_EQ(WhichSet(), 0);
    EXPECT_EQ(ownedByTheUser(Directory()), 0700u);
    EXPECT_EQ(ownedByTheUser(File()), 0600u);
    ownedByTheUser(lock);
    {
        OrdinaryUser user(root);
        SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    }
    EXPECT_EQ(WhichSet(), 1);

    SaveSettings(Set(2), LineOnOf(2), SettingsFileName); // as root, over the user's file
    EXPECT_EQ(WhichSet(), 2);
    EXPECT_EQ(ownedByTheUser(File()), 0600u);

    fs::remove(lock);
    const int rootsLock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(rootsLock, 0);
    ::close(rootsLock);
    {
        OrdinaryUser user(root);
        SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
    }
    EXPECT_EQ(WhichSet(), 0) << "root's lock file stopped the user's save";
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A viewer stopped in the middle of its save (or a hung network file system) holds the lock for
// good: another viewer's exit waits a few seconds for it, then leaves the file as it was.
TEST_F(SettingsSave, ALockHeldForGoodLeavesTheFileAsItWas)
{
    SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const std::string lock = File().string() + ".lock";
        const int fd = ::open(lock.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1)
            EndChild(1);
        ::raise(SIGSTOP);
        EndChild(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        ::alarm(60); // a save that waits without end dies of this
        SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
        EndChild(0);
    }
    const int status = WaitFor(saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save waited for the lock without end";
    EXPECT_EQ(WhichSet(), 0);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());

    ::kill(holder, SIGKILL);
    WaitFor(holder);
    SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    EXPECT_EQ(WhichSet(), 1) << "once the lock is free, saves go on";
}

// A settings file that is another user's link in a folder that everyone may write to (sticky) is
// not written through: that user may have planted it to have a file of this one replaced.
TEST_F(SettingsSave, AnotherUsersLinkInASharedFolderIsNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link that another user owns needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    UseConfigHome(root / "shared");
    fs::create_directories(Directory());
    ASSERT_EQ(::chmod(Directory().c_str(), 01777), 0);
    const fs::path victim = root / "thesis.txt";
    std::ofstream(victim) << "the thesis";
    fs::create_symlink(victim, File());
    ASSERT_EQ(::lchown(File().c_str(), nobody->pw_uid, static_cast<gid_t>(-1)), 0);
    SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    EXPECT_EQ(ReadAll(victim), "the thesis");
    ASSERT_EQ(::lchown(File().c_str(), 0, static_cast<gid_t>(-1)), 0);
    SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    EXPECT_EQ(Start(), 1) << "this user's own link is followed";
}

TEST_F(SettingsSave, TwoViewersExitingAtOnceLeaveOneWholeSet)
{
    const int exits = Count("double exits", 40, 200);
    int wins[3] = {};
    for (int round = 0; round < exits; ++round) {
        SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t savers[2] = {};
        for (int which = 1; which <= 2; ++which) {
            savers[which - 1] = ::fork();
            ASSERT_GE(savers[which - 1], 0);
            if (savers[which - 1] == 0) {
                ::close(go[1]);
                char ignored = 0;
                // Both wait for the same moment: the pipe's end.
                while (::read(go[0], &ignored, 1) < 0 && errno == EINTR) { }
                SaveSettings(Set(which), LineOnOf(which), SettingsFileName);
                EndChild(0);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t saver : savers)
            ASSERT_EQ(WaitFor(saver), 0);
        const int winner = WhichSet();
        ASSERT_TRUE(winner == 1 || winner == 2) << "round " << round << ":\n" << ReadAll(File());
        ++wins[winner];
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
    }
    std::printf("[ stress   ] %d double exits: the first set won %d times, the second %d, no mixed file\n",
        exits, wins[1], wins[2]);
}

// A write that fails on the way (the file size limit stands in for a full disk here) leaves the old
// file and nothing beside it.
TEST_F(SettingsSave, FailingWriteLeavesTheOldFile)
{
    SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small { 40, 40 };
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            EndChild(2);
        SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
        EndChild(0);
    }
    ASSERT_EQ(WaitFor(child), 0);
    EXPECT_EQ(WhichSet(), 0);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());

    FailProfileWritesAfter(100);
    SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    FailProfileWritesAfter(-1);
    EXPECT_EQ(WhichSet(), 0);
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
    EXPECT_EQ(WhichSet(), 1);
}

// A real full file system: a small memory file system of a private mount namespace, filled up.
// Where mounting is not allowed the failing write above stands for it.
TEST_F(SettingsSave, FullFileSystemLeavesTheOldFile)
{
    const fs::path mountPoint = root / "small";
    fs::create_directories(mountPoint);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            EndChild(77);
        UseConfigHome(mountPoint);
        SaveSettings(Set(0), LineOnOf(0), SettingsFileName);
        EXPECT_EQ(WhichSet(), 0);
        // Fill every block that is left.
        std::FILE* filler = std::fopen((mountPoint / "filler").c_str(), "wb");
        if (filler == nullptr)
            EndChild(3);
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()
            && std::fflush(filler) == 0) { }
        std::fclose(filler);
        SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
        EXPECT_EQ(WhichSet(), 0);
        EXPECT_EQ(Leftovers(), std::vector<std::string>());
        fs::remove(mountPoint / "filler");
        SaveSettings(Set(1), LineOnOf(1), SettingsFileName);
        EXPECT_EQ(WhichSet(), 1);
        EndChild(::testing::Test::HasFailure() ? 1 : 0);
    }
    const int status = WaitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mounts here; FailingWriteLeavesTheOldFile covers the failing write";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
