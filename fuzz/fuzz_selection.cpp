// Arbitrary bytes as a selection expression: parsed and, when it parses, evaluated over a small
// table of atoms, whose "not" must select exactly the other atoms.
#include "import/Elements.h"
#include "selection/SelectionExpression.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

// Given to both Parse calls, so the text and its negation resolve element symbols by the same
// lookup.
int AnyCaseElement(std::string_view symbol) { return FindElement(symbol, true); }

// Index i in every array describes the same atom, so a new atom needs an entry in each one.
struct Atoms {
    std::array<std::uint8_t, 6> element { 6, 1, 8, 1, 0, 17 };
    std::array<std::string_view, 6> name { "CA", "H", "O", "H1", "", "CL" };
    std::array<std::string_view, 6> residue { "ALA", "ALA", "HOH", "HOH", "UNK", "CL" };
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus applies.
    std::array<std::int32_t, 6> residueNumber { 1, 1, -5, -5, 2147483647, -2147483647 - 1 };
    std::array<std::string_view, 6> chain { "A", "A", "W", "W", "", "b" };
    std::array<std::int64_t, 6> serial { 1, 2, 3, 4, 99999, -1 };
    // The square of 1e300 is beyond the range of a double.
    std::array<AtomPosition, 6> position { {
        { 0, 0, 0 },
        { 1, 0, 0 },
        { 3, 2, 1 },
        { 3.5, 2, 1 },
        { 1e9, -1e9, 1e9 },
        { 0, 0, 1e300 },
    } };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SelectionExpression expression;
    SelectionError error;
    if (!expression.Parse(text, AnyCaseElement, error)) {
        // A rejected text must still report a column counted from 1 and say what was expected
        // there.
        if (error.column < 1 || error.expected.empty())
            std::abort();
        return 0;
    }
    static const Atoms atoms;
    const AtomTable table { atoms.element.size(), atoms.element, atoms.name, atoms.residue,
        atoms.residueNumber, atoms.chain, atoms.serial, atoms.position };
    std::vector<std::uint8_t> selected;
    expression.Evaluate(table, selected);
    SelectionExpression negated;
    // The parentheses put the whole text under "not", not just its first term. If this longer text
    // is rejected, the comparison is skipped.
    if (negated.Parse("not (" + text + ")", AnyCaseElement, error)) {
        std::vector<std::uint8_t> others;
        negated.Evaluate(table, others);
        for (std::size_t i = 0; i < selected.size(); ++i) {
            // Each flag must be exactly 0 or 1, since the xor turns only those into each other: 1
            // ^ 1 = 0, 0 ^ 1 = 1.
            if (selected[i] > 1 || others[i] != (selected[i] ^ 1))
                std::abort();
        }
    }
    return 0;
}
