// ModelStorage: the arrays of a MoleculeModel for an imported structure, sized to it.
//
// One heap block holds, back to back, positions and previewPositions (places x Vector3), lines
// (lines x AtomLine), radii (places x float) and colours (places x int16). Allocate checks the
// counts against the capacity before it computes a size, so the arithmetic cannot overflow; it
// returns false past the capacity or when the heap (or the test limit below) refuses the block,
// and the storage is then empty. The block is zero-filled. Nothing here throws.
#pragma once

#include "geometry/Vector3.h"

#include <cstddef>
#include <cstdint>

struct AtomLine;

// The most places an imported structure may hold for this much memory: about StorageBytesPerPlace
// a place for all that a place costs on its way (the file's text, the structure, the model, the
// renderer's work), at least 2,000,000 places (a protein with its waters has about 10^5), at most
// 200,000,000 (so that four lines a place stay 32-bit).
constexpr std::uint64_t StorageBytesPerPlace = 320;
std::int32_t PlaceCapacityFor(std::uint64_t bytes);
// The memory this process may use: the physical memory, less where an address-space or data
// limit or the cgroup's memory.max says less. Read once.
std::uint64_t MemoryForTheProcess();

// The capacities, set once at start from MemoryForTheProcess; four lines a place.
inline const std::int32_t MaxStoragePlaces = PlaceCapacityFor(MemoryForTheProcess());
inline const std::int32_t MaxStorageLines = 4 * MaxStoragePlaces;

class ModelStorage {
public:
    ModelStorage() = default;
    ~ModelStorage();
    ModelStorage(ModelStorage&& other) noexcept;
    ModelStorage& operator=(ModelStorage&& other) noexcept;
    ModelStorage(const ModelStorage&) = delete;
    ModelStorage& operator=(const ModelStorage&) = delete;

    // places >= 1 and lines >= 0. Frees what was held before.
    [[nodiscard]] bool Allocate(std::int32_t places, std::int32_t lines);
    void Free();

    bool Empty() const { return block == nullptr; }
    std::int32_t Places() const { return places; }
    std::int32_t Lines() const { return lines; }

    Vector3* Positions() const;
    Vector3* PreviewPositions() const;
    AtomLine* LineArray() const;
    float* Radii() const;
    std::int16_t* Colours() const;

private:
    unsigned char* block = nullptr;
    std::int32_t places = 0;
    std::int32_t lines = 0;
};

// The bytes a storage of these counts takes, or 0 past the capacity.
std::size_t ModelStorageBytes(std::int32_t places, std::int32_t lines);

// Tests: the most bytes all live storages may take together, to reach the out-of-memory path.
// SIZE_MAX (the default) leaves only the heap's own limit.
void SetModelStorageLimit(std::size_t bytes);
