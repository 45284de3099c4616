#include "imaging/SphereShader.h"

#include "geometry/Numeric.h"
#include "imaging/CircleHeights.h"
#include "imaging/DitherIndex.h"
#include "imaging/QuotientRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <pthread.h>

namespace {

// Runs at thread exit for a thread whose key value is not null. The cast must name the type that
// ForThisThread allocated.
void FreeScratch(void* scratch) { delete static_cast<SphereScratch*>(scratch); }

// Atomic because drawing threads read it while another may set it. The asking thread's id is
// written before this value is stored, so a thread that sees a refusal also sees whose it is.
std::atomic<SphereScratch::Refusal> refusal { SphereScratch::Refusal::None };
pthread_t refusalAskedBy;

} // namespace

// Kept with a thread key, not a thread_local owner: registering an owner's destructor can fail for
// want of memory, and the C library then ends the program; a key's failure is a status.
SphereScratch* SphereScratch::ForThisThread()
{
    static pthread_key_t key;
    // The key is created once for the whole process. A failure is remembered too, so later calls
    // then return null without trying again.
    static const bool keyed = pthread_key_create(&key, FreeScratch) == 0;
    if (!keyed)
        return nullptr;
    if (const Refusal refused = refusal.load(); refused != Refusal::None
        && (refused == Refusal::AllThreads || pthread_equal(pthread_self(), refusalAskedBy) == 0))
        return nullptr;
    if (void* scratch = pthread_getspecific(key))
        return static_cast<SphereScratch*>(scratch);
    // The tables, about 192 KB, are left uninitialised; a sphere fills the entries it is going to
    // read.
    auto* scratch = new (std::nothrow) SphereScratch;
    // Without the key holding the pointer, nothing would free the scratch at thread end and the
    // next call would allocate another, so it is given back at once.
    if (scratch == nullptr || pthread_setspecific(key, scratch) != 0) {
        delete scratch;
        return nullptr;
    }
    return scratch;
}

const std::int16_t* SphereScratch::SliceHeights(int b, int first, int last)
{
    std::int16_t* heights = sliceHeights + MaxExtent;
    const auto fill = [&](int from, int to) {
        for (int u = from; u <= to; ++u)
            heights[u] = static_cast<std::int16_t>(CircleHeight(b, std::abs(u)));
    };
    if (b != sliceRadius || last < sliceFirst - 1 || first > sliceLast + 1) {
        fill(first, last);
        sliceRadius = b;
        sliceFirst = first;
        sliceLast = last;
        return heights;
    }
    fill(first, sliceFirst - 1);
    fill(sliceLast + 1, last);
    sliceFirst = std::min(sliceFirst, first);
    sliceLast = std::max(sliceLast, last);
    return heights;
}

void SphereScratch::RefuseForTesting(Refusal refused)
{
    refusalAskedBy = pthread_self();
    refusal.store(refused);
}

namespace {

BYTE Quantise(int value)
{
    // 32 levels: 3, 11, 19, ..., 251
    return static_cast<BYTE>((value & 0xF8) | 3);
}

// Zero counts as positive, which does no harm: the quotient it multiplies is then zero as well.
int Sign(int v) { return v < 0 ? -1 : 1; }

} // namespace

// The part of the sphere's bounding square inside the surface, and the row offsets |y - cy| it spans.
struct SphereShader::Frame {
    // All bounds are inclusive. A row offset a stands for the rows cy - a and cy + a, so a0 .. a1
    // covers both halves of the sphere.
    int cx, cy, cz, r;
    int x0, x1, y0, y1;
    int a0, a1;
};

// Scales the direction to length 127, truncating each part: (1, 2, 2) has length 3 and becomes
// (42, 84, 84). No offset in a sphere exceeds its radius, so each later quotient stays within -127
// .. 127 and fits a signed byte. A zero vector gives no light direction, which leaves the ambient
// level everywhere.
void SphereShader::SetLightDirection(std::int16_t x, std::int16_t y, std::int16_t z)
{
    const double squares
        = static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
    const auto length = static_cast<float>(std::sqrt(squares));
    if (length == 0.0f) {
        lightX = lightY = lightZ = 0;
        return;
    }
    auto scale = [length](std::int16_t v) {
        return SaturateToInt16(TruncToInt64(static_cast<double>(v) / static_cast<double>(length) * 127.0));
    };
    lightX = scale(x);
    lightY = scale(y);
    lightZ = scale(z);
}

void SphereShader::BuildShadeTables(std::int16_t ambient, std::int16_t reflect, std::int16_t specular,
    std::int16_t highlight, COLORREF background)
{
    for (RGBQUAD& entry : colourTable)
        entry = RGBQUAD {};
    colourTable[0] = RGBQUAD { Quantise(GetBValue(background)), Quantise(GetGValue(background)),
        Quantise(GetRValue(background)), 0 };

    int next = 1;
    for (int level = 0; level < Levels; ++level) {
        for (int k = 0; k < Colours; ++k) {
            int channels[3]; // red (k & 1), green (k & 2), blue (k & 4)
            for (int c = 0; c < 3; ++c)
                channels[c]
                    = ShadeValue(((k >> c) & 1) != 0 ? 255 : 0, level, ambient, reflect, specular, highlight);
            const RGBQUAD colour { Quantise(channels[2]), Quantise(channels[1]), Quantise(channels[0]), 0 };

            int found = 0;
            for (int i = 1; i < next && !found; ++i) {
                const RGBQUAD& entry = colourTable[i];
                if (entry.rgbBlue == colour.rgbBlue && entry.rgbGreen == colour.rgbGreen
                    && entry.rgbRed == colour.rgbRed)
                    found = i;
            }
            if (!found && next < ColourTableEntries) {
                colourTable[next] = colour;
                found = next++;
            }
            // A full table leaves the colour with the index of its previous level.
            shade[k][level] = found ? static_cast<WORD>(found) : (level > 0 ? shade[k][level - 1] : WORD(0));
        }
    }
    BuildDerivedTables();
    ++tablesVersion;
}

int SphereShader::ShadeValue(int intensity, int level, std::int16_t ambient, std::int16_t reflect,
    std::int16_t specular, std::int16_t highlight)
{
    const int amb = std::clamp<int>(ambient, 0, 255);
    const int refl = std::clamp<int>(reflect, 0, 255);
    const int spec = std::clamp<int>(specular, 0, 255);
    const int hl = std::clamp<int>(highlight, 1, 16);
    const int lit = std::min(255, 256 * amb / 255);
    const int full = std::clamp(intensity, 0, 255);
    level = std::clamp(level, 0, Levels - 1);
    // A full channel (255) lies at lit and rises by the rest; a channel of part intensity is the
    // same scaled down; an empty one stays dark but for the highlight.
    const int base = lit * full / 255;
    const int rest = full - base;
    int value = std::min(255, base + rest * (level * refl) / 32767);
    if (spec > 0) { // highlights are white: they reach the channels the colour lacks too
        int s = level;
        for (int i = 1; i < hl; ++i)
            s = s * level / 127;
        s = std::min(s, 128);
        value = std::min(255, value + std::min(255, 2 * s * spec / 255));
    }
    return value;
}

void SphereShader::BuildDerivedTables()
{
    for (int k = 0; k < Colours; ++k) {
        // Negative sums, on the side turned away from the light, share level 0, and sums past the
        // top share the highest level. Clamping here spares the drawing loops a test per pixel.
        for (int sum = -LevelBias; sum <= LevelBias; ++sum)
            levelIndex[k][sum + LevelBias] = static_cast<BYTE>(shade[k][std::clamp(sum, 0, Levels - 1)]);
    }
    for (int i = 0; i < ColourTableEntries; ++i) {
        const RGBQUAD& entry = colourTable[i];
        // The position is the column modulo 8 plus 8 times the row modulo 8: x = 10, y = 3 reads
        // entry 2 + 24 = 26. The drawing loops index the table the same way.
        for (int position = 0; position < 64; ++position)
            ditherPattern[i][position]
                = DitherIndex(position & 7, position >> 3, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
}

// The defaults from here on describe a shader without a picture: nothing is stored, there is no
// memory to write, and drawing goes through PlotPixel.
void SphereShader::PlotPixel(std::int16_t, std::int16_t, std::int16_t, std::int32_t) { }

std::int16_t* SphereShader::DepthBits() { return nullptr; }

const RGBQUAD* SphereShader::ColourTable() { return colourTable; }

BYTE* SphereShader::PixelBits() { return nullptr; }

// Leaves its arguments as they are, so the surface members DrawSphere passes in keep their former
// values.
void SphereShader::SurfaceInfo(std::int16_t&, std::int16_t&, std::int16_t&, std::int32_t&) { }

SphereShader::PixelStore SphereShader::StoreMode() { return PixelStore::Plot; }

void SphereShader::SphereArea(int, int, int, int) { }

void SphereShader::DrawSphere(
    std::int16_t cx, std::int16_t cy, std::int16_t cz, std::int16_t r, std::int16_t colour)
{
    centreX = cx;
    centreY = cy;
    centreDepth = cz;
    SurfaceInfo(surfaceWidth, surfaceHeight, surfaceBitsPerPixel, surfaceStride);
    // All of it in int: cx - R and the like pass 16 bits for centres near the ends of the range.
    if (cx + r < 0 || cx - r > surfaceWidth || cy + r < 0 || cy - r > surfaceHeight || r <= 0)
        return;
    depthMemory = DepthBits();
    pixelMemory = PixelBits();
    colourIndex = static_cast<std::int16_t>(colour & 7); // & rather than %: a negative colour stays in range
    radius = r;

    Frame frame {};
    SphereScratch* scratch = StartFrame(cx, cy, cz, r, surfaceWidth, surfaceHeight, frame);
    if (scratch == nullptr)
        return;

    // Depths saturate only for a centre depth within R of the ends of the 16-bit range.
    const bool saturated = cz + r > 32767 || cz < -32767;
    const bool dithered = dither != 0;
    const PixelStore store = StoreMode();
    if (store == PixelStore::Plot || !pixelMemory || (surfaceBitsPerPixel != 4 && surfaceBitsPerPixel != 8)
        || (store == PixelStore::DirectDepthTested && !depthMemory)) {
        DrawPlotted(frame, *scratch);
        return;
    }
    const bool tested = store == PixelStore::DirectDepthTested;
    if (surfaceBitsPerPixel == 8)
        dithered ? DrawDirect<8, true>(frame, *scratch, tested, saturated)
                 : DrawDirect<8, false>(frame, *scratch, tested, saturated);
    else
        dithered ? DrawDirect<4, true>(frame, *scratch, tested, saturated)
                 : DrawDirect<4, false>(frame, *scratch, tested, saturated);
}

// The rows and columns of the picture a sphere covers, told to SphereArea, and its level quotients
// in this thread's scratch; null when it covers none or there is no scratch.
SphereScratch* SphereShader::StartFrame(int cx, int cy, int cz, int r, int width, int height, Frame& frame)
{
    frame.cx = cx;
    frame.cy = cy;
    frame.cz = cz;
    frame.r = r;
    frame.x0 = std::max(0, cx - r);
    frame.x1 = std::min(width - 1, cx + r);
    frame.y0 = std::max(0, cy - r);
    frame.y1 = std::min(height - 1, cy + r);
    if (frame.x0 > frame.x1 || frame.y0 > frame.y1)
        return nullptr;
    SphereScratch* scratch = SphereScratch::ForThisThread();
    if (scratch == nullptr)
        return nullptr;
    SphereArea(frame.x0, frame.x1, frame.y0, frame.y1);
    const int below = std::abs(frame.y0 - cy);
    const int above = std::abs(frame.y1 - cy);
    frame.a0 = frame.y0 <= cy && cy <= frame.y1 ? 0 : std::min(below, above);
    frame.a1 = std::max(below, above);
    FillQuotients(frame, *scratch);
    return scratch;
}

void SphereShader::FillQuotients(const Frame& frame, SphereScratch& scratch)
{
    std::int8_t* columnQuotient = scratch.columnQuotient;
    std::int8_t* heightQuotient = scratch.heightQuotient;
    const int r = frame.r;
    const int sx = Sign(lightX);
    // Columns right of the centre, dx = x - cx >= 0 ...
    const int right = std::max(frame.x0, frame.cx);
    // Starts at the first visible column, not at the centre: with cx = -4 the run begins at offset
    // 4. For lightX = 42 and r = 10, offset 3 gives 126 / 10 = 12, and offset -3 gives -12.
    QuotientRun rightRun(right - frame.cx, lightX, r);
    for (int x = right; x <= frame.x1; ++x, rightRun.Next())
        columnQuotient[x] = static_cast<std::int8_t>(sx * rightRun.Value());
    // ... and left of it, where the truncated quotient of -|dx| is minus that of |dx|.
    const int left = std::min(frame.x1, frame.cx - 1);
    QuotientRun leftRun(frame.cx - left, lightX, r);
    for (int x = left; x >= frame.x0; --x, leftRun.Next())
        columnQuotient[x] = static_cast<std::int8_t>(-sx * leftRun.Value());

    const int sz = Sign(lightZ);
    // Only the half facing the viewer is drawn, so heights run from 0 to r and are never negative.
    QuotientRun heightRun(0, lightZ, r);
    for (int z = 0; z <= r; ++z, heightRun.Next())
        heightQuotient[z] = static_cast<std::int8_t>(sz * heightRun.Value());
}

// Calls slice(first column, last column, heights by column offset, rows, row quotients, row count)
// for every slice of the sphere that reaches into the frame: its one or two rows cy -+ a inside the
// frame, each with its quotient dy lightY / R.
template <class SliceFunction>
void SphereShader::ForEachSlice(const Frame& frame, SphereScratch& scratch, SliceFunction&& slice)
{
    const int cx = frame.cx;
    const int cy = frame.cy;
    const int r = frame.r;
    const std::int16_t* outer = r <= CachedRadius ? CircleHeights(r) : nullptr;
    const int sy = Sign(lightY);
    QuotientRun rowRun(frame.a0, lightY, r);
    for (int a = frame.a0; a <= frame.a1; ++a, rowRun.Next()) {
        const int b = outer ? outer[a] : CircleHeight(r, a);
        const int xl = std::max(frame.x0, cx - b);
        const int xr = std::min(frame.x1, cx + b);
        if (xl > xr)
            continue;
        const int q = sy * rowRun.Value();
        int rows[2];
        int quotients[2];
        int count = 0;
        if (cy - a >= frame.y0) {
            rows[count] = cy - a;
            quotients[count++] = -q;
        }
        if (a != 0 && cy + a <= frame.y1) {
            rows[count] = cy + a;
            quotients[count++] = q;
        }
        if (count == 0)
            continue;
        // Heights by column offset x - cx, for the columns xl .. xr.
        const std::int16_t* heights
            = b <= CachedRadius ? CircleHeights(b) : scratch.SliceHeights(b, xl - cx, xr - cx);
        slice(xl, xr, heights, rows, quotients, count);
    }
}

namespace {

// Eight depths side by side; the compiler maps them to the machine's vector registers.
using DepthLanes = std::int16_t __attribute__((vector_size(16)));

// Copied with memcpy because the heights start at any column offset and need not lie on a 16-byte
// boundary.
inline DepthLanes LoadLanes(const std::int16_t* at)
{
    DepthLanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

inline void StoreLanes(std::int16_t* at, DepthLanes lanes) { std::memcpy(at, &lanes, sizeof lanes); }

// 0 when no lane is set, 2 when all are, 1 otherwise.
inline int LanesSet(DepthLanes mask)
{
    // A lane of a comparison result is all ones or all zeros, so OR and AND of the two halves are
    // enough to tell none and all apart.
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    if ((halves[0] | halves[1]) == 0)
        return 0;
    return (halves[0] & halves[1]) == ~std::uint64_t(0) ? 2 : 1;
}

template <int Bits> inline void StorePixel(BYTE* pixels, int x, int value)
{
    if constexpr (Bits == 8) {
        pixels[x] = static_cast<BYTE>(value);
    } else {
        // The even column takes the high half of the byte: x = 5 is the low half of byte 2. The
        // neighbour's half is read and written back, so two threads must not store into the same
        // pair.
        BYTE& pair = pixels[x >> 1];
        pair = static_cast<BYTE>((x & 1) ? (pair & 0xF0) | (value & 0x0F) : (pair & 0x0F) | (value << 4));
    }
}

} // namespace

template <int Bits, bool Dithered>
void SphereShader::DrawDirect(const Frame& frame, SphereScratch& scratch, bool depthTested, bool saturated)
{
    const std::int8_t* columnQuotient = scratch.columnQuotient;
    const std::int8_t* heightQuotient = scratch.heightQuotient;
    // The packed bitmap: its header, a colour table of 2^Bits entries, then the rows.
    BYTE* bits = pixelMemory + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * (std::size_t { 1 } << Bits);
    const BYTE* indexOf = levelIndex[colourIndex] + LevelBias;
    const auto stride = static_cast<std::size_t>(surfaceStride);
    const auto width = static_cast<std::size_t>(surfaceWidth);
    const int cx = frame.cx;
    const int cz = frame.cz;
    ForEachSlice(frame, scratch,
        [&](int xl, int xr, const std::int16_t* heights, const int* rows, const int* quotients, int count) {
            for (int n = 0; n < count; ++n) {
                const int y = rows[n];
                const int qy = quotients[n];
                BYTE* pixels = bits + static_cast<std::size_t>(y) * stride;
                const BYTE* pattern = &ditherPattern[0][static_cast<std::ptrdiff_t>(y & 7) * 8];
                auto valueOf = [&](int x, int z) {
                    const int index = indexOf[columnQuotient[x] + qy + heightQuotient[z]];
                    if constexpr (Dithered)
                        return static_cast<int>(pattern[index * 64 + (x & 7)]);
                    return index;
                };
                if (!depthTested) {
                    for (int x = xl; x <= xr; ++x)
                        StorePixel<Bits>(pixels, x, valueOf(x, heights[x - cx]));
                    continue;
                }
                std::int16_t* depths = depthMemory + static_cast<std::size_t>(y) * width;
                // Ties keep what is there.
                auto testPixel = [&](int x) {
                    const int z = heights[x - cx];
                    const int depth = saturated ? std::clamp(z + cz, -32767, 32767) : z + cz;
                    if (depth > depths[x]) {
                        depths[x] = static_cast<std::int16_t>(depth);
                        StorePixel<Bits>(pixels, x, valueOf(x, z));
                    }
                };
                int x = xl;
                if (!saturated) {
                    // Most pixels of a dense scene lie behind what is there already: test eight at a
                    // time, from a column that is a multiple of 8 so that four whole bytes of a 4-bit row
                    // belong to the eight, and shade only the pixels that come nearer. Without
                    // saturation z + cz stays within -32767 .. 32767: the 16-bit lanes cannot overflow.
                    for (; x <= xr && (x & 7) != 0; ++x)
                        testPixel(x);
                    const DepthLanes centreDepths = DepthLanes {} + static_cast<std::int16_t>(cz);
                    for (; x + 7 <= xr; x += 8) {
                        const DepthLanes held = LoadLanes(depths + x);
                        const DepthLanes z = LoadLanes(heights + (x - cx));
                        const DepthLanes incoming = z + centreDepths;
                        const DepthLanes nearer = incoming > held;
                        const int set = LanesSet(nearer);
                        if (set == 0)
                            continue;
                        StoreLanes(depths + x, (incoming & nearer) | (held & ~nearer));
                        if (set == 2) {
                            int values[8];
                            for (int lane = 0; lane < 8; ++lane)
                                values[lane] = valueOf(x + lane, z[lane]);
                            if constexpr (Bits == 8) {
                                for (int lane = 0; lane < 8; ++lane)
                                    pixels[x + lane] = static_cast<BYTE>(values[lane]);
                            } else {
                                for (int pair = 0; pair < 4; ++pair)
                                    pixels[(x >> 1) + pair] = static_cast<BYTE>(
                                        (values[pair + pair] << 4) | (values[pair + pair + 1] & 0x0F));
                            }
                            continue;
                        }
                        for (int lane = 0; lane < 8; ++lane) {
                            if (nearer[lane])
                                StorePixel<Bits>(pixels, x + lane, valueOf(x + lane, z[lane]));
                        }
                    }
                }
                for (; x <= xr; ++x)
                    testPixel(x);
            }
        });
}

// Computes the same value and depth as DrawDirect but leaves testing and storing to PlotPixel. A
// change to the shading in one must be made in the other, or the picture would depend on the store
// mode.
void SphereShader::DrawPlotted(const Frame& frame, SphereScratch& scratch)
{
    const std::int8_t* columnQuotient = scratch.columnQuotient;
    const std::int8_t* heightQuotient = scratch.heightQuotient;
    const BYTE* indexOf = levelIndex[colourIndex] + LevelBias;
    const bool dithered = dither != 0;
    const int cx = frame.cx;
    const int cz = frame.cz;
    ForEachSlice(frame, scratch,
        [&](int xl, int xr, const std::int16_t* heights, const int* rows, const int* quotients, int count) {
            for (int n = 0; n < count; ++n) {
                const int y = rows[n];
                const BYTE* pattern = &ditherPattern[0][static_cast<std::ptrdiff_t>(y & 7) * 8];
                for (int x = xl; x <= xr; ++x) {
                    const int z = heights[x - cx];
                    int value = indexOf[columnQuotient[x] + quotients[n] + heightQuotient[z]];
                    if (dithered)
                        value = pattern[value * 64 + (x & 7)];
                    // Clamped in int before narrowing, as the sum can leave 16 bits: height 20 at
                    // centre depth 32760 gives 32767 and does not wrap to a far negative depth.
                    const int depth = std::clamp(z + cz, -32767, 32767);
                    PlotPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::int16_t>(depth), value);
                }
            }
        });
}
