// TrueColourRasteriser: the true-colour picture, each atom's own 24-bit colour shaded at the shade
// table's 128 levels without the colour table's quantisation, into a 24-bit SphereCanvas.
//
// Every sphere is drawn with SphereShader::DrawTrueColourSphere, so pixels, depths and levels are
// DrawSphere's and the depth rule is the scene's: the nearest depth wins, equal depths go to the
// sphere earlier in the list. The spheres go front to back (a rank per pixel keeps ties), which
// leaves the picture list order would. A channel's 128 values are ShadeValue's under the
// lighting, made once per lighting and intensity.
#pragma once

#include "imaging/Lighting.h"
#include "imaging/SphereCanvas.h"

#include <cstdint>
#include <vector>

struct TrueColourSphere {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    std::int16_t radius = 0;
    std::uint32_t rgb = 0; // 0xRRGGBB
};

class TrueColourRasteriser {
public:
    // The spheres of the next frame, in list order; cleared by the caller.
    std::vector<TrueColourSphere>& Spheres() { return spheres; }

    // Clears the canvas (24 bits per pixel, the depth buffer of its size) to the lighting's
    // background colour and the depth -32768, then draws Spheres(). False, nothing drawn, for a
    // canvas that is not such a picture.
    [[nodiscard]] bool ClearAndDraw(SphereCanvas& canvas, const Lighting& lighting);

private:
    void BuildLevels(const Lighting& lighting);

    std::vector<TrueColourSphere> spheres;
    std::vector<std::uint32_t> order; // drawing order
    std::vector<std::int32_t> ranks; // per pixel: the list position of the sphere that holds it
    // ShadeValue of every intensity 0 .. 255 at every level, by intensity: 256 rows of 128.
    std::vector<BYTE> levels;
    Lighting levelsLighting;
    bool levelsValid = false;
};
