// Structure files in the viewer's window: from the command line and File|Open, a broken one
// keeping the molecule shown, the models of an mmCIF file stepped as frames, and a 100000-atom
// structure through the drag preview with its lines, Draw Lines, the views, the zoom and an
// animation tick.
#include "tests/app/window/ViewerTestSupport.h"

#include "resources/ResourceIds.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The structure files lie in a folder of this test's own: the same test may run at the same time
// in another build on the machine, and the harness's folder is named by the test alone.
class StructureWindowTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_FALSE(temp.path().empty());
        files = temp.path();
    }
    std::string WriteFile(const char* name, const std::string& text)
    {
        const std::filesystem::path path = files / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    TempDirectory temp { "orbitrax-import-window" };
    std::filesystem::path files;
};

bool Shown(const std::vector<std::string>& boxes, const std::string& text)
{
    return std::find(boxes.begin(), boxes.end(), text) != boxes.end();
}

TEST_F(StructureWindowTest, ABrokenFileKeepsTheMoleculeShown)
{
    const std::string broken = WriteFile("broken.xyz", "3\nwater\nO 0 0 0\nH 0 0.76\n");
    host->AnswerMessageBox(IDOK); // the rotate tip
    host->ChooseFile(broken);
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        Resize(window, 400, 300);
        ASSERT_EQ(window.Model()->placeCount, 24);
        EXPECT_FALSE(Grayed(window.MainMenu(), MenuCommand::Animate));
        const std::vector<BYTE> picture = PictureBlock(window);
        Command(window, MenuCommand::Open);
        EXPECT_EQ(window.Model()->placeCount, 24);
        EXPECT_EQ(window.Model()->lineCount, 25);
        EXPECT_TRUE(PictureBlock(window) == picture) << "the same molecule, drawn again";
    });
    EXPECT_TRUE(Shown(BoxTexts(), "broken.xyz, line 4:\nan atom needs a label and three coordinates."));
}

// Opened with File|Open (read off the window's thread), its models are the frames Page Down
// steps through, as a multi-model PDB file's are.
TEST_F(StructureWindowTest, MmcifModelsAreSteppedAsFrames)
{
    std::string cif
        = "data_models\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
          "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n";
    for (int model = 1; model <= 3; ++model) {
        const std::string m = std::to_string(model);
        cif += "ATOM 1 O 0 0 0 " + m + "\nATOM 2 H 0." + m + " 0.9 0 " + m + "\nATOM 3 H 0.9 -0." + m + " 0 "
            + m + "\n";
    }
    host->ChooseFile(WriteFile("models.cif", cif));
    RunViewer(Example("caffeine.pdb"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::Open);
        Document& document = const_cast<Document&>(window.GetDocument());
        document.WaitForFrames();
        ASSERT_EQ(window.Model()->placeCount, 3);
        ASSERT_EQ(document.FrameCount(), 3u);
        const std::vector<BYTE> first = PictureBlock(window);
        SendMessage(window.HWindow, WM_KEYDOWN, VK_NEXT, 0);
        EXPECT_EQ(document.Shown(), 1u);
        EXPECT_EQ(GetWindowTextString(window.HWindow),
            "OrbiTrax \xE2\x80\x93 models.cif \xE2\x80\x93 frame 2 of 3");
        EXPECT_NE(PictureBlock(window), first);
        SendMessage(window.HWindow, WM_KEYDOWN, VK_HOME, 0);
        EXPECT_EQ(document.Shown(), 0u);
        EXPECT_EQ(PictureBlock(window), first);
    });
}

TEST_F(StructureWindowTest, A100000AtomStructureDragsWithItsLines)
{
    // A slab of 100000 carbon atoms 1.5 angstrom apart, each joined to its neighbours.
    std::string text = "100000\nslab\n";
    char line[64];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(line, sizeof line, "C %.1f %.1f %.1f\n", 1.5 * (i % 100), 1.5 * ((i / 100) % 100),
            1.5 * (i / 10000));
        text += line;
    }
    host->AnswerMessageBox(IDOK);
    host->ChooseFile(WriteFile("slab.xyz", text));
    RunViewer("", [&](TMoleculeWindow& window) {
        Resize(window, 400, 300);
        Command(window, MenuCommand::Open);
        ASSERT_EQ(window.Model()->placeCount, 100000);
        // Along x, y and z: 99 x 100 x 10 + 100 x 99 x 10 + 100 x 100 x 9.
        ASSERT_EQ(window.Model()->lineCount, 99000 + 99000 + 90000);

        Command(window, MenuCommand::DrawLines);
        Settle();
        const std::vector<std::uint32_t> withLines = Screen(window);
        Command(window, MenuCommand::ViewTop);
        Command(window, MenuCommand::ZoomOut);
        Settle();
        const std::vector<std::uint32_t> fromTop = Screen(window);
        EXPECT_FALSE(fromTop == withLines);

        const DWORD renders = window.GetScene().RenderCount();
        Mouse(window, WM_LBUTTONDOWN, 200, 150);
        Mouse(window, WM_MOUSEMOVE, 210, 150);
        EXPECT_EQ(window.DragState(), 2);
        const std::vector<std::uint32_t> preview = Screen(window);
        EXPECT_FALSE(preview == fromTop) << "the preview's lines are on the screen";
        Mouse(window, WM_MOUSEMOVE, 220, 155);
        Mouse(window, WM_LBUTTONUP, 220, 155);
        EXPECT_EQ(window.GetScene().RenderCount(), renders + 1) << "one render, on release";
        Settle();

        Command(window, MenuCommand::Animate);
        EXPECT_EQ(window.Animating(), 1);
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        Command(window, MenuCommand::Stop);
        EXPECT_EQ(window.GetScene().RenderCount(), renders + 2);
    });
}

} // namespace
