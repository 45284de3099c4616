// What a new user tries first: the arrow keys, '+' and '-', the wheel, the Ctrl shortcuts and F1;
// the title that names the file; the files opened last in the File menu, kept between runs.
#include "ViewerTestSupport.h"

#include "app/RecentFiles.h"
#include "platform/win/Host.h"
#include "resources/ResourceIds.h"

#include <cmath>

namespace {

using KeysAndRecentFilesTest = ViewerTest;

void Key(TMoleculeWindow& window, WPARAM key, WPARAM modifiers = 0)
{
    SendMessage(window.HWindow, WM_KEYDOWN, key, MAKELPARAM(0, modifiers));
}

void Wheel(TMoleculeWindow& window, int turn)
{
    SendMessage(window.HWindow, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::int16_t>(turn)),
        MAKELPARAM(50, 50));
}

// The File menu's items after Run Script, up to Next Molecule.
std::vector<std::string> RecentItems(HMENU bar)
{
    HMENU file = GetSubMenu(bar, 0);
    std::vector<std::string> items;
    int i = 0;
    while (i < GetMenuItemCount(file) && GetMenuItemID(file, i) != static_cast<int>(MenuCommand::RunScript))
        ++i;
    for (++i;
         i < GetMenuItemCount(file) && GetMenuItemID(file, i) != static_cast<int>(MenuCommand::NextMolecule);
         ++i)
        items.push_back(GetMenuItemID(file, i) == 0 ? "-" : GetMenuItemText(file, i));
    return items;
}

TEST_F(KeysAndRecentFilesTest, ArrowsTurnAsADragPlusMinusAndTheWheelZoom)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Resize(window, 400, 300);
        const DWORD renders = scene.RenderCount();

        Key(window, VK_RIGHT);
        EXPECT_EQ(window.SpinX(), 10.0f);
        EXPECT_EQ(window.SpinY(), 0.0f);
        const Vector3 near = Transform(Vector3 { 0.0f, 0.0f, 1.0f }, scene.GetCamera().rotation);
        EXPECT_NEAR(near.x, std::sin(10.0 * 3.1415916 / 301.0), 1e-5) << "as a drag of 10 pixels right";
        EXPECT_EQ(scene.RenderCount(), renders + 1);
        Key(window, VK_UP, MK_SHIFT);
        EXPECT_EQ(window.SpinX(), 0.0f);
        EXPECT_EQ(window.SpinY(), -1.0f) << "Shift turns a pixel's worth";

        const int level = scene.GetCamera().zoomLevel;
        Key(window, VK_ADD);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level + 1);
        Key(window, VK_SUBTRACT);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level);
        // Parts of a notch add up; a turn back starts afresh.
        Wheel(window, 60);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level);
        Wheel(window, 60);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level + 1);
        Wheel(window, 60);
        Wheel(window, -WHEEL_DELTA);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level);
        Wheel(window, -3 * WHEEL_DELTA);
        EXPECT_EQ(scene.GetCamera().zoomLevel, level - 3);

        // F1 is Help|Help; Ctrl+O is Open (cancelled here); an unmodified O is nothing.
        host->CancelFileDialog();
        Key(window, VK_F1);
        EXPECT_EQ(host->helpShown, (std::vector<DWORD> { HelpContextUsing }));
        Key(window, 'O');
        EXPECT_TRUE(host->FileDialogs().empty());
        Key(window, 'O', MK_CONTROL);
        EXPECT_EQ(host->FileDialogs().size(), 1u);
        // Through the desktop's path: Ctrl+Q quits, also while the molecule spins.
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        HostKey(window.HWindow, 'Q', MK_CONTROL);
        Settle();
        EXPECT_FALSE(IsWindow(host->mainWindow));
    });
}

TEST_F(KeysAndRecentFilesTest, KeysFollowTheirCommandsGrayedState)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        const int level = window.GetScene().GetCamera().zoomLevel;
        Key(window, VK_ADD);
        Wheel(window, WHEEL_DELTA);
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, level) << "zoom is grayed without a model";
        const DWORD renders = window.GetScene().RenderCount();
        Key(window, 'C', MK_CONTROL);
        EXPECT_EQ(window.GetScene().RenderCount(), renders);
        // A disabled window (a modal run) takes no key from the desktop.
        EnableWindow(window.HWindow, FALSE);
        HostKey(window.HWindow, 'Q', MK_CONTROL);
        Settle();
        EXPECT_TRUE(IsWindow(window.HWindow));
        EnableWindow(window.HWindow, TRUE);
    });
}

TEST_F(KeysAndRecentFilesTest, TheTitleNamesTheFileAndFileListsTheLastOpened)
{
    const std::string bad = WriteModel("bad.MOL", "ATOM 1 0 0 0 1 PURPLE\n");
    host->ChooseFile(Example("methane.MOL"));
    host->ChooseFile(bad);
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax \xE2\x80\x93 caffeine.MOL");
        EXPECT_EQ(RecentItems(window.MainMenu()), (std::vector<std::string> { "-", "&1 caffeine.MOL", "-" }));
        Command(window, MenuCommand::Open);
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax \xE2\x80\x93 methane.MOL");
        EXPECT_EQ(RecentItems(window.MainMenu()),
            (std::vector<std::string> { "-", "&1 methane.MOL", "&2 caffeine.MOL", "-" }));
        // A file that fails leaves no molecule: the title names none, and the list stays.
        Command(window, MenuCommand::Open);
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax");
        EXPECT_EQ(window.Recent().Paths().size(), 2u);
        Command(window, MenuCommand::RecentFile + 1);
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax \xE2\x80\x93 caffeine.MOL");
        EXPECT_EQ(RecentItems(window.MainMenu()),
            (std::vector<std::string> { "-", "&1 caffeine.MOL", "&2 methane.MOL", "-" }));
    });
    // The next run lists them from the state file; without a file the title is the program's name.
    RunViewer("", [&](TMoleculeWindow& window) {
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax");
        ASSERT_EQ(window.Recent().Paths().size(), 2u);
        EXPECT_EQ(window.Recent().Paths()[0], Example("caffeine.MOL"));
        EXPECT_EQ(RecentItems(window.MainMenu()),
            (std::vector<std::string> { "-", "&1 caffeine.MOL", "&2 methane.MOL", "-" }));
    });
    EXPECT_EQ(ReadSettings().find("Recent"), std::string::npos) << "the settings file keeps its own keys";
}

TEST_F(KeysAndRecentFilesTest, TheListKeepsEightNamesOnOneLineEach)
{
    RecentFiles recent;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(recent.Add("/data/m" + std::to_string(i) + ".pdb"));
    EXPECT_TRUE(recent.Add("/data/two\nlines.pdb")) << "not kept, and no failure";
    EXPECT_TRUE(recent.Add(" /data/blank.pdb"));
    ASSERT_TRUE(recent.Add("/data/m5.pdb")) << "moves to the top";
    RecentFiles read;
    read.Load();
    ASSERT_EQ(read.Paths().size(), RecentFileCount);
    EXPECT_EQ(read.Paths()[0], "/data/m5.pdb");
    EXPECT_EQ(read.Paths()[1], "/data/m9.pdb");
    EXPECT_EQ(read.Paths()[7], "/data/m2.pdb");
    EXPECT_EQ(RecentFiles::MenuText(0, "/a&b/R&D.pdb"), "&1 R&&D.pdb");
}

} // namespace
