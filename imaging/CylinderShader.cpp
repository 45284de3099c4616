#include "imaging/CylinderShader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

__extension__ typedef __int128 Wide; // NOLINT(modernize-use-using): the extension keeps -Wpedantic quiet

constexpr int FixedShift = 20;
constexpr std::int64_t One = std::int64_t { 1 } << FixedShift;

// floor(sqrt(v)) for 0 <= v < 2^62, exact.
std::int64_t IntegerSqrt(std::int64_t v)
{
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (root > 0 && root * root > v)
        --root;
    while ((root + 1) * (root + 1) <= v)
        ++root;
    return root;
}

// n / d rounded towards minus infinity.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

} // namespace

namespace {

// The cylinder's pixels in rows firstRow .. endRow - 1; record non-null: the canvas stores
// directly and the caller has begun drawing (BeginDrawing) with it.
void DrawRows(SphereCanvas& canvas, const SceneCylinder& c, int firstRow, int endRow,
    const SphereCanvas::DrawnRows* record)
{
    if (std::max(c.y0, c.y1) + static_cast<int>(c.radius) + 1 < firstRow
        || std::min(c.y0, c.y1) - static_cast<int>(c.radius) - 1 >= endRow)
        return;
    const std::int64_t r = c.radius;
    const std::int64_t dx = c.x1 - c.x0;
    const std::int64_t dy = c.y1 - c.y0;
    const std::int64_t dz = c.depth1 - c.depth0;
    const std::int64_t flat = dx * dx + dy * dy; // the axis's image, squared length
    if (r <= 0 || flat == 0)
        return;
    const std::int64_t reach = r * r * flat; // perp^2 <= reach inside the radius
    if (reach >= (std::int64_t { 1 } << 60))
        return; // an image far larger than any picture: only at the eye
    // Extra bits of the side's height for the light, as many as keep reach 4^fine below 2^62.
    const int fine
        = std::clamp((61 - static_cast<int>(std::bit_width(static_cast<std::uint64_t>(reach)))) / 2, 0, 6);
    // The axis's length in 1/256 pixel.
    const std::int64_t length = IntegerSqrt((flat + dz * dz) << 16);
    if (length == 0)
        return;

    // Shade: level = (perp a + h b) / (r flat), with a = e1.light |flat|^(1/2), b the same for e2
    // times the length; both exact integers before the one rounding into fixed point.
    const std::int64_t lx = canvas.LightX();
    const std::int64_t ly = canvas.LightY();
    const std::int64_t lz = canvas.LightZ();
    const std::int64_t a = -dy * lx + dx * ly;
    const std::int64_t b = -dz * dx * lx - dz * dy * ly + flat * lz;
    const std::int64_t shadeA = FloorDiv(a * One, r * flat);
    // b 2^28 may pass 63 bits: one wide product, then back to 64 bits (at most 2^28 in size).
    const Wide wideB = static_cast<Wide>(b) * (One << 8);
    const Wide divisorB = static_cast<Wide>(r * flat) * length;
    Wide quotientB = wideB / divisorB;
    if (wideB % divisorB != 0 && wideB < 0)
        --quotientB;
    const auto shadeB = static_cast<std::int64_t>(quotientB);
    // Depth: depth0 + (dz along 256 + h length) / (256 flat), one exact division per pixel
    // (both products stay below 2^58).
    const std::int64_t depthDivisor = 256 * flat;

    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t bits = 0;
    std::int32_t stride = 0;
    canvas.SurfaceInfo(width, height, bits, stride);
    const int left = std::max<int>(0, static_cast<int>(std::min(c.x0, c.x1) - r - 1));
    const int right = std::min<int>(width - 1, static_cast<int>(std::max(c.x0, c.x1) + r + 1));
    const int bottom = std::max<int>(std::max(0, firstRow), static_cast<int>(std::min(c.y0, c.y1) - r - 1));
    const int top
        = std::min<int>(std::min<int>(height, endRow) - 1, static_cast<int>(std::max(c.y0, c.y1) + r + 1));
    const bool dithered = canvas.Dither() != 0;

    // |perp| <= reachRoot is the same test as perp^2 <= reach; per row it is a run of columns.
    const std::int64_t reachRoot = IntegerSqrt(reach);
    // The nearest depth any pixel of the cylinder can have: a pixel already as near is skipped
    // before it is shaded.
    const std::int64_t nearest = std::max(c.depth0, c.depth1) + r + 1;
    const bool tested = canvas.DepthBuffer::Enabled(-1) == 1;
    // Where the canvas lets the shader store 4- and 8-bit pixels after the depth test, they are
    // stored here exactly as PlotPixel would, without a call per pixel.
    const bool direct = record != nullptr;
    BYTE* const pixels = direct ? canvas.Bits() : nullptr;
    const std::size_t rowBytes = canvas.Stride();
    for (int y = bottom; y <= top; ++y) {
        const std::int64_t qy = y - c.y0;
        std::int64_t first = left;
        std::int64_t last = right;
        if (dy != 0) {
            // perp = dx qy - dy (x - x0), decreasing in x for dy > 0.
            const std::int64_t across = dx * qy;
            const std::int64_t d = dy > 0 ? dy : -dy;
            const std::int64_t low = dy > 0 ? across - reachRoot : -reachRoot - across;
            const std::int64_t high = dy > 0 ? across + reachRoot : reachRoot - across;
            first = std::max(first, c.x0 - FloorDiv(-low, d));
            last = std::min(last, c.x0 + FloorDiv(high, d));
        }
        for (auto x = static_cast<int>(first); x <= last; ++x) {
            std::int16_t* held = canvas.At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            if (tested && held != nullptr && *held >= nearest)
                continue;
            const std::int64_t qx = x - c.x0;
            const std::int64_t perp = dx * qy - dy * qx;
            if (perp > (std::int64_t { 1 } << 30) || perp < -(std::int64_t { 1 } << 30))
                continue; // beyond any radius (reach < 2^60), and its square would overflow
            const std::int64_t perp2 = perp * perp;
            if (perp2 > reach)
                continue;
            // r sin t |flat|, in steps of 2^-fine for the light (a thin or short image has few
            // whole steps), whole for the depth and the ends.
            const std::int64_t hFine = IntegerSqrt((reach - perp2) << (2 * fine));
            const std::int64_t h = hFine >> fine;
            const std::int64_t along = dx * qx + dy * qy;
            // The point's place on the axis, as a share of flat * length.
            const std::int64_t place = along * length + h * dz * 256;
            const std::int64_t whole = flat * length;
            if (place < 0 || place > whole)
                continue;
            const int colour = (2 * place < whole ? c.colour0 : c.colour1) & 7;
            const std::int64_t levelSum
                = (perp * shadeA * (std::int64_t { 1 } << fine) + hFine * shadeB) >> (FixedShift + fine);
            const int level = static_cast<int>(std::clamp<std::int64_t>(levelSum, 0, 127));
            const std::int64_t depth = c.depth0 + FloorDiv(dz * along * 256 + h * length, depthDivisor);
            int value = canvas.ShadeIndex(colour, level);
            if (dithered)
                value = canvas.DitherPattern(value)[(y & 7) * 8 + (x & 7)];
            const auto stored = static_cast<std::int16_t>(std::clamp<std::int64_t>(depth, -32767, 32767));
            if (pixels == nullptr || held == nullptr) {
                canvas.PlotPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), stored, value);
                continue;
            }
            if (*held >= stored)
                continue;
            *held = stored;
            BYTE* row = pixels + static_cast<std::size_t>(y) * rowBytes;
            if (bits == 8) {
                row[x] = static_cast<BYTE>(value);
            } else {
                BYTE& pair = row[x / 2];
                pair = (x & 1) != 0 ? static_cast<BYTE>((pair & 0xF0) | (value & 0x0F))
                                    : static_cast<BYTE>((pair & 0x0F) | ((value & 0x0F) << 4));
            }
            if (y < record->rows)
                record->Mark(y, x, x);
        }
    }
}

} // namespace

bool StoresDirectly(SphereCanvas& canvas)
{
    return canvas.StoreMode() == SphereShader::PixelStore::DirectDepthTested && canvas.Bits() != nullptr;
}

void DrawCylinder(SphereCanvas& canvas, const SceneCylinder& cylinder)
{
    if (!StoresDirectly(canvas)) {
        DrawRows(canvas, cylinder, 0, 32767, nullptr);
        return;
    }
    const SphereCanvas::DrawnRows record = canvas.BeginDrawing();
    DrawRows(canvas, cylinder, 0, 32767, &record);
}

void DrawCylinders(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders)
{
    for (const SceneCylinder& cylinder : cylinders)
        DrawCylinder(canvas, cylinder);
}

void DrawCylinderBand(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, int firstRow,
    int endRow, const SphereCanvas::DrawnRows& record)
{
    for (const SceneCylinder& cylinder : cylinders)
        DrawRows(canvas, cylinder, firstRow, endRow, &record);
}
