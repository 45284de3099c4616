/*
 * Shares one job at a time between the calling thread and a fixed set of pthread helpers, and
 * works out how many processors the process may use. Run publishes a job under the lock and raises
 * the generation; Serve, looping in each helper, sees the change, runs its part and counts itself
 * out of busy, which Run waits on. Both sides spin briefly before sleeping on a condition
 * variable. There is one set of job fields, so one Run must end before another begins. The
 * processor count joins the CPU set with the cgroup v2 quota.
 */
#include "imaging/ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <thread>

namespace {

constexpr std::size_t HelperStack = std::size_t { 1 } << 20;

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// True as soon as ready() holds, false after about 200 microseconds, when the caller must sleep
// instead. The clock is read only on every 256th spin, so that most rounds cost just the test and
// a pause.
template <class Ready> bool SpinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    for (int spins = 1;; ++spins) {
        if (ready())
            return true;
        Pause();
        if (spins % 256 == 0 && std::chrono::steady_clock::now() > until)
            return false;
    }
}

// One arena for every thread but the main one's (see the header), set before the first helper
// starts.
void BoundArenas()
{
#ifdef M_ARENA_MAX
    static std::once_flag once;
    std::call_once(once, [] { (void)mallopt(M_ARENA_MAX, 2); });
#endif
}

// A file that cannot be opened gives an empty string, which QuotaProcessors takes as no limit.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processors of the calling thread's CPU set, 0 when it cannot be read.
int CpuSetProcessors()
{
    // Machines may have more processors than a cpu_set_t holds: grow the set until it fits.
    for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
        if (set == nullptr)
            return 0;
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        const int status = sched_getaffinity(0, bytes, set);
        const int count = status == 0 ? CPU_COUNT_S(bytes, set) : 0;
        // Kept before CPU_FREE, which may change errno. EINVAL means the set was too small, so the
        // loop doubles it; any other failure ends with 0.
        const int error = errno;
        CPU_FREE(set);
        if (status == 0 || error != EINVAL)
            return count;
    }
    return 0;
}

} // namespace

ThreadPool::ThreadPool(int helpers)
{
    BoundArenas();
    threads.reserve(static_cast<std::size_t>(std::max(helpers, 0))); // the starts' addresses stay put
    // A helper's jobs need a few kilobytes of stack, not the 8 MB of address space a thread gets by
    // default.
    pthread_attr_t attributes;
    const bool sized = pthread_attr_init(&attributes) == 0;
    if (sized)
        (void)pthread_attr_setstacksize(&attributes, HelperStack);
    for (int i = 0; i < helpers; ++i) {
        // Indices start at 1 because the thread that calls Run does part 0 itself.
        threads.push_back(Helper { this, i + 1, {} });
        if (pthread_create(&threads.back().thread, sized ? &attributes : nullptr, Start, &threads.back())
            != 0) {
            // The pool goes on with the helpers already started; the entry must go, since the
            // destructor joins every one left.
            threads.pop_back();
            break;
        }
    }
    if (sized)
        pthread_attr_destroy(&attributes);
}

ThreadPool::~ThreadPool()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Set under the lock, so that a helper cannot test it, miss the notification and then
        // sleep for good.
        stop.store(true);
    }
    wake.notify_all();
    for (Helper& helper : threads)
        pthread_join(helper.thread, nullptr);
}

// Returns only when every wanted helper has finished, so job may be a temporary of the caller.
// With count 3, helpers 1 and 2 are wanted and busy starts at 2; with count 1, busy is 0 and there
// is no wait.
void ThreadPool::Run(int count, const std::function<void(int)>& job)
{
    count = std::min(count, Size());
    {
        // The job, its helpers and its generation change together, under the lock, so that a
        // helper late for one job cannot take the next one's job for its own.
        const std::lock_guard<std::mutex> hold(lock);
        current = &job;
        helpersWanted = count - 1;
        busy.store(count - 1, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
    }
    wake.notify_all();
    job(0);
    if (!SpinUntil([this] { return busy.load(std::memory_order_acquire) == 0; })) {
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [this] { return busy.load(std::memory_order_acquire) == 0; });
    }
}

void* ThreadPool::Start(void* helper)
{
    const Helper& self = *static_cast<Helper*>(helper);
    self.pool->Serve(self.index);
    return nullptr;
}

void ThreadPool::Serve(int index)
{
    unsigned seen = 0;
    for (;;) {
        const auto news = [&] {
            return stop.load(std::memory_order_acquire) || generation.load(std::memory_order_acquire) != seen;
        };
        if (!SpinUntil(news)) {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, news);
        }
        const std::function<void(int)>* job = nullptr;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (stop.load(std::memory_order_acquire))
                return;
            seen = generation.load(std::memory_order_relaxed);
            // Helpers beyond the count wake too, but only note the generation and go back to
            // waiting; they were never counted in busy.
            if (index <= helpersWanted)
                job = current;
        }
        if (job == nullptr)
            continue;
        (*job)(index);
        // The old value 1 marks the last helper out. It notifies under the lock, so Run cannot
        // fall asleep between its test and the signal. Run may already have returned from
        // spinning, but the destructor's join keeps lock and done alive.
        if (busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard<std::mutex> hold(lock);
            done.notify_one();
        }
    }
}

// Processors allowed by a "quota period" text, rounded up, or 0 for no limit: "150000 100000"
// gives 2, while "max 100000" gives 0 because "max" is not a number.
int QuotaProcessors(std::string_view cpuMax)
{
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return 0;
    const std::string_view quotaText = cpuMax.substr(0, space);
    std::string_view periodText = cpuMax.substr(space + 1);
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    long long quota = 0;
    long long period = 0;
    const auto [quotaEnd, quotaError]
        = std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
    const auto [periodEnd, periodError]
        = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
    // from_chars stops at the first character that is no digit, so the end pointers must be
    // compared to refuse trailing text.
    if (quotaError != std::errc() || quotaEnd != quotaText.data() + quotaText.size()
        || periodError != std::errc() || periodEnd != periodText.data() + periodText.size() || quota <= 0
        || period <= 0)
        return 0;
    const long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(processors, 1 << 20));
}

// The smallest quota from the process's own group up to the root, as a parent's limit binds its
// children too: "/a/b" reads cpu.max for "/a/b", "/a" and "/". 0 means none is limited.
int CgroupProcessors(const std::string& cgroupRoot, std::string_view selfCgroup)
{
    // The unified hierarchy's line is "0::/path"; a machine with cgroup v1 only has none.
    std::string path;
    bool found = false;
    while (!selfCgroup.empty()) {
        const auto end = selfCgroup.find('\n');
        const std::string_view line = selfCgroup.substr(0, end);
        if (line.substr(0, 3) == "0::") {
            path = std::string(line.substr(3));
            found = true;
            break;
        }
        if (end == std::string_view::npos)
            break;
        selfCgroup.remove_prefix(end + 1);
    }
    // The leading slash also guarantees that the walk below reaches "/" and ends.
    if (!found || path.empty() || path.front() != '/' || path.find("/..") != std::string::npos)
        return 0;
    int fewest = 0;
    for (;;) {
        const int allowed = QuotaProcessors(ReadText(cgroupRoot + (path == "/" ? "" : path) + "/cpu.max"));
        if (allowed > 0 && (fewest == 0 || allowed < fewest))
            fewest = allowed;
        if (path == "/")
            return fewest;
        const auto slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

std::string CgroupMount(std::string_view mountInfo)
{
    // Each line: id, parent, device, root, mount point, options, optional fields, "-", type, ...
    std::istringstream lines { std::string(mountInfo) };
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, field;
        fields >> id >> parent >> device >> root >> point;
        // The optional fields vary in number, so the type is found by skipping to the "-".
        while (fields >> field && field != "-") { }
        // Only a mount of the hierarchy's own root will do, since the group's path is appended to
        // the mount point.
        if (fields >> field && field == "cgroup2" && root == "/")
            return point;
    }
    return "";
}

int UsableProcessors()
{
    // The quota is read once, on the first call; the CPU set is read afresh each time.
    static const int quota = [] {
        const std::string mount = CgroupMount(ReadText("/proc/self/mountinfo"));
        return mount.empty() ? 0 : CgroupProcessors(mount, ReadText("/proc/self/cgroup"));
    }();
    int processors = CpuSetProcessors();
    if (processors <= 0)
        processors = static_cast<int>(std::thread::hardware_concurrency());
    if (quota > 0)
        processors = std::min(processors, quota);
    // hardware_concurrency may return 0, so at least 1 is assured here.
    return std::max(processors, 1);
}
