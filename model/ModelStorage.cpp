/*
 * Keeps five arrays in one heap block and finds each by an offset worked out from the place and
 * line counts. The accessors and Free recompute sizes from those counts, so they must change only
 * together with the block. A running total of the bytes in all live blocks is held against an
 * adjustable limit; both are plain variables, so calls from several threads must be serialised by
 * the caller.
 */
#include "model/ModelStorage.h"

#include "model/MoleculeModel.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

std::size_t storageLimit = std::numeric_limits<std::size_t>::max();
std::size_t storageInUse = 0;

// Byte offsets of the arrays in a block of `places` places.
std::size_t PreviewOffset(std::int32_t places) { return static_cast<std::size_t>(places) * sizeof(Vector3); }
// With 12-byte vectors and 8-byte lines, 3 places and 2 lines put the lines at 72, the radii at 88
// and the colours at 100, 106 bytes in all. The 2-byte colours come last, so the arrays before
// them stay aligned without padding.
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
    // An empty storage yields null, not an offset added to null.
    return block == nullptr ? nullptr : static_cast<T*>(static_cast<void*>(block + offset));
}

} // namespace

std::size_t ModelStorageBytes(std::int32_t places, std::int32_t lines)
{
    if (places < 1 || places > MaxStoragePlaces || lines < 0 || lines > MaxStorageLines)
        return 0;
    // At most 2e6 x 30 + 8e6 x 8 bytes: far inside size_t.
    return ColoursOffsetFor(places, lines) + static_cast<std::size_t>(places) * sizeof(std::int16_t);
}

// Lowering the limit below what is in use frees nothing; it only makes further allocations fail.
void SetModelStorageLimit(std::size_t bytes) { storageLimit = bytes; }

ModelStorage::~ModelStorage() { Free(); }

// The source is left empty, so its destructor frees nothing. storageInUse stays as it is, since
// the block only changes owner.
ModelStorage::ModelStorage(ModelStorage&& other) noexcept
    : block(std::exchange(other.block, nullptr))
    , places(std::exchange(other.places, 0))
    , lines(std::exchange(other.lines, 0))
{
}

ModelStorage& ModelStorage::operator=(ModelStorage&& other) noexcept
{
    // Without this test a self-move would free the block it is meant to keep.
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
    // Freed first, so the old block does not count against the limit; its contents are gone even
    // if the new request fails.
    Free();
    const std::size_t bytes = ModelStorageBytes(placeCount, lineCount);
    // The middle test keeps the subtraction from wrapping: with a limit of 100 and 120 in use, the
    // room left would come out enormous.
    if (bytes == 0 || storageInUse > storageLimit || bytes > storageLimit - storageInUse)
        return false;
    block = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (block == nullptr)
        return false;
    storageInUse += bytes;
    places = placeCount;
    lines = lineCount;
    return true;
}

void ModelStorage::Free()
{
    if (block != nullptr) {
        // Needs the counts the block was allocated with, so it comes before they are zeroed.
        storageInUse -= ModelStorageBytes(places, lines);
        std::free(block);
    }
    // A null block makes a second Free, or the destructor after it, do nothing.
    block = nullptr;
    places = 0;
    lines = 0;
}

// Pointers from these accessors are valid only until the next Allocate, Free or move assignment
// into this storage.
Vector3* ModelStorage::Positions() const { return At<Vector3>(block, 0); }
Vector3* ModelStorage::PreviewPositions() const { return At<Vector3>(block, PreviewOffset(places)); }
AtomLine* ModelStorage::LineArray() const { return At<AtomLine>(block, LinesOffsetFor(places)); }
float* ModelStorage::Radii() const { return At<float>(block, RadiiOffsetFor(places, lines)); }
std::int16_t* ModelStorage::Colours() const
{
    return At<std::int16_t>(block, ColoursOffsetFor(places, lines));
}
