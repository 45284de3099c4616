// Asking the molecule in the window: the tooltip where the pointer rests, clicks that select and
// measure, Esc, Edit|Select... with its mistakes, hiding kept in the settings, labels and the list
// of picked atoms.
#include "ViewerTestSupport.h"

#include "platform/win/UserDialog.h"
#include "resources/ResourceIds.h"

#include "selection/Measure.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

using PicksWindowTest = ViewerTest;

// The window hands out its document as const, but the tests also change it directly, as with
// AddMeasurement. The cast is valid as long as the Document object itself was not created const.
Document& DocumentOf(TMoleculeWindow& window) { return const_cast<Document&>(window.GetDocument()); }

// The first pixel, row by row, whose sphere is an atom's, and that atom.
std::int64_t FindAtom(TMoleculeWindow& window, int& x, int& y, std::int64_t notThis = -2)
{
    // The bounds match the 300 by 200 client that callers set with Resize first. Returning from
    // inside the loops leaves x and y on the pixel found. The default of -2 for notThis excludes
    // nothing, since a hit must be 0 or more anyway.
    for (y = 0; y < 200; ++y)
        for (x = 0; x < 300; ++x)
            if (const std::int64_t place = window.GetScene().AtomAt(x, y); place >= 0 && place != notThis)
                return place;
    // Without a hit x and y end outside the client, at 300 and 200, so the result has to be
    // checked before they are used.
    return -1;
}

// The casts keep the low 16 bits of each coordinate, as mouse messages carry them: x in the low
// word, y in the high word. A coordinate of -1 becomes 0xFFFF and does not spill into the other
// half.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A whole click: press and release on the same pixel, so it cannot be taken for a drag. The keys
// go with both messages, while MK_LBUTTON goes with the press alone, because the button is no
// longer down on release.
void Release(TMoleculeWindow& window, int x, int y, WPARAM keys)
{
    SendMessage(window.HWindow, WM_LBUTTONDOWN, static_cast<WPARAM>(MK_LBUTTON | keys), At(x, y));
    SendMessage(window.HWindow, WM_LBUTTONUP, keys, At(x, y));
}

TEST_F(PicksWindowTest, TheTooltipSaysWhatTheAtomIsWhereThePointerRests)
{
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        int x = 0;
        int y = 0;
        const std::int64_t place = FindAtom(window, x, y);
        ASSERT_GE(place, 0);
        Mouse(window, WM_MOUSEMOVE, x, y);
        EXPECT_TRUE(window.ToolTip().empty()) << "not before the pointer has rested";
        // The hover timer's message is sent by hand, so the test need not wait for the pointer to
        // rest in real time.
        SendMessage(window.HWindow, WM_TIMER, HoverTimerId, 0);
        EXPECT_EQ(window.ToolTip(), window.AtomDescription(place));
        EXPECT_NE(window.ToolTip().find("\xC3\x85"), std::string::npos) << "coordinates in angstrom";
        // Places count from 0 and the text counts from 1: place 0 is shown as atom 1.
        EXPECT_NE(window.ToolTip().find("atom " + std::to_string(place + 1)), std::string::npos);
        ASSERT_FALSE(host->toolTips.empty());
        EXPECT_EQ(host->toolTips.back(), window.ToolTip());
        Mouse(window, WM_MOUSEMOVE, x + 1, y);
        EXPECT_TRUE(window.ToolTip().empty()) << "a move takes it away";
        // An empty text is how the host learns that the tooltip is to be hidden.
        EXPECT_EQ(host->toolTips.back(), "");
        // Over the background there is nothing to say.
        Mouse(window, WM_MOUSEMOVE, 0, 0);
        SendMessage(window.HWindow, WM_TIMER, HoverTimerId, 0);
        EXPECT_TRUE(window.ToolTip().empty());
    });
}

TEST_F(PicksWindowTest, OverABondTheTooltipNamesItsAtomsAndLength)
{
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        // In this style the bonds are drawn as sticks between smaller balls, which gives the
        // search below pixels that belong to a bond.
        window.GetScene().SetStyle(DrawStyle::BallStick);
        Resize(window, 300, 200);
        int x = -1;
        int y = 0;
        PickedPrimitive bond;
        // The search stops through the loop conditions, not with a break, so both counters are
        // stepped once more after the hit. A bond found at x 40, y 7 leaves 41 and 8, which the
        // two decrements below put right.
        for (y = 0; y < 200 && bond.kind != PickedPrimitive::Kind::Bond; ++y)
            for (x = 0; x < 300 && bond.kind != PickedPrimitive::Kind::Bond; ++x)
                bond = window.GetScene().PrimitiveAt(x, y);
        // Has to hold before bond.index is used, which is an index into the model's lines only for
        // a bond.
        ASSERT_EQ(bond.kind, PickedPrimitive::Kind::Bond);
        --x;
        --y;
        Mouse(window, WM_MOUSEMOVE, x, y);
        SendMessage(window.HWindow, WM_TIMER, HoverTimerId, 0);
        const MoleculeModel& model = *window.GetDocument().Model();
        const AtomLine line = model.lines[bond.index];
        // Measured between the coordinates as the file gives them, so the expected length does not
        // depend on how the scene scales or turns the model.
        const std::optional<double> length = Distance(window.GetDocument().FileCoordinates(line.first),
            window.GetDocument().FileCoordinates(line.second));
        ASSERT_TRUE(length.has_value());
        char value[32];
        // Builds the line as the tooltip should show it, with three decimals. The leading newline
        // makes sure that the length begins a line of its own.
        std::snprintf(value, sizeof value, "\n%.3f \xC3\x85", *length);
        EXPECT_EQ(window.ToolTip().rfind("bond ", 0), 0u) << window.ToolTip();
        EXPECT_NE(window.ToolTip().find(value), std::string::npos) << window.ToolTip();
        // A check that does not rest on the tooltip: caffeine's bonds run from about 1.1 angstrom
        // for C-H to about 1.5 for C-C, so coordinates in another unit would fall outside.
        EXPECT_GT(*length, 0.9);
        EXPECT_LT(*length, 1.6);
    });
}

TEST_F(PicksWindowTest, AModelFileAtomIsItsPlaceColourRadiusAndPosition)
{
    const std::string path = WriteModel("two.MOL", "ATOM 1 0 0 0 0.5 RED\nATOM 2 2 0 0 1 BLUE\nLINE 1 2\n");
    host->AnswerMessageBox(IDOK);
    RunViewer(path, [&](TMoleculeWindow& window) {
        // Index 1 is the second ATOM line and is shown as place 2. Such a file names no elements,
        // so colour and radius describe the atom.
        EXPECT_EQ(window.AtomDescription(1), "place 2, BLUE, radius 1.000\n2.000, 0.000, 0.000 \xC3\x85");
    });
}

TEST_F(PicksWindowTest, ClicksSelectShiftAddsCtrlMeasuresEscAndBackgroundClear)
{
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Document& document = DocumentOf(window);
        int x = 0;
        int y = 0;
        const std::int64_t first = FindAtom(window, x, y);
        int x2 = 0;
        int y2 = 0;
        // Leaving out the first atom makes the scan go on to a pixel of another one, which the
        // Shift and Ctrl clicks need.
        const std::int64_t second = FindAtom(window, x2, y2, first);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);

        Release(window, x, y, 0);
        EXPECT_TRUE(document.IsSelected(first));
        EXPECT_EQ(document.SelectedCount(), 1u);
        Release(window, x2, y2, MK_SHIFT);
        EXPECT_EQ(document.SelectedCount(), 2u);
        Release(window, x, y, MK_SHIFT);
        EXPECT_FALSE(document.IsSelected(first)) << "Shift takes a selected atom out";
        // At this point only the second atom is selected. A plain click on the first must drop the
        // second, so the count stays 1 while the atom changes.
        Release(window, x, y, 0);
        EXPECT_EQ(document.SelectedCount(), 1u) << "a plain click selects that atom alone";
        SendMessage(window.HWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(document.SelectedCount(), 0u);

        // A press and release 3 pixels apart is a drag: it turns and selects nothing.
        SendMessage(window.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        Mouse(window, WM_MOUSEMOVE, x + 3, y);
        Mouse(window, WM_LBUTTONUP, x + 3, y);
        EXPECT_EQ(document.SelectedCount(), 0u);
        // The drag has turned the molecule, so the pixels found earlier may show other atoms or
        // none. Both atoms are looked up again before they are clicked.
        FindAtom(window, x, y);
        const std::int64_t a = window.GetScene().AtomAt(x, y);
        Release(window, x, y, 0);
        Release(window, 0, 0, 0);
        EXPECT_EQ(document.SelectedCount(), 0u) << "a click on the background clears";

        FindAtom(window, x2, y2, a);
        const std::int64_t b = window.GetScene().AtomAt(x2, y2);
        // The first Ctrl click only picks an atom; the second completes the pair and makes the
        // measurement, with the places in the order clicked.
        Release(window, x, y, MK_CONTROL);
        Release(window, x2, y2, MK_CONTROL);
        ASSERT_EQ(document.Measurements().size(), 1u);
        EXPECT_EQ(document.Measurements()[0].count, 2);
        EXPECT_EQ(document.Measurements()[0].places[0], a);
        EXPECT_EQ(document.Measurements()[0].places[1], b);
        Command(window, MenuCommand::PickList);
        ASSERT_FALSE(host->textLists.empty());
        ASSERT_EQ(host->textLists.back().size(), 1u);
        // The row must begin with the kind of measurement, followed by a tab that separates the
        // columns.
        EXPECT_EQ(host->textLists.back()[0].rfind("distance\t", 0), 0u) << host->textLists.back()[0];
        Command(window, MenuCommand::ClearMeasurements);
        EXPECT_TRUE(document.Measurements().empty());
        EXPECT_TRUE(host->textLists.back().empty()) << "the open list follows";
    });
}

TEST_F(PicksWindowTest, SelectShowsTheMistakeAndKeepsTheDialogOpen)
{
    bool stayed = false;
    // The callback runs while the dialog is open, inside the Select command below. It first
    // confirms an expression whose "or" lacks its right side, then a complete one, and notes in
    // between whether the dialog was still there.
    host->DriveDialog([&](HWND dialog) {
        SetWindowText(GetDlgItem(dialog, SelectExpressionId), "element N or");
        ScriptedHost::PressButton(dialog, IDOK);
        stayed = !DialogEnded(dialog, nullptr);
        SetWindowText(GetDlgItem(dialog, SelectExpressionId), "element N");
        ScriptedHost::PressButton(dialog, IDOK);
    });
    // The error box opens while the first OK is being handled, so its answer has to be ready
    // beforehand.
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        host->boxes.clear();
        Command(window, MenuCommand::Select);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].title, "Select");
        EXPECT_EQ(host->boxes[0].text.rfind("column ", 0), 0u) << host->boxes[0].text;
        // The count comes from the second expression; the mistaken one must neither select
        // anything nor end the dialog.
        EXPECT_EQ(DocumentOf(window).SelectedCount(), 4u) << "caffeine's four nitrogens";
        Command(window, MenuCommand::HideSelected);
        // Hiding works on the selection just made, hence the same number. Show All then brings
        // back every hidden atom.
        EXPECT_EQ(DocumentOf(window).HiddenCount(), 4u);
        Command(window, MenuCommand::ShowAll);
        EXPECT_EQ(DocumentOf(window).HiddenCount(), 0u);
        Command(window, MenuCommand::LabelsResidue);
        EXPECT_EQ(DocumentOf(window).Labels(), LabelKind::Residue);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::LabelsResidue));
        // The label commands exclude one another: choosing residues must also take the mark from
        // None.
        EXPECT_FALSE(Checked(window.MainMenu(), MenuCommand::LabelsNone));
    });
}

TEST_F(PicksWindowTest, HideHydrogensIsKeptInTheSettings)
{
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        const std::vector<BYTE> before = PictureBlock(window);
        Command(window, MenuCommand::HideHydrogens);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::HideHydrogens));
        EXPECT_EQ(DocumentOf(window).HiddenCount(), 10u) << "caffeine's ten hydrogens";
        EXPECT_NE(PictureBlock(window), before);
    });
    // The settings are read after the first viewer has closed, and the second run below starts
    // from what was stored. There the option, the menu mark and the document must agree without
    // any command being given.
    EXPECT_NE(ReadSettings().find("[VIEW]"), std::string::npos);
    EXPECT_NE(ReadSettings().find("HIDEHYDROGENS=1"), std::string::npos);
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        EXPECT_TRUE(window.Options().hideHydrogens);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::HideHydrogens));
        EXPECT_TRUE(DocumentOf(window).HidesHydrogens());
    });
}

// A distance followed along a trajectory: one line a frame, copyable as a table.
TEST_F(PicksWindowTest, AMeasurementOverAllFrames)
{
    std::string text;
    // Each pass writes a complete frame: the atom count, a title and two atoms. The hydrogen
    // stands at x 1, 2 and 3, so the distance in each frame equals its number.
    for (int frame = 1; frame <= 3; ++frame)
        text += "2\nframe\nO 0 0 0\nH " + std::to_string(frame) + " 0 0\n";
    const std::string path = WriteModel("moves.xyz", text);
    RunViewer(path, [&](TMoleculeWindow& window) {
        // The places count from 0, while the heading of the table below names the same atoms 1 and
        // 2.
        const std::int64_t pair[] = { 0, 1 };
        ASSERT_TRUE(DocumentOf(window).AddMeasurement(pair));
        Command(window, MenuCommand::MeasureFrames);
        ASSERT_FALSE(host->textLists.empty());
        // One heading and one row for each of the three frames, separated by tabs. The whole list
        // is compared, so an extra, missing or misplaced row fails too.
        EXPECT_EQ(host->textLists.back(),
            (std::vector<std::string> { "frame\tdistance 1 2", "1\t1.0000", "2\t2.0000", "3\t3.0000" }));
    });
}

} // namespace
