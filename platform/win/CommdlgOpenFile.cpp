// GetOpenFileName: the record read into a request for the host, and the host's answer written
// back. See Commdlg.h.
#include "platform/win/Commdlg.h"

#include "platform/win/Host.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// ---- The hook dialog ----
// The hook sees every message of the dialog first; a nonzero answer is the dialog's answer.

namespace {

// The data a hook dialog carries, found again through GetWindowObject. It lives on the stack of
// RunFileDialog for one round of the loop, so the dialog has to be destroyed before that round
// ends.
struct HookState {
    HOOKPROC hook = nullptr;
};

// Checks the state for null before using it, so a message that finds no state, or a dialog without
// a hook, goes straight to the default handling. A hook that answers a cancel command with nonzero
// keeps the dialog from being ended here.
LRESULT HookDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = static_cast<HookState*>(GetWindowObject(dialog));
    if (state && state->hook) {
        UINT reply = state->hook(dialog, message, wParam, lParam);
        if (reply != 0)
            return reply;
    }
    // Cancel (also Esc and the close box) ends the dialog; choosing a file is the host's.
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(dialog, 2);
        return 0;
    }
    return DefDlgProc(dialog, message, wParam, lParam);
}

std::string CurrentDirectory()
{
    std::string directory(4096, '\0');
    if (!getcwd(directory.data(), directory.size()))
        return ".";
    // getcwd writes a zero-terminated path into the 4096 bytes; the unused zeros are cut off so
    // that the string's length is the path's.
    directory.resize(std::strlen(directory.c_str()));
    return directory;
}

// Walks the list by string length plus one for each terminating zero. "Images", "*.png;*.jpg",
// "All", "*.*" and an empty string give two filters; a null or empty list gives none.
std::vector<FileDialogFilter> ParseFilters(const char* list)
{
    std::vector<FileDialogFilter> filters;
    if (!list)
        return filters;
    // Pairs of strings, ended by an empty one; at most a few hundred, so a runaway list without its
    // final empty string stops at the first missing pattern.
    while (*list && filters.size() < 256) {
        FileDialogFilter f;
        f.description = list;
        list += f.description.size() + 1;
        if (!*list)
            break;
        f.patterns = list;
        list += f.patterns.size() + 1;
        filters.push_back(std::move(f));
    }
    return filters;
}

// The extension a name typed without one gets: the chosen filter's, else the default one.
std::string WithExtension(const std::string& path, const std::vector<FileDialogFilter>& filters, int filter,
    const char* defaultExtension)
{
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot counts as the start of an extension when it lies past the first character of the last
    // path component. In "/a.b/c" the dot is at 2 and the slash at 4, so an extension is still
    // added; "/a/.rc" has its dot right after the slash and gets one too.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return path;
    std::string extension;
    if (filter >= 0 && static_cast<std::size_t>(filter) < filters.size()) {
        const std::string& patterns = filters[static_cast<std::size_t>(filter)].patterns;
        std::string first = patterns.substr(0, patterns.find(';'));
        // The first pattern serves when it is "*." followed by plain text: "*.png;*.jpg" gives
        // "png". "*.*" has a wildcard after the dot and gives nothing, which leaves the choice to
        // the default extension.
        if (first.size() > 2 && first.compare(0, 2, "*.") == 0
            && first.find_first_of("*?[", 2) == std::string::npos)
            extension = first.substr(2);
    }
    if (extension.empty() && defaultExtension && *defaultExtension && std::strcmp(defaultExtension, "*") != 0)
        extension = defaultExtension;
    return extension.empty() ? path : path + "." + extension;
}

// Anything that stat can reach counts, folders included. A path that cannot be examined, for
// whatever reason, counts as not existing, so no question is asked about it.
bool IsExisting(const std::string& path)
{
    struct stat information { };
    return ::stat(path.c_str(), &information) == 0;
}

// Both dialogs run through here: the record is checked, turned into a request, put to the host in
// a loop, and filled in from the answer. The buffer is written after the loop, so a cancelled
// dialog leaves the caller's name as it was.
BOOL RunFileDialog(OPENFILENAME* record, bool save)
{
    // Cleared first so that a cancel, which sets no error of its own, reads as 0 in
    // CommDlgExtendedError.
    SetCommDlgExtendedError(0);
    if (!record || !record->lpstrFile || record->nMaxFile == 0) {
        SetCommDlgExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    bool hooked = (record->Flags & OFN_ENABLEHOOK) != 0;
    if (hooked && !record->lpfnHook) {
        SetCommDlgExtendedError(CDERR_NOHOOK);
        return FALSE;
    }

    FileDialogRequest request;
    request.owner = IsWindow(record->hwndOwner) ? record->hwndOwner : HWND();
    request.title = record->lpstrTitle ? record->lpstrTitle : (save ? "Save As" : "Open");
    request.filters = ParseFilters(record->lpstrFilter);
    // The record counts filters from 1 and the request from 0, so 2 becomes 1. Zero or a number
    // past the list leaves the request's default.
    if (record->nFilterIndex > 0 && record->nFilterIndex <= request.filters.size())
        request.filterIndex = static_cast<int>(record->nFilterIndex - 1);
    request.initialDirectory
        = record->lpstrInitialDir && *record->lpstrInitialDir ? record->lpstrInitialDir : CurrentDirectory();
    request.flags = record->Flags;
    request.initialDirectoryGiven = record->lpstrInitialDir && *record->lpstrInitialDir;
    request.save = save;
    // The length is bounded by nMaxFile, so the starting name need not be zero-terminated within
    // the buffer.
    if (save)
        request.initialName.assign(record->lpstrFile, strnlen(record->lpstrFile, record->nMaxFile));

    FileDialogAnswer answer;
    std::string path;
    // Asked again after a "do not replace"; a host that keeps answering the same stops somewhere.
    for (int round = 0; round < 100; ++round) {
        // Each round gets a new state and a new hook dialog, destroyed as soon as the host has
        // answered. The frame is made even without a hook; the state then holds null.
        HookState state { hooked ? record->lpfnHook : nullptr };
        DialogTemplate frame;
        frame.caption = request.title.c_str();
        frame.cx = 280;
        frame.cy = 170;
        frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        request.hookDialog
            = CreateDialogIndirectParam(HINSTANCE(), &frame, request.owner, HookDialogProc, 0, &state);
        answer = GetHost().ChooseOpenFile(request);
        if (request.hookDialog)
            DestroyWindow(request.hookDialog);
        // Taken over before the outcome is looked at, so the filter is given back after a cancel
        // as well. WithExtension below and the next round both use the updated index.
        if (answer.filterIndex >= 0
            && static_cast<std::size_t>(answer.filterIndex) < request.filters.size()) {
            record->nFilterIndex = static_cast<DWORD>(answer.filterIndex + 1);
            request.filterIndex = answer.filterIndex;
        }
        if (answer.outcome != FileDialogAnswer::Outcome::Chosen || answer.path.empty())
            break;
        path = save ? WithExtension(answer.path, request.filters, request.filterIndex, record->lpstrDefExt)
                    : answer.path;
        if (!save || (record->Flags & OFN_OVERWRITEPROMPT) == 0 || !IsExisting(path))
            break;
        std::size_t slash = path.rfind('/');
        // The format's size includes "%s" and the terminating zero, so path plus format is always
        // enough for the name alone. The resize then cuts the string to the length snprintf
        // reports.
        std::string question(path.size() + sizeof OverwriteQuestionFormat, '\0');
        question.resize(static_cast<std::size_t>(std::snprintf(question.data(), question.size(),
            OverwriteQuestionFormat, path.c_str() + (slash == std::string::npos ? 0 : slash + 1))));
        if (MessageBox(
                request.owner, question.c_str(), request.title.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION)
            == IDOK)
            break;
        request.initialName = path;
        // If this was the last round, the refused name must not be returned as chosen; the loop
        // then ends as a cancel.
        answer.outcome = FileDialogAnswer::Outcome::Cancelled;
    }

    if (answer.outcome == FileDialogAnswer::Outcome::Cancelled)
        return FALSE;
    if (answer.outcome == FileDialogAnswer::Outcome::Failed || path.empty()) {
        SetCommDlgExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    std::size_t needed = path.size() + 1;
    // The second limit keeps the offsets stored below within a WORD, however large the caller's
    // buffer is.
    if (needed > record->nMaxFile || needed > 0xFFFF) {
        // The size that would have been needed goes in the buffer's first word, for callers that look.
        if (record->nMaxFile >= 2) {
            // Low byte first: a needed size of 300 is 0x012C and is stored as 0x2C, 0x01.
            auto size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
            record->lpstrFile[0] = static_cast<char>(size & 0xFF);
            record->lpstrFile[1] = static_cast<char>(size >> 8);
        }
        SetCommDlgExtendedError(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    std::memcpy(record->lpstrFile, path.c_str(), needed);
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    record->nFileOffset = static_cast<WORD>(nameStart);
    // For "/a/b.png" the name starts at 3 and the extension at 5. Without a dot in the name the
    // offset is the path's length, which points at the terminating zero; a dot in a folder name
    // does not count.
    record->nFileExtension
        = static_cast<WORD>(dot == std::string::npos || dot < nameStart ? path.size() : dot + 1);
    if (record->lpstrFileTitle && record->nMaxFileTitle > 0) {
        std::string name = path.substr(nameStart);
        // A title longer than its buffer is cut without an error, and one byte is kept for the
        // terminating zero.
        std::size_t n = std::min<std::size_t>(name.size(), record->nMaxFileTitle - 1);
        std::memcpy(record->lpstrFileTitle, name.data(), n);
        record->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

} // namespace

// ---- GetOpenFileName, GetSaveFileName ----

BOOL GetOpenFileName(OPENFILENAME* record) { return RunFileDialog(record, false); }

BOOL GetSaveFileName(OPENFILENAME* record) { return RunFileDialog(record, true); }

void SavedFileWritten(const char* path)
{
    if (path != nullptr && *path != '\0')
        GetHost().SavedFileWritten(path);
}
