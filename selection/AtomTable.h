// AtomTable: the atoms a selection expression is evaluated over, as columns in file order.
//
// Each column is a span of atomCount values, or empty when the file has no such column; a column
// of any other length counts as absent too. A test on an absent column selects nothing. Strings
// are compared as written (no trimming, no case folding); the spans only borrow the caller's
// memory, which must outlive the evaluation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A position in angstrom, in the file's own axes.
struct AtomPosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct AtomTable {
    std::size_t atomCount = 0;
    std::span<const std::uint8_t> elementNumber; // atomic number, 0 for none
    std::span<const std::string_view> atomName; // "CA"
    std::span<const std::string_view> residueName; // "ALA"
    std::span<const std::int32_t> residueNumber; // 12
    std::span<const std::string_view> chain; // "A"
    std::span<const std::int64_t> serial; // the file's atom serial number
    std::span<const AtomPosition> position;

    template <typename T> bool Has(std::span<T> column) const { return column.size() == atomCount; }
};
