// TSphere: the preview control of the Atom Surface dialog, one lit and shaded red sphere.
//
// A control of window class "TSphere" (the window library's default class attributes, with the
// program's cursor 201, an arrow with a light bulb) and itself a SphereCanvas: the depth test is
// off (one sphere needs none), the bitmap on. Built for one colour mode for its whole life:
//   Dither      4-bit picture, dithered pixels, no palette;
//   Palette256  8-bit picture of colour-table indices and a 256-entry palette of its own, a grey
//               ramp until the first SetSurface refills it from the shader's colour table.
//
// Size: the picture is (client width + 1) x (client height + 1), cleared to index 0; the sphere
// sits at the picture's centre (W / 2, H / 2) with radius min(W, H) / 2, all truncating. Paint
// draws the sphere (colour 1, red, depth 0) over the picture without clearing it, so the area
// around the disc keeps index 0: the chosen background in Palette256 (colour-table entry 0), black
// in Dither. Picture rows count upwards, as in every SphereCanvas.
//
// The light vector (x right, y up, z towards the viewer; only its direction matters) starts at
// (1, 1, 4); the dialog writes it at set-up and reads it on OK. A left click at client point
// (x, y) sets it to (2 (x - centre x), 2 (centre y - y), radius), a right click the same with
// -radius; each component is saturated to 16 bits. SetSurface rebuilds the shade tables (and in
// Palette256 the palette). Every invalidation leaves the background unerased.
//
// Palette messages (answered only when delivered; the window layer sends them to top-level
// windows): Dither ignores them; Palette256 realises the control's palette on a DC of its own and
// repaints when any entry changed, and the query replies 1 then, else 0.
//
// Without a picture (memory refused) nothing is drawn and the class background shows; without a
// palette, selecting and realising do nothing. Nothing is reported.
#pragma once

#include "imaging/ColourMode.h"
#include "imaging/SphereCanvas.h"
#include "platform/owl/TControl.h"
#include "wo/Owners.h"

#include <cstdint>

class TSphere : public TControl, public SphereCanvas {
public:
    struct LightVector {
        std::int16_t x = 1;
        std::int16_t y = 1;
        std::int16_t z = 4;
    };

    TSphere(TWindow* parent, int id, ColourMode mode);

    const char* GetClassName() override { return "TSphere"; }
    void GetWindowClass(WNDCLASS& windowClass) override;
    const TResponseTable& GetResponseTable() const override;

    void SetSurface(std::int16_t ambient, std::int16_t reflected, std::int16_t specular,
        std::int16_t highlight, COLORREF background);

    void WMPaint(TMessage& message);
    void WMSize(TMessage& message);
    void WMLButtonDown(TMessage& message);
    void WMRButtonDown(TMessage& message);
    void WMQueryNewPalette(TMessage& message);
    void WMPaletteChanged(TMessage& message);

    ColourMode Mode() const { return mode; }
    HPALETTE Palette() const { return palette.get(); }
    std::int16_t SphereCentreX() const { return sphereCentreX; }
    std::int16_t SphereCentreY() const { return sphereCentreY; }
    std::int16_t SphereRadius() const { return sphereRadius; }

    // Read and written directly by the dialog.
    LightVector light;

private:
    void PlaceLight(const TMessage& message, bool inFront);
    // Selects the palette into dc as a foreground palette and realises it; true when any system
    // entry changed.
    bool RealizeOn(HDC dc);

    const ColourMode mode;
    UniquePalette palette;
    std::int16_t sphereCentreX = 0;
    std::int16_t sphereCentreY = 0;
    std::int16_t sphereRadius = 0;
};
