#include "imaging/SphereCanvas.h"

std::int16_t SphereCanvas::Resize(std::int16_t w, std::int16_t h, std::int16_t bits)
{
    const int failures = DepthBuffer::Create(w, h, -32767) + DibBitmap::Create(w, h, bits);
    return static_cast<std::int16_t>(failures);
}

void SphereCanvas::Clear(std::int32_t backgroundIndex)
{
    if (DepthBuffer::Enabled(-1) == 1)
        (void)DepthBuffer::Fill(-32768);
    if (DibBitmap::Enabled(-1) == 1)
        (void)DibBitmap::Clear(static_cast<DWORD>(backgroundIndex));
}

void SphereCanvas::UnlockBuffers()
{
    DepthBuffer::memory.Unlock();
    DibBitmap::memory.Unlock();
}

void SphereCanvas::UpdatePalette(HPALETTE palette, BYTE reserved)
{
    if (bitsPerPixel != 8 || !ColourEntry(0))
        return;
    RGBQUAD* bitmapTable = ColourEntry(0);
    const RGBQUAD* table = ColourTable();
    PALETTEENTRY entries[ColourTableEntries];
    for (int i = 0; i < ColourTableEntries; ++i) {
        bitmapTable[i] = RGBQUAD { table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, reserved };
        entries[i] = PALETTEENTRY { table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0 };
    }
    (void)SetPaletteEntries(palette, 0, ColourTableEntries, entries);
}

void SphereCanvas::PlotPixel(std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t value)
{
    if (DepthBuffer::Enabled(-1) == 1) {
        std::int16_t* entry = At(x, y);
        if (!entry || *entry >= depth)
            return;
        *entry = depth;
    }
    SetPixel(x, y, static_cast<DWORD>(value));
}

std::int16_t* SphereCanvas::DepthBits() { return static_cast<std::int16_t*>(DepthBuffer::memory.Lock()); }

BYTE* SphereCanvas::PixelBits() { return static_cast<BYTE*>(DibBitmap::memory.Lock()); }

void SphereCanvas::SurfaceInfo(
    std::int16_t& width, std::int16_t& height, std::int16_t& bits, std::int32_t& rowBytes)
{
    width = DibBitmap::width;
    height = DibBitmap::height;
    bits = bitsPerPixel;
    rowBytes = static_cast<std::int32_t>(stride);
}

SphereShader::PixelStore SphereCanvas::StoreMode()
{
    // The shader's own stores are PlotPixel's, for the picture formats it knows, and only while
    // every pixel of the bitmap has its depth entry.
    if (!DibBitmap::valid || (bitsPerPixel != 4 && bitsPerPixel != 8))
        return PixelStore::Plot;
    if (DepthBuffer::Enabled(-1) != 1)
        return PixelStore::Direct;
    if (DepthBuffer::width != DibBitmap::width || DepthBuffer::height != DibBitmap::height)
        return PixelStore::Plot;
    return PixelStore::DirectDepthTested;
}
