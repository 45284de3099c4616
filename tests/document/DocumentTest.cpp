// The document: which atom each place stands for, and the fit between the file's coordinates and
// the model's, for our own model files and for structure files of every format read from memory.
#include "document/Document.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct QuietHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char* text, const char*, std::uint16_t) override { message = text; }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
    std::string message;
};

struct Opened {
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    QuietHost host;

    explicit Opened(std::string_view text, std::string_view name)
    {
        document.SetModel(&model);
        status = document.OpenText(text, name, host);
    }
    std::int16_t status = 1;
};

double Distance(FilePoint a, FilePoint b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Three atoms far from the origin, so that a lost centre shows, in each format the readers take.
// Their coordinates in angstrom, in the file's order.
constexpr FilePoint Atoms[] = { { 10.5, -3.25, 7.0 }, { 11.75, -2.5, 6.125 }, { 9.0, -4.0, 8.5 } };

struct FormatCase {
    const char* name;
    const char* text;
};

const FormatCase Formats[] = {
    { "three.xyz", "3\nthree atoms\nO 10.5 -3.25 7.0\nH 11.75 -2.5 6.125\nH 9.0 -4.0 8.5\n" },
    { "three.pdb",
        "HETATM    1  O   HOH A   1      10.500  -3.250   7.000  1.00  0.00           O\n"
        "HETATM    2  H1  HOH A   1      11.750  -2.500   6.125  1.00  0.00           H\n"
        "HETATM    3  H2  HOH A   1       9.000  -4.000   8.500  1.00  0.00           H\n"
        "END\n" },
    { "three.mol",
        "three\n  hand-made\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
        "   10.5000   -3.2500    7.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   11.7500   -2.5000    6.1250 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    9.0000   -4.0000    8.5000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  1  3  1  0\nM  END\n" },
};

// A structure file: place i is atom i, and the fit carries the file's coordinates to the model's
// positions (to float precision) and back (exactly, within 1e-9 angstrom).
TEST(Document, StructureFilesMapPlacesToAtomsOneToOne)
{
    for (const FormatCase& c : Formats) {
        SCOPED_TRACE(c.name);
        Opened opened(c.text, c.name);
        ASSERT_EQ(opened.status, 0) << opened.host.message;
        const Document& document = opened.document;
        ASSERT_TRUE(document.FromStructureFile());
        EXPECT_EQ(document.FileStructure().atoms.Size(), 3u);
        ASSERT_EQ(opened.model.placeCount, 3);
        const ModelFit fit = document.Fit();
        EXPECT_NEAR(fit.centre.x, (10.5 + 11.75 + 9.0) / 3, 1e-12) << "the mean is the centre";
        for (std::int64_t place = 0; place < 3; ++place) {
            EXPECT_EQ(document.AtomOfPlace(place), place);
            EXPECT_EQ(document.PlaceOfAtom(place), place);
            const FilePoint file = Atoms[place];
            // The file's coordinates as read; the model's floats through the fit to their precision.
            EXPECT_LT(Distance(document.FilePosition(place), file), 1e-9);
            EXPECT_LT(Distance(fit.ModelToFile(opened.model.positions[place]), file), 1e-5);
            const FilePoint model = fit.FileToModel(file);
            const Vector3 stored = opened.model.positions[place];
            EXPECT_NEAR(model.x, static_cast<double>(stored.x), 1e-6);
            EXPECT_NEAR(model.y, static_cast<double>(stored.y), 1e-6);
            EXPECT_NEAR(model.z, static_cast<double>(stored.z), 1e-6);
            EXPECT_LT(Distance(fit.ModelToFile(model), file), 1e-9) << "the two conversions undo each other";
        }
        EXPECT_EQ(document.AtomOfPlace(3), -1);
        EXPECT_EQ(document.AtomOfPlace(-1), -1);
        EXPECT_EQ(document.PlaceOfAtom(3), -1);
        EXPECT_EQ(document.PlaceOfAtom(-1), -1);
    }
}

// Our own model file: a place stands for the atom of that place number, empty places for none;
// the file's origin is the centre, and the scale is the one the positions were multiplied by.
TEST(Document, ModelFilesNameAtomsByPlaceNumber)
{
    Opened opened("ATOM 2 3 0 0 1 RED\nATOM 5 -1 2 0 0.5 BLUE\nLINE 2 5\n", "two.MOL");
    ASSERT_EQ(opened.status, 0) << opened.host.message;
    const Document& document = opened.document;
    EXPECT_FALSE(document.FromStructureFile());
    EXPECT_EQ(document.FileStructure().format, StructureFormat::OwnModel);
    EXPECT_EQ(document.AtomOfPlace(0), -1) << "place 1 is empty";
    EXPECT_EQ(document.AtomOfPlace(1), 2);
    EXPECT_EQ(document.AtomOfPlace(4), 5);
    EXPECT_EQ(document.PlaceOfAtom(5), 4);
    EXPECT_EQ(document.PlaceOfAtom(1), -1);
    EXPECT_EQ(document.PlaceOfAtom(6), -1);

    const ModelFit fit = document.Fit();
    EXPECT_EQ(fit.centre.x, 0.0);
    EXPECT_EQ(fit.centre.y, 0.0);
    EXPECT_EQ(fit.centre.z, 0.0);
    EXPECT_EQ(fit.scale, static_cast<double>(static_cast<float>(1.8 / 4.0))) << "E = 3 + 1";
    EXPECT_EQ(opened.model.positions[1].x, 3.0f * static_cast<float>(1.8 / 4.0));
    EXPECT_LT(Distance(document.FilePosition(1), { 3, 0, 0 }), 1e-6);
    EXPECT_LT(Distance(document.FilePosition(4), { -1, 2, 0 }), 1e-6);
}

// A file that cannot be read leaves the document as it was: the same atoms and the same fit.
TEST(Document, BrokenFileKeepsMappingAndFit)
{
    Opened opened(Formats[0].text, Formats[0].name);
    ASSERT_EQ(opened.status, 0);
    const ModelFit before = opened.document.Fit();
    EXPECT_EQ(opened.document.OpenText("2\nbroken\nO 1 2\n", "broken.xyz", opened.host), 1);
    EXPECT_TRUE(opened.document.FromStructureFile());
    EXPECT_EQ(opened.document.Fit().centre.x, before.centre.x);
    EXPECT_EQ(opened.document.Fit().scale, before.scale);
    EXPECT_EQ(opened.document.AtomOfPlace(2), 2);
    EXPECT_EQ(opened.document.FilePosition(2).z, 8.5) << "the structure of the file read last";
}

// ---- Frames ----

struct OpenedFile {
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    QuietHost host;
    TempDirectory folder { "orbitrax-document" };
    std::string path;

    OpenedFile(const std::string& text, const std::string& name)
    {
        path = (folder.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        document.SetModel(&model);
        status = document.Open(path.c_str(), host);
        document.WaitForFrames();
    }
    std::int16_t status = 1;

    std::vector<Vector3> Positions() const
    {
        return std::vector<Vector3>(model.positions, model.positions + model.placeCount);
    }
};

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

// Three frames of the three atoms above: frame 2 is frame 1 moved by Shift, frame 3 has its
// last atom moved.
constexpr FilePoint Shift { 2.0, -1.0, 0.5 };

FilePoint InFrame(std::size_t frame, std::size_t atom)
{
    FilePoint p = Atoms[atom];
    if (frame == 1)
        p = { p.x + Shift.x, p.y + Shift.y, p.z + Shift.z };
    if (frame == 2 && atom == 2)
        p.z += 1.25;
    return p;
}

std::string XyzFrames()
{
    std::string text;
    for (std::size_t f = 0; f < 3; ++f) {
        text += "3\nframe " + std::to_string(f + 1) + "\n";
        const char* elements[] = { "O", "H", "H" };
        for (std::size_t i = 0; i < 3; ++i) {
            const FilePoint p = InFrame(f, i);
            char line[80];
            std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f\n", elements[i], p.x, p.y, p.z);
            text += line;
        }
    }
    return text;
}

std::string PdbFrames()
{
    std::string text = "TITLE     THREE MODELS\n";
    for (std::size_t f = 0; f < 3; ++f) {
        text += "MODEL        " + std::to_string(f + 1) + "\n";
        const char* names[] = { " O  ", " H1 ", " H2 " };
        const char* elements[] = { " O", " H", " H" };
        for (std::size_t i = 0; i < 3; ++i) {
            const FilePoint p = InFrame(f, i);
            char line[96];
            std::snprintf(line, sizeof line,
                "HETATM%5zu %s HOH A   1    %8.3f%8.3f%8.3f  1.00  0.00          %s\n", i + 1, names[i], p.x,
                p.y, p.z, elements[i]);
            text += line;
        }
        text += "ENDMDL\n";
    }
    return text + "END\n";
}

std::string SdfFrames()
{
    std::string text;
    for (std::size_t f = 0; f < 3; ++f) {
        text += "water " + std::to_string(f + 1)
            + "\n  hand-made\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n";
        const char* elements[] = { "O", "H", "H" };
        for (std::size_t i = 0; i < 3; ++i) {
            const FilePoint p = InFrame(f, i);
            char line[96];
            std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                p.x, p.y, p.z, elements[i]);
            text += line;
        }
        text += "  1  2  1  0\n  1  3  1  0\nM  END\n$$$$\n";
    }
    return text;
}

// Every frame goes through frame 1's fit: a frame moved as a whole is the model moved by the
// shift times the scale (a fit of its own would centre it again), lines and fit stay, the file
// coordinates are the frame's, and going back to frame 1 gives its positions bit for bit.
TEST(Document, FramesMoveTheAtomsThroughTheFitOfTheFirst)
{
    const std::pair<const char*, std::string> files[] = {
        { "frames.xyz", XyzFrames() },
        { "frames.pdb", PdbFrames() },
        { "frames.sdf", SdfFrames() },
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        OpenedFile opened(text, name);
        ASSERT_EQ(opened.status, 0) << opened.host.message;
        Document& document = opened.document;
        EXPECT_EQ(document.FrameCount(), 3u);
        EXPECT_EQ(document.Kind(), FrameSetKind::Trajectory);
        const std::vector<Vector3> first = opened.Positions();
        const ModelFit fit = document.Fit();
        const std::int32_t lines = opened.model.lineCount;

        FrameStatus status = document.SetFrame(1);
        ASSERT_TRUE(status.ok) << status.message;
        EXPECT_EQ(document.Frame(), 1u);
        EXPECT_EQ(document.Fit().scale, fit.scale);
        EXPECT_EQ(document.Fit().centre.x, fit.centre.x);
        EXPECT_EQ(opened.model.lineCount, lines);
        for (std::size_t i = 0; i < 3; ++i) {
            const Vector3 moved = opened.model.positions[i];
            EXPECT_NEAR(moved.x - first[i].x, Shift.x * fit.scale, 1e-5);
            EXPECT_NEAR(moved.y - first[i].y, Shift.y * fit.scale, 1e-5);
            EXPECT_NEAR(moved.z - first[i].z, Shift.z * fit.scale, 1e-5);
            EXPECT_LT(Distance(document.FilePosition(static_cast<std::int64_t>(i)), InFrame(1, i)), 1e-9);
        }
        status = document.SetFrame(2);
        ASSERT_TRUE(status.ok) << status.message;
        EXPECT_NEAR(opened.model.positions[2].z - first[2].z, 1.25 * fit.scale, 1e-5);
        status = document.SetFrame(0);
        ASSERT_TRUE(status.ok) << status.message;
        EXPECT_TRUE(SameBits(opened.Positions(), first)) << "frame 1 again is frame 1 exactly";
        EXPECT_LT(Distance(document.FilePosition(0), Atoms[0]), 1e-9);
    }
}

// A frame whose atoms differ from frame 1's, or that is not there: the message names the file,
// the line and the frame, the model stays where it was, and the frames before stay usable.
TEST(Document, AFrameThatDiffersIsAnErrorAndTheFramesBeforeStay)
{
    std::string text = XyzFrames();
    text += "2\nshort\nO 0 0 0\nH 1 0 0\n"; // frame 4, from line 16
    OpenedFile opened(text, "short.xyz");
    ASSERT_EQ(opened.status, 0) << opened.host.message;
    Document& document = opened.document;
    EXPECT_EQ(document.FrameCount(), 4u);
    ASSERT_TRUE(document.SetFrame(2).ok);
    const std::vector<Vector3> third = opened.Positions();
    FrameStatus status = document.SetFrame(3);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.message, "short.xyz, line 16: frame 4 has 2 atoms where frame 1 has 3");
    EXPECT_TRUE(SameBits(opened.Positions(), third));
    EXPECT_EQ(document.Frame(), 2u);
    status = document.SetFrame(6);
    EXPECT_EQ(status.message, "short.xyz: frame 7: the file has 4 frames");
    EXPECT_TRUE(document.SetFrame(1).ok) << "the frames before stay usable";

    // A file read from memory, or of one frame, has only frame 1.
    Opened fromMemory(Formats[0].text, Formats[0].name);
    EXPECT_EQ(fromMemory.document.FrameCount(), 1u);
    EXPECT_TRUE(fromMemory.document.SetFrame(0).ok);
    EXPECT_FALSE(fromMemory.document.SetFrame(1).ok);
}

// A long file is read frame 1 alone, to the same model as the whole text gives; the frames after
// it are there as in any other file. Frame 2's comment line makes the file long.
TEST(Document, ALongFileIsReadFrameOneAlone)
{
    const std::string frames = XyzFrames();
    const std::size_t second = frames.find("3\nframe 2\n");
    std::string text = frames.substr(0, second) + "3\n" + std::string(std::size_t { 33 } << 20, 'x')
        + frames.substr(second + 1 + std::strlen("\nframe 2"));
    OpenedFile opened(text, "long.xyz");
    ASSERT_EQ(opened.status, 0) << opened.host.message;
    Opened whole(frames.substr(0, second), "long.xyz");
    ASSERT_EQ(whole.status, 0);
    EXPECT_TRUE(SameBits(opened.Positions(),
        std::vector<Vector3>(whole.model.positions, whole.model.positions + whole.model.placeCount)));
    EXPECT_EQ(opened.model.lineCount, whole.model.lineCount);
    EXPECT_EQ(opened.document.FileStructure().Title(), "frame 1");
    EXPECT_EQ(opened.document.FrameCount(), 3u);
    ASSERT_TRUE(opened.document.SetFrame(1).ok);
    EXPECT_LT(Distance(opened.document.FilePosition(0), InFrame(1, 0)), 1e-9);
}

std::string CmlFrames(const std::string& afterFirst)
{
    std::string text = "<?xml version=\"1.0\"?>\n<cml xmlns=\"http://www.xml-cml.org/schema\">\n";
    for (std::size_t f = 0; f < 3; ++f) {
        text += "<molecule title=\"water " + std::to_string(f + 1) + "\"><atomArray>\n";
        const char* elements[] = { "O", "H", "H" };
        for (std::size_t i = 0; i < 3; ++i) {
            const FilePoint p = InFrame(f, i);
            char line[128];
            std::snprintf(line, sizeof line,
                "<atom id=\"a%zu\" elementType=\"%s\" x3=\"%.4f\" y3=\"%.4f\" z3=\"%.4f\"/>\n", i + 1,
                elements[i], p.x, p.y, p.z);
            text += line;
        }
        text += "</atomArray></molecule>\n";
        if (f == 0)
            text += afterFirst;
    }
    return text + "</cml>\n";
}

// Long PDB and CML files are read frame 1 alone (the header records or the XML root before it
// included), to the same model as the whole text; a PDB file with CONECT records after its models
// is read whole, for their bonds. The progress's total tells the text read.
TEST(Document, LongPdbAndCmlFilesAreReadFrameOneAlone)
{
    std::string remarks;
    while (remarks.size() < (std::size_t { 33 } << 20))
        remarks += "REMARK 999 A LONG FILE OF MODELS, PADDED BETWEEN THE FIRST AND THE SECOND          \n";
    const std::string pdb = PdbFrames();
    const std::size_t afterFirst = pdb.find("ENDMDL\n") + 7;
    const std::string longPdb = pdb.substr(0, afterFirst) + remarks + pdb.substr(afterFirst);
    const std::string withConect = longPdb.substr(0, longPdb.size() - 4) + "CONECT    1    2    3\nEND\n";
    const struct {
        const char* name;
        std::string text;
        bool frameOneOnly;
    } rows[] = {
        { "long.pdb", longPdb, true },
        { "conect.pdb", withConect, false },
        { "long.cml",
            CmlFrames("<!-- " + std::string(std::size_t { 33 } << 20, '-').replace(0, 1, " ") + " -->\n"),
            true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory folder { "orbitrax-document-long" };
        const std::string path = (folder.path() / row.name).string();
        std::ofstream(path, std::ios::binary) << row.text;
        alignas(float) static unsigned char block[ModelBlockSize];
        MoleculeModel model(block);
        Document document;
        QuietHost host;
        ReadProgress progress;
        document.SetModel(&model);
        document.SetReadProgress(&progress);
        ASSERT_EQ(document.Open(path.c_str(), host), 0) << host.message;
        document.WaitForFrames();
        if (row.frameOneOnly)
            EXPECT_LT(progress.total.load(), std::uint64_t { 1 } << 20);
        else
            EXPECT_EQ(progress.total.load(), row.text.size());
        Opened whole(row.text, row.name);
        ASSERT_EQ(whole.status, 0);
        EXPECT_TRUE(SameBits(std::vector<Vector3>(model.positions, model.positions + model.placeCount),
            std::vector<Vector3>(whole.model.positions, whole.model.positions + whole.model.placeCount)));
        EXPECT_EQ(model.lineCount, whole.model.lineCount);
        EXPECT_EQ(document.FileStructure().Title(), whole.document.FileStructure().Title());
        std::size_t named = 0;
        for (const std::uint8_t mark : document.FileStructure().namedByBondTable)
            named += mark;
        EXPECT_EQ(named, row.frameOneOnly ? 0u : 3u) << "atoms a CONECT record names";
        EXPECT_EQ(document.FrameCount(), 3u);
        ASSERT_TRUE(document.SetFrame(1).ok);
        EXPECT_LT(Distance(document.FilePosition(0), InFrame(1, 0)), 1e-9);
    }
}

// An SD file of different molecules is a set of molecules: each record is read whole with a fit
// and bonds of its own, and back at the first the model is the one first read.
TEST(Document, RecordsOfDifferentMoleculesAreBrowsed)
{
    const std::string text = SdfFrames().substr(0, SdfFrames().find("$$$$\n") + 5)
        + "methane\n  hand-made\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n"
          "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
          "    0.6300    0.6300    0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
          "   -0.6300   -0.6300    0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
          "   -0.6300    0.6300   -0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
          "    0.6300   -0.6300   -0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
          "  1  2  1  0\n  1  3  1  0\n  1  4  1  0\n  1  5  1  0\nM  END\n$$$$\n";
    OpenedFile opened(text, "two.sdf");
    ASSERT_EQ(opened.status, 0) << opened.host.message;
    Document& document = opened.document;
    EXPECT_EQ(document.FrameCount(), 2u);
    EXPECT_EQ(document.Kind(), FrameSetKind::Molecules);
    const std::vector<Vector3> water = opened.Positions();
    EXPECT_FALSE(document.SetFrame(1).ok);

    FrameStatus status = document.Molecule(1);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(document.MoleculeShown(), 1u);
    EXPECT_EQ(opened.model.placeCount, 5);
    EXPECT_EQ(opened.model.lineCount, 4);
    EXPECT_EQ(document.FileStructure().atoms.Size(), 5u);
    EXPECT_NEAR(document.Fit().centre.x, 0.0, 1e-12) << "fitted anew";
    EXPECT_FALSE(document.SetFrame(1).ok) << "frames are of the first molecule";
    EXPECT_FALSE(document.Molecule(2).ok);
    EXPECT_EQ(opened.model.placeCount, 5) << "a failed browse keeps the molecule";
    ASSERT_TRUE(document.Molecule(0).ok);
    EXPECT_TRUE(SameBits(opened.Positions(), water));
}

// Without a model the document names no atom and converts nothing.
TEST(Document, EmptyDocument)
{
    const Document document;
    EXPECT_EQ(document.Model(), nullptr);
    EXPECT_FALSE(document.FromStructureFile());
    EXPECT_EQ(document.AtomOfPlace(0), -1);
    EXPECT_EQ(document.PlaceOfAtom(1), -1);
    EXPECT_EQ(document.Fit().scale, 1.0);
}

} // namespace
