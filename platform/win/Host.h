// The boundary between the window layer and the desktop. It lives with the window layer, which
// calls it; the hosts (platform/qt) implement it, so the dependency runs one way only.
//
// The window layer (platform/win) keeps every window's state itself: class, style, text,
// rectangle, backing image, menu, scroll state, timers, capture, cursor, clipboard. A Host does
// only what a desktop can: show that state, deliver input, run loops, answer the modal services
// (message boxes, the file dialog, the colour chooser), show help, publish the clipboard and keep
// time. It reads the state it shows through User.h and UserMenu.h.
//
// Two halves:
//   - Host, the desktop side, called by the window layer. Its defaults are those of a desktop
//     without a screen: nothing is shown, loops dispatch until nothing is left to do, message
//     boxes answer IDOK, the file dialog and the colour chooser are cancelled. That is what runs
//     when no host is installed, so everything below the host works in plain unit tests.
//   - The Host* functions below, the window layer's side, called by a host when something
//     happens on the desktop. Coordinates and sizes are device pixels.
#pragma once

#include "platform/win/Commdlg.h"
#include "platform/win/Resource.h"
#include "platform/win/Surface.h"
#include "platform/win/Types.h"

#include <string>
#include <vector>

struct FileDialogFilter {
    std::string description;
    std::string patterns; // separated by ';', as in the record
};

struct FileDialogRequest {
    HWND owner;
    // The dialog window made for the hook: controls the host shows may be added to it as child
    // windows, so that the hook can colour and frame them. 0 when there is no hook.
    HWND hookDialog;
    std::string title;
    std::vector<FileDialogFilter> filters;
    int filterIndex = 0; // 0-based
    std::string initialDirectory; // the current directory when the record names none
    bool initialDirectoryGiven = false; // the record named it
    bool save = false; // a name to write (it may be new) instead of an existing file
    std::string initialName; // in the initial directory, or a whole path
    DWORD flags = 0;
};

struct FileDialogAnswer {
    enum class Outcome { Chosen, Cancelled, Failed } outcome = Outcome::Cancelled;
    std::string path;
    int filterIndex = -1; // 0-based, the filter chosen last; -1 when the host does not say
};

class Host {
public:
    virtual ~Host();

    // ---- Windows (state read through User.h) ----
    virtual void WindowCreated(HWND window);
    virtual void WindowDestroyed(HWND window);
    virtual void WindowShown(HWND window, int showCommand);
    // Rectangle, text, enabled state or control state (scroll range and position) changed.
    virtual void WindowChanged(HWND window);
    // The backing image was drawn on; show it.
    virtual void SurfaceChanged(HWND window);
    // Memory of the host's own for the window's backing image at this size in device pixels, so
    // that the image to show is the backing image: rows of *stride pixels (stride >= width), the
    // content undefined, valid until the next call for the window or its destruction. Null (the
    // default): the window layer keeps pixels of its own.
    virtual std::uint32_t* SurfaceMemory(HWND window, int width, int height, std::size_t* stride);
    // The window's menu bar was attached, replaced or changed its states.
    virtual void MenuChanged(HWND window);
    // The screen position of a top-level window's client origin.
    virtual POINT ClientOrigin(HWND topLevel);
    // The whole window on the screen (frame, caption and menu bar included).
    virtual RECT FrameRect(HWND topLevel);
    // The client size given to a top-level window made with CW_USEDEFAULT.
    virtual POINT DefaultClientSize();

    // ---- Loops ----
    // The window layer has work queued: call HostDispatchStep soon, from the event loop.
    virtual void RequestDispatch();
    // Runs until QuitRequested().
    virtual void RunLoop();
    // Runs until DialogEnded(dialog); the dialog is shown and its owner disabled already.
    virtual void RunModal(HWND dialog);
    // EndDialog or PostQuitMessage happened: a loop may want to wake up.
    virtual void LoopStateChanged();
    // Another thread posted a message (User.h): call HostDispatchStep soon. Called on that other
    // thread, so it may touch nothing of the window layer.
    virtual void WakeUp();

    // ---- Time ----
    // A periodic timer; each elapse calls HostTimerElapsed(key). false when refused.
    virtual bool StartTimer(DWORD key, UINT milliseconds);
    virtual void StopTimer(DWORD key);

    // ---- Input ----
    virtual void CaptureChanged(HWND window);
    // Show the cursor at once (0: the class cursors of the windows), without dispatching.
    virtual void CursorChanged(HCURSOR cursor);

    // ---- Modal services ----
    virtual int MessageBox(HWND owner, const char* text, const char* title, UINT flags);
    virtual FileDialogAnswer ChooseOpenFile(const FileDialogRequest& request);
    // A file the save dialog gave was written (SavedFileWritten): where the next one may start.
    virtual void SavedFileWritten(const std::string& path);
    // 1 on OK (colour in record->rgbResult), 0 on cancel, -1 when it cannot be shown.
    virtual int ChooseColour(CHOOSECOLOR* record);

    // ---- Windows of the desktop's own ----
    // A tooltip at client point (x, y) of window, in device pixels; empty text hides it.
    virtual void ShowToolTip(HWND window, int x, int y, const std::string& text);
    // A small window beside owner that is not modal: a title, lines of tab-separated text one a
    // line, and a button that copies them all to the clipboard as text. Shown again with the new
    // lines while it is open; closed with the owner or by CloseTextList.
    virtual void ShowTextList(HWND owner, const std::string& title, const std::vector<std::string>& lines);
    virtual void CloseTextList(HWND owner);
    // The text list is open (the person may have closed it).
    virtual bool TextListOpen(HWND owner);

    // ---- Help and clipboard ----
    // file is null when no help file of that name is registered.
    virtual void ShowHelp(const char* fileName, const HelpFile* file, DWORD context);
    virtual void CloseHelp();
    // picture: the CF_BITMAP picture or null; bmpFile: CF_DIB as a BMP file, or empty. Both
    // missing: the clipboard was emptied.
    virtual void PublishClipboard(const Surface* picture, const std::vector<BYTE>& bmpFile);
};

// The host in use; nullptr restores the built-in screenless one. Not owned.
void SetHost(Host* host);
Host& GetHost();

// ---- Called by a host ----

// Delivers one unit of queued work: a posted message, else a paint, else a timer tick.
// Returns true when more work is left.
bool HostDispatchStep();
bool HostHasWork();
// Dispatches until nothing is left or limit steps were taken.
void HostDispatchAll(int limit = 100000);

// A top-level window's client area got a new size (also on restore after a minimise).
void HostResized(HWND topLevel, int width, int height);
void HostMinimized(HWND topLevel);
// The host lends memory for the window's backing image now (SurfaceMemory), or lent memory lost
// its content: the image is placed anew, black, and the whole window repainted.
void HostSurfaceMemoryChanged(HWND window);
// A mouse message for window at client point (x, y); the capture, if any, takes it instead.
void HostMouse(HWND window, UINT message, int x, int y, WPARAM keys);
// The close box.
void HostCloseRequested(HWND window);
// A menu item was chosen; ignored when the item is grayed or gone, or the window disabled.
void HostMenuCommand(HWND window, UINT id);
// A key that the window layer understands: VK_RETURN, VK_ESCAPE in dialogs; the arrows, Space and
// Enter to a control that wants them (HostDialogCode); the keys a main window takes (Messages.h)
// with the modifiers held (MK_SHIFT, MK_CONTROL). A disabled window gets none.
void HostKey(HWND window, WPARAM virtualKey, WPARAM modifiers = 0);
// The wheel turned by delta (WHEEL_DELTA a notch) over window at client point (x, y).
void HostWheel(HWND window, int delta, int x, int y);
// A control took (gained) or lost the keyboard focus: WM_SETFOCUS or WM_KILLFOCUS.
void HostFocus(HWND control, bool gained);
// The keys a control wants while it has the focus (DLGC_...), from WM_GETDLGCODE.
LRESULT HostDialogCode(HWND control);
void HostTimerElapsed(DWORD key);
// A push button was clicked: WM_COMMAND to its parent.
void HostButtonClicked(HWND button);
// A scroll bar control notification: WM_HSCROLL (or WM_VSCROLL) to its parent.
void HostScroll(HWND scrollBar, WPARAM code, int position);
// A top-level window is being activated: WM_QUERYNEWPALETTE.
void HostActivated(HWND topLevel);

// What the parent answered to WM_CTLCOLOR for a control about to be drawn.
struct ControlColours {
    bool hasBrush = false;
    COLORREF brush = 0; // the answered brush's colour
    COLORREF textBackground = 0; // the DC's background colour after the answer
    bool textBackgroundSet = false; // the answer changed it
};
ControlColours HostControlColours(HWND control, WORD kind);
