// ThreadPool: a few helper threads that live as long as their owner and run one job at a time, the
// caller taking part; and how many processors this process may keep busy.
//
// A frame comes in two jobs in quick succession (a clear, then the drawing), so each side spins for
// a moment before it sleeps: waking a sleeping thread costs more than a short spin.
//
// The helpers share the program's malloc arenas rather than take one each: an arena reserves 64 MB
// of address space whatever it holds, and a large picture under an address-space limit (a batch
// system's) would otherwise fail for want of space the threads never use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <vector>

class ThreadPool {
public:
    // A thread that cannot be made (no memory for its stack, a thread limit) is a status of
    // pthread_create, where std::thread would end the program: the pool then works with the
    // helpers it got, down to none.
    explicit ThreadPool(int helpers);
    // Stops and joins the helpers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The helpers and the caller.
    int Size() const { return static_cast<int>(threads.size()) + 1; }

    // job(worker) on workers 0 .. count - 1 (at most Size()), the caller being worker 0; returns
    // when all are done.
    void Run(int count, const std::function<void(int)>& job);

private:
    struct Helper {
        ThreadPool* pool;
        int index;
        pthread_t thread;
    };
    static void* Start(void* helper);
    void Serve(int index);

    std::vector<Helper> threads;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int)>* current = nullptr;
    std::atomic<unsigned> generation { 0 };
    int helpersWanted = 0;
    std::atomic<int> busy { 0 };
    std::atomic<bool> stop { false };
};

// The processors of the calling thread's CPU set (sched_getaffinity), no more than the cgroup v2
// quotas of the process's cgroup and those above it allow (read once, where the unified hierarchy
// is mounted whole), at least 1.
int UsableProcessors();

// The processors a cgroup v2 `cpu.max` text allows ("150000 100000": 2, rounded up); 0 for no
// limit ("max 100000") or a text that is not one.
int QuotaProcessors(std::string_view cpuMax);

// The fewest processors the `cpu.max` files allow along the path of the process's cgroup from
// cgroupRoot (the cgroup v2 mount), that path read from the "0::" line of the text of
// /proc/self/cgroup; 0 for no limit.
int CgroupProcessors(const std::string& cgroupRoot, std::string_view selfCgroup);

// The mount point of the cgroup v2 hierarchy in the text of /proc/self/mountinfo, where its root
// is mounted; empty for none.
std::string CgroupMount(std::string_view mountInfo);
