// A window's backing image in memory the host lends: drawing lands there at the host's row length,
// a size change asks for new memory and repaints the whole window, a host that stops lending gives
// the window pixels of its own again, and a copy of a lent image owns its pixels.
#include "WinTest.h"

#include "platform/win/Host.h"
#include "platform/win/User.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A host that lends rows three pixels longer than the window is wide, and one test that takes a
// window through gaining, resizing, losing and regaining such memory. The host fills each buffer
// with a sentinel and keeps it within reach, so the test can compare the surface with the raw
// pixels. The host must be set before the window is used and stay set until it is destroyed.
constexpr std::size_t Padding = 3;

// Owns the lent buffer. A pointer it gave out is good only until the next request, which clears
// and refills the vector.
class LendingHost : public Host {
public:
    std::uint32_t* SurfaceMemory(HWND, int width, int height, std::size_t* stride) override
    {
        // Noted before the refusal below, so declined requests are listed too.
        asked.emplace_back(width, height);
        memory.clear();
        if (!lend || width == 0 || height == 0)
            return nullptr;
        *stride = static_cast<std::size_t>(width) + Padding;
        // Any pixel that is no longer the sentinel was written through the surface.
        memory.assign(*stride * static_cast<std::size_t>(height), SentinelPixel);
        return memory.data();
    }
    void WindowDestroyed(HWND window) override { lentAtDestruction = GetWindowSurface(window)->Lent(); }

    bool lend = true;
    // Starts true, so the final check also fails if the destruction callback never comes.
    bool lentAtDestruction = true;
    std::vector<std::pair<int, int>> asked;
    std::vector<std::uint32_t> memory;
};

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

RECT UpdateRect(HWND window)
{
    RECT update {};
    GetUpdateRect(window, &update);
    return update;
}

TEST(LentSurfaceTest, DrawingResizingAndGivingBack)
{
    LendingHost host;
    SetHost(&host);
    WNDCLASS c;
    c.lpfnWndProc = Plain;
    c.lpszClassName = "Lent";
    ASSERT_TRUE(RegisterClass(&c));
    HWND window
        = CreateWindow("Lent", "", WS_OVERLAPPEDWINDOW, 0, 0, 5, 4, HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(window);
    Surface* surface = GetWindowSurface(window);
    EXPECT_FALSE(surface->Lent()) << "memory is lent only when the host offers it";

    // Setting the host was not enough: the window asks for memory only on this call.
    HostSurfaceMemoryChanged(window);
    ASSERT_TRUE(surface->Lent());
    EXPECT_EQ(surface->Row(0), host.memory.data());
    EXPECT_EQ(surface->Stride(), 5 + Padding);
    EXPECT_TRUE(surface->pixels.empty()) << "the window's own pixels are freed";
    // The last pixel was a sentinel when lent, so black shows that the surface clears what it is
    // given.
    EXPECT_EQ(surface->At(4, 3), Black);
    EXPECT_EQ(UpdateRect(window).right, 5) << "the whole window is repainted";
    // Empties the update region, so the one read after the resize comes from the resize alone.
    ValidateRect(window, nullptr);

    HDC dc = GetDC(window);
    // Right and bottom are exclusive: columns 2 and 3 of rows 1 and 2 are filled.
    RECT spot { 2, 1, 4, 3 };
    FillRect(dc, &spot, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, dc);
    EXPECT_EQ(host.memory[1 * (5 + Padding) + 2], White);
    EXPECT_EQ(host.memory[2 * (5 + Padding) + 3], White);
    // Index 1 * 8 + 5 = 13 is the first padding pixel of row 1.
    EXPECT_EQ(host.memory[1 * (5 + Padding) + 5], SentinelPixel) << "nothing beyond a row's end";

    const Surface copy = *surface;
    EXPECT_FALSE(copy.Lent());
    // 5 * 4 pixels: the copy drops the padding, so the same spot is at index 7 instead of 10.
    ASSERT_EQ(copy.pixels.size(), 20u);
    EXPECT_EQ(copy.pixels[1 * 5 + 2], White);
    EXPECT_EQ(copy.Packed(), surface->Packed());

    HostResized(window, 7, 6);
    ASSERT_EQ(host.asked.back(), std::make_pair(7, 6));
    ASSERT_TRUE(surface->Lent());
    EXPECT_EQ(surface->width, 7);
    EXPECT_EQ(surface->Row(5) + 6, &host.memory[5 * (7 + Padding) + 6]);
    // This pixel was white before the resize; the old image is not carried over.
    EXPECT_EQ(surface->At(2, 1), Black) << "lent memory starts black";
    const RECT update = UpdateRect(window);
    EXPECT_EQ(update.right, 7);
    EXPECT_EQ(update.bottom, 6);

    host.lend = false;
    HostResized(window, 3, 2);
    EXPECT_FALSE(surface->Lent());
    EXPECT_EQ(surface->pixels, std::vector<std::uint32_t>(6, Black));

    host.lend = true;
    HostSurfaceMemoryChanged(window);
    ASSERT_TRUE(surface->Lent());
    DestroyWindow(window);
    EXPECT_FALSE(host.lentAtDestruction) << "the memory is given back before the host lets it go";
    // The host is a local object and must be unset before it goes out of scope.
    SetHost(nullptr);
}

} // namespace
