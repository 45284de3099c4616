// DibBitmap: an off-screen picture kept as one packed device-independent bitmap.
//
// The block is laid out as the system's packed DIB, little-endian: a 40-byte BITMAPINFOHEADER
// (positive height, so rows are stored bottom-up), the colour table (2, 16 or 256 entries of
// blue, green, red, reserved; none for 24 bits), then height rows of stride bytes each, stride
// being the row's bits rounded up to whole 32-bit words. Row 0 comes first in memory and is the
// bottom row on screen. Pixel (x, y): 8 bits, byte x of row y; 4 bits, byte x / 2 with even x in
// the high nibble; 24 bits, bytes 3x .. 3x + 2 holding blue, green, red. 1-bit pictures take no
// pixel writes.
//
// ColourEntry, Bits, SetPixel and Clear lock the block when it is not locked yet and leave it
// locked; Create and Draw end with it unlocked. A failed Create leaves the bitmap empty and
// invalid: pixel writes find no memory and a query of Enabled reads 0.
#pragma once

#include "imaging/PixelGrid.h"
#include "platform/win/Gdi.h"

#include <cstdint>

// The sixteen colours a new 4- or 8-bit bitmap starts with. Index bits: blue 1, green 2, red 4,
// bright 8; the dark levels are 127 and index 8 is a 64-grey. Attention: blue, green, red order.
inline constexpr RGBQUAD StandardColourTable[16] = {
    { 0, 0, 0, 0 },
    { 127, 0, 0, 0 },
    { 0, 127, 0, 0 },
    { 127, 127, 0, 0 },
    { 0, 0, 127, 0 },
    { 127, 0, 127, 0 },
    { 0, 127, 127, 0 },
    { 127, 127, 127, 0 },
    { 64, 64, 64, 0 },
    { 255, 0, 0, 0 },
    { 0, 255, 0, 0 },
    { 255, 255, 0, 0 },
    { 0, 0, 255, 0 },
    { 255, 0, 255, 0 },
    { 0, 255, 255, 0 },
    { 255, 255, 255, 0 },
};

class DibBitmap : public PixelGrid {
public:
    static constexpr DWORD HeaderBytes = 40;
    static_assert(sizeof(BITMAPINFOHEADER) == HeaderBytes);

    DibBitmap() = default;

    // 0 on success; 1 for a size that is not positive, a depth other than 1, 4, 8 or 24, or
    // refused memory. The new picture is all index 0.
    [[nodiscard]] int Create(std::int16_t w, std::int16_t h, std::int16_t bits);
    // Every pixel byte, padding included, becomes the index (doubled into both nibbles for
    // 4 bits); 1 without memory.
    [[nodiscard]] int Clear(DWORD index);
    void SetPixel(std::int16_t x, std::int16_t y, DWORD value);
    // Colour-table entry i; null without memory or for an entry the table does not have.
    RGBQUAD* ColourEntry(std::int16_t i);
    // Pixel row 0; null without memory.
    BYTE* Bits();
    // Into bitmap through dc when bitmap is given (all rows), else onto dc at (x, y).
    // 0 when the picture was handed to the system, 1 when there was nothing to draw.
    int Draw(HDC dc, std::int16_t x, std::int16_t y, HBITMAP bitmap);

    std::int16_t BitsPerPixel() const { return bitsPerPixel; }
    DWORD ColourTableBytes() const { return colourTableBytes; }
    DWORD Stride() const { return stride; }
    DWORD ImageBytes() const { return imageBytes; }

protected:
    std::int16_t bitsPerPixel = 0;
    DWORD colourTableBytes = 0;
    DWORD stride = 0;
    DWORD imageBytes = 0;
};
