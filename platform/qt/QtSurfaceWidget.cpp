// The widget that shows a backing image. See QtSurfaceWidget.h for the contract.
#include "platform/qt/QtSurfaceWidget.h"

#include "platform/qt/QtClientWindow.h"
#include "platform/win/Host.h"
#include "platform/win/Shell.h"
#include "platform/win/User.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

qreal DevicePixelRatio()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application ? application->devicePixelRatio() : 1.0;
}

int ToDevice(qreal logical) { return static_cast<int>(std::lround(logical * DevicePixelRatio())); }

int ToLogical(int device) { return static_cast<int>(std::lround(device / DevicePixelRatio())); }

QRect QtSurfaceWidget::DeviceRect() const
{
    // Qt clips a widget to its logical rectangle scaled and rounded at each edge, so neighbours
    // share no pixel and leave none out; ToDevice(height()) can be one more than the rows that
    // are really there when the widget does not start on a whole device pixel.
    QPoint origin = mapTo(QWidget::window(), QPoint(0, 0));
    int left = ToDevice(origin.x());
    int top = ToDevice(origin.y());
    return QRect(
        QPoint(left, top), QPoint(ToDevice(origin.x() + width()) - 1, ToDevice(origin.y() + height()) - 1));
}

QtSurfaceWidget::QtSurfaceWidget(HWND handle, bool topLevelClient, QWidget* parent, bool windowOfItsOwn)
    : QWidget(parent)
    , window(handle)
    , clientOfTopLevel(topLevelClient)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    if (windowOfItsOwn) {
        ownWindow = new QtClientWindow(handle, this);
        container = QWidget::createWindowContainer(ownWindow, this);
        container->setFocusPolicy(Qt::NoFocus);
        container->setGeometry(ContainerRect());
    }
    if (!clientOfTopLevel && (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_TABSTOP))
        setFocusPolicy(Qt::StrongFocus);
}

namespace {

// The local files among the dragged URLs, as the file system's bytes.
std::vector<std::string> DroppedFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

} // namespace

bool QtSurfaceWidget::WantsDrop(const QMimeData* dragged) const
{
    return HostDropTarget(window) && !DroppedFiles(dragged).empty();
}

bool QtSurfaceWidget::Drop(const QMimeData* dropped)
{
    return HostFilesDropped(window, DroppedFiles(dropped));
}

void QtSurfaceWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (WantsDrop(event->mimeData()))
        event->acceptProposedAction();
}

void QtSurfaceWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (WantsDrop(event->mimeData()))
        event->acceptProposedAction();
}

void QtSurfaceWidget::dropEvent(QDropEvent* event)
{
    if (Drop(event->mimeData()))
        event->acceptProposedAction();
}

QRect QtSurfaceWidget::ContainerRect() const
{
    // A logical pixel taller: below a menu bar the widget's rows at a fractional ratio can be one
    // more than its height scaled and rounded, which is how a window's size is taken to device
    // pixels; what lies below the top-level window is not shown.
    return QRect(0, 0, width(), height() + 1);
}

void QtSurfaceWidget::SurfaceChanged()
{
    if (ownWindow)
        ownWindow->Changed();
    else
        update();
}

bool QtSurfaceWidget::event(QEvent* event)
{
    // The window of its own shows the widget's cursor.
    if (event->type() == QEvent::CursorChange && ownWindow)
        ownWindow->setCursor(cursor());
    return QWidget::event(event);
}

void QtSurfaceWidget::paintEvent(QPaintEvent*)
{
    if (ownWindow)
        return; // the image is in the window's own store
    if (beforePaint)
        beforePaint();
    const Surface* surface = GetWindowSurface(window);
    QPainter painter(this);
    if (!surface || surface->width == 0 || surface->height == 0) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Attention: the surface's 0xFFRRGGBB pixels are exactly QImage::Format_RGB32.
    QImage image(reinterpret_cast<const uchar*>(surface->Row(0)), surface->width, surface->height,
        static_cast<qsizetype>(surface->Stride() * 4), QImage::Format_RGB32);
    // Drawn in the window's device pixels, at the first whole pixel of the widget: one surface
    // pixel to one screen pixel at any ratio, 1.5 and 1.25 included, without resampling.
    // The painter's device is the window's backing store, or a pixmap of this widget alone.
    QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    QPoint corner(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y())));
    painter.setWorldTransform(
        QTransform::fromTranslate(corner.x(), corner.y()) * painter.deviceTransform().inverted());
    painter.drawImage(QPoint(0, 0), image);
}

void QtSurfaceWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (container)
        container->setGeometry(ContainerRect());
    if (clientOfTopLevel && !isMinimized())
        HostResized(window, DeviceRect().width(), DeviceRect().height());
}

void QtSurfaceWidget::Mouse(UINT message, QMouseEvent* event)
{
    WPARAM keys = 0;
    Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    QPointF p = event->position() + QPointF(mapTo(QWidget::window(), QPoint(0, 0)));
    QPoint corner = DeviceRect().topLeft();
    HostMouse(window, message, static_cast<int>(std::floor(p.x() * DevicePixelRatio())) - corner.x(),
        static_cast<int>(std::floor(p.y() * DevicePixelRatio())) - corner.y(), keys);
}

void QtSurfaceWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Mouse(WM_LBUTTONDOWN, event);
    else if (event->button() == Qt::RightButton)
        Mouse(WM_RBUTTONDOWN, event);
}

void QtSurfaceWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Mouse(WM_LBUTTONUP, event);
    else if (event->button() == Qt::RightButton)
        Mouse(WM_RBUTTONUP, event);
}

void QtSurfaceWidget::mouseMoveEvent(QMouseEvent* event) { Mouse(WM_MOUSEMOVE, event); }

void QtSurfaceWidget::Wheel(QPoint angleDelta, QPointF position)
{
    // Qt's eighths of a degree: 120 a notch, as the window layer counts.
    if (angleDelta.y() == 0)
        return;
    QPointF p = position + QPointF(mapTo(QWidget::window(), QPoint(0, 0)));
    QPoint corner = DeviceRect().topLeft();
    HostWheel(window, angleDelta.y(), static_cast<int>(std::floor(p.x() * DevicePixelRatio())) - corner.x(),
        static_cast<int>(std::floor(p.y() * DevicePixelRatio())) - corner.y());
}

void QtSurfaceWidget::wheelEvent(QWheelEvent* event)
{
    Wheel(event->angleDelta(), event->position());
    event->accept();
}

void QtSurfaceWidget::keyPressEvent(QKeyEvent* event)
{
    struct Key {
        int qt;
        WPARAM virtualKey;
        LRESULT wanted;
    };
    static constexpr Key keys[] = {
        { Qt::Key_Left, VK_LEFT, DLGC_WANTARROWS },
        { Qt::Key_Right, VK_RIGHT, DLGC_WANTARROWS },
        { Qt::Key_Up, VK_UP, DLGC_WANTARROWS },
        { Qt::Key_Down, VK_DOWN, DLGC_WANTARROWS },
        { Qt::Key_Space, VK_SPACE, DLGC_WANTCHARS },
        { Qt::Key_Return, VK_RETURN, DLGC_WANTALLKEYS },
        { Qt::Key_Enter, VK_RETURN, DLGC_WANTALLKEYS },
    };
    if (!clientOfTopLevel && event->modifiers() == Qt::NoModifier) {
        for (const Key& k : keys) {
            if (k.qt == event->key() && (HostDialogCode(window) & k.wanted) != 0) {
                HostKey(window, k.virtualKey);
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void QtSurfaceWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!clientOfTopLevel)
        HostFocus(window, true);
}

void QtSurfaceWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!clientOfTopLevel)
        HostFocus(window, false);
}
