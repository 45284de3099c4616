#include "imaging/SphereShader.h"

#include "geometry/Numeric.h"
#include "imaging/CircleHeights.h"
#include "imaging/DitherIndex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

BYTE Quantise(int value)
{
    // 32 levels: 3, 11, 19, ..., 251
    return static_cast<BYTE>((value & 0xF8) | 3);
}

// floor(k |l| / divisor) for k = first, first + 1, ... without a division per step.
class QuotientRun {
public:
    QuotientRun(int first, int l, int by)
        : step(std::abs(l) / by)
        , stepRemainder(std::abs(l) % by)
        , divisor(by)
    {
        const int numerator = first * std::abs(l);
        quotient = numerator / by;
        remainder = numerator % by;
    }
    int Value() const { return quotient; }
    void Next()
    {
        quotient += step;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }

private:
    int quotient = 0;
    int remainder = 0;
    int step;
    int stepRemainder;
    int divisor;
};

int Sign(int v) { return v < 0 ? -1 : 1; }

} // namespace

// The part of the sphere's bounding square inside the surface, and the row offsets |y - cy| it spans.
struct SphereShader::Frame {
    int cx, cy, cz, r;
    int x0, x1, y0, y1;
    int a0, a1;
};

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

    const int amb = std::clamp<int>(ambient, 0, 255);
    const int refl = std::clamp<int>(reflect, 0, 255);
    const int spec = std::clamp<int>(specular, 0, 255);
    const int hl = std::clamp<int>(highlight, 1, 16);
    const int lit = std::min(255, 256 * amb / 255);

    int next = 1;
    for (int level = 0; level < Levels; ++level) {
        int h = 0;
        if (spec > 0) {
            int s = level;
            for (int i = 1; i < hl; ++i)
                s = s * level / 127;
            s = std::min(s, 128);
            h = std::min(255, 2 * s * spec / 255);
        }
        for (int k = 0; k < Colours; ++k) {
            int channels[3]; // red (k & 1), green (k & 2), blue (k & 4)
            for (int c = 0; c < 3; ++c) {
                const bool has = (k >> c) & 1;
                const int base = has ? lit : 0;
                const int rest = has ? 255 - base : 0;
                int value = std::min(255, base + rest * (level * refl) / 32767);
                if (spec > 0) // highlights are white: they reach the channels the colour lacks too
                    value = std::min(255, value + h);
                channels[c] = value;
            }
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
}

void SphereShader::BuildDerivedTables()
{
    for (int k = 0; k < Colours; ++k) {
        for (int sum = -LevelBias; sum <= LevelBias; ++sum)
            levelIndex[k][sum + LevelBias] = static_cast<BYTE>(shade[k][std::clamp(sum, 0, Levels - 1)]);
    }
    for (int i = 0; i < ColourTableEntries; ++i) {
        const RGBQUAD& entry = colourTable[i];
        for (int position = 0; position < 64; ++position)
            ditherPattern[i][position]
                = DitherIndex(position & 7, position >> 3, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    }
}

void SphereShader::PlotPixel(std::int16_t, std::int16_t, std::int16_t, std::int32_t) { }

std::int16_t* SphereShader::DepthBits() { return nullptr; }

const RGBQUAD* SphereShader::ColourTable() { return colourTable; }

BYTE* SphereShader::PixelBits() { return nullptr; }

void SphereShader::SurfaceInfo(std::int16_t&, std::int16_t&, std::int16_t&, std::int32_t&) { }

SphereShader::PixelStore SphereShader::StoreMode() { return PixelStore::Plot; }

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
    frame.cx = cx;
    frame.cy = cy;
    frame.cz = cz;
    frame.r = r;
    frame.x0 = std::max(0, cx - r);
    frame.x1 = std::min(surfaceWidth - 1, cx + r);
    frame.y0 = std::max(0, cy - r);
    frame.y1 = std::min(surfaceHeight - 1, cy + r);
    if (frame.x0 > frame.x1 || frame.y0 > frame.y1)
        return;
    const int below = std::abs(frame.y0 - cy);
    const int above = std::abs(frame.y1 - cy);
    frame.a0 = frame.y0 <= cy && cy <= frame.y1 ? 0 : std::min(below, above);
    frame.a1 = std::max(below, above);
    FillQuotients(frame);

    // Depths saturate only for a centre depth within R of the ends of the 16-bit range.
    const bool saturated = cz + r > 32767 || cz < -32767;
    const bool dithered = dither != 0;
    const PixelStore store = StoreMode();
    if (store == PixelStore::Plot || !pixelMemory || (surfaceBitsPerPixel != 4 && surfaceBitsPerPixel != 8)
        || (store == PixelStore::DirectDepthTested && !depthMemory)) {
        DrawPlotted(frame);
        return;
    }
    const bool tested = store == PixelStore::DirectDepthTested;
    const int choice
        = (surfaceBitsPerPixel == 8 ? 8 : 0) | (dithered ? 4 : 0) | (tested ? 2 : 0) | (saturated ? 1 : 0);
    switch (choice) {
    case 0:
        DrawDirect<4, false, false, false>(frame);
        break;
    case 1:
        DrawDirect<4, false, false, true>(frame);
        break;
    case 2:
        DrawDirect<4, false, true, false>(frame);
        break;
    case 3:
        DrawDirect<4, false, true, true>(frame);
        break;
    case 4:
        DrawDirect<4, true, false, false>(frame);
        break;
    case 5:
        DrawDirect<4, true, false, true>(frame);
        break;
    case 6:
        DrawDirect<4, true, true, false>(frame);
        break;
    case 7:
        DrawDirect<4, true, true, true>(frame);
        break;
    case 8:
        DrawDirect<8, false, false, false>(frame);
        break;
    case 9:
        DrawDirect<8, false, false, true>(frame);
        break;
    case 10:
        DrawDirect<8, false, true, false>(frame);
        break;
    case 11:
        DrawDirect<8, false, true, true>(frame);
        break;
    case 12:
        DrawDirect<8, true, false, false>(frame);
        break;
    case 13:
        DrawDirect<8, true, false, true>(frame);
        break;
    case 14:
        DrawDirect<8, true, true, false>(frame);
        break;
    default:
        DrawDirect<8, true, true, true>(frame);
        break;
    }
}

void SphereShader::FillQuotients(const Frame& frame)
{
    const int r = frame.r;
    const int sx = Sign(lightX);
    // Columns right of the centre, dx = x - cx >= 0 ...
    const int right = std::max(frame.x0, frame.cx);
    QuotientRun rightRun(right - frame.cx, lightX, r);
    for (int x = right; x <= frame.x1; ++x, rightRun.Next())
        columnQuotient[x] = static_cast<std::int8_t>(sx * rightRun.Value());
    // ... and left of it, where the truncated quotient of -|dx| is minus that of |dx|.
    const int left = std::min(frame.x1, frame.cx - 1);
    QuotientRun leftRun(frame.cx - left, lightX, r);
    for (int x = left; x >= frame.x0; --x, leftRun.Next())
        columnQuotient[x] = static_cast<std::int8_t>(-sx * leftRun.Value());

    const int sz = Sign(lightZ);
    QuotientRun heightRun(0, lightZ, r);
    for (int z = 0; z <= r; ++z, heightRun.Next())
        heightQuotient[z] = static_cast<std::int8_t>(sz * heightRun.Value());
}

// Calls row(y, first column, last column, heights by column offset, dy lightY / R) for every row
// of the sphere inside the frame.
template <class RowFunction> void SphereShader::ForEachRow(const Frame& frame, RowFunction&& row)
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
        const std::int16_t* heights;
        if (b <= CachedRadius) {
            heights = CircleHeights(b);
        } else {
            const int toLeft = std::abs(xl - cx);
            const int toRight = std::abs(xr - cx);
            const int u0 = xl <= cx && cx <= xr ? 0 : std::min(toLeft, toRight);
            const int u1 = std::max(toLeft, toRight);
            for (int u = u0; u <= u1; ++u)
                sliceHeights[u] = static_cast<std::int16_t>(CircleHeight(b, u));
            heights = sliceHeights;
        }
        const int q = sy * rowRun.Value();
        const int below = cy - a;
        const int above = cy + a;
        if (below >= frame.y0)
            row(below, xl, xr, heights, -q);
        if (a != 0 && above <= frame.y1)
            row(above, xl, xr, heights, q);
    }
}

namespace {

// Visits the columns xl .. xr of one row as store(x, z, level sum), left of the centre and then
// right of it, so that the offset |x - cx| needs no absolute value.
template <class Store>
inline void ShadeRow(Store& store, int cx, int xl, int xr, const std::int16_t* heights, const std::int8_t* qx,
    int qy, const std::int8_t* qz)
{
    const int leftEnd = std::min(xr, cx - 1);
    for (int x = xl; x <= leftEnd; ++x) {
        const int z = heights[cx - x];
        store(x, z, qx[x] + qy + qz[z]);
    }
    for (int x = std::max(xl, cx); x <= xr; ++x) {
        const int z = heights[x - cx];
        store(x, z, qx[x] + qy + qz[z]);
    }
}

template <bool Saturated> inline int DepthOf(int z, int cz)
{
    if constexpr (Saturated)
        return std::clamp(z + cz, -32767, 32767);
    return z + cz;
}

} // namespace

template <int Bits, bool Dithered, bool DepthTested, bool Saturated>
void SphereShader::DrawDirect(const Frame& frame)
{
    BYTE* bits = pixelMemory + 40 + (4 << Bits);
    const BYTE* indexOf = levelIndex[colourIndex] + LevelBias;
    const std::size_t stride = static_cast<std::size_t>(surfaceStride);
    const std::size_t width = static_cast<std::size_t>(surfaceWidth);
    const int cz = frame.cz;
    ForEachRow(frame, [&](int y, int xl, int xr, const std::int16_t* heights, int qy) {
        BYTE* pixels = bits + static_cast<std::size_t>(y) * stride;
        std::int16_t* depths = DepthTested ? depthMemory + static_cast<std::size_t>(y) * width : nullptr;
        const BYTE* pattern = &ditherPattern[0][(y & 7) * 8];
        auto store = [&](int x, int z, int level) {
            int value = indexOf[level];
            if constexpr (Dithered)
                value = pattern[value * 64 + (x & 7)];
            bool nearer = true;
            if constexpr (DepthTested) {
                const int depth = DepthOf<Saturated>(z, cz);
                nearer = depth > depths[x];
                depths[x] = static_cast<std::int16_t>(nearer ? depth : depths[x]);
            }
            if constexpr (Bits == 8) {
                pixels[x] = static_cast<BYTE>(nearer ? value : pixels[x]);
            } else {
                BYTE& pair = pixels[x >> 1];
                const int shift = (x & 1) ? 0 : 4;
                const int merged = (pair & ~(0x0F << shift)) | ((value & 0x0F) << shift);
                pair = static_cast<BYTE>(nearer ? merged : pair);
            }
        };
        ShadeRow(store, frame.cx, xl, xr, heights, columnQuotient, qy, heightQuotient);
    });
}

void SphereShader::DrawPlotted(const Frame& frame)
{
    const BYTE* indexOf = levelIndex[colourIndex] + LevelBias;
    const bool dithered = dither != 0;
    const int cz = frame.cz;
    ForEachRow(frame, [&](int y, int xl, int xr, const std::int16_t* heights, int qy) {
        const BYTE* pattern = &ditherPattern[0][(y & 7) * 8];
        auto store = [&](int x, int z, int level) {
            int value = indexOf[level];
            if (dithered)
                value = pattern[value * 64 + (x & 7)];
            PlotPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                static_cast<std::int16_t>(DepthOf<true>(z, cz)), value);
        };
        ShadeRow(store, frame.cx, xl, xr, heights, columnQuotient, qy, heightQuotient);
    });
}
