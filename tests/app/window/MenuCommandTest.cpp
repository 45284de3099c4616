// The menu commands of the main window as a person chooses them: Open, the views, the zoom steps,
// Draw Lines, the colour modes, About and the help topics.
#include "ViewerTestSupport.h"

#include "platform/win/Commdlg.h"
#include "resources/ResourceIds.h"

#include <cstring>

namespace {

using MenuCommandTest = ViewerTest;

// Both lines are well formed, so when a test finds no atoms after offering this text, the cause
// cannot be the file's contents.
constexpr char TwoAtoms[] = "ATOM 1 0 0 0 0.5 RED\nATOM 2 1 0 0 0.5 BLUE\n";

// Compares bytes, not values with a tolerance: it holds only if the camera's matrix was kept or
// set again to exactly the same floats. Even 0.0 and -0.0 count as different.
bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(MenuCommandTest, OpenShowsTheRecordsDialogAndCancelChangesNothing)
{
    // The answer is scripted before the viewer runs, because the dialog opens and closes inside
    // the Command call below.
    host->CancelFileDialog();
    RunViewer("", [&](TMoleculeWindow& window) {
        const DWORD renders = window.GetScene().RenderCount();
        Command(window, MenuCommand::Open);
        EXPECT_EQ(window.GetScene().RenderCount(), renders);
        EXPECT_EQ(window.Model()->placeCount, 0);
    });
    // A cancelled dialog must stay silent, unlike the failure with a long path in the next test,
    // which ends in a warning box.
    EXPECT_TRUE(host->boxes.empty());
    ASSERT_EQ(host->FileDialogs().size(), 1u);
    const FileDialogRequest& request = host->FileDialogs()[0];
    EXPECT_EQ(request.owner, host->mainWindow);
    EXPECT_EQ(request.title, "Open OrbiTrax Model");
    ASSERT_EQ(request.filters.size(), 3u);
    EXPECT_EQ(
        request.filters[0].description, "Molecule files (*.mol *.sdf *.sd *.xyz *.pdb *.ent *.cml *.gz)");
    EXPECT_EQ(request.filters[0].patterns, "*.mol;*.sdf;*.sd;*.xyz;*.pdb;*.ent;*.cml;*.gz");
    EXPECT_EQ(request.filters[1].description, "OrbiTrax model (*.mol)");
    EXPECT_EQ(request.filters[1].patterns, "*.MOL");
    EXPECT_EQ(request.filters[2].description, "All files (*)");
    EXPECT_EQ(request.filters[2].patterns, "*");
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_EQ(request.flags, 0x1824u);
    EXPECT_TRUE(request.hookDialog) << "the grey look's hook colours the dialog";
    // The procedure instance behind the dialog's hook has to be released once the dialog is
    // closed; one left over would be counted here.
    EXPECT_EQ(LiveProcInstances(), 0u);
}

TEST_F(MenuCommandTest, APathTooLongForTheBufferGivesTheErrorBox)
{
    // The name alone has 250 + 4 = 254 characters, which common file systems still accept. The
    // directory in front takes the whole path to 256 or more, and the assertion below checks that
    // before the test relies on it.
    const std::string longPath = WriteModel((std::string(250, 'm') + ".MOL").c_str(), TwoAtoms);
    ASSERT_GE(longPath.size(), 256u);
    host->ChooseFile(longPath);
    RunViewer("", [&](TMoleculeWindow& window) {
        Command(window, MenuCommand::Open);
        // The file exists and is readable as a model, so an empty model shows that the path was
        // refused before any reading.
        EXPECT_EQ(window.Model()->placeCount, 0);
    });
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "GetOpenFileName returned Error #3003");
    EXPECT_EQ(host->boxes[0].title, "WARNING");
    EXPECT_EQ(host->boxes[0].flags, MB_ICONHAND);
    EXPECT_EQ(host->boxes[0].owner, host->mainWindow);
    EXPECT_EQ(LiveProcInstances(), 0u);
}

TEST_F(MenuCommandTest, OpenKeepsRotationAndZoomAndABadFileKeepsTheMenuStates)
{
    const std::string bad
        = WriteModel("bad.MOL", "; six good lines\nATOM 1 0 0 0 1 RED\n\n;\n;\n;\nATOM 2 0 0\n");
    host->AnswerMessageBox(IDOK); // the rotate tip after water
    // The chosen files are used in the order queued: methane for the first Open, the bad file for
    // the second.
    host->ChooseFile(Example("methane.MOL"));
    host->ChooseFile(bad);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Command(window, MenuCommand::ZoomIn);
        Command(window, MenuCommand::ViewTop);
        // Taken after both the zoom and the view have moved away from their defaults; otherwise an
        // Open that reset the camera would go unnoticed.
        const Matrix4 rotation = scene.GetCamera().rotation;

        Command(window, MenuCommand::Open);
        EXPECT_EQ(window.Model()->placeCount, 5);
        EXPECT_EQ(scene.GetCamera().zoomLevel, 1);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, rotation));
        EXPECT_EQ(scene.RenderCount(), 1u) << "the read resets the statistics, then one render";

        // Drops the boxes shown so far, such as the tip, so that the count below is that of the
        // failed read alone.
        host->boxes.clear();
        Command(window, MenuCommand::Open);
        ASSERT_EQ(host->boxes.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the line number.
        EXPECT_EQ(host->boxes[0].text.rfind("Line 7\n", 0), 0u) << host->boxes[0].text;
        // The failed read has already emptied the model, methane included, while the menu still
        // shows the states methane gave it.
        EXPECT_EQ(window.Model()->placeCount, 0);
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::Copy)) << "a failed read keeps the states";
    });
}

TEST_F(MenuCommandTest, AModelOfOneAtomIsDrawnWithEveryModelCommandGrayed)
{
    host->ChooseFile(WriteModel("one.MOL", "ATOM 1 0 0 0 1 GREEN\n"));
    RunViewer("", [&](TMoleculeWindow& window) {
        // The picture of the empty window is the reference: a difference after Open proves that
        // the single atom was drawn, although the commands stay grayed.
        const std::vector<BYTE> empty = PictureBlock(window);
        Command(window, MenuCommand::Open);
        EXPECT_NE(PictureBlock(window), empty);
        // The list of ids ends with a zero, which is not a command itself.
        for (const UINT* id = ModelCommandIds; *id != 0; ++id)
            EXPECT_TRUE(Grayed(window.MainMenu(), *id)) << *id;
    });
}

TEST_F(MenuCommandTest, ViewsReplaceTheOrientationAndZoomStopsAtItsLimits)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        const std::vector<BYTE> unrotated = PictureBlock(window);
        Command(window, MenuCommand::ViewRight);
        const std::vector<BYTE> once = PictureBlock(window);
        // The same view a second time must give the same picture. If the command turned the
        // molecule further instead of setting the orientation, the two would differ.
        Command(window, MenuCommand::ViewRight);
        EXPECT_EQ(PictureBlock(window), once);

        // The drag leaves an orientation that belongs to no view, so Front has to replace it
        // completely to bring back the first picture.
        Mouse(window, WM_LBUTTONDOWN, 50, 50);
        Mouse(window, WM_MOUSEMOVE, 70, 40);
        Mouse(window, WM_LBUTTONUP, 70, 40);
        Command(window, MenuCommand::ViewFront);
        EXPECT_EQ(PictureBlock(window), unrotated);

        const DWORD renders = scene.RenderCount();
        Command(window, MenuCommand::ZoomNormal);
        EXPECT_EQ(scene.RenderCount(), renders) << "Normal at the normal level does nothing";
        for (int step = 1; step <= 4; ++step) {
            Command(window, MenuCommand::ZoomIn);
            EXPECT_EQ(scene.GetCamera().zoomLevel, step);
        }
        const DWORD atLimit = scene.RenderCount();
        // Sent directly and without Settle, so that a repaint, had one been requested, would still
        // be pending when GetUpdateRect looks.
        SendMessage(window.HWindow, WM_COMMAND, MenuCommand::ZoomIn, 0);
        EXPECT_EQ(scene.GetCamera().zoomLevel, 4);
        EXPECT_EQ(scene.RenderCount(), atLimit);
        EXPECT_FALSE(GetUpdateRect(window.HWindow, nullptr)) << "no redraw at the limit";
        Command(window, MenuCommand::ZoomNormal);
        EXPECT_EQ(scene.GetCamera().zoomLevel, 0);
        // Going from level 4 to level 0 is one step and one render, not one for each level passed.
        EXPECT_EQ(scene.RenderCount(), atLimit + 1);
    });
}

TEST_F(MenuCommandTest, DrawLinesOnlyRepaintsAndColourModesKeepTheView)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        const HMENU menu = window.MainMenu();
        const DWORD renders = scene.RenderCount();
        const std::vector<std::uint32_t> withoutLines = Screen(window);
        // SendMessage leaves the paint pending, so the erase flag can be read before Settle
        // carries the paint out. Erasing matters when the lines go away, since they have to vanish
        // from the background as well.
        SendMessage(window.HWindow, WM_COMMAND, MenuCommand::DrawLines, 0);
        EXPECT_TRUE(GetUpdateErase(window.HWindow));
        Settle();
        EXPECT_TRUE(Checked(menu, MenuCommand::DrawLines));
        EXPECT_EQ(window.LineOn(), 1);
        EXPECT_NE(Screen(window), withoutLines);
        Command(window, MenuCommand::DrawLines);
        EXPECT_FALSE(Checked(menu, MenuCommand::DrawLines));
        EXPECT_EQ(Screen(window), withoutLines);
        // Two toggles have changed the screen and changed it back without a render: the lines are
        // added while painting and are no part of the rendered picture.
        EXPECT_EQ(scene.RenderCount(), renders);

        // Moves zoom and rotation off their defaults first, so that a colour mode that rebuilt the
        // scene with a fresh camera would fail the checks below.
        Command(window, MenuCommand::ZoomOut);
        Command(window, MenuCommand::ViewLeft);
        const Matrix4 rotation = scene.GetCamera().rotation;
        Command(window, MenuCommand::Dither);
        EXPECT_EQ(window.Mode(), ColourMode::Dither);
        EXPECT_TRUE(Checked(menu, MenuCommand::Dither));
        EXPECT_FALSE(Checked(menu, MenuCommand::Colour256));
        EXPECT_EQ(scene.Canvas().BitsPerPixel(), 4);
        // The qualified call asks for the width DibBitmap itself reports, whatever the canvas's
        // own class may declare under that name.
        EXPECT_EQ(scene.Canvas().DibBitmap::Width(), 641);
        EXPECT_EQ(scene.Canvas().DibBitmap::Height(), 481);
        EXPECT_EQ(scene.GetCamera().zoomLevel, -1);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, rotation));
        // The zoom and the view before it were rendered as well, so a count of 1 means that the
        // mode change starts the statistics again and then renders once.
        EXPECT_EQ(scene.RenderCount(), 1u);

        Command(window, MenuCommand::Colour256);
        EXPECT_EQ(window.Mode(), ColourMode::Palette256);
        EXPECT_TRUE(Checked(menu, MenuCommand::Colour256));
        EXPECT_FALSE(Checked(menu, MenuCommand::Dither));
        EXPECT_EQ(scene.Canvas().BitsPerPixel(), 8);
        EXPECT_EQ(scene.Canvas().DibBitmap::Width(), 641);
    });
    // Read after the viewer has closed; the lines were switched on and off again, so 0 is the last
    // state.
    EXPECT_NE(ReadSettings().find("LINEON=0"), std::string::npos);
}

TEST_F(MenuCommandTest, AboutAndTheHelpTopics)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        Command(window, MenuCommand::About);
        Command(window, MenuCommand::Help);
        Command(window, MenuCommand::FileFormat);
    });
    ASSERT_EQ(host->Dialogs().size(), 1u);
    EXPECT_EQ(host->Dialogs()[0].caption, "About OrbiTrax");
    EXPECT_EQ(host->helpShown, (std::vector<DWORD> { 0x4000, 0x4002 }));
    const std::vector<HelpCall>& calls = HelpCalls();
    // Two topics were asked for, yet three calls are recorded: the last is the quit sent as the
    // viewer ends, so the list has to be read after RunViewer returns.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].file, "ORBITRAX.HLP");
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[1].data, 0x4002u);
    EXPECT_EQ(calls[2].command, HELP_QUIT);
}

TEST_F(MenuCommandTest, ExitClosesTheWindow)
{
    const int status = RunViewer("", [&](TMoleculeWindow& window) {
        Command(window, MenuCommand::Exit);
        // The window is already gone inside the callback, and RunViewer must still return normally
        // with status 0.
        EXPECT_FALSE(IsWindow(window.HWindow));
    });
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

TEST_F(MenuCommandTest, BackgroundRendersOnlyInDitherModeAndSurfaceRendersOnOk)
{
    host->AnswerMessageBox(IDOK); // the rotate tip
    // The three scripted answers serve the three Background commands in this order: cancel, dark
    // red, white.
    host->CancelColourChooser();
    host->ChooseColour(RGB(65, 0, 0));
    host->ChooseColour(RGB(255, 255, 255));
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        const DWORD renders = scene.RenderCount();
        Command(window, MenuCommand::Background);
        EXPECT_EQ(window.Settings().background, RGB(0, 0, 0)) << "cancelled";

        Command(window, MenuCommand::Background);
        EXPECT_EQ(window.Settings().background, RGB(65, 0, 0));
        EXPECT_EQ(window.Settings().solid, 0);
        EXPECT_EQ(scene.RenderCount(), renders) << "the palette alone recolours the background";
        // The mask drops the two lowest bits, so an entry that keeps only six bits a channel
        // passes too: 65 & 0xFC is 64, as is 64 & 0xFC.
        EXPECT_EQ(window.GetScene().Canvas().ColourTable()[0].rgbRed & 0xFC, 64);

        Command(window, MenuCommand::Dither);
        // A new starting count is needed here, because changing the colour mode resets the
        // statistics.
        const DWORD dithered = scene.RenderCount();
        Command(window, MenuCommand::Background);
        EXPECT_EQ(window.Settings().solid, 15);
        EXPECT_EQ(scene.RenderCount(), dithered + 1);

        // Surface: OK re-renders once even without a change; Cancel changes nothing.
        host->DriveDialog([](HWND dialog) { ScriptedHost::PressButton(dialog, IDOK); });
        Command(window, MenuCommand::Surface);
        EXPECT_EQ(scene.RenderCount(), dithered + 2);
        host->DriveDialog([](HWND dialog) { ScriptedHost::PressButton(dialog, IDCANCEL); });
        Command(window, MenuCommand::Surface);
        EXPECT_EQ(scene.RenderCount(), dithered + 2);
    });
    ASSERT_EQ(host->ColourChoosers().size(), 3u);
    // Each chooser opens with the colour in force: still black for the second, as the first was
    // cancelled, and dark red for the third.
    EXPECT_EQ(host->ColourChoosers()[1].initial, RGB(0, 0, 0));
    EXPECT_EQ(host->ColourChoosers()[2].initial, RGB(65, 0, 0));
    EXPECT_EQ(host->ColourChoosers()[2].owner, host->mainWindow);
    ASSERT_EQ(host->Dialogs().size(), 2u);
    EXPECT_EQ(host->Dialogs()[0].caption, "Atom Surface");
    EXPECT_NE(ReadSettings().find("RGB=FF FF FF"), std::string::npos);
    EXPECT_EQ(LiveProcInstances(), 0u);
}

TEST_F(MenuCommandTest, ControlColoursOfTheMainWindowComeFromTheDialogLook)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        const HDC dc = GetDC(window.HWindow);
        // In this 16-bit form of the message the high word of lParam tells the kind of control and
        // the low word its window, here none. Dispatch is called directly so that the answer can
        // be read from Result.
        TMessage messageBox { window.HWindow, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(0, CTLCOLOR_MSGBOX) };
        window.Dispatch(messageBox);
        // Zero means that the window offers no brush for message boxes; dialogs, asked next with
        // the same device context, get the light gray one.
        EXPECT_EQ(messageBox.Result, 0);
        TMessage dialog { window.HWindow, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(0, CTLCOLOR_DLG) };
        window.Dispatch(dialog);
        EXPECT_EQ(static_cast<std::uint32_t>(dialog.Result), GetStockObject(LTGRAY_BRUSH).value);
        ReleaseDC(window.HWindow, dc);
    });
}

} // namespace
