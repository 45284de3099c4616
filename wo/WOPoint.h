// WOPoint: a point (x, y) of 16-bit device coordinates, as a value.
//
// Every result is saturated to -32768 .. 32767, so arithmetic near the edge of the coordinate
// space stops at the edge instead of wrapping to the far side. Division truncates towards zero;
// dividing by 0 is the caller's error.
#pragma once

#include "platform/win/Types.h"

#include <cassert>
#include <cstdint>

// Clamps a coordinate into the 16-bit range that device coordinates have.
constexpr std::int16_t WOCoordinate(std::int64_t value)
{
    if (value > INT16_MAX)
        return INT16_MAX;
    if (value < INT16_MIN)
        return INT16_MIN;
    return static_cast<std::int16_t>(value);
}

struct WOPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    constexpr WOPoint() = default;
    constexpr WOPoint(std::int64_t px, std::int64_t py)
        : x(WOCoordinate(px))
        , y(WOCoordinate(py))
    {
    }
    constexpr explicit WOPoint(const POINT& point)
        : WOPoint(point.x, point.y)
    {
    }

    constexpr WOPoint operator+(WOPoint other) const { return { x + other.x, y + other.y }; }
    constexpr WOPoint operator-(WOPoint other) const { return { x - other.x, y - other.y }; }
    constexpr WOPoint operator*(int factor) const
    {
        return { std::int64_t { x } * factor, std::int64_t { y } * factor };
    }
    constexpr WOPoint operator/(int divisor) const
    {
        assert(divisor != 0 && "WOPoint divided by 0: check the divisor before dividing");
        // With asserts compiled out, a zero divisor leaves the point as it is rather than trap.
        if (divisor == 0)
            return *this;
        return { std::int64_t { x } / divisor, std::int64_t { y } / divisor };
    }

    friend constexpr bool operator==(WOPoint, WOPoint) = default;
};
