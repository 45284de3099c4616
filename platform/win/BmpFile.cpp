/*
 * Builds the headers that turn pixel data into a BMP file. For a packed DIB it reads the info
 * header to find where the rows start, checks that this lies within the block, and puts the file
 * header in front of an unchanged copy. For a 24-bit picture it writes both headers from the width
 * and height alone, and the rows are left to the caller. Both paths share StoreFileHeader and
 * refuse sizes that would not fit the header's 32-bit fields.
 */
#include "platform/win/BmpFile.h"

#include "platform/win/ByteOrder.h"

#include <cstring>

namespace {

constexpr std::uint32_t BiBitfields = 3;

void StoreFileHeader(std::uint8_t* at, std::uint32_t fileBytes, std::uint32_t pixelOffset)
{
    at[0] = 'B';
    at[1] = 'M';
    StoreLe32(at + 2, fileBytes);
    StoreLe32(at + 6, 0); // two reserved words
    StoreLe32(at + 10, pixelOffset);
}

} // namespace

bool BmpFileHeaderFor(const std::uint8_t* dib, std::size_t size, std::uint8_t (&header)[BmpFileHeaderBytes])
{
    // The 40-byte minimum makes the fixed-offset reads below stay inside the block.
    if (!dib || size < BmpInfoHeaderBytes || size > 0xFFFFFFFFu - BmpFileHeaderBytes)
        return false;
    const std::uint32_t headerSize = LoadLe32(dib);
    if (headerSize < BmpInfoHeaderBytes || headerSize > size)
        return false;
    const std::uint32_t bitCount = LoadLe16(dib + 14);
    const std::uint32_t compression = LoadLe32(dib + 16);
    const std::uint32_t coloursUsed = LoadLe32(dib + 32);
    if (bitCount == 0 || bitCount > 32)
        return false;
    // Zero means a full table at 8 bits or fewer: an 8-bit DIB with a 40-byte header gets 256
    // entries, so its rows start at 14 + 40 + 1024 = 1078.
    std::uint64_t tableEntries = coloursUsed;
    if (tableEntries == 0 && bitCount <= 8)
        tableEntries = 1u << bitCount;
    if (tableEntries > 256 && bitCount <= 8)
        return false;
    const std::uint64_t masks = (compression == BiBitfields && headerSize == BmpInfoHeaderBytes) ? 12 : 0;
    // Summed in 64 bits, since a large coloursUsed times 4 would wrap in 32 and could pass the
    // check below.
    const std::uint64_t pixelOffset = BmpFileHeaderBytes + headerSize + masks + tableEntries * 4;
    if (pixelOffset > BmpFileHeaderBytes + size)
        return false;
    StoreFileHeader(header, static_cast<std::uint32_t>(BmpFileHeaderBytes + size),
        static_cast<std::uint32_t>(pixelOffset));
    return true;
}

std::vector<std::uint8_t> BmpFileFromPackedDib(const std::uint8_t* dib, std::size_t size)
{
    std::uint8_t header[BmpFileHeaderBytes];
    if (!BmpFileHeaderFor(dib, size, header))
        return {};
    std::vector<std::uint8_t> file(BmpFileHeaderBytes + size);
    std::memcpy(file.data(), header, BmpFileHeaderBytes);
    std::memcpy(file.data() + BmpFileHeaderBytes, dib, size);
    return file;
}

// Rounds up to a multiple of 4: width 5 gives 15 bytes, padded to 16.
std::size_t Bmp24Stride(std::uint32_t width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

bool Bmp24Headers(std::uint32_t width, std::uint32_t height, std::uint8_t (&headers)[Bmp24HeadersBytes])
{
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(Bmp24Stride(width)) * height;
    // The limits on width and height keep both positive when a reader takes them as signed; a
    // negative height would mean top row first.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || imageBytes > 0xFFFFFFFFu - Bmp24HeadersBytes)
        return false;
    std::memset(headers, 0, Bmp24HeadersBytes);
    // A 2 by 2 picture has 8-byte rows, so 16 bytes of image, a file size of 70 and rows at 54.
    StoreFileHeader(headers, static_cast<std::uint32_t>(Bmp24HeadersBytes + imageBytes), Bmp24HeadersBytes);
    std::uint8_t* info = headers + BmpFileHeaderBytes;
    StoreLe32(info, BmpInfoHeaderBytes);
    StoreLe32(info + 4, width);
    StoreLe32(info + 8, height); // positive: bottom row first
    StoreLe16(info + 12, 1); // one plane
    StoreLe16(info + 14, 24);
    // No compression; the image size, resolutions and colour counts are left 0.
    return true;
}
