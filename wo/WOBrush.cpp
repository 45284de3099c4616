/*
 * Keeps one brush handle and deletes it before another takes its place.
 */
#include "wo/WOBrush.h"

#include "platform/win/User.h"
#include "wo/WOAlert.h"

WOBrush::WOBrush(COLORREF colour)
    : brush(CreateSolidBrush(colour))
{
}

WOBrush::~WOBrush() { release(); }

void WOBrush::release()
{
    if (brush && !DeleteObject(brush))
        WOAlert(WOText::BrushDelete, WOText::DeleteTitle, MB_ICONINFORMATION);
    brush = HBRUSH();
}

void WOBrush::setColour(COLORREF colour)
{
    release();
    brush = CreateSolidBrush(colour);
}

void WOBrush::adopt(HBRUSH owned)
{
    // Adopting the brush already held would otherwise delete it and keep a dead handle.
    if (owned == brush)
        return;
    release();
    brush = owned;
}
