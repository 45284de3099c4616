/*
 * Prepares a canvas for one of three pixel depths and turns a colour table into a GDI palette.
 * SetUpColourMode resizes first, then sets palette and dithering, and returns the failure count
 * with the index to clear to, which only the dithered mode derives from the background.
 */
#include "imaging/ColourMode.h"

#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"

std::int16_t SolidColourIndex(COLORREF background)
{
    int index = 0;
    // The channels share bit 8, so one bright channel brightens the whole colour: red 200, green
    // 100, blue 0 gives 4 + 8, then 2, hence 14.
    auto channel = [&index](BYTE value, int bit) {
        if (value > 64)
            index |= bit;
        if (value > 127)
            index |= 8;
    };
    channel(GetRValue(background), 4);
    channel(GetGValue(background), 2);
    channel(GetBValue(background), 1);
    return static_cast<std::int16_t>(index);
}

ColourModeSetUp SetUpColourMode(SphereCanvas& canvas, ColourMode mode, std::int16_t width,
    std::int16_t height, HPALETTE palette, COLORREF background)
{
    ColourModeSetUp result;
    const std::int16_t bits = mode == ColourMode::Dither ? 4 : (mode == ColourMode::TrueColour ? 24 : 8);
    result.failures = canvas.Resize(width, height, bits);
    // Also after a failure: UpdatePalette then finds no 8-bit bitmap and changes nothing.
    if (mode == ColourMode::TrueColour) {
        canvas.SetDither(false);
        result.backgroundIndex = 0;
    } else if (mode == ColourMode::Palette256) {
        canvas.UpdatePalette(palette, 0);
        canvas.SetDither(false);
        result.backgroundIndex = 0;
    } else {
        canvas.SetDither(true);
        result.backgroundIndex = SolidColourIndex(background);
    }
    return result;
}

bool CreatePaletteFromColourTable(const RGBQUAD* table, HPALETTE& palette)
{
    constexpr UINT recordBytes = sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY);
    static_assert(recordBytes == 1032);
    palette = HPALETTE();
    const HLOCAL block = LocalAlloc(LMEM_MOVEABLE, recordBytes);
    auto* record = static_cast<LOGPALETTE*>(LocalLock(block));
    // A failed LocalAlloc ends here too, since locking a null handle gives null; LocalFree accepts
    // null.
    if (record == nullptr) {
        LocalFree(block);
        return false;
    }
    record->palVersion = 0x300;
    record->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        // Attention: the colour table is blue, green, red; the palette red, green, blue.
        PALETTEENTRY& entry = record->palPalEntry[i];
        // This rounds up within a group of four: 64 becomes 67, 255 stays 255.
        entry.peRed = static_cast<BYTE>(table[i].rgbRed | 3);
        entry.peGreen = static_cast<BYTE>(table[i].rgbGreen | 3);
        entry.peBlue = static_cast<BYTE>(table[i].rgbBlue | 3);
        entry.peFlags = 0;
    }
    // GDI keeps its own copy of the entries, so the record can be freed at once.
    palette = CreatePalette(record);
    LocalUnlock(block);
    LocalFree(block);
    return true;
}
