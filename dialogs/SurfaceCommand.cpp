// The Surface command's work. See SurfaceCommand.h for the contract.
#include "dialogs/SurfaceCommand.h"

#include "dialogs/TSurfaceDialog.h"
#include "platform/owl/TApplication.h"
#include "platform/win/User.h"
#include "render/Scene.h"
#include "resources/ResourceIds.h"

int RunSurfaceCommand(TWindow& mainWindow, ViewerSettings& settings, Scene& scene)
{
    ShowTip(TipLight, settings.fyi);
    settings.colourMode = scene.Mode();

    auto* dialog = new TSurfaceDialog(&mainWindow, SurfaceDialogId, settings);
    int code;
    if (TApplication* application = GetApplicationObject()) {
        code = application->ExecDialog(dialog);
    } else {
        code = dialog->Execute();
        delete dialog;
    }
    if (code != IDOK)
        return code;

    scene.ApplyLighting(settings);
    const bool drawn = scene.Redraw(settings.solid);
    scene.RefreshPalette();
    InvalidateRect(mainWindow.HWindow, nullptr, TRUE);
    if (!drawn)
        MessageBox(mainWindow.HWindow, NoPictureMemoryMessage, PictureTitle, MB_ICONEXCLAMATION);
    return code;
}
