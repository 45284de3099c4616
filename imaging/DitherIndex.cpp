#include "imaging/DitherIndex.h"

namespace {

// The contribution of one channel: bright | dark when on and bright, dark when only one of the
// two holds, nothing otherwise.
BYTE Channel(BYTE value, BYTE threshold, BYTE dark)
{
    constexpr BYTE Bright = 8;
    const bool on = ((value >> 2) & 31) >= threshold;
    const bool bright = value >= 128;
    if (on && bright)
        return static_cast<BYTE>(Bright | dark);
    return on || bright ? dark : BYTE(0);
}

} // namespace

BYTE DitherIndex(int x, int y, BYTE red, BYTE green, BYTE blue)
{
    const BYTE threshold = DitherThresholds[y & 7][x & 7];
    return static_cast<BYTE>(
        Channel(red, threshold, 4) | Channel(green, threshold, 2) | Channel(blue, threshold, 1));
}
