#include "platform/win/Surface.h"

#include <algorithm>
#include <cstdlib>

namespace {

int ClampSide(int side) { return std::clamp(side, 0, Surface::MaxSide); }

} // namespace

void Surface::Resize(int w, int h, std::uint32_t fill)
{
    width = ClampSide(w);
    height = ClampSide(h);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

bool Surface::TryResize(int w, int h, std::uint32_t fill)
{
    std::size_t count = static_cast<std::size_t>(ClampSide(w)) * static_cast<std::size_t>(ClampSide(h));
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
