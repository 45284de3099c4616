// The client area of a top-level window as a window of its own, with a backing store of its own.
//
// Used where the platform's backing store is one retained image (the X11 and the offscreen
// platforms): when that image has the surface's 0xFFRRGGBB layout, it is the window layer's
// backing image (Host::SurfaceMemory), so the client area is held once; it is flushed when the
// window layer says it changed. With another layout (a screen of fewer colours) the window layer
// keeps its own pixels and they are painted into the store. The store changes size only when the
// window layer asks for memory of another size; if its memory moves or is lost, the window layer
// places its image anew and the window is repainted. The window layer draws at any time, not
// between the store's beginPaint and endPaint: each drawing is followed by a flush
// (Host::SurfaceChanged), which marks the store painted first, so a pixel the screen read while it
// was drawn is shown right at the next flush. Mouse input goes on to the owning surface widget as
// if it were its own, keys to the top-level window; drags are answered with the widget's rules.
#pragma once

#include "platform/win/Types.h"

#include <QBackingStore>
#include <QWindow>
#include <cstddef>
#include <cstdint>

class QtSurfaceWidget;

class QtClientWindow : public QWindow {
public:
    QtClientWindow(HWND window, QtSurfaceWidget* owner);

    // The platform's backing store is one image that stays until it is resized (X11, offscreen).
    static bool PlatformStoreIsOneImage();

    // Memory for a backing image of width x height device pixels, rows of *stride pixels; null
    // when the store cannot lend it.
    std::uint32_t* Memory(int width, int height, std::size_t* stride);
    // Shows the backing image soon.
    void Changed() { requestUpdate(); }
    QBackingStore& Store() { return store; }
    bool Lends() const { return lent != nullptr; }
    // Lends no more, from now on; the window layer must be told to place its image anew.
    void StopLending()
    {
        canLend = false;
        lent = nullptr;
    }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void Flush();

    HWND window;
    QtSurfaceWidget* owner;
    QBackingStore store;
    bool canLend;
    bool offered = false;
    std::uint32_t* lent = nullptr;
};
