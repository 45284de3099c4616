// A scroll-bar control object: range, position, and the default handling of its notifications.
//
// HandleScroll moves the thumb: line left/right by LineMagnitude (1), page left/right by
// PageMagnitude (10), thumb track and thumb position to the dragged position, top and bottom to
// the ends, end-scroll not at all; the result is always clamped to the range. SetRange does not
// redraw; SetPosition clamps.
#pragma once

#include "platform/owl/TControl.h"

class TScrollBar : public TControl {
public:
    TScrollBar(TWindow* parent, int id);

    const char* GetClassName() override { return "SCROLLBAR"; }

    void SetRange(int minimum, int maximum);
    void GetRange(int& minimum, int& maximum) const;
    void SetPosition(int position);
    int GetPosition() const;
    // Moves the thumb by delta, clamped; returns the new position.
    int DeltaPos(int delta);

    bool HandleScroll(WPARAM code, int thumbPosition) override;

    int LineMagnitude = 1;
    int PageMagnitude = 10;

private:
    // Kept here too, so that a bar without a window still answers consistently.
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};
