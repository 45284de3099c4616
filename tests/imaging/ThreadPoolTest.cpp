// The pool's size: the CPU set and the cgroup quotas of the process, and a large frame drawn on no
// more threads than the CPU set holds.
#include "imaging/ThreadPool.h"

#include "LiteralCanvas.h"
#include "imaging/SceneRasteriser.h"
#include "platform/win/Faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tests how the number of drawing threads is found, from parsing text up to counting real threads.
// QuotaProcessors reads one quota text, CgroupProcessors combines such texts along a folder path,
// and CgroupMount picks the mount point out of mount lines; these get hand-made input, and 0 or an
// empty string means that no limit or mount was found. The later tests act on the running process:
// one narrows its CPU set, counts threads around a large frame and puts the set back, the other
// counts what a pool's workers run.
TEST(QuotaProcessors, RoundsTheQuotaUpAndKnowsNoLimit)
{
    struct Case {
        const char* text;
        int processors;
    };
    // Quota over period, rounded up: 150000 / 100000 is 1.5 and gives 2, 50000 / 100000 gives 1. A
    // quota or period that is zero, negative, missing, malformed or too long for 64 bits counts as
    // no limit, the same as "max".
    const Case cases[] = {
        { "max 100000\n", 0 },
        { "150000 100000\n", 2 },
        { "100000 100000\n", 1 },
        { "50000 100000", 1 },
        { "1600000 100000\n", 16 },
        { "0 100000\n", 0 },
        { "-5 100000\n", 0 },
        { "100000 0\n", 0 },
        { "100000\n", 0 },
        { "", 0 },
        { "12x 100000\n", 0 },
        { "99999999999999999999999 1\n", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotaProcessors(c.text), c.processors) << '"' << c.text << '"';
}

// A hand-made hierarchy: the fewest processors along the path count, the root's file included (a
// container's own cgroup is its root).
TEST(CgroupProcessors, TheTightestQuotaOnThePathCounts)
{
    // The process id in the name keeps test runs at the same time out of each other's folders.
    const std::filesystem::path root = std::filesystem::temp_directory_path()
        / ("orbitrax-cgroup-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(root / "a" / "b" / "c");
    std::filesystem::create_directories(root / "d");
    // The stream is a temporary, so the file is flushed and closed before anything reads it.
    const auto write = [&](const std::filesystem::path& folder, const char* text) {
        std::ofstream(folder / "cpu.max") << text;
    };
    write(root, "400000 100000\n");
    write(root / "a", "300000 100000\n");
    write(root / "a" / "b", "max 100000\n");
    write(root / "a" / "b" / "c", "500000 100000\n");
    struct Case {
        const char* name;
        const char* selfCgroup;
        int processors;
    };
    // The folders allow 4 (root), 3 (a), no limit (b) and 5 (c) processors, and d has no file. So
    // /a/b/c gives min(4, 3, 5) = 3: a child's wider quota does not lift its parent's.
    const Case cases[] = {
        { "a parent's quota", "0::/a/b\n", 3 },
        { "the tighter of a child's and its parent's", "0::/a/b/c\n", 3 },
        { "the root's file where a folder has none", "0::/d\n", 4 },
        { "the root alone", "0::/\n", 4 },
        { "the unified line among cgroup v1 lines", "12:cpu,cpuacct:/x\n0::/a\n1:name=systemd:/\n", 3 },
        { "cgroup v1 only", "12:cpu,cpuacct:/a\n", 0 },
        { "a path that climbs out", "0::/a/../../etc\n", 0 },
        { "no line", "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CgroupProcessors(root.string(), c.selfCgroup), c.processors) << c.name;
    std::filesystem::remove_all(root);
    EXPECT_EQ(CgroupProcessors(root.string(), "0::/a\n"), 0) << "no files at all";
}

TEST(CgroupMount, TheUnifiedHierarchyMountedWhole)
{
    // The fourth field, the root within the hierarchy, must be / and the type after the lone dash
    // must be cgroup2; the answer is the fifth field.
    EXPECT_EQ(CgroupMount("25 30 0:22 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw\n"),
        "/sys/fs/cgroup");
    EXPECT_EQ(CgroupMount("36 25 0:31 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                          "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"),
        "/sys/fs/cgroup/unified");
    EXPECT_EQ(CgroupMount("36 25 0:31 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"), "");
    EXPECT_EQ(CgroupMount("46 36 0:42 /docker/1f /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"), "")
        << "a subtree mounted alone";
}

// The threads of this process, from /proc.
int ThreadsNow()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        // The names with a leading dot are the folder's own entries . and .., not threads.
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// As under `taskset -c 0,1`: a frame large enough to be shared goes to two threads, not to as many
// as the machine has.
TEST(UsableProcessors, TheCpuSetBoundsTheFrame)
{
    ResetFaults();
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 2)
        GTEST_SKIP() << "this process may use one processor only; the test needs two";
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the first two processors the process may already use, since 0 and 1 need not be among
    // them: a set of 2, 5 and 7 gives 2 and 5.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    // This sets the mask of the calling thread. Threads it starts afterwards inherit the mask, so
    // it has to come before the rasteriser draws.
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    EXPECT_GE(UsableProcessors(), 1);
    EXPECT_LE(UsableProcessors(), 2);
    {
        LiteralCanvas canvas;
        canvas.DepthBuffer::Enabled(1);
        canvas.DibBitmap::Enabled(1);
        canvas.SetLightDirection(1, 1, 1);
        canvas.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
        ASSERT_EQ(canvas.Resize(3840, 2160, 8), 0);
        SceneRasteriser rasteriser;
        rasteriser.Spheres() = { { 1900, 1000, 0, 900, 1 } };
        const int threads = ThreadsNow();
        EXPECT_TRUE(rasteriser.ClearAndDraw(canvas, 0));
        canvas.UnlockBuffers();
        // The caller draws too, so two processors allow one new thread at most. The count is taken
        // while the rasteriser still exists.
        EXPECT_LE(ThreadsNow() - threads, UsableProcessors() - 1);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

// Every job runs on each worker asked for, no more than the pool has, the caller as worker 0.
TEST(ThreadPool, RunsEachWorkerOnceAJob)
{
    ThreadPool pool(3);
    // The pool may hold fewer than the three asked for, so the expected runs below follow Size():
    // a count of 9 on a pool of 3 runs workers 0 to 2 once each.
    ASSERT_GE(pool.Size(), 1);
    for (const int count : { 1, 2, 4, 9 }) {
        std::vector<std::atomic<int>> runs(10);
        pool.Run(count, [&](int worker) { ++runs[static_cast<std::size_t>(worker)]; });
        for (int worker = 0; worker < 10; ++worker)
            EXPECT_EQ(
                runs[static_cast<std::size_t>(worker)].load(), worker < std::min(count, pool.Size()) ? 1 : 0)
                << "count " << count << ", worker " << worker;
    }
}

} // namespace
