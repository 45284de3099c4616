// LiteralCanvas: the sphere rasteriser exactly as its steps read, the reference for DrawSphere.
//
// The outer midpoint circle walks the rows, DrawSlice walks each pair of rows cy -+ a with the
// inner circle, and every visit is a ShadePixel with its three truncating divisions and one
// PlotPixel (the canvas's own: depth test through At, then SetPixel). Edge pixels are visited up to
// four times. The arithmetic is int throughout, so cx - i and the decision variables never wrap;
// the colour is taken & 7 and the depth saturated to -32767 .. 32767, as in the production shader.
//
// With skipOffPicture the walk leaves out two kinds of calls that could only be clipped: slices
// whose two rows are both outside the picture, and the rest of an inner walk once i passes every
// column or j falls short of every column (each later pixel lies between offsets i and j, as
// i only grows, j only shrinks and i < j). The order of the visits inside the picture is
// unchanged; this keeps huge spheres affordable in tests.
#pragma once

#include "imaging/SphereCanvas.h"

#include <cstdint>
#include <string>

class LiteralCanvas : public SphereCanvas {
public:
    void LiteralDrawSphere(std::int16_t cx, std::int16_t cy, std::int16_t cz, std::int16_t r,
        std::int16_t colour, bool skipOffPicture = false);
    long long Visits() const { return visits; }

private:
    void DrawSlice(int a, int b);
    void ShadePixel(int x, int y, int z);

    bool skip = false;
    long long visits = 0;
};

// The first difference between two canvases of one size, depths first, then the bitmap block
// (header, colour table and pixels); an empty string when they are the same.
std::string FirstDifference(SphereCanvas& fast, SphereCanvas& literal);
