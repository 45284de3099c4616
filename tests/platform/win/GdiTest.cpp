// Device contexts on surfaces: defaults, lines and raster operations, fills, text, objects.
#include "platform/win/Gdi.h"
#include "platform/win/TextRenderer.h"

#include "WinTest.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using GdiTest = WinTest;

TEST_F(GdiTest, NewDCHasTheDefaultState)
{
    SurfaceDC screen(4, 4);
    ASSERT_TRUE(screen.dc);
    EXPECT_EQ(WindowFromDC(screen.dc), HWND(7));
    EXPECT_EQ(GetDCSurface(screen.dc), &screen.surface);
    EXPECT_EQ(GetROP2(screen.dc), R2_COPYPEN);
    // The setters return the value they replace, so the defaults are read by setting something
    // else.
    EXPECT_EQ(SetBkColor(screen.dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetTextColor(screen.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(screen.dc, TRANSPARENT), OPAQUE);
    HGDIOBJ pen = SelectObject(screen.dc, GetStockObject(WHITE_PEN));
    EXPECT_EQ(pen, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(screen.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(MoveTo(screen.dc, 3, 2), 0u) << "the position starts at (0, 0)";
    // The old position comes back packed, x in the low word and y in the high word: (3, 2) is
    // 0x00020003.
    EXPECT_EQ(MoveTo(screen.dc, 0, 0), static_cast<DWORD>(MAKELPARAM(3, 2)));
    EXPECT_EQ(GetDeviceCaps(screen.dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(screen.dc, BITSPIXEL), 24);
    // Changes what the existing DC reports as well: 4 planes of 1 bit give 4 bits, hence 16
    // colours.
    SetDisplayFormat(4, 1); // a 16-colour display, as tests simulate it
    EXPECT_EQ(GetDeviceCaps(screen.dc, PLANES), 4);
    EXPECT_EQ(GetDeviceCaps(screen.dc, BITSPIXEL), 1);

    // The state belongs to the DC: a second one on the same surface starts afresh.
    HDC other = CreateSurfaceDC(&screen.surface, HWND(7));
    // The first DC was switched to TRANSPARENT above. Getting OPAQUE back here shows that the mode
    // is not kept with the surface they share.
    EXPECT_EQ(SetBkMode(other, OPAQUE), OPAQUE);
    EXPECT_EQ(SetROP2(other, R2_NOT), R2_COPYPEN);
    EXPECT_EQ(SetROP2(other, 7), 0) << "raster operations not offered are refused";
    // The refused call must also leave the earlier operation in force.
    EXPECT_EQ(GetROP2(other), R2_NOT);
    DeleteSurfaceDC(other);
}

// Lines from (10, 10) in every octant and along the axes.
struct LineCase {
    // Offsets from the start point. At most 6 either way, they keep the end point between 4 and
    // 16, well inside the 21 x 21 surface, so clipping plays no part.
    int dx, dy;
};
// The full circle in steps of 6 and 2 covers shallow, steep, diagonal and axis-parallel lines; the
// last three entries are lines of a single pixel.
const LineCase LineCases[] = {
    { 6, 0 },
    { 6, 2 },
    { 6, 6 },
    { 2, 6 },
    { 0, 6 },
    { -2, 6 },
    { -6, 6 },
    { -6, 2 },
    { -6, 0 },
    { -6, -2 },
    { -6, -6 },
    { -2, -6 },
    { 0, -6 },
    { 2, -6 },
    { 6, -6 },
    { 6, -2 },
    { 1, 0 },
    { 0, -1 },
    { 1, 1 },
};

TEST_F(GdiTest, LineCoversItsStartButNotItsEndPixel)
{
    for (const LineCase& c : LineCases) {
        SurfaceDC screen(21, 21);
        int x1 = 10 + c.dx;
        int y1 = 10 + c.dy;
        (void)MoveTo(screen.dc, 10, 10);
        EXPECT_EQ(LineTo(screen.dc, x1, y1), TRUE);
        // Taken before the checks so that a failure prints the line as it was drawn.
        std::string picture = Picture(screen.surface);
        SCOPED_TRACE("to (" + std::to_string(x1) + ", " + std::to_string(y1) + ")\n" + picture);
        EXPECT_EQ(screen.surface.At(10, 10), Black) << "start pixel";
        EXPECT_EQ(screen.surface.At(x1, y1), White) << "end pixel";
        // One pixel per step of the major axis, each inside the line's box.
        int steps = std::max(std::abs(c.dx), std::abs(c.dy));
        // On a diagonal both distances are equal and both coordinates advance at every step, so
        // either axis would do; the tie goes to x.
        bool xMajor = std::abs(c.dx) >= std::abs(c.dy);
        int drawn = 0;
        // One slot more than there are pixels, because a wrongly drawn end pixel would fall on
        // index steps.
        std::vector<int> perStep(static_cast<std::size_t>(steps + 1), 0);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                if (screen.surface.At(x, y) == Black) {
                    ++drawn;
                    EXPECT_TRUE(x >= std::min(10, x1) && x <= std::max(10, x1) && y >= std::min(10, y1)
                        && y <= std::max(10, y1))
                        << "stray pixel (" << x << ", " << y << ")";
                    // Distance from the start along the longer axis, which numbers the line's
                    // pixels from 0.
                    int step = std::abs(xMajor ? x - 10 : y - 10);
                    // A stray pixel can lie further away than the line is long. It is reported
                    // above already and must not index past the vector.
                    if (step <= steps)
                        ++perStep[static_cast<std::size_t>(step)];
                }
        // Together with the loop below this rules out gaps and doubled pixels: a line by (6, 2)
        // has six pixels, one for each x from 10 to 15.
        EXPECT_EQ(drawn, steps);
        for (int s = 0; s < steps; ++s)
            EXPECT_EQ(perStep[static_cast<std::size_t>(s)], 1) << "step " << s;
        // The position moved to the end point.
        EXPECT_EQ(MoveTo(screen.dc, 0, 0),
            static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(x1), static_cast<WORD>(y1))));
    }
}

TEST_F(GdiTest, LinesAreClippedAndZeroLengthDrawsNothing)
{
    SurfaceDC screen(8, 8);
    (void)MoveTo(screen.dc, 3, 3);
    // Start and end are the same pixel, and the end is not drawn. The call still succeeds.
    EXPECT_EQ(LineTo(screen.dc, 3, 3), TRUE);
    EXPECT_EQ(Picture(screen.surface).find('#'), std::string::npos);
    // Far outside on both ends: only the diagonal inside the surface is drawn.
    (void)MoveTo(screen.dc, -100, -100);
    // Clipping must not bend the line: with slope 1 through (-100, -100) it has to meet the
    // surface at (0, 0), (1, 1) and so on to (7, 7).
    EXPECT_EQ(LineTo(screen.dc, 100000, 100000), TRUE);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(screen.surface.At(i, i), Black) << i << "\n" << Picture(screen.surface);
}

TEST_F(GdiTest, NotTwiceRestoresThePixels)
{
    // A picture of distinct colours, so that an inversion of the wrong channel would show.
    SurfaceDC screen(16, 12);
    // The sum stays below 24 bits, so it cannot disturb the alpha: the largest, at (15, 11), is
    // 0x6EFC02.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            screen.surface.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 0x100F + y * 0x0A0103);
    const std::vector<std::uint32_t> original = screen.surface.pixels;
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN old = SelectObject(screen.dc, red);
    // Must be set before the figures are drawn, since lines and rectangles take the operation from
    // the DC at the time of the call.
    EXPECT_EQ(SetROP2(screen.dc, R2_NOT), R2_COPYPEN);
    auto wireframe = [&] {
        // Crossing lines and a rectangle: each pixel is inverted once per figure.
        (void)MoveTo(screen.dc, 0, 0);
        (void)LineTo(screen.dc, 15, 11);
        (void)MoveTo(screen.dc, 15, 0);
        (void)LineTo(screen.dc, 0, 11);
        (void)Rectangle(screen.dc, 2, 2, 9, 7);
    };
    // Where two figures cross, a pixel is inverted twice and looks untouched after this pass, so
    // the checks below use pixels covered by one figure.
    wireframe();
    // The pen's colour plays no part: the pixel is 255 - v in each channel.
    EXPECT_EQ(screen.surface.At(0, 0), 0xFF000000u | (~original[0] & 0xFFFFFFu))
        << Hex(screen.surface.At(0, 0));
    // The rectangle spans x 2 to 8 and y 2 to 6, and neither line passes through (4, 4): its brush
    // fill is inverted as well, not just the outline.
    EXPECT_EQ(screen.surface.At(4, 4), 0xFF000000u | (~original[4 * 16 + 4] & 0xFFFFFFu))
        << "inside the rectangle";
    // Drawing the same figures again undoes them, as 255 - (255 - v) is v, wherever they cross.
    wireframe();
    EXPECT_EQ(screen.surface.pixels, original);
    (void)SelectObject(screen.dc, old);
    // Works because the old pen was selected back first; a selected pen cannot be deleted.
    EXPECT_TRUE(DeleteObject(red));
}

TEST_F(GdiTest, FillRectCoversLeftToRightMinusOne)
{
    // Right and bottom are exclusive: { 1, 1, 4, 3 } covers x 1 to 3 and y 1 to 2. Empty and
    // inverted rectangles paint nothing.
    struct Case {
        const char* name;
        RECT rect;
        const char* expected;
    } const cases[] = {
        { "inside", { 1, 1, 4, 3 }, "......\n.###..\n.###..\n......\n" },
        { "empty width", { 3, 1, 3, 3 }, "......\n......\n......\n......\n" },
        { "inverted", { 4, 3, 1, 1 }, "......\n......\n......\n......\n" },
        { "clipped", { -2, -2, 2, 2 }, "##....\n##....\n......\n......\n" },
        { "covering", { -100, -100, 100, 100 }, "######\n######\n######\n######\n" },
    };
    for (const Case& c : cases) {
        SurfaceDC screen(6, 4);
        (void)SetROP2(screen.dc, R2_NOT); // ignored by FillRect
        // Success is expected for the empty and inverted rectangles too; having nothing to paint
        // is not a failure.
        EXPECT_NE(FillRect(screen.dc, &c.rect, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_EQ(Picture(screen.surface), c.expected) << c.name;
    }
    SurfaceDC screen(6, 4);
    RECT all { 0, 0, 6, 4 };
    EXPECT_NE(FillRect(screen.dc, &all, HBRUSH(GetStockObject(NULL_BRUSH))), 0) << "hollow: nothing to fill";
    EXPECT_EQ(Picture(screen.surface).find('#'), std::string::npos);
    HBRUSH grey = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    EXPECT_NE(FillRect(screen.dc, &all, grey), 0);
    // The far corner, to show that a rectangle as large as the surface reaches its last column and
    // row.
    EXPECT_EQ(screen.surface.At(5, 3), 0xFFC0C0C0u);
}

TEST_F(GdiTest, RectangleOutlinesWithPenAndFillsWithBrush)
{
    SurfaceDC screen(6, 5);
    HBRUSH grey = CreateSolidBrush(RGB(10, 20, 30));
    HBRUSH old = SelectObject(screen.dc, grey);
    // As with FillRect, right and bottom are exclusive, so the outline runs along 1 and 4 and
    // leaves a 2 x 2 inside for the brush.
    EXPECT_EQ(Rectangle(screen.dc, 1, 1, 5, 5), TRUE);
    EXPECT_EQ(Picture(screen.surface), "......\n.####.\n.#oo#.\n.#oo#.\n.####.\n");
    // A COLORREF has red in its lowest byte, a surface pixel has blue there. RGB(10, 20, 30) must
    // therefore arrive as 0x0A141E, not reversed.
    EXPECT_EQ(screen.surface.At(2, 2), 0xFF0A141Eu) << Hex(screen.surface.At(2, 2));
    // A hollow brush leaves the inside as it was.
    (void)SelectObject(screen.dc, GetStockObject(HOLLOW_BRUSH));
    // Clears the grey left by the first rectangle, so a fill by the hollow brush would stand out
    // from white.
    RECT inside { 2, 2, 4, 4 };
    (void)FillRect(screen.dc, &inside, HBRUSH(GetStockObject(WHITE_BRUSH)));
    (void)SelectObject(screen.dc, GetStockObject(WHITE_PEN));
    // The white pen paints over the black outline, so a fully white surface means the outline was
    // redrawn and the inside left alone.
    EXPECT_EQ(Rectangle(screen.dc, 1, 1, 5, 5), TRUE);
    EXPECT_EQ(Picture(screen.surface), "......\n......\n......\n......\n......\n");
    (void)SelectObject(screen.dc, old);
    EXPECT_TRUE(DeleteObject(grey));
}

// Measures 7 x 11 pixels per character and records what it was asked to draw.
struct FakeRenderer final : TextRenderer {
    // Holds the text as a string of its own, so a record stays readable after the draw call has
    // returned.
    struct Call {
        int x, y;
        std::string text;
        COLORREF colour;
    };
    // Grows with each Draw until the test clears it.
    std::vector<Call> calls;
    // Looks at the length alone, which makes positions easy to work out by hand: five characters
    // are 35 x 11 whatever they are.
    void Measure(const char*, int length, int* width, int* height) override
    {
        *width = 7 * length;
        *height = 11;
    }
    // Leaves the surface untouched, so what the tests find on it is the background box and nothing
    // else.
    void Draw(Surface&, int x, int y, const char* utf8, int length, COLORREF text) override
    {
        // Takes exactly length bytes, so the text needs no terminator there.
        calls.push_back({ x, y, std::string(utf8, static_cast<std::size_t>(length)), text });
    }
};

constexpr UINT Centred = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP;
// Pins the combined value of the four flags, so a changed constant stops the build.
static_assert(Centred == 0x125);

TEST_F(GdiTest, DrawTextCentresAnOpaqueBox)
{
    FakeRenderer renderer;
    // Registers a local object, so it has to be withdrawn before the test returns.
    SetTextRenderer(&renderer);
    // Half pixels are dropped: in the offset rectangle 10 + (21 - 14) / 2 gives 13 and 20 + (20 -
    // 11) / 2 gives 24. Negative halves go towards zero, so the wide text starts at 10 - 12 = -2.
    struct Case {
        const char* name;
        const char* text;
        RECT rect;
        // What the renderer must receive: a doubled & becomes one, a single & disappears. The box
        // is measured on this text, three characters for the last case, hence x = (100 - 21) / 2 =
        // 39.
        const char* shown;
        int x, y; // the box's top-left corner
    } const cases[] = {
        { "centred", "Hello", { 0, 0, 100, 40 }, "Hello", 32, 14 }, // (100 - 35) / 2, (40 - 11) / 2
        { "offset rect", "Hi", { 10, 20, 31, 40 }, "Hi", 13, 24 },
        { "wider than rect, not clipped", "Hello", { 10, 0, 20, 5 }, "Hello", -2, -3 }, // (10 - 35) / 2 = -12
        { "prefix marks", "&&A&b", { 0, 0, 100, 40 }, "&Ab", 39, 14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceDC screen(120, 60, SentinelPixel);
        // A copy, because the cases are constant and DrawText takes a pointer to a rectangle it
        // may write to.
        RECT rect = c.rect;
        (void)SetBkColor(screen.dc, RGB(0, 0, 255));
        (void)SetTextColor(screen.dc, RGB(255, 255, 0));
        renderer.calls.clear();
        // Length -1 means the text ends at its terminator. The result is the text's height as
        // measured, even where the rectangle is just 5 high.
        EXPECT_EQ(DrawText(screen.dc, c.text, -1, &rect, Centred), 11);
        ASSERT_EQ(renderer.calls.size(), 1u);
        EXPECT_EQ(renderer.calls[0].text, c.shown);
        EXPECT_EQ(renderer.calls[0].x, c.x);
        EXPECT_EQ(renderer.calls[0].y, c.y);
        EXPECT_EQ(renderer.calls[0].colour, RGB(255, 255, 0));
        // The box is exactly the text's extent, in the background colour, clipped to the surface.
        int width = 7 * static_cast<int>(std::strlen(c.shown));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                bool inBox = x >= c.x && x < c.x + width && y >= c.y && y < c.y + 11;
                // The background is pure blue, which would turn red if the channels were swapped
                // on the way from COLORREF to pixel.
                ASSERT_EQ(screen.surface.At(x, y), inBox ? 0xFF0000FFu : SentinelPixel)
                    << "(" << x << ", " << y << ")";
            }
    }
    // Without this the registered pointer would outlive the local renderer.
    SetTextRenderer(nullptr);
}

TEST_F(GdiTest, DrawTextTransparentAndWithoutRenderer)
{
    FakeRenderer renderer;
    SetTextRenderer(&renderer);
    SurfaceDC screen(40, 20, SentinelPixel);
    RECT rect { 0, 0, 40, 20 };
    (void)SetBkMode(screen.dc, TRANSPARENT);
    EXPECT_EQ(DrawText(screen.dc, "abc", 2, &rect, Centred), 11);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].text, "ab") << "the length counts";
    EXPECT_EQ(Picture(screen.surface).find_first_not_of("o\n"), std::string::npos) << "no box";

    // Without a renderer: 8 x 16 cells, the default white box, no glyphs.
    SetTextRenderer(nullptr);
    // A new DC, because the one above was switched to TRANSPARENT and would draw no box.
    SurfaceDC plain(40, 20, SentinelPixel);
    EXPECT_EQ(DrawText(plain.dc, "ab", -1, &rect, Centred), 16);
    EXPECT_EQ(plain.surface.At(12, 2), White); // box 12..27 x 2..17
    EXPECT_EQ(plain.surface.At(27, 17), White);
    // These three pixels touch the box from outside, on its left, right and lower edge, and so fix
    // its size.
    EXPECT_EQ(plain.surface.At(11, 2), SentinelPixel);
    EXPECT_EQ(plain.surface.At(28, 17), SentinelPixel);
    EXPECT_EQ(plain.surface.At(12, 18), SentinelPixel);
}

TEST_F(GdiTest, DeleteObjectRules)
{
    SurfaceDC screen(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    ASSERT_TRUE(pen);
    EXPECT_EQ(LiveGdiObjects(), gdiBefore + 1);
    HPEN old = SelectObject(screen.dc, pen);
    EXPECT_FALSE(DeleteObject(pen)) << "still selected";
    EXPECT_EQ(LiveGdiObjects(), gdiBefore + 1);
    // Getting the pen back proves that the failed deletion left it selected.
    EXPECT_EQ(SelectObject(screen.dc, old), pen);

    SetDeleteObjectFailure(true);
    EXPECT_FALSE(DeleteObject(pen)) << "injected failure";
    EXPECT_EQ(LiveGdiObjects(), gdiBefore + 1) << "and the pen is still there";
    // The injected failure stays on until it is switched off, so the real deletion has to wait for
    // this.
    SetDeleteObjectFailure(false);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(LiveGdiObjects(), gdiBefore);
    EXPECT_FALSE(DeleteObject(pen)) << "stale handle";
    EXPECT_FALSE(SelectObject(screen.dc, pen)) << "stale handle";

    // Stock objects: deleting succeeds and deletes nothing, even while selected.
    for (int stock : { WHITE_PEN, BLACK_PEN, BLACK_BRUSH, WHITE_BRUSH, LTGRAY_BRUSH, NULL_BRUSH }) {
        SCOPED_TRACE(stock);
        HGDIOBJ object = GetStockObject(stock);
        ASSERT_TRUE(object);
        EXPECT_TRUE(DeleteObject(object));
        // The number must still lead to the same handle after the deletion that reported success.
        EXPECT_EQ(GetStockObject(stock), object);
        EXPECT_TRUE(SelectObject(screen.dc, object));
    }
    EXPECT_FALSE(GetStockObject(9)) << "no stock object of that number";
    EXPECT_FALSE(DeleteObject(HGDIOBJ()));
}

TEST_F(GdiTest, BitmapsSelectIntoOneMemoryDCAtATime)
{
    SurfaceDC screen(4, 4);
    HDC memory = CreateCompatibleDC(screen.dc);
    // A memory DC needs no reference DC: the zero handle is accepted here.
    HDC second = CreateCompatibleDC(HDC());
    ASSERT_TRUE(memory);
    ASSERT_TRUE(second);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 5, 3);
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(SelectObject(screen.dc, bitmap)) << "a window DC takes no bitmap";
    // Selecting the bitmap ties it to this DC. Until that ends it can be neither selected into
    // another DC nor deleted, as the next checks show.
    HBITMAP original = SelectObject(memory, bitmap);
    EXPECT_TRUE(original) << "a memory DC starts with a bitmap of its own";
    EXPECT_FALSE(SelectObject(second, bitmap)) << "already selected elsewhere";
    EXPECT_FALSE(DeleteObject(bitmap));

    BITMAP info;
    // Prefilled so that a field GetObject fails to write cannot hold the expected value by chance.
    std::memset(&info, Sentinel, sizeof info);
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Five pixels of 4 bytes each.
    EXPECT_EQ(info.bmWidthBytes, 20);

    // Drawing through the memory DC reaches the bitmap's pixels.
    const Surface* pixels = GetBitmapSurface(bitmap);
    // The pointer is used up to the deletion of the bitmap; afterwards the lookup by handle yields
    // null.
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->At(4, 2), Black) << "a new bitmap is black";
    RECT all { 0, 0, 5, 3 };
    (void)FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(pixels->At(4, 2), White);

    // Deleting the DC deselects: then the bitmap can be deleted.
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetBitmapSurface(bitmap), nullptr);
    // A side of zero, or one that is too large, yields no bitmap.
    EXPECT_FALSE(CreateCompatibleBitmap(screen.dc, 0, 3));
    EXPECT_FALSE(CreateCompatibleBitmap(screen.dc, 40000, 3));
}

TEST_F(GdiTest, BitBltCopiesClippedRectangles)
{
    SurfaceDC screen(6, 4);
    HDC memory = CreateCompatibleDC(screen.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 3, 2); // black
    HBITMAP original = SelectObject(memory, bitmap);
    // Marks the top-left source pixel, so the copies show which part of the bitmap arrived. The
    // other five stay black.
    GetBitmapSurfaceForWriting(bitmap)->Row(0)[0] = 0xFF123456u;
    // The 3 x 2 target hangs over the right and bottom edges. Just two pixels of the source's top
    // row fit, the marked one first.
    EXPECT_EQ(BitBlt(screen.dc, 4, 3, 3, 2, memory, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(Picture(screen.surface), "......\n......\n......\n....o#\n");
    EXPECT_EQ(screen.surface.At(4, 3), 0xFF123456u);
    // Here the marked pixel falls off the surface: the source must be shifted along with the
    // clipped target, so its black pixels (1, 1) and (2, 1) land at (0, 0) and (1, 0).
    EXPECT_EQ(BitBlt(screen.dc, -1, -1, 3, 2, memory, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(Picture(screen.surface), "##....\n......\n......\n....o#\n");
    EXPECT_EQ(BitBlt(screen.dc, 0, 0, 3, 2, memory, 0, 0, 0x00EE0086), FALSE) << "only SRCCOPY";
    // Overlapping copy on one surface: moved down by one row without smearing.
    SurfaceDC strip(1, 4);
    for (int y = 0; y < 4; ++y)
        strip.surface.Row(y)[0] = 0xFF000000u | static_cast<std::uint32_t>(y);
    // Source rows 0 to 2 go to rows 1 to 3. Copied from the top down, row 0 would overwrite row 1
    // before that was read, and the strip would end up as row 0 throughout.
    EXPECT_EQ(BitBlt(strip.dc, 0, 1, 1, 3, strip.dc, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(strip.surface.pixels,
        (std::vector<std::uint32_t> { 0xFF000000u, 0xFF000000u, 0xFF000001u, 0xFF000002u }));
    (void)SelectObject(memory, original);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, CallsOnDCZeroOrHandleZeroDoNothing)
{
    // Default-constructed, this is the zero handle that GetDC-style failures would hand on.
    HDC none;
    RECT rect { 0, 0, 4, 4 };
    // The wrappers bring results of different types to one integer, so a single loop can expect 0
    // from them. The other arguments are mostly valid, which leaves the zero handle as the reason
    // for doing nothing.
    const std::vector<std::pair<const char*, std::function<std::uint32_t()>>> calls = {
        { "MoveTo", [&] { return MoveTo(none, 1, 1); } },
        { "LineTo", [&] { return static_cast<std::uint32_t>(LineTo(none, 1, 1)); } },
        { "FillRect",
            [&] {
                return static_cast<std::uint32_t>(FillRect(none, &rect, HBRUSH(GetStockObject(BLACK_BRUSH))));
            } },
        { "Rectangle", [&] { return static_cast<std::uint32_t>(Rectangle(none, 0, 0, 2, 2)); } },
        { "DrawText", [&] { return static_cast<std::uint32_t>(DrawText(none, "x", 1, &rect, Centred)); } },
        { "SetBkColor", [&] { return SetBkColor(none, 5); } },
        { "SetTextColor", [&] { return SetTextColor(none, 5); } },
        { "SetBkMode", [&] { return static_cast<std::uint32_t>(SetBkMode(none, OPAQUE)); } },
        { "SetROP2", [&] { return static_cast<std::uint32_t>(SetROP2(none, R2_NOT)); } },
        { "SelectObject", [&] { return SelectObject(none, GetStockObject(WHITE_PEN)).value; } },
        { "SelectPalette",
            [&] { return SelectPalette(none, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE).value; } },
        { "RealizePalette", [&] { return static_cast<std::uint32_t>(RealizePalette(none)); } },
        { "UpdateColors", [&] { return static_cast<std::uint32_t>(UpdateColors(none)); } },
        { "GetDeviceCaps", [&] { return static_cast<std::uint32_t>(GetDeviceCaps(none, BITSPIXEL)); } },
        { "BitBlt",
            [&] { return static_cast<std::uint32_t>(BitBlt(none, 0, 0, 1, 1, none, 0, 0, SRCCOPY)); } },
        { "DeleteDC", [&] { return static_cast<std::uint32_t>(DeleteDC(none)); } },
        { "CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(none, 2, 2).value; } },
        { "CreateSurfaceDC(null)", [&] { return CreateSurfaceDC(nullptr, HWND()).value; } },
        { "WindowFromDC", [&] { return WindowFromDC(none).value; } },
        { "DeleteObject(0)", [&] { return static_cast<std::uint32_t>(DeleteObject(HGDIOBJ())); } },
        { "CreatePalette(null)", [&] { return CreatePalette(nullptr).value; } },
        { "SetPaletteEntries(0)",
            [&] {
                PALETTEENTRY e {};
                return static_cast<std::uint32_t>(SetPaletteEntries(HPALETTE(), 0, 1, &e));
            } },
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), 0u) << name;
    SurfaceDC screen(2, 2);
    EXPECT_FALSE(SelectObject(screen.dc, HGDIOBJ()));
    // With a real DC, a zero brush or a null rectangle must fail by itself and leave the surface
    // white.
    EXPECT_EQ(FillRect(screen.dc, &rect, HBRUSH()), 0);
    EXPECT_EQ(FillRect(screen.dc, nullptr, HBRUSH(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(Picture(screen.surface), "..\n..\n");
}

TEST_F(GdiTest, GetObjectDescribesPensAndBrushes)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    LOGPEN logPen {};
    // PS_SOLID is zero, like the cleared record, so the style is preset to something else to prove
    // that it gets written.
    logPen.lopnStyle = 0x5555;
    EXPECT_EQ(GetObject(pen, sizeof logPen, &logPen), static_cast<int>(sizeof logPen));
    EXPECT_EQ(logPen.lopnStyle, PS_SOLID);
    // The width is stored as a point, and x is the member that holds it.
    EXPECT_EQ(logPen.lopnWidth.x, 1);
    EXPECT_EQ(logPen.lopnColor, RGB(128, 128, 128));
    EXPECT_FALSE(CreatePen(3, 1, 0)) << "styled pens are not offered";
    LOGBRUSH logBrush;
    std::memset(&logBrush, Sentinel, sizeof logBrush);
    EXPECT_EQ(
        GetObject(GetStockObject(NULL_BRUSH), sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
    EXPECT_EQ(logBrush.lbStyle, BS_NULL);
    // A short buffer gets only what fits.
    unsigned char two[4];
    std::memset(two, Sentinel, sizeof two);
    // Two bytes is less than the record; the result is the number copied, and the third byte must
    // keep its sentinel.
    EXPECT_EQ(GetObject(pen, 2, two), 2);
    EXPECT_EQ(two[2], Sentinel);
    EXPECT_TRUE(DeleteObject(pen));
}

} // namespace
