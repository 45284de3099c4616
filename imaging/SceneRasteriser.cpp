#include "imaging/SceneRasteriser.h"

#include "imaging/CircleHeights.h"
#include "imaging/QuotientRun.h"
#include "imaging/SphereScratch.h"
#include "imaging/ThreadPool.h"

#if defined(__x86_64__) || defined(__i386__)
#    define ORBITRAX_X86_LANES 1
#    include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int LevelBias = SphereShader::LevelBias;
constexpr int LevelSums = 2 * LevelBias + 1;
constexpr int Levels = SphereShader::Levels;
constexpr int TileWidth = SceneRasteriser::TileWidth;
constexpr int TileHeight = SceneRasteriser::TileHeight;
static_assert(TileWidth == 16, "a tile's row is one run of 16 depth lanes");

int ClampDepth(int depth) { return std::clamp(depth, -32767, 32767); }

} // namespace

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
    // True colour: outside the columns drawn (drawn) every pixel already holds the background and
    // every depth -32768, so a row is cleared where it was drawn only.
    bool clearDrawnOnly = false;
};

struct SceneRasteriser::Worker {
    struct Writer {
        std::int32_t sphere; // index in drawing order
        std::int32_t next; // the tile's previous writer, or -1
    };
    std::vector<Writer> writers;
    std::vector<std::int32_t> touched;
    std::vector<int> live; // tile columns of the tile row being drawn
    // A list in drawing order, and the counts by depth that sorted it.
    std::vector<Placed> sorted;
    std::vector<std::uint32_t> depthCounts;
    // The sphere being drawn, for shading in lanes: its radius and its reciprocal, the light's |z|
    // and whether z is negative.
    struct Terms {
        float radius = 1;
        float inverseRadius = 1;
        float light = 0;
        bool negative = false;
    } terms;
    // True colour: each sphere's pixel (blue, green, red, and a byte to spare) by level, made when
    // a sphere of its colour is first drawn in a band; a few colours kept, by a hash of the colour.
    static constexpr int ColourSlots = 32;
    // Per slot: the pixels by level, then the same levels' channels as the wider lanes look them up.
    static constexpr int SlotWords = SphereShader::Levels + 96;
    std::vector<std::uint32_t> colourPixels;
    std::uint32_t colourKeys[ColourSlots] = {};
    const std::uint32_t* pixelByLevel = nullptr; // the sphere being drawn
};

// What a band needs, gathered so that the band can be compiled once for each instruction set.
struct SceneRasteriser::BandJob {
    const SceneRasteriser::Frame* frame;
    std::int16_t* tileDepth;
    std::int32_t* tileRank;
    std::int32_t* tileWriters;
    const BYTE* indexByLevelSum;
    const BYTE* ditherByLevel;
    const BYTE* ditherByPhase;
    SphereCanvas* clearing; // the canvas whose planned clear each band does first, or null
    // True colour: the colours, and the background row each band's rows are cleared to.
    const SceneRasteriser::TrueColours* colours = nullptr;
    const BYTE* backgroundRow = nullptr;
};

namespace {

using BandJob = SceneRasteriser::BandJob;

// The spheres a band walks, in drawing order.
struct BandList {
    const SceneRasteriser::Placed* spheres;
    int count;
};

// Sixteen pixels to shade, from a column that is a multiple of 16: their heights z, their column
// quotients, the sphere's quotients by height, the values by level sum with the row's quotient
// applied (Step 1) or by level sum and column phase (Step 8), the same values by level 0 ..
// Levels - 1 (after each column phase for Step 8) and the row's quotient. Lanes outside the sphere
// are shaded from whatever the tables hold there, and not stored.
struct ShadeRun {
    const std::int16_t* z;
    const std::int8_t* columns;
    const std::int8_t* heightQuotient;
    const BYTE* table;
    const BYTE* levels;
    int rowQuotient;
};

// Bit i set where bits 2i and 2i + 1 are: a lane mask from the pairs of bits a byte compare gives.
constexpr std::uint32_t LaneBits(std::uint32_t pairs)
{
    std::uint32_t bits = pairs & 0x55555555u;
    bits = (bits | (bits >> 1)) & 0x33333333u;
    bits = (bits | (bits >> 2)) & 0x0F0F0F0Fu;
    bits = (bits | (bits >> 4)) & 0x00FF00FFu;
    return (bits | (bits >> 8)) & 0x0000FFFFu;
}
static_assert(LaneBits(0xC0000003u) == 0x8001u);

// What every set of lanes may share: the stores and the shading of single lanes.
struct ScalarLanes {
    // Shading is worth doing in lanes for part of a run only where the lanes shade (AVX2, AVX-512).
    template <bool Dithered> static constexpr bool ShadesSomeLanes = false;
    // values[i] into the pixels from column x (a multiple of 16) where lane i came nearer (bits
    // 2i and 2i + 1 of nearer).
    template <int Bits> static void StoreSome(BYTE* row, int x, const BYTE* values, std::uint32_t nearer)
    {
        for (std::uint32_t t = nearer; t != 0; t &= t - 1, t &= t - 1) {
            const int lane = __builtin_ctz(t) >> 1;
            const int at = x + lane;
            if constexpr (Bits == 8) {
                row[at] = values[lane];
            } else {
                BYTE& pair = row[at >> 1];
                pair = static_cast<BYTE>(
                    (at & 1) ? (pair & 0xF0) | (values[lane] & 0x0F) : (pair & 0x0F) | (values[lane] << 4));
            }
        }
    }
    // True colour: the pixels from column x (a multiple of 16) of the lanes set in taken (bit i:
    // lane i), each pixelByLevel[its level] (blue, green, red, a spare byte) in three bytes. A lane
    // whose next one is stored too stores four bytes at once, the fourth put right by the next.
    static void StorePixels(BYTE* row, int x, const ShadeRun& run, const SceneRasteriser::Worker::Terms&,
        const std::uint32_t* pixelByLevel, std::uint32_t taken)
    {
        BYTE* at = row + static_cast<std::ptrdiff_t>(3 * x);
        const std::uint32_t wide = taken & (taken >> 1);
        for (std::uint32_t t = taken; t != 0; t &= t - 1) {
            const int lane = __builtin_ctz(t);
            const int level = std::clamp(
                run.columns[lane] + run.rowQuotient + run.heightQuotient[run.z[lane]], 0, Levels - 1);
            const std::uint32_t value = pixelByLevel[level];
            BYTE* pixel = at + static_cast<std::ptrdiff_t>(3 * lane);
            if ((wide >> lane) & 1u) {
                std::memcpy(pixel, &value, 4);
            } else {
                pixel[0] = static_cast<BYTE>(value);
                pixel[1] = static_cast<BYTE>(value >> 8);
                pixel[2] = static_cast<BYTE>(value >> 16);
            }
        }
    }
    // The values of the sixteen pixels of a whole run: lane i takes table[(columns[i] +
    // heightQuotient[z[i]]) * Step + (i & 7) * (Step / 8)].
    template <int Step>
    static void Shade(const ShadeRun& run, const SceneRasteriser::Worker::Terms&, BYTE* values)
    {
        for (int lane = 0; lane < 16; ++lane) {
            const int sum = run.columns[lane] + run.heightQuotient[run.z[lane]];
            if constexpr (Step == 1)
                values[lane] = run.table[sum];
            else
                values[lane] = run.table[sum * 8 + (lane & 7)];
        }
    }
};

// The lanes written once with the compiler's own vectors, for any processor: the only set on
// those that are not x86 (NEON on arm64), and one more to test and to measure on x86.
struct PortableLanes : ScalarLanes {
    // Eight lanes, the width of SSE2's and NEON's registers; sixteen are two of them.
    using Depths = std::int16_t __attribute__((vector_size(16)));

    static Depths Load(const std::int16_t* at)
    {
        Depths lanes;
        std::memcpy(&lanes, at, sizeof lanes);
        return lanes;
    }
    static void Store(std::int16_t* at, Depths lanes) { std::memcpy(at, &lanes, sizeof lanes); }
    // Bits 2i and 2i + 1 set where lane i of a comparison's result is set, as the x86 byte masks
    // give them.
    static std::uint32_t PairBits(Depths set)
    {
        std::uint32_t bits = 0;
        for (int lane = 0; lane < 8; ++lane)
            bits |= (static_cast<std::uint32_t>(set[lane]) & 3u) << (2 * lane);
        return bits;
    }
    // Compare for the lanes whose mask in inside is set (half 0: lanes 0 .. 7, 1: 8 .. 15).
    static std::uint32_t CompareIn(
        const std::int16_t* z, int centreDepth, std::int16_t* held, const Depths* inside, std::uint32_t* ties)
    {
        std::uint32_t nearer = 0;
        std::uint32_t equal = 0;
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const Depths incoming = Load(z + 8 * half) + static_cast<std::int16_t>(centreDepth);
            const Depths before = Load(held + 8 * half);
            const Depths greater = (incoming > before) & inside[half];
            Store(held + 8 * half, (greater & incoming) | (~greater & before));
            nearer |= PairBits(greater) << (16 * half);
            equal |= PairBits((incoming == before) & inside[half]) << (16 * half);
        }
        *ties = equal;
        return nearer;
    }

    static std::uint32_t Compare(
        const std::int16_t* z, int centreDepth, std::int16_t* held, std::uint32_t* ties)
    {
        const Depths all[2] = { Depths {} - 1, Depths {} - 1 };
        return CompareIn(z, centreDepth, held, all, ties);
    }
    static void Put(const std::int16_t* z, int centreDepth, std::int16_t* held)
    {
        for (std::ptrdiff_t half = 0; half < 2; ++half)
            Store(held + 8 * half, Load(z + 8 * half) + static_cast<std::int16_t>(centreDepth));
    }
    static std::uint32_t CompareSome(
        const std::int16_t* z, int centreDepth, std::int16_t* held, int first, int last, std::uint32_t* ties)
    {
        Depths inside[2];
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const Depths lane = Depths { 0, 1, 2, 3, 4, 5, 6, 7 } + static_cast<std::int16_t>(8 * half);
            inside[half]
                = (lane >= static_cast<std::int16_t>(first)) & (lane <= static_cast<std::int16_t>(last));
        }
        return CompareIn(z, centreDepth, held, inside, ties);
    }
    template <int Bits> static void StoreWhole(BYTE* row, int x, const BYTE* values)
    {
        if constexpr (Bits == 8) {
            std::memcpy(row + x, values, 16);
        } else {
            BYTE* pairs = row + (x >> 1);
            for (std::ptrdiff_t i = 0; i < 8; ++i)
                pairs[i] = static_cast<BYTE>(((values[2 * i] & 0x0F) << 4) | (values[2 * i + 1] & 0x0F));
        }
    }
    static std::int16_t Least(const std::int16_t* depths)
    {
        std::int16_t least = depths[0];
        for (int i = 1; i < 16; ++i)
            least = std::min(least, depths[i]);
        return least;
    }
};

#ifdef ORBITRAX_X86_LANES
// Sixteen incoming depths z[i] + centreDepth against the held ones: the held ones become the
// nearer of the two, and the result has bits 2i and 2i + 1 set for each lane i that came nearer;
// *ties the same for the lanes of equal depth. No lane may leave the 16-bit range.
struct Sse2Lanes : ScalarLanes {
    static std::uint32_t Compare(
        const std::int16_t* z, int centreDepth, std::int16_t* held, std::uint32_t* ties)
    {
        const __m128i centre = _mm_set1_epi16(static_cast<short>(centreDepth));
        std::uint32_t nearer = 0;
        std::uint32_t equal = 0;
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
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
    // Sixteen depths z[i] + centreDepth stored without a test, where every one is known to be
    // nearer than the depth held.
    static void Put(const std::int16_t* z, int centreDepth, std::int16_t* held)
    {
        const __m128i centre = _mm_set1_epi16(static_cast<short>(centreDepth));
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + 8 * half));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(held + 8 * half), _mm_add_epi16(heights, centre));
        }
    }
    // Compare for the lanes first .. last only; the others keep their held depths and set no bits.
    static std::uint32_t CompareSome(
        const std::int16_t* z, int centreDepth, std::int16_t* held, int first, int last, std::uint32_t* ties)
    {
        const __m128i centre = _mm_set1_epi16(static_cast<short>(centreDepth));
        const __m128i below = _mm_set1_epi16(static_cast<short>(first - 1));
        const __m128i above = _mm_set1_epi16(static_cast<short>(last + 1));
        std::uint32_t nearer = 0;
        std::uint32_t equal = 0;
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const __m128i lane = _mm_add_epi16(
                _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<short>(8 * half)));
            const __m128i inside = _mm_and_si128(_mm_cmpgt_epi16(lane, below), _mm_cmplt_epi16(lane, above));
            const __m128i heights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + 8 * half));
            __m128i* at = reinterpret_cast<__m128i*>(held + 8 * half);
            const __m128i before = _mm_loadu_si128(at);
            const __m128i incoming = _mm_add_epi16(heights, centre);
            const __m128i greater = _mm_and_si128(inside, _mm_cmpgt_epi16(incoming, before));
            const __m128i same = _mm_and_si128(inside, _mm_cmpeq_epi16(incoming, before));
            _mm_storeu_si128(
                at, _mm_or_si128(_mm_and_si128(greater, incoming), _mm_andnot_si128(greater, before)));
            nearer |= static_cast<std::uint32_t>(_mm_movemask_epi8(greater)) << (16 * half);
            equal |= static_cast<std::uint32_t>(_mm_movemask_epi8(same)) << (16 * half);
        }
        *ties = equal;
        return nearer;
    }
    // Sixteen 4-bit values as eight bytes, the even lane in the high nibble.
    static __m128i Pairs(__m128i values)
    {
        const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x0F)), 4);
        const __m128i low = _mm_and_si128(_mm_srli_epi16(values, 8), _mm_set1_epi16(0x0F));
        return _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
    }
    // values[0 .. 15] into the sixteen pixels from column x (a multiple of 16).
    template <int Bits> static void StoreWhole(BYTE* row, int x, const BYTE* values)
    {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
        if constexpr (Bits == 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), value);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + (x >> 1)), Pairs(value));
    }
    // The least of sixteen depths.
    static std::int16_t Least(const std::int16_t* depths)
    {
        __m128i m = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depths)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + 8)));
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0x4E));
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0xB1));
        m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
        return static_cast<std::int16_t>(_mm_cvtsi128_si32(m));
    }
};

// The attribute, not a pragma, so that clang (the fuzz build) compiles the AVX2 lanes too.
struct Avx2Lanes : Sse2Lanes {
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
    __attribute__((target("avx2"))) static void Put(
        const std::int16_t* z, int centreDepth, std::int16_t* held)
    {
        const __m256i heights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(held),
            _mm256_add_epi16(heights, _mm256_set1_epi16(static_cast<short>(centreDepth))));
    }
    __attribute__((target("avx2"))) static std::uint32_t CompareSome(
        const std::int16_t* z, int centreDepth, std::int16_t* held, int first, int last, std::uint32_t* ties)
    {
        const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m256i inside
            = _mm256_and_si256(_mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<short>(first - 1))),
                _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(last + 1)), lane));
        const __m256i centre = _mm256_set1_epi16(static_cast<short>(centreDepth));
        const __m256i heights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z));
        __m256i* at = reinterpret_cast<__m256i*>(held);
        const __m256i before = _mm256_loadu_si256(at);
        const __m256i incoming = _mm256_add_epi16(heights, centre);
        const __m256i greater = _mm256_and_si256(inside, _mm256_cmpgt_epi16(incoming, before));
        const __m256i same = _mm256_and_si256(inside, _mm256_cmpeq_epi16(incoming, before));
        _mm256_storeu_si256(at, _mm256_blendv_epi8(before, incoming, greater));
        *ties = static_cast<std::uint32_t>(_mm256_movemask_epi8(same));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(greater));
    }
    // Palette256: shading in lanes too, part runs included, the values looked up in the colour's
    // levels sixteen at a time. Dither: as SSE2 does, which the benchmark finds faster than levels
    // found in lanes and looked up one by one.
    template <bool Dithered> static constexpr bool ShadesSomeLanes = !Dithered;

    // floor(z |light| / radius) of eight heights, exactly (see Avx512Lanes::HeightQuotients).
    __attribute__((target("avx2"))) static __m256i HeightQuotients(
        __m128i z, const SceneRasteriser::Worker::Terms& terms)
    {
        const __m256 product
            = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(z)), _mm256_set1_ps(terms.light));
        const __m256i guess
            = _mm256_cvttps_epi32(_mm256_mul_ps(product, _mm256_set1_ps(terms.inverseRadius)));
        const __m256 next = _mm256_mul_ps(
            _mm256_add_ps(_mm256_cvtepi32_ps(guess), _mm256_set1_ps(1.0f)), _mm256_set1_ps(terms.radius));
        // All ones (minus one) where the guess fell one short.
        const __m256i quotient
            = _mm256_sub_epi32(guess, _mm256_castps_si256(_mm256_cmp_ps(next, product, _CMP_LE_OQ)));
        return terms.negative ? _mm256_sub_epi32(_mm256_setzero_si256(), quotient) : quotient;
    }

    // The levels 0 .. Levels - 1 of the sixteen lanes, as bytes.
    __attribute__((target("avx2"))) static __m128i LanesLevels(
        const ShadeRun& run, const SceneRasteriser::Worker::Terms& terms)
    {
        __m128i level[2];
        for (std::ptrdiff_t half = 0; half < 2; ++half) {
            const __m256i quotients
                = HeightQuotients(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.z + 8 * half)), terms);
            const __m128i heights
                = _mm_packs_epi32(_mm256_castsi256_si128(quotients), _mm256_extracti128_si256(quotients, 1));
            const __m128i columns = _mm_cvtepi8_epi16(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run.columns + 8 * half)));
            const __m128i sum = _mm_add_epi16(
                _mm_add_epi16(heights, columns), _mm_set1_epi16(static_cast<short>(run.rowQuotient)));
            level[half] = _mm_min_epi16(
                _mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(SphereShader::Levels - 1));
        }
        return _mm_packus_epi16(level[0], level[1]);
    }

    // True colour, as ScalarLanes::StorePixels: the levels found in lanes, the channels looked up
    // by shuffles in the colour's levels by sixteen (after its pixels by level: blue in the low and
    // green in the high half of levels 16k .. 16k + 15, k = 0 .. 7, then red of levels 0 .. 127),
    // each sixteen's values blended over the lanes at or above them. All eight every time: the
    // benchmark finds that faster than picking the two a run's levels mostly lie in.
    __attribute__((target("avx2"))) static void StorePixels(BYTE* row, int x, const ShadeRun& run,
        const SceneRasteriser::Worker::Terms& terms, const std::uint32_t* pixelByLevel, std::uint32_t taken)
    {
        const __m128i level = LanesLevels(run, terms);
        const __m256i levels = _mm256_broadcastsi128_si256(level);
        const auto* blueGreenAt = reinterpret_cast<const __m256i*>(pixelByLevel + Levels);
        const auto* redAt = reinterpret_cast<const __m128i*>(pixelByLevel + Levels + 64);
        __m256i blueGreen = _mm256_shuffle_epi8(_mm256_loadu_si256(blueGreenAt), levels);
        __m128i red = _mm_shuffle_epi8(_mm_loadu_si128(redAt), level);
        for (std::ptrdiff_t chunk = 1; chunk < 8; ++chunk) {
            const __m256i upper
                = _mm256_cmpgt_epi8(levels, _mm256_set1_epi8(static_cast<char>(16 * chunk - 1)));
            blueGreen = _mm256_blendv_epi8(
                blueGreen, _mm256_shuffle_epi8(_mm256_loadu_si256(blueGreenAt + chunk), levels), upper);
            red = _mm_blendv_epi8(
                red, _mm_shuffle_epi8(_mm_loadu_si128(redAt + chunk), level), _mm256_castsi256_si128(upper));
        }
        const __m128i blue = _mm256_castsi256_si128(blueGreen);
        const __m128i green = _mm256_extracti128_si256(blueGreen, 1);
        // The 48 bytes blue, green, red of lane 0, then of lane 1, ...: the lanes each byte takes
        // from blue, green and red (-1: none).
        const __m128i out[3] = {
            _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(blue,
                                 _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5)),
                    _mm_shuffle_epi8(
                        green, _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1))),
                _mm_shuffle_epi8(
                    red, _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1))),
            _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(blue,
                                 _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1)),
                    _mm_shuffle_epi8(
                        green, _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10))),
                _mm_shuffle_epi8(
                    red, _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1))),
            _mm_or_si128(
                _mm_or_si128(
                    _mm_shuffle_epi8(
                        blue, _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1)),
                    _mm_shuffle_epi8(green,
                        _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1))),
                _mm_shuffle_epi8(
                    red, _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15))),
        };
        StoreTaken(reinterpret_cast<__m128i*>(row + static_cast<std::ptrdiff_t>(3 * x)), out, taken);
    }

    // The 48 bytes of sixteen pixels, those of the lanes set in taken (bit i: lane i).
    __attribute__((target("avx2"))) static void StoreTaken(
        __m128i* at, const __m128i* out, std::uint32_t taken)
    {
        if (taken == 0xFFFFu) {
            for (std::ptrdiff_t i = 0; i < 3; ++i)
                _mm_storeu_si128(at + i, out[i]);
            return;
        }
        // The taken lanes as bytes, then as the bytes of their pixels.
        const __m128i bit = _mm_setr_epi8(
            1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 1, 2, 4, 8, 16, 32, 64, static_cast<char>(128));
        const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(taken)),
            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
        const __m128i lanes = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
        const __m128i byLane[3] = {
            _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
            _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
            _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15),
        };
        for (std::ptrdiff_t i = 0; i < 3; ++i)
            _mm_storeu_si128(
                at + i, _mm_blendv_epi8(_mm_loadu_si128(at + i), out[i], _mm_shuffle_epi8(lanes, byLane[i])));
    }

    template <int Step>
    __attribute__((target("avx2"))) static void Shade(
        const ShadeRun& run, const SceneRasteriser::Worker::Terms& terms, BYTE* values)
    {
        if constexpr (Step == 1) {
            const __m128i level = LanesLevels(run, terms);
            // Sixteen entries at a time: a level of entries 16k .. 16k + 15 becomes 0 .. 15 after
            // the exclusive or, 0x70 .. 0x7F after the add, and any other at least 0x80, which
            // the shuffle turns into zero.
            __m128i value = _mm_setzero_si128();
            for (std::ptrdiff_t k = 0; k < SphereShader::Levels / 16; ++k) {
                const __m128i entries
                    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.levels + 16 * k));
                const __m128i at = _mm_adds_epu8(
                    _mm_xor_si128(level, _mm_set1_epi8(static_cast<char>(16 * k))), _mm_set1_epi8(0x70));
                value = _mm_or_si128(value, _mm_shuffle_epi8(entries, at));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(values), value);
        } else {
            Sse2Lanes::Shade<8>(run, terms, values);
        }
    }

    // values[i] into the pixels from column x (a multiple of 16) where lane i came nearer (bits 2i
    // and 2i + 1 of nearer).
    template <int Bits>
    __attribute__((target("avx2"))) static void StoreSome(
        BYTE* row, int x, const BYTE* values, std::uint32_t nearer)
    {
        const auto taken = static_cast<int>(LaneBits(nearer));
        const __m128i bit = _mm_setr_epi8(
            1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 1, 2, 4, 8, 16, 32, 64, static_cast<char>(128));
        const __m128i spread = _mm_shuffle_epi8(
            _mm_cvtsi32_si128(taken), _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
        const __m128i lanes = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
        if constexpr (Bits == 8) {
            auto* at = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), value, lanes));
        } else {
            // The lanes' mask as nibbles, the even lane's high.
            const __m128i nibbles
                = _mm_packus_epi16(_mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi16(0x00F0)),
                                       _mm_and_si128(_mm_srli_epi16(lanes, 8), _mm_set1_epi16(0x000F))),
                    _mm_setzero_si128());
            BYTE* at = row + (x >> 1);
            const __m128i held = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at),
                _mm_or_si128(_mm_andnot_si128(nibbles, held), _mm_and_si128(nibbles, Pairs(value))));
        }
    }

    __attribute__((target("avx2"))) static std::int16_t Least(const std::int16_t* depths)
    {
        const __m256i all = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depths));
        __m128i m = _mm_min_epi16(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
        m = _mm_minpos_epu16(_mm_xor_si128(m, _mm_set1_epi16(-32768)));
        return static_cast<std::int16_t>(_mm_cvtsi128_si32(m) ^ 0x8000);
    }
};

// With AVX-512 (VBMI for the byte lookups), shading in sixteen lanes too: the height quotients
// computed rather than looked up, the values looked up in the colour's 128 levels by permutation.
// GCC 12 warns of the undefined vector its AVX-512 headers pass as a conversion's unused source.
#    if defined(__GNUC__) && !defined(__clang__)
#        pragma GCC diagnostic push
#        pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#        pragma GCC diagnostic ignored "-Wuninitialized"
#    endif
#    define ORBITRAX_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))
struct Avx512Lanes : Avx2Lanes {
    template <bool Dithered> static constexpr bool ShadesSomeLanes = true;

    // floor(z |light| / radius), exactly: z |light| < 2^22 is exact in a float, the product with the
    // reciprocal lies within 2^-16 of the quotient, which is at least 1 / radius from the next
    // whole number unless it is one; the one case it falls short of is put right by a test.
    ORBITRAX_AVX512 static __m512i HeightQuotients(
        const std::int16_t* z, const SceneRasteriser::Worker::Terms& terms)
    {
        const __m512i heights
            = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z)));
        const __m512 product = _mm512_mul_ps(_mm512_cvtepi32_ps(heights), _mm512_set1_ps(terms.light));
        const __m512i guess
            = _mm512_cvttps_epi32(_mm512_mul_ps(product, _mm512_set1_ps(terms.inverseRadius)));
        const __m512 next = _mm512_mul_ps(
            _mm512_add_ps(_mm512_cvtepi32_ps(guess), _mm512_set1_ps(1.0f)), _mm512_set1_ps(terms.radius));
        const __mmask16 short_ = _mm512_cmp_ps_mask(next, product, _CMP_LE_OQ);
        const __m512i quotient = _mm512_mask_add_epi32(guess, short_, guess, _mm512_set1_epi32(1));
        return terms.negative ? _mm512_sub_epi32(_mm512_setzero_si512(), quotient) : quotient;
    }

    template <int Step>
    ORBITRAX_AVX512 static void Shade(
        const ShadeRun& run, const SceneRasteriser::Worker::Terms& terms, BYTE* values)
    {
        const __m512i column
            = _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.columns)));
        const __m512i sum = _mm512_add_epi32(HeightQuotients(run.z, terms), column);
        const __m512i level
            = _mm512_min_epi32(_mm512_max_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(run.rowQuotient)),
                                   _mm512_setzero_si512()),
                _mm512_set1_epi32(SphereShader::Levels - 1));
        const __m512i index = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(level));
        __m512i value;
        if constexpr (Step == 1) {
            value = _mm512_permutex2var_epi8(
                _mm512_loadu_si512(run.levels), index, _mm512_loadu_si512(run.levels + 64));
        } else {
            // The values of column phases p and p + 4 share a byte: lanes p, p + 4, p + 8 and
            // p + 12 take it from one lookup, and are zero in the others; the lanes of phases 4
            // to 7 then take the high nibble.
            __m512i byPhase[4];
            for (int phase = 0; phase < 4; ++phase) {
                const BYTE* byLevel = run.levels + static_cast<std::ptrdiff_t>(phase) * SphereShader::Levels;
                byPhase[phase] = _mm512_maskz_permutex2var_epi8(__mmask64 { 0x1111u } << phase,
                    _mm512_loadu_si512(byLevel), index, _mm512_loadu_si512(byLevel + 64));
            }
            const __m512i pairs = _mm512_or_si512(
                _mm512_or_si512(byPhase[0], byPhase[1]), _mm512_or_si512(byPhase[2], byPhase[3]));
            const __m512i low = _mm512_set1_epi8(0x0F);
            value = _mm512_mask_blend_epi8(
                0xF0F0u, _mm512_and_si512(pairs, low), _mm512_and_si512(_mm512_srli_epi16(pairs, 4), low));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm512_castsi512_si128(value));
    }
};
#    if defined(__GNUC__) && !defined(__clang__)
#        pragma GCC diagnostic pop
#    endif
#endif // ORBITRAX_X86_LANES

using Placed = SceneRasteriser::Placed;

// The heights of the circle of radius b by column offset, for the columns xl .. xr of centre cx.
const std::int16_t* SliceHeights(int b, int cx, int xl, int xr, SphereScratch& scratch)
{
    return b <= CachedRadius ? CircleHeights(b) : scratch.SliceHeights(b, xl - cx, xr - cx);
}

} // namespace

namespace {

// Per sphere the level quotients by column and by height, exactly as DrawSphere forms them: each
// (d lightX) / r and (z lightZ) / r truncated towards zero, so that -d gives minus what d gives.
void FillQuotients(SphereScratch& scratch, int cx, int r, int x0, int x1, int lightX, int lightZ)
{
    const int xSign = lightX < 0 ? -1 : 1;
    const int zSign = lightZ < 0 ? -1 : 1;
    const int right = std::max(x0, cx);
    QuotientRun rightRun(right - cx, lightX, r);
    for (int x = right; x <= x1; ++x, rightRun.Next())
        scratch.columnQuotient[x] = static_cast<std::int8_t>(xSign * rightRun.Value());
    const int left = std::min(x1, cx - 1);
    QuotientRun leftRun(cx - left, lightX, r);
    for (int x = left; x >= x0; --x, leftRun.Next())
        scratch.columnQuotient[x] = static_cast<std::int8_t>(-xSign * leftRun.Value());
    QuotientRun heightRun(0, lightZ, r);
    for (int z = 0; z <= r; ++z, heightRun.Next())
        scratch.heightQuotient[z] = static_cast<std::int8_t>(zSign * heightRun.Value());
}

// Rows first .. end - 1 of a true-colour picture: the depth -32768 and the background row's pixels.
void ClearBackgroundRows(const SceneRasteriser::Frame& frame, const BYTE* backgroundRow, int first, int end)
{
    const auto width = static_cast<std::size_t>(frame.width);
    if (!frame.clearDrawnOnly) {
        if (first < end)
            std::fill(frame.depths + static_cast<std::size_t>(first) * width,
                frame.depths + static_cast<std::size_t>(end) * width, std::int16_t(-32768));
        for (int y = first; y < end; ++y)
            std::memcpy(frame.pixels + static_cast<std::size_t>(y) * frame.stride, backgroundRow, 3 * width);
        return;
    }
    for (int y = first; y < end; ++y) {
        const int left = std::max(0, static_cast<int>(frame.drawn.left[y]));
        const int right = std::min(frame.width - 1, static_cast<int>(frame.drawn.right[y]));
        if (left > right)
            continue;
        const auto from = static_cast<std::size_t>(left);
        const auto count = static_cast<std::size_t>(right) - from + 1;
        std::int16_t* depths = frame.depths + static_cast<std::size_t>(y) * width + from;
        std::fill(depths, depths + count, std::int16_t(-32768));
        std::memcpy(frame.pixels + static_cast<std::size_t>(y) * frame.stride + 3 * from,
            backgroundRow + 3 * from, 3 * count);
    }
}

// One band of tiles for each set of lanes: the same code and the same bytes, the wider builds
// using their lanes for the depth tests and shading, and whatever else the compiler finds.
namespace portable {
    using Lanes = PortableLanes;
#define BAND_TARGET
#include "imaging/SceneBand.inc"
#undef BAND_TARGET
} // namespace portable

#ifdef ORBITRAX_X86_LANES
namespace sse2 {
    using Lanes = Sse2Lanes;
#    define BAND_TARGET
#    include "imaging/SceneBand.inc"
#    undef BAND_TARGET
} // namespace sse2

namespace avx2 {
    using Lanes = Avx2Lanes;
#    define BAND_TARGET __attribute__((target("avx2")))
#    include "imaging/SceneBand.inc"
#    undef BAND_TARGET
} // namespace avx2

#    if defined(__GNUC__) && !defined(__clang__)
#        pragma GCC diagnostic push
#        pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#        pragma GCC diagnostic ignored "-Wuninitialized"
#    endif
namespace avx512 {
    using Lanes = Avx512Lanes;
#    define BAND_TARGET ORBITRAX_AVX512
#    include "imaging/SceneBand.inc"
#    undef BAND_TARGET
} // namespace avx512
#    if defined(__GNUC__) && !defined(__clang__)
#        pragma GCC diagnostic pop
#    endif
#    undef ORBITRAX_AVX512
#endif // ORBITRAX_X86_LANES

} // namespace

SceneRasteriser::SceneRasteriser() = default;

SceneRasteriser::~SceneRasteriser() = default;

bool SceneRasteriser::ProcessorHas(LaneSet lanes)
{
#ifdef ORBITRAX_X86_LANES
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
    const bool hasAvx2 = false;
    const bool hasAvx512 = false;
#endif
    switch (lanes) {
    case LaneSet::Sse2:
#ifdef ORBITRAX_X86_LANES
        return true;
#else
        return false;
#endif
    case LaneSet::Avx2:
        return hasAvx2;
    case LaneSet::Avx512:
        return hasAvx512;
    case LaneSet::Portable:
        return true;
    }
    return false;
}

SceneRasteriser::LaneSet SceneRasteriser::Lanes() const
{
    if (widestLanes == LaneSet::Portable || !ProcessorHas(LaneSet::Sse2))
        return LaneSet::Portable;
    if (widestLanes == LaneSet::Avx512 && ProcessorHas(LaneSet::Avx512))
        return LaneSet::Avx512;
    if (widestLanes != LaneSet::Sse2 && ProcessorHas(LaneSet::Avx2))
        return LaneSet::Avx2;
    return LaneSet::Sse2;
}

const char* SceneRasteriser::LaneSetName(LaneSet lanes)
{
    switch (lanes) {
    case LaneSet::Sse2:
        return "SSE2";
    case LaneSet::Avx2:
        return "AVX2";
    case LaneSet::Avx512:
        return "AVX-512";
    case LaneSet::Portable:
        return "portable";
    }
    return "?";
}

int SceneRasteriser::ThreadsFor(long long pixels, std::size_t sphereCount) const
{
    if (threadCount > 0)
        return threadCount;
    if (pixels < ThreadedPixels && sphereCount < ThreadedSpheres)
        return 1;
    return UsableProcessors();
}

void SceneRasteriser::EnsurePool(int threads)
{
    if (!pool || pool->Size() < threads)
        pool = std::make_unique<ThreadPool>(threads - 1);
}

void SceneRasteriser::RunChunks(
    std::size_t items, std::size_t chunks, const std::function<void(std::size_t)>& job)
{
    ForChunks(chunks, ThreadsFor(0, items), job);
}

void SceneRasteriser::Clear(SphereCanvas& canvas, std::int32_t backgroundIndex)
{
    canvas.PlanClear(backgroundIndex);
    const long long pixels = static_cast<long long>(canvas.DibBitmap::Width()) * canvas.DibBitmap::Height();
    ClearPlannedRows(canvas, 0, canvas.PlannedRows(), ThreadsFor(pixels, spheres.size()));
}

void SceneRasteriser::ClearPlannedRows(SphereCanvas& canvas, int first, int end, int threads)
{
    threads = std::min(threads, (end - first) / 16);
    if (threads <= 1) {
        if (first < end)
            canvas.ClearPlanned(first, end);
        return;
    }
    EnsurePool(threads);
    const int chunk = std::max(16, (end - first) / (4 * threads));
    std::atomic<int> next { first };
    pool->Run(threads, [&](int) {
        for (int from = next.fetch_add(chunk); from < end; from = next.fetch_add(chunk))
            canvas.ClearPlanned(from, std::min(end, from + chunk));
    });
}

void SceneRasteriser::BuildValueTables(SphereCanvas& canvas, bool dither)
{
    // The dithered table (390 KB) is made only once a frame needs it.
    if (tablesValid && tablesVersion == canvas.TablesVersion() && (!dither || !ditherByLevel.empty()))
        return;
    if (!tablesValid || tablesVersion != canvas.TablesVersion())
        ditherByLevel.clear();
    indexByLevelSum.resize(static_cast<std::size_t>(SphereShader::Colours) * LevelSums);
    if (dither) {
        ditherByLevel.resize(static_cast<std::size_t>(SphereShader::Colours) * 8 * LevelSums * 8);
        ditherByPhase.resize(static_cast<std::size_t>(SphereShader::Colours) * 8 * 4 * Levels);
    }
    for (int colour = 0; colour < SphereShader::Colours; ++colour) {
        for (int sum = -LevelBias; sum <= LevelBias; ++sum) {
            const int at = colour * LevelSums + sum + LevelBias;
            indexByLevelSum[static_cast<std::size_t>(at)]
                = static_cast<BYTE>(canvas.ShadeIndex(colour, std::clamp(sum, 0, Levels - 1)));
        }
        for (int phase = 0; phase < 8 && dither; ++phase) {
            for (int sum = -LevelBias; sum <= LevelBias; ++sum) {
                const int at = ((colour * 8 + phase) * LevelSums + sum + LevelBias) * 8;
                const BYTE* pattern
                    = canvas.DitherPattern(canvas.ShadeIndex(colour, std::clamp(sum, 0, Levels - 1)));
                std::memcpy(&ditherByLevel[static_cast<std::size_t>(at)],
                    pattern + static_cast<std::ptrdiff_t>(phase) * 8, 8);
            }
            for (int column = 0; column < 4; ++column) {
                for (int level = 0; level < Levels; ++level) {
                    const int at = ((colour * 8 + phase) * 4 + column) * Levels + level;
                    const BYTE* pattern = canvas.DitherPattern(canvas.ShadeIndex(colour, level))
                        + static_cast<std::ptrdiff_t>(phase) * 8;
                    ditherByPhase[static_cast<std::size_t>(at)]
                        = static_cast<BYTE>((pattern[column] & 0x0F) | (pattern[column + 4] << 4));
                }
            }
        }
    }
    tablesVersion = canvas.TablesVersion();
    tablesValid = true;
}

void SceneRasteriser::Prepare(SphereCanvas& canvas, Frame& frame)
{
    frame.tilesX = (frame.width + TileWidth - 1) / TileWidth;
    frame.tilesY = (frame.height + TileHeight - 1) / TileHeight;
    const auto tiles = static_cast<std::size_t>(frame.tilesX) * static_cast<std::size_t>(frame.tilesY);
    tileDepth.resize(tiles);
    tileRank.resize(tiles);
    tileWriters.resize(tiles);
    BuildValueTables(canvas, frame.dither);
}

namespace {

// Spheres are placed and binned a fixed chunk of the list at a time, so the lists are the same
// whichever thread takes which chunk.
constexpr std::size_t PlaceChunk = 16384;
// Binning stops paying, and its copies grow too large, where the spheres meet this many bands each
// on average: then every band walks one list.
constexpr std::size_t MostBandsEach = 8;

// Whether sphere s reaches the picture, and as what.
bool PlaceSphere(const SceneSphere& s, std::int32_t rank, int width, int height, Placed& out)
{
    const int r = s.radius;
    if (r <= 0 || s.x + r < 0 || s.x - r > width - 1 || s.y + r < 0 || s.y - r > height - 1)
        return false;
    out = { s.x, s.y, s.depth, s.radius, static_cast<std::int16_t>(ClampDepth(s.depth + r)),
        static_cast<std::int16_t>(s.colour & 7), rank };
    return true;
}

// list.resize(size), with room for an eighth more where it must grow: the lists of a turning
// model grow a little now and then, and doubling each time would keep twice the memory.
void ResizeWithRoom(std::vector<Placed>& list, std::size_t size)
{
    if (list.capacity() < size)
        list.reserve(size + size / 8);
    list.resize(size);
}

// A placed sphere and the bands its rows meet, first .. last.
struct Staged {
    Placed sphere;
    std::uint16_t first, last;
};

// The bands a placed sphere's rows meet: first .. last (at least one).
void BandsOf(const Placed& s, const std::int32_t* bandOfRow, int height, int& first, int& last)
{
    first = bandOfRow[std::max(0, s.cy - s.r)];
    last = bandOfRow[std::min(height - 1, s.cy + s.r)];
}

} // namespace

void SceneRasteriser::ForChunks(std::size_t chunks, int threads, const std::function<void(std::size_t)>& job)
{
    const int pieces
        = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), chunks));
    if (pieces <= 1) {
        for (std::size_t chunk = 0; chunk < chunks; ++chunk)
            job(chunk);
        return;
    }
    EnsurePool(pieces);
    std::atomic<std::size_t> next { 0 };
    pool->Run(pieces, [&](int) {
        for (std::size_t chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1))
            job(chunk);
    });
}

std::size_t SceneRasteriser::PlaceInChunks(const Frame& frame, int threads)
{
    const int width = frame.width;
    const int height = frame.height;
    const int bands = frame.bands;
    const int bandRows = frame.bandTileRows * TileHeight;
    // A sphere's bands by table, as a division by the band's rows would cost more than the
    // rest of placing it.
    bandOfRow.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        bandOfRow[static_cast<std::size_t>(y)] = y / bandRows;
    chunksUsed = (spheres.size() + PlaceChunk - 1) / PlaceChunk;
    if (chunkLists.size() < chunksUsed)
        chunkLists.resize(chunksUsed);
    // Room made here, on the calling thread, for half as many entries again as a chunk has
    // spheres: the memory comes from the caller's heap, which holds what the caller freed
    // (reading the structure), where the threads' own would add to it.
    for (std::size_t chunk = 0; chunk < chunksUsed; ++chunk) {
        const std::size_t length = std::min(spheres.size() - chunk * PlaceChunk, PlaceChunk);
        if (chunkLists[chunk].spheres.capacity() < length + length / 2)
            chunkLists[chunk].spheres.reserve(length + length / 2);
        if (chunkLists[chunk].bandStarts.capacity() < static_cast<std::size_t>(bands) + 1)
            chunkLists[chunk].bandStarts.reserve(static_cast<std::size_t>(bands) + 1);
    }
    ForChunks(chunksUsed, threads, [&](std::size_t chunk) {
        ChunkList& list = chunkLists[chunk];
        const std::size_t from = chunk * PlaceChunk;
        const std::size_t end = std::min(spheres.size(), from + PlaceChunk);
        int nearest = -32768;
        int farthest = 32767;
        list.everyBand = false;
        list.bandStarts.assign(static_cast<std::size_t>(bands) + 1, 0);
        if (bands == 1) {
            list.spheres.resize(end - from);
            std::size_t at = 0;
            for (std::size_t i = from; i < end; ++i) {
                Placed& p = list.spheres[at];
                if (!PlaceSphere(spheres[i], static_cast<std::int32_t>(i), width, height, p))
                    continue;
                ++at;
                nearest = std::max<int>(nearest, p.nearest);
                farthest = std::min<int>(farthest, p.nearest);
            }
            list.spheres.resize(at);
            list.bandStarts[1] = static_cast<std::uint32_t>(at);
            list.reaching = at;
        } else {
            // Placed once, into this thread's stage with their bands, and counted band by band
            // (bandStarts[b + 1] counts band b); then written out band by band.
            thread_local std::vector<Staged> stage;
            if (stage.size() < end - from)
                stage.resize(end - from);
            std::uint32_t* starts = list.bandStarts.data();
            std::size_t reaching = 0;
            for (std::size_t i = from; i < end; ++i) {
                Staged& staged = stage[reaching];
                if (!PlaceSphere(spheres[i], static_cast<std::int32_t>(i), width, height, staged.sphere))
                    continue;
                ++reaching;
                nearest = std::max<int>(nearest, staged.sphere.nearest);
                farthest = std::min<int>(farthest, staged.sphere.nearest);
                int first = 0, last = 0;
                BandsOf(staged.sphere, bandOfRow.data(), height, first, last);
                staged.first = static_cast<std::uint16_t>(first);
                staged.last = static_cast<std::uint16_t>(last);
                for (int b = first; b <= last; ++b)
                    ++starts[b + 1];
            }
            for (int b = 0; b < bands; ++b)
                starts[b + 1] += starts[b];
            const std::size_t entries = starts[bands];
            list.reaching = reaching;
            list.everyBand = entries > MostBandsEach * reaching;
            ResizeWithRoom(list.spheres, list.everyBand ? reaching : entries);
            for (std::size_t k = 0; k < reaching; ++k) {
                const Staged& staged = stage[k];
                if (list.everyBand) {
                    list.spheres[k] = staged.sphere;
                    continue;
                }
                // starts[b] moves on as band b's entries are written, and ends where band b + 1's begin.
                for (int b = staged.first; b <= staged.last; ++b)
                    list.spheres[starts[b]++] = staged.sphere;
            }
            if (!list.everyBand) {
                for (int b = bands; b > 0; --b)
                    starts[b] = starts[b - 1];
                starts[0] = 0;
            }
        }
        list.nearest = nearest;
        list.farthest = farthest;
    });
    std::size_t reaching = 0;
    nearestDepth = -32768;
    farthestDepth = 32767;
    for (std::size_t chunk = 0; chunk < chunksUsed; ++chunk) {
        const ChunkList& list = chunkLists[chunk];
        reaching += list.reaching;
        if (list.nearest >= list.farthest) {
            nearestDepth = std::max(nearestDepth, list.nearest);
            farthestDepth = std::min(farthestDepth, list.farthest);
        }
    }
    return reaching;
}

std::size_t SceneRasteriser::SortBand(int band, Worker& worker) const
{
    // Band b's part of each chunk, in chunk order: the band's spheres in list order.
    const auto b = static_cast<std::size_t>(band);
    const auto forParts = [&](const auto& job) {
        for (std::size_t chunk = 0; chunk < chunksUsed; ++chunk) {
            const ChunkList& list = chunkLists[chunk];
            if (list.everyBand)
                job(list.spheres.data(), list.spheres.size());
            else
                job(list.spheres.data() + list.bandStarts[b], list.bandStarts[b + 1] - list.bandStarts[b]);
        }
    };
    std::size_t count = 0;
    forParts([&](const Placed*, std::size_t n) { count += n; });
    // Grown only: what it grows by is initialised, what it holds beyond count is left.
    std::vector<Placed>& sorted = worker.sorted;
    if (sorted.size() < count)
        ResizeWithRoom(sorted, count);
    // Front to back by the nearest depth, equal ones in list order: a stable sort, by counting
    // once there are many.
    if (count < 4096) {
        std::size_t at = 0;
        forParts([&](const Placed* part, std::size_t n) {
            std::copy_n(part, n, sorted.data() + at);
            at += n;
        });
        std::stable_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Placed& x, const Placed& y) { return x.nearest > y.nearest; });
        return count;
    }
    std::vector<std::uint32_t>& counts = worker.depthCounts;
    const int nearest = nearestDepth;
    counts.assign(static_cast<std::size_t>(nearest - farthestDepth) + 1, 0);
    forParts([&](const Placed* part, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            ++counts[static_cast<std::size_t>(nearest - part[i].nearest)];
    });
    std::uint32_t start = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = start;
        start += n;
    }
    forParts([&](const Placed* part, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            sorted[counts[static_cast<std::size_t>(nearest - part[i].nearest)]++] = part[i];
    });
    return count;
}

int SceneRasteriser::DrawBands(const BandJob& job, const Frame& frame, int threads, int& drawn)
{
    [[maybe_unused]] const LaneSet use = Lanes(); // one set only where the processor is not x86
    // A worker without its scratch takes no band, so the others draw them all; only when none
    // has one are bands left, and the picture is not whole.
    std::atomic<int> nextBand { 0 };
    std::atomic<int> bandsDrawn { 0 };
    const std::function<void(int)> drawBands = [&](int index) {
        SphereScratch* scratch = SphereScratch::ForThisThread();
        if (scratch == nullptr)
            return;
        Worker& worker = *workers[static_cast<std::size_t>(index)];
        for (int band = nextBand++; band < frame.bands; band = nextBand++) {
            const std::size_t count = SortBand(band, worker);
            const BandList spheresOfBand { worker.sorted.data(), static_cast<int>(count) };
#ifdef ORBITRAX_X86_LANES
            if (use == LaneSet::Avx512)
                avx512::DrawBand(job, spheresOfBand, worker, *scratch, band);
            else if (use == LaneSet::Avx2)
                avx2::DrawBand(job, spheresOfBand, worker, *scratch, band);
            else if (use == LaneSet::Sse2)
                sse2::DrawBand(job, spheresOfBand, worker, *scratch, band);
            else
#endif
                portable::DrawBand(job, spheresOfBand, worker, *scratch, band);
            ++bandsDrawn;
        }
    };
    if (threads == 1) {
        drawBands(0);
    } else {
        EnsurePool(threads);
        pool->Run(threads, drawBands);
    }
    drawn = bandsDrawn.load();
    return std::min(nextBand.load(), frame.bands);
}

bool SceneRasteriser::Draw(SphereCanvas& canvas) { return DrawFrame(canvas, false); }

bool SceneRasteriser::ClearAndDraw(SphereCanvas& canvas, std::int32_t backgroundIndex)
{
    canvas.PlanClear(backgroundIndex);
    return DrawFrame(canvas, true);
}

bool SceneRasteriser::DrawFrame(SphereCanvas& canvas, bool cleared)
{
    const long long area = static_cast<long long>(canvas.DibBitmap::Width()) * canvas.DibBitmap::Height();
    // Where the rows are not cleared band by band, they are cleared before anything is drawn.
    const auto clearAll = [&] {
        if (cleared)
            ClearPlannedRows(canvas, 0, canvas.PlannedRows(), ThreadsFor(area, spheres.size()));
    };
    std::int16_t initialDepth = 0;
    std::int16_t* depths = nullptr;
    BYTE* block = nullptr;
    if (canvas.StoreMode() == SphereShader::PixelStore::DirectDepthTested
        && canvas.DepthUniform(initialDepth)) {
        depths = canvas.DepthBits();
        block = canvas.PixelBits();
    }
    if (depths == nullptr || block == nullptr) {
        clearAll();
        // DrawSphere draws nothing without the scratch, and says nothing.
        if (!spheres.empty() && SphereScratch::ForThisThread() == nullptr)
            return false;
        for (const SceneSphere& s : spheres)
            canvas.DrawSphere(s.x, s.y, s.depth, s.radius, s.colour);
        return true;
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
    const int threads = std::min(
        ThreadsFor(static_cast<long long>(frame.width) * frame.height, spheres.size()), frame.tilesY);
    // Many narrow bands, taken in turn, so that the threads finish together where the spheres
    // cover a part of the picture only.
    frame.bands = threads == 1 ? 1 : std::min(frame.tilesY, 16 * threads);
    frame.bandTileRows = (frame.tilesY + frame.bands - 1) / frame.bands;
    frame.bands = (frame.tilesY + frame.bandTileRows - 1) / frame.bandTileRows;
    while (static_cast<int>(workers.size()) < threads)
        workers.push_back(std::make_unique<Worker>());

    // Each band walks only the spheres that meet its rows.
    if (PlaceInChunks(frame, threads) == 0) {
        clearAll();
        return true;
    }
    frame.drawn = canvas.BeginDrawing();
    const BandJob job { &frame, tileDepth.data(), tileRank.data(), tileWriters.data(), indexByLevelSum.data(),
        ditherByLevel.data(), ditherByPhase.data(), cleared ? &canvas : nullptr };
    int bandsDrawn = 0;
    const int untaken = DrawBands(job, frame, threads, bandsDrawn);
    // Bands go out in order, and a band taken is cleared: those left are the last ones.
    if (cleared && untaken < frame.bands)
        ClearPlannedRows(canvas, untaken * frame.bandTileRows * TileHeight, canvas.PlannedRows(), threads);
    return bandsDrawn == frame.bands;
}

void SceneRasteriser::ClearTrueColourRows(
    const Frame& frame, const BYTE* background, int first, int end, int threads)
{
    threads = std::min(threads, (end - first) / 16);
    if (threads <= 1) {
        ClearBackgroundRows(frame, background, first, end);
        return;
    }
    EnsurePool(threads);
    const int chunk = std::max(16, (end - first) / (4 * threads));
    std::atomic<int> next { first };
    pool->Run(threads, [&](int) {
        for (int from = next.fetch_add(chunk); from < end; from = next.fetch_add(chunk))
            ClearBackgroundRows(frame, background, from, std::min(end, from + chunk));
    });
}

namespace {
// The bytes of a true-colour band's rows (three per pixel, two of depth) that a core keeps close.
constexpr int BandBytes = 1024 * 1024;
} // namespace

bool SceneRasteriser::ClearAndDrawTrueColour(SphereCanvas& canvas, const TrueColours& colours)
{
    Frame frame;
    frame.width = canvas.DibBitmap::Width();
    frame.height = canvas.DibBitmap::Height();
    if (canvas.BitsPerPixel() != 24 || canvas.DepthBuffer::Width() != frame.width
        || canvas.DepthBuffer::Height() != frame.height || frame.width <= 0 || frame.height <= 0
        || (colours.rgb == nullptr && !spheres.empty()) || colours.levels == nullptr)
        return false;
    frame.bits = 24;
    frame.stride = canvas.Stride();
    frame.depths = canvas.DepthBits();
    frame.pixels = canvas.Bits();
    if (frame.depths == nullptr || frame.pixels == nullptr)
        return false;
    frame.lightX = canvas.LightX();
    frame.lightY = canvas.LightY();
    frame.lightZ = canvas.LightZ();
    frame.initialDepth = -32768;
    backgroundRow.resize(std::size_t { 3 } * static_cast<std::size_t>(frame.width));
    for (std::size_t at = 0; at < backgroundRow.size(); at += 3)
        std::memcpy(&backgroundRow[at], colours.background, 3);
    Prepare(canvas, frame);
    // The canvas's record holds every column drawn since it was made or cleared, this
    // rasteriser's frames and whatever was drawn into them after. Where the last frame here was of
    // this picture with this background, and its rows were cleared to it, only those columns need
    // clearing; otherwise (a new or cleared picture, another background) all of it.
    std::int16_t uniform = 0;
    const bool known = lastCleared.canvas == &canvas && lastCleared.pixels == frame.pixels
        && lastCleared.depths == frame.depths && lastCleared.width == frame.width
        && lastCleared.height == frame.height && lastCleared.stride == frame.stride
        && std::memcmp(lastCleared.background, colours.background, 3) == 0 && !canvas.DepthUniform(uniform);
    frame.drawn = canvas.BeginDrawing();
    frame.clearDrawnOnly = known && frame.drawn.left != nullptr && frame.drawn.rows == frame.height;
    lastCleared = { &canvas, frame.pixels, frame.depths, frame.width, frame.height, frame.stride, {} };
    std::memcpy(lastCleared.background, colours.background, 3);
    const int threads = std::min(
        ThreadsFor(static_cast<long long>(frame.width) * frame.height, spheres.size()), frame.tilesY);
    // Bands small enough for their pixels and depths to stay in a core's cache from their clear
    // to their last sphere, on one thread too.
    const int cachedTileRows = std::max(1, BandBytes / (5 * TileHeight * frame.width));
    frame.bands = std::max(threads == 1 ? 1 : std::min(frame.tilesY, 16 * threads),
        (frame.tilesY + cachedTileRows - 1) / cachedTileRows);
    frame.bandTileRows = (frame.tilesY + frame.bands - 1) / frame.bands;
    frame.bands = (frame.tilesY + frame.bandTileRows - 1) / frame.bandTileRows;
    while (static_cast<int>(workers.size()) < threads)
        workers.push_back(std::make_unique<Worker>());

    if (PlaceInChunks(frame, threads) == 0) {
        ClearTrueColourRows(frame, backgroundRow.data(), 0, frame.height, threads);
        return true;
    }
    BandJob job { &frame, tileDepth.data(), tileRank.data(), tileWriters.data(), indexByLevelSum.data(),
        ditherByLevel.data(), ditherByPhase.data(), nullptr };
    job.colours = &colours;
    job.backgroundRow = backgroundRow.data();
    int bandsDrawn = 0;
    const int untaken = DrawBands(job, frame, threads, bandsDrawn);
    // The bands no thread took are cleared all the same.
    if (untaken < frame.bands)
        ClearTrueColourRows(
            frame, backgroundRow.data(), untaken * frame.bandTileRows * TileHeight, frame.height, threads);
    return bandsDrawn == frame.bands;
}
