/*
 * Sorts a text into a structure format by tests that run from the surest evidence to the weakest,
 * the first that holds ending the search. DetectFormat first looks at the opening character and at
 * the first five lines, where some formats have fixed places. A second pass from the top gathers
 * flags from the records of the text, and the extension is used where those records clash or
 * settle nothing. The helpers judge one line, token or name each and keep no state.
 */
#include "import/FormatDetect.h"

#include "import/TextLines.h"
#include "model/MoleculeModel.h"

#include <cstddef>

namespace {

// Only bytes 33 to 127 belong to a token, so a character beyond ASCII splits a word instead of
// becoming part of it. The cast gives the byte's value whether char is signed or not.
bool IsSeparator(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 32 || byte >= 128;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the token is folded to upper case. The second argument must be in upper case already, or
// nothing matches it.
bool EqualsUpper(std::string_view token, std::string_view upper)
{
    if (token.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (Upper(token[i]) != upper[i])
            return false;
    }
    return true;
}

// The tokens of a line as the model file reader splits them: the first, the last and the count.
struct LineTokens {
    // Views into the line that was split, valid as long as its text. Both are empty when count is
    // 0.
    std::string_view first;
    std::string_view last;
    int count = 0;
};

LineTokens Tokenise(std::string_view line)
{
    LineTokens tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsSeparator(line[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        const std::string_view token = line.substr(start, i - start);
        if (tokens.count == 0)
            tokens.first = token;
        tokens.last = token;
        ++tokens.count;
    }
    return tokens;
}

bool IsColourName(std::string_view token)
{
    // The table ends with a row whose name is null, which is what stops the loop.
    for (const ColourName* row = ColourNames; row->name != nullptr; ++row) {
        if (EqualsUpper(token, row->name))
            return true;
    }
    return false;
}

bool IsOwnRecord(const LineTokens& tokens)
{
    // Seven words alone would not tell our ATOM from another format's, so the last must be a
    // colour as well.
    if (EqualsUpper(tokens.first, "ATOM"))
        return tokens.count == 7 && IsColourName(tokens.last);
    return EqualsUpper(tokens.first, "LINE") && tokens.count == 3;
}

bool IsPdbCoordinateRecord(std::string_view line)
{
    if (!StartsWith(line, "ATOM  ") && !StartsWith(line, "HETATM"))
        return false;
    double value = 0;
    // The length test stands first because substr throws when its start lies past the end. The
    // last field starts at index 46 and is 8 wide, which makes 54.
    return line.size() >= 54 && ParseCoordinateText(line.substr(30, 8), value)
        && ParseCoordinateText(line.substr(38, 8), value) && ParseCoordinateText(line.substr(46, 8), value);
}

// AutoDock's PDBQT: a partial charge in columns 71-76 and a type from column 78; a PDB record
// holds blanks or a segment id there and right-justifies its element in columns 77-78.
bool IsPdbqtRecord(std::string_view line)
{
    double charge = 0;
    const std::string_view field = Columns(line, 70, 6);
    // The point is required because a segment id made of digits would parse as a number too.
    // Column 78 cannot decide alone: a PDB line with a one-letter element also has a blank in
    // column 77 and a letter in 78.
    return line.size() >= 78 && field.find('.') != std::string_view::npos
        && ParseCoordinateText(field, charge) && line[76] == ' ' && line[77] != ' ';
}

bool IsXyzCountLine(std::string_view line)
{
    std::int64_t count = 0;
    return ParseInteger(line, count) && count >= 0;
}

bool IsUntaggedMolfile(std::string_view counts, std::string_view atom)
{
    std::int64_t atoms = 0;
    std::int64_t bonds = 0;
    double value = 0;
    // Cut by columns, not by blanks, because full fields touch: "120130" is 120 atoms and 130
    // bonds.
    return ParseInteger(Columns(counts, 0, 3), atoms) && ParseInteger(Columns(counts, 3, 3), bonds)
        && atoms > 0 && bonds >= 0 && ParseCoordinateText(Columns(atom, 0, 10), value)
        && ParseCoordinateText(Columns(atom, 10, 10), value)
        && ParseCoordinateText(Columns(atom, 20, 10), value) && !Trim(Columns(atom, 31, 3)).empty();
}

std::string_view Extension(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::size_t dot = name.rfind('.');
    // "run/x.pdb.gz" loses its directory, then ".gz", and gives ".pdb". "x.gz" becomes "x", which
    // has no dot left and gives an empty extension.
    if (dot != std::string_view::npos && EqualsUpper(name.substr(dot), ".GZ")) {
        name = name.substr(0, dot);
        dot = name.rfind('.');
    }
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Formats for Open Babel that its extension names, so that such a file is never taken for our
// own even when it is empty or its records begin with ATOM.
bool IsForeignExtension(std::string_view extension)
{
    // Written in upper case and with the dot, as EqualsUpper and Extension need them.
    static constexpr std::string_view Foreign[] = { ".MOL2", ".ML2", ".SY2", ".CIF", ".MCIF", ".MMCIF",
        ".GRO", ".HIN", ".PQR", ".G96", ".CAR", ".MOPOUT", ".GJF", ".CUB", ".CUBE", ".MMOD", ".MAE" };
    for (const std::string_view foreign : Foreign) {
        if (EqualsUpper(extension, foreign))
            return true;
    }
    return false;
}

} // namespace

StructureFormat DetectFormat(std::string_view text, std::string_view fileName)
{
    const std::string_view extension = Extension(fileName);
    const bool pdbName = EqualsUpper(extension, ".PDB") || EqualsUpper(extension, ".ENT");
    const bool pdbqtName = EqualsUpper(extension, ".PDBQT");

    // A byte-order mark says nothing of the format.
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // A text of blanks alone finds no character here and goes on to the tests below.
    const std::size_t firstCharacter = text.find_first_not_of(" \t\r\n\f\v");
    if (firstCharacter != std::string_view::npos && text[firstCharacter] == '<')
        return StructureFormat::Cml;

    TextLines lines(text);
    std::string_view line;
    std::string_view first;
    std::string_view counts;
    std::string_view firstAtom;
    for (int i = 1; i <= 5 && lines.Next(line); ++i) {
        if (i == 1)
            first = line;
        if (i == 4
            && (line.find("V2000") != std::string_view::npos || line.find("V3000") != std::string_view::npos))
            return StructureFormat::Mdl;
        if (i == 4)
            counts = line;
        if (i == 5)
            firstAtom = line;
    }
    if (IsXyzCountLine(first))
        return StructureFormat::Xyz;
    // Old writers leave the version out: a counts line and an atom line in their columns.
    if (IsUntaggedMolfile(counts, firstAtom))
        return StructureFormat::Mdl;

    bool own = false;
    bool pdb = false;
    bool pdbqt = false;
    bool ownKeyword = false;
    bool longAtom = false;
    bool onlyComments = true;
    bool mmcif = false;
    bool dataBlock = false;
    bool atomSite = false;
    TextLines all(text);
    // A data block together with an _atom_site tag settles the format, so the rest of a large
    // mmCIF file is not read.
    while (all.Next(line) && !(own && pdb && dataBlock) && !(dataBlock && atomSite)) {
        const LineTokens tokens = Tokenise(line);
        own = own || IsOwnRecord(tokens);
        // The first coordinate record alone decides between PDB and PDBQT; later ones are not
        // looked at.
        if (!pdb && IsPdbCoordinateRecord(line)) {
            pdb = true;
            pdbqt = IsPdbqtRecord(line);
        }
        const bool atom = EqualsUpper(tokens.first, "ATOM");
        ownKeyword = ownKeyword || atom || EqualsUpper(tokens.first, "LINE");
        // Our ATOM has seven words; HIN, free-format PQR and others have more.
        longAtom = longAtom || (atom && tokens.count > 7);
        // The count is tested first because front() must not be called on an empty token.
        onlyComments = onlyComments && (tokens.count == 0 || tokens.first.front() == ';');
        // Only lines beginning with 'd', '_' or 'l' can be mmCIF's (most lines of a large file are not).
        const char lead = line.empty() ? ' ' : line.front();
        if (lead == 'd' || lead == '_' || lead == 'l') {
            const bool data = StartsWith(line, "data_");
            dataBlock = dataBlock || data;
            atomSite = atomSite || StartsWith(line, "_atom_site.");
            mmcif = mmcif || data || StartsWith(line, "loop_");
        }
    }
    // mmCIF's atom_site rows begin with ATOM and HETATM too.
    if (dataBlock && atomSite)
        return StructureFormat::Mmcif;
    // With records of both kinds the name decides. The name .pdbqt also makes PDB records PDBQT
    // when the first of them shows no charge.
    if (pdb && (!own || pdbName || pdbqtName))
        return pdbqt || pdbqtName ? StructureFormat::Pdbqt : StructureFormat::Pdb;
    if (own)
        return StructureFormat::OwnModel;

    // No record has decided by now, so a misleading extension cannot overrule one.
    if (EqualsUpper(extension, ".XYZ"))
        return StructureFormat::Xyz;
    if (pdbName)
        return StructureFormat::Pdb;
    if (pdbqtName)
        return StructureFormat::Pdbqt;
    if (EqualsUpper(extension, ".SDF") || EqualsUpper(extension, ".SD") || EqualsUpper(extension, ".MDL"))
        return StructureFormat::Mdl;
    if (EqualsUpper(extension, ".CML"))
        return StructureFormat::Cml;
    // A molfile with its version tag has returned long before this, although it is often named
    // .mol too.
    if (EqualsUpper(extension, ".MOL"))
        return StructureFormat::OwnModel;
    if (IsForeignExtension(extension))
        return StructureFormat::Other;
    // onlyComments is still true for an empty text, which therefore counts as our own unless its
    // extension has returned above.
    if (onlyComments || (ownKeyword && !longAtom && !mmcif))
        return StructureFormat::OwnModel;
    return StructureFormat::Other;
}
