// Feeds arbitrary bytes to the view-file reader and checks what it promises:
// - a file read whole gives a view whose every part lies in its range, and writing that view and
//   reading it back gives the same view, bit for bit;
// - a file with a mistake gives "view.txt:LINE: what" with a line of the file, and leaves the
//   view exactly as it was.
// A broken promise aborts, so that libFuzzer keeps the input.
#include "document/ViewFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

bool SameView(const ViewState& a, const ViewState& b)
{
    const Lighting& l = a.lighting;
    const Lighting& m = b.lighting;
    return std::memcmp(&a.orientation, &b.orientation, sizeof a.orientation) == 0 && a.zoomStep == b.zoomStep
        && a.width == b.width && a.height == b.height && l.ambient == m.ambient && l.reflect == m.reflect
        && l.specular == m.specular && l.highlight == m.highlight && l.lightX == m.lightX
        && l.lightY == m.lightY && l.lightZ == m.lightZ && l.background == m.background
        && a.colourMode == b.colourMode && a.lines == b.lines && a.centred == b.centred
        && std::memcmp(&a.centre, &b.centre, sizeof a.centre) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ViewState before;
    ViewState view;
    ViewRead read;
    std::string error;
    if (!ReadViewText(text, "view.txt", view, read, error)) {
        Expect(SameView(view, before));
        Expect(error.rfind("view.txt:", 0) == 0);
        const long line = std::strtol(error.c_str() + 9, nullptr, 10);
        Expect(line >= 1 && static_cast<std::size_t>(line) <= size + 1);
        return 0;
    }
    Expect(view.width >= 1 && view.width <= ViewState::LargestSide);
    Expect(view.height >= 1 && view.height <= ViewState::LargestSide);
    Expect(view.zoomStep >= Camera::MinZoomLevel && view.zoomStep <= Camera::MaxZoomLevel);
    Expect(view.lighting.ambient >= 0 && view.lighting.ambient <= 255);
    Expect(view.lighting.reflect >= 0 && view.lighting.reflect <= 255);
    Expect(view.lighting.specular >= 0 && view.lighting.specular <= 255);
    Expect(view.lighting.highlight >= 0 && view.lighting.highlight <= 16);
    Expect((view.lighting.background & 0xFF000000u) == 0);
    ViewState again;
    ViewRead readAgain;
    Expect(ReadViewText(WriteViewText(view, read.frameGiven), "again.txt", again, readAgain, error));
    Expect(SameView(again, view));
    Expect(readAgain.frameGiven == read.frameGiven && (!read.frameGiven || again.frame == view.frame));
    return 0;
}
