/*
 * Keeps a depth buffer and a bitmap of the same picture together and remembers, for each row, the
 * span of columns drawn since the last clear, so that a clear can rewrite just those columns.
 * Drawing goes through BeginDrawing, which hands out the record to be marked. Clearing has two
 * steps: PlanClear decides what must be written and takes the record away, then ClearPlanned
 * writes any range of rows from that plan. The depthsKnown and pixelsKnown flags, with their
 * values, say what the undrawn parts hold; when they or the record cannot be relied on, whole rows
 * are written.
 */
#include "imaging/SphereCanvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

// Returns 0 when both buffers were created. Depths start at -32767 but a clear writes -32768, so
// the first Clear with depths enabled fills every depth row; later ones can keep to the drawn
// columns.
std::int16_t SphereCanvas::Resize(std::int16_t w, std::int16_t h, std::int16_t bits)
{
    const int depthFailed = DepthBuffer::Create(w, h, -32767);
    const int bitmapFailed = DibBitmap::Create(w, h, bits);
    drawnLeft.reset();
    drawnRight.reset();
    plan.left.reset();
    plan.right.reset();
    plan.rows = 0;
    drawnRowCount = 0;
    if (bitmapFailed == 0) {
        // Without the record every Clear rewrites the whole picture, which is only slower. A
        // second one is the planned clear's.
        const auto rows = static_cast<std::size_t>(h);
        drawnLeft.reset(new (std::nothrow) std::int16_t[rows]);
        drawnRight.reset(new (std::nothrow) std::int16_t[rows]);
        plan.left.reset(new (std::nothrow) std::int16_t[rows]);
        plan.right.reset(new (std::nothrow) std::int16_t[rows]);
        if (drawnLeft && drawnRight && plan.left && plan.right) {
            drawnRowCount = h;
        } else {
            drawnLeft.reset(), drawnRight.reset();
            plan.left.reset(), plan.right.reset();
        }
    }
    ForgetDrawn();
    depthsKnown = depthFailed == 0;
    knownDepth = -32767;
    pixelsKnown = bitmapFailed == 0;
    knownByte = 0;
    return static_cast<std::int16_t>(depthFailed + bitmapFailed);
}

// An empty row is left 32767, right -1: left > right makes ClearPlanned skip it.
void SphereCanvas::ForgetDrawn()
{
    for (int y = 0; y < drawnRowCount; ++y) {
        drawnLeft[static_cast<std::size_t>(y)] = 32767;
        drawnRight[static_cast<std::size_t>(y)] = -1;
    }
    anyDrawn = false;
}

void SphereCanvas::Clear(std::int32_t backgroundIndex)
{
    PlanClear(backgroundIndex);
    ClearPlanned(0, plan.rows);
}

// Must run before ClearPlanned. The known values are updated here, before any row is written, so
// they hold only once ClearPlanned has covered rows 0 to plan.rows - 1, each before it is drawn on
// again.
void SphereCanvas::PlanClear(std::int32_t backgroundIndex)
{
    const bool depthsOn = DepthBuffer::Enabled(-1) == 1;
    const bool pixelsOn = DibBitmap::Enabled(-1) == 1;
    DWORD index = static_cast<DWORD>(backgroundIndex);
    // Two pixels share a byte, so the index goes into both halves: 3 becomes 0x33.
    if (bitsPerPixel == 4)
        index |= index << 4;
    const auto pixelByte = static_cast<BYTE>(index & 0xFF);
    // Columns can replace whole rows only if the record covers every bitmap row, both buffers have
    // the same size, and the format is one whose columns ClearPlanned can turn into bytes.
    const bool recorded = drawnRowCount != 0 && drawnRowCount == DibBitmap::height && SizesMatch()
        && (bitsPerPixel == 4 || bitsPerPixel == 8);
    const bool depthsDrawnOnly = recorded && depthsKnown && knownDepth == -32768;
    // Judged apart from the depths: a new background index forces whole pixel rows while the
    // depths may still be cleared by columns.
    const bool pixelsDrawnOnly = recorded && pixelsKnown && knownByte == pixelByte;
    // The blocks end locked, as a whole Fill and Clear leave them.
    plan.depthRows = static_cast<std::int16_t*>(DepthBuffer::memory.Pointer());
    plan.pixelRows = Bits();
    const bool depths = depthsOn && plan.depthRows != nullptr;
    const bool pixels = pixelsOn && plan.pixelRows != nullptr;
    // A buffer already holding the clear value with nothing drawn needs no writing. If that is so
    // for both, plan.rows is 0 and ClearPlanned does nothing.
    const bool work
        = (depths && (!depthsDrawnOnly || anyDrawn)) || (pixels && (!pixelsDrawnOnly || anyDrawn));
    plan.rows = work ? std::max<int>(DepthBuffer::height, DibBitmap::height) : 0;
    plan.depths = depths;
    plan.pixels = pixels;
    plan.depthsDrawnOnly = depthsDrawnOnly;
    plan.pixelsDrawnOnly = pixelsDrawnOnly;
    plan.anyDrawn = anyDrawn;
    plan.pixelByte = pixelByte;
    // The plan keeps the record of what was drawn; the canvas starts a new one.
    if (drawnRowCount != 0) {
        // Swapping rather than copying lets one band be drawn, marking the new record, while other
        // bands are still being cleared from the old one. Resize allocates all four arrays or
        // none, so neither side is null here.
        drawnLeft.swap(plan.left);
        drawnRight.swap(plan.right);
    }
    // A buffer left as it was keeps its drawn columns, which the record now forgets.
    depthsKnown = depthsOn ? DepthBuffer::valid != 0 : depthsKnown && !anyDrawn;
    if (depthsOn)
        knownDepth = -32768;
    // Must come before ForgetDrawn, which resets anyDrawn: a disabled buffer that was drawn on no
    // longer holds one value.
    pixelsKnown = pixelsOn ? DibBitmap::valid != 0 : pixelsKnown && !anyDrawn;
    if (pixelsOn)
        knownByte = pixelByte;
    ForgetDrawn();
}

// Reads the plan and changes no canvas state, so separate row ranges may be cleared in any order.
// Each buffer is clipped to its own height, as plan.rows is the greater of the two.
void SphereCanvas::ClearPlanned(int first, int end)
{
    end = std::min(end, plan.rows);
    std::int16_t* depthRows = plan.depthRows;
    BYTE* pixelRows = plan.pixelRows;
    const auto depthWidth = static_cast<std::size_t>(DepthBuffer::width);
    if (plan.depths && !plan.depthsDrawnOnly) {
        // Whole rows of the depth buffer, as Fill writes them.
        const int last = std::min<int>(end, DepthBuffer::height);
        if (first < last)
            std::fill(depthRows + static_cast<std::size_t>(first) * depthWidth,
                depthRows + static_cast<std::size_t>(last) * depthWidth, std::int16_t(-32768));
    }
    if (plan.pixels && !plan.pixelsDrawnOnly) {
        // Whole rows, padding included, as DibBitmap::Clear writes them.
        const int last = std::min<int>(end, DibBitmap::height);
        if (first < last)
            std::memset(pixelRows + static_cast<std::size_t>(first) * stride, plan.pixelByte,
                static_cast<std::size_t>(last - first) * stride);
    }
    if (!plan.anyDrawn || !((plan.depths && plan.depthsDrawnOnly) || (plan.pixels && plan.pixelsDrawnOnly)))
        return;
    // The bitmap's width serves for the depth rows too, since the drawn-only flags require
    // matching sizes.
    const auto w = static_cast<std::size_t>(DibBitmap::width);
    for (int y = first; y < std::min(end, drawnRowCount); ++y) {
        const int left = plan.left[static_cast<std::size_t>(y)];
        const int right = plan.right[static_cast<std::size_t>(y)];
        if (left > right)
            continue;
        const auto row = static_cast<std::size_t>(y);
        if (plan.depths && plan.depthsDrawnOnly)
            std::fill(depthRows + row * w + static_cast<std::size_t>(left),
                depthRows + row * w + static_cast<std::size_t>(right) + 1, std::int16_t(-32768));
        if (plan.pixels && plan.pixelsDrawnOnly) {
            // 4 bits: the bytes of both end pixels; a neighbour sharing a byte already holds the index.
            const int firstByte = bitsPerPixel == 4 ? left / 2 : left;
            const int lastByte = bitsPerPixel == 4 ? right / 2 : right;
            const int bytes = lastByte - firstByte + 1;
            std::memset(pixelRows + row * stride + static_cast<std::size_t>(firstByte), plan.pixelByte,
                static_cast<std::size_t>(bytes));
        }
    }
}

// Sets anyDrawn even when there is no record, so that DepthUniform stops reporting a single depth.
// Whoever writes to the buffers directly has to mark the columns, or the next clear by columns
// leaves them behind.
SphereCanvas::DrawnRows SphereCanvas::BeginDrawing()
{
    anyDrawn = true;
    DrawnRows record;
    if (drawnRowCount != 0) {
        record.left = drawnLeft.get();
        record.right = drawnRight.get();
        record.rows = drawnRowCount;
    }
    return record;
}

bool SphereCanvas::DepthUniform(std::int16_t& value) const
{
    if (!depthsKnown || anyDrawn)
        return false;
    value = knownDepth;
    return true;
}

// Rows are clipped here, so bottom -3 and top 4 mark rows 0 to 4; the columns are passed on as
// given.
void SphereCanvas::SphereArea(int left, int right, int bottom, int top)
{
    const DrawnRows record = BeginDrawing();
    for (int y = std::max(bottom, 0); y <= top && y < record.rows; ++y)
        record.Mark(y, left, right);
}

void SphereCanvas::UnlockBuffers()
{
    DepthBuffer::memory.Unlock();
    DibBitmap::memory.Unlock();
}

void SphereCanvas::ReleaseDepths()
{
    DepthBuffer::Empty();
    depthsKnown = false;
}

// Does nothing unless the bitmap has 8 bits and a colour table. The two structures order their
// channels differently: RGBQUAD starts with blue, PALETTEENTRY with red.
void SphereCanvas::UpdatePalette(HPALETTE palette, BYTE reserved)
{
    if (bitsPerPixel != 8 || !ColourEntry(0))
        return;
    RGBQUAD* bitmapTable = ColourEntry(0);
    const RGBQUAD* table = ColourTable();
    PALETTEENTRY entries[ColourTableEntries];
    for (int i = 0; i < ColourTableEntries; ++i) {
        bitmapTable[i] = RGBQUAD { table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, reserved };
        entries[i] = PALETTEENTRY { table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0 };
    }
    (void)SetPaletteEntries(palette, 0, ColourTableEntries, entries);
}

void SphereCanvas::PlotPixel(std::int16_t x, std::int16_t y, std::int16_t depth, std::int32_t value)
{
    if (DepthBuffer::Enabled(-1) == 1) {
        std::int16_t* entry = At(x, y);
        // Equal depths keep the earlier pixel: over a held 5, a 5 is dropped and a 6 is stored.
        if (!entry || *entry >= depth)
            return;
        *entry = depth;
    }
    if (x >= 0 && x < DibBitmap::width && y >= 0) {
        const DrawnRows record = BeginDrawing();
        if (y < record.rows)
            record.Mark(y, x, x);
    }
    SetPixel(x, y, static_cast<DWORD>(value));
}

std::int16_t* SphereCanvas::DepthBits() { return static_cast<std::int16_t*>(DepthBuffer::memory.Lock()); }

BYTE* SphereCanvas::PixelBits() { return static_cast<BYTE*>(DibBitmap::memory.Lock()); }

void SphereCanvas::SurfaceInfo(
    std::int16_t& width, std::int16_t& height, std::int16_t& bits, std::int32_t& rowBytes)
{
    width = DibBitmap::width;
    height = DibBitmap::height;
    bits = bitsPerPixel;
    rowBytes = static_cast<std::int32_t>(stride);
}

SphereShader::PixelStore SphereCanvas::StoreMode()
{
    // The shader's own stores are PlotPixel's, for the picture formats it knows, and only while
    // every pixel of the bitmap has its depth entry.
    if (!DibBitmap::valid || (bitsPerPixel != 4 && bitsPerPixel != 8))
        return PixelStore::Plot;
    // Tested before the sizes, because without a depth test a depth buffer of another size does
    // not matter.
    if (DepthBuffer::Enabled(-1) != 1)
        return PixelStore::Direct;
    if (!SizesMatch())
        return PixelStore::Plot;
    return PixelStore::DirectDepthTested;
}
