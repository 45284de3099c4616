// The document: which atom each place stands for, and the fit between the file's coordinates and
// the model's, for our own model files and for structure files of every format read from memory.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
