// Minimising while the molecule spins: the desktop reports a 0 x 0 client, the ticks that come
// meanwhile change nothing, and after the restore the molecule spins as fast as before.
#include "ViewerTestSupport.h"

#include "platform/qt/QtTopLevel.h"
#include "platform/win/Host.h"
#include "resources/ResourceIds.h"

#include <cstring>

namespace {

bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class MinimiseTest : public ViewerTest { };

TEST_F(MinimiseTest, TicksWhileMinimisedKeepTheSpin)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Resize(window, 640, 400);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        ASSERT_EQ(window.SpinX(), 32.0f) << "641 / 20";
        // What one tick does from here, seen once and then undone.
        const Matrix4 start = scene.GetCamera().rotation;
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        const Matrix4 oneTick = scene.GetCamera().rotation;
        ASSERT_FALSE(SameMatrix(oneTick, start));
        scene.SetOrientation(start);

        // As the desktop does it: the frame is minimised, the host reports it.
        QtTopLevel* frame = qt->FrameOf(window.HWindow);
        ASSERT_NE(frame, nullptr);
        frame->showMinimized();
        qt->ProcessEvents(20);
        HostDispatchAll();
        ASSERT_TRUE(IsIconic(window.HWindow));
        RECT client {};
        GetClientRect(window.HWindow, &client);
        ASSERT_EQ(client.right, 0);
        // The animation's own timer may have ticked while the events were processed.
        const Matrix4 minimised = scene.GetCamera().rotation;
        const DWORD renders = scene.RenderCount();
        for (int tick = 0; tick < 5; ++tick)
            SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_EQ(window.SpinX(), 32.0f) << "the spin is not scaled to the empty client";
        EXPECT_EQ(window.SpinY(), 0.0f);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, minimised)) << "nothing turns unseen";
        EXPECT_EQ(scene.RenderCount(), renders) << "nothing is rendered unseen";

        frame->showNormal();
        qt->ProcessEvents(20);
        HostDispatchAll();
        ASSERT_FALSE(IsIconic(window.HWindow));
        ASSERT_EQ(window.Animating(), 1);
        EXPECT_EQ(window.SpinX(), 32.0f);
        // From where the first tick started, whatever real ticks came while the events ran.
        scene.SetOrientation(start);
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, oneTick))
            << "after the restore a tick turns as far as before";
        Command(window, MenuCommand::Stop);
    });
}

} // namespace
