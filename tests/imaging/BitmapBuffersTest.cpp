// GlobalBuffer, DepthBuffer and DibBitmap: block layout, locking, bounds and out-of-memory paths.
#include "imaging/DepthBuffer.h"
#include "imaging/DibBitmap.h"
#include "imaging/GlobalBuffer.h"
#include "platform/win/Faults.h"
#include "platform/win/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every test starts and ends with unlimited memory and no injected failure.
class Buffers : public ::testing::Test {
protected:
    // The memory limit is shared by the whole program, so one left behind would make allocations
    // in a later test fail. TearDown also runs when an ASSERT ends the test early.
    void SetUp() override { ResetFaults(); }
    void TearDown() override { ResetFaults(); }
};

using GlobalBufferTest = Buffers;
using DepthBufferTest = Buffers;
using DibBitmapTest = Buffers;

// The low byte of GlobalFlags is the lock count of a movable block.
UINT Pins(HGLOBAL block) { return GlobalFlags(block) & 0xFF; }

TEST_F(GlobalBufferTest, LockIsOnePinReusedUntilUnlock)
{
    GlobalBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(10, 4));
    EXPECT_EQ(GlobalSize(buffer.Handle()), 40u);
    // Pointer locks the block on first use. The Lock and Pointer calls that follow must hand back
    // the same address without adding a pin, or a single Unlock would not be enough to release it.
    void* first = buffer.Pointer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.Lock(), first);
    EXPECT_EQ(buffer.Pointer(), first);
    EXPECT_EQ(Pins(buffer.Handle()), 1u) << "a holder keeps at most one pin";
    EXPECT_EQ(buffer.Unlock(), 0);
    EXPECT_EQ(Pins(buffer.Handle()), 0u);
    buffer.Unlock(); // repeated unlocks, as after a frame and a paint, stay at 0
    EXPECT_EQ(Pins(buffer.Handle()), 0u);
}

TEST_F(GlobalBufferTest, SizeZeroOrBeyond32BitsGivesNoBlock)
{
    GlobalBuffer buffer;
    EXPECT_FALSE(buffer.Allocate(0, 4));
    EXPECT_FALSE(buffer.Allocate(0x80000000u, 2)) << "the product wraps to 0 in 32 bits";
    // The more treacherous case: a product cut to 32 bits would look like a valid 4-byte request
    // and yield a block far smaller than the caller believes. The size must be checked before it
    // is narrowed.
    EXPECT_FALSE(buffer.Allocate(0x40000001u, 4)) << "the product wraps to 4 in 32 bits";
    EXPECT_FALSE(buffer.Handle());
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
}

TEST_F(GlobalBufferTest, ResizeKeepsContentsAndZeroFrees)
{
    GlobalBuffer buffer;
    ASSERT_TRUE(buffer.Resize(4, 1)) << "without a block, Resize allocates";
    std::memcpy(buffer.Pointer(), "abcd", 4);
    ASSERT_TRUE(buffer.Resize(8, 1));
    // The pointer is fetched again because resizing may move the block; the one used for the copy
    // above may no longer be valid.
    EXPECT_EQ(std::memcmp(buffer.Pointer(), "abcd", 4), 0);
    // Size 0 frees the block, so the null result here means "no block left" and not that memory
    // ran out.
    EXPECT_FALSE(buffer.Resize(0, 1));
    EXPECT_FALSE(buffer.Handle());
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
}

TEST_F(GlobalBufferTest, RefusedResizeReleasesTheOldBlock)
{
    GlobalBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(1000, 1));
    // Leaves room for the existing 1000 bytes but not for 2000. GlobalReAlloc keeps the old block
    // alive when it fails, so the holder has to free it itself to end up empty.
    SetGlobalCapacity(1500);
    EXPECT_FALSE(buffer.Resize(2000, 1));
    EXPECT_FALSE(buffer.Handle()) << "the holder ends without a block";
    EXPECT_EQ(LiveGlobalBlocks(), 0u) << "the old block must not leak";
}

TEST_F(GlobalBufferTest, DetachHandsTheBlockOver)
{
    // Declared outside the inner scope so that the handle outlives the holder.
    HGLOBAL handed;
    {
        GlobalBuffer buffer;
        handed = buffer.Allocate(16, 1);
        ASSERT_TRUE(handed);
        // With true the holder forgets the block without freeing it and returns null. From here on
        // the caller owns it and must call GlobalFree.
        EXPECT_FALSE(buffer.Free(true));
        EXPECT_FALSE(buffer.Handle());
    }
    EXPECT_EQ(LiveGlobalBlocks(), 1u) << "destroying the holder releases nothing after a detach";
    // GlobalFree returns null on success and the handle on failure.
    EXPECT_FALSE(GlobalFree(handed));
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
}

TEST_F(GlobalBufferTest, DestructionDropsPinsUntilReleasedAtMostTenTimes)
{
    // One count on each side of the limit of 10 tries: 9 pins can be worked off, 12 cannot.
    for (int pins : { 9, 12 }) {
        SCOPED_TRACE(pins);
        HGLOBAL block;
        {
            GlobalBuffer buffer;
            block = buffer.Allocate(16, 1);
            // These pins are taken directly through GlobalLock, past the holder's own bookkeeping,
            // so its Unlock knows nothing of them.
            for (int i = 0; i < pins; ++i)
                (void)GlobalLock(block);
            // A handle coming back means the block is still there. The holder must go on keeping
            // it, so that destruction can try again.
            EXPECT_TRUE(buffer.Free(false)) << "a pinned block is not released";
            EXPECT_EQ(buffer.Handle(), block);
        }
        if (pins < 10) {
            EXPECT_EQ(LiveGlobalBlocks(), 0u);
        } else {
            EXPECT_EQ(LiveGlobalBlocks(), 1u) << "destruction gives up after 10 tries";
            // Removes one pin after each refused GlobalFree until the block goes. Without this the
            // leftover block would upset the live-block counts of later tests.
            while (GlobalFree(block))
                GlobalUnlock(block);
        }
    }
}

TEST_F(DepthBufferTest, FillReachesTheLastEntryOfOddCounts)
{
    // 801 x 601 is the picture of an 800 x 600 client area: an odd number of entries.
    const std::int16_t sizes[][2] = { { 1, 1 }, { 3, 3 }, { 801, 601 }, { 4, 3 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        DepthBuffer depth;
        ASSERT_EQ(depth.Create(size[0], size[1], 7), 0);
        // Each depth takes two bytes, so 801 x 601 entries need 962,802 bytes.
        EXPECT_EQ(GlobalSize(depth.Memory().Handle()), 2u * static_cast<DWORD>(size[0] * size[1]));
        ASSERT_EQ(depth.Fill(-12345), 0);
        // The last valid indices are one less than the sizes. For 801 x 601 this is entry 481,400,
        // the one a fill working in pairs would miss.
        const std::int16_t* last
            = depth.At(static_cast<std::int16_t>(size[0] - 1), static_cast<std::int16_t>(size[1] - 1));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(*last, -12345);
        EXPECT_EQ(*depth.At(0, 0), -12345);
        EXPECT_EQ(Pins(depth.Memory().Handle()), 1u) << "Create ends with the depths locked";
    }
}

TEST_F(DepthBufferTest, AtIsRowMajorAndNoneOutside)
{
    DepthBuffer depth;
    ASSERT_EQ(depth.Create(5, 4, 0), 0);
    const std::int16_t* first = depth.At(0, 0);
    // Row 2 of a picture 5 wide starts at entry 10, so (3, 2) is entry 13.
    EXPECT_EQ(depth.At(3, 2), first + 2 * 5 + 3);
    // (5, 0) matters most: as a flat index it is entry 5, a valid place that belongs to (0, 1).
    // The bounds test therefore has to look at x and y separately and not at the index.
    const std::int16_t outside[][2] = { { -1, 0 }, { 0, -1 }, { 5, 0 }, { 0, 4 }, { 5, 4 } };
    for (const auto& p : outside)
        EXPECT_EQ(depth.At(p[0], p[1]), nullptr) << p[0] << "," << p[1];
}

TEST_F(DepthBufferTest, FailedCreateLeavesItEmptyAndQueriesReadZero)
{
    DepthBuffer depth;
    // An argument of 0 or above sets the flag, and -1 only asks for it. A query gives 1 only when
    // the flag is set and the buffer is valid, so the value stored here first shows after Create.
    EXPECT_EQ(depth.Enabled(1), 1);
    EXPECT_EQ(depth.Enabled(-1), 0) << "not valid before Create";
    ASSERT_EQ(depth.Create(4, 4, 0), 0);
    EXPECT_EQ(depth.Enabled(-1), 1);
    // No allocation can succeed now. The failing Create must also give up the earlier 4 x 4 block,
    // which the live-block count below confirms.
    SetGlobalCapacity(0);
    EXPECT_EQ(depth.Create(8, 8, 0), 1);
    EXPECT_EQ(depth.Width(), 0);
    EXPECT_EQ(depth.Valid(), 0);
    EXPECT_EQ(depth.Enabled(-1), 0) << "the flag is kept but reads 0 while invalid";
    EXPECT_EQ(depth.At(0, 0), nullptr);
    EXPECT_EQ(depth.Fill(0), 1);
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
    // Lifts the limit so that the next failure can only come from the width of 0.
    ResetFaults();
    EXPECT_EQ(depth.Create(0, 5, 0), 1);
}

struct DibSize {
    std::int16_t width, height, bits;
    // A row is rounded up to whole groups of 4 bytes, the colour table takes 4 bytes for each of
    // its 2^bits entries and is absent at 24 bits, and the block is 40 header bytes plus table
    // plus pixels.
    DWORD stride, imageBytes, colourTableBytes, blockBytes;
};

TEST_F(DibBitmapTest, BlockLayoutFollowsWidthAndDepth)
{
    // For 7 x 2 at 24 bits a row has 21 bytes, padded to 24, so the block is 40 + 0 + 48 = 88. For
    // 33 x 1 at 1 bit the 33 bits need 8 bytes, and with a table of 2 entries the block is 40 + 8
    // + 8 = 56.
    const DibSize sizes[] = {
        { 3, 2, 4, 4, 8, 64, 112 },
        { 1, 1, 24, 4, 4, 0, 44 },
        { 5, 3, 8, 8, 24, 1024, 1088 },
        { 33, 1, 1, 8, 8, 8, 56 },
        { 7, 2, 24, 24, 48, 0, 88 },
    };
    for (const DibSize& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << "x" << s.bits);
        DibBitmap bitmap;
        ASSERT_EQ(bitmap.Create(s.width, s.height, s.bits), 0);
        EXPECT_EQ(bitmap.Stride(), s.stride);
        EXPECT_EQ(bitmap.ImageBytes(), s.imageBytes);
        EXPECT_EQ(bitmap.ColourTableBytes(), s.colourTableBytes);
        EXPECT_EQ(GlobalSize(bitmap.Memory().Handle()), s.blockBytes);
        EXPECT_EQ(Pins(bitmap.Memory().Handle()), 0u) << "Create ends unlocked";

        const auto* block = static_cast<const BYTE*>(bitmap.Memory().Pointer());
        // biSize 40, biWidth, biHeight (positive: bottom-up), biPlanes 1, biBitCount, then zeros.
        std::vector<BYTE> header(40, 0);
        // The header fields are little-endian and the values here stay below 256, so setting the
        // low byte of each field is enough.
        header[0] = 40;
        header[4] = static_cast<BYTE>(s.width);
        header[8] = static_cast<BYTE>(s.height);
        header[12] = 1;
        header[14] = static_cast<BYTE>(s.bits);
        EXPECT_EQ(std::vector<BYTE>(block, block + 40), header);
        // Pixels follow the header and the colour table directly, so their offset changes with the
        // bit depth.
        EXPECT_EQ(bitmap.Bits(), block + 40 + s.colourTableBytes);
        for (DWORD i = 0; i < s.imageBytes; ++i)
            ASSERT_EQ(bitmap.Bits()[i], 0) << "a new picture is index 0, padding included";
    }
}

TEST_F(DibBitmapTest, ColourTableStartsWithTheStandardColours)
{
    // red, green, blue of the sixteen standard colours
    const BYTE standard[16][3] = { { 0, 0, 0 }, { 0, 0, 127 }, { 0, 127, 0 }, { 0, 127, 127 }, { 127, 0, 0 },
        { 127, 0, 127 }, { 127, 127, 0 }, { 127, 127, 127 }, { 64, 64, 64 }, { 0, 0, 255 }, { 0, 255, 0 },
        { 0, 255, 255 }, { 255, 0, 0 }, { 255, 0, 255 }, { 255, 255, 0 }, { 255, 255, 255 } };
    for (std::int16_t bits : { std::int16_t(4), std::int16_t(8) }) {
        DibBitmap bitmap;
        ASSERT_EQ(bitmap.Create(2, 2, bits), 0);
        for (std::int16_t i = 0; i < 16; ++i) {
            const RGBQUAD* e = bitmap.ColourEntry(i);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->rgbRed, standard[i][0]) << "entry " << i;
            EXPECT_EQ(e->rgbGreen, standard[i][1]) << "entry " << i;
            EXPECT_EQ(e->rgbBlue, standard[i][2]) << "entry " << i;
            EXPECT_EQ(e->rgbReserved, 0);
        }
        // 1 << bits is 16 or 256, the first index beyond the table.
        EXPECT_EQ(bitmap.ColourEntry(static_cast<std::int16_t>(1 << bits)), nullptr) << "past the table";
    }
    DibBitmap mono;
    ASSERT_EQ(mono.Create(2, 2, 1), 0);
    EXPECT_EQ(mono.ColourEntry(0)->rgbGreen, 0);
    EXPECT_EQ(mono.ColourEntry(1)->rgbGreen, 255);
}

TEST_F(DibBitmapTest, FailedCreateLeavesNoPicture)
{
    struct Case {
        const char* name;
        std::int16_t width, height, bits;
    };
    const Case cases[] = { { "width 0", 0, 5, 8 }, { "height -1", 5, -1, 8 }, { "16 bits", 4, 4, 16 },
        { "no memory", 64, 64, 8 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibBitmap bitmap;
        bitmap.Enabled(1);
        // A valid picture comes first, so that the failing Create has something to discard; on a
        // fresh object the checks for size 0 would pass without proof.
        ASSERT_EQ(bitmap.Create(4, 4, 8), 0);
        // The limit is set after the first Create, whose block of 1,080 bytes would not fit under
        // it. Only this row has sizes that are valid, so only here does the failure come from
        // memory.
        if (std::strcmp(c.name, "no memory") == 0)
            SetGlobalCapacity(100);
        EXPECT_EQ(bitmap.Create(c.width, c.height, c.bits), 1);
        // Reset before the checks, so that what follows fails for lack of a picture and not
        // because of the limit.
        ResetFaults();
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
        EXPECT_EQ(bitmap.Enabled(-1), 0) << "the owner set it to 1, but the picture is invalid";
        EXPECT_EQ(bitmap.Bits(), nullptr);
        EXPECT_EQ(bitmap.Clear(0), 1);
        bitmap.SetPixel(0, 0, 1); // finds no memory: nothing to write
        EXPECT_EQ(bitmap.Draw(HDC(), 0, 0, HBITMAP()), 1);
    }
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
}

TEST_F(DibBitmapTest, PixelWritesByDepth)
{
    DibBitmap four;
    ASSERT_EQ(four.Create(3, 2, 4), 0);
    four.SetPixel(0, 0, 5);
    // Pixels 0 and 1 share a byte: 5 goes to the high half and 9 to the low half, giving 0x59.
    // Each write must keep the other half.
    four.SetPixel(1, 0, 9);
    four.SetPixel(2, 1, 0x1F); // the low nibble only, into the high half of byte 1 of row 1
    EXPECT_EQ(four.Bits()[0], 0x59) << "even x in the high nibble";
    EXPECT_EQ(four.Bits()[4 + 1], 0xF0);
    four.SetPixel(0, 0, 0);
    EXPECT_EQ(four.Bits()[0], 0x09) << "the other nibble is kept";

    DibBitmap eight;
    ASSERT_EQ(eight.Create(5, 3, 8), 0);
    eight.SetPixel(4, 2, 0x1AB);
    // Row 2 starts at 2 * 8, because 5 pixels are padded to a stride of 8. Of 0x1AB only the low
    // byte is stored.
    EXPECT_EQ(eight.Bits()[2 * 8 + 4], 0xAB);

    DibBitmap true24;
    ASSERT_EQ(true24.Create(2, 2, 24), 0);
    true24.SetPixel(1, 1, 0x00112233); // 0x00RRGGBB: stored blue, green, red
    const BYTE expected[3] = { 0x33, 0x22, 0x11 };
    // Two pixels of 3 bytes are padded to a stride of 8, so pixel (1, 1) starts at byte 8 + 3 =
    // 11.
    EXPECT_EQ(std::memcmp(true24.Bits() + 8 + 3, expected, 3), 0);

    DibBitmap mono;
    ASSERT_EQ(mono.Create(8, 1, 1), 0);
    mono.SetPixel(0, 0, 1);
    EXPECT_EQ(mono.Bits()[0], 0) << "1-bit pictures take no pixel writes";

    // Outside the picture nothing is written, in particular not the padding of row 0.
    ASSERT_EQ(eight.Clear(0), 0);
    // (5, 0) would fall into the padding of row 0 and (0, 3) right behind the last row; the
    // negative ones would land in front of their row or of the picture. The Clear above removes
    // the earlier 0xAB so that each byte must now be 0.
    const std::int16_t outside[][2] = { { 5, 0 }, { -1, 0 }, { 0, 3 }, { 0, -1 } };
    for (const auto& p : outside)
        eight.SetPixel(p[0], p[1], 0xFF);
    for (DWORD i = 0; i < eight.ImageBytes(); ++i)
        EXPECT_EQ(eight.Bits()[i], 0) << "byte " << i;
}

TEST_F(DibBitmapTest, ClearWritesEveryByteIncludingPadding)
{
    DibBitmap four;
    ASSERT_EQ(four.Create(3, 2, 4), 0);
    ASSERT_EQ(four.Clear(0xC), 0);
    // Three 4-bit pixels use only a byte and a half of each 4-byte row, so most of the 8 bytes
    // checked are padding.
    for (DWORD i = 0; i < four.ImageBytes(); ++i)
        EXPECT_EQ(four.Bits()[i], 0xCC) << "4 bits: both nibbles, byte " << i;
}

TEST_F(DibBitmapTest, LargePictureIsAddressedFlatAcross64KBoundaries)
{
    // 1000 x 800 at 8 bits: 800,000 pixel bytes, rows straddling 64 KB boundaries anywhere.
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(1000, 800, 8), 0);
    // 1000 is already a multiple of 4, so there is no padding and the byte offset is simply y *
    // 1000 + x, which the loop below relies on when it splits offsets.
    ASSERT_EQ(bitmap.Stride(), 1000u);
    ASSERT_EQ(bitmap.Clear(0x5A), 0);
    for (std::int16_t y = 0; y < 800; ++y) {
        // y stays below 800, so this marks the diagonal x == y. The stored value is the low byte
        // of y, for example 300 - 256 = 44. Column 999 is never on the diagonal, so the two marks
        // do not overwrite each other.
        bitmap.SetPixel(static_cast<std::int16_t>(y % 1000), y, static_cast<DWORD>(y));
        bitmap.SetPixel(999, y, 0xA5);
    }
    const BYTE* bits = bitmap.Bits();
    std::size_t marked = 0;
    for (DWORD offset = 0; offset < bitmap.ImageBytes(); ++offset) {
        const DWORD x = offset % 1000;
        const DWORD y = offset / 1000;
        const BYTE expected = x == 999 ? BYTE(0xA5) : (x == y ? static_cast<BYTE>(y) : BYTE(0x5A));
        // Stops at the first wrong byte, since one addressing error could otherwise report
        // hundreds of thousands of failures.
        if (bits[offset] != expected) {
            ADD_FAILURE() << "offset " << offset << ": " << int(bits[offset]) << " instead of "
                          << int(expected);
            break;
        }
        // Adds 1 for each diagonal pixel; the total of 800 shows that the loop passed all rows and
        // did not end early.
        marked += x == y;
    }
    EXPECT_EQ(marked, 800u);
    ASSERT_EQ(bitmap.Clear(0x11), 0);
    EXPECT_EQ(bits[0], 0x11);
    // Offsets 65535 and 65536 are the two sides of the first 64 KB boundary, and 799999 is the
    // last byte of the picture.
    EXPECT_EQ(bits[65535], 0x11);
    EXPECT_EQ(bits[65536], 0x11);
    EXPECT_EQ(bits[799999], 0x11);
}

TEST_F(DibBitmapTest, DrawShowsTheBottomRowLastAndUnlocks)
{
    Surface screen;
    screen.Resize(3, 2, 0);
    const HDC dc = CreateSurfaceDC(&screen, HWND());
    ASSERT_TRUE(dc);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(3, 2, 4), 0);
    // Colours are given as table indices: 12 is red 255 and 9 is blue 255 in the standard table.
    bitmap.SetPixel(0, 0, 12); // bright red at the bottom left
    bitmap.SetPixel(2, 1, 9); // bright blue at the top right
    EXPECT_EQ(bitmap.Draw(dc, 0, 0, HBITMAP()), 0);
    EXPECT_EQ(Pins(bitmap.Memory().Handle()), 0u);
    // Row 0 is stored first but shown at the bottom, so bitmap row y appears on screen row 1 - y
    // in this picture of height 2.
    EXPECT_EQ(screen.At(0, 1), PixelFromColour(RGB(255, 0, 0)));
    EXPECT_EQ(screen.At(2, 0), PixelFromColour(RGB(0, 0, 255)));
    EXPECT_EQ(screen.At(1, 0), PixelFromColour(RGB(0, 0, 0)));
    // The DC was made from the address of screen, so it is given back while screen still exists.
    DeleteSurfaceDC(dc);
}

} // namespace
