// The preview sphere in a window of its own: its class, size and centre, what it paints in each
// colour mode, where clicks put the light, its palette messages and its palette's lifetime.
#include "DialogsTestSupport.h"

#include "dialogs/TSphere.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"

#include <string>

namespace {

class TSphereTest : public DialogsTest {
protected:
    // A 65 x 60 control (a 66 x 61 picture, centre (33, 30), radius 30) in a plain window.
    TSphere& MakeSphere(ColourMode mode, int width = 65, int height = 60)
    {
        parent = std::make_unique<TWindow>(nullptr, "parent");
        parent->Attr.W = 100;
        parent->Attr.H = 100;
        EXPECT_TRUE(parent->Create());
        ShowWindow(parent->HWindow, SW_SHOWNORMAL);
        auto* made = new TSphere(parent.get(), SurfaceControl::Sphere, mode);
        made->Attr.X = 0;
        made->Attr.Y = 0;
        made->Attr.W = width;
        made->Attr.H = height;
        EXPECT_TRUE(made->TWindow::Create());
        return *made;
    }
    void TearDown() override
    {
        parent.reset();
        DialogsTest::TearDown();
    }
    static bool Invalidated(const TSphere& sphere) { return GetUpdateRect(sphere.HWindow, nullptr) != FALSE; }
    static std::uint32_t Pixel(const TSphere& sphere, int x, int y)
    {
        return GetWindowSurface(sphere.HWindow)->At(x, y);
    }

    std::unique_ptr<TWindow> parent;
};

TEST_F(TSphereTest, WindowClass)
{
    TSphere& sphere = MakeSphere(ColourMode::Dither);
    WNDCLASS windowClass;
    ASSERT_TRUE(GetClassInfo(HINSTANCE(1), "TSphere", &windowClass));
    EXPECT_EQ(GetWindowClassName(sphere.HWindow), "TSphere");
    EXPECT_TRUE(windowClass.hCursor);
    EXPECT_EQ(windowClass.hCursor, LoadCursor(HINSTANCE(1), MAKEINTRESOURCE(LightBulbCursorId)));
    EXPECT_EQ(windowClass.hbrBackground, GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(windowClass.style, CS_HREDRAW | CS_VREDRAW);
}

// The picture is one pixel larger each way than the client area; the sphere is centred on it with
// half the smaller side as its radius, again after every change of size.
TEST_F(TSphereTest, SizeCentresTheSphere)
{
    struct Case {
        int width, height;
        std::int16_t x, y, radius;
    };
    const Case cases[] = {
        { 65, 60, 33, 30, 30 },
        { 39, 98, 20, 49, 20 },
        { 10, 10, 5, 5, 5 },
        { 0, 0, 0, 0, 0 },
    };
    TSphere& sphere = MakeSphere(ColourMode::Palette256);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        MoveWindow(sphere.HWindow, 0, 0, c.width, c.height, TRUE);
        HostDispatchAll();
        EXPECT_EQ(sphere.DibBitmap::Width(), c.width + 1);
        EXPECT_EQ(sphere.DibBitmap::Height(), c.height + 1);
        EXPECT_EQ(sphere.SphereCentreX(), c.x);
        EXPECT_EQ(sphere.SphereCentreY(), c.y);
        EXPECT_EQ(sphere.SphereRadius(), c.radius);
    }
}

// A red sphere on colour index 0: the chosen background in Palette256, black in Dither whatever
// the background is.
TEST_F(TSphereTest, BackgroundAroundTheSphereByMode)
{
    struct Case {
        ColourMode mode;
        std::uint32_t corner;
        int depth;
    };
    const Case cases[] = {
        { ColourMode::Palette256, PixelFromColour(RGB(251, 3, 3)), 8 },
        { ColourMode::Dither, PixelFromColour(RGB(0, 0, 0)), 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == ColourMode::Dither ? "Dither" : "Palette256");
        TSphere& sphere = MakeSphere(c.mode);
        sphere.light = TSphere::LightVector { 0, 0, 1 };
        sphere.SetSurface(128, 255, 0, 16, RGB(255, 0, 0));
        HostDispatchAll();
        EXPECT_EQ(sphere.DibBitmap::BitsPerPixel(), c.depth);
        EXPECT_EQ(Pixel(sphere, 0, 0), c.corner);
        EXPECT_EQ(Pixel(sphere, 64, 59), c.corner);
        const COLORREF centre = ColourFromPixel(Pixel(sphere, 33, 30));
        EXPECT_GT(GetRValue(centre), 200) << "lit straight on, red";
        EXPECT_LT(GetGValue(centre), 20);
        EXPECT_LT(GetBValue(centre), 20);
        EXPECT_EQ(sphere.Dither(), c.mode == ColourMode::Dither ? 1 : 0);
        parent.reset();
    }
}

// Twice the offset from the centre in x and y (y upwards), the radius in z: in front for the left
// button, behind for the right. The control repaints without erasing.
TEST_F(TSphereTest, ClicksPlaceTheLight)
{
    struct Case {
        const char* name;
        UINT message;
        int x, y;
        std::int16_t lightX, lightY, lightZ;
    };
    const Case cases[] = {
        { "left on the centre", WM_LBUTTONDOWN, 33, 30, 0, 0, 30 },
        { "right on the centre", WM_RBUTTONDOWN, 33, 30, 0, 0, -30 },
        { "left on the rim, right", WM_LBUTTONDOWN, 63, 30, 60, 0, 30 },
        { "right on the rim, right", WM_RBUTTONDOWN, 63, 30, 60, 0, -30 },
        { "left above the centre", WM_LBUTTONDOWN, 33, 20, 0, 20, 30 },
        { "left below and left", WM_LBUTTONDOWN, 3, 55, -60, -50, 30 },
    };
    TSphere& sphere = MakeSphere(ColourMode::Dither);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostDispatchAll();
        ASSERT_FALSE(Invalidated(sphere));
        HostMouse(sphere.HWindow, c.message, c.x, c.y, c.message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        HostDispatchAll();
        EXPECT_EQ(sphere.light.x, c.lightX);
        EXPECT_EQ(sphere.light.y, c.lightY);
        EXPECT_EQ(sphere.light.z, c.lightZ);
    }
    // Seen before the paint: the invalidation asks for no erase.
    SendMessage(sphere.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_TRUE(Invalidated(sphere));
    EXPECT_FALSE(GetUpdateErase(sphere.HWindow));
    // Far outside (a captured mouse can report such points): saturated, not wrapped.
    SendMessage(sphere.HWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(32767, static_cast<WORD>(-32768)));
    EXPECT_EQ(sphere.light.x, 32767);
    EXPECT_EQ(sphere.light.y, 32767);
}

// Palette256 realises its own palette and repaints when entries changed; Dither, and a change
// made by the control itself, leave everything alone.
TEST_F(TSphereTest, PaletteMessages)
{
    TSphere& sphere = MakeSphere(ColourMode::Palette256);
    HostDispatchAll();
    SetRealizePaletteCount(0);
    EXPECT_EQ(SendMessage(sphere.HWindow, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_FALSE(Invalidated(sphere));
    SendMessage(sphere.HWindow, WM_PALETTECHANGED, static_cast<WPARAM>(parent->HWindow.value), 0);
    EXPECT_FALSE(Invalidated(sphere));

    SetRealizePaletteCount(3);
    SendMessage(sphere.HWindow, WM_PALETTECHANGED, static_cast<WPARAM>(sphere.HWindow.value), 0);
    EXPECT_FALSE(Invalidated(sphere)) << "its own change";
    SendMessage(sphere.HWindow, WM_PALETTECHANGED, static_cast<WPARAM>(parent->HWindow.value), 0);
    EXPECT_TRUE(Invalidated(sphere));
    EXPECT_FALSE(GetUpdateErase(sphere.HWindow));
    HostDispatchAll();
    EXPECT_EQ(SendMessage(sphere.HWindow, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_TRUE(Invalidated(sphere));

    TSphere& dithered = MakeSphere(ColourMode::Dither);
    HostDispatchAll();
    SendMessage(dithered.HWindow, WM_QUERYNEWPALETTE, 0, 0);
    SendMessage(dithered.HWindow, WM_PALETTECHANGED, static_cast<WPARAM>(parent->HWindow.value), 0);
    EXPECT_FALSE(Invalidated(dithered));
    EXPECT_EQ(LiveDCs(), 0u);
}

// Only Palette256 makes a palette, and each goes with its control; refused memory leaves the
// control without palette or picture, drawing nothing and reporting nothing.
TEST_F(TSphereTest, PaletteLifetimeAndRefusedMemory)
{
    const std::size_t palettes = LivePalettes();
    for (int i = 0; i < 20; ++i) {
        MakeSphere(i % 2 ? ColourMode::Dither : ColourMode::Palette256);
        EXPECT_EQ(LivePalettes(), palettes + (i % 2 ? 0 : 1));
        parent.reset();
    }
    EXPECT_EQ(LivePalettes(), palettes);

    SetGlobalCapacity(ChargedBytes());
    FailAllocationAfter(0); // the palette's record
    TSphere& starved = MakeSphere(ColourMode::Palette256);
    EXPECT_FALSE(starved.Palette());
    starved.SetSurface(128, 255, 0, 16, RGB(255, 0, 0));
    HostDispatchAll();
    EXPECT_EQ(starved.DibBitmap::Valid(), 0);
    EXPECT_EQ(Pixel(starved, 33, 30), PixelFromColour(RGB(255, 255, 255))) << "the class background";
    EXPECT_TRUE(host->MessageBoxes().empty());
}

} // namespace
