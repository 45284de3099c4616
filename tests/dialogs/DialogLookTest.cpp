// The colouring rule: CMDLGHOOK's replies and text backgrounds per control kind, the sunken frame's
// pixels around a control, what the main window and the Surface dialog answer, and the hook at
// work in the platform's own colour chooser.
#include "DialogsTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/TSurfaceDialog.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"
#include "tests/support/PlainWindow.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint32_t Dark = 0xFF808080u;
constexpr std::uint32_t Light = 0xFFFFFFFFu;

UINT LightGrey() { return static_cast<UINT>(GetStockObject(LTGRAY_BRUSH).value & 0xFFFF); }
LRESULT LightGreyHandle() { return static_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH).value); }

class DialogLookTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        dialog = CreatePlainWindow("DialogLookTest", 40, 40, HINSTANCE(1));
        ASSERT_TRUE(dialog);
        edit = CreateWindow(
            "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, dialog, HMENU(7), HINSTANCE(1), nullptr);
        ASSERT_TRUE(edit);
        control.Resize(4, 4, 0xFF000000u);
        controlDC = CreateSurfaceDC(&control, edit);
        ASSERT_TRUE(controlDC);
        HostDispatchAll();
    }
    void TearDown() override
    {
        DeleteSurfaceDC(controlDC);
        DialogsTest::TearDown();
    }
    // The text background the DC was left with, put back to white.
    COLORREF TakeTextBackground() { return SetBkColor(controlDC, RGB(255, 255, 255)); }
    std::vector<std::uint32_t> DialogPixels() const { return GetWindowSurface(dialog)->pixels; }
    void WipeDialog() const
    {
        std::vector<std::uint32_t>& pixels = GetWindowSurface(dialog)->pixels;
        std::fill(pixels.begin(), pixels.end(), 0xFF555555u);
    }

    HWND dialog;
    HWND edit;
    Surface control;
    HDC controlDC;
};

// Kinds 1 and 2 draw the frame and answer 1, 4 and 6 answer the light-grey brush; 2, 4 and 6 set
// the grey text background. The main window gives the rule's answer as its result, 0 included;
// the Surface dialog gives it for 1, 2, 4 and 6 and leaves its preset 1 elsewhere. Results are
// 32 bits wide and carry the brush's whole handle.
TEST_F(DialogLookTest, RepliesTextBackgroundsAndFramesByKind)
{
    struct Case {
        WORD kind;
        UINT hookReply;
        bool greyText;
        bool frame;
        LRESULT mainResult;
        LRESULT surfaceResult;
    };
    const UINT grey = LightGrey();
    const LRESULT brush = LightGreyHandle();
    const Case cases[] = {
        { CTLCOLOR_MSGBOX, 0, false, false, 0, 1 },
        { CTLCOLOR_EDIT, 1, false, true, 1, 1 },
        { CTLCOLOR_LISTBOX, 1, true, true, 1, 1 },
        { CTLCOLOR_BTN, 0, false, false, 0, 1 },
        { CTLCOLOR_DLG, grey, true, false, brush, brush },
        { CTLCOLOR_SCROLLBAR, 0, false, false, 0, 1 },
        { CTLCOLOR_STATIC, grey, true, false, brush, brush },
        { 7, 0, false, false, 0, 1 },
    };
    ASSERT_GT(grey, 1u) << "a brush reply is neither 0 nor 1";
    TSurfaceDialog surface(nullptr, SurfaceDialogId, settings, ColourMode::Palette256);
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        TakeTextBackground();
        WipeDialog();
        const std::vector<std::uint32_t> before = DialogPixels();
        EXPECT_EQ(CMDLGHOOK(dialog, WM_CTLCOLOR, WParamFromDC(controlDC), CtlColorParam(edit, c.kind)),
            c.hookReply);
        EXPECT_EQ(TakeTextBackground(), c.greyText ? DialogGrey : RGB(255, 255, 255));
        EXPECT_EQ(DialogPixels() != before, c.frame);

        TMessage message { dialog, WM_CTLCOLOR, WParamFromDC(controlDC), CtlColorParam(edit, c.kind) };
        surface.WMCtlColor(message);
        EXPECT_EQ(message.Result, c.surfaceResult);
        EXPECT_EQ(TakeTextBackground(), c.greyText ? DialogGrey : RGB(255, 255, 255));

        TMessage main { dialog, WM_CTLCOLOR, WParamFromDC(controlDC), CtlColorParam(edit, c.kind) };
        MainWindowCtlColor(main);
        EXPECT_EQ(main.Result, c.mainResult);
    }
    EXPECT_EQ(CMDLGHOOK(dialog, WM_PAINT, 0, CtlColorParam(edit, CTLCOLOR_STATIC)), 0u);
}

// Around the control at (10, 10, 20, 20): ring k has dark pixels on row 10 - k and column 10 - k,
// light ones on column 19 + k and row 19 + k, and its top-right and bottom-left corners untouched.
TEST_F(DialogLookTest, SunkenFrameOfTwoRingsOutsideTheControl)
{
    const std::vector<std::uint32_t> before = DialogPixels();
    EXPECT_EQ(
        CMDLGHOOK(dialog, WM_CTLCOLOR, WParamFromDC(controlDC), CtlColorParam(edit, CTLCOLOR_EDIT)), 1u);
    const Surface& after = *GetWindowSurface(dialog);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint32_t expected = before[static_cast<std::size_t>(y * 40 + x)];
            for (int k = 1; k <= 2; ++k) {
                const int low = 10 - k;
                const int high = 19 + k;
                if ((y == low && x >= low && x <= high - 1) || (x == low && y >= low && y <= high - 1))
                    expected = Dark;
                if ((x == high && y >= low + 1 && y <= high) || (y == high && x >= low + 1 && x <= high))
                    expected = Light;
            }
            ASSERT_EQ(after.At(x, y), expected) << "at " << x << ", " << y;
        }
    }
    EXPECT_EQ(after.At(20, 9), before[9 * 40 + 20]) << "ring 1's top-right corner";
    EXPECT_EQ(after.At(8, 21), before[21 * 40 + 8]) << "ring 2's bottom-left corner";
    EXPECT_EQ(LiveDCs(), 1u) << "only the test's own DC is left";
}

// The platform's own chooser asks the hook for its colours.
TEST_F(DialogLookTest, ColourChooserAsksTheHook)
{
    MakeMainWindow(ColourMode::Palette256);
    host->UseRealColourChooser(true);
    ControlColours ground;
    host->DriveDialog([&](HWND chooser) {
        ground = HostControlColours(chooser, CTLCOLOR_DLG);
        ScriptedHost::PressButton(chooser, IDCANCEL);
    });
    CHOOSECOLOR record;
    record.hwndOwner = mainWindow->HWindow;
    record.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN | CC_ENABLEHOOK;
    record.lpfnHook = &CMDLGHOOK;
    COLORREF custom[16] = {};
    record.lpCustColors = custom;
    EXPECT_EQ(ChooseColor(&record), FALSE);
    ASSERT_EQ(host->Dialogs().size(), 1u);
    EXPECT_FALSE(host->Dialogs()[0].leftOpen);
    EXPECT_TRUE(ground.textBackgroundSet);
    EXPECT_EQ(ground.textBackground, DialogGrey);
}

} // namespace
