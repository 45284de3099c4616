// WOPalette: owns one logical palette of 256 entries.
//
// create() builds the record (version 0x300, 256 entries of red, green, blue, flags) in a
// temporary local block and makes the palette from it: the given entries, the rest black, or,
// without entries, the default table (32 entries of grey-blue steps, then 32 shades of each of the
// colours 1 to 7, bits 1 red, 2 green, 4 blue). Statuses are 0 for done and 1 for not done.
#pragma once

#include "platform/win/Gdi.h"
#include "platform/win/Types.h"

class WOPalette {
public:
    static constexpr int EntryCount = 256;

    WOPalette() = default;
    ~WOPalette();
    WOPalette(const WOPalette&) = delete;
    WOPalette& operator=(const WOPalette&) = delete;

    // 2 to the power of planes x bits per pixel of dc (of the screen when dc is 0), saturated to
    // 65535 for displays of 16 bits or more.
    static UINT colourCount(HDC dc = HDC());

    // Deletes the palette held and makes a new one from the first `count` entries (at most 256,
    // the rest black), or from the default table when entries is null or count <= 0.
    // 1 when the record or the palette cannot be made.
    [[nodiscard]] UINT create(const PALETTEENTRY* entries = nullptr, int count = 0);
    // Sets entries first .. first+count-1; 1 without change when entries is null, the range leaves
    // 0 .. 255, there is no palette, or the window system refuses.
    [[nodiscard]] UINT setEntries(const PALETTEENTRY* entries, int first, int count);
    // Selects the palette as a foreground palette into a DC of window and realizes it; when
    // system entries changed, invalidates the window with erase and returns 1, else 0.
    UINT realize(HWND window);
    // WM_PALETTECHANGED: unless window itself changed the palette, realizes it again and lets the
    // window system update the window's colours in place when entries changed. Returns 0.
    UINT paletteChanged(HWND window, HWND changer);

    HPALETTE handle() const { return palette; }
    // Deletes the palette, if any.
    void release();

private:
    // The palette selected into a DC of window and realized; the changed entry count.
    UINT realizeIn(HWND window, bool updateColours);

    HPALETTE palette;
};

// Entry i of the default table, 0 .. 255.
PALETTEENTRY WODefaultPaletteEntry(int index);
