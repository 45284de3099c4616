#include "selection/Measure.h"

#include <cmath>
#include <numbers>

namespace {

struct Vec {
    double x, y, z;
};

Vec Minus(const AtomPosition& to, const AtomPosition& from)
{
    return { to.x - from.x, to.y - from.y, to.z - from.z };
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
double Length(const Vec& v) { return std::hypot(v.x, v.y, v.z); }
bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<double> Checked(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

double Degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

} // namespace

std::optional<double> Distance(const AtomPosition& a, const AtomPosition& b)
{
    return Checked(Length(Minus(b, a)));
}

std::optional<double> Angle(const AtomPosition& a, const AtomPosition& b, const AtomPosition& c)
{
    const Vec u = Minus(a, b);
    const Vec v = Minus(c, b);
    if (!Finite(u) || !Finite(v) || Length(u) == 0.0 || Length(v) == 0.0)
        return std::nullopt;
    const Vec normal = Cross(u, v);
    if (!Finite(normal))
        return std::nullopt;
    const std::optional<double> angle = Checked(Degrees(std::atan2(Length(normal), Dot(u, v))));
    // atan2 of a non-negative first argument is in [0, pi]; the conversion may round past 180.
    if (angle && *angle > 180.0)
        return 180.0;
    return angle;
}

std::optional<double> Torsion(
    const AtomPosition& a, const AtomPosition& b, const AtomPosition& c, const AtomPosition& d)
{
    const Vec b1 = Minus(b, a);
    const Vec b2 = Minus(c, b);
    const Vec b3 = Minus(d, c);
    const Vec n1 = Cross(b1, b2);
    const Vec n2 = Cross(b2, b3);
    if (!Finite(n1) || !Finite(n2))
        return std::nullopt;
    const double axis = Length(b2);
    // Collinear atoms (or a zero-length bond) leave a plane undefined.
    if (axis == 0.0 || Length(n1) == 0.0 || Length(n2) == 0.0)
        return std::nullopt;
    // phi = atan2(|b2| b1 . (b2 x b3), (b1 x b2) . (b2 x b3)), which has the IUPAC sign.
    const double y = axis * Dot(b1, n2);
    const double x = Dot(n1, n2);
    std::optional<double> torsion = Checked(Degrees(std::atan2(y, x)));
    // atan2 gives [-pi, pi]; -180 is the same torsion as 180, and the conversion may round past.
    if (torsion && (*torsion <= -180.0 || *torsion > 180.0))
        torsion = 180.0;
    return torsion;
}
