// The clipping of a line to the 16-bit square that the device contexts draw in, shared by the
// scene's joining lines and the measurements drawn over the picture.
#pragma once

#include <cstdint>

// Clips the segment (x0, y0)-(x1, y1) to -32768 .. 32767 each way and rounds the ends to whole
// pixels into out (x0, y0, x1, y1); ends inside are kept exactly. False when no part lies inside.
bool ClipToScreenRange(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int (&out)[4]);
