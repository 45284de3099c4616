/*
 * Draws a sphere one visited pixel at a time and reports where two canvases differ, so a faster
 * rasteriser can be held against a plain walk. The outer circle turns the radius into row offsets
 * and half-widths, an inner circle turns each of those into column offsets and heights, and each
 * resulting point is clipped, shaded and plotted. The sphere and surface values travel between
 * these steps in members set at the start of a draw. The canvas needs its size, light and shade
 * tables beforehand, because they are only read here.
 */
#include "LiteralCanvas.h"

#include "imaging/DitherIndex.h"

#include <algorithm>
#include <cstddef>

void LiteralCanvas::LiteralDrawSphere(std::int16_t cx, std::int16_t cy, std::int16_t cz, std::int16_t r,
    std::int16_t colour, bool skipOffPicture)
{
    skip = skipOffPicture;
    centreX = cx;
    centreY = cy;
    centreDepth = cz;
    SurfaceInfo(surfaceWidth, surfaceHeight, surfaceBitsPerPixel, surfaceStride);
    // Leaving on r <= 0 also keeps the divisions by radius in ShadePixel away from zero.
    if (cx + r < 0 || cx - r > surfaceWidth || cy + r < 0 || cy - r > surfaceHeight || r <= 0)
        return;
    depthMemory = DepthBits();
    pixelMemory = PixelBits();
    colourIndex = static_cast<std::int16_t>(colour & 7);
    radius = r;

    int x = 0;
    int y = r;
    // For r = 3, d runs -3, 3, 5 and the slices are (0, 3), (1, 3), (3, 1) and (2, 2). The swapped
    // slice is drawn only when y is about to shrink, so each row offset is walked once.
    int d = 3 - 2 * r;
    while (x < y) {
        DrawSlice(x, y);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            DrawSlice(y, x);
            y -= 1;
        }
        x += 1;
    }
    if (x == y)
        DrawSlice(y, x);
}

void LiteralCanvas::DrawSlice(int a, int b)
{
    const int cx = centreX;
    const int cy = centreY;
    if (skip && (cy - a < 0 || cy - a >= surfaceHeight) && (cy + a < 0 || cy + a >= surfaceHeight))
        return;
    // Columns of the picture lie at offsets near .. reach from the centre column.
    const int reach = std::max(cx, surfaceWidth - 1 - cx);
    // With width 61 and cx = 70, near is 10 and reach is 70: only offsets 10 to 70 can hit a
    // column.
    const int near = cx < 0 ? -cx : (cx > surfaceWidth - 1 ? cx - (surfaceWidth - 1) : 0);
    auto four = [&](int offset, int z) {
        ShadePixel(cx - offset, cy - a, z);
        ShadePixel(cx + offset, cy - a, z);
        ShadePixel(cx - offset, cy + a, z);
        ShadePixel(cx + offset, cy + a, z);
    };
    int i = 0;
    int j = b;
    int d = 3 - 2 * b;
    while (i < j) {
        if (skip && (i > reach || j < near))
            return;
        four(i, j);
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            d += 4 * (i - j) + 10;
            four(j, i);
            j -= 1;
        }
        i += 1;
    }
    if (i == j)
        four(i, j);
}

void LiteralCanvas::ShadePixel(int x, int y, int z)
{
    ++visits;
    if (x < 0 || x >= surfaceWidth || y < 0 || y >= surfaceHeight)
        return;
    const int dx = x - centreX;
    const int dy = y - centreY;
    // Each quotient is truncated on its own. Summing first would change levels: 5 / 3 + 5 / 3 is
    // 2, but 10 / 3 is 3.
    int level = (dx * lightX) / radius + (dy * lightY) / radius + (z * lightZ) / radius;
    level = std::clamp(level, 0, 127);
    const int depth = std::clamp(z + centreDepth, -32767, 32767);
    const int index = shade[colourIndex][level];
    int value = index;
    if (dither) {
        const RGBQUAD& entry = colourTable[index];
        value = DitherIndex(x, y, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
    PlotPixel(
        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(depth), value);
}

std::string FirstDifference(SphereCanvas& fast, SphereCanvas& literal)
{
    // The sizes come from fast alone, so both canvases must have the same dimensions and depth.
    const auto w = static_cast<std::size_t>(fast.DibBitmap::Width());
    const auto h = static_cast<std::size_t>(fast.DibBitmap::Height());
    const std::int16_t* a = fast.DepthBuffer::At(0, 0);
    const std::int16_t* b = literal.DepthBuffer::At(0, 0);
    for (std::size_t i = 0; i < w * h; ++i)
        if (a[i] != b[i])
            return "depth at " + std::to_string(i % w) + "," + std::to_string(i / w) + ": "
                + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
    const std::size_t bytes = 40 + fast.ColourTableBytes() + fast.ImageBytes();
    const auto* p = static_cast<const BYTE*>(fast.DibBitmap::Memory().Pointer());
    const auto* q = static_cast<const BYTE*>(literal.DibBitmap::Memory().Pointer());
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != q[i])
            return "block byte " + std::to_string(i) + ": " + std::to_string(p[i]) + " instead of "
                + std::to_string(q[i]);
    return {};
}
