// Conversions between floating point and integers that are defined for every input.
//
// In C++ a float or double whose truncated value does not fit the target type is undefined
// behaviour when converted to an integer ([conv.fpint]); that covers NaN, the infinities, and, say,
// 40000.0 converted to a 16-bit integer. A double beyond the float range converted to float is
// undefined too ([conv.double]). Every such conversion of the program goes through these helpers:
//
//   TruncToInt64(v)     NaN gives 0; otherwise v truncated towards zero, saturated to the 64-bit range.
//   SaturateToInt32(i)  i clamped to -2^31 .. 2^31-1.
//   SaturateToInt16(i)  i clamped to -32768 .. 32767.
//   Low16(i)            the low 16 bits of i as a signed value (the old 16-bit arithmetic's wrap).
//   FitsInt16(i)        whether i lies in -32768 .. 32767.
//   FitsFloat(v)        whether v is finite and within the float range (|v| <= FLT_MAX).
//   ToFiniteFloat(v)    v rounded to float; NaN gives 0 and values beyond the range give +-FLT_MAX.
//
// So a float-to-16-bit conversion of the old program reads SaturateToInt16(TruncToInt64(v)), or
// Low16(TruncToInt64(v)) where the wrap is wanted, and can never be undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// NaN gives 0; values at or beyond +-2^63 give the largest or smallest 64-bit value.
constexpr std::int64_t TruncToInt64(double value)
{
    // 2^63 is exactly representable; every double below it truncates to a valid int64_t.
    constexpr double limit = 9223372036854775808.0;
    if (!(value == value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

constexpr std::int32_t SaturateToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

constexpr bool FitsInt16(std::int64_t value)
{
    return value >= std::numeric_limits<std::int16_t>::min()
        && value <= std::numeric_limits<std::int16_t>::max();
}

constexpr std::int16_t SaturateToInt16(std::int64_t value)
{
    if (value > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (value < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(value);
}

// The conversion to a narrower signed type is modular since C++20, so this is defined for all inputs.
constexpr std::int16_t Low16(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

constexpr bool FitsFloat(double value)
{
    // NaN fails both comparisons.
    return value >= -static_cast<double>(std::numeric_limits<float>::max())
        && value <= static_cast<double>(std::numeric_limits<float>::max());
}

constexpr float ToFiniteFloat(double value)
{
    constexpr float largest = std::numeric_limits<float>::max();
    if (!(value == value))
        return 0.0f;
    if (value > static_cast<double>(largest))
        return largest;
    if (value < -static_cast<double>(largest))
        return -largest;
    return static_cast<float>(value);
}
