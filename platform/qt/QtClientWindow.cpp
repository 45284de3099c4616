// The client area as a window of its own. See QtClientWindow.h for the contract.
#include "platform/qt/QtClientWindow.h"

#include "platform/qt/QtSurfaceWidget.h"
#include "platform/win/Host.h"
#include "platform/win/User.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

bool QtClientWindow::PlatformStoreIsOneImage()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

namespace {

QImage* StoreImage(QBackingStore& store)
{
    QPaintDevice* device = store.paintDevice();
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// 0xFFRRGGBB in 32 bits. With its top byte always 0xFF, a surface pixel is also a premultiplied
// opaque one, the format an X11 store of an opaque window takes to blend faster.
bool SurfaceLayout(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

std::uint32_t* ImageMemory(const QImage& image)
{
    // constBits: never a detached copy.
    return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(image.constBits()));
}

} // namespace

QtClientWindow::QtClientWindow(HWND handle, QtSurfaceWidget* surfaceWidget)
    : window(handle)
    , owner(surfaceWidget)
    , store(this)
    , canLend(PlatformStoreIsOneImage())
{
    setSurfaceType(QSurface::RasterSurface);
    // The keyboard stays with the top-level window (menu keys, shortcuts).
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

std::uint32_t* QtClientWindow::Memory(int width, int height, std::size_t* stride)
{
    lent = nullptr;
    if (!canLend || width <= 0 || height <= 0 || !parent())
        return nullptr;
    // The store is sized in logical pixels: enough of them for every device pixel.
    const qreal ratio = devicePixelRatio();
    const QSize logical(
        static_cast<int>(std::ceil(width / ratio)), static_cast<int>(std::ceil(height / ratio)));
    store.resize(logical);
    const QRect all(QPoint(0, 0), logical);
    store.beginPaint(all);
    const QImage* image = StoreImage(store);
    if (image && SurfaceLayout(image->format()) && image->width() >= width && image->height() >= height
        && image->bytesPerLine() % 4 == 0) {
        lent = ImageMemory(*image);
        *stride = static_cast<std::size_t>(image->bytesPerLine() / 4);
    } else {
        canLend = false;
    }
    store.endPaint();
    return lent;
}

void QtClientWindow::Flush()
{
    if (!isExposed())
        return;
    // One more logical pixel each way, so that rounding to device pixels leaves none out; what
    // lies outside the window or the store is clipped.
    const QRect all(QPoint(0, 0), size() + QSize(1, 1));
    if (lent) {
        store.beginPaint(all);
        const QImage* image = StoreImage(store);
        const bool moved = !image || ImageMemory(*image) != lent;
        store.endPaint();
        if (moved) {
            // The store made its image anew (a new device pixel ratio): the window layer's image
            // went with it.
            lent = nullptr;
            HostSurfaceMemoryChanged(window);
            return;
        }
    } else {
        if (store.size() != size())
            store.resize(size());
        store.beginPaint(all);
        if (QPaintDevice* device = store.paintDevice()) {
            QPainter painter(device);
            // In device pixels, one surface pixel to one screen pixel.
            painter.setWorldTransform(painter.deviceTransform().inverted());
            painter.fillRect(QRect(0, 0, device->width(), device->height()), Qt::black);
            if (const Surface* surface = GetWindowSurface(window);
                surface && surface->width > 0 && surface->height > 0) {
                // Attention: the surface's 0xFFRRGGBB pixels are exactly QImage::Format_RGB32.
                QImage image(reinterpret_cast<const uchar*>(surface->Row(0)), surface->width, surface->height,
                    static_cast<qsizetype>(surface->Stride() * 4), QImage::Format_RGB32);
                painter.drawImage(QPoint(0, 0), image);
            }
        }
        store.endPaint();
    }
    store.flush(all);
}

void QtClientWindow::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    if (canLend && !offered) {
        // The first time the window is on the screen: the window layer's image moves here.
        offered = true;
        HostSurfaceMemoryChanged(window);
    }
    Flush();
}

bool QtClientWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        Flush();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The window lies on the widget at its origin, so the positions are the widget's.
        auto* mouse = static_cast<QMouseEvent*>(event);
        QMouseEvent copy(mouse->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
            mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(owner, &copy);
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        owner->Wheel(wheel->angleDelta(), wheel->position());
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys reach this window when the keyboard follows the pointer (no window has the focus):
        // they are the top-level window's, for its menu bar and shortcuts.
        if (QWindow* topLevel = owner->QWidget::window()->windowHandle())
            QCoreApplication::sendEvent(topLevel, event);
        return true;
    // Drags are answered here with the widget's rules, never sent on to it: Qt hands a drag sent
    // to the widget to the child under the point, the container of this window, which sends it
    // back here, round and round until the stack runs out.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (owner->WantsDrop(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (owner->Drop(drop->mimeData()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return QWindow::event(event);
    }
}
