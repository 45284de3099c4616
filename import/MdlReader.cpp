// MDL molfiles, V2000 and V3000, and the first record of an SD file.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::int64_t MaxV2000Count = 999; // three columns

bool ReadAtomLineV2000(std::string_view line, double (&xyz)[3], std::string_view& symbol)
{
    // The fixed columns: x 1-10, y 11-20, z 21-30, symbol 32-34. Some writers separate the
    // fields by blanks only; their lines are read word by word.
    if (ParseCoordinateText(Columns(line, 0, 10), xyz[0])
        && ParseCoordinateText(Columns(line, 10, 10), xyz[1])
        && ParseCoordinateText(Columns(line, 20, 10), xyz[2])) {
        // Offset 31 counted from 0 is column 32. A blank symbol field sends the line to the
        // word-by-word reading below, which overwrites the coordinates parsed here.
        symbol = Trim(Columns(line, 31, 3));
        if (!symbol.empty())
            return true;
    }
    std::size_t position = 0;
    for (double& value : xyz) {
        if (!ParseCoordinateText(NextWord(line, position), value))
            return false;
    }
    symbol = NextWord(line, position);
    return !symbol.empty();
}

// The fixed columns are tried first because two three-digit numbers leave no blank between them:
// "100101" is atoms 100 and 101, which a reading by words would take as one number.
bool ReadBondLineV2000(std::string_view line, std::int64_t& a, std::int64_t& b)
{
    if (ParseInteger(Columns(line, 0, 3), a) && ParseInteger(Columns(line, 3, 3), b))
        return true;
    std::size_t position = 0;
    return ParseInteger(NextWord(line, position), a) && ParseInteger(NextWord(line, position), b);
}

// The V2000 atom block's charge field: 1 +3, 2 +2, 3 +1, 5 -1, 6 -2, 7 -3 (4 is a radical).
std::int8_t ChargeCode(std::string_view field)
{
    std::int64_t code = 0;
    if (!ParseInteger(field, code) || code < 1 || code > 7 || code == 4)
        return 0;
    // The subtraction gives the table above: code 1 becomes 3, code 3 becomes 1, code 5 becomes -1
    // and code 7 becomes -3. Code 0 has already returned as uncharged.
    return static_cast<std::int8_t>(4 - code);
}

// A bond type of 1, 2, 3 or 4 (aromatic) is its order; query types give none.
std::uint8_t BondType(std::string_view field)
{
    std::int64_t type = 0;
    return ParseInteger(field, type) && type >= 1 && type <= 4 ? static_cast<std::uint8_t>(type) : 0;
}

// The properties block up to M  END: M  CHG lines replace every charge of the atom block.
// Entries that name no atom kept are passed over; the block is not otherwise checked.
bool ReadChargeLines(TextLines& lines, const GrowableArray<std::int32_t>& indexOf, Structure& structure)
{
    std::string_view line;
    bool replaced = false;
    // The end of the text also ends the block, so a file without M  END is accepted. The $$$$ line
    // closes an SD record; stopping there keeps the next record's charges out of this structure.
    while (lines.Next(line) && !StartsWith(line, "M  END") && !StartsWith(line, "$$$$")) {
        if (!StartsWith(line, "M  CHG"))
            continue;
        // The first M  CHG line clears what the atom block gave, and the flag keeps later M  CHG
        // lines from clearing what earlier ones set. The clearing happens before the entries are
        // parsed, so it holds even for a line whose count cannot be read.
        if (!replaced) {
            for (std::int8_t& charge : structure.formalCharge)
                charge = 0;
            replaced = true;
        }
        std::size_t position = 6;
        std::int64_t entries = 0;
        if (!ParseInteger(NextWord(line, position), entries))
            continue;
        // At most eight pairs are taken from a line, whatever count it gives. "M  CHG  2   1   1
        // 3  -1" sets the file's atom 1 to +1 and its atom 3 to -1.
        for (std::int64_t k = 0; k < entries && k < 8; ++k) {
            std::int64_t atom = 0;
            std::int64_t charge = 0;
            if (!ParseInteger(NextWord(line, position), atom)
                || !ParseInteger(NextWord(line, position), charge))
                break;
            if (atom < 1 || static_cast<std::size_t>(atom) > indexOf.Size())
                continue;
            // The file's numbers start at 1 and include the atoms left out, so they must go
            // through indexOf; -1 marks an atom that has no charge entry to set.
            const std::int32_t index = indexOf[static_cast<std::size_t>(atom - 1)];
            if (index >= 0)
                structure.formalCharge[static_cast<std::size_t>(index)]
                    = static_cast<std::int8_t>(std::clamp<std::int64_t>(charge, -127, 127));
        }
    }
    return true;
}

// Reads the atom block, the bond block and the charge lines in file order; the caller has already
// taken the counts line. The counts alone decide where one block ends and the next begins, so a
// wrong count makes a line of one block be read as the other's.
bool ReadV2000(TextLines& lines, std::string_view countsLine, Structure& structure, ReadProblem& problem)
{
    std::int64_t atoms = 0;
    std::int64_t bonds = 0;
    if (!ParseInteger(Columns(countsLine, 0, 3), atoms) || !ParseInteger(Columns(countsLine, 3, 3), bonds)
        || atoms < 0 || bonds < 0 || atoms > MaxV2000Count || bonds > MaxV2000Count)
        return Fail(problem, lines.Number(), "the counts line must give the atoms and bonds in columns 1-6");
    std::string_view line;
    // The structure's index of each of the file's atoms, -1 for one left out.
    GrowableArray<std::int32_t> indexOf;
    if (!indexOf.Resize(static_cast<std::size_t>(atoms)))
        return Fail(problem, lines.Number(), "not enough memory");
    for (std::int64_t i = 0; i < atoms; ++i) {
        if (!lines.Next(line))
            return Fail(problem, lines.Number() + 1, "the file ends after %lld of %lld atoms",
                static_cast<long long>(i), static_cast<long long>(atoms));
        double xyz[3] = {};
        std::string_view symbol;
        if (!ReadAtomLineV2000(line, xyz, symbol))
            return Fail(problem, lines.Number(), "an atom line needs x, y, z (columns 1-30) and a symbol");
        // An atom left out still uses up its number in the file. For atoms C, Du, O indexOf
        // becomes 0, -1, 1: bond 1-3 then joins structure atoms 0 and 1, and bond 1-2 is dropped.
        indexOf[static_cast<std::size_t>(i)] = -1;
        if (IsNoElement(symbol)) {
            ++structure.leftOutAtoms;
            continue;
        }
        // The present size is the index the atom will have, so this must be read before AddAtom.
        indexOf[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(structure.atoms.Size());
        const int element = FindElement(symbol, true);
        if (element == 0)
            return Fail(problem, lines.Number(), "\"%s\" names no element", Shown(symbol).text);
        if (!AddAtom(structure, xyz[0], xyz[1], xyz[2], element, lines.Number(), problem))
            return false;
        // The serial is the atom's number in the file, so it has gaps where atoms were left out.
        // serial and formalCharge take one entry for each atom added and stay parallel to
        // structure.atoms.
        if (!structure.serial.Push(static_cast<std::int32_t>(i + 1))
            || !structure.formalCharge.Push(ChargeCode(Columns(line, 36, 3))))
            return Fail(problem, lines.Number(), "not enough memory for more atoms");
    }
    for (std::int64_t j = 0; j < bonds; ++j) {
        if (!lines.Next(line))
            return Fail(problem, lines.Number() + 1, "the file ends after %lld of %lld bonds",
                static_cast<long long>(j), static_cast<long long>(bonds));
        std::int64_t a = 0;
        std::int64_t b = 0;
        if (!ReadBondLineV2000(line, a, b))
            return Fail(problem, lines.Number(), "a bond line needs two atom numbers in columns 1-6");
        // This check must come before the two lookups, which index the table with a - 1 and b - 1
        // unchecked.
        if (a < 1 || a > atoms || b < 1 || b > atoms || a == b)
            return Fail(problem, lines.Number(), "bond %lld-%lld: the atoms are numbered 1 to %lld",
                static_cast<long long>(a), static_cast<long long>(b), static_cast<long long>(atoms));
        const std::int32_t first = indexOf[static_cast<std::size_t>(a - 1)];
        const std::int32_t second = indexOf[static_cast<std::size_t>(b - 1)];
        if (first >= 0 && second >= 0) {
            if (!AddBond(structure, first, second, lines.Number(), problem))
                return false;
            // Relies on AddBond having put the new bond last. Bond types other than 1 to 4 leave
            // the order 0.
            structure.bonds[structure.bonds.Size() - 1].order = BondType(Columns(line, 6, 3));
        }
    }
    return ReadChargeLines(lines, indexOf, structure);
}

// One logical V3000 line: "M  V30 " and its text, continued on the next line after a trailing '-'.
bool NextV3000Line(TextLines& lines, std::string_view& content, std::int64_t& number, ReadProblem& problem,
    GrowableArray<char>& joined)
{
    std::string_view line;
    if (!lines.Next(line))
        return Fail(problem, lines.Number() + 1, "the file ends inside the V3000 connection table");
    // The number of the first physical line is kept, so a message about a continued entry points
    // to where the entry begins.
    number = lines.Number();
    if (StartsWith(line, "M  END"))
        return Fail(problem, number, "M  END inside the V3000 connection table");
    if (!StartsWith(line, "M  V30 "))
        return Fail(problem, number, "a V3000 line must begin with \"M  V30 \"");
    content = Trim(line.substr(7));
    // An entry on one line is returned as a view of the file's text, a continued one as a view of
    // joined. The caller must be done with content before it calls again, since the next continued
    // entry overwrites joined.
    if (content.empty() || content.back() != '-')
        return true;
    joined.Clear();
    while (!content.empty() && content.back() == '-') {
        content.remove_suffix(1);
        for (const char c : content) {
            if (!joined.Push(c))
                return Fail(problem, number, "not enough memory");
        }
        if (!lines.Next(line) || !StartsWith(line, "M  V30 "))
            return Fail(problem, lines.Number(), "a continued V3000 line must go on with \"M  V30 \"");
        // The continuation is not trimmed, so blanks at its start still separate words. "1 C 0 0
        // -" followed by "0 0" gives "1 C 0 0 0 0".
        content = line.substr(7);
    }
    for (const char c : content) {
        if (!joined.Push(c))
            return Fail(problem, number, "not enough memory");
    }
    content = Trim(std::string_view(joined.Data(), joined.Size()));
    return true;
}

// Pairs an atom's number in the file with its index in the structure, -1 for one left out. V3000
// numbers may have gaps and come in any order, so bonds find their atoms by searching a sorted
// table of these pairs instead of by position.
struct AtomId {
    std::int64_t id;
    std::int32_t index;
};

// Walks the logical lines with a small state machine: outside a block it looks for COUNTS and the
// two BEGIN lines, inside one each line is an entry until the matching END. Atoms must come before
// bonds, since a bond's ends are looked up in ids. Reading stops at END CTAB.
bool ReadV3000(TextLines& lines, Structure& structure, ReadProblem& problem)
{
    GrowableArray<char> joined;
    GrowableArray<AtomId> ids;
    std::string_view content;
    std::int64_t number = 0;
    // -1 means that no COUNTS line was met, and the comparisons at the end of the blocks are then
    // skipped.
    std::int64_t countedAtoms = -1;
    std::int64_t countedBonds = -1;
    std::int64_t bondEntries = 0;
    std::int64_t atomBlockLine = 0;
    enum class Block { None, Atoms, Bonds } block = Block::None;
    for (;;) {
        if (!NextV3000Line(lines, content, number, problem, joined))
            return false;
        if (content == "END CTAB")
            break;
        if (block == Block::None) {
            if (StartsWith(content, "COUNTS ")) {
                std::size_t position = 6;
                if (!ParseInteger(NextWord(content, position), countedAtoms)
                    || !ParseInteger(NextWord(content, position), countedBonds) || countedAtoms < 0
                    || countedBonds < 0)
                    return Fail(problem, number, "COUNTS needs the numbers of atoms and bonds");
                if (countedAtoms > MaxStructureAtoms)
                    return Fail(problem, number, "%lld atoms: the most a structure may hold is %d",
                        static_cast<long long>(countedAtoms), MaxStructureAtoms);
            } else if (content == "BEGIN ATOM") {
                block = Block::Atoms;
                atomBlockLine = number;
            } else if (content == "BEGIN BOND") {
                block = Block::Bonds;
                // Sorting serves the binary search for bond ends and brings equal numbers next to
                // each other for the duplicate check. The message gives the start of the atom
                // block, because ids does not keep the line of each entry.
                std::sort(
                    ids.begin(), ids.end(), [](const AtomId& a, const AtomId& b) { return a.id < b.id; });
                for (std::size_t i = 1; i < ids.Size(); ++i) {
                    if (ids[i].id == ids[i - 1].id)
                        return Fail(problem, atomBlockLine, "atom number %lld is used twice",
                            static_cast<long long>(ids[i].id));
                }
            }
            // Other lines outside the two blocks, such as BEGIN CTAB, are passed over without an
            // error.
            continue;
        }
        if (block == Block::Atoms && content == "END ATOM") {
            // ids also holds the atoms left out, so the comparison is with the number of entries
            // in the file and not with the number of atoms kept.
            if (countedAtoms >= 0 && static_cast<std::int64_t>(ids.Size()) != countedAtoms)
                return Fail(problem, number, "COUNTS gives %lld atoms, the atom block holds %zu",
                    static_cast<long long>(countedAtoms), ids.Size());
            block = Block::None;
            continue;
        }
        if (block == Block::Bonds && content == "END BOND") {
            if (countedBonds >= 0 && bondEntries != countedBonds)
                return Fail(problem, number, "COUNTS gives %lld bonds, the bond block holds %lld",
                    static_cast<long long>(countedBonds), static_cast<long long>(bondEntries));
            block = Block::None;
            continue;
        }
        std::size_t position = 0;
        std::int64_t index = 0;
        if (!ParseInteger(NextWord(content, position), index))
            return Fail(problem, number, "an entry must begin with its number");
        if (block == Block::Atoms) {
            const std::string_view type = NextWord(content, position);
            double xyz[3] = {};
            for (double& value : xyz) {
                if (!ParseCoordinateText(NextWord(content, position), value))
                    return Fail(problem, number, "an atom needs its type and x, y, z");
            }
            const bool none = IsNoElement(type);
            const int element = none ? 0 : FindElement(type, true);
            if (element == 0 && !none)
                return Fail(problem, number, "\"%s\" names no element", Shown(type).text);
            // Atoms left out are entered too, with -1, so that a bond to one is dropped quietly
            // while a bond to an unknown number is an error. The index is taken before AddAtom
            // changes the size.
            if (!ids.Push({ index, none ? -1 : static_cast<std::int32_t>(structure.atoms.Size()) }))
                return Fail(problem, number, "not enough memory");
            if (none) {
                ++structure.leftOutAtoms;
                continue;
            }
            if (!AddAtom(structure, xyz[0], xyz[1], xyz[2], element, number, problem))
                return false;
            // The rest of the entry: aamap, then KEY=value properties (CHG=-1).
            std::int64_t charge = 0;
            // Words are passed over until a CHG= that can be read. In "1 N 0 0 0 0 CHG=1" the word
            // after the coordinates is the aamap 0, and the next gives charge 1.
            for (std::string_view word = NextWord(content, position); !word.empty();
                 word = NextWord(content, position)) {
                if (StartsWith(word, "CHG=") && ParseInteger(word.substr(4), charge))
                    break;
            }
            // Numbers are held in 64 bits while reading; the serial and the charge are clamped so
            // that narrowing cannot wrap. Bonds are matched by the full number in ids.
            if (!structure.serial.Push(
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(index, INT32_MIN, INT32_MAX)))
                || !structure.formalCharge.Push(
                    static_cast<std::int8_t>(std::clamp<std::int64_t>(charge, -127, 127))))
                return Fail(problem, number, "not enough memory for more atoms");
        } else {
            std::int64_t type = 0;
            std::int64_t ends[2] = {};
            if (!ParseInteger(NextWord(content, position), type)
                || !ParseInteger(NextWord(content, position), ends[0])
                || !ParseInteger(NextWord(content, position), ends[1]))
                return Fail(problem, number, "a bond needs its type and two atom numbers");
            // Counted before bonds to left-out atoms are dropped, so that the total can be
            // compared with COUNTS.
            ++bondEntries;
            std::int32_t atoms[2] = {};
            for (int k = 0; k < 2; ++k) {
                // lower_bound gives the first number not below the one sought, which may be a
                // larger one or the end, hence the test for equality that follows.
                const AtomId* found = std::lower_bound(ids.begin(), ids.end(), ends[k],
                    [](const AtomId& a, std::int64_t id) { return a.id < id; });
                if (found == ids.end() || found->id != ends[k])
                    return Fail(problem, number, "bond to atom %lld, which the atom block does not hold",
                        static_cast<long long>(ends[k]));
                atoms[k] = found->index;
            }
            if (ends[0] == ends[1])
                return Fail(
                    problem, number, "a bond joins atom %lld to itself", static_cast<long long>(ends[0]));
            if (atoms[0] < 0 || atoms[1] < 0)
                continue; // to an atom left out
            if (!AddBond(structure, atoms[0], atoms[1], number, problem))
                return false;
            structure.bonds[structure.bonds.Size() - 1].order
                = type >= 1 && type <= 4 ? static_cast<std::uint8_t>(type) : 0;
        }
    }
    // END CTAB is recognized in every state, so a block that was not closed is noticed here and
    // not read as an entry.
    if (block != Block::None)
        return Fail(problem, number, "END CTAB before the end of the %s block",
            block == Block::Atoms ? "atom" : "bond");
    return true;
}

} // namespace

// The first header line becomes the title, the other two are skipped, and the fourth line decides
// between the two versions. Reading stops within the first record, so further records of an SD
// file are not looked at.
bool ReadMdl(std::string_view text, Structure& structure, ReadProblem& problem)
{
    TextLines lines(text);
    std::string_view line;
    structure.format = StructureFormat::Mdl;
    for (int header = 0; header < 3; ++header) {
        if (!lines.Next(line))
            return Fail(problem, lines.Number() + 1, "a molfile begins with three header lines");
        if (header == 0 && !SetTitle(structure, line))
            return Fail(problem, 1, "not enough memory");
    }
    if (!lines.Next(line))
        return Fail(problem, 4, "the counts line is missing");
    // Set whichever version follows, and also for a table that lists no bonds.
    structure.hasBondTable = true;
    if (line.find("V3000") != std::string_view::npos)
        return ReadV3000(lines, structure, problem);
    // The counts line is handed on because it has already been taken from lines; V3000 needs none
    // of it, having its own COUNTS.
    return ReadV2000(lines, line, structure, problem);
}
