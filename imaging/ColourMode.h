// ColourMode: how the picture reaches the screen, and what each mode sets up in a SphereCanvas.
//
//                   Dither                              Palette256
//   bitmap          4 bits, the 16 standard colours     8 bits, a copy of the shader's colour table
//   shader dither   on                                  off
//   pixel values    DitherIndex results, 0 .. 15        colour-table indices, 0 .. 255
//   background      SolidColourIndex(background)        0, the colour table's background entry
//
// TrueColour: a 24-bit bitmap without colour table, dither off, drawn by TrueColourRasteriser
// (each atom's own colour, the background colour exactly); the background index is unused (0).
//
// SetUpColourMode is the sequence both owners run after every size change and mode switch (the
// main window, and the preview control, which ignores the background index): Resize to the new
// size and depth, then in Palette256 UpdatePalette and dither off, in Dither dither on. The owner
// then clears to the background index and draws a frame; a failed Resize leaves the canvas without
// picture, which the main window reports.
#pragma once

#include "imaging/SphereCanvas.h"
#include "platform/win/Types.h"

#include <cstdint>

enum class ColourMode : std::int16_t { Palette256 = 0, Dither = 1, TrueColour = 2 };

// The standard colour a background colour (red in the low byte) is cleared to in Dither mode:
// 4, 2, 1 for red, green, blue above 64, and 8 as well for any of them above 127. No dithering.
std::int16_t SolidColourIndex(COLORREF background);

struct ColourModeSetUp {
    std::int16_t failures = 0; // what SphereCanvas::Resize returned: 0, or how many buffers failed
    std::int32_t backgroundIndex = 0; // what to clear the picture to
};

// Makes the 256-entry palette the window and the clipboard show a colour table (blue, green, red
// order) through: each component with its two lowest bits set, flags 0. The LOGPALETTE record is
// built in movable local memory of 1032 bytes (the whole record with its first entry, then 256 more).
// Returns false when that memory cannot be had; otherwise true, with `palette` the new palette, or 0
// when CreatePalette refused.
[[nodiscard]] bool CreatePaletteFromColourTable(const RGBQUAD* table, HPALETTE& palette);

[[nodiscard]] ColourModeSetUp SetUpColourMode(SphereCanvas& canvas, ColourMode mode, std::int16_t width,
    std::int16_t height, HPALETTE palette, COLORREF background);
