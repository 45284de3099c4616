// The Background command's colour chooser. See BackgroundCommand.h for the contract.
#include "dialogs/BackgroundCommand.h"

#include "dialogs/DialogLook.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Commdlg.h"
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

std::optional<COLORREF> ChooseBackground(HWND mainWindow, COLORREF current)
{
    // Made afresh every time: custom colours are neither kept nor stored.
    COLORREF customColours[CustomColourCount] = {};

    const UniqueProcInstance hook(MakeProcInstance(&CMDLGHOOK, ProgramInstance()));
    CHOOSECOLOR record;
    record.hwndOwner = mainWindow;
    record.hInstance = HINSTANCE();
    record.rgbResult = current;
    record.lpCustColors = customColours;
    record.Flags = ChooserFlags;
    record.lCustData = 0;
    record.lpfnHook = hook.get();
    record.lpTemplateName = nullptr;

    if (ChooseColor(&record) != TRUE)
        return std::nullopt;
    return record.rgbResult & 0x00FFFFFF;
}
