/*
 * Makes a bitmap and keeps it selected in a memory DC for as long as it is held, so the inherited
 * drawing and copy members work on it directly.
 */
#include "wo/WOBitmap.h"

#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "wo/WOAlert.h"
#include "wo/WOBrush.h"

WOBitmap::~WOBitmap() { release(); }

void WOBitmap::release()
{
    // Goes first: a bitmap still selected into a DC cannot be deleted.
    WODC::release();
    if (bitmap && !DeleteObject(bitmap))
        WOAlert(WOText::BitmapDelete, WOText::DeleteTitle, MB_ICONINFORMATION);
    bitmap = HBITMAP();
    extent = WOPoint();
}

bool WOBitmap::show(HDC dc)
{
    // createCompatible() runs WODC::release() only, so the bitmap just made survives it.
    if (!createCompatible(dc) || !selectBitmap(bitmap)) {
        release();
        return false;
    }
    return true;
}

HBITMAP WOBitmap::load(HINSTANCE, ResourceId, HDC)
{
    release();
    return HBITMAP();
}

HBITMAP WOBitmap::create(HDC dc, int width, int height)
{
    release();
    bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!bitmap || !show(dc))
        return HBITMAP();
    extent = WOPoint(width, height);
    WOBrush black(RGB(0, 0, 0));
    (void)fill(WORect(0, 0, width, height), black.handle());
    return bitmap;
}
