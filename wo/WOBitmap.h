// WOBitmap: owns one bitmap, shown through a memory device context of its own (the WODC part).
//
// The bitmap is selected into the memory DC while it is held; release() puts the DC's own bitmap
// back, deletes the DC, then deletes the bitmap ("Bitmap failed to delete!" when that fails; the
// handle is forgotten all the same). Sizes are in pixels.
//
// load() has no bitmap resources to load from on this system (the resource table holds none), so
// it releases what it holds and returns 0, the failure the caller already handles.
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/Types.h"
#include "wo/WODC.h"
#include "wo/WOPoint.h"

class WOBitmap : public WODC {
public:
    WOBitmap() = default;
    ~WOBitmap();
    WOBitmap(const WOBitmap&) = delete;
    WOBitmap& operator=(const WOBitmap&) = delete;

    // The bitmap handle, or 0 when the resource cannot be loaded.
    HBITMAP load(HINSTANCE instance, ResourceId name, HDC dc);
    // A width x height bitmap compatible with dc, selected into a memory DC and filled black.
    // Returns the bitmap handle, 0 when the bitmap or its DC cannot be made (nothing is held then).
    HBITMAP create(HDC dc, int width, int height);

    HBITMAP handle() const { return bitmap; }
    // Width and height; (0, 0) when nothing is held.
    WOPoint size() const { return extent; }

    void release();

private:
    // Makes the memory DC for the held bitmap and selects it; false (nothing held) on failure.
    bool show(HDC dc);

    WOPoint extent;
    HBITMAP bitmap;
};
