// The two colour modes: background indices, the palette copy and the mode switch.
#include "imaging/ColourMode.h"
#include "platform/win/Faults.h"
#include "platform/win/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The cases fit one rule: a channel above 64 sets its bit (red 4, green 2, blue 1), and a channel
// above 127 adds 8 for the whole colour. So (200, 100, 30) gives 4 + 2 + 8 = 14, and (127, 0, 0)
// stays at 4.
TEST(SolidColourIndex, Thresholds64And127)
{
    struct Case {
        BYTE red, green, blue;
        std::int16_t index;
    };
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 64, 64, 64, 0 },
        { 65, 65, 65, 7 },
        { 128, 0, 0, 12 },
        { 255, 255, 255, 15 },
        { 200, 100, 30, 14 },
        { 200, 30, 100, 13 },
        { 100, 100, 100, 7 },
        { 50, 50, 50, 0 },
        { 128, 128, 128, 15 },
        { 0, 0, 128, 9 },
        { 127, 0, 0, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolidColourIndex(RGB(c.red, c.green, c.blue)), c.index)
            << int(c.red) << "," << int(c.green) << "," << int(c.blue);

    // These levels sit on both sides of each threshold and at the ends of the range. A channel
    // above 127 is also above 64, so the 8 always comes with at least one colour bit.
    const BYTE levels[] = { 0, 64, 65, 127, 128, 255 };
    for (BYTE r : levels)
        for (BYTE g : levels)
            for (BYTE b : levels)
                ASSERT_NE(SolidColourIndex(RGB(r, g, b)), 8) << "8 alone never comes out";
}

// A 256-entry palette with entry i = (i, i, i), the preview control's first palette.
HPALETTE GreyRamp()
{
    // The record is a 4-byte header (version, count) and then 4 bytes per entry. The memset below
    // fills only the three colour bytes, so the flags byte keeps the zero it gets here.
    std::vector<BYTE> record(4 + 256 * 4, 0);
    const WORD version = 0x300;
    const WORD count = 256;
    std::memcpy(&record[0], &version, 2);
    std::memcpy(&record[2], &count, 2);
    for (int i = 0; i < 256; ++i)
        std::memset(&record[4 + 4 * static_cast<std::size_t>(i)], i, 3);
    return CreatePalette(static_cast<const LOGPALETTE*>(static_cast<const void*>(record.data())));
}

// The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value. After a failed read the vector still has 256 entries, so callers can index it.
std::vector<PALETTEENTRY> Entries(HPALETTE palette)
{
    std::vector<PALETTEENTRY> entries(256);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    return entries;
}

class ColourModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFaults();
        palette = GreyRamp();
        ASSERT_TRUE(palette);
        // Both buffers are switched on before a test sets a size. The qualified names say which
        // base is meant, as each has its own Enabled.
        canvas.DepthBuffer::Enabled(1);
        canvas.DibBitmap::Enabled(1);
        canvas.SetLightDirection(1, 1, 1);
    }
    void TearDown() override { DeleteObject(palette); }

    // Runs the steps in the order a picture needs: shade tables, colour mode, then the clear.
    // Palette256 copies the colour table, so the tables must exist first, and the clear needs the
    // index that only the set-up returns.
    ColourModeSetUp SetUpMode(ColourMode mode, COLORREF background)
    {
        canvas.BuildShadeTables(128, 255, 0, 16, background);
        const ColourModeSetUp result = SetUpColourMode(canvas, mode, 9, 7, palette, background);
        EXPECT_EQ(result.failures, 0);
        canvas.Clear(result.backgroundIndex);
        return result;
    }

    SphereCanvas canvas;
    HPALETTE palette;
};

TEST_F(ColourModes, Palette256CopiesTheColourTableIntoBitmapAndPalette)
{
    const ColourModeSetUp result = SetUpMode(ColourMode::Palette256, RGB(0, 0, 0));
    EXPECT_EQ(result.backgroundIndex, 0);
    EXPECT_EQ(canvas.Dither(), 0);
    EXPECT_EQ(canvas.BitsPerPixel(), 8);
    const std::vector<PALETTEENTRY> entries = Entries(palette);
    const RGBQUAD* table = canvas.ColourTable();
    for (std::int16_t i = 0; i < 256; ++i) {
        // The bitmap entry has the layout of the table entry and can be compared as 4 raw bytes. A
        // PALETTEENTRY starts with red where an RGBQUAD starts with blue, so it is compared field
        // by field.
        const RGBQUAD* bitmapEntry = canvas.ColourEntry(i);
        const PALETTEENTRY& entry = entries[static_cast<std::size_t>(i)];
        ASSERT_EQ(std::memcmp(bitmapEntry, &table[i], 4), 0) << "bitmap entry " << i;
        ASSERT_EQ(entry.peRed, table[i].rgbRed) << "palette entry " << i;
        ASSERT_EQ(entry.peGreen, table[i].rgbGreen) << "palette entry " << i;
        ASSERT_EQ(entry.peBlue, table[i].rgbBlue) << "palette entry " << i;
        ASSERT_EQ(entry.peFlags, 0);
    }
    EXPECT_EQ(entries[0].peRed, 3) << "a black background is (3, 3, 3)";
    EXPECT_EQ(canvas.ColourEntry(0)->rgbBlue, 3);
    // Entries no shade took are black in both, not the (3, 3, 3) of the palette made at set-up.
    EXPECT_EQ(entries[200].peRed | entries[200].peGreen | entries[200].peBlue, 0);
    EXPECT_EQ(canvas.ColourEntry(200)->rgbRed, 0);
    // The low byte of GlobalFlags is the lock count, so 1 means exactly one lock is held.
    EXPECT_EQ(GlobalFlags(canvas.DibBitmap::Memory().Handle()) & 0xFF, 1u)
        << "UpdatePalette leaves the block locked";

    // The cleared picture shows the background entry.
    Surface screen;
    // The surface has the canvas's size and starts at 0, so a Draw that copied nothing could not
    // pass for the (3, 3, 3) expected at the centre pixel.
    screen.Resize(9, 7, 0);
    const HDC dc = CreateSurfaceDC(&screen, HWND());
    EXPECT_EQ(canvas.Draw(dc, 0, 0, HBITMAP()), 0);
    EXPECT_EQ(screen.At(4, 3), PixelFromColour(RGB(3, 3, 3)));
    DeleteSurfaceDC(dc);
}

// Two 4-bit pixels share a byte, so index 13 fills the image with 0xDD. Nine pixels take 4.5 bytes
// and a bitmap row is padded to 8, so the byte loop covers the padding as well.
TEST_F(ColourModes, DitherClearsToTheSolidIndexOfTheBackground)
{
    const struct {
        COLORREF background;
        std::int32_t index;
        BYTE byte;
    } cases[]
        = { { RGB(0, 0, 0), 0, 0x00 }, { RGB(128, 128, 128), 15, 0xFF }, { RGB(200, 30, 100), 13, 0xDD } };
    for (const auto& c : cases) {
        const ColourModeSetUp result = SetUpMode(ColourMode::Dither, c.background);
        EXPECT_EQ(result.backgroundIndex, c.index);
        EXPECT_EQ(canvas.Dither(), 1);
        EXPECT_EQ(canvas.BitsPerPixel(), 4);
        for (DWORD i = 0; i < canvas.ImageBytes(); ++i)
            ASSERT_EQ(canvas.Bits()[i], c.byte) << "byte " << i;
    }
}

// All three channels are above 127, so dither mode rounds to 7 + 8 = 15. The 256-colour table
// keeps a grey close to the request, 131 for 128.
TEST_F(ColourModes, MidGreyIsWhiteDitheredButExactIn256Colours)
{
    SetUpMode(ColourMode::Palette256, RGB(128, 128, 128));
    EXPECT_EQ(Entries(palette)[0].peGreen, 131);
    EXPECT_EQ(SetUpMode(ColourMode::Dither, RGB(128, 128, 128)).backgroundIndex, 15);
}

TEST_F(ColourModes, SwitchingToDitherRestoresTheStandardColoursAndKeepsThePalette)
{
    SetUpMode(ColourMode::Palette256, RGB(200, 30, 100));
    // Gives up the locks before the mode changes. The mid-grey test makes the same switch without
    // this call, so both ways into the second set-up are exercised.
    canvas.UnlockBuffers();
    const std::vector<PALETTEENTRY> before = Entries(palette);
    SetUpMode(ColourMode::Dither, RGB(200, 30, 100));
    const std::vector<PALETTEENTRY> after = Entries(palette);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), 256 * sizeof(PALETTEENTRY)), 0);
    // Sixteen entries of 4 bytes each.
    EXPECT_EQ(canvas.ColourTableBytes(), 64u);
    for (std::int16_t i = 0; i < 16; ++i)
        EXPECT_EQ(std::memcmp(canvas.ColourEntry(i), &StandardColourTable[i], 4), 0) << "entry " << i;
    canvas.UpdatePalette(palette, 0); // not an 8-bit bitmap: nothing changes
    EXPECT_EQ(std::memcmp(canvas.ColourEntry(0), &StandardColourTable[0], 4), 0);
    EXPECT_EQ(std::memcmp(Entries(palette).data(), before.data(), 256 * sizeof(PALETTEENTRY)), 0);
}

TEST_F(ColourModes, NewBackgroundIn256ColoursChangesOnlyEntryZero)
{
    SetUpMode(ColourMode::Palette256, RGB(0, 0, 0));
    const std::vector<PALETTEENTRY> before = Entries(palette);
    // Only the background differs from the first build. UpdatePalette alone must carry the change
    // over, with no new set-up or resize.
    canvas.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 255));
    canvas.UpdatePalette(palette, 0);
    const std::vector<PALETTEENTRY> after = Entries(palette);
    EXPECT_EQ(after[0].peBlue, 251);
    EXPECT_EQ(std::memcmp(&before[1], &after[1], 255 * sizeof(PALETTEENTRY)), 0);
}

TEST_F(ColourModes, FailedResizeIsReportedAndChangesNoPalette)
{
    canvas.BuildShadeTables(128, 255, 0, 16, RGB(0, 0, 0));
    // From here global allocations fail. The limit is lifted right after the call, before any
    // check, so it affects nothing but the set-up under test.
    SetGlobalCapacity(0);
    const ColourModeSetUp result
        = SetUpColourMode(canvas, ColourMode::Palette256, 50, 50, palette, RGB(0, 0, 0));
    ResetFaults();
    EXPECT_EQ(result.failures, 2);
    EXPECT_EQ(Entries(palette)[7].peRed, 7) << "the grey ramp is untouched";
}

} // namespace
