// A 32-bit picture that device contexts draw on: a window's client area or a memory bitmap.
//
// Pixels are row-major, top row first, each 0xFFRRGGBB (the layout of QImage::Format_RGB32).
// Attention: a COLORREF keeps red in the LOW byte; PixelFromColour/ColourFromPixel convert.
// Sizes are limited to 16-bit coordinates (at most 32767 each way); Resize clamps to 0..32767.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>
#include <vector>

constexpr std::uint32_t PixelFromColour(COLORREF colour)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(colour)) << 16)
        | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

constexpr COLORREF ColourFromPixel(std::uint32_t pixel)
{
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
}

struct Surface {
    static constexpr int MaxSide = 32767;

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // New size, every pixel set to fill. Aborts like any vector when the heap is exhausted; use
    // TryResize where the size comes from outside.
    void Resize(int w, int h, std::uint32_t fill);
    // As Resize, but returns false (the surface unchanged) when the memory cannot be had.
    [[nodiscard]] bool TryResize(int w, int h, std::uint32_t fill);

    std::uint32_t* Row(int y)
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const std::uint32_t* Row(int y) const
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The pixel at (x, y); 0 outside the surface.
    std::uint32_t At(int x, int y) const { return Contains(x, y) ? Row(y)[x] : 0; }
};
