// MoleculeModel: the molecule shown, a fixed table of 256 atom places and a list of up to 256 lines.
//
// The five arrays are cut from one block of ModelBlockSize (10240) bytes that the owner allocates
// once and keeps for the model's life; the model never allocates or frees. In the block, back to back:
//
//   offset  bytes  array
//        0   3072  positions         256 x Vector3, centre of the atom at place i + 1, model units
//     3072   3072  previewPositions  256 x Vector3, left to the rotation preview; the reader never touches it
//     6144   1024  lines             256 x AtomLine, entries 0 .. lineCount - 1 in use
//     7168   1024  radii             256 x float, same units as positions
//     8192    512  colours           256 x int16, colour index 0..7, EmptyPlace (-1) for no atom
//     8704   1536  (not used)
//
// Places are 1-based in files and messages and 0-based (index = place - 1) in here. An atom is the
// triple positions[i], radii[i], colours[i] of a place whose colour is not EmptyPlace; consumers walk
// indices 0 .. placeCount - 1 and skip empty places.
#pragma once

#include "geometry/Vector3.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int MaxPlaces = 256;
constexpr int MaxLines = 256;
constexpr std::size_t ModelBlockSize = 10240;
constexpr std::int16_t EmptyPlace = -1;

// Two 0-based places joined by a line. One 32-bit value with `first` in its high half and `second`
// in its low half: attention, in memory `second` comes first.
struct AtomLine {
    std::int16_t second = 0;
    std::int16_t first = 0;
};

static_assert(sizeof(AtomLine) == 4, "an AtomLine is one 32-bit value");
static_assert(
    std::endian::native == std::endian::little, "AtomLine's field order assumes a little-endian machine");

// The colour names of model files and the shader's colour index of each, searched in this order;
// the search ends at the first row without a name.
struct ColourName {
    const char* name;
    std::int16_t index;
};

inline constexpr ColourName ColourNames[] = {
    { "BLACK", 0 },
    { "RED", 1 },
    { "GREEN", 2 },
    { "YELLOW", 3 },
    { "BLUE", 4 },
    { "MAGENTA", 5 },
    { "CYAN", 6 },
    { "WHITE", 7 },
    { nullptr, 0 },
};

static_assert(std::size(ColourNames) == 9, "eight colours and the row that ends the table");

// The colour index of an upper-case colour name, or -1 when no name of the table equals it.
std::int16_t FindColour(std::string_view name);

class MoleculeModel {
public:
    static constexpr std::size_t PositionsOffset = 0;
    static constexpr std::size_t PreviewPositionsOffset = PositionsOffset + MaxPlaces * sizeof(Vector3);
    static constexpr std::size_t LinesOffset = PreviewPositionsOffset + MaxPlaces * sizeof(Vector3);
    static constexpr std::size_t RadiiOffset = LinesOffset + MaxLines * sizeof(AtomLine);
    static constexpr std::size_t ColoursOffset = RadiiOffset + MaxPlaces * sizeof(float);
    static constexpr std::size_t UsedBytes = ColoursOffset + MaxPlaces * sizeof(std::int16_t);
    static_assert(PreviewPositionsOffset == 3072 && LinesOffset == 6144 && RadiiOffset == 7168
        && ColoursOffset == 8192 && UsedBytes == 8704 && UsedBytes <= ModelBlockSize);

    // block: ModelBlockSize bytes, aligned for float, owned by the caller and outliving the model.
    // The arrays are not touched here; placeCount and lineCount start at 0 (an empty model).
    explicit MoleculeModel(void* block);

    // The model is a view of its block: copies would share the arrays, so there are none.
    MoleculeModel(const MoleculeModel&) = delete;
    MoleculeModel& operator=(const MoleculeModel&) = delete;

    // Every place empty, the line list zeroed, both counts 0.
    void Clear();

    bool HasAtom(int index) const { return index >= 0 && index < MaxPlaces && colours[index] != EmptyPlace; }

    Vector3* const positions;
    Vector3* const previewPositions;
    AtomLine* const lines;
    float* const radii;
    std::int16_t* const colours;
    std::int16_t placeCount = 0; // highest place number defined; 0: empty
    std::int16_t lineCount = 0; // lines in use, 0 .. MaxLines
};
