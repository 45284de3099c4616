// Text masks: found font, the angstrom and degree signs, the same bytes from every rasteriser and
// from the cache, UTF-8 mistakes, and drawing on surfaces and indexed pictures (outline under the
// text, clipping that never changes a pixel it keeps).
#include "imaging/TextRasteriser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TextRasteriserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(text.Open("", reason)) << reason;
    }
    TextRasteriser text;
};

// Rows of the mask that hold ink, from the top.
int FirstInkedRow(const TextMask& mask)
{
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.coverage[static_cast<std::size_t>(y * mask.width + x)] != 0)
                return y;
        }
    }
    return mask.height;
}

int LastInkedRow(const TextMask& mask)
{
    for (int y = mask.height - 1; y >= 0; --y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.coverage[static_cast<std::size_t>(y * mask.width + x)] != 0)
                return y;
        }
    }
    return -1;
}

TEST_F(TextRasteriserTest, FindsDejaVuSansAndRefusesWhatIsNoFont)
{
    EXPECT_NE(text.FontPath().find("DejaVuSans.ttf"), std::string::npos) << text.FontPath();
    TextRasteriser other;
    std::string reason;
    EXPECT_FALSE(other.Open("/nonexistent/font.ttf", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(other.Open(".", reason)); // a folder
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Mask("CA", 12), nullptr);
    // A file that is not a font.
    EXPECT_FALSE(other.Open(std::string(ORBITRAX_SOURCE_DIR) + "/CMakeLists.txt", reason));
    EXPECT_EQ(other.Mask("CA", 12), nullptr);
    // The named file is used as it is.
    ASSERT_TRUE(other.Open(text.FontPath(), reason)) << reason;
    EXPECT_EQ(other.FontPath(), text.FontPath());
}

TEST_F(TextRasteriserTest, AngstromAndDegreeSignsHaveGlyphsAndShowAboveTheLetters)
{
    EXPECT_TRUE(text.HasGlyph(U'\u00C5')); // Å
    EXPECT_TRUE(text.HasGlyph(U'\u00B0')); // °
    EXPECT_FALSE(text.HasGlyph(U'\U0010FFFD'));
    const TextMask a = *text.Mask("A", 20);
    const TextMask ring = *text.Mask("\xC3\x85", 20); // Å
    const TextMask degree = *text.Mask("\xC2\xB0", 20); // °
    // The ring rises above the capital, which has the same foot.
    EXPECT_LT(FirstInkedRow(ring), FirstInkedRow(a));
    EXPECT_EQ(LastInkedRow(ring), LastInkedRow(a));
    EXPECT_EQ(LastInkedRow(a), a.baseline - 1);
    // The degree sign sits high: its lowest ink is well above the baseline.
    EXPECT_LT(LastInkedRow(degree), degree.baseline - 20 / 3);
    // The values as the window writes them.
    const TextMask* distance = text.Mask("1.234 \xC3\x85", 13);
    const TextMask* angle = text.Mask("109.5\xC2\xB0", 13);
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(angle, nullptr);
    EXPECT_GT(distance->advance, text.Mask("1.234 ", 13)->advance);
    EXPECT_GT(angle->advance, text.Mask("109.5", 13)->advance);
}

TEST_F(TextRasteriserTest, EveryRasteriserAndTheCacheGiveTheSameBytes)
{
    const char* labels[]
        = { "CA", "ALA 12", "1.234 \xC3\x85", "109.5\xC2\xB0", "-179.9\xC2\xB0", "Cl", "HOH 1042" };
    const int sizes[] = { 4, 9, 13, 24, 64 };
    TextRasteriser fresh;
    std::string reason;
    ASSERT_TRUE(fresh.Open("", reason)) << reason;
    for (const int size : sizes) {
        for (const char* label : labels) {
            const TextMask first = *text.Mask(label, size);
            const TextMask* again = text.Mask(label, size); // from the cache
            const TextMask* other = fresh.Mask(label, size);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(again->coverage, first.coverage) << label << " at " << size;
            EXPECT_EQ(other->coverage, first.coverage) << label << " at " << size;
            EXPECT_EQ(other->outline, first.outline) << label << " at " << size;
            EXPECT_EQ(other->width, first.width);
            EXPECT_EQ(other->height, first.height);
            EXPECT_EQ(other->baseline, first.baseline);
            // The margin is empty, and the outline covers the text and spreads one pixel.
            for (int y = 0; y < first.height; ++y) {
                for (int x = 0; x < first.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * first.width + x);
                    if (x == 0 || y == 0 || x == first.width - 1 || y == first.height - 1) {
                        ASSERT_EQ(first.coverage[at], 0) << label;
                    }
                    std::uint8_t around = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx;
                            const int ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < first.width && ny < first.height)
                                around = std::max(
                                    around, first.coverage[static_cast<std::size_t>(ny * first.width + nx)]);
                        }
                    }
                    ASSERT_EQ(first.outline[at], around) << label;
                }
            }
        }
    }
    // A first text of another size in between changes nothing of a cached glyph.
    EXPECT_EQ(text.Mask("CA", 13)->coverage, fresh.Mask("CA", 13)->coverage);
}

// More glyphs than the cache keeps: it starts again between texts, and what it gives stays the
// same as a fresh rasteriser's.
TEST_F(TextRasteriserTest, AFullGlyphCacheStartsAgainBetweenTexts)
{
    std::vector<std::string> texts;
    for (char32_t first = 0x100; first < 0x500; first += 200) {
        std::string utf8;
        for (char32_t c = first; c < first + 200; ++c) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        texts.push_back(utf8);
    }
    TextRasteriser fresh;
    std::string reason;
    for (const int size : { 9, 10, 11, 12, 13, 14 }) {
        for (const std::string& t : texts) {
            const std::vector<std::uint8_t> coverage = text.Mask(t, size)->coverage;
            ASSERT_TRUE(fresh.Open("", reason)) << reason;
            ASSERT_EQ(fresh.Mask(t, size)->coverage, coverage) << size;
        }
    }
}

TEST_F(TextRasteriserTest, SizesOutOfRangeAndBrokenUtf8)
{
    EXPECT_EQ(text.Mask("CA", TextRasteriser::MinPixelSize - 1), nullptr);
    EXPECT_EQ(text.Mask("CA", TextRasteriser::MaxPixelSize + 1), nullptr);
    EXPECT_NE(text.Mask("CA", TextRasteriser::MaxPixelSize), nullptr);
    // Each byte that does not begin a well-formed sequence is one replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* bytes;
        int replacements;
    } broken[] = { { "\xC3", 1 }, { "\xFF", 1 }, { "\xC0\xAF", 2 } /* overlong */,
        { "\xED\xA0\x80", 3 } /* surrogate */, { "\xF4\x90\x80\x80", 4 } /* beyond U+10FFFF */ };
    for (const auto& b : broken) {
        std::string expected;
        for (int i = 0; i < b.replacements; ++i)
            expected += fffd;
        EXPECT_EQ(text.Mask(b.bytes, 13)->coverage, text.Mask(expected, 13)->coverage) << b.bytes;
    }
    // An empty text is an empty box of the font's height.
    const TextMask* empty = text.Mask("", 13);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width, 2);
    EXPECT_EQ(empty->height, text.Mask("CA", 13)->height);
    // A long text is cut, not refused.
    EXPECT_EQ(text.Mask(std::string(10000, 'W'), 13)->advance,
        text.Mask(std::string(TextRasteriser::MaxCharacters, 'W'), 13)->advance);
}

TEST(TextInk, LightOnDarkAndDarkOnLight)
{
    EXPECT_EQ(InkFor(0xFF000000u).text, 0xFFFFFFFFu);
    EXPECT_EQ(InkFor(0xFF000000u).outline, 0xFF000000u);
    EXPECT_EQ(InkFor(0xFFFFFFFFu).text, 0xFF000000u);
    EXPECT_EQ(InkFor(0xFF0000FFu).text, 0xFFFFFFFFu); // blue is dark
    EXPECT_EQ(InkFor(0xFFFFFF00u).text, 0xFF000000u); // yellow is light
    const RGBQUAD table[4]
        = { { 0, 0, 128, 0 }, { 255, 255, 255, 0 }, { 10, 10, 10, 0 }, { 255, 255, 255, 0 } };
    EXPECT_EQ(IndexedInkFor(table, 4, 0).text, 1); // the first of the lightest
    EXPECT_EQ(IndexedInkFor(table, 4, 0).outline, 2);
    EXPECT_EQ(IndexedInkFor(table, 4, 3).text, 2);
    EXPECT_EQ(IndexedInkFor(table, 4, 3).outline, 1);
}

TEST_F(TextRasteriserTest, DrawsTheOutlineUnderTheTextAndClipsWithoutChangingWhatItKeeps)
{
    const TextMask mask = *text.Mask("ALA 12", 13);
    const std::uint32_t background = 0xFF204060u;
    const TextInk ink = InkFor(background);
    Surface whole;
    whole.Resize(mask.width + 20, mask.height + 20, background);
    DrawTextMask(whole, 10, 10, mask, ink);
    for (int y = 0; y < whole.height; ++y) {
        for (int x = 0; x < whole.width; ++x) {
            const int mx = x - 10;
            const int my = y - 10;
            const bool inside = mx >= 0 && my >= 0 && mx < mask.width && my < mask.height;
            const std::size_t at = inside ? static_cast<std::size_t>(my * mask.width + mx) : 0;
            const std::uint32_t pixel = whole.At(x, y);
            if (!inside || mask.outline[at] == 0) {
                ASSERT_EQ(pixel, background) << x << "," << y;
            } else if (mask.coverage[at] == 255) {
                ASSERT_EQ(pixel, ink.text);
            } else if (mask.coverage[at] == 0 && mask.outline[at] == 255) {
                ASSERT_EQ(pixel, ink.outline);
            }
        }
    }
    // Drawn half off every edge, each pixel that shows is the whole drawing's.
    const int offsets[][2]
        = { { -5, -4 }, { 12, 3 }, { 3, 9 }, { -mask.width + 1, 0 }, { 1 << 30, 0 }, { 0, -(1 << 30) } };
    for (const auto& offset : offsets) {
        Surface part;
        part.Resize(mask.width - 3, mask.height - 2, background);
        DrawTextMask(part, offset[0], offset[1], mask, ink);
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                const long long wx = 10LL + x - offset[0];
                const long long wy = 10LL + y - offset[1];
                const bool shown = wx >= 0 && wy >= 0 && wx < whole.width && wy < whole.height;
                ASSERT_EQ(
                    part.At(x, y), shown ? whole.At(static_cast<int>(wx), static_cast<int>(wy)) : background)
                    << offset[0] << "," << offset[1] << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(TextRasteriserTest, IndexedPicturesTakeTheOutlineAndTextIndicesAtHalfCoverage)
{
    const TextMask mask = *text.Mask("109.5\xC2\xB0", 13);
    const IndexedInk ink { 7, 3 };
    for (const int bits : { 8, 4 }) {
        // Bottom-up rows with padding, as a DibBitmap keeps them; the picture starts all 9.
        const int width = mask.width + 3;
        const int height = mask.height + 2;
        const int stride = bits == 8 ? (width + 3) / 4 * 4 : ((width + 1) / 2 + 3) / 4 * 4;
        std::vector<std::uint8_t> block(static_cast<std::size_t>(stride * height), bits == 8 ? 9 : 0x99);
        IndexedPixels picture { block.data() + (height - 1) * stride, -stride, width, height, bits };
        DrawTextMask(picture, 2, 1, mask, ink);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = block.data() + (height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                const int value = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
                const int mx = x - 2;
                const int my = y - 1;
                int expected = 9;
                if (mx >= 0 && my >= 0 && mx < mask.width && my < mask.height) {
                    const std::size_t at = static_cast<std::size_t>(my * mask.width + mx);
                    if (mask.coverage[at] >= 128)
                        expected = ink.text;
                    else if (mask.outline[at] >= 128)
                        expected = ink.outline;
                }
                ASSERT_EQ(value, expected) << bits << " bits at " << x << "," << y;
            }
            // The row's padding is untouched.
            const int used = bits == 8 ? width : (width + 1) / 2;
            for (int p = used; p < stride; ++p)
                ASSERT_EQ(row[p], bits == 8 ? 9 : 0x99);
        }
    }
}

// On a DibBitmap, whose rows are stored bottom-up, the text stands upright: its top row is the
// bitmap's last.
TEST_F(TextRasteriserTest, DibBitmapsTakeTheTextUpright)
{
    const TextMask mask = *text.Mask("CA", 13);
    DibBitmap bitmap;
    ASSERT_EQ(
        bitmap.Create(static_cast<std::int16_t>(mask.width), static_cast<std::int16_t>(mask.height), 8), 0);
    ASSERT_EQ(bitmap.Clear(5), 0);
    DrawTextMask(PixelsOf(bitmap), 0, 0, mask, IndexedInk { 1, 2 });
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(mask.width * mask.height), 5);
    DrawTextMask(IndexedPixels { plain.data(), mask.width, mask.width, mask.height, 8 }, 0, 0, mask,
        IndexedInk { 1, 2 });
    for (int y = 0; y < mask.height; ++y) {
        const BYTE* row = bitmap.Bits() + (mask.height - 1 - y) * static_cast<int>(bitmap.Stride());
        for (int x = 0; x < mask.width; ++x)
            ASSERT_EQ(row[x], plain[static_cast<std::size_t>(y * mask.width + x)]) << x << "," << y;
    }
    DibBitmap truecolour;
    ASSERT_EQ(truecolour.Create(4, 4, 24), 0);
    EXPECT_EQ(PixelsOf(truecolour).topRow, nullptr);
}

} // namespace
