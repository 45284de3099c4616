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
    settings.colourMode = scene.colourMode;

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

    SphereCanvas& canvas = scene.canvas;
    canvas.SetLightDirection(settings.lightX, settings.lightY, settings.lightZ);
    canvas.BuildShadeTables(
        settings.ambient, settings.reflect, settings.specular, settings.highlight, settings.background);
    scene.Redraw(settings.solid);
    if (scene.colourMode == ColourMode::Palette256) {
        canvas.UpdatePalette(scene.palette, 0);
        canvas.UnlockBuffers();
    }
    InvalidateRect(mainWindow.HWindow, nullptr, TRUE);
    return code;
}
