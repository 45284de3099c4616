/*
 * Switches one set of array pointers between the owner's fixed block and adopted heap storage, so
 * that consumers read both alike. Pointers, capacities and ownership change together in
 * UseFixedBlock and Adopt, and TakeFrom builds on these two to hand over a whole model. Neither of
 * them resets the fit.
 */
#include "model/MoleculeModel.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace {

template <class T> T* ArrayAt(void* block, std::size_t offset)
{
    return static_cast<T*>(static_cast<void*>(static_cast<unsigned char*>(block) + offset));
}

void* CheckedBlock(void* block)
{
    assert(block != nullptr && "MoleculeModel needs its 10240-byte block; did the owner allocate it?");
    assert(reinterpret_cast<std::uintptr_t>(block) % alignof(float) == 0
        && "the model block must be aligned for float");
    return block;
}

} // namespace

std::int16_t FindColour(std::string_view name)
{
    // The end row must be caught before the comparison, which cannot take a null name. The match
    // is exact: "RED" gives 1, "red" gives -1.
    for (const ColourName* row = ColourNames; row->name != nullptr; ++row) {
        if (name == row->name)
            return row->index;
    }
    return -1;
}

MoleculeModel::MoleculeModel(void* block)
    : positions(ArrayAt<Vector3>(CheckedBlock(block), PositionsOffset))
    , previewPositions(ArrayAt<Vector3>(block, PreviewPositionsOffset))
    , lines(ArrayAt<AtomLine>(block, LinesOffset))
    , radii(ArrayAt<float>(block, RadiiOffset))
    , colours(ArrayAt<std::int16_t>(block, ColoursOffset))
    , fixedBlock(block)
{
}

void MoleculeModel::Clear()
{
    changed = true;
    // Works on whichever arrays are current, over their full capacity. Positions and radii keep
    // their old values, which an empty colour marks as meaningless.
    for (std::int32_t i = 0; i < placeCapacity; ++i)
        colours[i] = EmptyPlace;
    std::memset(static_cast<void*>(lines), 0, static_cast<std::size_t>(lineCapacity) * sizeof(AtomLine));
    placeCount = 0;
    lineCount = 0;
    fit = ModelFit();
}

void MoleculeModel::UseFixedBlock()
{
    changed = true;
    positions = ArrayAt<Vector3>(fixedBlock, PositionsOffset);
    previewPositions = ArrayAt<Vector3>(fixedBlock, PreviewPositionsOffset);
    lines = ArrayAt<AtomLine>(fixedBlock, LinesOffset);
    radii = ArrayAt<float>(fixedBlock, RadiiOffset);
    colours = ArrayAt<std::int16_t>(fixedBlock, ColoursOffset);
    placeCapacity = MaxPlaces;
    lineCapacity = MaxLines;
    // Freed last, when no array pointer refers to the storage any more. The counts are left as
    // they were, possibly above the new capacities, until the caller sets them.
    adopted.Free();
}

void MoleculeModel::Adopt(ModelStorage&& storage)
{
    assert(!storage.Empty() && "MoleculeModel::Adopt: allocate the storage first");
    changed = true;
    adopted = std::move(storage);
    positions = adopted.Positions();
    previewPositions = adopted.PreviewPositions();
    lines = adopted.LineArray();
    radii = adopted.Radii();
    colours = adopted.Colours();
    placeCapacity = adopted.Places();
    lineCapacity = adopted.Lines();
    placeCount = placeCapacity;
    lineCount = lineCapacity;
}

void MoleculeModel::TakeFrom(MoleculeModel& other)
{
    if (&other == this)
        return;
    if (!other.adopted.Empty()) {
        Adopt(std::move(other.adopted));
        // Adopt has set both counts to the full capacity; other may use less.
        placeCount = other.placeCount;
        lineCount = other.lineCount;
    } else {
        UseFixedBlock();
        std::memcpy(static_cast<void*>(positions), other.positions, MaxPlaces * sizeof(Vector3));
        std::memcpy(static_cast<void*>(lines), other.lines, MaxLines * sizeof(AtomLine));
        std::memcpy(radii, other.radii, MaxPlaces * sizeof(float));
        std::memcpy(colours, other.colours, MaxPlaces * sizeof(std::int16_t));
        placeCount = other.placeCount;
        lineCount = other.lineCount;
    }
    fit = other.fit;
    // After a move, other's pointers still refer to the storage now owned here; this turns them
    // back to its own block.
    other.UseFixedBlock();
    other.placeCount = 0;
    other.lineCount = 0;
    other.fit = ModelFit();
}
