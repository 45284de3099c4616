// A top-level window of a class of its own whose procedure leaves everything to DefWindowProc, for
// tests that need a real window handle and no behaviour of the program's.
#pragma once

#include "platform/win/User.h"

inline LRESULT PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Registers className on first use (RegisterClass refuses it afterwards, which is fine) and makes
// a window of it, width x height at (0, 0); null when the window could not be made.
inline HWND CreatePlainWindow(const char* className, int width, int height, HINSTANCE instance = HINSTANCE())
{
    WNDCLASS plain;
    plain.lpfnWndProc = PlainWindowProc;
    plain.lpszClassName = className;
    (void)RegisterClass(&plain);
    return CreateWindow(
        className, "", WS_OVERLAPPED, 0, 0, width, height, HWND(), HMENU(), instance, nullptr);
}
