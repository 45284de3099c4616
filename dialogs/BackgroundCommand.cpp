// The Background command's work. See BackgroundCommand.h for the contract.
#include "dialogs/BackgroundCommand.h"

#include "dialogs/DialogLook.h"
#include "imaging/ColourMode.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Commdlg.h"
#include "platform/win/User.h"
#include "render/Scene.h"
#include "wo/Owners.h"

namespace {

constexpr int CustomColourCount = 16;
// Starts at the current background, without the custom-colour half, with the grey-look hook.
constexpr DWORD ChooserFlags = CC_RGBINIT | CC_PREVENTFULLOPEN | CC_ENABLEHOOK;

HINSTANCE ProgramInstance()
{
    TApplication* application = GetApplicationObject();
    return application ? application->hInstance : HINSTANCE();
}

} // namespace

bool ChooseBackground(HWND mainWindow, ViewerSettings& settings, Scene& scene)
{
    // Made afresh every time: custom colours are neither kept nor stored.
    COLORREF customColours[CustomColourCount] = {};

    const UniqueProcInstance hook(MakeProcInstance(&CMDLGHOOK, ProgramInstance()));
    CHOOSECOLOR record;
    record.hwndOwner = mainWindow;
    record.hInstance = HINSTANCE();
    record.rgbResult = settings.background;
    record.lpCustColors = customColours;
    record.Flags = ChooserFlags;
    record.lCustData = 0;
    record.lpfnHook = hook.get();
    record.lpTemplateName = nullptr;

    if (ChooseColor(&record) != TRUE)
        return false;

    settings.background = record.rgbResult & 0x00FFFFFF;
    // The light direction is set again unchanged; only the shade tables differ.
    scene.ApplyLighting(settings);
    bool drawn = true;
    if (scene.Mode() == ColourMode::Palette256) {
        // Entries 1 to 255 come out of the tables as before; only entry 0 changes colour.
        settings.solid = 0;
        scene.RefreshPalette();
    } else {
        settings.solid = SolidColourIndex(settings.background);
        drawn = scene.Redraw(settings.solid);
    }
    InvalidateRect(mainWindow, nullptr, TRUE);
    if (!drawn)
        MessageBox(mainWindow, NoPictureMemoryMessage, PictureTitle, MB_ICONEXCLAMATION);
    return true;
}
