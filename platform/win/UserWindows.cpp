// Window classes and window records: creation, destruction, showing, enabling, the window tree,
// text and per-window data; the state every window-layer module shares. See User.h.
#include "platform/win/User.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserInternal.h"
#include "platform/win/UserMenu.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

using namespace user_internal;

namespace {

// Leaves the built-in controls with default handling. WM_CREATE is answered with 0, so
// CreateWindow carries on.
LRESULT BuiltInControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

// ---- Shared with the other window-layer modules ----

namespace user_internal {

UserState& Shared()
{
    static UserState state;
    return state;
}

WindowRecord* Find(HWND window)
{
    // Keys are 16 bits wide, so larger values are refused before the cast. Otherwise 0x10005 would
    // be cut to 5 and find another window. The pointer returned lives until that window is
    // destroyed, so callers look it up again after running a handler.
    if (!window || window.value > 0xFFFF)
        return nullptr;
    auto& windows = Shared().windows;
    auto it = windows.find(static_cast<std::uint16_t>(window.value));
    return it == windows.end() ? nullptr : it->second.get();
}

const ClassRecord* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    // Comes before the search so that built-in names are found even on the first call, and so that
    // RegisterClass cannot take one of them. Names match without regard to case.
    EnsureBuiltInClasses();
    for (const auto& c : Shared().classes)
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
        // This mark keeps the class from being unregistered and makes CreateWindow skip the
        // surface. The "Dialog" class below goes without it, so dialogs do get one.
        record->builtIn = true;
        Shared().classes.push_back(std::move(record));
    }
    auto dialog = std::make_unique<ClassRecord>();
    dialog->info.lpfnWndProc = DefDlgProc;
    dialog->name = "Dialog";
    Shared().classes.push_back(std::move(dialog));
}

// Decided by the style alone: a window without WS_CHILD is top level even when it has a parent.
bool IsTopLevel(const WindowRecord& window) { return (window.style & WS_CHILD) == 0; }

HWND TopLevelOf(HWND window)
{
    WindowRecord* w = Find(window);
    // A top-level window yields itself. If the chain breaks at a window that no longer exists, the
    // result is an empty handle.
    while (w && !IsTopLevel(*w))
        w = Find(w->parent);
    return w ? w->handle : HWND();
}

HBRUSH BrushFromReply(LRESULT reply)
{
    // The replies 0 and 1 are taken as plain answers, not as brush handles.
    if (reply == 0 || reply == 1)
        return {};
    auto value = static_cast<std::uint32_t>(reply);
    LOGBRUSH brush;
    // The full value is tried as a live object first. The comparison of low words is the fallback
    // for a reply cut to 16 bits.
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
    // Changes this window only; the class keeps its procedure for windows created later.
    if (WindowRecord* w = Find(window))
        w->procedure = procedure;
}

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
    if (FindClass(windowClass->lpszClassName))
        return FALSE;
    // The names are copied into the record and the pointers in info cleared, because the caller's
    // strings may not outlive this call. GetClassInfo fills the pointers in again from the copies.
    auto record = std::make_unique<ClassRecord>();
    record->info = *windowClass;
    record->name = windowClass->lpszClassName;
    if (windowClass->lpszMenuName)
        record->menuName = windowClass->lpszMenuName;
    record->info.lpszClassName = nullptr;
    record->info.lpszMenuName = nullptr;
    Shared().classes.push_back(std::move(record));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass)
{
    const ClassRecord* record = FindClass(className);
    if (!record)
        return FALSE;
    if (windowClass) {
        *windowClass = record->info;
        // These pointers lead into the class record, so they are good only while the class stays
        // registered.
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
    // Windows hold a plain pointer to their class record, so erasing a class that is in use would
    // leave them pointing at freed memory.
    for (const auto& [handle, w] : Shared().windows)
        if (w->windowClass == record)
            return FALSE; // still in use
    auto& classes = Shared().classes;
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
    // A child needs a live parent, since it is entered in the parent's list below. For a top-level
    // window the parent is stored unchecked.
    if (child && !Find(parent))
        return {};

    UserState& s = Shared();
    // There are 0xFFFF usable 16-bit handles, as 0 means none. Stopping short of that guarantees
    // that the search below finds a free one.
    if (s.windows.size() >= 0xFFFE)
        return {};
    // After 0xFFFF the counter wraps to 0, which is skipped along with handles still in use.
    while (s.windows.count(s.nextHandle) || s.nextHandle == 0)
        s.nextHandle = static_cast<std::uint16_t>(s.nextHandle + 1);
    HWND handle(s.nextHandle);
    // Moving on at once means that the handle of a window just destroyed is not given out again
    // until the counter comes round.
    s.nextHandle = static_cast<std::uint16_t>(s.nextHandle + 1);

    auto record = std::make_unique<WindowRecord>();
    WindowRecord& w = *record;
    w.handle = handle;
    w.windowClass = windowClass;
    // Each window has its own copy of the procedure, which SetProcedure can replace.
    w.procedure = windowClass->info.lpfnWndProc;
    w.style = style;
    w.text = windowName ? windowName : "";
    w.parent = parent;
    w.enabled = (style & WS_DISABLED) == 0;
    w.dialog = windowClass->name == "Dialog";
    if (child) {
        // For a child the menu argument carries its control id, read as a signed 16-bit number:
        // 0xFFFF becomes -1.
        w.id = static_cast<int>(static_cast<std::int16_t>(menuOrId.value & 0xFFFF));
    } else {
        w.menu = menuOrId;
        // A default width brings the host's height with it, and a default x sets y to 0 as well,
        // whatever was passed for those two.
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
    w.rect = RECT { x, y, x + width, y + height };
    // Done before the window is entered in the table, so a failure leaves no window behind. The
    // surface is limited to MaxSide on each side, while rect keeps the size asked for.
    if (!windowClass->builtIn
        && !w.surface.TryResize(
            std::min(width, Surface::MaxSide), std::min(height, Surface::MaxSide), 0xFF000000u))
        return {};
    s.windows.emplace(handle.value, std::move(record));
    if (child)
        Find(parent)->children.push_back(handle);
    // Besides the window's own menu field, the menu has to record its window; MenuWindowDestroyed
    // relies on that link to destroy the bar with the window.
    if (!child && menuOrId)
        SetMenu(handle, menuOrId);

    // Stored before the host and the procedure hear of the window. WM_CREATE is sent with zero
    // parameters, so GetWindowObject is how its handler gets at createParam.
    Find(handle)->object = createParam;
    GetHost().WindowCreated(handle);
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return {};
    }
    // A handler may have destroyed the window in the meantime, so it is looked up again after each
    // step that runs foreign code.
    if (!Find(handle))
        return {};
    // Children learn their size here. A top-level window gets it from ShowWindow, when it is first
    // shown.
    if (child)
        SendSize(handle, SIZE_RESTORED, width, height);
    if (!Find(handle))
        return {};
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return Find(handle) ? handle : HWND();
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    // A handler of WM_DESTROY may call DestroyWindow again; the flag makes that inner call return
    // without starting over.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    UserState& s = Shared();
    if (s.capture == window)
        ReleaseCapture();

    SendMessage(window, WM_DESTROY, 0, 0);
    w = Find(window);
    // Works on a copy, because each child removes itself from the parent's list as it goes. The
    // parent receives WM_DESTROY before its children do.
    std::vector<HWND> children = w ? w->children : std::vector<HWND> {};
    for (HWND c : children)
        DestroyWindow(c);

    // Comes after WM_DESTROY, so timers that the handler itself started are removed too.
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
    // A dialog destroyed without having been ended gets the code -1, and the host is told, so that
    // whoever waits for its end can see it.
    if (w->dialog && !w->dialogEnded) {
        w->dialogEnded = true;
        w->dialogCode = -1;
        GetHost().LoopStateChanged();
    }
    if (IsTopLevel(*w) && w->menu) {
        HMENU menu = w->menu;
        // Cleared first so that the window no longer names the menu while it is being destroyed.
        w->menu = HMENU();
        MenuWindowDestroyed(window, menu);
    }
    // Only children are entered in a parent's list, so a top-level window has nothing to remove
    // there.
    if (WindowRecord* p = Find(w->parent); p && !IsTopLevel(*w))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), window), p->children.end());
    // The host takes lent memory with it.
    w->surface.GiveBack();
    // The host is told while the record still exists; the erase comes last and frees it.
    GetHost().WindowDestroyed(window);
    s.windows.erase(static_cast<std::uint16_t>(window.value));
    return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

std::size_t LiveWindows() { return Shared().windows.size(); }

BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* w = Find(window);
    if (!w)
        return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    // Worked out before shown is set below, since it marks the one time when a top-level window
    // gets its first size.
    bool firstShow = !w->shown && command != SW_HIDE;
    if (command == SW_HIDE) {
        // Hiding leaves minimized as it is, so a window hidden while minimized counts as restored
        // when it is next shown normally.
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
    w = Find(window);
    if (!w)
        return wasVisible;
    // Size messages go out only on a real change: on becoming minimized, on the first normal show
    // and on coming back from minimized. Hiding and showing again sends none, but still repaints
    // through the line below.
    if (IsTopLevel(*w)) {
        if (minimise && !wasMinimised)
            SendSize(window, SIZE_MINIMIZED, 0, 0);
        else if (!minimise && (firstShow || wasMinimised))
            SendSize(window, SIZE_RESTORED, Width(w->rect), Height(w->rect));
    }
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
    // The result is the state before the call: TRUE means that the window was disabled.
    BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    // The style bit follows the flag, so that GetWindowLong with GWL_STYLE agrees with
    // IsWindowEnabled.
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
        // Cleared so that after WM_PAINT it shows whether the handler began painting. If it did
        // not, the window is validated here; left invalid, it would keep HostHasWork true and be
        // painted over and over.
        w->paintBegun = false;
        SendMessage(window, WM_PAINT, 0, 0);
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
    // Searches direct children only, in creation order; with a duplicate id the first one wins.
    for (HWND c : d->children)
        if (const WindowRecord* w = Find(c); w && w->id == id)
            return c;
    return {};
}

int GetDlgCtrlID(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && !IsTopLevel(*w) ? w->id : 0;
}

std::vector<HWND> GetChildWindows(HWND window)
{
    const WindowRecord* w = Find(window);
    // Returns a copy, so the caller may destroy children while walking through it.
    return w ? w->children : std::vector<HWND> {};
}

// ---- Text and per-window data ----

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
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    // One byte is left for the terminator: size 1 copies nothing, stores an empty string and
    // returns 0.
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
    // Only the style and the control id can be read; any other index gives 0, the same as a dead
    // window.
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

void ResetUser()
{
    UserState& s = Shared();
    // Handles are collected first, since DestroyWindow erases from the map. Children need no
    // entry, because they go with their parents. A window that an earlier handler already
    // destroyed is simply not found.
    std::vector<HWND> topLevel;
    for (const auto& [handle, w] : s.windows)
        if (IsTopLevel(*w))
            topLevel.push_back(w->handle);
    for (HWND h : topLevel)
        DestroyWindow(h);
    // Windows took their own timers with them; what is left belongs to no destroyed window and
    // must be stopped at the host before the records go.
    for (const auto& [key, t] : s.timers)
        GetHost().StopTimer(key);
    s.timers.clear();
    // The queue and the quit state are cleared after the windows are gone, because WM_DESTROY
    // handlers may still post messages or call PostQuitMessage. Registered classes and the handle
    // counter are kept.
    s.posted.clear();
    ClearCrossThreadPosts();
    s.capture = HWND();
    s.cursor = HCURSOR();
    s.quit = false;
    s.quitCode = 0;
    s.timerFailure = false;
    s.dcAliases.clear();
    s.helpCalls.clear();
}
