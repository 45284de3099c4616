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

// The pixels are the surface's own, or memory the desktop host lends for a window's client area
// (its image to show, so that the client area is held once): rows of Stride() pixels, valid until
// the surface is resized or given back. A copy of a surface always owns its pixels.
struct Surface {
    static constexpr int MaxSide = 32767;

    int width = 0;
    int height = 0;
    // The surface's own pixels; empty while the pixels are lent.
    std::vector<std::uint32_t> pixels;

    Surface() = default;
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface() = default;

    // New size, every pixel set to fill, in pixels of its own. Aborts like any vector when the heap
    // is exhausted; use TryResize where the size comes from outside.
    void Resize(int w, int h, std::uint32_t fill);
    // As Resize, but returns false (the surface unchanged) when the memory cannot be had.
    [[nodiscard]] bool TryResize(int w, int h, std::uint32_t fill);
    // Takes lent memory of w x h pixels (rows of stride pixels; w, h at most MaxSide), every
    // pixel set to fill; the surface's own pixels are freed.
    void Lend(std::uint32_t* memory, std::size_t stride, int w, int h, std::uint32_t fill);
    // Forgets lent memory: the surface is 0 x 0 afterwards.
    void GiveBack();
    bool Lent() const { return lent != nullptr; }
    // Pixels from one row to the next.
    std::size_t Stride() const { return lent ? lentStride : static_cast<std::size_t>(width); }
    // The pixels row after row without gaps.
    std::vector<std::uint32_t> Packed() const;

    std::uint32_t* Row(int y) { return Base() + static_cast<std::size_t>(y) * Stride(); }
    const std::uint32_t* Row(int y) const { return Base() + static_cast<std::size_t>(y) * Stride(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The pixel at (x, y); 0 outside the surface.
    std::uint32_t At(int x, int y) const { return Contains(x, y) ? Row(y)[x] : 0; }

private:
    std::uint32_t* Base() { return lent ? lent : pixels.data(); }
    const std::uint32_t* Base() const { return lent ? lent : pixels.data(); }

    std::uint32_t* lent = nullptr;
    std::size_t lentStride = 0;
};
