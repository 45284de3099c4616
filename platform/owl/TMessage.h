// The message record every response receives.
//
// The window, the message number, the 16-bit word parameter, the 32-bit long parameter with its
// low and high words, and the result. The result starts at 1: a response that sets nothing
// answers 1, and that is what the window system receives (WM_CTLCOLOR and WM_QUERYNEWPALETTE
// included). Default processing replaces it with the default answer.
#pragma once

#include "platform/win/Types.h"

struct TMessage {
    HWND Receiver;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 1;

    WORD Lo() const { return LOWORD(static_cast<std::uint32_t>(LParam)); }
    WORD Hi() const { return HIWORD(static_cast<std::uint32_t>(LParam)); }
    void SetLo(WORD low) { LParam = MAKELPARAM(low, Hi()); }
    void SetHi(WORD high) { LParam = MAKELPARAM(Lo(), high); }
};
