// Structure: what a structure-file reader hands on, before the ball-model rule turns it into a
// MoleculeModel; and ReadProblem, what a reader says when a file is broken.
//
// Atoms keep the file's order and its coordinates in angstrom, as read; elements are atomic
// numbers 1..ElementCount (Elements.h). Bonds join two 0-based atom indices, first < second,
// each pair once, with the order the file gives (0 where it gives none). hasBondTable tells the
// rule whether the file said which atoms are bonded (an MDL bond block, a CML bondArray); a PDB
// reader marks the atoms its CONECT records name instead.
//
// Beside them the structure keeps what else the file's records say of each atom, one column per
// kind (StructureColumn): a column holds one entry per atom when the format has that kind of
// record and none otherwise. Names are interned in a NamePool and held as 32-bit ids, so no atom
// owns a string of its own.
//
// Memory: the arrays grow through realloc and report failure instead of throwing, so a file too
// large for the memory left gives a message, never an abort.
#pragma once

#include "import/FormatDetect.h"
#include "model/ModelStorage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

// The most atoms and bonds a structure may hold: the model's storage limits, set by the memory
// the process may use (model/ModelStorage.h).
inline const std::int32_t MaxStructureAtoms = MaxStoragePlaces;
inline const std::int32_t MaxStructureBonds = MaxStorageLines;

template <class T> class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with realloc");

public:
    GrowableArray() = default;
    ~GrowableArray() { std::free(items); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    GrowableArray(GrowableArray&& other) noexcept
        : items(std::exchange(other.items, nullptr))
        , count(std::exchange(other.count, 0))
        , capacity(std::exchange(other.capacity, 0))
    {
    }
    GrowableArray& operator=(GrowableArray&& other) noexcept
    {
        if (this != &other) {
            std::free(items);
            items = std::exchange(other.items, nullptr);
            count = std::exchange(other.count, 0);
            capacity = std::exchange(other.capacity, 0);
        }
        return *this;
    }

    [[nodiscard]] bool Push(const T& item)
    {
        if (count == capacity && !Reserve(capacity < 16 ? 16 : capacity * 2))
            return false;
        items[count++] = item;
        return true;
    }
    // Room for at least n items; false when the memory is not there (the array is unchanged).
    [[nodiscard]] bool Reserve(std::size_t n)
    {
        if (n <= capacity)
            return true;
        if (n > SIZE_MAX / sizeof(T))
            return false;
        void* grown = std::realloc(static_cast<void*>(items), n * sizeof(T));
        if (grown == nullptr)
            return false;
        items = static_cast<T*>(grown);
        capacity = n;
        return true;
    }
    // n items, the new ones zero-filled.
    [[nodiscard]] bool Resize(std::size_t n)
    {
        if (!Reserve(n))
            return false;
        if (n > count)
            std::memset(static_cast<void*>(items + count), 0, (n - count) * sizeof(T));
        count = n;
        return true;
    }
    // Gives back the room beyond the items (kept when the heap cannot move them).
    void ShrinkToFit()
    {
        if (capacity == count || count == 0)
            return;
        void* shrunk = std::realloc(static_cast<void*>(items), count * sizeof(T));
        if (shrunk == nullptr)
            return;
        items = static_cast<T*>(shrunk);
        capacity = count;
    }
    void Truncate(std::size_t n)
    {
        if (n < count)
            count = n;
    }
    void Clear() { count = 0; }

    std::size_t Size() const { return count; }
    std::size_t Capacity() const { return capacity; }
    bool Empty() const { return count == 0; }
    T* Data() { return items; }
    const T* Data() const { return items; }
    T& operator[](std::size_t i) { return items[i]; }
    const T& operator[](std::size_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

private:
    T* items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

struct StructureAtom {
    double x, y, z; // angstrom
    std::int32_t element; // atomic number
};

struct StructureBond {
    std::int32_t first, second; // 0-based, first < second
    // 1, 2, 3 single, double, triple; 4 aromatic; 0 not given (and for bonds made by distance).
    std::uint8_t order = 0;
};

// Each distinct name once; id 0 is the empty name. Ids are dense, in the order first met.
class NamePool {
public:
    // The id of name, added when new; false when memory runs out.
    [[nodiscard]] bool Intern(std::string_view name, std::uint32_t& id);
    std::string_view Name(std::uint32_t id) const;
    std::size_t Count() const { return starts_.Empty() ? 1 : starts_.Size(); }
    // The memory the pool holds.
    std::size_t Bytes() const;

private:
    [[nodiscard]] bool Grow();

    GrowableArray<char> text_;
    // Where name id begins in text_ (id 0 empty: starts_[0] = 0); it ends where id + 1 begins,
    // or at the end of the text.
    GrowableArray<std::uint32_t> starts_;
    // Open addressing: id, 0 for a free slot (the empty name is never looked up).
    GrowableArray<std::uint32_t> slots_;
    std::uint32_t lastId_ = 0; // the name interned last, looked at first (records repeat)
};

// The kinds of per-atom record, as bits of Structure::Columns().
enum StructureColumn : std::uint32_t {
    AtomNameColumn = 1u << 0, // PDB columns 13-16
    AlternateLocationColumn = 1u << 1, // PDB column 17
    ResidueNameColumn = 1u << 2, // PDB columns 18-20
    ResidueNumberColumn = 1u << 3, // PDB columns 23-26
    InsertionCodeColumn = 1u << 4, // PDB column 27
    ChainColumn = 1u << 5, // PDB column 22
    SerialColumn = 1u << 6, // PDB columns 7-11; the MDL atom number
    OccupancyColumn = 1u << 7, // PDB columns 55-60
    BFactorColumn = 1u << 8, // PDB columns 61-66
    FormalChargeColumn = 1u << 9, // PDB columns 79-80, MDL charge or CHG, CML formalCharge
    LabelColumn = 1u << 10, // the XYZ label, the CML atom id
    // PDB: which chain of the file, counted from 0: a new one after each TER record and where
    // the chain id changes, so that a file of more chains than its one-letter ids keeps them apart.
    ChainNumberColumn = 1u << 11,
    // mmCIF: the label asym id and label seq id beside the author's (chain, residue number).
    LabelChainColumn = 1u << 12,
    LabelResidueNumberColumn = 1u << 13,
};

// One atom's records, as the columns give them (defaults where a column is absent).
struct StructureAtomRecord {
    std::int32_t element = 0;
    double x = 0, y = 0, z = 0;
    std::string_view atomName, residueName, chain, label, labelChain;
    char alternateLocation = ' ', insertionCode = ' ';
    std::int32_t residueNumber = 0, serial = 0, chainNumber = 0, labelResidueNumber = 0;
    float occupancy = 0, bFactor = 0;
    std::int8_t formalCharge = 0;
};

struct Structure {
    GrowableArray<StructureAtom> atoms; // the first coordinate set
    GrowableArray<StructureBond> bonds;
    bool hasBondTable = false;
    // PDB: 1 for each atom that a CONECT record names, else 0. A pair of two named atoms is
    // bonded only by the CONECT records; every other pair may be joined by distance.
    GrowableArray<std::uint8_t> namedByBondTable;
    // Atoms of the file that name no element (IsNoElement), not taken.
    std::int32_t leftOutAtoms = 0;

    // The per-atom columns (StructureColumn), each empty or one entry per atom.
    NamePool names;
    GrowableArray<std::uint32_t> atomName, residueName, chain, label, labelChain; // ids in names
    GrowableArray<char> alternateLocation, insertionCode; // ' ' for none
    GrowableArray<std::int32_t> residueNumber, serial, chainNumber, labelResidueNumber;
    GrowableArray<float> occupancy, bFactor;
    GrowableArray<std::int8_t> formalCharge;

    // The file's title: PDB TITLE (else COMPND, else HEADER), the MDL name line, the CML
    // molecule's title or name, the XYZ comment line. Blanks trimmed; empty when there is none.
    GrowableArray<char> title;
    StructureFormat format = StructureFormat::Other; // the reader it was read with
    bool convertedByOpenBabel = false;

    std::uint32_t Columns() const;
    StructureAtomRecord Record(std::size_t atom) const;
    std::string_view Title() const { return { title.Data(), title.Size() }; }
    // The memory the atoms and their columns hold, the name pool and the CONECT marks included
    // (not the bonds).
    std::size_t AtomBytes() const;
};

// Where and what: a line number (0 when no line applies) and a short text.
struct ReadProblem {
    std::int64_t line = 0;
    char text[160] = {};
};

// Sets the problem (printf-style text, cut to fit) and returns false, for `return Fail(...)`.
[[nodiscard]] bool Fail(ReadProblem& problem, std::int64_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
