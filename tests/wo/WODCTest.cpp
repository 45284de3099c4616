// WODC, WOPen, WOBrush and WOBitmap: the 3-D frame's pixels on a memory surface, and ownership:
// one release on scope exit, none after release(), warnings for selections left in a DC, and the
// delete messages when the window system refuses a delete.
#include "BoxRecorder.h"

#include "platform/win/Gdi.h"
#include "wo/WOAlert.h"
#include "wo/WOBitmap.h"
#include "wo/WOBrush.h"
#include "wo/WODC.h"
#include "wo/WOPen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// These are surface pixels, not COLORREFs, so Background has to go back through ColourFromPixel
// before a brush can be made from it. The three values differ, which lets Rows give each a letter
// of its own.
constexpr std::uint32_t Background = PixelFromColour(RGB(0x12, 0x34, 0x56));
constexpr std::uint32_t Dark = PixelFromColour(RGB(128, 128, 128));
constexpr std::uint32_t Light = PixelFromColour(RGB(255, 255, 255));

// A 32 x 32 picture in a memory DC, cleared to Background.
class Canvas : public WOTest {
protected:
    // The order matters: the base fixture first, then the screen DC, because picture.create takes
    // that DC as its model. A failed ASSERT here makes the framework skip the test body, so the
    // tests can use the picture without checking it again.
    void SetUp() override
    {
        WOTest::SetUp();
        ASSERT_TRUE(screen.createCompatible(HDC()));
        ASSERT_TRUE(picture.create(screen.dc(), 32, 32));
        // The brush dies at the end of SetUp, before a test takes its LiveGdiObjects baseline, so
        // it cannot disturb the counts.
        WOBrush fill(ColourFromPixel(Background));
        picture.fill(WORect(0, 0, 32, 32), fill.handle());
    }
    std::uint32_t At(int x, int y) const { return GetBitmapSurface(picture.handle())->At(x, y); }
    // The picture as text, one character a pixel: '.' background, 'd' dark, 'L' light, '?' else.
    std::string Rows(int left, int top, int right, int bottom) const
    {
        std::string text;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                std::uint32_t p = At(x, y);
                // The '?' makes a wrong colour visible in the failure text instead of passing it
                // off as one of the three expected ones.
                text += p == Background ? '.' : p == Dark ? 'd' : p == Light ? 'L' : '?';
            }
            text += '\n';
        }
        return text;
    }

    // Members are destroyed in reverse order, so picture goes before the screen DC it was created
    // from.
    WODC screen;
    WOBitmap picture;
};

TEST_F(Canvas, SunkenOneRingOutsideTheRectangle)
{
    // Right and bottom are exclusive, so the ring around (10, 10)-(20, 20) lies on columns and
    // rows 9 and 20.
    picture.frame3d(WORect(10, 10, 20, 20), 0, 1);
    // The dark lines run from 9 to 19 and the light ones from 10 to 20. The dark pen thus owns
    // corner (9, 9), the light pen owns (20, 20), and the other two corners belong to neither.
    for (int i = 9; i <= 19; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(i, 9), Dark) << "top row";
        EXPECT_EQ(At(9, i), Dark) << "left column";
    }
    for (int i = 10; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(20, i), Light) << "right column";
        EXPECT_EQ(At(i, 20), Light) << "bottom row";
    }
    EXPECT_EQ(At(20, 9), Background) << "top-right corner is not drawn";
    EXPECT_EQ(At(9, 20), Background) << "bottom-left corner is not drawn";
    std::string untouched;
    for (int row = 0; row < 10; ++row)
        untouched += "..........\n";
    EXPECT_EQ(Rows(10, 10, 20, 20), untouched) << "the rectangle itself stays untouched";
}

// The whole neighbourhood of a 4 x 3 rectangle at (8, 8), for each kind of frame with two rings.
struct FrameCase {
    const char* name;
    UINT flags;
    const char* rows; // columns 5 .. 15, rows 5 .. 13
};

const FrameCase frameCases[] = {
    { "sunken outside: the second ring one pixel further out", 0,
        "...........\n"
        ".ddddddd...\n"
        ".dddddd.L..\n"
        ".dd....LL..\n"
        ".dd....LL..\n"
        ".dd....LL..\n"
        ".d.LLLLLL..\n"
        "..LLLLLLL..\n"
        "...........\n" },
    { "raised outside swaps the pens", WODC::Raised,
        "...........\n"
        ".LLLLLLL...\n"
        ".LLLLLL.d..\n"
        ".LL....dd..\n"
        ".LL....dd..\n"
        ".LL....dd..\n"
        ".L.dddddd..\n"
        "..ddddddd..\n"
        "...........\n" },
    { "sunken inside starts on the rectangle's own outer pixels and moves in", WODC::Inside,
        "...........\n"
        "...........\n"
        "...........\n"
        "...ddd.....\n"
        "...ddLL....\n"
        "....LLL....\n"
        "...........\n"
        "...........\n"
        "...........\n" },
};

TEST_F(Canvas, TwoRingFrames)
{
    for (const FrameCase& c : frameCases) {
        SCOPED_TRACE(c.name);
        // The cases share one canvas, so it is cleared for each. Otherwise the outer rings of the
        // raised case would still show around the inside case.
        WOBrush clear(ColourFromPixel(Background));
        picture.fill(WORect(0, 0, 32, 32), clear.handle());
        picture.frame3d(WORect(8, 8, 12, 11), c.flags, 2);
        EXPECT_EQ(Rows(5, 5, 16, 14), c.rows);
    }
}

TEST_F(Canvas, FrameLeavesNoSelectionAndNoObjectBehind)
{
    std::size_t objects = LiveGdiObjects();
    {
        // Only the destructor matters here: it would put up a warning if frame3d had left a pen
        // selected in this DC.
        WODC dc;
        ASSERT_TRUE(dc.createCompatible(screen.dc()));
        dc.frame3d(WORect(2, 2, 6, 6), 0, 2);
    }
    picture.frame3d(WORect(10, 10, 20, 20), 0, 2);
    EXPECT_EQ(LiveGdiObjects(), objects) << "the dark pen is deleted after the frame";
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(Canvas, CopyPartOfABitmap)
{
    WOBitmap source;
    ASSERT_TRUE(source.create(screen.dc(), 8, 8));
    // A size is given as a point, with the width in x and the height in y.
    EXPECT_EQ(source.size(), WOPoint(8, 8));
    WOBrush red(RGB(255, 0, 0));
    source.fill(WORect(2, 3, 4, 5), red.handle());
    // The part (2, 3)-(4, 5) of the source lands at (20, 21).
    EXPECT_TRUE(picture.copy(20, 21, source, WORect(2, 3, 4, 5), SRCCOPY));
    EXPECT_EQ(At(20, 21), PixelFromColour(RGB(255, 0, 0)));
    EXPECT_EQ(At(21, 22), PixelFromColour(RGB(255, 0, 0)));
    // The part is 2 x 2, so it covers columns 20 and 21 and rows 21 and 22. This pixel is just
    // right of it and the next one just left.
    EXPECT_EQ(At(22, 22), Background);
    EXPECT_EQ(At(19, 21), Background);
    // The whole bitmap: black except the red square.
    EXPECT_TRUE(picture.copy(0, 0, source, SRCCOPY));
    // Only the red square of the source was ever filled, so the black comes from create. The copy
    // covers 0 to 7 both ways, which makes (8, 8) the first pixel beyond it.
    EXPECT_EQ(At(0, 0), PixelFromColour(RGB(0, 0, 0)));
    EXPECT_EQ(At(3, 4), PixelFromColour(RGB(255, 0, 0)));
    EXPECT_EQ(At(8, 8), Background);
}

TEST_F(Canvas, OutlineDrawsTheEdgeOnlyAndRestoresTheObjects)
{
    WOPen pen;
    pen.setColour(RGB(255, 255, 255));
    // The rectangle covers columns 4 to 7 and rows 4 to 6. Rows reads one pixel more on each side,
    // so a line drawn too far out would show, and the two dots in the middle show that the inside
    // is not filled.
    EXPECT_TRUE(picture.outline(WORect(4, 4, 8, 7), pen.handle()));
    EXPECT_EQ(Rows(3, 3, 9, 8),
        "......\n"
        ".LLLL.\n"
        ".L..L.\n"
        ".LLLL.\n"
        "......\n");
    // Both objects were put back: the pen can be deleted, which fails while it is selected.
    pen.release();
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

// ---- ownership ----

TEST_F(WOTest, ObjectsAreReleasedOnceOnScopeExit)
{
    std::size_t objects = LiveGdiObjects();
    std::size_t dcs = LiveDCs();
    {
        WOPen pen;
        pen.setColour(RGB(1, 2, 3));
        WOBrush brush(RGB(4, 5, 6));
        WODC memory;
        WOBitmap bitmap;
        ASSERT_TRUE(memory.createCompatible(HDC()));
        ASSERT_TRUE(bitmap.create(memory.dc(), 4, 4));
        // The three objects are the pen, the brush and the bitmap. The two DCs are memory and the
        // one the bitmap holds for itself.
        EXPECT_EQ(LiveGdiObjects(), objects + 3);
        EXPECT_EQ(LiveDCs(), dcs + 2);
    }
    EXPECT_EQ(LiveGdiObjects(), objects);
    EXPECT_EQ(LiveDCs(), dcs);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOTest, NothingIsReleasedTwice)
{
    // With deletes refused, a second delete attempt would show a second message.
    WOPen pen;
    pen.setColour(RGB(1, 2, 3));
    // The handle is copied now because release() forgets it, and the test needs it to delete the
    // pen at the end.
    HPEN made = pen.handle();
    SetDeleteObjectFailure(true);
    pen.release();
    pen.release();
    EXPECT_FALSE(pen.handle()) << "the handle is forgotten even when the delete fails";
    ASSERT_EQ(boxes().size(), 1u);
    SetDeleteObjectFailure(false);
    // Success here also proves that the pen was still alive, so the release really was refused.
    EXPECT_TRUE(DeleteObject(made)) << "the pen the failed delete left behind";
}

TEST_F(WOTest, DeleteFailuresAreReportedUnderTheBrushTitle)
{
    WOPen stock;
    stock.useStock(WHITE_PEN);
    WOPen pen;
    pen.setColour(RGB(1, 2, 3));
    WOBrush brush(RGB(4, 5, 6));
    WODC memory;
    ASSERT_TRUE(memory.createCompatible(HDC()));
    WOBitmap bitmap;
    ASSERT_TRUE(bitmap.create(memory.dc(), 2, 2));
    // The wrappers lose their handles in release() even on failure, so these copies are the only
    // way left to delete the three objects.
    HGDIOBJ left[] = { pen.handle(), brush.handle(), bitmap.handle() };

    SetDeleteObjectFailure(true);
    stock.release(); // a stock pen is never deleted, so it cannot fail
    pen.release();
    brush.release();
    bitmap.release();
    // Deletes must work again before the loop below and before the destructors of the DCs run.
    SetDeleteObjectFailure(false);

    const std::vector<Box> expected = {
        { "Pen failed to delete!", "WOBrush", InformationBox, false },
        { "Brush failed to delete!", "WOBrush", InformationBox, false },
        { "Bitmap failed to delete!", "WOBrush", InformationBox, false },
    };
    EXPECT_EQ(boxes(), expected);
    for (HGDIOBJ object : left)
        EXPECT_TRUE(DeleteObject(object));
}

TEST_F(WOTest, SelectionsLeftInADCAreWarnedAboutAndUndone)
{
    WOPen pen;
    pen.setColour(RGB(1, 2, 3));
    WOBrush brush(RGB(4, 5, 6));
    // No wrapper owns this bitmap, so the test has to delete it itself.
    HBITMAP bitmap = CreateSurfaceBitmap(2, 2);
    {
        // The DC sits in an inner scope while the pen, brush and bitmap are declared outside it.
        // Its destructor therefore runs while they are all still alive, and can deselect them.
        WODC dc;
        ASSERT_TRUE(dc.createCompatible(HDC()));
        dc.selectBitmap(bitmap);
        dc.selectPen(pen.handle());
        dc.selectBrush(brush.handle());
        dc.selectPen(HPEN(GetStockObject(NULL_PEN))); // a second pen: still one warning
    }
    // The warnings come in the fixed order brush, pen, bitmap, which is not the order of selection
    // above.
    const std::vector<Box> expected = {
        { "Brush still selected in DC", "WODC", ExclamationBox, false },
        { "Pen still selected in DC", "WODC", ExclamationBox, false },
        { "Bitmap still selected in DC", "WODC", ExclamationBox, false },
    };
    EXPECT_EQ(boxes(), expected);
    // Deleting fails for a selected object, so these show the selections were undone.
    EXPECT_TRUE(DeleteObject(bitmap));
    pen.release();
    brush.release();
    // A pen or brush still selected would have added a delete message to the three warnings.
    EXPECT_EQ(boxes().size(), expected.size());
}

TEST_F(WOTest, ReleaseUndoesSelectionsWithoutWarnings)
{
    WOPen pen;
    pen.setColour(RGB(1, 2, 3));
    std::size_t dcs = LiveDCs();
    {
        WODC dc;
        ASSERT_TRUE(dc.createCompatible(HDC()));
        dc.selectPen(pen.handle());
        // An explicit release takes the DC away silently. The destructor then finds no DC, so it
        // has nothing to warn about.
        dc.release();
        EXPECT_FALSE(dc.dc());
        EXPECT_EQ(LiveDCs(), dcs);
    }
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOTest, PenAssignmentMakesAPenOfItsOwn)
{
    WOPen first;
    // Style, width and colour are all set, so that assign has to carry over each of them to pass
    // the checks below.
    first.setStyle(PS_NULL);
    first.setWidth(3);
    first.setColour(RGB(10, 20, 30));
    WOPen second;
    second.assign(first);
    ASSERT_TRUE(second.handle());
    EXPECT_NE(second.handle(), first.handle());
    LOGPEN made;
    ASSERT_GT(GetObject(second.handle(), sizeof made, &made), 0);
    EXPECT_EQ(made.lopnStyle, PS_NULL);
    EXPECT_EQ(made.lopnWidth.x, 3);
    EXPECT_EQ(made.lopnColor, RGB(10, 20, 30));
    // If both wrappers shared one handle, this release would delete it and the next GetObject
    // would return 0.
    first.release();
    EXPECT_TRUE(GetObject(second.handle(), sizeof made, &made)) << "the copy outlives the original";
}

TEST_F(WOTest, AdoptedBrushIsOwned)
{
    std::size_t objects = LiveGdiObjects();
    {
        WOBrush brush(RGB(1, 1, 1));
        // The count stays at one more than before, not two: adopt deletes the brush it replaces.
        // The drop to the baseline after the scope shows that the adopted brush is deleted too.
        brush.adopt(CreateSolidBrush(RGB(2, 2, 2)));
        EXPECT_EQ(LiveGdiObjects(), objects + 1) << "the first brush was released";
    }
    EXPECT_EQ(LiveGdiObjects(), objects);
}

TEST_F(WOTest, BitmapFailuresHoldNothing)
{
    WODC memory;
    ASSERT_TRUE(memory.createCompatible(HDC()));
    // The baselines are taken after memory is created, so that only what the bitmap leaves behind
    // can change them.
    std::size_t objects = LiveGdiObjects();
    std::size_t dcs = LiveDCs();
    WOBitmap bitmap;
    // The next allocation fails, so create has to give back whatever it had already made.
    FailAllocationAfter(0);
    EXPECT_FALSE(bitmap.create(memory.dc(), 8, 8));
    EXPECT_FALSE(bitmap.load(HINSTANCE(1), 300, memory.dc())) << "there are no bitmap resources";
    EXPECT_FALSE(bitmap.dc());
    EXPECT_EQ(bitmap.size(), WOPoint(0, 0));
    EXPECT_EQ(LiveGdiObjects(), objects);
    EXPECT_EQ(LiveDCs(), dcs);
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

TEST_F(WOTest, DrawingWithoutADCDoesNothing)
{
    WODC none;
    WOPen pen;
    pen.setColour(RGB(1, 2, 3));
    // Without a DC, line and frame3d return quietly. Only outline has a result, and it reports
    // false.
    none.line(WOPoint(0, 0), WOPoint(5, 5), pen.handle());
    none.frame3d(WORect(0, 0, 5, 5), 0, 2);
    EXPECT_FALSE(none.outline(WORect(0, 0, 5, 5), pen.handle()));
    pen.release();
    EXPECT_TRUE(boxes().empty()) << boxes().front();
}

} // namespace
