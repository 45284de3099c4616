// WODC: owns one device context and undoes the selections made through it.
//
// A device context is given back the way it was obtained, which WODC records when it takes it:
//   - attach(HWND): the window's client-area DC from GetDC, given back with ReleaseDC(window, dc);
//   - the constructor or attach(HDC): a DC from elsewhere, given back with ReleaseDC(0, dc);
//   - createCompatible(HDC): a memory DC made here, deleted with DeleteDC.
// So a DC handed over is given away: hand over no DC that is still needed afterwards (a paint DC
// before EndPaint, say).
// The first brush, pen and bitmap selection through selectBrush/selectPen/selectBitmap keeps the
// object it displaced; release() selects those back before giving the DC back. A WODC destroyed
// while such a selection is outstanding warns once per kind ("Pen still selected in DC", title
// "WODC") and then undoes it. line(), outline() and frame3d() put back what they select themselves.
//
// Coordinates are device pixels; lines leave out their end pixel. Without a device context (an
// attach that failed) the drawing members draw nothing.
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Types.h"
#include "wo/WOPoint.h"
#include "wo/WORect.h"

class WOBitmap;

class WODC {
public:
    // frame3d flags; 0 is a sunken frame drawn outside the rectangle.
    static constexpr UINT Inside = 2;
    static constexpr UINT Raised = 4;

    explicit WODC(HDC dc = HDC());
    ~WODC();
    WODC(const WODC&) = delete;
    WODC& operator=(const WODC&) = delete;

    // Releases what it holds and takes a DC for the window's client area; returns it (0 when
    // the window system gives none).
    HDC attach(HWND window);
    // Releases what it holds and holds dc, to be given back with ReleaseDC(0, dc); the DC it
    // already holds is kept as it is.
    void attach(HDC dc);
    // Releases what it holds and makes a memory DC compatible with dc; returns it (0 on failure).
    HDC createCompatible(HDC dc);

    // Select an object; each returns the object it displaced (0 when the selection failed).
    HBRUSH selectBrush(HBRUSH brush);
    HPEN selectPen(HPEN pen);
    HBITMAP selectBitmap(HBITMAP bitmap);

    // A sunken, raised, inside or outside frame of `rings` one-pixel rings: dark grey 0x808080 and
    // the stock white pen. Sunken: dark top and left edges. Outside: the first ring lies one pixel
    // outside the rectangle. The top-right and bottom-left corner pixels of each ring stay undrawn.
    void frame3d(const WORect& rect, UINT flags, int rings);
    // A line from `from` up to, not including, `to`, with pen (the DC's own pen when 0).
    void line(WOPoint from, WOPoint to, HPEN pen = HPEN());
    int fill(const WORect& rect, HBRUSH brush);
    // The rectangle's outline with pen (the DC's own pen when 0), nothing filled.
    BOOL outline(const WORect& rect, HPEN pen = HPEN());
    BOOL copy(int x, int y, HDC source, int sourceX, int sourceY, int width, int height, DWORD rop);
    BOOL copy(int x, int y, const WOBitmap& bitmap, DWORD rop);
    BOOL copy(int x, int y, const WOBitmap& bitmap, const WORect& part, DWORD rop);

    HDC dc() const { return context; }
    HWND window() const { return owner; }
    bool isMemory() const { return memory; }

    // Puts back the saved brush, pen and bitmap, then gives the DC back as it was obtained.
    void release();

private:
    HBRUSH savedBrush;
    HPEN savedPen;
    HBITMAP savedBitmap;
    bool memory = false;
    HDC context;
    HWND owner;
};
