// PixelGrid: what the depth buffer and the bitmap both are, one movable block of entries laid out
// in rows, its size and its two flags.
//
// width and height are 0 while there is no memory. valid is 1 after a successful Create of the
// derived buffer and 0 before and after a failed one. enabled is set by the owner through Enabled
// and read back only while the grid is valid, so that an invalid buffer takes no part in depth
// tests or clearing.
#pragma once

#include "imaging/GlobalBuffer.h"

#include <cstdint>

class PixelGrid {
public:
    // A request of 0 or more sets the flag and returns it; a negative request asks, and reads the
    // flag only while the grid is valid.
    std::int16_t Enabled(std::int16_t request)
    {
        if (request >= 0) {
            enabled = request != 0 ? 1 : 0;
            return enabled;
        }
        return valid ? enabled : std::int16_t(0);
    }

    std::int16_t Width() const { return width; }
    std::int16_t Height() const { return height; }
    std::int16_t Valid() const { return valid; }
    GlobalBuffer& Memory() { return memory; }

protected:
    PixelGrid() = default;
    // Not polymorphic: the buffers are never deleted through a PixelGrid.
    ~PixelGrid() = default;
    PixelGrid(const PixelGrid&) = delete;
    PixelGrid& operator=(const PixelGrid&) = delete;

    // No memory, size 0 and invalid, as after a failed Create; enabled keeps its value.
    void Empty()
    {
        memory.Free(false);
        width = height = valid = 0;
    }

    GlobalBuffer memory;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t valid = 0;
    std::int16_t enabled = 0;
};
