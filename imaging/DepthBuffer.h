// DepthBuffer: one signed 16-bit depth per pixel, larger values nearer to the viewer.
//
// The depth of pixel (x, y) is entry y x width + x of one movable block, row after row; offsets
// are 32-bit, so blocks beyond 64 KB are addressed flat. Fill and At lock the block when it is not
// locked yet and leave it locked; the owner unlocks after a frame. Create ends with the block
// locked (through Fill). A failed Create leaves the buffer empty and invalid; a query of Enabled
// then reads 0, so that depth tests are skipped.
#pragma once

#include "imaging/PixelGrid.h"

#include <cstdint>

class DepthBuffer : public PixelGrid {
public:
    DepthBuffer() = default;

    // 0 on success, 1 when the size is not positive or the memory is refused.
    [[nodiscard]] int Create(std::int16_t w, std::int16_t h, std::int16_t fill);
    // Every entry becomes value; 1 without memory.
    [[nodiscard]] int Fill(std::int16_t value);
    // The entry of (x, y); null outside the buffer or without memory.
    std::int16_t* At(std::int16_t x, std::int16_t y);
};
