// The common dialogs: opening a file and choosing a colour, each with the program's hook.
//
// Provides: GetOpenFileName, GetSaveFileName, ChooseColor, CommDlgExtendedError, MakeProcInstance
// and FreeProcInstance (the identity and a no-op, counted), RunColourChooser (the chooser itself).
// Leaves out: multiple selection, templates of the program's own, help buttons, the full colour
// chooser with custom-colour definition.
//
// GetOpenFileName asks the host for an existing file, starting in the current directory when no
// initial directory is given, filtering by the record's patterns without regard to case, and
// never appending a default extension; nothing about the dialog is remembered. The path must fit
// the buffer with its terminating zero: otherwise the result is 0 with FNERR_BUFFERTOOSMALL and
// the needed size in the first two bytes of the buffer. Cancel gives 0 with error 0. The filter
// chosen last is given back in nFilterIndex.
//
// GetSaveFileName asks for a name to write, starting with the name in the buffer. A name typed
// without an extension gets the chosen filter's (its first pattern's, such as "png" of "*.png"),
// or else lpstrDefExt when that is given. With OFN_OVERWRITEPROMPT a name that exists is asked
// about ("... already exists. Replace it?", OK or Cancel); Cancel shows the dialog again. Its
// folder is remembered only once the caller reports the file written (SavedFileWritten).
//
// ChooseColor shows a small chooser: 48 basic colours, the record's 16 custom colours (shown,
// not edited), the current choice, OK and Cancel; the button for custom-colour definition is
// always disabled. It starts on rgbResult with CC_RGBINIT and stores nothing.
//
// With the ENABLEHOOK flag the hook sees the dialog's messages before the dialog does, among them
// WM_CTLCOLOR for the dialog itself (CTLCOLOR_DLG), its statics, edits and list boxes. An answer
// that is a brush colours the dialog or the static; the frames the hook draws land on the dialog.
#pragma once

#include "platform/win/Types.h"

#include <cstddef>

using HOOKPROC = UINT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of zero-terminated strings (description, patterns separated by ';'), ended by an
    // empty string.
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    HOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;

struct CHOOSECOLOR {
    DWORD lStructSize = sizeof(CHOOSECOLOR);
    HWND hwndOwner;
    HINSTANCE hInstance;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr; // 16 colours
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    HOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// 1 when a file was chosen (its path in lpstrFile), else 0.
BOOL GetOpenFileName(OPENFILENAME* record);
BOOL GetSaveFileName(OPENFILENAME* record);
// The caller wrote the file GetSaveFileName gave, whole: the next save dialog may start in its
// folder (the desktop keeps it between runs). A name that could not be written is not reported,
// so that the next dialog does not start where writing failed.
void SavedFileWritten(const char* path);
// The question asked before a file is replaced.
inline constexpr char OverwriteQuestionFormat[] = "%s already exists.\nReplace it?";
// 1 on OK (the colour in rgbResult), else 0.
BOOL ChooseColor(CHOOSECOLOR* record);
// The error of the last common-dialog call, 0 after success or a cancel.
DWORD CommDlgExtendedError();
void SetCommDlgExtendedError(DWORD error);

// The chooser itself, run as a modal dialog on the window layer; what ChooseColor shows through
// the host. Returns 1 on OK, 0 on cancel, -1 when the dialog cannot be made.
int RunColourChooser(CHOOSECOLOR* record);
// The 48 basic colours of the chooser, row by row (8 to a row).
const COLORREF* BasicColours();
constexpr int BasicColourCount = 48;

// A callable instance of a procedure for the program's instance: the procedure itself. Counted so
// that tests can see every instance freed.
void CountProcInstance(int change);
std::size_t LiveProcInstances();
template <class Procedure> Procedure MakeProcInstance(Procedure procedure, HINSTANCE)
{
    CountProcInstance(+1);
    return procedure;
}
template <class Procedure> void FreeProcInstance(Procedure) { CountProcInstance(-1); }
