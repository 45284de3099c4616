// SphereShader: lit, shaded spheres turned into pixels, through five operations its owner supplies.
//
// Lighting: SetLightDirection scales the light vector to a length of about 127 (x right, y up,
// z towards the viewer). BuildShadeTables evaluates ambient, diffuse and specular light once into
// a shade table of 8 colours x 128 levels whose entries index a 256-entry colour table (blue,
// green, red, reserved; entry 0 the background, then the shades in order of first appearance,
// untaken entries black).
//
// DrawSphere (centre in picture pixels with y upwards, depth growing towards the viewer, radius in
// pixels, colour 0 .. 7) gives each pixel of the sphere's disc the height z of the two nested
// midpoint circles (CircleHeights.h), the shade level
//   min(127, (dx lightX) / R + (dy lightY) / R + (z lightZ) / R), negative counting as 0,
// each quotient truncated towards zero, and the depth z + centre depth, saturated to
// -32767 .. 32767 so that it never wraps and stays above the clear value -32768. The value stored
// is the shade's colour-table index, or with dither on its DitherIndex (0 .. 15).
//
// Every pixel of one sphere has one height, so each is stored once; the result equals the walk of
// the midpoint circles that visits edge pixels up to four times, also with the depth test off
// (where the last visit wins) and for ties (where the first one wins). Rows and columns are
// clipped to the surface before any pixel is shaded, so a sphere costs about its visible pixels.
//
// The five operations: PlotPixel, DepthBits, ColourTable, PixelBits, SurfaceInfo. A bare shader
// has no surface and draws nothing. StoreMode tells DrawSphere whether it may write the owner's
// memory itself, exactly as the owner's PlotPixel would, instead of one PlotPixel call per pixel.
#pragma once

#include "imaging/SphereScratch.h"
#include "platform/win/Gdi.h"
#include "platform/win/Types.h"

#include <cstdint>

class SphereShader {
public:
    static constexpr int Colours = 8;
    static constexpr int Levels = 128;
    static constexpr int ColourTableEntries = 256;
    // Each of the three quotients of a shade level lies in -127 .. 127.
    static constexpr int LevelBias = 3 * 127;

    // How DrawSphere stores a pixel: through PlotPixel, or straight into PixelBits (4 or 8 bits,
    // rows of the SurfaceInfo stride) with or without a test against DepthBits (one entry per
    // pixel, rows of surface width).
    enum class PixelStore : std::int16_t { Plot, Direct, DirectDepthTested };

    SphereShader() = default;
    virtual ~SphereShader() = default;
    SphereShader(const SphereShader&) = delete;
    SphereShader& operator=(const SphereShader&) = delete;

    // A vector of length 0 has no direction: it gives lightX = lightY = lightZ = 0, ambient light only.
    void SetLightDirection(std::int16_t x, std::int16_t y, std::int16_t z);
    // ambient, reflect and specular are clamped to 0 .. 255, highlight to 1 .. 16.
    void BuildShadeTables(std::int16_t ambient, std::int16_t reflect, std::int16_t specular,
        std::int16_t highlight, COLORREF background);
    void SetDither(bool on) { dither = on ? 1 : 0; }
    // One channel of intensity 0 .. 255 at shade level 0 .. 127 under the surface (clamped as
    // BuildShadeTables clamps it), before quantisation: the eight colours are its values for
    // intensities 0 and 255, a true-colour picture its values for the atom's own channels.
    static int ShadeValue(int intensity, int level, std::int16_t ambient, std::int16_t reflect,
        std::int16_t specular, std::int16_t highlight);
    void DrawSphere(std::int16_t centreX, std::int16_t centreY, std::int16_t centreDepth, std::int16_t radius,
        std::int16_t colour);

    // ---- The operations an owner supplies ----
    virtual void PlotPixel(std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t value);
    virtual std::int16_t* DepthBits();
    virtual const RGBQUAD* ColourTable();
    // The start of the owner's packed bitmap block (its header).
    virtual BYTE* PixelBits();
    // Leaves the values as they are in a bare shader. The stride is 32-bit: an 8-bit row of
    // 32765 pixels or more has 32768 bytes, which 16 bits would wrap.
    virtual void SurfaceInfo(
        std::int16_t& width, std::int16_t& height, std::int16_t& bitsPerPixel, std::int32_t& stride);
    virtual PixelStore StoreMode();
    // The part of the surface a sphere is about to draw into (inclusive bounds, inside the surface);
    // an owner that clears only what was drawn keeps it. Nothing in a bare shader.
    virtual void SphereArea(int left, int right, int bottom, int top);

    // ---- What the tables hold ----
    std::int16_t LightX() const { return lightX; }
    std::int16_t LightY() const { return lightY; }
    std::int16_t LightZ() const { return lightZ; }
    std::int16_t Dither() const { return dither; }
    // Colour-table index of colour (0 .. 7) at shade level (0 .. 127).
    WORD ShadeIndex(int colour, int level) const { return shade[colour & 7][level & 127]; }
    // DitherIndex of colour-table entry `entry` at the 64 positions (y & 7) * 8 + (x & 7).
    const BYTE* DitherPattern(int entry) const { return ditherPattern[entry & 255]; }
    // Grows by one with every BuildShadeTables, so that tables derived from these can be kept.
    unsigned TablesVersion() const { return tablesVersion; }

protected:
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    std::int16_t centreDepth = 0;
    std::int16_t radius = 0;
    std::int16_t lightX = 0;
    std::int16_t lightY = 0;
    std::int16_t lightZ = 0;
    std::int16_t colourIndex = 0;
    std::int16_t dither = 1;
    WORD shade[Colours][Levels] = {};
    RGBQUAD colourTable[ColourTableEntries] = {};
    std::int16_t surfaceWidth = 0;
    std::int16_t surfaceHeight = 0;
    std::int16_t surfaceBitsPerPixel = 0;
    std::int32_t surfaceStride = 0;
    std::int16_t* depthMemory = nullptr;
    BYTE* pixelMemory = nullptr;

private:
    struct Frame;
    void BuildDerivedTables();
    SphereScratch* StartFrame(int cx, int cy, int cz, int r, int width, int height, Frame& frame);
    void FillQuotients(const Frame& frame, SphereScratch& scratch);
    template <class SliceFunction>
    void ForEachSlice(const Frame& frame, SphereScratch& scratch, SliceFunction&& slice);
    template <int Bits, bool Dithered>
    void DrawDirect(const Frame& frame, SphereScratch& scratch, bool depthTested, bool saturated);
    void DrawPlotted(const Frame& frame, SphereScratch& scratch);

    // The colour-table index for every biased level sum, clamped as the shade level is.
    BYTE levelIndex[Colours][2 * LevelBias + 1] = {};
    // DitherIndex of every colour-table entry at every position (y & 7, x & 7).
    BYTE ditherPattern[ColourTableEntries][64] = {};

    unsigned tablesVersion = 0;
};
