// The grey dialog look. See DialogLook.h for the contract.
#include "dialogs/DialogLook.h"

#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "wo/WODC.h"
#include "wo/WOPoint.h"
#include "wo/WORect.h"

namespace {

HGDIOBJ LightGreyBrush() { return GetStockObject(LTGRAY_BRUSH); }

// The stock light-grey brush as a 16-bit reply: the low word of its handle.
UINT LightGreyReply() { return static_cast<UINT>(LightGreyBrush().value & 0xFFFF); }

} // namespace

LRESULT HookReplyResult(UINT reply)
{
    // The rule answers no other brush, so the low word names this one exactly; widened as it is,
    // it would name another object or none.
    if (reply == LightGreyReply() && reply > 1)
        return static_cast<LRESULT>(LightGreyBrush().value);
    return static_cast<LRESULT>(static_cast<DWORD>(reply));
}

void DrawSunkenFrame(HWND dialog, HWND control)
{
    RECT screen {};
    if (!GetWindowRect(control, &screen))
        return;
    // The dialog's client origin on the screen, so that the control's rectangle comes out in the
    // coordinates the dialog's DC draws in.
    POINT origin { 0, 0 };
    ClientToScreen(dialog, &origin);
    const WORect rect = WORect(screen) - WOPoint(origin);
    WODC dc;
    dc.attach(dialog);
    dc.frame3d(rect, 0, 2);
}

UINT CMDLGHOOK(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_CTLCOLOR)
        return 0;
    const auto longParam = static_cast<DWORD>(lParam);
    const HWND control(LOWORD(longParam));
    switch (HIWORD(longParam)) {
    case CTLCOLOR_EDIT:
        DrawSunkenFrame(window, control);
        return 1;
    case CTLCOLOR_LISTBOX:
        DrawSunkenFrame(window, control);
        SetBkColor(DCFromWParam(wParam), DialogGrey);
        return 1;
    case CTLCOLOR_DLG:
    case CTLCOLOR_STATIC:
        SetBkColor(DCFromWParam(wParam), DialogGrey);
        return LightGreyReply();
    default: // message boxes, buttons, scroll bars and kinds unknown to the rule
        return 0;
    }
}

void MainWindowCtlColor(TMessage& message)
{
    message.Result
        = HookReplyResult(CMDLGHOOK(message.Receiver, message.Message, message.WParam, message.LParam));
}
