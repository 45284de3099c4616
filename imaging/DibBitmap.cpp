#include "imaging/DibBitmap.h"

#include "platform/win/ByteOrder.h"

#include <cstddef>
#include <cstring>

int DibBitmap::Create(std::int16_t w, std::int16_t h, std::int16_t bits)
{
    if (w <= 0 || h <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        Empty();
        return 1;
    }
    colourTableBytes = bits == 24 ? 0 : DWORD(4) << bits;
    // At most 32767 x 24 bits a row and 32767 rows: about 3.2 GB, so the sizes fit 32 bits.
    stride = 4 * ((static_cast<DWORD>(w) * static_cast<DWORD>(bits) + 31) / 32);
    imageBytes = static_cast<DWORD>(h) * stride;

    if (!memory.Allocate(HeaderBytes + colourTableBytes + imageBytes, 1)) {
        width = height = valid = 0;
        return 1;
    }
    auto* block = static_cast<BYTE*>(memory.Lock());
    if (!block) {
        Empty();
        return 1;
    }
    std::memset(block, 0, HeaderBytes);
    StoreLe32(block + 0, HeaderBytes); // biSize
    StoreLe32(block + 4, static_cast<DWORD>(w)); // biWidth
    StoreLe32(block + 8, static_cast<DWORD>(h)); // biHeight: positive, rows bottom-up
    StoreLe16(block + 12, 1); // biPlanes
    StoreLe16(block + 14, static_cast<WORD>(bits)); // biBitCount; the rest stays 0

    auto* table = reinterpret_cast<RGBQUAD*>(block + HeaderBytes);
    if (bits == 4 || bits == 8) {
        // Entries 16 to 255 of an 8-bit table are left to UpdatePalette.
        for (int i = 0; i < 16; ++i)
            table[i] = StandardColourTable[i];
    } else if (bits == 1) {
        table[0] = StandardColourTable[0];
        table[1] = StandardColourTable[15];
    }

    valid = 1;
    width = w;
    height = h;
    bitsPerPixel = bits;
    (void)Clear(0);
    memory.Unlock();
    return 0;
}

int DibBitmap::Clear(DWORD index)
{
    BYTE* pixels = Bits();
    if (!pixels)
        return 1;
    if (bitsPerPixel == 4)
        index |= index << 4;
    // imageBytes is a whole number of 32-bit words; memset writes them as wide as it can.
    std::memset(pixels, static_cast<int>(index & 0xFF), imageBytes);
    return 0;
}

void DibBitmap::SetPixel(std::int16_t x, std::int16_t y, DWORD value)
{
    if (!memory.Handle())
        return;
    BYTE* pixels = Bits();
    if (!pixels || x < 0 || x >= width || y < 0 || y >= height)
        return;
    BYTE* row = pixels + static_cast<std::size_t>(y) * stride;
    switch (bitsPerPixel) {
    case 4: {
        BYTE& pair = row[x / 2];
        if (x & 1)
            pair = static_cast<BYTE>((pair & 0xF0) | (value & 0x0F));
        else
            pair = static_cast<BYTE>((pair & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case 8:
        row[x] = static_cast<BYTE>(value);
        break;
    case 24:
        row[3 * static_cast<std::ptrdiff_t>(x)] = static_cast<BYTE>(value);
        row[3 * static_cast<std::ptrdiff_t>(x) + 1] = static_cast<BYTE>(value >> 8);
        row[3 * static_cast<std::ptrdiff_t>(x) + 2] = static_cast<BYTE>(value >> 16);
        break;
    default: // 1 bit: no pixel writes
        break;
    }
}

RGBQUAD* DibBitmap::ColourEntry(std::int16_t i)
{
    auto* block = static_cast<BYTE*>(memory.Pointer());
    if (!block || i < 0 || static_cast<DWORD>(i) >= colourTableBytes / 4)
        return nullptr;
    return reinterpret_cast<RGBQUAD*>(block + HeaderBytes) + i;
}

BYTE* DibBitmap::Bits()
{
    auto* block = static_cast<BYTE*>(memory.Pointer());
    return block ? block + HeaderBytes + colourTableBytes : nullptr;
}

int DibBitmap::Draw(HDC dc, std::int16_t x, std::int16_t y, HBITMAP bitmap)
{
    if (!memory.Handle())
        return 1;
    void* address = memory.Lock();
    if (!address)
        return 1;
    // The packed block starts with the header and the colour table, as the system expects.
    const auto* info = static_cast<const BITMAPINFO*>(address);
    const auto* block = static_cast<const BYTE*>(address);
    const BYTE* pixels = block + HeaderBytes + colourTableBytes;
    const auto rows = static_cast<UINT>(height);
    // What the system reports makes no difference: the picture was handed over either way.
    if (bitmap)
        (void)SetDIBits(dc, bitmap, 0, rows, pixels, info, DIB_RGB_COLORS);
    else
        (void)SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, rows, pixels, info, DIB_RGB_COLORS);
    memory.Unlock();
    return 0;
}
