// bench_text: labels on 500 atoms of a 1920 x 1080 picture, the cost a paint adds: 13-pixel
// residue labels ("ALA 12", each different), at spread places, onto the 32-bit surface and onto
// the 8-bit picture. "cached" is every frame after the first; "first frame" makes every glyph
// and mask anew.
#include "imaging/TextRasteriser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times drawing a fixed set of labels with TextRasteriser, which turns each text into a mask that
// DrawTextMask then puts into the picture. Labels makes the same texts and places for each
// benchmark. Two benchmarks share DrawLabels on a Surface, one with a rasteriser kept between
// frames and one with a new rasteriser per frame; the third draws the masks into a block of
// palette indices.
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int LabelCount = 500;
constexpr int PixelSize = 13;

struct Label {
    std::string text;
    int x;
    int y;
};

// The number makes each text different, so no label can reuse another's mask. Label 10 is "LEU 11"
// at x 3970 % 1880 = 210 and y 2110 % 1070 = 1040.
std::vector<Label> Labels()
{
    static constexpr const char* Residues[] = { "ALA", "GLY", "SER", "LEU", "LYS", "TRP", "HOH" };
    std::vector<Label> labels;
    for (int i = 0; i < LabelCount; ++i)
        labels.push_back({ std::string(Residues[i % 7]) + " " + std::to_string(i + 1),
            (i * 397) % (Width - 40), (i * 211) % (Height - 10) });
    return labels;
}

void DrawLabels(TextRasteriser& text, Surface& surface, const std::vector<Label>& labels)
{
    const TextInk ink = InkFor(surface.At(0, 0));
    for (const Label& label : labels) {
        const TextMask* mask = text.Mask(label.text, PixelSize);
        // y is the row of the baseline, so the mask's top goes that many rows higher.
        DrawTextMask(surface, label.x, label.y - mask->baseline, *mask, ink);
    }
}

void LabelsOnTheSurfaceCached(benchmark::State& state)
{
    TextRasteriser text;
    std::string reason;
    if (!text.Open("", reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    const std::vector<Label> labels = Labels();
    Surface surface;
    surface.Resize(Width, Height, 0xFF000000u);
    // An untimed frame first, so that the loop finds the masks already made.
    DrawLabels(text, surface, labels);
    for (auto _ : state) {
        DrawLabels(text, surface, labels);
        benchmark::ClobberMemory();
    }
}

void LabelsOnTheSurfaceFirstFrame(benchmark::State& state)
{
    std::string reason;
    const std::vector<Label> labels = Labels();
    Surface surface;
    surface.Resize(Width, Height, 0xFF000000u);
    for (auto _ : state) {
        state.PauseTiming();
        // A new rasteriser has no masks from the frame before. Opening it is kept off the clock,
        // while its destruction at the end of the pass is on it.
        TextRasteriser text;
        if (!text.Open("", reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        state.ResumeTiming();
        DrawLabels(text, surface, labels);
        benchmark::ClobberMemory();
    }
}

void LabelsOnTheIndexedPictureCached(benchmark::State& state)
{
    TextRasteriser text;
    std::string reason;
    if (!text.Open("", reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    const std::vector<Label> labels = Labels();
    std::vector<std::uint8_t> block(static_cast<std::size_t>(Width * Height), 0);
    // Rows are stored bottom up: the picture's row 0 starts at byte 1079 * 1920 = 2,071,680, and
    // the negative stride steps back to row 1079 at byte 0.
    const IndexedPixels picture { block.data() + (Height - 1) * Width, -Width, Width, Height, 8 };
    for (auto _ : state) {
        for (const Label& label : labels) {
            const TextMask* mask = text.Mask(label.text, PixelSize);
            DrawTextMask(picture, label.x, label.y - mask->baseline, *mask, IndexedInk { 255, 0 });
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(LabelsOnTheSurfaceCached)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsOnTheSurfaceFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsOnTheIndexedPictureCached)->Unit(benchmark::kMillisecond);
