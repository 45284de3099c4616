/*
 * Writes pictures to an open stdio stream as BMP or PNG and returns an ImageWrite, with a reason
 * text when it is Failed. One path paints the scene onto a 32-bit surface, may turn the top bytes
 * into alpha from the scene's depths, and passes the surface to the PNG or 24-bit BMP writer;
 * another copies the scene's locked DIB block behind a file header. libpng reports through one
 * state object on the PNG writer's stack, and its errors leave by longjmp. The stream is borrowed:
 * it is not closed here, and a failure partway leaves the bytes already written in it.
 */
#include "render/PictureFile.h"

#include "imaging/BufferLocks.h"
#include "platform/win/Gdi.h"
#include "render/Scene.h"

#include "platform/win/BmpFile.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Success means the stream took the bytes; stdio may still buffer them, so a disk error can also
// surface when the caller flushes or closes.
bool WriteAll(std::FILE* file, const void* bytes, std::size_t size, std::string& reason)
{
    // fwrite need not set errno when it fails, so a value left by an earlier call must not pass
    // for the reason.
    errno = 0;
    if (std::fwrite(bytes, 1, size, file) == size)
        return true;
    reason = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

// What libpng's callbacks leave for the caller after a jump back.
struct PngState {
    std::FILE* file = nullptr;
    int writeErrno = 0; // the stream's reason, when a write failed
    bool noMemory = false;
    const char* message = nullptr;
};

// Works only once png_set_write_fn has set the io pointer. PngError and PngMalloc can run before
// that, so they use the error and memory pointers given at creation.
PngState& StateOf(png_structp png) { return *static_cast<PngState*>(png_get_io_ptr(png)); }

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->message = message;
    // libpng requires that its error handler does not return; the jump lands at the setjmp in
    // WriteSurfacePng.
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; after a warning the write simply goes
// on.
void PngWarning(png_structp, png_const_charp) { }

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    PngState& state = StateOf(png);
    errno = 0;
    if (std::fwrite(data, 1, length, state.file) != length) {
        // Saved at once, before clean-up can change errno. EIO stands in when no reason was given,
        // because WriteSurfacePng recognises a write failure by a value other than 0.
        state.writeErrno = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

void PngFlush(png_structp png) { (void)std::fflush(StateOf(png).file); }

// On a null result libpng raises a general error or fails the call; the flag lets WriteSurfacePng
// tell lack of memory from other errors.
png_voidp PngMalloc(png_structp png, png_alloc_size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr)
        static_cast<PngState*>(png_get_mem_ptr(png))->noMemory = true;
    return block;
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

// The rows, after the set-up. A failure inside libpng jumps back to WriteSurfacePng.
void WritePngRows(png_structp png, png_infop info, const Surface& surface, bool alpha)
{
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width), static_cast<png_uint_32>(surface.height),
        8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // "Sub" alone: flat backgrounds and smooth shading become runs of zeros and small values,
    // which deflate fast and small; the adaptive choice costs time and gains little here.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 3);
    // Has to precede the pixel layout calls below: png_set_filler checks the colour type, which
    // libpng takes over for writing only here.
    png_write_info(png, info);
    // A pixel 0xFFRRGGBB lies in memory as blue, green, red, filler on a little-endian machine
    // (reorder, drop the filler after) and as filler, red, green, blue on a big-endian one.
    // With alpha the filler is the alpha: kept, and moved after the colour on a big-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
        // For example, 0xFF102030 lies in memory as 30 20 10 FF and goes out as 10 20 30, followed
        // by FF only with alpha.
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        if (alpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < surface.height; ++y) {
        // libpng takes the row as not const but leaves it as it is.
        auto* row = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(surface.Row(y)));
        png_write_row(png, row);
    }
    png_write_end(png, info);
}

} // namespace

ImageWrite WritePackedDibBmp(
    std::FILE* file, const std::uint8_t* block, std::size_t blockBytes, std::string& reason)
{
    std::uint8_t header[BmpFileHeaderBytes];
    // Checked before the first write, so a refused block leaves the stream untouched.
    if (!BmpFileHeaderFor(block, blockBytes, header)) {
        reason = "no picture";
        return ImageWrite::Failed;
    }
    if (!WriteAll(file, header, sizeof header, reason) || !WriteAll(file, block, blockBytes, reason))
        return ImageWrite::Failed;
    return ImageWrite::Done;
}

ImageWrite WritePictureBlock(std::FILE* file, Scene& scene, std::string& reason)
{
    GlobalBuffer& memory = scene.Canvas().DibBitmap::Memory();
    // GlobalSize may exceed the size asked for at allocation; the block is written to that full
    // length. It is 0 for a null handle, which ends as "no picture" below.
    const DWORD blockBytes = GlobalSize(memory.Handle());
    const auto* block = static_cast<const std::uint8_t*>(memory.Lock());
    ImageWrite written = ImageWrite::Failed;
    if (block != nullptr && blockBytes != 0)
        written = WritePackedDibBmp(file, block, blockBytes, reason);
    else
        reason = "no picture";
    // Both branches come through here, so the lock taken above ends whether or not the write
    // succeeded.
    scene.Canvas().UnlockBuffers();
    return written;
}

ImageWrite WriteSurfaceBmp24(std::FILE* file, const Surface& surface, std::string& reason)
{
    const auto width = static_cast<std::uint32_t>(surface.width);
    std::uint8_t headers[Bmp24HeadersBytes];
    // The signs are tested first, so a negative side, which the cast would make huge, never
    // reaches Bmp24Headers.
    if (surface.width <= 0 || surface.height <= 0
        || !Bmp24Headers(width, static_cast<std::uint32_t>(surface.height), headers)) {
        reason = "no picture";
        return ImageWrite::Failed;
    }
    const std::size_t stride = Bmp24Stride(width);
    // Had before anything is written, so NoMemory leaves the stream untouched. One line serves all
    // rows: 5 pixels fill 15 bytes of a 16-byte stride, and the last byte keeps its 0.
    const std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[stride]);
    if (!line)
        return ImageWrite::NoMemory;
    std::memset(line.get(), 0, stride); // the padding stays 0
    if (!WriteAll(file, headers, sizeof headers, reason))
        return ImageWrite::Failed;
    // The surface has its top row first and the file its bottom row first: with a height of 3 the
    // rows go out as 2, 1, 0.
    for (int y = surface.height - 1; y >= 0; --y) {
        const std::uint32_t* row = surface.Row(y);
        std::uint8_t* out = line.get();
        for (std::size_t x = 0; x < width; ++x) {
            // Attention: blue, green, red in the file.
            *out++ = static_cast<std::uint8_t>(row[x]);
            *out++ = static_cast<std::uint8_t>(row[x] >> 8);
            *out++ = static_cast<std::uint8_t>(row[x] >> 16);
        }
        if (!WriteAll(file, line.get(), stride, reason))
            return ImageWrite::Failed;
    }
    return ImageWrite::Done;
}

ImageWrite WriteSurfacePng(std::FILE* file, const Surface& surface, std::string& reason, bool alpha)
{
    if (surface.width <= 0 || surface.height <= 0) {
        reason = "no picture";
        return ImageWrite::Failed;
    }
    // libpng keeps pointers to this object, so it must outlive the write struct; every return
    // below destroys the struct first.
    PngState state;
    state.file = file;
    png_structp png = png_create_write_struct_2(
        PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning, &state, PngMalloc, PngFree);
    if (png == nullptr)
        return ImageWrite::NoMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return ImageWrite::NoMemory;
    }
    // Only pointers set before this point live in this frame, so the jump back leaves nothing
    // undefined here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        // The order matters: a failed write also leaves the message "write failed", and the
        // stream's own reason says more. NoMemory leaves reason unset.
        if (state.writeErrno != 0) {
            reason = std::strerror(state.writeErrno);
            return ImageWrite::Failed;
        }
        if (state.noMemory)
            return ImageWrite::NoMemory;
        reason = state.message != nullptr ? state.message : "PNG error";
        return ImageWrite::Failed;
    }
    png_set_write_fn(png, &state, PngWrite, PngFlush);
    WritePngRows(png, info, surface, alpha);
    png_destroy_write_struct(&png, &info);
    return ImageWrite::Done;
}

// All checks come before the first pixel is changed, so false means an untouched surface. The
// surface must already hold the scene's paint, since its colours are compared with the picture's.
bool MarkPictureBackground(Scene& scene, Surface& client)
{
    if (scene.NoPicture())
        return false;
    SphereCanvas& canvas = scene.Canvas();
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    const int bits = canvas.BitsPerPixel();
    // The depths are indexed with the picture's width, so both buffers must agree in size; other
    // bit depths have no decoding below.
    if (canvas.DepthBuffer::Width() != width || canvas.DepthBuffer::Height() != height
        || (bits != 4 && bits != 8 && bits != 24))
        return false;
    // Releases the buffers locked below on every way out, the early returns included.
    const CanvasBuffersUnlock unlockPicture(canvas);
    const std::int16_t* depths = canvas.DepthBuffer::At(0, 0);
    const auto* block = static_cast<const BYTE*>(canvas.DibBitmap::Memory().Lock());
    const BYTE* rows = canvas.Bits();
    if (depths == nullptr || block == nullptr || rows == nullptr)
        return false;
    const BYTE* table = block + DibBitmap::HeaderBytes; // blue, green, red, reserved
    // Entries are 4 bytes each: entry 3 starts at byte 12, and the bytes 10 20 30 there give
    // 0x302010.
    const auto entry = [table](int index) {
        const BYTE* e = table + static_cast<std::ptrdiff_t>(4 * index);
        return static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[0];
    };
    const std::int16_t background = scene.BackgroundDepth();
    const auto stride = static_cast<std::size_t>(canvas.Stride());
    for (int sy = 0; sy < client.height; ++sy) {
        std::uint32_t* out = client.Row(sy);
        // Screen rows count down from the top, the picture's rows up from its bottom.
        const int y = height - 1 - sy;
        for (int x = 0; x < client.width; ++x) {
            // Pixels outside the picture have no depth to test and stay opaque.
            bool shown = true;
            if (y >= 0 && x < width) {
                // Depths lie row after row without padding, unlike the picture's rows, which are
                // stride bytes apart.
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(x);
                if (depths[at] == background) {
                    const BYTE* row = rows + static_cast<std::size_t>(y) * stride;
                    std::uint32_t own = 0;
                    if (bits == 8) {
                        own = entry(row[x]);
                    } else if (bits == 4) {
                        // Two pixels share a byte, the left one in the high half: 0x3A gives entry
                        // 3 for an even x and entry 10 for an odd one.
                        const BYTE pair = row[x >> 1];
                        own = entry((x & 1) != 0 ? pair & 0x0F : pair >> 4);
                    } else {
                        const BYTE* p = row + static_cast<std::ptrdiff_t>(3 * x);
                        own = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8
                            | p[0];
                    }
                    // Depth alone is not enough, because lines and text are painted without
                    // touching the depth buffer. The top byte is masked off since own has none.
                    shown = (out[x] & 0xFFFFFFu) != own;
                }
            }
            out[x] = (out[x] & 0xFFFFFFu) | (shown ? 0xFF000000u : 0u);
        }
    }
    return true;
}

ImageWrite WriteClientPicture(std::FILE* file, Scene& scene, int clientWidth, int clientHeight,
    ImageFormat format, std::string& reason, bool transparent)
{
    Surface client;
    if (!client.TryResize(clientWidth, clientHeight, PixelFromColour(RGB(0, 0, 0))))
        return ImageWrite::NoMemory;
    const HDC dc = CreateSurfaceDC(&client, HWND());
    if (!dc)
        return ImageWrite::NoMemory;
    // When the scene has no picture, Paint draws its red notice, and an opaque file then holds
    // that notice.
    scene.Paint(dc);
    DeleteSurfaceDC(dc);
    if (format != ImageFormat::Png)
        return WriteSurfaceBmp24(file, client, reason);
    // Must follow the paint and precede the writer: it needs the painted colours, and a failure
    // here leaves the stream untouched.
    if (transparent && !MarkPictureBackground(scene, client)) {
        reason = "the picture's depths are not there to find its background";
        return ImageWrite::Failed;
    }
    return WriteSurfacePng(file, client, reason, transparent);
}
