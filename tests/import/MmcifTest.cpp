// The mmCIF reader: the same structure written as PDB and as mmCIF (converted by an independent
// program) gives the same records and the same model; label and author ids, models, alternate
// locations, the bond tables, CIF quoting, broken files with the line or item named, models as
// frames, metal bonds on request and a cancelled read.
#include "ImportTestSupport.h"
#include "document/Document.h"
#include "import/BallModel.h"
#include "import/MmcifReader.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawnp takes the environment as an argument; handing it this one gives the converter the
// same variables as the test process.
extern char** environ;

namespace {

// The whole file byte for byte, binary so that line ends and pictures stay as they are. A file
// that cannot be opened gives an empty string, not an error, so callers that compare two files
// must first check that one is not empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text gemmi writes for a PDB text, empty when gemmi is not there or fails.
std::string ConvertWithGemmi(const std::string& pdb)
{
    // mkdtemp writes the folder's real name over the six X's, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/orbitrax-mmcif-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return {};
    const std::string in = std::string(folder) + "/in.pdb", out = std::string(folder) + "/out.cif";
    std::ofstream(in, std::ios::binary) << pdb;
    // argv wants pointers to writable characters, so the first two words live in strings of their
    // own. They must outlive the spawn call, and the list must end with a null pointer.
    std::string program = "gemmi", verb = "convert";
    char* argv[] = { program.data(), verb.data(), const_cast<char*>(in.c_str()),
        const_cast<char*>(out.c_str()), nullptr };
    pid_t child = 0;
    int status = -1;
    std::string converted;
    // The order matters: there is a child to wait for only when the spawn returned 0, and status
    // can be taken apart only once waitpid has returned that child. The output is read only after
    // a normal exit with code 0; in all other cases converted stays empty.
    if (posix_spawnp(&child, "gemmi", nullptr, nullptr, argv, environ) == 0
        && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        converted = ReadAll(out);
    // rmdir removes only an empty folder, so both files go first. The output may not exist when
    // the conversion failed; the results of these calls are ignored for that reason.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    return converted;
}

// One atom line in the fixed columns of a PDB file, 80 characters and a line end. The name is
// padded on the right to four columns, so the caller writes the leading blank itself: " CA" puts
// the C in column 14, where a one-letter element stands. The values must fit their widths, because
// a longer one pushes all the later columns to the right.
std::string PdbAtom(const char* record, int serial, const char* name, char alt, const char* residue,
    char chain, int number, char insertion, double x, double y, double z, double occupancy, double bFactor,
    const char* element, const char* charge = "")
{
    char line[128];
    std::snprintf(line, sizeof line,
        "%-6s%5d %-4s%c%-3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s%-2s\n", record, serial, name,
        alt, residue, chain, number, insertion, x, y, z, occupancy, bFactor, element, charge);
    return line;
}

// Two cysteines joined by a disulfide, one with an insertion code and two locations of its
// side chain, a charged lysine nitrogen in another chain, and a water: each record kind once.
std::string ProteinPdb()
{
    // The SSBOND line names the second cysteine as 2A, number and insertion code together, so it
    // finds its residue only if the code is read too. The two CB locations have occupancies 0.60
    // and 0.40, and the water has 0.50 without any alternate.
    return "TITLE     TWO CYSTEINES AND A WATER\n"
           "SSBOND   1 CYS A    1    CYS A    2A                         1555   1555  2.04  \n"
        + PdbAtom("ATOM", 1, " N", ' ', "CYS", 'A', 1, ' ', 0.000, 0.000, 0.000, 1.00, 10.00, "N")
        + PdbAtom("ATOM", 2, " CA", ' ', "CYS", 'A', 1, ' ', 1.458, 0.000, 0.000, 1.00, 11.00, "C")
        + PdbAtom("ATOM", 3, " C", ' ', "CYS", 'A', 1, ' ', 2.009, 1.420, 0.000, 1.00, 12.00, "C")
        + PdbAtom("ATOM", 4, " O", ' ', "CYS", 'A', 1, ' ', 1.251, 2.390, 0.000, 1.00, 13.00, "O")
        + PdbAtom("ATOM", 5, " CB", ' ', "CYS", 'A', 1, ' ', 1.986, -0.760, -1.210, 1.00, 14.00, "C")
        + PdbAtom("ATOM", 6, " SG", ' ', "CYS", 'A', 1, ' ', 3.800, -0.760, -1.210, 1.00, 15.00, "S")
        + PdbAtom("ATOM", 7, " N", ' ', "CYS", 'A', 2, 'A', 3.332, 1.560, 0.000, 1.00, 16.00, "N")
        + PdbAtom("ATOM", 8, " CA", ' ', "CYS", 'A', 2, 'A', 3.970, 2.870, 0.000, 1.00, 17.00, "C")
        + PdbAtom("ATOM", 9, " CB", 'A', "CYS", 'A', 2, 'A', 5.200, 2.870, -0.900, 0.60, 18.00, "C")
        + PdbAtom("ATOM", 10, " CB", 'B', "CYS", 'A', 2, 'A', 5.100, 3.200, -1.000, 0.40, 19.00, "C")
        + PdbAtom("ATOM", 11, " SG", ' ', "CYS", 'A', 2, 'A', 5.000, 1.200, -1.700, 1.00, 20.00, "S")
        + PdbAtom("ATOM", 12, " NZ", ' ', "LYS", 'B', 7, ' ', 9.000, 9.000, 9.000, 1.00, 21.00, "N", "1+")
        + PdbAtom("HETATM", 13, " O", ' ', "HOH", 'C', 101, ' ', -4.000, 4.000, 4.000, 0.50, 30.00, "O")
        + "END\n";
}

// Two models of two atoms, one of them with two locations.
std::string ModelsPdb()
{
    // Serials start again at 1 in the second model, whose atoms differ from the first model's only
    // by y = 1. Both locations of C1 have occupancy 0.50, so occupancy alone does not choose
    // between them and the two readers must settle the tie alike.
    return "TITLE     TWO MODELS\nMODEL        1\n"
        + PdbAtom("HETATM", 1, " C1", 'A', "LIG", 'A', 1, ' ', 0.000, 0.000, 0.000, 0.50, 1.00, "C")
        + PdbAtom("HETATM", 2, " C1", 'B', "LIG", 'A', 1, ' ', 0.100, 0.000, 0.000, 0.50, 1.00, "C")
        + PdbAtom("HETATM", 3, " O1", ' ', "LIG", 'A', 1, ' ', 1.400, 0.000, 0.000, 1.00, 1.00, "O")
        + "ENDMDL\nMODEL        2\n"
        + PdbAtom("HETATM", 1, " C1", 'A', "LIG", 'A', 1, ' ', 0.000, 1.000, 0.000, 0.50, 1.00, "C")
        + PdbAtom("HETATM", 2, " C1", 'B', "LIG", 'A', 1, ' ', 0.100, 1.000, 0.000, 0.50, 1.00, "C")
        + PdbAtom("HETATM", 3, " O1", ' ', "LIG", 'A', 1, ' ', 1.400, 1.000, 0.000, 1.00, 1.00, "O")
        + "ENDMDL\nEND\n";
}

// Compares by index, so the atoms must come in the same order as well as with the same values. An
// ASSERT in here leaves only this function; the calling test goes on.
void ExpectSameRecords(const Structure& pdb, const Structure& cif, const std::string& what)
{
    // The loop reads both structures up to the first one's size, so unequal sizes must stop it
    // here.
    ASSERT_EQ(pdb.atoms.Size(), cif.atoms.Size()) << what;
    for (std::size_t i = 0; i < pdb.atoms.Size(); ++i) {
        const StructureAtomRecord a = pdb.Record(i), b = cif.Record(i);
        const std::string at = what + " atom " + std::to_string(i);
        EXPECT_EQ(a.element, b.element) << at;
        // Coordinates may differ by 1e-9, far less than the last of the three decimals in the
        // file, so a digit lost in conversion still shows.
        EXPECT_NEAR(a.x, b.x, 1e-9) << at;
        EXPECT_NEAR(a.y, b.y, 1e-9) << at;
        EXPECT_NEAR(a.z, b.z, 1e-9) << at;
        EXPECT_EQ(a.atomName, b.atomName) << at;
        EXPECT_EQ(a.residueName, b.residueName) << at;
        EXPECT_EQ(a.chain, b.chain) << at;
        EXPECT_EQ(a.residueNumber, b.residueNumber) << at;
        EXPECT_EQ(a.insertionCode, b.insertionCode) << at;
        EXPECT_EQ(a.alternateLocation, b.alternateLocation) << at;
        EXPECT_EQ(a.serial, b.serial) << at;
        EXPECT_FLOAT_EQ(a.occupancy, b.occupancy) << at;
        EXPECT_FLOAT_EQ(a.bFactor, b.bFactor) << at;
        EXPECT_EQ(a.formalCharge, b.formalCharge) << at;
    }
}

TEST(Mmcif, TheSameFileAsPdbAndAsMmcifGivesTheSameRecordsAndModel)
{
    // With sameTitle false the titles of that row are not compared; its atoms and its model are.
    const struct {
        const char* name;
        std::string pdb;
        bool sameTitle;
    } rows[] = {
        { "caffeine", ReadAll(std::string(ORBITRAX_SOURCE_DIR) + "/examples/caffeine.pdb"), false },
        { "protein", ProteinPdb(), true },
        { "models", ModelsPdb(), true },
    };
    for (const auto& row : rows) {
        const std::string cif = ConvertWithGemmi(row.pdb);
        // The skip leaves the whole test, not just this row, because without the converter no row
        // has anything to compare.
        if (cif.empty())
            GTEST_SKIP() << "gemmi is needed to convert the fixtures (scripts/deps.sh installs it)";
        // Fresh models for each row, so nothing of the previous structure can make two models look
        // alike.
        ImportedModel fromPdb, fromCif;
        Structure pdb, mmcif;
        // The last argument receives the structure behind the model, so one read yields both the
        // records and the model compared below.
        ASSERT_EQ(ReadStructureText(row.pdb, "x.pdb", fromPdb.model, fromPdb.host, &pdb), 0) << row.name;
        ASSERT_EQ(ReadStructureText(cif, "x.cif", fromCif.model, fromCif.host, &mmcif), 0)
            << row.name << ": " << fromCif.host.message;
        // Makes sure that the converted text was recognised as mmCIF, so that two different
        // readers are compared.
        EXPECT_EQ(mmcif.format, StructureFormat::Mmcif);
        ExpectSameRecords(pdb, mmcif, row.name);
        // Stricter than the records: this asks for equal bits, where the coordinates above had a
        // small tolerance.
        ExpectSameModel(fromPdb.model, fromCif.model, row.name);
        if (row.sameTitle) {
            EXPECT_EQ(pdb.Title(), mmcif.Title()) << row.name;
        }
    }
}

// Ethanol in three models, each turned and moved from the last, its oxygen in two locations.
std::string EthanolModelsPdb()
{
    // Each model has ten atom lines for nine atoms, because the oxygen is written twice. Serials
    // run from 1 to 10 in each model, and the atom names take their number from the place in the
    // sample: C1, C2, O3, H4 and so on.
    std::string text = "TITLE     ETHANOL MODELS\n";
    for (int k = 0; k < 3; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "MODEL     %4d\n", k + 1);
        text += line;
        // The angle is in radians and taken from the sample itself, not from the previous model:
        // 0, 0.4 and 0.8 about the z axis.
        const double turn = 0.4 * k;
        int serial = 1;
        for (std::size_t i = 0; i < std::size(Ethanol); ++i) {
            const SampleAtom& a = Ethanol[i];
            // A turn about z, then a shift of 0.25 per model along x. For the first carbon in the
            // second model (k = 1): -1.213 * 0.921 + 0.224 * 0.389 + 0.25 = -0.780.
            const double x = a.x * std::cos(turn) - a.y * std::sin(turn) + 0.25 * k;
            const double y = a.x * std::sin(turn) + a.y * std::cos(turn);
            const std::string name = std::string(" ") + a.symbol + std::to_string(i + 1);
            // Index 2 is the oxygen. Only it has a location letter and an occupancy below 1.
            const char alt = i == 2 ? 'A' : ' ';
            text += PdbAtom("HETATM", serial++, name.c_str(), alt, "EOH", 'A', 1, ' ', x, y, a.z + 0.1 * k,
                i == 2 ? 0.6 : 1.0, 5.0, a.symbol);
            // The second location lies 0.3 further along x and does not take the 0.1 * k rise in
            // z. From the second model on z therefore tells the two apart: in the third, location
            // A is at 0.2 and B at 0.
            if (i == 2)
                text += PdbAtom("HETATM", serial++, name.c_str(), 'B', "EOH", 'A', 1, ' ', x + 0.3, y, a.z,
                    0.4, 5.0, a.symbol);
        }
        text += "ENDMDL\n";
    }
    return text + "END\n";
}

std::string ReadFileText(const std::filesystem::path& path) { return ReadAll(path.string()); }

// The tool's exit status, with its errors.
int RunRenderTool(const std::string& arguments, const std::filesystem::path& log)
{
    // The single quotes keep the shell from splitting paths at blanks. The arguments go in as they
    // are, so the caller quotes the paths within them. The log is written anew by each run and
    // holds the errors of the last one only.
    const std::string command
        = std::string("'") + ORBITRAX_RENDER_TOOL + "' " + arguments + " 2>'" + log.string() + "'";
    // system returns a wait status, not the exit code. A tool ended by a signal, or a shell that
    // could not be started, gives -1, which no exit code equals.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same models as PDB MODELs, as mmCIF models and as gzip-compressed mmCIF: the same frames,
// coordinate for coordinate, the same model in each, and the same picture of each.
TEST(Mmcif, ModelsAreFramesAsPdbModelsAre)
{
    const std::string pdb = EthanolModelsPdb();
    const std::string cif = ConvertWithGemmi(pdb);
    if (cif.empty())
        GTEST_SKIP() << "gemmi is needed to convert the fixtures (scripts/deps.sh installs it)";
    TempDirectory temp { "orbitrax-mmcif-frames" };
    const std::filesystem::path dir = temp.path();
    const std::string paths[]
        = { (dir / "models.pdb").string(), (dir / "models.cif").string(), (dir / "models.cif.gz").string() };
    // Each stream is a temporary that is closed at the end of its statement, so the files are
    // complete on disk before a document opens them.
    std::ofstream(paths[0], std::ios::binary) << pdb;
    std::ofstream(paths[1], std::ios::binary) << cif;
    std::ofstream(paths[2], std::ios::binary) << Gzip(cif);
    // Declared before the documents, which are given pointers to these models, so that the models
    // are destroyed after them.
    ImportedModel models[3];
    Document documents[3];
    for (int f = 0; f < 3; ++f) {
        documents[f].SetModel(&models[f].model);
        ASSERT_EQ(documents[f].Open(paths[f].c_str(), models[f].host), 0)
            << paths[f] << ": " << models[f].host.message;
        // The frame count is checked after this wait, not straight after Open.
        documents[f].WaitForFrames();
        ASSERT_EQ(documents[f].FrameCount(), 3u) << paths[f];
    }
    const std::size_t atoms = std::size(Ethanol);
    // Nine atoms, not ten: the oxygen's second location does not count as an atom of its own.
    ASSERT_EQ(documents[1].FileStructure().atoms.Size(), atoms);
    // Starts with a jump to the last frame, goes back to the first, then forward, and ends on a
    // frame already shown. A frame whose positions depended on the one shown before it would
    // differ here.
    for (const std::size_t k : { 2u, 0u, 1u, 2u }) {
        for (int f = 0; f < 3; ++f) {
            const FrameStatus status = documents[f].GoTo(k);
            ASSERT_TRUE(status.ok) << paths[f] << ": " << status.message;
        }
        for (std::size_t i = 0; i < atoms; ++i) {
            const FilePoint a = documents[0].FilePosition(static_cast<std::int64_t>(i));
            for (int f = 1; f < 3; ++f) {
                const FilePoint b = documents[f].FilePosition(static_cast<std::int64_t>(i));
                // Plain equality, no tolerance: the PDB and the mmCIF text must lead to the same
                // doubles in every frame.
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                    << paths[f] << ", frame " << k + 1 << ", atom " << i + 1;
            }
        }
        // The first location's oxygen, not the second's, in every frame.
        const FilePoint oxygen = documents[1].FilePosition(2);
        // Index 2 is the oxygen. Its z in the sample is 0, so location A is expected at 0, 0.1 and
        // 0.2 in the three frames.
        EXPECT_NEAR(oxygen.z, Ethanol[2].z + 0.1 * static_cast<double>(k), 1e-9);
        ExpectSameModel(models[0].model, models[1].model, "frame " + std::to_string(k + 1));
        ExpectSameModel(models[0].model, models[2].model, "gzip, frame " + std::to_string(k + 1));
    }
    // Frames count from 0, so with three of them 3 is the first index past the end and has to be
    // refused.
    EXPECT_FALSE(documents[1].GoTo(3).ok);

    const std::filesystem::path log = dir / "stderr.txt";
    const char* names[] = { "pdb", "cif", "gz" };
    for (int f = 0; f < 3; ++f) {
        // The render tool puts the frame number in place of %d, counted from 1, which gives names
        // such as cif-2.png.
        const std::string out = (dir / (std::string(names[f]) + "-%d.png")).string();
        ASSERT_EQ(RunRenderTool("'" + paths[f] + "' '" + out + "' --frames 1:last --size 160x120", log), 0)
            << ReadFileText(log);
    }
    for (int k = 1; k <= 3; ++k) {
        const std::string want = ReadFileText(dir / ("pdb-" + std::to_string(k) + ".png"));
        // A missing picture reads as empty text, and two missing ones would compare equal; this
        // check rules that out.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(ReadFileText(dir / ("cif-" + std::to_string(k) + ".png")), want) << "frame " << k;
        EXPECT_EQ(ReadFileText(dir / ("gz-" + std::to_string(k) + ".png")), want) << "gzip, frame " << k;
    }
    // Had the tool drawn the same frame each time, the comparisons above would still hold. Two
    // frames with different pictures show that it moved on.
    EXPECT_NE(ReadFileText(dir / "cif-1.png"), ReadFileText(dir / "cif-2.png"));
}

// A data block with one atom_site loop of 19 columns; each row must give its 19 values in the
// order of the tags. The extra items go in before the loop, so they need not care how the rows
// end.
std::string AtomSite(const std::string& rows, const std::string& extra = "")
{
    return "data_test\n" + extra
        + "loop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
          "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
          "_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
          "_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n"
          "_atom_site.pdbx_formal_charge\n_atom_site.auth_seq_id\n_atom_site.auth_asym_id\n"
          "_atom_site.auth_atom_id\n_atom_site.pdbx_PDB_model_num\n"
        + rows;
}

// The atoms have different label and author ids on purpose (chain B and X, residue 5 and 105), so
// a mix-up of the two sets shows up as a wrong value.
TEST(Mmcif, LabelAndAuthorIdsModelsAndLocations)
{
    const std::string text = AtomSite("ATOM 1 N N . ALA B 5 ? 0 0 0 1 2 ? 105 X N 1\n"
                                      "ATOM 2 C CA A ALA B 5 A 1.5 0 0 0.7 3 ? 105 X CA 1\n"
                                      "ATOM 3 C CA B ALA B 5 A 1.6 0 0 0.3 3 ? 105 X CA 1\n"
                                      "HETATM 4 Fe FE . FE C . ? 9 9 9 1 4 2 201 X FE 1\n"
                                      "ATOM 5 N N . ALA B 5 ? 0 1 0 1 2 ? 105 X N 2\n"
                                      "ATOM 6 C CA A ALA B 5 A 1.5 1 0 0.7 3 ? 105 X CA 2\n"
                                      "ATOM 7 C CA B ALA B 5 A 1.6 1 0 0.3 3 ? 105 X CA 2\n"
                                      "HETATM 8 Fe FE . FE C . ? 9 10 9 1 4 2 201 X FE 2\n",
        "_struct.title\n;A text field\ntitle\n;\n");
    Structure s;
    ReadProblem problem;
    ASSERT_TRUE(ReadMmcif(text, s, problem)) << problem.line << ": " << problem.text;
    // The line break within the text field becomes one blank, and the one before the closing
    // semicolon adds nothing.
    EXPECT_EQ(s.Title(), "A text field title");
    // Eight rows leave three atoms: the four rows of model 2 are passed over, and of the two CA
    // locations only A, with occupancy 0.7, is kept.
    ASSERT_EQ(s.atoms.Size(), 3u);
    // Record indices close up over the location left out, so the iron is at 2, while its serial is
    // still the 4 of the file.
    const StructureAtomRecord ca = s.Record(1), fe = s.Record(2);
    // The plain chain and residue number are the author's, X and 105; the label ids are kept
    // beside them, B and 5.
    EXPECT_EQ(ca.chain, "X");
    EXPECT_EQ(ca.labelChain, "B");
    EXPECT_EQ(ca.residueNumber, 105);
    EXPECT_EQ(ca.labelResidueNumber, 5);
    EXPECT_EQ(ca.alternateLocation, 'A');
    EXPECT_EQ(ca.insertionCode, 'A');
    EXPECT_EQ(ca.x, 1.5);
    EXPECT_EQ(fe.element, 26);
    EXPECT_EQ(fe.formalCharge, 2);
    // A label_seq_id of "." reads as 0, which is how an atom without a place in a polymer sequence
    // is stored.
    EXPECT_EQ(fe.labelResidueNumber, 0);
    EXPECT_EQ(fe.serial, 4);
    EXPECT_TRUE(s.Columns() & LabelChainColumn);
    // The second model (a frame, read by the trajectory) adds nothing: its iron is not the
    // first model's.
    EXPECT_EQ(s.atoms[2].y, 9.0);

    // A later model is passed over whatever it holds: broken rows too.
    Structure first;
    ASSERT_TRUE(ReadMmcif(AtomSite("ATOM 1 N N . ALA B 5 ? 0 0 0 1 2 ? 105 X N 1\n"
                                   "ATOM 2 C C . ALA B 5 ? 0 x 0 1 2 ? 105 X C 2\n"),
        first, problem))
        << problem.text;
    EXPECT_EQ(first.atoms.Size(), 1u);
}

// Looks for the pair in the order in which it is stored, a before b, and judges by the first
// match. A pair that is present with another order gives false, just like one that is absent.
bool HasBond(const Structure& s, int a, int b, int order)
{
    for (const StructureBond& bond : s.bonds) {
        if (bond.first == a && bond.second == b)
            return bond.order == order;
    }
    return false;
}

TEST(Mmcif, BondTables)
{
    // Cys 1 SG - Cys 2 SG disulfide, a covalent link with an order, a metal bond, a link to a
    // symmetry mate, a partner that is not there; a component's own bonds with their orders.
    const std::string conn
        = "loop_\n_struct_conn.id\n_struct_conn.conn_type_id\n_struct_conn.ptnr1_label_asym_id\n"
          "_struct_conn.ptnr1_label_seq_id\n_struct_conn.ptnr1_label_atom_id\n"
          "_struct_conn.ptnr1_auth_asym_id\n_struct_conn.ptnr1_auth_seq_id\n"
          "_struct_conn.ptnr1_symmetry\n_struct_conn.ptnr2_label_asym_id\n"
          "_struct_conn.ptnr2_label_seq_id\n_struct_conn.ptnr2_label_atom_id\n"
          "_struct_conn.ptnr2_auth_asym_id\n_struct_conn.ptnr2_auth_seq_id\n"
          "_struct_conn.ptnr2_symmetry\n_struct_conn.pdbx_value_order\n"
          "disulf1 disulf A 1 SG P 11 1_555 A 2 SG P 12 1_555 ?\n"
          "covale1 covale A 2 CA P 12 1_555 B . C1 Q 50 1_555 doub\n"
          "metalc1 metalc A 1 SG P 11 1_555 C . ZN R 60 1_555 ?\n"
          "disulf2 disulf A 1 SG P 11 1_555 A 2 SG P 12 2_555 ?\n"
          "covale2 covale A 9 SG P 19 1_555 A 2 SG P 12 1_555 ?\n"
          "loop_\n_chem_comp_bond.comp_id\n_chem_comp_bond.atom_id_1\n_chem_comp_bond.atom_id_2\n"
          "_chem_comp_bond.value_order\nLIG C1 O1 DOUB\nLIG C1 C2 SING\n";
    // The bond checks below use the places of these rows counted from 0: the two SG are 0 and 1,
    // CA is 2, C1, O1 and C2 are 3 to 5 and the zinc is 6.
    const std::string rows = "ATOM 1 S SG . CYS A 1 ? 0 0 0 1 0 ? 11 P SG 1\n"
                             "ATOM 2 S SG . CYS A 2 ? 2 0 0 1 0 ? 12 P SG 1\n"
                             "ATOM 3 C CA . CYS A 2 ? 3 1 0 1 0 ? 12 P CA 1\n"
                             "HETATM 4 C C1 . LIG B . ? 5 1 0 1 0 ? 50 Q C1 1\n"
                             "HETATM 5 O O1 . LIG B . ? 6 1 0 1 0 ? 50 Q O1 1\n"
                             "HETATM 6 C C2 . LIG B . ? 5 2 0 1 0 ? 50 Q C2 1\n"
                             "HETATM 7 ZN ZN . ZN C . ? 0 2 0 1 0 ? 60 R ZN 1\n";
    const struct {
        const char* name;
        bool metal;
    } cases[] = { { "without metal bonds", false }, { "with metal bonds", true } };
    for (const auto& c : cases) {
        Structure s;
        ReadProblem problem;
        // The braces fill the options by position, so the metal bond switch has to stay the first
        // member.
        ASSERT_TRUE(ReadMmcif(AtomSite(rows, conn), s, problem, { c.metal })) << problem.line << problem.text;
        // Disulfide, covalent link and two component bonds make 4; the metalc row makes the fifth
        // when asked for.
        EXPECT_EQ(s.bonds.Size(), c.metal ? 5u : 4u) << c.name;
        // The order "?" in the file is kept as 0, meaning that none was given. A stated order
        // comes through as its number, as doub does with 2 in the next line.
        EXPECT_TRUE(HasBond(s, 0, 1, 0)) << c.name;
        EXPECT_TRUE(HasBond(s, 2, 3, 2)) << c.name;
        EXPECT_TRUE(HasBond(s, 3, 4, 2)) << c.name;
        EXPECT_TRUE(HasBond(s, 3, 5, 1)) << c.name;
        EXPECT_EQ(HasBond(s, 0, 6, 0), c.metal) << c.name;
        // The metal and its partner are not joined by distance either.
        ASSERT_EQ(s.namedByBondTable.Size(), 7u);
        // The zinc is marked with the option off as well: its metalc row counts as naming it even
        // when it yields no bond.
        EXPECT_EQ(s.namedByBondTable[6], 1);
        // C2 has a bond from the component table and still is not marked, so the mark comes from
        // the link table alone.
        EXPECT_EQ(s.namedByBondTable[5], 0);
    }
}

TEST(Mmcif, QuotingMissingValuesAndOtherBlocks)
{
    // Three rows, each with a different oddity: a quoted name holding an apostrophe and a number
    // with its uncertainty in brackets, an element X that stands for no atom, and a missing
    // element. A second data block follows with an atom of its own.
    const std::string text
        = "# a comment\ndata_first\n_struct.title 'it''s \"quoted\"'\n"
          "loop_\n_atom_site.type_symbol\n_atom_site.label_atom_id\n_atom_site.label_comp_id\n"
          "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
          "C \"C1'\" 'A B' 1(2) 2 3 ?\n"
          "X 'X' . 0 0 0 .\n"
          ". O5 HOH 4 5 6 1 # the element from the name\n"
          "data_second\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
          "_atom_site.Cartn_z\nN 0 0 0\n";
    Structure s;
    ReadProblem problem;
    ASSERT_TRUE(ReadMmcif(text, s, problem)) << problem.line << ": " << problem.text;
    // In CIF a quote closes a string only when white space follows it. The doubled apostrophe is
    // therefore two plain characters and not an escape for one.
    EXPECT_EQ(s.Title(), "it''s \"quoted\"");
    // The row with X and the nitrogen of the second block are both missing from the count; only
    // the first block is read.
    ASSERT_EQ(s.atoms.Size(), 2u);
    // An X atom is left out and counted, while an unknown symbol such as Qq in the next test fails
    // the whole read.
    EXPECT_EQ(s.leftOutAtoms, 1);
    EXPECT_EQ(s.Record(0).atomName, "C1'");
    EXPECT_EQ(s.Record(0).residueName, "A B");
    // The "(2)" after the number is its standard uncertainty and is not part of the value.
    EXPECT_EQ(s.Record(0).x, 1.0);
    // The type_symbol is ".", so the element comes from the name O5: oxygen, 8.
    EXPECT_EQ(s.Record(1).element, 8);
    EXPECT_EQ(s.Record(1).occupancy, 1.0f);
}

TEST(Mmcif, BrokenFilesNameTheLineOrTheItem)
{
    const std::string head = "data_x\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
                             "_atom_site.Cartn_z\n";
    const struct {
        const char* name;
        std::string text;
        std::int64_t line;
        const char* message;
    } rows[] = {
        { "no data block", "loop_\n_atom_site.id\n1\n", 1, "expected block header" },
        { "no atom_site", "data_x\n_struct.title t\n", 0, "no _atom_site loop" },
        { "no coordinates", "data_x\nloop_\n_atom_site.id\n_atom_site.type_symbol\n1 C\n", 2, "Cartn_x" },
        { "a coordinate that is no number", head + "C 1 2 3\nC 1 y 3\n", 8,
            "_atom_site.Cartn_y \"y\" is not a coordinate" },
        { "a coordinate out of bounds", head + "C 1 2 1e29\n", 7,
            "_atom_site.Cartn_z \"1e29\" is not a coordinate" },
        { "an infinite coordinate", head + "C inf 2 3\n", 7, "\"inf\" is not a coordinate" },
        { "an occupancy that is no number",
            "data_x\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_"
            "z\n"
            "_atom_site.occupancy\nC 1 2 3 nan\n",
            8, "_atom_site.occupancy \"nan\" is not a number" },
        { "no coordinate", head + "C 1 ? 3\n", 7, "has no coordinates" },
        { "an unknown element", head + "Qq 1 2 3\n", 7, "_atom_site.type_symbol \"Qq\" is not an element" },
        { "a row cut short", head + "C 1 2 3\nC 1 2\n", 9, "ends within a row: 3 of its 4" },
        { "an unterminated quote", head + "C 1 2 '3\n", 7, "unterminated 'string'" },
        { "an unterminated text field", head + "C 1 2\n;3\n", 9, "unterminated text field" },
        { "a second atom_site loop", head + "C 1 2 3\nloop_\n_atom_site.id\n1\n", 9,
            "a second _atom_site loop" },
        // After the first model the rows are only passed over, to the next tag, whatever they
        // hold (here a text field with a line that looks like a tag); what follows is read.
        { "a second atom_site loop after later models",
            head
                + "_atom_site.pdbx_PDB_model_num\nC 1 2 3 1\nC 1 2 3 2\n'x _y' 1 2 3 "
                  "2\nloop_\n_atom_site.id\n1\n",
            12, "a second _atom_site loop" },
        { "a loop cut short after later models",
            head
                + "_atom_site.pdbx_PDB_model_num\nC 1 2 3 1\nC 1 2 3 2\n;a text field\n_with a tag "
                  "line\n;\n1 2 3 "
                  "2\nloop_\n_struct_conn.id\n_struct_conn.conn_type_id\nc1\n",
            18, "ends within a row: 1 of its 2" },
        { "a charge out of range",
            "data_x\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_"
            "z\n"
            "_atom_site.pdbx_formal_charge\nC 1 2 3 300\n",
            8, "out of range" },
    };
    for (const auto& row : rows) {
        Structure s;
        ReadProblem problem;
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
        EXPECT_FALSE(ReadMmcif(row.text, s, problem)) << row.name;
        EXPECT_EQ(problem.line, row.line) << row.name << ": " << problem.text;
        EXPECT_NE(std::string(problem.text).find(row.message), std::string::npos)
            << row.name << ": " << problem.text;
    }

    // What follows the later models is read as ever: a title, and a link of the first model's.
    Structure linked;
    ReadProblem problem;
    // The last row of model 2 has stop_ on its own line, so passing over rows must notice the end
    // of the loop there too and not only at a tag on a new line.
    ASSERT_TRUE(ReadMmcif(head
            + "_atom_site.label_atom_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
              "_atom_site.pdbx_PDB_model_num\nS 0 0 0 SA A 1 1\nS 2 0 0 SB A 1 1\nS 0 1 0 SA A 1 2\n"
              "S 2 1 0 SB A 1 2 stop_\n_struct.title 'after the models'\nloop_\n_struct_conn.conn_type_id\n"
              "_struct_conn.ptnr1_label_asym_id\n_struct_conn.ptnr1_label_seq_id\n_struct_conn.ptnr1_label_"
              "atom_id\n"
              "_struct_conn.ptnr2_label_asym_id\n_struct_conn.ptnr2_label_seq_id\n_struct_conn.ptnr2_label_"
              "atom_id\n"
              "disulf A 1 SA A 1 SB\n",
        linked, problem))
        << problem.line << ": " << problem.text;
    EXPECT_EQ(linked.atoms.Size(), 2u);
    EXPECT_EQ(linked.Title(), "after the models");
    // The disulf row names SA and SB, which both models contain; it must join the two atoms kept
    // from the first model, once.
    EXPECT_EQ(linked.bonds.Size(), 1u);

    // Through the file reader: the message names the file and the line.
    ImportedModel m;
    EXPECT_EQ(m.Read(head + "C 1 y 3\n", "bad.cif"), 1);
    EXPECT_NE(m.host.message.find("bad.cif"), std::string::npos) << m.host.message;
    EXPECT_NE(m.host.message.find("7"), std::string::npos) << m.host.message;
}

TEST(Mmcif, GzipIsReadToo)
{
    const std::string text = AtomSite("ATOM 1 N N . ALA B 5 ? 0 0 0 1 2 ? 105 X N 1\n"
                                      "ATOM 2 C CA . ALA B 5 ? 1.5 0 0 1 2 ? 105 X CA 1\n");
    ImportedModel plain, packed;
    ASSERT_EQ(plain.Read(text, "x.cif"), 0) << plain.host.message;
    ASSERT_EQ(packed.Read(Gzip(text), "x.cif.gz"), 0) << packed.host.message;
    ExpectSameModel(plain.model, packed.model, "gzip");
    // The text has no bond table, so the single line comes from the distance of 1.5 between N and
    // CA.
    EXPECT_EQ(plain.model.lineCount, 1);
}

// A water box of the given number of waters, in rows as the archive writes them.
std::string WaterBox(int waters)
{
    std::string text = "data_box\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
                       "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.Cartn_x\n"
                       "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
    char line[512];
    for (int w = 0; w < waters; ++w) {
        // Waters stand on a grid 3.1 apart, 100 to a row and 100 rows to a layer. Number 12345 is
        // at column 45, row 23, layer 1, which is (139.5, 71.3, 3.1).
        const double x = 3.1 * (w % 100), y = 3.1 * (w / 100 % 100), z = 3.1 * (w / 10000);
        // All three atoms of a water are written in one call, with serials 3w + 1 to 3w + 3, so
        // they run on without gaps.
        std::snprintf(line, sizeof line,
            "HETATM %d O O HOH %.3f %.3f %.3f 1\nHETATM %d H H1 HOH %.3f %.3f %.3f 1\n"
            "HETATM %d H H2 HOH %.3f %.3f %.3f 1\n",
            3 * w + 1, x, y, z, 3 * w + 2, x + 0.957, y, z, 3 * w + 3, x - 0.24, y + 0.927, z);
        text += line;
    }
    return text;
}

// A cancel flag set before the read or while it runs: the reader stops with "cancelled" short of
// the end of the text, and a document keeps the file it showed, with no message.
TEST(Mmcif, ACancelledReadStopsAndChangesNothing)
{
    // 300000 rows, enough that the read is still under way when the other thread sets the flag.
    const std::string box = WaterBox(100000);
    std::atomic<bool> cancel { true };
    std::atomic<std::uint64_t> parsed { 0 };
    MmcifOptions options;
    options.cancel = &cancel;
    options.progress = &parsed;
    Structure s;
    ReadProblem problem;
    EXPECT_FALSE(ReadMmcif(box, s, problem, options));
    EXPECT_STREQ(problem.text, "cancelled");
    // With the flag set beforehand the reader must stop before it reports any progress. The thread
    // below also relies on this 0 to know when the next read has begun.
    EXPECT_EQ(parsed.load(), 0u);

    // Set from another thread once the read has begun.
    cancel = false;
    std::thread canceller([&] {
        // Waits for the first progress the reader reports, so the cancel falls within the read and
        // not before it. A reader that reported none would leave this loop, and the join after it,
        // waiting for good.
        while (parsed.load() == 0)
            std::this_thread::yield();
        cancel = true;
    });
    Structure partial;
    // The result is kept and checked after the join: leaving the test while the thread is still
    // joinable would end the whole program.
    const bool read = ReadMmcif(box, partial, problem, options);
    canceller.join();
    EXPECT_FALSE(read);
    EXPECT_STREQ(problem.text, "cancelled");
    EXPECT_LT(parsed.load(), box.size());

    // Without a cancel, progress reaches the end.
    cancel = false;
    Structure whole;
    ASSERT_TRUE(ReadMmcif(WaterBox(10), whole, problem, options)) << problem.text;
    // The counter still holds what the cancelled read left in it, so an exact match means the
    // reader stores its position in bytes and does not add to the old value.
    EXPECT_EQ(parsed.load(), WaterBox(10).size());
    // The ball model after the read stops too, the model untouched.
    cancel = true;
    ImportedModel unbuilt;
    // The build has its own cancel argument and must stop by itself, because the read before it
    // finished normally. Neither places in the model nor bonds in the structure may be left
    // behind.
    EXPECT_FALSE(BuildBallModel(whole, unbuilt.model, problem, &cancel));
    EXPECT_STREQ(problem.text, "cancelled");
    EXPECT_EQ(unbuilt.model.placeCount, 0);
    EXPECT_TRUE(whole.bonds.Empty());

    TempDirectory temp { "orbitrax-mmcif-cancel" };
    const std::string small = (temp.path() / "small.cif").string(),
                      large = (temp.path() / "large.cif").string();
    std::ofstream(small, std::ios::binary) << WaterBox(2);
    std::ofstream(large, std::ios::binary) << box;
    for (const bool before : { true, false }) {
        SCOPED_TRACE(before ? "set before" : "set while reading");
        ImportedModel m;
        Document document;
        document.SetModel(&m.model);
        // Gives the document something to keep: two waters, six atoms, which must still be there
        // after the cancelled read.
        ASSERT_EQ(document.Open(small.c_str(), m.host), 0) << m.host.message;
        // Cleared so that any message found later comes from the second Open.
        m.host.message.clear();
        ReadProgress progress;
        // Attached only after the small file is open, so done is still 0 when the large read
        // starts and the thread below does not fire early.
        document.SetReadProgress(&progress);
        std::atomic<bool> stop { before };
        std::thread stopper([&] {
            // When the flag is set from the start there is nothing to wait for, and the loop is
            // passed at once.
            while (!before && progress.done.load() == 0)
                std::this_thread::yield();
            stop = true;
        });
        const std::int16_t status = document.Open(large.c_str(), m.host, &stop);
        stopper.join();
        EXPECT_EQ(status, 1);
        // The status is 1, as for a file that fails to read; the empty message is what sets a
        // cancelled read apart.
        EXPECT_EQ(m.host.message, "");
        EXPECT_EQ(document.FileStructure().atoms.Size(), 6u);
        EXPECT_EQ(m.model.placeCount, 6);
        // A read cancelled before it began may have no total yet. Comparing with 1 then asks for
        // done to be 0.
        EXPECT_LT(progress.done.load(), progress.total.load() > 0 ? progress.total.load() : 1);
    }
}

// A zinc held by two cysteine sulfurs through metalc rows: a bond of the structure, and a line of
// the picture, only with the option, in the document and in orbitrax-render.
TEST(Mmcif, MetalCoordinationIsABondOnlyOnRequest)
{
    // The rows give label ids only, without author ids, symmetry or order; that is enough to find
    // both partners. The zinc has "." as its residue number here, as it has in its atom row.
    const std::string conn
        = "loop_\n_struct_conn.id\n_struct_conn.conn_type_id\n_struct_conn.ptnr1_label_asym_id\n"
          "_struct_conn.ptnr1_label_seq_id\n_struct_conn.ptnr1_label_atom_id\n"
          "_struct_conn.ptnr2_label_asym_id\n_struct_conn.ptnr2_label_seq_id\n"
          "_struct_conn.ptnr2_label_atom_id\n"
          "metalc1 metalc A 1 SG C . ZN\nmetalc2 metalc A 2 SG C . ZN\n";
    const std::string rows = "ATOM 1 S SG . CYS A 1 ? -2.3 0 0 1 0 ? 1 A SG 1\n"
                             "ATOM 2 S SG . CYS A 2 ? 2.3 0 0 1 0 ? 2 A SG 1\n"
                             "HETATM 3 ZN ZN . ZN C . ? 0 0 0 1 0 ? 9 C ZN 1\n";
    TempDirectory temp { "orbitrax-mmcif-metal" };
    const std::string path = (temp.path() / "zinc.cif").string();
    std::ofstream(path, std::ios::binary) << AtomSite(rows, conn);
    const std::filesystem::path log = temp.path() / "stderr.txt";
    std::string pictures[2];
    for (const bool metal : { false, true }) {
        SCOPED_TRACE(metal ? "with metal bonds" : "without");
        ImportedModel m;
        Document document;
        document.SetModel(&m.model);
        // Set before Open, so that the read itself takes the option into account.
        document.SetMetalBonds(metal);
        ASSERT_EQ(document.Open(path.c_str(), m.host), 0) << m.host.message;
        const Structure& s = document.FileStructure();
        EXPECT_EQ(s.bonds.Size(), metal ? 2u : 0u);
        EXPECT_EQ(HasBond(s, 0, 2, 0), metal);
        EXPECT_EQ(HasBond(s, 1, 2, 0), metal);
        // Without the option there is no line at all, so the zinc is not joined to the sulfurs 2.3
        // away by distance either.
        EXPECT_EQ(m.model.lineCount, metal ? 2 : 0);
        const std::string out = (temp.path() / (metal ? "metal.bmp" : "plain.bmp")).string();
        ASSERT_EQ(
            RunRenderTool(
                "'" + path + "' '" + out + "' --lines --size 120x90" + (metal ? " --metal-bonds" : ""), log),
            0)
            << ReadFileText(log);
        pictures[metal ? 1 : 0] = ReadFileText(out);
        // Without this a picture that was not written would differ from the other one and let the
        // last check pass.
        ASSERT_FALSE(pictures[metal ? 1 : 0].empty());
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the metal's lines are drawn";
}

} // namespace
