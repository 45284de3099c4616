// Mouse capture, the cursor and the delivery of mouse messages. See User.h.
#include "platform/win/User.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

using namespace user_internal;

// Tracks the window that holds the mouse capture and the current cursor, and turns the host's
// mouse events into posted messages. HostMouse asks GetCapture for a live holder, redirects the
// event to it and queues it with PostMessage.
HWND SetCapture(HWND window)
{
    UserState& s = Shared();
    HWND previous = s.capture;
    if (!Find(window))
        return previous;
    s.capture = window;
    GetHost().CaptureChanged(window);
    return previous;
}

void ReleaseCapture()
{
    UserState& s = Shared();
    if (!s.capture)
        return;
    s.capture = HWND();
    GetHost().CaptureChanged(HWND());
}

HWND GetCapture()
{
    UserState& s = Shared();
    // The holder may have been destroyed since; dropping the stale handle keeps HostMouse from
    // aiming at it.
    if (s.capture && !Find(s.capture))
        s.capture = HWND();
    return s.capture;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    UserState& s = Shared();
    HCURSOR previous = s.cursor;
    s.cursor = cursor;
    if (!(previous == cursor))
        GetHost().CursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor() { return Shared().cursor; }

void HostMouse(HWND window, UINT message, int x, int y, WPARAM keys)
{
    UserState& s = Shared();
    HWND target = window;
    HWND capture = GetCapture();
    if (capture && !(capture == window)) {
        // The point is relative to `window`, so it goes through screen coordinates to become
        // relative to the capture holder.
        POINT p { x, y };
        if (!ClientToScreen(window, &p) || !ScreenToClient(capture, &p))
            return;
        target = capture;
        x = p.x;
        y = p.y;
    }
    if (!Find(target) || (!capture && !IsWindowEnabled(TopLevelOf(target))))
        return;
    // Clamped before packing into 16 bits: 40000 becomes 32767 instead of wrapping to -25536.
    LPARAM position = MAKELPARAM(static_cast<WORD>(ClampToShort(x)), static_cast<WORD>(ClampToShort(y)));
    // Successive moves merge into one. Only the newest queued message is considered, so a move is
    // not merged past a click.
    if (message == WM_MOUSEMOVE && !s.posted.empty()) {
        QueuedMessage& last = s.posted.back();
        if (last.message == WM_MOUSEMOVE && last.window == target) {
            last.wParam = keys;
            last.lParam = position;
            return;
        }
    }
    PostMessage(target, message, keys, position);
}
