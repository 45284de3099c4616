// The Surface command's dialog. See SurfaceCommand.h for the contract.
#include "dialogs/SurfaceCommand.h"

#include "dialogs/TSurfaceDialog.h"
#include "platform/owl/TApplication.h"
#include "platform/win/User.h"
#include "resources/ResourceIds.h"
#include "settings/ViewerSettings.h"

std::optional<Lighting> RunSurfaceCommand(
    TWindow& mainWindow, const Lighting& lighting, ColourMode mode, std::uint16_t& fyi)
{
    ShowTip(TipLight, fyi);
    // The dialog keeps a reference to this copy, so the copy must stay alive until the dialog has
    // run.
    Lighting edited = lighting;
    auto* dialog = new TSurfaceDialog(&mainWindow, SurfaceDialogId, edited, mode);
    int code;
    if (TApplication* application = GetApplicationObject()) {
        code = application->ExecDialog(dialog);
    } else {
        // Without an application object the dialog is run and deleted here; ExecDialog takes over
        // that deletion, so the pointer is not touched after it.
        code = dialog->Execute();
        delete dialog;
    }
    if (code != IDOK)
        return std::nullopt;
    return edited;
}
