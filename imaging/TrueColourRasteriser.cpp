#include "imaging/TrueColourRasteriser.h"

#include <algorithm>
#include <cstddef>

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
            levels[static_cast<std::size_t>(intensity * SphereShader::Levels + level)] = static_cast<BYTE>(
                SphereShader::ShadeValue(intensity, level, l.ambient, l.reflect, l.specular, l.highlight));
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
    const auto stride = static_cast<std::size_t>(canvas.Stride());
    for (int y = 0; y < height; ++y) {
        BYTE* row = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    BuildLevels(lighting);
    const auto rowOf = [this](std::uint32_t channel) {
        return levels.data() + static_cast<std::size_t>(channel & 0xFF) * SphereShader::Levels;
    };
    for (const TrueColourSphere& s : spheres)
        canvas.DrawTrueColourSphere(
            s.x, s.y, s.depth, s.radius, rowOf(s.rgb >> 16), rowOf(s.rgb >> 8), rowOf(s.rgb));
    return true;
}
