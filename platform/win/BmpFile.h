// BMP files: the 14-byte file header in front of a packed DIB (a 40-byte or longer info header,
// the colour table or bit-field masks, the rows), and the headers of a 24-bit picture.
//
// A BMP file is a packed DIB with the file header in front, so the clipboard and the
// command-line renderer write the picture's memory block byte for byte behind that header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t BmpFileHeaderBytes = 14;
inline constexpr std::size_t BmpInfoHeaderBytes = 40;

// The file header for this packed DIB: "BM", the file's size, the offset of the rows (after the
// info header and the colour table, whose length follows from the info header: biClrUsed, or
// 2^bits at 8 bits or fewer, plus the three masks of a 40-byte BI_BITFIELDS header). False when
// the block is not a packed DIB or the file would not fit 32-bit sizes.
[[nodiscard]] bool BmpFileHeaderFor(
    const std::uint8_t* dib, std::size_t size, std::uint8_t (&header)[BmpFileHeaderBytes]);

// The whole file in memory; empty when BmpFileHeaderFor fails.
std::vector<std::uint8_t> BmpFileFromPackedDib(const std::uint8_t* dib, std::size_t size);

// The row length in bytes of a picture of this width: 3 bytes a pixel, padded to 4.
std::size_t Bmp24Stride(std::uint32_t width);

inline constexpr std::size_t Bmp24HeadersBytes = BmpFileHeaderBytes + BmpInfoHeaderBytes;

// The file and info headers of a 24-bit, bottom-up, uncompressed picture with no colour table;
// its rows (blue, green, red) follow. False when the file would not fit 32-bit sizes.
[[nodiscard]] bool Bmp24Headers(
    std::uint32_t width, std::uint32_t height, std::uint8_t (&headers)[Bmp24HeadersBytes]);
