#include "imaging/DepthBuffer.h"

#include <algorithm>
#include <cstddef>

int DepthBuffer::Create(std::int16_t w, std::int16_t h, std::int16_t fill)
{
    // A fresh block rather than a reallocation: the old depths are overwritten by Fill anyway,
    // and copying them would cost as much again.
    if (w > 0 && h > 0 && memory.Allocate(static_cast<DWORD>(h), static_cast<WORD>(2 * w))) {
        width = w;
        height = h;
        valid = 1;
        return Fill(fill);
    }
    Empty();
    return 1;
}

int DepthBuffer::Fill(std::int16_t value)
{
    auto* depths = static_cast<std::int16_t*>(memory.Pointer());
    if (!depths)
        return 1;
    // Entry by entry, so that an odd count neither stops short of the last entry nor writes past
    // the block, as a fill in whole 32-bit words would do one or the other.
    std::fill_n(depths, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
    return 0;
}

std::int16_t* DepthBuffer::At(std::int16_t x, std::int16_t y)
{
    auto* depths = static_cast<std::int16_t*>(memory.Pointer());
    if (!depths || x < 0 || x >= width || y < 0 || y >= height)
        return nullptr;
    return depths + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
        + static_cast<std::size_t>(x);
}
