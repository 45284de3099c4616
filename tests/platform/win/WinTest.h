// Shared pieces of the kernel and GDI tests: a fixture that puts every injected fault back, a
// DC on a small surface, and a printer that shows a surface when a pixel check fails.
#pragma once

#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/Surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Outputs are filled with this before a call, so that a value the call did not write shows.
constexpr unsigned char Sentinel = 0x55;
constexpr std::uint32_t SentinelPixel = 0xFF555555u;
constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr std::uint32_t Black = 0xFF000000u;

class WinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFaults();
        SetDisplayFormat(1, 24);
        gdiBefore = LiveGdiObjects();
        dcsBefore = LiveDCs();
    }
    void TearDown() override
    {
        ResetFaults();
        SetDisplayFormat(1, 24);
        // Every test gives back what it made.
        EXPECT_EQ(LiveGdiObjects(), gdiBefore);
        EXPECT_EQ(LiveDCs(), dcsBefore);
    }
    std::size_t gdiBefore = 0;
    std::size_t dcsBefore = 0;
};

// A surface with a DC on it, deleted with the test.
struct SurfaceDC {
    Surface surface;
    HDC dc;
    SurfaceDC(int width, int height, std::uint32_t fill = White)
    {
        surface.Resize(width, height, fill);
        dc = CreateSurfaceDC(&surface, HWND(7));
    }
    ~SurfaceDC() { DeleteSurfaceDC(dc); }
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;
};

// One character per pixel: '#' black, '.' white, 'o' anything else; for failure messages.
inline std::string Picture(const Surface& surface)
{
    std::string out;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            std::uint32_t p = surface.At(x, y);
            out += p == Black ? '#' : p == White ? '.' : 'o';
        }
        out += '\n';
    }
    return out;
}

inline std::string Hex(std::uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
