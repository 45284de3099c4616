// Camera: the orientation, zoom and perspective projection through which the molecule is shown.
//
// The main window holds one Camera by value. Model space is turned by `rotation`, scaled by
// `viewScale` pixels per model unit (`zoomScale`) into view space; `viewMatrix` does both. The eye
// sits on the +Z view axis at 2m from the view origin (m = `viewSize`), looking towards -Z, with the
// picture plane at distance m from the eye; the view axis meets the picture at (centreX, centreY).
// Screen x grows to the right, screen y downwards.
//
// The arithmetic is integer and fixes every pixel: values are truncated towards zero,
// d = trunc(2m - z) is the perspective divisor, and X = centreX + trunc(x) * m / d. Screen values
// are 16-bit, but values that do not fit 16 bits are never wrapped (see ProjectPoint, FitView):
// - d is kept as a 32-bit integer and trunc(x) * m is formed in 64 bits, identical whenever the
//   16-bit value fitted;
// - a point with d <= 0 is at or behind the eye: ProjectPoint reports it as not in front and never
//   divides; ProjectedRadius gives 0 for it;
// - X, Y and the radius come back as exact 64-bit integers, so a caller can skip an atom (or clip a
//   line) whose screen values fall outside -32768 .. 32767 instead of drawing a wrapped value;
// - the zoom scale s is computed in 32 bits and clamped to 32767.
// Every float-to-integer conversion goes through TruncToInt64 (NaN gives 0, never undefined).
#pragma once

#include "geometry/Matrix4.h"

#include <cstdint>

enum class ViewSide : std::int16_t { Right, Left, Top, Bottom, Front, Back };

// The screen image of a view-space point.
struct ProjectedPoint {
    bool inFront = false; // d > 0; when false, x and y are 0 and the point must be skipped
    std::int64_t x = 0; // screen column, a whole number; may exceed 16 bits near the eye
    std::int64_t y = 0; // screen row, downwards
    float z = 0.0f; // the view-space depth, unchanged

    // Whether x and y fit the 16-bit screen coordinates the drawing calls take.
    constexpr bool FitsScreen() const { return FitsInt16(x) && FitsInt16(y); }
};

struct Camera {
    static constexpr std::int16_t MinZoomLevel = -4;
    static constexpr std::int16_t MaxZoomLevel = 4;
    // The mouse turns the model by this many radians across m pixels (3.1415916, not pi).
    static constexpr double TurnPerViewSize = 3.1415916;
    static constexpr float QuarterTurn = 1.57075f; // the side views' angle, not pi / 2
    static constexpr float HalfTurn = 3.1415f; // the back view's angle, not pi

    Matrix4 rotation = Matrix4::Identity(); // orientation of the model
    Matrix4 zoomScale = Matrix4::Identity(); // Scaling(s, s, s), s = viewScale
    Matrix4 viewMatrix = Matrix4::Identity(); // ScaledRotation(zoomScale, rotation): model to view, in pixels
    std::int16_t zoomLevel = 0; // -4 .. 4
    std::int16_t viewScale = 0; // s: pixels per model unit on the view axis, before perspective
    std::int16_t pictureWidth = 0; // W = client width + 1
    std::int16_t pictureHeight = 0; // H = client height + 1
    std::int16_t centreX = 0; // W / 2
    std::int16_t centreY = 0; // H / 2
    std::int16_t viewSize = 0; // m = min(W, H)
    float radiansPerPixel = 0.0f; // k = 3.1415916 / m, used by the mouse rotation
    // The model point on the view axis, about which the model turns: the origin (the fitted
    // centre) unless the view was centred elsewhere. viewMatrix then moves it to the view origin.
    Vector3 lookAt {};

    // For a new client size in pixels. Sizes are clamped to 0 .. 32766 so that W and H fit 16 bits
    // and m is at least 1. Then fits the zoom scale (FitView).
    void SetPictureSize(int clientWidth, int clientHeight);

    // viewScale from zoomLevel and m, then zoomScale and viewMatrix.
    void FitView();

    // Replaces rotation and rebuilds viewMatrix; used by the mouse rotation and the animation.
    void SetRotation(const Matrix4& newRotation);

    // Replaces lookAt and rebuilds viewMatrix; zoom and rotation stay.
    void SetLookAt(Vector3 point);

    // Replaces rotation with the fixed view from that side; zoomLevel is unchanged.
    void ViewFrom(ViewSide side);

    // 1 when the zoom level changed (and the view was refitted), 0 when the step was ignored.
    [[nodiscard]] std::int16_t ZoomIn();
    [[nodiscard]] std::int16_t ZoomOut();
    [[nodiscard]] std::int16_t ZoomNormal();

    // d = trunc(2m - z) as a 32-bit integer; the point is in front of the eye when d > 0.
    std::int32_t DepthDivisor(float z) const;

    // The screen image of the view-space point p: X = centreX + trunc(x) * m / d,
    // Y = centreY - trunc(y) * m / d, integer division truncating towards zero.
    ProjectedPoint ProjectPoint(Vector3 p) const;

    // trunc(s * r * m / d) in pixels for a model radius r at view depth z, evaluated in double from
    // left to right; 0 when the point is at or behind the eye (d <= 0).
    std::int64_t ProjectedRadius(float radius, float z) const;

private:
    // viewMatrix from zoomScale, rotation and lookAt.
    void BuildViewMatrix();
};
