#include "tools/ImageFiles.h"

#include "platform/win/BmpFile.h"

#include <zlib.h>

#include <cstdio>
#include <limits>

namespace {

// PNG numbers are big-endian.
void Put32BigEndian(ImageBytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(ImageBytes& out, const char (&type)[5], const std::uint8_t* data, std::size_t length)
{
    Put32BigEndian(out, static_cast<std::uint32_t>(length));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32_z(crc, out.data() + typeAt, 4 + length);
    Put32BigEndian(out, static_cast<std::uint32_t>(crc));
}

} // namespace

ImageBytes BmpFromPackedDib(const std::uint8_t* block, std::size_t blockBytes)
{
    return BmpFileFromPackedDib(block, blockBytes);
}

ImageBytes Bmp24FromSurface(const Surface& surface)
{
    const auto width = static_cast<std::uint32_t>(surface.width);
    const std::size_t stride = Bmp24Stride(width);
    std::uint8_t headers[Bmp24HeadersBytes];
    if (!Bmp24Headers(width, static_cast<std::uint32_t>(surface.height), headers))
        return {};
    ImageBytes out(headers, headers + Bmp24HeadersBytes);
    out.reserve(Bmp24HeadersBytes + stride * static_cast<std::size_t>(surface.height));
    for (int y = surface.height - 1; y >= 0; --y) {
        const std::uint32_t* row = surface.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            // Attention: blue, green, red in the file.
            out.push_back(static_cast<std::uint8_t>(row[x]));
            out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
        }
        out.insert(out.end(), stride - width * 3, 0);
    }
    return out;
}

ImageBytes PngFromSurface(const Surface& surface)
{
    if (surface.width <= 0 || surface.height <= 0)
        return {};
    const std::size_t width = static_cast<std::size_t>(surface.width);
    const std::size_t rowBytes = 1 + width * 3; // filter type, then red, green, blue
    ImageBytes raw(rowBytes * static_cast<std::size_t>(surface.height));
    for (int y = 0; y < surface.height; ++y) {
        std::uint8_t* out = raw.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint32_t* row = surface.Row(y);
        // Filter "Sub": each byte minus the same channel of the pixel to its left. Flat
        // backgrounds and smooth shading then become runs of zeros and small values, which
        // deflate faster and smaller than the plain rows.
        *out++ = 1;
        std::uint32_t left = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            for (int shift = 16; shift >= 0; shift -= 8)
                *out++ = static_cast<std::uint8_t>((pixel >> shift) - (left >> shift));
            left = pixel;
        }
    }

    uLongf packedBytes = compressBound(static_cast<uLong>(raw.size()));
    ImageBytes packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, raw.data(), static_cast<uLong>(raw.size()), 3) != Z_OK)
        return {};
    if (packedBytes > std::numeric_limits<std::uint32_t>::max() / 2)
        return {}; // a chunk's length is limited to 2^31 - 1

    ImageBytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    ImageBytes header;
    Put32BigEndian(header, static_cast<std::uint32_t>(surface.width));
    Put32BigEndian(header, static_cast<std::uint32_t>(surface.height));
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", packed.data(), packedBytes);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

bool WriteImageFile(const char* path, const ImageBytes& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    std::remove(path);
    return false;
}
