// Files of several records in the window: the frames of a trajectory stepped by keys and played on
// a timer of their own beside the spin, the frame in the title; the molecules of an SD file of
// different molecules browsed from the File menu.
#include "ViewerTestSupport.h"

#include "resources/ResourceIds.h"

#include <cstring>
#include <string>

namespace {

using FramesWindowTest = ViewerTest;

// Three frames of two atoms; the second atom moves along x.
std::string Trajectory()
{
    // Each pass appends one XYZ record: the atom count, a comment line and two atoms. Frame 2
    // gives "2", "frame 2", "O 0 0 0", "H 2 0 0". The atoms are the same in every record and only
    // the x of H changes, so the records can be read as frames of one molecule and no two of them
    // hold the same positions.
    std::string text;
    for (int frame = 1; frame <= 3; ++frame)
        text += "2\nframe " + std::to_string(frame) + "\nO 0 0 0\nH " + std::to_string(frame) + " 0 0\n";
    return text;
}

// Water, then methane: records of different atoms.
constexpr char Molecules[] = "water\n"
                             "  hand-made\n"
                             "\n"
                             "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                             "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    0.7570    0.5860    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "   -0.7570    0.5860    0.0000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "  1  2  1  0\n"
                             "  1  3  1  0\n"
                             "M  END\n"
                             "$$$$\n"
                             "methane\n"
                             "  hand-made\n"
                             "\n"
                             "  5  4  0  0  0  0  0  0  0  0999 V2000\n"
                             "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    0.6300    0.6300    0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "   -0.6300   -0.6300    0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "   -0.6300    0.6300   -0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    0.6300   -0.6300   -0.6300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "  1  2  1  0\n"
                             "  1  3  1  0\n"
                             "  1  4  1  0\n"
                             "  1  5  1  0\n"
                             "M  END\n"
                             "$$$$\n";

// The modifiers travel in the high word of lParam, so a call without them sends a plain key.
// SendMessage returns only after the window has handled the message, which lets a test check the
// result on its next line.
void Key(TMoleculeWindow& window, WPARAM key, WPARAM modifiers = 0)
{
    SendMessage(window.HWindow, WM_KEYDOWN, key, MAKELPARAM(0, modifiers));
}

std::string Title(TMoleculeWindow& window) { return GetWindowTextString(window.HWindow); }

// Stepping by key stops at both ends, while playing wraps from the last frame to the first. The
// test walks the keys first and ends on frame 0, because the tick sequence checked later starts
// from there.
TEST_F(FramesWindowTest, KeysStepTheFramesAndPlayingGoesRoundBesideTheSpin)
{
    const std::string path = WriteModel("moves.xyz", Trajectory());
    RunViewer(path, [&](TMoleculeWindow& window) {
        Document& document = const_cast<Document&>(window.GetDocument());
        // The frame count and the jump to the last frame need the whole file read, so this comes
        // before any check.
        document.WaitForFrames();
        Resize(window, 300, 200);
        ASSERT_EQ(document.FrameCount(), 3u);
        // Kept as the reference for frame 0: the picture must differ after Page Down and match
        // again, byte for byte, after Home. The window size must not change in between.
        const std::vector<BYTE> first = PictureBlock(window);
        Key(window, VK_NEXT);
        EXPECT_EQ(document.Shown(), 1u);
        // Shown() counts from 0 and the title from 1, so index 1 reads "frame 2 of 3". The escaped
        // bytes are an en dash in UTF-8.
        EXPECT_EQ(Title(window), "OrbiTrax \xE2\x80\x93 moves.xyz \xE2\x80\x93 frame 2 of 3");
        EXPECT_NE(PictureBlock(window), first);
        Key(window, VK_END);
        EXPECT_EQ(document.Shown(), 2u);
        Key(window, VK_NEXT);
        EXPECT_EQ(document.Shown(), 2u) << "no step past the last";
        Key(window, VK_HOME);
        EXPECT_EQ(document.Shown(), 0u);
        EXPECT_EQ(PictureBlock(window), first);
        Key(window, VK_PRIOR);
        EXPECT_EQ(document.Shown(), 0u);

        // Playing: a timer of its own, whose ticks go round; the spin's timer runs beside it.
        Command(window, MenuCommand::PlayFrames);
        ASSERT_TRUE(window.Playing());
        EXPECT_TRUE(Checked(window.MainMenu(), MenuCommand::PlayFrames));
        Command(window, MenuCommand::Animate);
        EXPECT_EQ(LiveTimers(), 2u);
        // The ticks are sent by hand, so the order does not depend on the timer's interval. From
        // frame 0 they give 1, 2 and then 0 again.
        for (std::size_t expected : { 1u, 2u, 0u }) {
            SendMessage(window.HWindow, WM_TIMER, PlayTimerId, 0);
            EXPECT_EQ(document.Shown(), expected);
        }
        // A copy, not a reference, so that the comparison after the next tick sets the old
        // rotation against the current one.
        const Matrix4 turned = window.GetScene().GetCamera().rotation;
        SendMessage(window.HWindow, WM_TIMER, PlayTimerId, 0);
        EXPECT_EQ(std::memcmp(&turned, &window.GetScene().GetCamera().rotation, sizeof turned), 0)
            << "a frame does not turn the molecule";
        // This ends the spin only. Playing must still be on here, since the next Play Frames
        // command toggles it off; had Stop ended it too, that command would start it again.
        Command(window, MenuCommand::Stop);
        // The stop bar is gone: View|Play Frames is chosen again from the main bar to stop.
        Command(window, MenuCommand::PlayFrames);
        EXPECT_FALSE(window.Playing());
        EXPECT_FALSE(Checked(window.MainMenu(), MenuCommand::PlayFrames));
        EXPECT_EQ(LiveTimers(), 0u);
    });
}

// The two records have 3 and 5 atoms, so they form a set of molecules instead of a trajectory.
// Play Frames and the plain page keys must then leave the first one shown.
TEST_F(FramesWindowTest, MoleculesAreBrowsedNotPlayed)
{
    const std::string path = WriteModel("molecules.sdf", Molecules);
    RunViewer(path, [&](TMoleculeWindow& window) {
        Document& document = const_cast<Document&>(window.GetDocument());
        document.WaitForFrames();
        ASSERT_EQ(document.Kind(), FrameSetKind::Molecules);
        EXPECT_EQ(window.Model()->placeCount, 3);
        Command(window, MenuCommand::PlayFrames);
        EXPECT_FALSE(window.Playing());
        Key(window, VK_NEXT);
        EXPECT_EQ(document.Shown(), 0u) << "Page Down steps frames, not molecules";
        Command(window, MenuCommand::NextMolecule);
        EXPECT_EQ(document.Shown(), 1u);
        EXPECT_EQ(window.Model()->placeCount, 5);
        EXPECT_EQ(Title(window), "OrbiTrax \xE2\x80\x93 molecules.sdf \xE2\x80\x93 molecule 2 of 2");
        // Already at the last molecule, index 1: browsing stops there and does not wrap.
        Command(window, MenuCommand::NextMolecule);
        EXPECT_EQ(document.Shown(), 1u);
        // With Ctrl the page key browses molecules, though without it the same kind of key did
        // nothing above.
        Key(window, VK_PRIOR, MK_CONTROL);
        EXPECT_EQ(document.Shown(), 0u);
        EXPECT_EQ(window.Model()->placeCount, 3);
    });
}

// A view saved on a frame brings the file back to that frame.
TEST_F(FramesWindowTest, AViewKeepsItsFrame)
{
    const std::string path = WriteModel("moves.xyz", Trajectory());
    const std::string view = (directory / "frame.txt").string();
    // Two choices are queued for two dialogs: the first answers Save View, the second Apply View,
    // both with the same file.
    host->ChooseFile(view);
    host->ChooseFile(view);
    RunViewer(path, [&](TMoleculeWindow& window) {
        Document& document = const_cast<Document&>(window.GetDocument());
        document.WaitForFrames();
        Resize(window, 300, 200);
        Key(window, VK_END);
        const std::vector<BYTE> last = PictureBlock(window);
        Command(window, MenuCommand::SaveView);
        // Moves away from the saved frame, so that Apply View has to bring back index 2 itself.
        Key(window, VK_HOME);
        Command(window, MenuCommand::ApplyView);
        EXPECT_EQ(document.Shown(), 2u);
        EXPECT_EQ(PictureBlock(window), last);
        EXPECT_EQ(Title(window), "OrbiTrax \xE2\x80\x93 moves.xyz \xE2\x80\x93 frame 3 of 3");
    });
    EXPECT_EQ(BoxTexts().size(), 1u) << "the first tip, and nothing else";
}

} // namespace
