// Start-up and shut-down of the viewer, the display's colour modes, the size response, the palette
// messages and the clipboard, through the real application object on the offscreen host.
#include "ViewerTestSupport.h"

#include "platform/win/Memory.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using StartUpTest = ViewerTest;

// Screen pixels are 0xAARRGGBB, so a full comparison has to include the opaque alpha byte FF on
// top.
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t PureRed = 0xFFFF0000u;

// ModelCommandIds ends with a 0, which is no command. The first enabled item settles the answer;
// the list has to be walked to its end before the result can be true.
bool AllModelCommandsGrayed(HMENU menu)
{
    for (const UINT* id = ModelCommandIds; *id != 0; ++id)
        if (!Grayed(menu, *id))
            return false;
    return true;
}

// The arrays end in nullptr as argv does, and the count leaves that out: 5 for the last one.
// Joining adds no quotes, so the blank inside "my model.mol" looks the same as the blanks between
// arguments.
TEST(CommandLineTest, JoinsTheArgumentsAfterTheProgramNameWithSingleBlanks)
{
    const char* none[] = { "orbitrax", nullptr };
    const char* one[] = { "orbitrax", "my.mol", nullptr };
    // Words that the desktop library would read as its own options stay in the command line.
    const char* several[] = { "orbitrax", "-reverse", "-style", "fusion", "my model.mol", nullptr };
    // A count of 1 is the program name alone and must give an empty command line, with no blank
    // left over.
    EXPECT_EQ(CommandLineFromArguments(1, none), "");
    EXPECT_EQ(CommandLineFromArguments(2, one), "my.mol");
    EXPECT_EQ(CommandLineFromArguments(5, several), "-reverse -style fusion my model.mol");
}

TEST_F(StartUpTest, WithoutSettingsOrModelStartsEmptyAndWritesTheDefaultsAtExit)
{
    // The counter keeps running across windows and tests, so only the difference over this run
    // says anything.
    const std::size_t menusBefore = MenusDestroyed();
    // The checks in the lambda look at the living window. Those after RunViewer look at what the
    // shut-down wrote and gave back, and would fail if made earlier.
    const int status = RunViewer("", [&](TMoleculeWindow& window) {
        EXPECT_EQ(GetWindowTextString(window.HWindow), "OrbiTrax");
        WNDCLASS windowClass;
        ASSERT_TRUE(GetWindowClass(window.HWindow, &windowClass));
        // Loading the same resource again yields the same handle, so comparing handles shows which
        // icon and cursor the class got.
        EXPECT_EQ(windowClass.hIcon, LoadIcon(HINSTANCE(1), IDI_MOLECULE));
        EXPECT_EQ(windowClass.hCursor, LoadCursor(HINSTANCE(1), HandCursorId));
        EXPECT_EQ(static_cast<HGDIOBJ>(windowClass.hbrBackground), GetStockObject(BLACK_BRUSH));

        const ViewerSettings& s = window.Settings();
        EXPECT_EQ(s.ambient, 128);
        EXPECT_EQ(s.reflect, 255);
        EXPECT_EQ(s.lightX, 1);
        EXPECT_EQ(window.LineOn(), 0);
        EXPECT_EQ(window.Model()->placeCount, 0);
        EXPECT_TRUE(AllModelCommandsGrayed(window.MainMenu()));
        EXPECT_EQ(window.NoPicture(), 0) << "the first size made the picture";
        // Even without a molecule the first size message renders, so the count is 1 and not 0.
        EXPECT_EQ(window.GetScene().RenderCount(), 1u);
        EXPECT_EQ(GetMenu(window.HWindow), window.MainMenu());
    });
    EXPECT_EQ(status, 0);
    // A missing settings file is no error: the defaults are taken without a warning.
    EXPECT_TRUE(host->boxes.empty());

    // Saved first, then the help window is told to go.
    EXPECT_EQ(host->helpClosings, 1);
    EXPECT_TRUE(host->settingsWrittenAtHelpQuit);
    // Asserted rather than expected, because back() on an empty list is undefined.
    ASSERT_FALSE(HelpCalls().empty());
    EXPECT_EQ(HelpCalls().back().file, HelpFileName);
    EXPECT_EQ(HelpCalls().back().command, HELP_QUIT);
    EXPECT_EQ(HelpCalls().back().data, 0u);

    // Each entry is looked for as a substring, so neither its section nor its place in the file
    // matters here. When one is missing, the whole file is printed.
    const std::string ini = ReadSettings();
    for (const char* line : { "AMBIENT=128", "REFLECT=255", "SPECULAR=0", "HIGHLIGHT=16", "X=1", "Y=1", "Z=1",
             "RGB=0 0 0", "SOLID=0", "FYI=0", "LINEON=0" })
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;

    // Both bars, the palette, the pen and the model block are given back.
    EXPECT_EQ(MenusDestroyed() - menusBefore, 2u);
    EXPECT_EQ(LiveMenus(), 0u);
    EXPECT_EQ(LivePalettes(), 0u);
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
    EXPECT_EQ(LiveDCs(), 0u);
}

// The file names HIGHLIGHT before AMBIENT, yet the ambient warning must come first: the order is
// that in which the program reads its keys, not that of the file. Each refused value falls back by
// itself, and the others are kept.
TEST_F(StartUpTest, BadSettingsWarnInKeyOrderWithoutOwnerBeforeTheWindowExists)
{
    WriteSettings("[SURFACE]\r\nHIGHLIGHT=17\r\nAMBIENT=300\r\n[GENERAL]\r\nLINEON=2\r\n"
                  "[BACKGROUND]\r\nRGB=100 0 0\r\n[LIGHT]\r\nX=0\r\nY=0\r\nZ=0\r\n");
    RunViewer("", [&](TMoleculeWindow& window) {
        EXPECT_EQ(window.Settings().ambient, 128);
        EXPECT_EQ(window.Settings().highlight, 16);
        // A light without direction lights nothing but ambient; the picture is still made.
        EXPECT_EQ(window.GetScene().Canvas().LightX(), 0);
        EXPECT_EQ(window.NoPicture(), 0);
    });
    EXPECT_EQ(BoxTexts(),
        (std::vector<std::string> { AmbientWarning, HighlightWarning, RgbWarning, LineOnWarning }));
    // The settings are read before there is a window, so no box can have an owner.
    for (const RecordingHost::Box& box : host->boxes) {
        EXPECT_FALSE(box.owner);
        EXPECT_EQ(box.title, SettingsWarningTitle);
        EXPECT_EQ(box.flags, MB_ICONEXCLAMATION);
    }
    // X=0 survives although its default is 1, because a zero light is accepted. LINEON=2 was
    // refused, so its reset value 0 is what gets saved.
    const std::string ini = ReadSettings();
    EXPECT_NE(ini.find("X=0"), std::string::npos) << "the light (0, 0, 0) is written back as it was";
    EXPECT_NE(ini.find("LINEON=0"), std::string::npos);
}

// The colour count is 2 to the power planes x bitsPerPixel: 4 planes of 1 bit and 1 plane of 4
// bits both give 16. At 32 bits that no longer fits the signed 32-bit count, so the largest value
// stands in. The 16-colour rows expect dither, those from 256 upwards the palette mode.
struct DisplayCase {
    const char* name;
    int planes;
    int bitsPerPixel;
    ColourMode mode;
    std::int32_t deviceColours;
};

class DisplayTest : public ViewerTest, public ::testing::WithParamInterface<DisplayCase> { };

TEST_P(DisplayTest, ColourModeAndMenuStatesFollowTheDisplay)
{
    const DisplayCase& display = GetParam();
    // The format has to be in place before the run, since the window settles its mode and menu
    // states while starting.
    SetDisplayFormat(display.planes, display.bitsPerPixel);
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        EXPECT_EQ(window.DeviceColours(), display.deviceColours);
        EXPECT_EQ(window.Mode(), display.mode);
        const HMENU menu = window.MainMenu();
        EXPECT_FALSE(Grayed(menu, MenuCommand::Copy)) << "a model with lines enables the commands";
        // The loaded model has lines and so enables the model commands; a gray 256 colour item can
        // therefore only come from the display. Dither goes with a 4-bit picture and no palette,
        // the other mode with an 8-bit picture and a palette.
        if (display.mode == ColourMode::Dither) {
            EXPECT_TRUE(Checked(menu, MenuCommand::Dither));
            EXPECT_FALSE(Checked(menu, MenuCommand::Colour256));
            EXPECT_TRUE(Grayed(menu, MenuCommand::Colour256)) << "even with a model loaded";
            EXPECT_FALSE(window.Palette());
            EXPECT_EQ(window.GetScene().Canvas().BitsPerPixel(), 4);
        } else {
            EXPECT_TRUE(Checked(menu, MenuCommand::Colour256));
            EXPECT_FALSE(Checked(menu, MenuCommand::Dither));
            EXPECT_FALSE(Grayed(menu, MenuCommand::Colour256));
            EXPECT_TRUE(window.Palette());
            EXPECT_EQ(window.GetScene().Canvas().BitsPerPixel(), 8);
        }
    });
}

// The lambda supplies the suffix of each test's name. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Displays, DisplayTest,
    ::testing::Values(DisplayCase { "sixteen_colours", 1, 4, ColourMode::Dither, 16 },
        DisplayCase { "four_planes", 4, 1, ColourMode::Dither, 16 },
        DisplayCase { "palette_display", 1, 8, ColourMode::Palette256, 256 },
        DisplayCase { "true_colour", 1, 24, ColourMode::Palette256, 1 << 24 },
        DisplayCase { "deeper_than_the_count", 1, 32, ColourMode::Palette256,
            std::numeric_limits<std::int32_t>::max() }),
    [](const auto& row) { return std::string(row.param.name); });

// The path lies in the test's own directory, where no such file was written. The failed load must
// leave an empty model and a usable window instead of ending the program.
TEST_F(StartUpTest, AMissingModelFileIsReportedBeforeTheWindowIsShown)
{
    const std::string missing = (directory / "no such.MOL").string();
    RunViewer(missing, [&](TMoleculeWindow& window) {
        EXPECT_EQ(window.Model()->placeCount, 0);
        EXPECT_TRUE(AllModelCommandsGrayed(window.MainMenu()));
    });
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "Could not open " + missing);
    EXPECT_EQ(host->boxes[0].title, "OrbiTrax");
    EXPECT_EQ(host->boxes[0].owner, host->mainWindow);
    // Visibility was noted when the box came up: the window already exists and owns the box, but
    // is not shown yet.
    EXPECT_FALSE(host->boxes[0].mainWindowVisible);
}

TEST_F(StartUpTest, EverySizeRebuildsAndRendersThePictureOnce)
{
    // The answer is queued before the run because the tip appears during it.
    host->AnswerMessageBox(IDOK); // the rotate tip
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Scene& scene = window.GetScene();
        const std::vector<std::uint32_t> screen = Screen(window);
        EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [](std::uint32_t p) { return p != Black; }))
            << "the molecule is on the screen after the first size";

        // Zoom and view are changed first so that the resize has something to lose: a rebuilt
        // picture must keep zoom level 1 and the same rotation, bit for bit.
        Command(window, MenuCommand::ZoomIn);
        Command(window, MenuCommand::ViewTop);
        const Matrix4 rotation = scene.GetCamera().rotation;
        Resize(window, 400, 300);
        // The picture is one pixel larger than the client area each way: 400 x 300 gives 401 x
        // 301.
        EXPECT_EQ(scene.GetCamera().pictureWidth, 401);
        EXPECT_EQ(scene.GetCamera().pictureHeight, 301);
        // The qualifier picks the bitmap's own Width, whatever the canvas class may declare under
        // the same name.
        EXPECT_EQ(scene.Canvas().DibBitmap::Width(), 401);
        EXPECT_EQ(scene.Canvas().DibBitmap::Height(), 301);
        // The count starts again with each new picture. It is 1 here although the first size has
        // already rendered once.
        EXPECT_EQ(scene.RenderCount(), 1u);
        EXPECT_EQ(scene.GetCamera().zoomLevel, 1);
        EXPECT_EQ(std::memcmp(&scene.GetCamera().rotation, &rotation, sizeof rotation), 0);

        // Minimised and restored: a picture of 1 x 1, then the restored size again.
        HostMinimized(window.HWindow);
        Settle();
        EXPECT_EQ(scene.Canvas().DibBitmap::Width(), 1);
        EXPECT_EQ(window.NoPicture(), 0);
        HostResized(window.HWindow, 400, 300);
        Settle();
        EXPECT_EQ(scene.Canvas().DibBitmap::Width(), 401);
        EXPECT_EQ(scene.RenderCount(), 1u);
    });
}

// At 8 bits, 2000 x 1500 needs rows of 2004 bytes, 1501 of them: 3,008,004 bytes, far beyond the
// 400,000 spare. 300 x 200 needs 304 x 201 = 61,104 and fits again.
TEST_F(StartUpTest, APictureTooLargeForMemoryShowsTheRedScreenUntilTheWindowShrinks)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        // Room for a little more than the present picture: 2000 x 1500 cannot be had.
        SetGlobalCapacity(ChargedBytes() + 400'000);
        // Drops the tip's box, so the counts below cover only the memory warnings.
        host->boxes.clear();
        Resize(window, 2000, 1500);
        EXPECT_EQ(window.NoPicture(), 1);
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].text, NoPictureMemoryMessage);
        EXPECT_EQ(host->boxes[0].title, "OrbiTrax");
        EXPECT_EQ(host->boxes[0].flags, MB_ICONEXCLAMATION);
        EXPECT_EQ(host->boxes[0].owner, window.HWindow);
        EXPECT_EQ(Screen(window)[0], PureRed);

        // The zoom commands do nothing meanwhile.
        Command(window, MenuCommand::ZoomIn);
        // The level must not move behind the red screen, or the next picture would appear at a
        // zoom nobody saw being chosen.
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, 0);

        // A different height makes it a new size message. It still needs about 2.8 million bytes,
        // so it fails and warns a second time.
        Resize(window, 2000, 1400);
        EXPECT_EQ(host->boxes.size(), 2u) << "once per size message";

        Resize(window, 300, 200);
        EXPECT_EQ(window.NoPicture(), 0);
        EXPECT_EQ(host->boxes.size(), 2u);
        EXPECT_NE(Screen(window)[0], PureRed);
        EXPECT_EQ(window.GetScene().RenderCount(), 1u);
    });
}

struct SetUpFailure {
    const char* name;
    std::size_t roomLeft; // bytes the set-up may still allocate
    const char* message;
};

class SetUpFailureTest : public ViewerTest, public ::testing::WithParamInterface<SetUpFailure> { };

// Enough for the stop bar and the palette, not for the model block; not even for the palette's
// temporary record.
TEST_P(SetUpFailureTest, SetUpOutOfMemoryEndsTheProgramAndStillWritesTheSettings)
{
    WriteSettings("[SURFACE]\r\nAMBIENT=77\r\n");
    // The limit falls when the main window has just been created: what was allocated before is
    // already charged, and only the set-up that follows runs short.
    host->onMainWindowCreated = [&] { SetGlobalCapacity(ChargedBytes() + GetParam().roomLeft); };
    bool personActed = false;
    const int status = RunViewer(Example("water.MOL"), [&](TMoleculeWindow&) { personActed = true; });
    // Set-up fails before the message loop would hand over to the test, so the callback must not
    // run, yet the exit status is still 0.
    EXPECT_FALSE(personActed);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, GetParam().message);
    EXPECT_EQ(host->boxes[0].title, "Orbitrax");
    EXPECT_EQ(host->boxes[0].flags, MB_OK);
    EXPECT_EQ(host->boxes[0].owner, host->mainWindow);
    // 77 is not the default of 128, so finding it shows that the values read were saved, not fresh
    // defaults.
    EXPECT_NE(ReadSettings().find("AMBIENT=77"), std::string::npos);
    EXPECT_TRUE(host->settingsWrittenAtHelpQuit);
    SetGlobalCapacity(SIZE_MAX);
    EXPECT_EQ(LiveMenus(), 0u);
    EXPECT_EQ(LivePalettes(), 0u);
    EXPECT_EQ(LiveGlobalBlocks(), 0u);
}

// A palette record of 256 entries takes 4 + 256 x 4 = 1028 bytes. With 600 left it fails at once;
// with 6000 the set-up gets past it and fails at the model block. The message tells the two apart.
INSTANTIATE_TEST_SUITE_P(Allocations, SetUpFailureTest,
    ::testing::Values(SetUpFailure { "model_block", 6000, ModelMemoryMessage },
        SetUpFailure { "palette_record", 600, LocalMemoryMessage }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StartUpTest, PaletteRealisationRepaintsOnlyWhenTheSystemPaletteChanged)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        const HWND self = window.HWindow;
        // Only has to differ from our own handle; it plays the window that changed the palette.
        const HWND other(self.value + 100);
        // One row is a message, the window named in its wParam, the number of entries the next
        // realisation reports as changed, and the expected answer and repaint.
        struct Probe {
            UINT message;
            HWND changer;
            UINT changedEntries;
            LRESULT result;
            bool repainted;
        };
        const Probe probes[] = {
            { WM_QUERYNEWPALETTE, HWND(), 0, 0, false }, { WM_QUERYNEWPALETTE, HWND(), 7, 1, true },
            { WM_PALETTECHANGED, other, 7, 1, true }, { WM_PALETTECHANGED, other, 0, 1, false },
            { WM_PALETTECHANGED, self, 7, 1, false }, // our own realisation: ignored
        };
        for (const Probe& probe : probes) {
            // Clears what the previous probe left to paint, so that the update rectangle below
            // belongs to this probe alone.
            Settle();
            SetRealizePaletteCount(probe.changedEntries);
            TMessage record { self, probe.message, static_cast<WPARAM>(probe.changer.value), 0 };
            // Dispatched directly, because the test needs to read the Result the handler leaves in
            // the record.
            window.Dispatch(record);
            EXPECT_EQ(record.Result, probe.result) << probe.message << " " << probe.changedEntries;
            EXPECT_EQ(GetUpdateRect(self, nullptr) != 0, probe.repainted) << probe.message;
            if (probe.repainted) {
                EXPECT_FALSE(GetUpdateErase(self));
            }
        }
        EXPECT_EQ(LiveDCs(), 0u);

        // Dither mode realises nothing and leaves the preset answer.
        window.GetScene().SetColourMode(ColourMode::Dither);
        Settle();
        TMessage record { self, WM_QUERYNEWPALETTE, 0, 0 };
        window.Dispatch(record);
        EXPECT_EQ(record.Result, 1);
        EXPECT_FALSE(GetUpdateRect(self, nullptr));
        window.GetScene().SetColourMode(ColourMode::Palette256);
    });
}

// ---- Copy ----

TEST_F(StartUpTest, CopyPutsBitmapDibAndPaletteInThatOrder)
{
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 120, 90);
        Command(window, MenuCommand::Copy);
        // Comparing whole vectors checks the order as well as the set of formats.
        EXPECT_EQ(ClipboardFormats(), (std::vector<UINT> { CF_BITMAP, CF_DIB, CF_PALETTE }));
        EXPECT_EQ(ClipboardBytes(CF_DIB), PictureBlock(window)) << "byte for byte, colour table included";

        // The bitmap holds the picture as the screen shows it before lines or texts.
        const auto bitmap = HBITMAP(GetClipboardObject(CF_BITMAP));
        const Surface* pixels = GetBitmapSurface(bitmap);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->width, 121);
        EXPECT_EQ(pixels->height, 91);
        // The client area shows the picture less its last row and column.
        const Surface* screen = GetWindowSurface(window.HWindow);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(pixels->At(x, y), screen->At(x, y)) << x << ", " << y;

        const auto palette = HPALETTE(GetClipboardObject(CF_PALETTE));
        PALETTEENTRY entries[256];
        ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
        const RGBQUAD* table = window.GetScene().Canvas().ColourTable();
        for (int i = 0; i < 256; ++i) {
            // The palette's entries have the two lowest bits of each channel set: 0 becomes 3, 128
            // becomes 131, 255 stays 255. The table itself is not altered, hence the | 3 on its
            // side.
            EXPECT_EQ(entries[i].peRed, table[i].rgbRed | 3) << i;
            EXPECT_EQ(entries[i].peGreen, table[i].rgbGreen | 3) << i;
            EXPECT_EQ(entries[i].peBlue, table[i].rgbBlue | 3) << i;
            EXPECT_EQ(entries[i].peFlags, 0) << i;
        }

        Command(window, MenuCommand::Dither);
        Command(window, MenuCommand::Copy);
        // Dither has no palette to offer. That CF_PALETTE is gone also shows that the second copy
        // emptied the clipboard first.
        EXPECT_EQ(ClipboardFormats(), (std::vector<UINT> { CF_BITMAP, CF_DIB }));
        EXPECT_EQ(ClipboardBytes(CF_DIB), PictureBlock(window));
        // The low byte of GlobalFlags is the block's lock count, so 0 means that Copy released
        // each lock it took.
        EXPECT_EQ(GlobalFlags(window.GetScene().Canvas().DibBitmap::Memory().Handle()) & 0xFF, 0u)
            << "the picture is left unlocked";
    });
    EXPECT_TRUE(host->boxes.size() == 1) << "only the tip";
}

// allocationsThatSucceed fixes the step that fails: with 1, the copy block is allocated and the
// bitmap is not. The rows therefore depend on the order in which Copy allocates; a new allocation
// in between shifts them.
struct CopyFailure {
    const char* name;
    int allocationsThatSucceed;
    const char* message;
    const char* title;
    UINT flags;
    bool owned;
    std::vector<UINT> formatsAfter;
};

class CopyFailureTest : public ViewerTest, public ::testing::WithParamInterface<CopyFailure> { };

TEST_P(CopyFailureTest, EachFailureHasItsMessageAndLeavesTheClipboardAsStated)
{
    const CopyFailure& failure = GetParam();
    host->AnswerMessageBox(IDOK);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        // Something that was on the clipboard before.
        OpenClipboard(window.HWindow);
        // After SetClipboardData the clipboard owns the block, so the test must not free it.
        const HGLOBAL text = GlobalAlloc(GHND, 4);
        SetClipboardData(CF_TEXT, text);
        CloseClipboard();
        // Taken while the window is open and compared afterwards, so that a DC kept by a failed
        // copy shows up.
        const std::size_t dcs = LiveDCs();
        host->boxes.clear();

        FailAllocationAfter(failure.allocationsThatSucceed);
        Command(window, MenuCommand::Copy);
        // Switches the forced failure off again, so that the checks and the shut-down can
        // allocate.
        FailAllocationAfter(-1);

        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].text, failure.message);
        EXPECT_EQ(host->boxes[0].title, failure.title);
        EXPECT_EQ(host->boxes[0].flags, failure.flags);
        EXPECT_EQ(static_cast<bool>(host->boxes[0].owner), failure.owned);
        EXPECT_EQ(ClipboardFormats(), failure.formatsAfter);
        EXPECT_TRUE(OpenClipboard(window.HWindow)) << "closed again";
        CloseClipboard();
        EXPECT_EQ(LiveDCs(), dcs);
        EXPECT_EQ(GlobalFlags(window.GetScene().Canvas().DibBitmap::Memory().Handle()) & 0xFF, 0u);
    });
}

// The copy block is allocated before the clipboard is emptied, so its failure keeps the old text.
// The bitmap fails after that and leaves nothing. The palette comes last, and the bitmap and DIB
// already placed stay.
INSTANTIATE_TEST_SUITE_P(Allocations, CopyFailureTest,
    ::testing::Values(
        CopyFailure { "copy_block", 0, ClipboardMemoryMessage, "Orbitrax", MB_ICONHAND, true, { CF_TEXT } },
        CopyFailure { "bitmap", 1, ClipboardBitmapMessage, "OrbiTrax", MB_ICONEXCLAMATION, false, {} },
        CopyFailure { "palette_record", 2, ClipboardMemoryMessage, "Orbitrax", MB_ICONHAND, true,
            { CF_BITMAP, CF_DIB } }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
