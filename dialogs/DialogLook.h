// The grey dialog look: one colouring rule for the program's dialogs and for the system's.
//
// CMDLGHOOK is the hook procedure the colour chooser and the file-open dialog call; the main
// window's control-colour response hands its WM_CTLCOLOR to it unchanged (MainWindowCtlColor),
// and the Surface dialog applies it to some kinds of control (TSurfaceDialog::WMCtlColor).
//
// WM_CTLCOLOR: the window is the dialog whose control is about to be drawn, the word parameter
// the control's device context (its 16-bit alias, User.h DCFromWParam), the low word of the long
// parameter the control's window and the high word the control kind. Replies by kind:
//
//   1 edit control   sunken two-ring frame around the control                     1
//   2 list box       the frame, and text background 0xC0C0C0                      1
//   4 the dialog     text background 0xC0C0C0                                     stock light grey
//   6 static text    text background 0xC0C0C0                                     stock light grey
//   0, 3, 5, other   nothing                                                      0
//
// Any other message gets 0. A reply of 1 names no brush: the window layer paints such a control
// in its default colours, as it does for 0. The brush travels in the 16-bit reply as the low word
// of its handle; where a 32-bit result is made from the reply (HookReplyResult), that low word
// stands for the whole handle again, since a handle here is wider than the reply.
//
// The frame: the control's window rectangle moved into the dialog's client coordinates, drawn
// with WODC::frame3d sunken and outside in two rings (dark grey top and left, white bottom and
// right) on a DC of the dialog's client area. It is drawn again every time the control asks for
// its colours, that is every time it paints, so it outlives the control's own redrawing. Without
// a DC nothing is drawn. Nothing is kept between calls.
#pragma once

#include "platform/owl/TMessage.h"
#include "platform/win/Types.h"

// The text background of the grey look: red, green and blue 192.
inline constexpr COLORREF DialogGrey = 0xC0C0C0;

UINT CMDLGHOOK(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hook's reply as a message result: the light-grey brush's whole handle for its 16-bit form,
// any other reply (0, 1) widened to 32 bits without sign.
LRESULT HookReplyResult(UINT reply);

// The main window's control-colour response: CMDLGHOOK's reply, including 0, as the result.
void MainWindowCtlColor(TMessage& message);

// The sunken two-ring frame around control, drawn on dialog's client area.
void DrawSunkenFrame(HWND dialog, HWND control);
