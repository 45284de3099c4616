// The structure readers: element rules, recognition by content, each format's odd corners, and
// broken files with their messages.
#include "ImportTestSupport.h"

#include "import/BallModel.h"
#include "import/Elements.h"
#include "import/FormatDetect.h"
#include "import/Gzip.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// FindElement gives the atomic number, or 0 for no match, and its flag says whether case is
// ignored. The rows go from symbol to number and back to symbol, then look up both radii and the
// colour by that number, so a table shifted by one entry fails at several rows.
TEST(Elements, TablesFollowTheirSources)
{
    struct Row {
        const char* symbol;
        float vanDerWaals;
        double covalent;
        std::int16_t colour;
    } rows[] = {
        { "H", 1.20f, 0.31, 7 }, // Bondi; Mantina's 1.10 is not taken
        { "C", 1.70f, 0.76, 7 }, // WHITE: black would vanish
        { "N", 1.55f, 0.71, 4 }, { "O", 1.52f, 0.66, 1 }, { "S", 1.80f, 1.05, 3 }, { "P", 1.80f, 1.07, 5 },
        { "F", 1.47f, 0.57, 2 }, { "Cl", 1.75f, 1.02, 2 }, { "Br", 1.85f, 1.20, 2 }, { "I", 1.98f, 1.39, 2 },
        { "B", 1.92f, 0.84, 6 }, // Mantina: Bondi has no boron
        { "Ca", 2.31f, 1.76, 6 }, // Mantina
        { "Bi", 2.07f, 1.48, 6 }, // Mantina
        { "Fe", 2.00f, 1.32, 6 }, // neither: 2.00
        { "Gd", 2.00f, 1.96, 6 }, { "U", 1.86f, 1.96, 6 }, // Bondi
        { "Og", 2.00f, 1.50, 6 }, // no covalent radius: 1.50
    };
    for (const Row& row : rows) {
        // The exact-case form is used, so each symbol here must be spelt as the table spells it.
        // The assertion after it stops the test on 0, because 0 means no element and must not go
        // on into the lookups by number.
        const int z = FindElement(row.symbol, false);
        ASSERT_NE(z, 0) << row.symbol;
        EXPECT_EQ(ElementSymbol(z), row.symbol);
        // The radii are compared without a tolerance. Both sides come from the same short
        // decimals, so a value stored rounded or worked out from another source shows up here
        // instead of passing as close enough.
        EXPECT_EQ(VanDerWaalsRadius(z), row.vanDerWaals) << row.symbol;
        EXPECT_EQ(CovalentRadius(z), row.covalent) << row.symbol;
        EXPECT_EQ(ElementColour(z), row.colour) << row.symbol;
    }
    EXPECT_EQ(FindElement("D", false), 1) << "deuterium counts as hydrogen";
    EXPECT_EQ(FindElement("T", false), 1) << "tritium too";
    // The flag decides this one: "CL" is unknown when case counts and is chlorine, 17, when it
    // does not. Ignoring case must not invent matches either, so "Xx" still gives 0.
    EXPECT_EQ(FindElement("CL", false), 0);
    EXPECT_EQ(FindElement("CL", true), 17);
    EXPECT_EQ(FindElement("Xx", true), 0);
    // ElementCount is itself a valid atomic number, the last one, 118. Loops over the elements
    // therefore run from 1 to ElementCount inclusive.
    EXPECT_EQ(ElementSymbol(ElementCount), "Og");
}

// A label is either an atomic number or a run of letters with anything after it ignored. Numbers
// count from 1 to 118 only, so "119" and "0" both give 0, the same answer as an unknown letter or
// an empty label.
TEST(Elements, XyzLabels)
{
    const struct {
        const char* label;
        int element;
    } rows[] = {
        { "C", 6 },
        { "C01", 6 },
        { "F1", 9 },
        { "Cl", 17 },
        { "CL", 17 },
        { "cl", 17 },
        { "Cl7", 17 },
        { "Clx", 17 }, // a longer run: its first two when the second is lower case
        { "CLX", 6 }, // ... else the first letter
        { "CA", 20 }, // two letters that name an element, in either case
        { "HA12", 1 }, // "Ha" names none: the first letter
        { "D", 1 },
        { "t", 1 },
        { "6", 6 },
        { "92", 92 },
        { "118", 118 },
        { "119", 0 },
        { "0", 0 },
        { "Q", 0 },
        { "X1", 0 },
        { "", 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ElementFromLabel(row.label), row.element) << '"' << row.label << '"';
}

// The names are columns 13 to 16 of a record with their blanks kept. The leading blank is all that
// separates " CA ", a carbon, from "CA  ", calcium, so a caller that trims the name first would
// lose the difference. " CA" without its last blank must still work, as a short line may end
// there.
TEST(Elements, PdbAtomNames)
{
    const struct {
        const char* name;
        int element;
    } rows[] = {
        { " CA ", 6 }, // blank in column 13: the one letter in column 14
        { "CA  ", 20 }, // two letters that name an element: calcium
        { "FE  ", 26 },
        { " N  ", 7 },
        { "1HB ", 1 }, // a digit in column 13
        { "HG1 ", 1 }, // two letters starting with H are hydrogen, not mercury
        { "CL1 ", 17 },
        { "C1' ", 6 },
        { "OXT ", 8 },
        { " D  ", 1 },
        { " CA", 6 },
        { "QQ  ", 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ElementFromPdbName(row.name), row.element) << '"' << row.name << '"';
}

TEST(Numbers, PlainDecimalsGiveTheVeryDoubleOfTheGeneralConversion)
{
    // A fixed seed makes the same 200,000 numbers on every run, so a failure can be repeated. The
    // lowest 11 bits are dropped because the low bits of such a generator repeat after short
    // periods, and the remainders taken below would show it.
    std::uint64_t seed = 99;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    char text[64];
    for (int i = 0; i < 200'000; ++i) {
        const int decimals = static_cast<int>(next() % 10);
        // The remainder is made signed before the subtraction, or results below zero would wrap to
        // huge unsigned values. It runs from 0 to 1,999,999,999,999, so the value runs from
        // -1,000,000 to 999,999.999999: a remainder of 500 gives -999,999.9995.
        const double value
            = static_cast<double>(static_cast<std::int64_t>(next() % 2'000'000'000'000) - 1'000'000'000'000)
            / 1e6;
        // The number is printed with 0 to 9 decimals, so texts without a point, with fewer digits
        // than the value has and with padding zeros all occur. Both parsers then read this same
        // text; the value it was made from is not compared.
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        double fast = 0;
        double general = 0;
        ASSERT_TRUE(ParseCoordinateText(text, fast)) << text;
        const std::string_view view(text);
        ASSERT_EQ(std::from_chars(view.data(), view.data() + view.size(), general).ec, std::errc()) << text;
        // The bytes are compared rather than the values, since == would accept 0.0 for -0.0. One
        // differing last bit is enough to fail, so a quick path that rounds twice does not pass.
        ASSERT_EQ(std::memcmp(&fast, &general, sizeof fast), 0) << text;
    }
    // It starts at 1, so the sign bit found afterwards must have been written by the parser.
    double value = 1;
    EXPECT_TRUE(ParseCoordinateText("-0.000", value));
    EXPECT_TRUE(std::signbit(value)) << "negative zero stays negative";
    // In turn: a point without digits, a sign without digits, a second point, a sign inside the
    // number, a size just over one million, and no text at all. All must be refused as a whole,
    // not read up to the odd character.
    for (const char* bad : { ".", "-", "1.2.3", "1-2", "1000000.5", "" })
        EXPECT_FALSE(ParseCoordinateText(bad, value)) << bad;
}

// The text decides and the file name only settles what the text leaves open. Text holding both the
// program's own records and PDB records goes to Pdb when named .pdb and to OwnModel when named
// .MOL. An empty text follows its name, and without a telling name it counts as OwnModel.
TEST(Formats, RecognisedByContentNotByName)
{
    const struct {
        const char* name;
        std::string text;
        const char* file;
        StructureFormat format;
    } rows[] = {
        { "mdl named .MOL", EthanolV2000(), "x.MOL", StructureFormat::Mdl },
        { "v3000", EthanolV3000(), "x", StructureFormat::Mdl },
        { "mdl without its version", EthanolV2000().replace(EthanolV2000().find(" V2000"), 6, ""), "x.MOL",
            StructureFormat::Mdl },
        { "pdb named .dat", EthanolPdb(true), "x.dat", StructureFormat::Pdb },
        { "xyz named .pdb", EthanolXyz(), "x.pdb", StructureFormat::Xyz },
        { "cml", EthanolCmlElements(), "x.txt", StructureFormat::Cml },
        { "cml with byte-order mark", "\xEF\xBB\xBF" + EthanolCmlArrays(), "x", StructureFormat::Cml },
        { "own model named .pdb", EthanolOwnModel(), "x.pdb", StructureFormat::OwnModel },
        { "own and pdb records, named .pdb", EthanolOwnModel() + EthanolPdb(false), "x.pdb",
            StructureFormat::Pdb },
        { "own and pdb records, named .MOL", EthanolOwnModel() + EthanolPdb(false), "x.MOL",
            StructureFormat::OwnModel },
        { "broken own model", "ATOM 1 0 0\n", "x", StructureFormat::OwnModel },
        { "only comments", "; nothing\n\n", "x", StructureFormat::OwnModel },
        { "empty", "", "x", StructureFormat::OwnModel },
        { "empty named .pdb", "", "x.pdb", StructureFormat::Pdb },
        { "empty named .xyz.gz", "", "x.xyz.gz", StructureFormat::Xyz },
        { "anything named .MOL", "hello\n", "x.MOL", StructureFormat::OwnModel },
        { "mol2", "@<TRIPOS>MOLECULE\nx\n@<TRIPOS>ATOM\n", "x.mol2", StructureFormat::Other },
        { "mmcif",
            "data_1ABC\nloop_\n_atom_site.id\nATOM 1 N N . MET A 1 1 ? 27.340 24.430 2.614 1.00 9.67 ? 1 MET "
            "A N 1\n",
            "x.cif", StructureFormat::Mmcif },
    };
    // The name is passed as the user would see it, so an ending of .gz has to be looked through:
    // "x.xyz.gz" counts as .xyz.
    for (const auto& row : rows)
        EXPECT_EQ(DetectFormat(row.text, row.file), row.format) << row.name;
}

// Several formats begin their lines with ATOM, so the first word alone cannot decide. The mmCIF
// row is named .pdb and must still be Mmcif, and the two records differing only after the
// temperature factor must part into Pdbqt, with a charge and a type, and Pdb, with an element.
TEST(Formats, OthersAreNotTakenForOursOrForPdb)
{
    const struct {
        const char* name;
        std::string text;
        const char* file;
        StructureFormat format;
    } rows[] = {
        { "mmcif with columns like PDB's",
            "data_1ABC\nloop_\n_atom_site.group_PDB\n_atom_site.id\n"
            "ATOM   1    N N   . MET A 1 1   ? 27.340  24.430  2.614   1.00 9.67  ? 1   MET A N   1\n",
            "x.pdb", StructureFormat::Mmcif },
        { "pdbqt by its columns",
            "ATOM      1  C1  LIG A   1       0.000   0.000   0.000  1.00  0.00     0.012 A \n", "x",
            StructureFormat::Pdbqt },
        { "pdb with element columns",
            "ATOM      1  C1  LIG A   1       0.000   0.000   0.000  1.00  0.00           C\n", "x",
            StructureFormat::Pdb },
        { "pdbqt by name", "REMARK nothing\n", "x.pdbqt", StructureFormat::Pdbqt },
        { "hin", "forcefield mm+\nmol 1\natom 1 - C CT - 0 -0.1 0.0 0.0 0.0 1 2 s\nendmol 1\n", "x",
            StructureFormat::Other },
        { "free-format pqr", "ATOM 1 N MET 1 -0.123 1.2 3.4 -0.3 1.85\n", "x", StructureFormat::Other },
        { "free-format pqr named .pqr", "ATOM 1 N 0 0 0 1.85\n", "x.pqr", StructureFormat::Other },
        { "empty mol2", "", "x.mol2", StructureFormat::Other },
        { "xyz after a byte-order mark", "\xEF\xBB\xBF" + EthanolXyz(), "x", StructureFormat::Xyz },
        { "xyz with CR line ends", "1\rwater\rO 0 0 0\r", "x", StructureFormat::Xyz },
    };
    for (const auto& row : rows)
        EXPECT_EQ(DetectFormat(row.text, row.file), row.format) << row.name;
}

// Reads text with the reader of its format into a structure.
struct Parsed {
    Structure structure;
    ReadProblem problem;
    // Kept next to the structure so that a test can assert on it and print problem.text when the
    // reader refused the text.
    bool ok = false;
};

// Calls one reader directly, without recognising the format and without making a model, so a test
// sees atoms and bonds as that reader left them. Tests that need the whole import use
// ImportedModel instead.
void Parse(Parsed& parsed, std::string_view text, StructureFormat format)
{
    switch (format) {
    case StructureFormat::Xyz:
        parsed.ok = ReadXyz(text, parsed.structure, parsed.problem);
        break;
    case StructureFormat::Mdl:
        parsed.ok = ReadMdl(text, parsed.structure, parsed.problem);
        break;
    case StructureFormat::Pdb:
        parsed.ok = ReadPdb(text, parsed.structure, parsed.problem);
        break;
    // Every format without a case of its own lands in the CML reader. A test for another format
    // needs a case here first or must call its reader itself, as WhereTheElementComesFrom does
    // with ReadPdbqt.
    default:
        parsed.ok = ReadCml(text, parsed.structure, parsed.problem);
        break;
    }
}

// A PDB record: the fixed columns up to 54, then `rest` (occupancy onwards).
std::string PdbAtom(const char* record, int serial, const char* name, char altLoc, int residue, double x,
    double y, double z, const char* rest = "", const char* residueName = "HOH")
{
    // The fixed part takes 54 characters, so there is room for 73 more before the closing zero,
    // counting the line end. A longer rest would be cut by snprintf together with its line end,
    // and the next record would then run on in the same line.
    char line[128];
    // The name fills columns 13 to 16 from the left, so the caller chooses its column: "CA" starts
    // in 13 and " CA" in 14. The location letter falls in 17, the residue name in 18 to 20, the
    // residue number in 23 to 26 and the coordinates in 31 to 54.
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s A%4d    %8.3f%8.3f%8.3f%s\n", record, serial, name,
        altLoc, residueName, residue, x, y, z, rest);
    return line;
}

TEST(Pdb, LinesShorterThan80ColumnsTakeTheElementFromTheName)
{
    // 54 columns: no occupancy, no element; "CA  " with a letter in column 13 is calcium.
    Parsed p;
    Parse(p,
        PdbAtom("HETATM", 1, "CA", ' ', 1, 0, 0, 0, "", " CA") + PdbAtom("ATOM", 2, " CA", ' ', 2, 5, 0, 0),
        StructureFormat::Pdb);
    ASSERT_TRUE(p.ok) << p.problem.text;
    ASSERT_EQ(p.structure.atoms.Size(), 2u);
    EXPECT_EQ(p.structure.atoms[0].element, 20);
    EXPECT_EQ(p.structure.atoms[1].element, 6);
}

TEST(Pdb, ElementColumnsWinOverTheName)
{
    Parsed p;
    // The rest is 24 characters long, so its C falls in column 78, right-aligned in the element
    // columns. The name "CA" starting in column 13 would otherwise make this atom calcium, as in
    // the test before.
    Parse(p, PdbAtom("HETATM", 1, "CA", ' ', 1, 0, 0, 0, "  1.00  0.00           C"), StructureFormat::Pdb);
    ASSERT_TRUE(p.ok) << p.problem.text;
    EXPECT_EQ(p.structure.atoms[0].element, 6);
}

TEST(Pdb, FirstAlternateLocationOfEachAtom)
{
    // O of residue 1 at A and B, O of residue 2 at B then C: A and B are kept; the plain atom too.
    Parsed p;
    // The choice is made for each atom, not for the letter A. Residue 2 has no A at all, and a
    // rule that kept only blank and A would lose its oxygen.
    Parse(p,
        PdbAtom("HETATM", 1, " O", 'A', 1, 1, 0, 0) + PdbAtom("HETATM", 2, " O", 'B', 1, 2, 0, 0)
            + PdbAtom("HETATM", 3, " O", 'B', 2, 3, 0, 0) + PdbAtom("HETATM", 4, " O", 'C', 2, 4, 0, 0)
            + PdbAtom("HETATM", 5, " O", ' ', 3, 5, 0, 0),
        StructureFormat::Pdb);
    ASSERT_TRUE(p.ok) << p.problem.text;
    ASSERT_EQ(p.structure.atoms.Size(), 3u);
    // Each record's x equals its serial number, so 1, 3 and 5 tell which records were kept, and
    // that they stayed in file order.
    EXPECT_EQ(p.structure.atoms[0].x, 1);
    EXPECT_EQ(p.structure.atoms[1].x, 3);
    EXPECT_EQ(p.structure.atoms[2].x, 5);
}

TEST(Pdb, OnlyTheFirstModelButConectAfterAllModels)
{
    // The second model uses serials 1 and 2 again, one unit higher in z, and adds a third atom. If
    // it were read too, the count would rise or the serials in CONECT would point to the wrong
    // atoms.
    const std::string text = "MODEL        1\n" + PdbAtom("HETATM", 1, " O", ' ', 1, 0, 0, 0)
        + PdbAtom("HETATM", 2, " O", ' ', 1, 9, 0, 0) + "ENDMDL\nMODEL        2\n"
        + PdbAtom("HETATM", 1, " O", ' ', 1, 0, 0, 1) + PdbAtom("HETATM", 2, " O", ' ', 1, 9, 0, 1)
        + PdbAtom("HETATM", 3, " O", ' ', 1, 9, 9, 1) + "ENDMDL\nCONECT    1    2\n";
    Parsed p;
    Parse(p, text, StructureFormat::Pdb);
    ASSERT_TRUE(p.ok) << p.problem.text;
    ASSERT_EQ(p.structure.atoms.Size(), 2u);
    EXPECT_EQ(p.structure.atoms[1].z, 0);
    // The two oxygens lie 9 apart, while distance would join them only up to 1.15 x (0.66 + 0.66)
    // = 1.518. The bond can therefore only come from the CONECT record, which stands after the
    // last ENDMDL. Serials 1 and 2 become indices 0 and 1.
    ASSERT_EQ(p.structure.bonds.Size(), 1u);
    EXPECT_EQ(p.structure.bonds[0].first, 0);
    EXPECT_EQ(p.structure.bonds[0].second, 1);
}

TEST(Pdb, ConectNamingMissingAtomsIsPassedOverAndTheRestJoinByDistance)
{
    // Atoms 1-2 joined by CONECT although far apart; 3-4 are close and named by no CONECT; the
    // CONECT to serials 8 and 9 names atoms the file does not hold (one dropped as location B).
    const std::string text = PdbAtom("HETATM", 1, " C", ' ', 1, 0, 0, 0)
        + PdbAtom("HETATM", 2, " C", ' ', 1, 4, 0, 0) + PdbAtom("HETATM", 3, " C", ' ', 2, 10, 0, 0)
        + PdbAtom("HETATM", 4, " C", ' ', 2, 11.5, 0, 0) + PdbAtom("HETATM", 7, " C", 'A', 3, 20, 0, 0)
        + PdbAtom("HETATM", 8, " C", 'B', 3, 20, 0, 0.1) + "CONECT    1    2    9\nCONECT    7    8\n";
    // The whole import is run here, not the reader alone, so that the lines from CONECT and those
    // by distance are seen together in the finished model.
    ImportedModel m;
    ASSERT_EQ(m.Read(text, "x.pdb"), 0) << m.host.message;
    // Serials 1, 2, 3, 4 and 7 remain. Serial 8 goes because residue 3 already has this atom at
    // location A.
    EXPECT_EQ(m.model.placeCount, 5);
    // The first CONECT record names a present atom and a missing one, and the missing one must not
    // spoil the other: 1-2 is joined although 4 apart. 3-4 are 1.5 apart, within the 1.748 for two
    // carbons, and are joined by distance.
    ASSERT_EQ(m.model.lineCount, 2);
    EXPECT_EQ(m.model.lines[0].first, 0);
    EXPECT_EQ(m.model.lines[0].second, 1);
    EXPECT_EQ(m.model.lines[1].first, 2);
    EXPECT_EQ(m.model.lines[1].second, 3);
}

// The old-layout rows carry "18" in columns 77-78, the tail of an ID code. It must be passed over
// as no element symbol, not taken as atomic number 18. X and * in the same columns do count as an
// answer, namely no element, so the name is not consulted and the atom is left out.
TEST(Pdb, WhereTheElementComesFrom)
{
    // One record each: columns 77-78 when they name an element; else in the standard residues the
    // name's first letter after any digits (left-justified names), elsewhere the column rule.
    const struct {
        const char* what;
        std::string record;
        // Sends the record to ReadPdbqt, where the last columns hold an atom type and not an
        // element: A is carbon, and NA is nitrogen, not sodium.
        bool autoDock;
        int element; // 0: left out as no element
    } rows[] = {
        { "old layout: ID code in columns 73-80",
            "ATOM      1  N   MET A   1      27.340  24.430   2.614  1.00  9.67      1AKE1839", false, 7 },
        { "old layout, calcium ion",
            "HETATM    2 CA    CA A   2      27.340  24.430   2.614  1.00  9.67      1AKE1839", false, 20 },
        { "left-justified CA of ALA", PdbAtom("ATOM", 1, "CA", ' ', 1, 0, 0, 0, "", "ALA"), false, 6 },
        { "left-justified CD1 of LEU", PdbAtom("ATOM", 1, "CD1", ' ', 1, 0, 0, 0, "", "LEU"), false, 6 },
        { "left-justified HG1 of THR", PdbAtom("ATOM", 1, "HG1", ' ', 1, 0, 0, 0, "", "THR"), false, 1 },
        { "digits first in ALA", PdbAtom("ATOM", 1, "1HB", ' ', 1, 0, 0, 0, "", "ALA"), false, 1 },
        { "SE of MSE", PdbAtom("HETATM", 1, "SE", ' ', 1, 0, 0, 0, "", "MSE"), false, 34 },
        { "left-justified P of DA", PdbAtom("ATOM", 1, "P", ' ', 1, 0, 0, 0, "", " DA"), false, 15 },
        { "CL of a ligand keeps the column rule", PdbAtom("HETATM", 1, "CL1", ' ', 1, 0, 0, 0, "", "LIG"),
            false, 17 },
        { "element columns win", PdbAtom("ATOM", 1, "CA", ' ', 1, 0, 0, 0, "  1.00  0.00          CA", "ALA"),
            false, 20 },
        { "X is no element", PdbAtom("HETATM", 1, "X1", ' ', 1, 0, 0, 0, "  1.00  0.00           X", "LIG"),
            false, 0 },
        { "* is no element", PdbAtom("HETATM", 1, "SE", ' ', 1, 0, 0, 0, "  1.00  0.00           *", "MSE"),
            false, 0 },
        { "AutoDock A", PdbAtom("ATOM", 1, "C1", ' ', 1, 0, 0, 0, "  1.00  0.00     0.012 A ", "LIG"), true,
            6 },
        { "AutoDock Cl", PdbAtom("ATOM", 1, "CL1", ' ', 1, 0, 0, 0, "  1.00  0.00    -0.084 Cl", "LIG"), true,
            17 },
        { "AutoDock Br", PdbAtom("ATOM", 1, "BR1", ' ', 1, 0, 0, 0, "  1.00  0.00    -0.084 Br", "LIG"), true,
            35 },
        { "AutoDock OA", PdbAtom("ATOM", 1, "O", ' ', 1, 0, 0, 0, "  1.00  0.00    -0.390 OA", "LIG"), true,
            8 },
        { "AutoDock HD", PdbAtom("ATOM", 1, "H", ' ', 1, 0, 0, 0, "  1.00  0.00     0.210 HD", "LIG"), true,
            1 },
        { "AutoDock NA", PdbAtom("ATOM", 1, "N", ' ', 1, 0, 0, 0, "  1.00  0.00    -0.210 NA", "LIG"), true,
            7 },
    };
    for (const auto& row : rows) {
        Parsed p;
        // The oxygen at 9, 9, 9 keeps the file from being empty when the tested atom is left out,
        // which would be an error of its own. Records made by PdbAtom already end their line, so
        // these rows also hold a blank line that the readers must pass over.
        const std::string text = row.record + "\n" + PdbAtom("HETATM", 9, "O", ' ', 9, 9, 9, 9);
        p.ok = row.autoDock ? ReadPdbqt(text, p.structure, p.problem) : ReadPdb(text, p.structure, p.problem);
        ASSERT_TRUE(p.ok) << row.what << ": " << p.problem.text;
        // Left out means counted as well as absent: only the extra oxygen remains, and
        // leftOutAtoms tells that the other was dropped on purpose.
        if (row.element == 0) {
            EXPECT_EQ(p.structure.leftOutAtoms, 1) << row.what;
            EXPECT_EQ(p.structure.atoms.Size(), 1u) << row.what;
        } else {
            ASSERT_EQ(p.structure.atoms.Size(), 2u) << row.what;
            EXPECT_EQ(p.structure.atoms[0].element, row.element) << row.what;
        }
    }
}

TEST(Pdb, ConectAddsToTheBondsByDistanceWithoutCuttingTheNamedAtomsOff)
{
    // A disulfide: each sulfur is named by CONECT and must keep its bond to its own carbon. Two
    // named atoms are bonded by CONECT alone: S2 and O5 lie 1.2 apart but no record joins them.
    // Atom 6's serial is hybrid-36 (A0000 is 100000); a pair given twice is one bond.
    const std::string text = PdbAtom("ATOM", 1, " CB", ' ', 1, 0, 0, 0, "", "CYS")
        + PdbAtom("ATOM", 2, " SG", ' ', 1, 1.8, 0, 0, "", "CYS")
        + PdbAtom("ATOM", 3, " SG", ' ', 2, 1.8, 2.0, 0, "", "CYS")
        + PdbAtom("HETATM", 5, " O", ' ', 3, 3.0, 0, 0) + "HETATM" + "A0000"
        + PdbAtom("", 0, " O", ' ', 4, 10, 0, 0).substr(11)
        + "CONECT    2    3\nCONECT    3    2\nCONECT    5A0000\n";
    ImportedModel m;
    ASSERT_EQ(m.Read(text, "x.pdb"), 0) << m.host.message;
    ASSERT_EQ(m.model.placeCount, 5);
    // 0-1 comes from distance: carbon and sulfur 1.8 apart, limit 1.15 x (0.76 + 1.05) = 2.08. 1-2
    // is the disulfide, given in both directions and kept once. 3-4 are 7 apart and rest on the
    // hybrid-36 serial being read. The absent pair 1-3 would pass by distance, its limit being
    // 1.97, but both its atoms are named by CONECT.
    const std::pair<int, int> expected[] = { { 0, 1 }, { 1, 2 }, { 3, 4 } };
    ASSERT_EQ(m.model.lineCount, static_cast<std::int32_t>(std::size(expected)));
    for (std::size_t j = 0; j < std::size(expected); ++j) {
        EXPECT_EQ(m.model.lines[j].first, expected[j].first) << j;
        EXPECT_EQ(m.model.lines[j].second, expected[j].second) << j;
    }
}

TEST(Text, LineEndsByteOrderMarksAndLayersOfGzipGiveTheSameModel)
{
    // Takes the text by value, since it changes the copy in place; the caller's text stays as the
    // plain side of the comparison.
    auto crOnly = [](std::string text) {
        for (char& c : text)
            c = c == '\n' ? '\r' : c;
        return text;
    };
    // Builds a new string because each line end grows from one character to two.
    auto crLf = [](const std::string& text) {
        std::string out;
        for (const char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Both texts of a row are read under the same name, so that only the bytes differ. The name
    // "x" says nothing about the format, so in those rows recognition as well as reading has to
    // cope with the changed line ends or the mark. The row without a header puts the mark directly
    // before the first atom record.
    const struct {
        const char* what;
        std::string text;
        std::string variant;
        const char* name;
    } rows[] = {
        { "xyz, CR only", EthanolXyz(), crOnly(EthanolXyz()), "x.xyz" },
        { "xyz, CR only, unnamed", EthanolXyz(), crOnly(EthanolXyz()), "x" },
        { "pdb, CR only", EthanolPdb(true), crOnly(EthanolPdb(true)), "x" },
        { "sd, CR only", EthanolSd(), crOnly(EthanolSd()), "x" },
        { "v3000, CR LF", EthanolV3000(), crLf(EthanolV3000()), "x" },
        { "xyz with a byte-order mark", EthanolXyz(), bom + EthanolXyz(), "x" },
        { "pdb with a byte-order mark", EthanolPdb(false), bom + EthanolPdb(false), "x.pdb" },
        { "pdb without header, byte-order mark", EthanolPdb(false).substr(EthanolPdb(false).find('\n') + 1),
            bom + EthanolPdb(false).substr(EthanolPdb(false).find('\n') + 1), "x" },
        { "gzip of a gzip", EthanolXyz(), Gzip(Gzip(EthanolXyz())), "x.xyz.gz" },
        { "own model, CR only", EthanolOwnModel(), crOnly(EthanolOwnModel()), "x.MOL" },
        { "own model with a byte-order mark", EthanolOwnModel(), bom + EthanolOwnModel(), "x.MOL" },
    };
    for (const auto& row : rows) {
        ImportedModel plain, variant;
        ASSERT_EQ(plain.Read(row.text, row.name), 0) << row.what << ": " << plain.host.message;
        ASSERT_EQ(variant.Read(row.variant, row.name), 0) << row.what << ": " << variant.host.message;
        // The unchanged text is the reference, so the row checks agreement between two readings
        // and needs no list of expected atoms.
        ExpectSameModel(variant.model, plain.model, row.what);
    }
}

TEST(NoElement, SuchAtomsAreLeftOutWithANote)
{
    // Leaving out an atom shifts the numbers of those after it. In the x.sdf row atom 2 is the
    // dummy: bond 1-2 goes with it, and bond 1-3 must survive between the two remaining places,
    // which gives 2 places and 1 line. In the x.xyz row the X lies between O and H, which are
    // still joined at 0.96, under their limit of 1.1155.
    const struct {
        const char* name;
        std::string text;
        std::int32_t places;
        std::int32_t lines;
        std::int32_t leftOut;
        const char* note;
    } rows[] = {
        { "x.xyz", "4\n\nO 0 0 0\nX 0 0 0.5\nH 0 0 0.96\nDu1 0 0 9\n", 2, 1, 2,
            "x.xyz:\n2 atoms name no element (dummy atoms such as * or Du) and were left out." },
        { "x.sdf",
            "x\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0\n"
            "    1.0000    0.0000    0.0000 *   0\n    0.0000    1.5000    0.0000 C   0\n"
            "  1  2  1  0\n  1  3  1  0\nM  END\n",
            2, 1, 1, "x.sdf:\n1 atom names no element (a dummy atom such as * or Du) and was left out." },
        { "x.mol",
            "x\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 3 2 0 0 0\n"
            "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 R# 1 0 0 0\nM  V30 3 C 0 1.5 0 0\n"
            "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 1 3\nM  V30 END BOND\n"
            "M  V30 END CTAB\nM  END\n",
            2, 1, 1, "x.mol:\n1 atom names no element (a dummy atom such as * or Du) and was left out." },
        { "x.pdb",
            PdbAtom("HETATM", 1, " C", ' ', 1, 0, 0, 0)
                + PdbAtom("HETATM", 2, " X", ' ', 1, 0, 0, 1, "  1.00  0.00           X"),
            1, 0, 1, "x.pdb:\n1 atom names no element (a dummy atom such as * or Du) and was left out." },
    };
    for (const auto& row : rows) {
        ImportedModel m;
        Structure structure;
        // The structure is asked for as well, because the count of left-out atoms is checked there
        // and not on the model. The return value is 0 although a message follows: leaving out
        // dummies is a success with a note.
        ASSERT_EQ(ReadStructureText(row.text, row.name, m.model, m.host, &structure), 0)
            << row.name << ": " << m.host.message;
        EXPECT_EQ(structure.leftOutAtoms, row.leftOut) << row.name;
        EXPECT_EQ(m.model.placeCount, row.places) << row.name;
        EXPECT_EQ(m.model.lineCount, row.lines) << row.name;
        // The wording follows the count, "2 atoms name" against "1 atom names", so both forms are
        // compared in full.
        EXPECT_EQ(m.host.message, row.note);
        EXPECT_EQ(m.host.messageStyle, 0x0040) << "a note, not an error";
    }
}

TEST(Mdl, V3000CountsAndContinuedLines)
{
    std::string text = EthanolV3000();
    const std::string plain = "M  V30 1 C -1.2130 -0.2240 0.0000 0\n";
    // A hyphen at the end of a V3000 line joins it to the next one, whose leading "M  V30 " must
    // be dropped. If it were kept, "M" would be taken for the z coordinate.
    const std::string continued = "M  V30 1 C -1.2130 -0.2240 -\nM  V30 0.0000 0\n";
    // If the fixture no longer held this exact line, find would return npos and replace would
    // throw, so the test cannot quietly compare two unchanged texts. The replacement of the counts
    // below relies on the same.
    text.replace(text.find(plain), plain.size(), continued);
    ImportedModel split, whole;
    ASSERT_EQ(split.Read(text), 0) << split.host.message;
    ASSERT_EQ(whole.Read(EthanolV3000()), 0) << whole.host.message;
    ExpectSameModel(split.model, whole.model, "continued line");

    std::string miscounted = EthanolV3000();
    const std::string counts = "COUNTS 9 8";
    miscounted.replace(miscounted.find(counts), counts.size(), "COUNTS 10 8");
    ImportedModel m;
    // The directory in the name is there to be dropped: the message below says "x.mol" only. A
    // count that disagrees with the block is an error, not something to be corrected in silence.
    EXPECT_EQ(m.Read(miscounted, "dir/x.mol"), 1);
    EXPECT_EQ(m.host.message, "x.mol, line 17:\nCOUNTS gives 10 atoms, the atom block holds 9.");
}

TEST(Xyz, AtomicNumbersAndOnlyTheFirstFrame)
{
    Parsed p;
    // The first frame uses atomic numbers as labels. The second has the same two elements at other
    // heights, so the z of 0.96 shows which frame was read, and the size of 2 shows that reading
    // stopped after it.
    Parse(p, "2\nframe 1\n8 0 0 0\n1 0 0 0.96\n2\nframe 2\nO 0 0 5\nH 0 0 6\n", StructureFormat::Xyz);
    ASSERT_TRUE(p.ok) << p.problem.text;
    ASSERT_EQ(p.structure.atoms.Size(), 2u);
    EXPECT_EQ(p.structure.atoms[0].element, 8);
    EXPECT_EQ(p.structure.atoms[1].element, 1);
    EXPECT_EQ(p.structure.atoms[1].z, 0.96);
}

TEST(Cml, TwoDimensionalCoordinatesLieInThePlane)
{
    Parsed p;
    // The atom has x2 and y2 but no x3, y3 or z3, so nothing in the file gives a height, and the
    // reader has to supply z = 0 itself.
    Parse(p,
        "<molecule><atomArray><atom id=\"a1\" elementType=\"C\" x2=\"1\" y2=\"2\"/></atomArray></molecule>",
        StructureFormat::Cml);
    ASSERT_TRUE(p.ok) << p.problem.text;
    EXPECT_EQ(p.structure.atoms[0].z, 0);
    EXPECT_FALSE(p.structure.hasBondTable) << "no bondArray: joined by distance";
}

TEST(Gzip, EveryFormatCompressedGivesTheSameModel)
{
    // Each text is read plain and packed. The packed one is named "x.gz", which leaves only "x"
    // after the ending, so its format has to be recognised from the inflated content.
    for (const std::string& text : { EthanolXyz(), EthanolV2000(), EthanolPdb(true), EthanolCmlArrays() }) {
        ImportedModel plain, packed;
        ASSERT_EQ(plain.Read(text), 0) << plain.host.message;
        ASSERT_EQ(packed.Read(Gzip(text), "x.gz"), 0) << packed.host.message;
        ExpectSameModel(plain.model, packed.model, text.substr(0, 20));
    }
    // Two members, as `cat a.gz b.gz` makes them.
    const std::string xyz = EthanolXyz();
    ImportedModel twoMembers, one;
    // The cut after 30 bytes ignores line ends, so neither half is a file by itself. A reader that
    // stopped at the end of the first member would see only those 30 bytes, so it must go on and
    // append the second without a gap.
    ASSERT_EQ(twoMembers.Read(Gzip(xyz.substr(0, 30)) + Gzip(xyz.substr(30))), 0) << twoMembers.host.message;
    ASSERT_EQ(one.Read(xyz), 0);
    ExpectSameModel(twoMembers.model, one.model, "two members");
}

TEST(Gzip, ABombStopsAtTheLimit)
{
    GrowableArray<char> text;
    ReadProblem problem;
    // 4,194,304 equal bytes pack into very little, so the size of the input gives no warning. The
    // limit of 1,048,576 has to be checked against the output while inflating, and it is the
    // figure the message quotes.
    EXPECT_FALSE(Gunzip(Gzip(std::string(1 << 22, 'x')), 1 << 20, text, problem));
    EXPECT_STREQ(problem.text, "compressed data: it inflates to more than 1048576 bytes");
}

TEST(DistanceBonds, WithinTheirCutoffOnlyAndEachOnce)
{
    // 1.15 x (0.76 + 0.76) = 1.748: 1.70 joins, 1.80 does not; 0.05 is too close; Cs reaches far.
    Structure s;
    ReadProblem problem;
    // Atoms 1 and 3 are also apart by more than their limit, at 1.85. The caesium group sits at y
    // = 20, so that even its reach of 3.68 to a carbon cannot touch the first four atoms, and the
    // two groups can be judged separately.
    const StructureAtom atoms[] = { { 0, 0, 0, 6 }, { 1.70, 0, 0, 6 }, { 3.50, 0, 0, 6 }, { 3.55, 0, 0, 6 },
        { 0, 20, 0, 55 }, { 0, 23.5, 0, 6 }, { 0, 24, 0, 6 } };
    for (const StructureAtom& a : atoms)
        ASSERT_TRUE(s.atoms.Push(a));
    ASSERT_TRUE(AddDistanceBonds(s, nullptr, problem)) << problem.text;
    // The expected list is in ascending order of first and then second atom. Sorting brings the
    // found bonds into that order, so the test does not depend on how the search walks through the
    // atoms.
    SortBonds(s);
    // C-C 1.70 (0-1) joins; 1.80 apart (1-2) and 0.05 apart (2-3) do not; Cs-C 3.5 <= 1.15 x 3.20
    // = 3.68 joins (4-5), 4.0 does not (4-6); 5-6 at 0.5 joins.
    const std::pair<int, int> expected[] = { { 0, 1 }, { 4, 5 }, { 5, 6 } };
    ASSERT_EQ(s.bonds.Size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(s.bonds[i].first, expected[i].first) << i;
        EXPECT_EQ(s.bonds[i].second, expected[i].second) << i;
    }
}

// The cell grid finds exactly the pairs that testing all pairs finds, for a random mixture of
// small and large atoms at negative and positive coordinates.
TEST(DistanceBonds, TheCellGridFindsWhatTestingAllPairsFinds)
{
    Structure s;
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // After the shift 53 bits remain, as many as a double holds exactly. Dividing by 2 to the
        // 53rd therefore gives an even spread from 0 up to but not including 1.
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    const int elements[] = { 1, 6, 7, 8, 16, 26, 55, 118 };
    // The coordinates run from -15 to just under 15, so a grid that rounds towards zero instead of
    // down would merge the cells on both sides of 0 and be caught. The braces fix the order of the
    // draws as x, y, z, element, which keeps the mixture the same everywhere.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(s.atoms.Push({ next() * 30 - 15, next() * 30 - 15, next() * 30 - 15,
            elements[static_cast<int>(next() * 8) % 8] }));
    ReadProblem problem;
    ASSERT_TRUE(AddDistanceBonds(s, nullptr, problem)) << problem.text;
    SortBonds(s);
    std::vector<std::pair<int, int>> expected;
    // With j starting above i, each pair is tested once, with the lower index first, and the list
    // grows in the very order that SortBonds gives. That is what allows the comparison by position
    // at the end.
    for (std::size_t i = 0; i < s.atoms.Size(); ++i) {
        for (std::size_t j = i + 1; j < s.atoms.Size(); ++j) {
            const StructureAtom& a = s.atoms[i];
            const StructureAtom& b = s.atoms[j];
            const double d = std::sqrt(
                (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
            const double cutoff = 1.15 * (CovalentRadius(a.element) + CovalentRadius(b.element));
            // The lower bound leaves out atoms that practically coincide; the upper one includes
            // the limit itself. Both must stay as AddDistanceBonds has them, or a pair on the edge
            // would appear in one list only.
            if (d > 0.1 && d * d <= cutoff * cutoff)
                expected.emplace_back(static_cast<int>(i), static_cast<int>(j));
        }
    }
    // Makes sure the mixture is dense enough to prove something: two empty lists would agree as
    // well.
    ASSERT_GT(expected.size(), 1000u);
    ASSERT_EQ(s.bonds.Size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(s.bonds[k].first, expected[k].first) << k;
        ASSERT_EQ(s.bonds[k].second, expected[k].second) << k;
    }
}

// The chunks are joined on any number of threads; the bonds come out the same, in the same order.
TEST(DistanceBonds, TheSameBondsInTheSameOrderOnAnyNumberOfThreads)
{
    std::uint64_t seed = 99;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    // The atoms are made once and copied into a new structure for each thread count, since the
    // bonds of a run are stored in the structure and would otherwise still be there in the next
    // one.
    Structure base;
    const int elements[] = { 1, 6, 8, 55 };
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(base.atoms.Push({ next() * 60 - 30, next() * 60 - 30, next() * 60 - 30,
            elements[static_cast<int>(next() * 4) % 4] }));
    std::vector<std::pair<int, int>> first;
    // 1 must stay first in this list: that run fills the reference which the runs on 2, 3 and 8
    // threads are compared with.
    for (const int threads : { 1, 2, 3, 8 }) {
        Structure s;
        for (const StructureAtom& a : base.atoms)
            ASSERT_TRUE(s.atoms.Push(a));
        ReadProblem problem;
        ASSERT_TRUE(AddDistanceBonds(s, nullptr, problem, threads)) << problem.text;
        std::vector<std::pair<int, int>> bonds;
        // The bonds are taken as they come, without SortBonds, because the order is what is being
        // tested. Sorting here would hide chunks put together in the order in which the threads
        // finished.
        for (const StructureBond& b : s.bonds)
            bonds.emplace_back(b.first, b.second);
        if (threads == 1) {
            ASSERT_GT(bonds.size(), 5000u);
            first = bonds;
        }
        EXPECT_EQ(bonds, first) << threads << " threads";
    }
    // A pile refused on many threads as on one.
    Structure pile;
    // All atoms share one point and so one cell, which leaves 5000 x 4999 / 2 = 12,497,500 pairs
    // and not a single bond, as a distance of 0 is too close. The refusal and its text must not
    // depend on which thread meets the pile first.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(pile.atoms.Push({ 0, 0, 0, 6 }));
    ReadProblem problem;
    EXPECT_FALSE(AddDistanceBonds(pile, nullptr, problem, 8));
    EXPECT_STREQ(problem.text, "too many atoms lie on top of each other to be joined by distance");
}

TEST(DistanceBonds, AtomsOnTopOfEachOtherAreRefusedNotLeftRunning)
{
    Structure s;
    ReadProblem problem;
    // No bond could come of these atoms, so a limit on the number of bonds would never stop the
    // search. The refusal has to come from the crowding itself.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(s.atoms.Push({ 0, 0, 0, 6 }));
    EXPECT_FALSE(AddDistanceBonds(s, nullptr, problem));
    EXPECT_STREQ(problem.text, "too many atoms lie on top of each other to be joined by distance");
}

// A message names the file, then the line where one can be blamed, then a line break and the
// reason. Faults of the whole file, such as holding no atom, carry no line number. An unknown
// label like Q is an error with its line, while a dummy like Du is left out and only fails the
// file when nothing else remains.
TEST(BrokenFiles, OneMessageNamingFileLineAndWhat)
{
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } rows[] = {
        { "x.xyz", "3\nwater\nO 0 0 0\nH 0 1\n",
            "x.xyz, line 4:\nan atom needs a label and three coordinates." },
        { "x.xyz", "2\nwater\nO 0 0 0\n", "x.xyz, line 4:\nthe file ends after 1 of 2 atoms." },
        { "x.xyz", "1\n\nQ 0 0 0\n", "x.xyz, line 3:\n\"Q\" names no element." },
        { "x.xyz", "1\n\nC 0 0 nan\n", "x.xyz, line 3:\ncoordinate \"nan\" is not a number of at most 1e6." },
        { "x.xyz", "1\n\nC 0 0 1e7\n", "x.xyz, line 3:\ncoordinate \"1e7\" is not a number of at most 1e6." },
        { "x.xyz", "0\nnothing\n", "x.xyz:\nthe file holds no atom." },
        { "x.pdb", "HEADER    NOTHING\nEND\n", "x.pdb:\nthe file holds no atom." },
        { "x.pdb", "ATOM      1  N   MET A   1      27.340  24.430\n",
            "x.pdb, line 1:\nthe record ends before its coordinates (columns 31-54)." },
        { "x.pdb", "ATOM      1  N   MET A   1      27.340  24.430   two.0\n",
            "x.pdb, line 1:\n\"   two.0\" in columns 47-54 is not a coordinate." },
        { "x.pdb", "ATOM      1  QQ  MET A   1      27.340  24.430   2.614  1.00  9.67          Qq\n",
            "x.pdb, line 1:\nelement \"Qq\" (columns 77-78) is not known." },
        { "x.mol2", "", "x.mol2:\nthe file holds no atom." },
        { "x.cif", "\n\n", "x.cif:\nthe file holds no atom." },
        { "x.gro", " \n", "x.gro:\nthe file holds no atom." },
        { "x.pdbqt", "", "x.pdbqt:\nthe file holds no atom." },
        { "x.xyz", "1\n\nDu 0 0 0\n", "x.xyz:\nthe file holds no atom of an element (1 name none)." },
        { "x.gz", Gzip(Gzip(Gzip(Gzip(Gzip(EthanolXyz()))))),
            "x.gz:\ncompressed data: gzip within gzip more than 4 times." },
        { "x.pdb", "ATOM      1  N   MET A   1      27.340  24.430   2.614\nCONECT    1 ab\n",
            "x.pdb, line 2:\nCONECT: \"ab\" in columns 12-16 is not a serial number." },
        { "x.sdf",
            "x\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0\n"
            "    1.0000    0.0000    0.0000 C   0\n  1  3  1  0\nM  END\n",
            "x.sdf, line 7:\nbond 1-3: the atoms are numbered 1 to 2." },
        { "x.sdf", "x\n\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0\n",
            "x.sdf, line 6:\nthe file ends after 1 of 2 atoms." },
        { "x.cml",
            "<molecule><atomArray><atom id=\"a1\" elementType=\"C\" x3=\"0\" y3=\"0\" "
            "z3=\"0\"/>\n</atomArray>\n"
            "<bondArray><bond atomRefs2=\"a1 a2\"/></bondArray></molecule>",
            "x.cml, line 3:\nbond to atom \"a2\", which the atomArray does not hold." },
        { "x.cml", "<molecule>\n<atomArray>\n</molecule>",
            "x.cml, line 3:\nXML: Opening and ending tag mismatch: atomArray line 2 and molecule." },
        { "x.gz", Gzip(EthanolXyz()).substr(0, 40), "x.gz:\ncompressed data: the stream is cut off." },
    };
    for (const auto& row : rows) {
        ImportedModel m;
        // A good model is loaded first, so that there is something the failed read could damage.
        // The second object reads the same text and is never given the broken one, which makes it
        // the reference for the comparison at the end.
        ASSERT_EQ(m.Read(EthanolXyz()), 0);
        ImportedModel before;
        ASSERT_EQ(before.Read(EthanolXyz()), 0);
        EXPECT_EQ(m.Read(row.text, row.name), 1) << row.message;
        EXPECT_EQ(m.host.message, row.message);
        EXPECT_EQ(m.host.messageCaption, "OrbiTrax");
        // Exactly one message, and nothing after it: the "tip 1" that ends a successful read with
        // lines must not appear here.
        EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "message" })) << row.message;
        // The old model must survive in full, so a reader may not write to it until the whole text
        // has been accepted. Some rows fail only late, such as the bond to a missing atom after
        // all atoms were read.
        ExpectSameModel(m.model, before.model, std::string("the model stays after ") + row.message);
    }
}

} // namespace

namespace {

// The molecules of Debian's chemical-structures-data (scripts/deps.sh installs it), read where
// they lie: every one opens, with atoms and lines, and without a message.
TEST(RealFiles, EveryMoleculeOfChemicalStructuresDataOpens)
{
    const std::filesystem::path root = "/usr/share/chemical-structures";
    // The package is optional on a machine, so its absence skips the test instead of failing it.
    if (!std::filesystem::is_directory(root))
        GTEST_SKIP() << "chemical-structures-data is not installed";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Only the .cml files are molecules for this test; anything else in the tree, directories
        // included, is passed over.
        if (entry.path().extension() != ".cml")
            continue;
        ImportedModel m;
        ASSERT_EQ(ReadStructureFile(entry.path().c_str(), m.model, m.host), 0)
            << entry.path() << ": " << m.host.message;
        EXPECT_GT(m.model.placeCount, 0) << entry.path();
        // Checking the last event does two jobs: a message after the model was made would stand
        // here instead, and the 1 shows that lines were found.
        EXPECT_EQ(m.host.events.back(), "tip 1") << entry.path() << ": lines, so the commands are enabled";
        ++files;
    }
    // Guards against a directory that exists but is nearly empty or laid out differently, where
    // the loop would otherwise pass without opening much.
    EXPECT_GT(files, 500);
}

} // namespace
