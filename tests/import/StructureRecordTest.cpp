// What the structure keeps of each file: every record of every format, read from small hand-made
// files through the structure file reader, with the title, the format, the bond orders and the
// columns each format has.
#include "ImportTestSupport.h"

#include <cstdio>

namespace {

// A PDB coordinate record in its columns.
std::string PdbRecord(const char* record, const char* serial, const char* name, char altLoc,
    const char* residue, char chain, const char* number, char insertion, double x, double y, double z,
    double occupancy, double bFactor, const char* element, const char* charge)
{
    // The field widths below add up to 80 columns, 82 bytes with the newline and the terminator,
    // so 128 is enough. The widths are minimums, though: an argument longer than its field pushes
    // every later column to the right.
    char line[128];
    // The name is left-aligned in four columns exactly as given, so the caller writes its leading
    // space: " CA" puts the C in the second column, while "ZN" starts in the first. The serial and
    // the residue number are text rather than integers, which lets a caller pass A0000 or a field
    // of stars.
    std::snprintf(line, sizeof line,
        "%-6s%5s %-4s%c%-3s %c%4s%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s%-2s\n", record, serial, name,
        altLoc, residue, chain, number, insertion, x, y, z, occupancy, bFactor, element, charge);
    return line;
}

// Four coordinate records, of which the structure keeps three: the CA of alternate location B,
// with occupancy 0.40 against 0.60 for A, gets no atom, so the zinc is atom 2. The zinc's A0000
// and A000 are hybrid-36 and read as 100000 and 10000, the first values too large for five and
// four decimal digits.
const std::string Pdb = "HEADER    HYDROLASE                               01-JAN-00   1ABC\n"
                        "TITLE     A HAND-MADE\nTITLE    2 PROTEIN\n"
    + PdbRecord("ATOM", "1", " N", ' ', "ALA", 'A', "12", 'A', 27.340, 24.430, 2.614, 0.50, 19.67, "N", "1+")
    + PdbRecord("ATOM", "2", " CA", 'A', "ALA", 'A', "12", 'A', 26.266, 25.413, 2.842, 0.60, 10.38, "C", "")
    + PdbRecord("ATOM", "3", " CA", 'B', "ALA", 'A', "12", 'A', 26.000, 25.000, 2.800, 0.40, 10.00, "C", "")
    + PdbRecord(
        "HETATM", "A0000", "ZN", ' ', "ZN", 'B', "A000", ' ', -10.125, 10.0, 10.0, 1.00, 30.00, "ZN", "2+")
    + "END\n";

// The number before the atom type is a partial charge, not a formal one, so the row for this text
// takes FormalChargeColumn out of the expected columns and leaves the formal charge 0.
const std::string Pdbqt = "REMARK  Name = ligand\nROOT\n"
                          "ATOM      1  C1  LIG A   1       1.000   2.000   3.000  1.00  0.00     0.012 A \n"
                          "ATOM      2  CL1 LIG A   1       2.700   2.000   3.000  1.00  0.00    -0.084 Cl\n"
                          "ENDROOT\nTORSDOF 0\n";

// The title line has spaces at both ends, which the title must lose. The label O1 has to give
// element 8 and still be kept whole. The two atoms lie about 0.96 apart, and one bond is expected
// between them although the format lists none.
const std::string Xyz = "2\n  water molecule \nO1 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\n";

// The second number after each symbol is a charge code, not a charge: for the codes used here the
// charge is 4 minus the code, so 3 makes the nitrogen +1 and 5 makes the oxygen -1. Code 0 means
// no charge.
const std::string V2000 = "  formaldehyde-ish  \n  handmade\n\n"
                          "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                          "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    1.2000    0.0000    0.0000 N   0  3  0  0  0  0  0  0  0  0  0  0\n"
                          "   -0.6000    0.9000    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
                          "  1  2  2  0\n  1  3  1  0\nM  END\n";

// The same with a CHG line, which replaces the atom block's charges.
std::string V2000Charged()
{
    // The line has to stand before M  END, which closes the block. It names atom 3 alone, with -2,
    // yet the nitrogen's +1 must go to 0 as well: one CHG line overrides the codes of all atoms,
    // not just of those it lists.
    std::string text = V2000;
    text.insert(text.find("M  END"), "M  CHG  1   3  -2\n");
    return text;
}

// The atoms are numbered 4 and 7, and the bond line reads as bond 1, order 3, atoms 4 and 7. A
// reader that took those numbers as positions would find no such atoms. The number is kept as the
// serial, hence 7 for the second atom. The counts come from the COUNTS line; the older counts line
// holds zeros.
const std::string V3000 = "v3000 name\n  handmade\n\n  0  0  0     0  0            999 V3000\n"
                          "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n"
                          "M  V30 4 C 0 0 0 0\nM  V30 7 N 1.16 0 0 0 CHG=-1\nM  V30 END ATOM\n"
                          "M  V30 BEGIN BOND\nM  V30 1 3 4 7\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";

// The bond order is a letter here, S for 1, and the hydrogen has no formalCharge attribute at all.
const std::string Cml
    = "<molecule title=\" water \"><atomArray>\n"
      "<atom id=\"o1\" elementType=\"O\" x3=\"0\" y3=\"0\" z3=\"0.1173\" formalCharge=\"-1\"/>\n"
      "<atom id=\"h1\" elementType=\"H\" x3=\"0\" y3=\"0.7572\" z3=\"-0.4692\"/>\n"
      "</atomArray><bondArray><bond atomRefs2=\"o1 h1\" order=\"S\"/></bondArray></molecule>\n";

// One element holds all the atoms: the nth word of each attribute belongs to the nth atom, so a2
// is H at x 0.97 with charge 0. The title comes from the name element, as the molecule has no
// title attribute.
const std::string CmlArrays = "<cml><molecule><name>Hydroxide</name>\n"
                              "<atomArray atomID=\"a1 a2\" elementType=\"O H\" formalCharge=\"-1 0\"\n"
                              " x3=\"0 0.97\" y3=\"0 0\" z3=\"0 0\"/>\n"
                              "<bondArray atomRef1=\"a1\" atomRef2=\"a2\" order=\"1\"/></molecule></cml>\n";

// The values are child elements told apart by their builtin attribute. A bond has two children
// called atomRef, one for each end, so the second must not overwrite the first. The order D stands
// for 2.
const std::string Cml1
    = "<molecule title=\"old\"><atomArray>\n"
      "<atom id=\"c1\"><string builtin=\"elementType\">C</string>"
      "<float builtin=\"x3\">1.25</float><float builtin=\"y3\">0</float>"
      "<float builtin=\"z3\">0</float><integer builtin=\"formalCharge\">1</integer></atom>\n"
      "<atom id=\"c2\"><string builtin=\"elementType\">C</string>"
      "<float builtin=\"x3\">0</float><float builtin=\"y3\">0</float>"
      "<float builtin=\"z3\">0</float></atom>\n</atomArray>\n<bondArray>"
      "<bond><string builtin=\"atomRef\">c1</string><string builtin=\"atomRef\">c2</string>"
      "<string builtin=\"order\">D</string></bond></bondArray></molecule>\n";

// The test compares the whole mask for equality, so a column too many fails just like one too few.
constexpr std::uint32_t PdbColumns = AtomNameColumn | AlternateLocationColumn | ResidueNameColumn
    | ResidueNumberColumn | InsertionCodeColumn | ChainColumn | SerialColumn | OccupancyColumn | BFactorColumn
    | FormalChargeColumn | ChainNumberColumn;

// The defaults are expectations too: a row compares every field, so a column its format lacks must
// read as a blank, an empty string or zero. Keep the order of the fields, since the PDB rows fill
// them by position and designated initialisers must follow the declaration.
struct Expected {
    int element;
    double x, y, z;
    const char* atomName = "";
    char alternateLocation = ' ';
    const char* residueName = "";
    const char* chain = "";
    std::int32_t residueNumber = 0;
    char insertionCode = ' ';
    std::int32_t serial = 0;
    float occupancy = 0, bFactor = 0;
    int formalCharge = 0;
    const char* label = "";
    // It stands last so that positional rows in chain 0 can leave it out; only the zinc, in the
    // second chain, gives 1.
    std::int32_t chainNumber = 0;
};

TEST(StructureRecords, EveryColumnOfEveryFormat)
{
    const struct {
        const char* name;
        std::string text;
        StructureFormat format;
        std::uint32_t columns;
        // An index from 0 among the atoms kept, not among the records of the file: 2 in the PDB
        // text is the zinc, its fourth coordinate record.
        std::size_t atom;
        Expected record;
    } rows[] = {
        { "x.pdb", Pdb, StructureFormat::Pdb, PdbColumns, 0,
            { 7, 27.340, 24.430, 2.614, "N", ' ', "ALA", "A", 12, 'A', 1, 0.50f, 19.67f, 1, "" } },
        { "x.pdb", Pdb, StructureFormat::Pdb, PdbColumns, 1,
            { 6, 26.266, 25.413, 2.842, "CA", 'A', "ALA", "A", 12, 'A', 2, 0.60f, 10.38f, 0, "" } },
        { "x.pdb", Pdb, StructureFormat::Pdb, PdbColumns, 2,
            { 30, -10.125, 10, 10, "ZN", ' ', "ZN", "B", 10000, ' ', 100000, 1.0f, 30.0f, 2, "", 1 } },
        { "x.pdbqt", Pdbqt, StructureFormat::Pdbqt, PdbColumns & ~FormalChargeColumn, 1,
            { 17, 2.7, 2, 3, "CL1", ' ', "LIG", "A", 1, ' ', 2, 1.0f, 0.0f, 0, "" } },
        { "x.xyz", Xyz, StructureFormat::Xyz, LabelColumn, 0,
            { .element = 8, .x = 0, .y = 0, .z = 0.1173, .label = "O1" } },
        { "x.xyz", Xyz, StructureFormat::Xyz, LabelColumn, 1,
            { .element = 1, .x = 0, .y = 0.7572, .z = -0.4692, .label = "H" } },
        { "x.mol", V2000, StructureFormat::Mdl, SerialColumn | FormalChargeColumn, 1,
            { .element = 7, .x = 1.2, .y = 0, .z = 0, .serial = 2, .formalCharge = 1 } },
        { "x.mol", V2000, StructureFormat::Mdl, SerialColumn | FormalChargeColumn, 2,
            { .element = 8, .x = -0.6, .y = 0.9, .z = 0, .serial = 3, .formalCharge = -1 } },
        { "x.sdf", V2000Charged(), StructureFormat::Mdl, SerialColumn | FormalChargeColumn, 1,
            { .element = 7, .x = 1.2, .y = 0, .z = 0, .serial = 2, .formalCharge = 0 } },
        { "x.sdf", V2000Charged(), StructureFormat::Mdl, SerialColumn | FormalChargeColumn, 2,
            { .element = 8, .x = -0.6, .y = 0.9, .z = 0, .serial = 3, .formalCharge = -2 } },
        { "x.mol", V3000, StructureFormat::Mdl, SerialColumn | FormalChargeColumn, 1,
            { .element = 7, .x = 1.16, .y = 0, .z = 0, .serial = 7, .formalCharge = -1 } },
        { "x.cml", Cml, StructureFormat::Cml, LabelColumn | FormalChargeColumn, 0,
            { .element = 8, .x = 0, .y = 0, .z = 0.1173, .formalCharge = -1, .label = "o1" } },
        { "x.cml", CmlArrays, StructureFormat::Cml, LabelColumn | FormalChargeColumn, 0,
            { .element = 8, .x = 0, .y = 0, .z = 0, .formalCharge = -1, .label = "a1" } },
        { "x.cml", CmlArrays, StructureFormat::Cml, LabelColumn | FormalChargeColumn, 1,
            { .element = 1, .x = 0.97, .y = 0, .z = 0, .label = "a2" } },
        { "x.cml", Cml1, StructureFormat::Cml, LabelColumn | FormalChargeColumn, 0,
            { .element = 6, .x = 1.25, .y = 0, .z = 0, .formalCharge = 1, .label = "c1" } },
    };
    for (const auto& row : rows) {
        const std::string what = std::string(row.name) + " atom " + std::to_string(row.atom);
        ImportedModel m;
        Structure structure;
        ASSERT_EQ(ReadStructureText(row.text, row.name, m.model, m.host, &structure), 0)
            << what << m.host.message;
        EXPECT_EQ(structure.format, row.format) << what;
        EXPECT_EQ(structure.Columns(), row.columns) << what;
        // This has to stop the test, because Record is called with the same index next.
        ASSERT_LT(row.atom, structure.atoms.Size()) << what;
        const StructureAtomRecord r = structure.Record(row.atom);
        const Expected& e = row.record;
        EXPECT_EQ(r.element, e.element) << what;
        // The coordinates are compared exactly, without a tolerance. That holds only if the reader
        // turns the decimal text into the same double as the compiler does; a detour through float
        // would change 27.340.
        EXPECT_EQ(r.x, e.x) << what;
        EXPECT_EQ(r.y, e.y) << what;
        EXPECT_EQ(r.z, e.z) << what;
        EXPECT_EQ(r.atomName, e.atomName) << what;
        EXPECT_EQ(r.alternateLocation, e.alternateLocation) << what;
        EXPECT_EQ(r.residueName, e.residueName) << what;
        EXPECT_EQ(r.chain, e.chain) << what;
        EXPECT_EQ(r.residueNumber, e.residueNumber) << what;
        EXPECT_EQ(r.insertionCode, e.insertionCode) << what;
        EXPECT_EQ(r.serial, e.serial) << what;
        EXPECT_EQ(r.occupancy, e.occupancy) << what;
        EXPECT_EQ(r.bFactor, e.bFactor) << what;
        EXPECT_EQ(r.formalCharge, e.formalCharge) << what;
        EXPECT_EQ(r.label, e.label) << what;
        EXPECT_EQ(r.chainNumber, e.chainNumber) << what;
    }
}

TEST(StructureRecords, TitlesBondOrdersAndTheModelsOwnPlaces)
{
    // An order of 0 marks a bond whose file gives no order, as in the PDB and XYZ rows. The second
    // row cuts the TITLE records out of the PDB text, and the title then falls back to the
    // HEADER's classification.
    const struct {
        const char* name;
        std::string text;
        const char* title;
        std::vector<int> orders; // of the bonds in (first, second) order
    } rows[] = {
        { "x.pdb", Pdb, "A HAND-MADE PROTEIN", { 0 } },
        { "x.pdb",
            "HEADER    HYDROLASE                               01-JAN-00   1ABC\n"
                + Pdb.substr(Pdb.find("ATOM")),
            "HYDROLASE", { 0 } },
        { "x.xyz", Xyz, "water molecule", { 0 } },
        { "x.mol", V2000, "formaldehyde-ish", { 2, 1 } },
        { "x.mol", V3000, "v3000 name", { 3 } },
        { "x.cml", Cml, "water", { 1 } },
        { "x.cml", CmlArrays, "Hydroxide", { 1 } },
        { "x.cml", Cml1, "old", { 2 } },
    };
    for (const auto& row : rows) {
        ImportedModel m;
        Structure structure;
        ASSERT_EQ(ReadStructureText(row.text, row.name, m.model, m.host, &structure), 0) << row.name;
        EXPECT_EQ(structure.Title(), row.title) << row.name;
        EXPECT_FALSE(structure.convertedByOpenBabel);
        // The counts are asserted, not just expected, since the loops after them index by them.
        ASSERT_EQ(structure.bonds.Size(), row.orders.size()) << row.name;
        for (std::size_t j = 0; j < row.orders.size(); ++j)
            EXPECT_EQ(structure.bonds[j].order, row.orders[j]) << row.name << " bond " << j;
        // The places are the atoms and the lines the bonds, in order.
        ASSERT_EQ(static_cast<std::size_t>(m.model.placeCount), structure.atoms.Size()) << row.name;
        ASSERT_EQ(static_cast<std::size_t>(m.model.lineCount), structure.bonds.Size()) << row.name;
        // Both sides hold atom indices from 0, so a model line and the bond at the same index must
        // join the same two atoms in the same direction.
        for (std::size_t j = 0; j < structure.bonds.Size(); ++j) {
            EXPECT_EQ(m.model.lines[j].first, structure.bonds[j].first) << row.name;
            EXPECT_EQ(m.model.lines[j].second, structure.bonds[j].second) << row.name;
        }
    }

    // Our own files: the model holds what they say; the structure is empty and says so.
    ImportedModel own;
    Structure structure;
    ASSERT_EQ(ReadStructureText(EthanolOwnModel(), "x.MOL", own.model, own.host, &structure), 0);
    EXPECT_EQ(structure.format, StructureFormat::OwnModel);
    EXPECT_EQ(structure.atoms.Size(), 0u);
    // A failed read leaves the structure as it was.
    ImportedModel broken;
    Structure kept;
    ASSERT_EQ(ReadStructureText(Xyz, "x.xyz", broken.model, broken.host, &kept), 0);
    // The first line promises two atoms and only one follows, so the read returns 1. The structure
    // was filled by the read before; its title and two atoms must survive.
    EXPECT_EQ(ReadStructureText("2\n\nO 0 0 0\n", "y.xyz", broken.model, broken.host, &kept), 1);
    EXPECT_EQ(kept.Title(), "water molecule");
    EXPECT_EQ(kept.atoms.Size(), 2u);
}

std::string NumberedName(int i)
{
    std::string name = "n";
    name += std::to_string(i);
    return name;
}

TEST(StructureRecords, PdbBeyondItsColumns)
{
    // Chains told apart by TER records when their one-letter ids come round again; hybrid-36
    // serials and residue numbers; a serial of stars names no atom, and CONECT passes it over.
    std::string text;
    // The loop writes these one after another, and chain counts the records. The third A has the
    // letter of the first but must become a chain of its own.
    const char* ids[] = { "A", "B", "A", "A" };
    int chain = 0;
    for (const char* id : ids) {
        // A00Z is 10000 + 35 = 10035, as Z is the last digit of base 36. The fourth record's stars
        // must read as serial 0.
        text += PdbRecord("ATOM", chain == 3 ? "*****" : "A0001", " CA", ' ', "GLY", id[0],
            chain == 1 ? "A00Z" : "9999", ' ', 4.0 * chain, 0, 0, 1, 0, "C", "");
        // No TER follows the third record, so the third and fourth atoms share chain 2. The TER
        // after the fourth puts the water below in chain 3, although its letter is still A.
        if (chain != 2)
            text += "TER\n";
        ++chain;
    }
    // Lower-case hybrid-36 carries on where upper case ends, 26 leading letters further on. So
    // b000 is 10000 + 27 * 46656 = 1269712, 26 blocks for A to Z and one for a.
    text += PdbRecord("HETATM", "a0000", " O", ' ', "HOH", 'A', "b000", ' ', 20, 0, 0, 1, 0, "O", "");
    ImportedModel m;
    Structure structure;
    ASSERT_EQ(ReadStructureText(text, "x.pdb", m.model, m.host, &structure), 0) << m.host.message;
    ASSERT_EQ(structure.atoms.Size(), 5u);
    const std::int32_t chains[] = { 0, 1, 2, 2, 3 };
    const std::int32_t serials[] = { 100001, 100001, 100001, 0, 100000 + 26 * 36 * 36 * 36 * 36 };
    const std::int32_t numbers[] = { 9999, 10035, 9999, 9999, 10000 + 27 * 36 * 36 * 36 };
    for (std::size_t i = 0; i < 5; ++i) {
        const StructureAtomRecord r = structure.Record(i);
        EXPECT_EQ(r.chainNumber, chains[i]) << i;
        EXPECT_EQ(r.serial, serials[i]) << i;
        EXPECT_EQ(r.residueNumber, numbers[i]) << i;
    }
    // The chain number tells the chains apart; the letter stays as the file has it.
    EXPECT_EQ(structure.Record(2).chain, "A");
}

TEST(StructureRecords, NamesAreInternedOnce)
{
    NamePool pool;
    std::uint32_t ids[6] = {};
    const char* names[] = { "CA", "N", "CA", "", "HOH", "N" };
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pool.Intern(names[i], ids[i]));
    EXPECT_EQ(ids[0], ids[2]);
    EXPECT_EQ(ids[1], ids[5]);
    // The empty name has id 0 even though three other names were interned before it.
    EXPECT_EQ(ids[3], 0u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(pool.Name(ids[4]), "HOH");
    EXPECT_EQ(pool.Name(0), "");
    // Many names, past several growths of the table, all found again.
    std::vector<std::uint32_t> many;
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t id = 0;
        ASSERT_TRUE(pool.Intern(NumberedName(i), id));
        many.push_back(id);
    }
    // Interning each name again must return its first id, so growing the table may neither
    // renumber a name nor add it twice.
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t id = 0;
        ASSERT_TRUE(pool.Intern(NumberedName(i), id));
        EXPECT_EQ(id, many[static_cast<std::size_t>(i)]);
        EXPECT_EQ(pool.Name(id), NumberedName(i));
    }
}

} // namespace
