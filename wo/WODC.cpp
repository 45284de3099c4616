/*
 * Holds a device context from the moment it is taken until it is given back, and draws on it in
 * between. The attach() overloads and createCompatible() call release() before they take another
 * DC, so one object can serve several in turn. The saved handles double as flags: a non-zero one
 * means that a selection made through the select members is still outstanding. The drawing members
 * bypass those handles and undo their own selections before they return.
 */
#include "wo/WODC.h"

#include "platform/win/User.h"
#include "wo/WOAlert.h"
#include "wo/WOBitmap.h"
#include "wo/WOPen.h"

WODC::WODC(HDC dc)
    : context(dc)
{
}

WODC::~WODC()
{
    // The checks must run before release(), which clears the saved handles. ~WOBitmap() has
    // already released by the time it gets here, so its own selected bitmap raises no warning.
    if (savedBrush)
        WOAlert(WOText::BrushStillSelected, WOText::DCTitle, MB_ICONEXCLAMATION);
    if (savedPen)
        WOAlert(WOText::PenStillSelected, WOText::DCTitle, MB_ICONEXCLAMATION);
    if (savedBitmap)
        WOAlert(WOText::BitmapStillSelected, WOText::DCTitle, MB_ICONEXCLAMATION);
    release();
}

void WODC::release()
{
    // Selected back while the context is still valid; this also frees the displaced objects for
    // deletion by their owners.
    if (savedBrush)
        (void)SelectObject(context, savedBrush);
    if (savedPen)
        (void)SelectObject(context, savedPen);
    if (savedBitmap)
        (void)SelectObject(context, savedBitmap);
    savedBrush = HBRUSH();
    savedPen = HPEN();
    savedBitmap = HBITMAP();
    if (context) {
        if (memory)
            (void)DeleteDC(context);
        else
            (void)ReleaseDC(owner, context);
    }
    context = HDC();
    owner = HWND();
    memory = false;
}

HDC WODC::attach(HWND window)
{
    release();
    owner = window;
    context = GetDC(window);
    return context;
}

void WODC::attach(HDC dc)
{
    // Releasing the DC it already holds would leave it holding a DC given back.
    if (dc == context && !memory)
        return;
    release();
    context = dc;
}

HDC WODC::createCompatible(HDC dc)
{
    release();
    context = CreateCompatibleDC(dc);
    memory = static_cast<bool>(context);
    return context;
}

HBRUSH WODC::selectBrush(HBRUSH brush)
{
    HBRUSH previous = SelectObject(context, brush);
    // Only the first displaced brush is kept: after selecting A and then B, release() brings back
    // the DC's original brush, not A.
    if (!savedBrush)
        savedBrush = previous;
    return previous;
}

HPEN WODC::selectPen(HPEN pen)
{
    HPEN previous = SelectObject(context, pen);
    if (!savedPen)
        savedPen = previous;
    return previous;
}

HBITMAP WODC::selectBitmap(HBITMAP bitmap)
{
    HBITMAP previous = SelectObject(context, bitmap);
    if (!savedBitmap)
        savedBitmap = previous;
    return previous;
}

void WODC::line(WOPoint from, WOPoint to, HPEN pen)
{
    HPEN previous = pen ? SelectObject(context, pen) : HPEN();
    (void)MoveTo(context, from.x, from.y);
    (void)LineTo(context, to.x, to.y);
    // previous is 0 without a pen or when the selection failed; there is nothing to put back then.
    if (previous)
        (void)SelectObject(context, previous);
}

void WODC::frame3d(const WORect& rect, UINT flags, int rings)
{
    WOPen light;
    WOPen dark;
    light.useStock(WHITE_PEN);
    dark.setColour(RGB(128, 128, 128));
    bool raised = (flags & Raised) != 0;
    bool inside = (flags & Inside) != 0;
    HPEN topLeft = raised ? light.handle() : dark.handle();
    HPEN bottomRight = raised ? dark.handle() : light.handle();

    // p2 names the last covered pixel, not the exclusive corner: the right and bottom edges are
    // drawn on it. Outside, the first ring starts one pixel further out instead.
    WOPoint p1(rect.left, rect.top);
    WOPoint p2(rect.right, rect.bottom);
    const WOPoint one(1, 1);
    // With left and top 10 and right and bottom 20, the first ring has its corners at (10, 10) and
    // (19, 19) inside, or (9, 9) and (20, 20) outside. The second has (11, 11) and (18, 18), or
    // (8, 8) and (21, 21).
    if (inside)
        p2 = p2 - one;
    else
        p1 = p1 - one;
    for (int ring = 0; ring < rings; ++ring) {
        // Both lines of a pair start at the corner they share, so that pixel is drawn although
        // each line leaves out its end.
        line(p1, WOPoint(p2.x, p1.y), topLeft);
        line(p1, WOPoint(p1.x, p2.y), topLeft);
        line(p2, WOPoint(p2.x, p1.y), bottomRight);
        line(p2, WOPoint(p1.x, p2.y), bottomRight);
        if (inside) {
            p1 = p1 + one;
            p2 = p2 - one;
        } else {
            p1 = p1 - one;
            p2 = p2 + one;
        }
    }
}

int WODC::fill(const WORect& rect, HBRUSH brush)
{
    RECT area = rect.toRECT();
    return FillRect(context, &area, brush);
}

BOOL WODC::outline(const WORect& rect, HPEN pen)
{
    // Rectangle() fills with the current brush; the hollow one leaves the inside untouched.
    HBRUSH previousBrush = SelectObject(context, HBRUSH(GetStockObject(HOLLOW_BRUSH)));
    HPEN previousPen = pen ? SelectObject(context, pen) : HPEN();
    BOOL done = Rectangle(context, rect.left, rect.top, rect.right, rect.bottom);
    if (previousPen)
        (void)SelectObject(context, previousPen);
    if (previousBrush)
        (void)SelectObject(context, previousBrush);
    return done;
}

BOOL WODC::copy(int x, int y, HDC source, int sourceX, int sourceY, int width, int height, DWORD rop)
{
    return BitBlt(context, x, y, width, height, source, sourceX, sourceY, rop);
}

BOOL WODC::copy(int x, int y, const WOBitmap& bitmap, DWORD rop)
{
    WOPoint size = bitmap.size();
    return BitBlt(context, x, y, size.x, size.y, bitmap.dc(), 0, 0, rop);
}

BOOL WODC::copy(int x, int y, const WOBitmap& bitmap, const WORect& part, DWORD rop)
{
    return BitBlt(context, x, y, part.width(), part.height(), bitmap.dc(), part.left, part.top, rop);
}
