/*
 * Turns the rectangle's exclusive corners into the position and size MoveWindow expects.
 */
#include "wo/WORect.h"

#include "platform/win/User.h"

BOOL WORect::moveWindow(HWND window) const { return MoveWindow(window, left, top, width(), height(), TRUE); }
