#include "imaging/SceneRasteriser.h"

#include "imaging/CircleHeights.h"
#include "imaging/SphereScratch.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int LevelBias = SphereShader::LevelBias;
constexpr int LevelSums = 2 * LevelBias + 1;
constexpr int Levels = SphereShader::Levels;
constexpr int TileWidth = SceneRasteriser::TileWidth;
constexpr int TileHeight = SceneRasteriser::TileHeight;
static_assert(TileWidth == 16, "a tile's row is one run of 16 depth lanes");

int ClampDepth(int depth) { return std::clamp(depth, -32767, 32767); }

} // namespace

// ---- The pool ----

class SceneRasteriser::Pool {
public:
    explicit Pool(int helpers)
    {
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back([this, i] { Serve(i + 1); });
    }
    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int Size() const { return static_cast<int>(threads.size()) + 1; }

    // job(worker) on workers 0 .. count - 1, the caller being worker 0; returns when all are done.
    void Run(int count, const std::function<void(int)>& job)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            current = &job;
            helpersWanted = count - 1;
            busy = count - 1;
            ++generation;
        }
        wake.notify_all();
        job(0);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [this] { return busy == 0; });
        current = nullptr;
    }

private:
    void Serve(int index)
    {
        unsigned seen = 0;
        for (;;) {
            const std::function<void(int)>* job = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return stop || generation != seen; });
                if (stop)
                    return;
                seen = generation;
                if (index > helpersWanted)
                    continue;
                job = current;
            }
            (*job)(index);
            const std::lock_guard<std::mutex> hold(lock);
            if (--busy == 0)
                done.notify_one();
        }
    }

    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int)>* current = nullptr;
    unsigned generation = 0;
    int helpersWanted = 0;
    int busy = 0;
    bool stop = false;
};

// ---- One frame ----

struct SceneRasteriser::Frame {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::size_t stride = 0;
    std::int16_t* depths = nullptr;
    BYTE* pixels = nullptr;
    bool dither = false;
    int lightX = 0;
    int lightY = 0;
    int lightZ = 0;
    int initialDepth = 0;
    int tilesX = 0;
    int tilesY = 0;
    int bandTileRows = 0;
    int bands = 0;
    SphereCanvas::DrawnRows drawn;
};

struct SceneRasteriser::Worker {
    struct Writer {
        std::int32_t sphere; // index in drawing order
        std::int32_t next; // the tile's previous writer, or -1
    };
    std::vector<Writer> writers;
    std::vector<std::int32_t> touched;
};

namespace {

// What a band needs, gathered so that the band can be compiled once for each instruction set.
struct BandJob {
    const SceneRasteriser::Frame* frame;
    const SceneRasteriser::Placed* placed;
    int count;
    std::int16_t* tileDepth;
    std::int32_t* tileRank;
    std::int32_t* tileWriters;
    std::int32_t* tileStamp;
    const BYTE* indexByLevelSum;
    const BYTE* ditherByLevel;
};

// Sixteen incoming depths z[i] + centreDepth against the held ones: the held ones become the
// nearer of the two, and the result has bits 2i and 2i + 1 set for each lane i that came nearer;
// *ties the same for the lanes of equal depth. No lane may leave the 16-bit range.
struct Sse2Lanes {
    static std::uint32_t Compare(
        const std::int16_t* z, int centreDepth, std::int16_t* held, std::uint32_t* ties)
    {
        const __m128i centre = _mm_set1_epi16(static_cast<short>(centreDepth));
        std::uint32_t nearer = 0;
        std::uint32_t equal = 0;
        for (int half = 0; half < 2; ++half) {
            const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + 8 * half));
            __m128i* at = reinterpret_cast<__m128i*>(held + 8 * half);
            const __m128i before = _mm_loadu_si128(at);
            const __m128i incoming = _mm_add_epi16(heights, centre);
            const __m128i greater = _mm_cmpgt_epi16(incoming, before);
            const __m128i same = _mm_cmpeq_epi16(incoming, before);
            _mm_storeu_si128(
                at, _mm_or_si128(_mm_and_si128(greater, incoming), _mm_andnot_si128(greater, before)));
            nearer |= static_cast<std::uint32_t>(_mm_movemask_epi8(greater)) << (16 * half);
            equal |= static_cast<std::uint32_t>(_mm_movemask_epi8(same)) << (16 * half);
        }
        *ties = equal;
        return nearer;
    }
};

// The attribute, not a pragma, so that clang (the fuzz build) compiles the AVX2 lanes too.
struct Avx2Lanes {
    __attribute__((target("avx2"))) static std::uint32_t Compare(
        const std::int16_t* z, int centreDepth, std::int16_t* held, std::uint32_t* ties)
    {
        const __m256i centre = _mm256_set1_epi16(static_cast<short>(centreDepth));
        const __m256i heights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z));
        __m256i* at = reinterpret_cast<__m256i*>(held);
        const __m256i before = _mm256_loadu_si256(at);
        const __m256i incoming = _mm256_add_epi16(heights, centre);
        const __m256i greater = _mm256_cmpgt_epi16(incoming, before);
        const __m256i same = _mm256_cmpeq_epi16(incoming, before);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(before, incoming, greater));
        *ties = static_cast<std::uint32_t>(_mm256_movemask_epi8(same));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(greater));
    }
};

using Placed = SceneRasteriser::Placed;

// The heights of the circle of radius b by column offset, for the columns xl .. xr of centre cx.
const std::int16_t* SliceHeights(int b, int cx, int xl, int xr, SphereScratch& scratch)
{
    if (b <= CachedRadius)
        return CircleHeights(b);
    std::int16_t* heights = scratch.sliceHeights + SphereScratch::MaxExtent;
    for (int x = xl; x <= xr; ++x)
        heights[x - cx] = static_cast<std::int16_t>(CircleHeight(b, std::abs(x - cx)));
    return heights;
}

// The depth sphere s gives pixel (x, y), or none (false) when the pixel lies outside its disc.
bool DepthAt(int cx, int cy, int cz, int r, int x, int y, int& depth)
{
    const int a = std::abs(y - cy);
    if (a > r)
        return false;
    const int b = r <= CachedRadius ? CircleHeights(r)[a] : CircleHeight(r, a);
    const int u = std::abs(x - cx);
    if (u > b)
        return false;
    const int z = b <= CachedRadius ? CircleHeights(b)[u] : CircleHeight(b, u);
    depth = ClampDepth(cz + z);
    return true;
}

} // namespace

namespace {

// Per sphere the level quotients by column and by height, exactly as DrawSphere forms them.
void FillQuotients(SphereScratch& scratch, int cx, int r, int x0, int x1, int lightX, int lightZ)
{
    for (int x = x0; x <= x1; ++x)
        scratch.columnQuotient[x] = static_cast<std::int8_t>(((x - cx) * lightX) / r);
    for (int z = 0; z <= r; ++z)
        scratch.heightQuotient[z] = static_cast<std::int8_t>((z * lightZ) / r);
}

template <class Lanes> struct Band {
    const BandJob& job;
    const SceneRasteriser::Frame& frame;
    const Placed* placed;
    SceneRasteriser::Worker& worker;
    SphereScratch& scratch;

    // Whether the sphere `rank` takes a pixel whose held depth equals its own: when the sphere
    // that holds it (the earliest in the list of those that wrote this depth there) comes later.
    bool TakesTie(int tile, int x, int y, int depth, int rank) const
    {
        if (depth == frame.initialDepth)
            return false; // still the depth from before the frame, which keeps every tie
        int holder = -1;
        for (int e = job.tileWriters[tile]; e >= 0; e = worker.writers[static_cast<std::size_t>(e)].next) {
            const Placed& w = placed[worker.writers[static_cast<std::size_t>(e)].sphere];
            int d = 0;
            if (DepthAt(w.cx, w.cy, w.cz, w.r, x, y, d) && d == depth && (holder < 0 || w.rank < holder))
                holder = w.rank;
        }
        return holder >= 0 && rank < holder;
    }

    template <int Bits, bool Dithered> void Store(BYTE* row, int x, int y, int level, int colour) const
    {
        int value;
        if constexpr (Dithered) {
            const int clamped = std::clamp(level, 0, Levels - 1);
            value = job.ditherByLevel[(colour * Levels + clamped) * 64 + (y & 7) * 8 + (x & 7)];
        } else {
            value = job.indexByLevelSum[colour * LevelSums + level + LevelBias];
        }
        if constexpr (Bits == 8) {
            row[x] = static_cast<BYTE>(value);
        } else {
            BYTE& pair = row[x >> 1];
            pair = static_cast<BYTE>((x & 1) ? (pair & 0xF0) | (value & 0x0F) : (pair & 0x0F) | (value << 4));
        }
    }

    // The columns sx0 .. sx1 of one tile on row y; true when a pixel was taken.
    template <int Bits, bool Dithered>
    bool Run(const Placed& s, int tile, bool tiesPossible, int y, int sx0, int sx1,
        const std::int16_t* heights, int rowQuotient, bool saturated) const
    {
        std::int16_t* depths
            = frame.depths + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        BYTE* row = frame.pixels + static_cast<std::size_t>(y) * frame.stride;
        const std::int8_t* columnQuotient = scratch.columnQuotient;
        const std::int8_t* heightQuotient = scratch.heightQuotient;
        bool took = false;
        if (!saturated && sx1 - sx0 + 1 == 16) {
            std::uint32_t ties = 0;
            std::uint32_t nearer = Lanes::Compare(heights + (sx0 - s.cx), s.cz, depths + sx0, &ties);
            if (tiesPossible) {
                for (std::uint32_t t = ties; t != 0; t &= t - 1, t &= t - 1) {
                    const int lane = __builtin_ctz(t) >> 1;
                    const int x = sx0 + lane;
                    if (TakesTie(tile, x, y, depths[x], s.rank))
                        nearer |= 3u << (2 * lane);
                }
            }
            for (std::uint32_t t = nearer; t != 0; t &= t - 1, t &= t - 1) {
                const int x = sx0 + (__builtin_ctz(t) >> 1);
                const int z = heights[x - s.cx];
                Store<Bits, Dithered>(
                    row, x, y, columnQuotient[x] + rowQuotient + heightQuotient[z], s.colour);
            }
            return nearer != 0;
        }
        for (int x = sx0; x <= sx1; ++x) {
            const int z = heights[x - s.cx];
            const int depth = ClampDepth(z + s.cz);
            const int held = depths[x];
            if (depth > held)
                depths[x] = static_cast<std::int16_t>(depth);
            else if (depth < held || !tiesPossible || !TakesTie(tile, x, y, held, s.rank))
                continue;
            Store<Bits, Dithered>(row, x, y, columnQuotient[x] + rowQuotient + heightQuotient[z], s.colour);
            took = true;
        }
        return took;
    }

    // The least depth of a tile, after a sphere wrote into it.
    void Retile(int tile) const
    {
        const int tx = tile % frame.tilesX;
        const int ty = tile / frame.tilesX;
        const int x0 = tx * TileWidth;
        const int x1 = std::min(frame.width, x0 + TileWidth);
        const int y0 = ty * TileHeight;
        const int y1 = std::min(frame.height, y0 + TileHeight);
        int least = 32767;
        for (int y = y0; y < y1; ++y) {
            const std::int16_t* depths
                = frame.depths + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
            std::int16_t rowLeast = 32767;
            for (int x = x0; x < x1; ++x)
                rowLeast = std::min(rowLeast, depths[x]);
            least = std::min<int>(least, rowLeast);
        }
        job.tileDepth[tile] = static_cast<std::int16_t>(least);
    }

    template <int Bits, bool Dithered> void Draw(int band) const
    {
        const int tileRowFrom = band * frame.bandTileRows;
        const int tileRowTo = std::min(frame.tilesY, tileRowFrom + frame.bandTileRows);
        const int rowFrom = tileRowFrom * TileHeight;
        const int rowTo = std::min(frame.height, tileRowTo * TileHeight);
        const auto firstTile = static_cast<std::size_t>(tileRowFrom) * static_cast<std::size_t>(frame.tilesX);
        const auto tiles
            = static_cast<std::size_t>(tileRowTo - tileRowFrom) * static_cast<std::size_t>(frame.tilesX);
        std::fill_n(job.tileDepth + firstTile, tiles, static_cast<std::int16_t>(frame.initialDepth));
        std::fill_n(job.tileRank + firstTile, tiles, -1);
        std::fill_n(job.tileWriters + firstTile, tiles, -1);
        std::fill_n(job.tileStamp + firstTile, tiles, -1);
        worker.writers.clear();

        for (int k = 0; k < job.count; ++k) {
            const Placed& s = placed[k];
            const int y0 = std::max(rowFrom, s.cy - s.r);
            const int y1 = std::min(rowTo - 1, s.cy + s.r);
            if (y0 > y1)
                continue;
            const int x0 = std::max(0, s.cx - s.r);
            const int x1 = std::min(frame.width - 1, s.cx + s.r);
            if (!Reaches(s, x0, x1, y0, y1))
                continue;
            FillQuotients(scratch, s.cx, s.r, x0, x1, frame.lightX, frame.lightZ);
            const std::int16_t* outer = s.r <= CachedRadius ? CircleHeights(s.r) : nullptr;
            const bool saturated = s.cz + s.r > 32767 || s.cz < -32767;
            worker.touched.clear();
            for (int y = y0; y <= y1; ++y) {
                const int dy = y - s.cy;
                const int a = std::abs(dy);
                const int b = outer ? outer[a] : CircleHeight(s.r, a);
                const int xl = std::max(x0, s.cx - b);
                const int xr = std::min(x1, s.cx + b);
                if (xl > xr)
                    continue;
                const int rowQuotient = (dy * frame.lightY) / s.r;
                const std::int16_t* heights = SliceHeights(b, s.cx, xl, xr, scratch);
                const int tileRow = (y / TileHeight) * frame.tilesX;
                bool tookRow = false;
                for (int tx = xl / TileWidth; tx <= xr / TileWidth; ++tx) {
                    const int sx0 = std::max(xl, tx * TileWidth);
                    const int sx1 = std::min(xr, tx * TileWidth + TileWidth - 1);
                    const int nearestColumn = std::clamp(s.cx, sx0, sx1);
                    const int nearest = ClampDepth(s.cz + heights[nearestColumn - s.cx]);
                    const int tile = tileRow + tx;
                    const int behind = job.tileDepth[tile];
                    if (nearest < behind || (nearest == behind && s.rank > job.tileRank[tile]))
                        continue;
                    const bool tiesPossible = s.rank < job.tileRank[tile];
                    if (!Run<Bits, Dithered>(
                            s, tile, tiesPossible, y, sx0, sx1, heights, rowQuotient, saturated))
                        continue;
                    tookRow = true;
                    if (job.tileStamp[tile] != k) {
                        job.tileStamp[tile] = k;
                        worker.touched.push_back(tile);
                    }
                }
                if (tookRow)
                    frame.drawn.Mark(y, xl, xr);
            }
            for (const int tile : worker.touched) {
                Retile(tile);
                job.tileRank[tile] = std::max(job.tileRank[tile], s.rank);
                worker.writers.push_back({ k, job.tileWriters[tile] });
                job.tileWriters[tile] = static_cast<std::int32_t>(worker.writers.size() - 1);
            }
        }
    }

    // The bounding test: whether the sphere's nearest depth passes any tile of its square.
    bool Reaches(const Placed& s, int x0, int x1, int y0, int y1) const
    {
        for (int ty = y0 / TileHeight; ty <= y1 / TileHeight; ++ty) {
            const int tileRow = ty * frame.tilesX;
            for (int tx = x0 / TileWidth; tx <= x1 / TileWidth; ++tx) {
                const int tile = tileRow + tx;
                const int behind = job.tileDepth[tile];
                if (s.nearest > behind || (s.nearest == behind && s.rank < job.tileRank[tile]))
                    return true;
            }
        }
        return false;
    }
};

template <class Lanes>
inline __attribute__((always_inline)) void DrawBandWith(
    const BandJob& job, SceneRasteriser::Worker& worker, SphereScratch& scratch, int band)
{
    const Band<Lanes> drawer { job, *job.frame, job.placed, worker, scratch };
    const SceneRasteriser::Frame& frame = *job.frame;
    if (frame.bits == 8)
        frame.dither ? drawer.template Draw<8, true>(band) : drawer.template Draw<8, false>(band);
    else
        frame.dither ? drawer.template Draw<4, true>(band) : drawer.template Draw<4, false>(band);
}

void DrawBandSse2(const BandJob& job, SceneRasteriser::Worker& worker, SphereScratch& scratch, int band)
{
    DrawBandWith<Sse2Lanes>(job, worker, scratch, band);
}

__attribute__((target("avx2"))) void DrawBandAvx2(
    const BandJob& job, SceneRasteriser::Worker& worker, SphereScratch& scratch, int band)
{
    DrawBandWith<Avx2Lanes>(job, worker, scratch, band);
}

} // namespace

SceneRasteriser::SceneRasteriser() = default;

SceneRasteriser::~SceneRasteriser() = default;

int SceneRasteriser::ThreadsFor(const Frame& frame) const
{
    if (threadCount > 0)
        return threadCount;
    const long long pixels = static_cast<long long>(frame.width) * frame.height;
    if (pixels < ThreadedPixels && placed.size() <= ThreadedSpheres)
        return 1;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void SceneRasteriser::BuildValueTables(SphereCanvas& canvas)
{
    if (tablesValid && tablesVersion == canvas.TablesVersion())
        return;
    indexByLevelSum.resize(static_cast<std::size_t>(SphereShader::Colours) * LevelSums);
    ditherByLevel.resize(static_cast<std::size_t>(SphereShader::Colours) * Levels * 64);
    for (int colour = 0; colour < SphereShader::Colours; ++colour) {
        for (int sum = -LevelBias; sum <= LevelBias; ++sum)
            indexByLevelSum[static_cast<std::size_t>(colour * LevelSums + sum + LevelBias)]
                = static_cast<BYTE>(canvas.ShadeIndex(colour, std::clamp(sum, 0, Levels - 1)));
        for (int level = 0; level < Levels; ++level)
            std::memcpy(&ditherByLevel[static_cast<std::size_t>((colour * Levels + level) * 64)],
                canvas.DitherPattern(canvas.ShadeIndex(colour, level)), 64);
    }
    tablesVersion = canvas.TablesVersion();
    tablesValid = true;
}

void SceneRasteriser::Prepare(SphereCanvas& canvas, Frame& frame)
{
    placed.clear();
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const SceneSphere& s = spheres[i];
        const int r = s.radius;
        if (r <= 0 || s.x + r < 0 || s.x - r > frame.width - 1 || s.y + r < 0 || s.y - r > frame.height - 1)
            continue;
        placed.push_back(
            { s.x, s.y, s.depth, r, ClampDepth(s.depth + r), static_cast<int>(i), s.colour & 7 });
    }
    // Front to back by the nearest depth, equal ones in list order: a counting sort, stable.
    counts.assign(65536, 0);
    for (const Placed& p : placed)
        ++counts[static_cast<std::size_t>(32767 - p.nearest)];
    std::uint32_t start = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = start;
        start += n;
    }
    sorted.resize(placed.size());
    for (const Placed& p : placed)
        sorted[counts[static_cast<std::size_t>(32767 - p.nearest)]++] = p;
    placed.swap(sorted);

    frame.tilesX = (frame.width + TileWidth - 1) / TileWidth;
    frame.tilesY = (frame.height + TileHeight - 1) / TileHeight;
    const auto tiles = static_cast<std::size_t>(frame.tilesX) * static_cast<std::size_t>(frame.tilesY);
    tileDepth.resize(tiles);
    tileRank.resize(tiles);
    tileWriters.resize(tiles);
    tileStamp.resize(tiles);
    BuildValueTables(canvas);
}

void SceneRasteriser::Draw(SphereCanvas& canvas)
{
    std::int16_t initialDepth = 0;
    std::int16_t* depths = nullptr;
    BYTE* block = nullptr;
    if (canvas.StoreMode() == SphereShader::PixelStore::DirectDepthTested
        && canvas.DepthUniform(initialDepth)) {
        depths = canvas.DepthBits();
        block = canvas.PixelBits();
    }
    if (depths == nullptr || block == nullptr) {
        for (const SceneSphere& s : spheres)
            canvas.DrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
        return;
    }
    Frame frame;
    frame.width = canvas.DibBitmap::Width();
    frame.height = canvas.DibBitmap::Height();
    frame.bits = canvas.BitsPerPixel();
    frame.stride = canvas.Stride();
    frame.depths = depths;
    frame.pixels = canvas.Bits();
    frame.dither = canvas.Dither() != 0;
    frame.lightX = canvas.LightX();
    frame.lightY = canvas.LightY();
    frame.lightZ = canvas.LightZ();
    frame.initialDepth = initialDepth;
    Prepare(canvas, frame);
    if (placed.empty())
        return;
    frame.drawn = canvas.BeginDrawing();

    const int threads = std::min(ThreadsFor(frame), frame.tilesY);
    frame.bands = threads == 1 ? 1 : std::min(frame.tilesY, 4 * threads);
    frame.bandTileRows = (frame.tilesY + frame.bands - 1) / frame.bands;
    frame.bands = (frame.tilesY + frame.bandTileRows - 1) / frame.bandTileRows;
    while (static_cast<int>(workers.size()) < threads)
        workers.push_back(std::make_unique<Worker>());

    const BandJob job { &frame, placed.data(), static_cast<int>(placed.size()), tileDepth.data(),
        tileRank.data(), tileWriters.data(), tileStamp.data(), indexByLevelSum.data(), ditherByLevel.data() };
    static const bool avx2 = __builtin_cpu_supports("avx2");
    std::atomic<int> nextBand { 0 };
    const std::function<void(int)> drawBands = [&](int index) {
        SphereScratch* scratch = SphereScratch::ForThisThread();
        if (scratch == nullptr)
            return;
        Worker& worker = *workers[static_cast<std::size_t>(index)];
        for (int band = nextBand++; band < frame.bands; band = nextBand++)
            avx2 ? DrawBandAvx2(job, worker, *scratch, band) : DrawBandSse2(job, worker, *scratch, band);
    };
    if (threads == 1) {
        drawBands(0);
        return;
    }
    if (!pool || pool->Size() < threads)
        pool = std::make_unique<Pool>(threads - 1);
    pool->Run(threads, drawBands);
}
