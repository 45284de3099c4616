// The float-to-integer helpers: every input has a defined result.
#include "geometry/Numeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Feeds edge values to the conversions from double to integer, from wide to narrow integer and
// from double to float, one table and one loop per group. NaN must become 0, values out of range
// must stop at the nearest limit, and the Fits functions must tell whether the value was in range.
// Low16 is the exception, as it wraps instead of saturating.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

struct TruncCase {
    const char* name;
    double value;
    std::int64_t expected;
};

// 2^63 is a double but one more than Int64Max, so it must saturate; a plain cast of it is
// undefined. -2^63 equals Int64Min and converts exactly.
const TruncCase truncCases[] = {
    { "nan_gives_0", NaN, 0 },
    { "plus_infinity_saturates", Infinity, Int64Max },
    { "minus_infinity_saturates", -Infinity, Int64Min },
    { "1e300_saturates", 1e300, Int64Max },
    { "minus_1e300_saturates", -1e300, Int64Min },
    { "2_pow_63_saturates", 9223372036854775808.0, Int64Max },
    { "minus_2_pow_63_is_exact", -9223372036854775808.0, Int64Min },
    { "truncates_towards_zero_positive", 2.9, 2 },
    { "truncates_towards_zero_negative", -2.9, -2 },
    { "minus_0_point_5_gives_0", -0.5, 0 },
    { "40000_is_kept_whole", 40000.0, 40000 },
};

TEST(Numeric, TruncToInt64)
{
    for (const TruncCase& c : truncCases)
        EXPECT_EQ(TruncToInt64(c.value), c.expected) << c.name;
}

struct NarrowCase {
    const char* name;
    std::int64_t value;
    std::int16_t saturated;
    // The low 16 bits read as a signed number: 40000 - 65536 = -25536, and 65537 leaves 1.
    std::int16_t low16;
    // True exactly in the rows where saturating to 16 bits changes nothing.
    bool fits;
    std::int32_t saturated32;
};

const NarrowCase narrowCases[] = {
    { "0", 0, 0, 0, true, 0 },
    { "32767", 32767, 32767, 32767, true, 32767 },
    { "32768", 32768, 32767, -32768, false, 32768 },
    { "minus_32768", -32768, -32768, -32768, true, -32768 },
    { "minus_32769", -32769, -32768, 32767, false, -32769 },
    { "40000", 40000, 32767, -25536, false, 40000 },
    { "65537", 65537, 32767, 1, false, 65537 },
    { "int64_max", Int64Max, 32767, -1, false, 2147483647 },
    { "int64_min", Int64Min, -32768, 0, false, -2147483647 - 1 },
};

TEST(Numeric, NarrowingToSixteenAndThirtyTwoBits)
{
    for (const NarrowCase& c : narrowCases) {
        EXPECT_EQ(SaturateToInt16(c.value), c.saturated) << c.name;
        EXPECT_EQ(Low16(c.value), c.low16) << c.name;
        EXPECT_EQ(FitsInt16(c.value), c.fits) << c.name;
        EXPECT_EQ(SaturateToInt32(c.value), c.saturated32) << c.name;
    }
}

struct FloatCase {
    const char* name;
    double value;
    float expected;
    // Concerns range, not precision: 1e-40 is rounded on the way to a subnormal float and still
    // fits, while NaN does not.
    bool fits;
};

const FloatCase floatCases[] = {
    { "nan_gives_0", NaN, 0.0f, false },
    { "1e39_saturates", 1e39, FLT_MAX, false },
    { "minus_1e39_saturates", -1e39, -FLT_MAX, false },
    { "infinity_saturates", Infinity, FLT_MAX, false },
    { "flt_max_is_kept", static_cast<double>(FLT_MAX), FLT_MAX, true },
    { "one_point_five", 1.5, 1.5f, true },
    { "subnormal_is_kept", 1e-40, 1e-40f, true },
};

TEST(Numeric, ToFiniteFloat)
{
    for (const FloatCase& c : floatCases) {
        EXPECT_EQ(ToFiniteFloat(c.value), c.expected) << c.name;
        EXPECT_EQ(FitsFloat(c.value), c.fits) << c.name;
    }
}

} // namespace
