// The one structure -> ball model rule: every format gives the model, and the picture, of our own
// model file with one ATOM per atom and one LINE per bond; storage sized to large structures;
// the previous model kept when a file cannot be taken.
#include "ImportTestSupport.h"

#include "import/Readers.h"
#include "model/ModelStorage.h"
#include "platform/win/Gdi.h"
#include "render/Scene.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The picture and the painted client area (lines on) of a model, at 400 x 300.
struct Pictures {
    // A copy of the canvas bits. It stays comparable after the canvas is unlocked and the scene is
    // gone.
    std::vector<BYTE> picture;
    std::vector<std::uint32_t> painted;
};

// The client area as Paint leaves it with the lines on, on a surface the picture's size.
std::vector<std::uint32_t> PaintWithLines(Scene& scene)
{
    // The surface takes its size from the camera and is filled with one fixed value, so pixels
    // that Paint leaves alone still compare equal between two runs.
    Surface client;
    client.Resize(scene.GetCamera().pictureWidth, scene.GetCamera().pictureHeight, 0xFF000000u);
    const HDC dc = CreateSurfaceDC(&client, HWND());
    scene.SetLineOn(true);
    scene.Paint(dc);
    // The device context draws on the local surface, so it is deleted while that surface still
    // exists. The pixels are returned afterwards.
    DeleteSurfaceDC(dc);
    return client.pixels;
}

// Takes a model through the whole scene set-up with fixed lighting, size and background, so that
// two results can differ only through their models. The steps run in order: document, canvas,
// palette, then SetSize, which does the rendering. The checks are EXPECT and not ASSERT because a
// GoogleTest ASSERT returns without a value and cannot stand in a function that returns one.
Pictures Render(MoleculeModel& model, int width = 400, int height = 300)
{
    auto scene = std::make_unique<Scene>();
    Document document;
    document.SetModel(&model);
    scene->SetDocument(&document);
    scene->SetUpCanvas(Lighting {});
    EXPECT_TRUE(scene->CreateScenePalette());
    std::int16_t solid = 0;
    EXPECT_EQ(scene->SetSize(width, height, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
    Pictures result;
    const BYTE* bits = scene->Canvas().Bits();
    // The bytes are copied out before the buffers are unlocked on the next line, as the pointer
    // belongs to the canvas.
    result.picture.assign(bits, bits + scene->Canvas().ImageBytes());
    scene->Canvas().UnlockBuffers();
    result.painted = PaintWithLines(*scene);
    return result;
}

// Our own model file is read once as the reference, then the same molecule is read from the other
// formats and compared in three stages: the model fields, the rendered bits and the painted client
// area.
TEST(BallModelRule, EveryFormatGivesOurOwnModelFilesModelAndPicture)
{
    ImportedModel own;
    ASSERT_EQ(ReadModelText(EthanolOwnModel(), own.model, own.host), 0) << own.host.message;
    const Pictures expected = Render(own.model);
    const struct {
        // The name is passed to the reader with the text. Several rows share one, so failure
        // messages also quote the start of the text.
        const char* name;
        std::string text;
    } files[] = {
        { "x.xyz", EthanolXyz() },
        { "x.mol", EthanolV2000() },
        { "x.mol", EthanolV3000() },
        { "x.sdf", EthanolSd() },
        { "x.pdb", EthanolPdb(true) },
        { "x.pdb", EthanolPdb(false) }, // joined by distance: the same bonds
        { "x.cml", EthanolCmlElements() },
        { "x.cml", EthanolCmlArrays() },
        { "x.xyz.gz", Gzip(EthanolXyz()) },
    };
    for (const auto& file : files) {
        // A fresh model in each round, so the event list below holds what this one read reported
        // and nothing from the row before.
        ImportedModel m;
        ASSERT_EQ(m.Read(file.text, file.name), 0) << file.name << ": " << m.host.message;
        EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "enable", "tip 1" })) << file.name;
        ExpectSameModel(m.model, own.model, file.text.substr(0, 24));
        const Pictures pictures = Render(m.model);
        // The whole buffers must be equal, with no tolerance: one differing byte fails the row,
        // and the message names the file instead of listing pixels.
        EXPECT_TRUE(pictures.picture == expected.picture) << file.name << " " << file.text.substr(0, 24);
        EXPECT_TRUE(pictures.painted == expected.painted) << file.name << " " << file.text.substr(0, 24);
    }
}

TEST(BallModelRule, CentredOnTheMeanWhereverTheFileHasIt)
{
    // A fragment far from the file's origin shows in the middle, as large as at the origin.
    ImportedModel here, far;
    // The mean x is 0.6, so the atoms lie 0.6 to either side of it. In the second file the mean is
    // (500.6, -700, 30), which leaves the same two offsets.
    ASSERT_EQ(here.Read("2\n\nC 0 0 0\nO 1.2 0 0\n"), 0);
    ASSERT_EQ(far.Read("2\n\nC 500 -700 30\nO 501.2 -700 30\n"), 0);
    EXPECT_EQ(here.model.positions[0].x, -far.model.positions[1].x) << "symmetric about the mean";
    // Subtracting near 500 rounds differently from subtracting near 0, hence a small tolerance in
    // place of equality.
    EXPECT_NEAR(far.model.positions[0].x, here.model.positions[0].x, 1e-4);
    // Both atoms have y = -700, so the mean is -700 too and the difference is exactly zero.
    EXPECT_EQ(far.model.positions[0].y, 0.0f);
}

// Deuterium must be taken as an element with a colour and radius of its own, and two atoms 5 apart
// must stay unjoined.
TEST(BallModelRule, HydrogenIsotopesAndAStructureWithoutBonds)
{
    ImportedModel m;
    ASSERT_EQ(m.Read("2\n\nD 0 0 0\nAr 0 0 5\n"), 0);
    EXPECT_EQ(m.model.colours[0], 7);
    // The quotient is compared and not the two radii, so the check holds whatever common scale the
    // model applies to them.
    EXPECT_FLOAT_EQ(m.model.radii[0] / m.model.radii[1], 1.20f / 1.88f);
    EXPECT_EQ(m.model.lineCount, 0) << "no chain is made up";
    // With no lines the host gets "gray", where the ethanol files, which have bonds, give "enable"
    // and "tip 1".
    EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "gray" }));
}

TEST(LargeStructures, A100000AtomProteinSizedFileWorksThrough)
{
    // 33333 waters on a 3.1 angstrom grid and one sodium ion beyond them: 100000 atoms, two
    // bonds a water. Serials wrap at five digits, as PDB writers do.
    std::string text;
    // A record comes to 79 characters with its newline, so 81 an atom is enough and the text grows
    // without being reallocated.
    text.reserve(100000 * 81);
    char line[96];
    int serial = 0;
    auto atom = [&](const char* name, double x, double y, double z, const char* element) {
        ++serial;
        // PDB is read by column, so a number must not outgrow its field. The 100000th atom is
        // written with serial 0, since six digits would push its coordinates one column to the
        // right.
        std::snprintf(line, sizeof line,
            "HETATM%5d %-4s HOH W%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial % 100000, name,
            (serial / 3) % 10000, x, y, z, element);
        text += line;
    };
    // The index is split into x, y and z steps of a 33 by 33 grid: i = 1090 gives x step 1, y step
    // 0, z step 1. Both hydrogens lie 0.9572 from their oxygen, while atoms of different waters
    // stay more than 2 apart, so joining by distance finds two bonds a water and none between
    // waters.
    for (int i = 0; i < 33333; ++i) {
        const double x = 3.1 * (i % 33), y = 3.1 * ((i / 33) % 33), z = 3.1 * (i / (33 * 33));
        atom(" O", x, y, z, " O");
        atom(" H1", x + 0.9572, y, z, " H");
        atom(" H2", x - 0.2400, y + 0.9266, z, " H");
    }
    // More than 17 away from the nearest water, so it gets no bond. It brings the count from 99999
    // to 100000.
    atom("NA", -10, -10, -10, "NA");

    ImportedModel m;
    ASSERT_EQ(m.Read(text, "waters.pdb"), 0) << m.host.message;
    ASSERT_EQ(m.model.placeCount, 100000);
    ASSERT_EQ(m.model.lineCount, 66666);
    // The storage is exactly as large as the structure, without spare places.
    EXPECT_EQ(m.model.PlaceCapacity(), 100000);
    EXPECT_EQ(m.model.lines[0].first, 0);
    EXPECT_EQ(m.model.lines[0].second, 1);
    // Places count from 0 here. The last water has atoms 99996 to 99998, and its second hydrogen
    // ends the last line; the sodium at 99999 is in none.
    EXPECT_EQ(m.model.lines[66665].second, 99998);

    // The picture, the lines, the views, the zoom and a turn all run on it.
    auto scene = std::make_unique<Scene>();
    Document document;
    document.SetModel(&m.model);
    scene->SetDocument(&document);
    scene->SetUpCanvas(Lighting {});
    ASSERT_TRUE(scene->CreateScenePalette());
    std::int16_t solid = 0;
    ASSERT_EQ(scene->SetSize(640, 480, RGB(0, 0, 0), solid), SizeOutcome::Rendered);
    EXPECT_TRUE(scene->ViewFrom(ViewSide::Top, solid));
    EXPECT_TRUE(scene->Zoom(ZoomStep::In, solid));
    scene->SetSpin(12, 0);
    scene->TurnBySpin();
    EXPECT_TRUE(scene->Redraw(solid));
    (void)PaintWithLines(*scene);
    // Four matches one rendering each for SetSize, ViewFrom, Zoom and Redraw. The turn and the
    // paint add none to the count.
    EXPECT_EQ(scene->RenderCount(), 4u);

    // Our own model file afterwards is read into the fixed table again, with its own rules.
    ASSERT_EQ(m.Read("ATOM 1 0 0 0 1 RED\nATOM 300 0 0 0 1 RED\n"), 1);
    EXPECT_EQ(m.host.message, "Line 2\nAtom place 300 out of range (1 to 256).");
    EXPECT_EQ(m.model.PlaceCapacity(), MaxPlaces);
    // Unlike a structure file that cannot be taken, a failed read of our own format leaves the
    // model empty.
    EXPECT_EQ(m.model.placeCount, 0);
}

// Two models are read from the same text. The tests run their failing reads on m, while before is
// left alone as the reference that m must still equal.
class KeepsThePreviousModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m.Read(EthanolPdb(true), "before.pdb"), 0);
        ASSERT_EQ(before.Read(EthanolPdb(true), "before.pdb"), 0);
    }
    // The storage limit outlives a single test, so it is lifted here even when the test that
    // lowered it has failed.
    void TearDown() override { SetModelStorageLimit(SIZE_MAX); }

    void ExpectUnchanged() { ExpectSameModel(m.model, before.model, "the previous model"); }

    ImportedModel m;
    ImportedModel before;
};

TEST_F(KeepsThePreviousModel, PastTheCapacity)
{
    const std::string over = std::to_string(std::int64_t { MaxStructureAtoms } + 1);
    EXPECT_EQ(m.Read(over + "\n\nC 0 0 0\n", "huge.xyz"), 1);
    EXPECT_EQ(m.host.message,
        "huge.xyz, line 1:\n" + over + " atoms: the most a structure may hold is "
            + std::to_string(MaxStructureAtoms) + ".");
    ExpectUnchanged();
}

// The rows fit one place for each 320 bytes, held between 2,000,000 and 200,000,000. For 24 GiB,
// 25,769,803,776 / 320 = 80,530,636.8, rounded down. For 512 MiB the quotient is 1,677,721, so the
// lower bound applies.
TEST(Capacity, SetByTheMemoryThereIs)
{
    const struct {
        std::uint64_t bytes;
        std::int32_t places;
    } rows[] = {
        { 0, 2'000'000 }, // nothing known: the least
        { std::uint64_t { 1 } << 29, 2'000'000 }, // 512 MiB: still the least
        { std::uint64_t { 24 } << 30, 80'530'636 }, // 24 GiB: over 20,000,000
        { std::uint64_t { 1 } << 40, 200'000'000 }, // 1 TiB: the most, so that lines stay 32-bit
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlaceCapacityFor(row.bytes), row.places) << row.bytes;
    EXPECT_EQ(MaxStructureAtoms, PlaceCapacityFor(MemoryForTheProcess()));
    // At the upper bound this makes 800,000,000 bonds, which still fits a signed 32-bit count.
    EXPECT_EQ(MaxStructureBonds, 4 * MaxStructureAtoms);
    EXPECT_GT(MemoryForTheProcess(), 0u);
}

TEST_F(KeepsThePreviousModel, OutOfMemory)
{
    // Two ethanol models live already (m and before): a third does not fit.
    SetModelStorageLimit(3 * ModelStorageBytes(9, 8) - 1);
    EXPECT_EQ(m.Read(EthanolXyz(), "x.xyz"), 1);
    EXPECT_EQ(m.host.message, "x.xyz:\nnot enough memory for 9 atoms and 8 bonds.");
    ExpectUnchanged();
    SetModelStorageLimit(SIZE_MAX);
    EXPECT_EQ(m.Read(EthanolXyz(), "x.xyz"), 0) << "and reads once the memory is there";
}

TEST_F(KeepsThePreviousModel, AFileThatCannotBeOpened)
{
    const std::filesystem::path missing
        = std::filesystem::temp_directory_path() / "orbitrax-no-such-file.pdb";
    m.host.events.clear();
    // The message gives the full path and no line number, as no text was ever read.
    EXPECT_EQ(ReadStructureFile(missing.c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message, "Could not open " + missing.string());
    ExpectUnchanged();
}

// orbitrax-render runs the same reader: each example writes the picture of our own model file of
// the same molecule, and a broken file writes nothing.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        directory = temp.path();
    }

    // Binary mode keeps the PNG bytes as they are. A file that cannot be opened gives an empty
    // string, so callers must check for that before comparing two results.
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The arguments go into the shell command as they stand, so callers put their own quotes
    // around paths. The error output is written to a file that the next run overwrites.
    int Run(const std::string& arguments, std::string* errors = nullptr)
    {
        const std::filesystem::path log = directory / "stderr.txt";
        const std::string command
            = std::string("'") + ORBITRAX_RENDER_TOOL + "' " + arguments + " 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        if (errors != nullptr)
            *errors = ReadFile(log);
        // std::system returns a wait status and not the exit code. -1 stands for an end other than
        // a normal exit, so it can never match an expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDirectory temp { "orbitrax-import" };
    std::filesystem::path directory;
};

TEST_F(RenderTool, EachExampleDrawsLikeOurOwnModelFile)
{
    const std::string examples = std::string(ORBITRAX_SOURCE_DIR) + "/examples/";
    // Our own model file from the MDL example: the structure, centred, in ATOM and LINE records.
    Structure structure;
    ReadProblem problem;
    ASSERT_TRUE(ReadMdl(ReadFile(examples + "caffeine.mol"), structure, problem)) << problem.text;
    double mean[3] = {};
    for (const StructureAtom& a : structure.atoms) {
        mean[0] += a.x;
        mean[1] += a.y;
        mean[2] += a.z;
    }
    const double n = static_cast<double>(structure.atoms.Size());
    std::string own;
    char line[160];
    int place = 1;
    for (const StructureAtom& a : structure.atoms) {
        // Elements are atomic numbers. Caffeine holds only H, C, N and O, so the last branch of
        // the colour means C or H and that of the radius means H. These values must agree with
        // what the importer assigns, or the pictures differ.
        const char* colour = a.element == 7 ? "BLUE" : a.element == 8 ? "RED" : "WHITE";
        const char* radius = a.element == 6 ? "1.70"
            : a.element == 7                ? "1.55"
            : a.element == 8                ? "1.52"
                                            : "1.20";
        // The mean is subtracted in double and the result narrowed to float before printing.
        // Seventeen digits carry a double through text unchanged, so the tool reads back exactly
        // these float values.
        std::snprintf(line, sizeof line, "ATOM %d %.17g %.17g %.17g %s %s\n", place++,
            static_cast<double>(static_cast<float>(a.x - mean[0] / n)),
            static_cast<double>(static_cast<float>(a.y - mean[1] / n)),
            static_cast<double>(static_cast<float>(a.z - mean[2] / n)), radius, colour);
        own += line;
    }
    std::vector<std::pair<int, int>> bonds;
    // Bonds count atoms from 0, while the ATOM records above number their places from 1.
    for (const StructureBond& b : structure.bonds)
        bonds.emplace_back(b.first + 1, b.second + 1);
    // LINE records go out by first place, then second, whatever order the MDL file lists its bonds
    // in.
    std::sort(bonds.begin(), bonds.end());
    for (const auto& [a, b] : bonds) {
        std::snprintf(line, sizeof line, "LINE %d %d\n", a, b);
        own += line;
    }
    const std::filesystem::path ownFile = directory / "caffeine-own.MOL";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool opens it.
    std::ofstream(ownFile) << own;
    ASSERT_EQ(
        Run("'" + ownFile.string() + "' '" + (directory / "own.png").string() + "' --size 320x240 --lines"),
        0);
    const std::string expected = ReadFile(directory / "own.png");
    // Without this, a missing reference picture would equal any other missing picture and the loop
    // below would pass on nothing.
    ASSERT_FALSE(expected.empty());
    for (const char* example : { "caffeine.xyz", "caffeine.mol", "caffeine.sdf", "caffeine.pdb",
             "caffeine.cml", "caffeine.xyz.gz" }) {
        const std::filesystem::path out = directory / (std::string(example) + ".png");
        ASSERT_EQ(Run("'" + examples + example + "' '" + out.string() + "' --size 320x240 --lines"), 0)
            << example;
        EXPECT_TRUE(ReadFile(out) == expected) << example;
    }
}

TEST_F(RenderTool, ABrokenFileExitsWith1AndWritesNothing)
{
    const std::filesystem::path broken = directory / "broken.pdb";
    // The record stops at column 38, the end of the x field, so y and z are absent.
    std::ofstream(broken) << "ATOM      1  N   MET A   1      27.340\n";
    const std::filesystem::path out = directory / "out.png";
    std::string errors;
    EXPECT_EQ(Run("'" + broken.string() + "' '" + out.string() + "'", &errors), 1);
    // On the error stream the message stays on one line: the break after the place is written as "
    // / ".
    EXPECT_EQ(errors, "broken.pdb, line 1: / the record ends before its coordinates (columns 31-54).\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
