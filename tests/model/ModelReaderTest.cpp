// The model after a read: block layout, scaling, automatic lines, the calls on the window, files
// that cannot be read, messages that do not fit, and numbers that would overflow.
#include "ModelTestSupport.h"

#include "model/ModelMessages.h"
#include "tests/support/TempDirectory.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ModelBlock, ArraysLieBackToBackInTheBlock)
{
    ModelInBlock m;
    const unsigned char* base = m.block.data();
    auto offsetOf = [base](const void* p) { return static_cast<const unsigned char*>(p) - base; };
    EXPECT_EQ(offsetOf(m.model.positions), 0);
    EXPECT_EQ(offsetOf(m.model.previewPositions), 3072);
    EXPECT_EQ(offsetOf(m.model.lines), 6144);
    EXPECT_EQ(offsetOf(m.model.radii), 8192);
    EXPECT_EQ(offsetOf(m.model.colours), 9216);
    EXPECT_EQ(m.model.placeCount, 0);
    EXPECT_EQ(m.model.lineCount, 0);
}

// A line is one 64-bit value, first place in the high half: in memory the second comes first.
TEST(ModelBlock, LineEntriesHoldFirstInTheHighHalf)
{
    ModelInBlock m;
    ASSERT_EQ(
        m.Read(Atom(1, "0", "0", "0", "1", "RED") + Atom(3, "1", "0", "0", "1", "RED") + "LINE 3 1\n"), 0);
    std::uint64_t entry = 0;
    std::memcpy(&entry, m.block.data() + MoleculeModel::LinesOffset, sizeof entry);
    EXPECT_EQ(entry, (std::uint64_t { 2 } << 32) | 0u);
    EXPECT_EQ(m.model.lines[0].first, 2);
    EXPECT_EQ(m.model.lines[0].second, 0);
}

TEST(ModelBlock, ReaderLeavesPreviewPositionsAndTheSpareBytesAlone)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(ReadWholeFile("cases/places_256.MOL")), 0);
    for (std::size_t i = MoleculeModel::PreviewPositionsOffset; i < MoleculeModel::LinesOffset; ++i)
        ASSERT_EQ(m.block[i], BlockSentinel) << "byte " << i;
    for (std::size_t i = MoleculeModel::UsedBytes; i < ModelBlockSize; ++i)
        ASSERT_EQ(m.block[i], BlockSentinel) << "byte " << i;
}

// A model read elsewhere moves in whole: a fixed block's arrays are copied (the preview positions
// stay the receiver's), adopted storage changes hands; the one it came from is left empty, and
// Changed tells a model a reader has begun on from one never touched.
TEST(ModelBlock, TakeFromMovesAModelReadElsewhere)
{
    ModelInBlock read;
    ModelInBlock shown;
    EXPECT_FALSE(read.model.Changed());
    ASSERT_EQ(read.Read(Atom(1, "0", "0", "0", "1", "RED") + Atom(2, "1", "0", "0", "1", "BLUE")), 0);
    EXPECT_TRUE(read.model.Changed());
    const std::array<unsigned char, ModelBlockSize> readBlock = read.block;
    shown.model.TakeFrom(read.model);
    EXPECT_EQ(shown.model.placeCount, 2);
    EXPECT_EQ(shown.model.lineCount, 1);
    EXPECT_EQ(std::memcmp(shown.block.data(), readBlock.data(), MoleculeModel::PreviewPositionsOffset), 0);
    EXPECT_EQ(std::memcmp(shown.block.data() + MoleculeModel::LinesOffset,
                  readBlock.data() + MoleculeModel::LinesOffset,
                  MoleculeModel::UsedBytes - MoleculeModel::LinesOffset),
        0);
    for (std::size_t i = MoleculeModel::PreviewPositionsOffset; i < MoleculeModel::LinesOffset; ++i)
        ASSERT_EQ(shown.block[i], BlockSentinel) << "byte " << i;
    EXPECT_EQ(read.model.placeCount, 0);
    EXPECT_EQ(read.model.lineCount, 0);

    ModelStorage storage;
    ASSERT_TRUE(storage.Allocate(3, 2));
    const Vector3* positions = storage.Positions();
    read.model.Adopt(std::move(storage));
    read.model.fit.scale = 0.5;
    shown.model.TakeFrom(read.model);
    EXPECT_EQ(shown.model.positions, positions);
    EXPECT_TRUE(shown.model.HoldsStructure());
    EXPECT_EQ(shown.model.placeCount, 3);
    EXPECT_EQ(shown.model.lineCount, 2);
    EXPECT_EQ(shown.model.fit.scale, 0.5);
    EXPECT_FALSE(read.model.HoldsStructure());
    EXPECT_EQ(read.model.positions, reinterpret_cast<Vector3*>(read.block.data()));
    EXPECT_EQ(read.model.placeCount, 0);
}

TEST(ModelBlock, ColourNamesAreSearchedInTableOrder)
{
    const char* const names[] = { "BLACK", "RED", "GREEN", "YELLOW", "BLUE", "MAGENTA", "CYAN", "WHITE" };
    for (std::int16_t i = 0; i < 8; ++i)
        EXPECT_EQ(FindColour(names[i]), i) << names[i];
    EXPECT_EQ(FindColour("red"), -1) << "names are compared after upper-casing, by the caller";
    EXPECT_EQ(FindColour(""), -1);
    EXPECT_EQ(FindColour("GREY"), -1);
}

TEST(ModelRead, NormalisationExample)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(ReadWholeFile("cases/normalise_3_4_0.MOL")), 0);
    EXPECT_FLOAT_EQ(m.model.positions[0].x, 0.9f);
    EXPECT_FLOAT_EQ(m.model.positions[0].y, 1.2f);
    EXPECT_EQ(m.model.positions[0].z, 0.0f);
    EXPECT_FLOAT_EQ(m.model.radii[0], 0.3f);
    EXPECT_EQ(m.model.colours[0], 1);
}

TEST(ModelRead, TheFarthestAtomReachesExactly1Point8)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(Atom(1, "-2", "0.5", "1", "0.7", "RED") + Atom(2, "10", "-3", "4", "1.5", "BLUE")
                  + Atom(4, "0", "0", "0", "2", "WHITE")),
        0);
    double farthest = 0;
    for (int i = 0; i < m.model.placeCount; ++i) {
        if (!m.model.HasAtom(i))
            continue;
        const double reach
            = static_cast<double>(VectorLength(m.model.positions[i])) + static_cast<double>(m.model.radii[i]);
        EXPECT_LE(reach, 1.8 + 1e-6) << "place " << i + 1;
        farthest = std::max(farthest, reach);
    }
    EXPECT_NEAR(farthest, 1.8, 1e-6);
    EXPECT_FALSE(m.model.HasAtom(2));
}

TEST(ModelRead, AutomaticLinesChainTheDefinedPlaces)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(Atom(5, "1", "0", "0", "1", "RED") + Atom(2, "0", "0", "0", "1", "RED")
                  + Atom(9, "2", "0", "0", "1", "RED")),
        0);
    ASSERT_EQ(m.model.lineCount, 2);
    EXPECT_EQ(m.model.lines[0].first, 1);
    EXPECT_EQ(m.model.lines[0].second, 4);
    EXPECT_EQ(m.model.lines[1].first, 4);
    EXPECT_EQ(m.model.lines[1].second, 8);
}

TEST(ModelRead, TwoHundredAndFiftySixPlacesGiveAChainOf255Lines)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(ReadWholeFile("cases/places_256.MOL")), 0);
    ASSERT_EQ(m.model.lineCount, 255);
    for (int j = 0; j < 255; ++j) {
        EXPECT_EQ(m.model.lines[j].first, j);
        EXPECT_EQ(m.model.lines[j].second, j + 1);
    }
    EXPECT_EQ(m.model.colours[3], 7);
}

TEST(ModelRead, ExplicitLinesKeepTheirOrderAndPlaces)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(Atom(1, "0", "0", "0", "1", "RED") + Atom(2, "1", "0", "0", "1", "RED")
                  + "LINE 2 1\nLINE 1 1\n"),
        0);
    ASSERT_EQ(m.model.lineCount, 2);
    EXPECT_EQ(m.model.lines[0].first, 1);
    EXPECT_EQ(m.model.lines[0].second, 0);
    EXPECT_EQ(m.model.lines[1].first, 0);
    EXPECT_EQ(m.model.lines[1].second, 0);
}

TEST(ModelRead, AFailedReadDoesNotTouchTheCommandsOfTheLastGoodOne)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read(Atom(1, "0", "0", "0", "1", "RED") + Atom(2, "1", "0", "0", "1", "RED")), 0);
    m.host.events.clear();
    EXPECT_EQ(m.Read("ATOM 1 0 0 0 1 PINK\n"), 1);
    EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "message" }));
    EXPECT_EQ(m.model.placeCount, 0);
    EXPECT_EQ(m.model.lineCount, 0);
}

// Numbers whose extents overflow a float, tiny extents, and E <= 0: every stored value is finite.
struct ScalingCase {
    const char* name;
    std::string text;
    Vector3 position; // of place 1 after the read
    float radius;
    float tolerance;
};

const ScalingCase scalingCases[] = {
    // x saturates to FLT_MAX; E = FLT_MAX, so the scale 1.8 / E is a subnormal float.
    { "x_1e39", "ATOM 1 1E39 0 0 1 RED\n", { 1.8f, 0, 0 }, 0, 1e-5f },
    { "x_minus_1e39", "ATOM 1 -1E39 0 0 1 RED\n", { -1.8f, 0, 0 }, 0, 1e-5f },
    // |p| + r = 6e38 overflows a float: the extent and the scaling are done in double.
    { "extent_overflows_a_float", "ATOM 1 3E38 0 0 3E38 RED\n", { 0.9f, 0, 0 }, 0.9f, 1e-6f },
    { "every_number_saturated", "ATOM 1 1E39 1E39 1E39 1E39 RED\n",
        { static_cast<float>(1.8 / (1 + std::sqrt(3.0))), static_cast<float>(1.8 / (1 + std::sqrt(3.0))),
            static_cast<float>(1.8 / (1 + std::sqrt(3.0))) },
        static_cast<float>(1.8 / (1 + std::sqrt(3.0))), 1e-6f },
    // E = 1e-40: 1.8 / E overflows a float, so positions are scaled like radii, p / E * 1.8.
    { "subnormal_radius", "ATOM 1 0 0 0 1E-40 RED\n", { 0, 0, 0 }, 1.8f, 1e-6f },
    { "subnormal_position", "ATOM 1 1E-40 0 0 0 RED\n", { 1.8f, 0, 0 }, 0, 1e-6f },
    // E = 0: nothing to scale by; the values stay as read.
    { "one_atom_at_the_origin_of_radius_0", "ATOM 1 0 0 0 0 RED\n", { 0, 0, 0 }, 0, 0 },
    // E <= 0 (|p| + r = -4): scaled by 1.8 / the largest |p| instead.
    { "negative_extent", "ATOM 1 1 0 0 -5 RED\n", { 1.8f, 0, 0 }, -9.0f, 1e-6f },
    { "coordinates_are_words", "ATOM 1 A B C D RED\n", { 0, 0, 0 }, 0, 0 },
};

TEST(ModelRead, ScalingNeverHandsOnNonFiniteValues)
{
    for (const ScalingCase& c : scalingCases) {
        ModelInBlock m;
        ASSERT_EQ(m.Read(c.text), 0) << c.name;
        const Vector3 p = m.model.positions[0];
        const float r = m.model.radii[0];
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(r))
            << c.name;
        EXPECT_NEAR(p.x, c.position.x, c.tolerance) << c.name;
        EXPECT_NEAR(p.y, c.position.y, c.tolerance) << c.name;
        EXPECT_NEAR(p.z, c.position.z, c.tolerance) << c.name;
        EXPECT_NEAR(r, c.radius, c.tolerance) << c.name;
    }
}

// An atom with a large negative radius has a small extent but a far centre: the scaled position
// is beyond the float range and saturates.
TEST(ModelRead, FarCentreWithNegativeRadiusSaturates)
{
    ModelInBlock m;
    ASSERT_EQ(m.Read("ATOM 1 3E38 0 0 -3E38 RED\nATOM 2 0 0 0 1 RED\n"), 0);
    EXPECT_EQ(m.model.positions[0].x, FLT_MAX);
    EXPECT_EQ(m.model.radii[0], -FLT_MAX);
    EXPECT_EQ(m.model.radii[1], 1.8f);
}

TEST(ModelRead, VectorLength)
{
    EXPECT_EQ(VectorLength({ 3, 4, 0 }), 5.0f);
    EXPECT_EQ(VectorLength({ 0, 0, 0 }), 0.0f);
    EXPECT_EQ(VectorLength({ -2, 3, -6 }), 7.0f);
    // The squares are summed in double: in float, 3e20 squared would overflow.
    EXPECT_FLOAT_EQ(VectorLength({ 3e20f, 4e20f, 0 }), 5e20f);
    EXPECT_EQ(VectorLength({ FLT_MAX, FLT_MAX, 0 }), FLT_MAX);
}

TEST(ModelMessages, FormatterFillsInNumbersAndTexts)
{
    EXPECT_STREQ(FormatMessageText(AtomPlaceRangeMessage, { 12, -3, 256 }).text,
        "Line 12\nAtom place -3 out of range (1 to 256).");
    EXPECT_STREQ(
        FormatMessageText(ColourUnknownMessage, { 1, "PINK" }).text, "Lines 1\nColour PINK not known.");
    EXPECT_STREQ(FormatMessageText("100%% %d", { 5 }).text, "100% 5");
    EXPECT_STREQ(FormatMessageText("%d and %d", { 1 }).text, "1 and ");
}

TEST(ModelMessages, LongTextsAreCutAtACharacterBoundary)
{
    const std::string ascii(300, 'a');
    MessageText text = FormatMessageText(CouldNotOpenMessage, { ascii.c_str() });
    EXPECT_EQ(text.length, 255u);
    EXPECT_EQ(std::string(text.text), ("Could not open " + ascii).substr(0, 255));

    // "Could not open /" is 16 bytes; 239 more bytes hold 119 two-byte characters and half of one.
    std::string accented = "/";
    for (int i = 0; i < 200; ++i)
        accented += "\xc3\xa9";
    text = FormatMessageText(CouldNotOpenMessage, { accented.c_str() });
    EXPECT_EQ(text.length, 254u);
    EXPECT_EQ(std::string(text.text), ("Could not open " + accented).substr(0, 254));

    // Four-byte characters: 16 + 4 * 59 = 252, so the 60th character does not fit and is dropped.
    std::string emoji = "/";
    for (int i = 0; i < 80; ++i)
        emoji += "\xf0\x9f\x98\x80";
    text = FormatMessageText(CouldNotOpenMessage, { emoji.c_str() });
    EXPECT_EQ(text.length, 252u);

    // Not UTF-8 at all: a run of continuation bytes is simply cut.
    const std::string junk(300, '\x80');
    EXPECT_EQ(FormatMessageText(CouldNotOpenMessage, { junk.c_str() }).length, 255u);
}

// A directory of this test's own, removed at the end.
class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        directory = temp.path();
    }
    std::string Write(const char* name, const std::string& text)
    {
        const std::string path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempDirectory temp { "orbitrax-model" };
    std::filesystem::path directory;
};

TEST_F(ModelFiles, AFileReadsLikeItsText)
{
    const std::string text = ReadWholeFile("cases/places_256.MOL");
    ModelInBlock fromFile;
    ModelInBlock fromText;
    EXPECT_EQ(ReadModelFile(Write("places.MOL", text).c_str(), fromFile.model, fromFile.host), 0);
    EXPECT_EQ(fromText.Read(text), 0);
    EXPECT_EQ(fromFile.host.events, fromText.host.events);
    EXPECT_EQ(std::memcmp(fromFile.block.data(), fromText.block.data(), ModelBlockSize), 0);
    EXPECT_EQ(fromFile.model.placeCount, 256);
    EXPECT_EQ(fromFile.model.lineCount, 255);
}

TEST_F(ModelFiles, ABadRecordInAFile)
{
    ModelInBlock m;
    EXPECT_EQ(ReadModelFile(Write("bad.MOL", "\r\n; x\r\nLINE 1 2\r\n").c_str(), m.model, m.host), 1);
    EXPECT_EQ(m.host.message, "Lines 3\nNo atom at 1.");
}

// Whatever cannot be opened as a regular file: the message names the path as passed, and the
// model is exactly as it was.
TEST_F(ModelFiles, WhatCannotBeOpenedLeavesTheModelAlone)
{
    const std::string fifo = (directory / "pipe.MOL").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (directory / "missing.MOL").string();
    const std::string longPath = "/" + std::string(300, 'x') + ".MOL";
    const std::string paths[]
        = { missing, directory.string(), ".", "/dev/zero", "/dev/null", fifo, "", longPath };
    for (const std::string& path : paths) {
        ModelInBlock m;
        ASSERT_EQ(m.Read(Atom(1, "0", "0", "0", "1", "RED") + Atom(2, "1", "0", "0", "1", "RED")), 0);
        m.host.events.clear();
        std::array<unsigned char, ModelBlockSize> before = m.block;
        EXPECT_EQ(ReadModelFile(path.c_str(), m.model, m.host), 1) << path;
        EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "message" })) << path;
        EXPECT_EQ(m.host.message, ("Could not open " + path).substr(0, 255)) << path;
        EXPECT_EQ(m.host.messageCaption, "OrbiTrax");
        EXPECT_EQ(m.host.messageStyle, 0x0030);
        EXPECT_EQ(m.model.placeCount, 2) << path;
        EXPECT_EQ(m.model.lineCount, 1) << path;
        EXPECT_EQ(before, m.block) << path;
    }
}

// The example molecules: each reads without a message and enables the model commands.
struct ExampleCase {
    const char* file;
    std::int16_t placeCount;
    std::int16_t lineCount;
};

const ExampleCase exampleCases[] = {
    { "../../examples/water.MOL", 3, 2 },
    { "../../examples/methane.MOL", 5, 4 },
    { "../../examples/ammonia.MOL", 4, 3 },
    { "../../examples/carbon-dioxide.MOL", 3, 2 },
    { "../../examples/ethanol.MOL", 9, 8 },
    { "../../examples/benzene.MOL", 12, 12 },
    { "../../examples/caffeine.MOL", 24, 25 },
    { "../../examples/c60.MOL", 60, 90 },
};

TEST(ModelExamples, EveryExampleReads)
{
    for (const ExampleCase& c : exampleCases) {
        const std::string text = ReadWholeFile(c.file);
        ASSERT_FALSE(text.empty()) << c.file << " is missing";
        EXPECT_EQ(text.rfind("; ", 0), 0u) << c.file << " begins with a comment saying what it is";
        ModelInBlock m;
        EXPECT_EQ(m.Read(text), 0) << c.file << ": " << m.host.message;
        EXPECT_EQ(m.model.placeCount, c.placeCount) << c.file;
        EXPECT_EQ(m.model.lineCount, c.lineCount) << c.file;
        EXPECT_EQ(m.host.events, (std::vector<std::string> { "reset", "enable", "tip 1" })) << c.file;
        for (int i = 0; i < m.model.placeCount; ++i)
            EXPECT_NE(m.model.colours[i], 0) << c.file << ": place " << i + 1 << " is black and vanishes";
    }
}

} // namespace
