// Vector3: a point or direction of three 32-bit floats, x, y, z in that order (12 bytes, packed).
//
// Model axes are right-handed: in the unrotated view X points right, Y up and Z out of the screen.
// Every component of a result is computed in double and rounded to float once, when it is stored
// (ToFiniteFloat: a result beyond the float range saturates to +-FLT_MAX instead of being undefined).
// For one addition, subtraction, product or quotient of two floats that is the same value as plain
// float arithmetic; it matters for Dot, Cross and the length in Unit.
//
// Nothing is checked: component-wise division and division by a scalar need non-zero divisors, and
// Unit needs a vector of non-zero length.
#pragma once

#include "geometry/Numeric.h"

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_)
        : x(x_)
        , y(y_)
        , z(z_)
    {
    }
};

static_assert(sizeof(Vector3) == 12, "positions are stored as packed triples of floats");

namespace detail {
constexpr double Wide(float value) { return static_cast<double>(value); }
}

constexpr Vector3 operator+(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) + Wide(b.x)), ToFiniteFloat(Wide(a.y) + Wide(b.y)),
        ToFiniteFloat(Wide(a.z) + Wide(b.z)) };
}

constexpr Vector3 operator-(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) - Wide(b.x)), ToFiniteFloat(Wide(a.y) - Wide(b.y)),
        ToFiniteFloat(Wide(a.z) - Wide(b.z)) };
}

constexpr Vector3 operator-(Vector3 a) { return { -a.x, -a.y, -a.z }; }

// Component-wise product.
constexpr Vector3 operator*(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) * Wide(b.x)), ToFiniteFloat(Wide(a.y) * Wide(b.y)),
        ToFiniteFloat(Wide(a.z) * Wide(b.z)) };
}

constexpr Vector3 operator*(Vector3 a, float s)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) * Wide(s)), ToFiniteFloat(Wide(a.y) * Wide(s)),
        ToFiniteFloat(Wide(a.z) * Wide(s)) };
}

// Component-wise quotient; every component of b must be non-zero.
constexpr Vector3 operator/(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) / Wide(b.x)), ToFiniteFloat(Wide(a.y) / Wide(b.y)),
        ToFiniteFloat(Wide(a.z) / Wide(b.z)) };
}

// s must be non-zero.
constexpr Vector3 operator/(Vector3 a, float s)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.x) / Wide(s)), ToFiniteFloat(Wide(a.y) / Wide(s)),
        ToFiniteFloat(Wide(a.z) / Wide(s)) };
}

constexpr float Dot(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return ToFiniteFloat(Wide(a.x) * Wide(b.x) + Wide(a.y) * Wide(b.y) + Wide(a.z) * Wide(b.z));
}

constexpr Vector3 Cross(Vector3 a, Vector3 b)
{
    using detail::Wide;
    return { ToFiniteFloat(Wide(a.y) * Wide(b.z) - Wide(a.z) * Wide(b.y)),
        ToFiniteFloat(Wide(a.z) * Wide(b.x) - Wide(a.x) * Wide(b.z)),
        ToFiniteFloat(Wide(a.x) * Wide(b.y) - Wide(a.y) * Wide(b.x)) };
}

// a / L with L the length of a; the sum of squares and then L are each rounded to float before use,
// which the pictures' pixels depend on. a must not be the zero vector.
Vector3 Unit(Vector3 a);
