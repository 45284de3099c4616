// CylinderShader: bonds drawn as lit cylinders into a canvas that already holds the spheres.
//
// A cylinder joins two picture points (column, row counting up, depth growing towards the viewer)
// with a radius in pixels; the half nearer the first end takes the first colour, the rest the
// second. Only its curved side is drawn: its ends sit inside the atoms' spheres, which are at least
// as wide in every style that draws cylinders, so an end-on cylinder (both ends on one pixel)
// draws nothing.
//
// At a pixel within the radius of the axis's image, the side seen is the one facing the viewer:
// with the screen distance from the axis s = r cos t, its unit normal is cos t e1 + sin t e2, where
// e1 lies in the picture plane across the axis and e2 is the axis's perpendicular nearest the view
// direction. The shade level is the sphere's rule, the normal dotted with the light vector (about
// 127 long), truncated, negative counting as 0 and at most 127; the depth is the axis's depth at
// that point plus the side's height. Both are computed in integers: per cylinder exact products of
// its end points and the light, per pixel an integer square root and fixed-point products.
//
// Depth rule with the spheres: a pixel is stored only where it is nearer than what the canvas
// holds, so equal depths keep the sphere drawn before and, among cylinders drawn in list order,
// the earlier one: nearest depth, then atoms before bonds, then the lower bond.
#pragma once

#include "imaging/SphereCanvas.h"

#include <cstdint>
#include <vector>

struct SceneCylinder {
    std::int16_t x0 = 0, y0 = 0, depth0 = 0;
    std::int16_t x1 = 0, y1 = 0, depth1 = 0;
    std::int16_t radius = 0;
    std::int16_t colour0 = 0; // taken & 7, the half at the first end
    std::int16_t colour1 = 0;
};

// Draws each cylinder in list order into canvas with its shader's tables and dither setting,
// through PlotPixel (depth tested, dropped outside the picture).
void DrawCylinders(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders);
void DrawCylinder(SphereCanvas& canvas, const SceneCylinder& cylinder);
// Whether the canvas lets DrawCylinderBand store its pixels (4 or 8 bits, depth tested).
bool StoresDirectly(SphereCanvas& canvas);
// The rows firstRow .. endRow - 1 of DrawCylinders, for a canvas that StoresDirectly, with the
// record the caller had from BeginDrawing: distinct bands may be drawn on distinct threads, and
// together give DrawCylinders' picture.
void DrawCylinderBand(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, int firstRow,
    int endRow, const SphereCanvas::DrawnRows& record);
