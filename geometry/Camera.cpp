#include "geometry/Camera.h"

#include <algorithm>

namespace {

constexpr int LargestClientSide = 32766; // so that W = side + 1 fits 16 bits

// s for a zoom level and view size m, with every division truncating towards zero. A 16-bit
// product would wrap for m >= 6554 at level 4, so the product is 32-bit and s is clamped to 32767
// (the same value wherever a 16-bit product would have been right).
std::int16_t ZoomScaleFor(std::int16_t level, std::int16_t m)
{
    const std::int32_t size = m;
    std::int32_t scale = 0;
    if (level == 0)
        scale = size / 2;
    else if (level > 0)
        scale = size * (level + 1) / 2;
    else
        scale = size / (2 * (1 - level));
    return SaturateToInt16(scale);
}

} // namespace

void Camera::SetPictureSize(int clientWidth, int clientHeight)
{
    pictureWidth = static_cast<std::int16_t>(std::clamp(clientWidth, 0, LargestClientSide) + 1);
    pictureHeight = static_cast<std::int16_t>(std::clamp(clientHeight, 0, LargestClientSide) + 1);
    centreX = static_cast<std::int16_t>(pictureWidth / 2);
    centreY = static_cast<std::int16_t>(pictureHeight / 2);
    viewSize = std::min(pictureWidth, pictureHeight);
    radiansPerPixel = ToFiniteFloat(TurnPerViewSize / static_cast<double>(viewSize));
    FitView();
}

void Camera::FitView()
{
    viewScale = ZoomScaleFor(zoomLevel, viewSize);
    const float s = static_cast<float>(viewScale);
    zoomScale = Matrix4::Scaling(s, s, s);
    BuildViewMatrix();
}

void Camera::SetRotation(const Matrix4& newRotation)
{
    rotation = newRotation;
    BuildViewMatrix();
}

void Camera::SetLookAt(Vector3 point)
{
    lookAt = point;
    BuildViewMatrix();
}

void Camera::BuildViewMatrix()
{
    viewMatrix = ScaledRotation(zoomScale, rotation);
    // At the origin the translation stays exactly 0, so the fitted view's pixels are unchanged.
    if (lookAt.x == 0.0f && lookAt.y == 0.0f && lookAt.z == 0.0f)
        return;
    const Vector3 moved = Transform(lookAt, viewMatrix);
    viewMatrix(3, 0) = -moved.x;
    viewMatrix(3, 1) = -moved.y;
    viewMatrix(3, 2) = -moved.z;
}

void Camera::ViewFrom(ViewSide side)
{
    switch (side) {
    case ViewSide::Right:
        SetRotation(Matrix4::RotationY(-QuarterTurn));
        return;
    case ViewSide::Left:
        SetRotation(Matrix4::RotationY(QuarterTurn));
        return;
    case ViewSide::Top:
        SetRotation(Matrix4::RotationX(QuarterTurn));
        return;
    case ViewSide::Bottom:
        SetRotation(Matrix4::RotationX(-QuarterTurn));
        return;
    case ViewSide::Front:
        SetRotation(Matrix4::RotationY(0.0f));
        return;
    case ViewSide::Back:
        SetRotation(Matrix4::RotationY(HalfTurn));
        return;
    }
}

std::int16_t Camera::ZoomIn()
{
    if (zoomLevel >= MaxZoomLevel)
        return 0;
    ++zoomLevel;
    FitView();
    return 1;
}

std::int16_t Camera::ZoomOut()
{
    if (zoomLevel <= MinZoomLevel)
        return 0;
    --zoomLevel;
    FitView();
    return 1;
}

std::int16_t Camera::ZoomNormal()
{
    if (zoomLevel == 0)
        return 0;
    zoomLevel = 0;
    FitView();
    return 1;
}

std::int32_t Camera::DepthDivisor(float z) const
{
    // Exact in double; in float, z = 101.0000076 with m = 301 would round 500.99999 up to 501.
    const double eyeDistance = 2.0 * static_cast<double>(viewSize);
    return SaturateToInt32(TruncToInt64(eyeDistance - static_cast<double>(z)));
}

ProjectedPoint Camera::ProjectPoint(Vector3 p) const
{
    ProjectedPoint image;
    image.z = p.z;
    const std::int64_t d = DepthDivisor(p.z);
    if (d <= 0)
        return image;
    image.inFront = true;
    // |trunc(x)| < 2^31 and m < 2^15, so the product fits 64 bits.
    const std::int64_t m = viewSize;
    const std::int64_t x = SaturateToInt32(TruncToInt64(static_cast<double>(p.x)));
    const std::int64_t y = SaturateToInt32(TruncToInt64(static_cast<double>(p.y)));
    image.x = centreX + x * m / d;
    image.y = centreY - y * m / d;
    return image;
}

std::int64_t Camera::ProjectedRadius(float radius, float z) const
{
    const std::int32_t d = DepthDivisor(z);
    if (d <= 0)
        return 0;
    const double pixels = static_cast<double>(viewScale) * static_cast<double>(radius)
        * static_cast<double>(viewSize) / static_cast<double>(d);
    return TruncToInt64(pixels);
}
