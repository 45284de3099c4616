/*
 * Keeps a picture's pixels either in the surface's own vector or in memory lent from outside, and
 * switches between the two. Copies go through Packed, which drops the gaps between lent rows,
 * while moves pass the lent pointer on and leave the source 0 x 0. Resizing abandons lent memory
 * without freeing it.
 */
#include "platform/win/Surface.h"

#include <algorithm>
#include <cstdlib>

namespace {

// With both sides at most 32767, a picture takes at most 4294705156 bytes, which still fits in 32
// bits.
int ClampSide(int side) { return std::clamp(side, 0, Surface::MaxSide); }

} // namespace

Surface::Surface(const Surface& other)
    : width(other.width)
    , height(other.height)
    , pixels(other.Packed())
{
}

Surface& Surface::operator=(const Surface& other)
{
    if (this != &other) {
        // The copy is made before a member changes, so a failed allocation leaves this surface as
        // it was.
        std::vector<std::uint32_t> copy = other.Packed();
        lent = nullptr;
        lentStride = 0;
        width = other.width;
        height = other.height;
        pixels = std::move(copy);
    }
    return *this;
}

Surface::Surface(Surface&& other) noexcept
    : width(other.width)
    , height(other.height)
    , pixels(std::move(other.pixels))
    , lent(other.lent)
    , lentStride(other.lentStride)
{
    other.lent = nullptr;
    other.lentStride = 0;
    other.width = 0;
    other.height = 0;
    other.pixels.clear();
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    if (this != &other) {
        width = other.width;
        height = other.height;
        pixels = std::move(other.pixels);
        lent = other.lent;
        lentStride = other.lentStride;
        other.lent = nullptr;
        other.lentStride = 0;
        other.width = 0;
        other.height = 0;
        other.pixels.clear();
    }
    return *this;
}

std::vector<std::uint32_t> Surface::Packed() const
{
    if (!lent)
        return pixels;
    std::vector<std::uint32_t> packed;
    packed.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        packed.insert(packed.end(), Row(y), Row(y) + width);
    return packed;
}

void Surface::Lend(std::uint32_t* memory, std::size_t stride, int w, int h, std::uint32_t fill)
{
    // Swapping with an empty vector releases the heap block; clear() would keep the capacity.
    std::vector<std::uint32_t>().swap(pixels);
    lent = memory;
    lentStride = stride;
    width = ClampSide(w);
    height = ClampSide(h);
    // Row() depends on lent and lentStride, so both must be set before the fill.
    for (int y = 0; y < height; ++y)
        std::fill_n(Row(y), width, fill);
}

void Surface::GiveBack()
{
    // A surface with its own pixels is left untouched.
    if (!lent)
        return;
    lent = nullptr;
    lentStride = 0;
    width = 0;
    height = 0;
}

void Surface::Resize(int w, int h, std::uint32_t fill)
{
    lent = nullptr;
    lentStride = 0;
    width = ClampSide(w);
    height = ClampSide(h);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

bool Surface::TryResize(int w, int h, std::uint32_t fill)
{
    std::size_t count = static_cast<std::size_t>(ClampSide(w)) * static_cast<std::size_t>(ClampSide(h));
    // A count within the present capacity needs no new block, so the heap is not asked.
    if (count > pixels.capacity()) {
        // A vector cannot report failure without exceptions, so ask the heap first: when it gives
        // the block now, the vector's request of the same size right after it is all but sure
        // to be granted (one thread, nothing allocates in between).
        void* probe = std::malloc(count * sizeof(std::uint32_t));
        if (probe == nullptr)
            return false;
        std::free(probe);
    }
    Resize(w, h, fill);
    return true;
}
