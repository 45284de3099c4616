// Mouse rotation and animation: the drag with its inverted preview, the render on release, the
// spin steered from the press point, the timer ticks and the animation's menu bar.
#include "ViewerTestSupport.h"

#include "app/PreviewLines.h"

#include "platform/win/Tick.h"
#include "resources/ResourceIds.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using MouseAnimationTest = ViewerTest;

// The comparison is bit for bit, with no tolerance, so it can prove that a step left the rotation
// wholly untouched and not merely close to it.
bool SameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Where the point of the model nearest the viewer (on +Z) goes under the rotation.
Vector3 NearSide(const Matrix4& rotation) { return Transform(Vector3 { 0.0f, 0.0f, 1.0f }, rotation); }

TEST_F(MouseAnimationTest, ADragTurnsWithThePreviewAndRendersOnceOnRelease)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Resize(window, 400, 300);
        const std::vector<std::uint32_t> before = Screen(window);
        const std::vector<BYTE> picture = PictureBlock(window);

        // Press and release without a move: nothing is rendered.
        Mouse(window, WM_LBUTTONDOWN, 100, 100);
        EXPECT_EQ(GetCapture(), window.HWindow);
        Mouse(window, WM_LBUTTONUP, 100, 100);
        EXPECT_FALSE(GetCapture());
        EXPECT_EQ(scene.RenderCount(), 1u);

        Mouse(window, WM_LBUTTONDOWN, 100, 100);
        Mouse(window, WM_MOUSEMOVE, 110, 100);
        EXPECT_EQ(window.DragState(), 2);
        EXPECT_EQ(window.SpinX(), 10.0f);
        EXPECT_EQ(window.SpinY(), 0.0f);
        const Vector3 near = NearSide(scene.GetCamera().rotation);
        EXPECT_NEAR(near.x, std::sin(10.0 * 3.1415916 / 301.0), 1e-5) << "the near side moved right";
        EXPECT_NEAR(near.y, 0.0, 1e-6) << "about the vertical screen axis";
        EXPECT_NE(Screen(window), before) << "the preview is on the screen";
        EXPECT_EQ(PictureBlock(window), picture) << "the spheres wait for the release";
        EXPECT_EQ(scene.RenderCount(), 1u);

        Mouse(window, WM_LBUTTONUP, 110, 100);
        EXPECT_FALSE(GetCapture());
        EXPECT_EQ(window.DragState(), 0);
        EXPECT_EQ(scene.RenderCount(), 2u);
        EXPECT_TRUE(GetUpdateRect(window.HWindow, nullptr));
        EXPECT_FALSE(GetUpdateErase(window.HWindow));
        EXPECT_NE(PictureBlock(window), picture);
    });
}

TEST_F(MouseAnimationTest, TheNextMoveErasesThePreviewExactly)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        const Surface* screen = GetWindowSurface(window.HWindow);
        // This is a copy taken before the drag, while the pointer above keeps following the live
        // screen.
        const Surface before = *screen;
        Mouse(window, WM_LBUTTONDOWN, 150, 100);
        Mouse(window, WM_MOUSEMOVE, 160, 104);
        Mouse(window, WM_MOUSEMOVE, 171, 95);

        // Only the second preview may remain: drawing it once more gives the screen before both.
        Surface restored = *screen;
        const HDC dc = CreateSurfaceDC(&restored, HWND());
        // R2_NOT inverts what is already there whatever the pen colour, so the same lines drawn
        // twice cancel out. That also holds where lines cross, since each pass inverts the
        // crossing equally often.
        SetROP2(dc, R2_NOT);
        const MoleculeModel& model = *window.Model();
        // The preview positions still belong to the last move here because the button is not yet
        // released. Lines left over from the first move would not be cancelled and would show in
        // the comparison.
        for (int j = 0; j < model.lineCount; ++j)
            window.GetScene().DrawAtomLine(dc, model.previewPositions[model.lines[j].first],
                model.previewPositions[model.lines[j].second]);
        DeleteSurfaceDC(dc);
        EXPECT_EQ(restored.pixels, before.pixels);
        // Guards the check above: if the lines drew nothing at all, the restored copy would match
        // trivially.
        EXPECT_NE(screen->pixels, before.pixels);
        Mouse(window, WM_LBUTTONUP, 171, 95);
    });
}

// Every line up to the limit; past it, each sampled line once, in order, within the list, and as
// many as the limit allows whatever the count.
TEST(PreviewLines, TheSampleStaysWithinTheListAndTheLimit)
{
    const struct {
        std::int32_t lines, previewed;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 50'000, 50'000 }, { 50'001, 49'984 }, { 6'666'668, 49'984 },
        { 2'147'483'647, 49'984 } };
    for (const auto& c : cases) {
        std::int32_t count = 0;
        std::int32_t last = -1;
        bool ordered = true;
        ForEachPreviewLine(c.lines, [&](std::int32_t j) {
            ordered = ordered && j > last && j < c.lines;
            last = j;
            ++count;
        });
        EXPECT_TRUE(ordered) << c.lines << " lines";
        EXPECT_EQ(count, c.previewed) << c.lines << " lines";
    }
}

// Past 50,000 lines the preview is a fixed sample, runs of lines spread over the list: the same
// lines are undrawn, so drawing that sample once more restores the screen, and the lines between
// are not drawn at all.
TEST_F(MouseAnimationTest, AHugeModelPreviewsAFixedSampleOfItsLinesAndErasesItExactly)
{
    host->AnswerMessageBox(IDOK);
    // 60,001 carbons in rows of 300, 3 apart: 59,800 lines, 49,984 of them previewed.
    std::string text = "60001\nchain\n";
    for (int i = 0; i <= 60000; ++i) {
        const int row = i / 300;
        const int along = row % 2 == 0 ? i % 300 : 299 - i % 300;
        text += "C " + std::to_string(along * 1.4) + " " + std::to_string(row * 3.0) + " 0\n";
    }
    RunViewer(WriteModel("chain.xyz", text), [&](TMoleculeWindow& window) {
        const MoleculeModel& model = *window.Model();
        ASSERT_EQ(model.lineCount, 200 * 299);
        Resize(window, 300, 200);
        const Surface* screen = GetWindowSurface(window.HWindow);
        const Surface before = *screen;
        Mouse(window, WM_LBUTTONDOWN, 150, 100);
        Mouse(window, WM_MOUSEMOVE, 160, 104);
        Mouse(window, WM_MOUSEMOVE, 171, 95);
        Surface restored = *screen;
        const HDC dc = CreateSurfaceDC(&restored, HWND());
        SetROP2(dc, R2_NOT);
        int previewed = 0;
        ForEachPreviewLine(model.lineCount, [&](std::int32_t j) {
            window.GetScene().DrawAtomLine(dc, model.previewPositions[model.lines[j].first],
                model.previewPositions[model.lines[j].second]);
            ++previewed;
        });
        EXPECT_EQ(previewed, 49984);
        DeleteSurfaceDC(dc);
        EXPECT_EQ(restored.pixels, before.pixels);
        EXPECT_NE(screen->pixels, before.pixels);
        Mouse(window, WM_LBUTTONUP, 171, 95);
    });
}

TEST_F(MouseAnimationTest, ADragWithoutModelTurnsAndCapturedPointsMayBeNegative)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Mouse(window, WM_LBUTTONDOWN, 10, 10);
        Mouse(window, WM_MOUSEMOVE, -20, 10);
        EXPECT_EQ(window.SpinX(), -30.0f);
        EXPECT_LT(NearSide(scene.GetCamera().rotation).x, 0.0f) << "the near side moved left";
        Mouse(window, WM_LBUTTONUP, -20, 10);
        EXPECT_FALSE(SameMatrix(scene.GetCamera().rotation, Matrix4::Identity()));

        // Points far apart on both sides: the step is their true distance, not a wrapped one.
        Mouse(window, WM_LBUTTONDOWN, -30000, 0);
        Mouse(window, WM_MOUSEMOVE, 30000, 0);
        EXPECT_EQ(window.SpinX(), 60000.0f);
        Mouse(window, WM_LBUTTONUP, 30000, 0);
    });
}

TEST_F(MouseAnimationTest, AnimationSpinsIsSteeredFromThePressPointAndStops)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Resize(window, 400, 300);
        host->boxes.clear();
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string> { std::string(FyiTips[1].text) + TipCancelHint }));
        EXPECT_EQ(GetMenu(window.HWindow), window.StopMenu());
        EXPECT_EQ(LiveTimers(), 1u);
        EXPECT_EQ(window.SpinX(), 20.0f) << "401 / 20";
        EXPECT_EQ(window.SpinY(), 0.0f);

        // A tick turns, renders and copies the picture to the screen itself.
        const Vector3 near = NearSide(scene.GetCamera().rotation);
        const std::vector<std::uint32_t> screen = Screen(window);
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_GT(NearSide(scene.GetCamera().rotation).x, near.x);
        EXPECT_EQ(scene.RenderCount(), 2u);
        EXPECT_FALSE(GetUpdateRect(window.HWindow, nullptr));
        EXPECT_NE(Screen(window), screen);

        // Another timer's tick is not the animation's: nothing turns, nothing is rendered.
        const Matrix4 ticked = scene.GetCamera().rotation;
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId + 1, 0);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, ticked));
        EXPECT_EQ(scene.RenderCount(), 2u);

        // Steering: the displacement from the press point is the spin; the mouse turns nothing.
        Mouse(window, WM_LBUTTONDOWN, 200, 150);
        const Matrix4 rotation = scene.GetCamera().rotation;
        Mouse(window, WM_MOUSEMOVE, 185, 150);
        Mouse(window, WM_MOUSEMOVE, 170, 150);
        EXPECT_EQ(window.SpinX(), -30.0f);
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, rotation));
        EXPECT_EQ(window.DragState(), 1);
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_FLOAT_EQ(window.SpinX(), -20.05f) << "pulled onto the ellipse W / 20, H / 20";
        EXPECT_EQ(window.SpinY(), 0.0f);
        EXPECT_LT(NearSide(scene.GetCamera().rotation).x, NearSide(rotation).x) << "it turns the other way";

        Mouse(window, WM_MOUSEMOVE, 200, 150);
        EXPECT_EQ(window.SpinX(), 0.0f);
        const Matrix4 still = scene.GetCamera().rotation;
        const DWORD renders = scene.RenderCount();
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_EQ(scene.RenderCount(), renders + 1) << "standing still, the timer keeps rendering";
        EXPECT_TRUE(SameMatrix(scene.GetCamera().rotation, still));
        Mouse(window, WM_LBUTTONUP, 200, 150);
        EXPECT_EQ(scene.RenderCount(), renders + 1) << "no render on release while animating";

        Command(window, MenuCommand::Stop);
        EXPECT_EQ(window.Animating(), 0);
        EXPECT_EQ(GetMenu(window.HWindow), window.MainMenu());
        EXPECT_EQ(LiveTimers(), 0u);
        EXPECT_EQ(window.SpinX(), 0.0f) << "Stop! keeps the spin";
    });
}

DWORD slowClock = 0;
// Every reading is 2500 ms after the one before, so each render takes 2500 ms; it starts just below
// the wrap of the 32-bit counter.
DWORD SlowClock() { return slowClock += 2500; }

TEST_F(MouseAnimationTest, SlowRendersAskFirstAndCancelChangesNothing)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        slowClock = 0xFFFFFFFFu - 2000;
        SetTickSource(&SlowClock);
        Resize(window, 300, 200);
        EXPECT_EQ(window.GetScene().RenderTimeTotal(), 2500u);
        host->boxes.clear();
        host->AnswerMessageBox(IDCANCEL);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(host->boxes.size(), 1u) << "no tip after Cancel";
        EXPECT_EQ(host->boxes[0].text, SlowAnimationMessage);
        EXPECT_EQ(host->boxes[0].title, "Animate");
        EXPECT_EQ(host->boxes[0].flags, 0x11u);
        EXPECT_EQ(host->boxes[0].owner, window.HWindow);
        EXPECT_EQ(window.Animating(), 0);
        EXPECT_EQ(GetMenu(window.HWindow), window.MainMenu());
        EXPECT_EQ(LiveTimers(), 0u);
        SetTickSource(nullptr);
    });
}

TEST_F(MouseAnimationTest, WithoutATimerTheAnimationDoesNotStart)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        SetTimerFailure(true);
        host->boxes.clear();
        Command(window, MenuCommand::Animate);
        // The tip comes first and the timer error second, so the timer is asked for only after the
        // tip has been answered.
        ASSERT_EQ(host->boxes.size(), 2u);
        EXPECT_EQ(host->boxes[1].text, "Too many clocks or timers!");
        EXPECT_EQ(host->boxes[1].title, "Sorry!");
        EXPECT_EQ(host->boxes[1].flags, MB_ICONEXCLAMATION);
        EXPECT_EQ(window.Animating(), 0);
        EXPECT_EQ(GetMenu(window.HWindow), window.MainMenu());
        SetTimerFailure(false);
    });
}

TEST_F(MouseAnimationTest, ClosingWhileSpinningDestroysBothBarsOnceAndTheTimer)
{
    // The counter is a running total, so only the difference across this run counts.
    const std::size_t destroyedBefore = MenusDestroyed();
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        SendMessage(window.HWindow, WM_CLOSE, 0, 0);
    });
    // Windows destroys just the menu attached to a window, here the Stop bar, so the detached main
    // bar needs its own destruction. A count of 3 would mean one was destroyed twice.
    EXPECT_EQ(MenusDestroyed() - destroyedBefore, 2u);
    EXPECT_EQ(LiveMenus(), 0u);
    EXPECT_EQ(LiveTimers(), 0u);
}

} // namespace
