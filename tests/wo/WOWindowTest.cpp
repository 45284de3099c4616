// The members that reach windows, cursors and resources: a WODC on a window's client area, moving
// a window to a rectangle, realizing a palette, showing and putting back a cursor, and loading a
// resource with the three failure messages' handles in hexadecimal.
#include "BoxRecorder.h"

#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Resource.h"
#include "platform/win/User.h"
#include "tests/support/PlainWindow.h"
#include "wo/WOCursor.h"
#include "wo/WODC.h"
#include "wo/WOPalette.h"
#include "wo/WORect.h"
#include "wo/WOUser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const CursorPicture bulb { 2, 2, 0, 0, { "#o", "o#" } };

// The resource table is a member and is handed over by address, so TearDown has to withdraw it
// before the fixture is destroyed.
class WOWindowTest : public WOTest {
protected:
    void SetUp() override
    {
        WOTest::SetUp();
        window = CreatePlainWindow("WOTestWindow", 40, 30);
        ASSERT_TRUE(window);
        // The raw entries give the type first and then the number, while WOUser takes the number
        // first. Entry 8 is empty on purpose: it can be found but not loaded.
        table.cursors = { { 201, bulb } };
        table.raw = { { 10, 7, { 'd', 'a', 't', 'a' } }, { 10, 8, {} } };
        SetResourceTable(&table);
    }
    void TearDown() override
    {
        SetResourceTable(nullptr);
        ResetUser();
        WOTest::TearDown();
    }

    HWND window;
    ResourceTable table;
};

TEST_F(WOWindowTest, DCOfAWindowIsGivenBackOnScopeExit)
{
    std::size_t dcs = LiveDCs();
    {
        WODC dc;
        ASSERT_TRUE(dc.attach(window));
        EXPECT_EQ(dc.window(), window);
        EXPECT_EQ(LiveDCs(), dcs + 1);
        dc.frame3d(WORect(10, 10, 20, 20), 0, 2);
    }
    EXPECT_EQ(LiveDCs(), dcs);
    // The pixels are read after the DC is gone, so the drawing must have reached the window
    // itself. Two rings outside (10, 10)-(20, 20) end at 10 - 2 = 8 and 20 + 1 = 21.
    EXPECT_EQ(GetWindowSurface(window)->At(8, 8), PixelFromColour(RGB(128, 128, 128)));
    EXPECT_EQ(GetWindowSurface(window)->At(21, 21), PixelFromColour(RGB(255, 255, 255)));
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOWindowTest, MoveWindowToARectangle)
{
    // The rectangle holds corners, but MoveWindow takes a width and a height, so this one has to
    // be passed on as 20 x 10.
    EXPECT_TRUE(WORect(5, 6, 25, 16).moveWindow(window));
    RECT r;
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(WORect(r), WORect(5, 6, 25, 16));
    EXPECT_TRUE(GetUpdateRect(window, nullptr)) << "repainted";
}

TEST_F(WOWindowTest, RealizeInvalidatesOnlyWhenEntriesChanged)
{
    WOPalette palette;
    ASSERT_EQ(palette.create(), 0u);
    std::size_t dcs = LiveDCs();
    EXPECT_EQ(palette.realize(window), 0u);
    EXPECT_FALSE(GetUpdateRect(window, nullptr));
    // No entries have changed yet, so the message handler has nothing to report either.
    EXPECT_EQ(palette.paletteChanged(window, HWND()), 0u);
    // From here on, realizing reports three changed entries. realize returns 1 for that, not the
    // 3.
    SetRealizePaletteCount(3);
    EXPECT_EQ(palette.realize(window), 1u);
    EXPECT_TRUE(GetUpdateRect(window, nullptr));
    EXPECT_TRUE(GetUpdateErase(window));
    // With the same window in both places paletteChanged returns 0, although the count of 3 is
    // still in force. A window that answered its own change would realize again without end.
    EXPECT_EQ(palette.paletteChanged(window, window), 0u);
    EXPECT_EQ(LiveDCs(), dcs) << "the window's DC is given back";
    // The palette was deselected again, so it can be deleted.
    std::size_t palettes = LivePalettes();
    // A palette that is still selected cannot be deleted, and the count would stay the same.
    palette.release();
    EXPECT_EQ(LivePalettes(), palettes - 1);
}

TEST_F(WOWindowTest, ColourCountOfTheScreen)
{
    SetDisplayFormat(1, 8);
    EXPECT_EQ(WOPalette::colourCount(), 256u);
    SetDisplayFormat(1, 24);
    EXPECT_EQ(WOPalette::colourCount(), 65535u);
}

TEST_F(WOWindowTest, CursorIsPutBackEvenWhenNoneWasSet)
{
    const HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    // Having no cursor is a state to restore as well, so a null handle must not be taken to mean
    // that nothing was remembered.
    for (HCURSOR before : { HCURSOR(), arrow }) {
        SCOPED_TRACE(before ? "arrow before" : "no cursor before");
        (void)SetCursor(before);
        {
            WOCursor cursor;
            ASSERT_EQ(cursor.load(HINSTANCE(1), 201), 0u);
            cursor.show();
            cursor.show(); // showing again must not remember itself as the one to put back
            EXPECT_EQ(GetCursor(), cursor.handle());
        }
        EXPECT_EQ(GetCursor(), before);
    }
    // The last pass of the loop left the arrow showing, and a failed load followed by show must
    // not replace it.
    WOCursor missing;
    EXPECT_EQ(missing.load(HINSTANCE(1), 999), 1u);
    missing.show();
    EXPECT_EQ(GetCursor(), arrow) << "nothing to show";
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOWindowTest, ResourceIsLoadedLockedAndFreed)
{
    std::size_t blocks = LiveGlobalBlocks();
    {
        // The constructor loads the resource itself, so the data is there without a call to load.
        WOUser resource(HINSTANCE(1), 7, 10);
        ASSERT_TRUE(resource.data());
        EXPECT_EQ(std::memcmp(resource.data(), "data", 4), 0);
        EXPECT_EQ(LiveGlobalBlocks(), blocks + 1);
        // Loading again gives back the first one.
        ASSERT_EQ(resource.load(HINSTANCE(1), 7, 10), 0u);
        EXPECT_EQ(LiveGlobalBlocks(), blocks + 1);
    }
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOWindowTest, ResourceFailuresNameTheHandles)
{
    WOUser resource;
    // The message gives instance, number and type in lower-case hexadecimal without a prefix: 0xC8
    // appears as c8 and the type 10 as a.
    EXPECT_EQ(resource.load(HINSTANCE(0x1A), 0xC8, 10), 1u);
    EXPECT_EQ(resource.load(HINSTANCE(0x1A), 8, 10), 1u) << "found, but nothing to load";
    // Resource 7 is a good one, so it is the refused allocation alone that makes this load fail.
    FailAllocationAfter(0);
    EXPECT_EQ(resource.load(HINSTANCE(0x1A), 7, 10), 1u);
    EXPECT_FALSE(resource.data());
    // The second number in the LoadResource messages is the handle that the find step returned. It
    // matches the place in table.raw: entry 8 is the second, entry 7 the first.
    const std::vector<Box> expected = {
        { "FindResource(1a,c8,a) failed.", "WOUser::load()", ExclamationBox },
        { "LoadResource(1a,2) failed.", "WOUser::load()", ExclamationBox },
        { "LoadResource(1a,1) failed.", "WOUser::load()", ExclamationBox },
    };
    EXPECT_EQ(boxes(), expected);
}

} // namespace
