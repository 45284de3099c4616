// Measurements against values worked out by hand, the torsion's sign and range, and the cases
// where an angle does not exist.
#include "selection/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double Tolerance = 1e-12;

AtomPosition P(double x, double y, double z) { return { x, y, z }; }

TEST(Measure, DistancesAndAngles)
{
    EXPECT_EQ(Distance(P(0, 0, 0), P(1, 2, 2)), 3.0);
    EXPECT_EQ(Distance(P(1, 1, 1), P(1, 1, 1)), 0.0);
    EXPECT_NEAR(*Distance(P(1e200, 0, 0), P(0, 1e200, 0)), std::sqrt(2.0) * 1e200, 1e186); // no overflow

    EXPECT_NEAR(*Angle(P(1, 0, 0), P(0, 0, 0), P(0, 1, 0)), 90.0, Tolerance);
    EXPECT_EQ(Angle(P(1, 0, 0), P(0, 0, 0), P(-3, 0, 0)), 180.0); // collinear, opposite
    EXPECT_EQ(Angle(P(1, 0, 0), P(0, 0, 0), P(2, 0, 0)), 0.0); // collinear, same side
    const double water = 104.5 * std::numbers::pi / 180.0;
    EXPECT_NEAR(*Angle(P(0.9572, 0, 0), P(0, 0, 0), P(0.9572 * std::cos(water), 0.9572 * std::sin(water), 0)),
        104.5, Tolerance);
    // The angle at the middle atom, wherever the triangle lies.
    EXPECT_NEAR(*Angle(P(5, 5, 6), P(5, 5, 5), P(6, 6, 5)), 90.0, Tolerance);
    EXPECT_NEAR(*Angle(P(1, 0, 0), P(0, 0, 0), P(1, 1, 0)), 45.0, Tolerance);
}

struct TorsionCase {
    const char* name;
    AtomPosition d;
    double degrees;
};

TEST(Measure, TorsionsHaveTheIupacSignAndLieAboveMinus180)
{
    // a on +x, the axis b-c along +z; d is turned about the axis. Looking from b towards c (along
    // +z), +x turns clockwise to +y, so d on +y is +90.
    const AtomPosition a = P(1, 0, 0);
    const AtomPosition b = P(0, 0, 0);
    const AtomPosition c = P(0, 0, 1.5);
    const double r60 = std::numbers::pi / 3.0;
    const TorsionCase cases[] = {
        { "cis", P(1, 0, 1.5), 0.0 },
        { "+90", P(0, 1, 1.5), 90.0 },
        { "-90", P(0, -1, 1.5), -90.0 },
        { "+60", P(std::cos(r60), std::sin(r60), 1.5), 60.0 },
        { "-120", P(std::cos(-2 * r60), std::sin(-2 * r60), 1.5), -120.0 },
        { "trans", P(-1, 0, 1.5), 180.0 },
        { "trans, d beyond c", P(-2, 0, 7), 180.0 },
    };
    for (const TorsionCase& t : cases) {
        const std::optional<double> torsion = Torsion(a, b, c, t.d);
        ASSERT_TRUE(torsion) << t.name;
        EXPECT_NEAR(*torsion, t.degrees, Tolerance) << t.name;
        EXPECT_GT(*torsion, -180.0) << t.name;
        EXPECT_LE(*torsion, 180.0) << t.name;
    }
    // Trans in every orientation is +180, never -180 (whatever the sign of the zero atan2 sees).
    const AtomPosition axes[] = { P(1, 0, 0), P(-1, 0, 0), P(0, 1, 0), P(0, -1, 0), P(0, 0, 1), P(0, 0, -1) };
    for (const AtomPosition& axis : axes) {
        for (const AtomPosition& side : axes) {
            if (std::fabs(axis.x * side.x + axis.y * side.y + axis.z * side.z) != 0.0)
                continue;
            const AtomPosition front = side;
            const AtomPosition back = P(axis.x - side.x, axis.y - side.y, axis.z - side.z);
            EXPECT_EQ(Torsion(front, P(0, 0, 0), axis, back), 180.0);
        }
    }
}

TEST(Measure, TorsionReversedIsTheSameAndMirroredChangesSign)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    const auto point = [&] { return P(coordinate(random), coordinate(random), coordinate(random)); };
    for (int i = 0; i < 1000; ++i) {
        const AtomPosition p[4] = { point(), point(), point(), point() };
        const std::optional<double> torsion = Torsion(p[0], p[1], p[2], p[3]);
        ASSERT_TRUE(torsion);
        EXPECT_NEAR(*Torsion(p[3], p[2], p[1], p[0]), *torsion, 1e-9);
        const auto mirror = [](const AtomPosition& q) { return P(q.x, q.y, -q.z); };
        const double mirrored = *Torsion(mirror(p[0]), mirror(p[1]), mirror(p[2]), mirror(p[3]));
        if (std::fabs(std::fabs(*torsion) - 180.0) > 1e-9) {
            EXPECT_NEAR(mirrored, -*torsion, 1e-9);
        }
    }
}

TEST(Measure, DegenerateCasesAreEmptyNotNaN)
{
    const AtomPosition o = P(0, 0, 0);
    EXPECT_FALSE(Angle(o, o, P(1, 0, 0))); // an arm of zero length
    EXPECT_FALSE(Angle(P(1, 0, 0), o, o));
    EXPECT_FALSE(Torsion(P(1, 0, 0), o, P(2, 0, 0), P(2, 1, 0))); // a, b, c on one line
    EXPECT_FALSE(Torsion(P(1, 0, 0), o, P(0, 1, 0), P(0, 2, 0))); // b, c, d on one line
    EXPECT_FALSE(Torsion(P(1, 0, 0), o, o, P(0, 1, 0))); // b = c
    EXPECT_FALSE(Torsion(o, o, o, o));
    EXPECT_FALSE(Distance(o, P(std::nan(""), 0, 0)));
    EXPECT_FALSE(Distance(o, P(std::numeric_limits<double>::infinity(), 0, 0)));
    EXPECT_FALSE(Angle(P(1, 0, 0), o, P(0, std::nan(""), 0)));
    EXPECT_FALSE(Torsion(P(1, 0, 0), o, P(0, 0, 1), P(std::nan(""), 1, 1)));
    // Arithmetic beyond the double range: the cross products overflow.
    EXPECT_FALSE(Torsion(P(1e300, 0, 0), o, P(0, 0, 1e300), P(0, 1e300, 1e300)));
    // Nearly collinear is still an angle, and a finite one.
    const std::optional<double> nearly = Torsion(P(1, 1e-300, 0), o, P(-1, 0, 1e-300), P(-2, 1e-300, 1e-300));
    ASSERT_TRUE(nearly);
    EXPECT_TRUE(std::isfinite(*nearly));
}

} // namespace
