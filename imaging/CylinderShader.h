// CylinderShader: bonds drawn as lit cylinders into a canvas that already holds the spheres.
//
// A cylinder joins two picture points (column, row counting up, depth growing towards the viewer)
// with a radius in pixels; the half nearer the first end takes the first colour, the rest the
// second. Only its curved side is drawn: its ends sit inside the atoms' spheres, which are at least
// as wide in every style that draws cylinders, so an end-on cylinder (both ends on one pixel)
// draws nothing.
//
// At a pixel within the radius of the axis's image, the side seen is the one facing the viewer:
// with the screen distance from the axis s = r cos t, its unit normal is cos t e1 + sin t e2, where
// e1 lies in the picture plane across the axis and e2 is the axis's perpendicular nearest the view
// direction. The shade level is the sphere's rule, the normal dotted with the light vector (about
// 127 long), truncated, negative counting as 0 and at most 127; the depth is the axis's depth at
// that point plus the side's height. Both are computed in integers: per cylinder exact products of
// its end points and the light, per pixel an integer square root and fixed-point products.
//
// Depth rule with the spheres: a pixel is stored only where it is nearer than what the canvas
// holds, so equal depths keep the sphere drawn before and, among cylinders drawn in list order,
// the earlier one: nearest depth, then atoms before bonds, then the lower bond.
//
// CylinderRasteriser gives the same picture at the cost of what is visible: the cylinders are
// binned once by band of rows, each band drawn on one of the frame's threads front to back by the
// nearest depth a cylinder reaches, with a rank per pixel so that equal depths still go to the
// cylinder earlier in the list; a pixel is shaded only once its depth has passed, and a cylinder
// behind the least depth held in every tile of the band it reaches is not looked at further.
#pragma once

#include "imaging/ChannelLevels.h"
#include "imaging/Lighting.h"
#include "imaging/SphereCanvas.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct SceneCylinder {
    std::int16_t x0 = 0, y0 = 0, depth0 = 0;
    std::int16_t x1 = 0, y1 = 0, depth1 = 0;
    std::int16_t radius = 0;
    std::int16_t colour0 = 0; // taken & 7, the half at the first end
    std::int16_t colour1 = 0;
};

// Draws each cylinder in list order into canvas with its shader's tables and dither setting,
// through PlotPixel (depth tested, dropped outside the picture).
void DrawCylinders(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders);
void DrawCylinder(SphereCanvas& canvas, const SceneCylinder& cylinder);
// Whether the canvas lets DrawCylinderBand store its pixels (4 or 8 bits, depth tested).
bool StoresDirectly(SphereCanvas& canvas);
// The rows firstRow .. endRow - 1 of DrawCylinders, for a canvas that StoresDirectly, with the
// record the caller had from BeginDrawing: distinct bands may be drawn on distinct threads, and
// together give DrawCylinders' picture.
void DrawCylinderBand(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, int firstRow,
    int endRow, const SphereCanvas::DrawnRows& record);

// The depth the cylinder's side shows at pixel (x, y) (rows counting up), as the drawers compute
// it; false where the cylinder draws nothing.
bool CylinderDepthAt(const SceneCylinder& cylinder, int x, int y, int& depth);

class CylinderRasteriser {
public:
    // job(chunk) for every chunk 0 .. chunks - 1 of a frame of items cylinders, on whatever
    // threads the caller shares (SceneRasteriser::RunChunks); returns when all are done.
    using ChunkRunner = std::function<void(
        std::size_t items, std::size_t chunks, const std::function<void(std::size_t)>& job)>;
    static constexpr int Bands = 64;

    // DrawCylinders' picture; for a canvas that does not StoresDirectly, DrawCylinders itself.
    void Draw(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, const ChunkRunner& run);
    // The same rule into a 24-bit picture with its depths (the spheres drawn there before): each
    // half in its own colour (colours: two 0xRRGGBB per cylinder, first end first), each channel
    // ShadeValue of its intensity at the pixel's level under the lighting's surface. False, nothing
    // drawn, for another canvas.
    [[nodiscard]] bool DrawTrueColour(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders,
        const std::vector<std::uint32_t>& colours, const Lighting& lighting, const ChunkRunner& run);

private:
    static constexpr std::size_t BinChunk = 16384;
    static constexpr int TileColumns = 16;
    void Bin(int height, const std::vector<SceneCylinder>& cylinders, const ChunkRunner& run);
    template <class StoreFor>
    void DrawBands(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, const ChunkRunner& run,
        const SphereCanvas::DrawnRows* record, const StoreFor& storeFor);

    // The band of each row; per band b its cylinders' keys (nearest depth, then list position)
    // in keys[bandStarts[b] .. bandStarts[b + 1]); per chunk of the list and band, a count.
    std::vector<int> rowBand;
    std::vector<std::int64_t> bandStarts;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sortSpace;
    std::vector<std::int32_t> chunkCounts;
    // Per band and tile of TileColumns columns: the least depth held, and whether a cylinder has
    // drawn there since.
    std::vector<std::int16_t> tileDepths;
    std::vector<std::uint8_t> tileStale;
    // Per pixel the list position of the cylinder that holds it plus its frame's base; below the
    // current frame's base, no cylinder of this frame holds the pixel.
    std::vector<std::uint32_t> ranks;
    std::uint32_t rankBase = 1;
    ChannelLevels levels;
};
