// What the desktop reports about windows: size changes, minimising, closing, menu commands,
// keys and the focus, button clicks, scrolling, activation and control colours. See Host.h.
#include "platform/win/User.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"
#include "platform/win/UserMenu.h"

#include <algorithm>

using namespace user_internal;

// Turns what the host reports into window messages and changes of the shared window records. Close
// requests, menu commands, keys and wheel turns are posted and wait in the queue; they are dropped
// when the window, or for the wheel its top-level window, is disabled. Sizes, focus, button
// clicks, scrolling and colour questions are sent, so the procedure has already run when the
// function returns. Size and minimise reports update the record first, so a handler that asks for
// the client area sees the new state.
void HostResized(HWND topLevel, int width, int height)
{
    WindowRecord* w = Find(topLevel);
    if (!w)
        return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool restored = w->minimized;
    w->minimized = false;
    // A window coming back from minimised goes on even at its old size, because its last WM_SIZE
    // said 0 by 0.
    if (!restored && width == Width(w->rect) && height == Height(w->rect))
        return;
    bool resized = width != Width(w->rect) || height != Height(w->rect);
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    if (resized) {
        ApplyClientSize(topLevel, width, height);
    } else {
        SendSize(topLevel, SIZE_RESTORED, width, height);
        InvalidateRect(topLevel, nullptr, TRUE);
    }
}

void HostSurfaceMemoryChanged(HWND window)
{
    WindowRecord* w = Find(window);
    if (!w || w->windowClass->builtIn || w->destroying)
        return;
    int width = std::min(Width(w->rect), Surface::MaxSide);
    int height = std::min(Height(w->rect), Surface::MaxSide);
    // Pixels of its own are allocated only when the host lends none and the surface is left
    // without width; otherwise it keeps what it has.
    if (!PlaceSurface(window, w->surface, width, height) && w->surface.width == 0 && width > 0 && height > 0)
        (void)w->surface.TryResize(width, height, 0xFF000000u);
    InvalidateRect(window, nullptr, TRUE);
}

void HostMinimized(HWND topLevel)
{
    WindowRecord* w = Find(topLevel);
    if (!w || w->minimized)
        return;
    // Only the flag changes: w->rect keeps the old size, which HostResized compares with on the
    // way back.
    w->minimized = true;
    SendSize(topLevel, SIZE_MINIMIZED, 0, 0);
}

void HostCloseRequested(HWND window)
{
    if (IsWindowEnabled(window))
        PostMessage(window, WM_CLOSE, 0, 0);
}

// A disabled window (a modal run, a background job) takes no command: not from its bar, nor from a
// shortcut, which the desktop may still deliver.
void HostMenuCommand(HWND window, UINT id)
{
    if (IsWindowEnabled(window) && MenuCommandAllowed(window, id))
        PostMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void HostKey(HWND window, WPARAM virtualKey, WPARAM modifiers)
{
    if (IsWindowEnabled(window))
        PostMessage(window, WM_KEYDOWN, virtualKey, MAKELPARAM(0, modifiers));
}

void HostWheel(HWND window, int delta, int x, int y)
{
    if (!IsWindowEnabled(TopLevelOf(window)))
        return;
    // Clamped before narrowing, so that a huge turn keeps its direction: 40000 becomes 32767,
    // where the cast alone would give -25536.
    const auto turn = static_cast<WPARAM>(static_cast<std::int16_t>(std::clamp(delta, -32768, 32767)));
    PostMessage(window, WM_MOUSEWHEEL, turn,
        MAKELPARAM(static_cast<WORD>(ClampToShort(x)), static_cast<WORD>(ClampToShort(y))));
}

void HostFocus(HWND control, bool gained) { SendMessage(control, gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0); }

LRESULT HostDialogCode(HWND control) { return SendMessage(control, WM_GETDLGCODE, 0, 0); }

void HostButtonClicked(HWND button)
{
    WindowRecord* w = Find(button);
    if (!w || !w->enabled)
        return;
    SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id),
        MAKELPARAM(static_cast<WORD>(button.value), BN_CLICKED));
}

void HostScroll(HWND scrollBar, WPARAM code, int position)
{
    WindowRecord* w = Find(scrollBar);
    if (!w)
        return;
    UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // The position has only 16 bits, so 40000 arrives as 32767; the high word tells the parent
    // which bar moved.
    SendMessage(w->parent, message, code,
        MAKELPARAM(static_cast<WORD>(ClampToShort(position)), static_cast<WORD>(scrollBar.value)));
}

void HostActivated(HWND topLevel)
{
    if (Find(topLevel))
        SendMessage(topLevel, WM_QUERYNEWPALETTE, 0, 0);
}

// Asks the procedure with WM_CTLCOLOR, lending it a DC on a one-pixel scratch surface, then reads
// back what it set there.
ControlColours HostControlColours(HWND control, WORD kind)
{
    ControlColours colours;
    WindowRecord* w = Find(control);
    if (!w)
        return colours;
    // A top-level window's parent field is its owner, so it is asked about its own colours.
    HWND parent = IsTopLevel(*w) ? control : w->parent;
    constexpr COLORREF unset = RGB(255, 255, 255);
    Surface scratch;
    scratch.Resize(1, 1, 0xFFFFFFFFu);
    HDC dc = CreateSurfaceDC(&scratch, control);
    if (!dc)
        return colours;
    // White marks "not set": a procedure that chooses white itself is reported as having set no
    // background.
    SetBkColor(dc, unset);
    LRESULT reply = SendMessage(
        parent, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(static_cast<WORD>(control.value), kind));
    // SetBkColor returns the previous colour, which is how the procedure's choice is read; this
    // must come before the DC is deleted.
    COLORREF background = SetBkColor(dc, unset);
    DeleteSurfaceDC(dc);
    colours.textBackground = background;
    colours.textBackgroundSet = background != unset;
    HBRUSH brush = BrushFromReply(reply);
    LOGBRUSH description;
    // Only a solid brush is passed on, since the answer has room for one colour.
    if (brush && GetObject(brush, static_cast<int>(sizeof description), &description) != 0
        && description.lbStyle == BS_SOLID) {
        colours.hasBrush = true;
        colours.brush = description.lbColor;
    }
    return colours;
}
