// Arbitrary bytes as a label: the first two choose the size and the place, the rest is the text,
// rendered (one rasteriser for the whole run, so that its caches fill and start again) and drawn
// on a small surface and a small 4-bit picture, partly off their edges.
#include "imaging/TextRasteriser.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TextRasteriser text;
    static const bool opened = [] {
        std::string reason;
        return text.Open("", reason);
    }();
    if (!opened)
        std::abort(); // no DejaVu Sans: nothing would be tested
    if (size < 2)
        return 0;
    const int pixelSize = TextRasteriser::MinPixelSize + data[0] % 60;
    const int offset = static_cast<int>(data[1]) - 128;
    const std::string_view label(reinterpret_cast<const char*>(data + 2), size - 2);
    const TextMask* mask = text.Mask(label, pixelSize);
    if (mask == nullptr)
        return 0;
    if (mask->coverage.size()
            != static_cast<std::size_t>(mask->width) * static_cast<std::size_t>(mask->height)
        || mask->outline.size() != mask->coverage.size())
        std::abort();
    Surface surface;
    surface.Resize(37, 23, 0xFF808080u);
    DrawTextMask(surface, offset / 4, offset % 16, *mask, InkFor(0xFF808080u));
    std::vector<std::uint8_t> block(12 * 23, 0x77);
    DrawTextMask(IndexedPixels { block.data() + 22 * 12, -12, 23, 23, 4 }, offset % 8, offset / 8, *mask,
        IndexedInk { 15, 0 });
    return 0;
}
