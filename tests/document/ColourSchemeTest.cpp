// Colour schemes: the colour each scheme gives each atom of small hand-made files, as a table.
#include "document/ColourScheme.h"
#include "document/Document.h"
#include "import/Elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct QuietHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

struct Opened {
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    QuietHost host;

    Opened(std::string_view text, std::string_view name)
    {
        document.SetModel(&model);
        status = document.OpenText(text, name, host);
    }
    std::int16_t status = 1;
};

// Four atoms far apart (no bonds): chains A, A, B, C; B-factors 10, 20, 30, 20.
constexpr char FourPdb[] = "ATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00 10.00           N\n"
                           "HETATM    2 FE   HEM A   2       5.000   0.000   0.000  1.00 20.00          FE\n"
                           "HETATM    3  O   HOH B   3      10.000   0.000   0.000  1.00 30.00           O\n"
                           "ATOM      4  CA  GLY C   4      15.000   0.000   0.000  1.00 20.00           C\n"
                           "END\n";

constexpr char TwoXyz[] = "2\nno records but elements\nZn 0 0 0\nCa 5 0 0\n";

constexpr char WaterMol[] = "ATOM 1 0.0 -0.39 0.0 1.52 RED\n"
                            "ATOM 2 0.757 0.195 0.0 1.20 WHITE\n";

std::vector<std::uint32_t> Colours(const Document& document, ColourScheme scheme)
{
    GrowableArray<std::uint32_t> colours;
    EXPECT_TRUE(SchemeColours(document, scheme, colours));
    return { colours.begin(), colours.end() };
}

struct SchemeCase {
    const char* file;
    const char* name;
    ColourScheme scheme;
    std::vector<std::uint32_t> colours;
};

TEST(ColourScheme, EachSchemeColoursEachAtom)
{
    const std::uint32_t nitrogen = ElementRgb(7);
    const std::uint32_t iron = ElementRgb(26);
    const std::uint32_t oxygen = ElementRgb(8);
    const std::uint32_t carbon = ElementRgb(6);
    const SchemeCase cases[] = {
        { FourPdb, "four.pdb", ColourScheme::Default, { nitrogen, iron, oxygen, carbon } },
        { FourPdb, "four.pdb", ColourScheme::Element, { nitrogen, iron, oxygen, carbon } },
        { FourPdb, "four.pdb", ColourScheme::Chain,
            { ChainColours[0], ChainColours[0], ChainColours[1], ChainColours[2] } },
        { FourPdb, "four.pdb", ColourScheme::Residue, { 0xC8C8C8, NoRecordRgb, NoRecordRgb, 0xEBEBEB } },
        { FourPdb, "four.pdb", ColourScheme::BFactor, { 0x0000FF, 0xFFFFFF, 0xFF0000, 0xFFFFFF } },
        { FourPdb, "four.pdb", ColourScheme::Rainbow, { 0x0000FF, 0x00FFAA, 0xAAFF00, 0xFF0000 } },
        // The ball model's own colours: N blue, Fe cyan, O red, C white.
        { FourPdb, "four.pdb", ColourScheme::Model, { 0x0000FF, 0x00FFFF, 0xFF0000, 0xFFFFFF } },
        // Zinc and calcium, one cyan in the ball model, apart by element.
        { TwoXyz, "two.xyz", ColourScheme::Default, { ElementRgb(30), ElementRgb(20) } },
        { TwoXyz, "two.xyz", ColourScheme::Model, { 0x00FFFF, 0x00FFFF } },
        { TwoXyz, "two.xyz", ColourScheme::Chain, { ChainColours[0], ChainColours[0] } },
        { TwoXyz, "two.xyz", ColourScheme::Residue, { NoRecordRgb, NoRecordRgb } },
        { TwoXyz, "two.xyz", ColourScheme::BFactor, { NoRecordRgb, NoRecordRgb } },
        // Our own model file: its eight colours by default; it names no element, chain or B-factor.
        { WaterMol, "water.MOL", ColourScheme::Default, { 0xFF0000, 0xFFFFFF } },
        { WaterMol, "water.MOL", ColourScheme::Element, { ElementRgb(0), ElementRgb(0) } },
        { WaterMol, "water.MOL", ColourScheme::BFactor, { NoRecordRgb, NoRecordRgb } },
        { WaterMol, "water.MOL", ColourScheme::Rainbow, { 0x0000FF, 0xFF0000 } },
    };
    for (const SchemeCase& c : cases) {
        const Opened opened(c.file, c.name);
        ASSERT_EQ(opened.status, 0) << c.name;
        EXPECT_EQ(Colours(opened.document, c.scheme), c.colours)
            << c.name << " " << ColourSchemeName(c.scheme);
    }
}

// Parts coloured by schemes of their own lie over the view's scheme in the order given; a part
// coloured over whole is dropped; reading a file drops them all.
TEST(ColourScheme, PartsAreColouredOverTheSchemeInOrder)
{
    Opened opened(FourPdb, "four.pdb");
    ASSERT_EQ(opened.status, 0);
    Document& document = opened.document;
    const std::uint32_t n = ElementRgb(7);
    const std::uint32_t fe = ElementRgb(26);
    const std::uint32_t c = ElementRgb(6);
    struct Step {
        ColourScheme scheme;
        const char* expression;
        std::vector<std::uint32_t> colours; // over the chain scheme
        std::size_t parts;
    };
    const Step steps[] = {
        { ColourScheme::Element, "index 1-2", { n, fe, ChainColours[1], ChainColours[2] }, 1 },
        { ColourScheme::Rainbow, "index 2-3", { n, 0x00FFAA, 0xAAFF00, ChainColours[2] }, 2 },
        { ColourScheme::Residue, "none", { n, 0x00FFAA, 0xAAFF00, ChainColours[2] }, 2 },
        // The first part is coloured over whole: it goes; the rainbow keeps atom 3.
        { ColourScheme::Default, "index 1-2 or name CA", { n, fe, 0xAAFF00, c }, 2 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expression);
        SelectionError error;
        ASSERT_TRUE(document.ColourPart(step.scheme, step.expression, error)) << error.Message();
        EXPECT_EQ(Colours(document, ColourScheme::Chain), step.colours);
        EXPECT_EQ(document.ColourOverrides().size(), step.parts);
    }
    EXPECT_EQ(document.ColourOverrides()[0].places, (std::vector<std::uint8_t> { 0, 0, 1, 0 }));
    SelectionError error;
    EXPECT_FALSE(document.ColourPart(ColourScheme::Chain, "chain", error));
    EXPECT_EQ(document.ColourOverrides().size(), 2u) << "a mistake colours nothing";
    ASSERT_EQ(document.OpenText(FourPdb, "four.pdb", opened.host), 0);
    EXPECT_TRUE(document.ColourOverrides().empty());
}

TEST(ColourScheme, EdgesOfTheScales)
{
    // One B-factor for every atom: the middle of the scale, white; a single place is blue.
    const Opened same("ATOM      1  O   HOH A   1       0.000   0.000   0.000  1.00  7.00           O\n"
                      "ATOM      2  O   HOH A   2       5.000   0.000   0.000  1.00  7.00           O\n",
        "same.pdb");
    ASSERT_EQ(same.status, 0);
    EXPECT_EQ(
        Colours(same.document, ColourScheme::BFactor), (std::vector<std::uint32_t> { 0xFFFFFF, 0xFFFFFF }));
    const Opened one("1\none\nC 0 0 0\n", "one.xyz");
    EXPECT_EQ(Colours(one.document, ColourScheme::Rainbow), (std::vector<std::uint32_t> { 0x0000FF }));
    // Out-of-range and NaN scale positions stay on the scale.
    EXPECT_EQ(BlueWhiteRed(-1.0), 0x0000FFu);
    EXPECT_EQ(BlueWhiteRed(2.0), 0xFF0000u);
    EXPECT_EQ(BlueWhiteRed(std::nan("")), 0x0000FFu);
    // No document model: no colours.
    const Document empty;
    EXPECT_TRUE(Colours(empty, ColourScheme::Element).empty());
    // The names read back.
    for (int k = 0; k <= 6; ++k) {
        ColourScheme scheme = ColourScheme::Default;
        ASSERT_TRUE(FindColourScheme(ColourSchemeName(static_cast<ColourScheme>(k)), scheme));
        EXPECT_EQ(static_cast<int>(scheme), k);
    }
    ColourScheme scheme = ColourScheme::Rainbow;
    EXPECT_FALSE(FindColourScheme("Element", scheme)) << "the words are lower case";
    EXPECT_EQ(scheme, ColourScheme::Rainbow);
}

} // namespace
