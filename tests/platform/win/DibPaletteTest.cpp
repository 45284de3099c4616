// Packed DIB transfers (1, 4, 8 and 24 bits) and logical palettes.
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"

#include "WinTest.h"

#include <cstring>
#include <vector>

namespace {

using DibTest = WinTest;

// Colour-table entry i is blue 0x10+i, green 0x20+i, red 0x30+i, with a reserved byte that must
// be ignored: a red/blue swap or a shifted entry shows at once.
constexpr std::uint32_t Colour(int i)
{
    // Adding i to the lowest digits never carries into the next channel for the indices used here.
    // Colour(1) is 0xFF312111: opaque alpha, red 0x31, green 0x21, blue 0x11.
    return 0xFF000000u | static_cast<std::uint32_t>(0x30 + i) << 16
        | static_cast<std::uint32_t>(0x20 + i) << 8 | static_cast<std::uint32_t>(0x10 + i);
}

// A 5 x 3 picture with no symmetry, as seen on screen (top row first), by colour index.
// Row padding holds index 7, which must never show.
constexpr int Seen[3][5] = {
    { 1, 2, 3, 4, 5 },
    { 0, 6, 0, 6, 0 },
    { 6, 6, 1, 0, 0 },
};
// The one-bit format needs a picture of its own, because its colour table has just entries 0 and 1
// while Seen uses indices up to 6.
constexpr int SeenOneBit[3][5] = {
    { 1, 0, 1, 1, 0 },
    { 0, 0, 0, 0, 1 },
    { 1, 1, 0, 0, 0 },
};

// One pixel format of the test picture. The two pictures in it run in opposite row order: pixels
// starts with the bottom row, seen with the top one.
struct DibCase {
    const char* name;
    WORD bits;
    // Info writes this count to biClrUsed and sizes the table by it. It is 0 for 24 bits, where
    // the pixels carry their colours themselves.
    int tableSize;
    std::vector<unsigned char> pixels; // bottom row first, padded to 4 bytes
    // Points at one of the constant arrays above, so a copied or returned DibCase stays valid
    // without owning the picture.
    const int (*seen)[5];
};

// Builds one 24-bit row. The single padding byte is right for exactly five indices. Index 6
// becomes 0x16, 0x26, 0x36, the same colour as Colour(6), so Seen serves this format too.
std::vector<unsigned char> Triplets(std::initializer_list<int> indices)
{
    std::vector<unsigned char> out;
    for (int i : indices) { // attention: blue, green, red
        out.push_back(static_cast<unsigned char>(0x10 + i));
        out.push_back(static_cast<unsigned char>(0x20 + i));
        out.push_back(static_cast<unsigned char>(0x30 + i));
    }
    out.push_back(0x77); // 15 bytes padded to 16
    return out;
}

std::vector<DibCase> DibCases()
{
    std::vector<unsigned char> rgb;
    // The rows of Seen in reverse, since the data must begin with the bottom one.
    for (auto row : { Triplets({ 6, 6, 1, 0, 0 }), Triplets({ 0, 6, 0, 6, 0 }), Triplets({ 1, 2, 3, 4, 5 }) })
        rgb.insert(rgb.end(), row.begin(), row.end());
    // In the one-bit rows the highest bit is the leftmost pixel: 0xC7 is 11000 followed by three
    // set padding bits, which gives the bottom row 1, 1, 0, 0, 0. Elsewhere the padding index 7 is
    // a real table entry, so a wrong stride shows up as a visible colour.
    return {
        { "8 bits", 8, 8,
            { 6, 6, 1, 0, 0, 7, 7, 7, //
                0, 6, 0, 6, 0, 7, 7, 7, //
                1, 2, 3, 4, 5, 7, 7, 7 },
            Seen },
        // The high nibble is the even pixel; the last byte's low nibble and a whole byte pad.
        { "4 bits", 4, 8,
            { 0x66, 0x10, 0x07, 0x77, //
                0x06, 0x06, 0x07, 0x77, //
                0x12, 0x34, 0x57, 0x77 },
            Seen },
        { "1 bit", 1, 2,
            { 0xC7, 0xFF, 0xFF, 0xFF, //
                0x0F, 0xFF, 0xFF, 0xFF, //
                0xB7, 0xFF, 0xFF, 0xFF },
            SeenOneBit },
        { "24 bits", 24, 0, rgb, Seen },
    };
}

// Header and colour table in one block, as the program keeps them.
std::vector<unsigned char> Info(WORD bits, int tableSize, int width = 5, int height = 3)
{
    // Eight entries take 40 + 4 * 8 = 72 bytes; with no table the block is the bare header. The
    // pixels are passed to the calls separately.
    std::vector<unsigned char> block(40 + 4 * static_cast<std::size_t>(tableSize));
    BITMAPINFOHEADER header {};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = BI_RGB;
    header.biClrUsed = static_cast<DWORD>(tableSize);
    std::memcpy(block.data(), &header, sizeof header);
    for (int i = 0; i < tableSize; ++i) {
        // RGBQUAD stores blue first. The 0xEE lands in the reserved byte and must not reach the
        // alpha channel, which Colour expects to be 0xFF.
        RGBQUAD entry { static_cast<BYTE>(0x10 + i), static_cast<BYTE>(0x20 + i), static_cast<BYTE>(0x30 + i),
            0xEE };
        std::memcpy(block.data() + 40 + 4 * i, &entry, sizeof entry);
    }
    return block;
}

const BITMAPINFO* AsInfo(const std::vector<unsigned char>& block)
{
    // The result points into the vector, so the caller must keep the block alive for the whole
    // call that uses it.
    return reinterpret_cast<const BITMAPINFO*>(block.data());
}

// Checks the top rowsShown rows of the 5 x 3 picture at (left, top) and the sentinel elsewhere.
void ExpectPicture(const Surface& surface, int left, int top, const int (*seen)[5], int rowsShown = 3)
{
    // Walks the whole surface rather than just the picture, so a pixel written outside the
    // rectangle fails as well.
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x) {
            int c = x - left;
            int r = y - top;
            // This test also guards the array: seen[r][c] is read only when both indices are in
            // range.
            bool inside = c >= 0 && c < 5 && r >= 0 && r < rowsShown;
            std::uint32_t expected = inside ? Colour(seen[r][c]) : SentinelPixel;
            // A mismatch leaves this helper at once, but the calling test carries on with its next
            // check.
            ASSERT_EQ(surface.At(x, y), expected) << "(" << x << ", " << y << ") is " << Hex(surface.At(x, y))
                                                  << ", expected " << Hex(expected);
        }
}

TEST_F(DibTest, SetDIBitsToDeviceDrawsBottomUpRowsThroughTheColourTable)
{
    for (const DibCase& c : DibCases()) {
        SCOPED_TRACE(c.name);
        // Checks the hand-written data against the stride before it is used: five 4-bit pixels are
        // 20 bits, padded to 4 bytes, times 3 rows makes 12.
        ASSERT_EQ(DibStride(5, c.bits) * 3, c.pixels.size());
        std::vector<unsigned char> info = Info(c.bits, c.tableSize);
        SurfaceDC screen(8, 6, SentinelPixel);
        EXPECT_EQ(SetDIBitsToDevice(
                      screen.dc, 2, 1, 5, 3, 0, 0, 0, 3, c.pixels.data(), AsInfo(info), DIB_RGB_COLORS),
            3);
        ExpectPicture(screen.surface, 2, 1, c.seen);

        // Only the rows given: scan lines 1 and 2 (the middle and the top) from their own data.
        SurfaceDC part(8, 6, SentinelPixel);
        const unsigned char* fromRow1 = c.pixels.data() + DibStride(5, c.bits);
        EXPECT_EQ(
            SetDIBitsToDevice(part.dc, 2, 1, 5, 3, 0, 0, 1, 2, fromRow1, AsInfo(info), DIB_RGB_COLORS), 2);
        ExpectPicture(part.surface, 2, 1, c.seen, 2); // the bottom row was not given
    }
}

TEST_F(DibTest, SetDIBitsToDeviceClipsToTheSurface)
{
    // Relies on the 8-bit format being the first entry of DibCases, as the header built next
    // assumes 8 bits and 8 colours.
    DibCase c = DibCases()[0];
    std::vector<unsigned char> info = Info(8, 8);
    // Hanging off the left and bottom edges: columns 1..4 at x 0..3, the top two rows at y 4, 5.
    SurfaceDC screen(8, 6, SentinelPixel);
    // The result counts the scan lines handed over, not the visible ones: it is 3 although the
    // bottom row falls below the surface.
    EXPECT_EQ(
        SetDIBitsToDevice(screen.dc, -1, 4, 5, 3, 0, 0, 0, 3, c.pixels.data(), AsInfo(info), DIB_RGB_COLORS),
        3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x <= 3 && y >= 4;
            // Undoes the offset (-1, 4): the pixel at (0, 4) must show Seen[0][1], which is index
            // 2.
            std::uint32_t expected = inside ? Colour(Seen[y - 4][x + 1]) : SentinelPixel;
            ASSERT_EQ(screen.surface.At(x, y), expected) << "(" << x << ", " << y << ")";
        }
    // Entirely outside: nothing drawn, nothing overrun.
    SurfaceDC untouched(8, 6, SentinelPixel);
    (void)SetDIBitsToDevice(
        untouched.dc, 20, -20, 5, 3, 0, 0, 0, 3, c.pixels.data(), AsInfo(info), DIB_RGB_COLORS);
    // A surface still full of the sentinel prints as the letter o and line breaks.
    EXPECT_EQ(Picture(untouched.surface).find_first_not_of("o\n"), std::string::npos);
}

TEST_F(DibTest, SetDIBitsConvertsAllRowsIntoABitmap)
{
    // The screen is smaller than the picture, which does not matter: the rows go into the bitmap,
    // and the bitmap is not selected into a DC.
    SurfaceDC screen(2, 2);
    for (const DibCase& c : DibCases()) {
        SCOPED_TRACE(c.name);
        // A new bitmap for each format, so pixels left by the previous one cannot make this one
        // pass.
        HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 5, 3);
        ASSERT_TRUE(bitmap);
        std::vector<unsigned char> info = Info(c.bits, c.tableSize);
        EXPECT_EQ(SetDIBits(screen.dc, bitmap, 0, 3, c.pixels.data(), AsInfo(info), DIB_RGB_COLORS), 3);
        ExpectPicture(*GetBitmapSurface(bitmap), 0, 0, c.seen);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST_F(DibTest, IndicesPastAShortColourTableShowBlack)
{
    DibCase c = DibCases()[0];
    // The pixels still use indices up to 6, so a lookup without a bounds check would read beyond
    // the block's three entries.
    std::vector<unsigned char> info = Info(8, 3); // entries 0, 1, 2 only
    SurfaceDC screen(5, 3, SentinelPixel);
    EXPECT_EQ(
        SetDIBitsToDevice(screen.dc, 0, 0, 5, 3, 0, 0, 0, 3, c.pixels.data(), AsInfo(info), DIB_RGB_COLORS),
        3);
    EXPECT_EQ(screen.surface.At(1, 0), Colour(2));
    EXPECT_EQ(screen.surface.At(2, 0), Black) << "index 3";
    EXPECT_EQ(screen.surface.At(1, 1), Black) << "index 6";
}

TEST_F(DibTest, HeadersNotUnderstoodAreRefused)
{
    DibCase c = DibCases()[0];
    // Each case spoils one thing in an otherwise valid request. The last leaves the header intact
    // and changes the colour use instead.
    struct Case {
        const char* name;
        void (*spoil)(BITMAPINFOHEADER&);
        UINT colourUse;
    } const cases[] = {
        { "old 12-byte header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, DIB_RGB_COLORS },
        { "16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }, DIB_RGB_COLORS },
        { "compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }, DIB_RGB_COLORS },
        { "two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }, DIB_RGB_COLORS },
        { "zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, DIB_RGB_COLORS },
        { "top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -3; }, DIB_RGB_COLORS },
        { "huge", [](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; }, DIB_RGB_COLORS },
        { "palette indices", [](BITMAPINFOHEADER&) {}, 1 },
    };
    SurfaceDC screen(5, 3, SentinelPixel);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 5, 3);
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Rebuilt on every pass, so the damage of one case does not carry over into the next.
        std::vector<unsigned char> info = Info(8, 8);
        BITMAPINFOHEADER header;
        std::memcpy(&header, info.data(), sizeof header);
        bad.spoil(header);
        std::memcpy(info.data(), &header, sizeof header);
        EXPECT_EQ(SetDIBitsToDevice(
                      screen.dc, 0, 0, 5, 3, 0, 0, 0, 3, c.pixels.data(), AsInfo(info), bad.colourUse),
            0);
        EXPECT_EQ(SetDIBits(screen.dc, bitmap, 0, 3, c.pixels.data(), AsInfo(info), bad.colourUse), 0);
    }
    // One check after the loop is enough, because the refused calls all shared this screen and
    // none may have drawn on it.
    EXPECT_EQ(Picture(screen.surface).find_first_not_of("o\n"), std::string::npos);
    EXPECT_EQ(
        SetDIBitsToDevice(screen.dc, 0, 0, 5, 3, 0, 0, 0, 3, c.pixels.data(), nullptr, DIB_RGB_COLORS), 0);
    EXPECT_TRUE(DeleteObject(bitmap));
}

using PaletteTest = WinTest;

// Builds the 256-entry record in a 1032-byte local block, as the program does.
HPALETTE MakePalette(WORD version = 0x300, WORD count = 256)
{
    // A moveable block is reached through its handle; the address from LocalLock holds until the
    // unlock, so CreatePalette must run before that.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 1032);
    auto* bytes = static_cast<unsigned char*>(LocalLock(block));
    std::memcpy(bytes, &version, 2);
    std::memcpy(bytes + 2, &count, 2);
    // Fills 256 entries whatever count claims. They end at 4 + 4 * 256 = 1028, inside the block.
    // Entry 100 is red 100, green 155, blue 50.
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY entry { static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0 };
        std::memcpy(bytes + 4 + 4 * i, &entry, 4);
    }
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(bytes));
    (void)LocalUnlock(block);
    EXPECT_FALSE(LocalFree(block)) << "the palette keeps its own copy";
    return palette;
}

TEST_F(PaletteTest, CreateSetAndReadEntries)
{
    std::size_t before = LivePalettes();
    HPALETTE palette = MakePalette();
    ASSERT_TRUE(palette);
    EXPECT_EQ(LivePalettes(), before + 1);
    PALETTEENTRY entries[256];
    std::memset(entries, Sentinel, sizeof entries);
    // Asks for more than the palette has. The array holds exactly 256 entries, so the request must
    // be cut before anything is copied.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 300, entries), 256u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(entries[i].peRed, i);
        ASSERT_EQ(entries[i].peGreen, 255 - i);
        ASSERT_EQ(entries[i].peBlue, i / 2);
    }
    // A range past the end is cut at entry 255.
    PALETTEENTRY grey[10];
    for (PALETTEENTRY& e : grey)
        e = { 9, 9, 9, 0 };
    // Entries 250 to 255 are the six that exist out of the ten asked for.
    EXPECT_EQ(SetPaletteEntries(palette, 250, 10, grey), 6u);
    EXPECT_EQ(SetPaletteEntries(palette, 256, 1, grey), 0u);
    std::memset(entries, Sentinel, sizeof entries);
    // Reads 249 to 255, so index 0 is the entry just before the changed range and index 6 is the
    // palette's last.
    EXPECT_EQ(GetPaletteEntries(palette, 249, 7, entries), 7u);
    EXPECT_EQ(entries[0].peRed, 249) << "entry 249 untouched";
    EXPECT_EQ(entries[1].peRed, 9);
    EXPECT_EQ(entries[6].peRed, 9);
    EXPECT_EQ(entries[7].peRed, Sentinel) << "nothing past the count";
    WORD count = 0;
    // For a palette GetObject delivers the number of entries as a WORD and returns the two bytes
    // it wrote.
    EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 256);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(LivePalettes(), before);
}

TEST_F(PaletteTest, BadRecordsAreRefused)
{
    std::size_t before = LivePalettes();
    EXPECT_FALSE(MakePalette(0x200, 256)) << "version";
    EXPECT_FALSE(MakePalette(0x300, 0)) << "no entries";
    EXPECT_FALSE(MakePalette(0x300, 257)) << "more than the record holds";
    EXPECT_EQ(LivePalettes(), before);
}

TEST_F(PaletteTest, SelectRealizeAndDeleteRules)
{
    SurfaceDC screen(2, 2);
    HPALETTE palette = MakePalette();
    // The previous palette is kept because selecting it again, further down, is what releases the
    // new one for deletion.
    HPALETTE original = SelectPalette(screen.dc, palette, FALSE);
    EXPECT_EQ(original, HPALETTE(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_FALSE(DeleteObject(palette)) << "still selected";
    EXPECT_EQ(RealizePalette(screen.dc), 0u) << "a true-colour display changes nothing";
    // Sets the number RealizePalette reports, which stands in for a display that does change
    // colours.
    SetRealizePaletteCount(7);
    EXPECT_EQ(RealizePalette(screen.dc), 7u);
    EXPECT_EQ(UpdateColors(screen.dc), TRUE);
    // Drawing does not go through the palette.
    RECT all { 0, 0, 2, 2 };
    (void)FillRect(screen.dc, &all, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
    // Looked up in the selected palette, index 192 would come out as red 192, green 63, blue 96
    // instead of this grey.
    EXPECT_EQ(screen.surface.At(1, 1), 0xFFC0C0C0u);
    EXPECT_EQ(SelectPalette(screen.dc, original, FALSE), palette);
    EXPECT_FALSE(SelectObject(screen.dc, palette)) << "palettes are selected with SelectPalette";
    EXPECT_TRUE(DeleteObject(palette));
    // The deleted palette's handle must not be accepted again.
    EXPECT_FALSE(SelectPalette(screen.dc, palette, FALSE)) << "stale handle";
    PALETTEENTRY entry {};
    EXPECT_EQ(SetPaletteEntries(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 1, &entry), 0u)
        << "the stock palette cannot be changed";
}

} // namespace
