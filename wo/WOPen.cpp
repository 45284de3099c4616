/*
 * Keeps a created pen in step with its stored style, width and colour: each setter changes one
 * value and rebuilds the handle. Taking a stock pen leaves those values alone, ready for the next
 * created pen.
 */
#include "wo/WOPen.h"

#include "platform/win/User.h"
#include "wo/WOAlert.h"

WOPen::~WOPen() { release(); }

void WOPen::release()
{
    if (pen && !stock && !DeleteObject(pen))
        WOAlert(WOText::PenDelete, WOText::DeleteTitle, MB_ICONINFORMATION);
    pen = HPEN();
    stock = false;
}

void WOPen::useStock(int stockIndex)
{
    release();
    pen = HPEN(GetStockObject(stockIndex));
    stock = static_cast<bool>(pen);
}

void WOPen::create()
{
    release();
    pen = CreatePen(penStyle, penWidth, penColour);
}

void WOPen::setColour(COLORREF colour)
{
    penColour = colour;
    create();
}

void WOPen::setWidth(int width)
{
    penWidth = width;
    create();
}

void WOPen::setStyle(int style)
{
    penStyle = style;
    create();
}

void WOPen::assign(const WOPen& other)
{
    // Assigning a pen to itself would otherwise swap a stock pen for a created one.
    if (&other == this)
        return;
    penStyle = other.penStyle;
    penWidth = other.penWidth;
    penColour = other.penColour;
    create();
}
