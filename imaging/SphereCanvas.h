// SphereCanvas: the off-screen picture, a depth buffer and a packed bitmap drawn by a sphere shader.
//
// Bases in this order: DepthBuffer, DibBitmap, SphereShader. PlotPixel stores a pixel after the
// depth test (when the depth buffer's Enabled query reads 1): it is dropped outside the buffer and
// where the buffer holds a depth at least as near (ties keep what is there). DepthBits and PixelBits
// lock the blocks, which stay locked until UnlockBuffers; SurfaceInfo is the bitmap's. StoreMode lets
// the shader write 4- and 8-bit pictures itself, exactly as PlotPixel would.
//
// Frames: Clear with the background index, DrawSphere per atom, UnlockBuffers. Clear resets the
// depths to -32768, the farthest value, below every sphere depth (those saturate at -32767).
// Calls to the members the two buffers share (Create, Enabled, Memory, Width, ...) name the base:
// canvas.DibBitmap::Enabled(1).
#pragma once

#include "imaging/DepthBuffer.h"
#include "imaging/DibBitmap.h"
#include "imaging/SphereShader.h"

#include <cstdint>

class SphereCanvas : public DepthBuffer, public DibBitmap, public SphereShader {
public:
    // Bases are destroyed in reverse order: the bitmap's block goes first, then the depth buffer's.
    SphereCanvas() = default;

    // 0 when both buffers were made, else how many (1 or 2) failed.
    [[nodiscard]] std::int16_t Resize(std::int16_t width, std::int16_t height, std::int16_t bitsPerPixel);
    void Clear(std::int32_t backgroundIndex);
    void UnlockBuffers();
    // Copies the shader's colour table into the bitmap's colour table and into palette, while the
    // bitmap has 8 bits per pixel; otherwise does nothing. Leaves the bitmap's block locked.
    void UpdatePalette(HPALETTE palette, BYTE reserved);

    void PlotPixel(std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t value) override;
    std::int16_t* DepthBits() override;
    BYTE* PixelBits() override;
    void SurfaceInfo(
        std::int16_t& width, std::int16_t& height, std::int16_t& bitsPerPixel, std::int32_t& stride) override;
    PixelStore StoreMode() override;
};
