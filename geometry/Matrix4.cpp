/*
 * Builds affine transforms and applies them to points. Points are rows, so rows 0 to 2 hold the
 * images of the axes and row 3 that of the origin. The rotations get their entries from CosSinOf,
 * while the other builders go through Scaling; Product chains two matrices and Transform applies
 * one to a point. Both take column 3 as (0, 0, 0, 1) without reading it.
 */
#include "geometry/Matrix4.h"

#include <cmath>

namespace {

using detail::Wide;

// cos and sin of a float angle, taken in double and each rounded to float once.
struct CosSin {
    float cos;
    float sin;
};

CosSin CosSinOf(float angle)
{
    // Nothing is snapped to 0 or 1: an angle of 1.57075 gives a cosine of about 0.000046.
    const double wide = Wide(angle);
    return { ToFiniteFloat(std::cos(wide)), ToFiniteFloat(std::sin(wide)) };
}

} // namespace

Matrix4 Matrix4::Identity() { return Scaling(1.0f, 1.0f, 1.0f); }

Matrix4 Matrix4::RotationX(float angle)
{
    const CosSin cs = CosSinOf(angle);
    Matrix4 m;
    m.entries[0] = 1.0f;
    m.entries[5] = cs.cos;
    m.entries[6] = cs.sin;
    m.entries[9] = -cs.sin;
    m.entries[10] = cs.cos;
    m.entries[15] = 1.0f;
    return m;
}

Matrix4 Matrix4::RotationY(float angle)
{
    const CosSin cs = CosSinOf(angle);
    Matrix4 m;
    m.entries[0] = cs.cos;
    m.entries[2] = -cs.sin;
    m.entries[5] = 1.0f;
    m.entries[8] = cs.sin;
    m.entries[10] = cs.cos;
    m.entries[15] = 1.0f;
    return m;
}

Matrix4 Matrix4::RotationZ(float angle)
{
    const CosSin cs = CosSinOf(angle);
    Matrix4 m;
    m.entries[0] = cs.cos;
    m.entries[1] = cs.sin;
    m.entries[4] = -cs.sin;
    m.entries[5] = cs.cos;
    m.entries[10] = 1.0f;
    m.entries[15] = 1.0f;
    return m;
}

Matrix4 Matrix4::Scaling(float sx, float sy, float sz)
{
    Matrix4 m;
    m.entries[0] = sx;
    m.entries[5] = sy;
    m.entries[10] = sz;
    m.entries[15] = 1.0f;
    return m;
}

Matrix4 Matrix4::ScalingX(float s) { return Scaling(s, 1.0f, 1.0f); }
Matrix4 Matrix4::ScalingY(float s) { return Scaling(1.0f, s, 1.0f); }
Matrix4 Matrix4::ScalingZ(float s) { return Scaling(1.0f, 1.0f, s); }

Matrix4 Matrix4::Translation(float tx, float ty, float tz)
{
    Matrix4 m = Identity();
    m.entries[12] = tx;
    m.entries[13] = ty;
    m.entries[14] = tz;
    return m;
}

Matrix4 Matrix4::TranslationX(float t) { return Translation(t, 0.0f, 0.0f); }
Matrix4 Matrix4::TranslationY(float t) { return Translation(0.0f, t, 0.0f); }
Matrix4 Matrix4::TranslationZ(float t) { return Translation(0.0f, 0.0f, t); }

Matrix4 Product(const Matrix4& a, const Matrix4& b)
{
    // Formed in a local and returned, so the caller may store it into a or b.
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = Wide(a(i, 0)) * Wide(b(0, j)) + Wide(a(i, 1)) * Wide(b(1, j))
                + Wide(a(i, 2)) * Wide(b(2, j));
            // Rows 0 to 2 are directions, so only row 3 picks up b's translation. Translation(1,
            // 0, 0) then Scaling(2, 2, 2) gives entry 12 = 1 * 2 + 0 = 2; in the other order it is
            // 0 * 1 + 1 = 1.
            if (i == 3)
                sum += Wide(b(3, j));
            result(i, j) = ToFiniteFloat(sum);
        }
    }
    result(3, 3) = 1.0f;
    return result;
}

Vector3 Transform(Vector3 p, const Matrix4& m)
{
    const double x = Wide(p.x);
    const double y = Wide(p.y);
    const double z = Wide(p.z);
    return { ToFiniteFloat(x * Wide(m(0, 0)) + y * Wide(m(1, 0)) + z * Wide(m(2, 0)) + Wide(m(3, 0))),
        ToFiniteFloat(x * Wide(m(0, 1)) + y * Wide(m(1, 1)) + z * Wide(m(2, 1)) + Wide(m(3, 1))),
        ToFiniteFloat(x * Wide(m(0, 2)) + y * Wide(m(1, 2)) + z * Wide(m(2, 2)) + Wide(m(3, 2))) };
}

// Gives the 3x3 block of Product(s, r) without its zero terms: the scale acts before the rotation,
// which matters when the diagonal entries differ. Entry 15 stays 0, which neither Transform nor
// Product reads.
Matrix4 ScaledRotation(const Matrix4& s, const Matrix4& r)
{
    Matrix4 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result(i, j) = ToFiniteFloat(Wide(s(i, i)) * Wide(r(i, j)));
    }
    return result;
}
