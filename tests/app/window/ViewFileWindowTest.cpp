// Save View and Apply View in the main window: a view saved after a person's actions, applied in
// another window, shows the same picture byte for byte, as orbitrax-render draws it from the same
// file; a view file with a mistake says where and changes nothing.
#include "RenderToolRun.h"
#include "ViewerTestSupport.h"

#include "resources/ResourceIds.h"

#include <cstring>

namespace {

// Runs the viewer on a model, lets a lambda send menu commands and mouse messages to its window,
// and compares what comes out: view files, camera state, message boxes and PNG bytes. File names
// are queued on host before RunViewer, and the commands that open a file dialog take them in that
// order, so the queue must match the order of the commands. A saved file is then fed to a second
// viewer run, and to the command-line tool with no other drawing options, so whatever the picture
// depends on has to come from the file itself. ResetUser stands between two viewer runs in one
// test.
class ViewFileWindowTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
    }
};

// The first run builds a view from a preset, a drag, a zoom, a mode and lines, and saves it. The
// second starts from a different view and applies the file. Since the pictures are compared as
// whole files, one differing pixel fails the test.
TEST_F(ViewFileWindowTest, SavedViewAppliedElsewhereShowsTheSamePicture)
{
    const std::string model = Example("caffeine.MOL");
    const std::string view = (directory / "v.txt").string();
    const std::string first = (directory / "first.png").string();
    const std::string second = (directory / "second.png").string();
    // SaveView takes the first name and SavePicture the second; swapped, the view text would go to
    // the PNG's name.
    host->ChooseFile(view);
    host->ChooseFile(first);
    // Declared outside the lambda so that it outlives the first window and can be compared with
    // the second one's camera.
    Matrix4 rotation;
    RunViewer(model, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::ViewTop);
        Mouse(window, WM_LBUTTONDOWN, 100, 100);
        Mouse(window, WM_MOUSEMOVE, 137, 88);
        // The drag covers 137 - 100 = 37 across and 88 - 100 = -12 down, the same numbers as "turn
        // 37 -12" in the script test below.
        Mouse(window, WM_LBUTTONUP, 137, 88);
        Command(window, MenuCommand::ZoomIn);
        Command(window, MenuCommand::Dither);
        Command(window, MenuCommand::DrawLines);
        // Read after the drag and before SaveView, so it is the rotation the file has to carry.
        rotation = window.GetScene().GetCamera().rotation;
        Command(window, MenuCommand::SaveView);
        Command(window, MenuCommand::SavePicture);
    });
    ASSERT_GE(host->FileDialogs().size(), 1u);
    EXPECT_TRUE(host->FileDialogs()[0].save);
    EXPECT_EQ(host->FileDialogs()[0].title, "Save View");
    const std::string text = ReadWhole(view);
    // rfind with position 0 can match only at the start, so this asks that the text begins with
    // the header.
    EXPECT_EQ(text.rfind("orbitrax-view 1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nsize 300 200\n"), std::string::npos) << text;
    // The newlines on both sides make the whole line match: "zoom 10" would not pass for "zoom 1".
    // The level is 1 after one ZoomIn from 0.
    EXPECT_NE(text.find("\nzoom 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmode dither\n"), std::string::npos) << text;

    // Another window, turned and zoomed otherwise, takes the view. The quit of the first run is
    // forgotten first.
    ResetUser();
    host->ChooseFile(view);
    host->ChooseFile(second);
    bool acted = false;
    RunViewer(model, [&](TMoleculeWindow& window) {
        acted = true;
        Resize(window, 300, 200);
        Command(window, MenuCommand::ViewLeft);
        Command(window, MenuCommand::ZoomOut);
        Command(window, MenuCommand::ApplyView);
        Settle();
        // Compared byte by byte, without a tolerance: the numbers written as text must read back
        // to exactly the same values.
        EXPECT_EQ(std::memcmp(&window.GetScene().GetCamera().rotation, &rotation, sizeof rotation), 0);
        EXPECT_EQ(window.Mode(), ColourMode::Dither);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::Dither));
        EXPECT_FALSE(Checked(window.MainMenu(), MenuCommand::Colour256));
        EXPECT_EQ(window.LineOn(), 1);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::DrawLines));
        // Drawn again, the picture keeps the script's background.
        Command(window, MenuCommand::ZoomOut);
        // Out and in again goes from level 1 to 0 and back to 1, which forces new drawing yet must
        // end at the picture saved in the first run.
        Command(window, MenuCommand::ZoomIn);
        Command(window, MenuCommand::SavePicture);
    });
    // Expectations inside a lambda that never ran would fail nothing, so the test proves that it
    // ran.
    ASSERT_TRUE(acted);
    // The message after << is evaluated only when the check fails, so [0] is not reached on an
    // empty list.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    // Two empty results would compare equal, so the first must hold something before the
    // comparison means anything.
    ASSERT_FALSE(ReadWhole(first).empty());
    EXPECT_EQ(ReadWhole(second), ReadWhole(first));

    const std::string tool = (directory / "tool.png").string();
    ASSERT_EQ(RenderTool({ model, tool, "--view-file", view }), 0);
    EXPECT_EQ(ReadWhole(tool), ReadWhole(first)) << "orbitrax-render draws the same from the file";
}

TEST_F(ViewFileWindowTest, BrokenViewFileSaysWhereAndChangesNothing)
{
    const std::string bad = WriteModel("bad.txt", "orbitrax-view 1\nzoom 2\nlighting ambient 300\n");
    host->ChooseFile(bad);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::ViewTop);
        const Matrix4 rotation = window.GetScene().GetCamera().rotation;
        const std::vector<BYTE> picture = PictureBlock(window);
        // Counts drawings as well as comparing pixels: a needless redraw giving the same picture
        // would pass the pixel comparison alone.
        const DWORD renders = window.GetScene().RenderCount();
        Command(window, MenuCommand::ApplyView);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], bad + ":3: lighting: ambient takes a number from 0 to 255");
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, 0);
        EXPECT_EQ(std::memcmp(&window.GetScene().GetCamera().rotation, &rotation, sizeof rotation), 0);
        EXPECT_EQ(window.GetScene().RenderCount(), renders);
        EXPECT_EQ(PictureBlock(window), picture);
    });
}

// Save View after a selection, hidden atoms, labels and a measurement writes them too, as a script;
// Apply View in another window of the same file runs it: the same state and picture, which the
// tool draws from the file as well.
TEST_F(ViewFileWindowTest, SavedStateAppliedElsewhereShowsTheSamePicture)
{
    const std::string model = Example("caffeine.MOL");
    // The ranges include both ends, so 4-6 and 20-22 are three atoms each. They do not overlap,
    // and the second window must report 3 selected, 3 hidden and 1 measurement.
    const std::string state = WriteModel(
        "state.txt", "select index 4-6\nhide index 20-22\nlabel serial index 1-3\nmeasure 1 2\n");
    const std::string view = (directory / "saved.txt").string();
    const std::string first = (directory / "first.png").string();
    const std::string second = (directory / "second.png").string();
    host->ChooseFile(state);
    host->ChooseFile(view);
    host->ChooseFile(first);
    RunViewer(model, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::RunScript);
        Settle();
        Command(window, MenuCommand::SaveView);
        Command(window, MenuCommand::SavePicture);
    });
    const std::string text = ReadWhole(view);
    // With a selection and the rest to carry, the saved file starts with the script header instead
    // of "orbitrax-view 1".
    EXPECT_EQ(text.rfind("orbitrax-script 1\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nselect index 4-6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlabel serial index 1-3\n"), std::string::npos) << text;

    ResetUser();
    host->ChooseFile(view);
    host->ChooseFile(second);
    bool acted = false;
    RunViewer(model, [&](TMoleculeWindow& window) {
        acted = true;
        Resize(window, 300, 200);
        // Turns the window away from the saved view, so that a matching picture has to come from
        // ApplyView.
        Command(window, MenuCommand::ViewLeft);
        Command(window, MenuCommand::ApplyView);
        Settle();
        EXPECT_EQ(window.GetDocument().SelectedCount(), 3u);
        EXPECT_EQ(window.GetDocument().HiddenCount(), 3u);
        EXPECT_EQ(window.GetDocument().Measurements().size(), 1u);
        Command(window, MenuCommand::SavePicture);
    });
    ASSERT_TRUE(acted);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    ASSERT_FALSE(ReadWhole(first).empty());
    EXPECT_EQ(ReadWhole(second), ReadWhole(first));

    const std::string tool = (directory / "tool.png").string();
    ASSERT_EQ(RenderTool({ model, "--script", view, "--output", tool }), 0);
    EXPECT_EQ(ReadWhole(tool), ReadWhole(first)) << "orbitrax-render draws the same from the file";
}

// File|Run Script runs against the window's own molecule: the picture is the one orbitrax-render
// --script draws from the same file; a script with a mistake says where and changes nothing.
TEST_F(ViewFileWindowTest, ScriptRunInTheWindowDrawsAsTheTool)
{
    const std::string model = Example("caffeine.MOL");
    // The size equals the one given to Resize below, so the window and the tool draw pictures of
    // the same dimensions.
    const std::string script = WriteModel("s.txt",
        "orbitrax-script 1\nsize 300 200\nview top\nturn 37 -12\nzoom in\nmode dither\nlines on\n"
        "background 20 40 200\n");
    const std::string bad = WriteModel("bad.txt", "zoom in\nturn 5\n");
    const std::string shown = (directory / "shown.png").string();
    host->ChooseFile(bad);
    host->ChooseFile(script);
    host->ChooseFile(shown);
    RunViewer(model, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::ViewLeft);
        const Matrix4 rotation = window.GetScene().GetCamera().rotation;
        const std::vector<BYTE> picture = PictureBlock(window);
        const DWORD renders = window.GetScene().RenderCount();
        Command(window, MenuCommand::RunScript);
        ASSERT_EQ(BoxTexts().size(), 1u);
        // Checks only the file name and line number at the start of the message, leaving its
        // wording free.
        EXPECT_EQ(BoxTexts()[0].rfind(bad + ":2:", 0), 0u) << BoxTexts()[0];
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, 0);
        EXPECT_EQ(std::memcmp(&window.GetScene().GetCamera().rotation, &rotation, sizeof rotation), 0);
        EXPECT_EQ(window.GetScene().RenderCount(), renders);
        EXPECT_EQ(PictureBlock(window), picture);

        Command(window, MenuCommand::RunScript);
        Settle();
        // The box from the broken script is still in the list, so a count of 1 means that the good
        // script added none.
        EXPECT_EQ(BoxTexts().size(), 1u) << BoxTexts().back();
        // One "zoom in" from 0 gives 1; it would be 2 if the broken script had left its own zoom
        // behind.
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, 1);
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::Dither));
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::DrawLines));
        // Drawn again, the picture keeps the script's background.
        Command(window, MenuCommand::ZoomOut);
        Command(window, MenuCommand::ZoomIn);
        Command(window, MenuCommand::SavePicture);
    });
    ASSERT_GE(host->FileDialogs().size(), 2u);
    EXPECT_EQ(host->FileDialogs()[0].title, "Run Script");
    EXPECT_FALSE(host->FileDialogs()[0].save);

    const std::string tool = (directory / "tool.png").string();
    ASSERT_EQ(RenderTool({ model, "--script", script, "--output", tool }), 0);
    ASSERT_FALSE(ReadWhole(shown).empty());
    EXPECT_EQ(ReadWhole(tool), ReadWhole(shown)) << "orbitrax-render draws the same from the script";
}

} // namespace
