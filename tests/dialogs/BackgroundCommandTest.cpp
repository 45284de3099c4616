// The Background command's work: the chooser's record, cancel, and the new background in each
// colour mode (palette only, or a new solid index and a render).
#include "DialogsTestSupport.h"

#include "dialogs/BackgroundCommand.h"
#include "dialogs/DialogLook.h"
#include "platform/win/Commdlg.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"

#include <string>

namespace {

class BackgroundCommandTest : public DialogsTest {
protected:
    // The chooser, and a chosen colour given to the picture as the main window gives it.
    bool Choose()
    {
        const std::optional<COLORREF> colour = ChooseBackground(mainWindow->HWindow, settings.background);
        if (!colour)
            return false;
        settings.background = *colour;
        EXPECT_TRUE(scene->SetBackground(settings.background, settings.solid));
        return true;
    }
};

// Every run hands the chooser the current background, sixteen fresh black custom colours, flags
// 0x15 and the hook through a live callback instance; cancelling changes nothing at all.
TEST_F(BackgroundCommandTest, ChooserRecordAndCancel)
{
    settings.background = RGB(10, 20, 30);
    MakeMainWindow(ColourMode::Dither);
    const std::vector<BYTE> picture = Picture();
    const std::int16_t solid = settings.solid;
    const DWORD renders = scene->RenderCount();

    host->CancelColourChooser();
    EXPECT_FALSE(Choose());
    EXPECT_EQ(settings.background, RGB(10, 20, 30));
    EXPECT_EQ(settings.solid, solid);
    EXPECT_EQ(scene->RenderCount(), renders);
    EXPECT_EQ(Picture(), picture);
    EXPECT_FALSE(MainInvalidated());

    host->ChooseColour(RGB(255, 255, 255));
    EXPECT_TRUE(Choose());
    host->CancelColourChooser();
    EXPECT_FALSE(Choose());

    const COLORREF initial[] = { RGB(10, 20, 30), RGB(10, 20, 30), RGB(255, 255, 255) };
    ASSERT_EQ(host->records.size(), std::size(initial));
    for (std::size_t i = 0; i < std::size(initial); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const CHOOSECOLOR& record = host->records[i].record;
        EXPECT_EQ(record.hwndOwner, mainWindow->HWindow);
        EXPECT_FALSE(record.hInstance);
        EXPECT_EQ(record.rgbResult, initial[i]);
        EXPECT_EQ(record.Flags, 0x15u);
        EXPECT_EQ(record.lCustData, 0);
        EXPECT_EQ(record.lpfnHook, &CMDLGHOOK);
        EXPECT_EQ(record.lpTemplateName, nullptr);
        EXPECT_EQ(host->records[i].customColours, std::vector<COLORREF>(16, 0));
        EXPECT_EQ(host->records[i].liveProcInstances, 1u) << "the hook's instance is live while it runs";
    }
    EXPECT_EQ(LiveProcInstances(), 0u);
}

// Palette256: the new colour reaches colour-table entry 0 of the bitmap and the palette, solid
// stays 0, and nothing is rendered.
TEST_F(BackgroundCommandTest, Palette256RecoloursWithoutRendering)
{
    MakeMainWindow(ColourMode::Palette256);
    const std::vector<BYTE> before = Picture();
    const DWORD renders = scene->RenderCount();
    host->ChooseColour(RGB(255, 0, 0));
    ASSERT_TRUE(Choose());

    EXPECT_EQ(settings.background, RGB(255, 0, 0));
    EXPECT_EQ(settings.solid, 0);
    EXPECT_EQ(scene->RenderCount(), renders);
    PALETTEENTRY entry {};
    ASSERT_EQ(GetPaletteEntries(scene->Palette(), 0, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 251);
    EXPECT_EQ(entry.peGreen, 3);
    EXPECT_EQ(entry.peBlue, 3);
    const std::vector<BYTE> after = Picture();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[2], 251) << "bitmap entry 0, red byte";
    EXPECT_TRUE(std::equal(after.begin() + 4, after.end(), before.begin() + 4))
        << "only entry 0 changed: the other entries and every pixel are as they were";
    EXPECT_FALSE(MainInvalidated()) << "the chooser leaves the main window to its owner";
}

// Dither: the solid index of the chosen colour, then a render on it.
TEST_F(BackgroundCommandTest, DitherTakesTheSolidIndexAndRenders)
{
    struct Case {
        COLORREF colour;
        std::int16_t solid;
    };
    const Case cases[] = {
        { RGB(65, 0, 0), 4 },
        { RGB(64, 64, 64), 0 },
        { RGB(255, 255, 255), 15 },
        { RGB(0, 0, 200), 9 },
    };
    MakeMainWindow(ColourMode::Dither);
    for (const Case& c : cases) {
        SCOPED_TRACE("solid " + std::to_string(c.solid));
        Settle();
        const DWORD renders = scene->RenderCount();
        host->ChooseColour(c.colour);
        ASSERT_TRUE(Choose());
        EXPECT_EQ(settings.background, c.colour);
        EXPECT_EQ(settings.solid, c.solid);
        EXPECT_EQ(scene->RenderCount(), renders + 1);
        const BYTE corner = scene->Canvas().Bits()[0];
        scene->Canvas().UnlockBuffers();
        EXPECT_EQ(corner, (c.solid << 4) | c.solid) << "the bottom-left pixels are background";
    }
}

} // namespace
