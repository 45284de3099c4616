// The frame's inline projection against the camera's own functions atom by atom: every value the
// same, and the same atoms left out, for picture sizes from 1 x 1 to the largest, every zoom level,
// turned views centred anywhere, and points from the view origin to the eye plane, behind it and
// far beyond.
#include "render/SphereProjection.h"

#include "../imaging/SeededRandom.h"
#include "geometry/Camera.h"
#include "geometry/Matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// What the frame drew for an atom before: Transform, ProjectPoint and ProjectedRadius.
bool CameraSphere(const Camera& camera, Vector3 p, float r, SceneSphere& sphere)
{
    const Vector3 view = Transform(p, camera.viewMatrix);
    const ProjectedPoint image = camera.ProjectPoint(view);
    if (!image.inFront)
        return false;
    const std::int64_t row = camera.pictureHeight - image.y;
    const std::int64_t radius = camera.ProjectedRadius(r, image.z);
    if (!FitsInt16(image.x) || !FitsInt16(row) || !FitsInt16(radius))
        return false;
    sphere = { static_cast<std::int16_t>(image.x), static_cast<std::int16_t>(row),
        SaturateToInt16(TruncToInt64(static_cast<double>(image.z))), static_cast<std::int16_t>(radius), 0 };
    return true;
}

// A float over many scales: 0, tiny, around the picture's size, near the float limit.
float Spread(SeededRandom& random, double unit)
{
    const int kind = random.Between(0, 9);
    const double sign = random.Between(0, 1) ? 1.0 : -1.0;
    const double fraction = static_cast<double>(random.Between(0, 1 << 24)) / static_cast<double>(1 << 24);
    if (kind == 0)
        return 0.0f;
    if (kind == 9)
        return static_cast<float>(sign * fraction * 1e36);
    return static_cast<float>(sign * fraction * unit * std::pow(4.0, kind - 4));
}

// The quotient in double at the ends of its range: the largest numerators, the smallest and
// largest divisors, quotients a hair below and above whole numbers, either sign.
TEST(SphereProjection, QuotientsInDoubleTruncateAsIntegersDo)
{
    constexpr std::int64_t Largest = (std::int64_t { 1 } << 31) * 32767;
    constexpr std::int64_t Divisor = (std::int64_t { 1 } << 31) - 1;
    const std::int64_t cases[][2] = { { Largest, 1 }, { -Largest, 1 }, { Largest, 3 }, { Largest - 1, 3 },
        { -Largest + 1, 3 }, { Largest, Divisor }, { Largest - 1, Divisor }, { 3 * Divisor - 1, Divisor },
        { -3 * Divisor + 1, Divisor }, { 3 * Divisor, Divisor }, { 7, 2 }, { -7, 2 }, { 0, 5 },
        { 1, Divisor }, { -1, Divisor }, { Largest - 7, 7 }, { Largest - 6, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ(TruncatedQuotient(c[0], c[1]), c[0] / c[1]) << c[0] << " / " << c[1];
    // And a million at random over the whole range, divisors of every size.
    SeededRandom random(11);
    for (int n = 0; n < 1000000; ++n) {
        const auto a
            = static_cast<std::int64_t>(random.Next() % (2 * static_cast<std::uint64_t>(Largest) + 1))
            - Largest;
        const std::int64_t d
            = 1 + static_cast<std::int64_t>(random.Next() % (std::uint64_t { 1 } << random.Between(1, 31)));
        ASSERT_EQ(TruncatedQuotient(a, std::min(d, Divisor)), a / std::min(d, Divisor)) << a << " / " << d;
    }
}

TEST(SphereProjection, EqualsTheCameraAtomByAtom)
{
    struct Size {
        int width, height;
    };
    const Size sizes[]
        = { { 0, 0 }, { 2, 4 }, { 640, 480 }, { 1919, 1079 }, { 32766, 200 }, { 40000, 40000 } };
    SeededRandom random(73);
    long long drawn = 0, leftOut = 0;
    for (const Size& size : sizes) {
        for (int level = Camera::MinZoomLevel; level <= Camera::MaxZoomLevel; ++level) {
            // Fitted; turned; turned about another point than the fitted centre.
            for (const int view : { 0, 1, 2 }) {
                Camera camera;
                camera.SetPictureSize(size.width, size.height);
                camera.zoomLevel = static_cast<std::int16_t>(level);
                camera.FitView();
                if (view > 0)
                    camera.SetRotation(
                        Product(Matrix4::RotationX(static_cast<float>(random.Between(0, 628)) / 100.0f),
                            Matrix4::RotationY(static_cast<float>(random.Between(0, 628)) / 100.0f)));
                if (view == 2)
                    camera.SetLookAt({ static_cast<float>(random.Between(-500, 500)) / 10.0f,
                        static_cast<float>(random.Between(-500, 500)) / 10.0f,
                        static_cast<float>(random.Between(-500, 500)) / 10.0f });
                const SphereProjection projection(camera);
                const double m = camera.viewSize;
                const double s = std::max<double>(camera.viewScale, 1.0);
                for (int n = 0; n < 20000; ++n) {
                    Vector3 p { Spread(random, m / s), Spread(random, m / s), Spread(random, m / s) };
                    if (n % 3 == 0) {
                        // Just in front of the eye plane (a divisor of a few units) or just behind.
                        p.z = static_cast<float>((2.0 * m - static_cast<double>(random.Between(-3, 40))) / s
                            + static_cast<double>(random.Between(-1000, 1000)) * 1e-4);
                    }
                    const float r = n % 5 == 0 ? Spread(random, m / s)
                                               : static_cast<float>(random.Between(0, 400)) / 100.0f;
                    SceneSphere expected {}, got {};
                    const bool wanted = CameraSphere(camera, p, r, expected);
                    const bool made = projection.Project(p, r, got);
                    ASSERT_EQ(made, wanted)
                        << size.width << " x " << size.height << ", level " << level << ", point " << p.x
                        << " " << p.y << " " << p.z << ", radius " << r;
                    if (!wanted) {
                        ++leftOut;
                        continue;
                    }
                    ++drawn;
                    ASSERT_EQ(got.x, expected.x);
                    ASSERT_EQ(got.y, expected.y);
                    ASSERT_EQ(got.depth, expected.depth);
                    ASSERT_EQ(got.radius, expected.radius);
                }
            }
        }
    }
    // Both kinds in numbers, or the comparison says little.
    EXPECT_GT(drawn, 100000);
    EXPECT_GT(leftOut, 100000);
}

} // namespace
