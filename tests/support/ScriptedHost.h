// A host for tests: forwards to the Qt host, but answers the modal services from a script and
// records what they were asked to show.
//
// Message boxes take the scripted answers in order (IDOK once the script is used up). The file
// dialog and the colour chooser take scripted choices or cancels (a cancel once used up); with
// UseRealColourChooser the chooser itself runs, as a modal dialog like any other. A modal dialog
// runs the next scripted action with its window, which may send it messages, press its buttons
// and pump events; a dialog the action leaves open is closed with IDCANCEL and counted. RunLoop
// runs the scripted action for the main loop, then the Qt loop until the quit or the timeout.
#pragma once

#include "platform/qt/QtHost.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedHost : public Host {
public:
    explicit ScriptedHost(QtHost& inner);
    ~ScriptedHost() override;

    // ---- Script ----
    void AnswerMessageBox(int answer);
    // filterIndex: the 0-based filter the person chose, -1 to leave it unsaid.
    void ChooseFile(const std::string& path, int filterIndex = -1);
    void CancelFileDialog();
    void ChooseColour(COLORREF colour);
    void CancelColourChooser();
    void UseRealColourChooser(bool real);
    // The Qt host's own file dialog and message boxes, still recorded (tests that drive Qt's widgets).
    void UseRealFileDialog(bool real) { realFileDialog = real; }
    void UseRealMessageBoxes(bool real) { realMessageBoxes = real; }
    void DriveDialog(std::function<void(HWND dialog)> action);
    void OnRunLoop(std::function<void()> action);
    int loopTimeoutMilliseconds = 5000;

    // ---- What was shown ----
    struct MessageBoxShown {
        HWND owner;
        std::string text;
        std::string title;
        UINT flags = 0;
    };
    struct ColourChooserShown {
        HWND owner;
        COLORREF initial = 0;
        DWORD flags = 0;
        std::vector<COLORREF> customColours;
        bool hooked = false;
    };
    struct DialogShown {
        HWND dialog;
        std::string caption;
        bool leftOpen = false;
    };
    const std::vector<MessageBoxShown>& MessageBoxes() const { return messageBoxes; }
    const std::vector<FileDialogRequest>& FileDialogs() const { return fileDialogs; }
    const std::vector<ColourChooserShown>& ColourChoosers() const { return colourChoosers; }
    const std::vector<DialogShown>& Dialogs() const { return dialogs; }
    // The files reported written after a save dialog (SavedFileWritten), in order.
    const std::vector<std::string>& SavedFiles() const { return savedFiles; }
    bool LoopTimedOut() const { return loopTimedOut; }
    void ClearRecords();

    // ---- Driving a dialog ----
    // Clicks the push button with this id (WM_COMMAND from the button).
    static void PressButton(HWND dialog, int id);
    // A scroll notification from the scroll bar with this id, as a person's action sends it.
    static void Scroll(HWND dialog, int id, WPARAM code, int position = 0);
    void Pump(int milliseconds) { inner.ProcessEvents(milliseconds); }
    QtHost& Inner() { return inner; }

    // ---- Forwarded ----
    void WindowCreated(HWND window) override { inner.WindowCreated(window); }
    void WindowDestroyed(HWND window) override { inner.WindowDestroyed(window); }
    void WindowShown(HWND window, int command) override { inner.WindowShown(window, command); }
    void WindowChanged(HWND window) override { inner.WindowChanged(window); }
    void SurfaceChanged(HWND window) override { inner.SurfaceChanged(window); }
    std::uint32_t* SurfaceMemory(HWND window, int width, int height, std::size_t* stride) override
    {
        return inner.SurfaceMemory(window, width, height, stride);
    }
    void MenuChanged(HWND window) override { inner.MenuChanged(window); }
    POINT ClientOrigin(HWND topLevel) override { return inner.ClientOrigin(topLevel); }
    RECT FrameRect(HWND topLevel) override { return inner.FrameRect(topLevel); }
    POINT DefaultClientSize() override { return inner.DefaultClientSize(); }
    void RequestDispatch() override { inner.RequestDispatch(); }
    void LoopStateChanged() override { inner.LoopStateChanged(); }
    void WakeUp() override { inner.WakeUp(); }
    bool StartTimer(DWORD key, UINT milliseconds) override { return inner.StartTimer(key, milliseconds); }
    void StopTimer(DWORD key) override { inner.StopTimer(key); }
    void CaptureChanged(HWND window) override { inner.CaptureChanged(window); }
    void CursorChanged(HCURSOR cursor) override { inner.CursorChanged(cursor); }
    void ShowHelp(const char* fileName, const HelpFile* file, DWORD context) override
    {
        inner.ShowHelp(fileName, file, context);
    }
    void CloseHelp() override { inner.CloseHelp(); }
    // Recorded, then shown by the Qt host.
    void ShowToolTip(HWND window, int x, int y, const std::string& text) override
    {
        toolTips.push_back(text);
        inner.ShowToolTip(window, x, y, text);
    }
    void ShowTextList(HWND owner, const std::string& title, const std::vector<std::string>& lines) override
    {
        textLists.push_back(lines);
        inner.ShowTextList(owner, title, lines);
    }
    void CloseTextList(HWND owner) override { inner.CloseTextList(owner); }
    bool TextListOpen(HWND owner) override { return inner.TextListOpen(owner); }
    // The tooltips and the text lists shown, in order (an empty tooltip hid it).
    std::vector<std::string> toolTips;
    std::vector<std::vector<std::string>> textLists;
    void SavedFileWritten(const std::string& path) override
    {
        savedFiles.push_back(path);
        inner.SavedFileWritten(path);
    }
    void PublishClipboard(const Surface* picture, const std::vector<BYTE>& bmpFile) override
    {
        inner.PublishClipboard(picture, bmpFile);
    }

    // ---- Scripted ----
    void RunLoop() override;
    void RunModal(HWND dialog) override;
    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override;
    FileDialogAnswer ChooseOpenFile(const FileDialogRequest& request) override;
    int ChooseColour(CHOOSECOLOR* record) override;

private:
    QtHost& inner;
    std::deque<int> messageBoxAnswers;
    std::deque<FileDialogAnswer> fileAnswers;
    struct ColourAnswer {
        bool chosen = false;
        COLORREF colour = 0;
    };
    std::deque<ColourAnswer> colourAnswers;
    bool realColourChooser = false;
    bool realFileDialog = false;
    bool realMessageBoxes = false;
    std::deque<std::function<void(HWND)>> dialogActions;
    std::function<void()> loopAction;
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<ColourChooserShown> colourChoosers;
    std::vector<DialogShown> dialogs;
    std::vector<std::string> savedFiles;
    bool loopTimedOut = false;
};
