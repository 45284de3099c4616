// Dialogs from templates. See UserDialog.h for the contract.
#include "platform/win/UserDialog.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>
#include <strings.h>

using namespace user_internal;

namespace {

// Builds dialogs from templates, runs them modally and handles the messages their procedures pass
// on. CreateDialogIndirectParam scales the template by the base units kept here, makes the window
// and its controls, then sends WM_INITDIALOG. RunModalDialog disables the owner and lets the host
// run the loop; EndDialog only records a code and notifies the host, and the window is destroyed
// after the loop returns. DefDlgProc turns keys and closing into button commands, which the
// procedure can answer with EndDialog.
int baseUnitX = 8;
int baseUnitY = 16;

void SendButtonCommand(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // Only a disabled button stops the command. Without a button of that id it is still sent, so
    // Esc works in a dialog that has no Cancel button.
    if (button && !IsWindowEnabled(button))
        return;
    SendMessage(
        dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(static_cast<WORD>(button.value), BN_CLICKED));
}

} // namespace

LONG GetDialogBaseUnits() { return MAKELPARAM(static_cast<WORD>(baseUnitX), static_cast<WORD>(baseUnitY)); }

void SetDialogBaseUnits(int baseX, int baseY)
{
    baseUnitX = std::max(baseX, 1);
    baseUnitY = std::max(baseY, 1);
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy)
{
    // Multiplying first keeps the precision: with a base of 8, 5 units give 5 * 8 / 4 = 10 pixels,
    // where 5 / 4 * 8 would give 8.
    int left = x * baseUnitX / 4;
    int top = y * baseUnitY / 8;
    // The size is scaled apart from the position, so equal controls stay equally large. With a
    // horizontal base of 9, x = 3 and cx = 3 span 6 to 12; scaling the right edge, 6 units, would
    // give 13.
    return RECT { left, top, left + cx * baseUnitX / 4, top + cy * baseUnitY / 8 };
}

BOOL MapDialogRect(HWND, RECT* rect)
{
    if (!rect)
        return FALSE;
    *rect = RECT { rect->left * baseUnitX / 4, rect->top * baseUnitY / 8, rect->right * baseUnitX / 4,
        rect->bottom * baseUnitY / 8 };
    return TRUE;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
    WNDPROC procedure, LPARAM param, void* object)
{
    if (!dialogTemplate)
        return {};
    // Checked before anything is created, so an unknown class leaves no half-built dialog and
    // sends no messages.
    for (const DialogItemTemplate& item : dialogTemplate->items)
        if (!FindClass(item.className))
            return {};
    RECT area
        = DialogUnitsToPixels(dialogTemplate->x, dialogTemplate->y, dialogTemplate->cx, dialogTemplate->cy);
    POINT origin {};
    if (owner)
        ClientToScreen(owner, &origin);
    // The dialog is a top-level popup that stays hidden until RunModalDialog shows it, whatever
    // the template says.
    DWORD style = (dialogTemplate->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog
        = CreateWindow("Dialog", dialogTemplate->caption, style, origin.x + area.left, origin.y + area.top,
            area.right - area.left, area.bottom - area.top, owner, HMENU(), instance, object);
    if (!dialog)
        return {};
    // Set before the controls are made, so the dialog's own procedure receives what they send to
    // their parent.
    if (procedure)
        SetProcedure(dialog, procedure);
    for (const DialogItemTemplate& item : dialogTemplate->items) {
        RECT r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        HWND control = CreateWindow(item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, r.left,
            r.top, r.right - r.left, r.bottom - r.top, dialog,
            HMENU(static_cast<std::uint32_t>(item.id & 0xFFFF)), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return {};
        }
    }
    SendMessage(dialog, WM_INITDIALOG, 0, param);
    // The WM_INITDIALOG handler may have destroyed the dialog.
    return IsWindow(dialog) ? dialog : HWND();
}

int RunModalDialog(HWND dialog)
{
    if (!IsDialog(dialog))
        return -1;
    HWND owner = GetParent(dialog);
    // An owner that was already disabled stays so afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    // EndDialog may have been called during WM_INITDIALOG; the dialog is then neither shown nor
    // run.
    if (!DialogEnded(dialog, nullptr)) {
        ShowWindow(dialog, SW_SHOW);
        GetHost().RunModal(dialog);
    }
    int code = -1;
    // Read before DestroyWindow, because the code lives in the window's record.
    DialogEnded(dialog, &code);
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return code;
}

int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
    WNDPROC procedure, LPARAM param, void* object)
{
    HWND dialog = CreateDialogIndirectParam(instance, dialogTemplate, owner, procedure, param, object);
    if (!dialog)
        return -1;
    return RunModalDialog(dialog);
}

BOOL EndDialog(HWND dialog, int code)
{
    WindowRecord* w = Find(dialog);
    if (!w || !w->dialog)
        return FALSE;
    // The first code counts; later calls leave it alone.
    if (!w->dialogEnded) {
        w->dialogEnded = true;
        w->dialogCode = code;
    }
    GetHost().LoopStateChanged();
    return TRUE;
}

bool DialogEnded(HWND dialog, int* code)
{
    const WindowRecord* w = Find(dialog);
    if (!w) {
        // A destroyed dialog counts as ended, with -1, so nobody waits for a window that is gone.
        if (code)
            *code = -1;
        return true;
    }
    if (code)
        *code = w->dialogEnded ? w->dialogCode : -1;
    return w->dialogEnded;
}

BOOL IsDialog(HWND window)
{
    const WindowRecord* w = Find(window);
    return w && w->dialog ? TRUE : FALSE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        SendButtonCommand(dialog, IDCANCEL);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN)
            SendButtonCommand(dialog, IDOK);
        else if (wParam == VK_ESCAPE)
            SendButtonCommand(dialog, IDCANCEL);
        return 0;
    case WM_ERASEBKGND: {
        HDC dc = DCFromWParam(wParam);
        LRESULT reply = SendMessage(
            dialog, WM_CTLCOLOR, wParam, MAKELPARAM(static_cast<WORD>(dialog.value), CTLCOLOR_DLG));
        HBRUSH brush = BrushFromReply(reply);
        if (!brush)
            brush = GetSysColorBrush(COLOR_WINDOW);
        RECT client {};
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    // No brush by default, which makes WM_ERASEBKGND above fall back to the window colour.
    case WM_CTLCOLOR:
        return 0;
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text)
{
    return SetWindowText(GetDlgItem(dialog, id), text);
}
