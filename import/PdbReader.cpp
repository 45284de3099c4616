// PDB and ENT files, and AutoDock's PDBQT: coordinates of the first model, the first alternate
// location of each atom, and CONECT records.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// An atom with an alternate location: which atom (name, residue, chain, number and insertion
// code, columns 13-16 and 18-27) and which location (column 17).
struct AlternateAtom {
    // Fourteen raw bytes with no terminator: four of the atom name, then ten from residue name to
    // insertion code. They are compared with memcmp, so blanks count.
    char key[14];
    char location;
    std::int32_t index;
};

// Ties a file serial number to a position in structure.atoms. KeepFirstLocations rewrites the
// positions when it drops atoms, so a lookup made earlier would go stale.
struct SerialAtom {
    std::int64_t serial;
    std::int32_t index;
};

// Both ends stay file serial numbers until all atoms are read and the unwanted locations are gone;
// only then does AddConectBonds turn them into indices.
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

// A record name, columns 1-6 blank-padded, as one number: the dispatch on every line is a few
// integer compares.
constexpr std::uint64_t Tag(const char (&name)[7])
{
    std::uint64_t tag = 0;
    for (int i = 0; i < 6; ++i)
        tag = tag << 8 | static_cast<unsigned char>(name[i]);
    return tag;
}

std::uint64_t RecordTag(std::string_view line)
{
    std::uint64_t tag = 0;
    for (std::size_t i = 0; i < 6; ++i)
        tag = tag << 8 | static_cast<unsigned char>(i < line.size() ? line[i] : ' ');
    return tag;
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
    const std::size_t n = structure.atoms.Size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        newIndex[i] = dropped[i] ? -1 : static_cast<std::int32_t>(kept++);
    auto compact = [&dropped, n](auto& column) {
        if (column.Size() != n)
            return;
        std::size_t to = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!dropped[i])
                column[to++] = column[i];
        }
        column.Truncate(to);
    };
    compact(structure.atomName);
    compact(structure.alternateLocation);
    compact(structure.residueName);
    compact(structure.residueNumber);
    compact(structure.insertionCode);
    compact(structure.chain);
    compact(structure.serial);
    compact(structure.chainNumber);
    compact(structure.occupancy);
    compact(structure.bFactor);
    compact(structure.formalCharge);
    compact(structure.atoms);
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
    // Sized after the atoms are compacted, so that each mark lines up with its final atom index.
    if (!structure.namedByBondTable.Resize(structure.atoms.Size()))
        return Fail(problem, 0, "not enough memory");
    // The first atom of a serial number wins.
    std::stable_sort(serials.begin(), serials.end(),
        [](const SerialAtom& a, const SerialAtom& b) { return a.serial < b.serial; });
    auto find = [&serials](std::int64_t serial) -> std::int32_t {
        // Finds the first of equal serials, which the stable sort has left in file order. Gives -1
        // when the serial is absent or the list is empty.
        const SerialAtom* found = std::lower_bound(serials.begin(), serials.end(), serial,
            [](const SerialAtom& a, std::int64_t s) { return a.serial < s; });
        return found != serials.end() && found->serial == serial ? found->index : -1;
    };
    for (const ConectPair& pair : pairs) {
        const std::int32_t a = find(pair.from);
        const std::int32_t b = find(pair.to);
        // An atom paired with itself is passed over as well, since a bond needs two different
        // atoms. A skipped pair marks neither atom.
        if (a < 0 || b < 0 || a == b)
            continue;
        structure.namedByBondTable[static_cast<std::size_t>(a)] = 1;
        structure.namedByBondTable[static_cast<std::size_t>(b)] = 1;
        if (!AddBond(structure, a, b, 0, problem))
            return false;
    }
    return true;
}

// The charge of columns 79-80: a digit and a sign ("2+", "1-"), also the other way round.
std::int8_t FormalCharge(std::string_view field)
{
    field = Trim(field);
    if (field.size() != 2)
        return 0;
    const bool digitFirst = field[0] >= '0' && field[0] <= '9';
    const char digit = digitFirst ? field[0] : field[1];
    const char sign = digitFirst ? field[1] : field[0];
    if (digit < '0' || digit > '9' || (sign != '+' && sign != '-'))
        return 0;
    const auto value = static_cast<std::int8_t>(digit - '0');
    return sign == '-' ? static_cast<std::int8_t>(-value) : value;
}

float ColumnNumber(std::string_view field)
{
    double value = 0;
    return ParseCoordinateText(field, value) ? static_cast<float>(value) : 0.0f;
}

// The name a column held on the record before, looked at before the pool: a residue's name and
// its chain repeat from atom to atom.
struct RecentName {
    std::string_view text;
    std::uint32_t id = 0;
    bool valid = false;

    bool Intern(NamePool& names, std::string_view name, std::uint32_t& out)
    {
        if (valid && name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin())) {
            out = id;
            return true;
        }
        if (!names.Intern(name, id))
            return false;
        text = name;
        valid = true;
        out = id;
        return true;
    }
};

struct RecentNames {
    RecentName atom, residue, chain;
    // The chain count: a TER record ends a chain; so does a change of chain id.
    std::int32_t chainNumber = -1;
    bool chainEnded = true;
};

// Room for about as many atoms as the text can hold (a coordinate record has at least 55 bytes
// with its line end), so that the columns are not copied as they grow; shrunk to fit at the
// end. Where the memory is not there, the columns grow as they go.
void ReserveColumns(Structure& s, std::size_t atoms)
{
    atoms = std::min(atoms, static_cast<std::size_t>(MaxStructureAtoms));
    (void)(s.atoms.Reserve(atoms) && s.atomName.Reserve(atoms) && s.residueName.Reserve(atoms)
        && s.chain.Reserve(atoms) && s.alternateLocation.Reserve(atoms) && s.insertionCode.Reserve(atoms)
        && s.residueNumber.Reserve(atoms) && s.serial.Reserve(atoms) && s.chainNumber.Reserve(atoms)
        && s.occupancy.Reserve(atoms) && s.bFactor.Reserve(atoms) && s.formalCharge.Reserve(atoms));
}

void ShrinkColumns(Structure& s)
{
    s.atoms.ShrinkToFit();
    s.atomName.ShrinkToFit();
    s.residueName.ShrinkToFit();
    s.chain.ShrinkToFit();
    s.alternateLocation.ShrinkToFit();
    s.insertionCode.ShrinkToFit();
    s.residueNumber.ShrinkToFit();
    s.serial.ShrinkToFit();
    s.chainNumber.ShrinkToFit();
    s.occupancy.ShrinkToFit();
    s.bFactor.ShrinkToFit();
    s.formalCharge.ShrinkToFit();
}

// One atom's records beside its coordinates; false when memory runs out.
bool AddRecords(Structure& structure, RecentNames& recent, std::string_view line, std::string_view name,
    std::string_view residue, std::int64_t serial, bool autoDock)
{
    std::uint32_t ids[3] = {};
    std::int64_t residueNumber = 0;
    (void)ParseHybrid36(Columns(line, 22, 4), 4, residueNumber);
    if (!recent.atom.Intern(structure.names, Trim(name), ids[0])
        || !recent.residue.Intern(structure.names, residue, ids[1])
        || !recent.chain.Intern(structure.names, Trim(Columns(line, 21, 1)), ids[2]))
        return false;
    if (recent.chainEnded || structure.chain.Empty()
        || structure.chain[structure.chain.Size() - 1] != ids[2]) {
        if (recent.chainNumber < INT32_MAX)
            ++recent.chainNumber;
        recent.chainEnded = false;
    }
    return structure.atomName.Push(ids[0]) && structure.residueName.Push(ids[1])
        && structure.chain.Push(ids[2]) && structure.chainNumber.Push(recent.chainNumber)
        && structure.alternateLocation.Push(line[16])
        && structure.insertionCode.Push(line.size() > 26 ? line[26] : ' ')
        && structure.residueNumber.Push(static_cast<std::int32_t>(residueNumber))
        && structure.serial.Push(static_cast<std::int32_t>(serial))
        && structure.occupancy.Push(ColumnNumber(Columns(line, 54, 6)))
        && structure.bFactor.Push(ColumnNumber(Columns(line, 60, 6)))
        // PDBQT's columns 79-80 belong to the AutoDock type.
        && (autoDock || structure.formalCharge.Push(FormalCharge(Columns(line, 78, 2))));
}

// Appends a title record's text (columns 11-80), a blank between records.
bool AppendTitle(GrowableArray<char>& title, std::string_view line, std::size_t first, std::size_t count)
{
    const std::string_view text = Trim(Columns(line, first, count));
    if (text.empty())
        return true;
    const std::size_t before = title.Size();
    const std::size_t gap = before > 0 ? 1 : 0;
    if (!title.Resize(before + gap + text.size()))
        return false;
    if (gap != 0)
        title[before] = ' ';
    std::memcpy(title.Data() + before + gap, text.data(), text.size());
    return true;
}

bool ReadPdbRecords(std::string_view text, bool autoDock, Structure& structure, ReadProblem& problem)
{
    TextLines lines(text);
    GrowableArray<AlternateAtom> alternates;
    GrowableArray<SerialAtom> serials;
    GrowableArray<ConectPair> pairs;
    GrowableArray<char> titles[3]; // TITLE, COMPND, HEADER
    RecentNames recent;
    ReserveColumns(structure, text.size() / 55 + 1);
    structure.format = autoDock ? StructureFormat::Pdbqt : StructureFormat::Pdb;
    bool firstModelOver = false;
    bool inModel = false;
    std::string_view line;
    while (lines.Next(line)) {
        const std::uint64_t record = RecordTag(line);
        if (record == Tag("END   "))
            break;
        if (record == Tag("TITLE ") || record == Tag("COMPND") || record == Tag("HEADER")) {
            const bool header = record == Tag("HEADER");
            GrowableArray<char>& title = titles[record == Tag("TITLE ") ? 0 : header ? 2 : 1];
            if (!AppendTitle(title, line, 10, header ? 40 : 70))
                return Fail(problem, lines.Number(), "not enough memory");
            continue;
        }
        if (record == Tag("TER   ") && !firstModelOver) {
            recent.chainEnded = true;
            continue;
        }
        if (record == Tag("MODEL ")) {
            if (inModel || structure.atoms.Size() > 0)
                firstModelOver = true;
            inModel = true;
            continue;
        }
        if (record == Tag("ENDMDL")) {
            firstModelOver = true;
            continue;
        }
        if (record == Tag("CONECT")) {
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
        if ((record != Tag("ATOM  ") && record != Tag("HETATM")) || firstModelOver)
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
        const std::string_view residue = Trim(Columns(line, 17, 4));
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
        // A serial beyond the columns' reach ("*****") names no atom.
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
        if (!AddRecords(structure, recent, line, name, residue, serial, autoDock))
            return Fail(problem, lines.Number(), "not enough memory for more atoms");
    }
    for (GrowableArray<char>& title : titles) {
        if (!title.Empty()) {
            structure.title = std::move(title);
            break;
        }
    }
    if (!KeepFirstLocations(structure, alternates, serials, problem))
        return false;
    ShrinkColumns(structure);
    return AddConectBonds(structure, serials, pairs, problem);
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
