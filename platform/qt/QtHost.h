// The Qt 6 Widgets host: shows the window layer's windows on the desktop.
//
// [x] top-level windows with our menu bar and a client surface in device pixels
// [x] dialogs from templates: Qt's push buttons, statics, scroll bars, edit fields and lists,
//     and the program's own control classes as surfaces; WM_CTLCOLOR asked before each paint
// [x] mouse, size, minimise/restore, close box, Enter/Esc in dialogs, menu commands; the menu bar
//     by keys (Alt, F10, arrows); the focus and Tab order of dialog controls, arrows, Space and
//     Enter to the controls that want them
// [x] dialogs and message boxes centred on their window, with or without a window manager
// [x] the dispatch of the window layer's queue from Qt's event loop (low priority), modal loops
// [x] timers (QTimer), cursors (shown at once as Qt's override cursor), window and class icons
// [x] tooltips, a list window of text lines that copies them (not modal)
// [x] message boxes (always plain text), the non-native file dialogs (open and save), the help
//     window, glyphs, the desktop clipboard (image/png, then image/bmp)
// [x] files dropped on a window that accepts them; text to and from Qt as UTF-8
// [x] menu items' shortcuts named after the tab with a modifier ("\tCtrl+S"); the wheel, and the
//     keys a main window takes (QtTopLevel.h) as WM_MOUSEWHEEL and WM_KEYDOWN
// [ ] other accelerators, several screens of different ratios
//
// Device pixels: the client size, mouse positions, surfaces and dialog units are Qt's logical
// values times the application's device pixel ratio (a client that does not start on a whole
// device pixel covers the pixels QtSurfaceWidget::DeviceRect names). Qt keeps nothing: its
// settings (file dialog history and the like) go to a temporary directory that is removed with
// the host. What the host itself keeps (the last folders of the file dialogs, the help window's
// size) is in its own state file beside the settings file (QtState.h).
#pragma once

#include "platform/win/Host.h"

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class QApplication;
class QEventLoop;
class QObject;
class QTemporaryDir;
class QTimer;
class QWidget;
class QtHelpWindow;
class QtSurfaceWidget;
class QtTextRenderer;
class QtTopLevel;

class QtHost : public Host {
public:
    // Makes the QApplication when there is none yet, installs the text renderer, the display
    // format and the dialog base units, and installs itself as the host.
    QtHost(int& argc, char** argv);
    ~QtHost() override;

    void WindowCreated(HWND window) override;
    void WindowDestroyed(HWND window) override;
    void WindowShown(HWND window, int showCommand) override;
    void WindowChanged(HWND window) override;
    void SurfaceChanged(HWND window) override;
    std::uint32_t* SurfaceMemory(HWND window, int width, int height, std::size_t* stride) override;
    void MenuChanged(HWND window) override;
    POINT ClientOrigin(HWND topLevel) override;
    RECT FrameRect(HWND topLevel) override;
    POINT DefaultClientSize() override;

    void RequestDispatch() override;
    void RunLoop() override;
    void RunModal(HWND dialog) override;
    void LoopStateChanged() override;
    void WakeUp() override;

    bool StartTimer(DWORD key, UINT milliseconds) override;
    void StopTimer(DWORD key) override;

    void CursorChanged(HCURSOR cursor) override;

    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override;
    FileDialogAnswer ChooseOpenFile(const FileDialogRequest& request) override;
    void SavedFileWritten(const std::string& path) override;
    int ChooseColour(CHOOSECOLOR* record) override;

    void ShowToolTip(HWND window, int x, int y, const std::string& text) override;
    void ShowTextList(HWND owner, const std::string& title, const std::vector<std::string>& lines) override;
    void CloseTextList(HWND owner) override;
    bool TextListOpen(HWND owner) override;
    // The text list's window, or null (tests).
    QWidget* TextList() const;

    void ShowHelp(const char* fileName, const HelpFile* file, DWORD context) override;
    void CloseHelp() override;
    void PublishClipboard(const Surface* picture, const std::vector<BYTE>& bmpFile) override;

    // ---- For the file dialog and for tests ----
    QWidget* WidgetOf(HWND window) const;
    QtTopLevel* FrameOf(HWND window) const;
    QtSurfaceWidget* SurfaceOf(HWND window) const;
    QtHelpWindow* HelpWindow() const;
    // Makes a child window of dialog for a widget the host made itself, so that the dialog's
    // hook can colour and frame it; its rectangle follows the widget (UpdateAdopted).
    HWND Adopt(HWND dialog, QWidget* widget, const char* className, int id);
    void UpdateAdopted(HWND dialog);
    // Runs Qt's event loop for about this long (tests).
    void ProcessEvents(int milliseconds);
    // What dialogs and message boxes of this owner are centred on: the owner's frame, else the
    // first main window on the screen, else nothing (the screen).
    QWidget* PlacementAnchor(HWND owner) const;
    // The screen's bits a pixel, and whether Qt can draw on it: not below 16 (an 8-bit X display
    // shows every window black).
    int ScreenDepth() const;
    bool ScreenDrawable() const { return ScreenDepth() >= 16; }

private:
    struct View {
        QPointer<QWidget> widget;
        QtTopLevel* frame = nullptr;
        QtSurfaceWidget* surface = nullptr;
        bool adopted = false;
        int colourKind = -1; // WM_CTLCOLOR kind of a control, -1 for none
        bool brushApplied = false;
        COLORREF brush = 0;
        bool textBackgroundApplied = false;
        COLORREF textBackground = 0;
        bool placed = false; // a dialog's frame, centred on its owner when first shown
    };

    View* Find(HWND window);
    const View* Find(HWND window) const;
    void CreateControl(HWND window, View& view, QWidget* parent);
    void UpdateControl(HWND window, View& view);
    void ApplyControlColours(HWND dialog);
    void Dispatch();

    std::unique_ptr<QApplication> ownApplication;
    std::unique_ptr<QTemporaryDir> settingsDirectory;
    std::unique_ptr<QtTextRenderer> textRenderer;
    std::unique_ptr<QtHelpWindow> helpWindow;
    QPointer<QWidget> textList; // the text list's window, a child of its owner's frame
    std::unique_ptr<QObject> dispatcher;
    std::map<std::uint32_t, View> views;
    std::map<DWORD, std::unique_ptr<QTimer>> timers;
    struct ModalLoop {
        HWND dialog;
        QEventLoop* loop;
    };
    std::vector<ModalLoop> modalLoops;
    QEventLoop* mainLoop = nullptr;
    bool dispatchPending = false;
    HWND painting; // the dialog whose control colours are being asked
    QWidget* adopting = nullptr;
    bool cursorOverridden = false;
    friend class QtDispatcher;
};
