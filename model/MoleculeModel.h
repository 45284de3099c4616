// MoleculeModel: the molecule shown, a table of atom places and a list of lines that join them.
//
// A model file fills the fixed table: 256 places and up to 256 lines, cut from one block of
// ModelBlockSize (10240) bytes that the owner allocates once and keeps for the model's life. In
// that block, back to back:
//
//   offset  bytes  array
//        0   3072  positions         256 x Vector3, centre of the atom at place i + 1, model units
//     3072   3072  previewPositions  256 x Vector3, left to the rotation preview; the reader never touches it
//     6144   2048  lines             256 x AtomLine, entries 0 .. lineCount - 1 in use
//     8192   1024  radii             256 x float, same units as positions
//     9216    512  colours           256 x int16, colour index 0..7, EmptyPlace (-1) for no atom
//     9728    512  (not used)
//
// An imported structure is larger: its arrays live in a ModelStorage sized to it (ModelStorage.h),
// which the model adopts and owns until UseFixedBlock or another adoption. The arrays and counts
// read the same either way.
//
// Places are 1-based in files and messages and 0-based (index = place - 1) in here. An atom is the
// triple positions[i], radii[i], colours[i] of a place whose colour is not EmptyPlace; consumers walk
// indices 0 .. placeCount - 1 and skip empty places.
#pragma once

#include "geometry/Vector3.h"
#include "model/ModelFit.h"
#include "model/ModelStorage.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int MaxPlaces = 256;
constexpr int MaxLines = 256;
constexpr std::size_t ModelBlockSize = 10240;
constexpr std::int16_t EmptyPlace = -1;

// Two 0-based places joined by a line. One 64-bit value with `first` in its high half and `second`
// in its low half: attention, in memory `second` comes first. 32-bit places, so that structures of
// more than 32767 atoms can be joined.
struct AtomLine {
    std::int32_t second = 0;
    std::int32_t first = 0;
};

static_assert(sizeof(AtomLine) == 8, "an AtomLine is one 64-bit value");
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
    static_assert(PreviewPositionsOffset == 3072 && LinesOffset == 6144 && RadiiOffset == 8192
        && ColoursOffset == 9216 && UsedBytes == 9728 && UsedBytes <= ModelBlockSize);

    // block: ModelBlockSize bytes, aligned for float, owned by the caller and outliving the model.
    // The arrays are not touched here; placeCount and lineCount start at 0 (an empty model).
    explicit MoleculeModel(void* block);

    // The model is a view of its block: copies would share the arrays, so there are none.
    MoleculeModel(const MoleculeModel&) = delete;
    MoleculeModel& operator=(const MoleculeModel&) = delete;

    // Every place empty, the line list zeroed, both counts 0, the fit the identity.
    void Clear();

    // Points the arrays back at the fixed block and frees adopted storage. The block's bytes are
    // not touched: the model file reader clears what it needs.
    void UseFixedBlock();

    // Points the arrays at storage, which the model now owns, with placeCount and lineCount set to
    // its full size (the caller has filled every place and line). Frees storage adopted before.
    void Adopt(ModelStorage&& storage);

    // True once Clear, UseFixedBlock or Adopt has run: a reader has begun to change the model.
    bool Changed() const { return changed; }
    // Makes this model what other is, for a model read elsewhere (another thread, another block):
    // other's adopted storage moves here, or other's fixed arrays (places, lines, radii, colours)
    // are copied into this model's fixed block; the fit comes along. The preview positions on the
    // fixed block are left alone. other is left empty on its fixed block.
    void TakeFrom(MoleculeModel& other);

    std::int32_t PlaceCapacity() const { return placeCapacity; }
    // True while the arrays are adopted storage (an imported structure), false on the fixed block.
    bool HoldsStructure() const { return !adopted.Empty(); }
    std::int32_t LineCapacity() const { return lineCapacity; }

    bool HasAtom(std::int64_t index) const
    {
        return index >= 0 && index < placeCapacity && colours[index] != EmptyPlace;
    }

    Vector3* positions;
    Vector3* previewPositions;
    AtomLine* lines;
    float* radii;
    std::int16_t* colours;
    std::int32_t placeCount = 0; // highest place number defined; 0: empty
    std::int32_t lineCount = 0; // lines in use, 0 .. LineCapacity()
    ModelFit fit; // how the positions were made from the file's coordinates (NormaliseModel)

private:
    void* fixedBlock;
    ModelStorage adopted;
    bool changed = false;
    std::int32_t placeCapacity = MaxPlaces;
    std::int32_t lineCapacity = MaxLines;
};
