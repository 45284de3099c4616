// The camera: picture geometry, zoom scale, view directions and the projection, as tables of cases.
#include "geometry/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Drives a camera through sizing, zooming, turning and projecting, and compares what it holds and
// returns with hand-worked numbers. Sized cameras come from CameraOfSize, which also steps the
// zoom; the tests then turn them with SetRotation or ViewFrom. Points reach ProjectPoint,
// ProjectedRadius and DepthDivisor already in view space, so a model point must first pass through
// viewMatrix. Matrices are compared bit for bit with SameBits, which tells -0 from +0, so an
// expected matrix has to be built by the same operations as the camera's own. Table rows carry a
// name that is streamed into the failure message.
bool SameBits(const Matrix4& a, const Matrix4& b)
{
    return std::memcmp(a.entries, b.entries, sizeof a.entries) == 0;
}

// The sign of zoomSteps picks the loop: 2 zooms in twice, -3 zooms out for i = 0, -1, -2, and 0
// runs neither. Each step must report 1, so only -4 to 4 can be asked for; a fifth step in one
// direction returns 0 and fails here. The checks are EXPECT because the fatal ASSERT forms cannot
// be used in a function that returns a value.
Camera CameraOfSize(int width, int height, int zoomSteps = 0)
{
    Camera camera;
    camera.SetPictureSize(width, height);
    for (int i = 0; i < zoomSteps; ++i)
        EXPECT_EQ(camera.ZoomIn(), 1);
    for (int i = 0; i > zoomSteps; --i)
        EXPECT_EQ(camera.ZoomOut(), 1);
    return camera;
}

TEST(Camera, StartsWithIdentitiesAtLevelZero)
{
    const Camera camera;
    EXPECT_TRUE(SameBits(camera.rotation, Matrix4::Identity()));
    EXPECT_TRUE(SameBits(camera.zoomScale, Matrix4::Identity()));
    EXPECT_TRUE(SameBits(camera.viewMatrix, Matrix4::Identity()));
    EXPECT_EQ(camera.zoomLevel, 0);
}

struct SizeCase {
    const char* name;
    int clientWidth, clientHeight;
    // In these rows a picture side is the client side clamped to 0 and above, plus 1, and at most
    // 32767. The centre is half the picture side, viewSize the smaller side, and viewScale half of
    // viewSize, each truncated: 400x300 gives 401 and 301, centre 200 and 150, then 301 and 150.
    std::int16_t width, height, centreX, centreY, viewSize, viewScale;
};

// The zero and negative rows still end with viewSize 1, which keeps the division by viewSize below
// defined, while viewScale truncates from 1 / 2 to 0.
const SizeCase sizeCases[] = {
    { "400x300", 400, 300, 401, 301, 200, 150, 301, 150 },
    { "300x300_square", 300, 300, 301, 301, 150, 150, 301, 150 },
    { "tall_300x400", 300, 400, 301, 401, 150, 200, 301, 150 },
    { "0x0_gives_m_1", 0, 0, 1, 1, 0, 0, 1, 0 },
    { "one_pixel_high", 640, 0, 641, 1, 320, 0, 1, 0 },
    { "negative_sizes_clamp_to_0", -5, -7, 1, 1, 0, 0, 1, 0 },
    { "oversized_sides_clamp_to_32767", 100000, 40000, 32767, 32767, 16383, 16383, 32767, 16383 },
};

TEST(Camera, SetPictureSize)
{
    for (const SizeCase& c : sizeCases) {
        const Camera camera = CameraOfSize(c.clientWidth, c.clientHeight);
        EXPECT_EQ(camera.pictureWidth, c.width) << c.name;
        EXPECT_EQ(camera.pictureHeight, c.height) << c.name;
        EXPECT_EQ(camera.centreX, c.centreX) << c.name;
        EXPECT_EQ(camera.centreY, c.centreY) << c.name;
        EXPECT_EQ(camera.viewSize, c.viewSize) << c.name;
        EXPECT_EQ(camera.viewScale, c.viewScale) << c.name;
        // The quotient is formed in double and rounded to float once, which is why exact equality
        // can be asked for.
        EXPECT_EQ(camera.radiansPerPixel, static_cast<float>(3.1415916 / c.viewSize)) << c.name;
    }
}

TEST(Camera, RadiansPerPixelFor400x300)
{
    // 3.1415916 / 301 is about 0.0104372. The smaller side decides; dividing by the width 401
    // would give about 0.00783.
    EXPECT_NEAR(CameraOfSize(400, 300).radiansPerPixel, 0.010437, 1e-6);
}

// For m = 301 the levels -4 .. 4 give these scales; big views show where 16-bit products wrapped.
struct ZoomCase {
    const char* name;
    int clientSide;
    // Doubles as the number of zoom steps passed to CameraOfSize, since a new camera starts at
    // level 0.
    std::int16_t level;
    std::int16_t viewScale;
};

// With m = clientSide + 1, levels from 0 up give m * (level + 1) / 2 and levels below 0 give m /
// (2 - 2 * level), truncated. For m = 301, level 2 is 903 / 2 = 451 and level -3 is 301 / 8 = 37.
// A result above 32767 is clamped.
const ZoomCase zoomCases[] = {
    { "m301_level_-4", 300, -4, 30 },
    { "m301_level_-3", 300, -3, 37 },
    { "m301_level_-2", 300, -2, 50 },
    { "m301_level_-1", 300, -1, 75 },
    { "m301_level_0", 300, 0, 150 },
    { "m301_level_1", 300, 1, 301 },
    { "m301_level_2", 300, 2, 451 },
    { "m301_level_3", 300, 3, 602 },
    { "m301_level_4", 300, 4, 752 },
    // 6554 * 5 wraps in 16 bits; computed in 32 bits it is 16385.
    { "m6554_level_4_does_not_wrap", 6553, 4, 16385 },
    // 20001 * 5 / 2 = 50002 does not fit 16 bits: clamped.
    { "m20001_level_4_clamps_to_32767", 20000, 4, 32767 },
    { "m20001_level_1", 20000, 1, 20001 },
    { "m32767_level_-4", 32766, -4, 3276 },
};

TEST(Camera, ZoomScaleOfEveryLevel)
{
    for (const ZoomCase& c : zoomCases) {
        const Camera camera = CameraOfSize(c.clientSide, c.clientSide, c.level);
        EXPECT_EQ(camera.zoomLevel, c.level) << c.name;
        EXPECT_EQ(camera.viewScale, c.viewScale) << c.name;
        const float s = static_cast<float>(c.viewScale);
        EXPECT_TRUE(SameBits(camera.zoomScale, Matrix4::Scaling(s, s, s))) << c.name;
        // Each zoom step has to rebuild the view matrix along with the scale; a stale matrix from
        // the previous level would differ here.
        EXPECT_TRUE(SameBits(camera.viewMatrix, ScaledRotation(camera.zoomScale, camera.rotation))) << c.name;
    }
}

TEST(Camera, ZoomStopsAtTheEnds)
{
    Camera camera = CameraOfSize(400, 300);
    // The zoom calls return 1 when the level changed and 0 when there was nothing to do, so
    // ZoomNormal at level 0 reports 0.
    EXPECT_EQ(camera.ZoomNormal(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(camera.ZoomIn(), 1);
    // A copy taken before the refused step, to show that a 0 return leaves scale and matrix
    // untouched.
    const Camera atTop = camera;
    EXPECT_EQ(camera.ZoomIn(), 0);
    EXPECT_EQ(camera.zoomLevel, 4);
    EXPECT_EQ(camera.viewScale, atTop.viewScale);
    EXPECT_TRUE(SameBits(camera.viewMatrix, atTop.viewMatrix));

    EXPECT_EQ(camera.ZoomNormal(), 1);
    EXPECT_EQ(camera.zoomLevel, 0);
    EXPECT_EQ(camera.viewScale, 150);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(camera.ZoomOut(), 1);
    EXPECT_EQ(camera.ZoomOut(), 0);
    EXPECT_EQ(camera.zoomLevel, -4);
    EXPECT_EQ(camera.viewScale, 30);
}

// Each side view puts one model direction towards the viewer (+Z in view space).
struct SideCase {
    const char* name;
    ViewSide side;
    Matrix4 rotation;
    // The unit model direction that the rotation must carry to view z = 1.
    Vector3 facingViewer;
};

// The angles are slightly short of a quarter or half turn and are part of the expected bits, so a
// more exact value of pi would fail SameBits. The shortfall of under 1e-4 radians changes the
// cosine by less than 1e-8, well inside the 1e-6 allowed for z. Front is written as RotationY(0)
// because that matrix holds a -0, which a bitwise comparison sees.
const SideCase sideCases[] = {
    { "Right", ViewSide::Right, Matrix4::RotationY(-1.57075f), { 1, 0, 0 } },
    { "Left", ViewSide::Left, Matrix4::RotationY(1.57075f), { -1, 0, 0 } },
    { "Top", ViewSide::Top, Matrix4::RotationX(1.57075f), { 0, 1, 0 } },
    { "Bottom", ViewSide::Bottom, Matrix4::RotationX(-1.57075f), { 0, -1, 0 } },
    { "Front", ViewSide::Front, Matrix4::RotationY(0.0f), { 0, 0, 1 } },
    { "Back", ViewSide::Back, Matrix4::RotationY(3.1415f), { 0, 0, -1 } },
};

TEST(Camera, ViewFromEverySide)
{
    for (const SideCase& c : sideCases) {
        Camera camera = CameraOfSize(400, 300, 2);
        // Starting from a rotation that no row expects makes a ViewFrom that did nothing, or
        // multiplied onto the old rotation, fail.
        camera.SetRotation(Product(Matrix4::RotationX(0.3f), Matrix4::RotationY(0.9f))); // a drag
        camera.ViewFrom(c.side);
        EXPECT_TRUE(SameBits(camera.rotation, c.rotation)) << c.name;
        EXPECT_TRUE(SameBits(camera.viewMatrix, ScaledRotation(camera.zoomScale, c.rotation))) << c.name;
        EXPECT_EQ(camera.zoomLevel, 2) << c.name;
        // Uses the rotation alone, so the length stays 1; through viewMatrix at level 2 the z
        // would be about 451.
        const Vector3 towardsViewer = Transform(c.facingViewer, camera.rotation);
        EXPECT_NEAR(towardsViewer.z, 1.0f, 1e-6f) << c.name;
        // Twice is the same as once: the rotation is replaced, not turned further.
        camera.ViewFrom(c.side);
        EXPECT_TRUE(SameBits(camera.rotation, c.rotation)) << c.name;
    }
}

TEST(Camera, TopViewShowsModelMinusZAtTheTop)
{
    Camera camera;
    camera.ViewFrom(ViewSide::Top);
    // RotationX carries +Y to +Z and therefore -Z to +Y. Projection subtracts y from the centre
    // row, so a positive view y appears in the upper half of the picture.
    EXPECT_NEAR(Transform({ 0, 0, -1 }, camera.rotation).y, 1.0f, 1e-6f);
}

TEST(Camera, FrontAfterADragRestoresTheUnrotatedView)
{
    Camera camera = CameraOfSize(400, 300);
    camera.SetRotation(Matrix4::RotationX(1.0f));
    camera.ViewFrom(ViewSide::Front);
    // At level 0 the scale is 150, giving 0.5 * 150 = 75 and -0.25 * 150 = -37.5. These products
    // are exact in float, so no tolerance is needed.
    const Vector3 p = Transform({ 0.5f, -0.25f, 1.0f }, camera.viewMatrix);
    EXPECT_EQ(p.x, 75.0f);
    EXPECT_EQ(p.y, -37.5f);
    EXPECT_EQ(p.z, 150.0f);
}

TEST(Camera, ResizingKeepsZoomLevelAndRotation)
{
    Camera camera = CameraOfSize(400, 300, 1);
    camera.ViewFrom(ViewSide::Left);
    camera.SetPictureSize(800, 600);
    EXPECT_EQ(camera.zoomLevel, 1);
    EXPECT_TRUE(SameBits(camera.rotation, Matrix4::RotationY(1.57075f)));
    // The smaller side is now 600 + 1 = 601, and level 1 multiplies by 2 / 2, so viewSize and
    // viewScale agree.
    EXPECT_EQ(camera.viewSize, 601);
    EXPECT_EQ(camera.viewScale, 601);
    EXPECT_TRUE(
        SameBits(camera.viewMatrix, ScaledRotation(Matrix4::Scaling(601, 601, 601), camera.rotation)));
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct ProjectCase {
    const char* name;
    int clientWidth, clientHeight;
    // In view space: ProjectPoint gets it as it stands, without viewMatrix applied.
    Vector3 point;
    bool inFront;
    // Held in 64 bits so that a point close to the eye keeps its true position instead of
    // wrapping. Both are 0 when the point is not in front.
    std::int64_t x, y;
    // Says only that x and y fit 16 bits. It is true for the 0, 0 of a point behind the eye, so it
    // does not replace a check of inFront.
    bool fitsScreen;
};

// The eye sits at z = 2 * m, so d = trunc(2 * m - z). The picture position is centreX + trunc(x) *
// m / d and centreY - trunc(y) * m / d, with integer division that drops the fraction towards
// zero: x = -10.7 gives -3010 / 501 = -6 and column 194.
const ProjectCase projectCases[] = {
    // The worked example: d = trunc(501.1) = 501; X = 200 + 3010 / 501; Y = 150 - (-6020 / 501).
    { "worked_example", 400, 300, { 10.7f, -20.2f, 100.9f }, true, 206, 162, true },
    { "on_axis_at_origin", 400, 300, { 0, 0, 0 }, true, 200, 150, true },
    { "on_axis_far", 400, 300, { 0, 0, -5000 }, true, 200, 150, true },
    { "on_axis_near_eye", 400, 300, { 0, 0, 601 }, true, 200, 150, true },
    { "x_0_9_truncates_to_centre_column", 400, 300, { 0.9f, -0.9f, 0 }, true, 200, 150, true },
    // z = 0: half the view-space distance; z = m: full distance.
    { "plane_z_0_halves", 400, 300, { 100, 50, 0 }, true, 250, 125, true },
    { "plane_z_m_full", 400, 300, { 100, 50, 301 }, true, 300, 100, true },
    { "negative_x_truncates_towards_zero", 400, 300, { -10.7f, 0, 100.9f }, true, 194, 150, true },
    // d = trunc(602 - 601.5) = 0 and d < 0: at and behind the eye, never divided.
    { "d_0_is_behind", 400, 300, { 10, 10, 601.5f }, false, 0, 0, true },
    { "d_negative_is_behind", 400, 300, { 10, 10, 900 }, false, 0, 0, true },
    { "nan_depth_is_behind", 400, 300, { 10, 10, NaN }, false, 0, 0, true },
    // d = 1: X = 200 + 1000 * 301 is exact, and too large for 16-bit screen coordinates.
    { "beyond_16_bits_near_the_eye", 400, 300, { 1000, -1000, 601 }, true, 301200, 301150, false },
    { "huge_x_saturates_to_32_bits", 400, 300, { 3e38f, 0, 0 }, true,
        200 + (std::int64_t { 2147483647 } * 301) / 602, 150, false },
    // m = 20001: d = 40002 + 1000 does not fit 16 bits but is kept whole, so the point is in front.
    { "large_window_d_beyond_16_bits", 20000, 20000, { 4100, 0, -1000 }, true,
        10000 + (4100LL * 20001) / 41002, 10000, true },
};

TEST(Camera, ProjectPoint)
{
    for (const ProjectCase& c : projectCases) {
        const Camera camera = CameraOfSize(c.clientWidth, c.clientHeight);
        const ProjectedPoint image = camera.ProjectPoint(c.point);
        EXPECT_EQ(image.inFront, c.inFront) << c.name;
        EXPECT_EQ(image.x, c.x) << c.name;
        EXPECT_EQ(image.y, c.y) << c.name;
        EXPECT_EQ(image.FitsScreen(), c.fitsScreen) << c.name;
        // NaN is unequal to itself, so the depth can be compared only for the other rows. There z
        // comes back unchanged, behind the eye as well.
        if (!std::isnan(c.point.z)) {
            EXPECT_EQ(image.z, c.point.z) << c.name;
        }
    }
}

struct RadiusCase {
    const char* name;
    int zoomSteps;
    // The radius is in model units and gets multiplied by viewScale, whereas z is already a
    // view-space depth.
    float radius, z;
    std::int64_t expected;
};

const RadiusCase radiusCases[] = {
    { "worked_example", 0, 0.5f, 100.9f, 45 }, // trunc(150 * 0.5 * 301 / 501)
    { "at_origin", 0, 1.0f, 0, 75 }, // 150 * 301 / 602
    { "zero_radius", 0, 0, 0, 0 },
    { "negative_radius_truncates_towards_zero", 0, -0.5f, 100.9f, -45 },
    { "at_the_eye_is_0", 0, 1.0f, 602, 0 },
    { "behind_the_eye_is_0", 0, 1.0f, 700, 0 },
    { "nan_depth_is_0", 0, 1.0f, NaN, 0 },
    // Level 4 (s = 752), d = 1: 752 * 1.8 * 301 = 407433.6, kept whole beyond 16 bits.
    { "beyond_16_bits_near_the_eye", 4, 1.8f, 601, 407433 },
};

TEST(Camera, ProjectedRadius)
{
    for (const RadiusCase& c : radiusCases) {
        const Camera camera = CameraOfSize(400, 300, c.zoomSteps);
        EXPECT_EQ(camera.ProjectedRadius(c.radius, c.z), c.expected) << c.name;
    }
}

// The atom of a model with E = 1.8 at (1.335, 0, 0), seen from the right at level 2 (s = 451), sits
// at view z = 602.085 where d = trunc(602 - 602.085) = 0: it must come back as behind the eye.
TEST(Camera, AtomJustAtTheEyeFromTheRightAtLevelTwo)
{
    Camera camera = CameraOfSize(400, 300, 2);
    camera.ViewFrom(ViewSide::Right);
    // 1.335 * 451 = 602.085, just past the eye at 602. The difference of -0.085 truncates to 0, so
    // the test for points behind the eye has to include 0 to avoid a division by zero.
    const Vector3 p = Transform({ 1.335f, 0, 0 }, camera.viewMatrix);
    EXPECT_NEAR(p.z, 602.085f, 0.01f);
    EXPECT_EQ(camera.DepthDivisor(p.z), 0);
    EXPECT_FALSE(camera.ProjectPoint(p).inFront);
    EXPECT_EQ(camera.ProjectedRadius(0.465f, p.z), 0);
}

TEST(Camera, DepthDivisorIsExactInDouble)
{
    // In float 602 - 101.0000076 rounds to 501; exactly it is 500.99999..., which truncates to 500.
    const Camera camera = CameraOfSize(400, 300);
    // Floats near 101 are about 7.6e-6 apart, so the argument is the next float above 101. Near
    // 501 they are about 3.1e-5 apart, too coarse to hold the difference.
    EXPECT_EQ(camera.DepthDivisor(101.0000076f), 500);
}

} // namespace
