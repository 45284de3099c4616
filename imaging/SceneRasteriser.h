// SceneRasteriser: many spheres into a SphereCanvas at the cost of what is visible, with the pixels
// and depths that DrawSphere, called for each sphere in list order, would leave.
//
// What a list of spheres leaves at a pixel does not depend on the order they are drawn in, once
// every sphere compares its key (depth, then the lower list position) with the key of the sphere
// that holds the pixel: the nearest depth wins and, where depths are equal, the sphere earlier in
// the list, as it would by being drawn first; a depth that was there before the first sphere wins
// every tie. So the rasteriser is free to choose its order and to skip work:
// - spheres go front to back, by the nearest depth they can reach (centre depth + radius), ties in
//   list order, so that most hidden pixels fail the depth test before they are shaded;
// - the picture is cut into tiles of TileWidth x TileHeight pixels, each with a depth no greater
//   than any depth in it; a sphere whose nearest depth lies behind every tile it reaches costs its
//   bounding test only, and a row's run through a tile is skipped when even its nearest pixel lies
//   behind the tile;
// - a pixel whose depth equals the depth held looks up who holds it among the spheres that wrote
//   into its tile, and takes it when it comes earlier in the list;
// - in a tile no sphere has finished yet, every depth of a sphere in front of the cleared depth
//   is nearer, and is stored without a test.
// Depth tests run in 16 lanes: SSE2, or AVX2 or AVX-512 (with VBMI) where the processor has them,
// chosen at run time; on other processors the lanes of the compiler's own vectors. The wider two shade in
// lanes as well, the height quotients computed and the values looked up sixteen at a time in the colour's
// levels (by shuffles, or by one permutation); AVX2 only for Palette256, as its Dither is faster shaded the
// way SSE2 shades. Every set gives the same bytes. Large frames are cut into bands of rows drawn on a small
// pool of threads that lives as long as the rasteriser; every band gives the same pixels whoever draws it.
// ClearAndDraw clears each band just before it is drawn, on the thread that draws it.
//
// ClearAndDrawTrueColour draws the 24-bit picture by the same bands, each pixel's three bytes from
// its sphere's own colour at its shade level.
//
// The fast path needs a canvas that lets the shader store 4- or 8-bit pixels after a depth test
// (StoreMode DirectDepthTested) and whose depths all hold one value (nothing drawn since the last
// Clear or Resize); otherwise the spheres are drawn with DrawSphere in list order.
#pragma once

#include "imaging/SphereCanvas.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One sphere as DrawSphere takes it: centre column and row (rows counting up), centre depth,
// radius in pixels and colour (taken & 7).
class ThreadPool;

struct SceneSphere {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    std::int16_t radius = 0;
    std::int16_t colour = 0;
};

class SceneRasteriser {
public:
    static constexpr int TileWidth = 16;
    static constexpr int TileHeight = 16;
    // From this many pixels or spheres a frame is shared among the processor's cores.
    static constexpr long long ThreadedPixels = 3840LL * 2160LL;
    static constexpr std::size_t ThreadedSpheres = 10000;

    SceneRasteriser();
    // Stops and joins the pool.
    ~SceneRasteriser();
    SceneRasteriser(const SceneRasteriser&) = delete;
    SceneRasteriser& operator=(const SceneRasteriser&) = delete;

    // 0 (the default): one thread for small frames, every processor the program may use for
    // large ones (UsableProcessors); n > 0: at most n threads for every frame. The picture is the same for
    // any count.
    void SetThreadCount(int count) { threadCount = count; }
    // The widest lanes to use where the processor has them (the default: AVX-512); narrower ones
    // otherwise. Portable: the lanes written with the compiler's own vectors, the only set on a
    // processor that is not x86. Every set gives the same bytes.
    enum class LaneSet { Sse2, Avx2, Avx512, Portable };
    void SetWidestLanes(LaneSet lanes) { widestLanes = lanes; }
    // The lanes Draw uses: the widest allowed that the processor has.
    LaneSet Lanes() const;
    // Whether the processor has the lanes: an x86 one SSE2, AVX2 where it says so, AVX-512 where
    // it has BW, VL and VBMI too; every one the portable lanes.
    static bool ProcessorHas(LaneSet lanes);
    static const char* LaneSetName(LaneSet lanes);

    // The spheres of the next Draw, in list order; cleared by the caller, kept between frames so
    // that their memory is reused.
    std::vector<SceneSphere>& Spheres() { return spheres; }
    const std::vector<SceneSphere>& Spheres() const { return spheres; }

    // Draws Spheres() into canvas. The buffers stay locked, as after DrawSphere. False when the
    // picture could not be drawn whole: no thread could have the working memory of a sphere.
    [[nodiscard]] bool Draw(SphereCanvas& canvas);
    // canvas.Clear(backgroundIndex), then Draw(canvas): the same picture, but each band of rows is
    // cleared by the thread that draws it, just before, while its rows are in that thread's cache.
    // The rows are cleared even when the drawing fails.
    [[nodiscard]] bool ClearAndDraw(SphereCanvas& canvas, std::int32_t backgroundIndex);

    // The true-colour picture (24 bits per pixel, blue, green, red): Spheres() by the same rule,
    // sphere i in the colour rgb[i] (0xRRGGBB), each channel of intensity c at level l taking
    // levels[c * Levels + l]. Each band of rows is cleared just before it is drawn, to the depth
    // -32768 and the pixel background (blue, green, red; the row padding left as it is): where the
    // last frame here was of the same picture and background, only the columns the canvas's record
    // holds. False, nothing drawn, for a canvas that is not such a picture with a depth buffer of
    // its size; false also when the picture could not be drawn whole.
    struct TrueColours {
        const std::uint32_t* rgb = nullptr;
        const BYTE* levels = nullptr;
        BYTE background[3] = {};
    };
    [[nodiscard]] bool ClearAndDrawTrueColour(SphereCanvas& canvas, const TrueColours& colours);

    // job(chunk) for every chunk 0 .. chunks - 1, shared among the threads a frame of items spheres
    // is drawn on (the caller one of them); returns when all are done. For the caller's own
    // per-sphere work, such as projecting the spheres, on the same threads.
    void RunChunks(std::size_t items, std::size_t chunks, const std::function<void(std::size_t)>& job);

    // canvas.Clear(backgroundIndex), its rows shared among the threads a large frame is drawn on.
    void Clear(SphereCanvas& canvas, std::int32_t backgroundIndex);

    // ---- Internals of a frame, named here for the band drawer ----
    struct Frame;
    struct Worker;
    struct BandJob;
    // A sphere that reaches the picture, as a band draws it.
    struct Placed {
        std::int16_t cx, cy, cz, r;
        std::int16_t nearest; // the greatest depth of any of its pixels
        std::int16_t colour;
        std::int32_t rank; // position in the list: the lower wins equal depths
    };

private:
    bool DrawFrame(SphereCanvas& canvas, bool cleared);
    // Rows first .. end - 1 of a true-colour canvas to the background, shared among the threads.
    void ClearTrueColourRows(const Frame& frame, const BYTE* backgroundRow, int first, int end, int threads);
    // ClearPlanned for the rows first .. end - 1 of canvas, shared among the threads.
    void ClearPlannedRows(SphereCanvas& canvas, int first, int end, int threads);
    void Prepare(SphereCanvas& canvas, Frame& frame);
    void BuildValueTables(SphereCanvas& canvas, bool dither);
    // Each fixed chunk of Spheres() into its ChunkList, the chunks shared among the threads;
    // returns how many spheres reach the picture.
    std::size_t PlaceInChunks(const Frame& frame, int threads);
    // The spheres of a band in drawing order, gathered from the chunks into worker.sorted.
    std::size_t SortBand(int band, Worker& worker) const;
    // The frame's bands drawn with job on `threads` threads, taken in order, each sorted on the
    // thread that takes it; returns how many were taken, and in drawn how many were drawn.
    int DrawBands(const BandJob& job, const Frame& frame, int threads, int& drawn);
    // job(chunk) for chunks 0 .. chunks - 1 on at most threads threads.
    void ForChunks(std::size_t chunks, int threads, const std::function<void(std::size_t)>& job);
    int ThreadsFor(long long pixels, std::size_t spheres) const;
    void EnsurePool(int threads);

    std::vector<SceneSphere> spheres;
    int threadCount = 0;
    LaneSet widestLanes = LaneSet::Avx512;
    std::unique_ptr<ThreadPool> pool;
    std::vector<std::unique_ptr<Worker>> workers;

    // Per fixed chunk of Spheres(), those of its spheres that reach the picture, in list order:
    // band by band (band b's are spheres[bandStarts[b] .. bandStarts[b + 1])), or, where binning
    // would copy them too often, once for every band (everyBand). How many they are, and the
    // nearest and farthest nearest depth of them.
    struct ChunkList {
        std::vector<Placed> spheres;
        std::vector<std::uint32_t> bandStarts;
        bool everyBand = false;
        std::size_t reaching = 0;
        int nearest = 0;
        int farthest = 0;
    };
    std::vector<ChunkList> chunkLists;
    std::vector<std::int32_t> bandOfRow; // the band of each row of the picture
    std::size_t chunksUsed = 0;
    // The nearest and farthest nearest depth of the frame's spheres.
    int nearestDepth = 0;
    int farthestDepth = 0;

    // Per tile: a depth no greater than any it holds, the greatest rank that wrote into it, and
    // the newest entry of its list of writers.
    std::vector<std::int16_t> tileDepth;
    std::vector<std::int32_t> tileRank;
    std::vector<std::int32_t> tileWriters;

    // Pixel values by colour and biased level sum (Palette256), and by colour, row position y & 7,
    // biased level sum and column position x & 7 (Dither), made from the shader's tables when
    // they change.
    unsigned tablesVersion = ~0u;
    bool tablesValid = false;
    std::vector<BYTE> indexByLevelSum;
    std::vector<BYTE> ditherByLevel;
    // By colour, row position y & 7, column position (x & 3) and level 0 .. Levels - 1 (Dither): the
    // value at x & 7 = c in the low nibble, at c + 4 in the high one.
    std::vector<BYTE> ditherByPhase;
    // One row of the true-colour background, copied into each row cleared.
    std::vector<BYTE> backgroundRow;
    // The true-colour picture the last frame cleared, and its background.
    struct TrueColourCleared {
        const SphereCanvas* canvas = nullptr;
        const BYTE* pixels = nullptr;
        const std::int16_t* depths = nullptr;
        int width = 0;
        int height = 0;
        std::size_t stride = 0;
        BYTE background[3] = {};
    } lastCleared;
};
