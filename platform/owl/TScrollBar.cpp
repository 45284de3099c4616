// A scroll-bar control object. See TScrollBar.h for the contract.
#include "platform/owl/TScrollBar.h"

#include <algorithm>

TScrollBar::TScrollBar(TWindow* parent, int id)
    : TControl(parent, id)
{
}

void TScrollBar::SetRange(int low, int high)
{
    minimum = low;
    maximum = high;
    // std::clamp needs its lower bound first, and a range may run backwards: SetRange(10, 0) turns
    // position 25 into 10.
    position = std::clamp(position, std::min(low, high), std::max(low, high));
    if (HWindow)
        SetScrollRange(HWindow, SB_CTL, low, high, FALSE);
}

void TScrollBar::GetRange(int& low, int& high) const
{
    low = minimum;
    high = maximum;
}

void TScrollBar::SetPosition(int value)
{
    // The field is updated even without a window, so GetPosition can answer from it.
    position = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    if (HWindow)
        SetScrollPos(HWindow, SB_CTL, position, TRUE);
}

// Once a window exists, its own scroll position is the one that counts.
int TScrollBar::GetPosition() const { return HWindow ? GetScrollPos(HWindow, SB_CTL) : position; }

int TScrollBar::DeltaPos(int delta)
{
    // In the range 0 to 100, a page right from 95 asks for 105 and ends at 100.
    SetPosition(GetPosition() + delta);
    return GetPosition();
}

bool TScrollBar::HandleScroll(WPARAM code, int thumbPosition)
{
    switch (code) {
    case SB_LINELEFT:
        DeltaPos(-LineMagnitude);
        break;
    case SB_LINERIGHT:
        DeltaPos(LineMagnitude);
        break;
    case SB_PAGELEFT:
        DeltaPos(-PageMagnitude);
        break;
    case SB_PAGERIGHT:
        DeltaPos(PageMagnitude);
        break;
    // Handling both codes moves the thumb during the drag as well as at its end.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        SetPosition(thumbPosition);
        break;
    case SB_TOP:
        SetPosition(minimum);
        break;
    case SB_BOTTOM:
        SetPosition(maximum);
        break;
    default: // SB_ENDSCROLL and anything unknown: nothing moves
        break;
    }
    return true;
}
