// A top-level window on the desktop: the menu bar above, the client surface below.
//
// The menu bar is our own widget, built from the window layer's menu model when a menu is set and
// brought up to date in place when the same menu's items change; items from the first one marked
// for the right end on (Help) stand at the bar's right end. Alt alone and F10 select the bar.
// The client area keeps exactly the client size the window layer records. The close box asks the
// window layer (WM_CLOSE) instead of closing. Minimise and restore become WM_SIZE, activation
// WM_QUERYNEWPALETTE. In a dialog, Enter and Esc go to the window layer; a main window gets the
// arrows, Page Up and Down, Home, End, Esc, Enter, '+', '-', F1 and Ctrl with a letter.
#pragma once

#include "platform/qt/QtSurfaceWidget.h"
#include "platform/win/Types.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QAction;
class QMenuBar;

class QtTopLevel : public QWidget {
public:
    QtTopLevel(HWND window, bool dialog, QWidget* owner);

    HWND Window() const { return window; }
    QtSurfaceWidget* Client() const { return client; }
    QMenuBar* MenuBar() const { return menuBar; }
    // Shows the window's menu (none: no bar): another menu, or another shape of the same one, is
    // built anew; otherwise the existing actions take the items' texts and states.
    void SyncMenu();
    // How often the bar was built anew (tests).
    int MenuRebuilds() const { return rebuilds; }
    // Resizes the frame so that the client area gets this size in device pixels.
    void SetClientSize(int width, int height);
    int MenuBarHeight() const;
    int MenuBarHeight(int forWidth) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct MenuEntry {
        QAction* action; // a popup's title action for a popup
        HMENU owner;
        int position;
    };
    void Arrange();
    bool MainWindowKey(QKeyEvent* event);
    void RebuildMenu();
    void AddItems(QWidget* target, HMENU menu, bool bar);
    void ShowItemState(const MenuEntry& entry);

    HWND window;
    bool dialog;
    bool wasMinimised = false;
    QMenuBar* menuBar = nullptr;
    HMENU builtFrom;
    std::vector<std::uint32_t> builtShape;
    std::vector<MenuEntry> entries;
    int rebuilds = 0;
    QtSurfaceWidget* client = nullptr;
};
