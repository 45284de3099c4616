// The window object: one C++ object per window, answering its messages through its response
// table.
//
// A TWindow is built first and gets its window later: Create registers the class (GetClassName,
// filled by GetWindowClass, on first use), loads the menu named by AssignMenu, and creates the
// window; SetupWindow runs as soon as HWindow exists (from WM_CREATE), before the window is shown.
// A control made by a dialog template is bound to its object from its window's first message,
// by its id among its parent's child objects.
//
// Messages: the response table first (commands by id, other messages by number); what it does not
// map gets default processing (DefWndProc). Built-in responses: WM_PAINT calls Paint between
// BeginPaint and EndPaint; WM_CLOSE calls CloseWindow, which destroys the window when CanClose
// agrees; WM_HSCROLL/WM_VSCROLL hand the notification to the scroll-bar child object named in the
// message (DispatchScroll); WM_DESTROY of the application's main window ends the message loop.
//
// Child objects register with their parent when built and unregister when destroyed; a parent
// deletes, when it is destroyed itself, the child objects still registered (those made with new).
#pragma once

#include "platform/owl/TMessage.h"
#include "platform/owl/TResponseTable.h"
#include "platform/win/Resource.h"
#include "platform/win/User.h"

#include <string>
#include <vector>

struct TWindowAttr {
    DWORD Style = WS_OVERLAPPEDWINDOW;
    int X = CW_USEDEFAULT;
    int Y = CW_USEDEFAULT;
    int W = CW_USEDEFAULT;
    int H = CW_USEDEFAULT;
    int Id = 0;
};

class TWindow {
public:
    TWindow(TWindow* parent, const char* title);
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Registers the class when needed and creates the window; false when it could not be made.
    virtual bool Create();
    // Registers the window class when it is not registered yet.
    bool Register();

    virtual void SetupWindow();
    virtual void GetWindowClass(WNDCLASS& windowClass);
    virtual const char* GetClassName();
    // Paints the client area; dc is the paint DC.
    virtual void Paint(HDC dc, PAINTSTRUCT& paint);
    virtual bool CanClose();
    virtual void CloseWindow();
    // Before Create: the menu to load for the window. After: loads and attaches it at once.
    void AssignMenu(ResourceId menuName);

    // Default processing for a message no response took: sets Result.
    virtual void DefWndProc(TMessage& message);
    virtual const TResponseTable& GetResponseTable() const;
    // Finds the response for message in the table and calls it; false when there is none.
    bool CallResponse(UINT message, TMessage& record);
    bool CallCommand(UINT id, TMessage& record);
    // Answers a message: response table, built-in responses, default processing.
    void Dispatch(TMessage& message);

    // Built-in responses, callable from a derived response.
    void WMPaint(TMessage& message);
    void WMClose(TMessage& message);
    void WMHScroll(TMessage& message);
    void DispatchScroll(TMessage& message);
    // A scroll notification for this object (scroll bars); false when it takes none.
    virtual bool HandleScroll(WPARAM code, int thumbPosition);

    TWindow* GetParentObject() const { return Parent; }
    TWindow* ChildWithId(int id) const;
    TWindow* ChildWithWindow(HWND window) const;
    const std::vector<TWindow*>& Children() const { return children; }
    const std::string& GetTitle() const { return Title; }

    HWND HWindow;
    TWindowAttr Attr;

protected:
    TWindow* Parent;
    std::string Title;

private:
    friend LRESULT LibraryWindowProc(HWND, UINT, WPARAM, LPARAM);
    void AddChild(TWindow* child);
    void RemoveChild(TWindow* child);

    std::vector<TWindow*> children;
    bool hasMenuName = false;
    std::string menuName;
    WORD menuNumber = 0;
    bool menuByNumber = false;
};

// The window procedure of every class the library registers.
LRESULT LibraryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The object of a window, or null.
TWindow* WindowObject(HWND window);
