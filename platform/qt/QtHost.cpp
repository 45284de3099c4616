// The Qt 6 Widgets host: set-up, and the views of the window layer's windows. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtClientWindow.h"
#include "platform/qt/QtHelpWindow.h"
#include "platform/qt/QtHostInternal.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTextRenderer.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Gdi.h"
#include "platform/win/TextRenderer.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <strings.h>

using namespace qt_host_internal;

// ---- Set-up ----

namespace qt_host_internal {

// Gives the window layer's windows their Qt widgets: each handle maps to a View, and the calls for
// creation, showing, change and destruction act on that view. A top-level window gets a QtTopLevel
// frame with a client surface, a child gets a surface or a control within its parent's surface,
// and an adopted widget is only recorded. Sizes and positions are logical pixels in Qt and device
// pixels in the window layer, so ToDevice stands between them. The constructor registers the host
// and its text renderer; the destructor withdraws them before it takes the views down.
void CentreOn(QWidget* window, const QWidget* anchor)
{
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    QRect on = anchor && anchor->isVisible() ? anchor->frameGeometry() : area;
    QSize size = window->frameGeometry().size();
    QPoint topLeft = on.center() - QPoint(size.width() / 2, size.height() / 2);
    // right() is the last column inside the area, hence the + 1. With an area from 0 to 1919 and a
    // window 800 wide, the left edge may reach 1120. For a window 2000 wide the limit would be
    // -80; the max raises it to 0, because std::clamp needs a lower bound no greater than the
    // upper one, and the left edge stays on screen.
    topLeft.setX(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    window->move(topLeft);
}

bool ClassIs(HWND window, const char* name)
{
    return strcasecmp(GetWindowClassName(window).c_str(), name) == 0;
}

} // namespace qt_host_internal

QtHost::QtHost(int& argc, char** argv)
{
    // An application that already exists is used and not owned. One made here keeps a reference to
    // argc, so the caller's argc and argv must outlive the host.
    if (!QApplication::instance())
        ownApplication = std::make_unique<QApplication>(argc, argv);
    // Qt's own dialogs remember history and places in the user's settings: send them to a
    // directory of our own that goes away with the host, so that nothing persists.
    settingsDirectory = std::make_unique<QTemporaryDir>();
    if (settingsDirectory->isValid()) {
        // setPath affects only QSettings objects made afterwards, so this comes before any dialog
        // is created.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDirectory->path());
    }
    dispatcher = MakeDispatcher(this);
    textRenderer = std::make_unique<QtTextRenderer>();
    SetTextRenderer(textRenderer.get());
    QScreen* screen = QGuiApplication::primaryScreen();
    SetDisplayFormat(1, screen ? screen->depth() : 24);
    SetDialogBaseUnits(ToDevice(8), ToDevice(16));
    // Registered last, when the renderer, display format and dialog units are in place.
    SetHost(this);
}

QtHost::~QtHost()
{
    // Withdrawn only if still the registered one, so a host set later is left in place; the text
    // renderer below follows the same rule.
    if (&GetHost() == this)
        SetHost(nullptr);
    if (GetTextRenderer() == textRenderer.get())
        SetTextRenderer(nullptr);
    timers.clear();
    // Members are destroyed after this body, so the widgets released here go while an application
    // owned by this host still exists.
    helpWindow.reset();
    // Windows that outlive the host take their images back before the memory goes.
    std::vector<HWND> lending;
    // The handles are gathered first, so that the window layer is called only when the walk over
    // the views is finished and every surface has stopped lending.
    for (auto& [handle, view] : views) {
        if (QtClientWindow* own = view.surface ? view.surface->OwnWindow() : nullptr; own && own->Lends()) {
            own->StopLending();
            lending.push_back(HWND(handle));
        }
    }
    for (HWND window : lending)
        HostSurfaceMemoryChanged(window);
    for (auto& [handle, view] : views)
        if (view.frame)
            delete view.frame;
    views.clear();
}

// ---- Views of windows ----

QtHost::View* QtHost::Find(HWND window)
{
    auto it = views.find(window.value);
    return it == views.end() ? nullptr : &it->second;
}

const QtHost::View* QtHost::Find(HWND window) const
{
    auto it = views.find(window.value);
    return it == views.end() ? nullptr : &it->second;
}

QWidget* QtHost::WidgetOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->widget.data() : nullptr;
}

QtTopLevel* QtHost::FrameOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->frame : nullptr;
}

QtSurfaceWidget* QtHost::SurfaceOf(HWND window) const
{
    const View* v = Find(window);
    return v ? v->surface : nullptr;
}

void QtHost::WindowCreated(HWND window)
{
    View view;
    bool child = (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD) != 0;
    // While adopting is set, the new window stands for a widget that already exists, so none is
    // made. The adopted mark keeps WindowShown, WindowChanged and WindowDestroyed from touching a
    // widget that belongs to someone else.
    if (adopting) {
        view.widget = adopting;
        view.adopted = true;
        views[window.value] = view;
        return;
    }
    WNDCLASS windowClass;
    GetWindowClass(window, &windowClass);
    if (!child) {
        QtTopLevel* owner = FrameOf(GetParent(window));
        bool dialog = IsDialog(window) != FALSE;
        auto* frame = new QtTopLevel(window, dialog, owner);
        frame->setWindowTitle(QString::fromUtf8(GetWindowTextString(window)));
        QPixmap icon = PixmapFor(windowClass.hIcon);
        if (!icon.isNull() && QGuiApplication::windowIcon().isNull()) // else the program's, in every size
            frame->setWindowIcon(QIcon(icon));
        if (windowClass.hCursor)
            frame->Client()->setCursor(CursorFor(windowClass.hCursor));
        frame->SyncMenu();
        RECT client {};
        GetClientRect(window, &client);
        frame->SetClientSize(client.right, client.bottom);
        if (dialog) {
            // Fixed only after SetClientSize, since it is the resulting frame size that is locked.
            frame->setFixedSize(frame->size());
            frame->Client()->beforePaint = [this, window] { ApplyControlColours(window); };
        }
        view.widget = frame;
        view.frame = frame;
        view.surface = frame->Client();
        views[window.value] = view;
        return;
    }
    QtSurfaceWidget* parent = SurfaceOf(GetParent(window));
    // A child whose parent has no surface gets no view; later calls for it find nothing and
    // return.
    if (!parent)
        return;
    // A class with a window procedure of its own, and none of these five names in any case of
    // letters, gets a plain surface to draw on. The others become controls through CreateControl.
    if (windowClass.lpfnWndProc && !ClassIs(window, "BUTTON") && !ClassIs(window, "STATIC")
        && !ClassIs(window, "SCROLLBAR") && !ClassIs(window, "EDIT") && !ClassIs(window, "LISTBOX")) {
        auto* surface = new QtSurfaceWidget(window, false, parent);
        if (windowClass.hCursor)
            surface->setCursor(CursorFor(windowClass.hCursor));
        view.widget = surface;
        view.surface = surface;
    } else {
        CreateControl(window, view, parent);
    }
    views[window.value] = view;
    // The stored entry is passed, not the local view, which is only a copy by now.
    UpdateControl(window, views[window.value]);
}

void QtHost::WindowDestroyed(HWND window)
{
    auto it = views.find(window.value);
    if (it == views.end())
        return;
    // Copied and erased before the widget is hidden, so that anything the hiding sets off no
    // longer finds a view for this handle.
    View view = it->second;
    views.erase(it);
    if (view.adopted || !view.widget)
        return;
    view.widget->hide();
    // Not deleted at once, because a window can be destroyed from inside an event handler of this
    // same widget, which must be able to return first.
    view.widget->deleteLater();
}

void QtHost::WindowShown(HWND window, int showCommand)
{
    View* v = Find(window);
    if (!v || !v->widget || v->adopted)
        return;
    if (!v->frame) {
        // A child is either visible or not: every command other than SW_HIDE shows it.
        v->widget->setVisible(showCommand != SW_HIDE);
        return;
    }
    QtTopLevel* frame = v->frame;
    switch (showCommand) {
    case SW_HIDE:
        frame->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        frame->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        frame->showMaximized();
        break;
    default:
        // Set before the frame is shown, because Qt applies a change of modality only at the next
        // showing.
        if (IsDialog(window))
            frame->setWindowModality(Qt::ApplicationModal);
        // Centred at the first such showing only, so a dialog that was moved, hidden and shown
        // again stays where it was put.
        if (IsDialog(window) && !v->placed) {
            v->placed = true;
            CentreOn(frame, PlacementAnchor(GetParent(window)));
        }
        if (frame->isMinimized())
            frame->showNormal();
        else
            frame->show();
        break;
    }
}

void QtHost::WindowChanged(HWND window)
{
    View* v = Find(window);
    if (!v || v->adopted)
        return;
    if (!v->frame) {
        UpdateControl(window, *v);
        return;
    }
    v->frame->setWindowTitle(QString::fromUtf8(GetWindowTextString(window)));
    RECT client {};
    GetClientRect(window, &client);
    QtSurfaceWidget* surface = v->frame->Client();
    if (!IsIconic(window)
        && (surface->DeviceRect().width() != client.right
            || surface->DeviceRect().height() != client.bottom)) {
        bool fixed = IsDialog(window) != FALSE;
        // A fixed size would refuse the new one, so the limits are lifted first and set again
        // around the size reached.
        if (fixed) {
            v->frame->setMinimumSize(0, 0);
            v->frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        v->frame->SetClientSize(client.right, client.bottom);
        if (fixed)
            v->frame->setFixedSize(v->frame->size());
        // At a fractional ratio not every device size can be had: the window gets the one shown.
        QRect shown = surface->DeviceRect();
        // At a ratio of 1.5, for example, 100 device pixels would need 66.67 logical ones, and a
        // widget's size is a whole number.
        if (shown.width() != client.right || shown.height() != client.bottom)
            HostResized(window, shown.width(), shown.height());
    }
    // A disabled window loses its input, but its frame stays enabled: Qt disables every child of a
    // disabled widget, and the dialogs a window owns are its Qt children, so disabling the owner's frame
    // for a modal run would gray the very dialog the user must answer.
    bool enabled = IsWindowEnabled(window) != FALSE;
    v->frame->Client()->setEnabled(enabled);
    v->frame->MenuBar()->setEnabled(enabled);
}

void QtHost::SurfaceChanged(HWND window)
{
    if (window == painting)
        return;
    View* v = Find(window);
    if (v && v->surface)
        v->surface->SurfaceChanged();
}

std::uint32_t* QtHost::SurfaceMemory(HWND window, int width, int height, std::size_t* stride)
{
    const View* v = Find(window);
    QtClientWindow* own = v && v->surface ? v->surface->OwnWindow() : nullptr;
    // Null, with stride left unwritten, when the window has no view, no surface or no window of
    // its own.
    return own ? own->Memory(width, height, stride) : nullptr;
}

void QtHost::MenuChanged(HWND window)
{
    if (QtTopLevel* frame = FrameOf(window))
        frame->SyncMenu();
}

POINT QtHost::ClientOrigin(HWND topLevel)
{
    QtTopLevel* frame = FrameOf(topLevel);
    if (!frame)
        return Host::ClientOrigin(topLevel);
    QPoint p = frame->Client()->mapToGlobal(QPoint(0, 0));
    return POINT { ToDevice(p.x()), ToDevice(p.y()) };
}

RECT QtHost::FrameRect(HWND topLevel)
{
    QtTopLevel* frame = FrameOf(topLevel);
    if (!frame)
        return Host::FrameRect(topLevel);
    QRect r = frame->frameGeometry();
    // QRect's right() is left + width - 1, while a RECT's right edge lies just outside. A frame at
    // 100 that is 640 wide must end at 740, not 739, so the edges are added up here.
    return RECT { ToDevice(r.left()), ToDevice(r.top()), ToDevice(r.left() + r.width()),
        ToDevice(r.top() + r.height()) };
}

QWidget* QtHost::PlacementAnchor(HWND owner) const
{
    // A visible owner comes first, then a visible frame that is not a dialog. With null, CentreOn
    // uses the middle of the primary screen.
    if (QtTopLevel* frame = FrameOf(owner); frame && frame->isVisible())
        return frame;
    for (const auto& [handle, view] : views)
        if (view.frame && view.frame->isVisible() && !IsDialog(view.frame->Window()))
            return view.frame;
    return nullptr;
}

int QtHost::ScreenDepth() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the answer is 24, the same depth the constructor falls back to.
    return screen ? screen->depth() : 24;
}

POINT QtHost::DefaultClientSize() { return POINT { ToDevice(640), ToDevice(480) }; }
