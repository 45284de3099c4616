// The window object. See TWindow.h for the contract.
#include "platform/owl/TWindow.h"

#include "platform/owl/TApplication.h"
#include "platform/win/Gdi.h"
#include "platform/win/UserDialog.h"
#include "platform/win/UserMenu.h"

#include <algorithm>

namespace {

HINSTANCE Instance()
{
    // Without an application object the null instance is used for registering classes, loading
    // menus and creating windows.
    TApplication* application = GetApplicationObject();
    return application ? application->hInstance : HINSTANCE();
}

// The pointer kept with a window must be converted from TWindow*, because WindowObject casts the
// void* straight back to TWindow*. Storing a derived pointer directly could give another address.
void* AsObject(TWindow* window) { return static_cast<void*>(window); }

// A control made by a template has no object until its first message: find it among the
// parent's children by id.
TWindow* BindFromParent(HWND window)
{
    TWindow* parent = WindowObject(GetParent(window));
    if (!parent)
        return nullptr;
    TWindow* child = parent->ChildWithId(GetDlgCtrlID(window));
    // A child object that already has a live window is not taken over. If two controls share an
    // id, ChildWithId offers just the first object, so the second control stays without one.
    if (!child || (child->HWindow && IsWindow(child->HWindow)))
        return nullptr;
    SetWindowObject(window, AsObject(child));
    return child;
}

} // namespace

TWindow* WindowObject(HWND window) { return static_cast<TWindow*>(GetWindowObject(window)); }

LRESULT LibraryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TWindow* object = WindowObject(window);
    if (!object)
        object = BindFromParent(window);
    // Windows without an object still need default processing, and dialogs have their own.
    if (!object)
        return IsDialog(window) ? DefDlgProc(window, message, wParam, lParam)
                                : DefWindowProc(window, message, wParam, lParam);
    // Set before anything is dispatched, so SetupWindow and the responses can use HWindow while
    // CreateWindow is still running inside Create.
    object->HWindow = window;
    if (message == WM_CREATE || message == WM_INITDIALOG)
        object->SetupWindow();
    // SetupWindow may have destroyed the window. For WM_CREATE, -1 makes the creation fail;
    // nothing may be dispatched to a window that is gone.
    if (!IsWindow(window))
        return message == WM_CREATE ? -1 : 0;
    TMessage record { window, message, wParam, lParam };
    object->Dispatch(record);
    // A response may have deleted the object. Its destructor clears the window's link, so this
    // comparison must come before object is touched again.
    if (message == WM_DESTROY && WindowObject(window) == object)
        object->HWindow = HWND();
    return record.Result;
}

TWindow::TWindow(TWindow* parent, const char* title)
    : Parent(parent)
    , Title(title ? title : "")
{
    // Replaces the overlapped default style. Create reads Attr, so a window with a parent that is
    // not to be a child needs its style changed before then.
    if (parent) {
        Attr.Style = WS_CHILD | WS_VISIBLE;
        parent->AddChild(this);
    }
}

TWindow::~TWindow()
{
    // Children built with new are still registered: they go with their parent.
    while (!children.empty())
        delete children.back();
    if (HWindow && WindowObject(HWindow) == this) {
        // Unlink first: DestroyWindow sends messages, and they must not find an object that is
        // half destroyed.
        SetWindowObject(HWindow, nullptr);
        DestroyWindow(HWindow);
    }
    if (Parent)
        Parent->RemoveChild(this);
}

void TWindow::AddChild(TWindow* child) { children.push_back(child); }

void TWindow::RemoveChild(TWindow* child)
{
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

TWindow* TWindow::ChildWithId(int id) const
{
    // The first match in order of construction wins. Attr.Id starts at 0, so children never given
    // an id all match 0.
    for (TWindow* c : children)
        if (c->Attr.Id == id)
            return c;
    return nullptr;
}

TWindow* TWindow::ChildWithWindow(HWND window) const
{
    for (TWindow* c : children)
        if (c->HWindow == window)
            return c;
    return nullptr;
}

bool TWindow::Register()
{
    const char* name = GetClassName();
    WNDCLASS windowClass;
    // A class name is filled in once. A derived class that overrides GetWindowClass also needs its
    // own GetClassName, or it gets the settings registered first under the shared name.
    if (GetClassInfo(Instance(), name, &windowClass))
        return true;
    windowClass = WNDCLASS {};
    GetWindowClass(windowClass);
    windowClass.lpszClassName = name;
    return RegisterClass(&windowClass) != FALSE;
}

bool TWindow::Create()
{
    if (HWindow)
        return true;
    if (!Register())
        return false;
    HMENU menu;
    if (hasMenuName)
        menu = LoadMenu(Instance(), menuByNumber ? ResourceId(menuNumber) : ResourceId(menuName.c_str()));
    HWND parent = Parent ? Parent->HWindow : HWND();
    // For a child window this argument of CreateWindow carries the control id, in 16 bits.
    HMENU menuOrId = (Attr.Style & WS_CHILD) ? HMENU(static_cast<std::uint32_t>(Attr.Id & 0xFFFF)) : menu;
    HWND window = CreateWindow(GetClassName(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H,
        parent, menuOrId, Instance(), AsObject(this));
    // A menu that never got attached (or whose window is gone again) is still ours to free.
    if (menu && !GetMenuWindow(menu))
        DestroyMenu(menu);
    if (!window) {
        // LibraryWindowProc may have set HWindow from an early message even though the creation
        // failed afterwards.
        HWindow = HWND();
        return false;
    }
    HWindow = window;
    return true;
}

void TWindow::SetupWindow() { }

void TWindow::GetWindowClass(WNDCLASS& windowClass)
{
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = LibraryWindowProc;
    windowClass.hInstance = Instance();
    windowClass.hIcon = LoadIcon(HINSTANCE(), IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
}

const char* TWindow::GetClassName() { return "TWindow"; }

void TWindow::Paint(HDC, PAINTSTRUCT&) { }

bool TWindow::CanClose()
{
    // Asks down the whole tree of child objects and stops at the first refusal.
    for (TWindow* c : children)
        if (!c->CanClose())
            return false;
    return true;
}

void TWindow::CloseWindow()
{
    if (HWindow && CanClose())
        DestroyWindow(HWindow);
}

void TWindow::AssignMenu(ResourceId name)
{
    hasMenuName = true;
    // The name is copied, since Create may load the menu long after the caller's string is gone.
    menuByNumber = name.IsNumber();
    menuNumber = name.number;
    menuName = name.name ? name.name : "";
    if (!HWindow)
        return;
    HMENU old = GetMenu(HWindow);
    HMENU menu = LoadMenu(Instance(), name);
    // The old menu is freed only once the new one is attached; if loading fails, the window keeps
    // the old one.
    if (menu && SetMenu(HWindow, menu) && old)
        DestroyMenu(old);
}

void TWindow::DefWndProc(TMessage& message)
{
    // A derived response to WM_DESTROY must pass the message on to here, or closing the main
    // window does not end the message loop.
    if (message.Message == WM_DESTROY) {
        TApplication* application = GetApplicationObject();
        if (application && application->MainWindow == this)
            PostQuitMessage(0);
    }
    message.Result = DefWindowProc(message.Receiver, message.Message, message.WParam, message.LParam);
}

const TResponseTable& TWindow::GetResponseTable() const
{
    static const TResponseTable table(nullptr,
        {
            OnMessage<&TWindow::WMPaint>(WM_PAINT),
            OnMessage<&TWindow::WMClose>(WM_CLOSE),
            OnMessage<&TWindow::WMHScroll>(WM_HSCROLL),
            OnMessage<&TWindow::WMHScroll>(WM_VSCROLL),
        });
    return table;
}

bool TWindow::CallResponse(UINT message, TMessage& record)
{
    // GetResponseTable is virtual, so this searches the table of the most derived class that
    // overrides it.
    const TResponseEntry* entry = GetResponseTable().FindMessage(message);
    if (!entry)
        return false;
    entry->call(*this, record);
    return true;
}

bool TWindow::CallCommand(UINT id, TMessage& record)
{
    const TResponseEntry* entry = GetResponseTable().FindCommand(id);
    if (!entry)
        return false;
    entry->call(*this, record);
    return true;
}

void TWindow::Dispatch(TMessage& message)
{
    // A command id with no entry falls through to the entries for WM_COMMAND itself, then to
    // default processing.
    if (message.Message == WM_COMMAND && CallCommand(message.WParam, message))
        return;
    if (CallResponse(message.Message, message))
        return;
    DefWndProc(message);
}

void TWindow::WMPaint(TMessage& message)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it the system would keep sending
    // WM_PAINT.
    HDC dc = BeginPaint(message.Receiver, &paint);
    Paint(dc, paint);
    EndPaint(message.Receiver, &paint);
    message.Result = 0;
}

void TWindow::WMClose(TMessage&) { CloseWindow(); }

void TWindow::WMHScroll(TMessage& message) { DispatchScroll(message); }

void TWindow::DispatchScroll(TMessage& message)
{
    TWindow* bar = ChildWithWindow(HWND(message.Hi()));
    // The position travels as 16 unsigned bits: -5 arrives as 65531, and the cast makes it -5
    // again.
    if (!bar || !bar->HandleScroll(message.WParam, static_cast<std::int16_t>(message.Lo())))
        DefWndProc(message);
}

bool TWindow::HandleScroll(WPARAM, int) { return false; }
