// View|Style, View|True Colour and View|Colour in the main window: each changes the picture as
// orbitrax-render draws it, the checks follow, and the choices come back after a restart; the
// transparent PNG of Save Picture, Copy in true colour, and a script's size taking the window.
#include "RenderToolRun.h"
#include "ViewerTestSupport.h"

#include "resources/ResourceIds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <png.h>

#include <algorithm>

namespace {

// Two chains of two atoms each, with B-factors, joined by distance bonds.
constexpr char TwoChains[]
    = "ATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00 10.00           N\n"
      "ATOM      2  CA  ALA A   1       1.458   0.000   0.000  1.00 20.00           C\n"
      "ATOM      3  C   GLY B   2       2.009   1.420   0.000  1.00 30.00           C\n"
      "ATOM      4  O   GLY B   2       1.251   2.390   0.000  1.00 40.00           O\n"
      "END\n";

constexpr UINT StyleIds[] = { MenuCommand::StyleSpacefill, MenuCommand::StyleBallStick,
    MenuCommand::StyleSticks, MenuCommand::StyleWireframe };
constexpr UINT SchemeIds[]
    = { MenuCommand::ColourElement, MenuCommand::ColourChain, MenuCommand::ColourResidue,
          MenuCommand::ColourBFactor, MenuCommand::ColourRainbow, MenuCommand::ColourModel };
constexpr UINT ModeIds[] = { MenuCommand::Colour256, MenuCommand::Dither, MenuCommand::TrueColour };

// The one item of the group that is checked, 0 when none or several are.
UINT CheckedOf(HMENU menu, std::initializer_list<UINT> ids)
{
    UINT found = 0;
    int count = 0;
    for (UINT id : ids)
        if (Checked(menu, id)) {
            found = id;
            ++count;
        }
    return count == 1 ? found : 0;
}
UINT CheckedStyle(HMENU menu)
{
    return CheckedOf(menu, { StyleIds[0], StyleIds[1], StyleIds[2], StyleIds[3] });
}
UINT CheckedScheme(HMENU menu)
{
    return CheckedOf(
        menu, { SchemeIds[0], SchemeIds[1], SchemeIds[2], SchemeIds[3], SchemeIds[4], SchemeIds[5] });
}
UINT CheckedMode(HMENU menu) { return CheckedOf(menu, { ModeIds[0], ModeIds[1], ModeIds[2] }); }

void Key(TMoleculeWindow& window, WPARAM key, WPARAM modifiers)
{
    SendMessage(window.HWindow, WM_KEYDOWN, key, MAKELPARAM(0, modifiers));
    Settle();
}

struct Png {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> rgba; // four bytes a pixel, top row first
};

Png ReadPng(const std::string& bytes)
{
    Png result;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        return result;
    result.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) == 0)
        return Png {};
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

class StylesAndColoursTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
        chains = WriteModel("chains.pdb", TwoChains);
    }
    std::string chains;
};

// Each style draws another picture, a key chooses one as its item does; true colour and a scheme
// change it again; the next start shows the same picture, which orbitrax-render draws from the
// same choices.
TEST_F(StylesAndColoursTest, ChoicesChangeThePictureAndComeBackAfterARestart)
{
    const std::string first = (directory / "first.png").string();
    const std::string second = (directory / "second.png").string();
    host->ChooseFile(first);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        const HMENU bar = window.MainMenu();
        Resize(window, 200, 150);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleSpacefill);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::Colour256);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourElement) << "a structure file's default";
        const std::vector<BYTE> spacefill = PictureBlock(window);
        std::vector<std::vector<BYTE>> pictures { spacefill };
        // True when the picture shown is none of those before it.
        const auto isNew = [&] {
            std::vector<BYTE> shown = PictureBlock(window);
            const bool fresh = std::find(pictures.begin(), pictures.end(), shown) == pictures.end();
            pictures.push_back(std::move(shown));
            return fresh;
        };
        for (std::size_t k = 1; k < std::size(StyleIds); ++k) {
            Command(window, StyleIds[k]);
            EXPECT_EQ(window.GetScene().Style(), static_cast<DrawStyle>(k));
            EXPECT_EQ(CheckedStyle(bar), StyleIds[k]);
            EXPECT_TRUE(isNew()) << "style " << k;
        }
        Key(window, '1', MK_CONTROL);
        EXPECT_EQ(window.GetScene().Style(), DrawStyle::Spacefill);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleSpacefill);
        EXPECT_EQ(PictureBlock(window), spacefill);

        Key(window, 'T', MK_CONTROL);
        EXPECT_EQ(window.Mode(), ColourMode::TrueColour);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::TrueColour) << "the Parts' two items unchecked";
        EXPECT_EQ(window.GetScene().Canvas().BitsPerPixel(), 24);
        EXPECT_TRUE(isNew());
        Command(window, MenuCommand::ColourChain);
        EXPECT_EQ(window.GetScene().Scheme(), ColourScheme::Chain);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourChain);
        EXPECT_TRUE(isNew());
        Key(window, '2', MK_CONTROL);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleBallStick);
        Command(window, MenuCommand::SavePicture);
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    const std::string settings = ReadSettings();
    EXPECT_NE(settings.find("STYLE=ballstick"), std::string::npos) << settings;
    EXPECT_NE(settings.find("TRUECOLOUR=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("COLOUR=chain"), std::string::npos) << settings;

    ResetUser();
    host->ChooseFile(second);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        const HMENU bar = window.MainMenu();
        Resize(window, 200, 150);
        EXPECT_EQ(window.GetScene().Style(), DrawStyle::BallStick);
        EXPECT_EQ(window.Mode(), ColourMode::TrueColour);
        EXPECT_EQ(window.GetScene().Scheme(), ColourScheme::Chain);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleBallStick);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::TrueColour);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourChain);
        Command(window, MenuCommand::SavePicture);
    });
    ASSERT_FALSE(ReadWhole(first).empty());
    EXPECT_TRUE(ReadWhole(second) == ReadWhole(first)) << "second differs from first";
    const std::string tool = (directory / "tool.png").string();
    ASSERT_EQ(RenderTool({ chains, tool, "--size", "200x150", "--style", "ballstick", "--mode", "truecolour",
                  "--colour", "chain" }),
        0);
    EXPECT_TRUE(ReadWhole(tool) == ReadWhole(first)) << "tool differs from first";
}

// True Colour is a toggle back to the mode it came from; a scheme chosen in another mode switches
// to true colour; a model file grays the schemes it has no columns for and shows its own colours,
// and the choice comes back with the next structure file.
TEST_F(StylesAndColoursTest, TrueColourTogglesAndSchemesFollowTheFile)
{
    const std::string model = Example("caffeine.MOL");
    host->ChooseFile(model);
    host->ChooseFile(chains);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        const HMENU bar = window.MainMenu();
        Resize(window, 120, 90);
        Command(window, MenuCommand::Dither);
        Command(window, MenuCommand::TrueColour);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::TrueColour);
        Command(window, MenuCommand::TrueColour);
        EXPECT_EQ(window.Mode(), ColourMode::Dither);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::Dither);

        const std::vector<BYTE> dithered = PictureBlock(window);
        Command(window, MenuCommand::ColourBFactor);
        EXPECT_EQ(window.Mode(), ColourMode::TrueColour) << "a scheme shows only in true colour";
        EXPECT_EQ(CheckedMode(bar), MenuCommand::TrueColour);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourBFactor);
        Command(window, MenuCommand::Colour256);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::Colour256);
        Command(window, MenuCommand::TrueColour);
        EXPECT_EQ(window.GetScene().Scheme(), ColourScheme::BFactor);

        Command(window, MenuCommand::Open);
        EXPECT_EQ(window.GetScene().Scheme(), ColourScheme::Default) << "the model file's own colours";
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourModel);
        for (UINT id : SchemeIds) {
            const bool readsStructure = id != MenuCommand::ColourRainbow && id != MenuCommand::ColourModel;
            EXPECT_EQ(Grayed(bar, id), readsStructure) << id;
        }
        Command(window, MenuCommand::Open);
        EXPECT_EQ(window.GetScene().Scheme(), ColourScheme::BFactor);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourBFactor);
        for (UINT id : SchemeIds)
            EXPECT_FALSE(Grayed(bar, id)) << id;
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

// Without a model every new item is grayed; on a display of sixteen colours true colour and the
// schemes stay grayed and a remembered true colour waits for a display that has it.
TEST_F(StylesAndColoursTest, GrayedWithoutAModelAndOnAFewColourDisplay)
{
    RunViewer("", [&](TMoleculeWindow& window) {
        for (UINT id : StyleIds)
            EXPECT_TRUE(Grayed(window.MainMenu(), id)) << id;
        for (UINT id : SchemeIds)
            EXPECT_TRUE(Grayed(window.MainMenu(), id)) << id;
        EXPECT_TRUE(Grayed(window.MainMenu(), MenuCommand::TrueColour));
    });

    ResetUser();
    WriteSettings("[GENERAL]\r\nFYI=7\r\n[VIEW]\r\nTRUECOLOUR=1\r\nSTYLE=sticks\r\n");
    SetDisplayFormat(1, 4);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        const HMENU bar = window.MainMenu();
        Resize(window, 120, 90);
        EXPECT_EQ(window.Mode(), ColourMode::Dither);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::Dither);
        EXPECT_EQ(window.GetScene().Style(), DrawStyle::Sticks);
        EXPECT_FALSE(Grayed(bar, MenuCommand::StyleSticks));
        EXPECT_TRUE(Grayed(bar, MenuCommand::TrueColour));
        for (UINT id : SchemeIds)
            EXPECT_TRUE(Grayed(bar, id)) << id;
        Command(window, MenuCommand::TrueColour);
        Command(window, MenuCommand::ColourChain);
        EXPECT_EQ(window.Mode(), ColourMode::Dither);
    });
    EXPECT_NE(ReadSettings().find("TRUECOLOUR=1"), std::string::npos) << ReadSettings();
}

// The third file type writes a PNG whose alpha is 0 on the background and 255 on the molecule,
// as orbitrax-render --transparent does; the next dialog offers it again; a BMP stays opaque.
TEST_F(StylesAndColoursTest, SavePictureWithATransparentBackground)
{
    const std::string clear = (directory / "clear.png").string();
    const std::string opaque = (directory / "opaque.bmp").string();
    host->ChooseFile(clear, 2);
    host->ChooseFile(opaque, 2);
    RunViewer(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 160, 120);
        Command(window, MenuCommand::TrueColour);
        Command(window, MenuCommand::SavePicture);
        Command(window, MenuCommand::SavePicture);
        Command(window, MenuCommand::SavePicture);
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    ASSERT_EQ(host->FileDialogs().size(), 3u);
    const FileDialogRequest& request = host->FileDialogs()[0];
    ASSERT_EQ(request.filters.size(), 3u);
    EXPECT_EQ(request.filters[2].description, "PNG with transparent background (*.png)");
    EXPECT_EQ(request.filters[2].patterns, "*.png");
    EXPECT_EQ(host->FileDialogs()[1].filterIndex, 2) << "offered again";
    EXPECT_EQ(host->FileDialogs()[2].filterIndex, 1) << "a BMP was written last";

    const Png png = ReadPng(ReadWhole(clear));
    ASSERT_EQ(png.width, 160);
    ASSERT_EQ(png.height, 120);
    EXPECT_TRUE(png.alpha);
    const auto alphaAt
        = [&](int x, int y) { return png.rgba[static_cast<std::size_t>(4 * (y * png.width + x) + 3)]; };
    EXPECT_EQ(alphaAt(0, 0), 0) << "the background";
    EXPECT_EQ(alphaAt(80, 60), 255) << "the molecule";
    const std::string tool = (directory / "tool.png").string();
    ASSERT_EQ(RenderTool({ Example("caffeine.MOL"), tool, "--size", "160x120", "--mode", "truecolour",
                  "--transparent" }),
        0);
    EXPECT_TRUE(ReadWhole(tool) == ReadWhole(clear)) << "tool differs from clear";
    EXPECT_EQ(ReadWhole(opaque).rfind("BM", 0), 0u);
}

// In true colour Copy puts the 24-bit picture on the clipboard without a palette, and the desktop
// gets it in its colours.
TEST_F(StylesAndColoursTest, CopyInTrueColourGivesTheTwentyFourBitPicture)
{
    RunViewer(chains, [&](TMoleculeWindow& window) {
        Resize(window, 120, 90);
        Command(window, MenuCommand::TrueColour);
        Command(window, MenuCommand::Copy);
        EXPECT_EQ(ClipboardFormats(), (std::vector<UINT> { CF_BITMAP, CF_DIB }));
        const std::vector<BYTE> dib = ClipboardBytes(CF_DIB);
        EXPECT_EQ(dib, PictureBlock(window));
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(dib[14] | dib[15] << 8, 24) << "bits a pixel";

        const Surface* pixels = GetBitmapSurface(HBITMAP(GetClipboardObject(CF_BITMAP)));
        const Surface* screen = GetWindowSurface(window.HWindow);
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(pixels->At(x, y), screen->At(x, y)) << x << ", " << y;

        const QMimeData* desktop = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(desktop, nullptr);
        const QByteArray bmp = desktop->data(QStringLiteral("image/bmp"));
        ASSERT_GE(bmp.size(), 30);
        EXPECT_EQ(static_cast<std::uint8_t>(bmp[28]), 24) << "a 24-bit BMP";
        const QImage image = QImage::fromData(desktop->data(QStringLiteral("image/png")), "PNG");
        ASSERT_EQ(image.width(), 121);
        EXPECT_EQ(image.pixel(60, 45) & 0xFFFFFFu, screen->At(60, 45) & 0xFFFFFFu);
    });
}

// A script's size takes the window's client area; the picture the script writes and a later Save
// Picture are that size and the same.
TEST_F(StylesAndColoursTest, AScriptsSizeResizesTheWindow)
{
    const std::string written = (directory / "written.png").string();
    const std::string saved = (directory / "saved.png").string();
    const std::string script
        = WriteModel("s.txt", "orbitrax-script 1\nsize 160 110\nstyle sticks\nwrite " + written + "\n");
    const std::string unsized = WriteModel("t.txt", "orbitrax-script 1\nzoom in\n");
    host->ChooseFile(script);
    host->ChooseFile(saved);
    host->ChooseFile(unsized);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::RunScript);
        RECT client {};
        GetClientRect(window.HWindow, &client);
        EXPECT_EQ(client.right, 160);
        EXPECT_EQ(client.bottom, 110);
        EXPECT_EQ(CheckedStyle(window.MainMenu()), MenuCommand::StyleSticks);
        Command(window, MenuCommand::SavePicture);
        Command(window, MenuCommand::RunScript);
        GetClientRect(window.HWindow, &client);
        EXPECT_EQ(client.right, 160) << "a script without a size keeps the window's";
        EXPECT_EQ(client.bottom, 110);
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];

    // Apply View of a saved state (a script with a size, as Save View writes it once atoms are
    // selected) keeps the window's size, as a view file does.
    ResetUser();
    const std::string state = WriteModel("state.txt", "orbitrax-script 1\nsize 160 110\nselect index 1-2\n");
    host->ChooseFile(state);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        Resize(window, 240, 180);
        Command(window, MenuCommand::ApplyView);
        EXPECT_EQ(window.GetDocument().SelectedCount(), 2u);
        RECT client {};
        GetClientRect(window.HWindow, &client);
        EXPECT_EQ(client.right, 240);
        EXPECT_EQ(client.bottom, 180);
        EXPECT_EQ(window.GetScene().GetCamera().pictureWidth, 241);
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    const Png png = ReadPng(ReadWhole(written));
    EXPECT_EQ(png.width, 160);
    EXPECT_EQ(png.height, 110);
    EXPECT_TRUE(ReadWhole(saved) == ReadWhole(written)) << "saved differs from written";
}

// Save View writes the style, the mode and the scheme; Apply View in a window started without
// them brings them back, with their checks, and the same picture.
TEST_F(StylesAndColoursTest, SavedViewCarriesStyleModeAndScheme)
{
    const std::string view = (directory / "v.txt").string();
    const std::string first = (directory / "first.png").string();
    const std::string second = (directory / "second.png").string();
    host->ChooseFile(view);
    host->ChooseFile(first);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        Resize(window, 200, 150);
        Command(window, MenuCommand::StyleWireframe);
        Command(window, MenuCommand::ColourResidue);
        Command(window, MenuCommand::SaveView);
        Command(window, MenuCommand::SavePicture);
    });
    const std::string text = ReadWhole(view);
    EXPECT_NE(text.find("\nstyle wireframe\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmode truecolour\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncolour residue\n"), std::string::npos) << text;

    ResetUser();
    WriteSettings("[GENERAL]\r\nFYI=7\r\n");
    host->ChooseFile(view);
    host->ChooseFile(second);
    RunViewer(chains, [&](TMoleculeWindow& window) {
        const HMENU bar = window.MainMenu();
        Resize(window, 200, 150);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleSpacefill);
        Command(window, MenuCommand::ApplyView);
        EXPECT_EQ(CheckedStyle(bar), MenuCommand::StyleWireframe);
        EXPECT_EQ(CheckedMode(bar), MenuCommand::TrueColour);
        EXPECT_EQ(CheckedScheme(bar), MenuCommand::ColourResidue);
        Command(window, MenuCommand::SavePicture);
    });
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    ASSERT_FALSE(ReadWhole(first).empty());
    EXPECT_TRUE(ReadWhole(second) == ReadWhole(first)) << "second differs from first";
    EXPECT_NE(ReadSettings().find("STYLE=wireframe"), std::string::npos) << "kept as a menu's choice";
}

// The Atom Surface dialog's preview in true colour shows the shades as exactly as the 256-colour
// one does, not the sixteen colours of Dither.
TEST_F(StylesAndColoursTest, SurfacePreviewInTrueColourShowsTheExactShades)
{
    const auto preview = [&](UINT mode) {
        std::vector<std::uint32_t> pixels;
        host->DriveDialog([&](HWND dialog) {
            Settle();
            const HWND sphere = GetDlgItem(dialog, SurfaceControl::Sphere);
            ASSERT_TRUE(sphere);
            const Surface* shown = GetWindowSurface(sphere);
            for (int y = 0; y < shown->height; ++y)
                for (int x = 0; x < shown->width; ++x)
                    pixels.push_back(shown->At(x, y));
        });
        ResetUser();
        RunViewer(chains, [&](TMoleculeWindow& window) {
            Resize(window, 120, 90);
            Command(window, mode);
            Command(window, MenuCommand::Surface);
        });
        return pixels;
    };
    const std::vector<std::uint32_t> palette = preview(MenuCommand::Colour256);
    const std::vector<std::uint32_t> dithered = preview(MenuCommand::Dither);
    ASSERT_FALSE(palette.empty());
    ASSERT_NE(palette, dithered);
    EXPECT_EQ(preview(MenuCommand::TrueColour), palette);
}

// The [VIEW] keys as a person may have edited them: words in any case, and anything else read as
// the first value without a box; what is saved reads back the same.
TEST_F(StylesAndColoursTest, ViewKeysReadAsWrittenOrAsTheirFirstValue)
{
    struct Case {
        const char* keys;
        DrawStyle style;
        bool trueColour;
        ColourScheme scheme;
    };
    const Case cases[] = {
        { "", DrawStyle::Spacefill, false, ColourScheme::Default },
        { "STYLE=sticks\r\nTRUECOLOUR=1\r\nCOLOUR=bfactor", DrawStyle::Sticks, true, ColourScheme::BFactor },
        { "STYLE=WIREFRAME\r\nCOLOUR=Rainbow", DrawStyle::Wireframe, false, ColourScheme::Rainbow },
        { "STYLE=cubes\r\nTRUECOLOUR=2\r\nCOLOUR=purple", DrawStyle::Spacefill, false,
            ColourScheme::Default },
        { "STYLE=\r\nTRUECOLOUR=-1\r\nCOLOUR=model ", DrawStyle::Spacefill, false, ColourScheme::Model },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSettings(std::string("[VIEW]\r\n") + c.keys + "\r\n");
        const ViewOptions read = LoadViewOptions(SettingsFileName);
        EXPECT_EQ(read.style, c.style);
        EXPECT_EQ(read.trueColour, c.trueColour);
        EXPECT_EQ(read.colourScheme, c.scheme);
        ASSERT_TRUE(SaveViewOptions(read, SettingsFileName));
        const ViewOptions again = LoadViewOptions(SettingsFileName);
        EXPECT_EQ(again.style, read.style);
        EXPECT_EQ(again.trueColour, read.trueColour);
        EXPECT_EQ(again.colourScheme, read.colourScheme);
    }
}

} // namespace
