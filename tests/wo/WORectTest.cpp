// WOPoint and WORect arithmetic: one table of named cases, each an expression and its expected
// value, including the touching and separated intersections and the exclusive right and bottom.
#include "wo/WORect.h"
#include "wo/WOPoint.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The expressions are evaluated while the table is being filled, before the loop runs. The name is
// therefore what tells a failing case from the others.
struct RectCase {
    const char* name;
    WORect actual;
    WORect expected;
};

// An intersection takes the larger left and top and the smaller right and bottom. When they touch,
// left and right are both 10, and the empty result keeps its place. One pixel apart, left 11
// exceeds right 10 and everything becomes 0. In the saturating case 32760 + 10 and 32767 + 10 both
// stop at 32767, so the width of 7 shrinks to 0.
const RectCase rectCases[] = {
    { "minus point moves by the negated point", WORect(10, 20, 30, 40) - WOPoint(3, -4),
        WORect(7, 24, 27, 44) },
    { "plus point", WORect(10, 20, 30, 40) + WOPoint(3, -4), WORect(13, 16, 33, 36) },
    { "union", WORect(0, 5, 10, 8) | WORect(-2, 6, 4, 20), WORect(-2, 5, 10, 20) },
    { "union, second name", WORect(0, 5, 10, 8).united(WORect(-2, 6, 4, 20)), WORect(-2, 5, 10, 20) },
    { "intersection of overlapping", WORect(0, 0, 10, 10) & WORect(5, -5, 20, 8), WORect(5, 0, 10, 8) },
    { "touching edge gives width 0", WORect(0, 0, 10, 10) & WORect(10, 0, 20, 10), WORect(10, 0, 10, 10) },
    { "one pixel apart gives all 0", WORect(0, 0, 10, 10) & WORect(11, 0, 20, 10), WORect(0, 0, 0, 0) },
    { "apart vertically gives all 0", WORect(0, 0, 10, 10) & WORect(0, 11, 10, 20), WORect(0, 0, 0, 0) },
    { "inside the other", WORect(2, 3, 4, 5) & WORect(0, 0, 10, 10), WORect(2, 3, 4, 5) },
    { "corners saturate at the 16-bit edge", WORect(32760, -32760, 32767, 0) + WOPoint(10, -10),
        WORect(32767, -32768, 32767, -10) },
};

TEST(WORect, Arithmetic)
{
    for (const RectCase& c : rectCases) {
        SCOPED_TRACE(c.name);
        // The sides are compared one by one, so a failure names the side and does not depend on
        // the equality operator of WORect.
        EXPECT_EQ(c.actual.left, c.expected.left);
        EXPECT_EQ(c.actual.top, c.expected.top);
        EXPECT_EQ(c.actual.right, c.expected.right);
        EXPECT_EQ(c.actual.bottom, c.expected.bottom);
    }
}

TEST(WORect, ContainsExcludesRightAndBottom)
{
    const WORect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(WOPoint(0, 0)));
    // The width of 10 covers columns 0 to 9, so (9, 9) is the last point inside.
    EXPECT_TRUE(r.contains(WOPoint(9, 9)));
    EXPECT_FALSE(r.contains(WOPoint(10, 5)));
    EXPECT_FALSE(r.contains(WOPoint(5, 10)));
    EXPECT_FALSE(r.contains(WOPoint(-1, 5)));
    // The width is right minus left, 7 - (-3) = 10, with no 1 added because right is exclusive.
    EXPECT_EQ(WORect(-3, 2, 7, 12).width(), 10);
    EXPECT_EQ(WORect(-3, 2, 7, 12).height(), 10);
}

struct PointCase {
    const char* name;
    WOPoint actual;
    WOPoint expected;
};

// Results outside 16 bits stop at the nearest limit instead of wrapping: 32000 + 1000 = 33000
// becomes 32767. The last case gives 32768, just one too many. Division drops the fraction, so -7
// / 2 is -3, not -4.
const PointCase pointCases[] = {
    { "plus", WOPoint(3, -4) + WOPoint(10, 20), WOPoint(13, 16) },
    { "minus", WOPoint(3, -4) - WOPoint(10, 20), WOPoint(-7, -24) },
    { "times", WOPoint(3, -4) * 5, WOPoint(15, -20) },
    { "division truncates towards zero", WOPoint(7, -7) / 2, WOPoint(3, -3) },
    { "negative divisor", WOPoint(7, -7) / -2, WOPoint(-3, 3) },
    { "sum saturates", WOPoint(32000, -32000) + WOPoint(1000, -1000), WOPoint(32767, -32768) },
    { "product saturates", WOPoint(300, -300) * 1000, WOPoint(32767, -32768) },
    { "-32768 / -1 saturates", WOPoint(INT16_MIN, 0) / -1, WOPoint(32767, 0) },
};

TEST(WOPoint, Arithmetic)
{
    for (const PointCase& c : pointCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual.x, c.expected.x);
        EXPECT_EQ(c.actual.y, c.expected.y);
    }
}

} // namespace
