/*
 * Keeps the arrays of one imported structure in a single heap block and decides how large such a
 * block may be. Physical memory and the limits on the process give a place capacity; counts within
 * it give a byte size, which Allocate takes from an allowance shared by all threads before it asks
 * the heap. Array addresses, and the size that Free gives back, are computed from the stored
 * counts each time, so block and counts must change together.
 */
#include "model/ModelStorage.h"

#include "model/MoleculeModel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Shared by every thread that reads a file (the window's background read, orbitrax-render's jobs).
std::atomic<std::size_t> storageLimit { std::numeric_limits<std::size_t>::max() };
std::atomic<std::size_t> storageInUse { 0 };

// Byte offsets of the arrays in a block of `places` places.
std::size_t PreviewOffset(std::int32_t places) { return static_cast<std::size_t>(places) * sizeof(Vector3); }
// The arrays of 4-byte fields come first and the int16 colours last, so no padding is needed
// between them. For 2 places and 1 line they start at 0, 24, 48, 56 and 64, and the block ends at
// 68.
std::size_t LinesOffsetFor(std::int32_t places) { return 2 * PreviewOffset(places); }
std::size_t RadiiOffsetFor(std::int32_t places, std::int32_t lines)
{
    return LinesOffsetFor(places) + static_cast<std::size_t>(lines) * sizeof(AtomLine);
}
std::size_t ColoursOffsetFor(std::int32_t places, std::int32_t lines)
{
    return RadiiOffsetFor(places, lines) + static_cast<std::size_t>(places) * sizeof(float);
}

template <class T> T* At(unsigned char* block, std::size_t offset)
{
    return block == nullptr ? nullptr : static_cast<T*>(static_cast<void*>(block + offset));
}

} // namespace

std::int32_t PlaceCapacityFor(std::uint64_t bytes)
{
    constexpr std::uint64_t Least = 2'000'000;
    constexpr std::uint64_t Most = 200'000'000;
    // 16 GiB gives 17179869184 / 320 = 53687091 places; 0 bytes gives the least.
    return static_cast<std::int32_t>(std::clamp(bytes / StorageBytesPerPlace, Least, Most));
}

namespace {

// The cgroup v2 memory.max of this process, 0 where there is none or it is "max".
std::uint64_t CgroupMemoryMax()
{
    std::FILE* membership = std::fopen("/proc/self/cgroup", "r");
    if (membership == nullptr)
        return 0;
    char line[4096];
    std::string path;
    while (std::fgets(line, sizeof line, membership) != nullptr) {
        // The v2 entry starts with "0::"; "0::/work" leads to /sys/fs/cgroup/work/memory.max.
        if (std::strncmp(line, "0::", 3) == 0) {
            path = line + 3;
            while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
                path.pop_back();
            break;
        }
    }
    std::fclose(membership);
    if (path.empty() || path.find("..") != std::string::npos)
        return 0;
    std::FILE* limit = std::fopen(("/sys/fs/cgroup" + path + "/memory.max").c_str(), "r");
    if (limit == nullptr)
        return 0;
    unsigned long long bytes = 0;
    // The word "max" does not scan as a number, so an unlimited group also ends as 0.
    const bool number = std::fscanf(limit, "%llu", &bytes) == 1;
    std::fclose(limit);
    return number ? bytes : 0;
}

} // namespace

std::uint64_t MemoryForTheProcess()
{
    static const std::uint64_t memory = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        std::uint64_t bytes = pages > 0 && pageSize > 0
            ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
            : std::uint64_t { 0 };
        // Each limit can only lower the figure. If sysconf failed it stays 0, and PlaceCapacityFor
        // then answers with its least capacity.
        for (const int resource : { RLIMIT_AS, RLIMIT_DATA }) {
            rlimit limit {};
            if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
        }
        if (const std::uint64_t cgroup = CgroupMemoryMax(); cgroup > 0)
            bytes = std::min(bytes, cgroup);
        return bytes;
    }();
    return memory;
}

std::size_t ModelStorageBytes(std::int32_t places, std::int32_t lines)
{
    if (places < 1 || places > MaxStoragePlaces || lines < 0 || lines > MaxStorageLines)
        return 0;
    // At most 2e8 x 30 + 8e8 x 8 bytes: far inside a 64-bit size_t.
    return ColoursOffsetFor(places, lines) + static_cast<std::size_t>(places) * sizeof(std::int16_t);
}

void SetModelStorageLimit(std::size_t bytes) { storageLimit = bytes; }

ModelStorage::~ModelStorage() { Free(); }

ModelStorage::ModelStorage(ModelStorage&& other) noexcept
    : block(std::exchange(other.block, nullptr))
    , places(std::exchange(other.places, 0))
    , lines(std::exchange(other.lines, 0))
{
}

ModelStorage& ModelStorage::operator=(ModelStorage&& other) noexcept
{
    if (this != &other) {
        Free();
        block = std::exchange(other.block, nullptr);
        places = std::exchange(other.places, 0);
        lines = std::exchange(other.lines, 0);
    }
    return *this;
}

bool ModelStorage::Allocate(std::int32_t placeCount, std::int32_t lineCount)
{
    // Freed first, so that the old bytes are back in the allowance and a failure below leaves the
    // storage empty.
    Free();
    const std::size_t bytes = ModelStorageBytes(placeCount, lineCount);
    if (bytes == 0)
        return false;
    // Taken from the allowance before the memory is had, so that two threads cannot both pass it.
    std::size_t inUse = storageInUse.load();
    do {
        const std::size_t limit = storageLimit.load();
        // The first test keeps limit - inUse from wrapping when the limit was set below what is
        // already held. With limit 100 and 80 in use, 30 bytes are refused. A failed exchange
        // reloads inUse, so the next round tests the current total.
        if (inUse > limit || bytes > limit - inUse)
            return false;
    } while (!storageInUse.compare_exchange_weak(inUse, inUse + bytes));
    // Zeroed colours mean colour 0, not EmptyPlace: every place counts as an atom until the caller
    // writes otherwise.
    block = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (block == nullptr) {
        storageInUse -= bytes;
        return false;
    }
    places = placeCount;
    lines = lineCount;
    return true;
}

void ModelStorage::Free()
{
    if (block != nullptr) {
        // Needs the counts as Allocate stored them, so they are reset only afterwards.
        storageInUse -= ModelStorageBytes(places, lines);
        std::free(block);
    }
    block = nullptr;
    places = 0;
    lines = 0;
}

Vector3* ModelStorage::Positions() const { return At<Vector3>(block, 0); }
Vector3* ModelStorage::PreviewPositions() const { return At<Vector3>(block, PreviewOffset(places)); }
AtomLine* ModelStorage::LineArray() const { return At<AtomLine>(block, LinesOffsetFor(places)); }
float* ModelStorage::Radii() const { return At<float>(block, RadiiOffsetFor(places, lines)); }
std::int16_t* ModelStorage::Colours() const
{
    return At<std::int16_t>(block, ColoursOffsetFor(places, lines));
}
