// The widget that shows a window's backing image and turns the mouse into messages.
//
// The image is the window layer's surface in device pixels, drawn one surface pixel to one
// screen pixel at any device pixel ratio. Mouse positions go to the window layer in device
// pixels. For a top-level window it is the client area: its size changes become WM_SIZE. Local
// files dropped on it go to the window that accepts files (DragAcceptFiles), if any. A control
// with WS_TABSTOP takes the keyboard focus (WM_SETFOCUS, WM_KILLFOCUS) and gets the arrows,
// Space and Enter as WM_KEYDOWN when it wants them (WM_GETDLGCODE); other keys go on to the
// dialog.
#pragma once

#include "platform/win/Types.h"

#include <QWidget>
#include <functional>

class QMimeData;
class QtClientWindow;

class QtSurfaceWidget : public QWidget {
public:
    // ownWindow: the image is shown in a window of its own (QtClientWindow) laid on the widget,
    // for a client area without child windows.
    QtSurfaceWidget(HWND window, bool clientOfTopLevel, QWidget* parent, bool ownWindow = false);

    HWND Window() const { return window; }
    // The device pixels the widget covers, in its top-level window's device pixels: the client
    // size the window layer is told, which may be one less than ToDevice(width()).
    QRect DeviceRect() const;
    // The window of its own the image is shown in, or null.
    QtClientWindow* OwnWindow() const { return ownWindow; }
    // The window layer drew on the image.
    void SurfaceChanged();
    // Called before the image is drawn, for the dialog's control colours.
    std::function<void()> beforePaint;
    // A drag over the widget or its window of its own: true when its data would be taken.
    bool WantsDrop(const QMimeData* dragged) const;
    // The data dropped: true when the window layer took it.
    bool Drop(const QMimeData* dropped);
    // The wheel turned over the widget or its window of its own (at a point in logical pixels).
    void Wheel(QPoint angleDelta, QPointF position);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Mouse(UINT message, QMouseEvent* event);
    QRect ContainerRect() const;

    HWND window;
    bool clientOfTopLevel;
    QtClientWindow* ownWindow = nullptr;
    QWidget* container = nullptr;
};

// Device pixels from logical ones, and back, at the application's device pixel ratio.
int ToDevice(qreal logical);
int ToLogical(int device);
qreal DevicePixelRatio();
