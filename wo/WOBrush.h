// WOBrush: owns one brush, a created solid brush or one adopted from elsewhere.
//
// The brush is deleted on release and in the destructor; when deleting fails the "Brush failed to
// delete!" box appears and the handle is forgotten all the same. A brush that could not be created
// leaves the handle 0.
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Types.h"

class WOBrush {
public:
    explicit WOBrush(COLORREF colour);
    ~WOBrush();
    WOBrush(const WOBrush&) = delete;
    WOBrush& operator=(const WOBrush&) = delete;

    // Releases the brush and creates a solid one of the colour.
    void setColour(COLORREF colour);
    // Releases the brush and owns the given one from now on.
    void adopt(HBRUSH owned);

    HBRUSH handle() const { return brush; }
    void release();

private:
    HBRUSH brush;
};
