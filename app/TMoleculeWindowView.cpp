// The main window's view files: Save View and Apply View. See TMoleculeWindow.h.
//
// A view saved here and applied to the same molecule in a window of the same size shows the same
// picture byte for byte, and orbitrax-render --view-file draws it too. The window keeps its size:
// a view applied here shows the molecule from the view's side at the view's zoom step in the
// window as it is, as orbitrax-render does with --size.
#include "app/TMoleculeWindow.h"

#include "document/ViewFile.h"
#include "platform/win/UserMenu.h"
#include "render/OutputFile.h"
#include "resources/ResourceIds.h"
#include "script/Script.h"

#include <cstdio>
#include <string>
#include <strings.h>

void TMoleculeWindow::CMSaveView(TMessage&)
{
    char fileName[OpenFileBufferSize] = {};
    OPENFILENAME record;
    record.lpstrFilter = ViewFilter;
    record.nFilterIndex = 1;
    record.lpstrFile = fileName;
    record.nMaxFile = OpenFileBufferSize;
    record.lpstrTitle = SaveViewTitle;
    record.Flags = SavePictureFlags;
    record.lpstrDefExt = ViewDefaultExtension;
    if (!RunFileDialog(record, true))
        return;

    std::string path = fileName;
    // The writer takes "-" for standard output; here it is a file of that name.
    if (path == "-")
        path = "./-";
    ViewState view = ClientView();
    // The whole state as a script (the frame shown, for a file that has several).
    std::string text;
    std::string reason;
    OutputFile output;
    bool written = WriteStateScript(view, document, document.FrameCount() > 1, text, reason)
        && output.Open(path, reason);
    if (written) {
        written = std::fwrite(text.data(), 1, text.size(), output.Stream()) == text.size()
            && output.Commit(reason);
        if (!written && reason.empty())
            reason = "the write failed";
    }
    if (!written) {
        // The whole path, as Save Picture names it; a folder where writing failed is not offered again.
        std::string message(path.size() + reason.size() + sizeof SaveViewFailedFormat, '\0');
        message.resize(static_cast<std::size_t>(std::snprintf(
            message.data(), message.size(), SaveViewFailedFormat, path.c_str(), reason.c_str())));
        MessageBox(HWindow, message.c_str(), ViewFileTitle, MB_ICONHAND);
        return;
    }
    SavedFileWritten(path.c_str());
}

// The scene's view at the size of the client area the window has now (the scene's own while it
// has none, as when minimised).
ViewState TMoleculeWindow::ClientView() const
{
    ViewState view = scene.View();
    RECT client {};
    GetClientRect(HWindow, &client);
    if (client.right > 0 && client.bottom > 0) {
        view.width = client.right;
        view.height = client.bottom;
    }
    return view;
}

// The open dialog of Apply View and Run Script: a view or script file to read, into fileName.
bool TMoleculeWindow::ChooseTextFile(
    const char* filter, const char* title, char (&fileName)[OpenFileBufferSize])
{
    OPENFILENAME record;
    record.lpstrFilter = filter;
    record.nFilterIndex = 1;
    record.lpstrFile = fileName;
    record.nMaxFile = OpenFileBufferSize;
    record.lpstrTitle = title;
    record.Flags = ApplyViewFlags;
    record.lpstrDefExt = ViewDefaultExtension;
    return RunFileDialog(record, false);
}

void TMoleculeWindow::CMApplyView(TMessage&)
{
    char fileName[OpenFileBufferSize] = {};
    if (ChooseTextFile(ViewFilter, ApplyViewTitle, fileName))
        ApplyViewFile(fileName);
}

// After a view or a script: the settings keep its lighting, style, colour mode and scheme as
// they keep a menu's choice, and the menu's checks follow the scene.
void TMoleculeWindow::ShowViewChecks(const ViewState& view)
{
    static_cast<Lighting&>(settings) = view.lighting;
    CheckMenuItem(mainMenu, MenuCommand::DrawLines, view.lines ? MF_CHECKED : MF_UNCHECKED);
    if (view.colourMode != ColourMode::TrueColour)
        classicMode = view.colourMode;
    // A display without true colour shows Dither whatever the view says: the choice waits for one.
    if (TrueColourAvailable())
        viewOptions.trueColour = view.colourMode == ColourMode::TrueColour;
    viewOptions.style = view.style;
    // A view that leaves the scheme as it was keeps the choice the file could not use.
    if (view.colourScheme != UsableScheme())
        viewOptions.colourScheme = view.colourScheme;
    ShowColourChecks();
}

void TMoleculeWindow::ApplyViewFile(const char* path)
{
    ViewState view = scene.View();
    ViewRead read;
    std::string error;
    if (!ReadViewFile(path, view, read, error)) {
        // Save View writes the selection, labels and the like as a script: such a file is run,
        // when it neither reads nor writes a file (that is Run Script's).
        std::string text;
        Script script;
        std::string scriptError;
        if (ReadViewFileText(path, text, scriptError) && ParseScript(text, path, script, scriptError)
            && !script.Loads() && !script.Writes()) {
            RunScriptFile(path, false);
            // As with a view file, the window keeps its size.
            RECT client {};
            GetClientRect(HWindow, &client);
            ViewState shown = scene.View();
            if (client.right > 0 && client.bottom > 0
                && (shown.width != client.right || shown.height != client.bottom)) {
                shown.width = client.right;
                shown.height = client.bottom;
                if (scene.ApplyView(shown, settings.solid) == SizeOutcome::OutOfMemory)
                    ReportNoPictureMemory();
                InvalidateRect(HWindow, nullptr, TRUE);
            }
            return;
        }
        MessageBox(HWindow, error.c_str(), ViewFileTitle, MB_ICONEXCLAMATION);
        return;
    }
    // A display without 256 colours keeps Dither; the window keeps its size (below).
    if (deviceColours < 256)
        view.colourMode = ColourMode::Dither;
    RECT client {};
    GetClientRect(HWindow, &client);
    view.width = client.right;
    view.height = client.bottom;
    // The view's frame is the document's: moved there first, so the picture made below shows it. A
    // frame the file does not have says so, and the rest of the view applies.
    if (read.frameGiven && view.frame >= 0 && static_cast<std::size_t>(view.frame) != document.Shown()) {
        // Only a frame the index has not reached yet is waited for.
        if (static_cast<std::size_t>(view.frame) >= document.FrameCount())
            document.WaitForFrames();
        const FrameStatus status = document.GoTo(static_cast<std::size_t>(view.frame));
        if (!status.ok)
            MessageBox(HWindow, status.message.c_str(), FrameErrorTitle, MB_ICONEXCLAMATION);
    }
    const SizeOutcome outcome = scene.ApplyView(view, settings.solid);
    ShowViewChecks(view);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (outcome == SizeOutcome::OutOfMemory)
        ReportNoPictureMemory();
    ShowTitle();
}

namespace {

// The whole file, or false when it cannot be read or is larger than a script may be: the view
// file's reader, as orbitrax-render reads its scripts.
bool ReadScriptText(const char* path, std::string& text)
{
    static_assert(MaxScriptBytes == MaxViewFileBytes, "a script is read as a view file is");
    std::string error;
    return ReadViewFileText(path, text, error);
}

} // namespace

void TMoleculeWindow::CMRunScript(TMessage&)
{
    char fileName[OpenFileBufferSize] = {};
    if (ChooseTextFile(ScriptFilter, RunScriptTitle, fileName))
        RunScriptFile(fileName);
}

bool TMoleculeWindow::IsScriptFile(const char* path)
{
    const std::size_t length = std::char_traits<char>::length(path);
    if (length < 4 || strcasecmp(path + length - 4, ".txt") != 0)
        return false;
    std::string text;
    Script script;
    std::string error;
    return ReadScriptText(path, text) && ParseScript(text, path, script, error);
}

void TMoleculeWindow::RunScriptFile(const char* path, bool takeSize)
{
    std::string text;
    if (!ReadScriptText(path, text)) {
        std::string message(std::char_traits<char>::length(path) + sizeof ScriptReadFailedFormat, '\0');
        message.resize(static_cast<std::size_t>(
            std::snprintf(message.data(), message.size(), ScriptReadFailedFormat, path)));
        MessageBox(HWindow, message.c_str(), ViewFileTitle, MB_ICONEXCLAMATION);
        return;
    }
    // Checked whole first, so that a mistake changes nothing; the last load names the window.
    Script script;
    std::string error;
    if (!ParseScript(text, path, script, error)) {
        MessageBox(HWindow, error.c_str(), ViewFileTitle, MB_ICONEXCLAMATION);
        return;
    }
    std::string loaded;
    bool sized = false; // the window takes the script's size
    for (const ScriptCommand& command : script.commands) {
        if (command.op == ScriptOp::Load)
            loaded = command.text;
        if (takeSize && command.op == ScriptOp::View && !command.words.empty()
            && SameWord(command.words[0], "size"))
            sized = true;
    }

    StopPlaying();
    ViewState view = ClientView();
    std::int16_t solid = settings.solid;
    std::string printed; // not shown in the window
    const bool done = RunScriptText(text, path, document, scene, *this, view, solid, printed, error);
    // A display without 256 colours keeps Dither, as after Apply View.
    if (deviceColours < 256 && view.colourMode == ColourMode::Palette256) {
        view.colourMode = ColourMode::Dither;
        if (scene.ApplyView(view, solid) == SizeOutcome::OutOfMemory)
            ReportNoPictureMemory();
    }
    // The background index of the mode shown: later redraws clear to it.
    settings.solid = solid;
    ShowViewChecks(view);
    if (sized)
        FitClientTo(view.width, view.height);
    if (!loaded.empty() && document.Model() != nullptr && document.Model()->placeCount > 0)
        modelFile = loaded;
    InvalidateRect(HWindow, nullptr, TRUE);
    ShowTitle();
    if (!done)
        MessageBox(HWindow, error.c_str(), ViewFileTitle, MB_ICONEXCLAMATION);
}
