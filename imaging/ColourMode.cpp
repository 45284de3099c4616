#include "imaging/ColourMode.h"

std::int16_t SolidColourIndex(COLORREF background)
{
    int index = 0;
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
    result.failures = canvas.Resize(width, height, mode == ColourMode::Dither ? 4 : 8);
    // Also after a failure: UpdatePalette then finds no 8-bit bitmap and changes nothing.
    if (mode == ColourMode::Palette256) {
        canvas.UpdatePalette(palette, 0);
        canvas.SetDither(false);
        result.backgroundIndex = 0;
    } else {
        canvas.SetDither(true);
        result.backgroundIndex = SolidColourIndex(background);
    }
    return result;
}
