// PDB and ENT files, and AutoDock's PDBQT: coordinates of the first model, the first alternate
// location of each atom, and CONECT records.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <algorithm>
#include <cstring>

namespace {

// An atom with an alternate location: which atom (name, residue, chain, number and insertion
// code, columns 13-16 and 18-27) and which location (column 17).
struct AlternateAtom {
    char key[14];
    char location;
    std::int32_t index;
};

struct SerialAtom {
    std::int64_t serial;
    std::int32_t index;
};

struct ConectPair {
    std::int64_t from;
    std::int64_t to;
};

// Residues that hold only H, C, N, O, S and P (and the Se of MSE): the standard amino acids with
// the variants force-field programs write, the nucleotides, and water. Their atom names are
// often left-justified ("CA  " of ALA), so their element is the name's first letter.
bool IsStandardResidue(std::string_view residue)
{
    static constexpr std::string_view Names[]
        = { "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE",
              "PRO", "SER", "THR", "TRP", "TYR", "VAL", "MSE", "HID", "HIE", "HIP", "HSD", "HSE", "HSP",
              "CYX", "CYM", "ASH", "GLH", "LYN", "ACE", "NME", "NHE", "A", "C", "G", "U", "T", "I", "DA",
              "DC", "DG", "DT", "DU", "DI", "RA", "RC", "RG", "RU", "A5", "A3", "C5", "C3", "G5", "G3", "U5",
              "U3", "DA5", "DA3", "DC5", "DC3", "DG5", "DG3", "DT5", "DT3", "RA5", "RA3", "RC5", "RC3", "RG5",
              "RG3", "RU5", "RU3", "HOH", "WAT", "H2O", "DOD", "SOL", "TIP", "T3P", "T4P", "TP3", "SPC" };
    for (const std::string_view name : Names) {
        if (residue == name)
            return true;
    }
    return false;
}

int ElementOfStandardResidue(std::string_view residue, std::string_view name)
{
    const std::string_view trimmed = Trim(name);
    if (residue == "MSE" && trimmed == "SE")
        return 34;
    std::size_t i = 0;
    while (i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9')
        ++i;
    return i < trimmed.size() ? FindElement(trimmed.substr(i, 1), true) : 0;
}

bool IsCoordinateRecord(std::string_view record) { return record == "ATOM  " || record == "HETATM"; }

// Six columns of record name, blank-padded for lines shorter than six.
std::string_view RecordName(std::string_view line, char (&buffer)[6])
{
    std::memset(buffer, ' ', sizeof buffer);
    std::memcpy(buffer, line.data(), std::min<std::size_t>(line.size(), 6));
    return std::string_view(buffer, 6);
}

// Keeps, of each atom with alternate locations, the location met first; compacts the atoms and
// the serial list to match.
bool KeepFirstLocations(Structure& structure, GrowableArray<AlternateAtom>& alternates,
    GrowableArray<SerialAtom>& serials, ReadProblem& problem)
{
    if (alternates.Empty())
        return true;
    std::sort(alternates.begin(), alternates.end(), [](const AlternateAtom& a, const AlternateAtom& b) {
        const int order = std::memcmp(a.key, b.key, sizeof a.key);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    GrowableArray<std::uint8_t> dropped;
    if (!dropped.Resize(structure.atoms.Size()))
        return Fail(problem, 0, "not enough memory");
    char chosen = ' ';
    for (std::size_t i = 0; i < alternates.Size(); ++i) {
        if (i == 0 || std::memcmp(alternates[i].key, alternates[i - 1].key, sizeof alternates[i].key) != 0)
            chosen = alternates[i].location;
        if (alternates[i].location != chosen)
            dropped[static_cast<std::size_t>(alternates[i].index)] = 1;
    }
    GrowableArray<std::int32_t> newIndex;
    if (!newIndex.Resize(structure.atoms.Size()))
        return Fail(problem, 0, "not enough memory");
    std::size_t kept = 0;
    for (std::size_t i = 0; i < structure.atoms.Size(); ++i) {
        newIndex[i] = dropped[i] ? -1 : static_cast<std::int32_t>(kept);
        if (!dropped[i])
            structure.atoms[kept++] = structure.atoms[i];
    }
    structure.atoms.Truncate(kept);
    std::size_t keptSerials = 0;
    for (const SerialAtom& s : serials) {
        const std::int32_t index = newIndex[static_cast<std::size_t>(s.index)];
        if (index >= 0)
            serials[keptSerials++] = { s.serial, index };
    }
    serials.Truncate(keptSerials);
    return true;
}

// CONECT pairs between atoms that are there; a serial that names no atom kept (of another
// model, another alternate location, or none at all) is passed over.
bool AddConectBonds(Structure& structure, GrowableArray<SerialAtom>& serials,
    const GrowableArray<ConectPair>& pairs, ReadProblem& problem)
{
    if (!structure.namedByBondTable.Resize(structure.atoms.Size()))
        return Fail(problem, 0, "not enough memory");
    // The first atom of a serial number wins.
    std::stable_sort(serials.begin(), serials.end(),
        [](const SerialAtom& a, const SerialAtom& b) { return a.serial < b.serial; });
    auto find = [&serials](std::int64_t serial) -> std::int32_t {
        const SerialAtom* found = std::lower_bound(serials.begin(), serials.end(), serial,
            [](const SerialAtom& a, std::int64_t s) { return a.serial < s; });
        return found != serials.end() && found->serial == serial ? found->index : -1;
    };
    for (const ConectPair& pair : pairs) {
        const std::int32_t a = find(pair.from);
        const std::int32_t b = find(pair.to);
        if (a < 0 || b < 0 || a == b)
            continue;
        structure.namedByBondTable[static_cast<std::size_t>(a)] = 1;
        structure.namedByBondTable[static_cast<std::size_t>(b)] = 1;
        if (!AddBond(structure, a, b, 0, problem))
            return false;
    }
    return true;
}

bool ReadPdbRecords(std::string_view text, bool autoDock, Structure& structure, ReadProblem& problem)
{
    TextLines lines(text);
    GrowableArray<AlternateAtom> alternates;
    GrowableArray<SerialAtom> serials;
    GrowableArray<ConectPair> pairs;
    bool firstModelOver = false;
    bool inModel = false;
    std::string_view line;
    char buffer[6];
    while (lines.Next(line)) {
        const std::string_view record = RecordName(line, buffer);
        if (record == "END   ")
            break;
        if (record == "MODEL ") {
            if (inModel || structure.atoms.Size() > 0)
                firstModelOver = true;
            inModel = true;
            continue;
        }
        if (record == "ENDMDL") {
            firstModelOver = true;
            continue;
        }
        if (record == "CONECT") {
            std::int64_t from = 0;
            if (!ParseHybrid36(Columns(line, 6, 5), 5, from))
                return Fail(problem, lines.Number(), "CONECT needs an atom serial number in columns 7-11");
            for (std::size_t column = 11; column < 31; column += 5) {
                const std::string_view field = Trim(Columns(line, column, 5));
                if (field.empty())
                    continue;
                std::int64_t to = 0;
                if (!ParseHybrid36(field, 5, to))
                    return Fail(problem, lines.Number(),
                        "CONECT: \"%s\" in columns %zu-%zu is not a serial number", Shown(field).text,
                        column + 1, column + 5);
                if (!pairs.Push({ from, to }))
                    return Fail(problem, lines.Number(), "not enough memory");
            }
            continue;
        }
        if (!IsCoordinateRecord(record) || firstModelOver)
            continue;
        if (line.size() < 54)
            return Fail(problem, lines.Number(), "the record ends before its coordinates (columns 31-54)");
        double xyz[3] = {};
        for (int k = 0; k < 3; ++k) {
            const std::string_view field = Columns(line, 30 + 8 * static_cast<std::size_t>(k), 8);
            if (!ParseCoordinateText(field, xyz[k]))
                return Fail(problem, lines.Number(), "\"%s\" in columns %d-%d is not a coordinate",
                    Shown(field).text, 31 + 8 * k, 38 + 8 * k);
        }
        // PDBQT has AutoDock types in columns 78-79; PDB an element in columns 77-78, which
        // files of the old layout fill with an ID code and a sequence number instead.
        const std::string_view symbol = autoDock ? Trim(Columns(line, 77, 3)) : Trim(Columns(line, 76, 2));
        if (IsNoElement(symbol)) {
            ++structure.leftOutAtoms;
            continue;
        }
        const std::string_view name = Columns(line, 12, 4);
        const std::string_view residue = Trim(Columns(line, 17, 3));
        int element = autoDock ? AutoDockElement(symbol) : FindElement(symbol, true);
        if (element == 0)
            element = IsStandardResidue(residue) ? ElementOfStandardResidue(residue, name)
                                                 : ElementFromPdbName(name);
        if (element == 0) {
            if (symbol.empty())
                return Fail(problem, lines.Number(), "atom name \"%s\" (columns 13-16) names no element",
                    Shown(name).text);
            return Fail(problem, lines.Number(), "element \"%s\" (columns %s) is not known",
                Shown(symbol).text, autoDock ? "78-79" : "77-78");
        }
        const auto index = static_cast<std::int32_t>(structure.atoms.Size());
        std::int64_t serial = 0;
        if (ParseHybrid36(Columns(line, 6, 5), 5, serial) && !serials.Push({ serial, index }))
            return Fail(problem, lines.Number(), "not enough memory");
        const char location = line[16];
        if (location != ' ') {
            AlternateAtom alternate {};
            std::memcpy(alternate.key, line.data() + 12, 4);
            std::memcpy(alternate.key + 4, line.data() + 17, 10);
            alternate.location = location;
            alternate.index = index;
            if (!alternates.Push(alternate))
                return Fail(problem, lines.Number(), "not enough memory");
        }
        if (!AddAtom(structure, xyz[0], xyz[1], xyz[2], element, lines.Number(), problem))
            return false;
    }
    return KeepFirstLocations(structure, alternates, serials, problem)
        && AddConectBonds(structure, serials, pairs, problem);
}

} // namespace

bool ReadPdb(std::string_view text, Structure& structure, ReadProblem& problem)
{
    return ReadPdbRecords(text, false, structure, problem);
}

bool ReadPdbqt(std::string_view text, Structure& structure, ReadProblem& problem)
{
    return ReadPdbRecords(text, true, structure, problem);
}
