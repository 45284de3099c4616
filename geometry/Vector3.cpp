#include "geometry/Vector3.h"

#include <cmath>

Vector3 Unit(Vector3 a)
{
    using detail::Wide;
    // The sum of squares and the root are each rounded to float: the shading, and so every picture,
    // depends on these exact values.
    const float sumOfSquares
        = ToFiniteFloat(Wide(a.x) * Wide(a.x) + Wide(a.y) * Wide(a.y) + Wide(a.z) * Wide(a.z));
    const float length = ToFiniteFloat(std::sqrt(Wide(sumOfSquares)));
    return a / length;
}
