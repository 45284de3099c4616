// SphereProjection: the sphere a frame draws for an atom, as Transform, Camera::ProjectPoint and
// Camera::ProjectedRadius give it, computed inline for the projection loop of millions of atoms.
//
// The values are the same bit for bit: the same double expressions in the same order, and
// ProjectPoint's integer quotients trunc(t * m / d) taken from a division in double. With
// |t * m| < 2^31 * 2^15 = 2^46 the division rounds once, by at most |q| 2^-53 < 2^-7 / d, while a
// quotient q that is not whole lies at least 1/d from every whole number: the rounding never
// reaches one, and the truncation is exact.
#pragma once

#include "geometry/Camera.h"
#include "geometry/Numeric.h"
#include "imaging/SceneRasteriser.h"

#include <cstdint>

// trunc(a / d) for |a| < 2^46 and 0 < d < 2^31, exactly (see above).
inline std::int64_t TruncatedQuotient(std::int64_t a, std::int64_t d)
{
    return static_cast<std::int64_t>(static_cast<double>(a) / static_cast<double>(d));
}

class SphereProjection {
public:
    explicit SphereProjection(const Camera& camera)
        : eyeDistance(2.0 * static_cast<double>(camera.viewSize))
        , radiusScale(static_cast<double>(camera.viewScale))
        , viewSize(static_cast<double>(camera.viewSize))
        , m(camera.viewSize)
        , centreX(camera.centreX)
        , centreY(camera.centreY)
        , pictureHeight(camera.pictureHeight)
    {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column)
                entries[row * 3 + column] = static_cast<double>(camera.viewMatrix(row, column));
        }
    }

    // The sphere of the model point p with model radius r (colour left as it was); false where a
    // frame leaves it out: at or behind the eye, or a centre row, column or radius beyond 16 bits.
    bool Project(Vector3 p, float r, SceneSphere& sphere) const
    {
        const double x = static_cast<double>(p.x);
        const double y = static_cast<double>(p.y);
        const double z = static_cast<double>(p.z);
        const float viewX = ToFiniteFloat(x * Entry(0, 0) + y * Entry(1, 0) + z * Entry(2, 0) + Entry(3, 0));
        const float viewY = ToFiniteFloat(x * Entry(0, 1) + y * Entry(1, 1) + z * Entry(2, 1) + Entry(3, 1));
        const float viewZ = ToFiniteFloat(x * Entry(0, 2) + y * Entry(1, 2) + z * Entry(2, 2) + Entry(3, 2));
        const std::int32_t d = SaturateToInt32(TruncToInt64(eyeDistance - static_cast<double>(viewZ)));
        if (d <= 0)
            return false;
        const auto divisor = static_cast<double>(d);
        const std::int64_t column
            = centreX + TruncatedQuotient(SaturateToInt32(TruncToInt64(static_cast<double>(viewX))) * m, d);
        const std::int64_t row = pictureHeight
            - (centreY - TruncatedQuotient(SaturateToInt32(TruncToInt64(static_cast<double>(viewY))) * m, d));
        const std::int64_t radius = TruncToInt64(radiusScale * static_cast<double>(r) * viewSize / divisor);
        if (!FitsInt16(column) || !FitsInt16(row) || !FitsInt16(radius))
            return false;
        sphere.x = static_cast<std::int16_t>(column);
        sphere.y = static_cast<std::int16_t>(row);
        sphere.depth = SaturateToInt16(TruncToInt64(static_cast<double>(viewZ)));
        sphere.radius = static_cast<std::int16_t>(radius);
        return true;
    }

private:
    double Entry(int row, int column) const { return entries[row * 3 + column]; }

    double entries[12] = {}; // the view matrix's columns 0 .. 2, widened
    double eyeDistance;
    double radiusScale;
    double viewSize;
    std::int64_t m;
    std::int64_t centreX;
    std::int64_t centreY;
    std::int64_t pictureHeight;
};
