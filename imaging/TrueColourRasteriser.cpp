#include "imaging/TrueColourRasteriser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void TrueColourRasteriser::BuildLevels(const Lighting& lighting)
{
    const Lighting& l = lighting;
    const Lighting& k = levelsLighting;
    if (levelsValid && l.ambient == k.ambient && l.reflect == k.reflect && l.specular == k.specular
        && l.highlight == k.highlight)
        return;
    levels.resize(std::size_t { 256 } * SphereShader::Levels);
    for (int intensity = 0; intensity < 256; ++intensity)
        for (int level = 0; level < SphereShader::Levels; ++level)
            levels[static_cast<std::size_t>(intensity) * SphereShader::Levels
                + static_cast<std::size_t>(level)]
                = static_cast<BYTE>(SphereShader::ShadeValue(
                    intensity, level, l.ambient, l.reflect, l.specular, l.highlight));
    levelsLighting = lighting;
    levelsValid = true;
}

bool TrueColourRasteriser::ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting)
{
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    if (canvas.BitsPerPixel() != 24 || canvas.DepthBuffer::Width() != width
        || canvas.DepthBuffer::Height() != height || width <= 0 || height <= 0)
        return false;
    BYTE* rows = canvas.Bits();
    if (rows == nullptr || canvas.DepthBuffer::Fill(-32768) != 0)
        return false;
    // attention, COLORREF: red in the low byte; the picture holds blue, green, red.
    const BYTE blue = GetBValue(lighting.background);
    const BYTE green = GetGValue(lighting.background);
    const BYTE red = GetRValue(lighting.background);
    // One row by pixels, the others copied from it: a three-byte pattern fills slowly.
    const auto stride = static_cast<std::size_t>(canvas.Stride());
    for (int x = 0; x < width; ++x) {
        const auto at = std::size_t { 3 } * static_cast<std::size_t>(x);
        rows[at] = blue;
        rows[at + 1] = green;
        rows[at + 2] = red;
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(rows + static_cast<std::size_t>(y) * stride, rows,
            std::size_t { 3 } * static_cast<std::size_t>(width));
    BuildLevels(lighting);
    const auto rowOf = [this](std::uint32_t channel) {
        return levels.data() + static_cast<std::size_t>(channel & 0xFF) * SphereShader::Levels;
    };
    // Front to back by the nearest depth a sphere reaches, so that most hidden pixels fail the
    // depth test before they are shaded; the ranks keep equal depths for the earlier sphere.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (ranks.size() != pixels)
        ranks.assign(pixels, 0);
    order.resize(spheres.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return spheres[a].depth + spheres[a].radius > spheres[b].depth + spheres[b].radius;
    });
    for (const std::uint32_t i : order) {
        const TrueColourSphere& s = spheres[i];
        canvas.DrawTrueColourSphere(s.x, s.y, s.depth, s.radius, rowOf(s.rgb >> 16), rowOf(s.rgb >> 8),
            rowOf(s.rgb), static_cast<std::int32_t>(i), ranks.data());
    }
    return true;
}
