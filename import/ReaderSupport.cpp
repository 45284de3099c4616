// What every reader shares: adding atoms and bonds within the capacity, and the element rules of
// labels and PDB atom names.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Appends to `atoms` alone: the per-atom columns are the caller's to push in step, as the PDB
// reader does in AddRecords right after. The cap is tested before the push, so a full structure is
// left as it was, and an index taken from Size() beforehand is that of the new atom.
bool AddAtom(
    Structure& structure, double x, double y, double z, int element, std::int64_t line, ReadProblem& problem)
{
    if (structure.atoms.Size() >= static_cast<std::size_t>(MaxStructureAtoms))
        return Fail(problem, line, "more than %d atoms: the most a structure may hold", MaxStructureAtoms);
    if (!structure.atoms.Push({ x, y, z, element }))
        return Fail(problem, line, "not enough memory for more atoms");
    return true;
}

// Indices are stored unchecked and duplicates are kept: the caller must pass two different,
// existing atoms, as AddConectBonds makes sure of.
bool AddBond(Structure& structure, std::int32_t a, std::int32_t b, std::int64_t line, ReadProblem& problem)
{
    if (structure.bonds.Size() >= static_cast<std::size_t>(MaxStructureBonds))
        return Fail(problem, line, "more than %d bonds: the most a structure may hold", MaxStructureBonds);
    // The smaller index goes first, so 5-2 and 2-5 are both stored as 2-5 and compare alike.
    const StructureBond bond = a < b ? StructureBond { a, b } : StructureBond { b, a };
    if (!structure.bonds.Push(bond))
        return Fail(problem, line, "not enough memory for more bonds");
    return true;
}

bool SetTitle(Structure& structure, std::string_view text)
{
    text = Trim(text);
    if (!structure.title.Resize(text.size()))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // One blank for one character keeps the length set by Resize and leaves the title on a
        // single line.
        structure.title[i] = c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    return true;
}

// Returns 0 when the label gives no element. A label that begins with a digit is read as an atomic
// number, so "6" is carbon.
int ElementFromLabel(std::string_view label)
{
    if (label.empty())
        return 0;
    if (IsDigit(label.front())) {
        std::int64_t number = 0;
        return ParseInteger(label, number) && number >= 1 && number <= ElementCount ? static_cast<int>(number)
                                                                                    : 0;
    }
    std::size_t letters = 0;
    while (letters < label.size() && IsLetter(label[letters]))
        ++letters;
    // Two letters are tried as a symbol in either case; in a longer run the second must be lower
    // case, so "Cav" tries Ca but "CAB" goes straight to C.
    if (letters == 2) {
        if (const int z = FindElement(label.substr(0, 2), true))
            return z;
    } else if (letters > 2 && IsLower(label[1])) {
        if (const int z = FindElement(label.substr(0, 2), true))
            return z;
    }
    return letters > 0 ? FindElement(label.substr(0, 1), true) : 0;
}

bool IsNoElement(std::string_view symbol)
{
    static constexpr std::string_view NoElements[] = { "*", "DU", "X", "XX", "R", "R#", "LP" };
    char upper[3] = {};
    // An empty symbol is not a dummy atom: the PDB reader then takes the element from the atom
    // name. The length test also keeps the copy within `upper`.
    if (symbol.empty() || symbol.size() > 2)
        return false;
    // Most symbols are elements: only these first letters can begin a name above.
    switch (symbol[0]) {
    case '*':
    case 'D':
    case 'd':
    case 'X':
    case 'x':
    case 'R':
    case 'r':
    case 'L':
    case 'l':
        break;
    default:
        return false;
    }
    for (std::size_t i = 0; i < symbol.size(); ++i)
        upper[i] = IsLower(symbol[i]) ? static_cast<char>(symbol[i] - 'a' + 'A') : symbol[i];
    const std::string_view key(upper, symbol.size());
    for (const std::string_view name : NoElements) {
        if (key == name)
            return true;
    }
    return false;
}

int AutoDockElement(std::string_view type)
{
    struct Row {
        std::string_view type;
        int element;
    };
    // Searched before the element table because some types spell other elements: "NA" is nitrogen
    // here, not sodium. The match is case-sensitive.
    static constexpr Row Rows[]
        = { { "A", 6 }, { "NA", 7 }, { "NS", 7 }, { "OA", 8 }, { "OS", 8 }, { "SA", 16 }, { "HD", 1 },
              { "HS", 1 }, { "G0", 6 }, { "G1", 6 }, { "G2", 6 }, { "G3", 6 }, { "CG0", 6 }, { "CG1", 6 },
              { "CG2", 6 }, { "CG3", 6 }, { "Z", 6 }, { "J", 6 }, { "Q", 6 }, { "W", 8 } };
    for (const Row& row : Rows) {
        if (type == row.type)
            return row.element;
    }
    return FindElement(type, true);
}

// Needs the four columns untrimmed, since the leading blank decides: " CA " is carbon, "CA  "
// calcium.
int ElementFromPdbName(std::string_view name)
{
    char padded[4] = { ' ', ' ', ' ', ' ' };
    for (std::size_t i = 0; i < name.size() && i < 4; ++i)
        padded[i] = name[i];
    if (padded[0] == ' ' || IsDigit(padded[0]))
        return IsLetter(padded[1]) ? FindElement(std::string_view(padded + 1, 1), true) : 0;
    // Names such as "HG11" fill all four columns, so a leading H means hydrogen, never mercury.
    if (IsLetter(padded[0]) && IsLetter(padded[1]) && padded[0] != 'H' && padded[0] != 'h') {
        if (const int z = FindElement(std::string_view(padded, 2), true))
            return z;
    }
    return IsLetter(padded[0]) ? FindElement(std::string_view(padded, 1), true) : 0;
}
