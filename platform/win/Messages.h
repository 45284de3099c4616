// Message numbers and the codes that travel in their parameters.
//
// The word parameter is 16 bits and the long parameter 32 bits, as the program was written
// against. Handles that travel in a message (a window in WM_HSCROLL, WM_PALETTECHANGED and
// WM_CTLCOLOR) are window handles, which always fit 16 bits. A device context does not fit a
// word parameter as it stands: WM_CTLCOLOR and WM_ERASEBKGND carry a 16-bit alias of it, and
// DCFromWParam (User.h) turns that back into the device context.
#pragma once

#include "platform/win/Types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
// The wheel: the word parameter is the signed turn (WHEEL_DELTA a notch, away from the user
// positive; touch pads send parts of a notch), the long parameter the client point as for the
// other mouse messages.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int WHEEL_DELTA = 120;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_USER = 0x0400;

// WM_SIZE word parameter.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Mouse messages: the keys held, in the word parameter.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// WM_CTLCOLOR: the kind of control, in the high word of the long parameter.
constexpr WORD CTLCOLOR_MSGBOX = 0;
constexpr WORD CTLCOLOR_EDIT = 1;
constexpr WORD CTLCOLOR_LISTBOX = 2;
constexpr WORD CTLCOLOR_BTN = 3;
constexpr WORD CTLCOLOR_DLG = 4;
constexpr WORD CTLCOLOR_SCROLLBAR = 5;
constexpr WORD CTLCOLOR_STATIC = 6;

// WM_HSCROLL / WM_VSCROLL: the notification in the word parameter; the thumb position in the low
// word and the scroll bar's window in the high word of the long parameter.
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_RIGHT = 7;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

// WM_COMMAND from a control: the id in the word parameter, the control's window in the low word
// and the notification in the high word of the long parameter. A menu command has 0 there.
constexpr WORD BN_CLICKED = 0;

// Keys (WM_KEYDOWN word parameter): those dialogs and their controls understand, and those a main
// window gets. Letters are their upper-case character codes ('O' is 0x4F).
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21; // Page Up
constexpr WPARAM VK_NEXT = 0x22; // Page Down
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_ADD = 0x6B; // '+', on the keypad or not
constexpr WPARAM VK_SUBTRACT = 0x6D; // '-', on the keypad or not
constexpr WPARAM VK_F1 = 0x70;
// WM_KEYDOWN long parameter: the modifiers held with the key (MK_SHIFT, MK_CONTROL) in its high
// word, so that a handler reads them from the message instead of asking the keyboard later.
constexpr WORD KeyModifiers(LPARAM lParam)
{
    return static_cast<WORD>(static_cast<std::uint32_t>(lParam) >> 16);
}

// A control's answer to WM_GETDLGCODE: the keys it takes itself while it has the focus; the
// others go to the dialog. Esc and Tab always go to the dialog on our hosts.
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004; // Enter
constexpr LRESULT DLGC_WANTCHARS = 0x0080; // Space

// Dialog close codes and message-box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
