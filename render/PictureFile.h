// Picture files of the window's Save Picture and of orbitrax-render, written to a stream row by
// row: no file is composed in memory, so a large picture needs no second copy of itself.
//
// - WriteClientPicture: what a window of that client size shows after a paint (the scene painted
//   onto a black surface), as a PNG or a 24-bit BMP; the one way both programs write it.
// - WritePackedDibBmp: a packed DIB (40-byte header, colour table, rows) behind the 14-byte file
//   header, so the file holds the picture's memory block byte for byte.
// - WriteSurfaceBmp24: a 32-bit surface as a 24-bit bottom-up BMP (blue, green, red; rows padded
//   to 4 bytes).
// - WriteSurfacePng: a 32-bit surface as an 8-bit RGB PNG, through libpng; with alpha an RGBA
//   one whose alpha is each pixel's top byte.
// - MarkPictureBackground: the alpha of a transparent picture. On a client surface the scene was
//   painted onto, each pixel's top byte becomes 0 where the picture shows its background (the
//   depth buffer holds the depth the render started from, and the paint left the picture's own
//   pixel there: no line, mark or text covers it), 255 elsewhere; the same rule in every colour
//   mode. False, the surface unchanged, when the picture has no depths or is not there.
// Surfaces hold 0xFFRRGGBB pixels, top row first.
#pragma once

#include "platform/win/Surface.h"

class Scene;

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class ImageFormat { Bmp, Png };

enum class ImageWrite {
    Done,
    NoMemory, // a buffer for the picture could not be had
    Failed, // the stream took the bytes not (reason: why), or there was no picture to write
};

[[nodiscard]] ImageWrite WritePackedDibBmp(
    std::FILE* file, const std::uint8_t* block, std::size_t blockBytes, std::string& reason);
// The scene's picture memory block through WritePackedDibBmp: the picture exactly ("no picture"
// when there is none).
[[nodiscard]] ImageWrite WritePictureBlock(std::FILE* file, Scene& scene, std::string& reason);
[[nodiscard]] ImageWrite WriteSurfaceBmp24(std::FILE* file, const Surface& surface, std::string& reason);
[[nodiscard]] ImageWrite WriteSurfacePng(
    std::FILE* file, const Surface& surface, std::string& reason, bool alpha = false);
[[nodiscard]] bool MarkPictureBackground(Scene& scene, Surface& client);
// transparent: a PNG with alpha, the background 0 (MarkPictureBackground); a BMP has no alpha
// and is written opaque.
[[nodiscard]] ImageWrite WriteClientPicture(std::FILE* file, Scene& scene, int clientWidth, int clientHeight,
    ImageFormat format, std::string& reason, bool transparent = false);
