// Shared state of the window layer's modules (User*.cpp, Commdlg.cpp). Not for the program.
#pragma once

#include "platform/win/User.h"

#include <string>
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

} // namespace user_internal
