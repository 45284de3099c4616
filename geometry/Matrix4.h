// Matrix4: an affine transform of 16 32-bit floats in row-major order.
//
// The entry in row i and column j (both 0 to 3) is entries[4 * i + j]. A point is a row vector
// multiplied on the left, p' = p * M: the upper-left 3x3 block (entries 0-2, 4-6, 8-10) holds
// rotation and scale, row 3 (entries 12, 13, 14) the translation. Column 3 (entries 3, 7, 11, 15)
// is never read; every builder sets it to (0, 0, 0, 1). Angles are in radians.
//
// Precision: every result entry is accumulated in double and rounded to float once, when it is
// stored (ToFiniteFloat, so a result beyond the float range saturates instead of being undefined).
// Rotations widen the float angle to double, take cos and sin in double and round each to float.
#pragma once

#include "geometry/Vector3.h"

struct Matrix4 {
    float entries[16] = {};

    constexpr float operator()(int row, int column) const { return entries[4 * row + column]; }
    constexpr float& operator()(int row, int column) { return entries[4 * row + column]; }

    // Builders: each starts from 16 zero entries and sets the ones named.
    static Matrix4 Identity();
    // (0, 1, 0) turns towards (0, 0, 1): 0 = 1; 5 = cos; 6 = sin; 9 = -sin; 10 = cos; 15 = 1.
    static Matrix4 RotationX(float angle);
    // (0, 0, 1) turns towards (1, 0, 0): 0 = cos; 2 = -sin; 5 = 1; 8 = sin; 10 = cos; 15 = 1.
    static Matrix4 RotationY(float angle);
    // (1, 0, 0) turns towards (0, 1, 0): 0 = cos; 1 = sin; 4 = -sin; 5 = cos; 10 = 1; 15 = 1.
    static Matrix4 RotationZ(float angle);
    static Matrix4 Scaling(float sx, float sy, float sz);
    static Matrix4 ScalingX(float s);
    static Matrix4 ScalingY(float s);
    static Matrix4 ScalingZ(float s);
    static Matrix4 Translation(float tx, float ty, float tz);
    static Matrix4 TranslationX(float t);
    static Matrix4 TranslationY(float t);
    static Matrix4 TranslationZ(float t);
};

static_assert(sizeof(Matrix4) == 64, "a Matrix4 is 16 packed floats");

// The affine product A * B: applying the result equals applying A, then B. Column 3 of A and B is
// not read; column 3 of the result is (0, 0, 0, 1). The result is a new value, so `a = Product(a, b)`
// is safe.
Matrix4 Product(const Matrix4& a, const Matrix4& b);

// The point p * M plus M's translation. Column 3 of M is not read.
Vector3 Transform(Vector3 p, const Matrix4& m);

// The rotation r with each row i (0, 1, 2) multiplied by s's diagonal entry (i, i); row 3 and
// column 3 of the result are 0. Only the diagonal of s is read.
Matrix4 ScaledRotation(const Matrix4& s, const Matrix4& r);
