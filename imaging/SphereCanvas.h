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
//
// Clearing what was drawn: the canvas keeps, per picture row, the columns drawn since the last
// Clear (DrawSphere reports its clipped square, PlotPixel its pixel, a batch drawer its spans
// through BeginDrawing). While the rest of the picture still holds the value the last Clear or
// Resize left, Clear rewrites the drawn columns only; otherwise, or for another index, all of it.
// Writes that bypass these (SetPixel, At, Bits, Fill or DibBitmap::Clear called on the canvas
// directly) are not seen, and the canvas must not be cleared through Clear afterwards.
// Calls to the members the two buffers share (Create, Enabled, Memory, Width, ...) name the base:
// canvas.DibBitmap::Enabled(1).
#pragma once

#include "imaging/DepthBuffer.h"
#include "imaging/DibBitmap.h"
#include "imaging/SphereShader.h"

#include <cstdint>
#include <memory>

class SphereCanvas : public DepthBuffer, public DibBitmap, public SphereShader {
public:
    // Bases are destroyed in reverse order: the bitmap's block goes first, then the depth buffer's.
    SphereCanvas() = default;

    // 0 when both buffers were made, else how many (1 or 2) failed.
    [[nodiscard]] std::int16_t Resize(std::int16_t width, std::int16_t height, std::int16_t bitsPerPixel);
    void Clear(std::int32_t backgroundIndex);
    // Clear in two steps, for a drawer that clears each row just before it draws there:
    // PlanClear leaves the canvas as Clear would, except that the rows keep what they hold until
    // ClearPlanned has been called for them; it must be, for every row of 0 .. PlannedRows() - 1,
    // before anything else reads or writes the buffers. Distinct rows may be cleared from distinct
    // threads.
    void PlanClear(std::int32_t backgroundIndex);
    void ClearPlanned(int first, int end);
    int PlannedRows() const { return plan.rows; }
    void UnlockBuffers();
    // Gives the depth buffer's memory back once the picture is final (about to be written out):
    // until the next Resize the canvas has no depths, so spheres would be drawn untested.
    void ReleaseDepths();
    // Copies the shader's colour table into the bitmap's colour table and into palette, while the
    // bitmap has 8 bits per pixel; otherwise does nothing. Leaves the bitmap's block locked.
    void UpdatePalette(HPALETTE palette, BYTE reserved);

    void PlotPixel(std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t value) override;
    std::int16_t* DepthBits() override;
    BYTE* PixelBits() override;
    void SurfaceInfo(
        std::int16_t& width, std::int16_t& height, std::int16_t& bitsPerPixel, std::int32_t& stride) override;
    PixelStore StoreMode() override;
    void SphereArea(int left, int right, int bottom, int top) override;

    // Per picture row y, the columns left[y] .. right[y] drawn since the last Clear (none when
    // left > right); null arrays when the canvas keeps no record. Distinct rows may be marked from
    // distinct threads.
    struct DrawnRows {
        std::int16_t* left = nullptr;
        std::int16_t* right = nullptr;
        int rows = 0;
        void Mark(int y, int from, int to) const
        {
            if (left == nullptr)
                return;
            if (from < left[y])
                left[y] = static_cast<std::int16_t>(from);
            if (to > right[y])
                right[y] = static_cast<std::int16_t>(to);
        }
    };
    // For a drawer that writes the buffers itself: the record to mark, and the depths count as
    // drawn from now on.
    DrawnRows BeginDrawing();
    // True, with the value, while every depth holds the value of the last Clear or Resize.
    bool DepthUniform(std::int16_t& value) const;

private:
    void ForgetDrawn();
    // Whether the depth buffer has the bitmap's size: through the two bases' accessors, as their
    // members share one name and some compilers take the comparison for one of a member with
    // itself.
    bool SizesMatch() const
    {
        return DepthBuffer::Width() == DibBitmap::Width() && DepthBuffer::Height() == DibBitmap::Height();
    }

    std::unique_ptr<std::int16_t[]> drawnLeft;
    std::unique_ptr<std::int16_t[]> drawnRight;
    // The clear planned last: which buffers, all of them or the columns drawn before (the record
    // of those, swapped out of drawnLeft and drawnRight), and with what.
    struct Plan {
        int rows = 0; // 0: nothing to clear
        bool depths = false;
        bool pixels = false;
        bool depthsDrawnOnly = false;
        bool pixelsDrawnOnly = false;
        bool anyDrawn = false;
        BYTE pixelByte = 0;
        std::int16_t* depthRows = nullptr; // the blocks, locked
        BYTE* pixelRows = nullptr;
        std::unique_ptr<std::int16_t[]> left;
        std::unique_ptr<std::int16_t[]> right;
    } plan;
    int drawnRowCount = 0; // rows of the record; 0 without one
    bool anyDrawn = false;
    bool depthsKnown = false; // the depths not drawn since hold knownDepth
    std::int16_t knownDepth = 0;
    bool pixelsKnown = false; // the pixel bytes not drawn since (padding included) hold knownByte
    BYTE knownByte = 0;
};
