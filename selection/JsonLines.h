// JsonLines: picks and measurements as one JSON object each, for lines on standard output.
//
// Keys come in the order written here, and only those the record has; numbers are written with
// the fewest digits that read back as the same double (at least 7 significant digits whenever
// the value has them), a value that is not finite as null. Text that is not UTF-8 is written
// with U+FFFD for each bad byte rather than refused. No line ends in a newline.
#pragma once

#include "selection/AtomTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

// What one picture coordinate shows: the atom (1-based index in file order, or the place of a
// model file; none over the background) and what the file says of it.
struct PickRecord {
    int x = 0;
    int y = 0;
    std::optional<std::size_t> atom;
    std::optional<std::string> element;
    std::optional<std::string> name;
    std::optional<std::string> altLoc;
    std::optional<std::string> residue;
    std::optional<std::int64_t> resSeq;
    std::optional<std::string> iCode;
    std::optional<std::string> chain;
    std::optional<std::int64_t> serial;
    std::optional<AtomPosition> position;
    // Over a bond (no atom): the atoms it joins, as atom numbers them, and its length.
    std::optional<std::pair<std::size_t, std::size_t>> bond;
    std::optional<double> length;
};

// {"x":120,"y":80,"atom":17,"element":"C",...,"position":[12.345,4.5,-8.901]}; over the
// background {"x":3,"y":4,"atom":null}; over a bond {"x":5,"y":6,"atom":null,"bond":[3,4],
// "length":1.458}.
std::string PickJson(const PickRecord& pick);

// {"atoms":[1,2],"distance":1.234567}: two atoms give "distance" (angstrom), three "angle", four
// "torsion" (degrees); a value that does not exist is null. Other counts give "{}".
std::string MeasurementJson(std::span<const std::size_t> atoms, std::optional<double> value);
