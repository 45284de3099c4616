#include "imaging/CylinderShader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// FloorDiv for d > 0 and |n| < 2^60 through the reciprocal, corrected to the exact quotient: a
// division per pixel costs more than the rest of the pixel.
std::int64_t FloorDivBy(std::int64_t n, std::int64_t d, double reciprocal)
{
    auto q = static_cast<std::int64_t>(static_cast<double>(n) * reciprocal);
    while (q * d > n)
        --q;
    while ((q + 1) * d <= n)
        ++q;
    return q;
}

// What a cylinder's pixels need, worked out once.
struct Prepared {
    std::int64_t x0, y0, depth0, dx, dy, dz;
    std::int64_t flat; // the axis's image, squared length
    std::int64_t reach; // perp^2 <= reach inside the radius
    std::int64_t reachRoot;
    std::int64_t length; // the axis's length in 1/256 pixel
    std::int64_t whole; // flat * length
    std::int64_t shadeA, shadeB;
    std::int64_t depthDivisor;
    double depthReciprocal;
    // The nearest depth any pixel of the cylinder can have, plus one: a pixel held at least this
    // near is skipped before it is shaded. The side's height over the axis is at most
    // r * 256 / 255 in depth (the length is rounded down), hence the share of r.
    std::int64_t nearest;
    int fine; // extra bits of the side's height for the light
    int left, right, bottom, top; // the bounding box inside the picture, inclusive
};

// The bounds and the run of columns of each row; false when the cylinder draws nothing in a
// picture of that size.
bool PrepareBounds(const SceneCylinder& c, int width, int height, Prepared& p)
{
    const std::int64_t r = c.radius;
    p.x0 = c.x0;
    p.y0 = c.y0;
    p.depth0 = c.depth0;
    p.dx = c.x1 - c.x0;
    p.dy = c.y1 - c.y0;
    p.dz = c.depth1 - c.depth0;
    p.flat = p.dx * p.dx + p.dy * p.dy;
    if (r <= 0 || p.flat == 0)
        return false;
    p.left = std::max<int>(0, static_cast<int>(std::min(c.x0, c.x1) - r - 1));
    p.right = std::min<int>(width - 1, static_cast<int>(std::max(c.x0, c.x1) + r + 1));
    p.bottom = std::max<int>(0, static_cast<int>(std::min(c.y0, c.y1) - r - 1));
    p.top = std::min<int>(height - 1, static_cast<int>(std::max(c.y0, c.y1) + r + 1));
    if (p.left > p.right || p.bottom > p.top)
        return false;
    p.reach = r * r * p.flat;
    if (p.reach >= (std::int64_t { 1 } << 60))
        return false; // an image far larger than any picture: only at the eye
    p.reachRoot = IntegerSqrt(p.reach);
    p.nearest = std::max(c.depth0, c.depth1) + r + 1 + r / 255;
    return true;
}

// The rest, wanted only once a pixel of the cylinder is seen; false when it draws nothing.
bool PrepareShade(const SceneCylinder& c, std::int64_t lx, std::int64_t ly, std::int64_t lz, Prepared& p)
{
    const std::int64_t r = c.radius;
    // As many extra bits as keep reach 4^fine below 2^62.
    p.fine
        = std::clamp((61 - static_cast<int>(std::bit_width(static_cast<std::uint64_t>(p.reach)))) / 2, 0, 6);
    p.length = IntegerSqrt((p.flat + p.dz * p.dz) << 16);
    if (p.length == 0)
        return false;
    p.whole = p.flat * p.length;

    // Shade: level = (perp a + h b) / (r flat), with a = e1.light |flat|^(1/2), b the same for e2
    // times the length; both exact integers before the one rounding into fixed point.
    const std::int64_t a = -p.dy * lx + p.dx * ly;
    const std::int64_t b = -p.dz * p.dx * lx - p.dz * p.dy * ly + p.flat * lz;
    p.shadeA = FloorDiv(a * One, r * p.flat);
    // b 2^28 may pass 63 bits: then one wide product, and back to 64 bits (at most 2^28 in size).
    std::int64_t divisorB = 0;
    if (b > -(std::int64_t { 1 } << 34) && b < (std::int64_t { 1 } << 34)
        && !__builtin_mul_overflow(r * p.flat, p.length, &divisorB)) {
        p.shadeB = FloorDiv(b * (One << 8), divisorB);
    } else {
        const Wide wideB = static_cast<Wide>(b) * (One << 8);
        const Wide wideDivisor = static_cast<Wide>(r * p.flat) * p.length;
        Wide quotientB = wideB / wideDivisor;
        if (wideB % wideDivisor != 0 && wideB < 0)
            --quotientB;
        p.shadeB = static_cast<std::int64_t>(quotientB);
    }
    // Depth: depth0 + (dz along 256 + h length) / (256 flat), one exact division per pixel
    // (both products stay below 2^58).
    p.depthDivisor = 256 * p.flat;
    p.depthReciprocal = 1.0 / static_cast<double>(p.depthDivisor);
    return true;
}

bool Prepare(const SceneCylinder& c, int width, int height, std::int64_t lx, std::int64_t ly, std::int64_t lz,
    Prepared& p)
{
    return PrepareBounds(c, width, height, p) && PrepareShade(c, lx, ly, lz, p);
}

typedef std::int16_t DepthLanes __attribute__((vector_size(16))); // NOLINT(modernize-use-using)

// Whether any of the eight depths from held on is less than its lane of nearest.
bool AnyLane(const std::int16_t* held, DepthLanes nearest)
{
    DepthLanes lanes;
    std::memcpy(&lanes, held, sizeof lanes);
    const DepthLanes open = lanes < nearest; // 0 or -1 per lane
    std::uint64_t halves[2] = {};
    std::memcpy(halves, &open, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// floor(n / d) for d > 0 as n steps by a fixed amount, without a division per step.
struct FloorSteps {
    std::int64_t quotient, remainder, divisor, stepQuotient, stepRemainder;

    FloorSteps(std::int64_t n, std::int64_t step, std::int64_t d)
        : quotient(FloorDiv(n, d))
        , remainder(n - quotient * d)
        , divisor(d)
        , stepQuotient(FloorDiv(step, d))
        , stepRemainder(step - stepQuotient * d)
    {
    }
    void Step()
    {
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
};

// Rank of each cylinder pixel of the frame, for a drawer that takes cylinders out of list order:
// at an equal depth the lower rank wins. Ranks are stored offset by the frame's base, which grows
// with every frame, so that what earlier frames left is below every rank of this one: not a
// cylinder's, never given up on a tie, without clearing anything.
struct RankRows {
    std::uint32_t* ranks = nullptr;
    std::uint32_t base = 0;
    std::size_t width = 0;

    std::uint32_t* Row(int y) const { return ranks + static_cast<std::size_t>(y) * width; }
};

// The cylinder's pixels in rows firstRow .. endRow - 1 against the depths (rows of width): a pixel
// is taken where it is nearer than what is held or, with ranks, as near and held by a cylinder of a
// greater rank. store(x, y, level, half) writes the picture of each pixel taken after its depth.
// p has its bounds; the shading part is prepared here when the first pixel is not already hidden.
// The column run of each row: |perp| <= reachRoot is the same test as perp^2 <= reach; with
// perp = dx qy - dy (x - x0) and e = dx sign(dy), the columns x0 - floor((reachRoot - e qy) / |dy|)
// .. x0 + floor((reachRoot + e qy) / |dy|), stepped row by row from the first.
class ColumnRuns {
public:
    ColumnRuns(const Prepared& p, int bottom)
        : x0(p.x0)
        , left(p.left)
        , right(p.right)
        , steep(p.dy != 0)
        , low(p.reachRoot - (p.dy > 0 ? p.dx : -p.dx) * (bottom - p.y0), -(p.dy > 0 ? p.dx : -p.dx),
              p.dy == 0 ? 1 : (p.dy > 0 ? p.dy : -p.dy))
        , high(p.reachRoot + (p.dy > 0 ? p.dx : -p.dx) * (bottom - p.y0), p.dy > 0 ? p.dx : -p.dx,
              p.dy == 0 ? 1 : (p.dy > 0 ? p.dy : -p.dy))
    {
    }
    std::int64_t First() const { return steep ? std::max(left, x0 - low.quotient) : left; }
    std::int64_t Last() const { return steep ? std::min(right, x0 + high.quotient) : right; }
    void Step()
    {
        low.Step();
        high.Step();
    }

private:
    std::int64_t x0, left, right;
    bool steep;
    FloorSteps low, high;
};

// Whether any pixel of the cylinder in rows bottom .. top lies within its radius where the depth
// held is less near than the cylinder can be; the first such row in firstSeen.
bool AnySeen(
    const Prepared& p, int bottom, int top, const std::int16_t* depths, std::size_t width, int& firstSeen)
{
    ColumnRuns runs(p, bottom);
    for (int y = bottom; y <= top; ++y, runs.Step()) {
        const std::int64_t qy = y - p.y0;
        const std::int64_t first = runs.First();
        const std::int64_t last = runs.Last();
        const std::int16_t* row = depths + static_cast<std::size_t>(y) * width;
        std::int64_t perp = p.dx * qy - p.dy * (first - p.x0);
        const auto seen = [&](std::int64_t x, std::int64_t perpAt) {
            return row[x] < p.nearest && perpAt <= (std::int64_t { 1 } << 30)
                && perpAt >= -(std::int64_t { 1 } << 30) && perpAt * perpAt <= p.reach;
        };
        std::int64_t x = first;
        if (p.nearest <= 32767) {
            const DepthLanes nearLanes = DepthLanes {} + static_cast<std::int16_t>(p.nearest);
            for (; x + 7 <= last; x += 8, perp -= 8 * p.dy) {
                if (!AnyLane(row + x, nearLanes))
                    continue;
                for (int lane = 0; lane < 8; ++lane) {
                    if (seen(x + lane, perp - lane * p.dy)) {
                        firstSeen = y;
                        return true;
                    }
                }
            }
        }
        for (; x <= last; ++x, perp -= p.dy) {
            if (seen(x, perp)) {
                firstSeen = y;
                return true;
            }
        }
    }
    return false;
}

// The cylinder's pixels in rows firstRow .. endRow - 1 against the depths (rows of width): a pixel
// is taken where it is nearer than what is held or, with ranks, as near and held by a cylinder of a
// greater rank. store(x, y, level, half) writes the picture of each pixel taken after its depth.
// p has its bounds; the shading part is prepared here once a pixel is not already hidden.
template <class Store>
void WalkRows(const SceneCylinder& c, Prepared& p, std::int64_t lx, std::int64_t ly, std::int64_t lz,
    int firstRow, int endRow, std::int16_t* depths, std::size_t width, const RankRows* ranks,
    std::int32_t rank, const SphereCanvas::DrawnRows* record, const Store& store)
{
    int bottom = std::max(p.bottom, firstRow);
    const int top = std::min(p.top, endRow - 1);
    if (bottom > top || !AnySeen(p, bottom, top, depths, width, bottom) || !PrepareShade(c, lx, ly, lz, p))
        return;
    // Copies the compiler may keep in registers: the picture's byte stores could alias p.
    const Store put = store;
    const auto rankOffset = static_cast<std::uint32_t>(rank);
    const std::int64_t dx = p.dx;
    const std::int64_t dy = p.dy;
    const std::int64_t x0 = p.x0;
    const std::int64_t y0 = p.y0;
    const std::int64_t nearest = p.nearest;
    const std::int64_t reach = p.reach;
    const std::int64_t length = p.length;
    const std::int64_t lengthDz = 256 * p.dz;
    const std::int64_t whole = p.whole;
    const std::int64_t depth0 = p.depth0;
    const std::int64_t depthDivisor = p.depthDivisor;
    const double depthReciprocal = p.depthReciprocal;
    const std::int64_t shadeA = p.shadeA;
    const std::int64_t shadeB = p.shadeB;
    const int fine = p.fine;
    ColumnRuns runs(p, bottom);
    for (int y = bottom; y <= top; ++y, runs.Step()) {
        const std::int64_t qy = y - y0;
        const std::int64_t first = runs.First();
        const std::int64_t last = runs.Last();
        if (first > last)
            continue;
        std::int16_t* row = depths + static_cast<std::size_t>(y) * width;
        std::uint32_t* rankRow = nullptr;
        int drawnFirst = INT_MAX;
        int drawnLast = -1;
        std::int64_t perp = dx * qy - dy * (first - x0);
        std::int64_t along = dx * (first - x0) + dy * qy;
        const auto pixel = [&](int x, std::int64_t perpAt, std::int64_t alongAt) {
            const std::int16_t held = row[x];
            if (held >= nearest)
                return;
            if (perpAt > (std::int64_t { 1 } << 30) || perpAt < -(std::int64_t { 1 } << 30))
                return; // beyond any radius (reach < 2^60), and its square would overflow
            const std::int64_t perp2 = perpAt * perpAt;
            if (perp2 > reach)
                return;
            // r sin t |flat|, in steps of 2^-fine for the light (a thin or short image has few
            // whole steps), whole for the depth and the ends.
            const std::int64_t hFine = IntegerSqrt((reach - perp2) << (2 * fine));
            const std::int64_t h = hFine >> fine;
            // The point's place on the axis, as a share of flat * length.
            const std::int64_t place = alongAt * length + h * lengthDz;
            if (place < 0 || place > whole)
                return;
            const std::int64_t depth
                = depth0 + FloorDivBy(lengthDz * alongAt + h * length, depthDivisor, depthReciprocal);
            const auto stored = static_cast<std::int16_t>(std::clamp<std::int64_t>(depth, -32767, 32767));
            if (stored < held)
                return;
            if (ranks != nullptr && rankRow == nullptr)
                rankRow = ranks->Row(y);
            if (stored == held && (rankRow == nullptr || rankRow[x] <= ranks->base + rankOffset))
                return;
            row[x] = stored;
            if (rankRow != nullptr)
                rankRow[x] = ranks->base + rankOffset;
            const std::int64_t levelSum
                = (perpAt * shadeA * (std::int64_t { 1 } << fine) + hFine * shadeB) >> (FixedShift + fine);
            const int level = static_cast<int>(std::clamp<std::int64_t>(levelSum, 0, 127));
            put(x, y, level, 2 * place < whole ? 0 : 1);
            drawnFirst = std::min(drawnFirst, x);
            drawnLast = x;
        };
        auto x = static_cast<int>(first);
        // Eight held depths at a time: where a cylinder runs behind what is there, most are nearer.
        if (nearest <= 32767) {
            const DepthLanes nearLanes = DepthLanes {} + static_cast<std::int16_t>(nearest);
            for (; x + 7 <= last; x += 8, perp -= 8 * dy, along += 8 * dx) {
                if (!AnyLane(row + x, nearLanes))
                    continue;
                for (int lane = 0; lane < 8; ++lane)
                    pixel(x + lane, perp - lane * dy, along + lane * dx);
            }
        }
        for (; x <= last; ++x, perp -= dy, along += dx)
            pixel(x, perp, along);
        if (record != nullptr && y < record->rows && drawnLast >= 0)
            record->Mark(y, drawnFirst, drawnLast);
    }
}

// 4- and 8-bit pixels, stored as PlotPixel would.
struct IndexedStore {
    const SphereShader* shader;
    BYTE* pixels;
    std::size_t rowBytes;
    int bits;
    bool dithered;
    int colours[2];

    void operator()(int x, int y, int level, int half) const
    {
        int value = shader->ShadeIndex(colours[half], level);
        if (dithered)
            value = shader->DitherPattern(value)[(y & 7) * 8 + (x & 7)];
        BYTE* row = pixels + static_cast<std::size_t>(y) * rowBytes;
        if (bits == 8) {
            row[x] = static_cast<BYTE>(value);
        } else {
            BYTE& pair = row[x / 2];
            pair = (x & 1) != 0 ? static_cast<BYTE>((pair & 0xF0) | (value & 0x0F))
                                : static_cast<BYTE>((pair & 0x0F) | ((value & 0x0F) << 4));
        }
    }
};

// 24-bit pixels (blue, green, red), each channel its intensity's value at the level.
struct TrueColourStore {
    BYTE* pixels;
    std::size_t rowBytes;
    const BYTE* channels[2][3]; // per half: the blue, green and red rows of 128 values

    void operator()(int x, int y, int level, int half) const
    {
        BYTE* pixel = pixels + static_cast<std::size_t>(y) * rowBytes + 3 * static_cast<std::size_t>(x);
        pixel[0] = channels[half][0][level];
        pixel[1] = channels[half][1][level];
        pixel[2] = channels[half][2][level];
    }
};

IndexedStore IndexedStoreFor(SphereCanvas& canvas, const SceneCylinder& c)
{
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t bits = 0;
    std::int32_t stride = 0;
    canvas.SurfaceInfo(width, height, bits, stride);
    return { &canvas, canvas.Bits(), static_cast<std::size_t>(stride), bits, canvas.Dither() != 0,
        { c.colour0 & 7, c.colour1 & 7 } };
}

// The cylinder's pixels in rows firstRow .. endRow - 1 through PlotPixel, for a canvas that does
// not let the drawer store them (depth tested there when the canvas tests).
void PlotRows(SphereCanvas& canvas, const SceneCylinder& c, int firstRow, int endRow)
{
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t bits = 0;
    std::int32_t stride = 0;
    canvas.SurfaceInfo(width, height, bits, stride);
    Prepared p {};
    if (!Prepare(c, width, height, canvas.LightX(), canvas.LightY(), canvas.LightZ(), p))
        return;
    const int bottom = std::max(p.bottom, firstRow);
    const int top = std::min(p.top, endRow - 1);
    const bool dithered = canvas.Dither() != 0;
    const bool tested = canvas.DepthBuffer::Enabled(-1) == 1;
    for (int y = bottom; y <= top; ++y) {
        const std::int64_t qy = y - p.y0;
        for (int x = p.left; x <= p.right; ++x) {
            const std::int16_t* held = canvas.At(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            if (tested && held != nullptr && *held >= p.nearest)
                continue;
            const std::int64_t qx = x - p.x0;
            const std::int64_t perp = p.dx * qy - p.dy * qx;
            if (perp > (std::int64_t { 1 } << 30) || perp < -(std::int64_t { 1 } << 30))
                continue;
            const std::int64_t perp2 = perp * perp;
            if (perp2 > p.reach)
                continue;
            const std::int64_t hFine = IntegerSqrt((p.reach - perp2) << (2 * p.fine));
            const std::int64_t h = hFine >> p.fine;
            const std::int64_t along = p.dx * qx + p.dy * qy;
            const std::int64_t place = along * p.length + h * p.dz * 256;
            if (place < 0 || place > p.whole)
                continue;
            const int colour = (2 * place < p.whole ? c.colour0 : c.colour1) & 7;
            const std::int64_t levelSum
                = (perp * p.shadeA * (std::int64_t { 1 } << p.fine) + hFine * p.shadeB)
                >> (FixedShift + p.fine);
            const int level = static_cast<int>(std::clamp<std::int64_t>(levelSum, 0, 127));
            const std::int64_t depth = p.depth0 + FloorDiv(p.dz * along * 256 + h * p.length, p.depthDivisor);
            int value = canvas.ShadeIndex(colour, level);
            if (dithered)
                value = canvas.DitherPattern(value)[(y & 7) * 8 + (x & 7)];
            const auto stored = static_cast<std::int16_t>(std::clamp<std::int64_t>(depth, -32767, 32767));
            canvas.PlotPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), stored, value);
        }
    }
}

// Rows firstRow .. endRow - 1 of the cylinders in list order, for a canvas that StoresDirectly.
void DrawListRows(SphereCanvas& canvas, const SceneCylinder* cylinders, std::size_t count, int firstRow,
    int endRow, const SphereCanvas::DrawnRows& record)
{
    std::int16_t* depths = canvas.At(0, 0);
    if (depths == nullptr)
        return;
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    for (std::size_t i = 0; i < count; ++i) {
        const SceneCylinder& c = cylinders[i];
        if (std::max(c.y0, c.y1) + static_cast<int>(c.radius) + 1 < firstRow
            || std::min(c.y0, c.y1) - static_cast<int>(c.radius) - 1 >= endRow)
            continue;
        Prepared p {};
        if (!PrepareBounds(c, width, height, p))
            continue;
        const IndexedStore store = IndexedStoreFor(canvas, c);
        WalkRows(c, p, canvas.LightX(), canvas.LightY(), canvas.LightZ(), firstRow, endRow, depths,
            static_cast<std::size_t>(width), nullptr, 0, &record, store);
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
        PlotRows(canvas, cylinder, 0, 32767);
        return;
    }
    const SphereCanvas::DrawnRows record = canvas.BeginDrawing();
    DrawListRows(canvas, &cylinder, 1, 0, 32767, record);
}

void DrawCylinders(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders)
{
    for (const SceneCylinder& cylinder : cylinders)
        DrawCylinder(canvas, cylinder);
}

void DrawCylinderBand(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, int firstRow,
    int endRow, const SphereCanvas::DrawnRows& record)
{
    DrawListRows(canvas, cylinders.data(), cylinders.size(), firstRow, endRow, record);
}

namespace {

// Sorts a band's keys as std::sort would: they come in list order, and the nearest depth in
// their upper half (below 2^21) is all that orders them further, so three stable counting passes
// of 7 bits over it do. space holds as many keys.
void SortKeys(std::uint64_t* first, std::uint64_t* last, std::uint64_t* space)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (count < 64) {
        std::sort(first, last);
        return;
    }
    std::uint64_t* from = first;
    std::uint64_t* to = space;
    for (int shift = 32; shift < 53; shift += 7) {
        std::size_t starts[129] = {};
        for (std::size_t k = 0; k < count; ++k)
            ++starts[((from[k] >> shift) & 127) + 1];
        for (int digit = 0; digit < 128; ++digit)
            starts[digit + 1] += starts[digit];
        for (std::size_t k = 0; k < count; ++k)
            to[starts[(from[k] >> shift) & 127]++] = from[k];
        std::swap(from, to);
    }
    if (from != first)
        std::copy_n(from, count, first);
}

} // namespace

bool CylinderDepthAt(const SceneCylinder& c, int x, int y, int& depth)
{
    Prepared p {};
    if (x < 0 || y < 0 || x > 32767 || y > 32767 || !Prepare(c, 32768, 32768, 0, 0, 0, p) || x < p.left
        || x > p.right || y < p.bottom || y > p.top)
        return false;
    const std::int64_t qx = x - p.x0;
    const std::int64_t qy = y - p.y0;
    const std::int64_t perp = p.dx * qy - p.dy * qx;
    if (perp > (std::int64_t { 1 } << 30) || perp < -(std::int64_t { 1 } << 30) || perp * perp > p.reach)
        return false;
    const std::int64_t h = IntegerSqrt(p.reach - perp * perp);
    const std::int64_t along = p.dx * qx + p.dy * qy;
    const std::int64_t place = along * p.length + h * p.dz * 256;
    if (place < 0 || place > p.whole)
        return false;
    const std::int64_t exact = p.depth0 + FloorDiv(p.dz * along * 256 + h * p.length, p.depthDivisor);
    depth = static_cast<int>(std::clamp<std::int64_t>(exact, -32767, 32767));
    return true;
}

void CylinderRasteriser::Bin(int height, const std::vector<SceneCylinder>& cylinders, const ChunkRunner& run)
{
    rowBand.resize(static_cast<std::size_t>(height));
    for (int b = 0; b < Bands; ++b)
        for (int y = height * b / Bands; y < height * (b + 1) / Bands; ++y)
            rowBand[static_cast<std::size_t>(y)] = b;
    const std::size_t count = cylinders.size();
    const std::size_t chunks = (count + BinChunk - 1) / BinChunk;
    chunkCounts.assign(chunks * Bands, 0);
    // The bands a cylinder's bounding rows meet: first and last, or none (first > last).
    const auto bandsOf = [&](const SceneCylinder& c, int& first, int& last) {
        const int low = std::max(0, std::min<int>(c.y0, c.y1) - c.radius - 1);
        const int high = std::min(height - 1, std::max<int>(c.y0, c.y1) + c.radius + 1);
        if (c.radius <= 0 || low > high) {
            first = 1;
            last = 0;
            return;
        }
        first = rowBand[static_cast<std::size_t>(low)];
        last = rowBand[static_cast<std::size_t>(high)];
    };
    run(count, chunks, [&](std::size_t chunk) {
        std::int32_t* counts = chunkCounts.data() + chunk * Bands;
        const std::size_t end = std::min(count, (chunk + 1) * BinChunk);
        for (std::size_t i = chunk * BinChunk; i < end; ++i) {
            int first = 0;
            int last = 0;
            bandsOf(cylinders[i], first, last);
            for (int b = first; b <= last; ++b)
                ++counts[b];
        }
    });
    // Each chunk's entries of a band after the earlier chunks' ones.
    bandStarts.assign(Bands + 1, 0);
    std::int64_t total = 0;
    for (int b = 0; b < Bands; ++b) {
        bandStarts[static_cast<std::size_t>(b)] = total;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            std::int32_t& n = chunkCounts[chunk * Bands + static_cast<std::size_t>(b)];
            const std::int64_t at = total;
            total += n;
            n = static_cast<std::int32_t>(at - bandStarts[static_cast<std::size_t>(b)]);
        }
    }
    bandStarts[Bands] = total;
    keys.resize(static_cast<std::size_t>(total));
    run(count, chunks, [&](std::size_t chunk) {
        std::int32_t* offsets = chunkCounts.data() + chunk * Bands;
        const std::size_t end = std::min(count, (chunk + 1) * BinChunk);
        for (std::size_t i = chunk * BinChunk; i < end; ++i) {
            int first = 0;
            int last = 0;
            const SceneCylinder& c = cylinders[i];
            bandsOf(c, first, last);
            // Front to back by the nearest depth, then in list order.
            const std::int64_t nearest = std::max(c.depth0, c.depth1) + c.radius;
            const auto key = static_cast<std::uint64_t>((std::int64_t { 1 } << 20) - nearest) << 32
                | static_cast<std::uint32_t>(i);
            for (int b = first; b <= last; ++b)
                keys[static_cast<std::size_t>(bandStarts[static_cast<std::size_t>(b)] + offsets[b]++)] = key;
        }
    });
}

template <class StoreFor>
void CylinderRasteriser::DrawBands(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders,
    const ChunkRunner& run, const SphereCanvas::DrawnRows* record, const StoreFor& storeFor)
{
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    std::int16_t* depths = canvas.At(0, 0);
    if (depths == nullptr || width <= 0 || height <= 0 || cylinders.empty()
        || cylinders.size() > static_cast<std::size_t>(INT32_MAX))
        return;
    Bin(height, cylinders, run);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // This frame's ranks are rankBase .. rankBase + size - 1; where they would wrap, the ranks
    // start again from a cleared buffer.
    const auto count = static_cast<std::uint32_t>(cylinders.size());
    if (ranks.size() != pixels || rankBase > UINT32_MAX - count) {
        ranks.assign(pixels, 0);
        rankBase = 1;
    }
    const RankRows rows { ranks.data(), rankBase, static_cast<std::size_t>(width) };
    rankBase += count;
    const std::int64_t lx = canvas.LightX();
    const std::int64_t ly = canvas.LightY();
    const std::int64_t lz = canvas.LightZ();
    sortSpace.resize(keys.size());
    const auto tiles = static_cast<std::size_t>((width + TileColumns - 1) / TileColumns);
    tileDepths.resize(tiles * Bands);
    tileStale.resize(tiles * Bands);
    run(cylinders.size(), Bands, [&](std::size_t band) {
        const auto b = static_cast<int>(band);
        const int firstRow = height * b / Bands;
        const int endRow = height * (b + 1) / Bands;
        std::uint64_t* first = keys.data() + bandStarts[band];
        std::uint64_t* last = keys.data() + bandStarts[band + 1];
        SortKeys(first, last, sortSpace.data() + bandStarts[band]);
        // Per tile of the band (its rows, TileColumns columns) the least depth held, worked out
        // again when asked after a cylinder drew there: a cylinder no nearer than that in every
        // tile it reaches is hidden whole.
        std::int16_t* tileDepth = tileDepths.data() + band * tiles;
        std::uint8_t* stale = tileStale.data() + band * tiles;
        std::fill_n(stale, tiles, std::uint8_t { 1 });
        std::fill_n(tileDepth, tiles, std::int16_t { -32768 });
        // Whether the tile may hold a depth less than nearest: the value kept stays a bound after
        // later cylinders drew there, so it is worked out again only when it does not settle it.
        const auto open = [&](std::size_t tile, int nearest) {
            if (tileDepth[tile] >= nearest)
                return false;
            if (stale[tile] != 0) {
                const int left = static_cast<int>(tile) * TileColumns;
                const int right = std::min(width, left + TileColumns);
                std::int16_t least = 32767;
                for (int y = firstRow; y < endRow; ++y) {
                    const std::int16_t* row
                        = depths + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                    for (int x = left; x < right; ++x)
                        least = std::min(least, row[x]);
                }
                tileDepth[tile] = least;
                stale[tile] = 0;
            }
            return tileDepth[tile] < nearest;
        };
        for (const std::uint64_t* key = first; key != last; ++key) {
            const auto i = static_cast<std::int32_t>(*key & 0xFFFFFFFFu);
            const SceneCylinder& c = cylinders[static_cast<std::size_t>(i)];
            const int r = c.radius;
            const int left = std::max(0, std::min<int>(c.x0, c.x1) - r - 1);
            const int right = std::min(width - 1, std::max<int>(c.x0, c.x1) + r + 1);
            if (left > right)
                continue;
            const auto firstTile = static_cast<std::size_t>(left / TileColumns);
            const auto lastTile = static_cast<std::size_t>(right / TileColumns);
            // As Prepared's nearest: no pixel of the cylinder is as near.
            const int nearest = std::max(c.depth0, c.depth1) + r + 1 + r / 255;
            bool seen = false;
            for (std::size_t tile = firstTile; tile <= lastTile && !seen; ++tile)
                seen = open(tile, nearest);
            if (!seen)
                continue;
            Prepared p {};
            if (!PrepareBounds(c, width, height, p))
                continue;
            const auto store = storeFor(static_cast<std::size_t>(i));
            WalkRows(c, p, lx, ly, lz, firstRow, endRow, depths, static_cast<std::size_t>(width), &rows, i,
                record, store);
            std::fill(stale + firstTile, stale + lastTile + 1, std::uint8_t { 1 });
        }
    });
}

void CylinderRasteriser::Draw(
    SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders, const ChunkRunner& run)
{
    if (!StoresDirectly(canvas)) {
        DrawCylinders(canvas, cylinders);
        return;
    }
    const SphereCanvas::DrawnRows record = canvas.BeginDrawing();
    DrawBands(canvas, cylinders, run, &record,
        [&](std::size_t i) { return IndexedStoreFor(canvas, cylinders[i]); });
}

bool CylinderRasteriser::DrawTrueColour(SphereCanvas& canvas, const std::vector<SceneCylinder>& cylinders,
    const std::vector<std::uint32_t>& colours, const Lighting& lighting, const ChunkRunner& run)
{
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    if (canvas.BitsPerPixel() != 24 || canvas.DepthBuffer::Width() != width
        || canvas.DepthBuffer::Height() != height || canvas.Bits() == nullptr
        || colours.size() != 2 * cylinders.size())
        return false;
    levels.Build(lighting);
    BYTE* const pixels = canvas.Bits();
    const auto rowBytes = static_cast<std::size_t>(canvas.Stride());
    const auto rowOf = [this](std::uint32_t channel) { return levels.Row(channel); };
    // Marked as drawn, so that the next frame's clear of the drawn columns takes these pixels too.
    const SphereCanvas::DrawnRows record = canvas.BeginDrawing();
    DrawBands(canvas, cylinders, run, &record, [&](std::size_t i) {
        TrueColourStore store { pixels, rowBytes, {} };
        for (int half = 0; half < 2; ++half) {
            const std::uint32_t rgb = colours[2 * i + static_cast<std::size_t>(half)];
            store.channels[half][0] = rowOf(rgb);
            store.channels[half][1] = rowOf(rgb >> 8);
            store.channels[half][2] = rowOf(rgb >> 16);
        }
        return store;
    });
    return true;
}
