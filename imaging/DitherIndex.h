// DitherIndex: an ordered dither of one colour onto the sixteen standard colours.
//
// Each channel is dithered between off, dark (127) and bright (255) with the 8 x 8 threshold
// matrix below, indexed by the pixel's (y & 7, x & 7): level = (v >> 2) & 31 is on where
// level >= T. Red gives 12 on and bright, 4 on or bright, else 0; green 10, 2, 0; blue 9, 1, 0.
// The result is the OR of the three, so one bright channel makes the whole pixel bright.
// Level 0 switches no position on, level 31 all 64; every pattern contains the one below it.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>

inline constexpr BYTE DitherThresholds[8][8] = {
    { 16, 1, 22, 6, 17, 1, 23, 7 },
    { 8, 24, 14, 30, 9, 25, 15, 31 },
    { 20, 4, 19, 3, 21, 5, 18, 2 },
    { 12, 28, 11, 27, 13, 29, 10, 26 },
    { 17, 1, 23, 7, 16, 1, 22, 6 },
    { 9, 25, 15, 31, 8, 24, 14, 30 },
    { 21, 5, 18, 2, 20, 4, 19, 3 },
    { 13, 29, 10, 26, 12, 28, 11, 27 },
};

// 0 .. 15 for the pixel (x, y) of a colour whose channels are 0 .. 255.
BYTE DitherIndex(int x, int y, BYTE red, BYTE green, BYTE blue);
