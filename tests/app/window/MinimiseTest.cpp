// Minimising while the molecule spins: the desktop reports a 0 x 0 client, the ticks that come
// meanwhile change nothing, and after the restore the molecule spins as fast as before.
#include "ViewerTestSupport.h"

#include "platform/qt/QtTopLevel.h"
#include "platform/win/Host.h"
#include "resources/ResourceIds.h"

#include <cstring>

namespace {

bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Handles the desktop's events until the condition holds: a loaded machine may take long to report
// a change of the frame's state. False when ten seconds were not enough.
template <class Condition> bool EventsUntil(QtHost& qt, Condition condition)
{
    for (int waited = 0; waited < 10000 && !condition(); waited += 10) {
        qt.ProcessEvents(10);
        HostDispatchAll();
    }
    return condition();
}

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
        RECT shown {};
        GetClientRect(window.HWindow, &shown);
        frame->showMinimized();
        RECT client {};
        ASSERT_TRUE(EventsUntil(*qt,
            [&] {
                GetClientRect(window.HWindow, &client);
                return IsIconic(window.HWindow) && client.right == 0;
            }))
            << "iconic " << IsIconic(window.HWindow) << ", client width " << client.right;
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
        ASSERT_TRUE(EventsUntil(*qt,
            [&] {
                GetClientRect(window.HWindow, &client);
                return !IsIconic(window.HWindow) && client.right == shown.right;
            }))
            << "iconic " << IsIconic(window.HWindow) << ", client width " << client.right;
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
