/*
 * Encodes indexed pictures into one looping GIF, with giflib doing the compression and handing its
 * bytes back through a callback to a stream the caller owns. Begin only sets up the encoder; the
 * header waits for the first AddFrame, because the global colour map comes from that frame's
 * table. The callback stores a system error in the GifFile, and Fail prefers it to giflib's own
 * code when it words the reason. A failure sets a flag that AddFrame and Finish check first, so
 * nothing is appended after a broken block.
 */
#include "render/GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// giflib takes a count other than length as a failed write, so a short fwrite surfaces as
// GIF_ERROR in the call that caused it.
int WriteToStream(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* owner = static_cast<GifFile*>(gif->UserData);
    if (owner->stream == nullptr)
        return length; // an abandoned file: its trailer goes nowhere
    if (length <= 0)
        return 0;
    // Cleared so that an older error isn't taken for this write's; if fwrite sets none, EIO stands
    // in.
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), owner->stream);
    // Only the first error is kept, since later ones may merely follow from it.
    if (written != static_cast<std::size_t>(length) && owner->writeErrno == 0)
        owner->writeErrno = errno != 0 ? errno : EIO;
    return static_cast<int>(written);
}

// A colour map of the next power of two at or above count entries (GIF's sizes), the rest black.
ColorMapObject* MakeColourMap(const RGBQUAD* colours, int count)
{
    // Doubling from 2 gives 2 for a count of 1, 8 for 5 and 256 for 256.
    int size = 2;
    while (size < count)
        size *= 2;
    std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType { 0, 0, 0 });
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& c = colours[i]; // attention, blue-green-red in, red-green-blue out
        entries[static_cast<std::size_t>(i)] = { c.rgbRed, c.rgbGreen, c.rgbBlue };
    }
    return GifMakeMapObject(size, entries.data());
}

// Order counts as well as content, because the indices are written unchanged. The reserved byte is
// ignored, as it never reaches the file.
bool SameColours(const RGBQUAD* a, int countA, const RGBQUAD* b, int countB)
{
    if (countA != countB)
        return false;
    for (int i = 0; i < countA; ++i) {
        if (a[i].rgbBlue != b[i].rgbBlue || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbRed != b[i].rgbRed)
            return false;
    }
    return true;
}

// giflib copies a map it is given, so the one made here still has to be freed, on the error
// returns too. A null map is allowed.
struct MapOwner {
    ColorMapObject* map = nullptr;
    MapOwner(const MapOwner&) = delete;
    MapOwner& operator=(const MapOwner&) = delete;
    explicit MapOwner(ColorMapObject* map_)
        : map(map_)
    {
    }
    ~MapOwner() { GifFreeMapObject(map); }
};

} // namespace

IndexedFrame FrameOf(DibBitmap& picture)
{
    IndexedFrame frame;
    const BYTE* bits = picture.Bits();
    const RGBQUAD* colours = picture.ColourEntry(0);
    if (bits == nullptr || colours == nullptr || (picture.BitsPerPixel() != 4 && picture.BitsPerPixel() != 8))
        return frame;
    const auto stride = static_cast<std::ptrdiff_t>(picture.Stride());
    frame.width = picture.Width();
    frame.height = picture.Height();
    frame.bitsPerPixel = picture.BitsPerPixel();
    // With 3 rows and a stride of 8, the top row is at bits + 16 and a rowStep of -8 leads to bits
    // + 0 for the bottom one. The frame borrows these pointers, so the picture must outlive it.
    frame.topRow = bits + (picture.Height() - 1) * stride; // attention, rows are stored bottom-up
    frame.rowStep = -stride;
    frame.colours = colours;
    frame.colourCount = static_cast<int>(picture.ColourTableBytes() / 4);
    return frame;
}

GifFile::~GifFile()
{
    if (gif != nullptr) {
        // The stream may be closed by now; what giflib writes on closing is dropped.
        stream = nullptr;
        int error = 0;
        (void)EGifCloseFile(gif, &error);
    }
}

// For NoMemory the reason is left as it was; the return value alone tells the caller.
ImageWrite GifFile::Fail(int gifError, std::string& reason)
{
    failed = true;
    if (writeErrno != 0) {
        reason = std::strerror(writeErrno);
        return ImageWrite::Failed;
    }
    if (gifError == E_GIF_ERR_NOT_ENOUGH_MEM)
        return ImageWrite::NoMemory;
    const char* text = GifErrorString(gifError);
    reason = text != nullptr ? text : "GIF error";
    return ImageWrite::Failed;
}

ImageWrite GifFile::Begin(std::FILE* file, int width_, int height_, std::string& reason)
{
    if (file == nullptr || gif != nullptr || failed || width_ < 1 || height_ < 1 || width_ > MaxSide
        || height_ > MaxSide) {
        failed = true;
        reason = "no picture";
        return ImageWrite::Failed;
    }
    stream = file;
    width = width_;
    height = height_;
    int error = 0;
    // giflib keeps this pointer as its user data, so the object must stay where it is while the
    // file is open.
    gif = EGifOpen(this, &WriteToStream, &error);
    if (gif == nullptr)
        return Fail(error, reason);
    // The extension blocks for looping and delay belong to GIF89a; the version has to be chosen
    // before the screen descriptor writes the header.
    EGifSetGifVersion(gif, true);
    return ImageWrite::Done;
}

ImageWrite GifFile::AddFrame(const IndexedFrame& frame, int delayCentiseconds, std::string& reason)
{
    if (gif == nullptr || failed) {
        failed = true;
        reason = "no picture";
        return ImageWrite::Failed;
    }
    if (frame.width != width || frame.height != height || (frame.bitsPerPixel != 8 && frame.bitsPerPixel != 4)
        || frame.topRow == nullptr || frame.colours == nullptr || frame.colourCount < 1
        || frame.colourCount > 256) {
        failed = true;
        reason = "a frame unlike the first";
        return ImageWrite::Failed;
    }
    // The rows first: a frame with an index beyond its table is refused before anything of it is
    // written.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    // In a 4-bit row a byte 0xA3 gives index 10 for the even column and 3 for the odd one after
    // it.
    const auto readRow = [&](int y) {
        const std::uint8_t* source = frame.topRow + static_cast<std::ptrdiff_t>(y) * frame.rowStep;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t byte = frame.bitsPerPixel == 8 ? source[x] : source[x / 2];
            row[static_cast<std::size_t>(x)] = frame.bitsPerPixel == 8
                ? byte
                : static_cast<std::uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
        }
        return std::all_of(
            row.begin(), row.end(), [&](GifPixelType index) { return index < frame.colourCount; });
    };
    for (int y = 0; y < height; ++y) {
        if (!readRow(y)) {
            failed = true;
            reason = "a pixel's colour is not in the frame's colour table";
            return ImageWrite::Failed;
        }
    }

    if (frames == 0) {
        MapOwner global(MakeColourMap(frame.colours, frame.colourCount));
        if (global.map == nullptr)
            return Fail(E_GIF_ERR_NOT_ENOUGH_MEM, reason);
        if (EGifPutScreenDesc(gif, width, height, 8, 0, global.map) == GIF_ERROR)
            return Fail(gif->Error, reason);
        // Copied because the caller's table need not last until the next frame is compared with
        // it.
        std::copy(frame.colours, frame.colours + frame.colourCount, globalColours);
        globalCount = frame.colourCount;
        // Loop forever: the application block "NETSCAPE2.0", sub-block 1 with a count of 0.
        static const GifByteType loop[3] = { 1, 0, 0 };
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
            || EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR
            || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return Fail(gif->Error, reason);
    }

    GraphicsControlBlock control {};
    // Each frame covers the whole screen without transparency, so the previous one can simply stay
    // until it is painted over.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delayCentiseconds, 0, 65535);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    const std::size_t controlLength = EGifGCBToExtension(&control, controlBytes);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(controlLength), controlBytes)
        == GIF_ERROR)
        return Fail(gif->Error, reason);

    // A null map makes the image use the global one. The first frame always ends up so, its
    // colours having just been copied.
    MapOwner local(nullptr);
    if (!SameColours(frame.colours, frame.colourCount, globalColours, globalCount)) {
        local.map = MakeColourMap(frame.colours, frame.colourCount);
        if (local.map == nullptr)
            return Fail(E_GIF_ERR_NOT_ENOUGH_MEM, reason);
    }
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, local.map) == GIF_ERROR)
        return Fail(gif->Error, reason);
    // Second pass over the same pixels; the indices were checked in the first, so the result is
    // not needed.
    for (int y = 0; y < height; ++y) {
        (void)readRow(y);
        if (EGifPutLine(gif, row.data(), width) == GIF_ERROR)
            return Fail(gif->Error, reason);
    }
    ++frames;
    return ImageWrite::Done;
}

ImageWrite GifFile::Finish(std::string& reason)
{
    if (gif == nullptr || failed || frames == 0) {
        failed = true;
        reason = "no picture";
        return ImageWrite::Failed;
    }
    int error = 0;
    const int closed = EGifCloseFile(gif, &error);
    gif = nullptr; // freed whether or not the close succeeded
    if (closed == GIF_ERROR)
        return Fail(error, reason);
    errno = 0;
    // stdio may still hold the last bytes, so a full disk can show only here. The error goes into
    // writeErrno for Fail to report the system's text.
    if (std::fflush(stream) != 0) {
        writeErrno = errno != 0 ? errno : EIO;
        return Fail(E_GIF_ERR_WRITE_FAILED, reason);
    }
    return ImageWrite::Done;
}
