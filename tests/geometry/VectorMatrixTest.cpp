// Vector3 and Matrix4: the edge cases as one table of transformed points, then the properties of
// Product and the precision rule (accumulate in double, round to float once).
#include "geometry/Matrix4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance)
{
    // Written as "within tolerance" so that a NaN, for which each comparison is false, ends in the
    // failure branch. With tolerance 0 the values must be equal, though -0 still equals +0.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance
        && std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want (" << expected.x << ", "
        << expected.y << ", " << expected.z << ") within " << tolerance;
}

// Stricter than Near at tolerance 0, since -0 and +0 have different bits.
bool SameBits(const Matrix4& a, const Matrix4& b)
{
    return std::memcmp(a.entries, b.entries, sizeof a.entries) == 0;
}

// A matrix with every entry set, column 3 included, so that reads of column 3 would show.
Matrix4 Busy()
{
    Matrix4 m;
    // The entries run from -1.25 to 2.5 in steps of 0.25, all exact in float. Column 3 gets -0.5,
    // 0.5, 1.5 and 2.5, none of which matches the 0, 0, 0, 1 a built matrix has there.
    for (int i = 0; i < 16; ++i)
        m.entries[i] = 0.25f * static_cast<float>(i + 1) - 1.5f;
    return m;
}

struct PointCase {
    const char* name;
    Matrix4 matrix;
    Vector3 point;
    Vector3 expected;
    float tolerance; // 0: exact
};

const float angle = 0.5f;
// Cosine and sine are taken in double and rounded once, as the rotation builders do, which lets
// the rotation rows below use tolerance 0. These constants must stay above pointCases, because
// objects in one file are initialised in the order of their definition.
const float cosAngle = static_cast<float>(std::cos(0.5));
const float sinAngle = static_cast<float>(std::sin(0.5));

// Points are row vectors multiplied from the left, so translation lives in row 3 and positive
// angles turn X to Y, Y to Z and Z to X. In Product(A, B) the left matrix acts first: moving 1 by
// 1 and then scaling by 3 gives 6, the other order would give 4.
const PointCase pointCases[] = {
    { "RotationX_quarter_turns_Y_to_Z", Matrix4::RotationX(1.57075f), { 0, 1, 0 }, { 0, 0, 1 }, 1e-4f },
    { "RotationY_minus_quarter_turns_X_to_Z", Matrix4::RotationY(-1.57075f), { 1, 0, 0 }, { 0, 0, 1 },
        1e-4f },
    { "RotationZ_quarter_turns_X_to_Y", Matrix4::RotationZ(1.57075f), { 1, 0, 0 }, { 0, 1, 0 }, 1e-4f },
    { "RotationX_Y_axis", Matrix4::RotationX(angle), { 0, 1, 0 }, { 0, cosAngle, sinAngle }, 0 },
    { "RotationY_Z_axis", Matrix4::RotationY(angle), { 0, 0, 1 }, { sinAngle, 0, cosAngle }, 0 },
    { "RotationY_X_axis", Matrix4::RotationY(angle), { 1, 0, 0 }, { cosAngle, 0, -sinAngle }, 0 },
    { "RotationZ_X_axis", Matrix4::RotationZ(angle), { 1, 0, 0 }, { cosAngle, sinAngle, 0 }, 0 },
    { "RotationY_0_is_identity", Matrix4::RotationY(0.0f), { 1.5f, -2.25f, 3.0f }, { 1.5f, -2.25f, 3.0f },
        0 },
    { "Identity", Matrix4::Identity(), { 7, -8, 9 }, { 7, -8, 9 }, 0 },
    { "TranslationX_5", Matrix4::TranslationX(5), { 1, 2, 3 }, { 6, 2, 3 }, 0 },
    { "TranslationY_5", Matrix4::TranslationY(5), { 1, 2, 3 }, { 1, 7, 3 }, 0 },
    { "TranslationZ_5", Matrix4::TranslationZ(5), { 1, 2, 3 }, { 1, 2, 8 }, 0 },
    { "Translation", Matrix4::Translation(1, -1, 0.5f), { 1, 2, 3 }, { 2, 1, 3.5f }, 0 },
    { "Scaling", Matrix4::Scaling(2, 3, 4), { 1, 1, -1 }, { 2, 3, -4 }, 0 },
    { "ScalingX", Matrix4::ScalingX(2), { 1, 1, 1 }, { 2, 1, 1 }, 0 },
    { "ScalingY", Matrix4::ScalingY(2), { 1, 1, 1 }, { 1, 2, 1 }, 0 },
    { "ScalingZ", Matrix4::ScalingZ(2), { 1, 1, 1 }, { 1, 1, 2 }, 0 },
    { "Product_applies_A_then_B", Product(Matrix4::TranslationX(1), Matrix4::ScalingX(3)), { 1, 0, 0 },
        { 6, 0, 0 }, 0 },
    { "Product_of_rotations_adds_angles", Product(Matrix4::RotationZ(0.25f), Matrix4::RotationZ(0.25f)),
        { 1, 0, 0 }, { cosAngle, sinAngle, 0 }, 1e-6f },
    { "ScaledRotation_scales_rows", ScaledRotation(Matrix4::Scaling(2, 3, 4), Matrix4::Identity()),
        { 1, 1, 1 }, { 2, 3, 4 }, 0 },
    { "ScaledRotation_drops_translation", ScaledRotation(Matrix4::Scaling(2, 2, 2), Matrix4::TranslationX(9)),
        { 1, 0, 0 }, { 2, 0, 0 }, 0 },
    // 3e38 doubled is beyond the float range: the result saturates instead of being undefined.
    { "Transform_saturates_to_flt_max", Matrix4::Scaling(2, 2, 2), { 3e38f, -3e38f, 0 },
        { FLT_MAX, -FLT_MAX, 0 }, 0 },
};

TEST(VectorMatrix, TransformedPoints)
{
    for (const PointCase& c : pointCases)
        EXPECT_TRUE(Near(Transform(c.point, c.matrix), c.expected, c.tolerance)) << c.name;
}

TEST(VectorMatrix, EveryBuilderSetsColumnThreeToUnitW)
{
    // The product of two Busy matrices is in the list because its operands have other values in
    // column 3; 0, 0, 0, 1 can only come out if that column is written and not multiplied out.
    const Matrix4 built[] = { Matrix4::Identity(), Matrix4::RotationX(1), Matrix4::RotationY(1),
        Matrix4::RotationZ(1), Matrix4::Scaling(2, 3, 4), Matrix4::ScalingX(2), Matrix4::ScalingY(2),
        Matrix4::ScalingZ(2), Matrix4::Translation(1, 2, 3), Matrix4::TranslationX(1),
        Matrix4::TranslationY(1), Matrix4::TranslationZ(1), Product(Busy(), Busy()) };
    for (const Matrix4& m : built) {
        EXPECT_EQ(m(0, 3), 0.0f);
        EXPECT_EQ(m(1, 3), 0.0f);
        EXPECT_EQ(m(2, 3), 0.0f);
        EXPECT_EQ(m(3, 3), 1.0f);
    }
}

TEST(VectorMatrix, RotationYZeroHoldsMinusZeroAndChangesNothing)
{
    const Matrix4 m = Matrix4::RotationY(0.0f);
    // The entry is minus the sine of 0. An equality check could not see this, because -0 == 0, so
    // the sign bit is read directly.
    EXPECT_TRUE(std::signbit(m.entries[2]));
    const Vector3 p = Transform({ 1, 2, 3 }, m);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
}

TEST(VectorMatrix, ProductWithIdentityKeepsBlockAndTranslationAndResetsColumnThree)
{
    const Matrix4 a = Busy();
    // Busy has non-unit values in column 3, so this product is a copy of the other three columns
    // and not of the whole matrix.
    const Matrix4 p = Product(a, Matrix4::Identity());
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(p(i, j), a(i, j)) << "entry " << i << "," << j;
    }
    EXPECT_EQ(p(0, 3), 0.0f);
    EXPECT_EQ(p(1, 3), 0.0f);
    EXPECT_EQ(p(2, 3), 0.0f);
    EXPECT_EQ(p(3, 3), 1.0f);
}

TEST(VectorMatrix, ProductStoredIntoAnOperandEqualsProductStoredElsewhere)
{
    const Matrix4 x = Product(Matrix4::RotationY(0.3f), Matrix4::TranslationZ(2));
    Matrix4 r = Product(Matrix4::RotationX(0.7f), Matrix4::TranslationX(1));
    const Matrix4 elsewhere = Product(r, x);
    // The target is also the left operand, and below it is the right one. A product that wrote
    // entries into its target while still reading the operands would mix old and new values; the
    // result computed elsewhere shows the difference.
    r = Product(r, x);
    EXPECT_TRUE(SameBits(r, elsewhere));

    Matrix4 b = x;
    const Matrix4 a = Matrix4::RotationZ(1.1f);
    const Matrix4 elsewhereB = Product(a, b);
    b = Product(a, b);
    EXPECT_TRUE(SameBits(b, elsewhereB));
}

TEST(VectorMatrix, TransformAndProductIgnoreColumnThree)
{
    Matrix4 clean = Busy();
    // The two matrices now differ in column 3 alone, so a division by w or a read of that column
    // would make the results differ.
    clean(0, 3) = clean(1, 3) = clean(2, 3) = 0.0f;
    clean(3, 3) = 1.0f;
    const Matrix4 busy = Busy();
    const Vector3 p { 0.5f, -1.25f, 2.0f };
    const Vector3 a = Transform(p, busy);
    const Vector3 b = Transform(p, clean);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_TRUE(SameBits(Product(busy, busy), Product(clean, clean)));
}

TEST(VectorMatrix, ScaledRotationEqualsProductWithUniformScaling)
{
    const Matrix4 r = Product(Matrix4::RotationX(0.4f), Matrix4::RotationY(-1.2f));
    const Matrix4 s = Matrix4::Scaling(150, 150, 150);
    const Vector3 p { 0.3f, -0.9f, 1.7f };
    // With uniform scaling each entry of the 3x3 block is just 150 times the rotation entry, so
    // tolerance 0 asks both routes for the same rounding.
    EXPECT_TRUE(Near(Transform(p, ScaledRotation(s, r)), Transform(p, Product(s, r)), 0));
}

TEST(VectorMatrix, TurnAndInverseGiveBackTheIdentity)
{
    const Matrix4 turn = Product(Matrix4::RotationX(0.8f), Matrix4::RotationY(-2.1f));
    // The inverse undoes the turns in reverse order, Y first and then X, with both angles negated.
    // Keeping the order X, Y would not cancel, since rotations about different axes do not
    // commute.
    const Matrix4 back = Product(Matrix4::RotationY(2.1f), Matrix4::RotationX(-0.8f));
    const Matrix4 both = Product(turn, back);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(both(i, j), i == j ? 1.0f : 0.0f, 1e-6f) << "entry " << i << "," << j;
    }
}

struct VectorCase {
    const char* name;
    Vector3 actual;
    Vector3 expected;
};

// Both vectors are used while vectorCases is initialised, before a test runs, so they have to be
// defined above it.
const Vector3 a { 1, 2, 3 };
const Vector3 b { -4, 0.5f, 2 };

// Components were chosen so that sums, products and quotients are exact: 1 / -4 = -0.25, 2 / 0.5 =
// 4, and the y of Cross(a, b) is 3 * -4 - 1 * 2 = -14. This is what allows tolerance 0 in the
// loop. In the last row 6e38 exceeds FLT_MAX and is held there.
const VectorCase vectorCases[] = {
    { "default_is_zero", Vector3(), { 0, 0, 0 } },
    { "sum", a + b, { -3, 2.5f, 5 } },
    { "difference", a - b, { 5, 1.5f, 1 } },
    { "negation", -a, { -1, -2, -3 } },
    { "componentwise_product", a* b, { -4, 1, 6 } },
    { "scalar_product", a * 0.5f, { 0.5f, 1, 1.5f } },
    { "componentwise_quotient", a / b, { -0.25f, 4, 1.5f } },
    { "scalar_quotient", a / 2.0f, { 0.5f, 1, 1.5f } },
    { "cross_x_y_is_z", Cross({ 1, 0, 0 }, { 0, 1, 0 }), { 0, 0, 1 } },
    { "cross_y_x_is_minus_z", Cross({ 0, 1, 0 }, { 1, 0, 0 }), { 0, 0, -1 } },
    { "cross_general", Cross(a, b), { 2.5f, -14, 8.5f } },
    { "unit_3_4_0", Unit({ 3, 4, 0 }), { 0.6f, 0.8f, 0 } },
    { "sum_saturates", Vector3(3e38f, 0, 0) + Vector3(3e38f, 0, 0), { FLT_MAX, 0, 0 } },
};

TEST(VectorMatrix, VectorOperations)
{
    for (const VectorCase& c : vectorCases)
        EXPECT_TRUE(Near(c.actual, c.expected, 0)) << c.name;
}

TEST(VectorMatrix, DotOfPerpendicularUnitVectorsIsZero)
{
    const Vector3 u = Unit({ 1, 1, 0 });
    const Vector3 v = Unit({ -1, 1, 0 });
    // Both vectors have components of equal size, so the two products cancel exactly and 0 can be
    // demanded without a tolerance.
    EXPECT_EQ(Dot(u, v), 0.0f);
    EXPECT_EQ(Dot(a, b), -4.0f + 1.0f + 6.0f);
}

// 1 + 0.75 * 2^-24 + 0.75 * 2^-24: summed in float each step rounds back to 1; summed in double and
// rounded once the total is above half an ulp of 1 and rounds up to 1 + 2^-23.
TEST(VectorMatrix, DotAndTransformAccumulateInDoubleAndRoundOnce)
{
    // Two of these add up to 1.5 * 2^-24, while half the distance from 1 to the next float is
    // 2^-24. One alone is below that half and would be lost.
    const float small = 0.75f * std::ldexp(1.0f, -24);
    const float once = 1.0f + std::ldexp(1.0f, -23);
    EXPECT_EQ(Dot({ 1, 1, 1 }, { 1, small, small }), once);

    Matrix4 m = Matrix4::Identity();
    // Entries (1, 0) and (2, 0) carry y and z into the x result, so x becomes 1 + small + small,
    // the same sum as in the dot product.
    m(1, 0) = small;
    m(2, 0) = small;
    EXPECT_EQ(Transform({ 1, 1, 1 }, m).x, once);

    Matrix4 column;
    column(0, 0) = 1.0f;
    column(1, 0) = small;
    column(2, 0) = small;
    Matrix4 row;
    row(0, 0) = row(0, 1) = row(0, 2) = 1.0f;
    // Entry (0, 0) is row 0 of the left matrix times column 0 of the right one, which again gives
    // 1 + small + small.
    EXPECT_EQ(Product(row, column)(0, 0), once);
}

TEST(VectorMatrix, RotationEntriesAreDoubleCosineAndSineRoundedOnce)
{
    const float turn = 1.57075f;
    const Matrix4 m = Matrix4::RotationZ(turn);
    // The angle is widened before the call so that the double overload of cos runs. The float
    // overload may differ in the last bit and break the exact comparison.
    EXPECT_EQ(m(0, 0), static_cast<float>(std::cos(static_cast<double>(turn))));
    EXPECT_EQ(m(0, 1), static_cast<float>(std::sin(static_cast<double>(turn))));
    // Both entries must come from one sine value; the negation is exact, so no tolerance is
    // needed.
    EXPECT_EQ(m(1, 0), -m(0, 1));
}

} // namespace
