// Windows, the message queue, painting, timers, capture, cursor, scroll state, message boxes
// and help. See User.h for the contract.
//
// Sections: classes · window records · creation and destruction · geometry · messages and the
// queue · painting · timers · capture and cursor · scroll bars · message boxes and help.
#include "platform/win/User.h"

#include "platform/host.h"
#include "platform/win/Gdi.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserInternal.h"
#include "platform/win/UserMenu.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <strings.h>

using namespace user_internal;

namespace {

// A message waiting in the queue. Its window may be destroyed before its turn comes; SendMessage
// then finds no record and returns 0.
struct QueuedMessage {
    HWND window;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// One running timer. pending is set by HostTimerElapsed and cleared just before delivery, so
// several periods that elapse between two dispatches become one WM_TIMER.
struct TimerRecord {
    HWND window;
    UINT id = 0;
    TIMERPROC callback = nullptr;
    bool pending = false;
};

struct UserState {
    // Held by pointer so that a record keeps its address when the vector grows: windows refer to
    // their class by raw pointer.
    std::vector<std::unique_ptr<ClassRecord>> classes;
    // Owns the window records. Erasing an entry frees its record, so a WindowRecord pointer must
    // be looked up again after a call that may run a window procedure.
    std::map<std::uint16_t, std::unique_ptr<WindowRecord>> windows;
    std::uint16_t nextHandle = 1;
    std::deque<QueuedMessage> posted;
    std::map<DWORD, TimerRecord> timers;
    // The key of the timer served last; the next scan starts behind it.
    DWORD nextTimerScan = 0;
    bool timerFailure = false;
    HWND capture;
    HCURSOR cursor;
    bool quit = false;
    int quitCode = 0;
    // From the low 16 bits of a device context handle to the full handle; see WParamFromDC.
    std::map<WPARAM, HDC> dcAliases;
    std::vector<HelpCall> helpCalls;
};

UserState& State()
{
    static UserState state;
    return state;
}

// Window handles fit in 16 bits, so window and id share one key without overlap: window 3 with
// timer 5 gives 0x00030005.
DWORD TimerKey(HWND window, UINT id) { return (window.value << 16) | id; }

void RequestDispatch() { GetHost().RequestDispatch(); }

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
std::int16_t ClampToShort(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Keeps what was on the backing image at its place, so that a size change does not flash
// before the repaint; new parts are black.
void ResizeSurface(Surface& surface, int width, int height)
{
    width = std::clamp(width, 0, Surface::MaxSide);
    height = std::clamp(height, 0, Surface::MaxSide);
    if (surface.width == width && surface.height == height)
        return;
    Surface resized;
    // The new picture is built beside the old one, so when memory is refused the old picture and
    // its size remain.
    if (!resized.TryResize(width, height, 0xFF000000u))
        return;
    int copyWidth = std::min(width, surface.width);
    int copyHeight = std::min(height, surface.height);
    // Copied row by row because the two strides can differ. Going from 100 x 50 to 80 x 60 copies
    // 80 pixels of 50 rows and leaves the last 10 rows black.
    for (int y = 0; y < copyHeight; ++y)
        std::memcpy(
            resized.Row(y), surface.Row(y), static_cast<std::size_t>(copyWidth) * sizeof(std::uint32_t));
    // From here on the surface owns its pixels, even if the old ones were lent.
    surface = std::move(resized);
}

void SendSize(HWND window, WPARAM kind, int width, int height)
{
    // Width goes in the low word and height in the high word: 640 x 480 is sent as 0x01E00280.
    SendMessage(window, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

bool RedrawsOnSize(const WindowRecord& w)
{
    // Either style bit is enough for a redraw in both directions; the two are not told apart.
    return w.windowClass && (w.windowClass->info.style & (CS_HREDRAW | CS_VREDRAW)) != 0;
}

// A change of the client size: backing image, WM_SIZE, and the redraw the class asks for.
void ApplyClientSize(HWND window, int width, int height)
{
    WindowRecord* w = Find(window);
    if (!w)
        return;
    // Built-in controls have no backing image to resize.
    if (!w->windowClass->builtIn)
        ResizeSurface(w->surface, width, height);
    SendSize(window, SIZE_RESTORED, width, height);
    // The WM_SIZE handler may have destroyed the window, so the old pointer must not be used.
    w = Find(window);
    if (w && RedrawsOnSize(*w))
        InvalidateRect(window, nullptr, TRUE);
}

// Walks up to the top-level window; one hidden or minimized window on the way is enough to hold
// back painting. The invalid area is kept meanwhile and painted once the chain is visible.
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

LRESULT BuiltInControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

// ---- Shared with the other window-layer modules ----

namespace user_internal {

WindowRecord* Find(HWND window)
{
    // The range test must come before the cast, which would otherwise turn 0x10001 into window 1.
    if (!window || window.value > 0xFFFF)
        return nullptr;
    auto& windows = State().windows;
    auto it = windows.find(static_cast<std::uint16_t>(window.value));
    return it == windows.end() ? nullptr : it->second.get();
}

const ClassRecord* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    // The built-in classes are entered before the first lookup, so RegisterClass finds their names
    // taken, in whatever case they are written.
    EnsureBuiltInClasses();
    for (const auto& c : State().classes)
        if (strcasecmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

void EnsureBuiltInClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : { "BUTTON", "STATIC", "SCROLLBAR", "EDIT", "LISTBOX" }) {
        auto record = std::make_unique<ClassRecord>();
        record->info.lpfnWndProc = BuiltInControlProc;
        record->name = name;
        record->builtIn = true;
        State().classes.push_back(std::move(record));
    }
    // Not marked builtIn, so a dialog gets a backing image and is resized like the program's own
    // windows.
    auto dialog = std::make_unique<ClassRecord>();
    dialog->info.lpfnWndProc = DefDlgProc;
    dialog->name = "Dialog";
    State().classes.push_back(std::move(dialog));
}

bool IsTopLevel(const WindowRecord& window) { return (window.style & WS_CHILD) == 0; }

// Climbs the parent links to the first window without WS_CHILD; gives 0 when the window or a
// parent is gone.
HWND TopLevelOf(HWND window)
{
    WindowRecord* w = Find(window);
    while (w && !IsTopLevel(*w))
        w = Find(w->parent);
    return w ? w->handle : HWND();
}

HBRUSH BrushFromReply(LRESULT reply)
{
    // Replies 0 and 1 are treated as plain answers, not as brush handles.
    if (reply == 0 || reply == 1)
        return {};
    auto value = static_cast<std::uint32_t>(reply);
    LOGBRUSH brush;
    // The full value is tried first; a nonzero result means GetObject could describe it.
    if (GetObject(HGDIOBJ(value), static_cast<int>(sizeof brush), &brush) != 0)
        return HBRUSH(HGDIOBJ(value));
    // A 16-bit reply cannot hold every handle; a stock brush is recognised by its low word.
    for (int stock : { WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH }) {
        HGDIOBJ object = GetStockObject(stock);
        if ((object.value & 0xFFFF) == (value & 0xFFFF))
            return HBRUSH(object);
    }
    return {};
}

void SetProcedure(HWND window, WNDPROC procedure)
{
    if (WindowRecord* w = Find(window))
        w->procedure = procedure;
}

// Uses the position stored in the record, unlike ClientToScreen, which asks the host.
POINT RecordedClientOrigin(HWND topLevel)
{
    WindowRecord* w = Find(topLevel);
    return w ? POINT { w->rect.left, w->rect.top } : POINT {};
}

} // namespace user_internal

// ---- Classes ----

BOOL RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return FALSE;
    // FindClass ignores case, so "Main" is refused once "MAIN" is registered.
    if (FindClass(windowClass->lpszClassName))
        return FALSE;
    auto record = std::make_unique<ClassRecord>();
    record->info = *windowClass;
    record->name = windowClass->lpszClassName;
    if (windowClass->lpszMenuName)
        record->menuName = windowClass->lpszMenuName;
    // The caller's strings may not outlive this call. The copies in name and menuName replace
    // them, and GetClassInfo fills the pointers in again.
    record->info.lpszClassName = nullptr;
    record->info.lpszMenuName = nullptr;
    State().classes.push_back(std::move(record));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass)
{
    const ClassRecord* record = FindClass(className);
    if (!record)
        return FALSE;
    if (windowClass) {
        *windowClass = record->info;
        // These point into the class record and stay valid until the class is unregistered.
        windowClass->lpszClassName = record->name.c_str();
        windowClass->lpszMenuName = record->menuName.empty() ? nullptr : record->menuName.c_str();
    }
    return TRUE;
}

BOOL UnregisterClass(const char* className, HINSTANCE)
{
    const ClassRecord* record = FindClass(className);
    if (!record || record->builtIn)
        return FALSE;
    // A window keeps a raw pointer to its class, so the record must outlive the last window made
    // from it.
    for (const auto& [handle, w] : State().windows)
        if (w->windowClass == record)
            return FALSE; // still in use
    auto& classes = State().classes;
    classes.erase(
        std::remove_if(classes.begin(), classes.end(), [&](const auto& c) { return c.get() == record; }),
        classes.end());
    return TRUE;
}

HBRUSH GetSysColorBrush(int index)
{
    (void)index; // the one system colour in use, the window colour, is white
    return HBRUSH(GetStockObject(WHITE_BRUSH));
}

COLORREF GetSysColor(int) { return RGB(255, 255, 255); }

// ---- Creation and destruction ----

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menuOrId, HINSTANCE, void* createParam)
{
    const ClassRecord* windowClass = FindClass(className);
    if (!windowClass)
        return {};
    bool child = (style & WS_CHILD) != 0;
    // A child needs a living parent, whose list of children it joins below.
    if (child && !Find(parent))
        return {};

    UserState& s = State();
    // There are 65535 nonzero 16-bit handles. Stopping at 65534 windows leaves at least one free,
    // so the search below ends.
    if (s.windows.size() >= 0xFFFE)
        return {};
    // Handles count upwards and wrap past 0, so a freed value is not given out again at once and
    // messages still queued for the old window do not soon reach a new one.
    while (s.windows.count(s.nextHandle) || s.nextHandle == 0)
        s.nextHandle = static_cast<std::uint16_t>(s.nextHandle + 1);
    HWND handle(s.nextHandle);
    s.nextHandle = static_cast<std::uint16_t>(s.nextHandle + 1);

    auto record = std::make_unique<WindowRecord>();
    WindowRecord& w = *record;
    w.handle = handle;
    w.windowClass = windowClass;
    w.procedure = windowClass->info.lpfnWndProc;
    w.style = style;
    w.text = windowName ? windowName : "";
    w.parent = parent;
    w.enabled = (style & WS_DISABLED) == 0;
    w.dialog = windowClass->name == "Dialog";
    if (child) {
        // For a child the menu argument carries the control id. Its low word is read as signed, so
        // 0xFFFF becomes -1.
        w.id = static_cast<int>(static_cast<std::int16_t>(menuOrId.value & 0xFFFF));
    } else {
        w.menu = menuOrId;
        // Defaults apply to top-level windows. A default width takes both sides from the host and
        // ignores the given height; a default x likewise sets both x and y to 0.
        if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
            POINT size = GetHost().DefaultClientSize();
            if (width == CW_USEDEFAULT) {
                width = size.x;
                height = size.y;
            }
            if (x == CW_USEDEFAULT) {
                x = 0;
                y = 0;
            }
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The rectangle describes the client area without a frame. For a child it is relative to the
    // parent's client area.
    w.rect = RECT { x, y, x + width, y + height };
    // Done before the window enters a list or the host hears of it, so a refusal for lack of
    // memory leaves nothing to undo.
    if (!windowClass->builtIn
        && !w.surface.TryResize(
            std::min(width, Surface::MaxSide), std::min(height, Surface::MaxSide), 0xFF000000u))
        return {};
    s.windows.emplace(handle.value, std::move(record));
    if (child)
        Find(parent)->children.push_back(handle);
    if (!child && menuOrId)
        SetMenu(handle, menuOrId);

    // WM_CREATE is sent with zero parameters, so the creation parameter has to be stored first for
    // the handler to fetch with GetWindowObject.
    Find(handle)->object = createParam;
    // The host hears of a window before its WM_CREATE handler can create children, so parents are
    // announced before them.
    GetHost().WindowCreated(handle);
    // A handler refuses creation by returning -1; the half-made window then goes through the
    // normal destruction.
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return {};
    }
    // The handler may also have destroyed its own window and returned another value.
    if (!Find(handle))
        return {};
    // A child gets its first WM_SIZE here; a top-level window gets it when it is first shown.
    if (child)
        SendSize(handle, SIZE_RESTORED, width, height);
    if (!Find(handle))
        return {};
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    // Showing runs handlers too, so the handle is checked once more before it is returned.
    return Find(handle) ? handle : HWND();
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    // A second call from inside a WM_DESTROY handler, or from the destruction of a child, ends
    // here instead of repeating the work.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    UserState& s = State();
    if (s.capture == window)
        ReleaseCapture();

    // The parent hears WM_DESTROY before its children do, so its handler can still reach them.
    SendMessage(window, WM_DESTROY, 0, 0);
    w = Find(window);
    // A copy, because each child removes itself from the parent's list as it is destroyed.
    std::vector<HWND> children = w ? w->children : std::vector<HWND> {};
    for (HWND c : children)
        DestroyWindow(c);

    // Runs after the handlers, so timers they started for this window are stopped as well.
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (it->second.window == window) {
            GetHost().StopTimer(it->first);
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    w = Find(window);
    if (!w)
        return TRUE;
    // A dialog destroyed before it was ended finishes with code -1, and the host is told so that
    // it can look at the loop state again.
    if (w->dialog && !w->dialogEnded) {
        w->dialogEnded = true;
        w->dialogCode = -1;
        GetHost().LoopStateChanged();
    }
    if (IsTopLevel(*w) && w->menu) {
        HMENU menu = w->menu;
        // Cleared first, so that code reached through the call below sees a window without a menu.
        w->menu = HMENU();
        MenuWindowDestroyed(window, menu);
    }
    if (WindowRecord* p = Find(w->parent); p && !IsTopLevel(*w))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), window), p->children.end());
    // The host is told while the record still exists; the erase below frees it.
    GetHost().WindowDestroyed(window);
    s.windows.erase(static_cast<std::uint16_t>(window.value));
    return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

std::size_t LiveWindows() { return State().windows.size(); }

BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    // The result is the visibility before the call, not success.
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    // shown stays true from the first showing on, so hiding and showing again does not count as a
    // first show.
    bool firstShow = !w->shown && command != SW_HIDE;
    if (command == SW_HIDE) {
        w->visible = false;
        GetHost().WindowShown(window, command);
        return wasVisible;
    }
    w->visible = true;
    w->shown = true;
    bool minimise = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE;
    bool wasMinimised = w->minimized;
    w->minimized = minimise;
    GetHost().WindowShown(window, command);
    // The host call may have led to the window's destruction.
    w = Find(window);
    if (!w)
        return wasVisible;
    if (IsTopLevel(*w)) {
        // WM_SIZE reports a change of state: 0 x 0 on minimizing, the stored size on the first
        // show or on restoring. Showing a window again after a hide sends none.
        if (minimise && !wasMinimised)
            SendSize(window, SIZE_MINIMIZED, 0, 0);
        else if (!minimise && (firstShow || wasMinimised))
            SendSize(window, SIZE_RESTORED, Width(w->rect), Height(w->rect));
    }
    // A window that was hidden or minimized is marked for a full repaint, background included.
    if (!wasVisible || wasMinimised)
        InvalidateRect(window, nullptr, TRUE);
    return wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    // Returns whether the window was disabled before. The style bit is kept in step with the flag
    // because GetWindowLong reports the style.
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    if (w->enabled)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    GetHost().WindowChanged(window);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && w->enabled ? TRUE : FALSE;
}

void UpdateWindow(HWND window)
{
    WindowRecord* w = Find(window);
    if (w && w->invalid && Paintable(*w)) {
        w->paintBegun = false;
        SendMessage(window, WM_PAINT, 0, 0);
        // A handler that never called BeginPaint would leave the window invalid, and WM_PAINT
        // would come again without end. If it did call BeginPaint, an area invalidated during
        // painting must survive, so nothing is validated then.
        if (WindowRecord* after = Find(window); after && !after->paintBegun)
            ValidateRect(window, nullptr);
    }
}

HWND GetParent(HWND window)
{
    const WindowRecord* w = Find(window);
    return w ? w->parent : HWND();
}

HWND GetDlgItem(HWND dialog, int id)
{
    const WindowRecord* d = Find(dialog);
    if (!d)
        return {};
    // Looks at direct children in order of creation and returns the first with this id.
    for (HWND c : d->children)
        if (const WindowRecord* w = Find(c); w && w->id == id)
            return c;
    return {};
}

int GetDlgCtrlID(HWND window)
{
    const WindowRecord* w = Find(window);
    // A top-level window has no control id, so it reports 0.
    return w && !IsTopLevel(*w) ? w->id : 0;
}

std::vector<HWND> GetChildWindows(HWND window)
{
    const WindowRecord* w = Find(window);
    return w ? w->children : std::vector<HWND> {};
}

// ---- Geometry ----

BOOL GetClientRect(HWND window, RECT* rect)
{
    const WindowRecord* w = Find(window);
    if (!w || !rect)
        return FALSE;
    // A minimized window reports an empty client area although its record keeps the size for
    // restoring.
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
    // Adds the offsets up to the top-level window, then the host's origin for it. With a child at
    // (10, 20) and an origin of (100, 200), the point (1, 2) becomes (111, 222).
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
    // Maps the client area's own corner to the screen and subtracts it, which reverses
    // ClientToScreen.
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
    // The host knows the frame around a top-level window. A child has none here, so its client
    // area on the screen is the answer.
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
    // A top-level window not yet shown gets a new backing image but no WM_SIZE; its first
    // ShowWindow sends that with the size stored here.
    if (resized && (w->shown || !IsTopLevel(*w)))
        ApplyClientSize(window, width, height);
    else if (resized && !w->windowClass->builtIn)
        ResizeSurface(w->surface, width, height);
    if (repaint)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL SetWindowText(HWND window, const char* text)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    w->text = text ? text : "";
    GetHost().WindowChanged(window);
    return TRUE;
}

int GetWindowText(HWND window, char* buffer, int size)
{
    const WindowRecord* w = Find(window);
    if (!buffer || size <= 0)
        return 0;
    // The buffer is emptied for an unknown window, so the caller still finds a terminated string.
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    // One place is kept for the zero: "Hello" into a buffer of 5 gives "Hell" and the result 4.
    std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string GetWindowTextString(HWND window)
{
    const WindowRecord* w = Find(window);
    return w ? w->text : std::string();
}

LONG GetWindowLong(HWND window, int index)
{
    const WindowRecord* w = Find(window);
    if (!w)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(w->style);
    if (index == GWL_ID)
        return w->id;
    return 0;
}

std::string GetWindowClassName(HWND window)
{
    const WindowRecord* w = Find(window);
    return w ? w->windowClass->name : std::string();
}

BOOL GetWindowClass(HWND window, WNDCLASS* windowClass)
{
    const WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    return GetClassInfo(HINSTANCE(), w->windowClass->name.c_str(), windowClass);
}

void SetWindowObject(HWND window, void* object)
{
    if (WindowRecord* w = Find(window))
        w->object = object;
}

void* GetWindowObject(HWND window)
{
    const WindowRecord* w = Find(window);
    return w ? w->object : nullptr;
}

// ---- Messages and the queue ----

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure directly and ahead of anything queued. The handler may destroy windows,
    // including this one, so callers must look their records up again.
    WindowRecord* w = Find(window);
    if (!w || !w->procedure)
        return 0;
    return w->procedure(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Checked at posting time; a window destroyed later is caught by SendMessage when the message
    // is dispatched.
    if (!Find(window))
        return FALSE;
    State().posted.push_back(QueuedMessage { window, message, wParam, lParam });
    RequestDispatch();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Sets a flag beside the queue and leaves messages already posted in place.
    State().quit = true;
    State().quitCode = exitCode;
    GetHost().LoopStateChanged();
}

bool QuitRequested() { return State().quit; }
int QuitCode() { return State().quitCode; }

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_ERASEBKGND: {
        const WindowRecord* w = Find(window);
        // Without a background brush the answer is 0, which BeginPaint passes on as fErase, so the
        // painter knows that the background is still undrawn.
        if (!w || !w->windowClass->info.hbrBackground)
            return 0;
        RECT client {};
        GetClientRect(window, &client);
        FillRect(DCFromWParam(wParam), &client, w->windowClass->info.hbrBackground);
        return 1;
    }
    case WM_PAINT: {
        // A window that does not paint itself still has to be erased and validated, or it would
        // stay due for painting.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // A procedure keeps its window open by handling WM_CLOSE itself and not passing it on to
        // here.
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// A message's word parameter has 16 bits and a device context handle 32. The full handle is
// remembered under its low word; a later handle with the same low word replaces it.
WPARAM WParamFromDC(HDC dc)
{
    auto alias = static_cast<WPARAM>(dc.value & 0xFFFF);
    State().dcAliases[alias] = dc;
    return alias;
}

HDC DCFromWParam(WPARAM wParam)
{
    auto& aliases = State().dcAliases;
    auto it = aliases.find(wParam);
    // An entry counts only while its context still has a surface. Otherwise the parameter itself
    // is taken as the handle.
    if (it != aliases.end() && GetDCSurface(it->second))
        return it->second;
    return HDC(wParam);
}

bool HostHasWork()
{
    UserState& s = State();
    if (!s.posted.empty())
        return true;
    // Invalid windows that cannot be painted now do not count, or a hidden window would keep the
    // host dispatching for nothing.
    for (const auto& [handle, w] : s.windows)
        if (w->invalid && Paintable(*w))
            return true;
    for (const auto& [key, t] : s.timers)
        if (t.pending)
            return true;
    return false;
}

// Does one piece of work: a posted message first, then a repaint, then a timer. Painting therefore
// waits until the queue is empty. The result says whether more work is ready.
bool HostDispatchStep()
{
    UserState& s = State();
    if (!s.posted.empty()) {
        // Copied and removed before it is sent, because the handler may post messages or dispatch
        // the queue itself.
        QueuedMessage m = s.posted.front();
        s.posted.pop_front();
        SendMessage(m.window, m.message, m.wParam, m.lParam);
        return HostHasWork();
    }
    for (const auto& [handle, w] : s.windows) {
        if (w->invalid && Paintable(*w)) {
            UpdateWindow(w->handle);
            // Leaves the loop at once: the paint handler may have changed the window map under the
            // iterator.
            return HostHasWork();
        }
    }
    // Round robin, so that one fast timer cannot starve another.
    auto it = s.timers.upper_bound(s.nextTimerScan);
    // Starts behind the timer served last and wraps once. With keys 5, 9 and 12 and 9 served last,
    // the order is 12, 5, 9.
    for (std::size_t n = 0; n < s.timers.size(); ++n, ++it) {
        if (it == s.timers.end())
            it = s.timers.begin();
        if (!it->second.pending)
            continue;
        // A copy, because the callback may kill this timer and free its record.
        TimerRecord t = it->second;
        it->second.pending = false;
        s.nextTimerScan = it->first;
        if (t.callback)
            t.callback(t.window, WM_TIMER, t.id, 0);
        else
            SendMessage(t.window, WM_TIMER, t.id, 0);
        // The iterator may be invalid after the callback, so the scan must stop here.
        break;
    }
    return HostHasWork();
}

void HostDispatchAll(int limit)
{
    // The limit ends the loop even when handlers keep producing new work.
    for (int i = 0; i < limit && HostHasWork(); ++i)
        HostDispatchStep();
}

// ---- Painting ----

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    RECT client { 0, 0, Width(w->rect), Height(w->rect) };
    RECT area = rect ? *rect : client;
    // The area is clipped to the client area, so the stored rectangle never reaches outside it at
    // the size of that moment.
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
        // Areas merge into one bounding box: (0, 0, 10, 10) and (50, 50, 60, 60) become (0, 0, 60,
        // 60), including the space between them.
        w->invalidRect.left = std::min(w->invalidRect.left, area.left);
        w->invalidRect.top = std::min(w->invalidRect.top, area.top);
        w->invalidRect.right = std::max(w->invalidRect.right, area.right);
        w->invalidRect.bottom = std::max(w->invalidRect.bottom, area.bottom);
    } else {
        w->invalidRect = area;
    }
    w->invalid = true;
    // An erase request sticks until the next BeginPaint or ValidateRect; a later call without
    // erase does not cancel it.
    w->erase = w->erase || erase != FALSE;
    RequestDispatch();
    return TRUE;
}

// The rectangle is ignored: the whole window becomes valid and a waiting erase request is dropped.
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

// Reports the waiting area without validating it.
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
    // Tells UpdateWindow that the handler took over the painting.
    w->paintBegun = true;
    paint->fErase = FALSE;
    if (w->erase) {
        // Cleared before the message goes out, so a nested BeginPaint does not erase a second
        // time.
        w->erase = false;
        HDC eraseDC = CreateSurfaceDC(&w->surface, window);
        LRESULT erased = SendMessage(window, WM_ERASEBKGND, WParamFromDC(eraseDC), 0);
        DeleteSurfaceDC(eraseDC);
        // fErase is TRUE when the handler returned 0, leaving the background to the caller.
        paint->fErase = erased ? FALSE : TRUE;
        w = Find(window);
        if (!w)
            return {};
    }
    // The area must be read before ValidateRect empties it. What is invalidated after this point
    // belongs to the next WM_PAINT.
    paint->rcPaint = w->invalid ? w->invalidRect : RECT {};
    ValidateRect(window, nullptr);
    paint->hdc = CreateSurfaceDC(&w->surface, window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        DeleteSurfaceDC(paint->hdc);
    // Tells the host that the picture changed; the handler may have destroyed the window
    // meanwhile.
    if (Find(window))
        GetHost().SurfaceChanged(window);
    return TRUE;
}

HDC GetDC(HWND window)
{
    // Drawing through this context is not tied to the invalid area and leaves it as it is.
    // ReleaseDC reports the change to the host.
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
    if (Find(window))
        GetHost().SurfaceChanged(window);
    return 1;
}

Surface* GetWindowSurface(HWND window)
{
    WindowRecord* w = Find(window);
    return w ? &w->surface : nullptr;
}

// ---- Timers ----

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC callback)
{
    UserState& s = State();
    // 0 is the failure result, so it cannot serve as a timer id.
    if (s.timerFailure || id == 0 || !Find(window))
        return 0;
    DWORD key = TimerKey(window, id);
    // The host must accept the timer before a record exists, so a refusal leaves no dead entry. A
    // period of 0 is raised to 1 millisecond.
    if (!GetHost().StartTimer(key, std::max<UINT>(milliseconds, 1)))
        return 0;
    // The same window and id share a record: a second call replaces the callback, and a tick
    // already pending stays pending.
    TimerRecord& t = s.timers[key];
    t.window = window;
    t.id = id;
    t.callback = callback;
    return id;
}

BOOL KillTimer(HWND window, UINT id)
{
    UserState& s = State();
    auto it = s.timers.find(TimerKey(window, id));
    if (it == s.timers.end())
        return FALSE;
    GetHost().StopTimer(it->first);
    // A tick not yet delivered disappears with the record.
    s.timers.erase(it);
    return TRUE;
}

void SetTimerFailure(bool fail) { State().timerFailure = fail; }

std::size_t LiveTimers() { return State().timers.size(); }

void HostTimerElapsed(DWORD key)
{
    UserState& s = State();
    auto it = s.timers.find(key);
    // A tick that arrives after KillTimer finds no record, and one that arrives while another is
    // waiting is merged with it.
    if (it == s.timers.end() || it->second.pending)
        return;
    it->second.pending = true;
    RequestDispatch();
}

// ---- Capture and cursor ----

HWND SetCapture(HWND window)
{
    UserState& s = State();
    HWND previous = s.capture;
    // An unknown window leaves the capture where it is.
    if (!Find(window))
        return previous;
    s.capture = window;
    GetHost().CaptureChanged(window);
    return previous;
}

void ReleaseCapture()
{
    UserState& s = State();
    if (!s.capture)
        return;
    // Cleared before the host is told, so a call back into this layer already sees no capture.
    s.capture = HWND();
    GetHost().CaptureChanged(HWND());
}

HWND GetCapture()
{
    UserState& s = State();
    if (s.capture && !Find(s.capture))
        s.capture = HWND();
    return s.capture;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    UserState& s = State();
    HCURSOR previous = s.cursor;
    s.cursor = cursor;
    // The host is told of real changes only, so a handler may set the same cursor on each mouse
    // move at no cost.
    if (!(previous == cursor))
        GetHost().CursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor() { return State().cursor; }

void HostMouse(HWND window, UINT message, int x, int y, WPARAM keys)
{
    UserState& s = State();
    HWND target = window;
    HWND capture = GetCapture();
    // With a capture elsewhere, the point is converted through screen coordinates into the
    // capturing window's client area, where it can be negative.
    if (capture && !(capture == window)) {
        POINT p { x, y };
        if (!ClientToScreen(window, &p) || !ScreenToClient(capture, &p))
            return;
        target = capture;
        x = p.x;
        y = p.y;
    }
    // Input is dropped when the top-level window is disabled, but not while a window holds the
    // capture.
    if (!Find(target) || (!capture && !IsWindowEnabled(TopLevelOf(target))))
        return;
    LPARAM position = MAKELPARAM(static_cast<WORD>(ClampToShort(x)), static_cast<WORD>(ClampToShort(y)));
    // A move directly behind another move for the same window overwrites it, so a slow handler
    // does not face a long trail. Looking just at the last entry keeps moves and clicks in order.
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

// ---- Scroll bars ----

int SetScrollPos(HWND window, int, int position, BOOL)
{
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    int previous = w->scrollPos;
    // std::clamp needs its bounds in order, and a range may be given reversed, hence the min and
    // max. In the range 0 to 10, position 15 becomes 10.
    w->scrollPos
        = std::clamp(position, std::min(w->scrollMin, w->scrollMax), std::max(w->scrollMin, w->scrollMax));
    GetHost().WindowChanged(window);
    return previous;
}

int GetScrollPos(HWND window, int)
{
    const WindowRecord* w = Find(window);
    return w ? w->scrollPos : 0;
}

void SetScrollRange(HWND window, int, int minimum, int maximum, BOOL)
{
    WindowRecord* w = Find(window);
    if (!w)
        return;
    w->scrollMin = minimum;
    w->scrollMax = maximum;
    // The old position is pulled into the new range.
    w->scrollPos = std::clamp(w->scrollPos, std::min(minimum, maximum), std::max(minimum, maximum));
    GetHost().WindowChanged(window);
}

void GetScrollRange(HWND window, int, int* minimum, int* maximum)
{
    const WindowRecord* w = Find(window);
    if (minimum)
        *minimum = w ? w->scrollMin : 0;
    if (maximum)
        *maximum = w ? w->scrollMax : 0;
}

// ---- Message boxes and help ----

int MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    // An owner that no longer exists is replaced by none, so the box still appears.
    if (owner && !Find(owner))
        owner = HWND();
    int answer = GetHost().MessageBox(owner, text ? text : "", title ? title : "", flags);
    // With a cancel button, whatever is not IDOK counts as cancel. Other box types answer IDOK
    // regardless of the host's reply.
    if ((flags & MB_TYPEMASK) == MB_OKCANCEL)
        return answer == IDOK ? IDOK : IDCANCEL;
    return IDOK;
}

BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data)
{
    std::string file = helpFile ? helpFile : "";
    // The call is recorded before the command is looked at, so commands without an effect here are
    // listed too.
    State().helpCalls.push_back(HelpCall { window, file, command, data });
    if (command == HELP_QUIT) {
        GetHost().CloseHelp();
    } else if (command == HELP_CONTEXT || command == HELP_INDEX) {
        const HelpFile* found = FindHelpFile(file.c_str());
        DWORD context = data;
        // The index is the file's first topic; without a file or topics the context is 0. The host
        // is called even when no file was found, with a null pointer.
        if (command == HELP_INDEX)
            context = found && !found->topics.empty() ? found->topics.front().context : 0;
        GetHost().ShowHelp(file.c_str(), found, context);
    }
    return TRUE;
}

const std::vector<HelpCall>& HelpCalls() { return State().helpCalls; }
void ClearHelpCalls() { State().helpCalls.clear(); }

// Returns the layer to its starting state, except that registered classes and the handle counter
// are kept.
void ResetUser()
{
    UserState& s = State();
    // Collected first, because DestroyWindow changes the map being walked. Children go with their
    // top-level windows.
    std::vector<HWND> topLevel;
    for (const auto& [handle, w] : s.windows)
        if (IsTopLevel(*w))
            topLevel.push_back(w->handle);
    for (HWND h : topLevel)
        DestroyWindow(h);
    // The handlers have run by now, so what is left over from them is cleared here.
    for (const auto& [key, t] : s.timers)
        GetHost().StopTimer(key);
    s.timers.clear();
    s.posted.clear();
    s.capture = HWND();
    s.cursor = HCURSOR();
    s.quit = false;
    s.quitCode = 0;
    s.timerFailure = false;
    s.dcAliases.clear();
    s.helpCalls.clear();
}

// ---- Desktop events that belong to windows ----

void HostResized(HWND topLevel, int width, int height)
{
    WindowRecord* w = Find(topLevel);
    if (!w)
        return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A size report for a minimized window means that it has been restored.
    bool restored = w->minimized;
    w->minimized = false;
    if (!restored && width == Width(w->rect) && height == Height(w->rect))
        return;
    bool resized = width != Width(w->rect) || height != Height(w->rect);
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    if (resized) {
        ApplyClientSize(topLevel, width, height);
    } else {
        // Restored at its old size: the backing image still fits, so WM_SIZE and a full repaint
        // are enough.
        SendSize(topLevel, SIZE_RESTORED, width, height);
        InvalidateRect(topLevel, nullptr, TRUE);
    }
}

void HostMinimized(HWND topLevel)
{
    WindowRecord* w = Find(topLevel);
    if (!w || w->minimized)
        return;
    w->minimized = true;
    // The stored rectangle keeps its size for the later restore.
    SendSize(topLevel, SIZE_MINIMIZED, 0, 0);
}

void HostCloseRequested(HWND window)
{
    // Posted, not sent, so the window closes in its turn behind messages already waiting. A
    // disabled window ignores the request.
    if (IsWindowEnabled(window))
        PostMessage(window, WM_CLOSE, 0, 0);
}

void HostMenuCommand(HWND window, UINT id)
{
    // The command is checked against the menu first; one that is not allowed is dropped silently.
    if (MenuCommandAllowed(window, id))
        PostMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void HostKey(HWND window, WPARAM virtualKey) { PostMessage(window, WM_KEYDOWN, virtualKey, 0); }

void HostButtonClicked(HWND button)
{
    WindowRecord* w = Find(button);
    if (!w || !w->enabled)
        return;
    // The parent gets the control id as the word parameter, with the button's handle in the low
    // word and the notification in the high word. An id of -1 arrives as 0xFFFF.
    SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id),
        MAKELPARAM(static_cast<WORD>(button.value), BN_CLICKED));
}

void HostScroll(HWND scrollBar, WPARAM code, int position)
{
    WindowRecord* w = Find(scrollBar);
    if (!w)
        return;
    // The bar's style decides the message. Here the position is in the low word and the handle in
    // the high word, the other way round from WM_COMMAND.
    UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(w->parent, message, code,
        MAKELPARAM(static_cast<WORD>(ClampToShort(position)), static_cast<WORD>(scrollBar.value)));
}

void HostActivated(HWND topLevel)
{
    if (Find(topLevel))
        SendMessage(topLevel, WM_QUERYNEWPALETTE, 0, 0);
}

// Finds a control's colours by sending WM_CTLCOLOR with a throwaway 1 x 1 surface and looking at
// what the handler did to its device context.
ControlColours HostControlColours(HWND control, WORD kind)
{
    ControlColours colours;
    WindowRecord* w = Find(control);
    if (!w)
        return colours;
    // A top-level window is asked about its own colours; a child's parent answers for it.
    HWND parent = IsTopLevel(*w) ? control : w->parent;
    constexpr COLORREF unset = RGB(255, 255, 255);
    Surface scratch;
    scratch.Resize(1, 1, 0xFFFFFFFFu);
    HDC dc = CreateSurfaceDC(&scratch, control);
    if (!dc)
        return colours;
    SetBkColor(dc, unset);
    LRESULT reply = SendMessage(
        parent, WM_CTLCOLOR, WParamFromDC(dc), MAKELPARAM(static_cast<WORD>(control.value), kind));
    // SetBkColor returns the previous colour, which is how the handler's choice is read back. This
    // must happen before the context is deleted.
    COLORREF background = SetBkColor(dc, unset);
    DeleteSurfaceDC(dc);
    colours.textBackground = background;
    // White is the starting value, so a handler that sets white looks the same as one that sets
    // nothing.
    colours.textBackgroundSet = background != unset;
    HBRUSH brush = BrushFromReply(reply);
    LOGBRUSH description;
    // Just a solid brush can be passed on as a single colour; with another kind hasBrush keeps its
    // initial value.
    if (brush && GetObject(brush, static_cast<int>(sizeof description), &description) != 0
        && description.lbStyle == BS_SOLID) {
        colours.hasBrush = true;
        colours.brush = description.lbColor;
    }
    return colours;
}
