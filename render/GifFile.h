// GifFile: an animated GIF written frame by frame to a stream, through giflib.
//
// Each frame is an indexed picture with its own colour table, so the 256-colour and dither
// pictures go in exactly as they are: the indices are written unchanged and the table's colours
// become the frame's colour map (the first frame's is the file's global map; a later frame whose
// table differs carries its own). The file loops forever (the NETSCAPE2.0 application block with
// a count of 0), and every frame is shown for its delay in hundredths of a second.
//
// Rows are written as they are read, nothing composed in memory. Write to the stream of an
// OutputFile and Commit it only after Finish succeeded, so that an output is replaced by a whole
// GIF or not at all.
//
// Usage: Begin, AddFrame for each frame (all of Begin's size), Finish. A failure ends the file:
// later calls fail too, and the stream holds an unfinished GIF that must not be kept.
#pragma once

#include "imaging/DibBitmap.h"
#include "platform/win/Gdi.h"
#include "render/PictureFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct GifFileType;

// An indexed picture: 8 bits a pixel, or 4 with the even column in the high nibble (a DibBitmap's
// layouts). topRow points at the top row's first byte; rowStep is the bytes from a row to the one
// below it, negative for a picture stored bottom-up (a DibBitmap: its last row, and -Stride()).
// The colour table is in blue, green, red order (attention: not red first), 1 to 256 entries, and
// every index of the picture must be one of its entries.
struct IndexedFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    const std::uint8_t* topRow = nullptr;
    std::ptrdiff_t rowStep = 0;
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
};

// A 4- or 8-bit DibBitmap as a frame, with its whole colour table (16 or 256 entries), its block
// locked as Bits leaves it; a frame without pixels, which AddFrame refuses, for another depth or
// without memory.
IndexedFrame FrameOf(DibBitmap& picture);

class GifFile {
public:
    static constexpr int MaxSide = 65535;

    GifFile() = default;
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    // Frees what giflib holds; an unfinished file stays unfinished.
    ~GifFile();

    // Failed for a side outside 1 .. MaxSide.
    [[nodiscard]] ImageWrite Begin(std::FILE* file, int width, int height, std::string& reason);
    // Failed for a frame of another size or depth, a colour table of no or more than 256 entries,
    // an index beyond the table, or a write that failed; NoMemory when giflib had none. The delay
    // is clamped to 0 .. 65535.
    [[nodiscard]] ImageWrite AddFrame(const IndexedFrame& frame, int delayCentiseconds, std::string& reason);
    // Writes the trailer and flushes the stream; Failed when no frame was added.
    [[nodiscard]] ImageWrite Finish(std::string& reason);

    // giflib's write callback reaches these through the file's user data.
    std::FILE* stream = nullptr;
    int writeErrno = 0;

private:
    ImageWrite Fail(int gifError, std::string& reason);

    GifFileType* gif = nullptr;
    int width = 0;
    int height = 0;
    int frames = 0;
    bool failed = false;
    RGBQUAD globalColours[256] = {};
    int globalCount = 0;
};
