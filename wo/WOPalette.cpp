#include "wo/WOPalette.h"

#include "platform/win/Memory.h"
#include "platform/win/User.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT PaletteVersion = 0x300;
// The header (version, count) is 4 bytes and the entries follow it; the block is sized as
// sizeof(LOGPALETTE) + 256 entries, whose first entry is counted twice: 4 bytes to spare.
constexpr UINT RecordBytes = sizeof(LOGPALETTE) + WOPalette::EntryCount * sizeof(PALETTEENTRY);
static_assert(RecordBytes == 1032);

BYTE Shade(int value) { return static_cast<BYTE>(value); }

} // namespace

PALETTEENTRY WODefaultPaletteEntry(int index)
{
    if (index < 32) {
        // A 4 x 4 ramp of red and green, twice: dark blue below 16, light blue from 16.
        return PALETTEENTRY { Shade((index % 4) * 64 + 3), Shade(((index / 4) % 4) * 64 + 3),
            Shade(index >= 16 ? 131 : 3), 0 };
    }
    int colour = index / 32; // 1 .. 7: bit 1 red, bit 2 green, bit 4 blue
    BYTE level = Shade(8 * (index % 32) + 3);
    return PALETTEENTRY { (colour & 1) ? level : BYTE { 0 }, (colour & 2) ? level : BYTE { 0 },
        (colour & 4) ? level : BYTE { 0 }, 0 };
}

WOPalette::~WOPalette() { release(); }

void WOPalette::release()
{
    // A palette the system refuses to delete is forgotten all the same; no box names palettes.
    if (palette)
        (void)DeleteObject(palette);
    palette = HPALETTE();
}

UINT WOPalette::colourCount(HDC dc)
{
    // Without a DC, measure the screen: its DC, or a memory DC compatible with it when the window
    // system hands out no DC for the screen itself.
    HDC screen;
    HDC memory;
    if (!dc) {
        dc = screen = GetDC(HWND());
        if (!dc)
            dc = memory = CreateCompatibleDC(HDC());
    }
    long bits = long { GetDeviceCaps(dc, PLANES) } * GetDeviceCaps(dc, BITSPIXEL);
    if (screen)
        (void)ReleaseDC(HWND(), screen);
    if (memory)
        (void)DeleteDC(memory);
    // 2^16 and more do not fit 16 bits: saturate rather than give 0.
    if (bits >= 16)
        return 0xFFFF;
    return static_cast<UINT>(1u << std::max(bits, 0L));
}

UINT WOPalette::create(const PALETTEENTRY* entries, int count)
{
    release();
    HLOCAL record = LocalAlloc(LHND, RecordBytes);
    auto* bytes = static_cast<unsigned char*>(LocalLock(record));
    if (bytes == nullptr) {
        (void)LocalFree(record);
        return 1;
    }
    const WORD header[2] = { PaletteVersion, EntryCount };
    std::memcpy(bytes, header, sizeof header);
    unsigned char* table = bytes + sizeof header;
    if (entries != nullptr && count > 0) {
        // The block is zero-filled, so the entries beyond count are black with flags 0.
        std::size_t given = static_cast<std::size_t>(std::min(count, EntryCount));
        std::memcpy(table, entries, given * sizeof(PALETTEENTRY));
    } else {
        for (int i = 0; i < EntryCount; ++i) {
            PALETTEENTRY entry = WODefaultPaletteEntry(i);
            std::memcpy(table + static_cast<std::size_t>(i) * sizeof entry, &entry, sizeof entry);
        }
    }
    palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(bytes));
    (void)LocalUnlock(record);
    (void)LocalFree(record);
    return palette ? 0 : 1;
}

UINT WOPalette::setEntries(const PALETTEENTRY* entries, int first, int count)
{
    if (entries == nullptr || first < 0 || count < 0 || first > EntryCount - count || !palette)
        return 1;
    if (count == 0)
        return 0;
    UINT set = SetPaletteEntries(palette, static_cast<UINT>(first), static_cast<UINT>(count), entries);
    return set == static_cast<UINT>(count) ? 0 : 1;
}

UINT WOPalette::realizeIn(HWND window, bool updateColours)
{
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    UINT changed = RealizePalette(dc);
    if (changed > 0 && updateColours)
        (void)UpdateColors(dc);
    if (previous)
        (void)SelectPalette(dc, previous, FALSE);
    (void)ReleaseDC(window, dc);
    return changed;
}

UINT WOPalette::realize(HWND window)
{
    if (!palette || realizeIn(window, false) == 0)
        return 0;
    (void)InvalidateRect(window, nullptr, TRUE);
    return 1;
}

UINT WOPalette::paletteChanged(HWND window, HWND changer)
{
    if (palette && !(window == changer))
        (void)realizeIn(window, true);
    return 0;
}
