// Client and window rectangles, the mapping to the screen, and changes of size. See User.h.
#include "platform/win/User.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>
#include <cstring>

using namespace user_internal;

namespace {

bool RedrawsOnSize(const WindowRecord& w)
{
    return w.windowClass && (w.windowClass->info.style & (CS_HREDRAW | CS_VREDRAW)) != 0;
}

} // namespace

namespace user_internal {

bool PlaceSurface(HWND window, Surface& surface, int width, int height)
{
    std::size_t stride = 0;
    std::uint32_t* memory = GetHost().SurfaceMemory(window, width, height, &stride);
    if (!memory) {
        // Lent memory is gone with the host's answer.
        surface.GiveBack();
        return false;
    }
    surface.Lend(memory, stride, width, height, 0xFF000000u);
    return true;
}

// Keeps what was on the backing image at its place, so that a size change does not flash
// before the repaint; new parts are black. Memory the host lends has nothing kept (a copy of it
// would hold the client area twice): the whole window is repainted.
void ResizeSurface(HWND window, Surface& surface, int width, int height)
{
    width = std::clamp(width, 0, Surface::MaxSide);
    height = std::clamp(height, 0, Surface::MaxSide);
    if (surface.width == width && surface.height == height)
        return;
    if (PlaceSurface(window, surface, width, height)) {
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    Surface resized;
    if (!resized.TryResize(width, height, 0xFF000000u))
        return;
    int copyWidth = std::min(width, surface.width);
    int copyHeight = std::min(height, surface.height);
    for (int y = 0; y < copyHeight; ++y)
        std::memcpy(
            resized.Row(y), surface.Row(y), static_cast<std::size_t>(copyWidth) * sizeof(std::uint32_t));
    surface = std::move(resized);
}

void SendSize(HWND window, WPARAM kind, int width, int height)
{
    SendMessage(window, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

// A change of the client size: backing image, WM_SIZE, and the redraw the class asks for.
void ApplyClientSize(HWND window, int width, int height)
{
    WindowRecord* w = Find(window);
    if (!w)
        return;
    if (!w->windowClass->builtIn)
        ResizeSurface(window, w->surface, width, height);
    SendSize(window, SIZE_RESTORED, width, height);
    w = Find(window);
    if (w && RedrawsOnSize(*w))
        InvalidateRect(window, nullptr, TRUE);
}

} // namespace user_internal

BOOL GetClientRect(HWND window, RECT* rect)
{
    const WindowRecord* w = Find(window);
    if (!w || !rect)
        return FALSE;
    if (w->minimized)
        *rect = RECT {};
    else
        *rect = RECT { 0, 0, Width(w->rect), Height(w->rect) };
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    const WindowRecord* w = Find(window);
    if (!w || !point)
        return FALSE;
    while (w && !IsTopLevel(*w)) {
        point->x += w->rect.left;
        point->y += w->rect.top;
        w = Find(w->parent);
    }
    if (!w)
        return FALSE;
    POINT origin = GetHost().ClientOrigin(w->handle);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT origin {};
    if (!point || !ClientToScreen(window, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    const WindowRecord* w = Find(window);
    if (!w || !rect)
        return FALSE;
    if (IsTopLevel(*w)) {
        *rect = GetHost().FrameRect(window);
        return TRUE;
    }
    POINT origin {};
    ClientToScreen(window, &origin);
    *rect = RECT { origin.x, origin.y, origin.x + Width(w->rect), origin.y + Height(w->rect) };
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool resized = width != Width(w->rect) || height != Height(w->rect);
    w->rect = RECT { x, y, x + width, y + height };
    GetHost().WindowChanged(window);
    // A host that cannot show that size (whole device pixels at a fractional ratio) has given the
    // window the size it shows, and applied it, while showing the change.
    w = Find(window);
    if (!w)
        return TRUE;
    if (width != Width(w->rect) || height != Height(w->rect))
        resized = false;
    if (resized && (w->shown || !IsTopLevel(*w)))
        ApplyClientSize(window, width, height);
    else if (resized && !w->windowClass->builtIn)
        ResizeSurface(window, w->surface, width, height);
    if (repaint)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}
