// Values that must never drift, written out here as literals rather than read from the code's
// own constants: a test that compares the code with itself cannot see the code change. Each table
// is checked against what the program does where that can be seen (the menus, the timer, the
// slow-animation question, a tick without a picture, the dither, the bitmap's rows), and against
// the constants themselves for the texts, typos included.
#include "ViewerTestSupport.h"

#include "imaging/DibBitmap.h"
#include "imaging/DitherIndex.h"
#include "model/ModelMessages.h"
#include "model/ModelReaderHost.h"
#include "render/Scene.h"
#include "resources/ResourceIds.h"
#include "settings/ViewerSettings.h"
#include "wo/WOAlert.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct MenuItem {
    UINT id;
    const char* text;
};

// The commands that need a molecule, in the order they are enabled and grayed.
constexpr MenuItem ModelCommands[] = {
    { 504, "&Background" },
    { 601, "&Copy" },
    { 307, "&Animate" },
    { 401, "&Dither" },
    { 402, "&256 colour" },
    { 205, "&Surface" },
    { 301, "&Right\t+X" },
    { 302, "&Left\t-X" },
    { 303, "&Top\t+Y" },
    { 304, "&Bottom\t-Y" },
    { 305, "&Front\t+Z" },
    { 306, "B&ack\t-Z" },
    { 311, "&Out" },
    { 312, "&In" },
    { 313, "&Normal" },
    { 309, "&Draw Lines" },
};

// Always available.
constexpr MenuItem FreeCommands[] = {
    { 102, "&Open..." },
    { 103, "&Save Picture...\tCtrl+S" },
    { 110, "Save &View..." },
    { 111, "Apply Vie&w..." },
    { 105, "E&xit" },
    { 107, "&About" },
    { 501, "&Help" },
    { 502, "&File Format" },
};

std::string MenuText(HMENU menu, UINT id)
{
    char text[64] = {};
    GetMenuString(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

using PinnedTables = ViewerTest;

TEST_F(PinnedTables, ModelCommandListWithItsIdsAndTexts)
{
    std::vector<UINT> ids;
    for (const UINT* id = ModelCommandIds; *id != 0; ++id)
        ids.push_back(*id);
    std::vector<UINT> expected;
    for (const MenuItem& item : ModelCommands)
        expected.push_back(item.id);
    EXPECT_EQ(ids, expected);

    // Grayed at start-up without a model, every one of them; the free ones never.
    RunViewer("", [&](TMoleculeWindow& window) {
        for (const MenuItem& item : ModelCommands) {
            SCOPED_TRACE(item.id);
            EXPECT_EQ(MenuText(window.MainMenu(), item.id), item.text);
            EXPECT_TRUE(Grayed(window.MainMenu(), item.id));
        }
        for (const MenuItem& item : FreeCommands) {
            SCOPED_TRACE(item.id);
            EXPECT_EQ(MenuText(window.MainMenu(), item.id), item.text);
            EXPECT_FALSE(Grayed(window.MainMenu(), item.id));
        }
    });
    // A model with lines enables them all (the display has 256 colours and more). A second run
    // starts without the first one's quit, or its window would never be looked at.
    ResetUser();
    bool looked = false;
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        looked = true;
        for (const MenuItem& item : ModelCommands) {
            SCOPED_TRACE(item.id);
            EXPECT_FALSE(Grayed(window.MainMenu(), item.id));
        }
    });
    EXPECT_TRUE(looked);
}

TEST_F(PinnedTables, AnimationTimerIsIdOneEveryHundredMilliseconds)
{
    EXPECT_EQ(AnimationTimerId, 1u);
    EXPECT_EQ(AnimationPeriod, 100u);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        host->timerPeriods.clear();
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        EXPECT_EQ(host->timerPeriods, std::vector<UINT> { 100 });
        Command(window, MenuCommand::Stop);
    });
}

// The question comes when the average render took longer than one second: 1000 ms is not slow.
TEST_F(PinnedTables, SlowAnimationQuestionAboveOneSecondAverage)
{
    struct Case {
        DWORD total;
        DWORD count;
        bool asks;
    } const cases[] = {
        { 1000, 1, false }, { 1001, 1, true }, { 2001, 2, false }, // 1000 by integer division
        { 2002, 2, true }, { 5000, 0, false }, // nothing timed: no question
    };
    WriteSettings("[GENERAL]\nFYI=7\n"); // no tips: every box is the question
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.count));
            window.GetScene().SetRenderStatistics(c.total, c.count);
            host->boxes.clear();
            Command(window, MenuCommand::Animate); // the question, when asked, is answered OK
            ASSERT_EQ(window.Animating(), 1);
            const std::vector<std::string> question
                = { "The window is too large. This may cause the animation to be "
                    "very slow.\nAre you sure you want to continue?" };
            EXPECT_EQ(BoxTexts(), c.asks ? question : std::vector<std::string>());
            Command(window, MenuCommand::Stop);
        }
    });
}

// Without a picture a tick does nothing: no turn, no render. With one back it turns again.
TEST_F(PinnedTables, TimerTickWithoutAPictureDoesNothing)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        Resize(window, 400, 300);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        SetGlobalCapacity(ChargedBytes() + 1000);
        Resize(window, 600, 400);
        SetGlobalCapacity(SIZE_MAX);
        ASSERT_EQ(window.NoPicture(), 1);
        ASSERT_NE(window.SpinX(), 0.0f);
        const Matrix4 rotation = scene.GetCamera().rotation;
        const DWORD renders = scene.RenderCount();
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_EQ(std::memcmp(&scene.GetCamera().rotation, &rotation, sizeof rotation), 0)
            << "turned without a picture";
        EXPECT_EQ(scene.RenderCount(), renders);

        Resize(window, 400, 300);
        ASSERT_EQ(window.NoPicture(), 0);
        const Matrix4 before = scene.GetCamera().rotation;
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_NE(std::memcmp(&scene.GetCamera().rotation, &before, sizeof before), 0)
            << "a tick with a picture turns";
        Command(window, MenuCommand::Stop);
    });
}

struct Text {
    const char* name;
    const char* code;
    const char* literal;
};

// Every text and title of the program's messages, exactly as it has always read, typos included
// ("invalud", "fill.", "Lines %d", "infront", "windows.", "Not Enough", "Orbitrax").
TEST(PinnedTexts, MessagesReadExactlyAsTheyAlwaysHave)
{
    const Text texts[] = {
        { "model title", ModelMessageCaption, "OrbiTrax" },
        { "could not open", CouldNotOpenMessage, "Could not open %s" },
        { "atom operands", AtomOperandsMessage,
            "Line %d\nATOM needs 6 operands\n\"PLACE X Y Z RADIUS COLOUR\"" },
        { "atom place range", AtomPlaceRangeMessage, "Line %d\nAtom place %d out of range (1 to %d)." },
        { "atom place in use", AtomPlaceInUseMessage, "Lines %d\nAtom place %d in use." },
        { "colour unknown", ColourUnknownMessage, "Lines %d\nColour %s not known." },
        { "line operands", LineOperandsMessage, "Line %d\nLINE needs 2 operands\n\"ATOMPLACE ATOMPLACE\"" },
        { "line place range", LinePlaceRangeMessage, "Line %d\nLine atom place %d out of range (1 to %d)." },
        { "no atom", NoAtomMessage, "Lines %d\nNo atom at %d." },
        { "line list full", LineListFullMessage, "Lines %d\nLine list fill. %d lines." },

        { "settings title", SettingsWarningTitle, "INI file error" },
        { "ambient", AmbientWarning, "AMBIENT value invalid.\nReset to 128." },
        { "rgb", RgbWarning, "RGB value invalid.\nReset to 00 00 00." },
        { "solid", SolidWarning, "SOLID value invalid.\nReset to 0." },
        { "fyi", FyiWarning, "FYI value invalid.\nReset to 0." },
        { "lineon", LineOnWarning, "LINEON value invalud.\nReset to 0." },
        { "tip title", TipTitle, "For Your Interest" },
        { "tip hint", TipCancelHint, "\n\nCANCEL to stop this message appearing again." },
        { "tip 1", FyiTips[0].text, "Use the mouse to rotate the molecule." },
        { "tip 2", FyiTips[1].text, "Use the mouse to change the direction that the molecule is rotating." },
        { "tip 4", FyiTips[2].text,
            "Check on the preview sphere in the Surface dialog box to change the direction of the light.\n"
            "Left - Place light infront of sphere.\nRight - Place light behind sphere." },

        { "picture title", PictureTitle, "OrbiTrax" },
        { "no picture memory", NoPictureMemoryMessage, "Not enough memory\nTry a smaller windows." },
        { "no picture", NoPictureText, "Try a smaller Window." },
        { "empty model", EmptyModelText, "Use File|Open to load a molecule." },

        { "memory title", MemoryTitle, "Orbitrax" },
        { "local memory", LocalMemoryMessage,
            "Not enough local memory.\nClose some other applications and try again." },
        { "model memory", ModelMemoryMessage,
            "Not enough memory.\nClose some other applications and try again." },
        { "clipboard memory", ClipboardMemoryMessage,
            "Not Enough memory.\nCould not create Clipboard bitmap!\nClose some other applications and try "
            "again" },
        { "clipboard bitmap", ClipboardBitmapMessage, "Could not create Bitmap" },
        { "open error title", OpenDialogErrorTitle, "WARNING" },
        { "open error", OpenDialogErrorFormat, "GetOpenFileName returned Error #%lx" },
        { "open title", OpenTitle, "Open OrbiTrax Model" },
        { "slow title", SlowAnimationTitle, "Animate" },
        { "slow", SlowAnimationMessage,
            "The window is too large. This may cause the animation to be very slow.\nAre you sure you want "
            "to "
            "continue?" },
        { "timer title", TimerTitle, "Sorry!" },
        { "timer", TimerMessage, "Too many clocks or timers!" },

        { "delete title", WOText::DeleteTitle, "WOBrush" },
        { "brush delete", WOText::BrushDelete, "Brush failed to delete!" },
        { "pen delete", WOText::PenDelete, "Pen failed to delete!" },
        { "bitmap delete", WOText::BitmapDelete, "Bitmap failed to delete!" },
        { "cursor delete", WOText::CursorDelete, "Cursor failed to delete!" },
        { "dc title", WOText::DCTitle, "WODC" },
        { "brush selected", WOText::BrushStillSelected, "Brush still selected in DC" },
        { "pen selected", WOText::PenStillSelected, "Pen still selected in DC" },
        { "bitmap selected", WOText::BitmapStillSelected, "Bitmap still selected in DC" },
        { "free title", WOText::FreeTitle, "GMem::free()" },
        { "free", WOText::FreeFailed, "GlobalFree failed!" },
        { "lock title", WOText::LockTitle, "GMem::lock()" },
        { "lock", WOText::LockFailed, "GlobalLock failed!" },
        { "resize title", WOText::ResizeTitle, "GMem::resize(long)" },
        { "resize", WOText::ResizeFailed, "GlobalReAlloc failed!" },
        { "load title", WOText::LoadTitle, "WOUser::load()" },
        { "find resource", WOText::FindResourceFailed, "FindResource(%x,%x,%x) failed." },
        { "load resource", WOText::LoadResourceFailed, "LoadResource(%x,%x) failed." },
        { "lock resource", WOText::LockResourceFailed, "LockResource(%x) failed." },
    };
    for (const Text& t : texts)
        EXPECT_STREQ(t.code, t.literal) << t.name;
    // The tip table ends with a row of bit 0, after the bits 1, 2 and 4.
    EXPECT_EQ(FyiTips[0].bit, 1);
    EXPECT_EQ(FyiTips[1].bit, 2);
    EXPECT_EQ(FyiTips[2].bit, 4);
    EXPECT_EQ(FyiTips[3].bit, 0);
}

// The threshold matrix of the dither, position by position: a channel below 128 at level L is on
// (dark) exactly where L >= T[y & 7][x & 7].
constexpr int Thresholds[8][8] = {
    { 16, 1, 22, 6, 17, 1, 23, 7 },
    { 8, 24, 14, 30, 9, 25, 15, 31 },
    { 20, 4, 19, 3, 21, 5, 18, 2 },
    { 12, 28, 11, 27, 13, 29, 10, 26 },
    { 17, 1, 23, 7, 16, 1, 22, 6 },
    { 9, 25, 15, 31, 8, 24, 14, 30 },
    { 21, 5, 18, 2, 20, 4, 19, 3 },
    { 13, 29, 10, 26, 12, 28, 11, 27 },
};

TEST(PinnedDither, MatrixAndChannelContributions)
{
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int t = Thresholds[y & 7][x & 7];
            for (int level = 0; level < 32; ++level) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " level " + std::to_string(level));
                const auto dark = static_cast<BYTE>(level << 2);
                const auto bright = static_cast<BYTE>(128 + (level << 2)); // the same level, bright
                const bool on = level >= t;
                // red 12 / 4 / 4 / 0, green 10 / 2 / 2 / 0, blue 9 / 1 / 1 / 0
                EXPECT_EQ(DitherIndex(x, y, dark, 0, 0), on ? 4 : 0);
                EXPECT_EQ(DitherIndex(x, y, 0, dark, 0), on ? 2 : 0);
                EXPECT_EQ(DitherIndex(x, y, 0, 0, dark), on ? 1 : 0);
                EXPECT_EQ(DitherIndex(x, y, bright, 0, 0), on ? 12 : 4);
                EXPECT_EQ(DitherIndex(x, y, 0, bright, 0), on ? 10 : 2);
                EXPECT_EQ(DitherIndex(x, y, 0, 0, bright), on ? 9 : 1);
            }
        }
    }
    // The channels are ORed: one bright channel makes the whole pixel bright.
    EXPECT_EQ(DitherIndex(0, 0, 255, 0, 127), 12 | 1);
    EXPECT_EQ(DitherIndex(3, 5, 255, 255, 255), 15);
}

// Rows: stride = 4 x ceil(width x bits / 32) bytes; row 0 comes first in memory and is the bottom
// row on the screen; with 4 bits the even x is the high nibble.
TEST(PinnedPictureRows, StrideOrderAndNibbles)
{
    struct Case {
        std::int16_t width;
        std::int16_t bits;
        DWORD stride;
    } const cases[] = {
        { 1, 1, 4 },
        { 32, 1, 4 },
        { 33, 1, 8 },
        { 1, 4, 4 },
        { 8, 4, 4 },
        { 9, 4, 8 },
        { 401, 4, 204 },
        { 1, 8, 4 },
        { 4, 8, 4 },
        { 5, 8, 8 },
        { 401, 8, 404 },
        { 1, 24, 4 },
        { 3, 24, 12 },
        { 5, 24, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.bits) + " bits");
        DibBitmap bitmap;
        ASSERT_EQ(bitmap.Create(c.width, 3, c.bits), 0);
        EXPECT_EQ(bitmap.Stride(), c.stride);
        EXPECT_EQ(bitmap.ImageBytes(), 3 * c.stride);
    }

    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(5, 3, 8), 0);
    bitmap.SetPixel(2, 1, 0xAB);
    const BYTE* bits = bitmap.Bits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[1 * 8 + 2], 0xAB) << "row 1 starts one stride in";

    DibBitmap nibbles;
    ASSERT_EQ(nibbles.Create(4, 1, 4), 0);
    nibbles.SetPixel(2, 0, 0xC);
    nibbles.SetPixel(3, 0, 0x5);
    EXPECT_EQ(nibbles.Bits()[1], 0xC5);

    // Row 0 (white) shows at the bottom of the screen, row 2 at the top.
    DibBitmap picture;
    ASSERT_EQ(picture.Create(2, 3, 4), 0);
    picture.SetPixel(0, 0, 15);
    Surface screen;
    screen.Resize(2, 3, 0);
    const HDC dc = CreateSurfaceDC(&screen, HWND());
    ASSERT_TRUE(dc);
    EXPECT_EQ(picture.Draw(dc, 0, 0, HBITMAP()), 0);
    DeleteSurfaceDC(dc);
    EXPECT_EQ(screen.At(0, 2), 0xFFFFFFFFu);
    EXPECT_EQ(screen.At(0, 0), 0xFF000000u);
}

} // namespace
