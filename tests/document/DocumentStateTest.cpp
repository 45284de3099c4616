// The document's selection, hiding, labels and measurements over a small hand-made protein piece:
// two residues of chain A, a water of chain W.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts from the same six atoms, read from text into a new document and model, so
// places 0 to 5 mean the same atoms throughout. A test changes the document's state by expression,
// by place or by switch, then reads it back place by place and compares whole lists. Steps within
// a test build on one another, so their order matters. The host ignores what the reader reports,
// which leaves the returned status as the only sign of a failed read.
struct QuietHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

// The serials jump from 13 to 20, so the three ways of numbering an atom give different numbers:
// the water's oxygen is place 4, index 5 and serial 20. PDB fields sit in fixed columns, so the
// spacing inside these strings matters.
constexpr char Piece[] = "HETATM   10  N   ALA A   5       0.000   0.000   0.000  1.00  0.00           N\n"
                         "HETATM   11  CA  ALA A   5       1.458   0.000   0.000  1.00  0.00           C\n"
                         "HETATM   12  HA  ALA A   5       1.800   1.000   0.000  1.00  0.00           H\n"
                         "HETATM   13  N   GLY A   6B      2.000  -1.300   0.000  1.00  0.00           N\n"
                         "HETATM   20  O   HOH W   1       9.000   0.000   0.000  1.00  0.00           O\n"
                         "HETATM   21  H1  HOH W   1       9.957   0.000   0.000  1.00  0.00           H\n"
                         "END\n";

class DocumentStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model is attached first, because opening the text fills it. A fatal failure here
        // makes GoogleTest skip the test's body.
        document.SetModel(&model);
        ASSERT_EQ(document.OpenText(Piece, "piece.pdb", host), 0);
    }
    // The places selected, 0-based.
    std::vector<std::int64_t> Selected() const
    {
        // Places are gathered in ascending order, so expected lists must be ascending too,
        // whatever order the atoms were selected in.
        std::vector<std::int64_t> places;
        for (std::int64_t p = 0; p < model.placeCount; ++p)
            if (document.IsSelected(p))
                places.push_back(p);
        return places;
    }
    std::vector<std::int64_t> Hidden() const
    {
        std::vector<std::int64_t> places;
        for (std::int64_t p = 0; p < model.placeCount; ++p)
            if (document.IsHidden(p))
                places.push_back(p);
        return places;
    }

    // The model works on this storage, hence the float alignment and the declaration ahead of it.
    // The document holds a pointer to the model and, being declared later, is destroyed before it.
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    QuietHost host;
};

TEST_F(DocumentStateTest, ExpressionsSelectFromTheFilesColumns)
{
    struct Case {
        const char* expression;
        std::vector<std::int64_t> places;
    };
    // Indexes count from 1, so "index 2,6" gives places 1 and 5, and the serial range includes
    // both ends. CA is at x = 1.458: N lies 1.458 away, HA about 1.06 and the glycine's N about
    // 1.41, all within 1.5, and CA itself counts.
    const Case cases[] = {
        { "all", { 0, 1, 2, 3, 4, 5 } },
        { "name N", { 0, 3 } },
        { "resname ala and not hydrogen", {} }, // names as written: "ala" is not "ALA"
        { "RESNAME ALA and not hydrogen", { 0, 1 } },
        { "chain W or resid 6", { 3, 4, 5 } },
        { "serial 11-13", { 1, 2, 3 } },
        { "index 2,6", { 1, 5 } },
        { "within 1.5 of name CA", { 0, 1, 2, 3 } },
        { "water", { 4, 5 } },
    };
    // All cases share one document, so each selection must replace the one before. The last case
    // leaves the water selected, which the check after the loop relies on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        SelectionError error;
        ASSERT_TRUE(document.Select(c.expression, error)) << error.Message();
        EXPECT_EQ(Selected(), c.places);
        EXPECT_EQ(document.SelectedCount(), c.places.size());
    }
    SelectionError error;
    EXPECT_FALSE(document.Select("name", error));
    // Columns count from 1: "name" fills 1 to 4, and the missing value is reported just past its
    // end.
    EXPECT_EQ(error.column, 5);
    EXPECT_EQ(Selected(), (std::vector<std::int64_t> { 4, 5 })) << "a bad expression keeps the selection";
}

TEST_F(DocumentStateTest, HidingByHandAndBySwitchesAndShowAll)
{
    document.SetHideHydrogens(true);
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 2, 5 }));
    document.SetHideWaters(true);
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 2, 4, 5 }));
    // Place 5 is both a hydrogen and a water atom, so it stays hidden while either switch covers
    // it; only place 2 comes back.
    document.SetHideHydrogens(false);
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 4, 5 }));

    SelectionError error;
    ASSERT_TRUE(document.Select("name N or name HA", error));
    document.SetSelected(4, true); // hidden: cannot be selected
    EXPECT_EQ(Selected(), (std::vector<std::int64_t> { 0, 2, 3 }));
    document.HideSelected();
    // Hiding the selected atoms also empties the selection, in keeping with the rule that a hidden
    // atom cannot be selected.
    EXPECT_EQ(document.SelectedCount(), 0u);
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 0, 2, 3, 4, 5 }));
    ASSERT_TRUE(document.Hide("name CA", error));
    EXPECT_EQ(document.HiddenCount(), 6u);
    // Show All brings back what was hidden by hand; the waters' switch stays on.
    document.ShowAll();
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 4, 5 }));
    // A new file starts with nothing selected or hidden by hand, the switches kept.
    ASSERT_TRUE(document.Select("all", error));
    // Everything visible is selected first, so the zero below shows that opening cleared it.
    ASSERT_EQ(document.OpenText(Piece, "piece.pdb", host), 0);
    EXPECT_EQ(document.SelectedCount(), 0u);
    EXPECT_EQ(Hidden(), (std::vector<std::int64_t> { 4, 5 }));
}

TEST_F(DocumentStateTest, LabelsSayWhatTheFileHas)
{
    struct Case {
        std::int64_t place;
        LabelKind kind;
        const char* text;
    };
    // A residue label carries the insertion code, as in "6B", and a serial label gives the file's
    // number, 21, not the index, 6.
    const Case cases[] = {
        { 1, LabelKind::Element, "C" }, { 1, LabelKind::AtomName, "CA" }, { 1, LabelKind::Residue, "ALA 5" },
        { 3, LabelKind::Residue, "GLY 6B" }, { 5, LabelKind::Serial, "21" }, { 5, LabelKind::None, "" },
        { 6, LabelKind::Element, "" }, // no such place
    };
    for (const Case& c : cases)
        EXPECT_EQ(document.LabelText(c.place, c.kind), c.text) << c.place;
}

// The document's kind labels the selected atoms, or all of them up to a count; atoms' own labels
// show whatever is selected, None among them keeps an atom unlabelled; SetLabels drops them.
TEST_F(DocumentStateTest, OwnLabelsStandBesideTheSelectionRule)
{
    // Collects the label of each place when the selection rule may label at most the given number
    // of atoms.
    const auto shown = [&](std::int64_t most) {
        std::vector<LabelKind> kinds;
        for (std::int64_t p = 0; p < model.placeCount; ++p)
            kinds.push_back(document.ShownLabel(p, most));
        return kinds;
    };
    using L = LabelKind;
    const L e = L::Element;
    const L n = L::None;
    SelectionError error;
    EXPECT_FALSE(document.AnyLabelShown(500));
    document.SetLabels(e);
    EXPECT_EQ(shown(6), (std::vector<L> { e, e, e, e, e, e }));
    // Over the limit the rule labels nothing at all, rather than the first five atoms.
    EXPECT_EQ(shown(5), (std::vector<L> { n, n, n, n, n, n })) << "more atoms than the overlay labels";
    EXPECT_FALSE(document.AnyLabelShown(5));
    ASSERT_TRUE(document.Select("index 1", error));
    // With a selection, the limit is compared with the selected atoms: one is within five.
    EXPECT_EQ(shown(5), (std::vector<L> { e, n, n, n, n, n }));
    ASSERT_TRUE(document.LabelPart(L::AtomName, "water", error));
    ASSERT_TRUE(document.LabelPart(L::None, "index 1", error));
    // Two water atoms and the atom marked None: an own label of None counts as well.
    EXPECT_EQ(document.OwnLabelCount(), 3u);
    EXPECT_EQ(shown(5), (std::vector<L> { n, n, n, n, L::AtomName, L::AtomName }));
    // Own labels are outside the limit, so even a limit of 0 leaves the water's names showing.
    EXPECT_TRUE(document.AnyLabelShown(0));
    ASSERT_TRUE(document.LabelPart(L::Serial, "index 5", error));
    LabelKind own = n;
    ASSERT_TRUE(document.OwnLabel(4, own));
    EXPECT_EQ(own, L::Serial) << "the later label wins";
    EXPECT_FALSE(document.OwnLabel(1, own));
    EXPECT_FALSE(document.LabelPart(L::Serial, "index", error));
    EXPECT_EQ(document.OwnLabelCount(), 3u) << "a mistake labels nothing";
    document.SetLabels(L::Residue);
    EXPECT_EQ(document.OwnLabelCount(), 0u);
    ASSERT_TRUE(document.LabelPart(L::AtomName, "all", error));
    ASSERT_EQ(document.OpenText(Piece, "piece.pdb", host), 0);
    EXPECT_EQ(document.OwnLabelCount(), 0u) << "a file read drops the atoms' own labels";
    EXPECT_EQ(document.Labels(), L::Residue) << "and keeps the kind";
}

TEST_F(DocumentStateTest, ClicksBuildMeasurementsOfTwoToFourAtoms)
{
    document.ExtendMeasurement(0);
    EXPECT_TRUE(document.Measurements().empty());
    // One click makes no measurement; its place waits for the second.
    EXPECT_EQ(document.PendingMeasurementPlace(), 0);
    document.ExtendMeasurement(1);
    ASSERT_EQ(document.Measurements().size(), 1u);
    EXPECT_EQ(document.MeasurementText(document.Measurements()[0]), "1.458 \u00C5");
    document.ExtendMeasurement(3);
    // Further clicks extend the same measurement, from a distance to an angle and then a torsion.
    EXPECT_EQ(document.Measurements()[0].count, 3);
    document.ExtendMeasurement(2);
    EXPECT_EQ(document.Measurements()[0].count, 4);
    // A fifth starts anew.
    document.ExtendMeasurement(4);
    EXPECT_EQ(document.Measurements().size(), 1u);
    EXPECT_EQ(document.PendingMeasurementPlace(), 4);
    document.ExtendMeasurement(5);
    ASSERT_EQ(document.Measurements().size(), 2u);
    // The waiting fifth click, place 4, becomes the first atom of the new measurement.
    EXPECT_EQ(document.Measurements()[1].Places()[0], 4);
    // A straight angle, and a torsion whose arm has no length.
    const std::int64_t right[] = { 5, 4, 0 };
    // All three atoms lie on the x axis with place 4, the vertex, between the others, which gives
    // 180 degrees.
    ASSERT_TRUE(document.AddMeasurement(right));
    EXPECT_EQ(document.MeasurementText(document.Measurements()[2]), "180.0\u00B0");
    const std::int64_t flat[] = { 0, 0, 1, 2 };
    ASSERT_TRUE(document.AddMeasurement(flat));
    // Places 0 and 0 coincide, so the torsion is undefined: the measurement is accepted but its
    // text is empty.
    EXPECT_EQ(document.MeasurementText(document.Measurements()[3]), "");
    const std::int64_t outside[] = { 0, 6 };
    EXPECT_FALSE(document.AddMeasurement(outside));
    document.ClearMeasurements();
    EXPECT_TRUE(document.Measurements().empty());
    // Clearing also forgets a waiting click; -1 means there is none.
    EXPECT_EQ(document.PendingMeasurementPlace(), -1);
}

} // namespace
