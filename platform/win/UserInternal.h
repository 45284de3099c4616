// Shared state of the window layer's modules (User*.cpp and the common dialogs). Not for the program.
#pragma once

#include "platform/win/User.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace user_internal {

struct ClassRecord {
    WNDCLASS info;
    std::string name;
    std::string menuName;
    bool builtIn = false; // drawn by the host (buttons, statics, scroll bars, edits, lists)
};

struct WindowRecord {
    HWND handle;
    const ClassRecord* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    std::string text;
    HWND parent; // the owner, for a top-level window
    int id = 0;
    RECT rect; // a child: in the parent's client coordinates; a top-level window: its client area
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool shown = false; // shown at least once
    bool destroying = false;
    HMENU menu;
    void* object = nullptr;
    Surface surface;
    bool invalid = false;
    RECT invalidRect;
    bool erase = false;
    bool paintBegun = false;
    int scrollMin = 0;
    int scrollMax = 100;
    int scrollPos = 0;
    bool dialog = false;
    bool dialogEnded = false;
    bool acceptsFiles = false; // DragAcceptFiles
    int dialogCode = 0;
    std::vector<HWND> children;
};

WindowRecord* Find(HWND window);
const ClassRecord* FindClass(const char* name);
void EnsureBuiltInClasses();
bool IsTopLevel(const WindowRecord& window);
// The top-level window a window belongs to (itself when top-level).
HWND TopLevelOf(HWND window);
void MenuWindowDestroyed(HWND window, HMENU menu);
void NotifyMenuChanged(HMENU menu);
POINT RecordedClientOrigin(HWND topLevel);
// The brush a WM_CTLCOLOR reply names, 0 when it names none (0, 1, or not a brush).
HBRUSH BrushFromReply(LRESULT reply);
void SetProcedure(HWND window, WNDPROC procedure);

struct QueuedMessage {
    HWND window;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct TimerRecord {
    HWND window;
    UINT id = 0;
    TIMERPROC callback = nullptr;
    bool pending = false;
};

struct UserState {
    std::vector<std::unique_ptr<ClassRecord>> classes;
    std::map<std::uint16_t, std::unique_ptr<WindowRecord>> windows;
    std::uint16_t nextHandle = 1;
    std::deque<QueuedMessage> posted;
    std::map<DWORD, TimerRecord> timers;
    DWORD nextTimerScan = 0;
    bool timerFailure = false;
    HWND capture;
    HCURSOR cursor;
    bool quit = false;
    int quitCode = 0;
    std::map<WPARAM, HDC> dcAliases;
    std::vector<HelpCall> helpCalls;
    const std::thread::id thread = std::this_thread::get_id(); // the window layer's one thread
};

// The one state of the window layer, cleared by ResetUser.
UserState& Shared();

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline std::int16_t ClampToShort(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

void RequestDispatch();
// Forgets the messages other threads posted that were not dispatched yet.
void ClearCrossThreadPosts();
void SendSize(HWND window, WPARAM kind, int width, int height);
void ResizeSurface(HWND window, Surface& surface, int width, int height);
// Puts the window's backing image in memory the host lends at this size, if it lends any (true);
// otherwise lent memory is given back and the surface keeps pixels of its own.
bool PlaceSurface(HWND window, Surface& surface, int width, int height);
void ApplyClientSize(HWND window, int width, int height);
// Visible, not minimised, and so are all its ancestors up to the top-level window.
bool Paintable(const WindowRecord& w);

} // namespace user_internal
