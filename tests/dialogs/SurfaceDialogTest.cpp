// The Surface command with a scripted person in the Atom Surface dialog: the tip first, Cancel and
// OK, the scroll bars' ranges, steps and thumb-track rule, values from outside a bar's range, the
// preview's light and background, and a dialog that cannot be made.
#include "DialogsTestSupport.h"

#include "dialogs/SurfaceCommand.h"
#include "dialogs/TSphere.h"
#include "dialogs/TSurfaceDialog.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "resources/OrbiTraxResources.h"
#include "resources/ResourceIds.h"

#include <functional>
#include <string>

namespace {

using namespace SurfaceControl;
using Value = TSurfaceDialog::Value;

constexpr const char* TipStart = "Check on the preview sphere in the Surface dialog box";

class SurfaceDialogTest : public DialogsTest {
protected:
    // Runs the command; the person acts in the dialog. On OK the lighting goes into the settings
    // and relights the picture, as the main window does; true then.
    bool Run(std::function<void(HWND dialog, TSurfaceDialog& surface)> person)
    {
        host->DriveDialog([this, person](HWND dialog) {
            tipsBeforeDialog = host->MessageBoxes().size();
            person(dialog, *static_cast<TSurfaceDialog*>(WindowObject(dialog)));
        });
        return Command();
    }
    bool Command()
    {
        const std::optional<Lighting> lighting
            = RunSurfaceCommand(*mainWindow, settings, scene->Mode(), settings.fyi);
        if (!lighting)
            return false;
        static_cast<Lighting&>(settings) = *lighting;
        EXPECT_TRUE(scene->Relight(settings, settings.solid));
        return true;
    }
    static std::string Text(HWND dialog, int id) { return GetWindowTextString(GetDlgItem(dialog, id)); }
    static int Thumb(HWND dialog, int id) { return GetScrollPos(GetDlgItem(dialog, id), SB_CTL); }
    // Handles what is queued, so that a later invalidation of the preview shows.
    static bool PreviewRepaintsAfter(HWND dialog, const std::function<void()>& action)
    {
        HostDispatchAll();
        const HWND preview = GetDlgItem(dialog, Sphere);
        EXPECT_FALSE(GetUpdateRect(preview, nullptr));
        action();
        return GetUpdateRect(preview, nullptr) != FALSE;
    }

    std::size_t tipsBeforeDialog = 0;
};

bool SameSettings(const ViewerSettings& a, const ViewerSettings& b)
{
    return a.ambient == b.ambient && a.reflect == b.reflect && a.specular == b.specular
        && a.highlight == b.highlight && a.lightX == b.lightX && a.lightY == b.lightY && a.lightZ == b.lightZ
        && a.background == b.background && a.solid == b.solid && a.fyi == b.fyi;
}

// The tip comes before the dialog. Cancel after moving every bar and clicking the preview both
// ways leaves the settings, the picture and the window as they were.
TEST_F(SurfaceDialogTest, CancelAfterChangingEverythingChangesNothing)
{
    MakeMainWindow(ColourMode::Palette256);
    const ViewerSettings before = settings;
    const std::vector<BYTE> picture = Picture();
    const DWORD renders = scene->RenderCount();
    const bool ok = Run([](HWND dialog, TSurfaceDialog&) {
        for (int bar : { AmbientBar, ReflectBar, SpecularBar, HighlightBar }) {
            ScriptedHost::Scroll(dialog, bar, SB_PAGELEFT);
            ScriptedHost::Scroll(dialog, bar, SB_LINELEFT);
        }
        const HWND preview = GetDlgItem(dialog, Sphere);
        HostMouse(preview, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        HostMouse(preview, WM_RBUTTONDOWN, 50, 50, MK_RBUTTON);
        HostDispatchAll();
        ScriptedHost::PressButton(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(host->MessageBoxes().size(), 1u);
    EXPECT_EQ(host->MessageBoxes()[0].text.rfind(TipStart, 0), 0u) << host->MessageBoxes()[0].text;
    EXPECT_EQ(host->MessageBoxes()[0].title, "For Your Interest");
    EXPECT_EQ(tipsBeforeDialog, 1u);
    ASSERT_EQ(host->Dialogs().size(), 1u);
    EXPECT_EQ(host->Dialogs()[0].caption, "Atom Surface");
    EXPECT_FALSE(host->Dialogs()[0].leftOpen);
    EXPECT_TRUE(SameSettings(settings, before));
    EXPECT_EQ(scene->RenderCount(), renders);
    EXPECT_EQ(Picture(), picture);
    EXPECT_FALSE(MainInvalidated());
}

// OK without a change still gives the lighting, which relights and renders once. Answering the
// tip with Cancel switches it off for the next time.
TEST_F(SurfaceDialogTest, OkWithoutChangeRendersOnce)
{
    MakeMainWindow(ColourMode::Palette256);
    const ViewerSettings before = settings;
    const DWORD renders = scene->RenderCount();
    host->AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(Run([](HWND dialog, TSurfaceDialog&) { ScriptedHost::PressButton(dialog, IDOK); }));
    EXPECT_EQ(scene->RenderCount(), renders + 1);
    EXPECT_FALSE(MainInvalidated()) << "the dialog leaves the main window to its owner";
    EXPECT_EQ(settings.fyi, TipLight);
    ViewerSettings expected = before;
    expected.fyi = TipLight;
    EXPECT_TRUE(SameSettings(settings, expected));

    Settle();
    EXPECT_TRUE(Run([](HWND dialog, TSurfaceDialog&) { ScriptedHost::PressButton(dialog, IDOK); }));
    EXPECT_EQ(host->MessageBoxes().size(), 1u) << "the tip is switched off";
    EXPECT_EQ(scene->RenderCount(), renders + 2);
}

// OK stores the bars' values and the light of the last click, and the main picture takes them:
// the light straight from the viewer, a stronger specular term, the palette refilled.
TEST_F(SurfaceDialogTest, OkStoresValuesAndLight)
{
    MakeMainWindow(ColourMode::Palette256);
    EXPECT_TRUE(Run([](HWND dialog, TSurfaceDialog& surface) {
        ScriptedHost::Scroll(dialog, SpecularBar, SB_PAGERIGHT);
        ScriptedHost::Scroll(dialog, AmbientBar, SB_TOP);
        ScriptedHost::Scroll(dialog, ReflectBar, SB_LINELEFT);
        const TSphere& preview = surface.Preview();
        HostMouse(GetDlgItem(dialog, Sphere), WM_LBUTTONDOWN, preview.SphereCentreX(),
            preview.SphereCentreY(), MK_LBUTTON);
        HostDispatchAll();
        ScriptedHost::PressButton(dialog, IDOK);
    }));
    EXPECT_EQ(settings.ambient, 0);
    EXPECT_EQ(settings.reflect, 254);
    EXPECT_EQ(settings.specular, 10);
    EXPECT_EQ(settings.highlight, 16);
    EXPECT_EQ(settings.lightX, 0);
    EXPECT_EQ(settings.lightY, 0);
    EXPECT_GT(settings.lightZ, 0);
    EXPECT_EQ(scene->Canvas().LightZ(), 127);
    PALETTEENTRY entry {};
    const WORD brightest = scene->Canvas().ShadeIndex(1, 127);
    ASSERT_EQ(GetPaletteEntries(scene->Palette(), brightest, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, scene->Canvas().ColourTable()[brightest].rgbRed);
    EXPECT_GT(entry.peGreen, 3) << "the specular highlight whitens RED's brightest shade";
}

// Set-up: the ranges, the thumbs and texts from the settings, and the preview's light and
// background. A thumb track moves the number but not the preview; the thumb's release does.
TEST_F(SurfaceDialogTest, SetUpAndTheThumbTrackRule)
{
    settings.ambient = 100;
    settings.specular = 7;
    settings.lightX = -3;
    settings.lightY = 5;
    settings.lightZ = 9;
    settings.background = RGB(0, 0, 255);
    MakeMainWindow(ColourMode::Palette256);
    Run([](HWND dialog, TSurfaceDialog& surface) {
        int low = 0, high = 0;
        GetScrollRange(GetDlgItem(dialog, HighlightBar), SB_CTL, &low, &high);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 16);
        GetScrollRange(GetDlgItem(dialog, SpecularBar), SB_CTL, &low, &high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 255);
        EXPECT_EQ(surface.Bar(Value::Ambient).LineMagnitude, 1);
        EXPECT_EQ(surface.Bar(Value::Ambient).PageMagnitude, 10);
        EXPECT_EQ(Thumb(dialog, AmbientBar), 100);
        EXPECT_EQ(Text(dialog, AmbientText), "100");
        EXPECT_EQ(Text(dialog, ReflectText), "255");
        EXPECT_EQ(Text(dialog, SpecularText), "7");
        EXPECT_EQ(Text(dialog, HighlightText), "16");
        const TSphere& preview = surface.Preview();
        EXPECT_EQ(preview.Mode(), ColourMode::Palette256);
        EXPECT_EQ(preview.light.x, -3);
        EXPECT_EQ(preview.light.y, 5);
        EXPECT_EQ(preview.light.z, 9);
        PALETTEENTRY ground {};
        ASSERT_EQ(GetPaletteEntries(preview.Palette(), 0, 1, &ground), 1u);
        EXPECT_EQ(ground.peBlue, 251) << "the preview's background is the main picture's";
        const ControlColours colours = HostControlColours(dialog, CTLCOLOR_DLG);
        EXPECT_TRUE(colours.hasBrush);
        EXPECT_EQ(colours.brush, RGB(192, 192, 192)) << "the grey look";

        EXPECT_FALSE(PreviewRepaintsAfter(dialog, [&] {
            ScriptedHost::Scroll(dialog, SpecularBar, SB_THUMBTRACK, 120);
            ScriptedHost::Scroll(dialog, SpecularBar, SB_THUMBTRACK, 140);
        }));
        EXPECT_EQ(Text(dialog, SpecularText), "140");
        EXPECT_EQ(surface.Working(Value::Specular), 7);
        EXPECT_TRUE(PreviewRepaintsAfter(
            dialog, [&] { ScriptedHost::Scroll(dialog, SpecularBar, SB_THUMBPOSITION, 140); }));
        EXPECT_EQ(surface.Working(Value::Specular), 140);
        EXPECT_EQ(Text(dialog, SpecularText), "140");
        EXPECT_FALSE(
            PreviewRepaintsAfter(dialog, [&] { ScriptedHost::Scroll(dialog, SpecularBar, SB_ENDSCROLL); }));
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(settings.specular, 140);
    EXPECT_EQ(settings.ambient, 100);
}

// The highlight bar's page step of 10 is more than half its range: 1, 11, 16. A line step left at
// 1 changes nothing and repaints nothing, but the texts are written all the same.
TEST_F(SurfaceDialogTest, HighlightPageSteps)
{
    settings.highlight = 1;
    MakeMainWindow(ColourMode::Dither);
    Run([](HWND dialog, TSurfaceDialog& surface) {
        EXPECT_EQ(surface.Preview().Mode(), ColourMode::Dither);
        EXPECT_FALSE(surface.Preview().Palette());
        SetWindowText(GetDlgItem(dialog, AmbientText), "x");
        EXPECT_FALSE(
            PreviewRepaintsAfter(dialog, [&] { ScriptedHost::Scroll(dialog, HighlightBar, SB_LINELEFT); }));
        EXPECT_EQ(Text(dialog, HighlightText), "1");
        EXPECT_EQ(Text(dialog, AmbientText), "128") << "rewritten";
        for (int expected : { 11, 16, 16 }) {
            ScriptedHost::Scroll(dialog, HighlightBar, SB_PAGERIGHT);
            EXPECT_EQ(Text(dialog, HighlightText), std::to_string(expected));
            EXPECT_EQ(surface.Working(Value::Highlight), expected);
        }
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(settings.highlight, 16);
}

// A highlight of 0 from the settings file shows "0" with the thumb at 1. OK at once stores 0
// again; the first step on any bar adopts 1, repaints the preview, and OK then stores 1.
TEST_F(SurfaceDialogTest, HighlightZeroFromTheSettings)
{
    settings.highlight = 0;
    MakeMainWindow(ColourMode::Palette256);
    Run([](HWND dialog, TSurfaceDialog&) {
        EXPECT_EQ(Text(dialog, HighlightText), "0");
        EXPECT_EQ(Thumb(dialog, HighlightBar), 1);
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(settings.highlight, 0);

    Run([](HWND dialog, TSurfaceDialog& surface) {
        EXPECT_TRUE(
            PreviewRepaintsAfter(dialog, [&] { ScriptedHost::Scroll(dialog, AmbientBar, SB_LINERIGHT); }));
        EXPECT_EQ(surface.Working(Value::Highlight), 1);
        EXPECT_EQ(Text(dialog, HighlightText), "1");
        ScriptedHost::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(settings.highlight, 1);
    EXPECT_EQ(settings.ambient, 129);
}

// Without its template the dialog cannot be made: nothing is returned, and nothing changes.
TEST_F(SurfaceDialogTest, DialogThatCannotBeMade)
{
    MakeMainWindow(ColourMode::Palette256);
    const ViewerSettings before = settings;
    const DWORD renders = scene->RenderCount();
    ResourceTable withoutDialogs = OrbiTraxResourceTable();
    withoutDialogs.dialogs.clear();
    SetResourceTable(&withoutDialogs);
    const bool ok = Command();
    RegisterOrbiTraxResources();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(SameSettings(settings, before));
    EXPECT_EQ(scene->RenderCount(), renders);
    EXPECT_FALSE(MainInvalidated());
}

// Opening and closing the dialog many times leaves no palette, window or memory behind.
TEST_F(SurfaceDialogTest, ManyOpeningsLeaveNothingBehind)
{
    MakeMainWindow(ColourMode::Palette256);
    const std::size_t palettes = LivePalettes();
    const std::size_t windows = LiveWindows();
    const std::size_t blocks = LiveGlobalBlocks();
    for (int i = 0; i < 12; ++i) {
        host->DriveDialog([i](HWND dialog) { ScriptedHost::PressButton(dialog, i % 2 ? IDOK : IDCANCEL); });
        (void)Command();
    }
    EXPECT_EQ(host->Dialogs().size(), 12u);
    EXPECT_EQ(LivePalettes(), palettes);
    EXPECT_EQ(LiveWindows(), windows);
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
}

} // namespace
