// Golden pictures: a few overlapping spheres in each colour mode, compared byte for byte with the
// .bmp files in golden/ (a 14-byte file header, then the picture's packed block as it is).
// ORBITRAX_UPDATE_GOLDEN=1 writes the files instead of comparing, after a deliberate change.
#include "imaging/ColourMode.h"
#include "platform/win/Faults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> BmpFile(SphereCanvas& canvas)
{
    const DWORD blockBytes = DibBitmap::HeaderBytes + canvas.ColourTableBytes() + canvas.ImageBytes();
    const DWORD fileBytes = 14 + blockBytes;
    const DWORD bitsOffset = 14 + DibBitmap::HeaderBytes + canvas.ColourTableBytes();
    std::vector<BYTE> file = { 'B', 'M' };
    for (DWORD v : { fileBytes, DWORD(0), bitsOffset })
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<BYTE>(v >> shift));
    const auto* block = static_cast<const BYTE*>(canvas.DibBitmap::Memory().Pointer());
    file.insert(file.end(), block, block + blockBytes);
    return file;
}

void CheckGolden(const std::string& name, ColourMode mode)
{
    ResetFaults();
    SphereCanvas canvas;
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    canvas.SetLightDirection(-2, 3, 4);
    const COLORREF background = RGB(30, 60, 140);
    canvas.BuildShadeTables(90, 220, 160, 5, background);
    // 45 x 31: odd width (4-bit rows end in half a byte and padding) and no symmetry to hide a flip.
    const ColourModeSetUp setUp = SetUpColourMode(canvas, mode, 45, 31, HPALETTE(), background);
    ASSERT_EQ(setUp.failures, 0);
    canvas.Clear(setUp.backgroundIndex);
    canvas.DrawSphere(14, 12, 0, 11, 1); // red, low left
    canvas.DrawSphere(27, 17, 6, 9, 2); // green, in front of the red one where they meet
    canvas.DrawSphere(38, 25, -3, 12, 7); // white, cut by the top and right edges
    canvas.DrawSphere(6, 27, 20, 4, 4); // small blue, top left
    canvas.DrawSphere(24, 2, 2, 6, 5); // magenta, cut by the bottom edge
    const std::vector<BYTE> actual = BmpFile(canvas);
    canvas.UnlockBuffers();

    const std::string path = "golden/" + name + ".bmp";
    if (std::getenv("ORBITRAX_UPDATE_GOLDEN")) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(actual.data()), static_cast<std::streamsize>(actual.size()));
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::vector<BYTE> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << path << " differs at byte " << i;
}

TEST(GoldenPictures, DitheredSpheres) { CheckGolden("spheres-dither-45x31", ColourMode::Dither); }

TEST(GoldenPictures, PaletteSpheres) { CheckGolden("spheres-256-45x31", ColourMode::Palette256); }

} // namespace
