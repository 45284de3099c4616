// WOPalette: the default table, given entries with black beyond them, the range checks of set
// entries, the colour count of deep displays, and nothing left behind (palette, record block).
#include "BoxRecorder.h"

#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "wo/WODC.h"
#include "wo/WOPalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using WOPaletteTest = WOTest;

// The filler 0x55 shows up any entry that GetPaletteEntries did not write, since the expected
// values never contain it.
std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette)
{
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY { 0x55, 0x55, 0x55, 0x55 });
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    return entries;
}

// The expected values are ints, so a failure prints numbers. The index serves only to name the
// entry in the message.
void ExpectEntry(const PALETTEENTRY& actual, int red, int green, int blue, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(actual.peRed, red);
    EXPECT_EQ(actual.peGreen, green);
    EXPECT_EQ(actual.peBlue, blue);
    EXPECT_EQ(actual.peFlags, 0);
}

TEST_F(WOPaletteTest, DefaultTable)
{
    WOPalette palette;
    ASSERT_EQ(palette.create(), 0u);
    std::vector<PALETTEENTRY> e = EntriesOf(palette.handle());
    struct Row {
        int index, red, green, blue;
    };
    // The first 32 entries are a colour cube with steps of 64 for red and green and 128 for blue,
    // each plus 3: entry 15 has 3 * 64 + 3 = 195, and entry 16 has blue 128 + 3 = 131. From 32 on,
    // index / 32 is the colour, whose bits 1, 2 and 4 switch on red, green and blue, and index %
    // 32 is the shade, worth shade * 8 + 3. Entry 74 is colour 2, shade 10, so green is 83.
    const Row rows[] = {
        { 0, 3, 3, 3 },
        { 5, 67, 67, 3 },
        { 15, 195, 195, 3 },
        { 16, 3, 3, 131 },
        { 31, 195, 195, 131 },
        { 32, 3, 0, 0 }, // colour 1 (red), shade 0
        { 63, 251, 0, 0 },
        { 64 + 10, 0, 83, 0 }, // colour 2 (green)
        { 128 + 1, 0, 0, 11 }, // colour 4 (blue)
        { 192 + 10, 0, 83, 83 }, // colour 6 (green and blue)
        { 255, 251, 251, 251 },
    };
    for (const Row& r : rows)
        ExpectEntry(e[static_cast<std::size_t>(r.index)], r.red, r.green, r.blue, r.index);
}

TEST_F(WOPaletteTest, GivenEntriesThenBlack)
{
    // There are really 300 entries, so the call with a count of 300 stays within the vector.
    std::vector<PALETTEENTRY> given(300, PALETTEENTRY { 10, 20, 30, 0 });
    WOPalette palette;
    ASSERT_EQ(palette.create(given.data(), 3), 0u);
    std::vector<PALETTEENTRY> e = EntriesOf(palette.handle());
    // Entry 2 is the last one given and entry 3 the first one filled with black.
    ExpectEntry(e[2], 10, 20, 30, 2);
    ExpectEntry(e[3], 0, 0, 0, 3);
    ExpectEntry(e[255], 0, 0, 0, 255);

    // More than 256 are cut to 256; a count of 0 or less means the default table.
    ASSERT_EQ(palette.create(given.data(), 300), 0u);
    ExpectEntry(EntriesOf(palette.handle())[255], 10, 20, 30, 255);
    ASSERT_EQ(palette.create(given.data(), -1), 0u);
    ExpectEntry(EntriesOf(palette.handle())[255], 251, 251, 251, 255);
}

TEST_F(WOPaletteTest, SetEntriesChecksTheRange)
{
    WOPalette palette;
    std::vector<PALETTEENTRY> white(256, PALETTEENTRY { 255, 255, 255, 0 });
    // The range is valid here, so the 1 can only come from the missing palette.
    EXPECT_EQ(palette.setEntries(white.data(), 0, 1), 1u) << "no palette yet";
    ASSERT_EQ(palette.create(), 0u);
    struct Case {
        const char* name;
        const PALETTEENTRY* entries;
        int first;
        int count;
        UINT expected;
    };
    // The limit is on first + count: 250 + 7 = 257 is refused. The last case, 256 + 0, is just
    // within it and succeeds without changing anything.
    const Case cases[] = {
        { "250 and 7 run past 256", white.data(), 250, 7, 1 },
        { "negative first", white.data(), -1, 2, 1 },
        { "negative count", white.data(), 10, -1, 1 },
        { "count beyond 256", white.data(), 0, 257, 1 },
        { "no entries", nullptr, 0, 1, 1 },
        { "nothing to set", white.data(), 256, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(palette.setEntries(c.entries, c.first, c.count), c.expected);
        // The palette is read back after each case, because a refused call must not have set even
        // part of its range. Entry 250 is colour 7, shade 26, hence 26 * 8 + 3 = 211.
        std::vector<PALETTEENTRY> e = EntriesOf(palette.handle());
        ExpectEntry(e[0], 3, 3, 3, 0);
        ExpectEntry(e[250], 211, 211, 211, 250);
        ExpectEntry(e[255], 251, 251, 251, 255);
    }
    // 250 + 6 = 256 is the largest count allowed from here. Entry 249 must keep its default, shade
    // 25 or 203.
    EXPECT_EQ(palette.setEntries(white.data(), 250, 6), 0u);
    std::vector<PALETTEENTRY> e = EntriesOf(palette.handle());
    ExpectEntry(e[249], 203, 203, 203, 249);
    ExpectEntry(e[250], 255, 255, 255, 250);
    ExpectEntry(e[255], 255, 255, 255, 255);
}

TEST_F(WOPaletteTest, NothingIsLeftBehind)
{
    std::size_t palettes = LivePalettes();
    std::size_t localBlocks = LiveLocalBlocks();
    {
        WOPalette palette;
        ASSERT_EQ(palette.create(), 0u);
        ASSERT_EQ(palette.create(), 0u);
        EXPECT_EQ(LivePalettes(), palettes + 1) << "the first palette is deleted by the second create";
        // This is checked while the palette is still alive, so it is create that frees the block,
        // not the destructor.
        EXPECT_EQ(LiveLocalBlocks(), localBlocks) << "the record block is freed";
    }
    EXPECT_EQ(LivePalettes(), palettes);
}

TEST_F(WOPaletteTest, CreateFailuresReportOne)
{
    std::size_t localBlocks = LiveLocalBlocks();
    WOPalette palette;
    FailAllocationAfter(0); // the record block
    EXPECT_EQ(palette.create(), 1u);
    EXPECT_FALSE(palette.handle());
    // Now the record block succeeds and the palette fails, so create must free the block on this
    // path as well. The last check covers both failures.
    FailAllocationAfter(1); // the palette itself
    EXPECT_EQ(palette.create(), 1u);
    EXPECT_FALSE(palette.handle());
    EXPECT_EQ(LiveLocalBlocks(), localBlocks);
}

TEST_F(WOPaletteTest, ColourCountSaturates)
{
    WODC dc;
    ASSERT_TRUE(dc.createCompatible(HDC()));
    struct Case {
        int planes;
        int bits;
        UINT expected;
    };
    // The count is 2 to the power planes * bits, so 4 x 1 and 1 x 4 both give 16. From 16 bits on,
    // the result stays at 65535, the largest value of 16 bits.
    const Case cases[] = {
        { 1, 1, 2 },
        { 1, 4, 16 },
        { 4, 1, 16 },
        { 1, 8, 256 },
        { 1, 15, 32768 },
        { 1, 16, 65535 }, // 65536 does not fit 16 bits
        { 1, 24, 65535 },
        { 1, 32, 65535 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " x " << c.bits);
        SetDisplayFormat(c.planes, c.bits);
        EXPECT_EQ(WOPalette::colourCount(dc.dc()), c.expected);
    }
    // The display format is a global setting that outlives the test, so it is not left at the last
    // case.
    SetDisplayFormat(1, 24);
}

} // namespace
