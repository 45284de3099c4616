// Windows, the message queue, painting, timers, mouse capture, cursors, message boxes and help.
//
// Provides: window classes (RegisterClass, GetClassInfo), CreateWindow, DestroyWindow (children
// first, then the window; its timers and its attached menu go with it), ShowWindow, the window
// and client rectangles, ClientToScreen/ScreenToClient, MoveWindow, window text, GetWindowLong,
// SendMessage/PostMessage/PostQuitMessage and DefWindowProc; InvalidateRect/ValidateRect,
// BeginPaint/EndPaint, GetDC/ReleaseDC; SetTimer/KillTimer; SetCapture/ReleaseCapture; SetCursor;
// scroll-bar state; MessageBox; WinHelp. Menus: UserMenu.h. Clipboard: UserClipboard.h.
// Dialogs: UserDialog.h. Leaves out: keyboard focus and accelerators, non-client messages, regions,
// window enumeration, Z order, hooks other than the common dialogs', DDE, WM_SETCURSOR.
//
// Units: device pixels everywhere. For a top-level window the position and size given to
// CreateWindow and MoveWindow are those of its client area (the frame and the menu bar belong to
// the desktop); a child's rectangle is in its parent's client coordinates.
//
// Every window has a backing image of its client area (GetWindowSurface) that both GetDC and
// BeginPaint draw into; the host shows it. So drawing outside WM_PAINT reaches the screen too.
//
// The queue: posted messages first, in order (mouse moves to the same window coalesce), then
// paints (one WM_PAINT per invalid window, erase first when asked), then timer ticks, which have
// the lowest priority; each timer has at most one tick pending, so a slow handler slows the ticks
// instead of queuing them. The host runs the dispatch (Host.h: HostDispatchStep) inside its loop.
//
// Threads: the window layer runs on one thread, the one that first used it. PostMessage alone may
// also be called from any other thread: such a message waits in an inbox of its own, is queued
// behind the posted messages at the next dispatch step, in the order it was posted, and the host is
// woken (Host::WakeUp). The window is not looked at then: a message for a window that has gone by
// the time it is dispatched is dropped.
//
// WM_SIZE: a child gets it when created and on every change of size; a top-level window when it
// is first shown, on every change, on minimise (SIZE_MINIMIZED, 0, 0) and on restore. With
// CS_HREDRAW or CS_VREDRAW a change of size invalidates and erases the whole client area.
//
// Mouse messages carry client coordinates as signed 16-bit values (clamped to that range); while
// a window has the capture every mouse message goes to it, in its own client coordinates.
#pragma once

#include "platform/win/Messages.h"
#include "platform/win/Resource.h"
#include "platform/win/Surface.h"
#include "platform/win/Types.h"

#include <cstddef>
#include <string>
#include <vector>

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT id, DWORD time);

// ---- Styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW
    = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Control styles (low word of a child's style).
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD DS_MODALFRAME = 0x0080;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr int CW_USEDEFAULT = -32768;

// ---- Classes ----
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // 0: the background is not erased
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// FALSE when the name is taken or missing. Class names are compared without regard to case.
BOOL RegisterClass(const WNDCLASS* windowClass);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);

constexpr int COLOR_WINDOW = 5;
// The system colours the program's classes use: the window colour is white. Stock brushes, never
// deleted.
HBRUSH GetSysColorBrush(int index);
COLORREF GetSysColor(int index);

// ---- Windows ----
// For a child window, menuOrId carries the control id. A top-level window created with
// CW_USEDEFAULT gets the host's default place and size. createParam becomes the window object
// (SetWindowObject) before the first message. Returns 0 when the class is unknown or the
// window destroyed itself while it was being created.
[[nodiscard]] HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* createParam);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The number of live windows.
std::size_t LiveWindows();

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
void UpdateWindow(HWND window);

HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
// The window's children in creation order.
std::vector<HWND> GetChildWindows(HWND window);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);
std::string GetWindowTextString(HWND window);

constexpr int GWL_STYLE = -16;
constexpr int GWL_ID = -12;
LONG GetWindowLong(HWND window, int index);
// The class a window was made from (the name as registered).
std::string GetWindowClassName(HWND window);
BOOL GetWindowClass(HWND window, WNDCLASS* windowClass);

// One object pointer per window, for the class library to find its objects.
void SetWindowObject(HWND window, void* object);
void* GetWindowObject(HWND window);

// ---- Messages ----
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
bool QuitRequested();
int QuitCode();
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The 16-bit alias of a device context in a message's word parameter, and back.
WPARAM WParamFromDC(HDC dc);
HDC DCFromWParam(WPARAM wParam);

// ---- Painting ----
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// rect null: the whole client area. Erase requests add up until the paint.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// FALSE when nothing is invalid; rect (when not null) gets the bounding box of the invalid area.
BOOL GetUpdateRect(HWND window, RECT* rect);
// TRUE when the next paint erases the background first.
BOOL GetUpdateErase(HWND window);
// Erases first when asked (WM_ERASEBKGND), then gives a fresh DC on the backing image and
// validates the area.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A DC with the default state on the window's backing image, clipped to it.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// The backing image of the client area; null for an unknown window.
Surface* GetWindowSurface(HWND window);

// ---- Timers ----
// Returns the id (nonzero), or 0 when refused. A timer of a window dies with the window.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT id);
void SetTimerFailure(bool fail);
std::size_t LiveTimers();

// ---- Mouse and cursor ----
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
// Returns the previous cursor; the host shows the new one at once, without dispatching anything.
// 0 means "no cursor set": each window shows its class cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---- Scroll bars (SB_CTL on a scroll-bar control) ----
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// The position is clamped into the range; returns the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minimum, int* maximum);

// ---- Message boxes ----
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;
// The text is plain text ("\n" breaks the line). With an owner the box is modal to it, without
// one to the application. Returns IDOK or IDCANCEL (Esc and the close box give IDCANCEL on an
// OK/Cancel box, IDOK on an OK box). Paints and timer ticks still arrive while it is open.
int MessageBox(HWND owner, const char* text, const char* title, UINT flags);

// ---- Help ----
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
// HELP_CONTEXT shows that topic of the help file in the help window; HELP_QUIT closes the window
// if it is open. Always TRUE: the program checks nothing.
BOOL WinHelp(HWND window, const char* helpFile, UINT command, DWORD data);
struct HelpCall {
    HWND window;
    std::string file;
    UINT command = 0;
    DWORD data = 0;
};
const std::vector<HelpCall>& HelpCalls();
void ClearHelpCalls();

// Destroys every window and timer and forgets queued messages, capture, cursor and quit state:
// a clean slate for tests. Classes stay registered.
void ResetUser();
