// A top-level window on the desktop: the menu bar above, the client surface below.
//
// The menu bar is our own widget, rebuilt from the window layer's menu model whenever it changes;
// the client area keeps exactly the client size the window layer records. The close box asks the
// window layer (WM_CLOSE) instead of closing. Minimise and restore become WM_SIZE, activation
// WM_QUERYNEWPALETTE. In a dialog,
// Enter and Esc go to the window layer.
#pragma once

#include "platform/qt/QtSurfaceWidget.h"
#include "platform/win/Types.h"

#include <QWidget>

class QMenuBar;

class QtTopLevel : public QWidget {
public:
    QtTopLevel(HWND window, bool dialog, QWidget* owner);

    HWND Window() const { return window; }
    QtSurfaceWidget* Client() const { return client; }
    QMenuBar* MenuBar() const { return menuBar; }
    // Rebuilds the menu bar from the window's menu (none: no bar).
    void RebuildMenu();
    // Resizes the frame so that the client area gets this size in device pixels.
    void SetClientSize(int width, int height);
    int MenuBarHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Arrange();

    HWND window;
    bool dialog;
    bool wasMinimised = false;
    QMenuBar* menuBar = nullptr;
    QMenuBar* helpBar = nullptr;
    QtSurfaceWidget* client = nullptr;
};
