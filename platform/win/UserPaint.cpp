// Invalid areas, painting and device contexts on a window's backing image. See User.h.
#include "platform/win/User.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>

using namespace user_internal;

namespace user_internal {

// Tracks which part of a window needs painting and hands out device contexts that draw on its
// backing image. InvalidateRect gathers the area and asks for a dispatch, Paintable tells whether
// the window can be painted now, and BeginPaint erases, reports the area and clears it. EndPaint
// and ReleaseDC delete the context and tell the host that the image changed, so BeginPaint and
// GetDC each need their partner call.
bool Paintable(const WindowRecord& w)
{
    const WindowRecord* r = &w;
    while (r) {
        if (!r->visible || r->minimized)
            return false;
        if (IsTopLevel(*r))
            return true;
        r = Find(r->parent);
    }
    return false;
}

} // namespace user_internal

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    // The stored rect has its origin in the parent or on screen; only its size matters here, as
    // client coordinates start at 0.
    RECT client { 0, 0, Width(w->rect), Height(w->rect) };
    RECT area = rect ? *rect : client;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    if (area.right <= area.left || area.bottom <= area.top) {
        // Nothing of the client area; a window of size 0 still remembers the erase request.
        if (!(client.right == 0 || client.bottom == 0))
            return TRUE;
        area = client;
    }
    if (w->invalid) {
        // One bounding box is kept, not a list: (0, 0, 10, 10) and (20, 20, 30, 30) become (0, 0,
        // 30, 30).
        w->invalidRect.left = std::min(w->invalidRect.left, area.left);
        w->invalidRect.top = std::min(w->invalidRect.top, area.top);
        w->invalidRect.right = std::max(w->invalidRect.right, area.right);
        w->invalidRect.bottom = std::max(w->invalidRect.bottom, area.bottom);
    } else {
        w->invalidRect = area;
    }
    w->invalid = true;
    // Once asked for, erasing stays due even if later calls pass FALSE.
    w->erase = w->erase || erase != FALSE;
    RequestDispatch();
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    w->invalid = false;
    w->erase = false;
    w->invalidRect = RECT {};
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect)
{
    const WindowRecord* w = Find(window);
    if (!w || !w->invalid) {
        if (rect)
            *rect = RECT {};
        return FALSE;
    }
    if (rect)
        *rect = w->invalidRect;
    return TRUE;
}

BOOL GetUpdateErase(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && w->invalid && w->erase ? TRUE : FALSE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    WindowRecord* w = Find(window);
    if (!w || !paint)
        return {};
    w->paintBegun = true;
    paint->fErase = FALSE;
    if (w->erase) {
        // Cleared before the message goes out, so a BeginPaint inside the erase handler does not
        // send it again.
        w->erase = false;
        HDC eraseDC = CreateSurfaceDC(&w->surface, window);
        LRESULT erased = SendMessage(window, WM_ERASEBKGND, WParamFromDC(eraseDC), 0);
        DeleteSurfaceDC(eraseDC);
        // A reply of 0 means nobody erased, and the painter is told to do it.
        paint->fErase = erased ? FALSE : TRUE;
        // The handler may have destroyed the window, so the old pointer cannot be trusted.
        w = Find(window);
        if (!w)
            return {};
    }
    paint->rcPaint = w->invalid ? w->invalidRect : RECT {};
    // Must follow the copy to rcPaint, since it empties invalidRect.
    ValidateRect(window, nullptr);
    paint->hdc = CreateSurfaceDC(&w->surface, window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        DeleteSurfaceDC(paint->hdc);
    if (Find(window))
        GetHost().SurfaceChanged(window);
    return TRUE;
}

HDC GetDC(HWND window)
{
    WindowRecord* w = Find(window);
    if (!w)
        return {};
    return CreateSurfaceDC(&w->surface, window);
}

int ReleaseDC(HWND window, HDC dc)
{
    if (!dc)
        return 0;
    DeleteSurfaceDC(dc);
    // The window may be gone by now; its context is deleted either way.
    if (Find(window))
        GetHost().SurfaceChanged(window);
    return 1;
}

Surface* GetWindowSurface(HWND window)
{
    WindowRecord* w = Find(window);
    return w ? &w->surface : nullptr;
}
