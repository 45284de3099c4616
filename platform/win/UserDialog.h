// Dialogs made from templates, modal runs, and the default dialog behaviour.
//
// Provides: CreateDialogIndirectParam, DialogBoxIndirectParam, RunModalDialog, EndDialog,
// DefDlgProc, MapDialogRect, GetDialogBaseUnits, SetDlgItemText. Leaves out: modeless dialog
// navigation (tabbing), default push buttons, dialog fonts (one fixed font everywhere).
//
// A dialog is a top-level window of class "Dialog" whose children are made from the template
// items, each created (WM_CREATE, WM_SIZE) in template order; then the dialog gets WM_INITDIALOG.
// The given window procedure is the dialog's own; what it does not handle it passes to
// DefDlgProc, which turns Enter into WM_COMMAND IDOK (no push button is the default one), Esc and
// the close box (WM_CLOSE) into WM_COMMAND IDCANCEL, erases with the brush that WM_CTLCOLOR
// (CTLCOLOR_DLG) answers (white when the answer is not a brush), and leaves closing to the
// procedure (EndDialog).
//
// Dialog units become device pixels through the base units: x pixels = units * baseX / 4,
// y pixels = units * baseY / 8. The base units are 8 x 16 pixels at a device pixel ratio of 1 and
// scale with it, so dialogs keep their proportions and are the same on every machine.
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/User.h"

// Builds the dialog and its controls, hidden; 0 when a control class is unknown or memory is short.
// param reaches WM_INITDIALOG; object is the dialog's window object (SetWindowObject) from the
// start, before any control exists, so that controls can find their dialog's object.
[[nodiscard]] HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate,
    HWND owner, WNDPROC procedure, LPARAM param, void* object = nullptr);
// Shows the dialog modally (the owner is disabled meanwhile), runs until EndDialog, destroys it and
// returns the code given to EndDialog; -1 when it cannot be made.
int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
    WNDPROC procedure, LPARAM param, void* object = nullptr);
// The modal part of DialogBoxIndirectParam, for a dialog already made.
int RunModalDialog(HWND dialog);
BOOL EndDialog(HWND dialog, int code);
// True once EndDialog was called for the dialog; *code gets the code.
bool DialogEnded(HWND dialog, int* code);
BOOL IsDialog(HWND window);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The base units in the low (x) and high (y) words.
LONG GetDialogBaseUnits();
void SetDialogBaseUnits(int baseX, int baseY);
// Dialog units to device pixels, in place.
BOOL MapDialogRect(HWND dialog, RECT* rect);
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);

BOOL SetDlgItemText(HWND dialog, int id, const char* text);
