// The main window's mouse rotation and animation. See TMoleculeWindow.h.
//
// A drag turns the model with every move and shows only an inverted wireframe of its lines
// (R2_NOT: drawing the same lines again restores the pixels), erased from the positions it was
// drawn at; the spheres are rendered once, on release. While animating, a drag does not turn the
// model: the mouse's displacement from the press point becomes the spin step that each timer tick
// applies, limited to the ellipse with half-axes W / 20 and H / 20.
#include "app/TMoleculeWindow.h"

#include "app/PreviewLines.h"

#include "imaging/BufferLocks.h"
#include "platform/win/Gdi.h"
#include "platform/win/UserMenu.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Client coordinates travel as signed 16-bit values.
std::int16_t MouseX(const TMessage& message) { return static_cast<std::int16_t>(message.Lo()); }
std::int16_t MouseY(const TMessage& message) { return static_cast<std::int16_t>(message.Hi()); }

} // namespace

void TMoleculeWindow::WMLButtonDown(TMessage& message)
{
    lastMouseX = MouseX(message);
    lastMouseY = MouseY(message);
    pressX = lastMouseX;
    pressY = lastMouseY;
    hoverTimer.reset();
    // A press during a drag captures again; the one capture is given back on the release.
    (void)capture.release();
    capture = MouseCapture(HWindow);
    dragState = 1;
}

void TMoleculeWindow::WMMouseMove(TMessage& message)
{
    const std::int16_t x = MouseX(message);
    const std::int16_t y = MouseY(message);
    if (dragState == 0) {
        NoteHover(x, y);
        return;
    }
    // Taken exactly: a 16-bit difference would wrap for points far apart on the two sides of the
    // window (possible while the mouse is captured) and turn the model the wrong way.
    scene.SetSpin(static_cast<float>(x - lastMouseX), static_cast<float>(y - lastMouseY));
    if (x == lastMouseX && y == lastMouseY)
        return;
    // The timer applies the spin; the press point stays the joystick's centre.
    if (scene.Animating())
        return;
    TurnBySpin();
    lastMouseX = x;
    lastMouseY = y;
    if (!model)
        return;

    const WindowDC windowDC(HWindow);
    const HDC dc = windowDC.dc();
    const ObjectSelection pen(dc, linePen.get());
    SetROP2(dc, R2_NOT);
    const AtomLine* lines = model->lines;
    Vector3* preview = model->previewPositions;
    // A huge model previews a fixed sample of its lines, so that a move keeps up with the mouse;
    // the same lines are drawn and undrawn, and only their ends are transformed.
    const std::int32_t lineCount = model->lineCount;
    const bool allPlaces = model->placeCount <= PreviewLineLimit;
    const auto drawLine
        = [&](std::int32_t j) { scene.DrawAtomLine(dc, preview[lines[j].first], preview[lines[j].second]); };
    if (dragState == 2) {
        ForEachPreviewLine(lineCount, drawLine);
    } else {
        dragState = 2;
        // The marks, labels and measurements stay off until the spheres are drawn again, as the
        // lines do.
        scene.SetOverlayShown(false);
    }
    // The old preview is erased before its positions are overwritten with the new ones, so the
    // preview array itself serves as the scratch array, whatever the size of the model.
    const Matrix4& view = scene.GetCamera().viewMatrix;
    if (allPlaces) {
        for (std::int32_t i = 0; i < model->placeCount; ++i)
            preview[i] = Transform(model->positions[i], view);
    } else {
        ForEachPreviewLine(lineCount, [&](std::int32_t j) {
            preview[lines[j].first] = Transform(model->positions[lines[j].first], view);
            preview[lines[j].second] = Transform(model->positions[lines[j].second], view);
        });
    }
    ForEachPreviewLine(lineCount, drawLine);
}

void TMoleculeWindow::WMLButtonUp(TMessage& message)
{
    const bool pressed = dragState != 0;
    if (pressed)
        capture.reset();
    scene.SetOverlayShown(true);
    // The repaint copies the new picture over the preview.
    if (dragState == 2) {
        const bool drawn = scene.Redraw(settings.solid);
        InvalidateRect(HWindow, nullptr, !drawn);
        if (!drawn)
            ReportNoPictureMemory();
    }
    dragState = 0;
    const int x = MouseX(message);
    const int y = MouseY(message);
    if (pressed && std::abs(x - pressX) <= ClickSlop && std::abs(y - pressY) <= ClickSlop)
        Click(x, y, message.WParam);
}

void TMoleculeWindow::CMAnimate(TMessage&)
{
    // Unsigned division, as the statistics are kept: the average render in milliseconds.
    if (scene.RenderCount() != 0 && scene.RenderTimeTotal() / scene.RenderCount() > 1000) {
        if (MessageBox(HWindow, SlowAnimationMessage, SlowAnimationTitle, MB_OKCANCEL | MB_ICONHAND)
            == IDCANCEL)
            return;
    }
    ShowTip(TipSpin);
    WindowTimer timer(HWindow, AnimationTimerId, AnimationPeriod);
    if (!timer) {
        MessageBox(HWindow, TimerMessage, TimerTitle, MB_ICONEXCLAMATION);
        return;
    }
    // A timer of the same id was replaced by the new one: there is nothing left to kill.
    (void)animationTimer.release();
    animationTimer = std::move(timer);
    SetMenu(HWindow, stopMenu);
    SwapDetachedMenu(mainMenu);
    scene.SetAnimating(true);
    // A whole number of pixels: the width's twentieth, rounded down.
    const int startStep = scene.GetCamera().pictureWidth / 20;
    scene.SetSpin(static_cast<float>(startStep), 0.0f);
}

void TMoleculeWindow::SwapDetachedMenu(HMENU nowDetached)
{
    (void)detachedMenu.release(); // attached now: the window destroys it
    detachedMenu.reset(nowDetached);
}

// The last frame stays on the screen.
void TMoleculeWindow::CMStop(TMessage&)
{
    scene.SetAnimating(false);
    animationTimer.reset();
    SetMenu(HWindow, mainMenu);
    SwapDetachedMenu(stopMenu);
}

void TMoleculeWindow::WMTimer(TMessage& message)
{
    if (message.WParam == HoverTimerId) {
        ShowHoverTip();
        return;
    }
    if (message.WParam == PlayTimerId) {
        PlayStep();
        return;
    }
    // Only the animation's timer steps the animation; another's tick is passed on.
    if (message.WParam != AnimationTimerId) {
        DefWndProc(message);
        return;
    }
    if (scene.NoPicture())
        return;
    // Minimised, the client area is 0 x 0: a tick would scale the spin down to that size and the
    // molecule would barely turn after the restore, so the ticks wait for a picture to show.
    RECT client {};
    GetClientRect(HWindow, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    const int width = scene.GetCamera().pictureWidth;
    const int height = scene.GetCamera().pictureHeight;
    const int limitX = width / 20;
    const int limitY = height / 20;
    float spinX = scene.SpinX();
    float spinY = scene.SpinY();
    if (std::fabs(spinX) > static_cast<float>(limitX) || std::fabs(spinY) > static_cast<float>(limitY)) {
        // L > 0 here: one of the two exceeds a limit that is at least 0.
        const auto length
            = static_cast<float>(std::sqrt(static_cast<double>(spinX) * static_cast<double>(spinX)
                + static_cast<double>(spinY) * static_cast<double>(spinY)));
        spinX = static_cast<float>(static_cast<double>(static_cast<float>(width) * (spinX / length)) / 20.0);
        spinY = static_cast<float>(static_cast<double>(static_cast<float>(height) * (spinY / length)) / 20.0);
        scene.SetSpin(spinX, spinY);
    }
    TurnBySpin();
    if (!scene.Redraw(settings.solid)) {
        // noPicture now stops the ticks.
        InvalidateRect(HWindow, nullptr, TRUE);
        ReportNoPictureMemory();
        return;
    }

    // The tick paints the picture itself: no erase, no lines, no texts.
    const CanvasBuffersUnlock unlockPicture(scene.Canvas());
    const WindowDC dc(HWindow);
    if (scene.Mode() == ColourMode::Palette256) {
        SelectPalette(dc.dc(), scene.Palette(), FALSE);
        RealizePalette(dc.dc());
    }
    (void)scene.Canvas().Draw(dc.dc(), 0, 0, HBITMAP());
}
