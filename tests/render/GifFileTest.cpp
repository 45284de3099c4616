// Animated GIFs: frames written through an OutputFile and read back with giflib must give the
// same indices, colour tables, delays and the endless loop; bad frames and failing streams are
// reported and leave the old output.
#include "render/GifFile.h"
#include "render/OutputFile.h"
#include "tests/support/TempDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// A 5 x 3 picture with no symmetry, so that flipped rows or swapped nibbles show.
constexpr int Width = 5;
constexpr int Height = 3;

// A picture in the layout the writer is given, together with the plain indices a reader must get
// back from it.
struct Frame {
    std::vector<std::uint8_t> bytes; // as stored: top row first for 8 bits, bottom-up for 4
    std::vector<RGBQUAD> colours;
    int bitsPerPixel = 8;
    std::vector<std::uint8_t> expected; // indices, top row first
    // The view only points into bytes and colours, so the Frame must outlive it and its vectors
    // must not be resized while it is in use.
    IndexedFrame View() const
    {
        IndexedFrame view;
        view.width = Width;
        view.height = Height;
        view.bitsPerPixel = bitsPerPixel;
        view.colours = colours.data();
        view.colourCount = static_cast<int>(colours.size());
        if (bitsPerPixel == 8) {
            view.topRow = bytes.data();
            view.rowStep = Width + 3; // padded rows
        } else {
            // Five pixels of 4 bits need 3 bytes, padded to 4. The top row is stored last, at byte
            // 4 * 2 = 8, and the step of -4 leads from there to bytes 4 and 0.
            view.topRow = bytes.data() + 4 * (Height - 1); // bottom-up rows of 4 bytes
            view.rowStep = -4;
        }
        return view;
    }
};

// Makes a padded 8-bit picture. shift changes the pixels and colourShift only the red of the
// table, so a caller can get equal frames or frames that differ in both.
Frame EightBitFrame(std::uint8_t shift, std::uint8_t colourShift)
{
    Frame frame;
    frame.bytes.assign((Width + 3) * Height, 0xEE); // padding that must not be read as pixels
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // The square of x makes each row uneven, so a mirrored row would not match. At x 4, y
            // 2 the sum is 74 + 176 = 250 with shift 0, and with shift 9 it wraps from 259 to 3.
            const auto index = static_cast<std::uint8_t>((y * 37 + x * x * 11 + shift) % 256);
            frame.bytes[static_cast<std::size_t>(y * (Width + 3) + x)] = index;
            frame.expected.push_back(index);
        }
    }
    // RGBQUAD starts with blue, so i is the blue, 255 - i the green and i * 7 + colourShift the
    // red, cut to a byte: entry 255 has red 1785 % 256 = 249 without a shift.
    for (int i = 0; i < 256; ++i)
        frame.colours.push_back(
            { static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7 + colourShift), 0 });
    return frame;
}

// The dither mode's picture: 4 bits, the even column in the high nibble, stored bottom-up.
Frame FourBitFrame()
{
    Frame frame;
    frame.bitsPerPixel = 4;
    frame.bytes.assign(4 * Height, 0);
    frame.expected.assign(Width * Height, 0);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const auto index = static_cast<std::uint8_t>((x * 3 + y * 5 + 1) % 16);
            frame.expected[static_cast<std::size_t>(y * Width + x)] = index;
            // Each byte is shared by two pixels, so a write keeps the other half. In the top row,
            // x 2 has index 7 and x 3 has index 10; both go to byte 2 * 4 + 1 = 9, which ends as
            // 0x7A.
            std::uint8_t& byte = frame.bytes[static_cast<std::size_t>((Height - 1 - y) * 4 + x / 2)];
            byte = static_cast<std::uint8_t>(
                x % 2 == 0 ? (byte & 0x0F) | (index << 4) : (byte & 0xF0) | index);
        }
    }
    for (int i = 0; i < 16; ++i)
        frame.colours.push_back({ static_cast<BYTE>(i * 16), 0, static_cast<BYTE>(255 - i), 0 });
    return frame;
}

TEST(GifFile, FramesReadBackWithTheirIndicesColoursAndDelays)
{
    TempDirectory directory("orbitrax-gif");
    const std::string path = (directory.path() / "movie.gif").string();
    // The first two frames are equal, the third has other pixels and another colour table, and the
    // fourth has 4 bits and 16 colours, so both a shared table and a table of its own are met.
    const Frame frames[] = { EightBitFrame(0, 0), EightBitFrame(0, 0), EightBitFrame(9, 3), FourBitFrame() };
    const int delays[] = { 4, 10, 0, 100000 };
    {
        OutputFile output;
        std::string reason;
        ASSERT_TRUE(output.Open(path, reason)) << reason;
        // Declared after the output, the writer is destroyed before it. The inner block ends both
        // before the file is read back.
        GifFile gif;
        ASSERT_EQ(gif.Begin(output.Stream(), Width, Height, reason), ImageWrite::Done) << reason;
        for (std::size_t f = 0; f < std::size(frames); ++f)
            ASSERT_EQ(gif.AddFrame(frames[f].View(), delays[f], reason), ImageWrite::Done) << reason;
        ASSERT_EQ(gif.Finish(reason), ImageWrite::Done) << reason;
        ASSERT_TRUE(output.Commit(reason)) << reason;
    }

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    // Reads the whole file into SavedImages; the pixels, extension blocks and colour maps checked
    // below belong to gif until it is closed.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, Width);
    EXPECT_EQ(gif->SHeight, Height);
    ASSERT_EQ(gif->ImageCount, static_cast<int>(std::size(frames)));
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 256);

    // The endless loop: NETSCAPE2.0 followed by the sub-block 1, count 0.
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    // giflib keeps the sub-block that follows the application name as the next extension block, so
    // the search stops one short of the end to leave room for e + 1. Its three bytes are the 1 and
    // a 16-bit count, where 0 means repeat for ever.
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = first.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
            && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
            loops = data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    EXPECT_TRUE(loops);

    // A GIF delay has 16 bits. The 100000 must be held at 65535; plain truncation would give
    // 34464.
    const int expectedDelays[] = { 4, 10, 0, 65535 };
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        const Frame& frame = frames[f];
        EXPECT_EQ(image.ImageDesc.Width, Width);
        EXPECT_EQ(image.ImageDesc.Height, Height);
        EXPECT_FALSE(image.ImageDesc.Interlace);
        EXPECT_EQ(
            std::vector<std::uint8_t>(image.RasterBits, image.RasterBits + Width * Height), frame.expected)
            << "frame " << f;
        // Frames with the first frame's table use the global map; the others carry their own.
        const ColorMapObject* map
            = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        EXPECT_EQ(image.ImageDesc.ColorMap == nullptr, f <= 1) << "frame " << f;
        // Guards the loop below, which reads one map entry for each colour of the frame.
        ASSERT_GE(map->ColorCount, static_cast<int>(frame.colours.size()));
        for (std::size_t i = 0; i < frame.colours.size(); ++i) {
            const GifColorType& c = map->Colors[i];
            ASSERT_EQ(c.Red, frame.colours[i].rgbRed) << "frame " << f << " entry " << i;
            ASSERT_EQ(c.Green, frame.colours[i].rgbGreen);
            ASSERT_EQ(c.Blue, frame.colours[i].rgbBlue);
        }
        GraphicsControlBlock control;
        // This fails for an image without a graphics control block, so each frame must have one,
        // even the frame whose delay is 0.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, expectedDelays[f]);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    DGifCloseFile(gif, &error);
}

// The pictures as the renderer keeps them: DibBitmaps of 8 and 4 bits, rows bottom-up and padded
// to 4 bytes, their whole colour tables.
TEST(GifFile, DibBitmapsGoInAsTheyAre)
{
    TempDirectory directory("orbitrax-gif");
    const std::string path = (directory.path() / "pictures.gif").string();
    DibBitmap eight;
    DibBitmap four;
    ASSERT_EQ(eight.Create(7, 3, 8), 0);
    // Seven pixels of 4 bits fill three and a half bytes, so the last byte of a row holds one
    // pixel and the row has padding after it.
    ASSERT_EQ(four.Create(7, 3, 4), 0);
    for (std::int16_t y = 0; y < 3; ++y) {
        for (std::int16_t x = 0; x < 7; ++x) {
            // These indices run from 16 to 6 * 30 + 2 * 7 + 16 = 210, inside the entries 16 to 255
            // that get their colours below.
            eight.SetPixel(x, y, static_cast<DWORD>(x * 30 + y * 7 + 16));
            four.SetPixel(x, y, static_cast<DWORD>((x + 5 * y) % 16));
        }
    }
    for (std::int16_t i = 16; i < 256; ++i)
        *eight.ColourEntry(i)
            = { static_cast<BYTE>(i), static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), 0 };
    {
        OutputFile output;
        std::string reason;
        ASSERT_TRUE(output.Open(path, reason)) << reason;
        GifFile gif;
        ASSERT_EQ(gif.Begin(output.Stream(), 7, 3, reason), ImageWrite::Done) << reason;
        ASSERT_EQ(gif.AddFrame(FrameOf(eight), 5, reason), ImageWrite::Done) << reason;
        ASSERT_EQ(gif.AddFrame(FrameOf(four), 5, reason), ImageWrite::Done) << reason;
        ASSERT_EQ(gif.Finish(reason), ImageWrite::Done) << reason;
        ASSERT_TRUE(output.Commit(reason)) << reason;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 2);
    DibBitmap* pictures[] = { &eight, &four };
    for (int f = 0; f < 2; ++f) {
        DibBitmap& picture = *pictures[f];
        const SavedImage& image = gif->SavedImages[f];
        const ColorMapObject* map
            = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        // The second picture's table differs from the first's, so it must come with its own map of
        // 16 entries and not use the global one of 256.
        EXPECT_EQ(map->ColorCount, f == 0 ? 256 : 16);
        for (int r = 0; r < 3; ++r) {
            // The GIF's top row is the bitmap's last.
            const BYTE* row = picture.Bits() + (2 - r) * static_cast<int>(picture.Stride());
            for (int x = 0; x < 7; ++x) {
                // The expected index is taken from the bitmap's memory, not from the formula
                // above, so the check does not depend on which way SetPixel counts rows. In the
                // 4-bit picture x 3 is the low nibble of byte 1.
                const int index = f == 0 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
                ASSERT_EQ(image.RasterBits[r * 7 + x], index) << "frame " << f << " at " << x << "," << r;
                const RGBQUAD& colour = *picture.ColourEntry(static_cast<std::int16_t>(index));
                ASSERT_EQ(map->Colors[index].Red, colour.rgbRed);
                ASSERT_EQ(map->Colors[index].Green, colour.rgbGreen);
                ASSERT_EQ(map->Colors[index].Blue, colour.rgbBlue);
            }
        }
    }
    DGifCloseFile(gif, &error);
    // Nothing to take from a picture without memory or of another depth.
    DibBitmap none;
    EXPECT_EQ(FrameOf(none).topRow, nullptr);
    DibBitmap truecolour;
    ASSERT_EQ(truecolour.Create(2, 2, 24), 0);
    EXPECT_EQ(FrameOf(truecolour).topRow, nullptr);
}

TEST(GifFile, BadFramesAndFailingStreamsAreReported)
{
    TempDirectory directory("orbitrax-gif");
    const std::string path = (directory.path() / "movie.gif").string();
    {
        // Stands for an earlier output. None of the outputs opened on this path below is
        // committed, so this text must still be there at the end.
        std::ofstream old(path);
        old << "old";
    }
    Frame outOfTable = FourBitFrame();
    // The top row already goes beyond eight entries: x 3 has index 10.
    outOfTable.colours.resize(8); // indices up to 15 are in the picture
    Frame otherSize = EightBitFrame(0, 0);
    // Each case changes one thing in an otherwise good frame, so the failure can only come from
    // that. The views point into outOfTable and otherSize, which therefore have to outlive the
    // table.
    const struct {
        const char* name;
        IndexedFrame frame;
    } cases[] = {
        { "an index beyond the table", outOfTable.View() },
        { "another width",
            [&] {
                IndexedFrame f = otherSize.View();
                f.width = 4;
                return f;
            }() },
        { "no colours",
            [&] {
                IndexedFrame f = otherSize.View();
                f.colourCount = 0;
                return f;
            }() },
        { "257 colours",
            [&] {
                IndexedFrame f = otherSize.View();
                // The table behind the view still has 256 entries, so the count must be refused
                // before a 257th is read.
                f.colourCount = 257;
                return f;
            }() },
        { "2 bits a pixel",
            [&] {
                IndexedFrame f = otherSize.View();
                f.bitsPerPixel = 2;
                return f;
            }() },
    };
    for (const auto& c : cases) {
        OutputFile output;
        std::string reason;
        ASSERT_TRUE(output.Open(path, reason)) << reason;
        GifFile gif;
        ASSERT_EQ(gif.Begin(output.Stream(), Width, Height, reason), ImageWrite::Done);
        EXPECT_EQ(gif.AddFrame(c.frame, 10, reason), ImageWrite::Failed) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        // Once failed, the file stays failed.
        EXPECT_EQ(gif.AddFrame(EightBitFrame(0, 0).View(), 10, reason), ImageWrite::Failed) << c.name;
        EXPECT_EQ(gif.Finish(reason), ImageWrite::Failed) << c.name;
    }
    {
        GifFile gif;
        std::string reason;
        // This device accepts whatever is written, so the failures here come from the zero width
        // and the missing frame and not from the stream.
        std::FILE* null = std::fopen("/dev/null", "wb");
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(gif.Begin(null, 0, 3, reason), ImageWrite::Failed);
        GifFile empty;
        ASSERT_EQ(empty.Begin(null, Width, Height, reason), ImageWrite::Done);
        EXPECT_EQ(empty.Finish(reason), ImageWrite::Failed); // no frame
        std::fclose(null);
    }
    std::ifstream old(path);
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");

    // A full device: the failure is the stream's, with its reason.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without a buffer a write reaches the device at once and its error comes back from that
    // write, not from a later flush. setvbuf has to come before any other use of the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    GifFile gif;
    std::string reason;
    // Which of the three calls meets the error is left open. Each later one runs only while the
    // result is Done, so the first failure and its reason are what is checked.
    ImageWrite result = gif.Begin(full, Width, Height, reason);
    if (result == ImageWrite::Done)
        result = gif.AddFrame(EightBitFrame(0, 0).View(), 10, reason);
    if (result == ImageWrite::Done)
        result = gif.Finish(reason);
    EXPECT_EQ(result, ImageWrite::Failed);
    EXPECT_EQ(reason, std::strerror(ENOSPC));
    std::fclose(full);
}

} // namespace
