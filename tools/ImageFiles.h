// Image files of the command-line renderer, composed in memory and then written whole.
//
// - BmpFromPackedDib: a packed DIB (40-byte header, colour table, rows) behind the 14-byte file
//   header, so the file holds the picture's memory block byte for byte.
// - Bmp24FromSurface: a 32-bit surface as a 24-bit bottom-up BMP (blue, green, red; rows padded
//   to 4 bytes).
// - PngFromSurface: a 32-bit surface as an 8-bit RGB PNG, deflated with zlib.
// Surfaces hold 0xFFRRGGBB pixels, top row first.
#pragma once

#include "platform/win/Surface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using ImageBytes = std::vector<std::uint8_t>;

// Empty when the block is not a packed DIB.
ImageBytes BmpFromPackedDib(const std::uint8_t* block, std::size_t blockBytes);
ImageBytes Bmp24FromSurface(const Surface& surface);
// Empty when the surface has no pixels or zlib fails.
ImageBytes PngFromSurface(const Surface& surface);

// False when the file cannot be written completely (a partial file is removed).
[[nodiscard]] bool WriteImageFile(const char* path, const ImageBytes& bytes);
