// Structure: what a structure-file reader hands on, before the ball-model rule turns it into a
// MoleculeModel; and ReadProblem, what a reader says when a file is broken.
//
// Atoms keep the file's order and its coordinates in angstrom; elements are atomic numbers
// 1..ElementCount (Elements.h). Bonds join two 0-based atom indices, first < second, each pair
// once. hasBondTable tells the rule whether the file said which atoms are bonded (an MDL bond
// block, a CML bondArray); a PDB reader marks the atoms its CONECT records name instead.
//
// Memory: the arrays grow through realloc and report failure instead of throwing, so a file too
// large for the memory left gives a message, never an abort.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The most atoms and bonds a structure may hold; the model's storage has the same limits.
constexpr std::int32_t MaxStructureAtoms = 2'000'000;
constexpr std::int32_t MaxStructureBonds = 8'000'000;

template <class T> class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with realloc");

public:
    GrowableArray() = default;
    ~GrowableArray() { std::free(items); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;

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
    void Truncate(std::size_t n)
    {
        if (n < count)
            count = n;
    }
    void Clear() { count = 0; }

    std::size_t Size() const { return count; }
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
};

struct Structure {
    GrowableArray<StructureAtom> atoms;
    GrowableArray<StructureBond> bonds;
    bool hasBondTable = false;
    // PDB: 1 for each atom that a CONECT record names, else 0. A pair of two named atoms is
    // bonded only by the CONECT records; every other pair may be joined by distance.
    GrowableArray<std::uint8_t> namedByBondTable;
    // Atoms of the file that name no element (IsNoElement), not taken.
    std::int32_t leftOutAtoms = 0;
};

// Where and what: a line number (0 when no line applies) and a short text.
struct ReadProblem {
    std::int64_t line = 0;
    char text[160] = {};
};

// Sets the problem (printf-style text, cut to fit) and returns false, for `return Fail(...)`.
[[nodiscard]] bool Fail(ReadProblem& problem, std::int64_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
