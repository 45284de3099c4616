// The range and position of scroll-bar controls. See User.h.
#include "platform/win/User.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>

using namespace user_internal;

// Stores the range and position of a scroll bar in its window record and tells the host after each
// change. Both setters hold the position inside the range, and an unknown window reads as 0.
int SetScrollPos(HWND window, int, int position, BOOL)
{
    WindowRecord* w = Find(window);
    if (!w)
        return 0;
    int previous = w->scrollPos;
    // The ends are sorted because std::clamp needs low before high and a range may run backwards:
    // with 100 to 0, position 120 becomes 100.
    w->scrollPos
        = std::clamp(position, std::min(w->scrollMin, w->scrollMax), std::max(w->scrollMin, w->scrollMax));
    GetHost().WindowChanged(window);
    return previous;
}

int GetScrollPos(HWND window, int)
{
    const WindowRecord* w = Find(window);
    return w ? w->scrollPos : 0;
}

void SetScrollRange(HWND window, int, int minimum, int maximum, BOOL)
{
    WindowRecord* w = Find(window);
    if (!w)
        return;
    w->scrollMin = minimum;
    w->scrollMax = maximum;
    // A narrower range pulls the position in: 80 becomes 50 when the range turns to 0 to 50.
    w->scrollPos = std::clamp(w->scrollPos, std::min(minimum, maximum), std::max(minimum, maximum));
    GetHost().WindowChanged(window);
}

void GetScrollRange(HWND window, int, int* minimum, int* maximum)
{
    const WindowRecord* w = Find(window);
    if (minimum)
        *minimum = w ? w->scrollMin : 0;
    if (maximum)
        *maximum = w ? w->scrollMax : 0;
}
