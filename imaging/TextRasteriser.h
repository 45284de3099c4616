// TextRasteriser: short texts (atom labels, measured values such as "1.234 Å" or "109.5°") turned
// into coverage masks through FreeType, and drawn readable on any background.
//
// The font is DejaVu Sans: the file a setting names, else the one fontconfig matches to that
// family, else DejaVuSans.ttf searched under the XDG data folders' fonts/. Glyphs are rendered
// unhinted (no byte code, no automatic hinter, no embedded bitmaps, FreeType's properties not
// read from the environment) with 256 levels of grey, each at a whole-pixel pen position (the
// advances add up in 1/64 pixel), without kerning; so a text's mask depends on nothing but the
// text, the size, the font file and the FreeType version: the same bytes in every program and
// every run.
//
// A mask has a margin of one pixel on every side and two planes, top row first: the text's
// coverage, and its outline, the coverage spread to the eight neighbours (a 3 x 3 maximum).
// Drawing puts the outline in one colour under the text in another, so the text stays readable
// on any background; InkFor picks light text with a dark outline on dark backgrounds and the
// reverse on light ones.
//
// Masks and glyph bitmaps are cached: a label drawn again costs a lookup and the blending.
// A mask returned stays valid until the next call of Mask or Open. Not for use from several
// threads at once.
#pragma once

#include "imaging/DibBitmap.h"
#include "platform/win/Gdi.h"
#include "platform/win/Surface.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TextMask {
    int width = 0;
    int height = 0;
    int baseline = 0; // rows from the mask's top edge to the baseline
    int advance = 0; // the pen's travel in whole pixels, from the left margin
    std::vector<std::uint8_t> coverage; // width x height, top row first, 0 .. 255
    std::vector<std::uint8_t> outline; // the same, spread by one pixel
};

// Colours of a surface, 0xFFRRGGBB.
struct TextInk {
    std::uint32_t text = 0xFFFFFFFFu;
    std::uint32_t outline = 0xFF000000u;
};

// Light text with a dark outline on a background whose luminance (Rec. 601 weights, in whole
// numbers: 299 R + 587 G + 114 B) is below half, dark text with a light outline otherwise.
TextInk InkFor(std::uint32_t backgroundPixel);

// An indexed picture to draw on: 8 bits a pixel, or 4 with the even column in the high nibble.
// topRow points at the top row; rowStep is the bytes to the row below, negative for a picture
// stored bottom-up (a DibBitmap: its last row, and -Stride()).
struct IndexedPixels {
    std::uint8_t* topRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
};

// The pixels of a 4- or 8-bit DibBitmap, top row first (its block locked, as Bits leaves it);
// no pixels (a null topRow) for another depth or without memory.
IndexedPixels PixelsOf(DibBitmap& picture);

struct IndexedInk {
    std::uint8_t text = 15;
    std::uint8_t outline = 0;
};

// For a colour table (blue, green, red entries): the lightest and the darkest entry (the first of
// equals), light text on a background entry darker than half, as InkFor. The background index
// must be below count.
IndexedInk IndexedInkFor(const RGBQUAD* colours, int count, int backgroundIndex);

// The mask with its top-left corner at (left, top), clipped to the surface: the outline blended in
// by its coverage, then the text by its own (each channel (ink a + old (255 - a) + 127) / 255).
void DrawTextMask(Surface& surface, int left, int top, const TextMask& mask, TextInk ink);
// The same on an indexed picture, which has no levels between colours: the outline's index where
// the outline covers at least half a pixel, then the text's where the text does.
void DrawTextMask(const IndexedPixels& picture, int left, int top, const TextMask& mask, IndexedInk ink);

class TextRasteriser {
public:
    static constexpr int MinPixelSize = 4;
    static constexpr int MaxPixelSize = 256;
    // Longer texts are cut here (labels and values are short).
    static constexpr std::size_t MaxCharacters = 256;

    TextRasteriser();
    TextRasteriser(const TextRasteriser&) = delete;
    TextRasteriser& operator=(const TextRasteriser&) = delete;
    ~TextRasteriser();

    // Opens the font file fontPath, or when it is empty DejaVu Sans as found through fontconfig
    // or the search. False with the reason when no font could be opened; the rasteriser then has
    // no font and Mask gives nothing.
    [[nodiscard]] bool Open(const std::string& fontPath, std::string& reason);
    bool IsOpen() const;
    // The file in use; empty while none is open.
    const std::string& FontPath() const { return fontFile; }

    // Whether the font has a glyph of its own for a code point (not the missing-glyph box).
    bool HasGlyph(char32_t codePoint) const;

    // The mask of a UTF-8 text at a size in pixels (the em square), MinPixelSize .. MaxPixelSize;
    // bytes that are not UTF-8 show as U+FFFD. Null without a font or for a size out of range.
    const TextMask* Mask(std::string_view utf8, int pixelSize);

    // The file DejaVu Sans would be opened from: fontconfig's match, else the search; empty when
    // there is none.
    static std::string FindDejaVuSans();

private:
    struct Font;
    std::unique_ptr<Font> font;
    std::string fontFile;
};
